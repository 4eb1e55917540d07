// The plain-text mesh reader, the node dump along a segment, the corner-node queries and the
// sizing of a mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "MeshTestSupport.h"
#include "kalde/KaldeSettings.h"
#include "kalde/ResultsMesh.h"

namespace {

// The process id in the name keeps test programs running side by side from overwriting each
// other's files. The stream is a temporary, so the file is flushed and closed at the end of its
// statement, before a reader gets the path. Binary mode keeps the line ends as given, and writing
// the same name again replaces the old text.
std::string WriteFile(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / ("fenrik-textmesh-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// The text form of a mesh of four-node elements: what a solver that writes this format gives.
std::string TextOf(const ResultsMesh& mesh) {
  std::ostringstream out;
  // Seventeen significant digits bring a double back unchanged from text, which the exact
  // comparison of the node values after reading relies on.
  out.precision(17);
  out << mesh.GetNodeCount() << ' ' << mesh.Groups()[0].elements.size() << '\n';
  for (const auto& n : mesh.Nodes()) {
    out << n.number + 100 << ' ' << n.x << ' ' << n.y;  // the file's numbers are not the ones kept
    // The format has four value columns for each node, so a mesh with fewer values is filled up
    // with zeros.
    for (int j = 0; j < 4; ++j) out << ' ' << (j < static_cast<int>(n.values.size()) ? n.values[j] : 0.0);
    out << '\n';
  }
  for (const auto& e : mesh.Groups()[0].elements) {
    // Elements refer to nodes by their place in the list, counted from 1, and not by the number
    // written in the node's line: the first node is written as 101 there but as 1 here.
    for (int i : e.nodes) out << i + 1 << ' ';
    out << '\n';
  }
  return out.str();
}

// A grid of 4 x 3 elements, 40 x 30 mm, turned by 30 degrees about the origin, with the
// temperature of steady conduction through a slab: linear across it, 20 to 0 degrees.
ResultsMesh TurnedSlab() {
  ResultsMesh flat = GridMesh(4, 3, 40.0, 30.0, [](double x, double) { return 20.0 - 0.5 * x; });
  std::vector<MeshNode> nodes = flat.Nodes();
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  for (auto& n : nodes) {
    // Both old coordinates are copied first, since the new y still needs the x that the line
    // before it overwrites. The corner (40, 0) goes to about (34.64, 20).
    const double x = n.x, y = n.y;
    n.x = c * x - s * y;
    n.y = s * x + c * y;
    // The temperature stays first. The other three values are constants that differ from each
    // other, so a mixed-up column shows in the tests.
    n.values = {n.values[0], 1.5, -2.5, 7.0};
  }
  ResultsMesh turned;
  turned.Set(std::move(nodes), 4, flat.Groups(), {}, {0, 0, 0, 0}, {}, {});
  return turned;
}

}  // namespace

// Writes a known mesh as text, reads it back and compares the two part by part, including what the
// reader has to fill in itself because the text doesn't hold it.
TEST(TextMesh, ReadsWhatTheTextFormHolds) {
  const ResultsMesh source = TurnedSlab();
  ResultsMesh mesh;
  ASSERT_EQ(ReadTextMesh(mesh, WriteFile("slab.txt", TextOf(source))), 0);
  ASSERT_EQ(mesh.GetNodeCount(), source.GetNodeCount());
  ASSERT_EQ(mesh.Groups().size(), 1u);
  EXPECT_EQ(mesh.Groups()[0].nodesPerElement, 4);
  EXPECT_EQ(mesh.GetValuesPerNode(), 4);
  for (int i = 0; i < mesh.GetNodeCount(); ++i) {
    const MeshNode& n = mesh.Nodes()[i];
    // The file numbers the nodes from 101, but the reader numbers them by position from 1.
    EXPECT_EQ(n.number, i + 1);
    EXPECT_DOUBLE_EQ(n.x, source.Nodes()[i].x);
    EXPECT_DOUBLE_EQ(n.y, source.Nodes()[i].y);
    EXPECT_EQ(n.values, source.Nodes()[i].values);
  }
  ASSERT_EQ(mesh.Groups()[0].elements.size(), source.Groups()[0].elements.size());
  for (std::size_t e = 0; e < mesh.Groups()[0].elements.size(); ++e)
    EXPECT_EQ(mesh.Groups()[0].elements[e].nodes, source.Groups()[0].elements[e].nodes);
  // Four flux entries of value 0; ranges and view as after any read.
  EXPECT_EQ(mesh.FluxValues(), std::vector<double>(4, 0.0));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(mesh.GetFluxCount(k), 1u);
  EXPECT_DOUBLE_EQ(mesh.GetTagFlux(0), 0.0);
  EXPECT_EQ(mesh.m_displayMode, 999);
  EXPECT_DOUBLE_EQ(mesh.m_view[0], source.m_xMin);
  EXPECT_DOUBLE_EQ(mesh.m_view[3], source.m_yMax);
  EXPECT_DOUBLE_EQ(mesh.m_dataRange[0].first, 0.0);
  EXPECT_DOUBLE_EQ(mesh.m_dataRange[0].second, 20.0);
  // The temperature at a node found by its number.
  EXPECT_DOUBLE_EQ(mesh.GetNodeValue(5, 0), 0.0);
  // Node 1 is the corner at the origin. Node 5 ends the first row of five, at 40 mm before the
  // turn, where 20 - 0.5 * 40 = 0.
  EXPECT_DOUBLE_EQ(mesh.GetNodeValue(1, 0), 20.0);
}

TEST(TextMesh, ATriangleRepeatsItsThirdNodeAndABadNumberLeavesTheRestUnchanged) {
  // Two nodes read whole, the third stops at "x": it and everything after keeps its zero.
  const std::string text =
      "4 2\n"
      "7 0 0 1 2 3 4\n"
      "8 10 0 5 6 7 8\n"
      "9 10 x 9 9 9 9\n"
      "10 0 10 1 1 1 1\n"
      "1 2 3 3\n"
      "1 3 4 2\n";
  ResultsMesh mesh;
  // Text that can't be read as a number is no failure here: the result is 0 and the mesh keeps the
  // sizes from the first line.
  ASSERT_EQ(ReadTextMesh(mesh, WriteFile("bad.txt", text)), 0);
  ASSERT_EQ(mesh.GetNodeCount(), 4);
  EXPECT_DOUBLE_EQ(mesh.Nodes()[1].x, 10.0);
  EXPECT_EQ(mesh.Nodes()[1].values, (std::vector<double>{5, 6, 7, 8}));
  // The 10 in front of the "x" was already read, so this node keeps its x while its y and values
  // stay zero.
  EXPECT_DOUBLE_EQ(mesh.Nodes()[2].x, 10.0);
  EXPECT_DOUBLE_EQ(mesh.Nodes()[2].y, 0.0);
  EXPECT_EQ(mesh.Nodes()[2].values, std::vector<double>(4, 0.0));
  EXPECT_EQ(mesh.Nodes()[3].values, std::vector<double>(4, 0.0));
  // Both elements exist because the first line announced two. Their nodes are still index 0, since
  // reading stopped before it reached them.
  for (const auto& e : mesh.Groups()[0].elements) EXPECT_EQ(e.nodes, (std::vector<std::int32_t>{0, 0, 0, 0}));

  const std::string triangle = "3 1\n1 0 0 1 0 0 0\n2 10 0 2 0 0 0\n3 0 10 3 0 0 0\n1 2 3 3\n";
  ASSERT_EQ(ReadTextMesh(mesh, WriteFile("tri.txt", triangle)), 0);
  EXPECT_EQ(mesh.Groups()[0].elements[0].nodes, (std::vector<std::int32_t>{0, 1, 2, 2}));
  // Index 2 occurs twice in the element but counts as one corner.
  EXPECT_EQ(mesh.CollectCornerNodes().size(), 3u);
}

TEST(TextMesh, DamagedFilesAreRefusedAndLeaveAnEmptyMesh) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"negative node count", "-1 0\n"},
      {"negative element count", "1 -3\n1 0 0 0 0 0 0\n"},
      {"more nodes than the file holds", "99999999 1\n1 0 0 0 0 0 0\n"},
      {"more elements than the file holds", "1 2000000000\n"},
      {"node number 0", "2 1\n1 0 0 0 0 0 0\n2 1 0 0 0 0 0\n0 1 2 2\n"},
      {"node number past the nodes", "2 1\n1 0 0 0 0 0 0\n2 1 0 0 0 0 0\n1 2 3 2\n"},
      {"node number beyond int", "2 1\n1 0 0 0 0 0 0\n2 1 0 0 0 0 0\n1 2 99999999999999999999 2\n"},
  };
  // Unlike unreadable text, which leaves zeros behind, a count or node number that is read but out
  // of range refuses the whole file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a filled mesh, so the checks below prove that a refused read also discards the
    // earlier content.
    ResultsMesh mesh = TurnedSlab();
    EXPECT_EQ(ReadTextMesh(mesh, WriteFile("refused.txt", c.text)), -1);
    EXPECT_EQ(mesh.GetNodeCount(), 0);
    EXPECT_TRUE(mesh.Groups().empty());
  }
  ResultsMesh mesh = TurnedSlab();
  EXPECT_EQ(ReadTextMesh(mesh, "/nonexistent/folder/mesh.txt"), -1);
  EXPECT_EQ(mesh.GetNodeCount(), 0);
  // An empty file is an empty mesh.
  EXPECT_EQ(ReadTextMesh(mesh, WriteFile("empty.txt", "")), 0);
  // The mesh is as empty as after a refused read; only the result, 0 instead of -1, tells the two
  // apart.
  EXPECT_EQ(mesh.GetNodeCount(), 0);
}

