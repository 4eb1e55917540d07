/*
 * Builds the window record's form, moves the record between the database and the controls, and
 * runs its calculation. The form owns one record set, m_set, and copies the frames, lites and
 * dividers it refers to into m_frames, m_lites and m_dividers, which the feedback panel and the
 * checks before a calculation read. After a change of components or type those copies are reloaded
 * before the geometry is recalculated from them. Changes that affect the results end in
 * InvalidateResults, which marks the stored rows out of date and lets ShowResults put "?" in place
 * of the numbers. OnCalc saves first, calculates, and then reopens the record set to show what was
 * stored.
 */
#include "window/ui/WindowEdit.h"
#include "window/ui/WindowTemperatureView.h"
#include "window/ui/IRImageControlDlg.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <utility>

#include "window/WindowLog.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/Units.h"
#include "base/ui/DataExchange.h"
#include "base/ui/UiUtilities.h"
#include "database/F5Database.h"
#include "database/ui/FieldExchange.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "libraries/DividerRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GlassRS.h"
#include "libraries/ui/DividerConfig.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/SelectorDlg.h"
#include "mainframe/ui/WaitCursor.h"
#include "window/WindowDeflectionResultsRS.h"
#include "window/WintypeRS.h"

namespace {

// These numbers are the keys of m_controls, and eventFilter recognises a field by the same number.
// Two controls must therefore not share one; a second would replace the first in the map.
enum : int {
  kList = 5, kCalc = 4, kNew = 1159, kCopy = 1160, kDelete = 1061, kSave = 1162, kReport = 1266,
  kDividerCheck = 1276, kDividers = 1142, kDisplayMode = 1277, kSHGCDetail = 1234, kCRDetail = 1233,
  kIDCombo = 1121, kName = 1001, kMode = 1028, kType = 1000, kWidth = 1006, kHeight = 1008, kArea = 1007,
  kTilt = 1003, kEnvCond = 1192, kU1 = 1024, kSHGC1 = 1020, kVT1 = 1021, kCR1 = 1023, kU2 = 1027, kSHGC2 = 1022,
  kVT2 = 1025, kCR2 = 1026, kChromDetail = 1237, kCaption1 = 1471, kCaption2 = 1470, kComponentBox = 1133,
  kComponentCombo = 1122, kComponentSelect = 1207, kHint = 1227, kStatus = 1590, kIDLabel = 1005,
  kImageControl = 1228, kTypeSelect = 1208, kZoom = 1256, kRotate = 1257, kPan = 1254, kReset = 1255,
  kHScroll = 1272, kVScroll = 1273, kRotateHint = 1274,
};
// The temperature view's scroll bars: range, start, line and page steps.
constexpr int kHScrollMax = 800, kHScrollStart = 400, kVScrollMax = 600, kVScrollStart = 300, kScrollLine = 10;
// Value k of the component panel (1 to 7) sits in edit 1124 + k, with label kFeedbackLabels[k - 1]
// and unit label 1089 + k. Value 4 is edit 1128, label 1014 and unit 1093. Edit 1124 itself holds
// the component's ID.
constexpr int kFeedbackEdits = 1124;                                       // 1124..1131
constexpr int kFeedbackLabels[7] = {1011, 1012, 1013, 1014, 1015, 1016, 1017};  // beside 1125..1131
constexpr int kLengthQuantity = 6, kAreaQuantity = 20, kUQuantity = 3;
// Width and height: whole millimetres, inches to the thousandth.
int SizeDecimals() { return theUnitSystem == 0 ? 3 : 0; }

WindowTemperatureViewMaker& TemperatureViewMaker() {
  // Made on first use, so a maker can be registered before any editor exists. While it is empty,
  // SetDisplayMode and ShowResults treat the temperature view as not available.
  static WindowTemperatureViewMaker maker;
  return maker;
}

std::function<void(CF5Set&, int)>& ReportCommand() {
  static std::function<void(CF5Set&, int)> command;
  return command;
}

// The component combo tells the editor when its list opens and closes, when the user
// dismisses the list (Escape, or a click beside it) instead of choosing, and of a double click.
class ComponentCombo : public QComboBox {
 public:
  // Both the list and the window around it are watched: key presses reach the list, while clicks
  // beside it and its hiding reach the popup window.
  explicit ComponentCombo(QWidget* parent) : QComboBox(parent) {
    m_popup = view()->window();
    m_popup->installEventFilter(this);
    view()->installEventFilter(this);
  }
  std::function<void()> dropped, closedUp, cancelled, doubleClicked;
  // The callbacks capture the editor. Its destructor clears them because the combo, a child
  // widget, is destroyed only after the editor's own members, and a list closing then would call
  // into them.
  void Detach() { dropped = closedUp = cancelled = doubleClicked = nullptr; }
  void showPopup() override {
    m_dismissed = false;
    // Called before the list is shown, so the editor can take the placeholder entry out of it
    // first.
    if (dropped) dropped();
    QComboBox::showPopup();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The open list closes on Escape as early as its shortcut override.
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (key && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
      m_dismissed = true;
    } else if (watched == m_popup && event->type() == QEvent::MouseButtonPress &&
               !m_popup->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
      m_dismissed = true;
    } else if (watched == m_popup && event->type() == QEvent::Hide) {
      // Key and click only set the flag; the editor is told when the list really hides. The
      // exchange clears the flag, so a later closing is not taken for a dismissal.
      const bool dismissed = std::exchange(m_dismissed, false);
      // The order matters: cancelled puts the stored record back and disarms the combo, so the
      // closedUp that follows finds nothing to apply.
      if (dismissed && cancelled) cancelled();
      if (closedUp) closedUp();
    }
    return QComboBox::eventFilter(watched, event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // QComboBox does not get the double click; the component selector opens instead of the list.
    if (doubleClicked) doubleClicked();
    event->accept();
  }

 private:
  QWidget* m_popup = nullptr;
  bool m_dismissed = false;
};

// The pattern has to take a long and then a string, as "%ld %s" does. Text beyond 299 characters
// is cut off.
std::string Format(const char* pattern, long id, const std::string& name) {
  char text[300];
  std::snprintf(text, sizeof text, pattern, id, name.c_str());
  return text;
}

// Every state row of the window (its base row too) out of date.
void MarkWindowOutOfDate(long id) {
  // A record set of its own walks the rows, so the editor's m_set stays on its row with any edit
  // open on it. An ID without rows changes nothing.
  CF5Set rows;
  rows.OpenByID(id);
  for (; rows.IsOpen() && !rows.IsEOF(); rows.MoveNext()) {
    rows.Edit();
    rows.SetResultsOutOfDate(true);
    rows.Update();
  }
}

// A new window made from the template: its conditions, lites, dividers and frame sections that
// name a record the library does not hold take the library's first record of that kind.
void ReferToExistingRecords(long id) {
  struct Reference {
    const char *list, *column, *library;
  };
  const Reference references[] = {{"GlzSysList", "GlzSysID", "GlzSys"},
                                   {"DividerList", "DividerID", "Divider"},
                                   {"FrameList", "FrameID", "Frame"},
                                   {"Window", "EnvConditions", "EnvCond"}};
  CF5Database& db = GetMainDatabase();
  // A write refused here fails the New it belongs to, which is then undone whole.
  for (const Reference& r : references) {
    // The window's own row is found by ID; the rows of the three lists belong to it through
    // ParentID.
    const std::string owner = std::string(r.list) == "Window" ? "ID" : "ParentID";
    fenrik::dao::DaoRecordset first(&db);
    first.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT MIN(ID) FROM ") + r.library + " WHERE ID > 0");
    const fenrik::dao::DaoVariant v = first.IsEOF() ? fenrik::dao::DaoVariant() : first.GetFieldValue(0);
    // MIN over an empty library returns a null. There is no record to refer to then, and the
    // references stay as they are.
    if (v.IsNull()) continue;
    // Only references to absent records change: with glazing systems 1 and 4 in the library, a
    // lite naming 9 is set to 1 and one naming 4 stays.
    db.Execute(std::string("UPDATE ") + r.list + " SET " + r.column + " = " + std::to_string(v.AsInt64()) + " WHERE " +
                   owner + " = " + std::to_string(id) + " AND " + r.column + " NOT IN (SELECT ID FROM " + r.library + ")",
               fenrik::dao::dbFailOnError);
  }
  // Each section as wide as its frame, as the areas are calculated.
  db.Execute("UPDATE FrameList SET Width = (SELECT Pfd FROM Frame WHERE Frame.ID = FrameList.FrameID) WHERE ParentID = " +
                 std::to_string(id) + " AND FrameID IN (SELECT ID FROM Frame)",
             fenrik::dao::dbFailOnError);
}

}  // namespace

// To be set before an editor is built: BuildForm looks once whether there is a command and enables
// the Report button accordingly.
void CWindowEdit::SetReportCommand(std::function<void(CF5Set&, int)> command) { ReportCommand() = std::move(command); }
void CWindowEdit::SetTemperatureViewMaker(WindowTemperatureViewMaker maker) { TemperatureViewMaker() = std::move(maker); }

void CWindowEdit::SetDisplayMode(int mode) {
  // ShowResults enables the combo only for current results with a condensation resistance, so a
  // request for temperatures at another time ends in Normal.
  if (mode == 1 && (!TemperatureViewMaker() || !m_displayCombo->isEnabled())) mode = 0;
  m_DisplayMode = mode;
  {
    const QSignalBlocker block(m_displayCombo);
    m_displayCombo->setCurrentIndex(mode);
  }
  if (mode == 1) {
    if (!m_temperatureView) {
      // Made on the first switch to Temperature and kept from then on. If the maker returns
      // nothing, the call below falls back to mode 0, which does not enter this branch again.
      m_temperatureView = TemperatureViewMaker()(this);
      if (!m_temperatureView) {
        SetDisplayMode(0);
        return;
      }
      m_temperatureGrid->addWidget(m_temperatureView->Widget(), 0, 0);
      // A new view knows nothing of the form, so it takes over the range, mouse mode and scroll
      // positions chosen before it existed.
      m_temperatureView->SetTemperatureRange(m_fMinTemp, m_fMaxTemp);
      m_temperatureView->SetMouseMode(m_MouseMode);
      m_temperatureView->SetViewAngles(m_hScroll->value(), m_vScroll->value());
      // Ctrl with the right button resets the view: watched on the view and its parts.
      m_temperatureView->Widget()->installEventFilter(this);
      for (QWidget* part : m_temperatureView->Widget()->findChildren<QWidget*>()) part->installEventFilter(this);
      m_bRebuildModel = true;
    }
  } else if (m_temperatureView && m_temperatureView->Widget()->isVisible()) {
    // Leaving the temperature pictures lets their model go (a face of dense models holds
    // hundreds of megabytes); showing them again builds it anew.
    m_temperatureView->SetWindow(nullptr);
    // The model has just been let go. Without the flag, the next switch to Temperature would show
    // the view without building a picture.
    m_bRebuildModel = true;
  }
  m_pictureView->setVisible(mode == 0);
  m_temperatureArea->setVisible(mode == 1);
  // The temperature pictures take the whole height of the column; the Normal outline keeps
  // its size at the top, the room below it left empty.
  m_pictureColumn->setStretch(m_pictureColumn->count() - 1, mode == 1 ? 0 : 1);
  // In Normal the hidden component panel keeps its room, so the form does not jump when a
  // component is selected. In Temperature it gives the room up to the picture.
  QSizePolicy component = m_componentBox->sizePolicy();
  component.setRetainSizeWhenHidden(mode == 0);
  m_componentBox->setSizePolicy(component);
  if (m_temperatureView) m_temperatureView->Widget()->setVisible(mode == 1);
  Control(kHint)->setVisible(mode == 0 && m_FeedbackType == kCompNone);
  Control(kImageControl)->setVisible(mode == 1);
  for (int id : {kRotateHint, kReset, kHScroll, kVScroll}) Control(id)->setVisible(mode == 1);
  // The mouse-mode radios stay hidden on the form; the scroll bars turn the view.
  for (int id : {kZoom, kRotate, kPan}) Control(id)->setVisible(false);
  if (mode == 1) HideFeedbackControls();
  else if (IsPositioned()) ShowFeedbackValues();
  // The face is built once the pictures have their place, so that it is drawn at the size the
  // layout gives them rather than once for every step of it.
  if (mode == 1 && m_bRebuildModel && IsPositioned()) {
    // Cleared before the build, so that a call arriving here while it runs does not start a second
    // one. After a failure it stays cleared, and the message is not repeated until something
    // changes the window; after a cancel it is set again.
    m_bRebuildModel = false;
    // The view says why where the picture would be; the box tells that it failed (not when
    // the user cancelled it: the next showing builds it again).
    const bool built = BuildModel();
    // A change of the Display box that came while the face was built has shown its own mode.
    if (m_DisplayMode != mode) return;
    if (!built) {
      if (m_temperatureView->Cancelled())
        m_bRebuildModel = true;
      else
        // The box says what the view says: which model file is missing or cannot be used.
        ShowMessageText("Trouble detected with interface between KALDE file and F5 !!!    " +
                        m_temperatureView->WhyNotBuilt());
    }
  }
}

void CWindowEdit::OnMouseMode(int mode) {
  if (mode < 0 || mode > 2) return;
  m_MouseMode = mode;
  const int ids[] = {kZoom, kRotate, kPan};
  // The modes 0, 1 and 2 index this list, so its order has to stay zoom, rotate, pan. Checking a
  // radio from code emits no clicked signal and does not lead back here.
  static_cast<QRadioButton*>(Control(ids[mode]))->setChecked(true);
  LogEntry("Mouse mode " + std::to_string(mode) + (mode == 0 ? " (zoom)" : mode == 1 ? " (rotate)" : " (pan)"));
  if (m_temperatureView) m_temperatureView->SetMouseMode(mode);
}

void CWindowEdit::ResetView() {
  {
    // The bars are silent while they are set, so the view turns once, at the end, and not for each
    // bar. The start is the middle of both ranges (400 of 800, 300 of 600), and a page step is 100
    // on either bar.
    const QSignalBlocker bh(m_hScroll), bv(m_vScroll);
    m_hScroll->setRange(0, kHScrollMax);
    m_hScroll->setSingleStep(kScrollLine);
    m_hScroll->setPageStep(kHScrollMax / 8);
    m_hScroll->setValue(kHScrollStart);
    m_vScroll->setRange(0, kVScrollMax);
    m_vScroll->setSingleStep(kScrollLine);
    m_vScroll->setPageStep(kVScrollMax / 6);
    m_vScroll->setValue(kVScrollStart);
  }
  if (m_temperatureView) m_temperatureView->SetViewAngles(m_hScroll->value(), m_vScroll->value());
}

void CWindowEdit::OnImageControl() {
  CIRImageControlDlg dialog(this);
  dialog.m_fInsideRH = m_fInsideRH;
  dialog.m_fDewPoint = m_fDewPoint;
  dialog.m_fInsideTemp = m_fInsideTemp;
  dialog.m_fMaxTemp = m_fMaxTemp;
  dialog.m_fMinTemp = m_fMinTemp;
  dialog.m_nImageKind = m_nImageKind;
  // The dialog works on copies; cancelled, it leaves the form's range and room air as they were.
  if (dialog.exec() != QDialog::Accepted) return;
  m_fInsideRH = dialog.m_fInsideRH;
  m_fDewPoint = dialog.m_fDewPoint;
  m_fInsideTemp = dialog.m_fInsideTemp;
  m_fMaxTemp = dialog.m_fMaxTemp;
  m_fMinTemp = dialog.m_fMinTemp;
  m_nImageKind = dialog.m_nImageKind;
  if (m_temperatureView) m_temperatureView->SetTemperatureRange(m_fMinTemp, m_fMaxTemp);
  // Passing the present mode through SetDisplayMode again applies its checks: it goes back to
  // Normal if temperatures are no longer available, and builds a model that is still due.
  SetDisplayMode(m_DisplayMode);
}

CWindowEdit::CWindowEdit(QWidget* parent) : CF5DaoRecordView(parent) { BuildForm(); }

CWindowEdit::~CWindowEdit() {
  // The record sets go while the combo and the other child widgets still exist, so the combo has
  // to lose its callbacks first. m_pSet is the base class's pointer to the same object as m_set
  // and is cleared before the object is deleted.
  static_cast<ComponentCombo*>(m_componentCombo)->Detach();
  m_pDeflectionSet.reset();
  m_pSet = nullptr;
  delete m_set;
}

// An unknown number gives null. SetText accepts that, but many callers use the result directly, so
// every control they name has to be registered by BuildForm.
QWidget* CWindowEdit::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

QLineEdit* CWindowEdit::AddEdit(int id, bool readOnly) {
  auto* edit = new QLineEdit(this);
  SetControlId(edit, id);
  edit->setReadOnly(readOnly);
  edit->setMinimumWidth(80);
  // The filter commits a field when the focus leaves it. It acts on the numbers of Name, Width,
  // Height and Tilt, so other edits made here pass through it unaffected.
  edit->installEventFilter(this);
  m_controls[id] = edit;
  return edit;
}

QLabel* CWindowEdit::AddLabel(int id, const QString& text) {
  auto* label = new QLabel(text, this);
  // A label without a number is not registered and cannot be reached through Control or SetText
  // later.
  if (id) {
    SetControlId(label, id);
    m_controls[id] = label;
  }
  return label;
}

QPushButton* CWindowEdit::AddButton(int id, const QString& text) {
  auto* button = new QPushButton(text, this);
  SetControlId(button, id);
  m_controls[id] = button;
  return button;
}

void CWindowEdit::SetText(int id, const QString& text) {
  // Text set from code emits no textEdited, so filling a field is not mistaken for typing and
  // starts no edit of the record. A control that is neither an edit nor a label is left alone.
  if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->setText(text);
  else if (auto* label = qobject_cast<QLabel*>(Control(id))) label->setText(text);
}

// Creates the controls in the order of the layout, registers them under their numbers and connects
// them at the end, when all the controls the handlers use exist. No record is read here: m_set is
// opened later, through OnGetRecordset.
void CWindowEdit::BuildForm() {
  auto* top = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  const std::pair<int, const char*> commands[] = {{kList, "&List"},   {kCalc, "Calc (F9)"}, {kNew, "&New"},
                                                  {kCopy, "&Copy"},   {kDelete, "&Delete"}, {kSave, "&Save"},
                                                  {kReport, "Rep&ort"}};
  for (auto [id, text] : commands) buttons->addWidget(AddButton(id, QString::fromUtf8(text)));
  m_dividerCheck = new QCheckBox(QStringLiteral("Dividers"), this);
  SetControlId(m_dividerCheck, kDividerCheck);
  m_controls[kDividerCheck] = m_dividerCheck;
  buttons->addWidget(m_dividerCheck);
  buttons->addWidget(AddButton(kDividers, QStringLiteral("Di&viders")));
  buttons->addStretch(1);
  top->addLayout(buttons);

  auto* body = new QHBoxLayout;
  auto* form = new QGridLayout;
  int r = 0;
  // Adds one row and advances r, which the lambda shares with the code around it. A unit number of
  // 0 means the row has no unit label.
  const auto addRow = [&](const char* label, QWidget* field, int unitId) {
    form->addWidget(new QLabel(QString::fromUtf8(label), this), r, 0);
    form->addWidget(field, r, 1);
    if (unitId) form->addWidget(AddLabel(unitId), r, 2);
    ++r;
  };
  m_idCombo = new QComboBox(this);
  SetControlId(m_idCombo, kIDCombo);
  m_controls[kIDCombo] = m_idCombo;
  MarkViewControl(m_idCombo);  // moves between records, also on a library that cannot be written
  addRow("ID #", m_idCombo, 0);
  QLineEdit* name = AddEdit(kName);
  name->setMinimumWidth(220);
  addRow("Name", name, 0);
  m_modeCombo = new QComboBox(this);
  m_modeCombo->addItems({QStringLiteral("Design"), QStringLiteral("NFRC"), QStringLiteral("CEN")});
  SetControlId(m_modeCombo, kMode);
  m_controls[kMode] = m_modeCombo;
  addRow("Mode", m_modeCombo, 0);
  m_typeCombo = new QComboBox(this);
  SetControlId(m_typeCombo, kType);
  m_controls[kType] = m_typeCombo;
  {
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_typeCombo, 1);
    typeRow->addWidget(AddButton(kTypeSelect, QStringLiteral(">>")));
    static_cast<QPushButton*>(Control(kTypeSelect))->setMaximumWidth(40);
    form->addWidget(new QLabel(QStringLiteral("Type"), this), r, 0);
    form->addLayout(typeRow, r, 1);
    ++r;
  }
  addRow("Width", AddEdit(kWidth), 1086);
  addRow("Height", AddEdit(kHeight), 1087);
  addRow("Area", AddEdit(kArea, true), 1088);
  addRow("Tilt", AddEdit(kTilt), 0);
  {
    auto* tiltUnit = new QLabel(this);
    SetUnitLabel(tiltUnit, kQuantityDegrees);
    // addRow has already moved on, so r - 1 is the Tilt row.
    form->addWidget(tiltUnit, r - 1, 2);
  }
  m_envCombo = new QComboBox(this);
  SetControlId(m_envCombo, kEnvCond);
  m_controls[kEnvCond] = m_envCombo;
  addRow("Environmental Conditions", m_envCombo, 0);

