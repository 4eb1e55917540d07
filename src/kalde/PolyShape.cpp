/*
 * Edits, measures and names the vertex-list shapes of a cross-section model. The point edits keep
 * m_pointCount in step with the list but leave bounds, area and flags as they were; Normalize
 * brings those up to date, so it belongs after a run of edits. The document, which may be null,
 * supplies coordinate mapping, scale, orientation and the overlap check, and hears of changes
 * through SetModified. SetName ties a shape to the material or condition list and, for a material
 * polygon, also drives its cavity record and the document's cavity segments.
 */
#include "kalde/PolyShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Utilities.h"
#include "geometry/PlaneGeometry.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeDoc.h"
#include "kalde/KaldeDocument.h"
#include "kalde/KaldeSettings.h"
#include "kalde/MaterialList.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"

namespace {

// Registered during static initialisation; GetBCName loads both texts by these numbers.
const StringTableRegistrar kShapeTexts{
    {33441, "Glass Surface"},
    {33442, "Gap"},
};

// A point in logical coordinates: through the document, or at the default scale 0.1.
void MapPoint(const CKaldeDoc* doc, const RPoint& p, std::int32_t& x, std::int32_t& y) {
  std::int32_t out[1][2];
  if (doc) {
    doc->MapToLogical(&p, out, 1, nullptr);
  } else {
    // Built once, on the first call without a document, and shared by all later ones.
    static const CKaldeDoc defaults;
    defaults.MapToLogical(&p, out, 1, nullptr);
  }
  x = out[0][0];
  y = out[0][1];
}

// Saturates because casting an out-of-range double to an integer is undefined in C++; NaN fails
// the self-comparison and becomes 0.
std::int32_t ClampToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(v);
}

}  // namespace

// The ID comes from the document, so a shape made without one keeps ID 0. Creating a shape marks
// the document modified but does not ask for its results to be invalidated.
CPolyShape::CPolyShape(CKaldeDoc* doc) : m_document(doc) {
  if (doc) m_id = doc->GetNewShapeAttribute();
  SetModified(false);
}

CPolyShape::~CPolyShape() = default;

bool CPolyShape::IsGlazingShape(bool withType7, bool withType13) const {
  return m_type == 3 || m_type == 5 || m_type == 9 || m_type == 11 || (withType7 && m_type == 7) ||
         (withType13 && m_type == 13);
}

void CPolyShape::SetReferencePoint(float x, float y) {
  m_referencePoint = RPoint{x, y};
  m_flags |= ShapeFlags::kReferencePoint;
}

double CPolyShape::RecomputeAreaValue() const { return PolygonSignedArea(m_vertices); }

double CPolyShape::RecomputeArea() {
  m_area = static_cast<float>(RecomputeAreaValue());
  return m_area;
}

// Without recompute this is the area of the last computation, which may be older than the latest
// vertex edit.
double CPolyShape::GetArea(bool recompute) {
  if (recompute) RecomputeArea();
  return m_area;
}

const IKaldeGlazingSystem* CPolyShape::GetGlazingSystem() const {
  return m_document ? m_document->FindGlazingSystem(m_glazingSystemNumber) : nullptr;
}

// Returns 1 and changes nothing for types 3, 5, 9 and 11; types 7 and 13 do accept a parent.
int CPolyShape::SetParentID(int id) {
  if (IsGlazingShape(false, false)) return 1;
  m_parentId = id;
  SetModified(true);
  return 0;
}

void CPolyShape::SetModified(bool invalidateResults) {
  if (m_document) m_document->SetModified(true, invalidateResults);
}

// The answer -1 means no emissivity: a type with an even code, or a name the material list does
// not hold. Glass and gaps are settled before the lookup, so their names need not be in the list.
float CPolyShape::GetEmissivity() const {
  if (!IsMaterialType()) return -1.0f;
  if (IsGlassShape()) return KaldeGlazingLayerEmissivity;
  if (m_type == 5) return 1.0f;
  const CMaterial* m = theMaterialList.FindByName(m_name);
  if (m == nullptr) return -1.0f;
  if (m->IsCavity()) return 0.9f;
  return m->GetEmissivity(m_materialSide == 1 ? 1 : 0);
}

// ---- Bounds and extents ----

void CPolyShape::GetFloatBounds(float box[4]) const {
  // An empty shape leaves box untouched, so callers fill it with zeros first.
  const int n = m_vertices.GetSize();
  if (n == 0) return;
  const RPoint p0 = m_vertices.GetAt(0);
  box[0] = box[2] = p0.x;
  box[1] = box[3] = p0.y;
  for (int i = 1; i < n; ++i) {
    const RPoint p = m_vertices.GetAt(i);
    box[0] = std::min(box[0], p.x);
    box[2] = std::max(box[2], p.x);
    box[1] = std::max(box[1], p.y);
    box[3] = std::min(box[3], p.y);
  }
}

