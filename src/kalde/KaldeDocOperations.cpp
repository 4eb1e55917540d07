// The shape list's traversal, lookups and editing operations, the results cases rebuilt from
// solver output, and the generated boundary checks of the KALDE document.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "base/Units.h"
#include "base/Utilities.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeSettings.h"
#include "kalde/Material.h"
#include "kalde/MaterialList.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"
#include "kalde/UndoList.h"

namespace {

// Shapes live in one list and are addressed by position: a first or last position starts a walk,
// GetNextShape or GetPrevShape hands out a shape and moves the position on, and -1 ends it.
// Deleted shapes stay in that list as hidden ones, so the searches decide for themselves whether
// to count them. New shapes come from AddNewShape, whose class depends on m_newShapeKind; the
// segment and rectangle builders set that member briefly and remove the shape again if it proves
// unusable. ReloadResultsCase reads solver output into a separate mesh and, when flux was found,
// passes it to RebuildUValues, which uses up the edge list. The solver reader and the view mode
// source are file-level pointers shared by all documents.
bool IsGlazingRunShape(const CPolyShape& s) {
  const int t = s.GetType();
  return t == 3 || t == 5 || t == 9 || t == 11 || t == 13;
}

double Distance(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }

// The glazing run a walk from start steps over (0: none), and whether a shape is stepped over:
// a member of that run, or a hidden shape when hidden ones are left out.
int GlazingRunAt(const CPolyShape& start, bool skipGlazingRun) {
  return skipGlazingRun && IsGlazingRunShape(start) ? start.GetGlazingSystemNumber() : 0;
}

// Run 0 switches the run test off. Otherwise each shape carrying the run's system number is
// stepped over, whatever its type.
bool IsSkipped(const CPolyShape& s, int run, bool includeHidden) {
  return (run != 0 && s.GetGlazingSystemNumber() == run) || (!includeHidden && s.IsDeleted());
}

std::string UpperText(std::string s) {
  // The cast to unsigned char matters because std::toupper is undefined for negative values, which
  // a plain char can hold for non-ASCII letters.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// p on the segment a-b, within the model's comparison step (1e-4 mm) of it.
bool OnSegment(const RPoint& p, const RPoint& a, const RPoint& b) {
  constexpr double e = 1e-4;
  const double sx = b.x - static_cast<double>(a.x), sy = b.y - static_cast<double>(a.y);
  const double dx = p.x - static_cast<double>(a.x), dy = p.y - static_cast<double>(a.y);
  const double length = std::hypot(sx, sy);
  // A segment shorter than the step is treated as a point, which also keeps the divisions below
  // away from a zero length.
  if (length < e) return std::hypot(dx, dy) < e;
  // The offset from a is split into a part along the segment and a part across it. For a (0, 0), b
  // (10, 0) and p (4, 0.00005), along is 4 and across 0.00005, so p counts as on the segment; both
  // ends reach out by the same step.
  const double along = (dx * sx + dy * sy) / length;
  const double across = std::fabs(dx * sy - dy * sx) / length;
  return across < e && along > -e && along < length + e;
}

// Used until a reader is installed. It leaves the mesh and the cavity records as they were given,
// yet reports success and flux, so ReloadResultsCase runs through to its end.
bool DefaultSolverOutputReader(const std::string&, ResultsMesh&, const int[4], const RPoint&, double,
                               std::vector<CKaldeDoc::CavityRecord>&, bool& foundFlux) {
  foundFlux = true;
  return true;
}

CKaldeDoc::SolverOutputReader theSolverOutputReader = &DefaultSolverOutputReader;
int (*theActiveViewModeSource)() = nullptr;

}  // namespace

// A text that matches none of the four yields 0, the same code as the first text, so callers
// cannot tell the two apart.
int HeatFlowDirectionCode(const std::string& text) {
  for (int code = 0; code < 4; ++code)
    if (text == kHeatFlowDirectionTexts[code]) return code;
  return 0;
}

// ---- Traversal ----

int CKaldeDoc::GetFirstShapePosition(bool includeHidden) const {
  for (std::size_t i = 0; i < m_shapes.size(); ++i)
    if (includeHidden || !m_shapes[i]->IsDeleted()) return static_cast<int>(i);
  return -1;
}

int CKaldeDoc::GetLastShapePosition(bool includeHidden) const {
  // The index is tested before it is decremented, which lets an unsigned counter reach 0 and stop
  // without wrapping, also for an empty list.
  for (std::size_t i = m_shapes.size(); i-- > 0;)
    if (includeHidden || !m_shapes[i]->IsDeleted()) return static_cast<int>(i);
  return -1;
}

// The position names the shape to begin with and afterwards the one for the next call. With
// skipGlazingRun, a start on a glazing shape skips its whole run, the start included: with run 2
// at positions 3 to 5 and another shape at 6, a call at 3 returns shape 6.
CPolyShape* CKaldeDoc::GetNextShape(int& position, bool skipGlazingRun, bool includeHidden, int* previous,
                                    bool noLookAhead) const {
  const int count = static_cast<int>(m_shapes.size());
  if (position < 0 || position >= count) {
    position = -1;
    return nullptr;
  }
  const int run = GlazingRunAt(*m_shapes[static_cast<std::size_t>(position)], skipGlazingRun);
  auto passes = [&](const CPolyShape& s) { return IsSkipped(s, run, includeHidden); };
  CPolyShape* shape = nullptr;
  do {
    if (position >= count) {
      position = -1;
      return nullptr;
    }
    shape = m_shapes[static_cast<std::size_t>(position)].get();
    // Written at each step, so on success it holds the returned shape's own position, which cannot
    // be worked out from the position after the look-ahead.
    if (previous) *previous = position;
    ++position;
  } while (passes(*shape));
  if (!noLookAhead) {
    // Looking ahead makes a position of 0 or more a promise that another shape follows. With
    // noLookAhead the position may rest on a shape to be skipped, and the next call can then
    // return null.
    int ahead = position;
    while (ahead < count && passes(*m_shapes[static_cast<std::size_t>(ahead)])) ++ahead;
    position = ahead < count ? ahead : -1;
  }
  if (position >= count) position = -1;
  return shape;
}

CPolyShape* CKaldeDoc::GetPrevShape(int& position, bool skipGlazingRun, bool includeHidden) const {
  const int count = static_cast<int>(m_shapes.size());
  if (position < 0 || position >= count) {
    position = -1;
    return nullptr;
  }
  // The run is taken from the shape at the starting position, so a walk backwards leaves a glazing
  // run in one step, as the forward walk does.
  const int run = GlazingRunAt(*m_shapes[static_cast<std::size_t>(position)], skipGlazingRun);
  auto passes = [&](const CPolyShape& s) { return IsSkipped(s, run, includeHidden); };
  CPolyShape* shape = nullptr;
  do {
    // Nothing passed before the front of the list; the position is already -1 here, so a caller's
    // loop ends.
    if (position < 0) return nullptr;
    shape = m_shapes[static_cast<std::size_t>(position)].get();
    --position;
  } while (passes(*shape));
  while (position >= 0 && passes(*m_shapes[static_cast<std::size_t>(position)])) --position;
  return shape;
}

// ---- Lookups ----

CPolyShape* CKaldeDoc::FindSegmentShape(float x1, float y1, float x2, float y2, bool reversed,
                                        bool includeHidden) const {
  const double tolerance = KaldeTolerance;
  for (const auto& s : m_shapes) {
    if ((!includeHidden && s->IsDeleted()) || s->IsMaterialType() || s->GetPointCount() < 2) continue;
    // Only the first two points are compared. With reversed they change places, so a segment
    // stored from (5, 0) to (0, 0) is found for the ends (0, 0) and (5, 0).
    const RPoint a = s->GetPoint(reversed ? 1 : 0), b = s->GetPoint(reversed ? 0 : 1);
    if (Distance(a.x, a.y, x1, y1) < tolerance && Distance(b.x, b.y, x2, y2) < tolerance) return s.get();
  }
  return nullptr;
}

// Compares the point with each segment's second point only, not with its first point or its
// length. The ID is written only when one is found.
bool CKaldeDoc::FindShapeNearPoint(float x, float y, int* id) const {
  for (const auto& s : m_shapes) {
    if (s->IsDeleted() || s->IsMaterialType() || s->GetPointCount() < 2) continue;
    const RPoint p = s->GetPoint(1);
    if (Distance(p.x, p.y, x, y) < KaldeTolerance) {
      if (id) *id = s->GetID();
      return true;
    }
  }
  return false;
}

bool CKaldeDoc::HasBoundaryPolyline() const {
  for (int position = GetFirstShapePosition(true); position >= 0;) {
    const CPolyShape* s = GetNextShape(position, true, true);
    // The shape is null when the rest of the list belongs to the skipped run; the position is then
    // -1 and the loop stops. Hidden segments count here too.
    if (s && s->IsBCSegment()) return true;
  }
  return false;
}

void CKaldeDoc::GetBoundingBox(float box[4], bool withBackground) const {
  // The limits start inverted so that the first point replaces all four. Top is the larger y, and
  // the box is handed out as left, top, right, bottom.
  float left = 1e20f, top = -1e20f, right = -1e20f, bottom = 1e20f;
  bool any = false;
  auto take = [&](const RPoint& p) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    bottom = std::min(bottom, p.y);
    top = std::max(top, p.y);
    any = true;
  };
  for (const auto& s : m_shapes) {
    if (s->IsDeleted()) continue;
    for (int i = 0; i < s->GetPointCount(); ++i) take(s->GetPoint(i));
  }
  // The shown background drawing, where it lies in the model.
  if (withBackground && m_backgroundShown && m_background)
    for (const auto& polyline : m_background->polylines)
      for (const RPoint& p : polyline) take(m_background->ToModel(p));
  // Without any point the box is a square of side 100 around the origin, so callers still get a
  // usable extent. For the origin (200, -300) it runs from 150 to 250 in x and from -350 to -250
  // in y.
  if (!any) {
    left = m_originX - 50;
    right = m_originX + 50;
    bottom = m_originY - 50;
    top = m_originY + 50;
  }
  box[0] = left;
  box[1] = top;
  box[2] = right;
  box[3] = bottom;
}

