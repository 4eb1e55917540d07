/*
 * Reads, writes, copies and deletes whole-window rows and works out what follows from them: the
 * layout, each lite's glazing system, the divider counts and whether results are current. Many
 * methods act on the positioned row, whose m_ID, m_ChromicsIndex and m_WintypeID steer the reads
 * of other tables. The window type gives the layout, which fixes how many lites and frame sections
 * there are. Lite systems and divider counts are cached under a table stamp, so another window or
 * a write to the table brings a new read. A window copy writes the base row first and then
 * replaces its child rows, inside one transaction.
 */
#include "window/F5Set.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "database/F5Database.h"
#include "database/FieldSetters.h"
#include "database/ResultCurrency.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/dao/DaoKeyedRows.h"
#include "window/WindowDeflectionResultsRS.h"
#include "window/WindowLog.h"
#include "window/WintypeRS.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoException;
using fenrik::dao::DaoRecordset;

namespace {

// Removes the Window and GlzSysList rows of the window's chromogenic states; a failing
// statement is logged and the next one still runs.
bool DeleteStateRows(DaoDatabase* db, long windowID) {
  const std::string n = std::to_string(windowID);
  bool ok = true;
  const std::pair<std::string, const char*> statements[] = {
      {"Delete from Window where ID=" + n + " AND ChromicsIndex<>0", "Error removing chromics records from Window table"},
      {"Delete from GlzSysList where ParentID=" + n + " AND ChromicsIndex<>0",
       "Error removing chromics records from GlzSysList table"}};
  for (const auto& [sql, failure] : statements) {
    try {
      // dbFailOnError makes a statement that could not be carried out in full throw; without it,
      // rows could stay behind unreported.
      db->Execute(sql, fenrik::dao::dbFailOnError);
    } catch (const DaoException& e) {
      LogEntry(failure);
      LogEntry(sql + ": " + e.what());
      ok = false;
    }
  }
  return ok;
}

}  // namespace

CF5Set::CF5Set(DaoDatabase* db) : CF5ListDaoRecordset(db) {
  m_nFields = 30;
  std::fill(std::begin(frame_areas), std::end(frame_areas), -1.0f);
  std::fill(std::begin(edge_areas), std::end(edge_areas), -1.0f);
}

// Neither form filters on ChromicsIndex, so state rows come along with the base rows.
std::string CF5Set::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from window where ID > 0" : "Select * from window";
}

void CF5Set::DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) {
  m_LayoutID = -1;  // another row may have another type
  ExchangeColumns(pFX, &m_ChromicsIndex);
}

void CF5Set::SetID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, true); }
// The parent key of a window row is its own ID, so this writes the same column as SetID.
// AddRecordCopy uses it to set the first half of the key.
void CF5Set::SetParentID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, true); }
void CF5Set::SetIndex(int index) { SetFieldAndUpdate(*this, m_ChromicsIndex, static_cast<std::int16_t>(index), true); }

// Sets the member and marks its column without an update of its own, so the value is stored only
// by an update that follows.
void CF5Set::SetTimestamp(std::int32_t time) {
  m_Timestamp = time;
  MarkFieldDirty(&m_Timestamp, false);
}

void CF5Set::ClearFields() {
  ResetColumns();
  m_ChromicsIndex = 0;
  // A new row stores its zeros rather than Nulls.
  for (void* f : std::vector<void*>{
           &m_ID, &m_ChromicsIndex, &m_AnnualEnergyRating, &m_CI, &m_Constraints, &m_EnvTimestamp, &m_Height,
           &m_InfiltrationRate, &m_NVisionAreas, &m_PictureRef, &m_ProjectedArea, &m_Scratch, &m_SHGC, &m_SHGC0,
           &m_SHGC1, &m_Sizeid, &m_SpacerDepth, &m_Status, &m_Tilt, &m_Timestamp, &m_Tvis, &m_UvalSummer,
           &m_UvalWinter, &m_Width, &m_WintypeID, &m_EnvConditions})
    MarkFieldDirty(f, false);
}

