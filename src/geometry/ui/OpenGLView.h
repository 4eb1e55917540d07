#pragma once
// The three-dimensional view of a window face: its temperature bands in the legend's colours on
// the grey of the editor, seen through the view camera (fitted to the face, turned, zoomed and
// panned by the mouse), with the temperature legend in a bar below it.
#include <QOpenGLWidget>
#include <QLabel>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "geometry/SingleSurfaceWindow.h"
#include "geometry/Transform2D.h"
#include "geometry/ViewCamera.h"
#include "geometry/ui/GLMaterial.h"

class COpenGLView : public QOpenGLWidget {
  Q_OBJECT
 public:
  explicit COpenGLView(QWidget* parent = nullptr);
  ~COpenGLView() override;

  // Builds a new face from the window; 1 built, 0 failed (the reason in BuildError). A face
  // that failed stays until DeleteModel and is not drawn.
  int SetWindow(WindowFaceSource& window);
  // Takes a face built elsewhere (face builders that need more than a WindowFaceSource).
  void SetModel(std::unique_ptr<CSingleSurfaceWindow> face);
  // The built-in 600 x 450 test window.
  int BuildTestModel();
  void DeleteModel();
  // A face of dense models holds hundreds of megabytes in small blocks: once one is let go, this
  // hands them back to the system rather than leaving them with the allocator (and with the
  // arena of the thread that built it) for the program's life.
  static void ReleaseFreedMemory();
  const CSingleSurfaceWindow* Model() const { return model_.get(); }
  const std::string& BuildError() const { return buildError_; }
  void FitModelInView();

  void SetLegendRange(float minimum, float maximum);
  void SetTemperatureRange(float minimum, float maximum) { SetLegendRange(minimum, maximum); }
  const TemperatureLegend& Legend() const { return legend_; }
  // A second scale with the same defaults, which the view does not draw.
  TemperatureLegend& SecondLegend() { return secondLegend_; }
  // Whether (x, y), in the coordinates of the widget holding the view, lies on the view.
  bool IsPointInControl(int x, int y) const;
  // Checks again that a context of the view's format can be made: false, with the reason shown
  // in a message box, when none can be chosen ("ChoosePixelFormat failed") or the view's own
  // context is not valid ("SetPixelFormat failed").
  bool ResetPixelFormat();
  // Flushes the GL commands of the current picture; Qt composes the view's buffer itself, so
  // this is the swap. False when the view's context is not current.
  bool FlushAndSwap();
  // Sets the GL state the picture needs on the view's context; false, with "Failed to create
  // OpenGL context!" shown in a message box, when Qt could not make one.
  bool CreateGLContext();
  // Stores the legend bar's place and size, then draws the legend into painter.
  void SetLegendRect(FacePainter& painter, int x, int y, int width, int height);

  // The two flat pictures of the face, in a picture of width x height pixels: the world box
  // from (-0.1 W, -0.1 H) to (1.1 W, 1.1 H) of the face's W x H fitted into it, y upwards.
  // Draw2D fills the U-value areas, DrawWindowModel2D draws the outlines of every zone; without
  // a built face both draw nothing.
  void Prepare2DMapping(int width, int height);
  void Draw2D(QPainter& painter, int width, int height);
  void DrawWindowModel2D(QPainter& painter, int width, int height);
  const CTransWorldToView& Transform2D() const { return transform2D_; }

  ViewCamera& Camera() { return camera_; }
  // Sets the GL state on the view's context when it has one (CreateGLContext), then the
  // default camera for the view's present size; false when the context could not be used.
  bool OnInitialUpdate();
  // Mode 0 zoom, 1 rotate, 2 pan; the cursor follows.
  int SetMouseMode(int mode);
  // The drag state the editor sets: the flag, and the start point with y counted from the
  // picture's bottom (y given downwards, as the mouse reports it).
  void BeginDrag() { camera_.BeginDrag(); }
  void SetDragStart(int x, int y) { camera_.SetDragStart(x, y); }
  void ClearStateFlag() { camera_.ClearStateFlag(); }
  bool IsDragging() const { return camera_.IsDragging(); }
  // The cursor of the mouse mode: a magnifier with plus and minus signs for zoom, a circular
  // arrow for rotate, a hand for pan; any other mode leaves the cursor as it is.
  void UpdateCursor();
  void ResetView();
  // The face turned from its start: yaw degrees about the vertical axis, pitch about the
  // horizontal one.
  void SetViewAngles(double yawDegrees, double pitchDegrees);
  // Coordinate axes from the world origin through the camera: x red, y green, z blue, each
  // length long. Only while the view's context is current (in painting, or after makeCurrent).
  void DrawWorldAxes(double length);
  // Clears the picture, then the axes 150 long.
  void ClearAndDrawWorldAxes();
  // The picture is unlit (plain temperature colours) unless lighting is switched on: then the
  // light model, the light source (a headlight from the viewer) and the material shade it, the
  // temperature colours standing for the material's ambient and diffuse colours.
  void SetLighting(bool on);
  bool Lighting() const { return lighting_; }
  CGLMaterial& Material() { return material_; }
  CLightModel& LightModel() { return lightModel_; }
  CLightSource& LightSource() { return light_; }
  // Empty while the GL context works; otherwise the message shown when it failed.
  const QString& ContextError() const { return contextError_; }
  // Whether a context of the view's format can be made and made current on this display
  // (asked once; the answer is kept). Without one, a view placed in a window would end the
  // program when Qt composes that window, so the panel keeps its view out of the window then.
  static bool OpenGLAvailable();
  // Records that no context can be made: "Failed to create OpenGL context!", shown in a message
  // box once (on boxParent, else on the view); the view then draws nothing.
  void RefuseContext(QWidget* boxParent = nullptr);