RPoint CKaldeDoc::GetModelCentre() const {
  float box[4];
  GetBoundingBox(box, false);
  return RPoint{(box[0] + box[2]) / 2, (box[1] + box[3]) / 2};
}

double CKaldeDoc::GetMaterialArea(int flag) const {
  double area = 0;
  for (const auto& s : m_shapes) {
    if (s->IsDeleted() || !s->IsMaterialType() || s->IsExcludedFromMeshing()) continue;
    // Gap shapes are left out only for flag 0 while m_gapCavity is set; another flag counts them
    // in either case.
    if (flag == 0 && m_gapCavity && s->IsGapShape()) continue;
    // The outline's own area: a polygon stored clockwise counts as much as one stored the other way.
    area += std::fabs(s->GetArea(true));
  }
  return area;
}

// The signed area of the chain of boundary segments, positive when it runs counter-clockwise.
// Segments of types 2, 6 and 7 do not belong to the outline.
double CKaldeDoc::GetOutlineArea() const {
  std::vector<RPoint> outline;
  for (const auto& s : m_shapes) {
    const auto* segment = dynamic_cast<const CPolyBC*>(s.get());
    if (!segment || segment->IsDeleted() || segment->GetPointCount() < 2) continue;
    if (segment->HasType2Condition() || segment->HasType6Condition() || segment->HasType7Condition()) continue;
    // The first segment gives both its points and the later ones only their second, so the
    // segments must follow one another in list order for the chain to be the outline.
    if (outline.empty()) outline.push_back(segment->GetPoint(0));
    outline.push_back(segment->GetPoint(1));
  }
  double twice = 0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const RPoint& a = outline[i];
    const RPoint& b = outline[(i + 1) % outline.size()];
    // Each edge adds twice the area of its triangle with (0, 0). A counter-clockwise square of
    // side 10 sums to 200 and gives 100; a last point equal to the first adds nothing.
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return twice / 2;
}

