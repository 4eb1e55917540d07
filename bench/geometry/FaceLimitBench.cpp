// The largest window face the pane limit accepts: one lite of 50 x 100 panes (49 horizontal and
// 99 vertical bars, 5,000 panes; two such lites hold more profile points than a face may), built
// once; prints the build time,
// the peak resident memory against the goal of 2 GB, and that one pane more is refused before
// the build (no memory taken, no time spent). Exits 1 when the face does not build or the peak
// passes 2 GB.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "geometry/SingleSurfaceWindow.h"
#include "geometry/WindowLayoutRule.h"

namespace {

class FullWindow : public WindowFaceSource {
 public:
  FullWindow(int horizontal, int vertical) : horizontal_(horizontal), vertical_(vertical) {}
  double GetWidth() override { return 9000; }
  double GetHeight() override { return 9000; }
  void GetFrameInfo(int& n, int& across, int& up) override { n = 4, across = 1, up = 1; }
  int GetNumDividers(int, bool vertical) override { return vertical ? vertical_ : horizontal_; }
  std::string GetFrameKaldeFile(int) override { return "frame"; }
  std::string GetDividerKaldeFile(int) override { return "divider"; }
  bool ReadTags(const std::string& path, ProfileTagList& tags) override {
    CDPolyLine3DWithTemp p;
    if (path == "frame") p.MakeTestProfile(-2, 12, 18, 60, 60, 63.5);
    else if (path == "mullion") p.MakeTestDividerProfile(4, 14, 18, 70, 90, 63.5);
    else p.MakeTestDividerProfile(8, 15, 18, 20, 25, 30);
    tags = p.ToTags();
    return true;
  }

 private:
  int horizontal_, vertical_;
};

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace

int main() {
  const double before = PeakMegabytes();
  {
    FullWindow over(49, 100);
    CSingleSurfaceWindow face;
    const auto start = std::chrono::steady_clock::now();
    const int built = face.BuildFromWindow(over);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("49 x 100 bars (%lld panes a lite): %s in %.4f s, peak %.1f MB\n",
                windowlayout::LitePaneCount(49, 100), built ? "built" : face.GetBuildError().c_str(), s,
                PeakMegabytes());
    if (built) return 1;
  }
  FullWindow full(49, 99);
  CSingleSurfaceWindow face;
  const auto start = std::chrono::steady_clock::now();
  const int built = face.BuildFromWindow(full);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double peak = PeakMegabytes();
  std::printf("49 x 99 bars in one lite (%lld panes, %zu U-value areas): %s in %.2f s, peak %.1f MB (%.1f MB before), goal 2048 MB\n",
              windowlayout::LitePaneCount(49, 99), face.UValueAreas().size(),
              built ? "built" : face.GetBuildError().c_str(), s, peak, before);
  return built && peak <= 2048 ? 0 : 1;
}
