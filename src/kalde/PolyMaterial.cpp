/*
 * Implements a closed polygon that refers to its material by name and looks it up in
 * theMaterialList when needed. Cavity data is a separate record owned by the polygon and made on
 * demand; the kCavityRecord flag tells the reader of a file whether that record follows. The
 * polygon's type decides whether colour and conductivity come from the material or from the
 * polygon. Loading old files also numbers glazing layers with two counters shared by all polygons,
 * so the polygons have to be read in file order and ResetLayerNumbering called before each load.
 */
#include "kalde/PolyMaterial.h"

#include "base/Utilities.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeItemList.h"
#include "kalde/KaldeSettings.h"
#include "kalde/MaterialList.h"

using fenrik::archive::CArchive;

namespace {
// The layer numbering of glazing shapes read without layer numbers.
int theLayerCounter = 0;
// Holds the system number of the polygon read last, 0 for one without a system.
int thePreviousGlazingSystem = 0;
}  // namespace

// Without this, a first glazing polygon with the same system number as the last one read before
// would continue the old count.
void CPolyMaterial::ResetLayerNumbering() {
  theLayerCounter = 0;
  thePreviousGlazingSystem = 0;
}

CPolyMaterial::CPolyMaterial(CKaldeDoc* doc, const char* name) : CPolyShape(doc) {
  m_closed = 1;
  m_type = 1;
  SetName(name);
}

CPolyMaterial::~CPolyMaterial() = default;

std::unique_ptr<CPolyShape> CPolyMaterial::CreateNew(CKaldeDoc* doc) const {
  return std::make_unique<CPolyMaterial>(doc, "");
}

// Null when no material has this name, so each use has to test the result.
const CMaterial* CPolyMaterial::NamedMaterial() const { return theMaterialList.FindByName(m_name); }

// Types 1, 7 and 13 take the colour of a listed material; the others have fixed colours: cyan for
// 3, 9 and 11, grey for 5, white for the rest.
std::uint32_t CPolyMaterial::GetFillColor() const {
  switch (m_type) {
    case 1:
    case 7:
    case 13: {
      const std::string name = const_cast<CPolyMaterial*>(this)->GetBCName(false, true);
      return theMaterialList.GetColor(name);
    }
    case 3:
    case 9:
    case 11:
      return KaldeRgb(0, 255, 255);
    case 5:
      return KaldeRgb(192, 192, 192);
    default:
      return KaldeRgb(255, 255, 255);
  }
}

std::uint32_t CPolyMaterial::GetOutlineColor() const { return KaldeOutlineColor; }

bool CPolyMaterial::HasMaterialKind3() const {
  const CMaterial* m = NamedMaterial();
  return IsMaterialType() && m && m->GetType() == 3;
}

// Only types 1 and 7 use the material's conductivity. Type 13 takes its colour from the material
// but its conductivity from the polygon.
float CPolyMaterial::GetPropertyValue() const {
  if (m_type == 1 || m_type == 7) return theMaterialList.GetConductivity(m_name);
  return m_conductivity;
}

// Returns null when there is no record and create is not set. The material only affects the
// starting temperatures of a new record; an existing one is returned as it is. The polygon keeps
// ownership.
PolyCavityRecord* CPolyMaterial::GetCavityData(bool create, const CMaterial* material) {
  if (!m_cavity && create) CreateCavityData(material);
  return m_cavity.get();
}

PolyCavityRecord* CPolyMaterial::CreateCavityData(const CMaterial* material) {
  if (!m_cavity) {
    m_cavity = std::make_unique<PolyCavityRecord>(material);
    m_flags |= ShapeFlags::kCavityRecord;
  }
  return m_cavity.get();
}

// Takes ownership and replaces any earlier record, so pointers got from GetCavityData become
// invalid. With null data a fresh record is made for the material.
void CPolyMaterial::SetCavityData(std::unique_ptr<PolyCavityRecord> data, const CMaterial* material) {
  m_cavity = data ? std::move(data) : std::make_unique<PolyCavityRecord>(material);
  m_flags |= ShapeFlags::kCavityRecord;
}

// Also gives the other polygon a record if it had none, which is why it is not const. This
// polygon's pressure is kept.
void CPolyMaterial::CopyCavityData(CPolyMaterial& other) {
  other.GetCavityData(true, nullptr);
  GetCavityData(true, nullptr);
  if (&other != this) m_cavity->Copy(*other.m_cavity);
}

