#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ShadeFixture.h"
#include "platform/kelvor/Kelvor.h"
#include "platform/kelvor/KelvorResult.h"

namespace {

using kelvor::KelvorCall;
using namespace kelvor_test;

KelvorCall Solved(KelvorCall c) {
  kelvor::Kelvor90(c);
  return c;
}

TEST(KelvorShading, Dbg) {
  Shade sh = Venetian();
  sh.top = sh.bottom = 0.01;
  KelvorCall w = Solved(Shaded(Place::kIntegral, sh));
  std::printf("err %d U %g\n", w.errcode, w.uval);
}

TEST(KelvorShading, Explore) {
  for (Place p : {Place::kOutdoor, Place::kIntegral, Place::kIndoor}) {
    for (double open : {0.0, 0.01, 0.05, 0.2}) {
      Shade sh = Venetian();
      sh.top = sh.bottom = open;
      sh.absorbed = 0.3;
      KelvorCall w = Solved(Shaded(p, sh));
      KelvorCall su = Solved(Shaded(p, sh, true));
      std::printf("place %d open %.2f: err %d/%d U %.4f SHGC %.4f v %.3f %.3f %.3f qv %.3f %.3f\n", int(p), open,
                  w.errcode, su.errcode, w.uval, su.shgf, w.out91[1], w.out91[2], w.out91[3], w.qv[2], w.qv[4]);
    }
  }
  std::vector<Pane> two(2);
  two[0].absorbed = 0.08;
  two[1].absorbed = 0.06;
  KelvorCall a = Solved(WinterCall(two)), b = Solved(SummerCall(two));
  std::printf("unshaded U %.4f SHGC %.4f\n", a.uval, b.shgf);
}

}  // namespace