// ---- Changes ----

void CKaldeDoc::HideAllBoundaries() {
  // The segments are only marked, not taken out, so CopyHiddenBoundary can still find them and
  // carry their fields over to new segments.
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->IsBCSegment()) s->MarkDeleted();
  m_resultsFlag = false;
}

void CKaldeDoc::RemoveShapesWithParent(int parentId) {
  // Removing a shape changes the list being walked, so the walk stops after each removal and
  // starts afresh until a pass removes nothing.
  for (bool removed = true; removed;) {
    removed = false;
    for (const auto& s : m_shapes)
      if (!s->IsDeleted() && s->GetParentID() == parentId) {
        RemoveShape(s.get());
        removed = true;
        break;
      }
  }
}

// Kind 2 makes a boundary segment, and every other kind a material polygon named after the current
// material, or with an empty name when there is none. The document owns the shape; the returned
// pointer only refers to it.
CPolyShape* CKaldeDoc::AddNewShape() {
  std::unique_ptr<CPolyShape> shape;
  if (m_newShapeKind == 2) {
    shape = std::make_unique<CPolyBC>(this, LoadResString(33222).c_str());
  } else {
    const CMaterial* current = theMaterialList.GetCurrentMaterial();
    const std::string name = current ? current->GetName() : std::string();
    shape = std::make_unique<CPolyMaterial>(this, name.c_str());
  }
  CPolyShape* added = AddShape(std::move(shape));
  SetModified(true, true);
  return added;
}

CPolyShape* CKaldeDoc::AddSegmentShape(float x1, float y1, float x2, float y2) {
  const int kind = m_newShapeKind;
  // The kind is switched just for this one call and restored before anything can return, so the
  // caller's own setting survives a failure.
  m_newShapeKind = 2;
  CPolyShape* segment = AddNewShape();
  m_newShapeKind = kind;
  segment->AddPoint(x1, y1, false, false);
  segment->AddPoint(x2, y2, false, false);
  // A segment has no area: it is finalised when two distinct points remain.
  segment->Normalize(true, false);
  // Ends that fall together leave fewer than two points. The shape is then withdrawn and null
  // returned, which callers have to test for.
  if (segment->GetPointCount() < 2) {
    RemoveLastShape();
    return nullptr;
  }
  return segment;
}

