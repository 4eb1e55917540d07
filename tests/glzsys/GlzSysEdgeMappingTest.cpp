#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "glzsys/GlzSysServices.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/FrameCalcServices.h"

namespace {

// Two systems' edge mappings, told apart by their records, conditions and run names.
struct Offered {
  std::unique_ptr<F4EdgeMapping> first = Make(11, 2, 0.012f, 301, "first");
  std::unique_ptr<F4EdgeMapping> second = Make(12, 3, 0.016f, 302, "second");
  static std::unique_ptr<F4EdgeMapping> Make(std::int32_t id, int layers, float gap, std::int32_t env,
                                             const std::string& run) {
    auto m = std::make_unique<F4EdgeMapping>();
    m->id = id;
    m->record.ID = id;
    m->record.NLayers = layers;
    m->record.GapWidth[0] = gap;
    m->env.ID = env;
    m->runName = run;
    m->layers = 0;  // no spectra to put back
    return m;
  }
};

// What the model holds of a mapping: the current record's system and its gap, the conditions,
// the run name.
void ExpectHolds(const F4EdgeMapping& m) {
  const F4Model& model = TheF4Model();
  EXPECT_EQ(model.Current.ID, m.record.ID);
  EXPECT_EQ(model.Current.NLayers, m.record.NLayers);
  EXPECT_EQ(model.Current.GapWidth[0], m.record.GapWidth[0]);
  EXPECT_EQ(model.Env.ID, m.env.ID);
  EXPECT_EQ(model.RunName, m.runName);
}

// A system held for the scope's finish is in the model after Finish, and at once when the edges
// ask for it again before; one asked for after it wins.
TEST(GlzSysEdgeMappingTest, SystemHeldForTheFinishIsTheModelsAfterItWhateverIsAskedBetween) {
  RegisterGlzSysServices();
  const auto map = [](const F4EdgeMapping& m) { return GetFrameCalcServices().mapGlazingSystem(m.id, 0); };
  struct Case {
    const char* name;
    bool mapFirstBefore;  // the first system asked for before it is held
    bool askAgain;        // the held system asked for again before Finish
    bool secondAfter;     // the second system asked for after it is held
  };
  for (const Case& c : std::vector<Case>{{"held alone", false, false, false},
                                         {"held over another", true, false, false},
                                         {"asked again", false, true, false},
                                         {"another after", false, false, true}}) {
    SCOPED_TRACE(c.name);
    const Offered offered;
    F4Model& model = TheF4Model();
    model.Current = F4GlzSysRecord{};
    model.Current.ID = 99;
    model.Env = F4EnvCondRecord{};
    model.RunName = "engine";
    CGlzSysEdgeMappingScope scope;
    scope.Offer(offered.first.get());
    scope.Offer(offered.second.get());
    const F4EdgeMapping& held = c.mapFirstBefore ? *offered.second : *offered.first;
    if (c.mapFirstBefore) ASSERT_TRUE(map(*offered.first));
    scope.HoldAtFinish(held.id, 0);
    if (c.askAgain) {
      ASSERT_TRUE(map(held));
      EXPECT_EQ(model.Current.ID, held.record.ID);
      EXPECT_EQ(model.Current.GapWidth[0], held.record.GapWidth[0]);
    }
    if (c.secondAfter) ASSERT_TRUE(map(*offered.second));
    scope.Finish();
    ExpectHolds(c.secondAfter ? *offered.second : held);
  }
}

}  // namespace
