#pragma once
// The shapes of a KALDE model's cross-section: a vertex list in model coordinates (mm, x to
// the right, y upwards, single precision) with the attributes that bind it to a material or a
// boundary condition and to an embedded glazing system. CPolyMaterial (closed polygons) and
// CPolyBC (open boundary segments) derive from it.
//
// Type codes: 1 material polygon; 3, 9, 11 glazing layers; 4 boundary segment; 5 glazing gap;
// 7, 13 further material polygons. Every odd type is material-like.
// Vertex reads are cyclic once: index n means 0, -1 the last vertex, i >= n is i - n and a
// negative i is i + n.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/RPArray.h"
#include "platform/archive/Archive.h"

class CKaldeDoc;
class CEdgeList;
class IKaldeGlazingSystem;
class IKaldeShapeView;

namespace ShapeFlags {
constexpr std::uint16_t kDegenerate = 0x01;
constexpr std::uint16_t kReferencePoint = 0x02;
constexpr std::uint16_t kCavityBound = 0x04;
constexpr std::uint16_t kShadowed = 0x08;
constexpr std::uint16_t kCavityRecord = 0x10;
constexpr std::uint16_t kDeleted = 0x20;
constexpr std::uint16_t kCode45 = 0x40;
}  // namespace ShapeFlags

class CPolyShape : public fenrik::archive::CObject {
 public:
  explicit CPolyShape(CKaldeDoc* doc);
  ~CPolyShape() override;
  CPolyShape(const CPolyShape&) = delete;
  CPolyShape& operator=(const CPolyShape&) = delete;

  // A new empty shape of the same class for doc.
  virtual std::unique_ptr<CPolyShape> CreateNew(CKaldeDoc* doc) const = 0;
  virtual float GetEmissivity() const;
  virtual std::uint32_t GetFillColor() const { return 0; }
  virtual std::uint32_t GetOutlineColor() const { return 0; }
  virtual bool HasMaterialKind3() const { return false; }
  virtual float GetPropertyValue() const = 0;

  // ---- Attributes ----
  CKaldeDoc* GetDocument() const { return m_document; }
  void SetDocument(CKaldeDoc* doc) { m_document = doc; }
  int GetType() const { return m_type; }
  void SetType(int type) { m_type = static_cast<std::uint16_t>(type); }
  bool IsMaterialType() const { return (m_type & 1) != 0; }
  bool IsBCSegment() const { return m_type == 4; }
  bool IsGapShape() const { return m_type == 5; }
  bool IsGlassShape() const { return m_type == 3 || m_type == 9 || m_type == 11; }
  bool IsGlazingShape(bool withType7, bool withType13) const;
  bool IsDeleted() const { return (m_flags & ShapeFlags::kDeleted) != 0; }
  void MarkDeleted() { m_flags |= ShapeFlags::kDeleted; }
  void Undelete() { m_flags &= static_cast<std::uint16_t>(~ShapeFlags::kDeleted); }
  bool IsShadowed() const { return (m_flags & ShapeFlags::kShadowed) != 0; }
  void SetShadowed() { m_flags |= ShapeFlags::kShadowed; }
  void ClearShadowed() { m_flags &= static_cast<std::uint16_t>(~ShapeFlags::kShadowed); }
  bool HasFlag40() const { return (m_flags & ShapeFlags::kCode45) != 0; }
  void SetFlag40(bool on) { SetFlagBit(ShapeFlags::kCode45, on); }
  bool IsCavityBound() const { return (m_flags & ShapeFlags::kCavityBound) != 0; }
  void SetCavityBound(bool on) { SetFlagBit(ShapeFlags::kCavityBound, on); }
  void ClearCavityRecordFlag() { SetFlagBit(ShapeFlags::kCavityRecord, false); }
  bool IsDegenerate() const { return (m_flags & ShapeFlags::kDegenerate) != 0; }
  std::uint16_t GetFlags() const { return m_flags; }
  bool IsClosed() const { return m_closed != 0; }
  bool HasReferencePoint() const { return (m_flags & ShapeFlags::kReferencePoint) != 0; }
  void ClearReferencePoint() { SetFlagBit(ShapeFlags::kReferencePoint, false); }
  void SetReferencePoint(float x, float y);
  RPoint GetReferencePoint() const { return m_referencePoint; }
  // The logical bounds left, top, right, bottom (y upwards) of the last Normalize.
  const std::int32_t* GetBounds() const { return m_bounds; }
  bool HasBounds() const { return m_bounds[0] || m_bounds[1] || m_bounds[2] || m_bounds[3]; }

