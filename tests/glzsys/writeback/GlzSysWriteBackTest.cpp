// The write-back of a calculated glazing-system state: result columns, layer, shade and gap
// rows, angular tables and the system BSDF file, read back from the database file and through
// the BSDF reader.
#include "glzsys/writeback/GlzSysWriteBack.h"
#include "glzsys/writeback/GlzSysResultChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "../GlzSysLibraryFixture.h"
#include "base/RunningProgram.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/ShadingLayerSource.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/optics/EngineOptics.h"
#include "glzsys/optics/OpticsCache.h"
#include "platform/dao/DaoRecordset.h"

using namespace glzsystest;
namespace fs = std::filesystem;

namespace {

class GlzSysWriteBackTest : public GlzSysLibraryFixture {
 protected:
  testing_support::TempFolder bsdfFolder;
  std::string savedBsdfFolder = RunningProgram().m_strBSDFFolder;
  bool savedCommandLine = RunningProgram().m_bCommandLineMode;
  std::unique_ptr<F4GlzSysRecord> record = std::make_unique<F4GlzSysRecord>();

  GlzSysWriteBackTest() {
    RegisterEngineOptics();
    RunningProgram().m_strP5StandardsPath.clear();
    RunningProgram().m_strBSDFFolder = bsdfFolder.path.string();
    TheEngineState().AngularShgcRequested = false;
    TheF4Model().MatrixCsvFileName.clear();
    ClearOpticsCache();
  }
  ~GlzSysWriteBackTest() override {
    TheEngineState().AngularShgcRequested = false;
    TheF4Model().MatrixCsvFileName.clear();
    ClearOpticsCache();
    RunningProgram().m_strBSDFFolder = savedBsdfFolder;
    RunningProgram().m_bCommandLineMode = savedCommandLine;
    theTimestampsSuspended = false;
  }

  // Model building, the engine and the write-back of state 0 of system id, as the calculation
  // runs them.
  void CalculateAndWrite(int id) {
    CGlzSysRS rs;
    rs.Open();
    ASSERT_TRUE(rs.FindID(id, 0));
    int error = 0;
    ASSERT_FALSE(rs.MapF4(&TheF4Model().Current, 0, true, true, &error, true, false)) << error;
    ASSERT_EQ(RunF4CalcForGlzSysEngine(1, 0), 1);
    *record = TheF4Model().Current;
    Write(rs);
  }
  void Write(CGlzSysRS& rs) {
    theTimestampsSuspended = true;
    WriteGlzSysAngularAndBsdf(rs, *record);
    theTimestampsSuspended = false;
  }
  // Writes a hand-made record into the base row of system id. The write-back stores physical
  // results only: a record the test gave no optics and U gets those of a clear double glazing
  // (its own SHGC and layer count kept).
  void WriteRecord(int id) {
    if (record->UvalCenterWinter == 0.0f) MakePhysical(*record);
    CGlzSysRS rs;
    rs.Open();
    ASSERT_TRUE(rs.FindID(id, 0));
    Write(rs);
  }
  static void MakePhysical(F4GlzSysRecord& r) {
    if (r.NLayers == 0) r.NLayers = 2;
    r.Tsol = 0.3f;
    r.Routsol = 0.3f;
    r.Rinsol = 0.25f;
    r.Tvis = 0.4f;
    r.Routvis = r.Rinvis = 0.2f;
    for (int i = 0; i < r.NLayers; ++i) r.LayerResults[static_cast<std::size_t>(i)].AbsSol = 0.4f / r.NLayers;
    if (r.SHGC == 0.0f) r.SHGC = 0.45f;
    r.UvalCenterWinter = 2.7f;
    r.UvalCenterSummer = 2.6f;
  }

