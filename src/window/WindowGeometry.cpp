// The areas of a whole window: frame sections, the glass edge band along each frame section
// and divider, dividers and centre of glass, from the window's size, layout and widths.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "window/WindowLog.h"
#include "geometry/WindowLayoutRule.h"
#include "database/FieldSetters.h"
#include "glzsys/GlzSysListRS.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "platform/dao/DaoKeyedRows.h"
#include "glzsys/RecordLookup.h"
#include "window/F5Set.h"
#include "window/WintypeRS.h"

namespace {

constexpr float kEdgeBand = 63.5f;  // mm of glass along a frame or divider counted as edge

struct Point {
  float x, y;
};

float ShoelaceArea(const Point (&p)[4]) {
  float sum = 0.0f;
  for (int k = 0; k < 4; ++k) {
    const Point& a = p[k];
    const Point& b = p[(k + 1) % 4];
    sum += a.x * b.y - a.y * b.x;
  }
  return sum / 2.0f;
}

struct SectionEnds {
  float first, second, corner;  // widths of the members at the two ends; corner allowance
};

// End widths and corner allowance of each frame section, by layout (f: the frame widths).
SectionEnds SectionTable(int layout, int s, const float* f) {
  if (layout == kLayoutSideBySide) {
    switch (s) {
      case 0: return {f[1], f[3] / 2, 31.75f};
      case 1: return {f[0], f[5], 63.5f};
      case 2: return {f[3] / 2, f[4], 31.75f};
      case 3: return {(f[0] + f[2]) / 2, (f[5] + f[6]) / 2, 127.0f};
      case 4: return {f[2], f[6], 63.5f};
      case 5: return {f[1], f[3] / 2, 31.75f};
      default: return {f[3] / 2, f[4], 31.75f};
    }
  }
  if (layout == kLayoutStacked) {
    switch (s) {
      case 0: return {f[1], f[2], 63.5f};
      case 1: return {f[0], f[3] / 2, 31.75f};
      case 2: return {f[0], f[3] / 2, 31.75f};
      case 3: return {(f[1] + f[4]) / 2, (f[2] + f[5]) / 2, 127.0f};
      case 4: return {f[3] / 2, f[6], 31.75f};
      case 5: return {f[3] / 2, f[6], 31.75f};
      default: return {f[4], f[5], 63.5f};
    }
  }
  switch (s) {
    case 0: case 3: return {f[1], f[2], 63.5f};
    default: return {f[0], f[3], 63.5f};
  }
}

void KeepPolygon(WindowShape& shape, int s, const Point (&p)[4], bool horizontal) {
  if (s < 0 || s >= 8) return;
  for (int k = 0; k < 4; ++k) {
    shape.polygons[s][2 * k] = p[k].x;
    shape.polygons[s][2 * k + 1] = p[k].y;
  }
  shape.horizontal[s] = horizontal;
}

}  // namespace

std::string CF5Set::GeometryRefusalText(int lite, const std::string& why) const {
  std::ostringstream text;
  text << "Window " << m_ID << " (" << m_Name << "), lite " << lite + 1 << ": " << why << " in a window of " << m_Width
       << " x " << m_Height << " mm. The window cannot be calculated.";
  return text.str();
}

