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
#include "kalde/BackgroundDrawing.h"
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
class IKaldeShapeView;

// Makes the archive classes of the model known to readers (done by every shape-list read).
void RegisterKaldeArchiveClasses();

// The heat-flow direction texts of the cavity data, by code 0 to 3, and the code of a text
// (compared exactly; any other text 0).
inline constexpr const char* kHeatFlowDirectionTexts[4] = {"HORIZONTAL RIGHT", "HORIZONTAL LEFT", "VERTICAL UP",
                                                           "VERTICAL DOWN"};
int HeatFlowDirectionCode(const std::string& text);
// The suffix of the solver output of case 1 without numbered case files.
inline constexpr const char* kCase1OutputSuffix = "_ci";

// The document title without its extension.
std::string GetTitleBase(const class CKaldeDoc& doc);

class CKaldeDoc : public IKaldeDocument {
 public:
  static constexpr int kMaxCases = 4;

  CKaldeDoc();
  virtual ~CKaldeDoc();
  CKaldeDoc(const CKaldeDoc&) = delete;
  CKaldeDoc& operator=(const CKaldeDoc&) = delete;

  // The defaults of a new document: glazing gaps not cavities, import mode and the saving,
  // numbered-case, lock and vacuum-gap flags off, the cross-section type of string 33236, no
  // gravity set by the user, case 0, the newest file schema word and the model options of
  // the program-wide settings (all 0).
  void InitDefaults();
  // Run at the start of every open: coordinate limits by the small-coordinates option, new
  // shapes material polygons, no background shown, solver settings, run flag, scroll offset
  // and markers cleared, every visible shape pointed at this document, case 0, and the
  // reading, saving and lock flags off.
  void PrepareForLoad();
  // Set by the glazing-system reader for vacuum gaps of an older library (a warning at the end).
  void SetVacuumGapWarning(bool on) { m_vacuumGapWarning = on; }

  // The document whose shape list is being read (null outside a read).
  static CKaldeDoc* GetLoadingDocument();
  static void SetLoadingDocument(CKaldeDoc* doc);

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
  // Generates the boundary segments of a cavity polygon (GenerateCavityBoundaries).
  virtual void CreateCavitySegments(CPolyMaterial& polygon, bool flag40) { GenerateCavityBoundaries(polygon, flag40); }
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
  // The shape (and each child) is told that it is being removed, with the view to erase it in.
  void RemoveShape(const CPolyShape* shape, IKaldeShapeView* view = nullptr);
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
  // For each of the glazing system's four condition names: a condition of this document counts
  // one use less, and leaves the program's list when that was its last use.
  void ReleaseGlazingBoundaryConditions(const CGlazingSystem& system);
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
  // The same, each capped at 0x7FFF with the small-coordinates option, else at 0x7FFFFFFF.
  void GetClippedExtents(std::int32_t& width, std::int32_t& height) const;
  int IsGlazingGapCavity() const { return m_gapCavity ? 1 : 0; }
  int GetResultsFlag() const { return m_resultsFlag ? 1 : 0; }
  // While locked, changes neither mark the document modified nor clear its results status.
  void LockModifications() { m_locked = true; }
  void UnlockModifications() { m_locked = false; }
  void ClearModified() { m_modified = false; }

  // Paths. The document title is the file's name with its extension in lower case.
  std::string GetDocumentTitle() const;
  // The path name; for an untitled document the last model folder, a separator (unless the
  // folder ends in one) and the title.
  std::string GetFullPath() const;
  // The folder of GetFullPath, with its closing separator (empty when it has none).
  std::string GetFolder() const;
  // The name and extension of the title, any folder part dropped.
  std::string GetTitleFileName() const;
  // GetFullPath with its extension replaced by ".tmp" (empty for an untitled document).
  std::string GetTempFilePath() const;
  // Removes the temporary copy: true when a file was removed.
  bool DeleteTempFile() const;
  // With the auto-save option on and the document modified: writes the document to its
  // temporary path and marks it modified again (unless locked). False when the copy could not
  // be written (no partial copy is left); true when written or when there was nothing to do.
  bool AutoSave();
  bool IsSavingTempCopy() const { return m_savingTempCopy; }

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
  bool m_savingTempCopy = false;

