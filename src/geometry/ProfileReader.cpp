// Frame and divider profiles from the "Frame" and "Edge" flux tags of a KALDE result.
#include <cmath>
#include <strings.h>

#include "geometry/TempBand3D.h"

namespace {

struct TagRuns {
  CDPolyLine3DWithTemp frame, first, second;
};

bool SameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

TagRuns ReadRuns(const ProfileTagList& tags) {
  TagRuns r;
  for (const ProfileTag& tag : tags) {
    if (SameName(tag.name, "Edge")) {
      bool on = true;
      const size_t n = tag.nodes.size();
      for (size_t i = 0; i < n; ++i) {
        const ProfileTagNode& p = tag.nodes[i];
        if (p.marker == 1 && i != 0 && i != n - 1) on = !on;
        (on ? r.first : r.second).AddPoint(p.x, p.y, 0, p.temperature, 1);
      }
    } else if (SameName(tag.name, "Frame")) {
      for (const ProfileTagNode& p : tag.nodes) r.frame.AddPoint(p.x, p.y, 0, p.temperature, 0);
    }
  }
  return r;
}

// Turns the profile so that the run's direction from its first to its last point is +y.
void TurnEdgeUp(CDPolyLine3DWithTemp& profile, const CDPolyLine3DWithTemp& run) {
  const CDPoint3DWithTemp& p0 = run.First();
  const CDPoint3DWithTemp& p1 = run.Last();
  const double angle = std::atan2(1.0, 0.0) - std::atan2(p1.y - p0.y, p1.x - p0.x);
  profile.Rotate(0, 0, angle);
}

double RunLength(const CDPolyLine3DWithTemp& run) {
  if (run.GetSize() < 2) return run.IsEmpty() ? -1 : 0;
  return std::hypot(run.Last().x - run.First().x, run.Last().y - run.First().y);
}

}  // namespace

double CDPolyLine3DWithTemp::GlassEdgeLength(const ProfileTagList& tags) { return RunLength(ReadRuns(tags).first); }

int CDPolyLine3DWithTemp::ReadFrameProfile(const ProfileTagList& tags, bool mirror) {
  TagRuns r = ReadRuns(tags);
  // A frame has one glass edge; without a frame or an edge there is nothing to orient by, and
  // an edge of no length gives no direction (the member would be read as wide as it is deep).
  if (!r.second.IsEmpty() || r.first.GetSize() < 2 || r.frame.IsEmpty()) return 0;
  if (RunLength(r.first) < kMinGlassEdgeLength) return 0;
  r.frame.RemoveLast();
  CDPolyLine3DWithTemp out;
  out.CopyFrom(r.frame);
  out.Append(r.first);
  TurnEdgeUp(out, r.first);
  out.Normalize();
  if (mirror) out.MirrorX();
  points = std::move(out.points);
  return 1;
}

int CDPolyLine3DWithTemp::ReadDividerProfile(const ProfileTagList& tags, bool reverse) {
  TagRuns r = ReadRuns(tags);
  if (r.second.IsEmpty() || r.first.GetSize() < 2 || r.frame.GetSize() < 2) return 0;
  if (RunLength(r.first) < kMinGlassEdgeLength) return 0;
  r.frame.RemoveLast();
  r.frame.RemoveFirst();
  CDPolyLine3DWithTemp out;
  if (reverse) {
    r.first.Reverse();
    r.frame.Reverse();
    r.second.Reverse();
    out.Append(r.second);
    out.Append(r.frame);
    out.Append(r.first);
  } else {
    out.Append(r.first);
    out.Append(r.frame);
    out.Append(r.second);
  }
  TurnEdgeUp(out, r.first);
  out.Normalize();
  CDPolyLine3DWithTemp tail;
  out.GetTailEdge(tail);
  if (tail.IsEmpty()) return 0;
  points = std::move(out.points);
  EdgeOffset = -tail.First().x;
  return 1;
}

ProfileTagList CDPolyLine3DWithTemp::ToTags() const {
  CDPolyLine3DWithTemp frame, head, tail;
  GetFramePart(frame);
  GetEdgeParts(head, tail);
  auto node = [](const CDPoint3DWithTemp& q, int marker) {
    return ProfileTagNode{static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.temperature), marker};
  };
  ProfileTag f{"Frame", {}}, e{"Edge", {}};
  for (const auto& q : frame.points) f.nodes.push_back(node(q, 0));
  for (const CDPolyLine3DWithTemp* run : {&head, &tail})
    for (size_t i = 0; i < run->points.size(); ++i) e.nodes.push_back(node(run->points[i], i == 0 ? 1 : 0));
  return {f, e};
}

int CDPolyLine3DWithTemp::Thin() {
  const size_t n = points.size();
  if (n <= static_cast<size_t>(kThinAbove)) return 0;
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  size_t lo[2] = {0, 0}, hi[2] = {0, 0};
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && points[i].edge != points[i - 1].edge) keep[i - 1] = keep[i] = 1;
    if (points[i].x < points[lo[0]].x) lo[0] = i;
    if (points[i].x > points[hi[0]].x) hi[0] = i;
    if (points[i].y < points[lo[1]].y) lo[1] = i;
    if (points[i].y > points[hi[1]].y) hi[1] = i;
  }
  for (size_t i : {lo[0], lo[1], hi[0], hi[1]}) keep[i] = 1;
  // Whether every point strictly between a and b lies on the line from a to b, in place and in
  // temperature, within the tolerances.
  auto spans = [&](size_t a, size_t b) {
    const CDPoint3DWithTemp &A = points[a], &B = points[b];
    const double dx = B.x - A.x, dy = B.y - A.y, len2 = dx * dx + dy * dy;
    for (size_t k = a + 1; k < b; ++k) {
      const CDPoint3DWithTemp& P = points[k];
      double t = len2 > 0 ? ((P.x - A.x) * dx + (P.y - A.y) * dy) / len2 : 0;
      if (t < 0 || t > 1) return false;
      const double ex = A.x + t * dx - P.x, ey = A.y + t * dy - P.y;
      if (ex * ex + ey * ey > kThinDistance * kThinDistance) return false;
      if (std::fabs(A.temperature + t * (B.temperature - A.temperature) - P.temperature) > kThinTemperature) return false;
      if (std::fabs(A.z + t * (B.z - A.z) - P.z) > kThinDistance) return false;
    }
    return true;
  };
  // From each kept point, reach as far as the line still gives every point passed.
  size_t a = 0;
  while (a + 1 < n) {
    size_t b = a + 1;
    while (b + 1 < n && !keep[b] && spans(a, b + 1)) ++b;
    keep[b] = 1;
    a = b;
  }
  std::vector<CDPoint3DWithTemp> kept;
  kept.reserve(n);
  for (size_t i = 0; i < n; ++i)
    if (keep[i]) kept.push_back(points[i]);
  const int dropped = static_cast<int>(n - kept.size());
  points = std::move(kept);
  return dropped;
}
