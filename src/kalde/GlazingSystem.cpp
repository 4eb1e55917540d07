// Embedded glazing systems: the record in every schema, the owning list, the thickness and
// condition-name queries, and the placement of boundary segments on the glazing's cross
// section.
#include "kalde/GlazingSystem.h"

#include "kalde/KaldeDoc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/Preferences.h"
#include "base/Utilities.h"
#include "geometry/PlaneGeometry.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyShape.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

CGlazingSystemList theGlazingSystemList;

namespace {

// Texts of the model code: the default cross-section type, the condition name of a new
// boundary polyline, the two section kinds, the condition, side and suffix texts of the
// glazing-system conditions, the placeholder glazing name and the head section.
const StringTableRegistrar theKaldeTexts{
    {33010, " (additional case)"},
    {33222, "(no U-factor tag)"},
    {33236, "Unspecified"},
    {33237, "Jamb"},
    {33238, "Sill"},
    {33247, " Interior"},
    {33248, " Exterior"},
    {33249, "SHGC"},
    {33250, "U-factor"},
    {33251, " Condition"},
    {33494, "Component Model Glazing"},
    {215, "Head"},
};

// Depth of the nested lists being read or written.
thread_local int theNestingDepth = 0;

// Counts one level of nesting for as long as it lives. Both reading and writing a nested list open
// one, so a chain of nested systems ends in an ArchiveError instead of exhausting the stack.
struct NestingScope {
  NestingScope() {
    if (++theNestingDepth > CGlazingSystem::kMaxNesting) {
      // The destructor does not run for an object whose constructor throws, so the count is taken
      // back here.
      --theNestingDepth;
      throw ArchiveError("glazing systems are nested more than " + std::to_string(CGlazingSystem::kMaxNesting) +
                         " deep");
    }
  }
  ~NestingScope() { --theNestingDepth; }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;
};

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

void ReadPair(CArchive& ar, float (&pair)[2], const char* what) {
  pair[0] = ar.ReadFloat(what);
  pair[1] = ar.ReadFloat(what);
}
void WritePair(CArchive& ar, const float (&pair)[2]) {
  ar.WriteFloat(pair[0]);
  ar.WriteFloat(pair[1]);
}
// Any nonzero word reads as true; writing produces only 1 or 0.
bool ReadFlag(CArchive& ar, const char* what) { return ar.ReadWord(what) != 0; }
void WriteFlag(CArchive& ar, bool flag) { ar.WriteWord(flag ? 1 : 0); }

}  // namespace

// ---- The list ----

CGlazingSystemList::~CGlazingSystemList() { RemoveAll(); }

// A negative index matches whatever comes first, so it returns the head of the list, or null when
// the list is empty.
CGlazingSystem* CGlazingSystemList::Find(int index) const {
  for (const auto& g : m_items)
    if (index < 0 || g->m_index == index) return g.get();
  return nullptr;
}

CGlazingSystem* CGlazingSystemList::GetAt(int n) const {
  return n >= 0 && n < GetCount() ? m_items[static_cast<std::size_t>(n)].get() : nullptr;
}

// Of several systems with the same text the first is returned, whereas RemoveByListText removes
// all of them.
CGlazingSystem* CGlazingSystemList::FindByListText(const std::string& text) const {
  for (const auto& g : m_items)
    if (g->GetListText() == text) return g.get();
  return nullptr;
}

// A negative index empties the list.
void CGlazingSystemList::RemoveIndex(int index) {
  std::erase_if(m_items, [index](const auto& g) { return index < 0 || g->m_index == index; });
}

void CGlazingSystemList::RemoveByListText(const std::string& text) {
  std::erase_if(m_items, [&text](const auto& g) { return g->GetListText() == text; });
}

void CGlazingSystemList::RemoveAll() {
  // From the tail, as the elements were appended.
  while (!m_items.empty()) m_items.pop_back();
}

// A from outside the list is refused, while to is pulled into range.
bool CGlazingSystemList::Move(int from, int to) {
  if (from < 0 || from >= GetCount()) return false;
  to = std::clamp(to, 0, GetCount() - 1);
  // Inserted after position to when moving towards the tail, else before it: either way the
  // element ends at position to.
  auto item = std::move(m_items[static_cast<std::size_t>(from)]);
  // Erasing first makes to the final position in both directions. In A B C D, moving 0 to 2 leaves
  // B C D and then gives B C A D; moving 3 to 1 gives A D B C.
  m_items.erase(m_items.begin() + from);
  m_items.insert(m_items.begin() + to, std::move(item));
  return true;
}

void CGlazingSystemList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<std::uint32_t>(m_items.size()));
    for (const auto& g : m_items) ar.WriteObject(g.get());
    return;
  }
  // Reading replaces the content; the systems held before are destroyed even if the archive then
  // turns out to be unreadable.
  RemoveAll();
  const std::uint32_t count = ar.ReadObjectCount("glazing system count");
  for (std::uint32_t i = 0; i < count; ++i) m_items.push_back(ar.ReadNewObjectAs<CGlazingSystem>("CGlazingSystem"));
}

// Makes owner the loading document while the list is read or written. The guard clears the
// registration on every way out, exceptions included, unless owner was already registered on
// entry; then an outer caller still needs it.
void CGlazingSystemList::SerializeOwned(CArchive& ar, CKaldeDoc* owner) {
  struct Registration {
    bool keep;
    ~Registration() {
      if (!keep) CKaldeDoc::SetLoadingDocument(nullptr);
    }
  } registration{CKaldeDoc::GetLoadingDocument() == owner};
  // Must follow the guard, which compares the registration as it was before this call.
  CKaldeDoc::SetLoadingDocument(owner);
  Serialize(ar);
}

