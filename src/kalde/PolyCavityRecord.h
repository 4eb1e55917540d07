#pragma once
// The cavity data of a material polygon whose material is a cavity: two surface emissivities
// and temperatures, the cavity's size and area, its gas pressure, two reference points, a
// heat-flow direction (0 horizontal right, 1 horizontal left, 2 vertical up, 3 vertical down)
// and two further values.
// Record (newest schema 4): 0xBB04, heat-flow direction, emissivity 1 and 2, temperature 1 and
// 2, width, height, cavity code, cavity parameter, area, own-values word, pressure.
#include <cstdint>

#include "base/RPArray.h"
#include "platform/archive/Archive.h"

class CMaterial;
class CPolyShape;

class PolyCavityRecord {
 public:
  // The defaults; the temperatures are 15 and 5 degrees when the material's cavity record has
  // a non-zero second code, else 7 and -4.
  explicit PolyCavityRecord(const CMaterial* material = nullptr);

  // Every value but the pressure.
  void Copy(const PolyCavityRecord& other);
  void Serialize(fenrik::archive::CArchive& ar);
  // The size and area from the polygon's extents and area, by the material's second code.
  void UpdateSize(const CPolyShape& polygon);
  // -1 without a material or without its gas in the gas list; else the cavity hook's 0.
  float CalcCavity(const CMaterial* material, float a, float b, float c, int* heatFlowDirectionOut) const;

  // The own emissivity when own values are set, else the material's cavity record's (a
  // message when warn is set and there is none).
  float GetEmissivity1(const CMaterial* material, bool warn) const;
  float GetEmissivity2(const CMaterial* material) const;

  // Comparing setters: 1 stored, 0 left because check is set and the value is equal within
  // the setter's tolerance.
  int SetEmissivity1(float v, bool check);
  int SetEmissivity2(float v, bool check);
  int SetTemperature1(float v, bool check);
  int SetTemperature2(float v, bool check);
  int SetWidth(float v, bool check);
  int SetHeight(float v, bool check);
  int SetArea(float v, bool check);
  int SetCavityParameter(float v, bool check);
  int SetPressure(float v, bool check);
  int SetPoint1(float x, float y, bool check);
  int SetPoint2(float x, float y, bool check);
  int SetHeatFlowDirection(int v, bool check);
  int SetCavityCode(int v, bool check);

  std::int32_t cavityCode = 0;
  bool ownValues = false;
  float emissivity1 = 0.9f;
  float emissivity2 = 0.9f;
  float temperature1 = 7.0f;
  float temperature2 = -4.0f;
  float width = -1.0f;
  float height = -1.0f;
  float area = 0;
  float cavityParameter = 1000.0f;
  float pressure = 101300.0f;
  RPoint point1{};
  RPoint point2{};
  std::int32_t heatFlowDirection = 0;
};