  auto* results = new QGroupBox(QStringLiteral("Results"), this);
  auto* grid = new QGridLayout(results);
  grid->addWidget(AddLabel(kCaption1), 0, 1);
  grid->addWidget(AddLabel(kCaption2), 0, 2);
  const struct {
    const char* label;
    int first, second, unit;
  } rows[] = {{"U-factor", kU1, kU2, 1089}, {"SHGC", kSHGC1, kSHGC2, 0}, {"VT", kVT1, kVT2, 0}, {"CR", kCR1, kCR2, 0}};
  int rr = 1;
  for (const auto& row : rows) {
    grid->addWidget(new QLabel(QString::fromUtf8(row.label), results), rr, 0);
    grid->addWidget(AddEdit(row.first, true), rr, 1);
    grid->addWidget(AddEdit(row.second, true), rr, 2);
    if (row.unit) grid->addWidget(AddLabel(row.unit), rr, 3);
    ++rr;
  }
  auto* details = new QHBoxLayout;
  details->addWidget(AddButton(kSHGCDetail, QStringLiteral("SHGC/VT Detail")));
  details->addWidget(AddButton(kCRDetail, QStringLiteral("CR Detail")));
  details->addWidget(AddButton(kChromDetail, QStringLiteral("Detail")));
  grid->addLayout(details, rr, 0, 1, 4);
  form->addWidget(results, r, 0, 1, 3);
  ++r;
  form->setRowStretch(r, 1);
  body->addLayout(form);