// ---- The record ----

CGlazingSystem::CGlazingSystem() = default;

// Builds a system from calculation results. Temperatures arrive in kelvin and are stored in
// degrees Celsius, so 294.15 becomes 21. Members that the results do not cover keep their
// defaults.
CGlazingSystem::CGlazingSystem(const CalculationResults& r) {
  // Checked before anything else because the count bounds the loops over the fixed-size arrays
  // below.
  if (r.layerCount < 1 || r.layerCount > kMaxLayers)
    throw ArchiveError("a glazing system has " + std::to_string(r.layerCount) + " layers, 1 to " +
                       std::to_string(kMaxLayers) + " are possible");
  m_id = r.id;
  m_name = r.name;
  m_layerCount = r.layerCount;
  for (int c = 0; c < 2; ++c) {
    m_uFactor[c] = r.uFactor[c];
    m_secondResult[c] = r.secondResult[c];
    m_interiorFilm[c] = r.interiorFilm[c];
    m_exteriorFilm[c] = r.exteriorFilm[c];
    m_interiorTemperature[c] = r.interiorTemperatureK[c] - 273.15f;
    m_exteriorTemperature[c] = r.exteriorTemperatureK[c] - 273.15f;
  }
  for (int i = 0; i < m_layerCount; ++i) {
    const auto& l = r.layers[i];
    m_layerID[i] = l.id;
    // An empty name leaves the default layer name in place.
    if (!l.name.empty()) m_layerName[i] = l.name;
    m_thickness[i] = l.thickness;
    m_conductivity[i] = l.conductivity;
    for (int s = 0; s < 2; ++s) {
      m_surfaceTemperature[i][s] = l.surfaceTemperatureK[s] - 273.15f;
      m_emissivity[i][s] = l.emissivity[s];
    }
  }
  // Gap i lies between layers i and i + 1, so there is one gap fewer than layers. Its width and
  // conductivity go both into the gap record and into the parallel arrays, which are stored
  // separately in the archive.
  for (int i = 0; i + 1 < m_layerCount; ++i) {
    const auto& g = r.gaps[i];
    GlazingGapRecord& rec = m_gapRecords[i];
    rec.width = g.width;
    rec.conductivity = g.conductivity;
    rec.further1 = g.further1;
    rec.further2 = g.further2;
    rec.gas.SetPureGas(g.gasCode);
    // Read back from the mixture, so the array holds the code the mixture itself reports.
    m_gasCode[i] = rec.gas.GetGasCode();
    m_gapWidth[i] = g.width;
    m_gapConductivity[i] = g.conductivity;
  }
  m_carriedWord = r.carriedWord;
}

CGlazingSystem::~CGlazingSystem() = default;

void CGlazingSystem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) WriteRecord(ar);
  else ReadRecord(ar);
}

