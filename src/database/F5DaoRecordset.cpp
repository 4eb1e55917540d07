/*
 * Adds record handling on top of a DAO recordset: finding, copying, renumbering and deleting rows,
 * stamping changes, and writing rows as CSV or XML. A change runs from positioning the cursor
 * through Edit or AddNew and the field setters to Update, which adds a pending timestamp. Field
 * setters join an edit that is already open and otherwise make one of their own. The list class
 * addresses rows by parent ID and index instead of by ID. XML output notes the first unusable text
 * per thread, for the caller to fetch after writing.
 */
#include "database/F5DaoRecordset.h"

#include <locale.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/LogFile.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "base/xml/XmlWriter.h"
#include "database/F5Database.h"
#include "platform/dao/DaoException.h"

using fenrik::dao::DaoException;
using fenrik::dao::DaoFieldType;
using fenrik::dao::DaoRecordset;
using fenrik::dao::DaoVariant;

// While this is true, Update writes no timestamps. It still drops the pending mark, so a change
// made meanwhile is not stamped later.
bool theTimestampsSuspended = false;

namespace {

bool IsTextType(DaoFieldType t) { return t == DaoFieldType::Text || t == DaoFieldType::Memo; }

bool EqualsNoCase(const std::string& a, const char* b) {
  // Lengths are compared first, so a mere prefix does not match. The unsigned char casts below
  // matter because tolower is undefined for negative values other than EOF.
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  // A text of blanks only has no last character to find either, so it must leave here.
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The first text of an XML row that XML 1.0 cannot hold, since it was last taken.
thread_local std::string tXmlTextProblem;

// Why text cannot stand in an XML 1.0 file, or "": bytes that are not UTF-8, or a character that
// is no XML character (a control character other than tab, line feed and carriage return, a
// surrogate, U+FFFE, U+FFFF). A character reference does not help: XML 1.0 has none for them.
std::string XmlTextProblem(const std::string& text) {
  // Read as unsigned, so that bytes from 0x80 up compare as 128 to 255 and not as negative
  // numbers.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    std::uint32_t cp = b;
    int extra = 0;
    if (b >= 0x80) {
      // The lead byte gives the top bits and the number of bytes to follow. C0 and C1 could only
      // start overlong forms, and F5 and above lie past U+10FFFF, so they are refused. E2 82 AC
      // starts as 2 with two to follow, becomes 0x82, then 0x20AC.
      if (b >= 0xC2 && b <= 0xDF) cp = b & 0x1Fu, extra = 1;
      else if (b >= 0xE0 && b <= 0xEF) cp = b & 0x0Fu, extra = 2;
      else if (b >= 0xF0 && b <= 0xF4) cp = b & 0x07u, extra = 3;
      else return "bytes that are not UTF-8";
      for (int k = 1; k <= extra; ++k) {
        // The length test comes first, so a sequence cut off at the end of the text is refused
        // without reading past it.
        if (i + static_cast<std::size_t>(k) >= n || (s[i + k] & 0xC0) != 0x80) return "bytes that are not UTF-8";
        cp = (cp << 6) | (s[i + k] & 0x3Fu);
      }
      // Refuses a character spelled with more bytes than it needs, such as E0 80 80, and values
      // above U+10FFFF, such as F4 90 80 80. Two-byte forms need no test, since C2 already starts
      // at 0x80.
      if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
        return "bytes that are not UTF-8";
    }
    // Surrogates get this far, as ED A0 80 decodes to 0xD800, and are refused by the gap between
    // 0xD7FF and 0xE000.
    const bool xmlChar = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
    if (!xmlChar) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
      return std::string(cp < 0x20 ? "a control character (" : "a character no XML file may hold (") + code + ")";
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return {};
}

// Formatted in the C locale: the GUI runs in the user's locale, but the files carry a
// decimal point.
std::string Printf(const char* fmt, double v) {
  // Created at the first call and kept for the life of the process.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buf[512];
  // uselocale switches the calling thread only, so other threads keep their locale. The previous
  // one has to be put back before returning.
  const locale_t previous = uselocale(cLocale);
  std::snprintf(buf, sizeof buf, fmt, v);
  uselocale(previous);
  return buf;
}

// A value as the row writers show it; xml selects the XML form of Null.
std::string FormatValue(const DaoVariant& v, DaoFieldType column, bool xml) {
  // The kind of the value picks the form, not the type of the column, which matters for Null
  // alone.
  switch (v.GetKind()) {
    case DaoVariant::Kind::Null:
      // A Null number becomes 0 in XML and can't be told from a stored zero there. In CSV a Null
      // is an empty field, while an empty text is a pair of quotes.
      return (xml && !IsTextType(column)) ? "0" : "";
    case DaoVariant::Kind::Bool:
    case DaoVariant::Kind::Short:
      return std::to_string(static_cast<int>(v.AsShort()));
    case DaoVariant::Kind::Long:
      // Signed, so that negative IDs and flags read back as written.
      return std::to_string(v.AsLong());
    case DaoVariant::Kind::Byte:
      return std::to_string(static_cast<int>(v.AsByte()));
    case DaoVariant::Kind::Single:
      // Nine significant digits: every single-precision value reads back as stored (a fixed
      // six decimals would lose small values such as 1.5e-7).
      return Printf("%.9g", static_cast<double>(v.AsSingle()));
    // A date is written as its stored number, not as a calendar date. Seventeen digits show 0.1 as
    // 0.10000000000000001.
    case DaoVariant::Kind::Double:
    case DaoVariant::Kind::Date:
      // Every digit of the stored value, so that it reads back unchanged.
      return Printf("%.17g", v.AsDouble());
    case DaoVariant::Kind::Text: {
      // XML keeps the blanks around a text; CSV trims them and doubles each inner quote, so that
      // a"b is written as "a""b".
      if (xml) return XmlEscape(v.AsString());
      std::string out = "\"";
      for (char c : Trim(v.AsString())) {
        if (c == '"') out += '"';
        out += c;
      }
      return out + "\"";
    }
    default:
      return "";
  }
}

}  // namespace

// ---- CF5DaoRecordset ---------------------------------------------------------------------------

CF5DaoRecordset::CF5DaoRecordset(fenrik::dao::DaoDatabase* db)
    : DaoRecordset(db ? db : &GetMainDatabase()), m_nDatabaseKind(db ? 2 : 1) {}

CF5DaoRecordset::~CF5DaoRecordset() = default;

// Moves to the row and remembers its ID only on a hit; after a miss m_lCurrentID keeps its old
// value. A closed recordset is not opened, and a DAO error is logged and reported as not found.
bool CF5DaoRecordset::FindID(std::int32_t id, std::int32_t unusedIndex) {
  if (!IsOpen()) return false;
  try {
    if (FindFirst("ID=" + std::to_string(id))) {
      m_lCurrentID = id;
      return true;
    }
  } catch (const DaoException& e) {
    AddInfoToDefaultLog("CDaoException thrown in CF5DaoRecordset::FindID. id: " + std::to_string(id) +
                            " unusedIndex: " + std::to_string(unusedIndex) +
                            " m_lErrorCode = " + std::to_string(e.Code()) +
                            " m_strDescription = " + e.Description() + " Source: " + e.Source(),
                        true);
  }
  return false;
}

std::string CF5DaoRecordset::GetDefaultSQL(bool) { return ""; }
std::uint32_t CF5DaoRecordset::GetTypeNameID() { return 0; }
// Reads the current row, so the cursor has to stand on one.
std::int32_t CF5DaoRecordset::GetID() { return GetFieldValue("ID").AsLong(); }
void CF5DaoRecordset::SetID(std::int32_t) {}
void CF5DaoRecordset::SetKey(std::int32_t id, int) { SetID(id); }
std::int32_t CF5DaoRecordset::GetTimestamp() { return 0; }
void CF5DaoRecordset::SetTimestamp(std::int32_t) {}
std::string CF5DaoRecordset::GetName() { return ""; }
int CF5DaoRecordset::GetIndex() { return -1; }
std::int32_t CF5DaoRecordset::GetStatus() { return GetFieldValue("Status").AsLong(); }

// Leaves Edit and Update to the caller.
void CF5DaoRecordset::SetStatus(std::int32_t status) {
  SetFieldValue("Status", DaoVariant(status));
}

std::string CF5DaoRecordset::GetTableName() { return "table"; }
// Asks about the ID last stored in m_lCurrentID, which need not be the row under the cursor.
std::string CF5DaoRecordset::GetRecordErrors() { return GetRecordErrorsForID(m_lCurrentID); }
std::string CF5DaoRecordset::GetRecordErrorsForID(std::int32_t) { return ""; }
std::string CF5DaoRecordset::GetReferenceErrors() { return GetReferenceErrorsForID(m_lCurrentID); }
std::string CF5DaoRecordset::GetReferenceErrorsForID(std::int32_t) { return ""; }

bool CF5DaoRecordset::IsUpToDate() {
  // A table without the column, or a closed recordset, counts as up to date; GetStatus must not be
  // asked for a column that is not there.
  if (!HasStatusColumn()) return true;
  return (GetStatus() & kStatusOutOfDate) == 0;
}

std::vector<void*> CF5DaoRecordset::GetResultFields() { return {}; }
CF5RecordsetList CF5DaoRecordset::GetResultRecordsets() { return {}; }

std::string CF5DaoRecordset::GetDefaultDBName() {
  // Kind 2 is set by the constructor when it is handed a database.
  return m_nDatabaseKind == 2 ? RunningProgram().m_strP5DatabasePath : RunningProgram().m_strMainDatabasePath;
}

void CF5DaoRecordset::Update() {
  // The timestamp is set before the base Update, so it goes out in the same write as the changed
  // fields.
  if (!theTimestampsSuspended && m_bStampPending)
    SetTimestamp(static_cast<std::int32_t>(GetTime64()));
  m_bStampPending = false;
  DaoRecordset::Update();
}

void CF5DaoRecordset::MarkFieldDirty(void* field, bool stamp, bool dirty) {
  // A request for a stamp adds up over an edit: a later call with stamp false does not withdraw
  // it.
  if (stamp) m_bStampPending = true;
  SetFieldFlags(field, false, dirty);
}

// Stores a text, with an empty one becoming Null. Inside an edit the caller has open, it only sets
// the member and marks, and the caller's Update writes them.
void CF5DaoRecordset::SetTextField(std::string* field, const std::string& value, bool stamp) {
  const bool began = GetEditMode() == fenrik::dao::dbEditNone;
  if (began) Edit();
  *field = value;
  if (stamp) m_bStampPending = true;
  SetFieldNull(field, false);
  // Marked dirty even for an empty text, because the change to Null has to be written too.
  SetFieldDirty(field, true);
  if (value.empty()) SetFieldNull(field, true);
  if (began) {
    // The layer takes a member that differs from the stored value as a value, Null mark or
    // not; this edit holds only this field, so let the marks alone decide.
    const bool compare = m_bCheckCacheForDirtyFields;
    if (value.empty()) m_bCheckCacheForDirtyFields = false;
    try {
      Update();
    } catch (...) {
      // The flag belongs to the whole recordset, so it must be restored on failure as well, or
      // later updates would stop comparing.
      m_bCheckCacheForDirtyFields = compare;
      throw;
    }
    m_bCheckCacheForDirtyFields = compare;
  }
}

// For a member the caller has already assigned. Unlike SetTextField it clears the Null mark
// whatever the value is.
void CF5DaoRecordset::UpdateAssignedField(void* field, bool stamp) {
  const bool began = GetEditMode() == fenrik::dao::dbEditNone;
  if (began) {
    // Edit would not reload the members, but keep the assigned value safe all the same.
    Edit();
  }
  if (stamp) m_bStampPending = true;
  SetFieldNull(field, false);
  SetFieldDirty(field, true);
  if (began) Update();
}

std::int32_t CF5DaoRecordset::GetLongField(const std::string& column) { return GetFieldValue(column).AsLong(); }
std::int16_t CF5DaoRecordset::GetShortField(const std::string& column) { return GetFieldValue(column).AsShort(); }

// The name is matched with its exact case. A closed recordset answers false.
bool CF5DaoRecordset::HasStatusColumn() {
  if (!IsOpen()) return false;
  for (int i = 0; i < GetFieldCount(); ++i)
    if (GetFieldInfo(i).name == "Status") return true;
  return false;
}

// Returns true only if this call did the opening, which tells the caller whether to close again.
bool CF5DaoRecordset::OpenIfClosed() {
  if (IsOpen()) return false;
  Open();
  return true;
}

// Copies row srcID of src into this table and returns the ID it received, or -1. A negative newID
// asks for a number, taken from the rows of src; if this table already uses it, CopyRecordToID
// overwrites that row or looks further.
std::int32_t CF5DaoRecordset::CopyRecord(CF5DaoRecordset* src, std::int32_t srcID, std::int32_t newID,
                                         bool overwrite) {
  // A row overwritten by itself would be emptied and then copied from its emptied self.
  if (overwrite && srcID == newID && src->m_pDatabase == m_pDatabase && src->GetTableName() == GetTableName())
    return -1;
  if (src->IsOpen()) src->Close();
  src->Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, src->GetDefaultSQL(false));
  if (newID < 0) {
    newID = 1;
    if (!src->IsEOF()) {
      src->MoveLast();
      // The last row in the order of the default SQL. A last ID of 41 gives 42, and a negative one
      // gives 1, as does an empty source.
      const std::int32_t last = src->GetID();
      // Past the largest record ID (a row of ID 2147483647 would overflow) the lowest free ID.
      newID = last < kLargestRecordID ? std::max(last, 0) + 1 : src->LowestFreeID();
    }
    if (newID < 0) return -1;
  }
  // Has to follow the choice of newID, which moves the cursor of src; the copy reads whatever row
  // is current.
  if (!src->FindID(srcID)) return -1;  // never copy some other row in its place
  return CopyRecordToID(src, newID, overwrite);
}