TEST(TextMesh, NodesOnASlantedSegmentFollowTheLinearTemperature) {
  const ResultsMesh mesh = TurnedSlab();
  // The bottom edge of the turned slab, from (0, 0) to 40 mm along 30 degrees: five nodes with
  // the temperature falling linearly from 20 to 0.
  const float ex = static_cast<float>(40.0 * std::cos(M_PI / 6)), ey = static_cast<float>(40.0 * std::sin(M_PI / 6));
  // Parses the comma-separated lines back into numbers, one row for each node found.
  auto dump = [&](bool includeStart) {
    std::wostringstream out;
    WriteNodesOnSegment(out, mesh, 0.0f, 0.0f, ex, ey, includeStart);
    std::vector<std::vector<double>> rows;
    std::wistringstream in(out.str());
    std::wstring line;
    while (std::getline(in, line)) {
      std::vector<double> row;
      std::wistringstream fields(line);
      std::wstring f;
      while (std::getline(fields, f, L',')) row.push_back(std::stod(f));
      rows.push_back(row);
    }
    return rows;
  };
  const auto rows = dump(true);
  ASSERT_EQ(rows.size(), 5u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The columns are number, x, y and the first three values; the fourth value, 7.0, is not
    // written.
    ASSERT_EQ(rows[i].size(), 6u);
    EXPECT_EQ(rows[i][0], static_cast<double>(i + 1));
    const double along = std::hypot(rows[i][1], rows[i][2]);
    // Rows come in order along the segment, 10 mm apart. The third, i = 2, lies at 20 mm with 20 -
    // 0.5 * 20 = 10 degrees. The margin is needed because the segment's ends are floats.
    EXPECT_NEAR(along, 10.0 * i, 1e-4);
    EXPECT_NEAR(rows[i][3], 20.0 - 0.5 * along, 1e-4);
    EXPECT_EQ(rows[i][4], 1.5);
    EXPECT_EQ(rows[i][5], -2.5);
  }
  const auto withoutStart = dump(false);
  ASSERT_EQ(withoutStart.size(), 4u);
  // Without the start the node at (0, 0) is dropped, and the rows begin with node 2.
  EXPECT_EQ(withoutStart[0][0], 2.0);
}

