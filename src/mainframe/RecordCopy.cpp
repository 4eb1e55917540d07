#include "mainframe/RecordCopy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/LogFile.h"
#include "base/ProgressDlg.h"
#include "base/Utilities.h"
#include "base/RunningProgram.h"
#include "database/ResultCurrency.h"
#include "database/F5DaoRecordset.h"
#include "database/F5Database.h"
#include "base/MessageRoutines.h"
#include "libraries/ChromogenicProduct.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GapRS.h"
#include "libraries/GlassRS.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/GapPropertiesTable.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/PrismoImport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/paths/OutputFileCheck.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoRecordset;
using fenrik::dao::DaoVariant;

namespace librecords {
namespace {

const StringTableRegistrar kRecordTrafficTexts = {
    {285, "Importing Window data..."},       {286, "Importing Divider data..."},
    {287, "Importing Frame data..."},        {288, "Importing Glass data..."},
    {289, "Importing Gap data..."},          {290, "Importing GlzSys data..."},
    {291, "Importing EnvCond data..."},      {292, "Importing ShadingLayer data..."},
    {293, "Importing ShadeMaterial data..."},
};

// The progress caption of an import of the library.
std::string ImportCaption(int type) {
  switch (type) {
    case kLibWindow: return LoadResString(285);
    case kLibDivider: return LoadResString(286);
    case kLibFrame: return LoadResString(287);
    case kLibGlass: return LoadResString(288);
    case kLibGap: return LoadResString(289);
    case kLibGlzSys: return LoadResString(290);
    case kLibEnvCond: return LoadResString(291);
    case kLibShadingLayer: return LoadResString(292);
    case kLibShadeMaterial: return LoadResString(293);
    default: return "Importing...";
  }
}

constexpr std::int32_t kProtected = 0x100;

using Row = std::vector<std::pair<std::string, DaoVariant>>;

std::string Id(std::int32_t id) { return std::to_string(id); }

bool HasStates(int type) { return type == kLibWindow || type == kLibGlzSys; }

std::string KeyWhere(int type, std::int32_t id) {
  return "[ID]=" + Id(id) + (HasStates(type) ? " AND [ChromicsIndex]=0" : "");
}

// The rows as their columns hold them and as a copy writes them: single-precision values at
// that precision (the layer reads them so), an empty text as Null (WriteRow stores it so), so
// that a record and its copy compare equal.
std::vector<Row> ReadRows(DaoDatabase& db, const std::string& table, const std::string& where) {
  std::vector<Row> rows;
  if (!db.HasTable(table)) return rows;
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "] WHERE " + where);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    Row row;
    for (int i = 0; i < rs.GetFieldCount(); ++i) {
      const auto& info = rs.GetFieldInfo(i);
      DaoVariant value = rs.GetFieldValue(i);
      const bool text = info.type == fenrik::dao::DaoFieldType::Text || info.type == fenrik::dao::DaoFieldType::Memo;
      if (text && value.GetKind() == DaoVariant::Kind::Text && value.AsString().empty()) value = DaoVariant();
      if (info.type == fenrik::dao::DaoFieldType::Single && value.IsNumeric() &&
          value.GetKind() != DaoVariant::Kind::Single)
        value = DaoVariant(value.AsSingle());
      row.emplace_back(info.name, value);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<Row> ReadRow(DaoDatabase& db, const std::string& table, const std::string& where) {
  auto rows = ReadRows(db, table, where);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

DaoVariant Value(const Row& row, const std::string& name) {
  for (const auto& [n, v] : row)
    if (n == name) return v;
  return DaoVariant();
}

std::int32_t Long(const Row& row, const std::string& name, std::int32_t fallback = 0) {
  const DaoVariant v = Value(row, name);
  return v.IsNull() ? fallback : v.AsLong();
}

void Set(Row& row, const std::string& name, const DaoVariant& value) {
  for (auto& [n, v] : row)
    if (n == name) v = value;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Same values in every column but the key (the first) and the timestamp.
bool SameContent(const Row& a, const Row& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (EqualsNoCase(a[i].first, "timestamp")) continue;
    if (a[i].first != b[i].first || !(a[i].second == b[i].second)) return false;
  }
  return true;
}

// Whether two rows hold the same values in every column but the timestamp.
bool SameRow(const Row& a, const Row& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (EqualsNoCase(a[i].first, "timestamp")) continue;
    if (a[i].first != b[i].first || !(a[i].second == b[i].second)) return false;
  }
  return true;
}

// The file a stored path of a library at dbPath names (relative to the library's folder);
// empty for an empty path.
std::filesystem::path StoredFileOf(const std::string& stored, const std::string& dbPath) {
  namespace fs = std::filesystem;
  std::string rel = stored;
  while (!rel.empty() && std::isspace(static_cast<unsigned char>(rel.back()))) rel.pop_back();
  if (rel.empty()) return {};
  std::replace(rel.begin(), rel.end(), '\\', '/');
  std::error_code ec;
  fs::path file = rel;
  if (!file.is_absolute()) {
    const std::size_t start = rel.find_first_not_of("./");
    file = fs::path(dbPath).parent_path() / (start == std::string::npos ? std::string() : rel.substr(start));
  }
  const fs::path canonical = fs::weakly_canonical(file, ec);
  return ec ? file : canonical;
}

// The file a BSDF path (or a model file's path) of a library at dbPath names, when it is a
// regular file.
std::optional<std::filesystem::path> BsdfFileOf(const std::string& bsdfPath, const std::string& dbPath) {
  const std::filesystem::path file = StoredFileOf(bsdfPath, dbPath);
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

// Whether two files hold the same bytes.
bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::file_size(a, ec) != std::filesystem::file_size(b, ec) || ec) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// A row's values as text, but for the key column and the timestamp: the order in which two
// sets of rows are compared.
std::string RowText(const Row& row, const std::string& key) {
  std::string text;
  for (const auto& [name, value] : row) {
    if (name == key || EqualsNoCase(name, "timestamp")) continue;
    text += name + '=' + (value.IsNull() ? std::string("\x01") : value.AsString()) + '\x1f';
  }
  return text;
}

// Whether two sets of rows hold the same rows in any order, compared but for the key column and
// the timestamp.
bool SameRows(std::vector<Row> a, std::vector<Row> b, const std::string& key) {
  if (a.size() != b.size()) return false;
  const auto byText = [&](const Row& x, const Row& y) { return RowText(x, key) < RowText(y, key); };
  std::sort(a.begin(), a.end(), byText);
  std::sort(b.begin(), b.end(), byText);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (std::size_t c = 0; c < a[i].size(); ++c) {
      const auto& [name, value] = a[i][c];
      if (name != b[i][c].first) return false;
      if (name == key || EqualsNoCase(name, "timestamp")) continue;
      if (!(value == b[i][c].second)) return false;
    }
  }
  return true;
}

// Adds row to table; empty texts are stored as Null.
void WriteRow(DaoDatabase& db, const std::string& table, const Row& row) {
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM [" + table + "] WHERE 1=0");
  rs.AddNew();
  for (const auto& [name, value] : row) {
    const int index = rs.GetFieldIndex(name);
    if (index < 0 || rs.GetFieldInfo(index).autoIncrement) continue;
    const bool emptyText = !value.IsNull() && !value.IsNumeric() && value.AsString().empty();
    rs.SetFieldValue(name, emptyText ? DaoVariant() : value);
  }
  rs.Update();
}

void Delete(DaoDatabase& db, const std::string& table, const std::string& where) {
  if (db.HasTable(table)) db.Execute("DELETE FROM [" + table + "] WHERE " + where, fenrik::dao::dbFailOnError);
}

bool Exists(DaoDatabase& db, const std::string& table, const std::string& where) {
  return db.HasTable(table) && ReadRow(db, table, where).has_value();
}

std::int32_t MaxID(DaoDatabase& db, const std::string& table) {
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT MAX([ID]) FROM [" + table + "]");
  return rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? 0 : std::max<std::int32_t>(0, rs.GetFieldValue(0).AsLong());
}

// The ID-keyed detail rows and the parent-keyed child rows of each library's record.
const std::vector<std::string>& DetailTables(int type, std::int32_t) {
  static const std::map<int, std::vector<std::string>> tables = {
      {kLibWindow, {"WindowDeflectionResults"}},
      {kLibGlzSys, {"DeflectionInput", "DeflectionInputPressureTemp", "GlzSysDeflectionResults"}},
      {kLibShadingLayer, {"VenetianBlinds", "WovenShades", "FrittedGlass", "PerforatedScreens"}},
      {kLibFrame, {"FrameKaldeResults"}},
      {kLibDivider, {"DividerKaldeResults"}},
  };
  static const std::vector<std::string> none;
  const auto it = tables.find(type);
  return it == tables.end() ? none : it->second;
}

const std::vector<std::string>& ChildTables(int type) {
  static const std::map<int, std::vector<std::string>> tables = {
      {kLibWindow, {"GlzSysList", "DividerList", "FrameList"}},
      {kLibGlzSys,
       {"GlassList", "ShadeList", "GapList", "GlassListDeflectionResults", "DeflectionLayerResults",
        "DeflectionGapResults", "DeflectionInputMeasuredDeflection"}},
      {kLibGap, {"GapMixtures"}},
      {kLibEnvCond, {"Conditions"}},
  };
  static const std::vector<std::string> none;
  const auto it = tables.find(type);
  return it == tables.end() ? none : it->second;
}

// Removes a target record with its detail and child rows (and, for glass and shade material,
// its optical data) before it is written again.
void DeleteTargetRecord(DaoDatabase& db, int type, std::int32_t id) {
  const std::string table = LibraryMainTable(type);
  Delete(db, table, "[ID]=" + Id(id));
  for (const auto& t : DetailTables(type, id)) Delete(db, t, "[ID]=" + Id(id));
  for (const auto& t : ChildTables(type)) Delete(db, t, "[ParentID]=" + Id(id));
  if ((type == kLibGlass || type == kLibShadeMaterial) && !OpticalDataIDUsedElsewhere(db, table, id)) {
    for (const Row& gp : ReadRows(db, "GlazingProperties", "[NFRC_ID]=" + Id(id)))
      Delete(db, "SpectralData", "[GlazingID]=" + Id(Long(gp, "GlazingID")));
    Delete(db, "GlazingProperties", "[NFRC_ID]=" + Id(id));
  }
}

// The rows of a record whose children the copy writes anew.
void DeleteTargetChildren(DaoDatabase& db, int type, std::int32_t id) {
  for (const auto& t : DetailTables(type, id)) Delete(db, t, "[ID]=" + Id(id));
  for (const auto& t : ChildTables(type)) Delete(db, t, "[ParentID]=" + Id(id));
  if (HasStates(type)) Delete(db, LibraryMainTable(type), "[ID]=" + Id(id) + " AND [ChromicsIndex]<>0");
}

std::string TypeName(int type) {
  const std::string name = LibraryName(type);
  return name.empty() ? "Record" : name;
}

std::string Folder(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::map<int, ResultClearer>& ResultClearers() {
  static std::map<int, ResultClearer> clearers;
  return clearers;
}

constexpr std::int32_t kOutOfDate = 0x10;

// Whether the results of row (id, state) of a library are out of date: its stored bit, or, for a
// glazing system or a window, a record it was calculated from that changed since.
bool ResultsOutOfDate(DaoDatabase& db, int type, std::int32_t id, std::int32_t state, std::int32_t status) {
  if (status & kOutOfDate) return true;
  if (type == kLibGlzSys) return !resultcurrency::IsCurrent(db, resultcurrency::ResultTable::GlazingSystem, id, state);
  if (type == kLibWindow) return !resultcurrency::IsCurrent(db, resultcurrency::ResultTable::Window, id, state);
  return false;
}

// Whether the optical data of glass id have chromogenic state rows.
bool HasChromogenicStates(DaoDatabase& db, std::int32_t id) {
  const auto gp = ReadRow(db, "GlazingProperties", "[NFRC_ID]=" + Id(id));
  return gp && Exists(db, "Chromogenics", "[ParentID]=" + Id(Long(*gp, "GlazingID")));
}

// The glass record of the chromogenic product that the base layers of glazing system id stand
// for, found as the calculation finds it; -1 when the system has none. After a calculation of a
// product whose state 0 is a glass of its own, the base layer row names that state's glass.
std::int32_t ChromogenicProductGlass(DaoDatabase& db, std::int32_t id, std::int32_t layers) {
  std::vector<LayerGlazingProduct> products(static_cast<std::size_t>(std::clamp(layers, 0, 100)));
  for (const Row& row : ReadRows(db, "GlassList", "[ParentID]=" + Id(id) + " AND [ChromicsIndex]=0")) {
    const std::int32_t position = Long(row, "Index") - 1;
    if (position < 0 || position >= static_cast<std::int32_t>(products.size()) || Long(row, "ShadeFlag") != 0) continue;
    const std::int32_t glass = Long(row, "ID", -1);
    if (!Exists(db, "Glass", "[ID]=" + Id(glass))) continue;
    const auto gp = ReadRow(db, "GlazingProperties", "[NFRC_ID]=" + Id(glass));
    if (!gp) continue;
    products[static_cast<std::size_t>(position)] = {Long(*gp, "GlazingID"), Long(*gp, "GlazingTypeID", 1)};
  }
  ReadStateLayerProducts(&db, id, products);
  const ChromogenicLayerFound found = FindChromogenicLayerOf(&db, products);
  if (found.count == 0) return -1;
  const auto product = ReadRow(db, "GlazingProperties", "[GlazingID]=" + Id(found.productID));
  if (!product) return -1;
  const std::int32_t glass = Long(*product, "NFRC_ID", -1);
  return Exists(db, "Glass", "[ID]=" + Id(glass)) ? glass : -1;
}

}  // namespace

struct RecordCopier::Maps {
  std::map<std::int32_t, std::int32_t> glzSys, divider, frame, glass, shading, gap;
};

// Rows below a record as a copy writes them: its child rows (keyed by ParentID), its detail rows
// or its other chromogenic states (keyed by ID), their references set to the target's records.
struct RecordCopier::ChildRows {
  std::string table;
  std::string key;
  std::string where;    // more of the condition that selects the record's rows
  bool states = false;  // rows of the record's own table, whose stale results arrive cleared
  std::vector<Row> rows;
};

bool RecordCopier::SameChildren(const std::vector<ChildRows>& children, std::int32_t heldID) {
  for (const ChildRows& set : children)
    if (!SameRows(set.rows, ReadRows(m_dst, set.table, "[" + set.key + "]=" + Id(heldID) + set.where), set.key))
      return false;
  return true;
}

// The name a copied model file takes in the target, as the record stores it: its stored name,
// where the target holds no file there or one of the same bytes, else the first free name
// "<name>-2", "<name>-3"... beside it; empty when none is free.
std::string RecordCopier::ModelFileNameInTarget(const std::string& stored, const std::filesystem::path& file) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path srcFolder = fs::weakly_canonical(fs::path(Folder(m_srcPath)), ec);
  const fs::path rel = file.lexically_relative(srcFolder);
  // A path inside the source's folder is stored relative to the target's.
  std::string name = stored;
  std::string probe = stored;
  std::replace(probe.begin(), probe.end(), '\\', '/');
  if (fs::path(probe).is_absolute()) {
    name = rel.generic_string();
    std::replace(name.begin(), name.end(), '/', '\\');
  }
  const std::size_t cut = name.find_last_of("/\\");
  const std::string folderPart = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
  const fs::path place = StoredFileOf(name, m_dstPath);
  const auto usable = [&](const fs::path& p) { return !fs::exists(p, ec) || SameBytes(p, file); };
  if (usable(place)) return name;
  const std::string stem = file.stem().string(), extension = file.extension().string();
  for (int n = 2; n < 1000; ++n) {
    const std::string candidate = stem + "-" + std::to_string(n) + extension;
    if (usable(place.parent_path() / candidate)) return folderPart + candidate;
  }
  return {};
}

// Copies a model file to the place its stored name gives beside the target; the problem, or ""
// when it is there.
std::string RecordCopier::CopyModelFile(const std::filesystem::path& file, const std::string& stored) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = StoredFileOf(stored, m_dstPath);
  if (target.empty()) return "it has no name";
  fs::create_directories(target.parent_path(), ec);
  // Only a regular file (or none) of the name is replaced, never a device or a pipe.
  if (const std::string problem = OutputFileProblem(target.string()); !problem.empty())
    return target.string() + ": " + problem;
  fs::copy_file(file, OutputFileTarget(target.string()), fs::copy_options::overwrite_existing, ec);
  return ec ? "copying " + file.string() + " to " + target.string() + " failed: " + ec.message() : std::string();
}

