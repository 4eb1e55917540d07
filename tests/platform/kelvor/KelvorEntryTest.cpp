// The plain 119-argument entry gives the struct entry's results, argument for argument.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GlazingFixture.h"
#include "platform/kelvor/Kelvor.h"
#include "platform/kelvor/KelvorResult.h"

namespace {

using kelvor::KelvorCall;
using namespace kelvor_test;

// Calls KELVOR90 with the fields of c, in the solver's argument order.
void CallPlain(KelvorCall& c, char* message) {
  // These tables are copied in and not copied back to c, so whatever the call does to them is
  // invisible to the tests.
  std::int32_t iprop[10][101];
  double gasFracs[10][101];
  double gcon[3][10], gvis[3][10], gcp[3][10];
  for (int k = 0; k < 10; ++k)
    for (int e = 0; e < 101; ++e) iprop[k][e] = c.iprop[k][e], gasFracs[k][e] = c.gasFracs[k][e];
  for (int k = 0; k < 3; ++k)
    for (int g = 0; g < 10; ++g) gcon[k][g] = c.gcon[k][g], gvis[k][g] = c.gvis[k][g], gcp[k][g] = c.gcp[k][g];
  double scratch = 0.0;
  // The call passes 5 and 8 as the lengths of these two texts, without the terminating zero.
  // Change a text and its length together.
  const char folder[] = "debug";
  const char name[] = "1_Double";
  // The 2000 is the size of the message buffer. A bare pointer carries no size, so each caller
  // must hand in at least 2000 characters.
  KELVOR90(c.numlay, c.wdir, c.ot, c.it, c.trmin, c.eroom, c.wspeed, c.insidespeed, c.solar,
           c.skyFlag, c.tsky, c.esky, c.clearSkyFraction, c.vacuumMaxPressure,
           c.vacuumMaxGapThickness, c.calcDeflection, c.pa, c.pini, c.tini, c.gap.data(),
           c.gapWidth.data(), c.glassThickness.data(), c.scon.data(), c.youngsModulus.data(),
           c.poissonsRatio.data(), c.tir.data(), c.emis.data(), c.totsol, c.tilt, c.asol.data(),
           c.igheight, c.winheight, c.width, c.pressure.data(), iprop, gasFracs, gcon, gvis, gcp,
           c.molWeight.data(), c.gamma.data(), c.nMix.data(), c.pillar.data(),
           c.pillarSpacing.data(), c.pillarRadius.data(), c.pillarConductivity.data(),
           c.aveGlassCond.data(), c.condOfPillarArray.data(), c.thets.data(), c.surfaceAux.data(),
           c.layerDeflection.data(), c.q.data(), c.qv.data(), c.uval, c.sc, c.hflux, c.hcon_in,
           c.hcon_out, c.hrad_in, c.hrad_out, c.hin, c.hout, c.hcgap.data(), c.hrgap.data(),
           c.radiosity.data(), c.shgf, c.errcode, message, 2000, c.extra70, c.extra71, scratch,
           c.ibc.data(), c.atop.data(), c.abot.data(), c.al.data(), c.ar.data(), c.ah.data(),
           c.slatThick.data(), c.slatWidth.data(), c.slatAngle.data(), c.slatCond.data(),
           c.slatSpacing.data(), c.slatCurve.data(), c.vvent.data(), c.tvent.data(),
           c.layerType.data(), c.layerFlags.data(), c.in89.data(), c.in90.data(), c.out91.data(),
           c.out92.data(), c.out93.data(), c.out94.data(), c.out95, c.out96, c.out97.data(),
           c.out98.data(), c.standard, c.thermalModel, c.debug, folder, 5, name, 8, c.windowId,
           c.glzSysId, c.shadeEmisRatioOut, c.shadeEmisRatioIn, c.shadeHcRatioOut,
           c.shadeHcRatioIn, c.hcWithoutShadeOut, c.hcWithoutShadeIn, c.keff, c.layerKeff.data(),
           c.gapKeff.data(), c.gapKeffNoPillar.data(), c.shadeGapKeffConv.data(), c.thermalScalar);
}

// One input is solved through both entries and the two sets of results are compared. The panes
// differ from each other, so values mixed up between layers would show.
TEST(KelvorEntry, PlainEntryGivesTheStructEntryResults) {
  std::vector<Pane> panes(3);
  panes[0].absorbed = 0.1;
  panes[1].absorbed = 0.05;
  panes[2].emisOut = 0.1;
  KelvorCall a = SummerCall(panes, 0.012, kArgon);
  a.totsol = 0.5;
  a.extra70 = 3.0;
  // The copy must be taken before the solve. Kelvor90 writes its results into its argument, so a
  // later copy would already hold the values that the plain entry has to produce.
  KelvorCall b = a;
  kelvor::Kelvor90(a);
  char message[2000];
  // No zero byte is left in the buffer, so the empty text expected below appears only if the entry
  // itself writes the terminator.
  std::memset(message, 'x', sizeof message);
  CallPlain(b, message);
  ASSERT_EQ(a.errcode, 0);
  EXPECT_EQ(b.errcode, 0);
  EXPECT_STREQ(message, "");
  // Equality is exact, without a tolerance: both entries must run the same arithmetic on the same
  // input.
  EXPECT_EQ(a.uval, b.uval);
  EXPECT_EQ(a.shgf, b.shgf);
  EXPECT_EQ(a.sc, b.sc);
  EXPECT_EQ(a.hflux, b.hflux);
  EXPECT_EQ(a.hin, b.hin);
  EXPECT_EQ(a.hout, b.hout);
  EXPECT_EQ(a.hcon_in, b.hcon_in);
  EXPECT_EQ(a.hrad_out, b.hrad_out);
  EXPECT_EQ(a.keff, b.keff);
  EXPECT_EQ(a.thets, b.thets);
  EXPECT_EQ(a.q, b.q);
  EXPECT_EQ(a.hcgap, b.hcgap);
  EXPECT_EQ(a.hrgap, b.hrgap);
  EXPECT_EQ(a.radiosity, b.radiosity);
  EXPECT_EQ(a.gapKeff, b.gapKeff);
  EXPECT_EQ(a.layerKeff, b.layerKeff);
  EXPECT_EQ(b.extra70, 3.0);

  // Radiosities: the outdoor environment, two per layer, the room.
  EXPECT_NEAR(b.radiosity[0], 5.670374419e-8 * std::pow(b.ot, 4), 1e-6);
  // Three layers have six faces, entries 1 to 6, which puts the room at 2 * 3 + 1 = 7. Another
  // pane count moves it. The value is the blackbody flux sigma T^4, about 459.3 W/m2 at 300 K.
  EXPECT_NEAR(b.radiosity[7], 5.670374419e-8 * std::pow(b.trmin, 4), 1e-6);
}

TEST(KelvorEntry, PlainEntryOnErrorLeavesResultsAndFillsMessage) {
  KelvorCall c = WinterCall(std::vector<Pane>(2));
  c.iprop[0][1] = 12;
  // Marker values: an entry that cleared or partly wrote its results before failing would change
  // them.
  c.uval = 7.0;
  c.q.fill(3.0);
  char message[2000];
  CallPlain(c, message);
  EXPECT_EQ(c.errcode, kelvor::kInvalidInput);
  EXPECT_GT(std::strlen(message), 0u);
  // For this code the text is the caller's own message, returned unchanged.
  EXPECT_EQ(kelvor::KelvorCodeText(c.errcode, 1, 0, message), message);
  EXPECT_EQ(c.uval, 7.0);
  EXPECT_EQ(c.q[4], 3.0);
}

}  // namespace

