/*
 * Keeps the boundary conditions of the KALDE models, compares and archives them, and answers
 * questions about them by name. Named conditions enter the global theBCList as they are
 * constructed and leave it in their destructor, so object and list refer to each other throughout.
 * Setters also report to that list, which carries the modified mark. What a condition means
 * depends on its type together with its flags, and type 1 combines several effects through flags.
 * The list's query methods look up a condition by name and document, then pass on its answer or a
 * fallback value.
 */
#include "kalde/BoundaryCondition.h"

#include "base/Utilities.h"
#include "kalde/KaldeSettings.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

CBCList theBCList;

namespace {

// Null until SetKaldeDewPointFunction supplies a function; GetDewPoint handles both states.
float (*theDewPointFunction)(float, float) = nullptr;

// Names given to the conditions that the GetType2BCName, GetType7BCName and GetType6BCName methods
// create when none of that type exists.
const StringTableRegistrar kConditionTexts{
    {33281, "Radiating Surface"},
    {33289, "Frame Cavity Surface"},
    {33291, "Cavity Surface"},
};

}  // namespace

void SetKaldeDewPointFunction(float (*function)(float, float)) { theDewPointFunction = function; }

// The coefficients are compared with KaldeAgree, but the text and kind must be equal exactly.
bool BCFunctionRecord::IsSame(const BCFunctionRecord& other) const {
  for (int i = 0; i < 16; ++i)
    if (!KaldeAgree(coefficients[i], other.coefficients[i])) return false;
  return text == other.text && kind == other.kind;
}

// Both branches must keep the same order: the coefficients, then the kind, then the text. The
// record has no version of its own, so a change here alters the layout of the condition around it.
void BCFunctionRecord::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    for (float c : coefficients) ar.WriteFloat(c);
    ar.WriteWord(static_cast<std::uint16_t>(kind));
    ar.WriteWideString(text);
  } else {
    for (float& c : coefficients) c = ar.ReadFloat("function coefficient");
    kind = ar.ReadWord("function kind");
    text = ar.ReadString("function text");
  }
}

CBoundaryCondition::CBoundaryCondition() = default;

// The flags follow from the arguments: type 0 always gets convection, while type 1 gets convection
// for a positive h and otherwise the flux flag. Type 1 with h = 5 is thus convective, and with h =
// 0 it is a flux condition. The radiant temperature m_tr starts equal to the temperature.
CBoundaryCondition::CBoundaryCondition(const char* name, std::uint16_t type, float temperature, float h, float heatFlux,
                                       std::uint32_t rgbColor)
    : m_type(type), m_heatFlux(heatFlux), m_h(h), m_temperature(temperature), m_rgbColor(rgbColor), m_tr(temperature) {
  if (name) m_name = name;
  m_convectionFlag = 0;
  if (type == 0) m_convectionFlag = 1;
  if (type == 1) {
    if (h > 0) m_convectionFlag = 1;
    else m_fluxFlag = 1;
  }
  // A null name keeps the object out of the list; a named one has to be created with new, because
  // the list deletes its items.
  if (name) theBCList.AddCondition(this);
}

// Clears the list's current pointer as well, so that it never refers to a destroyed condition.
CBoundaryCondition::~CBoundaryCondition() {
  theBCList.Forget(this);
  if (theBCList.GetCurrent() == this) theBCList.SetCurrent(nullptr);
}

// Shared end of the setters for calculation values. Level 2 sets these changes apart from a new
// name or colour, which give level 1.
void CBoundaryCondition::Physical() {
  theBCList.SetModified(true);
  m_changeLevel = 2;
}

// Switches only the given bits and leaves m_changeLevel alone.
void CBoundaryCondition::SetFlagBits(std::uint16_t bits, bool on) {
  m_flags = static_cast<std::uint16_t>(on ? (m_flags | bits) : (m_flags & ~bits));
  theBCList.SetModified(true);
}

