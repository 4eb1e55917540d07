// The keyed write of a state's layer and gap rows against the recordsets' write: two copies of
// one system, each row set up alike, one written each way; every column of every row must then
// hold the same storage class and bytes, and the layers' AbsSol read back the same floats.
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

using namespace glzsystest;

namespace {

// One column value as the file holds it: storage class and bytes.
struct Stored {
  int type = SQLITE_NULL;
  std::string bytes;
  bool operator==(const Stored&) const = default;
};

struct Case {
  const char* name;
  int layers;
  int state;  // the GlzSys row's ChromicsIndex that is written
  // Rows of the system, $ standing for its ID (raw SQL, so that any storage class can be stored).
  std::vector<std::string> rows;
  bool keyed;  // whether the keyed write takes the rows (else it leaves them to the recordsets)
  // The record's layer results: (T1Uval, T2Uval, AbsSol, Keff) of layer 1; the others derive.
  float t1 = 280.0f, t2 = 281.0f, abs = 0.1f, keff = 0.5f;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Layer(int index, int state, int id, const std::string& rest = "0, 1011, 0") {
  return "INSERT INTO GlassList (ParentID, \"Index\", ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag) VALUES ($, " +
         std::to_string(index) + ", " + std::to_string(state) + ", " + std::to_string(id) + ", " + rest + ")";
}
std::string Gap(int index, const std::string& thickness = "12.0") {
  return "INSERT INTO GapList (ParentID, \"Index\", ID, GasTimestamp, Thickness, Ventilated) VALUES ($, " +
         std::to_string(index) + ", 1, 5, " + thickness + ", 0)";
}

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
};

class GlzSysLayerRowsTest : public GlzSysLibraryFixture, public ::testing::WithParamInterface<Case> {
 protected:
  sqlite3* Db() { return lib.db.Connection()->Db(); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
  }
  // Every column but ParentID of the system's rows of table, in key order.
  std::vector<std::vector<Stored>> Rows(const std::string& table, int id) {
    std::vector<std::vector<Stored>> rows;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT * FROM " + table + " WHERE ParentID=" + std::to_string(id) + " ORDER BY \"Index\"" +
                            (table == "GlassList" ? ", ChromicsIndex" : "");
    EXPECT_EQ(sqlite3_prepare_v2(Db(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<Stored> row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        if (std::strcmp(sqlite3_column_name(st, c), "ParentID") == 0) continue;
        Stored v;
        v.type = sqlite3_column_type(st, c);
        if (v.type == SQLITE_INTEGER) {
          const sqlite3_int64 i = sqlite3_column_int64(st, c);
          v.bytes.assign(reinterpret_cast<const char*>(&i), sizeof i);
        } else if (v.type == SQLITE_FLOAT) {
          const double d = sqlite3_column_double(st, c);
          v.bytes.assign(reinterpret_cast<const char*>(&d), sizeof d);
        } else if (v.type != SQLITE_NULL) {
          v.bytes.assign(static_cast<const char*>(sqlite3_column_blob(st, c)), static_cast<size_t>(sqlite3_column_bytes(st, c)));
        }
        row.push_back(std::move(v));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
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
    for (int g = 0; g + 1 < c.layers; ++g) {
      r.GapTimestamp[static_cast<size_t>(g)] = 6000 + g;
      r.GapKeff[static_cast<size_t>(g)] = g == 0 ? c.keff * 0.05f : 0.03f;
      r.GapKeffNoPillar[static_cast<size_t>(g)] = 0.0251f + 0.001f * static_cast<float>(g);
    }
    r.ShadeEmisRatioIn = 0.6f;
    r.ShadeHcRatioIn = 0.7f;
    r.HcWithoutShadeIn = 3.5f;
    return r;
  }

  struct Written {
    bool threw = false;
    bool keyed = false;
    std::vector<float> abs;
  };
  Written Write(int id, int state, const F4GlzSysRecord& r, bool keyed) {
    Written w;
    CGlzSysRS rs;
    rs.Open();
    EXPECT_TRUE(rs.FindID(id, state));
    try {
      if (keyed) w.keyed = glzsys_writeback::WriteLayerRowsKeyed(rs, r, &w.abs);
      else glzsys_writeback::WriteLayerRowsThroughSets(rs, r, &w.abs);
    } catch (const fenrik::dao::DaoException&) {
      w.threw = true;
    }
    return w;
  }
};

std::string Replace(std::string s, int id) {
  for (size_t at = s.find('$'); at != std::string::npos; at = s.find('$', at)) s.replace(at, 1, std::to_string(id));
  return s;
}

}  // namespace

TEST_P(GlzSysLayerRowsTest, KeyedWriteStoresWhatTheRecordsetsStore) {
  const Case& c = GetParam();
  constexpr int kBySets = 70, kKeyed = 71;
  const ShadingLayerLookup previous = SetShadingLayerLookup([](std::int32_t id) -> std::optional<ShadingLayerInfo> {
    ShadingLayerInfo info;
    info.ID = id;
    info.Type = kShadingLayerTypeWoven;
    info.HasShadeMaterial = true;
    info.ShadeMaterialTimestamp = 4242;
    return info;
  });
  for (const int id : {kBySets, kKeyed}) {
    AddSystem(id, "Copy", c.layers);
    if (c.state != 0) Exec("UPDATE GlzSys SET ChromicsIndex=" + std::to_string(c.state) + " WHERE ID=" + std::to_string(id));
    for (const std::string& row : c.rows) Exec(Replace(row, id));
  }
  const F4GlzSysRecord r = Record(c);
  const Written bySets = Write(kBySets, c.state, r, false);
  const Written keyed = Write(kKeyed, c.state, r, true);
  SetShadingLayerLookup(previous);
  EXPECT_EQ(keyed.keyed, c.keyed);
  EXPECT_EQ(keyed.threw, bySets.threw);
  if (c.keyed) ASSERT_FALSE(keyed.threw);
  // what the keyed write left alone is written by the recordsets, as the write-back does
  const Written rest = keyed.keyed ? keyed : Write(kKeyed, c.state, r, false);
  ASSERT_EQ(rest.abs.size(), bySets.abs.size());
  for (size_t i = 0; i < rest.abs.size(); ++i)
    EXPECT_EQ(std::memcmp(&rest.abs[i], &bySets.abs[i], sizeof(float)), 0) << i << ": " << rest.abs[i] << " " << bySets.abs[i];
  for (const char* table : {"GlassList", "GapList", "ShadeList"}) {
    SCOPED_TRACE(table);
    const auto expected = Rows(table, kBySets), got = Rows(table, kKeyed);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
      ASSERT_EQ(got[k].size(), expected[k].size());
      for (size_t col = 0; col < got[k].size(); ++col)
        EXPECT_TRUE(got[k][col] == expected[k][col]) << "row " << k << " column " << col + 1 << ": storage class "
                                                     << got[k][col].type << " vs " << expected[k][col].type;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, GlzSysLayerRowsTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

// The connection's kept rows see a keyed write: a set of the layers opened before it, in the same
// transaction, reads the new values when opened again.
TEST_F(GlzSysLibraryFixture, KeyedLayerWriteIsSeenByRowsReadBeforeIt) {
  constexpr int kId = 72;
  AddSystem(kId, "Cached", 2);
  AddLayer(kId, 0, kClear3, false);
  AddLayer(kId, 1, kClear3, false);
  AddGap(kId, 0, kAir, 12.0f);
  {
    CGlassListRS before(&lib.db);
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
  ASSERT_TRUE(glzsys_writeback::WriteLayerRowsKeyed(rs, r, nullptr));
  CGlassListRS after(&lib.db);
  ASSERT_TRUE(after.SelectLayers(kId, {}, 0));
  ASSERT_TRUE(after.FindFirstEqual({{"Index", 1}}));
  EXPECT_EQ(after.m_T1Uval, 271.5f);
  ASSERT_TRUE(after.FindFirstEqual({{"Index", 2}}));
  EXPECT_EQ(after.m_T1Uval, 275.25f);
  CGapListRS gaps(&lib.db);
  gaps.m_strFilter = "ParentID=" + std::to_string(kId);
  gaps.Open();
  ASSERT_FALSE(gaps.IsEOF());
  EXPECT_EQ(gaps.m_Keff, 0.0241f);
}