// The test is on this polygon's type, not the source's. It ends up with a record even when the
// source has none; in that case the values are the defaults or those it had before.
void CPolyMaterial::CopyOwnFields(const CPolyShape& source) {
  if (!IsMaterialType()) return;
  if (const auto* other = dynamic_cast<const CPolyMaterial*>(&source)) {
    GetCavityData(true, nullptr);
    if (other->m_cavity) m_cavity->Copy(*other->m_cavity);
  }
}

// A glazing shape is a cavity only as type 5 and when its document has m_gapCavity set; its
// material is not asked. Other shapes need a material of type 2.
bool CPolyMaterial::IsCavityShape() const {
  if (IsGlazingShape(false, false)) return m_type == 5 && m_document && m_document->m_gapCavity;
  const CMaterial* m = NamedMaterial();
  return IsMaterialType() && m && m->GetType() == 2;
}

// Wider than IsCavityShape: a material of type 1 or 2 is enough, whatever the polygon's type. The
// cavity getters below rely on this test.
bool CPolyMaterial::IsCavityMaterialShape() const {
  const CMaterial* m = NamedMaterial();
  return (m && (m->GetType() == 1 || m->GetType() == 2)) || IsCavityShape();
}

bool CPolyMaterial::IsFrameCavityModel1() const {
  const CMaterial* m = NamedMaterial();
  return IsMaterialType() && m && m->GetType() == 1 && m->GetCavityFirstCode() == 1;
}

bool CPolyMaterial::IsCavityCode45Shape() const {
  if (IsMaterialType()) {
    const CMaterial* m = NamedMaterial();
    return m && m->IsCavitySecondCode45();
  }
  return HasFlag40();
}

// Like the getters after it, gives -1 when the polygon is no cavity or has no record yet; none of
// them creates one.
float CPolyMaterial::GetCavityTemperature1() const {
  return IsCavityMaterialShape() && m_cavity ? m_cavity->temperature1 : -1.0f;
}
float CPolyMaterial::GetCavityTemperature2() const {
  return IsCavityMaterialShape() && m_cavity ? m_cavity->temperature2 : -1.0f;
}
// For the default temperatures 7 and -4 the mean is 1.5.
float CPolyMaterial::GetCavityMeanTemperature() const {
  return IsCavityMaterialShape() && m_cavity ? (m_cavity->temperature1 + m_cavity->temperature2) / 2 : -1.0f;
}
// Can show a message: a gap shape counts as a cavity even if its name has no cavity material, and
// then only the record's value is left.
float CPolyMaterial::GetCavityEmissivity1() const {
  return IsCavityMaterialShape() && m_cavity ? m_cavity->GetEmissivity1(NamedMaterial(), true) : -1.0f;
}
float CPolyMaterial::GetCavityEmissivity2() const {
  return IsCavityMaterialShape() && m_cavity ? m_cavity->GetEmissivity2(NamedMaterial()) : -1.0f;
}

// Changes the polygon: it makes the cavity record if needed and refreshes its size from the
// current outline before the calculation. Gives -1 for a material that is not a cavity.
float CPolyMaterial::CalculateCavity(float a, float b, float c) {
  const CMaterial* m = NamedMaterial();
  if (m == nullptr || !m->IsCavity()) return -1.0f;
  PolyCavityRecord* cavity = GetCavityData(true, m);
  cavity->UpdateSize(*this);
  return cavity->CalcCavity(m, a, b, c, nullptr);
}

std::string CPolyMaterial::GetStoredName() const {
  const CMaterial* m = NamedMaterial();
  return m && m->IsDocumentLocal() ? kalde::NameAfterPrefix(m_name) : m_name;
}

