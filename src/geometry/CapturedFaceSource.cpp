/*
 * Takes a snapshot of a window's face data in the constructor and answers later queries from it,
 * without going back to the window. Sizes, names and widths are copied even when the inputs are
 * refused; profile files are read only when they are not.
 */
#include "geometry/CapturedFaceSource.h"

CapturedFaceSource::CapturedFaceSource(WindowFaceSource& window) {
  width_ = window.GetWidth();
  height_ = window.GetHeight();
  // Must come first: the lite count below is worked out from across_ and up_.
  window.GetFrameInfo(nFrames_, across_, up_);
  // Only the lites the layout has: asking for another's bars may add its row.
  const int lites = across_ * up_ == 2 ? 2 : 1;
  for (int lite = 0; lite < lites; ++lite)
    for (int v = 0; v < 2; ++v) dividers_[lite][v] = window.GetNumDividers(lite, v == 1);
  refusal_ = window.CheckInputs();
  for (int i = 0; i < kFrames; ++i) {
    frameNames_[i] = window.FrameName(i);
    sectionWidths_[i] = window.GetSectionWidth(i);
  }
  for (int lite = 0; lite < lites; ++lite) dividerWidths_[lite] = window.GetDividerWidth(lite);
  if (!refusal_.empty()) return;
  auto read = [&](const std::string& path) {
    // Frames sharing a file read it once. A failed read is stored too, so it is not tried again.
    if (path.empty() || tags_.count(path)) return;
    ProfileTagList tags;
    const bool ok = window.ReadTags(path, tags);
    tags_[path] = {ok, std::move(tags)};
  };
  // The kFrames bound keeps a larger frame count from running past the arrays.
  for (int i = 0; i < nFrames_ && i < kFrames; ++i) read(frameFiles_[i] = window.GetFrameKaldeFile(i));
  // A lite without dividers keeps an empty path, and its file is never read.
  for (int lite = 0; lite < lites; ++lite)
    if (dividers_[lite][0] > 0 || dividers_[lite][1] > 0) read(dividerFiles_[lite] = window.GetDividerKaldeFile(lite));
}

void CapturedFaceSource::GetFrameInfo(int& nFrames, int& across, int& up) {
  nFrames = nFrames_, across = across_, up = up_;
}

int CapturedFaceSource::GetNumDividers(int lite, bool vertical) {
  return lite >= 0 && lite < kLites ? dividers_[lite][vertical ? 1 : 0] : 0;
}

std::string CapturedFaceSource::GetFrameKaldeFile(int frameIndex) {
  return frameIndex >= 0 && frameIndex < kFrames ? frameFiles_[frameIndex] : std::string();
}

std::string CapturedFaceSource::GetDividerKaldeFile(int lite) {
  return lite >= 0 && lite < kLites ? dividerFiles_[lite] : std::string();
}

bool CapturedFaceSource::ReadTags(const std::string& path, ProfileTagList& tags) {
  const auto it = tags_.find(path);
  // An unknown path and a failed read both return false and leave tags untouched.
  if (it == tags_.end() || !it->second.first) return false;
  tags = it->second.second;
  return true;
}

std::string CapturedFaceSource::FrameName(int frameIndex) {
  return frameIndex >= 0 && frameIndex < kFrames ? frameNames_[frameIndex] : WindowFaceSource::FrameName(frameIndex);
}

double CapturedFaceSource::GetSectionWidth(int frameIndex) {
  // An index outside the captured range gives -1.
  return frameIndex >= 0 && frameIndex < kFrames ? sectionWidths_[frameIndex] : -1.0;
}

double CapturedFaceSource::GetDividerWidth(int lite) { return lite >= 0 && lite < kLites ? dividerWidths_[lite] : -1.0; }
