// Shading layers in the heat balance: ventilated cavities, forced ventilation, the thermal
// models and the shade outputs, checked against balances and limits of the physics.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShadeFixture.h"
#include "platform/kelvor/Kelvor.h"
#include "platform/kelvor/KelvorResult.h"

namespace {

using kelvor::KelvorCall;
using namespace kelvor_test;

constexpr double kGasConstant = 8314.462618;
const Place kPlaces[] = {Place::kOutdoor, Place::kIntegral, Place::kIndoor};

KelvorCall Solved(KelvorCall c) {
  kelvor::Kelvor90(c);
  return c;
}

bool Solves(const KelvorCall& c) { return c.errcode == 0 || c.errcode > 1000; }

const char* Name(Place p) {
  return p == Place::kOutdoor ? "outdoor" : p == Place::kIntegral ? "integral" : "indoor";
}

// Air of the fixture at T: density and specific heat.
double AirDensity(double t) { return 101325.0 * kAir.molWeight / (kGasConstant * t); }
double AirCp(double t) { return kAir.cp[0] + kAir.cp[1] * t; }

// Where the air of gap j goes: a forced flow leaves the system, the cavity behind an outdoor
// or before an indoor shade exchanges with the outdoor or room air, the rest stays inside.
enum class Goes { kNowhere, kAway, kOutdoors, kRoom };
Goes Destination(const KelvorCall& c, int j) {
  const int n = c.numlay;
  auto integral = [&](int i) { return i > 0 && i < n - 1 && c.layerType[i] != 0; };
  if (c.vvent[j] > 0.0 && !integral(j - 1) && !integral(j)) return Goes::kAway;
  if (j == 1 && c.layerType[0] != 0) return Goes::kOutdoors;
  if (j == n - 1 && c.layerType[n - 1] != 0) return Goes::kRoom;
  return Goes::kNowhere;
}

std::vector<Pane> Double() {
  std::vector<Pane> two(2);
  two[0].absorbed = 0.08;
  two[1].absorbed = 0.06;
  return two;
}

// Every layer: the flux leaving its outdoor face (q + qv of the plane before it) is the flux
// reaching its indoor face plus the absorbed solar flux; conduction inside it follows its
// surface temperatures. Every cavity: the heat its air takes up is the enthalpy the air
// carries, rho cp s v (Tout - Tin) / H (cavities whose shade face is closed). The whole: the
// room loses hflux, and the outdoors receives it plus the absorbed solar flux.
void ExpectBalance(const KelvorCall& c, bool faceClosed) {
  const int n = c.numlay;
  double absorbed = 0.0;
  for (int i = 0; i < n; ++i) {
    const double s = c.asol[i] * c.solar;
    absorbed += s;
    EXPECT_NEAR(c.q[2 * i] + c.qv[2 * i], c.q[2 * i + 2] + s, 1e-6) << "layer " << i;
    EXPECT_NEAR(c.q[2 * i + 1], c.q[2 * i + 2] + 0.5 * s, 1e-6) << "layer " << i;
    if (c.thermalModel != 3) {
      EXPECT_NEAR(c.q[2 * i + 1], c.scon[i] / c.glassThickness[i] * (c.thets[2 * i + 1] - c.thets[2 * i]), 1e-6);
    }
  }
  double toOutdoors = c.q[0], fromRoom = c.q[2 * n], away = 0.0, inside = 0.0;
  for (int j = 1; j < n; ++j) {
    const Goes goes = Destination(c, j);
    if (goes == Goes::kOutdoors) toOutdoors += c.qv[2 * j];
    if (goes == Goes::kRoom) fromRoom -= c.qv[2 * j];
    if (goes == Goes::kAway) away += c.qv[2 * j];
    if (goes == Goes::kNowhere) inside += c.qv[2 * j];
    if (c.out91[j] == 0.0 || !faceClosed) continue;
    // The enthalpy the moving air carries; a circulation between two cavities uses one
    // specific heat for both.
    const bool paired = goes == Goes::kNowhere;
    const int other = c.layerType[j - 1] != 0 ? j - 1 : j + 1;
    const double cp = paired ? 0.5 * (AirCp(c.out92[j]) + AirCp(c.out92[other])) : AirCp(c.out92[j]);
    const double enthalpy = AirDensity(c.out92[j]) * cp * c.gap[j - 1] * c.out91[j] *
                            (c.out93[j] - c.out94[j]) / c.igheight;
    EXPECT_NEAR(c.qv[2 * j], enthalpy, 1e-6 * (1.0 + std::fabs(enthalpy))) << "gap " << j;
  }
  // Air that circulates inside gives back what it takes up.
  EXPECT_NEAR(inside, 0.0, 1e-6);
  EXPECT_NEAR(c.hflux, fromRoom, 1e-6);
  EXPECT_NEAR(toOutdoors + away, c.hflux + absorbed, 1e-6);
}

TEST(KelvorShading, EnergyBalanceOfLayersCavitiesAndOpenings) {
  struct Opening {
    const char* what;
    double top, bottom, side, face;
  };
  const Opening openings[] = {{"closed", 0, 0, 0, 0},
                              {"top and bottom", 0.01, 0.01, 0, 0},
                              {"bottom and sides", 0.0, 0.02, 0.01, 0},
                              {"face", 0.005, 0.005, 0, 0.2}};
  for (Place place : kPlaces) {
    for (const Opening& o : openings) {
      for (bool summer : {false, true}) {
        for (double tilt : {90.0, 60.0}) {
          SCOPED_TRACE(std::string(Name(place)) + ", " + o.what + (summer ? ", summer" : ", winter") +
                       ", tilt " + std::to_string(tilt));
          Shade sh;
          sh.absorbed = 0.3;
          sh.top = o.top;
          sh.bottom = o.bottom;
          sh.left = sh.right = o.side;
          sh.face = o.face;
          KelvorCall c = Shaded(place, sh, summer);
          c.tilt = tilt;
          kelvor::Kelvor90(c);
          ASSERT_TRUE(Solves(c)) << c.errcode;
          ExpectBalance(c, o.face == 0.0);
          const int at = ShadeIndex(place);
          if (o.top + o.bottom > 0.0 && tilt > 0.0) {
            // Air moves through every open cavity next to the shade.
            for (int j : {at, at + 1}) {
              if (j > 0 && j < 3) {
                EXPECT_GT(c.out91[j], 0.0) << "gap " << j;
              }
            }
          }
          if (place == Place::kIntegral && o.top + o.bottom > 0.0) {
            // One circulation: the air leaving one cavity enters the other, and what one
            // takes up the other gives back.
            EXPECT_NEAR(c.out94[1], c.out93[2], 1e-9);
            EXPECT_NEAR(c.out94[2], c.out93[1], 1e-9);
            EXPECT_NEAR(c.qv[2] + c.qv[4], 0.0, 1e-6);
            EXPECT_NEAR(c.out91[1] * c.gap[0] / c.out92[1], c.out91[2] * c.gap[1] / c.out92[2], 1e-9);
          }
        }
      }
    }
  }
  // Forced ventilation of the gap of a double glazing with room air (an airflow window).
  for (bool summer : {false, true}) {
    KelvorCall c = summer ? SummerCall(Double()) : WinterCall(Double());
    c.vvent[1] = 0.3;
    c.tvent[1] = c.it;
    kelvor::Kelvor90(c);
    ASSERT_EQ(c.errcode, 0);
    ExpectBalance(c, true);
    EXPECT_DOUBLE_EQ(c.out94[1], c.it);
    EXPECT_GT(std::fabs(c.qv[2]), 1.0);
  }
}

TEST(KelvorShading, ClosedOpaqueShadeIsASolidLayerOfItsConductivity) {
  for (Place place : kPlaces) {
    for (int type = 1; type <= 6; ++type) {
      SCOPED_TRACE(std::string(Name(place)) + ", type " + std::to_string(type));
      Shade sh;
      sh.type = type;
      sh.tir = 0.0;
      sh.emisOut = 0.9;
      sh.emisIn = 0.3;
      sh.absorbed = 0.2;
      for (bool summer : {false, true}) {
        KelvorCall shade = Shaded(place, sh, summer);
        KelvorCall solid = shade;
        solid.layerType.fill(0);
        kelvor::Kelvor90(shade);
        kelvor::Kelvor90(solid);
        ASSERT_TRUE(Solves(shade)) << shade.errcode;
        ASSERT_EQ(shade.errcode, solid.errcode);
        EXPECT_NEAR(shade.uval, solid.uval, 1e-9);
        EXPECT_NEAR(shade.shgf, solid.shgf, 1e-9);
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(shade.thets[k], solid.thets[k], 1e-7);
      }
    }
  }
}

TEST(KelvorShading, VenetianBlindLowersShgcIndoorsAndMoreOutdoors) {
  // Optics of a clear double glazing and of the same with a 45 degree blind: the blind lets
  // 10 % through and absorbs 35 %; indoors it sends some light back through the panes.
  KelvorCall bare = SummerCall(Double());
  bare.totsol = 0.6;
  bare.asol = {0.10, 0.07};
  kelvor::Kelvor90(bare);
  ASSERT_EQ(bare.errcode, 0);

  Shade blind = Venetian();
  blind.top = blind.bottom = 0.01;
  blind.absorbed = 0.35;
  KelvorCall indoor = Shaded(Place::kIndoor, blind, true);
  indoor.totsol = 0.1;
  indoor.asol = {0.12, 0.09, 0.35};
  KelvorCall outdoor = Shaded(Place::kOutdoor, blind, true);
  outdoor.totsol = 0.1;
  outdoor.asol = {0.35, 0.02, 0.015};
  kelvor::Kelvor90(indoor);
  kelvor::Kelvor90(outdoor);
  ASSERT_TRUE(Solves(indoor) && Solves(outdoor));
  EXPECT_LT(indoor.shgf, bare.shgf - 0.1);
  EXPECT_LT(outdoor.shgf, indoor.shgf - 0.15);
  // Indoors most of the blind's heat stays in the room; outdoors most of it leaves.
  EXPECT_GT(indoor.shgf, 0.1 + 0.5 * 0.35);
  EXPECT_LT(outdoor.shgf, 0.1 + 0.3 * 0.35);
  EXPECT_GT(outdoor.shgf, 0.1);
}

TEST(KelvorShading, OpeningAnIndoorShadeRaisesUTowardsTheUnshadedValue) {
  const double bare = Solved(WinterCall(Double())).uval;
  Shade sh;
  sh.tir = 0.05;
  double last = 0.0;
  // Edges open by 0 to 3 times the cavity's own cross-section (0.05 m2).
  for (double share : {0.0, 0.05, 0.2, 0.5, 1.0, 3.0}) {
    SCOPED_TRACE(share);
    sh.top = sh.bottom = sh.left = sh.right = share * 0.05;
    const KelvorCall c = Solved(Shaded(Place::kIndoor, sh));
    ASSERT_TRUE(Solves(c));
    EXPECT_GT(c.uval, last);
    EXPECT_LT(c.uval, bare);
    last = c.uval;
  }
  EXPECT_GT(last, Solved(Shaded(Place::kIndoor, Shade{})).uval + 0.1);
}

TEST(KelvorShading, IndoorBlindCavityFlowFollowsTheRiseOfItsTilt) {
  // An indoor venetian blind open at top and bottom, over the tilt. The stack pressure acts
  // over the cavity's vertical rise H sin(tilt): a horizontal cavity has no flow and rates as
  // the closed one; tilted, the air speed balances rho g H sin(tilt) |Tm - Troom| / Troom
  // against the inertial and opening losses and the wall friction. The closed cavity's U
  // falls with tilt as the unshaded glazing's does; the flow only adds to it.
  Shade blind = Venetian();
  blind.face = 0.0;
  Shade closed = blind;
  blind.top = blind.bottom = 0.01;
  const double width = 0.05;
  const double loss = std::pow(width / (0.6 * blind.bottom) - 1.0, 2);
  double lastClosed = 1e9;
  for (double tilt : {0.0, 15.0, 30.0, 45.0, 60.0, 75.0, 90.0}) {
    SCOPED_TRACE("tilt " + std::to_string(tilt));
    KelvorCall o = Shaded(Place::kIndoor, blind), s = Shaded(Place::kIndoor, closed);
    o.tilt = s.tilt = tilt;
    kelvor::Kelvor90(o);
    kelvor::Kelvor90(s);
    ASSERT_TRUE(Solves(o) && Solves(s)) << o.errcode << " " << s.errcode;
    ExpectBalance(o, true);
    EXPECT_LT(s.uval, lastClosed);
    lastClosed = s.uval;
    const double v = o.out91[2], tm = o.out92[2];
    if (tilt == 0.0) {
      EXPECT_EQ(v, 0.0);
      EXPECT_NEAR(o.uval, s.uval, 1e-9);
      continue;
    }
    ASSERT_GT(v, 0.0);
    EXPECT_GT(o.uval, s.uval + 0.1);
    const double rho = AirDensity(tm), mu = kAir.vis[0] + kAir.vis[1] * tm;
    const double drive = rho * 9.80665 * o.igheight * std::sin(tilt * 3.14159265358979323846 / 180.0) *
                         std::fabs(tm - o.it) / o.it;
    const double losses = 0.5 * rho * (1.0 + 2.0 * loss) * v * v + 12.0 * mu * o.igheight * v / (width * width);
    EXPECT_NEAR(losses, drive, 1e-5 * drive);
  }
}

TEST(KelvorShading, TransparentFullyOpenShadeLeavesTheUFactor) {
  const KelvorCall bare = Solved(WinterCall(Double()));
  Shade ghost;
  ghost.emisOut = ghost.emisIn = 0.0;
  ghost.tir = 1.0;
  ghost.top = ghost.bottom = ghost.left = ghost.right = 1.0;
  ghost.face = 1.0;  // the whole 1 m x 1 m face
  for (Place place : {Place::kOutdoor, Place::kIndoor}) {
    SCOPED_TRACE(Name(place));
    const KelvorCall c = Solved(Shaded(place, ghost));
    ASSERT_TRUE(Solves(c));
    EXPECT_LT(std::fabs(c.uval - bare.uval), 0.01 * bare.uval);
    // The pane behind it meets the environment air as without the shade.
    if (place == Place::kIndoor) {
      EXPECT_NEAR(c.hcWithoutShadeIn, bare.hcon_in, 1e-3);
    } else {
      EXPECT_NEAR(c.hcWithoutShadeOut, bare.hcon_out, 1e-9);
    }
  }
}

TEST(KelvorShading, TransparentFullyOpenIntegralShadeLeavesOneWideGap) {
  // Between the panes it leaves the two gaps and its own thickness as one gap, at every tilt.
  Shade ghost;
  ghost.emisOut = ghost.emisIn = 0.0;
  ghost.tir = 1.0;
  ghost.top = ghost.bottom = ghost.left = ghost.right = 1.0;
  ghost.face = 1.0;
  for (double gap : {0.006, 0.02, 0.05}) {
    for (double tilt : {90.0, 45.0, 20.0}) {
      SCOPED_TRACE(std::to_string(gap) + " m, tilt " + std::to_string(tilt));
      KelvorCall bare = WinterCall(Double(), 2.0 * gap + ghost.thickness);
      KelvorCall c = Shaded(Place::kIntegral, ghost, false, gap);
      bare.tilt = c.tilt = tilt;
      kelvor::Kelvor90(bare);
      kelvor::Kelvor90(c);
      ASSERT_TRUE(Solves(bare) && Solves(c));
      EXPECT_LT(std::fabs(c.uval - bare.uval), 0.01 * bare.uval);
      ExpectBalance(c, false);
    }
  }
}

TEST(KelvorShading, ForcedVentilationOfZeroIsTheClosedCase) {
  for (Place place : {Place::kOutdoor, Place::kIndoor}) {
    SCOPED_TRACE(Name(place));
    const KelvorCall closed = Solved(Shaded(place, Shade{}));
    const int gap = place == Place::kOutdoor ? 1 : 2;
    KelvorCall still = Shaded(place, Shade{});
    still.vvent[gap] = 0.0;
    still.tvent[gap] = 310.0;
    kelvor::Kelvor90(still);
    ASSERT_EQ(still.errcode, 0);
    EXPECT_EQ(still.uval, closed.uval);
    EXPECT_EQ(still.thets, closed.thets);
    // A slow forced flow approaches it.
    KelvorCall slow = still;
    slow.vvent[gap] = 1e-5;
    kelvor::Kelvor90(slow);
    ASSERT_EQ(slow.errcode, 0);
    EXPECT_NEAR(slow.uval, closed.uval, 1e-3);
    ExpectBalance(slow, true);
    // A real one changes the balance.
    slow.vvent[gap] = 0.5;
    kelvor::Kelvor90(slow);
    EXPECT_GT(std::fabs(slow.uval - closed.uval), 0.01);
  }
  // Next to an integral shade forced ventilation is not modelled: a warning, and the results
  // of the gap without it.
  Shade open;
  open.top = open.bottom = 0.01;
  const KelvorCall plain = Solved(Shaded(Place::kIntegral, open));
  KelvorCall forced = Shaded(Place::kIntegral, open);
  forced.vvent[1] = 0.5;
  forced.tvent[1] = 300.0;
  kelvor::Kelvor90(forced);
  EXPECT_EQ(forced.errcode, kelvor::kWarnForcedVentilationIgnored);
  EXPECT_EQ(forced.uval, plain.uval);
}

TEST(KelvorShading, ThermalModelsAndTheConvectionScalar) {
  Shade blind = Venetian();
  blind.top = blind.bottom = 0.01;
  auto u = [&](const Shade& sh, std::int32_t model, double scalar) {
    KelvorCall c = Shaded(Place::kIndoor, sh);
    c.thermalModel = model;
    c.thermalScalar = scalar;
    kelvor::Kelvor90(c);
    EXPECT_TRUE(Solves(c)) << c.errcode;
    ExpectBalance(c, sh.face == 0.0);
    return c.uval;
  };
  const double iso = u(blind, 0, 0.7);
  // A scalar of 1 is the ISO model in every model.
  for (std::int32_t model : {1, 2, 3}) EXPECT_NEAR(u(blind, model, 1.0), iso, 1e-9) << model;
  // Less convection at the blind's slats: less heat from the room to the cold pane.
  EXPECT_LT(u(blind, 1, 0.5), iso);
  EXPECT_LT(u(blind, 1, 0.2), u(blind, 1, 0.5));
  EXPECT_NEAR(u(blind, 2, 0.5), u(blind, 1, 0.5), 1e-12);
  // Model 1 scales venetian and woven layers only, model 2 every shading layer.
  Shade perforated;
  perforated.type = 3;
  perforated.top = perforated.bottom = 0.01;
  const double perfIso = u(perforated, 0, 1.0);
  EXPECT_NEAR(u(perforated, 1, 0.5), perfIso, 1e-12);
  EXPECT_GT(std::fabs(u(perforated, 2, 0.5) - perfIso), 1e-3);
  // Model 3: the scalar's share of the blind's depth is solid, the rest joins the gap.
  EXPECT_NE(u(blind, 3, 0.2), iso);
}

TEST(KelvorShading, BadShadeInputGivesItsResultCode) {
  using Case = BadInput;
  // The indoor venetian blind of the fixture is layer 2.
  const Case cases[] = {
      {"negative top opening", [](KelvorCall& c) { c.atop[2] = -0.01; }, kelvor::kShadeEndsClosed},
      {"negative bottom opening", [](KelvorCall& c) { c.abot[2] = -0.01; c.atop[2] = 0.05; }, kelvor::kShadeEndsClosed},
      {"thermal model", [](KelvorCall& c) { c.thermalModel = 4; }, kelvor::kUnknownThermalModel},
      {"negative thermal model", [](KelvorCall& c) { c.thermalModel = -1; }, kelvor::kUnknownThermalModel},
      {"scalar below 0", [](KelvorCall& c) { c.thermalScalar = -0.1; }, kelvor::kConvectionScalarOutOfRange},
      {"slat thickness", [](KelvorCall& c) { c.slatThick[2] = 0.0; }, kelvor::kInvalidSlatThickness},
      {"slat width", [](KelvorCall& c) { c.slatWidth[2] = -0.025; }, kelvor::kInvalidSlatWidth},
      {"slat angle", [](KelvorCall& c) { c.slatAngle[2] = 95.0; }, kelvor::kInvalidSlatAngle},
      {"slat angle below -90", [](KelvorCall& c) { c.slatAngle[2] = -90.5; }, kelvor::kInvalidSlatAngle},
      {"slat conductivity", [](KelvorCall& c) { c.slatCond[2] = 0.0; }, kelvor::kInvalidSlatConductivity},
      {"slat spacing", [](KelvorCall& c) { c.slatSpacing[2] = 0.0; }, kelvor::kInvalidSlatSpacing},
      {"slat curvature below half the width", [](KelvorCall& c) { c.slatCurve[2] = 0.012; }, kelvor::kInvalidSlatCurvature},
      {"two venetian layers in a row",
       [](KelvorCall& c) {
         c.layerType[1] = 6;
         c.slatThick[1] = 0.0002, c.slatWidth[1] = 0.025, c.slatCond[1] = 160, c.slatSpacing[1] = 0.02;
       },
       kelvor::kConsecutiveVenetians},
      {"negative opening", [](KelvorCall& c) { c.ar[2] = -0.01; }, kelvor::kInvalidInput},
      {"no width", [](KelvorCall& c) { c.width = 0.0; }, kelvor::kInvalidInput},
      {"forced air at 0 K", [](KelvorCall& c) { c.vvent[1] = 0.2; c.tvent[1] = 0.0; }, kelvor::kInvalidInput},
  };
  Shade blind = Venetian();
  blind.top = blind.bottom = 0.01;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    KelvorCall c = Shaded(Place::kIndoor, blind);
    c.thermalModel = 1;
    c.thermalScalar = 0.7;
    c.uval = -99.0;
    k.change(c);
    kelvor::Kelvor90(c);
    EXPECT_EQ(c.errcode, k.code);
    EXPECT_EQ(c.uval, -99.0);
    EXPECT_EQ(c.message.empty(), k.code != kelvor::kInvalidInput);
  }
  // The venetian model's range: warnings with results.
  const Case warnings[] = {
      {"narrow slats", [](KelvorCall& c) { c.slatWidth[2] = 0.008; c.slatCurve[2] = 0.0; }, kelvor::kWarnSlatWidth},
      {"wide slats", [](KelvorCall& c) { c.slatWidth[2] = 0.12; }, kelvor::kWarnSlatWidth},
      {"deep curve", [](KelvorCall& c) { c.slatCurve[2] = 0.0135; }, kelvor::kWarnSlatRise},
      {"wide gap", [](KelvorCall& c) { c.gap[1] = 0.15; }, kelvor::kWarnShadeGapWidth},
  };
  for (const Case& k : warnings) {
    SCOPED_TRACE(k.what);
    KelvorCall c = Shaded(Place::kIndoor, blind);
    c.thermalModel = 1;
    c.thermalScalar = 0.7;
    k.change(c);
    kelvor::Kelvor90(c);
    EXPECT_EQ(c.errcode, k.code);
    EXPECT_GT(c.uval, 1.0);
    EXPECT_EQ(kelvor::KelvorCategoryText(c.errcode).rfind("Calculation Warning", 0), 0u);
    // The ISO model has no such range.
    c.thermalModel = 0;
    kelvor::Kelvor90(c);
    EXPECT_EQ(c.errcode, 0);
  }
}

