// The window face from a whole window: frame zones per lite with their glass zones and
// dividers, the profiles of the frames and dividers read from their KALDE results, the zones'
// temperature strings taken from those profiles, and the finishing passes (rings, temperatures,
// U-value areas, bands).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "geometry/SingleSurfaceWindow.h"
#include "geometry/WindowLayoutRule.h"

namespace {
constexpr int kBottom = 0, kRight = 1, kTop = 2, kLeft = 3;

std::string MillimetreText(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}
}  // namespace

std::string WindowFaceSource::FrameName(int frameIndex) {
  int n = 4, across = 1, up = 1;
  GetFrameInfo(n, across, up);
  return windowlayout::SectionName(across, up, frameIndex);
}

SideTempStringSet::SideTempStringSet(const CTempString& l, const CTempString& r, const CTempString& b,
                                     const CTempString& t) {
  left.Copy(l), right.Copy(r), bottom.Copy(b), top.Copy(t);
}

int ConcatTempStrings(const CTempString& first, const CTempString& second, CTempString& out) {
  out.RemoveAllNodes();
  for (const CTempString* s : {&first, &second})
    for (int i = 0; i < s->GetSize(); ++i) out.AddNode(s->Node(i));
  return 1;
}

bool CSingleSurfaceWindow::BuildWindowBox3D(const CDPoint& o, double w, double h, const SideProfileSet& s) {
  const auto& L = s.profile[SideProfileSet::kLeft];
  const auto& R = s.profile[SideProfileSet::kRight];
  const auto& B = s.profile[SideProfileSet::kBottom];
  const auto& T = s.profile[SideProfileSet::kTop];
  double D = 0;
  for (const auto* p : {&L, &R, &B, &T})
    if (!p->IsEmpty()) D = std::max(D, p->RangeX());
  auto firstX = [](const CDPolyLine3DWithTemp& p) { return p.IsEmpty() ? 0.0 : p.GetFirstX(); };
  // Each reveal face starts at the front of its own side's profile.
  const double offBottom = firstX(B), offRight = firstX(R), offTop = firstX(T), offLeft = firstX(L);
  const CDPoint3D f[4] = {{o.x, o.y, 0}, {o.x + w, o.y, 0}, {o.x + w, o.y + h, 0}, {o.x, o.y + h, 0}};
  auto back = [&](int i) { return CDPoint3D{f[i].x, f[i].y, -D}; };
  auto front = [&](int i, double off) { return CDPoint3D{f[i].x, f[i].y, off}; };
  auto poly = [](std::initializer_list<CDPoint3D> pts) {
    CDPolygon3D p;
    for (const CDPoint3D& q : pts) {
      CDPoint3DWithTemp t;
      t.x = q.x, t.y = q.y, t.z = q.z;
      p.points.push_back(t);
    }
    return p;
  };
  back_ = poly({back(1), back(0), back(3), back(2)});
  box_[0] = poly({back(0), back(1), front(1, offBottom), front(0, offBottom)});
  box_[1] = poly({back(1), back(2), front(2, offRight), front(1, offRight)});
  box_[2] = poly({front(3, offTop), front(2, offTop), back(2), back(3)});
  box_[3] = poly({front(0, offLeft), front(3, offLeft), back(3), back(0)});
  bounds_ = CBox{};
  for (const CDPolygon3D* p : {&back_, &box_[0], &box_[1], &box_[2], &box_[3]})
    for (const auto& q : p->points) bounds_.Extend(CDPoint3D{q.x, q.y, q.z});
  return true;
}

bool CSingleSurfaceWindow::AddFrameZone(const std::string& name, const CDPoint& origin, double width, double height,
                                        const SideProfileSet& profiles) {
  width_ = width, height_ = height;
  if (!BuildWindowBox3D(origin, width, height, profiles)) return false;
  return zones_.AddZoneWithProfiles(name, origin, width, height, profiles);
}

bool CSingleSurfaceWindow::SetFrameSideTempStrings(const SideTempStringSet& set) {
  return SetFrameSideTempString(kLeft, set.left) && SetFrameSideTempString(kRight, set.right) &&
         SetFrameSideTempString(kBottom, set.bottom) && SetFrameSideTempString(kTop, set.top);
}

