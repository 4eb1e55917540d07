/*
 * Keeps the mesh and flux results of a calculation, moves them to and from an archive, imports
 * them from text and answers queries by node number, position or flux tag. Data enters through
 * Serialize, Set or Allocate; the first two end in ComputeRanges, which derives the value ranges
 * and resets the display state, while Allocate only prepares zeroed storage. Elements refer to
 * nodes by index from 0, whereas the corner search expects node numbers that start at 1. The flux
 * tags and flux values are parallel lists whose common length must equal the sum of the four flux
 * counts.
 */
#include "kalde/ResultsMesh.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "base/LibraryFileCheck.h"
#include "kalde/KaldeSettings.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

namespace {

// Integer fields of the record: 16 bits before file version 18, else 32 bits.
struct MeshInts {
  CArchive& ar;
  bool wide;
  std::uint32_t Count(const char* what) { return wide ? ar.ReadDWord(what) : ar.ReadWord(what); }
  std::int32_t Number(const char* what) { return wide ? ar.ReadLong(what) : ar.ReadShort(what); }
};

// Adds count x size to total; false on overflow or when the bytes left cannot hold it.
bool AddNeed(std::uint64_t& total, std::uint64_t count, std::uint64_t size, std::size_t remaining) {
  // Dividing the room that is left avoids a multiplication that could itself overflow, and the
  // test for size 0 avoids a division by zero.
  if (size != 0 && count > (std::numeric_limits<std::uint64_t>::max() - total) / size) return false;
  total += count * size;
  return total <= remaining;
}

}  // namespace

ResultsMesh::~ResultsMesh() {
  Clear();
  m_dataRange.clear();
  m_displayRange.clear();
}

// The value ranges and the display state are not touched here. The flux counts become 0, not the
// kNeverFilled that a newly constructed mesh starts with.
void ResultsMesh::Clear() {
  m_nodes.clear();
  m_groups.clear();
  for (auto& list : m_pairs) list.clear();
  m_fluxValues.clear();
  m_fluxTags.clear();
  m_fluxCounts = {0, 0, 0, 0};
  m_valuesPerNode = 0;
}

// Takes the data over without checking it. The caller must keep fluxTags and fluxValues as long as
// the sum of fluxCounts, since Serialize writes both lists by their own length but reads them back
// by the counts.
void ResultsMesh::Set(std::vector<MeshNode> nodes, int valuesPerNode, std::vector<MeshElementGroup> groups,
                      std::array<std::vector<std::pair<std::int32_t, std::int32_t>>, 4> pairs,
                      std::array<std::uint32_t, 4> fluxCounts, std::vector<std::int32_t> fluxTags,
                      std::vector<double> fluxValues) {
  m_nodes = std::move(nodes);
  m_valuesPerNode = valuesPerNode;
  m_groups = std::move(groups);
  m_pairs = std::move(pairs);
  m_fluxCounts = fluxCounts;
  m_fluxTags = std::move(fluxTags);
  m_fluxValues = std::move(fluxValues);
  ComputeRanges();
}

