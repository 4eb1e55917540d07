#pragma once
// CCalcOptions: the "Options" page of the preferences: unit system, language, display
// precision, logging, nominal sizes, frame defaults and tolerances, gas pressure units and the
// closing integrity check. The page exchanges, checks and converts its controls; the
// preferences command fills it and stores its values.
#include <string>

#include "base/ui/PropertyPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

class CCalcOptions : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CCalcOptions(QWidget* parent = nullptr);

  int displayPrecision = 0;
  std::string heightUnitLabel;
  std::string glazingSystemHeightText;
  int createDebugOutput = 0;
  int createLogFile = 0;
  int unitSystem = -1;
  int language = -1;
  int useNominalHeights = 0;
  int useNominalGlassThickness = 0;
  std::string nominalWindowHeightText;
  std::string windowHeightUnitLabel;
  float defaultFrameAbsorptance = 0;
  int dontShowCRWarnings = 0;
  int useTorrUnits = 0;
  int dbIntegrityCheck = 1;
  float frameThicknessTolerance = 0;
  // The stored (SI) value each height text was filled with, and the text it was shown as: a text
  // left as it was stands for that value, never for its rounded digits.
  double glazingSystemHeightStored = 0;
  double nominalWindowHeightStored = 0;
  std::string glazingSystemHeightShown;
  std::string nominalWindowHeightShown;

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Either unit radio button: the labels and both height texts follow the chosen system.
  void OnUnitSystem();

  QRadioButton* RadioIP() const { return m_ip; }
  QRadioButton* RadioSI() const { return m_si; }

 private:
  QRadioButton* m_ip;
  QRadioButton* m_si;
  QComboBox* m_language;
  QLabel* m_heightUnit;
  QLabel* m_windowHeightUnit;
  QCheckBox* m_debug;
  QCheckBox* m_log;
  QCheckBox* m_nominalHeights;
  QCheckBox* m_nominalThickness;
  QCheckBox* m_crWarnings;
  QCheckBox* m_torr;
  QCheckBox* m_integrity;
};