// Reads a record of any schema. The fields come in one fixed order and each test of v decides
// whether a field is present, so a wrong bound shifts everything after it. Fields an older schema
// lacks get a default, are derived from others, or keep the value the object had.
void CGlazingSystem::ReadRecord(CArchive& ar) {
  // Only the low byte is the schema number; the word WriteRecord stores, 0xBB15, gives 0x15 = 21.
  const unsigned v = ar.ReadWord("glazing system schema") & 0xFF;
  m_id = v < 16 ? ar.ReadWord("glazing system ID") : ar.ReadLong("glazing system ID");
  m_index = ar.ReadWord("glazing system index");
  m_name = ar.ReadString("glazing system name");
  m_layerCount = ar.ReadWord("glazing system layer count");
  // Refused here because the count drives the array loops below and also the number of gaps.
  if (m_layerCount < 1 || m_layerCount > kMaxLayers)
    throw ArchiveError("glazing system " + m_name + " has " + std::to_string(m_layerCount) + " layers, 1 to " +
                       std::to_string(kMaxLayers) + " are possible (byte " + std::to_string(ar.Position()) + ")");
  const int layers = m_layerCount, gaps = m_layerCount - 1;

  ReadPair(ar, m_uFactor, "centre U-factor");
  ReadPair(ar, m_interiorFilm, "interior film coefficient");
  ReadPair(ar, m_exteriorFilm, "exterior film coefficient");
  if (v > 12) {
    ReadPair(ar, m_interiorConvective, "interior convective coefficient");
    ReadPair(ar, m_interiorRadiative, "interior radiative coefficient");
    ReadPair(ar, m_exteriorConvective, "exterior convective coefficient");
    ReadPair(ar, m_exteriorRadiative, "exterior radiative coefficient");
  }
  ReadPair(ar, m_interiorTemperature, "interior temperature");
  ReadPair(ar, m_exteriorTemperature, "exterior temperature");
  ReadPair(ar, m_fifthValue, "glazing system value");

  if (v > 15) {
    for (int i = 0; i < layers; ++i) m_layerID[i] = ar.ReadLong("layer ID");
    for (int i = 0; i < layers; ++i) m_layerName[i] = ar.ReadString("layer name");
  }
  for (int i = 0; i < layers; ++i) m_thickness[i] = ar.ReadFloat("layer thickness");
  for (int i = 0; i < layers; ++i) m_conductivity[i] = ar.ReadFloat("layer conductivity");
  if (v >= 4) {
    for (int i = 0; i < layers; ++i) ReadPair(ar, m_surfaceTemperature[i], "layer surface temperature");
    for (int i = 0; i < layers; ++i) {
      ReadPair(ar, m_emissivity[i], "layer emissivity");
      // Older records keep the layer's ID in its front emissivity.
      if (v < 16 && m_emissivity[i][0] >= 1.0f) {
        // Converting a float of 2^31 or more to a 32-bit integer is undefined, so such a value is
        // refused first.
        if (!(m_emissivity[i][0] < 2147483648.0f))
          throw ArchiveError("glazing system " + m_name + " has a layer ID out of range (byte " +
                             std::to_string(ar.Position()) + ")");
        m_layerID[i] = static_cast<std::int32_t>(m_emissivity[i][0]);
        m_emissivity[i][0] = m_emissivity[i][1] = GetDefaultEmissivity();
      }
    }
  } else {
    for (int i = 0; i < layers; ++i) {
      m_surfaceTemperature[i][0] = m_surfaceTemperature[i][1] = 0;
      m_emissivity[i][0] = m_emissivity[i][1] = GetDefaultEmissivity();
    }
  }
  // Schemas before 2 store no gas code at all: every gap gets code 1 and nothing is read. From 16
  // on the code is a long instead of a word.
  for (int i = 0; i < gaps; ++i)
    m_gasCode[i] = v < 2 ? 1 : v < 16 ? ar.ReadWord("gap gas code") : ar.ReadLong("gap gas code");
  for (int i = 0; i < gaps; ++i) m_gapWidth[i] = ar.ReadFloat("gap width");
  for (int i = 0; i < gaps; ++i) m_gapConductivity[i] = ar.ReadFloat("gap conductivity");
  if (v > 15)
    for (int i = 0; i < gaps; ++i) m_gapName[i] = ar.ReadString("gap name");

  m_carriedInteger = v > 2 ? ar.ReadLong("glazing system value") : 0;
  m_orientation = v > 4 ? ar.ReadWord("glazing orientation") : 0;
  // The schema test stands first so that no bytes are taken from an archive that lacks the flag.
  // The nested list flag below works the same way.
  m_nominalThickness = v > 5 && ReadFlag(ar, "nominal thickness flag");
  if (v > 6) {
    m_conditionName[0] = ar.ReadString("exterior condition name");
    m_conditionName[1] = ar.ReadString("interior condition name");
  }
  m_noNestedList = v > 8 && ReadFlag(ar, "nested list flag");
  m_flags = v > 11 ? ar.ReadWord("glazing system flags") : 1;
  if (v > 12) {
    m_conditionKind[0] = ar.ReadWord("exterior condition kind");
    m_conditionKind[1] = ar.ReadWord("interior condition kind");
  } else {
    // Schemas up to 12 hold no condition kinds, so both sides are given kind 1.
    m_conditionKind[0] = m_conditionKind[1] = 1;
  }
  if (v > 14) m_typeText = ar.ReadString("glazing type text");
  if (v > 16) {
    m_edgeDimension = ar.ReadFloat("edge dimension");
    m_edgeOfGlassLength = ar.ReadFloat("edge-of-glass length");
  } else {
    m_edgeDimension = 0;
    m_edgeOfGlassLength = 63.5f;
  }
  if (v > 17) {
    for (int i = 0; i < layers; ++i) m_sectionFlag[i] = ReadFlag(ar, "layer section flag");
    for (float& f : m_factors) f = ar.ReadFloat("glazing factor");
    m_edgeComponent[0] = ReadFlag(ar, "edge component flag");
    m_edgeComponent[1] = ReadFlag(ar, "edge component flag");
    for (float& e : m_edgeComponentValues) e = ar.ReadFloat("edge component value");
    for (int i = 0; i < layers; ++i)
      for (float& s : m_sectionValues[i]) s = ar.ReadFloat("layer section value");
  }
  if (v > 18) {
    m_edgeOffset = ar.ReadFloat("edge offset");
  } else {
    // Schemas up to 18 have no edge offset of their own. It is taken as the larger first section
    // value of the two outermost layers, counting only flagged ones: 5 in front and 7 at the back
    // give 7, and no flag gives 0.
    m_edgeOffset = 0;
    if (m_sectionFlag[0]) m_edgeOffset = m_sectionValues[0][0];
    if (m_sectionFlag[layers - 1] && m_sectionValues[layers - 1][0] > m_edgeOffset)
      m_edgeOffset = m_sectionValues[layers - 1][0];
  }
  if (v > 19) {
    m_carriedWord = ar.ReadWord("glazing system word");
    for (int i = 0; i < gaps; ++i) m_gapValue[i] = ar.ReadFloat("gap value");
  }
  // Emptied even when no list follows, so an object that is read again does not keep its earlier
  // nested systems.
  m_nested.RemoveAll();
  // Schema 8 has the list but not yet the flag, which only comes with 9; there the flag is false
  // and the list is read.
  if (!m_noNestedList && v >= 8) {
    NestingScope depth;
    m_nested.Serialize(ar);
  }
  // The owner's index, orientation and condition data replace whatever the nested records held.
  ShareWithNested();

  m_vacuumWarning = false;
  // The gap records follow the nested list in the archive, apart from the gap arrays read above.
  for (int i = 0; i < gaps; ++i) {
    GlazingGapRecord& rec = m_gapRecords[i];
    // Before schema 10 there are no gap records, so they are filled from the gas codes, widths and
    // conductivities already read.
    if (v < 10) {
      rec.gas.SetPureGas(m_gasCode[i]);
      rec.width = m_gapWidth[i];
      rec.conductivity = m_gapConductivity[i];
      continue;
    }
    rec.width = ar.ReadFloat("gap record width");
    const float second = ar.ReadFloat("gap record conductivity");
    // From schema 20 on, two more values precede the gas. In 21 the order is width, conductivity,
    // further1, further2; in 20 it is width, further2, further1, conductivity. WriteRecord uses
    // the order of 21.
    if (v >= 20) {
      const float third = ar.ReadFloat("gap record value");
      const float fourth = ar.ReadFloat("gap record value");
      rec.further1 = third;
      if (v == 20) {
        // That one schema stored the conductivity last.
        rec.further2 = second;
        rec.conductivity = fourth;
      } else {
        rec.conductivity = second;
        rec.further2 = fourth;
      }
    } else {
      // Schemas 10 to 19 store only width and conductivity; the two further values are left
      // untouched.
      rec.conductivity = second;
    }
    rec.gas.Serialize(ar);
    // A component count outside the mixture's capacity is refused as soon as it is known.
    if (rec.gas.GetCount() < 0 || rec.gas.GetCount() > GasMixture::kMaxComponents)
      throw ArchiveError("the gas of a gap of glazing system " + m_name + " has " +
                         std::to_string(rec.gas.GetCount()) + " components (byte " + std::to_string(ar.Position()) +
                         ")");
    if (v == 20 && rec.gas.IsVacuum()) m_vacuumWarning = true;
  }
}