int CKaldeDoc::AddGridRectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (x1 == x2 || y1 == y2) return -1;
  const std::int32_t corners[4] = {x1, y1, x2, y2};
  RPoint world[2];
  GridRectToWorld(corners, world);
  const int result = AddRectangle(world[0].x, world[0].y, world[1].x, world[1].y, false, true, false, false);
  // AddRectangle was told not to record undo, so it is done here, relying on the new polygon being
  // the last in the list.
  if (result == 0) TheUndoList().AddCreated(m_shapes.back().get(), *this, true);
  return result;
}

// Returns 0 on success and -1 when nothing was added. Relative coordinates are offsets from the
// model origin.
int CKaldeDoc::AddRectangle(float x1, float y1, float x2, float y2, bool recordUndo, bool finalise, bool relative,
                            bool checkOverlaps) {
  if (relative) {
    x1 += m_originX;
    x2 += m_originX;
    y1 += m_originY;
    y2 += m_originY;
  }
  // Tested after the shift by the origin, so a coordinate that overflows in the addition is
  // refused as well.
  if (x1 == x2 || y1 == y2 || !std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2))
    return -1;
  const int kind = m_newShapeKind;
  m_newShapeKind = 0;
  CPolyShape* polygon = AddNewShape();
  m_newShapeKind = kind;
  // The corners go round the rectangle: (x1, y1), (x2, y1), (x2, y2), (x1, y2). Pairing the arrays
  // differently would make the outline cross itself.
  const float xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y1, y2, y2};
  for (int i = 0; i < 4; ++i) polygon->AddPoint(xs[i], ys[i], false, false);
  bool ok = true;
  if (finalise) ok = polygon->Finalise(CPolyShape::kFinaliseAll) == 0;
  if (ok && checkOverlaps) ok = CheckOverlaps(*polygon) == 0;
  // Failure is dealt with before the undo entry is made, so no entry can refer to a polygon that
  // has been removed. Overlaps are checked only once finalising has succeeded.
  if (!ok) {
    RemoveLastShape();
    return -1;
  }
  if (recordUndo) TheUndoList().AddCreated(polygon, *this, true);
  return 0;
}

void CKaldeDoc::SetResultsCurrent() {
  // A locked document keeps both its results status and its modified state.
  if (m_locked) return;
  m_resultsStatus = 1;
  SetModified(true, false);
}

// One value serves both marker lists, so the marker added last, point or pair, sets it for all of
// them.
void CKaldeDoc::AddMarkerPoint(float x, float y, int value) {
  m_markerPoints.AddPoint(x, y);
  m_markerValue = value;
}

void CKaldeDoc::AddMarkerPair(float x1, float y1, float x2, float y2, int value) {
  m_markerPairs.AddPoint(x1, y1);
  m_markerPairs.AddPoint(x2, y2);
  m_markerValue = value;
}

void CKaldeDoc::WorldRectToGrid(const float rect[4], std::int32_t grid[4], const RPoint* offset) const {
  // The rectangle comes as left, top, right, bottom, the order GetBoundingBox uses. It is
  // converted through its lower left and upper right corners and put back in the same order.
  const RPoint corners[2] = {{rect[0], rect[3]}, {rect[2], rect[1]}};
  std::int32_t out[2][2];
  WorldToGrid(corners, 2, out, offset);
  grid[0] = out[0][0];  // left
  grid[3] = out[0][1];  // bottom
  grid[2] = out[1][0];  // right
  grid[1] = out[1][1];  // top
}

// ---- Results cases ----

void CKaldeDoc::SetSolverOutputReader(SolverOutputReader reader) {
  theSolverOutputReader = reader ? reader : &DefaultSolverOutputReader;
}

std::string CKaldeDoc::GetSolverOutputPath(int index) const {
  const int n = CaseIndex(index);
  std::filesystem::path path(GetFullPath());
  // The output lies beside the document under the same stem. With numbered files, a document named
  // sill gives sill_2.o for case 2 and sill.o for case 0.
  std::string base = (path.parent_path() / path.stem()).string();
  if (m_numberedCaseFiles && n > 0)
    base += "_" + std::to_string(n);
  else if (n == 1)
    base += kCase1OutputSuffix;
  return base + ".o";
}

