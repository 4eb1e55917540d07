#pragma once
// A saved query of a database, kept in the layer's own table (never as an SQLite view), so a
// query that names a missing column breaks nothing else. Recordsets and Jet SQL that name it
// in FROM read it as a sub-select.

#include <string>

#include "platform/dao/DaoDatabase.h"

namespace fenrik::dao {

class DaoQueryDef : public DaoDatabaseChild {
public:
    explicit DaoQueryDef(DaoDatabase* db);
    ~DaoQueryDef() override;
    DaoQueryDef(const DaoQueryDef&) = delete;
    DaoQueryDef& operator=(const DaoQueryDef&) = delete;

    // A new query object; Append saves it under its name.
    void Create(const std::string& name = "", const std::string& sql = "");
    void Append();
    // An existing saved query (name compared without case); throws when there is none.
    void Open(const std::string& name);
    void Close();
    bool IsOpen() const { return open_; }
    bool IsAppended() const { return appended_; }

    std::string GetName() const { return name_; }
    void SetName(const std::string& name);  // renames a saved query
    std::string GetSQL() const { return sql_; }
    // Refuses text that is not valid SQL (names that do not exist yet are accepted, as Jet does);
    // a refused text leaves the stored query as it was.
    void SetSQL(const std::string& sql);
    // Runs an action query.
    void Execute(int options = dbFailOnError);

    DaoDatabase* m_pDatabase;

private:
    void OnDatabaseClosed() override;
    // Open on the connection it was opened on only: a scratch copy's end closes it (by identity).
    bool StaysOn(const DaoConnection* connection) const override { return conn_ == connection; }
    void Validate(const std::string& sql);
    const DaoConnection* conn_ = nullptr;
    bool open_ = false;
    bool appended_ = false;
    std::string name_;
    std::string sql_;
};

}  // namespace fenrik::dao