std::string CF5Set::IndexCriteria(std::int32_t id, int chromicsIndex) const {
  return "ID=" + std::to_string(id) + " and ChromicsIndex=" + std::to_string(chromicsIndex);
}

bool CF5Set::FindIndex(std::int32_t id, int chromicsIndex, bool create) {
  // The list base's search on "ID=<id> and ChromicsIndex=<state>", adding the row when asked.
  return CF5ListDaoRecordset::FindIndex(id, chromicsIndex, create);
}

// Opens the base rows alone: IDs 3 and 7 give "ID IN (3,7) and ChromicsIndex=0". The list needs at
// least one ID to form the IN clause. Any recordset already open is closed first.
void CF5Set::OpenByIDs(const std::vector<long>& ids) {
  if (IsOpen()) Close();
  std::string sql = "Select * from window where ID IN (";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) sql += ',';
    sql += std::to_string(ids[i]);
  }
  Open(fenrik::dao::dbOpenDynaset, sql + ") and ChromicsIndex=0");
}

// The result does not tell whether the window exists: an unknown ID opens an empty recordset,
// which the caller has to test for.
bool CF5Set::OpenByID(long id) {
  OpenByIDs({id});
  return true;
}

// ---- Layout -------------------------------------------------------------------------------------

void LayoutFrameInfo(int layoutID, int& nFrames, int& nVisHor, int& nVisVer) {
  nVisHor = layoutID == kLayoutSideBySide ? 2 : 1;
  nVisVer = layoutID == kLayoutStacked ? 2 : 1;
  // With h lites across and v down there are v + h * (2v + 1) sections: 1 + 1 * 3 = 4 for a single
  // lite, 1 + 2 * 3 = 7 side by side, 2 + 1 * 5 = 7 stacked.
  nFrames = nVisVer + nVisHor * (2 * nVisVer + 1);
}

// Section 3 is the member between the lites in both two-lite layouts, and the only one that
// borders two. Any other layout answers lite 0 whatever the section, even one out of range; a
// two-lite layout answers an empty list outside 0 to 6.
std::vector<int> FrameSectionLites(int layoutID, int section) {
  static const std::vector<int> kSideBySide[7] = {{0}, {0}, {1}, {0, 1}, {1}, {0}, {1}};
  static const std::vector<int> kStacked[7] = {{0}, {0}, {0}, {0, 1}, {1}, {1}, {1}};
  if (layoutID != kLayoutSideBySide && layoutID != kLayoutStacked) return {0};
  if (section < 0 || section > 6) return {};
  return layoutID == kLayoutSideBySide ? kSideBySide[section] : kStacked[section];
}

// The type is read once per row: a negative m_LayoutID means not read yet, and DoFieldExchange
// sets it back to -1. The keyed read and the recordset read both fall back to kLayoutSingle when
// the type has no row.
int CF5Set::GetLayoutID() {
  if (m_LayoutID >= 0) return m_LayoutID;
  // The type's row by its key (one row at most) where the connection takes keyed reads.
  static const fenrik::dao::DaoKeyedRows::Spec kLayout("Wintypes", {"ID"}, {"LayoutID"});
  fenrik::dao::DaoKeyedRows keyed(m_pDatabase, kLayout);
  if (keyed.IsUsable()) {
    const std::vector<fenrik::dao::DaoKeyedRows::Row>& rows = keyed.Select({m_WintypeID});
    m_LayoutID = rows.empty() ? kLayoutSingle : rows.front().values[0].AsLong();
    return m_LayoutID;
  }
  CWintypeRS types(m_pDatabase);
  // A type that is missing behaves as the single lite.
  m_LayoutID = OpenOnID(types, m_WintypeID) ? types.m_LayoutID : kLayoutSingle;
  types.Close();
  return m_LayoutID;
}

// Unlike the layout, the size is not cached: each call opens the window types and searches them,
// giving 0 when the type is missing.
int CF5Set::GetSizeID() {
  CWintypeRS types(m_pDatabase);
  types.Open();
  const int size = types.FindID(m_WintypeID) ? types.m_SizeID : 0;
  types.Close();
  return size;
}

