/*
 * Runs the detail form of the frame library or, with the divider flag set, the divider library,
 * showing one record at a time. The constructor builds the controls, the first update opens the
 * record set, and DoDataExchange carries values both ways between them. What the user types or
 * picks opens an edit on the record and marks the field as changed, and a save refuses a missing
 * U-factor. The record's source and its protection decide which controls can be used:
 * ApplyProtection must run first, because UpdateSourceControls reads the flag it sets and then
 * adjusts its result.
 */
#include "libraries/ui/FrameEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Units.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "base/ui/DataExchange.h"
#include "base/ui/UiUtilities.h"
#include "database/ui/FieldExchange.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/MainFrame.h"
#include "mainframe/ui/MyCug.h"
#include "mainframe/ui/WaitCursor.h"

namespace {

// Texts looked up by number with LoadResString. The title of the CR group is 254 followed directly
// by a suffix such as 255 or 256, so the space at the end of 254 has to stay.
const StringTableRegistrar kFrameEditTexts{
    {107, "Frame"},
    {114, "Library"},
    {214, "Sill"},
    {215, "Head"},
    {216, "Jamb"},
    {227, "Trouble loading Kalde file. CR data is unavailable."},
    {242, "Horizontal Divider"},
    {243, "Vertical Divider"},
    {244, "Horizontal Meeting Rail"},
    {245, "Vertical Meeting Rail"},
    {254, "Condensation Resistance "},
    {255, "based on Kalde U-factor simulation"},
    {256, "based on Kalde CR simulation"},
    {32818, "Divided"},
    {32819, "Suspended"},
    {57347, "Frame"},
};

// Controls without an id of their own in the form: the labels shown and hidden with a row.
constexpr int kTypeLabel = 9001;
constexpr int kEdgeCorrelationLabel = 9002;
constexpr int kFrameULabel = 9003;

// The numeric edits: decimals in SI and IP, quantity code and range check.
struct NumericFormat {
  // Must match a control id of the form. When a save is checked, the same id leads through
  // BoundField to the record's field.
  int id;
  int decimalsSI;
  int decimalsIP;
  int quantity;
  int check;
};
// For example, 1044 shows three decimals in SI and six in IP. DoDataExchange also walks this table
// to check changed numbers before a save, so an edit left out of it misses that first check.
constexpr NumericFormat kFormats[] = {
    {1024, 6, 6, 3, 1}, {1042, 6, 6, 3, 1}, {1044, 3, 6, 6, 2}, {1045, 6, 6, 3, 1},
    {1046, 3, 6, 6, 2}, {1047, 6, 6, 0, 3}, {1049, 3, 6, 6, 2},
};

// A record being added counts as a row even while the set stands at its end, so a library's first
// new record can be edited too.
bool HasRow(CFrameRS* rs) {
  return rs && rs->IsOpen() && (rs->GetEditMode() == fenrik::dao::dbEditAdd || (!rs->IsEOF() && !rs->IsBOF()));
}

// Leaves an edit or add that is already under way alone, so that changes to several fields gather
// in one pending update.
void BeginEdit(CFrameRS* rs) {
  if (rs->GetEditMode() == fenrik::dao::dbEditNone) rs->Edit();
}

}  // namespace

void CFrameColorButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_owner->OnDrawItem(1220, p, rect());
}

// Fills the button with its own copy of the color, not the record's, so code that changes the
// record's color must also set m_color. The border rectangle is one pixel smaller because a
// one-pixel pen draws at x + width: on the button 60 wide the right line would otherwise fall on
// column 60, outside columns 0 to 59.
bool CFrameEdit::OnDrawItem(int controlId, QPainter& painter, const QRect& rect) {
  if (controlId != 1220) return false;
  painter.fillRect(rect, FromColorRef(m_colorButton->m_color));
  painter.setPen(m_colorButton->palette().color(QPalette::Mid));
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  return true;
}

