#pragma once
// Everything a face build asks of a window, read once from another source: its size, layout,
// bars, member widths, the calculation's refusal, its KALDE files and their flux tags. The
// build can then run on a thread of its own while the window's records stay with the thread
// that reads them.
#include <map>
#include <string>

#include "geometry/SingleSurfaceWindow.h"

class CapturedFaceSource : public WindowFaceSource {
 public:
  // Reads what the face of window needs; a window its calculation refuses keeps only that.
  explicit CapturedFaceSource(WindowFaceSource& window);
  double GetWidth() override { return width_; }
  double GetHeight() override { return height_; }
  void GetFrameInfo(int& nFrames, int& across, int& up) override;
  int GetNumDividers(int lite, bool vertical) override;
  std::string GetFrameKaldeFile(int frameIndex) override;
  std::string GetDividerKaldeFile(int lite) override;
  bool ReadTags(const std::string& path, ProfileTagList& tags) override;
  std::string FrameName(int frameIndex) override;
  double GetSectionWidth(int frameIndex) override;
  double GetDividerWidth(int lite) override;
  std::string CheckInputs() override { return refusal_; }

 private:
  static constexpr int kFrames = 8, kLites = 2;
  double width_ = 0, height_ = 0;
  int nFrames_ = 4, across_ = 1, up_ = 1;
  int dividers_[kLites][2] = {};
  std::string frameFiles_[kFrames], dividerFiles_[kLites], frameNames_[kFrames];
  double sectionWidths_[kFrames] = {}, dividerWidths_[kLites] = {};
  std::string refusal_;
  // The tags of each file read, and whether it could be read.
  std::map<std::string, std::pair<bool, ProfileTagList>> tags_;
};
