// The shading-layer editor offscreen on a small library: the page and controls of each layer
// type, the venetian page's presets, tilt limit, thickness, openness and rise, the woven and
// perforated openness and refusals, the BSDF file's Browse and Update, protection, the matrix
// export read back, the delete questions; and a layer made in the editor calculated by the
// program file against the same layer typed into the database.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/startup/ProgramRunner.h"
#include "app/startup/TestFolders.h"
#include "app/xmlbatch/XmlBatchFixture.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/bsdf/SpectrallyAveragedCsvReader.h"
#include "libraries/ui/FrittedGlassDlg.h"
#include "mainframe/GuiTestSupport.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/MyCug.h"
#include "platform/plyvex/Plyvex.h"
#include "shading/PerforatedScreenRS.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingServices.h"
#include "shading/VenetianBlindRS.h"
#include "shading/WovenShadeRS.h"
#include "shading/ui/PerforatedScreenDlg.h"
#include "shading/ui/ShadingLayerEdit.h"
#include "shading/ui/VenetianDlg.h"
#include "shading/ui/VentilatedCavityDlg.h"
#include "shading/ui/WovenShadeDlg.h"

namespace fs = std::filesystem;
using mainframe_test::GuiTest;
using mainframe_test::LibraryFixture;

namespace {

constexpr double kPi = 3.141592653589793;

void Sql(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }
double Number(const std::string& select) { return std::stod(LibraryFixture::Text(select)); }

void Type(QLineEdit* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

QLineEdit* EditOf(QWidget* view, int id) {
  for (QLineEdit* e : view->findChildren<QLineEdit*>())
    if (e->property("fenrikControlId").toInt() == id) return e;
  return nullptr;
}

void Choose(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// A BSDF file of one diffusing layer on the quarter basis (41 patches): Solar and Visible bands.
void WriteBsdfFile(const fs::path& path, const std::string& name, const std::string& maker, double permeability,
                   const char* band2 = "Visible") {
  std::ostringstream data;
  for (int i = 0; i < 41 * 41; ++i) data << (i ? ", " : "") << 0.05;
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<WindowElement><WindowElementType>System</WindowElementType><Optical><Layer>"
         "<Material><Name>"
      << name << "</Name><Manufacturer>" << maker
      << "</Manufacturer><Thickness unit=\"Millimeter\">1.5</Thickness><DeviceType>Woven shade</DeviceType>"
         "<ThermalConductivity>0.2</ThermalConductivity><EmissivityFront>0.8</EmissivityFront>"
         "<EmissivityBack>0.7</EmissivityBack><TIR>0.05</TIR><PermeabilityFactor>"
      << permeability
      << "</PermeabilityFactor></Material><DataDefinition><IncidentDataStructure>Columns</IncidentDataStructure>"
         "<AngleBasis><AngleBasisName>LBNL/Klems Quarter</AngleBasisName></AngleBasis></DataDefinition>";
  for (const char* band : {"Solar", band2})
    for (const char* direction : {"Transmission Front", "Transmission Back", "Reflection Front", "Reflection Back"})
      out << "<WavelengthData><LayerNumber>System</LayerNumber><Wavelength unit=\"Integral\">" << band
          << "</Wavelength><WavelengthDataBlock><WavelengthDataDirection>" << direction
          << "</WavelengthDataDirection><ColumnAngleBasis>LBNL/Klems Quarter</ColumnAngleBasis>"
             "<RowAngleBasis>LBNL/Klems Quarter</RowAngleBasis><ScatteringDataType>BTDF</ScatteringDataType>"
             "<ScatteringData>"
          << data.str() << "</ScatteringData></WavelengthDataBlock></WavelengthData>";
  out << "</Layer></Optical></WindowElement>\n";
}

class ShadingLayerEditTest : public GuiTest {
 protected:
  ShadingLayerEditTest() {
    fenrik::shading::RegisterShadingServices();
    RunningProgram().m_strMainDatabasePath = fixture.file.string();
    RunningProgram().m_strBSDFFolder = (fixture.folder / "BSDFs").string() + "/";
    RunningProgram().m_strDebugFolder = (fixture.folder / "Debug").string() + "/";
    Material(600, "Grey slat", 0.2, 0.0, 0.55, 0.45, 0.0, 0x808080);
    Material(601, "Black thread", 0.3, 0.0, 0.05, 0.05, 0.0, 0x202020);
    Material(602, "Steel sheet", 1.0, 0.0, 0.4, 0.4, 0.0, 0xC0C0C0);
    Layer(10, "Horizontal blind", 0, 600);
    Sql("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, E2, "
        "TiltChoice) VALUES (10, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    Layer(11, "Diffuser", 1, 602);
    Layer(12, "From file", 2, 602);
    Layer(13, "Screen", 3, 601);
    Sql("INSERT INTO WovenShades (ID, ThreadDiameter, ThreadSpacing, ShadeThickness, Tir, E1, E2) VALUES "
        "(13, 1, 4, 0.8, 0, 0.9, 0.9)");
    Layer(14, "Fritted", 4, 0);
    Sql("INSERT INTO FrittedGlass (ID, SubstrateID, FritDiffuseID, FritSpecularID, FritCoverage) VALUES (14,1,2,3,0.5)");
    Layer(15, "Vertical blind", 5, 600);
    Sql("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, E2, "
        "TiltChoice) VALUES (15, 25, 20, 0, 0, 5, 0, 0.9, 0.9, '0')");
    Layer(16, "Perforated", 6, 602);
    Sql("INSERT INTO PerforatedScreens (ID, DimX, DimY, SpacingX, SpacingY, Type, Tir, E1, E2) VALUES "
        "(16, 2, 2, 10, 10, 0, 0, 0.8, 0.8)");
    Layer(17, "Cellular", 7, 0);
    thePreferences.MatrixBasis = AngleBasis::kQuarter;
  }
  ~ShadingLayerEditTest() override {
    delete view;
    thePreferences.MatrixBasis = 0;
  }
  static void Material(int id, const char* name, double thickness, double tsol, double rf, double rb, double tir,
                       int color) {
    char sql[700];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO ShadeMaterial (ID, Name, Source, SpectralData, Thickness, Tsol1_d, Tsol2_d, Rsol1_d, "
                  "Rsol2_d, Tvis1_d, Tvis2_d, Rvis1_d, Rvis2_d, Tir, emis1, emis2, Conductivity, Color, Status, "
                  "Timestamp, Specularity) VALUES (%d, '%s', 'Maker', 0, %g, %g, %g, %g, %g, %g, %g, %g, %g, %g, 0.9, "
                  "0.9, 160, %d, 0, 100, 2)",
                  id, name, thickness, tsol, tsol, rf, rb, tsol, tsol, rf, rb, tir, color);
    Sql(sql);
  }
  static void Layer(int id, const char* name, int type, int material, int status = 0) {
    Sql("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Comment, Status, Timestamp, "
        "BSDFPath, ConvectionFactor, ProductName, Manufacturer, Source, Version, Certification, OpticalOpenness) "
        "VALUES (" +
        std::to_string(id) + ", '" + name + "', " + std::to_string(type) + ", " + std::to_string(material) +
        ", 0.1, 'note', " + std::to_string(status) + ", 100, NULL, 1, 'P', 'Maker', 'Maker', 1, '', 0.2)");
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
  QLineEdit* Edit(int id) const { return EditOf(view, id); }
  bool Shown(int id) const { return view->FindControl(id)->isVisibleTo(view); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& c : ui.CallsOf("MessageBox")) out.push_back(c.text);
    return out;
  }
  bool Said(const std::string& text) const {
    for (const std::string& m : Messages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  void Screenshot(QWidget* w, const std::string& name) {
    fs::create_directories(SCREENSHOT_DIR);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString(SCREENSHOT_DIR) + "/" + QString::fromStdString(name) + ".png")) << name;
  }
  CShadingLayerEdit* view = nullptr;
};

// Each type shows its own page and the controls its table row names, and hides the others'.
TEST_F(ShadingLayerEditTest, EachTypeShowsItsPageAndOnlyItsControls) {
  struct Case {
    int id;
    const char* name;
    int page;  // 0 none, 1 horizontal, 2 vertical, 3 woven, 4 fritted, 5 perforated
    bool typeList, material, file, grid, openness;
  };
  const Case cases[] = {
      {10, "venetian-horizontal", 1, true, true, false, false, false},
      {11, "diffusing", 0, true, true, false, false, false},
      {12, "bsdf-file", 0, true, false, true, true, false},
      {13, "woven", 3, true, true, false, false, false},
      {14, "fritted", 4, false, false, false, false, false},
      {15, "venetian-vertical", 2, true, true, false, false, false},
      {16, "perforated", 5, true, true, false, false, false},
      {17, "kalde-file", 0, true, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CShadingLayerEdit& v = Open(c.id);
    ASSERT_EQ(v.LayerSet()->m_ID, c.id);
    EXPECT_EQ(EditOf(&v, 1002)->text(), QString::number(c.id));
    QWidget* pages[6] = {nullptr, v.HorizontalPage(), v.VerticalPage(), v.WovenPage(), v.FrittedPage(), v.PerforatedPage()};
    EXPECT_EQ(v.CurrentPage(), pages[c.page]);
    for (int p = 1; p < 6; ++p) EXPECT_EQ(pages[p]->isVisibleTo(&v), p == c.page) << p;
    EXPECT_EQ(Shown(1000), c.typeList);
    EXPECT_EQ(Shown(1506), !c.typeList);
    EXPECT_EQ(Shown(1003), c.material);
    EXPECT_EQ(Shown(1354), c.material);
    EXPECT_EQ(Shown(1326), c.file);
    EXPECT_EQ(Shown(1328), c.file);
    EXPECT_EQ(Shown(1571), c.grid);
    EXPECT_EQ(Shown(1593), c.openness);
    // The fritted layer has no permeability; the perforated and file layers always show it.
    EXPECT_EQ(Shown(1026), c.id == 16 || c.id == 12 || c.id == 17 || c.id == 11);
    if (c.typeList) {
      EXPECT_EQ(qobject_cast<QComboBox*>(v.FindControl(1000))->currentText().toStdString(),
                CShadingLayerEdit::kTypeNames[CShadingLayerEdit::ListPositionOfType(v.LayerSet()->m_Type)]);
    }
    Screenshot(&v, std::string("shading-layer-") + c.name);
  }
}

// Choosing a type stores it and creates the device row from the template row with ID -1.
TEST_F(ShadingLayerEditTest, ChoosingATypeStoresItAndMakesTheDeviceRowFromTheTemplate) {
  CShadingLayerEdit& v = Open(11);
  Choose(qobject_cast<QComboBox*>(v.FindControl(1000)), 5);
  EXPECT_EQ(v.LayerSet()->m_Type, SHADETYPE_PERFORATED);
  EXPECT_EQ(v.CurrentPage(), v.PerforatedPage());
  EXPECT_EQ(LibraryFixture::Count("SELECT Count(*) FROM PerforatedScreens WHERE ID=11"), 1);
  EXPECT_NEAR(Number("SELECT SpacingX FROM PerforatedScreens WHERE ID=11"), 19.05, 1e-4);
  v.OnSaveButton();
  EXPECT_EQ(LibraryFixture::Count("SELECT Type FROM ShadingLayer WHERE ID=11"), 6);
  Open(10);
  Open(11);
  EXPECT_EQ(qobject_cast<QComboBox*>(v.FindControl(1000))->currentText(), "Perforated screen");
  // A venetian type takes the template's slats 25.4 mm wide and apart.
  Choose(qobject_cast<QComboBox*>(v.FindControl(1000)), 0);
  EXPECT_NEAR(Number("SELECT SlatWidth FROM VenetianBlinds WHERE ID=11"), 25.4, 1e-4);
  EXPECT_EQ(v.HorizontalPage()->PresetCombo()->currentIndex(), CVenetianDlg::kCustomPreset);
}

// Presets by the slats' limit, the clamp of a custom tilt at save, thickness and openness.
TEST_F(ShadingLayerEditTest, VenetianPresetsTiltLimitThicknessAndOpenness) {
  CShadingLayerEdit& v = Open(10);
  CVenetianDlg* page = v.HorizontalPage();
  // Flat slats 25 mm wide at 45 degrees: 25 cos 45 deep.
  EXPECT_NEAR(page->Edit(1320)->text().toDouble(), 25 * std::cos(kPi / 4), 1e-3);
  EXPECT_EQ(page->PresetCombo()->currentIndex(), 1);
  // Open flat slats leave 1 - t/s of the spacing; closed ones nothing.
  Choose(page->PresetCombo(), 2);
  EXPECT_EQ(v.VenetianSet()->m_SlatTilt, 0.0f);
  EXPECT_NEAR(v.LayerSet()->m_PermeabilityFactor, 1 - 0.2 / 20, 1e-5);
  EXPECT_NEAR(Edit(1026)->text().toDouble(), 1 - 0.2 / 20, 1e-5);
  EXPECT_NEAR(page->Edit(1320)->text().toDouble(), 25.0, 1e-3);
  Choose(page->PresetCombo(), 0);
  EXPECT_EQ(v.VenetianSet()->m_SlatTilt, 90.0f);
  EXPECT_NEAR(v.LayerSet()->m_PermeabilityFactor, 0.0, 1e-6);
  EXPECT_NEAR(page->Edit(1320)->text().toDouble(), 0.2, 1e-3);  // the material itself
  EXPECT_TRUE(page->Edit(1002)->isReadOnly());

  // Curved slats: rise 20 on 50 mm slats 20 mm apart touch before 45 degrees.
  Type(page->Edit(1319), "50");
  Type(page->Edit(1003), "20");
  EXPECT_NEAR(v.VenetianSet()->m_SlatCurvature, (50.0 * 50 / 4 + 400) / 40, 1e-3);
  const float max = calcMaxSlatTilt(50, 20, v.VenetianSet()->m_SlatCurvature);
  ASSERT_LT(max, 45.0f);
  EXPECT_NEAR(v.VenetianSet()->m_SlatTilt, max, 1e-4);  // "closed" follows the new limit
  const struct {
    int preset;
    float tilt;
  } presets[] = {{0, max}, {1, max}, {2, 0}, {3, -max}, {4, -max}};
  for (const auto& p : presets) {
    Choose(page->PresetCombo(), p.preset);
    EXPECT_NEAR(v.VenetianSet()->m_SlatTilt, p.tilt, 1e-4) << p.preset;
    EXPECT_EQ(v.VenetianSet()->m_TiltChoice, CVenetianDlg::kPresetChoices[p.preset]);
  }
  // A custom tilt of 80 is saved as the limit, with the message.
  Choose(page->PresetCombo(), CVenetianDlg::kCustomPreset);
  EXPECT_FALSE(page->Edit(1002)->isReadOnly());
  Type(page->Edit(1002), "80");
  v.OnSaveButton();
  EXPECT_TRUE(Said("Custom slat tilt selected but entered value is outside the physical range.  Setting tilt to"));
  EXPECT_NEAR(Number("SELECT SlatTilt FROM VenetianBlinds WHERE ID=10"), max, 1e-3);
  EXPECT_EQ(LibraryFixture::Text("SELECT TiltChoice FROM VenetianBlinds WHERE ID=10"), "CUSTOM");
  // The permeability saved is the openness of the stored geometry.
  const double open = openness(max, 20, 0.2, Number("SELECT SlatCurvature FROM VenetianBlinds WHERE ID=10"), 50);
  EXPECT_NEAR(Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID=10"), open, 1e-3);

  // A rise of 30 on 50 mm slats is cut to 25 when the edit is left.
  Type(page->Edit(1003), "30");
  page->Edit(1319)->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(Said("Rise cannot be greater than half of the slat width"));
  EXPECT_NEAR(page->Edit(1003)->text().toDouble(), 25.0, 1e-3);
  Screenshot(page, "venetian-page");
}

// A new venetian row without a preset loads as the custom angle, and its tilt is still
// checked against the slats' limit when saved.
TEST_F(ShadingLayerEditTest, AnEmptyTiltChoiceIsTheCustomAngleAndIsChecked) {
  Sql("UPDATE VenetianBlinds SET TiltChoice = NULL, SlatWidth = 50, SlatCurvature = 65, SlatTilt = 85 WHERE ID = 10");
  CShadingLayerEdit& v = Open(10);
  EXPECT_EQ(v.HorizontalPage()->PresetCombo()->currentIndex(), CVenetianDlg::kCustomPreset);
  Type(EditOf(&v, 1001), "Renamed blind");
  v.OnSaveButton();
  const float max = calcMaxSlatTilt(50, 20, 65);
  ASSERT_LT(max, 85.0f);
  EXPECT_NEAR(Number("SELECT SlatTilt FROM VenetianBlinds WHERE ID=10"), max, 1e-3);
}

// Woven: (1 - d/s)^2 as the permeability; threads that touch and a spacing of 0 are refused.
TEST_F(ShadingLayerEditTest, WovenOpennessAndTouchingThreadsAreRefused) {
  CShadingLayerEdit& v = Open(13);
  EXPECT_NEAR(Edit(1026)->text().toDouble(), 0.5625, 1e-6);
  CWovenShadeDlg* page = v.WovenPage();
  Type(page->Edit(1332), "2");
  EXPECT_NEAR(v.LayerSet()->m_PermeabilityFactor, 0.25, 1e-6);
  v.OnSaveButton();
  EXPECT_NEAR(Number("SELECT ThreadDiameter FROM WovenShades WHERE ID=13"), 2.0, 1e-6);
  EXPECT_NEAR(Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID=13"), 0.25, 1e-6);
  struct Case {
    const char* diameter;
    const char* spacing;
    const char* message;
  };
  const Case refused[] = {{"4", "4", "Thread spacing must be >= thread diameter"},
                          {"6", "5", "Thread spacing must be >= thread diameter"},
                          {"1", "0", "Please enter a number greater than 0"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string(c.diameter) + " / " + c.spacing);
    ui.calls.clear();
    Type(page->Edit(1332), c.diameter);
    Type(page->Edit(1318), c.spacing);
    EXPECT_FALSE(v.SaveChangesWithDevice(0, false));
    EXPECT_TRUE(Said(c.message));
    EXPECT_NEAR(Number("SELECT ThreadDiameter FROM WovenShades WHERE ID=13"), 2.0, 1e-6);
    EXPECT_NEAR(Number("SELECT ThreadSpacing FROM WovenShades WHERE ID=13"), 4.0, 1e-6);
  }
  // Leaving a diameter above the spacing warns; the openness is 0.
  ui.calls.clear();
  Type(page->Edit(1318), "5");
  Type(page->Edit(1332), "6");
  page->Edit(1318)->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(Said("Value for diameter cannot be greater than spacing. Revise entered dimensions."));
  EXPECT_NEAR(Edit(1026)->text().toDouble(), 0.0, 1e-9);
  Screenshot(page, "woven-page");
}

// A thread diameter or spacing typed a little off the stored one moves the openness by less
// than 0.001: the layer still takes the openness of its new geometry, (1 - d / s)^2 of the
// threads as stored, and the calculation reads that.
TEST_F(ShadingLayerEditTest, ASmallChangeOfTheThreadsStoresTheOpennessOfTheNewGeometry) {
  struct Case {
    int control;
    const char* typed;
  } cases[] = {{1332, "2.002"}, {1318, "4.003"}, {1332, "1.9995"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CShadingLayerEdit& v = Open(13);
    CWovenShadeDlg* page = v.WovenPage();
    Type(page->Edit(1332), "2");
    Type(page->Edit(1318), "4");
    v.OnSaveButton();
    ASSERT_NEAR(Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID=13"), 0.25, 1e-7);
    Type(page->Edit(c.control), c.typed);
    v.OnSaveButton();
    const double d = Number("SELECT ThreadDiameter FROM WovenShades WHERE ID=13");
    const double s = Number("SELECT ThreadSpacing FROM WovenShades WHERE ID=13");
    ASSERT_NE(d / s, 0.5);
    EXPECT_NEAR(Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID=13"), (1 - d / s) * (1 - d / s), 1e-7);
    EXPECT_NEAR(v.LayerSet()->m_PermeabilityFactor, (1 - d / s) * (1 - d / s), 1e-7);
  }
}

// Each number of a layer and its device that the calculation reads is accepted within the
// calculation's own limits: a value outside is refused by the field's name, with the limits in
// the units shown, and nothing of it is stored; one inside is stored.
TEST_F(ShadingLayerEditTest, EachFieldTheCalculationReadsTakesTheCalculationsLimits) {
  struct Case {
    int layer;
    int page;  // 0 the layer, 1 venetian, 2 woven, 3 perforated
    int control;
    const char* typed;
    const char* table;
    const char* column;
    double stored;         // accepted: the value stored
    const char* refusal;   // refused: the whole message
  };
  const Case cases[] = {
      {11, 0, 1026, "1.5", "ShadingLayer", "PermeabilityFactor", 0, "Permeability Factor: Please enter a number between 0 and 1"},
      {11, 0, 1026, "0.3", "ShadingLayer", "PermeabilityFactor", 0.3, nullptr},
      {10, 1, 1319, "20000", "VenetianBlinds", "SlatWidth", 0, "Slat width: Please enter a number greater than 0 and at most 10000 mm."},
      {10, 1, 1319, "30", "VenetianBlinds", "SlatWidth", 30, nullptr},
      {10, 1, 1318, "20000", "VenetianBlinds", "SlatSpacing", 0, "Spacing: Please enter a number greater than 0 and at most 10000 mm."},
      {10, 1, 1318, "22", "VenetianBlinds", "SlatSpacing", 22, nullptr},
      {13, 2, 1332, "20000", "WovenShades", "ThreadDiameter", 0, "Thread diameter: Please enter a number greater than 0 and at most 10000 mm."},
      {13, 2, 1332, "1.5", "WovenShades", "ThreadDiameter", 1.5, nullptr},
      {13, 2, 1318, "30000", "WovenShades", "ThreadSpacing", 0, "Thread spacing: Please enter a number greater than 0 and at most 10000 mm."},
      {13, 2, 1318, "5", "WovenShades", "ThreadSpacing", 5, nullptr},
      {13, 2, 1319, "20000", "WovenShades", "ShadeThickness", 0, "Shade thickness: Please enter a number greater than 0 and at most 10000 mm."},
      {13, 2, 1319, "0.9", "WovenShades", "ShadeThickness", 0.9, nullptr},
      {16, 3, 1320, "20000", "PerforatedScreens", "SpacingX", 0, "Spacing (x): Please enter a number greater than 0 and at most 10000 mm."},
      {16, 3, 1320, "12", "PerforatedScreens", "SpacingX", 12, nullptr},
      {16, 3, 1321, "20000", "PerforatedScreens", "SpacingY", 0, "Spacing (y): Please enter a number greater than 0 and at most 10000 mm."},
      {16, 3, 1321, "11", "PerforatedScreens", "SpacingY", 11, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column + " = " + c.typed);
    CShadingLayerEdit& v = Open(c.layer);
    QWidget* host = c.page == 1 ? static_cast<QWidget*>(v.HorizontalPage())
                    : c.page == 2 ? static_cast<QWidget*>(v.WovenPage())
                    : c.page == 3 ? static_cast<QWidget*>(v.PerforatedPage())
                                  : static_cast<QWidget*>(&v);
    QLineEdit* field = EditOf(host, c.control);
    ASSERT_NE(field, nullptr);
    const std::string where = " FROM [" + std::string(c.table) + "] WHERE ID=" + std::to_string(c.layer);
    const std::string before = LibraryFixture::Text(std::string("SELECT [") + c.column + "]" + where);
    ui.calls.clear();
    Type(field, c.typed);
    const bool saved = v.SaveChangesWithDevice(0, false);
    if (!c.refusal) {
      EXPECT_TRUE(saved) << (Messages().empty() ? "" : Messages().back());
      EXPECT_NEAR(Number(std::string("SELECT [") + c.column + "]" + where), c.stored, 1e-5);
      continue;
    }
    EXPECT_FALSE(saved);
    // The refusal comes first (a diameter above the spacing is also said to be one).
    ASSERT_GE(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], c.refusal);
    EXPECT_LE(Messages().size(), c.control == 1332 ? 2u : 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(LibraryFixture::Text(std::string("SELECT [") + c.column + "]" + where), before);
  }
}

// Perforated: the stored radius, the openness pi r^2 / (Sx Sy), the five refusals.
TEST_F(ShadingLayerEditTest, PerforatedOpennessAndHoleRefusals) {
  CShadingLayerEdit& v = Open(16);
  PerforatedScreenDlg* page = v.PerforatedPage();
  EXPECT_EQ(page->Edit(1402)->text().toDouble(), 4.0);  // diameter shown for the 2 mm radius
  EXPECT_NEAR(Edit(1026)->text().toDouble(), kPi * 4 / 100, 1e-6);
  EXPECT_NEAR(page->Edit(1003)->text().toDouble(), 1.0, 1e-6);  // the sheet's thickness
  Type(page->Edit(1321), "8");
  EXPECT_NEAR(v.LayerSet()->m_PermeabilityFactor, kPi * 4 / 80, 1e-6);
  v.OnSaveButton();
  EXPECT_NEAR(Number("SELECT DimX FROM PerforatedScreens WHERE ID=16"), 2.0, 1e-6);
  EXPECT_NEAR(Number("SELECT SpacingY FROM PerforatedScreens WHERE ID=16"), 8.0, 1e-6);
  // Rectangular holes take the width as their height at first.
  Choose(page->GeometryCombo(), 2);
  EXPECT_EQ(page->Edit(1403)->text().toDouble(), 4.0);
  EXPECT_TRUE(page->Edit(1403)->isVisibleTo(page));
  EXPECT_NEAR(v.LayerSet()->m_PermeabilityFactor, 16.0 / 80, 1e-6);
  v.OnSaveButton();
  struct Case {
    int geometry;
    const char *d1, *d2, *sx, *sy, *message;
  };
  const Case refused[] = {
      {0, "10", "", "10", "20", "Circular hole diameter must be less than hole spacing."},
      {0, "5", "", "10", "5", "Circular hole diameter must be less than hole spacing."},
      {1, "10", "", "10", "20", "Square hole width must be less than horizontal hole spacing."},
      {1, "6", "", "10", "6", "Square hole height must be less than vertical hole spacing."},
      {2, "12", "2", "10", "20", "Rectangular hole width must be less than horizontal hole spacing."},
      {2, "2", "20", "10", "20", "Rectangular hole height must be less than vertical hole spacing."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.message);
    ui.calls.clear();
    Choose(page->GeometryCombo(), c.geometry);
    Type(page->Edit(1402), c.d1);
    if (*c.d2) Type(page->Edit(1403), c.d2);
    Type(page->Edit(1320), c.sx);
    Type(page->Edit(1321), c.sy);
    EXPECT_FALSE(v.SaveChangesWithDevice(0, false));
    EXPECT_TRUE(Said(c.message));
    EXPECT_EQ(LibraryFixture::Count("SELECT Type FROM PerforatedScreens WHERE ID=16"), 2);
    EXPECT_NEAR(Number("SELECT SpacingY FROM PerforatedScreens WHERE ID=16"), 8.0, 1e-6);
  }
  Screenshot(page, "perforated-page");
}

// Browse copies a file from elsewhere into the BSDF folder and stores it relative to the
// library; Update re-reads name, manufacturer and permeability; refused files are not stored.
TEST_F(ShadingLayerEditTest, BrowseKeepsTheFileInTheBsdfFolderAndUpdateRereadsIt) {
  const fs::path elsewhere = fixture.folder / "downloads";
  fs::create_directories(elsewhere);
  WriteBsdfFile(elsewhere / "roller.xml", "Roller 3%", "Shade Maker", 0.03);
  CShadingLayerEdit& v = Open(12);
  ui.fileChoices.push_back((elsewhere / "roller.xml").string());
  v.OnBrowse();
  EXPECT_EQ(v.LayerSet()->m_BSDFPath, "BSDFs/roller.xml");
  EXPECT_TRUE(fs::exists(fixture.folder / "BSDFs" / "roller.xml"));
  EXPECT_EQ(v.ResultsGrid()->QuickGetText(0, 0), "Woven shade");
  EXPECT_EQ(v.ResultsGrid()->QuickGetText(1, 0), "LBNL/Klems Quarter");
  EXPECT_NEAR(std::stod(v.ResultsGrid()->QuickGetText(4, 0)), 0.8, 1e-9);
  EXPECT_TRUE(Shown(1589));
  v.OnUpdateFromFile();
  EXPECT_EQ(EditOf(&v, 1001)->text(), "Roller 3%");
  EXPECT_EQ(EditOf(&v, 1015)->text(), "Shade Maker");
  EXPECT_NEAR(Edit(1026)->text().toDouble(), 0.03, 1e-6);
  v.OnSaveButton();
  EXPECT_EQ(LibraryFixture::Text("SELECT BSDFPath FROM ShadingLayer WHERE ID=12"), "BSDFs/roller.xml");
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM ShadingLayer WHERE ID=12"), "Roller 3%");
  EXPECT_NEAR(Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID=12"), 0.03, 1e-6);
  Screenshot(&v, "shading-layer-bsdf-file-read");

  // A different file of the same name, and a file with another band, are refused.
  struct Case {
    const char* file;
    const char* band;
    const char* message;
  };
  const Case refused[] = {{"roller.xml", "Visible", "A different file named roller.xml is already in the BSDF folder"},
                          {"nir.xml", "NIR", "contains data in the NIR Wavelength"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.file);
    ui.calls.clear();
    fs::create_directories(elsewhere / "other");
    WriteBsdfFile(elsewhere / "other" / c.file, "Other", "Other maker", 0.5, c.band);
    ui.fileChoices.push_back((elsewhere / "other" / c.file).string());
    v.OnBrowse();
    EXPECT_TRUE(Said(c.message));
    EXPECT_EQ(v.LayerSet()->m_BSDFPath, "BSDFs/roller.xml");
    EXPECT_FALSE(fs::exists(fixture.folder / "BSDFs" / "nir.xml"));
  }
}

// A protected layer: names, page and lists read-only; its openness does not change the row.
TEST_F(ShadingLayerEditTest, ProtectedLayersStayReadOnly) {
  Sql("UPDATE ShadingLayer SET Status = 256 WHERE ID IN (10, 12, 13)");
  for (int id : {10, 13}) {
    SCOPED_TRACE(id);
    CShadingLayerEdit& v = Open(id);
    for (int e : {1001, 1016, 1015, 1027, 1026}) EXPECT_TRUE(Edit(e)->isReadOnly()) << e;
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(v.FindControl(1013))->isReadOnly());
    EXPECT_FALSE(v.FindControl(1000)->isEnabled());
    EXPECT_FALSE(v.FindControl(1003)->isEnabled());
    if (id == 10) {
      EXPECT_FALSE(v.HorizontalPage()->PresetCombo()->isEnabled());
      EXPECT_TRUE(v.HorizontalPage()->Edit(1319)->isReadOnly());
      EXPECT_TRUE(v.HorizontalPage()->Edit(1002)->isReadOnly());
    } else {
      EXPECT_TRUE(v.WovenPage()->Edit(1332)->isReadOnly());
    }
    // The stored permeability 0.1 stays, whatever the geometry gives.
    EXPECT_FALSE(v.LayerSet()->IsFieldDirty(nullptr) && v.LayerSet()->GetEditMode() != fenrik::dao::dbEditNone);
    EXPECT_TRUE(v.SaveChangesWithDevice(0, false));
    EXPECT_NEAR(Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID=" + std::to_string(id)), 0.1, 1e-6);
  }
  CShadingLayerEdit& v = Open(12);
  EXPECT_FALSE(v.FindControl(1326)->isEnabled());
  ui.fileChoices.push_back("/nowhere.xml");
  v.OnBrowse();
  EXPECT_TRUE(ui.CallsOf("ChooseOpenFile").empty());
}

// After a save the view keeps the permeability and material it stored: a second save writes
// the same values, not Null.
TEST_F(ShadingLayerEditTest, ASecondSaveKeepsPermeabilityAndMaterial) {
  for (int id : {11, 14}) {
    SCOPED_TRACE(id);
    CShadingLayerEdit& v = Open(id);
    Type(EditOf(&v, 1001), "First");
    v.OnSaveButton();
    Type(EditOf(&v, 1001), "Second");
    v.OnSaveButton();
    EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM ShadingLayer WHERE ID=" + std::to_string(id)), "Second");
    EXPECT_NE(LibraryFixture::Text("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID=" + std::to_string(id)),
              "<null>");
    EXPECT_NE(LibraryFixture::Text("SELECT ShadeMaterialID FROM ShadingLayer WHERE ID=" + std::to_string(id)), "<null>");
  }
}

// Matrix Calc writes a CSV whose solar and visible matrices read back equal to the device's.
TEST_F(ShadingLayerEditTest, MatrixCalcWritesTheDevicesMatrices) {
  struct Case {
    int id;
    const char* band;
  };
  for (const Case c : {Case{10, "Venetian"}, Case{13, "Woven Shade"}}) {
    SCOPED_TRACE(c.band);
    CShadingLayerEdit& v = Open(c.id);
    const fs::path csv = fixture.folder / (std::to_string(c.id) + ".csv");
    ui.fileChoices.push_back(csv.string());
    // Showing the layer took the geometry's openness as its permeability: saved first.
    ui.yesNoAnswers = {YesNoAnswer::Yes};
    v.OnMatrixCalc();
    ASSERT_TRUE(Said("Normal direct solar results:\nT=")) << (Messages().empty() ? "" : Messages().back());
    AngleBasis basis;
    ASSERT_TRUE(basis.LoadStandard(AngleBasis::kQuarter));
    BsdfMatrixSet solar, visible;
    if (c.id == 10) {
      CVenetianBlindRS blind;
      blind.Open();
      ASSERT_TRUE(blind.FindID(10));
      blind.CalcWavelengthProperties(basis, 600, 0, 0.55, 0.45, 0.9, 0.9, 0, 0, solar.Tf, solar.Tb, solar.Rf, solar.Rb,
                                     false);
      blind.CalcWavelengthProperties(basis, 600, 0, 0.55, 0.45, 0.9, 0.9, 0, 0, visible.Tf, visible.Tb, visible.Rf,
                                     visible.Rb, true);
    } else {
      CWovenShadeRS woven;
      woven.Open();
      ASSERT_TRUE(woven.FindID(13));
      woven.CalcWavelengthProperties(basis, 601, 0.05, 0.05, 0.9, 0.9, solar.Tf, solar.Tb, solar.Rf, solar.Rb);
      woven.CalcWavelengthProperties(basis, 601, 0.05, 0.05, 0.9, 0.9, visible.Tf, visible.Tb, visible.Rf, visible.Rb);
    }
    std::ifstream in(csv);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header.rfind("\"" + std::to_string(c.id) + " (Shading system)\",", 0), 0u) << header;
    const DenseMatrix* expected[8] = {&solar.Tf, &solar.Tb, &solar.Rf, &solar.Rb,
                                      &visible.Tf, &visible.Tb, &visible.Rf, &visible.Rb};
    const char* names[4] = {"Tf", "Tb", "Rf", "Rb"};
    for (int b = 0; b < 8; ++b) {
      const auto block = SpectrallyAveragedCsvReader::ReadMatrixBlock(in);
      std::string title = "\"";
      title.append(c.band).append(b < 4 ? " Solar " : " Visible ").append(names[b % 4]).append("\"");
      EXPECT_EQ(block.title, title);
      ASSERT_EQ(block.rows.size(), 41u);
      double worst = 0;
      for (int i = 0; i < 41; ++i)
        for (int j = 0; j < 41; ++j) worst = std::max(worst, std::fabs(block.rows[i][j] - (*expected[b])[i][j]));
      EXPECT_LT(worst, 1e-6) << b;
    }
    // Energy: no incident patch of the solar band sends out more than it receives.
    for (int col = 0; col < 41; ++col) {
      double out = 0;
      for (int k = 0; k < 41; ++k) out += (solar.Tf[k][col] + solar.Rf[k][col]) * basis.lambdas[static_cast<std::size_t>(k)];
      EXPECT_LE(out, 1.0 + 1e-6) << col;
    }
  }
}

// Deleting a layer asks about its material once nothing else uses it; deleting a fritted layer
// asks about each component glass no other layer or system uses.
TEST_F(ShadingLayerEditTest, DeleteAsksAboutTheMaterialAndTheFritComponents) {
  Layer(18, "Second blind", 0, 600);
  CShadingLayerEdit& v = Open(18);
  ui.yesNoAnswers = {YesNoAnswer::Yes};
  v.OnDeleteButton();
  EXPECT_EQ(LibraryFixture::Count("SELECT Count(*) FROM ShadingLayer WHERE ID=18"), 0);
  EXPECT_EQ(ui.CallsOf("AskYesNo").size(), 1u);  // the delete itself; material 600 is still used by 10 and 15
  ui.calls.clear();
  Open(13);
  ui.yesNoAnswers = {YesNoAnswer::Yes, YesNoAnswer::Yes};
  v.OnDeleteButton();
  const auto asked = ui.CallsOf("AskYesNo");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].text, "Do you want to delete associated Shade Material Library record (Id = 601 and Name = Black thread) ?");
  EXPECT_EQ(LibraryFixture::Count("SELECT Count(*) FROM ShadeMaterial WHERE ID=601"), 0);
  // Glass 1 is in glazing systems; 2 as well; 3 only in this fritted glass.
  ui.calls.clear();
  Open(14);
  ui.yesNoAnswers = {YesNoAnswer::Yes, YesNoAnswer::No};
  v.OnDeleteButton();
  const auto frit = ui.CallsOf("AskYesNo");
  ASSERT_EQ(frit.size(), 2u);
  EXPECT_EQ(frit[1].text, "Do you want to delete associated Glass Library record (Id = 3 and Name = Tint \"grey\" 4mm) ?");
  EXPECT_EQ(LibraryFixture::Count("SELECT Count(*) FROM FrittedGlass WHERE ID=14"), 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT Count(*) FROM Glass WHERE ID=3"), 1);

  // The library list's delete asks the same questions.
  Material(603, "Lone cloth", 0.5, 0.1, 0.5, 0.5, 0.0, 0);
  Layer(20, "Lone diffuser", 1, 603);
  ui.calls.clear();
  ui.yesNoAnswers = {YesNoAnswer::No};
  librecords::DeleteLibraryRecord(GetMainDatabase(), kLibShadingLayer, 20);
  const auto listed = ui.CallsOf("AskYesNo");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].text, "Do you want to delete associated Shade Material Library record (Id = 603 and Name = Lone cloth) ?");
  EXPECT_EQ(LibraryFixture::Count("SELECT Count(*) FROM ShadeMaterial WHERE ID=603"), 1);
  Layer(19, "Second frit", 4, 0);
  Sql("INSERT INTO FrittedGlass (ID, SubstrateID, FritDiffuseID, FritSpecularID, FritCoverage) VALUES (19,1,2,3,0.5)");
  ui.calls.clear();
  ui.yesNoAnswers = {YesNoAnswer::Yes};
  librecords::DeleteLibraryRecord(GetMainDatabase(), kLibShadingLayer, 19);
  ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
  EXPECT_EQ(ui.CallsOf("AskYesNo")[0].text,
            "Do you want to delete associated Glass Library record (Id = 3 and Name = Tint \"grey\" 4mm) ?");
  EXPECT_EQ(LibraryFixture::Count("SELECT Count(*) FROM Glass WHERE ID=3"), 0);
}

// A blind made in the editor and the same blind typed into the database give the same results
// when the program file calculates both through -xml; the blind lowers the double glazing's SHGC.
TEST_F(ShadingLayerEditTest, ALayerMadeInTheEditorCalculatesAsTheSameLayerTypedIn) {
  testing_support::TempFolder root;
  testing_support::PointFoldersAt(root.path());
  testing_support::WriteFile(root.path() / "config" / "f7.ini", "[FENRIK7]\r\nCreateLogFile=1\r\n");
  xmlbatch_test::InstallDataFiles(root.path() / "installed");
  const fs::path lib = root.path() / "lib.mdb";
  xmlbatch_test::MakeLibrary(lib);
  CF5Database& db = GetMainDatabase();
  db.Close();
  db.Open(1, lib.string(), false, false, "");
  RunningProgram().m_strMainDatabasePath = lib.string();
  Material(600, "Grey slat", 0.2, 0.0, 0.55, 0.45, 0.0, 0x808080);

  // In the editor: New, venetian, the slat material, 25 mm slats 20 mm apart at 45 degrees.
  view = new CShadingLayerEdit;
  view->OnInitialUpdate();
  view->show();
  // The first record (made from the template) took its geometry's openness: saved first.
  ui.yesNoAnswers = {YesNoAnswer::Yes};
  GuiTest::OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  view->OnNewButton();
  const std::int32_t made = view->LayerSet()->m_ID;
  ASSERT_GT(made, 1);
  Type(Edit(1001), "Blind from the editor");
  Choose(qobject_cast<QComboBox*>(view->FindControl(1000)), 0);
  auto* materials = qobject_cast<QComboBox*>(view->FindControl(1003));
  Choose(materials, materials->findData(600));
  CVenetianDlg* page = view->HorizontalPage();
  Type(page->Edit(1319), "25");
  Type(page->Edit(1318), "20");
  Type(page->Edit(1003), "0");
  Choose(page->PresetCombo(), 1);
  view->OnSaveButton();
  delete view;
  view = nullptr;
  const double permeability = openness(45, 20, 0.2, 0, 25);
  EXPECT_NEAR(Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID=" + std::to_string(made)), permeability, 1e-5);
  // Typed in: the same values, row by row.
  Sql("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, ConvectionFactor, Status, "
      "Timestamp) VALUES (90, 'Blind typed in', 0, 600, " + std::to_string(permeability) + ", 1, 0, 1)");
  Sql("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, E2, "
      "TiltChoice) VALUES (90, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
  db.Close();

  const xmlbatch_test::Layer clear{101, "Clear 3mm"};
  const std::string input =
      xmlbatch_test::Input(xmlbatch_test::GlzSys(1, {clear, clear}) +
                           xmlbatch_test::GlzSys(2, {clear, clear, {made, "Blind from the editor", true}}) +
                           xmlbatch_test::GlzSys(3, {clear, clear, {90, "Blind typed in", true}}));
  testing_support::WriteFile(root.path() / "batch.xml", input);
  // The batch input stores the systems; it has no shade openings, so the systems are given
  // 10 mm top and bottom openings and calculated by -calcGlz.
  testing_support::RunProgram(F7_PROGRAM, {"-db", "lib.mdb", "-xml", "batch.xml", "-log", "xml.log", "-exit"},
                              root.path());
  {
    fenrik::dao::DaoDatabase stored;
    stored.Open(lib.string());
    ASSERT_EQ(xmlbatch_test::Rows(stored, "SELECT ParentID, ID FROM ShadeList ORDER BY ParentID"),
              "2|" + std::to_string(made) + "\n3|90\n");
    stored.Execute("UPDATE ShadeList SET At = 10, Ab = 10", fenrik::dao::dbFailOnError);
  }
  const auto run = testing_support::RunProgram(F7_PROGRAM, {"-db", "lib.mdb", "-calcGlz", "-log", "run.log", "-exit"},
                                               root.path());
  ASSERT_EQ(run.exitCode, 0) << testing_support::ReadFile(root.path() / "run.log");
  fenrik::dao::DaoDatabase result;
  result.Open(lib.string(), false, true);
  const auto value = [&](const char* column, int id) {
    fenrik::dao::DaoRecordset rs(&result);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            std::string("SELECT ") + column + " FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id));
    return rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? -1.0 : rs.GetFieldValue(0).AsDouble();
  };
  for (const char* column : {"UvalCenterWinter", "SHGC", "Tsol", "Tvis", "Routsol", "Routvis"}) {
    SCOPED_TRACE(column);
    EXPECT_GT(value(column, 2), 0.0);
    EXPECT_DOUBLE_EQ(value(column, 2), value(column, 3));
  }
  EXPECT_LT(value("SHGC", 2), value("SHGC", 1) - 0.05);
  EXPECT_LT(value("Tsol", 2), value("Tsol", 1));
}

// The ventilated-cavity dialog shows the four texts its caller fills and gives back the two
// values typed, on OK only.
TEST_F(ShadingLayerEditTest, VentilatedCavityDialogExchangesItsTexts) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    CVentilatedCavityDlg dlg;
    dlg.m_strVelocity = "0.5";
    dlg.m_strTemperature = "21";
    dlg.m_strVelocityUnits = "m/s";
    dlg.m_strTemperatureUnits = "C";
    GuiTest::OnNextModal([ok](QWidget* w) {
      EXPECT_EQ(EditOf(w, 1310)->text(), "0.5");
      EXPECT_EQ(EditOf(w, 1033)->text(), "21");
      EditOf(w, 1310)->setText("1.25");
      EditOf(w, 1033)->setText("30");
      if (ok) static_cast<QDialog*>(w)->accept();
      else static_cast<QDialog*>(w)->reject();
    });
    EXPECT_EQ(dlg.exec(), ok ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(dlg.m_strVelocity, ok ? "1.25" : "0.5");
    EXPECT_EQ(dlg.m_strTemperature, ok ? "30" : "21");
  }
}

// Copy makes a user record of the layer with its own device row.
TEST_F(ShadingLayerEditTest, CopyMakesAnUnprotectedUserRecordWithItsDeviceRow) {
  Sql("UPDATE ShadingLayer SET Status = 256, Certification = '#', Version = 3 WHERE ID = 10");
  Sql("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, E2, "
      "TiltChoice) VALUES (21, 99, 99, 0, 0, 5, 0, 0.9, 0.9, '0')");  // left behind by a deleted layer
  CShadingLayerEdit& v = Open(10);
  GuiTest::OnNextModal([](QWidget* w) {
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) e->setText("21");
    static_cast<QDialog*>(w)->accept();
  });
  v.OnCopyButton();
  ASSERT_EQ(v.LayerSet()->m_ID, 21);
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM ShadingLayer WHERE ID=21"), "Horizontal blind");
  EXPECT_EQ(LibraryFixture::Count("SELECT Status FROM ShadingLayer WHERE ID=21"), 0);
  EXPECT_EQ(LibraryFixture::Text("SELECT Source FROM ShadingLayer WHERE ID=21"), "User");
  const std::string certification = LibraryFixture::Text("SELECT Certification FROM ShadingLayer WHERE ID=21");
  EXPECT_TRUE(certification.empty() || certification == "<null>") << certification;
  EXPECT_NEAR(Number("SELECT Version FROM ShadingLayer WHERE ID=21"), 0.0, 1e-9);
  EXPECT_NEAR(Number("SELECT SlatWidth FROM VenetianBlinds WHERE ID=21"), 25.0, 1e-6);
  EXPECT_EQ(LibraryFixture::Text("SELECT TiltChoice FROM VenetianBlinds WHERE ID=21"), "45");
  EXPECT_FALSE(Edit(1001)->isReadOnly());
}

}  // namespace

// A tilt typed on a new blind is the tilt shown, stored and calculated: the list follows it to
// the custom angle, whatever entry the new row started with.
// A new layer from a template whose material the library does not hold (the blank library's
// template names material 1) takes the library's first material: the list shows what is
// stored, and the calculation finds the material's thickness.
TEST_F(ShadingLayerEditTest, ANewLayerNamesAMaterialTheLibraryHolds) {
  Sql("UPDATE ShadingLayer SET ShadeMaterialID = 1 WHERE ID = -1");
  ASSERT_EQ(LibraryFixture::Count("SELECT Count(*) FROM ShadeMaterial WHERE ID = 1"), 0);
  const std::int32_t first = static_cast<std::int32_t>(Number("SELECT MIN(ID) FROM ShadeMaterial WHERE ID > 0"));
  CShadingLayerEdit& v = Open(10);
  ui.yesNoAnswers = {YesNoAnswer::Yes};
  GuiTest::OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  v.OnNewButton();
  const std::int32_t made = v.LayerSet()->m_ID;
  ASSERT_GT(made, 17);
  EXPECT_EQ(Number("SELECT ShadeMaterialID FROM ShadingLayer WHERE ID = " + std::to_string(made)), first);
  auto* materials = qobject_cast<QComboBox*>(v.FindControl(1003));
  ASSERT_TRUE(materials);
  EXPECT_EQ(materials->currentData().toInt(), first);
  // A template whose material exists keeps it.
  const std::int32_t other = static_cast<std::int32_t>(Number("SELECT MAX(ID) FROM ShadeMaterial WHERE ID > 0"));
  Sql("UPDATE ShadingLayer SET ShadeMaterialID = " + std::to_string(other) + " WHERE ID = -1");
  CShadingLayerEdit& again = Open(10);
  ui.yesNoAnswers = {YesNoAnswer::Yes};
  GuiTest::OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  again.OnNewButton();
  EXPECT_EQ(Number("SELECT ShadeMaterialID FROM ShadingLayer WHERE ID = " + std::to_string(again.LayerSet()->m_ID)),
            other);
}

TEST_F(ShadingLayerEditTest, ATypedTiltSelectsItsListEntryAndIsStored) {
  // New rows as the example library makes them: the template's choice is "fully open".
  Sql("UPDATE VenetianBlinds SET TiltChoice = '0', SlatTilt = 0 WHERE ID = -1");
  struct Case {
    const char* typed;
    int preset;
    const char* choice;
    float tilt;
  } cases[] = {{"45", CVenetianDlg::kCustomPreset, "CUSTOM", 45.0f}, {"30", CVenetianDlg::kCustomPreset, "CUSTOM", 30.0f},
               {"-45", CVenetianDlg::kCustomPreset, "CUSTOM", -45.0f}, {"12.5", CVenetianDlg::kCustomPreset, "CUSTOM", 12.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CShadingLayerEdit& v = Open(10);
    ui.yesNoAnswers = {YesNoAnswer::Yes};
    GuiTest::OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    v.OnNewButton();
    const std::int32_t made = v.LayerSet()->m_ID;
    ASSERT_GT(made, 17);
    Choose(qobject_cast<QComboBox*>(v.FindControl(1000)), 0);
    auto* materials = qobject_cast<QComboBox*>(v.FindControl(1003));
    Choose(materials, materials->findData(600));
    CVenetianDlg* page = v.HorizontalPage();
    QLineEdit* tilt = page->Edit(1002);
    Type(tilt, QString::fromUtf8(c.typed));
    QTest::keyClick(tilt, Qt::Key_Tab);
    EXPECT_EQ(page->PresetCombo()->currentIndex(), c.preset);
    EXPECT_NEAR(tilt->text().toDouble(), c.tilt, 1e-6);
    v.OnSaveButton();
    const std::string where = " FROM VenetianBlinds WHERE ID = " + std::to_string(made);
    EXPECT_NEAR(Number("SELECT SlatTilt" + where), c.tilt, 1e-5);
    EXPECT_EQ(LibraryFixture::Text("SELECT TiltChoice" + where), c.choice);
    // The openness the calculation takes is that of the slats at the typed tilt.
    EXPECT_NEAR(Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID = " + std::to_string(made)),
                openness(c.tilt, Number("SELECT SlatSpacing" + where), 0.2, Number("SELECT SlatCurvature" + where),
                         Number("SELECT SlatWidth" + where)),
                1e-5);
    // Shown again from the record: the same tilt and entry.
    Open(made);
    EXPECT_EQ(v.HorizontalPage()->PresetCombo()->currentIndex(), c.preset);
    EXPECT_NEAR(v.HorizontalPage()->Edit(1002)->text().toDouble(), c.tilt, 1e-6);
  }
}

// A slat width or spacing the field refuses (0 or less) is never drawn nor taken while it is
// typed: the picture keeps the last accepted geometry (the members it is painted from), and
// committing it gives the refusal with nothing stored. An accepted value is taken at once.
TEST_F(ShadingLayerEditTest, ARefusedSlatWidthIsNotDrawnBeforeItIsRefused) {
  struct Case {
    int control;
    const char* typed;
    const char* column;
    const char* refusal;
  };
  const Case cases[] = {
      {1319, "-5", "SlatWidth", "Slat width: Please enter a number greater than 0"},
      {1319, "0", "SlatWidth", "Slat width: Please enter a number greater than 0"},
      {1318, "-5", "SlatSpacing", "Spacing: Please enter a number greater than 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.typed);
    CShadingLayerEdit& v = Open(10);
    CVenetianDlg* page = v.HorizontalPage();
    const float width = page->m_fWidth, spacing = page->m_fSpacing;
    const std::string depth = page->Edit(1320)->text().toStdString();
    const std::string stored = LibraryFixture::Text(std::string("SELECT ") + c.column + " FROM VenetianBlinds WHERE ID=10");
    ui.calls.clear();
    Type(page->Edit(c.control), c.typed);
    EXPECT_EQ(page->m_fWidth, width);
    EXPECT_EQ(page->m_fSpacing, spacing);
    EXPECT_EQ(page->Edit(1320)->text().toStdString(), depth);
    EXPECT_NEAR(c.control == 1319 ? v.VenetianSet()->m_SlatWidth : v.VenetianSet()->m_SlatSpacing,
                c.control == 1319 ? width : spacing, 1e-6);
    EXPECT_FALSE(v.SaveChangesWithDevice(0, false));
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages()[0].rfind(c.refusal, 0), 0u) << Messages()[0];
    EXPECT_EQ(LibraryFixture::Text(std::string("SELECT ") + c.column + " FROM VenetianBlinds WHERE ID=10"), stored);
  }
  // An accepted width is taken and drawn at once.
  CShadingLayerEdit& v = Open(10);
  CVenetianDlg* page = v.HorizontalPage();
  Type(page->Edit(1319), "30");
  EXPECT_EQ(page->m_fWidth, 30.0f);
  EXPECT_EQ(v.VenetianSet()->m_SlatWidth, 30.0f);
}

#ifdef EXAMPLE_LIBRARY
// The example library as shipped: opening any of its shading layers and pressing New asks
// nothing, because opening changed nothing, and leaves every stored row of the layer as it was.
// A shading layer that the list's New makes from the library's template holds the permeability
// its geometry gives (the template's blind: 25.4 mm slats 25.4 mm apart at 0 degrees, in a
// thin material), the value its editor shows; opening it and leaving it asks nothing and
// changes no row.
TEST_F(ShadingLayerEditTest, ANewLayerFromTheListHoldsThePermeabilityOfItsGeometry) {
  CF5Database& db = GetMainDatabase();
  db.Close();
  fs::copy_file(EXAMPLE_LIBRARY, fixture.file, fs::copy_options::overwrite_existing);
  db.Open(1, fixture.file.string(), false, false, "");
  const auto dump = [] {
    std::vector<std::string> rows;
    for (const std::string& table : GetMainDatabase().GetTableDefNames()) {
      fenrik::dao::DaoRecordset rs(&GetMainDatabase());
      rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "]");
      for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string row = table + ":";
        for (int f = 0; f < rs.GetFieldCount(); ++f) row += rs.GetFieldValue(f).AsString() + "|";
        rows.push_back(row);
      }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  const std::int32_t id = librecords::DuplicateLibraryRecord(db, kLibShadingLayer, -1, 700, false);
  ASSERT_EQ(id, 700);
  CShadingLayerRS layer;
  layer.Open();
  ASSERT_TRUE(layer.FindID(id));
  CVenetianBlindRS blind;
  blind.Open();
  ASSERT_TRUE(blind.FindID(id));
  ASSERT_FLOAT_EQ(blind.m_SlatWidth, 25.4f);
  ASSERT_FLOAT_EQ(blind.m_SlatSpacing, 25.4f);
  ASSERT_FLOAT_EQ(blind.m_SlatTilt, 0.0f);
  // The open share of the spacing: all of it but the material's own thickness.
  EXPECT_NEAR(layer.m_PermeabilityFactor, 0.992, 0.001);
  layer.Close();
  blind.Close();
  const std::vector<std::string> stored = dump();

  CShadingLayerEdit& v = Open(id);
  ASSERT_EQ(v.LayerSet()->m_ID, id);
  EXPECT_NEAR(std::stod(Edit(1026)->text().toStdString()), 0.992, 0.001);
  ui.calls.clear();
  ui.yesNoAnswers.clear();
  EXPECT_TRUE(v.OnMove(0));
  for (const auto& call : ui.CallsOf("AskYesNo")) ADD_FAILURE() << "asked: " << call.text;
  EXPECT_EQ(dump(), stored);
}

TEST_F(ShadingLayerEditTest, OpeningAnExampleLayerAndPressingNewAsksNothing) {
  CF5Database& db = GetMainDatabase();
  db.Close();
  fs::copy_file(EXAMPLE_LIBRARY, fixture.file, fs::copy_options::overwrite_existing);
  db.Open(1, fixture.file.string(), false, false, "");
  std::vector<int> ids;
  {
    fenrik::dao::DaoRecordset rows(&db);
    rows.Open(fenrik::dao::dbOpenSnapshot, "SELECT ID FROM ShadingLayer WHERE ID > 0 ORDER BY ID");
    for (; !rows.IsEOF(); rows.MoveNext()) ids.push_back(rows.GetFieldValue(0).AsLong());
  }
  ASSERT_FALSE(ids.empty());
  const auto stored = [](int id) {
    const std::string where = " WHERE ID = " + std::to_string(id);
    std::string all;
    for (const char* table : {"ShadingLayer", "VenetianBlinds", "WovenShades", "PerforatedScreens"}) {
      fenrik::dao::DaoRecordset rows(&GetMainDatabase());
      rows.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT * FROM ") + table + where);
      for (; !rows.IsEOF(); rows.MoveNext())
        for (int f = 0; f < rows.GetFieldCount(); ++f) all += rows.GetFieldValue(f).AsString() + "|";
    }
    return all;
  };
  for (int id : ids) {
    SCOPED_TRACE("shading layer " + std::to_string(id));
    const std::string before = stored(id);
    CShadingLayerEdit& v = Open(id);
    ASSERT_EQ(v.LayerSet()->m_ID, id);
    ui.calls.clear();
    ui.yesNoAnswers.clear();
    GuiTest::OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    v.OnNewButton();
    testing_support::EndPendingModals();
    for (const auto& call : ui.CallsOf("AskYesNo")) ADD_FAILURE() << "asked: " << call.text;
    EXPECT_GT(v.LayerSet()->m_ID, id);
    EXPECT_EQ(stored(id), before);
  }
}
#endif

// A slat width or spacing out of its range is refused when the user leaves the field, with the
// field and its range named, before anything else is done. The row then holds a change: Save is
// offered, and neither Save nor List stores the value or drops what was typed.
TEST_F(ShadingLayerEditTest, AnOutOfRangeSlatEntryIsRefusedWhenTheFieldIsLeftAndNeitherSaveNorListStoresIt) {
  struct Case {
    int control, next;
    const char* typed;
    const char* column;
    const char* refusal;
  };
  const Case cases[] = {
      {1319, 1318, "-5", "SlatWidth", "Slat width: Please enter a number greater than 0"},
      {1318, 1319, "0", "SlatSpacing", "Spacing: Please enter a number greater than 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.typed);
    CShadingLayerEdit& v = Open(10);
    CVenetianDlg* page = v.HorizontalPage();
    const std::string stored = LibraryFixture::Text(std::string("SELECT ") + c.column + " FROM VenetianBlinds WHERE ID=10");
    ui.calls.clear();
    Type(page->Edit(c.control), c.typed);
    EXPECT_TRUE(Messages().empty()) << "while typing: " << Messages()[0];
    page->Edit(c.next)->setFocus();  // the user leaves the field
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind(c.refusal, 0), 0u) << Messages()[0];
    QWidget* save = v.FindControl(1162);
    for (int i = 0; i < 300 && !save->isEnabled(); ++i) QTest::qWait(10);
    EXPECT_TRUE(save->isEnabled());
    v.OnList();
    v.OnSaveButton();
    // Refused again, without a second message for the same text.
    EXPECT_EQ(Messages().size(), 1u) << Messages().back();
    EXPECT_EQ(page->Edit(c.control)->text().toStdString(), c.typed);
    EXPECT_EQ(LibraryFixture::Text(std::string("SELECT ") + c.column + " FROM VenetianBlinds WHERE ID=10"), stored);
    delete view;
    view = nullptr;
  }
}

// A layer whose shade material is not in the library is refused on Save, naming the material's
// ID; with a material chosen it saves.
TEST_F(ShadingLayerEditTest, ALayerNamingAMissingMaterialIsRefusedOnSave) {
  Layer(18, "Diffuser without material", 1, 999);
  CShadingLayerEdit& v = Open(18);
  ASSERT_EQ(v.LayerSet()->m_ID, 18);
  Type(Edit(1001), "Renamed diffuser");
  ui.calls.clear();
  v.OnSaveButton();
  EXPECT_TRUE(Said("Material: the shade material with ID 999 is not in the library")) << (Messages().empty() ? "" : Messages()[0]);
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM ShadingLayer WHERE ID=18"), "Diffuser without material");
  auto* materials = qobject_cast<QComboBox*>(v.FindControl(1003));
  Choose(materials, materials->findData(602));
  ui.calls.clear();
  v.OnSaveButton();
  EXPECT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_EQ(LibraryFixture::Text("SELECT Name FROM ShadingLayer WHERE ID=18"), "Renamed diffuser");
  EXPECT_EQ(LibraryFixture::Text("SELECT ShadeMaterialID FROM ShadingLayer WHERE ID=18"), "602");
}

namespace {

// Every column of every row of every table of the open library.
std::vector<std::string> EveryRow() {
  CF5Database& db = GetMainDatabase();
  std::vector<std::string> rows;
  for (const std::string& table : db.GetTableDefNames()) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "]");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row = table + ":";
      for (int i = 0; i < rs.GetFieldCount(); ++i) row += rs.GetFieldValue(i).AsString() + "|";
      rows.push_back(row);
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

// A refused save writes nothing, neither of the layer nor of its device: not when a device
// value is refused after a good change of the layer, and not when the database refuses the
// layer's row after the device's change was accepted.
TEST_F(ShadingLayerEditTest, ARefusedSaveWritesNeitherTheLayerNorItsDevice) {
  // The screen's openness as the editor works it out from its threads, (1 - 1/4)^2.
  Sql("UPDATE ShadingLayer SET PermeabilityFactor=0.5625 WHERE ID=13");
  CShadingLayerEdit& v = Open(13);
  CWovenShadeDlg* page = v.WovenPage();
  const std::string tooLong(300, 'n');
  struct Case {
    const char* what;
    const char* name;
    const char* diameter;
    const char* spacing;
    const char* message;
  };
  const Case cases[] = {
      {"threads that touch", "Renamed screen", "4", "4", "Thread spacing must be >= thread diameter"},
      {"a spacing of 0", "Renamed screen", "1", "0", "Please enter a number greater than 0"},
      {"a name longer than its field", tooLong.c_str(), "2", "4", "could not be saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(13);
    const std::vector<std::string> before = EveryRow();
    ui.calls.clear();
    Type(Edit(1001), c.name);
    Type(page->Edit(1332), c.diameter);
    Type(page->Edit(1318), c.spacing);
    EXPECT_FALSE(v.SaveChangesWithDevice(0, false));
    EXPECT_TRUE(Said(c.message)) << (Messages().empty() ? std::string() : Messages().back());
    EXPECT_TRUE(EveryRow() == before);
    EXPECT_NEAR(Number("SELECT ThreadDiameter FROM WovenShades WHERE ID=13"), 1.0, 1e-6);
    // Leaving the record, the user drops them (save? yes; they cannot be saved: discard? yes),
    // and nothing is written either.
    ui.yesNoAnswers = {YesNoAnswer::Yes, YesNoAnswer::Yes};
    EXPECT_TRUE(v.SaveChangesWithDevice(0, true));
    EXPECT_TRUE(EveryRow() == before);
    EXPECT_EQ(Edit(1001)->text().toStdString(), "Screen");
  }
}

// Save pressed the moment a value is typed saves it, whether the value is the layer's own or its
// device's: the button is enabled by the edit itself, not by a later tick of the editor's timer.
TEST_F(ShadingLayerEditTest, SavePressedRightAfterTypingSavesTheValue) {
  struct Case {
    const char* what;
    int layer;
    std::function<QLineEdit*(CShadingLayerEdit&)> field;
    const char* typed;
    const char* stored;
  } cases[] = {
      {"name", 13, [](CShadingLayerEdit& v) { return EditOf(&v, 1001); }, "Typed screen",
       "SELECT Name FROM ShadingLayer WHERE ID=13"},
      {"thread spacing", 13, [](CShadingLayerEdit& v) { return v.WovenPage()->Edit(1318); }, "5",
       "SELECT ThreadSpacing FROM WovenShades WHERE ID=13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CShadingLayerEdit& v = Open(c.layer);
    // Saved as shown (the fixture's openness is brought to its geometry), the record holds no
    // change: Save is greyed.
    v.OnSaveButton();
    auto* save = qobject_cast<QPushButton*>(v.FindControl(1162));
    ASSERT_NE(save, nullptr);
    ASSERT_FALSE(save->isEnabled());
    Type(c.field(v), QString::fromLatin1(c.typed));
    save->click();
    EXPECT_EQ(LibraryFixture::Text(c.stored), c.typed);
  }
}
