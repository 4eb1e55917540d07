// Gap records: ISO 15099 properties of the pure fill gases and of a mixture, the vacuum
// conductance, the gathering of mixture components, the calculation gas record and the
// validation texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "base/Preferences.h"
#include "glzsys/records/F4Records.h"
#include "libraries/GapRS.h"
#include "libraries/GasProperties.h"

namespace {

// Per kmol, which goes with molar masses in kg/kmol: density is P M / (R T) with no factor of
// 1000.
constexpr double kR = 8314.462618;  // J/(kmol K)
constexpr double kT = 273.15;
constexpr double kP = 101325.0;

// ISO 15099 Table B.1 coefficients: conductivity, viscosity and specific heat, a + b T.
struct IsoGas {
  int id;
  const char* name;
  double ka, kb, mua, mub, cpa, cpb, m;
};
const IsoGas kAir{1, "Air", 2.873e-3, 7.760e-5, 3.723e-6, 4.940e-8, 1002.7370, 1.2324e-2, 28.97};
const IsoGas kArgon{2, "Argon", 2.285e-3, 5.149e-5, 3.379e-6, 6.451e-8, 521.9285, 0, 39.948};
const IsoGas kKrypton{3, "Krypton", 9.443e-4, 2.826e-5, 2.213e-6, 7.777e-8, 248.0907, 0, 83.80};
const IsoGas kXenon{4, "Xenon", 4.538e-4, 1.723e-5, 1.069e-6, 7.414e-8, 158.3397, 0, 131.30};

// Stores a pure gas, marked by nGasses 0, with its three C coefficients at 0. All gases get a
// specific heat ratio of 1.67, which the standard properties tested here do not depend on.
void InsertGas(glasstest::LibraryDb& lib, const IsoGas& g, double pressure = 101325) {
  char sql[1024];
  std::snprintf(sql, sizeof sql,
                "INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, MolecularWeight, ConductivityA, "
                "ConductivityB, ConductivityC, CpA, CpB, CpC, ViscosityA, ViscosityB, ViscosityC, Pressure, "
                "SpecificHeatRatio, Vacuum, PillarTimestamp) VALUES (%d, 0, 0, '%s', 0, %.9g, %.9g, %.9g, 0, "
                "%.9g, %.9g, 0, %.9g, %.9g, 0, %.9g, 1.67, No, 0)",
                g.id, g.name, g.m, g.ka, g.kb, g.cpa, g.cpb, g.mua, g.mub, pressure);
  // The fixture has already stored the four gases, so a test that calls this again with another
  // pressure replaces the row.
  lib.Run(std::string("DELETE FROM Gap WHERE ID = ") + std::to_string(g.id));
  lib.Run(sql);
}

// The row carries no gas coefficients, so the properties of a mixture must come from its
// components. The pillar is passed as SQL text, so it can be NULL or a number.
void InsertMixture(glasstest::LibraryDb& lib, int id, const std::string& name, int nGasses, bool vacuum = false,
                   const char* pillar = "NULL") {
  lib.Run("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, MolecularWeight, Pressure, SpecificHeatRatio, "
          "PillarID, Vacuum, PillarTimestamp) VALUES (" +
          std::to_string(id) + ", 0, 0, '" + name + "', " + std::to_string(nGasses) + ", 28.97, 0.1333, 1.4, " +
          pillar + ", " + (vacuum ? "Yes" : "No") + ", 0)");
}

// The share is a fraction despite the column's name, and is passed as SQL text so that a test can
// store NULL or an exact decimal. Positions count from 1. Index is a reserved word in Access SQL,
// hence the brackets.
void InsertComponent(glasstest::LibraryDb& lib, int parent, int index1, const char* share, int gapID) {
  lib.Run("INSERT INTO GapMixtures (ParentID, [Index], Percentage, GapID) VALUES (" + std::to_string(parent) +
          ", " + std::to_string(index1) + ", " + share + ", " + std::to_string(gapID) + ")");
}

struct Props {
  float k = 0, mu = 0, rho = 0, cp = 0, pr = 0;
};

// Returns a value, so it cannot use ASSERT_TRUE; an unknown ID is recorded as a failure and the
// function carries on.
Props Standard(glasstest::LibraryDb& lib, int id) {
  CGapRS rs(&lib.db);
  rs.Open(fenrik::dao::dbOpenDynaset, rs.GetDefaultSQL(false));
  EXPECT_TRUE(rs.FindID(id));
  Props p;
  rs.CalcStandardProperties(p.k, p.mu, p.rho, p.cp, p.pr);
  return p;
}

class GapRecords : public ::testing::Test {
 protected:
  glasstest::LibraryDb lib;
  void SetUp() override {
    for (const IsoGas* g : {&kAir, &kArgon, &kKrypton, &kXenon}) InsertGas(lib, *g);
  }
};

}  // namespace