RecordCopier::RecordCopier(DaoDatabase& source, DaoDatabase& target, std::string sourcePath, std::string targetPath,
                           bool avoidDuplicates, CopyQuestions questions)
    : m_src(source),
      m_dst(target),
      m_srcPath(std::move(sourcePath)),
      m_dstPath(std::move(targetPath)),
      m_avoidDuplicates(avoidDuplicates),
      m_questions(std::move(questions)) {
  std::error_code ec;
  m_sameDatabase = &source == &target || std::filesystem::equivalent(m_srcPath, m_dstPath, ec);
  if (!m_questions.askOverwrite)
    m_questions.askOverwrite = [](const std::string& q) { return AskYesNo(q, true, true); };
  if (!m_questions.askNewID)
    m_questions.askNewID = [](int, const std::string&, std::int32_t proposed) { return proposed; };
}

std::int32_t RecordCopier::CopyLibraryRecord(int type, std::int32_t srcID) {
  Maps maps;
  return Copy(type, srcID, maps);
}

int RecordCopier::CopyRecords(int type, const std::vector<std::int32_t>& ids, const std::string& caption) {
  int copied = 0;
  // Each record is copied in one transaction, with every row it is built from (a glass's
  // spectral data may hold tens of thousands).
  const fenrik::dao::LockLimitForRun wholeRecords;
  // More than one record: the shared progress window shows which one and how many are left,
  // and its Cancel stops the run before the next record (each record is whole or absent).
  ProgressDlg* progress = ids.size() > 1 ? theProgressDlg : nullptr;
  if (progress) {
    const std::string title = caption.empty() ? "Exporting " + TypeName(type) + " records..." : caption;
    progress->Start(title, 0, static_cast<int>(ids.size()));
    progress->SetLine1(title);
    progress->ShowCancelButton(true);
  }
  struct HideProgress {
    ProgressDlg* p;
    ~HideProgress() {
      if (p) {
        p->SetLine4("");
        p->Hide();
      }
    }
  } hide{progress};
  std::size_t done = 0;
  for (std::int32_t id : ids) {
    if (progress) {
      progress->SetLine4("ID = " + Id(id) + "   (" + std::to_string(ids.size() - done) + " left)");
      PumpMessages();
      if (progress->IsCancelled()) break;
    }
    ++done;
    m_why.clear();
    m_cancelled = m_said = false;
    m_dst.BeginTrans();
    bool failed = false;
    const std::size_t gapsBefore = m_written[kLibGap].size();
    try {
      if (CopyLibraryRecord(type, id) >= 0) {
        // The gas properties listed beside the gaps go with the gaps the record brought.
        if (m_written[kLibGap].size() != gapsBefore)
          RebuildGapPropertiesTable(&m_dst);
        m_dst.CommitTrans();
        ++copied;
      } else {
        m_dst.Rollback();
        failed = true;
      }
    } catch (...) {
      m_dst.Rollback();
      throw;
    }
    // A record left out is named with what stopped it, unless the user did or a message said so.
    if (failed && !m_cancelled && !m_said) {
      const std::string name = RecordExists(m_src, type, id) ? GetName(m_src, type, id) : std::string();
      ShowMessage(TypeName(type) + " " + Id(id) + (name.empty() ? "" : " \"" + name + "\"") + " was not copied to " +
                  m_dstPath + ": " + (m_why.empty() ? "it could not be copied whole" : m_why) + ".");
    }
    if (progress) progress->SetPos(static_cast<int>(done));
  }
  return copied;
}

