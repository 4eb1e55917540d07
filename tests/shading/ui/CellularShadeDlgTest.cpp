// The cellular-shade page offscreen: picture, tab text and grid by device type and cell kind,
// lengths in both unit systems, Calculate's request (paths, policy, rays, permeability, the
// KALDE model) through a recording generator; and the page in the shading-layer editor on a
// library with cellular, pleated and KALDE layers.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/HoneycombRayFloor.h"
#include "base/Units.h"
#include "database/F5Database.h"
#include "glzsys/CellularShadeServices.h"
#include "glzsys/bsdf/BsdfLayerFile.h"
#include "mainframe/GuiTestSupport.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/ui/MyCug.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingLayerXml.h"
#include "shading/ShadingServices.h"
#include "support/CellularShadeXml.h"
#include "shading/generation/CellularShadeGeneration.h"
#include "shading/ui/CellularShadeDlg.h"
#include "shading/ui/ShadingLayerEdit.h"

namespace fs = std::filesystem;
using fenrik::shading::CellularShadeDescription;
using fenrik::shading::CellularShadeMaterial;
using mainframe_test::GuiTest;
using mainframe_test::LibraryFixture;

namespace {

CellularShadeDescription Description(int deviceType, int cellKind, float height, float inner,
                                     std::vector<float> sides, int materials) {
  CellularShadeDescription d;
  d.DeviceType = deviceType;
  d.CellKind = cellKind;
  d.CellHeight = height;
  d.InnerWallLength = inner;
  d.SideWallLengths = std::move(sides);
  for (int i = 0; i < materials; ++i) {
    auto m = std::make_shared<CellularShadeMaterial>();
    m->Name = "wall " + std::to_string(i + 1);
    m->Tir = 0.05f * static_cast<float>(i);
    m->EmissivityFront = 0.9f;
    m->EmissivityBack = 0.8f;
    m->Color = i % 2 ? "White" : "Beige";
    m->Permeability = 0.02f + 0.01f * static_cast<float>(i);
    d.Materials.push_back(std::move(m));
  }
  return d;
}

void Choose(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

std::vector<std::string> Column(const MyCug& grid, int col) {
  std::vector<std::string> out;
  for (long r = 0; r < grid.GetNumberRows(); ++r) out.push_back(grid.QuickGetText(col, r));
  return out;
}

// The generator as registered at start-up, replaced by one that records its requests.
struct RecordingGenerator {
  struct Seen {
    BsdfGenerationRequest request;
    std::optional<CellularShadeModel> model;
  };
  std::vector<Seen> seen;
  bool fail = false;
  bool raise = false;
  CellularShadeServices previous;
  RecordingGenerator() {
    CellularShadeServices services = GetCellularShadeServices();
    services.generateBsdf = [this](const BsdfGenerationRequest& r) {
      Seen s{r, std::nullopt};
      if (r.model) s.model = *r.model;
      s.request.model = nullptr;
      seen.push_back(std::move(s));
      if (raise) throw std::runtime_error("generator failed");
      return !fail;
    };
    previous = SetCellularShadeServices(services);
  }
  ~RecordingGenerator() { SetCellularShadeServices(previous); }
};

// The program's own generator of cellular-shade layers, run from the program's folder, for as
// long as it lives; then the generator and its folder setting as they were.
struct ProgramsGenerator {
  CellularShadeServices previous;
  ProgramsGenerator() {
    fenrik::shading::RegisterShadingServices();
    previous = GetCellularShadeServices();
    fenrik::shading::RegisterCellularShadeGeneration();
    RunningProgram().m_IniFile.SetString(kSettingsSection, "HoneycombLvxScatPath",
                                         fs::path(F7_PROGRAM).parent_path().string());
  }
  ~ProgramsGenerator() {
    RunningProgram().m_IniFile.SetString(kSettingsSection, "HoneycombLvxScatPath", "");
    SetCellularShadeServices(previous);
  }
};

// The generator's own form of three side-wall materials: layers 1 to 3, emissivity 0.9 on both
// faces.
std::vector<testing_support::CellMaterial> ThreeWalls() {
  std::vector<testing_support::CellMaterial> walls;
  for (int layer = 1; layer <= 3; ++layer) walls.push_back({layer, 0.9, 0.9, 0.0, {}, {}});
  return walls;
}

// A cellular-shade description file: one material repeated, or as many as given.
void WriteCellularFile(const fs::path& path, const char* deviceType, const char* detail, int materials,
                       const std::string& geometry) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<WindowElement><WindowElementType>System</WindowElementType><Optical><Layer>";
  for (int i = 1; i <= materials; ++i) {
    out << "<Material LayerNumber=\"" << i << "\"><Name>Wall " << i << "</Name><Manufacturer>Cell Maker</Manufacturer>";
    if (i == 1) out << "<DeviceType>" << deviceType << "</DeviceType><DeviceTypeDetail>" << detail << "</DeviceTypeDetail>";
    out << "<EmissivityFront>0.85</EmissivityFront><EmissivityBack>0.8</EmissivityBack><TIR>0.1</TIR>"
           "<Color>Ivory</Color><PermeabilityFactor>0.015</PermeabilityFactor></Material>";
  }
  out << "<Geometry>" << geometry << "</Geometry></Layer></Optical></WindowElement>\n";
}

// A KALDE model of a cell of two materials and three segments.
void WriteKaldeFile(const fs::path& path) {
  std::ofstream o(path);
  o << "<?xml version=\"1.0\"?>\n<KALDE-XML xmlns=\"http://example.org/kalde-xml\">\n"
    << "<KaldeVersion>Version 7.5.3.0</KaldeVersion>\n<FileVersion>1</FileVersion>\n"
    << "<CrossSectionType>Sill</CrossSectionType>\n<Units>SI</Units>\n<Materials>\n";
  for (const char* name : {"Fabric", "Wall"}) {
    o << "  <Material Name=\"" << name
      << "\" Type=\"0\" Conductivity=\"0.14\" Tir=\"0.1\" EmissivityFront=\"0.9\" EmissivityBack=\"0.9\">\n";
    for (const char* side : {"Front", "Back"})
      for (const char* range : {"Solar", "Visible"})
        for (const char* specularity : {"Direct", "Diffuse"})
          o << "    <Property Side=\"" << side << "\" Range=\"" << range << "\" Specularity=\"" << specularity
            << "\" T=\"0.1\" R=\"0.5\"/>\n";
    o << "  </Material>\n";
  }
  o << "</Materials>\n<BoundaryConditions>\n  <BoundaryCondition Name=\"Frame Cavity Surface\" Type=\"7\"/>\n"
    << "  <BoundaryCondition Name=\"ShadeOutE\" Type=\"0\"/>\n  <BoundaryCondition Name=\"ShadeInE\" Type=\"0\"/>\n"
    << "</BoundaryConditions>\n<Boundaries>\n";
  const double p[4][2] = {{0, 0}, {10, 0}, {18, 15}, {10, 30}};
  for (int i = 0; i < 3; ++i)
    o << "  <BCPolygon ID=\"" << i + 2 << "\" BC=\"x\" units=\"mm\" PolygonID=\"1\" EnclosureID=\"1\" MaterialName=\""
      << (i == 0 ? "Fabric" : "Wall") << "\" IlluminatedSurface=\"" << (i == 0 ? "True" : "False")
      << "\" MaterialSide=\"Front\" EmissivityFront=\"0.9\" EmissivityBack=\"0.9\">\n"
      << "    <Point index=\"0\" x=\"" << p[i][0] << "\" y=\"" << p[i][1] << "\"/>\n"
      << "    <Point index=\"1\" x=\"" << p[i + 1][0] << "\" y=\"" << p[i + 1][1] << "\"/>\n  </BCPolygon>\n";
  o << "</Boundaries>\n</KALDE-XML>\n";
}

class CellularShadeDlgTest : public GuiTest {
 protected:
  CellularShadeDlgTest() {
    RunningProgram().m_strMainDatabasePath = fixture.file.string();
    RunningProgram().m_strBSDFFolder = (fixture.folder / "BSDFs").string() + "/";
    fs::create_directories(fixture.folder / "BSDFs");
  }
  ~CellularShadeDlgTest() override { delete view; }
  void Screenshot(QWidget* w, const std::string& name) {
    fs::create_directories(SCREENSHOT_DIR);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString(SCREENSHOT_DIR) + "/" + QString::fromStdString(name) + ".png")) << name;
  }
  static void Sql(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }
  static void Layer(int id, const char* name, int type, const std::string& path, double permeability = 0.1) {
    Sql("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Comment, Status, Timestamp, "
        "BSDFPath, ConvectionFactor, ProductName, Manufacturer, Source, Version, Certification, OpticalOpenness) "
        "VALUES (" + std::to_string(id) + ", '" + name + "', " + std::to_string(type) + ", 0, " +
        std::to_string(permeability) + ", '', 0, 100, " + (path.empty() ? "NULL" : "'" + path + "'") +
        ", 1, 'P', 'Maker', 'Maker', 1, '', 0.2)");
  }
  CShadingLayerEdit& Open(int id) {
    if (!view) {
      view = new CShadingLayerEdit;
      view->resize(900, 760);
      view->OnInitialUpdate();
      view->show();
    }
    view->GoToRecord(id);
    QApplication::processEvents();
    return *view;
  }
  CCellularShadeDlg* Page() const { return dynamic_cast<CCellularShadeDlg*>(view->CellularPage()); }
  QTabWidget* Sheet() const { return view->findChild<QTabWidget*>(); }
  CShadingLayerEdit* view = nullptr;
};

