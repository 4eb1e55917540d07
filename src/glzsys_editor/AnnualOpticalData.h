#pragma once
// Annual optical data of a glazing system: the sun's position for an hour of the average day of
// a month at a latitude, its direction relative to a window, and one optical quantity of the
// system for that direction, interpolated on the Klems basis of the system's angular data. The
// annual optical graphs chart the 12 x 24 grid of these values. Plain numeric code.
#include <memory>
#include <string>
#include <vector>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/bsdf/SpectrallyAveragedCsvReader.h"

// The value of the sun's functions when there is no sun.
inline constexpr double kNoSun = -99.0;

// The declination used for every day of a month (1..12), degrees.
double MonthlyDeclination(int month);

// For every column i: sum over the rows j (one per lambda) of matrix[j][i] * lambda[j].
std::vector<double> WeightedColumnSums(const DenseMatrix& matrix, const AngleBasis& basis);

// hour in solar time (12 = solar noon), month 1..12, latitude in degrees (north positive).
// Degrees above the horizon, 0 when the sun is down at that hour, kNoSun when it does not rise.
double SolarAltitude(double hour, int month, double latitude);
// Degrees from south, positive toward east (morning); kNoSun when there is no sun.
double SolarAzimuth(double hour, int month, double latitude);
// The angle between the sun's azimuth and the surface's, 0..180; kNoSun when there is no sun.
double RelativeSolarAzimuth(double hour, int month, double latitude, double surfaceAzimuth);
// elevation: the sun above the window's plane in the vertical plane through its normal;
// relativeAzimuth: from the normal. 0 when the sun is behind the window.
double InterpolateOnBasis(double elevation, double relativeAzimuth, const std::vector<double>& thetas,
                          const std::vector<int>& nPhis, const std::vector<double>& values);
double HourlyOpticalValue(double hour, int month, double latitude, double surfaceAzimuth, double tiltComplement,
                          const std::vector<double>& thetas, const std::vector<int>& nPhis,
                          const std::vector<double>& values);

// The graph types in the order the graphs dialog lists them.
enum AnnualGraphType {
  kGraphTvisFront, kGraphTsolFront, kGraphRvisFront, kGraphRsolFront,
  kGraphTvisBack, kGraphTsolBack, kGraphRvisBack, kGraphRsolBack, kAnnualGraphTypes
};
const char* AnnualGraphTypeName(int type);
// The matrix a graph type charts; null when the data has none.
const DenseMatrix* AnnualGraphMatrix(const SpectrallyAveragedCsvReader::FileData& data, int type);

using AngularData = SpectrallyAveragedCsvReader::FileData;

// The inputs of the annual graphs.
struct AnnualGraphData {
  int firstHour = 0;
  int lastHour = 23;
  int firstMonth = 1;
  int lastMonth = 12;
  double latitude = 38.0;
  double orientation = 30.0;  // 0 north, 90 east, 180 south
  double tilt = 90.0;         // 0 horizontal, 90 vertical
  std::shared_ptr<const AngularData> data;
  std::string name;
  AngleBasis basis;

  // One vector per month (first..last) of one value per hour (first..last).
  std::vector<std::vector<double>> ComputeGrid(const DenseMatrix& matrix, const AngleBasis& basis, int firstMonth,
                                               int lastMonth, int firstHour, int lastHour) const;
  // The grid of a graph type over the record's hours and months; empty without its matrix.
  std::vector<std::vector<double>> ComputeGrid(int type) const;
};

// The footer's version: blanks removed, cut before the last ".".
std::string GraphFooterVersion(const std::string& fileVersion);

class CGlzSysRS;
// Whether stored angular data still belongs to a system: made with the same shading-layer BSDF
// files in the same order (or, without such files, with the basis type of the MatrixBasis
// setting), and with the system's present optical results and layer absorptances.
bool AngularDataMatchesLayers(CGlzSysRS& record, const AngularData& data);
bool AngularDataMatchesResults(CGlzSysRS& record, const AngularData& data);
