/*
 * Implements an open segment that holds only the name of its boundary condition and looks the
 * condition up in theBCList, together with its document, whenever a property is asked for.
 * Emissivity and temperature are split: some condition types use the value held by the segment,
 * others the one in the list. The checked setters report whether they stored anything. Serialize
 * writes the newest or an older record layout and reads the older schemas field by field; a loaded
 * segment has only its owner's identity, not a pointer, until the owner is set.
 */
#include "kalde/PolyBC.h"

#include "base/Utilities.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeItemList.h"
#include "kalde/KaldeSettings.h"
#include "kalde/MaterialList.h"
#include "kalde/StringLibraryList.h"

using fenrik::archive::CArchive;

// Type 4 matters beyond drawing: the Has...Condition tests answer false for any other type. A null
// name becomes an empty one.
CPolyBC::CPolyBC(CKaldeDoc* doc, const char* name) : CPolyShape(doc) {
  m_name = name ? name : "";
  m_closed = 0;
  m_type = 4;
  m_auxiliaryValue = 0;
}

std::unique_ptr<CPolyShape> CPolyBC::CreateNew(CKaldeDoc* doc) const { return std::make_unique<CPolyBC>(doc, ""); }

int CPolyBC::ConditionType() const { return theBCList.GetType(m_name, m_document); }

// The segment's own value counts only for these kinds of condition. -1 means that no emissivity
// applies, which includes a name that is not in the list; GetOwnEmissivity returns the member
// without this test.
float CPolyBC::GetEmissivity() const {
  const CBoundaryCondition* c = theBCList.Find(m_name, m_document);
  if (c && (c->GetType() == 2 || c->GetType() == 6 || c->GetType() == 7 || c->IsEnclosureBC() || c->UsesRadiationModel1()))
    return m_emissivity;
  return -1.0f;
}

std::uint32_t CPolyBC::GetOutlineColor() const { return theBCList.GetColor(m_name, m_document); }
float CPolyBC::GetPropertyValue() const { return theBCList.GetH(m_name, m_document); }

// Fields are copied one by one, so a new member has to be added here as well as to Serialize, or
// copies keep their old value for it.
void CPolyBC::CopySegmentFields(const CPolyBC& o) {
  m_name = o.m_name;
  m_type = o.m_type;
  m_conductivity = o.m_conductivity;
  m_secondValue = o.m_secondValue;
  m_uFactorTag = o.m_uFactorTag;
  m_emissivitySource = o.m_emissivitySource;
  m_emissivity = o.m_emissivity;
  m_enclosureMarker = o.m_enclosureMarker;
  m_cavitySide = o.m_cavitySide;
  m_temperature = o.m_temperature;
  m_valueA = o.m_valueA;
  m_valueB = o.m_valueB;
  m_auxiliaryValue = o.m_auxiliaryValue;
  m_materialSide = o.m_materialSide;
}

void CPolyBC::CopyOwnFields(const CPolyShape& source) {
  // A source of another class gives a null cast and leaves the segment unchanged.
  if (const auto* other = dynamic_cast<const CPolyBC*>(&source)) CopySegmentFields(*other);
}

float CPolyBC::GetTemperature() const {
  // Type 2 conditions take the temperature kept in the segment; for the others the list's value
  // applies and m_temperature is ignored.
  if (ConditionType() == 2) return m_temperature;
  return theBCList.GetTemperature(m_name, m_document);
}

int CPolyBC::GetBCType() const { return ConditionType(); }

namespace {
// Returns whether the member was written. Without check it stores and returns true even for an
// equal value. The comparison is exact: with check, 0.9 over 0.9 gives false, while the slightest
// difference stores.
template <class T>
bool StoreChecked(T& member, const T& value, bool check) {
  if (check && member == value) return false;
  member = value;
  return true;
}
}  // namespace

bool CPolyBC::SetCavitySide(int v, bool check) { return StoreChecked(m_cavitySide, v, check); }
bool CPolyBC::SetEmissivity(float v, bool check) { return StoreChecked(m_emissivity, v, check); }
bool CPolyBC::SetTemperature(float v, bool check) { return StoreChecked(m_temperature, v, check); }
bool CPolyBC::SetEnclosureMarker(int v, bool check) { return StoreChecked(m_enclosureMarker, v, check); }
bool CPolyBC::SetEmissivitySource(const std::string& n, bool check) { return StoreChecked(m_emissivitySource, n, check); }
bool CPolyBC::SetUFactorTag(const std::string& n, bool check) { return StoreChecked(m_uFactorTag, n, check); }

bool CPolyBC::HasType2Condition() const { return m_type == 4 && ConditionType() == 2; }
bool CPolyBC::HasType6Condition() const { return m_type == 4 && ConditionType() == 6; }
bool CPolyBC::HasType7Condition() const { return m_type == 4 && ConditionType() == 7; }
bool CPolyBC::HasEnclosureCondition() const { return m_type == 4 && theBCList.IsEnclosureBC(m_name, m_document); }
// Goes by the enclosure number given to the segment, not by the condition being an enclosure one,
// and does not look at m_type.
bool CPolyBC::IsEnclosureSegment() const { return m_enclosureNumber != 0 && ConditionType() != 2; }

// A document-local condition carries a prefix on its name in memory, which is cut off for the
// file. A name that is not found is returned whole.
std::string CPolyBC::GetStoredName() const {
  const CBoundaryCondition* c = theBCList.Find(m_name, m_document);
  return c && c->IsDocumentLocal() ? kalde::NameAfterPrefix(m_name) : m_name;
}