void CBoundaryCondition::SetType(std::uint16_t v) { m_type = v; Physical(); }
void CBoundaryCondition::SetH(float v) { m_h = v; Physical(); }
void CBoundaryCondition::SetHeatFlux(float v) { m_heatFlux = v; Physical(); }
void CBoundaryCondition::SetHr(float v) { m_hr = v; Physical(); }
void CBoundaryCondition::SetTemperature(float v) { m_temperature = v; Physical(); }
void CBoundaryCondition::SetTr(float v) { m_tr = v; Physical(); }
void CBoundaryCondition::SetEi(float v) { m_ei = v; Physical(); }
void CBoundaryCondition::SetViewfactor(float v) { m_viewfactor = v; Physical(); }
void CBoundaryCondition::SetRadiationModel(std::int32_t v) { m_radiationModel = v; Physical(); }
void CBoundaryCondition::SetConvectionFlag(std::int32_t v) { m_convectionFlag = v; Physical(); }
void CBoundaryCondition::SetFluxFlag(std::int32_t v) { m_fluxFlag = v; Physical(); }
void CBoundaryCondition::SetRadiationFlag(std::int32_t v) { m_radiationFlag = v; Physical(); }
void CBoundaryCondition::SetConstantTemperatureFlag(std::int32_t v) { m_constantTemperatureFlag = v; Physical(); }
void CBoundaryCondition::SetHasHFunction(std::int32_t v) { m_hasHFunction = v; Physical(); }
void CBoundaryCondition::SetHasTemperatureFunction(std::int32_t v) { m_hasTemperatureFunction = v; Physical(); }
void CBoundaryCondition::SetHasFluxFunction(std::int32_t v) { m_hasFluxFunction = v; Physical(); }

void CBoundaryCondition::SetColor(std::uint32_t color) {
  m_rgbColor = color;
  theBCList.SetModified(true);
  m_changeLevel = 1;
}

// Without notify the name changes silently: neither the list's modified mark nor the change level
// is touched.
void CBoundaryCondition::SetName(const std::string& name, bool notify) {
  m_name = name;
  if (notify) {
    theBCList.SetModified(true);
    m_changeLevel = 1;
  }
}

void CBoundaryCondition::SetDocumentLocal() { SetFlagBits(kDocumentLocal, true); }
void CBoundaryCondition::ClearDocumentLocal() { SetFlagBits(kDocumentLocal, false); }
void CBoundaryCondition::SetStoreOverride() { SetFlagBits(kStoreOverride, true); }
void CBoundaryCondition::ClearStoreOverride() { SetFlagBits(kStoreOverride, false); }
void CBoundaryCondition::SetAutomatic(bool flag) { SetFlagBits(kAutomatic, flag); }
void CBoundaryCondition::SetGlazingMarker(int single) {
  // A value of 0 adds bit 16 and a value of 1 adds bit 32; the other flag bits stay as they are.
  m_flags = static_cast<std::uint16_t>(m_flags | ((single + 1) * 16));
  theBCList.SetModified(true);
}

// Takes over the values, flags and change level, but not m_owner or m_ownerMarker, so the target
// keeps its own document. The list is not marked as modified; a new field that belongs to the
// condition's values has to be added here too.
void CBoundaryCondition::Copy(const CBoundaryCondition& o) {
  m_name = o.m_name;
  m_type = o.m_type;
  m_temperature = o.m_temperature;
  m_heatFlux = o.m_heatFlux;
  m_h = o.m_h;
  m_rgbColor = o.m_rgbColor;
  m_flags = o.m_flags;
  m_tr = o.m_tr;
  m_ei = o.m_ei;
  m_viewfactor = o.m_viewfactor;
  m_hasHFunction = o.m_hasHFunction;
  m_hasTemperatureFunction = o.m_hasTemperatureFunction;
  m_hasFluxFunction = o.m_hasFluxFunction;
  m_radiationModel = o.m_radiationModel;
  m_hFunction = o.m_hFunction;
  m_temperatureFunction = o.m_temperatureFunction;
  m_fluxFunction = o.m_fluxFunction;
  m_convectionFlag = o.m_convectionFlag;
  m_fluxFlag = o.m_fluxFlag;
  m_radiationFlag = o.m_radiationFlag;
  m_constantTemperatureFlag = o.m_constantTemperatureFlag;
  m_hr = o.m_hr;
  m_changeLevel = o.m_changeLevel;
  m_emisModifier = o.m_emisModifier;
  m_relativeHumidity = o.m_relativeHumidity;
}

