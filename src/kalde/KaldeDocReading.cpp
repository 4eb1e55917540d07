// Reading a KALDE model file into its document: the file version, the header, the sections
// in their order, and the merge of the file's gases, materials and conditions into the
// program's lists.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <vector>

#include "base/LibraryFileCheck.h"
#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "kalde/KaldeSettings.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/CavityGas.h"
#include "kalde/CavityGasList.h"
#include "kalde/KaldeDoc.h"
#include "kalde/UndoList.h"
#include "kalde/Material.h"
#include "kalde/MaterialList.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"
#include "kalde/StringLibraryList.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

namespace {

// Entries a read adds to the program's lists, taken out again when the read fails.
struct MergedEntries {
  // These are the same pointers the program's lists hold, so an entry taken out of a list during
  // the read has to be erased here too, as the end of Serialize does.
  std::vector<CCavityGas*> gases;
  std::vector<CMaterial*> materials;
  std::vector<CBoundaryCondition*> conditions;
  // Works backwards through the order in which Serialize merges: conditions, materials, gases. The
  // reset at the end makes a second call do nothing.
  void Undo() {
    for (CBoundaryCondition* c : conditions) theBCList.Remove(c);
    for (CMaterial* m : materials) theMaterialList.Remove(m);
    for (CCavityGas* g : gases) theCavityGasList.Remove(g);
    *this = MergedEntries{};
  }
};

// Set while OnOpenDocument runs a read and pointing to a local of it, so it has to be null again
// before that function returns. Serialize tests it before noting an entry.
MergedEntries* theMerge = nullptr;

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // accented letters can have as plain char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Merges one record read from the file into its program-wide list: an equal entry under the
// record's name, or in import mode under the model's name for it, is taken as it is; else
// (outside import mode only when the name is new) a copy joins the list, in import mode
// marked document-local and named title:name. Returns the name the model's shapes are to use
// and notes a new entry in *added.
template <class T, class Find, class Make>
std::string MergeRecord(const T& record, bool importMode, const std::string& title, Find find, Make make, T** added) {
  *added = nullptr;
  const std::string name = record.GetName();
  const std::string local = title + ":" + name;
  // The local name is tried first, so importing the same model again finds the copy from the first
  // import. With title House, the record Brick matches a listed House:Brick if the contents are
  // equal.
  if (importMode) {
    if (T* listed = find(local); listed != nullptr && listed->IsSame(record)) return local;
  }
  // Outside import mode the name alone decides: a listed entry wins over a record with other
  // values, and those values are dropped. In import mode a differing entry falls through and the
  // record gets its own copy.
  if (T* listed = find(name); listed != nullptr && (listed->IsSame(record) || !importMode)) return name;
  T* copy = make(name);
  copy->Copy(record);
  if (importMode) {
    // Named after Copy, so that the local name is the one that stays.
    copy->SetName(local, false);
    copy->MarkImported();
  }
  *added = copy;
  // Callers compare this with the record's own name to see whether references to it must be
  // renamed.
  return copy->GetName();
}

}  // namespace

void CKaldeDoc::RemoveAllShapes() {
  // The undo list is told of each raw pointer while the shape is still held; after the clear these
  // pointers must not be used.
  for (const auto& s : m_shapes) TheUndoList().ForgetShape(s.get());
  m_shapes.clear();
}

// Runs before each load and again after a failed one, so a read that breaks off midway leaves none
// of its shapes, meshes or glazing systems behind.
void CKaldeDoc::DeleteContents() {
  TheUndoList().ForgetDocument(this);
  for (auto& m : m_meshes) m.reset();
  for (auto& t : m_tagLists) t.RemoveAll();
  for (auto& u : m_uvalueLists) u.RemoveAllTags();
  RemoveAllShapes();
  m_glazingSystems.RemoveAll();
  m_vacuumGapWarning = false;
  ReleaseGlazingConditions();
}

bool CKaldeDoc::HasGeometry() const {
  // Deleted shapes stay in the list with a mark, so a list that is not empty does not prove there
  // is geometry.
  return std::any_of(Shapes().begin(), Shapes().end(), [](const auto& s) { return !s->IsDeleted(); });
}