void CF5Set::GetFrameInfo(int& nFrames, int& nVisHor, int& nVisVer) {
  LayoutFrameInfo(GetLayoutID(), nFrames, nVisHor, nVisVer);
}

int CF5Set::GetNumFrames() {
  int n, h, v;
  GetFrameInfo(n, h, v);
  return n;
}

int CF5Set::GetNumVisionAreas() {
  int n, h, v;
  GetFrameInfo(n, h, v);
  return h * v;
}

void CF5Set::SetShortColumn(std::int16_t& member, std::int16_t value) { SetFieldAndUpdate(*this, member, value, true); }

// Brings the stored lite count in line with the window type. The divider and shading methods take
// m_NVisionAreas as their limit, so after a change of type this has to run before them.
void CF5Set::UpdateNVisionAreas() { SetShortColumn(m_NVisionAreas, static_cast<std::int16_t>(GetNumVisionAreas())); }

long CF5Set::GetGlzSysID(int lite) {
  // A state row copies its lite's system from the base row, but the switching state's row of a
  // chromogenic lite names none (-1): the base row is the one place the lite's system is read.
  return BaseLiteSystem(lite).value_or(0);
}

// Reads the lite's row in state 0 whatever state this window row is in. Found systems are kept for
// lites 0 and 1 under the stamp of GlzSysList and the window's ID.
std::optional<std::int32_t> CF5Set::BaseLiteSystem(int lite) {
  // The lites' systems read before serve while nothing has written the table since.
  const std::optional<fenrik::dao::DaoTableStamp> stamp = m_pDatabase->TableStamp("GlzSysList");
  // Without a stamp nothing shows that the table is unchanged, so the cache is emptied and held
  // stays null: the row is then read at each call.
  if (!stamp || m_baseLiteSystems.stamp != stamp || m_baseLiteSystems.window != m_ID)
    m_baseLiteSystems = {stamp, m_ID, {}};
  std::optional<std::int32_t>* held =
      stamp && lite >= 0 && lite < 2 ? &m_baseLiteSystems.systems[static_cast<std::size_t>(lite)] : nullptr;
  if (held && *held) return *held;
  CGlzSysListRS list(m_pDatabase);
  // A missing row is not remembered, so the next call looks for it again and finds one added
  // meanwhile.
  if (!list.SelectEntry(m_ID, lite, 0)) return std::nullopt;
  if (held) *held = list.m_GlzSysID;
  return list.m_GlzSysID;
}

// Only a plain lite beside a chromogenic one is sent to state 0. With the window row in state 2,
// lite 0 plain and lite 1 chromogenic, lite 0 gives 0 and lite 1 gives 2. When no lite is
// chromogenic, the window's own state is returned.
std::int32_t CF5Set::LiteSystemState(int lite) {
  // In the switching state (-1) as in a measured one: a plain system has no row but its base row.
  if (m_ChromicsIndex == 0) return 0;
  // Three answers: chromogenic, plain, or nothing when the lite's row or its system is missing.
  // The option is read from the system's state 0, which a plain system has too.
  const auto chromogenic = [this](int j) -> std::optional<bool> {
    const std::optional<std::int32_t> system = BaseLiteSystem(j);
    if (!system) return std::nullopt;
    CGlzSysRS own(m_pDatabase);
    const CGlzSysRS* glzsys = WindowReadingStore::GlzSysState(m_pDatabase, *system, 0, own);
    if (!glzsys) return std::nullopt;
    return glzsys->GetChromogenicOption();
  };
  // A lite whose system cannot be read keeps the window's state: the mapping reports it missing.
  const std::optional<bool> mine = chromogenic(lite);
  if (!mine || *mine) return m_ChromicsIndex;
  // An unreadable neighbour counts as not chromogenic here, so it cannot by itself move this lite
  // to state 0.
  for (int j = 0; j < m_NVisionAreas; ++j)
    if (chromogenic(j).value_or(false)) return 0;
  return m_ChromicsIndex;
}

