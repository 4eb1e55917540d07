/*
 * Builds, compares and stores gas mixtures, and the cavity records that refer to them by name.
 * Preset data is copied into a mixture's first component, and the same presets later serve to
 * recognise a built-in gas by its numbers. A gas constructed with a name enters theCavityGasList
 * as its constructor ends, while one made for reading stays outside until the list appends it.
 * Flag changes mark that shared list as modified.
 */
#include "kalde/CavityGas.h"

#include <algorithm>
#include <cctype>

#include "base/Utilities.h"
#include "kalde/CavityGasList.h"
#include "kalde/KaldeSettings.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

namespace {

const StringTableRegistrar kGasTexts{
    {33345, "Air"},
    {33346, "Krypton"},
    {33347, "Argon"},
};

struct PureGas {
  const char* name;
  double molecularWeight, conductivityA, conductivityB, viscosityA, viscosityB, specificHeatA, specificHeatB;
};
// The order fixes the preset numbers: SetPreset(2) takes entry 1, Argon. There is no column for
// the quadratic C coefficients, which stay zero for these gases.
constexpr PureGas kPureGases[3] = {
    {"Air", 28.97, 0.002873, 7.76e-05, 3.723e-06, 4.94e-08, 1002.737, 0.012324},
    {"Argon", 39.948, 0.002285, 5.149e-05, 3.379e-06, 6.451e-08, 521.929, 0},
    {"Krypton", 83.8, 0.0009443, 2.826e-05, 2.213e-06, 7.777e-08, 248.091, 0},
};

// Leaves out name, code and listIndex: the callers copy the first two themselves, and the target
// keeps its own working index.
void CopyComponentValues(CGasMixData& to, const CGasMixData& from) {
  to.fraction = from.fraction;
  to.molecularWeight = from.molecularWeight;
  to.conductivityA = from.conductivityA;
  to.conductivityB = from.conductivityB;
  to.conductivityC = from.conductivityC;
  to.viscosityA = from.viscosityA;
  to.viscosityB = from.viscosityB;
  to.viscosityC = from.viscosityC;
  to.specificHeatA = from.specificHeatA;
  to.specificHeatB = from.specificHeatB;
  to.specificHeatC = from.specificHeatC;
}

// The ten numbers of a component in stored order, fraction first.
std::array<float*, 11> Numbers(CGasMixData& c) {
  // Serialize writes and reads through these same pointers, so a change of order here changes the
  // stored record.
  return {&c.fraction,      &c.molecularWeight, &c.conductivityA, &c.conductivityB,
          &c.conductivityC, &c.viscosityA,      &c.viscosityB,    &c.viscosityC,
          &c.specificHeatA, &c.specificHeatB,   &c.specificHeatC};
}

}  // namespace

bool CGasMixData::IsSameGas(const CGasMixData& o) const {
  return KaldeAgree(molecularWeight, o.molecularWeight) && KaldeAgree(conductivityA, o.conductivityA) &&
         KaldeAgree(conductivityB, o.conductivityB) && KaldeAgree(conductivityC, o.conductivityC) &&
         KaldeAgree(viscosityA, o.viscosityA) && KaldeAgree(viscosityB, o.viscosityB) &&
         KaldeAgree(viscosityC, o.viscosityC) && KaldeAgree(specificHeatA, o.specificHeatA) &&
         KaldeAgree(specificHeatB, o.specificHeatB) && KaldeAgree(specificHeatC, o.specificHeatC);
}

void GasMixture::SetPreset(int index) {
  if (index < 1 || index > 3) index = 1;
  const PureGas& g = kPureGases[index - 1];
  count = 1;
  name = g.name;
  // Zero-based, unlike the argument: Argon is preset 2 but gets presetIndex 1, while GetGasCode
  // returns 2 for it.
  presetIndex = index - 1;
  CGasMixData& c = components[0];
  // The reset zeroes what the table does not supply: code, listIndex and the C coefficients.
  // Components 1 to 9 keep their old values, but a count of 1 puts them out of use.
  c = CGasMixData{};
  c.name = g.name;
  c.fraction = 1.0f;
  c.molecularWeight = static_cast<float>(g.molecularWeight);
  c.conductivityA = static_cast<float>(g.conductivityA);
  c.conductivityB = static_cast<float>(g.conductivityB);
  c.viscosityA = static_cast<float>(g.viscosityA);
  c.viscosityB = static_cast<float>(g.viscosityB);
  c.specificHeatA = static_cast<float>(g.specificHeatA);
  c.specificHeatB = static_cast<float>(g.specificHeatB);
  mixtureFlag = 0;
  mixtureValue = 0;
}

void GasMixture::SetPreset(int index, bool& ok) {
  if (index < 1 || index > 3) {
    // ok is cleared here but not set on success, so the caller must start it as true and can then
    // check several calls at once.
    ok = false;
    index = 1;
  }
  SetPreset(index);
}