  double GetArea(bool recompute);
  double GetArea(bool recompute) const { return recompute ? RecomputeAreaValue() : m_area; }
  // The signed area of the vertex list (positive counter-clockwise).
  double RecomputeArea();
  int GetPointCount() const { return m_pointCount; }
  int GetSelectedPoint() const { return m_selectedVertex; }
  void SetSelectedPoint(int i) { m_selectedVertex = i < m_pointCount ? i : 0; }
  int GetGlazingSystemNumber() const { return m_glazingSystemNumber; }
  void SetGlazingSystemNumber(int n) { m_glazingSystemNumber = static_cast<std::uint16_t>(n); }
  int GetLayerNumber() const { return m_layerNumber; }
  void SetLayerNumber(int n) { m_layerNumber = static_cast<std::int16_t>(n); }
  const IKaldeGlazingSystem* GetGlazingSystem() const;
  std::uint32_t GetSavedIdentity() const { return m_savedIdentity; }
  int GetEnclosureNumber() const { return m_enclosureNumber; }
  void SetEnclosureNumber(int n) { m_enclosureNumber = n; }
  int GetID() const { return m_id; }
  void SetID(int id) { m_id = id; }
  int GetParentID() const { return m_parentId; }
  void ClearParentID() { m_parentId = -1; }
  // Refused (non-zero) for a glazing shape.
  int SetParentID(int id);
  float GetConductivity() const { return m_conductivity; }
  void SetConductivity(float v) { m_conductivity = v; }
  float GetSecondValue() const { return m_secondValue; }
  void SetSecondValue(float v) { m_secondValue = v; }
  int GetAuxiliaryValue() const { return m_auxiliaryValue; }
  void SetAuxiliaryValue(int v) { m_auxiliaryValue = v; }
  int GetMaterialSide() const { return m_materialSide; }
  void SetMaterialSide(int side) { m_materialSide = side; }
  float GetExtent() const { return m_extent; }
  bool IsSelected() const { return m_selected != 0; }
  void SetSelected(bool selected) { m_selected = selected ? 1 : 0; }
  void Deselect() { m_selected = 0; }
  const std::vector<std::string>& GetStringList() const { return m_strings; }
  void SetStringList(const std::vector<std::string>& strings) { m_strings = strings; }
  const std::string& GetName() const { return m_name; }
  void SetModified(bool invalidateResults);

  // ---- Bounds and extents (box: min x, max y, max x, min y) ----
  void GetFloatBounds(float box[4]) const;
  float GetExtentAcross(bool useOrientation) const;
  float GetCrossSectionExtent(bool useOrientation) const;
  float GetCrossSectionExtent() const { return GetCrossSectionExtent(true); }

  // ---- Vertices ----
  RPoint GetPoint(int i) const;
  RPoint* GetPointAddress(int i);
  RPoint GetLastPoint() const { return GetPoint(-1); }
  const CRPArray& Vertices() const { return m_vertices; }
  CRPArray& SavedVertices() { return m_savedVertices; }
  void AddPoint(float x, float y, bool relativeToOrigin, bool markModified);
  void InsertPoint(float x, float y, int index);
  void SetPointAt(float x, float y, int i);
  int DeletePoint(int i);
  int DeleteLastPoint();
  int DeleteSelectedPoint();
  int ClearPoints();

  // ---- Normalisation, transforms and copies ----
  // Drops coincident vertices (within KaldeTolerance), computes bounds, the degenerate flag,
  // the area (turning a clockwise polygon counter-clockwise with fixOrientation) and the
  // extent; -1 for an empty, degenerate or too small shape, else 0.
  int Normalize(bool dropCoincident, bool fixOrientation);
  // Completes a shape from its points, a new one or one just read: Normalize with the choices
  // the flags make; 0, or -1 as Normalize answers it (a shape without points among them).
  static constexpr int kFinaliseDropCoincident = 0x1;
  static constexpr int kFinaliseFixOrientation = 0x2;
  static constexpr int kFinaliseAll = kFinaliseDropCoincident | kFinaliseFixOrientation;
  int Finalise(int flags) {
    return Normalize((flags & kFinaliseDropCoincident) != 0, (flags & kFinaliseFixOrientation) != 0);
  }
  void Move(float dx, float dy, bool renormalise);
  int Translate(float dx, float dy);
  void Scale(float factor, bool force);
  void MirrorX();
  void MirrorY();
  std::unique_ptr<CPolyShape> Clone(CKaldeDoc* doc, float offset) const;
  void CopyAttributes(const CPolyShape& source);

  // ---- Names ----
  void SetName(const char* name);
  void SetName(const std::string& name) { SetName(name.c_str()); }
  void ReplaceName(const std::string& oldName, const std::string& newName);
  void RenameIfEqual(const std::string& oldName, const std::string& newName) { ReplaceName(oldName, newName); }
  // A material name: null does nothing; otherwise SetName, which regenerates the cavity
  // boundaries of a material polygon whose material makes them when the name changed.
  void SetMaterialName(const char* name) { SetName(name); }
  std::string GetBCName(bool buildGlazingName, bool createMaterial);

