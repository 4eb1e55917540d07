/*
 * Builds a window's U-factor and solar values as area-weighted sums over its glazing systems. For
 * each system CombineWindow loads the shared Current record and copies frames and divider into the
 * FrameWork slots; the edge functions then read Current, so it must be loaded before they are
 * called. The sums are divided by the window area only after the last system, so a failure on the
 * way sets the status bit and leaves the earlier results in place. WindowPreCheck changes no
 * results and only decides whether a calculation may start.
 */
#include "glzsys/engine/WindowCombination.h"

#include <algorithm>

#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/EngineDebugFiles.h"
#include "libraries/DividerEdgeCorrelation.h"

namespace {

// A flag carried in Kind on top of the kind number, so it is masked off before the number is
// compared.
constexpr std::int32_t kDividerEdgeBit = 0x4000;

std::int16_t WithInvalid(std::int16_t status) { return static_cast<std::int16_t>(status | kF4StatusInvalid); }

// Message 127 once per calculation.
void DividerRangeWarning() {
  // The flag sits in the model and stays set until ResetWindowCombinationWarnings; without that
  // reset a later calculation would not show the message.
  F4Model& model = TheF4Model();
  if (model.DividerEdgeWarningShown) return;
  model.DividerEdgeWarningShown = true;
  ShowCalcMessage(127);
}

const F4FrameRecord* FindDivider(std::int32_t id) { return FindModelEntry(TheF4Model().Dividers, id); }

const F4FrameEdgeRecord* FindFrameEdge(std::int32_t id) { return FindModelEntry(TheF4Model().FrameEdges, id); }

float FrameEdgeCorrelation(const F4FrameEdgeRecord& e, float uc, float averageGap) {
  // Two quadratics, one in uc and one in averageGap, share the constant c[0] and have no cross
  // term.
  const auto& c = e.Coefficient;
  return c[0] + c[1] * uc + c[2] * uc * uc + c[3] * averageGap + c[4] * averageGap * averageGap;
}

// The edge-of-glass U-factor of a frame for the current glazing system, or nothing when its
// correlation is missing.
bool EdgeU(const F4FrameRecord& frame, float uc, float& out) {
  const F4GlzSysRecord& r = TheF4Model().Current;
  // The order of the cases matters: kinds above 9 keep their stored edge value even on single
  // glazing, while other kinds on single glazing take the centre value before any correlation is
  // looked up.
  const std::int32_t kind = frame.Kind & ~kDividerEdgeBit;
  if (kind > 9) {
    out = frame.U_edge;
  } else if (r.NLayers < 2) {
    out = uc;
  } else if (frame.Kind & kDividerEdgeBit) {
    out = CalcDividerEdgeU(&TheF4Model().FrameWork[2], 1, GetTotalGapWidth(r, nullptr), uc);
  } else if (frame.EdgeCorrelation <= 0) {
    out = frame.U_edge;
  } else {
    const F4FrameEdgeRecord* e = FindFrameEdge(frame.EdgeCorrelation);
    if (!e) return false;
    float average = 0.0f;
    GetTotalGapWidth(r, &average);
    out = FrameEdgeCorrelation(*e, uc, average);
  }
  return true;
}

float SolarShare(const F4FrameRecord& x, float ux, float hout) {
  const double inverseHout = hout <= 0.0f ? 1e35 : 1.0 / hout;
  // A frame without a wetted length gets no solar share instead of a division by zero. With Abs
  // 0.9, ux 2, hout 30 and a ratio of 0.8 the share is 0.9 * 2 / 30 * 0.8 = 0.048.
  const double ratio = x.WettedLength != 0.0f ? x.Pfd / x.WettedLength : 0.0;
  return static_cast<float>(x.Abs * ux * inverseHout * ratio);
}

}  // namespace

