#include "geometry/ui/OpenGLView.h"

#include <GL/gl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QWindow>
#include <QMouseEvent>
#include <QCursor>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QPixmap>
#include <QSurfaceFormat>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "base/Units.h"
#include "geometry/CapturedFaceSource.h"
#include "geometry/ui/QtFacePainter.h"

namespace {

// The editor's grey behind the picture.
constexpr float kGrey = 201.0f / 255.0f;

// The face's polygons into the current GL context, each with its unit normal turned towards
// the front of the face (+z), which only lighting uses. A face has millions of polygons: they
// are gathered as triangles (each convex polygon as a fan) and their outlines as line pieces,
// and drawn from client arrays a batch at a time, instead of one begin and end each.
class ImmediateGLSink : public GLSink {
 public:
  ImmediateGLSink() = default;
  // Drawing into a picture of width x height pixels through the projection and model-view
  // matrices (column order, as GL reads them): strips closer than a pixel are merged.
  ImmediateGLSink(const GLMatrix& projection, const GLMatrix& modelView, double width, double height)
      : picture_(true), width_(width), height_(height) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        double v = 0;
        for (int k = 0; k < 4; ++k) v += projection[static_cast<size_t>(k * 4 + r)] * modelView[static_cast<size_t>(c * 4 + k)];
        clip_[static_cast<size_t>(c * 4 + r)] = v;
      }
  }
  ~ImmediateGLSink() override { Flush(); }
  bool DrawsPicture() const override { return picture_; }
  bool ToPixels(double x, double y, double z, double& px, double& py) const override {
    if (!picture_) return false;
    const auto& m = clip_;
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12], cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (!(cw > 1e-12)) return false;
    px = (cx / cw + 1) * 0.5 * width_, py = (cy / cw + 1) * 0.5 * height_;
    return std::isfinite(px) && std::isfinite(py);
  }
  void BeginPolygon() override { vertices_.clear(); }
  void Colour(float r, float g, float b) override { colour_ = {r, g, b}; }
  void Vertex(double x, double y, double z) override { vertices_.push_back({x, y, z, colour_}); }
  void Line(const CDPoint3D& a, const CDPoint3D& b, float r, float g, float bl) override {
    Flush();
    glBegin(GL_LINES);
    glColor3f(r, g, bl);
    glVertex3d(a.x, a.y, a.z);
    glVertex3d(b.x, b.y, b.z);
    glEnd();
  }
  void EndPolygon() override {
    const size_t n = vertices_.size();
    if (n == 0) return;
    // Newell's normal of the polygon.
    double nx = 0, ny = 0, nz = 0;
    for (size_t i = 0; i < n; ++i) {
      const V& a = vertices_[i];
      const V& b = vertices_[(i + 1) % n];
      nx += (a.y - b.y) * (a.z + b.z), ny += (a.z - b.z) * (a.x + b.x), nz += (a.x - b.x) * (a.y + b.y);
    }
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length > 0) nx /= length, ny /= length, nz /= length;
    else nx = 0, ny = 0, nz = 1;
    if (nz < 0) nx = -nx, ny = -ny, nz = -nz;
    const std::array<float, 3> normal{static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
    // The polygon, then its outline in the same colours: bands meeting at a mitre or a bar do
    // not share their edge's vertices exactly, and the outline closes the hairline the grey
    // would show through (on the polygons themselves it fails the depth test and changes nothing).
    for (size_t i = 1; i + 1 < n; ++i)
      for (size_t k : {size_t{0}, i, i + 1}) Put(triangles_, vertices_[k], normal);
    for (size_t i = 0; i < n; ++i) Put(lines_, vertices_[i], normal), Put(lines_, vertices_[(i + 1) % n], normal);
    if (triangles_.size() >= kBatch || lines_.size() >= kBatch) Flush();
  }
  // Draws what has been gathered.
  void Flush() {
    if (triangles_.empty() && lines_.empty()) return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    for (auto* batch : {&triangles_, &lines_}) {
      if (batch->empty()) continue;
      glVertexPointer(3, GL_DOUBLE, sizeof(Point), &batch->front().x);
      glColorPointer(3, GL_FLOAT, sizeof(Point), batch->front().colour.data());
      glNormalPointer(GL_FLOAT, sizeof(Point), batch->front().normal.data());
      glDrawArrays(batch == &triangles_ ? GL_TRIANGLES : GL_LINES, 0, static_cast<GLsizei>(batch->size()));
      batch->clear();
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }

 private:
  struct V {
    double x, y, z;
    std::array<float, 3> colour;
  };
  struct Point {
    double x, y, z;
    std::array<float, 3> colour, normal;
  };
  static void Put(std::vector<Point>& to, const V& v, const std::array<float, 3>& normal) {
    to.push_back({v.x, v.y, v.z, v.colour, normal});
  }
  // Vertices a batch holds before it is drawn (some 3 MB each).
  static constexpr size_t kBatch = 1 << 16;
  std::vector<V> vertices_;
  std::vector<Point> triangles_, lines_;
  std::array<float, 3> colour_{0, 0, 0};
  bool picture_ = false;
  double width_ = 0, height_ = 0;
  GLMatrix clip_{};
};

