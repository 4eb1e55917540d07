#pragma once
// CCellularShadeDlg: the page of the shading-layer editor for a layer whose optics come from a
// cellular or pleated shade description (a BSDF XML file, layer type 2) or from a KALDE model
// file (layer type 7). It shows a picture of the shade's cell kind, a grid of the cell geometry
// and the wall materials, and Calculate, which generates the layer's BSDF file.
#include <QPixmap>
#include <string>

#include "base/ui/PropertyPage.h"
#include "shading/CellularShadeDescription.h"
#include "shading/ui/ShadingLayerEdit.h"

class CellularShadeGrid;
class MyCug;
class QGroupBox;
class QLabel;
class QPushButton;

class CCellularShadeDlg : public CPropertyPage, public CellularShadePage {
  Q_OBJECT
 public:
  // The pictures, by the numbers the page has always used for them.
  static constexpr int kPictureNone = 277;
  static constexpr int kPictureCellInCell = 283;
  static constexpr int kPictureOther = 286;  // another device type, or a KALDE model
  static constexpr int kPicturePleated = 289;
  static constexpr int kPictureCellInCellInCell = 295;
  static constexpr int kPictureSingleCell = 297;  // also two and three stacked cells

  explicit CCellularShadeDlg(QWidget* parent = nullptr);
  ~CCellularShadeDlg() override;

  // The editor sets the layer type (2 or 7) before the description.
  void SetLayerType(int layerType) { m_nLayerType = layerType; }
  int LayerType() const { return m_nLayerType; }
  // Takes a deep copy of the description and the layer's BSDF path as stored, and refreshes.
  void SetShadeData(const fenrik::shading::CellularShadeDescription& description, const std::string& bsdfPath);
  // Rebuilds picture, tab text and grid from the members.
  void Refresh();
  void OnInitDialog() override;
  // Generates the layer's BSDF file from its description or KALDE model.
  void OnCalculate();

  int PictureId() const { return m_nPicture; }
  const QString& TabText() const { return m_tabText; }
  MyCug* Grid() const;
  QPushButton* CalculateButton() const { return m_calculate; }
  // Why the description was refused and its warnings, as the page shows them under the grid.
  QString NotesText() const;
  const fenrik::shading::CellularShadeDescription& Description() const { return m_description; }
  const std::string& BSDFPath() const { return m_strBSDFPath; }
  // The drawing of a picture at the given size.
  static QPixmap DrawPicture(int picture, const QSize& size);
  // The file Calculate writes for an input file: the name less its extension followed by
  // "_LvxScat.xml".
  static std::string OutputPathOf(const std::string& input);

  // The editor's page.
  QWidget* Widget() override { return this; }
  void Load(int layerType, const fenrik::shading::CellularShadeDescription& description,
            const std::string& bsdfPath) override;
  bool UpdateData(bool saveAndValidate) override { return CPropertyPage::UpdateData(saveAndValidate); }
  void SetReadOnly(bool readOnly) override { m_bReadOnly = readOnly; }

 private:
  void FillGrid();
  void ShowTabText();

  QLabel* m_picture = nullptr;
  int m_nPicture = kPictureNone;
  fenrik::shading::CellularShadeDescription m_description;
  std::string m_strBSDFPath;
  CellularShadeGrid* m_grid = nullptr;
  QGroupBox* m_gridBox = nullptr;
  QLabel* m_notes = nullptr;
  QPushButton* m_calculate = nullptr;
  QString m_tabText;
  int m_nLayerType = -1;
  bool m_bReadOnly = false;
  bool m_bCalculating = false;
};