  auto* right = new QVBoxLayout;
  m_pictureColumn = right;
  auto* mode = new QHBoxLayout;
  m_displayCombo = new QComboBox(this);
  m_displayCombo->addItems({QStringLiteral("Normal"), QStringLiteral("Temperature")});
  SetControlId(m_displayCombo, kDisplayMode);
  m_controls[kDisplayMode] = m_displayCombo;
  MarkViewControl(m_displayCombo);
  // Temperature needs the window model builder's view and current results with a CR.
  m_displayCombo->setEnabled(false);
  mode->addWidget(new QLabel(QStringLiteral("Display"), this));
  mode->addWidget(m_displayCombo);
  // The temperature range of the picture; there only in Temperature mode.
  mode->addWidget(AddButton(kImageControl, QStringLiteral("Image Control")));
  Control(kImageControl)->setVisible(false);
  mode->addStretch(1);
  right->addLayout(mode);
  m_temperatureWhy = new QLabel(this);
  m_temperatureWhy->setObjectName(QStringLiteral("TemperatureWhy"));
  m_temperatureWhy->setWordWrap(true);
  m_temperatureWhy->setVisible(false);
  right->addWidget(m_temperatureWhy);
  m_pictureView = new CWindowPictureView(this);
  right->addWidget(m_pictureView, 0, Qt::AlignHCenter);
  // The temperature view with its two scroll bars, the rotate hint and Reset; the view itself
  // is made when the mode is first chosen. The mouse-mode radios are kept hidden.
  m_temperatureArea = new QWidget(this);
  m_temperatureGrid = new QGridLayout(m_temperatureArea);
  m_temperatureGrid->setContentsMargins(0, 0, 0, 0);
  m_vScroll = new QScrollBar(Qt::Vertical, m_temperatureArea);
  SetControlId(m_vScroll, kVScroll);
  m_controls[kVScroll] = m_vScroll;
  m_hScroll = new QScrollBar(Qt::Horizontal, m_temperatureArea);
  SetControlId(m_hScroll, kHScroll);
  m_controls[kHScroll] = m_hScroll;
  m_temperatureGrid->addWidget(m_vScroll, 0, 1);
  m_temperatureGrid->addWidget(m_hScroll, 1, 0);
  auto* viewRow = new QHBoxLayout;
  viewRow->addWidget(AddLabel(kRotateHint, QStringLiteral("Hold left button and move mouse to rotate")), 1);
  const std::pair<int, const char*> radios[] = {{kZoom, "Zoom"}, {kRotate, "Rotate"}, {kPan, "Pan"}};
  for (auto [id, text] : radios) {
    auto* radio = new QRadioButton(QString::fromUtf8(text), m_temperatureArea);
    SetControlId(radio, id);
    m_controls[id] = radio;
    MarkViewControl(radio);
    viewRow->addWidget(radio);
    radio->hide();
  }
  viewRow->addWidget(AddButton(kReset, QStringLiteral("Reset")));
  m_temperatureGrid->addLayout(viewRow, 2, 0, 1, 2);
  m_temperatureGrid->setRowStretch(0, 1);
  m_temperatureGrid->setColumnStretch(0, 1);
  right->addWidget(m_temperatureArea, 1);
  m_temperatureArea->hide();
  // Gives the bars their ranges and start values before their valueChanged signal is connected;
  // there is no view yet to turn.
  ResetView();
  right->addWidget(AddLabel(kHint, QStringLiteral("Click on a component to display characteristics below")));
  m_componentBox = new QGroupBox(QStringLiteral("Glazing System"), this);
  SetControlId(m_componentBox, kComponentBox);
  m_controls[kComponentBox] = m_componentBox;
  auto* panel = new QGridLayout(m_componentBox);
  panel->addWidget(AddLabel(1132, QStringLiteral("Name")), 0, 0);
  // The member is a plain QComboBox pointer. The casts to ComponentCombo in the destructor and
  // below rely on this being the type created.
  m_componentCombo = new ComponentCombo(m_componentBox);
  m_componentCombo->setMinimumWidth(240);
  SetControlId(m_componentCombo, kComponentCombo);
  m_controls[kComponentCombo] = m_componentCombo;
  panel->addWidget(m_componentCombo, 0, 1, 1, 2);
  panel->addWidget(AddButton(kComponentSelect, QStringLiteral(">>")), 0, 3);
  panel->addWidget(AddLabel(kIDLabel, QStringLiteral("ID")), 1, 0);
  panel->addWidget(AddEdit(kFeedbackEdits, true), 1, 1);
  for (int i = 0; i < 7; ++i) {
    panel->addWidget(AddLabel(kFeedbackLabels[i]), 2 + i, 0);
    panel->addWidget(AddEdit(kFeedbackEdits + 1 + i, true), 2 + i, 1);
    panel->addWidget(AddLabel(1090 + i), 2 + i, 2);
  }
  // The form keeps its layout whether a component is selected or not.
  QSizePolicy keep = m_componentBox->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  m_componentBox->setSizePolicy(keep);
  right->addWidget(m_componentBox);
  right->addStretch(1);
  body->addLayout(right);
  top->addLayout(body, 1);
  m_status = AddLabel(kStatus);
  m_status->setWordWrap(true);
  top->addWidget(m_status);

  connect(static_cast<QPushButton*>(Control(kList)), &QPushButton::clicked, this, [this] { OnList(); });
  connect(static_cast<QPushButton*>(Control(kCalc)), &QPushButton::clicked, this, [this] { OnCalc(); });
  auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
  // F9 acts only while the focus is inside this form, so other forms can use the same key.
  f9->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f9, &QShortcut::activated, this, [this] { OnCalc(); });
  connect(static_cast<QPushButton*>(Control(kNew)), &QPushButton::clicked, this, [this] { OnNewRecord(); });
  connect(static_cast<QPushButton*>(Control(kCopy)), &QPushButton::clicked, this, [this] { OnCopyRecord(); });
  connect(static_cast<QPushButton*>(Control(kDelete)), &QPushButton::clicked, this, [this] { OnDeleteRecord(); });
  connect(static_cast<QPushButton*>(Control(kSave)), &QPushButton::clicked, this, [this] {
    // A library that cannot be written is reported before the save is tried.
    if (!SaveRefusedOnReadOnly()) OnSaveRecord();
  });
  connect(static_cast<QPushButton*>(Control(kReport)), &QPushButton::clicked, this, [this] {
    if (ReportCommand() && m_set) ReportCommand()(*m_set, kReport);
  });
  connect(static_cast<QPushButton*>(Control(kSHGCDetail)), &QPushButton::clicked, this, [this] { OnSHGCDetail(); });
  connect(static_cast<QPushButton*>(Control(kCRDetail)), &QPushButton::clicked, this, [this] { OnCRDetail(); });
  connect(static_cast<QPushButton*>(Control(kChromDetail)), &QPushButton::clicked, this,
          [this] { OnChromogenicDetails(); });
  connect(static_cast<QPushButton*>(Control(kComponentSelect)), &QPushButton::clicked, this,
          [this] { SelectComponentRecord(0); });
  connect(m_dividerCheck, &QCheckBox::clicked, this, [this](bool on) { OnDividerCheck(on); });
  connect(static_cast<QPushButton*>(Control(kDividers)), &QPushButton::clicked, this, [this] { OnDividers(); });
  // activated comes from the user's choice alone, so filling the combos from a record does not
  // write to it. The mode combo also listens to currentIndexChanged, which merely updates the mode
  // text.
  connect(m_typeCombo, &QComboBox::activated, this, [this](int i) { OnTypeChanged(i); });
  connect(m_modeCombo, &QComboBox::activated, this, [this](int i) { OnModeChanged(i); });
  connect(m_modeCombo, &QComboBox::currentIndexChanged, this, [this] { UpdateModeText(); });
  connect(m_envCombo, &QComboBox::activated, this, [this](int i) { OnEnvCondChanged(i); });
  connect(m_idCombo, &QComboBox::activated, this, [this](int i) { OnIDChosen(i); });
  connect(m_displayCombo, &QComboBox::activated, this, [this](int i) { SetDisplayMode(i); });
  connect(static_cast<QPushButton*>(Control(kImageControl)), &QPushButton::clicked, this, [this] { OnImageControl(); });
  connect(static_cast<QPushButton*>(Control(kTypeSelect)), &QPushButton::clicked, this, [this] { OnSelectWindowType(); });
  connect(static_cast<QPushButton*>(Control(kReset)), &QPushButton::clicked, this, [this] { ResetView(); });
  for (int mode = 0; mode < 3; ++mode) {
    const int ids[] = {kZoom, kRotate, kPan};
    connect(static_cast<QRadioButton*>(Control(ids[mode])), &QRadioButton::clicked, this, [this, mode] { OnMouseMode(mode); });
  }
  static_cast<QRadioButton*>(Control(kZoom))->setChecked(true);
  // The bars' positions are the view's angles.
  for (QScrollBar* bar : {m_hScroll, m_vScroll})
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      if (m_temperatureView) m_temperatureView->SetViewAngles(m_hScroll->value(), m_vScroll->value());
    });
  // Alt-S is the Save Record command, not the Save button's mnemonic.
  static_cast<QPushButton*>(Control(kSave))->setShortcut(QKeySequence());
  auto* saveRecord = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_S), this);
  saveRecord->setContext(Qt::WidgetWithChildrenShortcut);
  connect(saveRecord, &QShortcut::activated, this, [this] {
    if (CanSaveRecordCommand()) OnSaveRecordCommand();
  });
  auto* componentCombo = static_cast<ComponentCombo*>(m_componentCombo);
  componentCombo->dropped = [this] { OnComponentDropDown(); };
  componentCombo->closedUp = [this] { OnComponentCloseUp(); };
  componentCombo->cancelled = [this] { UpdateFeedbackData(); };
  componentCombo->doubleClicked = [this] { SelectComponentRecord(0); };
  connect(m_componentCombo, &QComboBox::currentIndexChanged, this, [this] { OnComponentSelChange(); });
  connect(static_cast<QLineEdit*>(Control(kName)), &QLineEdit::textEdited, this, [this] {
    if (!IsPositioned()) return;
    // An edit is begun only when none is open, so that changes to several fields gather in one
    // edit of the row.
    if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
    m_set->MarkFieldDirty(&m_set->m_Name, true);
  });
  for (int id : {kWidth, kHeight, kTilt})
    connect(static_cast<QLineEdit*>(Control(id)), &QLineEdit::textEdited, this, [this, id] {
      // Typing only marks the field for the exchange; the results go out of date when the
      // field is left with a value that differs from the stored one.
      if (!IsPositioned()) return;
      if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
      // The handler serves three fields; SizeField turns the control number into the member that
      // belongs to it.
      m_set->MarkFieldDirty(SizeField(id), false);
      // Meanwhile the results shown are "?" while a text differs from the stored value.
      bool typed = false;
      for (int f : {kWidth, kHeight, kTilt}) typed = typed || IsUnitFieldEdited(this, f, *SizeField(f));
      // The results are redrawn only when the answer changes, not on every key. Typing 1200 over a
      // stored 1000 turns them to "?" at the first differing text; typing 1000 again brings them
      // back.
      if (typed != m_typedSizePending) {
        m_typedSizePending = typed;
        ShowResults();
      }
    });

  // The report and the IDF export are registered by the reports; without them they stay off.
  auto* report = static_cast<QPushButton*>(Control(kReport));
  report->setEnabled(static_cast<bool>(ReportCommand()));
  if (!ReportCommand()) report->setToolTip(QStringLiteral("Window reports and the IDF export are not available"));
  Control(kChromDetail)->hide();
  m_componentBox->hide();
}

// Repeated on every fill and by SetUnitLabels, because SizeDecimals depends on the unit system in
// force: formats set once would keep the old decimals after a switch.
void CWindowEdit::RegisterFormats() {
  SetDialogFormat(this, kWidth, SizeDecimals(), kLengthQuantity, 1);
  SetDialogFormat(this, kHeight, SizeDecimals(), kLengthQuantity, 1);
  SetDialogFormat(this, kArea, 3, kAreaQuantity, 0);
  SetDialogFormat(this, kTilt, 0, kQuantityDegrees, 10);  // 0 to 180 degrees
  // The fields take what the calculation takes: a width or height of 0 is refused here.
  SetCalcInputLimit(Control(kWidth), "Window", "Width");
  SetCalcInputLimit(Control(kHeight), "Window", "Height");
  SetCalcInputLimit(Control(kTilt), "Window", "Tilt");
  SetUnitLabel(Control(1086), kLengthQuantity);
  SetUnitLabel(Control(1087), kLengthQuantity);
  SetUnitLabel(Control(1088), kAreaQuantity);
  SetUnitLabel(Control(1089), kUQuantity);
}

// Asked before m_set is used: it is null until the record set is first opened, and at either end
// of the rows there is no record whose fields could be read or written.
bool CWindowEdit::IsPositioned() const { return m_set && m_set->IsOpen() && !m_set->IsEOF() && !m_set->IsBOF(); }

bool CWindowEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && m_DisplayMode == 1 && m_temperatureView) {
    // Ctrl with the right button (Shift not held) puts the temperature view back to its start.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    const Qt::KeyboardModifiers keys = mouse->modifiers();
    if (widget && mouse->button() == Qt::RightButton && (keys & Qt::ControlModifier) && !(keys & Qt::ShiftModifier) &&
        (widget == m_temperatureView->Widget() || m_temperatureView->Widget()->isAncestorOf(widget))) {
      ResetView();
      // The press is used up here, so the view does not also start an action of its own with it.
      return true;
    }
  }
  // Leaving a field stores it. This is held back while a commit, a save or a calculation runs,
  // because the focus then moves for other reasons, such as OnCalc disabling the form.
  if (event->type() == QEvent::FocusOut && m_set && !theCommitGuard && !m_bSaving && !m_calculating) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      const int id = edit->property("fenrikControlId").toInt();
      // The event goes on to the base class either way; whether the field was accepted does not
      // change how the focus moves.
      if (id == kName) CommitField(id);
      else if (id == kTilt || id == kWidth || id == kHeight) CommitSizeField(id);
    }
  }
  return CF5DaoRecordView::eventFilter(watched, event);
}

// Any number other than Width or Height gives Tilt, so only these three may be passed. The pointer
// leads into the current m_set and has to be taken anew after the record set is reopened.
float* CWindowEdit::SizeField(int ctrlID) {
  return ctrlID == kWidth ? &m_set->m_Width : ctrlID == kHeight ? &m_set->m_Height : &m_set->m_Tilt;
}

// Returns false only when the value is refused. Whether the results go out of date is decided by
// comparing the field before and after the commit, not by the fact that something was typed.
bool CWindowEdit::CommitSizeField(int ctrlID) {
  if (!IsPositioned()) return true;
  float* field = SizeField(ctrlID);
  const float before = *field;
  if (!CommitField(ctrlID)) return false;
  if (!IsPositioned()) return true;
  m_typedSizePending = false;
  if (*field != before) {
    InvalidateResults();
    // Tilt affects the results but not the outline, so area, geometry and picture stay as they
    // are.
    if (ctrlID != kTilt) AfterGeometryChange();
  } else {
    if (m_set->GetEditMode() != fenrik::dao::dbEditNone) {
      // The stored value typed again (after a refusal, say): nothing changed, nothing is written.
      m_set->MarkFieldDirty(field, false, false);
      // The edit is dropped only when no other field waits in it; a name typed meanwhile would be
      // lost otherwise.
      if (!m_set->IsFieldDirty(nullptr)) m_set->CancelUpdate();
    }
    ShowResults();
  }
  return true;
}

