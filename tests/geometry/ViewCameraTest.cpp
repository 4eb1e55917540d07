// The view's camera as plain matrices: the default and fitted camera sizes, projection and
// unprojection, and the zoom, rotate and pan rules of a drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/ViewCamera.h"

namespace {

using namespace viewmath;

CBox Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  CBox b;
  b.Extend(CDPoint3D{x0, y0, z0});
  b.Extend(CDPoint3D{x1, y1, z1});
  return b;
}

double Distance(const CDPoint3D& a, const CDPoint3D& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The eye in model coordinates: the model-view's inverse applied to the origin.
CDPoint3D Eye(const ViewCamera& cam) {
  GLMatrix inv;
  EXPECT_TRUE(Invert(cam.ModelView(), inv));
  return TransformPoint(inv, {0, 0, 0});
}

TEST(ViewCamera, DefaultCameraNumbers) {
  ViewCamera cam;
  cam.SetDefaultCamera(400, 300);
  const CProjection& p = cam.Projection();
  EXPECT_NEAR(p.h, 160.0 / 23.0, 1e-12);
  EXPECT_DOUBLE_EQ(p.eyeDistance, 460);
  EXPECT_NEAR(p.farTerm, 76666.6667, 1e-3);
  EXPECT_NEAR(p.farZ, 77086.6667, 1e-3);
  EXPECT_NEAR(cam.DollyDistance(), 2415, 1e-9);
  EXPECT_NEAR(Distance(Eye(cam), {300, 225, 0}), 2875, 1e-6);
  EXPECT_NEAR(p.GetZoomRange(), 4.97, 1e-12);
  // Wider than high: the frustum widens sideways; higher than wide: it stretches upwards.
  EXPECT_NEAR(p.top, p.h, 1e-12);
  EXPECT_NEAR(p.right, p.h * 400 / 300, 1e-12);
  cam.OnResize(300, 400);
  EXPECT_NEAR(cam.Projection().right, p.h, 1e-12);
  EXPECT_NEAR(cam.Projection().top, p.h * 400 / 300, 1e-12);
  EXPECT_EQ(cam.Viewport(), (std::array<int, 4>{0, 0, 300, 400}));
  // The target projects to the picture's centre.
  CDPoint3D w;
  ASSERT_TRUE(cam.ProjectPoint({300, 225, 0}, w));
  EXPECT_NEAR(w.x, 150, 1e-9);
  EXPECT_NEAR(w.y, 200, 1e-9);
}

TEST(ViewCamera, FitShowsEveryCornerOfTheBox) {
  struct Case {
    CBox box;
    int w, h;
  };
  const Case cases[] = {
      {Box(0, 0, 0, 600, 450, 55), 400, 300},     {Box(0, 0, -90, 2000, 1500, 0), 640, 200},
      {Box(0, 0, 0, 500, 2400, 120), 300, 500},   {Box(-10, -10, -10, 10, 10, 10), 100, 100},
      {Box(0, 0, 0, 3000, 300, 70), 200, 600},
  };
  for (const Case& c : cases) {
    ViewCamera cam;
    cam.SetDefaultCamera(c.w, c.h);
    cam.FitModel(c.box);
    const double dx = c.box.max.x - c.box.min.x, dy = c.box.max.y - c.box.min.y, dz = c.box.max.z - c.box.min.z;
    const double a = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
    EXPECT_NEAR(Distance(Eye(cam), cam.Target()), 7.1875 * a, 1e-6 * a);
    double left = c.w, right = 0, bottom = c.h, top = 0;
    for (int k = 0; k < 8; ++k) {
      const CDPoint3D p{k & 1 ? c.box.max.x : c.box.min.x, k & 2 ? c.box.max.y : c.box.min.y,
                        k & 4 ? c.box.max.z : c.box.min.z};
      CDPoint3D win;
      ASSERT_TRUE(cam.ProjectPoint(p, win));
      EXPECT_GT(win.x, 0) << k;
      EXPECT_LT(win.x, c.w) << k;
      EXPECT_GT(win.y, 0) << k;
      EXPECT_LT(win.y, c.h) << k;
      EXPECT_GT(win.z, 0) << k;
      EXPECT_LT(win.z, 1) << k;
      // And back.
      const CDPoint3D back = cam.UnprojectPoint(win.x, win.y, win.z);
      EXPECT_NEAR(Distance(back, p), 0, 1e-6 * a) << k;
      left = std::min(left, win.x), right = std::max(right, win.x);
      bottom = std::min(bottom, win.y), top = std::max(top, win.y);
    }
    // And the box fills the picture: along the side that limits it, its front face takes 1/1.1
    // of the picture, in the middle.
    const double fill = std::max((right - left) / c.w, (top - bottom) / c.h);
    EXPECT_NEAR(fill, 1 / 1.1, 1e-9) << c.w << " x " << c.h;
    EXPECT_NEAR((left + right) / 2, c.w / 2.0, 1e-6);
    EXPECT_NEAR((bottom + top) / 2, c.h / 2.0, 1e-6);
  }
  // A flat 2000 x 1500 window is seen from 8984.375 mm, within the default far distance.
  ViewCamera cam;
  cam.SetDefaultCamera(400, 300);
  cam.FitModel(Box(0, 0, 0, 2000, 1500, 0));
  EXPECT_NEAR(Distance(Eye(cam), {1000, 750, 0}), 8984.375, 1e-6);
  EXPECT_LT(8984.375, 77086.67);
}

// A window wider than high in a wide, low picture (the stacked panel's) fills its height; the
// resized picture keeps it filling, whatever the user did with the zoom; Reset goes back to the
// fit's zoom 0.8.
TEST(ViewCamera, TheFitFollowsThePicture) {
  const CBox box = Box(0, 0, -60, 1600, 1200, 0);
  // Width and height of the box's front face on the screen, in pixels.
  const auto shown = [](const ViewCamera& cam) {
    CDPoint3D a, b;
    EXPECT_TRUE(cam.ProjectPoint({0, 0, 0}, a));
    EXPECT_TRUE(cam.ProjectPoint({1600, 1200, 0}, b));
    return std::pair{b.x - a.x, b.y - a.y};
  };
  ViewCamera cam;
  cam.SetDefaultCamera(700, 260);
  cam.FitModel(box);
  EXPECT_NEAR(shown(cam).second, 260 / 1.1, 1e-6);
  EXPECT_NEAR(shown(cam).first, 260 / 1.1 * 1600 / 1200, 1e-6);
  // Narrower than the face's own proportions: its width limits.
  cam.OnResize(300, 500);
  EXPECT_NEAR(shown(cam).first, 300 / 1.1, 1e-6);
  EXPECT_NEAR(cam.Projection().fill, cam.FitFill(300, 500), 1e-12);
  // Zoomed in by the user, the face grows, and keeps its size to the fit's when the picture is
  // resized (the field follows the picture, the distance stays the user's).
  ASSERT_TRUE(cam.ZoomByWheel(true));
  const double grown = shown(cam).first / (300 / 1.1);
  EXPECT_GT(grown, 1.2);
  cam.OnResize(700, 260);
  EXPECT_NEAR(shown(cam).second, 260 / 1.1 * grown, 1e-6);
  cam.ResetView();
  EXPECT_DOUBLE_EQ(cam.Zoom(), 0.8);
  EXPECT_NEAR(shown(cam).second, 260 / 1.1, 1e-6);
  // A new default camera forgets the fit.
  cam.SetDefaultCamera(400, 300);
  EXPECT_EQ(cam.Projection().fill, 1.0);
  EXPECT_NEAR(cam.Projection().top, cam.Projection().h, 1e-12);
}

TEST(ViewCamera, UnprojectUndoesProjectAfterRotationAndPan) {
  ViewCamera cam;
  cam.SetDefaultCamera(500, 400);
  cam.FitModel(Box(0, 0, 0, 1200, 1500, 80));
  cam.SetDragStart(250, 200);
  cam.OnMouseDrag(300, 170);
  cam.SetMouseMode(ViewCamera::kPan);
  cam.OnMouseDrag(280, 240);
  for (const CDPoint3D p : {CDPoint3D{0, 0, 0}, CDPoint3D{1200, 1500, 80}, CDPoint3D{37.5, 900, -20}}) {
    CDPoint3D w;
    ASSERT_TRUE(cam.ProjectPoint(p, w));
    EXPECT_NEAR(Distance(cam.UnprojectPoint(w.x, w.y, w.z), p), 0, 1e-6);
  }
}

TEST(ViewCamera, ZoomTable) {
  // Drag of 100 px upwards-distance (y' 300 -> 200) at 0.8.
  {
    ViewCamera cam;
    cam.SetDefaultCamera(400, 400);
    cam.SetMouseMode(ViewCamera::kZoom);
    cam.SetDragStart(10, 400 - 300);
    const double before = Distance(Eye(cam), cam.Target());
    EXPECT_TRUE(cam.OnMouseDrag(10, 400 - 200));
    EXPECT_NEAR(cam.Zoom(), 0.8994, 1e-12);
    EXPECT_EQ(cam.DragY(), 200);
    // A larger zoom brings the model nearer: a*c/(h*zoom) from the eye.
    const CProjection& p = cam.Projection();
    EXPECT_LT(Distance(Eye(cam), cam.Target()), before);
    EXPECT_NEAR(Distance(Eye(cam), cam.Target()), p.a * p.c / (p.h * 0.8994), 1e-6);
  }
  // Wheel: 0.8 -> 1.0982 -> 1.6946 (factor 2 above 1).
  {
    ViewCamera cam;
    cam.SetDefaultCamera(400, 400);
    EXPECT_TRUE(cam.ZoomByWheel(true));
    EXPECT_NEAR(cam.Zoom(), 1.0982, 1e-12);
    EXPECT_TRUE(cam.ZoomByWheel(true));
    EXPECT_NEAR(cam.Zoom(), 1.6946, 1e-12);
    // The same drag at 1.6946 (inside 1..2) changes the zoom by 0.1988.
    cam.SetMouseMode(ViewCamera::kZoom);
    cam.SetDragStart(0, 400 - 300);
    EXPECT_TRUE(cam.OnMouseDrag(0, 400 - 200));
    EXPECT_NEAR(cam.Zoom(), 1.6946 + 0.1988, 1e-12);
  }
  // Steps that leave 0.03 .. 5 are ignored, and the drag point stays.
  {
    ViewCamera cam;
    cam.SetDefaultCamera(400, 400);
    for (int k = 0; k < 5; ++k) cam.ZoomByWheel(false);  // 0.8 -> 0.5018 -> 0.2036 -> ignored
    EXPECT_NEAR(cam.Zoom(), 0.2036, 1e-12);
    const GLMatrix before = cam.ModelView();
    EXPECT_FALSE(cam.ZoomByWheel(false));
    EXPECT_EQ(cam.ModelView(), before);
  }
  {
    ViewCamera cam;
    cam.SetDefaultCamera(400, 400);
    while (cam.Zoom() < 4.5 && cam.ZoomByWheel(true)) {
    }
    const double z = cam.Zoom();
    ASSERT_GT(z, 4);
    cam.SetMouseMode(ViewCamera::kZoom);
    cam.SetDragStart(5, 400 - 300);
    // 5 * 0.0994 * d/100 beyond 5.0 is ignored.
    const int d = static_cast<int>(std::ceil((5.0 - z) / (5 * 0.000994))) + 1;
    EXPECT_FALSE(cam.OnMouseDrag(5, 400 - 300 + d));
    EXPECT_EQ(cam.Zoom(), z);
    EXPECT_EQ(cam.DragY(), 300);
  }
}

TEST(ViewCamera, RotateAndPanByDrag) {
  ViewCamera cam;
  cam.SetDefaultCamera(400, 300);
  cam.FitModel(Box(0, 0, 0, 600, 450, 0));
  const GLMatrix fitted = cam.ModelView();
  cam.SetDragStart(100, 300 - 150);
  // A step to the drag point itself changes nothing in any mode.
  for (int mode : {0, 1, 2, 3}) {
    cam.SetMouseMode(mode);
    EXPECT_FALSE(cam.OnMouseDrag(100, 150));
    EXPECT_EQ(cam.ModelView(), fitted);
  }
  // Ten pixels to the right in rotate mode: one degree about y through the pivot.
  cam.SetMouseMode(ViewCamera::kRotate);
  EXPECT_TRUE(cam.OnMouseDrag(110, 150));
  const GLMatrix expected = Multiply(Translation(300, 225, 0), Multiply(Rotation(1, {0, 1, 0}), Translation(-300, -225, 0)));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(cam.ModelTransform().GetRotation()[i], expected[i], 1e-12) << i;
  // The pivot stays where it was on the screen.
  CDPoint3D w;
  ASSERT_TRUE(cam.ProjectPoint({300, 225, 0}, w));
  EXPECT_NEAR(w.x, 200, 1e-9);
  EXPECT_NEAR(w.y, 150, 1e-9);
  cam.ResetView();
  EXPECT_EQ(cam.ModelView(), fitted);

  // Panning moves the target's picture with the mouse.
  cam.SetMouseMode(ViewCamera::kPan);
  cam.SetDragStart(200, 150);
  EXPECT_TRUE(cam.OnMouseDrag(230, 150 - 20));
  ASSERT_TRUE(cam.ProjectPoint({300, 225, 0}, w));
  EXPECT_NEAR(w.x, 230, 1e-6);
  EXPECT_NEAR(w.y, 170, 1e-6);
  EXPECT_EQ(cam.DragX(), 230);
  EXPECT_EQ(cam.DragY(), 170);
  cam.ResetView();
  EXPECT_EQ(cam.ModelView(), fitted);
  EXPECT_DOUBLE_EQ(cam.Zoom(), 0.8);

  // A horizontal drag turns about the screen's vertical: the model's y axis when unrotated.
  const CDPoint3D axis = cam.GetRotationAxis(100, 100, 140, 100);
  EXPECT_NEAR(axis.x, 0, 1e-9);
  EXPECT_NEAR(axis.y, 1, 1e-9);
  EXPECT_NEAR(axis.z, 0, 1e-9);
}

}  // namespace

