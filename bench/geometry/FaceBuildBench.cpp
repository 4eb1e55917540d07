// Builds the face of one lite with n x n dividers for n = 10, 20, 30 and 60 and prints each
// build time with its ratio to the 10 x 10 build. A build that grows with the number of zones
// keeps the 30 x 30 ratio near 9 (nine times the zones); the goal is 12 or less.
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

// Best of a few builds, in seconds.
double BuildSeconds(int dividers, int repeats) {
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    GridWindow window(dividers);
    CSingleSurfaceWindow face;
    const auto start = std::chrono::steady_clock::now();
    const int ok = face.BuildFromWindow(window);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      std::fprintf(stderr, "%d x %d: %s\n", dividers, dividers, face.GetBuildError().c_str());
      std::exit(1);
    }
    best = std::min(best, s);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int largest = argc > 1 ? std::atoi(argv[1]) : 60;
  const double base = BuildSeconds(10, 5);
  std::printf("%-8s %12s %8s\n", "grid", "seconds", "ratio");
  std::printf("%-8s %12.4f %8.2f\n", "10x10", base, 1.0);
  for (int n : {20, 30, 60}) {
    if (n > largest) break;
    const double s = BuildSeconds(n, n <= 30 ? 3 : 1);
    std::printf("%-8s %12.4f %8.2f\n", (std::to_string(n) + "x" + std::to_string(n)).c_str(), s, s / base);
  }
  return 0;
}
