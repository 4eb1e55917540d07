// The whole path of the window editor's temperature view, as the program shows it: in a window
// laid out as the editor's, the pictures' column shown, the face built from a window with the
// panel's own progress box (its profiles read on the view's thread, the face built on one of its
// own), then the layout and every paint until the window is idle (the three-dimensional bands
// through OpenGL when the display has it, else through the same polygons into a sink that only
// counts them; and the flat picture of U-value areas and outlines). Each case runs in a process
// of its own, so that its peak resident memory (VmHWM) is its own; prints the seconds from the
// choice of Temperature to the last paint, the build's share, the paints and their times, the
// peak, the memory left once the face is let go, and the longest waits after Cancel is pressed
// at a few moments of the build (until the view answers, and until the face's memory is back). The goal, printed beside each case: shown within 3 s and under
// 1 GB, with Mesa's software GL.
//
//   face_view_bench [--points <n>] [--bars <horizontal> <vertical>] [--lites 1|2]
//
// Without arguments it runs, for member profiles of 23, 55, 503, 2,003, 59,261, 123,503 and
// 249,000 points that thinning cannot drop, the largest face of two lites side by side the
// rules accept (and of one lite on 499,900-point profiles), and one pane row more, which must be
// refused by name before it is built. The run of the test command (FENRIK_BENCH_SMOKE) takes
// the two edges of what the rules accept: the most panes (on 23-point profiles) and the
// densest profiles (one lite on 499,900 points). Exits 1 when a face the rules accept does not
// build or draw, or one past them is not refused; the time and the memory are reported, not
// checked.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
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

// The resident memory of the process now, and its peak (VmHWM), MB.
double StatusMB(const char* field) {
  double kb = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
    std::fclose(f);
  }
  return kb / 1024.0;
}
double ResidentMB() { return StatusMB("VmRSS"); }
double PeakMB() { return StatusMB("VmHWM"); }

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The paints of a widget: how many, the time they took, the longest, and when the last ended.
class PaintClock : public QObject {
 public:
  explicit PaintClock(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &widget_ || event->type() != QEvent::Paint || inside_) return false;
    // The paint is delivered here, timed, in the same place Qt would deliver it.
    inside_ = true;
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::sendEvent(watched, event);
    const double took = Seconds(start);
    inside_ = false;
    ++count, total += took, longest = std::max(longest, took);
    last = std::chrono::steady_clock::now();
    return true;
  }
  int count = 0;
  double total = 0, longest = 0;
  std::chrono::steady_clock::time_point last{};

 private:
  QWidget& widget_;
  bool inside_ = false;
};

// The editor's window as the temperature view sits in it: the form on the left, the pictures'
// column on the right, hidden until Temperature is chosen.
struct EditorWindow {
  QWidget window;
  QWidget* form = new QWidget(&window);
  CWindowTemperaturePanel* panel = new CWindowTemperaturePanel(&window);
  EditorWindow() {
    auto* row = new QHBoxLayout(&window);
    form->setFixedWidth(560);
    row->addWidget(form);
    row->addWidget(panel, 1);
    panel->setVisible(false);
    window.resize(1280, 800);
  }
};

// Runs the event loop until nothing has been painted for a while.
void RunUntilIdle(const std::vector<PaintClock*>& clocks) {
  int quiet = 0, seen = -1;
  while (quiet < 10) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(30);
    int now = 0;
    for (const PaintClock* c : clocks) now += c->count;
    quiet = now == seen ? quiet + 1 : 0;
    seen = now;
  }
}