float CalcDividerEdgeU(const F4FrameRecord* divider, int mode, float gapWidth, float centreU) {
  if (!divider) return centreU;
  const F4Model& model = TheF4Model();
  const F4GlzSysRecord& r = model.Current;
  DividerEdgeGlazing glazing;
  glazing.layerCount = r.NLayers;
  // A single layer has no gap, so GapWidth[0] is not read for it. Layer count and first gap come
  // from Current, but the total gap comes from the caller; both must describe the same system.
  glazing.firstGapWidth = r.NLayers > 1 ? r.GapWidth[0] : 0.0f;
  glazing.totalGapWidth = gapWidth;
  glazing.uc = centreU;
  bool outOfRange = false;
  const float u = EvaluateDividerEdgeCorrelation(model.DividerEdges, *divider, mode, glazing, &outOfRange);
  // Out of range only warns; the value is still returned and used.
  if (outOfRange) DividerRangeWarning();
  return u;
}

float CalcFrameEdgeU(const F4FrameRecord* frame, bool showMessages, float centreU) {
  if (!frame) return centreU;
  float u = 0.0f;
  if (EdgeU(*frame, centreU, u)) return u;
  if (showMessages) {
    CalcMessageParameters().Integer = frame->EdgeCorrelation;
    ShowCalcMessage(116);
  }
  // A negative result is the failure mark, so callers must test the sign before weighting it by an
  // area.
  return -1.0f;
}

