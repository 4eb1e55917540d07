// lumivex: renders the daylit room behind a glazing system and writes its images into the
// Results folder of the current folder. Exit 0 when the images are written, 2 for bad input,
// 3 when they cannot be written.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LumivexScene.h"

int main(int argc, char** argv) {
  using namespace lumivex;
  std::vector<std::string> args(argv + 1, argv + argc);
  Request req;
  std::string error = ParseArguments(args, req);
  const auto fail = [](const std::string& text, int code) {
    std::fprintf(stderr, "lumivex: %s\n", text.c_str());
    std::fprintf(stderr, "usage: lumivex [-c SCRIPT] BSDF (angle ALT AZ | time MONTH DAY HOUR LAT LON) "
                         "SKY ROOM DETAIL VIEW IMAGE\n");
    return code;
  };
  if (!error.empty()) return fail(error, 2);
  if (!req.script.empty() && !std::filesystem::is_regular_file(req.script))
    return fail("the run script '" + req.script + "' does not exist in " + std::filesystem::current_path().string(), 2);
  Scene scene;
  if (!LookUpRoom(req.room, scene.room)) return fail("unknown room geometry '" + req.room + "'", 2);
  if (!ApplyDetail(req.detail, scene)) return fail("unknown calculation detail '" + req.detail + "'", 2);
  if (!KnownView(req.view)) return fail("unknown view '" + req.view + "'", 2);
  scene.view = req.view;
  scene.sky = SkyOf(req.skyType, &scene.withSun);
  if (req.byTime) {
    scene.sun = SunFromTime(req.month, req.day, req.hour, req.latitude, req.longitude);
  } else {
    scene.sun.altitude = req.altitude;
    scene.sun.azimuth = req.azimuth;
  }
  error = ReadGlazing(req.bsdfPath, scene.glazing);
  if (!error.empty()) return fail(error, 2);

  // Text on the false-colour legend needs a font database, not a display.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const Image image = Render(scene);
  double sumL = 0, sumE = 0;
  int nL = 0, nE = 0;
  for (std::size_t k = 0; k < image.luminance.size(); ++k) {
    if (image.luminance[k] >= 0) sumL += image.luminance[k], ++nL;
    if (image.illuminance[k] >= 0) sumE += image.illuminance[k], ++nE;
  }
  error = WriteImages(image, "Results", req.imageName);
  if (!error.empty()) return fail(error, 3);
  std::printf("lumivex: %s: sun altitude %.1f azimuth %.1f, mean luminance %.9g cd/m2, mean illuminance %.9g lx\n",
              req.imageName.c_str(), scene.sun.altitude, scene.sun.azimuth, nL ? sumL / nL : 0.0, nE ? sumE / nE : 0.0);
  return 0;
}