CCavityGas::CCavityGas(const char* name, int count, const GasMixture* source) {
  if (name) m_mixture.name = name;
  m_mixture.count = count;
  // The source overrides both other arguments: count 1 with a three-component source gives count 3
  // and the source's name, and the name argument then decides only whether the gas is listed.
  // Without a source the given count stands over default components.
  if (count != 0 && source != nullptr) {
    m_mixture.count = source->count;
    m_mixture.name = source->name;
    m_mixture.presetIndex = source->presetIndex;
    m_mixture.mixtureFlag = source->mixtureFlag;
    m_mixture.mixtureValue = source->mixtureValue;
    for (int i = 0; i < GasMixture::kMaxComponents; ++i) {
      CopyComponentValues(m_mixture.components[i], source->components[i]);
      m_mixture.components[i].name = source->components[i].name;
      m_mixture.components[i].code = source->components[i].code;
    }
  }
  if (name) theCavityGasList.Append(this, false);
}

CCavityGas::~CCavityGas() { theCavityGasList.Forget(this); }

// The list counts as modified even if no bit changes or this gas is not in it. The cast is needed
// because ~bits is computed as int.
void CCavityGas::SetFlagBits(std::uint16_t bits, bool on) {
  m_flags = static_cast<std::uint16_t>(on ? (m_flags | bits) : (m_flags & ~bits));
  theCavityGasList.SetModified(true);
}

void CCavityGas::Copy(const CCavityGas& o) {
  m_mixture.count = o.m_mixture.count;
  m_mixture.name = o.m_mixture.name;
  m_mixture.presetIndex = o.m_mixture.presetIndex;
  m_flags = o.m_flags;
  m_changeLevel = o.m_changeLevel;
  // An empty source still hands over its name, preset index, flags and change level, but the
  // components and mixture values here stay as they were.
  if (o.m_mixture.count >= 1) {
    const int n = std::min(o.m_mixture.count, GasMixture::kMaxComponents);
    for (int i = 0; i < n; ++i) {
      m_mixture.components[i].name = o.m_mixture.components[i].name;
      m_mixture.components[i].code = o.m_mixture.components[i].code;
      CopyComponentValues(m_mixture.components[i], o.m_mixture.components[i]);
    }
    m_mixture.mixtureFlag = o.m_mixture.mixtureFlag;
    m_mixture.mixtureValue = o.m_mixture.mixtureValue;
  }
}

// Components are compared by position, so Air then Argon differs from Argon then Air. Names,
// codes, preset index and flags do not count.
bool CCavityGas::IsSame(const CCavityGas& o) const {
  if (m_mixture.count != o.m_mixture.count) return false;
  const int n = std::min(m_mixture.count, GasMixture::kMaxComponents);
  for (int i = 0; i < n; ++i) {
    const CGasMixData& a = m_mixture.components[i];
    const CGasMixData& b = o.m_mixture.components[i];
    if (!KaldeAgree(a.fraction, b.fraction) || !a.IsSameGas(b)) return false;
  }
  return m_mixture.mixtureFlag == o.m_mixture.mixtureFlag && KaldeAgree(m_mixture.mixtureValue, o.m_mixture.mixtureValue);
}

void CCavityGas::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // Leaves before the marker, so a skipped gas adds no bytes at all to the archive.
    if (IsDocumentLocal() && !IsStoreOverride()) return;
    ar.WriteWord(0xBB02);
    ar.WriteWideString(IsDocumentLocal() ? kalde::NameAfterPrefix(m_mixture.name) : m_mixture.name);
    ar.WriteWord(m_flags);
    ar.WriteLong(m_mixture.count);
    ar.WriteLong(m_mixture.presetIndex);
    const int n = std::min(m_mixture.count, GasMixture::kMaxComponents);
    for (int i = 0; i < n; ++i) {
      CGasMixData& c = m_mixture.components[i];
      ar.WriteLong(c.code);
      ar.WriteWideString(c.name);
      for (float* v : Numbers(c)) ar.WriteFloat(*v);
    }
    ar.WriteWord(static_cast<std::uint16_t>(m_mixture.mixtureFlag));
    ar.WriteFloat(m_mixture.mixtureValue);
    return;
  }
  const int v = ReadArchiveSchema(ar);
  m_mixture.name = ar.ReadString("gas name");
  m_flags = ar.ReadWord("gas flags");
  const std::int32_t count = ar.ReadLong("gas component count");
  // A mixture holds ten components; a larger count is no gas record.
  if (count > GasMixture::kMaxComponents)
    throw ArchiveError("gas " + m_mixture.name + " has " + std::to_string(count) + " components, at most " +
                       std::to_string(GasMixture::kMaxComponents) + " are allowed (byte " +
                       std::to_string(ar.Position()) + ")");
  m_mixture.count = count;
  m_mixture.presetIndex = ar.ReadLong("gas preset index");
  for (int i = 0; i < count; ++i) {
    CGasMixData& c = m_mixture.components[i];
    c.code = ar.ReadLong("gas component code");
    c.name = ar.ReadString("gas component name");
    for (float* value : Numbers(c)) *value = ar.ReadFloat("gas component value");
  }
  // Schema 1 records end before these two values, and the object then keeps what it had, zero in a
  // fresh one. Any non-zero flag word is read as 1.
  if (v >= 2) {
    m_mixture.mixtureFlag = ar.ReadWord("gas mixture flag") != 0 ? 1 : 0;
    m_mixture.mixtureValue = ar.ReadFloat("gas mixture value");
  }
}