void CombineWindow(int a) {
  F4Model& model = TheF4Model();
  F4WindowRecord& win = model.Window;
  // A count of zero is still treated as one system, and the upper limit keeps zi inside the
  // per-system arrays.
  const int systems = std::clamp<int>(win.NGlazingSystems, 1, kF4GlzSysSlots);
  double uSum = 0, vtSum = 0, scSum = 0, shgcSum = 0, frameShgcSum = 0, fourthSum = 0;
  const auto fail = [&win]() { win.Status = WithInvalid(win.Status); };
  for (int z = 0; z < systems; ++z) {
    const auto zi = static_cast<std::size_t>(z);
    const auto& entry = win.GlazingSystem[zi];
    // The lite's own record (its size gives it its own centre values when both lites use one
    // glazing system), else the first of that ID.
    const bool own = model.GlzSysTable[zi].ID == entry.GlazingSystemID;
    if (own) {
      model.Current = model.GlzSysTable[zi];
    } else if (FindF4GlzSysRecord(entry.GlazingSystemID, &model.Current) != 0) {
      CalcMessageParameters().Integer = entry.GlazingSystemID;
      ShowCalcMessage(85);
      fail();
      return;
    }
    const F4GlzSysRecord& r = model.Current;
    const float uc = a == 0 ? r.UvalCenterWinter : r.UvalCenterSummer;
    const float ucWinter = r.UvalCenterWinter;
    const float hout = a == 0 ? r.HoutWinter : r.HoutSummer;
    // Turns a frame's solar share into its shading coefficient with the glazing's own ratio: at
    // 0.87, a share of 0.048 becomes about 0.055. Zero means there is no usable ratio, and the
    // coefficient stays 0.
    const float shgcOverSc = r.SCSummer > 0.0f ? r.SHGC / r.SCSummer : 0.0f;
    std::array<float, 4> uEdge{}, uFrame{}, shgcFrame{}, scFrame{};
    // Sections without a frame keep the centre value, so any edge area they have counts as plain
    // glass.
    uEdge.fill(uc);
    const int sections = std::min<int>(win.NFrames, 4);
    for (int h = 0; h < 4; ++h) {
      const auto hi = static_cast<std::size_t>(h);
      const std::int32_t id = win.FrameIDs[zi][hi];
      if (h >= sections || id == 0) continue;
      const F4FrameRecord* found = FindModelEntry(model.Frames, id);
      if (!found) {
        CalcMessageParameters().Integer = id;
        ShowCalcMessage(85);
        fail();
        return;
      }
      // Work on a copy: the centre value and thickness filled in below belong to this glazing
      // system and must not reach the shared frame table.
      F4FrameRecord& frame = model.FrameWork[0];
      frame = *found;
      if (frame.Status & 0x10) {
        char name[256] = {};
        // Stops at 255 characters so the zero-filled buffer keeps its terminator; characters
        // outside ASCII become '?'.
        for (int i = 0; i < 255 && frame.Name[static_cast<std::size_t>(i)]; ++i)
          name[i] = static_cast<char>(frame.Name[static_cast<std::size_t>(i)] < 0x80 ? frame.Name[static_cast<std::size_t>(i)] : '?');
        CalcMessageParameters().Text = name;
        ShowCalcMessage(131);
        fail();
        return;
      }
      if ((frame.Kind & ~kDividerEdgeBit) > 8) {
        // The winter centre value is used in both cases, unlike uc, which follows the case.
        frame.Ucenter = ucWinter;
        frame.Igthick = r.Thickness;
      }
      if (frame.Uval < 0.0f) {
        fail();
        return;
      }
      float edge = 0.0f;
      if (!EdgeU(frame, uc, edge)) {
        // Shown in case 0 only, so running both cases on one window does not repeat it; the window
        // is marked invalid either way.
        if (a == 0) {
          CalcMessageParameters().Integer = frame.EdgeCorrelation;
          ShowCalcMessage(116);
        }
        fail();
        return;
      }
      if (edge < 0.0f) {
        fail();
        return;
      }
      uEdge[hi] = edge;
      uFrame[hi] = frame.Uval;
      if (a == 1) {
        shgcFrame[hi] = SolarShare(frame, frame.Uval, hout);
        scFrame[hi] = shgcOverSc > 0.0f ? shgcFrame[hi] / shgcOverSc : 0.0f;
      }
    }
    // The divider of the glazing system.
    float uDividerEdge = uc, uDivider = 0.0f, shgcDivider = 0.0f, scDivider = 0.0f;
    if (entry.DividerID > 0 && r.NLayers >= 1) {
      const F4FrameRecord* found = FindDivider(entry.DividerID);
      if (!found) {
        CalcMessageParameters().Integer = entry.DividerID;
        ShowCalcMessage(85);
        fail();
        return;
      }
      F4FrameRecord& divider = model.FrameWork[1];
      divider = *found;
      model.FrameWork[2] = divider;
      if ((divider.Kind & ~kDividerEdgeBit) > 8) {
        divider.Ucenter = ucWinter;
        divider.Igthick = r.Thickness;
      }
      const float gap = GetTotalGapWidth(r, nullptr);
      // The edge of glass along a divider comes from the divider-edge table, as the lite's
      // divider row stores it: the window's U-factor and its stored rows are one calculation.
      // A divider's correlation names a divider-edge entry, never a frame-edge one. Single
      // glazing has no edge of its own: its centre value.
      uDividerEdge = r.NLayers < 2 ? uc : CalcDividerEdgeU(&divider, 1, gap, uc);
      uDivider = CalcDividerEdgeU(&divider, 0, gap, uc);
      // The calculated value replaces the stored one in the work copy only; the divider table
      // keeps its own.
      divider.Uval = uDivider;
      if (uDivider < 0.0f || uDividerEdge < 0.0f) {
        fail();
        return;
      }
      if (a == 1) {
        shgcDivider = SolarShare(divider, uDivider, hout);
        scDivider = shgcOverSc > 0.0f ? shgcDivider / shgcOverSc : 0.0f;
      }
    }
    // Areas, mm2.
    const double aCentre = entry.Area;
    uSum += uDivider * entry.DividerArea + uc * aCentre + uDividerEdge * entry.DividerEdgeArea;
    // Edge glass counts as vision area: it has its own U-factor, but transmits light and sun like
    // the centre.
    double vision = aCentre + entry.DividerEdgeArea;
    double frameShgc = entry.DividerArea * shgcDivider;
    double frameSc = entry.DividerArea * scDivider;
    for (std::size_t h = 0; h < 4; ++h) {
      uSum += uEdge[h] * entry.FrameEdgeArea[h] + uFrame[h] * entry.FrameArea[h];
      vision += entry.FrameEdgeArea[h];
      frameShgc += entry.FrameArea[h] * shgcFrame[h];
      frameSc += entry.FrameArea[h] * scFrame[h];
    }
    if (std::FILE* trace = EngineTraceFile()) {
      CombinationTrace zones;
      zones.position = z;
      for (std::size_t h = 0; h < 4; ++h) {
        zones.uFrame[h] = uFrame[h];
        zones.uEdge[h] = uEdge[h];
        zones.areaFrame[h] = entry.FrameArea[h];
        zones.areaEdge[h] = entry.FrameEdgeArea[h];
      }
      zones.uDivider = uDivider;
      zones.areaDivider = entry.DividerArea;
      zones.uDividerEdge = uDividerEdge;
      zones.areaDividerEdge = entry.DividerEdgeArea;
      zones.uCentre = uc;
      zones.areaCentre = entry.Area;
      TraceCombination(trace, a, r, zones);
    }
    if (a == 1) {
      vtSum += r.Tvis * vision;
      scSum += r.SCSummer * vision + frameSc;
      shgcSum += r.SHGC * vision + frameShgc;
      frameShgcSum += frameShgc;
      // Counts the vision area as if its solar gain were 1. With a frame share of 0.05 on 20% of
      // the window and 80% vision, the total is 0.01 + 0.8 = 0.81.
      fourthSum += frameShgc + vision;
    }
  }
  // The window area is in m2 and the zone areas in mm2. For 1 m2 with 700000 mm2 at U 2, 100000 at
  // 2.5 and 200000 at 3, uSum is 2250000 and the U-factor 2.25. A zero area gives 0.
  const double area = static_cast<double>(win.Area) * 1e6;
  const auto per = [area](double sum) { return area > 0.0 ? static_cast<float>(sum / area) : 0.0f; };
  const auto ai = static_cast<std::size_t>(std::clamp(a, 0, 1));
  win.Uvalue[ai] = per(uSum);
  win.SC[ai] = a == 0 ? 0.0f : per(scSum);
  if (a == 1) {
    win.Tvis = per(vtSum);
    win.SHGC[ai] = per(shgcSum);
    win.FrameSHGC = per(frameShgcSum);
    win.FrameSHGCWithVision = per(fourthSum);
  }
  if (std::FILE* trace = EngineTraceFile()) TraceCombinationTotal(trace, win.Uvalue[ai], win.Area);
}