 signals:
  void LegendChanged();
  // A new face, or none any more.
  void ModelChanged();

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void RenderScene();
  void ShowFormatError(const QString& message, QWidget* boxParent = nullptr);

  std::unique_ptr<CSingleSurfaceWindow> model_;
  bool modelBuilt_ = false;
  CTransWorldToView transform2D_;
  ViewTransform view2D_;
  std::string buildError_;
  ViewCamera camera_;
  TemperatureLegend legend_;
  TemperatureLegend secondLegend_;
  bool cameraSet_ = false;
  bool fitPending_ = false;
  QString contextError_;
  bool lighting_ = false;
  // Within a resize: the picture Qt draws then is left empty.
  bool resizing_ = false;
  CGLMaterial material_;
  CLightModel lightModel_;
  CLightSource light_;
};

// The legend bar of a view's temperature scale with its caption, in the view's grey; its values
// and caption in the unit system shown (the scale itself is kept in degrees Celsius).
class CTemperatureLegendBar : public QWidget {
  Q_OBJECT
 public:
  explicit CTemperatureLegendBar(const COpenGLView& view, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {400, 82}; }
  // The view's scale as the bar labels it: in IP units its range in degrees Fahrenheit.
  TemperatureLegend ShownLegend() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const COpenGLView& view_;
};

// The flat pictures of a view's face, on the view's grey: the U-value areas, the zone outlines
// over them.
class CWindowFacePicture2D : public QWidget {
  Q_OBJECT
 public:
  explicit CWindowFacePicture2D(COpenGLView& view, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {300, 300}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  COpenGLView& view_;
};

// The three-dimensional view above the flat pictures, each the panel's width, and the legend bar
// below them.
class CWindowTemperaturePanel : public QWidget {
  Q_OBJECT
 public:
  explicit CWindowTemperaturePanel(QWidget* parent = nullptr);
  ~CWindowTemperaturePanel() override;
  COpenGLView& View() { return *view_; }
  // The widget in the three-dimensional picture's place: the view, or a plain grey field when
  // the display offers no OpenGL (the view then works without being shown).
  QWidget& PictureField() { return *field_; }
  CTemperatureLegendBar& LegendBar() { return *legend_; }
  CWindowFacePicture2D& Picture2D() { return *picture2D_; }
  // A line above the picture saying why there is no face; empty hides it.
  void ShowMessage(const QString& text);
  QString Message() const;
  // Builds the window's face and shows it fitted: what the build needs is read from window on
  // this thread, the face is built on a thread of its own, with a progress box that can cancel
  // it while it takes long; the user's input waits with it from the first moment. 1 built and
  // shown, 0 failed (the line above the picture says why), -1 cancelled; the view is empty then.
  int BuildFace(WindowFaceSource& window);
  bool Building() const { return building_ != nullptr; }
  // Cancels the build that runs now, if any.
  void CancelBuild();
  // Waits until the face of a build given up on (cancelled or failed) has been freed; that runs
  // on a thread of its own from the moment the build ends.
  void FinishRelease();
  // Called on the build's thread once a face is built, before the panel looks at it (tests hold
  // a build there to act while it runs); empty: none.
  static void SetBuildFinishedHook(std::function<void()> hook);

 private:
  QLabel* message_;
  COpenGLView* view_;
  // The view when it is kept out of the window (no OpenGL), else null.
  std::unique_ptr<COpenGLView> unshownView_;
  QWidget* field_;
  CWindowFacePicture2D* picture2D_;
  CTemperatureLegendBar* legend_;
  // The cancel flag of the build running now, else null.
  std::atomic<bool>* building_ = nullptr;
  // Frees the face of the last build given up on.
  std::thread release_;
};
