/*
 * Builds and runs the editor form of a glazing system: its own fields, the layer grid, the
 * cross-section picture, the state and result tabs, and the calculation. An edit arrives as a
 * signal or a loss of focus, is passed to the record or to GlzSysEditorCore, and is followed by
 * InvalidateResults and UpdateData(false), which refills the form from the record through
 * DoDataExchange. The record set m_set is owned here and shared with m_core and the base class's
 * m_pSet, so the three are replaced together. m_loading mutes signals while controls are filled,
 * m_calculating holds off edits during a run, and m_typedInputPending makes shown results read "?"
 * while a typed value is not yet stored. Commands must commit typed fields before they read the
 * record.
 */
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "glzsys_editor/ui/LumivexRunsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "base/CalcInputLimits.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "base/ui/DataExchange.h"
#include "base/ui/SharedControls.h"
#include "base/ui/UiUtilities.h"
#include "database/FieldSetters.h"
#include "database/ui/FieldExchange.h"
#include "platform/dao/DaoRecordset.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys_editor/GlzSysEditorCommands.h"
#include "glzsys_editor/ui/AngularPropertiesDlg.h"
#include "glzsys_editor/ui/GlzGrid.h"
#include "libraries/ChromogenicsRS.h"
#include "libraries/EnvCondRS.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/SelectorDlg.h"
#include "base/UserInterface.h"

namespace {

// These ids are the keys of m_controls and are also set on the widgets, where eventFilter uses
// them to tell the fields apart. They must be unique, as a second control with the same id would
// replace the first in the map. 0 has to stay free: BuildForm borrows it for a moment and
// InvalidateResults takes it as "no control".
enum : int {
  kList = 5, kCalc = 1158, kNew = 1159, kCopy = 1160, kDelete = 1061, kSave = 1162, kReport = 1266,
  kLighting = 1267, kID = 1002, kName = 1001, kLayers = 1073, kSpin = 1136, kTilt = 1003, kHeight = 1004,
  kWidth = 1005, kEnv = 1192, kComment = 1013, kThickness = 1074, kMode = 1075, kProtected = 1236,
  kPictureId = 1062, kStateTabsId = 1528, kResultTabsId = 1196, kAngular = 1291, kAnnual = 1491,
  kModelDeflection = 1458, kDeflectedLabel = 1467, kUseSwitching = 1483, kValueLabel = 1525, kValue = 1526,
  kValueUnits = 1527, kSwitchingLabel = 1581, kStatus = 1588, kThicknessUnit = 1235, kHeightUnit = 1309,
  kWidthUnit = 1310, kRun = 1497,
};

int Scaled(int px) { return static_cast<int>(std::lround(px * GetScreenScale())); }

}  // namespace

// ---- Cross-section picture ---------------------------------------------------------------------------

CCrossSectionPicture::CCrossSectionPicture(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 120);
  // With this attribute Qt does not clear the widget before painting, so paintEvent has to fill
  // the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Stores the layers without laying them out: the layout depends on the widget's width and is
// worked out anew in each paintEvent, so a resize needs no further call.
void CCrossSectionPicture::SetLayers(const LayerPicture& picture, int layers) {
  m_picture = picture;
  m_layers = layers;
  update();
}

int CCrossSectionPicture::WidthUnits() const {
  // 0.1 mm units: the picture's width in millimetres at the screen's resolution, times 10.
  const double dpmm = logicalDpiX() / 25.4;
  // At 96 dots per inch a widget 192 pixels wide is 50.8 mm, which gives 508 units.
  return static_cast<int>(std::lround(width() / dpmm * 10.0));
}

void CCrossSectionPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(palette().mid().color());
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // A widget of no width would give 0 units and a division by zero in the scale below.
  const int units = std::max(1, WidthUnits());
  m_pieces = LayoutCrossSection(m_picture, m_layers, units);
  const double scale = static_cast<double>(width()) / units;  // pixels per 0.1 mm
  const int top = static_cast<int>(height() * 0.1);
  const int bottom = static_cast<int>(height() * 0.7);
  QFont f = font();
  f.setPixelSize(std::max(9, Scaled(10)));
  p.setFont(f);
  for (const CrossSectionPiece& piece : m_pieces) {
    // Both edges are rounded from their positions, not the width by itself, so that neighbouring
    // pieces meet without a slit or an overlap. The rectangle is at least one pixel wide, which
    // keeps a very thin piece visible.
    const int x0 = static_cast<int>(std::lround(piece.left * scale));
    const int x1 = static_cast<int>(std::lround((piece.left + piece.width) * scale));
    const QRect r(x0, top, std::max(1, x1 - x0), bottom - top);
    const QColor colour = FromColorRef(piece.colour);
    if (piece.gap) {
      // Gaps get a pattern and nothing else: no coating lines and no number.
      p.fillRect(r, QBrush(colour, Qt::DiagCrossPattern));
      continue;
    }
    // A fully transparent colour would leave a solid pane unseen, so black replaces it.
    p.fillRect(r, piece.hatched ? QBrush(colour, Qt::BDiagPattern) : QBrush(colour.alpha() ? colour : Qt::black));
    QPen dotted(Qt::black, 1, Qt::DotLine);
    p.setPen(dotted);
    // The dotted line marking a coating is drawn 0.6 mm inside the pane's edge, but at least one
    // pixel. With 508 units on 192 pixels, 6 units are 2.27 and round to 2 pixels.
    const int inset = std::max(1, static_cast<int>(std::lround(6 * scale)));
    if (piece.frontCoated) p.drawLine(x0 + inset, top - 3, x0 + inset, bottom + 3);
    if (piece.backCoated) p.drawLine(x1 - inset, top - 3, x1 - inset, bottom + 3);
    p.setPen(Qt::black);
    const QString number = QString::number(piece.number);
    const int tw = p.fontMetrics().horizontalAdvance(number);
    // The number is centred under the pane, or starts at its left edge where the pane is narrower
    // than the number.
    const int tx = r.width() > tw ? r.center().x() - tw / 2 : x0;
    p.drawText(tx, bottom + p.fontMetrics().ascent() + 4, number);
  }
}

// ---- Construction --------------------------------------------------------------------------------------

CGlzSysEdit::CGlzSysEdit(QWidget* parent) : CF5DaoRecordView(parent) {
  BuildForm();
}

CGlzSysEdit::~CGlzSysEdit() {
  // m_core was built on m_set, so it goes before the set is deleted; m_pSet is cleared first so
  // that the base class is not left with a pointer to a deleted set.
  m_pSet = nullptr;
  m_core.reset();
  delete m_set;
}

// Gives null for an unknown id, whereas the m_controls.at calls elsewhere throw. Use this one
// where the id may not belong to a control of the form.
QWidget* CGlzSysEdit::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

QLineEdit* CGlzSysEdit::AddEdit(int id, bool readOnly) {
  auto* edit = new QLineEdit(this);
  SetControlId(edit, id);
  edit->setReadOnly(readOnly);
  // The filter is what gets a typed value stored: eventFilter commits the field when it loses the
  // focus. An edit added without it would not be committed that way.
  edit->installEventFilter(this);
  m_controls[id] = edit;
  return edit;
}

QLabel* CGlzSysEdit::AddLabel(int id, const QString& text) {
  auto* label = new QLabel(text, this);
  SetControlId(label, id);
  m_controls[id] = label;
  return label;
}

QPushButton* CGlzSysEdit::AddButton(int id, const QString& text) {
  auto* b = new QPushButton(text, this);
  SetControlId(b, id);
  m_controls[id] = b;
  return b;
}

namespace {

// The editor's body above the status line and the command buttons. Where the window is lower
// than the body needs (five layer rows at the window's first size), the body scrolls and the
// buttons stay in sight; it keeps the width its controls need.
class EditorBody : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;
  // The least width includes the vertical scroll bar, so that the bar does not cover controls when
  // it appears; the least height is a fixed 200 (scaled), below which the area does not shrink.
  QSize minimumSizeHint() const override {
    const int width = widget() ? widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() : 0;
    return {width, Scaled(200)};
  }
  QSize sizeHint() const override {
    if (!widget()) return QScrollArea::sizeHint();
    return widget()->sizeHint() + QSize(verticalScrollBar()->sizeHint().width(), 0);
  }
};

}  // namespace

