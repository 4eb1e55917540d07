#pragma once
// Process-wide settings of the KALDE model code. This program never changes them: the point
// and pick tolerances stay 0 (so a search for a point closer than the tolerance finds nothing
// and snapping never moves a point), the glazing-layer emissivity and the drawing colours 0.
// They are variables so that the algorithms are written with their tolerance as in the model.
#include <cstdint>
#include <string>

inline float KaldeTolerance = 0.0f;
// Makes the shape records write their older schemas (material polygons 11 without the string
// list, boundary segments 5 ending with the ID); off in this program.
inline bool KaldeOldFormatFlag = false;
inline float KaldePickTolerance = 0.0f;
// The tolerance that matches points collected from several polygons, and whether the user is
// asked before coincident points are moved together (then KaldeAskFixPoints answers: 1 move,
// 0 keep and mark, -1 stop). Without asking, the answer is KaldeFixPointsAnswer: 1 (move)
// unless the user told the question not to be asked again after another answer.
inline float KaldeMatchTolerance = 0.0f;
inline bool KaldeAskBeforeFixing = false;
inline int (*KaldeAskFixPoints)() = nullptr;
inline int KaldeFixPointsAnswer = 1;
inline float KaldeGlazingLayerEmissivity = 0.0f;
inline std::uint32_t KaldeOutlineColor = 0;
inline std::uint32_t KaldeHandleColor = 0;

// The comparison of model values: |a - b| <= |a| * 5e-5 + 0.01, a being the value of the
// object asked (so the rule is not symmetric).
inline bool KaldeAgree(double a, double b) {
  const double d = a - b;
  const double m = a < 0 ? -a : a;
  return (d < 0 ? -d : d) <= m * 5e-5 + 0.01;
}
inline bool KaldeIsZero(double a) { return KaldeAgree(a, 0.0); }

// RGB colour with red in the low byte.
constexpr std::uint32_t KaldeRgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}

// The folder of the last model file opened outside import mode, the small-coordinates option
// (coordinates capped at 16 bits) and the auto-save option of the model documents.
inline std::string KaldeLastModelFolder;
inline bool KaldeSmallCoordinates = false;
inline bool KaldeAutoSave = false;
// Whether the background drawing may be shown, and whether solver output files are kept after
// a results case is read from them.
inline bool KaldeShowBackground = false;
inline bool KaldeKeepSolverOutput = false;

// The emissivities that generated boundary segments take without a neighbour to give them one
// (cavity sides and other boundaries), the emissivity of glazing gaps, and whether generating
// again overwrites the radiation data of segments that exist (1) or leaves them (0).
inline float KaldeDefaultCavityEmissivity = 0.0f;
inline float KaldeDefaultBoundaryEmissivity = 0.0f;
inline float KaldeGapEmissivity = 0.0f;
inline int KaldeOverwriteRadiationData = 0;
// Set while a long model operation runs that the editor must not interrupt.
inline bool KaldeBusy = false;