void CWindowEdit::AfterGeometryChange() {
  if (!IsPositioned()) return;
  // The area comes first, because the field below shows the projected area this call works out.
  m_set->CalcArea();
  SetUnitEditText(static_cast<QLineEdit*>(Control(kArea)), m_set->m_ProjectedArea, kAreaQuantity, 3);
  m_bRebuildModel = true;
  GetWindowDialogGeometry();
  m_pictureView->update();
}

// The temperature view's model of the shown window, with the wait cursor; false when it could
// not be built (the view then says why).
bool CWindowEdit::BuildModel() {
  WaitCursor wait;
  return m_temperatureView->SetWindow(m_set);
}

void CWindowEdit::hideEvent(QHideEvent* event) {
  // A spontaneous hide comes from the window system, for example when the window is minimised. The
  // user has not left the form then, so nothing is reloaded.
  if (!event->spontaneous()) OnActivateView(false);
  CF5DaoRecordView::hideEvent(event);
}

void CWindowEdit::OnActivateView(bool activate) {
  // Leaving keeps the shown window as the current one and asks for a reload, so that changes made
  // elsewhere are read on return. Exceptions end here because the call comes from a Qt event
  // handler, and Qt does not support throwing through one.
  try {
    if (!activate && IsPositioned()) {
      SetCurrentID(m_set->GetID());
      m_reload = true;
    }
  } catch (...) {
    LogEntry("CWindowEdit::OnActivateView threw unknown error");
  }
}

// Keeps the last record set and reuses it while it stands on the row of the same window. Pass
// recreate to read again a row that a calculation may have rewritten meanwhile. The caller gets a
// borrowed pointer, valid until the next call or reload.
CWindowDeflectionResultsRS* CWindowEdit::OpenDeflectionResults(long windowID, bool recreate) {
  if (m_pDeflectionSet && (recreate || !m_pDeflectionSet->IsOpen() || m_pDeflectionSet->IsEOF() ||
                           m_pDeflectionSet->m_ID != windowID))
    m_pDeflectionSet.reset();
  if (!m_pDeflectionSet) {
    m_pDeflectionSet = std::make_unique<CWindowDeflectionResultsRS>();
    OpenWhere(*m_pDeflectionSet, "ID=" + std::to_string(windowID));
  }
  return m_pDeflectionSet.get();
}

// ---- Record set -------------------------------------------------------------------------------

CF5DaoRecordset* CWindowEdit::OnGetRecordset() {
  if ((m_reload || m_bRecreateRecordset) && m_set) {
    // Coming back from the list, the record chosen there meanwhile (its New or Copy included) is
    // the one to show: leaving kept the shown ID as the current one, which the list then set.
    m_keptID = (m_reload && m_set->m_lCurrentID > 0) || !IsPositioned() ? m_set->m_lCurrentID : m_set->GetID();
    // The base class must not keep a pointer to the object deleted next; it gets the new one once
    // the set is open and positioned.
    m_pSet = nullptr;
    delete m_set;
    m_set = nullptr;
    m_pDeflectionSet.reset();
  }
  m_reload = false;
  m_bRecreateRecordset = false;
  if (m_set) return m_set;
  m_set = new CF5Set();
  m_set->m_lCurrentID = m_keptID;
  m_set->Open();
  if (m_set->IsEOF()) {
    // An empty library gets its first window.
    // The key's second half is stored too: a row without it is no state of any window.
    m_set->AddNew();
    m_set->SetID(1);
    m_set->SetIndex(0);
    m_set->Update();
    m_set->Close();
    // The set is closed and opened again after the insertion, so that it stands on the stored row
    // of window 1.
    m_keptID = 1;
    m_set->m_lCurrentID = 1;
    m_set->Open();
  }
  // Opening may land on another row than the one wanted; the wanted window is then looked up
  // explicitly.
  if (m_keptID > 0 && (!IsPositioned() || m_set->GetID() != m_keptID)) m_set->FindID(m_keptID);
  m_pSet = m_set;
  m_StatusText.clear();
  return m_set;
}

void CWindowEdit::OnInitialUpdate() {
  m_MouseMode = 0;
  m_DisplayMode = 0;
  ResetView();
  for (int id : {kZoom, kRotate, kPan, kReset, kHScroll, kVScroll}) Control(id)->hide();
  // Forces OnGetRecordset to open the set anew. It is open before the base class's own update
  // runs, and the fields are filled last.
  m_reload = true;
  OnGetRecordset();
  RegisterFormats();
  CF5DaoRecordView::OnInitialUpdate();
  UpdateData(false);
}

bool CWindowEdit::OnMove(unsigned nIDMove) {
  // The layout ID belongs to the record being left. Setting it to -1 keeps the next window from
  // being laid out after the previous one's type.
  if (m_set) m_set->m_LayoutID = -1;
  return CF5DaoRecordView::OnMove(nIDMove);
}

void CWindowEdit::OnList() {
  // A refused move, for instance because a value was not accepted, keeps the user on the form with
  // the change still there.
  if (!OnMove(0)) return;
  if (MainFrameServices* frame = GetMainFrameServices())
    frame->ShowListView(IsPositioned() ? m_set->GetID() : -1, false);
}

void CWindowEdit::OnAfterMove() {
  if (m_set) m_set->m_LayoutID = -1;
  m_bRebuildModel = true;
  // The components have to be those of the new record before the geometry is calculated and the
  // picture drawn.
  ReloadAllWindowData();
  GetWindowDialogGeometry();
  if (m_pictureView) m_pictureView->update();
}

std::int32_t CWindowEdit::CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) {
  // Overwriting the source with itself would delete its rows before copying them.
  if (overwrite && srcID == newID) {
    ShowMessageText("Window " + std::to_string(srcID) + " cannot be copied onto itself: choose another ID.");
    return -1;
  }
  const long id = CF5Set::CopyWindowRecord(srcID, newID, overwrite);
  // A new window from the default record has not been calculated: its zeros are no results.
  if (id > 0 && srcID < 0) {
    // A negative source stands for the default record. Its references are put on records that
    // exist before the rows are marked out of date; a copy of an ordinary window keeps its
    // references and results as they are.
    ReferToExistingRecords(id);
    MarkWindowOutOfDate(id);
  }
  return id > 0 ? static_cast<std::int32_t>(id) : -1;
}

bool CWindowEdit::WindowResultsCurrent() {
  if (m_refreshing == 0) return m_set->IsUpToDate();
  // While the page is being filled the answer is kept: -1 is not asked yet, 0 out of date, 1
  // current. The component panel and the results then share one check. Outside a fill it is asked
  // afresh each time.
  if (m_currentKnown < 0) m_currentKnown = m_set->IsUpToDate() ? 1 : 0;
  return m_currentKnown == 1;
}

void CWindowEdit::DoDataExchange(CDataExchange* pDX) {
  // The results' currency is asked once while the page is filled from the record: nothing that
  // does changes what they were calculated from.
  struct Refresh {
    CWindowEdit& edit;
    bool active;
    Refresh(CWindowEdit& e, bool filling) : edit(e), active(filling) {
      // Fills can nest, so the count decides: the outermost one clears the remembered answer at
      // its start and end, and inner ones use it. The destructor also does so on the early return
      // below.
      if (active && edit.m_refreshing++ == 0) edit.m_currentKnown = -1;
    }
    ~Refresh() {
      if (active && --edit.m_refreshing == 0) edit.m_currentKnown = -1;
    }
  } refresh(*this, !pDX->m_bSaveAndValidate);
  LogEntry("Begin CWindowEdit::DoDataExchange");
  if (!IsPositioned()) {
    LogEntry("End CWindowEdit::DoDataExchange");
    return;
  }
  if (pDX->m_bSaveAndValidate) {
    LogEntry("Storing data to db");
    LogEntry("if(EnvCondCombo.m_hWnd != NULL)");
    // With no entry selected, as when the stored conditions are missing from the library, the
    // stored ID is left alone.
    if (m_envCombo->currentIndex() >= 0) m_set->m_EnvConditions = m_envCombo->currentData().toInt();
  } else {
    LogEntry("Retrieving a record");
    // The sizes' decimals are those of the unit system of the moment.
    RegisterFormats();
    // While this is set InvalidateResults does nothing, so that showing a window cannot mark it as
    // changed.
    m_loading = true;
    m_typedSizePending = false;
    LogEntry("Calling CWindowEdit::ReloadAllWindowData from CWindowEdit::DoDataExchange");
    // The order is needed: the reload fills the components, the geometry takes their widths to
    // give the areas, and the panel then shows both.
    ReloadAllWindowData();
    LogEntry("Calling CWindowEdit::SetWindowGeometry from CWindowEdit::DoDataExchange");
    GetWindowDialogGeometry();
    LogEntry("Calling CWindowEdit::SetCombos from CWindowEdit::DoDataExchange");
    SetCombos();
    LogEntry("Calling CWindowEdit::UpdateFeedbackData from CWindowEdit::DoDataExchange");
    UpdateFeedbackData();
    ShowFeedbackValues();
    LogEntry("if(EnvCondCombo.m_hWnd != NULL)");
    LogEntry("Starting to look for dividers");
    const bool dividers = m_set->HasAnyDividers();
    LogEntry("Finished looking for dividers");
    LogEntry("if(DividerCheck.m_hWnd != NULL)");
    // Setting the check from code emits no clicked signal, so OnDividerCheck does not run and the
    // divider counts are not written.
    m_dividerCheck->setChecked(dividers);
  }
  LogEntry("Begin DDX data map section");
  {
    // The mouse-mode radios and the display-mode combo with their members.
    const int radios[] = {kZoom, kRotate, kPan};
    if (pDX->m_bSaveAndValidate) {
      for (int mode = 0; mode < 3; ++mode)
        if (static_cast<QRadioButton*>(Control(radios[mode]))->isChecked()) m_MouseMode = mode;
    } else if (m_MouseMode >= 0 && m_MouseMode < 3) {
      static_cast<QRadioButton*>(Control(radios[m_MouseMode]))->setChecked(true);
    }
  }
  // The same lines serve both directions: they fill the fields from the record, or read the fields
  // into it and mark what changed, depending on the direction held in pDX.
  DDX_FieldTextString(pDX, kName, m_set->m_Name, m_set);
  DDX_FieldUnitFloat(pDX, kWidth, m_set->m_Width, m_set);
  DDX_FieldUnitFloat(pDX, kTilt, m_set->m_Tilt, m_set);
  DDX_FieldUnitFloat(pDX, kHeight, m_set->m_Height, m_set);
  DDX_FieldUnitFloat(pDX, kArea, m_set->m_ProjectedArea, m_set);
  LogEntry("End DDX data map section");
  if (!pDX->m_bSaveAndValidate) {
    LogEntry("if(!pDX->m_bSaveAndValidate)");
    m_status->setText(QString::fromStdString(m_StatusText));
    m_status->setStyleSheet(m_statusFailed ? QStringLiteral("color: rgb(255, 0, 0)") : QString());
    ShowResults();
    m_loading = false;
    m_pictureView->update();
    LogEntry("End if(!pDX->m_bSaveAndValidate)");
  }
  LogEntry("End CWindowEdit::DoDataExchange");
}

// ---- Loading ------------------------------------------------------------------------------------