// Runs once, from the constructor, when there is no record yet. Many widgets are created as
// children of the form and move to the body when their layout is added to it; the status line and
// the command buttons stay direct children, which SetCalculating relies on. The signals are
// connected last, when every control they use exists.
void CGlzSysEdit::BuildForm() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* bodyArea = new EditorBody(this);
  bodyArea->setObjectName(QStringLiteral("EditorBody"));
  bodyArea->setFrameShape(QFrame::NoFrame);
  bodyArea->setWidgetResizable(true);
  auto* body = new QWidget(bodyArea);
  auto* top = new QVBoxLayout(body);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("ID:"), this));
  QLineEdit* id = AddEdit(kID, true);
  id->setMaximumWidth(Scaled(70));
  head->addWidget(id);
  head->addWidget(new QLabel(QStringLiteral("Name:"), this));
  QLineEdit* name = AddEdit(kName);
  name->setMinimumWidth(Scaled(300));
  head->addWidget(name, 1);
  m_protected = new QCheckBox(QStringLiteral("Protected"), this);
  // Disabled for good: the box displays the record's protection and is not a way to change it.
  m_protected->setEnabled(false);
  SetControlId(m_protected, kProtected);
  m_controls[kProtected] = m_protected;
  head->addWidget(m_protected);
  top->addLayout(head);

  auto* upper = new QHBoxLayout;
  auto* form = new QGridLayout;
  int r = 0;
  form->addWidget(new QLabel(QStringLiteral("# Layers:"), this), r, 0);
  auto* layersRow = new QHBoxLayout;
  // The count is typed (taken when the field is left) or stepped with the arrows.
  QLineEdit* layers = AddEdit(kLayers, false);
  layers->setMaximumWidth(Scaled(40));
  layersRow->addWidget(layers);
  m_spin = new CVRSpinButtonCtrl(this);
  m_spin->SetRange32(1, kMaxEditorLayers);
  SetControlId(m_spin, kSpin);
  m_controls[kSpin] = m_spin;
  layersRow->addWidget(m_spin);
  layersRow->addStretch();
  form->addLayout(layersRow, r++, 1);
  // Adds one row of label, edit and unit label. It holds r by reference and moves it on, so the
  // order of the calls is the order of the rows.
  const auto unitRow = [&](const char* label, int edit, int unit) {
    form->addWidget(new QLabel(QString::fromUtf8(label), this), r, 0);
    QLineEdit* e = AddEdit(edit);
    e->setMaximumWidth(Scaled(90));
    form->addWidget(e, r, 1);
    form->addWidget(AddLabel(unit, QString()), r++, 2);
  };
  // The unit of the tilt is set once and does not need an id of its own. The label is registered
  // under 0 just long enough to be found, then taken out of the map; the widget itself stays in
  // the form.
  unitRow("Tilt:", kTilt, 0);
  SetUnitLabel(m_controls.at(0), kQuantityDegrees);
  m_controls.erase(0);
  unitRow("IG Height:", kHeight, kHeightUnit);
  unitRow("IG Width:", kWidth, kWidthUnit);
  form->addWidget(new QLabel(QStringLiteral("Environmental Conditions:"), this), r, 0);
  m_envCombo = new CIDComboBox(this);
  SetControlId(m_envCombo, kEnv);
  m_controls[kEnv] = m_envCombo;
  m_envCombo->setMinimumWidth(Scaled(160));
  form->addWidget(m_envCombo, r++, 1, 1, 2);
  form->addWidget(new QLabel(QStringLiteral("Overall thickness:"), this), r, 0);
  QLineEdit* thick = AddEdit(kThickness, true);
  thick->setMaximumWidth(Scaled(90));
  form->addWidget(thick, r, 1);
  form->addWidget(AddLabel(kThicknessUnit, QString()), r++, 2);
  form->addWidget(new QLabel(QStringLiteral("Mode:"), this), r, 0);
  QLineEdit* mode = AddEdit(kMode, true);
  mode->setMaximumWidth(Scaled(90));
  form->addWidget(mode, r++, 1);
  form->addWidget(new QLabel(QStringLiteral("Comment:"), this), r, 0, Qt::AlignTop);
  m_comment = new QPlainTextEdit(this);
  SetControlId(m_comment, kComment);
  m_controls[kComment] = m_comment;
  m_comment->setMaximumHeight(Scaled(50));
  m_comment->installEventFilter(this);
  form->addWidget(m_comment, r++, 1, 1, 2);
  upper->addLayout(form);

  auto* options = new QGroupBox(QStringLiteral("Options"), this);
  auto* opt = new QGridLayout(options);
  m_deflection = new QCheckBox(QStringLiteral("Model Deflection"), options);
  SetControlId(m_deflection, kModelDeflection);
  m_controls[kModelDeflection] = m_deflection;
  opt->addWidget(m_deflection, 0, 0, 1, 3);
  m_switching = new QCheckBox(QStringLiteral("Use switching Parameter"), options);
  SetControlId(m_switching, kUseSwitching);
  m_controls[kUseSwitching] = m_switching;
  opt->addWidget(m_switching, 1, 0, 1, 3);
  QLabel* valueLabel = AddLabel(kValueLabel, QStringLiteral("Value:"));
  valueLabel->setParent(options);
  opt->addWidget(valueLabel, 2, 0);
  QLineEdit* value = AddEdit(kValue);
  value->setParent(options);
  value->setMaximumWidth(Scaled(80));
  opt->addWidget(value, 2, 1);
  QLabel* units = AddLabel(kValueUnits, QString());
  units->setParent(options);
  opt->addWidget(units, 2, 2);
  QPushButton* run = AddButton(kRun, QStringLiteral("Run"));
  run->setParent(options);
  opt->addWidget(run, 2, 3);
  opt->addWidget(BuildDeflectionPanel(options), 3, 0, 1, 4);
  opt->setRowStretch(4, 1);
  upper->addWidget(options);

  m_picture = new CCrossSectionPicture(this);
  SetControlId(m_picture, kPictureId);
  m_controls[kPictureId] = m_picture;
  upper->addWidget(m_picture, 1);
  top->addLayout(upper);

  m_stateTabs = new CTabCtrlEx(this);
  SetControlId(m_stateTabs, kStateTabsId);
  m_controls[kStateTabsId] = m_stateTabs;
  m_stateTabs->hide();
  top->addWidget(m_stateTabs);
  m_layerGrid = new CGlzGrid(this);
  // Five rows (a triple) without scrolling.
  m_layerGrid->setMinimumHeight(Scaled(170));
  top->addWidget(m_layerGrid, 3);

  m_resultTabs = new CTabCtrlEx(this);
  SetControlId(m_resultTabs, kResultTabsId);
  m_controls[kResultTabsId] = m_resultTabs;
  top->addWidget(m_resultTabs);
  // The two notes share one line, so that the results keep their room under the tabs.
  auto* notes = new QHBoxLayout;
  QLabel* deflected = AddLabel(kDeflectedLabel, QStringLiteral("Properties in deflected state"));
  deflected->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
  notes->addWidget(deflected);
  QLabel* switchingLabel = AddLabel(kSwitchingLabel, QString());
  switchingLabel->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
  notes->addWidget(switchingLabel, 1);
  top->addLayout(notes);
  // The two notes keep their lines when hidden, so that the tab bar and the grid stay in place
  // from page to page.
  for (QLabel* note : {deflected, switchingLabel}) {
    QSizePolicy kept = note->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    note->setSizePolicy(kept);
  }
  m_resultsGrid = new CResultsGrid(this);
  m_resultsGrid->setMinimumHeight(Scaled(100));
  // The Angular Data page hides the grid; the page keeps its place.
  QSizePolicy keep = m_resultsGrid->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  m_resultsGrid->setSizePolicy(keep);
  // The lighting results page takes the grid's place.
  auto* resultsArea = new QGridLayout;
  resultsArea->setContentsMargins(0, 0, 0, 0);
  resultsArea->addWidget(m_resultsGrid, 0, 0);
  m_lumivexPage = new CLumivexRunsPage(this);
  m_lumivexPage->hide();
  resultsArea->addWidget(m_lumivexPage, 0, 0);
  top->addLayout(resultsArea, 2);

  QLabel* status = AddLabel(kStatus, QString());
  status->setWordWrap(true);
  bodyArea->setWidget(body);
  outer->addWidget(bodyArea, 1);
  // The status line and the buttons keep the margins the body has.
  auto* foot = new QVBoxLayout;
  // The body's margins have to be read before its bottom margin is set to 0 below, as the foot
  // takes that bottom margin over.
  const QMargins margins = top->contentsMargins();
  foot->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom());
  top->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
  outer->addLayout(foot);
  foot->addWidget(status);

  auto* commands = new QHBoxLayout;
  const std::pair<int, const char*> buttons[] = {{kList, "&List"},   {kCalc, "Calc (F9)"}, {kNew, "&New"},
                                                 {kCopy, "&Copy"},   {kDelete, "&Delete"}, {kSave, "&Save"},
                                                 {kReport, "Rep&ort"}, {kLighting, "Lumivex"}};
  for (auto [bid, text] : buttons) commands->addWidget(AddButton(bid, QString::fromUtf8(text)));
  commands->addStretch();
  // The result pages' own commands stay in sight with the others.
  commands->addWidget(AddButton(kAngular, QStringLiteral("Angular Data")));
  commands->addWidget(AddButton(kAnnual, QStringLiteral("Annual Optical Graphs")));
  foot->addLayout(commands);

  // The cast is unchecked, so the id passed in must belong to a push button; an id that is not
  // registered throws.
  const auto button = [this](int bid) { return static_cast<QPushButton*>(m_controls.at(bid)); };
  connect(button(kList), &QPushButton::clicked, this, [this] { OnList(); });
  connect(button(kCalc), &QPushButton::clicked, this, [this] { OnCalc(); });
  // OnMove(0) saves the open record, asking first, without moving. A new record, like a copy
  // below, is started only if that save was not refused.
  connect(button(kNew), &QPushButton::clicked, this, [this] {
    if (OnMove(0)) OnNewRecord();
  });
  connect(button(kCopy), &QPushButton::clicked, this, [this] {
    if (OnMove(0)) OnCopyRecord();
  });
  connect(button(kDelete), &QPushButton::clicked, this, [this] { OnDeleteRecord(); });
  connect(button(kSave), &QPushButton::clicked, this, [this] { OnSaveRecordButton(); });
  connect(button(kAngular), &QPushButton::clicked, this, [this] { OnAngularData(); });
  connect(button(kRun), &QPushButton::clicked, this, [this] { OnRunSwitchingParameter(); });
  // The command gets nothing but the record's id, so the typed values are exchanged first and a
  // refused value stops it.
  connect(button(kReport), &QPushButton::clicked, this, [this] {
    if (RecordOpen() && UpdateData(true)) RunGlzSysEditorCommand(kGlzSysReportCommand, m_set->m_ID, this);
  });
  connect(button(kLighting), &QPushButton::clicked, this, [this] {
    if (RecordOpen() && UpdateData(true)) RunGlzSysEditorCommand(kGlzSysLightingCommand, m_set->m_ID, this);
  });
  connect(button(kAnnual), &QPushButton::clicked, this, [this] {
    if (RecordOpen()) RunGlzSysEditorCommand(kGlzSysAnnualGraphsCommand, m_set->m_ID, this);
  });
  auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
  // F9 works while the focus is anywhere inside this form, and does not reach over to other
  // windows.
  f9->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f9, &QShortcut::activated, this, [this] { OnCalc(); });

  connect(m_spin, &CVRSpinButtonCtrl::positionChanged, this, [this](int, int delta) {
    if (delta != 0) OnLayerCountSpin(delta);
  });
  // textEdited is sent for typing and not for setText, so filling the form does not mark the name
  // as changed.
  connect(name, &QLineEdit::textEdited, this, [this] {
    if (RecordOpen()) MarkDirty(&m_set->m_Name);
  });
  // QPlainTextEdit has no signal for typing alone: setPlainText raises textChanged too. Without
  // the m_loading test, showing a record would already mark its comment as changed.
  connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_loading && RecordOpen()) MarkDirty(&m_set->m_Comment);
  });
  for (int ctrl : {kTilt, kHeight, kWidth}) {
    connect(static_cast<QLineEdit*>(m_controls.at(ctrl)), &QLineEdit::textEdited, this, [this, ctrl] {
      // Typing only marks the field for the exchange; the results go out of date when the
      // field is left with a value that differs from the stored one.
      if (!RecordOpen()) return;
      if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
      m_set->MarkFieldDirty(CalcField(ctrl), false);
      // Meanwhile the results shown are "?" while the text differs from the stored value.
      bool typed = false;
      // All three fields are looked at, not just the one being typed in: a height put back to its
      // stored value must not clear the "?" while the width still differs.
      for (int id : {kTilt, kHeight, kWidth}) typed = typed || IsUnitFieldEdited(this, id, *CalcField(id));
      // The page is rebuilt when the state flips, not at each key stroke.
      if (typed != m_typedInputPending) {
        m_typedInputPending = typed;
        ShowStatusLine(typed ? std::string() : m_status);
        ShowResultPage();
      }
    });
  }
  connect(m_envCombo, &QComboBox::activated, this, [this](int) {
    if (!RecordOpen()) return;
    const std::int32_t chosen = m_envCombo->GetSelectedID();
    // The signal comes also when the same entry is picked again; that must not write the record or
    // put its results out of date.
    if (chosen == m_set->m_EnvConditions) return;
    SetLongMemberAndUpdate(*m_set, m_set->m_EnvConditions, chosen, true);
    InvalidateResults(0);
    UpdateData(false);
  });
  // clicked is sent for the user's action and not for setChecked, so UpdateOptionControls can set
  // both boxes without coming back into these handlers.
  connect(m_deflection, &QCheckBox::clicked, this, [this](bool on) { OnModelDeflection(on); });
  connect(m_switching, &QCheckBox::clicked, this, [this](bool on) { OnUseSwitchingParameter(on); });
  connect(m_stateTabs, &QTabBar::currentChanged, this, [this](int item) {
    if (!m_loading && item >= 0) SelectStateTab(item);
  });
  // A tab bar sends currentChanged for changes made by code too. FillResultTabs rebuilds the tabs
  // with m_loading set, and without this test the remembered page would be lost each time.
  connect(m_resultTabs, &QTabBar::currentChanged, this, [this](int item) {
    if (m_loading || item < 0) return;
    m_resultPage = item;
    ShowResultPage();
  });
  connect(m_layerGrid, &CGlzGrid::cellEdited, this, [this](int col, long row) { OnLayerCellEdited(col, row); });
  connect(m_layerGrid, &CGlzGrid::buttonPressed, this, [this](int col, long row) { OnGridButton(col, row); });
  connect(m_layerGrid, &CGlzGrid::selectorRequested, this, [this](long row) { OnSelector(row); });
  connect(m_layerGrid, &CGlzGrid::dropListChosen, this, [this](long row, const QString& t) { OnDropListChosen(row, t); });
  connect(m_layerGrid, &MyCug::keypadPlus, this, [this](int, long row) { OnStepRecord(row, true); });
  connect(m_layerGrid, &MyCug::keypadMinus, this, [this](int, long row) { OnStepRecord(row, false); });
  connect(m_layerGrid, &MyCug::fKeyPressed, this, [this](int, long row) { OnFlipKey(row); });
  connect(m_resultsGrid, &CResultsGrid::resultEdited, this, [this](int col, int row) { OnResultEdited(col, row); });
  // With no record open this hides the switching controls and sets which command buttons are
  // available.
  UpdateOptionControls();
}

