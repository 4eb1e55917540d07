/*
 * Edits one pillar record at a time through a record set the caller owns. DoDataExchange moves
 * values both ways between the set's fields and the controls: LoadControls fills the controls, and
 * StoreCurrent reads them back and updates the row. While the dialog is in use an Edit or AddNew
 * stays open on the set, and m_adding tells the two apart. Each button therefore first stores or
 * cancels that open edit, then requeries, finds its row again and, unless the dialog closes, opens
 * the next edit.
 */
#include "libraries/ui/GapPillarEditDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <ctime>

#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "base/ui/DataExchange.h"
#include "database/ui/FieldExchange.h"
#include "libraries/GapRS.h"

namespace {
enum : int { kID = 1002, kName = 1428, kType = 1000, kRadius = 1425, kSpacing = 1426, kManufacturer = 1429, kComment = 1430 };
}

// Only builds the controls; no record is read until OnInitDialog. The typing handlers keep
// addresses of the set's fields, so the set must outlive the dialog.
CGapPillarEditDlg::CGapPillarEditDlg(CGapPillarRS* pillars, QWidget* parent) : QDialog(parent), m_set(pillars) {
  setWindowTitle(QStringLiteral("Gap Pillar Definition"));
  auto* grid = new QGridLayout(this);
  const auto addEdit = [&](int id, const char* label, int row) {
    auto* edit = new QLineEdit(this);
    SetControlId(edit, id);
    m_edits[id] = edit;
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
  };
  addEdit(kID, "ID:", 0)->setReadOnly(true);
  addEdit(kName, "Name:", 1)->setMinimumWidth(240);
  m_typeCombo = new QComboBox(this);
  grid->addWidget(new QLabel(QStringLiteral("Type:"), this), 2, 0);
  grid->addWidget(m_typeCombo, 2, 1);
  addEdit(kRadius, "Radius:", 3);
  m_radiusUnit = new QLabel(this);
  grid->addWidget(m_radiusUnit, 3, 2);
  addEdit(kSpacing, "Spacing:", 4);
  m_spacingUnit = new QLabel(this);
  grid->addWidget(m_spacingUnit, 4, 2);
  addEdit(kManufacturer, "Manufacturer:", 5);
  addEdit(kComment, "Comment:", 6);
  grid->setColumnMinimumWidth(2, 50);

  auto* buttons = new QHBoxLayout;
  const std::pair<const char*, int> labels[5] = {{"New", 1062}, {"Delete", 1061}, {"Save", 1162}, {"OK", 1}, {"Cancel", 2}};
  for (auto [text, id] : labels) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    SetControlId(b, id);
    // Without auto-default buttons, Enter pressed in an edit doesn't trigger one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, id = id] {
      switch (id) {
        case 1062: OnNew(); break;
        case 1061: OnDelete(); break;
        case 1162: OnSave(); break;
        case 1: accept(); break;
        default: reject(); break;
      }
    });
  }
  grid->addLayout(buttons, 7, 0, 1, 3);

  // Typing marks the field; its value is read when the controls are saved.
  const std::pair<int, void*> marks[5] = {{kName, &m_set->m_Name}, {kRadius, &m_set->m_Radius}, {kSpacing, &m_set->m_Spacing},
                                          {kManufacturer, &m_set->m_Manufacturer}, {kComment, &m_set->m_Comment}};
  // textEdited fires for typing but not for setText or clear, so filling the controls from the
  // record leaves its fields unmarked.
  for (auto [id, field] : marks)
    connect(m_edits[id], &QLineEdit::textEdited, this, [this, field = field] {
      if (m_set->GetEditMode() != fenrik::dao::dbEditNone) m_set->SetFieldDirty(field, true);
    });
}

QLineEdit* CGapPillarEditDlg::Edit(int id) const {
  auto it = m_edits.find(id);
  return it == m_edits.end() ? nullptr : it->second;
}

void CGapPillarEditDlg::showEvent(QShowEvent* event) {
  OnInitDialog();
  QDialog::showEvent(event);
}

// Run at the start of each exchange as well, so that the formats are in place before radius and
// spacing are converted.
void CGapPillarEditDlg::SetUnitTexts() {
  SetUnitLabel(m_radiusUnit, 6);
  SetUnitLabel(m_spacingUnit, 6);
  SetDialogFormat(this, kRadius, 3, 6, 2);
  SetDialogFormat(this, kSpacing, 3, 6, 2);
}