// Returns the smallest unused ID from 1 up, or -1 if none is left. With 1, 2 and 4 taken, expected
// goes to 2, then 3, and 4 ends the search with 3. The scan leaves the cursor at the end, so the
// caller must find its row again.
std::int32_t CF5DaoRecordset::LowestFreeID() {
  std::vector<std::int32_t> ids;
  if (!(IsBOF() && IsEOF()))
    for (MoveFirst(); !IsEOF(); MoveNext()) {
      const std::int32_t id = GetID();
      if (id >= 1 && id <= kLargestRecordID) ids.push_back(id);
    }
  std::sort(ids.begin(), ids.end());
  // Held in 64 bits, so one past the largest ID can't overflow. The max below keeps a duplicate ID
  // from lowering it.
  std::int64_t expected = 1;
  for (std::int32_t id : ids) {
    if (id > expected) break;
    expected = std::max<std::int64_t>(expected, static_cast<std::int64_t>(id) + 1);
  }
  return expected <= kLargestRecordID ? static_cast<std::int32_t>(expected) : -1;
}

// Finds an ID for a new row through recordsets of its own, so no cursor of the caller moves. It
// reads the whole table only if the largest ID is in use; otherwise the answer is the maximum plus
// one. Returns -1 when the range is full.
std::int32_t CF5DaoRecordset::FreeRecordID(fenrik::dao::DaoDatabase& db, const std::string& table) {
  const std::string inRange = " WHERE ID >= 1 AND ID <= " + std::to_string(kLargestRecordID);
  DaoRecordset last(&db);
  last.Open(fenrik::dao::dbOpenSnapshot, "SELECT MAX(ID) FROM [" + table + "]" + inRange);
  const DaoVariant largest = last.IsEOF() ? DaoVariant() : last.GetFieldValue(0);
  last.Close();
  // MAX over no rows yields Null, so a table without IDs in range starts at 1.
  if (largest.IsNull()) return 1;
  if (largest.AsInt64() < kLargestRecordID) return static_cast<std::int32_t>(largest.AsInt64() + 1);
  // The last ID is taken: the first gap from 1 on.
  DaoRecordset ids(&db);
  ids.Open(fenrik::dao::dbOpenSnapshot, "SELECT DISTINCT ID FROM [" + table + "]" + inRange + " ORDER BY ID");
  std::int64_t expected = 1;
  for (; !ids.IsEOF(); ids.MoveNext()) {
    const std::int64_t id = ids.GetFieldValue(0).AsInt64();
    if (id > expected) break;
    // DISTINCT and ORDER BY make the IDs strictly ascending, so no max is needed here.
    expected = id + 1;
  }
  ids.Close();
  return expected <= kLargestRecordID ? static_cast<std::int32_t>(expected) : -1;
}