  // Closes and reopens the database file, so that what follows reads what was stored.
  void Reopen() {
    const std::string path = lib.db.GetName();
    lib.db.Close();
    lib.db.fenrik::dao::DaoDatabase::Open(path);
  }
  double Number(const std::string& sql) {
    fenrik::dao::DaoRecordset rs(&lib.db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    EXPECT_FALSE(rs.IsEOF()) << sql;
    return rs.IsEOF() ? -999.0 : rs.GetFieldValue(0).AsDouble();
  }
  double Column(const std::string& table, const std::string& column, const std::string& where) {
    return Number("SELECT [" + column + "] FROM " + table + " WHERE " + where);
  }
};

}  // namespace

// A triple glazing calculated for real, with angular results: every result column, layer and
// gap row and both angular tables hold the record's values.
TEST_F(GlzSysWriteBackTest, RealRunIsStoredInTheRowTheLayersAndTheAngularTables) {
  TheEngineState().AngularShgcRequested = true;
  CalculateAndWrite(kTriple);
  // Written twice, as a recalculation does: the angular rows are replaced, not added.
  {
    CGlzSysRS rs;
    rs.Open();
    ASSERT_TRUE(rs.FindID(kTriple, 0));
    Write(rs);
  }
  Reopen();
  const F4GlzSysRecord& r = *record;
  ASSERT_EQ(r.NLayers, 3);
  EXPECT_GT(r.UvalCenterWinter, 0.5f);
  EXPECT_LT(r.UvalCenterWinter, 2.5f);
  EXPECT_GT(r.SHGC, 0.1f);
  const std::string row = "ID=2 AND ChromicsIndex=0";
  const std::pair<const char*, float> columns[] = {
      {"UvalCenterWinter", r.UvalCenterWinter}, {"UvalCenterSummer", r.UvalCenterSummer},
      {"SCWinter", r.SCWinter}, {"SCSummer", r.SCSummer}, {"SHGC", r.SHGC}, {"RelHeatGain", r.RelHeatGain},
      {"Keff", r.Keff}, {"Thickness", r.Thickness}, {"HoutWinter", r.HoutWinter}, {"HinSummer", r.HinSummer},
      {"HCinWinter", r.HCinWinter}, {"HRoutSummer", r.HRoutSummer}, {"ToutWinter", r.ToutWinter},
      {"TinSummer", r.TinSummer}, {"SolarSummer", r.SolarSummer}, {"Tsol", r.Tsol}, {"Routsol", r.Routsol},
      {"Rinsol", r.Rinsol}, {"Tvis", r.Tvis}, {"Routvis", r.Routvis}, {"Rinvis", r.Rinvis}, {"Tuv", r.Tuv},
      {"Tdw-K", r.Tdw_K}, {"Tdw-ISO", r.Tdw_ISO}, {"Emishout", r.Emishout}, {"Emishin", r.Emishin},
      {"Wldom1", r.Wldom1}, {"Purity2", r.Purity2}, {"Cielab1", r.Cielab[0]}, {"Cielab6", r.Cielab[5]},
      {"EnvTimestamp", static_cast<float>(r.EnvTimestamp)}, {"Status", static_cast<float>(r.Status)},
  };
  for (const auto& [column, value] : columns) {
    SCOPED_TRACE(column);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("GlzSys", column, row)), value);
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& l = r.LayerResults[static_cast<std::size_t>(i)];
    const std::string layer = "ParentID=2 AND ChromicsIndex=0 AND Index=" + std::to_string(i + 1);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("GlassList", "T1Uval", layer)), l.T1Uval);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("GlassList", "T2SHGC", layer)), l.T2SHGC);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("GlassList", "AbsSol", layer)), l.AbsSol);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("GlassList", "Keff", layer)), l.Keff);
    if (i < 2) {
      const std::string gap = "ParentID=2 AND Index=" + std::to_string(i + 1);
      EXPECT_FLOAT_EQ(static_cast<float>(Column("GapList", "Keff", gap)), r.GapKeff[static_cast<std::size_t>(i)]);
      EXPECT_GT(Column("GapList", "Keff", gap), 0.0);
    }
  }
  // Surface temperatures fall from indoors to outdoors in winter.
  EXPECT_GT(r.LayerResults[2].T2Uval, r.LayerResults[0].T1Uval);

  EXPECT_EQ(Number("SELECT COUNT(*) FROM GlzsysAngularData WHERE ParentID=2"), 11);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM GlassListAngularData WHERE ParentID=2"), 33);
  fenrik::dao::DaoRecordset angles(&lib.db);
  angles.Open(fenrik::dao::dbOpenSnapshot,
              "SELECT AngleIndex, Altitude, Azimuth, Tsol, SHGC FROM GlzsysAngularData WHERE ParentID=2 ORDER BY AngleIndex");
  const char* altitudes[] = {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "Hemispheric"};
  double previous = 1.0;
  for (int k = 0; k < 11; ++k, angles.MoveNext()) {
    SCOPED_TRACE(k);
    ASSERT_FALSE(angles.IsEOF());
    EXPECT_EQ(angles.GetFieldValue(0).AsLong(), k + 1);
    EXPECT_EQ(angles.GetFieldValue(1).AsString(), altitudes[k]);
    EXPECT_EQ(angles.GetFieldValue(2).AsString(), "0");
    const double tsol = angles.GetFieldValue(3).AsDouble();
    if (k == 0) {
      EXPECT_FLOAT_EQ(static_cast<float>(tsol), r.Tsol);
      EXPECT_FLOAT_EQ(static_cast<float>(angles.GetFieldValue(4).AsDouble()), r.SHGC);
    }
    // Transmittance falls with the incidence angle down to 0 at grazing incidence (the coated
    // layer's angular fit rises by under 1 % near the normal); the hemispherical value lies
    // below the normal one.
    if (k < 10) {
      EXPECT_LE(tsol, previous * 1.01);
      previous = tsol;
    }
    if (k == 9) {
      EXPECT_NEAR(tsol, 0.0, 1e-3);
    }
    if (k == 10) {
      EXPECT_LT(tsol, r.Tsol);
      EXPECT_GT(tsol, 0.5 * r.Tsol);
    }
  }
  EXPECT_FLOAT_EQ(static_cast<float>(Column("GlassListAngularData", "Abs",
                                            "ParentID=2 AND Index=2 AND AngleIndex=1 AND ChromicsIndex=0")),
                  r.LayerResults[1].AbsSol);
}

