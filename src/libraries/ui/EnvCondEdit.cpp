/*
 * Edits one environmental-conditions record together with its four condition rows, one per tab.
 * OnGetRecordset opens the parent set and the rows, PositionRows moves the rows to the parent's
 * record, and DoDataExchange carries values between the controls and the current row. Typing in
 * most edits just marks the field; its number is read when the focus leaves, the tab changes or
 * the record is saved. List choices go into the row at once. Saving hands the four rows to
 * SaveChanges along with the parent, so commands that leave the record call OnMove first and stop
 * when it fails.
 */
#include "libraries/ui/EnvCondEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHideEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Preferences.h"
#include "base/Units.h"
#include "base/ui/DataExchange.h"
#include "base/ui/SharedControls.h"
#include "database/ui/FieldExchange.h"
#include "mainframe/MainFrameServices.h"

namespace {

// These numbers are also the keys of m_controls, and eventFilter uses them to tell which edit lost
// the focus.
enum : int {
  kID = 1002, kName = 1001, kTabs = 1200,
  kTLabel = 1202, kT = 1033, kTUnit = 1103,
  kSolarLabel = 1203, kSolar = 1036, kSolarUnit = 1105,
  kConvection = 1172, kHcLabel = 1175, kHc = 1039, kHcUnit = 1107, kFormula = 1190,
  kSpeedLabel = 1180, kSpeed = 1034, kSpeedUnit = 1104, kDirectionLabel = 1179, kDirection = 1035,
  kRadiationLabel = 1238, kRadiation = 1173, kHrLabel = 1178, kHr = 1040, kHrUnit = 1108,
  kTradLabel = 1176, kTrad = 1037, kTradUnit = 1106, kEradLabel = 1177, kErad = 1038,
  kProtected = 1236,
};
// Labels and edits are addressed as base plus index, so both ranges must stay consecutive: "c" is
// index 2, label 1183 and edit 1043.
constexpr int kCoefficientLabels = 1181;  // 1181..1188 "a".."h"
constexpr int kCoefficientEdits = 1041;   // 1041..1048

// The numeric row fields: control, decimals, quantity, range-check kind, and the column of
// table Conditions whose calculation limits they take.
struct RowField {
  int id;
  int decimals;
  int quantity;
  int check;
  const char* column;
};
// This table drives the input limits, the display formats and the read-only state. A field added
// here gets those three, but its value is carried only if ExchangeRowFields names it too.
constexpr RowField kRowFields[] = {{kT, 1, 1, 5, "T"},        {kSolar, 1, 9, 1, "RadiationFlux"}, {kHc, 3, 3, 1, "hc"},
                                   {kSpeed, 2, 4, 1, "AirSpeed"}, {kHr, 3, 3, 1, "hr"},            {kTrad, 1, 1, 5, "Trad"},
                                   {kErad, 3, 0, 3, "Erad"}};

// Under these models hc is computed from wind speed and direction and is not open to typing.
bool WindDriven(int model) { return model == kConvectionAshraeOutside || model == kConvectionKimura; }

}  // namespace

// Builds the controls only; the record sets are opened later, by OnGetRecordset.
CEnvCondEdit::CEnvCondEdit(QWidget* parent) : CF5DaoRecordView(parent) { BuildForm(); }

// m_pSet names the same object as m_set, so it is cleared before the delete and nothing that runs
// afterwards finds a dangling pointer.
CEnvCondEdit::~CEnvCondEdit() {
  m_pSet = nullptr;
  DeleteRows();
  delete m_set;
}

// Iterates by reference so that the slots themselves become null, which is what the tests
// elsewhere in the class look for.
void CEnvCondEdit::DeleteRows() {
  for (CConditionsRS*& row : m_rows) {
    delete row;
    row = nullptr;
  }
}

// Gives null for an unknown number. Indexing m_controls directly would add an empty entry instead.
QWidget* CEnvCondEdit::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

// Edits have to be made here to be committed on leaving: the event filter installed on them is
// what notices the lost focus.
QLineEdit* CEnvCondEdit::AddEdit(int id) {
  auto* edit = new QLineEdit(this);
  SetControlId(edit, id);
  edit->setMaximumWidth(120);
  edit->installEventFilter(this);
  m_controls[id] = edit;
  return edit;
}

QLabel* CEnvCondEdit::AddLabel(int id, const QString& text) {
  auto* label = new QLabel(text, this);
  SetControlId(label, id);
  m_controls[id] = label;
  return label;
}

