#pragma once
// Chromogenic products for test libraries: five flat state glasses, lightest first, and a product
// glass of its own whose Chromogenics rows name them, numbered from 0 or from 1, with or without
// a switching row. The glasses are written by the test's own writer of flat glasses.
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Writes a glass whose T and R are the same at every wavelength (its optical data under glazing
// product 100 + id): id, name, thickness, T, R, emissivity, spectral points.
using FlatGlassWriter = std::function<void(int, const std::string&, float, float, float, float, int)>;
// Runs one SQL statement on the test library.
using SqlRunner = std::function<void(const std::string&)>;

// The transmittances of the five state glasses.
inline constexpr float kChromogenicStateT[5] = {0.7f, 0.6f, 0.45f, 0.3f, 0.2f};

// The five state glasses first..first+4 (6 mm, R 0.1, emissivity 0.84, 45 spectral points),
// named prefix and their T.
inline void AddChromogenicStateGlasses(int first, const std::string& prefix, const FlatGlassWriter& addFlatGlass) {
  for (int k = 0; k < 5; ++k)
    addFlatGlass(first + k, prefix + std::to_string(kChromogenicStateT[k]), 6.0f, kChromogenicStateT[k], 0.1f, 0.84f,
                 45);
}

struct ChromogenicProduct {
  int glass = 0;       // the product's own glass; its glazing product is 100 + glass
  int kind = 9;        // glazing type: 9 electrochromic, 10 thermochromic
  int states = 0;      // the first of its five state glasses
  int first = 1;       // the number of the first state (0 or 1)
  std::vector<float> values;  // the switching value of each state
  float switching = -1;       // the value of the switching row (state -1); below 0: none
  std::string type = "Volts";
};

// The product's own glass, named name (6 mm, T 0.7, R 0.1), of the product's kind, and its state
// rows (the switching row last).
inline void AddChromogenicProduct(const ChromogenicProduct& p, const std::string& name,
                                  const FlatGlassWriter& addFlatGlass, const SqlRunner& run) {
  addFlatGlass(p.glass, name, 6.0f, 0.7f, 0.1f, 0.84f, 45);
  run("UPDATE GlazingProperties SET GlazingTypeID = " + std::to_string(p.kind) +
      " WHERE NFRC_ID = " + std::to_string(p.glass));
  const auto row = [&](int index, int glzID, float value) {
    run("INSERT INTO Chromogenics (ParentID, Index, GlzID, PropertyValue, PropertyType) VALUES (" +
        std::to_string(100 + p.glass) + ", " + std::to_string(index) + ", " + std::to_string(glzID) + ", " +
        std::to_string(value) + ", '" + p.type + "')");
  };
  for (int k = 0; k < 5; ++k) row(p.first + k, 100 + p.states + k, p.values[static_cast<std::size_t>(k)]);
  if (p.switching >= 0) row(-1, -1, p.switching);
}

}  // namespace testing_support