// Storing writes 32-bit integers whatever fileVersion says, so its output reads back only with a
// fileVersion of 18 or more. The order of the fields is the same in both branches and has to be
// changed in both together.
void ResultsMesh::Serialize(CArchive& ar, unsigned fileVersion, int tagCount) {
  if (ar.IsStoring()) {
    ar.WriteDWord(static_cast<std::uint32_t>(m_nodes.size()));
    ar.WriteDWord(static_cast<std::uint32_t>(m_valuesPerNode));
    ar.WriteDWord(static_cast<std::uint32_t>(m_groups.size()));
    for (const auto& g : m_groups) {
      ar.WriteDWord(static_cast<std::uint32_t>(g.elements.size()));
      ar.WriteDWord(static_cast<std::uint32_t>(g.nodesPerElement));
    }
    for (std::size_t k = 0; k < 4; ++k) {
      ar.WriteDWord(static_cast<std::uint32_t>(m_pairs[k].size()));
      // A mesh that was never filled has no flux entries; writing the marker itself would make the
      // reader expect 4 * 65535 = 262140 of them.
      ar.WriteDWord(m_fluxCounts[k] == kNeverFilled ? 0 : m_fluxCounts[k]);
    }
    for (std::int32_t t : m_fluxTags) ar.WriteLong(t);
    for (const auto& n : m_nodes) {
      ar.WriteLong(n.number);
      ar.WriteDouble(n.x);
      ar.WriteDouble(n.y);
      // The reader takes exactly m_valuesPerNode values for a node, so a shorter list is padded
      // with 0 and surplus values are left out. Element node lists are treated the same way below.
      for (int j = 0; j < m_valuesPerNode; ++j)
        ar.WriteDouble(j < static_cast<int>(n.values.size()) ? n.values[static_cast<std::size_t>(j)] : 0.0);
    }
    for (const auto& g : m_groups) {
      ar.WriteDWord(static_cast<std::uint32_t>(g.elements.size()));
      ar.WriteDWord(static_cast<std::uint32_t>(g.nodesPerElement));
      for (const auto& e : g.elements) {
        ar.WriteLong(e.number);
        for (int i = 0; i < g.nodesPerElement; ++i)
          ar.WriteLong(i < static_cast<int>(e.nodes.size()) ? e.nodes[static_cast<std::size_t>(i)] : 0);
        for (double d : {e.label.a, e.label.b, e.label.p1.x, e.label.p1.y, e.label.p2.x, e.label.p2.y}) ar.WriteDouble(d);
      }
    }
    for (const auto& list : m_pairs)
      for (const auto& p : list) {
        ar.WriteLong(p.first);
        ar.WriteLong(p.second);
      }
    for (double f : m_fluxValues) ar.WriteDouble(f);
    return;
  }

  // The old contents go first, and the counts are read into locals until they have been checked.
  // An error up to that point leaves the mesh without nodes, groups or flux entries; a later one
  // leaves what was read so far.
  Clear();
  MeshInts in{ar, fileVersion >= 18};
  const std::uint64_t w = in.wide ? 4 : 2;
  const std::uint32_t nodeCount = in.Count("mesh node count");
  const std::uint32_t valuesPerNode = in.Count("mesh values per node");
  const std::uint32_t groupCount = in.Count("mesh group count");
  std::uint64_t need = 0;
  // Each group's two counts, read now and again before its elements.
  if (!AddNeed(need, groupCount, 4 * w, ar.Remaining())) throw ArchiveError("mesh group count out of range");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> groupCounts;
  groupCounts.reserve(groupCount);
  for (std::uint32_t g = 0; g < groupCount; ++g) {
    const std::uint32_t elements = in.Count("mesh element count");
    const std::uint32_t perElement = in.Count("mesh nodes per element");
    groupCounts.emplace_back(elements, perElement);
  }
  std::array<std::uint32_t, 4> pairCounts{};
  std::array<std::uint32_t, 4> fluxCounts{};
  std::uint64_t fluxTotal = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    pairCounts[k] = in.Count("mesh pair count");
    fluxCounts[k] = in.Count("mesh flux count");
    fluxTotal += fluxCounts[k];
  }
  // Everything that follows must fit in the bytes left before anything is allocated.
  need = 0;
  const std::size_t left = ar.Remaining();
  // A flux entry takes one integer for its tag index and one double for its value, stored in two
  // separate places of the record.
  bool fits = AddNeed(need, fluxTotal, w + 8, left);
  // Nodes and elements need their bytes by their number only (a mesh without nodes or a group
  // without elements needs none, whatever their sizes, so that a mesh reads back what it
  // writes); the values per node, which size the value ranges, have a limit of their own.
  // 32-bit counts times at most 8 bytes cannot overflow.
  if (valuesPerNode > kMaxValuesPerNode)
    throw ArchiveError("the mesh has " + std::to_string(valuesPerNode) + " values per node, at most " +
                       std::to_string(kMaxValuesPerNode) + " are possible");
  // The number, x and y and the values: with 4 values and 32-bit integers a node takes 32 + 4 + 16
  // = 52 bytes.
  const std::uint64_t nodeSize = std::uint64_t{valuesPerNode} * 8 + w + 16;
  fits = fits && AddNeed(need, nodeCount, nodeSize, left);
  for (const auto& [elements, perElement] : groupCounts) {
    // The number, six label doubles and the node indexes: a four-node element with 32-bit integers
    // takes 4 + 48 + 16 = 68 bytes.
    const std::uint64_t elementSize = w + 48 + std::uint64_t{perElement} * w;
    // The repeated pair of counts is needed even for a group without elements, hence the separate
    // first term.
    fits = fits && AddNeed(need, 1, 2 * w, left) && AddNeed(need, elements, elementSize, left);
  }
  for (std::uint32_t c : pairCounts) fits = fits && AddNeed(need, c, 2 * w, left);
  if (!fits) throw ArchiveError("mesh counts exceed the data left");

  m_valuesPerNode = static_cast<int>(valuesPerNode);
  m_fluxCounts = fluxCounts;
  m_fluxTags.resize(static_cast<std::size_t>(fluxTotal));
  for (auto& t : m_fluxTags) {
    // Narrow indexes are read as unsigned words, unlike the other narrow numbers: 40000 stays
    // 40000, where a signed read would give -25536 and be refused below.
    t = in.wide ? ar.ReadLong("mesh flux tag index") : static_cast<std::int32_t>(ar.ReadWord("mesh flux tag index"));
    if (t < 0 || (tagCount >= 0 && t >= tagCount)) throw ArchiveError("mesh flux tag index out of range");
  }
  m_nodes.resize(nodeCount);
  for (auto& n : m_nodes) {
    n.number = in.Number("mesh node number");
    n.x = ar.ReadDouble("mesh node x");
    n.y = ar.ReadDouble("mesh node y");
    n.values.resize(valuesPerNode);
    for (double& v : n.values) v = ar.ReadDouble("mesh node value");
  }
  m_groups.resize(groupCount);
  for (std::size_t g = 0; g < groupCount; ++g) {
    const std::uint32_t elements = in.Count("mesh element count");
    const std::uint32_t perElement = in.Count("mesh nodes per element");
    // The size check was made with the first set of counts, so the repeated ones must agree before
    // they are used to allocate.
    if (elements != groupCounts[g].first || perElement != groupCounts[g].second)
      throw ArchiveError("mesh element counts differ from the group counts");
    MeshElementGroup& group = m_groups[g];
    group.nodesPerElement = static_cast<std::int32_t>(perElement);
    group.elements.resize(elements);
    for (auto& e : group.elements) {
      e.number = in.Number("mesh element number");
      e.nodes.resize(perElement);
      for (auto& i : e.nodes) {
        i = in.Number("mesh element node index");
        // Indexes count from 0, so with 10 nodes the valid ones are 0 to 9. The sign is tested
        // first because the cast would turn a negative index into a large positive one.
        if (i < 0 || static_cast<std::uint32_t>(i) >= nodeCount) throw ArchiveError("mesh element node index out of range");
      }
      e.label.a = ar.ReadDouble("mesh element label");
      e.label.b = ar.ReadDouble("mesh element label");
      e.label.p1.x = ar.ReadDouble("mesh element label");
      e.label.p1.y = ar.ReadDouble("mesh element label");
      e.label.p2.x = ar.ReadDouble("mesh element label");
      e.label.p2.y = ar.ReadDouble("mesh element label");
    }
  }
  for (std::size_t k = 0; k < 4; ++k) {
    m_pairs[k].resize(pairCounts[k]);
    for (auto& p : m_pairs[k]) {
      p.first = in.Number("mesh node pair");
      p.second = in.Number("mesh node pair");
    }
  }
  m_fluxValues.resize(m_fluxTags.size());
  for (double& f : m_fluxValues) f = ar.ReadDouble("mesh flux value");
  ComputeRanges();
}