// The return value is the number of systems found: section 3 of a two-lite window gives 2 with
// both outputs set, an outer section 1 with second left at -1. When the mullion's second lite has
// no row, the result is 0 although first is already filled, so callers must test the result before
// using the outputs.
int CF5Set::GetFrameGlzSysIDs(int section, long& first, long& second) {
  first = second = -1;
  const int layout = GetLayoutID();
  const bool twoLites = layout == kLayoutSideBySide || layout == kLayoutStacked;
  // Handled before the lookup because FrameSectionLites gives an empty list here, which would come
  // out as 0, the answer for a missing row.
  if (twoLites && (section < 0 || section > 6)) return 1;
  const std::vector<int> lites = FrameSectionLites(layout, section);
  for (std::size_t k = 0; k < lites.size(); ++k) {
    const std::optional<std::int32_t> system = BaseLiteSystem(lites[k]);
    if (!system) return 0;
    (k == 0 ? first : second) = *system;
  }
  return static_cast<int>(lites.size());
}

namespace {
// The lite's stored divider counts, horizontal then vertical: its row only, not the whole table.
// A lite without its row has none, as a row made for it would say; reading the counts writes
// nothing (opening a window without dividers leaves its library as it was).
std::pair<int, int> StoredDividerCounts(fenrik::dao::DaoDatabase* db, std::int32_t window, int lite) {
  // Read by its keys when it is there (the first row of its index, as the selection finds it).
  static const fenrik::dao::DaoKeyedRows::Spec kCounts("DividerList", {"ParentID", "Index"}, {"NHorizontal", "NVertical"});
  fenrik::dao::DaoKeyedRows keyed(db, kCounts);
  if (keyed.IsUsable()) {
    // The Index column counts lites from 1, so lite 0 is looked up as 1; SelectIndex below takes
    // the 0-based number.
    const std::vector<fenrik::dao::DaoKeyedRows::Row>& rows = keyed.Select({window, lite + 1});
    if (!rows.empty()) return {rows.front().values[0].AsShort(), rows.front().values[1].AsShort()};
  }
  CDividerListRS list(db);
  // The false keeps the search from adding a row, so a lite without one reads as no dividers and
  // the table stays unwritten.
  if (!list.SelectIndex(window, lite, false)) return {0, 0};
  const std::pair<int, int> counts{list.m_NHorizontal, list.m_NVertical};
  list.Close();
  return counts;
}
}  // namespace

// Keeps one entry per lite read, valid for one window and one stamp of DividerList. Without a
// stamp the cache is bypassed and the row is read each time.
std::pair<int, int> CF5Set::StoredDividerCounts(int lite) {
  const std::optional<fenrik::dao::DaoTableStamp> stamp = m_pDatabase->TableStamp("DividerList");
  if (!stamp) return ::StoredDividerCounts(m_pDatabase, m_ID, lite);
  // Dropping the entries of other windows and older stamps first lets the search below compare the
  // lite alone.
  std::erase_if(m_storedDividers, [&](const StoredDividerRow& r) { return r.stamp != *stamp || r.window != m_ID; });
  for (const StoredDividerRow& r : m_storedDividers)
    if (r.lite == lite) return r.counts;
  // The stamp of before the reading: a row made by it makes the next call read again.
  const std::pair<int, int> counts = ::StoredDividerCounts(m_pDatabase, m_ID, lite);
  m_storedDividers.push_back({m_ID, lite, *stamp, counts});
  return counts;
}

// Moves forward only the entries that were current at before. Entries with an older stamp keep it
// and are dropped by the next StoredDividerCounts. The caller must be sure that the writes in
// between changed no count, since nothing is read again here.
void CF5Set::RestampDividerCounts(const fenrik::dao::DaoTableStamp& before, const fenrik::dao::DaoTableStamp& after) {
  for (StoredDividerRow& r : m_storedDividers)
    if (r.window == m_ID && r.stamp == before) r.stamp = after;
}

// A lite the window does not have gives 0 without a read, so a row left by a type with more lites
// does not count.
int CF5Set::GetStoredNumDividers(int lite, bool vertical) {
  if (lite >= m_NVisionAreas) return 0;
  const auto [horizontalCount, verticalCount] = StoredDividerCounts(lite);
  return vertical ? verticalCount : horizontalCount;
}

