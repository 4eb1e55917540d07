/*
 * Holds the working values of one cavity polygon and moves them between the polygon, its material
 * and the archive. UpdateSize derives width, height and area from the polygon's shape, in a way
 * chosen by the material's second code. The emissivity getters choose between the record's own
 * values and those of the material. The setters can skip changes that are too small to matter, and
 * return 1 only when they stored.
 */
#include "kalde/PolyCavityRecord.h"

#include <cmath>

#include "base/MessageRoutines.h"
#include "base/Utilities.h"
#include "kalde/CavityGasList.h"
#include "kalde/MaterialList.h"
#include "kalde/PolyShape.h"

using fenrik::archive::CArchive;

namespace {

const StringTableRegistrar kCavityTexts{
    {33001, "The material of this cavity has no cavity data: the cavity's own emissivity is used."},
};

// The tolerance is a share of the new value plus a fixed part. For emissivity 0.9 it is 0.9 * 5e-5
// + 0.01 = 0.010045, so a stored 0.905 stays; for pressure 101304 it is about 5.09, so a stored
// 101300 stays too. When 0 is returned the member keeps its old value, not the new one.
int Store(float& member, float v, bool check, double relative, double absolute) {
  if (check && std::fabs(static_cast<double>(v) - member) <= std::fabs(static_cast<double>(v)) * relative + absolute) return 0;
  member = v;
  return 1;
}

}  // namespace

// A null material, or one without a cavity record, keeps the temperatures of the member
// initialisers.
PolyCavityRecord::PolyCavityRecord(const CMaterial* material) {
  if (material && material->GetCavity() && material->GetCavitySecondCode() != 0) {
    temperature1 = 15.0f;
    temperature2 = 5.0f;
  }
}

// Assigns the whole record and then puts the pressure back, so a newly added field is copied
// without a change here.
void PolyCavityRecord::Copy(const PolyCavityRecord& o) {
  const float keptPressure = pressure;
  *this = o;
  pressure = keptPressure;
}

// Both branches must keep the same field order. The two reference points are not in the record and
// are left alone by loading.
void PolyCavityRecord::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(0xBB04);
    ar.WriteWord(static_cast<std::uint16_t>(heatFlowDirection));
    for (float v : {emissivity1, emissivity2, temperature1, temperature2, width, height}) ar.WriteFloat(v);
    ar.WriteWord(static_cast<std::uint16_t>(cavityCode));
    ar.WriteFloat(cavityParameter);
    ar.WriteFloat(area);
    ar.WriteWord(ownValues ? 1 : 0);
    ar.WriteFloat(pressure);
    return;
  }
  const int v = ReadArchiveSchema(ar);
  int direction = ar.ReadWord("cavity heat-flow direction");
  // Older schemas had no direction 1 (horizontal left), so their 1 becomes 2 and their 2 becomes
  // 3, while 0 stays.
  if (v < 4 && direction != 0) ++direction;
  heatFlowDirection = direction;
  for (float* f : {&emissivity1, &emissivity2, &temperature1, &temperature2, &width, &height})
    *f = ar.ReadFloat("cavity value");
  cavityCode = ar.ReadWord("cavity code");
  cavityParameter = ar.ReadFloat("cavity parameter");
  // Written as a negated range test so that a NaN, which fails both comparisons, is also set to 0.
  // The limit 100000 itself is kept.
  if (!(cavityParameter >= 0 && cavityParameter <= 100000)) cavityParameter = 0;
  area = v >= 1 ? ar.ReadFloat("cavity area") : 0;
  // Records without this word count as having own values, so their stored emissivities win over
  // the material's.
  ownValues = v >= 2 ? ar.ReadWord("cavity own values") != 0 : true;
  if (v >= 3) pressure = ar.ReadFloat("cavity pressure");
}