void CEnvCondEdit::BuildForm() {
  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("ID:"), this));
  AddEdit(kID)->setReadOnly(true);
  static_cast<QLineEdit*>(m_controls[kID])->setMaximumWidth(80);
  head->addWidget(m_controls[kID]);
  head->addWidget(new QLabel(QStringLiteral("Name:"), this));
  QLineEdit* name = AddEdit(kName);
  // Lifts the 120-pixel limit that AddEdit has just set.
  name->setMaximumWidth(QWIDGETSIZE_MAX);
  name->setMinimumWidth(300);
  head->addWidget(name, 1);
  m_protected = new QCheckBox(QStringLiteral("Protected"), this);
  SetControlId(m_protected, kProtected);
  m_controls[kProtected] = m_protected;
  head->addWidget(m_protected);
  top->addLayout(head);

  m_tabs = new CTabCtrlEx(this);
  SetControlId(m_tabs, kTabs);
  // Room below the unselected tabs' texts, which sit on the tab's lower edge.
  // The whole tab is drawn from the sheet: padding alone leaves the style's tab shapes with
  // dark edges between the tabs.
  m_tabs->setStyleSheet(QStringLiteral(
      "QTabBar::tab { padding: 4px 12px 6px 12px; border: 1px solid palette(mid); border-bottom: none;"
      " border-top-left-radius: 3px; border-top-right-radius: 3px; background: palette(button); margin-top: 2px; }"
      "QTabBar::tab:selected { background: palette(base); margin-top: 0px; }"));
  m_controls[kTabs] = m_tabs;
  top->addWidget(m_tabs);

  auto* page = new QGridLayout;
  int r = 0;
  // A unitId of 0 means a row without a unit. The labels start empty and get their texts from
  // UpdateConditionControls and SetUnitsAndFormats.
  const auto row = [&](int labelId, int editId, int unitId) {
    page->addWidget(AddLabel(labelId, QString()), r, 0);
    page->addWidget(AddEdit(editId), r, 1);
    if (unitId) page->addWidget(AddLabel(unitId, QString()), r, 2);
    ++r;
  };
  row(kTLabel, kT, kTUnit);
  row(kSolarLabel, kSolar, kSolarUnit);

  auto* convectionBox = new QGroupBox(QStringLiteral("Convection"), this);
  auto* conv = new QGridLayout(convectionBox);
  conv->addWidget(new QLabel(QStringLiteral("Model:"), convectionBox), 0, 0);
  m_convection = new QComboBox(convectionBox);
  // The list position serves directly as the model number in OnConvectionModelChanged and
  // DoDataExchange, so the models must be added in number order without gaps.
  for (int m = kConvectionAshraeOutside; m <= kConvectionKimura; ++m) m_convection->addItem(QString::fromUtf8(ConvectionModelText(m)));
  // Custom coefficients (model 6) are no choice of the list; a row that has them says so in
  // the list's place instead of showing it empty.
  m_convection->setPlaceholderText(QStringLiteral("Custom convection coefficients"));
  SetControlId(m_convection, kConvection);
  m_controls[kConvection] = m_convection;
  conv->addWidget(m_convection, 0, 1, 1, 2);
  // AddLabel and AddEdit make children of the form, so each control is moved into the group box
  // before it joins that box's layout.
  const auto convRow = [&](int rowIndex, int labelId, int editId, int unitId) {
    QLabel* l = AddLabel(labelId, QString());
    l->setParent(convectionBox);
    conv->addWidget(l, rowIndex, 0);
    QLineEdit* e = AddEdit(editId);
    e->setParent(convectionBox);
    conv->addWidget(e, rowIndex, 1);
    if (unitId) {
      QLabel* u = AddLabel(unitId, QString());
      u->setParent(convectionBox);
      conv->addWidget(u, rowIndex, 2);
    }
  };
  convRow(1, kHcLabel, kHc, kHcUnit);
  SetLabel(kHcLabel, "hc:");
  convRow(2, kSpeedLabel, kSpeed, kSpeedUnit);
  QLabel* directionLabel = AddLabel(kDirectionLabel, QString());
  directionLabel->setParent(convectionBox);
  conv->addWidget(directionLabel, 3, 0);
  m_direction = new QComboBox(convectionBox);
  // The positions 0 and 1 are the values stored in m_AirDirection.
  m_direction->addItem(QString::fromUtf8(WindDirectionText(0)));
  m_direction->addItem(QString::fromUtf8(WindDirectionText(1)));
  SetControlId(m_direction, kDirection);
  m_controls[kDirection] = m_direction;
  conv->addWidget(m_direction, 3, 1);
  // The custom coefficients a to h, in two rows of four pairs.
  QLabel* formula = AddLabel(kFormula, QStringLiteral("Custom convection coefficients"));
  formula->setParent(convectionBox);
  conv->addWidget(formula, 4, 0, 1, 3);
  for (int i = 0; i < 8; ++i) {
    QLabel* l = AddLabel(kCoefficientLabels + i, QString(QChar('a' + i)));
    l->setParent(convectionBox);
    QLineEdit* e = AddEdit(kCoefficientEdits + i);
    e->setParent(convectionBox);
    e->setMaximumWidth(80);
  }
  m_coefficients = new QVBoxLayout;
  // Must follow the loop above, because it takes the coefficient labels and edits out of
  // m_controls.
  LayoutCoefficients();
  conv->addLayout(m_coefficients, 5, 0, 1, 3);
  conv->setColumnMinimumWidth(2, 90);
  page->addWidget(convectionBox, r++, 0, 1, 3);

  auto* radiationBox = new QGroupBox(QStringLiteral("Radiation"), this);
  // Kept as a member so that UpdateConditionControls can hide the whole group at once.
  m_radiationBox = radiationBox;
  auto* rad = new QGridLayout(radiationBox);
  QLabel* radiationLabel = AddLabel(kRadiationLabel, QString());
  radiationLabel->setParent(radiationBox);
  rad->addWidget(radiationLabel, 0, 0);
  m_radiation = new QComboBox(radiationBox);
  m_radiation->addItem(QString::fromUtf8(RadiationModelText(0)));
  m_radiation->addItem(QString::fromUtf8(RadiationModelText(1)));
  SetControlId(m_radiation, kRadiation);
  m_controls[kRadiation] = m_radiation;
  rad->addWidget(m_radiation, 0, 1, 1, 2);
  // The last row has 0 in place of a unit label, since an emissivity is a plain ratio.
  const std::array<std::array<int, 3>, 3> radRows = {{{kHrLabel, kHr, kHrUnit}, {kTradLabel, kTrad, kTradUnit}, {kEradLabel, kErad, 0}}};
  for (int i = 0; i < 3; ++i) {
    QLabel* l = AddLabel(radRows[i][0], QString());
    l->setParent(radiationBox);
    rad->addWidget(l, i + 1, 0);
    QLineEdit* e = AddEdit(radRows[i][1]);
    e->setParent(radiationBox);
    rad->addWidget(e, i + 1, 1);
    if (radRows[i][2]) {
      QLabel* u = AddLabel(radRows[i][2], QString());
      u->setParent(radiationBox);
      rad->addWidget(u, i + 1, 2);
    }
  }
  rad->setColumnMinimumWidth(2, 90);
  page->addWidget(radiationBox, r++, 0, 1, 3);
  page->setColumnMinimumWidth(0, 190);
  page->setColumnMinimumWidth(2, 90);
  page->setRowStretch(r, 1);
  auto* pageRow = new QHBoxLayout;
  pageRow->addLayout(page);
  pageRow->addStretch(1);
  top->addLayout(pageRow, 1);

  auto* commands = new QHBoxLayout;
  const std::pair<int, const char*> buttons[5] = {{1159, "&New"}, {1160, "&Copy"}, {1061, "&Delete"}, {1162, "&Save"}, {5, "&List"}};
  for (auto [id, text] : buttons) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    SetControlId(b, id);
    m_controls[id] = b;
    commands->addWidget(b);
  }
  commands->addStretch();
  top->addLayout(commands);

  // New and Copy leave the shown record: its condition rows are saved (or discarded) with it.
  connect(static_cast<QPushButton*>(m_controls[1159]), &QPushButton::clicked, this, [this] {
    if (OnMove(0)) OnNewRecord();
  });
  connect(static_cast<QPushButton*>(m_controls[1160]), &QPushButton::clicked, this, [this] {
    if (OnMove(0)) OnCopyRecord();
  });
  connect(static_cast<QPushButton*>(m_controls[1061]), &QPushButton::clicked, this, [this] { OnDeleteRecord(); });
  connect(static_cast<QPushButton*>(m_controls[1162]), &QPushButton::clicked, this, [this] {
    // SayStored is reached only when the database accepts writing and the save has succeeded.
    if (!SaveRefusedOnReadOnly() && SaveRecord()) SayStored();
  });
  connect(static_cast<QPushButton*>(m_controls[5]), &QPushButton::clicked, this, [this] { OnList(); });
  // activated reports user choices only. DoDataExchange can therefore set these lists while
  // loading without marking the row as changed.
  connect(m_convection, &QComboBox::activated, this, [this](int m) { OnConvectionModelChanged(m); });
  connect(m_radiation, &QComboBox::activated, this, [this](int m) { OnRadiationModelChanged(m); });
  connect(m_direction, &QComboBox::activated, this, [this](int d) { OnWindDirectionChanged(d); });
  // clicked is not sent by setChecked, so ApplyProtection can update the box without starting an
  // edit.
  connect(m_protected, &QCheckBox::clicked, this, [this](bool on) { OnProtected(on); });
  // currentChanged is also sent for changes made by code, which is how SelectTab reaches
  // OnTabChanged.
  connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { OnTabChanged(tab); });
  // The speed has a handler of its own because the film coefficient follows it with each
  // keystroke.
  connect(static_cast<QLineEdit*>(m_controls[kSpeed]), &QLineEdit::textEdited, this, [this] { OnWindSpeedChanged(); });
  connect(name, &QLineEdit::textEdited, this, [this] {
    // The name belongs to the parent record, so the edit is started on m_set and not on a
    // condition row. The text itself is read when the field is committed.
    if (m_set && m_set->IsOpen() && !m_set->IsEOF()) {
      if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
      m_set->SetFieldDirty(&m_set->m_Name, true);
    }
  });
  // Each number the calculation reads is accepted within the calculation's limits.
  for (const RowField& f : kRowFields) SetCalcInputLimit(m_controls[f.id], "Conditions", f.column);
  // Typing marks the row's field; the value is read when the field is committed.
  const std::pair<int, float CConditionsRS::*> marks[] = {
      {kT, &CConditionsRS::m_T},       {kSolar, &CConditionsRS::m_RadiationFlux}, {kTrad, &CConditionsRS::m_Trad},
      {kErad, &CConditionsRS::m_Erad}, {kHc, &CConditionsRS::m_hc},               {kHr, &CConditionsRS::m_hr}};
  // The member pointer is applied to the current row at the moment of typing, so one connection
  // serves the four tabs and rows that are created anew. The copy f is needed because C++17 does
  // not let a lambda capture a structured binding directly.
  for (auto [id, field] : marks)
    connect(static_cast<QLineEdit*>(m_controls[id]), &QLineEdit::textEdited, this, [this, f = field] {
      if (CurrentRow()) MarkRowDirty(&(CurrentRow()->*f), false);
    });
  for (int i = 0; i < 8; ++i)
    connect(static_cast<QLineEdit*>(m_controls[kCoefficientEdits + i]), &QLineEdit::textEdited, this, [this, i] {
      if (CurrentRow()) MarkRowDirty(&CurrentRow()->m_C[i], false);
    });
}

