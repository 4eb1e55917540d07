#include "libraries/ui/GasCalcDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/Units.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "base/ui/DataExchange.h"
#include "glzsys/records/GasProperties.h"

namespace {
constexpr int kPressure = 1165;
constexpr int kTemperature = 1164;
// Result controls, their quantities and decimals, in the order of the result members. The
// viscosity of a gas (some 1e-5 kg/m-s) needs 6 decimals to show more than zeros.
struct ResultRow {
  int id;
  const char* label;
  int quantity;
  int decimals;
};
constexpr ResultRow kRows[5] = {{1161, "Conductivity:", 12, 3},
                                {1162, "Viscosity:", 16, 6},
                                {1163, "Specific Heat:", 25, 3},
                                {1169, "Density:", 10, 1},
                                {1170, "Prandtl Number:", 0, 3}};
// Whether more typing can still make a number of the text: a sign, a point or an exponent
// without its digits.
bool IsNumberPrefix(const std::string& text) {
  for (const char* tail : {"0", "1", "0.1", "1.0", "e1", "1e1"}) {
    double v = 0;
    if (ParseNumber((text + tail).c_str(), &v)) return true;
  }
  return false;
}
}  // namespace

CGasCalcDlg::CGasCalcDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Gas Property Calculator"));
  auto* grid = new QGridLayout(this);
  m_temperatureEdit = new QLineEdit(this);
  m_pressureEdit = new QLineEdit(this);
  SetControlId(m_temperatureEdit, kTemperature);
  SetControlId(m_pressureEdit, kPressure);
  for (auto*& u : m_units) u = new QLabel(this);
  grid->addWidget(new QLabel(QStringLiteral("Temperature:"), this), 0, 0);
  grid->addWidget(m_temperatureEdit, 0, 1);
  grid->addWidget(m_units[0], 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Pressure:"), this), 1, 0);
  grid->addWidget(m_pressureEdit, 1, 1);
  grid->addWidget(m_units[1], 1, 2);
  for (int i = 0; i < 5; ++i) {
    m_results[i] = new QLineEdit(this);
    m_results[i]->setReadOnly(true);
    SetControlId(m_results[i], kRows[i].id);
    grid->addWidget(new QLabel(QString::fromUtf8(kRows[i].label), this), 2 + i, 0);
    grid->addWidget(m_results[i], 2 + i, 1);
    if (i < 4) grid->addWidget(m_units[2 + i], 2 + i, 2);
  }
  grid->setColumnMinimumWidth(2, 90);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 7, 0, 1, 3);
  connect(m_temperatureEdit, &QLineEdit::textEdited, this, [this] { OnEditChanged(m_temperatureEdit); });
  connect(m_pressureEdit, &QLineEdit::textEdited, this, [this] { OnEditChanged(m_pressureEdit); });
}

void CGasCalcDlg::showEvent(QShowEvent* event) {
  OnInitDialog();
  QDialog::showEvent(event);
}

void CGasCalcDlg::OnInitDialog() {
  if (m_initialised) return;
  m_initialised = true;
  SetDialogFormat(this, kPressure, 5, 28, 1);
  SetDialogFormat(this, kTemperature, 5, 1, 0);
  m_temperature = 0.0f;
  m_pressure = 101.0f;
  const int unitQuantities[6] = {1, 28, 12, 16, 25, 10};
  for (int i = 0; i < 6; ++i) SetUnitLabel(m_units[i], unitQuantities[i]);
  Recalculate();
  // The edits are written once; later recalculations leave what the user types alone.
  CDataExchange dx(this, false);
  DDX_UnitFloat(&dx, kPressure, m_pressure);
  DDX_UnitFloat(&dx, kTemperature, m_temperature);
}

void CGasCalcDlg::OnEditChanged(QLineEdit* edit) {
  const std::string text = edit->text().left(31).toStdString();
  if (text.empty()) return;
  const bool pressure = edit == m_pressureEdit;
  const CDialogFormat* format = theDialogFormats.Find(DialogHandleOf(this), pressure ? kPressure : kTemperature);
  // Each edit is read on its own; a refused text keeps the member's previous value. The text
  // stays as typed (no selection), so a number can be typed on after a refused keystroke.
  double shown = 0;
  if (!ParseNumber(text.c_str(), &shown)) {
    // The start of a number ("-", ".", "1e") is not yet wrong.
    if (!IsNumberPrefix(text)) {
      GetUserInterface().MessageBox(LoadResString(161), nullptr, false);
      NoteRefusal(edit);
    }
  } else {
    try {
      const float stored = static_cast<float>(FromDisplayUnits(shown, format->quantity, format->check));
      (pressure ? m_pressure : m_temperature) = stored;
    } catch (const CUserException&) {
      NoteRefusal(edit);
    }
  }
  Recalculate();
}

void CGasCalcDlg::Recalculate() {
  CalcGasProperties(m_temperature, m_count, m_pressure * 1000.0f, m_fraction, m_conA, m_conB, m_conC, m_visA,
                    m_visB, m_visC, m_cpA, m_cpB, m_cpC, m_molWeight, m_conductivity, m_viscosity, m_density,
                    m_specificHeat, m_prandtl);
  ShowResults();
}

void CGasCalcDlg::ShowResults() {
  const float values[5] = {m_conductivity, m_viscosity, m_specificHeat, m_density, m_prandtl};
  for (int i = 0; i < 5; ++i)
    m_results[i]->setText(QString::fromUtf8(FormatValue(values[i], kRows[i].decimals, kRows[i].quantity, 0)));
}

QString CGasCalcDlg::ResultText(int id) const {
  for (int i = 0; i < 5; ++i)
    if (kRows[i].id == id) return m_results[i]->text();
  return {};
}