TEST_F(GapRecords, PureGasesHaveTheIsoPolynomialValuesAtZeroCelsius) {
  // A stored pressure other than 101325 Pa must not change the standard properties.
  InsertGas(lib, kKrypton, 50000);
  for (const IsoGas* g : {&kAir, &kArgon, &kKrypton, &kXenon}) {
    SCOPED_TRACE(g->name);
    // For air, k is 2.873e-3 + 7.760e-5 x 273.15, about 0.02407.
    const double k = g->ka + g->kb * kT, mu = g->mua + g->mub * kT, cp = g->cpa + g->cpb * kT;
    // Uses the standard pressure and not the stored one. Air comes to about 1.2925 kg/m3.
    const double rho = kP * g->m / (kR * kT);
    const Props p = Standard(lib, g->id);
    // Tolerances are relative because the results are floats and the quantities differ by orders
    // of magnitude.
    EXPECT_NEAR(p.k, k, 1e-5 * k);
    EXPECT_NEAR(p.mu, mu, 1e-5 * mu);
    EXPECT_NEAR(p.cp, cp, 1e-5 * cp);
    EXPECT_NEAR(p.rho, rho, 1e-5 * rho);
    // Prandtl number mu cp / k, about 0.72 for air.
    EXPECT_NEAR(p.pr, mu * cp / k, 1e-5 * mu * cp / k);
  }
}

TEST_F(GapRecords, ArgonAirMixtureFollowsTheIsoMixingRules) {
  InsertMixture(lib, 10, "Argon 90%", 2);
  InsertComponent(lib, 10, 1, "0.9", kArgon.id);
  InsertComponent(lib, 10, 2, "0.1", kAir.id);
  // Worked by hand from ISO 15099 (Eqs. for the mixture viscosity, the monatomic and
  // polyatomic conductivity parts with their interaction coefficients, the molar specific
  // heat and the ideal-gas density) with x(Ar) = 0.9, x(air) = 0.1 at 273.15 K, 101325 Pa.
  const double k = 0.0170627643, mu = 2.06626895e-05, rho = 1.73330297, cp = 558.032674, pr = 0.675767166;
  const Props p = Standard(lib, 10);
  EXPECT_NEAR(p.k, k, 2e-5 * k);
  EXPECT_NEAR(p.mu, mu, 2e-5 * mu);
  EXPECT_NEAR(p.rho, rho, 2e-5 * rho);
  EXPECT_NEAR(p.cp, cp, 2e-5 * cp);
  EXPECT_NEAR(p.pr, pr, 2e-5 * pr);
}

