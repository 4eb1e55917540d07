// The glazing-system editor's deflection panel (the input type, the initial temperature and
// pressures, the measured deflected gap widths), the switching parameter's Run button and the
// ventilated-cavity dialog of a gap. The values live in their own tables and are written when a
// field is left; what the core stores and refuses is GlzSysEditorCore's.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "base/ui/DataExchange.h"
#include "base/ui/SharedControls.h"
#include "database/FieldSetters.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys_editor/ui/GlzGrid.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "libraries/ChromogenicsRS.h"
#include "libraries/DeflectionInputRS.h"
#include "shading/ui/VentilatedCavityDlg.h"

namespace {

// BuildDeflectionPanel files its widgets in m_controls under these numbers, and the handlers below
// look them up again by the same number. The value field, the Run button and the "deflected" label
// are not built in that panel.
enum : int {
  kDeflectionGroup = 1469, kDeflectedLabel = 1467, kInputLabel = 1466, kInputType = 1459,
  kTempLabel = 1462, kTemp = 1460, kTempUnit = 1473,
  kPressureLabel = 1463, kPressure = 1006, kPressureUnit = 1474,
  kAtmosphericLabel = 1465, kAtmospheric = 1007, kAtmosphericUnit = 1475,
  kGapLabel = 1479, kGapNumber = 1478, kWidthLabel = 1464, kWidth = 1461, kWidthUnit = 1476,
  kValue = 1526, kRun = 1497,
};

// The two lists are never shown together: ShowDeflectionInputs hides both, then shows this one for
// input type 0 or the measured one for any other type. Each id must have its widget by then,
// because the loops use the pointers unchecked.
constexpr int kPressureTempInputs[] = {kTempLabel, kTemp, kTempUnit, kPressureLabel, kPressure, kPressureUnit,
                                       kAtmosphericLabel, kAtmospheric, kAtmosphericUnit};
constexpr int kMeasuredInputs[] = {kGapLabel, kGapNumber, kWidthLabel, kWidth, kWidthUnit};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A pressure in pascals as the field shows it: pascals in SI units, psi in IP units.
std::string PressureText(double pascals) {
  // SI shows whole pascals, so 101325.0 reads "101325". Otherwise the value is first scaled to
  // kPa, which unit 28 converts from. OnDeflectionField undoes the same scaling, so the two must
  // change together.
  if (theUnitSystem == 1) {
    char text[40];
    std::snprintf(text, sizeof text, "%.0f", pascals);
    return text;
  }
  return FormatValue(pascals * 0.001, 3, 28, 0);
}

}  // namespace

// Builds the widgets once and leaves both combo boxes and the unit labels empty.
// UpdateDeflectionControls fills them per record, since they depend on the database, the unit
// system and the layer count.
QWidget* CGlzSysEdit::BuildDeflectionPanel(QWidget* parent) {
  auto* group = new QGroupBox(QStringLiteral("Deflection"), parent);
  SetControlId(group, kDeflectionGroup);
  m_controls[kDeflectionGroup] = group;
  auto* g = new QGridLayout(group);
  // Every widget is made a child of the group, so hiding the group hides them with it.
  const auto place = [&](QWidget* w, int row, int col, int span = 1) {
    w->setParent(group);
    g->addWidget(w, row, col, 1, span);
  };
  place(AddLabel(kInputLabel, QStringLiteral("Input:")), 0, 0);
  m_inputTypeCombo = new CIDComboBox(group);
  SetControlId(m_inputTypeCombo, kInputType);
  m_controls[kInputType] = m_inputTypeCombo;
  place(m_inputTypeCombo, 0, 1, 2);
  const std::tuple<int, int, int, const char*> rows[] = {
      {kTempLabel, kTemp, kTempUnit, "Initial temperature:"},
      {kPressureLabel, kPressure, kPressureUnit, "Initial pressure:"},
      {kAtmosphericLabel, kAtmospheric, kAtmosphericUnit, "Atmospheric pressure:"}};
  // The three pressure and temperature rows take grid rows 1 to 3, with r advanced by the last
  // cell of each; the gap number then lands in row 4 and the gap width in row 5.
  int r = 1;
  for (auto [label, edit, unit, text] : rows) {
    place(AddLabel(label, QString::fromUtf8(text)), r, 0);
    QLineEdit* e = AddEdit(edit);
    e->setMaximumWidth(90);
    place(e, r, 1);
    place(AddLabel(unit, QString()), r++, 2);
  }
  place(AddLabel(kGapLabel, QStringLiteral("Gap #")), r, 0);
  m_gapCombo = new CIDComboBox(group);
  SetControlId(m_gapCombo, kGapNumber);
  m_controls[kGapNumber] = m_gapCombo;
  place(m_gapCombo, r++, 1);
  place(AddLabel(kWidthLabel, QStringLiteral("Gap Width")), r, 0);
  QLineEdit* width = AddEdit(kWidth);
  width->setMaximumWidth(90);
  place(width, r, 1);
  place(AddLabel(kWidthUnit, QString()), r, 2);
  // Qt emits activated only when the user picks an entry, so filling the lists or setting their
  // index from code stores nothing.
  connect(m_inputTypeCombo, &QComboBox::activated, this, [this](int position) { OnDeflectionInputType(position); });
  connect(m_gapCombo, &QComboBox::activated, this, [this](int position) { OnGapNumber(position); });
  // As wide as with every input shown: switching the input type does not move the picture.
  group->setMinimumWidth(group->sizeHint().width());
  group->hide();
  return group;
}