// A triple whose layer rows were added last position first, after rows of two other states at
// the same positions (the switching state's among them), and whose gaps (a mixture, argon) were
// added last first: each row of the calculated state gets its own position's results, the
// other states' rows keep theirs.
TEST_F(GlzSysWriteBackTest, EachLayerAndGapRowGetsItsOwnPositionsResults) {
  constexpr int kMixed = 40;
  AddSystem(kMixed, "Triple, rows out of order", 3);
  // The system has those states: rows of them stand beside its own.
  for (const int state : {2, -1})
    lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, Status) VALUES (40, " + std::to_string(state) +
            ", 'Triple, rows out of order', 3, 0)");
  for (const int state : {2, -1})
    for (int i = 3; i >= 1; --i)
      lib.Run("INSERT INTO GlassList (ParentID, Index, ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag, T1Uval, "
              "Keff) VALUES (40, " + std::to_string(i) + ", " + std::to_string(state) + ", 11, 0, 1011, 0, 77, 7)");
  AddLayer(kMixed, 2, kClear3, false);
  AddLayer(kMixed, 1, kLowE, false);
  AddLayer(kMixed, 0, kClear6, false);
  AddGap(kMixed, 1, kMix, 10.0f);
  AddGap(kMixed, 0, kArgon, 12.0f);
  CalculateAndWrite(kMixed);
  Reopen();
  const F4GlzSysRecord& r = *record;
  ASSERT_EQ(r.NLayers, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& l = r.LayerResults[static_cast<std::size_t>(i)];
    const std::string layer = "ParentID=40 AND ChromicsIndex=0 AND Index=" + std::to_string(i + 1);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("GlassList", "T1Uval", layer)), l.T1Uval);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("GlassList", "T2Uval", layer)), l.T2Uval);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("GlassList", "AbsSol", layer)), l.AbsSol);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("GlassList", "Keff", layer)), l.Keff);
    if (i < 2) {
      const std::string gap = "ParentID=40 AND Index=" + std::to_string(i + 1);
      EXPECT_FLOAT_EQ(static_cast<float>(Column("GapList", "Keff", gap)), r.GapKeff[static_cast<std::size_t>(i)]);
    }
  }
  // Winter: each surface warmer than the one outdoors of it.
  for (int i = 0; i < 3; ++i) {
    const auto& l = r.LayerResults[static_cast<std::size_t>(i)];
    EXPECT_GT(l.T2Uval, l.T1Uval);
    if (i > 0) { EXPECT_GT(l.T1Uval, r.LayerResults[static_cast<std::size_t>(i - 1)].T2Uval); }
  }
  EXPECT_EQ(Number("SELECT COUNT(*) FROM GlassList WHERE ParentID=40 AND ChromicsIndex<>0 AND T1Uval=77 AND Keff=7"), 6);
}

