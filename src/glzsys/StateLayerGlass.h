#pragma once
// The glass of a glazing system's layer in one of its states with the integrated optics the
// calculation takes for it, read one way by every writer of a state's layers (the IDF files, the
// EnergyPlus data file, the BSDF IDF file): the layer row's glass, and in the switching state
// (-1) the chromogenic layer's glass interpolated between its product's measured states at the
// switching value the calculation took (the product's switching row; for a thermochromic layer
// iterated on its temperature, the temperature the iteration stopped at).
#include <cstdint>
#include <string>

class CGlassRS;

// Opens glassID (the glass of the system's layer row at 0-based position in state) into glass
// and, in the switching state of the chromogenic layer, puts the interpolated optics into it (a
// working copy, never saved, without a spectral data file of its own). False, with why (naming
// the system and the layer), when the glass record does not exist or the switching state's layer
// cannot be read (its glazing system's base row, its product's switching value, an interpolation
// that fails, a library that cannot be read): the product's own glass never stands in for it.
// interpolated, when given, tells whether the layer is the switching state's interpolated one.
bool ReadStateLayerGlass(std::int32_t systemID, int state, int position, std::int32_t glassID, CGlassRS& glass,
                         std::string& why, bool* interpolated = nullptr);
