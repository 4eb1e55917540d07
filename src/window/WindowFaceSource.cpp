/*
 * Answers what a face build asks about a window, from the window's record and its database. Size,
 * layout and divider counts pass straight through. A result file's path takes two lookups: the
 * list row by window ID and index, then the library record by the ID found in that row. Member
 * widths are read together on the first request and kept. BuildWindowFace wraps the window in a
 * source for one build and hands back the reason when it fails.
 */
#include "window/WindowFaceSource.h"

#include <filesystem>

#include "base/LibraryFileCheck.h"
#include "platform/paths/Paths.h"
#include "kalde/TagList.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "window/F5Set.h"

double CF5SetFaceSource::GetWidth() { return window_.m_Width; }

double CF5SetFaceSource::GetHeight() { return window_.m_Height; }

void CF5SetFaceSource::GetFrameInfo(int& nFrames, int& across, int& up) { window_.GetFrameInfo(nFrames, across, up); }

int CF5SetFaceSource::GetNumDividers(int lite, bool vertical) { return window_.GetNumDividers(lite, vertical); }

std::string GetFrameKaldeFile(CF5Set& window, int frameIndex) {
  CFrameListRS list(window.m_pDatabase);
  list.Open();
  const bool found = list.FindIndex(window.m_ID, frameIndex, false);
  // Copied out before the list closes; used only when the row was found.
  const std::int32_t id = list.m_FrameID;
  list.Close();
  if (!found) return {};
  CFrameRS frame(window.m_pDatabase);
  frame.Open();
  std::string path;
  if (frame.FindID(id)) path = frame.GetKaldeFilePath();
  frame.Close();
  return path;
}

std::string GetDividerKaldeFile(CF5Set& window, int lite) {
  CDividerListRS list(window.m_pDatabase);
  list.Open();
  const bool found = list.FindIndex(window.m_ID, lite, false);
  const std::int32_t id = list.m_DividerID;
  list.Close();
  if (!found) return {};
  CDividerRS divider(window.m_pDatabase);
  divider.Open();
  std::string path;
  if (divider.FindID(id)) path = divider.GetKaldeFilePath();
  divider.Close();
  return path;
}

// The leading :: picks the free function; without it the name would resolve to this one-argument
// member and not compile.
std::string CF5SetFaceSource::GetFrameKaldeFile(int frameIndex) { return ::GetFrameKaldeFile(window_, frameIndex); }

std::string CF5SetFaceSource::GetDividerKaldeFile(int lite) { return ::GetDividerKaldeFile(window_, lite); }

// The widths the calculation lays the window out by, read as it reads them.
void CF5SetFaceSource::ReadWidths() {
  // Widths are kept for the life of this object, so a later change to the window's widths needs a
  // new source.
  if (widthsRead_) return;
  window_.ReadMemberWidths(sections_, dividers_);
  widthsRead_ = true;
}

double CF5SetFaceSource::GetSectionWidth(int frameIndex) {
  ReadWidths();
  return frameIndex >= 0 && frameIndex < 8 ? sections_[frameIndex] : 0.0;
}

double CF5SetFaceSource::GetDividerWidth(int lite) {
  ReadWidths();
  return lite >= 0 && lite < 2 ? dividers_[lite] : 0.0;
}

std::string CF5SetFaceSource::CheckInputs() { return window_.CheckCalcInputRows(); }

namespace {
void Convert(const CTagList& list, ProfileTagList& tags) {
  tags.clear();
  for (int i = 0; i < list.GetCount(); ++i) {
    const CTagNodeList& t = list.GetAt(i);
    ProfileTag tag{t.GetName(), {}};
    // Any value of second other than 1 becomes 0, so 2 is stored as 0.
    for (const CTagData& n : t.Nodes()) tag.nodes.push_back({n.x, n.y, n.temperature, n.second == 1 ? 1 : 0});
    tags.push_back(std::move(tag));
  }
}
}  // namespace

bool CF5SetFaceSource::ReadTags(const std::string& path, ProfileTagList& tags) {
  const std::filesystem::path file = fenrik::paths::FromStoredPath(path);
  // On either false return tags keeps its old contents, since Convert clears it only after a
  // successful read.
  if (!IsReadableLibraryFile(file.string())) return false;
  CTagList list;
  if (!list.ReadFromFile(file, -1)) return false;
  Convert(list, tags);
  return true;
}

std::string CF5SetFaceSource::TagsFileProblem(const std::string& path) {
  return LibraryFileProblem(fenrik::paths::FromStoredPath(path).string());
}

int BuildWindowFace(CF5Set& window, CSingleSurfaceWindow& face, std::string& message) {
  CF5SetFaceSource source(window);
  const int ok = face.BuildFromWindow(source);
  message = ok ? std::string{} : face.GetBuildError();
  return ok;
}