// Copies the current row of src, so src must already stand on it. The result can differ from the
// requested ID: without overwrite, a request for 5 with 5 and 6 taken ends at 7.
std::int32_t CF5DaoRecordset::CopyRecordToID(CF5DaoRecordset* src, std::int32_t newID, bool overwrite) {
  if (IsOpen()) Close();
  Open();
  if (FindID(newID)) {
    if (overwrite) {
      Edit();
    } else {
      while (newID < kLargestRecordID && FindID(newID)) ++newID;
      // Still taken here means the walk reached the largest ID, so a gap lower down is used.
      if (FindID(newID)) newID = LowestFreeID();
      if (newID < 0) {
        Close();
        return -1;
      }
      AddNew();
    }
  } else {
    AddNew();
  }
  SetID(newID);
  // The key is saved first and the other fields follow in a second edit. DAO does not make an
  // added row current, hence the reopening and the search by ID.
  Update();
  Close();
  Open();
  FindID(newID);
  CopyFieldValues(src);
  Close();
  return newID;
}

// Starts at column 1, so the ID in column 0 stays that of the target row.
void CF5DaoRecordset::CopyFieldValues(DaoRecordset* src) { CopyFieldsFrom(src, 1); }
void CF5DaoRecordset::CopyFieldsFromRecordset(DaoRecordset* src) { CopyFieldsFrom(src, 2); }

