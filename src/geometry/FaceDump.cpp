// Text dumps of the face topology: point uses with the vertices on them, vertices with their
// edges, sides with their widths. The texts grow as needed; lines end in CR LF.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "geometry/DPolygon.h"
#include "platform/paths/OutputFileCheck.h"

namespace {
// Builds each dump by nesting text: a list calls its polygons, a polygon its vertices and sides,
// and each of these asks its neighbours for a short description. To keep this from looping, the
// mutual references use short forms (Describe, DescribeOwner), while the long forms are called
// only from above. The finished string goes through WriteFile, which throws if the file cannot be
// created. Also here are a UTF-8 to UTF-16 conversion and the crossing of a line with a segment,
// neither of which takes part in the dumps.
const char* const kBreak = "\r\n";

// The format must hold exactly two conversions for doubles. Text beyond 127 characters is cut off
// by snprintf rather than overrunning the buffer.
std::string Format(const char* format, double a, double b) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string PointText(const CDPoint& p) { return Format("(%5.1f,%5.1f)", p.x, p.y); }

// A missing polygon gives empty text, so the callers print "()" after the tag.
std::string PolygonText(const CDPolygon* p) { return p ? p->Describe() : std::string(); }
}  // namespace

double PointDistance2D(const CDPoint& a, const CDPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string CDPointUse::Describe() const {
  std::string s = std::string(kBreak) + "   " + GetTag() + ": " + PointText(point);
  for (size_t i = 0; i < vertices.size(); ++i) {
    s += std::string(kBreak) + "     " + vertices[i]->Describe();
    if (i + 1 < vertices.size()) s += "->";
  }
  return s;
}

std::string FormatIntPair(int a, int b) { return "(" + std::to_string(a) + "," + std::to_string(b) + ")"; }

// Returns the number of 16-bit units written, without adding a terminator. No byte yields more
// than one unit on average (four bytes give two), so s.size() units of room in out are enough.
int CopyStringChars(const std::string& s, std::uint16_t* out) {
  int n = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the count of continuation bytes; -1 marks a byte that cannot
    // start a sequence.
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    std::uint32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size() + (extra == 0 ? 1 : 0);
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      ok = (d & 0xC0) == 0x80;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      code = (code << 6) | (d & 0x3F);
    }
    if (!ok || code > 0x10FFFF) {
      out[n++] = 0xFFFD;
      // Only one byte is skipped, so decoding resumes at the very next one; a sequence E2 82 cut
      // off by the end of the text gives two replacement units.
      ++i;
      continue;
    }
    i += static_cast<size_t>(extra) + 1;
    if (code >= 0x10000) {
      // Codes above 0xFFFF need a surrogate pair: 0x1F600 leaves 0xF600, which splits into D83D
      // and DE00.
      code -= 0x10000;
      out[n++] = static_cast<std::uint16_t>(0xD800 + (code >> 10));
      out[n++] = static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out[n++] = static_cast<std::uint16_t>(code);
    }
  }
  return n;
}

// The result is not reduced to one turn: from 170 to -170 degrees it is -340 degrees, not 20,
// expressed in radians.
double VectorAngleDifference(const CDPoint& from, const CDPoint& to) {
  return std::atan2(to.y, to.x) - std::atan2(from.y, from.x);
}

// Removes the first match only and does nothing when v is absent. The erase invalidates the
// iterator, hence the return; LostVertex runs after it and finds v already gone from the list.
void CDPointUse::RemoveVertex(CVertex* v) {
  for (auto it = vertices.begin(); it != vertices.end(); ++it)
    if (*it == v) {
      vertices.erase(it);
      LostVertex();
      return;
    }
}

std::string CVertex::Describe() const { return GetTag() + "(" + PolygonText(polygon) + ")"; }

std::string CVertex::DescribeTopology() const {
  std::string s = std::string(" Edge topology :") + kBreak + "     Edge From: " + (outEdge ? outEdge->Describe() : "");
  s += std::string(kBreak) + "     Edge   To: " + (inEdge ? inEdge->Describe() : "");
  s += std::string(kBreak) + " PointUse topology --- " + (pointUse ? pointUse->Describe() : "");
  return s;
}

// Uses DescribeOwner because CPolyEdge::Describe lists its edges through this method and would
// recurse without end.
std::string CEdge::Describe() const { return GetTag() + "(" + (polyEdge ? polyEdge->DescribeOwner() : "") + ")"; }

