/*
 * Holds one material's values and keeps theMaterialList informed of changes to them. Most setters
 * store the value, set the change level (2 through Physical, 1 for name and colour) and mark the
 * list modified; the optical setters only store. Copy and TakeOver move whole sets of values
 * between objects, and neither marks the list. Serialize writes the newest record but reads older
 * schemas too, where a field the record lacks keeps the value the object already has, apart from
 * the emissivity of side 0. The destructor reports to the list, so the list must still exist when
 * a material dies.
 */
#include "kalde/Material.h"

#include <algorithm>

#include <stdexcept>

#include "base/Utilities.h"
#include "kalde/KaldeItemList.h"
#include "kalde/KaldeSettings.h"
#include "kalde/MaterialList.h"

using fenrik::archive::CArchive;

namespace {

// Guards every side and table index before it reaches an array: 0 and 1 pass through unchanged,
// while 2 or -1 throws.
int Checked(int index) {
  if (index != 0 && index != 1) throw std::out_of_range("invalid map<K, T> key");
  return index;
}

}  // namespace

CMaterial::CMaterial() = default;

// With a null name the material stays unnamed and is not listed, whatever addToList says.
CMaterial::CMaterial(const char* name, float conductivity, std::uint32_t colour, bool addToList)
    : m_conductivity(conductivity), m_colour(colour) {
  if (name) m_name = name;
  if (name && addToList) theMaterialList.AddMaterial(this);
}

// Runs for unlisted materials as well, such as the temporary one that the CSV import builds on the
// stack.
CMaterial::~CMaterial() { theMaterialList.Forget(this); }

void CMaterial::Physical() {
  m_changeLevel = 2;
  theMaterialList.SetModified(true);
}

// Sets or clears only the given bits: flags 0x03 with bits 0x02 off leave 0x01. The change level
// stays as it was.
void CMaterial::SetFlagBits(std::uint16_t bits, bool on) {
  m_flags = static_cast<std::uint16_t>(on ? (m_flags | bits) : (m_flags & ~bits));
  theMaterialList.SetModified(true);
}

// Copies the change level and the temporary mark too, which TakeOver leaves alone.
CMaterial& CMaterial::Copy(const CMaterial& o) {
  if (&o == this) return *this;
  m_name = o.m_name;
  m_conductivity = o.m_conductivity;
  for (int s = 0; s < 2; ++s) {
    m_absorptivity[s] = o.m_absorptivity[s];
    m_emissivity[s] = o.m_emissivity[s];
  }
  m_irTransmittance = o.m_irTransmittance;
  m_colour = o.m_colour;
  m_type = o.m_type;
  m_flags = o.m_flags;
  m_changeLevel = o.m_changeLevel;
  m_temporary = o.m_temporary;
  // The 2 x 2 x 2 table lies in memory as 8 consecutive floats, so one flat copy from the first
  // element covers it.
  std::copy(&o.m_opticalA[0][0][0], &o.m_opticalA[0][0][0] + 8, &m_opticalA[0][0][0]);
  std::copy(&o.m_opticalB[0][0][0], &o.m_opticalB[0][0][0] + 8, &m_opticalB[0][0][0]);
  if (o.m_cavity) {
    // An existing record is filled rather than replaced, so a pointer from GetCavity stays valid
    // when both materials have a record.
    if (!m_cavity) m_cavity = std::make_unique<CavityRecord>();
    m_cavity->Copy(*o.m_cavity);
  } else {
    m_cavity.reset();
  }
  return *this;
}

void CMaterial::TakeOver(CMaterial& o) {
  if (&o == this) return;
  m_name = o.m_name;
  m_conductivity = o.m_conductivity;
  for (int s = 0; s < 2; ++s) {
    m_absorptivity[s] = o.m_absorptivity[s];
    m_emissivity[s] = o.m_emissivity[s];
  }
  m_colour = o.m_colour;
  m_type = o.m_type;
  m_flags = o.m_flags;
  m_irTransmittance = o.m_irTransmittance;
  std::copy(&o.m_opticalA[0][0][0], &o.m_opticalA[0][0][0] + 8, &m_opticalA[0][0][0]);
  std::copy(&o.m_opticalB[0][0][0], &o.m_opticalB[0][0][0] + 8, &m_opticalB[0][0][0]);
  // If the other material has no record, this one loses its own as well.
  m_cavity = std::move(o.m_cavity);
}

float CMaterial::GetAbsorptivity(int side) const { return m_absorptivity[Checked(side)]; }
float CMaterial::GetEmissivity(int side) const { return m_emissivity[Checked(side)]; }