bool CSingleSurfaceWindow::SetFrameSideTempString(int k, const CTempString& P) {
  double c = -1;
  for (int i = 0; i < zones_.GetSize() && c < 0; ++i) {
    const CDPolygon* z = zones_.At(i);
    if (z->GetSideCount() < 4) throw std::invalid_argument("zone with fewer than four sides");
    if (z->Side(k)->GetSectionType() == SectionType::Frame) {
      const CWidthPolyEdge* s = z->WidthSide(k);
      c = s->sectionWidth * (1 - s->SplitFraction);
    }
  }
  if (c < 0) return false;  // no frame section on that side of the face
  for (int i = 0; i < zones_.GetSize(); ++i) {
    auto* z = dynamic_cast<CFrameZone*>(zones_.At(i));
    if (!z || z->Side(k)->GetSectionType() == SectionType::Divider) continue;
    const double d = z->GetGlassZone().FrameSideWidth(k);
    CTempString first, second;
    if (d + c <= 0 || !P.SplitAtFraction(c / (d + c), first, second)) return false;
    first.ScaleToLength(c);
    z->SetSideTempString(k, first);
    if (!z->GetGlassZone().SetSideTempString(k, second)) return false;
  }
  return true;
}

bool CSingleSurfaceWindow::SetZoneHorizontalDividerTempStrings(const std::string& zone, const CTempString& D) {
  auto* f = dynamic_cast<CFrameZone*>(zones_.FindZoneByName(zone));
  if (!f) return false;
  CGlassZone& g = f->GetGlassZone();
  for (int i = 0; i < g.GetSize(); ++i) {
    auto* m = dynamic_cast<CDivisionZone*>(g.At(i));
    if (!m) return false;
    for (int side : {kBottom, kTop})
      if (m->Side(side)->GetSectionType() == SectionType::Divider) m->SetSideTempString(side, D);
  }
  return true;
}

bool CSingleSurfaceWindow::SetZoneVerticalDividerTempStrings(const std::string& zone, const CTempString& D) {
  auto* f = dynamic_cast<CFrameZone*>(zones_.FindZoneByName(zone));
  if (!f) return false;
  CGlassZone& g = f->GetGlassZone();
  for (int i = 0; i < g.GetSize(); ++i) {
    auto* m = dynamic_cast<CDivisionZone*>(g.At(i));
    if (!m) return false;
    for (int side : {kLeft, kRight})
      if (m->Side(side)->GetSectionType() == SectionType::Divider) m->SetSideTempString(side, D);
  }
  return true;
}

void CSingleSurfaceWindow::DrawTempBands3D(GLSink& sink, const TemperatureLegend& scale) const {
  zones_.DrawTempBands3D(sink, scale);
  zones_.DrawSideFacesGraded(sink);
}

bool CSingleSurfaceWindow::Fail(const std::string& message) {
  buildError_ = message;
  return false;
}

int CSingleSurfaceWindow::LoadProfile(WindowFaceSource& window, const std::string& path, const std::string& what,
                                      CDPolyLine3DWithTemp& profile, bool divider, bool flag) {
  if (path.empty()) {
    Fail("The " + what + " has no KALDE file.");
    return 1;
  }
  ProfileTagList tags;
  bool read = false;
  try {
    read = window.ReadTags(path, tags);
  } catch (const std::exception&) {
    read = false;
  }
  if (!read) {
    // A file that is missing is named as missing, not as one that holds no model.
    const std::string problem = window.TagsFileProblem(path);
    Fail("The KALDE file of the " + what + " cannot be read: " + (problem.empty() ? path : problem));
    return 2;
  }
  // A glass edge too short to give the model's direction: the file is refused by name.
  if (const double edge = CDPolyLine3DWithTemp::GlassEdgeLength(tags);
      edge >= 0 && edge < CDPolyLine3DWithTemp::kMinGlassEdgeLength) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "its glass edge (the \"Edge\" tag) is %.3g mm long, less than the %g mm the member's width is "
                  "read by",
                  edge, CDPolyLine3DWithTemp::kMinGlassEdgeLength);
    Fail("The KALDE file of the " + what + " cannot be used: " + text + ": " + path);
    return 2;
  }
  const int ok = divider ? profile.ReadDividerProfile(tags, flag) : profile.ReadFrameProfile(tags, flag);
  // Every pane holds copies of its members' profiles: only the points that shape them are kept.
  if (ok) profile.Thin();
  if (!ok || profile.IsEmpty()) {
    Fail("The KALDE file of the " + what + " holds no " + (divider ? "divider" : "frame") +
         " profile (its \"Frame\" and \"Edge\" tags): " + path);
    return 2;
  }
  return 0;
}

