#pragma once
// Three-dimensional temperature bands: a member's profile swept between two mitre planes as
// three strips of quadrilaterals whose corners carry the profile's temperatures, drawn through
// a GL sink with a colour per vertex.
#include <memory>
#include <vector>

#include "geometry/Box.h"
#include "geometry/DPoint3D.h"
#include "geometry/Matrix4.h"
#include "geometry/Plane.h"
#include "geometry/ProfileTags.h"
#include "geometry/TemperatureLegend.h"


// What the three-dimensional picture is drawn into: one polygon at a time, a colour per vertex,
// and single lines (axes).
class GLSink {
 public:
  virtual ~GLSink() = default;
  virtual void BeginPolygon() = 0;
  virtual void Colour(float r, float g, float b) = 0;
  virtual void Vertex(double x, double y, double z) = 0;
  virtual void EndPolygon() = 0;
  virtual void Line(const CDPoint3D& a, const CDPoint3D& b, float r, float g, float bl) {
    (void)a, (void)b, (void)r, (void)g, (void)bl;
  }
  // Where a world point lands in the picture the sink draws, in pixels; false when the sink
  // draws into no picture (or the point lies behind the eye). The strips of a band whose points
  // lie closer together on the picture than kStripPixels are then drawn as fewer, wider
  // quadrilaterals: a profile of many thousand points across a member a few pixels wide shows
  // no more than the pixels can. (Half a pixel: the outlines drawn round each quadrilateral
  // then close any seam between bands merged differently.)
  virtual bool DrawsPicture() const { return false; }
  virtual bool ToPixels(double x, double y, double z, double& px, double& py) const {
    (void)x, (void)y, (void)z, (void)px, (void)py;
    return false;
  }
  static constexpr double kStripPixels = 0.5;
};

// A right-handed system: origin, axes X and Y, Z = X x Y. Its world-to-local matrix (rows X, Y,
// Z with the origin's offsets) and the inverse, local to world, are worked out when asked for:
// a face holds thousands of systems and draws through the axes.
class CWorkCorSys {
 public:
  CWorkCorSys() = default;
  CWorkCorSys(const CDPoint3D& origin, const CDPoint3D& x, const CDPoint3D& y);
  void Set(const CDPoint3D& origin, const CDPoint3D& x, const CDPoint3D& y) { *this = CWorkCorSys(origin, x, y); }
  void Set(const CDPoint3D& origin, const CNormal& x, const CNormal& y) { Set(origin, x.AsPoint(), y.AsPoint()); }
  CDPoint3D LocalToWorld(double x, double y, double z) const;
  CDPoint3D LocalToWorld(const CDPoint3D& p) const { return LocalToWorld(p.x, p.y, p.z); }
  void LocalToWorld(const CDPoint3D& p, double& wx, double& wy, double& wz) const {
    const CDPoint3D w = LocalToWorld(p);
    wx = w.x, wy = w.y, wz = w.z;
  }
  const CDPoint3D& Origin() const { return origin_; }
  const CDPoint3D& AxisX() const { return x_; }
  const CDPoint3D& AxisY() const { return y_; }
  const CDPoint3D& AxisZ() const { return z_; }
  CMatrix4 WorldToLocalMatrix() const;
  CMatrix4 LocalToWorldMatrix() const { return WorldToLocalMatrix().Inverse(); }
  // The axes as lines from the origin, length long: X red, Y green, Z blue.
  void DrawAxes(GLSink& sink, double length) const;

 private:
  CDPoint3D origin_, x_{1, 0, 0}, y_{0, 1, 0}, z_{0, 0, 1};
};

class CTempString;