// Writes the newest schema only. The order must mirror the path ReadRecord takes for schema 21; a
// field added or moved here needs a new schema number and a matching test there.
void CGlazingSystem::WriteRecord(CArchive& ar) {
  // The clamped count is both the one written and the one that bounds the loops, so the number of
  // array elements in the archive agrees with the stored count.
  const int layers = std::clamp(m_layerCount, 0, kMaxLayers), gaps = std::max(layers - 1, 0);
  ar.WriteWord(0xBB15);
  ar.WriteLong(m_id);
  ar.WriteWord(static_cast<std::uint16_t>(m_index));
  ar.WriteWideString(m_name);
  ar.WriteWord(static_cast<std::uint16_t>(layers));
  WritePair(ar, m_uFactor);
  WritePair(ar, m_interiorFilm);
  WritePair(ar, m_exteriorFilm);
  WritePair(ar, m_interiorConvective);
  WritePair(ar, m_interiorRadiative);
  WritePair(ar, m_exteriorConvective);
  WritePair(ar, m_exteriorRadiative);
  WritePair(ar, m_interiorTemperature);
  WritePair(ar, m_exteriorTemperature);
  WritePair(ar, m_fifthValue);
  for (int i = 0; i < layers; ++i) ar.WriteLong(m_layerID[i]);
  for (int i = 0; i < layers; ++i) ar.WriteWideString(m_layerName[i]);
  for (int i = 0; i < layers; ++i) ar.WriteFloat(m_thickness[i]);
  for (int i = 0; i < layers; ++i) ar.WriteFloat(m_conductivity[i]);
  for (int i = 0; i < layers; ++i) WritePair(ar, m_surfaceTemperature[i]);
  for (int i = 0; i < layers; ++i) WritePair(ar, m_emissivity[i]);
  for (int i = 0; i < gaps; ++i) ar.WriteLong(m_gasCode[i]);
  for (int i = 0; i < gaps; ++i) ar.WriteFloat(m_gapWidth[i]);
  for (int i = 0; i < gaps; ++i) ar.WriteFloat(m_gapConductivity[i]);
  for (int i = 0; i < gaps; ++i) ar.WriteWideString(m_gapName[i]);
  ar.WriteLong(m_carriedInteger);
  ar.WriteWord(static_cast<std::uint16_t>(m_orientation));
  WriteFlag(ar, m_nominalThickness);
  ar.WriteWideString(m_conditionName[0]);
  ar.WriteWideString(m_conditionName[1]);
  WriteFlag(ar, m_noNestedList);
  ar.WriteWord(m_flags);
  ar.WriteWord(static_cast<std::uint16_t>(m_conditionKind[0]));
  ar.WriteWord(static_cast<std::uint16_t>(m_conditionKind[1]));
  ar.WriteWideString(m_typeText);
  ar.WriteFloat(m_edgeDimension);
  ar.WriteFloat(m_edgeOfGlassLength);
  for (int i = 0; i < layers; ++i) WriteFlag(ar, m_sectionFlag[i]);
  for (float f : m_factors) ar.WriteFloat(f);
  WriteFlag(ar, m_edgeComponent[0]);
  WriteFlag(ar, m_edgeComponent[1]);
  for (float e : m_edgeComponentValues) ar.WriteFloat(e);
  for (int i = 0; i < layers; ++i)
    for (float s : m_sectionValues[i]) ar.WriteFloat(s);
  ar.WriteFloat(m_edgeOffset);
  ar.WriteWord(m_carriedWord);
  for (int i = 0; i < gaps; ++i) ar.WriteFloat(m_gapValue[i]);
  // ReadRecord finds the flag earlier in the record and uses it to decide whether a list follows,
  // so both sides must test the same flag.
  if (!m_noNestedList) {
    NestingScope depth;
    m_nested.Serialize(ar);
  }
  // The nested systems are already written; this brings the ones in memory into line. ReadRecord
  // repeats the step after loading, so loaded systems agree with their owner too.
  ShareWithNested();
  for (int i = 0; i < gaps; ++i) {
    GlazingGapRecord& rec = m_gapRecords[i];
    ar.WriteFloat(rec.width);
    ar.WriteFloat(rec.conductivity);
    ar.WriteFloat(rec.further1);
    ar.WriteFloat(rec.further2);
    rec.gas.Serialize(ar);
  }
}