namespace {
// True when the orientation vector leans more along x than along y. A tie, or no document, gives
// false.
bool WidthAcross(const CKaldeDoc* doc) {
  if (doc == nullptr) return false;
  float x = 0, y = 0, z = 0;
  doc->GetOrientation(x, y, z);
  return std::fabs(x) > std::fabs(y);
}
}  // namespace

// The x range normally, the y range when WidthAcross holds; GetCrossSectionExtent returns the
// other one of the two.
float CPolyShape::GetExtentAcross(bool useOrientation) const {
  float box[4] = {0, 0, 0, 0};
  GetFloatBounds(box);
  if (useOrientation && WidthAcross(m_document)) return box[1] - box[3];
  return box[2] - box[0];
}

float CPolyShape::GetCrossSectionExtent(bool useOrientation) const {
  float box[4] = {0, 0, 0, 0};
  GetFloatBounds(box);
  if (useOrientation && WidthAcross(m_document)) return box[2] - box[0];
  return box[1] - box[3];
}

// ---- Vertices ----

int CPolyShape::Wrap(int i) const {
  // Corrects by one turn only. With 4 vertices, 5 becomes 1 and -1 becomes 3, but 9 becomes 5,
  // still out of range, so callers must test the result.
  const int n = m_vertices.GetSize();
  if (i >= n) i -= n;
  else if (i < 0) i += n;
  return i;
}

RPoint CPolyShape::GetPoint(int i) const {
  const int n = m_vertices.GetSize();
  if (n == 0) return RPoint{};
  i = Wrap(i);
  if (i < 0 || i >= n) return RPoint{};  // beyond one wrap: no vertex
  return m_vertices.GetAt(i);
}

// Null for an empty list or an index beyond one wrap. Writing through the pointer, as SetPointAt
// does, neither marks the document modified nor refreshes bounds and area.
RPoint* CPolyShape::GetPointAddress(int i) {
  const int n = m_vertices.GetSize();
  i = Wrap(i);
  if (n == 0 || i < 0 || i >= n) return nullptr;
  return &m_vertices.ElementAt(i);
}

void CPolyShape::AddPoint(float x, float y, bool relativeToOrigin, bool markModified) {
  if (markModified) SetModified(true);
  if (relativeToOrigin && m_document) {
    x += m_document->m_originX;
    y += m_document->m_originY;
  }
  // m_pointCount has 16 bits, so one point more would wrap it to 0.
  if (m_vertices.GetSize() >= CRPArray::kMaxSize) return;  // the vertex list holds 65535 points
  m_vertices.AddPoint(x, y);
  SyncPointCount();
}

void CPolyShape::InsertPoint(float x, float y, int index) {
  SetModified(true);
  if (m_vertices.GetSize() >= CRPArray::kMaxSize) return;
  m_vertices.InsertAt(std::max(index, 0), x, y, 1);
  SyncPointCount();
}

void CPolyShape::SetPointAt(float x, float y, int i) {
  if (RPoint* p = GetPointAddress(i)) *p = RPoint{x, y};
}

// Takes the index literally, without the cyclic wrap of GetPoint: -1 removes nothing. Returns the
// number of points left.
int CPolyShape::DeletePoint(int i) {
  SetModified(true);
  if (i >= 0 && i < m_pointCount) {
    m_vertices.RemoveAt(i, 1);
    SyncPointCount();
  }
  return m_pointCount;
}

int CPolyShape::DeleteLastPoint() {
  SetModified(true);
  if (m_vertices.GetSize() == 0) return 0;
  m_vertices.RemoveAt(m_vertices.GetSize() - 1, 1);
  SyncPointCount();
  return m_pointCount;
}

int CPolyShape::DeleteSelectedPoint() {
  if (m_selectedVertex >= 0) {
    SetModified(true);
    if (m_selectedVertex < m_pointCount) {
      m_vertices.RemoveAt(m_selectedVertex, 1);
      SyncPointCount();
    }
  }
  // Coincident neighbours are kept here, but the polygon may be turned. This runs even when no
  // vertex was selected, and the result is that of Normalize, not a point count.
  return Normalize(false, true);
}

int CPolyShape::ClearPoints() {
  SetModified(true);
  m_vertices.RemoveAll();
  SyncPointCount();
  return 0;
}

