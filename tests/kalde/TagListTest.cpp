// Flux-tag lists and the document seam: node access bounds, loading through the registered
// reader, and the empty answers while no reader is registered.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kalde/KaldeDocument.h"
#include "kalde/TagList.h"

TEST(TagList, NodesTagsAndLoading) {
  CTagNodeList tag("Frame", {{1, 7, 0.0f, 0.0f, -5.0f}, {2, 8, 0.0f, 10.0f, 5.0f}});
  EXPECT_EQ(tag.GetNodeCount(), 2);
  EXPECT_FLOAT_EQ(tag.GetNode(1).temperature, 5.0f);
  EXPECT_THROW(tag.GetNode(2), std::invalid_argument);
  EXPECT_THROW(tag.GetNode(-1), std::invalid_argument);

  CTagList list;
  list.AddTag(tag);
  EXPECT_NE(list.FindTag("Frame"), nullptr);
  EXPECT_EQ(list.FindTag("frame"), nullptr);  // names match exactly

  // Without a reader nothing loads and the list is emptied.
  EXPECT_FALSE(list.ReadFromFile("/nowhere/a.kld", -1));
  EXPECT_EQ(list.GetCount(), 0);

  std::filesystem::path asked;
  int askedWhich = 0;
  CTagList::SetReader([&](const std::filesystem::path& path, int which, std::vector<CTagNodeList>& tags) {
    asked = path;
    askedWhich = which;
    if (which == 2) return false;  // no condensation simulation in this file
    tags.push_back(CTagNodeList("Edge", {}));
    return true;
  });
  EXPECT_TRUE(list.ReadFromFile("/models/my sill.kld", 1));
  EXPECT_EQ(asked, std::filesystem::path("/models/my sill.kld"));
  EXPECT_EQ(askedWhich, 1);
  EXPECT_NE(list.FindTag("Edge"), nullptr);
  EXPECT_FALSE(list.ReadFromFile("/models/my sill.kld", 2));
  EXPECT_EQ(list.GetCount(), 0);
  // A reader that throws counts as a file that cannot be read.
  CTagList::SetReader([](const std::filesystem::path&, int, std::vector<CTagNodeList>&) -> bool {
    throw std::runtime_error("damaged");
  });
  EXPECT_FALSE(list.ReadFromFile("/models/x.kld", 1));
  CTagList::SetReader(nullptr);

  EXPECT_EQ(OpenKaldeDocument("/models/x.kld"), nullptr);  // no document reader registered
}