// Picture, tab text, heading and rows by device type and cell kind.
TEST_F(CellularShadeDlgTest, PictureTabAndGridByDeviceAndCellKind) {
  struct Case {
    const char* what;
    int layerType;
    CellularShadeDescription d;
    int picture;
    const char* tab;
    const char* title;
    std::vector<std::string> labels;  // column 0, top to bottom; empty when the grid is hidden
  };
  const Case cases[] = {
      {"single cell, one side wall, three materials", 2, Description(6, 0, 20, 0, {12.5f}, 3), 297,
       "Cellular Shade", "Single Cell",
       {"Cell Height (mm)", "Side Length of cavity 1 (mm)", "", "Material", "", "Material 1", "Material 2",
        "Material 3"}},
      {"cell in cell, inner wall, two side walls, five materials", 2,
       Description(6, 1, 30, 10, {16, 17}, 5), 283, "Cellular Shade", "Cell in Cell",
       {"Cell Height (mm)", "Inner Wall Length (mm)", "Side Length of cavity 1 (mm)", "Side Length of cavity 2 (mm)",
        "", "Material", "", "Material 1", "Material 2", "Material 3", "Material 4", "Material 5"}},
      {"two stacked cells", 2, Description(6, 2, 20, 0, {12}, 7), 297, "Cellular Shade", "2 Stacked Cells", {}},
      {"three stacked cells", 2, Description(6, 3, 20, 0, {12}, 7), 297, "Cellular Shade", "3 Stacked Cells", {}},
      {"cell in cell in cell", 2, Description(6, 4, 20, 8, {12}, 7), 295, "Cellular Shade", "Cell in Cell in Cell",
       {}},
      {"pleated", 2, Description(7, -1, 25, 0, {14, 15}, 1), 289, "Pleated Shade", "Pleated Shade",
       {"Cell Height (mm)", "Side Length (mm)", "Side Length (mm)", "", "Material", "", "Material 1"}},
      {"another device type", 2, Description(2, -1, 0, 0, {}, 1), 286, "Unknow BSDF Shade", "BSDF Woven Shade",
       {"Cell Height (mm)", "", "Material", "", "Material 1"}},
      {"KALDE model", 7, Description(-1, -1, 0, 0, {}, 1), 286, "KALDE File", "", {}},
  };
  CCellularShadeDlg page;
  page.resize(900, 480);
  page.show();
  EXPECT_EQ(page.Grid()->GetNumberRows(), 0);  // nothing to show before the editor loads it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page.Load(c.layerType, c.d, "BSDFs/shade.xml");
    EXPECT_EQ(page.PictureId(), c.picture);
    EXPECT_EQ(page.TabText().toStdString(), c.tab);
    EXPECT_EQ(page.windowTitle().toStdString(), c.tab);
    MyCug& grid = *page.Grid();
    EXPECT_EQ(grid.isVisibleTo(&page), c.layerType == 2);
    if (c.layerType != 2) continue;
    const int e = c.d.InnerWallLength > 0 ? 1 : 0;
    ASSERT_EQ(grid.GetNumberRows(),
              4 + e + static_cast<long>(c.d.SideWallLengths.size()) + static_cast<long>(c.d.Materials.size()));
    ASSERT_EQ(grid.GetNumberCols(), 5);
    if (!c.labels.empty()) {
      EXPECT_EQ(Column(grid, 0), c.labels);
    }
    const int geometry = 1 + e + static_cast<int>(c.d.SideWallLengths.size());
    for (int r = 0; r < geometry; ++r) {
      EXPECT_EQ(grid.columnSpan(r, 0), 2) << r;
      EXPECT_EQ(grid.columnSpan(r, 2), 3) << r;
    }
    EXPECT_EQ(grid.columnSpan(geometry, 0), 5);      // separator
    EXPECT_EQ(grid.columnSpan(geometry + 1, 0), 5);  // "Material"
    EXPECT_EQ(grid.QuickGetText(0, geometry + 1), "Material");
    EXPECT_EQ(grid.QuickGetText(1, geometry + 2), "Tir");
    EXPECT_EQ(grid.QuickGetText(2, geometry + 2), "Front Emittance");
    EXPECT_EQ(grid.QuickGetText(3, geometry + 2), "Back Emittance");
    EXPECT_EQ(grid.QuickGetText(4, geometry + 2), "Color");
    for (int col = 0; col < 5; ++col) EXPECT_GE(grid.columnWidth(col), 100) << col;
    // Every label fits its cells.
    for (long r = 0; r < grid.GetNumberRows(); ++r) {
      int width = 0;
      for (int col = 0; col < grid.columnSpan(static_cast<int>(r), 0); ++col) width += grid.columnWidth(col);
      QFont bold(QStringLiteral("Courier New"));
      bold.setPixelSize(14);
      bold.setWeight(static_cast<QFont::Weight>(800));
      EXPECT_LE(QFontMetrics(bold).horizontalAdvance(QString::fromStdString(grid.QuickGetText(0, r))), width) << r;
    }
  }
  Screenshot(&page, "cellular-page-kalde");

  // A refused description shows why, and its warnings, under the grid.
  CellularShadeDescription refused = Description(6, 0, 20, 0, {12}, 2);
  refused.ErrorText = "single cell must have 3 materials.";
  page.Load(2, refused, "BSDFs/shade.xml");
  EXPECT_EQ(page.NotesText().toStdString(), "single cell must have 3 materials.");
  Screenshot(&page, "cellular-page-refused");
  CellularShadeDescription warned = Description(6, 0, 20, 0, {12}, 3);
  warned.WarningText = "first\nsecond";
  page.Load(2, warned, "BSDFs/shade.xml");
  EXPECT_EQ(page.NotesText().toStdString(), "first\nsecond");
  page.Load(2, Description(6, 0, 20, 0, {12}, 3), "BSDFs/shade.xml");
  EXPECT_TRUE(page.NotesText().isEmpty());
}

