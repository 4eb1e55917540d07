#pragma once
// The cell model of a honeycomb (cellular or pleated) shade for one wavelength band: the
// geometry of its stacked cells and the optics of their walls, written as an MGF scene for the
// BSDF generator. Lengths in metres; the cells run along x (width b), repeat along y at the
// pitch c, and the shade's depth runs along -z.

#include <array>
#include <string>
#include <utility>
#include <vector>

struct LvxCombWallProperties {
    double rd = 0.0; // diffuse reflectance
    double rs = 0.0; // specular reflectance
    double td = 0.0; // diffuse transmittance
    double ts = 0.0; // specular transmittance
};

// A cell stacked inside the outer one: its side-wall length and the optics of its walls.
struct LvxCombCell {
    double s = 0.0;
    LvxCombWallProperties back;
    LvxCombWallProperties front;
};

class LvxCombModel {
public:
    std::string name = "LvxCombFENRIK7";
    int N = 1;      // cell count
    double b = 0.0; // cell width (length of the cells along x)
    double c = 0.0; // cell height (pitch along y)
    double d = 0.0; // inner-wall length
    LvxCombWallProperties inner, front, back;
    double e = 0.0; // the outer cell's side-wall length
    std::vector<LvxCombCell> cells; // the stacked cells

    // Code 0 with the MGF text, or -2 with an empty text when c/2 exceeds e or the side wall of
    // any stacked cell (the walls cannot close the cell).
    std::pair<int, std::string> GenerateMgf() const;
    // Six (z, y) points of the outer cell's cross-section.
    std::array<std::pair<double, double>, 6> CellOutline() const;
};
