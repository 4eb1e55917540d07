// Copying records with their trees between two library databases the test builds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/ScriptedUserInterface.h"
#include "database/SchemaV59.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/RecordCopy.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoRecordset.h"

namespace fs = std::filesystem;
using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoRecordset;

namespace {

const std::vector<std::string> kTables = {
    "Window", "GlzSys", "Glass", "gap", "ShadingLayer", "ShadeMaterial", "frame", "divider", "EnvCond",
    "Conditions", "GapMixtures", "VacuumGapPillar", "GlazingProperties", "SpectralData", "VenetianBlinds",
    "GlassList", "GapList", "ShadeList", "GlzSysList", "FrameList", "DividerList", "Chromogenics",
    "FrameKaldeResults", "DividerKaldeResults"};

struct Libraries : ::testing::Test {
  fs::path folder;
  fs::path srcPath, dstPath;
  DaoDatabase src, dst;

  void SetUp() override {
    static int counter = 0;
    folder = fs::temp_directory_path() /
             ("fenrik-recordcopy-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(folder / "source" / "XML");
    fs::create_directories(folder / "target");
    srcPath = folder / "source" / "lib.mdb";
    dstPath = folder / "target" / "export.mdb";
    fenrik::database::CreateBlankDatabase(srcPath, false);
    fenrik::database::CreateBlankDatabase(dstPath, false);
    src.Open(srcPath.string());
    dst.Open(dstPath.string());
    std::ofstream(folder / "source" / "XML" / "blind.xml") << "<WindowElement>bsdf</WindowElement>\n";
    std::ofstream(folder / "secret.xml") << "outside\n";
    for (const char* sql : {
             "INSERT INTO Glass (ID,Name,Thickness,Tsol,SpectralData,Status) VALUES (1,'Clear 4',4.0,0.8,1,0)",
             "INSERT INTO Glass (ID,Name,Thickness,Tsol,SpectralData,Status) VALUES (2,'Low-e 6',6.0,0.4,0,0)",
             "INSERT INTO GlazingProperties (NFRC_ID,ProductName,Thickness) VALUES (1,'Clear 4',4.0)",
             "INSERT INTO SpectralData (GlazingID,WavelengthIndex,AngleIndex,Wavelength,T,Rf,Rb) "
             "SELECT GlazingID,0,0,0.3,0.1,0.05,0.05 FROM GlazingProperties WHERE NFRC_ID=1",
             "INSERT INTO SpectralData (GlazingID,WavelengthIndex,AngleIndex,Wavelength,T,Rf,Rb) "
             "SELECT GlazingID,1,0,2.5,0.8,0.07,0.07 FROM GlazingProperties WHERE NFRC_ID=1",
             "INSERT INTO gap (ID,Name,nGasses,Vacuum,PillarID,Status) VALUES (50,'Air 12',1,0,0,0)",
             "INSERT INTO gap (ID,Name,nGasses,Vacuum,PillarID,Status) VALUES (51,'Vacuum',1,1,1,0)",
             "INSERT INTO GapMixtures (ParentID,[Index],GapID,Percentage) VALUES (50,1,1,100)",
             "INSERT INTO GapMixtures (ParentID,[Index],GapID,Percentage) VALUES (51,1,1,100)",
             "UPDATE VacuumGapPillar SET Radius=0.25, Name='Own pillar' WHERE ID=1",
             "INSERT INTO ShadeMaterial (ID,Name,Status) VALUES (7,'Slat white',0)",
             "INSERT INTO ShadingLayer (ID,Name,Type,ShadeMaterialID,Status) VALUES (5,'Blind',0,7,0)",
             "INSERT INTO VenetianBlinds (ID,SlatWidth,SlatSpacing,SlatTilt) VALUES (5,16,12,45)",
             "INSERT INTO ShadingLayer (ID,Name,Type,ShadeMaterialID,BSDFPath,Status) "
             "VALUES (6,'Measured',2,-1,'.\\XML\\blind.xml  ',0)",
             "INSERT INTO ShadingLayer (ID,Name,Type,ShadeMaterialID,BSDFPath,Status) "
             "VALUES (8,'Escaping',2,-1,'..\\..\\secret.xml',0)",
             "INSERT INTO EnvCond (ID,Name,Status) VALUES (3,'Winter',0)",
             "INSERT INTO Conditions (ParentID,[Index],T,AirSpeed) VALUES (3,0,-18,5.5)",
             "INSERT INTO Conditions (ParentID,[Index],T,AirSpeed) VALUES (3,1,21,0)",
             "INSERT INTO Conditions (ParentID,[Index],T,AirSpeed) VALUES (3,2,32,2.75)",
             "INSERT INTO Conditions (ParentID,[Index],T,AirSpeed) VALUES (3,3,24,0)",
             "INSERT INTO GlzSys (ID,ChromicsIndex,Name,NLayers,EnvConditions,ModelOptions,Status) "
             "VALUES (10,0,'Triple with blind',3,3,0,0)",
             "INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag) VALUES (10,1,0,1,0)",
             "INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag) VALUES (10,2,0,-1,1)",
             "INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag) VALUES (10,3,0,1,0)",
             "INSERT INTO ShadeList (ParentID,[Index],ID) VALUES (10,2,5)",
             "INSERT INTO GapList (ParentID,[Index],ID,Thickness) VALUES (10,1,50,12)",
             "INSERT INTO GapList (ParentID,[Index],ID,Thickness) VALUES (10,2,51,0.2)",
             "INSERT INTO GlzSys (ID,ChromicsIndex,Name,NLayers,EnvConditions,ModelOptions,Status) "
             "VALUES (11,0,'Double BSDF',2,3,0,16)",
             "INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag) VALUES (11,1,0,2,0)",
             "INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag) VALUES (11,2,0,-1,1)",
             "INSERT INTO ShadeList (ParentID,[Index],ID) VALUES (11,2,6)",
             "INSERT INTO GapList (ParentID,[Index],ID,Thickness) VALUES (11,1,50,16)",
             "INSERT INTO frame (ID,Name,Uval,Status) VALUES (4,'Alu sill',5.1,0)",
             "INSERT INTO divider (ID,Name,Status) VALUES (9,'Muntin',0)",
             "INSERT INTO Window (ID,ChromicsIndex,Name,NVisionAreas,WintypeID,EnvConditions,Status) "
             "VALUES (20,0,'Two lites',2,17,3,0)",
             "INSERT INTO GlzSysList (ParentID,[Index],ChromicsIndex,GlzSysID) VALUES (20,1,0,10)",
             "INSERT INTO GlzSysList (ParentID,[Index],ChromicsIndex,GlzSysID) VALUES (20,2,0,11)",
             "INSERT INTO DividerList (ParentID,[Index],DividerID,NHorizontal,NVertical) VALUES (20,1,9,1,2)",
             "INSERT INTO DividerList (ParentID,[Index],DividerID,NHorizontal,NVertical) VALUES (20,2,77,0,0)",
             "INSERT INTO FrameList (ParentID,[Index],FrameID) VALUES (20,1,4)",
             "INSERT INTO FrameList (ParentID,[Index],FrameID) VALUES (20,2,4)",
             "INSERT INTO FrameList (ParentID,[Index],FrameID) VALUES (20,3,4)",
             "INSERT INTO FrameList (ParentID,[Index],FrameID) VALUES (20,4,4)",
         })
      src.Execute(sql, fenrik::dao::dbFailOnError);
  }
  void FreshTarget() {
    dst.Close();
    fs::remove(dstPath);
    fenrik::database::CreateBlankDatabase(dstPath, false);
    dst.Open(dstPath.string());
  }
  void TearDown() override {
    src.Close();
    dst.Close();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  static std::string Text(DaoDatabase& db, const std::string& sql) {
    DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    return rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? "<null>" : rs.GetFieldValue(0).AsString();
  }
  static std::map<std::string, std::string> Counts(DaoDatabase& db) {
    std::map<std::string, std::string> counts;
    for (const auto& t : kTables) counts[t] = Text(db, "SELECT COUNT(*) FROM [" + t + "]");
    return counts;
  }
  librecords::RecordCopier Copier(bool avoidDuplicates, librecords::CopyQuestions q = {}) {
    return librecords::RecordCopier(src, dst, srcPath.string(), dstPath.string(), avoidDuplicates, std::move(q));
  }
};

TEST_F(Libraries, WindowExportBringsItsWholeTreeOnceAndTwiceAddsNothing) {
  const auto before = Counts(dst);
  auto copier = Copier(true);
  ASSERT_EQ(copier.CopyRecords(kLibWindow, {20}), 1);
  const auto after = Counts(dst);
  // Added rows per table: the window, both glazing systems, the two glass (one used twice),
  // both gaps with their mixtures and pillar, three shading layers' worth of rows.
  const std::map<std::string, int> added = {
      {"Window", 1},       {"GlzSys", 2},        {"Glass", 2},         {"gap", 2},
      {"ShadingLayer", 2}, {"ShadeMaterial", 1}, {"frame", 1},         {"divider", 1},
      {"EnvCond", 1},      {"Conditions", 4},    {"GapMixtures", 2},   {"VacuumGapPillar", 1},
      {"GlazingProperties", 1}, {"SpectralData", 2}, {"VenetianBlinds", 1}, {"GlassList", 5},
      {"GapList", 3},      {"ShadeList", 2},     {"GlzSysList", 2},    {"FrameList", 4},
      {"DividerList", 2},  {"Chromogenics", 0}};
  for (const auto& [table, n] : added)
    EXPECT_EQ(std::stol(after.at(table)) - std::stol(before.at(table)), n) << table;

  // The references point at the copies.
  EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM GlassList WHERE ParentID=10 AND ID=1"), "2");
  EXPECT_EQ(Text(dst, "SELECT ID FROM ShadeList WHERE ParentID=10 AND [Index]=2"), "5");
  EXPECT_EQ(Text(dst, "SELECT ShadeMaterialID FROM ShadingLayer WHERE ID=5"), "7");
  EXPECT_EQ(Text(dst, "SELECT SlatTilt FROM VenetianBlinds WHERE ID=5"), "45");
  EXPECT_EQ(Text(dst, "SELECT DividerID FROM DividerList WHERE ParentID=20 AND [Index]=1"), "9");
  EXPECT_EQ(Text(dst, "SELECT DividerID FROM DividerList WHERE ParentID=20 AND [Index]=2"), "77");
  EXPECT_EQ(Text(dst, "SELECT EnvConditions FROM Window WHERE ID=20"), "3");
  EXPECT_EQ(Text(dst, "SELECT Status FROM GlzSys WHERE ID=11"), "16");
  EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM SpectralData s JOIN GlazingProperties g ON s.GlazingID=g.GlazingID "
                      "WHERE g.NFRC_ID=1"),
            "2");
  // The target's own pillar 1 differs: the vacuum gap's pillar comes in beside it.
  EXPECT_NE(Text(dst, "SELECT Name FROM VacuumGapPillar WHERE ID=1"), "Own pillar");
  const std::string pillar = Text(dst, "SELECT PillarID FROM gap WHERE ID=51");
  EXPECT_NE(pillar, "1");
  EXPECT_EQ(Text(dst, "SELECT Name FROM VacuumGapPillar WHERE ID=" + pillar), "Own pillar");
  // The BSDF file beside the target, with a relative path of the same form.
  EXPECT_TRUE(fs::is_regular_file(folder / "target" / "XML" / "blind.xml"));
  EXPECT_EQ(Text(dst, "SELECT BSDFPath FROM ShadingLayer WHERE ID=6"), ".\\XML\\blind.xml");