// A member's temperature profile: its cross-section as points with temperatures, x the depth
// (perpendicular to the glass), y across the visible width, z = 0. The points fall into a head
// edge run (edge 1), the frame part (edge 0) and a tail edge run (edge 1); the frame part shares
// its two end points with the edge runs. Placed on a zone side through its coordinate system.
class CDPolyLine3DWithTemp {
 public:
  int AddPoint(const CDPoint3DWithTemp& p) {
    points.push_back(p);
    return 1;
  }
  int AddPoint(double x, double y, double z, double temperature, int edge = 0) {
    return AddPoint(CDPoint3DWithTemp{x, y, z, static_cast<float>(temperature), edge});
  }
  int GetSize() const { return static_cast<int>(points.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return points.empty(); }
  void RemoveAllPoints() { points.clear(); }
  // Points, coordinate system and stated frame width (not the edge offset).
  int CopyFrom(const CDPolyLine3DWithTemp& other);
  int Append(const CDPolyLine3DWithTemp& other);
  // std::invalid_argument on an empty profile.
  const CDPoint3DWithTemp& First() const;
  const CDPoint3DWithTemp& Last() const;
  void RemoveFirst();
  void RemoveLast();
  void Reverse();

  void GetFramePart(CDPolyLine3DWithTemp& out) const;
  void GetEdgeParts(CDPolyLine3DWithTemp& head, CDPolyLine3DWithTemp& tail) const;
  void GetTailEdge(CDPolyLine3DWithTemp& out) const;
  void GetHeadEdge(CDPolyLine3DWithTemp& out) const;
  void GetExtents(double& minX, double& minY, double& maxX, double& maxY) const;
  double RangeX() const;
  double RangeY() const;
  // Widths across the section of the head edge run, the frame part (or the stated width) and
  // the tail edge run.
  void GetWidths(double& head, double& frame, double& tail) const;
  double GetFrameWidth() const;
  void SetFrameWidth(double w) { FrameWidthOverride = w; }
  // Stretches the frame part across the section (its y) to width w, the edge runs moved with
  // the ends they meet: a frame keeps its outer end, a divider its centre line. False, with the
  // profile unchanged, for w not above 0 or a frame part without width.
  bool StretchFrameWidth(double w);
  double GetEdgeOffset() const { return EdgeOffset; }
  double GetFirstX() const { return First().x; }
  // The point of smallest y (the first on a tie); std::invalid_argument for an empty profile.
  CDPoint3DWithTemp GetLowestPoint() const;
  double GetTailEdgeY() const;

  // Subtracts (dx, dy) from every point.
  void Translate(double dx, double dy);
  void ShiftX(double d);
  void Rotate(double cx, double cy, double angle);
  void Scale(double cx, double cy, double sx, double sy);
  void MirrorX();
  // The first glass-edge point to x = 0; the frame part to y = 0 (frame) or centred on 0
  // (a divider, which has a head edge run).
  void Normalize();
  bool HasNegativeX() const;
  // The part above (CutUpper) or below (CutLower) the height at fraction of the extent across
  // the section, with a point inserted at the cut; this profile is not changed.
  void CutUpper(double fraction, CDPolyLine3DWithTemp& out) const;
  void CutLower(double fraction, CDPolyLine3DWithTemp& out) const;

  void SetLinearTemperatures(double t0, double t1);
  int ToTempString(CTempString& out) const;
  // Each point takes the mean of its temperature and the other's at the same arc fraction.
  int AverageTemperatures(const CDPolyLine3DWithTemp& other);

  void SetCoorSys(const CDPoint3D& origin, const CDPoint3D& x, const CDPoint3D& y) { sys.Set(origin, x, y); }
  const CWorkCorSys& GetCoorSys() const { return sys; }

  // Each point moved along z onto the plane, appended to out (not cleared) with its
  // temperature and edge flag 0; 1, or 0 when a point lands off any finite place (a plane
  // parallel to z).
  int ProjectOntoPlane(const CPlane& plane, CDPolyLine3DWithTemp& out) const;

  // Edges at the start mitre, at fraction1 and fraction2 of the length, at the end mitre (the
  // member runs from z = 0 to z = -length); 0 for a profile without extent across the section.
  int BuildBandEdges(double insetStart, double insetEnd, double length, double fraction1, double fraction2,
                     CDPolyLine3DWithTemp& e1, CDPolyLine3DWithTemp& e2, CDPolyLine3DWithTemp& e3,
                     CDPolyLine3DWithTemp& e4) const;

  // From the "Frame" and "Edge" flux tags of a KALDE result: 1, or 0 with the profile
  // unchanged when the tags do not describe a frame (one glass edge) or a divider (two).
  // mirror negates x after normalisation; reverse runs the divider the other way.
  int ReadFrameProfile(const ProfileTagList& tags, bool mirror);
  int ReadDividerProfile(const ProfileTagList& tags, bool reverse);
  // The length of the glass edge the readers turn a profile by (the first run of the "Edge"
  // tag, from its first to its last node); -1 when the tags have none. A run shorter than
  // kMinGlassEdgeLength gives no direction, and both readers refuse the tags.
  static double GlassEdgeLength(const ProfileTagList& tags);
  // Drops, from a profile of more than kThinAbove points, every point its neighbours already
  // give: within kThinDistance mm of the line between the points kept either side of it and
  // within kThinTemperature K of the temperature interpolated there (0.01 mm and 0.02 K: below
  // what the face's drawing and colours show). The first and last point
  // of each frame and glass-edge run, and the points of its least and greatest x and y, are
  // always kept, so its widths, depth and edge offsets stay as they were. A model's boundary
  // holds a node every few tenths of a millimetre, most of them on straight runs; every pane of
  // a face holds copies of its members' profiles, so this bounds what a face of many panes
  // holds. Returns the points dropped.
  int Thin();
  static constexpr int kThinAbove = 48;
  static constexpr double kThinDistance = 0.01, kThinTemperature = 0.02;
  static constexpr double kMinGlassEdgeLength = 1e-3;  // mm
  // The "Frame" and "Edge" tags a KALDE result of this profile holds.
  ProfileTagList ToTags() const;
  // The built-in stepped profiles.
  void MakeTestProfile(double t0, double t1, double t2, double depth, double height, double edgeLength);
  void MakeTestDividerProfile(double t0, double t1, double t2, double depth, double height, double edgeLength);
  // The two frame-like halves of a divider profile, one for each lite beside it.
  int SplitDividerProfile(CDPolyLine3DWithTemp& lower, CDPolyLine3DWithTemp& upper) const;

  std::vector<CDPoint3DWithTemp> points;
  double FrameWidthOverride = 0;
  double EdgeOffset = 0;
  CWorkCorSys sys;

 private:
  void Cut(double fraction, bool upper, CDPolyLine3DWithTemp& out) const;
};

// The four side profiles of a rectangular zone: left, right, bottom, top.
struct SideProfileSet {
  enum { kLeft, kRight, kBottom, kTop };
  SideProfileSet() = default;
  // Copies of the four profiles, each whole (its edge offset too).
  SideProfileSet(const CDPolyLine3DWithTemp& left, const CDPolyLine3DWithTemp& right,
                 const CDPolyLine3DWithTemp& bottom, const CDPolyLine3DWithTemp& top)
      : profile{left, right, bottom, top} {}
  CDPolyLine3DWithTemp profile[4];
  // Copies all four profiles of other (points, coordinate system and width override); 1 only
  // when all four copies succeed.
  int Assign(const SideProfileSet& other) {
    int ok = 1;
    for (int i = 0; i < 4; ++i) ok &= profile[i].CopyFrom(other.profile[i]) == 1 ? 1 : 0;
    return ok;
  }
  // corners: bottom-left, bottom-right, top-right, top-left, z at each side's depth.
  void SetSideCoorSystems(const CDPoint3D (&corners)[4]);
  void GetWidths(double (&head)[4], double (&frame)[4], double (&tail)[4]) const;
  // Depths in the order bottom, right, top, left.
  void GetSideDepths(double (&out)[4]) const;
  void NormalizeAll();
};

class CDPolygon3D {
 public:
  std::vector<CDPoint3DWithTemp> points;
  // Appends the points' coordinates and temperatures with edge flag 0.
  int AddPoints(const CDPoint3DWithTemp* pts, int n);
  CBox GetBoundingBox() const;
  // Every vertex in one flat colour (0..1).
  void DrawFlat(GLSink& sink, float r, float g, float b) const;
  void Draw(GLSink& sink, const TemperatureLegend& scale, const CWorkCorSys& sys, bool clamp) const;
};

class CDPolygon3DSet {
 public:
  // Quadrilateral i is (a[i], b[i], b[i+1], a[i+1]).
  int AddStrip(const CDPolyLine3DWithTemp& a, const CDPolyLine3DWithTemp& b);
  // The same strip over lines of n points kept in store (from index a and from index b), which
  // other sets may share: a band's patches hold each of its edge lines once. Into a set that
  // holds nothing yet; else the lines are copied as by AddStrip.
  int AddSharedStrip(const std::shared_ptr<const std::vector<CDPoint3DWithTemp>>& store, size_t a, size_t b, size_t n);
  // A new polygon of n points appended to the set.
  int AddPolygon(const CDPoint3DWithTemp* pts, int n);
  CBox GetBoundingBox() const;
  int GetSize() const { return static_cast<int>(polygons_); }
  // A copy of polygon i (std::out_of_range past the last).
  CDPolygon3D At(int i) const;
  // Point i of the first polygon, its last point past the end.
  CDPoint3DWithTemp GetVertex(int i) const;
  void Draw(GLSink& sink, const TemperatureLegend& scale, const CWorkCorSys& sys, bool clamp) const;

