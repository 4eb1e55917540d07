#pragma once
// Steady two-dimensional conduction on a model's polygons, per metre of depth, by linear finite
// elements on a triangle mesh that follows every polygon edge (TriangleMesh.h), no edge piece
// longer than the model's larger extent / 2^MeshLevel. Boundary edges on a film segment
// exchange heat with that condition's temperature through its film coefficient; all other
// exterior edges are adiabatic. Slanted faces keep their true position and length, so the
// U-factors converge with the square of the mesh step.
//
// Cavities are solids of an equivalent conductivity (h_conv + h_rad) L along the heat flow
// (frame-cavity model of ISO 15099, 6.7), L and the height across the flow those of the
// equivalent rectangular cavity (the cavity's area with the aspect ratio of its bounding box):
// the heat-flow direction from the larger of the
// temperature differences across the cavity's bounding box, Nusselt numbers for horizontal
// flow (tall cavities: the vertical-gap correlation; shallow ones: the shallow-cavity
// relation; between: interpolated), upward flow (heated from below) and downward flow (Nu = 1),
// radiation between the hot and cold sides with the segments' emissivities and reradiating
// side walls. The solve repeats until the cavity conductivities settle.

#include <string>
#include <vector>

#include "ConductionModel.h"

namespace kalde {

// A mesh node on a tagged boundary segment, with its solved temperature.
struct TagNode {
    int node = 0;              // mesh node number, 1-based
    bool segmentStart = false; // the first node of one of the tag's segments
    double x = 0.0, y = 0.0;   // mm
    double temperature = 0.0;  // degrees C
};

struct TagResult {
    std::string tag;
    // The mesh nodes along the tag's segments, segment by segment in the model's order, each
    // segment from its first point to its second.
    std::vector<TagNode> nodes;
    double projectedLength = 0.0; // mm, the tag's segments projected on y
    double totalLength = 0.0;     // mm
    double heatFlow = 0.0;        // W per metre of depth, into the model through the segments
    double deltaT = 0.0;          // K, between the warmest and coldest film condition
    double uProjected = 0.0;      // W/m2K
    double uTotal = 0.0;
};

struct CavityResult {
    int polygonId = 0;
    std::string direction; // "Right", "Left", "Up" or "Down": where the heat flows
    double width = 0.0, height = 0.0; // mm, bounding box
    double hotTemperature = 0.0, coldTemperature = 0.0; // degrees C
    double nusselt = 1.0;
    double hConvection = 0.0, hRadiation = 0.0; // W/m2K
    double conductivity = 0.0;                  // W/mK, equivalent
};

struct SolveResult {
    std::vector<TagResult> tags; // in the order the tags first appear
    std::vector<CavityResult> cavities;
    int cells = 0;
    int cavityIterations = 0;
    double energyImbalance = 0.0; // W/m: the sum of all film heat flows
};

// Throws ModelError when the model cannot be solved (no film condition, a mesh too large, no
// convergence).
SolveResult SolveConduction(const ConductionModel& model);

// The equivalent conductance h_conv + h_rad (W/m2K) of a rectangular cavity, width (along the
// heat flow) and height in metres, for the given side temperatures (K) and emissivities.
struct CavityConductance {
    double nusselt = 1.0, hConvection = 0.0, hRadiation = 0.0;
};
CavityConductance FrameCavityConductance(double flowLength, double sideLength, double hotK,
                                         double coldK, double emissivityHot,
                                         double emissivityCold, const std::string& direction);

} // namespace kalde