int CSingleSurfaceWindow::LoadFrameProfile(WindowFaceSource& window, int frameIndex, CDPolyLine3DWithTemp& profile,
                                           bool mirror) {
  return LoadProfile(window, window.GetFrameKaldeFile(frameIndex), window.FrameName(frameIndex) + " (frame section " +
                     std::to_string(frameIndex + 1) + ")", profile, false, mirror);
}

int CSingleSurfaceWindow::LoadMullionProfile(WindowFaceSource& window, int frameIndex, CDPolyLine3DWithTemp& profile,
                                             bool reverse) {
  return LoadProfile(window, window.GetFrameKaldeFile(frameIndex), window.FrameName(frameIndex) + " (frame section " +
                     std::to_string(frameIndex + 1) + ")", profile, true, reverse);
}

int CSingleSurfaceWindow::LoadDividerProfile(WindowFaceSource& window, int lite, CDPolyLine3DWithTemp& profile,
                                             bool reverse) {
  return LoadProfile(window, window.GetDividerKaldeFile(lite), "divider of lite " + std::to_string(lite + 1), profile,
                     true, reverse);
}

namespace {
// A profile's temperatures as a string across the face: each piece as long as its run across
// the face (the profile's y); the steps in depth add no length.
CTempString FaceString(const CDPolyLine3DWithTemp& p) {
  CTempString s;
  for (size_t i = 0; i < p.points.size(); ++i)
    s.AddNode(i + 1 < p.points.size() ? std::fabs(p.points[i + 1].y - p.points[i].y) : 0.0, p.points[i].temperature);
  return s;
}

// The frame sides of every frame zone and of its glazed pieces get the strings of their own side
// profiles, the ones their temperature bands are swept from.
void SetFrameSideStringsFromProfiles(CDPolygonList& zones) {
  auto setSides = [](CDivisionZone& z) {
    for (int k = 0; k < 4; ++k)
      if (z.Side(k)->GetSectionType() != SectionType::Divider) z.SetSideTempString(k, FaceString(z.WidthSide(k)->polyLine));
  };
  for (int i = 0; i < zones.GetSize(); ++i) {
    auto* f = dynamic_cast<CFrameZone*>(zones.At(i));
    if (!f) continue;
    setSides(*f);
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j)
      if (auto* m = dynamic_cast<CDivisionZone*>(f->GetGlassZone().At(j))) setSides(*m);
  }
}
}  // namespace

namespace {
// Narrows the glass-edge runs of a profile to at most maxHead and maxTail across the section
// (its y), each scaled towards the point where it meets the section; true when one was narrowed.
bool NarrowEdgeRuns(CDPolyLine3DWithTemp& p, double maxHead, double maxTail) {
  auto& pts = p.points;
  size_t i = 0;
  while (i < pts.size() && pts[i].edge == 1) ++i;
  const size_t headEnd = i;
  while (i < pts.size() && pts[i].edge != 1) ++i;
  const size_t tailBegin = i;
  while (i < pts.size() && pts[i].edge == 1) ++i;
  const size_t tailEnd = i;
  auto narrow = [&](size_t from, size_t to, size_t anchor, double most) {
    if (to <= from) return false;
    double lo = pts[from].y, hi = lo;
    for (size_t k = from; k < to; ++k) lo = std::min(lo, pts[k].y), hi = std::max(hi, pts[k].y);
    if (hi - lo <= most) return false;
    // A hair inside the limit, so that two bands meeting in the middle of their glass fit it.
    const double f = std::max(most, 0.0) * (1 - 1e-9) / (hi - lo), y0 = pts[anchor].y;
    for (size_t k = from; k < to; ++k) pts[k].y = y0 + (pts[k].y - y0) * f;
    return true;
  };
  const bool head = headEnd > 0 && narrow(0, headEnd, headEnd - 1, maxHead);
  const bool tail = narrow(tailBegin, tailEnd, tailBegin, maxTail);
  return head || tail;
}
}  // namespace

