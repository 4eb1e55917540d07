/*
 * Finds the dew point of moist air by going forward and back over one saturation table. The air's
 * temperature gives a saturation pressure, the humidity scales it to a vapour pressure, and the
 * inverse lookup returns the temperature at which that pressure saturates. Both lookups use the
 * same linear segments, so within the table they undo each other.
 */
#include "glzsys/engine/Psychrometrics.h"

#include <algorithm>

#include "base/Units.h"

namespace {

// Saturation pressure over water or ice (inches of mercury) at -100, -96, ..., 200 degrees F.
constexpr float kSat[76] = {
    4.6322e-05f, 6.4969e-05f, 9.046e-05f,  0.000125064f, 0.000171726f, 0.000234238f, 0.000317456f,
    0.000427564f, 0.000572389f, 0.000761785f, 0.00100809f, 0.00132667f, 0.00173658f, 0.00226132f,
    0.00292972f, 0.00377702f, 0.0048461f,  0.00618888f, 0.00786797f, 0.00995859f, 0.0125507f,
    0.0157516f,  0.0196886f,  0.0245122f,  0.0304f,     0.0375604f,  0.0462375f,  0.056716f,
    0.0693271f,  0.0844548f,  0.102543f,   0.124102f,   0.149721f,   0.180554f,   0.211459f,
    0.247444f,   0.288743f,   0.336013f,   0.389978f,   0.451433f,   0.521245f,   0.600361f,
    0.689813f,   0.790721f,   0.904299f,   1.03186f,    1.17483f,    1.33472f,    1.5132f,
    1.71202f,    1.93308f,    2.17841f,    2.45016f,    2.75066f,    3.08235f,    3.44785f,
    3.84993f,    4.29154f,    4.77579f,    5.30596f,    5.88552f,    6.51814f,    7.20766f,
    7.95814f,    8.77381f,    9.65915f,    10.6188f,    11.6577f,    12.7809f,    13.9937f,
    15.3017f,    16.7107f,    18.2268f,    19.856f,     21.6051f,    23.4806f};

constexpr float kMolecularWeightRatio = 0.62472f;
constexpr float kBarometricPressure = 29.921f;  // inches of mercury
constexpr int kTemperatureQuantity = 1;

}  // namespace

float SaturationPressureIP(float t) {
  const float shifted = t + 100.0f;
  // Below the first table temperature the rule yields no segment: take the first value.
  if (!(shifted >= 0.0f)) return kSat[0];
  // With the test above, which also catches NaN, this keeps the integer conversion in range. At 70
  // degrees shifted is 170, i is 168 and k is 42, so the result lies halfway between kSat[42] and
  // kSat[43], about 0.740.
  if (shifted >= 300.0f) return kSat[75];
  const int i = static_cast<int>(shifted) & ~3;
  const int k = i / 4;
  if (k >= 75) return kSat[75];
  return kSat[k] + (kSat[k + 1] - kSat[k]) * (shifted - static_cast<float>(i)) / 4.0f;
}

float SaturationTemperatureIP(float x) {
  int d = 0;
  // The branches only guess a segment from x in hundredths; the walk below corrects it. For x =
  // 0.745, b is 74 and d is 4772 / 111 = 42, giving about 70.2 degrees.
  const int b = static_cast<int>(100.0f * x);
  if (b < 19) {
    if (b >= 3) {
      d = (9 * b + 365) / 15;
    } else if (x > kSat[0]) {
      d = 15 - static_cast<int>(-350.0f * x);
    } else {
      d = 0;
      x = kSat[0];
    }
  } else if (b <= 60) {
    d = (7 * b + 1255) / 40;
  } else if (b <= 171) {
    d = (8 * b + 4180) / 111;
  } else if (b <= 429) {
    d = (8 * b + 11500) / 258;
  } else if (x < kSat[75]) {
    d = std::min((b + 3400) / 66, 74);
  } else {
    d = 74;
    x = kSat[75];
  }
  d = std::clamp(d, 0, 74);
  // Walk to the segment that holds x; x at the top of the table stays in the last segment.
  while (d < 74 && x >= kSat[d + 1]) ++d;
  while (d > 0 && x < kSat[d]) --d;
  return -100.0f + 4.0f * static_cast<float>(d) + 4.0f * (x - kSat[d]) / (kSat[d + 1] - kSat[d]);
}

float CalcDewPoint(float temperature, float relativeHumidity) {
  const float t = static_cast<float>(StoredToIP(temperature, kTemperatureQuantity));
  const float pv = relativeHumidity * SaturationPressureIP(t);
  // The floor keeps dry air finite: it leads to a pressure below kSat[0], hence -100 degrees F.
  // Above the floor, pw equals pv apart from rounding.
  const float w = std::max(kMolecularWeightRatio * pv / (kBarometricPressure - pv), 1e-8f);
  const float pw = kBarometricPressure * w / (kMolecularWeightRatio + w);
  return static_cast<float>(IPToStored(SaturationTemperatureIP(pw), kTemperatureQuantity));
}