// Only types 0 and 1 can be adiabatic. For type 1 a value counts only while its flag is on: a flux
// of 0 with the flux flag set is still adiabatic, whereas a constant temperature or radiation
// rules it out whatever the numbers.
bool CBoundaryCondition::IsAdiabatic() const {
  if (m_type == 0) return KaldeIsZero(m_h);
  if (m_type == 1) {
    if (m_fluxFlag && !KaldeIsZero(m_heatFlux)) return false;
    if (m_convectionFlag && !KaldeIsZero(m_h)) return false;
    if (m_constantTemperatureFlag || m_radiationFlag) return false;
    return true;
  }
  return false;
}

// Compares thermal behaviour, not name or colour. Two adiabatic conditions are the same even when
// their types differ, which is why that test comes before the type check.
bool CBoundaryCondition::IsSame(const CBoundaryCondition& o) const {
  if (IsAdiabatic() && o.IsAdiabatic()) return true;
  if (m_type != o.m_type) return false;
  switch (m_type) {
    case 0:
      return KaldeAgree(m_temperature, o.m_temperature) && KaldeAgree(m_h, o.m_h);
    case 1:
      if (!KaldeAgree(m_temperature, o.m_temperature) || !KaldeAgree(m_h, o.m_h) || !KaldeAgree(m_tr, o.m_tr) ||
          !KaldeAgree(m_heatFlux, o.m_heatFlux) || !KaldeAgree(m_ei, o.m_ei) || !KaldeAgree(m_viewfactor, o.m_viewfactor))
        return false;
      if (m_radiationModel != o.m_radiationModel || m_hasHFunction != o.m_hasHFunction ||
          m_hasTemperatureFunction != o.m_hasTemperatureFunction || m_hasFluxFunction != o.m_hasFluxFunction)
        return false;
      // A function's contents matter only while its flag is set; the flags were found equal above,
      // so testing one side is enough.
      if (m_hasHFunction && !m_hFunction.IsSame(o.m_hFunction)) return false;
      if (m_hasTemperatureFunction && !m_temperatureFunction.IsSame(o.m_temperatureFunction)) return false;
      if (m_hasFluxFunction && !m_fluxFunction.IsSame(o.m_fluxFunction)) return false;
      return true;
    case 2:
      return KaldeAgree(m_temperature, o.m_temperature) && KaldeAgree(m_ei, o.m_ei);
    // Types 6 and 7 have no values to compare here, so the equal type decides.
    case 6:
    case 7:
      return true;
    default:
      return false;
  }
}

// Accepts a name of 1 to 255 bytes, a non-negative h and an emissivity from 0 to 1 with both ends
// included.
bool CBoundaryCondition::IsValid() const {
  return !m_name.empty() && m_name.size() <= 255 && m_h >= 0 && m_ei >= 0 && m_ei <= 1 &&
         (m_hasHFunction == 0 || m_hasHFunction == 1);
}

float CBoundaryCondition::GetDewPoint() const {
  // Without the psychrometric module there is no dew point: no surface counts as wet.
  if (theDewPointFunction == nullptr) return -273.15f;
  // The humidity is stored in percent and passed as a fraction, so 50 becomes 0.5.
  return theDewPointFunction(m_temperature, m_relativeHumidity / 100.0f);
}

