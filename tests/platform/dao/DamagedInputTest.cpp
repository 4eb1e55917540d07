// Damaged files, locked files and malformed Jet text: each gets a clear refusal, the file stays
// as it was, and nothing hangs or reads past its input.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../../support/UnfinishedChange.h"
#include "DaoTestSupport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/JetCriteria.h"
#include "platform/dao/JetSqlTranslator.h"

using namespace fenrik::dao;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on the file with plain SQLite, beside the layer.
void Raw(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The refusal of an open, or "" when the file opened.
std::string OpenRefusal(const std::string& path, std::int32_t* code = nullptr) {
    DaoDatabase db;
    try {
        db.Open(path);
    } catch (const DaoException& e) {
        if (code) *code = e.Code();
        return e.Description();
    }
    return "";
}

class DamagedInputTest : public DaoTempDir {
protected:
    // A small library with one table, one row and one saved query.
    std::string MakeLibrary(const std::string& name) {
        const std::string p = PathOf(name);
        DaoDatabase db;
        db.Create(p);
        db.Execute("CREATE TABLE Glass (ID long, Name text(50), PRIMARY KEY(ID))", dbFailOnError);
        db.Execute("INSERT INTO Glass VALUES (1, 'clear')", dbFailOnError);
        DaoQueryDef q(&db);
        q.Create("GlassQuery", "SELECT * FROM Glass");
        q.Append();
        q.Close();
        db.Close();
        return p;
    }
};

TEST_F(DamagedInputTest, DamagedDatabaseFilesAreRefusedUnchanged) {
    const std::string good = ReadAll(MakeLibrary("good.db"));
    ASSERT_GT(good.size(), 2048u);
    std::string zeroedSchema = good;  // the schema page overwritten with zeros after the header
    std::fill(zeroedSchema.begin() + 100, zeroedSchema.begin() + 4096, '\0');
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"header and 84 zero bytes", std::string("SQLite format 3\0", 16) + std::string(84, '\0')},
        {"truncated after the header", good.substr(0, 100)},
        {"truncated in the schema page", good.substr(0, 1500)},
        {"schema page zeroed", zeroedSchema},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = PathOf("damaged.db");
        WriteAll(p, c.bytes);
        std::int32_t code = 0;
        const std::string refusal = OpenRefusal(p, &code);
        EXPECT_EQ(code, DaoErrorCode::UnrecognizedFormat) << refusal;
        EXPECT_NE(refusal.find("damaged"), std::string::npos) << refusal;
        EXPECT_EQ(ReadAll(p), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(p + "-journal"));
        // the same file refused again, and a sound file opened after it: nothing stays locked
        EXPECT_FALSE(OpenRefusal(p).empty());
        EXPECT_EQ(OpenRefusal(PathOf("good.db")), "");
    }
}