int CCavityGas::GetGasCode() const {
  if (m_mixture.count != 1) return 0;
  // Recognition goes by numbers, not by name: a single component called "Fill" with Argon's weight
  // and coefficients gives 2, whatever its fraction. The presets pass through the same narrowing
  // to float as a gas made by SetPreset.
  for (int code = 1; code <= 3; ++code) {
    GasMixture pure;
    pure.SetPreset(code);
    if (m_mixture.components[0].IsSameGas(pure.components[0])) return code;
  }
  return 0;
}

bool CCavityGas::IsVacuum() const {
  const auto vacuum = [](const std::string& name) {
    static const std::string word = "vacuum";
    if (name.size() != word.size()) return false;
    // std::tolower is undefined for negative values other than EOF, and a plain char above 127 can
    // be negative, hence the cast.
    for (std::size_t i = 0; i < name.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(name[i])) != word[i]) return false;
    return true;
  };
  return vacuum(m_mixture.name) || (m_mixture.count == 1 && vacuum(m_mixture.components[0].name));
}

CavityRecord::CavityRecord() : gasName(LoadResString(33345)) {}

void CavityRecord::Copy(const CavityRecord& o) {
  firstCode = o.firstCode;
  secondCode = o.secondCode;
  gasName = o.gasName;
  emissivity1 = o.emissivity1;
  emissivity2 = o.emissivity2;
}

bool CavityRecord::IsSame(const CavityRecord& o) const {
  return gasName == o.gasName && firstCode == o.firstCode && secondCode == o.secondCode &&
         KaldeAgree(emissivity1, o.emissivity1) && KaldeAgree(emissivity2, o.emissivity2);
}

// The version matters only for reading; writing produces the layout read for v 5 and up. For v 3,
// reading skips a word and six double words, takes the first code, drops the second and skips a
// closing double word. Fields a version lacks keep their present values, so a new record retains
// emissivities of 0.9.
void CavityRecord::Serialize(CArchive& ar, int v) {
  if (ar.IsStoring()) {
    ar.WriteWideString(gasName);
    ar.WriteWord(static_cast<std::uint16_t>(firstCode));
    ar.WriteWord(static_cast<std::uint16_t>(secondCode));
    ar.WriteFloat(emissivity1);
    ar.WriteFloat(emissivity2);
    return;
  }
  gasName = ar.ReadString("cavity gas name");
  if (v < 4) {
    ar.ReadWord("cavity old value");
    for (int i = 0; i < 6; ++i) ar.ReadDWord("cavity old value");
  }
  if (v > 0) {
    firstCode = ar.ReadWord("cavity first code");
    const std::uint16_t second = ar.ReadWord("cavity second code");
    if (v >= 4) secondCode = second;
  }
  if (v >= 5) {
    emissivity1 = ar.ReadFloat("cavity emissivity");
    emissivity2 = ar.ReadFloat("cavity emissivity");
  }
  if (v == 2 || v == 3) ar.ReadDWord("cavity old value");
}

void CollectComponents(std::vector<CGasMixData>& componentList, CCavityGas& gas, int& added) {
  const int n = std::min(gas.GetCount(), GasMixture::kMaxComponents);
  for (int i = 0; i < n; ++i) {
    CGasMixData& c = gas.Component(i);
    const auto it = std::find_if(componentList.begin(), componentList.end(),
                                 [&](const CGasMixData& listed) { return listed.IsSameGas(c); });
    if (it != componentList.end()) {
      c.listIndex = static_cast<std::int32_t>(it - componentList.begin());
    } else {
      // Set before the push so that the listed copy carries its own position too. From an empty
      // list, a gas of Air and Argon gets 0 and 1 and raises added by 2; a later pure Argon gets 1
      // and adds nothing. The entry keeps the name and fraction of the first gas that brought it.
      c.listIndex = static_cast<std::int32_t>(componentList.size());
      componentList.push_back(c);
      ++added;
    }
  }
}