void CGlazingSystem::ShareWithNested() {
  for (const auto& n : m_nested) n->CopySharedFields(*this);
}

// Takes over what a nested system has in common with its owner. Results, layers and gaps remain
// its own.
void CGlazingSystem::CopySharedFields(const CGlazingSystem& owner) {
  m_index = owner.m_index;
  m_carriedInteger = owner.m_carriedInteger;
  m_orientation = owner.m_orientation;
  m_nominalThickness = owner.m_nominalThickness;
  for (int s = 0; s < 2; ++s) {
    m_conditionKind[s] = owner.m_conditionKind[s];
    // The kind tested is the owner's, copied just above. Only kind 4 brings the owner's condition
    // name along; for other kinds the nested system keeps its own.
    if (m_conditionKind[s] == 4) m_conditionName[s] = owner.m_conditionName[s];
  }
}

// ---- Queries ----

float CGlazingSystem::Snapped(int layer) const {
  // Gives the layer's stored thickness, or a nominal one when the nominal option is on and the
  // layer has no section flag. The first row whose range holds the value wins, bounds included:
  // with a row from 5 to 6.2 and nominal 6, 5.7 becomes 6. A value in no range stays as stored.
  const float t = m_thickness[layer];
  if (!m_nominalThickness || m_sectionFlag[layer]) return t;
  for (std::size_t row = 0; row < thePreferences.Nominal.size(); ++row)
    if (thePreferences.NominalMin[row] <= t && t <= thePreferences.NominalMax[row]) return thePreferences.Nominal[row];
  return t;
}

// A layer outside the system has thickness 0.
float CGlazingSystem::GetLayerThickness(int layer) const {
  return layer >= 0 && layer < std::min(m_layerCount, kMaxLayers) ? Snapped(layer) : 0.0f;
}

float CGlazingSystem::GetTotalThickness() const {
  const int layers = std::clamp(m_layerCount, 0, kMaxLayers);
  float total = 0;
  for (int i = 0; i < layers; ++i) {
    total += Snapped(i);
    // Gaps count only between layers, so 6 and 6 with a gap of 12 give 24. A width left over
    // behind the last layer is not added.
    if (i < layers - 1) total += m_gapWidth[i];
  }
  // Systems from the F4 library are built without layer thicknesses; for them the total read from
  // the file stands in.
  if (total == 0 && m_fromF4Library) return m_libraryThickness;
  return total;
}

// Surfaces are numbered from 0, two to a layer, so surface 3 is side 1 of layer 1. When the
// surface does not exist, temperature is left unchanged.
bool CGlazingSystem::GetSurfaceTemperature(int surface, float& temperature) const {
  if (surface < 0 || surface >= 2 * std::min(m_layerCount, kMaxLayers)) return false;
  temperature = m_surfaceTemperature[surface / 2][surface % 2];
  return true;
}

bool CGlazingSystem::GetGapTemperature(int layer, float& temperature) const {
  if (layer < 0 || layer + 1 >= std::min(m_layerCount, kMaxLayers)) return false;
  // The mean of the two surfaces facing the gap: 10 and 4 degrees give 7. The last layer has no
  // gap behind it, which the test above excludes.
  temperature = 0.5f * (m_surfaceTemperature[layer][1] + m_surfaceTemperature[layer + 1][0]);
  return true;
}

float CGlazingSystem::GetDefaultEmissivity() { return KaldeGlazingLayerEmissivity; }

// The bound is the array size and not the layer count, so a layer beyond the count returns
// whatever is stored there.
float CGlazingSystem::GetLayerEmissivity(int layer, int side) const {
  if (layer < 0 || layer >= kMaxLayers || (side != 0 && side != 1)) return GetDefaultEmissivity();
  return m_emissivity[layer][side];
}

// Takes the value from the gap record, not from the parallel m_gapConductivity array. ReadRecord
// fills the two from separate fields from schema 10 on, so they can differ.
float CGlazingSystem::GetGapConductivity(int gap) const {
  return gap >= 0 && gap < kMaxLayers ? m_gapRecords[gap].conductivity : 0.0f;
}
float CGlazingSystem::GetGapFurtherValue1(int gap) const {
  return gap >= 0 && gap < kMaxLayers ? m_gapRecords[gap].further1 : 0.0f;
}
float CGlazingSystem::GetGapFurtherValue2(int gap) const {
  return gap >= 0 && gap < kMaxLayers ? m_gapRecords[gap].further2 : 0.0f;
}

// With a layer from 0 only that layer's flag counts. A negative layer asks about the whole
// glazing, and then the two edge component flags count as well.
bool CGlazingSystem::HasSectionFlag(int layer) const {
  if (layer >= 0) return layer < kMaxLayers && m_sectionFlag[layer];
  if (m_edgeComponent[0] || m_edgeComponent[1]) return true;
  for (int i = 0; i < std::min(m_layerCount, kMaxLayers); ++i)
    if (m_sectionFlag[i]) return true;
  return false;
}