std::string CEdge::DescribeVertices() const {
  return std::string(kBreak) + "      From vertex: " + (from ? from->Describe() : "") + kBreak +
         "      To   vertex: " + (to ? to->Describe() : "");
}

std::string CPolyEdge::DescribeOwner() const { return GetTag() + "(" + PolygonText(polygon) + ")"; }

std::string CPolyEdge::Describe() const {
  std::string s;
  for (const auto& e : edges) s += std::string(kBreak) + "  " + e->Describe() + e->DescribeVertices();
  return s;
}

std::string CWidthPolyEdge::Describe() const {
  return CPolyEdge::Describe() + kBreak + "  Width: " +
         Format("Divider width: %4.1f -- Glass edge width: %4.1f", sectionWidth, edgeOfGlassWidth);
}

std::string CDPolygon::BuildDumpText() const {
  std::string s = std::string(kBreak) + kBreak + Describe() + kBreak + kBreak +
                  "--------------- Vertex List------------------" + kBreak + kBreak;
  for (const auto& v : vertices) s += v->Describe() + kBreak + v->DescribeTopology() + kBreak;
  s += std::string(kBreak) + kBreak + "----------------PolyEdge List---------------------" + kBreak + kBreak;
  // The result of Side is used unchecked, so all four sides must exist before a dump.
  for (int i = 0; i < 4; ++i) {
    const CPolyEdge* e = Side(i);
    s += e->DescribeOwner() + kBreak + e->Describe() + kBreak;
  }
  return s;
}

namespace {
void WriteFile(const std::string& path, const std::string& text) {
  if (const std::string problem = OutputFileProblem(path); !problem.empty())
    throw std::runtime_error("the dump file cannot be created: " + problem);
  // Binary mode keeps the CR LF of kBreak from being translated again on Windows.
  std::ofstream out(OutputFileTarget(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("the dump file " + path + " cannot be created");
  out << text;
  if (!out) throw std::runtime_error("the dump file " + path + " cannot be written");
}
}  // namespace

void CDPolygon::DumpToFile(const std::string& path) const { WriteFile(path, BuildDumpText()); }

std::string CDPolygonList::BuildDumpText() const {
  std::string s = std::string("----------------Polygon List-------------") + kBreak + "PointUse List :" + kBreak;
  if (pointStore)
    for (int i = 0; i < pointStore->GetSize(); ++i)
      s += std::string(kBreak) + " PointUse " + std::to_string(i) + pointStore->At(i)->Describe();
  s += std::string(kBreak) + "Polygon List :";
  for (const auto& m : members_) s += std::string(kBreak) + "   " + m->Describe();
  for (const auto& m : members_) s += m->BuildDumpText();
  return s;
}

void CDPolygonList::DumpToFile(const std::string& path) const { WriteFile(path, BuildDumpText()); }

// Returns 0 when the crossing lies outside the segment, 1 inside it, 2 at p1, 3 at p2, 4 when the
// segment lies on the line and 5 when it is parallel to it. For 4 and 5 out stays unchanged; for 0
// it still receives the crossing of the two infinite lines.
int CStrLine::IntersectSegment(const CDPoint& p1, const CDPoint& p2, CDPoint& out) const {
  constexpr double tol = 1e-6;
  const CStrLine s(p1, p2);
  const double det = a * s.b - b * s.a;
  // With parallel directions, testing p1 alone settles whether the whole segment is on the line.
  if (std::fabs(det) < tol) return std::fabs(a * p1.x + b * p1.y - c) < tol ? 4 : 5;
  const CDPoint q{(c * s.b - b * s.c) / det, (a * s.c - c * s.a) / det};
  out = q;
  if (std::fabs(q.x - p1.x) < tol && std::fabs(q.y - p1.y) < tol) return 2;
  if (std::fabs(q.x - p2.x) < tol && std::fabs(q.y - p2.y) < tol) return 3;
  // The position is taken along x unless the segment is vertical, where that would divide by zero:
  // from (0,0) to (0,10), a crossing at y = 4 gives t = 0.4.
  const double t = std::fabs(p2.x - p1.x) < tol ? (q.y - p1.y) / (p2.y - p1.y) : (q.x - p1.x) / (p2.x - p1.x);
  return t >= 0 && t <= 1 ? 1 : 0;
}
