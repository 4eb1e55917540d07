// The XML batch input run in-process on a library made by the test: what it stores, what it
// refuses, and what reaches the exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../startup/TestFolders.h"
#include "XmlBatchFixture.h"
#include "app/F5App.h"
#include "app/XmlBatchInput.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/ScriptedUserInterface.h"
#include "platform/paths/Paths.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;
using xmlbatch_test::GlzSys;
using xmlbatch_test::Input;
using xmlbatch_test::Layer;

namespace {

const std::vector<Layer> kDouble = {{101, "Clear 3mm"}, {102, "Low-e 4mm", false, true}};

class XmlBatchInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::PointFoldersAt(root.path());
    thePreferences = CPreferences();
    theApp.m_nExitCode = 0;
    theApp.m_IniFile.Load((root.path() / "f7.ini").string());
    theApp.m_bCommandLineMode = true;
    lib = root.path() / "lib.mdb";
    xmlbatch_test::MakeLibrary(lib);
    xmlbatch_test::InstallDataFiles(root.path() / "installed");
    theApp.m_strMainDatabasePath = lib.string();
    theApp.m_strBSDFFolder = (root.path() / "BSDFs").string() + "/";
    theApp.m_F5Database.Open(1, lib.string(), false, false, "");
    BeginCollectingMessages();
  }
  void TearDown() override {
    theApp.m_F5Database.Close();
    ClearCollectedMessages();
    ShowCollectedMessages();
    CloseCachedLogHandles();
    theApp.m_bCommandLineMode = false;
    theApp.m_strMainDatabasePath.clear();
    theApp.m_strBSDFFolder.clear();
    thePreferences = CPreferences();
    theApp.m_IniFile.Load("");
  }

  int Process(const std::string& xml) {
    const fs::path file = root.path() / "batch.xml";
    WriteFile(file, xml);
    ClearCollectedMessages();
    return ProcessXML(file.string());
  }
  std::string Rows(const std::string& select) { return xmlbatch_test::Rows(theApp.m_F5Database, select); }
  double Number(const std::string& select) {
    fenrik::dao::DaoRecordset rs(&theApp.m_F5Database);
    rs.Open(fenrik::dao::dbOpenSnapshot, select);
    return rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? -999 : rs.GetFieldValue(0).AsDouble();
  }
  // The collected messages, one line each.
  std::string Collected() {
    std::string text;
    for (char c : GetCollectedMessages())
      if (c != '\r' && !(c == '\n' && (text.empty() || text.back() == '\n'))) text += c;
    return text;
  }
  bool Said(const std::string& text) { return Collected().find(text) != std::string::npos; }
  // A refusal of the file's definitions, as opposed to a calculation that did not succeed.
  bool StorageRefused() { return Said("Error: XML") || Said("Exception occurred in ProcessXML"); }

  TempFolder root;
  fs::path lib;
  ScriptedUserInterface ui;
  ScopedUserInterface installed{ui};
};

}  // namespace

// ---- Reading the file ------------------------------------------------------------------------

TEST(XmlBatchReader, GlassAndGapLayersAlternateAndReadingStopsAtAGlassLayerWithoutAGap) {
  struct Case {
    int glass, gaps;
    std::vector<int> glassIds;  // the ids read, by layer (0: not read)
    std::vector<int> gapIds;
  };
  const Case cases[] = {
      {3, 2, {11, 12, 13}, {21, 22}},
      {3, 1, {11, 12, 0}, {21, 0}},
      {3, 0, {11, 0, 0}, {0, 0}},
      {1, 3, {11, 0, 0}, {21, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.glass) + " glass, " + std::to_string(c.gaps) + " gaps");
    std::string body = "<GlzSys ID=\"5\" NumberOfLayers=\"3\" Tilt=\"90\">";
    for (int i = 0; i < c.glass; ++i)
      body += "<GlassLayer Layer=\"" + std::to_string(i) + "\" Id=\"" + std::to_string(11 + i) + "\"/>";
    for (int i = 0; i < c.gaps; ++i)
      body += "<GapLayer Layer=\"" + std::to_string(i) + "\" Id=\"" + std::to_string(21 + i) + "\"/>";
    body += "</GlzSys>";
    xmlbatch::BatchInput in;
    std::string error;
    ASSERT_TRUE(xmlbatch::ParseBatchInput(Input(body), in, error)) << error;
    ASSERT_EQ(in.systems.size(), 1u);
    const auto& sys = in.systems[0];
    EXPECT_EQ(sys.error, "");
    ASSERT_EQ(sys.glass.size(), 3u);
    ASSERT_EQ(sys.gaps.size(), 2u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sys.glass[i].id, c.glassIds[i]) << i;
    for (int i = 0; i < 2; ++i) EXPECT_EQ(sys.gaps[i].id, c.gapIds[i]) << i;
  }
}

TEST(XmlBatchReader, NumbersWrittenAsNumbersAreRead) {
  xmlbatch::BatchInput in;
  std::string error;
  ASSERT_TRUE(xmlbatch::ParseBatchInput(
      Input("<ShadingLayer><ShadeMaterial Id=\" 7 \" Thickness=\".5\" Tsol=\"1e-1\" Conductivity=\" 0.15 \" "
            "Specularity=\"+2\" Emis1=\"0\"/></ShadingLayer>"
            "<GlzSys ID=\"+12\" NumberOfLayers=\"1\" Tilt=\"45.5\" Width=\"1E3\" EnvironmentalConditions=\"3\"/>"),
      in, error))
      << error;
  EXPECT_EQ(error, "");
  ASSERT_EQ(in.shadeMaterials.size(), 1u);
  const auto& m = in.shadeMaterials[0];
  EXPECT_EQ(m.id, 7);
  EXPECT_FLOAT_EQ(m.thickness, 0.5f);
  EXPECT_FLOAT_EQ(m.tsol, 0.1f);
  EXPECT_FLOAT_EQ(m.conductivity, 0.15f);
  EXPECT_EQ(m.specularity, 2);
  EXPECT_FLOAT_EQ(m.emis1, 0.0f);
  ASSERT_EQ(in.systems.size(), 1u);
  EXPECT_EQ(in.systems[0].error, "");
  EXPECT_EQ(in.systems[0].id, 12);
  EXPECT_FLOAT_EQ(in.systems[0].tilt, 45.5f);
  EXPECT_FLOAT_EQ(in.systems[0].width, 1000.0f);
  EXPECT_EQ(in.systems[0].environmentalConditions, 3);
}

