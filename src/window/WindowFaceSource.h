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
  std::string TagsFileProblem(const std::string& path) override;
  double GetSectionWidth(int frameIndex) override;
  double GetDividerWidth(int lite) override;
  std::string CheckInputs() override;

 private:
  void ReadWidths();
  CF5Set& window_;
  bool widthsRead_ = false;
  float sections_[8] = {}, dividers_[2] = {};
};

// The full path of the KALDE result file of frame section frameIndex of the window (its frame
// list row of that index, then that row's frame record), and of the divider of lite lite (its
// divider list row, then the divider record). Empty, with no error, when the row or the record
// does not exist: the face build then fails with a message naming the member.
std::string GetFrameKaldeFile(CF5Set& window, int frameIndex);
std::string GetDividerKaldeFile(CF5Set& window, int lite);

// Builds face from the window record; 0 with the reason in message when it cannot be built.
int BuildWindowFace(CF5Set& window, CSingleSurfaceWindow& face, std::string& message);