// Every band and centre of glass of the face with the temperatures clamped to the legend's
// range, so values outside it take the end colours instead of black or white.
void DrawZoneClamped(const CDivisionZone& zone, GLSink& sink, const TemperatureLegend& legend) {
  for (int b = 0; b < 8; ++b) zone.Band(b).Draw(sink, legend, true);
  if (!zone.Centre3D().points.empty()) zone.Centre3D().Draw(sink, legend, CWorkCorSys{}, true);
}

void DrawFaceClamped(const CSingleSurfaceWindow& face, GLSink& sink, const TemperatureLegend& legend) {
  for (int i = 0; i < face.Zones().GetSize(); ++i) {
    const auto* frame = dynamic_cast<const CFrameZone*>(face.Zones().At(i));
    if (!frame) continue;
    DrawZoneClamped(*frame, sink, legend);
    for (int j = 0; j < frame->GetGlassZone().GetSize(); ++j)
      if (const auto* glass = dynamic_cast<const CDivisionZone*>(frame->GetGlassZone().At(j)))
        DrawZoneClamped(*glass, sink, legend);
  }
}

}  // namespace

namespace {
// The picture is drawn with the fixed-function pipeline: a compatibility-profile context.
QSurfaceFormat ViewFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  format.setDepthBufferSize(24);
  format.setSamples(0);
  return format;
}
}  // namespace

COpenGLView::COpenGLView(QWidget* parent) : QOpenGLWidget(parent) {
  setFormat(ViewFormat());
  setMinimumSize(120, 90);
  // A headlight: a directional light shining from the viewer along the line of sight.
  light_.SetLightNumber(GL_LIGHT0);
  light_.SetPosition(0, 0, 1);
  camera_.SetDefaultCamera(std::max(width(), 1), std::max(height(), 1));
  UpdateCursor();
}

COpenGLView::~COpenGLView() = default;

int COpenGLView::SetWindow(WindowFaceSource& window) {
  DeleteModel();
  model_ = std::make_unique<CSingleSurfaceWindow>();
  int built = 0;
  try {
    built = model_->BuildFromWindow(window);
    buildError_ = built ? std::string() : model_->GetBuildError();
  } catch (const std::exception& e) {
    buildError_ = e.what();
  }
  modelBuilt_ = built == 1;
  update();
  emit ModelChanged();
  return modelBuilt_ ? 1 : 0;
}

void COpenGLView::SetModel(std::unique_ptr<CSingleSurfaceWindow> face) {
  model_ = std::move(face);
  modelBuilt_ = model_ != nullptr;
  buildError_.clear();
  update();
  emit ModelChanged();
}

int COpenGLView::BuildTestModel() {
  model_ = std::make_unique<CSingleSurfaceWindow>();
  model_->BuildTestModel();
  modelBuilt_ = true;
  buildError_.clear();
  update();
  emit ModelChanged();
  return 1;
}

void COpenGLView::ReleaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

void COpenGLView::DeleteModel() {
  const bool had = model_ != nullptr;
  model_.reset();
  if (had) ReleaseFreedMemory();
  modelBuilt_ = false;
  update();
  emit ModelChanged();
}

void COpenGLView::FitModelInView() {
  if (!model_) return;
  camera_.FitModel(model_->GetBoundingBox());
  update();
}

void COpenGLView::ResetView() {
  camera_.ResetView();
  update();
}

void COpenGLView::SetViewAngles(double yawDegrees, double pitchDegrees) {
  camera_.SetViewAngles(yawDegrees, pitchDegrees);
  update();
}

void COpenGLView::SetLegendRange(float minimum, float maximum) {
  legend_.minimum = minimum;
  legend_.maximum = maximum;
  emit LegendChanged();
  update();
}

