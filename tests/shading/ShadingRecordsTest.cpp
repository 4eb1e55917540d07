// Shading-layer, shade-material and shade-device records on a small library database; the
// device records' optics against closed forms of geometry; a glazing system with an indoor
// venetian blind built for the calculation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../glzsys/GlzSysLibraryFixture.h"
#include "glzsys/GlzSysRS.h"
#include "base/ScriptedUserInterface.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/records/F4GlzSysRecord.h"
#include "glzsys/records/F4Records.h"
#include "platform/plyvex/Plyvex.h"
#include "base/RunningProgram.h"
#include "base/ShadeConvection.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "glzsys/engine/CalcEngine.h"
#include "shading/PerforatedScreenRS.h"
#include "shading/ShadeDevices.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingMaterialRS.h"
#include "shading/VenetianBlindRS.h"
#include "shading/WovenShadeRS.h"

using namespace glzsystest;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kBlack = 60, kGrey = 61, kUneven = 62, kClash = kClear3;  // shade materials
constexpr int kBlind = 70, kWoven = 71, kScreen = 72, kBadScreen = 73, kUnevenWoven = 74;

// The quarter Klems basis from its ring table.
AngleBasis QuarterBasis() {
  const double thetas[] = {0, 18, 36, 54, 76.5};
  const int counts[] = {1, 8, 12, 12, 8};
  const double bounds[] = {9, 27, 45, 63, 90};
  AngleBasis basis;
  basis.Build(AngleBasis::kCustom, 5, thetas, counts, bounds);
  return basis;
}

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text; ++text) out += static_cast<char>(*text);
  return out;
}

class ShadingRecordsTest : public GlzSysLibraryFixture {
 protected:
  ShadingRecordsTest() {
    AddMaterial(kBlack, "Black sheet", 1.0f, 0.0f, 0.0f, 0.0f, 0.9f, 0.9f, 0);
    AddMaterial(kGrey, "Grey slats", 0.6f, 0.0f, 0.5f, 0.5f, 0.85f, 0.8f, 0);
    AddMaterial(kUneven, "Two-sided", 0.5f, 0.0f, 0.6f, 0.3f, 0.9f, 0.9f, 0);
    AddLayer(kBlind, "Indoor blind", SHADETYPE_VENETIAN_HORIZONTAL, kGrey);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 16, 12, 45, 0, 5, 0.01, 0.78, 0.74, '45')");
    AddLayer(kWoven, "Screen fabric", SHADETYPE_WOVEN, kBlack);
    lib.Run("INSERT INTO WovenShades (ID, ThreadDiameter, ThreadSpacing, ShadeThickness, Tir, E1, E2) VALUES "
            "(71, 1, 4, 0.8, 0, 0.6, 0.6)");
    AddLayer(kScreen, "Perforated", SHADETYPE_PERFORATED, kBlack);
    lib.Run("INSERT INTO PerforatedScreens (ID, DimX, DimY, SpacingX, SpacingY, Type, Tir, E1, E2) VALUES "
            "(72, 2, 2, 10, 10, 0, 0, 0.7, 0.7)");
    AddLayer(kBadScreen, "Odd holes", SHADETYPE_PERFORATED, kBlack);
    lib.Run("INSERT INTO PerforatedScreens (ID, DimX, DimY, SpacingX, SpacingY, Type, Tir, E1, E2) VALUES "
            "(73, 2, 2, 10, 10, 5, 0, 0, 0)");
    AddLayer(kUnevenWoven, "Two-sided fabric", SHADETYPE_WOVEN, kUneven);
  }
  std::string Messages() const {
    std::string all;
    for (const auto& call : ui.CallsOf("MessageBox")) all += call.text + "\n";
    return all;
  }
  void AddMaterial(int id, const std::string& name, float thickness, float tsol, float rf, float rb, float e1,
                   float e2, int spectral) {
    char sql[900];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO ShadeMaterial (ID, Name, Source, SpectralData, AngularFunction, Thickness, Tsol1_d, "
                  "Tsol2_d, Rsol1_d, Rsol2_d, Tvis1_d, Tvis2_d, Rvis1_d, Rvis2_d, Tsol1_s, Tir, emis1, emis2, "
                  "Conductivity, Color, Certification, Status, Timestamp, Specularity, MaterialID, Version) VALUES "
                  "(%d, '%s', 'Maker', %d, 0, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, %.9g, 0.123, 0, "
                  "%.9g, %.9g, 160, 0, '#', 0, %d, 2, 0, 1.5)",
                  id, name.c_str(), spectral, thickness, tsol, tsol, rf, rb, tsol, tsol, rf, rb, e1, e2, 3000 + id);
    lib.Run(sql);
  }
  void AddLayer(int id, const std::string& name, int type, int material) {
    lib.Run("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Comment, Status, "
            "Timestamp, BSDFPath, ConvectionFactor, ProductName, Manufacturer, Source, Version, Certification, "
            "OpticalOpenness) VALUES (" +
            std::to_string(id) + ", '" + name + "', " + std::to_string(type) + ", " + std::to_string(material) +
            ", 0.05, 'c', 256, " + std::to_string(4000 + id) + ", NULL, 0.7, 'P', 'Maker', 'Maker', 2, 'cert', 0)");
  }
};

