/*
 * Implements the model document: it owns the shapes and glazing systems, converts between world
 * and logical coordinates, derives gravity from the section type, and handles the shape list's
 * archive form, undo replacement and the temporary copy. Shapes enter through AddShape or
 * SerializeShapes, which attach them to the document. Boundary segments point at owner shapes by
 * raw pointer, so the routines that remove or replace a single shape first redirect or clear those
 * pointers and tell the undo list. In an archive these pointers become numbers valid for one
 * write, and ResolveOwners turns them back into pointers once the whole list is read.
 */
#include "kalde/KaldeDoc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "kalde/BoundaryCondition.h"
#include "kalde/CavityGas.h"
#include "kalde/Material.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"
#include "base/Utilities.h"
#include "kalde/KaldeSettings.h"
#include "kalde/UndoList.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

namespace {

// Set for the duration of a shape read by SerializeShapes, or explicitly through
// SetLoadingDocument; the document's destructor clears it so that it cannot dangle.
CKaldeDoc* theLoadingDocument = nullptr;
// Number of the current shape write. A shape's stored identity counts only while its session
// equals this number, so stamps from earlier writes expire without being cleared.
std::uint32_t theStoreSession = 0;

}  // namespace

void RegisterKaldeArchiveClasses() {
  // The static initializer runs the registrations once per process, so the constructor and each
  // shape read can call this freely.
  static const bool registered = [] {
    using fenrik::archive::RegisterArchiveClass;
    RegisterArchiveClass("CPolyMaterial", [] { return std::make_unique<CPolyMaterial>(); });
    RegisterArchiveClass("CPolyBC", [] { return std::make_unique<CPolyBC>(); });
    RegisterArchiveClass("CUValueEntry", [] { return std::make_unique<CUValueEntry>(); });
    RegisterArchiveClass("CCavityGas", [] { return std::make_unique<CCavityGas>(); });
    RegisterArchiveClass("CMaterial", [] { return std::make_unique<CMaterial>(); });
    RegisterArchiveClass("CBoundaryCondition", [] { return std::make_unique<CBoundaryCondition>(); });
    RegisterArchiveClass("CGlazingSystem", [] { return std::make_unique<CGlazingSystem>(); });
    return true;
  }();
  (void)registered;
}

CKaldeDoc::CKaldeDoc() {
  RegisterKaldeArchiveClasses();
  InitDefaults();
}

void CKaldeDoc::InitDefaults() {
  for (std::uint16_t& w : m_optionWords) w = 0;
  m_optionValue = 0;
  m_gapCavity = false;
  m_importMode = false;
  m_savingTempCopy = false;
  m_numberedCaseFiles = false;
  m_crossSectionType = LoadResString(33236);
  for (float& g : m_gravity) g = 0;
  m_gravitySet = false;
  m_currentCase = 0;
  m_locked = false;
  m_fileVersion = 0xBB30;
  m_vacuumGapWarning = false;
}

void CKaldeDoc::PrepareForLoad() {
  // Logical coordinates are limited to the 16-bit range with small coordinates, otherwise to the
  // 32-bit range; ClampLogical relies on both limits.
  m_logicalMax = KaldeSmallCoordinates ? 0x7FFF : std::numeric_limits<std::int32_t>::max();
  m_logicalMin = KaldeSmallCoordinates ? -0x8000 : std::numeric_limits<std::int32_t>::min();
  m_newShapeKind = 0;
  m_backgroundShown = false;
  for (int& s : m_solverSettings) s = 0;
  m_runFlag = false;
  m_logicalOffsetX = m_logicalOffsetY = 0;
  m_markerValue = 0;
  // The last flag of the snap settings, in their order, is the ortho mode (each snap request
  // sets it again from its flags).
  m_snap.orthoMode = 1;
  for (const auto& s : m_shapes)
    if (!s->IsDeleted()) s->SetDocument(this);
  m_currentCase = 0;
  m_readingCase = false;
  m_savingTempCopy = false;
  m_locked = false;
}

CKaldeDoc::~CKaldeDoc() {
  // The undo list and the glazing conditions are released while the members still exist, since
  // those are destroyed only after this body ends.
  TheUndoList().ForgetDocument(this);
  ReleaseGlazingConditions();
  if (theLoadingDocument == this) theLoadingDocument = nullptr;
}

CKaldeDoc* CKaldeDoc::GetLoadingDocument() { return theLoadingDocument; }
void CKaldeDoc::SetLoadingDocument(CKaldeDoc* doc) { theLoadingDocument = doc; }

