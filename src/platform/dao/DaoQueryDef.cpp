/*
 * Manages one saved query as an object that is closed, open in memory only, or open and appended.
 * Create starts an unsaved query and Append stores it, while Open loads a stored one. Once
 * appended, SetName and SetSQL write to the database first and change the members only after that
 * succeeds. While open, the object is registered as a child of its database.
 */
#include "platform/dao/DaoQueryDef.h"

#include <sqlite3.h>

#include "platform/dao/DaoConnection.h"

namespace fenrik::dao {

namespace {
const char* kSource = "DAO.QueryDef";
}

DaoQueryDef::DaoQueryDef(DaoDatabase* db) : m_pDatabase(db) {}

DaoQueryDef::~DaoQueryDef() { Close(); }

// Leaves the child list alone, unlike Close. With open_ false, the destructor's Close then makes
// no call on the database.
void DaoQueryDef::OnDatabaseClosed() {
    open_ = false;
    appended_ = false;
}

void DaoQueryDef::Create(const std::string& name, const std::string& sql) {
    if (!m_pDatabase) throw DaoException(DaoErrorCode::ObjectInvalid, "The query has no database.", kSource);
    m_pDatabase->RequireOpen(kSource);
    Close();
    // Close has already run, so a refused text leaves this object closed. An empty text is
    // accepted here unchecked.
    if (!sql.empty()) Validate(sql);
    name_ = name;
    sql_ = sql;
    open_ = true;
    appended_ = false;
    conn_ = m_pDatabase->Connection();
    m_pDatabase->AddChild(this);
}

void DaoQueryDef::Append() {
    if (!open_) throw DaoException(DaoErrorCode::ObjectInvalid, "The query is not open.", kSource);
    if (appended_) return;
    try {
        m_pDatabase->StoreQueryDef(name_, sql_, true);
    } catch (const DaoException& e) {
        m_pDatabase->Fail(e);
    }
    appended_ = true;
}

void DaoQueryDef::Open(const std::string& name) {
    if (!m_pDatabase) throw DaoException(DaoErrorCode::ObjectInvalid, "The query has no database.", kSource);
    m_pDatabase->RequireOpen(kSource);
    Close();
    auto sql = m_pDatabase->Connection()->QueryDefSql(name);
    if (!sql) {
        DaoException e(DaoErrorCode::ItemNotFound, "Item '" + name + "' not found in this collection.", kSource);
        // Fail must not return, because sql is dereferenced below.
        m_pDatabase->Fail(e);
    }
    name_ = name;
    // Takes the stored spelling: opening "orders" when "Orders" is saved makes GetName give
    // "Orders".
    for (const auto& q : m_pDatabase->GetQueryDefNames())
        if (q.size() == name.size() && sqlite3_stricmp(q.c_str(), name.c_str()) == 0) name_ = q;
    sql_ = *sql;
    open_ = true;
    appended_ = true;
    conn_ = m_pDatabase->Connection();
    m_pDatabase->AddChild(this);
}

void DaoQueryDef::Close() {
    if (open_ && m_pDatabase) m_pDatabase->RemoveChild(this);
    open_ = false;
    appended_ = false;
}

void DaoQueryDef::SetName(const std::string& name) {
    if (!open_) throw DaoException(DaoErrorCode::ObjectInvalid, "The query is not open.", kSource);
    if (appended_) {
        try {
            m_pDatabase->RenameQueryDef(name_, name);
        } catch (const DaoException& e) {
            m_pDatabase->Fail(e);
        }
    }
    name_ = name;
}

void DaoQueryDef::Validate(const std::string& sql) {
    try {
        JetSqlTranslator tr = m_pDatabase->Translator();
        JetTranslation t = tr.Translate(sql);
        // SQLite reports syntax before names: only a syntax error refuses the text.
        for (const auto& s : t.statements) {
            sqlite3_stmt* st = nullptr;
            // Preparing compiles the statement without running it, so checking an action query
            // changes no rows.
            const int rc = sqlite3_prepare_v2(m_pDatabase->Connection()->Db(), s.c_str(), -1, &st, nullptr);
            if (st) sqlite3_finalize(st);
            if (rc != SQLITE_OK) {
                const std::string msg = sqlite3_errmsg(m_pDatabase->Connection()->Db());
                // SQLite reports bad syntax and missing names under the same general error code,
                // so the message text tells them apart. "no such table" passes.
                if (msg.find("syntax error") != std::string::npos || msg.find("incomplete input") != std::string::npos)
                    throw DaoException(DaoErrorCode::SyntaxError, "Syntax error in query: " + msg, kSource);
            }
        }
    } catch (const DaoException& e) {
        // Any other translation error is dropped here, and the text counts as valid.
        if (e.Code() == DaoErrorCode::SyntaxError || e.Code() == DaoErrorCode::InvalidOperation) m_pDatabase->Fail(e);
        // missing tables of rebuild-type statements are found when it runs
    }
}

void DaoQueryDef::SetSQL(const std::string& sql) {
    if (!open_) throw DaoException(DaoErrorCode::ObjectInvalid, "The query is not open.", kSource);
    Validate(sql);
    if (appended_) {
        try {
            m_pDatabase->StoreQueryDef(name_, sql, false);
        } catch (const DaoException& e) {
            m_pDatabase->Fail(e);
        }
    }
    sql_ = sql;
}

void DaoQueryDef::Execute(int options) {
    if (!open_) throw DaoException(DaoErrorCode::ObjectInvalid, "The query is not open.", kSource);
    // Runs the text held in memory, so a query that was never appended can run too.
    m_pDatabase->Execute(sql_, options);
}

}  // namespace fenrik::dao
