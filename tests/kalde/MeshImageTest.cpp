// The results mesh drawn offscreen onto an image: a colour flood of a temperature field from
// -10 C on the left to 30 C on the right with labelled isotherms, and the element outline.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>

#include "MeshTestSupport.h"
#include "kalde/ui/MeshImageSurface.h"

namespace {

// Text needs the application's font database.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "fenrik_kalde_ui_tests";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance() == nullptr) static QGuiApplication app(argc, argv);
}

QImage Render(ResultsMesh& mesh) {
  EnsureApplication();
  QImage image(400, 260, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  MeshImageSurface surface(painter);
  mesh.m_surface = &surface;
  DrawResultsMesh(mesh);
  mesh.m_surface = nullptr;
  painter.end();
  // Kept for looking at: FENRIK_KEEP_IMAGES names a folder.
  if (const char* keep = std::getenv("FENRIK_KEEP_IMAGES"))
    image.save(QString::fromStdString((std::filesystem::path(keep) / ("mesh-" + std::to_string(mesh.m_displayMode) + ".png")).string()));
  return image;
}

}  // namespace

TEST(MeshImage, FloodWithIsothermsAndOutline) {
  ResultsMesh mesh = GridMesh(20, 12, 100, 60, [](double x, double y) { return -10 + 0.4 * x + 0.05 * y; });
  TheIsothermSettings() = IsothermSettings{};
  ShowMeshIsotherms(mesh, false, 5.0f, true, 0, true, 0);
  SetMeshFlood(mesh, true, true, 0, true, 0);
  const QImage flood = Render(mesh);
  // Cold on the left (purple to blue), hot on the right (red to white).
  const QColor left = flood.pixelColor(40, 130), right = flood.pixelColor(360, 130);
  EXPECT_GT(left.blue(), left.red()) << left.name().toStdString();
  EXPECT_GT(right.red(), right.blue() + 50) << right.name().toStdString();
  // Isotherm lines (black or white) cross the middle row.
  int lines = 0;
  for (int x = 20; x < 380; ++x) {
    const QColor c = flood.pixelColor(x, 131);
    if (c == QColor(Qt::black) || c == QColor(Qt::white)) ++lines;
  }
  EXPECT_GE(lines, 5);

  ShowMeshOutline(mesh);
  const QImage outline = Render(mesh);
  int dark = 0;
  for (int x = 0; x < 400; ++x)
    if (outline.pixelColor(x, 130).lightness() < 100) ++dark;
  EXPECT_GE(dark, 15) << "the vertical element edges";
  EXPECT_EQ(outline.pixelColor(2, 2), QColor(Qt::white)) << "the widened window leaves a margin";
}
