#pragma once
// The camera of the three-dimensional window view as plain matrix code: the projection sizes
// derived from the model size and the zoom limits, the look-at camera, the model transformation
// (rotation about a pivot, translation, dolly) and the mouse rules that zoom, rotate and pan by
// drag. Matrices are 4 x 4 in the graphics library's column order; A * B lets B act first.
#include <array>

#include "geometry/SingleSurfaceWindow.h"

using GLMatrix = std::array<double, 16>;

namespace viewmath {
GLMatrix Identity();
GLMatrix Multiply(const GLMatrix& a, const GLMatrix& b);
GLMatrix Translation(double x, double y, double z);
// A turn by angle degrees about axis (normalised here), right-handed.
GLMatrix Rotation(double angleDegrees, const CDPoint3D& axis);
GLMatrix LookAt(const CDPoint3D& eye, const CDPoint3D& target, const CDPoint3D& up);
GLMatrix Frustum(double left, double right, double bottom, double top, double nearZ, double farZ);
// False when the matrix is singular.
bool Invert(const GLMatrix& m, GLMatrix& out);
// The homogeneous column (x, y, z, 1) times m, divided by its fourth component.
CDPoint3D TransformPoint(const GLMatrix& m, const CDPoint3D& p);
CDPoint3D Unit(const CDPoint3D& v);
CDPoint3D Cross(const CDPoint3D& a, const CDPoint3D& b);
// Object point to window (x, y from the viewport's lower-left corner, depth 0..1) and back;
// false when the point lies in the eye plane or the matrices are singular.
bool Project(const CDPoint3D& p, const GLMatrix& modelView, const GLMatrix& projection,
             const std::array<int, 4>& viewport, CDPoint3D& window);
bool Unproject(const CDPoint3D& window, const GLMatrix& modelView, const GLMatrix& projection,
               const std::array<int, 4>& viewport, CDPoint3D& p);
}  // namespace viewmath

// Model size a, margin b, near distance c and the frustum derived from them.
class CProjection {
 public:
  CProjection();
  void SetModelSize(double a);
  void ComputeCameraSizes();
  void SetFrustumByAspect(double width, double height);
  GLMatrix Matrix() const;
  // The projection matrix := the frustum of the stored planes, near c and far farZ.
  void Apply(GLMatrix& projection) const { projection = Matrix(); }
  double GetZoomRange() const { return maxZoom - minZoom; }
  double GetDollyForZoom(double zoom) const;
  double GetMaxZoom() const { return maxZoom; }
  double GetMinZoom() const { return minZoom; }
  double GetMargin() const { return b; }
  double GetNear() const { return c; }

  double maxZoom = 5.0, minZoom = 0.03;
  double a = 400, b = 20, c = 40, h = 0, eyeDistance = 0, farTerm = 0;
  double left = 0, right = 0, bottom = 0, top = 0, farZ = 0;
  // The frustum planes' share of h: 1 for the default camera; a fitted camera narrows its field
  // so that the fitted box fills the picture (the eye keeps its place, and the perspective).
  double fill = 1.0;
};

class CViewTrans {
 public:
  void Set(const CDPoint3D& target, const CDPoint3D& toEye, const CDPoint3D& up, double distance);
  GLMatrix Matrix() const;
  // The model-view matrix := look-at(target + toEye * eyeDistance, target, up).
  void Apply(GLMatrix& modelView) const { modelView = Matrix(); }

  double eyeDistance = 0;
  CDPoint3D up{0, 1, 0}, toEye{0, 0, 1}, target;
};

class CModelTrans {
 public:
  // R and T identity, V the camera's matrix, both centres c.
  void Reset(const GLMatrix& view, const CDPoint3D& centre);
  void Rotate(const CDPoint3D& axis, double angleDegrees);
  void Translate(double dx, double dy, double dz);
  // Moves along direction and keeps the result as the translation the resets return to.
  void Dolly(const CDPoint3D& direction, double distance);
  // The same without keeping it.
  void DollyBy(const CDPoint3D& direction, double distance);
  void ResetRotation();
  const GLMatrix& GetRotation() const { return R; }
  const GLMatrix& GetTranslation() const { return T; }
  // V * T * R.
  GLMatrix ModelView() const;