void CF5DaoRecordset::CopyFieldsFrom(DaoRecordset* src, int firstField) {
  const bool began = GetEditMode() == fenrik::dao::dbEditNone;
  if (began) Edit();
  // Columns are paired by position, not by name, so both tables need the same order. Surplus
  // columns on either side are left alone.
  const int n = std::min<int>(GetFieldCount(), src->GetFieldCount());
  for (int i = firstField; i < n; ++i) {
    DaoVariant v = src->GetFieldValue(i);
    // An empty text is copied as Null, the form SetTextField stores.
    if (IsTextType(src->GetFieldInfo(i).type) && v.GetKind() == DaoVariant::Kind::Text && v.AsString().empty())
      v = DaoVariant();
    SetFieldValue(i, v);
  }
  if (began) Update();
}

// Opens the recordset if needed and leaves it open. If it can't be opened, nothing is deleted and
// no error reaches the caller.
void CF5DaoRecordset::DeleteAllRecords() {
  if (!IsOpen()) {
    try {
      Open();
    } catch (const DaoException&) {
      return;
    }
    if (!IsOpen()) return;
  }
  if (IsBOF() && IsEOF()) return;
  MoveFirst();
  while (!IsEOF()) {
    Delete();
    // Goes back to the first remaining row after each deletion; the loop ends when this reports
    // the end of an empty set.
    MoveFirst();
  }
}

