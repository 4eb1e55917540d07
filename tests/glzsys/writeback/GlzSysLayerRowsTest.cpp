// The keyed write of a state's result columns and its layer and gap rows against the recordsets'
// write: two copies of one system, each row set up alike, one written each way (outside a
// transaction and inside one); every column of every row must then hold the same storage class and
// bytes, the layers' AbsSol read back the same floats, and the system's recordset show the same
// fields and members.
#include "glzsys/writeback/GlzSysLayerRows.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../GlzSysLibraryFixture.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/ShadingLayerSource.h"
#include "glzsys/records/F4GlzSysRecord.h"
#include "libraries/GapRS.h"
#include "platform/dao/DaoConnection.h"
#include "platform/dao/DaoVariant.h"

using namespace glzsystest;

namespace {

// One column value as the file holds it: storage class and bytes.
struct Stored {
  int type = SQLITE_NULL;
  std::string bytes;
  // Both parts must match, so the integer 3 and the real 3.0 differ, and so do 0.0 and -0.0, whose
  // bytes are unequal although they compare equal as numbers.
  bool operator==(const Stored&) const = default;
};

// One system to write and what is expected of the keyed write. The members have defaults from t1
// on, so a case names just what it changes; the order of the members matters to the cases that are
// filled by position.
struct Case {
  const char* name;
  int layers;
  int state;  // the GlzSys row's ChromicsIndex that is written
  // Rows of the system, $ standing for its ID (raw SQL, so that any storage class can be stored).
  std::vector<std::string> rows;
  bool keyed;  // whether the keyed write takes the rows (else it leaves them to the recordsets)
  // The record's layer results: (T1Uval, T2Uval, AbsSol, Keff) of layer 1; the others derive.
  float t1 = 280.0f, t2 = 281.0f, abs = 0.1f, keff = 0.5f;
  // The GlzSys row: columns set on it before the write ("" for none), and whether the keyed write
  // takes it.
  std::string glzsys = "";
  // False does not mean the row stays unwritten: it must still end up equal to the recordsets' row
  // after the one call, so WriteResultColumns has to fall back by itself. Layer rows work
  // differently, a refusal there leaves them to a second call.
  bool rowKeyed = true;
  // The record's SHGC, Tsol and Tvis, its Status and EnvTimestamp.
  float shgc = 0.42f, tsol = 0.35f, tvis = 0.61f;
  int status = 0, envTimestamp = kEnvTimestamp;
  // Run after the system's recordset has read its row, before the write ("" for nothing).
  std::string between = "";
};

// GoogleTest picks this up to print the parameter; without it a failing case would be shown as raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The rest is pasted in as SQL for Flip, GlassTimestamp and ShadeFlag, which is how a case stores
// text, a real number or NULL there. Index counts from 1.
std::string Layer(int index, int state, int id, const std::string& rest = "0, 1011, 0") {
  return "INSERT INTO GlassList (ParentID, \"Index\", ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag) VALUES ($, " +
         std::to_string(index) + ", " + std::to_string(state) + ", " + std::to_string(id) + ", " + rest + ")";
}
// Gap rows carry no ChromicsIndex, so the same rows serve whichever state is written.
std::string Gap(int index, const std::string& thickness = "12.0") {
  return "INSERT INTO GapList (ParentID, \"Index\", ID, GasTimestamp, Thickness, Ventilated) VALUES ($, " +
         std::to_string(index) + ", 1, 5, " + thickness + ", 0)";
}

// The limits differ between the tables: the largest float and a negative zero are taken in a layer
// row but refused in the GlzSys row, while denormals are taken in both. Stored values can also
// cause a refusal, even in columns that are not written: 70000 lies beyond a 16-bit integer's
// 32767, and the text 'nan' would be read as a number that is none.
const Case kCases[] = {
    {"states 2 and -1 beside 0, state 2 written", 3, 2,
     {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Layer(3, 0, kClear3), Layer(3, 2, kLowE), Layer(1, 2, kLowE),
      Layer(2, 2, kLowE), Layer(1, -1, kClear6), Layer(2, -1, kClear6), Layer(3, -1, kClear6), Gap(1), Gap(2)},
     true},
    {"the second gap row missing", 3, 0,
     {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Layer(3, 0, kClear3), Gap(1)}, true},
    {"the second layer row missing: the rows after it stay", 3, 0,
     {Layer(1, 0, kClear3), Layer(3, 0, kClear3), Gap(1), Gap(2)}, true},
    {"text, a real number and NULL in columns not written", 2, 0,
     {Layer(1, 0, kClear3, "'flipped', 12.5, NULL"), Layer(2, 0, kClear3, "NULL, NULL, 0"), Gap(1, "'wide'")}, true},
    {"text and integers over the written columns", 2, 0,
     {"INSERT INTO GlassList (ParentID, \"Index\", ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag, AbsSol, T1Uval, "
      "Keff) VALUES ($, 1, 0, 11, 0, 'stamp', 0, 'absorbs', 3, X'01')",
      Layer(2, 0, kClear3),
      "INSERT INTO GapList (ParentID, \"Index\", ID, GasTimestamp, Keff, Keff_NoPillar) VALUES ($, 1, 1, 'old', 'k', 7)"},
     true},
    {"an indoor shading layer keeps its glass stamp", 2, 0,
     {Layer(1, 0, kClear3), Layer(2, 0, 900, "0, 1900, 1"), Gap(1),
      "INSERT INTO ShadeList (ParentID, \"Index\", ID, ShadeTimestamp, ShadeMaterialTimestamp, At, Ab, Ar, Al, Flip) "
      "VALUES ($, 2, 900, 0, 0, 0, 0, 0, 0, 0)"},
     true},
    {"the largest float, a denormal and a negative zero", 2, 0,
     {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1)}, true, FLT_MAX, 1.0e-40f, -0.0f,
     std::numeric_limits<float>::denorm_min()},
    {"a whole number no member holds", 2, 0,
     {Layer(1, 0, kClear3, "70000, 1011, 0"), Layer(2, 0, kClear3), Gap(1)}, false},
    {"a text that reads as NaN", 2, 0, {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1, "'nan'")}, false},
    {.name = "shade flags, a flip and a gap's flag stored as real numbers", .layers = 3, .state = 0,
     .rows = {Layer(1, 0, kClear3, "2.5, 1011, 0.4"), Layer(2, 0, 900, "0, 1900, 0.6"), Layer(3, 0, kClear3, "0, 1011, -0.5"),
              Gap(1), "INSERT INTO GapList (ParentID, \"Index\", ID, GasTimestamp, Thickness, Ventilated) VALUES ($, 2, 1, 5, 6, 0.75)",
              "INSERT INTO ShadeList (ParentID, \"Index\", ID, ShadeTimestamp, ShadeMaterialTimestamp, At, Ab, Ar, Al, Flip) "
              "VALUES ($, 2, 900, 0, 0, 0, 0, 0, 0, 0)"},
     .keyed = true},
    {.name = "a layer row whose Index is text, and a gap row whose Index is a blob", .layers = 2, .state = 0,
     .rows = {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1),
              "INSERT INTO GlassList (ParentID, \"Index\", ChromicsIndex, ID, ShadeFlag) VALUES ($, 'two', 0, 11, 0)",
              "INSERT INTO GapList (ParentID, \"Index\", ID, GasTimestamp) VALUES ($, X'01', 1, 5)"},
     .keyed = true},
    {.name = "the row of state 2 beside rows of states 0 and -1", .layers = 2, .state = 2,
     .rows = {"INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, Tsol, Status) VALUES ($, 0, 'Base', 2, 0.5, 16)",
              "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, Tsol, SHGC) VALUES ($, -1, 'Extra', 2, 0.25, 7)",
              Layer(1, 0, kClear3), Layer(2, 0, kClear3), Layer(1, 2, kLowE), Layer(2, 2, kLowE), Gap(1)},
     .keyed = true, .status = 0x400, .envTimestamp = 1600},
    {.name = "text, integers and NULLs in the row's columns", .layers = 2, .state = 0,
     .rows = {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1)}, .keyed = true,
     .glzsys = "Tsol = 'clear', Keff = 3, SHGC = NULL, Status = NULL, Tilt = 'steep', Comment = NULL, Name = NULL, "
               "Height = 1200, Width = NULL, Tvis = X'00'"},
    {.name = "denormals in the row's results", .layers = 2, .state = 0,
     .rows = {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1)}, .keyed = true,
     .tsol = 1.0e-40f, .tvis = std::numeric_limits<float>::denorm_min()},
    {.name = "the largest float in the row's results", .layers = 2, .state = 0,
     .rows = {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1)}, .keyed = true, .rowKeyed = false, .shgc = FLT_MAX},
    {.name = "a negative zero in the row's results", .layers = 2, .state = 0,
     .rows = {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1)}, .keyed = true, .rowKeyed = false, .tvis = -0.0f},
    {.name = "a whole number the row's member does not hold", .layers = 2, .state = 0,
     .rows = {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1)}, .keyed = true, .glzsys = "ModelOptions = 70000",
     .rowKeyed = false},
    {.name = "a text that reads as NaN in a column of the row not written", .layers = 2, .state = 0,
     .rows = {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1)}, .keyed = true, .glzsys = "Tilt = 'nan'",
     .rowKeyed = false},
    {.name = "the row changed after it was read", .layers = 2, .state = 0,
     .rows = {Layer(1, 0, kClear3), Layer(2, 0, kClear3), Gap(1)}, .keyed = true,
     .between = "UPDATE GlzSys SET Name = 'Renamed', Tilt = 45, Comment = NULL, Tsol = 0.9 WHERE ID = $"},
    {.name = "a chromogenic system's state 1", .layers = 2, .state = 1,
     .rows = {"INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, ModelOptions) VALUES ($, 0, 'Base', 2, 2)",
              "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, ModelOptions) VALUES ($, 2, 'State 2', 2, 2)",
              Layer(1, 0, kClear3), Layer(2, 0, kChromic), Layer(1, 1, kClear3), Layer(2, 1, kChromic + 1),
              Layer(1, 2, kClear3), Layer(2, 2, kChromic + 2), Gap(1)},
     .keyed = true, .glzsys = "ModelOptions = 2", .status = 0x800},
    {.name = "an outdoor shading layer", .layers = 2, .state = 0,
     .rows = {Layer(1, 0, 901, "0, 1901, 1"), Layer(2, 0, kClear3), Gap(1),
              "INSERT INTO ShadeList (ParentID, \"Index\", ID, ShadeTimestamp, ShadeMaterialTimestamp, At, Ab, Ar, Al, "
              "Flip) VALUES ($, 1, 901, 3, 4, 0, 0, 0, 0, 0)"},
     .keyed = true, .glzsys = "Tsol = 0.1"},
};

