#pragma once
// The window face of a window record: its size, layout and divider counts from the record, the
// KALDE result files of its frames and dividers through its frame and divider lists, and their
// flux tags through the KALDE tag-list reader (CTagList, the second list of a model file when it
// has one).
#include <string>

#include "geometry/SingleSurfaceWindow.h"

class CF5Set;

class CF5SetFaceSource : public WindowFaceSource {
 public:
  explicit CF5SetFaceSource(CF5Set& window) : window_(window) {}
  double GetWidth() override;
  double GetHeight() override;
  void GetFrameInfo(int& nFrames, int& across, int& up) override;
  int GetNumDividers(int lite, bool vertical) override;
  std::string GetFrameKaldeFile(int frameIndex) override;
  std::string GetDividerKaldeFile(int lite) override;
  bool ReadTags(const std::string& path, ProfileTagList& tags) override;

 private:
  CF5Set& window_;
};

// Builds face from the window record; 0 with the reason in message when it cannot be built.
int BuildWindowFace(CF5Set& window, CSingleSurfaceWindow& face, std::string& message);
