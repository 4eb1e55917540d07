#pragma once
// Writes KALDE model files of any file version for the reader's tests: the header items of
// that version, a shape list of boundary polylines with U-factor tags, the glazing-system
// list, snap settings, gases, materials and conditions, result cases with flux-tag lists and
// meshes, and the U-factor lists. Object records share one class/object index as the file
// format does.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "GlazingRecordWriter.h"
#include "KaldeTestSupport.h"

struct ModelTag {
  std::string name;
  float flux = 0;       // W/m
  float lengths[6] = {0, 0, 0, 0, 0, 0};  // mm, by projection
  float deltaT = 0;     // K
  std::uint16_t projection = 2;
};

struct ModelMesh {
  std::uint32_t nodes = 2;
  std::uint32_t valuesPerNode = 1;
  std::uint32_t elements = 1;        // one group of elements
  std::uint32_t perElement = 2;
  std::uint32_t elementsAgain = 1;   // step 8's count
  std::int32_t nodeIndex = 1;        // index written into every element
  std::vector<std::pair<std::int32_t, double>> flux;  // tag index, value (list 0)
};

struct ModelSpec {
  std::uint16_t versionWord = 0xBB30;
  std::int32_t caseCount = 1;
  std::string packedComment = "|Version 7.4|a|b|the comment";
  std::string crossSection = "Jamb";
  std::uint16_t unitSystem = 1;
  std::uint16_t resultsWord = 1 | (1 << 1);
  std::vector<std::string> polylineTags = {"Frame", "Edge"};
  std::vector<std::vector<ModelTag>> ufactors;  // per case
  bool withMesh = true;
  ModelMesh mesh;
  std::uint32_t tagCount = 1;  // flux-tag list count
  std::vector<std::string> materials = {"Steel"};
  float materialConductivity = 50.0f;
  std::uint16_t glazingSystems = 0;  // a count written without its records
  // Object tags written after that count in place of records (references by index).
  std::vector<std::uint16_t> glazingListTags;
  std::uint16_t gravitySet = 1;  // the user set the gravity vector (0, -9.81, 0)
  // Boundary polylines (by position) written with one point only.
  std::vector<std::size_t> onePointPolylines;
  // Embedded glazing systems, each with a glass polygon carrying its index (unless the index
  // is in unusedGlazing).
  std::vector<GlazingSpec> glazing;
  std::vector<std::uint16_t> unusedGlazing;
  // Condition names of the boundary polylines (default "Interior").
  std::vector<std::string> polylineConditions;
};

class ModelWriter {
 public:
  explicit ModelWriter(const ModelSpec& spec) : s(spec) {}