TEST(KelvorShading, En673AndASingleShade) {
  // EN 673 has no ventilated cavities: an open shade is solved as a solid layer in sealed
  // gaps, with a warning that says so.
  Shade open;
  open.tir = 0.0;
  open.top = open.bottom = 0.01;
  KelvorCall en = Shaded(Place::kIndoor, open);
  en.standard = 2;
  en.ibc = {1, 1};
  en.hout = 25.0;
  en.hin = 7.7;
  KelvorCall solid = en;
  solid.layerType.fill(0);
  kelvor::Kelvor90(en);
  kelvor::Kelvor90(solid);
  EXPECT_EQ(en.errcode, kelvor::kWarnSolverMessage);
  EXPECT_FALSE(en.message.empty());
  ASSERT_EQ(solid.errcode, 0);
  EXPECT_NEAR(en.uval, solid.uval, 1e-12);
  // A shade alone is a layer between outdoors and the room.
  KelvorCall alone = WinterCall({Pane{0.001, 0.15, 0.8, 0.8, 0.1, 0.0}});
  alone.layerType[0] = 2;
  alone.atop[0] = alone.abot[0] = 0.01;
  kelvor::Kelvor90(alone);
  ASSERT_EQ(alone.errcode, 0);
  EXPECT_GT(alone.uval, 4.0);
  EXPECT_EQ(alone.shadeEmisRatioIn, 1.0);
}