// ---- Normalisation and transforms ----

void CPolyShape::Reverse() {
  const int n = m_vertices.GetSize();
  if (n <= 2) {
    return;
  }
  // Vertex 0 stays first and i trades places with n - i: with 5 vertices 1 swaps with 4 and 2 with
  // 3; with 4 only 1 and 3 swap.
  for (int i = 1; i < (n + 1) / 2; ++i) {
    const RPoint a = m_vertices.GetAt(i);
    const RPoint b = m_vertices.GetAt(n - i);
    m_vertices.SetAt(i, b.x, b.y);
    m_vertices.SetAt(n - i, a.x, a.y);
  }
}

int CPolyShape::Normalize(bool dropCoincident, bool fixOrientation) {
  SyncPointCount();
  if (m_pointCount == 0) {
    // All zeros is what HasBounds reads as no bounds.
    std::fill(std::begin(m_bounds), std::end(m_bounds), 0);
    return -1;
  }
  // Starting from the last vertex makes the first pass test the closing edge, so a first point
  // repeated at the end is dropped too.
  RPoint prev = m_vertices.GetAt(m_pointCount - 1);
  std::int32_t lx = 0, ly = 0;
  MapPoint(m_document, prev, lx, ly);
  std::int32_t left = lx, right = lx, top = ly, bottom = ly;
  float minX = prev.x, maxX = prev.x, minY = prev.y, maxY = prev.y;
  for (int i = 0; i < m_pointCount;) {
    const RPoint p = m_vertices.GetAt(i);
    if (dropCoincident && DistanceBounded(p.x, p.y, prev.x, prev.y, KaldeTolerance) < KaldeTolerance) {
      SetModified(true);
      m_vertices.RemoveAt(i, 1);
      SyncPointCount();
      // The next vertex has slid into slot i, so i must not advance. prev stays as well, so a run
      // of close points is measured against the last one kept.
      continue;
    }
    MapPoint(m_document, p, lx, ly);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
    left = std::min(left, lx);
    right = std::max(right, lx);
    top = std::max(top, ly);
    bottom = std::min(bottom, ly);
    prev = p;
    ++i;
  }
  const double w = std::fabs(static_cast<double>(maxX) - minX);
  const double h = std::fabs(static_cast<double>(maxY) - minY);
  // Both extents must exceed about 0.01, so a strip of 100 by 0.005 is degenerate. The test is
  // written negated so that a NaN extent also counts as degenerate.
  const bool degenerate = !(w > w * 5e-5 + 0.01 && h > h * 5e-5 + 0.01);
  // The default scale 0.1 gives factor 1; a scale of 0.05 would halve the logical bounds.
  const float s = (m_document ? m_document->m_scale : 0.1f) * 10.0f;
  m_bounds[0] = ClampToInt(static_cast<double>(static_cast<float>(left) * s));
  m_bounds[1] = ClampToInt(static_cast<double>(static_cast<float>(top) * s));
  m_bounds[2] = ClampToInt(static_cast<double>(static_cast<float>(right) * s));
  m_bounds[3] = ClampToInt(static_cast<double>(static_cast<float>(bottom) * s));
  // The flag is set only when coincident points are dropped; a call without that clears it even
  // for a thin shape. Degenerate and open shapes skip the area step and keep their former m_area.
  if (dropCoincident && degenerate) {
    m_flags |= ShapeFlags::kDegenerate;
  } else {
    m_flags &= static_cast<std::uint16_t>(~ShapeFlags::kDegenerate);
    if (IsClosed()) {
      RecomputeArea();
      if (fixOrientation && m_area < 0) {
        // Turned when the turned order has the positive area. Where rounding gives both orders
        // a negative sum (an area lost in the rounding of large terms), the order stays, so
        // that reading what was written gives the same vertex list.
        const float area = m_area;
        Reverse();
        if (RecomputeArea() <= 0) {
          Reverse();
          // The list is back in its first order, while the stored area is made positive so that
          // the tolerance test below sees its size.
          m_area = -area;
        }
      }
    }
  }
  const std::int32_t lo = m_document ? m_document->m_logicalMin : std::numeric_limits<std::int32_t>::min();
  const std::int32_t hi = m_document ? m_document->m_logicalMax : std::numeric_limits<std::int32_t>::max();
  // Widens the bounds by 20 units outwards, stopping at the document's logical limits. The test is
  // done in 64 bits because v - 20 or v + 20 could overflow 32 bits near the ends of the range.
  auto down = [lo](std::int32_t v) { return static_cast<std::int64_t>(v) - 20 < lo ? lo : v - 20; };
  auto up = [hi](std::int32_t v) { return static_cast<std::int64_t>(v) + 20 > hi ? hi : v + 20; };
  m_bounds[0] = down(m_bounds[0]);
  m_bounds[3] = down(m_bounds[3]);
  m_bounds[2] = up(m_bounds[2]);
  m_bounds[1] = up(m_bounds[1]);
  // The bounds are already stored, so they are usable even when the answer is -1.
  if (IsDegenerate()) return -1;
  if (KaldeTolerance > m_area) return -1;
  // Taken only while the field is still negative; once set, later calls keep it even if the shape
  // has changed size.
  if (m_extent < 0) {
    float box[4] = {0, 0, 0, 0};
    GetFloatBounds(box);
    m_extent = WidthAcross(m_document) ? box[2] - box[0] : box[1] - box[3];
  }
  // A non-zero overlap answer also gives -1, although the shape is fully normalised by then.
  return m_document && m_document->CheckOverlaps(*this) != 0 ? -1 : 0;
}

