// Builds the face of one lite with n x n dividers for n = 10, 20, 30 and 60 and prints each
// build time with its ratio to the 10 x 10 build, and the peak resident memory. A build that
// grows with the number of zones keeps the 30 x 30 ratio near 9 (nine times the zones) and the
// 60 x 60 ratio near 36; the goals are 12 and 55 or less.
//
// Two times per grid, each the best of a few builds: "cold" hands the freed memory back to the
// system before each build, so the build touches fresh pages as the first face a program opens
// does; "warm" builds again into the memory the previous build of the same grid freed.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "geometry/SingleSurfaceWindow.h"

namespace {

// One lite large enough for 60 x 60 dividers with clear glass between them.
class GridWindow : public WindowFaceSource {
 public:
  explicit GridWindow(int dividers) : dividers_(dividers) {}
  double GetWidth() override { return 9000; }
  double GetHeight() override { return 9000; }
  void GetFrameInfo(int& n, int& across, int& up) override { n = 4, across = 1, up = 1; }
  int GetNumDividers(int, bool) override { return dividers_; }
  std::string GetFrameKaldeFile(int) override { return "frame"; }
  std::string GetDividerKaldeFile(int) override { return "divider"; }
  bool ReadTags(const std::string& path, ProfileTagList& tags) override {
    CDPolyLine3DWithTemp p;
    if (path == "frame")
      p.MakeTestProfile(-2, 12, 18, 60, 60, 63.5);
    else
      p.MakeTestDividerProfile(8, 15, 18, 20, 25, 30);
    tags = p.ToTags();
    return true;
  }

 private:
  int dividers_;
};

// One build in seconds; cold gives the freed memory back to the system first.
double BuildOnce(int dividers, bool cold) {
  GridWindow window(dividers);
  CSingleSurfaceWindow face;
  if (cold) malloc_trim(0);
  const auto start = std::chrono::steady_clock::now();
  const int ok = face.BuildFromWindow(window);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::fprintf(stderr, "%d x %d: %s\n", dividers, dividers, face.GetBuildError().c_str());
    std::exit(1);
  }
  return s;
}

double Best(int dividers, int repeats, bool cold) {
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) best = std::min(best, BuildOnce(dividers, cold));
  return best;
}

double PeakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss is in KB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::atoi(argv[1]) : 60;
  const double baseCold = Best(10, 5, true), baseWarm = Best(10, 5, false);
  std::printf("%-8s %7s %10s %8s %10s %8s %9s\n", "grid", "zones", "cold s", "ratio", "warm s", "ratio", "peak MB");
  std::printf("%-8s %7d %10.4f %8.2f %10.4f %8.2f %9.1f\n", "10x10", 121, baseCold, 1.0, baseWarm, 1.0, PeakMegabytes());
  for (int n : {20, 30, 60}) {
    if (n > largest) break;
    const int repeats = n <= 30 ? 3 : 2;
    const double cold = Best(n, repeats, true), warm = Best(n, repeats, false);
    std::printf("%-8s %7d %10.4f %8.2f %10.4f %8.2f %9.1f\n", (std::to_string(n) + "x" + std::to_string(n)).c_str(),
                (n + 1) * (n + 1), cold, cold / baseCold, warm, warm / baseWarm, PeakMegabytes());
  }
  return 0;
}
