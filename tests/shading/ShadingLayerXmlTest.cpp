// Material info of shading-layer BSDF files, the BSDF path of a layer, and the openness of woven
// shades and perforated screens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "CommaLocale.h"
#include "base/ScriptedUserInterface.h"
#include "shading/ShadeOpenness.h"
#include "shading/ShadingLayerXml.h"

using fenrik::shading::CalcPerforatedOpenness;
using fenrik::shading::CalcWovenOpenness;
using fenrik::shading::ReadXMLMaterialInfo;
using fenrik::shading::ResolveBSDFPath;

namespace {

struct TempDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fenrik-shading-" + std::to_string(::getpid()));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string Write(const std::string& name, const std::string& text) const {
    const auto file = path / name;
    std::ofstream(file) << text;
    return file.string();
  }
};

std::string Layer(const std::string& materialBody) {
  return "<?xml version=\"1.0\"?>\n<WindowElement xmlns=\"urn:x\"><WindowElementType>System</WindowElementType>"
         "<Optical><Layer><Material>" + materialBody +
         "</Material><WavelengthData><Wavelength unit=\"Integral\">Solar</Wavelength></WavelengthData></Layer>"
         "</Optical></WindowElement>\n";
}

}  // namespace

TEST(ShadingLayerXml, ReadsMaterialInfo) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string text;
    const char* name;
    const char* manufacturer;
    float permeability;  // -5: left as it was
  };
  const Case cases[] = {
      {"permeability factor", Layer("<Name>Screen A</Name><Manufacturer>Acme</Manufacturer>"
                                    "<PermeabilityFactor>0.125</PermeabilityFactor>"
                                    "<EffectiveOpennessFraction>0.3</EffectiveOpennessFraction>"),
       "Screen A", "Acme", 0.125f},
      {"openness fraction when no permeability", Layer("<Name>B</Name><EffectiveOpennessFraction>0.3</EffectiveOpennessFraction>"),
       "B", "", 0.3f},
      {"neither: left alone", Layer("<Name>C</Name><Manufacturer>M</Manufacturer><HoleArea>0.7</HoleArea>"), "C", "M", -5.0f},
      {"not a number reads 0", Layer("<Name>D</Name><PermeabilityFactor>n/a</PermeabilityFactor>"), "D", "", 0.0f},
      {"prefixed elements", "<?xml version=\"1.0\"?><b:WindowElement xmlns:b=\"urn:x\"><b:Optical><b:Layer><b:Material>"
                            "<b:Name>E</b:Name><b:PermeabilityFactor>0.5</b:PermeabilityFactor></b:Material></b:Layer>"
                            "</b:Optical></b:WindowElement>",
       "E", "", 0.5f},
      {"does not parse: nothing read", "<WindowElement><Optical>", "", "", -5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.Write("layer.xml", c.text);
    std::string name = "old", manufacturer = "old";
    float permeability = -5.0f;
    ScriptedUserInterface ui;
    ScopedUserInterface scoped(ui);
    EXPECT_EQ(ReadXMLMaterialInfo(file, name, manufacturer, &permeability), 0);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(manufacturer, c.manufacturer);
    EXPECT_FLOAT_EQ(permeability, c.permeability);
    EXPECT_TRUE(ui.calls.empty());
  }
}

// BSDF files carry a decimal point whatever the user's locale.
TEST(ShadingLayerXml, NumbersReadTheSameInADecimalCommaLocale) {
  TempDir dir;
  const std::string file = dir.Write("layer.xml", Layer("<Name>S</Name><PermeabilityFactor> 0.37</PermeabilityFactor>"));
  testing_support::CommaLocaleScope comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  std::string name, manufacturer;
  float permeability = -5.0f;
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  EXPECT_EQ(ReadXMLMaterialInfo(file, name, manufacturer, &permeability), 0);
  EXPECT_FLOAT_EQ(permeability, 0.37f);
}

TEST(ShadingLayerXml, MissingFileIsReported) {
  TempDir dir;
  const std::string file = (dir.path / "gone.xml").string();
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  std::string name = "x", manufacturer = "y";
  float permeability = 0.25f;
  EXPECT_EQ(ReadXMLMaterialInfo(file, name, manufacturer, &permeability), -1);
  EXPECT_EQ(name, "");
  EXPECT_FLOAT_EQ(permeability, 0.25f);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, file + " doesn't exist.");
}

TEST(ShadingLayerXml, BSDFPathOfALayer) {
  EXPECT_EQ(ResolveBSDFPath("bsdf\\screen.xml  ", "/data/lib/f7.mdb"), "/data/lib/bsdf/screen.xml");
  EXPECT_EQ(ResolveBSDFPath("..\\shared/./x.xml", "/data/lib/f7.mdb"), "/data/shared/x.xml");
  EXPECT_EQ(ResolveBSDFPath("/abs/y.xml", "/data/lib/f7.mdb"), "/abs/y.xml");
  EXPECT_EQ(ResolveBSDFPath("   ", "/data/lib/f7.mdb"), "");
}

TEST(ShadeOpenness, WovenAndPerforated) {
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(1.0, 2.0), 0.25);
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(0.0, 2.0), 1.0);
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(1.0, 4.0), 0.5625);
  // Threads wider than their spacing close the fabric; (s - d)^2 must not open it again.
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(3.0, 2.0), 0.0);
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(6.0, 5.0), 0.0);
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(2.0, 2.0), 0.0);
  // A spacing of 0: openness 0 and a message, no exception.
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  EXPECT_DOUBLE_EQ(CalcWovenOpenness(1.0, 0.0), 0.0);
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_NE(ui.calls[0].text.find("Spacing for woven shades cannot be equal to zero."), std::string::npos);
  EXPECT_DOUBLE_EQ(CalcPerforatedOpenness(0, 10, 20, 2, 99), 3.141592653589793 * 4 / 200);
  EXPECT_DOUBLE_EQ(CalcPerforatedOpenness(1, 10, 20, 2, 99), 4.0 / 200);
  EXPECT_DOUBLE_EQ(CalcPerforatedOpenness(2, 10, 20, 2, 5), 10.0 / 200);
  EXPECT_DOUBLE_EQ(CalcPerforatedOpenness(3, 10, 20, 2, 5), 0.0);
}