  // Twice with avoid duplicates: nothing new.
  auto again = Copier(true);
  EXPECT_EQ(again.CopyRecords(kLibWindow, {20}), 1);
  EXPECT_EQ(Counts(dst), after);
}

// A window whose glass has 12,000 spectral rows (more than the engine's usual lock limit of one
// transaction) is exported whole, and imported back from the export whole: the same rows, with
// the same values, in each library.
TEST_F(Libraries, AGlassOfManySpectralRowsTravelsWholeWithItsWindow) {
  constexpr int kRows = 12000;
  ASSERT_EQ(fenrik::dao::DaoEngine::GetOption(fenrik::dao::dbMaxLocksPerFile), 9500);
  {
    const fenrik::dao::LockLimitForRun fixture;
    src.BeginTrans();
    src.Execute("DELETE FROM SpectralData", fenrik::dao::dbFailOnError);
    // Values a single-precision column holds exactly, so that every copy reads the same.
    for (int i = 0; i < kRows; ++i) {
      std::ostringstream sql;
      sql.precision(17);
      sql << "INSERT INTO SpectralData (GlazingID,WavelengthIndex,AngleIndex,Wavelength,T,Rf,Rb) SELECT GlazingID," << i
          << ",0," << 0.25 + i / 8192.0 << "," << 0.25 + ((i * 7919) % 1000) / 2048.0 << ",0.0625,"
          << 0.0625 + (i % 13) / 1024.0 << " FROM GlazingProperties WHERE NFRC_ID=1";
      src.Execute(sql.str(), fenrik::dao::dbFailOnError);
    }
    src.CommitTrans();
  }
  // The glass's rows: their number and sums that see every value.
  const auto spectrum = [](DaoDatabase& db) {
    DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT COUNT(*), SUM(s.Wavelength * s.T), SUM(s.Rb * s.WavelengthIndex), SUM(s.Rf) FROM SpectralData s "
            "INNER JOIN GlazingProperties g ON s.GlazingID=g.GlazingID WHERE g.NFRC_ID=1");
    std::vector<std::string> values;
    for (int i = 0; i < 4; ++i) values.push_back(rs.GetFieldValue(i).IsNull() ? "<null>" : rs.GetFieldValue(i).AsString());
    return values;
  };
  const std::vector<std::string> source = spectrum(src);
  ASSERT_EQ(source[0], std::to_string(kRows));

  auto copier = Copier(true);
  EXPECT_EQ(copier.CopyRecords(kLibWindow, {20}), 1);
  EXPECT_EQ(spectrum(dst), source);
  EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM GlassList WHERE ParentID=10 AND ID=1"), "2");

  const fs::path backPath = folder / "target" / "back.mdb";
  fenrik::database::CreateBlankDatabase(backPath, false);
  DaoDatabase back;
  back.Open(backPath.string());
  dst.Close();
  librecords::CopyQuestions q;
  q.askOverwrite = [](const std::string&) { return 0; };
  EXPECT_EQ(librecords::ImportRecordsFromDatabase(back, backPath.string(), kLibWindow, {20}, dstPath.string(), true, q), 1);
  EXPECT_EQ(spectrum(back), source);
  EXPECT_EQ(Text(back, "SELECT Name FROM Window WHERE ID=20"), "Two lites");
  back.Close();
  dst.Open(dstPath.string());
  EXPECT_EQ(fenrik::dao::DaoEngine::GetOption(fenrik::dao::dbMaxLocksPerFile), 9500);
}

// A glass with chromogenic states takes its Certification text as the Acceptance of its copied
// optical data; a plain glass, or one whose Certification is empty, keeps the source's.
TEST_F(Libraries, AChromogenicGlassCarriesItsCertificationAsAcceptance) {
  struct Case {
    int id;
    const char* certification;  // nullptr: Null
    bool states;
    std::string acceptance;
  };
  const std::vector<Case> cases = {{60, "EC certified", true, "EC certified"},
                                   {61, "Plain certified", false, "measured"},
                                   {62, nullptr, true, "measured"}};
  for (const Case& c : cases) {
    const std::string id = std::to_string(c.id);
    src.Execute("INSERT INTO Glass (ID,Name,Thickness,SpectralData,Certification,Status) VALUES (" + id + ",'G" + id +
                    "',6,1," + (c.certification ? "'" + std::string(c.certification) + "'" : std::string("NULL")) + ",0)",
                fenrik::dao::dbFailOnError);
    src.Execute("INSERT INTO GlazingProperties (NFRC_ID,ProductName,Thickness,Acceptance,GlazingTypeID) VALUES (" + id +
                    ",'P" + id + "',6,'measured'," + (c.states ? "9" : "1") + ")",
                fenrik::dao::dbFailOnError);
    if (c.states)
      src.Execute("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) SELECT GlazingID,0,"
                  "GlazingID,0,'Volts' FROM GlazingProperties WHERE NFRC_ID=" + id,
                  fenrik::dao::dbFailOnError);
  }
  auto copier = Copier(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(copier.CopyLibraryRecord(kLibGlass, c.id), c.id);
    EXPECT_EQ(Text(dst, "SELECT Acceptance FROM GlazingProperties WHERE NFRC_ID=" + std::to_string(c.id)), c.acceptance);
    // The source keeps its own.
    EXPECT_EQ(Text(src, "SELECT Acceptance FROM GlazingProperties WHERE NFRC_ID=" + std::to_string(c.id)), "measured");
  }
}

TEST_F(Libraries, BsdfFilesOutsideTheLibraryFolderAreNotCopied) {
  auto copier = Copier(false);
  ASSERT_EQ(copier.CopyLibraryRecord(kLibShadingLayer, 8), 8);
  EXPECT_FALSE(fs::exists(folder / "target" / "XML" / "secret.xml"));
  EXPECT_EQ(Text(dst, "SELECT BSDFPath FROM ShadingLayer WHERE ID=8"), "..\\..\\secret.xml");
}