// Lengths are converted and shown with 3 decimals in SI and 2 in IP; material values are not
// converted but take the same decimals.
TEST_F(CellularShadeDlgTest, LengthsAndValuesInBothUnitSystems) {
  CellularShadeDescription d = Description(6, 1, 25.4f, 12.7f, {19.05f}, 1);
  d.Materials[0] = std::make_shared<CellularShadeMaterial>(CellularShadeMaterial{"w", 0.875f, 0.126f, 0.0626f, "Ivory", 0.01f, "M"});
  struct Case {
    int system;
    std::vector<std::string> values;  // column 2 of the geometry rows
    std::string unit;
    std::vector<std::string> material;  // TIR, front, back, colour
  };
  const Case cases[] = {
      {1, {"25.400", "12.700", "19.050"}, "mm", {"0.063", "0.875", "0.126", "Ivory"}},
      {0, {"1.00", "0.50", "0.75"}, GetUnitLabelForSystem(6, 0), {"0.06", "0.88", "0.13", "Ivory"}},
  };
  CCellularShadeDlg page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    theUnitSystem = c.system;
    page.Load(2, d, "shade.xml");
    const MyCug& grid = *page.Grid();
    for (int r = 0; r < 3; ++r) EXPECT_EQ(grid.QuickGetText(2, r), c.values[r]) << r;
    EXPECT_EQ(grid.QuickGetText(0, 0), "Cell Height (" + c.unit + ")");
    EXPECT_EQ(grid.QuickGetText(0, 2), "Side Length of cavity 1 (" + c.unit + ")");
    const long row = grid.GetNumberRows() - 1;
    for (int col = 1; col < 5; ++col) EXPECT_EQ(grid.QuickGetText(col, row), c.material[col - 1]) << col;
  }
  EXPECT_NE(GetUnitLabelForSystem(6, 0), std::string("mm"));
}