  std::vector<std::uint8_t> Bytes() {
    b.bytes.clear();
    classes.clear();
    next = 1;
    const bool cc = (s.versionWord >> 8) == 0xCC;
    const unsigned v = cc ? 24 : (s.versionWord & 0xFF);
    b.W(s.versionWord);
    if (v >= 7) b.D(400).D(300);
    else if (v >= 1) b.W(400).W(300);
    else b.W(300);
    b.F(1.5f).F(2.5f).S("head").W(7).W(8).F(3).F(4).F(0.5f).F(1.0f).W(s.resultsWord);
    if (v == 1 || v == 2) b.F(9);
    if (v >= 3) b.F(5).F(6).W(1);
    if (v >= 4) b.F(2.0f);
    if (v <= 23) b.F(21.0f);
    if (v >= 9) b.W(1);
    if (v >= 10) b.W(s.unitSystem).W(0).W(0).F(0).W(0).W(0);
    if (v >= 12) b.W(1);
    if (v >= 27) b.W(0);
    if (v >= 13) {
      if (!cc) b.D(1000).D(0).D(2000).D(0);
      b.S("t1").S("t2").S("t3").S("t4").S(s.packedComment).S(s.crossSection).W(3);
    }
    if (v >= 16) b.W(4);
    if (v >= 20) b.F(0).F(-9.81f).F(0).W(s.gravitySet);
    if (v >= 22) b.D(static_cast<std::uint32_t>(s.caseCount));
    if (v >= 24)
      for (int i = 0; i < s.caseCount; ++i) b.F(20.0f + static_cast<float>(i));
    // Shapes: boundary polylines of the newest schema, one per tag name.
    std::size_t glassShapes = 0;
    for (const GlazingSpec& g : s.glazing)
      if (std::find(s.unusedGlazing.begin(), s.unusedGlazing.end(), g.index) == s.unusedGlazing.end()) ++glassShapes;
    b.W(static_cast<std::uint16_t>(s.polylineTags.size() + glassShapes));
    float y = 0;
    for (std::size_t k = 0; k < s.polylineTags.size(); ++k) {
      const std::string& tag = s.polylineTags[k];
      const std::string condition = k < s.polylineConditions.size() ? s.polylineConditions[k] : "Interior";
      Object("CPolyBC", 2);
      const bool onePoint = std::find(s.onePointPolylines.begin(), s.onePointPolylines.end(), k) != s.onePointPolylines.end();
      b.W(0xBB09).S(condition).S(tag).D(0).W(0).D(0);
      if (onePoint) b.Points({{0, y}});
      else b.Points({{0, y}, {10, y}});
      b.W(0).F(0).F(0).W(0).F(0.84f).F(0).W(1).D(0).D(0).W(0).W(0);
      // Files of that one writer version have no linked polygon material name.
      if (s.packedComment.rfind("|Version 7.5.1.0|", 0) != 0) b.S("");
      y += 10;
    }
    for (const GlazingSpec& g : s.glazing) {
      if (std::find(s.unusedGlazing.begin(), s.unusedGlazing.end(), g.index) != s.unusedGlazing.end()) continue;
      // A glass polygon (type 3) of the glazing system's first layer.
      Object("CPolyMaterial", 2);
      b.W(0xBB0E).S("Glass").W(static_cast<std::uint16_t>((g.index << 8) | 3)).W(1);
      b.Points({{0, 0}, {6, 0}, {6, 100}, {0, 100}}).F(1.0f).F(0).F(0).F(0).W(0).D(0).W(0);
      b.W(static_cast<std::uint16_t>(50 + g.index)).W(0).W(0xFFFF).W(0);
    }
    if (v >= 2 && !s.glazing.empty()) {
      b.W(static_cast<std::uint16_t>(s.glazing.size()));
      for (const GlazingSpec& g : s.glazing) {
        Object("CGlazingSystem", 1);
        WriteGlazingRecord(b, g, [this] { Object("CGlazingSystem", 1); });
      }
    } else if (v >= 2) {
      b.W(s.glazingSystems);
      for (std::uint16_t tag : s.glazingListTags) b.W(tag);
    }
    if (v >= 10) b.W(0xBB01).W(1).W(2).W(3).W(4).W(5).W(6).F(1).F(2).F(3).F(4).F(5);
    if (v >= 23) b.S("Air").W(0).D(static_cast<std::uint32_t>(-1)).D(0);
    if (v >= 4) {
      for (const std::string& m : s.materials) b.S(m).F(s.materialConductivity).F(0.5f).D(0x808080).W(0);
      b.S("").F(-1).F(0).D(0).W(0);
      b.S("Interior").W(0).F(7.7f).F(0).F(21).D(0);
      b.S("").W(0).F(-1).F(0).F(0).D(0);
    }
    if (v >= 5) {
      for (int i = 0; i < s.caseCount; ++i) {
        b.W(1);
        if (v >= 17) {
          b.bytes.insert(b.bytes.end(), {0xFF, 0xFE, 0xFF, 15});
          for (char c : std::string("FluxTagNodeData")) b.W(static_cast<std::uint8_t>(c));
          b.W(0xBB01).D(s.tagCount);
          for (std::uint32_t t = 0; t < std::min<std::uint32_t>(s.tagCount, 4); ++t) {
            b.W(0xBB01).S("Frame").D(2);
            b.W(1).W(1).F(0).F(0).F(15.5f);
            b.W(2).W(0).F(10).F(0).F(16.5f);
          }
        }
        if (v >= 21) b.W(s.withMesh ? 1 : 0);
        if (v < 21 || s.withMesh) Mesh(v);
      }
    }
    if (v >= 14) {
      for (int i = 0; i < s.caseCount; ++i) {
        const std::vector<ModelTag> none;
        const auto& list = i < static_cast<int>(s.ufactors.size()) ? s.ufactors[static_cast<std::size_t>(i)] : none;
        b.W(0xBB01).W(2).W(static_cast<std::uint16_t>(list.size()));
        for (const ModelTag& t : list) {
          Object("CUValueEntry", 1);
          b.W(0xBB03).S(t.name).F(t.flux).F(t.lengths[1]).F(t.lengths[2]).F(t.lengths[0]).F(t.lengths[3]);
          b.F(t.lengths[4]).F(t.lengths[5]).F(0.785f).F(0).F(t.deltaT).W(t.projection);
        }
      }
    }
    return b.bytes;
  }

  void Save(const std::filesystem::path& path) {
    const auto bytes = Bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  }

 private:
  void Object(const std::string& cls, std::uint16_t schema) {
    const auto it = classes.find(cls);
    if (it == classes.end()) {
      b.W(0xFFFF).W(schema).W(static_cast<std::uint16_t>(cls.size()));
      b.bytes.insert(b.bytes.end(), cls.begin(), cls.end());
      classes[cls] = next++;
    } else {
      b.W(static_cast<std::uint16_t>(0x8000 | it->second));
    }
    ++next;
  }
  void Int(unsigned v, std::int64_t x) {
    if (v >= 18) b.D(static_cast<std::uint32_t>(x));
    else b.W(static_cast<std::uint16_t>(x));
  }
  void Mesh(unsigned v) {
    const ModelMesh& m = s.mesh;
    auto dbl = [&](double d) {
      std::uint64_t u = std::bit_cast<std::uint64_t>(d);
      b.D(static_cast<std::uint32_t>(u)).D(static_cast<std::uint32_t>(u >> 32));
    };
    Int(v, m.nodes);
    Int(v, m.valuesPerNode);
    Int(v, 1);
    Int(v, m.elements);
    Int(v, m.perElement);
    for (int k = 0; k < 4; ++k) {
      Int(v, 0);
      Int(v, k == 0 ? static_cast<std::int64_t>(m.flux.size()) : 0);
    }
    for (const auto& f : m.flux) Int(v, f.first);
    // A damaged file claims counts its data does not hold: at most 16 nodes and values are written.
    for (std::uint32_t n = 0; n < std::min<std::uint32_t>(m.nodes, 16); ++n) {
      Int(v, n + 1);
      dbl(n * 10.0);
      dbl(0.0);
      for (std::uint32_t j = 0; j < std::min<std::uint32_t>(m.valuesPerNode, 16); ++j) dbl(15.0 + n);
    }
    Int(v, m.elementsAgain);
    Int(v, m.perElement);
    for (std::uint32_t e = 0; e < m.elementsAgain; ++e) {
      Int(v, e + 1);
      for (std::uint32_t k = 0; k < m.perElement; ++k) Int(v, m.nodeIndex);
      for (int r = 0; r < 6; ++r) dbl(r);
    }
    for (const auto& f : m.flux) dbl(f.second);
  }

  ModelSpec s;
  RecordBytes b;
  std::map<std::string, std::uint32_t> classes;
  std::uint32_t next = 1;
};