// No record set exists yet while the form is built. AddEdit still has to know which edits belong
// to a field, and BoundField answers that from the id alone. The edits must be created before the
// lines that look them up in m_edits to name them or set their limits.
CFrameEdit::CFrameEdit(QWidget* parent, bool divider) : CF5DaoRecordView(parent), m_bDivider(divider) {
  auto* outer = new QVBoxLayout(this);
  m_title = AddLabel(1243, QString());
  QFont big = m_title->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  m_title->setFont(big);
  outer->addWidget(m_title);

  auto* columns = new QHBoxLayout;
  outer->addLayout(columns);
  auto* left = new QGridLayout;
  columns->addLayout(left, 3);
  int row = 0;
  const auto addRow = [&](QGridLayout* g, int r, QLabel* label, QWidget* field, QLabel* unit = nullptr) {
    g->addWidget(label, r, 0);
    g->addWidget(field, r, 1);
    if (unit) g->addWidget(unit, r, 2);
  };

  QLineEdit* id = AddEdit(1002);
  id->setReadOnly(true);
  id->setMaximumWidth(100);
  addRow(left, row++, new QLabel(tr("ID:"), this), id);
  addRow(left, row++, new QLabel(tr("Name:"), this), AddEdit(1001));
  m_source = new QComboBox(this);
  SetControlId(m_source, 1040);
  // The list position is the stored m_Source: 0, 1 or 2. Reordering the entries would change the
  // meaning of existing records.
  m_source->addItems({tr("Generic"), tr("ASHRAE/VRN"), tr("Kalde")});
  addRow(left, row++, new QLabel(tr("Source:"), this), m_source);
  m_type = new QComboBox(this);
  SetControlId(m_type, 1048);
  addRow(left, row++, AddLabel(kTypeLabel, tr("Type:")), m_type);
  m_browse = new QPushButton(tr("Browse"), this);
  SetControlId(m_browse, 1196);
  // The row number is not advanced here because the Browse button goes into the third column of
  // the same row; the next line advances it.
  addRow(left, row, AddLabel(1300, tr("Filename:")), AddEdit(1041));
  left->addWidget(m_browse, row++, 2);

  auto* uGroup = new QGroupBox(tr("U-VALUES"), this);
  auto* ug = new QGridLayout(uGroup);
  addRow(ug, 0, AddLabel(kFrameULabel, tr("Frame:")), AddEdit(1024), AddLabel(1108, QString()));
  // The row label alone ("Frame") would not say which value a message is about.
  SetFieldName(m_edits[1024], divider ? "Divider U-value" : "Frame U-value");
  m_edgeCorrelation = new QComboBox(this);
  SetControlId(m_edgeCorrelation, 1043);
  // The list position is stored as m_EdgeCorrelation. Position 0 means the edge-of-glass U-factor
  // is typed in by the user, which RefuseMissingU and UpdateSourceControls both test for, so
  // "None" has to stay first.
  m_edgeCorrelation->addItems({tr("None"), tr("Class 1"), tr("Class 2"), tr("Class 3"), tr("Class 4"), tr("Class 5"), QString()});
  addRow(ug, 1, AddLabel(kEdgeCorrelationLabel, tr("Edge Correlation:")), m_edgeCorrelation);
  addRow(ug, 2, AddLabel(1294, tr("Edge of Glass:")), AddEdit(1042), AddLabel(1109, QString()));
  left->addWidget(uGroup, row++, 0, 1, 3);

  auto* gGroup = new QGroupBox(tr("GLAZING SYSTEM"), this);
  auto* gg = new QGridLayout(gGroup);
  addRow(gg, 0, AddLabel(1296, tr("Width:")), AddEdit(1044), AddLabel(1099, QString()));
  addRow(gg, 1, AddLabel(1297, tr("Center of Glass U-value:")), AddEdit(1045), AddLabel(1100, QString()));
  QLabel* generic = AddLabel(1298, tr("Not applicable for generic frames and dividers."));
  generic->setWordWrap(true);
  gg->addWidget(generic, 2, 0, 1, 3);
  left->addWidget(gGroup, row++, 0, 1, 3);

  addRow(left, row++, new QLabel(tr("Projected Frame Dimension:"), this), AddEdit(1046), AddLabel(1086, QString()));
  addRow(left, row++, new QLabel(tr("Material Abs:"), this), AddEdit(1047));
  m_colorButton = new CFrameColorButton(this, this);
  SetControlId(m_colorButton, 1220);
  m_colorButton->setFixedSize(60, 22);
  addRow(left, row++, new QLabel(tr("Color:"), this), m_colorButton);
  QLineEdit* wetted = AddEdit(1049);
  wetted->setReadOnly(true);
  addRow(left, row++, AddLabel(1278, tr("Wetted Length:")), wetted, AddLabel(1087, QString()));
  addRow(left, row++, new QLabel(tr("Comment:"), this), AddEdit(1013));
  m_protected = new QCheckBox(tr("Protected"), this);
  SetControlId(m_protected, 1236);
  left->addWidget(m_protected, row++, 1);
  left->setColumnStretch(1, 1);
  left->setColumnMinimumWidth(2, 70);

  auto* right = new QVBoxLayout;
  columns->addLayout(right, 2);
  m_crGroup = new QGroupBox(this);
  SetControlId(m_crGroup, 1226);
  auto* cr = new QVBoxLayout(m_crGroup);
  m_grid = new MyCug(m_crGroup);
  SetControlId(m_grid, 1225);
  m_grid->m_readOnly = true;
  m_grid->setFixedHeight(static_cast<int>(110 * GetScreenScale()));
  cr->addWidget(m_grid);
  m_crNote = AddLabel(1398, QString());
  m_crNote->setWordWrap(true);
  cr->addWidget(m_crNote);
  m_crMessage = AddLabel(1275, tr("message"));
  m_crMessage->setWordWrap(true);
  cr->addWidget(m_crMessage);
  cr->addStretch(1);
  right->addWidget(m_crGroup);
  right->addStretch(1);

  auto* buttons = new QHBoxLayout;
  outer->addLayout(buttons);
  const auto addButton = [&](int bid, const QString& text, auto handler) {
    auto* b = new QPushButton(text, this);
    SetControlId(b, bid);
    connect(b, &QPushButton::clicked, this, handler);
    buttons->addWidget(b);
  };
  addButton(5, tr("&List"), [this] { OnList(); });
  addButton(1195, tr("&Kalde"), [this] { OnLaunchKalde(); });
  buttons->addStretch(1);
  addButton(1159, tr("&New"), [this] { OnNewRecord(); });
  addButton(1160, tr("&Copy"), [this] { OnCopyRecord(); });
  addButton(1061, tr("&Delete"), [this] { OnDeleteRecord(); });
  addButton(1162, tr("&Save"), [this] { OnSaveFrameRecord(); });
  outer->addStretch(1);

  // The numbers the calculation reads are accepted within the calculation's limits.
  const std::string table = divider ? "divider" : "frame";
  SetCalcInputLimit(m_edits[1024], table, "Uval");
  SetCalcInputLimit(m_edits[1042], table, "U_edge");
  SetCalcInputLimit(m_edits[1046], table, "Pfd");

  // The signals activated and clicked come from the user's actions and not from setCurrentIndex or
  // setChecked. Showing a record therefore does not run these handlers and does not mark the
  // record as changed.
  connect(m_source, qOverload<int>(&QComboBox::activated), this, [this] { OnSourceChanged(); });
  connect(m_type, qOverload<int>(&QComboBox::activated), this, [this] { OnTypeChanged(); });
  connect(m_edgeCorrelation, qOverload<int>(&QComboBox::activated), this, [this] { OnEdgeCorrelationChanged(); });
  connect(m_protected, &QCheckBox::clicked, this, [this] { OnProtected(); });
  connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(m_colorButton, &QPushButton::clicked, this, [this] { OnColor(); });
}