// A shade without top and bottom openings closes its cavity: no stack flow, whatever its sides
// and face let through, so it has the U-factor of the sealed shade and the energy balance of
// a closed cavity, between the bare glazing's and none.
TEST(KelvorShading, AShadeWithoutTopAndBottomOpeningsClosesItsCavity) {
  const double bare = Solved(WinterCall(Double())).uval;
  for (Place place : kPlaces) {
    SCOPED_TRACE(Name(place));
    Shade sealed;
    sealed.tir = 0.05;
    const KelvorCall closed = Solved(Shaded(place, sealed));
    ASSERT_TRUE(Solves(closed)) << closed.errcode;
    Shade sides = sealed;
    sides.left = sides.right = 0.01;
    sides.face = 0.2;
    const KelvorCall c = Solved(Shaded(place, sides));
    ASSERT_TRUE(Solves(c)) << c.errcode;
    ExpectBalance(c, true);
    for (int j = 1; j < c.numlay; ++j) EXPECT_EQ(c.out91[j], 0.0) << "gap " << j;
    EXPECT_NEAR(c.uval, closed.uval, 1e-9);
    EXPECT_GT(c.uval, 0.0);
    EXPECT_LT(c.uval, bare);
  }
}

TEST(KelvorShading, ResultTextsOfTheShadeCodes) {
  using kelvor::KelvorCodeText;
  EXPECT_EQ(KelvorCodeText(16, 1, 0, ""), "At + Ab must be > 0 for shading shading layers");
  EXPECT_EQ(KelvorCodeText(29, 1, 4, ""), "Unknown thermal model: 4");
  EXPECT_EQ(KelvorCodeText(33, 1, 0, ""), "Invalid slat angle: must be between -90 and 90 degrees.");
  EXPECT_EQ(KelvorCodeText(36, 1, 0, ""), "Invalid slat curvature radius (must be > Slat Width/2 or 0)");
  EXPECT_EQ(KelvorCodeText(37, 1, 0, ""), "Cannot model two consecutive Venetian blind layers");
  EXPECT_EQ(KelvorCodeText(1006, 1, 0, ""), "Forced ventilation not implemented for internal SD layers.");
  EXPECT_EQ(KelvorCodeText(1009, 1, 0, ""), "Rise/slat width ratio is not within range for thermal calculation (up to 0.15 expected).");
  EXPECT_EQ(KelvorCodeText(1010, 1, 0, ""), "Gap thickness adjacent to shading device is too big for thermal calculations.");
}

