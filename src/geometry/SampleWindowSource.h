#pragma once
// A window without a library for looking at faces and testing their pictures: layout 1 (one
// lite, 1000 x 1200), 2 (two lites side by side, 1600 x 1200) or 3 (two stacked, 1000 x 1600),
// every lite with the given dividers, the frames, the mullion and the dividers with stepped
// test profiles.
#include <string>

#include "geometry/SingleSurfaceWindow.h"

class SampleWindowSource : public WindowFaceSource {
 public:
  SampleWindowSource(int layout, int horizontal, int vertical)
      : layout_(layout), horizontal_(horizontal), vertical_(vertical) {}
  double GetWidth() override { return layout_ == 2 ? 1600 : 1000; }
  double GetHeight() override { return layout_ == 3 ? 1600 : 1200; }
  void GetFrameInfo(int& n, int& across, int& up) override {
    n = layout_ == 1 ? 4 : 7, across = layout_ == 2 ? 2 : 1, up = layout_ == 3 ? 2 : 1;
  }
  int GetNumDividers(int, bool vertical) override { return vertical ? vertical_ : horizontal_; }
  std::string GetFrameKaldeFile(int i) override { return layout_ != 1 && i == 3 ? "mullion" : "frame"; }
  std::string GetDividerKaldeFile(int) override { return "divider"; }
  bool ReadTags(const std::string& path, ProfileTagList& tags) override {
    CDPolyLine3DWithTemp p;
    if (path == "frame") p.MakeTestProfile(-2, 12, 18, 60, 60, 63.5);
    else if (path == "mullion") p.MakeTestDividerProfile(4, 14, 18, 70, 90, 63.5);
    else if (path == "divider") p.MakeTestDividerProfile(8, 15, 18, 20, 25, 63.5);
    else return false;
    tags = p.ToTags();
    return true;
  }

 private:
  int layout_, horizontal_, vertical_;
};