// The file a shading layer is given by goes beside the target with it, whatever kind of file:
// a BSDF file (type 2) or a KALDE model file (type 7, whose material comes too); a file of
// another kind than the layer's is left behind.
TEST_F(Libraries, TheFileOfALayerGoesWithItForEveryKindOfFile) {
  std::ofstream(folder / "source" / "XML" / "cell.kldx") << "<KALDE-XML/>\n";
  struct Case {
    int id, type;
    const char* file;
    bool copied;
  } cases[] = {{31, 2, "blind.xml", true}, {32, 7, "cell.kldx", true}, {33, 7, "blind.xml", false},
               {34, 2, "cell.kldx", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    src.Execute("INSERT INTO ShadingLayer (ID,Name,Type,ShadeMaterialID,BSDFPath,Status) VALUES (" +
                    std::to_string(c.id) + ",'Layer " + std::to_string(c.id) + "'," + std::to_string(c.type) +
                    "," + (c.type == 7 ? "7" : "-1") + ",'.\\XML\\" + c.file + "',0)",
                fenrik::dao::dbFailOnError);
    fs::remove(folder / "target" / "XML" / c.file);
    auto copier = Copier(false);
    ASSERT_EQ(copier.CopyLibraryRecord(kLibShadingLayer, c.id), c.id);
    EXPECT_EQ(fs::is_regular_file(folder / "target" / "XML" / c.file), c.copied);
    EXPECT_EQ(Text(dst, "SELECT BSDFPath FROM ShadingLayer WHERE ID=" + std::to_string(c.id)),
              std::string(".\\XML\\") + c.file);
    if (c.type == 7) EXPECT_EQ(Text(dst, "SELECT Name FROM ShadeMaterial WHERE ID=7"), "Slat white");
  }
}

// A colliding glass in the target: the answers decide.
TEST_F(Libraries, CollidingIdsAskAndRenumberAsAnswered) {
  struct Case {
    const char* name;
    int overwriteAnswer;
    std::int32_t newId;  // the answer of the new-ID prompt; 0 takes the proposal
    bool protectedTarget;
    std::int32_t expectedId;
    int expectedQuestions;
  };
  const Case cases[] = {
      {"yes overwrites", 1, 0, false, 1, 1},
      {"no renumbers to max+1", 0, 0, false, 13, 1},
      {"no with a chosen free id", 0, 40, false, 40, 1},
      {"cancel stops", -1, 0, false, -1, 1},
      {"protected never asks", 1, 0, true, 13, 0},
      {"prompt cancelled", 0, -1, false, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshTarget();
    dst.Execute(std::string("INSERT INTO Glass (ID,Name,Status) VALUES (1,'Theirs',") +
                    (c.protectedTarget ? "256" : "0") + ")",
                fenrik::dao::dbFailOnError);
    // 12 is a shade material in the target: a glass never takes it.
    dst.Execute("INSERT INTO ShadeMaterial (ID,Name) VALUES (12,'Shared id')", fenrik::dao::dbFailOnError);
    dst.Execute("INSERT INTO Glass (ID,Name) VALUES (11,'Eleven')", fenrik::dao::dbFailOnError);
    int questions = 0;
    std::int32_t proposed = 0;
    librecords::CopyQuestions q;
    q.askOverwrite = [&](const std::string& text) {
      ++questions;
      EXPECT_NE(text.find("Glass Record 1 already exists in"), std::string::npos) << text;
      return c.overwriteAnswer;
    };
    q.askNewID = [&](int, const std::string&, std::int32_t p) {
      proposed = p;
      return c.newId == 0 ? p : c.newId;
    };
    auto copier = Copier(false, q);
    const int copied = copier.CopyRecords(kLibGlzSys, {10});
    EXPECT_EQ(questions, c.expectedQuestions);
    if (c.expectedId < 0) {
      EXPECT_EQ(copied, 0);
      EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM GlzSys WHERE ID=10"), "0");  // nothing half-written
      EXPECT_EQ(Text(dst, "SELECT Name FROM Glass WHERE ID=1"), "Theirs");
      continue;
    }
    EXPECT_EQ(copied, 1);
    if (c.overwriteAnswer != 1 || c.protectedTarget) {
      EXPECT_EQ(proposed, 13);
    }
    EXPECT_EQ(Text(dst, "SELECT Name FROM Glass WHERE ID=" + std::to_string(c.expectedId)), "Clear 4");
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM GlassList WHERE ParentID=10 AND ID=" + std::to_string(c.expectedId)),
              "2");
    if (c.expectedId != 1) {
      EXPECT_EQ(Text(dst, "SELECT Name FROM Glass WHERE ID=1"), "Theirs");
    }
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM GlazingProperties WHERE NFRC_ID=" + std::to_string(c.expectedId)), "1");
    EXPECT_EQ(Text(dst, "SELECT Name FROM ShadeMaterial WHERE ID=12"), "Shared id");
  }
}

// Splits one CSV line of the row writer.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') cell += '"', ++i;
      else if (c == '"') quoted = false;
      else cell += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.push_back(cell);
      cell.clear();
    } else {
      cell += c;
    }
  }
  out.push_back(cell);
  return out;
}

TEST_F(Libraries, CsvExportOfEachLibraryReadsBackWithTheSameValues) {
  src.Execute("INSERT INTO Glass (ID,Name,Thickness,Tsol) VALUES (-7,'Neg \"quoted\"',3.175,0.123456)",
              fenrik::dao::dbFailOnError);
  // Single-precision values a fixed six decimals would lose or round.
  src.Execute("INSERT INTO Glass (ID,Name,Thickness,Tsol,Tir,Conductivity) VALUES (-8,'Tiny',0.1234567,1.5e-7,"
              "3.4028e38,123456.7)",
              fenrik::dao::dbFailOnError);
  const std::map<int, std::vector<std::int32_t>> records = {
      {kLibWindow, {20}}, {kLibGlass, {1, 2, -7, -8}}, {kLibGap, {50, 51}}, {kLibGlzSys, {10, 11}},
      {kLibEnvCond, {3}}, {kLibFrame, {4}}, {kLibDivider, {9}}, {kLibShadingLayer, {5, 6}},
      {kLibShadeMaterial, {7}}};
  for (const auto& [type, ids] : records) {
    SCOPED_TRACE(LibraryMainTable(type));
    const fs::path csv = folder / "out.csv";
    ASSERT_TRUE(librecords::ExportRecordsToCsv(src, type, ids, csv.string()));
    std::ifstream in(csv);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    const auto header = SplitCsv(line);
    DaoRecordset rs(&src);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + LibraryMainTable(type) + "] WHERE 1=0");
    ASSERT_EQ(static_cast<int>(header.size()), rs.GetFieldCount());
    std::size_t lines = 0;
    while (std::getline(in, line)) {
      const auto cells = SplitCsv(line);
      ASSERT_EQ(cells.size(), header.size());
      DaoRecordset row(&src);
      row.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + LibraryMainTable(type) + "] WHERE ID=" + cells[0] +
                                                (type == kLibWindow || type == kLibGlzSys
                                                     ? " AND ChromicsIndex=" + cells[1]
                                                     : ""));
      ASSERT_FALSE(row.IsEOF()) << line;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto v = row.GetFieldValue(static_cast<int>(i));
        if (v.IsNull()) {
          EXPECT_EQ(cells[i], "") << header[i];
        } else if (v.IsNumeric()) {
          if (v.GetKind() == fenrik::dao::DaoVariant::Kind::Single) {
            EXPECT_EQ(static_cast<float>(std::stod(cells[i])), v.AsSingle()) << header[i];
          } else {
            EXPECT_EQ(std::stod(cells[i]), v.AsDouble()) << header[i];
          }
        } else {
          // The writer trims the blanks of a text.
          std::string text = v.AsString();
          while (!text.empty() && text.back() == ' ') text.pop_back();
          EXPECT_EQ(cells[i], text) << header[i];
        }
      }
      ++lines;
    }
    EXPECT_EQ(lines, ids.size());
  }
}

}  // namespace