void CGlzSysEdit::LockFields(bool locked) {
  CF5DaoRecordView::LockFields(locked);
  // The layer grid consults m_readOnly in CanEditCell, so locking takes effect there without
  // showing the table again.
  for (MyCug* grid : {static_cast<MyCug*>(m_layerGrid), static_cast<MyCug*>(m_resultsGrid)}) grid->m_readOnly = locked;
}

void CGlzSysEdit::ShowStatusLine(const std::string& text) {
  auto* line = static_cast<QLabel*>(m_controls.at(kStatus));
  line->setText(QString::fromStdString(text));
  // A failure stands out in red; a calculation that went through reads as plain text.
  line->setStyleSheet(m_statusFailed && !text.empty() ? QStringLiteral("color: rgb(255,0,0);") : QString());
}

bool CGlzSysEdit::RecordOpen() const { return m_set && m_set->IsOpen() && !m_set->IsEOF() && !m_set->IsBOF(); }

// Puts the record in edit mode before the field is marked, as DAO takes changes only between Edit
// and Update. Does nothing without an open record.
void CGlzSysEdit::MarkDirty(void* field) {
  if (!RecordOpen()) return;
  if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
  m_set->MarkFieldDirty(field, true);
}

// Any id other than tilt and height yields the width, so it must be called with one of the three
// ids and with m_set present.
float* CGlzSysEdit::CalcField(int ctrlID) {
  return ctrlID == kTilt ? &m_set->m_Tilt : ctrlID == kHeight ? &m_set->m_Height : &m_set->m_Width;
}

// Stores a typed tilt, height or width when its field is left. It returns false only if
// CommitField refused the text; having no record counts as success. The value before and after
// decides what follows: a change puts the results out of date, the same value brings the shown
// results back.
bool CGlzSysEdit::CommitCalcField(int ctrlID) {
  if (!RecordOpen()) return true;
  float* field = CalcField(ctrlID);
  const float before = *field;
  if (!CommitField(ctrlID)) return false;
  if (!RecordOpen()) return true;
  m_typedInputPending = false;
  if (*field != before) {
    InvalidateResults(0);
  } else {
    if (m_set->GetEditMode() != fenrik::dao::dbEditNone) {
      // The stored value typed again: nothing changed, nothing is written.
      m_set->MarkFieldDirty(field, false, false);
      // The edit is given up only if no other field is waiting in it: a changed name, for
      // instance, keeps the record in edit mode.
      if (!m_set->IsFieldDirty(nullptr)) m_set->CancelUpdate();
    }
    ShowStatusLine(m_status);
    ShowResultPage();
  }
  return true;
}

bool CGlzSysEdit::eventFilter(QObject* watched, QEvent* event) {
  // Losing the focus is not always the user moving on. SetCalculating disables the controls, which
  // takes the focus away, and has set m_calculating by then; a save or a commit in progress is
  // held off likewise. In each case the event still goes to the base class.
  if (event->type() == QEvent::FocusOut && m_set && !theCommitGuard && !m_bSaving && !m_calculating) {
    const int id = watched->property("fenrikControlId").toInt();
    if (id == kValue) StoreSwitchingParameter();
    else if (id == 1460 || id == 1006 || id == 1007 || id == 1461) OnDeflectionField(id);
    else if (id == kTilt || id == kHeight || id == kWidth) CommitCalcField(id);
    else if (id == kName || id == kComment) CommitField(id);
    else if (id == kLayers) CommitLayerCount();
  }
  return CF5DaoRecordView::eventFilter(watched, event);
}

void CGlzSysEdit::hideEvent(QHideEvent* event) {
  // A spontaneous hide comes from the window system, such as minimising, and needs no reload. When
  // the program itself hides the form, the record may be changed elsewhere meanwhile, so its id is
  // kept and OnGetRecordset opens the set afresh at that record.
  if (!event->spontaneous() && RecordOpen()) {
    SetCurrentID(m_set->GetID());
    m_keptID = m_set->GetID();
    m_reload = true;
  }
  CF5DaoRecordView::hideEvent(event);
}