// Commits an edit when it loses the focus: the name to the parent record, the other fields to the
// current row. Nothing is committed while theCommitGuard or m_bSaving is set, so a focus change
// during such work does not start a second commit. The event goes on to the base class in either
// case, so a refused value is recorded in m_bValidationFailed but not held by this filter.
bool CEnvCondEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && m_set && !theCommitGuard && !m_bSaving) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      const int id = edit->property("fenrikControlId").toInt();
      if (id == kName) {
        CommitField(id);
      } else if (id != kID && CurrentRow()) {
        if (!CommitField(id, CurrentRow())) m_bValidationFailed = true;
      }
    }
  }
  return CF5DaoRecordView::eventFilter(watched, event);
}

void CEnvCondEdit::hideEvent(QHideEvent* event) {
  // A minimised main window hides nothing for good.
  if (!event->spontaneous() && m_set && m_set->IsOpen() && !m_set->IsEOF() && !m_set->IsBOF()) {
    // With m_reload set, the next OnGetRecordset discards the sets and opens them again, so
    // changes made to the tables while the view was hidden are picked up.
    SetCurrentID(m_set->GetID());
    m_reload = true;
  }
  CF5DaoRecordView::hideEvent(event);
}

// ---- Record sets ------------------------------------------------------------------------------