void CWindowEdit::ReloadAllWindowData() {
  // Rebuilds the form's copies of the window's dividers, glazing systems and frames from the
  // stored rows. Each entry is emptied before it is filled, so that nothing of a window shown
  // earlier stays in it.
  if (!IsPositioned()) return;
  m_set->m_LayoutID = -1;
  int nFrames, nVisHor, nVisVer;
  m_set->GetFrameInfo(nFrames, nVisHor, nVisVer);
  // Vision areas are columns times rows, so a type of one by two has 2 lites. The form handles at
  // most two, whatever the type says.
  m_nLites = std::min(nVisHor * nVisVer, 2);
  const float genericU = thePreferences.GenericDividerUval, genericAbs = thePreferences.GenericDividerAbs;
  for (int i = 0; i < m_nLites; ++i) {
    Component& d = m_dividers[i];
    d = Component{};
    CDividerListRS list;
    list.Open();
    d.rowFound = list.FindIndex(m_set->m_ID, i, false);
    if (d.rowFound) d.id = list.m_DividerID;
    d.nH = m_set->GetNumDividers(i, false);
    d.nV = m_set->GetNumDividers(i, true);
    CDividerRS divider;
    divider.Open();
    d.found = d.id > 0 && divider.FindID(d.id);
    if (d.found) {
      d.label = Format("Divider:%ld %s", d.id, divider.m_Name);
      d.uval = divider.m_Uval;
      d.pfd = divider.m_Pfd;
      d.abs = divider.m_Abs;
      d.color = divider.m_Color;
      // A record of source 2 has a wetted length of its own; for the others the projected width is
      // used. OnSHGCDetail divides by this value.
      d.drawnWidth = divider.m_Source == 2 ? divider.m_WettedLength : divider.m_Pfd;
    } else {
      // A missing divider still gets a label and generic values, so the geometry has a width to
      // work with. found stays false, which makes MissingRecordText refuse a calculation if the
      // lite has bars.
      d.label = Format("Divider:%ld %s", d.id, "Deleted!");
      d.uval = genericU;
      d.abs = genericAbs;
      d.pfd = d.drawnWidth = thePreferences.GenericDividerPDD1;
    }
  }
  LoadGlzSysNames();
  LoadFrameData();
  // A type with a fixed size dictates Width and Height, so they can be read but not typed.
  const bool fixedSize = m_set->GetSizeID() != 0;
  static_cast<QLineEdit*>(Control(kWidth))->setReadOnly(fixedSize);
  static_cast<QLineEdit*>(Control(kHeight))->setReadOnly(fixedSize);
}

void CWindowEdit::LoadFrameData() {
  m_nFrames = std::min(m_set->GetNumFrames(), 8);
  // The width for sections whose frame is missing: that of the first section once it is found, 65
  // before that. With a first frame 70 wide, a missing third one is drawn at 70; if the first
  // itself is missing, it gets 65.
  float w = 65.0f;
  for (int i = 0; i < m_nFrames; ++i) {
    Component& f = m_frames[i];
    f = Component{};
    CFrameListRS list;
    list.Open();
    f.rowFound = list.FindIndex(m_set->m_ID, i, false);
    if (f.rowFound) f.id = list.m_FrameID;
    CFrameRS frame;
    frame.Open();
    f.found = f.id > 0 && frame.FindID(f.id);
    if (f.found) {
      f.label = Format("Frame:%ld %s", f.id, frame.m_Name);
      f.abs = frame.m_Abs;
      f.pfd = frame.m_Pfd;
      f.color = frame.m_Color;
      f.uval = frame.m_Uval;
      f.drawnWidth = frame.m_Source == 2 ? frame.m_WettedLength : frame.m_Pfd;
      if (i == 0) w = frame.m_Pfd;
    } else {
      f.label = Format("Frame:%ld %s", f.id, "Deleted!");
      f.pfd = f.drawnWidth = w;
      f.uval = thePreferences.GenericDividerUval;
      f.abs = thePreferences.GenericDividerAbs;
    }
  }
}

void CWindowEdit::LoadGlzSysNames() {
  // The flags are worked out afresh from the glazing of this window; they decide whether a second
  // results column is shown and whether state rows are kept.
  m_bDeflection = m_bChromogenic = false;
  m_ChromogenicLite = -1;
  int chromogenicCount = 0;
  std::int32_t lastChromogenicID = -1;
  try {
    for (int k = 0; k < m_nLites; ++k) {
      Component& g = m_lites[k];
      g = Component{};
      CGlzSysListRS list;
      list.Open();
      g.rowFound = list.FindEntry(m_set->m_ID, k, 0);
      if (g.rowFound) g.id = list.m_GlzSysID;
      CGlzSysRS glzsys;
      glzsys.Open();
      // A lite without its row has no glazing system, whatever a stale ID says.
      g.found = g.rowFound && glzsys.FindID(g.id);
      if (!g.found) {
        g.label = Format("Glazing System:%ld %s", g.id, "Deleted!");
        g.color = 0;
        continue;
      }
      if (glzsys.HasModelOption1()) m_bDeflection = true;
      if (glzsys.GetChromogenicOption()) {
        m_bChromogenic = true;
        m_ChromogenicLite = k;
        // Two lites with the same chromogenic system count once: IDs 5 and 5 give 1, while 5 and 8
        // give 2 and the message below.
        if (chromogenicCount == 0 || lastChromogenicID != g.id) ++chromogenicCount;
        lastChromogenicID = g.id;
      }
      g.label = Format("Glazing System:%ld %s", g.id, glzsys.m_Name);
      // For a lite this member holds the summer outside film coefficient, not a U-factor.
      // OnSHGCDetail depends on that when it averages the values.
      g.uval = glzsys.m_HoutSummer;
      g.color = 0x00A2A2A2;
      CGlassListRS layers;
      layers.Open();
      // The colour in the picture is that of the last layer, found at index m_NLayers - 1. If the
      // layer or its glass is not found, the grey set above stays.
      if (glzsys.m_NLayers > 0 && layers.FindIndex(g.id, glzsys.m_NLayers - 1, false)) {
        if (layers.m_ShadeFlag) {
          // The same grey as 0x00A2A2A2 above, written in decimal. A shade is not looked up in the
          // glass library.
          g.color = 10658466;
        } else {
          CGlassRS glass;
          glass.Open();
          if (glass.FindID(layers.m_ID)) g.color = glass.m_Color;
        }
      }
    }
  } catch (...) {
    LogEntry("CWindowEdit::LoadGlzSysNames threw unknown error");
  }
  if (m_bDeflection && m_bChromogenic)
    ShowMessageText("Error: chromogenic glazing system cannot combine with deflection glazing system in a window");
  if (chromogenicCount > 1) ShowMessageText("Error: only one chromogenic glazing system is allowed in a window");
  // The states the window is shown and calculated with, read without writing: a window shown is
  // left as stored. Its state rows are made when it is saved, edited or calculated.
  m_ChromogenicKind = 0;
  m_ChromogenicStates.clear();
  m_StateIndexes.clear();
  try {
    if (chromogenicCount > 0) m_ChromogenicKind = m_set->FindChromogenicStates(&m_StateIndexes, &m_ChromogenicStates);
  } catch (const std::exception& e) {
    LogEntry(std::string("CWindowEdit::LoadGlzSysNames threw unknown error: ") + e.what());
  }
  // A second column is needed for deflected glazing and for electrochromic states. Other
  // chromogenic kinds show one column without captions. If a window has both, the captions are
  // those of deflection.
  const bool second = (m_bChromogenic && m_ChromogenicKind == kGlazingTypeElectrochromic) || m_bDeflection;
  SetText(kCaption1, second ? QString::fromUtf8(m_bDeflection ? "Non-deflected" : "Light") : QString());
  SetText(kCaption2, second ? QString::fromUtf8(m_bDeflection ? "Deflected" : "Dark") : QString());
  for (int id : {kU2, kSHGC2, kVT2, kCR2, kCaption2}) Control(id)->setVisible(second);
}

void CWindowEdit::StoreChromogenicStateRows() {
  if (!IsPositioned()) return;
  try {
    if (m_bChromogenic) {
      m_set->CreateChromogenicStateRows();
      return;
    }
    // A window without chromogenic glazing keeps no state rows.
    const std::string id = std::to_string(m_set->m_ID);
    // The rows are counted first, so that a window without state rows, the usual case when plain
    // glazing is saved, causes no deletion.
    std::int64_t rows = 0;
    for (const std::string& sql : {"SELECT COUNT(*) FROM Window WHERE ID=" + id + " AND ChromicsIndex<>0",
                                   "SELECT COUNT(*) FROM GlzSysList WHERE ParentID=" + id + " AND ChromicsIndex<>0"}) {
      fenrik::dao::DaoRecordset count(m_set->m_pDatabase);
      count.Open(fenrik::dao::dbOpenSnapshot, sql);
      if (!count.IsEOF()) rows += count.GetFieldValue(0).AsInt64();
    }
    if (rows > 0) m_set->DeleteChromogenicStateRows();
  } catch (const std::exception& e) {
    // A failure is logged and goes no further, so the save or edit that called this carries on.
    LogEntry(std::string("The window's chromogenic state rows could not be stored: ") + e.what());
  }
}

void CWindowEdit::SetCombos() {
  // Emptying and filling would otherwise send a change of index for every step. The mode text,
  // which normally follows that signal, is updated once at the end instead.
  const QSignalBlocker b1(m_idCombo), b2(m_typeCombo), b3(m_modeCombo), b4(m_envCombo);
  m_idCombo->clear();
  {
    CF5Set all;
    all.Open();
    // A window has one row for each state of its glazing; listing the base rows alone gives every
    // window a single entry.
    for (; !all.IsEOF(); all.MoveNext())
      if (all.m_ChromicsIndex == 0)
        m_idCombo->addItem(QString::fromStdString(Format("%ld %s", all.m_ID, all.m_Name)), all.m_ID);
  }
  m_idCombo->setCurrentIndex(m_idCombo->findData(m_set->m_ID));
  m_typeCombo->clear();
  {
    CWintypeRS types;
    types.Open();
    // Only active types are offered. A window whose type is no longer active therefore shows an
    // empty type box as well, and keeps its stored type.
    for (; !types.IsEOF(); types.MoveNext())
      if (types.m_Active) m_typeCombo->addItem(QString::fromStdString(types.m_Type), types.m_ID);
  }
  // A window type that is missing shows no type name, never another type's.
  m_typeCombo->setCurrentIndex(m_typeCombo->findData(static_cast<int>(m_set->m_WintypeID)));
  // The stored constraint is the position in the list Design, NFRC, CEN; a value outside 0 to 2
  // leaves the box empty.
  m_modeCombo->setCurrentIndex(m_set->m_Constraints >= 0 && m_set->m_Constraints < 3 ? m_set->m_Constraints : -1);
  m_envCombo->clear();
  {
    CEnvCondRS env;
    env.Open();
    for (; !env.IsEOF(); env.MoveNext()) m_envCombo->addItem(QString::fromStdString(env.m_Name), env.m_ID);
  }
  m_envCombo->setCurrentIndex(m_envCombo->findData(m_set->m_EnvConditions));
  UpdateModeText();
}

// ---- Single-column changes ----------------------------------------------------------------------

void CWindowEdit::UpdateColumn(const std::function<void(CF5Set&)>& assign, void* (*field)(CF5Set&)) {
  // Stores one column at once, without saving the rest of the form. assign sets the value and
  // field gives the member's address; both take the record as an argument, because they are
  // applied to the editor's own row or to a second record set.
  if (!IsPositioned()) return;
  // Written through the editor's own row when no edit is open on it: a row written through
  // another recordset stays as first read in this one, and the next edit begun on it (a Save,
  // a Calc) would put the old value back into the editor (an old window type, and with it
  // lites that are gone).
  if (m_set->GetEditMode() == fenrik::dao::dbEditNone) {
    try {
      m_set->Edit();
      assign(*m_set);
      m_set->MarkFieldDirty(field(*m_set), true);
      m_set->Update();
      return;
    } catch (const std::exception& e) {
      // The failed edit has to be closed before going on; the write is then tried through a record
      // set of its own.
      if (m_set->GetEditMode() != fenrik::dao::dbEditNone) m_set->CancelUpdate();
      LogEntry(std::string("Window column update failed: ") + e.what());
    }
  }
  try {
    // Reached with an edit open on the editor's row, or after the direct write failed. Another
    // record set stores this one column, and the user's other pending changes stay unsaved.
    CF5Set row;
    row.Open();
    if (row.FindID(m_set->m_ID)) {
      row.Edit();
      assign(row);
      row.MarkFieldDirty(field(row), true);
      row.Update();
    }
  } catch (const std::exception& e) {
    LogEntry(std::string("Window column update failed: ") + e.what());
  }
  // The editor's copy gets the value too, since the row written above belongs to another record
  // set.
  assign(*m_set);
  // An edit open on the editor's row stores the value again with the rest.
  if (m_set->GetEditMode() != fenrik::dao::dbEditNone) m_set->MarkFieldDirty(field(*m_set), true);
}

void CWindowEdit::OnTypeChanged(int index) {
  if (!IsPositioned() || index < 0) return;
  const int type = m_typeCombo->itemData(index).toInt();
  // Choosing the present type again must not rebuild the child rows or put the results out of
  // date.
  if (type == m_set->m_WintypeID) return;
  UpdateColumn([type](CF5Set& w) { w.m_WintypeID = static_cast<std::int16_t>(type); },
               [](CF5Set& w) -> void* { return &w.m_WintypeID; });
  ApplyWindowType();
  GetWindowDialogGeometry();
  m_pictureView->update();
}

