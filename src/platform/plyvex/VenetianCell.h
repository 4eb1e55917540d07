#pragma once
// Inside the shade-optics library: the two-dimensional cell between neighbouring slats of a
// venetian blind, its view factors and the directional shares of its slat faces.

#include <vector>

#include "platform/plyvex/KlemsPatches.h"
#include "platform/plyvex/ScatterModel.h"

namespace plyvex::detail {

// What fixes a cell: the slat geometry and the basis.
struct VenetianKey {
  double width = 0, spacing = 0, tilt = 0, rotation = 0, curvature = 0;
  int segments = 0;
  std::vector<int> phisPerRing;
  std::vector<double> ringThetas;

  bool operator==(const VenetianKey&) const = default;
};

struct VenetianCell {
  ScatterGeometry geometry;       // nodes are slat faces
  std::vector<int> faceSide;      // 0 top face, 1 bottom face of a slat
  std::vector<int> opposite;      // the other face of the same slat segment
  std::vector<double> length;     // face lengths
  std::vector<double> exchange;   // view factors face to face [a * faces + b]; the diagonal
                                  // holds the closure of the directional shares
  double spacing = 0;
};

// The cell of the key's slats on the patches. The key's values are checked by the caller.
void BuildVenetianCell(const VenetianKey& key, const PatchSet& patches, VenetianCell& cell);

// Node coupling of the cell for one band (top reflectance, bottom reflectance, slat
// transmittance); false when the exchange has no solution.
bool VenetianCoupling(const VenetianCell& cell, double rTop, double rBottom, double tSlat, std::vector<double>& c);

// L_a F_ab for two straight faces (each with the normal of its lit side), by crossed strings
// over the parts of each that lie in front of the other.
double CrossedStrings(double ay0, double az0, double ay1, double az1, double any, double anz, double by0,
                      double bz0, double by1, double bz1, double bny, double bnz);

}  // namespace plyvex::detail

// The view-factor buffer: the last cell computed for its holder.
struct ViewFactorBuffer {
  static constexpr unsigned kMagic = 0x76664246u;
  unsigned magic = kMagic;
  bool filled = false;
  plyvex::detail::VenetianKey key;
  plyvex::detail::VenetianCell cell;
};