CFrameEdit::~CFrameEdit() { DeleteRecordsets(); }

// Creates an edit and registers it in m_edits. Edits bound to a field report typing through
// textEdited, which setText does not send, so filling the form leaves the record unmarked. The ID
// and wetted length edits have no bound field and get just the Enter handling.
QLineEdit* CFrameEdit::AddEdit(int id) {
  auto* e = new QLineEdit(this);
  SetControlId(e, id);
  m_edits[id] = e;
  if (BoundField(id)) {
    connect(e, &QLineEdit::textEdited, this, [this, id] { MarkEdited(id); });
    connect(e, &QLineEdit::editingFinished, this, [this, id] { CommitField(id); });
  }
  // Enter moves on to the next control.
  connect(e, &QLineEdit::returnPressed, this, [this] { FocusNextControl(); });
  return e;
}

QLabel* CFrameEdit::AddLabel(int id, const QString& text) {
  auto* l = new QLabel(text, this);
  SetControlId(l, id);
  return l;
}

// Maps a control id to the address of its record field, which serves as the key for the dirty
// flags. Without a record set the result is this view's own address, a mere "not null" marker that
// must not be read or written as a field. An id missing from kBound gives null even if the switch
// has a case for it, so a new field needs an entry in both.
void* CFrameEdit::BoundField(int controlId) const {
  // Called from the constructor before the record set exists: the members' addresses are
  // taken from the set when it is there, so answer "bound" for the ids alone.
  static const int kBound[] = {1001, 1013, 1024, 1041, 1042, 1044, 1045, 1046, 1047};
  bool bound = false;
  for (int b : kBound) bound = bound || b == controlId;
  if (!bound) return nullptr;
  if (!m_pFrameSet) return const_cast<CFrameEdit*>(this);
  CFrameRS& r = *m_pFrameSet;
  switch (controlId) {
    case 1001: return &r.m_Name;
    case 1013: return &r.m_Comment;
    case 1024: return &r.m_Uval;
    case 1041: return &r.m_Filename;
    case 1042: return &r.m_U_edge;
    case 1044: return &r.m_Igthick;
    case 1045: return &r.m_Ucenter;
    case 1046: return &r.m_Pfd;
    case 1047: return &r.m_Abs;
    default: return nullptr;
  }
}

// Runs on each keystroke. It opens the edit and marks the field, but does not copy the typed text
// into the record.
void CFrameEdit::MarkEdited(int controlId) {
  if (!HasRow(m_pFrameSet)) return;
  BeginEdit(m_pFrameSet);
  m_pFrameSet->MarkFieldDirty(BoundField(controlId), true);
}

// ---- Record set ---------------------------------------------------------------------------

CF5DaoRecordset* CFrameEdit::OnGetRecordset() {
  // Returns the set that is already open unless a reload was asked for. In that case the id of the
  // current record is taken before the old set is deleted, so the new set can return to it; -1
  // means there is no record to return to.
  std::int32_t current = -1;
  if ((m_bReload || m_bRecreateRecordset) && m_pFrameSet) {
    current = m_pFrameSet->m_lCurrentID;
    if (current < 0 && HasRow(m_pFrameSet)) current = m_pFrameSet->GetID();
    DeleteRecordsets();
  }
  m_bRecreateRecordset = false;
  if (m_pFrameSet) return m_pFrameSet;
  m_pFrameSet = m_bDivider ? new CDividerRS : new CFrameRS;
  // m_pSet points to the same object as m_pFrameSet. Both are set here and cleared together in
  // DeleteRecordsets, and the object is deleted once, through m_pFrameSet.
  m_pSet = m_pFrameSet;
  m_pFrameSet->m_lCurrentID = current;
  m_pFrameSet->Open();
  if (m_pFrameSet->IsEOF() && m_pFrameSet->IsBOF()) {
    // An empty library starts with a copy of its template record.
    m_pFrameSet->Close();
    // The source id -1 asks for the template and 1 is the id of the new record. Its U-factor is
    // then cleared so that the user has to enter one, and the set is opened again on record 1.
    std::unique_ptr<CFrameRS> blank(m_bDivider ? new CDividerRS : new CFrameRS);
    m_pFrameSet->CopyRecord(blank.get(), -1, 1, false);
    if (m_pFrameSet->IsOpen()) m_pFrameSet->Close();
    ClearTemplateUValue(m_bDivider ? kLibDivider : kLibFrame, 1);
    m_pFrameSet->m_lCurrentID = 1;
    m_pFrameSet->Open();
  }
  m_bReload = false;
  return m_pFrameSet;
}

