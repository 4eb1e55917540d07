#include "base/ui/CalcOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/Units.h"

namespace {
QLineEdit* NewEdit(QWidget* parent, int id) {
  auto* e = new QLineEdit(parent);
  SetControlId(e, id);
  e->setMaximumWidth(110);
  return e;
}

// A height text in another unit system, written with 3 decimals in the new system. A text the
// user has left as it was filled stands for the stored value it was filled with, never for its
// rounded digits; a typed number (converted from inches when it was shown in IP) becomes that
// value; other text is kept.
void ConvertHeightText(std::string& text, double& stored, std::string& shown, int previous, int next) {
  if (text != shown) {
    int error = 0;
    double value = StringToDouble(text.c_str(), &error);
    if (error != 0) return;
    stored = previous == 0 ? IPToStored(value, 6) : value;
  }
  text = shown = FormatValueForSystem(next, stored, 3, 6, 0);
}
}  // namespace

CCalcOptions::CCalcOptions(QWidget* parent) : CPropertyPage(tr("Options"), parent) {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  layout->addLayout(top);
  auto* units = new QGroupBox(tr("Units"), this);
  auto* ul = new QHBoxLayout(units);
  m_ip = new QRadioButton(tr("IP"), units);
  m_si = new QRadioButton(tr("SI"), units);
  SetControlId(m_ip, 1095);
  SetControlId(m_si, 1094);
  ul->addWidget(m_ip);
  ul->addWidget(m_si);
  top->addWidget(units);
  auto* lang = new QGroupBox(tr("Language"), this);
  auto* ll = new QHBoxLayout(lang);
  m_language = new QComboBox(lang);
  SetControlId(m_language, 1364);
  m_language->addItems({tr("English"), tr("Chinese")});
  ll->addWidget(m_language);
  top->addWidget(lang);
  top->addStretch(1);

  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  grid->addWidget(new QLabel(tr("Display precision:"), this), row, 0);
  grid->addWidget(NewEdit(this, 1225), row++, 1);
  m_nominalHeights = new QCheckBox(tr("Use Nominal Heights"), this);
  grid->addWidget(m_nominalHeights, row++, 0, 1, 3);
  grid->addWidget(new QLabel(tr("Glazing system height:"), this), row, 0);
  grid->addWidget(NewEdit(this, 1224), row, 1);
  m_heightUnit = new QLabel(this);
  SetControlId(m_heightUnit, 1223);
  grid->addWidget(m_heightUnit, row++, 2);
  grid->addWidget(new QLabel(tr("Nominal window height:"), this), row, 0);
  grid->addWidget(NewEdit(this, 1226), row, 1);
  m_windowHeightUnit = new QLabel(this);
  SetControlId(m_windowHeightUnit, 1227);
  grid->addWidget(m_windowHeightUnit, row++, 2);
  m_nominalThickness = new QCheckBox(tr("Use Nominal Glass Thickness"), this);
  grid->addWidget(m_nominalThickness, row++, 0, 1, 3);
  grid->addWidget(new QLabel(tr("Default Frame Absorptance"), this), row, 0);
  grid->addWidget(NewEdit(this, 1228), row++, 1);
  grid->addWidget(new QLabel(tr("Frame Glazing System Thickness Tolerance %"), this), row, 0);
  grid->addWidget(NewEdit(this, 1579), row++, 1);
  grid->setColumnStretch(3, 1);

  m_debug = new QCheckBox(tr("Create debug output"), this);
  m_log = new QCheckBox(tr("Create log file"), this);
  m_crWarnings = new QCheckBox(tr("Don't show CR warning messages"), this);
  m_torr = new QCheckBox(tr("Use Torr for Gas Library Pressure Units"), this);
  m_integrity = new QCheckBox(tr("Database integrity check before database close (recommended)"), this);
  const std::pair<QCheckBox*, int> boxes[] = {{m_nominalHeights, 1271}, {m_nominalThickness, 1272}, {m_debug, 1250},
                                              {m_log, 1580}, {m_crWarnings, 1251}, {m_torr, 1453}, {m_integrity, 1480}};
  for (const auto& [box, id] : boxes) SetControlId(box, id);
  for (QCheckBox* b : {m_debug, m_log, m_crWarnings, m_torr, m_integrity}) layout->addWidget(b);
  layout->addStretch(1);

  connect(m_ip, &QRadioButton::clicked, this, [this] { OnUnitSystem(); });
  connect(m_si, &QRadioButton::clicked, this, [this] { OnUnitSystem(); });
}

void CCalcOptions::OnInitDialog() {
  // Absorptance 0 to 1; the tolerance is a stored fraction shown as a percentage, 0 to 2000 %.
  SetDialogFormat(this, 1228, 3, 0, 3);
  SetDialogFormat(this, 1579, 3, 8, 24);
  UpdateData(false);
}

void CCalcOptions::DoDataExchange(CDataExchange* pDX) {
  DDX_SettingInt(pDX, 1225, displayPrecision, "DisplayPrecision");
  if (pDX->m_bSaveAndValidate) heightUnitLabel = m_heightUnit->text().toStdString();
  else m_heightUnit->setText(QString::fromStdString(heightUnitLabel));
  DDX_TextString(pDX, 1224, glazingSystemHeightText);
  DDX_Check(pDX, m_debug, createDebugOutput);
  DDX_Check(pDX, m_log, createLogFile);
  DDX_Radio(pDX, {m_ip, m_si}, unitSystem);
  DDX_CBIndex(pDX, m_language, language);
  DDX_Check(pDX, m_nominalHeights, useNominalHeights);
  DDX_Check(pDX, m_nominalThickness, useNominalGlassThickness);
  DDX_TextString(pDX, 1226, nominalWindowHeightText);
  if (pDX->m_bSaveAndValidate) windowHeightUnitLabel = m_windowHeightUnit->text().toStdString();
  else m_windowHeightUnit->setText(QString::fromStdString(windowHeightUnitLabel));
  DDX_UnitFloat(pDX, 1228, defaultFrameAbsorptance);
  DDX_Check(pDX, m_crWarnings, dontShowCRWarnings);
  DDX_Check(pDX, m_torr, useTorrUnits);
  DDX_Check(pDX, m_integrity, dbIntegrityCheck);
  DDX_UnitFloat(pDX, 1579, frameThicknessTolerance);
}

void CCalcOptions::OnUnitSystem() {
  const int previous = unitSystem;
  if (!UpdateData(true)) {
    // A refused entry elsewhere on the page: the choice of system waits until it is mended.
    unitSystem = previous;
    m_ip->setChecked(previous == 0);
    m_si->setChecked(previous == 1);
    return;
  }
  const int next = unitSystem;
  heightUnitLabel = windowHeightUnitLabel = GetUnitLabelForSystem(6, next);
  ConvertHeightText(glazingSystemHeightText, glazingSystemHeightStored, glazingSystemHeightShown, previous, next);
  ConvertHeightText(nominalWindowHeightText, nominalWindowHeightStored, nominalWindowHeightShown, previous, next);
  UpdateData(false);
}