// The pillar of a vacuum gap: an identical one of the target, else a copy under its own ID
// when that is free, else under the largest ID + 1 (another gap's pillar stays as it is).
std::int32_t RecordCopier::CopyPillar(std::int32_t srcPillar) {
  auto row = ReadRow(m_src, "VacuumGapPillar", "[ID]=" + Id(srcPillar));
  if (!row) return -1;
  for (const Row& existing : ReadRows(m_dst, "VacuumGapPillar", "[ID]=" + Id(srcPillar)))
    if (SameContent(existing, *row)) return srcPillar;
  for (const Row& existing : ReadRows(m_dst, "VacuumGapPillar", "[ID]>=0"))
    if (SameContent(existing, *row)) return Long(existing, "ID");
  const std::int32_t to = Exists(m_dst, "VacuumGapPillar", "[ID]=" + Id(srcPillar))
                              ? MaxID(m_dst, "VacuumGapPillar") + 1
                              : srcPillar;
  Set(*row, "ID", DaoVariant(to));
  WriteRow(m_dst, "VacuumGapPillar", *row);
  return to;
}

// The edge-correlation rows (table FrameEdge keyed by ID, DividerEdge by EdgeCorrelation) a
// frame or divider refers to, so that it calculates in the target as in the source: the same
// key when the target holds the same rows under it or nothing under it (then they are copied),
// else the key of identical rows of the target, else a new key (largest + 1) for a copy.
std::int32_t RecordCopier::CopyEdgeCorrelation(const std::string& table, const std::string& keyColumn,
                                               std::int32_t key) {
  if (key <= 0 || !m_src.HasTable(table) || !m_dst.HasTable(table)) return key;
  const auto order = " ORDER BY [" + keyColumn + "], [ID]";
  const std::vector<Row> rows = ReadRows(m_src, table, "[" + keyColumn + "]=" + Id(key) + order);
  if (rows.empty()) return key;
  // The rows of one key as they compare: every column but the row ID, the key and the stamp.
  auto content = [&](const std::vector<Row>& set) {
    std::vector<Row> out;
    for (Row r : set) {
      r.erase(std::remove_if(r.begin(), r.end(),
                             [&](const auto& c) {
                               return c.first == "ID" || c.first == keyColumn || EqualsNoCase(c.first, "timestamp");
                             }),
              r.end());
      out.push_back(std::move(r));
    }
    return out;
  };
  auto same = [&](const std::vector<Row>& a, const std::vector<Row>& b) {
    const auto x = content(a), y = content(b);
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (x[i] != y[i]) return false;
    return true;
  };
  const std::vector<Row> held = ReadRows(m_dst, table, "[" + keyColumn + "]=" + Id(key) + order);
  std::int32_t to = key;
  if (!held.empty()) {
    if (same(rows, held)) return key;
    std::map<std::int32_t, std::vector<Row>> byKey;
    for (Row r : ReadRows(m_dst, table, "[" + keyColumn + "]>0" + order)) byKey[Long(r, keyColumn)].push_back(r);
    for (const auto& [k, set] : byKey)
      if (same(rows, set)) return k;
    to = byKey.empty() ? 1 : byKey.rbegin()->first + 1;
  }
  std::int32_t nextRowID = keyColumn == "ID" ? to : MaxID(m_dst, table) + 1;
  for (Row r : rows) {
    Set(r, keyColumn, DaoVariant(to));
    if (keyColumn != "ID") Set(r, "ID", DaoVariant(nextRowID++));
    WriteRow(m_dst, table, r);
  }
  return to;
}

