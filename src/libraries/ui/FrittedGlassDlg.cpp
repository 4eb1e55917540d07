/*
 * Lets the user choose a substrate and two frit components from the glass records and type a
 * coverage. Values pass through three places: the controls, the page's members and the row in
 * m_pFritSet. LoadFromRecord copies row to members and shows them; a choice in a combo goes to
 * both members and row at once, while a typed coverage is only marked until a storing UpdateData
 * reads it. The row is put in edit mode and marked here, but not written, so the page can also be
 * shown with no row attached.
 */
#include "libraries/ui/FrittedGlassDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cstdlib>
#include <string>

#include "base/Units.h"
#include "base/ui/DataExchange.h"
#include "libraries/GlassRS.h"
#include "platform/dao/DaoException.h"
#include "shading/FrittedGlassRS.h"

namespace {

constexpr std::int32_t kFritSpecularity = 5;

// EntryText and LeadingID are a pair: glass 102 becomes "102 " plus its name, and strtol stops at
// the blank and gives back 102. The number must stay in front, because the combos hold no other
// reference to the glass row.
std::string EntryText(std::int32_t id, const std::string& name) { return std::to_string(id) + " " + name; }

// The ID an entry begins with ("%ld %s").
std::int32_t LeadingID(const QString& text) { return static_cast<std::int32_t>(std::strtol(text.toUtf8().constData(), nullptr, 10)); }

}  // namespace

CFrittedGlassDlg::CFrittedGlassDlg(QWidget* parent) : QWidget(parent) {
  setWindowTitle(tr("Fritted glass"));
  auto* outer = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  top->addWidget(new QLabel(tr("Glass substrate"), this), 0, 0);
  m_substrate = new QComboBox(this);
  SetControlId(m_substrate, 1352);
  top->addWidget(m_substrate, 0, 1, 1, 2);
  top->addWidget(new QLabel(tr("Frit coverage"), this), 1, 0);
  m_coverage = new QLineEdit(this);
  SetControlId(m_coverage, 1351);
  m_coverage->setMaximumWidth(90);
  top->addWidget(m_coverage, 1, 1);
  top->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
  top->setColumnStretch(2, 1);
  outer->addLayout(top);

  auto* frit = new QGroupBox(tr("Frit optical data"), this);
  auto* g = new QGridLayout(frit);
  g->addWidget(new QLabel(tr("Specular"), frit), 0, 0);
  m_specular = new QComboBox(frit);
  SetControlId(m_specular, 1353);
  g->addWidget(m_specular, 0, 1);
  g->addWidget(new QLabel(tr("Diffuse"), frit), 1, 0);
  m_diffuse = new QComboBox(frit);
  SetControlId(m_diffuse, 1354);
  g->addWidget(m_diffuse, 1, 1);
  g->setColumnStretch(1, 1);
  outer->addWidget(frit);

  auto* note = new QLabel(tr("Creating new frit layers is an advanced operation and requires understanding of the "
                             "referenced spectral data.  Only the substrate on which the frit was measured can be "
                             "used as a substrate."),
                          this);
  note->setWordWrap(true);
  outer->addWidget(note);
  outer->addStretch(1);

  // The activated signal comes from a choice by the user, not from setCurrentIndex, so refilling
  // the combos does not write to the row.
  for (QComboBox* c : {m_substrate, m_specular, m_diffuse}) {
    c->setMinimumWidth(280);
    const int id = c->property("fenrikControlId").toInt();
    connect(c, qOverload<int>(&QComboBox::activated), this, [this, id] { OnComponentChosen(id); });
  }
  // Typing only marks the column, so that the row counts as changed; the number itself is read and
  // checked in DoDataExchange.
  connect(m_coverage, &QLineEdit::textEdited, this, [this] {
    if (m_pFritSet) MarkDirty(&m_pFritSet->m_FritCoverage);
  });
  OnInitDialog();
}

QComboBox* CFrittedGlassDlg::Combo(int id) const {
  return id == 1352 ? m_substrate : id == 1353 ? m_specular : id == 1354 ? m_diffuse : nullptr;
}

void CFrittedGlassDlg::OnInitDialog() { FillComponentCombos(); }

void CFrittedGlassDlg::FillComponentCombos() {
  // The coverage is a fraction shown as a percentage, 0 to 100.
  SetDialogFormat(this, 1351, 1, 8, 11);
  // The lists are built again from the glass table on each load, so glass rows added or renamed
  // meanwhile appear. The selection is lost here and restored from the three ID members below.
  for (QComboBox* c : {m_substrate, m_specular, m_diffuse}) c->clear();
  try {
    CGlassRS glass;
    glass.Open();
    for (; !glass.IsEOF(); glass.MoveNext()) {
      const QString text = QString::fromStdString(EntryText(glass.m_ID, glass.m_Name));
      if (glass.m_Specularity == kFritSpecularity) {
        m_specular->addItem(text);
        m_diffuse->addItem(text);
      } else {
        m_substrate->addItem(text);
      }
    }
  } catch (const fenrik::dao::DaoException&) {
    // The combos keep what was read.
  }
  // Each combo shows the entry of its current ID; a missing glass row selects nothing.
  const auto select = [](QComboBox* combo, std::int32_t id) {
    // Index -1 clears the combo's selection; it stays so when the glass row is missing, its entry
    // is not in this list or the database fails.
    int found = -1;
    try {
      CGlassRS glass;
      glass.Open();
      if (glass.FindID(id)) found = combo->findText(QString::fromStdString(EntryText(id, glass.m_Name)), Qt::MatchExactly);
    } catch (const fenrik::dao::DaoException&) {
    }
    combo->setCurrentIndex(found);
  };
  select(m_substrate, m_lSubstrateID);
  select(m_specular, m_lSpecularID);
  select(m_diffuse, m_lDiffuseID);
}