// Takes effect once, however often the dialog is shown. It leaves the set on a row with an edit
// open, which the typing handlers and StoreCurrent rely on.
void CGapPillarEditDlg::OnInitDialog() {
  if (m_initialised) return;
  m_initialised = true;
  SetUnitTexts();
  m_typeCombo->addItem(QStringLiteral("Circular"));
  if (!m_set->IsOpen()) m_set->Open();
  if (m_set->GetRecordCount() > 0 || !m_set->IsEOF()) {
    // Edit needs a current row, so a set standing before the first or past the last row is moved
    // onto one.
    if (m_set->IsBOF()) m_set->MoveFirst();
    if (m_set->IsEOF()) m_set->MoveLast();
  } else {
    m_set->Close();
    m_set->Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, m_set->GetDefaultSQL(false));
    CreateFirstPillar();
    m_set->Update();
    // Update doesn't make an added row the current one. The new pillar got the highest ID, so that
    // ID finds it again after the reopen.
    const std::int32_t id = m_set->GetMaxID();
    m_set->Close();
    m_set->Open();
    m_set->FindID(id);
  }
  m_set->Edit();
  LoadControls();
}

// Starts an add that the caller must finish with Update. The values are copied from the first row
// of the default query when it has one; otherwise just the ID is set.
void CGapPillarEditDlg::CreateFirstPillar() {
  const std::int32_t id = m_set->GetMaxID() + 1;
  CGapPillarRS templ;
  templ.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, templ.GetDefaultSQL(false));
  const bool hasTemplate = !templ.IsEOF();
  m_set->AddNew();
  if (hasTemplate) {
    m_set->m_Name = templ.m_Name;
    m_set->m_Type = templ.m_Type;
    m_set->m_Radius = templ.m_Radius;
    m_set->m_Spacing = templ.m_Spacing;
    m_set->m_Manufacturer = templ.m_Manufacturer;
    m_set->m_Comment = templ.m_Comment;
    m_set->m_Conductivity = templ.m_Conductivity;
    for (void* f : std::initializer_list<void*>{&m_set->m_Name, &m_set->m_Type, &m_set->m_Radius, &m_set->m_Spacing,
                                               &m_set->m_Manufacturer, &m_set->m_Comment, &m_set->m_Conductivity})
      m_set->MarkFieldDirty(f, true);
  }
  m_set->m_ID = id;
  m_set->MarkFieldDirty(&m_set->m_ID, true);
}

// Leaves the add open for the user to fill in. The new ID is one above the highest, so 12 gives
// 13.
void CGapPillarEditDlg::AddNewPillar() {
  const std::int32_t id = m_set->GetMaxID() + 1;
  m_set->AddNew();
  m_set->m_ID = id;
  m_set->MarkFieldDirty(&m_set->m_ID, true);
  // The dialog has no control for the conductivity, so a new pillar gets its value here.
  m_set->m_Conductivity = 999.0f;
  m_set->MarkFieldDirty(&m_set->m_Conductivity, true);
  m_adding = true;
}

bool CGapPillarEditDlg::LoadControls() {
  CDataExchange dx(this, false);
  DoDataExchange(&dx);
  return true;
}

void CGapPillarEditDlg::DoDataExchange(CDataExchange* pDX) {
  SetUnitTexts();
  DDX_FieldTextLong(pDX, kID, m_set->m_ID, m_set);
  DDX_FieldTextString(pDX, kName, m_set->m_Name, m_set);
  if (!pDX->m_bSaveAndValidate) {
    m_type = m_set->m_Type;
    // A stored type outside the list shows the first entry: with one entry, type 3 selects index
    // 0.
    m_typeCombo->setCurrentIndex(m_type >= 0 && m_type < m_typeCombo->count() ? m_type : 0);
  } else {
    m_type = std::max(0, m_typeCombo->currentIndex());
  }
  // The new values are checked together before either is assigned.
  if (pDX->m_bSaveAndValidate) {
    float radius = m_set->m_Radius, spacing = m_set->m_Spacing;
    DDX_UnitFloat(pDX, kRadius, radius);
    DDX_UnitFloat(pDX, kSpacing, spacing);
    // Equality passes: a radius of 0.25 accepts a spacing of 1.0 and refuses 0.9. Fail ends the
    // exchange by an exception that StoreCurrent catches.
    if (spacing < 4.0f * radius) {
      ShowMessageText("Spacing must be greater than or equal to 4 times the pillar radius.");
      pDX->Fail();
    }
  }
  DDX_FieldUnitFloat(pDX, kRadius, m_set->m_Radius, m_set);
  DDX_FieldUnitFloat(pDX, kSpacing, m_set->m_Spacing, m_set);
  DDX_FieldTextString(pDX, kManufacturer, m_set->m_Manufacturer, m_set);
  DDX_FieldTextString(pDX, kComment, m_set->m_Comment, m_set);
  if (pDX->m_bSaveAndValidate && m_type != m_set->m_Type) {
    m_set->m_Type = m_type;
    m_set->MarkFieldDirty(&m_set->m_Type, true);
  }
}

