// The schema upgrade from every fixture version: the upgraded schema equals that of a database
// created at 59, the values the steps rewrite hold, only the statements the steps expect to
// fail have failed, and an upgrade that ends by an error leaves the file as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../support/RefusedStatement.h"
#include "platform/dao/DaoConnection.h"
#include "../../support/SqliteDump.h"
#include "../TestSupport.h"
#include "OldDatabaseBuilder.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoQueryDef.h"

namespace fs = std::filesystem;

namespace {

struct TempFolder {
  fs::path path;
  TempFolder() {
    static int counter = 0;
    path = fs::temp_directory_path() / ("fenrik-upgrade-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Read straight from the file with SQLite, past the database layer.
struct Sqlite {
  sqlite3* db = nullptr;
  explicit Sqlite(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + file.string());
  }
  ~Sqlite() { sqlite3_close(db); }
  std::vector<std::vector<std::optional<std::string>>> Rows(const std::string& sql) const {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    std::vector<std::vector<std::optional<std::string>>> rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::optional<std::string>> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        row.push_back(t ? std::optional<std::string>(reinterpret_cast<const char*>(t)) : std::nullopt);
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  std::optional<std::string> Value(const std::string& sql) const {
    const auto rows = Rows(sql);
    return rows.empty() ? std::nullopt : rows[0][0];
  }
  std::optional<double> Number(const std::string& sql) const {
    const auto v = Value(sql);
    return v ? std::optional<double>(std::stod(*v)) : std::nullopt;
  }
};

// Tables (by lower-case name) with their columns (lower-case name and declared type), key,
// indexes, and the saved queries with their SQL.
struct Schema {
  std::map<std::string, std::map<std::string, std::string>> columns;
  std::map<std::string, std::vector<std::string>> keys;
  std::map<std::string, std::set<std::string>> indexes;
  std::map<std::string, std::string> queries;
};

Schema Describe(const fs::path& file) {
  Sqlite s(file);
  Schema out;
  for (const auto& t : s.Rows("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' AND "
                              "name NOT LIKE '\\_\\_fenrik%' ESCAPE '\\'")) {
    const std::string name = *t[0];
    const std::string key = Lower(name);
    std::vector<std::pair<int, std::string>> pk;
    for (const auto& c : s.Rows("SELECT name, type, pk FROM pragma_table_info('" + name + "')")) {
      out.columns[key][Lower(*c[0])] = *c[1];
      if (std::stoi(*c[2]) > 0) pk.emplace_back(std::stoi(*c[2]), Lower(*c[0]));
    }
    std::sort(pk.begin(), pk.end());
    for (const auto& p : pk) out.keys[key].push_back(p.second);
    for (const auto& i : s.Rows("SELECT name, \"unique\", origin FROM pragma_index_list('" + name + "') WHERE origin='c'")) {
      std::string cols;
      for (const auto& c : s.Rows("SELECT name FROM pragma_index_info('" + *i[0] + "')")) cols += Lower(*c[0]) + ",";
      out.indexes[key].insert(*i[1] + ":" + cols);
    }
  }
  for (const auto& q : s.Rows("SELECT Name, SQL FROM __fenrik_querydefs")) out.queries[Lower(*q[0])] = *q[1];
  return out;
}

void ExpectSameSchema(const Schema& got, const Schema& want) {
  std::set<std::string> tables;
  for (const auto& [t, c] : got.columns) tables.insert(t);
  for (const auto& [t, c] : want.columns) tables.insert(t);
  for (const std::string& t : tables) {
    SCOPED_TRACE("table " + t);
    ASSERT_TRUE(got.columns.count(t)) << "missing table";
    ASSERT_TRUE(want.columns.count(t)) << "table not in a version-59 database";
    const auto& g = got.columns.at(t);
    const auto& w = want.columns.at(t);
    for (const auto& [name, type] : w) {
      auto it = g.find(name);
      if (it == g.end()) ADD_FAILURE() << "missing column " << name << " " << type;
      else EXPECT_EQ(it->second, type) << "column " << name;
    }
    for (const auto& [name, type] : g)
      if (!w.count(name)) ADD_FAILURE() << "extra column " << name << " " << type;
    const auto key = [](const Schema& s, const std::string& t) {
      auto it = s.keys.find(t);
      return it == s.keys.end() ? std::vector<std::string>{} : it->second;
    };
    EXPECT_EQ(key(got, t), key(want, t)) << "key";
    const auto idx = [](const Schema& s, const std::string& t) {
      auto it = s.indexes.find(t);
      return it == s.indexes.end() ? std::set<std::string>{} : it->second;
    };
    EXPECT_EQ(idx(got, t), idx(want, t)) << "indexes";
  }
  EXPECT_EQ(got.queries, want.queries);
}

const Schema& CurrentSchema() {
  static const Schema schema = [] {
    TempFolder dir;
    const fs::path file = dir.path / "blank.db";
    fenrik::database::CreateBlankDatabase(file, false);
    return Describe(file);
  }();
  return schema;
}

std::string WriteBsdfFile(const fs::path& folder) {
  const fs::path file = folder / "layer14.xml";
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<WindowElement xmlns=\"urn:fixture\"><Optical><Layer><Material>"
                         "<Name>Fixture screen</Name><Manufacturer>Fixture</Manufacturer>"
                         "<PermeabilityFactor>0.37</PermeabilityFactor></Material></Layer></Optical></WindowElement>\n";
  return file.string();
}

struct CommandLineMode {
  bool saved = RunningProgram().m_bCommandLineMode;
  explicit CommandLineMode(bool on) { RunningProgram().m_bCommandLineMode = on; }
  ~CommandLineMode() { RunningProgram().m_bCommandLineMode = saved; }
};

std::vector<std::string> FailedStatements(const CF5Database& db) {
  std::vector<std::string> out;
  for (const auto& f : db.GetUpgradeFailures()) out.push_back(f.statement);
  std::sort(out.begin(), out.end());
  return out;
}

// The statements the steps are meant to survive failing, for a fixture of version v.
std::vector<std::string> ExpectedFailures(int v) {
  std::vector<std::string> out;
  // Created with these columns in the same run.
  if (v < 7) out.push_back("Alter Table VenetianBlinds Add Column Tir single, E1 single, E2 single;");
  // The renumbering made these rows already.
  if (v < 36) {
    out.push_back("Insert Into Wintypes Values (17, \"Sliding Glass Door\", 3, 2000.0, 2000.0, 2, 1, 0, 0)");
    out.push_back("Insert Into Wintypes Values (18, \"Glazed Wall System\", 3, 2000.0, 2000.0, 2, 1, 0, 0)");
  }
  // The last openness pass writes a column that version 55 renamed; it stops at the first row.
  if (v < 58) {
    const bool tiltFlipped = v >= 19 && v < 23;
    out.push_back(std::string("UPDATE ShadingLayer SET HoleArea=") + (tiltFlipped ? "0.000000" : "1.000000") +
                  " WHERE ID=-1;");
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The tilt choice of a slat tilt t for a largest tilt m.
std::string TiltChoice(double t, double m) {
  if (t > 0 && t + 0.5 >= m) return "90";
  if (t == 45) return "45";
  if (t == 0) return "0";
  if (t == -45) return "-45";
  if (t < 0 && -m >= t - 0.5) return "-90";
  return "CUSTOM";
}

// The values the steps set, read back after the upgrade of a fixture of version v.
void ExpectSpotValues(const fs::path& file, int v) {
  Sqlite s(file);
  const auto num = [&](const std::string& sql) { return s.Number(sql); };
  const auto text = [&](const std::string& sql) { return s.Value(sql); };
  const auto near = [](std::optional<double> got, double want, const std::string& what) {
    ASSERT_TRUE(got.has_value()) << what << ": no value";
    EXPECT_NEAR(*got, want, 1e-5 * std::max(1.0, std::fabs(want))) << what;
  };
  near(num("SELECT DBVersion FROM DBInfo"), 59, "stored version");

  // Venetian blinds: the tilt flip of versions 19 to 22, and the tilt choice.
  const bool flipped = v >= 19 && v < 23;
  struct Blind {
    int id;
    double tilt, maxTilt;
  };
  const Blind blinds[] = {{-1, 0, 90}, {20, 45, 90}, {21, 30, 90}, {22, 89.7, 90}, {23, 74.7, 75}, {24, -74.6, 75}};
  for (const Blind& b : blinds) {
    if (v < 7 && b.id != -1) continue;
    const std::string where = " FROM VenetianBlinds WHERE ID = " + std::to_string(b.id);
    const double tilt = flipped ? 90 - b.tilt : b.tilt;
    near(num("SELECT SlatTilt" + where), tilt, "tilt of blind " + std::to_string(b.id));
    EXPECT_EQ(text("SELECT TiltChoice" + where), v < 56 ? TiltChoice(static_cast<float>(tilt), b.maxTilt) : "KEEP")
        << "tilt choice of blind " << b.id;
  }

  // Shading layers: openness of the devices (passes of 53 and 54), permeability of BSDF files (55).
  const auto perm = [&](int id) {
    return num("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID = " + std::to_string(id));
  };
  if (v < 7) {
    near(perm(-1), 1.0, "default layer");
  } else {
    const bool passes = v < 54;
    near(perm(-1), passes ? (flipped ? 0.0 : 1.0) : 0.2, "default venetian layer");
    near(perm(10), passes ? (flipped ? 0.0 : 0.95) : 0.2, "venetian layer, 1 mm slats");
    near(perm(11), passes ? (v >= 13 ? 0.5625 : 0.0) : 0.2, "woven layer");
    near(perm(12), passes ? (v >= 13 ? 0.2 : 0.0) : 0.2, "woven layer without spacing, skipped");
    near(perm(13), passes ? (v >= 24 ? 0.04 : 0.0) : 0.2, "perforated layer");
    near(perm(14), v < 55 ? 0.37 : 0.2, "BSDF layer");
    near(perm(16), 0.2, "BSDF layer without its file");
    EXPECT_EQ(text("SELECT ShadeMaterialID FROM ShadingLayer WHERE ID = 15"),
              v < 32 ? std::nullopt : std::optional<std::string>("5"));
    EXPECT_EQ(text("SELECT Source FROM ShadingLayer WHERE ID = 14"),
              v < 48 ? std::optional<std::string>("Lab") : std::nullopt);
    EXPECT_EQ(text("SELECT Certification FROM ShadingLayer WHERE ID = 14"),
              v < 48 ? std::optional<std::string>("Cert") : std::nullopt);
    EXPECT_EQ(text("SELECT ProductName FROM ShadingLayer WHERE ID = 10"),
              v < 17 ? std::nullopt : std::optional<std::string>(v < 22 ? "Prod" : "Prod   "));
    near(num("SELECT OpticalOpenness FROM ShadingLayer WHERE ID = 10"), 0, "optical openness");
  }

  // Gases.
  near(num("SELECT ConductivityA FROM Gap WHERE ID = 1"), v < 49 ? 2.873e-3 : 0.1, "air conductivity");
  near(num("SELECT Status FROM Gap WHERE ID = 4"), v < 49 ? 256 : 0, "xenon protected");
  near(num("SELECT Pressure FROM Gap WHERE ID = 2"), v < 45 ? 101325 : 101300, "argon pressure");
  near(num("SELECT Vacuum FROM Gap WHERE ID = 5"), v >= 24 && v < 28 ? 1 : 0, "low-pressure gap");
  const bool gasesAdded = v < 49 && v != 46;
  near(num("SELECT COUNT(*) FROM Gap WHERE ID BETWEEN 100 AND 300"), gasesAdded ? 15 : (v == 46 ? 1 : 0),
       "EN 673 and other gases");
  near(num("SELECT COUNT(*) FROM GapMixtures WHERE ParentID BETWEEN 104 AND 107"), gasesAdded ? 9 : 0, "mixtures");
  near(num("SELECT COUNT(*) FROM VacuumGapPillar WHERE ID = 1"), gasesAdded ? 1 : 0, "vacuum pillar");
  if (gasesAdded) {
    near(num("SELECT Pressure FROM Gap WHERE ID = 300"), 0.1333224, "vacuum gap pressure");
    near(num("SELECT ConductivityC FROM Gap WHERE ID = 205"), 9.8241e-08, "octofluorpropane");
  }
  if (v >= 24)
    near(num("SELECT COALESCE(Conductivity, -1) FROM VacuumGapPillar WHERE ID = 2"), v < 44 ? 999 : -1,
         "pillar conductivity");

  // Window types under their fixed numbers.
  near(num("SELECT WintypeID FROM Window WHERE ID = 1"), 100, "window type of window 1");
  near(num("SELECT WintypeID FROM Window WHERE ID = -1"), 102, "window type of the default window");
  near(num("SELECT WintypeID FROM Window WHERE ID = 2"), 6, "untouched window type");
  near(num("SELECT WintypeID FROM WindowDeflectionResults WHERE ID = -1"), 102, "deflection window type");
  EXPECT_EQ(text("SELECT Type FROM Wintypes WHERE ID = 17"), "Sliding Glass Door");
  near(num("SELECT COUNT(*) FROM Wintypes"), 6, "window types");

  // Glazing types from the type names, chromogenic keys.
  EXPECT_EQ(text("SELECT GlazingTypeID FROM GlazingProperties WHERE NFRC_ID = 1"), "3");
  EXPECT_EQ(text("SELECT GlazingTypeID FROM GlazingProperties WHERE NFRC_ID = 2"), std::nullopt);
  near(num("SELECT COUNT(*) FROM GlazingTypes"), v < 34 ? 10 : 1, "glazing types");
  near(num("SELECT COUNT(*) FROM GlzSys WHERE ChromicsIndex = 0"), 2, "glazing systems in the base state");
  near(num("SELECT COUNT(*) FROM GlassList WHERE ChromicsIndex = 0"), 2, "layers in the base state");
  near(num("SELECT COUNT(*) FROM Window"), 3, "windows");

  // Smaller fixes.
  near(num("SELECT RadiationFlux FROM Conditions WHERE ParentID = 1 AND [Index] = 2"), v < 33 ? 0 : 500, "flux");
  // The version-38 step compares the 4-byte AirSpeed with the literal 2.8, which the stored
  // value (2.7999999523) never equals in SQLite, so the row keeps 2.8. Reported to the database
  // layer as a translation question; this check follows the layer when that changes.
  near(num("SELECT AirSpeed FROM Conditions WHERE ParentID = 1 AND [Index] = 4"), static_cast<float>(2.8), "air speed");
  if (v >= 6) near(num("SELECT Flip FROM ShadeList WHERE ParentID = 1"), v < 39 ? 0 : 1, "shade flip");
  if (v >= 24) near(num("SELECT DimY FROM PerforatedScreens WHERE ID = 13"), v < 30 ? 2 : 7, "square holes");
  near(num("SELECT DimY FROM PerforatedScreens WHERE ID = -1"), v < 26 ? 6.35 : 1, "default screen");
  near(num("SELECT GlzSysID FROM GlzSysList WHERE ParentID = -1"), v < 46 ? 1 : 7, "default window system");
  near(num("SELECT COALESCE(Specularity, -1) FROM Glass WHERE ID = 1"), v < 44 ? 0 : -1, "glass specularity");
  near(num("SELECT COALESCE(Tvis2, -1) FROM Glass WHERE ID = 1"), v < 16 ? 0.88 : -1, "back-side transmittance");
  near(num("SELECT COALESCE(MaterialID, -1) FROM Glass WHERE ID = 1"), v < 49 ? 0 : -1, "glass material");
  near(num("SELECT COUNT(*) FROM Material"), v < 25 ? 19 : 1, "materials");
  EXPECT_EQ(text("SELECT MaterialName FROM Material WHERE ID = 2"),
            v < 25 ? std::optional<std::string>("PTFE\u00A0(Teflon)") : std::nullopt);
  if (v >= 7) {
    near(num("SELECT Tsol1_d FROM ShadeMaterial WHERE ID = 3"), 0.4, "diffuse transmittance");
    near(num("SELECT COALESCE(Tsol1_s, -1) FROM ShadeMaterial WHERE ID = 3"), v < 55 ? 0 : -1, "specular part");
  }
  near(num("SELECT COUNT(*) FROM FrittedGlass"), 1, "fritted glass rows");
  if (v <= 14) near(num("SELECT FritCoverage FROM FrittedGlass WHERE ID = -1"), 0, "new default fritted glass");
  if (v >= 18) {
    EXPECT_EQ(text("SELECT Altitude FROM GlzSysAngularData WHERE ParentID = 1"), v < 22 ? "30" : "30   ");
  }
  if (v >= 24)
    near(num("SELECT T2SHGC FROM GlassListDeflectionResults WHERE ParentID = 1 AND [Index] = 1"), 0.5,
         "deflection layer value");
  if (v < 24) near(num("SELECT COUNT(*) FROM GlassListDeflectionResults"), 0, "deflection layers start empty");
  near(num("SELECT COUNT(*) FROM DeflectionInputType"), 2, "deflection input types");
}

}  // namespace

TEST(SchemaUpgrade, EveryFixtureVersionReachesTheCurrentSchema) {
  ASSERT_GT(CurrentSchema().columns.size(), 50u);
  for (int v : {0, 1, 14, 19, 20, 21, 22, 23, 24, 33, 46, 50, 55, 56, 58}) {
    SCOPED_TRACE("version " + std::to_string(v));
    TempFolder dir;
    WriteBsdfFile(dir.path);
    const fs::path file = dir.path / "old.db";
    upgradefixture::BuildOldDatabase(file, v);

    ScriptedUserInterface ui;
    ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
    ScopedUserInterface scoped(ui);
    CommandLineMode mode(false);
    CF5Database db;
    ASSERT_NO_THROW(db.Open(1, file.string(), false, false, ""));
    EXPECT_EQ(db.version, 59);
    EXPECT_EQ(FailedStatements(db), ExpectedFailures(v));
    db.Close();

    ExpectSameSchema(Describe(file), CurrentSchema());
    ExpectSpotValues(file, v);

    // One question, one final message; the BSDF layer without its file was reported on the way.
    ASSERT_EQ(ui.CallsOf("AskYesNo").size(), 1u);
    std::string message = "Database has been updated from version " + std::to_string(v) +
                          " to version 59.\nPlease re-calculate all records, since results may have slightly changed "
                          "in this version.";
    if (v < 56)
      message += "\n\nVenetian Blind tilt selection has been migrated.  Please verify tilt selection in Venetian Blind records.";
    const auto boxes = ui.CallsOf("MessageBox");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, message);
    const bool missingFileReported = std::any_of(boxes.begin(), boxes.end(), [](const auto& c) {
      return c.text.find("missing.xml doesn't exist.") != std::string::npos;
    });
    EXPECT_EQ(missingFileReported, v >= 7 && v < 55);
  }
}

// The GUI runs in the user's locale; the openness passes still write numbers SQL can read.
TEST(SchemaUpgrade, OpennessPassesWorkInADecimalCommaLocale) {
  const int v = 50;
  TempFolder dir;
  WriteBsdfFile(dir.path);
  const fs::path file = dir.path / "old.db";
  upgradefixture::BuildOldDatabase(file, v);
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  CommandLineMode mode(true);
  {
    dbtest::CommaLocaleScope comma;
    if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
    CF5Database db;
    ASSERT_NO_THROW(db.Open(1, file.string(), false, false, ""));
    EXPECT_EQ(FailedStatements(db), ExpectedFailures(v));
    db.Close();
  }
  Sqlite s(file);
  const struct {
    int id;
    double openness;
  } layers[] = {{10, 0.95}, {11, 0.5625}, {13, 0.04}};
  for (const auto& l : layers) {
    const auto got = s.Number("SELECT PermeabilityFactor FROM ShadingLayer WHERE ID = " + std::to_string(l.id));
    ASSERT_TRUE(got.has_value()) << l.id;
    EXPECT_NEAR(*got, l.openness, 1e-5) << "layer " << l.id;
  }
}

namespace {

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// An error in the middle of the upgrade leaves the file as it was; the next open upgrades it
// once, so the slat-tilt flip of versions 19 to 22 is applied a single time.
TEST(SchemaUpgrade, InterruptedUpgradeLeavesTheFileAsItWas) {
  TempFolder dir;
  WriteBsdfFile(dir.path);
  const fs::path file = dir.path / "old.db";
  upgradefixture::BuildOldDatabase(file, 21);
  const std::string before = FileBytes(file);

  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  CommandLineMode mode(true);
  {
    int reached = 0;
    CF5Database::SetUpgradeGateHook([&](int gate) {
      reached = gate;
      if (gate == 30) throw std::runtime_error("simulated failure");
    });
    CF5Database db;
    EXPECT_THROW(db.Open(1, file.string(), false, false, ""), std::runtime_error);
    CF5Database::SetUpgradeGateHook(nullptr);
    EXPECT_EQ(reached, 30);
    db.Close();
  }
  EXPECT_EQ(FileBytes(file), before);
  {
    Sqlite s(file);
    EXPECT_EQ(s.Value("SELECT DBVersion FROM DBInfo"), "21");
    EXPECT_EQ(s.Value("SELECT SlatTilt FROM VenetianBlinds WHERE ID = 21"), "30.0");
    EXPECT_TRUE(s.Rows("SELECT name FROM sqlite_master WHERE name = 'GapList'").empty());
  }

  CF5Database db;
  ASSERT_NO_THROW(db.Open(1, file.string(), false, false, ""));
  EXPECT_EQ(FailedStatements(db), ExpectedFailures(21));
  db.Close();
  Sqlite s(file);
  EXPECT_EQ(s.Number("SELECT SlatTilt FROM VenetianBlinds WHERE ID = 21"), 60.0);
  EXPECT_EQ(s.Value("SELECT DBVersion FROM DBInfo"), "59");
}

// A GapQuery left over from an earlier run (GasQuery already renamed) gets its text set and
// the upgrade finishes.
TEST(SchemaUpgrade, LeftoverGapQueryIsReused) {
  TempFolder dir;
  WriteBsdfFile(dir.path);
  const fs::path file = dir.path / "old.db";
  upgradefixture::BuildOldDatabase(file, 23);
  {
    fenrik::dao::DaoDatabase raw;
    raw.Open(file.string());
    fenrik::dao::DaoQueryDef qd(&raw);
    qd.Open("GasQuery");
    qd.SetName("GapQuery");
    qd.Close();
  }
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  CommandLineMode mode(true);
  CF5Database db;
  ASSERT_NO_THROW(db.Open(1, file.string(), false, false, ""));
  db.Close();
  ExpectSameSchema(Describe(file), CurrentSchema());
}

// Versions the upgrade reads in its own way: above 1000 is 23; 59 only has its queries
// rewritten; a newer one is refused in every mode and its file stays byte for byte.
TEST(SchemaUpgrade, StoredVersionsOutsideTheSteps) {
  struct Case {
    const char* what;
    int stored;
    bool commandLine;
    bool collecting;
    bool refused;
    const char* messageFrom;  // the final message names this version; nullptr: no message
  };
  const Case cases[] = {
      {"above 1000, interactive", 1001, false, false, false, "23"},
      {"current version", 59, false, false, false, nullptr},
      {"older, command line without collecting", 58, true, false, false, nullptr},
      {"older, command line collecting", 58, true, true, false, "58"},
      {"newer, interactive", 60, false, false, true, nullptr},
      {"newer, command line", 60, true, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    WriteBsdfFile(dir.path);
    const fs::path file = dir.path / "db.db";
    upgradefixture::BuildOldDatabase(file, c.stored > 1000 ? 23 : c.stored);
    if (c.stored > 1000) {
      fenrik::dao::DaoDatabase raw;
      raw.Open(file.string());
      raw.Execute("UPDATE DBInfo SET DBVersion = " + std::to_string(c.stored), fenrik::dao::dbFailOnError);
    }
    const std::string before = FileBytes(file);
    ScriptedUserInterface ui;
    ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
    ScopedUserInterface scoped(ui);
    CommandLineMode mode(c.commandLine);
    if (c.collecting) BeginCollectingMessages();
    CF5Database db;
    bool refused = false;
    try {
      db.Open(1, file.string(), false, false, "");
    } catch (const CF5DatabaseTrouble&) {
      refused = true;
    }
    const std::string collected = c.collecting ? GetCollectedMessages() : "";
    if (c.collecting) ClearCollectedMessages();
    db.Close();
    EXPECT_EQ(refused, c.refused);
    if (refused) {
      EXPECT_EQ(FileBytes(file), before);
      continue;
    }
    Sqlite s(file);
    EXPECT_EQ(s.Value("SELECT DBVersion FROM DBInfo"), "59");
    const std::string prefix = "Database has been updated from version ";
    bool shown = false;
    for (const auto& box : ui.CallsOf("MessageBox"))
      if (box.text.rfind(prefix, 0) == 0) {
        shown = true;
        EXPECT_EQ(box.text.substr(prefix.size(), std::string(c.messageFrom ? c.messageFrom : "").size()),
                  c.messageFrom ? c.messageFrom : "");
      }
    EXPECT_EQ(shown, c.messageFrom != nullptr && !c.collecting);
    if (c.collecting) {
      EXPECT_NE(collected.find(prefix + c.messageFrom), std::string::npos);
    }
    if (c.stored == 59) {
      EXPECT_EQ(s.Value("SELECT SQL FROM __fenrik_querydefs WHERE Name = 'WindowQuery'"),
                fenrik::database::SchemaV59OpenQueries()[0].sql);
    }
  }
}

// A fixture of the version in the folder, beside its BSDF file, with a Jet statement run on it
// first when one is given.
namespace {
fs::path OldFixture(const TempFolder& dir, int version, const std::string& jetSql = "") {
  WriteBsdfFile(dir.path);
  const fs::path file = dir.path / "old.db";
  upgradefixture::BuildOldDatabase(file, version);
  if (!jetSql.empty()) {
    fenrik::dao::DaoDatabase raw;
    raw.Open(file.string());
    raw.Execute(jetSql, fenrik::dao::dbFailOnError);
  }
  return file;
}
}  // namespace

// The vacuum flag of version 28 follows the VacuumMaxPressure setting (Pa).
TEST(SchemaUpgrade, VacuumGapsFollowTheMaximumPressureSetting) {
  for (const bool raised : {false, true}) {
    SCOPED_TRACE(raised ? "setting 100" : "default setting");
    TempFolder dir;
    const fs::path file = OldFixture(dir, 24, "UPDATE Gap SET Pressure = 50 WHERE ID = 5");
    const std::string saved = RunningProgram().m_IniFile.HasKey("FENRIK7", "VacuumMaxPressure")
                                  ? std::to_string(RunningProgram().m_IniFile.GetFloat("FENRIK7", "VacuumMaxPressure", 0))
                                  : "";
    if (raised) RunningProgram().m_IniFile.SetFloat("FENRIK7", "VacuumMaxPressure", 100.0f);
    ScriptedUserInterface ui;
    ScopedUserInterface scoped(ui);
    CommandLineMode mode(true);
    CF5Database db;
    ASSERT_NO_THROW(db.Open(1, file.string(), false, false, ""));
    db.Close();
    if (!saved.empty()) RunningProgram().m_IniFile.SetFloat("FENRIK7", "VacuumMaxPressure", std::stof(saved));
    Sqlite s(file);
    EXPECT_EQ(s.Number("SELECT Vacuum FROM Gap WHERE ID = 5"), raised ? 1.0 : 0.0);
    EXPECT_EQ(s.Number("SELECT Vacuum FROM Gap WHERE ID = 1"), 0.0);
    // The default is written back into the settings when the key was missing.
    EXPECT_TRUE(RunningProgram().m_IniFile.HasKey("FENRIK7", "VacuumMaxPressure"));
  }
}

// A setting that is not a number gives its default and a log line naming it; the upgrade
// goes on.
TEST(SchemaUpgrade, UnreadableMaximumPressureSettingGivesItsDefault) {
  TempFolder dir;
  const fs::path file = OldFixture(dir, 24, "UPDATE Gap SET Pressure = 10 WHERE ID = 5");
  const fs::path log = dir.path / "upgrade.log";
  const std::string savedLog = GetLogPathOverride();
  const bool savedCreate = thePreferences.CreateLogFile;
  SetLogPathOverride(log.string());
  thePreferences.CreateLogFile = true;
  const std::string saved = RunningProgram().m_IniFile.GetString("FENRIK7", "VacuumMaxPressure", "");
  RunningProgram().m_IniFile.SetString("FENRIK7", "VacuumMaxPressure", "low");
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  CommandLineMode mode(true);
  CF5Database db;
  EXPECT_NO_THROW(db.Open(1, file.string(), false, false, ""));
  db.Close();
  RunningProgram().m_IniFile.SetString("FENRIK7", "VacuumMaxPressure", saved);
  CloseCachedLogHandles();
  SetLogPathOverride(savedLog);
  thePreferences.CreateLogFile = savedCreate;
  Sqlite s(file);
  EXPECT_EQ(s.Value("SELECT DBVersion FROM DBInfo"), "59");
  EXPECT_EQ(s.Number("SELECT Vacuum FROM Gap WHERE ID = 5"), 1.0);  // 10 Pa is below the default 13.3322
  EXPECT_NE(FileBytes(log).find("The setting VacuumMaxPressure in section FENRIK7 holds \"low\""), std::string::npos);
}

// A library whose version row is gone, or whose tables are not those of its version, is
// refused before anything runs; an upgrade whose result lacks version-59 tables or columns is
// rolled back. Each names what is wrong and leaves the file byte for byte.
TEST(SchemaUpgrade, VersionAndTablesThatDisagreeAreRefused) {
  struct Case {
    const char* what;
    int version;
    const char* damage;  // a statement run on the fixture
    const char* says;    // in the message shown or the error thrown
  };
  const Case cases[] = {
      {"empty version table at 59", 59, "DELETE FROM DBInfo", "no version row"},
      {"empty version table at 20", 20, "DELETE FROM DBInfo", "no version row"},
      {"version 0 over version-59 tables", 59, "UPDATE DBInfo SET DBVersion = 0", "lacks tables of its version 0: Gas, GasList"},
      // No version is negative or beyond a long: none runs the steps again over a library.
      {"version -59 over version-59 tables", 59, "UPDATE DBInfo SET DBVersion = -59",
       "holds the version -59 in DBInfo.DBVersion, which is no version of a library database"},
      {"version 2147483648 over version-59 tables", 59, "UPDATE DBInfo SET DBVersion = 2147483648",
       "holds the version 2147483648 in DBInfo.DBVersion, which is no version of a library database"},
      {"version -1 over version-23 tables", 23, "UPDATE DBInfo SET DBVersion = -1", "holds the version -1 in DBInfo.DBVersion"},
      // A text or a fraction is no version 0 or 58: it is named as it stands.
      {"a text version over version-59 tables", 59, "UPDATE DBInfo SET DBVersion = 'abc'",
       "holds the version \"abc\" in DBInfo.DBVersion, which is no version of a library database"},
      {"a fraction over version-59 tables", 59, "UPDATE DBInfo SET DBVersion = 58.5",
       "holds the version \"58.5\" in DBInfo.DBVersion"},
      {"version 59 without GapList", 59, "DROP TABLE GapList", "lacks tables of its version 59: GapList."},
      {"version 20 without GasList", 20, "DROP TABLE GasList", "lacks tables of its version 20: GasList."},
      {"version 20 with a stray GapList", 20, "CREATE TABLE GapList (Stray INTEGER)", "missing: GapList.ParentID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const fs::path file = OldFixture(dir, c.version, c.damage);
    const std::string before = FileBytes(file);
    ScriptedUserInterface ui;
    ScopedUserInterface scoped(ui);
    CommandLineMode mode(true);
    CF5Database db;
    std::string said;
    try {
      db.Open(1, file.string(), false, false, "");
      ADD_FAILURE() << "opened";
    } catch (const CF5DatabaseTrouble&) {
    } catch (const std::exception& e) {
      said = e.what();
    }
    db.Close();
    for (const auto& box : ui.CallsOf("MessageBox")) said += "\n" + box.text;
    if (IsCollectingMessages()) said += "\n" + GetCollectedMessages();  // an earlier case may collect
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(FileBytes(file), before);
  }
}

// The table list of each version agrees with the version-59 definitions at 59.
TEST(SchemaUpgrade, TablesOfVersion59AreTheDefinedOnes) {
  std::set<std::string> defined;
  for (const auto& t : fenrik::database::SchemaV59Tables()) defined.insert(Lower(std::string(t.name)));
  std::set<std::string> listed;
  for (const auto& n : fenrik::database::TablesOfVersion(58)) listed.insert(Lower(n));
  for (const char* renamedLater : {"gasproperties"}) listed.erase(renamedLater);
  listed.insert("gapproperties");
  EXPECT_EQ(listed, defined);
}

namespace {

// Writes the built-in EN 673 mixtures as libraries used to store them: 146.1 for the two-gas
// argon and krypton mixtures, 28.97 for the other two, with their components and shares.
void WriteOldBuiltInMixtures(const fs::path& file, int statusOf104, double weightOf107) {
  fenrik::dao::DaoDatabase raw;
  raw.Open(file.string());
  const auto run = [&](const std::string& sql) { raw.Execute(sql, fenrik::dao::dbFailOnError); };
  run("DELETE FROM GapMixtures WHERE ParentID BETWEEN 100 AND 107;");
  run("DELETE FROM Gap WHERE ID BETWEEN 100 AND 107;");
  struct Row {
    int id, gases, status;
    double weight;
  };
  const Row rows[] = {{100, 0, 256, 28.97},       {101, 0, 256, 39.948}, {102, 0, 256, 83.8},
                      {104, 2, statusOf104, 146.1}, {105, 3, 256, 28.97},  {106, 2, 256, 146.1},
                      {107, 2, 256, weightOf107}};
  for (const Row& r : rows) {
    std::ostringstream sql;
    sql.imbue(std::locale::classic());
    sql << "INSERT INTO Gap (ID, Name, nGasses, MolecularWeight, Status, [Timestamp]) VALUES (" << r.id << ", \"Gas "
        << r.id << "\", " << r.gases << ", " << r.weight << ", " << r.status << ", 1351642715);";
    run(sql.str());
  }
  for (const char* m : {"104, 1, 100, 0.05", "104, 2, 101, 0.95", "105, 1, 100, 0.12", "105, 2, 101, 0.22",
                        "105, 3, 102, 0.66", "106, 1, 100, 0.05", "106, 2, 102, 0.95", "107, 1, 100, 0.10",
                        "107, 2, 101, 0.90"})
    run(std::string("INSERT INTO GapMixtures (ParentID, [Index], GapID, Percentage) VALUES (") + m + ");");
}

// The mole-fraction mean of a mixture's components' molecular weights, read from the file.
double MixtureMean(const Sqlite& s, int id) {
  const auto rows = s.Rows("SELECT m.Percentage, g.MolecularWeight FROM GapMixtures m JOIN Gap g ON g.ID = m.GapID "
                           "WHERE m.ParentID = " + std::to_string(id));
  double shares = 0, weighted = 0;
  for (const auto& r : rows) {
    shares += std::stod(*r[0]);
    weighted += std::stod(*r[0]) * std::stod(*r[1]);
  }
  return shares > 0 ? weighted / shares : 0;
}

}  // namespace

// A library made with the old wrong mixture weights, of the current version or an older one,
// reads each protected built-in mixture's own weight after it is opened; a mixture that is not
// protected, or that holds another value, keeps what it stores; nothing else in the row changes.
TEST(SchemaUpgrade, BuiltInGasMixturesGetTheirOwnMolecularWeight) {
  struct Case {
    const char* what;
    int version;  // 0: a library created at the current version
    int statusOf104;
    double weightOf107;
  };
  const Case cases[] = {
      {"current library, all four protected", 0, 256, 28.97},
      {"current library, 104 not protected, 107 holds another value", 0, 0, 36.5},
      {"version-55 library upgraded", 55, 256, 28.97},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    fs::path file;
    if (c.version == 0) {
      file = dir.path / "lib.db";
      fenrik::database::CreateBlankDatabase(file, false);
    } else {
      file = OldFixture(dir, c.version);
    }
    WriteOldBuiltInMixtures(file, c.statusOf104, c.weightOf107);
    {
      ScriptedUserInterface ui;
      ScopedUserInterface scoped(ui);
      CommandLineMode mode(true);
      CF5Database db;
      ASSERT_NO_THROW(db.Open(1, file.string(), false, false, ""));
      db.Close();
    }
    Sqlite s(file);
    const auto weight = [&](int id) {
      return *s.Number("SELECT MolecularWeight FROM Gap WHERE ID = " + std::to_string(id));
    };
    // Air 28.97, argon 39.948, krypton 83.8: the means are 39.399, 67.573, 81.059 and 38.850.
    EXPECT_NEAR(weight(104), c.statusOf104 == 256 ? MixtureMean(s, 104) : 146.1, 1e-3);
    EXPECT_NEAR(MixtureMean(s, 104), 39.3991, 1e-3);
    EXPECT_NEAR(weight(105), MixtureMean(s, 105), 1e-3);
    EXPECT_NEAR(weight(106), MixtureMean(s, 106), 1e-3);
    EXPECT_NEAR(weight(107), c.weightOf107 == 28.97 ? MixtureMean(s, 107) : c.weightOf107, 1e-3);
    // The components and the rest of each row are as they were.
    EXPECT_NEAR(weight(100), 28.97, 1e-4);
    EXPECT_NEAR(weight(102), 83.8, 1e-4);
    for (int id : {104, 105, 106, 107}) {
      EXPECT_EQ(s.Value("SELECT [Timestamp] FROM Gap WHERE ID = " + std::to_string(id)), "1351642715") << id;
      EXPECT_EQ(s.Value("SELECT Name FROM Gap WHERE ID = " + std::to_string(id)), "Gas " + std::to_string(id)) << id;
    }
    EXPECT_EQ(s.Value("SELECT DBVersion FROM DBInfo"), "59");
  }
}

namespace {

// Rows of the added glazing systems (IDs from 1000), table by table, under the names of the
// version: gaps were GasList before version 24.
std::map<std::string, std::string> SystemRows(const fs::path& file, bool gapList) {
  Sqlite s(file);
  std::map<std::string, std::string> rows;
  for (const std::string table : {"GlzSys", "GlassList", gapList ? "GapList" : "GasList", "GlzsysAngularData", "GlzSysList"}) {
    const std::string key = table == "GlzSys" ? "ID" : "ParentID";
    rows[table == "GasList" ? "GapList" : table] =
        s.Value("SELECT COUNT(*) FROM " + table + " WHERE " + key + " >= 1000").value_or("none");
  }
  rows["GlassList sum"] = s.Value("SELECT TOTAL(AbsSol) FROM GlassList WHERE ParentID >= 1000").value_or("none");
  return rows;
}

}  // namespace

// Old libraries of many glazing systems upgrade whole, under the engine's usual lock limit: every
// row of every system is there at version 59, and no statement failed beyond those the small
// fixture of the same version sees fail.
TEST(SchemaUpgrade, LargeOldLibrariesUpgradeWhole) {
  ASSERT_EQ(fenrik::dao::DaoEngine::GetOption(fenrik::dao::dbMaxLocksPerFile), 9500);
  for (const int v : {23, 30, 33})
    for (const int systems : {150, 500, 2000, 5000}) {
      SCOPED_TRACE("version " + std::to_string(v) + ", " + std::to_string(systems) + " systems");
      TempFolder dir;
      WriteBsdfFile(dir.path);
      const fs::path file = dir.path / "old.db";
      upgradefixture::BuildOldDatabase(file, v);
      upgradefixture::AddGlazingSystems(file, v, systems);
      const auto before = SystemRows(file, v >= 24);
      ASSERT_EQ(before.at("GlzSys"), std::to_string(systems));
      ScriptedUserInterface ui;
      ScopedUserInterface scoped(ui);
      CommandLineMode mode(true);
      CF5Database db;
      try {
        db.Open(1, file.string(), false, false, "");
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      EXPECT_EQ(FailedStatements(db), ExpectedFailures(v));
      db.Close();
      EXPECT_EQ(Sqlite(file).Value("SELECT DBVersion FROM DBInfo"), "59");
      EXPECT_EQ(SystemRows(file, true), before);
      EXPECT_EQ(fenrik::dao::DaoEngine::GetOption(fenrik::dao::dbMaxLocksPerFile), 9500);
    }
}

// A step that the engine or the file fails (here: the lock limit lowered to one row as the
// step begins, which every later write passes) is not skipped: the upgrade fails, its message
// names the step, the statement and the cause, and the file is left byte for byte.
TEST(SchemaUpgrade, AStepTheEngineFailsFailsTheUpgradeByName) {
  using fenrik::dao::DaoEngine::GetOption;
  using fenrik::dao::DaoEngine::SetOption;
  using fenrik::dao::dbMaxLocksPerFile;
  struct Case {
    int gate;
    const char* step;
    const char* statement;  // a part of the statement named, "" when any
  };
  const Case cases[] = {
      {20, "failed at its step 20 (to version 24)", ""},
      {41, "failed at its step 41 (to version 45), in \"UPDATE Gap SET pressure = 101325", "UPDATE Gap"},
      {53, "failed at its step 53 (to version 59), in \"ALTER TABLE ShadingLayer ADD COLUMN OpticalOpenness",
       "OpticalOpenness"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("gate " + std::to_string(c.gate));
    TempFolder dir;
    WriteBsdfFile(dir.path);
    const fs::path file = dir.path / "old.db";
    upgradefixture::BuildOldDatabase(file, 21);
    const std::string before = FileBytes(file);
    ScriptedUserInterface ui;
    ScopedUserInterface scoped(ui);
    CommandLineMode mode(true);
    CF5Database::SetUpgradeGateHook([&](int gate) {
      if (gate == c.gate) SetOption(dbMaxLocksPerFile, 1);
    });
    CF5Database db;
    std::string said;
    std::int32_t code = 0;
    try {
      db.Open(1, file.string(), false, false, "");
      ADD_FAILURE() << "upgraded";
    } catch (const fenrik::dao::DaoException& e) {
      said = e.what();
      code = e.Code();
    }
    CF5Database::SetUpgradeGateHook(nullptr);
    db.Close();
    EXPECT_NE(said.find("The upgrade of " + file.string() + " from version 21 " + c.step), std::string::npos) << said;
    EXPECT_NE(said.find(c.statement), std::string::npos) << said;
    EXPECT_NE(said.find("File sharing lock count exceeded."), std::string::npos) << said;
    EXPECT_NE(said.find("The database was not changed."), std::string::npos) << said;
    EXPECT_EQ(code, 3052);
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_EQ(GetOption(dbMaxLocksPerFile), 9500);
    SetOption(dbMaxLocksPerFile, 9500);
  }
}

// Whatever statement writing a row the file fails or the database refuses (a table's rule, as a
// trigger refuses it), the upgrade fails, says so by its step, and the file is left as it was; a
// refused row statement used to be skipped, the upgrade going on with exit 0 and a column such as
// OpticalOpenness left Null.
TEST(SchemaUpgrade, AnUpgradeRefusedAtAnyStatementLeavesTheFileAsItWasAndSaysSo) {
  ScriptedUserInterface ui;
  ScopedUserInterface scoped(ui);
  CommandLineMode mode(true);
  TempFolder dir;
  WriteBsdfFile(dir.path);
  const fs::path original = dir.path / "original.db";
  const fs::path file = dir.path / "old.db";
  upgradefixture::BuildOldDatabase(original, 21);
  const std::vector<std::string> before = testing_support::SqliteDump(original);
  // Statement nth refused (0: none) with the error code given while the upgrade runs on a fresh
  // copy; the statements that wrote rows. The rule sits on the connection the upgrade will share.
  const auto upgrade = [&](int nth, int errorCode, bool& refused, std::string& text, std::string& said) {
    fs::copy_file(original, file, fs::copy_options::overwrite_existing);
    fenrik::dao::DaoDatabase holder;
    holder.Open(file.string());
    std::set<int> writing;
    CF5Database db;
    said.clear();
    {
      testing_support::RefusedStatement rule(holder.Connection()->Db());
      rule.Arm(nth, errorCode);
      try {
        db.Open(1, file.string(), false, false, "");
      } catch (const std::exception& e) {
        // What the failed upgrade left, and what it said, is what counts.
        said = e.what();
      }
      writing = rule.RowWritingStatements();
      refused = rule.Refused();
      text = rule.Text(nth);
    }
    EXPECT_EQ(holder.TransactionDepth(), 0) << "a transaction was left open";
    if (db.IsOpen()) db.Close();
    holder.Close();
    return writing;
  };
  bool refused = false;
  std::string text, said;
  const std::set<int> statements = upgrade(0, 0, refused, text, said);
  ASSERT_FALSE(statements.empty());
  {
    Sqlite s(file);
    ASSERT_EQ(s.Value("SELECT DBVersion FROM DBInfo"), "59");
  }
  for (const int errorCode : {SQLITE_IOERR, 0}) {
    SCOPED_TRACE(errorCode == 0 ? "refused by a table rule" : "failed by the file");
    for (int nth : statements) {
      upgrade(nth, errorCode, refused, text, said);
      SCOPED_TRACE("statement " + std::to_string(nth) + " of " + std::to_string(*statements.rbegin()) +
                   " refused: " + text);
      ASSERT_TRUE(refused);
      EXPECT_TRUE(testing_support::SqliteDump(file) == before);
      EXPECT_NE(said.find("The upgrade of " + file.string() + " from version 21 failed at its "), std::string::npos)
          << said;
      EXPECT_NE(said.find("The database was not changed."), std::string::npos) << said;
    }
  }
}