void CF5Set::SetWindowGeometry(const float* framePFDs, const float* dividerPPDs, WindowShape* shape) {
  if (LogEntriesKept())
    LogEntry("CF5Set::SetWindowGeometry(" + LogNumber(framePFDs[0]) + ", " + LogNumber(dividerPPDs[0]) + ")");
  std::fill(std::begin(edge_areas), std::end(edge_areas), 0.0f);
  m_GeometryRefusal.clear();
  for (int l = 0; l < 2; ++l) div_areas[l] = div_edge_areas[l] = glass_areas[l] = glass_edge_areas[l] = 0.0f;
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  if (LogEntriesKept())
    LogEntry("GetFrameInfo returned nFrames: " + std::to_string(nFrames) + " nVisHor: " + std::to_string(nVisHor) +
             " nVisVer: " + std::to_string(nVisVer));
  const int layout = GetLayoutID();
  const float W = m_Width, H = m_Height;
  struct LiteSize {
    float w = 0, h = 0, d = 0;
    int nH = 0, nV = 0;
  } lites[2];

  // The lites' glass and the rules they must meet, laid out as the window face lays them out:
  // two lites have equal glass, the member between them wherever that puts it.
  windowlayout::LiteBars bars[2];
  for (int l = 0; l < nVisHor * nVisVer && l < 2; ++l) {
    LiteSize& L = lites[l];
    L.nH = GetNumDividers(l, false);
    L.nV = GetNumDividers(l, true);
    L.d = (L.nH >= 1 || L.nV >= 1) ? dividerPPDs[l] : 0.0f;
    bars[l] = {L.nH, L.nV, L.d};
  }
  double sections[7] = {};
  for (int k = 0; k < nFrames && k < 7; ++k) sections[k] = framePFDs[k];
  const windowlayout::WindowLites laid = m_Lites = windowlayout::LayOutLites(nVisHor, nVisVer, W, H, sections, bars);
  if (!laid.refusal.empty() && laid.refusedLite < 0) {
    // The window's size or one of its sections.
    m_GeometryRefusal =
        "Window " + std::to_string(m_ID) + " (" + m_Name + "): " + laid.refusal + " The window cannot be calculated.";
  } else if (!laid.refusal.empty()) {
    const int l = laid.refusedLite;
    const windowlayout::LiteGlass& g = laid.lite[l];
    const std::string counts = windowlayout::LiteBarsRefusal(l, g.bars.horizontal, g.bars.vertical);
    if (!counts.empty())
      m_GeometryRefusal = "Window " + std::to_string(m_ID) + " (" + m_Name + "): " + counts +
                          " The window cannot be calculated.";
    else if (g.HasBars() && g.Width() >= windowlayout::kMinGlassSize && g.Height() >= windowlayout::kMinGlassSize)
      m_GeometryRefusal = GeometryRefusalText(l, "it is too small for its " + std::to_string(lites[l].nH) + " x " +
                                                     std::to_string(lites[l].nV) + " dividers") +
                          " " + laid.refusal;
    else
      m_GeometryRefusal = GeometryRefusalText(l, "its frames leave it no glass") + " " + laid.refusal;
  }
  // The lines of the grid of lites, in this sweep's coordinates (y down from the top): the
  // window's edges and the centre line of the member between two lites.
  const float column[3] = {0.0f, nVisHor == 2 ? static_cast<float>(laid.split) : W, W};
  const float row[3] = {0.0f, nVisVer == 2 ? static_cast<float>(H - laid.split) : H, H};

  // The glass edge strip along a member, for one lite it borders: moved from centre of glass
  // to the lite's edge and to the member's edge area.
  // Each area is clamped where it is formed (never below 0, never more than the glass left to
  // it), so that the areas always tile the window.
  auto addStrip = [&](int s, int lite, float strip) {
    strip = std::clamp(strip, 0.0f, std::max(glass_areas[lite], 0.0f));
    edge_areas[s] += strip;
    glass_edge_areas[lite] += strip;
    glass_areas[lite] -= strip;
  };

  int s = 0, lite = 0;
  for (int i = 0; i <= nVisVer; ++i) {
    for (int j = 0; j <= nVisHor; ++j) {
      if (i < nVisVer && j < nVisHor) {
        glass_edge_areas[lite] = 0.0f;
        LiteSize& L = lites[lite];
        const windowlayout::LiteGlass& g = laid.lite[lite];
        const float x0 = static_cast<float>(g.left), y0 = static_cast<float>(H - g.top);
        const float x1 = static_cast<float>(g.right), y1 = static_cast<float>(H - g.bottom);
        L.w = std::max(x1 - x0, 0.0f);
        L.h = std::max(y1 - y0, 0.0f);
        const float liteArea = L.w * L.h * 1e-6f;
        glass_areas[lite] = liteArea;
        if (shape) {
          const float r[4] = {x0, y0, x1, y1};
          std::copy(r, r + 4, shape->lites[lite]);
        }
        if (L.nH >= 1 || L.nV >= 1) {
          const float d = L.d;
          div_areas[lite] = std::clamp((L.h * L.nV + L.w * L.nH - L.nH * L.nV * d) * d * 1e-6f, 0.0f, liteArea);
          // The edge band along the bars, less its crossings; where the bands of close bars
          // overlap this goes below 0 and is clamped before it is taken from the glass.
          div_edge_areas[lite] = std::clamp(
              (((L.h - 127.0f) * L.nV + (L.w - 127.0f) * L.nH) * 127.0f - L.nH * L.nV * (254.0f * d + 16129.0f)) * 1e-6f,
              0.0f, liteArea - div_areas[lite]);
          glass_areas[lite] = std::max(liteArea - div_edge_areas[lite] - div_areas[lite], 0.0f);
        }
      }
      if (j < nVisHor && s < 8) {
        // Horizontal member on line i over column j.
        const float t = framePFDs[s];
        const SectionEnds e = SectionTable(layout, s, framePFDs);
        const float xl = column[j], xr = column[j + 1];
        const float left = j == 0 ? e.first : xl;
        const float right = j == nVisHor - 1 ? xr - e.second : xr;
        Point p[4];
        if (i == 0) {
          p[0] = {xl, 0};
          p[1] = {xr, 0};
          p[2] = {right, t};
          p[3] = {left, t};
        } else if (i == nVisVer) {
          p[0] = {left, H - t};
          p[1] = {right, H - t};
          p[2] = {xr, H};
          p[3] = {xl, H};
        } else {
          const float y = row[i];
          p[0] = {left, y - t / 2};
          p[1] = {right, y - t / 2};
          p[2] = {right, y + t / 2};
          p[3] = {left, y + t / 2};
        }
        frame_areas[s] = ShoelaceArea(p) * 1e-6f;
        if (shape) KeepPolygon(*shape, s, p, true);
        edge_areas[s] = 0.0f;
        for (int row : {i, i - 1}) {
          if (row < 0 || row >= nVisVer) continue;
          const int l = row * nVisHor + j;
          const LiteSize& L = lites[l];
          addStrip(s, l,
                   (std::min(L.h / 2, kEdgeBand) * std::max(L.w - e.corner, L.w / 2) - L.nV * L.d * kEdgeBand) * 1e-6f);
        }
        ++s;
      }
      if (i < nVisVer && s < 8) {
        // Vertical member on column line j of row i.
        const float t = framePFDs[s];
        const SectionEnds e = SectionTable(layout, s, framePFDs);
        float xa, xb;
        if (j == 0) {
          xa = 0;
          xb = t;
        } else if (j == nVisHor) {
          xa = W - t;
          xb = W;
        } else {
          xa = column[j] - t / 2;
          xb = column[j] + t / 2;
        }
        const float yt = row[i], yb = row[i + 1];
        const bool firstRow = i == 0, lastRow = i == nVisVer - 1;
        Point p[4];
        p[0] = {xa, !firstRow ? yt : (j == 0 ? 0 : e.first)};
        p[1] = {xb, !firstRow ? yt : (j == nVisHor ? 0 : e.first)};
        p[2] = {xb, lastRow ? (j == nVisHor ? H : H - e.second) : yb};
        p[3] = {xa, lastRow ? (j == 0 ? H : H - e.second) : yb};
        frame_areas[s] = ShoelaceArea(p) * 1e-6f;
        if (shape) KeepPolygon(*shape, s, p, false);
        edge_areas[s] = 0.0f;
        for (int col : {j, j - 1}) {
          if (col < 0 || col >= nVisHor) continue;
          const int l = i * nVisHor + col;
          const LiteSize& L = lites[l];
          addStrip(s, l,
                   (std::max(L.h - e.corner, L.h / 2) * std::min(L.w / 2, kEdgeBand) - L.nH * L.d * kEdgeBand) * 1e-6f);
        }
        ++s;
      }
      if (i < nVisVer && j < nVisHor) ++lite;
    }
  }
  LogEntry("Starting frame and edge areas cleanup.");
  for (float& a : edge_areas) a = std::max(a, 0.0f);
  LogEntry("Starting div, div edge, glass, and glass edge areas cleanup");
  for (int l = 0; l < 2; ++l) {
    div_areas[l] = std::max(div_areas[l], 0.0f);
    div_edge_areas[l] = std::max(div_edge_areas[l], 0.0f);
    glass_areas[l] = std::max(glass_areas[l], 0.0f);
    glass_edge_areas[l] = std::max(glass_edge_areas[l], 0.0f);
  }
  LogEntry("End CF5Set::SetWindowGeometry");
}

