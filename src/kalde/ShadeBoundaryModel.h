#pragma once
// The KALDE XML model of a cellular shade (.kldx, root KALDE-XML) as a KALDE run leaves it:
// the shade's materials with their optical data, and the boundary segments of its surfaces.
// readKLDXfile hands the caller the segments, each with the optical records derived from its
// material, and the extent of the geometry; the segments are moved so that the greatest x and
// the least illuminated y are the origin.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// One material of the file, local to a read: optical tables indexed (side, range,
// specularity) with side 0 front / 1 back, range 0 visible / 1 solar, specularity 0 direct /
// 1 diffuse.
struct CMaterialData {
  std::string name;
  int type = 0;
  double tir = 0;
  double emissivity[2] = {0, 0};
  double T[2][2][2] = {};
  double R[2][2][2] = {};
  bool hasT[2][2][2] = {};
  bool hasR[2][2][2] = {};
};

struct ShadeBoundarySegment {
  std::int32_t id = 0;
  std::int32_t id2 = 0;
  std::uint8_t front = 1;
  float x[2] = {0, 0};  // m
  float y[2] = {0, 0};  // m
  std::uint8_t illuminated = 0;
  std::int32_t polygonID = 0;
  // Each record: g, g, g, c, 0, f, a / (a + b) (see OpticalRecord).
  double solar[7] = {};
  double visible[7] = {};
  double infrared[7] = {};
};

struct ShadeBoundaryModel {
  // Least x, greatest x, least and greatest y of the illuminated segments, least x, greatest
  // x again (m).
  double extent[6] = {0, 0, 0, 0, 0, 0};
  std::vector<ShadeBoundarySegment> segments;
};

// Limits of a read: a larger file or more elements are refused with a message.
inline constexpr std::size_t kMaxKldxFileBytes = 64u << 20;
inline constexpr std::size_t kMaxKldxMaterials = 10000;
inline constexpr std::size_t kMaxKldxSegments = 1000000;

// The optical record O(a, b, c, d) of a segment: f = (a + b) / (a + b + d) (0 when the sum is
// 0); g = 0 when c or f is 1, else d / ((1 - f)(1 - c)); the record g, g, g, c, 0, f,
// a / (a + b) (0 when a + b is 0).
void OpticalRecord(double a, double b, double c, double d, double out[7]);

// Reads the model file into model: 0 when it was read, -1 when not, with a message through
// the message routines (naming the line for malformed input). Never throws.
int readKLDXfile(const std::string& path, ShadeBoundaryModel& model);
// The same for the file's text; name stands for the file in messages.
int readKLDXtext(const std::string& text, const std::string& name, ShadeBoundaryModel& model);