  // ---- Geometry queries ----
  bool AllVerticesInBox(float x1, float y1, float x2, float y2) const;
  int FindLowestVertex(RPoint* found, const RPoint* corner1 = nullptr, const RPoint* corner2 = nullptr) const;
  int FindHighestVertex(RPoint* found, const RPoint* corner1 = nullptr, const RPoint* corner2 = nullptr) const;
  int FindLeftmostVertex(RPoint* found, const RPoint* corner1 = nullptr, const RPoint* corner2 = nullptr) const;
  int FindRightmostVertex(RPoint* found, const RPoint* corner1 = nullptr, const RPoint* corner2 = nullptr) const;
  float GetExtremeX(const RPoint& p, const RPoint& q) const;
  float GetExtremeY(const RPoint& p, const RPoint& q) const;
  bool FindNearestVertex(RPoint& point, float tolerance, bool snap, bool select, double* distance, bool firstOnly);
  bool FindNearestVertexPick(RPoint& point, bool snap, bool select, double* distance, bool firstOnly);
  bool FindNearestEdge(const RPoint& point, float tolerance, int* edge, double* distance, RPoint* foot, int mode,
                       const RPoint* align1, const RPoint* align2, bool alignX, bool alignY) const;
  bool FindNearestEdgeSimple(const RPoint& point, int* edge) const;
  bool AreConsecutiveVertices(const RPoint& p1, const RPoint& p2, bool reverse);
  bool FindVertexPair(float x1, float y1, float x2, float y2, int* first, int* second) const;
  bool IsPointInside(const RPoint& point) const;
  bool IsConvex(int* index) const;
  double GetInteriorAngle(int i) const;
  int Overlaps(const CPolyShape& other) const;
  int CrossesSegment(const RPoint& a, const RPoint& b, bool checkEnds, RPoint* crossing, double* parameter,
                     int* edge) const;
  bool EdgesCross(int i, const CPolyShape& other, int j, RPoint* point) const;
  bool IsHorizontalSegment() const;
  bool IsVerticalSegment() const;
  // The point lies within 1e-4 of the segment's box (either direction of the segment) and on
  // its line by the slope test, or within 1e-4 of an end.
  static bool IsPointOnSegmentWithin(float px, float py, float x1, float y1, float x2, float y2);
  static bool IsStrictlyBetween(const RPoint& p, const RPoint& a, const RPoint& b);
  void RotateStartToLowestLeft();
  void AddVerticesTo(CRPArray& points) const;
  bool SnapSegmentToVertex(const RPoint& start, RPoint& end, double& bestDistance) const;
  // A point inside the polygon for a label; false (and the message once) when none is found.
  bool GetLabelPoint(RPoint& out) const;
  int InsertPointOnNearestEdge(float x, float y);
  double GetRelativeX(int i) const;
  double GetRelativeY(int i) const;

  // Vertex i in the document's logical (device) coordinates; without a document the
  // coordinates at the default 0.1 mm per unit. Returned by value: every result stays valid.
  struct DevicePoint {
    std::int32_t x = 0, y = 0;
  };
  DevicePoint GetDevicePoint(int i) const;
  // Appends the model point of a logical (device) point of the document.
  void AddDevicePoint(const DevicePoint& point, bool markModified);
  // The move (dx, dy) corrected so that one of the shape's vertices, moved by it, lands on the
  // nearest vertex of another visible shape of the document closer than limit, or, when no
  // vertex is, on the nearest point of another shape's edges; limit becomes the distance of the
  // match (unchanged without one, and then the move is (dx, dy)).
  RPoint FindSnapOffset(float dx, float dy, double& limit) const;
  // Moves corner towards corner1, coordinate by coordinate, onto any vertex strictly inside the
  // box of corner1 and corner2 or any crossing of an edge with a side of that box that lies
  // strictly between corner1 and corner (edges taken in vertex order).
  void ClampBoxCorner(const RPoint& corner1, const RPoint& corner2, RPoint& corner) const;
  // The reference point of the document's boundary segments of condition type 6 on the
  // shape's edges with that cavity side (a later one farther from its segment's second point
  // than the one taken, and 0.01 or more away from it, replaces it): 0 when found, else -1.
  int FindCavitySidePoint(RPoint& point, int side) const;
  int FindSide1Point(RPoint& point) const { return FindCavitySidePoint(point, 1); }
  int FindSide2Point(RPoint& point) const { return FindCavitySidePoint(point, 2); }