// Calculate: the input resolved against the library's folder, the output beside it, the
// regenerate-when-current policy, the ray count setting and the first material's permeability.
TEST_F(CellularShadeDlgTest, CalculateAsksTheGeneratorForTheLayersFile) {
  RecordingGenerator generator;
  const std::string folder = fixture.folder.lexically_normal().string();
  struct Case {
    const char* stored;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {"/shades/cell.xml", "/shades/cell.xml", "/shades/cell_LvxScat.xml"},
      {"BSDFs/cell.xml", folder + "/BSDFs/cell.xml", folder + "/BSDFs/cell_LvxScat.xml"},
      {"BSDFs\\..\\BSDFs\\Cell.XML", folder + "/BSDFs/Cell.XML", folder + "/BSDFs/Cell_LvxScat.xml"},
      {"./BSDFs/v1.2/cell", folder + "/BSDFs/v1.2/cell", folder + "/BSDFs/v1.2/cell_LvxScat.xml"},
  };
  CCellularShadeDlg page;
  const CellularShadeDescription d = Description(6, 0, 20, 0, {12}, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    generator.seen.clear();
    page.Load(2, d, c.stored);
    QTest::mouseClick(page.CalculateButton(), Qt::LeftButton);
    ASSERT_EQ(generator.seen.size(), 1u);
    const BsdfGenerationRequest& r = generator.seen[0].request;
    EXPECT_EQ(r.inputPath, c.input);
    EXPECT_EQ(r.outputPath, c.output);
    EXPECT_EQ(r.policy, BsdfChecksumPolicy::AskToRegenerateWhenCurrent);
    EXPECT_EQ(r.rayCount, kDefaultHoneycombRayCount);
    EXPECT_FLOAT_EQ(r.permeabilityFactor, 0.02f);
    ASSERT_TRUE(generator.seen[0].model.has_value());
    EXPECT_TRUE(generator.seen[0].model->segments.empty());  // the generator reads the description file
  }

  // The ray count comes from the settings at every Calculate.
  const int rays = kMinHoneycombRayCount + 250;
  RunningProgram().m_IniFile.SetInt(kSettingsSection, "HoneycombLvxScatRayCount", rays);
  generator.seen.clear();
  page.OnCalculate();
  RunningProgram().m_IniFile.SetInt(kSettingsSection, "HoneycombLvxScatRayCount", kDefaultHoneycombRayCount);
  ASSERT_EQ(generator.seen.size(), 1u);
  EXPECT_EQ(generator.seen[0].request.rayCount, rays);

  // A generator that fails, or throws, leaves the page as it was and usable.
  for (bool raise : {false, true}) {
    generator.fail = !raise;
    generator.raise = raise;
    generator.seen.clear();
    EXPECT_NO_THROW(page.OnCalculate());
    EXPECT_EQ(generator.seen.size(), 1u);
    EXPECT_TRUE(page.CalculateButton()->isEnabled());
    EXPECT_EQ(page.Grid()->GetNumberRows(), 8);
  }
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());

  // No file: nothing to generate.
  generator.seen.clear();
  page.Load(2, d, "");
  page.OnCalculate();
  EXPECT_TRUE(generator.seen.empty());
}

