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
  // Corners in window coordinates (millimetres, y up); false for a degenerate first side.
  bool SetUp(const CDPoint (&corners)[4], const CTempString& left, const CTempString& right);
  bool IsSetUp() const { return ready_; }
  // The world-to-view transform and the colour scale the polygon is drawn through; the world
  // lengths of one pixel in x and y are taken from the transform.
  void SetViewLinks(const CTransWorldToView* view, const TemperatureLegend* scale);
  const CTransWorldToView* ViewLink() const { return view_; }
  const TemperatureLegend* ScaleLink() const { return scale_; }
  double PixelWidth() const { return pixelWidth_; }
  double PixelHeight() const { return pixelHeight_; }
  double RightHeight() const { return rightHeight_; }
  // Scan lines of the local frame, one pixel apart, cut into pieces at most one pixel long;
  // the cells between neighbouring lines are filled in the blend of the left and right
  // profiles at their middle, so the zone is covered up to its sides.
  void DrawTempLines(FacePainter& painter, const CTransWorldToView& view, const TemperatureLegend& scale) const;
  // The rectangle of corners 0 and 2, one pixel larger to the right and bottom, in the colour
  // of the left profile's last temperature.
  void FillUniform(FacePainter& painter, const CTransWorldToView& view, const TemperatureLegend& scale) const;

 private:
  CDPoint ToWorld(double x, double y) const { return {origin_.x + x * u_.x - y * u_.y, origin_.y + x * u_.y + y * u_.x}; }

  bool ready_ = false;
  CDPoint origin_, u_{1, 0};
  CDPoint world_[4];
  CDPoint local_[4];
  double rightHeight_ = 0;
  CTempString left_, right_;
  const CTransWorldToView* view_ = nullptr;
  const TemperatureLegend* scale_ = nullptr;
  double pixelWidth_ = 0, pixelHeight_ = 0;
};