namespace {

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST_F(Libraries, ImportGoesThroughATemporaryCopyAndLeavesTheSourceFileAlone) {
  src.Close();
  const std::string before = FileBytes(srcPath);
  auto tempFiles = [] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
      if (e.path().filename().string().rfind("fenrik-import-", 0) == 0) names.push_back(e.path().string());
    return names;
  };
  const auto tempsBefore = tempFiles();
  librecords::CopyQuestions q;
  q.askOverwrite = [](const std::string&) { return 0; };
  EXPECT_EQ(librecords::ImportRecordsFromDatabase(dst, dstPath.string(), kLibGlzSys, {10, 11, 999}, srcPath.string(),
                                                  true, q),
            2);
  EXPECT_EQ(Text(dst, "SELECT Name FROM GlzSys WHERE ID=10"), "Triple with blind");
  EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM GlassList WHERE ParentID=11"), "2");
  EXPECT_TRUE(fs::is_regular_file(folder / "target" / "XML" / "blind.xml"));
  EXPECT_EQ(FileBytes(srcPath), before);
  EXPECT_FALSE(fs::exists(folder / "source" / "lib_temp.mdb"));
  EXPECT_EQ(tempFiles(), tempsBefore);
  // A file that is no library: an error, nothing imported, no copy left behind.
  std::ofstream(folder / "junk.mdb") << "not a database";
  EXPECT_ANY_THROW(librecords::ImportRecordsFromDatabase(dst, dstPath.string(), kLibGlzSys, {10},
                                                         (folder / "junk.mdb").string(), true, q));
  EXPECT_EQ(tempFiles(), tempsBefore);
  src.Open(srcPath.string());
}

}  // namespace

namespace {

// A frame's or divider's edge correlation travels with it: kept when the target holds the same
// rows, copied when it holds none, renumbered when its key is taken by other rows.
TEST_F(Libraries, EdgeCorrelationsTravelWithTheirFramesAndDividers) {
  src.Execute("INSERT INTO FrameEdge (ID, Name, Coefficient1, Coefficient2) VALUES (3, 'Alu spacer', 0.6, 0.9)",
              fenrik::dao::dbFailOnError);
  src.Execute("INSERT INTO DividerEdge (ID, EdgeCorrelation, Name, GapMin, GapMax, Coefficient1) VALUES "
              "(1, 2, 'Grid low', 0, 12, 0.5)",
              fenrik::dao::dbFailOnError);
  src.Execute("INSERT INTO DividerEdge (ID, EdgeCorrelation, Name, GapMin, GapMax, Coefficient1) VALUES "
              "(2, 2, 'Grid high', 12, 40, 0.7)",
              fenrik::dao::dbFailOnError);
  src.Execute("UPDATE frame SET EdgeCorrelation=3 WHERE ID=4", fenrik::dao::dbFailOnError);
  src.Execute("UPDATE divider SET EdgeCorrelation=2 WHERE ID=9", fenrik::dao::dbFailOnError);
  struct Case {
    const char* name;
    const char* targetRows;  // what the target holds before
    std::string frameKey, dividerKey;
  };
  const Case cases[] = {
      {"none there: copied under their keys", nullptr, "3", "2"},
      {"the same there: kept",
       "INSERT INTO FrameEdge (ID, Name, Coefficient1, Coefficient2) VALUES (3, 'Alu spacer', 0.6, 0.9)", "3", "2"},
      {"other rows under the keys: renumbered",
       "INSERT INTO FrameEdge (ID, Name, Coefficient1) VALUES (3, 'Theirs', 0.1);"
       "INSERT INTO DividerEdge (ID, EdgeCorrelation, Name, Coefficient1) VALUES (1, 2, 'Theirs', 0.2)",
       "4", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshTarget();
    if (c.targetRows) {
      std::string all = c.targetRows;
      for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find(';', start);
        dst.Execute(all.substr(start, end == std::string::npos ? std::string::npos : end - start),
                    fenrik::dao::dbFailOnError);
        start = end == std::string::npos ? all.size() : end + 1;
      }
    }
    auto copier = Copier(false);
    ASSERT_EQ(copier.CopyLibraryRecord(kLibFrame, 4), 4);
    ASSERT_EQ(copier.CopyLibraryRecord(kLibDivider, 9), 9);
    EXPECT_EQ(Text(dst, "SELECT EdgeCorrelation FROM frame WHERE ID=4"), c.frameKey);
    EXPECT_EQ(Text(dst, "SELECT EdgeCorrelation FROM divider WHERE ID=9"), c.dividerKey);
    EXPECT_EQ(Text(dst, "SELECT Name FROM FrameEdge WHERE ID=" + c.frameKey), "Alu spacer");
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM DividerEdge WHERE EdgeCorrelation=" + c.dividerKey + " AND Name IN ('Grid low', 'Grid high')"),
              "2");
    // Exported again: nothing more is added.
    const std::string rows = Text(dst, "SELECT COUNT(*) FROM DividerEdge");
    auto again = Copier(false);
    again.CopyLibraryRecord(kLibDivider, 9);
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM DividerEdge"), rows);
  }
}

// Exported and imported back into its source with avoid duplicates, the window finds every record
// of its tree identical: nothing is asked, no row is added and no file is copied. The shading
// layer whose BSDF path the export rewrote (".\\XML\\blind.xml  " to ".\\XML\\blind.xml") names a file
// of the same bytes; the material's empty texts came back as Null. Both used to ask to overwrite.
TEST_F(Libraries, AnExportImportedBackIntoItsSourceIsFoundIdentical) {
  src.Execute("UPDATE ShadeMaterial SET Source = '', Certification = '' WHERE ID = 7", fenrik::dao::dbFailOnError);
  ASSERT_EQ(Copier(true).CopyRecords(kLibWindow, {20}), 1);
  const auto before = Counts(src);
  const auto files = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder / "source")) names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto filesBefore = files();
  std::vector<std::string> asked;
  librecords::CopyQuestions q;
  q.askOverwrite = [&](const std::string& question) {
    asked.push_back(question);
    return 0;
  };
  q.askNewID = [&](int, const std::string& prompt, std::int32_t proposed) {
    asked.push_back(prompt);
    return proposed;
  };
  librecords::RecordCopier back(dst, src, dstPath.string(), srcPath.string(), true, q);
  back.m_intoOpenLibrary = true;
  EXPECT_EQ(back.CopyRecords(kLibWindow, {20}), 1);
  EXPECT_TRUE(asked.empty()) << asked.size() << " questions, the first: " << asked.front();
  EXPECT_EQ(Counts(src), before);
  EXPECT_EQ(Text(src, "SELECT BSDFPath FROM ShadingLayer WHERE ID=6"), ".\\XML\\blind.xml  ");
  EXPECT_EQ(Text(src, "SELECT ID FROM ShadeList WHERE ParentID=10 AND [Index]=2"), "5");
  EXPECT_EQ(Text(src, "SELECT ShadeMaterialID FROM ShadingLayer WHERE ID=5"), "7");
  EXPECT_EQ(files(), filesBefore);
}