// Leaves the record untouched when the material is not listed, has no cavity record or has a
// second code above 5.
void PolyCavityRecord::UpdateSize(const CPolyShape& polygon) {
  const CMaterial* material = theMaterialList.FindByName(polygon.GetName());
  if (material == nullptr || material->GetCavity() == nullptr) return;
  const int code = material->GetCavitySecondCode();
  if (code > 5) return;
  float box[4] = {0, 0, 0, 0};
  polygon.GetFloatBounds(box);
  double x = box[2] - box[0];
  double y = box[1] - box[3];
  // The sign of the polygon's area is dropped. The factor 1e-6 below is the one from square
  // millimetres to square metres.
  const double a = std::fabs(polygon.GetArea(false));
  switch (code) {
    // Width and height are the full extents, but the area is the polygon's true one, so it can be
    // less than their product.
    case 0:
      width = static_cast<float>(x);
      height = static_cast<float>(y);
      area = static_cast<float>(a * 1e-6);
      break;
    case 3:
      area = static_cast<float>(static_cast<double>(width) * height * 1e-6);
      // A negative size, such as the initial -1, means not set and is taken from the extents; a
      // size already given is kept.
      if (width < 0) width = static_cast<float>(x);
      if (height < 0) height = static_cast<float>(y);
      break;
    // Finds the rectangle with the polygon's area and the proportions of its extents. For extents
    // 40 by 10 and area 100, the height is sqrt(100 * 10 / 40) = 5 and the width 100 / 5 = 20.
    default: {
      // The small substitutes keep flat or empty polygons from dividing by zero.
      if (x == 0) x = 0.001;
      if (y == 0) y = 0.001;
      double h = std::sqrt(a * y / x);
      if (h == 0) h = 0.001;
      height = static_cast<float>(h);
      width = static_cast<float>(a / h);
      area = static_cast<float>(a * 1e-6);
      break;
    }
  }
}

// The three unnamed numbers are not used. On -1 the direction output is not written, so test the
// result before using it.
float PolyCavityRecord::CalcCavity(const CMaterial* material, float, float, float, int* heatFlowDirectionOut) const {
  if (material == nullptr || material->GetCavity() == nullptr ||
      theCavityGasList.FindByName(material->GetCavity()->gasName) == nullptr)
    return -1.0f;
  // The cavity calculation itself is an empty hook in this program.
  if (heatFlowDirectionOut) *heatFlowDirectionOut = heatFlowDirection;
  return 0.0f;
}

// Falls back to the record's own value when the material has no cavity record. Only this getter
// can show the message, so reading both emissivities gives it once at most.
float PolyCavityRecord::GetEmissivity1(const CMaterial* material, bool warn) const {
  if (ownValues) return emissivity1;
  if (material && material->GetCavity()) return material->GetCavity()->emissivity1;
  if (warn) ShowMessageId(33001);
  return emissivity1;
}

float PolyCavityRecord::GetEmissivity2(const CMaterial* material) const {
  if (ownValues) return emissivity2;
  if (material && material->GetCavity()) return material->GetCavity()->emissivity2;
  return emissivity2;
}

// Emissivities use a fixed tolerance of 0.01, the other values 0.02.
int PolyCavityRecord::SetEmissivity1(float v, bool check) { return Store(emissivity1, v, check, 5e-5, 0.01); }
int PolyCavityRecord::SetEmissivity2(float v, bool check) { return Store(emissivity2, v, check, 5e-5, 0.01); }
int PolyCavityRecord::SetTemperature1(float v, bool check) { return Store(temperature1, v, check, 5e-5, 0.02); }
int PolyCavityRecord::SetTemperature2(float v, bool check) { return Store(temperature2, v, check, 5e-5, 0.02); }
int PolyCavityRecord::SetWidth(float v, bool check) { return Store(width, v, check, 5e-5, 0.02); }
int PolyCavityRecord::SetHeight(float v, bool check) { return Store(height, v, check, 5e-5, 0.02); }
int PolyCavityRecord::SetArea(float v, bool check) { return Store(area, v, check, 5e-5, 0.02); }
int PolyCavityRecord::SetCavityParameter(float v, bool check) { return Store(cavityParameter, v, check, 5e-5, 0.02); }
int PolyCavityRecord::SetPressure(float v, bool check) { return Store(pressure, v, check, 5e-5, 0.02); }

// Each coordinate is compared on its own; if either differs by 0.01 or more, both are stored.
int PolyCavityRecord::SetPoint1(float x, float y, bool check) {
  if (check && std::fabs(x - point1.x) < 0.01f && std::fabs(y - point1.y) < 0.01f) return 0;
  point1 = RPoint{x, y};
  return 1;
}

int PolyCavityRecord::SetPoint2(float x, float y, bool check) {
  if (check && std::fabs(x - point2.x) < 0.01f && std::fabs(y - point2.y) < 0.01f) return 0;
  point2 = RPoint{x, y};
  return 1;
}

int PolyCavityRecord::SetHeatFlowDirection(int v, bool check) {
  if (check && v == heatFlowDirection) return 0;
  heatFlowDirection = v;
  return 1;
}

int PolyCavityRecord::SetCavityCode(int v, bool check) {
  if (check && v == cavityCode) return 0;
  cavityCode = v;
  return 1;
}
