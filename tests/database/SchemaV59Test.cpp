// The version-59 database as a new file gets it: tables, keys, column types, default and fixed
// rows and saved queries. Expected values are written down from what the program relies on,
// not read from the schema definitions.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "database/SchemaV59.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/DaoRecordset.h"

namespace fs = std::filesystem;
using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoFieldType;
using fenrik::dao::DaoQueryDef;

namespace {

// A folder of its own for each object: the process ID separates parallel runs and the counter
// separates objects within one run. The destructor deletes the folder with its contents, so
// declare a TempDir before the databases opened inside it; they are then destroyed, and closed,
// first. Pass it by reference, since a destroyed copy would delete the folder under the original.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("fenrik-schema-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempDir() {
        // The error_code overload reports a failed delete without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    static inline int counter = 0;
};

// Read-only look at the file as SQLite stores it.
class RawDb {
public:
    // Opening read-only never creates a file, so a wrong path throws here instead of giving an
    // empty database that would fail later in a less obvious way.
    explicit RawDb(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
    }
    ~RawDb() { sqlite3_close(db_); }

    // SQLite's plan for a statement, its detail lines joined.
    std::string Plan(const std::string& sql) {
        // EXPLAIN QUERY PLAN only describes how the statement would run, so it works on empty
        // tables. A statement that cannot be prepared leaves st null and the plan empty, which
        // fails a search for an index in it.
        std::string plan;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) plan += reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
        sqlite3_finalize(st);
        return plan;
    }

    // pk is 0 for a column outside the primary key, otherwise its position in the key counted from
    // 1.
    struct Column {
        std::string name, declType;
        int pk = 0;
    };
    std::vector<Column> Columns(const std::string& table) {
        std::vector<Column> cols;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT name, type, pk FROM pragma_table_info(?1)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            cols.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                            reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_int(st, 2)});
        sqlite3_finalize(st);
        return cols;
    }
    // Returns the key columns in key order, not in the order of the table's columns: with Index at
    // pk 2 declared before ParentID at pk 1, the result is ParentID, Index. The map sorts by
    // position to get this. Both a table without a declared key and a missing table give an empty
    // list.
    std::vector<std::string> Key(const std::string& table) {
        std::map<int, std::string> byPos;
        for (const auto& c : Columns(table))
            if (c.pk > 0) byPos[c.pk] = c.name;
        std::vector<std::string> key;
        for (auto& [p, n] : byPos) key.push_back(n);
        return key;
    }
    // The rows of table matching "col = value AND ..." (values bound).
    using Value = std::variant<std::monostate, long long, double, std::string>;
    // An empty where returns the whole table, and part of a key returns all rows sharing it, as
    // the counts of child rows with ParentID -1 use it.
    std::vector<std::map<std::string, Value>> Rows(const std::string& table,
                                                   const std::vector<std::pair<std::string, long long>>& where) {
        // For GapMixtures with ParentID 105 and Index 3 this builds SELECT * FROM "GapMixtures"
        // WHERE "ParentID" = ?1 AND "Index" = ?2. The quotes are needed because some names, such
        // as Index, are SQL keywords.
        std::string sql = "SELECT * FROM \"" + table + "\"";
        for (size_t i = 0; i < where.size(); ++i)
            sql += (i ? " AND \"" : " WHERE \"") + where[i].first + "\" = ?" + std::to_string(i + 1);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        // SQLite numbers parameters from 1, the vector from 0.
        for (size_t i = 0; i < where.size(); ++i) sqlite3_bind_int64(st, int(i + 1), where[i].second);
        std::vector<std::map<std::string, Value>> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::map<std::string, Value> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Starts as monostate and stays so for NULL. A blob also takes the default branch,
                // so it cannot be told from Null here.
                Value v;
                // This is the storage class of the single value, not the column's declared type,
                // so a whole number may arrive as an integer or as a float depending on the
                // column. Matches accepts both.
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER: v = (long long)sqlite3_column_int64(st, c); break;
                    case SQLITE_FLOAT: v = sqlite3_column_double(st, c); break;
                    case SQLITE_TEXT: v = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); break;
                    default: break;
                }
                row[sqlite3_column_name(st, c)] = v;
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }
    long long Count(const std::string& table) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, ("SELECT COUNT(*) FROM \"" + table + "\"").c_str(), -1, &st, nullptr);
        // COUNT without GROUP BY gives exactly one row, so one step is enough.
        sqlite3_step(st);
        long long n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }

private:
    sqlite3* db_ = nullptr;
};

// Passes false for overwriting, so a second call with the same folder throws. Use a new TempDir
// for each blank file.
fs::path MakeBlank(const TempDir& dir) {
    fs::path file = dir.path / "blank.db";
    fenrik::database::CreateBlankDatabase(file, false);
    return file;
}

// What the program expects of one row: which row (by its key) and a few of its values.
using Spot = std::variant<long long, double, std::string, std::nullptr_t>;
// The key must select exactly one row. Empty values mean that only the row's existence is checked,
// as for EnvCond -1, and an empty key works only for a table with a single row, as DBInfo has.
struct RowExpectation {
    std::string table;
    std::vector<std::pair<std::string, long long>> key;
    std::vector<std::pair<std::string, Spot>> values;
};