// Turns a stored count into the one to use. Zero or more is taken as it is; a negative count, or
// m_UseDefaultDividers, asks for one derived from the window size. m_UseDefaultDividers wins over
// m_IgnoreDividers, because the zero set by the latter returns early only when the former is off.
int CF5Set::NumDividersFromStored(int stored, bool vertical) {
  int n = stored;
  if (m_IgnoreDividers) n = 0;
  if (n >= 0 && !m_UseDefaultDividers) return n;
  const int layout = GetLayoutID();
  const float perMm = 1.0f / 305.0f;
  // One bar per full 305 mm of a lite's share, the fraction cut off: a width of 1000 mm gives 3
  // for a single lite (3.28), but 1 for each of two side by side (500 mm, 1.64).
  if (vertical) return static_cast<int>(m_Width * (layout == kLayoutSideBySide ? 0.5f : 1.0f) * perMm);
  return static_cast<int>(m_Height / (layout == kLayoutStacked ? 2.0f : 1.0f) * perMm);
}

int CF5Set::GetNumDividers(int lite, bool vertical) {
  return NumDividersFromStored(GetStoredNumDividers(lite, vertical), vertical);
}

// Adds the lite's row when it has none, then changes the count of the one direction and marks only
// that column. The count is narrowed to 16 bits. The write goes through a recordset of its own, so
// this window row is not touched.
void CF5Set::SetNumDividers(int lite, bool vertical, int count) {
  CDividerListRS list(m_pDatabase);
  list.Open();
  list.FindIndex(m_ID, lite, true);
  list.Edit();
  (vertical ? list.m_NVertical : list.m_NHorizontal) = static_cast<std::int16_t>(count);
  list.MarkFieldDirty(vertical ? &list.m_NVertical : &list.m_NHorizontal, true);
  list.Update();
  list.Close();
}

bool CF5Set::HasDividers(int lite) {
  // Both counts from one reading of the lite's row.
  const auto [horizontal, vertical] =
      lite >= m_NVisionAreas ? std::pair<int, int>{0, 0} : StoredDividerCounts(lite);
  // The size rule is applied to each direction by itself, so one stored as negative can yield bars
  // while the other is stored as 0.
  return NumDividersFromStored(horizontal, false) > 0 || NumDividersFromStored(vertical, true) > 0;
}

bool CF5Set::HasAnyDividers() {
  for (int lite = 0; lite < m_NVisionAreas; ++lite)
    if (HasDividers(lite)) return true;
  return false;
}

// Looks at the base-state systems only. The IDs are collected and the list closed before the
// systems are opened one by one; the first with shading layers ends the search. No lites or no
// lite rows gives false.
bool CF5Set::HasShadingLayers() {
  if (m_NVisionAreas <= 0) return false;
  std::vector<std::pair<int, int>> entries;
  for (int lite = 0; lite < m_NVisionAreas; ++lite) entries.emplace_back(lite, 0);
  CGlzSysListRS list(m_pDatabase);
  if (!list.SelectEntries(m_ID, entries)) return false;
  std::vector<std::int32_t> ids;
  for (; !list.IsEOF(); list.MoveNext()) ids.push_back(list.m_GlzSysID);
  list.Close();
  CGlzSysRS glzsys(m_pDatabase);
  for (std::int32_t id : ids)
    if (glzsys.SelectState(id, 0) && glzsys.HasShadingLayers()) return true;
  return false;
}

// ---- Status -------------------------------------------------------------------------------------

void CF5Set::SetResultsOutOfDate(bool outOfDate, bool stamp) {
  const bool set = (m_Status & kStatusOutOfDate) != 0;
  // Nothing is written when the bit already stands as asked, so repeated calls do not give the row
  // a new timestamp.
  if (set == outOfDate) return;
  // A stamp left pending by writes undone since would be written with the bit.
  if (!stamp && GetEditMode() == fenrik::dao::dbEditNone) m_bStampPending = false;
  SetFieldAndUpdate(*this, m_Status, outOfDate ? (m_Status | kStatusOutOfDate) : (m_Status & ~kStatusOutOfDate), stamp);
}