void CWindowEdit::OnSelectWindowType() {
  if (!IsPositioned()) return;
  const std::int32_t current = m_set->m_WintypeID;
  CSelectorDlg dialog(kLibWindowType, current, nullptr, this);
  if (!dialog.Initialise()) return;
  // Cancel, no valid ID and the type the window already has all leave the window untouched.
  if (dialog.exec() != QDialog::Accepted || dialog.m_chosenID <= 0 || dialog.m_chosenID == current) return;
  const auto type = static_cast<std::int16_t>(dialog.m_chosenID);
  // Written by the row update and by its own statement, as the other single columns are.
  UpdateColumn([type](CF5Set& w) { w.m_WintypeID = type; }, [](CF5Set& w) -> void* { return &w.m_WintypeID; });
  SetCombos();
  ApplyWindowType();
  const std::string sql =
      "Update Window Set WintypeID=" + std::to_string(type) + " Where ID=" + std::to_string(m_set->m_ID) + ";";
  try {
    GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError);
  } catch (const std::exception&) {
    LogEntry(sql);
  }
  GetWindowDialogGeometry();
  m_pictureView->update();
}

// Brings the rest of the window in line with a type just stored: number of lites, child rows,
// size, components and results. The type has to be written first, because the layout is read from
// it.
void CWindowEdit::ApplyWindowType() {
  if (!IsPositioned()) return;
  m_set->m_LayoutID = -1;
  int nFrames, nVisHor, nVisVer;
  m_set->GetFrameInfo(nFrames, nVisHor, nVisVer);
  const auto lites = static_cast<std::int16_t>(nVisHor * nVisVer);
  UpdateColumn([lites](CF5Set& w) { w.m_NVisionAreas = lites; }, [](CF5Set& w) -> void* { return &w.m_NVisionAreas; });
  // The new sections and lites take the components of the first ones; those the type no
  // longer has go with their glazing, frames and bars.
  {
    CF5Set rows;
    rows.Open();
    if (rows.FindID(m_set->m_ID)) {
      // Rows beyond the new type go before the missing ones are made. The separate record set is
      // opened only now, after type and lite count have been written, so it works from the new
      // type.
      rows.DeleteChildRowsBeyondType();
      rows.CreateChildRows();
    }
  }
  InvalidateResults();
  ApplyTypeSize();
  ReloadAllWindowData();  // also makes Width and Height read-only for a sized type
  m_bRebuildModel = true;
  // Refills the whole form, as combos, panel and results all depend on the type.
  UpdateData(false);
}

void CWindowEdit::ApplyTypeSize() {
  if (!IsPositioned()) return;
  CWintypeRS types;
  types.Open();
  // Only a type with a size of its own overrides the window's; otherwise the width and height
  // typed before are kept. The area is worked out in both cases.
  if (types.FindID(m_set->m_WintypeID) && types.m_SizeID != 0) {
    const float width = types.m_Width, height = types.m_Height;
    UpdateColumn([width](CF5Set& w) { w.m_Width = width; }, [](CF5Set& w) -> void* { return &w.m_Width; });
    UpdateColumn([height](CF5Set& w) { w.m_Height = height; }, [](CF5Set& w) -> void* { return &w.m_Height; });
  }
  // Millimetres to square metres: 1200 x 1500 x 1e-6 = 1.8.
  const float area = m_set->m_Width * m_set->m_Height * 1e-6f;
  UpdateColumn([area](CF5Set& w) { w.m_ProjectedArea = area; }, [](CF5Set& w) -> void* { return &w.m_ProjectedArea; });
  SetUnitEditText(static_cast<QLineEdit*>(Control(kWidth)), m_set->m_Width, kLengthQuantity, SizeDecimals());
  SetUnitEditText(static_cast<QLineEdit*>(Control(kHeight)), m_set->m_Height, kLengthQuantity, SizeDecimals());
  SetUnitEditText(static_cast<QLineEdit*>(Control(kArea)), m_set->m_ProjectedArea, kAreaQuantity, 3);
}

void CWindowEdit::UpdateModeText() {
  if (MainFrameServices* frame = GetMainFrameServices()) frame->SetModeText(m_modeCombo->currentText().toStdString());
}

void CWindowEdit::OnModeChanged(int index) {
  if (index < 0) return;
  // The list position is stored as it is; SetCombos reads it back the same way, so the order of
  // the entries must not change.
  UpdateColumn([index](CF5Set& w) { w.m_Constraints = static_cast<std::int16_t>(index); },
               [](CF5Set& w) -> void* { return &w.m_Constraints; });
  InvalidateResults();
}

void CWindowEdit::OnEnvCondChanged(int index) {
  if (index < 0) return;
  const int id = m_envCombo->itemData(index).toInt();
  // The item data is the record's ID, not its place in the list.
  UpdateColumn([id](CF5Set& w) { w.m_EnvConditions = id; }, [](CF5Set& w) -> void* { return &w.m_EnvConditions; });
  InvalidateResults();
}

void CWindowEdit::OnIDChosen(int index) {
  if (index < 0 || !IsPositioned()) return;
  const int id = m_idCombo->itemData(index).toInt();
  if (id == m_set->m_ID) return;
  if (!OnMove(0)) {
    // The move was refused, but the combo already shows the window chosen. Filling the combos
    // again puts it back on the window that is still open.
    SetCombos();
    return;
  }
  GoToRecord(id);
}

// ---- Components ---------------------------------------------------------------------------------

void CWindowEdit::ApplyComponentChoice(std::int32_t id) {
  // Stores the chosen record in the row of the selected section or lite. A row that already names
  // this record is not written, and the results stay valid.
  if (!IsPositioned() || m_FeedbackType == kCompNone) return;
  bool changed = false;
  const int i = iFeedback;
  if (m_FeedbackType == kCompFrame) {
    CFrameListRS list;
    list.Open();
    if (list.FindIndex(m_set->m_ID, i, true) && list.m_FrameID != id) {
      list.Edit();
      list.m_FrameID = id;
      list.MarkFieldDirty(&list.m_FrameID, true);
      // The section is as wide as the frame the areas are calculated with.
      CFrameRS frame;
      // Only when the frame is found does the width follow it; otherwise the section keeps the
      // width it had.
      if (frame.SelectID(id)) {
        list.m_Width = frame.m_Pfd;
        list.MarkFieldDirty(&list.m_Width, true);
      }
      list.Update();
      changed = true;
    }
  } else if (m_FeedbackType == kCompDivider) {
    CDividerListRS list;
    list.Open();
    if (list.FindIndex(m_set->m_ID, i, true) && list.m_DividerID != id) {
      list.Edit();
      list.m_DividerID = id;
      list.MarkFieldDirty(&list.m_DividerID, true);
      list.Update();
      changed = true;
    }
  } else {
    CGlzSysListRS list;
    list.Open();
    if (list.FindOrAdd(m_set->m_ID, i, 0, true) && list.m_GlzSysID != id) {
      // Chromogenic state rows belong to the glazing system being replaced.
      m_set->DeleteChromogenicStateRows();
      // Deleting the state rows changed the table under this record set, so it is read again and
      // the row looked up a second time before it is edited.
      list.Requery();
      if (list.FindOrAdd(m_set->m_ID, i, 0, true)) {
        list.Edit();
        list.m_GlzSysID = id;
        list.MarkFieldDirty(&list.m_GlzSysID, true);
        list.Update();
        changed = true;
      }
    }
  }
  if (changed) {
    // Reloading before the geometry call makes it use the new component's width and not the old
    // one.
    ReloadAllWindowData();
    InvalidateResults();
    m_bRebuildModel = true;
    GetWindowDialogGeometry();
  }
  // Also done when nothing was changed, so that combo and panel show the stored record again after
  // a choice that was not taken.
  UpdateFeedbackData();
  ShowFeedbackValues();
  m_pictureView->update();
}

void CWindowEdit::OnComponentDropDown() {
  m_ComboDropped = true;
  // Opening the list is what allows a choice to be applied. Until then a changed index is undone.
  m_ComboArmed = true;
  // The placeholder of a missing record is no choice.
  if (m_componentCombo->count() > 0 && m_componentCombo->itemData(0).toBool()) {
    // Removing the entry changes the index, which must not be taken for a selection. With index
    // -1, closing the list without choosing yields ID 0 and nothing is applied.
    const QSignalBlocker block(m_componentCombo);
    m_componentCombo->removeItem(0);
    m_componentCombo->setCurrentIndex(-1);
  }
}

void CWindowEdit::OnComponentCloseUp() {
  m_ComboDropped = false;
  // After a dismissal UpdateFeedbackData has already disarmed the combo, so the second branch runs
  // and the stored record stays.
  if (m_ComboArmed) ApplyComboSelection();
  else KeepComboOnStoredRecord();
}

void CWindowEdit::OnComponentSelChange() {
  // Moving through the open list would otherwise replace the component at every step.
  if (m_ComboDropped) return;  // the close-up applies it
  if (m_ComboArmed) ApplyComboSelection();
  else KeepComboOnStoredRecord();
}

std::int32_t CWindowEdit::ComboSelectionID() const {
  bool ok = false;
  // An entry begins with its ID, so "12 Oak frame" gives 12. The placeholder "Deleted!" and an
  // empty box have no number in front and give 0, which callers take as no choice.
  const long id = m_componentCombo->currentText().section(QLatin1Char(' '), 0, 0).toLong(&ok);
  return ok && id > 0 ? static_cast<std::int32_t>(id) : 0;
}

std::int32_t CWindowEdit::FeedbackRecordID() const {
  // 0 when no component is selected. The index is not checked further here; UpdateFeedbackData
  // keeps it within the loaded components.
  if (m_FeedbackType == kCompNone || iFeedback < 0) return 0;
  return m_FeedbackType == kCompFrame     ? m_frames[iFeedback].id
         : m_FeedbackType == kCompDivider ? m_dividers[iFeedback].id
                                          : m_lites[iFeedback].id;
}

void CWindowEdit::ApplyComboSelection() {
  const std::int32_t id = ComboSelectionID();
  // Choosing the record already in use is no change and must not put the results out of date.
  if (m_FeedbackType == kCompNone || id == 0 || id == FeedbackRecordID()) return;
  ApplyComponentChoice(id);
}

// A selection that is not applied leaves the combo showing the stored record (or, for a
// missing one, its placeholder).
void CWindowEdit::KeepComboOnStoredRecord() {
  // The placeholder is right for a missing record and stays; it would otherwise be replaced by
  // itself.
  if (m_FeedbackType == kCompNone || m_componentCombo->currentData().toBool()) return;
  if (ComboSelectionID() != FeedbackRecordID()) UpdateFeedbackData();
}

void CWindowEdit::UpdateFeedbackData() {
  // A new type can have fewer sections or lites than the selected index. With section 5 selected
  // and 4 left, the last one, index 3, is taken; with none left the index becomes -1 and the
  // selection is dropped. A divider selection also goes when its lite has no bars.
  if (m_FeedbackType == kCompFrame && iFeedback >= m_nFrames) iFeedback = m_nFrames - 1;
  if ((m_FeedbackType == kCompDivider || m_FeedbackType == kCompGlzSys) && iFeedback >= m_nLites)
    iFeedback = m_nLites - 1;
  if (m_FeedbackType == kCompDivider && iFeedback >= 0 && m_dividers[iFeedback].nH == 0 &&
      m_dividers[iFeedback].nV == 0)
    m_FeedbackType = kCompNone;
  if (iFeedback < 0) m_FeedbackType = kCompNone;
  // Blocked because every change of the list would call OnComponentSelChange, which can lead back
  // here.
  const QSignalBlocker block(m_componentCombo);
  // After a fill, turning the wheel or pressing an arrow key on the closed combo does not replace
  // the component; the list has to be opened first.
  m_ComboArmed = false;
  m_componentCombo->clear();
  if (m_FeedbackType == kCompNone) {
    iFeedback = -1;
    return;
  }
  const Component& c = m_FeedbackType == kCompFrame     ? m_frames[iFeedback]
                       : m_FeedbackType == kCompDivider ? m_dividers[iFeedback]
                                                        : m_lites[iFeedback];
  const auto fill = [&](auto& records, bool baseStateOnly) {
    records.Open();
    for (; !records.IsEOF(); records.MoveNext()) {
      // Records with an ID of 0 or below are not offered. For glazing systems the rows of further
      // states are left out too, so each system appears once.
      if (records.GetID() <= 0) continue;
      if (baseStateOnly && records.GetIndex() != 0) continue;
      m_componentCombo->addItem(QString::fromStdString(Format("%ld %s", records.GetID(), records.GetName())));
    }
  };
  if (m_FeedbackType == kCompFrame) {
    CFrameRS records;
    fill(records, false);
  } else if (m_FeedbackType == kCompDivider) {
    CDividerRS records;
    fill(records, false);
  } else {
    CGlzSysRS records;
    fill(records, true);
  }
  // The search text is the ID with one blank after it: "1 " finds "1 Clear" but not "12 Clear".
  int current = m_componentCombo->findText(QString::fromStdString(Format("%ld %s", c.id, "")).trimmed() + " ",
                                           Qt::MatchStartsWith);
  if (!c.found || current < 0) {
    // The item data true marks the placeholder; OnComponentDropDown and KeepComboOnStoredRecord
    // recognise it by that and not by its text.
    m_componentCombo->insertItem(0, QStringLiteral("Deleted!"), true);
    current = 0;
  }
  m_componentCombo->setCurrentIndex(current);
}