void CKaldeDoc::SetModified(bool modified, bool invalidateResults) {
  // A locked document ignores the whole call, so its results status stays as it is even when
  // invalidation is asked for.
  if (m_locked) return;
  if (invalidateResults) m_resultsStatus = 0;
  m_modified = modified;
}

std::string CKaldeDoc::GetTitle() const { return std::filesystem::path(m_path).stem().string(); }

void CKaldeDoc::GetOrientation(float& x, float& y, float& z) const {
  if (m_hasOrientation) {
    x = m_orientation[0];
    y = m_orientation[1];
    z = m_orientation[2];
    return;
  }
  // Without stored values the model is a vertical cross-section: its height runs across it.
  x = 0;
  y = 1;
  z = 0;
}

// Converts with saturation: NaN gives 0, and values at or beyond a limit give that limit. The
// tests come before the cast because casting an out-of-range double to an integer is undefined.
// The fraction is cut off, so MapToLogical adds 0.5 beforehand.
std::int32_t CKaldeDoc::ClampLogical(double v) const {
  if (!(v == v)) return 0;
  if (v <= static_cast<double>(m_logicalMin)) return m_logicalMin;
  if (v >= static_cast<double>(m_logicalMax)) return m_logicalMax;
  return static_cast<std::int32_t>(v);
}