void CPolyMaterial::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(KaldeOldFormatFlag ? 0xBB0B : 0xBB0E);
    ar.WriteWideString(GetStoredName());
    // Storing may change the polygon here. System 0 means no glazing system to the reader, so a
    // glazing shape is given number 1.
    if (IsGlazingShape(false, false) && m_glazingSystemNumber == 0) m_glazingSystemNumber = 1;
    // The system number goes in the high byte and the type in the low one: system 2 with type 5 is
    // 0x0205. A type above 255 would spill into the system number.
    ar.WriteWord(static_cast<std::uint16_t>((m_glazingSystemNumber << 8) | m_type));
    ar.WriteWord(static_cast<std::uint16_t>(m_closed));
    m_vertices.Serialize(ar);
    ar.WriteFloat(m_conductivity);
    ar.WriteFloat(m_secondValue);
    ar.WriteFloat(m_referencePoint.x);
    ar.WriteFloat(m_referencePoint.y);
    const CMaterial* m = NamedMaterial();
    // Brought up to date before the flags are written, since the reader uses this bit to decide
    // whether a cavity record follows. A polygon that is no longer a cavity loses the bit but
    // keeps its record in memory.
    SetFlagBit(ShapeFlags::kCavityRecord, (m && m->IsCavity()) || IsCavityShape());
    ar.WriteWord(m_flags);
    // Boundary segments store this same number as their owner, which lets them be matched to the
    // polygon after loading.
    ar.WriteDWord(CKaldeDoc::StoreIdentityOf(this));
    ar.WriteWord(static_cast<std::uint16_t>(m_enclosureNumber));
    if (m_flags & ShapeFlags::kCavityRecord) GetCavityData(true, m)->Serialize(ar);
    ar.WriteWord(static_cast<std::uint16_t>(m_id));
    ar.WriteWord(static_cast<std::uint16_t>(m_layerNumber));
    ar.WriteWord(static_cast<std::uint16_t>(m_parentId));
    // The older layout is schema 11 and ends with the parent ID; the strings came with schema 12.
    if (!KaldeOldFormatFlag) ar.WriteStringArray(m_strings);
    return;
  }
  const int s = ReadArchiveSchema(ar);
  m_name = ar.ReadString("polygon name");
  if (s < 3)
    for (int i = 0; i < 4; ++i) ar.ReadWord("polygon old value");
  const std::uint16_t kind = ar.ReadWord("polygon type");
  m_type = kind & 0xFF;
  m_glazingSystemNumber = kind >> 8;
  m_closed = ar.ReadWord("polygon closed");
  m_vertices.Serialize(ar);
  SyncPointCount();
  if (s >= 1) m_conductivity = ar.ReadFloat("polygon conductivity");
  if (s >= 2) m_secondValue = ar.ReadFloat("polygon value");
  if (s >= 4) {
    m_referencePoint.x = ar.ReadFloat("polygon reference point");
    m_referencePoint.y = ar.ReadFloat("polygon reference point");
    m_flags = ar.ReadWord("polygon flags");
    // With the flags cleared, no cavity record is made or read for these schemas.
    if (s < 7) m_flags = 0;
  }
  if (s >= 5) m_savedIdentity = ar.ReadDWord("polygon identity");
  if (s >= 6) m_enclosureNumber = ar.ReadWord("polygon enclosure number");
  if (m_flags & ShapeFlags::kCavityRecord) {
    // Schema 7 has the flag but no stored record, so its cavities get the default values; from
    // schema 8 on the record is read over them.
    GetCavityData(true, nullptr);
    if (s >= 8) m_cavity->Serialize(ar);
  }
  if (s >= 9) m_id = ar.ReadWord("polygon ID");
  if (s >= 10) m_layerNumber = ar.ReadShort("polygon layer number");
  if (s >= 11) {
    const std::uint16_t parent = ar.ReadWord("polygon parent ID");
    // The word is read unsigned, so a stored -1 arrives as 0xFFFF and has to be turned back.
    m_parentId = parent == 0xFFFF ? -1 : parent;
  }
  if (s >= 12) m_strings = ar.ReadStringArray("polygon strings");
  // These fields exist in schema 13 alone and are read only to get past them.
  if (s == 13) {
    ar.ReadString("polygon old text");
    ar.ReadString("polygon old text");
    ar.ReadWord("polygon old value");
    ar.ReadString("polygon old text");
    ar.ReadDWord("polygon old value");
  }
  // Files before schema 10 hold no layer numbers: the glazing layers are counted.
  if (s < 10 && m_glazingSystemNumber != 0 && m_layerNumber < 0) {
    // Two polygons in a row share a layer: counts 0 and 1 give layer 0, counts 2 and 3 layer 1.
    // Another system number starts again at 0.
    const int counter = thePreviousGlazingSystem == m_glazingSystemNumber ? theLayerCounter : 0;
    m_layerNumber = static_cast<std::int16_t>(counter / 2);
    theLayerCounter = counter + 1;
  }
  // Set for each polygon read, so one without a glazing system in between also restarts the count.
  thePreviousGlazingSystem = m_glazingSystemNumber;
  m_document = CKaldeDoc::GetLoadingDocument();
  // A polygon without vertices is left as read.
  if (m_vertices.GetSize() > 0) Finalise(kFinaliseAll);
}
