// Status messages posted by the generator object.
#include <gtest/gtest.h>

#include <vector>

#include "shading/generation/LvxScat.h"

// Posts one status before and two after a target is set, then checks that the target receives just
// the later two, in order, with status, value and text intact.
TEST(LvxScatPost, AStatusGoesToThePostTargetOnlyWhenOneIsSet) {
  LvxScat lvx;
  lvx.postStatusF(FINISHED_WAVELENGTH, 0.25, "not posted");  // no target: nothing happens
  std::vector<LvxScatProgressInfo> posted;
  lvx.setPostTarget([&posted](LvxScatProgressInfo info) { posted.push_back(std::move(info)); });
  lvx.postStatusF(FINISHED_WAVELENGTH, 0.25, "Finished band 1 of 4");
  lvx.postStatusF(GENERATING_RESULTS, 0.0, "Creating result file.");
  // Two, not three: the status posted without a target is dropped, not kept for later delivery.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].m_status, FINISHED_WAVELENGTH);
  EXPECT_DOUBLE_EQ(posted[0].m_value, 0.25);
  EXPECT_EQ(posted[0].m_text, "Finished band 1 of 4");
  EXPECT_EQ(posted[1].m_status, GENERATING_RESULTS);
  EXPECT_EQ(posted[1].m_text, "Creating result file.");
}
