/*
 * Installs a set of optics callbacks in the engine for as long as the object lives, then puts the
 * earlier set back. The callbacks work on the one model behind TheOpticsModel(), so prepareSystem
 * has to run first: it fills the model and saves the normal spectra that prepareAngle restores.
 */
#pragma once
// The optical calculation registered with the engine for a test: the record and its spectral
// block pointed at by the optics, each angle from the normal-incidence spectra, and the
// direction-resolved results of the matrix path copied into the engine's tables.
#include <vector>

#include "glzsys/engine/CalcEngine.h"
#include "glzsys/optics/AngularSpectralData.h"
#include "glzsys/optics/OpticalCalcs.h"
#include "glzsys/optics/OpticsModel.h"

namespace shadingtest {

struct EngineOpticsAdapter {
  EngineOptics previous;
  EngineOpticsAdapter() {
    EngineOptics o;
    o.prepareSystem = [](F4GlzSysRecord& record, int slot, SpectralArrays* block) {
      OpticsModel& model = TheOpticsModel();
      // A fresh model drops whatever an earlier system left behind. The pointers set below are
      // borrowed, so the record and block must outlive their use.
      model = OpticsModel{};
      model.System = &record;
      model.Layers = record.Layer.data();
      model.Blocks[static_cast<std::size_t>(slot)] = block;
      model.HasScatteringLayers = record.HasShadingLayers != 0;
      SaveNormalSpectra();
    };
    o.resetLayerBandValues = [](int layer) { ResetLayerBandValues(layer); };
    o.prepareAngle = [](int m) {
      // Restoring first makes each angle start from the saved spectra, not from the previous
      // angle's result.
      RestoreNormalSpectra();
      CalcAngularSpectralData(m);
    };
    o.run = [](EngineOpticsRequest& request) {
      int directions = 0, layers = 0;
      std::vector<float> front(kMaxBsdfDirections * kMaxBsdfResultLayers), back(front.size());
      std::vector<std::vector<float>> v(11, std::vector<float>(kMaxBsdfDirections));
      const int rc = RunOpticalCalcs(request.normalIncidence ? 1 : 0, &directions, &layers, front.data(), back.data(),
                                     v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data(),
                                     v[6].data(), v[7].data(), v[8].data(), v[9].data(), v[10].data(), 0);
      // On failure, or when no tables were requested, nothing is copied and the code is returned
      // as is.
      if (rc != 0 || !request.bsdf) return rc;
      EngineBsdfResults& b = *request.bsdf;
      b.patches = directions;
      b.layers = layers;
      for (int k = 0; k < directions; ++k) {
        const auto ku = static_cast<std::size_t>(k);
        b.solarTf[ku] = v[0][ku], b.solarTb[ku] = v[1][ku], b.solarRf[ku] = v[2][ku], b.solarRb[ku] = v[3][ku];
        b.visibleTf[ku] = v[4][ku], b.visibleTb[ku] = v[5][ku], b.visibleRf[ku] = v[6][ku];
        b.visibleRb[ku] = v[7][ku], b.uv[ku] = v[8][ku], b.tdwIso[ku] = v[9][ku], b.tdwKrochmann[ku] = v[10][ku];
        // The row lengths differ: direction 2, layer 1 is read at 2 * kMaxBsdfResultLayers + 1 and
        // written at 2 * kF4GlzSysMaxLayers + 1.
        for (int l = 0; l < layers && l < kF4GlzSysMaxLayers; ++l) {
          b.layerFrontAbs[ku * kF4GlzSysMaxLayers + static_cast<std::size_t>(l)] =
              front[ku * kMaxBsdfResultLayers + static_cast<std::size_t>(l)];
          b.layerBackAbs[ku * kF4GlzSysMaxLayers + static_cast<std::size_t>(l)] =
              back[ku * kMaxBsdfResultLayers + static_cast<std::size_t>(l)];
        }
      }
      return rc;
    };
    previous = SetEngineOptics(o);
  }
  ~EngineOpticsAdapter() {
    SetEngineOptics(previous);
    // Clears the model's pointers into the test's record.
    TheOpticsModel() = OpticsModel{};
  }
};

}  // namespace shadingtest
