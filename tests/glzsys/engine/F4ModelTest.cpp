// The calculation model's spectral blocks: a new model's blocks, made from zeroed storage, hold
// exactly what a value-initialized block holds (all zeros), in every slot and in a second model
// made after the first is gone (storage used before).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "glzsys/engine/F4Model.h"

namespace {

bool SameBytes(const SpectralArrays& a, const SpectralArrays& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(F4ModelTest, TheSpectralBlocksOfANewModelAreAllZeros) {
  const auto zeros = std::make_unique<SpectralArrays>();
  EXPECT_EQ(zeros->NumWavelengthsOut, 0);
  EXPECT_EQ(zeros->Wavelength[kF4MaxLayers][kF4MaxWavelengths], 0.0);
  for (int round = 0; round < 3; ++round) {
    auto model = std::make_unique<F4Model>();
    for (int slot = 0; slot < kF4GlzSysSlots; ++slot) {
      SpectralArrays& block = *model->Spectra[static_cast<std::size_t>(slot)];
      EXPECT_TRUE(SameBytes(block, *zeros)) << "round " << round << ", slot " << slot;
      // Written as a calculation writes it, so that the next round's storage held values.
      block.T[1][1] = 0.8;
      block.NormalPoints[kF4MaxLayers] = 7;
      block.AbsorptanceOut[kF4MaxLayers][kF4MaxWavelengths] = 0.1;
    }
  }
  // A block made on its own is zeros as well.
  const ZeroedSpectralArrays own = MakeZeroedSpectralArrays();
  EXPECT_TRUE(SameBytes(*own, *zeros));
}

}  // namespace