// The controls of the component panel: its name, combo and selector, the ID, the feedback
// values with their labels and units.
static std::vector<int> FeedbackControlIDs() {
  // One list for both showing and hiding, so a control cannot be shown by one and forgotten by the
  // other.
  std::vector<int> ids{1132, kComponentCombo, kComponentSelect, kIDLabel};
  for (int k = 0; k < 8; ++k) ids.push_back(kFeedbackEdits + k);
  for (int id : kFeedbackLabels) ids.push_back(id);
  for (int k = 0; k < 7; ++k) ids.push_back(1090 + k);
  return ids;
}

void CWindowEdit::ShowFeedbackControls() {
  for (int id : FeedbackControlIDs())
    if (QWidget* c = Control(id)) c->show();
  m_componentBox->show();
  Control(kHint)->hide();
}

void CWindowEdit::HideFeedbackControls() {
  for (int id : FeedbackControlIDs())
    if (QWidget* c = Control(id)) c->hide();
  m_componentBox->hide();
  // The hint tells the user to click the outline, which is not there in Temperature mode.
  Control(kHint)->setVisible(m_DisplayMode == 0);
}

void CWindowEdit::SetUnitLabels() {
  RegisterFormats();
  // The panel's units by the selected component, beside its values from 1125 on.
  std::vector<int> units;
  if (m_FeedbackType == kCompGlzSys) units = {-1, kAreaQuantity, kAreaQuantity, kUQuantity, -1, -1, -1};
  else if (m_FeedbackType != kCompNone) units = {-1, kUQuantity, kAreaQuantity, kUQuantity, kAreaQuantity, kLengthQuantity, -1};
  for (int k = 0; k < 7; ++k) {
    // With no component selected the list is empty, and every unit label gets -1, the value used
    // here for no quantity.
    const int q = k < static_cast<int>(units.size()) ? units[k] : -1;
    SetUnitLabel(Control(1090 + k), q);
  }
}

void CWindowEdit::ShowFeedbackValues() {
  const bool shown = m_FeedbackType != kCompNone && iFeedback >= 0;
  // Reached also when a fill happens in Temperature mode; the selection is then kept but the panel
  // stays hidden.
  if (m_DisplayMode == 1 || !shown) {
    // The panel is there in the Normal mode for a selected component only.
    if (!shown) m_componentBox->setTitle(QString());
    HideFeedbackControls();
    return;
  }
  SetUnitLabels();
  SetText(kIDLabel, QStringLiteral("ID"));
  ShowFeedbackControls();
  const int p = thePreferences.DisplayPrecision;
  const auto put = [&](int k, double v, int decimals, int quantity) {
    SetText(kFeedbackEdits + k, QString::fromUtf8(FormatValue(v, decimals, quantity, 0)).trimmed());
  };
  const auto labels = [&](std::initializer_list<const char*> texts, std::initializer_list<int>) {
    int k = 0;
    for (const char* t : texts) SetText(kFeedbackLabels[k++], QString::fromUtf8(t));
  };
  // Cleared before anything is filled, because the returns below for a missing record would
  // otherwise leave the previous component's values beside the new ID.
  for (int k = 0; k < 8; ++k) SetText(kFeedbackEdits + k, QString());
  if (m_FeedbackType == kCompGlzSys) {
    m_componentBox->setTitle(QStringLiteral("Glazing System"));
    labels({"Nlayers", "Area", "Edge area", "Ucenter", "SC", "SHGC", "Vtc"},
           {-1, kAreaQuantity, kAreaQuantity, kUQuantity, -1, -1, -1});
    const Component& g = m_lites[iFeedback];
    SetText(kFeedbackEdits, QString::number(g.id));
    if (!g.found) return;
    CGlzSysRS glzsys;
    glzsys.Open();
    if (glzsys.FindID(g.id)) SetText(kFeedbackEdits + 1, QString::number(glzsys.m_NLayers));
    put(2, m_set->glass_areas[iFeedback], p, kAreaQuantity);
    put(3, m_set->glass_edge_areas[iFeedback], p, kAreaQuantity);
    CGlzSysListRS list;
    list.Open();
    // The areas come from the geometry and can be shown at once. These four values are results
    // stored with the lite's row, so they are read only while the window's results are current.
    if (WindowResultsCurrent() && list.FindEntry(m_set->m_ID, iFeedback, 0)) {
      put(4, list.m_Uvalue, p, kUQuantity);
      put(5, list.m_SC, p, 0);
      put(6, list.m_SHGC, p, 0);
      put(7, list.m_Tvis, p, 0);
    } else {
      for (int k = 4; k < 8; ++k) SetText(kFeedbackEdits + k, QStringLiteral("?"));
    }
    return;
  }
  const bool frame = m_FeedbackType == kCompFrame;
  m_componentBox->setTitle(frame ? QStringLiteral("Frame") : QStringLiteral("Divider"));
  labels({"Source", "Ufactor", "Area", "Uedge", "Edge area", "PFD", "Abs"},
         {-1, kUQuantity, kAreaQuantity, kUQuantity, kAreaQuantity, kLengthQuantity, -1});
  const Component& c = frame ? m_frames[iFeedback] : m_dividers[iFeedback];
  SetText(kFeedbackEdits, QString::number(c.id));
  if (!c.found) return;
  // One pointer type serves both: a divider record is held as a frame record. The cast below is
  // valid only because frame is false exactly when a CDividerRS was made here.
  std::unique_ptr<CFrameRS> record = frame ? std::make_unique<CFrameRS>() : std::make_unique<CDividerRS>();
  record->Open();
  if (!record->FindID(c.id)) return;
  // Set when the record cannot give its U-values for this window. A frame then lacks its edge
  // value alone; a divider shows "?" for both its own and its edge value.
  bool missing = false;
  if (frame) missing = record->CalcEdgeUForWindow(iFeedback, m_set) != 0;
  else missing = static_cast<CDividerRS*>(record.get())->CalcUValuesForWindow(iFeedback, m_set) != 0;
  // The source by its name, as the frame and divider editors show it ("Generic", "Kalde").
  const std::string source = GetEnumText(record->m_Source, 0x1001);
  // A source without a name in the list is shown as its number.
  SetText(kFeedbackEdits + 1, source.empty() ? QString::number(record->m_Source) : QString::fromStdString(source));
  if (missing && !frame) SetText(kFeedbackEdits + 2, QStringLiteral("?"));
  else put(2, record->m_Uval, 3, kUQuantity);
  put(3, frame ? m_set->frame_areas[iFeedback] : m_set->div_areas[iFeedback], 3, kAreaQuantity);
  if (missing) SetText(kFeedbackEdits + 4, QStringLiteral("?"));
  else put(4, record->m_U_edge, 3, kUQuantity);
  put(5, frame ? m_set->edge_areas[iFeedback] : m_set->div_edge_areas[iFeedback], 3, kAreaQuantity);
  put(6, record->m_Pfd, 3, kLengthQuantity);
  put(7, record->m_Abs, 3, 0);
}

// ---- Results ------------------------------------------------------------------------------------

void CWindowEdit::InvalidateResults() {
  // Called after every change the results depend on. During a fill it does nothing, since reading
  // a record is no change.
  if (m_loading || !IsPositioned()) return;
  m_StatusText.clear();
  m_status->clear();
  if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
  // Here the flag sits in the open edit of the editor's own row. The call further down writes it
  // to all rows of the window, so the record is out of date even if this edit is never saved.
  m_set->SetResultsOutOfDate(true);
  // An edit: the window holds the rows of the states its glazing has from now on (marked out
  // of date below with the rest).
  StoreChromogenicStateRows();
  try {
    // Runs after the state rows have been made, so that new rows are marked along with the old
    // ones.
    MarkWindowOutOfDate(m_set->m_ID);
  } catch (const std::exception& e) {
    LogEntry(std::string("Marking the window out of date failed: ") + e.what());
  }
  ShowResults();
}

void CWindowEdit::ShowResults() {
  if (!IsPositioned()) return;
  // Hidden by default; it comes back at the end only if the dark state turns out to have results
  // of its own.
  Control(kChromDetail)->hide();
  // A whole window always conducts heat: a U-factor of 0 was never calculated.
  const bool current = WindowResultsCurrent() && m_set->m_UvalWinter > 0 && !m_typedSizePending;
  const int p = thePreferences.DisplayPrecision;
  const auto put = [&](int id, double v, int quantity, int decimals) {
    SetText(id, QString::fromUtf8(FormatValue(v, decimals, quantity, 0)).trimmed());
  };
  if (current) {
    put(kU1, m_set->m_UvalWinter, kUQuantity, p);
    put(kSHGC1, m_set->m_SHGC, 0, p);
    put(kVT1, m_set->m_Tvis, 0, p);
    put(kCR1, m_set->m_CI, 0, 0);
  } else {
    for (int id : {kU1, kSHGC1, kVT1, kCR1}) SetText(id, QStringLiteral("?"));
  }
  // The second column starts as unknown and is overwritten below only by a row with results of its
  // own, never by those of the first column.
  for (int id : {kU2, kSHGC2, kVT2, kCR2}) SetText(id, QStringLiteral("?"));
  // Why the results read "?", as the tooltip of each of them.
  QString reason;
  if (m_typedSizePending)
    reason = QStringLiteral("The value typed differs from the stored one: the results are shown again when it is "
                            "put back, or calculated anew with Calc (F9).");
  else if (!current && !librecords::CalcFailure(kLibWindow, m_set->m_ID).empty())
    reason = QString::fromStdString(librecords::StaleReason(*m_set->m_pDatabase, kLibWindow, m_set->m_ID));
  else if (!current && !m_StatusText.empty())
    reason = QString::fromStdString(m_StatusText);
  else if (!current)
    reason = QString::fromStdString(librecords::StaleReason(*m_set->m_pDatabase, kLibWindow, m_set->m_ID));
  for (int id : {kU1, kSHGC1, kVT1, kCR1}) Control(id)->setToolTip(reason);
  // The details are worked out from the same results, so their buttons follow them.
  Control(kSHGCDetail)->setEnabled(current);
  Control(kCRDetail)->setEnabled(current);
  const bool noCR = (m_set->m_Status & kWindowStatusNoCR) != 0;
  // "No CR" belongs to the last results: out of date, the CR is unknown ("?") as the rest, the
  // way the Window list shows it.
  if (noCR && current) {
    SetText(kCR1, QStringLiteral("N/A"));
    SetText(kCR2, QStringLiteral("N/A"));
    Control(kCRDetail)->setEnabled(false);
  }
  // The temperatures come with the CR: without either the view goes back to Normal.
  m_displayCombo->setEnabled(current && !noCR && TemperatureViewMaker());
  // Closed, the Temperature view says why where it would be shown.
  QString why;
  if (!TemperatureViewMaker())
    why = QStringLiteral("Temperature view: not available, this program was built without it.");
  else if (current && noCR)
    why = QStringLiteral("Temperature view: none for this window. It shows the temperatures of frames and dividers "
                         "modelled in KALDE, and this window has none (so it has no condensation resistance either).");
  else if (!current)
    why = QStringLiteral("Temperature view: after Calc (F9), once the window's results are current.");
  m_temperatureWhy->setText(why);
  m_temperatureWhy->setVisible(!why.isEmpty());
  m_displayCombo->setToolTip(why);
  // Results that have just gone out of date send the view back to Normal. If temperatures are
  // still available, this call also builds the model when one is due, for example after a
  // calculation.
  if (m_DisplayMode == 1) SetDisplayMode(m_displayCombo->isEnabled() ? 1 : 0);
  if (current && m_set->m_SHGC <= 0) {
    SetText(kSHGC1, QStringLiteral("N/A"));
    Control(kSHGCDetail)->setEnabled(false);
  }
  if (m_bDeflection) {
    // Deflected: the window's run with deflected glazing, when that row holds current results
    // (marking the window out of date marks it too).
    // Read again: a calculation may have just written it.
    CWindowDeflectionResultsRS& deflected = *OpenDeflectionResults(m_set->m_ID, true);
    if (deflected.IsOpen() && !deflected.IsEOF() && deflected.m_ID == m_set->m_ID && deflected.IsUpToDate() &&
        current && deflected.m_UvalWinter > 0) {
      // Shown only if the window's own results are current as well; a deflected run alone does not
      // count.
      put(kU2, deflected.m_UvalWinter, kUQuantity, p);
      put(kSHGC2, deflected.m_SHGC, 0, p);
      put(kVT2, deflected.m_Tvis, 0, p);
      if (deflected.m_Status & kWindowStatusNoCR) SetText(kCR2, QStringLiteral("N/A"));
      else put(kCR2, deflected.m_CI, 0, 0);
      if (deflected.m_SHGC <= 0) SetText(kSHGC2, QStringLiteral("N/A"));
    }
  } else if (m_bChromogenic && m_ChromogenicKind == kGlazingTypeElectrochromic && !m_StateIndexes.empty()) {
    // Dark: the row of the last measured state, when it holds results of its own.
    CF5Set dark;
    dark.Open();
    // The last index in m_StateIndexes is taken as the dark state. If its row is missing, out of
    // date or without a U-factor, the column keeps its "?".
    if (dark.FindIndex(m_set->m_ID, m_StateIndexes.back(), false) && dark.IsUpToDate() && dark.m_UvalWinter > 0) {
      put(kU2, dark.m_UvalWinter, kUQuantity, p);
      put(kSHGC2, dark.m_SHGC, 0, p);
      put(kVT2, dark.m_Tvis, 0, p);
      if (dark.m_Status & kWindowStatusNoCR) SetText(kCR2, QStringLiteral("N/A"));
      else put(kCR2, dark.m_CI, 0, 0);
      if (dark.m_SHGC <= 0) SetText(kSHGC2, QStringLiteral("N/A"));
      Control(kChromDetail)->setVisible(true);
    }
  }
}