// Brings the whole panel in line with the open record: first whether deflection is possible at
// all, then the list contents and units, and last the stored values through ShowDeflectionGroup.
// The lists must be filled before that last call, which selects an entry in them.
void CGlzSysEdit::UpdateDeflectionControls() {
  QWidget* group = Control(kDeflectionGroup);
  if (!RecordOpen() || !m_core || !group) {
    m_deflection->hide();
    if (group) group->hide();
    return;
  }
  if (m_set->m_NLayers <= 1) {
    // One layer has no gap to deflect.
    if (m_set->HasModelOption1()) m_set->SetModelOption1(false);
    m_deflection->setChecked(false);
    m_deflection->hide();
    ShowDeflectionGroup();
    return;
  }
  // A vacuum gap cannot deflect: the option goes and its box is hidden.
  const bool vacuum = m_core->CheckDeflectionGaps();
  // CheckDeflectionGaps has to run first, since it may take the option away; the check box then
  // reads the option as it stands afterwards.
  m_deflection->setVisible(!vacuum);
  m_deflection->setChecked(m_set->HasModelOption1());
  if (m_set->HasModelOption1()) m_core->LoadDeflectionInput();
  {
    const QSignalBlocker block(m_inputTypeCombo);
    CDeflectionInputTypeRS types(m_set->m_pDatabase);
    m_inputTypeCombo->Fill(&types, true);
  }
  SetUnitLabel(Control(kTempUnit), 1);
  const QString pressureUnit = theUnitSystem == 1 ? QStringLiteral("Pa") : QString::fromUtf8(GetUnitLabel(28));
  static_cast<QLabel*>(Control(kPressureUnit))->setText(pressureUnit);
  static_cast<QLabel*>(Control(kAtmosphericUnit))->setText(pressureUnit);
  SetUnitLabel(Control(kWidthUnit), 6);
  {
    const QSignalBlocker block(m_gapCombo);
    m_gapCombo->clear();
    // N layers enclose N-1 gaps: three layers give the entries 1 and 2. The user sees numbers from
    // 1, while m_selectedGap and the core count from 0.
    for (int gap = 1; gap < m_set->m_NLayers; ++gap) m_gapCombo->addItem(QString::number(gap), gap);
    // The chosen gap survives a refill while it still exists. With index 2 selected in a
    // four-layer system, dropping to three layers leaves two entries, and the selection returns to
    // the first gap.
    if (m_selectedGap < 0 || m_selectedGap >= m_gapCombo->count()) m_selectedGap = 0;
    m_gapCombo->setCurrentIndex(m_selectedGap);
  }
  ShowDeflectionGroup();
}

void CGlzSysEdit::ShowDeflectionGroup() {
  QWidget* group = Control(kDeflectionGroup);
  if (!group) return;
  if (RecordOpen() && m_core && m_set->HasModelOption1()) {
    m_core->LoadDeflectionInput();
    const QSignalBlocker block(m_inputTypeCombo);
    // A stored type beyond the end of the list selects the last entry; an empty list gives -1,
    // which Qt takes as no selection.
    m_inputTypeCombo->setCurrentIndex(std::min(m_core->DeflectionInputType(), m_inputTypeCombo->count() - 1));
    group->show();
    ShowDeflectionInputs();
  } else {
    group->hide();
    // This label is not a child of the group, so it has to be hidden separately.
    Control(kDeflectedLabel)->hide();
  }
}