void CGlzSysEdit::keyPressEvent(QKeyEvent* event) {
  // Enter moves on to the next control.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    FocusNextControl();
    return;
  }
  CF5DaoRecordView::keyPressEvent(event);
}

// ---- Record set --------------------------------------------------------------------------------------

CF5DaoRecordset* CGlzSysEdit::OnGetRecordset() {
  if ((m_reload || m_bRecreateRecordset) && m_set) {
    // A record chosen in the list meanwhile wins over the one shown last.
    m_keptID = m_set->m_lCurrentID >= 0 ? m_set->m_lCurrentID : (RecordOpen() ? m_set->GetID() : -1);
    // The same order as in the destructor: everything that points at the set lets go before it is
    // deleted.
    m_pSet = nullptr;
    m_core.reset();
    delete m_set;
    m_set = nullptr;
  }
  m_reload = false;
  m_bRecreateRecordset = false;
  if (m_set) return m_set;
  m_set = new CGlzSysRS();
  // Only base rows: moving through the records never lands on a chromogenic state row.
  const std::string sql = "Select * from GlzSys where ID > 0 AND ChromicsIndex = 0 ORDER BY ID";
  m_set->Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, sql);
  // The form needs a record to show, so an empty table is given a base row. The set is closed
  // meanwhile and opened again with the same query to pick the row up.
  if (m_set->IsEOF()) {
    m_set->Close();
    m_keptID = GlzSysEditorCore::AddBaseRowToEmptyTable();
    m_set->Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, sql);
  }
  // The kept id is handed over before the set goes to the caller, which can then position itself
  // on that record. The core is built on the opened set and lives as long as it does.
  m_set->m_lCurrentID = m_keptID;
  m_pSet = m_set;
  m_core = std::make_unique<GlzSysEditorCore>(m_set);
  m_status.clear();
  m_statusFailed = false;
  return m_set;
}

void CGlzSysEdit::OnInitialUpdate() {
  // Forces a fresh set even if an earlier one exists. The formats and the list of conditions are
  // ready before the base class shows the record. Until m_fullyCreated is set, DoDataExchange
  // stops after the plain fields and ShowResultPage returns at once; the closing UpdateData(false)
  // fills the rest.
  m_reload = true;
  OnGetRecordset();
  UpdateUnitLabels();
  FillEnvCondCombo();
  CF5DaoRecordView::OnInitialUpdate();
  m_fullyCreated = true;
  UpdateData(false);
}

bool CGlzSysEdit::OnMove(unsigned nIDMove) { return CommitAndMove(nIDMove, true); }

// Saves the record's changes (asking first when ask is set) and moves by the command; false when
// the save was refused or there was nowhere to move.
bool CGlzSysEdit::CommitAndMove(unsigned command, bool ask) {
  const bool moved = SaveChanges(command, ask, 0, nullptr, [] {}, [] {});
  // Command 0 only saves: the same record stays on show, so its status line is kept and the form
  // is not refilled.
  if (moved && command != 0) {
    m_status.clear();
    m_statusFailed = false;
    UpdateData(false);
  }
  return moved;
}

void CGlzSysEdit::OnList() {
  // A refused save keeps the user in the editor, so the list is not opened. It is opened on the
  // current record, or with -1 when there is none.
  if (!SaveChanges(0, true, 0, nullptr, [] {}, [] {})) return;
  if (MainFrameServices* frame = GetMainFrameServices()) frame->ShowListView(RecordOpen() ? m_set->GetID() : -1, true);
}

std::int32_t CGlzSysEdit::CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) {
  // The copy is made from stored rows, so an edit still open is dropped and not written. Callers
  // that want it in the copy have to save first, as the Copy button does through OnMove(0).
  if (m_set && m_set->GetEditMode() != fenrik::dao::dbEditNone) m_set->CancelUpdate();
  const std::int32_t id = GlzSysEditorCore::CopyGlzSys(srcID, newID, overwrite);
  // A negative source id calls for one more step: the new record's references are adjusted to
  // records that exist. A copy of an ordinary record skips it.
  if (id > 0 && srcID < 0) GlzSysEditorCore::ReferToExistingRecords(id);
  return id;
}

void CGlzSysEdit::OnSaveRecordButton() {
  if (SaveRefusedOnReadOnly()) return;
  CommitTypedPanelFields();
  if (!RecordOpen()) return;
  // Save can be reached while a field still has the focus, so CommitCalcField may not have run.
  // The values before and after the exchange show whether a calculation input changed, and only
  // then are the results put out of date.
  const float before[] = {m_set->m_Tilt, m_set->m_Height, m_set->m_Width};
  if (!UpdateData(true)) return;
  // A system that names a record its library does not hold is not stored.
  if (std::string missing = m_core->MissingReferences(); !missing.empty()) {
    while (!missing.empty() && missing.back() == '\n') missing.pop_back();
    ShowMessageText(missing);
    return;
  }
  if (before[0] != m_set->m_Tilt || before[1] != m_set->m_Height || before[2] != m_set->m_Width) InvalidateResults(0);
  OnSaveRecord();
  // Saved, the record holds a row of each of its chromogenic states, as the shown form has them.
  m_core->AddMissingStateRows();
  UpdateData(false);
}

// ---- Data exchange ---------------------------------------------------------------------------------------

void CGlzSysEdit::UpdateUnitLabels() {
  // Sets how the three number fields are shown and which range they accept, then the unit labels.
  // The controls must be registered already, since m_controls.at throws on an unknown id.
  SetDialogFormat(this, kTilt, 0, kQuantityDegrees, 10);
  SetDialogFormat(this, kHeight, 2, 6, 1);
  SetDialogFormat(this, kWidth, 2, 6, 1);
  // The fields take what the calculation takes: an IG height or width of 0 is refused here.
  SetCalcInputLimit(m_controls.at(kTilt), "GlzSys", "Tilt");
  SetCalcInputLimit(m_controls.at(kHeight), "GlzSys", "Height");
  SetCalcInputLimit(m_controls.at(kWidth), "GlzSys", "Width");
  for (int id : {kHeightUnit, kWidthUnit, kThicknessUnit})
    SetUnitLabel(m_controls.at(id), 6);
}

void CGlzSysEdit::FillEnvCondCombo() {
  // The list is read from the library at each initial update; DoDataExchange afterwards only
  // selects an id in it. The record set lives for this call alone.
  CEnvCondRS conditions;
  conditions.Open();
  m_envCombo->Fill(&conditions, true);
}

// Carries values both ways. When saving it moves the fields into the record and returns after the
// comment. When loading it fills the plain fields, then the layer grid, the tabs and the result
// page, in that order, since the page drawn last depends on the states and tabs rebuilt before it.
void CGlzSysEdit::DoDataExchange(CDataExchange* pDX) {
  if (!RecordOpen()) return;
  if (pDX->m_bSaveAndValidate) {
    const std::int32_t chosen = m_envCombo->GetSelectedID();
    // -1 means that no entry is selected, for instance because the stored id is not in the list;
    // the stored value is then left alone.
    if (chosen != m_set->m_EnvConditions && chosen != -1) {
      if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
      m_set->m_EnvConditions = chosen;
      m_set->MarkFieldDirty(&m_set->m_EnvConditions, true);
    }
  } else {
    m_loading = true;
    m_typedInputPending = false;
    m_envCombo->SelectID(m_set->m_EnvConditions);
  }
  DDX_FieldTextLong(pDX, kID, m_set->m_ID, m_set);
  DDX_FieldTextString(pDX, kName, m_set->m_Name, m_set);
  DDX_FieldUnitFloat(pDX, kTilt, m_set->m_Tilt, m_set);
  // When saving, height and width are read back only if the user typed in them. With the nominal
  // size preference on, these fields show the preference and not the record, so an unconditional
  // exchange would write the nominal size into it.
  if (!pDX->m_bSaveAndValidate || m_set->IsFieldDirty(&m_set->m_Height)) DDX_FieldUnitFloat(pDX, kHeight, m_set->m_Height, m_set);
  if (!pDX->m_bSaveAndValidate || m_set->IsFieldDirty(&m_set->m_Width)) DDX_FieldUnitFloat(pDX, kWidth, m_set->m_Width, m_set);
  if (pDX->m_bSaveAndValidate) {
    const std::string text = m_comment->toPlainText().toStdString();
    // The comparison comes before Edit, so an unchanged comment does not put the record in edit
    // mode.
    if (text != m_set->m_Comment) {
      if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
      m_set->m_Comment = text;
      m_set->MarkFieldDirty(&m_set->m_Comment, true);
    }
    return;
  }
  static_cast<QLineEdit*>(m_controls.at(kLayers))->setText(QString::number(m_set->m_NLayers));
  static_cast<QLineEdit*>(m_controls.at(kMode))->setText(QString::fromStdString(m_set->m_Certification));
  m_comment->setPlainText(QString::fromStdString(m_set->m_Comment));
  m_protected->setChecked((m_set->m_Status & kStatusProtected) != 0);
  m_spin->SetPos32(m_set->m_NLayers);
  // The message in m_status belongs to the record in m_statusID. Moving on to another record
  // clears it, while showing the same one again after a calculation keeps it.
  if (m_set->m_ID != m_statusID) {
    m_status.clear();
    m_statusFailed = false;
  }
  // The nominal size replaces the text in the two fields and nothing else: m_set keeps the stored
  // height and width.
  if (thePreferences.UseNominalHeight) {
    SetUnitEditText(static_cast<QLineEdit*>(m_controls.at(kHeight)), thePreferences.NominalGlazingHeight, 6, 2);
    SetUnitEditText(static_cast<QLineEdit*>(m_controls.at(kWidth)), thePreferences.NominalGlazingWidth, 6, 2);
  }
  ShowStatusLine(m_status);
  m_loading = false;
  if (!m_fullyCreated) return;
  // Showing a record writes nothing: an empty mark already says "not certified".
  if (!m_set->m_Certification.empty() || m_set->LayersCertified()) m_set->UpdateCertification();
  static_cast<QLineEdit*>(m_controls.at(kMode))->setText(QString::fromStdString(m_set->m_Certification));
  m_core->WriteCurrentGlzSysID();
  // Rebuilds the chromogenic states as well, so it has to come before the result tabs and the
  // page, which show the state selected in m_core.
  RefreshLayerGrid();
  FillResultTabs();
  ShowResultPage();
}