CF5DaoRecordset* CEnvCondEdit::OnGetRecordset() {
  // With m_lCurrentID at 12 and the set on record 4, 12 is kept; with m_lCurrentID at -1, 4 is
  // kept; with no current record either, -1.
  if (m_reload && m_set) {
    // A record chosen meanwhile (in the list) comes before the one shown last.
    m_keptID = m_set->m_lCurrentID >= 0                                  ? m_set->m_lCurrentID
               : m_set->IsOpen() && !m_set->IsEOF() && !m_set->IsBOF() ? m_set->GetID()
                                                                         : -1;
    // The pointer is cleared before its object is deleted. The rows have to go too, since the loop
    // further down fills the four slots without looking at what they hold.
    m_pSet = nullptr;
    delete m_set;
    m_set = nullptr;
    DeleteRows();
  }
  m_reload = false;
  m_bRecreateRecordset = false;
  // Repeated calls get the set that exists; only a reload leads past this line again.
  if (m_set) return m_set;
  m_set = new CEnvCondRS();
  m_set->m_lCurrentID = m_keptID;
  m_set->Open();
  // With no record to stand on, the set is closed, CopyRecord is asked for a record with ID 1, and
  // the set is opened again at it. The rows are created after this, which CopyRecord allows for by
  // testing each slot.
  if (m_set->IsEOF()) {
    m_set->Close();
    CopyRecord(-1, 1, false);
    m_set->m_lCurrentID = 1;
    m_set->Open();
  }
  for (CConditionsRS*& row : m_rows) {
    row = new CConditionsRS();
    row->Open();
  }
  m_pSet = m_set;
  PositionRows();
  return m_set;
}

void CEnvCondEdit::PositionRows() {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF() || m_set->IsBOF()) return;
  // The row index is the tab number. Indexes 1 and 3 are the outside conditions and 0 and 2 the
  // inside ones, as UpdateConditionControls labels them.
  for (int i = 0; i < 4; ++i) {
    CConditionsRS* row = m_rows[i];
    if (!row) continue;
    // A pending change of this record's row stays; one of another record's row is dropped.
    if (row->GetEditMode() != fenrik::dao::dbEditNone) {
      if (row->m_ParentID == m_set->m_ID) continue;
      row->CancelUpdate();
    }
    row->FindIndex(m_set->m_ID, i, true);
  }
}

