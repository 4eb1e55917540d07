/*
 * Fills the shared set of callbacks through which frame and divider code queries a window. The
 * U-factor lookup gets only a window ID, so it works from the value just written or the stored
 * list row; the other callbacks read the CF5Set they are handed.
 */
#include "window/WindowServices.h"

#include <vector>

#include "glzsys/GlzSysListRS.h"
#include "libraries/FrameCalcServices.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "window/F5Set.h"

void RegisterWindowFrameServices() {
  FrameCalcServices& s = GetFrameCalcServices();
  s.hasCurrentResults = [](CF5Set& w) { return w.HasCurrentBit(); };
  s.windowID = [](CF5Set& w) { return w.m_ID; };
  s.chromicsIndex = [](CF5Set& w) { return static_cast<std::int32_t>(w.m_ChromicsIndex); };
  s.getFrameGlzSysIDs = [](CF5Set& w, int section, std::int32_t* first, std::int32_t* second) {
    // Both IDs start at -1, which is what the caller receives for one the window does not set;
    // either output pointer may be null.
    long a = -1, b = -1;
    const int n = w.GetFrameGlzSysIDs(section, a, b);
    if (first) *first = static_cast<std::int32_t>(a);
    if (second) *second = static_cast<std::int32_t>(b);
    return n;
  };
  s.frameSectionLites = [](CF5Set& w, int section) { return FrameSectionLites(w.GetLayoutID(), section); };
  s.getGlzSysID = [](CF5Set& w, int lite) { return static_cast<std::int32_t>(w.GetGlzSysID(lite)); };
  s.liteSystemState = [](CF5Set& w, int lite) { return w.LiteSystemState(lite); };
  s.glzSysListUvalue = [](std::int32_t windowID, int lite, std::int32_t chromicsIndex) -> std::optional<float> {
    // The row the window's write-back has just stored is not read back.
    if (const std::optional<float> written = CF5Set::LiteUvalueJustWritten(windowID, lite, chromicsIndex)) return written;
    CGlzSysListRS list;
    // A missing row gives an empty optional, so it cannot be mistaken for a U-factor of 0.
    if (!list.SelectEntry(windowID, lite, chromicsIndex)) return std::nullopt;
    return list.m_Uvalue;
  };
}