QString CGlzSysEdit::StatusText() const { return static_cast<QLabel*>(m_controls.at(kStatus))->text(); }

// ---- Layers ----------------------------------------------------------------------------------------------

void CGlzSysEdit::ShowRefusal(const std::string& text) {
  if (!text.empty()) ShowMessageText(text);
}

void CGlzSysEdit::FillLayerGrid() {
  if (!m_core) return;
  // Grid and picture are given the same state of the layers in one place, so they do not drift
  // apart. Without a record set the picture gets 0 layers.
  m_layerGrid->Show(m_core->FillLayerGrid(), m_core->IsCustomStateShown());
  m_picture->SetLayers(m_core->m_picture, m_set ? m_set->m_NLayers : 0);
}

void CGlzSysEdit::UpdateStateControls() {
  // Removing and adding tabs makes the tab bar report changes of its current tab; m_loading keeps
  // those from reaching SelectStateTab and overwriting m_stateTab halfway.
  m_loading = true;
  while (m_stateTabs->count() > 0) m_stateTabs->removeTab(0);
  for (const std::string& t : m_core->m_stateTabs) m_stateTabs->addTab(QString::fromStdString(t));
  m_stateTabs->setVisible(!m_core->m_stateTabs.empty());
  if (!m_core->m_stateTabs.empty()) m_stateTabs->setCurrentIndex(m_core->m_stateTab);
  m_loading = false;
  UpdateOptionControls();
}

// Decides which options and commands are on show for the open record. It is safe to call with no
// record or core: shown is then false, and the later tests that read m_set or m_core are not
// reached.
void CGlzSysEdit::UpdateOptionControls() {
  const bool open = RecordOpen();
  const bool shown = open && m_core && m_core->m_switchingShown;
  m_switching->setVisible(shown);
  m_switching->setChecked(shown && m_set->HasExtraStateOption());
  for (int id : {kValueLabel, kValue, kValueUnits}) m_controls.at(id)->setVisible(shown && m_set->HasExtraStateOption());
  if (shown) {
    static_cast<QLineEdit*>(m_controls.at(kValue))->setText(QString::fromStdString(m_core->m_switchingValue));
    static_cast<QLabel*>(m_controls.at(kValueUnits))->setText(QString::fromStdString(m_core->m_switchingUnits));
  }
  // "Run" shows the switchable layer at the typed value.
  m_controls.at(kRun)->setVisible(shown && m_core->m_chromKind == 9 && m_set->HasExtraStateOption());
  UpdateDeflectionControls();
  // The options frame goes when it has nothing to offer (a single pane without a switching layer).
  if (QWidget* box = m_deflection->parentWidget()) box->setVisible(!m_deflection->isHidden() || !m_switching->isHidden());
  const std::pair<int, const char*> seams[] = {
      {kReport, "Reports and IDF export of a glazing system are not available in this version."},
      {kLighting, "Lighting runs are not available in this version."},
      {kAnnual, "Annual optical graphs are not available in this version."}};
  for (auto [id, tip] : seams) {
    const int command = id == kReport ? kGlzSysReportCommand : id == kLighting ? kGlzSysLightingCommand
                                                                               : kGlzSysAnnualGraphsCommand;
    // A command nobody has registered leaves its button in place but disabled, with a tooltip
    // saying why.
    const bool available = HasGlzSysEditorCommand(command);
    m_controls.at(id)->setEnabled(available);
    m_controls.at(id)->setToolTip(available ? QString() : QString::fromUtf8(tip));
  }
  // The lighting-run button, like its results page, is there only while Lumivex is enabled.
  m_controls.at(kLighting)->setVisible(thePreferences.EnableLumivex != 0);
}

void CGlzSysEdit::RefreshLayerGrid() {
  if (!RecordOpen() || !m_core) return;
  // The selected state is remembered across the rebuild and set again if it still exists: index 2
  // is kept with three tabs and dropped with two. On an error the tabs stay as they were, but the
  // grid is filled all the same.
  const int keepTab = m_core->m_stateTab;
  const std::string error = m_core->RebuildChromogenicStates();
  if (!error.empty()) {
    ShowMessageText(error);
  } else {
    if (keepTab < static_cast<int>(m_core->m_stateTabs.size())) m_core->m_stateTab = keepTab;
    UpdateStateControls();
  }
  FillLayerGrid();
  DrawCrossSection();
}

// The common end of every layer edit. The results are put out of date first, then the
// certification is worked out from the new layers, and last the form is refilled from the record.
// Call it after the rows are written.
void CGlzSysEdit::AfterLayerChange() {
  InvalidateResults(0);
  m_set->UpdateCertification();
  UpdateData(false);
}

void CGlzSysEdit::CommitLayerCount() {
  if (!RecordOpen() || m_calculating || LibraryReadOnly()) return;
  auto* edit = static_cast<QLineEdit*>(m_controls.at(kLayers));
  const QString text = edit->text().trimmed();
  if (text == QString::number(m_set->m_NLayers)) return;
  bool whole = false;
  // toInt accepts whole numbers only, so "3.5" or an empty field is refused along with counts
  // outside the range.
  const int count = text.toInt(&whole);
  if (!whole || count < 1 || count > kMaxEditorLayers) {
    RefuseLeftField(edit, "# Layers must be a whole number from 1 to " + std::to_string(kMaxEditorLayers) + ".");
    return;
  }
  // A typed count goes the way of the arrows, as a difference: 4 typed over a stored 2 is a step
  // of 2.
  OnLayerCountSpin(count - m_set->m_NLayers);
}

void CGlzSysEdit::OnLayerCountSpin(int delta) {
  if (LibraryReadOnly()) return;  // a library that cannot be written is only shown
  if (!RecordOpen() || m_calculating) return;
  // Fields typed but not yet stored are taken over first, because the form is refilled from the
  // record at the end and they would be lost.
  if (!UpdateData(true)) return;
  const std::string refusal = m_core->SetLayerCount(m_set->m_NLayers + delta);
  // The layer rows are already written: the count goes with them, so the two always agree.
  if (m_set->GetEditMode() != fenrik::dao::dbEditNone && m_set->IsFieldDirty(nullptr)) m_set->Update();
  // The arrows have already moved their position; it is set back to the record's count, which
  // matters when the step was refused.
  m_spin->SetPos32(m_set->m_NLayers);
  if (!refusal.empty()) {
    ShowMessageText(refusal);
    UpdateData(false);
    return;
  }
  m_core->ClearMisplacedVentilation();
  AfterLayerChange();
}

