#pragma once
// CShadingLayerEdit: the detailed view of the Shading Layer library. It edits one shading layer:
// names, type, shade material, the BSDF or KALDE file of a file-described layer, permeability,
// convective scalar and optical openness, and, on one property page of its type, the geometry
// of the layer's device row (venetian blind, woven shade, perforated screen, fritted glass, or
// the cellular-shade page, which SetCellularPageFactory can replace). A layer described by a BSDF
// file shows the file's values in a one-row grid. In developer mode Matrix Calc writes the
// device's matrices to a CSV file.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "database/ui/F5DaoRecordView.h"
#include "shading/CellularShadeDescription.h"
#include "shading/ui/ShadingPageHost.h"

class CFrittedGlassDlg;
class CFrittedGlassRS;
class CPerforatedScreenRS;
class CShadingLayerRS;
class CVenetianBlindRS;
class CVenetianDlg;
class CWovenShadeDlg;
class CWovenShadeRS;
class MyCug;
class PerforatedScreenDlg;
class QComboBox;
class QLabel;
class QTabWidget;
class QTimer;
class QVBoxLayout;

namespace fenrik::dao {
class DaoRecordset;
}

// The page of cellular shades: it receives the layer's type, the description read from the
// layer's file and the file as stored, and answers its data exchange and read-only state. Its
// window title is the text of its tab.
class CellularShadePage {
 public:
  virtual ~CellularShadePage() = default;
  virtual QWidget* Widget() = 0;
  virtual void Load(int layerType, const fenrik::shading::CellularShadeDescription& description,
                    const std::string& bsdfPath) = 0;
  virtual bool UpdateData(bool saveAndValidate) = 0;
  virtual void SetReadOnly(bool readOnly) = 0;
};
void SetCellularPageFactory(std::function<std::unique_ptr<CellularShadePage>(QWidget* parent)> factory);

class CShadingLayerEdit : public CF5DaoRecordView, public ShadingPageHost {
  Q_OBJECT
 public:
  explicit CShadingLayerEdit(QWidget* parent = nullptr);
  ~CShadingLayerEdit() override;

  // The type names in list order; list position p is type p below 4 and p + 1 from 4 on.
  static const char* const kTypeNames[7];
  static int TypeOfListPosition(int position) { return position < 4 ? position : position + 1; }
  static int ListPositionOfType(int type) { return type < 4 ? type : type == 4 ? -1 : type - 1; }

  int m_bProtected = 0;
  double m_dPermeabilityShown = 0;

  CF5DaoRecordset* OnGetRecordset() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnInitialUpdate() override;
  bool OnMove(unsigned nIDMove) override;
  std::int32_t CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) override;
  void OnList() override;
  // The shared save with the device row of the current type as its child; the pre-save check
  // runs before anything is stored. False when the user cancelled or a value was refused.
  std::string MissingReference() override;
  bool SaveChangesWithDevice(unsigned nIDMove, bool ask);

  void OnUpdate();
  void OnActivateView(bool activate, bool fromOtherView);
  void ShowPermeability(double openness) override;

  // Commands and handlers, as the controls call them.
  void OnTypeChosen();
  void OnMaterialChosen();
  void OnBrowse();
  void OnUpdateFromFile();
  void OnMatrixCalc();
  void OnSaveButton();
  void OnNewButton();
  void OnCopyButton();
  void OnDeleteButton();
  void OnProtected();
  // Venetian layers: a custom tilt beyond the slats' limit is set to the limit, with a message.
  void PreSaveCheck();

  CShadingLayerRS* LayerSet() const { return m_set.get(); }
  CVenetianBlindRS* VenetianSet() const { return m_venetianSet.get(); }
  CWovenShadeRS* WovenSet() const { return m_wovenSet.get(); }
  CPerforatedScreenRS* PerforatedSet() const { return m_perforatedSet.get(); }
  CFrittedGlassRS* FrittedSet() const { return m_frittedSet.get(); }
  CVenetianDlg* HorizontalPage() const { return m_horizontalPage; }
  CVenetianDlg* VerticalPage() const { return m_verticalPage; }
  CWovenShadeDlg* WovenPage() const { return m_wovenPage; }
  PerforatedScreenDlg* PerforatedPage() const { return m_perforatedPage; }
  CFrittedGlassDlg* FrittedPage() const { return m_frittedPage; }
  CellularShadePage* CellularPage() const { return m_cellularPage.get(); }
  // The page the sheet shows, or null.
  QWidget* CurrentPage() const;
  MyCug* ResultsGrid() const { return m_resultsGrid; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void DeleteDependentRows(std::int32_t id) override;

 private:
  void BuildForm();
  bool HasCurrentRow() const;
  void MarkDirty(void* field);
  void RefreshFields();
  // Opens (reopen) the device row of the type, creating it from the template row when missing,
  // and hands it to the page.
  void LoadDevicePage(bool reopen);
  void UpdateControls();
  void ApplyProtection();
  void FillMaterialList();
  void ShowResultsGrid(bool fileRead, const std::string& deviceType, const std::string& basisName);
  fenrik::dao::DaoRecordset* DeviceSet() const;
  bool PageUpdateData(bool saveAndValidate);
  void MaterialOf(std::int32_t id, float& thickness, std::int32_t& color, float& tir) const;
  void ExchangeComment(CDataExchange* pDX);
  void UpdateSaveButton();
  // The chosen file in the BSDF folder (copied there when it lies elsewhere); empty, after a
  // message, when it cannot be.
  std::string FileInBSDFFolder(const std::string& chosen);

  std::unique_ptr<CShadingLayerRS> m_set;
  std::unique_ptr<CVenetianBlindRS> m_venetianSet;
  std::unique_ptr<CWovenShadeRS> m_wovenSet;
  std::unique_ptr<CFrittedGlassRS> m_frittedSet;
  std::unique_ptr<CPerforatedScreenRS> m_perforatedSet;
  CVenetianDlg* m_horizontalPage = nullptr;
  CVenetianDlg* m_verticalPage = nullptr;
  CWovenShadeDlg* m_wovenPage = nullptr;
  CFrittedGlassDlg* m_frittedPage = nullptr;
  PerforatedScreenDlg* m_perforatedPage = nullptr;
  std::unique_ptr<CellularShadePage> m_cellularPage;
  QTabWidget* m_sheet = nullptr;
  MyCug* m_resultsGrid = nullptr;
  QComboBox* m_typeList = nullptr;
  QComboBox* m_materialList = nullptr;
  QTimer* m_saveState = nullptr;
  QVBoxLayout* m_outer = nullptr;
  int m_spacerIndex = 0;
  std::int32_t m_copiedID = -1;
  bool m_bShownBefore = false;
  bool m_bLoading = false;
  // What the delete must still ask about once the row is gone.
  std::int32_t m_deletedType = -1;
  std::int32_t m_deletedMaterial = -1;
};

// Registers the view as the Shading Layer library's detailed view.
void RegisterShadingEditors();