  // ---- Shape-list traversal. A position is an index into the shape list; -1 is none. ----
  // The first (last) position, or of the first (last) visible shape unless includeHidden.
  int GetFirstShapePosition(bool includeHidden) const;
  int GetLastShapePosition(bool includeHidden) const;
  // The shape at position, moving position on; with skipGlazingRun the shapes of the glazing
  // system of the shape at position are passed over, and hidden shapes unless includeHidden.
  // previous receives the position of the shape returned. Unless noLookAhead, position becomes
  // -1 when no later shape qualifies, so that a loop over positions ends with the last one.
  CPolyShape* GetNextShape(int& position, bool skipGlazingRun, bool includeHidden, int* previous = nullptr,
                           bool noLookAhead = false) const;
  // The same walk towards the head of the list (always with look-ahead).
  CPolyShape* GetPrevShape(int& position, bool skipGlazingRun, bool includeHidden) const;

  // ---- Shape-list lookups ----
  // The first shape (hidden ones too with includeHidden) that is not material-like whose point
  // 0 lies closer than KaldeTolerance to (x1, y1) and point 1 to (x2, y2) (reversed: point 1
  // to (x1, y1) and point 0 to (x2, y2)).
  CPolyShape* FindSegmentShape(float x1, float y1, float x2, float y2, bool reversed, bool includeHidden) const;
  bool HasSegmentShape(float x1, float y1, float x2, float y2, bool reversed, bool includeHidden) const {
    return FindSegmentShape(x1, y1, x2, y2, reversed, includeHidden) != nullptr;
  }
  // The first visible shape that is not material-like whose point 1 lies closer than
  // KaldeTolerance to (x, y); its ID goes to id when given.
  bool FindShapeNearPoint(float x, float y, int* id) const;
  // A boundary segment exists, hidden ones included (glazing runs skipped as a whole).
  bool HasBoundaryPolyline() const;
  // The smallest box (left, top, right, bottom; y upwards, so top is the largest y) holding
  // every point of the visible shapes (withBackground: and of the shown background drawing);
  // without any, the origin +- 50.
  void GetBoundingBox(float box[4], bool withBackground) const;
  RPoint GetModelCentre() const;
  // The summed area of the visible material-like polygons; with flag 0 and glazing gaps
  // counted as cavities, the glazing gap polygons are left out.
  double GetMaterialArea(int flag) const;
  // The signed area (positive counter-clockwise) of the outline through point 0 of the first
  // plain boundary segment and point 1 of every plain one (plain: a condition of none of the
  // types 2, 6 and 7).
  double GetOutlineArea() const;

  // The boundary segment linked to the polygon on that cavity side (1 or 2), among those of
  // condition type 6.
  CPolyBC* FindBoundaryOfSide(const CPolyShape* polygon, int side) const;
  // The first visible boundary segment the point lies on within KaldePickTolerance; failing
  // that, the first visible material-like polygon holding the point.
  CPolyShape* FindShapeAtPoint(const RPoint& point) const;
  // Moves point (with apply) to the nearest outline point of the visible material-like
  // polygons other than excluded (the first of equal distances): true when one was found.
  bool SnapToNearestEdge(RPoint& point, bool apply, const CPolyShape* excluded) const;
  // False when a visible segment whose condition is missing or not adiabatic is linked to a
  // glazing surface shape (type 9) and its name, in upper case, does not hold the name of that
  // shape's glazing system in upper case.
  bool CheckGlazingBoundaryNames() const;
  // When a visible shape's name is not in the condition list (the material list), the results
  // status becomes 0 and the document modified (unless locked).
  void CheckAllNamesAreBoundaries();
  void CheckAllNamesAreMaterials();
  // The coordinate less the origin, in display units (quantity 30).
  double GetRelativeX(float x) const;
  double GetRelativeY(float y) const;