// Gives 0 for a closed or empty recordset, and also when no ID is positive. The scan leaves the
// cursor at the end.
std::int32_t CF5DaoRecordset::GetMaxID() {
  if (!IsOpen()) return 0;
  std::int32_t maxID = 0;
  if (IsBOF() && IsEOF()) return 0;
  for (MoveFirst(); !IsEOF(); MoveNext()) maxID = std::max(maxID, GetID());
  return maxID;
}

// Steps to the following ID and wraps at the end, given rows in ascending ID order. With 3, 5 and
// 9, asking from 5 gives 9, from 6 also 9, and from 9 or 10 gives 3. The result goes into
// m_lCurrentID too, and a failed open yields 1.
std::int32_t CF5DaoRecordset::GetNextID(std::int32_t id) {
  bool opened = false;
  try {
    opened = OpenIfClosed();
  } catch (const DaoException&) {
    m_lCurrentID = 1;
    return 1;
  }
  std::int32_t result = -1;  // an empty set has no ID to offer
  if (!(IsBOF() && IsEOF())) {
    if (!FindFirst("ID>=" + std::to_string(id))) MoveFirst();
    if (GetID() == id) {
      MoveNext();
      if (IsEOF()) MoveFirst();
    }
    // Read before the Close below, while there is still a current row.
    result = GetID();
  }
  m_lCurrentID = result;
  if (opened) Close();
  return result;
}