void COpenGLView::SetLighting(bool on) {
  lighting_ = on;
  update();
}

void COpenGLView::initializeGL() { CreateGLContext(); }

bool COpenGLView::OpenGLAvailable() {
  static const bool available = [] {
    QOpenGLContext probe;
    probe.setFormat(ViewFormat());
    if (!probe.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(probe.format());
    surface.create();
    if (!surface.isValid() || !probe.makeCurrent(&surface)) return false;
    probe.doneCurrent();
    return true;
  }();
  return available;
}

void COpenGLView::RefuseContext(QWidget* boxParent) {
  if (!contextError_.isEmpty()) return;
  contextError_ = QStringLiteral("Failed to create OpenGL context!");
  ShowFormatError(contextError_, boxParent);
}

bool COpenGLView::CreateGLContext() {
  if (!context() || !context()->isValid()) {
    RefuseContext();
    return false;
  }
  if (QOpenGLContext::currentContext() != context()) makeCurrent();
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  // Opaque, so the widget does not show through to what lies behind it.
  glClearColor(kGrey, kGrey, kGrey, 1.0f);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glFrontFace(GL_CCW);
  glShadeModel(GL_SMOOTH);
  glDisable(GL_LIGHTING);
  glDisable(GL_DITHER);
  return true;
}

bool COpenGLView::OnInitialUpdate() {
  bool ok = true;
  if (context() && context()->isValid()) {
    makeCurrent();
    ok = CreateGLContext();
    doneCurrent();
  }
  camera_.SetDefaultCamera(std::max(width(), 1), std::max(height(), 1));
  return ok;
}

void COpenGLView::SetLegendRect(FacePainter& painter, int x, int y, int width, int height) {
  legend_.x = x, legend_.y = y, legend_.width = width, legend_.height = height;
  legend_.Draw(painter);
}

void COpenGLView::resizeGL(int w, int h) {
  // The projection follows the picture's size; the fitted camera keeps its place.
  camera_.OnResize(std::max(w, 1), std::max(h, 1));
}

void COpenGLView::resizeEvent(QResizeEvent* event) {
  // Qt draws the picture at once on every resize, and a first layout resizes the view a few
  // times while it settles: those pictures are left empty, and the face is drawn once at the
  // size the layout comes to, when the window is next painted.
  resizing_ = true;
  QOpenGLWidget::resizeEvent(event);
  resizing_ = false;
  if (model_ && modelBuilt_) update();
}

void COpenGLView::paintGL() {
  if (!contextError_.isEmpty()) return;
  // Nothing may escape into Qt's paint handling: a fault in a face shows as an empty picture.
  try {
    RenderScene();
  } catch (...) {
    glClearColor(kGrey, kGrey, kGrey, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
}

void COpenGLView::RenderScene() {
  // The viewport in device pixels; the camera keeps the logical size the mouse works in.
  const qreal ratio = devicePixelRatioF();
  glViewport(0, 0, static_cast<GLsizei>(width() * ratio), static_cast<GLsizei>(height() * ratio));
  glClearColor(kGrey, kGrey, kGrey, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!model_ || !modelBuilt_ || resizing_) return;
  const GLMatrix projection = camera_.ProjectionMatrix(), modelView = camera_.ModelView();
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(projection.data());
  glMatrixMode(GL_MODELVIEW);
  if (lighting_) {
    // The light's position is taken in eye coordinates, so it stays with the viewer.
    glLoadIdentity();
    lightModel_.Apply();
    light_.Apply();
    material_.Apply();
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
  } else {
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
  }
  glLoadMatrixd(modelView.data());
  {
    ImmediateGLSink sink(projection, modelView, width() * ratio, height() * ratio);
    DrawFaceClamped(*model_, sink, legend_);
  }
  glFlush();
}

void COpenGLView::DrawWorldAxes(double length) {
  if (!contextError_.isEmpty() || QOpenGLContext::currentContext() != context()) return;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(camera_.ProjectionMatrix().data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(camera_.ModelView().data());
  glBegin(GL_LINES);
  glColor3f(1, 0, 0);
  glVertex3d(0, 0, 0);
  glVertex3d(length, 0, 0);
  glColor3f(0, 1, 0);
  glVertex3d(0, 0, 0);
  glVertex3d(0, length, 0);
  glColor3f(0, 0, 1);
  glVertex3d(0, 0, 0);
  glVertex3d(0, 0, length);
  glEnd();
}

void COpenGLView::ClearAndDrawWorldAxes() {
  if (!contextError_.isEmpty() || QOpenGLContext::currentContext() != context()) return;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawWorldAxes(150);
}

namespace {
// A 32 x 32 cursor drawn in black with a white halo, so it shows on any colour of the picture.
QCursor DrawnCursor(int hotX, int hotY, const std::function<void(QPainter&)>& draw) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setBrush(Qt::NoBrush);
  for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 2.0}}) {
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(p);
  }
  p.end();
  return QCursor(pixmap, hotX, hotY);
}

const QCursor& ZoomCursor() {
  static const QCursor cursor = DrawnCursor(12, 12, [](QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.drawLine(QPointF(8, 12), QPointF(16, 12));  // plus inside the lens
    p.drawLine(QPointF(12, 8), QPointF(12, 16));
    p.drawLine(QPointF(23, 4), QPointF(29, 4));  // minus beside it
  });
  return cursor;
}

const QCursor& RotateCursor() {
  static const QCursor cursor = DrawnCursor(16, 16, [](QPainter& p) {
    // Three quarters and more of a circle, the arrowhead at its open end.
    p.drawArc(QRectF(6, 6, 20, 20), 90 * 16, 290 * 16);
    const QPointF tip(16, 6);
    p.drawLine(tip, QPointF(21, 2));
    p.drawLine(tip, QPointF(21, 10));
  });
  return cursor;
}
}  // namespace

