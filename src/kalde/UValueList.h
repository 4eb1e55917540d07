#pragma once
// U-factor tags of one results case: per tag the summed heat flux of its segments, six lengths
// (0 total, 1 projected on x, 2 projected on y, 3 custom, 4 and 5 projected at the angles A
// and B), the model's temperature difference and the length type that divides the flux:
//   U = |flux| * (1000 / length) / deltaT   (W/m2-K from W/m, mm and K), -1 when the length
//   or deltaT is not above 0.
// Entry record (newest schema 3): 0xBB03, name, flux, projected x, projected y, total,
// custom, angle-A length, angle-B length, angle A, angle B, deltaT, length type (16 bits).
// List record: 0xBB01, the default length type (16 bits), the entries as an object array.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"

class CEdgeEntry;
class CEdgeList;

class CUValueEntry : public fenrik::archive::CObject {
 public:
  void Serialize(fenrik::archive::CArchive& ar) override;
  const char* GetArchiveClassName() const override { return "CUValueEntry"; }
  std::uint16_t GetArchiveSchema() const override { return 1; }

  int GetLengthType() const { return lengthType; }
  void SetLengthType(int type) { lengthType = type; }
  // Flux, the measured lengths and deltaT to 0; custom length, angles and type stay.
  void ResetValues();
  // The length of type (negative: the entry's own type); -1 for a type outside 0..5.
  float GetLength(int type) const;
  float GetUFactor(int type) const;

  std::string name;
  float flux = 0;
  float projectedXLength = 0;
  float projectedYLength = 0;
  float totalLength = 0;
  float customLength = 0;
  float angleALength = 0;
  float angleBLength = 0;
  float angleA = 0.7853982f;
  float angleB = 0;
  float deltaT = 0;
  int lengthType = -1;
};

class CUValueList {
 public:
  void Serialize(fenrik::archive::CArchive& ar);

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // Index of the first entry of that name (ignoring case), or -1.
  int FindTag(const std::string& name) const;
  int AddTag(const std::string& name);
  void AddTagFlux(const CEdgeEntry& edge, float flux);
  void AddEdgeFlux(const CEdgeEntry& edge, float flux) { AddTagFlux(edge, flux); }
  void RecomputeLengths(const CEdgeList& edges);
  void ComputeLengths(const CEdgeList& edges) { RecomputeLengths(edges); }
  void RemoveAllTags() { m_entries.clear(); }

  // Positional access: an index outside the list raises std::invalid_argument, except where
  // a negative index answers -1 (or 0 and not valid).
  std::string GetTagNameAt(int i) const { return At(i).name; }
  void SetTagNameAt(int i, const std::string& name) { At(i).name = name; }
  float GetFluxAt(int i) const { return At(i).flux; }
  float GetTotalLengthAt(int i) const { return At(i).totalLength; }
  float GetProjectedXLengthAt(int i) const { return At(i).projectedXLength; }
  float GetProjectedYLengthAt(int i) const { return At(i).projectedYLength; }
  float GetCustomLengthAt(int i) const { return At(i).customLength; }
  void SetCustomLengthAt(int i, float v) { At(i).customLength = v; }
  void SetAngleAAt(int i, float a) { At(i).angleA = a; }
  void SetAngleBAt(int i, float a) { At(i).angleB = a; }
  void SetAngleBLengthAt(int i, float v) { At(i).angleBLength = v; }
  void SetLengthTypeAt(int i, int type) { At(i).lengthType = type; }
  int GetLengthTypeAt(int i) const { return At(i).lengthType; }
  float GetDeltaTAt(int i) const { return i < 0 ? -1.0f : At(i).deltaT; }
  float GetLengthAt(int i, int type) const { return i < 0 ? -1.0f : At(i).GetLength(type); }
  float GetLength(const std::string& name, int type) const { return GetLengthAt(FindTag(name), type); }
  float GetAngleAt(int i, bool& valid, int type) const;
  float GetAngle(const std::string& name, bool& valid, int type) const { return GetAngleAt(FindTag(name), valid, type); }
  float GetUFactorAt(int i, int type) const { return i < 0 ? -1.0f : At(i).GetUFactor(type); }
  float GetUFactor(const std::string& name, int type) const { return GetUFactorAt(FindTag(name), type); }
  void SetAngleAForAll(float angle);
  void SetFirstAngle(float angle) { SetAngleAForAll(angle); }
  int GetDefaultLengthType() const { return m_defaultLengthType; }
  int SetDefaultLengthType(int type);

 private:
  CUValueEntry& At(int i) const;

  std::vector<std::unique_ptr<CUValueEntry>> m_entries;
  int m_defaultLengthType = 2;
};