void CF5Set::GetWindowGeometry(int originX, int originY, int boxHeight, int boxWidth, int shadowDx, int shadowDy,
                               double screenScale, const float* framePFDs, const float* dividerPPDs,
                               WindowPicture& picture) {
  {
    std::ostringstream line;
    line << "CF5Set::GetWindowGeometry(" << originX << ", " << originY << ", " << boxHeight << ", " << boxWidth
         << ", CSize(" << shadowDx << ", " << shadowDy << ") skipping rest for now)";
    LogEntry(line.str());
  }
  WindowShape shape;
  SetWindowGeometry(framePFDs, dividerPPDs, &shape);
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  picture = WindowPicture{};
  picture.nFrames = std::min(nFrames, 8);
  picture.nLites = std::min(nVisHor * nVisVer, 2);
  const double g = screenScale > 0 ? screenScale : 1.0;
  double k = std::max(m_Height / (g * boxHeight), m_Width / (g * boxWidth));
  if (!(k > 0)) k = 1.0;
  const auto px = [&](float x) { return originX + static_cast<int>(x / k); };
  const auto py = [&](float y) { return originY + static_cast<int>(y / k); };
  for (int l = 0; l < picture.nLites; ++l) {
    const float* r = shape.lites[l];
    picture.lites[l] = {px(r[0]), py(r[1]), px(r[2]), py(r[3])};
    const WindowPicture::Rect& rect = picture.lites[l];
    const int nH = GetNumDividers(l, false), nV = GetNumDividers(l, true);
    if (nH < 1 && nV < 1) continue;
    const int p = static_cast<int>(dividerPPDs[l] / k), half = p / 2;
    if (nH > 0) {
      const int q = (rect.bottom - rect.top) / (nH + 1);
      for (int n = 1; n <= nH; ++n) {
        const int top = shadowDy / 2 + rect.top + n * q - half;
        picture.bars.push_back({{rect.left, top, rect.right, top + p}, l});
      }
    }
    if (nV > 0) {
      const int q = (rect.right - rect.left) / (nV + 1);
      for (int n = 1; n <= nV; ++n) {
        const int left = static_cast<int>(rect.left + n * q - half + 1.5 * shadowDx);
        picture.bars.push_back({{left, rect.top, left + p, rect.bottom}, l});
      }
    }
  }
  for (int s = 0; s < picture.nFrames; ++s) {
    int* poly = picture.polygons[s];
    for (int c = 0; c < 4; ++c) {
      poly[2 * c] = px(shape.polygons[s][2 * c]);
      poly[2 * c + 1] = py(shape.polygons[s][2 * c + 1]);
    }
    // Band A along the member's outer edge (P0-P1 of a horizontal member, P1-P2 of a vertical
    // one), band B beyond it.
    const int a = shape.horizontal[s] ? 0 : 1, b = a + 1;
    int* A = picture.shadowsA[s];
    const int band[8] = {poly[2 * a], poly[2 * a + 1], poly[2 * b], poly[2 * b + 1],
                         poly[2 * b] + shadowDx, poly[2 * b + 1] + shadowDy, poly[2 * a] + shadowDx,
                         poly[2 * a + 1] + shadowDy};
    std::copy(band, band + 8, A);
    int* B = picture.shadowsB[s];
    const int moved[8] = {A[6], A[7], A[4], A[5], A[4] + shadowDx, A[5] + shadowDy, A[6] + shadowDx, A[7] + shadowDy};
    std::copy(moved, moved + 8, B);
  }
  LogEntry("End CF5Set::GetWindowGeometry");
}