  // The shape whose link (a boundary segment's polygon) is linked.
  CPolyShape* FindShapeByLink(const CPolyShape* linked) const;
  // 1 + the largest group (enclosure) number of the visible shapes; 1 when there is none.
  int GetNextGroupNumber() const;
  // A visible glazing surface shape (type 3, 9 or 11) of that glazing system has both points
  // on its outline (within 1e-4 mm).
  bool HasGlazingShapeThrough(int glazingIndex, const RPoint& a, const RPoint& b) const;
  // Marks (the editor's selection): a marked visible shape with a parent ID of 0 or more; the
  // glazing system of the first marked glazing shape; the first marked boundary segment.
  bool HasMarkedChild() const;
  CGlazingSystem* GetMarkedGlazingSystem() const;
  CPolyBC* GetMarkedBoundary() const;
  // Clears flag 0x04 of every visible marked shape.
  void ClearMarkFlags();
  // The selected vertex of the first shape that has one, else (0, 0).
  RPoint GetFirstSelectedPoint() const;

  // ---- Whole-model operations ----
  // Records every visible shape in the undo list, moves it by minus the origin, applies the
  // transform and moves it back.
  void ApplyToAllShapes(void (CPolyShape::*transform)());
  void ApplyToAllShapes(void (CPolyShape::*transform)(float, bool), float argument);
  // Applies the operation to every visible shape, or to every visible material-like polygon.
  void ForEachShape(void (CPolyShape::*operation)(), bool materialsOnly);
  static void DeleteAllInList(std::vector<std::unique_ptr<CPolyShape>>& list);
  // Moves the model (origin and shapes) into the first quadrant when it reaches above y = 0 or
  // left of x = 0, then widens the drawing extents to hold it.
  void FitExtents();
  // The scroll offset that keeps the point's (or the model centre's) grid coordinates within
  // the coordinate limits.
  void CentreOnPoint(const RPoint& point);
  void CentreOnModel() { CentreOnPoint(GetModelCentre()); }
  // Appends the glazing system (with assignIndex the smallest index no visible shape carries)
  // and makes its boundary conditions, refreshed.
  CGlazingSystem* AddGlazingSystem(std::unique_ptr<CGlazingSystem> system, bool assignIndex);

  // ---- Shape-list changes ----
  // Hides every visible boundary segment linked to polygon (to any polygon when null) whose
  // condition has type 6 or 7.
  void HideBoundariesOfPolygon(const CPolyShape* polygon) { DeleteCavitySegments(polygon); }
  // Hides every visible boundary segment and clears the results flag.
  void HideAllBoundaries();
  void RemoveShapesWithParent(int parentId);
  // The kind of shape AddNewShape makes: 2 a boundary segment, anything else a material polygon.
  int GetNewShapeKind() const { return m_newShapeKind; }
  void SetNewShapeKind(int kind) { m_newShapeKind = kind; }
  // Appends a new shape of the new-shape kind: a boundary segment named by string 33222, or a
  // material polygon of the material list's current material; marks the document modified.
  CPolyShape* AddNewShape();
  // A boundary segment through the two points (null when it cannot be finalised).
  CPolyShape* AddSegmentShape(float x1, float y1, float x2, float y2);
  // A four-point polygon (x1,y1), (x2,y1), (x2,y2), (x1,y2) of the current material: -1 (and no
  // shape left) for a degenerate rectangle or one that cannot be finalised, else 0. Grid
  // corners are converted with the scroll offset and grid scale; relative model corners are
  // shifted by the origin.
  int AddGridRectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  int AddRectangle(float x1, float y1, float x2, float y2, bool recordUndo, bool finalise, bool relative,
                   bool checkOverlaps);
  void ClearUValues(int index) { GetUValueList(index).RemoveAllTags(); }
  // Results status 1; the document is marked modified unless locked.
  void SetResultsCurrent();
  // Marker points drawn by the checks.
  void AddMarkerPoint(float x, float y, int value);
  void AddMarkerPair(float x1, float y1, float x2, float y2, int value);
  const CRPArray& GetMarkerPoints() const { return m_markerPoints; }
  const CRPArray& GetMarkerPairs() const { return m_markerPairs; }

  // Model points to grid points (the reverse of GridToWorld); returns grid.
  std::int32_t (*WorldToGrid(const RPoint* points, int n, std::int32_t (*grid)[2], const RPoint* offset) const)[2] {
    MapToLogical(points, grid, n, offset);
    return grid;
  }
  // A model rectangle (left, top, right, bottom) to grid: (left, bottom) gives the grid left
  // and bottom, (right, top) the grid right and top.
  void WorldRectToGrid(const float rect[4], std::int32_t grid[4], const RPoint* offset) const;