TEST_F(ShadingRecordsTest, NewObjectsCarryTheirDefaultsAndRowsReadBack) {
  CVenetianBlindRS blind;
  EXPECT_FLOAT_EQ(blind.m_SlatWidth, 50);
  EXPECT_FLOAT_EQ(blind.m_SlatSpacing, 45);
  EXPECT_FLOAT_EQ(blind.m_SlatTilt, 0);
  EXPECT_FLOAT_EQ(blind.m_SlatCurvature, 0);
  EXPECT_TRUE(blind.m_TiltChoice.empty());
  CWovenShadeRS woven;
  EXPECT_FLOAT_EQ(woven.m_ThreadDiameter, 2);
  EXPECT_FLOAT_EQ(woven.m_ThreadSpacing, 5);
  EXPECT_FLOAT_EQ(woven.m_ShadeThickness, 5);
  CPerforatedScreenRS screen;
  EXPECT_EQ(screen.m_Type, 0);
  EXPECT_FLOAT_EQ(screen.m_SpacingX, 0);

  // A row written through the record and read back through another object.
  blind.Open();
  blind.AddNew();
  blind.m_ID = 90;
  blind.m_SlatWidth = 25.4f;
  blind.m_SlatSpacing = 20.0f;
  blind.m_SlatTilt = -45.0f;
  blind.m_SlatCurvature = 60.0f;
  blind.m_TiltChoice = "-45";
  blind.Update();
  CVenetianBlindRS again;
  again.Open();
  ASSERT_TRUE(again.FindID(90));
  EXPECT_FLOAT_EQ(again.m_SlatWidth, 25.4f);
  EXPECT_FLOAT_EQ(again.m_SlatTilt, -45.0f);
  EXPECT_FLOAT_EQ(again.m_SlatCurvature, 60.0f);
  EXPECT_EQ(again.m_TiltChoice, "-45");
  EXPECT_EQ(again.GetDefaultSQL(true), "Select * from VenetianBlinds where ID > 0");

  CShadingLayerRS layer;
  layer.Open();
  ASSERT_TRUE(layer.FindID(kBlind));
  EXPECT_EQ(layer.m_Name, "Indoor blind");
  EXPECT_EQ(layer.m_ShadeMaterialID, kGrey);
  EXPECT_FLOAT_EQ(layer.m_ConvectionFactor, 0.7f);
  EXPECT_TRUE(layer.IsProtected());
  EXPECT_EQ(layer.GetTypeNameID(), 32857u);

  // The shade material keeps its thickness (no nominal snapping) and its second optical set.
  thePreferences.UseNominalGlassThickness = true;
  CShadingMaterialRS material;
  material.Open();
  ASSERT_TRUE(material.FindID(kGrey));
  EXPECT_FLOAT_EQ(material.m_Thickness, 0.6f);
  EXPECT_FLOAT_EQ(material.m_Rsol2, 0.5f);
  EXPECT_FLOAT_EQ(material.m_Tsol1_s, 0.123f);
  EXPECT_FLOAT_EQ(material.m_Version, 1.5f);
  EXPECT_EQ(material.GetTypeNameID(), 259u);
  // Flipped, the back values take the front places.
  F4LayerRecord prepared;
  ASSERT_TRUE(material.FindID(kUneven));
  EXPECT_EQ(material.PrepareLayerSpectra(&prepared, true, 0, false), 0);
  EXPECT_FLOAT_EQ(prepared.Rsolf, 0.3f);
  EXPECT_FLOAT_EQ(prepared.Rsolb, 0.6f);
}

TEST_F(ShadingRecordsTest, PropertiesByLayerType) {
  CShadingLayerRS layer;
  layer.Open();
  ASSERT_TRUE(layer.FindID(kBlind));
  EXPECT_FLOAT_EQ(layer.GetMaterialThickness(), 0.6f);
  EXPECT_FLOAT_EQ(layer.GetLayerThickness(), calcSlatThickness(0.6f, 16.0f, 45.0f));
  EXPECT_FLOAT_EQ(layer.GetConductivity(), 160.0f);
  EXPECT_FLOAT_EQ(layer.GetEmissivityBack(), 0.8f);
  // Without its VenetianBlinds row the layer is as thick as its material.
  lib.Run("DELETE FROM VenetianBlinds WHERE ID = 70");
  EXPECT_FLOAT_EQ(layer.GetLayerThickness(), 0.6f);
  ASSERT_TRUE(layer.FindID(kWoven));
  EXPECT_FLOAT_EQ(layer.GetMaterialThickness(), 0.8f);  // the woven row's shade thickness
  // A layer whose material is missing answers 0.
  lib.Run("UPDATE ShadingLayer SET ShadeMaterialID = 999 WHERE ID = 72");
  CShadingLayerRS orphan;
  orphan.Open();
  ASSERT_TRUE(orphan.FindID(kScreen));
  EXPECT_FLOAT_EQ(orphan.GetConductivity(), 0.0f);
}