void CF5Set::MarkRefusedRun() {
  // The key is saved first because Requery reloads the recordset and the members then no longer
  // describe this row. FindIndex goes back to it; if the row is gone, nothing is marked.
  const std::int32_t id = m_ID;
  const int state = m_ChromicsIndex;
  // A pending edit still holds values of the refused run, so it is dropped before the rows are
  // read again.
  if (GetEditMode() != fenrik::dao::dbEditNone) CancelUpdate();
  Requery();
  if (FindIndex(id, state, false)) SetResultsOutOfDate(true, false);
}

// Can set the out-of-date bit but never clears it: a component put back as it was does not by
// itself make the results current.
void CF5Set::CheckComponentTimestamps() {
  if (!ChangedComponent().empty()) SetResultsOutOfDate(true);
}

std::string CF5Set::ChangedComponent() {
  return resultcurrency::WhyNotCurrent(*m_pDatabase, resultcurrency::ResultTable::Window, m_ID, m_ChromicsIndex, true);
}

// The stored bit is tested first, so a row already marked is answered without comparing the
// records it was calculated from.
bool CF5Set::IsUpToDate() { return (m_Status & kStatusOutOfDate) == 0 && ChangedComponent().empty(); }

// ---- Copies and removal -------------------------------------------------------------------------

void CF5Set::CopyRecordFields(DaoRecordset& dst, DaoRecordset& src) {
  // The field positions from 2 on: the table's leading key columns are set by the callers.
  auto* f5 = dynamic_cast<CF5DaoRecordset*>(&dst);
  if (f5) {
    f5->CopyFieldsFromRecordset(&src);
    return;
  }
  // An edit the caller has begun is used and left open for the caller to finish; only one begun
  // here is closed with Update.
  const bool began = dst.GetEditMode() == fenrik::dao::dbEditNone;
  if (began) dst.Edit();
  const int n = std::min<int>(dst.GetFieldCount(), src.GetFieldCount());
  // Columns are paired by position, not by name, so both recordsets must list them in the same
  // order. Columns beyond the shorter of the two are left alone.
  for (int i = 2; i < n; ++i) dst.SetFieldValue(i, src.GetFieldValue(i));
  if (began) dst.Update();
}

// A set constructed without a database searches the main one.
std::int32_t CF5Set::NewWindowID() {
  return FreeRecordID(m_pDatabase ? *m_pDatabase : GetMainDatabase(), "Window");
}

// Finds or makes the target row, stores its key, then finds it again and copies the rest. src must
// stay on its row throughout. The ID returned can differ from newID when overwrite is false, so
// callers must go on with the returned one. This recordset is closed on success, whatever it was
// before.
long CF5Set::AddRecordCopy(DaoRecordset& src, long newID, int chromicsIndex, bool overwrite) {
  // A row copied onto itself would be cleared and then copied from its cleared self.
  auto* srcSet = dynamic_cast<CF5Set*>(&src);
  if (overwrite && srcSet && srcSet->m_ID == newID && srcSet->m_ChromicsIndex == chromicsIndex) return -1;
  if (IsOpen()) Close();
  Open();
  long id = newID;
  bool useExisting = false;
  // Tests the base row even when a state row is copied, since that row decides whether the ID is
  // taken. Without overwrite, an ID of 12 with 12 and 13 in use ends at 14. An ID from NewWindowID
  // goes through the same test.
  while (FindFirst(IndexCriteria(id, 0))) {
    if (overwrite) {
      useExisting = true;
      break;
    }
    // Past the largest record ID the copy takes a free one.
    id = id < kLargestRecordID ? id + 1 : NewWindowID();
    if (id < 0) {
      Close();
      return -1;
    }
  }
  if (useExisting) {
    // The window exists, but perhaps not in this state: an existing state row is edited, a missing
    // one is added under the same ID.
    FindFirst(IndexCriteria(id, chromicsIndex)) ? Edit() : AddNew();
  } else {
    AddNew();
  }
  // The two key columns are set here because CopyRecordFields starts at position 2.
  SetParentID(id);
  SetIndex(chromicsIndex);
  Update();
  Close();
  Open();
  // After an added row is stored the recordset is not positioned on it, so it is opened again and
  // searched by key before the copy.
  FindFirst(IndexCriteria(id, chromicsIndex));
  CopyRecordFields(*this, src);
  Close();
  return id;
}