bool CKaldeDoc::ReloadResultsCase(bool readFile, int index) {
  const int n = CaseIndex(index);
  // A call arriving while a read is under way is turned away with false. The flag must be cleared
  // on each way out, or later reloads would be refused as well.
  if (m_readingCase) return false;
  m_readingCase = true;
  // Without readFile the path of the previous read is used again.
  if (readFile) m_solverOutputPath = GetSolverOutputPath(n);
  // A fresh mesh is filled; the case's mesh and tags change only when the read succeeds.
  auto mesh = std::make_unique<ResultsMesh>();
  const RPoint centre = GetModelCentre();
  const double area = GetMaterialArea(0);
  m_noResultsRead = false;
  // The reader works on a copy, so a read that fails halfway leaves the document's cavity records
  // untouched.
  std::vector<CavityRecord> cavities = m_cavities;
  bool foundFlux = false;
  bool ok = false;
  // An exception from the reader counts as a failed read. The flags then show that no results were
  // read, and the case keeps its earlier mesh.
  try {
    ok = theSolverOutputReader(m_solverOutputPath, *mesh, m_solverSettings, centre, area, cavities, foundFlux);
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    m_noResultsRead = true;
    m_runFlag = false;
    m_readingCase = false;
    return false;
  }
  // The output is deleted once it has been read successfully, unless it is to be kept. The error
  // code is not examined, so a file that cannot be deleted does not fail the reload.
  if (!KaldeKeepSolverOutput && !m_solverOutputPath.empty()) {
    std::error_code ec;
    std::filesystem::remove(m_solverOutputPath, ec);
  }
  m_meshes[n] = std::move(mesh);
  m_cavities = std::move(cavities);
  // Without flux the case's tags are emptied, and RebuildUValues is not called, which leaves the
  // edge list in place.
  if (!foundFlux)
    m_uvalueLists[n].RemoveAllTags();
  else
    RebuildUValues(*m_meshes[n], n);
  // Only case 0 writes its cavity results back to the polygons; the other cases leave the
  // polygons' records alone.
  if (n == 0)
    for (const CavityRecord& record : m_cavities) {
      auto* polygon = dynamic_cast<CPolyMaterial*>(FindShapeByID(record.polygonId));
      if (!polygon) continue;
      if (PolyCavityRecord* data = polygon->GetCavityData(true, theMaterialList.FindByName(polygon->GetName()))) {
        // The four values in the order the cavity record keeps them: the emissivities, then
        // the temperatures of sides 1 and 2; they become the record's own (valid) values.
        data->SetEmissivity1(record.values[0], false);
        data->SetEmissivity2(record.values[1], false);
        data->SetTemperature1(record.values[2], false);
        data->SetTemperature2(record.values[3], false);
        data->ownValues = true;
        data->SetHeatFlowDirection(HeatFlowDirectionCode(record.direction), false);
      }
    }
  m_readingCase = false;
  return true;
}

void CKaldeDoc::RebuildUValues(const ResultsMesh& mesh, int index) {
  CUValueList& list = m_uvalueLists[CaseIndex(index)];
  list.RemoveAllTags();
  // The position in the edge list doubles as the tag number in the mesh, so the edges must be in
  // the order the tags were numbered in.
  for (int i = 0; i < m_edgeList.GetSize(); ++i) {
    const CEdgeEntry* edge = m_edgeList.GetAt(i);
    if (!edge) continue;
    // An edge the mesh holds no flux for carries none (rather than the lookup's -1 marker).
    const double flux = mesh.GetTagFlux(i);
    list.AddTagFlux(*edge, flux == -1.0 ? 0.0f : static_cast<float>(flux));
  }
  // This is the length type for entries that have none of their own, shown by a negative value.
  // Any glazing system in the document makes it 4.
  const int lengthType = m_glazingSystems.GetCount() > 0 ? 4 : m_lengthType;
  float angle = 0;
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->IsGlassShape()) {
      if (const CGlazingSystem* system = m_glazingSystems.Find(s->GetGlazingSystemNumber()))
        angle = static_cast<float>(system->GetEdgeAngle(*s));
      // Only the first glass shape supplies the angle. Without glass, or when its system is
      // unknown, the angle stays 0.
      break;
    }
  for (int i = 0; i < list.GetCount(); ++i) {
    if (list.GetLengthTypeAt(i) < 0) list.SetLengthTypeAt(i, lengthType);
    list.SetAngleAAt(i, angle);
  }
  list.RecomputeLengths(m_edgeList);
  m_tagLists[CaseIndex(index)].UpdateNodeValues(mesh);
  // The edges are dropped last because both the flux loop and RecomputeLengths read them.
  m_edgeList.RemoveAllEdges();
  SetModified(true, false);
}

// ---- Generated boundaries ----

bool CKaldeDoc::CopyHiddenBoundary(CPolyBC& segment) {
  if (segment.GetPointCount() < 2) return false;
  const RPoint a = segment.GetPoint(0), b = segment.GetPoint(1);
  CPolyShape* found = FindSegmentShape(a.x, a.y, b.x, b.y, false, true);
  auto* hidden = dynamic_cast<CPolyBC*>(found);
  // The search returns the first segment with these ends, which may be the given segment itself or
  // a visible one. Neither has hidden fields to restore, so the answer is false.
  if (!hidden || hidden == &segment || !hidden->IsDeleted() || hidden->HasType7Condition()) return false;
  segment.CopySegmentFields(*hidden);
  return true;
}