int COpenGLView::SetMouseMode(int mode) {
  const int result = camera_.SetMouseMode(mode);
  UpdateCursor();
  return result;
}

void COpenGLView::UpdateCursor() {
  switch (camera_.MouseMode()) {
    case ViewCamera::kZoom: setCursor(ZoomCursor()); break;
    case ViewCamera::kRotate: setCursor(RotateCursor()); break;
    case ViewCamera::kPan: setCursor(Qt::OpenHandCursor); break;
    default: break;
  }
}

void COpenGLView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QOpenGLWidget::mousePressEvent(event);
  const QPoint p = event->position().toPoint();
  camera_.SetDragStart(p.x(), p.y());
  camera_.BeginDrag();
}

void COpenGLView::mouseMoveEvent(QMouseEvent* event) {
  if (!camera_.IsDragging()) return QOpenGLWidget::mouseMoveEvent(event);
  const QPoint p = event->position().toPoint();
  if (camera_.OnMouseDrag(p.x(), p.y())) update();
}

void COpenGLView::mouseReleaseEvent(QMouseEvent* event) {
  camera_.ClearStateFlag();
  QOpenGLWidget::mouseReleaseEvent(event);
}

void COpenGLView::mouseDoubleClickEvent(QMouseEvent*) { ResetView(); }

void COpenGLView::wheelEvent(QWheelEvent* event) {
  const int d = event->angleDelta().y();
  if (d == 0) return;
  if (camera_.ZoomByWheel(d > 0)) update();
  event->accept();
}

CTemperatureLegendBar::CTemperatureLegendBar(const COpenGLView& view, QWidget* parent) : QWidget(parent), view_(view) {
  setMinimumHeight(82);
  setAutoFillBackground(false);
}

TemperatureLegend CTemperatureLegendBar::ShownLegend() const {
  TemperatureLegend legend = view_.Legend();
  if (theUnitSystem == 0) {
    // In IP units the scale is labelled in degrees Fahrenheit: the range converted, so the same
    // colours stand under the converted values.
    legend.minimum = static_cast<float>(StoredToIP(legend.minimum, 1));
    legend.maximum = static_cast<float>(StoredToIP(legend.maximum, 1));
    legend.caption = "Temperature (\u00b0F)";
  }
  return legend;
}

void CTemperatureLegendBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(201, 201, 201));
  TemperatureLegend legend = ShownLegend();
  const int w = width();
  legend.x = w / 20;
  legend.width = 18 * w / 20;
  legend.height = 16;
  legend.y = 10;  // values below the bar, the caption under them
  QtFacePainter painter(p);
  legend.Draw(painter);
  QFont font("SansSerif");
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRect(0, legend.y + legend.height + 26, w, 20), Qt::AlignCenter, QString::fromStdString(legend.caption));
}