void CF5Set::StoreAreas() {
  LogEntry("Begin CF5Set::StoreAreas");
  const int nFrames = GetNumFrames();
  // Left to the results' write of each row (the trace, which shows the values they replace,
  // aside).
  const bool withResults = m_AreasWithResults && !m_HoldAreas && !LogEntriesKept();
  m_PendingFrameAreas = {};
  m_PendingGlassAreas = {};
  m_PendingDividerAreas = {};
  std::vector<int> sections;
  for (int k = 0; k < nFrames; ++k) sections.push_back(k);
  CFrameListRS frames(m_pDatabase);
  LogEntry("Begin frame section");
  if (withResults) {
    for (int k = 0; k < std::min(nFrames, 8); ++k) m_PendingFrameAreas[static_cast<std::size_t>(k)] = true;
  } else if (frames.SelectIndexes(m_ID, sections)) {
    for (; !frames.IsEOF(); frames.MoveNext()) {
      const int section = frames.m_Index - 1;
      if (section < 0 || section >= 8) continue;
      if (LogEntriesKept()) {
        LogEntry("Changing frame area from " + LogNumber(frames.m_Area) + " to " + LogNumber(frame_areas[section] * 1e6f) +
                 " and frame edge area from " + LogNumber(frames.m_EdgeArea) + " to " +
                 LogNumber(edge_areas[section] * 1e6f));
      }
      if (m_HoldAreas) continue;
      // Both areas in one write of the row.
      frames.Edit();
      SetFieldAndUpdate(frames, frames.m_Area, frame_areas[section] * 1e6f, true);
      SetFieldAndUpdate(frames, frames.m_EdgeArea, edge_areas[section] * 1e6f, true);
      frames.Update();
    }
  }
  if (frames.IsOpen()) frames.Close();
  LogEntry("End frame section");
  LogEntry("m_ChromicsIndex: " + std::to_string(m_ChromicsIndex));
  LogEntry("Begin vision idx section");
  std::vector<std::pair<int, int>> entries;
  std::string liteList;
  for (int l = 0; l < m_NVisionAreas; ++l) {
    entries.emplace_back(l, m_ChromicsIndex);
    liteList += (l ? ", " : "") + std::to_string(l);
  }
  LogEntry("vision areas: " + liteList);
  LogEntry("End vision idx section");
  LogEntry("Begin divider section");
  std::vector<int> lites;
  // Left to the results' write, the lites' rows are only listed: by their keys when each row
  // of the window has plain whole numbers there (then SQL finds the rows the selection finds).
  bool listed = false;
  if (withResults && !entries.empty()) {
    static const fenrik::dao::DaoKeyedRows::Spec kKeys("GlzSysList", {"ParentID"}, {"Index", "ChromicsIndex"});
    fenrik::dao::DaoKeyedRows keyed(m_pDatabase, kKeys);
    if (keyed.IsUsable()) {
      listed = true;
      const std::vector<fenrik::dao::DaoKeyedRows::Row>& rows = keyed.Select({m_ID});
      for (const fenrik::dao::DaoKeyedRows::Row& r : rows)
        for (const fenrik::dao::DaoVariant& v : r.values)
          listed = listed && (v.GetKind() == fenrik::dao::DaoVariant::Kind::Long || v.GetKind() == fenrik::dao::DaoVariant::Kind::Short);
      for (std::size_t i = 0; listed && i < rows.size(); ++i) {
        const int l = static_cast<int>(rows[i].values[0].AsInt64()) - 1;
        if (l < 0 || l >= m_NVisionAreas || rows[i].values[1].AsInt64() != m_ChromicsIndex || l >= 2) continue;
        m_PendingGlassAreas[static_cast<std::size_t>(l)] = true;
        lites.push_back(l);
      }
      if (!listed) {
        m_PendingGlassAreas = {};
        lites.clear();
      }
    }
  }
  CGlzSysListRS glz(m_pDatabase);
  if (!listed && !entries.empty() && glz.SelectEntries(m_ID, entries)) {
    for (; !glz.IsEOF(); glz.MoveNext()) {
      const int l = glz.m_Index - 1;
      if (l < 0 || l >= 2) continue;
      if (LogEntriesKept()) {
        LogEntry("Changing glzsysRS.m_GlassArea from " + LogNumber(glz.m_GlassArea) + " to " +
                 LogNumber(glass_areas[l] * 1e6f));
      }
      if (withResults)
        m_PendingGlassAreas[static_cast<std::size_t>(l)] = true;
      else if (!m_HoldAreas)
        SetFieldAndUpdate(glz, glz.m_GlassArea, glass_areas[l] * 1e6f, true);
      lites.push_back(l);
    }
  }
  if (glz.IsOpen()) glz.Close();
  for (int l : lites) {
    if (!HasDividers(l)) div_areas[l] = div_edge_areas[l] = 0.0f;
    CDividerListRS list(m_pDatabase);
    if (withResults) {
      m_PendingDividerAreas[static_cast<std::size_t>(l)] = true;
      continue;
    }
    if (m_HoldAreas) {
      // The row a missing one would be made into is not there to read back.
      if (!list.SelectIndex(m_ID, l, false)) m_AreasNotHeld = true;
      continue;
    }
    list.SelectIndex(m_ID, l, true);
    if (LogEntriesKept()) {
      LogEntry("Changing dividerList.m_Area from " + LogNumber(list.m_Area) + " to " + LogNumber(div_areas[l] * 1e6f));
      LogEntry("Changing dividerList.m_EdgeArea from " + LogNumber(list.m_EdgeArea) + " to " +
               LogNumber(div_edge_areas[l] * 1e6f));
    }
    // Both areas in one write of the row.
    list.Edit();
    SetFieldAndUpdate(list, list.m_Area, div_areas[l] * 1e6f, true);
    SetFieldAndUpdate(list, list.m_EdgeArea, div_edge_areas[l] * 1e6f, true);
    list.Update();
    list.Close();
  }
  LogEntry("End divider section");
  LogEntry("End CF5Set::StoreAreas");
}