// Drops an edit that is still pending, so anything not yet saved is lost. Code that wants to keep
// the changes has to save before it asks for a reload. Calling this without a set does nothing.
void CFrameEdit::DeleteRecordsets() {
  if (!m_pFrameSet) return;
  if (m_pFrameSet->IsOpen()) {
    if (m_pFrameSet->GetEditMode() != fenrik::dao::dbEditNone) m_pFrameSet->CancelUpdate();
    m_pFrameSet->Close();
  }
  delete m_pFrameSet;
  m_pFrameSet = nullptr;
  m_pSet = nullptr;
}

// The record set is opened before the base class update and OnUpdate, which fills the controls
// only when the set is open.
void CFrameEdit::OnInitialUpdate() {
  WaitCursor wait;
  OnGetRecordset();
  SetupCRGrid();
  SetUnitsAndFormats();
  CF5DaoRecordView::OnInitialUpdate();
  OnUpdate();
}

void CFrameEdit::showEvent(QShowEvent* event) {
  CF5DaoRecordView::showEvent(event);
  // The first showing is left to OnInitialUpdate; reloading starts with the second one.
  if (m_bShownOnce) OnActivateView();
  m_bShownOnce = true;
}

void CFrameEdit::OnActivateView() {
  if (GetApplicationServices().IsDatabaseOpening()) return;
  if (!m_pFrameSet) return;
  // Another view may have changed the table meanwhile: build the set again on its record.
  if (m_pFrameSet->m_lCurrentID < 0 && HasRow(m_pFrameSet)) m_pFrameSet->m_lCurrentID = m_pFrameSet->GetID();
  // Makes the next OnGetRecordset throw the present set away and open a new one. The id had to be
  // secured above, while the old set could still be asked for it.
  m_bReload = true;
  RestoreCurrentRecord();
}

void CFrameEdit::OnUpdate() {
  // For a frame, texts 107 and 114 joined by a space give "Frame Library".
  m_title->setText(QString::fromStdString(LoadResString(m_bDivider ? 108 : 107) + " " + LoadResString(114)));
  SetUnitsAndFormats();
  if (m_pFrameSet && m_pFrameSet->IsOpen()) UpdateData(false);
}

bool CFrameEdit::OnMove(unsigned nIDMove) { return SaveChanges(nIDMove, true, 0, nullptr, [] {}, [] {}); }

void CFrameEdit::OnList() {
  // When SaveChanges returns false the list is not opened, and the user stays on the record.
  if (!SaveChanges(0, true, 0, nullptr, [] {}, [] {})) return;
  if (MainFrameServices* frame = GetMainFrameServices())
    frame->ShowListView(HasRow(m_pFrameSet) ? m_pFrameSet->GetID() : 0, false);
}

void CFrameEdit::OnLaunchKalde() {
  if (!HasRow(m_pFrameSet)) return;
  if (auto* frame = qobject_cast<CMainFrame*>(window())) frame->LaunchKalde(m_pFrameSet->GetKaldeFilePath().c_str());
}

// Works on two record sets of its own, so the set shown in the view keeps its position and its
// pending edit. Returns the id the copy received, or -1 when copying failed. A source id of -1
// stands for the template record.
std::int32_t CFrameEdit::CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) {
  std::unique_ptr<CFrameRS> src(m_bDivider ? new CDividerRS : new CFrameRS);
  std::unique_ptr<CFrameRS> dst(m_bDivider ? new CDividerRS : new CFrameRS);
  const std::int32_t used = dst->CopyRecord(src.get(), srcID, newID, overwrite);
  if (src->IsOpen()) src->Close();
  if (used < 0) return -1;
  if (srcID == -1) {
    // A new record: the user enters its U-factor.
    if (dst->IsOpen()) dst->Close();
    ClearTemplateUValue(m_bDivider ? kLibDivider : kLibFrame, used);
  }
  if (!dst->IsOpen()) dst->Open();
  if (dst->FindID(used) && (dst->m_Status & kStatusProtected)) {
    // A copy is never protected.
    dst->Edit();
    dst->m_Status &= ~kStatusProtected;
    dst->MarkFieldDirty(&dst->m_Status, true);
    dst->Update();
  }
  dst->Close();
  return used;
}

// ---- Save -----------------------------------------------------------------------------------