TEST(TextMesh, CornerExtremesAreTheLargestAndSmallestCornerTemperatures) {
  // Nodes 5 and 6 are in no element and are not corners; the corner values fall in node order
  // (the first corner is both the first minimum and the largest value).
  const struct {
    std::vector<double> values;
    float max, min;
    int maxNode, minNode;
  } cases[] = {
      {{30, 20, 10, 5, 99, -99}, 30, 5, 0, 3},
      {{5, 10, 20, 30, 99, -99}, 30, 5, 3, 0},
      {{-3, -1, -7, -2, 99, -99}, -1, -7, 1, 2},
      {{4, 4, 4, 4, 99, -99}, 4, 4, 0, 0},
  };
  // The values 99 and -99 would win if nodes outside the elements counted. The all-negative case
  // shows that the maximum can fall below zero, and the case of equal values that the first corner
  // wins a tie.
  for (const auto& c : cases) {
    std::vector<MeshNode> nodes;
    for (int i = 0; i < 6; ++i) {
      MeshNode n;
      n.number = i + 1;
      // Each node gets its own position, so the coordinates returned identify it: index 3 lies at
      // (6, 4).
      n.x = 2.0 * i;
      n.y = 1.0 + i;
      n.values = {c.values[i]};
      nodes.push_back(n);
    }
    MeshElementGroup group;
    group.nodesPerElement = 4;
    group.elements.push_back(MeshElement{1, {0, 1, 2, 2}, {}});
    group.elements.push_back(MeshElement{2, {0, 2, 3, 3}, {}});
    ResultsMesh mesh;
    mesh.Set(std::move(nodes), 1, {group}, {}, {0, 0, 0, 0}, {}, {});
    const auto corners = mesh.CollectCornerNodes();
    // The two triangles share nodes 0 and 2, so their eight entries come down to four corners.
    ASSERT_EQ(corners.size(), 4u);
    float max = 0, min = 0, maxX = -1, maxY = -1, minX = -1, minY = -1;
    mesh.GetCornerValueRange(max, min);
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(min, c.min);
    mesh.GetCornerValueExtremes(max, maxX, maxY, min, minX, minY);
    EXPECT_EQ(max, c.max);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(maxX, 2.0f * c.maxNode);
    EXPECT_EQ(maxY, 1.0f + c.maxNode);
    EXPECT_EQ(minX, 2.0f * c.minNode);
    EXPECT_EQ(minY, 1.0f + c.minNode);
  }
  ResultsMesh empty;
  float max = 0, min = 0;
  empty.GetCornerValueRange(max, min);
  // Without corners both results are still overwritten. This limit is the smallest positive normal
  // float, not the most negative one, so the maximum ends up below the minimum.
  EXPECT_EQ(max, std::numeric_limits<float>::min());
  EXPECT_EQ(min, std::numeric_limits<float>::max());
}