TEST(KelvorShading, ShadeRatiosAndTheShadeGapConductivity) {
  // A closed opaque indoor shade: the room sees the shade's own emissivity and convection.
  Shade opaque;
  opaque.tir = 0.0;
  opaque.emisIn = 0.6;
  KelvorCall closed = Solved(Shaded(Place::kIndoor, opaque));
  ASSERT_EQ(closed.errcode, 0);
  EXPECT_NEAR(closed.shadeEmisRatioIn, 0.6 / 0.84, 1e-12);
  // Convection to the room: the shade's face film only, against the bare pane's film.
  const double film = closed.hcon_in * (closed.thets[5] - closed.it);
  EXPECT_NEAR(closed.shadeHcRatioIn, film / (closed.hcWithoutShadeIn * (closed.thets[3] - closed.it)), 1e-12);
  EXPECT_LT(closed.shadeHcRatioIn, 0.5);
  EXPECT_EQ(closed.shadeEmisRatioOut, 1.0);
  EXPECT_EQ(closed.shadeHcRatioOut, 1.0);
  EXPECT_DOUBLE_EQ(closed.hcWithoutShadeOut, closed.hcon_out);
  EXPECT_NEAR(closed.shadeGapKeffConv[2], 0.05 * closed.hcgap[2], 1e-12);
  EXPECT_EQ(closed.shadeGapKeffConv[0], 0.0);
  // The room-side film of the bare pane at its temperature behind the shade: the pane is
  // colder than the shade, so its natural convection is the stronger.
  EXPECT_GT(closed.hcWithoutShadeIn, closed.hcon_in);
  EXPECT_LT(closed.hcWithoutShadeIn, 5.0);

  // A partly transparent one: the pane shows through, the shade's reflection counts.
  // Shade: e 0.5, tau 0.3, rho 0.2 each side; pane e 0.84, rho 0.16:
  // 1 - (0.2 + 0.09 0.16 / (1 - 0.032)) = 0.785124 over 0.84.
  Shade sheer;
  sheer.emisOut = sheer.emisIn = 0.5;
  sheer.tir = 0.3;
  KelvorCall c = Solved(Shaded(Place::kOutdoor, sheer));
  ASSERT_EQ(c.errcode, 0);
  EXPECT_NEAR(c.shadeEmisRatioOut, (1.0 - (0.2 + 0.09 * 0.16 / (1.0 - 0.032))) / 0.84, 1e-12);

  // Open edges: the cavity air adds its heat to the room's convection.
  opaque.top = opaque.bottom = 0.02;
  KelvorCall open = Solved(Shaded(Place::kIndoor, opaque));
  ASSERT_EQ(open.errcode, 0);
  EXPECT_GT(open.shadeHcRatioIn, closed.shadeHcRatioIn + 0.2);
  EXPECT_GT(open.shadeGapKeffConv[2], closed.shadeGapKeffConv[2]);

  // An integral shade: its two gaps in series.
  KelvorCall mid = Solved(Shaded(Place::kIntegral, opaque));
  ASSERT_EQ(mid.errcode, 0);
  const double series = 0.1 / (1.0 / mid.hcgap[1] + 1.0 / mid.hcgap[2]);
  EXPECT_NEAR(mid.shadeGapKeffConv[1], series, 1e-12);
}