// Also serves as the undo for refused input: the fields are rewritten from the core's stored
// values, which discards whatever was typed.
void CGlzSysEdit::ShowDeflectionInputs() {
  for (int id : kPressureTempInputs) Control(id)->hide();
  for (int id : kMeasuredInputs) Control(id)->hide();
  if (!m_fullyCreated || !RecordOpen() || !m_core || !m_set->HasModelOption1()) return;
  m_core->LoadDeflectionInput();
  if (m_core->DeflectionInputType() != 0) {
    if (m_set->m_NLayers > 1) {
      for (int id : kMeasuredInputs) Control(id)->show();
      // Showing the fields does not fill them; this call writes the width of the selected gap.
      OnGapNumber(m_gapCombo->currentIndex());
    }
    return;
  }
  for (int id : kPressureTempInputs) Control(id)->show();
  static_cast<QLineEdit*>(Control(kTemp))->setText(QString::fromUtf8(FormatValue(m_core->DeflectionPressureTemp(0), 1, 1, 0)));
  static_cast<QLineEdit*>(Control(kPressure))->setText(Q(PressureText(m_core->DeflectionPressureTemp(1))));
  static_cast<QLineEdit*>(Control(kAtmospheric))->setText(Q(PressureText(m_core->DeflectionPressureTemp(2))));
}

// The list position itself is stored as the input type, so the order of the entries carries
// meaning.
void CGlzSysEdit::OnDeflectionInputType(int position) {
  if (!RecordOpen() || position < 0) return;
  m_core->SetDeflectionInputType(position);
  ShowDeflectionInputs();
  InvalidateDeflectionResults();
}

// Only selects and displays, storing no width. The selection is remembered even if the option is
// off, and a negative position counts as the first gap.
void CGlzSysEdit::OnGapNumber(int position) {
  m_selectedGap = position < 0 ? 0 : position;
  if (!RecordOpen() || !m_set->HasModelOption1()) return;
  m_core->LoadDeflectionInput();
  if (m_core->DeflectionInputType() == 0) return;
  static_cast<QLineEdit*>(Control(kWidth))->setText(QString::fromUtf8(FormatValue(m_core->MeasuredGapWidth(m_selectedGap), 3, 6, 0)));
}

void CGlzSysEdit::InvalidateDeflectionResults() {
  if (!RecordOpen()) return;
  m_core->InvalidateDeflectionResults();
  // The system's own results were calculated in the deflected state: they are out of date too.
  InvalidateResults(0);
}

// Stores one field, and only if the user edited it: setText clears Qt's modified flag, so a merely
// displayed, rounded value is never written back over the exact one.
void CGlzSysEdit::OnDeflectionField(int id) {
  auto* edit = qobject_cast<QLineEdit*>(Control(id));
  if (!edit || !edit->isModified() || !RecordOpen() || !m_set->HasModelOption1()) return;
  // Cleared before any message can move the focus, so that leaving the field again does not
  // process the same text twice.
  edit->setModified(false);
  const bool measured = m_core->DeflectionInputType() != 0;
  // The gap width counts only for the measured types and the other three fields only for type 0;
  // an edit in a field of the other group is dropped.
  if ((id == kWidth) != measured) return;
  const char* field = id == kTemp ? "Initial temperature" : id == kPressure ? "Initial pressure"
                      : id == kAtmospheric ? "Atmospheric pressure" : "Gap Width";
  int error = 0;
  const double typed = StringToDouble(edit->text().toUtf8().constData(), &error);
  if (error) {
    ShowMessageText(std::string(field) + ": please enter a number.");
    ShowDeflectionInputs();
    return;
  }
  try {
    if (id == kTemp) {
      m_core->SetDeflectionPressureTemp(0, FromDisplayUnits(typed, 1, 0));
    } else if (id == kPressure || id == kAtmospheric) {
      // The field shows pascals in SI units; the conversion works in kPa and psi.
      const double pascals = FromDisplayUnits(theUnitSystem == 1 ? typed * 0.001 : typed, 28, 0) * 1000.0;
      // Written as a negation so that NaN is refused along with zero and negative values.
      if (!(pascals > 0.0)) {
        ShowMessageText(std::string(field) + ": please enter a pressure above 0.");
        ShowDeflectionInputs();
        return;
      }
      m_core->SetDeflectionPressureTemp(id == kPressure ? 1 : 2, pascals);
    } else {
      // An empty string means the width was accepted; otherwise the text is the reason, and
      // OnGapNumber puts the stored width back. The selection starts at -1, hence the lower bound
      // of 0.
      const std::string refusal = m_core->SetMeasuredGapWidth(std::max(0, m_selectedGap), FromDisplayUnits(typed, 6, 0));
      if (!refusal.empty()) {
        ShowMessageText(refusal);
        OnGapNumber(m_selectedGap);
        return;
      }
    }
  } catch (const CUserException&) {
    ShowDeflectionInputs();
    return;
  }
  InvalidateDeflectionResults();
  ShowDeflectionInputs();
}