int CSingleSurfaceWindow::BuildFromWindow(WindowFaceSource& window) {
  buildError_.clear();
  buildNotes_.clear();
  // A broken model or record reports its failure here; nothing escapes to the caller's view.
  // The build's work is bounded by the panes the rules let a face hold.
  const std::uint64_t budget = FaceVertexBudget(window);
  FaceBuildBudget::Scope scope(budget);
  int built = 0;
  try {
    built = Build(window);
  } catch (const std::exception& e) {
    Fail(std::string("A step of its geometry failed: ") + e.what() + ".");
    built = 0;
  }
  if (!built && FaceBuildBudget::Cancelled()) {
    Fail("Cancelled.");
    return 0;
  }
  if (!built && FaceBuildBudget::Spent())
    Fail("Its zones would need more than " + std::to_string(budget) +
         " vertices, more than a face of its panes holds.");
  return built;
}

std::uint64_t CSingleSurfaceWindow::FaceVertexBudget(WindowFaceSource& window) {
  int nFrames = 4, across = 1, up = 1;
  window.GetFrameInfo(nFrames, across, up);
  std::uint64_t panes = 0;
  for (int lite = 0; lite < (across * up == 2 ? 2 : 1); ++lite)
    panes += static_cast<std::uint64_t>(std::min(
        windowlayout::LitePaneCount(window.GetNumDividers(lite, false), window.GetNumDividers(lite, true)),
        windowlayout::kMaxLitePanes + 1));
  return kFaceVerticesPerPane * panes + kFaceVerticesBase;
}

std::uint64_t CSingleSurfaceWindow::FaceProfilePoints(const std::uint64_t* panes, const std::uint64_t* points,
                                                      int lites) {
  std::uint64_t total = 0;
  for (int l = 0; l < lites; ++l) total += panes[l] * (kFacePaneBasePoints + 4 * points[l]);
  return total;
}

std::string CSingleSurfaceWindow::FaceProfilePointsRefusal(const std::uint64_t* panes, const std::uint64_t* points,
                                                           int lites) {
  const std::uint64_t total = FaceProfilePoints(panes, points, lites);
  if (total <= kMaxFaceProfilePoints) return {};
  std::uint64_t allPanes = 0, most = 0;
  for (int l = 0; l < lites; ++l) allPanes += panes[l], most = std::max(most, points[l]);
  return "Its " + std::to_string(allPanes) + (allPanes == 1 ? " pane" : " panes") + " on member profiles of up to " +
         std::to_string(most) + " points would hold " + std::to_string(total) + " profile points, more than the " +
         std::to_string(kMaxFaceProfilePoints) + " a face may hold (each pane counts " +
         std::to_string(kFacePaneBasePoints) + " and four times its members' points).";
}

namespace {

// Frees a profile's points (its vector's memory, not only its size).
void ReleasePoints(CDPolyLine3DWithTemp& profile) { std::vector<CDPoint3DWithTemp>().swap(profile.points); }

}  // namespace

