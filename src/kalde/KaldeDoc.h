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
#include "kalde/GlazingSystem.h"
#include "kalde/KaldeDocument.h"
#include "kalde/ResultsMesh.h"
#include "kalde/TagList.h"
#include "kalde/Snap.h"
#include "kalde/UValueList.h"
#include "platform/archive/Archive.h"

class CPolyShape;
class CBoundaryCondition;
class CPolyMaterial;

// Makes the archive classes of the model known to readers (done by every shape-list read).
void RegisterKaldeArchiveClasses();

class CKaldeDoc : public IKaldeDocument {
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
  // The file name of the path without folder and extension (the model title).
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
  void RemoveAllShapes();
  void InvalidateChildren(const CPolyShape& /*shape*/) {}
  int CheckOverlaps(const CPolyShape& /*shape*/) const { return 0; }
  // Marks deleted the segments owned by polygon (any owner when null) with a condition of
  // type 6 or 7.
  void DeleteCavitySegments(const CPolyShape* polygon);
  // Generates the boundary segments of a cavity polygon; the model reader provides it.
  virtual void CreateCavitySegments(CPolyMaterial& /*polygon*/, bool /*flag40*/) {}
  // The embedded glazing system with that number (the first when number < 0), or null.
  const IKaldeGlazingSystem* FindGlazingSystem(int number) const override { return m_glazingSystems.Find(number); }
  CGlazingSystem* FindGlazingSystemRecord(int number) const { return m_glazingSystems.Find(number); }
  const CGlazingSystemList& GetGlazingSystems() const { return m_glazingSystems; }
  CGlazingSystemList& GetGlazingSystems() { return m_glazingSystems; }
  // Deletes the glazing systems no visible shape carries the index of; then visible shapes
  // whose glazing system is missing carry index 0.
  void RemoveUnusedGlazingSystems();
  // IDs of 0 or below become 0, a later shape with an ID used before gets 0; shapes with
  // fewer than two points are removed (with their children, hiding a polygon's boundaries).
  void NormaliseShapeIDs();
  // Removes the visible shape with its visible children (parent ID its ID); a material
  // polygon's linked boundary segments are hidden.
  void RemoveShape(const CPolyShape* shape);
  // Undo: puts saved in the place of live (live removed when saved is null) and records a copy
  // of live at the head of the program's undo list; without live, appends saved. A glazing
  // shape put back takes its glazing system from the undo list's copies when this document
  // lacks it. False when live is not one of this document's shapes (nothing changes).
  bool ReplaceShape(CPolyShape* live, std::unique_ptr<CPolyShape> saved);
  // Makes sure the four conditions of the glazing system's sides and environments exist,
  // belong to this document and count this use (Creates them as needed; refresh fills found
  // ones again). Conditions it creates are noted in created when given.
  void CreateGlazingBoundaryConditions(CGlazingSystem& system, bool refresh,
                                       std::vector<CBoundaryCondition*>* created = nullptr);
  // Takes the conditions made for the glazing systems out of the program's list and gives
  // back the ones taken over (DeleteContents and the destructor do it).
  void ReleaseGlazingConditions();
  // The glazing systems' factor for an environment value (1.0 for kind 0, no system 1 or
  // another side).
  float GetGlazingEnvironmentValue(int id, int kind, int side) const;
  // Shape-list lookups of the visible shapes.
  bool IsGlazingIndexUsed(int index) const;
  int GetFreeGlazingIndex() const;
  int CountShapes(bool materials, bool boundaries, bool includeHidden) const;
  std::string GetGlazingShapeName(int index) const;
  bool HasShapeNamed(const std::string& name) const;
  CPolyShape* FindGlazingShape(int index, int position) const;
  bool IsDescendantOf(const CPolyShape& shape, int id) const;
  // Renames every visible material polygon (materials) or every other visible shape named
  // oldName exactly.
  void RenameShapes(const std::string& oldName, const std::string& newName, bool materials);

  // The shape list record. Reading replaces the list; it starts the layer numbering of the
  // glazing shapes afresh, drops material polygons without vertices and resolves the owners
  // of the segments.
  void SerializeShapes(fenrik::archive::CArchive& ar);
  // The identity of shape in the shape list being written (1..n), 0 when it is not part of it.
  static std::uint32_t StoreIdentityOf(const CPolyShape* shape);
  // Gives every segment whose owner identity is not 0 the polygon of that identity (deleted
  // shapes skipped), or none.
  void ResolveOwners();

