/*
 * Sums heat flux per tag name, measures the tags on the edge list and derives U-factors on
 * request. AddTagFlux makes an entry when a name first brings flux; RecomputeLengths then fills in
 * the lengths and deltaT and removes entries whose name no edge carries. GetUFactor only combines
 * what these two stored, so a new entry answers -1 until its lengths are computed.
 */
#include "kalde/UValueList.h"

#include <cmath>
#include <stdexcept>

#include "base/Utilities.h"
#include "kalde/EdgeList.h"
#include "kalde/KaldeItemList.h"

using fenrik::archive::CArchive;

// AddTagFlux adds to the flux already there, so a new calculation on kept entries has to start
// from 0.
void CUValueEntry::ResetValues() {
  flux = projectedXLength = projectedYLength = totalLength = angleALength = angleBLength = deltaT = 0;
}

float CUValueEntry::GetLength(int type) const {
  // When the entry's own type is negative too, the switch falls to its default and the length is
  // -1, which GetUFactor turns into -1.
  if (type < 0) type = lengthType;
  switch (type) {
    case 0: return totalLength;
    case 1: return projectedXLength;
    case 2: return projectedYLength;
    case 3: return customLength;
    case 4: return angleALength;
    case 5: return angleBLength;
    default: return -1.0f;
  }
}

float CUValueEntry::GetUFactor(int type) const {
  const float length = GetLength(type);
  // Written as negated comparisons so that NaN is rejected along with zero and negative values.
  if (!(length > 0) || !(deltaT > 0)) return -1.0f;
  // The 1000 turns mm into m. Flux -50, length 500 and deltaT 20 give 50 * 2 / 20 = 5.
  return std::fabs(flux) * (1000.0f / length) / deltaT;
}

void CUValueEntry::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(0xBB03);
    ar.WriteWideString(name);
    for (float v : {flux, projectedXLength, projectedYLength, totalLength, customLength, angleALength, angleBLength,
                    angleA, angleB, deltaT})
      ar.WriteFloat(v);
    ar.WriteWord(static_cast<std::uint16_t>(lengthType));
    return;
  }
  const int v = ReadArchiveSchema(ar);
  name = ar.ReadString("tag name");
  flux = ar.ReadFloat("tag flux");
  projectedXLength = ar.ReadFloat("tag length");
  projectedYLength = ar.ReadFloat("tag length");
  totalLength = ar.ReadFloat("tag length");
  // Fields that an older record lacks keep the value the entry already has, and the reads have to
  // follow the order of the writes above.
  if (v >= 2) customLength = ar.ReadFloat("tag length");
  if (v >= 3) {
    angleALength = ar.ReadFloat("tag length");
    angleBLength = ar.ReadFloat("tag length");
    angleA = ar.ReadFloat("tag angle");
    angleB = ar.ReadFloat("tag angle");
  }
  deltaT = ar.ReadFloat("tag temperature difference");
  if (v >= 1) {
    const int type = ar.ReadWord("tag length type");
    // Only the types 0 to 5 name a length; any other (65535 for -1 included) is the list's
    // default.
    lengthType = type <= 5 ? type : -1;
  } else {
    // Schema 0 stores no type; such entries use the projected y length.
    lengthType = 2;
  }
}

CUValueEntry& CUValueList::At(int i) const {
  if (i < 0 || i >= GetCount()) throw std::invalid_argument("U-factor tag index " + std::to_string(i) + " outside the list");
  return *m_entries[static_cast<std::size_t>(i)];
}

// AddTag accepts a name that is already present, and such a later entry can be reached only by its
// index.
int CUValueList::FindTag(const std::string& name) const {
  for (int i = 0; i < GetCount(); ++i)
    if (kalde::SameNoCase(m_entries[static_cast<std::size_t>(i)]->name, name)) return i;
  return -1;
}

int CUValueList::AddTag(const std::string& name) {
  auto entry = std::make_unique<CUValueEntry>();
  entry->name = name;
  m_entries.push_back(std::move(entry));
  return GetCount() - 1;
}

void CUValueList::AddTagFlux(const CEdgeEntry& edge, float flux) {
  const std::string& name = edge.GetName();
  if (name.empty() || kalde::SameNoCase(name, LoadResString(33222))) return;
  int index = FindTag(name);
  if (index < 0) index = AddTag(name);
  // Fluxes are added with their sign, so 30 and -10 leave 20; GetUFactor takes the absolute value
  // of the sum only.
  m_entries[static_cast<std::size_t>(index)]->flux += flux;
}

void CUValueList::RecomputeLengths(const CEdgeList& edges) {
  for (std::size_t i = 0; i < m_entries.size();) {
    CUValueEntry& e = *m_entries[i];
    if (edges.CountNamed(e.name) == 0) {
      // The next entry moves into position i, so i must not advance here. Indexes obtained before
      // this call may name another entry afterwards.
      m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    e.totalLength = edges.GetTotalLengthNamed(e.name);
    e.projectedXLength = edges.GetProjectedXLength(e.name);
    e.projectedYLength = edges.GetProjectedYLength(e.name);
    e.angleALength = edges.GetProjectedLengthAtAngle(e.name, e.angleA);
    e.angleBLength = edges.GetProjectedLengthAtAngle(e.name, e.angleB);
    e.deltaT = edges.GetValueRange();
    ++i;
  }
}

float CUValueList::GetAngleAt(int i, bool& valid, int type) const {
  valid = false;
  // A name that FindTag misses arrives as -1 and answers 0 with valid false, while an index past
  // the end throws in At.
  if (i < 0 || (type != 4 && type != 5)) return 0;
  const CUValueEntry& e = At(i);
  valid = true;
  return type == 4 ? e.angleA : e.angleB;
}

void CUValueList::SetAngleAForAll(float angle) {
  for (auto& e : m_entries) e->angleA = angle;
}

// Only entries without a type take the new default, and they keep it. Types -1 and 3 become 2 and
// 3 for type 2; a later call with 1 changes neither.
int CUValueList::SetDefaultLengthType(int type) {
  m_defaultLengthType = type;
  for (auto& e : m_entries)
    if (e->lengthType < 0) e->lengthType = type;
  return GetCount();
}

void CUValueList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(0xBB01);
    ar.WriteWord(static_cast<std::uint16_t>(m_defaultLengthType));
    ar.WriteCount(static_cast<std::uint32_t>(m_entries.size()));
    for (const auto& e : m_entries) ar.WriteObject(e.get());
    return;
  }
  ar.ReadWord("U-factor list word");
  m_defaultLengthType = ar.ReadWord("default length type");
  const std::uint32_t count = ar.ReadObjectCount("U-factor tag count");
  for (std::uint32_t i = 0; i < count; ++i) m_entries.push_back(ar.ReadNewObjectAs<CUValueEntry>("CUValueEntry"));
}