// Skips the first and the last layer, so a system of fewer than three layers always answers false.
bool CGlazingSystem::HasInnerSectionFlag() const {
  for (int i = 1; i + 1 < std::min(m_layerCount, kMaxLayers); ++i)
    if (m_sectionFlag[i]) return true;
  return false;
}

// Mind the order: the arguments run c, d, b, a, while the stored values are a, b, c, d from index
// 0. For a layer outside the system the arguments are not touched.
void CGlazingSystem::GetLayerSectionValues(int layer, float& c, float& d, float& b, float& a) const {
  if (layer < 0 || layer >= std::min(m_layerCount, kMaxLayers)) return;
  const float* s = m_sectionValues[layer];
  c = s[2];
  d = s[3];
  b = s[1];
  a = s[0];
}

float CGlazingSystem::GetLayerSectionValue(int layer, const std::string& type) const {
  // Zeroed because a layer outside the system leaves them as they are; the result is then 0.
  float c = 0, d = 0, b = 0, a = 0;
  GetLayerSectionValues(layer, c, d, b, a);
  // Jamb, sill and head select stored values 2, 3 and 1, compared without regard to case; any
  // other type gets value 0.
  if (SameNoCase(type, LoadResString(33237))) return c;
  if (SameNoCase(type, LoadResString(33238))) return d;
  if (SameNoCase(type, LoadResString(215))) return b;
  return a;
}

int CGlazingSystem::GetClampedSelectedGap() const {
  // With a single layer the upper bound below would be -1, and std::clamp is undefined when its
  // bounds are reversed. With three layers the gaps are 0 and 1, so a selection of 5 becomes 1.
  if (m_layerCount <= 1) return 0;
  return std::clamp(m_selectedGap, 0, m_layerCount - 2);
}

// Joins the parts from the string table. Prefix "Case", name "Double", ID 12, side 0 and condition
// 1 give "Case:Double (ID:12) SHGC Exterior Condition". Every condition but 1 reads as U-factor,
// and from 2 on the additional-case suffix follows.
std::string CGlazingSystem::BuildConditionName(const std::string& prefix, int side, int condition, bool withID) const {
  std::string name = prefix.empty() ? std::string() : prefix + ":";
  name += m_name;
  if (withID) name += " (ID:" + std::to_string(m_id) + ")";
  name += ' ';
  name += LoadResString(condition == 1 ? 33249 : 33250);
  name += LoadResString(side == 0 ? 33248 : 33247);
  name += LoadResString(33251);
  if (condition >= 2) name += LoadResString(33010);
  return name;
}

// The first request builds the name and stores it, which is why this is not const. Later requests
// only exchange its prefix for title, so a stored name does not follow a later change of the
// system's name or ID.
std::string CGlazingSystem::StoredNameWithTitle(int side, const std::string& title) {
  std::string& stored = m_conditionName[side];
  if (stored.empty()) {
    stored = BuildConditionName(title, side, 0, true);
  } else {
    ReplacePrefix(stored, title);
  }
  return stored;
}

std::string CGlazingSystem::GetExteriorConditionName(const std::string& title) { return StoredNameWithTitle(0, title); }
std::string CGlazingSystem::GetInteriorConditionName(const std::string& title) { return StoredNameWithTitle(1, title); }

// The ID is padded to four places and the name to 15 bytes; a longer name is not cut. ID 12 named
// "Clear" gives two spaces, "12 Clear" and ten more spaces. FindByListText and RemoveByListText
// compare this whole text, so padding is part of the key.
std::string CGlazingSystem::GetListText() const {
  char text[64];
  std::snprintf(text, sizeof text, "%4d ", m_id);
  std::string name = m_name;
  if (name.size() < 15) name.resize(15, ' ');
  return text + name;
}

void CGlazingSystem::MakeComponentModelPlaceholder() {
  m_id = 0;
  m_typeText = "CMAGlazing";
  // Added to the flags already set. The layer count is not changed either, although two layer
  // names are set below.
  m_flags |= kComponentModelFlag;
  m_name = LoadResString(33494);
  m_layerName[0] = m_layerName[1] = "_CMAGlass_";
  m_uFactor[0] = m_uFactor[1] = 1.0f;
}

void CGlazingSystem::ResetEmissivities() {
  // Only the F4 library reader stores layer IDs as emissivities; the values of any other system
  // are real and must stay.
  if (!m_fromF4Library) return;
  for (auto& e : m_emissivity) e[0] = e[1] = GetDefaultEmissivity();
}

