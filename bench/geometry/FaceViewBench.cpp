// The whole path of the window editor's temperature view: the window face built from a window
// and drawn as the view draws it (the three-dimensional bands through OpenGL when the display
// has it, else through the same polygons into a sink that only counts them; and the flat
// picture of U-value areas and outlines on a QPainter). Each case runs in a process of its own,
// so that its peak resident memory is its own; prints seconds and peak MB of build and draw.
//
//   face_view_bench [--points <n>] [--bars <horizontal> <vertical>] [--lites 1|2]
//
// Without arguments (and not in the CI smoke run) it runs, for member profiles of 23, 55, 503,
// 2,003, 59,261, 123,503 and 249,000 points that thinning cannot drop, the largest face of two
// lites side by side the rules accept (and of one lite on 499,900-point profiles), and one pane
// row more, which must be refused by name
// before it is built. Under a display with OpenGL (xvfb-run with Mesa's software GL) the face is
// drawn by the view's own paint, so the peak holds the GL driver's memory too; the memory left
// after the face is deleted (leaving the view) is printed beside it. The goal: a few seconds and
// under 1 GB each. The smoke run (FENRIK_BENCH_SMOKE) builds lites of
// 4 x 4 panes on 55-point profiles. Exits 1 when a face the rules accept does not build or
// draw, or one past them is not refused.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/SingleSurfaceWindow.h"
#include "geometry/WindowLayoutRule.h"
#include "geometry/ui/OpenGLView.h"

namespace {

// A member profile of about n points that thinning keeps: its frame part zigzags 0.5 mm in
// depth and its temperatures step 0.1 K from point to point.
CDPolyLine3DWithTemp Profile(int n, double width, bool divider) {
  CDPolyLine3DWithTemp p;
  const int frame = std::max(n - 4, 4);
  if (divider) {
    p.AddPoint(0, -width / 2 - 30, 0, 15, 1);
    p.AddPoint(0, -width / 2, 0, 14, 1);
  }
  const double y0 = divider ? -width / 2 : 0;
  for (int k = 0; k < frame; ++k) {
    const double y = y0 + width * k / (frame - 1);
    p.AddPoint(20 + (k % 2 ? 0.5 : 0.0) + 20 * std::sin(3.0 * k / frame), y, 0, 10 + (k % 2 ? 0.1 : 0.0) + 5.0 * k / frame,
               k == frame - 1 ? 1 : 0);
  }
  p.AddPoint(0, y0 + width + 15, 0, 17, 1);
  p.AddPoint(0, y0 + width + 30, 0, 18, 1);
  if (!divider) p.points.front().x = 0;
  return p;
}

// The lites of the bench's windows: 2 side by side, or 1.
int gLites = 2;

class BenchWindow : public WindowFaceSource {
 public:
  BenchWindow(int points, int horizontal, int vertical) : h_(horizontal), v_(vertical) {
    frame_ = Profile(points, 60, false).ToTags();
    bar_ = Profile(points, 25, true).ToTags();
    const double glass = 200, liteW = (v_ + 1) * glass + v_ * 25.0, liteH = (h_ + 1) * glass + h_ * 25.0;
    width_ = gLites == 2 ? 2 * liteW + 2 * 60 + 25 : liteW + 2 * 60, height_ = liteH + 2 * 60;
  }
  double GetWidth() override { return width_; }
  double GetHeight() override { return height_; }
  void GetFrameInfo(int& n, int& across, int& up) override { n = gLites == 2 ? 7 : 4, across = gLites, up = 1; }
  int GetNumDividers(int, bool vertical) override { return vertical ? v_ : h_; }
  std::string GetFrameKaldeFile(int i) override { return i == 3 && gLites == 2 ? "bar" : "frame"; }
  std::string GetDividerKaldeFile(int) override { return "bar"; }
  bool ReadTags(const std::string& path, ProfileTagList& tags) override {
    tags = path == "bar" ? bar_ : frame_;
    return true;
  }

 private:
  ProfileTagList frame_, bar_;
  int h_, v_;
  double width_ = 0, height_ = 0;
};

// The polygons of the three-dimensional picture, counted, with the work of the view's sink
// (its per-polygon vertex list and normal) but no GL.
class CountingSink : public GLSink {
 public:
  void BeginPolygon() override { vertices_.clear(); }
  void Colour(float r, float g, float b) override { colour_ = r + g + b; }
  void Vertex(double x, double y, double z) override { vertices_.push_back({x, y, z, colour_}); }
  void EndPolygon() override {
    ++polygons;
    vertexCount += vertices_.size();
  }
  std::uint64_t polygons = 0, vertexCount = 0;