// Call this after the nodes change. It also discards display choices such as the mode, the
// isotherm levels and the view window. Without nodes the value ranges are (0, 0) and the
// coordinate limits keep their former values.
void ResultsMesh::ComputeRanges() {
  m_dataRange.assign(static_cast<std::size_t>(m_valuesPerNode), {0.0, 0.0});
  if (!m_nodes.empty()) {
    m_xMin = m_xMax = m_nodes[0].x;
    m_yMin = m_yMax = m_nodes[0].y;
    // Starting from the first node keeps 0 out of the ranges: values 12 and 20 give (12, 20),
    // where a start at 0 would give (0, 20).
    for (std::size_t j = 0; j < m_dataRange.size() && j < m_nodes[0].values.size(); ++j)
      m_dataRange[j] = {m_nodes[0].values[j], m_nodes[0].values[j]};
    for (const auto& n : m_nodes) {
      m_xMin = std::min(m_xMin, n.x);
      m_xMax = std::max(m_xMax, n.x);
      m_yMin = std::min(m_yMin, n.y);
      m_yMax = std::max(m_yMax, n.y);
      for (std::size_t j = 0; j < m_dataRange.size() && j < n.values.size(); ++j) {
        m_dataRange[j].first = std::min(m_dataRange[j].first, n.values[j]);
        m_dataRange[j].second = std::max(m_dataRange[j].second, n.values[j]);
      }
    }
  }
  m_displayRange = m_dataRange;
  m_displayMode = 999;
  m_colourFlood = false;
  m_isothermLevels = 15;
  m_view[0] = m_xMin;
  m_view[1] = m_xMax;
  m_view[2] = m_yMin;
  m_view[3] = m_yMax;
  for (double& v : m_second) v = 0;
  m_showNodeNumbers = m_showElementNumbers = false;
}

