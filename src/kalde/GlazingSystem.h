#pragma once
// Glazing systems embedded in a KALDE model: the layers and gaps of the glazing, the
// centre-of-glass results under the two environmental conditions (0 winter, 1 summer), the
// condition names of the two sides (0 exterior, 1 interior), KALDE's editing values, and the
// glazing systems nested under one that share its surfaces. The list owns its records.
//
// Record (written with schema 0xBB15): schema word, ID, index number, name, layer count, the
// result pairs, per-layer and per-gap fields, options, section values, the nested list and
// the gap records; fields of later schemas have fixed defaults when an older record is read.
// The layer count must be 1 to 10 and nested lists go at most kMaxNesting deep.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kalde/CavityGas.h"
#include "kalde/KaldeDocument.h"
#include "platform/archive/Archive.h"

class CGlazingSystem;
class CPolyShape;

// An owning list of glazing systems, in the archive as an object list of CGlazingSystem.
class CGlazingSystemList {
 public:
  CGlazingSystemList() = default;
  CGlazingSystemList(const CGlazingSystemList&) = delete;
  CGlazingSystemList& operator=(const CGlazingSystemList&) = delete;
  ~CGlazingSystemList();

  int GetCount() const { return static_cast<int>(m_items.size()); }
  bool IsEmpty() const { return m_items.empty(); }
  // The first system whose index number is index (the first of all for a negative index).
  CGlazingSystem* Find(int index) const;
  // The n-th system from 0, null beyond the end.
  CGlazingSystem* GetAt(int n) const;
  CGlazingSystem* FindByListText(const std::string& text) const;
  void Append(std::unique_ptr<CGlazingSystem> system) { m_items.push_back(std::move(system)); }
  // Removes and deletes every system of that index number (all for a negative index).
  void RemoveIndex(int index);
  void RemoveByListText(const std::string& text);
  void RemoveAll();
  // Moves the element at from after position to (from < to) or before it; false when from is
  // no position of the list.
  bool Move(int from, int to);
  // Reading replaces the list; each element must be a new CGlazingSystem object.
  void Serialize(fenrik::archive::CArchive& ar);
  // Serialize with owner registered as the document whose glazing systems are read; the
  // registration stays afterwards only when owner was the registered document already.
  void SerializeOwned(fenrik::archive::CArchive& ar, class CKaldeDoc* owner);

  std::vector<std::unique_ptr<CGlazingSystem>>::const_iterator begin() const { return m_items.begin(); }
  std::vector<std::unique_ptr<CGlazingSystem>>::const_iterator end() const { return m_items.end(); }

 private:
  std::vector<std::unique_ptr<CGlazingSystem>> m_items;
};

// Width, conductivity, two further values and the gas of one gap.
struct GlazingGapRecord {
  float width = 0;
  float conductivity = 0;
  float further1 = 0;
  float further2 = 0;
  CCavityGas gas;
};

class CGlazingSystem : public fenrik::archive::CObject, public IKaldeGlazingSystem {
 public:
  static constexpr int kMaxLayers = 10;
  static constexpr int kMaxGaps = kMaxLayers - 1;
  static constexpr int kMaxNesting = 8;
  static constexpr std::uint16_t kComponentModelFlag = 0x4;

  // The results of a glazing-system calculation a record is built from (temperatures in
  // kelvin, lengths in mm).
  struct CalculationResults {
    int id = 0;
    std::string name;
    int layerCount = 0;
    float uFactor[2] = {0, 0}, secondResult[2] = {0, 0};
    float interiorFilm[2] = {0, 0}, exteriorFilm[2] = {0, 0};
    float interiorTemperatureK[2] = {0, 0}, exteriorTemperatureK[2] = {0, 0};
    struct Layer {
      int id = 0;
      std::string name;
      float thickness = 0, conductivity = 0;
      float surfaceTemperatureK[2] = {0, 0};
      float emissivity[2] = {0, 0};
    } layers[kMaxLayers];
    struct Gap {
      float width = 0, conductivity = 0, further1 = -1.0f, further2 = -1.0f;
      int gasCode = 1;
    } gaps[kMaxGaps];
    std::uint16_t carriedWord = 0;
  };