namespace {
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

bool CKaldeDoc::IsHeadSection() const { return SameNoCase(m_crossSectionType, "head"); }
bool CKaldeDoc::IsSillSection() const { return SameNoCase(m_crossSectionType, "sill"); }
bool CKaldeDoc::IsVerticalSection() const {
  const std::string_view type = m_crossSectionType;
  // Only the first eight characters are compared for "vertical", so "Vertical mullion" also
  // qualifies; the other two names must match in full, ignoring case.
  return SameNoCase(type, "jamb") || (type.size() >= 8 && SameNoCase(type.substr(0, 8), "vertical")) ||
         SameNoCase(type, "Wall - Horizontal cross section");
}

// A stored vector wins. Next, a vertical section gets (0, 0, -1). Otherwise the orientation of the
// glazing system with index number 1 selects the vector, and (0, -1, 0) remains when there is no
// such system, the code is outside 0 to 3, or the section is neither head nor sill. For example,
// code 2 in a sill section gives (1, 0, 0).
void CKaldeDoc::GetGravityVector(float& x, float& y, float& z) const {
  if (m_gravitySet) {
    x = m_gravity[0];
    y = m_gravity[1];
    z = m_gravity[2];
    return;
  }
  x = 0;
  y = -1;
  z = 0;
  if (IsVerticalSection()) {
    y = 0;
    z = -1;
    return;
  }
  const CGlazingSystem* glazing = m_glazingSystems.Find(1);
  if (glazing == nullptr) return;
  // Per orientation code 0 to 3: the vector (x, y) of a head section, then of a sill section.
  static constexpr float kByOrientation[4][2][2] = {
      {{0, 1}, {0, -1}}, {{0, -1}, {0, 1}}, {{-1, 0}, {1, 0}}, {{1, 0}, {-1, 0}}};
  const int code = glazing->m_orientation;
  const int section = IsHeadSection() ? 0 : IsSillSection() ? 1 : -1;
  if (code < 0 || code > 3 || section < 0) return;
  x = kByOrientation[code][section][0];
  y = kByOrientation[code][section][1];
}

void CKaldeDoc::GridToWorld(const std::int32_t (*grid)[2], RPoint* world, int n) const {
  for (int i = 0; i < n; ++i) {
    // The offset is in grid units and is therefore added before scaling; MapToLogical subtracts it
    // after dividing by the scale.
    world[i].x = static_cast<float>((static_cast<double>(grid[i][0]) + m_logicalOffsetX) * m_scale);
    world[i].y = static_cast<float>((static_cast<double>(grid[i][1]) + m_logicalOffsetY) * m_scale);
  }
}

void CKaldeDoc::GridRectToWorld(const std::int32_t (&corners)[4], RPoint (&world)[2]) const {
  const std::int32_t points[2][2] = {{corners[0], corners[1]}, {corners[2], corners[3]}};
  GridToWorld(points, world, 2);
}

void CKaldeDoc::GetExtentsInPixels(std::int32_t& width, std::int32_t& height) const {
  // With a scale of 0.05 the factor is 2, so a stored width of 1000 becomes 2000 pixels.
  const float factor = 0.1f / m_scale;
  width = static_cast<std::int32_t>(static_cast<float>(m_width) * factor);
  height = static_cast<std::int32_t>(static_cast<float>(m_height) * factor);
}

void CKaldeDoc::MapToLogical(const RPoint* points, std::int32_t (*logical)[2], int n, const RPoint* offset) const {
  // A zero scale falls back to 10 logical units per world unit, the same as a scale of 0.1.
  const double inverse = m_scale != 0 ? 1.0 / m_scale : 10.0;
  for (int i = 0; i < n; ++i) {
    // World offset first, then scale, then the half for rounding, and last the logical offset.
    // With scale 0.1 and no offsets, 10.06 becomes 100.6, then 101.1, and is stored as 101.
    const double x = (static_cast<double>(points[i].x) + (offset ? offset->x : 0.0f)) * inverse + 0.5 - m_logicalOffsetX;
    const double y = (static_cast<double>(points[i].y) + (offset ? offset->y : 0.0f)) * inverse + 0.5 - m_logicalOffsetY;
    logical[i][0] = ClampLogical(x);
    logical[i][1] = ClampLogical(y);
  }
}

// The list takes ownership; the returned pointer is only borrowed and ends when the shape is
// removed or replaced.
CPolyShape* CKaldeDoc::AddShape(std::unique_ptr<CPolyShape> shape) {
  shape->SetDocument(this);
  m_shapes.push_back(std::move(shape));
  return m_shapes.back().get();
}

// Puts a saved shape in place of a live one. A null live adds the saved shape, and a null saved
// removes the live one. The result says whether a shape was put in, so a successful removal also
// returns false.
bool CKaldeDoc::ReplaceShape(CPolyShape* live, std::unique_ptr<CPolyShape> saved) {
  if (live == nullptr) {
    if (saved == nullptr) return false;
    CPolyShape* added = AddShape(std::move(saved));
    AdoptUndoGlazingSystem(*added);
    SetModified(true, true);
    return true;
  }
  // live is only compared until it is found: a record may outlive the shape it names.
  const auto at = std::find_if(m_shapes.begin(), m_shapes.end(), [live](const auto& s) { return s.get() == live; });
  if (at == m_shapes.end()) return false;
  // The snapshot is taken while the live shape is still intact and its segments still name it as
  // owner.
  TheUndoList().AddSnapshot(live, *this, false, true, false);
  // Fetched before saved is moved from, because the segments and the glazing lookup need the
  // address afterwards; it is null for a removal.
  CPolyShape* replacement = saved.get();
  // Segments owned by the replaced shape follow it to its replacement (or lose their owner).
  for (const auto& s : m_shapes)
    if (auto* segment = dynamic_cast<CPolyBC*>(s.get()); segment != nullptr && segment->GetOwner() == live)
      segment->SetOwner(replacement);
  // Must come before the assignment or erase below, either of which destroys the live shape.
  TheUndoList().ForgetShape(live);
  if (saved != nullptr) {
    saved->SetDocument(this);
    *at = std::move(saved);
    AdoptUndoGlazingSystem(*replacement);
  } else {
    m_shapes.erase(at);
  }
  SetModified(true, true);
  return replacement != nullptr;
}

// Brings back the glazing system a restored shape refers to when the document no longer has it. A
// system already present under that number is kept unchanged, and the undo side keeps its own copy
// because the document receives a new object filled by CopyAll.
void CKaldeDoc::AdoptUndoGlazingSystem(const CPolyShape& shape) {
  if (!shape.IsGlazingShape(false, false)) return;
  const int index = shape.GetGlazingSystemNumber();
  if (m_glazingSystems.Find(index) != nullptr) return;
  const CGlazingSystem* copy = TheUndoGlazingSystems().Find(index);
  if (copy == nullptr) return;
  auto system = std::make_unique<CGlazingSystem>();
  system->CopyAll(*copy);
  m_glazingSystems.Append(std::move(system));
}

// Returns the first match in list order; shapes marked deleted stay in the list but are not found
// here.
CPolyShape* CKaldeDoc::FindShapeByID(int id) const {
  for (const auto& s : m_shapes)
    if (!s->IsDeleted() && s->GetID() == id) return s.get();
  return nullptr;
}

// Removes the last shape and what depends on it: segments it owns are detached and marked deleted
// but stay in the list, while shapes naming its ID as parent are erased.
void CKaldeDoc::RemoveLastShape() {
  if (m_shapes.empty()) return;
  CPolyShape* last = m_shapes.back().get();
  // Read now because the shape is gone after pop_back, yet the parent test below still needs its
  // ID.
  const int id = last->GetID();
  for (const auto& s : m_shapes) {
    if (auto* segment = dynamic_cast<CPolyBC*>(s.get()); segment && segment->GetOwner() == last) {
      // Cleared before the owner is destroyed, otherwise the segment would keep a dangling
      // pointer.
      segment->SetOwner(nullptr);
      segment->MarkDeleted();
    }
  }
  TheUndoList().ForgetShape(last);
  m_shapes.pop_back();
  std::erase_if(m_shapes, [id](const std::unique_ptr<CPolyShape>& s) {
    if (s->GetParentID() != id) return false;
    // The undo list is told while the shape still exists; erase_if destroys it only after the
    // predicate has returned true.
    TheUndoList().ForgetShape(s.get());
    return true;
  });
  SetModified(true, true);
}

// Marks segments of types 6 and 7 as deleted, for one owning polygon or, with null, for the whole
// model. Nothing is erased, so pointers to these segments remain valid.
void CKaldeDoc::DeleteCavitySegments(const CPolyShape* polygon) {
  for (const auto& s : m_shapes) {
    auto* segment = dynamic_cast<CPolyBC*>(s.get());
    if (segment == nullptr || (polygon && segment->GetOwner() != polygon)) continue;
    const int type = segment->GetBCType();
    if (type == 6 || type == 7) segment->MarkDeleted();
  }
}

std::uint32_t CKaldeDoc::StoreIdentityOf(const CPolyShape* shape) {
  // Gives 0, meaning no owner, outside a write or for a shape not stamped in the current one.
  // Session 0 is never accepted, which also covers the counter wrapping to 0 at the end of a
  // write.
  return shape && shape->m_storeSession == theStoreSession && theStoreSession != 0 ? shape->m_storeIdentity : 0;
}

// Turns the owner identities read from the archive into pointers. Identity 0 means no owner, and
// an identity that no other undeleted shape carries also leaves the owner null.
void CKaldeDoc::ResolveOwners() {
  for (const auto& s : m_shapes) {
    auto* segment = dynamic_cast<CPolyBC*>(s.get());
    if (segment == nullptr) continue;
    segment->m_owner = nullptr;
    if (segment->m_ownerIdentity == 0) continue;
    for (const auto& candidate : m_shapes) {
      if (!candidate->IsDeleted() && candidate.get() != segment && candidate->GetSavedIdentity() == segment->m_ownerIdentity) {
        segment->m_owner = candidate.get();
        break;
      }
    }
  }
}

// Writes or reads the shape list. Writing includes shapes marked deleted. Reading replaces the
// present list; if it throws, the shapes read up to then stay in the list with their owners
// unresolved.
void CKaldeDoc::SerializeShapes(CArchive& ar) {
  if (ar.IsStoring()) {
    // Identities 1..n for this write only: an owner outside the list is written as none.
    ++theStoreSession;
    if (theStoreSession == 0) ++theStoreSession;
    std::uint32_t next = 1;
    // Every shape is stamped before the first is written, because a segment may come before its
    // owner. If the owner is third in the list, the segment can already store 3.
    for (const auto& s : m_shapes) {
      s->m_storeSession = theStoreSession;
      s->m_storeIdentity = next++;
    }
    ar.WriteCount(static_cast<std::uint32_t>(m_shapes.size()));
    for (const auto& s : m_shapes) ar.WriteObject(s.get());
    ++theStoreSession;  // the identities end with the write
    return;
  }
  RegisterKaldeArchiveClasses();
  // Restores the previous loading document on leaving, also when an ArchiveError passes through,
  // so a read nested in another one does not disturb the outer registration.
  struct LoadingScope {
    CKaldeDoc* previous;
    explicit LoadingScope(CKaldeDoc* doc) : previous(theLoadingDocument) { theLoadingDocument = doc; }
    ~LoadingScope() { theLoadingDocument = previous; }
  } scope(this);
  // The glazing layers of older files are numbered within this model only.
  CPolyMaterial::ResetLayerNumbering();
  // The undo list lets go of this document before clear destroys the shapes its records may name.
  TheUndoList().ForgetDocument(this);
  m_shapes.clear();
  const std::uint32_t count = ar.ReadObjectCount("shape count");
  for (std::uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<fenrik::archive::CObject> object = ar.ReadNewObject(nullptr);
    auto* shape = dynamic_cast<CPolyShape*>(object.get());
    if (shape == nullptr) throw ArchiveError("the shape list holds a " + std::string(object->GetArchiveClassName()));
    // Ownership passes from the generic object pointer to one of shape type, and nothing between
    // the two statements can throw.
    object.release();
    std::unique_ptr<CPolyShape> owned(shape);
    // A material polygon without vertices is no part of the model.
    if (dynamic_cast<CPolyMaterial*>(shape) && shape->GetPointCount() == 0) continue;
    owned->SetDocument(this);
    m_shapes.push_back(std::move(owned));
  }
  // Possible only after the loop, since an owner may follow its segment in the list.
  ResolveOwners();
}

// The same conversion as GetExtentsInPixels, but limited before the cast so that very large
// extents or a tiny scale stay representable.
void CKaldeDoc::GetClippedExtents(std::int32_t& width, std::int32_t& height) const {
  const float factor = 0.1f / m_scale;
  const double cap = KaldeSmallCoordinates ? 0x7FFF : 0x7FFFFFFF;
  auto clip = [&](std::int32_t extent) {
    const double v = static_cast<double>(static_cast<float>(extent) * factor);
    if (!(v < cap)) return static_cast<std::int32_t>(cap);  // also a NaN scale
    if (v <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
  };
  width = clip(m_width);
  height = clip(m_height);
}

// File name with its extension in lower case, such as "Frame.abc" for "Frame.ABC"; the stem keeps
// its case. Empty for an untitled document.
std::string CKaldeDoc::GetDocumentTitle() const {
  if (m_path.empty()) return {};
  std::filesystem::path name = std::filesystem::path(m_path).filename();
  std::string extension = name.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.stem().string() + extension;
}

// For an untitled document the title is empty too, so the result is just the last model folder
// with a closing separator, or empty without such a folder. GetTempFilePath recognises an untitled
// document by this form.
std::string CKaldeDoc::GetFullPath() const {
  if (!m_path.empty()) return m_path;
  std::string folder = KaldeLastModelFolder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + GetDocumentTitle();
}

std::string CKaldeDoc::GetFolder() const {
  const std::string full = GetFullPath();
  const std::size_t at = full.find_last_of("/\\");
  // The closing separator is kept, so a file name can be appended directly.
  return at == std::string::npos ? std::string() : full.substr(0, at + 1);
}

std::string CKaldeDoc::GetTitleFileName() const {
  const std::string title = GetDocumentTitle();
  // Needed where the filesystem library does not treat a backslash as a separator and leaves it
  // inside the file name.
  const std::size_t at = title.find_last_of("/\\");
  return at == std::string::npos ? title : title.substr(at + 1);
}

std::string GetTitleBase(const CKaldeDoc& doc) {
  const std::string title = doc.GetTitleFileName();
  const std::size_t dot = title.rfind('.');
  // Cuts at the last dot only, so "sill.v2.abc" gives "sill.v2"; a name whose only dot is the
  // first character is kept whole.
  return dot == std::string::npos || dot == 0 ? title : title.substr(0, dot);
}

std::string CKaldeDoc::GetTempFilePath() const {
  const std::string full = GetFullPath();
  // An untitled document has no file name to put a copy beside.
  if (full.empty() || full.back() == '/' || full.back() == '\\') return {};
  std::filesystem::path path(full);
  path.replace_extension(".tmp");
  return path.string();
}

bool CKaldeDoc::DeleteTempFile() const {
  const std::string path = GetTempFilePath();
  std::error_code ec;
  // The error_code form does not throw on a filesystem error; a missing file simply gives false.
  return !path.empty() && std::filesystem::remove(path, ec);
}

// Writes a modified document to its temporary path. True also means there was nothing to do, while
// an untitled document or a failed write gives false.
bool CKaldeDoc::AutoSave() {
  if (!KaldeAutoSave || !m_modified) return true;
  const std::string path = GetTempFilePath();
  if (path.empty()) return false;
  // Tells code running during Serialize that this is a temporary copy. It is reset below after
  // success and after a caught failure alike.
  m_savingTempCopy = true;
  bool written = false;
  try {
    CArchive ar;
    Serialize(ar);
    ar.SaveFile(path);
    written = true;
  } catch (const std::exception&) {
    // Removes what a failed write may have left, so no partial copy remains; an error in the
    // removal itself is ignored.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  m_savingTempCopy = false;
  // The document's own file was not written, so the changes still count as unsaved whatever
  // Serialize did to the flag. Without this, the next AutoSave could return early.
  if (written && !m_locked) m_modified = true;
  return written;
}