// A KALDE layer's model is read first and handed to the generator; a model that cannot be read
// ends Calculate after the reader's own message.
TEST_F(CellularShadeDlgTest, CalculateOfAKaldeModelReadsTheModelFirst) {
  RecordingGenerator generator;
  WriteKaldeFile(fixture.folder / "BSDFs" / "cell.kldx");
  {
    std::ofstream(fixture.folder / "BSDFs" / "broken.kldx") << "<KALDE-XML><Materials>";
  }
  CCellularShadeDlg page;
  CellularShadeDescription d;
  auto material = std::make_shared<CellularShadeMaterial>();
  material->Permeability = 0.04f;
  d.Materials.push_back(material);
  page.Load(7, d, "BSDFs/cell.kldx");
  page.OnCalculate();
  for (const auto& call : ui.CallsOf("MessageBox")) ADD_FAILURE() << call.text;
  ASSERT_EQ(generator.seen.size(), 1u);
  const auto& seen = generator.seen[0];
  EXPECT_EQ(seen.request.inputPath, (fixture.folder.lexically_normal() / "BSDFs" / "cell.kldx").string());
  EXPECT_EQ(seen.request.outputPath, (fixture.folder.lexically_normal() / "BSDFs" / "cell_LvxScat.xml").string());
  EXPECT_FLOAT_EQ(seen.request.permeabilityFactor, 0.04f);
  ASSERT_TRUE(seen.model.has_value());
  EXPECT_EQ(seen.model->segments.size(), 3u);

  generator.seen.clear();
  page.Load(7, d, "BSDFs/broken.kldx");
  page.OnCalculate();
  EXPECT_TRUE(generator.seen.empty());
  EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);  // the reader's, none of the page's
}

// The page in the editor: a cellular, a pleated and a KALDE layer show it with their tab texts
// and without the results grid; switching away and back, and reopening, keep it right; a new
// layer becomes cellular by choosing the type and a cellular file.
TEST_F(CellularShadeDlgTest, TheEditorShowsThePageForCellularLayers) {
  fenrik::shading::RegisterShadingServices();
  const fs::path bsdfs = fixture.folder / "BSDFs";
  WriteCellularFile(bsdfs / "cell.xml", "Cellular Shade", "Cell in Cell", 1,
                    "<CellularShadeCellHeight unit=\"Millimeter\">30</CellularShadeCellHeight>"
                    "<CellularShadeCellInnerWallLength unit=\"Millimeter\">10</CellularShadeCellInnerWallLength>"
                    "<CellularShadeCellSideWallLength cavity=\"1\" unit=\"Millimeter\">17</CellularShadeCellSideWallLength>"
                    "<CellularShadeCellSideWallLength cavity=\"2\" unit=\"Millimeter\">16.5</CellularShadeCellSideWallLength>");
  WriteCellularFile(bsdfs / "pleat.xml", "Pleated Shade", "", 1,
                    "<PleatedShadeCellHeight unit=\"Millimeter\">25</PleatedShadeCellHeight>"
                    "<PleatedShadeCellSideWallLength unit=\"Millimeter\">14</PleatedShadeCellSideWallLength>");
  WriteKaldeFile(bsdfs / "model.kldx");
  Sql("DELETE FROM ShadingLayer WHERE ID > 0");
  Layer(20, "Honeycomb", 2, "BSDFs/cell.xml");
  Layer(21, "Pleats", 2, "BSDFs/pleat.xml");
  Layer(22, "Model", 7, "BSDFs/model.kldx", 0.07);
  Layer(23, "Plain", 1, "");

  struct Case {
    int id;
    const char* tab;
    long rows;
    int picture;
  };
  const Case cases[] = {{20, "Cellular Shade", 12, 283}, {21, "Pleated Shade", 6, 289}, {22, "KALDE File", -1, 286}};
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.id) + " pass " + std::to_string(pass));
      CShadingLayerEdit& v = Open(c.id);
      ASSERT_NE(Page(), nullptr);
      EXPECT_EQ(v.CurrentPage(), Page());
      EXPECT_TRUE(Page()->isVisibleTo(&v));
      EXPECT_EQ(Sheet()->tabText(0).toStdString(), c.tab);
      EXPECT_EQ(Page()->PictureId(), c.picture);
      EXPECT_FALSE(v.ResultsGrid()->isVisibleTo(&v));
      EXPECT_EQ(Page()->Grid()->isVisibleTo(&v), c.rows > 0);
      if (c.rows > 0) {
        EXPECT_EQ(Page()->Grid()->GetNumberRows(), c.rows);
      }
      if (pass == 0) Screenshot(&v, std::string("cellular-editor-") + std::to_string(c.id));
    }
    // Away to a layer without a page, and back on the next pass.
    CShadingLayerEdit& v = Open(23);
    EXPECT_EQ(v.CurrentPage(), nullptr);
    EXPECT_EQ(Sheet()->count(), 0);
  }
  // The KALDE layer's one material carries the record's permeability into Calculate.
  {
    RecordingGenerator generator;
    Open(22);
    Page()->OnCalculate();
    ASSERT_EQ(generator.seen.size(), 1u);
    EXPECT_NEAR(generator.seen[0].request.permeabilityFactor, 0.07, 1e-6);
    EXPECT_EQ(generator.seen[0].model->segments.size(), 3u);
  }

  // Close and reopen the editor.
  delete view;
  view = nullptr;
  Open(20);
  EXPECT_EQ(Sheet()->tabText(0).toStdString(), "Cellular Shade");
  EXPECT_EQ(Page()->Grid()->GetNumberRows(), 12);
  EXPECT_EQ(Page()->Grid()->QuickGetText(2, 3), "16.500");

  // A layer made cellular in the editor: its type, then its file.
  CShadingLayerEdit& v = Open(23);
  auto* types = qobject_cast<QComboBox*>(v.FindControl(1000));
  Choose(types, CShadingLayerEdit::ListPositionOfType(SHADETYPE_BSDF_XML));
  EXPECT_EQ(v.CurrentPage(), nullptr);
  ui.fileChoices.push_back((bsdfs / "pleat.xml").string());
  v.OnBrowse();
  EXPECT_EQ(v.LayerSet()->m_BSDFPath, "BSDFs/pleat.xml");
  EXPECT_EQ(v.CurrentPage(), Page());
  EXPECT_EQ(Sheet()->tabText(0).toStdString(), "Pleated Shade");
  v.OnSaveButton();
  EXPECT_EQ(LibraryFixture::Text("SELECT BSDFPath FROM ShadingLayer WHERE ID=23"), "BSDFs/pleat.xml");
  EXPECT_EQ(LibraryFixture::Count("SELECT Type FROM ShadingLayer WHERE ID=23"), 2);
  Open(20);
  Open(23);
  EXPECT_EQ(Sheet()->tabText(0).toStdString(), "Pleated Shade");

  // And a KALDE layer: its type, then its model file.
  Choose(types, CShadingLayerEdit::ListPositionOfType(SHADETYPE_KALDE_FILE));
  EXPECT_EQ(v.LayerSet()->m_Type, SHADETYPE_KALDE_FILE);
  ui.fileChoices.push_back((bsdfs / "model.kldx").string());
  v.OnBrowse();
  EXPECT_EQ(v.LayerSet()->m_BSDFPath, "BSDFs/model.kldx");
  EXPECT_EQ(v.CurrentPage(), Page());
  EXPECT_EQ(Sheet()->tabText(0).toStdString(), "KALDE File");
  EXPECT_FALSE(Page()->Grid()->isVisibleTo(&v));
  v.OnSaveButton();
  EXPECT_EQ(LibraryFixture::Count("SELECT Type FROM ShadingLayer WHERE ID=23"), 7);
}