// Record makes the results, Write stores them in one of the two ways and notes how the recordset
// looks afterwards, and Rows reads the tables with plain SQLite calls, so the comparison of the
// stored values does not pass through the recordsets under test.
class GlzSysLayerRowsTest : public GlzSysLibraryFixture, public ::testing::WithParamInterface<Case> {
 protected:
  // The raw handle of the library's own connection, so what is read and written through it belongs
  // to the transaction open there.
  sqlite3* Db() { return lib.db.Connection()->Db(); }
  // ASSERT_EQ needs a function that returns void, and a failure leaves only Exec: the calling test
  // goes on.
  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
  }
  // Every column but the system's ID of the system's rows of table, in key order.
  std::vector<std::vector<Stored>> Rows(const std::string& table, int id) {
    std::vector<std::vector<Stored>> rows;
    sqlite3_stmt* st = nullptr;
    // Only the system's own key is left out, since it has to differ between the two copies. In the
    // three other tables ID is an ordinary column and is compared.
    const char* key = table == "GlzSys" ? "ID" : "ParentID";
    // The order must be the same for both copies because rows are paired by position. GlassList
    // needs ChromicsIndex as well, as layers of different states share an Index; the quotes are
    // there because INDEX is an SQL keyword.
    const std::string sql = "SELECT * FROM " + table + " WHERE " + key + "=" + std::to_string(id) + " ORDER BY " +
                            (table == "GlzSys" ? "ChromicsIndex" : "\"Index\"") + (table == "GlassList" ? ", ChromicsIndex" : "");
    EXPECT_EQ(sqlite3_prepare_v2(Db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    // If the prepare failed, st is null, the first step returns an error code and the result is
    // empty; the expectation above has already recorded the failure.
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<Stored> row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (std::strcmp(sqlite3_column_name(st, c), key) == 0) continue;
        Stored v;
        // The type is asked before any value is fetched, because SQLite leaves it undefined once
        // an accessor has converted the value.
        v.type = sqlite3_column_type(st, c);
        if (v.type == SQLITE_INTEGER) {
          const sqlite3_int64 i = sqlite3_column_int64(st, c);
          v.bytes.assign(reinterpret_cast<const char*>(&i), sizeof i);
        } else if (v.type == SQLITE_FLOAT) {
          const double d = sqlite3_column_double(st, c);
          v.bytes.assign(reinterpret_cast<const char*>(&d), sizeof d);
        } else if (v.type != SQLITE_NULL) {
          // The length comes from SQLite and not from a terminator, so the blob X'00' counts as
          // one byte and not as an empty value.
          v.bytes.assign(static_cast<const char*>(sqlite3_column_blob(st, c)), static_cast<size_t>(sqlite3_column_bytes(st, c)));
        }
        row.push_back(std::move(v));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  // Values differ from layer to layer so that a result written to the wrong row shows up: layer 1
  // has T1SHGC 300.25 and timestamp 5000, layer 2 has 301.25 and 5001. Only the first layer takes
  // the case's own values. Whatever is not set here stays zero.
  static F4GlzSysRecord Record(const Case& c) {
    F4GlzSysRecord r{};
    r.NLayers = c.layers;
    for (int i = 0; i < c.layers; ++i) {
      auto& l = r.LayerResults[static_cast<size_t>(i)];
      const float k = static_cast<float>(i);
      l.T1Uval = i == 0 ? c.t1 : 290.0f + k;
      l.T2Uval = i == 0 ? c.t2 : 290.5f + k;
      l.T1SHGC = 300.25f + k;
      l.T2SHGC = 300.75f + k;
      l.AbsSol = i == 0 ? c.abs : 0.05f * k;
      l.Keff = i == 0 ? c.keff : 0.9f;
      r.LayerTimestamp[static_cast<size_t>(i)] = 5000 + i;
      r.ShadeGapKeffConv[static_cast<size_t>(i)] = 0.01f * k;
    }
    // One gap fewer than layers; written as g + 1 < layers, the loop does nothing for one layer or
    // none.
    for (int g = 0; g + 1 < c.layers; ++g) {
      r.GapTimestamp[static_cast<size_t>(g)] = 6000 + g;
      // The default Keff of 0.5 gives about 0.025 here, while the smallest denormal times 0.05
      // rounds to zero.
      r.GapKeff[static_cast<size_t>(g)] = g == 0 ? c.keff * 0.05f : 0.03f;
      r.GapKeffNoPillar[static_cast<size_t>(g)] = 0.0251f + 0.001f * static_cast<float>(g);
    }
    r.SHGC = c.shgc;
    r.Tsol = c.tsol;
    r.Tvis = c.tvis;
    r.Keff = 0.0312f;
    r.UvalCenterWinter = 2.75f;
    r.Status = static_cast<std::int16_t>(c.status);
    r.Timestamp = 7000;
    r.EnvTimestamp = c.envTimestamp;
    r.Cielab[5] = -3.5f;
    r.ShadeEmisRatioOut = 0.8f;
    r.ShadeHcRatioOut = 0.9f;
    r.HcWithoutShadeOut = 4.5f;
    r.ShadeEmisRatioIn = 0.6f;
    r.ShadeHcRatioIn = 0.7f;
    r.HcWithoutShadeIn = 3.5f;
    return r;
  }

  // What one call of Write leaves behind, apart from the rows in the file.
  struct Written {
    bool threw = false;
    // Stays false for a write through the sets, and also when the keyed write throws before it
    // returns.
    bool keyed = false;
    bool rowKeyed = false;
    std::vector<float> abs;
    // the system's recordset after the write: its fields but ID (kind and bytes), members and
    // their flags
    std::vector<std::string> fields, members;
  };
  // A value's kind and bytes.
  static std::string Bytes(const fenrik::dao::DaoVariant& v) {
    // The kind leads, so a Single and a Double holding the same number do not compare equal. A
    // Null is this one byte alone.
    std::string b(1, static_cast<char>(v.GetKind()));
    const double d = v.RawDouble();
    const std::int64_t i = v.RawInt();
    switch (v.GetKind()) {
      case fenrik::dao::DaoVariant::Kind::Null: break;
      case fenrik::dao::DaoVariant::Kind::Single: case fenrik::dao::DaoVariant::Kind::Double:
      case fenrik::dao::DaoVariant::Kind::Date: b.append(reinterpret_cast<const char*>(&d), sizeof d); break;
      case fenrik::dao::DaoVariant::Kind::Text: case fenrik::dao::DaoVariant::Kind::Binary: b += v.RawText(); break;
      default: b.append(reinterpret_cast<const char*>(&i), sizeof i); break;
    }
    return b;
  }
  // Takes the member's memory as it is, so it suits plain numbers only. Name and Comment are
  // passed as strings in Write, since a string object's memory may hold an address. For a
  // DaoVariant the overload above is preferred.
  template <class T>
  static std::string Bytes(const T& member) {
    return std::string(reinterpret_cast<const char*>(&member), sizeof member);
  }
  // The row's result columns, then its layer and gap rows, as the write-back writes them; between
  // runs after the set read the row.
  Written Write(int id, int state, const F4GlzSysRecord& r, bool keyed, const std::string& between = "") {
    Written w;
    CGlzSysRS rs;
    rs.Open();
    EXPECT_TRUE(rs.FindID(id, state));
    // By now the set holds the row as it was, so a change made here tests that neither way of
    // writing relies on its copy in a different manner from the other.
    if (!between.empty()) lib.Run(Replace(between, id));
    // An exception is recorded and not passed on, so that the test can require both ways to throw
    // or neither.
    try {
      // The result columns go first and the layer and gap rows after them, both taking the system
      // from the row rs stands on. A throw here skips the layer rows.
      w.rowKeyed = glzsys_writeback::WriteResultColumns(rs, r, keyed);
      if (keyed) w.keyed = glzsys_writeback::WriteLayerRowsKeyed(rs, r, &w.abs);
      else glzsys_writeback::WriteLayerRowsThroughSets(rs, r, &w.abs);
    } catch (const fenrik::dao::DaoException&) {
      w.threw = true;
    }
    // Runs after a throw too, so the state of the set after a failed write is compared as well.
    for (int f = 0; f < rs.GetFieldCount(); ++f)
      if (rs.GetFieldInfo(f).name != "ID") w.fields.push_back(rs.GetFieldInfo(f).name + "=" + Bytes(rs.GetFieldValue(f)));
    w.members = {Bytes(rs.m_ChromicsIndex), Bytes(rs.m_Status), Bytes(rs.m_Timestamp), rs.m_Name, Bytes(rs.m_NLayers),
                 Bytes(rs.m_Tilt), Bytes(rs.m_Keff), Bytes(rs.m_SHGC), Bytes(rs.m_Tsol), Bytes(rs.m_Tvis), rs.m_Comment,
                 Bytes(rs.m_Height), Bytes(rs.m_Width), Bytes(rs.m_EnvTimestamp), Bytes(rs.m_ModelOptions),
                 Bytes(rs.m_Cielab6), Bytes(rs.m_UvalCenterWinter)};
    // The set identifies a field by its member's address, hence the pointers. The null flag is
    // kept apart from the member, whose value alone would not tell NULL from zero or an empty
    // string.
    for (const void* m : {static_cast<const void*>(&rs.m_Name), static_cast<const void*>(&rs.m_Status),
                          static_cast<const void*>(&rs.m_SHGC), static_cast<const void*>(&rs.m_Tilt),
                          static_cast<const void*>(&rs.m_Comment), static_cast<const void*>(&rs.m_Width)})
      w.members.push_back(rs.IsFieldNull(m) ? "null" : "value");
    // A dirty flag or an edit left open would affect a later use of the set, so these two count as
    // differences like the values do.
    w.members.push_back(rs.IsFieldDirty(nullptr) ? "dirty" : "clean");
    w.members.push_back(rs.GetEditMode() == fenrik::dao::dbEditNone ? "no edit" : "edit");
    return w;
  }
  static std::string Replace(std::string s, int id) {
    // The search resumes where the number was put in; digits hold no $, so it ends. With ID 70,
    // "VALUES ($, 1" becomes "VALUES (70, 1".
    for (size_t at = s.find('$'); at != std::string::npos; at = s.find('$', at)) s.replace(at, 1, std::to_string(id));
    return s;
  }
};

}  // namespace

TEST_P(GlzSysLayerRowsTest, KeyedWriteStoresWhatTheRecordsetsStore) {
  const Case& c = GetParam();
  // Answers every ID with a woven shade. Its material timestamp of 4242 differs from the 0 and 4
  // stored in the ShadeList rows, so a stamp taken from here can be told from one that was kept.
  const ShadingLayerLookup previous = SetShadingLayerLookup([](std::int32_t id) -> std::optional<ShadingLayerInfo> {
    ShadingLayerInfo info;
    info.ID = id;
    info.Type = kShadingLayerTypeWoven;
    info.HasShadeMaterial = true;
    info.ShadeMaterialTimestamp = 4242;
    return info;
  });
  // Inside a transaction the sets know whether their rows are as stored; outside they read back.
  for (const bool transaction : {false, true}) {
    SCOPED_TRACE(transaction ? "inside a transaction" : "outside a transaction");
    // IDs 70 and 71 outside a transaction, 80 and 81 inside, so the second pass does not meet the
    // rows of the first.
    const int kBySets = transaction ? 80 : 70, kKeyed = kBySets + 1;
    for (const int id : {kBySets, kKeyed}) {
      AddSystem(id, "Copy", c.layers);
      // Must come before the case's rows are inserted: it selects by ID alone and would otherwise
      // move the rows of the other states to this one too.
      if (c.state != 0) Exec("UPDATE GlzSys SET ChromicsIndex=" + std::to_string(c.state) + " WHERE ID=" + std::to_string(id));
      for (const std::string& row : c.rows) Exec(Replace(row, id));
      // Limited to the written state, so that the rows of other states keep the values they were
      // inserted with.
      if (!c.glzsys.empty())
        Exec("UPDATE GlzSys SET " + c.glzsys + " WHERE ID=" + std::to_string(id) + " AND ChromicsIndex=" + std::to_string(c.state));
    }
    // One record serves both ways, which leaves the way of writing as the only difference besides
    // the ID.
    const F4GlzSysRecord r = Record(c);
    if (transaction) lib.db.BeginTrans();
    const Written bySets = Write(kBySets, c.state, r, false, c.between);
    const Written keyed = Write(kKeyed, c.state, r, true, c.between);
    EXPECT_EQ(keyed.keyed, c.keyed);
    EXPECT_EQ(keyed.rowKeyed, c.rowKeyed);
    // A case whose layer rows are refused may end in an exception as long as both ways do; one
    // whose layer rows are taken may not throw at all.
    EXPECT_EQ(keyed.threw, bySets.threw);
    if (c.keyed) { ASSERT_FALSE(keyed.threw); }
    EXPECT_EQ(keyed.fields, bySets.fields);
    EXPECT_EQ(keyed.members, bySets.members);
    // what the keyed write left alone is written by the recordsets, as the write-back does
    const Written rest = keyed.keyed ? keyed : Write(kKeyed, c.state, r, false);
    // Committing before the comparisons means that an ASSERT below, which returns from the test,
    // leaves no transaction open.
    if (transaction) lib.db.CommitTrans();
    // Equal sizes are required first because the loop indexes both vectors. The floats are then
    // compared by their bytes, which tells the -0.0 of one case from 0.0.
    ASSERT_EQ(rest.abs.size(), bySets.abs.size());
    for (size_t i = 0; i < rest.abs.size(); ++i)
      EXPECT_EQ(std::memcmp(&rest.abs[i], &bySets.abs[i], sizeof(float)), 0) << i << ": " << rest.abs[i] << " " << bySets.abs[i];
    // ShadeList belongs here because the cases with a shading layer store a row in it, and both
    // copies must agree on that one too.
    for (const char* table : {"GlzSys", "GlassList", "GapList", "ShadeList"}) {
      SCOPED_TRACE(table);
      const auto expected = Rows(table, kBySets), got = Rows(table, kKeyed);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].size(), expected[k].size());
        // Every differing column is reported, not just the first. The number printed counts from 1
        // over the columns left once Rows has dropped the key, while the row number counts from 0.
        for (size_t col = 0; col < got[k].size(); ++col)
          EXPECT_TRUE(got[k][col] == expected[k][col]) << "row " << k << " column " << col + 1 << ": storage class "
                                                       << got[k][col].type << " vs " << expected[k][col].type;
      }
    }
  }
  // The lookup outlives the test, so the earlier one is put back for whatever runs next.
  SetShadingLayerLookup(previous);
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique, so
// two cases must not differ in punctuation alone. "an outdoor shading layer" becomes
// "an_outdoor_shading_layer".
INSTANTIATE_TEST_SUITE_P(Rows, GlzSysLayerRowsTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // The cast is needed because isalnum is undefined for negative values, which a plain char may
  // have.
  for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

// The connection's kept rows see a keyed write: a set of the layers opened before it, in the same
// transaction, reads the new values when opened again.
TEST_F(GlzSysLibraryFixture, KeyedLayerWriteIsSeenByRowsReadBeforeIt) {
  constexpr int kId = 72;
  AddSystem(kId, "Cached", 2);
  // The fixture's helpers count layers from 0, the table's Index from 1: these two are found below
  // as 1 and 2.
  AddLayer(kId, 0, kClear3, false);
  AddLayer(kId, 1, kClear3, false);
  AddGap(kId, 0, kAir, 12.0f);
  {
    CGlassListRS before(&lib.db);
    // This read brings the old rows, still with a T1Uval of 0, to the connection before they are
    // overwritten; without it the test would prove nothing about kept rows.
    ASSERT_TRUE(before.SelectLayers(kId, {}, 0));
    EXPECT_EQ(before.m_T1Uval, 0.0f);
  }
  F4GlzSysRecord r{};
  r.NLayers = 2;
  r.LayerResults[0].T1Uval = 271.5f;
  r.LayerResults[1].T1Uval = 275.25f;
  r.GapKeff[0] = 0.0241f;
  CGlzSysRS rs;
  rs.Open();
  ASSERT_TRUE(rs.FindID(kId, 0));
  // The null pointer is allowed: the AbsSol values are then not handed back. The result must be
  // true, since a refusal would leave the rows unwritten.
  ASSERT_TRUE(glzsys_writeback::WriteLayerRowsKeyed(rs, r, nullptr));
  CGlassListRS after(&lib.db);
  ASSERT_TRUE(after.SelectLayers(kId, {}, 0));
  // Each layer is looked up by its Index, so the check does not depend on the order in which the
  // set delivers the rows.
  ASSERT_TRUE(after.FindFirstEqual({{"Index", 1}}));
  EXPECT_EQ(after.m_T1Uval, 271.5f);
  ASSERT_TRUE(after.FindFirstEqual({{"Index", 2}}));
  EXPECT_EQ(after.m_T1Uval, 275.25f);
  CGapListRS gaps(&lib.db);
  gaps.m_strFilter = "ParentID=" + std::to_string(kId);
  gaps.Open();
  ASSERT_FALSE(gaps.IsEOF());
  // Exact equality holds even for 0.0241, because a float stored as a double comes back as the
  // same float.
  EXPECT_EQ(gaps.m_Keff, 0.0241f);
}

// The connection's kept rows see the keyed write of the result columns: a set of the system opened
// before it, in the same transaction, reads the new values when opened again.
TEST_F(GlzSysLibraryFixture, KeyedRowWriteIsSeenByRowsReadBeforeIt) {
  constexpr int kId = 73;
  AddSystem(kId, "Cached", 2);
  // Opened before the first read, so that the read, the write and the second read all fall into
  // one transaction.
  lib.db.BeginTrans();
  {
    CGlzSysRS before(&lib.db);
    before.Open();
    ASSERT_TRUE(before.FindID(kId, 0));
    EXPECT_EQ(before.m_SHGC, 0.0f);
  }
  F4GlzSysRecord r{};
  r.SHGC = 0.375f;
  r.Timestamp = 7100;
  CGlzSysRS rs(&lib.db);
  rs.Open();
  ASSERT_TRUE(rs.FindID(kId, 0));
  // True means that the keyed way was taken. Without this check a fallback to the recordset would
  // store the same values and the test would pass without touching the path it is about.
  ASSERT_TRUE(glzsys_writeback::WriteResultColumns(rs, r, true));
  CGlzSysRS after(&lib.db);
  after.Open();
  // A set of its own, so the values come from a new read and not from the members of rs.
  ASSERT_TRUE(after.FindID(kId, 0));
  EXPECT_EQ(after.m_SHGC, 0.375f);
  EXPECT_EQ(after.m_Timestamp, 7100);
  lib.db.CommitTrans();
}
