#pragma once
// "Image control": the temperature range of the window's infrared picture, with the dew point
// of the room air for an inside temperature and humidity, so the range can be placed around it.
#include <QDialog>

class QLineEdit;
class QRadioButton;
class CDataExchange;

class CIRImageControlDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CIRImageControlDlg(QWidget* parent = nullptr);

  float m_fInsideRH = 50.0f;  // percent
  float m_fDewPoint = 0.0f;
  float m_fInsideTemp = 21.1f;
  float m_fMaxTemp = 37.0f;
  float m_fMinTemp = 25.0f;
  int m_nImageKind = 0;  // 0 infrared, 1 condensation (not offered)

  QLineEdit* Edit(int id) const;
  bool UpdateData(bool saveAndValidate);
  void showEvent(QShowEvent* event) override;
  // Reads every field; a refused one keeps the dialog open.
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DoDataExchange(CDataExchange* pDX);
  void OnHumidityOrTemperatureChanged();

  QRadioButton* m_infrared;
  QRadioButton* m_condensation;
};
