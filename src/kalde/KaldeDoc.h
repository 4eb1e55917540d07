#pragma once
// What the model classes of a KALDE model need of their document: the mapping from model to
// logical coordinates, the model origin and orientation, the gap-cavity setting, the writer
// version of the file being read, the shape list with its archive form, the U-factor lists of
// the results cases, the edge list and the snap settings. The model-file reader builds on it.
//
// Shape list record: an object list of CPolyMaterial and CPolyBC objects. A boundary segment
// names its owner polygon by the polygon's identity in the file; the identities are 1..n, given
// when the list is written, and resolved to the polygon (or none) when the list is read.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/RPArray.h"
#include "kalde/EdgeList.h"
#include "kalde/Snap.h"
#include "kalde/UValueList.h"
#include "platform/archive/Archive.h"

class CPolyShape;
class CPolyMaterial;
class IKaldeGlazingSystem;

// Makes the archive classes of the model known to readers (done by every shape-list read).
void RegisterKaldeArchiveClasses();

class CKaldeDoc {
 public:
  static constexpr int kMaxCases = 4;

  CKaldeDoc();
  virtual ~CKaldeDoc();
  CKaldeDoc(const CKaldeDoc&) = delete;
  CKaldeDoc& operator=(const CKaldeDoc&) = delete;

  // The document whose shape list is being read (null outside a read).
  static CKaldeDoc* GetLoadingDocument();

  void SetModified(bool modified, bool invalidateResults);
  bool IsModified() const { return m_modified; }
  // The file name of the path without folder and extension.
  std::string GetTitle() const;
  float GetScale() const { return m_scale; }
  RPoint GetOrigin() const { return RPoint{m_originX, m_originY}; }
  void GetOrientation(float& x, float& y, float& z) const;
  int GetNewShapeAttribute() const { return 0; }
  // x' = (x + offset.x) / scale + 0.5 - logical offset, truncated and clamped to the limits.
  void MapToLogical(const RPoint* points, std::int32_t (*logical)[2], int n, const RPoint* offset) const;
  std::int32_t ClampLogical(double v) const;

  // Shapes (deleted ones included in the list; the lookups skip them).
  const std::vector<std::unique_ptr<CPolyShape>>& Shapes() const { return m_shapes; }
  CPolyShape* AddShape(std::unique_ptr<CPolyShape> shape);
  CPolyShape* FindShapeByID(int id) const;
  void RemoveLastShape();
  void InvalidateChildren(const CPolyShape& /*shape*/) {}
  int CheckOverlaps(const CPolyShape& /*shape*/) const { return 0; }
  // Marks deleted the segments owned by polygon (any owner when null) with a condition of
  // type 6 or 7.
  void DeleteCavitySegments(const CPolyShape* polygon);
  // Generates the boundary segments of a cavity polygon; the model reader provides it.
  virtual void CreateCavitySegments(CPolyMaterial& /*polygon*/, bool /*flag40*/) {}
  // The embedded glazing system with that number (the first when number < 0), or null.
  virtual const IKaldeGlazingSystem* FindGlazingSystem(int /*number*/) const { return nullptr; }

  // The shape list record. Reading replaces the list; it starts the layer numbering of the
  // glazing shapes afresh, drops material polygons without vertices and resolves the owners
  // of the segments.
  void SerializeShapes(fenrik::archive::CArchive& ar);
  // The identity of shape in the shape list being written (1..n), 0 when it is not part of it.
  static std::uint32_t StoreIdentityOf(const CPolyShape* shape);
  // Gives every segment whose owner identity is not 0 the polygon of that identity (deleted
  // shapes skipped), or none.
  void ResolveOwners();

  float GetTagUFactor(const std::string& name, int type) const { return m_uvalueLists[m_currentCase].GetUFactor(name, type); }
  float GetTagLength(const std::string& name, int type) const { return m_uvalueLists[m_currentCase].GetLength(name, type); }

  float m_scale = 0.1f;
  std::int32_t m_logicalOffsetX = 0;
  std::int32_t m_logicalOffsetY = 0;
  float m_originX = 0;
  float m_originY = 0;
  bool m_gapCavity = false;
  std::string m_writerVersion;
  std::string m_path;
  bool m_hasOrientation = false;
  float m_orientation[3] = {0, 0, 0};
  std::int32_t m_logicalMin = std::numeric_limits<std::int32_t>::min();
  std::int32_t m_logicalMax = std::numeric_limits<std::int32_t>::max();
  int m_resultsStatus = 0;
  bool m_locked = false;
  int m_undoState = 0;
  CUValueList m_uvalueLists[kMaxCases];
  int m_currentCase = 0;
  CEdgeList m_edgeList;
  CSnap m_snap;

 private:
  std::vector<std::unique_ptr<CPolyShape>> m_shapes;
  bool m_modified = false;
};
