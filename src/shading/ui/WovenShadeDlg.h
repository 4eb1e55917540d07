#pragma once
// CWovenShadeDlg: the "Woven Shade" page of the shading-layer editor: thread diameter, thread
// spacing and shade thickness, with the fabric's openness (1 - d/s)^2 reported to the editor.
#include "base/ui/PropertyPage.h"

class CWovenShadeRS;
class QLabel;
class QLineEdit;
class ShadingPageHost;

class CWovenShadeDlg : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CWovenShadeDlg(QWidget* parent = nullptr);

  float m_fThreadDiameter = 0;  // mm
  float m_fThreadSpacing = 0;   // mm
  float m_fShadeThickness = 0;  // mm
  CWovenShadeRS* m_pSet = nullptr;

  void SetEditor(ShadingPageHost* editor) { m_pEditor = editor; }
  void LoadFromRecord();
  void SetReadOnly(bool readOnly);
  void RefreshUnits();
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // Change handlers of the three edits, and the warnings given when an edit is left.
  void OnChanged(int id);
  void OnLeft(int id);

  QLineEdit* Edit(int id) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RegisterFormats();
  void SendOpenness();
  bool HasRow() const;

  ShadingPageHost* m_pEditor = nullptr;
  bool m_bReadOnly = false;
  QList<QLabel*> m_unitLabels;
};
