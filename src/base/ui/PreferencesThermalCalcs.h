#pragma once
// The preferences pages of the calculation options: "Thermal Calcs" (calculation standard, the
// convection models of shading layers and the password KALDE runs with, typed unseen), "Optical Calcs" (matrix method, CSV and BSDF
// output, spectral bands, angular basis, venetian blind methods), "Lumivex" and "Deflection".
#include <array>

#include "base/ui/PropertyPage.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CPreferencesThermalCalcs : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CPreferencesThermalCalcs(QWidget* parent = nullptr);
  // In the order Interior_Venetian, Interior_Woven, Integral_Venetian, Integral_Woven,
  // Exterior_Venetian, Exterior_Woven.
  std::array<int, 6> models{};
  std::array<float, 6> scalars{};
  int standard = -1;  // 0 ISO 15099, 1 EN673, -1 none
  std::string kaldePassword;  // the setting KaldePassword

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  QComboBox* StandardList() const { return m_standard; }
  QComboBox* ModelList(int i) const { return m_models[static_cast<size_t>(i)]; }
  QLineEdit* KaldePasswordEdit() const { return m_kaldePassword; }

 private:
  QComboBox* m_standard;
  QLineEdit* m_kaldePassword;
  std::array<QComboBox*, 6> m_models{};
};

class CPreferencesOpticalCalcs : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CPreferencesOpticalCalcs(QWidget* parent = nullptr);
  int specularMatrix = 0;
  int writeCSV = 0;
  int writeXML = 0;
  int solarBand = 0;
  int visibleBand = 0;
  int spectralMethod = 0;
  int visibleBands = 0;
  int irBands = 0;
  int basis = 0;
  int venetianSolar = 0;  // method - 1
  int venetianFIR = 0;    // method - 1
  int segments = 0;
  // Limits of the band counts and whether "Single band" is offered.
  int minVisibleBands = 0, maxVisibleBands = 0, minIRBands = 0, maxIRBands = 0;
  // Set when the CSV output or one of its bands was clicked in this visit of the page.
  bool outputsTouched = false;
  bool forceSingleBand = false;

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnApply() override;
  void Refresh();
  void OnSpecularMatrix();
  void OnSpectralMethod();
  void OnWriteCSV();
  void OnWriteXML();

  QCheckBox* WriteCSVBox() const { return m_csv; }
  QCheckBox* WriteXMLBox() const { return m_xml; }
  QCheckBox* SolarBox() const { return m_solar; }
  QCheckBox* VisibleBox() const { return m_visible; }
  QComboBox* SpectralList() const { return m_spectral; }

 private:
  QCheckBox* m_specular;
  QCheckBox* m_csv;
  QCheckBox* m_xml;
  QCheckBox* m_solar;
  QCheckBox* m_visible;
  QLabel* m_fullMatrixLabel;
  QComboBox* m_spectral;
  QComboBox* m_basis;
  QComboBox* m_venetianSolar;
  QComboBox* m_venetianFIR;
};

class CPreferencesLumivex : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CPreferencesLumivex(QWidget* parent = nullptr);
  int enableLumivex = 0;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  QCheckBox* m_enable;
};

class CPreferencesDeflection : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CPreferencesDeflection(QWidget* parent = nullptr);
  double temperatureInitial = 0;
  double pressureInitial = 0;
  double pressureAtmospheric = 0;
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
};