  // ---- Notices, edge tests and checks the document asks each shape for ----
  // The shape is being removed: the view, when one is given, erases it.
  void NotifyRemoval(IKaldeShapeView* view) const;
  // Left out of the mesh: a boundary segment superseded by a generated cavity segment
  // (shadowed), or a polygon too thin to mesh (degenerate).
  bool IsExcludedFromMeshing() const;
  // Moves a and b each onto the nearest vertex of the shape closer than bestA (bestB), which
  // then become those distances: true when either moved.
  bool SnapPointsToVertices(RPoint& a, RPoint& b, double& bestA, double& bestB);
  // Vertices i and i + 1 (cyclic for a closed shape) lie on a and b within the comparison step
  // (1e-4 mm, more for large coordinates): running a to b unless otherDirectionOnly, b to a
  // always.
  bool HasEdge(const RPoint& a, const RPoint& b, bool otherDirectionOnly) const;
  // The boundary check: every edge of a material polygon lies along edges of other visible
  // material polygons or visible boundary segments of the document, and every stretch of a
  // boundary segment lies along edges of visible material polygons (shapes excluded from
  // meshing cover nothing). The uncovered edges go to uncovered when given. True when passed.
  bool CheckBoundary(std::vector<std::pair<RPoint, RPoint>>* uncovered) const;
  // Two edges that are not neighbours cross, overlap or touch, or the shape collapses to a
  // point (a polygon to a line); repeated vertices alone are no problem.
  bool HasEdgeProblem() const;
  // The end points of the shape's two side segments, in the order the side-1 segment runs
  // along the outline; the side-2 ends follow the same direction, so that a1 and a2 lie at the
  // same end of the shape.
  void FillSidePoints(const RPoint side1[2], const RPoint side2[2], RPoint& a1, RPoint& b1, RPoint& a2,
                      RPoint& b2) const;

  // ---- Repair and boundary edges ----
  // Finds vertices that coincide within the polygon (reported once, with the shape's ID, and
  // marked) or with points of polygons checked before in the same run (collected): those are
  // moved together (action 1), marked (0) or the check stops (-1). ask is set until the user
  // was asked once in the run. 0 when stopped; -1 when, moving, a point had to be marked.
  int CheckCoincidentPoints(CRPArray& collected, CRPArray& marked, int& ask, int& action);
  // Inserts a vertex wherever a vertex of another material-like shape touches an edge.
  void InsertTouchingVertices();
  bool HasCoincidentVertices() const;
  // The vertex nearest to start among those on the segment start-end (within the model
  // tolerance), with its distance from start; -1 when none.
  int FindVertexNearSegment(const RPoint& start, const RPoint& end, double* distance, bool includeEnds,
                            bool checkAngle) const;
  // Adds each edge that edges does not hold in the opposite direction: -1 when one was added.
  int RegisterEdges(CEdgeList& edges) const;
  // Adds the edges to the document's edge list under counter, counter + 1, ...; when writing,
  // skips edges held in the opposite direction and writes each as a boundary element (two
  // lines, metres from origin) to stream. Without writing, true when an edge was held already.
  bool WriteBoundaryEdges(CKaldeDoc& document, std::ostream* stream, int& counter, const RPoint& origin,
                          bool writing, bool reverse) const;

 protected:
  void SetFlagBit(std::uint16_t bit, bool on) {
    m_flags = static_cast<std::uint16_t>(on ? (m_flags | bit) : (m_flags & ~bit));
  }
  double RecomputeAreaValue() const;
  void SyncPointCount() { m_pointCount = static_cast<std::uint16_t>(m_vertices.GetSize()); }
  int Wrap(int i) const;
  void Reverse();
  // Copies the class's own fields (the segment fields, the cavity record) in Clone.
  virtual void CopyOwnFields(const CPolyShape& /*source*/) {}

  CRPArray m_vertices;
  CRPArray m_savedVertices;
  std::int16_t m_selected = 0;
  std::int32_t m_bounds[4] = {0, 0, 0, 0};
  CKaldeDoc* m_document = nullptr;
  std::int32_t m_closed = 0;
  std::uint16_t m_type = 0;
  float m_area = 0;
  float m_conductivity = 0;
  float m_secondValue = 0;
  std::vector<std::string> m_strings;
  std::int32_t m_auxiliaryValue = -1;
  std::int32_t m_materialSide = 0;
  std::uint16_t m_flags = 0;
  float m_extent = -1.0f;
  std::uint16_t m_glazingSystemNumber = 0;
  std::int16_t m_layerNumber = -1;
  std::string m_name;
  std::uint16_t m_pointCount = 0;
  std::int32_t m_selectedVertex = -1;
  RPoint m_referencePoint{};
  std::uint32_t m_savedIdentity = 0;
  std::int32_t m_enclosureNumber = 0;
  std::int32_t m_id = 0;
  std::int32_t m_parentId = -1;

  friend class CKaldeDoc;
  // The identity given for the current write of a shape list, with the write it belongs to.
  std::uint32_t m_storeIdentity = 0;
  std::uint32_t m_storeSession = 0;
};
