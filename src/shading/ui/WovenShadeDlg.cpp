/*
 * Edits three thread dimensions and keeps the page members, the current record and the openness
 * shown by the editor in step. Typing goes through OnChanged, which writes a parsed number at once
 * to the member and the record, while leaving an edit goes through the event filter to OnLeft,
 * which only warns. DoDataExchange is the full pass in either direction, and its saving half
 * refuses threads that touch. The control ids tie edits, formats and members together, so an id
 * must be changed everywhere at once.
 */
#include "shading/ui/WovenShadeDlg.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "base/MessageRoutines.h"
#include "base/ui/DataExchange.h"
#include "base/Preferences.h"
#include "base/Units.h"
#include "shading/ShadeOpenness.h"
#include "shading/WovenShadeRS.h"
#include "shading/ui/ShadingPageHost.h"
#include "shading/ui/ShadingPageTexts.h"

namespace {
constexpr int kLength = 6;
}  // namespace

CWovenShadeDlg::CWovenShadeDlg(QWidget* parent) : CPropertyPage(tr("Woven Shade"), parent) {
  UseShadingPageTexts();
  auto* g = new QGridLayout(this);
  g->setHorizontalSpacing(8);
  int row = 0;
  for (const auto& [label, id, unitId] : {std::tuple{"Thread diameter:", 1332, 1333},
                                          std::tuple{"Thread spacing:", 1318, 1316},
                                          std::tuple{"Shade thickness:", 1319, 1235}}) {
    g->addWidget(new QLabel(tr(label), this), row, 0);
    auto* e = new QLineEdit(this);
    SetControlId(e, id);
    e->setMaximumWidth(100);
    g->addWidget(e, row, 1);
    auto* unit = new QLabel(this);
    SetControlId(unit, unitId);
    m_unitLabels << unit;
    g->addWidget(unit, row, 2);
    const int edit = id;
    // textEdited fires for the user's typing but not for setText, so values filled in by the
    // program do not come back as changes.
    connect(e, &QLineEdit::textEdited, this, [this, edit] { OnChanged(edit); });
    e->installEventFilter(this);
    ++row;
  }
  g->setColumnStretch(3, 1);
  g->setRowStretch(row, 1);
  // Called last because RegisterFormats looks the edits up by id, so they must exist by now.
  OnInitDialog();
}

// Matches the id kept as a dynamic property on each edit. An edit without the property reads as 0,
// so 0 is not usable as an id. An unknown id gives null.
QLineEdit* CWovenShadeDlg::Edit(int id) const {
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (e->property("fenrikControlId").toInt() == id) return e;
  return nullptr;
}

bool CWovenShadeDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut)
    if (auto* e = qobject_cast<QLineEdit*>(watched)) OnLeft(e->property("fenrikControlId").toInt());
  // The event is passed on after the check, so the edit still does its own focus handling.
  return CPropertyPage::eventFilter(watched, event);
}

void CWovenShadeDlg::RegisterFormats() {
  // Precision above 2 adds decimals: with unit system 1 and a DisplayPrecision of 4 the result is
  // 3 + 2 = 5, while a precision of 2 or less leaves 3.
  int decimals = theUnitSystem == 1 ? 3 : 6;
  if (thePreferences.DisplayPrecision - 2 > 0) decimals += thePreferences.DisplayPrecision - 2;
  // A spacing of 0 is refused with the diameter and thickness (the fabric would have no threads).
  SetDialogFormat(this, 1332, decimals, kLength, 2);
  SetDialogFormat(this, 1318, decimals, kLength, 2);
  SetDialogFormat(this, 1319, decimals, kLength, 2);
  // The thread geometry the calculation reads is accepted within the calculation's limits.
  SetCalcInputLimit(Edit(1332), "WovenShades", "ThreadDiameter");
  SetCalcInputLimit(Edit(1318), "WovenShades", "ThreadSpacing");
  SetCalcInputLimit(Edit(1319), "WovenShades", "ShadeThickness");
  for (QLabel* unit : m_unitLabels) SetUnitLabel(unit, kLength);
}

void CWovenShadeDlg::OnInitDialog() {
  RegisterFormats();
  UpdateData(false);
}

void CWovenShadeDlg::RefreshUnits() {
  RegisterFormats();
  UpdateData(false);
}

// A record being added counts as a row even when the set has no current position; otherwise the
// set must stand on a record.
bool CWovenShadeDlg::HasRow() const {
  return m_pSet && m_pSet->IsOpen() &&
         (m_pSet->GetEditMode() == fenrik::dao::dbEditAdd || (!m_pSet->IsEOF() && !m_pSet->IsBOF()));
}