void CF5Set::StorePendingAreas() {
  for (int s = 0; s < 8; ++s) {
    if (!m_PendingFrameAreas[static_cast<std::size_t>(s)]) continue;
    m_PendingFrameAreas[static_cast<std::size_t>(s)] = false;
    CFrameListRS row(m_pDatabase);
    if (!row.SelectIndex(m_ID, s, false)) continue;
    row.Edit();
    SetFieldAndUpdate(row, row.m_Area, frame_areas[s] * 1e6f, true);
    SetFieldAndUpdate(row, row.m_EdgeArea, edge_areas[s] * 1e6f, true);
    row.Update();
  }
  for (int l = 0; l < 2; ++l) {
    if (!m_PendingGlassAreas[static_cast<std::size_t>(l)]) continue;
    m_PendingGlassAreas[static_cast<std::size_t>(l)] = false;
    CGlzSysListRS row(m_pDatabase);
    if (row.SelectEntry(m_ID, l, m_ChromicsIndex)) SetFieldAndUpdate(row, row.m_GlassArea, glass_areas[l] * 1e6f, true);
  }
  for (int l = 0; l < 2; ++l) {
    if (!m_PendingDividerAreas[static_cast<std::size_t>(l)]) continue;
    m_PendingDividerAreas[static_cast<std::size_t>(l)] = false;
    CDividerListRS list(m_pDatabase);
    list.SelectIndex(m_ID, l, true);
    list.Edit();
    SetFieldAndUpdate(list, list.m_Area, div_areas[l] * 1e6f, true);
    SetFieldAndUpdate(list, list.m_EdgeArea, div_edge_areas[l] * 1e6f, true);
    list.Update();
  }
}

