#pragma once
// Three-dimensional temperature bands: a member's profile swept between two mitre planes as
// three strips of quadrilaterals whose corners carry the profile's temperatures, drawn through
// a GL sink with a colour per vertex.
#include <memory>
#include <vector>

#include "geometry/TemperatureLegend.h"

struct CDPoint3D {
  double x = 0, y = 0, z = 0;
};

struct CDPoint3DWithTemp {
  double x = 0, y = 0, z = 0;
  double temperature = 0;
  int edge = 0;
};

// What the three-dimensional picture is drawn into: one polygon at a time, a colour per vertex.
class GLSink {
 public:
  virtual ~GLSink() = default;
  virtual void BeginPolygon() = 0;
  virtual void Colour(float r, float g, float b) = 0;
  virtual void Vertex(double x, double y, double z) = 0;
  virtual void EndPolygon() = 0;
};

// A right-handed system: origin, axes X and Y, Z = X x Y.
class CWorkCorSys {
 public:
  CWorkCorSys() = default;
  CWorkCorSys(const CDPoint3D& origin, const CDPoint3D& x, const CDPoint3D& y);
  CDPoint3D LocalToWorld(double x, double y, double z) const;
  const CDPoint3D& Origin() const { return origin_; }

 private:
  CDPoint3D origin_, x_{1, 0, 0}, y_{0, 1, 0}, z_{0, 0, 1};
};

// A point list with temperatures: a member's profile across its section (x, y), z along it.
class CDPolyLine3DWithTemp {
 public:
  void AddPoint(const CDPoint3DWithTemp& p) { points.push_back(p); }
  int GetSize() const { return static_cast<int>(points.size()); }
  double RangeY() const;
  // Edges at the start mitre, at fraction1 and fraction2 of the length, at the end mitre (the
  // member runs from z = 0 to z = -length); 0 for a profile without extent across the section.
  int BuildBandEdges(double insetStart, double insetEnd, double length, double fraction1, double fraction2,
                     CDPolyLine3DWithTemp& e1, CDPolyLine3DWithTemp& e2, CDPolyLine3DWithTemp& e3,
                     CDPolyLine3DWithTemp& e4) const;
  std::vector<CDPoint3DWithTemp> points;
};

class CDPolygon3D {
 public:
  std::vector<CDPoint3DWithTemp> points;
  void Draw(GLSink& sink, const TemperatureLegend& scale, const CWorkCorSys& sys, bool clamp) const;
};

class CDPolygon3DSet {
 public:
  // Quadrilateral i is (a[i], b[i], b[i+1], a[i+1]).
  int AddStrip(const CDPolyLine3DWithTemp& a, const CDPolyLine3DWithTemp& b);
  int GetSize() const { return static_cast<int>(polygons_.size()); }
  const CDPolygon3D& At(int i) const { return *polygons_.at(static_cast<size_t>(i)); }
  // Point i of the first polygon, its last point past the end.
  CDPoint3DWithTemp GetVertex(int i) const;
  void Draw(GLSink& sink, const TemperatureLegend& scale, const CWorkCorSys& sys, bool clamp) const;

 private:
  std::vector<std::unique_ptr<CDPolygon3D>> polygons_;
};

using CDNonuniformTempPatch3D = CDPolygon3DSet;

class CDNonuniformTempBand3D {
 public:
  int BuildPatches(const CDPolyLine3DWithTemp& e1, const CDPolyLine3DWithTemp& e2, const CDPolyLine3DWithTemp& e3,
                   const CDPolyLine3DWithTemp& e4);
  void SetCoorSys(const CWorkCorSys& sys) { sys_ = sys; }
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