// A new ID for a record of table whose own ID is taken: free in the target and never one of the
// source's IDs, which the records this run has still to place may take as they are. The largest
// ID of both + 1, or, past the largest ID a record may have, the smallest ID neither holds.
std::int32_t RecordCopier::ProposedNewID(const std::string& table) {
  const std::int64_t above =
      static_cast<std::int64_t>(std::max(MaxID(m_dst, table), m_src.HasTable(table) ? MaxID(m_src, table) : 0)) + 1;
  if (above <= CF5DaoRecordset::kLargestRecordID) return static_cast<std::int32_t>(above);
  std::set<std::int32_t> taken;
  for (DaoDatabase* db : {&m_dst, &m_src}) {
    if (!db->HasTable(table)) continue;
    DaoRecordset rs(db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT [ID] FROM [" + table + "] WHERE [ID] > 0");
    for (; !rs.IsEOF(); rs.MoveNext())
      if (!rs.GetFieldValue(0).IsNull()) taken.insert(rs.GetFieldValue(0).AsLong());
  }
  std::int32_t id = 1;
  for (const std::int32_t t : taken) {
    if (t != id) break;
    ++id;
  }
  return id;
}

std::int32_t RecordCopier::CopyRecordRow(int type, std::int32_t srcID,
                                       const std::vector<std::pair<std::string, fenrik::dao::DaoVariant>>& overrides,
                                       bool stopOnChromogenic) {
  const std::string table = LibraryMainTable(type);
  auto src = ReadRow(m_src, table, KeyWhere(type, srcID));
  if (!src) return Fail("it is not in " + m_srcPath);
  for (const auto& [name, value] : overrides) Set(*src, name, value);
  const bool optical = type == kLibGlass || type == kLibShadeMaterial;
  // A chromogenic glass the target held before this run is not replaced: its states may be
  // shared with the target's other records. The same product under the same ID (its row, its
  // optical data and its states unchanged, as an export imported back holds it) is reused.
  if (type == kLibGlass && stopOnChromogenic && IsChromogenic(m_src, srcID) &&
      Exists(m_dst, table, KeyWhere(type, srcID)) && !SameChromogenicProduct(*src, srcID)) {
    ShowMessage("Export/Import has stopped because chromogenic Glass Record " + Id(srcID) + " already exists in " +
                m_dstPath + ".");
    m_said = true;
    return -1;
  }
  // The same row: the same content, or for a record given by a file (a BSDF shading layer, a
  // modelled frame or divider) the same content but for a path to a file of the same bytes (the
  // copy would name its own copy of the file).
  const auto sameRow = [&](const Row& held) {
    if (SameContent(held, *src)) return true;
    if (!m_rowBsdfFile) return false;
    Row alt = *src;
    const DaoVariant heldPath = Value(held, m_rowFileColumn);
    Set(alt, m_rowFileColumn, heldPath);
    if (!SameContent(held, alt)) return false;
    const auto heldFile = BsdfFileOf(heldPath.IsNull() ? std::string() : heldPath.AsString(), m_dstPath);
    return heldFile && SameBytes(*heldFile, *m_rowBsdfFile);
  };
  // The same record: the same row, built from the same records (the rows below it, their
  // references as the target holds them) and, for a glass or shade material given by spectral
  // data, the same optical data.
  const auto same = [&](const Row& held) {
    if (!sameRow(held)) return false;
    const std::int32_t heldID = Long(held, "ID", -1);
    if (m_rowChildren && !SameChildren(*m_rowChildren, heldID)) return false;
    if (optical && Long(*src, "SpectralData") != 0 && !(m_sameDatabase && heldID == srcID) &&
        !SameOpticalData(srcID, heldID, AcceptanceOf(type, *src, srcID)))
      return false;
    return true;
  };
  if (m_avoidDuplicates) {
    for (const Row& row : ReadRows(m_dst, table, HasStates(type) ? "[ChromicsIndex]=0" : "1=1"))
      if (same(row) && Long(row, "ID", -1) >= 0) return Long(row, "ID");
  }
  std::int32_t id = srcID;
  for (;;) {
    const auto existing = ReadRow(m_dst, table, KeyWhere(type, id));
    // A glass or shade material never takes an ID the other table holds: they share optical data.
    const bool otherTable = optical && OpticalDataIDUsedElsewhere(m_dst, table, id);
    if (!existing && !otherTable) {
      Row row = *src;
      const bool stale = (Long(row, "Status") & kOutOfDate) != 0;
      Set(row, "ID", DaoVariant(id));
      WriteRow(m_dst, table, row);
      m_written[type].insert(id);
      // Results that were out of date in the source arrive cleared.
      if (stale) ClearStaleResults(type, id, 0);
      return id;
    }
    if (existing && !otherTable && same(*existing)) return id;
    int answer = 0;
    // Never overwritten: a protected record, the source record itself, another table's ID, a
    // record this run has written (another record of the same import, such as a state glass).
    const bool isProtected = existing && (Long(*existing, "Status") & kProtected) && Long(*existing, "Status") >= 0;
    const bool ownSource = m_sameDatabase && id == srcID;
    const bool writtenByThisRun = existing && m_written[type].count(id) > 0;
    if (existing && !isProtected && !ownSource && !otherTable && !writtenByThisRun)
      answer = m_questions.askOverwrite(TypeName(type) + " Record " + Id(id) + " already exists in " + m_dstPath +
                                        ".  Do you want to overwrite it with the current record?");
    if (answer < 0) {
      m_cancelled = true;
      return -1;
    }
    if (answer == 1) {
      DeleteTargetRecord(m_dst, type, id);
      continue;
    }
    std::int32_t proposed = ProposedNewID(table);
    if (optical) proposed = FreeOpticalDataID(m_dst, proposed);
    const std::int32_t chosen = m_questions.askNewID(
        type, "Enter a new ID for the " + TypeName(type) + " record in " +
                  (m_intoOpenLibrary ? std::string("this library:") : std::string("the export database:")),
        proposed);
    if (chosen < 0) {
      m_cancelled = true;
      return -1;
    }
    id = chosen;
  }
}

// A record this run has copied already is taken as it was written (its copy may differ from the
// source by the results it left out); any other is copied with its tree.
std::int32_t RecordCopier::Copy(int type, std::int32_t srcID, Maps& maps) {
  if (const auto done = RecordOfThisRun(type, srcID)) return *done;
  const std::int32_t to = CopyTree(type, srcID, maps);
  if (to >= 0) m_run[type][srcID] = to;
  return to;
}

std::int32_t RecordCopier::CopyTree(int type, std::int32_t srcID, Maps& maps) {
  const std::string table = LibraryMainTable(type);
  const auto srcRow = ReadRow(m_src, table, KeyWhere(type, srcID));
  if (!srcRow) return Fail("it is not in " + m_srcPath);
  Row overrides;
  if (type == kLibGap && Long(*srcRow, "Vacuum") != 0 && Long(*srcRow, "PillarID") > 0) {
    const std::int32_t pillar = CopyPillar(Long(*srcRow, "PillarID"));
    if (pillar < 0) return Fail("its pillar " + Id(Long(*srcRow, "PillarID")) + " is not in " + m_srcPath);
    overrides.emplace_back("PillarID", DaoVariant(pillar));
  }
  if ((type == kLibFrame || type == kLibDivider) && Long(*srcRow, "EdgeCorrelation") > 0) {
    const std::int32_t key = Long(*srcRow, "EdgeCorrelation");
    const std::int32_t to = type == kLibFrame ? CopyEdgeCorrelation("FrameEdge", "ID", key)
                                              : CopyEdgeCorrelation("DividerEdge", "EdgeCorrelation", key);
    if (to != key) overrides.emplace_back("EdgeCorrelation", DaoVariant(to));
  }
  // The gases a mixture mixes go with it as referenced records (placed, reused and asked about
  // like a system's gaps), so that its GapMixtures rows name the gases as the target holds them.
  // A pure gas's rows (it mixes nothing) are written as they stand.
  std::map<std::int32_t, std::int32_t> mixedGases;
  if (type == kLibGap && (Long(*srcRow, "nGasses") > 0 || Long(*srcRow, "Vacuum") != 0)) {
    for (const Row& row : ReadRows(m_src, "GapMixtures", "[ParentID]=" + Id(srcID))) {
      const std::int32_t gas = Long(row, "GapID", -1);
      if (mixedGases.count(gas)) continue;
      if (gas == srcID) return Fail("it mixes itself");
      Maps nested;
      const std::int32_t to = Copy(kLibGap, gas, nested);
      if (to < 0) return FailedReference(kLibGap, gas);
      mixedGases[gas] = to;
    }
  }
  // The references of the row itself are settled first, so that an identical record of the
  // target is recognised also when a referenced record took another ID there.
  // The conditions and a shading layer's material are not required: a failed copy leaves its
  // reference and no reason behind.
  const std::string why = m_why;
  if (HasStates(type)) {
    Maps nested;
    overrides.emplace_back("EnvConditions", DaoVariant(Copy(kLibEnvCond, Long(*srcRow, "EnvConditions", -1), nested)));
  }
  // The file a shading layer is given by goes with it: a BSDF file (type 2) or a KALDE model
  // file (type 7), which also has its material.
  std::optional<std::filesystem::path> bsdfFile;
  const std::int32_t layerType = type == kLibShadingLayer ? Long(*srcRow, "Type", -1) : -1;
  if (layerType == 2 || layerType == 7) {
    bsdfFile = BsdfSourceFile(Value(*srcRow, "BSDFPath").IsNull() ? "" : Value(*srcRow, "BSDFPath").AsString(),
                              layerType == 7 ? ".kldx" : ".xml");
    if (bsdfFile) overrides.emplace_back("BSDFPath", DaoVariant(".\\XML\\" + bsdfFile->filename().string()));
  }
  if (type == kLibShadingLayer && layerType != 2) {
    Maps nested;
    const std::int32_t material = Copy(kLibShadeMaterial, Long(*srcRow, "ShadeMaterialID", -1), nested);
    if (material >= 0) overrides.emplace_back("ShadeMaterialID", DaoVariant(material));
  }
  // The model file of a modelled frame or divider goes with it, beside the target under the
  // same relative name; when the target holds another file of that name, under a free name
  // beside it (the target's own records keep theirs).
  std::optional<std::filesystem::path> modelFile;
  std::string modelName;
  if ((type == kLibFrame || type == kLibDivider) && !Value(*srcRow, "Filename").IsNull()) {
    const std::string stored = Value(*srcRow, "Filename").AsString();
    modelFile = BsdfSourceFile(stored, std::filesystem::path(stored).extension().string().empty()
                                           ? ".kld"
                                           : std::filesystem::path(stored).extension().string());
    if (modelFile) {
      modelName = ModelFileNameInTarget(stored, *modelFile);
      if (modelName.empty()) return Fail("its model file " + modelFile->string() + " has no free name beside " + m_dstPath);
      if (modelName != stored) overrides.emplace_back("Filename", DaoVariant(modelName));
    }
  }
  m_why = why;

  // The rows below the record, their references settled in the target first: a target record
  // is the same only when these rows are the same too (a system whose glass came in under
  // another ID is not the target's system of the same row).
  const std::string parentWhere = "[ParentID]=" + Id(srcID);
  std::vector<ChildRows> children;
  auto child = [&](const std::string& childTable, const std::string& key, const std::string& extra = "") -> ChildRows& {
    children.push_back({childTable, key, extra, false, {}});
    return children.back();
  };
  // A referenced record through the call's map.
  auto mapped = [&](std::map<std::int32_t, std::int32_t>& map, int refType, std::int32_t ref) {
    const auto it = map.find(ref);
    if (it != map.end()) return it->second;
    Maps nested;
    const std::int32_t to = Copy(refType, ref, nested);
    if (to >= 0) map[ref] = to;
    else FailedReference(refType, ref);
    return to;
  };
  // The ID-keyed detail row of the record; false when the source has none.
  auto detail = [&](const std::string& detailTable) {
    auto row = ReadRow(m_src, detailTable, "[ID]=" + Id(srcID));
    ChildRows& set = child(detailTable, "ID");
    if (!row) return false;
    set.rows.push_back(std::move(*row));
    return true;
  };
  auto rowsAsTheyAre = [&](const std::string& childTable) {
    child(childTable, "ParentID").rows = ReadRows(m_src, childTable, parentWhere);
  };
  // The other chromogenic states of a window or a glazing system: rows of its own table.
  auto states = [&] {
    ChildRows& set = child(table, "ID", " AND [ChromicsIndex]<>0");
    set.states = true;
    set.rows = ReadRows(m_src, table, "[ID]=" + Id(srcID) + " AND [ChromicsIndex]<>0");
  };

  switch (type) {
    case kLibWindow: {
      bool deflection = false;
      std::vector<Row> lites, dividers, frames;
      for (Row row : ReadRows(m_src, "GlzSysList", parentWhere + " ORDER BY [Index], [ChromicsIndex]")) {
        const std::int32_t gid = Long(row, "GlzSysID", -1);
        // The switching state's row of the chromogenic lite names no glazing system (-1): its
        // results are interpolated between the states' rows, and it is written as it is.
        if (Long(row, "ChromicsIndex") == -1 && gid == -1) {
          lites.push_back(std::move(row));
          continue;
        }
        if (!deflection) {
          const auto g = ReadRow(m_src, "GlzSys", KeyWhere(kLibGlzSys, gid));
          deflection = g && (Long(*g, "ModelOptions") & 1);
        }
        const std::int32_t to = mapped(maps.glzSys, kLibGlzSys, gid);
        if (to < 0) return -1;
        Set(row, "GlzSysID", DaoVariant(to));
        lites.push_back(std::move(row));
      }
      for (Row row : ReadRows(m_src, "DividerList", parentWhere)) {
        if (Long(row, "NHorizontal") != 0 || Long(row, "NVertical") != 0) {
          const std::int32_t ref = mapped(maps.divider, kLibDivider, Long(row, "DividerID", -1));
          if (ref < 0) return -1;
          Set(row, "DividerID", DaoVariant(ref));
        }
        dividers.push_back(std::move(row));
      }
      for (Row row : ReadRows(m_src, "FrameList", parentWhere)) {
        const std::int32_t to = mapped(maps.frame, kLibFrame, Long(row, "FrameID", -1));
        if (to < 0) return -1;
        Set(row, "FrameID", DaoVariant(to));
        frames.push_back(std::move(row));
      }
      child("GlzSysList", "ParentID").rows = std::move(lites);
      child("DividerList", "ParentID").rows = std::move(dividers);
      child("FrameList", "ParentID").rows = std::move(frames);
      if (deflection && !detail("WindowDeflectionResults"))
        return Fail("its glazing system models deflection, and its WindowDeflectionResults row is missing");
      states();
      break;
    }
    case kLibGlzSys: {
      const bool deflection = Long(*srcRow, "ModelOptions") & 1;
      if (deflection) {
        const auto input = ReadRow(m_src, "DeflectionInput", "[ID]=" + Id(srcID));
        if (!input || !detail("DeflectionInput")) return Fail("it models deflection without its DeflectionInput row");
        if (Long(*input, "InputType") == 0 && !detail("DeflectionInputPressureTemp"))
          return Fail("it models deflection without its DeflectionInputPressureTemp row");
        if (!detail("GlzSysDeflectionResults"))
          return Fail("it models deflection without its GlzSysDeflectionResults row");
      }
      // The chromogenic product the layers stand for goes with them, with its state rows and
      // every state glass, also when no layer row names it; first, so that a layer row naming a
      // state glass (every state row, and the base row once state 0 was calculated) takes that
      // glass as the states took it: asked about and renumbered like any state, whether or not
      // the system was calculated.
      if (const std::int32_t product = ChromogenicProductGlass(m_src, srcID, Long(*srcRow, "NLayers")); product >= 0)
        if (mapped(maps.glass, kLibGlass, product) < 0) return -1;
      const auto shadeRows = ReadRows(m_src, "ShadeList", parentWhere);
      std::vector<Row> layers, shades, gaps;
      for (Row row : ReadRows(m_src, "GlassList", parentWhere + " ORDER BY [Index], [ChromicsIndex]")) {
        const std::int32_t index = Long(row, "Index");
        if (Long(row, "ShadeFlag") != 0) {
          const Row* shade = nullptr;
          for (const Row& s : shadeRows)
            if (Long(s, "Index") == index) shade = &s;
          if (!shade) return Fail("its layer " + Id(index) + " is a shading layer without its ShadeList row");
          const std::int32_t to = mapped(maps.shading, kLibShadingLayer, Long(*shade, "ID", -1));
          if (to < 0) return -1;
          if (Long(row, "ChromicsIndex") == 0) {
            Row s = *shade;
            Set(s, "ID", DaoVariant(to));
            shades.push_back(std::move(s));
          }
        } else {
          const std::int32_t to = mapped(maps.glass, kLibGlass, Long(row, "ID", -1));
          if (to < 0) return -1;
          Set(row, "ID", DaoVariant(to));
        }
        layers.push_back(std::move(row));
      }
      for (Row row : ReadRows(m_src, "GapList", parentWhere)) {
        const std::int32_t to = mapped(maps.gap, kLibGap, Long(row, "ID", -1));
        if (to < 0) return -1;
        Set(row, "ID", DaoVariant(to));
        gaps.push_back(std::move(row));
      }
      child("GlassList", "ParentID").rows = std::move(layers);
      child("ShadeList", "ParentID").rows = std::move(shades);
      child("GapList", "ParentID").rows = std::move(gaps);
      if (deflection)
        for (const char* t : {"GlassListDeflectionResults", "DeflectionLayerResults", "DeflectionGapResults",
                              "DeflectionInputMeasuredDeflection"})
          rowsAsTheyAre(t);
      states();
      break;
    }
    case kLibGap: {
      std::vector<Row> rows;
      for (Row row : ReadRows(m_src, "GapMixtures", parentWhere)) {
        const auto gas = mixedGases.find(Long(row, "GapID", -1));
        if (gas != mixedGases.end()) Set(row, "GapID", DaoVariant(gas->second));
        rows.push_back(std::move(row));
      }
      child("GapMixtures", "ParentID").rows = std::move(rows);
      break;
    }
    case kLibEnvCond:
      rowsAsTheyAre("Conditions");
      break;
    case kLibFrame:
    case kLibDivider:
      // The condensation-resistance results computed from the model file.
      detail(type == kLibFrame ? "FrameKaldeResults" : "DividerKaldeResults");
      break;
    case kLibShadingLayer: {
      const char* device = layerType == 0 || layerType == 5 ? "VenetianBlinds"
                           : layerType == 3                 ? "WovenShades"
                           : layerType == 6                 ? "PerforatedScreens"
                                                            : nullptr;
      if (device && !detail(device)) return Fail(std::string("its ") + device + " row is missing");
      if (layerType == 4) {
        auto frit = ReadRow(m_src, "FrittedGlass", "[ID]=" + Id(srcID));
        if (!frit) return Fail("its FrittedGlass row is missing");
        for (const char* column : {"SubstrateID", "FritSpecularID", "FritDiffuseID"}) {
          const std::int32_t g = Long(*frit, column, -1);
          if (g < 0) continue;
          const std::int32_t to = mapped(maps.glass, kLibGlass, g);
          if (to < 0) return -1;
          Set(*frit, column, DaoVariant(to));
        }
        child("FrittedGlass", "ID").rows.push_back(std::move(*frit));
      }
      break;
    }
    default:
      break;
  }

  m_rowBsdfFile = bsdfFile ? bsdfFile : modelFile;
  m_rowFileColumn = bsdfFile ? "BSDFPath" : "Filename";
  m_rowChildren = &children;
  const std::int32_t dstID = CopyRecordRow(type, srcID, overrides);
  m_rowBsdfFile.reset();
  m_rowChildren = nullptr;
  if (dstID < 0) return -1;
  // A reused record that names a file of the same bytes keeps its own; only a row written with
  // the copy's path gets the file beside the target.
  bool ownBsdfFile = false;
  if (bsdfFile) {
    const auto written = ReadRow(m_dst, "ShadingLayer", "[ID]=" + Id(dstID));
    ownBsdfFile = written && Value(*written, "BSDFPath") == DaoVariant(".\\XML\\" + bsdfFile->filename().string());
  }
  if (ownBsdfFile && !CopyBsdfFile(*bsdfFile)) {
    DaoRecordset rs(&m_dst);
    rs.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM [ShadingLayer] WHERE [ID]=" + Id(dstID));
    if (!rs.IsEOF()) {
      rs.Edit();
      rs.SetFieldValue("BSDFPath", Value(*srcRow, "BSDFPath"));
      rs.Update();
    }
  }
  // The model file the written (or reused) row names, when the target lacks it.
  if (modelFile) {
    const auto written = ReadRow(m_dst, table, "[ID]=" + Id(dstID));
    const DaoVariant name = written ? Value(*written, "Filename") : DaoVariant();
    const auto held = BsdfFileOf(name.IsNull() ? std::string() : name.AsString(), m_dstPath);
    if (!held) {
      const std::string problem = CopyModelFile(*modelFile, name.IsNull() ? modelName : name.AsString());
      if (!problem.empty()) return Fail("its model file could not be copied: " + problem);
    }
  }
  // The record itself, reused in its own database: nothing more to write.
  if (m_sameDatabase && dstID == srcID) return dstID;
  // The rows below the record are written anew, also under a reused identical record.
  DeleteTargetChildren(m_dst, type, dstID);
  for (const ChildRows& set : children)
    for (Row row : set.rows) {
      Set(row, set.key, DaoVariant(dstID));
      WriteRow(m_dst, set.table, row);
      if (set.states && (Long(row, "Status") & kOutOfDate)) ClearStaleResults(type, dstID, Long(row, "ChromicsIndex"));
    }
  if (type == kLibGlass || type == kLibShadeMaterial) {
    // Known before its states are copied, which may name it again.
    m_run[type][srcID] = dstID;
    if (Long(*srcRow, "SpectralData") != 0) {
      // A chromogenic glass (one with state rows) takes its Certification text as the
      // acceptance of its optical data; any other keeps the source's.
      CopyOpticalData(type, srcID, dstID, AcceptanceOf(type, *srcRow, srcID));
    }
    if (type == kLibGlass && !CopyChromogenicStates(srcID, dstID)) return -1;
  }
  return dstID;
}

// The optical data of glass or shade material srcID (its GlazingProperties row and spectral rows)
// under dstID in the target, replacing what the target held for dstID.
// A chromogenic glass (one with state rows) takes its Certification text as the acceptance of
// its optical data; any other keeps the source's (empty: no replacement).
std::string RecordCopier::AcceptanceOf(int type, const Row& srcRow, std::int32_t srcID) {
  const DaoVariant certification = Value(srcRow, "Certification");
  if (type == kLibGlass && !certification.IsNull() && !certification.AsString().empty() &&
      HasChromogenicStates(m_src, srcID))
    return certification.AsString();
  return {};
}

// Whether the target holds chromogenic glass srcID under its own ID as the source does: the same
// row, the same optical data, and state rows naming the same state glasses (each the same row
// with the same optical data) with the same values.
bool RecordCopier::SameChromogenicProduct(const Row& srcRow, std::int32_t srcID) {
  const auto held = ReadRow(m_dst, "Glass", "[ID]=" + Id(srcID));
  if (!held || !SameContent(*held, srcRow) || !SameOpticalData(srcID, srcID, AcceptanceOf(kLibGlass, srcRow, srcID)))
    return false;
  const auto srcMain = ReadRow(m_src, "GlazingProperties", "[NFRC_ID]=" + Id(srcID));
  const auto dstMain = ReadRow(m_dst, "GlazingProperties", "[NFRC_ID]=" + Id(srcID));
  if (!srcMain || !dstMain) return false;
  const std::string order = " ORDER BY [Index]";
  const auto states = ReadRows(m_src, "Chromogenics", "[ParentID]=" + Id(Long(*srcMain, "GlazingID")) + order);
  const auto heldStates = ReadRows(m_dst, "Chromogenics", "[ParentID]=" + Id(Long(*dstMain, "GlazingID")) + order);
  if (states.size() != heldStates.size()) return false;
  // The glass a state row's GlzID stands for, in one library.
  const auto stateGlass = [](DaoDatabase& db, const Row& state) {
    const auto gp = ReadRow(db, "GlazingProperties", "[GlazingID]=" + Id(Long(state, "GlzID")));
    return gp ? Long(*gp, "NFRC_ID", -1) : -1;
  };
  for (std::size_t k = 0; k < states.size(); ++k) {
    Row state = states[k];
    Set(state, "ParentID", Value(heldStates[k], "ParentID"));
    // The switching row names no glass (GlzID -1) in both, or it is not the same row.
    if (Long(states[k], "GlzID", -1) < 0 || Long(heldStates[k], "GlzID", -1) < 0) {
      if (!SameRow(state, heldStates[k])) return false;
      continue;
    }
    const std::int32_t glass = stateGlass(m_src, states[k]);
    if (glass < 0 || glass != stateGlass(m_dst, heldStates[k])) return false;
    Set(state, "GlzID", Value(heldStates[k], "GlzID"));
    if (!SameRow(state, heldStates[k])) return false;
    if (glass == srcID) continue;
    const auto srcState = ReadRow(m_src, "Glass", "[ID]=" + Id(glass));
    const auto dstState = ReadRow(m_dst, "Glass", "[ID]=" + Id(glass));
    if (!srcState || !dstState || !SameContent(*dstState, *srcState) || !SameOpticalData(glass, glass, "")) return false;
  }
  return true;
}

// Whether the target holds the source's optical data for the record already: the same
// properties rows (but for their glazing IDs), each with the same spectral rows.
bool RecordCopier::SameOpticalData(std::int32_t srcID, std::int32_t dstID, const std::string& acceptance) {
  const std::vector<Row> from = ReadRows(m_src, "GlazingProperties", "[NFRC_ID]=" + Id(srcID) + " ORDER BY [GlazingID]");
  const std::vector<Row> held = ReadRows(m_dst, "GlazingProperties", "[NFRC_ID]=" + Id(dstID) + " ORDER BY [GlazingID]");
  if (from.size() != held.size()) return false;
  const std::string order = " ORDER BY [WavelengthIndex], [AngleIndex], [Wavelength]";
  for (std::size_t k = 0; k < from.size(); ++k) {
    Row gp = from[k];
    const DaoVariant heldGlazing = Value(held[k], "GlazingID");
    Set(gp, "NFRC_ID", DaoVariant(dstID));
    Set(gp, "GlazingID", heldGlazing);
    if (!acceptance.empty()) Set(gp, "Acceptance", DaoVariant(acceptance));
    if (!SameRow(gp, held[k])) return false;
    std::vector<Row> spectra = ReadRows(m_src, "SpectralData", "[GlazingID]=" + Id(Long(from[k], "GlazingID")) + order);
    const std::vector<Row> heldSpectra = ReadRows(m_dst, "SpectralData", "[GlazingID]=" + Id(heldGlazing.AsLong()) + order);
    if (spectra.size() != heldSpectra.size()) return false;
    for (std::size_t s = 0; s < spectra.size(); ++s) {
      Set(spectra[s], "GlazingID", heldGlazing);
      if (!SameRow(spectra[s], heldSpectra[s])) return false;
    }
  }
  return true;
}

void RecordCopier::CopyOpticalData(int type, std::int32_t srcID, std::int32_t dstID, const std::string& acceptance) {
  const std::string table = LibraryMainTable(type);
  if (m_sameDatabase && srcID == dstID) return;
  // Optical data the target holds already are kept as they are (an unchanged record imported
  // back adds and rewrites nothing).
  if (SameOpticalData(srcID, dstID, acceptance)) return;
  const auto replaced = ReadRow(m_dst, "GlazingProperties", "[NFRC_ID]=" + Id(dstID));
  for (const Row& gp : ReadRows(m_dst, "GlazingProperties", "[NFRC_ID]=" + Id(dstID)))
    Delete(m_dst, "SpectralData", "[GlazingID]=" + Id(Long(gp, "GlazingID")));
  Delete(m_dst, "GlazingProperties", "[NFRC_ID]=" + Id(dstID));
  bool first = true;
  for (Row gp : ReadRows(m_src, "GlazingProperties", "[NFRC_ID]=" + Id(srcID))) {
    const std::int32_t srcGlazing = Long(gp, "GlazingID");
    Set(gp, "NFRC_ID", DaoVariant(dstID));
    if (!acceptance.empty()) Set(gp, "Acceptance", DaoVariant(acceptance));
    WriteRow(m_dst, "GlazingProperties", gp);
    DaoRecordset last(&m_dst);
    last.Open(fenrik::dao::dbOpenSnapshot, "SELECT MAX([GlazingID]) FROM [GlazingProperties]");
    const std::int32_t dstGlazing = last.GetFieldValue(0).AsLong();
    last.Close();
    for (Row s : ReadRows(m_src, "SpectralData", "[GlazingID]=" + Id(srcGlazing))) {
      Set(s, "GlazingID", DaoVariant(dstGlazing));
      WriteRow(m_dst, "SpectralData", s);
    }
    // The target's chromogenic rows that named the replaced product name its new row.
    if (first && replaced && m_dst.HasTable("Chromogenics")) {
      const std::string from = Id(Long(*replaced, "GlazingID")), to = Id(dstGlazing);
      m_dst.Execute("UPDATE [Chromogenics] SET [GlzID]=" + to + " WHERE [GlzID]=" + from, fenrik::dao::dbFailOnError);
      m_dst.Execute("UPDATE [Chromogenics] SET [ParentID]=" + to + " WHERE [ParentID]=" + from,
                    fenrik::dao::dbFailOnError);
    }
    first = false;
  }
}

// The state glasses of a chromogenic glass and its Chromogenics rows, keyed by the target's
// glazing IDs. A state glass goes through the same ID questions as any record; false (with the
// reason) when one of them cannot be copied: a product is copied with every state or not at all.
bool RecordCopier::CopyChromogenicStates(std::int32_t srcID, std::int32_t dstID) {
  const auto srcMain = ReadRow(m_src, "GlazingProperties", "[NFRC_ID]=" + Id(srcID));
  const auto dstMain = ReadRow(m_dst, "GlazingProperties", "[NFRC_ID]=" + Id(dstID));
  if (!srcMain || !dstMain) return true;
  const std::int32_t srcGlazing = Long(*srcMain, "GlazingID");
  const std::int32_t dstGlazing = Long(*dstMain, "GlazingID");
  const auto states = ReadRows(m_src, "Chromogenics", "[ParentID]=" + Id(srcGlazing) + " ORDER BY [Index]");
  if (states.empty() || (m_sameDatabase && srcID == dstID)) return true;
  // The same product under its own ID keeps its state rows as they are.
  if (srcID == dstID) {
    const auto srcRow = ReadRow(m_src, "Glass", "[ID]=" + Id(srcID));
    if (srcRow && SameChromogenicProduct(*srcRow, srcID)) return true;
  }
  Delete(m_dst, "Chromogenics", "[ParentID]=" + Id(dstGlazing));
  for (Row state : states) {
    // The switching row names no glass of its own (GlzID -1): it is written as it is.
    if (Long(state, "GlzID", -1) < 0) {
      Set(state, "ParentID", DaoVariant(dstGlazing));
      WriteRow(m_dst, "Chromogenics", state);
      continue;
    }
    std::int32_t stateGlazing = dstGlazing;
    const auto gp = ReadRow(m_src, "GlazingProperties", "[GlazingID]=" + Id(Long(state, "GlzID")));
    if (gp) {
      const std::int32_t stateGlass = Long(*gp, "NFRC_ID", -1);
      if (stateGlass != srcID && Exists(m_src, "Glass", "[ID]=" + Id(stateGlass))) {
        // Each state glass is written once per run; the layer rows of the states that name it
        // later take it as it is.
        std::int32_t to = RecordOfThisRun(kLibGlass, stateGlass).value_or(-1);
        if (to < 0) {
          to = CopyRecordRow(kLibGlass, stateGlass, {}, false);
          if (to < 0) {
            FailedReference(kLibGlass, stateGlass);
            return false;
          }
          m_run[kLibGlass][stateGlass] = to;
          if (!(m_sameDatabase && to == stateGlass)) CopyOpticalData(kLibGlass, stateGlass, to);
        }
        const auto dstGp = ReadRow(m_dst, "GlazingProperties", "[NFRC_ID]=" + Id(to));
        if (dstGp) stateGlazing = Long(*dstGp, "GlazingID");
      }
    }
    Set(state, "ParentID", DaoVariant(dstGlazing));
    Set(state, "GlzID", DaoVariant(stateGlazing));
    WriteRow(m_dst, "Chromogenics", state);
  }
  return true;
}

std::int32_t RecordCopier::Fail(const std::string& why) {
  if (m_why.empty()) m_why = why;
  return -1;
}

std::int32_t RecordCopier::FailedReference(int type, std::int32_t id) {
  const std::string name = RecordExists(m_src, type, id) ? GetName(m_src, type, id) : std::string();
  m_why = "its " + TypeName(type) + " " + Id(id) + (name.empty() ? "" : " \"" + name + "\"") +
          (m_why.empty() ? " could not be copied" : ": " + m_why);
  return -1;
}

// The target ID of a record this run has copied, while the target still holds it (a record
// whose copy was rolled back took the records it brought with it).
std::optional<std::int32_t> RecordCopier::RecordOfThisRun(int type, std::int32_t srcID) {
  auto& map = m_run[type];
  const auto it = map.find(srcID);
  if (it == map.end()) return std::nullopt;
  if (!Exists(m_dst, LibraryMainTable(type), KeyWhere(type, it->second))) {
    map.erase(it);
    return std::nullopt;
  }
  return it->second;
}

// The result columns of a written row set Null: through the owner's clearer where one is
// registered, directly for the component libraries.
void RecordCopier::ClearStaleResults(int type, std::int32_t dstID, std::int32_t chromicsIndex) {
  const auto clearer = ResultClearers().find(type);
  if (clearer != ResultClearers().end() && clearer->second) {
    clearer->second(m_dst, dstID, chromicsIndex, false);
    return;
  }
  auto clear = [&](CF5DaoRecordset& rs) {
    rs.Open(fenrik::dao::dbOpenDynaset,
            "SELECT * FROM [" + LibraryMainTable(type) + "] WHERE [ID]=" + Id(dstID));
    if (!rs.IsEOF()) rs.ClearResults(false);
  };
  if (type == kLibFrame) {
    CFrameRS rs(&m_dst);
    clear(rs);
  } else if (type == kLibDivider) {
    CDividerRS rs(&m_dst);
    clear(rs);
  } else if (type == kLibGap) {
    CGapRS rs(&m_dst);
    clear(rs);
  }
}

// The file a shading layer's path names, relative to the source library's folder. Only a
// regular file of the extension inside that folder is taken; anything else is logged and left
// behind.
std::optional<std::filesystem::path> RecordCopier::BsdfSourceFile(const std::string& bsdfPath,
                                                                  const std::string& extension) const {
  namespace fs = std::filesystem;
  std::string rel = bsdfPath;
  while (!rel.empty() && std::isspace(static_cast<unsigned char>(rel.back()))) rel.pop_back();
  if (rel.empty()) return std::nullopt;
  std::replace(rel.begin(), rel.end(), '\\', '/');
  std::error_code ec;
  const fs::path srcFolder = fs::weakly_canonical(fs::path(Folder(m_srcPath)), ec);
  fs::path file;
  if (fs::path(rel).is_absolute()) {
    file = rel;
  } else {
    const std::size_t start = rel.find_first_not_of("./");
    file = srcFolder / (start == std::string::npos ? std::string() : rel.substr(start));
  }
  file = fs::weakly_canonical(file, ec);
  if (ec || !fs::exists(file, ec)) return std::nullopt;  // a missing file is skipped silently
  const auto inFolder = file.lexically_relative(srcFolder);
  const bool inside = !inFolder.empty() && *inFolder.begin() != "..";
  if (!inside || !fs::is_regular_file(file, ec) || !EqualsNoCase(file.extension().string(), extension)) {
    AddInfoToDefaultLog("The file " + file.string() + " is not copied: only " + extension +
                        " files inside the folder of " + m_srcPath + " are.");
    return std::nullopt;
  }
  return file;
}

// Copies the BSDF file into the folder XML beside the target database. False (after the
// message) when the copy failed.
bool RecordCopier::CopyBsdfFile(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path targetFolder = fs::path(Folder(m_dstPath)) / "XML";
  const fs::path target = targetFolder / file.filename();
  fs::create_directories(targetFolder, ec);
  if (EqualsNoCase(fs::weakly_canonical(target, ec).string(), file.string())) return true;
  ec.clear();
  // Only a regular file (or none) of the name is replaced, never a device or a pipe.
  if (const std::string problem = OutputFileProblem(target.string()); !problem.empty()) {
    ShowMessage("CopyFile from " + file.string() + " to " + target.string() + " failed: " + problem);
    return false;
  }
  fs::copy_file(file, OutputFileTarget(target.string()), fs::copy_options::overwrite_existing, ec);
  if (!ec) return true;
  ShowMessage("CopyFile from " + file.string() + " to " + target.string() + " failed with error " +
              std::to_string(ec.value()) + ": " + ec.message());
  return false;
}

int RemoveStaleImportCopies(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  const std::string prefix = kImportCopyPrefix;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // fenrik-import-<process ID>-XXXXXX.mdb, with its journal files; the copy of a process that
    // still runs is its own import's.
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos) continue;
    if (rest.find_first_not_of("0123456789") != dash) continue;
    const std::string tail = rest.substr(dash + 1);
    const bool copy = tail.size() == 10 && tail.compare(6, 4, ".mdb") == 0;
    const bool journal = tail.size() > 10 && tail.compare(6, 4, ".mdb") == 0 &&
                         (tail.substr(10) == "-journal" || tail.substr(10) == "-wal" || tail.substr(10) == "-shm");
    if (!copy && !journal) continue;
    errno = 0;
    const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    if (pid <= 0 || errno != 0) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code removal;
    if (fs::remove(it->path(), removal)) ++removed;
  }
  return removed;
}