void COpenGLView::Prepare2DMapping(int width, int height) {
  double w = 0, h = 0;
  if (model_) model_->GetSize(w, h);
  const CDPoint a{-0.1 * w, -0.1 * h}, b{1.1 * w, 1.1 * h};
  transform2D_.Fit(0, 0, width, height, a, b);
  // The same fit for the face painter: one scale, the box centred, device y downwards.
  const double spanX = std::max(b.x - a.x, 1e-9), spanY = std::max(b.y - a.y, 1e-9);
  const double scale = std::min(width / spanX, height / spanY);
  view2D_ = ViewTransform(scale, (a.x + b.x) / 2, (a.y + b.y) / 2, width / 2.0, height / 2.0);
}

void COpenGLView::Draw2D(QPainter& painter, int width, int height) {
  if (!model_ || !modelBuilt_) return;
  Prepare2DMapping(width, height);
  QtFacePainter facePainter(painter);
  model_->Zones().DrawUValueAreas(facePainter, view2D_);
}

void COpenGLView::DrawWindowModel2D(QPainter& painter, int width, int height) {
  if (!model_ || !modelBuilt_) return;
  Prepare2DMapping(width, height);
  QtFacePainter facePainter(painter);
  model_->Zones().DrawOutlines(facePainter, view2D_);
}

namespace {

std::function<void()>& BuildFinishedHook() {
  static std::function<void()> hook;
  return hook;
}

// While a face is built the user's input is dropped everywhere but in the progress box, from
// the build's first moment: the box blocks the editor only once it shows, and a key or click
// taken before that would run inside the build's wait (the Display box turned back, a second
// build started beside the first). Closing a window waits for the build as well.
class BuildInputHold : public QObject {
 public:
  explicit BuildInputHold(const QWidget& box) : box_(box) { qApp->installEventFilter(this); }
  ~BuildInputHold() override { qApp->removeEventFilter(this); }
  BuildInputHold(const BuildInputHold&) = delete;
  BuildInputHold& operator=(const BuildInputHold&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride: case QEvent::Shortcut:
      case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: case QEvent::Wheel: case QEvent::ContextMenu: case QEvent::InputMethod:
      case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TabletPress:
      case QEvent::TabletRelease: case QEvent::TabletMove: case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease: case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Close:
        break;
      default:
        return false;
    }
    if (InBox(watched)) return false;
    // An accepted override keeps the key from every shortcut; a refused close keeps the window.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    if (event->type() == QEvent::Close) event->ignore();
    return true;
  }

 private:
  bool InBox(QObject* watched) const {
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget == &box_ || box_.isAncestorOf(widget);
    if (auto* window = qobject_cast<QWindow*>(watched)) return box_.windowHandle() && window == box_.windowHandle();
    return false;
  }
  const QWidget& box_;
};

}  // namespace

CWindowFacePicture2D::CWindowFacePicture2D(COpenGLView& view, QWidget* parent) : QWidget(parent), view_(view) {
  setMinimumSize(120, 120);
}

void CWindowFacePicture2D::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(201, 201, 201));
  try {
    view_.Draw2D(p, width(), height());
    view_.DrawWindowModel2D(p, width(), height());
  } catch (const std::exception&) {
    p.fillRect(rect(), QColor(201, 201, 201));  // a broken face shows an empty picture
  }
}

