#pragma once
// DaoKeyedRows: rows of one table read by whole-number keys and written by rowid without a
// recordset, for code that writes the same few columns of known rows again and again (the
// results of a calculation). Rows read as an updatable dynaset of the table reads them (in its
// order, each value as a field of its column's declared type); a write stores what a dynaset's
// Update of those fields stores (the same conversions and bound values) and tells the
// connection, so its kept rows and table stamps see the write as they see a recordset's.
//
//   DaoKeyedRows layers(db, "GlassList", {"ParentID"}, {"Index", "AbsSol"});
//   if (layers.IsUsable()) {
//       for (const DaoKeyedRows::Row& r : layers.Select({parentID})) ...
//       std::vector<DaoVariant> v = {DaoVariant(0.25f)};
//       layers.Update(rowid, {1}, v);   // v[0] is then AbsSol as the row holds it
//   }
// The statements are made once for each connection and kept there until the schema changes.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoVariant.h"

namespace fenrik::dao {

struct DaoKeyedPlan;
class DaoRecordset;

class DaoKeyedRows {
public:
    // table and the column names in any case. filter: the columns Select compares with its
    // values; columns: those it reads and Update may write.
    DaoKeyedRows(DaoDatabase* db, const std::string& table, const std::vector<std::string>& filter,
                 const std::vector<std::string>& columns);
    // A table, filter and columns named once, for code that makes DaoKeyedRows of them again and
    // again: the key their plan is kept by is made once too.
    struct Spec {
        Spec(std::string table, std::vector<std::string> filter, std::vector<std::string> columns);
        std::string table;
        std::vector<std::string> filter, columns;
        std::string key;
    };
    DaoKeyedRows(DaoDatabase* db, const Spec& spec);
    ~DaoKeyedRows();
    DaoKeyedRows(const DaoKeyedRows&) = delete;
    DaoKeyedRows& operator=(const DaoKeyedRows&) = delete;

    // False when the database is not open for writing, or the table or a column is missing or
    // has no declared type a field takes (then use a recordset).
    bool IsUsable() const { return plan_ != nullptr; }

    struct Row {
        std::int64_t rowid = 0;
        std::vector<DaoVariant> values;  // in the order of columns
    };
    // The rows whose filter columns equal values (SQL's =, as a recordset's filter "A=1 AND B=2"
    // compares), in the order a dynaset of the table gives them: its key's, else the rowid's.
    const std::vector<Row>& Select(std::initializer_list<std::int64_t> values);
    // The first selected row whose columns equal the numbers, compared as a recordset's
    // FindFirstEqual compares its fields; null when none. Every number must be >= 0.
    const Row* FindFirstEqual(std::initializer_list<std::pair<int, std::int64_t>> columnValues) const;

    // Writes values[k] to the column which[k] (an index into columns; in ascending order) of
    // the row, converted as an Update of a field converts it; each value is then what the row
    // holds, read as the field. Throws DaoException as Update does (RecordDeleted when no row
    // has that rowid).
    void Update(std::int64_t rowid, const std::vector<int>& which, std::vector<DaoVariant>& values);

    // Writes the given bound members of rs's current row, already assigned, outside an edit:
    // stores what Edit, marking each of them dirty and Update of the recordset store, and leaves
    // the set as that Update leaves it (its row, every member loaded, no field dirty; the
    // connection's kept rows and table stamps told), by one bound UPDATE of those columns, without
    // calling the recordset's Update or any override of it. False, with nothing written or
    // changed, when that cannot be shown: an edit open, a member not bound or given twice, a field
    // bound twice, another member that differs from its stored value, a value whose stored form
    // is not what was written (text in a number column, NaN, -0, ...), rows held by rowid only.
    // rs's DoFieldExchange must bind its members and do nothing else. Throws as Update does when
    // the write fails.
    static bool UpdateMembers(DaoRecordset& rs, const std::vector<const void*>& members);

    // What UpdateFirst asks of a column of the row it writes (NULL passes all but NonZeroShort):
    // nothing; a whole number a 32-bit or a 16-bit field holds (the column's field of that type);
    // a 16-bit whole number that is 0, or one that is not; a number (the column's field a single).
    enum class Holds : char { Any, Long, Short, ZeroShort, NonZeroShort, Single };
    // Update of the first row FindFirstEqual would find among Select(filterValues)'s rows by the
    // number matchValue in the column match, in one statement without reading the rows: when that
    // row's columns hold what holds says of each (by column; shorter: Any for the rest), writes
    // values[k] to the column which[k] (ascending) as Update does and sets values to what the row
    // then holds; true. False, with nothing written, when there is no such row, it holds something
    // else, a row whose match column holds text or a blob comes before it, or a value would not
    // read back as written (see Update).
    bool UpdateFirst(std::initializer_list<std::int64_t> filterValues, int match, std::int64_t matchValue,
                     const std::vector<Holds>& holds, const std::vector<int>& which, std::vector<DaoVariant>& values);

private:
    void Plan(const std::string& table, const std::vector<std::string>& filter, const std::vector<std::string>& columns,
              const std::string& key);
    DaoDatabase* db_;
    std::shared_ptr<DaoKeyedPlan> plan_;
    std::vector<Row> rows_;
};

}  // namespace fenrik::dao