// Only codes 2 and 3 select the EN 673 weighting; 1, 4 and even -1 give the ISO result.
TEST_F(GapRecords, StandardCodesOtherThanTheEn673OnesCountAsIso15099) {
  InsertMixture(lib, 10, "Argon 90%", 2);
  InsertComponent(lib, 10, 1, "0.9", kArgon.id);
  InsertComponent(lib, 10, 2, "0.1", kAir.id);
  // This fixture does not reset the preferences, so the old code is put back at the end to keep
  // later tests unaffected.
  const int saved = thePreferences.KELVORStandard;
  struct Case {
    int standard;
    double k;  // conductivity of the mixture at 0 C: the ISO mixing rules, or EN 673 weighting
  };
  // The EN 673 value is the plain share-weighted mean: 0.9 x 0.0163495 + 0.1 x 0.0240694 =
  // 0.0171215. It differs from the ISO value by about 0.3%, far more than the tolerance, so the
  // two rules cannot be confused.
  for (const Case& c : {Case{1, 0.0170627643}, Case{4, 0.0170627643}, Case{-1, 0.0170627643},
                        Case{2, 0.0171214882}, Case{3, 0.0171214882}}) {
    SCOPED_TRACE(c.standard);
    thePreferences.KELVORStandard = c.standard;
    CGapRS rs(&lib.db);
    rs.Open(fenrik::dao::dbOpenDynaset, rs.GetDefaultSQL(false));
    ASSERT_TRUE(rs.FindID(10));
    Props p;
    EXPECT_EQ(rs.CalcStandardProperties(p.k, p.mu, p.rho, p.cp, p.pr), 0);
    EXPECT_NEAR(p.k, c.k, 2e-5 * c.k);
    // The density is the same under both rules, since it follows from the mean molar mass alone.
    EXPECT_NEAR(p.rho, 1.73330297, 2e-5);
    EXPECT_GT(p.pr, 0.6f);
    float dk = 0, ddk = 0, mu = 0, dmu = 0, rho = 0, drho = 0, pr = 0, dpr = 0;
    // The DOE-2 form must follow the same choice of standard as the call above.
    rs.CalcDoe2Properties(dk, ddk, mu, dmu, rho, drho, pr, dpr);
    EXPECT_NEAR(dk, c.k, 2e-5 * c.k);
  }
  thePreferences.KELVORStandard = saved;
}

TEST_F(GapRecords, ComponentsWithoutShareAreLeftOut) {
  // Argon with an air component of share 0: the gas routine sees argon alone.
  InsertMixture(lib, 11, "Argon only", 2);
  // The empty share comes first, so the argon must be taken from position 2 and not assumed to be
  // at the front.
  InsertComponent(lib, 11, 1, "0", kAir.id);
  InsertComponent(lib, 11, 2, "1", kArgon.id);
  const Props mix = Standard(lib, 11), argon = Standard(lib, kArgon.id);
  EXPECT_FLOAT_EQ(mix.k, argon.k);
  EXPECT_FLOAT_EQ(mix.mu, argon.mu);
  EXPECT_FLOAT_EQ(mix.rho, argon.rho);

  // A mixture whose rows give no valid component: every output 0.
  InsertMixture(lib, 12, "Nothing", 1);
  // Gas 999 does not exist, so the only component drops out in spite of its share of 0.5.
  InsertComponent(lib, 12, 1, "0.5", 999);
  const Props none = Standard(lib, 12);
  EXPECT_EQ(none.k, 0.0f);
  EXPECT_EQ(none.pr, 0.0f);
}

TEST(GasProperties, VacuumConductanceIsTheFreeMoleculeValue) {
  // Accommodation 0.8 on each pane, 2/3 together: h = a (g+1)/(g-1) sqrt(R/(8 pi M T)) P.
  const double a = 0.8 * 0.8 / (0.8 + 0.8 - 0.8 * 0.8);
  // (1.4 + 1) / (1.4 - 1) = 6 is the factor from the specific heat ratio.
  const double expected = a * (2.4 / 0.4) * std::sqrt(kR / (8 * M_PI * 28.97 * kT)) * 0.1333;
  // Checks the test's own formula against a fixed number first, so that a slip in it cannot pass
  // unnoticed.
  EXPECT_NEAR(expected, 0.109021575, 1e-8);
  EXPECT_NEAR(CalcVacuumConductance(28.97, 0.1333, 1.4), expected, 1e-9);
  // A ratio of 1 would divide by zero in (g+1)/(g-1); the function returns 0 instead.
  EXPECT_EQ(CalcVacuumConductance(28.97, 0.1333, 1.0), 0.0);  // refused ratio
}