// The found flag separates a tag without entries from one whose fluxes cancel out: entries of 5
// and -5 give 0, not -1.
double ResultsMesh::GetTagFlux(int tagIndex) const {
  double sum = 0.0;
  bool found = false;
  for (std::size_t i = 0; i < m_fluxTags.size() && i < m_fluxValues.size(); ++i)
    if (m_fluxTags[i] == tagIndex) {
      sum += m_fluxValues[i];
      found = true;
    }
  return found ? sum : -1.0;
}

double ResultsMesh::GetValueNearest(int column, float x, float y) const {
  if (m_nodes.empty()) return 0.0;
  auto distance = [&](const MeshNode& n) {
    // The node coordinates are rounded to single precision like the given point, so a node at the
    // same float position has distance 0.
    const double dx = static_cast<float>(n.x) - x;
    const double dy = static_cast<float>(n.y) - y;
    return std::sqrt(dx * dx + dy * dy);
  };
  std::size_t best = 0;
  double d = distance(m_nodes[0]);
  for (std::size_t i = 1; i < m_nodes.size(); ++i) {
    const MeshNode& n = m_nodes[i];
    // A node further away than d along one axis cannot be nearer overall, which saves the square
    // root.
    if (std::fabs(static_cast<float>(n.x) - x) > d || std::fabs(static_cast<float>(n.y) - y) > d) continue;
    const double di = distance(n);
    if (d > di) {
      best = i;
      d = di;
    }
  }
  const auto& values = m_nodes[best].values;
  return column >= 0 && static_cast<std::size_t>(column) < values.size() ? values[static_cast<std::size_t>(column)] : 0.0;
}

DPoint2D ResultsMesh::GetNodePosition(int nodeNumber) const {
  for (const auto& n : m_nodes)
    if (n.number == nodeNumber) return DPoint2D{n.x, n.y};
  return DPoint2D{-1.0, -1.0};
}

// A column the node does not have gives -1 as well, whereas GetValueNearest answers 0 in that
// case.
double ResultsMesh::GetNodeValue(int nodeNumber, int column) const {
  for (const auto& n : m_nodes)
    if (n.number == nodeNumber)
      return column >= 0 && static_cast<std::size_t>(column) < n.values.size() ? n.values[static_cast<std::size_t>(column)] : -1.0;
  return -1.0;
}

// The arguments are checked before Clear, so a refused count leaves the old mesh untouched. Node
// numbers stay 0 and the coordinate limits are not updated; ReadTextMesh fills copies of the nodes
// and groups and hands them back through Set.
void ResultsMesh::Allocate(int nodeCount, int groupCount, const int* elementCounts, const int* nodesPerElement,
                           int valuesPerNode, const std::array<int, 4>& fluxCounts) {
  if (nodeCount < 0 || groupCount < 0 || valuesPerNode < 0 || (groupCount > 0 && (!elementCounts || !nodesPerElement)))
    throw std::length_error("mesh counts out of range");
  std::uint64_t fluxTotal = 0;
  for (int c : fluxCounts) {
    if (c < 0) throw std::length_error("mesh flux count out of range");
    fluxTotal += static_cast<std::uint64_t>(c);
  }
  for (int g = 0; g < groupCount; ++g)
    if (elementCounts[g] < 0 || nodesPerElement[g] < 0) throw std::length_error("mesh group counts out of range");
  Clear();
  m_valuesPerNode = valuesPerNode;
  m_nodes.resize(static_cast<std::size_t>(nodeCount));
  for (auto& n : m_nodes) n.values.assign(static_cast<std::size_t>(valuesPerNode), 0.0);
  m_groups.resize(static_cast<std::size_t>(groupCount));
  for (int g = 0; g < groupCount; ++g) {
    auto& group = m_groups[static_cast<std::size_t>(g)];
    group.nodesPerElement = nodesPerElement[g];
    group.elements.resize(static_cast<std::size_t>(elementCounts[g]));
    for (auto& e : group.elements) e.nodes.assign(static_cast<std::size_t>(nodesPerElement[g]), 0);
  }
  m_dataRange.assign(static_cast<std::size_t>(valuesPerNode), {0.0, 0.0});
  m_displayRange = m_dataRange;
  for (std::size_t k = 0; k < 4; ++k) m_fluxCounts[k] = static_cast<std::uint32_t>(fluxCounts[k]);
  if (fluxTotal > 0) {
    m_fluxTags.assign(fluxTotal, 0);
    m_fluxValues.assign(fluxTotal, 0.0);
  }
}

