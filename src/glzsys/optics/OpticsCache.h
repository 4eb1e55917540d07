#pragma once
// The optics cache: per glazing system the matrix results of its last optical calculation on
// the BSDF path (solar and visible matrix sets, each layer's front and back absorptance by
// direction, the basis of the directions). Model building creates the entry; the BSDF-path
// optics fill it; the BSDF writers read it. Emptied before every glazing-system calculation.
#include <cstdint>
#include <vector>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"

struct CBsdfIDFData {
  BsdfMatrixSet Solar;
  BsdfMatrixSet Visible;
  // One matrix per layer: 1 row, one column per basis direction.
  std::vector<DenseMatrix> FrontAbsorptance;
  std::vector<DenseMatrix> BackAbsorptance;
  int Layers = 0;
  AngleBasis Basis;

  void Clear();
};

// The entry of a glazing system, created empty when missing.
CBsdfIDFData& CreateOpticsCacheRecord(std::int32_t glazingSystemID);
// The entry of a glazing system; null when there is none.
CBsdfIDFData* FindOpticsCacheEntry(std::int32_t glazingSystemID);
// Frees every entry.
void ClearOpticsCache();