// The model files of a modelled frame and divider go with them, at the place their stored names
// give beside the target, with their condensation-resistance result rows: into a target without
// the file, one holding the same bytes there (kept as it is), or one holding another file of that
// name (kept as it is; the copy's file comes in beside it under a free name, which the copied
// record names). Copied again, nothing is added. A source whose model file is missing copies the
// record, which names the file as it did. The files and rows used to be left behind.
TEST_F(Libraries, AModelledFrameAndDividerTakeTheirModelFilesAndResultsWithThem) {
  fs::create_directories(folder / "source" / "models");
  std::ofstream(folder / "source" / "models" / "sill.kld") << "frame model\n";
  std::ofstream(folder / "source" / "bar.kld") << "divider model\n";
  src.Execute("UPDATE frame SET Filename='models\\sill.kld', Source=2 WHERE ID=4", fenrik::dao::dbFailOnError);
  src.Execute("UPDATE divider SET Filename='bar.kld', Source=2 WHERE ID=9", fenrik::dao::dbFailOnError);
  for (const char* table : {"FrameKaldeResults", "DividerKaldeResults"})
    src.Execute(std::string("INSERT INTO ") + table +
                    " (ID,FrameCR1,FrameCR2,FrameCR3,EdgeCR1,EdgeCR2,EdgeCR3) VALUES (" +
                    (table[0] == 'F' ? "4" : "9") + ",51,52,53,61,62,63)",
                fenrik::dao::dbFailOnError);
  const auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  struct Case {
    const char* what;
    const char* held;       // what the target holds at the files' places: "" nothing
    const char* frameName;  // the Filename the copied frame stores
    const char* dividerName;
  };
  const Case cases[] = {
      {"nothing there", "", "models\\sill.kld", "bar.kld"},
      {"the same files there", "same", "models\\sill.kld", "bar.kld"},
      {"other files of the names there", "other", "models\\sill-2.kld", "bar-2.kld"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshTarget();
    fs::remove_all(folder / "target" / "models");
    fs::remove(folder / "target" / "bar.kld");
    fs::remove(folder / "target" / "bar-2.kld");
    if (*c.held) {
      fs::create_directories(folder / "target" / "models");
      const bool same = std::string(c.held) == "same";
      std::ofstream(folder / "target" / "models" / "sill.kld") << (same ? "frame model\n" : "their frame\n");
      std::ofstream(folder / "target" / "bar.kld") << (same ? "divider model\n" : "their bar\n");
    }
    ASSERT_EQ(Copier(true).CopyRecords(kLibWindow, {20}), 1);
    const std::string frame = Text(dst, "SELECT FrameID FROM FrameList WHERE ParentID=20 AND [Index]=1");
    const std::string divider = Text(dst, "SELECT DividerID FROM DividerList WHERE ParentID=20 AND [Index]=1");
    EXPECT_EQ(Text(dst, "SELECT Filename FROM frame WHERE ID=" + frame), c.frameName);
    EXPECT_EQ(Text(dst, "SELECT Filename FROM divider WHERE ID=" + divider), c.dividerName);
    std::string frameFile = c.frameName, dividerFile = c.dividerName;
    std::replace(frameFile.begin(), frameFile.end(), '\\', '/');
    EXPECT_EQ(bytes(folder / "target" / frameFile), "frame model\n");
    EXPECT_EQ(bytes(folder / "target" / dividerFile), "divider model\n");
    if (std::string(c.held) == "other") {
      EXPECT_EQ(bytes(folder / "target" / "models" / "sill.kld"), "their frame\n");
      EXPECT_EQ(bytes(folder / "target" / "bar.kld"), "their bar\n");
    }
    EXPECT_EQ(Text(dst, "SELECT FrameCR2 FROM FrameKaldeResults WHERE ID=" + frame), "52");
    EXPECT_EQ(Text(dst, "SELECT EdgeCR3 FROM DividerKaldeResults WHERE ID=" + divider), "63");
    const auto after = Counts(dst);
    std::vector<std::string> asked;
    librecords::CopyQuestions q;
    q.askOverwrite = [&](const std::string& question) {
      asked.push_back(question);
      return 0;
    };
    EXPECT_EQ(Copier(true, q).CopyRecords(kLibWindow, {20}), 1);
    EXPECT_TRUE(asked.empty()) << asked.front();
    EXPECT_EQ(Counts(dst), after);
    EXPECT_FALSE(fs::exists(folder / "target" / "models" / "sill-3.kld"));
  }
  // A model file missing from the source: the record comes, naming its file as before.
  FreshTarget();
  fs::remove(folder / "source" / "bar.kld");
  fs::remove(folder / "target" / "bar.kld");
  ASSERT_EQ(Copier(true).CopyRecords(kLibDivider, {9}), 1);
  EXPECT_EQ(Text(dst, "SELECT Filename FROM divider WHERE Name='Muntin'"), "bar.kld");
  EXPECT_FALSE(fs::exists(folder / "target" / "bar.kld"));
}

// A record of the target whose row equals the source's is the same record only when what it is
// built from is the same too. For each kind of record the copier copies with what it refers to,
// the target holds the record as an earlier copy left it, but one of the records (or rows) it is
// built from was changed there since: copying it again asks about the changed record (No: it
// comes in under a new ID) and then about the record itself, whose target rows are kept as the
// user left them. Such a record used to be taken as identical and rewritten to name the new
// copy, unasked.
TEST_F(Libraries, ATargetRecordIsTheSameOnlyWhenWhatItIsBuiltFromIsTheSame) {
  src.Execute("INSERT INTO ShadingLayer (ID,Name,Type,ShadeMaterialID,Status) VALUES (12,'Frit',4,-1,0)",
              fenrik::dao::dbFailOnError);
  src.Execute("INSERT INTO FrittedGlass (ID,SubstrateID,FritSpecularID,FritDiffuseID,FritCoverage) "
              "VALUES (12,2,-1,-1,0.4)",
              fenrik::dao::dbFailOnError);
  src.Execute("INSERT INTO FrameKaldeResults (ID,FrameCR1,FrameCR2,FrameCR3,EdgeCR1,EdgeCR2,EdgeCR3) "
              "VALUES (4,51,52,53,61,62,63)",
              fenrik::dao::dbFailOnError);
  src.Execute("INSERT INTO gap (ID,Name,nGasses,Vacuum,PillarID,Status) VALUES (60,'Own air',0,0,0,0)",
              fenrik::dao::dbFailOnError);
  src.Execute("INSERT INTO gap (ID,Name,nGasses,Vacuum,PillarID,Status) VALUES (61,'Own mix',1,0,0,0)",
              fenrik::dao::dbFailOnError);
  src.Execute("INSERT INTO GapMixtures (ParentID,[Index],GapID,Percentage) VALUES (61,1,60,100)",
              fenrik::dao::dbFailOnError);
  struct Case {
    const char* what;
    int type;
    std::int32_t id;
    const char* change;    // made in the target after the first copy
    const char* changed;   // the question about the changed record, "" for a row of the record itself
    const char* kept;      // what the target's record is built from: the same before and after
  };
  const Case cases[] = {
      {"a system's glass", kLibGlzSys, 10, "UPDATE Glass SET Name='Edited' WHERE ID=1", "Glass Record 1",
       "SELECT group_concat(ID) FROM (SELECT ID FROM GlassList WHERE ParentID=10 ORDER BY [Index])"},
      {"a system's gap", kLibGlzSys, 10, "UPDATE gap SET Name='Edited' WHERE ID=50", "Record 50",
       "SELECT group_concat(ID) FROM (SELECT ID FROM GapList WHERE ParentID=10 ORDER BY [Index])"},
      {"a system's shading layer", kLibGlzSys, 10, "UPDATE ShadingLayer SET Name='Edited' WHERE ID=5", "Record 5",
       "SELECT group_concat(ID) FROM ShadeList WHERE ParentID=10"},
      {"a mixture's gas", kLibGap, 61, "UPDATE gap SET Name='Edited' WHERE ID=60", "Record 60",
       "SELECT group_concat(GapID) FROM GapMixtures WHERE ParentID=61"},
      {"a window's glazing system", kLibWindow, 20, "UPDATE GlzSys SET Name='Edited' WHERE ID=11", "Record 11",
       "SELECT group_concat(GlzSysID) FROM (SELECT GlzSysID FROM GlzSysList WHERE ParentID=20 ORDER BY [Index])"},
      {"a window's frame", kLibWindow, 20, "UPDATE frame SET Name='Edited' WHERE ID=4", "Record 4",
       "SELECT group_concat(FrameID) FROM FrameList WHERE ParentID=20"},
      {"a window's divider", kLibWindow, 20, "UPDATE divider SET Name='Edited' WHERE ID=9", "Record 9",
       "SELECT group_concat(DividerID) FROM (SELECT DividerID FROM DividerList WHERE ParentID=20 ORDER BY [Index])"},
      {"a fritted layer's glass", kLibShadingLayer, 12, "UPDATE Glass SET Name='Edited' WHERE ID=2", "Glass Record 2",
       "SELECT SubstrateID FROM FrittedGlass WHERE ID=12"},
      {"a blind's slats", kLibShadingLayer, 5, "UPDATE VenetianBlinds SET SlatTilt=10 WHERE ID=5", "",
       "SELECT SlatTilt FROM VenetianBlinds WHERE ID=5"},
      {"the conditions' rows", kLibEnvCond, 3, "UPDATE Conditions SET T=-30 WHERE ParentID=3 AND [Index]=0", "",
       "SELECT group_concat(T) FROM (SELECT T FROM Conditions WHERE ParentID=3 ORDER BY [Index])"},
      {"a frame's model results", kLibFrame, 4, "UPDATE FrameKaldeResults SET FrameCR1=20 WHERE ID=4", "",
       "SELECT FrameCR1 FROM FrameKaldeResults WHERE ID=4"},
      {"a glass's spectral data", kLibGlass, 1,
       "UPDATE SpectralData SET T=0.5 WHERE Wavelength>2 AND GlazingID IN "
       "(SELECT GlazingID FROM GlazingProperties WHERE NFRC_ID=1)",
       "",
       "SELECT group_concat(T) FROM (SELECT s.T FROM SpectralData s JOIN GlazingProperties g ON "
       "s.GlazingID=g.GlazingID WHERE g.NFRC_ID=1 ORDER BY s.Wavelength)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshTarget();
    librecords::CopyQuestions first;
    first.askOverwrite = [](const std::string&) { return 0; };
    first.askNewID = [](int, const std::string&, std::int32_t proposed) { return proposed; };
    ASSERT_EQ(Copier(false, first).CopyRecords(c.type, {c.id}), 1);
    dst.Execute(c.change, fenrik::dao::dbFailOnError);
    const std::string kept = Text(dst, c.kept);
    std::vector<std::string> asked;
    librecords::CopyQuestions q;
    q.askOverwrite = [&](const std::string& question) {
      asked.push_back(question);
      return 0;
    };
    q.askNewID = [](int, const std::string&, std::int32_t proposed) { return proposed; };
    auto again = Copier(true, q);
    EXPECT_EQ(again.CopyRecords(c.type, {c.id}), 1);
    const std::string itself = LibraryName(c.type) + " Record " + std::to_string(c.id) + " already exists";
    ASSERT_FALSE(asked.empty());
    if (*c.changed) {
      EXPECT_NE(asked.front().find(std::string(c.changed) + " already exists"), std::string::npos) << asked.front();
    }
    EXPECT_NE(asked.back().find(itself), std::string::npos) << asked.back();
    EXPECT_EQ(Text(dst, c.kept), kept);
  }
}

}  // namespace

// A chromogenic system is copied the same way whether or not it was calculated (after which its
// base layer row names state 0's own glass and each state row its state's glass): a target glass
// holding a state glass's ID is asked about and the state glass renumbered, in every row that
// names it, its Chromogenics row among them. The ID proposed is free in the target and none of
// the IDs the same copy has still to place: taken, it never leads to a question about the copy's
// own next state glass (which, answered Yes, deleted it).
TEST_F(Libraries, AChromogenicSystemIsAskedAboutAndRenumberedCalculatedOrNot) {
  // State glasses of a plain glazing type, or carrying the product's type as an import stores them.
  for (const bool takeProposal : {false, true})
  for (const char* stateType : {"2", "9"})
  for (const int theirs : {61, 62, 63})
  for (bool calculated : {false, true}) {
    SCOPED_TRACE(std::string(calculated ? "calculated" : "never calculated") + ", theirs " + std::to_string(theirs) +
                 ", state glazing type " + stateType + (takeProposal ? ", the proposed ID taken" : ", ID 500 typed"));
    src.Execute("DELETE FROM Chromogenics", fenrik::dao::dbFailOnError);
    src.Execute("DELETE FROM GlzSys WHERE ID = 30", fenrik::dao::dbFailOnError);
    src.Execute("DELETE FROM GlassList WHERE ParentID = 30", fenrik::dao::dbFailOnError);
    src.Execute("DELETE FROM Glass WHERE ID >= 60", fenrik::dao::dbFailOnError);
    src.Execute("DELETE FROM GlazingProperties WHERE NFRC_ID >= 60", fenrik::dao::dbFailOnError);
    // Product 60 (electrochromic) and its states 0..2, glasses 61..63 of their own.
    for (int g = 60; g <= 63; ++g) {
      src.Execute("INSERT INTO Glass (ID,Name,Thickness,Tsol,SpectralData,Status) VALUES (" + std::to_string(g) +
                      ",'EC " + std::to_string(g) + "',6.0," + std::to_string(0.7 - 0.1 * (g - 60)) + ",1,0)",
                  fenrik::dao::dbFailOnError);
      src.Execute("INSERT INTO GlazingProperties (NFRC_ID,ProductName,Thickness,GlazingTypeID) VALUES (" +
                      std::to_string(g) + ",'EC " + std::to_string(g) + "',6.0," + (g == 60 ? "9" : stateType) + ")",
                  fenrik::dao::dbFailOnError);
    }
    for (int s = 0; s <= 2; ++s)
      src.Execute("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) SELECT p.GlazingID," +
                      std::to_string(s) + ",q.GlazingID," + std::to_string(s) +
                      ",'Volts' FROM GlazingProperties p, GlazingProperties q WHERE p.NFRC_ID=60 AND q.NFRC_ID=" +
                      std::to_string(61 + s),
                  fenrik::dao::dbFailOnError);
    for (int s = 0; s <= (calculated ? 2 : 0); ++s) {
      src.Execute("INSERT INTO GlzSys (ID,ChromicsIndex,Name,NLayers,EnvConditions,ModelOptions,Status) VALUES (30," +
                      std::to_string(s) + ",'EC single',1,3,2,0)",
                  fenrik::dao::dbFailOnError);
      src.Execute("INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag) VALUES (30,1," +
                      std::to_string(s) + "," + std::to_string(calculated ? 61 + s : 60) + ",0)",
                  fenrik::dao::dbFailOnError);
    }
    FreshTarget();
    dst.Execute("INSERT INTO Glass (ID,Name,Status) VALUES (" + std::to_string(theirs) + ",'Theirs',0)",
                fenrik::dao::dbFailOnError);
    std::vector<std::string> asked;
    librecords::CopyQuestions q;
    // No to the first question (the target's own glass), Yes to any after it.
    q.askOverwrite = [&](const std::string& text) {
      asked.push_back(text);
      return asked.size() == 1 ? 0 : 1;
    };
    // A free ID well above the source's, or the proposal.
    std::int32_t proposal = 0;
    q.askNewID = [&](int, const std::string&, std::int32_t proposed) {
      proposal = proposed;
      return takeProposal ? proposed : 500;
    };
    auto copier = Copier(false, q);
    ASSERT_EQ(copier.CopyRecords(kLibGlzSys, {30}), 1);
    std::string all;
    for (const std::string& a : asked) all += a + "\n";
    ASSERT_EQ(asked.size(), 1u) << all;
    EXPECT_NE(asked[0].find("Glass Record " + std::to_string(theirs) + " already exists"), std::string::npos)
        << asked[0];
    EXPECT_GT(proposal, 63) << "the proposal is one of the IDs the copy has still to place";
    EXPECT_EQ(Text(dst, "SELECT Name FROM Glass WHERE ID = " + std::to_string(theirs)), "Theirs");
    const std::string renumbered = Text(dst, "SELECT ID FROM Glass WHERE Name = 'EC " + std::to_string(theirs) + "'");
    EXPECT_EQ(renumbered, takeProposal ? std::to_string(proposal) : "500");
    // Every state names a glass of its own that the target holds.
    EXPECT_EQ(Text(dst, "SELECT COUNT(DISTINCT g.NFRC_ID) FROM Chromogenics c, GlazingProperties g, GlazingProperties p, "
                        "Glass x WHERE g.GlazingID = c.GlzID AND p.GlazingID = c.ParentID AND p.NFRC_ID = 60 AND "
                        "x.ID = g.NFRC_ID"),
              "3");
    // The product's state 1 names the renumbered glass; so does the state row of a calculated system.
    EXPECT_EQ(Text(dst, "SELECT g.NFRC_ID FROM Chromogenics c, GlazingProperties g, GlazingProperties p WHERE "
                        "c.[Index] = " + std::to_string(theirs - 61) + " AND g.GlazingID = c.GlzID AND p.GlazingID = c.ParentID AND p.NFRC_ID = 60"),
              renumbered);
    if (calculated)
      EXPECT_EQ(Text(dst, "SELECT ID FROM GlassList WHERE ParentID = 30 AND ChromicsIndex = " +
                              std::to_string(theirs - 61)),
                renumbered);
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM GlzSys WHERE ID = 30"), calculated ? "3" : "1");
  }
}

namespace {

// Every row of the tables the copier writes, as text, sorted; a Chromogenics row by the glass IDs
// its glazing IDs stand for (a glazing ID differs between libraries), the switching row's -1 as it is.
std::vector<std::string> Dump(DaoDatabase& db) {
  std::vector<std::string> rows;
  const auto add = [&](const std::string& table, const std::string& sql) {
    DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row = table + ":";
      for (int i = 0; i < rs.GetFieldCount(); ++i) {
        const std::string name = rs.GetFieldInfo(i).name;
        if (name == "Timestamp" || name == "GlazingID") continue;
        row += rs.GetFieldValue(i).IsNull() ? std::string("NULL|") : rs.GetFieldValue(i).AsString() + "|";
      }
      rows.push_back(row);
    }
  };
  for (const std::string& t : kTables)
    if (t != "Chromogenics" && t != "SpectralData") add(t, "SELECT * FROM [" + t + "]");
  add("SpectralData", "SELECT g.NFRC_ID, s.WavelengthIndex, s.Wavelength, s.T, s.Rf, s.Rb FROM SpectralData s, "
                      "GlazingProperties g WHERE g.GlazingID = s.GlazingID");
  add("Chromogenics", "SELECT p.NFRC_ID, c.[Index], c.GlzID, c.PropertyValue, c.PropertyType FROM Chromogenics c, "
                      "GlazingProperties p WHERE p.GlazingID = c.ParentID AND c.GlzID < 0");
  add("Chromogenics", "SELECT p.NFRC_ID, c.[Index], g.NFRC_ID, c.PropertyValue, c.PropertyType FROM Chromogenics c, "
                      "GlazingProperties p, GlazingProperties g WHERE p.GlazingID = c.ParentID AND g.GlazingID = c.GlzID");
  add("Chromogenics", "SELECT COUNT(*) FROM Chromogenics");
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A calculated window 50 on a one-layer system 40 on chromogenic product 70 of the kind (9 or 10)
// whose three states, glasses 71..73, are numbered from firstState, with a switching row or not:
// the rows its calculation leaves.
std::vector<std::string> ChromogenicWindowSql(int kind, int firstState, bool switching) {
  const std::string type = kind == 10 ? "'Temp'" : "'Volts'";
  std::vector<std::string> sql = {
      "INSERT INTO EnvCond (ID,Name,Status) VALUES (3,'Winter',0)",
      "INSERT INTO frame (ID,Name,Uval,Status) VALUES (4,'Alu sill',5.1,0)"};
  for (int k = 0; k < 4; ++k)
    sql.push_back("INSERT INTO Conditions (ParentID,[Index],T,AirSpeed) VALUES (3," + std::to_string(k) + ",21,1)");
  // Product 70 and its states, glasses 71..73, each with its optical data.
  for (int g = 70; g <= 73; ++g) {
    const std::string id = std::to_string(g), t = std::to_string(0.75 - 0.125 * (g - 70));
    sql.push_back("INSERT INTO Glass (ID,Name,Thickness,Tsol,SpectralData,Status) VALUES (" + id + ",'State " + id +
                  "',6.0," + t + ",1,0)");
    sql.push_back("INSERT INTO GlazingProperties (NFRC_ID,ProductName,Thickness,GlazingTypeID) VALUES (" + id +
                  ",'State " + id + "',6.0," + (g == 70 ? std::to_string(kind) : std::string("2")) + ")");
    sql.push_back("INSERT INTO SpectralData (GlazingID,WavelengthIndex,AngleIndex,Wavelength,T,Rf,Rb) SELECT "
                  "GlazingID,1,0,0.5," + t + ",0.0625,0.0625 FROM GlazingProperties WHERE NFRC_ID=" + id);
  }
  std::vector<int> states;
  for (int k = 0; k < 3; ++k) {
    const int state = firstState + k;
    states.push_back(state);
    sql.push_back("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) SELECT p.GlazingID," +
                  std::to_string(state) + ",q.GlazingID," + std::to_string(kind == 10 ? 15 * k : state) + "," +
                  type + " FROM GlazingProperties p, GlazingProperties q WHERE p.NFRC_ID=70 AND q.NFRC_ID=" +
                  std::to_string(71 + k));
  }
  if (switching)
    sql.push_back("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) SELECT GlazingID,-1,"
                  "-1,1.5," + type + " FROM GlazingProperties WHERE NFRC_ID=70");
  // The system as its calculation leaves it: a row per state, the base layer row naming state
  // 0's own glass where the product has one, the switching row naming the product.
  std::vector<int> rows = states;
  if (firstState == 1) rows.push_back(0);
  if (switching) rows.push_back(-1);
  for (int row : rows) {
    const std::string r = std::to_string(row);
    const int glass = row > 0 || (row == 0 && firstState == 0) ? 71 + row - firstState : 70;
    sql.push_back("INSERT INTO GlzSys (ID,ChromicsIndex,Name,NLayers,EnvConditions,ModelOptions,Status,Tsol) VALUES "
                  "(40," + r + ",'Chromogenic single',1,3," + (switching ? "6" : "2") + ",0,0.5)");
    sql.push_back("INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag,AbsSol) VALUES (40,1," + r + "," +
                  std::to_string(glass) + ",0,0.25)");
    sql.push_back("INSERT INTO Window (ID,ChromicsIndex,Name,NVisionAreas,WintypeID,EnvConditions,Status,UvalWinter) "
                  "VALUES (50," + r + ",'Chromogenic window',1,102,3,0,1.5)");
    sql.push_back("INSERT INTO GlzSysList (ParentID,[Index],ChromicsIndex,GlzSysID,GlassArea) VALUES (50,1," + r + "," +
                  (row == -1 ? "-1" : "40") + ",1.25)");
  }
  for (int k = 1; k <= 4; ++k)
    sql.push_back("INSERT INTO FrameList (ParentID,[Index],FrameID,Width) VALUES (50," + std::to_string(k) + ",4,70)");
  sql.push_back("INSERT INTO DividerList (ParentID,[Index],DividerID,NHorizontal,NVertical) VALUES (50,1,77,0,0)");
  return sql;
}

// The first rows in which two dumps differ.
std::string Difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> gone, added;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
  std::string text;
  for (std::size_t i = 0; i < std::min<std::size_t>(gone.size(), 4); ++i) text += "  only before: " + gone[i] + "\n";
  for (std::size_t i = 0; i < std::min<std::size_t>(added.size(), 4); ++i) text += "  only after: " + added[i] + "\n";
  return text;
}

}  // namespace

