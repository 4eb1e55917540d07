/*
 * Checks how gas data is prepared for the solver at two levels. CalcGasProperties is run with a
 * recording stub in place of the library routine, which shows the compacted component list it
 * passes on. PrepareKelvorGasArrays is run on a hand-filled model, and the solver arguments it
 * leaves in the engine state are checked for layout and units.
 */
#include "glzsys/records/GasProperties.h"

#include <gtest/gtest.h>

#include "EngineFixture.h"

namespace {

int theCalls = 0;
std::int32_t theN = 0;
std::int32_t theIprop[10];
double theFrct[10], theWeight[10];

// Stands in for the library routine: it keeps the component arrays for the test to inspect and
// returns 1 to 5, so that swapped outputs would show. Setting nperr to 0 reports success.
void Recorder(const double&, const std::int32_t iprop[10], const double frct[10], const double&, const std::int32_t& nmix,
              const double wght[10], const double[3][10], const double[3][10], const double[3][10], double& con,
              double& visc, double& dens, double& cp, double& pr, const std::int32_t&, std::int32_t& nperr, char*,
              std::int32_t) {
  ++theCalls;
  theN = nmix;
  for (int i = 0; i < 10; ++i) {
    theIprop[i] = iprop[i];
    theFrct[i] = frct[i];
    theWeight[i] = wght[i];
  }
  con = 1;
  visc = 2;
  dens = 3;
  cp = 4;
  pr = 5;
  nperr = 0;
}

// One row per array argument of CalcGasProperties, in call order: row 0 holds the fractions and
// row 10 the molecular weights.
struct Arrays {
  float f[11][10] = {};
};

}  // namespace

TEST(GasProperties, ZeroFractionsAreSkippedAndTheRestRenumbered) {
  // The routine is shared by the whole program, so the previous one is kept and put back at the
  // end.
  const GasPropertyRoutine previous = SetGasPropertyRoutine(&Recorder);
  Arrays a;
  // Fractions 0.6, 0, 0.4: the third becomes component 2.
  a.f[0][0] = 0.6f;
  a.f[0][2] = 0.4f;
  a.f[10][0] = 39.9f;
  a.f[10][1] = 28.97f;
  a.f[10][2] = 83.8f;
  float out[5] = {};
  theCalls = 0;
  EXPECT_EQ(CalcGasProperties(0.0f, 3, 101325.0f, a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.f[6], a.f[7],
                              a.f[8], a.f[9], a.f[10], out[0], out[1], out[2], out[3], out[4]),
            0);
  EXPECT_EQ(theCalls, 1);
  EXPECT_EQ(theN, 2);
  EXPECT_EQ(theIprop[0], 1);
  EXPECT_EQ(theIprop[1], 2);
  EXPECT_FLOAT_EQ(static_cast<float>(theFrct[1]), 0.4f);
  // The weight must move with its fraction: 83.8 belongs to the third input, while 28.97 belongs
  // to the skipped one.
  EXPECT_FLOAT_EQ(static_cast<float>(theWeight[1]), 83.8f);
  EXPECT_EQ(out[4], 5.0f);

  // All fractions 0: five zeros and 2011 without a library call.
  Arrays none;
  // Filled with 9 so that the zeros checked below must have been written by the call.
  for (float& v : out) v = 9.0f;
  theCalls = 0;
  EXPECT_EQ(CalcGasProperties(0.0f, 3, 101325.0f, none.f[0], none.f[1], none.f[2], none.f[3], none.f[4], none.f[5],
                              none.f[6], none.f[7], none.f[8], none.f[9], none.f[10], out[0], out[1], out[2], out[3],
                              out[4]),
            kGasNoValidComponent);
  EXPECT_EQ(theCalls, 0);
  for (float v : out) EXPECT_EQ(v, 0.0f);
  SetGasPropertyRoutine(previous);
}

// The solver's gas arrays: air outside and inside, the gap's mixture, the environment
// pressures Pa under deflection model 1.
TEST(GasProperties, SolverGasArraysOfTheSlot) {
  enginetest::FillClearSystem(3, 12.0f);
  F4Model& model = TheF4Model();
  F4GasSet& set = model.GasSet[0];
  set.Component[1] = enginetest::Air();
  set.Component[1].MolecularWeight = 39.948f;
  // The second gap mixes 10% of component 0 with 90% of component 1; -1 marks an unused place.
  set.ComponentIndex[1] = {0, 1, -1, -1, -1, -1, -1, -1, -1, -1};
  set.ComponentFraction[1] = {0.1f, 0.9f};
  set.Pillar[0].Flag = 1;
  set.Pillar[0].Spacing = 0.02f;
  set.Pillar[0].Radius = 0.0002f;
  set.Pillar[0].Conductivity = 20.0f;
  model.Current.DeflectionModel = 1;
  model.Current.Pa = 90000.0;
  PrepareKelvorGasArrays(0);
  const KelvorArgs& a = TheEngineState().Solver;
  EXPECT_EQ(a.numlay, 3);
  // The second index of the gas arrays is the environment: 0 is outside, 1 and 2 are the gaps, 3
  // is inside. Component numbers in iprop start at 1.
  EXPECT_EQ(a.nMix[0], 1);
  EXPECT_EQ(a.nMix[3], 1);
  EXPECT_EQ(a.iprop[0][3], 1);
  EXPECT_EQ(a.nMix[1], 1);
  EXPECT_EQ(a.nMix[2], 2);
  EXPECT_EQ(a.iprop[1][2], 2);
  EXPECT_NEAR(a.gasFracs[1][2], 0.9, 1e-7);
  EXPECT_NEAR(a.molWeight[1], 39.948, 1e-5);
  // Widths go from millimetres to metres, and gap arrays have no outside entry, so index 1 is the
  // second gap.
  EXPECT_NEAR(a.gap[1], 0.012f, 1e-9);
  EXPECT_EQ(a.pillar[0], 1);
  EXPECT_NEAR(a.pillarRadius[0], 0.0002, 1e-9);
  // The second gap has no pillars, and its conductivity is then 999.
  EXPECT_EQ(a.pillarConductivity[1], 999.0);
  for (double p : a.pressure) EXPECT_EQ(p, 90000.0);
  EXPECT_NEAR(a.emis[1], 0.84f, 1e-7);
  EXPECT_NEAR(a.glassThickness[2], 0.003f, 1e-9);
}