  // An empty record: numbers 0, texts empty, condition kinds 1, factors 1.0, the fifth edge
  // component value 1.0.
  CGlazingSystem();
  explicit CGlazingSystem(const CalculationResults& results);
  ~CGlazingSystem() override;
  CGlazingSystem(const CGlazingSystem&) = delete;
  CGlazingSystem& operator=(const CGlazingSystem&) = delete;

  void Serialize(fenrik::archive::CArchive& ar) override;
  const char* GetArchiveClassName() const override { return "CGlazingSystem"; }
  std::uint16_t GetArchiveSchema() const override { return 1; }

  // ---- What the frame import reads ----
  float GetUcenter() const override { return m_uFactor[0]; }
  // Every layer's thickness (snapped to the nominal table when asked) plus the gaps between;
  // for a record of an F4 library, which has no layer thicknesses, the library's total.
  float GetTotalThickness() const override;
  // Surface k: the front (even k) or back (odd k) of layer k / 2, from the exterior.
  bool GetSurfaceTemperature(int surface, float& temperature) const override;
  // The mean of the two surfaces that bound the gap after layer `layer`.
  bool GetGapTemperature(int layer, float& temperature) const override;

  float GetLayerThickness(int layer) const;
  // Side 0 the front, 1 the back; any other side the default emissivity.
  float GetLayerEmissivity(int layer, int side) const;
  static float GetDefaultEmissivity();
  float GetGapConductivity(int gap) const;
  float GetGapFurtherValue1(int gap) const;
  float GetGapFurtherValue2(int gap) const;
  bool HasSectionFlag(int layer) const;
  bool HasInnerSectionFlag() const;
  // Section values C, D, B and A of the layer; nothing for a layer outside the record.
  void GetLayerSectionValues(int layer, float& c, float& d, float& b, float& a) const;
  float GetLayerSectionValue(int layer, const std::string& crossSectionType) const;
  int GetSelectedGap() const { return m_selectedGap; }
  void SetSelectedGap(int gap) { m_selectedGap = gap; }
  int GetClampedSelectedGap() const;

  // "prefix:name (ID:n) <condition><side><suffix>", the prefix part only with a prefix, the ID
  // part only withID, the case text for conditions from 2 on.
  std::string BuildConditionName(const std::string& prefix, int side, int condition, bool withID) const;
  std::string GetExteriorConditionName(const std::string& title);
  std::string GetInteriorConditionName(const std::string& title);
  void SetExteriorConditionName(const std::string& name) { m_conditionName[0] = name; }
  void SetInteriorConditionName(const std::string& name) { m_conditionName[1] = name; }
  const std::string& StoredConditionName(int side) const { return m_conditionName[side == 0 ? 0 : 1]; }
  // "%4d %-15s" of ID and name.
  std::string GetListText() const;
  // A titled text of the record: this record has none to give, so it is empty whatever it is
  // given (callers discard it).
  std::string GetTitledText(const std::string& /*title*/, int /*option*/) const { return {}; }
  void MakeComponentModelPlaceholder();
  void ResetEmissivities();
  // Refreshing from a library is not available here.
  int UpdateFromLibrary() const { return -1; }
  bool CopyFrom(const CGlazingSystem& other, bool skip);
  void CopyAll(const CGlazingSystem& other);
  void CopySharedFields(const CGlazingSystem& owner);
  CGlazingSystem* GetNested(int n) const { return m_nested.GetAt(n); }
  const CGlazingSystemList& Nested() const { return m_nested; }
  CGlazingSystemList& Nested() { return m_nested; }