void CF5Set::CalcArea() {
  LogEntry("Begin CF5Set::CalcArea");
  const float area = m_Height * m_Width * 1e-6f;
  // A derived value: the record is stamped only when the area it stores changes, so that a run
  // that finds the window as it was (or is refused) leaves its Timestamp as it was.
  const bool changed = !(area == m_ProjectedArea);
  if (m_HoldAreas) {
    m_ProjectedArea = area;
  } else if (m_AreasWithResults) {
    // Left to the row's last write, which stamps it when the area changed.
    m_ProjectedArea = area;
    m_PendingProjectedArea = true;
    m_PendingProjectedAreaStamp = changed;
  } else {
    SetFieldAndUpdate(*this, m_ProjectedArea, area, changed);
  }
  if (LogEntriesKept()) {
    LogEntry("area: " + LogNumber(area) + " width: " + LogNumber(m_Width) + " height " + LogNumber(m_Height));
  }
  LogEntry("End CF5Set::CalcArea");
}

void CF5Set::StorePendingProjectedArea() {
  if (!m_PendingProjectedArea) return;
  m_PendingProjectedArea = false;
  // Through a recordset of its own, which writes the area and the stamp alone as CalcArea did,
  // whatever else the members of this one now hold that was not stored.
  CF5Set row(m_pDatabase);
  if (!OpenWhere(row, "ID=" + std::to_string(m_ID)) || !row.FindIndex(m_ID, m_ChromicsIndex, false)) return;
  SetFieldAndUpdate(row, row.m_ProjectedArea, m_ProjectedArea, !(row.m_ProjectedArea == m_ProjectedArea));
}