bool CFrittedGlassDlg::UpdateData(bool saveAndValidate) {
  return ExchangeDialogData(this, saveAndValidate, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

void CFrittedGlassDlg::DoDataExchange(CDataExchange* pDX) {
  if (!pDX->m_bSaveAndValidate) {
    FillComponentCombos();
    DDX_UnitFloat(pDX, 1351, m_fCoverage);
    return;
  }
  // A refused coverage keeps the last good value in the edit and in the row.
  float coverage = m_fCoverage;
  try {
    DDX_UnitFloat(pDX, 1351, coverage);
  } catch (const CUserException&) {
    // The refused text is replaced by the last good coverage through a second, loading exchange.
    // The error is then thrown on, so the caller learns that nothing was stored.
    CDataExchange load(this, false);
    const QSignalBlocker block(m_coverage);
    DDX_UnitFloat(&load, 1351, m_fCoverage);
    m_coverage->setFocus();
    m_coverage->selectAll();
    throw;
  }
  m_fCoverage = coverage;
  if (!m_pFritSet || !m_pFritSet->IsOpen()) return;
  // Remembers whether the edit was started here. An edit that was already running belongs to
  // someone else, so it is neither started again nor cancelled below.
  const bool began = m_pFritSet->GetEditMode() == fenrik::dao::dbEditNone;
  if (began && (m_pFritSet->IsEOF() || m_pFritSet->IsBOF())) return;
  if (began) m_pFritSet->Edit();
  const auto store = [this](auto& field, auto value) {
    // Equal values leave the column unmarked, so storing an unchanged page does not make the row
    // look edited.
    if (field == value) return;
    field = value;
    m_pFritSet->MarkFieldDirty(&field, true);
  };
  store(m_pFritSet->m_SubstrateID, m_lSubstrateID);
  store(m_pFritSet->m_FritSpecularID, m_lSpecularID);
  store(m_pFritSet->m_FritDiffuseID, m_lDiffuseID);
  store(m_pFritSet->m_FritCoverage, m_fCoverage);
  // If no column is marked after the comparison, the edit opened above is taken back and the row
  // is left as it was found.
  if (began && !m_pFritSet->IsFieldDirty(nullptr)) m_pFritSet->CancelUpdate();
}

void CFrittedGlassDlg::LoadFromRecord() {
  // Without a current row the members and controls keep their values.
  if (!m_pFritSet || !m_pFritSet->IsOpen() || m_pFritSet->IsEOF() || m_pFritSet->IsBOF()) return;
  m_lSubstrateID = m_pFritSet->m_SubstrateID;
  m_lSpecularID = m_pFritSet->m_FritSpecularID;
  m_lDiffuseID = m_pFritSet->m_FritDiffuseID;
  m_fCoverage = m_pFritSet->m_FritCoverage;
  UpdateData(false);
}

// A combo has no read-only state and is disabled instead; the coverage edit stays selectable, so
// its text can still be copied.
void CFrittedGlassDlg::DisableComponentSelection(bool isProtected) {
  for (QComboBox* c : {m_substrate, m_specular, m_diffuse}) c->setEnabled(!isProtected);
  m_coverage->setReadOnly(isProtected);
}

void CFrittedGlassDlg::RefreshControls() { UpdateData(false); }

void CFrittedGlassDlg::MarkDirty(void* field) {
  if (!m_pFritSet || !m_pFritSet->IsOpen() || m_pFritSet->IsEOF() || m_pFritSet->IsBOF()) return;
  if (m_pFritSet->GetEditMode() == fenrik::dao::dbEditNone) m_pFritSet->Edit();
  m_pFritSet->MarkFieldDirty(field, true);
}

void CFrittedGlassDlg::OnComponentChosen(int comboId) {
  QComboBox* combo = Combo(comboId);
  // An empty selection has no leading number; strtol would turn it into ID 0.
  if (combo->currentIndex() < 0) return;
  const std::int32_t id = LeadingID(combo->currentText());
  std::int32_t& page = comboId == 1352 ? m_lSubstrateID : comboId == 1353 ? m_lSpecularID : m_lDiffuseID;
  // The member is set even when no row is attached, because FillComponentCombos selects by it on
  // the next load.
  page = id;
  if (!m_pFritSet) return;
  std::int32_t& column = comboId == 1352   ? m_pFritSet->m_SubstrateID
                         : comboId == 1353 ? m_pFritSet->m_FritSpecularID
                                           : m_pFritSet->m_FritDiffuseID;
  // The row takes the choice with its mark, so a save of the row writes what is shown.
  if (!m_pFritSet->IsOpen() || m_pFritSet->IsEOF() || m_pFritSet->IsBOF()) return;
  if (m_pFritSet->GetEditMode() == fenrik::dao::dbEditNone) m_pFritSet->Edit();
  column = id;
  m_pFritSet->MarkFieldDirty(&column, true);
}