// One case in this process: 0 built and drawn, 2 refused before the build, 1 failed.
int RunCase(int argc, char** argv, int points, int horizontal, int vertical, bool expectRefusal) {
  QApplication app(argc, argv);
  BenchWindow window(points, horizontal, vertical);
  const bool gl = COpenGLView::OpenGLAvailable();
  EditorWindow editor;
  COpenGLView& view = editor.panel->View();
  editor.window.show();
  QApplication::processEvents();
  PaintClock paint3D(editor.panel->PictureField()), paint2D(editor.panel->Picture2D());
  // The program's own first show: Temperature chosen, the pictures shown, the face built with
  // its progress box, then the layout and every paint until the window is idle.
  const auto start = std::chrono::steady_clock::now();
  editor.panel->setVisible(true);
  const int built = editor.panel->BuildFace(window);
  const double build = Seconds(start);
  if (built <= 0) {
    const std::string said = editor.panel->Message().toStdString();
    std::printf("  %d-point profiles, %d lite(s) of %d x %d bars: refused in %.3f s: %s\n", points, gLites, horizontal, vertical,
                build, said.c_str());
    return expectRefusal && said.find("a face may hold") != std::string::npos ? 2 : 1;
  }
  RunUntilIdle({&paint3D, &paint2D});
  const auto end = std::max({paint3D.last, paint2D.last, start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                        std::chrono::duration<double>(build))});
  const double shown = std::chrono::duration<double>(end - start).count();
  std::uint64_t polygons = 0;
  if (!gl) {
    // No OpenGL: the polygons the view would send, through a sink that only counts them.
    CountingSink sink;
    const auto s = std::chrono::steady_clock::now();
    view.Model()->DrawTempBands3D(sink, TemperatureLegend{});
    paint3D.total += Seconds(s);
    polygons = sink.polygons;
  }
  const double peak = PeakMB();
  // Leaving the view: the face deleted, what remains resident.
  view.DeleteModel();
  QApplication::processEvents();
  const double left = ResidentMB();
  std::printf("  %d-point profiles, %d lite(s) of %d x %d bars (%lld panes): shown in %.2f s (built in %.2f s; "
              "3-D picture %s, %d paints in %.2f s, longest %.2f s; flat pictures %d paints in %.2f s); "
              "peak %.0f MB (VmHWM), %.0f MB after leaving; goal 3 s and 1024 MB%s\n",
              points, gLites, horizontal, vertical, gLites * windowlayout::LitePaneCount(horizontal, vertical), shown, build,
              gl ? "OpenGL" : ("no OpenGL, " + std::to_string(polygons) + " polygons").c_str(), paint3D.count,
              paint3D.total, paint3D.longest, paint2D.count, paint2D.total, peak, left,
              shown <= 3.0 && peak < 1024.0 ? "" : ": MISSED");
  // Cancel pressed at a few moments of the build: the longest wait from the press until the
  // view is empty again, its memory given back.
  double longestCancel = 0, longestRelease = 0;
  for (double at : {0.1, 0.3, 0.5, 0.7, 0.9}) {
    std::chrono::steady_clock::time_point pressed{};
    QTimer::singleShot(static_cast<int>(at * build * 1000), &editor.window, [&] {
      if (auto* box = editor.window.findChild<QProgressDialog*>())
        if (auto* button = box->findChild<QPushButton*>()) {
          pressed = std::chrono::steady_clock::now();
          button->click();
        }
    });
    const int again = editor.panel->BuildFace(window);
    const bool cancelled = again < 0 && pressed != std::chrono::steady_clock::time_point{};
    if (cancelled) longestCancel = std::max(longestCancel, Seconds(pressed));
    editor.panel->FinishRelease();
    if (cancelled) longestRelease = std::max(longestRelease, Seconds(pressed));
    view.DeleteModel();
  }
  std::printf("    Cancel: the view answers within %.2f s, the face's memory is back within %.2f s (%.0f MB resident "
              "after)\n",
              longestCancel, longestRelease, ResidentMB());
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
  if (std::getenv("FENRIK_BENCH_SMOKE")) {
    runs = {{23, 2}, {499900, 1}};
  } else if (points > 0) {
    runs.push_back({points, gLites});
  } else {
    for (int n : {23, 55, 503, 2003, 59261, 123503, 249000}) runs.push_back({n, 2});
    runs.push_back({499900, 1});
  }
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