// Can call the handler for all four fields, because it returns at once for those unedited.
void CGlzSysEdit::CommitTypedPanelFields() {
  for (int id : {kTemp, kPressure, kAtmospheric, kWidth}) OnDeflectionField(id);
  auto* value = qobject_cast<QLineEdit*>(Control(kValue));
  if (value && value->isVisible() && value->isModified()) StoreSwitchingParameter();
}

// ---- Switching parameter -----------------------------------------------------------------------------

void CGlzSysEdit::OnRunSwitchingParameter() {
  if (!RecordOpen() || !m_core || m_core->m_chromProduct == 0 || !m_set->HasExtraStateOption()) return;
  auto* edit = static_cast<QLineEdit*>(Control(kValue));
  int error = 0;
  double v = StringToDouble(edit->text().toUtf8().constData(), &error);
  if (error) {
    ShowMessageText("Switching parameter value: please enter a number.");
    edit->setText(Q(m_core->m_switchingValue));
    return;
  }
  try {
    // Kind 10 is entered in display units and converted with unit 1, as the panel's temperature
    // is; other kinds are stored as typed.
    if (m_core->m_chromKind == 10) v = FromDisplayUnits(v, 1, 0);
  } catch (const CUserException&) {
    return;
  }
  // The value goes into the product's switching row (Index -1), as Store does, typed or not.
  try {
    CChromogenicsRS rows(m_set->m_pDatabase);
    OpenWhere(rows, "ParentID=" + std::to_string(m_core->m_chromProduct));
    std::string type;
    // The property type is taken from the Index 0 row so that a newly made -1 row carries the same
    // one. A -1 row that already exists keeps its type and only gets the new value.
    if (rows.FindIndex(m_core->m_chromProduct, 0, false)) type = rows.m_PropertyType;
    if (!rows.FindIndex(m_core->m_chromProduct, -1, false)) {
      rows.FindIndex(m_core->m_chromProduct, -1, true);
      SetFieldAndUpdate(rows, rows.m_GlzID, -1, false);
      SetFieldAndUpdate(rows, rows.m_PropertyType, type, false);
    }
    SetFieldAndUpdate(rows, rows.m_PropertyValue, static_cast<float>(v), false);
  } catch (const fenrik::dao::DaoException&) {
  }
  edit->setModified(false);
  // Noted before the results are invalidated and the grid refreshed, so the later refill depends
  // on what the user was looking at when pressing Run.
  const bool customShown = m_core->IsCustomStateShown();
  // The states are read again: the switching row is valid now, the state -1 rows are added, the
  // "Custom" tab offered and the layer interpolated at v. The -1 state is out of date.
  InvalidateResults(0);
  RefreshLayerGrid();
  if (customShown) FillLayerGrid();
  ShowResultPage();
}

// ---- Ventilated cavity ---------------------------------------------------------------------------------

void CGlzSysEdit::OnGridButton(int, long row) {
  if (LibraryReadOnly()) return;  // a library that cannot be written is only shown
  // Layers sit on even rows and gaps on odd ones, so row 1 is gap 0 and row 3 is gap 1.
  if (!RecordOpen() || row < 0 || row % 2 == 0 || m_core->IsCustomStateShown()) return;
  const int gap = static_cast<int>(row / 2);
  double velocity = 0.0, temperature = 0.0;
  // False means there are no cavity values to edit for this gap, and no dialog opens.
  if (!m_core->VentilatedCavity(gap, &velocity, &temperature)) return;
  CVentilatedCavityDlg dlg(this);
  dlg.m_strVelocity = FormatValue(velocity, 2, 4, 0);
  dlg.m_strTemperature = FormatValue(temperature, 2, 1, 0);
  dlg.m_strVelocityUnits = GetUnitLabel(4);
  dlg.m_strTemperatureUnits = GetGridUnitLabel(1);
  if (dlg.exec() != QDialog::Accepted) return;
  int errorT = 0, errorV = 0;
  const double t = StringToDouble(dlg.m_strTemperature.c_str(), &errorT);
  const double vel = StringToDouble(dlg.m_strVelocity.c_str(), &errorV);
  // Both texts are parsed before anything is stored, so one bad entry leaves both values
  // unchanged. If both are bad, the message names the velocity.
  if (errorT || errorV) {
    ShowMessageText(std::string(errorV ? "Ventilation velocity" : "Ventilation temperature") + ": please enter a number.");
    return;
  }
  try {
    m_core->SetVentilatedCavity(gap, FromDisplayUnits(vel, 4, 0), FromDisplayUnits(t, 1, 0));
  } catch (const CUserException&) {
    return;
  }
  InvalidateResults(0);
  RefreshLayerGrid();
}