  CDPoint3D savedCentre, pivot;
  GLMatrix R = viewmath::Identity(), T = viewmath::Identity(), savedT = viewmath::Identity(), V = viewmath::Identity();
};

// The camera state of the view: mouse mode, drag point, zoom factor and the three records.
// Window points have y counted upwards from the picture's bottom edge unless said otherwise.
class ViewCamera {
 public:
  enum MouseMode { kZoom = 0, kRotate = 1, kPan = 2 };

  // Target (300, 225, 0), model size 400, zoom 0.8, the frustum for a w x h picture.
  void SetDefaultCamera(int width, int height);
  // Centres the camera on the box and dollies it to zoom 0.8, then narrows the field so that
  // the box's front face fills the picture: its width or height, whichever limits, takes 1/1.1
  // of the picture's. A resized picture keeps it filling; zoom, turns and pans act from there.
  void FitModel(const CBox& box);
  void OnResize(int width, int height);
  // The field's share of the default (CProjection::fill) that makes the fitted box fill a
  // width x height picture at zoom 0.8; 1 before any fit.
  double FitFill(int width, int height) const;
  void SetViewport(int x, int y, int width, int height) { viewport_ = {x, y, width, height}; }

  int SetMouseMode(int mode) { return mouseMode_ = mode; }
  int MouseMode() const { return mouseMode_; }
  void BeginDrag() { dragging_ = true; }
  void ClearStateFlag() { dragging_ = false; }
  bool IsDragging() const { return dragging_; }
  // y counted downwards, as the mouse gives it.
  void SetDragStart(int x, int y) { dragX_ = x, dragY_ = clientHeight_ - y; }
  int DragX() const { return dragX_; }
  int DragY() const { return dragY_; }

  // One drag step to (x, y), y counted downwards; false when nothing changed.
  bool OnMouseDrag(int x, int y);
  bool RotateByDrag(int x, int y);
  bool ZoomByDrag(int x, int y);
  bool ZoomByWheel(bool up);
  void PanTo(int x, int y);
  void PanX(int dx);
  void PanY(int dy);
  void ResetView();
  // The model turned from its start by yaw degrees about the vertical axis, then pitch degrees
  // about the horizontal one (the view's scroll bars).
  void SetViewAngles(double yawDegrees, double pitchDegrees);

  CDPoint3D UnprojectPoint(double x, double y, double depth) const;
  double GetTargetDepth() const;
  CDPoint3D GetPanVector(int x1, int y1, int x2, int y2) const;
  CDPoint3D GetRotationAxis(int x1, int y1, int x2, int y2) const;
  // False for a point in the eye plane.
  bool ProjectPoint(const CDPoint3D& p, CDPoint3D& window) const;

  GLMatrix ModelView() const { return modelView_; }
  GLMatrix ProjectionMatrix() const { return projection_; }
  const std::array<int, 4>& Viewport() const { return viewport_; }
  double Zoom() const { return zoom_; }
  double DollyDistance() const { return dolly_; }
  const CProjection& Projection() const { return proj_; }
  const CModelTrans& ModelTransform() const { return model_; }
  const CDPoint3D& Target() const { return target_; }

 private:
  // The zoom rule for a distance of d pixels (or the wheel's step).
  bool ZoomBy(double d);
  void ApplyModelView() { modelView_ = model_.ModelView(); }

  int mouseMode_ = kRotate;
  bool dragging_ = false;
  int dragX_ = 0, dragY_ = 0;
  int zoomSensitivity_ = 10000;
  double zoom_ = 0.8, dolly_ = 0;
  CDPoint3D viewDirection_{0, 0, -1};
  CDPoint3D target_;
  int clientWidth_ = 0, clientHeight_ = 0;
  std::array<int, 4> viewport_{0, 0, 0, 0};
  CBox fitBox_;
  CProjection proj_;
  CViewTrans view_;
  CModelTrans model_;
  GLMatrix modelView_ = viewmath::Identity(), projection_ = viewmath::Identity();
};
