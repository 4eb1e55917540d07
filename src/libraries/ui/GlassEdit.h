#pragma once
// CGlassEdit: the detailed view of the Glass library, one glass layer at a time: names, type,
// thickness and conductivity, the integrated solar, visible and infrared values, colour,
// specularity and protection. A chromogenic parent layer shows the values of all its states in
// a grid instead of the single-value fields, and record navigation skips its state layers.
// With the shade-material flag the same view edits the Shade Material library.
#include <cstdint>
#include <memory>
#include <string>

#include "database/ui/F5DaoRecordView.h"

class CGlassRS;
class MyCug;
class QLabel;
class QPainter;
class QPushButton;
class QRect;

class CGlassEdit : public CF5DaoRecordView {
  Q_OBJECT
 public:
  explicit CGlassEdit(QWidget* parent = nullptr, bool shadeMaterial = false);
  ~CGlassEdit() override;

  QPushButton* m_colorButton = nullptr;   // the swatch beside "Color:"
  std::string m_strConductivityUnits;     // label 1092
  std::string m_strThicknessUnits;        // label 1093
  int m_bProtected = 0;                   // bit 0x100 of Status
  std::string m_strLibraryTitle;          // "Glass Library" / "Shade Material Library"
  MyCug* m_statesGrid = nullptr;          // the states of a chromogenic parent layer
  bool m_bShadeMaterial = false;

  CF5DaoRecordset* OnGetRecordset() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnInitialUpdate() override;
  // Navigation (59648 first, 59651 previous, 59650 next, 59649 last) passes over the state
  // layers of chromogenic sets; 0 only saves or discards.
  bool OnMove(unsigned nIDMove) override;
  // Copies to an ID free in the Glass and the ShadeMaterial table (they share optical data).
  std::int32_t CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) override;
  std::int32_t ProposeNewID(std::int32_t proposed) override;
  // Refuses (false) before anything is stored when an edited value fails its check.
  bool SaveChanges(unsigned nIDMove, bool ask, int nChildren, fenrik::dao::DaoRecordset** children,
                   const std::function<void()>& onSave, const std::function<void()>& onDiscard) override;
  void OnList() override;

  // Title, unit labels and formats anew, the current row re-read and shown.
  void OnUpdate();
  // fromOtherView: the view comes back after another one was shown.
  void OnActivateView(bool activate, bool fromOtherView);
  void UpdateControlStates();
  void RegisterFormats();
  // Saving: the control when its edited value is refused (its message shown), else 0.
  int RefusedNumber(int controlId, float stored);
  // The value an edited control holds, else the stored one.
  float ShownValue(int controlId, float stored);
  // The first control of a transmittance-reflectance pair whose sum exceeds 1 (message shown).
  int RefusedSums();
  void ShowGlazingType();
  void FillChromogenicGrid(std::int32_t glazingID, std::int32_t glazingTypeID);
  bool SaveAndMove(unsigned nIDMove, bool ask);

  void OnColorButton();
  // Paints an owner-drawn control: the colour swatch (1220) as a rectangle of the layer's colour,
  // outlined. False for any other control, which draws itself.
  bool OnDrawItem(int controlId, QPainter& painter, const QRect& rect);
  void OnDiffusing();
  void OnProtected();
  void OnPrismo();
  void OnUpdateKorv();
  // Save (button and command): saves without asking and shows the row as stored.
  void OnSaveButton();
  // New and Copy; the view then shows the record the copy went to.
  void OnNewButton();
  void OnCopyButton();

  CGlassRS* GlassSet() const;
  // A state layer of a chromogenic set (not its parent).
  static bool IsChromogenicStateLayer(std::int32_t glassID);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildForm();
  std::unique_ptr<CGlassRS> MakeRecordset() const;
  bool HasCurrentRow() const;
  void MarkDirty(void* field);
  void SetSingleValueControlsVisible(bool visible);
  void RepaintSwatch();
  void ExchangeComment(CDataExchange* pDX);
  void ExchangeChecks(CDataExchange* pDX);

  std::unique_ptr<CGlassRS> m_set;
  QLabel* m_titleLabel = nullptr;
  QLabel* m_thicknessUnitLabel = nullptr;
  QLabel* m_conductivityUnitLabel = nullptr;
  bool m_bShownBefore = false;
};
