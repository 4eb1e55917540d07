#pragma once
// The document's flat list of boundary segments: end points, the U-factor tag of the boundary
// each lies on, that boundary's temperature and two flags. The U-factor tags measure their
// lengths and the model's temperature difference here. Points are matched within
// KaldeTolerance (0 in this program: exact matches only).
#include <memory>
#include <string>
#include <vector>

#include "base/RPArray.h"

class CPolyBC;

class CEdgeEntry {
 public:
  CEdgeEntry(float x1, float y1, float x2, float y2) : x1(x1), y1(y1), x2(x2), y2(y2) {}

  const std::string& GetName() const { return name; }
  void SetName(const std::string& n) { name = n; }
  float GetValue() const { return value; }
  void SetValue(float v) { value = v; }
  bool IsHeatTransfer() const { return heatTransfer != 0; }
  void SetHeatTransfer(int flag) { heatTransfer = flag; }
  bool IsAssigned() const { return assigned != 0; }
  void SetAssigned() { assigned = 1; }

  double GetLength() const;
  float GetDX() const;
  float GetDY() const;
  // Moves point onto an end point nearer than tolerance (but not on it already): 1, else 0.
  int SnapToEnd(RPoint& point, float tolerance) const;
  bool Matches(float ax1, float ay1, float ax2, float ay2, bool bothDirections, int* reversed) const;

  float x1, y1, x2, y2;
  std::string name;
  float value = 0;
  int heatTransfer = 0;
  int assigned = 0;
};

class CEdgeList {
 public:
  // Stores the edge at index (the list grows; positions never set stay empty); 0 and nothing
  // stored for an edge shorter than the tolerance.
  int AddEdge(int index, RPoint& p1, RPoint& p2);
  int FindEdge(float x1, float y1, float x2, float y2, bool bothDirections, int* reversed) const;
  int SnapToEdges(RPoint& point, float tolerance) const;
  void RemoveAllEdges() { m_edges.clear(); }
  int GetSize() const { return static_cast<int>(m_edges.size()); }
  CEdgeEntry* GetAt(int i) const;

  int CountNamed(const std::string& name) const;
  // Positional access; std::invalid_argument outside the list or at an empty position.
  std::string GetNameAt(int i) const { return Entry(i).name; }
  void SetNameAt(int i, const std::string& name) { Entry(i).name = name; }
  void SetValueAt(int i, float value) { Entry(i).value = value; }
  void SetHeatTransferAt(int i, int flag) { Entry(i).heatTransfer = flag; }
  void AssignFromSegment(int i, const CPolyBC& segment);

  double GetTotalLengthNamed(const std::string& name) const;
  float GetProjectedXLength(const std::string& name) const;
  float GetProjectedYLength(const std::string& name) const;
  float GetProjectedLengthAtAngle(const std::string& name, float angle) const;
  float GetValueRange() const;

 private:
  CEdgeEntry& Entry(int i) const;
  float ProjectedLength(const std::string& name, bool alongX) const;

  std::vector<std::unique_ptr<CEdgeEntry>> m_edges;
};

// The length of the union of the intervals [start, end] (single precision).
float UnionLength(std::vector<std::pair<float, float>> intervals);