// Bit 0x400 follows the SHGC unless the high byte holds exactly the engine's 0x08; a run
// without the angular flag leaves the angular tables alone.
TEST_F(GlzSysWriteBackTest, StatusBitForAMissingShgc) {
  lib.Run("INSERT INTO GlzsysAngularData (ParentID, ChromicsIndex, AngleIndex, Altitude, Azimuth, SHGC) "
          "VALUES (1, 0, 1, '0', '0', 0.5)");
  struct Case {
    std::int16_t status;
    float shgc;
    std::int16_t stored;
  };
  const Case cases[] = {
      {0x0000, -1.0f, 0x0400}, {0x0400, 0.4f, 0x0000},
      {0x0800, -1.0f, 0x0800}, {0x0C00, 0.4f, 0x0800}, {0x0900, -1.0f, 0x0D00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    *record = F4GlzSysRecord{};
    record->ID = kDouble;
    record->Status = c.status;
    record->SHGC = c.shgc;
    WriteRecord(kDouble);
    EXPECT_EQ(record->Status, c.stored);
    EXPECT_EQ(Column("GlzSys", "Status", "ID=1 AND ChromicsIndex=0"), c.stored);
  }
  EXPECT_EQ(Number("SELECT COUNT(*) FROM GlzsysAngularData WHERE ParentID=1"), 1);
  // A run the engine marked invalid (0x10) stores nothing of its own: the row keeps the last
  // status and results.
  const double shgcBefore = Column("GlzSys", "SHGC", "ID=1 AND ChromicsIndex=0");
  *record = F4GlzSysRecord{};
  record->ID = kDouble;
  record->Status = 0x0010;
  MakePhysical(*record);
  record->SHGC = 0.5f;
  {
    CGlzSysRS rs;
    rs.Open();
    ASSERT_TRUE(rs.FindID(kDouble, 0));
    EXPECT_THROW(Write(rs), GlzSysResultsRefused);
    theTimestampsSuspended = false;
  }
  EXPECT_EQ(Column("GlzSys", "Status", "ID=1 AND ChromicsIndex=0"), 0x0D00);
  EXPECT_EQ(Column("GlzSys", "SHGC", "ID=1 AND ChromicsIndex=0"), shgcBefore);
}

// Each physical limit of a result fires on a real run's record made to break it, naming the
// system and the value; the row keeps what it held. The real record passes them all.
TEST_F(GlzSysWriteBackTest, EveryPhysicalLimitRefusesARecordMadeToBreakIt) {
  CalculateAndWrite(kTriple);
  const F4GlzSysRecord real = *record;
  EXPECT_EQ(CheckGlzSysResults(real, "Glazing system 2 (Triple argon)"), "");
  const double tsolStored = Column("GlzSys", "Tsol", "ID=2 AND ChromicsIndex=0");
  struct Case {
    const char* what;
    void (*breakIt)(F4GlzSysRecord&);
    const char* message;
  };
  const Case cases[] = {
      {"negative transmittance", [](F4GlzSysRecord& r) { r.Tsol = -0.2f; }, "Tsol -0.2 is below 0"},
      {"visible reflectance above 1", [](F4GlzSysRecord& r) { r.Routvis = 1.3f; }, "Rfvis 1.3 is above 1"},
      {"front T + R above 1", [](F4GlzSysRecord& r) { r.Routsol = 1.0f - r.Tsol + 0.01f; }, "Tsol + Rfsol"},
      {"back T + R above 1", [](F4GlzSysRecord& r) { r.Rinsol = 1.0f - r.Tsol + 0.01f; }, "Tsol + Rbsol"},
      {"visible back T + R above 1", [](F4GlzSysRecord& r) { r.Rinvis = 1.0f - r.Tvis + 0.01f; }, "Tvis + Rbvis"},
      {"negative layer absorptance",
       [](F4GlzSysRecord& r) {
         r.LayerResults[1].AbsSol += r.LayerResults[2].AbsSol + 0.05f;
         r.LayerResults[2].AbsSol = -0.05f;
       },
       "the solar absorptance of layer 3 -0.05 is below 0"},
      {"energy not conserved", [](F4GlzSysRecord& r) { r.LayerResults[0].AbsSol += 0.01f; },
       "Tsol + Rfsol + the layers' absorptances make"},
      {"SHGC below Tsol", [](F4GlzSysRecord& r) { r.SHGC = r.Tsol - 0.01f; }, "is below Tsol"},
      {"SHGC above all the sun that enters",
       [](F4GlzSysRecord& r) {
         float a = 0.0f;
         for (int i = 0; i < 3; ++i) a += r.LayerResults[static_cast<std::size_t>(i)].AbsSol;
         r.SHGC = r.Tsol + a + 0.01f;
       },
       "is above Tsol + the layers' absorptances"},
      {"U of 0", [](F4GlzSysRecord& r) { r.UvalCenterWinter = 0.0f; }, "UvalCenterWinter 0 is not above 0"},
      {"U not finite", [](F4GlzSysRecord& r) { r.UvalCenterSummer = std::numeric_limits<float>::infinity(); },
       "UvalCenterSummer is not a finite number (inf)"},
      {"NaN transmittance", [](F4GlzSysRecord& r) { r.Tvis = std::numeric_limits<float>::quiet_NaN(); },
       "Tvis is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *record = real;
    c.breakIt(*record);
    CGlzSysRS rs;
    rs.Open();
    ASSERT_TRUE(rs.FindID(kTriple, 0));
    try {
      Write(rs);
      ADD_FAILURE() << "stored";
    } catch (const GlzSysResultsRefused& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("Glazing system 2 (Triple argon): ", 0), 0u) << text;
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
    theTimestampsSuspended = false;
    EXPECT_EQ(Column("GlzSys", "Tsol", "ID=2 AND ChromicsIndex=0"), tsolStored);
  }
  // A run without an SHGC (SHGC -1) has no SHGC limits to keep.
  *record = real;
  record->SHGC = -1.0f;
  EXPECT_EQ(CheckGlzSysResults(*record, "x"), "");
}

// Energy is kept per incident side: Tf + Rf <= 1 and Tb + Rb <= 1, the back transmittance the
// run's own where it gives one (the matrix path, whose generated shades are traced side by side)
// and the front one where it does not (specular layers transmit alike from both sides). Front
// transmittance and back reflectance belong to different incidences: their sum above 1 refuses
// nothing when the back side keeps its balance.
TEST_F(GlzSysWriteBackTest, EachSideIsCheckedWithItsOwnTransmittance) {
  CalculateAndWrite(kTriple);
  const F4GlzSysRecord real = *record;
  ASSERT_LT(real.Tbsol, 0.0f);  // the scalar path gives no back transmittance of its own
  ASSERT_LT(real.Tbvis, 0.0f);
  struct Case {
    const char* what;
    float tvis, rfvis, tbvis, rbvis;
    const char* message;  // "" when accepted
  } const cases[] = {
      {"a nearly lossless indoor fabric", 0.13f, 0.10f, 0.09f, 0.9019f, ""},
      {"its back side sends out more than arrives", 0.13f, 0.10f, 0.12f, 0.9019f,
       "the back Tvis + Rbvis 1.0219 is above 1"},
      {"no back transmittance of its own", 0.13f, 0.10f, -1.0f, 0.9019f, "Tvis + Rbvis 1.0319 is above 1"},
      {"its front side sends out more than arrives", 0.13f, 0.88f, 0.09f, 0.9f, "Tvis + Rfvis 1.01 is above 1"},
      {"a back transmittance above 1", 0.13f, 0.10f, 1.2f, 0.0f, "the back Tvis 1.2 is above 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    F4GlzSysRecord r = real;
    r.Tvis = c.tvis;
    r.Routvis = c.rfvis;
    r.Tbvis = c.tbvis;
    r.Rinvis = c.rbvis;
    const std::string why = CheckGlzSysResults(r, "Glazing system 2 (Triple argon)");
    if (*c.message == '\0') EXPECT_EQ(why, "");
    else EXPECT_NE(why.find(c.message), std::string::npos) << why;
  }
  // The solar band the same way: a back reflectance that only the back transmittance leaves room for.
  F4GlzSysRecord r = real;
  r.Rinsol = 1.0f - r.Tsol + 0.01f;
  r.Tbsol = r.Tsol - 0.05f;
  EXPECT_EQ(CheckGlzSysResults(r, "x"), "");
  r.Tbsol = r.Tsol + 0.0f;
  EXPECT_NE(CheckGlzSysResults(r, "x").find("the back Tsol + Rbsol"), std::string::npos);
}

// The shade rows: an indoor shade takes the indoor ratios, a shade between two layers 1, 1, 0;
// a woven shade's material timestamp is stored, a BSDF-file layer has none.
TEST_F(GlzSysWriteBackTest, ShadeRowsTakeTheirPositionsRatios) {
  constexpr int kShaded = 50, kWovenShade = 900, kFileShade = 901;
  AddSystem(kShaded, "Shaded", 3);
  AddLayer(kShaded, 0, kClear3, false);
  AddLayer(kShaded, 1, kFileShade, false, true);
  AddLayer(kShaded, 2, kWovenShade, false, true);
  AddGap(kShaded, 0, kAir, 12.0f);
  AddGap(kShaded, 1, kAir, 20.0f);
  for (int i : {1, 2})
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, ShadeTimestamp, ShadeMaterialTimestamp, At, Ab, Ar, Al, "
            "Flip, ShadeGapKeff, ShadeEmisRatio, ShadeHcRatio, HcWithoutShade) VALUES (50, " +
            std::to_string(i + 1) + ", " + std::to_string(i == 1 ? kFileShade : kWovenShade) +
            ", 0, 0, 0, 0, 0, 0, 0, 0, 0.5, 0.5, 9)");
  const ShadingLayerLookup previous = SetShadingLayerLookup([](std::int32_t id) -> std::optional<ShadingLayerInfo> {
    ShadingLayerInfo info;
    info.ID = id;
    info.Type = id == 900 ? kShadingLayerTypeWoven : kShadingLayerTypeBsdfFile;
    info.HasShadeMaterial = true;
    info.ShadeMaterialTimestamp = 4242;
    return info;
  });
  *record = F4GlzSysRecord{};
  record->ID = kShaded;
  record->NLayers = 3;
  record->LayerTimestamp = {1011, 3001, 3002};
  record->GapTimestamp = {77, 78};
  record->GapKeff = {0.03f, 0.04f};
  record->ShadeEmisRatioOut = 0.2f;
  record->ShadeHcRatioOut = 0.3f;
  record->HcWithoutShadeOut = 20.0f;
  record->ShadeEmisRatioIn = 0.6f;
  record->ShadeHcRatioIn = 0.7f;
  record->HcWithoutShadeIn = 3.5f;
  record->ShadeGapKeffConv = {0.0f, 0.11f, 0.12f};
  WriteRecord(kShaded);
  SetShadingLayerLookup(previous);
  Reopen();

  struct Expect {
    int index;
    float emis, hc, without, gapKeff;
    double shadeStamp, materialStamp;
  };
  const Expect expected[] = {{2, 1.0f, 1.0f, 0.0f, 0.11f, 3001, 0}, {3, 0.6f, 0.7f, 3.5f, 0.12f, 3002, 4242}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.index);
    const std::string where = "ParentID=50 AND Index=" + std::to_string(e.index);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("ShadeList", "ShadeEmisRatio", where)), e.emis);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("ShadeList", "ShadeHcRatio", where)), e.hc);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("ShadeList", "HcWithoutShade", where)), e.without);
    EXPECT_FLOAT_EQ(static_cast<float>(Column("ShadeList", "ShadeGapKeff", where)), e.gapKeff);
    EXPECT_EQ(Column("ShadeList", "ShadeTimestamp", where), e.shadeStamp);
    EXPECT_EQ(Column("ShadeList", "ShadeMaterialTimestamp", where), e.materialStamp);
    // A shading layer's GlassList row keeps the glass timestamp it had.
    EXPECT_EQ(Column("GlassList", "GlassTimestamp", where + " AND ChromicsIndex=0"), 1000 + (e.index == 2 ? kFileShade : kWovenShade));
  }
  EXPECT_EQ(Column("GlassList", "GlassTimestamp", "ParentID=50 AND Index=1"), 1011);
  EXPECT_EQ(Column("GapList", "GasTimestamp", "ParentID=50 AND Index=2"), 78);
  EXPECT_FLOAT_EQ(static_cast<float>(Column("GapList", "Keff", "ParentID=50 AND Index=1")), 0.03f);
}