bool CBoundaryCondition::HasRadiation() const {
  return m_type == 2 || m_type == 6 || m_type == 7 || (m_type == 1 && m_radiationFlag);
}
bool CBoundaryCondition::UsesRadiationModel1() const { return m_type == 1 && m_radiationFlag && m_radiationModel == 1; }
bool CBoundaryCondition::UsesRadiationModel3() const { return m_type == 1 && m_radiationFlag && m_radiationModel == 3; }
// Types 2, 6 and 7 always qualify; type 1 needs its radiation flag and model 0 or 3, so model 1 or
// 2 radiates without being an enclosure condition.
bool CBoundaryCondition::IsEnclosureBC() const {
  return m_type == 2 || m_type == 6 || m_type == 7 ||
         (m_type == 1 && m_radiationFlag && (m_radiationModel == 0 || m_radiationModel == 3));
}

// Writes the newest layout only, but reads older ones by testing the schema number v. The order of
// the writes must match the reads for the newest v, and a new field belongs at the end behind its
// own version test.
void CBoundaryCondition::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // A document-local condition without the store override leaves nothing in the archive, not
    // even the leading word.
    if (IsDocumentLocal() && !IsStoreOverride()) return;
    ar.WriteWord(0xBB07);
    // A document-local condition is stored under the name that NameAfterPrefix returns; others
    // keep their full name.
    ar.WriteWideString(IsDocumentLocal() ? kalde::NameAfterPrefix(m_name) : m_name);
    ar.WriteWord(m_type);
    ar.WriteFloat(m_h);
    ar.WriteFloat(m_heatFlux);
    ar.WriteFloat(m_temperature);
    ar.WriteDWord(m_rgbColor);
    ar.WriteFloat(m_tr);
    ar.WriteFloat(m_hr);
    ar.WriteFloat(m_ei);
    ar.WriteFloat(m_viewfactor);
    ar.WriteWord(static_cast<std::uint16_t>(m_hasHFunction));
    ar.WriteWord(static_cast<std::uint16_t>(m_hasTemperatureFunction));
    ar.WriteWord(static_cast<std::uint16_t>(m_hasFluxFunction));
    ar.WriteWord(static_cast<std::uint16_t>(m_radiationModel));
    if (m_hasHFunction) m_hFunction.Serialize(ar);
    if (m_hasTemperatureFunction) m_temperatureFunction.Serialize(ar);
    if (m_hasFluxFunction) m_fluxFunction.Serialize(ar);
    ar.WriteWord(static_cast<std::uint16_t>(m_convectionFlag));
    ar.WriteWord(static_cast<std::uint16_t>(m_fluxFlag));
    ar.WriteWord(static_cast<std::uint16_t>(m_radiationFlag));
    ar.WriteWord(m_flags);
    ar.WriteWord(static_cast<std::uint16_t>(m_constantTemperatureFlag));
    // Only whether there is an owner is stored, since a pointer means nothing in an archive.
    // Reading therefore fills m_ownerMarker and leaves m_owner alone.
    ar.WriteWord(m_owner != nullptr ? 1 : 0);
    ar.WriteFloat(m_emisModifier);
    ar.WriteFloat(m_relativeHumidity);
    return;
  }
  const int v = ReadArchiveSchema(ar);
  m_name = ar.ReadString("condition name");
  m_type = ar.ReadWord("condition type");
  // Before version 4 the type number itself told the kind of condition. Old types 1 to 4 all
  // become type 1, and for 1 to 3 the flags take over the distinction: an old type 3 becomes type
  // 1 with only the flux flag set.
  if (v < 4) {
    m_constantTemperatureFlag = 0;
    switch (m_type) {
      case 1:
        m_type = 1;
        m_convectionFlag = 1;
        m_fluxFlag = 1;
        m_radiationFlag = 0;
        break;
      case 2:
        m_type = 1;
        m_constantTemperatureFlag = 1;
        m_convectionFlag = 0;
        m_fluxFlag = 0;
        m_radiationFlag = 0;
        break;
      case 3:
        m_type = 1;
        m_fluxFlag = 1;
        m_convectionFlag = 0;
        m_radiationFlag = 0;
        break;
      case 4:
        m_type = 1;
        break;
      default:
        break;
    }
  }
  m_h = ar.ReadFloat("condition H");
  m_heatFlux = ar.ReadFloat("condition heat flux");
  m_temperature = ar.ReadFloat("condition temperature");
  m_rgbColor = ar.ReadDWord("condition colour");
  if (v >= 1) {
    m_tr = ar.ReadFloat("condition Tr");
    // Version 4 archives hold no Hr value; reading one would shift every later field.
    if (v == 4) m_hr = 0;
    else m_hr = ar.ReadFloat("condition Hr");
    m_ei = ar.ReadFloat("condition Ei");
    m_viewfactor = ar.ReadFloat("condition view factor");
    m_hasHFunction = ar.ReadWord("condition function flag");
    m_hasTemperatureFunction = ar.ReadWord("condition function flag");
    m_hasFluxFunction = ar.ReadWord("condition function flag");
    m_radiationModel = ar.ReadWord("condition radiation model");
    if (m_hasHFunction) m_hFunction.Serialize(ar);
    if (m_hasTemperatureFunction) m_temperatureFunction.Serialize(ar);
    if (m_hasFluxFunction) m_fluxFunction.Serialize(ar);
  } else {
    // Version 0 ends its values with the colour, so the rest gets defaults. The radiant
    // temperature copies the temperature, which has to be read by now.
    m_tr = m_temperature;
    m_ei = 1.0f;
    m_viewfactor = 1.0f;
    m_hasHFunction = m_hasTemperatureFunction = m_hasFluxFunction = 0;
    m_radiationModel = 2;
  }
  if (v >= 2) {
    // The three words are read from version 2 on to keep the position in the archive, but versions
    // 2 and 3 drop them, because the flags were already derived from the old type above.
    const std::int32_t convection = ar.ReadWord("condition flag");
    const std::int32_t flux = ar.ReadWord("condition flag");
    const std::int32_t radiation = ar.ReadWord("condition flag");
    if (v >= 4) {
      m_convectionFlag = convection;
      m_fluxFlag = flux;
      m_radiationFlag = radiation;
    }
  }
  m_flags = v >= 3 ? ar.ReadWord("condition flags") : 0;
  if (v >= 4) m_constantTemperatureFlag = ar.ReadWord("condition flag");
  if (v >= 5) m_ownerMarker = ar.ReadWord("condition owner marker") != 0 ? 1 : 0;
  if (v >= 6) m_emisModifier = ar.ReadFloat("condition emissivity modifier");
  if (v >= 7) m_relativeHumidity = ar.ReadFloat("condition relative humidity");
}

