#pragma once
// The display of a results mesh as KALDE shows it: the element outline with node and element
// numbers, a colour flood of one nodal value and isotherms (contour lines of one value) with
// value labels, drawn on the surface the mesh points to, in world coordinates (mm). The
// surface is an interface here; the Qt one draws onto a QImage (kalde/ui).
#include <string>
#include <vector>

#include "kalde/ResultsMesh.h"

struct MeshPoint {
  double x = 0, y = 0;
};

class MeshSurface {
 public:
  virtual ~MeshSurface() = default;
  virtual void SetWorldWindow(double xmin, double xmax, double ymin, double ymax) = 0;
  // Widens the window by fraction x its width on each side in x, and so in y.
  virtual void ExpandWorldWindow(double fraction) = 0;
  virtual void MoveTo(double x, double y) = 0;
  virtual void LineTo(double x, double y) = 0;
  // A 1-pixel line; colour components 0 to 1.
  virtual void DrawLine(double x1, double y1, double x2, double y2, double red, double green, double blue) = 0;
  // Alignment 1: centred on the baseline raised by half the text height; 2: left-aligned on
  // the baseline.
  virtual void DrawText(double x, double y, const std::string& text, int alignment) = 0;
  void DrawNumber(double x, double y, int n, int alignment) { DrawText(x, y, std::to_string(n), alignment); }
  virtual void GetTextExtent(const std::string& text, int& width, int& height) = 0;
  // Whole pixels between two world points.
  virtual int PixelDistance(double x1, double y1, double x2, double y2) = 0;
  // Length of the RGB vector (components 0 to 1) of the palette colour at that fraction.
  virtual double GetColorMagnitude(double fraction) = 0;
  // Fills the polygon, its corner fractions (0 to 1) interpolated over it through the palette.
  virtual void FillByValue(const std::vector<MeshPoint>& corners, const std::vector<double>& fractions) = 0;
};

// Program-wide isotherm settings, shared by all meshes.
struct IsothermSettings {
  bool byCount = true;
  double interval = 1.0;
  bool automaticHigh = true;
  double high = 0;
  bool automaticLow = true;
  double low = 0;
};
IsothermSettings& TheIsothermSettings();

// ---- Display settings ----
void ShowMeshOutline(ResultsMesh& mesh);
void ShowMeshNothing(ResultsMesh& mesh);
void ShowMeshIsotherms(ResultsMesh& mesh, bool byCount, float interval, bool automaticHigh, float high,
                       bool automaticLow, float low);
void ShowMeshIsotherms2(ResultsMesh& mesh);
void ShowMeshIsotherms3(ResultsMesh& mesh);
void ShowMeshIsotherms4(ResultsMesh& mesh, bool byCount, float interval, bool automaticHigh, float high,
                        bool automaticLow, float low);
void SetMeshFlood(ResultsMesh& mesh, bool on, bool automaticMaximum, float maximum, bool automaticMinimum,
                  float minimum);
void ShowMeshFlood3(ResultsMesh& mesh, bool automaticMaximum, float maximum, bool automaticMinimum, float minimum);
void ShowMeshSecondWindow(ResultsMesh& mesh);

// ---- Drawing ----
// Draws the mesh by its display mode on its surface; nothing without one.
void DrawResultsMesh(const ResultsMesh& mesh);

// ---- The pieces ----
// 0 when the points' bounding box lies wholly on one side of the window (touching included).
int IsElementVisible(const double window[4], const MeshPoint* points, int count);
// The segment P-Q where the level crosses the triangle given as three corner-index edges; 0
// when it does not (or touches it in one point only).
int FindLevelCrossing(const int edges[3][2], double level, const double* values, const MeshPoint* points,
                      MeshPoint& p, MeshPoint& q);
bool IsValueWithin(double x, const double* values, int count);
// The levels of an isotherm drawing of the column (empty when there are none) and the label
// decimals.
std::vector<double> IsothermLevels(const ResultsMesh& mesh, int column, int levelCount, int& decimals);
// The crossing segments of one level over the mesh's visible elements.
std::vector<std::pair<MeshPoint, MeshPoint>> LevelSegments(const ResultsMesh& mesh, int column, double level);
// Segments chained into contours (each the points in order).
std::vector<std::vector<MeshPoint>> ChainContours(std::vector<std::pair<MeshPoint, MeshPoint>> segments);
// Draws and labels the contours of one level.
void DrawContourLevel(MeshSurface& surface, std::vector<std::pair<MeshPoint, MeshPoint>> segments, int levelIndex,
                      int decimals, double red, double green, double blue, double level);

// ---- Small geometry of the contour code ----
// b - t <= a <= b + t.
bool IsWithinTolerance(double a, double b, double t);
// Both coordinates within t of (x0, y0).
bool IsPointWithinTolerance(double x, double y, double x0, double y0, double t);
// out = (1 - t) p0 + t p1.
void LerpPoint(MeshPoint& out, double x0, double y0, double x1, double y1, double t);

// Flags of ClassifySegmentAgainstLine.
inline constexpr unsigned kSegmentAbove = 1;         // bit 0: both ends strictly on the normal's side
inline constexpr unsigned kSegmentTouchesBelow = 4;  // bit 2: one end on the line, the other below it
// Where the segment p-q lies against the line through (ax, ay) with normal (nx, ny), by the
// signed distances l (of p) and m (of q), each 0 within 1e-10 (l) or 1e-8 (m):
//   4 both on the line; 1 both on or above it (kSegmentAbove when both strictly above);
//   5 both below; else the segment crosses the line at crossing: 3 when q is on or above it,
//   2 when p is (kSegmentTouchesBelow when one end is on the line and the other below).
int ClassifySegmentAgainstLine(double ax, double ay, double nx, double ny, const MeshPoint& p, const MeshPoint& q,
                               MeshPoint& crossing, unsigned& flags);