  // ---- The model file ----
  // Reads the model file at path: false, with a message through the message routines, for a
  // missing file, a file name with a period before its extension, or a file that cannot be
  // read whole. An empty path and an empty file give an empty document. Entries merged into
  // the program's gas, material and condition lists by a failed read are taken out again.
  bool OnOpenDocument(const std::string& path);
  // The whole model record (reading only; files are never written by this program).
  void Serialize(fenrik::archive::CArchive& ar);
  void DeleteContents() override;
  bool HasGeometry() const override;
  int GetResultsStatus() const override { return m_resultsStatus; }
  void ResetLookupFlag(int /*flag*/) override {}
  float GetTagUFactor(const std::string& name, int type) override {
    return static_cast<const CKaldeDoc&>(*this).GetTagUFactor(name, type);
  }
  float GetTagLength(const std::string& name, int type) override {
    return static_cast<const CKaldeDoc&>(*this).GetTagLength(name, type);
  }
  std::string GetComment() const override { return m_comment; }
  std::string GetCrossSectionType() const override { return m_crossSectionType; }
  void SetCurrentResultCase(int index) { m_currentCase = index >= 0 && index < kMaxCases ? index : 0; }
  void RenameShapeReferences(const std::string& oldName, const std::string& newName);
  const std::string& GetWriterVersion() const { return m_writerVersion; }
  const ResultsMesh* GetResultsMesh(int index) const {
    return index >= 0 && index < kMaxCases ? m_meshes[index].get() : nullptr;
  }
  const CTagList& GetTagList(int index) const { return m_tagLists[index >= 0 && index < kMaxCases ? index : 0]; }

  // The U-factor list, the results mesh's case value of a case (negative: the current case).
  CUValueList& GetUValueList(int index) { return m_uvalueLists[CaseIndex(index)]; }
  const CUValueList& GetUValueList(int index) const { return m_uvalueLists[CaseIndex(index)]; }
  float GetCaseValue(int index) const { return m_caseValues[CaseIndex(index)]; }

  // The cross-section type, ignoring case: "head"; "sill"; "jamb", a type beginning with
  // "vertical", or "Wall - Horizontal cross section".
  bool IsHeadSection() const;
  bool IsSillSection() const;
  bool IsVerticalSection() const;
  // The direction of gravity for the cavity models: the stored vector when the user set one,
  // straight down the section for a vertical section, else by the orientation of embedded
  // glazing system 1 and whether the section is a head or a sill.
  void GetGravityVector(float& x, float& y, float& z) const;

  // Grid (logical) points to model coordinates: (x + scroll) x scale.
  void GridToWorld(const std::int32_t (*grid)[2], RPoint* world, int n) const;
  void GridRectToWorld(const std::int32_t (&corners)[4], RPoint (&world)[2]) const;
  // Shapes in the list, hidden ones included.
  int GetShapeCount() const { return static_cast<int>(m_shapes.size()); }
  float GetGridFactor() const { return 0.1f / m_scale; }
  // The drawing extents in pixels: width and height x 0.1 / scale, truncated.
  void GetExtentsInPixels(std::int32_t& width, std::int32_t& height) const;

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
  bool m_undoBusy = false;  // set while the undo list takes snapshots of the selection
  CUValueList m_uvalueLists[kMaxCases];
  int m_currentCase = 0;
  CEdgeList m_edgeList;
  std::int32_t m_elementCode = 0;  // written three times in every boundary element
  CSnap m_snap;

  // Header of the model file (values named only by letter are kept to stay in step).
  std::uint16_t m_fileVersion = 0;
  std::int32_t m_width = 0, m_height = 0;
  std::string m_headerText;
  std::int16_t m_headerA = 0;
  std::uint16_t m_headerB = 0, m_headerK = 0, m_headerL = 0;
  float m_secondPoint[2] = {0, 0}, m_thirdPoint[2] = {0, 0};
  float m_zoomX = 0, m_zoomY = 0;
  bool m_resultsFlag = false;
  int m_lengthType = 2;
  int m_modelUnits = 0;
  std::uint16_t m_optionWords[4] = {0, 0, 0, 0};
  float m_optionValue = 0;
  bool m_numberedCaseFiles = false;
  std::int64_t m_created = 0, m_saved = 0;
  std::string m_texts[4];
  std::string m_extraText1, m_extraText2;
  std::string m_comment;
  std::string m_crossSectionType;
  float m_gravity[3] = {0, 0, 0};
  bool m_gravitySet = false;
  int m_caseCount = 1;
  float m_caseValues[kMaxCases] = {0, 0, 0, 0};
  bool m_noResultsRead = true;
  bool m_importMode = false;
  CTagList m_tagLists[kMaxCases];
  std::unique_ptr<ResultsMesh> m_meshes[kMaxCases];
  bool m_vacuumGapWarning = false;

 private:
  int CaseIndex(int index) const { return index >= 0 && index < kMaxCases ? index : m_currentCase; }
  // Copies the glazing system of a glazing shape put back by undo from the undo list's copies
  // when this document has none of its index.
  void AdoptUndoGlazingSystem(const CPolyShape& shape);
  // For every glazing system, side and environment: the boundary segments named by the rule
  // with oldPrefix and without ID take the name with the title and ID (and, with storedNames,
  // so do the glazing systems' stored names). Returns the old names.
  std::vector<std::string> RenameGlazingConditions(const std::string& oldPrefix, bool storedNames,
                                                   const std::string& title);

  CGlazingSystemList m_glazingSystems;
  // Conditions this document created for its glazing systems, and found ones it took over.
  std::vector<CBoundaryCondition*> m_createdConditions;
  std::vector<CBoundaryCondition*> m_adoptedConditions;

  std::vector<std::unique_ptr<CPolyShape>> m_shapes;
  bool m_modified = false;
};