TEST_F(ShadingRecordsTest, CopyingALayerCopiesItsDeviceRowAsAUserRecord) {
  CShadingLayerRS layer;
  const std::int32_t id = layer.CopyLayerWithDevice(kBlind, 500);
  ASSERT_EQ(id, 500);
  EXPECT_EQ(lib.Text("SELECT Name FROM ShadingLayer WHERE ID = 500"), "Indoor blind");
  EXPECT_EQ(lib.Text("SELECT Source FROM ShadingLayer WHERE ID = 500"), "User");
  EXPECT_EQ(lib.Text("SELECT Version FROM ShadingLayer WHERE ID = 500"), "0");
  EXPECT_EQ(lib.Text("SELECT Status FROM ShadingLayer WHERE ID = 500"), "0");
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM ShadingLayer WHERE ID = 500 AND (Certification IS NULL OR Certification = '')"), 1);
  EXPECT_EQ(lib.Text("SELECT SlatSpacing FROM VenetianBlinds WHERE ID = 500"), "12");
  EXPECT_EQ(lib.Text("SELECT TiltChoice FROM VenetianBlinds WHERE ID = 500"), "45");
  // The source is unchanged, and a missing source copies nothing.
  EXPECT_EQ(lib.Text("SELECT Source FROM ShadingLayer WHERE ID = 70"), "Maker");
  EXPECT_EQ(layer.CopyLayerWithDevice(12345, 600), -1);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM ShadingLayer WHERE ID = 600"), 0);
  EXPECT_EQ(layer.CopyLayerWithDevice(kWoven, 501), 501);
  EXPECT_EQ(lib.Text("SELECT ThreadSpacing FROM WovenShades WHERE ID = 501"), "4");
}

TEST_F(ShadingRecordsTest, PreparationRefusalsAndWarnings) {
  F4LayerRecord record;
  CShadingLayerRS layer;
  layer.Open();
  // A woven shade of a material with different front and back reflectances is refused.
  ASSERT_TRUE(layer.FindID(kUnevenWoven));
  EXPECT_EQ(layer.PrepareForCalc(&record, 1), -1);
  EXPECT_NE(Messages().find("Error:  Woven shade of layer 2 has different reflectance on front and back"),
            std::string::npos)
      << Messages();
  // A woven material that passes infrared only warns.
  ui.calls.clear();
  lib.Run("UPDATE ShadeMaterial SET Tir = 0.1 WHERE ID = 60");
  ASSERT_TRUE(layer.FindID(kWoven));
  EXPECT_EQ(layer.PrepareForCalc(&record, 0), 0);
  EXPECT_NE(Messages().find("Error: If the material is to be used for Woven Shade, TIR must be 0"), std::string::npos);
  EXPECT_FLOAT_EQ(record.EmisF, 0.6f);  // the woven row's emissivity
  // Spectral data of a shade material whose ID a glass with spectra also uses stop it.
  ui.calls.clear();
  AddMaterial(kClash, "Clash", 1.0f, 0.0f, 0.2f, 0.2f, 0.9f, 0.9f, 1);
  lib.Run("UPDATE ShadingLayer SET ShadeMaterialID = 11 WHERE ID = 70");
  CShadingLayerRS clash;
  clash.Open();
  ASSERT_TRUE(clash.FindID(kBlind));
  EXPECT_EQ(clash.PrepareForCalc(&record, 0), -1);
  EXPECT_NE(Messages().find("There is a conflict between Shading Material ID and NFRC ID (# 11)."), std::string::npos);
  // A perforation type outside 0..2 is refused whatever the mode.
  ui.calls.clear();
  CPerforatedScreenRS screen;
  screen.Open();
  ASSERT_TRUE(screen.FindID(kBadScreen));
  const AngleBasis basis = QuarterBasis();
  DenseMatrix tf, tb, rf, rb;
  for (bool debug : {false, true}) {
    thePreferences.DebugMode = debug;
    EXPECT_EQ(screen.CalcWavelengthProperties(basis, kBlack, 0, 0, 0, 0.9, 0.9, 0, 1.0, tf, tb, rf, rb), -1);
  }
  thePreferences.DebugMode = false;
  EXPECT_NE(Messages().find("Type = 5 is not supported"), std::string::npos);
}

