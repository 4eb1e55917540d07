// f7face: the window face of a library window, the test window or a sample window as a PNG.
//   f7face -db <library> -window <ID> -o <file.png> [-size <w>x<h>] [-flat]
//   f7face -test -o <file.png> [-flat]
//   f7face -sample <layout 1|2|3> <horizontal dividers> <vertical dividers> -o <file.png> [-flat]
// -flat draws the two-dimensional temperature picture of the face's zones instead of the
// face's temperature bands.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "geometry/SampleWindowSource.h"
#include "geometry/SingleSurfaceWindow.h"
#include "geometry/ui/FaceImage.h"
#include "kalde/KaldeDoc.h"
#include "kalde/TagList.h"
#include "window/F5Set.h"
#include "window/WindowFaceSource.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: f7face -db <library> -window <ID> -o <file.png> [-size <w>x<h>] [-flat]\n"
               "       f7face -test -o <file.png> [-flat]\n"
               "       f7face -sample <layout 1|2|3> <horizontal> <vertical> -o <file.png> [-flat]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  std::string db, out;
  long windowID = -1;
  int width = 1000, height = 900;
  bool test = false, flat = false;
  int sample[3] = {0, 0, 0};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "-db") db = next();
    else if (a == "-window") windowID = std::strtol(next().c_str(), nullptr, 10);
    else if (a == "-o") out = next();
    else if (a == "-test") test = true;
    else if (a == "-flat") flat = true;
    else if (a == "-size") std::sscanf(next().c_str(), "%dx%d", &width, &height);
    else if (a == "-sample") {
      for (int& s : sample) s = std::atoi(next().c_str());
    } else return Usage();
  }
  if (out.empty() || width < 200 || height < 200) return Usage();

  CSingleSurfaceWindow face;
  std::string message;
  int built = 0;
  if (test) {
    built = face.BuildTestModel();
  } else if (sample[0] >= 1 && sample[0] <= 3) {
    SampleWindowSource w(sample[0], sample[1], sample[2]);
    built = face.BuildFromWindow(w);
    message = face.GetBuildError();
  } else if (!db.empty() && windowID >= 0) {
    CF5Database database;
    try {
      database.Open(db);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "f7face: the library %s cannot be opened: %s\n", db.c_str(), e.what());
      return 1;
    }
    SetMainDatabase(&database);
    // The flux tags of a model file through the KALDE document, when no reader is registered.
    CTagList::SetReader([](const std::filesystem::path& path, int which, std::vector<CTagNodeList>& tags) {
      CKaldeDoc doc;
      if (!doc.OnOpenDocument(path.string())) return false;
      const CTagList& second = doc.GetTagList(1);
      const CTagList& list = (which == 2 || (which == -1 && second.GetCount() > 0)) ? second : doc.GetTagList(0);
      tags.clear();
      for (int i = 0; i < list.GetCount(); ++i) tags.push_back(list.GetAt(i));
      return !tags.empty();
    });
    RunningProgram().m_strMainDatabasePath = db;
    CF5Set set(&database);
    set.Open();
    if (!set.FindID(static_cast<std::int32_t>(windowID))) {
      std::fprintf(stderr, "f7face: the library has no window %ld\n", windowID);
      return 1;
    }
    built = BuildWindowFace(set, face, message);
    set.Close();
    SetMainDatabase(nullptr);
  } else {
    return Usage();
  }
  if (!built) {
    std::fprintf(stderr, "f7face: the window face cannot be built: %s\n", message.c_str());
    return 1;
  }
  for (const std::string& note : face.GetBuildNotes()) std::fprintf(stderr, "f7face: %s\n", note.c_str());
  const QImage image = flat ? RenderFaceTemperaturePicture(face, width, height) : RenderWindowFace(face, width, height);
  if (!image.save(QString::fromStdString(out), "PNG")) {
    std::fprintf(stderr, "f7face: %s cannot be written\n", out.c_str());
    return 1;
  }
  std::printf("%s\n", out.c_str());
  return 0;
}