float CMaterial::GetEffectiveEmissivity(int side) const {
  const float e = GetEmissivity(side);
  return m_irTransmittance == 1.0f ? e : e / (1.0f - m_irTransmittance);
}

float CMaterial::GetOpticalValueA(int i, int j, int k) const { return m_opticalA[Checked(i)][Checked(j)][Checked(k)]; }
float CMaterial::GetOpticalValueB(int i, int j, int k) const { return m_opticalB[Checked(i)][Checked(j)][Checked(k)]; }
void CMaterial::SetOpticalValueA(int i, int j, int k, float v) { m_opticalA[Checked(i)][Checked(j)][Checked(k)] = v; }
void CMaterial::SetOpticalValueB(int i, int j, int k, float v) { m_opticalB[Checked(i)][Checked(j)][Checked(k)] = v; }

void CMaterial::SetOpticalTables(const OpticalTable& tableA, const OpticalTable& tableB) {
  // Both tables are built in local arrays first. The throw of a bad key therefore happens before
  // either member is touched, and the zero initialisers supply the keys that are not given.
  float a[2][2][2] = {}, b[2][2][2] = {};
  for (const auto& [key, value] : tableA) a[Checked(key[0])][Checked(key[1])][Checked(key[2])] = value;
  for (const auto& [key, value] : tableB) b[Checked(key[0])][Checked(key[1])][Checked(key[2])] = value;
  std::copy(&a[0][0][0], &a[0][0][0] + 8, &m_opticalA[0][0][0]);
  std::copy(&b[0][0][0], &b[0][0][0] + 8, &m_opticalB[0][0][0]);
}

// Absorptivity has no upper limit here, and the transmittance, optical tables and cavity record
// are not checked. CMaterialList::Serialize refuses a library with a material that fails this
// test.
bool CMaterial::IsValid() const {
  if (m_name.empty() || m_name.size() > 255) return false;
  if (m_conductivity < 0) return false;
  for (int s = 0; s < 2; ++s) {
    if (m_absorptivity[s] < 0) return false;
    if (m_emissivity[s] < 0 || m_emissivity[s] > 1) return false;
  }
  return true;
}

// Compares only what counts for the type; name, colour, flags and optical values play no part. A
// type above 3 is never the same, not even as itself.
bool CMaterial::IsSame(const CMaterial& o) const {
  if (m_type != o.m_type || m_type > 3) return false;
  switch (m_type) {
    case 0:
      return KaldeAgree(m_conductivity, o.m_conductivity) && KaldeAgree(m_absorptivity[0], o.m_absorptivity[0]) &&
             KaldeAgree(m_absorptivity[1], o.m_absorptivity[1]) && KaldeAgree(m_emissivity[0], o.m_emissivity[0]) &&
             KaldeAgree(m_emissivity[1], o.m_emissivity[1]);
    case 1:
    case 2:
      // A missing record on either side makes the cavities differ, even when both are missing.
      return m_cavity && o.m_cavity && m_cavity->IsSame(*o.m_cavity);
    default:
      return true;
  }
}

// Without notify the name changes silently: neither the change level nor the list's modified mark
// moves.
void CMaterial::SetName(const std::string& name, bool notify) {
  m_name = name;
  if (notify) {
    m_changeLevel = 1;
    theMaterialList.SetModified(true);
  }
}

void CMaterial::SetConductivity(float v) { m_conductivity = v; Physical(); }
void CMaterial::SetAbsorptivity(int side, float v) { m_absorptivity[Checked(side)] = v; Physical(); }
void CMaterial::SetEmissivity(int side, float v) { m_emissivity[Checked(side)] = v; Physical(); }
void CMaterial::SetIRTransmittance(float v) { m_irTransmittance = v; Physical(); }
void CMaterial::SetColor(std::uint32_t colour) {
  m_colour = colour;
  m_changeLevel = 1;
  theMaterialList.SetModified(true);
}
// The cavity record is kept, so GetCavity can be non-null on a solid; IsCavity tells whether the
// record applies.
void CMaterial::SetSolid() { m_type = 0; Physical(); }
void CMaterial::SetType3() { m_type = 3; Physical(); }
void CMaterial::SetFlag01() {
  m_flags |= kFlag01;
  Physical();
}

// Switching between types 1 and 2 keeps the existing record and its values. The returned pointer
// belongs to the material, and edits made through it do not mark the list.
CavityRecord* CMaterial::SetCavityType(int type) {
  m_type = type;
  if (!m_cavity) m_cavity = std::make_unique<CavityRecord>();
  if (type == 2) m_cavity->firstCode = 1;
  Physical();
  return m_cavity.get();
}