// The editor's Calculate with the program's own generator refuses the cells the models cannot
// take, as the batch calculation does: more side walls than cells, a pleat whose side wall is
// half its height, and the cell's settings out of their range. Each shows its message naming
// the cell or the setting and its range, and no generated file is written.
TEST_F(CellularShadeDlgTest, CalculateRefusesCellsTheModelsCannotTake) {
  const ProgramsGenerator generator;
  IniFile& ini = RunningProgram().m_IniFile;
  const fs::path bsdfs = fixture.folder / "BSDFs";
  // The generator's own form of the description: lengths in metres, the device on each material.
  const std::vector<testing_support::CellMaterial> walls = ThreeWalls();
  using testing_support::CellGeometry;
  using testing_support::CellularShadeXml;
  testing_support::WriteText((bsdfs / "single.xml").string(),
                             CellularShadeXml("Cellular Shade", "", walls, CellGeometry({0.017}, 0.03, 0.01)));
  testing_support::WriteText((bsdfs / "two-walls.xml").string(),
                             CellularShadeXml("Cellular Shade", "", walls, CellGeometry({0.017, 0.025}, 0.03, 0.01)));
  // Pleats of a fabric with a thickness, which a pleat needs.
  const auto thick = [](std::string text) {
    return text.insert(text.find("</DeviceType>") + 13, "<Thickness unit=\"Millimeter\">0.5</Thickness>");
  };
  testing_support::WriteText(
      (bsdfs / "pleat-half.xml").string(),
      thick(CellularShadeXml("Pleated Shade", "", {walls[0]},
                       "<PleatedShadeCellHeight unit=\"Meter\">0.03</PleatedShadeCellHeight>\n"
                       "<PleatedShadeCellSideWallLength unit=\"Meter\">0.015</PleatedShadeCellSideWallLength>\n")));
  std::vector<testing_support::CellMaterial> five = walls;
  for (int layer = 4; layer <= 5; ++layer) five.push_back({layer, 0.9, 0.9, 0.0, {}, {}});
  testing_support::WriteText(
      (bsdfs / "three-walls.xml").string(),
      CellularShadeXml("Cellular Shade", "Cell in Cell", five, CellGeometry({0.0125, 0.014, 0.016})));
  testing_support::WriteText(
      (bsdfs / "pleat-two.xml").string(),
      thick(CellularShadeXml("Pleated Shade", "", {walls[0]},
                             "<PleatedShadeCellHeight unit=\"Meter\">0.03</PleatedShadeCellHeight>\n"
                             "<PleatedShadeCellSideWallLength unit=\"Meter\">0.017</PleatedShadeCellSideWallLength>\n"
                             "<PleatedShadeCellSideWallLength unit=\"Meter\">0.025</PleatedShadeCellSideWallLength>\n")));
  Sql("DELETE FROM ShadingLayer WHERE ID > 0");
  Layer(30, "Single", 2, "BSDFs/single.xml");
  Layer(31, "Two walls", 2, "BSDFs/two-walls.xml");
  Layer(32, "Flat pleat", 2, "BSDFs/pleat-half.xml");
  Layer(33, "Three walls", 2, "BSDFs/three-walls.xml");
  Layer(34, "Pleat of two walls", 2, "BSDFs/pleat-two.xml");
  const std::string abcRays = "The setting HoneycombLvxScatRayCount (abc) is not a ray count the cellular shade "
                              "generator can use: it must be a whole number from 1 to 10000000.";
  const struct {
    int id;
    const char* key;
    const char* value;
    const char* message;
    const char* output;
  } cases[] = {
      {31, nullptr, nullptr, "Found 2 side wall lengths for 1 cell.  Each cell has exactly one side wall length.",
       "two-walls_LvxScat.xml"},
      {33, nullptr, nullptr, "Found 3 side wall lengths for 2 cells.  Each cell has exactly one side wall length.",
       "three-walls_LvxScat.xml"},
      {34, nullptr, nullptr, "Found 2 side wall lengths for 1 cell.  Each cell has exactly one side wall length.",
       "pleat-two_LvxScat.xml"},
      {32, nullptr, nullptr,
       "The pleated shade's side wall length (15 mm) must be more than half its cell height (30 mm).",
       "pleat-half_LvxScat.xml"},
      {30, "HoneycombCellWidth", "0",
       "The setting HoneycombCellWidth (0) is not a cell width the cellular shade model can use: it must be a number "
       "from 0.002 to 1000.",
       "single_LvxScat.xml"},
      {30, "HoneycombCellWidth", "-2", "The setting HoneycombCellWidth (-2) is not a cell width", "single_LvxScat.xml"},
      {30, "HoneycombLvxScatRayCount", "abc",
       abcRays.c_str(),
       "single_LvxScat.xml"},
      {30, "HoneycombLvxScatRayCount", "0", "The setting HoneycombLvxScatRayCount (0) is not a ray count",
       "single_LvxScat.xml"},
      {30, "NumberOfStackedHoneycombCells", "abc",
       "The setting NumberOfStackedHoneycombCells (abc) is not a number of stacked cells the cellular shade model can "
       "use: it must be a whole number from 1 to 1000.",
       "single_LvxScat.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    if (c.key) ini.SetString(kSettingsSection, c.key, c.value);
    Open(c.id);
    ASSERT_NE(Page(), nullptr);
    ui.calls.clear();
    EXPECT_NO_THROW(Page()->OnCalculate());
    if (c.key)
      ini.SetString(kSettingsSection, c.key,
                    std::string(c.key) == "HoneycombCellWidth"              ? "2"
                    : std::string(c.key) == "NumberOfStackedHoneycombCells" ? "10"
                                                                            : std::to_string(kDefaultHoneycombRayCount));
    std::string messages;
    for (const auto& call : ui.CallsOf("MessageBox")) messages += call.text + "\n";
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    EXPECT_FALSE(fs::exists(bsdfs / c.output));
    EXPECT_TRUE(Page()->CalculateButton()->isEnabled());
  }
}

// A ray count below the generator's floor is taken up to the floor, and the program says so in
// a box once, as a batch run names it once in its messages: at the first Calculate of the
// session, not at the next one nor at another layer's, whatever each calculation then does
// (the cells here are refused by the model after the settings were read). A count at the floor
// says nothing.
TEST_F(CellularShadeDlgTest, CalculateSaysOnceThatARayCountBelowTheFloorIsRaised) {
  const ProgramsGenerator generator;
  IniFile& ini = RunningProgram().m_IniFile;
  const fs::path bsdfs = fixture.folder / "BSDFs";
  const std::vector<testing_support::CellMaterial> walls = ThreeWalls();
  for (const char* name : {"two-walls-a", "two-walls-b"})
    testing_support::WriteText((bsdfs / (std::string(name) + ".xml")).string(),
                               testing_support::CellularShadeXml("Cellular Shade", "", walls,
                                                                 testing_support::CellGeometry({0.017, 0.025}, 0.03, 0.01)));
  Sql("DELETE FROM ShadingLayer WHERE ID > 0");
  Layer(50, "Two walls A", 2, "BSDFs/two-walls-a.xml");
  Layer(51, "Two walls B", 2, "BSDFs/two-walls-b.xml");
  const std::string floor = std::to_string(kMinHoneycombRayCount);
  const struct {
    std::string rays;
    int boxes;  // boxes naming the raised count over all Calculates
  } cases[] = {{"1000", 1}, {" 1 ", 1}, {std::to_string(kMinHoneycombRayCount - 1), 1}, {floor, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("HoneycombLvxScatRayCount=" + c.rays);
    ForgetReportedSettings();  // a fresh session
    ini.SetString(kSettingsSection, "HoneycombLvxScatRayCount", c.rays);
    ui.calls.clear();
    for (int id : {50, 50, 51}) {
      Open(id);
      ASSERT_NE(Page(), nullptr);
      EXPECT_NO_THROW(Page()->OnCalculate());
    }
    int raised = 0, refused = 0;
    std::string messages;
    for (const auto& call : ui.CallsOf("MessageBox")) {
      messages += call.text + "\n";
      if (call.text.find("HoneycombLvxScatRayCount") != std::string::npos) {
        ++raised;
        const std::string trimmed = c.rays.substr(c.rays.find_first_not_of(' '), c.rays.find_last_not_of(' ') -
                                                                                     c.rays.find_first_not_of(' ') + 1);
        EXPECT_EQ(call.text, "The setting HoneycombLvxScatRayCount in section FENRIK7 holds \"" + trimmed +
                                 "\", fewer than " + floor +
                                 " rays, with which a cellular shade's results are noisier than a stored result may "
                                 "be; " + floor + " is used.");
      }
      if (call.text.find("side wall lengths") != std::string::npos) ++refused;
    }
    EXPECT_EQ(raised, c.boxes) << messages;
    EXPECT_EQ(refused, 3) << messages;
  }
  ini.SetString(kSettingsSection, "HoneycombLvxScatRayCount", std::to_string(kDefaultHoneycombRayCount));
  ForgetReportedSettings();
}

// The editor's Calculate of a single cell whose side walls are half its height (they lie in the
// faces of the generator's sample box) gives the optics of the same cell a micrometre taller:
// the walls are met from outside as they are inside, never passed as if they were not there.
TEST_F(CellularShadeDlgTest, CalculateOfACellWithWallsInTheBoxFacesIsContinuous) {
  const ProgramsGenerator generator;
  IniFile& ini = RunningProgram().m_IniFile;
  ini.SetString(kSettingsSection, "HoneycombLvxScatParams", "+f +b -seed 5");
  ini.SetInt(kSettingsSection, "HoneycombLvxScatRayCount", std::max(300, kMinHoneycombRayCount));
  ini.SetInt(kSettingsSection, "NumberOfStackedHoneycombCells", 3);
  const fs::path bsdfs = fixture.folder / "BSDFs";
  const std::vector<testing_support::CellMaterial> walls = ThreeWalls();
  Sql("DELETE FROM ShadingLayer WHERE ID > 0");
  const double sides[] = {0.015, 0.015001};
  std::vector<BsdfLayerData> generated(2);
  for (int i = 0; i < 2; ++i) {
    const std::string name = "half-" + std::to_string(i);
    testing_support::WriteText(
        (bsdfs / (name + ".xml")).string(),
        testing_support::CellularShadeXml("Cellular Shade", "", walls, testing_support::CellGeometry({sides[i]}, 0.03, 0.01)));
    Layer(40 + i, name.c_str(), 2, "BSDFs/" + name + ".xml");
  }
  for (int i = 0; i < 2; ++i) {
    const std::string name = "half-" + std::to_string(i);
    Open(40 + i);
    ASSERT_NE(Page(), nullptr);
    ui.calls.clear();
    Page()->OnCalculate();
    ASSERT_EQ(LoadBsdfLayerFile((bsdfs / (name + "_LvxScat.xml")).string(), 0.0, generated[static_cast<std::size_t>(i)]),
              0)
        << name << "\n" << [&] {
             std::string all;
             for (const auto& call : ui.calls) all += call.text + "\n";
             return all;
           }();
  }
  ini.SetString(kSettingsSection, "HoneycombLvxScatParams", "+f +b -r \"-ad 400 -lw 0.001\"");
  ini.SetInt(kSettingsSection, "HoneycombLvxScatRayCount", kDefaultHoneycombRayCount);
  ini.SetInt(kSettingsSection, "NumberOfStackedHoneycombCells", 10);
  // Diffuse-mean hemispherical values: (1/pi) sum_c lambda_c sum_k M[k][c] lambda_k.
  const auto mean = [](const DenseMatrix& m, const AngleBasis& b) {
    double sum = 0.0;
    for (int c = 0; c < b.patchTotal; ++c)
      for (int k = 0; k < b.patchTotal; ++k)
        sum += m[k][c] * b.lambdas[static_cast<std::size_t>(k)] * b.lambdas[static_cast<std::size_t>(c)];
    return sum / 3.14159265358979323846;
  };
  ASSERT_EQ(generated[0].sets.size(), generated[1].sets.size());
  for (std::size_t w = 0; w < generated[0].sets.size(); ++w) {
    SCOPED_TRACE("wavelength " + std::to_string(w));
    const BsdfMatrixSet& a = generated[0].sets[w];
    const BsdfMatrixSet& b = generated[1].sets[w];
    for (const auto& [ma, mb] : {std::pair{&a.Tf, &b.Tf}, {&a.Rf, &b.Rf}, {&a.Tb, &b.Tb}, {&a.Rb, &b.Rb}})
      EXPECT_NEAR(mean(*ma, generated[0].basis), mean(*mb, generated[1].basis), 0.01);
  }
}

}  // namespace
