/*
 * Builds a perspective view of a model from 4 x 4 matrices and turns drags, wheel steps and
 * resizes into changes of it. The projection sizes come from the model's size and give the eye
 * distance for the look-at matrix, which the model transformation then multiplies by its own
 * translation and rotation. ViewCamera stores the results as modelView_ and projection_, and its
 * point conversions read those with the viewport, so a change to R or T counts only once
 * ApplyModelView has run. Setting up a camera goes in order: model size, camera sizes, view, model
 * reset, dolly, frustum.
 */
#include "geometry/ViewCamera.h"

#include <algorithm>
#include <cmath>

#include <numbers>

namespace viewmath {

GLMatrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

GLMatrix Multiply(const GLMatrix& a, const GLMatrix& b) {
  GLMatrix m{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      // Entry (row, col) sits at index col * 4 + row, so the sum runs along a row of a and down a
      // column of b.
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[col * 4 + k];
      m[col * 4 + row] = s;
    }
  return m;
}

GLMatrix Translation(double x, double y, double z) {
  GLMatrix m = Identity();
  m[12] = x, m[13] = y, m[14] = z;
  return m;
}

CDPoint3D Unit(const CDPoint3D& v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector comes back unchanged rather than divided by zero; GetRotationAxis returns one
  // this way for a drag of no length.
  if (n == 0) return v;
  return {v.x / n, v.y / n, v.z / n};
}

CDPoint3D Cross(const CDPoint3D& a, const CDPoint3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Rodrigues' formula, filled in column by column. The axis must not be zero, or only the cosine
// would be left on the diagonal. For 90 degrees about (0, 0, 1), m[1] is 1 and m[0] about 0, so
// the x axis turns onto the y axis.
GLMatrix Rotation(double angleDegrees, const CDPoint3D& axis) {
  const CDPoint3D u = Unit(axis);
  const double r = angleDegrees * std::numbers::pi / 180.0, c = std::cos(r), s = std::sin(r), t = 1 - c;
  GLMatrix m = Identity();
  m[0] = t * u.x * u.x + c, m[4] = t * u.x * u.y - s * u.z, m[8] = t * u.x * u.z + s * u.y;
  m[1] = t * u.x * u.y + s * u.z, m[5] = t * u.y * u.y + c, m[9] = t * u.y * u.z - s * u.x;
  m[2] = t * u.x * u.z - s * u.y, m[6] = t * u.y * u.z + s * u.x, m[10] = t * u.z * u.z + c;
  return m;
}

// The rows become the side, upward and backward directions, so the camera looks down its own
// negative z axis. up need not be square to the line of sight, but must not run along it, since s
// and u would then be zero.
GLMatrix LookAt(const CDPoint3D& eye, const CDPoint3D& target, const CDPoint3D& up) {
  const CDPoint3D f = Unit({target.x - eye.x, target.y - eye.y, target.z - eye.z});
  const CDPoint3D s = Unit(Cross(f, up));
  const CDPoint3D u = Cross(s, f);
  GLMatrix m = Identity();
  m[0] = s.x, m[4] = s.y, m[8] = s.z;
  m[1] = u.x, m[5] = u.y, m[9] = u.z;
  m[2] = -f.x, m[6] = -f.y, m[10] = -f.z;
  return Multiply(m, Translation(-eye.x, -eye.y, -eye.z));
}

GLMatrix Frustum(double l, double r, double b, double t, double n, double f) {
  GLMatrix m{};
  m[0] = 2 * n / (r - l);
  m[5] = 2 * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  // Makes the fourth component the distance in front of the eye (-z); dividing by it later gives
  // the perspective and takes the near plane to -1 and the far plane to 1.
  m[11] = -1;
  m[14] = -2 * f * n / (f - n);
  return m;
}

bool Invert(const GLMatrix& m, GLMatrix& out) {
  // Gauss-Jordan elimination with partial pivoting on [m | I], row-major scratch.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[c * 4 + r];
      a[r][c + 4] = r == c ? 1 : 0;
    }
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    // No usable pivot is left in this column, so the matrix counts as singular; out has not been
    // touched yet.
    if (std::fabs(a[p][c]) < 1e-300) return false;
    if (p != c)
      for (int k = 0; k < 8; ++k) std::swap(a[p][k], a[c][k]);
    const double d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    for (int r = 0; r < 4; ++r) {
      if (r == c || a[r][c] == 0) continue;
      // Copied first, because the loop below overwrites a[r][c] when k reaches c; d above is kept
      // for the same reason.
      const double f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = a[r][c + 4];
  return true;
}

namespace {
std::array<double, 4> Apply(const GLMatrix& m, const std::array<double, 4>& v) {
  std::array<double, 4> o{};
  for (int row = 0; row < 4; ++row)
    o[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
  return o;
}
}  // namespace

CDPoint3D TransformPoint(const GLMatrix& m, const CDPoint3D& p) {
  const auto o = Apply(m, {p.x, p.y, p.z, 1});
  // A fourth component of 0 leaves the coordinates undivided.
  const double w = o[3] != 0 ? o[3] : 1;
  return {o[0] / w, o[1] / w, o[2] / w};
}

bool Project(const CDPoint3D& p, const GLMatrix& modelView, const GLMatrix& projection,
             const std::array<int, 4>& viewport, CDPoint3D& window) {
  const auto o = Apply(projection, Apply(modelView, {p.x, p.y, p.z, 1}));
  if (o[3] == 0) return false;
  const double x = o[0] / o[3], y = o[1] / o[3], z = o[2] / o[3];
  window = {viewport[0] + viewport[2] * (x + 1) / 2, viewport[1] + viewport[3] * (y + 1) / 2, (z + 1) / 2};
  return true;
}

bool Unproject(const CDPoint3D& window, const GLMatrix& modelView, const GLMatrix& projection,
               const std::array<int, 4>& viewport, CDPoint3D& p) {
  GLMatrix inverse;
  if (viewport[2] == 0 || viewport[3] == 0 || !Invert(Multiply(projection, modelView), inverse)) return false;
  // Undoes the viewport step of Project: in a viewport 800 wide starting at 0, window x 600
  // becomes 600 / 800 * 2 - 1 = 0.5.
  const std::array<double, 4> ndc{(window.x - viewport[0]) / viewport[2] * 2 - 1,
                                  (window.y - viewport[1]) / viewport[3] * 2 - 1, window.z * 2 - 1, 1};
  const auto o = Apply(inverse, ndc);
  if (o[3] == 0) return false;
  p = {o[0] / o[3], o[1] / o[3], o[2] / o[3]};
  return true;
}

}  // namespace viewmath

using namespace viewmath;

CProjection::CProjection() {
  ComputeCameraSizes();
  SetFrustumByAspect(1, 1);
}

// Changes only a, b and c; h, the eye distance and the far plane stay as they were until
// ComputeCameraSizes runs.
void CProjection::SetModelSize(double size) {
  a = size;
  b = 0.05 * size;
  c = 0.1 * size;
}

// h is chosen so that GetDollyForZoom gives 0 at maxZoom, and farTerm is the centre's distance at
// minZoom, so the far plane lies a + b behind the centre even there. With a = 400, b = 20 and c =
// 40, eyeDistance is 460, h about 6.96 and farTerm about 76667.
void CProjection::ComputeCameraSizes() {
  h = a * c / ((a + b + c) * maxZoom);
  eyeDistance = a + b + c;
  farTerm = a * c / (minZoom * h);
  farZ = farTerm + a + b;
}

// The shorter side gets h * fill and the longer one grows with the aspect: at 800 x 600, top is
// half and right is 4/3 of it. It reads h and fill, so both must be current.
void CProjection::SetFrustumByAspect(double width, double height) {
  const double half = h * fill;
  if (height > 0 && width / height > 1) {
    top = half, bottom = -half, right = half * width / height, left = -right;
  } else {
    right = half, left = -half;
    top = width > 0 ? half * height / width : half;
    bottom = -top;
  }
}

GLMatrix CProjection::Matrix() const { return Frustum(left, right, bottom, top, c, farZ); }

// The centre stands a * c / (h * zoom) from the eye, and the eye distance already covers part of
// that. For the default sizes at zoom 0.8 this is 2875 - 460 = 2415.
double CProjection::GetDollyForZoom(double zoom) const { return a * c / (h * zoom) - (a + b + c); }

void CViewTrans::Set(const CDPoint3D& t, const CDPoint3D& e, const CDPoint3D& u, double distance) {
  target = t, toEye = e, up = u, eyeDistance = distance;
}

GLMatrix CViewTrans::Matrix() const {
  const CDPoint3D eye{target.x + toEye.x * eyeDistance, target.y + toEye.y * eyeDistance,
                      target.z + toEye.z * eyeDistance};
  return LookAt(eye, target, up);
}

// savedT is not set here; the Dolly call that follows in both camera set-ups stores it.
void CModelTrans::Reset(const GLMatrix& view, const CDPoint3D& centre) {
  R = Identity(), T = Identity(), V = view;
  savedCentre = pivot = centre;
}

// The new turn goes in front of the old R, so it acts about axes that do not turn with the model,
// and the pivot stays in place because it is moved to the origin and back.
void CModelTrans::Rotate(const CDPoint3D& axis, double angleDegrees) {
  R = Multiply(Translation(pivot.x, pivot.y, pivot.z),
               Multiply(Rotation(angleDegrees, axis), Multiply(Translation(-pivot.x, -pivot.y, -pivot.z), R)));
}

void CModelTrans::Translate(double dx, double dy, double dz) { T = Multiply(Translation(dx, dy, dz), T); }

void CModelTrans::DollyBy(const CDPoint3D& d, double distance) {
  Translate(d.x * distance, d.y * distance, d.z * distance);
}

void CModelTrans::Dolly(const CDPoint3D& direction, double distance) {
  DollyBy(direction, distance);
  savedT = T;
}

// Drops pans and zoom steps as well as turns, since T returns to what the last Dolly stored.
void CModelTrans::ResetRotation() {
  R = Identity();
  T = savedT;
  pivot = savedCentre;
}

GLMatrix CModelTrans::ModelView() const { return Multiply(V, Multiply(T, R)); }

void ViewCamera::SetDefaultCamera(int width, int height) {
  clientWidth_ = width, clientHeight_ = height;
  target_ = {300, 225, 0};
  proj_ = CProjection();
  proj_.SetModelSize(400);
  proj_.ComputeCameraSizes();
  view_.Set(target_, {-viewDirection_.x, -viewDirection_.y, -viewDirection_.z}, {0, 1, 0}, proj_.eyeDistance);
  // The bare look-at matrix is needed here only to hand it to Reset as V; ApplyModelView replaces
  // it after the dolly.
  view_.Apply(modelView_);
  model_.Reset(modelView_, target_);
  fitBox_ = CBox();
  zoom_ = 0.8;
  dolly_ = proj_.GetDollyForZoom(zoom_);
  model_.Dolly(viewDirection_, dolly_);
  ApplyModelView();
  proj_.SetFrustumByAspect(width, height);
  proj_.Apply(projection_);
  viewport_ = {0, 0, width, height};
}

void ViewCamera::FitModel(const CBox& box) {
  if (box.empty) return;
  target_ = {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2};
  const double dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
  const double half = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
  // Written this way round, the test turns away a NaN diagonal as well as a zero one.
  if (!(half > 0)) return;
  proj_.SetModelSize(half);
  proj_.ComputeCameraSizes();
  view_.Set(target_, {0, 0, 1}, {0, 1, 0}, proj_.eyeDistance);
  view_.Apply(modelView_);
  model_.Reset(modelView_, target_);
  zoom_ = 0.8;
  dolly_ = proj_.GetDollyForZoom(zoom_);
  model_.Dolly(viewDirection_, dolly_);
  ApplyModelView();
  fitBox_ = box;
  // FitFill reads fitBox_ and the new a, c and h, so it has to come after them and before the
  // frustum is set.
  proj_.fill = FitFill(clientWidth_, clientHeight_);
  proj_.SetFrustumByAspect(clientWidth_, clientHeight_);
  proj_.Apply(projection_);
}

double ViewCamera::FitFill(int width, int height) const {
  if (fitBox_.empty || width <= 0 || height <= 0) return 1.0;
  const double dx = fitBox_.max.x - fitBox_.min.x, dy = fitBox_.max.y - fitBox_.min.y;
  const double dz = fitBox_.max.z - fitBox_.min.z;
  // h belongs to the shorter picture side; the longer one sees aspect times as far.
  const double wide = width >= height ? double(width) / height : 1.0;
  const double high = width >= height ? 1.0 : double(height) / width;
  constexpr double kMargin = 1.1;
  const double needed = kMargin * std::max(dx / 2 / wide, dy / 2 / high);
  // The box's front face, dz/2 nearer than its centre, is the one that has to fit; at zoom 0.8
  // the centre stands a*c/(0.8 h) from the eye.
  const double front = proj_.a * proj_.c / (proj_.h * 0.8) - dz / 2;
  // At distance front the shorter side sees h * fill * front / c to each side, solved here for
  // fill. A flat box 600 x 800 in an 800 x 600 picture has a = 500 and c = 50, needs 1.1 * 400 =
  // 440 and stands 3593.75 away, which gives 0.704.
  const double fill = needed * proj_.c / (proj_.h * front);
  // A box with no width and height gives 0, and a front face at or behind the eye gives infinity
  // or a negative share; these fall back to 1.
  return fill > 0 && std::isfinite(fill) ? fill : 1.0;
}

void ViewCamera::OnResize(int width, int height) {
  clientWidth_ = width, clientHeight_ = height;
  proj_.fill = FitFill(width, height);
  proj_.SetFrustumByAspect(width, height);
  proj_.Apply(projection_);
  viewport_ = {0, 0, width, height};
}

bool ViewCamera::ZoomBy(double d) {
  const double zmax = proj_.GetMaxZoom(), zmin = proj_.GetMinZoom();
  double dz = 2 * d / zoomSensitivity_ * (zmax - zmin);
  for (int k = 2; k <= 5; ++k)
    if (zoom_ > k - 1 && zoom_ <= k) dz *= k;
  const double m = zoom_ + dz;
  // A step past a limit is refused whole, not cut to the limit.
  if (m < zmin || m > zmax) return false;
  // DollyBy rather than Dolly, so the position ResetView returns to is kept. Zooming in gives a
  // negative distance, which brings the model nearer.
  model_.DollyBy(viewDirection_, proj_.GetDollyForZoom(m) - proj_.GetDollyForZoom(zoom_));
  zoom_ = m;
  ApplyModelView();
  return true;
}

bool ViewCamera::ZoomByDrag(int x, int y) {
  // After a refused step the drag point stays, so the next move is measured from the same place.
  if (!ZoomBy(dragY_ - y)) return false;
  dragX_ = x, dragY_ = y;
  return true;
}

bool ViewCamera::ZoomByWheel(bool up) { return ZoomBy(up ? 300 : -300); }

bool ViewCamera::RotateByDrag(int x, int y) {
  // A tenth of a degree per pixel: 100 pixels to the right turn the model 10 degrees about the
  // vertical axis.
  model_.Rotate({0, 1, 0}, (x - dragX_) * 0.1);
  model_.Rotate({1, 0, 0}, (dragY_ - y) * 0.1);
  ApplyModelView();
  dragX_ = x, dragY_ = y;
  return true;
}

bool ViewCamera::OnMouseDrag(int x, int y) {
  // The same flip as in SetDragStart, so both points count y upwards; the drag methods called
  // below expect that.
  const int yUp = clientHeight_ - y;
  if (x == dragX_ && yUp == dragY_) return false;
  switch (mouseMode_) {
    case kZoom: return ZoomByDrag(x, yUp);
    case kRotate: return RotateByDrag(x, yUp);
    case kPan: PanTo(x, yUp); return true;
    default: return false;
  }
}

void ViewCamera::PanTo(int x, int y) {
  const CDPoint3D v = GetPanVector(dragX_, dragY_, x, y);
  model_.Translate(v.x, v.y, v.z);
  ApplyModelView();
  dragX_ = x, dragY_ = y;
}

// Starting from pixel 0 is enough, because at one fixed depth equal pixel steps give equal shifts
// anywhere in the picture.
void ViewCamera::PanX(int dx) {
  const CDPoint3D v = GetPanVector(0, 0, dx, 0);
  model_.Translate(v.x, v.y, v.z);
  ApplyModelView();
}

void ViewCamera::PanY(int dy) {
  const CDPoint3D v = GetPanVector(0, 0, 0, dy);
  model_.Translate(v.x, v.y, v.z);
  ApplyModelView();
}

void ViewCamera::ResetView() {
  // The stored translation was dollied for zoom 0.8, so zoom_ has to go back together with it.
  zoom_ = 0.8;
  model_.ResetRotation();
  ApplyModelView();
}

void ViewCamera::SetViewAngles(double yawDegrees, double pitchDegrees) {
  // Resetting first makes the angles absolute: calling twice with the same values gives the same
  // view.
  model_.ResetRotation();
  model_.Rotate({0, 1, 0}, yawDegrees);
  model_.Rotate({1, 0, 0}, pitchDegrees);
  ApplyModelView();
}

CDPoint3D ViewCamera::UnprojectPoint(double x, double y, double depth) const {
  CDPoint3D p;
  Unproject({x, y, depth}, modelView_, projection_, viewport_, p);
  return p;
}

double ViewCamera::GetTargetDepth() const {
  CDPoint3D w;
  return Project(target_, modelView_, projection_, viewport_, w) ? w.z : 0;
}

bool ViewCamera::ProjectPoint(const CDPoint3D& p, CDPoint3D& window) const {
  return Project(p, modelView_, projection_, viewport_, window);
}

// Unprojecting gives points from before the model's turn, while T acts after it, so R is applied
// to both. Taken at the target's depth, the shift keeps points at that depth under the cursor.
CDPoint3D ViewCamera::GetPanVector(int x1, int y1, int x2, int y2) const {
  const double d = GetTargetDepth();
  const CDPoint3D u1 = TransformPoint(model_.R, UnprojectPoint(x1, y1, d));
  const CDPoint3D u2 = TransformPoint(model_.R, UnprojectPoint(x2, y2, d));
  return {u2.x - u1.x, u2.y - u1.y, u2.z - u1.z};
}

CDPoint3D ViewCamera::GetRotationAxis(int x1, int y1, int x2, int y2) const {
  // The axis is square to the drag in the picture: a drag from (10, 10) to (40, 50) has u = (0.6,
  // 0.8) and n = (-0.8, 0.6). A step of n from the start pixel is then carried into the turned
  // model's space.
  const CDPoint3D u = Unit({double(x2 - x1), double(y2 - y1), 0});
  const CDPoint3D n = Cross({0, 0, 1}, u);
  const double d = GetTargetDepth();
  const CDPoint3D s = TransformPoint(model_.R, UnprojectPoint(x1, y1, d));
  const CDPoint3D e = TransformPoint(model_.R, UnprojectPoint(x1 + n.x, y1 + n.y, d));
  return Unit({e.x - s.x, e.y - s.y, e.z - s.z});
}