void CEnvCondEdit::OnInitialUpdate() {
  // Makes OnGetRecordset replace a set left from an earlier run instead of returning it.
  m_reload = true;
  OnGetRecordset();
  SetUnitsAndFormats();
  // The tabs are added on the first run only; a later run finds them in place.
  if (m_tabs->count() == 0)
    for (int i = 0; i < 4; ++i) m_tabs->addTab(QString::fromStdString(ConditionRowText(i)));
  CF5DaoRecordView::OnInitialUpdate();
  UpdateData(false);
}

// Passes the four rows as children, so that pending changes on any tab are dealt with together
// with the parent record. New, Copy and List go on only when this returns true.
bool CEnvCondEdit::OnMove(unsigned nIDMove) {
  fenrik::dao::DaoRecordset* children[4] = {m_rows[0], m_rows[1], m_rows[2], m_rows[3]};
  return SaveChanges(nIDMove, true, 4, children, [] {}, [] {});
}

void CEnvCondEdit::OnList() {
  // With the four rows: a change typed on a tab is not lost on the way to the list.
  if (!OnMove(0)) return;
  if (MainFrameServices* frame = GetMainFrameServices()) frame->ShowListView(m_set ? m_set->GetID() : -1, true);
}

// Saves parent and rows as OnMove does, but passes false where OnMove passes true, then clears the
// change marks and shows the record again. A null field pointer addresses all fields of a set.
// When the save fails the marks and the typed texts stay as they are.
bool CEnvCondEdit::SaveRecord() {
  fenrik::dao::DaoRecordset* children[4] = {m_rows[0], m_rows[1], m_rows[2], m_rows[3]};
  if (!SaveChanges(0, false, 4, children, [] {}, [] {})) return false;
  // The change marks go; Null fields stay Null.
  if (m_set) m_set->SetFieldDirty(nullptr, false);
  for (CConditionsRS* row : m_rows)
    if (row) row->SetFieldDirty(nullptr, false);
  UpdateData(false);
  return true;
}

// Copies the parent record, takes the protection off the copy and replaces its four condition rows
// with copies of the source's. Returns the ID of the copy, or -1 when the parent could not be
// copied, in which case the rows are not touched.
std::int32_t CEnvCondEdit::CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) {
  CEnvCondRS source;
  CEnvCondRS copy;
  const std::int32_t id = copy.CopyRecord(&source, srcID, newID, overwrite);
  if (id < 0) return -1;
  copy.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, copy.GetDefaultSQL(false));
  // A copy of a protected record can be edited: that one bit is cleared and the other status bits
  // are kept.
  if (copy.FindID(id) && (copy.m_Status & kStatusProtected)) {
    copy.Edit();
    copy.m_Status &= ~kStatusProtected;
    copy.MarkFieldDirty(&copy.m_Status, true);
    copy.Update();
  }
  copy.Close();
  // The row sets of the view may sit on the rows about to be replaced.
  for (CConditionsRS* row : m_rows)
    if (row && row->GetEditMode() != fenrik::dao::dbEditNone) row->CancelUpdate();
  // Rows already stored under this ID go first, so that each index from 0 to 3 ends up with one
  // row.
  DeleteConditionRows(id);
  for (int i = 0; i < 4; ++i) {
    CConditionsRS from;
    CConditionsRS to;
    to.CopyListRow(&from, srcID, id, i);
  }
  // The view's sets may still hold rows that were just deleted. After the requery, PositionRows
  // brings them back to the shown record at the next load.
  for (CConditionsRS* row : m_rows)
    if (row) row->Requery();
  return id;
}

// ---- Marks and handlers -----------------------------------------------------------------------

void CEnvCondEdit::MarkRowDirty(void* field, bool stamp) {
  // Starts an edit on the current row if none is open, then marks the field. Handlers that store a
  // value pass stamp as true; those that merely note typing pass false and leave the value to the
  // commit. A set without a current record is left alone.
  CConditionsRS* row = CurrentRow();
  if (!row || !row->IsOpen() || row->IsEOF() || row->IsBOF()) return;
  if (row->GetEditMode() == fenrik::dao::dbEditNone) row->Edit();
  if (stamp) row->MarkFieldDirty(field, true);
  else row->SetFieldDirty(field, true);
}

void CEnvCondEdit::OnConvectionModelChanged(int model) {
  CConditionsRS* row = CurrentRow();
  if (!row) return;
  m_convectionModel = model;
  // The row is set before the two updates, because both read the model from the row and not from
  // m_convectionModel.
  row->m_ConvectionModel = model;
  MarkRowDirty(&row->m_ConvectionModel, true);
  UpdateFilmCoefficient();
  UpdateConditionControls();
}