// Mirror of GetNextID: with 3, 5 and 9, asking from 5 gives 3, from 6 gives 5, and from 3 or 1
// wraps to 9.
std::int32_t CF5DaoRecordset::GetPreviousID(std::int32_t id) {
  bool opened = false;
  try {
    opened = OpenIfClosed();
  } catch (const DaoException&) {
    m_lCurrentID = 1;
    return 1;
  }
  std::int32_t result = -1;
  if (!(IsBOF() && IsEOF())) {
    if (!FindLast("ID<=" + std::to_string(id))) MoveLast();
    if (GetID() == id) {
      MovePrev();
      if (IsBOF()) MoveLast();
    }
    result = GetID();
  }
  m_lCurrentID = result;
  if (opened) Close();
  return result;
}

// Compares the current rows of both recordsets by position, leaving out column 0 and timestamps. A
// column missing from other makes them differ, while extra columns in other are not looked at.
bool CF5DaoRecordset::HasSameContent(DaoRecordset* other) {
  const int n = GetFieldCount();
  if (n < 2) return true;
  for (int i = 1; i < n; ++i) {
    if (i >= other->GetFieldCount()) return false;
    if (EqualsNoCase(other->GetFieldInfo(i).name, "timestamp")) continue;
    if (!(GetFieldValue(i) == other->GetFieldValue(i))) return false;
  }
  return true;
}

void CF5DaoRecordset::ClearResults(bool recursive) {
  const std::vector<void*> fields = GetResultFields();
  const bool wasEditing = GetEditMode() != fenrik::dao::dbEditNone;
  if (!wasEditing) Edit();
  for (void* f : fields) SetFieldNull(f, true);
  // Also writes whatever the caller had changed in an edit already open; the Edit after it puts
  // the caller back into editing.
  Update();
  if (wasEditing) Edit();
  if (recursive) {
    for (const auto& rs : GetResultRecordsets()) {
      // Each recordset in the list must be ready for Edit, as the call starts one. It is closed
      // afterwards.
      rs->ClearResults(true);
      rs->Close();
    }
  }
}

void CF5DaoRecordset::WriteCsvHeader(std::FILE* file) {
  std::string line;
  for (int i = 0; i < GetFieldCount(); ++i) {
    if (i) line += ",";
    line += "\"" + GetFieldInfo(i).name + "\"";
  }
  line += "\n";
  std::fputs(line.c_str(), file);
}

// Walks the columns in the same order as WriteCsvHeader, so names and values line up. A row of 7,
// a"b and a Null number becomes 7,"a""b", with nothing after the last comma.
void CF5DaoRecordset::WriteCsvRecord(std::FILE* file) {
  std::string line;
  for (int i = 0; i < GetFieldCount(); ++i) {
    if (i) line += ",";
    line += FormatValue(GetFieldValue(i), GetFieldInfo(i).type, false);
  }
  line += "\n";
  std::fputs(line.c_str(), file);
}

// Opens a root element named after the records, which WriteXmlRecordsFooter must close with the
// same name.
void CF5DaoRecordset::WriteXmlRecordsHeader(std::FILE* file, const std::string& name) {
  if (!file) return;
  std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", file);
  std::fputs(("<" + name + "Records version=\"1.0\">\n").c_str(), file);
}