void CGlzSysEdit::OnLayerCellEdited(int col, long row) {
  if (LibraryReadOnly()) return;  // a library that cannot be written is only shown
  if (!RecordOpen() || m_core->IsCustomStateShown()) return;
  // Rows alternate, so one division serves both kinds: row 2 is layer 1, and row 3 is gap 1. The
  // messages count from 1 and name them layer 2 and gap 2. A refused text is replaced by showing
  // the stored table again.
  const int k = static_cast<int>(row / 2);
  const std::string text = m_layerGrid->QuickGetText(col, row);
  if (col == kColID || col == kColThick || (col >= kColOpenings && col < kColOpenings + 4)) {
    // The text the cell shows for the stored value, typed again (after a refusal, say),
    // changes nothing: no write, no stamp, the results stay.
    // The same number written otherwise ("12.7" for "12.700") is the stored value too.
    const GridTable stored = m_core->FillLayerGrid();
    // Compares the trimmed texts first and then the numbers. Both texts have to parse for the
    // second test, so two different texts that are no numbers do not count as equal.
    const auto same = [](const std::string& shown, const std::string& typed) {
      const std::string left = QString::fromStdString(shown).trimmed().toStdString();
      const std::string right = QString::fromStdString(typed).trimmed().toStdString();
      if (left == right) return true;
      bool shownOk = false, typedOk = false;
      const double a = GapWidthFromDisplay(left, &shownOk), b = GapWidthFromDisplay(right, &typedOk);
      return shownOk && typedOk && a == b;
    };
    if (row < stored.rows && col < stored.cols && same(stored.Text(col, static_cast<int>(row)), text)) {
      FillLayerGrid();
      return;
    }
  }
  if (col == kColID) {
    // atol turns a text that is no number into 0, so it is TypeRecordID that has to refuse it.
    if (const std::string refusal = m_core->TypeRecordID(static_cast<int>(row), static_cast<std::int32_t>(std::atol(text.c_str())));
        !refusal.empty()) {
      ShowMessageText(refusal);
      FillLayerGrid();
      return;
    }
  } else if (col == kColThick && row % 2 == 1) {
    bool ok = false;
    // The typed width is in display units, while the limit check and the core take millimetres.
    const double mm = GapWidthFromDisplay(text, &ok);
    // The widths the calculation takes, in the units shown.
    if (!ok || !WithinCalcInputLimit("GapList", "Thickness", mm)) {
      ShowMessageText("Gap " + std::to_string(k + 1) + " width: Please enter a number " +
                      CalcInputShownRangeText(*FindCalcInputLimit("GapList", "Thickness")) + ".");
      FillLayerGrid();
      return;
    }
    m_core->SetGapWidth(k, mm);
  } else if (col == kColFlip && row % 2 == 0) {
    // The grid has switched the box already before it sent the signal, so checked is the new
    // state, not the old one.
    const GridCell* cell = m_layerGrid->CellAt(col, row);
    m_core->SetLayerFlip(k, m_core->ShownChromicsIndex(), cell && cell->checked);
  } else if (col >= kColOpenings && col < kColOpenings + 4 && row % 2 == 0) {
    bool ok = false;
    const double mm = GapWidthFromDisplay(text, &ok);
    const CalcInputLimit& limit = *FindCalcInputLimit("ShadeList", "At");
    // Negative openings are refused here whatever the limit table allows, which matches the 0
    // named in the message.
    if (!ok || mm < 0 || !WithinCalcInputLimit("ShadeList", "At", mm)) {
      char most[64];
      std::snprintf(most, sizeof most, "%.9g", CalcInputShownLimit(limit.max, limit.quantity, false));
      ShowMessageText("Layer " + std::to_string(k + 1) + " opening: Please enter a number between 0 and " + most + " " +
                      GetUnitLabel(limit.quantity) + ".");
      FillLayerGrid();
      return;
    }
    m_core->SetOpening(k, col - kColOpenings, mm);
  } else {
    // Columns without a stored meaning return here, so they do not put the results out of date.
    return;
  }
  AfterLayerChange();
}

void CGlzSysEdit::OnSelector(long row) {
  if (LibraryReadOnly()) return;  // a library that cannot be written is only shown
  if (!RecordOpen() || m_core->IsCustomStateShown()) return;
  int type = kLibGap;
  // Odd rows choose a gap. On a layer row the text in the label column decides which library is
  // offered, by its beginning: "Glass" for glasses, anything else for shading layers.
  if (row % 2 == 0) type = m_layerGrid->QuickGetText(kColLabel, row).rfind("Glass", 0) == 0 ? kLibGlass : kLibShadingLayer;
  const std::int32_t current = static_cast<std::int32_t>(std::atol(m_layerGrid->QuickGetText(kColID, row).c_str()));
  CSelectorDlg dlg(type, current, nullptr, this);
  // A cancelled dialog, or one that closed without a record, changes nothing and leaves the
  // results as they are.
  if (dlg.exec() != QDialog::Accepted || dlg.m_chosenID < 0) return;
  OnRecordChosen(row, dlg.m_chosenID);
}

void CGlzSysEdit::OnRecordChosen(long row, std::int32_t id) {
  if (!RecordOpen()) return;
  // A refusal means that nothing is to be refreshed: the results stay valid and the grid still
  // shows the stored record.
  const std::string refusal = m_core->ChooseRecord(static_cast<int>(row), id);
  if (!refusal.empty()) {
    ShowMessageText(refusal);
    return;
  }
  AfterLayerChange();
}

void CGlzSysEdit::OnDropListChosen(long row, const QString& text) {
  if (LibraryReadOnly()) return;  // a library that cannot be written is only shown
  if (!RecordOpen()) return;
  // The comparison is exact: any text other than "Glass" makes the layer a shade, so the wording
  // must match the item in CGlzDropList::createEditor.
  m_core->SetLayerIsShade(static_cast<int>(row / 2), text != QStringLiteral("Glass"));
  AfterLayerChange();
}

void CGlzSysEdit::OnStepRecord(long row, bool next) {
  if (LibraryReadOnly()) return;  // a library that cannot be written is only shown
  if (!RecordOpen() || row < 0) return;
  // Takes the grid row, not the layer number, so gaps can be stepped through their records like
  // layers.
  m_core->StepRecord(static_cast<int>(row), next);
  AfterLayerChange();
}

void CGlzSysEdit::OnFlipKey(long row) {
  if (LibraryReadOnly()) return;  // a library that cannot be written is only shown
  // Flip belongs to layers, so the key is ignored on gap rows and in the Custom state. A read-only
  // Flip cell, which shows no box, ignores it as well.
  if (!RecordOpen() || row < 0 || row % 2 == 1 || m_core->IsCustomStateShown()) return;
  const GridCell* cell = m_layerGrid->CellAt(kColFlip, row);
  if (!cell || cell->readOnly) return;
  m_core->SetLayerFlip(static_cast<int>(row / 2), m_core->ShownChromicsIndex(), true);
  AfterLayerChange();
}

void CGlzSysEdit::SelectStateTab(int item) {
  if (!m_core) return;
  m_core->m_stateTab = item;
  if (m_stateTabs->currentIndex() != item) {
    // When the call does not come from the tab bar, its index has to follow; the blocker keeps
    // that from calling this method a second time.
    const QSignalBlocker block(m_stateTabs);
    m_stateTabs->setCurrentIndex(item);
  }
  FillLayerGrid();
  ShowResultPage();
}

// ---- Options -------------------------------------------------------------------------------------------

void CGlzSysEdit::OnModelDeflection(bool on) {
  if (!RecordOpen()) return;
  // Only switching on is refused, so a record that already has the option can still be rid of it.
  // The box has changed by the click and is set back by hand.
  if (on && m_core->m_chromKind != 1) {
    ShowMessageText("Deflection model cannot be selected for a Dynamic Glazing");
    m_deflection->setChecked(false);
    return;
  }
  // m_set holds base rows only, by its query, so the option is set on the base row here and on the
  // chromogenic state rows by the call that follows.
  m_set->SetModelOption1(on);
  m_core->SetStateRowsOption(kModelOptionDeflection, on);
  InvalidateResults(0);
  UpdateData(false);
}

void CGlzSysEdit::OnUseSwitchingParameter(bool on) {
  if (!RecordOpen()) return;
  if (on == m_set->HasExtraStateOption()) return;
  m_set->SetModelOption4(on);
  m_core->SetStateRowsOption(kModelOptionSwitchingState, on);
  if (on) {
    // Stores a value that was typed but not kept yet; if the field still shows the stored one, the
    // call returns at once. That is why the results are put out of date below in either case.
    StoreSwitchingParameter();
  } else {
    // The system's state at the switching parameter goes with the option.
    if (m_core->m_stateTab == 2) m_core->m_stateTab = 0;
    m_core->DeleteSwitchingStateRows();
  }
  InvalidateResults(0);
  UpdateData(false);
  // An edit of the states: the state at the switching parameter has its rows from now on.
  if (on) m_core->AddMissingStateRows();
}

void CGlzSysEdit::StoreSwitchingParameter() {
  if (!RecordOpen() || !m_core->m_switchingShown || m_core->m_chromProduct == 0) return;
  auto* edit = static_cast<QLineEdit*>(m_controls.at(kValue));
  // Compares the text with what UpdateOptionControls showed, so leaving the field untouched writes
  // nothing and keeps the results.
  if (edit->text().toStdString() == m_core->m_switchingValue) return;
  int error = 0;
  double v = StringToDouble(edit->text().toUtf8().constData(), &error);
  if (error) {
    ShowMessageText("Switching parameter value: please enter a number.");
    edit->setText(QString::fromStdString(m_core->m_switchingValue));
    return;
  }
  // For this kind the field is shown in display units, so the number is converted before it is
  // stored; for the others it is stored as typed.
  if (m_core->m_chromKind == 10) v = FromDisplayUnits(v, 1, 0);
  try {
    CChromogenicsRS row;
    OpenWhere(row, "ParentID=" + std::to_string(m_core->m_chromProduct));
    // The value is kept in the product's row with index -1. If that row is not found, FindIndex is
    // called again with true and the row's GlzID is set to -1 before the value is written.
    if (!row.FindIndex(m_core->m_chromProduct, -1, false)) {
      row.FindIndex(m_core->m_chromProduct, -1, true);
      SetFieldAndUpdate(row, row.m_GlzID, -1, false);
    }
    SetFieldAndUpdate(row, row.m_PropertyValue, static_cast<float>(v), false);
  } catch (const fenrik::dao::DaoException&) {
  }
  InvalidateResults(0);
  UpdateData(false);
  m_core->AddMissingStateRows();
}

// ---- Results ---------------------------------------------------------------------------------------------

void CGlzSysEdit::FillResultTabs() {
  if (!RecordOpen()) return;
  m_tabs = ResultTabs(*m_set, thePreferences.EnableLumivex != 0 && HasGlzSysEditorCommand(kGlzSysLightingCommand));
  m_loading = true;
  while (m_resultTabs->count() > 0) m_resultTabs->removeTab(0);
  for (const ResultTab& t : m_tabs) m_resultTabs->addTab(QString::fromStdString(t.text));
  // The layout never squeezes the tabs away (beside the state tabs of a chromogenic system the
  // editor's height would leave them none): the stored results' pages stay reachable.
  m_resultTabs->setMinimumHeight(m_resultTabs->sizeHint().height());
  // The new record may have fewer pages than the last one; an index past the end goes back to the
  // first page. Otherwise the user stays on the same tab number.
  if (m_resultPage >= static_cast<int>(m_tabs.size())) m_resultPage = 0;
  m_resultTabs->setCurrentIndex(m_resultPage);
  m_loading = false;
}