// Copies the base row of srcID; chromicsIndex names the state of the target row, not of the
// source. Gives -1 when src is not a CF5Set, no ID is free, the source row is missing or
// AddRecordCopy refuses. src is reopened on the whole table and left open.
long CF5Set::CopyRecordFrom(const CopySource& from) {
  auto* src = dynamic_cast<CF5Set*>(from.src);
  if (!src) return -1;
  if (src->IsOpen()) src->Close();
  src->Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, "Select * from window");
  long newID = from.newID < 0 ? NewWindowID() : from.newID;
  if (newID < 0) return -1;
  // Never copy some other row in place of a missing one.
  if (!src->FindFirst(IndexCriteria(from.srcID, 0))) return -1;
  return AddRecordCopy(*src, newID, from.chromicsIndex, from.overwrite);
}

// The key, m_Name, m_WintypeID, m_EnvConditions and both timestamps are not taken from other.
// m_Status is taken whole, so the out-of-date and protected bits come along.
void CF5Set::CopyValuesFrom(const CF5Set& other) {
  SetFieldAndUpdate(*this, m_AnnualEnergyRating, other.m_AnnualEnergyRating, true);
  SetFieldAndUpdate(*this, m_CI, other.m_CI, true);
  SetFieldAndUpdate(*this, m_Constraints, other.m_Constraints, true);
  SetFieldAndUpdate(*this, m_Height, other.m_Height, true);
  SetFieldAndUpdate(*this, m_InfiltrationRate, other.m_InfiltrationRate, true);
  SetFieldAndUpdate(*this, m_NVisionAreas, other.m_NVisionAreas, true);
  SetFieldAndUpdate(*this, m_PictureRef, other.m_PictureRef, true);
  SetFieldAndUpdate(*this, m_ProjectedArea, other.m_ProjectedArea, true);
  SetFieldAndUpdate(*this, m_Scratch, other.m_Scratch, true);
  SetFieldAndUpdate(*this, m_SHGC, other.m_SHGC, true);
  SetFieldAndUpdate(*this, m_SHGC0, other.m_SHGC0, true);
  SetFieldAndUpdate(*this, m_SHGC1, other.m_SHGC1, true);
  SetFieldAndUpdate(*this, m_Sizeid, other.m_Sizeid, true);
  SetFieldAndUpdate(*this, m_SpacerDepth, other.m_SpacerDepth, true);
  SetFieldAndUpdate(*this, m_Status, other.m_Status, true);
  SetFieldAndUpdate(*this, m_Tilt, other.m_Tilt, true);
  SetFieldAndUpdate(*this, m_Tvis, other.m_Tvis, true);
  SetFieldAndUpdate(*this, m_UvalSummer, other.m_UvalSummer, true);
  SetFieldAndUpdate(*this, m_UvalWinter, other.m_UvalWinter, true);
  SetFieldAndUpdate(*this, m_Width, other.m_Width, true);
}

long CF5Set::CopyWindowRecord(long srcID, long newID, bool overwrite) {
  // Serves only to pick a free ID; CopyWindowRows opens recordsets of its own inside the
  // transaction.
  CF5Set destination;
  if (newID < 0) newID = destination.NewWindowID();
  if (newID < 0) return -1;
  // Overwriting the source itself would delete its child rows and copy nothing.
  if (overwrite && newID == srcID) return -1;
  // The copy is whole or none: a failure on the way takes back every row it wrote.
  DaoDatabase& db = GetMainDatabase();
  const fenrik::dao::LockLimitForRun wholeWindow(&db);
  db.BeginTrans();
  try {
    const long id = CopyWindowRows(srcID, newID, overwrite);
    if (id < 0) {
      // The refusal may come after the transaction began, so it is ended here before returning.
      db.Rollback();
      return -1;
    }
    db.CommitTransOrRollback();
    return id;
  } catch (...) {
    // A failed commit may already have ended the transaction, so Rollback runs only while one is
    // open. An error from the rollback itself is swallowed so that the first exception is the one
    // thrown on.
    if (db.IsOpen() && db.InTransaction()) {
      try {
        db.Rollback();
      } catch (...) {
      }
    }
    throw;
  }
}