// An empty key states that the table declares no primary key, and it is compared like any other.
struct TableExpectation {
    std::string table;
    std::vector<std::string> key;
};

// Null matches only Null, and text matches only identical text. Nothing is converted between text
// and numbers, so the expected TiltChoice "0" fails if the column holds the number 0.
bool Matches(const RawDb::Value& got, const Spot& want) {
    if (std::holds_alternative<std::nullptr_t>(want)) return std::holds_alternative<std::monostate>(got);
    if (auto* s = std::get_if<std::string>(&want)) {
        auto* g = std::get_if<std::string>(&got);
        return g && *g == *s;
    }
    // Integers and floats are compared as doubles, so an expected 25 matches a stored 25.0. Text,
    // Null or a blob where a number is wanted is a mismatch.
    double w = std::holds_alternative<long long>(want) ? double(std::get<long long>(want)) : std::get<double>(want);
    double g;
    if (auto* i = std::get_if<long long>(&got)) g = double(*i);
    else if (auto* d = std::get_if<double>(&got)) g = *d;
    else return false;
    // The tolerance is relative above 1 and a fixed 1e-6 below it: 7.2e10 may differ by 72000,
    // 0.22 by 1e-6. That leaves room for values rounded to single precision, where 25.4 becomes
    // about 25.3999996, well within its allowance of 0.0000254.
    return std::fabs(g - w) <= 1e-6 * std::max(1.0, std::fabs(w));
}

// Text for failure messages. Strings are quoted so that the text '0' and the number 0 look
// different.
std::string Show(const RawDb::Value& v) {
    if (auto* i = std::get_if<long long>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    if (auto* s = std::get_if<std::string>(&v)) return "'" + *s + "'";
    return "Null";
}

}  // namespace

// Builds one blank file for the whole suite and shares it among the tests. The tests of this
// fixture only read it; a test that adds rows needs a file of its own, as the list query test has,
// or its result would depend on the order in which tests run.
class SchemaV59 : public ::testing::Test {
protected:
    // The folder has to exist before MakeBlank can put the file into it.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        file_ = MakeBlank(*dir_);
    }
    static void TearDownTestSuite() {
        // Deleting the TempDir removes the shared file as well. If the suite is repeated in the
        // same process, set-up makes a new folder, since the counter has moved on.
        delete dir_;
        dir_ = nullptr;
    }
    static inline TempDir* dir_ = nullptr;
    static inline fs::path file_;
};

// Every table with its key: the declared key of the tables the upgrade creates or rebuilds,
// none for the tables that are only ever searched by their recordsets' criteria.
TEST_F(SchemaV59, TablesAndKeys) {
    // The order of the names within a key counts, because SQLite can search a key only from its
    // leading columns: ParentID, Index, ChromicsIndex finds the rows of one parent, the reverse
    // order would not. A table that is in the file but not in this list does not fail the test.
    const std::vector<TableExpectation> expected = {
        {"Window", {"ID", "ChromicsIndex"}},
        {"WindowDeflectionResults", {"ID"}},
        {"Wintypes", {"ID"}},
        {"GlzSys", {"ID", "ChromicsIndex"}},
        {"GlzSysDeflectionResults", {"ID"}},
        {"GlzSysList", {"ParentID", "Index", "ChromicsIndex"}},
        {"GlassList", {"ParentID", "Index", "ChromicsIndex"}},
        {"GlassListDeflectionResults", {"ParentID", "Index"}},
        {"ShadeList", {"ParentID", "Index"}},
        {"GlassListAngularData", {"ParentID", "Index", "ChromicsIndex", "AngleIndex"}},
        {"GlzSysAngularData", {"ParentID", "ChromicsIndex", "AngleIndex"}},
        {"GlazingSystemScratch", {}},
        {"Glass", {"ID"}},
        {"GlazingProperties", {"GlazingID"}},
        {"SpectralData", {}},
        {"Chromogenics", {"ParentID", "Index"}},
        {"GlazingTypes", {"ID"}},
        {"FrittedGlass", {"ID"}},
        {"Gap", {"ID"}},
        {"GapList", {"ParentID", "Index"}},
        {"GapMixtures", {"ParentID", "Index"}},
        {"GapProperties", {"ID"}},
        {"VacuumGapPillar", {"ID"}},
        {"VacuumGapPillarGeometry", {"ID"}},
        {"frame", {"ID"}},
        {"FrameEdge", {}},
        {"FrameList", {}},
        {"divider", {"ID"}},
        {"DividerEdge", {}},
        {"DividerList", {}},
        {"FrameKaldeResults", {"ID"}},
        {"DividerKaldeResults", {"ID"}},
        {"EnvCond", {"ID"}},
        {"Conditions", {"ParentID", "Index"}},
        {"DeflectionInput", {"ID"}},
        {"DeflectionInputType", {"ID"}},
        {"DeflectionInputPressureTemp", {"ID"}},
        {"DeflectionInputMeasuredDeflection", {"ParentID", "Index"}},
        {"DeflectionLayerResults", {"ParentID", "Index"}},
        {"DeflectionGapResults", {"ParentID", "Index"}},
        {"Material", {"ID"}},
        {"HoneyCombCellular", {"ID"}},
        {"HoneyCombCellularGeometry", {"ID"}},
        {"ShadingLayer", {"ID"}},
        {"ShadeMaterial", {"ID"}},
        {"VenetianBlinds", {"ID"}},
        {"WovenShades", {"ID"}},
        {"PerforatedScreens", {"ID"}},
        {"PerforationGeometry", {"ID"}},
        {"LumivexRunInfo", {"ParentID", "Index"}},
        {"DBInfo", {}},
    };
    // The names come through the DAO layer and the keys from SQLite directly, so the test covers
    // what callers see as well as what is stored.
    DaoDatabase db;
    db.Open(file_.string(), false, true);
    std::vector<std::string> names = db.GetTableDefNames();
    db.Close();
    RawDb raw(file_);
    for (const auto& t : expected) {
        SCOPED_TRACE(t.table);
        bool found = false;
        // Table names compare without regard to case, as SQLite treats them. The key columns below
        // must match in exact spelling.
        for (const auto& n : names) found = found || sqlite3_stricmp(n.c_str(), t.table.c_str()) == 0;
        // Checked separately because a missing table also reads as having an empty key, which
        // would satisfy the entries that expect none.
        EXPECT_TRUE(found);
        EXPECT_EQ(raw.Key(t.table), t.key);
    }
}