int CSingleSurfaceWindow::Build(WindowFaceSource& window) {
  const double W = window.GetWidth(), H = window.GetHeight();
  int nFrames = 4, across = 1, up = 1;
  window.GetFrameInfo(nFrames, across, up);
  // A window the calculation refuses (its size and members' widths among them) is refused in its
  // words before anything is read.
  if (std::string refused = window.CheckInputs(); !refused.empty()) return Fail(refused), 0;
  if (std::string refused = windowlayout::WindowSizeRefusal(W, H); !refused.empty()) return Fail(refused), 0;
  const int lites = across * up == 2 ? 2 : 1;
  // Each lite's own bars, as the calculation counts them; their counts are checked against the
  // limits before anything is read or built.
  windowlayout::LiteBars bars[2];
  for (int lite = 0; lite < lites; ++lite) {
    bars[lite].horizontal = std::max(window.GetNumDividers(lite, false), 0);
    bars[lite].vertical = std::max(window.GetNumDividers(lite, true), 0);
    if (const std::string refused = windowlayout::LiteBarsRefusal(lite, bars[lite].horizontal, bars[lite].vertical);
        !refused.empty())
      return Fail(refused), 0;
  }

  CDPolyLine3DWithTemp frame[7], mullion;
  SideProfileSet sides;
  // Reading a dense model takes a while: a cancelled build stops between the members.
  auto frameLoad = [&](int i, bool flag) {
    return !FaceBuildBudget::Cancelled() && LoadFrameProfile(window, i, frame[i], flag) == 0;
  };
  // The lite of each frame zone, in the order the zones are made.
  std::vector<std::string> zoneNames;
  std::vector<int> zoneLite;
  if (across == 2) {
    if (!frameLoad(1, false) || !frameLoad(4, false) || !frameLoad(5, false) || !frameLoad(0, true) ||
        LoadMullionProfile(window, 3, mullion, true) != 0 || !frameLoad(2, true) || !frameLoad(6, false))
      return 0;
    zoneNames = {"Zone1[0][0]", "Zone1[0][1]"};
    zoneLite = {0, 1};
  } else if (up == 2) {
    // The lower lite (lite 1) stands on the sill between the lower jambs; the upper lite
    // (lite 0) hangs from the header between the upper jambs.
    if (!frameLoad(0, true) || !frameLoad(4, false) || !frameLoad(5, false) || !frameLoad(6, false) ||
        LoadMullionProfile(window, 3, mullion, false) != 0 || !frameLoad(1, false) || !frameLoad(2, false))
      return 0;
    zoneNames = {"Zone1[0][0]", "Zone1[1][0]"};
    zoneLite = {1, 0};
  } else {
    if (!frameLoad(1, false) || !frameLoad(2, false) || !frameLoad(3, false) || !frameLoad(0, true)) return 0;
    zoneNames = {"Zone0"};
    zoneLite = {0};
  }
  // Every section as wide as the calculation takes it (the frame record's width, not the
  // model's): its profile is stretched across the section to that width. A width the rules
  // refuse is refused before any profile is changed.
  double sections[7] = {};
  for (int i = 0; i < nFrames && i < 7; ++i) {
    const bool isMullion = lites == 2 && i == 3;
    CDPolyLine3DWithTemp& p = isMullion ? mullion : frame[i];
    if (p.IsEmpty()) continue;
    const double record = window.GetSectionWidth(i);
    sections[i] = record >= 0 ? record : p.GetFrameWidth();
    if (std::string refused = windowlayout::SectionRefusal(across, up, i, sections[i], W, H); !refused.empty())
      return Fail(refused), 0;
  }
  for (int i = 0; i < nFrames && i < 7; ++i) {
    CDPolyLine3DWithTemp& p = lites == 2 && i == 3 ? mullion : frame[i];
    if (p.IsEmpty() || window.GetSectionWidth(i) < 0 || p.GetFrameWidth() == sections[i]) continue;
    if (!p.StretchFrameWidth(sections[i]))
      return Fail("The KALDE model of the " + window.FrameName(i) + " (frame section " + std::to_string(i + 1) +
                  ") cannot be drawn " + MillimetreText(sections[i]) + " mm wide."),
             0;
  }
  if (across == 2)
    sides = SideProfileSet{frame[1], frame[4], frame[5], frame[0]};
  else if (up == 2)
    sides = SideProfileSet{frame[4], frame[5], frame[6], frame[0]};
  else
    sides = SideProfileSet{frame[1], frame[2], frame[3], frame[0]};

  // The divider profile of each lite with bars of its own, at its record's width.
  CDPolyLine3DWithTemp divider[2];
  for (int lite = 0; lite < lites; ++lite) {
    if (bars[lite].horizontal < 1 && bars[lite].vertical < 1) continue;
    if (LoadDividerProfile(window, lite, divider[lite], false) != 0) return 0;
    const double record = window.GetDividerWidth(lite);
    bars[lite].width = record >= 0 ? record : divider[lite].GetFrameWidth();
    // A width outside the rules is refused by the layout below, unstretched.
    if (record < 0 || divider[lite].GetFrameWidth() == record || !(record > 0) || !(record <= 1e5)) continue;
    if (!divider[lite].StretchFrameWidth(record))
      return Fail("The KALDE model of the divider of lite " + std::to_string(lite + 1) + " cannot be drawn " +
                  MillimetreText(record) + " mm wide."),
             0;
  }
  // The lites' glass, laid out as the calculation lays it out, and the rules both apply.
  const windowlayout::WindowLites laid = windowlayout::LayOutLites(across, up, W, H, sections, bars);
  if (!laid.refusal.empty()) return Fail(laid.refusal), 0;
  // What the face would hold, from its panes and the points of the profiles they carry (after
  // thinning): refused before anything is built when it is more than a face may hold.
  {
    std::uint64_t panes[2] = {}, points[2] = {};
    std::uint64_t frames = static_cast<std::uint64_t>(mullion.GetSize());
    for (const CDPolyLine3DWithTemp& p : frame) frames = std::max(frames, static_cast<std::uint64_t>(p.GetSize()));
    for (int l = 0; l < lites; ++l) {
      panes[l] = static_cast<std::uint64_t>(windowlayout::LitePaneCount(bars[l].horizontal, bars[l].vertical));
      points[l] = std::max(frames, static_cast<std::uint64_t>(divider[l].GetSize()));
    }
    if (std::string refused = FaceProfilePointsRefusal(panes, points, lites); !refused.empty())
      return Fail(refused), 0;
  }

  if (FaceBuildBudget::Cancelled()) return 0;
  if (!AddFrameZone("Zone0", {0, 0}, W, H, sides)) return Fail("The window's outline cannot be built."), 0;
  // A cut's offset runs from the centre line of the outline's left (bottom) member.
  if (across == 2 &&
      !zones_.SplitZoneAcrossWidthWithMemberProfiles("Zone0", zoneNames[0], zoneNames[1], laid.split - sections[1] / 2,
                                                     mullion, frame[6], frame[2]))
    return Fail("The window cannot be split at its mullion."), 0;
  if (up == 2 &&
      !zones_.SplitZoneAcrossHeightWithMemberProfiles("Zone0", zoneNames[0], zoneNames[1], laid.split - sections[6] / 2,
                                                      mullion, frame[1], frame[2]))
    return Fail("The window cannot be split at its mullion."), 0;
  // The zones hold their own copies of the members' profiles now: the loaded ones are let go,
  // so that a dense model's points are not held twice while the bands are built.
  sides = SideProfileSet{};
  for (CDPolyLine3DWithTemp& f : frame) ReleasePoints(f);
  for (const std::string& z : zoneNames)
    if (!zones_.CarveGlassZone(z, "Pane")) return Fail("The glass of " + z + " cannot be carved."), 0;

  // Each lite's edge-of-glass bands wider than half its glass between frames and bars are
  // narrowed to half of it, so that no piece turns inside out; then its own bars divide it.
  for (size_t i = 0; i < zoneNames.size(); ++i) {
    const int l = zoneLite[i];
    CDPolyLine3DWithTemp& D = divider[l];
    const int C = bars[l].vertical + 1, R = bars[l].horizontal + 1;
    auto* f = dynamic_cast<CFrameZone*>(zones_.FindZoneByName(zoneNames[i]));
    CDPolygon* pane = f ? f->GetGlassZone().FindZoneByName("Pane") : nullptr;
    if (!pane) return Fail("The glass of " + zoneNames[i] + " cannot be found."), 0;
    const SideValues e = pane->GetEdgeOfGlassWidthsRecord();
    double a = 0, w = 0, b = 0;
    if (C > 1 || R > 1) D.GetWidths(a, w, b);
    const windowlayout::LiteGlass& g = laid.lite[l];
    const double clear[2] = {g.PieceWidth(), g.PieceHeight()};
    const int liteNumber = l + 1;
    double half[2];
    // Just under half: a strip of centre glass (at least 0.01 mm, above the points' tolerance)
    // stays between the bands, so the centre keeps its own corners.
    for (int k = 0; k < 2; ++k) half[k] = std::max(0.49 * clear[k] - 0.005, 0.0);
    const SideValues narrowed{std::min(e.left, half[0]), std::min(e.right, half[0]), std::min(e.bottom, half[1]),
                              std::min(e.top, half[1])};
    double barMost = 1e300;
    if (C > 1) barMost = std::min(barMost, half[0]);
    if (R > 1) barMost = std::min(barMost, half[1]);
    const bool frameBands = narrowed.left < e.left || narrowed.right < e.right || narrowed.bottom < e.bottom ||
                            narrowed.top < e.top;
    const bool barBands = (C > 1 || R > 1) && (a > barMost || b > barMost);
    if (frameBands) {
      pane->SetEdgeOfGlassWidths(narrowed.left, narrowed.right, narrowed.bottom, narrowed.top);
      SideProfileSet ps;
      pane->GetSideProfiles(ps);
      const double most[4] = {narrowed.left, narrowed.right, narrowed.bottom, narrowed.top};
      for (int k = 0; k < 4; ++k) NarrowEdgeRuns(ps.profile[k], most[k], most[k]);
      pane->SetSideProfiles(ps);
    }
    if (barBands) NarrowEdgeRuns(D, barMost, barMost);
    if (frameBands || barBands) {
      char text[300];
      std::snprintf(text, sizeof text,
                    "Lite %d: its glass is %.1f mm wide and %.1f mm high between its frames and bars, less than its "
                    "edge-of-glass bands need; the bands are drawn at most half of it wide.",
                    liteNumber, clear[0], clear[1]);
      buildNotes_.push_back(text);
    }
    if (C > 1 || R > 1) {
      bool ok;
      if (C > 1 && R > 1)
        ok = zones_.DivideZoneIntoGridInZone(zoneNames[i], "Pane", "Pane0", C, R, D);
      else if (C > 1)
        ok = zones_.DivideZoneAcrossWidthInZone(zoneNames[i], "Pane", "Pane0", C, D);
      else
        ok = zones_.DivideZoneAcrossHeightInZone(zoneNames[i], "Pane", "Pane0", R, D);
      if (!ok) return Fail("The dividers of " + zoneNames[i] + " cannot be placed."), 0;
    }
  }

  // The zones' temperature strings (the flat picture's) from the same profiles as the bands, so
  // that the flat picture shows the KALDE temperatures of each side rather than a fixed shape.
  SetFrameSideStringsFromProfiles(zones_);
  if (across == 2 || up == 2) {
    SetHorizontalDividerTempStrings(FaceString(mullion));
    SetVerticalDividerTempStrings(FaceString(mullion));
  }
  for (size_t i = 0; i < zoneNames.size(); ++i) {
    if (divider[zoneLite[i]].IsEmpty()) continue;
    const CTempString D = FaceString(divider[zoneLite[i]]);
    SetZoneHorizontalDividerTempStrings(zoneNames[i], D);
    SetZoneVerticalDividerTempStrings(zoneNames[i], D);
  }
  ReleasePoints(mullion);
  for (CDPolyLine3DWithTemp& d : divider) ReleasePoints(d);

  if (FaceBuildBudget::Cancelled()) return 0;
  if (!zones_.AssignTemperatures()) return Fail("The temperatures of the face cannot be assigned."), 0;
  if (FaceBuildBudget::Cancelled()) return 0;
  if (!zones_.BuildUValueAreas()) return Fail("The U-value areas of the face cannot be built."), 0;
  if (FaceBuildBudget::Cancelled()) return 0;
  if (!zones_.BuildTempBands3D()) return Fail("The temperature bands of the face cannot be built."), 0;
  if (FaceBuildBudget::Cancelled()) return 0;
  zones_.BuildSideFaces3D();
  return 1;
}