float CPolyBC::GetHeatFlux() const { return theBCList.GetHeatFlux(m_name, m_document); }

// The emissivity comes from the material named as source, not from m_emissivity. Side 1 asks for
// the material's value 1, any other side for value 0; an empty or unlisted name gives 0.
float CPolyBC::GetSourceEmissivity() const {
  if (m_emissivitySource.empty()) return 0;
  const CMaterial* m = theMaterialList.FindByName(m_emissivitySource);
  return m ? m->GetEffectiveEmissivity(m_materialSide == 1 ? 1 : 0) : 0.0f;
}

float CPolyBC::GetSideEmissivity(int /*side*/) const { return m_emissivity; }

bool CPolyBC::UsesRadiationModel1() const { return theBCList.UsesRadiationModel1(m_name, m_document); }
bool CPolyBC::UsesRadiationModel3() const { return theBCList.UsesRadiationModel3(m_name, m_document); }
bool CPolyBC::IsEnclosureBC() const { return theBCList.IsEnclosureBC(m_name, m_document); }
// False only for an unmarked segment whose condition is an enclosure one.
bool CPolyBC::IsMarkedOrNotEnclosure() const { return m_enclosureMarker != 0 || !IsEnclosureBC(); }

void CPolyBC::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The low byte is the schema, so it has to agree with the fields that follow: 5 ends after the
    // ID, 9 goes on to the emissivity source.
    ar.WriteWord(KaldeOldFormatFlag ? 0xBB05 : 0xBB09);
    ar.WriteWideString(GetStoredName());
    ar.WriteWideString(m_uFactorTag);
    ar.WriteLong(m_enclosureMarker);
    ar.WriteWord(m_flags);
    ar.WriteDWord(m_owner ? CKaldeDoc::StoreIdentityOf(m_owner) : 0);
    m_vertices.Serialize(ar);
    // This number and the cavity side are written as 16-bit words and read back unsigned, so only
    // 0 to 65535 return unchanged.
    ar.WriteWord(static_cast<std::uint16_t>(m_enclosureNumber));
    ar.WriteFloat(m_referencePoint.x);
    ar.WriteFloat(m_referencePoint.y);
    ar.WriteWord(static_cast<std::uint16_t>(m_cavitySide));
    ar.WriteFloat(m_emissivity);
    ar.WriteFloat(m_temperature);
    ar.WriteWord(static_cast<std::uint16_t>(m_id));
    if (KaldeOldFormatFlag) return;
    ar.WriteLong(m_valueA);
    ar.WriteLong(m_valueB);
    ar.WriteWord(static_cast<std::uint16_t>(m_auxiliaryValue));
    ar.WriteWord(static_cast<std::uint16_t>(m_materialSide));
    ar.WriteWideString(m_emissivitySource);
    return;
  }
  // Set before the fields are read because the test on the writer's version below needs it.
  m_document = CKaldeDoc::GetLoadingDocument();
  const int s = ReadArchiveSchema(ar);
  m_name = ar.ReadString("segment condition name");
  m_uFactorTag = ar.ReadString("segment U-factor tag");
  if (!m_uFactorTag.empty()) theUFactorTagNames.AddUnique(m_uFactorTag);
  // Words of the oldest layout are read and dropped to keep the archive position right.
  if (s == 0)
    for (int i = 0; i < 4; ++i) ar.ReadWord("segment old value");
  if (s >= 2) {
    m_enclosureMarker = ar.ReadLong("segment enclosure marker");
    m_flags = ar.ReadWord("segment flags");
    // The word has to be read in any case, but flags from before schema 4 are discarded.
    if (s < 4) m_flags = 0;
    m_ownerIdentity = ar.ReadDWord("segment owner");
  }
  m_owner = nullptr;
  m_vertices.Serialize(ar);
  SyncPointCount();
  // Fields that an older record lacks keep what the object already holds, such as emissivity 0.9
  // in a new segment.
  if (s >= 3) {
    m_enclosureNumber = ar.ReadWord("segment enclosure number");
    m_referencePoint.x = ar.ReadFloat("segment reference point");
    m_referencePoint.y = ar.ReadFloat("segment reference point");
    m_cavitySide = ar.ReadWord("segment cavity side");
    m_emissivity = ar.ReadFloat("segment emissivity");
    m_temperature = ar.ReadFloat("segment temperature");
  }
  if (s >= 5) m_id = ar.ReadWord("segment ID");
  if (s >= 6) {
    m_valueA = ar.ReadLong("segment value");
    m_valueB = ar.ReadLong("segment value");
  }
  // Only schema 7 has these six fields; later schemas left them out again, hence the test for
  // equality.
  if (s == 7) {
    ar.ReadString("segment old text");
    ar.ReadString("segment old text");
    ar.ReadWord("segment old value");
    ar.ReadString("segment old text");
    ar.ReadString("segment old text");
    ar.ReadDWord("segment old value");
  }
  if (s >= 7) m_auxiliaryValue = ar.ReadWord("segment auxiliary value");
  if (s >= 9) {
    m_materialSide = ar.ReadWord("segment material side");
    // Records from this writer version have no emissivity source despite their schema; reading one
    // would swallow the start of the next data.
    if (!(m_document && m_document->m_writerVersion == "Version 7.5.1.0"))
      m_emissivitySource = ar.ReadString("segment emissivity source");
  }
  // Comes last, once the vertices and all the stored fields are in place.
  Finalise(kFinaliseAll);
}