// Column counts of the tables whose record classes bind every column, and the DAO types of
// columns whose type matters to readers (text widths, byte, bit, date, double, memo, binary).
TEST_F(SchemaV59, ColumnsAndTypes) {
    RawDb raw(file_);
    // The counts are exact, so adding or dropping a column means changing the number here together
    // with the record class that binds the table. A missing table counts as 0 columns and fails
    // too.
    const std::vector<std::pair<std::string, size_t>> counts = {
        {"Window", 30}, {"WindowDeflectionResults", 29}, {"GlzSys", 73}, {"GlzSysList", 15}, {"GlassList", 13},
        {"ShadeList", 14}, {"GlassListAngularData", 7}, {"GlzSysAngularData", 12}, {"GlazingSystemScratch", 23},
        {"Glass", 27}, {"GlazingProperties", 43}, {"SpectralData", 9}, {"Gap", 22}, {"GapList", 10},
        {"GapMixtures", 4}, {"GapProperties", 9}, {"VacuumGapPillar", 9}, {"frame", 20}, {"divider", 20},
        {"FrameEdge", 9}, {"FrameList", 9}, {"DividerEdge", 17}, {"DividerList", 11}, {"FrameKaldeResults", 7},
        {"EnvCond", 8}, {"Conditions", 22}, {"Material", 4}, {"ShadingLayer", 16}, {"ShadeMaterial", 36},
        {"VenetianBlinds", 10}, {"WovenShades", 7}, {"PerforatedScreens", 9}, {"FrittedGlass", 5},
        {"LumivexRunInfo", 20}, {"Chromogenics", 5}, {"DBInfo", 2}, {"Wintypes", 9},
    };
    for (const auto& [table, n] : counts) EXPECT_EQ(raw.Columns(table).size(), n) << table;

    struct TypeCase {
        std::string table, column;
        DaoFieldType type;
        int size;  // characters of a text column; 0: not checked
    };
    // DAO's Integer is 16 bits wide and its Long 32, so the two are not interchangeable:
    // ChromicsIndex is expected as Integer, the Index of GlassList as Long.
    const std::vector<TypeCase> types = {
        {"Window", "ID", DaoFieldType::Long, 0},
        {"Window", "ChromicsIndex", DaoFieldType::Integer, 0},
        {"Window", "Scratch", DaoFieldType::Byte, 0},
        {"Window", "Certification", DaoFieldType::Text, 50},
        {"Window", "Name", DaoFieldType::Text, 255},
        {"GlzSys", "Tdw-ISO", DaoFieldType::Single, 0},
        {"GlzSys", "Manufacturer", DaoFieldType::Text, 50},
        {"GlzSys", "ModelOptions", DaoFieldType::Integer, 0},
        {"GlassList", "Index", DaoFieldType::Long, 0},  // widened at version 57
        {"DeflectionLayerResults", "Index", DaoFieldType::Long, 0},
        {"Gap", "Vacuum", DaoFieldType::Boolean, 0},
        {"GlazingProperties", "Checksum_Date", DaoFieldType::Date, 0},
        {"GlazingProperties", "Precalc_Rfsol", DaoFieldType::Double, 0},
        {"GlazingProperties", "KORV_Checksum", DaoFieldType::Long, 0},
        {"ShadeMaterial", "Comment", DaoFieldType::Memo, 0},
        {"frame", "TemperatureProfile", DaoFieldType::LongBinary, 0},
        {"frame", "EdgeCorrelation", DaoFieldType::Integer, 0},
        {"ShadingLayer", "BSDFPath", DaoFieldType::Text, 255},
        {"Chromogenics", "PropertyType", DaoFieldType::Text, 50},
        {"Wintypes", "Active", DaoFieldType::Boolean, 0},
    };
    for (const auto& c : types) {
        SCOPED_TRACE(c.table + "." + c.column);
        std::optional<RawDb::Column> col;
        // Column names are compared with their exact case here, unlike the table names above.
        for (const auto& k : raw.Columns(c.table))
            if (k.name == c.column) col = k;
        // Has to come before col is dereferenced. As an ASSERT it ends the whole test, so the
        // columns listed after a missing one are not checked in that run.
        ASSERT_TRUE(col.has_value());
        // Turns the type text stored in the file back into a DAO type and width, so what is tested
        // is the declaration that readers of the file will find.
        const auto info = fenrik::dao::DaoTypeOfDeclared(col->declType);
        EXPECT_EQ(info.type, c.type) << col->declType;
        if (c.size) {
            EXPECT_EQ(info.size, c.size) << col->declType;
        }
    }
}