TEST_F(GapRecords, PureGasGivesOneComponentAndMissingMixturePositionsAreCreated) {
  CGapRS rs(&lib.db);
  rs.Open();
  ASSERT_TRUE(rs.FindID(kArgon.id));
  int n = 0;
  // Eleven arrays with room for ten components each: f[0] takes the shares and f[10] the molar
  // masses. They start uninitialised, so only the first n entries may be read.
  float f[11][10];
  rs.LoadGasComponents(n, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]);
  EXPECT_EQ(n, 1);
  // A pure gas has no mixture rows and counts as one component with share 1.
  EXPECT_EQ(f[0][0], 1.0f);
  EXPECT_FLOAT_EQ(f[10][0], 39.948f);

  // Three components declared, positions 1 and 2 stored: position 3 is created without share.
  InsertMixture(lib, 20, "Triple", 3);
  InsertComponent(lib, 20, 1, "0.5", kArgon.id);
  InsertComponent(lib, 20, 2, "0.5", kKrypton.id);
  rs.Requery();
  ASSERT_TRUE(rs.FindID(20));
  // This read also writes: a declared position without a row is added to GapMixtures.
  rs.LoadGasComponents(n, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10]);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(f[0][0], 0.5f);
  EXPECT_FLOAT_EQ(f[10][1], 83.80f);
  EXPECT_EQ(f[0][2], 0.0f);  // the created row takes row 1's gas, but no share
  CGapMixRS mix(&lib.db);
  mix.Open();
  // FindIndex counts from 0, so 2 means the stored position 3. The last argument false asks for an
  // existing row without creating one.
  ASSERT_TRUE(mix.FindIndex(20, 2, false));
  // Null in the table although the loaded share was 0: "not entered" and "zero" stay distinct in
  // storage.
  EXPECT_TRUE(mix.IsFieldNull(&mix.m_Percentage));
  // The text names Argon because the created row refers to the gas of the first position.
  EXPECT_EQ(rs.GetRecordErrorsForID(20), "Triple is missing a percentage for Argon.");
}

TEST_F(GapRecords, ValidationTexts) {
  lib.Run("INSERT INTO VacuumGapPillar (ID, Name, Type, Radius, Spacing, Timestamp, Conductivity) VALUES (5, 'P', 0, "
          "0.25, 20, 100, 999)");
  // Only the pillar is reported for this record; its lack of mixture rows goes unmentioned.
  InsertMixture(lib, 30, "Vac", 2, true);            // no pillar, and a broken mixture
  InsertMixture(lib, 31, "VacBad", 0, true, "99");  // pillar that does not exist
  InsertMixture(lib, 32, "VacOK", 0, true, "5");
  InsertMixture(lib, 33, "NoRows", 2);
  // 0.9 and 0.1 must pass as exactly 100% with no complaint about rounding.
  InsertMixture(lib, 34, "Exact", 2);
  InsertComponent(lib, 34, 1, "0.9", kArgon.id);
  InsertComponent(lib, 34, 2, "0.1", kAir.id);
  InsertMixture(lib, 35, "Over", 2);
  InsertComponent(lib, 35, 1, "0.9", kArgon.id);
  // The limit has no margin: a total of 1.0000001 is already refused.
  InsertComponent(lib, 35, 2, "0.1000001", kAir.id);
  InsertMixture(lib, 36, "NullFirst", 2);
  InsertComponent(lib, 36, 1, "NULL", kArgon.id);
  // Holds 0.5, yet the expected text speaks of a total of 0%: once a share is Null, the later rows
  // are not added up.
  InsertComponent(lib, 36, 2, "0.5", kAir.id);
  InsertMixture(lib, 37, "NullOrphan", 2);
  InsertComponent(lib, 37, 1, "NULL", 999);
  InsertMixture(lib, 38, "Zero", 1);
  InsertComponent(lib, 38, 1, "0", kAir.id);

  // When a record has several errors, the texts follow each other with no blank between them. ID
  // 77 is never inserted and covers the lookup that fails.
  const struct {
    int id;
    std::string text;
  } cases[] = {
      {77, "77 cannot be found in the Gap table."},
      {30, "Vac is a vacuum without an associated pillar."},
      {31, "VacBad references a pillar that does not exist."},
      {32, ""},
      {kArgon.id, ""},
      {33, "Cannot find mixture for gap with ID 33 in database."},
      {34, ""},
      {35, "Over has a total mixture of greater than 100% which is not valid."},
      {36, "NullFirst is missing a percentage for Argon.NullFirst has a total mixture of 0% which is not valid."},
      {37, "NullOrphan is missing a percentage for gap at index 1.  The record for the gap at this index does not "
           "refer to an existing record.NullOrphan has a total mixture of 0% which is not valid."},
      {38, "Zero has a total mixture of 0% which is not valid."},
  };
  CGapRS rs(&lib.db);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(rs.GetRecordErrorsForID(c.id), c.text);
  }
}