void RegisterKaldeServices() {
  CTagList::SetReader(&CTagList::ReadModelFileTags);
  SetKaldeDocumentFactory([](const std::filesystem::path& path) -> std::unique_ptr<IKaldeDocument> {
    auto doc = std::make_unique<CKaldeDoc>();
    // Must be set before the document is opened, because the merge in Serialize and the
    // last-folder setting depend on it. On failure the caller gets null, and OnOpenDocument has
    // already shown the message.
    doc->m_importMode = true;
    if (!doc->OnOpenDocument(path.string())) return nullptr;
    return doc;
  });
}

void CKaldeDoc::RenameShapeReferences(const std::string& oldName, const std::string& newName) {
  for (const auto& s : Shapes())
    if (!s->IsDeleted()) s->RenameIfEqual(oldName, newName);
}

// The old contents go before any check, so a refused file leaves an empty document and not the
// previous one. An empty path succeeds and gives a new, empty document.
bool CKaldeDoc::OnOpenDocument(const std::string& path) {
  PrepareForLoad();
  DeleteContents();
  if (path.empty()) return true;
  if (const std::string problem = LibraryFileProblem(path); !problem.empty()) {
    ShowMessage(problem);
    return false;
  }
  // The file name may hold no period but the one before the extension.
  std::string name = Upper(path);
  // Both separators are cut in turn, so a mixed path works: C:\JOBS/WALL.KLD becomes JOBS/WALL.KLD
  // and then WALL.KLD. Periods in folder names therefore do no harm.
  for (char sep : {'\\', '/'}) {
    const std::size_t at = name.rfind(sep);
    if (at != std::string::npos) name = name.substr(at + 1);
  }
  // The name is upper case by now, so .kld matches too. WALL.V2.KLD leaves WALL.V2 and is refused;
  // a file with another extension keeps its period and is refused as well.
  const std::size_t ext = name.find(".KLD");
  if (ext != std::string::npos) name = name.substr(0, ext);
  if (name.find('.') != std::string::npos) {
    ShowMessage("Invalid Filename: " + path + ".\nThe filename cannot contain periods, please change the name and try again.");
    return false;
  }
  m_path = path;
  // Serialize changes the program-wide unit system early in the file, so the old value is kept for
  // a read that fails later.
  const int units = theUnitSystem;
  MergedEntries merged;
  theMerge = &merged;
  // The tag names a refused file brought in leave with it.
  const CStringLibraryList tagNames = theUFactorTagNames;
  try {
    CArchive ar = CArchive::LoadFile(path);
    // A file of zero length is accepted and leaves the document empty.
    if (ar.Remaining() > 0) Serialize(ar);
  } catch (const std::exception& e) {
    theMerge = nullptr;
    merged.Undo();
    DeleteContents();
    theUFactorTagNames = tagNames;
    theUnitSystem = units;
    ShowMessage("Unable to read the model file " + path + ": " + e.what());
    return false;
  }
  theMerge = nullptr;
  SetModified(false, false);
  // An import leaves the remembered folder alone.
  if (!m_importMode) KaldeLastModelFolder = std::filesystem::path(path).parent_path().string();
  if (m_vacuumGapWarning)
    ShowMessage(
        "Glazing system contains vacuum gap(s) which have wrong values from an older FENRIK database.  Please update "
        "all glazing systems  using a FENRIK database (database version 37 or later, updated from FENRIK 7.1.35 or "
        "later) before saving this KALDE file.");
  return true;
}

void CKaldeDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) throw ArchiveError("model files are read only");
  // Stands as the save time unless the file brings its own further down.
  m_saved = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();

  // ---- Version and header ----
  const std::uint16_t versionWord = ar.ReadWord("file version");
  // A high byte of 0xCC marks a variant that is read as version 0xBB18, that is v = 24, whatever
  // its low byte. The flag is still needed below, since the variant stores no creation and save
  // times.
  const bool olderVariant = (versionWord >> 8) == 0xCC;
  m_fileVersion = olderVariant ? 0xBB18 : versionWord;
  if ((m_fileVersion >> 8) != 0xBB || m_fileVersion > 0xBB30)
    throw ArchiveError("unknown model file version " + std::to_string(versionWord));
  // The low byte steers the whole read. The archive is sequential, so each test on v must consume
  // exactly what that version stored, in this order; a skipped or extra read shifts everything
  // after it.
  const unsigned v = m_fileVersion & 0xFF;

  if (v >= 7) {
    m_width = ar.ReadLong("drawing width");
    m_height = ar.ReadLong("drawing height");
  } else if (v >= 1) {
    m_width = ar.ReadWord("drawing width");
    m_height = ar.ReadWord("drawing height");
  } else {
    m_width = versionWord;
    m_height = ar.ReadWord("drawing height");
  }
  m_originX = ar.ReadFloat("origin");
  m_originY = ar.ReadFloat("origin");
  m_headerText = ar.ReadString("header text");
  m_headerA = ar.ReadShort("header value");
  m_headerB = ar.ReadWord("header value");
  m_secondPoint[0] = ar.ReadFloat("header point");
  m_secondPoint[1] = ar.ReadFloat("header point");
  // Read just to move past it; the scale is fixed on the next line.
  ar.ReadFloat("grid scale");
  m_scale = 0.1f;
  m_zoomX = ar.ReadFloat("zoom");
  // Bit 0 is the flag and bits 1 and 2 the status, 0 to 3. A word of 5, binary 101, gives flag
  // true and status 2.
  const std::uint16_t results = ar.ReadWord("results word");
  m_resultsFlag = (results & 1) != 0;
  m_resultsStatus = (results >> 1) & 3;
  if (v == 1 || v == 2) ar.ReadFloat("header value");
  if (v >= 3) {
    m_thirdPoint[0] = ar.ReadFloat("header point");
    m_thirdPoint[1] = ar.ReadFloat("header point");
    m_lengthType = ar.ReadWord("length type");
  } else {
    m_thirdPoint[0] = m_originX;
    m_thirdPoint[1] = m_originY;
    m_lengthType = 2;
  }
  m_zoomY = v >= 4 ? ar.ReadFloat("zoom") : m_zoomX;
  // Up to version 23 there is a single case value, stored here. Later versions store one per case,
  // after the case count.
  if (v <= 23) m_caseValues[0] = ar.ReadFloat("case value");
  m_modelUnits = v >= 9 ? ar.ReadWord("model unit system") : 0;
  if (v >= 10) {
    theUnitSystem = ar.ReadWord("unit system") != 0 ? 1 : 0;
    m_optionWords[0] = ar.ReadWord("model option");
    m_optionWords[1] = ar.ReadWord("model option");
    m_optionValue = ar.ReadFloat("model option");
    m_optionWords[2] = ar.ReadWord("model option");
    m_optionWords[3] = ar.ReadWord("model option");
  }
  // The version test must stand first: in an older file the word does not exist, and reading it
  // would consume the next field.
  m_gapCavity = v >= 12 && ar.ReadWord("gap cavity flag") != 0;
  m_numberedCaseFiles = v >= 27 && ar.ReadWord("numbered case files") != 0;
  if (v >= 13) {
    if (!olderVariant) {
      m_created = ar.ReadInt64("creation time");
      m_saved = ar.ReadInt64("save time");
    }
    for (auto& t : m_texts) t = ar.ReadString("header text");
    const std::string packed = ar.ReadString("comment");
    m_comment = packed;
    // The comment may carry three texts in front, set off by bars: |7.4|abc|def|Note gives writer
    // version 7.4, extra texts abc and def, and the comment Note. With fewer than four bars the
    // whole string stays the comment.
    if (!packed.empty() && packed[0] == '|') {
      std::size_t a = packed.find('|', 1);
      std::size_t b = a == std::string::npos ? a : packed.find('|', a + 1);
      // A missing bar is passed on as npos from a to b to c, so testing c covers all three.
      std::size_t c = b == std::string::npos ? b : packed.find('|', b + 1);
      if (c != std::string::npos) {
        m_writerVersion = packed.substr(1, a - 1);
        m_extraText1 = packed.substr(a + 1, b - a - 1);
        m_extraText2 = packed.substr(b + 1, c - b - 1);
        m_comment = packed.substr(c + 1);
      }
    }
    m_crossSectionType = ar.ReadString("cross-section type");
    m_headerK = ar.ReadWord("header value");
  } else {
    m_headerK = 0;
  }
  if (v <= 18 && m_crossSectionType.empty()) m_crossSectionType = LoadResString(33236);
  if (v >= 16) m_headerL = ar.ReadWord("header value");
  if (v >= 20) {
    for (float& g : m_gravity) g = ar.ReadFloat("gravity");
    m_gravitySet = ar.ReadWord("gravity flag") != 0;
  }
  if (v >= 22) {
    const std::int32_t cases = ar.ReadLong("case count");
    // Checked before use, because the count bounds the loops over the per-case arrays below.
    if (cases < 1 || cases > kMaxCases)
      throw ArchiveError("the model has " + std::to_string(cases) + " result cases, 1 to " +
                         std::to_string(kMaxCases) + " are possible");
    m_caseCount = cases;
  } else {
    m_caseCount = 1;
  }
  if (v >= 24)
    for (int i = 0; i < m_caseCount; ++i) m_caseValues[i] = ar.ReadFloat("case value");

  // ---- Shapes ----
  SerializeShapes(ar);
  NormaliseShapeIDs();
  // Files up to version 10 get fresh IDs 1, 2, 3 and so on in list order, with deleted shapes
  // passed over.
  if (v <= 10) {
    int id = 1;
    for (const auto& s : Shapes())
      if (!s->IsDeleted()) s->SetID(id++);
  }
  const std::string title = GetTitle();

  // ---- Glazing systems ----
  if (v >= 2) {
    m_glazingSystems.Serialize(ar);
    for (const auto& g : m_glazingSystems)
      if (g->HadVacuumGapOfOlderLibrary()) m_vacuumGapWarning = true;
  }
  // Conditions of older files are named without the model title and ID.
  if (v <= 20) RenameGlazingConditions("", false, title);
  RemoveUnusedGlazingSystems();
  if (v >= 10) m_snap.Serialize(ar);

  // ---- Cavity gases ----
  std::vector<std::pair<std::string, std::string>> gasRenames;
  if (v >= 23) {
    CCavityGas gas;
    for (;;) {
      gas.Serialize(ar);
      // The list has no stored length; a gas with a negative count ends it. That record is read in
      // full, so the archive then stands at the next section.
      if (gas.GetCount() < 0) break;
      CCavityGas* added = nullptr;
      const std::string used = MergeRecord(
          gas, m_importMode, title, [](const std::string& n) { return theCavityGasList.FindByName(n); },
          [](const std::string& n) { return new CCavityGas(n.c_str(), 0, nullptr); }, &added);
      // Noted at once, so that a failure in the very next record can already undo it.
      if (added && theMerge) theMerge->gases.push_back(added);
      if (used != gas.GetName()) gasRenames.emplace_back(gas.GetName(), used);
    }
  }

  // ---- Materials and boundary conditions ----
  if (v >= 4) {
    CMaterial material;
    for (;;) {
      material.Serialize(ar);
      if (material.GetConductivity() < 0) break;
      CMaterial* added = nullptr;
      const std::string used = MergeRecord(
          material, m_importMode, title, [](const std::string& n) { return theMaterialList.FindByName(n); },
          [](const std::string& n) { return new CMaterial(n.c_str(), 1.0f, 0, true); }, &added);
      // Works because the shapes were read before the materials and still carry the names from the
      // file.
      if (used != material.GetName()) RenameShapeReferences(material.GetName(), used);
      // A material that was already listed keeps the gas it has; the step below is for new copies.
      if (added == nullptr) continue;
      if (theMerge) theMerge->materials.push_back(added);
      // A cavity material takes its gas under the name it was imported as; a gas known in
      // neither form becomes Air.
      if (added->IsCavityType1() && added->GetCavity()) {
        std::string& gasName = added->GetCavity()->gasName;
        for (const auto& [from, to] : gasRenames)
          if (gasName == from) gasName = to;
        if (!theCavityGasList.FindByName(gasName)) gasName = "Air";
      }
    }
    CBoundaryCondition condition;
    for (;;) {
      condition.Serialize(ar);
      if (condition.GetH() < 0) break;
      CBoundaryCondition* added = nullptr;
      const std::string used = MergeRecord(
          condition, m_importMode, title, [this](const std::string& n) { return theBCList.Find(n, this); },
          [](const std::string& n) { return new CBoundaryCondition(n.c_str(), 0, 0, 0, 0, 0); }, &added);
      if (used != condition.GetName()) RenameShapeReferences(condition.GetName(), used);
      if (added == nullptr) continue;
      added->SetOwner(nullptr);
      if (theMerge) theMerge->conditions.push_back(added);
    }
  }

  // Conditions named with the title but without the ID are renamed; the old conditions are
  // taken out of the program's list once the whole file has been read.
  std::vector<std::string> superseded;
  if (v <= 24) superseded = RenameGlazingConditions(title, true, title);

  // ---- Results ----
  m_noResultsRead = true;
  if (v >= 5) {
    for (int i = 0; i < m_caseCount; ++i) {
      // For any other marker nothing more of this case is in the file, and the next word belongs
      // to the following case.
      if (ar.ReadWord("results marker") != 1) {
        if (v <= 13) m_resultsStatus = 0;
        continue;
      }
      if (v >= 17) m_tagLists[i].Serialize(ar);
      // Before version 21 a mesh always follows the results marker; from 21 on it has a marker of
      // its own.
      const bool hasMesh = v < 21 || ar.ReadWord("mesh marker") == 1;
      if (hasMesh) {
        m_meshes[i] = std::make_unique<ResultsMesh>();
        m_meshes[i]->Serialize(ar, v, theUFactorTagNames.GetCount());
        m_noResultsRead = false;
      }
    }
  }
  if (m_resultsStatus != 0) m_noResultsRead = false;

  // ---- U-factor lists ----
  if (v >= 14) {
    for (int i = 0; i < m_caseCount; ++i) {
      m_uvalueLists[i].Serialize(ar);
      for (int k = 0; k < m_uvalueLists[i].GetCount(); ++k)
        m_uvalueLists[i].SetTagNameAt(k, theUFactorTagNames.ListedForm(m_uvalueLists[i].GetTagNameAt(k)));
    }
  }

  // ---- Older files: cavity data of cavity-material polygons ----
  if (v <= 9) {
    // Has to wait until the materials are merged, since each polygon looks up its material by the
    // name it now uses.
    for (const auto& s : Shapes()) {
      auto* polygon = dynamic_cast<CPolyMaterial*>(s.get());
      if (polygon == nullptr || polygon->IsDeleted() || polygon->GetType() != 1) continue;
      const CMaterial* m = theMaterialList.FindByName(polygon->GetName());
      if (m != nullptr && m->IsCavity()) polygon->GetCavityData(true, m);
    }
  }

  // ---- The file is read: the program's lists take what it changes ----
  for (const std::string& name : superseded) {
    CBoundaryCondition* old = theBCList.Find(name, this);
    if (old == nullptr) continue;
    // Erased from the notes before the removal, so that Undo would not remove the same condition a
    // second time.
    if (theMerge) std::erase(theMerge->conditions, old);
    theBCList.Remove(old);
  }
  // These conditions are not noted for Undo, so they are made when nothing is left to read. They
  // must exist before the polylines below look for theirs.
  for (const auto& g : m_glazingSystems)
    CreateGlazingBoundaryConditions(*g, false);
  // A condition named with another model's title is looked for under this model's title.
  for (const auto& s : Shapes()) {
    auto* polyline = dynamic_cast<CPolyBC*>(s.get());
    if (polyline == nullptr || theBCList.Find(polyline->GetName(), this)) continue;
    // The search starts at index 1, so a colon in first place does not count as the divider. With
    // title New, Old:Glass becomes New:Glass, provided such a condition is found; otherwise the
    // name stays.
    const std::size_t colon = polyline->GetName().find(':', 1);
    if (colon == std::string::npos) continue;
    const std::string candidate = title + polyline->GetName().substr(colon);
    if (theBCList.Find(candidate, this)) polyline->SetName(candidate);
  }
}
