#pragma once
// Flux-tag lists of a KALDE model: the temperature profile along named tags ("Frame", "Edge",
// ...) of one simulation of the model. A model file stores up to two lists, the first of the
// U-factor simulation and the second of the condensation simulation. The model-file reader
// registers the routine that loads them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"

// One node of a tag.
struct CTagData {
  std::int16_t nodeNumber = 0;
  std::int16_t second = 0;  // the reader's second 16-bit field
  float x = 0.0f;           // mm
  float y = 0.0f;           // mm
  float temperature = 0.0f;  // degrees C
};

class CTagNodeList {
 public:
  CTagNodeList() = default;
  CTagNodeList(std::string name, std::vector<CTagData> nodes)
      : m_name(std::move(name)), m_nodes(std::move(nodes)) {}

  const std::string& GetName() const { return m_name; }
  int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
  // Node i; std::invalid_argument for an index outside 0 .. count - 1.
  const CTagData& GetNode(int i) const;
  void AddNode(const CTagData& node) { m_nodes.push_back(node); }
  const std::vector<CTagData>& Nodes() const { return m_nodes; }
  // Node number of the first or last node; std::invalid_argument for an empty tag.
  int GetFirstNodeNumber() const;
  int GetLastNodeNumber() const;
  // Nodes that begin a segment: node 0 and every node whose segment start (second) is set.
  int GetSegmentCount() const;
  // Reverses the nodes; the new first node begins a segment, the new last one does not.
  void Reverse();
  // Links the segments into chains: each chain starts at a segment whose first node is no
  // segment's last node and goes on at the segment that begins where it ends. Segments only
  // reached in closed loops are dropped.
  void JoinSegments();
  // Inserts the segment first-second (positions and temperatures 0) in front of the nodes.
  void AddSegment(int firstNode, int secondNode);
  // Copies x, y, temperature, node number and segment start of each node into the arrays (at
  // least GetNodeCount() entries each) and the name into name; returns the count.
  int GetNodeArrays(float* x, float* y, float* temperature, int* nodeNumber, int* segmentStart,
                    std::string& name) const;
  // Positions and temperatures (value column 0) of the nodes from the mesh.
  void UpdateNodeValues(const class ResultsMesh& mesh);
  // Tag record: optional schema word 0xBBnn, name, 32-bit node count, per node its number, its
  // segment start (not in schema 0), x, y and temperature. Reading replaces the nodes.
  void Serialize(fenrik::archive::CArchive& ar);

 private:
  std::string m_name;
  std::vector<CTagData> m_nodes;
  friend class CTagList;
};

class CTagList {
 public:
  // which: 1 the first list, 2 the second (fails when there is none), -1 the second when
  // present, else the first.
  using Reader = std::function<bool(const std::filesystem::path& path, int which, std::vector<CTagNodeList>& tags)>;
  static void SetReader(Reader reader);

  // Replaces the list with the one stored in the model file; false (and an empty list) when it
  // cannot be loaded or no reader is registered.
  bool ReadFromFile(const std::filesystem::path& path, int which);
  // The tag with exactly that name, or null.
  const CTagNodeList* FindTag(const std::string& name) const;

  void AddTag(CTagNodeList tag) { m_tags.push_back(std::move(tag)); }
  // Joins every tag's segments; then a one-chain "Edge" that ends where "Frame" begins is
  // reversed with it, and a two-chain "Edge" whose second chain lies behind the first's start
  // gets its chains swapped.
  void ArrangeAfterRead();
  // The segment in front of the nodes of the tag of that name (a new tag when there is none).
  void AddSegment(const std::string& name, int firstNode, int secondNode);
  void UpdateNodeValues(const class ResultsMesh& mesh);
  // The reader of model files: finds the stored marker of the tag lists ("FluxTagNodeData" in
  // 16-bit units, at even or else odd byte offsets), takes the first (which 1), the second
  // (which 2) or the second when there is one, else the first (any other which), reads that
  // list and arranges it. False when none is found or the list holds no tags; ArchiveError for
  // damaged data after the marker.
  static bool ReadModelFileTags(const std::filesystem::path& path, int which, std::vector<CTagNodeList>& tags);
  void RemoveAll() { m_tags.clear(); }
  int GetCount() const { return static_cast<int>(m_tags.size()); }
  const CTagNodeList& GetAt(int i) const { return m_tags.at(static_cast<std::size_t>(i)); }
  // List record: the class-name marker text, a word whose high byte is 0xBB, a 32-bit tag
  // count and the tag records. Reading replaces the list.
  void Serialize(fenrik::archive::CArchive& ar);

 private:
  std::vector<CTagNodeList> m_tags;
};