namespace {

// A two-ring basis (1 + 4 patches) and a matrix dump of the eight system matrices as the
// optics append them: element (k, c) of block b is b + k / 10 + c / 100.
AngleBasis SmallBasis() {
  AngleBasis basis;
  const double thetas[] = {0.0, 45.0};
  const int patches[] = {1, 4};
  basis.Build(AngleBasis::kCustom, 2, thetas, patches, nullptr);
  return basis;
}

void WriteDump(const fs::path& path, const char* firstTitle) {
  std::ofstream(path) << "header line of the results file\n";
  const char* titles[] = {firstTitle, "Solar Tb", "Solar Rf", "Solar Rb",
                          "Visible Tf", "Visible Tb", "Visible Rf", "Visible Rb"};
  for (int b = 0; b < 8; ++b) {
    DenseMatrix m(5, 5);
    for (int k = 0; k < 5; ++k)
      for (int c = 0; c < 5; ++c) m.At(k, c) = b + k / 10.0 + c / 100.0;
    ASSERT_TRUE(m.Dump(path.string(), titles[b], true));
  }
}

}  // namespace

// The system file lands in the BSDF folder under the system's name, holds UTF-8 whatever the
// stored texts are, and reads back with the dumped matrices and the optics' basis.
TEST_F(GlzSysWriteBackTest, BsdfFileFromTheMatrixDumpReadsBack) {
  const std::string name = "Gr\xc3\xbcn / Ost";   // UTF-8 "Grün / Ost"
  lib.Run("UPDATE GlzSys SET Name = '" + name + "', Manufacturer = 'M\xfcller' WHERE ID = 1");
  const fs::path dump = bsdfFolder.path / "dump.csv";
  WriteDump(dump, "Solar Tf (single band)");
  TheF4Model().MatrixCsvFileName = dump.string();
  CreateOpticsCacheRecord(kDouble).Basis = SmallBasis();
  *record = F4GlzSysRecord{};
  record->ID = kDouble;
  WriteRecord(kDouble);

  const fs::path file = bsdfFolder.path / fs::u8path("Gr\xc3\xbcn _ Ost.xml");
  ASSERT_TRUE(fs::exists(file));
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<Manufacturer>M\xc3\xbcller</Manufacturer>"), std::string::npos);
  BsdfXmlFile read;
  ASSERT_EQ(ReadBsdfXmlFile(file.string(), read), 0);
  EXPECT_EQ(read.name, name);
  EXPECT_EQ(read.deviceType, "Other");
  EXPECT_TRUE(read.basis.Equals(SmallBasis()));
  ASSERT_EQ(read.blocks.size(), 8u);
  const char* bands[] = {"Solar", "Visible"};
  const char* directions[] = {"Transmission Front", "Transmission Back", "Reflection Front", "Reflection Back"};
  for (int b = 0; b < 8; ++b) {
    SCOPED_TRACE(b);
    const BsdfXmlBlock* block = read.Find(bands[b / 4], directions[b % 4]);
    ASSERT_NE(block, nullptr);
    EXPECT_NEAR(block->matrix.At(3, 2), b + 0.3 + 0.02, 1e-6);
    EXPECT_NEAR(block->matrix.At(0, 4), b + 0.04, 1e-6);
  }
  // An 8-bit name gives a UTF-8 file name and Name element.
  lib.Run("UPDATE GlzSys SET Name = 'Gr\xfcn' WHERE ID = 1");
  WriteDump(dump, "Solar Tf");
  WriteRecord(kDouble);
  const fs::path latin = bsdfFolder.path / fs::u8path("Gr\xc3\xbcn.xml");
  ASSERT_TRUE(fs::exists(latin));
  ASSERT_EQ(ReadBsdfXmlFile(latin.string(), read), 0);
  EXPECT_EQ(read.name, "Gr\xc3\xbcn");
}