// The preparation puts each device layer's record into the shade device table, with the
// material's infrared values; a device layer without its geometry row is refused.
TEST_F(ShadingRecordsTest, PreparationFillsTheShadeDeviceTable) {
  ShadeDeviceTable& table = TheShadeDeviceTable();
  table.Clear();
  struct Case {
    int layer, position, material;
    float emisFront, emisBack, thickness;
  };
  for (const Case c : {Case{kBlind, 0, kGrey, 0.85f, 0.8f, 0.0f}, Case{kWoven, 1, kBlack, 0.9f, 0.9f, 0.0f},
                       Case{kScreen, 2, kBlack, 0.9f, 0.9f, 1.0f}}) {
    SCOPED_TRACE(c.layer);
    F4LayerRecord record;
    CShadingLayerRS layer;
    layer.Open();
    ASSERT_TRUE(layer.FindID(c.layer));
    ASSERT_EQ(layer.PrepareForCalc(&record, c.position), 0) << Messages();
    ShadeDevice* device = table.GetDevice(c.position);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->DeviceId(), c.layer);
    EXPECT_EQ(table.GetMaterialID(c.position), c.material);
    EXPECT_FLOAT_EQ(table.GetFrontEmissivity(c.position), c.emisFront);
    EXPECT_FLOAT_EQ(table.GetBackEmissivity(c.position), c.emisBack);
    EXPECT_FLOAT_EQ(table.GetThickness(c.position), c.thickness);
  }
  EXPECT_NE(dynamic_cast<fenrik::shading::VenetianShadeDevice*>(table.GetDevice(0)), nullptr);
  EXPECT_NE(dynamic_cast<fenrik::shading::WovenShadeDevice*>(table.GetDevice(1)), nullptr);
  EXPECT_NE(dynamic_cast<fenrik::shading::PerforatedShadeDevice*>(table.GetDevice(2)), nullptr);
  // The thermal solver reads the blind's slats through its device.
  fenrik::shading::RegisterVenetianSlatGeometry();
  VenetianSlatGeometry slats;
  ASSERT_TRUE(GetVenetianSlatGeometry(0, 0.6f, slats));
  EXPECT_FLOAT_EQ(slats.width, 16.0f);
  EXPECT_FLOAT_EQ(slats.spacing, 12.0f);
  EXPECT_FLOAT_EQ(slats.angle, 45.0f);
  EXPECT_NEAR(slats.projectedThickness, calcSlatThickness(0.6f, 16.0f, 45.0f), 1e-6);
  EXPECT_FALSE(GetVenetianSlatGeometry(1, 0.6f, slats));  // a woven shade has no slats
  // The same slats through the shade settings' lookup, in metres.
  float width = -1, tilt = -1, spacing = -1, curvature = -1, thick = -1;
  EXPECT_EQ(GetVenetianSlatGeometry(0, 0.6f, &width, &tilt, &spacing, &curvature, &thick), 0);
  EXPECT_FLOAT_EQ(width, 0.016f);
  EXPECT_FLOAT_EQ(spacing, 0.012f);
  EXPECT_FLOAT_EQ(tilt, 45.0f);
  width = -1;
  GetVenetianSlatGeometry(1, 0.6f, &width, &tilt, &spacing, &curvature, &thick);
  EXPECT_EQ(width, -1.0f);  // left as it was

  // A layer whose device row is missing is refused, whatever its device.
  const struct {
    int id;
    int type;
    const char* device;
  } missingRows[] = {{75, SHADETYPE_VENETIAN_HORIZONTAL, "venetian blind"},
                     {76, SHADETYPE_WOVEN, "woven shade"},
                     {77, SHADETYPE_PERFORATED, "perforated screen"},
                     {78, SHADETYPE_FRITTED, "fritted glass"}};
  for (const auto& c : missingRows) {
    SCOPED_TRACE(c.device);
    AddLayer(c.id, std::string("Without its ") + c.device, c.type, kGrey);
    CShadingLayerRS missing;
    missing.Open();
    ASSERT_TRUE(missing.FindID(c.id));
    F4LayerRecord record;
    ui.calls.clear();
    EXPECT_EQ(missing.PrepareForCalc(&record, 3), -1);
    EXPECT_NE(Messages().find(std::string("The ") + c.device + " of shading layer " + std::to_string(c.id) +
                              " (layer 4) cannot be found"),
              std::string::npos)
        << Messages();
    EXPECT_EQ(table.GetDevice(3), nullptr);
  }
  table.Clear();
  EXPECT_EQ(table.GetDevice(0), nullptr);
  SetVenetianSlatGeometry(nullptr);
  RegisterShadeDeviceSource(nullptr);
}

TEST_F(ShadingRecordsTest, DeviceGeometryReachesTheOpticsInItsUnits) {
  const AngleBasis basis = QuarterBasis();
  const int n = basis.patchTotal;
  DenseMatrix tf, tb, rf, rb;
  // Black flat slats, 16 wide, 12 apart, tilt 45 (mm): at normal incidence the open share of
  // a spacing is 1 - w sin(tilt) / s.
  CVenetianBlindRS blind;
  blind.Open();
  ASSERT_TRUE(blind.FindID(kBlind));
  float tilt = 0;
  ASSERT_EQ(blind.CalcWavelengthProperties(basis, kBlack, 0, 0, 0, 0.9, 0.9, 0, 0, tf, tb, rf, rb, false, &tilt), 0);
  ASSERT_EQ(tf.Rows(), n);
  EXPECT_FLOAT_EQ(tilt, 45.0f);
  EXPECT_NEAR(tf[0][0] * basis.lambdas[0], 1.0 - 16.0 * std::sin(kPi / 4) / 12.0, 1e-9);
  // The infrared results are written back to the row.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM VenetianBlinds WHERE ID = 70 AND E1 <> 0.78"), 1);
  // Turned to vertical, normal light sees the same slats.
  ASSERT_EQ(blind.CalcWavelengthProperties(basis, kBlack, 0, 0, 0, 0.9, 0.9, 0, 90, tf, tb, rf, rb, true), 0);
  EXPECT_NEAR(tf[0][0] * basis.lambdas[0], 1.0 - 16.0 * std::sin(kPi / 4) / 12.0, 1e-9);

  // Black threads 1 apart 4 (mm): (1 - d/s)^2 at normal incidence.
  CWovenShadeRS woven;
  woven.Open();
  ASSERT_TRUE(woven.FindID(kWoven));
  ASSERT_EQ(woven.CalcWavelengthProperties(basis, kBlack, 0, 0, 0.9, 0.9, tf, tb, rf, rb), 0);
  EXPECT_NEAR(tf[0][0] * basis.lambdas[0], 0.5625, 1e-9);

  // Circular holes of radius 2 on 10 x 10 (mm) through a black sheet 3 mm thick: pi r^2 / A at
  // normal incidence; at 18 degrees the exit circle is shifted by t tan(18) (the thickness must
  // reach the library in the holes' unit for this lens).
  CPerforatedScreenRS screen;
  screen.Open();
  ASSERT_TRUE(screen.FindID(kScreen));
  ASSERT_EQ(screen.CalcWavelengthProperties(basis, kBlack, 0, 0, 0, 0.9, 0.9, 0, 3.0, tf, tb, rf, rb), 0);
  EXPECT_NEAR(tf[0][0] * basis.lambdas[0], kPi * 4 / 100, 1e-9);
  const double r = 2.0, d = 3.0 * std::tan(18.0 * kPi / 180);
  const double lens = 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
  EXPECT_NEAR(tf[1][1] * basis.lambdas[1], lens / 100, 1e-6);
}