// Copies the calculation data: results, layers, gaps, section values, type text and flags. The
// target keeps its index, orientation, condition names and nested list. With skip nothing is
// copied and the result is false.
bool CGlazingSystem::CopyFrom(const CGlazingSystem& o, bool skip) {
  if (skip) return false;
  m_id = o.m_id;
  m_name = o.m_name;
  m_layerCount = o.m_layerCount;
  for (int c = 0; c < 2; ++c) {
    m_uFactor[c] = o.m_uFactor[c];
    m_interiorFilm[c] = o.m_interiorFilm[c];
    m_interiorConvective[c] = o.m_interiorConvective[c];
    m_interiorRadiative[c] = o.m_interiorRadiative[c];
    m_exteriorConvective[c] = o.m_exteriorConvective[c];
    m_exteriorRadiative[c] = o.m_exteriorRadiative[c];
    m_secondResult[c] = o.m_secondResult[c];
    m_exteriorFilm[c] = o.m_exteriorFilm[c];
    m_interiorTemperature[c] = o.m_interiorTemperature[c];
    m_exteriorTemperature[c] = o.m_exteriorTemperature[c];
    m_fifthValue[c] = o.m_fifthValue[c];
  }
  // Runs over the whole arrays rather than the layer count, so no layers of the target's earlier
  // content remain behind the copied ones.
  for (int i = 0; i < kMaxLayers; ++i) {
    m_layerID[i] = o.m_layerID[i];
    m_layerName[i] = o.m_layerName[i];
    m_thickness[i] = o.m_thickness[i];
    m_conductivity[i] = o.m_conductivity[i];
    for (int s = 0; s < 2; ++s) {
      m_surfaceTemperature[i][s] = o.m_surfaceTemperature[i][s];
      m_emissivity[i][s] = o.m_emissivity[i][s];
    }
    m_sectionFlag[i] = o.m_sectionFlag[i];
    std::copy(std::begin(o.m_sectionValues[i]), std::end(o.m_sectionValues[i]), m_sectionValues[i]);
  }
  for (int i = 0; i < kMaxGaps; ++i) {
    m_gapWidth[i] = o.m_gapWidth[i];
    m_gapConductivity[i] = o.m_gapConductivity[i];
    m_gasCode[i] = o.m_gasCode[i];
    m_gapValue[i] = o.m_gapValue[i];
  }
  // The records have one slot per layer, unlike the gap arrays above, hence the different bound.
  for (int i = 0; i < kMaxLayers; ++i) {
    GlazingGapRecord& to = m_gapRecords[i];
    const GlazingGapRecord& from = o.m_gapRecords[i];
    to.width = from.width;
    to.conductivity = from.conductivity;
    to.further1 = from.further1;
    to.further2 = from.further2;
    to.gas.Copy(from.gas);
  }
  std::copy(std::begin(o.m_factors), std::end(o.m_factors), m_factors);
  m_edgeComponent[0] = o.m_edgeComponent[0];
  m_edgeComponent[1] = o.m_edgeComponent[1];
  for (int i = 0; i < 4; ++i) m_edgeComponentValues[i] = o.m_edgeComponentValues[i];
  m_typeText = o.m_typeText;
  m_flags = o.m_flags;
  return true;
}

// Adds to CopyFrom what places the system in its document: index, orientation, condition names and
// kinds, and the marks of an F4 library system. The nested systems of o are not copied.
void CGlazingSystem::CopyAll(const CGlazingSystem& o) {
  CopyFrom(o, false);
  m_index = o.m_index;
  m_carriedInteger = o.m_carriedInteger;
  m_orientation = o.m_orientation;
  m_nominalThickness = o.m_nominalThickness;
  m_noNestedList = o.m_noNestedList;
  for (int s = 0; s < 2; ++s) {
    m_conditionName[s] = o.m_conditionName[s];
    m_conditionKind[s] = o.m_conditionKind[s];
  }
  m_selectedGap = o.m_selectedGap;
  m_fromF4Library = o.m_fromF4Library;
  m_libraryThickness = o.m_libraryThickness;
  m_typeText = o.m_typeText;
  m_carriedWord = o.m_carriedWord;
  m_edgeOffset = o.m_edgeOffset;
}

// ---- Placement ----

int CGlazingSystem::GetOutwardSign(float dx, float dy) const {
  // Orientations 0 and 1 look at dy, 2 and 3 at dx, and each pair answers with opposite signs. A
  // zero difference counts as positive, so orientation 1 gives -1 for dy = 0 and 1 for dy = -3.
  // Any other orientation gives 0.
  switch (m_orientation) {
    case 0: return dy < 0 ? -1 : 1;
    case 1: return dy < 0 ? 1 : -1;
    case 2: return dx < 0 ? -1 : 1;
    case 3: return dx < 0 ? 1 : -1;
    default: return 0;
  }
}

void CGlazingSystem::GetReferencePoints(const CPolyShape& glass, float first[2], float second[2]) const {
  const RPoint a = glass.GetPoint(0);
  // GetReferenceLength chooses between the same two indices the other way round, so these points
  // and that length belong to different edges at point 0.
  const RPoint b = glass.GetPoint(m_orientation == 1 || m_orientation == 2 ? -1 : 1);
  first[0] = a.x;
  first[1] = a.y;
  second[0] = b.x;
  second[1] = b.y;
}