// Default records (ID -1) with their child rows (ParentID -1), the fixed lookup rows and the
// standard gases, with the values the upgrade steps give them.
TEST_F(SchemaV59, DefaultAndFixedRows) {
    // The UTF-8 bytes of a no-break space. The stored name of Material 1 has one between "Rubber"
    // and "(small strain)", and an ordinary space there would not match.
    const std::string nbsp = "\xC2\xA0";
    // Some rows depend on each other and have to change together. Gap 300 names pillar 1 in
    // PillarID, and its PillarTimestamp equals that pillar's Timestamp, 1394077868. Gap 105 has
    // nGasses 3, and its mixture row with Index 3 must exist. A true Boolean is stored as -1, as
    // in Vacuum of Gap 300, and the Percentage of a mixture is a fraction, 0.66 and not 66.
    const std::vector<RowExpectation> rows = {
        {"DBInfo", {}, {{"DBVersion", 59LL}}},
        {"Window", {{"ID", -1}, {"ChromicsIndex", 0}}, {{"NVisionAreas", 1LL}}},
        {"WindowDeflectionResults", {{"ID", -1}}, {}},
        {"GlzSys", {{"ID", -1}, {"ChromicsIndex", 0}}, {{"ModelOptions", 0LL}}},
        {"GlzSysDeflectionResults", {{"ID", -1}}, {}},
        {"GlzSysList", {{"ParentID", -1}, {"Index", 1}, {"ChromicsIndex", 0}}, {{"GlzSysID", 1LL}}},
        {"GlassList", {{"ParentID", -1}, {"Index", 1}, {"ChromicsIndex", 0}}, {{"ShadeFlag", 0LL}}},
        {"GlassListDeflectionResults", {{"ParentID", -1}, {"Index", 1}}, {}},
        {"Glass", {{"ID", -1}}, {{"Specularity", 0LL}}},
        {"ShadeMaterial", {{"ID", -1}}, {{"Specularity", 1LL}, {"Tsol1_s", 0LL}, {"MaterialID", 0LL}}},
        {"ShadingLayer", {{"ID", -1}},
         {{"Name", "Default"}, {"Type", 0LL}, {"ShadeMaterialID", 1LL}, {"ConvectionFactor", 1LL},
          {"OpticalOpenness", 0LL}}},
        {"VenetianBlinds", {{"ID", -1}},
         {{"SlatWidth", 25.4}, {"SlatSpacing", 25.4}, {"SlatTilt", 0LL}, {"nSegments", 5LL}, {"E1", 0.9},
          {"E2", 0.9}, {"TiltChoice", "0"}}},
        {"WovenShades", {{"ID", -1}},
         {{"ThreadDiameter", 1LL}, {"ThreadSpacing", 2LL}, {"ShadeThickness", 2LL}, {"E1", 0.9}}},
        {"PerforatedScreens", {{"ID", -1}},
         {{"DimX", 3.175}, {"DimY", 6.35}, {"SpacingX", 19.05}, {"SpacingY", 19.05}, {"Tir", 0LL}}},
        {"FrittedGlass", {{"ID", -1}},
         {{"SubstrateID", -1LL}, {"FritSpecularID", -1LL}, {"FritDiffuseID", -1LL}, {"FritCoverage", 0LL}}},
        {"VacuumGapPillar", {{"ID", -1}},
         {{"Name", "Default"}, {"Radius", 0.5}, {"Spacing", 25.4}, {"Conductivity", 999LL}, {"Timestamp", 0LL}}},
        {"VacuumGapPillar", {{"ID", 1}},
         {{"Name", "1.5 radius -- 30 spacing"}, {"Radius", 0.2}, {"Spacing", 30LL}, {"Manufacturer", "Generic"},
          {"Timestamp", 1394077868LL}}},
        {"DeflectionInput", {{"ID", -1}}, {{"InputType", 0LL}}},
        {"DeflectionInputPressureTemp", {{"ID", -1}},
         {{"TemperatureInitial", 25LL}, {"PressureInitial", 101325LL}, {"PressureAtmospheric", 101325LL}}},
        {"DeflectionInputMeasuredDeflection", {{"ParentID", -1}, {"Index", 1}}, {{"MeasuredDeflection", 0LL}}},
        {"DeflectionInputType", {{"ID", 2}}, {{"Name", "Deflected Gap Width"}}},
        {"Material", {{"ID", -1}}, {{"MaterialName", "Default"}, {"YoungsModulusE", 0LL}}},
        {"Material", {{"ID", 1}}, {{"MaterialName", "Rubber" + nbsp + "(small strain)"}, {"PoissonsRatio", 0.5}}},
        {"Material", {{"ID", 10}}, {{"MaterialName", "Glass (float)"}, {"YoungsModulusE", 7.2e10}, {"PoissonsRatio", 0.22}}},
        {"Material", {{"ID", 18}}, {{"MaterialName", "Plexiglass"}, {"YoungsModulusE", 2.2e9}}},
        {"GlazingTypes", {{"ID", 1}}, {{"Type", "Unknown"}}},
        {"GlazingTypes", {{"ID", 9}}, {{"Type", "Electrochromic"}}},
        {"GlazingTypes", {{"ID", 10}}, {{"Type", "Thermochromic"}}},
        {"PerforationGeometry", {{"ID", 1}}, {{"GeometryName", "Circular"}}},
        {"PerforationGeometry", {{"ID", 3}}, {{"GeometryName", "Rectangle"}}},
        {"VacuumGapPillarGeometry", {{"ID", 2}}, {{"GeometryName", "Elliptical"}}},
        {"HoneyCombCellularGeometry", {{"ID", 1}}, {{"Geometry", "Honeycomb, 1 cell thick"}}},
        {"Gap", {{"ID", -1}}, {{"ConductivityA", 2.873e-3}, {"MolecularWeight", 28.97}, {"Status", 256LL}}},
        {"Gap", {{"ID", 1}}, {{"ConductivityB", 7.76e-5}, {"CpA", 1002.737}, {"SpecificHeatRatio", 1.4}}},
        {"Gap", {{"ID", 2}}, {{"MolecularWeight", 39.948}, {"SpecificHeatRatio", 1.67}, {"Status", 256LL}}},
        {"Gap", {{"ID", 4}}, {{"ViscosityB", 7.414e-8}, {"CpA", 158.3397}}},
        {"Gap", {{"ID", 300}},
         {{"Name", "Vacuum-air P=0.001 (pr-1.5 ps-30)"}, {"Pressure", 0.1333224}, {"PillarID", 1LL},
          {"Vacuum", -1LL}, {"PillarTimestamp", 1394077868LL}}},
        {"Gap", {{"ID", 105}}, {{"nGasses", 3LL}, {"Vacuum", 0LL}, {"Pressure", 101325LL}}},
        {"Gap", {{"ID", 205}}, {{"Name", "Octofluorpropane"}, {"ConductivityA", -1.5785e-3}, {"CpC", 3.122e-3}}},
        {"GapMixtures", {{"ParentID", 105}, {"Index", 3}}, {{"GapID", 102LL}, {"Percentage", 0.66}}},
        {"GapMixtures", {{"ParentID", 107}, {"Index", 2}}, {{"GapID", 101LL}, {"Percentage", 0.90}}},
        {"Wintypes", {{"ID", 17}}, {{"Type", "Sliding Glass Door"}, {"Width", 2000LL}, {"Height", 2000LL}}},
        {"Wintypes", {{"ID", 102}}, {{"Type", "Custom Single Vision"}, {"LayoutID", 1LL}}},
        {"EnvCond", {{"ID", -1}}, {}},
        {"Conditions", {{"ParentID", -1}, {"Index", 3}}, {{"RadiationFlux", 0LL}}},
        {"Conditions", {{"ParentID", -1}, {"Index", 4}}, {{"AirSpeed", 2.75}}},
    };
    RawDb raw(file_);
    for (const auto& r : rows) {
        // Names the row in a failure message, for example "Gap ID=300", since one table can appear
        // many times in the list.
        std::string where;
        for (auto& [k, v] : r.key) where += " " + k + "=" + std::to_string(v);
        SCOPED_TRACE(r.table + where);
        const auto found = raw.Rows(r.table, r.key);
        // No row means that the default is missing, two or more that the key does not identify it.
        // It also guards the use of found[0] below.
        ASSERT_EQ(found.size(), 1u);
        for (const auto& [col, want] : r.values) {
            auto it = found[0].find(col);
            // Stops at a column that the table does not have, before the iterator is used. The
            // lookup respects case.
            ASSERT_NE(it, found[0].end()) << col;
            EXPECT_TRUE(Matches(it->second, want)) << col << " = " << Show(it->second);
        }
    }
    // Whole fixed lists.
    EXPECT_EQ(raw.Count("GlazingTypes"), 10);
    // The rows above are samples, while the totals catch an extra or lost row: for this table IDs
    // 1 and 3 are checked, and a fourth shape would fail only here.
    EXPECT_EQ(raw.Count("PerforationGeometry"), 3);
    EXPECT_EQ(raw.Count("VacuumGapPillarGeometry"), 4);
    EXPECT_EQ(raw.Count("DeflectionInputType"), 2);
    EXPECT_EQ(raw.Count("HoneyCombCellularGeometry"), 2);
    EXPECT_EQ(raw.Count("Material"), 19);
    EXPECT_EQ(raw.Count("DBInfo"), 1);
    // Only part of the key is given, so this counts all condition rows of the default record. The
    // list above checks just Index 3 and 4 of them.
    EXPECT_EQ(raw.Rows("Conditions", {{"ParentID", -1}}).size(), 4u);
    EXPECT_EQ(raw.Rows("FrameList", {{"ParentID", -1}}).size(), 4u);
}