// Shifts the vertices only; Translate also carries the reference point and the cavity points
// along.
void CPolyShape::Move(float dx, float dy, bool renormalise) {
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    RPoint& p = m_vertices.ElementAt(i);
    p.x += dx;
    p.y += dy;
  }
  SetModified(true);
  if (renormalise) Normalize(true, true);
}

int CPolyShape::Translate(float dx, float dy) {
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    RPoint& p = m_vertices.ElementAt(i);
    p.x += dx;
    p.y += dy;
  }
  m_referencePoint.x += dx;
  m_referencePoint.y += dy;
  if (HasMaterialKind3()) {
    if (auto* polygon = dynamic_cast<CPolyMaterial*>(this)) {
      // Asks for creation, so a shape of this kind that has no record yet gets one before its
      // points are shifted.
      PolyCavityRecord* cavity = polygon->GetCavityData(true, nullptr);
      cavity->point1.x += dx;
      cavity->point1.y += dy;
      cavity->point2.x += dx;
      cavity->point2.y += dy;
    }
  }
  return Normalize(true, true);
}

// Scales about the model origin, so the position changes with the size: (100, 50) by 2 becomes
// (200, 100). Glazing shapes, here including types 7 and 13, are left alone unless force is set.
void CPolyShape::Scale(float factor, bool force) {
  if (!force && IsGlazingShape(true, true)) return;
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    RPoint& p = m_vertices.ElementAt(i);
    p.x *= factor;
    p.y *= factor;
  }
  Normalize(true, true);
}

namespace {

// new vertex i = old vertex (1 - i), cyclic, with one coordinate negated.
void Mirror(CRPArray& vertices, bool inX) {
  // Negating one coordinate flips the turning direction, and the reversed order restores it. With
  // 4 vertices the new order is old 1, 0, 3, 2. The copy is needed because slots are overwritten
  // before they are read.
  const int n = vertices.GetSize();
  if (n == 0) return;
  CRPArray old(vertices);
  for (int i = 0; i < n; ++i) {
    int from = (1 - i) % n;
    if (from < 0) from += n;
    RPoint p = old.GetAt(from);
    if (inX) p.x = -p.x;
    else p.y = -p.y;
    vertices.SetAt(i, p.x, p.y);
  }
}

}  // namespace

void CPolyShape::MirrorX() { Mirror(m_vertices, true); }
void CPolyShape::MirrorY() { Mirror(m_vertices, false); }

// Assigns the name directly, so no cavity segments are deleted or created as in SetName. Vertices,
// ID and document are not copied; CopyOwnFields adds what the derived class holds.
void CPolyShape::CopyAttributes(const CPolyShape& s) {
  m_name = s.m_name;
  m_type = s.m_type;
  m_conductivity = s.m_conductivity;
  m_secondValue = s.m_secondValue;
  m_glazingSystemNumber = s.m_glazingSystemNumber;
  m_layerNumber = s.m_layerNumber;
  m_parentId = s.m_parentId;
  m_flags = s.m_flags;
  m_auxiliaryValue = s.m_auxiliaryValue;
  CopyOwnFields(s);
}

std::unique_ptr<CPolyShape> CPolyShape::Clone(CKaldeDoc* doc, float offset) const {
  std::unique_ptr<CPolyShape> clone = CreateNew(doc);
  for (int i = 0; i < m_vertices.GetSize(); ++i) {
    const RPoint p = m_vertices.GetAt(i);
    // A positive offset moves the copy right and down, since y runs upwards.
    clone->m_vertices.AddPoint(p.x + offset, p.y - offset);
  }
  clone->SyncPointCount();
  clone->Normalize(true, true);
  // Comes after Normalize, so the source's flags replace those just computed for the clone.
  clone->CopyAttributes(*this);
  clone->SetModified(true);
  return clone;
}