// ---- The list ------------------------------------------------------------------------------

CBoundaryCondition* CBCList::FindForDocument(const std::string& name, const CKaldeDoc* document) const {
  for (CBoundaryCondition* c : items_)
    if (c->GetName() == name && (c->GetOwner() == nullptr || c->GetOwner() == document)) return c;
  return nullptr;
}

float CBCList::GetH(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  return c ? c->GetH() : -1.0f;
}
float CBCList::GetHeatFlux(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  return c ? c->GetHeatFlux() : -1.0f;
}
float CBCList::GetTemperature(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  // Types above 2 give -1 just like an unknown name.
  return c && c->GetType() <= 2 ? c->GetTemperature() : -1.0f;
}
float CBCList::GetEmissivity(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  // Emissivity is reported for types 1 and 2 only, and an adiabatic condition gives -1 even if it
  // stores a value.
  return c && (c->GetType() == 1 || c->GetType() == 2) && !c->IsAdiabatic() ? c->GetEi() : -1.0f;
}
int CBCList::GetType(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  return c ? c->GetType() : -1;
}
std::uint32_t CBCList::GetColor(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  return c ? c->GetColor() : 0;
}
bool CBCList::HasRadiation(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  return c && c->HasRadiation();
}
bool CBCList::UsesRadiationModel1(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  return c && c->UsesRadiationModel1();
}
bool CBCList::UsesRadiationModel3(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  return c && c->UsesRadiationModel3();
}
bool CBCList::GetConvectionFlag(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  return c && c->GetConvectionFlag();
}
bool CBCList::IsEnclosureBC(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  return c && c->IsEnclosureBC();
}