 private:
  // The points one run after the other: a strip keeps its two lines (the first n points, then
  // the second n), from which its n - 1 quadrilaterals are read; any other polygon keeps its
  // own points. A band holds hundreds of quadrilaterals per zone, whose corners this stores
  // once instead of up to four times.
  struct Run {
    // A strip's lines start at first and second (second = first + count / 2 unless shared).
    size_t first = 0, count = 0, second = 0;
    bool strip = false;
    size_t Polygons() const { return strip ? count / 2 - 1 : 1; }
  };
  // The points of polygon j of run r, in order; their number.
  size_t PolygonPoints(const Run& r, size_t j, const CDPoint3DWithTemp* (&out)[4]) const;
  template <typename F>
  void ForEachPolygon(F&& f) const;
  // The points, shared with the other patches of a band when they came from AddSharedStrip;
  // copied before this set adds to them.
  const std::vector<CDPoint3DWithTemp>& Points() const { return *store_; }
  std::vector<CDPoint3DWithTemp>& WritablePoints();
  std::shared_ptr<const std::vector<CDPoint3DWithTemp>> store_ = std::make_shared<std::vector<CDPoint3DWithTemp>>();
  std::vector<Run> runs_;
  size_t polygons_ = 0;
};

using CDNonuniformTempPatch3D = CDPolygon3DSet;

class CDNonuniformTempBand3D {
 public:
  int BuildPatches(const CDPolyLine3DWithTemp& e1, const CDPolyLine3DWithTemp& e2, const CDPolyLine3DWithTemp& e3,
                   const CDPolyLine3DWithTemp& e4);
  void SetCoorSys(const CWorkCorSys& sys) { sys_ = sys; }
  const CWorkCorSys& CoorSys() const { return sys_; }
  void Draw(GLSink& sink, const TemperatureLegend& scale, bool clamp) const;
  // The first profile point on the start plane and on the end plane.
  void GetEndPoints(CDPoint3D& first, CDPoint3D& last) const;
  int QuadCount() const { return start.GetSize() + middle.GetSize() + end.GetSize(); }
  CDNonuniformTempPatch3D start, middle, end;

 private:
  CWorkCorSys sys_;
};

// The system in which local point a lies on world point b, with axes na and nb.
CWorkCorSys PositionSystem(const CDPoint3D& a, const CDPoint3D& b, const CDPoint3D& na, const CDPoint3D& nb);

// Bands of several members, owned, in order.
class CDNonuniformTempBand3DSet {
 public:
  CDNonuniformTempBand3D& Add() { return *bands_.emplace_back(std::make_unique<CDNonuniformTempBand3D>()); }
  int GetSize() const { return static_cast<int>(bands_.size()); }
  CDNonuniformTempBand3D& At(int i) { return *bands_.at(static_cast<size_t>(i)); }
  const CDNonuniformTempBand3D& At(int i) const { return *bands_.at(static_cast<size_t>(i)); }
  void RemoveAll() { bands_.clear(); }
  void Draw(GLSink& sink, const TemperatureLegend& scale, bool clamp) const {
    for (const auto& b : bands_) b->Draw(sink, scale, clamp);
  }

 private:
  std::vector<std::unique_ptr<CDNonuniformTempBand3D>> bands_;
};
