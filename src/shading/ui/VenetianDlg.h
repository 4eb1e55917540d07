#pragma once
// CVenetianDlg: the "Venetian Blind" page of the shading-layer editor, one instance for
// horizontal and one for vertical slats. It edits slat width, spacing, tilt and rise, offers
// the tilt presets, keeps the tilt within the slats' physical limit, shows the blind's overall
// thickness, reports the openness to the editor and draws the slats.
#include <QColor>
#include <cstdint>
#include <string>

#include "base/ui/PropertyPage.h"

class CVenetianBlindRS;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QToolButton;
class ShadingPageHost;

class CVenetianDlg : public CPropertyPage {
  Q_OBJECT
 public:
  explicit CVenetianDlg(bool vertical, QWidget* parent = nullptr);

  // Tilt presets in combo order, with the TiltChoice stored for each.
  static constexpr int kCustomPreset = 5;
  static const char* const kPresetTexts[6];
  static const char* const kPresetChoices[6];
  // The preset of a stored TiltChoice; a text not in the table is the custom angle.
  static int PresetOfChoice(const std::string& choice);

  float m_fWidth = 5;
  float m_fSpacing = 0;
  float m_fTilt = 0;
  float m_fRise = 0;
  float m_fThickness = 0;
  int m_nPreset = -1;
  float m_fCurvature = 0;
  float m_fMaterialThickness = 0;  // mm, from the slat material
  QColor m_slatColor = Qt::white;
  bool m_bVertical = false;
  CVenetianBlindRS* m_pSet = nullptr;

  void SetHost(ShadingPageHost* host) { m_pHost = host; }
  // The slat material's thickness (mm) and colour, from the host.
  void SetMaterial(float thickness, const QColor& color);
  void LoadFromRecord();
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return m_bReadOnly; }
  void RefreshUnits();
  void DrawPicture();
  // The drawing of the slats on a picture of the given size (also used by the picture control).
  void Paint(QPainter& painter, const QRect& area) const;

  void OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // Handlers, as the controls call them.
  // A typed value the field refuses: the row counts as changed, its stored value as it was.
  void MarkTyped(float& field);
  void OnWidthChanged();
  void OnSpacingChanged();
  void OnRiseChanged();
  void OnRiseKillFocus();
  void OnTiltTyped();
  void OnSpin(int delta);
  void OnPresetChosen();
  void OnHelp();
  // After spacing or rise changes: the preset's tilt for the new limit.
  void ReapplyPreset();

  QLineEdit* Edit(int id) const;
  QComboBox* PresetCombo() const { return m_preset; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RegisterFormats();
  void UpdateThicknessDisplay();
  void ReportOpenness();
  void ApplyTiltEditState();
  float MaxTilt() const;
  bool HasRow() const;
  void SetRecordValue(float& field, float value);
  void SetRecordChoice(const std::string& choice);
  // The number typed in an edit, in stored units; false when it is not a number yet.
  bool ReadTyped(int id, float& value, int quantity) const;
  void ShowMembers();

  ShadingPageHost* m_pHost = nullptr;
  bool m_bReadOnly = false;
  bool m_bTiltWarned = false;
  QComboBox* m_preset = nullptr;
  QWidget* m_picture = nullptr;
  QToolButton* m_spinUp = nullptr;
  QToolButton* m_spinDown = nullptr;
  QList<QLabel*> m_unitLabels;
};