// Copies the base row, then the lite, divider and frame rows that belong to it. Rows of
// chromogenic states and the deflection results are not copied. It must run inside
// CopyWindowRecord's transaction, since a failure halfway leaves rows behind otherwise.
long CF5Set::CopyWindowRows(long srcID, long newID, bool overwrite) {
  CF5Set source;
  CF5Set destination;
  source.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, "Select * from window");
  if (!source.FindFirst(source.IndexCriteria(srcID, 0))) return -1;
  const long id = destination.AddRecordCopy(source, newID, 0, overwrite);
  source.Close();
  if (id < 0) return -1;
  destination.Open();
  destination.FindFirst(destination.IndexCriteria(id, 0));
  // The copy of a protected window is not itself protected.
  if (destination.m_Status & kStatusProtected)
    SetFieldAndUpdate(destination, destination.m_Status, destination.m_Status & ~kStatusProtected, true);
  // Clears what an overwritten window had, its state rows included, so that none of it mixes with
  // the rows copied below.
  destination.DeleteWindowChildren(id);
  destination.UpdateNVisionAreas();
  // Both counts are taken while destination is still on the new row, because they depend on its
  // window type; the loops below run after it is closed.
  const int nLites = destination.m_NVisionAreas;
  const int nFrames = destination.GetNumFrames();
  destination.Close();
  CGlzSysListRS glzDst, glzSrc;
  CDividerListRS divDst, divSrc;
  for (int lite = 0; lite < nLites; ++lite) {
    // The target is id, not newID, which AddRecordCopy may have passed over as taken.
    glzDst.CopyEntryRow(glzSrc, srcID, id, lite, 0);
    divDst.CopyListRow(&divSrc, srcID, id, lite);
  }
  CFrameListRS frameDst, frameSrc;
  for (int s = 0; s < nFrames; ++s) frameDst.CopyListRow(&frameSrc, srcID, id, s);
  return id;
}

// Removes the child rows and the chromogenic rows of Window, but leaves the base row in place.
// Callers have this set on the window's base row, as CopyWindowRows does, because m_ChromicsIndex
// picks the lite rows deleted in the loop; DeleteStateRows takes those of the other states.
void CF5Set::DeleteWindowChildren(long windowID) {
  CGlzSysListRS glz(m_pDatabase);
  CFrameListRS frames(m_pDatabase);
  CDividerListRS dividers(m_pDatabase);
  CWindowDeflectionResultsRS deflection(m_pDatabase);
  glz.Open();
  frames.Open();
  dividers.Open();
  deflection.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, deflection.GetDefaultSQL(false));
  // The loops run to the largest numbers of lites and sections the class holds, not to those of
  // the current type, so rows left by an earlier type go too.
  for (int lite = 0; lite < 2; ++lite) {
    if (glz.FindEntry(windowID, lite, m_ChromicsIndex)) glz.Delete();
    if (dividers.FindIndex(windowID, lite, false)) dividers.Delete();
  }
  for (int s = 0; s < 8; ++s)
    if (frames.FindIndex(windowID, s, false)) frames.Delete();
  if (deflection.FindID(windowID)) deflection.Delete();
  glz.Close();
  frames.Close();
  dividers.Close();
  deflection.Close();
  DeleteStateRows(m_pDatabase ? m_pDatabase : &GetMainDatabase(), windowID);
}

bool CF5Set::DeleteChromogenicStateRows() {
  return DeleteStateRows(m_pDatabase ? m_pDatabase : &GetMainDatabase(), m_ID);
}