// ---- Names ----

void CPolyShape::SetName(const char* name) {
  if (name == nullptr) return;
  const bool changed = m_name != name;
  if (changed) {
    SetModified(true);
    m_name = name;
  }
  if (m_type == 1) {
    const CMaterial* material = theMaterialList.FindByName(m_name);
    if (material == nullptr) return;
    // The segments of the former material go before those of the new one are made. Setting the
    // same name again leaves them, and the record's ownValues, as they are.
    if (changed && m_document) m_document->DeleteCavitySegments(this);
    if (material->IsCavity()) {
      if (auto* polygon = dynamic_cast<CPolyMaterial*>(this)) {
        PolyCavityRecord* cavity = polygon->GetCavityData(true, material);
        if (changed) {
          cavity->ownValues = false;
          if (m_document) m_document->CreateCavitySegments(*polygon, material->IsCavitySecondCode45());
        }
      }
    }
  } else if (m_type == 4) {
    const CBoundaryCondition* condition = theBCList.Find(m_name, m_document);
    if (condition == nullptr) {
      const std::string stripped = kalde::NameAfterPrefix(name);
      // The shortened name is adopted only when the list holds it; otherwise the name stays as
      // given.
      if (stripped != m_name && theBCList.Find(stripped, m_document) != nullptr) {
        m_name = stripped;
        condition = theBCList.Find(m_name, m_document);
      }
      if (condition == nullptr) return;
    }
    if (changed && condition->IsEnclosureBC()) {
      if (auto* segment = dynamic_cast<CPolyBC*>(this)) {
        const CPolyShape* owner = segment->GetOwner();
        // A segment that belongs to a glass shape keeps its marker; one without an owner is
        // marked.
        if (owner == nullptr || !owner->IsGlassShape()) segment->SetEnclosureMarker(1, false);
      }
    }
  }
}

// Changes the text alone: unlike SetName it looks nothing up, leaves cavity segments in place and
// does not mark the document modified.
void CPolyShape::ReplaceName(const std::string& oldName, const std::string& newName) {
  if (m_name == oldName) m_name = newName;
}

std::string CPolyShape::GetBCName(bool buildGlazingName, bool createMaterial) {
  if (buildGlazingName && (IsGlassShape() || IsGapShape())) {
    // Stays at -99 when there is no glazing system or it has no temperature for this layer.
    float temperature = -99.0f;
    const IKaldeGlazingSystem* gs = GetGlazingSystem();
    std::string label;
    std::uint32_t colour;
    if (IsGlassShape()) {
      label = LoadResString(33441);
      float t = 0;
      if (gs && gs->GetSurfaceTemperature(m_layerNumber, t)) temperature = t;
      colour = KaldeRgb(0, 255, 255);
    } else {
      label = LoadResString(33442);
      float t = 0;
      if (gs && gs->GetGapTemperature(m_layerNumber, t)) temperature = t;
      colour = KaldeRgb(192, 192, 192);
    }
    const std::string title = m_document ? m_document->GetTitle() : std::string();
    // Layers count from 0 but are shown from 1: title Sill, name A and layer 0 of a glass shape
    // give "Sill:A Glass Surface 1".
    const std::string result = title + ":" + m_name + " " + label + " " + std::to_string(m_layerNumber + 1);
    if (createMaterial) {
      if (CMaterial* m = theMaterialList.FindByName(result)) {
        // The material carries the temperature in its conductivity field. An existing one is only
        // updated, so repeated calls do not add duplicates.
        m->SetConductivity(temperature);
      } else {
        auto* made = new CMaterial(result.c_str(), temperature, colour, true);
        made->SetDocumentLocal();
      }
    }
    return result;
  }
  // Parent IDs come from files: a chain that runs in a circle ends after a few steps.
  static int depth = 0;
  // The parent's name is stored, not just returned, so one call can rename every shape along the
  // chain. depth is shared by the nested calls and caps them at 32; a shape that is its own parent
  // is skipped at once.
  if (m_parentId >= 0 && m_document && depth < 32) {
    if (CPolyShape* parent = m_document->FindShapeByID(m_parentId); parent && parent != this) {
      ++depth;
      const std::string name = parent->GetBCName(true, createMaterial);
      --depth;
      m_name = name;
    }
  }
  return m_name;
}