TEST(TextMesh, AllocateSizesEveryPartAndRefusesNegativeCounts) {
  ResultsMesh mesh = TurnedSlab();
  // The arrays are paired by index: three elements of four nodes, then two elements of eight.
  const int elements[2] = {3, 2}, perElement[2] = {4, 8};
  mesh.Allocate(5, 2, elements, perElement, 3, {2, 0, 1, 0});
  ASSERT_EQ(mesh.GetNodeCount(), 5);
  for (const auto& n : mesh.Nodes()) {
    EXPECT_EQ(n.values, std::vector<double>(3, 0.0));
    EXPECT_EQ(n.x, 0.0);
  }
  ASSERT_EQ(mesh.Groups().size(), 2u);
  EXPECT_EQ(mesh.Groups()[1].elements.size(), 2u);
  EXPECT_EQ(mesh.Groups()[1].elements[0].nodes.size(), 8u);
  // The four flux counts add up to the number of entries: 2 + 0 + 1 + 0 = 3.
  EXPECT_EQ(mesh.FluxValues(), std::vector<double>(3, 0.0));
  EXPECT_EQ(mesh.m_displayRange.size(), 3u);
  // With zero groups the size arrays may be null.
  mesh.Allocate(1, 0, nullptr, nullptr, 1, {0, 0, 0, 0});
  EXPECT_TRUE(mesh.FluxValues().empty());
  // With no flux entries the result is -1, whereas an entry that exists with value 0 gives 0.
  EXPECT_DOUBLE_EQ(mesh.GetTagFlux(0), -1.0);
  EXPECT_THROW(mesh.Allocate(-1, 0, nullptr, nullptr, 1, {0, 0, 0, 0}), std::length_error);
  EXPECT_THROW(mesh.Allocate(1, 0, nullptr, nullptr, 1, {0, -2, 0, 0}), std::length_error);
  EXPECT_EQ(mesh.GetNodeCount(), 1);  // a refused sizing changes nothing
}