bool CKaldeDoc::CheckGlazingSurfacePairs() const {
  auto candidate = [](const CPolyShape& s) {
    const auto* segment = dynamic_cast<const CPolyBC*>(&s);
    // The side is the segment's cavity side (1 or 2), as for FindBoundaryOfSide.
    return segment && !segment->IsDeleted() && segment->HasType6Condition() &&
           (segment->GetCavitySide() == 1 || segment->GetCavitySide() == 2) && segment->GetPointCount() == 2;
  };
  for (const auto& s : m_shapes) {
    if (!candidate(*s)) continue;
    const auto& first = static_cast<const CPolyBC&>(*s);
    const RPoint a = first.GetPoint(0), b = first.GetPoint(1);
    for (const auto& t : m_shapes) {
      if (t == s || !candidate(*t)) continue;
      const auto& other = static_cast<const CPolyBC&>(*t);
      if (other.GetOwner() != first.GetOwner()) continue;
      const RPoint p = other.GetPoint(0), q = other.GetPoint(1);
      // Both ends must lie on the first segment. Against (0, 0) to (0, 50), a segment from (0, 10)
      // to (0, 40) fails the check, while one from (0, 40) to (0, 70) overlaps only in part and
      // passes. The outer loop brings each pair up in both orders, so a longer segment is caught
      // too.
      if (OnSegment(p, a, b) && OnSegment(q, a, b)) return false;
    }
  }
  return true;
}

// This can only turn the background off; when the setting is on, the shown flag keeps its value.
// The result is 0 in either case.
int CKaldeDoc::ClearBackgroundIfHidden() {
  if (!KaldeShowBackground) m_backgroundShown = false;
  return 0;
}

int CKaldeDoc::GetActiveViewMode() const { return theActiveViewModeSource ? theActiveViewModeSource() : 0; }

void CKaldeDoc::SetActiveViewModeSource(int (*source)()) { theActiveViewModeSource = source; }

// ---- Lookups and checks of the editor ----

CPolyBC* CKaldeDoc::FindBoundaryOfSide(const CPolyShape* polygon, int side) const {
  for (const auto& s : m_shapes) {
    auto* segment = dynamic_cast<CPolyBC*>(s.get());
    // The side of a cavity segment is its cavity side (1 or 2); the material side (0 or 1) only
    // says which side of a material gives an emissivity.
    if (segment && !segment->IsDeleted() && segment->GetOwner() == polygon && segment->GetCavitySide() == side &&
        segment->HasType6Condition())
      return segment;
  }
  return nullptr;
}

CPolyShape* CKaldeDoc::FindShapeAtPoint(const RPoint& point) const {
  // Segments are tried before polygons, because a point near a boundary often lies inside a
  // polygon as well and the segment could not be picked otherwise.
  for (const auto& s : m_shapes) {
    if (s->IsDeleted() || !s->IsBCSegment()) continue;
    for (int i = 1; i < s->GetPointCount(); ++i) {
      const RPoint a = s->GetPoint(i - 1), b = s->GetPoint(i);
      const double sx = b.x - static_cast<double>(a.x), sy = b.y - static_cast<double>(a.y);
      const double l2 = sx * sx + sy * sy;
      // This is the share of the way from a to b at which the point's foot lies, held between the
      // ends. For a (0, 0), b (10, 0) and the point (13, 4) it is 1.3, cut to 1, so the distance
      // is 5, measured to b. A segment without length uses a.
      double t = l2 > 0 ? ((point.x - a.x) * sx + (point.y - a.y) * sy) / l2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      if (Distance(point.x, point.y, a.x + t * sx, a.y + t * sy) <= KaldePickTolerance) return s.get();
    }
  }
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->IsMaterialType() && s->IsPointInside(point)) return s.get();
  return nullptr;
}

// No distance limit applies: any edge qualifies, and the result only says whether there was one.
// Without apply the point is left alone.
bool CKaldeDoc::SnapToNearestEdge(RPoint& point, bool apply, const CPolyShape* excluded) const {
  bool found = false;
  double best = 0;
  RPoint nearest{};
  for (const auto& s : m_shapes) {
    if (s.get() == excluded || s->IsDeleted() || !s->IsMaterialType() || s->GetPointCount() < 2) continue;
    const int n = s->GetPointCount();
    for (int i = 0; i < n; ++i) {
      // For the last vertex this asks for index n, so the closing edge depends on GetPoint going
      // round to the first vertex.
      const RPoint a = s->GetPoint(i), b = s->GetPoint(i + 1);
      const double sx = b.x - static_cast<double>(a.x), sy = b.y - static_cast<double>(a.y);
      const double l2 = sx * sx + sy * sy;
      double t = l2 > 0 ? ((point.x - a.x) * sx + (point.y - a.y) * sy) / l2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const RPoint foot{static_cast<float>(a.x + t * sx), static_cast<float>(a.y + t * sy)};
      // The distance is taken to the foot after rounding to float, since that is the position the
      // point would receive.
      const double d = Distance(point.x, point.y, foot.x, foot.y);
      if (!found || d < best) {
        found = true;
        best = d;
        nearest = foot;
      }
    }
  }
  if (found && apply) point = nearest;
  return found;
}