// With closeElement false the element stays open, so the caller can nest more inside and then has
// to write the end tag.
void CF5DaoRecordset::WriteXmlRecord(std::FILE* file, const std::string& name, bool closeElement) {
  if (!file) return;
  std::string out = "<" + name + ">\n";
  for (int i = 0; i < GetFieldCount(); ++i) {
    const auto& info = GetFieldInfo(i);
    const DaoVariant value = GetFieldValue(i);
    // Only the first problem is kept until TakeXmlTextProblem fetches it. The row is written all
    // the same, so the caller must ask afterwards.
    if (value.GetKind() == DaoVariant::Kind::Text && tXmlTextProblem.empty()) {
      if (const std::string problem = XmlTextProblem(value.AsString()); !problem.empty()) {
        std::string id;
        for (int k = 0; k < GetFieldCount() && id.empty(); ++k)
          if (EqualsNoCase(GetFieldInfo(k).name, "ID")) id = " " + FormatValue(GetFieldValue(k), GetFieldInfo(k).type, true);
        tXmlTextProblem = "its " + name + " record" + id + " holds " + problem + " in its " + info.name;
      }
    }
    out += "\t<" + info.name + ">" + FormatValue(value, info.type, true) + "</" + info.name + ">\n";
  }
  if (closeElement) out += "</" + name + ">\n";
  // Written whole: a NUL in a text must not cut the row short.
  std::fwrite(out.data(), 1, out.size(), file);
}

// Fetching empties the note, so the next problem can be recorded. It is kept per thread and must
// be fetched on the thread that wrote the rows.
std::string TakeXmlTextProblem() {
  std::string problem;
  problem.swap(tXmlTextProblem);
  return problem;
}

void CF5DaoRecordset::WriteXmlRecordsFooter(std::FILE* file, const std::string& name) {
  if (!file) return;
  std::fputs(("</" + name + "Records>\n").c_str(), file);
}

// ---- CF5ListDaoRecordset -------------------------------------------------------------------------

bool CF5ListDaoRecordset::FindID(std::int32_t id, std::int32_t index) { return FindIndex(id, index, false); }

// Here id is that of the parent, not of the row itself.
void CF5ListDaoRecordset::SetKey(std::int32_t id, int index) {
  SetParentID(id);
  SetIndex(index);
}

// A new row takes over the reference of a sibling: index 0 looks at index 1, and any other index
// looks at 0. Without that sibling the reference is 1.
std::int32_t CF5ListDaoRecordset::ReferenceForNewRow(std::int32_t parentID, int index) {
  const int other = index == 0 ? 1 : 0;
  return FindIndex(parentID, other, false) ? GetRefID() : 1;
}

std::string CF5ListDaoRecordset::IndexCriteria(std::int32_t parentID, int index) const {
  return "ParentID=" + std::to_string(parentID) + " and Index=" + std::to_string(StoredIndex(index));
}

// Finds the row of a parent at an index and can create it. If the recordset was closed, it is
// closed again before returning, so a caller that wants to use the row must open it first.
bool CF5ListDaoRecordset::FindIndex(std::int32_t parentID, int index, bool create) {
  bool opened = false;
  if (!IsOpen()) {
    try {
      Open();
    } catch (const DaoException&) {
      return false;
    }
    if (!IsOpen()) return false;
    opened = true;
  }
  const std::string criteria = IndexCriteria(parentID, index);
  bool found = FindFirst(criteria);
  if (!found) {
    // The row may have been added since the recordset was opened, so the query is run again before
    // giving up or creating one.
    Requery();
    found = FindFirst(criteria);
  }
  if (!found && create) {
    // Has to precede AddNew, because looking for the sibling moves the cursor.
    const std::int32_t ref = ReferenceForNewRow(parentID, index);
    AddNew();
    // Clearing comes before the keys are set, or it would wipe them.
    ClearFields();
    SetParentID(parentID);
    SetIndex(index);
    SetRefID(ref);
    Update();
    Close();
    Open();
    // Makes the new row current after the reopening. With create false this can't recurse further.
    FindIndex(parentID, index, false);
    found = true;
  }
  if (opened) Close();
  return found;
}

