#pragma once
// A glazing system for the optics, filled directly into the calculation records: the record,
// its layer records and one spectral block, with the optics view pointed at them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "glzsys/optics/FresnelLayer.h"
#include "glzsys/optics/OpticsModel.h"

namespace optics_test {

// A homogeneous slab of index n, extinction coefficient k and thickness d (mm) at one
// wavelength (micrometres): its normal-incidence T and R (the same from both sides).
inline void Slab(double n, double k, double thicknessMm, double wavelengthUm, double& T, double& R) {
  const double rho = std::pow((n - 1) / (n + 1), 2);
  const double x = std::exp(-4 * M_PI * k * (thicknessMm * 1e-3) / (wavelengthUm * 1e-6));
  T = (1 - rho) * (1 - rho) * x / (1 - rho * rho * x * x);
  R = rho * (1 + x * T);
}

// Clear glass: n 1.52 and a constant extinction coefficient, so the internal transmittance
// falls towards short wavelengths.
inline constexpr double kGlassIndex = 1.52;
inline constexpr double kGlassExtinction = 3e-7;

struct OpticsSystem {
  F4GlzSysRecord record;
  F4LayerRecord layers[kF4MaxLayers];
  std::unique_ptr<SpectralArrays> block = std::make_unique<SpectralArrays>();

  void Point(int layers) {
    record.ID = 7;
    record.NLayers = layers;
    OpticsModel& model = TheOpticsModel();
    model = OpticsModel{};
    model.System = &record;
    model.Layers = layers > 0 ? this->layers : nullptr;
    model.Blocks = {block.get(), nullptr};
    TheF4Engine().LayerDataOffset = 0;
  }

  // Layer i (0-based) as a clear glass slab on a grid of `points` wavelengths from 0.3 to 2.5.
  void ClearGlass(int i, double thicknessMm, int points) {
    F4LayerRecord& layer = layers[i];
    layer.ID = 100 + i;
    layer.SpectralDataKind = 1;
    layer.Thickness = static_cast<float>(thicknessMm);
    const int l = i + 1;
    block->NumWavelengths[l] = static_cast<std::int16_t>(points);
    for (int j = 1; j <= points; ++j) {
      const double w = 0.3 + 2.2 * (j - 1) / (points - 1);
      double T = 0, R = 0;
      Slab(kGlassIndex, kGlassExtinction, thicknessMm, w, T, R);
      block->Wavelength[l][j] = w;
      block->T[l][j] = T;
      block->Rf[l][j] = block->Rb[l][j] = R;
    }
    // Band values for the angular model's choice (uncoated: equal reflectances).
    double T = 0, R = 0;
    Slab(kGlassIndex, kGlassExtinction, thicknessMm, 0.55, T, R);
    layer.Tsol = layer.Tvis = static_cast<float>(T);
    layer.Rsolf = layer.Rsolb = layer.Rvisf = layer.Rvisb = static_cast<float>(R);
    layer.EmisF = layer.EmisB = 0.84f;
    block->EmisFront[l] = block->EmisBack[l] = 0.84;
  }

  // Layer i (0-based) known only by its band values.
  void BandLayer(int i, float Tsol, float Rsolf, float Rsolb, float Tvis, float Rvisf, float Rvisb, float emisF,
                 float emisB) {
    F4LayerRecord& layer = layers[i];
    layer.ID = 100 + i;
    layer.SpectralDataKind = 0;
    layer.Thickness = 3.0f;
    layer.Tsol = Tsol;
    layer.Rsolf = Rsolf;
    layer.Rsolb = Rsolb;
    layer.Tvis = Tvis;
    layer.Rvisf = Rvisf;
    layer.Rvisb = Rvisb;
    layer.EmisF = emisF;
    layer.EmisB = emisB;
    block->NumWavelengths[i + 1] = 0;
  }
};

// Resets what the optics read of the program and catches every message.
class OpticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = thePreferences;
    RunningProgram().m_strP5StandardsPath.clear();
    TheFresnelModelState() = FresnelModelState{};
  }
  void TearDown() override {
    thePreferences = saved_;
    TheOpticsModel() = OpticsModel{};
    RunningProgram().m_strP5StandardsPath.clear();
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& call : ui.CallsOf("MessageBox")) texts.push_back(call.text);
    return texts;
  }

  ScriptedUserInterface ui;
  ScopedUserInterface scoped{ui};
  OpticsSystem sys;

 private:
  CPreferences saved_;
};

}  // namespace optics_test