bool CKaldeDoc::CheckGlazingBoundaryNames() const {
  for (const auto& s : m_shapes) {
    const auto* segment = dynamic_cast<const CPolyBC*>(s.get());
    if (!segment || segment->IsDeleted()) continue;
    const CPolyShape* glass = segment->GetOwner();
    if (!glass || glass->GetType() != 9) continue;
    const CBoundaryCondition* condition = theBCList.Find(segment->GetName(), this);
    // Adiabatic conditions need not carry the system's name. A name missing from the condition
    // list gets no such exemption and is still compared.
    if (condition && condition->IsAdiabatic()) continue;
    const CGlazingSystem* system = m_glazingSystems.Find(glass->GetGlazingSystemNumber());
    if (!system) continue;
    // The system's name may stand anywhere in the segment's name, in any case: a system called
    // Unit A accepts UNIT A exterior.
    if (UpperText(segment->GetName()).find(UpperText(system->m_name)) == std::string::npos) return false;
  }
  return true;
}

void CKaldeDoc::CheckAllNamesAreBoundaries() {
  // The outcome shows only through SetModified. The first visible shape with a name unknown to the
  // boundary list triggers it and ends the walk, as one is enough.
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && !theBCList.Find(s->GetName(), this)) {
      SetModified(true, true);
      return;
    }
}

void CKaldeDoc::CheckAllNamesAreMaterials() {
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && !theMaterialList.FindByName(s->GetName())) {
      SetModified(true, true);
      return;
    }
}

double CKaldeDoc::GetRelativeX(float x) const { return ToDisplayUnits(x - m_originX, 30, -1); }
double CKaldeDoc::GetRelativeY(float y) const { return ToDisplayUnits(y - m_originY, 30, -1); }

// ---- Marks, groups and glazing lookups ----

CPolyShape* CKaldeDoc::FindShapeByLink(const CPolyShape* linked) const {
  // The first visible segment whose owner is the given shape. Passing null finds a segment without
  // an owner.
  for (const auto& s : m_shapes) {
    const auto* segment = dynamic_cast<const CPolyBC*>(s.get());
    if (segment && !segment->IsDeleted() && segment->GetOwner() == linked) return s.get();
  }
  return nullptr;
}

int CKaldeDoc::GetNextGroupNumber() const {
  // Starting from 0 makes the first group 1. Gaps are not filled, so groups 1 and 4 give 5, but
  // the number of a deleted shape may be given out again if no visible shape has it or a higher
  // one.
  int largest = 0;
  for (const auto& s : m_shapes)
    if (!s->IsDeleted()) largest = std::max(largest, s->GetEnclosureNumber());
  return largest + 1;
}

// Both points must lie on the outline of the same glass shape, though not necessarily on the same
// edge.
bool CKaldeDoc::HasGlazingShapeThrough(int glazingIndex, const RPoint& a, const RPoint& b) const {
  auto onOutline = [](const CPolyShape& s, const RPoint& p) {
    for (int i = 0; i < s.GetPointCount(); ++i)
      if (OnSegment(p, s.GetPoint(i), s.GetPoint(i + 1))) return true;
    return false;
  };
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->IsGlassShape() && s->GetGlazingSystemNumber() == glazingIndex && onOutline(*s, a) &&
        onOutline(*s, b))
      return true;
  return false;
}

bool CKaldeDoc::HasMarkedChild() const {
  return std::any_of(m_shapes.begin(), m_shapes.end(),
                     [](const auto& s) { return !s->IsDeleted() && s->IsSelected() && s->GetParentID() >= 0; });
}

CGlazingSystem* CKaldeDoc::GetMarkedGlazingSystem() const {
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->IsSelected() && s->IsGlazingShape(true, true))
      return m_glazingSystems.Find(s->GetGlazingSystemNumber());
  return nullptr;
}

CPolyBC* CKaldeDoc::GetMarkedBoundary() const {
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->IsSelected() && s->IsBCSegment()) return dynamic_cast<CPolyBC*>(s.get());
  return nullptr;
}

void CKaldeDoc::ClearMarkFlags() {
  // What is reset on the selected shapes is the cavity-bound flag.
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->IsSelected()) s->SetCavityBound(false);
}

RPoint CKaldeDoc::GetFirstSelectedPoint() const {
  // Deleted shapes are looked at as well. The fallback (0, 0) cannot be told from a selected point
  // that lies there.
  for (const auto& s : m_shapes)
    if (s->GetSelectedPoint() >= 0 && s->GetSelectedPoint() < s->GetPointCount()) return s->GetPoint(s->GetSelectedPoint());
  return RPoint{0, 0};
}

// ---- Whole-model operations ----