// Reopens the recordset on the matching rows alone, where FindIndex searches within the open set.
// The recordset stays open in either case.
bool CF5ListDaoRecordset::SelectIndex(const std::int32_t& parentID, const int& index, bool create) {
  if (IsOpen()) Close();
  Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM " + GetDefaultSQL(true) + " Where ParentID = " +
                                       std::to_string(parentID) + " AND Index = " + std::to_string(StoredIndex(index)));
  if (!IsEOF()) return true;
  if (!create) return false;
  std::int32_t ref = 1;
  const int other = index == 0 ? 1 : 0;
  // Reopens the set on the sibling's rows; passing false keeps this to one level.
  if (SelectIndex(parentID, other, false)) ref = GetRefID();
  AddNew();
  ClearFields();
  SetParentID(parentID);
  SetIndex(index);
  SetRefID(ref);
  Update();
  Close();
  Open();
  return SelectIndex(parentID, index, false);
}

// Opens the parent's rows at the given indexes, or all its rows if the list is empty, and tells
// whether there are any.
bool CF5ListDaoRecordset::SelectIndexes(std::int32_t parentID, const std::vector<int>& indexes) {
  if (IsOpen()) Close();
  std::string sql = "SELECT * FROM " + GetDefaultSQL(true) + " Where ParentID = " + std::to_string(parentID);
  // A run of consecutive indexes as a range of the Long column: the same rows in the same order,
  // read along the list's index without the lookup table an IN list makes at each open.
  bool run = indexes.size() > 1;
  // Stored indexes 3, 4, 5 become a range from 3 to 5. A gap, a descending order or a single index
  // falls back to the IN list.
  for (size_t i = 1; run && i < indexes.size(); ++i) run = StoredIndex(indexes[i]) == StoredIndex(indexes[i - 1]) + 1;
  if (run) {
    sql += " AND Index >= " + std::to_string(StoredIndex(indexes.front())) +
           " AND Index <= " + std::to_string(StoredIndex(indexes.back()));
  } else if (!indexes.empty()) {
    sql += " AND Index IN ( ";
    for (size_t i = 0; i < indexes.size(); ++i) sql += std::to_string(StoredIndex(indexes[i])) + (i + 1 < indexes.size() ? "," : ")");
  }
  Open(fenrik::dao::dbOpenDynaset, sql);
  return !IsEOF();
}

void CF5ListDaoRecordset::DeleteIndex(std::int32_t parentID, int index, bool renumber) {
  if (!FindIndex(parentID, index, false)) return;
  Delete();
  if (!renumber) return;
  // Goes upward from the gap, so each row is given the index just vacated, and ends at the first
  // missing index.
  for (int k = index; FindIndex(parentID, k + 1, false); ++k) SetIndex(k);
}

void CF5ListDaoRecordset::CopyListRow(CF5ListDaoRecordset* src, std::int32_t srcParentID, std::int32_t dstParentID,
                                      int index) {
  try {
    if (!src->IsOpen()) src->Open();
    // Creates the source row if it is missing, so there is one to copy.
    src->FindIndex(srcParentID, index, true);
    if (!IsOpen()) Open();
    AddNew();
    SetParentID(dstParentID);
    SetIndex(index);
    Update();
    Close();
    Open();
    // The added row is looked up again after reopening, so that the copy below goes into it.
    FindIndex(dstParentID, index, true);
    CopyFieldValues(src);
    Close();
  } catch (...) {
    // A row the database refuses is not copied silently: the caller's command is refused whole.
    if (GetEditMode() != fenrik::dao::dbEditNone) CancelUpdate();
    // The source ends up closed on failure and on success, even if the caller passed it open.
    if (src->IsOpen()) src->Close();
    throw;
  }
  if (src->IsOpen()) src->Close();
}

// ---- CP5DaoRecordset -------------------------------------------------------------------------------

CP5DaoRecordset::CP5DaoRecordset(fenrik::dao::DaoDatabase* db) : CF5DaoRecordset(&GetPrismoDatabase()) {
  // The base constructor was given a database in either case and has set 2, so the kind is set
  // again from db. The pointer serves only for this choice.
  m_nDatabaseKind = db ? 2 : 1;
}

// The same path for both kinds, unlike the base class.
std::string CP5DaoRecordset::GetDefaultDBName() { return RunningProgram().GetPrismoDatabasePath(); }