// Type 1 needs convection or a constant temperature, so a condition with only a heat flux or only
// radiation gives false. Types 6 and 7 give false as well.
bool CBCList::IsHeatTransferBC(const std::string& name, const CKaldeDoc* d) const {
  const CBoundaryCondition* c = Find(name, d);
  if (c == nullptr) return false;
  switch (c->GetType()) {
    case 0: return !c->IsAdiabatic();
    case 1: return !c->IsAdiabatic() && (c->GetConvectionFlag() || c->GetConstantTemperatureFlag());
    case 2: return true;
    default: return false;
  }
}

// Returns the first type 2 condition whatever its owner, or creates one at 21.1. The new object is
// not lost: its constructor enters it in theBCList, so the next call finds it.
std::string CBCList::GetType2BCName() {
  for (const CBoundaryCondition* c : items_)
    if (c->GetType() == 2) return c->GetName();
  auto* made = new CBoundaryCondition(LoadResString(33281).c_str(), 2, 21.1f, 0, 0, 255);
  return made->GetName();
}

std::string CBCList::GetType7BCName() {
  for (const CBoundaryCondition* c : items_)
    if (c->GetType() == 7) return c->GetName();
  auto* made = new CBoundaryCondition(LoadResString(33289).c_str(), 7, 0, 0, 0, 255);
  // Unlike the type 2 condition, those made for types 7 and 6 are marked automatic.
  made->SetAutomatic(true);
  return made->GetName();
}

std::string CBCList::GetType6BCName() {
  for (const CBoundaryCondition* c : items_)
    if (c->GetType() == 6) return c->GetName();
  auto* made = new CBoundaryCondition(LoadResString(33291).c_str(), 6, 0, 0, 0, 255);
  made->SetAutomatic(true);
  return made->GetName();
}

// Null or a condition outside the list is ignored.
void CBCList::Remove(CBoundaryCondition* condition) {
  if (condition == nullptr || !Contains(condition)) return;
  if (m_current == condition) {
    const auto it = std::find(items_.begin(), items_.end(), condition);
    // The current condition moves to its successor before the deletion, as the destructor clears
    // the pointer if it still refers to the dying object. With A, B, C and B current, C becomes
    // current; removing a current C leaves none.
    m_current = it + 1 != items_.end() ? *(it + 1) : nullptr;
  }
  DeleteItem(condition);
}

void CBCList::DeleteAll() {
  DeleteItems();
  m_current = nullptr;
}

std::string CBCList::CopyForModel(CBoundaryCondition* condition, const std::string& modelName) {
  // The placeholder name matters: with a null name the constructor would not enter the new
  // condition in the list.
  return CopyItemForModel(condition, modelName, [] { return new CBoundaryCondition("x", 0, 0, 0, 0, 0); });
}

void CBCList::RemoveModelConditions(const std::string& modelName) {
  // Deletes through Remove so that the current condition moves on properly when it is one of those
  // removed.
  RemoveModelItems(modelName, [this](CBoundaryCondition* c) { Remove(c); });
}

// An empty list is valid, and one invalid condition makes the whole list invalid.
bool CBCList::IsValid() const {
  for (const CBoundaryCondition* c : items_)
    if (!c->IsValid()) return false;
  return true;
}