std::vector<ResultsMesh::CornerNode> ResultsMesh::CollectCornerNodes() const {
  std::unordered_set<std::int64_t> corners;
  // Index 0 stands for node number 1, hence the + 1, done in 64 bits so that the largest index
  // cannot overflow. The set removes nodes shared between elements, and the pass over m_nodes
  // below restores node order.
  for (const auto& g : m_groups)
    for (const auto& e : g.elements)
      for (std::size_t i = 0; i < 4 && i < e.nodes.size(); ++i) corners.insert(static_cast<std::int64_t>(e.nodes[i]) + 1);
  std::vector<CornerNode> list;
  for (const auto& n : m_nodes)
    if (corners.count(n.number)) list.push_back(CornerNode{n.values.empty() ? 0.0 : n.values[0], n.x, n.y});
  return list;
}

void ResultsMesh::GetCornerValueRange(float& maximum, float& minimum) const {
  float x1, y1, x2, y2;
  GetCornerValueExtremes(maximum, x1, y1, minimum, x2, y2);
}

void ResultsMesh::GetCornerValueExtremes(float& maximum, float& maxX, float& maxY, float& minimum, float& minX,
                                         float& minY) const {
  // Each extreme on its own: a value that lowers the minimum may still be the largest (the first
  // corner always is both).
  maximum = std::numeric_limits<float>::min();
  minimum = std::numeric_limits<float>::max();
  maxX = maxY = minX = minY = 0.0f;
  bool first = true;
  for (const CornerNode& c : CollectCornerNodes()) {
    const float v = static_cast<float>(c.value);
    if (first || v < minimum) {
      minimum = v;
      minX = static_cast<float>(c.x);
      minY = static_cast<float>(c.y);
    }
    if (first || v > maximum) {
      maximum = v;
      maxX = static_cast<float>(c.x);
      maxY = static_cast<float>(c.y);
    }
    first = false;
  }
}

namespace {

// Numbers read the way the C scanf formats "%d" and "%lf" read them: leading white space is
// skipped; a number that does not parse consumes nothing and leaves its target unchanged (so
// the reading stays at the bad text, as scanf does).
class TextMeshScanner {
 public:
  explicit TextMeshScanner(std::string text) : m_text(std::move(text)) {}
  // Reads base 10 and stops at the first character that does not fit: from "12.5" it takes 12, and
  // the next read starts at ".5".
  void Int(std::int64_t& target) {
    SkipSpace();
    const char* begin = m_text.c_str() + m_pos;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it, so an older ERANGE would otherwise be
    // mistaken for one from this number.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin) return;
    m_pos += static_cast<std::size_t>(end - begin);
    target = errno == ERANGE ? (v < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max()) : v;
  }
  void Double(double& target) {
    SkipSpace();
    const char* begin = m_text.c_str() + m_pos;
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin) return;
    m_pos += static_cast<std::size_t>(end - begin);
    target = v;
  }
  std::size_t Size() const { return m_text.size(); }

 private:
  void SkipSpace() {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
  }
  std::string m_text;
  std::size_t m_pos = 0;
};

}  // namespace

