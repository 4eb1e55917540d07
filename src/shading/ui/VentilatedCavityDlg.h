#pragma once
// CVentilatedCavityDlg: the modal "Ventilated Cavity" dialog. It exchanges four texts only, the
// ventilation velocity and temperature and their unit labels; its caller fills, converts and
// stores them.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;

class CVentilatedCavityDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CVentilatedCavityDlg(QWidget* parent = nullptr);

  std::string m_strVelocity;
  std::string m_strTemperature;
  std::string m_strVelocityUnits;
  std::string m_strTemperatureUnits;

  // Shows the texts; exec() then reads the two values back on OK.
  int exec() override;

 private:
  QLineEdit* m_velocity = nullptr;
  QLineEdit* m_temperature = nullptr;
  QLabel* m_velocityUnits = nullptr;
  QLabel* m_temperatureUnits = nullptr;
};
