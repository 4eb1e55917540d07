// Writing a new database at version 59 from the definitions of SchemaV59.cpp.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>
#include <system_error>

#include "database/SchemaV59.h"
#include "platform/dao/DaoTableDef.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoQueryDef.h"

namespace fenrik::database {

namespace {
// Whether table has an index whose first field is field.
bool HasIndexOn(dao::DaoDatabase& db, const char* table, const char* field) {
    dao::DaoTableDef def(&db);
    def.Open(table);
    for (int i = 0; i < def.GetIndexCount(); ++i) {
        const dao::DaoIndexInfo index = def.GetIndexInfo(i);
        if (!index.fields.empty() && index.fields[0].name == field) return true;
    }
    return false;
}
}  // namespace

void EnsureLookupIndexes(dao::DaoDatabase& db) {
    // Reading a layer's spectra selects its rows by GlazingID and AngleIndex, and a window's
    // frame and divider sections are read by ParentID and Index; without these indexes every
    // lookup scans the whole table.
    struct Lookup {
        const char* table;
        const char* field;
        const char* create;
    };
    const Lookup lookups[] = {
        {"SpectralData", "GlazingID", "CREATE INDEX SpectralDataLayer ON SpectralData (GlazingID, AngleIndex);"},
        {"FrameList", "ParentID", "CREATE INDEX FrameListSection ON FrameList (ParentID, [Index]);"},
        {"DividerList", "ParentID", "CREATE INDEX DividerListSection ON DividerList (ParentID, [Index]);"},
    };
    for (const Lookup& l : lookups)
        if (!HasIndexOn(db, l.table, l.field)) db.Execute(l.create, dao::dbFailOnError);
}

void CreateSchemaV59(dao::DaoDatabase& db) {
    db.BeginTrans();
    try {
        for (const SchemaTable& t : SchemaV59Tables()) db.Execute(std::string(t.createSql), dao::dbFailOnError);
        EnsureLookupIndexes(db);
        for (const SchemaRow& r : SchemaV59Rows()) db.Execute(std::string(r.insertSql), dao::dbFailOnError);
        dao::DaoQueryDef qd(&db);
        for (const auto* list : {&SchemaV59OpenQueries(), &SchemaV59LibraryQueries()}) {
            for (const SchemaQuery& q : *list) {
                qd.Create(std::string(q.name), q.sql);
                qd.Append();
                qd.Close();
            }
        }
        db.CommitTrans();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

namespace {

std::filesystem::path TemporarySibling(const std::filesystem::path& file) {
    std::random_device rd;
    std::string name = ".";
    name.append(file.filename().string());
    name.append(".");
    name.append(std::to_string(rd()));
    name.append(std::to_string(::getpid()));
    name.append(".tmp");
    return file.parent_path() / name;
}

}  // namespace

void CreateBlankDatabase(const std::filesystem::path& file, bool overwrite) {
    if (file.empty()) throw std::runtime_error("no database file name given");
    std::error_code ec;
    if (!overwrite && std::filesystem::exists(file, ec))
        throw std::runtime_error("the file " + file.string() + " exists");
    if (std::filesystem::is_directory(file, ec)) throw std::runtime_error(file.string() + " is a folder");

    // Build the database beside the target and move it into place only when it is complete,
    // so that a failure never leaves a half-written file or harms the file being replaced.
    const std::filesystem::path tmp = TemporarySibling(file);
    try {
        dao::DaoDatabase db;
        db.Create(tmp.string());
        CreateSchemaV59(db);
        db.Close();
    } catch (...) {
        std::filesystem::remove(tmp, ec);
        throw;
    }
    if (overwrite) {
        std::filesystem::rename(tmp, file, ec);
        if (ec) {
            std::filesystem::remove(tmp);
            throw std::system_error(ec, "cannot replace " + file.string());
        }
        return;
    }
    // Without overwrite: a hard link fails when the name has appeared in the meantime.
    if (::link(tmp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        if ((err == EPERM || err == ENOTSUP) && !std::filesystem::exists(file, ec)) {
            // A file system without hard links: the check just made is the best there is.
            std::filesystem::rename(tmp, file, ec);
            if (!ec) return;
        }
        std::filesystem::remove(tmp, ec);
        if (err == EEXIST) throw std::runtime_error("the file " + file.string() + " exists");
        throw std::system_error(err, std::generic_category(), "cannot create " + file.string());
    }
    std::filesystem::remove(tmp, ec);
}

}  // namespace fenrik::database