bool CFrameEdit::RefuseMissingU() {
  // Returns true when a U-factor is missing; the message has then been shown and the field has the
  // focus with its text selected. The search stops at the first such field, so with both missing
  // the user is asked for the frame value first. Without a row nothing is refused.
  CFrameRS* rs = m_pFrameSet;
  if (!HasRow(rs)) return false;
  // The frame U-factor, and the edge-of-glass U-factor while no edge correlation works it out:
  // the calculation takes them as they are, so 0 would be a frame or an edge that loses no heat.
  // A field the user cannot edit here (a KALDE or protected record, a hidden edge value) is not
  // asked for.
  for (int id : {1024, 1042}) {
    QLineEdit* edit = m_edits[id];
    // isVisibleTo asks whether the edit itself is hidden within the form, so the check gives the
    // same answer while the whole view is out of sight.
    if (edit->isReadOnly() || !edit->isVisibleTo(this)) continue;
    if (id == 1042 && m_edgeCorrelation->currentIndex() != 0) continue;
    // An empty field, or a text that reads as exactly 0, goes on to the refusal below. With 0.35
    // in the field the loop moves on to the next id.
    float value = 0;
    const bool empty = edit->text().trimmed().isEmpty();
    // A text that is not a number, or a negative one, is refused by the field's own check.
    if (!empty && (!ParseUnitEdit(edit, &value, 3) || value != 0)) continue;
    // Both are U-factors: the message gives the limits the frame U-factor has.
    ShowRefusal(edit, CalcInputLimitPrompt(m_edits[1024], 3));
    edit->setFocus();
    edit->selectAll();
    return true;
  }
  return false;
}

void CFrameEdit::OnSaveFrameRecord() {
  if (SaveRefusedOnReadOnly()) return;
  // Save asks for a missing U-factor even when nothing else was changed.
  if (RefuseMissingU()) return;
  if (!SaveChanges(0, false, 0, nullptr, [] {}, [] {})) return;
  if (!m_pFrameSet) return;
  // Asked after the record has been stored, so broken references lead to a message but do not undo
  // the save.
  const std::string errors = m_pFrameSet->GetReferenceErrors();
  if (!errors.empty())
    ShowMessageText(errors + " Changes made on this screen will be saved but results cannot be calculated.");
  m_pFrameSet->SetFieldDirty(nullptr, false);
  // The controls show the record as it was stored.
  if (HasRow(m_pFrameSet)) UpdateData(false);
  SayStored();
}

// With an edit pending, its dirty flags give the answer and the edit must stay open, as cancelling
// it would drop the user's changes. Otherwise an edit is opened just for the question and
// cancelled again, which leaves the record as it was found.
bool CFrameEdit::IsSaveRecordEnabled() {
  if (!HasRow(m_pFrameSet)) return false;
  if (m_pFrameSet->GetEditMode() != fenrik::dao::dbEditNone) return m_pFrameSet->IsFieldDirty(nullptr);
  m_pFrameSet->Edit();
  const bool dirty = m_pFrameSet->IsFieldDirty(nullptr);
  m_pFrameSet->CancelUpdate();
  return dirty;
}

// ---- Data exchange --------------------------------------------------------------------------

void CFrameEdit::SetUnitsAndFormats() {
  // Quantity code 3 is used for the U-factors and 6 for the lengths, as in kFormats; a label and
  // its edit have to carry the same code.
  for (int id : {1109, 1100, 1108})
    SetUnitLabel(qobject_cast<QLabel*>(FindControl(id)), 3);
  for (int id : {1099, 1086, 1087})
    SetUnitLabel(qobject_cast<QLabel*>(FindControl(id)), 6);
  for (const NumericFormat& f : kFormats)
    SetDialogFormat(this, f.id, theUnitSystem == 1 ? f.decimalsSI : f.decimalsIP, f.quantity, f.check);
}

