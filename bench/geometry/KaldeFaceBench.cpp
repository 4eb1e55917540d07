// The largest window face the layout rules accept with the example library's modelled members:
// two lites side by side in the modelled softwood frame, the modelled glazing bar as their
// mullion and as every bar, each lite as full of panes as a lite may be. Builds it once and
// prints the build time and the peak resident memory against the goal of a few seconds and
// under 1 GB; also prints how many points the models' profiles hold.
//
//   kalde_face_bench [--small | --bars <horizontal> <vertical>] [<frame model> <bar model>]
//
// --small (or any --benchmark_filter) builds lites of 8 x 8 panes instead (a run of well under a
// second, for CI); --bars builds lites of the given bars. The
// model files default to the ones the build solved for the example library. Exits 1 when the
// face does not build, or (full size only) when it passes 1 GB or 10 s.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "geometry/SingleSurfaceWindow.h"
#include "geometry/WindowLayoutRule.h"
#include "kalde/KaldeDoc.h"
#include "kalde/TagList.h"

namespace {

bool ReadModelTags(const std::string& path, ProfileTagList& tags) {
  CKaldeDoc doc;
  if (!doc.OnOpenDocument(path)) return false;
  const CTagList& second = doc.GetTagList(1);
  const CTagList& list = second.GetCount() > 0 ? second : doc.GetTagList(0);
  tags.clear();
  for (int i = 0; i < list.GetCount(); ++i) {
    const CTagNodeList& t = list.GetAt(i);
    ProfileTag tag{t.GetName(), {}};
    for (const CTagData& n : t.Nodes()) tag.nodes.push_back({n.x, n.y, n.temperature, n.second == 1 ? 1 : 0});
    tags.push_back(std::move(tag));
  }
  return !tags.empty();
}

// Two lites side by side, each with horizontal x vertical bars, on the two model files.
class ModelWindow : public WindowFaceSource {
 public:
  ModelWindow(std::string frame, std::string bar, double width, double height, int horizontal, int vertical)
      : frame_(std::move(frame)), bar_(std::move(bar)), width_(width), height_(height), h_(horizontal), v_(vertical) {}
  double GetWidth() override { return width_; }
  double GetHeight() override { return height_; }
  void GetFrameInfo(int& n, int& across, int& up) override { n = 7, across = 2, up = 1; }
  int GetNumDividers(int, bool vertical) override { return vertical ? v_ : h_; }
  std::string GetFrameKaldeFile(int i) override { return i == 3 ? bar_ : frame_; }
  std::string GetDividerKaldeFile(int) override { return bar_; }
  bool ReadTags(const std::string& path, ProfileTagList& tags) override { return ReadModelTags(path, tags); }

 private:
  std::string frame_, bar_;
  double width_, height_;
  int h_, v_;
};

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

size_t Points(const std::string& path, bool divider) {
  ProfileTagList tags;
  CDPolyLine3DWithTemp p;
  if (!ReadModelTags(path, tags)) return 0;
  if (divider ? !p.ReadDividerProfile(tags, false) : !p.ReadFrameProfile(tags, false)) return 0;
  const size_t read = p.points.size();
  p.Thin();
  std::printf("  %s: %zu profile points read, %zu kept\n", path.c_str(), read, p.points.size());
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  bool small = false;
  std::string frame = FENRIK_EXAMPLE_FRAME_MODEL, bar = FENRIK_EXAMPLE_BAR_MODEL;
  int file = 0, gridH = -1, gridV = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small") == 0 || std::strncmp(argv[i], "--benchmark_filter", 18) == 0)
      small = true;
    else if (std::strcmp(argv[i], "--bars") == 0 && i + 2 < argc)
      gridH = std::atoi(argv[i + 1]), gridV = std::atoi(argv[i + 2]), i += 2;
    else if (file == 0)
      frame = argv[i], ++file;
    else
      bar = argv[i];
  }
  // The panes of the fullest lite the rules take: as many horizontal bars as leave the vertical
  // ones within the per-direction limit.
  int h = 7, v = 7;
  if (!small) {
    // The most panes, the two counts as near each other as the limit lets them be.
    long long best = 0;
    for (int a = 0; a <= windowlayout::kMaxBarsPerDirection; ++a) {
      const long long b = std::min<long long>(windowlayout::kMaxLitePanes / (a + 1) - 1, windowlayout::kMaxBarsPerDirection);
      if (b >= a && (a + 1) * (b + 1) >= best) best = (a + 1) * (b + 1), h = a, v = static_cast<int>(b);
    }
  }
  // Within what a face may hold of panes times their profiles' points (after thinning).
  if (!small) {
    ProfileTagList tags;
    CDPolyLine3DWithTemp f, b;
    if (ReadModelTags(frame, tags)) f.ReadFrameProfile(tags, false), f.Thin();
    if (ReadModelTags(bar, tags)) b.ReadDividerProfile(tags, false), b.Thin();
    const std::uint64_t most = static_cast<std::uint64_t>(std::max(f.GetSize(), b.GetSize()));
    auto within = [&](int a, int c) {
      const std::uint64_t panes = static_cast<std::uint64_t>(windowlayout::LitePaneCount(a, c));
      const std::uint64_t p[2] = {panes, panes}, q[2] = {most, most};
      return CSingleSurfaceWindow::FaceProfilePointsRefusal(p, q, 2).empty();
    };
    while (!within(h, v) && v > 0) (v > h ? --v : --h);
  }
  if (gridH >= 0) h = gridH, v = gridV;
  // Glass of 200 mm between the bars: wide enough that no band is narrowed.
  const double frameWidth = 60, barWidth = 25, glass = 200;
  const double liteWidth = (v + 1) * glass + v * barWidth, liteHeight = (h + 1) * glass + h * barWidth;
  const double W = 2 * liteWidth + 2 * frameWidth + barWidth, H = liteHeight + 2 * frameWidth;
  std::printf("models: %s (%zu profile points), %s (%zu)\n", frame.c_str(), Points(frame, false), bar.c_str(),
              Points(bar, true));
  ModelWindow window(frame, bar, W, H, h, v);
  const double before = PeakMegabytes();
  CSingleSurfaceWindow face;
  const auto start = std::chrono::steady_clock::now();
  const int built = face.BuildFromWindow(window);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double peak = PeakMegabytes();
  std::printf("two lites of %d x %d bars (%lld panes each) in %.0f x %.0f mm: %s in %.2f s, peak %.1f MB "
              "(%.1f MB before), %llu vertices inserted; goal: a few seconds, under 1024 MB\n",
              h, v, windowlayout::LitePaneCount(h, v), W, H, built ? "built" : face.GetBuildError().c_str(), s, peak,
              before, static_cast<unsigned long long>(FaceBuildBudget::Used()));
  if (!built) return 1;
  return small || (peak < 1024 && s < 10) ? 0 : 1;
}