  // ---- Placement on the model's cross section (points of a glass polygon, cyclic) ----
  int GetOutwardSign(float dx, float dy) const;
  void GetReferencePoints(const CPolyShape& glass, float first[2], float second[2]) const;
  double GetReferenceLength(const CPolyShape& glass) const;
  double GetEdgeAngle(const CPolyShape& glass) const;
  bool IsParallelToGlazing(const CPolyShape& glass, float x1, float y1, float x2, float y2) const;
  // The layer and surface (0 front, 1 back, 2 inside) the segment lies on: true for a segment
  // along the glazing on a surface; else false with the nearest front or back surface.
  bool LocateOnCrossSection(const CPolyShape& glass, float x1, float y1, float x2, float y2, int& layer,
                            int& surface) const;

  // True when a v-20 gap record held a vacuum gap with the values of an older library.
  bool HadVacuumGapOfOlderLibrary() const { return m_vacuumWarning; }

  // ---- Identity ----
  std::int32_t m_id = 0;
  int m_index = 0;
  std::string m_name;
  int m_layerCount = 0;

  // ---- Results per condition ----
  float m_uFactor[2] = {0, 0};
  float m_interiorFilm[2] = {0, 0};
  float m_interiorConvective[2] = {0, 0};
  float m_interiorRadiative[2] = {0, 0};
  float m_exteriorConvective[2] = {0, 0};
  float m_exteriorRadiative[2] = {0, 0};
  float m_secondResult[2] = {0, 0};
  float m_exteriorFilm[2] = {0, 0};
  float m_interiorTemperature[2] = {0, 0};
  float m_exteriorTemperature[2] = {0, 0};
  float m_fifthValue[2] = {0, 0};

  // ---- Layers ----
  std::int32_t m_layerID[kMaxLayers] = {};
  std::string m_layerName[kMaxLayers];
  float m_thickness[kMaxLayers] = {};
  float m_conductivity[kMaxLayers] = {};
  float m_surfaceTemperature[kMaxLayers][2] = {};
  float m_emissivity[kMaxLayers][2] = {};
  bool m_sectionFlag[kMaxLayers] = {};
  float m_sectionValues[kMaxLayers][5] = {};  // A to E

  // ---- Gaps ----
  std::int32_t m_gasCode[kMaxGaps] = {};
  float m_gapWidth[kMaxGaps] = {};
  float m_gapConductivity[kMaxGaps] = {};
  std::string m_gapName[kMaxGaps];
  float m_gapValue[kMaxGaps] = {};
  GlazingGapRecord m_gapRecords[kMaxLayers];

  // ---- Surfaces and options ----
  std::int32_t m_carriedInteger = 0;
  int m_orientation = 0;
  bool m_nominalThickness = false;
  bool m_noNestedList = false;
  std::string m_conditionName[2];  // exterior, interior
  int m_conditionKind[2] = {1, 1};
  std::uint16_t m_flags = 0;
  std::string m_typeText;
  float m_edgeDimension = 0;
  float m_edgeOfGlassLength = 0;
  float m_factors[4] = {1, 1, 1, 1};
  bool m_edgeComponent[2] = {false, false};
  float m_edgeComponentValues[5] = {0, 0, 0, 0, 1.0f};
  std::uint16_t m_carriedWord = 0;
  float m_edgeOffset = 0;
  int m_selectedGap = 0;
  bool m_fromF4Library = false;
  // The total thickness an F4 library block gives (mm), for a record without layer
  // thicknesses; 0 when there is none.
  float m_libraryThickness = 0;

 private:
  void ReadRecord(fenrik::archive::CArchive& ar);
  void WriteRecord(fenrik::archive::CArchive& ar);
  void ShareWithNested();
  float Snapped(int layer) const;
  std::string StoredNameWithTitle(int side, const std::string& title);

  CGlazingSystemList m_nested;
  bool m_vacuumWarning = false;
};

// The glazing systems the F4 library reader keeps when asked for all of them.
extern CGlazingSystemList theGlazingSystemList;
