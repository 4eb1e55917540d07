#pragma once
// PerforatedScreenDlg: the "Perforated Screen" page of the shading-layer editor: the hole
// geometry (circular, square or rectangular), hole size and spacings, the sheet thickness of the
// shade material (shown only), a picture of the holes, and the openness reported to the editor.
#include "base/ui/PropertyPage.h"

class CPerforatedScreenRS;
class QComboBox;
class QLabel;
class QLineEdit;
class ShadingPageHost;

class PerforatedScreenDlg : public CPropertyPage {
  Q_OBJECT
 public:
  explicit PerforatedScreenDlg(QWidget* parent = nullptr);

  int m_nGeometry = 0;   // 0 circular, 1 square, 2 rectangular
  float m_fD1 = 0;       // mm: diameter, side or width as shown
  float m_fD2 = 0;       // mm: height of a rectangular hole
  float m_fSx = 0;       // mm
  float m_fSy = 0;       // mm
  float m_fThickness = 0;  // mm, of the shade material
  CPerforatedScreenRS* m_pSet = nullptr;

  void SetEditor(ShadingPageHost* editor) { m_pEditor = editor; }
  void LoadFromRecord();
  void SetReadOnly(bool readOnly);
  void SetThickness(float thickness);
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  void OnEditChanged(int id);
  void OnGeometryChanged();

  QLineEdit* Edit(int id) const;
  QComboBox* GeometryCombo() const { return m_geometry; }
  QLabel* Label(int id) const;

 private:
  void RegisterFormats();
  void ApplyGeometryLabels();
  void SendOpenness();
  void StoreValues();
  bool HasRow() const;

  ShadingPageHost* m_pEditor = nullptr;
  bool m_bReadOnly = false;
  QComboBox* m_geometry = nullptr;
  QWidget* m_picture = nullptr;
};