  // ---- Results cases and generated boundaries ----
  // The cavity data a calculation reports: the cavity polygon's ID, four solver values and
  // the heat-flow direction text.
  struct CavityRecord {
    int polygonId = 0;
    float values[4] = {0, 0, 0, 0};
    std::string direction;
  };
  using CVelmarCavityList = std::vector<CavityRecord>;
  // The solver-output reader: fills the mesh and the cavity list from path; false when it
  // fails; foundFlux tells whether flux data was found. This program has no solver output
  // format: the default reads nothing and reports flux data found.
  using SolverOutputReader = bool (*)(const std::string& path, ResultsMesh& mesh, const int settings[4],
                                      const RPoint& centre, double materialArea,
                                      std::vector<CavityRecord>& cavities, bool& foundFlux);
  static void SetSolverOutputReader(SolverOutputReader reader);
  // Reads the solver output of a case (negative: the current one) into its results mesh and
  // rebuilds the case's U-factor tags; false when already reading a case or the read fails
  // (then the case's mesh and tags stay as they were).
  bool ReloadResultsCase(bool readFile, int index);
  // The path of a case's solver output: the model path without extension, "_n" for case n > 0
  // with numbered case files, else "_ci" for case 1, then ".o".
  std::string GetSolverOutputPath(int index) const;
  const std::string& GetLastSolverOutputPath() const { return m_solverOutputPath; }
  // Rebuilds the U-factor tags and the flux-tag values of a case from the mesh and the edge
  // list (emptied after).
  void RebuildUValues(const ResultsMesh& mesh, int index);
  // Copies a hidden segment lying on the segment's first two points (FindSegmentShape rules,
  // hidden shapes included) whose condition is not of type 7 into segment: true when copied.
  bool CopyHiddenBoundary(CPolyBC& segment);
  // False when a visible side-1 or side-2 segment of condition type 6 with two points has
  // another such segment of the same polygon lying wholly on it.
  bool CheckGlazingSurfacePairs() const;
  // With the background option off, the background drawing is not shown. Returns 0.
  int ClearBackgroundIfHidden();
  bool IsBackgroundShown() const { return m_backgroundShown; }
  // The view mode the editor's active frame window reports (0 without an editor).
  int GetActiveViewMode() const;
  static void SetActiveViewModeSource(int (*source)());
  CVelmarCavityList& GetCavityList() { return m_cavities; }

  // Builds the boundary segments around a polygon that is a frame cavity (a cavity material of
  // model 1, or a gap counted as a cavity), whose material is a cavity material, or that carries
  // the cavity flag; any other polygon is left alone. Per edge: an existing grouped segment on
  // the edge of another condition than type 6 is merged into the polygon's group (not for a
  // cavity); else the segment on the reversed edge is shown again or made, named after the first
  // condition of type 6 (cavity) or 7 (other), linked to the polygon, given the group, the cavity
  // flag, the keep flag and its radiation data from the neighbouring polygon across the edge.
  void GenerateCavityBoundaries(CPolyMaterial& polygon, bool keep);
  // For each glazing system: its name and flags go to the glazing system itself and then to its
  // nested states 0, 1, ... as long as any glazing system has such a state; the condition names
  // of state 0 take the document title. With notify, the registered editor hook runs after each
  // pass. KaldeBusy is set meanwhile.
  void RenameGlazingStates(bool notify);
  static void SetGlazingStatesNotifier(void (*notifier)(CKaldeDoc&));
  bool IsReadingCase() const { return m_readingCase; }