// The saved queries: the eight that every open rewrites, with their exact text, and the ones
// the library lists read.
TEST_F(SchemaV59, SavedQueries) {
    DaoDatabase db;
    db.Open(file_.string(), false, true);
    DaoQueryDef qd(&db);
    // The same object is opened again for each further query, and GetSQL then has to return the
    // text of the latest one.
    qd.Open("WindowQuery");
    // The comparison is character for character, including the lower-case "as CR", the mixed
    // spelling of window and the closing semicolon. Even a change of spacing in the query has to
    // be repeated here.
    EXPECT_EQ(qd.GetSQL(),
              "SELECT window.ID AS ID, window.Name, Wintypes.Type, window.Width, window.Height, window.UvalWinter "
              "AS Ufactor, window.SHGC, window.Tvis, window.CI as CR, window.Timestamp, window.Status FROM window "
              "LEFT JOIN Wintypes ON window.WintypeID = Wintypes.ID WHERE window.ID>0 AND Window.ChromicsIndex=0 "
              "ORDER BY window.ID;");
    qd.Open("qryF5_GlazingProperties");
    EXPECT_EQ(qd.GetSQL(), "SELECT * from GlazingProperties;");
    qd.Open("shadematerialquery");  // names compare without case
    // Searching for a column together with its neighbour pins the order of the two, here Tsol1_d
    // directly after SpectralData, without fixing the rest of the text.
    EXPECT_NE(qd.GetSQL().find("ShadeMaterial.SpectralData, ShadeMaterial.Tsol1_d,"), std::string::npos);
    EXPECT_NE(qd.GetSQL().find("ShadeMaterial.Rvis2_d, ShadeMaterial.Tsol1_s,"), std::string::npos);
    qd.Close();
    // Only the presence of these is checked; their results are tested on a populated file in
    // ListQueriesSelectWhatTheListsShow.
    for (const char* name : {"WindowQuery", "GlzSysQuery", "FrameQuery", "GlassQuery", "qryF5_GlazingProperties",
                             "qryF7_GlazingProperties", "ShadeQuery", "ShadeMaterialQuery", "GapQuery",
                             "EnvCondQuery", "DividerQuery", "WindowTypeQuery"})
        EXPECT_TRUE(db.HasQueryDef(name)) << name;
}