TEST_F(GapRecords, GasRecordCutsTheNameAndCarriesThePillar) {
  lib.Run("UPDATE Gap SET PillarID = 7 WHERE ID = 2");
  CGapRS rs(&lib.db);
  rs.Open();
  ASSERT_TRUE(rs.FindID(kArgon.id));
  rs.m_Name = std::string(300, 'g');  // longer than any stored name can be
  F4GasRecord rec;
  // Fills the name beforehand, so the zero found at the end must have been written by
  // FillF4GasRecord and cannot be left over.
  for (auto& c : rec.Name) c = u'x';
  rs.FillF4GasRecord(rec);
  EXPECT_EQ(rec.ID, 2);
  // 255 of the 300 characters are kept, indices 0 to 254, and the terminating zero takes index
  // 255.
  EXPECT_EQ(rec.Name[254], u'g');
  EXPECT_EQ(rec.Name[255], 0);
  EXPECT_EQ(rec.Fraction, 1.0f);
  EXPECT_FLOAT_EQ(rec.ConductivityA, 2.285e-3f);
  EXPECT_FLOAT_EQ(rec.CpA, 521.9285f);
  EXPECT_EQ(rec.Spare, 0.0f);
  EXPECT_FLOAT_EQ(rec.SpecificHeatRatio, 1.67f);
  // The ID travels in a floating-point field of this record, unlike the gas ID above.
  EXPECT_EQ(rec.PillarID, 7.0f);
}

TEST_F(GapRecords, PillarCurrencyAndMixtureMaintenance) {
  lib.Run("INSERT INTO VacuumGapPillar (ID, Name, Type, Radius, Spacing, Timestamp, Conductivity) VALUES (5, 'P', 0, "
          "0.25, 20, 100, 999)");
  InsertMixture(lib, 40, "Vac", 0, true, "5");
  // Matches the pillar's own timestamp, so the gap counts as up to date.
  lib.Run("UPDATE Gap SET PillarTimestamp = 100 WHERE ID = 40");
  CGapRS rs(&lib.db);
  rs.Open();
  ASSERT_TRUE(rs.FindID(40));
  rs.UpdatePillarStatus();
  EXPECT_EQ(rs.m_Status & kStatusOutOfDate, 0);
  // The pillar is now one step newer than the timestamp noted in the gap, which must raise the
  // out-of-date flag.
  lib.Run("UPDATE VacuumGapPillar SET Timestamp = 101 WHERE ID = 5");
  rs.UpdatePillarStatus();
  EXPECT_NE(rs.m_Status & kStatusOutOfDate, 0);
  rs.SetOutOfDate(false);
  // Reads the row again to show that the cleared flag was stored and not just changed in memory.
  rs.Requery();
  ASSERT_TRUE(rs.FindID(40));
  EXPECT_EQ(rs.m_Status & kStatusOutOfDate, 0);

  InsertMixture(lib, 41, "Mix", 2);
  rs.Requery();
  ASSERT_TRUE(rs.FindID(41));
  // Record 41 has no mixture rows yet, so setting a share has to create the row. Positions count
  // from 0 here and from 1 in the table: position 1 is stored with Index 2.
  rs.SetMixturePercentage(0, 0.25f);
  rs.SetMixturePercentage(1, 0.75f);
  CGapMixRS mix(&lib.db);
  mix.Open();
  ASSERT_TRUE(mix.FindIndex(41, 1, false));
  EXPECT_EQ(mix.m_Percentage, 0.75f);
  EXPECT_EQ(mix.m_Index, 2);
  // Closed before the deletion and opened again afterwards, so that the lookups below see the
  // table as it is then.
  mix.Close();
  DeleteGapMixtureRows(41, &lib.db);
  mix.Open();
  EXPECT_FALSE(mix.FindIndex(41, 0, false));
  EXPECT_FALSE(mix.FindIndex(41, 1, false));
}

