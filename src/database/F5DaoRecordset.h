#pragma once
// The bases of every table class: CF5DaoRecordset for tables keyed by ID, CF5ListDaoRecordset
// for child tables keyed by ParentID and Index (stored 1-based, handled 0-based), and
// CP5DaoRecordset for tables of the PRISMO database. They add to the database layer's
// recordset the program's vocabulary (find by ID, default SQL with or without the
// non-positive IDs, key, name, status, timestamp, record and reference errors, result fields),
// the field-marking rule that stamps Timestamp on Update, record and child-row copies, ID
// navigation, content comparison and the CSV and XML row writers.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/dao/DaoRecordset.h"

class CF5Database;

// Set around the write-back of calculated results: while it is set, Update stamps nothing.
extern bool theTimestampsSuspended;

// Status bits shared by the library tables.
inline constexpr std::int32_t kStatusOutOfDate = 0x10;
inline constexpr std::int32_t kStatusProtected = 0x100;

// The first text that XML 1.0 cannot hold (a control character, bytes that are not UTF-8) met by
// WriteXmlRecord on this thread since the last call, as "its <table> record <ID> holds a control
// character (U+0001) in its <column>"; "" when there was none. The call clears it.
std::string TakeXmlTextProblem();

class CF5DaoRecordset;
using CF5RecordsetList = std::vector<std::shared_ptr<CF5DaoRecordset>>;

class CF5DaoRecordset : public fenrik::dao::DaoRecordset {
 public:
  // Bound to db, or to the program's main library database when db is null.
  explicit CF5DaoRecordset(fenrik::dao::DaoDatabase* db = nullptr);
  ~CF5DaoRecordset() override;

  // The ID of the record last found or chosen; 1 after construction, -1 for "no record".
  std::int32_t m_lCurrentID = 1;
  // 1: constructed without a database (bound to the main database); 2: given one.
  int m_nDatabaseKind = 1;
  // A field was marked with the stamp flag since the last Update.
  bool m_bStampPending = false;

  // ---- Operations every table class may replace --------------------------------------------
  virtual bool FindID(std::int32_t id, std::int32_t unusedIndex = 0);
  using fenrik::dao::DaoRecordset::GetDefaultSQL;
  // The default selection: all columns of the table, only positive IDs when asked.
  virtual std::string GetDefaultSQL(bool positiveIDsOnly);
  virtual std::uint32_t GetTypeNameID();
  virtual std::int32_t GetID();
  virtual void SetID(std::int32_t id);
  virtual void SetKey(std::int32_t id, int index);
  virtual std::int32_t GetTimestamp();
  virtual void SetTimestamp(std::int32_t time);
  virtual std::string GetName();
  virtual int GetIndex();
  virtual std::int32_t GetStatus();
  virtual void SetStatus(std::int32_t status);
  virtual std::string GetTableName();
  virtual std::string GetRecordErrors();
  virtual std::string GetRecordErrorsForID(std::int32_t id);
  virtual std::string GetReferenceErrors();
  virtual std::string GetReferenceErrorsForID(std::int32_t id);
  virtual bool IsUpToDate();
  virtual std::vector<void*> GetResultFields();
  virtual CF5RecordsetList GetResultRecordsets();

  // The class library's defaults: the default SQL is GetDefaultSQL(true); the default database
  // name is the PRISMO database path for kind 2, else the main database path.
  std::string GetDefaultSQL() override { return GetDefaultSQL(true); }
  virtual std::string GetDefaultDBName();
  // Stamps Timestamp when a stamped field is pending and stamping is not suspended.
  void Update() override;

  // ---- Field marking -------------------------------------------------------------------------
  // After assigning a bound member inside an edit: not Null, dirty as asked; stamp makes the
  // next Update write Timestamp.
  void MarkFieldDirty(void* field, bool stamp, bool dirty = true);
  // Edit when needed, assign, mark (an empty text is stored as Null), Update when this call
  // began the edit.
  void SetTextField(std::string* field, const std::string& value, bool stamp);
  // The same steps for a member the caller has already assigned (any column type).
  void UpdateAssignedField(void* field, bool stamp);

  // Values of the current row by column name.
  std::int32_t GetLongField(const std::string& column);
  std::int16_t GetShortField(const std::string& column);
  // Whether the set has a column named exactly "Status".
  bool HasStatusColumn();