// A layer's spectra are read by GlazingID and AngleIndex, a window's frame and divider sections by
// ParentID and Index: none of these may scan every window's or layer's rows.
TEST_F(SchemaV59, LookupsOfOneLayerOrWindowAreFoundByIndex) {
    // SpectralData, FrameList and DividerList declare no primary key, so a search by these columns
    // can avoid a full scan only through a separate index. The ID 7 does not need to exist,
    // because the statements are planned and not run.
    RawDb raw(file_);
    for (const char* select : {"SELECT * FROM SpectralData WHERE GlazingID = 7 AND AngleIndex = 1 ORDER BY WavelengthIndex",
                               "SELECT * FROM FrameList WHERE ParentID = 7 AND \"Index\" = 2 ORDER BY rowid",
                               "SELECT * FROM DividerList WHERE ParentID = 7 AND \"Index\" = 1 ORDER BY rowid",
                               "SELECT * FROM FrameList WHERE ParentID = 7 AND \"Index\" IN (1, 2, 3) ORDER BY rowid"}) {
        const std::string plan = raw.Plan(select);
        // A full scan in rowid order would spare SQLite the sort for ORDER BY rowid, so the test
        // makes sure that the index is still preferred. The plan is printed on failure to show
        // what was chosen.
        EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << select << ": " << plan;
    }
}

