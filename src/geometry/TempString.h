#pragma once
// Temperature strings: a profile along one side of a region as nodes of (piece length,
// temperature); node i stands at the cumulative length of the pieces before it.
#include <memory>
#include <string>
#include <vector>

class CTempNode {
 public:
  CTempNode() = default;
  CTempNode(double l, double t) : length(l), temperature(t) {}
  virtual ~CTempNode() = default;
  double length = 0;
  double temperature = 0;
};

class CTempString {
 public:
  static constexpr double kMissing = -100.0;

  explicit CTempString(std::string tag = "TempString") : tag_(std::move(tag)) {}
  virtual ~CTempString() = default;

  const std::string& GetTag() const { return tag_; }
  void SetTag(const std::string& t) { tag_ = t; }

  int Copy(const CTempString& source);
  int AddNode(const CTempNode& node);
  int AddNode(double length, double temperature);
  void RemoveAllNodes() { nodes_.reset(); }
  // Room for n nodes, for a string about to be filled.
  void ReserveNodes(size_t n) { Edit().reserve(n); }
  int GetSize() const { return nodes_ ? static_cast<int>(nodes_->size()) : 0; }
  const CTempNode& Node(int i) const;
  double TotalLength() const;
  // The sum of the first n lengths, 0 for n = 0; std::invalid_argument past the last node.
  double LengthOfFirst(int n) const;
  // The temperature of the last node; std::invalid_argument for an empty string.
  double LastTemperature() const;
  // out emptied, then every node with its length scaled so that the lengths add up to total.
  // 0 (out left empty) for a string of no length, which cannot be stretched.
  int ScaledCopyTo(double total, CTempString& out) const;

  // Linear blend inside the piece that holds x; the last temperature at or beyond the end.
  double TemperatureAt(double x) const;
  // The same for positions that do not decrease: the search resumes at the piece (and its
  // start) the last call left in piece and start (0 and 0 for the first), so that a walk along
  // the string reads each node once.
  double TemperatureAtFrom(double x, size_t& piece, double& start) const;
  // The temperature of the node whose piece holds x; at or beyond the end the last node's
  // (-100 for an empty string).
  double StepTemperatureAt(double x) const;
  // The same inside the string; -100 at or beyond the end.
  double PieceTemperatureAt(double x) const;

  // Cuts at fraction f of the total length; the node holding the cut is divided, a node that
  // ends on the cut goes whole to the first part.
  int SplitAtFraction(double f, CTempString& first, CTempString& second) const;
  // Multiplies every length so that the total becomes length (unchanged within 1e-6 relative).
  void ScaleToLength(double length);
  // Appends n equal pieces over total running linearly from t1 to t2.
  int FillLinear(double total, int n, double t1, double t2);
  // The profile read from its other end: what lay at x lies at total - x.
  int Reverse();
  // The average of this string and the neighbour stretched to this string's length, node by
  // node of this string.
  int CornerBlending(const CTempString& neighbour, CTempString& out) const;

 private:
  // Copies share their nodes until one of them changes (a face holds many copies of each
  // side's string); none for an empty string.
  const std::vector<CTempNode>& Nodes() const;
  std::vector<CTempNode>& Edit();
  std::string tag_;
  std::shared_ptr<std::vector<CTempNode>> nodes_;
};