void CWovenShadeDlg::LoadFromRecord() {
  if (!HasRow()) return;
  m_fThreadDiameter = m_pSet->m_ThreadDiameter;
  m_fThreadSpacing = m_pSet->m_ThreadSpacing;
  m_fShadeThickness = m_pSet->m_ShadeThickness;
  // Works from the members, not the edits, so it can run before UpdateData refills them.
  SendOpenness();
  UpdateData(false);
}

void CWovenShadeDlg::DoDataExchange(CDataExchange* pDX) {
  RegisterFormats();
  // Signals are blocked only while values go out to the edits; a saving pass leaves them on.
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(!pDX->m_bSaveAndValidate);
  // The exchange works on copies, so a pass that fails to convert or validate leaves the members
  // and the record untouched.
  float d = m_fThreadDiameter, s = m_fThreadSpacing, t = m_fShadeThickness;
  try {
    DDX_UnitFloat(pDX, 1332, d);
    DDX_UnitFloat(pDX, 1318, s);
    DDX_UnitFloat(pDX, 1319, t);
  } catch (...) {
    // Without this a failed exchange could leave the edits silent, and later typing would no
    // longer reach OnChanged.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(false);
    throw;
  }
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(false);
  if (!pDX->m_bSaveAndValidate) return;
  // Threads that touch leave no opening and cannot be calculated.
  if (d >= s) {
    ShowMessageId(32890);
    pDX->PrepareEditCtrl(1318);
    pDX->Fail();
  }
  m_fThreadDiameter = d;
  m_fThreadSpacing = s;
  m_fShadeThickness = t;
  if (!HasRow()) return;
  // Equal values are skipped, so saving an unchanged page neither starts an edit nor marks a field
  // dirty. The field must be passed by reference from the record itself, because its address is
  // what MarkFieldDirty receives.
  const auto take = [this](float& field, float value) {
    if (field == value) return;
    if (m_pSet->GetEditMode() == fenrik::dao::dbEditNone) m_pSet->Edit();
    field = value;
    m_pSet->MarkFieldDirty(&field, true);
  };
  take(m_pSet->m_ThreadDiameter, d);
  take(m_pSet->m_ThreadSpacing, s);
  take(m_pSet->m_ShadeThickness, t);
}

// Text that does not parse, such as an emptied edit, leaves the last good value in the member and
// the record. The comparison of diameter with spacing is left to OnLeft and the saving pass.
void CWovenShadeDlg::OnChanged(int id) {
  QLineEdit* e = Edit(id);
  double v = 0;
  if (!e || !ParseNumber(e->text().trimmed().toUtf8().constData(), &v)) return;
  const float value = static_cast<float>(FromIPUnitsIfIP(v, kLength));
  // An id other than the first two selects the thickness, so this handler must be connected to the
  // three edits of this page only.
  float& page = id == 1332 ? m_fThreadDiameter : id == 1318 ? m_fThreadSpacing : m_fShadeThickness;
  page = value;
  if (HasRow()) {
    float& column = id == 1332 ? m_pSet->m_ThreadDiameter : id == 1318 ? m_pSet->m_ThreadSpacing : m_pSet->m_ShadeThickness;
    if (m_pSet->GetEditMode() == fenrik::dao::dbEditNone) m_pSet->Edit();
    column = value;
    m_pSet->MarkFieldDirty(&column, true);
  }
  // The thickness plays no part in the openness.
  if (id != 1319) SendOpenness();
}

void CWovenShadeDlg::OnLeft(int id) {
  // The warnings wait until the edit is left, so that typing a number digit by digit does not
  // raise them; the value stays entered (saving refuses it).
  if (m_bReadOnly || m_fThreadDiameter <= m_fThreadSpacing) return;
  // The wording follows the edit just left. Leaving the thickness edit gives no message, even
  // while the diameter exceeds the spacing.
  if (id == 1332)
    ShowPageError(tr("Value for diameter cannot be greater than spacing. Revise entered dimensions."));
  else if (id == 1318)
    ShowPageError(tr("Value for spacing cannot be smaller than diameter. Revise entered dimensions."));
}

// Does nothing until SetEditor has supplied a host. By the formula in the header, a diameter of 1
// and a spacing of 2 give (1 - 1/2)^2 = 0.25.
void CWovenShadeDlg::SendOpenness() {
  if (!m_pEditor) return;
  // A spacing not yet typed gives no opening (and no message while the user types).
  m_pEditor->ShowPermeability(
      m_fThreadSpacing > 0 ? fenrik::shading::CalcWovenOpenness(m_fThreadDiameter, m_fThreadSpacing) : 0.0);
}

// The flag is kept besides being passed to the edits, because OnLeft reads it to hold back its
// warnings.
void CWovenShadeDlg::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->setReadOnly(readOnly);
}