// Returns true when no edit is open. On a refused value the edit and m_adding stay as they were,
// so the user can correct the entry and try again.
bool CGapPillarEditDlg::StoreCurrent() {
  if (m_set->GetEditMode() == fenrik::dao::dbEditNone) return true;
  if (m_set->IsFieldDirty(nullptr) || m_adding) {
    CDataExchange dx(this, true);
    try {
      DoDataExchange(&dx);
    } catch (const CUserException&) {
      return false;
    }
    m_set->SetTimestamp(static_cast<std::int32_t>(std::time(nullptr)));
  }
  // Also reached when nothing was changed, which closes the open edit.
  m_set->Update();
  m_adding = false;
  return true;
}

bool CGapPillarEditDlg::OnNew() {
  if (!StoreCurrent()) return false;
  m_set->Requery();
  AddNewPillar();
  LoadControls();
  m_typeCombo->setCurrentIndex(0);
  Edit(kID)->setText(QString::number(m_set->m_ID));
  // Blanks the boxes after the load, so a new pillar starts with empty entries and just its ID
  // shown.
  for (int id : {kRadius, kSpacing, kName, kManufacturer, kComment}) Edit(id)->clear();
  return true;
}

void CGapPillarEditDlg::OnDelete() {
  // A pillar still being added has no row yet, so dropping the add is enough.
  if (m_adding) {
    m_set->CancelUpdate();
    m_adding = false;
  } else if (!m_set->IsEOF() && !m_set->IsBOF() && m_set->m_ID > 0) {
    // Copied first, because the calls below change the current row and with it m_ID.
    const std::int32_t id = m_set->m_ID;
    m_set->CancelUpdate();
    m_set->FindID(id);
    m_set->Delete();
    m_set->Requery();
    // The next pillar, or the one before when it was the last.
    if (!m_set->IsEOF() && !m_set->FindFirst("ID > " + std::to_string(id))) m_set->MoveLast();
  }
  if (m_set->IsOpen() && !m_set->IsEOF() && !m_set->IsBOF() && m_set->GetRecordCount() > 0) {
    m_set->Edit();
    LoadControls();
    return;
  }
  // No row is left, so a new pillar is started and the dialog still has a record to edit.
  AddNewPillar();
  LoadControls();
  m_typeCombo->setCurrentIndex(0);
  for (int id : {kRadius, kSpacing, kName, kManufacturer, kComment}) Edit(id)->clear();
}

bool CGapPillarEditDlg::OnSave() {
  // Requery loses the position, so the ID is kept to return to the same pillar, including one just
  // added.
  const std::int32_t id = m_set->m_ID;
  if (!StoreCurrent()) return false;
  m_set->Requery();
  m_set->FindID(id);
  m_set->Edit();
  return true;
}

// Unlike OnSave, opens no new edit: the caller gets the set back positioned on the stored pillar.
// A refused value keeps the dialog open.
void CGapPillarEditDlg::accept() {
  const std::int32_t id = m_set->m_ID;
  if (!StoreCurrent()) return;
  m_set->Requery();
  m_set->FindID(id);
  QDialog::accept();
}

// Discards just the open edit; pillars already saved or deleted stay that way. The ID of an
// abandoned new pillar isn't found, and the set then goes to its first row.
void CGapPillarEditDlg::reject() {
  const std::int32_t id = m_set->m_ID;
  if (m_set->GetEditMode() != fenrik::dao::dbEditNone) m_set->CancelUpdate();
  m_adding = false;
  m_set->Requery();
  if (!m_set->FindID(id) && !m_set->IsEOF()) m_set->MoveFirst();
  QDialog::reject();
}