// A calculated window on a chromogenic system goes with its system, the product, every state
// glass, the product's Chromogenics rows (the switching row -1 naming no glass) and the lite and
// window rows of every state (the switching state's lite naming no system), for either kind,
// either numbering, with and without a switching row; imported back into its source it is found
// identical: nothing asked, nothing added.
TEST_F(Libraries, AWindowOnAChromogenicSystemTravelsWithEveryStateAndComesBackIdentical) {
  struct Case {
    int kind, firstState;
    bool switching;
  };
  for (const Case c : {Case{9, 0, true}, Case{9, 1, true}, Case{10, 1, true}, Case{10, 0, false}, Case{9, 1, false}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", states from " + std::to_string(c.firstState) +
                 (c.switching ? ", switching row" : ""));
    src.Close();
    fs::remove(srcPath);
    fenrik::database::CreateBlankDatabase(srcPath, false);
    src.Open(srcPath.string());
    FreshTarget();
    for (const std::string& s : ChromogenicWindowSql(c.kind, c.firstState, c.switching))
      src.Execute(s, fenrik::dao::dbFailOnError);

    ScriptedUserInterface ui;
    ScopedUserInterface installed(ui);
    std::vector<std::string> asked;
    librecords::CopyQuestions q;
    q.askOverwrite = [&](const std::string& text) {
      asked.push_back(text);
      return 0;
    };
    q.askNewID = [&](int, const std::string& text, std::int32_t proposed) {
      asked.push_back(text);
      return proposed;
    };
    const std::vector<std::string> source = Dump(src), blank = Dump(dst);
    {
      auto copier = Copier(true, q);
      ASSERT_EQ(copier.CopyRecords(kLibWindow, {50}), 1);
    }
    // The blank target held none of it: the export is the source's rows.
    std::vector<std::string> exported = Dump(dst), expected = source;
    std::vector<std::string> added;
    std::set_difference(exported.begin(), exported.end(), blank.begin(), blank.end(), std::back_inserter(added));
    std::vector<std::string> own;
    std::set_difference(source.begin(), source.end(), blank.begin(), blank.end(), std::back_inserter(own));
    EXPECT_EQ(added, own) << Difference(own, added);
    EXPECT_TRUE(asked.empty()) << asked.front();

    // Imported back into its source: found identical.
    dst.Close();
    dst.Open(dstPath.string());
    librecords::RecordCopier back(dst, src, dstPath.string(), srcPath.string(), true, q);
    back.m_intoOpenLibrary = true;
    EXPECT_EQ(back.CopyRecords(kLibWindow, {50}), 1);
    EXPECT_TRUE(asked.empty()) << asked.size() << " questions, the first: " << asked.front();
    const std::vector<std::string> after = Dump(src);
    EXPECT_EQ(after, source) << Difference(source, after);
    EXPECT_TRUE(ui.CallsOf("MessageBox").empty()) << ui.CallsOf("MessageBox").front().text;
  }
}