// The nodes and groups are filled as copies and put into the mesh by Set at the end, so the ranges
// are computed once from complete data.
int ReadTextMesh(ResultsMesh& mesh, const std::string& path) {
  mesh.Clear();
  if (!IsReadableLibraryFile(path)) return -1;
  std::ifstream file(path, std::ios::binary);
  if (!file) return -1;
  std::ostringstream whole;
  whole << file.rdbuf();
  TextMeshScanner scan(whole.str());
  std::int64_t nodeCount = 0, elementCount = 0;
  scan.Int(nodeCount);
  scan.Int(elementCount);
  // Every node takes seven numbers and every element four, each at least one character and a
  // separator: a count beyond what the file can hold is a damaged file, not a mesh to allocate.
  const std::int64_t capacity = static_cast<std::int64_t>(scan.Size() / 2 + 1);
  if (nodeCount < 0 || elementCount < 0 || nodeCount > capacity / 7 || elementCount > capacity / 4) return -1;
  const int elements = static_cast<int>(elementCount);
  const int four = 4;
  mesh.Allocate(static_cast<int>(nodeCount), 1, &elements, &four, 4, {1, 1, 1, 1});
  std::vector<MeshNode> nodes(mesh.Nodes());
  std::int32_t position = 0;
  for (auto& n : nodes) {
    // The file's own node numbers are not kept: nodes are numbered from 1 in file order, the
    // numbering the element lines refer to.
    n.number = ++position;
    std::int64_t dropped = 0;
    // The number is still scanned, because skipping it would shift the coordinates and values that
    // follow.
    scan.Int(dropped);
    scan.Double(n.x);
    scan.Double(n.y);
    // Allocate gave the node four zero values, so this loop reads exactly four numbers and one
    // that does not parse remains 0.
    for (double& v : n.values) scan.Double(v);
  }
  std::vector<MeshElementGroup> groups(mesh.Groups());
  for (auto& e : groups[0].elements)
    for (auto& index : e.nodes) {
      // Starts from the allocated index 0, so a number that does not parse refers to node 1. In a
      // mesh without nodes even that is out of range, and the file is refused.
      std::int64_t number = static_cast<std::int64_t>(index) + 1;
      scan.Int(number);
      if (number < 1 || number > nodeCount) {
        mesh.Clear();
        return -1;
      }
      index = static_cast<std::int32_t>(number - 1);
    }
  // One flux entry in each of the four lists matches the four tags and values passed along; the
  // pair lists stay empty.
  mesh.Set(std::move(nodes), 4, std::move(groups), {}, {1, 1, 1, 1}, std::vector<std::int32_t>(4, 0),
           std::vector<double>(4, 0.0));
  return 0;
}

void WriteNodesOnSegment(std::wostream& out, const ResultsMesh& mesh, float startX, float startY, float endX,
                         float endY, bool includeStart) {
  const double tolerance = KaldeTolerance;
  const double sx = endX - static_cast<double>(startX), sy = endY - static_cast<double>(startY);
  const double length2 = sx * sx + sy * sy;
  // The end points come in single precision: a node within their rounding of the segment lies on
  // it (a few float steps of the largest coordinate involved, far below any model length).
  const double scale = std::max({std::fabs(startX), std::fabs(startY), std::fabs(endX), std::fabs(endY)});
  // With a largest coordinate of 1000 this is about 4 * 1.19e-7 * 1000 = 0.0005.
  const double slack = 4.0 * std::numeric_limits<float>::epsilon() * scale;
  for (const MeshNode& n : mesh.Nodes()) {
    const double dx = n.x - startX, dy = n.y - startY;
    if (!includeStart && std::hypot(dx, dy) <= tolerance + slack) continue;
    // t is the position of the node's projection along the segment, 0 at the start and 1 at the
    // end. A segment of zero length uses 0, which leaves the plain distance to the start point.
    double t = length2 > 0 ? (dx * sx + dy * sy) / length2 : 0.0;
    // Beyond an end, the distance is measured to that end point: on a segment from (0, 0) to (10,
    // 0), a node at (12, 0) has t 1.2, is clamped to 1 and lies 2 away.
    t = std::clamp(t, 0.0, 1.0);
    const double distance = std::hypot(dx - t * sx, dy - t * sy);
    // Written as a negated comparison so that a node with a NaN coordinate is left out too.
    if (!(distance <= tolerance + slack)) continue;
    // Columns the node does not have are written as 0, so a line has six fields whatever the
    // number of values.
    auto value = [&](std::size_t j) { return j < n.values.size() ? n.values[j] : 0.0; };
    out << n.number << L',' << n.x << L',' << n.y << L',' << value(0) << L',' << value(1) << L',' << value(2) << L'\n';
  }
}
