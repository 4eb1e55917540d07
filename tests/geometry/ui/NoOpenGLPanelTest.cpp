// The temperature panel on a display that offers no OpenGL (Qt's offscreen platform): shown in
// a window it says "Failed to create OpenGL context!", puts a grey field where the picture
// would be, and the face, its flat picture and the legend keep working.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cstdlib>

#include "geometry/SampleWindowSource.h"
#include "geometry/ui/OpenGLView.h"

namespace {
QApplication& App() {
  // Qt's offscreen platform without an X display offers no OpenGL, also when the tests run
  // under a virtual X server.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}
}  // namespace

TEST(NoOpenGLPanelTest, ShownPanelSaysSoDrawsNothingAndKeepsTheFlatPicture) {
  App();
  ASSERT_FALSE(COpenGLView::OpenGLAvailable()) << "this test runs on a display without OpenGL";
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* panel = new CWindowTemperaturePanel(&window);
  layout->addWidget(panel);
  window.resize(900, 600);
  window.show();
  SampleWindowSource source(2, 1, 2);
  ASSERT_EQ(panel->View().SetWindow(source), 1) << panel->View().BuildError();
  panel->View().FitModelInView();
  // Composing the shown window with the view in it ended the program here.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(panel->View().ContextError(), QStringLiteral("Failed to create OpenGL context!"));
  int boxes = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->text() == "Failed to create OpenGL context!") ++boxes;
  EXPECT_EQ(boxes, 1);
  // The picture's place holds a grey field, not the view.
  QWidget& field = panel->PictureField();
  EXPECT_NE(&field, static_cast<QWidget*>(&panel->View()));
  EXPECT_TRUE(field.isVisible());
  EXPECT_FALSE(panel->View().isVisible());
  const QImage grey = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(grey.pixel(grey.width() / 2, grey.height() / 2), qRgb(201, 201, 201));
  // The flat picture shows the face's areas, and the legend bar is drawn.
  const QImage flat = panel->Picture2D().grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(flat.pixel(flat.width() / 2, flat.height() / 2), qRgb(201, 201, 201));
  const QImage legend = panel->LegendBar().grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(legend.pixel(legend.width() / 2, 12), qRgb(201, 201, 201));
  // A new face and none at all are taken as before.
  panel->View().DeleteModel();
  EXPECT_EQ(panel->View().Model(), nullptr);
  QApplication::processEvents();
}