 private:
  struct V {
    double x, y, z;
    float c;
  };
  std::vector<V> vertices_;
  float colour_ = 0;
};

// The resident memory of the process now, MB.
double ResidentMB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One case in this process: 0 built and drawn, 2 refused before the build, 1 failed.
int RunCase(int argc, char** argv, int points, int horizontal, int vertical, bool expectRefusal) {
  QApplication app(argc, argv);
  BenchWindow window(points, horizontal, vertical);
  const bool gl = COpenGLView::OpenGLAvailable();
  CWindowTemperaturePanel panel;
  COpenGLView& view = panel.View();
  if (gl) {
    panel.resize(900, 800);
    panel.show();
    QApplication::processEvents();
  }
  auto start = std::chrono::steady_clock::now();
  const int built = view.SetWindow(window);
  const double build = Seconds(start);
  if (!built) {
    std::printf("  %d-point profiles, %d lite(s) of %d x %d bars: refused in %.3f s: %s\n", points, gLites, horizontal, vertical,
                build, view.BuildError().c_str());
    return expectRefusal && view.BuildError().find("a face may hold") != std::string::npos ? 2 : 1;
  }
  view.FitModelInView();
  start = std::chrono::steady_clock::now();
  std::uint64_t polygons = 0;
  if (gl) {
    // The view's own drawing, into its frame buffer.
    const QImage picture = view.grabFramebuffer();
    polygons = static_cast<std::uint64_t>(picture.width());
  } else {
    CountingSink sink;
    view.Model()->DrawTempBands3D(sink, TemperatureLegend{});
    polygons = sink.polygons;
  }
  const double draw3D = Seconds(start);
  start = std::chrono::steady_clock::now();
  QImage flat(900, 700, QImage::Format_RGB32);
  {
    QPainter p(&flat);
    view.Draw2D(p, flat.width(), flat.height());
    view.DrawWindowModel2D(p, flat.width(), flat.height());
  }
  const double draw2D = Seconds(start);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const double peak = static_cast<double>(u.ru_maxrss) / 1024.0;
  // Leaving the view: the face deleted, what remains resident.
  view.DeleteModel();
  if (gl) (void)view.grabFramebuffer();
  const double left = ResidentMB();
  std::printf("  %d-point profiles, %d lite(s) of %d x %d bars (%lld panes): built in %.2f s, 3D drawn in %.2f s (%s%llu), "
              "2D in %.2f s; peak %.0f MB, %.0f MB after leaving\n",
              points, gLites, horizontal, vertical, gLites * windowlayout::LitePaneCount(horizontal, vertical), build, draw3D,
              gl ? "OpenGL, frame width " : "no OpenGL, polygons ", static_cast<unsigned long long>(polygons), draw2D,
              peak, left);
  return expectRefusal ? 1 : 0;
}

// The case in a child process; its exit code.
int InChild(int argc, char** argv, int points, int h, int v, bool expectRefusal) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const int code = RunCase(argc, argv, points, h, v, expectRefusal);
    std::fflush(stdout);
    std::_Exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The largest grid of two lites the rules take on profiles of points points: the pane limit
// and the face's limit on profile points, the two counts as near each other as they let.
void LargestGrid(int points, int& h, int& v) {
  long long best = 0;
  for (int a = 0; a <= windowlayout::kMaxBarsPerDirection; ++a)
    for (int b = a; b <= windowlayout::kMaxBarsPerDirection; ++b) {
      const std::uint64_t panes = static_cast<std::uint64_t>(windowlayout::LitePaneCount(a, b));
      // The profiles' points after thinning: the sink of the bench keeps them all.
      const std::uint64_t p[2] = {panes, panes}, q[2] = {static_cast<std::uint64_t>(points),
                                                         static_cast<std::uint64_t>(points)};
      if (static_cast<long long>(panes) > windowlayout::kMaxLitePanes ||
          !CSingleSurfaceWindow::FaceProfilePointsRefusal(p, q, gLites).empty())
        break;
      if (static_cast<long long>(panes) > best || (static_cast<long long>(panes) == best && b - a < v - h))
        best = static_cast<long long>(panes), h = a, v = b;
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int points = -1, h = -1, v = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--points") == 0 && i + 1 < argc) points = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--bars") == 0 && i + 2 < argc) h = std::atoi(argv[i + 1]), v = std::atoi(argv[i + 2]), i += 2;
    else if (std::strcmp(argv[i], "--lites") == 0 && i + 1 < argc) gLites = std::atoi(argv[++i]) == 1 ? 1 : 2;
  }
  int qtArgc = 1;
  if (std::getenv("FENRIK_BENCH_SMOKE")) return InChild(qtArgc, argv, 55, 3, 3, false);
  // One case in this process (for a heap profiler, which does not follow a fork).
  if (h >= 0 && std::getenv("FENRIK_BENCH_NO_FORK")) return RunCase(qtArgc, argv, points > 0 ? points : 55, h, v, false);
  if (h >= 0) return InChild(qtArgc, argv, points > 0 ? points : 55, h, v, false) == 0 ? 0 : 1;
  int failed = 0;
  // Up to the densest member models a face takes: a few panes on profiles of a quarter of a
  // million points each, and one lite on profiles of half a million.
  struct Run {
    int points, lites;
  };
  std::vector<Run> runs;
  if (points > 0)
    runs.push_back({points, gLites});
  else
    for (int n : {23, 55, 503, 2003, 59261, 123503, 249000}) runs.push_back({n, 2});
  if (points <= 0) runs.push_back({499900, 1});
  for (const Run& r : runs) {
    gLites = r.lites;
    int a = 0, b = 0;
    LargestGrid(r.points, a, b);
    std::printf("%d-point member profiles, %d lite(s): the largest face the rules take, then one pane row more\n",
                r.points, r.lites);
    failed += InChild(qtArgc, argv, r.points, a, b, false) == 0 ? 0 : 1;
    failed += InChild(qtArgc, argv, r.points, a + 1, b, true) == 2 ? 0 : 1;
  }
  return failed ? 1 : 0;
}