void CKaldeDoc::ApplyToAllShapes(void (CPolyShape::*transform)()) {
  // The snapshot has to come before the first move, or undo would restore shapes that have already
  // changed.
  TheUndoList().SnapshotAll(*this, true, true);
  for (const auto& s : m_shapes) {
    if (s->IsDeleted()) continue;
    // Moving the model origin to (0, 0) makes the transform act about that origin. With the origin
    // at (100, -100), the vertex (110, -100) becomes (10, 0); mirrored in x it is (-10, 0) and
    // returns to (90, -100).
    s->Move(-m_originX, -m_originY, false);
    (s.get()->*transform)();
    s->Move(m_originX, m_originY, true);
  }
  SetModified(true, true);
}

void CKaldeDoc::ApplyToAllShapes(void (CPolyShape::*transform)(float, bool), float argument) {
  TheUndoList().SnapshotAll(*this, true, true);
  for (const auto& s : m_shapes) {
    if (s->IsDeleted()) continue;
    s->Move(-m_originX, -m_originY, false);
    (s.get()->*transform)(argument, false);
    s->Move(m_originX, m_originY, true);
  }
  SetModified(true, true);
}

// Unlike ApplyToAllShapes, this takes no undo snapshot and does not mark the document modified, so
// callers have to see to both where needed.
void CKaldeDoc::ForEachShape(void (CPolyShape::*operation)(), bool materialsOnly) {
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && (!materialsOnly || s->IsMaterialType())) (s.get()->*operation)();
}

void CKaldeDoc::FitExtents() {
  float box[4];
  GetBoundingBox(box, true);
  auto moveModel = [&](float dx, float dy) {
    // The origin and the background move with the shapes, which keeps relative coordinates and the
    // drawing's fit unchanged.
    m_originX += dx;
    m_originY += dy;
    if (m_background) {
      m_background->offset.x += dx;
      m_background->offset.y += dy;
    }
    for (const auto& s : m_shapes)
      if (!s->IsDeleted()) s->Move(dx, dy, true);
  };
  // The model is brought below y = 0 and to the right of x = 0 with a margin. A top of 50 moves it
  // by -60 and ends at -10; a left edge of -50 ends at 10.
  if (box[1] > 0) moveModel(0, -1.2f * box[1]);
  if (box[0] < 0) moveModel(-1.2f * box[0], 0);
  // The box is taken again because the moves above may have shifted everything.
  GetBoundingBox(box, true);
  const auto bottom = static_cast<std::int64_t>(box[3]);
  const auto right = static_cast<std::int64_t>(box[2]);
  auto clampExtent = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
  };
  // The extents count tenths of a model unit, and growing them adds a fifth in reserve. With a
  // bottom of -300 and a height of 2500, 250 is less than 300, so the height becomes 3600. The
  // products are formed in 64 bits and clamped before they are narrowed.
  if (m_height / 10 < -bottom) m_height = clampExtent(-12 * bottom);
  if (right > m_width / 10) m_width = clampExtent(12 * right);
}

void CKaldeDoc::CentreOnPoint(const RPoint& point) {
  m_logicalOffsetX = 0;
  m_logicalOffsetY = 0;
  // Written this way round, the test also stops on a scale that is not a number, leaving both
  // offsets at 0.
  if (!(m_scale > 0)) return;
  const double maximum = static_cast<double>(m_logicalMax / 10) * 8;
  const double minimum = static_cast<double>(m_logicalMin / 10) * 8;
  const double gx = std::trunc(point.x / m_scale + 0.5), gy = std::trunc(point.y / m_scale + 0.5);
  auto offset = [](double g, double target) {
    // The clamp comes before the cast because converting a double outside the 32-bit range is
    // undefined.
    return static_cast<std::int32_t>(std::clamp(g - target, -2147483648.0, 2147483647.0));
  };
  // The offset is subtracted when points go to the grid: the point then maps to the target.
  if (gx > maximum || gx < minimum) m_logicalOffsetX = offset(gx, std::trunc(m_logicalMax / 2.0));
  // An axis whose point lies within four fifths of the limits keeps offset 0. Beyond them the
  // point goes to half the maximum in x and half the minimum in y: with a maximum of 1000, a grid
  // x of 900 gets offset 400 and lands on 500.
  if (gy > maximum || gy < minimum) m_logicalOffsetY = offset(gy, std::trunc(m_logicalMin / 2.0));
}

CGlazingSystem* CKaldeDoc::AddGlazingSystem(std::unique_ptr<CGlazingSystem> system, bool assignIndex) {
  if (!system) return nullptr;
  if (assignIndex) system->m_index = GetFreeGlazingIndex();
  // The plain pointer is taken before ownership passes to the list, since system is empty after
  // the move.
  CGlazingSystem* added = system.get();
  m_glazingSystems.Append(std::move(system));
  CreateGlazingBoundaryConditions(*added, true);
  return added;
}

// Clearing the list destroys the shapes it owns, so no pointer to any of them may be used
// afterwards.
void CKaldeDoc::DeleteAllInList(std::vector<std::unique_ptr<CPolyShape>>& list) { list.clear(); }