namespace {

TEST(KelvorEntry, PlainEntryPassesDeflectionInputsAndOutputs) {
  // Measured widths go in through the gap-width array and come back; the layer deflections
  // come out.
  KelvorCall c = WinterCall(std::vector<Pane>(2));
  c.calcDeflection = 2;
  for (int i = 0; i < 2; ++i) {
    c.youngsModulus[i] = 72e9;
    c.poissonsRatio[i] = 0.22;
  }
  // Differs from the 0.0127 m used below, so the panes must deflect.
  c.gapWidth[0] = 0.011;
  KelvorCall direct = c;
  kelvor::Kelvor90(direct);
  ASSERT_EQ(direct.errcode, 0) << direct.message;
  char message[2000];
  CallPlain(c, message);
  EXPECT_EQ(c.errcode, 0);
  EXPECT_EQ(c.gapWidth[0], 0.011);
  EXPECT_EQ(c.layerDeflection, direct.layerDeflection);
  // The gap changes by the difference of its two panes' deflections: 0.011 - 0.0127 = -0.0017 m, a
  // narrowing. The tolerance leaves room for rounding only.
  EXPECT_NEAR(c.layerDeflection[1] - c.layerDeflection[0], 0.011 - 0.0127, 1e-15);
  EXPECT_EQ(c.uval, direct.uval);
}

}  // namespace
