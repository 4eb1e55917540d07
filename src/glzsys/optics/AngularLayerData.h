#pragma once

#include <vector>

// The layers' optical data at an incidence angle: before the optical calculation of angle
// index m (10 m degrees) every layer's normal-incidence T, Rf and Rb are replaced by their
// values at that angle (FresnelLayer.h), point by point on its spectral data, or on its solar
// and visible band values when it has none.

// Applies angle index m (0..9) to every layer of the current spectral block. Nothing for
// m = 0. Returns 1.
int CalcAngularSpectralData(int m);

// True when no layer of the system has spectral data: every layer then uses its band values.
// Also stored as the current block's single-band flag.
bool UpdateSingleBandFlag();

// Copy the T, Rf and Rb arrays of every block into the block's normal-incidence copies, and
// back. The engine saves once before the angle loop and restores before each angle.
void SaveNormalSpectra();
void RestoreNormalSpectra();

// Copies a layer's (0-based) normal-incidence band values from its layer record into the
// current block's band arrays, and its emissivities into the block's per-layer values.
void ResetLayerBandValues(int layerIndex);

// One point of a glass record at an incidence angle: the record's thickness and solar values
// choose the model (CalcAngularLayerRT). False when there is no such record or the model
// failed below 89 degrees.
bool CalcGlassAngularRT(int glassID, double angleDeg, double wavelengthUm, double T0, double Rf0,
                        double Rb0, double lowerTolerance, double upperTolerance, double& T,
                        double& Rf, double& Rb, double& extinctionCoefficient);

// While one lives on a thread, CalcGlassAngularRT on that thread reads each glass record once
// and keeps its values: a matrix calculation asks for the same few records at every band and
// ring, and the records do not change during it.
class GlassRecordScope {
 public:
  GlassRecordScope();
  ~GlassRecordScope();
  GlassRecordScope(const GlassRecordScope&) = delete;
  GlassRecordScope& operator=(const GlassRecordScope&) = delete;

  struct Record {
    int id = 0;
    bool found = false;
    float thickness = 0, tsol = 0, rsol1 = 0, rsol2 = 0;
  };
  // A glass the library holds no record of (a chromogenic layer's switching state, interpolated
  // between its states), with the values its layer carries: read in place of a record of that ID.
  void Keep(const Record& record) { records_.push_back(record); }

 private:
  std::vector<Record> records_;
  std::vector<Record>* previous_ = nullptr;
};

// The tolerances of the angular model: the settings AngularCalcLowerTolerance (default
// "1.0e-8") and AngularCalcUpperTolerance ("5.0e-4"), texts read as numbers (a text that is
// not a number gives the default).
void ReadAngularSpectralTolerances(double& lower, double& upper);