int ImportRecordsFromDatabase(DaoDatabase& target, const std::string& targetPath, int type,
                              const std::vector<std::int32_t>& ids, const std::string& sourcePath,
                              bool avoidDuplicates, CopyQuestions questions) {
  namespace fs = std::filesystem;
  std::error_code same;
  // The optical-data (PRISMO) database in use is no library: its glass layers and shade
  // materials come in through their own import.
  CF5Database& prismo = GetPrismoDatabase();
  const std::string prismoPath = prismo.IsOpen() ? prismo.GetName() : RunningProgram().GetPrismoDatabasePath();
  if ((type == kLibGlass || type == kLibShadeMaterial) && !prismoPath.empty() &&
      fs::equivalent(sourcePath, prismoPath, same)) {
    if (!prismo.IsOpen() && !OpenOpticalDatabase()) throw std::runtime_error(LoadResString(125));
    return static_cast<int>(ImportRecordsFromPrismo(target, prismo, ids, std::move(questions), type).imported.size());
  }
  RemoveStaleImportCopies(fs::temp_directory_path());
  // The copy's name carries the process ID: an import killed before it removed its copy is
  // found by the next import, which removes it.
  std::string pattern = (fs::temp_directory_path() / (kImportCopyPrefix + std::to_string(::getpid()) + "-XXXXXX.mdb")).string();
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) throw std::runtime_error("Cannot create a temporary copy of " + sourcePath);
  ::close(fd);
  const fs::path copy = pattern;
  struct Cleanup {
    fs::path file;
    bool savedMode;
    ~Cleanup() {
      RunningProgram().m_bCommandLineMode = savedMode;
      std::error_code ec;
      fs::remove(file, ec);
    }
  } cleanup{copy, RunningProgram().m_bCommandLineMode};
  fs::copy_file(sourcePath, copy, fs::copy_options::overwrite_existing);
  // The copy is upgraded without questions.
  RunningProgram().m_bCommandLineMode = true;
  CF5Database source;
  source.Open(1, copy.string(), false, false, "");
  RunningProgram().m_bCommandLineMode = cleanup.savedMode;
  int copied = 0;
  try {
    RecordCopier copier(source, target, sourcePath, targetPath, avoidDuplicates, std::move(questions));
    copier.m_intoOpenLibrary = true;
    copied = copier.CopyRecords(type, ids, ImportCaption(type));
  } catch (...) {
    source.Close();
    throw;
  }
  source.Close();
  return copied;
}