// Names the first record that is missing, in the order type, conditions, lites, frames; an empty
// text means none is. Lites, dividers and frames are judged by the copies in the form, so
// ReloadAllWindowData has to have run, as it has in OnCalc.
std::string CWindowEdit::MissingRecordText() {
  if (!IsPositioned()) return {};
  {
    CWintypeRS types;
    types.Open();
    if (!types.FindID(m_set->m_WintypeID))
      return "Window type " + std::to_string(m_set->m_WintypeID) + " is missing from the library.";
  }
  {
    CEnvCondRS env;
    env.Open();
    if (!env.FindID(m_set->m_EnvConditions))
      return "Environmental conditions " + std::to_string(m_set->m_EnvConditions) + " are missing from the library.";
  }
  for (int l = 0; l < m_nLites; ++l) {
    if (!m_lites[l].rowFound) return "Lite " + std::to_string(l + 1) + " has no glazing system.";
    if (!m_lites[l].found)
      return "Glazing system " + std::to_string(m_lites[l].id) + " of lite " + std::to_string(l + 1) +
             " is missing from the library.";
    // A missing divider matters only if the lite has bars; otherwise its ID is never used.
    if ((m_dividers[l].nH > 0 || m_dividers[l].nV > 0) && !m_dividers[l].found)
      return "Divider " + std::to_string(m_dividers[l].id) + " of lite " + std::to_string(l + 1) +
             " is missing from the library.";
  }
  for (int s = 0; s < m_nFrames; ++s)
    if (!m_frames[s].found)
      return "Frame " + std::to_string(m_frames[s].id) + " of frame section " + std::to_string(s + 1) +
             " is missing from the library.";
  return {};
}

bool CWindowEdit::OnCalc() {
  if (!IsPositioned()) return false;
  auto* calc = static_cast<QPushButton*>(Control(kCalc));
  if (!calc->isEnabled()) return false;  // a calculation is running
  // A library that cannot be written keeps no results: said before anything is calculated.
  if (const std::string refusal = ReadOnlyRefusal("The " + TypeName() + " cannot be calculated (its results cannot be stored)");
      !refusal.empty()) {
    ShowMessageText(refusal);
    return false;
  }
  // What was typed is stored first: the calculation reads the stored record, and reopens it.
  if (m_set) m_set->m_LayoutID = -1;
  // If a value is refused the calculation does not start; otherwise it would run with the old
  // value while the form shows the new one.
  if (!SaveChanges(0, false, 0, nullptr, [] {}, [] {}) || !IsPositioned()) return false;
  m_set->SetFieldDirty(nullptr, false);
  ReloadAllWindowData();
  std::string refusal;
  try {
    // The record's own values are checked first and its references after that; the first complaint
    // stops the checks. It is also remembered, so the form and the list can say later why the
    // results are missing.
    refusal = m_set->GetRecordErrors();
    if (refusal.empty()) refusal = MissingRecordText();
    if (refusal.empty()) refusal = m_set->GetReferenceErrors();
  } catch (const std::exception& e) {
    // A damaged record the checks cannot read refuses the window, naming what failed.
    refusal = "Window " + std::to_string(m_set->m_ID) + " cannot be calculated: " + e.what();
  }
  if (!refusal.empty()) {
    librecords::RememberCalcFailure(kLibWindow, m_set->m_ID, refusal);
    ShowMessageText(refusal);
    return false;
  }
  // The calculation serves the window's events (it repaints, the progress moves); the form
  // takes no input meanwhile, so nothing changes the window under it.
  struct Disabled {
    CWindowEdit* form;
    explicit Disabled(CWindowEdit* w) : form(w) {
      form->m_calculating = true;  // the focus leaving a field commits nothing now
      // Also disables the Calc button, which is what the test at the top sees when F9 arrives
      // during the run.
      form->setEnabled(false);
    }
    // Runs on every way out of OnCalc, also when something throws. The form stays closed to input
    // until the new results are shown and the messages have been read.
    ~Disabled() {
      form->setEnabled(true);
      form->m_calculating = false;
    }
  } disabled(this);
  WaitCursor wait;
  // Messages raised during the calculation are gathered and shown together at the end. On failure
  // their text also becomes the remembered reason.
  BeginCollectingMessages();
  if (theProgressDlg) {
    theProgressDlg->Start("Calculating window", 0, 1);
    theProgressDlg->SetLine1("Window " + std::to_string(m_set->m_ID) + " " + m_set->m_Name);
    theProgressDlg->Show();
  }
  GetWindowDialogGeometry();
  char16_t buffer[256] = {};
  LogEntry("CF5Set::Calc(true) called from CWindowEdit::OnCalc");
  // Kept apart because the record set is replaced before the function ends.
  const std::int32_t id = m_set->m_ID;
  // Anything but 0 is a failure, so an exception, which leaves -1 here, is handled like a
  // calculation that gave up.
  int result = -1;
  try {
    result = m_set->Calc(true, buffer);
  } catch (const std::exception& e) {
    LogEntry(std::string("Window calculation failed: ") + e.what());
  }
  if (theProgressDlg) theProgressDlg->Hide();
  if (result == 0) {
    const std::string warnings = m_set->GetCalcWarnings(id);
    if (!warnings.empty()) ShowMessageText(warnings);
    std::string status;
    for (char16_t c : buffer) {
      if (!c) break;
      // The status text is UTF-16. Characters beyond ASCII become "?", and the loop ends at the
      // terminator or after 256 characters.
      status += static_cast<char>(c < 128 ? c : '?');
    }
    m_StatusText = status;
    m_statusFailed = false;
    // An empty reason clears what an earlier failed run left behind.
    librecords::RememberCalcFailure(kLibWindow, id, {});
  } else {
    m_StatusText = "The window was not calculated.";
    m_statusFailed = true;
    // Its message stays with the record, for the list and this form to say why it reads "?".
    std::string said = GetCollectedMessages();
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
    librecords::RememberCalcFailure(kLibWindow, id, said.empty() ? m_StatusText : said);
  }
  // Makes OnGetRecordset open a new record set, so that the form shows the rows as the calculation
  // stored them. This happens after a failure too.
  m_reload = true;
  m_keptID = id;
  m_pSet = nullptr;
  m_bRebuildModel = true;  // new temperatures
  OnGetRecordset();
  UpdateData(false);
  ShowCollectedMessages();
  return result == 0;
}

// The Save button warns of missing references; the Save Record command (Alt-S) saves without the
// warning.
void CWindowEdit::OnSaveRecord() { SaveRecord(true); }

void CWindowEdit::OnSaveRecordCommand() {
  LogEntry("CWindowEdit::OnSaveRecordCommand");
  SaveRecord(false);
}

bool CWindowEdit::CanSaveRecordCommand() {
  if (!IsPositioned()) return false;
  // A field marked, or a value typed and not yet left (it is stored by the save).
  if (m_set->GetEditMode() != fenrik::dao::dbEditNone && m_set->IsFieldDirty(nullptr)) return true;
  if (m_typedSizePending) return true;
  // Compares the text itself, so a name typed but not yet left counts as a change as well.
  return static_cast<QLineEdit*>(Control(kName))->text().toStdString() != m_set->m_Name;
}

void CWindowEdit::SaveRecord(bool withReferences) {
  const std::string references = IsPositioned() && withReferences ? m_set->GetReferenceErrors() : std::string();
  if (m_set) m_set->m_LayoutID = -1;
  const bool positioned = IsPositioned();
  // Taken before the save so that a size stored by it can be recognised. Usually a field is
  // committed when it is left, and then these values already match.
  const float before[] = {positioned ? m_set->m_Width : 0, positioned ? m_set->m_Height : 0, positioned ? m_set->m_Tilt : 0};
  if (!SaveChanges(0, false, 0, nullptr, [] {}, [] {})) return;
  if (m_set) m_set->SetFieldDirty(nullptr, false);
  // A size saved straight from its field (Save pressed before the field was left).
  if (positioned && IsPositioned() &&
      (before[0] != m_set->m_Width || before[1] != m_set->m_Height || before[2] != m_set->m_Tilt)) {
    InvalidateResults();
    // InvalidateResults opened a new edit to set its flag. It is written at once; otherwise the
    // window just saved would count as changed again.
    if (m_set->GetEditMode() != fenrik::dao::dbEditNone) m_set->Update();
    AfterGeometryChange();
  }
  // Saved, the window holds a row of each state of its glazing, and none when it has no
  // chromogenic glazing.
  if (IsPositioned()) StoreChromogenicStateRows();
  m_StatusText.clear();
  UpdateData(false);
  if (!references.empty())
    ShowMessageText(references + " Changes made on this screen will be saved but results cannot be calculated.");
}

// ---- Dividers -----------------------------------------------------------------------------------

void CWindowEdit::OnDividerCheck(bool checked) {
  // -1 for the lite means all of them. Checked, it passes -1 for both counts, which
  // ApplyDividerCounts takes as having dividers; unchecked, it passes 0 and the bars go.
  ApplyDividerCounts(-1, checked ? -1 : 0, checked ? -1 : 0);
}

void CWindowEdit::ApplyDividerCounts(int lite, int horizontal, int vertical) {
  if (!IsPositioned()) return;
  bool any = false;
  for (int l = 0; l < m_nLites; ++l) {
    // A negative lite applies the counts to every lite, any other number to that one alone.
    if (lite >= 0 && l != lite) {
      continue;
    }
    m_set->SetNumDividers(l, false, horizontal);
    m_set->SetNumDividers(l, true, vertical);
    any = any || horizontal != 0 || vertical != 0;
  }
  m_dividerCheck->setChecked(any);
  // The counts just stored are read back into the components first, since the geometry and the
  // panel work from those. A selected divider without bars loses its selection in
  // UpdateFeedbackData.
  ReloadAllWindowData();
  GetWindowDialogGeometry();
  m_bRebuildModel = true;
  UpdateFeedbackData();
  ShowFeedbackValues();
  InvalidateResults();
  m_pictureView->update();
}

void CWindowEdit::OnDividers() {
  if (!IsPositioned()) return;
  CDividerConfig dialog(m_nLites, this);
  dialog.m_iVisionArea = -1;
  // The dialog opens for all lites with the counts of the first one, even if the others differ.
  dialog.m_iHorizontal = m_set->GetStoredNumDividers(0, false);
  dialog.m_iVertical = m_set->GetStoredNumDividers(0, true);
  if (dialog.exec() != QDialog::Accepted) return;
  ApplyDividerCounts(dialog.m_iVisionArea, dialog.m_iHorizontal, dialog.m_iVertical);
}

void RegisterWindowEditors() {
  // Makes this form the detailed view of the window library. The function hands out a new editor
  // on each call, with the given widget as its Qt parent.
  RegisterDetailedView(kLibWindow, [](QWidget* parent) -> CF5DaoRecordView* { return new CWindowEdit(parent); });
  // Without a maker the Display combo stays disabled and the form says that the temperature view
  // is not available.
  CWindowEdit::SetTemperatureViewMaker(MakeWindowTemperatureView);
}