  // ---- Copies (called on the destination) --------------------------------------------------
  // Copies src's row srcID to newID (newID < 0: src's last ID + 1, or its lowest free ID when
  // that would pass kLargestRecordID); an existing newID is replaced with overwrite, else the
  // next free ID above it is taken (the lowest free one when none is free up to
  // kLargestRecordID). The ID used, or -1 when
  // src has no row srcID or the row would overwrite itself.
  std::int32_t CopyRecord(CF5DaoRecordset* src, std::int32_t srcID, std::int32_t newID, bool overwrite);
  // The same with src's current row.
  std::int32_t CopyRecordToID(CF5DaoRecordset* src, std::int32_t newID, bool overwrite);
  // The current row's fields from field 1 on (from field 2 on) into this set's current row;
  // an empty source text becomes Null.
  void CopyFieldValues(fenrik::dao::DaoRecordset* src);
  void CopyFieldsFromRecordset(fenrik::dao::DaoRecordset* src);

  // ---- Rows and IDs --------------------------------------------------------------------------
  // The largest ID a record takes.
  static constexpr std::int32_t kLargestRecordID = 999999999;
  // An ID of no row of table (column ID) for a new record: the largest ID from 1 to
  // kLargestRecordID plus one, or, when that is taken, the lowest free one; -1 when none is free.
  static std::int32_t FreeRecordID(fenrik::dao::DaoDatabase& db, const std::string& table);
  // The lowest ID from 1 to kLargestRecordID that no row of the open set holds; -1 when none.
  std::int32_t LowestFreeID();
  void DeleteAllRecords();
  // The largest ID of the set, at least 0 (0 for an empty or closed set).
  std::int32_t GetMaxID();
  // The ID after (before) id in the set's order, wrapping around; the answer becomes the current
  // ID. An empty set answers -1 (no record); a set that cannot be opened answers 1.
  std::int32_t GetNextID(std::int32_t id);
  std::int32_t GetPreviousID(std::int32_t id);
  // Same values at every position from 1 on, except a column named "timestamp" (any case).
  bool HasSameContent(fenrik::dao::DaoRecordset* other);
  // The result fields set Null (and, recursive, those of the dependent recordsets).
  void ClearResults(bool recursive);

  // ---- Row writers (UTF-8 text streams opened by the caller) -------------------------------
  void WriteCsvHeader(std::FILE* file);
  void WriteCsvRecord(std::FILE* file);
  void WriteXmlRecordsHeader(std::FILE* file, const std::string& name);
  void WriteXmlRecord(std::FILE* file, const std::string& name, bool closeElement);
  void WriteXmlRecordsFooter(std::FILE* file, const std::string& name);

 protected:
  void CopyFieldsFrom(fenrik::dao::DaoRecordset* src, int firstField);
  // Opens the set with its default SQL when closed; true when this call opened it.
  bool OpenIfClosed();
};

class CF5ListDaoRecordset : public CF5DaoRecordset {
 public:
  explicit CF5ListDaoRecordset(fenrik::dao::DaoDatabase* db = nullptr) : CF5DaoRecordset(db) {}

  bool FindID(std::int32_t id, std::int32_t index = 0) override;
  std::int32_t GetID() override { return GetParentID(); }
  void SetKey(std::int32_t id, int index) override;
  int GetIndex() override { return 0; }

  virtual std::int32_t GetParentID() { return 0; }
  virtual std::int32_t GetRefID() { return 0; }
  virtual void SetParentID(std::int32_t) {}
  virtual void SetIndex(int) {}
  virtual void SetRefID(std::int32_t) {}
  virtual void ClearFields() {}
  // Positions on the row (parentID, index); create adds it when missing.
  virtual bool FindIndex(std::int32_t parentID, int index, bool create);
  // The value of the Index column that FindIndex looks for: stored 1-based by default.
  virtual int StoredIndex(int index) const { return index + 1; }
  // The criteria of FindIndex: "ParentID=<parentID> and Index=<stored index>" by default.
  virtual std::string IndexCriteria(std::int32_t parentID, int index) const;
  virtual bool SelectIndexes(std::int32_t parentID, const std::vector<int>& indexes);
  virtual bool SelectIndex(const std::int32_t& parentID, const int& index, bool create);

  // Deletes the row (parentID, index); renumber moves every later row one place down.
  void DeleteIndex(std::int32_t parentID, int index, bool renumber);
  // Copies src's row (srcParentID, index) to (dstParentID, index) of this table.
  void CopyListRow(CF5ListDaoRecordset* src, std::int32_t srcParentID, std::int32_t dstParentID, int index);

 protected:
  // The reference ID a new row (parentID, index) takes: that of row 0 (row 1 when index is 0).
  std::int32_t ReferenceForNewRow(std::int32_t parentID, int index);
};

// A recordset that always reads the PRISMO database.
class CP5DaoRecordset : public CF5DaoRecordset {
 public:
  explicit CP5DaoRecordset(fenrik::dao::DaoDatabase* db = nullptr);
  std::string GetDefaultDBName() override;
};
