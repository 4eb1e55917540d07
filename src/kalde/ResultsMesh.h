#pragma once
// The stored results of one calculation case of a KALDE model: the finite-element mesh (nodes
// with their coordinates and nodal values, elements in groups), the heat-flux entries of the
// boundary segments keyed by U-factor tag, and four lists of node pairs.
//
// Record (no schema word; integers 16 bits wide before file version 18, 32 bits from 18 on,
// reals always doubles): node count, values per node, group count; per group its element count
// and nodes per element; per list k = 0..3 its pair count and flux count; the flux tag indexes;
// per node its number, x, y and values; per group its two counts again, then per element its
// number, node indexes, a, b, p1 and p2; the node pairs; the flux values.
//
// Every count is checked against the bytes left before anything is allocated, node indexes
// against the node count and flux tag indexes against the tag-name count when one is given;
// a node holds at most kMaxValuesPerNode values.
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/archive/Archive.h"

inline constexpr std::uint32_t kMaxValuesPerNode = 4096;

struct DPoint2D {
  double x = 0.0;
  double y = 0.0;
};

struct MeshNode {
  double x = 0.0, y = 0.0;
  std::vector<double> values;
  std::int32_t number = 0;
};

struct ElementLabel {
  double a = 0.0, b = 0.0;
  DPoint2D p1, p2;
};

struct MeshElement {
  std::int32_t number = 0;
  std::vector<std::int32_t> nodes;
  ElementLabel label;
};

struct MeshElementGroup {
  std::vector<MeshElement> elements;
  std::int32_t nodesPerElement = 0;
};

class MeshSurface;
class ResultsMesh;

// Reads the plain-text mesh format: node count and element count, per node its number (the nodes
// are numbered 1, 2, ... in file order instead),
// x, y and four values, per element its four node numbers (from 1). A number that does not parse
// leaves its target unchanged. One group of four-node elements, four values per node and four
// flux entries of value 0. Refused (the mesh left empty, -1): a file that cannot be opened, a
// count that is negative or larger than the file could hold, a node number outside the nodes.
// 0 when read.
int ReadTextMesh(ResultsMesh& mesh, const std::string& path);

// One line "number,x,y,value 0,value 1,value 2" per node, in node order, that lies on the segment
// from start to end within KaldeTolerance (and the rounding of the single-precision end points); with includeStart false a node at the start point
// (within the tolerance) is left out.
void WriteNodesOnSegment(std::wostream& out, const ResultsMesh& mesh, float startX, float startY, float endX,
                         float endY, bool includeStart);

class ResultsMesh {
 public:
  static constexpr std::uint32_t kNeverFilled = 65535;

  ResultsMesh() = default;
  // Clears the mesh, then frees the display state's value ranges.
  ~ResultsMesh();
  ResultsMesh(const ResultsMesh&) = default;
  ResultsMesh& operator=(const ResultsMesh&) = default;
  ResultsMesh(ResultsMesh&&) = default;
  ResultsMesh& operator=(ResultsMesh&&) = default;

  // tagCount: the number of U-factor tag names the flux tag indexes refer to; negative leaves
  // the indexes unchecked (a mesh read without its document).
  void Serialize(fenrik::archive::CArchive& ar, unsigned fileVersion, int tagCount = -1);
  void Clear();
  void ComputeRanges();
  // Sizes the mesh: the nodes (each with valuesPerNode zero values, at (0, 0)), the groups with
  // their elements (node indexes 0, labels at (0, 0)), the value ranges and, when the four flux
  // counts add up to more than 0, that many flux entries of value 0 and tag index 0. What the
  // mesh held before is replaced. Negative or mismatched counts throw std::length_error.
  void Allocate(int nodeCount, int groupCount, const int* elementCounts, const int* nodesPerElement,
                int valuesPerNode, const std::array<int, 4>& fluxCounts);

  struct CornerNode {
    double value = 0.0;  // value 0 (the temperature)
    double x = 0.0, y = 0.0;
  };
  // Every node whose number is one plus one of the first four node indexes of an element, once,
  // in node order.
  std::vector<CornerNode> CollectCornerNodes() const;
  // The largest and smallest value 0 of the corner nodes (with no corner node the maximum stays
  // the smallest positive float and the minimum the largest float); the second also gives the
  // position where each was first found.
  void GetCornerValueRange(float& maximum, float& minimum) const;
  void GetCornerValueExtremes(float& maximum, float& maxX, float& maxY, float& minimum, float& minX,
                              float& minY) const;

  int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
  int GetValuesPerNode() const { return m_valuesPerNode; }
  const std::vector<MeshNode>& Nodes() const { return m_nodes; }
  const std::vector<MeshElementGroup>& Groups() const { return m_groups; }
  const std::array<std::vector<std::pair<std::int32_t, std::int32_t>>, 4>& Pairs() const { return m_pairs; }
  const std::vector<double>& FluxValues() const { return m_fluxValues; }
  const std::vector<std::int32_t>& FluxTagIndexes() const { return m_fluxTags; }
  std::uint32_t GetFluxCount(int list) const { return m_fluxCounts.at(static_cast<std::size_t>(list)); }

  // The sum of the flux values of that tag index; -1 when no entry has it.
  double GetTagFlux(int tagIndex) const;
  // Value `column` of the node nearest to the point (ties keep the earlier node); 0 without nodes.
  double GetValueNearest(int column, float x, float y) const;
  // Of the first node with that number; (-1, -1) and -1 when there is none.
  DPoint2D GetNodePosition(int nodeNumber) const;
  double GetNodeValue(int nodeNumber, int column) const;

  // Filling by a writer: the nodes, groups, pairs and flux entries (flux counts per list).
  void Set(std::vector<MeshNode> nodes, int valuesPerNode, std::vector<MeshElementGroup> groups,
           std::array<std::vector<std::pair<std::int32_t, std::int32_t>>, 4> pairs,
           std::array<std::uint32_t, 4> fluxCounts, std::vector<std::int32_t> fluxTags, std::vector<double> fluxValues);

  // Display state set by ComputeRanges.
  double m_xMin = 0, m_xMax = 0, m_yMin = 0, m_yMax = 0;
  std::vector<std::pair<double, double>> m_dataRange, m_displayRange;
  int m_displayMode = 0;
  bool m_colourFlood = false;
  int m_isothermLevels = 0;
  // The display (see ResultsMeshDisplay.h): world windows, number labels and the surface the
  // mesh draws on (none: nothing is drawn).
  double m_view[4] = {0, 0, 0, 0};    // x min, x max, y min, y max
  double m_second[4] = {0, 0, 0, 0};  // the window of display mode 6
  bool m_showNodeNumbers = false;
  bool m_showElementNumbers = false;
  MeshSurface* m_surface = nullptr;

  // Drawings on the mesh's surface (none without a surface).
  void DrawOutline() const;
  void DrawFlood(MeshSurface& surface, int column) const;
  void DrawIsotherms(int column, int levelCount) const;
  // The fraction of value in the column's display range: 0 below, 1 above.
  double GetRangeFraction(double value, int column) const;

 private:
  std::vector<MeshNode> m_nodes;
  int m_valuesPerNode = 0;
  std::vector<MeshElementGroup> m_groups;
  std::array<std::vector<std::pair<std::int32_t, std::int32_t>>, 4> m_pairs;
  std::vector<double> m_fluxValues;
  std::vector<std::int32_t> m_fluxTags;
  std::array<std::uint32_t, 4> m_fluxCounts{kNeverFilled, kNeverFilled, kNeverFilled, kNeverFilled};
};