// One rule for every number of the file: text, NaN, infinity, a value its column cannot hold
// and one outside the column's limits are refused, naming the element and the attribute.
TEST(XmlBatchReader, EveryNumberIsReadByOneStrictRule) {
  struct Case {
    const char* what;
    std::string xml;
    std::string message;  // the start of the refusal
  };
  const std::string sys = "<GlzSys ID=\"5\" NumberOfLayers=\"1\" ";
  const Case cases[] = {
      {"tilt as text", sys + "Tilt=\"abc\"/>", "XML GlzSys (ID=5) attribute Tilt (\"abc\") is not a number"},
      {"tilt with text after it", sys + "Tilt=\"90deg\"/>", "XML GlzSys (ID=5) attribute Tilt (\"90deg\") is not a number"},
      {"tilt NaN", sys + "Tilt=\"NaN\"/>", "XML GlzSys (ID=5) attribute Tilt (\"NaN\") is not a number"},
      {"tilt infinite", sys + "Tilt=\"inf\"/>", "XML GlzSys (ID=5) attribute Tilt (\"inf\") is not a number"},
      {"tilt beyond its limits", sys + "Tilt=\"181\"/>",
       "XML GlzSys (ID=5) attribute Tilt (\"181\") is out of range: it must be between 0 and 180"},
      {"tilt below 0", sys + "Tilt=\"-45.5\"/>", "XML GlzSys (ID=5) attribute Tilt (\"-45.5\") is out of range"},
      {"width too small for a float", sys + "Width=\"1e-45\"/>",
       "XML GlzSys (ID=5) attribute Width (\"1e-45\") is out of range for a single-precision number"},
      {"height too small for a float", sys + "Height=\"1e-45\"/>",
       "XML GlzSys (ID=5) attribute Height (\"1e-45\") is out of range for a single-precision number"},
      {"height beyond a float", sys + "Height=\"1e39\"/>",
       "XML GlzSys (ID=5) attribute Height (\"1e39\") is out of range for a single-precision number"},
      {"width 0", sys + "Width=\"0\"/>", "XML GlzSys (ID=5) attribute Width (\"0\") is out of range: it must be greater than 0"},
      {"conditions as a fraction", sys + "EnvironmentalConditions=\"2.9\"/>",
       "XML GlzSys (ID=5) attribute EnvironmentalConditions (\"2.9\") is not a whole number"},
      {"conditions beyond 32 bits", sys + "EnvironmentalConditions=\"99999999999\"/>",
       "XML GlzSys (ID=5) attribute EnvironmentalConditions (\"99999999999\") is not a whole number"},
      {"layer count as text", "<GlzSys ID=\"5\" NumberOfLayers=\"two\"/>",
       "XML GlzSys (ID=5) attribute NumberOfLayers (\"two\") is not a whole number"},
      {"gap thickness as text",
       "<GlzSys ID=\"5\" NumberOfLayers=\"2\"><GlassLayer Layer=\"0\" Id=\"101\"/><GapLayer Layer=\"0\" Id=\"1\" "
       "Thickness=\"12,7\"/><GlassLayer Layer=\"1\" Id=\"101\"/></GlzSys>",
       "XML GlzSys (ID=5) GapLayer attribute Thickness (\"12,7\") is not a number"},
      {"glass flag as text", "<GlzSys ID=\"5\" NumberOfLayers=\"1\"><GlassLayer Layer=\"0\" Id=\"101\" Flipped=\"yes\"/></GlzSys>",
       "XML GlzSys (ID=5) GlassLayer attribute Flipped (\"yes\") is not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xmlbatch::BatchInput in;
    std::string error;
    ASSERT_TRUE(xmlbatch::ParseBatchInput(Input(c.xml), in, error)) << error;
    ASSERT_EQ(in.systems.size(), 1u);
    EXPECT_EQ(in.systems[0].error.rfind(c.message, 0), 0u) << in.systems[0].error;
  }
  const Case definitions[] = {
      {"material conductivity with text after it",
       "<ShadingLayer><ShadeMaterial Id=\"7\" Conductivity=\"0.15x\"/></ShadingLayer>",
       "XML ShadeMaterial (Id=7) attribute Conductivity (\"0.15x\") is not a number"},
      {"material emissivity as text", "<ShadingLayer><ShadeMaterial Id=\"7\" Emis1=\"junk\"/></ShadingLayer>",
       "XML ShadeMaterial (Id=7) attribute Emis1 (\"junk\") is not a number"},
      {"material transmittance above 1", "<ShadingLayer><ShadeMaterial Id=\"7\" Tsol=\"1.5\"/></ShadingLayer>",
       "XML ShadeMaterial (Id=7) attribute Tsol (\"1.5\") is out of range: it must be between 0 and 1"},
      {"material specularity as a fraction",
       "<ShadingLayer><ShadeMaterial Id=\"7\" Specularity=\"2.9\"/></ShadingLayer>",
       "XML ShadeMaterial (Id=7) attribute Specularity (\"2.9\") is not a whole number"},
      {"slat tilt beyond 90", "<ShadingLayer><VenetianBlind Id=\"8\" SlatTilt=\"135\"/></ShadingLayer>",
       "XML VenetianBlind (Id=8) attribute SlatTilt (\"135\") is out of range: it must be between -90 and 90"},
      {"thread spacing NaN", "<ShadingLayer><WovenShade Id=\"9\" ThreadSpacing=\"nan\"/></ShadingLayer>",
       "XML WovenShade (Id=9) attribute ThreadSpacing (\"nan\") is not a number"},
      {"permeability infinite", "<ShadingLayer><ShadeLayer Id=\"10\" PermeabilityFactor=\"-inf\"/></ShadingLayer>",
       "XML ShadeLayer (Id=10) attribute PermeabilityFactor (\"-inf\") is not a number"},
  };
  for (const Case& c : definitions) {
    SCOPED_TRACE(c.what);
    xmlbatch::BatchInput in;
    std::string error;
    EXPECT_FALSE(xmlbatch::ParseBatchInput(Input(c.xml + "<GlzSys ID=\"5\" NumberOfLayers=\"1\"/>"), in, error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
}

TEST(XmlBatchReader, FlagsAndBasisNamesIgnoreCase) {
  for (const char* yes : {"YES", "yes", "Yes", "yEs"}) EXPECT_TRUE(xmlbatch::IsYes(yes)) << yes;
  for (const char* no : {"", "no", "1", "true", "yes ", "Y"}) EXPECT_FALSE(xmlbatch::IsYes(no)) << no;
  EXPECT_EQ(xmlbatch::BasisFromText("F6 Standard Basis"), 0);
  EXPECT_EQ(xmlbatch::BasisFromText("f6 HALF-SIZE"), 1);
  EXPECT_EQ(xmlbatch::BasisFromText("F6 Quarter-Size"), 2);
  EXPECT_EQ(xmlbatch::BasisFromText("anything"), 0);
}

TEST(XmlBatchReader, AMalformedFileIsRefusedWithItsLine) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\n<F6XMLInput>\n  <GlazingSystems>\n    <GlzSys ID=\"1\"\n</F6XMLInput>\n", "line 5"},
      {"<F6XMLInput>\n<GlazingSystems>\n</F6XMLInput>\n", "line 3"},
      {"", "line 1"},
      {"<Other><GlazingSystems/></Other>", "root element is not F6XMLInput"},
  };
  for (const Case& c : cases) {
    xmlbatch::BatchInput in;
    std::string error;
    EXPECT_FALSE(xmlbatch::ParseBatchInput(c.text, in, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// ---- Storing ---------------------------------------------------------------------------------

TEST_F(XmlBatchInputTest, ANewSystemIsStoredWithEveryMappedColumn) {
  const std::string name = "O'Neil \"double\"; DROP TABLE GlzSys; --";
  const std::string body = "    <GlzSys ID=\"7\" Name=\"O'Neil &quot;double&quot;; DROP TABLE GlzSys; --\" "
                           "Height=\"1200.5\" Width=\"600\" Tilt=\"45\" EnvironmentalConditions=\"3\" "
                           "NumberOfLayers=\"2\" Comment=\"c\" BsdfOutputPath=\"sub/seven.xml\">\n"
                           "      <GlassLayer Layer=\"0\" Id=\"101\" Name=\"Clear 3mm\" ShadeFlag=\"0\" Flipped=\"1\"/>\n"
                           "      <GapLayer Layer=\"0\" Id=\"2\" Name=\"Argon\" Thickness=\"16\"/>\n"
                           "      <GlassLayer Layer=\"1\" Id=\"102\" Name=\"Low-e 4mm\" ShadeFlag=\"0\" Flipped=\"0\"/>\n"
                           "    </GlzSys>\n";
  Process(Input(body));
  EXPECT_EQ(Rows("SELECT Name, NLayers, EnvConditions, Comment, BSDFPath, ChromicsIndex FROM GlzSys WHERE ID=7"),
            name + "|2|3|c|sub/seven.xml|0\n");
  EXPECT_DOUBLE_EQ(Number("SELECT Height FROM GlzSys WHERE ID=7"), 1200.5);
  EXPECT_DOUBLE_EQ(Number("SELECT Width FROM GlzSys WHERE ID=7"), 600);
  EXPECT_DOUBLE_EQ(Number("SELECT Tilt FROM GlzSys WHERE ID=7"), 45);
  EXPECT_GT(Number("SELECT Timestamp FROM GlzSys WHERE ID=7"), 0);  // stamped as an edit
  EXPECT_EQ(Rows("SELECT [Index], ChromicsIndex, ID, Flip, ShadeFlag FROM GlassList WHERE ParentID=7"),
            "1|0|101|1|0\n2|0|102|0|0\n");
  EXPECT_EQ(Rows("SELECT [Index], ID, Ventilated, Vvent, Tvent FROM GapList WHERE ParentID=7"), "1|2|0|0|0\n");
  EXPECT_DOUBLE_EQ(Number("SELECT Thickness FROM GapList WHERE ParentID=7"), 16);
  EXPECT_EQ(Rows("SELECT * FROM ShadeList WHERE ParentID=7"), "");
  EXPECT_FALSE(Said("Warning")) << Collected();
}

TEST_F(XmlBatchInputTest, ASecondRunNeedsAutoOverwriteAndThenReplacesTheLayers) {
  const std::vector<Layer> triple = {{101, "Clear 3mm"}, {101, "Clear 3mm"}, {102, "Low-e 4mm"}};
  Process(Input(GlzSys(3, triple) + GlzSys(4, kDouble)));
  ASSERT_EQ(Number("SELECT Count(*) FROM GlassList WHERE ParentID=3"), 3);
  const std::string before = xmlbatch_test::WrittenTables(theApp.m_F5Database);

  theApp.m_nExitCode = 0;
  EXPECT_EQ(Process(Input(GlzSys(3, kDouble))), -1);
  EXPECT_EQ(Collected(),
            "Error: XML GlzSys layer (ID=3) already exists in database.\nSet XML AutoOverwrite = \"Yes\" and try "
            "again.\nException occurred in ProcessXML!\n");
  EXPECT_EQ(theApp.m_nExitCode, 2);
  EXPECT_EQ(xmlbatch_test::WrittenTables(theApp.m_F5Database), before);

  for (const char* overwrite : {"AutoOverwrite=\"yes\"", "AutoOverwrite=\"YES\""}) {
    Process(Input(GlzSys(3, kDouble), overwrite));
    EXPECT_FALSE(Said("already exists")) << Collected();
    EXPECT_EQ(Rows("SELECT [Index], ID FROM GlassList WHERE ParentID=3"), "1|101\n2|102\n");
    EXPECT_EQ(Rows("SELECT [Index] FROM GapList WHERE ParentID=3"), "1\n");
    EXPECT_EQ(Number("SELECT NLayers FROM GlzSys WHERE ID=3"), 2);
  }
  EXPECT_EQ(Number("SELECT Count(*) FROM GlassList WHERE ParentID=4"), 2);  // not in the file: kept
}

TEST_F(XmlBatchInputTest, OverwritingASystemDeletesItsAngularResults) {
  // A double with the eleven angular rows of a calculation, replaced by a single glass: none of
  // the double's angular rows may pass for the single's.
  Process(Input(GlzSys(3, kDouble) + GlzSys(4, kDouble)));
  for (int id : {3, 4}) {
    for (int k = 1; k <= 11; ++k) {
      const std::string key = std::to_string(id) + ", 0, " + std::to_string(k);
      theApp.m_F5Database.Execute("INSERT INTO GlzsysAngularData (ParentID, ChromicsIndex, AngleIndex, Altitude, "
                                  "Azimuth, SHGC, Tsol) VALUES (" + key + ", '0', '0', 0.7, 0.6)",
                                  fenrik::dao::dbFailOnError);
      for (int layer = 1; layer <= 2; ++layer)
        theApp.m_F5Database.Execute("INSERT INTO GlassListAngularData (ParentID, [Index], ChromicsIndex, AngleIndex, "
                                    "Altitude, Azimuth, Abs) VALUES (" + std::to_string(id) + ", " +
                                    std::to_string(layer) + ", 0, " + std::to_string(k) + ", '0', '0', 0.1)",
                                    fenrik::dao::dbFailOnError);
    }
  }
  Process(Input(GlzSys(3, {{101, "Clear 3mm"}}), "AutoOverwrite=\"Yes\""));
  EXPECT_EQ(Number("SELECT NLayers FROM GlzSys WHERE ID=3"), 1);
  EXPECT_EQ(Number("SELECT Count(*) FROM GlzsysAngularData WHERE ParentID=3"), 0);
  EXPECT_EQ(Number("SELECT Count(*) FROM GlassListAngularData WHERE ParentID=3"), 0);
  // The system not in the file keeps its rows.
  EXPECT_EQ(Number("SELECT Count(*) FROM GlzsysAngularData WHERE ParentID=4"), 11);
  EXPECT_EQ(Number("SELECT Count(*) FROM GlassListAngularData WHERE ParentID=4"), 22);
}

TEST_F(XmlBatchInputTest, OrphanChildRowsNeedAutoOverwrite) {
  // Child rows left without their system.
  theApp.m_F5Database.Execute("INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID) VALUES (9, 1, 0, 101)",
                              fenrik::dao::dbFailOnError);
  EXPECT_EQ(Process(Input(GlzSys(9, kDouble))), -1);
  EXPECT_TRUE(Said("Error: XML GlassList (ParentID=9) and (Index=0) already exists in database.\nSet XML "
                   "AutoOverwrite = \"Yes\" and try again.\nException occurred in ProcessXML!"))
      << Collected();
  theApp.m_F5Database.Execute("INSERT INTO GapList (ParentID, [Index], ID) VALUES (10, 1, 1)",
                              fenrik::dao::dbFailOnError);
  EXPECT_EQ(Process(Input(GlzSys(10, kDouble))), -1);
  EXPECT_TRUE(Said("Error: XML GasList (ParentID=10, index =0 ) already exists in database.")) << Collected();
}

TEST_F(XmlBatchInputTest, CalcOptionsAndTheStateIndexSetThePreferences) {
  thePreferences.AutoBSDFXML = 1;
  thePreferences.SpecularMatrixOpticalCalc = false;
  thePreferences.MatrixBasis = 0;
  Process(Input(GlzSys(1, kDouble, "ChromogenicStateIndex=\"3\""),
                "bsdfCalc=\"no\" SpecularMatrixCalc=\"Yes\" Basis=\"F6 QUARTER-SIZE\""));
  EXPECT_EQ(thePreferences.AutoBSDFXML, 0);
  EXPECT_TRUE(thePreferences.SpecularMatrixOpticalCalc);
  EXPECT_EQ(thePreferences.MatrixBasis, 2);
  EXPECT_EQ(thePreferences.ChromgenicStateIndex_OutputFile, 3);
  // Options that are not given leave the preferences as they are.
  Process(Input("", "AutoOverwrite=\"Yes\""));
  EXPECT_EQ(thePreferences.AutoBSDFXML, 0);
  EXPECT_TRUE(thePreferences.SpecularMatrixOpticalCalc);
  EXPECT_EQ(thePreferences.MatrixBasis, 2);
}

// ---- Refusals --------------------------------------------------------------------------------

TEST_F(XmlBatchInputTest, EveryRefusalSaysWhyEndsTheRunAndCountsAsAnError) {
  struct Case {
    const char* what;
    std::string xml;  // empty: no file
    std::string message;
  };
  const std::string path = (root.path() / "batch.xml").string();
  const Case cases[] = {
      {"file missing", "", path + " doesn't exist"},
      {"not XML", "<F6XMLInput><GlazingSystems>", "Failed to open file " + path + ": line 1: "},
      {"other root", "<F7XMLInput/>", "Failed to open file " + path + ": its root element is not F6XMLInput"},
      {"no ID", Input("<GlzSys Name=\"x\" NumberOfLayers=\"1\"/>"), "GlzSys Id is missed\n"},
      {"the default system", Input(GlzSys(-1, kDouble), "AutoOverwrite=\"Yes\""),
       "XML GlzSys ID (-1) must be a positive number\n"},
      {"a default shade", Input("<ShadingLayer><ShadeLayer Id=\"-1\" Name=\"Mine\"/></ShadingLayer>" +
                                    GlzSys(1, {{101, "Clear 3mm"}, {-1, "Mine", true}}), "AutoOverwrite=\"Yes\""),
       "Error: XML Shadelayer record (ID=-1) cannot be written: IDs of 0 and below are the library's default "
       "records.\n"},
      {"101 layers", Input("<GlzSys ID=\"1\" NumberOfLayers=\"101\"/>"),
       "XML number of glazing system layers (101) exceeds program limit of 10\n"},
      {"11 layers", Input("<GlzSys ID=\"1\" NumberOfLayers=\"11\"/>"),
       "XML number of glazing system layers (11) exceeds program limit of 10\n"},
      {"an ID with more after the number", Input("<GlzSys ID=\"901 OR 1=1\" NumberOfLayers=\"1\"/>"),
       "XML GlzSys ID (901 OR 1=1) is not a whole number between -2147483648 and 2147483647\n"},
      {"an ID beyond 32 bits", Input("<GlzSys ID=\"4294967297\" NumberOfLayers=\"1\"/>"),
       "XML GlzSys ID (4294967297) is not a whole number between -2147483648 and 2147483647\n"},
      {"a fractional ID", Input("<GlzSys ID=\"1.5\" NumberOfLayers=\"1\"/>"),
       "XML GlzSys ID (1.5) is not a whole number between -2147483648 and 2147483647\n"},
      {"a glass Id that is no number",
       Input("<GlzSys ID=\"1\" NumberOfLayers=\"1\"><GlassLayer Layer=\"0\" Id=\"101x\"/></GlzSys>"),
       "XML GlassLayer Id (101x) is not a whole number between -2147483648 and 2147483647\n"},
      {"a shade Id beyond 32 bits",
       Input("<ShadingLayer><ShadeLayer Id=\"-2147483649\" Name=\"Mine\"/></ShadingLayer>" + GlzSys(1, kDouble)),
       "XML ShadeLayer Id (-2147483649) is not a whole number between -2147483648 and 2147483647"},
      {"an unknown shade type",
       Input("<ShadingLayer><ShadeLayer Id=\"500\" Name=\"Mine\" Type=\"9\"/></ShadingLayer>" + GlzSys(1, kDouble)),
       "XML ShadeLayer (Id=500) has the unknown Type \"9\""},
      {"no layers", Input("<GlzSys ID=\"1\" NumberOfLayers=\"0\"/>"),
       "XML number of glazing system layers (0) must be at least 1\n"},
      {"layer = count",
       Input("<GlzSys ID=\"1\" NumberOfLayers=\"2\"><GlassLayer Layer=\"2\" Id=\"101\"/></GlzSys>"),
       "XML glass layer (layer=2) exceeds number of layers specified in Glazing System\n"},
      {"negative layer",
       Input("<GlzSys ID=\"1\" NumberOfLayers=\"2\"><GlassLayer Layer=\"-1\" Id=\"101\"/></GlzSys>"),
       "XML glass layer (layer=-1) exceeds number of layers specified in Glazing System\n"},
      {"gap past the last layer",
       Input("<GlzSys ID=\"1\" NumberOfLayers=\"2\"><GlassLayer Layer=\"0\" Id=\"101\"/>"
             "<GapLayer Layer=\"1\" Id=\"1\"/></GlzSys>"),
       "XML gap layer (layer=1) exceeds number of gaps of the layers specified in Glazing System\n"},
      {"BSDF file outside its folder", Input(GlzSys(1, kDouble, "BsdfOutputPath=\"sub\\..\\..\\x.xml\"")),
       "Error: XML GlzSys (ID=1) BsdfOutputPath: The BSDF output path sub\\..\\..\\x.xml leads out of the BSDF "
       "folder"},
      {"name too long", Input("<GlzSys ID=\"2\" NumberOfLayers=\"1\" Tilt=\"90\" Name=\"" + std::string(300, 'n') + "\"/>"),
       "Database error while storing glazing system 2: "},
      {"shade layer nowhere", Input(GlzSys(1, {{101, "Clear 3mm"}, {55, "Blind", true}})),
       "Error: Shadelayer record (ID=55) doesn't exist in either XML or database.\n"},
  };
  const auto defaultRows = [&] {
    return Rows("SELECT * FROM GlzSys WHERE ID=-1") + Rows("SELECT * FROM GlassList WHERE ParentID=-1") +
           Rows("SELECT * FROM GapList WHERE ParentID=-1") + Rows("SELECT * FROM ShadingLayer WHERE ID=-1");
  };
  const std::string defaultsBefore = defaultRows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(path);
    theApp.m_nExitCode = 0;
    ClearCollectedMessages();
    if (!c.xml.empty()) WriteFile(path, c.xml);
    EXPECT_EQ(ProcessXML(path), -1);
    EXPECT_EQ(theApp.m_nExitCode, 2);
    EXPECT_NE(Collected().find(c.message), std::string::npos) << Collected();
  }
  EXPECT_EQ(defaultRows(), defaultsBefore);
  // A file without a GlazingSystems group stores nothing and says it had nothing to do.
  fs::remove(path);
  theApp.m_nExitCode = 0;
  ClearCollectedMessages();
  WriteFile(path, "<F6XMLInput><CalcOptions AutoOverwrite=\"Yes\"/></F6XMLInput>");
  EXPECT_EQ(ProcessXML(path), 0);
  EXPECT_EQ(theApp.m_nExitCode, 1);
  EXPECT_NE(Collected().find(path + " holds no GlazingSystems group: there is nothing to do."), std::string::npos)
      << Collected();
  // Nor does one whose GlazingSystems group is empty: a warning, not a success.
  for (const std::string& empty : {Input(""), Input("<ShadingLayer/>")}) {
    theApp.m_nExitCode = 0;
    ClearCollectedMessages();
    WriteFile(path, empty);
    EXPECT_EQ(ProcessXML(path), 0);
    EXPECT_EQ(theApp.m_nExitCode, 1);
    EXPECT_NE(Collected().find(path + " holds a GlazingSystems group without a GlzSys element: there is nothing to do."),
              std::string::npos)
        << Collected();
  }
  // Nothing of a refused system was written, not even the rows before the refusal.
  EXPECT_EQ(Rows("SELECT ID FROM GlzSys WHERE ID > 0"), "");
  EXPECT_EQ(Rows("SELECT * FROM GlassList WHERE ParentID > 0"), "");
}

TEST_F(XmlBatchInputTest, EarlierSystemsStayStoredWhenALaterOneIsRefused) {
  const std::string xml = Input(GlzSys(1, kDouble) + "<GlzSys ID=\"2\" NumberOfLayers=\"101\"/>" + GlzSys(3, kDouble));
  EXPECT_EQ(Process(xml), -1);
  EXPECT_EQ(Rows("SELECT ID FROM GlzSys WHERE ID > 0"), "1\n");
  EXPECT_EQ(Number("SELECT Count(*) FROM GlassList WHERE ParentID=1"), 2);
}

TEST_F(XmlBatchInputTest, MissingRecordsAreStoredButNotCalculatedAndNameMismatchesWarn) {
  // Glass 999 and gas 77 are not in the library: the system is stored, not calculated. A new
  // system takes the status of the default system.
  theApp.m_F5Database.Execute("UPDATE GlzSys SET Status = 16384 WHERE ID = -1", fenrik::dao::dbFailOnError);
  Process(Input(GlzSys(1, {{999, "Ghost"}, {102, "Low-e 4mm"}}, "", {77})));
  EXPECT_EQ(Collected(),
            "Warning: Glass record 999 (Ghost) does not exist in database\n"
            "Warning: gas record 77 (Air) does not exist in database\n");
  EXPECT_EQ(theApp.m_nExitCode, 2);
  EXPECT_EQ(Rows("SELECT ID FROM GlassList WHERE ParentID=1"), "999\n102\n");
  EXPECT_EQ(Rows("SELECT ID FROM GapList WHERE ParentID=1"), "77\n");
  // Stored out of date (0x10): its zeros are no results.
  EXPECT_EQ(Number("SELECT Status FROM GlzSys WHERE ID=1"), 16384 | 16);

  // Names that differ from the library only warn; the system goes on to its calculation.
  theApp.m_nExitCode = 0;
  Process(Input(GlzSys(2, {{101, "clear 3mm"}, {102, "Low-e 4mm"}}, "", {2}) +
                "<GlzSys ID=\"3\" Name=\"System 3\" NumberOfLayers=\"2\" Height=\"1000\" Width=\"1000\" Tilt=\"90\" "
                "EnvironmentalConditions=\"1\"><GlassLayer Layer=\"0\" Id=\"101\" Name=\"Clear 3mm\"/>"
                "<GapLayer Layer=\"0\" Id=\"2\" Name=\"argon\" Thickness=\"12\"/>"
                "<GlassLayer Layer=\"1\" Id=\"102\" Name=\"Low-e 4mm\"/></GlzSys>"));
  EXPECT_TRUE(Said("Warning: XML (clear 3mm) and database (Clear 3mm) name for Glass record 101 do not match\n"))
      << Collected();
  EXPECT_TRUE(Said("Warning: XML (argon) and database (Argon) name for gas record 2 do not match\n")) << Collected();
  EXPECT_FALSE(Said("does not exist")) << Collected();
  EXPECT_EQ(theApp.m_nExitCode, 1) << Collected();  // both calculated
}

// A system the file stores but the run does not calculate keeps no zeros as current results: its
// row is stored out of date (0x10) until its results are written, which clears the mark. A system
// without a Tilt attribute is refused by name and nothing of it is stored.
TEST_F(XmlBatchInputTest, ASystemStoredButNotCalculatedIsOutOfDateAndOneWithoutATiltIsRefused) {
  struct Case {
    const char* what;
    int id;
    std::string xml;
  };
  const std::string duplicate =
      "<GlzSys ID=\"904\" Name=\"Layer twice\" NumberOfLayers=\"2\" Height=\"1000\" Width=\"1000\" Tilt=\"90\" EnvironmentalConditions=\"1\">"
      "<GlassLayer Layer=\"0\" Id=\"101\" Name=\"Clear 3mm\"/><GapLayer Layer=\"0\" Id=\"1\" Name=\"Air\" Thickness=\"12\"/>"
      "<GlassLayer Layer=\"0\" Id=\"101\" Name=\"Clear 3mm\"/></GlzSys>";
  const std::vector<Case> cases = {
      {"a missing glass", 900, Input(GlzSys(900, {{999, "Ghost"}, {102, "Low-e 4mm"}}))},
      {"a missing gas", 903, Input(GlzSys(903, kDouble, "", {77}))},
      {"a layer given twice", 904, Input(duplicate)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    theApp.m_nExitCode = 0;
    ClearCollectedMessages();
    Process(c.xml);
    EXPECT_EQ(theApp.m_nExitCode, 2) << Collected();
    const double status = Number("SELECT Status FROM GlzSys WHERE ID = " + std::to_string(c.id));
    ASSERT_GE(status, 0.0) << Collected();
    EXPECT_NE(static_cast<int>(status) & 16, 0) << Collected();
  }
  // A system calculated clears the mark and holds its results.
  theApp.m_nExitCode = 0;
  ClearCollectedMessages();
  Process(Input(GlzSys(901, kDouble)));
  EXPECT_EQ(theApp.m_nExitCode, 0) << Collected();
  EXPECT_EQ(static_cast<int>(Number("SELECT Status FROM GlzSys WHERE ID = 901")) & 16, 0);
  EXPECT_GT(Number("SELECT UvalCenterWinter FROM GlzSys WHERE ID = 901"), 1.0);

  // Without Tilt the system would be calculated horizontal.
  theApp.m_nExitCode = 0;
  ClearCollectedMessages();
  std::string noTilt = GlzSys(902, kDouble);
  const std::size_t tilt = noTilt.find(" Tilt=\"90\"");
  ASSERT_NE(tilt, std::string::npos);
  noTilt.erase(tilt, std::string(" Tilt=\"90\"").size());
  EXPECT_EQ(Process(Input(noTilt)), -1);
  EXPECT_EQ(theApp.m_nExitCode, 2);
  EXPECT_TRUE(Said("XML GlzSys (ID=902) has no attribute Tilt")) << Collected();
  EXPECT_EQ(Rows("SELECT ID FROM GlzSys WHERE ID = 902"), "");
}

TEST_F(XmlBatchInputTest, CsvOutputHasTheHeaderAndOneLinePerStateAndABlockedFolderEndsTheRun) {
  const fs::path csv = root.path() / "out" / "deep" / "one.csv";
  Process(Input(GlzSys(1, kDouble, "CsvOutputPath=\"" + csv.string() + "\"")));
  const std::string text = ReadFile(csv);
  ASSERT_FALSE(text.empty()) << Collected();
  EXPECT_EQ(text.find("\"ID\","), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + Number("SELECT Count(*) FROM GlzSys WHERE ID=1")) << text;
  EXPECT_NE(text.find("System 1"), std::string::npos) << text;

  // A CSV path that names a folder is refused by name before the system is stored, an error
  // that ends the run as every refused system does; the folder stays.
  const std::string folder = (root.path() / "out" / "deep").string();
  EXPECT_EQ(Process(Input(GlzSys(4, kDouble, "CsvOutputPath=\"" + folder + "\"") + GlzSys(5, kDouble))), -1)
      << Collected();
  EXPECT_EQ(theApp.m_nExitCode, 2);
  EXPECT_TRUE(Said("CsvOutputPath: " + folder + " is a folder, not a file.")) << Collected();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Number("SELECT Count(*) FROM GlzSys WHERE ID=4"), 0);
  EXPECT_EQ(Number("SELECT Count(*) FROM GlzSys WHERE ID=5"), 0);

  WriteFile(root.path() / "blocked", "a file where the folder should be");
  const std::string blocked = (root.path() / "blocked" / "two.csv").string();
  // A file where a folder of the path should be is found before the system is stored, named
  // with the path and the record.
  EXPECT_EQ(Process(Input(GlzSys(2, kDouble, "CsvOutputPath=\"" + blocked + "\"") + GlzSys(3, kDouble))), -1);
  EXPECT_TRUE(Said("XML GlzSys (ID=2) CsvOutputPath: " + blocked + ": " + (root.path() / "blocked").string() +
                   " is a file, not a folder."))
      << Collected();
  EXPECT_EQ(Number("SELECT Count(*) FROM GlzSys WHERE ID=2"), 0);
  EXPECT_EQ(Number("SELECT Count(*) FROM GlzSys WHERE ID=3"), 0);  // the run ended there
}

// ---- Shading layers --------------------------------------------------------------------------

TEST_F(XmlBatchInputTest, ShadingDefinitionsAreStoredByTheLayerType) {
  const std::string defs =
      "<ShadingLayer>"
      "<ShadeLayer Id=\"500\" Name=\"Blind\" Type=\"0\" ShadeMaterialId=\"600\" PermeabilityFactor=\"0.25\" "
      "BsdfPath=\"blind.xml\" ConvectionFactor=\"1\"/>"
      "<VenetianBlind Id=\"500\" SlatWidth=\"16\" SlatSpacing=\"12\" SlatTilt=\"45\" SlatCurvature=\"20\"/>"
      "<ShadeMaterial Id=\"600\" Name=\"White slat\" Source=\"test\" Thickness=\"0.2\" Tsol=\"0.01\" Rsol1=\"0.7\" "
      "Rsol2=\"0.69\" Tvis=\"0.02\" Rvis1=\"0.8\" Rvis2=\"0.79\" Tir=\"0\" Emis1=\"0.9\" Emis2=\"0.88\" "
      "Conductivity=\"160\" Specularity=\"1\" Tvis2=\"0.03\" Tsol2=\"0.015\"/>"
      "</ShadingLayer><ShadingLayer>"
      "<ShadeLayer Id=\"501\" Name=\"Screen\" Type=\"3\" ShadeMaterialId=\"600\"/>"
      "<WovenShade Id=\"501\" ThreadDiameter=\"0.5\" ThreadSpacing=\"1.5\" ShadeThickness=\"0.6\"/>"
      "<ShadeLayer Id=\"502\" Name=\"Frit\" Type=\"4\" ShadeMaterialId=\"600\"/>"
      "<FrittedGlass Id=\"502\" SubstrateId=\"101\" FritSpecularId=\"102\" FritDiffuseId=\"101\" FritCoverage=\"0.4\"/>"
      "<VenetianBlind Id=\"500\" SlatWidth=\"99\"/>"  // a later entry of the same ID is not used
      "</ShadingLayer>";
  // Material 600 serves three shade layers and blind 500 two systems: what the file itself
  // wrote is no conflict, without AutoOverwrite.
  Process(Input(defs + GlzSys(1, {{101, "Clear 3mm"}, {500, "Blind", true}}) +
                GlzSys(2, {{501, "Screen", true}, {502, "Frit", true}}) +
                GlzSys(3, {{500, "Blind", true}, {101, "Clear 3mm"}})));
  EXPECT_FALSE(StorageRefused()) << Collected();
  EXPECT_EQ(Rows("SELECT ID, Name, Type, ShadeMaterialID, BSDFPath, ConvectionFactor FROM ShadingLayer WHERE ID>0"),
            "500|Blind|0|600|blind.xml|1\n501|Screen|3|600|null|0\n502|Frit|4|600|null|0\n");
  EXPECT_NEAR(Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID=500"), 0.25, 1e-7);
  EXPECT_GT(Number("SELECT Timestamp FROM ShadingLayer WHERE ID=500"), 0);
  EXPECT_EQ(Rows("SELECT SlatWidth, SlatSpacing, SlatTilt, SlatCurvature FROM VenetianBlinds WHERE ID=500"),
            "16|12|45|20\n");
  // The blind's infrared values are those its calculation found for the slats.
  for (const char* column : {"Tir", "E1", "E2"}) {
    const double v = Number(std::string("SELECT ") + column + " FROM VenetianBlinds WHERE ID=500");
    EXPECT_GE(v, 0.0) << column;
    EXPECT_LE(v, 1.0) << column;
  }
  EXPECT_NEAR(Number("SELECT ShadeThickness FROM WovenShades WHERE ID=501"), 0.6, 1e-6);
  EXPECT_EQ(Rows("SELECT SubstrateID, FritSpecularID, FritDiffuseID FROM FrittedGlass WHERE ID=502"), "101|102|101\n");
  EXPECT_NEAR(Number("SELECT FritCoverage FROM FrittedGlass WHERE ID=502"), 0.4, 1e-6);
  EXPECT_EQ(Rows("SELECT Name, Source, Specularity FROM ShadeMaterial WHERE ID=600"), "White slat|test|1\n");
  for (const auto& [column, value] :
       std::vector<std::pair<std::string, double>>{{"Tsol1_d", 0.01}, {"Tsol2_d", 0.015}, {"Rsol1_d", 0.7},
                                                   {"Rsol2_d", 0.69}, {"Tvis1_d", 0.02}, {"Tvis2_d", 0.03},
                                                   {"Rvis1_d", 0.8}, {"Rvis2_d", 0.79}, {"emis1", 0.9},
                                                   {"emis2", 0.88}, {"Conductivity", 160}, {"Thickness", 0.2}})
    EXPECT_NEAR(Number("SELECT " + column + " FROM ShadeMaterial WHERE ID=600"), value, 1e-6) << column;
  EXPECT_EQ(Rows("SELECT ParentID, [Index], ID FROM ShadeList ORDER BY ParentID, [Index]"),
            "1|2|500\n2|1|501\n2|2|502\n3|1|500\n");
  EXPECT_EQ(Rows("SELECT ParentID, [Index], ID, ShadeFlag FROM GlassList WHERE ShadeFlag<>0 ORDER BY ParentID, [Index]"),
            "1|2|500|1\n2|1|501|1\n2|2|502|1\n3|1|500|1\n");
}

TEST_F(XmlBatchInputTest, AStoredShadeIsUsedUnchangedAndADefinedOneNeedsAutoOverwrite) {
  const std::string blind =
      "<ShadingLayer><ShadeLayer Id=\"500\" Name=\"Blind\" Type=\"0\" ShadeMaterialId=\"600\"/>"
      "<VenetianBlind Id=\"500\" SlatWidth=\"16\" SlatSpacing=\"12\"/><ShadeMaterial Id=\"600\" Name=\"Slat\"/>"
      "</ShadingLayer>";
  Process(Input(blind + GlzSys(1, {{101, "Clear 3mm"}, {500, "Blind", true}})));
  const std::string stored = xmlbatch_test::Rows(theApp.m_F5Database, "SELECT * FROM ShadingLayer WHERE ID=500") +
                             Rows("SELECT * FROM VenetianBlinds WHERE ID=500") +
                             Rows("SELECT * FROM ShadeMaterial WHERE ID=600");

  // Not defined in the file: the stored rows serve as they are.
  Process(Input(GlzSys(2, {{101, "Clear 3mm"}, {500, "Blind", true}})));
  EXPECT_FALSE(StorageRefused()) << Collected();
  EXPECT_EQ(Rows("SELECT * FROM ShadingLayer WHERE ID=500") + Rows("SELECT * FROM VenetianBlinds WHERE ID=500") +
                Rows("SELECT * FROM ShadeMaterial WHERE ID=600"),
            stored);
  EXPECT_EQ(Rows("SELECT ID FROM ShadeList WHERE ParentID=2"), "500\n");

  // Defined again: refused without AutoOverwrite, written with it.
  struct Case {
    std::string defs;
    std::string refusal;
  };
  const Case cases[] = {
      {"<ShadingLayer><ShadeLayer Id=\"500\" Name=\"New\" Type=\"0\" ShadeMaterialId=\"600\"/></ShadingLayer>",
       "Error: XML Shadelayer record (ID=500) alreay exits in database.\nSet XML AutoOverwrite = \"Yes\" and try "
       "again.\nException occurred in ProcessXML!\n"},
      {"<ShadingLayer><VenetianBlind Id=\"500\" SlatWidth=\"20\"/></ShadingLayer>",
       "Error: XML VenetianBlind record (ID=500) alreay exits in database."},
      {"<ShadingLayer><ShadeMaterial Id=\"600\" Name=\"New\"/></ShadingLayer>",
       "Error: XML ShadeMaterial record (ID=600) alreay exits in database."},
  };
  int id = 3;
  for (const Case& c : cases) {
    EXPECT_EQ(Process(Input(c.defs + GlzSys(id++, {{101, "Clear 3mm"}, {500, "Blind", true}}))), -1);
    EXPECT_TRUE(Said(c.refusal)) << Collected();
    Process(Input(c.defs + GlzSys(id++, {{101, "Clear 3mm"}, {500, "Blind", true}}), "AutoOverwrite=\"Yes\""));
    EXPECT_FALSE(StorageRefused()) << Collected();
  }
  EXPECT_EQ(Rows("SELECT Name FROM ShadingLayer WHERE ID=500"), "New\n");
  EXPECT_DOUBLE_EQ(Number("SELECT SlatWidth FROM VenetianBlinds WHERE ID=500"), 20);
  EXPECT_EQ(Rows("SELECT Name FROM ShadeMaterial WHERE ID=600"), "New\n");
}

TEST_F(XmlBatchInputTest, MissingGeometryAndMaterialEndTheRunWithTheirMessages) {
  struct Case {
    std::string defs;
    std::string message;
  };
  const Case cases[] = {
      {"<ShadeLayer Id=\"510\" Type=\"5\" ShadeMaterialId=\"600\"/>",
       "Error: VenetianBlind record (ID=510) doesn't exist in either XML or database."},
      {"<ShadeLayer Id=\"511\" Type=\"3\" ShadeMaterialId=\"600\"/>",
       "Error: WovenShades record (ID=511) doesn't exit in either XML or database."},
      {"<ShadeLayer Id=\"512\" Type=\"4\" ShadeMaterialId=\"600\"/>",
       "Error: FrittedGlass record (ID=512) doesn't exit in either XML or database."},
      {"<ShadeLayer Id=\"513\" Type=\"2\" ShadeMaterialId=\"4321\"/>",
       "Error: ShadeMaterial record (ID=4321) doesn't exit in either XML or database."},
  };
  int id = 1;
  for (const Case& c : cases) {
    const int shade = 510 + id - 1;
    EXPECT_EQ(Process(Input("<ShadingLayer>" + c.defs + "<ShadeMaterial Id=\"600\"/></ShadingLayer>" +
                            GlzSys(id++, {{101, "Clear 3mm"}, {shade, "Shade", true}}), "AutoOverwrite=\"Yes\"")),
              -1);
    EXPECT_TRUE(Said(c.message + "\nException occurred in ProcessXML!\n")) << Collected();
  }
}

TEST_F(XmlBatchInputTest, AChromogenicGlassWithStatesSetsTheSystemsChromogenicOption) {
  // Glass 102's glazing product is electrochromic with one state; glass 101 has no product.
  theApp.m_F5Database.Execute(
      "INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, TIR, ef, "
      "eb, KORV_Checksum, GlazingTypeID) VALUES (202, 'ec.dat', 'EC', 102, 4, 1, 0, 0.84, 0.04, 0, 9)",
      fenrik::dao::dbFailOnError);
  theApp.m_F5Database.Execute("INSERT INTO Chromogenics (ParentID, [Index], GlzID, PropertyValue, PropertyType) "
                              "VALUES (202, 1, 202, 0, 'Volts')",
                              fenrik::dao::dbFailOnError);
  Process(Input(GlzSys(1, kDouble) + GlzSys(2, {{101, "Clear 3mm"}, {101, "Clear 3mm"}}) +
                GlzSys(3, {{500, "Blind", true}, {102, "Low-e 4mm"}}) +
                "<ShadingLayer><ShadeLayer Id=\"500\" Type=\"2\" ShadeMaterialId=\"-1\"/></ShadingLayer>"));
  const auto chromogenic = [&](int id) {
    return (static_cast<int>(Number("SELECT ModelOptions FROM GlzSys WHERE ChromicsIndex=0 AND ID=" +
                                    std::to_string(id))) & 0x2) != 0;
  };
  EXPECT_TRUE(chromogenic(1));
  EXPECT_FALSE(chromogenic(2));
  EXPECT_TRUE(chromogenic(3));
}