ResultPage CGlzSysEdit::CurrentPage() const {
  // Falls back to the center-of-glass page while the tabs are not filled or the index does not fit
  // them.
  if (m_resultPage < 0 || m_resultPage >= static_cast<int>(m_tabs.size())) return kPageCenterOfGlass;
  return m_tabs[static_cast<std::size_t>(m_resultPage)].page;
}

void CGlzSysEdit::SelectResultPage(ResultPage page) {
  for (std::size_t i = 0; i < m_tabs.size(); ++i)
    if (m_tabs[i].page == page) {
      // Changing the tab may already draw the page through currentChanged, but not when it was the
      // current one; the explicit call covers both. A page without a tab changes nothing.
      m_resultTabs->setCurrentIndex(static_cast<int>(i));
      m_resultPage = static_cast<int>(i);
      ShowResultPage();
      return;
    }
}

// Draws the selected page from the record and the core, and shows or hides the buttons and notes
// that go with it. The angular and lighting pages do not use the results grid, so the method ends
// early for them.
void CGlzSysEdit::ShowResultPage() {
  if (!RecordOpen() || !m_fullyCreated) return;
  const ResultPage page = CurrentPage();
  m_controls.at(kAngular)->setVisible(page == kPageAngular);
  m_controls.at(kAnnual)->setVisible(page == kPageAngular);
  m_controls.at(kAngular)->setEnabled(!m_set->HasShadingLayers());
  m_controls.at(kAngular)->setToolTip(m_set->HasShadingLayers()
                                          ? QStringLiteral("Angular data are not available for systems with shading layers.")
                                          : QString());
  m_controls.at(kDeflectedLabel)->setVisible(m_set->HasModelOption1() &&
                                             (page == kPageCenterOfGlass || page == kPageTemperature));
  auto* switchingLabel = static_cast<QLabel*>(m_controls.at(kSwitchingLabel));
  switchingLabel->hide();
  m_lumivexPage->setVisible(page == kPageLumivex);
  if (page == kPageLumivex) m_lumivexPage->FillLumivexResults(m_set->m_ID);
  if (page == kPageAngular || page == kPageLumivex) {
    m_resultsGrid->hide();
    return;
  }
  // Filling the optical page also records in which columns the solar transmittance and the layer
  // absorptances landed; OnResultEdited needs the two numbers to tell what was edited.
  GridTable table = page == kPageOptical ? FillOpticalData(*m_core, &m_tsolColumn, &m_absColumn)
                                         : FillResultPage(*m_core, page);
  // Changes the copy about to be shown, not the stored results. Empty cells stay empty, so the
  // layout of the page is still recognisable.
  if (m_typedInputPending)
    for (auto& row : table.cells)
      for (GridCell& cell : row)
        if (!cell.text.empty()) cell.text = "?";
  if (page == kPageDynamic) {
    const bool valid = m_core->m_switching.Valid;
    if (m_core->m_chromKind == 9 && valid && m_set->HasExtraStateOption()) {
      switchingLabel->setText(QStringLiteral("Properties based on Switching Parameter"));
      switchingLabel->show();
    } else if (m_core->m_chromKind == 10) {
      switchingLabel->setText(m_set->HasExtraStateOption() ? QStringLiteral("Properties based on Switching Parameter")
                                                          : QStringLiteral("Properties based on calculated glass temperature"));
      switchingLabel->show();
    }
  }
  m_resultsGrid->Show(table);
  m_resultsGrid->show();
  m_resultsGrid->setToolTip(QString::fromStdString(ResultsReason()));
}

// Explains the results page in its tooltip, most immediate reason first: a typed value not stored
// yet, then results whose references have changed, then a failed calculation, then whatever put
// them out of date. Empty when there is nothing to explain.
std::string CGlzSysEdit::ResultsReason() const {
  if (!RecordOpen()) return {};
  if (m_typedInputPending)
    return "The value typed differs from the stored one: the results are shown again when it is put back, "
           "or calculated anew with Calc (F9).";
  // Results without the out-of-date mark are stale when a record they were calculated from changed.
  if (!(m_set->m_Status & kStatusOutOfDate))
    return m_set->GetEditMode() == fenrik::dao::dbEditNone ? m_set->ChangedReference() : std::string();
  if (m_status.find("failed") != std::string::npos) {
    const std::string said = librecords::CalcFailure(kLibGlzSys, m_set->m_ID);
    // The remembered cause is added under the status text, unless it is missing or says the same.
    return said.empty() || said == m_status ? m_status : m_status + "\n" + said;
  }
  return librecords::StaleReason(*m_set->m_pDatabase, kLibGlzSys, m_set->m_ID);
}

void CGlzSysEdit::OnResultEdited(int col, int row) {
  if (LibraryReadOnly()) return;  // a library that cannot be written is only shown
  // Edits count on the first data row of the optical page alone; others are ignored.
  if (!RecordOpen() || CurrentPage() != kPageOptical || row != 0) return;
  int error = 0;
  const double v = StringToDouble(m_resultsGrid->DataText(col, row).c_str(), &error);
  if (error || v < 0 || v > 1) {
    ShowMessageText("Please enter a number from 0 to 1.");
    ShowResultPage();
    return;
  }
  if (col == m_tsolColumn) {
    // MarkDirty comes before the assignment because it opens the edit that the new value has to be
    // part of.
    MarkDirty(&m_set->m_Tsol);
    m_set->m_Tsol = static_cast<float>(v);
  } else if (col >= m_absColumn && col < m_absColumn + m_set->m_NLayers) {
    // The absorptances fill one column per layer from m_absColumn on: with that at 3, column 5
    // belongs to layer 2, counted from 0. They are written to the row of the state on show.
    CGlassListRS layer;
    OpenOnParent(layer, m_set->m_ID);
    if (layer.FindOrAddLayer(m_set->m_ID, col - m_absColumn, m_core->ShownChromicsIndex(), true))
      SetFieldAndUpdate(layer, layer.m_AbsSol, static_cast<float>(v), true);
  }
  InvalidateResults(0);
}

// Marks the results as out of date and clears the message of the last calculation, which no longer
// applies. Given the id of an edit, it puts the focus and the cursor back there afterwards, so
// that typing can go on; 0 leaves the focus alone.
void CGlzSysEdit::InvalidateResults(int ctrlID) {
  if (!RecordOpen() || !m_core) return;
  m_status.clear();
  m_statusFailed = false;
  static_cast<QLabel*>(m_controls.at(kStatus))->clear();
  QLineEdit* edit = ctrlID ? qobject_cast<QLineEdit*>(Control(ctrlID)) : nullptr;
  const int cursor = edit ? edit->cursorPosition() : 0;
  m_core->InvalidateResults();
  static_cast<QLineEdit*>(m_controls.at(kMode))->setText(QStringLiteral("?"));
  ShowResultPage();
  if (edit) {
    edit->setFocus();
    edit->setCursorPosition(cursor);
  }
}

// The overall thickness and the cross-section picture after a layer, thickness or record change;
// the picture draws the layers FillLayerGrid last gave it.
void CGlzSysEdit::DrawCrossSection() {
  ShowOverallThickness();
  m_picture->update();
}

void CGlzSysEdit::ShowOverallThickness() {
  if (!RecordOpen() || !m_core) return;
  // The preference is limited to 0 to 8 decimals before it is used as a format.
  const int d = std::clamp(thePreferences.DisplayPrecision, 0, 8);
  static_cast<QLineEdit*>(m_controls.at(kThickness))->setText(QString::fromUtf8(FormatValue(m_core->OverallThickness(), d, 6, 0)));
}

// ---- Calculation ----------------------------------------------------------------------------------------

void CGlzSysEdit::SetCalculating(bool on) {
  // Set before anything is disabled: disabling the focused field makes it lose the focus, and
  // eventFilter must not commit it now. Each call with true needs one with false, or the form
  // stays disabled and the cancel callback keeps pointing at it.
  m_calculating = on;
  // The window stays painted and answers, but nothing of this editor changes while the
  // calculation reads the record.
  if (on) {
    m_disabledDuringCalc.clear();
    // Direct children are enough, since a disabled parent disables what it contains. Only widgets
    // that were enabled are noted, so a button disabled for another reason is not enabled by
    // mistake afterwards. The guarded pointers allow for a widget deleted in between.
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->isEnabled()) {
        m_disabledDuringCalc.emplace_back(w);
        w->setEnabled(false);
      }
  } else {
    for (const QPointer<QWidget>& w : m_disabledDuringCalc)
      if (w) w->setEnabled(true);
    m_disabledDuringCalc.clear();
  }
  auto* status = static_cast<QLabel*>(m_controls.at(kStatus));
  // The status line is one of those direct children and was disabled with them; it is enabled
  // again so that its text is not greyed.
  status->setEnabled(true);
  if (on) status->setText(QStringLiteral("Calculating glazing system %1 ...").arg(m_set ? m_set->m_ID : 0));
  if (theProgressDlg) {
    if (on) {
      theProgressDlg->Start("Calculating", 0, 0);
      theProgressDlg->SetLine1("Glazing system " + std::to_string(m_set ? m_set->m_ID : 0) + ": " +
                               (m_set ? m_set->m_Name : std::string()));
      // Cancel stops the calculation between its steps; the record stays as it was.
      m_calcCancelled = false;
      theProgressDlg->ShowCancelButton(true);
      theProgressDlg->SetCancelCallback([this] { m_calcCancelled = true; });
      theProgressDlg->Show();
    } else {
      theProgressDlg->ClearCancelCallback();
      theProgressDlg->Hide();
    }
  }
  // Lets the new state be painted before the long work starts, while clicks and keys are held
  // back.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace {

// The rows a calculation of system id writes: its state rows and its layer and gap rows.
std::vector<std::string> CalcRowQueries(std::int32_t id) {
  const std::string n = std::to_string(id);
  return {"SELECT * FROM GlzSys WHERE ID = " + n + " ORDER BY ChromicsIndex",
          "SELECT * FROM GlassList WHERE ParentID = " + n + " ORDER BY ChromicsIndex, [Index]",
          "SELECT * FROM GapList WHERE ParentID = " + n + " ORDER BY [Index]"};
}

}  // namespace

// Copies every field of the rows a calculation may write, as they are stored now. If reading fails
// the error is logged and the tables read completely so far are returned; RestoreStates then puts
// back just those.
std::vector<CGlzSysEdit::StoredRows> CGlzSysEdit::StoredStates(std::int32_t id) {
  std::vector<StoredRows> stored;
  try {
    for (const std::string& sql : CalcRowQueries(id)) {
      fenrik::dao::DaoRecordset rs(m_set->m_pDatabase);
      rs.Open(fenrik::dao::dbOpenSnapshot, sql);
      StoredRows rows{sql, {}};
      for (; !rs.IsEOF(); rs.MoveNext()) {
        std::vector<fenrik::dao::DaoVariant> values;
        for (int i = 0; i < rs.GetFieldCount(); ++i) values.push_back(rs.GetFieldValue(i));
        rows.rows.push_back(std::move(values));
      }
      stored.push_back(std::move(rows));
    }
  } catch (const std::exception& e) {
    LogAndCollectMessage(std::string("The rows of the glazing system could not be kept: ") + e.what());
  }
  return stored;
}

void CGlzSysEdit::RestoreStates(std::int32_t, const std::vector<StoredRows>& stored) {
  // Row by row in the same order; a table whose rows the run added or removed is left alone.
  try {
    for (const StoredRows& table : stored) {
      fenrik::dao::DaoRecordset rs(m_set->m_pDatabase);
      rs.Open(fenrik::dao::dbOpenDynaset, table.sql);
      std::size_t count = 0;
      for (; !rs.IsEOF(); rs.MoveNext()) ++count;
      // Rows are matched by position, so a different number of them, 5 now against 4 kept, would
      // put values in the wrong rows.
      if (count != table.rows.size()) continue;
      if (count > 0) rs.MoveFirst();
      for (const std::vector<fenrik::dao::DaoVariant>& values : table.rows) {
        bool same = true;
        // Values are compared as text, which alone could not tell a null from an empty text; the
        // second test does.
        for (int i = 0; same && i < rs.GetFieldCount() && i < static_cast<int>(values.size()); ++i)
          same = rs.GetFieldValue(i).AsString() == values[static_cast<std::size_t>(i)].AsString() &&
                 rs.GetFieldValue(i).IsNull() == values[static_cast<std::size_t>(i)].IsNull();
        // Rows that are already as kept are not written again.
        if (!same) {
          rs.Edit();
          for (int i = 0; i < rs.GetFieldCount() && i < static_cast<int>(values.size()); ++i)
            rs.SetFieldValue(i, values[static_cast<std::size_t>(i)]);
          rs.Update();
        }
        rs.MoveNext();
      }
    }
  } catch (const std::exception& e) {
    LogAndCollectMessage(std::string("The rows of the glazing system could not be put back: ") + e.what());
  }
}

// Checks, stores and calculates the open record, then shows the outcome. Returns 0 when the
// results are up to date and -1 when the run was refused, cancelled or left them out of date;
// other values come from Calc. Messages are collected during the work and shown together at the
// end, after the wait cursor is gone.
int CGlzSysEdit::OnCalc() {
  if (!RecordOpen() || m_calculating) return -1;
  // A library that cannot be written keeps no results: said before anything is calculated.
  if (const std::string refusal = ReadOnlyRefusal("The " + TypeName() + " cannot be calculated (its results cannot be stored)");
      !refusal.empty()) {
    ShowMessageText(refusal);
    return -1;
  }
  int result = -1;
  CommitTypedPanelFields();
  {
    const WaitCursorScope wait;
    BeginCollectingMessages();
    if (UpdateData(true)) {
      ClearCollectedMessages();
      const std::string errors = m_set->GetRecordErrors();
      // Each check runs only if the one before found nothing, so the user sees the first kind of
      // problem and not the errors that follow from it.
      std::string references = errors.empty() ? m_core->MissingReferences() : std::string();
      if (errors.empty() && references.empty()) references = m_set->GetReferenceErrors();
      const std::string warnings = m_set->GetCalcWarnings();
      if (!errors.empty() || !references.empty()) {
        // Remembered with the record: the list and this form say it where the results read "?".
        librecords::RememberCalcFailure(kLibGlzSys, m_set->m_ID, errors.empty() ? references : errors);
        ShowMessageText(errors.empty() ? references : errors);
      } else {
        // The calculation works on stored rows, so pending changes are written first; an edit
        // without changes is closed without a write.
        if (m_set->GetEditMode() != fenrik::dao::dbEditNone) {
          if (m_set->IsFieldDirty(nullptr)) m_set->Update();
          else m_set->CancelUpdate();
        }
        const std::int32_t id = m_set->m_ID;
        char16_t buffer[kGlzSysMessageBufferSize] = {};
        // Taken after the pending edit is written and before the run starts, so a cancelled run
        // goes back to the rows with the user's latest input in them.
        const std::vector<StoredRows> before = StoredStates(id);
        SetCalculating(true);
        result = m_set->Calc(true, false, buffer);
        SetCalculating(false);
        if (m_calcCancelled) {
          // A cancelled run calculated nothing: its rows take back their status and stamp.
          RestoreStates(id, before);
          result = -1;
        }
        // Requery reads the rows the run or the restore has written, and loses the position, so
        // the record is looked up again by the id saved before.
        m_set->Requery();
        m_set->FindID(id);
        // A run that left the results out of date did not calculate them, whatever it returned.
        if (result == 0 && (m_set->m_Status & kStatusOutOfDate)) result = -1;
        if (result == 0) {
          if (!warnings.empty()) ShowMessageText(warnings);
          // What was calculated, then what the calculation had to say.
          const std::string notes = QString::fromUtf16(buffer).trimmed().toStdString();
          m_status = "Glazing system " + std::to_string(id) + " calculated." + (notes.empty() ? "" : " " + notes);
          m_statusID = id;
          m_statusFailed = false;
          // An empty text wipes a failure remembered from an earlier run of this record.
          librecords::RememberCalcFailure(kLibGlzSys, id, {});
        } else if (m_calcCancelled) {
          m_status = "The calculation of glazing system " + std::to_string(id) +
                     " was cancelled: the stored results are as they were.";
          m_statusID = id;
          m_statusFailed = false;
        } else {
          m_status = "The calculation of glazing system " + std::to_string(id) +
                     " failed: its results are not up to date.";
          m_statusID = id;
          m_statusFailed = true;
          // What the calculation said stays with the record, for the list to say why it reads "?".
          std::string said = GetCollectedMessages();
          while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
          librecords::RememberCalcFailure(kLibGlzSys, id, said.empty() ? m_status : said);
        }
        UpdateData(false);
      }
    }
  }
  ShowCollectedMessages();
  return result;
}

void CGlzSysEdit::OnAngularData() {
  if (!RecordOpen() || m_set->HasShadingLayers()) return;
  if (!UpdateData(true)) return;
  // The dialog works on the same record set, so no edit may be left open: changes are written, an
  // empty edit is cancelled.
  if (m_set->GetEditMode() != fenrik::dao::dbEditNone) {
    if (m_set->IsFieldDirty(nullptr)) m_set->Update();
    else m_set->CancelUpdate();
  }
  CAngularPropertiesDlg dlg(m_set, this);
  // If a callback is set it receives the initialised dialog instead of the dialog being run, so
  // nothing waits for the user.
  if (m_inspectDialog) {
    dlg.Initialise();
    m_inspectDialog(&dlg);
  } else {
    dlg.exec();
  }
  const std::int32_t id = m_set->m_ID;
  // The dialog had the record set in its hands, so the rows are read again and the record found by
  // its id before the form is refilled.
  m_set->Requery();
  m_set->FindID(id);
  UpdateData(false);
}

// ---- Registration ----------------------------------------------------------------------------------------

void RegisterGlzSysEditorViews() {
  // Gives the main frame a factory and no instance: a form is built when the frame asks for one,
  // with the parent passed in. Must run before the first glazing system is opened in detail.
  RegisterDetailedView(kLibGlzSys, [](QWidget* parent) -> CF5DaoRecordView* { return new CGlzSysEdit(parent); });
}