// Carries the record to the controls or, with m_bSaveAndValidate set, the controls to the record.
// Both directions share the field calls in the second half; the lists, the color and the
// protection are handled by hand around them.
void CFrameEdit::DoDataExchange(CDataExchange* pDX) {
  CFrameRS* rs = m_pFrameSet;
  const bool row = HasRow(rs);
  // An empty U-factor field (a new frame, or one the user cleared) holds nothing to read: the
  // save asks for it, while moving from field to field it waits.
  const bool noU = m_edits[1024]->text().trimmed().isEmpty();
  // The exception ends the exchange before anything has been written to the record. It is raised
  // while m_bSaving is set, so an empty U-factor does not stop an exchange that merely leaves a
  // field.
  if (pDX->m_bSaveAndValidate && row && m_bSaving && RefuseMissingU()) throw CUserException();
  if (!pDX->m_bSaveAndValidate) {
    SetUnitsAndFormats();
    m_iSource = row ? rs->m_Source : -1;
    m_edgeCorrelation->setCurrentIndex(row && rs->m_EdgeCorrelation >= 0 && rs->m_EdgeCorrelation < m_edgeCorrelation->count()
                                           ? rs->m_EdgeCorrelation
                                           : -1);
    m_colorButton->m_color = row ? rs->m_Color : 0;
    m_colorButton->update();
    // The order matters: UpdateSourceControls reads m_iProtected, which ApplyProtection sets,
    // m_iType for the type list and the edge correlation selected above. Moved earlier, it would
    // work with the values of the previous record.
    ApplyProtection();
    m_iType = row ? rs->m_Type : -1;
    UpdateSourceControls();
    // A stored source of 3 lies outside the list's 0 to 2, so nothing is selected. On a save
    // currentIndex then gives -1, the test at the end of this method fails, and the record keeps
    // its 3.
    m_source->setCurrentIndex(m_iSource >= 0 && m_iSource < m_source->count() ? m_iSource : -1);
    m_type->setCurrentIndex(m_iType >= 0 && m_iType < m_type->count() ? m_iType : -1);
    m_protected->setChecked(m_iProtected != 0);
  } else if (row) {
    // Every changed number is checked before any of them is stored, so a refused entry leaves
    // the whole record as it was.
    for (const NumericFormat& f : kFormats) {
      QLineEdit* edit = pDX->PrepareEditCtrl(f.id);
      if (edit->isReadOnly() || (f.id == 1024 && noU)) continue;
      const CDialogFormat* format = theDialogFormats.Find(DialogHandleOf(this), f.id);
      // A local copy, so the check cannot alter the record. The typed text is compared with the
      // stored value as it would be displayed: a length shown as 12.346 counts as unchanged even
      // if more digits are stored, and it is not checked again.
      float value = *static_cast<float*>(BoundField(f.id) ? BoundField(f.id) : &rs->m_WettedLength);
      const QString stored = QString::fromUtf8(FormatValueForSystem(theUnitSystem, value, format->decimals, format->quantity, 0));
      if (edit->text() != stored) DDX_UnitFloat(pDX, f.id, value);
    }
    const int edge = m_edgeCorrelation->currentIndex();
    if (edge >= 0 && edge != rs->m_EdgeCorrelation) {
      BeginEdit(rs);
      rs->m_EdgeCorrelation = static_cast<std::int16_t>(edge);
      rs->MarkFieldDirty(&rs->m_EdgeCorrelation, true);
    }
    // Source and type are just noted here; SetSource and SetType run after the field calls below.
    m_iSource = m_source->currentIndex();
    m_iType = m_type->currentIndex();
    m_iProtected = m_protected->isChecked() ? 1 : 0;
  }
  if (!rs) return;
  DDX_FieldTextLong(pDX, 1002, rs->m_ID, rs);
  DDX_FieldTextString(pDX, 1001, rs->m_Name, rs);
  DDX_FieldTextString(pDX, 1041, rs->m_Filename, rs);
  // With an empty field the exchange is left out on a save, so the empty text is not read as a
  // number. When showing a record the call does run, and the next statement empties the edit again
  // if the stored value is null.
  if (!(pDX->m_bSaveAndValidate && noU)) DDX_FieldUnitFloat(pDX, 1024, rs->m_Uval, rs);
  // A U-factor not entered yet shows as an empty field, not as 0.
  if (!pDX->m_bSaveAndValidate && row && rs->IsFieldNull(&rs->m_Uval)) m_edits[1024]->clear();
  DDX_FieldUnitFloat(pDX, 1042, rs->m_U_edge, rs);
  DDX_FieldUnitFloat(pDX, 1044, rs->m_Igthick, rs);
  DDX_FieldUnitFloat(pDX, 1045, rs->m_Ucenter, rs);
  DDX_FieldUnitFloat(pDX, 1046, rs->m_Pfd, rs);
  DDX_FieldUnitFloat(pDX, 1047, rs->m_Abs, rs);
  DDX_FieldUnitFloat(pDX, 1049, rs->m_WettedLength, rs);
  DDX_FieldTextString(pDX, 1013, rs->m_Comment, rs);
  if (pDX->m_bSaveAndValidate && row) {
    // A source or type the lists do not offer (FRAME3, say) is kept as stored.
    if (m_iSource >= 0 && m_iSource != rs->m_Source) rs->SetSource(static_cast<std::int16_t>(m_iSource));
    if (m_iType >= 0 && m_iType != rs->m_Type) rs->SetType(static_cast<std::int16_t>(m_iType));
  }
}

// ---- Control states -------------------------------------------------------------------------

void CFrameEdit::SetShown(std::initializer_list<int> ids, bool shown) {
  for (int id : ids)
    if (QWidget* w = FindControl(id)) w->setVisible(shown);
}

void CFrameEdit::SetReadOnly(int id, bool readOnly) {
  if (auto* e = qobject_cast<QLineEdit*>(FindControl(id))) e->setReadOnly(readOnly);
}

void CFrameEdit::SetEnabledControl(int id, bool enabled) {
  if (QWidget* w = FindControl(id)) w->setEnabled(enabled);
}

// The position in the list is the stored m_Type. Two entries differ between frames and dividers,
// and five common ones follow: for a frame 0 is Sill, 1 Jamb, 2 Head and 3 Horizontal Divider.
// Clearing the list loses the selection, so it is restored from m_iType, with signals blocked
// meanwhile.
void CFrameEdit::FillTypeList() {
  const bool blocked = m_type->blockSignals(true);
  m_type->clear();
  if (m_bDivider) m_type->addItems({QString::fromStdString(LoadResString(32818)), QString::fromStdString(LoadResString(32819))});
  else m_type->addItems({QString::fromStdString(LoadResString(214)), QString::fromStdString(LoadResString(216))});
  for (unsigned id : {215u, 242u, 244u, 243u, 245u}) m_type->addItem(QString::fromStdString(LoadResString(id)));
  m_type->setCurrentIndex(m_iType >= 0 && m_iType < m_type->count() ? m_iType : -1);
  m_type->blockSignals(blocked);
}