// Each built-in gas mixture stores its own molecular weight: the mole-fraction weighted mean of
// its components' weights (air 28.97, argon 39.948, krypton 83.8).
TEST_F(SchemaV59, GasMixturesStoreTheirMixturesMolecularWeight) {
    DaoDatabase db;
    db.Open(file_.string());
    fenrik::dao::DaoRecordset mixtures(&db);
    // nGasses above 0 picks out the mixtures, such as Gap 105 with its 3 components.
    mixtures.Open(fenrik::dao::dbOpenSnapshot, "SELECT ID, MolecularWeight FROM Gap WHERE nGasses > 0");
    int seen = 0;
    for (; !mixtures.IsEOF(); mixtures.MoveNext(), ++seen) {
        const long long id = mixtures.GetFieldValue(0).AsInt64();
        fenrik::dao::DaoRecordset parts(&db);
        // Joins each component row to its gas, so that the share and the weight come from the same
        // record. The components are found by the mixture's ID in ParentID.
        parts.Open(fenrik::dao::dbOpenSnapshot,
                   "SELECT GapMixtures.Percentage, Gap.MolecularWeight FROM GapMixtures INNER JOIN Gap ON Gap.ID = "
                   "GapMixtures.GapID WHERE GapMixtures.ParentID = " + std::to_string(id));
        double shares = 0, weighted = 0;
        for (; !parts.IsEOF(); parts.MoveNext()) {
            shares += parts.GetFieldValue(0).AsDouble();
            weighted += parts.GetFieldValue(0).AsDouble() * parts.GetFieldValue(1).AsDouble();
        }
        // A mixture without component rows would otherwise divide by zero below.
        ASSERT_GT(shares, 0.0) << id;
        // Dividing by the sum of the shares gives a true mean even if they do not add up to
        // exactly 1. Shares of 0.1 air and 0.9 argon, for example, give 2.897 + 35.9532 = 38.8502.
        // A mixture that merely carried the weight of one of its gases would fail.
        EXPECT_NEAR(mixtures.GetFieldValue(1).AsDouble(), weighted / shares, 1e-3) << id;
    }
    // Fails if the query finds no mixtures, in which case the loop would have checked nothing.
    // Adding a built-in mixture means raising this number.
    EXPECT_EQ(seen, 4);
}

TEST(BlankDatabase, RefusesAnExistingFileUnlessAsked) {
    TempDir dir;
    const fs::path file = dir.path / "lib.db";
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        // Exactly 7 bytes with no line end, the size expected after the refusal. The content is
        // not a database, so the later overwrite cannot depend on reading the old file.
        std::fputs("keep me", f);
        std::fclose(f);
    }
    // The exception type matters here: a refusal is a std::runtime_error or derived from it.
    EXPECT_THROW(fenrik::database::CreateBlankDatabase(file, false), std::runtime_error);
    EXPECT_EQ(fs::file_size(file), 7u);  // untouched

    fenrik::database::CreateBlankDatabase(file, true);
    RawDb raw(file);
    EXPECT_EQ(raw.Count("DBInfo"), 1);
    // No temporary file is left beside it.
    int entries = 0;
    // Adds 1 for each regular file, so lib.db alone gives 1. The iterator does not descend into
    // subfolders.
    for (auto& e : fs::directory_iterator(dir.path)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST(BlankDatabase, MissingFolderFailsCleanly) {
    TempDir dir;
    // Any exception type is accepted, as only the failure itself matters here.
    EXPECT_ANY_THROW(fenrik::database::CreateBlankDatabase(dir.path / "no" / "such" / "lib.db", false));
    // Tests the topmost missing folder, so even a partly created path would be noticed.
    EXPECT_FALSE(fs::exists(dir.path / "no"));
}

namespace {

// Reads the first column of each row, so the query has to return its ID there; callers pass the
// name of a saved query. The order of the rows is kept, which means that comparing with a fixed
// vector checks the sorting too.
std::vector<long long> Ids(DaoDatabase& db, const std::string& query) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, query);
    std::vector<long long> ids;
    for (; !rs.IsEOF(); rs.MoveNext()) ids.push_back(rs.GetFieldValue(0).AsInt64());
    rs.Close();
    return ids;
}

}  // namespace