// No film coefficient is computed here, since it depends on speed, direction and convection model
// alone.
void CEnvCondEdit::OnRadiationModelChanged(int model) {
  CConditionsRS* row = CurrentRow();
  if (!row) return;
  m_radiationModel = model;
  row->m_RadiationModel = model;
  MarkRowDirty(&row->m_RadiationModel, true);
  UpdateConditionControls();
}

// The direction enters the film coefficient, so that is computed again at once; which controls are
// visible does not depend on it.
void CEnvCondEdit::OnWindDirectionChanged(int direction) {
  CConditionsRS* row = CurrentRow();
  if (!row) return;
  m_windDirection = direction;
  row->m_AirDirection = static_cast<std::int16_t>(direction);
  MarkRowDirty(&row->m_AirDirection, true);
  UpdateFilmCoefficient();
}

void CEnvCondEdit::OnWindSpeedChanged() {
  CConditionsRS* row = CurrentRow();
  if (!row) return;
  float speed = 0;
  // Text that does not parse yet, such as a half-typed number, leaves the row's speed and film
  // coefficient at their last values. The field is still marked, so the later commit will examine
  // the text.
  if (ParseUnitEdit(static_cast<QLineEdit*>(m_controls[kSpeed]), &speed, 4)) {
    MarkRowDirty(&row->m_AirSpeed, true);
    row->m_AirSpeed = speed;
    UpdateFilmCoefficient();
  } else {
    MarkRowDirty(&row->m_AirSpeed, false);
  }
}

void CEnvCondEdit::OnProtected(bool on) {
  if (!m_set) return;
  if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
  // Sets or clears the one bit and keeps the others. ApplyProtection then reads it from m_set, so
  // the controls follow before anything is saved.
  m_set->m_Status = on ? (m_set->m_Status | kStatusProtected) : (m_set->m_Status & ~kStatusProtected);
  m_set->MarkFieldDirty(&m_set->m_Status, true);
  ApplyProtection();
}

// The change runs through the tab control's signal into OnTabChanged, which may refuse it. m_tab
// then still holds the old number and the result is false.
bool CEnvCondEdit::SelectTab(int tab) {
  if (tab == m_tab) return true;
  m_tabs->setCurrentIndex(tab);
  return m_tab == tab;
}

// Returns true when the tab must not be left, that is, when reading the controls failed.
bool CEnvCondEdit::OnTabChanging() {
  m_bValidationFailed = false;
  // An open edit alone is not enough; at least one field has to be marked as changed.
  const auto pending = [](fenrik::dao::DaoRecordset* rs) {
    return rs && rs->IsOpen() && rs->GetEditMode() != fenrik::dao::dbEditNone && rs->IsFieldDirty(nullptr);
  };
  // A focused edit with typed text commits it, as when the focus leaves it.
  auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  // isModified is set by typing and cleared by setText, so an edit that merely has the focus does
  // not cause a read.
  const bool typedHere = focused && isAncestorOf(focused) && focused->isModified();
  // UpdateData runs only if there is something to read, so switching tabs without changes cannot
  // be held up by validation.
  if ((typedHere || pending(m_set) || pending(CurrentRow())) && !UpdateData(true)) m_bValidationFailed = true;
  return m_bValidationFailed;
}

void CEnvCondEdit::LayoutCoefficients() {
  // UpdateConditionControls calls this at each update; once the two rows are in place the count is
  // 2 and the call ends here.
  if (!m_coefficients || m_coefficients->count() > 0) return;
  m_coefficients->setSpacing(2);
  // The first line takes indexes 0 to 3, "a" to "d"; the second starts at 4, so its labels are
  // 1185 to 1188.
  for (int rowStart : {0, 4}) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    for (int i = rowStart; i < rowStart + 4; ++i) {
      if (i > rowStart) row->addSpacing(10);
      row->addWidget(m_controls[kCoefficientLabels + i]);
      row->addSpacing(2);
      row->addWidget(m_controls[kCoefficientEdits + i]);
    }
    row->addStretch(1);
    m_coefficients->addLayout(row);
  }
}

void CEnvCondEdit::OnTabChanged(int tab) {
  if (tab < 0 || tab > 3 || tab == m_tab) return;
  // What was typed on the tab being left is read first; a refused value keeps the tab.
  if (OnTabChanging()) {
    // The blocker keeps the step back to the old tab from being announced as another change.
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(m_tab);
    return;
  }
  // m_tab changes before the load, so the controls are filled for the new tab. m_skip makes that
  // one load leave out PositionRows, as the parent record has not moved.
  m_tab = tab;
  m_skip = true;
  UpdateData(false);
}

// ---- Shown controls ---------------------------------------------------------------------------