bool WindowPreCheck() {
  F4Model& model = TheF4Model();
  F4WindowRecord& win = model.Window;
  const int systems = std::clamp<int>(win.NGlazingSystems, 1, kF4GlzSysSlots);
  for (int z = 0; z < systems; ++z) {
    const auto zi = static_cast<std::size_t>(z);
    const auto& entry = win.GlazingSystem[zi];
    const F4GlzSysRecord* r = FindModelEntry(model.GlzSysTable, entry.GlazingSystemID);
    // Holds a message until the end of this system's checks. A negative frame ID overrides 150
    // with 160, and the divider checks below return their own message first.
    int mark = 0;
    if (r && r->NLayers == 1 && entry.DividerID >= 0) {
      const F4FrameRecord* d = FindDivider(entry.DividerID);
      // On single glazing a divider passes only with a correlation above 5 and a kind other than
      // 2. A divider missing from the table passes here; CombineWindow reports it.
      if (d && (d->Kind == 2 || d->EdgeCorrelation <= 5)) mark = 150;
    }
    for (const std::int32_t id : win.FrameIDs[zi])
      if (id < 0) mark = 160;
    if (entry.DividerID >= 0) {
      const F4FrameRecord* d = FindDivider(entry.DividerID);
      // With a negative correlation number, both stored U-factors must be usable; one negative
      // value is enough to stop.
      if (d && d->EdgeCorrelation < 0 && (d->Uval < 0.0f || d->U_edge < 0.0f)) {
        CalcMessageParameters().Integer = entry.DividerID;
        ShowCalcMessage(158);
        return false;
      }
    } else if (entry.HorizontalDividers > 0 || entry.VerticalDividers > 0) {
      ShowCalcMessage(160);
      return false;
    }
    if (mark) {
      ShowCalcMessage(mark);
      return false;
    }
  }
  return true;
}

void UpdateWindowVersions() {
  F4Model& model = TheF4Model();
  // Takes whatever EnvWork holds at the time of the call, so it must still hold the conditions the
  // window was calculated with.
  model.Window.Timestamp = model.EnvWork.Timestamp;
}

void ResetWindowCombinationWarnings() { TheF4Model().DividerEdgeWarningShown = false; }