double CGlazingSystem::GetReferenceLength(const CPolyShape& glass) const {
  const RPoint a = glass.GetPoint(0);
  const RPoint b = glass.GetPoint(m_orientation == 1 || m_orientation == 2 ? 1 : -1);
  return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

double CGlazingSystem::GetEdgeAngle(const CPolyShape& glass) const {
  // Starting values for an orientation outside 0 to 3. The four known ones measure the edge at
  // point 0 that GetReferenceLength also uses.
  int k = 0, m = 1;
  if (m_orientation == 1 || m_orientation == 2) {
    k = 1;
    m = 0;
  } else if (m_orientation == 0 || m_orientation == 3) {
    k = -1;
    m = 0;
  }
  const RPoint pk = glass.GetPoint(k), pm = glass.GetPoint(m);
  double angle = std::atan2(static_cast<double>(pk.y) - pm.y, static_cast<double>(pk.x) - pm.x);
  // Half a turn is added to a negative angle, so an edge has one angle whichever way it is
  // traversed: -pi/4 becomes 3pi/4. An angle within 0.01 of pi is nearly horizontal and is
  // reported as 0, so 3.139 gives 0.
  if (angle < 0) angle += std::numbers::pi;
  if (angle > std::numbers::pi - 0.01) angle = 0;
  return angle;
}

bool CGlazingSystem::IsParallelToGlazing(const CPolyShape& glass, float x1, float y1, float x2, float y2) const {
  // Brings an angle into one turn and then takes off half a turn above pi: -3pi/4 becomes 5pi/4
  // and then pi/4.
  const auto fold = [](double a) {
    while (a < 0) a += 2 * std::numbers::pi;
    while (a >= 2 * std::numbers::pi) a -= 2 * std::numbers::pi;
    if (a > std::numbers::pi) a -= std::numbers::pi;
    return a;
  };
  const double edge = fold(static_cast<float>(GetEdgeAngle(glass)));
  const double segment = fold(std::atan2(static_cast<double>(y1) - y2, static_cast<double>(x1) - x2));
  // The allowed difference is 0.01 radians, a little over half a degree, plus a small share of the
  // segment's own angle.
  return std::fabs(segment - edge) <= std::fabs(segment) * 5e-5 + 0.01;
}

// Finds the layer a segment belongs to by its depth from the edge p0-r. Surface is 0 where the
// layer begins, 1 where it ends and 2 inside it. Both outputs are set in every case, so the return
// value alone tells whether a segment parallel to the glazing lies on a face.
bool CGlazingSystem::LocateOnCrossSection(const CPolyShape& glass, float x1, float y1, float x2, float y2, int& layer,
                                          int& surface) const {
  const bool forward = m_orientation == 1 || m_orientation == 2;
  const RPoint p0 = glass.GetPoint(0);
  // Depth is measured from the edge p0-r; p0-q is the other edge at point 0 and serves to
  // recognise segments across the glazing.
  const RPoint r = glass.GetPoint(forward ? 1 : -1);
  const RPoint q = glass.GetPoint(forward ? -1 : 1);
  const RPoint a{x1, y1}, b{x2, y2};
  const double d1 = SegmentDistance(p0, r, a, nullptr, 1);
  const double d2 = SegmentDistance(p0, r, b, nullptr, 1);
  const double d3 = SegmentDistance(p0, q, b, nullptr, 1);
  const bool along = IsParallelToGlazing(glass, x1, y1, x2, y2);
  // Not parallel, and the second end lies on the edge p0-q. Only the second end is tested.
  const bool across = !along && d3 < 0.001;
  double depthOf = d1;
  // When the two ends differ in depth, a segment across is placed by its middle and any other by
  // its shallower end. Ends at 0 and 6 across give 3, which is inside a first layer 6 thick.
  if (std::fabs(d1 - d2) > std::fabs(d1) * 5e-5 + 0.01) depthOf = across ? (d1 + d2) / 2 : std::min(d1, d2);
  // The tolerance grows slightly with depth: at 18 it is 0.0009 + 0.001 = 0.0019.
  const double t = std::fabs(depthOf) * 5e-5 + 0.001;

  int answerLayer = -1, answerSurface = 0, nearLayer = 0, nearSurface = 0;
  double nearest = 9999, depth = 0;
  const int layers = std::clamp(m_layerCount, 0, kMaxLayers);
  // Walks the faces outwards, adding layer and gap in turn. With layers of 6 and a gap of 12 the
  // faces lie at 0, 6, 18 and 24, so depth 18 answers layer 1, surface 0.
  for (int i = 0; i < layers && answerLayer < 0; ++i) {
    if (std::fabs(depthOf - depth) <= t) {
      answerLayer = i;
      answerSurface = 0;
      break;
    }
    // The nearest face is remembered for the case that none matches. The strict comparison keeps
    // the earlier face when two are equally near.
    if (std::fabs(depthOf - depth) < nearest) {
      nearest = std::fabs(depthOf - depth);
      nearLayer = i;
      nearSurface = 0;
    }
    const double before = depth;
    depth += Snapped(i);
    if (std::fabs(depthOf - depth) <= t) {
      answerLayer = i;
      answerSurface = 1;
      break;
    }
    // Tested after both faces, so a middle that falls on a face is reported as that face and not
    // as the inside.
    if (across && before < depthOf && depth > depthOf) {
      answerLayer = i;
      answerSurface = 2;
      break;
    }
    if (std::fabs(depthOf - depth) < nearest) {
      nearest = std::fabs(depthOf - depth);
      nearLayer = i;
      nearSurface = 1;
    }
    if (i < layers - 1) depth += m_gapWidth[i];
  }
  // A segment across the glazing that ends inside a layer reports that layer's inside.
  if (answerLayer >= 0) {
    layer = answerLayer;
    surface = answerSurface;
    // A segment across the glazing therefore returns false although its layer and surface were
    // found.
    return along;
  }
  // No face matched, so the nearest one is given: depth 10 in the 6, 12, 6 glazing is 4 from the
  // face at 6 and 8 from the one at 18, which gives layer 0, surface 1. Without layers both are 0.
  layer = nearLayer;
  surface = nearSurface;
  return false;
}
