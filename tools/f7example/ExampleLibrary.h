#pragma once
// Builds the example library: a blank library at the current schema, the records of a readable
// SQL source on top, the modelled spectra of its clear float glasses, and their integrated
// values computed by the program's own optics.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fenrik::example {

// The soda-lime slab model of the source (table ExampleSodaLime): refractive index
// n = A + B l^2 + C / l^2 and absorption coefficient (1/mm)
// Base + Iron exp(-((l - IronPeak) / IronWidth)^2) + Uv exp(-(l - 0.3) / UvDecay), l in µm.
struct SodaLimeModel {
  double A = 0, B = 0, C = 0, Base = 0, Iron = 0, IronPeak = 1, IronWidth = 1, Uv = 0, UvDecay = 1;
};

// A glass of the source modelled as a slab (table ExampleSodaLimeGlass), with the integrated
// values it must reach when the source gives them.
struct ModelGlass {
  int glassID = 0;
  int glazingID = 0;
  double thickness = 0;  // mm
  std::optional<double> targetTsol, targetTvis;
};

// Normal-incidence transmittance and reflectance (the same from both sides) of a slab of
// thickness mm at wavelength µm, with every internal reflection summed.
struct SlabOptics {
  double t = 0, r = 0;
};
SlabOptics SlabAt(const SodaLimeModel& model, double thickness, double wavelength);

// The wavelengths of the modelled spectra: 300 to 2500 nm in 5 nm steps, in µm.
std::vector<double> ModelWavelengths();

// What a build made and found.
struct BuildResult {
  SodaLimeModel model;
  std::vector<ModelGlass> glasses;
  // Per modelled glass, in the order of glasses: the Tsol and Tvis the program's optics
  // computed from the written spectrum.
  std::vector<double> tsol, tvis;
};

// Writes the library to output (replacing it only when the whole build succeeded). False with
// a message in *error when the source cannot be read or run, the optics fail, a modelled
// glass misses a target by more than tolerance, or a frame or divider's model file (solved by
// the KALDE stand-in, looked for in modelFolder, by default the output's folder, and placed
// beside the output) is missing or cannot be imported.
bool BuildExampleLibrary(const std::filesystem::path& source, const std::filesystem::path& output,
                         BuildResult* result, std::string* error, double tolerance = 0.01,
                         const std::filesystem::path& modelFolder = {});

}  // namespace fenrik::example