// A record the copier cannot take is named, with what stopped it, and nothing of it is written.
TEST_F(Libraries, ARecordThatCannotBeCopiedIsNamedWithWhatStoppedIt) {
  struct Case {
    const char* what;
    std::vector<std::string> sql;
    int type;
    std::int32_t id;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"a lite naming a missing system",
       {"INSERT INTO Window (ID,ChromicsIndex,Name,NVisionAreas,WintypeID,EnvConditions,Status) VALUES "
        "(21,0,'Lost lite',1,102,3,0)",
        "INSERT INTO GlzSysList (ParentID,[Index],ChromicsIndex,GlzSysID) VALUES (21,1,0,99)"},
       kLibWindow, 21,
       "Window 21 \"Lost lite\" was not copied to " + dstPath.string() + ": its Glazing System 99: it is not in " +
           srcPath.string() + "."},
      {"a layer naming a missing glass, two records down",
       {"INSERT INTO GlzSys (ID,ChromicsIndex,Name,NLayers,EnvConditions,ModelOptions,Status) VALUES "
        "(12,0,'Lost glass',1,3,0,0)",
        "INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag) VALUES (12,1,0,98,0)",
        "INSERT INTO Window (ID,ChromicsIndex,Name,NVisionAreas,WintypeID,EnvConditions,Status) VALUES "
        "(22,0,'Lost pane',1,102,3,0)",
        "INSERT INTO GlzSysList (ParentID,[Index],ChromicsIndex,GlzSysID) VALUES (22,1,0,12)"},
       kLibWindow, 22,
       "Window 22 \"Lost pane\" was not copied to " + dstPath.string() +
           ": its Glazing System 12 \"Lost glass\": its Glass 98: it is not in " + srcPath.string() + "."},
      {"a venetian blind without its slats",
       {"INSERT INTO ShadingLayer (ID,Name,Type,ShadeMaterialID,Status) VALUES (9,'No slats',0,7,0)"},
       kLibShadingLayer, 9,
       "Shading Layer 9 \"No slats\" was not copied to " + dstPath.string() + ": its VenetianBlinds row is missing."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& s : c.sql) src.Execute(s, fenrik::dao::dbFailOnError);
    FreshTarget();
    const auto before = Counts(dst);
    ScriptedUserInterface ui;
    ScopedUserInterface installed(ui);
    auto copier = Copier(false);
    EXPECT_EQ(copier.CopyRecords(c.type, {c.id}), 0);
    const auto said = ui.CallsOf("MessageBox");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said.front().text, c.said);
    EXPECT_EQ(Counts(dst), before);
  }
}

