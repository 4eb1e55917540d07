// The temperature panel on a display that offers no OpenGL (Qt's offscreen platform): shown in
// a window it says "Failed to create OpenGL context!", puts a grey field where the picture
// would be, and the face, its flat picture and the legend keep working.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cstdlib>
#include <cmath>

#include "base/Units.h"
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

// The legend bar labels the scale in the unit system shown: in IP units its caption and its
// values are in degrees Fahrenheit (20 to 30 °C as 68 to 86 °F), while the colours of the bar
// stay those of the same temperatures.
TEST(NoOpenGLPanelTest, TheLegendIsLabelledInTheUnitsShown) {
  App();
  const int saved = theUnitSystem;
  CWindowTemperaturePanel panel;
  panel.resize(800, 500);
  panel.View().SetLegendRange(20.0f, 30.0f);
  CTemperatureLegendBar& bar = panel.LegendBar();
  bar.resize(760, 82);
  struct Case {
    int system;
    float minimum, maximum;
    const char* caption;
  };
  const Case cases[] = {{1, 20.0f, 30.0f, "Temperature (\u00b0C)"}, {0, 68.0f, 86.0f, "Temperature (\u00b0F)"}};
  QImage pictures[2];
  for (const Case& c : cases) {
    theUnitSystem = c.system;
    const TemperatureLegend shown = bar.ShownLegend();
    EXPECT_NEAR(shown.minimum, c.minimum, 1e-4) << c.system;
    EXPECT_NEAR(shown.maximum, c.maximum, 1e-4) << c.system;
    EXPECT_EQ(shown.caption, c.caption);
    pictures[c.system] = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* dir = std::getenv("FENRIK_SCREENSHOT_DIR"))
      pictures[c.system].save(QString(dir) + (c.system ? "/legend-bar-si.png" : "/legend-bar-ip.png"));
  }
  theUnitSystem = saved;
  // The view's own scale is not touched.
  EXPECT_EQ(panel.View().Legend().minimum, 20.0f);
  const QImage& si = pictures[1];
  const QImage& ip = pictures[0];
  ASSERT_EQ(si.size(), ip.size());
  // Inside the bar (rows 12 to 24) the colours agree column by column.
  int colourDiffers = 0;
  for (int y = 12; y < 25; ++y)
    for (int x = 0; x < si.width(); ++x) {
      const QRgb a = si.pixel(x, y), b = ip.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3 || std::abs(qBlue(a) - qBlue(b)) > 3)
        ++colourDiffers;
    }
  EXPECT_EQ(colourDiffers, 0);
  // Below it the values and the caption are other texts.
  int textDiffers = 0;
  for (int y = 27; y < si.height(); ++y)
    for (int x = 0; x < si.width(); ++x) textDiffers += si.pixel(x, y) != ip.pixel(x, y);
  EXPECT_GT(textDiffers, 100);
}