  // ---- Snapping, checks and glazing queries of the editor ----
  // Each of a and b moves onto the nearest vertex, closer than KaldePickTolerance, of the
  // visible material-like polygons that have bounds: true when either moved.
  bool SnapToPolygonPoints(RPoint& a, RPoint& b) const;
  // Every visible material-like polygon proposes an x and a y for point from its vertices
  // inside the box of reference and point (CPolyShape::GetExtremeX, GetExtremeY); of those the
  // one that moves the point least is taken. Mode 1 takes the x, mode 2 the y; mode 0 takes
  // first the coordinate that changes less, then, proposals asked again for the moved point,
  // the other one. Returns the mode applied: 1 or 2 (for mode 0 the coordinate taken first), 0
  // when nothing changed.
  int SnapAxes(const RPoint& reference, RPoint& point, int mode) const;
  // Tells every visible shape whose parent ID is the shape's ID that it is being removed,
  // without removing it.
  void NotifyChildren(const CPolyShape& shape, IKaldeShapeView* view) const;
  // The first visible material-like polygon with the edge a-b (with otherDirection only one
  // whose outline runs b to a, as a neighbour sharing the edge has it); polygons excluded
  // from meshing only with includeExcluded.
  CPolyShape* FindPolygonWithEdge(const RPoint& a, const RPoint& b, bool otherDirection, bool includeExcluded) const;
  // True when at least three point 0s of visible shapes that are neither material-like
  // polygons nor boundary segments make an outline and a vertex of a visible material-like
  // polygon not excluded from meshing lies outside it (points on it count as inside); each such
  // vertex becomes a marker point.
  bool CheckOutline();
  // True when a visible material-like polygon or boundary segment (not one of condition type 6
  // or 7, nor one excluded from meshing) fails the boundary check, or a visible shape has an
  // edge problem. The failing shapes' IDs go to GetBoundaryProblemText (" ID(s): 3, 7") and
  // each uncovered edge becomes a marker pair.
  bool CheckBoundaries();
  const std::string& GetBoundaryProblemText() const { return m_boundaryProblemText; }
  // Clears the markers, then 2 when CheckBoundaries finds a problem plus 1 when CheckOutline
  // does; either clears the results flag. The checks are quick: no progress is shown.
  int ValidateModel(bool showProgress);
  void ClearMarkers();
  // The ends of the side-1 and side-2 segments of condition type 6 linked to the shape, as the
  // shape orders them (CPolyShape::FillSidePoints): false, outputs untouched, unless both exist.
  bool GetGlazingSidePolylines(const CPolyShape& shape, RPoint& a1, RPoint& b1, RPoint& a2, RPoint& b2) const;
  // Every visible polygon of type 1 whose material is a cavity material gets its cavity data
  // anew: the defaults of its material, sized from the polygon.
  void ResetCavityMaterials();
  // A glazing system of the list has a state: its first nested glazing system.
  bool AnyGlazingSystemHasState() const;
  // Walking glazing systems 1, 2, ... up to the first missing index: true at the first whose
  // section values apply (CGlazingSystem::HasSectionFlag(-1)).
  bool AnyGlazingSystemQualifies() const;
  // For the first visible glazing surface shape (type 3, 9 or 11): its glazing system's
  // section value of the shape's layer for this model's cross-section type; 0 when none.
  float GetFirstGlazingValue() const;
  // The drawing shown behind the model (none by default); the document owns it.
  void SetBackgroundDrawing(std::unique_ptr<CBackgroundDrawing> drawing, bool shown);
  const CBackgroundDrawing* GetBackgroundDrawing() const { return m_background.get(); }
  // Every polyline of more than two points of the background drawing becomes a new finalised
  // polygon of the current material; returns the number made.
  int ConvertBackgroundToPolygons();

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

  int m_newShapeKind = 0;
  CRPArray m_markerPoints, m_markerPairs;
  int m_markerValue = 0;
  CVelmarCavityList m_cavities;
  int m_solverSettings[4] = {0, 0, 0, 0};
  bool m_readingCase = false;
  bool m_runFlag = false;
  bool m_backgroundShown = false;
  std::string m_solverOutputPath;

  CGlazingSystemList m_glazingSystems;
  // Conditions this document created for its glazing systems, and found ones it took over.
  std::vector<CBoundaryCondition*> m_createdConditions;
  std::vector<CBoundaryCondition*> m_adoptedConditions;

  std::vector<std::unique_ptr<CPolyShape>> m_shapes;
  bool m_modified = false;
  std::string m_boundaryProblemText;
  std::unique_ptr<CBackgroundDrawing> m_background;
};