// A calculated window on a chromogenic system imported into a library whose plain glass holds a
// state glass's ID: asked about once and the state glass renumbered, in the product's state row
// and in the system's layer row of that state, for either kind and numbering, with a switching
// row (which keeps naming no glass) or without; the target's own glass stays as it was.
TEST_F(Libraries, AStateGlassWhoseIdIsTakenIsAskedAboutAndRenumberedWhateverTheProduct) {
  struct Case {
    int kind, firstState;
    bool switching;
  };
  for (const Case c : {Case{9, 0, true}, Case{10, 1, true}, Case{9, 1, false}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", states from " + std::to_string(c.firstState) +
                 (c.switching ? ", switching row" : ""));
    src.Close();
    fs::remove(srcPath);
    fenrik::database::CreateBlankDatabase(srcPath, false);
    src.Open(srcPath.string());
    for (const std::string& s : ChromogenicWindowSql(c.kind, c.firstState, c.switching))
      src.Execute(s, fenrik::dao::dbFailOnError);
    FreshTarget();
    dst.Execute("INSERT INTO Glass (ID,Name,Status) VALUES (72,'Theirs',0)", fenrik::dao::dbFailOnError);
    ScriptedUserInterface ui;
    ScopedUserInterface installed(ui);
    std::vector<std::string> asked;
    librecords::CopyQuestions q;
    q.askOverwrite = [&](const std::string& text) {
      asked.push_back(text);
      return 0;
    };
    q.askNewID = [&](int, const std::string&, std::int32_t) { return 500; };
    auto copier = Copier(false, q);
    copier.m_intoOpenLibrary = true;
    ASSERT_EQ(copier.CopyRecords(kLibWindow, {50}), 1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Glass Record 72 already exists"), std::string::npos) << asked[0];
    EXPECT_EQ(Text(dst, "SELECT Name FROM Glass WHERE ID = 72"), "Theirs");
    EXPECT_EQ(Text(dst, "SELECT Name FROM Glass WHERE ID = 500"), "State 72");
    const std::string state = std::to_string(c.firstState + 1);  // the state glass 72 is
    EXPECT_EQ(Text(dst, "SELECT g.NFRC_ID FROM Chromogenics c, GlazingProperties g, GlazingProperties p WHERE "
                        "c.[Index] = " + state + " AND g.GlazingID = c.GlzID AND p.GlazingID = c.ParentID AND p.NFRC_ID = 70"),
              "500");
    EXPECT_EQ(Text(dst, "SELECT ID FROM GlassList WHERE ParentID = 40 AND ChromicsIndex = " + state), "500");
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM GlassList WHERE ID = 72"), "0");
    if (c.switching) {
      EXPECT_EQ(Text(dst, "SELECT c.GlzID FROM Chromogenics c, GlazingProperties p WHERE c.[Index] = -1 AND "
                          "p.GlazingID = c.ParentID AND p.NFRC_ID = 70"),
                "-1");
      EXPECT_EQ(Text(dst, "SELECT GlzSysID FROM GlzSysList WHERE ParentID = 50 AND ChromicsIndex = -1"), "-1");
    }
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM Window WHERE ID = 50"), std::to_string(3 + c.firstState + c.switching));
    EXPECT_TRUE(ui.CallsOf("MessageBox").empty()) << ui.CallsOf("MessageBox").front().text;
  }
}

// Two products whose state 0 is the same glass: a calculated system on one (its base layer row
// names that glass, its state rows the product's other states) is copied with its own product
// and its states, whichever product has the lower glazing ID.
TEST_F(Libraries, ACalculatedSystemCarriesItsOwnProductWhenAnotherSharesItsState0) {
  for (bool ownFirst : {false, true}) {
    SCOPED_TRACE(ownFirst ? "its own product written first" : "the other product written first");
    src.Execute("DELETE FROM Chromogenics", fenrik::dao::dbFailOnError);
    src.Execute("DELETE FROM GlzSys WHERE ID = 30", fenrik::dao::dbFailOnError);
    src.Execute("DELETE FROM GlassList WHERE ParentID = 30", fenrik::dao::dbFailOnError);
    src.Execute("DELETE FROM Glass WHERE ID >= 50", fenrik::dao::dbFailOnError);
    src.Execute("DELETE FROM GlazingProperties WHERE NFRC_ID >= 50", fenrik::dao::dbFailOnError);
    // Product 60 (electrochromic, states 61..63) and product 50 (thermochromic, states 61, 51,
    // 52): the glazing IDs are given in the order the glasses are written.
    std::vector<std::pair<int, const char*>> glasses = {{60, "9"}, {61, "2"}, {62, "2"}, {63, "2"}};
    const std::vector<std::pair<int, const char*>> other = {{50, "10"}, {51, "2"}, {52, "2"}};
    glasses.insert(ownFirst ? glasses.end() : glasses.begin(), other.begin(), other.end());
    for (const auto& [g, type] : glasses) {
      src.Execute("INSERT INTO Glass (ID,Name,Thickness,Tsol,SpectralData,Status) VALUES (" + std::to_string(g) +
                      ",'Glass " + std::to_string(g) + "',6.0,0.5,1,0)",
                  fenrik::dao::dbFailOnError);
      src.Execute("INSERT INTO GlazingProperties (NFRC_ID,ProductName,Thickness,GlazingTypeID) VALUES (" +
                      std::to_string(g) + ",'Glass " + std::to_string(g) + "',6.0," + type + ")",
                  fenrik::dao::dbFailOnError);
    }
    const auto state = [&](int product, int index, int glass) {
      src.Execute("INSERT INTO Chromogenics (ParentID,[Index],GlzID,PropertyValue,PropertyType) SELECT p.GlazingID," +
                      std::to_string(index) + ",q.GlazingID," + std::to_string(index) +
                      ",'Volts' FROM GlazingProperties p, GlazingProperties q WHERE p.NFRC_ID=" +
                      std::to_string(product) + " AND q.NFRC_ID=" + std::to_string(glass),
                  fenrik::dao::dbFailOnError);
    };
    for (int s = 0; s <= 2; ++s) state(60, s, 61 + s);
    for (int s = 0; s <= 2; ++s) state(50, s, s == 0 ? 61 : 50 + s);
    // The system on product 60 as its calculation leaves it.
    for (int s = 0; s <= 2; ++s) {
      src.Execute("INSERT INTO GlzSys (ID,ChromicsIndex,Name,NLayers,EnvConditions,ModelOptions,Status) VALUES (30," +
                      std::to_string(s) + ",'EC single',1,3,2,0)",
                  fenrik::dao::dbFailOnError);
      src.Execute("INSERT INTO GlassList (ParentID,[Index],ChromicsIndex,ID,ShadeFlag) VALUES (30,1," +
                      std::to_string(s) + "," + std::to_string(61 + s) + ",0)",
                  fenrik::dao::dbFailOnError);
    }
    FreshTarget();
    auto copier = Copier(false, {});
    ASSERT_EQ(copier.CopyRecords(kLibGlzSys, {30}), 1);
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM Glass WHERE ID = 60"), "1");
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM Glass WHERE ID IN (50, 51, 52)"), "0");
    EXPECT_EQ(Text(dst, "SELECT COUNT(*) FROM Chromogenics c, GlazingProperties p WHERE p.GlazingID = c.ParentID AND "
                        "p.NFRC_ID = 60"),
              "3");
  }
}
