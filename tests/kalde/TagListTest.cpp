// Flux-tag lists and the document seam: node access bounds, loading through the registered
// reader, and the empty answers while no reader is registered.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "KaldeTestSupport.h"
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

// ---- Tag lists found in model files ----

namespace {

// A segment a-b of a tag: node a begins it.
std::vector<CTagData> Segments(const std::vector<std::pair<int, int>>& segments) {
  std::vector<CTagData> nodes;
  for (auto [a, b] : segments) {
    nodes.push_back({static_cast<std::int16_t>(a), 1, static_cast<float>(a), 0.0f, 20.0f + a});
    nodes.push_back({static_cast<std::int16_t>(b), 0, static_cast<float>(b), 0.0f, 20.0f + b});
  }
  return nodes;
}

std::vector<int> Numbers(const CTagNodeList& tag) {
  std::vector<int> n;
  for (const CTagData& d : tag.Nodes()) n.push_back(d.nodeNumber);
  return n;
}

std::vector<std::uint8_t> ListBytes(std::vector<CTagNodeList> tags) {
  CTagList list;
  for (auto& t : tags) list.AddTag(std::move(t));
  fenrik::archive::CArchive ar;
  list.Serialize(ar);
  return ar.Bytes();
}

// Appends through an index, which keeps GCC's bounds warnings about inserts quiet.
void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from) {
  const std::size_t at = to.size();
  to.resize(at + from.size());
  for (std::size_t i = 0; i < from.size(); ++i) to[at + i] = from[i];
}

std::filesystem::path WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const auto path = std::filesystem::temp_directory_path() / ("fenrik-tags-" + std::to_string(::getpid()) + name);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace

TEST(TagList, SegmentsJoinIntoChains) {
  CTagNodeList tag("Frame", Segments({{5, 6}, {3, 4}, {4, 5}}));
  EXPECT_EQ(tag.GetSegmentCount(), 3);
  tag.JoinSegments();
  EXPECT_EQ(Numbers(tag), (std::vector<int>{3, 4, 5, 6}));
  EXPECT_EQ(tag.GetSegmentCount(), 1);
  EXPECT_FLOAT_EQ(tag.GetNode(3).temperature, 26.0f);

  CTagNodeList loop("Edge", Segments({{1, 2}, {2, 1}}));
  loop.JoinSegments();
  EXPECT_EQ(loop.GetNodeCount(), 0) << "a closed loop has no head";

  CTagNodeList reversed("Edge", Segments({{1, 2}, {2, 3}}));
  reversed.JoinSegments();
  reversed.Reverse();
  EXPECT_EQ(Numbers(reversed), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(reversed.GetNode(0).second, 1);
  EXPECT_EQ(reversed.GetNode(2).second, 0);
  EXPECT_EQ(reversed.GetFirstNodeNumber(), 3);
  EXPECT_THROW(CTagNodeList().GetLastNodeNumber(), std::invalid_argument);

  CTagList list;
  list.AddSegment("Sill", 8, 9);
  list.AddSegment("Sill", 7, 8);
  EXPECT_EQ(Numbers(*list.FindTag("Sill")), (std::vector<int>{7, 8, 8, 9}));
}

TEST(TagList, FrameAndEdgeAreArranged) {
  {  // One Edge chain ending where Frame begins: both reversed.
    CTagList list;
    list.AddTag(CTagNodeList("Frame", Segments({{5, 6}})));
    list.AddTag(CTagNodeList("Edge", Segments({{3, 4}, {4, 5}})));
    list.ArrangeAfterRead();
    EXPECT_EQ(Numbers(*list.FindTag("Edge")), (std::vector<int>{5, 4, 3}));
    EXPECT_EQ(Numbers(*list.FindTag("Frame")), (std::vector<int>{6, 5}));
  }
  {  // Two Edge chains, the second behind the start of the first: swapped.
    CTagList list;
    std::vector<CTagData> nodes = {{1, 1, 0, 0, 0}, {2, 0, 10, 0, 0}, {7, 1, 0, 1, 0}, {8, 0, -10, 0, 0}};
    list.AddTag(CTagNodeList("Edge", nodes));
    list.ArrangeAfterRead();
    EXPECT_EQ(Numbers(*list.FindTag("Edge")), (std::vector<int>{7, 8, 1, 2}));
  }
}

TEST(TagList, ModelFilesAreSearchedForTheirLists) {
  const auto one = ListBytes({CTagNodeList("Frame", Segments({{2, 3}, {1, 2}}))});
  const auto two = ListBytes({CTagNodeList("Edge", Segments({{4, 5}}))});
  std::vector<CTagNodeList> tags;
  {  // Two lists after model bytes: -1 and 2 take the second, 1 the first.
    std::vector<std::uint8_t> file(1000, 0x46);  // many 'F' bytes that start no marker
    Append(file, one);
    Append(file, std::vector<std::uint8_t>(10, 0));
    Append(file, two);
    const auto path = WriteFile("two.kld", file);
    ASSERT_TRUE(CTagList::ReadModelFileTags(path, -1, tags));
    EXPECT_EQ(tags.at(0).GetName(), "Edge");
    ASSERT_TRUE(CTagList::ReadModelFileTags(path, 2, tags));
    EXPECT_EQ(tags.at(0).GetName(), "Edge");
    ASSERT_TRUE(CTagList::ReadModelFileTags(path, 1, tags));
    EXPECT_EQ(tags.at(0).GetName(), "Frame");
    EXPECT_EQ(Numbers(tags.at(0)), (std::vector<int>{1, 2, 3})) << "joined after reading";
    std::filesystem::remove(path);
  }
  {  // One list at an odd offset: found by the second pass; mode 2 finds nothing.
    std::vector<std::uint8_t> file(7, 0);
    Append(file, one);
    const auto path = WriteFile("odd.kld", file);
    ASSERT_TRUE(CTagList::ReadModelFileTags(path, -1, tags));
    EXPECT_EQ(tags.at(0).GetName(), "Frame");
    EXPECT_FALSE(CTagList::ReadModelFileTags(path, 2, tags));
    std::filesystem::remove(path);
  }
  {  // A marker across the 128 KB chunk boundary.
    std::vector<std::uint8_t> file(131072 - 4 - 10, 0);
    Append(file, one);
    const auto path = WriteFile("straddle.kld", file);
    ASSERT_TRUE(CTagList::ReadModelFileTags(path, -1, tags));
    EXPECT_EQ(tags.at(0).GetName(), "Frame");
    std::filesystem::remove(path);
  }
  {  // No marker, a list without tags, a damaged list after its marker.
    const auto none = WriteFile("none.kld", std::vector<std::uint8_t>(300, 7));
    EXPECT_FALSE(CTagList::ReadModelFileTags(none, -1, tags));
    const auto empty = WriteFile("empty.kld", ListBytes({}));
    EXPECT_FALSE(CTagList::ReadModelFileTags(empty, -1, tags));
    std::vector<std::uint8_t> cut = one;
    cut.resize(cut.size() - 3);
    const auto damaged = WriteFile("cut.kld", cut);
    EXPECT_THROW(CTagList::ReadModelFileTags(damaged, -1, tags), fenrik::archive::ArchiveError);
    CTagList::SetReader(&CTagList::ReadModelFileTags);
    CTagList list;
    EXPECT_FALSE(list.ReadFromFile(damaged, -1)) << "the list reader reports damage as not loaded";
    CTagList::SetReader(nullptr);
    for (const auto& p : {none, empty, damaged}) std::filesystem::remove(p);
    EXPECT_FALSE(CTagList::ReadModelFileTags("/nowhere/x.kld", -1, tags));
  }
}

TEST(TagList, VersionZeroTagsAreOneSegment) {
  RecordBytes b;
  b.S("Frame").D(3);
  for (int n : {4, 5, 6}) b.W(static_cast<std::uint16_t>(n)).F(0).F(0).F(1);
  fenrik::archive::CArchive ar = b.Archive();
  CTagNodeList tag;
  tag.Serialize(ar);
  EXPECT_EQ(tag.GetNodeCount(), 3);
  EXPECT_EQ(tag.GetSegmentCount(), 1);
}