// Where the file goes and when none is written: the record's path only in batch mode and
// only inside the BSDF folder, and only for the chosen state.
TEST_F(GlzSysWriteBackTest, BsdfFilePlaceAndState) {
  const fs::path dump = bsdfFolder.path / "dump.csv";
  WriteDump(dump, "Solar Tf");
  TheF4Model().MatrixCsvFileName = dump.string();
  lib.Run("UPDATE GlzSys SET BSDFPath = 'out\\sys1' WHERE ID = 1");
  struct Case {
    bool batch;
    const char* bsdfPath;
    int outputState;
    fs::path expected;  // empty: no file
    std::size_t messages;
  };
  const Case cases[] = {
      {false, "out\\sys1", 0, "Double low-e.xml", 0},
      {true, "out\\sys1", 0, fs::path("out") / "sys1.xml", 0},
      {true, "..\\..\\escape", 0, "escape.xml", 0},
      {true, "out/../../escape", 0, "", 1},  // refused, and the user is told why
      {false, "", 2, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bsdfPath);
    testing_support::TempFolder folder;
    RunningProgram().m_strBSDFFolder = folder.path.string();
    RunningProgram().m_bCommandLineMode = c.batch;
    thePreferences.ChromgenicStateIndex_OutputFile = c.outputState;
    lib.Run(std::string("UPDATE GlzSys SET BSDFPath = '") + c.bsdfPath + "' WHERE ID = 1");
    *record = F4GlzSysRecord{};
    record->ID = kDouble;
    ui.calls.clear();
    WriteRecord(kDouble);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder.path));
    if (c.expected.empty()) {
      EXPECT_TRUE(files.empty());
    } else {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(files[0], c.expected);
    }
    EXPECT_EQ(ui.CallsOf("MessageBox").size(), c.messages);
    // Nothing above the BSDF folder was touched.
    EXPECT_FALSE(fs::exists(folder.path.parent_path() / "escape.xml"));
  }
}