CWindowTemperaturePanel::CWindowTemperaturePanel(QWidget* parent)
    : QWidget(parent),
      message_(new QLabel(this)),
      view_(COpenGLView::OpenGLAvailable() ? new COpenGLView(this) : new COpenGLView(nullptr)),
      unshownView_(view_->parent() ? nullptr : view_),
      field_(view_),
      picture2D_(new CWindowFacePicture2D(*view_, this)),
      legend_(new CTemperatureLegendBar(*view_, this)) {
  if (unshownView_) {
    // No OpenGL on this display: a grey field stands where the picture would be, and the view
    // builds and holds the face for the flat picture and the legend without being shown.
    field_ = new QWidget(this);
    field_->setMinimumSize(120, 90);
    field_->setAutoFillBackground(true);
    QPalette grey = field_->palette();
    grey.setColor(QPalette::Window, QColor(201, 201, 201));
    field_->setPalette(grey);
    view_->RefuseContext(this);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  message_->setWordWrap(true);
  message_->setVisible(false);
  layout->addWidget(message_);
  // The two pictures one above the other, each the panel's full width and half the height the
  // legend leaves: a window is mostly wider than high, so stacked they are drawn largest.
  layout->addWidget(field_, 1);
  layout->addWidget(picture2D_, 1);
  layout->addWidget(legend_);
  connect(view_, &COpenGLView::LegendChanged, legend_, qOverload<>(&QWidget::update));
  connect(view_, &COpenGLView::ModelChanged, picture2D_, qOverload<>(&QWidget::update));
}

CWindowTemperaturePanel::~CWindowTemperaturePanel() { FinishRelease(); }

void CWindowTemperaturePanel::ShowMessage(const QString& text) {
  message_->setText(text);
  message_->setVisible(!text.isEmpty());
}

QString CWindowTemperaturePanel::Message() const { return message_->text(); }

int CWindowTemperaturePanel::BuildFace(WindowFaceSource& window) {
  if (building_) {
    CancelBuild();
    return -1;
  }
  COpenGLView& view = *view_;
  view.DeleteModel();
  // A face given up on before is gone before a new one is built.
  FinishRelease();
  // The layout the caller asked for (the pictures just shown) is settled now, while there is no
  // face to draw at each of its steps.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  std::atomic<bool> cancel{false}, done{false};
  building_ = &cancel;
  struct Clear {
    std::atomic<bool>*& flag;
    ~Clear() { flag = nullptr; }
  } clear{building_};
  auto face = std::make_unique<CSingleSurfaceWindow>();
  int built = 0;
  {
    // What the build needs is read here, on this thread; the face is built on a thread of its
    // own while this one waits, with a progress box that can cancel it.
    CapturedFaceSource source(window);
    QProgressDialog progress(QStringLiteral("Building the temperature picture of the window..."),
                             QStringLiteral("Cancel"), 0, 0, this->window());
    progress.setWindowTitle(QStringLiteral("Temperature"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    const BuildInputHold hold(progress);
    std::thread worker([&] {
      FaceBuildBudget::SetCancelFlag(&cancel);
      try {
        built = face->BuildFromWindow(source);
      } catch (...) {
        built = 0;
      }
      FaceBuildBudget::SetCancelFlag(nullptr);
      if (BuildFinishedHook()) BuildFinishedHook()();
      done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done) loop.quit();
      else if (!progress.wasCanceled()) progress.setValue(0);
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] { cancel = true; });
    progress.setValue(0);
    poll.start(20);
    if (!done) loop.exec();
    worker.join();
  }
  if (cancel || built != 1) {
    const QString reason = QString::fromStdString(face->GetBuildError());
    // A face given up on holds as much memory as a whole one: its millions of blocks are freed
    // on a thread of their own, starting now, and handed back to the system, while the view
    // answers at once.
    release_ = std::thread([dropped = std::move(face)]() mutable {
      dropped.reset();
      COpenGLView::ReleaseFreedMemory();
    });
    ShowMessage(cancel ? QStringLiteral("The temperature picture of this window was cancelled.")
                       : QStringLiteral("The temperature picture of this window cannot be built: ") + reason);
    return cancel ? -1 : 0;
  }
  // A face built with its bands narrowed says so above the picture; the line is set before the
  // face is shown, so that the layout it changes is settled before the first picture.
  QString notes;
  for (const std::string& note : face->GetBuildNotes()) notes += (notes.isEmpty() ? "" : " ") + QString::fromStdString(note);
  ShowMessage(notes);
  view.SetModel(std::move(face));
  view.FitModelInView();
  return 1;
}

void CWindowTemperaturePanel::FinishRelease() {
  if (release_.joinable()) release_.join();
}

void CWindowTemperaturePanel::CancelBuild() {
  if (building_) *building_ = true;
}

void CWindowTemperaturePanel::SetBuildFinishedHook(std::function<void()> hook) { BuildFinishedHook() = std::move(hook); }

bool COpenGLView::IsPointInControl(int x, int y) const { return geometry().contains(QPoint(x, y)); }

void COpenGLView::ShowFormatError(const QString& message, QWidget* boxParent) {
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Window"), message, QMessageBox::Ok,
                              boxParent ? boxParent : this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

bool COpenGLView::ResetPixelFormat() {
  QOpenGLContext probe;
  probe.setFormat(format());
  if (!probe.create()) {
    ShowFormatError(QStringLiteral("ChoosePixelFormat failed"));
    return false;
  }
  if (!context() || !context()->isValid()) {
    ShowFormatError(QStringLiteral("SetPixelFormat failed"));
    return false;
  }
  return true;
}

bool COpenGLView::FlushAndSwap() {
  if (!context() || QOpenGLContext::currentContext() != context()) return false;
  glFlush();
  return true;
}