TEST_F(GapRecords, Doe2FormOfAPureGas) {
  // Each property and its slope at 273.15 K: the slopes of the linear coefficients, and the
  // ideal-gas density falling as 1/T.
  CGapRS rs(&lib.db);
  rs.Open();
  ASSERT_TRUE(rs.FindID(kArgon.id));
  float con, dcon, visc, dvisc, dens, ddens, pr, dpr;
  rs.CalcDoe2Properties(con, dcon, visc, dvisc, dens, ddens, pr, dpr);
  const double rho = kP * kArgon.m / (kR * kT);
  EXPECT_NEAR(con, kArgon.ka + kArgon.kb * kT, 1e-8);
  // For a + b T the slope is b at any temperature.
  EXPECT_NEAR(dcon, kArgon.kb, 1e-10);
  EXPECT_NEAR(visc, kArgon.mua + kArgon.mub * kT, 1e-11);
  EXPECT_NEAR(dvisc, kArgon.mub, 1e-13);
  EXPECT_NEAR(dens, rho, 1e-5 * rho);
  // Density goes with 1/T, so its slope is -rho / T: for argon -1.7823 / 273.15, about -0.0065.
  EXPECT_NEAR(ddens, -rho / kT, 1e-4 * rho / kT);
  const double mu = kArgon.mua + kArgon.mub * kT, k = kArgon.ka + kArgon.kb * kT;
  // Argon's specific heat has no temperature term, so cpa alone is its value at 273.15 K.
  EXPECT_NEAR(pr, mu * kArgon.cpa / k, 1e-5);
  // Pr = mu cp / k: its slope from the two linear slopes.
  EXPECT_NEAR(dpr, kArgon.cpa * (kArgon.mub * k - mu * kArgon.kb) / (k * k), 1e-7);
}

TEST_F(GapRecords, GapListRowsStartEmptyAndTakeTheFirstGap) {
  CGapListRS list(&lib.db);
  list.Open();
  // True creates the position when it does not exist, in contrast to the lookups with false in the
  // mixture tests.
  ASSERT_TRUE(list.FindIndex(500, 0, true));
  // Gives the first position its gas before the second is created, since the new row copies it
  // from there.
  list.SetRefID(kKrypton.id);
  ASSERT_TRUE(list.FindIndex(500, 1, true));
  EXPECT_EQ(list.m_ID, kKrypton.id);  // a new position takes the gas of the first
  EXPECT_EQ(list.m_Index, 2);
  EXPECT_EQ(list.m_Thickness, 0.0f);
  // A new row holds a real value here, so readers need not handle Null.
  EXPECT_FALSE(list.IsFieldNull(&list.m_Keff));
  // Pins the number of result fields, as the last check does for the columns of the properties
  // recordset; adding or removing one must be reflected here.
  EXPECT_EQ(list.GetResultFields().size(), 2u);
  CGapPropertiesRS props(&lib.db);
  props.Open();
  EXPECT_EQ(props.GetFieldCount(), 9);
}