TEST(KelvorShading, SolvesConvergeOverTiltOpennessAndSlatAngle) {
  // A venetian blind whose face openness and infrared transmittance follow the slat angle
  // (open at 0, nearly closed towards +-90 degrees), at every place, winter and summer.
  int cases = 0;
  std::vector<std::string> failed;
  for (Place place : kPlaces) {
    for (double tilt : {0.0, 15.0, 30.0, 45.0, 60.0, 75.0, 90.0}) {
      for (double openness : {0.0, 0.02, 0.1, 0.3, 1.0}) {
        for (double angle : {-80.0, -45.0, 0.0, 30.0, 60.0, 85.0}) {
          for (bool summer : {false, true}) {
            Shade blind = Venetian();
            const double c = std::cos(angle * 3.14159265358979323846 / 180.0);
            blind.face = 0.9 * c;
            blind.tir = 0.6 * c;
            blind.emisOut = blind.emisIn = 0.8 * (1.0 - blind.tir);
            blind.thickness = std::max(0.0005, 0.025 * c);
            blind.top = blind.bottom = openness * 0.05;
            blind.left = blind.right = 0.5 * openness * 0.05;
            if (openness == 0.0) blind.face = 0.0;
            blind.absorbed = 0.3;
            KelvorCall k = Shaded(place, blind, summer);
            k.tilt = tilt;
            k.slatAngle[ShadeIndex(place)] = angle;
            k.thermalModel = 1;
            k.thermalScalar = 0.7;
            kelvor::Kelvor90(k);
            ++cases;
            if (!Solves(k)) {
              failed.push_back(std::string(Name(place)) + " tilt " + std::to_string(tilt) + " openness " +
                               std::to_string(openness) + " angle " + std::to_string(angle) +
                               (summer ? " summer" : " winter") + ": code " + std::to_string(k.errcode));
              continue;
            }
            ExpectBalance(k, blind.face == 0.0);
          }
        }
      }
    }
  }
  for (const std::string& f : failed) ADD_FAILURE() << f;
  EXPECT_EQ(cases, 3 * 7 * 5 * 6 * 2);
}

}  // namespace