// Both directions share this loop so that reading and writing cannot drift apart. With j = 1 the
// newer order visits k = 0 then 1, the older one k = 1 then 0; four floats for each of the four
// (j, k) pairs make sixteen.
void CMaterial::SerializeOptical(CArchive& ar, bool olderOrder) {
  for (int j = 1; j >= 0; --j) {
    for (int n = 0; n < 2; ++n) {
      const int k = olderOrder ? 1 - n : n;
      float* values[4] = {&m_opticalA[0][j][k], &m_opticalA[1][j][k], &m_opticalB[0][j][k], &m_opticalB[1][j][k]};
      for (float* v : values) {
        if (ar.IsStoring()) ar.WriteFloat(*v);
        else *v = ar.ReadFloat("optical value");
      }
    }
  }
}

void CMaterial::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Nothing is written here, not even the schema word, so code that stores a count of materials
    // must leave these out of it.
    if (IsDocumentLocal() && !IsStoreOverride()) return;
    ar.WriteWord(0xBB10);
    ar.WriteWideString(IsDocumentLocal() ? kalde::NameAfterPrefix(m_name) : m_name);
    ar.WriteFloat(m_conductivity);
    ar.WriteFloat(m_absorptivity[0]);
    ar.WriteFloat(m_emissivity[0]);
    ar.WriteDWord(m_colour);
    ar.WriteWord(static_cast<std::uint16_t>(m_type));
    ar.WriteFloat(m_absorptivity[1]);
    ar.WriteFloat(m_emissivity[1]);
    ar.WriteFloat(m_irTransmittance);
    ar.WriteByte(m_temporary ? 1 : 0);
    ar.WriteWord(m_flags);
    SerializeOptical(ar, false);
    if (IsCavity()) {
      // A cavity material without its record writes the default record, so the file stays
      // readable (a reader of a cavity type always expects one).
      const CavityRecord defaults;
      const_cast<CavityRecord&>(m_cavity ? *m_cavity : defaults).Serialize(ar, 0);
    }
    return;
  }
  // The schema number decides which fields follow, and each must be read in the order written or
  // all later reads shift. Schema 7, for example, has the second side and the flags but no optical
  // values.
  const int v = ReadArchiveSchema(ar);
  m_name = ar.ReadString("material name");
  m_conductivity = ar.ReadFloat("material conductivity");
  m_absorptivity[0] = ar.ReadFloat("material absorptivity");
  m_emissivity[0] = v >= 1 ? ar.ReadFloat("material emissivity") : 0.9f;
  m_colour = ar.ReadDWord("material colour");
  m_type = ar.ReadWord("material type");
  if (v >= 6) {
    m_absorptivity[1] = ar.ReadFloat("material absorptivity");
    m_emissivity[1] = ar.ReadFloat("material emissivity");
    m_irTransmittance = ar.ReadFloat("material infrared transmittance");
    m_temporary = ar.ReadByte("material temporary flag") != 0;
  }
  if (v >= 3) m_flags = ar.ReadWord("material flags");
  if (v >= 10) {
    SerializeOptical(ar, false);
  } else if (v == 8 || v == 9) {
    SerializeOptical(ar, true);
    if (v == 8) {
      // These two values exist only in schema 8. They are read and dropped to bring the archive to
      // the cavity record.
      ar.ReadString("material old text");
      ar.ReadDWord("material old value");
    }
  }
  if (IsCavity()) {
    // The new record replaces the old one only after it has been read whole, so an exception in
    // between leaves the old record in place.
    auto cavity = std::make_unique<CavityRecord>();
    cavity->Serialize(ar, v);
    m_cavity = std::move(cavity);
  } else {
    m_cavity.reset();
  }
}

// Swaps the red and blue bytes: 0x000064 (red 100) becomes 0x640000. The top byte is dropped.
std::uint32_t ColorToRGBHex(std::uint32_t colour) {
  const std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

// A code outside the table gets the text of one fallback resource instead of an index past the
// end; CavityCodeText uses the same one.
std::string MaterialTypeText(int code) {
  constexpr std::uint32_t kIds[5] = {33319, 33242, 33243, 33466, 33465};
  return LoadResString(code >= 0 && code <= 4 ? kIds[code] : 33356);
}

std::string CavityCodeText(int code) {
  constexpr std::uint32_t kIds[4] = {33461, 33462, 33463, 33467};
  return LoadResString(code >= 0 && code <= 3 ? kIds[code] : 33356);
}
