#pragma once
// CGasCalcDlg: the properties of a gap's gas (conductivity, viscosity, specific heat, density,
// Prandtl number) at a temperature and pressure the user types, recalculated on every
// keystroke. The caller fills the component arrays before it runs; no record changes.
#include <QDialog>

class QLabel;
class QLineEdit;

class CGasCalcDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CGasCalcDlg(QWidget* parent = nullptr);

  // The gas components (arrays of 10) and their count.
  float m_conA[10] = {}, m_conB[10] = {}, m_conC[10] = {};
  float m_visA[10] = {}, m_visB[10] = {}, m_visC[10] = {};
  float m_cpA[10] = {}, m_cpB[10] = {}, m_cpC[10] = {};
  float m_molWeight[10] = {};
  float m_fraction[10] = {};
  int m_count = 0;

  // Stored units: kPa and degrees C.
  float m_pressure = 101.0f;
  float m_temperature = 0.0f;

  // Results in stored units after the last recalculation.
  float m_conductivity = 0, m_viscosity = 0, m_density = 0, m_specificHeat = 0, m_prandtl = 0;

  // Sets the formats and labels, calculates at 0 C and 101 kPa and shows the edits.
  void OnInitDialog();
  void Recalculate();
  QLineEdit* TemperatureEdit() const { return m_temperatureEdit; }
  QLineEdit* PressureEdit() const { return m_pressureEdit; }
  // The shown text of a result (1161 conductivity, 1162 viscosity, 1163 specific heat,
  // 1169 density, 1170 Prandtl).
  QString ResultText(int id) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnEditChanged(QLineEdit* edit);
  void ShowResults();
  QLineEdit* m_pressureEdit;
  QLineEdit* m_temperatureEdit;
  QLineEdit* m_results[5];
  QLabel* m_units[6];
  bool m_initialised = false;
};