// The look-at camera and the projection set their matrices: the eye comes to the origin and the
// target straight ahead at the eye distance; the corners of the near plane's window come to the
// edges of the picture, and the far plane to depth 1.
TEST(ViewCamera, CameraAndProjectionSetTheirMatrices) {
  CViewTrans camera;
  camera.Set({300, 225, 0}, {0, 0, 1}, {0, 1, 0}, 460);
  GLMatrix modelView{};
  camera.Apply(modelView);
  const CDPoint3D eye = TransformPoint(modelView, {300, 225, 460}), target = TransformPoint(modelView, {300, 225, 0});
  EXPECT_LT(Distance(eye, {0, 0, 0}), 1e-9);
  EXPECT_LT(Distance(target, {0, 0, -460}), 1e-9);
  EXPECT_LT(Distance(TransformPoint(modelView, {300, 325, 0}), {0, 100, -460}), 1e-9);  // up stays up

  CProjection projection;
  projection.SetModelSize(400);
  projection.ComputeCameraSizes();
  const struct {
    double w, h;
  } pictures[] = {{800, 600}, {300, 600}, {500, 500}};
  for (const auto& p : pictures) {
    projection.SetFrustumByAspect(p.w, p.h);
    GLMatrix m{};
    projection.Apply(m);
    const double c = projection.GetNear();
    const CDPoint3D rightTop = TransformPoint(m, {projection.right, projection.top, -c});
    const CDPoint3D leftBottom = TransformPoint(m, {projection.left, projection.bottom, -c});
    EXPECT_NEAR(rightTop.x, 1, 1e-9) << p.w << "x" << p.h;
    EXPECT_NEAR(rightTop.y, 1, 1e-9);
    EXPECT_NEAR(rightTop.z, -1, 1e-9);
    EXPECT_NEAR(leftBottom.x, -1, 1e-9);
    EXPECT_NEAR(leftBottom.y, -1, 1e-9);
    EXPECT_NEAR(TransformPoint(m, {0, 0, -projection.farZ}).z, 1, 1e-6);
    // The frustum keeps the picture's proportions.
    EXPECT_NEAR((projection.right - projection.left) / (projection.top - projection.bottom), p.w / p.h, 1e-12);
  }
  // The camera's own projection is the one its record applies.
  ViewCamera cam;
  cam.SetDefaultCamera(800, 600);
  GLMatrix expected{};
  cam.Projection().Apply(expected);
  EXPECT_EQ(cam.ProjectionMatrix(), expected);
}