TEST_F(ShadingRecordsTest, AGlassWithAnIndoorVenetianBlindBuildsItsModel) {
  fenrik::shading::RegisterShadingLayerSource();
  AddSystem(41, "Clear with blind", 2);
  GlzSysLibraryFixture::AddLayer(41, 0, kClear3, false);
  GlzSysLibraryFixture::AddLayer(41, 1, kBlind, false, true);
  AddGap(41, 0, kAir, 50.0f);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (41, 2, 70, 10, 10, 0, 0)");
  auto record = std::make_unique<F4GlzSysRecord>();
  CGlzSysRS rs;
  rs.Open();
  ASSERT_TRUE(rs.FindID(41, 0));
  int error = 0;
  const bool failed = rs.MapF4(record.get(), 0, true, true, &error, false, false);
  SetShadingLayerLookup(nullptr);
  SetShadingLayerPreparer(nullptr);
  ASSERT_FALSE(failed) << Messages();
  EXPECT_EQ(record->LayerType[1], kF4LayerHorizontalVenetian);
  EXPECT_EQ(record->LayerID[1], kBlind);
  EXPECT_EQ(Narrow(record->Names[2]), "Indoor blind");
  const F4LayerRecord& shade = record->Layer[1];
  EXPECT_EQ(shade.ID, kBlind);
  EXPECT_EQ(Narrow(shade.Name), "Indoor blind");
  EXPECT_FLOAT_EQ(shade.Thickness, 0.6f);
  EXPECT_FLOAT_EQ(shade.Conductivity, 160.0f);
  EXPECT_FLOAT_EQ(shade.Rsolf, 0.5f);
  // Infrared values of the blind row, not of its material.
  EXPECT_FLOAT_EQ(shade.Tir, 0.01f);
  EXPECT_FLOAT_EQ(shade.EmisF, 0.78f);
  EXPECT_FLOAT_EQ(shade.EmisB, 0.74f);
  EXPECT_FLOAT_EQ(record->ConvectionFactor[1], 0.7f);
  // The glass layer is untouched by the shade.
  EXPECT_EQ(record->Layer[0].ID, kClear3);
}

}  // namespace