void CEnvCondEdit::SetUnitsAndFormats() {
  // Runs at each load as well as at the start, so the edits have their formats before values are
  // written into them.
  for (const RowField& f : kRowFields) SetDialogFormat(this, f.id, f.decimals, f.quantity, f.check);
  for (int i = 0; i < 8; ++i) SetDialogFormat(this, kCoefficientEdits + i, 3, 0, 0);
  // Each label takes the quantity number its edit has in kRowFields, such as 4 for the speed. If
  // the two differed, a number would stand beside the wrong unit.
  const std::pair<int, int> units[] = {{kSolarUnit, 9}, {kTUnit, 1}, {kTradUnit, 1}, {kSpeedUnit, 4}, {kHcUnit, 3}, {kHrUnit, 3}};
  for (auto [id, q] : units) SetUnitLabel(m_controls[id], q);
}

void CEnvCondEdit::Show(int id, bool shown) {
  // Unknown numbers are ignored, so a caller can pass a list of IDs without checking them.
  if (QWidget* w = Control(id)) w->setVisible(shown);
}

void CEnvCondEdit::SetLabel(int id, const char* text) {
  if (auto* l = qobject_cast<QLabel*>(Control(id))) l->setText(QString::fromUtf8(text));
}

void CEnvCondEdit::UpdateConditionControls() {
  // Without a current row both models count as 0, which gives the controls a defined state.
  CConditionsRS* row = CurrentRow();
  const int m = row ? row->m_ConvectionModel : 0;
  const int radiationModel = row ? row->m_RadiationModel : 0;
  // Tabs 1 and 3 show outside conditions, tabs 0 and 2 inside ones.
  const bool outside = (m_tab % 2) == 1;
  if (outside) {
    SetLabel(kTLabel, "Outside Air Temperature");
    SetLabel(kSolarLabel, "Direct Solar Radiation");
    SetLabel(kSpeedLabel, "Outside Wind Speed");
    SetLabel(kDirectionLabel, "Wind Direction");
    SetLabel(kTradLabel, "Effective Sky Temperature");
    SetLabel(kEradLabel, "Effective Sky Emissivity");
  } else {
    // The solar label is not set on the inside tabs, because its row is shown on tab 3 alone.
    SetLabel(kTLabel, "Inside Air Temperature");
    SetLabel(kSpeedLabel, "Inside Air Velocity");
    SetLabel(kDirectionLabel, "Air Direction");
    SetLabel(kTradLabel, "Effective Room Temperature");
    SetLabel(kEradLabel, "Effective Room Emissivity");
  }
  for (int id : {kSolarLabel, kSolar, kSolarUnit}) Show(id, m_tab == 3);
  for (int id : {kSpeedLabel, kSpeed, kSpeedUnit, kDirectionLabel, kDirection}) Show(id, WindDriven(m));
  // hc is shown both where it is typed and where it is computed; the read-only state below
  // separates the two.
  const bool hcShown = WindDriven(m) || m == kConvectionFixedConvective || m == kConvectionFixedCombined;
  for (int id : {kHcLabel, kHc, kHcUnit}) Show(id, hcShown);
  const bool isProtected = m_set && (m_set->m_Status & kStatusProtected);
  // During a load this runs after ApplyProtection, which sets the read-only state by protection
  // alone. Protection is therefore tested again here, or this line would open the field of a
  // protected record.
  static_cast<QLineEdit*>(m_controls[kHc])->setReadOnly(WindDriven(m) || isProtected);
  SetLabel(kHcLabel, m == kConvectionFixedCombined ? "Combined coef." : "Convection Coef.");
  const bool custom = m == kConvectionCustom;
  Show(kFormula, custom);
  // The loop goes over eight pairs but shows "a" to "g"; index 7, "h", stays hidden under the
  // custom model too.
  for (int i = 0; i < 8; ++i) {
    Show(kCoefficientLabels + i, custom && i < 7);
    Show(kCoefficientEdits + i, custom && i < 7);
  }
  LayoutCoefficients();
  // The combined coefficient holds the radiation too: the radiation group has nothing to show.
  m_radiationBox->setVisible(m != kConvectionFixedCombined);
  if (m == kConvectionFixedCombined) {
    Show(kRadiation, false);
    SetLabel(kRadiationLabel, "");
    for (int id : {kTradLabel, kTrad, kTradUnit, kEradLabel, kErad}) Show(id, false);
  } else {
    Show(kRadiation, true);
    SetLabel(kRadiationLabel, "Model");
    // Radiation model 0 uses the effective temperature and emissivity, model 1 the linear
    // coefficient, so the two groups of controls replace each other.
    for (int id : {kTradLabel, kTrad, kTradUnit, kEradLabel, kErad}) Show(id, radiationModel == 0);
  }
  SetLabel(kHrLabel, "Linear Radiation Coef.");
  for (int id : {kHrLabel, kHr, kHrUnit}) Show(id, m != kConvectionFixedCombined && radiationModel == 1);
}