void CF5Set::CopyWindowGeometry(const CF5Set& source) {
  LogEntry("Begin CF5Set::CopyWindowGeometry");
  for (int k = 0; k < 8; ++k) {
    std::ostringstream line;
    line << "Changing frame_area from " << frame_areas[k] << " to " << source.frame_areas[k]
         << " and changing edge area from " << edge_areas[k] << " to " << source.edge_areas[k];
    LogEntry(line.str());
    frame_areas[k] = source.frame_areas[k];
    edge_areas[k] = source.edge_areas[k];
  }
  for (int l = 0; l < 2; ++l) {
    std::ostringstream line;
    line << "Changing div areas from " << div_areas[l] << " to " << source.div_areas[l]
         << " changing dive edge area from " << div_edge_areas[l] << " to " << source.div_edge_areas[l]
         << " changing glass areas from " << glass_areas[l] << " to " << source.glass_areas[l]
         << " changing glass edge areas from " << glass_edge_areas[l] << " to " << source.glass_edge_areas[l];
    LogEntry(line.str());
    div_areas[l] = source.div_areas[l];
    div_edge_areas[l] = source.div_edge_areas[l];
    glass_areas[l] = source.glass_areas[l];
    glass_edge_areas[l] = source.glass_edge_areas[l];
  }
  LogEntry("End CF5Set::CopyWindowGeometry");
}
