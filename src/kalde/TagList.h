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
  // Tag record: optional schema word 0xBBnn, name, 32-bit node count, per node its number, its
  // segment start (not in schema 0), x, y and temperature. Reading replaces the nodes.
  void Serialize(fenrik::archive::CArchive& ar);

 private:
  std::string m_name;
  std::vector<CTagData> m_nodes;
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
  void RemoveAll() { m_tags.clear(); }
  int GetCount() const { return static_cast<int>(m_tags.size()); }
  const CTagNodeList& GetAt(int i) const { return m_tags.at(static_cast<std::size_t>(i)); }
  // List record: the class-name marker text, a word whose high byte is 0xBB, a 32-bit tag
  // count and the tag records. Reading replaces the list.
  void Serialize(fenrik::archive::CArchive& ar);

 private:
  std::vector<CTagNodeList> m_tags;
};
