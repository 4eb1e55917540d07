#pragma once
// A table's definition: its fields with their DAO types, its indexes with their fields, field
// renames and the row count, read from SQLite's own schema.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

namespace fenrik::dao {

struct DaoIndexFieldInfo {
    std::string name;
    bool descending = false;
};

struct DaoIndexInfo {
    std::string name;  // "PrimaryKey" for the key
    std::vector<DaoIndexFieldInfo> fields;
    bool primary = false;
    bool unique = false;
    std::string storedName;  // SQLite's own name of the index (read only)
};

class DaoTableDef : public DaoDatabaseChild {
public:
    explicit DaoTableDef(DaoDatabase* db);
    ~DaoTableDef() override;
    DaoTableDef(const DaoTableDef&) = delete;
    DaoTableDef& operator=(const DaoTableDef&) = delete;

    // The table of that name (compared without case); throws when there is none.
    void Open(const std::string& name);
    void Close();
    bool IsOpen() const { return open_; }

    std::string GetName() const { return name_; }
    void SetName(const std::string& newName);  // renames the table
    std::int32_t GetRecordCount();

    short GetFieldCount();
    DaoFieldInfo GetFieldInfo(int index);
    DaoFieldInfo GetFieldInfo(const std::string& name);
    void CreateField(const std::string& name, DaoFieldType type, std::int32_t size = 0);
    void DeleteField(const std::string& name);
    // Renames a column; the rows keep their values. Throws when oldName is no field or newName
    // is taken.
    void RenameField(const std::string& oldName, const std::string& newName);

    short GetIndexCount();
    DaoIndexInfo GetIndexInfo(int index);
    DaoIndexInfo GetIndexInfo(const std::string& name);
    // A new index (a primary one makes the table's key, rebuilding the table).
    void CreateIndex(const DaoIndexInfo& index);
    void DeleteIndex(const std::string& name);

    DaoDatabase* m_pDatabase;

private:
    void OnDatabaseClosed() override { open_ = false; }
    // Open on the connection it was opened on only: a scratch copy's end closes it (by identity).
    bool StaysOn(const DaoConnection* connection) const override { return conn_ == connection; }
    void RequireOpen() const;
    JetTableInfo Info();
    std::vector<DaoIndexInfo> Indexes();
    void RunSchema(const std::vector<std::string>& statements);
    const DaoConnection* conn_ = nullptr;
    bool open_ = false;
    std::string name_;
};

}  // namespace fenrik::dao
