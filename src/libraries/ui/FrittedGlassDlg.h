#pragma once
// CFrittedGlassDlg: the "Fritted glass" page of a fritted-glass shading layer. It chooses the
// substrate and the specular and diffuse frit components among the glass records (frit
// components are the glass rows of specularity 5) and edits the frit's coverage, shown as a
// percentage. The page edits the row its owner attaches; the owner saves the row.
#include <QWidget>
#include <cstdint>

class CDataExchange;
class CFrittedGlassRS;
class QComboBox;
class QLineEdit;

class CFrittedGlassDlg : public QWidget {
  Q_OBJECT
 public:
  explicit CFrittedGlassDlg(QWidget* parent = nullptr);

  float m_fCoverage = 0;
  std::int32_t m_lSubstrateID = 0;
  std::int32_t m_lSpecularID = 0;
  std::int32_t m_lDiffuseID = 0;
  CFrittedGlassRS* m_pFritSet = nullptr;  // set by the owner

  void OnInitDialog();
  // Loads (false) or stores (true) the page; false when a value was refused.
  bool UpdateData(bool saveAndValidate);
  void DoDataExchange(CDataExchange* pDX);
  // The page's values from the attached row, then shown.
  void LoadFromRecord();
  // Read-only state of a protected layer.
  void DisableComponentSelection(bool isProtected);
  void RefreshControls();
  void FillComponentCombos();

  QComboBox* Combo(int id) const;

 private:
  void OnComponentChosen(int comboId);
  void MarkDirty(void* field);
  QComboBox* m_substrate = nullptr;
  QComboBox* m_specular = nullptr;
  QComboBox* m_diffuse = nullptr;
  QLineEdit* m_coverage = nullptr;
};