namespace {

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

std::string LayerFile(const std::string& device, const std::string& bands) {
  return "<WindowElement><Optical><Layer><Material><Name>Fabric</Name><DeviceType>" + device +
         "</DeviceType><Thickness unit=\"Meter\">0.002</Thickness><EmissivityFront>0.8</EmissivityFront>"
         "<TIR>0.05</TIR><PermeabilityFactor>0.3</PermeabilityFactor></Material>" +
         bands + "</Layer></Optical></WindowElement>";
}

TEST_F(ShadingRecordsTest, FileDescribedLayers) {
  const auto folder = lib.dir.path;
  WriteFile(folder / "woven.XML", LayerFile("Woven shade", "<WavelengthData><Wavelength unit=\"Integral\">Solar"
                                                           "</Wavelength></WavelengthData>"));
  WriteFile(folder / "pleat.xml", LayerFile("Pleated Shade", "<WavelengthData><Wavelength unit=\"Integral\">NIR"
                                                             "</Wavelength></WavelengthData>"));
  AddLayer(80, "From file", SHADETYPE_BSDF_XML, kBlack);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = '.\\woven.XML  ' WHERE ID = 80");
  AddLayer(81, "Pleated", SHADETYPE_BSDF_XML, kBlack);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'pleat.xml' WHERE ID = 81");

  CShadingLayerRS layer;
  layer.Open();
  ASSERT_TRUE(layer.FindID(80));
  EXPECT_EQ(layer.m_nDeviceType, -1);
  // ".\" is dropped before the path is joined with the database folder; blanks are trimmed.
  EXPECT_EQ(layer.GetBSDFPath(), (folder / "woven.XML").string());
  EXPECT_EQ(layer.GetBSDFDeviceType(), fenrik::shading::kBsdfDeviceWovenShade);
  EXPECT_FLOAT_EQ(layer.GetMaterialThickness(), 2.0f);  // metres in the file
  EXPECT_FLOAT_EQ(layer.GetEmissivityFront(), 0.8f);
  EXPECT_FLOAT_EQ(layer.GetTir(), 0.05f);
  EXPECT_FLOAT_EQ(layer.m_PermeabilityFactor, 0.3f);
  EXPECT_TRUE(layer.CheckBSDFWavelengthData());
  EXPECT_FALSE(layer.IsCellularShade());
  // Moving to another record forgets the device type read for the first.
  ASSERT_TRUE(layer.FindID(81));
  EXPECT_EQ(layer.m_nDeviceType, -1);
  EXPECT_EQ(layer.GetBSDFDeviceType(), fenrik::shading::kBsdfDevicePleatedShade);
  EXPECT_TRUE(layer.IsCellularShade());
  EXPECT_EQ(layer.BuildGeneratedBSDFName(), (folder / "pleat_LvxScat.xml").string());
  // The matrix optics read the generated file of a cellular layer, the stored file otherwise.
  EXPECT_EQ(fenrik::shading::LookUpShadingLayer(81)->OpticsBSDFPath, (folder / "pleat_LvxScat.xml").string());
  EXPECT_EQ(fenrik::shading::LookUpShadingLayer(80)->OpticsBSDFPath, (folder / "woven.XML").string());
  // Another band than Solar and Visible is refused with the message.
  ui.calls.clear();
  EXPECT_FALSE(layer.CheckBSDFWavelengthData());
  EXPECT_NE(Messages().find("contains data in the NIR Wavelength"), std::string::npos);
  EXPECT_EQ(fenrik::shading::GeneratedBSDFName("/x/a.XML", false), "/x/a_LvxScat.xml");
  ui.calls.clear();
  EXPECT_EQ(fenrik::shading::GeneratedBSDFName("/x/a.txt", false), "");
  EXPECT_NE(Messages().find("Error: wrong BSDF input file (/x/a.txt)"), std::string::npos);
}


std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// With DebugMode on every device call is traced: the first trace of a run replaces the file,
// later ones append; the stored tilt is traced while the library gets the limited one; the
// last call's matrices go to calcMatrix.csv. With it off nothing is written.
TEST_F(ShadingRecordsTest, DebugModeTracesEachDeviceCallAndDumpsItsMatrices) {
  const std::filesystem::path debug = lib.dir.path / "Debug";
  std::filesystem::create_directories(debug);
  RunningProgram().m_strDebugFolder = debug.string() + "/";
  const char* traces[] = {"venetianCall.txt", "wovenShadeCall.txt", "PerforatedScreenCall.txt"};
  for (const char* t : traces) std::ofstream(debug / t) << "an earlier run";
  const AngleBasis basis = QuarterBasis();
  DenseMatrix tf, tb, rf, rb;
  CVenetianBlindRS blind;
  blind.Open();
  ASSERT_TRUE(blind.FindID(kBlind));
  CWovenShadeRS woven;
  woven.Open();
  ASSERT_TRUE(woven.FindID(kWoven));
  CPerforatedScreenRS screen;
  screen.Open();
  ASSERT_TRUE(screen.FindID(kScreen));
  const auto callAll = [&] {
    float used = 0;
    blind.CalcWavelengthProperties(basis, kGrey, 0, 0.5, 0.5, 0.85, 0.8, 0, 0, tf, tb, rf, rb, false, &used);
    woven.CalcWavelengthProperties(basis, kBlack, 0, 0, 0.9, 0.9, tf, tb, rf, rb);
    screen.CalcWavelengthProperties(basis, kBlack, 0, 0, 0, 0.9, 0.9, 0, 3.0, tf, tb, rf, rb);
    return used;
  };
  thePreferences.DebugMode = false;
  callAll();
  for (const char* t : traces) EXPECT_EQ(FileText(debug / t), "an earlier run") << t;
  EXPECT_FALSE(std::filesystem::exists(debug / "calcMatrix.csv"));

  thePreferences.DebugMode = true;
  callAll();
  // Curved slats 16 wide and 12 apart touch before 80 degrees: traced 80, calculated at the limit.
  blind.m_SlatCurvature = 10;
  blind.m_SlatTilt = 80;
  const float used = callAll();
  const float max = calcMaxSlatTilt(16, 12, 10);
  ASSERT_LT(max, 80.0f);
  EXPECT_FLOAT_EQ(used, max);
  const std::string venetian = FileText(debug / "venetianCall.txt");
  EXPECT_EQ(venetian.rfind("Calling venetian: ", 0), 0u);
  EXPECT_EQ(Occurrences(venetian, "Calling venetian: "), 2);
  EXPECT_EQ(Occurrences(venetian, "an earlier run"), 0);
  EXPECT_NE(venetian.find("SD ID=70\nslatWidth=0.016000\nslatSpacing=0.012000\nslatTilt=45.000000\nmaxTilt=90.000000"),
            std::string::npos);
  char limit[64];
  std::snprintf(limit, sizeof limit, "slatTilt=80.000000\nmaxTilt=%f\nslatCurve=0.010000", static_cast<double>(max));
  EXPECT_NE(venetian.find(limit), std::string::npos) << venetian;
  EXPECT_NE(venetian.find("\nMaterial ID=61\nEin=0.800000\nEout=0.850000"), std::string::npos);
  EXPECT_NE(venetian.find("\nThetas=5\n\nthetas \nTheta=0.000000.0 Phis(1):0.000000.0 \nTheta=18.000000.0 Phis(8):"),
            std::string::npos);
  EXPECT_NE(venetian.find("\n\nResults:\nTf[0]="), std::string::npos);
  const std::string wovenTrace = FileText(debug / "wovenShadeCall.txt");
  EXPECT_EQ(Occurrences(wovenTrace, "Calling wovenShade: "), 2);
  EXPECT_NE(wovenTrace.find("SD ID=71\nthreadThicknss=0.001000\nthreadSpacing=0.004000"), std::string::npos);
  const std::string screenTrace = FileText(debug / "PerforatedScreenCall.txt");
  EXPECT_EQ(Occurrences(screenTrace, "Calling Perforated: "), 2);
  EXPECT_NE(screenTrace.find("Type = Circle\nDimension X=2.000000\nDimension Y=2.000000\nSpacing X=10.000000"),
            std::string::npos);
  EXPECT_NE(screenTrace.find("\nThickness=3.000000"), std::string::npos);
  // The last call was the screen's, dumped under the venetian titles.
  const std::string dump = FileText(debug / "calcMatrix.csv");
  EXPECT_EQ(dump.rfind("\"Venetian Tf\"", 0), 0u);
  EXPECT_EQ(Occurrences(dump, "\"Venetian "), 4);
  thePreferences.DebugMode = false;
}

// The editor's exports without a file: the solar band's normal-incidence values of the
// device, nothing written.
TEST_F(ShadingRecordsTest, ExportsWithoutAFileGiveTheSolarValues) {
  const AngleBasis basis = QuarterBasis();
  CShadingLayerRS layer;
  layer.Open();
  ASSERT_TRUE(layer.FindID(kBlind));
  CVenetianBlindRS blind;
  blind.Open();
  ASSERT_TRUE(blind.FindID(kBlind));
  double t = -1, rfront = -1, rback = -1;
  float tilt = 0;
  const auto before = std::filesystem::directory_iterator(lib.dir.path);
  const std::size_t files = std::distance(before, std::filesystem::directory_iterator());
  ASSERT_EQ(blind.ExportOpticalCalc(basis, layer, 0, &t, &rfront, &rback, "", &tilt), 0);
  DenseMatrix tf, tb, rf, rb;
  ASSERT_EQ(blind.CalcWavelengthProperties(basis, kGrey, 0, 0.5, 0.5, 0.85, 0.8, 0, 0, tf, tb, rf, rb, false), 0);
  EXPECT_DOUBLE_EQ(t, tf[0][0]);
  EXPECT_DOUBLE_EQ(rfront, rf[0][0]);
  EXPECT_DOUBLE_EQ(rback, rb[0][0]);
  EXPECT_FLOAT_EQ(tilt, 45.0f);

  ASSERT_TRUE(layer.FindID(kWoven));
  CWovenShadeRS woven;
  woven.Open();
  ASSERT_TRUE(woven.FindID(kWoven));
  ASSERT_EQ(woven.CalcOpticalMatrices(basis, layer, &t, &rfront, &rback, ""), 0);
  ASSERT_EQ(woven.CalcWavelengthProperties(basis, kBlack, 0, 0, 0.9, 0.9, tf, tb, rf, rb), 0);
  EXPECT_DOUBLE_EQ(t, tb[0][0]);
  EXPECT_NEAR(t * basis.lambdas[0], 0.5625, 1e-9);
  EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(lib.dir.path),
                                                   std::filesystem::directory_iterator())),
            files);
}

