#pragma once
// A four-sided temperature region prepared for the two-dimensional temperature picture: its
// corners in a local frame whose x axis runs along the first side, the temperature profiles of
// its left (corners 0-3) and right (corners 1-2) boundaries, drawn as a gradient of scan lines
// or filled in one colour.
#include "geometry/DPolygon.h"
#include "geometry/TempString.h"
#include "geometry/TemperatureLegend.h"
#include "geometry/Transform2D.h"

class CRenderPolygon {
 public:
  CRenderPolygon() = default;
  virtual ~CRenderPolygon() = default;
  // Corners in window coordinates (millimetres, y up); false for a degenerate first side. The
  // two profiles are copied, so the polygon never refers to strings its caller may free; the
  // pixel lengths are read from the linked view, when there is one.
  bool SetUp(const CDPoint (&corners)[4], const CTempString& left, const CTempString& right);
  bool IsSetUp() const { return ready_; }
  // The world-to-view transform and the colour scale the polygon is drawn through; the world
  // lengths of one pixel in x and y are taken from the transform.
  void SetViewLinks(const CTransWorldToView* view, const TemperatureLegend* scale);
  const CTransWorldToView* ViewLink() const { return viewObject; }
  const TemperatureLegend* ScaleLink() const { return scaleObject; }
  double PixelWidth() const { return pixelWidth; }
  double PixelHeight() const { return pixelHeight; }
  double RightHeight() const { return rightHeight; }
  const CDPoint& LocalCorner(int i) const { return corners_[i]; }
  const CStrLine& LeftLine() const { return leftLine; }
  const CStrLine& RightLine() const { return rightLine; }
  const CLocalCoorSys& LocalSystem() const { return localSystem; }
  const CTempString& LeftProfile() const { return leftProfile; }
  const CTempString& RightProfile() const { return rightProfile; }
  // Scan lines of the local frame, one pixel apart, clipped by the left and right lines and cut
  // into pieces at most one pixel long; the cells between neighbouring lines are filled in the
  // blend of the left and right profiles at their middle, so the zone is covered up to its
  // sides. The pixel lengths are those read at set-up when drawn through the linked view.
  void DrawTempLines(FacePainter& painter, const CTransWorldToView& view, const TemperatureLegend& scale) const;
  // The rectangle of corners 0 and 2, one pixel larger to the right and bottom, in the colour
  // of the left profile's last temperature.
  void FillUniform(FacePainter& painter, const CTransWorldToView& view, const TemperatureLegend& scale) const;

 private:
  CDPoint ToWorld(double x, double y) const { return localSystem.MapForward({x, y}); }

  bool ready_ = false;
  CDPoint world_[4];
  // The four corners in the local frame.
  CDPoint corners_[4];
  double rightHeight = 0;
  CTempString leftProfile, rightProfile;
  double pixelWidth = 0, pixelHeight = 0;
  // Through local corners 0 and 3, and through 1 and 2.
  CStrLine leftLine, rightLine;
  CLocalCoorSys localSystem;
  const CTransWorldToView* viewObject = nullptr;
  const TemperatureLegend* scaleObject = nullptr;
};