// The list queries over a populated database: only positive IDs, only the base state of
// glazing systems and windows, and no glass layer that is a chromogenic state of another.
TEST(SchemaV59Queries, ListQueriesSelectWhatTheListsShow) {
    TempDir dir;
    // A separate file, because the rows inserted below must not reach the one shared by the
    // SchemaV59 fixture.
    const fs::path file = MakeBlank(dir);
    DaoDatabase db;
    db.Open(file.string());
    // Glass 5 and 6 are tied to glazings 10 and 11 through NFRC_ID. Chromogenics lists 10 as its
    // own state 0 and 11 as state 1 of 10, which makes glass 6 a state of glass 5. Glass 8 has no
    // GlazingProperties row at all. GlzSys 3 and Window 4 exist both as base (ChromicsIndex 0) and
    // as a further state.
    for (const char* sql : {
             "INSERT INTO Glass (ID, Name) VALUES (5, 'parent')",
             "INSERT INTO Glass (ID, Name) VALUES (6, 'state of 5')",
             "INSERT INTO Glass (ID, Name) VALUES (8, 'no optical data')",
             "INSERT INTO GlazingProperties (GlazingID, NFRC_ID, GlazingTypeID) VALUES (10, 5, 9)",
             "INSERT INTO GlazingProperties (GlazingID, NFRC_ID, GlazingTypeID) VALUES (11, 6, 9)",
             "INSERT INTO Chromogenics (ParentID, [Index], GlzID) VALUES (10, 0, 10)",
             "INSERT INTO Chromogenics (ParentID, [Index], GlzID) VALUES (10, 1, 11)",
             "INSERT INTO GlzSys (ID, ChromicsIndex, Name) VALUES (3, 0, 'base')",
             "INSERT INTO GlzSys (ID, ChromicsIndex, Name) VALUES (3, 1, 'state')",
             "INSERT INTO [Window] (ID, ChromicsIndex, Name, WintypeID) VALUES (4, 0, 'base', 17)",
             "INSERT INTO [Window] (ID, ChromicsIndex, Name, WintypeID) VALUES (4, 2, 'state', 17)",
             "INSERT INTO EnvCond (ID, Name) VALUES (2, 'summer')",
             "INSERT INTO divider (ID, Name) VALUES (9, 'muntin')",
         })
        db.Execute(sql, fenrik::dao::dbFailOnError);

    // 6 is left out as a state of 5, while 5 stays although it is listed as its own state 0. 8 has
    // to appear too, so the query may not require a GlazingProperties row.
    EXPECT_EQ(Ids(db, "GlassQuery"), (std::vector<long long>{5, 8}));
    // Without the filter on ChromicsIndex this would be 3, 3.
    EXPECT_EQ(Ids(db, "GlzSysQuery"), (std::vector<long long>{3}));
    EXPECT_EQ(Ids(db, "WindowQuery"), (std::vector<long long>{4}));
    EXPECT_EQ(Ids(db, "EnvCondQuery"), (std::vector<long long>{2}));
    EXPECT_EQ(Ids(db, "DividerQuery"), (std::vector<long long>{9}));
    // Nothing was inserted into Wintypes, so these are rows that the blank file itself brings
    // along.
    EXPECT_EQ(Ids(db, "WindowTypeQuery"), (std::vector<long long>{17, 18, 100, 101, 102}));
    // The default records (ID -1) are hidden from every list.
    for (const char* q : {"FrameQuery", "ShadeQuery", "ShadeMaterialQuery"}) EXPECT_TRUE(Ids(db, q).empty()) << q;
    EXPECT_EQ(Ids(db, "GapQuery"), std::vector<long long>{});  // GapProperties is filled at open

    // Every list query ends with Timestamp and Status (ShadeQuery: Status, Timestamp).
    for (const char* q : {"WindowQuery", "GlzSysQuery", "FrameQuery", "GlassQuery", "ShadeMaterialQuery",
                          "GapQuery", "EnvCondQuery", "DividerQuery", "WindowTypeQuery"}) {
        fenrik::dao::DaoRecordset rs(&db);
        // The field names belong to the query and not to a row, so lists that are empty here, such
        // as GapQuery, can be checked as well.
        rs.Open(fenrik::dao::dbOpenSnapshot, q);
        const int n = rs.GetFieldCount();
        // Keeps n - 2 a valid position and makes sure that at least one column stands before the
        // two closing ones.
        ASSERT_GE(n, 3) << q;
        EXPECT_EQ(rs.GetFieldInfo(n - 2).name, "Timestamp") << q;
        EXPECT_EQ(rs.GetFieldInfo(n - 1).name, "Status") << q;
    }
    // The environmental-conditions list shows the four temperatures and the solar flux of the
    // record's condition rows.
    db.Execute("INSERT INTO Conditions (ParentID, [Index], T, RadiationFlux) VALUES (2, 1, 21, 0)", fenrik::dao::dbFailOnError);
    // Only Index 1 and 4 get rows for record 2. The first has a flux of 0 and this one 783, so the
    // value shown by the list reveals which row it was taken from.
    db.Execute("INSERT INTO Conditions (ParentID, [Index], T, RadiationFlux) VALUES (2, 4, 32, 783)", fenrik::dao::dbFailOnError);
    fenrik::dao::DaoRecordset env(&db);
    env.Open(fenrik::dao::dbOpenSnapshot, "EnvCondQuery");
    // EnvCond 2 is the only record listed, so the first row is the one to check. Reading fields
    // past the end would make the checks below meaningless.
    ASSERT_FALSE(env.IsEOF());
    // The temperature of condition Index n stands in column n + 1: Index 1 in column 2, Index 4 in
    // column 5.
    EXPECT_EQ(env.GetFieldValue(2).AsDouble(), 21.0);
    // Index 2 has no row, and the list has to show Null for it, not 0, and still keep the record.
    EXPECT_TRUE(env.GetFieldValue(3).IsNull());
    EXPECT_EQ(env.GetFieldValue(5).AsDouble(), 32.0);
    // The flux of Index 4. Taking it from Index 1 would give 0.
    EXPECT_EQ(env.GetFieldValue(6).AsDouble(), 783.0);
}