int CSingleSurfaceWindow::BuildTestModel() {
  CDPolyLine3DWithTemp p;
  static const double xy[13][2] = {{25, 0},  {25, 5},  {20, 5},  {20, 10}, {15, 10}, {15, 15}, {10, 15},
                                   {10, 20}, {5, 20},  {5, 25},  {0, 25},  {0, 40},  {0, 55}};
  for (int k = 0; k < 13; ++k) p.AddPoint(xy[k][0], xy[k][1], 0, 0, k < 10 ? 0 : 1);
  SideProfileSet sides{p, p, p, p};
  sides.profile[SideProfileSet::kLeft].SetLinearTemperatures(0, 10);
  sides.profile[SideProfileSet::kRight].SetLinearTemperatures(0, 10);
  sides.profile[SideProfileSet::kBottom].SetLinearTemperatures(-5, 5);
  sides.profile[SideProfileSet::kTop].SetLinearTemperatures(5, 15);
  AddFrameZone("Window", {0, 0}, 600, 450, sides);
  zones_.CarveGlassZone("Window", "Pane");
  // The flat picture's strings from the side profiles, as for a window (not the fixed
  // 35-to-27 shapes): the two pictures then show the same temperatures.
  SetFrameSideStringsFromProfiles(zones_);
  zones_.AssignTemperatures();
  zones_.BuildUValueAreas();
  zones_.BuildTempBands3D();
  return 1;
}