// Sets the controls from the source in the record, not from the one selected in the list, so a
// changed source has to be stored first. Sources 2 and 3 count as modelled; the CR grid and the
// wetted length belong to 2 alone.
void CFrameEdit::UpdateSourceControls() {
  const int s = HasRow(m_pFrameSet) ? m_pFrameSet->m_Source : 0;
  const bool modelled = s == 2 || s == 3;
  const bool locked = m_iProtected != 0;
  FillTypeList();
  // Both texts are hidden before FillCRGrid runs, because that method shows the note again when it
  // finds a temperature profile.
  m_crMessage->hide();
  m_crNote->hide();
  if (s == 2) {
    SetShown({1278, 1049, 1087}, true);
    if (FillCRGrid() != 0) {
      m_grid->hide();
      m_crMessage->setText(QString::fromStdString(LoadResString(227)));
      m_crMessage->show();
    } else {
      m_grid->show();
    }
  } else {
    m_crGroup->setTitle(QString::fromStdString(LoadResString(254) + LoadResString(252)));
    SetShown({1278, 1049, 1087}, false);
    m_grid->hide();
  }
  SetReadOnly(1024, locked || s == 2);
  SetReadOnly(1046, locked || s == 2);
  // ApplyProtection has enabled this list for any unprotected record; here it is limited to
  // sources 0 and 1.
  SetEnabledControl(1043, !locked && (s == 0 || s == 1));
  SetShown({1298}, !modelled);
  SetShown({1296, 1044, 1099, 1297, 1045, 1100, kTypeLabel, 1048, 1300, 1041, 1196}, modelled);
  // Modelled values come from the model file; a protected record stays read-only either way.
  for (int id : {1045, 1042, 1044}) SetReadOnly(id, modelled || locked);
  // The edge value is hidden while a correlation works it out: source 0 with Class 2 hides it,
  // source 0 with None shows it, and a modelled source shows it whatever the correlation.
  SetShown({1294, 1042, 1109}, m_edgeCorrelation->currentIndex() == 0 || modelled);
}

void CFrameEdit::ApplyProtection() {
  m_iProtected = HasRow(m_pFrameSet) && (m_pFrameSet->m_Status & kStatusProtected) ? 1 : 0;
  const bool locked = m_iProtected != 0;
  for (int id : {1001, 1024, 1047, 1045, 1042, 1046, 1044, 1041, 1013}) SetReadOnly(id, locked);
  for (int id : {1040, 1048, 1043, 1196}) SetEnabledControl(id, !locked);
  // Depends on developer mode and not on the record, so in that mode the protection can also be
  // taken off again.
  m_protected->setEnabled(thePreferences.IsDeveloperMode());
}

void CFrameEdit::SetupCRGrid() {
  const int n = thePreferences.GetCICount();
  const int scale60 = static_cast<int>(60 * GetScreenScale());
  // One column for each humidity condition and a last one, number n, for the overall value. Row 0
  // holds the frame values and row 1 the edge values.
  m_grid->SetNumberCols(n + 1);
  m_grid->SetNumberRows(2);
  m_grid->SetSideHeading(0, LoadResString(57347));
  m_grid->SetSideHeading(1, LoadResString(57348));
  m_grid->SetSideHeadingWidth(static_cast<int>(50 * GetScreenScale()));
  char heading[32];
  for (int i = 0; i < n; ++i) {
    // The humidity is stored as a fraction: 0.5 gives the heading "@50%RH".
    std::snprintf(heading, sizeof heading, "@%.0f%%RH", 100.0 * thePreferences.GetCIRH(i));
    m_grid->SetTopHeading(i, heading);
  }
  m_grid->SetTopHeading(n, "Overall");
  for (int i = 0; i <= n; ++i) {
    // The cells hold their finished texts ("%5.3f", "%4.1f").
    m_grid->SetColumnCode(i, kCodePlain);
    m_grid->SetColWidth(i, scale60);
  }
  m_grid->SetAllCellsBackColor(QColor(240, 240, 240));
}

// Returns 0 when the grid was filled and -1 when there is no row, no profile or no CR values; the
// caller then shows a message in place of the grid. The columns are set up again on each call, so
// they follow the current number of conditions.
int CFrameEdit::FillCRGrid() {
  m_grid->ClearAllText();
  SetupCRGrid();
  CFrameRS* rs = m_pFrameSet;
  if (!HasRow(rs)) return -1;
  std::string suffix = LoadResString(252);
  const QString note = tr("*These CR numbers are based on To and Ti as defined in the INI file.");
  // Profile 2, from the CR simulation, is preferred; profile 1, from the U-factor simulation, is
  // tried when 2 cannot be loaded. The title names the one that was found.
  if (rs->LoadTemperatureProfile(2)) {
    suffix = LoadResString(256);
    m_crNote->setText(note);
    m_crNote->show();
  } else if (rs->LoadTemperatureProfile(1)) {
    suffix = LoadResString(255);
    m_crNote->setText(note);
    m_crNote->show();
  }
  m_crGroup->setTitle(QString::fromStdString(LoadResString(254) + suffix));
  if (!rs->LoadTemperatureProfile(-1)) return -1;
  const int n = thePreferences.GetCICount();
  float frame[3] = {}, edge[3] = {};
  if (rs->GetCRValues(n, frame, edge) != 0) return -1;
  char text[32];
  float sums[2] = {0, 0};
  for (int i = 0; i < n; ++i) {
    std::snprintf(text, sizeof text, "%5.3f", frame[i]);
    m_grid->QuickSetText(i, 0, text);
    std::snprintf(text, sizeof text, "%5.3f", edge[i]);
    m_grid->QuickSetText(i, 1, text);
    sums[0] += frame[i];
    sums[1] += edge[i];
  }
  // With frame values 0.3, 0.4 and 0.5 the sum is 1.2, and 100 - 33.333332 * 1.2 is shown as 60.0.
  for (int r = 0; r < 2; ++r) {
    // The overall value weighs each condition by a third, whatever their number.
    std::snprintf(text, sizeof text, "%4.1f", 100.0f - 33.333332f * sums[r]);
    m_grid->QuickSetText(n, r, text);
  }
  m_grid->Model()->RefreshAll();
  return 0;
}