// After a KALDE run the layer's file is looked at and left as it is.
TEST_F(ShadingRecordsTest, WritingAMaterialValueLeavesTheFileAsItIs) {
  std::ofstream(lib.dir.path / "roller.xml")
      << "<WindowElement><Optical><Layer><Material><Name>Roller</Name></Material></Layer></Optical></WindowElement>";
  const std::string before = FileText(lib.dir.path / "roller.xml");
  AddLayer(82, "Roller", SHADETYPE_BSDF_XML, kBlack);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'roller.xml' WHERE ID = 82");
  AddLayer(83, "Gone", SHADETYPE_BSDF_XML, kBlack);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'gone.xml' WHERE ID = 83");
  CShadingLayerRS layer;
  layer.Open();
  ASSERT_TRUE(layer.FindID(82));
  EXPECT_TRUE(layer.WriteXMLMaterialValue(0.3f));
  EXPECT_EQ(FileText(lib.dir.path / "roller.xml"), before);
  ASSERT_TRUE(layer.FindID(83));
  EXPECT_FALSE(layer.WriteXMLMaterialValue(0.3f));
  EXPECT_FALSE(std::filesystem::exists(lib.dir.path / "gone.xml"));
}

}  // namespace

// The matrices of a layer's BSDF file, written by the program's own writer on a basis of three
// patches: each band in its two slots, the openness added. A layer open all over passes every
// incident direction whole (the transmission of each column, weighted by lambda, is 1) and
// reflects nothing.
TEST(ShadingLayerBsdfData, MatricesPerBandWithTheOpenness) {
  namespace fs = std::filesystem;
  ScriptedUserInterface ui;
  ScopedUserInterface scoped{ui};
  const fs::path folder = fs::temp_directory_path() / ("fenrik-bsdf-data-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  AngleBasis basis;
  const double thetas[2] = {0.0, 45.0};
  const int counts[2] = {1, 2};
  basis.Build(AngleBasis::kCustom, 2, thetas, counts, nullptr);
  ASSERT_EQ(basis.patchTotal, 3);
  const auto set = [](double base) {
    BsdfMatrixSet s;
    DenseMatrix* m[4] = {&s.Tf, &s.Tb, &s.Rf, &s.Rb};
    for (int d = 0; d < 4; ++d) {
      *m[d] = DenseMatrix(3, 3);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) (*m[d])[i][j] = base + 0.01 * d + 0.001 * (3 * i + j);
    }
    return s;
  };
  const BsdfMatrixSet solar = set(0.1), visible = set(0.2);
  const std::string path = (folder / "layer.xml").string();
  ASSERT_TRUE(WriteBsdfXmlFile(path, "Screen", "Maker", 1.0, "Woven shade", basis, &solar, &visible));

  for (const float openness : {0.0f, 0.25f, 1.0f}) {
    SCOPED_TRACE(openness);
    CShadingLayerRS shade;
    shade.m_Type = SHADETYPE_BSDF_XML;
    shade.m_BSDFPath = path;
    shade.m_OpticalOpenness = openness;
    std::uint16_t bands = 0;
    std::vector<double> wavelengths;
    DenseMatrix tf[4], tb[4], rf[4], rb[4];
    ASSERT_EQ(shade.LoadBSDFData(basis, bands, wavelengths, tf, tb, rf, rb), 0);
    EXPECT_EQ(bands, 4);
    EXPECT_EQ(wavelengths, (std::vector<double>{0.79, 2.5, 0.38, 0.78}));
    const struct {
      DenseMatrix* loaded;
      const DenseMatrix* written[2];  // Visible, Solar
      bool transmission;
    } sets[] = {{tf, {&visible.Tf, &solar.Tf}, true}, {tb, {&visible.Tb, &solar.Tb}, true},
                {rf, {&visible.Rf, &solar.Rf}, false}, {rb, {&visible.Rb, &solar.Rb}, false}};
    for (const auto& s : sets)
      for (int slot = 0; slot < 4; ++slot) {
        const DenseMatrix& written = *s.written[slot / 2];
        ASSERT_EQ(s.loaded[slot].Rows(), 3);
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            const double open = s.transmission && i == j ? openness / basis.lambdas[i] : 0.0;
            EXPECT_NEAR(s.loaded[slot][i][j], written[i][j] * (1.0 - openness) + open, 1e-9) << slot;
          }
      }
    if (openness == 1.0f)
      for (int incident = 0; incident < 3; ++incident) {
        double passed = 0.0;
        for (int out = 0; out < 3; ++out) passed += tf[0][out][incident] * basis.lambdas[out];
        EXPECT_NEAR(passed, 1.0, 1e-6);
        EXPECT_DOUBLE_EQ(rf[2][incident][incident], 0.0);
      }
  }

  // Refusals: a block that does not fill its matrix, a band the program does not know, and
  // a file that is not there (shown, and thrown).
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto variant = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    t.replace(t.find(from), from.size(), to);
    std::ofstream(folder / "variant.xml") << t;
    return (folder / "variant.xml").string();
  };
  for (const std::string& file : {variant("<ScatteringData>", "<ScatteringData>0.5 "),
                                  variant(">Solar<", ">NIR<")}) {
    CShadingLayerRS shade;
    shade.m_BSDFPath = file;
    std::uint16_t bands = 0;
    std::vector<double> wavelengths;
    DenseMatrix tf[4], tb[4], rf[4], rb[4];
    EXPECT_EQ(shade.LoadBSDFData(basis, bands, wavelengths, tf, tb, rf, rb), -1) << file;
  }
  CShadingLayerRS missing;
  missing.m_BSDFPath = (folder / "gone.xml").string();
  std::uint16_t bands = 0;
  std::vector<double> wavelengths;
  DenseMatrix tf[4], tb[4], rf[4], rb[4];
  EXPECT_THROW(missing.LoadBSDFData(basis, bands, wavelengths, tf, tb, rf, rb), int);
  ASSERT_FALSE(ui.calls.empty());
  EXPECT_EQ(ui.calls.back().text, (folder / "gone.xml").string() + " doesn't exist.");

  // The basis of the file, read back as written.
  CShadingLayerRS shade;
  shade.m_BSDFPath = path;
  AngleBasis read;
  ASSERT_EQ(shade.ReadBSDFBasis(read), 0);
  EXPECT_EQ(read.patchTotal, 3);
  EXPECT_TRUE(shade.m_bDataInColumns);
  fs::remove_all(folder);
}