void SetResultClearer(int type, ResultClearer clearer) { ResultClearers()[type] = std::move(clearer); }

bool ExportRecordsToCsv(DaoDatabase& db, int type, const std::vector<std::int32_t>& ids, const std::string& path) {
  const std::string table = LibraryMainTable(type);
  if (table.empty()) return false;
  std::FILE* file = OpenOutputFile(path, "w");
  if (!file) return false;
  const auto clearer = ResultClearers().find(type);
  bool header = false;
  for (std::int32_t id : ids) {
    const std::string sql =
        "SELECT * FROM [" + table + "] WHERE [ID]=" + Id(id) + (HasStates(type) ? " ORDER BY [ChromicsIndex]" : "");
    // Rows with results out of date are written with their results cleared, inside a
    // transaction that is rolled back: the file shows no stale numbers, the library is unchanged.
    std::vector<std::int32_t> stale;
    for (const Row& row : ReadRows(db, table, "[ID]=" + Id(id)))
      if (ResultsOutOfDate(db, type, id, HasStates(type) ? Long(row, "ChromicsIndex") : 0, Long(row, "Status")))
        stale.push_back(HasStates(type) ? Long(row, "ChromicsIndex") : 0);
    const bool clear = !stale.empty() && clearer != ResultClearers().end() && clearer->second;
    if (clear) {
      db.BeginTrans();
      try {
        for (std::int32_t state : stale) clearer->second(db, id, state, true);
      } catch (...) {
        db.Rollback();
        std::fclose(file);
        throw;
      }
    }
    {
      CF5DaoRecordset rs(&db);
      rs.Open(fenrik::dao::dbOpenSnapshot, sql);
      if (!rs.IsEOF() && !header) {
        rs.WriteCsvHeader(file);
        header = true;
      }
      for (; !rs.IsEOF(); rs.MoveNext()) rs.WriteCsvRecord(file);
    }
    if (clear) db.Rollback();
  }
  const bool ok = std::ferror(file) == 0;
  return std::fclose(file) == 0 && ok;
}

}  // namespace librecords