// ---- Commands -------------------------------------------------------------------------------

void CFrameEdit::OnSourceChanged() {
  CFrameRS* rs = m_pFrameSet;
  if (!HasRow(rs)) return;
  const int a = m_source->currentIndex();
  const int s = rs->m_Source;
  const auto modelled = [](int v) { return v == 2 || v == 3; };
  // Going from a modelled source to a typed one sets the correlation back to None. The list is
  // changed along with the record because UpdateSourceControls reads the list to decide whether
  // the edge value is shown.
  if (modelled(s) && !modelled(a)) {
    rs->m_EdgeCorrelation = 0;
    rs->UpdateAssignedField(&rs->m_EdgeCorrelation, true);
    m_edgeCorrelation->setCurrentIndex(0);
  }
  // Done while the record still has source 2. Afterwards s keeps the old source, so the comparison
  // in the next line is not affected.
  if (s == 2 && a != s) rs->DeleteCRResults();
  if (a >= 0 && a != s) rs->SetSource(static_cast<std::int16_t>(a));
  m_iSource = a;
  UpdateSourceControls();
}

void CFrameEdit::OnTypeChanged() {
  const int sel = m_type->currentIndex();
  m_iType = sel;
  // Qt sends activated even when the user picks the entry already selected; the comparison keeps
  // that from changing the record.
  if (HasRow(m_pFrameSet) && sel >= 0 && sel != m_pFrameSet->m_Type) m_pFrameSet->SetType(static_cast<std::int16_t>(sel));
}

void CFrameEdit::OnEdgeCorrelationChanged() {
  CFrameRS* rs = m_pFrameSet;
  const int sel = m_edgeCorrelation->currentIndex();
  if (HasRow(rs) && sel >= 0) {
    BeginEdit(rs);
    rs->m_EdgeCorrelation = static_cast<std::int16_t>(sel);
    rs->MarkFieldDirty(&rs->m_EdgeCorrelation, true);
  }
  // Shows or hides the edge-of-glass value to match the new choice.
  UpdateSourceControls();
}

void CFrameEdit::OnProtected() {
  CFrameRS* rs = m_pFrameSet;
  if (!HasRow(rs)) return;
  BeginEdit(rs);
  if (m_protected->isChecked()) rs->m_Status |= kStatusProtected;
  else rs->m_Status &= ~kStatusProtected;
  rs->MarkFieldDirty(&rs->m_Status, true);
  // Reads the status bit just changed. UpdateSourceControls has to follow: taking the protection
  // off a source 2 record makes its U-factor editable here, and the next call makes it read-only
  // again.
  ApplyProtection();
  UpdateSourceControls();
}

void CFrameEdit::OnBrowse() {
  CFrameRS* rs = m_pFrameSet;
  if (!HasRow(rs) || (rs->m_Status & kStatusProtected)) return;
  FileDialogOptions options;
  options.defaultExtension = ".kld";
  options.filter = "Kalde files (*.kld)|*.kld||";
  const std::optional<std::string> path = GetUserInterface().ChooseOpenFile(options);
  if (!path) return;
  // A copy, taken before the new path goes into the record. ImportKaldeFile is given no path of
  // its own, so the record has to hold the new one before the import starts.
  const std::string previous = rs->m_Filename;
  rs->SetKaldeFilePath(*path);
  // A failed import keeps the file name the record had.
  if (rs->ImportKaldeFile(false) != 0) rs->SetTextField(&rs->m_Filename, previous, true);
  UpdateData(false);
}

void CFrameEdit::OnColor() {
  CFrameRS* rs = m_pFrameSet;
  if (!HasRow(rs) || (rs->m_Status & kStatusProtected)) return;
  const QColor chosen = QColorDialog::getColor(FromColorRef(rs->m_Color), this);
  // Cancelling the dialog gives an invalid color, and the record is left without an edit being
  // opened.
  if (!chosen.isValid()) return;
  BeginEdit(rs);
  rs->m_Color = ToColorRef(chosen);
  rs->MarkFieldDirty(&rs->m_Color, true);
  // The button paints from its own copy, which has to follow the record before the repaint is
  // requested.
  m_colorButton->m_color = rs->m_Color;
  m_colorButton->update();
}