// A damaged page the schema does not reach (a table's own page) is found at open: the library
// is refused by name and left byte for byte as it was, where it used to open and take writes.
TEST_F(DamagedInputTest, DamagedTablePageIsRefusedAtOpen) {
    const std::string p = MakeLibrary("table.db");
    std::string bytes = ReadAll(p);
    ASSERT_GE(bytes.size(), 3u * 4096u);
    std::fill(bytes.begin() + 4096, bytes.begin() + 4096 + 8, '\xff');  // page 2: the Glass table
    WriteAll(p, bytes);
    std::int32_t code = 0;
    const std::string refusal = OpenRefusal(p, &code);
    EXPECT_EQ(code, DaoErrorCode::UnrecognizedFormat) << refusal;
    EXPECT_NE(refusal.find("'" + std::filesystem::canonical(p).string() + "' is damaged (Page 2: "), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
    EXPECT_EQ(ReadAll(p), bytes);
    EXPECT_EQ(OpenRefusal(MakeLibrary("sound.db")), "");
}

TEST_F(DamagedInputTest, DamagedSavedQueryTableIsRefused) {
    const std::string table = "\"" + std::string("__fenrik_querydefs") + "\"";
    // the table as another program may have left it: without its NOT NULL rules
    const std::string loose = "DROP TABLE " + table + "; CREATE TABLE " + table + " (Name TEXT, SQL TEXT); ";
    const std::string damages[] = {
        loose + "INSERT INTO " + table + " VALUES ('GlassQuery', NULL)",
        loose + "INSERT INTO " + table + " VALUES (NULL, 'SELECT * FROM Glass')",
        "INSERT INTO " + table + " VALUES ('Other', x'00ff')",
        "DROP TABLE " + table + "; CREATE TABLE " + table + " (Something TEXT)",
    };
    for (const std::string& damage : damages) {
        SCOPED_TRACE(damage);
        const std::string p = MakeLibrary("q.db");
        Raw(p, damage);
        const std::string before = ReadAll(p);
        std::int32_t code = 0;
        const std::string refusal = OpenRefusal(p, &code);
        EXPECT_EQ(code, DaoErrorCode::UnrecognizedFormat);
        EXPECT_NE(refusal.find("saved queries"), std::string::npos) << refusal;
        EXPECT_EQ(ReadAll(p), before);
        std::filesystem::remove(p);
    }
}

TEST_F(DamagedInputTest, LockedAndUnreadableFiles) {
    const std::string p = MakeLibrary("locked.db");
    {
        // another program holds the write lock
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(p.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE Glass SET Name = 'held'", nullptr, nullptr, nullptr), SQLITE_OK);
        std::int32_t code = 0;
        const std::string refusal = OpenRefusal(p, &code);
        EXPECT_EQ(code, DaoErrorCode::FileInUse);
        EXPECT_NE(refusal.find("in use by another program"), std::string::npos) << refusal;
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(OpenRefusal(p), "");
    }
    {
        // a library opened read-only names itself when a write is refused
        DaoDatabase db;
        db.Open(p, false, true);
        try {
            db.Execute("UPDATE Glass SET Name = 'x'", dbFailOnError);
            ADD_FAILURE() << "written";
        } catch (const DaoException& e) {
            EXPECT_EQ(e.Code(), DaoErrorCode::ReadOnly);
            EXPECT_NE(e.Description().find(std::filesystem::canonical(p).string()), std::string::npos) << e.Description();
        }
    }
    // Without read permission. Root reads every file, so the check runs as another user.
    std::filesystem::permissions(dir_, std::filesystem::perms::all, std::filesystem::perm_options::add);
    std::filesystem::permissions(p, std::filesystem::perms::none, std::filesystem::perm_options::replace);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(3);
        const std::string refusal = OpenRefusal(p);
        _exit(refusal.find("no read permission") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "an unreadable file is not reported as such";
}

// Criteria arithmetic on whole numbers beyond 64 bits becomes a double, or an overflow error
// where no number is right; it never traps.
TEST(JetCriteriaArithmetic, OverflowIsADoubleOrAnError) {
    const auto noFields = [](const std::string&) { return -1; };
    struct Case { const char* criteria; bool matches; };
    const Case cases[] = {
        {"9223372036854775807 * 2 > 1.8e19", true},
        {"9223372036854775807 * -9223372036854775807 < -8.5e37", true},
        {"9223372036854775807 + 9223372036854775807 > 1.8e19", true},
        {"(-9223372036854775807 - 9223372036854775807) < -1.8e19", true},
        {"(-9223372036854775807 - 1) \\ -1 > 9.2e18", true},
        {"(-9223372036854775807 - 1) MOD -1 = 0", true},
        {"-(-9223372036854775807 - 1) > 9.2e18", true},
        {"7 \\ -1 = -7 AND 7 MOD -1 = 0 AND 7 MOD 3 = 1", true},
        {"6 * 7 = 42", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criteria);
        JetCriteria criteria(c.criteria, noFields);
        EXPECT_EQ(criteria.Matches({}), c.matches);
    }
    for (const char* overflow : {"1e300 \\ 1 = 0", "5 MOD 1e300 = 0"}) {
        SCOPED_TRACE(overflow);
        JetCriteria criteria(overflow, noFields);
        EXPECT_THROW(criteria.Matches({}), DaoException);
    }
    // nesting beyond any real criteria is refused, not a stack overflow
    EXPECT_THROW(JetCriteria(std::string(100000, '(') + "1" + std::string(100000, ')'), noFields), DaoException);
    EXPECT_THROW(JetCriteria(std::string(100000, '-') + "1 = 1", noFields), DaoException);
    // so is a chain of binary operators, whose tree is as deep as its terms are many
    std::string chain = "1";
    for (int i = 1; i < 5000; ++i) chain += "&1";
    EXPECT_THROW(JetCriteria(chain, noFields), DaoException);
    std::string ors = "1=0";
    for (int i = 1; i < 5000; ++i) ors += " OR 1=0";
    EXPECT_THROW(JetCriteria(ors, noFields), DaoException);
    // a chain of real length is still read and evaluated: 100 ones concatenated, 150 added
    std::string ones = "1", sum = "1";
    for (int i = 1; i < 100; ++i) ones += "&1";
    for (int i = 1; i < 150; ++i) sum += "+1";
    JetCriteria concatenated(ones + " = '" + std::string(100, '1') + "' AND " + sum + " = 150", noFields);
    EXPECT_TRUE(concatenated.Matches({}));
    // many stars take linear time
    JetCriteria stars("'" + std::string(5000, 'a') + "' LIKE '" + std::string(60, '*') + std::string(30, 'a') + "b'", noFields);
    EXPECT_FALSE(stars.Matches({}));
    JetCriteria like("'Glass 12' LIKE 'g*#[0-9]' AND 'x' LIKE '[!a-c]' AND NOT 'b' LIKE '[!a-c]'", noFields);
    EXPECT_TRUE(like.Matches({}));
}

// Date literals: parts out of range are refused; sound ones give OLE days.
TEST(JetDateLiteral, PartsAreBounded) {
    JetSqlTranslator tr(nullptr);
    EXPECT_EQ(tr.TranslateExpression("#1/1/2000#"), "36526");
    EXPECT_EQ(tr.TranslateExpression("#2000-02-29 18:00#"), "36585.75");
    EXPECT_EQ(tr.TranslateExpression("#12/31/99 12:00 AM#"), "36525");
    for (const char* bad : {"#1/1/2000 99999999999:00#", "#1/1/2000 2147483647:00:00#", "#13/1/2000#", "#2/30/2001#",
                            "#1/1/100000#", "#1/1/2000 24:00#", "#1/1/2000 13:00 PM#", "#1/1/2000 10:61#",
                            "#1/1/2000 garbage#"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(tr.TranslateExpression(bad), DaoException);
    }
}

// Malformed statements get the layer's syntax error; nothing is read past the last token.
TEST(JetSqlMalformed, StatementsEndingEarlyAreSyntaxErrors) {
    const std::string deep = "SELECT " + std::string(5000, '(') + "1" + std::string(5000, ')');
    const std::string cases[] = {
        "UPDATE x AS",
        "UPDATE (a) AS",
        "UPDATE (SELECT * FROM a) AS",
        "CREATE TABLE x (CONSTRAINT)",
        "CREATE TABLE x (CONSTRAINT c)",
        "ALTER TABLE x ADD CONSTRAINT",
        "ALTER TABLE x ADD CONSTRAINT c",
        "CREATE TABLE x (a text(99999999999999999999999))",
        "CREATE TABLE x (a text 99999999999999999999999)",
        "CREATE TABLE x (a text(0))",
        "CREATE TABLE x (a decimal(10, 2 b long)",
        "CREATE TABLE x (a long DEFAULT)",
        "ALTER TABLE x ADD COLUMN a long DEFAULT",
        deep,
    };
    // the outer WHERE of an update through a sub-select only inside parentheses
    EXPECT_NO_THROW(JetSqlTranslator(nullptr).Translate(
        "UPDATE (SELECT * FROM c WHERE i = 8) SET a = (SELECT b FROM d WHERE e = 1)"));
    JetSqlTranslator tr(nullptr);
    for (const std::string& sql : cases) {
        SCOPED_TRACE(sql.substr(0, 60));
        try {
            tr.Translate(sql);
            ADD_FAILURE() << "translated";
        } catch (const DaoException& e) {
            EXPECT_FALSE(e.Description().empty());
        }
    }
}

}  // namespace

// The comparisons of fields with whole numbers that most finds use are read without the full
// parser: they must match exactly the rows the parser's reading matches (the same criteria in
// parentheses goes through the parser), for every kind of stored value.
TEST(JetCriteriaComparisons, ShortReadingMatchesWhatTheParserMatches) {
    const auto fields = [](const std::string& name) {
        std::string upper;
        for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper == "ID" ? 0 : upper == "INDEX" ? 1 : -1;
    };
    const std::vector<DaoVariant> values = {DaoVariant(), DaoVariant(std::int32_t(5)), DaoVariant(5.0), DaoVariant(4.5),
                                            DaoVariant(std::string("5")), DaoVariant(std::string("abc")),
                                            DaoVariant::FromInt64(9000000000LL), DaoVariant(std::int32_t(-5))};
    const char* criteria[] = {"ID=5",          "ID = 5 and Index=5", "[ID]=5",         "ID<>5",
                              "ID != 5",       "ID>=4 AND ID<=5",    "ID < 5",         "ID > 4 and index >= 0",
                              "id=9000000000", "ID = 00005",         "ID=5 AND ID=5 AND Index<>7 AND Index > -1"};
    for (const char* text : criteria) {
        SCOPED_TRACE(text);
        JetCriteria shortRead(text, fields);
        JetCriteria parsed(std::string("(") + text + ")", fields);
        for (const DaoVariant& a : values)
            for (const DaoVariant& b : values) {
                const std::vector<DaoVariant> row = {a, b};
                EXPECT_EQ(shortRead.Matches(row), parsed.Matches(row)) << a.AsString() << ", " << b.AsString();
            }
    }
    // A name that is no field is refused either way.
    EXPECT_THROW(JetCriteria("Width=5", fields), DaoException);
    EXPECT_THROW(JetCriteria("(Width=5)", fields), DaoException);
}

namespace {

// A change that writes many pages of the file: rows of the library's table added and one renamed.
const char* kBigChange =
    "UPDATE Glass SET Name = 'renamed'; "
    "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
    "INSERT INTO Glass SELECT i, hex(randomblob(20)) FROM n";

}  // namespace

// The journal beside a library that holds an unfinished change of another database (another
// library's, of another change count; one of another page size; one whose change never wrote a
// page and would cut the file short; a file that is no journal) is refused by name before the
// library is opened, and the library and the journal stay as they were. The engine used to roll
// the other database's pages into the library (or delete the file that was no journal) and the
// open then refused a damaged library as "not changed".
TEST_F(DamagedInputTest, AJournalOfAnotherDatabaseIsRefusedByNameBeforeTheLibraryIsOpened) {
    const auto otherJournal = [&](bool smallPages) {
        const std::string other = PathOf("other.db");
        std::filesystem::remove(other);
        if (smallPages) {
            Raw(other, "PRAGMA page_size = 1024; CREATE TABLE Glass (ID integer PRIMARY KEY, Name text)");
            Raw(other, "INSERT INTO Glass VALUES (1, 'clear')");
        } else {
            MakeLibrary("other.db");
            // Changed more often than the library is.
            for (int i = 0; i < 3; ++i) Raw(other, "UPDATE Glass SET Name = 'other " + std::to_string(i) + "'");
        }
        testing_support::LeaveUnfinishedChange(other, kBigChange);
        std::string journal = ReadAll(other + "-journal");
        std::filesystem::remove(other + "-journal");
        return journal;
    };
    std::string neverSynced = otherJournal(false);
    // No record counted, and the database one page long when the change began.
    std::fill(neverSynced.begin() + 8, neverSynced.begin() + 12, '\0');
    std::fill(neverSynced.begin() + 16, neverSynced.begin() + 20, '\0');
    neverSynced[19] = 1;
    const struct {
        const char* what;
        std::string journal;
        const char* says;
    } cases[] = {
        {"a journal of another library", otherJournal(false), "times, and this library has been changed"},
        {"a journal of a database of 1024-byte pages", otherJournal(true), "pages of 1024 bytes"},
        {"a journal whose change wrote no page yet", neverSynced, "written for a database of 1 page,"},
        {"a file that is no journal", "notes of the user's\n", "is no rollback journal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string mine = MakeLibrary("mine.db");
        const std::string before = ReadAll(mine);
        ASSERT_GT(before.size(), 4096u);
        WriteAll(mine + "-journal", c.journal);
        // Opened to write, exclusively, and to read only.
        for (const auto& [exclusive, readOnly] : {std::pair{false, false}, {true, false}, {false, true}}) {
            DaoDatabase db;
            try {
                db.Open(mine, exclusive, readOnly);
                ADD_FAILURE() << "opened with the journal of another database";
            } catch (const DaoException& e) {
                const std::string said = e.Description();
                EXPECT_NE(said.find(std::filesystem::canonical(mine).string() + "-journal"), std::string::npos) << said;
                EXPECT_NE(said.find(c.says), std::string::npos) << said;
                EXPECT_EQ(said.find("not changed"), std::string::npos) << said;
            }
        }
        EXPECT_TRUE(ReadAll(mine) == before) << "the library was changed";
        EXPECT_TRUE(ReadAll(mine + "-journal") == c.journal) << "the journal was changed";
        std::filesystem::remove(mine + "-journal");
        std::filesystem::remove(mine);
    }
}

// The library's own journal of an unfinished change, also one of a connection in exclusive
// locking mode (whose later changes keep page 1 out of the journal), is rolled back by the open:
// the library is again byte for byte what it was before the change, and reads so.
TEST_F(DamagedInputTest, TheLibrarysOwnJournalIsRolledBackOnOpen) {
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive locking" : "normal locking");
        const std::string mine = MakeLibrary("mine.db");
        // The rows as the engine reads them, and the file: the exclusive connection's committed
        // first change raised the file's change count, and changed no row.
        const auto rows = [&] {
            sqlite3* raw = nullptr;
            EXPECT_EQ(sqlite3_open(mine.c_str(), &raw), SQLITE_OK);
            std::string all;
            sqlite3_exec(raw, "SELECT ID, Name FROM Glass ORDER BY ID", [](void* out, int n, char** v, char**) {
                for (int i = 0; i < n; ++i) *static_cast<std::string*>(out) += std::string(v[i] ? v[i] : "NULL") + ";";
                return 0;
            }, &all, nullptr);
            sqlite3_close(raw);
            return all;
        };
        const std::string before = ReadAll(mine), rowsBefore = rows();
        testing_support::LeaveUnfinishedChange(mine, kBigChange, exclusive ? "UPDATE Glass SET Name = Name" : "");
        ASSERT_FALSE(ReadAll(mine) == before) << "the unfinished change wrote no page";
        DaoDatabase db;
        ASSERT_NO_THROW(db.Open(mine)) << OpenRefusal(mine);
        EXPECT_EQ(db.JournalRolledBackOnOpen(), std::filesystem::canonical(mine).string() + "-journal");
        db.Close();
        EXPECT_FALSE(DaoDatabase::HasHotJournal(mine));
        if (!exclusive) EXPECT_TRUE(ReadAll(mine) == before) << "the rollback did not give the library as it was";
        EXPECT_EQ(rows(), rowsBefore);
        std::filesystem::remove(mine + "-journal");
        std::filesystem::remove(mine);
    }
}