void CEnvCondEdit::UpdateFilmCoefficient() {
  CConditionsRS* row = CurrentRow();
  // Under the other models hc is a stored or typed value, which must not be overwritten.
  if (!row || !WindDriven(row->m_ConvectionModel)) return;
  const int code = row->m_ConvectionModel == kConvectionKimura ? -3 : 0;
  // Computed, not entered: it is stored only together with another change of the row.
  row->m_hc = static_cast<float>(CalcFilmCoefficient(row->m_AirSpeed, row->m_AirDirection, code));
  // Looks up the format that SetUnitsAndFormats registered, so that method has to run before the
  // first call; OnInitialUpdate and DoDataExchange both see to it.
  const CDialogFormat* f = theDialogFormats.Find(DialogHandleOf(this), kHc);
  static_cast<QLineEdit*>(m_controls[kHc])->setText(QString::fromUtf8(FormatValue(row->m_hc, f->decimals, 3, 0)));
}

void CEnvCondEdit::ApplyProtection() {
  // Without a current record the form counts as unprotected.
  const bool isProtected = m_set && m_set->IsOpen() && !m_set->IsEOF() && (m_set->m_Status & kStatusProtected);
  m_protected->setChecked(isProtected);
  for (const RowField& f : kRowFields) static_cast<QLineEdit*>(m_controls[f.id])->setReadOnly(isProtected);
  for (int i = 0; i < 8; ++i) static_cast<QLineEdit*>(m_controls[kCoefficientEdits + i])->setReadOnly(isProtected);
  static_cast<QLineEdit*>(m_controls[kName])->setReadOnly(isProtected);
  for (QComboBox* list : {m_convection, m_radiation, m_direction}) list->setEnabled(!isProtected);
  // Outside developer mode the box shows the protection but cannot be changed.
  m_protected->setEnabled(thePreferences.IsDeveloperMode());
}

// ---- Exchange ---------------------------------------------------------------------------------

void CEnvCondEdit::ExchangeRowFields(CDataExchange* pDX, CConditionsRS& row) {
  // The direction of transfer comes from pDX. Hidden controls take part as well, so values that
  // the chosen models do not show are carried along with the others.
  DDX_FieldUnitFloat(pDX, kT, row.m_T, &row);
  DDX_FieldUnitFloat(pDX, kSolar, row.m_RadiationFlux, &row);
  DDX_FieldUnitFloat(pDX, kHc, row.m_hc, &row);
  DDX_FieldUnitFloat(pDX, kSpeed, row.m_AirSpeed, &row);
  DDX_FieldUnitFloat(pDX, kHr, row.m_hr, &row);
  DDX_FieldUnitFloat(pDX, kTrad, row.m_Trad, &row);
  DDX_FieldUnitFloat(pDX, kErad, row.m_Erad, &row);
  for (int i = 0; i < 8; ++i) DDX_FieldUnitFloat(pDX, kCoefficientEdits + i, row.m_C[i], &row);
}

void CEnvCondEdit::DoDataExchange(CDataExchange* pDX) {
  // Without a current record there is nothing to exchange, and the controls keep what they show.
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF() || m_set->IsBOF()) return;
  if (!pDX->m_bSaveAndValidate) {
    // The flag from OnTabChanged serves for a single load and is cleared here, so the next one
    // positions the rows again.
    if (m_skip) m_skip = false;
    else PositionRows();
    CConditionsRS* row = CurrentRow();
    m_convectionModel = row ? row->m_ConvectionModel : -1;
    m_radiationModel = row ? row->m_RadiationModel : -1;
    m_windDirection = row ? row->m_AirDirection : -1;
    ApplyProtection();
    SetUnitsAndFormats();
    // A model number past the end of the list, as with custom coefficients, becomes -1, at which
    // the combo box shows its placeholder text.
    m_convection->setCurrentIndex(m_convectionModel >= 0 && m_convectionModel < m_convection->count() ? m_convectionModel : -1);
    m_radiation->setCurrentIndex(m_radiationModel >= 0 && m_radiationModel < 2 ? m_radiationModel : -1);
    m_direction->setCurrentIndex(m_windDirection >= 0 && m_windDirection < 2 ? m_windDirection : -1);
  }
  DDX_FieldTextLong(pDX, kID, m_set->m_ID, m_set);
  DDX_FieldTextString(pDX, kName, m_set->m_Name, m_set);
  // The name and ID above belong to the parent record and are exchanged even when the current row
  // has no record.
  if (CConditionsRS* row = CurrentRow(); row && row->IsOpen() && !row->IsEOF() && !row->IsBOF()) {
    ExchangeRowFields(pDX, *row);
    // The computed film coefficient goes in together with any other change of its row.
    if (pDX->m_bSaveAndValidate && WindDriven(row->m_ConvectionModel) && row->GetEditMode() != fenrik::dao::dbEditNone &&
        row->IsFieldDirty(nullptr))
      row->SetFieldDirty(&row->m_hc, true);
  }
  if (!pDX->m_bSaveAndValidate) {
    // Both calls follow the exchange, which has just put the stored hc into its edit; under a
    // wind-driven model the computed value then replaces it.
    UpdateConditionControls();
    UpdateFilmCoefficient();
  }
}
