/*
 * Turns Jet SQL into SQLite SQL: the tokenizer cuts the text into tokens, TranslateTokens rewrites
 * a range of them, and Emit writes them back with names and literals quoted. Translate chooses a
 * method by the statement's first words, and table changes that SQLite cannot make in place become
 * RebuildTable's ordered statements. DeclaredTypeFor writes column types in a form that
 * DaoTypeOfDeclared reads back. For recordsets, PlanSelect wraps, filters and sorts a SELECT and
 * adds key order and a rowid, while SelectTemplateKey lets texts that differ in their numbers
 * share one key. schema_ may be null, and table lookups then find nothing.
 */
#include "platform/dao/JetSqlTranslator.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <set>
#include <unordered_map>

#include "platform/dao/DaoException.h"

namespace fenrik::dao {

namespace {

const char* kSource = "DAO.Database";

// Being noreturn, it may stand as the last statement of a function that returns a value, as in
// MatchParen and TranslateAlterTable.
[[noreturn]] void SyntaxError(const std::string& what) {
    throw DaoException(DaoErrorCode::SyntaxError, "Syntax error: " + what, kSource);
}

// The token at i; reading past the end of a statement is its syntax error, never a stray read.
const JetToken& At(const std::vector<JetToken>& t, size_t i) {
    if (i >= t.size()) SyntaxError("the statement ends too early");
    return t[i];
}

// The cast through unsigned char is needed because std::toupper is undefined for negative values,
// and names here may hold bytes from 0x80 up.
std::string Upper(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Compares byte by byte after a length check, so it allocates nothing. In the "C" locale only
// ASCII letters match across case; the bytes of a UTF-8 letter must be equal.
bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Deeper nesting than any statement of the program is refused before it exhausts the stack.
constexpr int kMaxNesting = 200;
// The largest size a text or binary column may declare (SQLite's default length limit).
constexpr std::int32_t kMaxTypeSize = 1000000000;

// Bytes from 0x80 up count as letters, which keeps a UTF-8 name together as one word. A '$' may
// continue a word but not start one.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// Words that stay keywords in SQLite output; every other bare word is a name and is quoted.
const std::set<std::string>& Keywords() {
    // Looked up with the upper-case form of a word. TranslateTokens makes exceptions by context:
    // INDEX, a word after a dot and a word in table position are treated as names although they
    // are listed here. The set is built once, on the first call.
    static const std::set<std::string> k = {
        "ABORT", "ADD", "ALL", "ALTER", "AND", "AS", "ASC", "BETWEEN", "BY", "CASE", "CAST", "CHECK",
        "COLLATE", "COLUMN", "CONSTRAINT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME",
        "CURRENT_TIMESTAMP", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END", "ESCAPE",
        "EXCEPT", "EXISTS", "FOREIGN", "FROM", "FULL", "GLOB", "GROUP", "HAVING", "IGNORE", "IN", "INDEX",
        "INNER", "INSERT", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "LEFT", "LIKE", "LIMIT",
        "NATURAL", "NOCASE", "NOT", "NOTNULL", "NULL", "OFFSET", "ON", "OR", "ORDER", "OUTER", "PRIMARY",
        "REFERENCES", "REPLACE", "RIGHT", "SELECT", "SET", "TABLE", "THEN", "UNION", "UNIQUE", "UPDATE",
        "USING", "VALUES", "WHEN", "WHERE",
        // type names inside CAST
        "INTEGER", "REAL", "TEXT", "BLOB", "NUMERIC",
    };
    return k;
}

// Used to tell an alias from the next clause: in "FROM Q WHERE ..." the word after Q is no alias.
// A bracketed [Left] has the kind Ident and so counts as a name.
bool IsClauseWord(const JetToken& t) {
    static const std::set<std::string> k = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "LIMIT",
                                            "ON", "SET", "EXCEPT", "INTERSECT", "INNER", "LEFT",
                                            "RIGHT", "JOIN", "FULL", "CROSS", "OUTER", "NATURAL", "USING"};
    return t.kind == JetToken::Kind::Word && k.count(Upper(t.text)) > 0;
}

// Emit writes an Op token's text unchanged, so this can carry a whole fragment such as ESCAPE '\'
// or a function name that must not be quoted. Such a token no longer answers to IsWord.
JetToken Raw(std::string text) {
    JetToken t;
    t.kind = JetToken::Kind::Op;
    t.text = std::move(text);
    return t;
}
// The kind Ident makes Emit quote the text and keeps later scans from taking it for a keyword.
JetToken Name(std::string text) {
    JetToken t;
    t.kind = JetToken::Kind::Ident;
    t.text = std::move(text);
    return t;
}

// Days since 1899-12-30 of a civil date.
double OleDate(int y, int m, int d) {
    // days from civil (Howard Hinnant's algorithm)
    y -= m <= 2;
    // The year was moved to begin in March, so a leap day falls at its end. Integer division
    // rounds toward zero, hence the 399 taken off a negative year to round down.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March: (153 * n + 2) / 5 gives the days before month n, with
    // March as 0. For 1 March 2000 era is 5, and yoe, doy and doe are all 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days1970 = era * 146097L + static_cast<long>(doe) - 719468L;
    // 25569 is the OLE number of 1970-01-01. Continuing with 1 March 2000: 5 * 146097 - 719468 =
    // 11017 days since 1970, and 11017 + 25569 = 36586.
    return static_cast<double>(days1970) + 25569.0;
}

// Reads an unsigned whole number of at most 9 digits (a longer one is out of range for every
// part of a date); false when there is none.
bool DatePart(std::string_view s, size_t& i, int& out, bool& tooLong) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t begin = i;
    long long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // Digits past the ninth are read over but not added, so v fits an int and i still ends
        // behind the whole run. The value is then meaningless, which tooLong tells the caller.
        if (i - begin < 9) v = v * 10 + (s[i] - '0');
        ++i;
    }
    // On this return i has already moved past leading blanks. Callers give up or throw on false,
    // so they do not depend on i staying put.
    if (i == begin) return false;
    if (i - begin > 9) tooLong = true;
    out = static_cast<int>(v);
    return true;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, since it indexes the table. ParseJetDate tests the month earlier in the same
// || chain, so the call is not reached for month 13.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// #m/d/yyyy [h:mm[:ss] [AM|PM]]# or #yyyy-mm-dd [hh:mm[:ss]]#; false when the text is no date
// at all. A date whose parts are out of range (month 13, hour 25, year 100000) is refused.
bool ParseJetDate(std::string_view s, double& out) {
    size_t i = 0;
    int a = 0, b = 0, c = 0, h = 0, mi = 0, se = 0;
    bool tooLong = false;
    // Up to the third number a mismatch returns false, and the tokenizer then treats the '#' as a
    // plain character. Once three parts with the same separator have been read the text counts as
    // a date, and from there on a mistake is a syntax error.
    if (!DatePart(s, i, a, tooLong) || i >= s.size()) return false;
    const char sep = s[i++];
    if (sep != '-' && sep != '/') return false;
    if (!DatePart(s, i, b, tooLong) || i >= s.size() || s[i] != sep) return false;
    ++i;
    if (!DatePart(s, i, c, tooLong)) return false;
    auto bad = [&] { SyntaxError("date out of range or malformed: #" + std::string(s) + "#"); };
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool haveTime = false;
    std::string ampm;
    if (i < s.size()) {
        // Whatever follows the date must be a time, with ':' directly after the hour. The seconds
        // may be left out and then stay 0.
        if (!DatePart(s, i, h, tooLong) || i >= s.size() || s[i] != ':') bad();
        ++i;
        if (!DatePart(s, i, mi, tooLong)) bad();
        if (i < s.size() && s[i] == ':') {
            ++i;
            if (!DatePart(s, i, se, tooLong)) bad();
        }
        haveTime = true;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ampm += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        if (i != s.size() || (!ampm.empty() && ampm != "AM" && ampm != "PM")) bad();
    }
    int y, m, d;
    // The separator decides the order: 2001-03-04 and 3/4/2001 both mean 4 March 2001.
    if (sep == '-') { y = a; m = b; d = c; } else { m = a; d = b; y = c; }
    // Must come before the range tests: a part with more than nine digits holds just its first
    // nine, which could pass for a valid number.
    if (tooLong) bad();
    // Two-digit years are split at 30: 29 becomes 2029 and 30 becomes 1930. This holds for both
    // separators.
    if (y < 100) y += y < 30 ? 2000 : 1900;
    if (y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) bad();
    if (haveTime) {
        if (!ampm.empty()) {
            // With AM or PM the hour is on the 12-hour clock: 12 AM becomes 0, 12 PM stays 12 and
            // 1 PM becomes 13. An hour of 0 or 13 is refused here.
            if (h < 1 || h > 12) bad();
            if (ampm == "PM" && h < 12) h += 12;
            if (ampm == "AM" && h == 12) h = 0;
        }
        if (h > 23 || mi > 59 || se > 59) bad();
    }
    // The time is the fraction of a day: 6:00 PM is 64800 / 86400 = 0.75, so #1/1/2000 6:00 PM#
    // gives 36526.75.
    out = OleDate(y, m, d) + (h * 3600 + mi * 60 + se) / 86400.0;
    return true;
}

// Seventeen significant digits let a double be read back as the same value, so the time part of a
// date survives being written as text.
std::string FormatDouble(double v) { return FormatDoubleC("%.17g", v); }

// The size of a text or binary type: a whole number the engine can hold, else a syntax error.
std::int32_t TypeSize(const std::string& text) {
    std::int32_t n = 0;
    // from_chars stops at the first character that is no digit, so the test of r.ptr refuses
    // "25.5", and a number too large for 32 bits shows up in r.ec.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || n < 1 || n > kMaxTypeSize)
        SyntaxError("field size '" + text + "' out of range");
    return n;
}

struct TypeParse {
    JetTypeInfo info;
    // Stays false when the word names no type; ParseJetType then leaves pos on that word.
    bool ok = false;
};

// Moves pos past the ')' that closes the '(' at pos.
void SkipParenthesis(const std::vector<JetToken>& t, size_t& pos, size_t end) {
    while (pos < end && !At(t, pos).IsOp(")")) ++pos;
    // The scan ends at the first ')', which is enough for a flat list such as (10, 2).
    if (pos >= end) SyntaxError("')' expected");
    ++pos;
}

// A Jet type at t[pos]; moves pos past it.
TypeParse ParseJetType(const std::vector<JetToken>& t, size_t& pos, size_t end) {
    TypeParse r;
    if (pos >= end || At(t, pos).kind != JetToken::Kind::Word) return r;
    const std::string w = Upper(At(t, pos).text);
    // Moved on before the comparisons so that the two-word types can look at the next token. The
    // last branch moves it back when w matches nothing.
    ++pos;
    // Takes a size written as "(50)" or as a bare number and moves pos past it. With neither, pos
    // stays and def is used, so TEXT alone gets 255. Anything else in parentheses is left for the
    // caller, which rejects it as unexpected.
    auto size = [&](std::int32_t def) -> std::int32_t {
        if (pos < end && At(t, pos).IsOp("(") && pos + 2 < end && At(t, pos + 1).kind == JetToken::Kind::Number &&
            At(t, pos + 2).IsOp(")")) {
            const std::int32_t n = TypeSize(At(t, pos + 1).text);
            pos += 3;
            return n;
        }
        if (pos < end && At(t, pos).kind == JetToken::Kind::Number) {  // "char 255"
            const std::int32_t n = TypeSize(At(t, pos).text);
            ++pos;
            return n;
        }
        return def;
    };
    auto set = [&](DaoFieldType type, std::int32_t sz = 0) { r.info.type = type; r.info.size = sz; r.ok = true; };
    if (w == "LONG" || w == "INTEGER" || w == "INT" || w == "INTEGER4" || w == "INT4") {
        // LONG alone is a 4-byte number, while LONG BINARY and LONG TEXT are the unlimited types.
        // The second word has to be consumed here, or ParseColumnDef would stumble over it.
        if (w == "LONG" && pos < end && Upper(At(t, pos).text) == "BINARY") { ++pos; set(DaoFieldType::LongBinary); }
        else if (w == "LONG" && pos < end && (Upper(At(t, pos).text) == "TEXT" || Upper(At(t, pos).text) == "CHAR")) { ++pos; set(DaoFieldType::Memo); }
        else set(DaoFieldType::Long, 4);
    } else if (w == "SHORT" || w == "SMALLINT" || w == "INTEGER2") set(DaoFieldType::Integer, 2);
    else if (w == "BYTE" || w == "TINYINT" || w == "INTEGER1") set(DaoFieldType::Byte, 1);
    else if (w == "SINGLE" || w == "REAL" || w == "FLOAT4" || w == "IEEESINGLE") set(DaoFieldType::Single, 4);
    else if (w == "DOUBLE" || w == "FLOAT" || w == "FLOAT8" || w == "IEEEDOUBLE" || w == "NUMBER" ||
             w == "NUMERIC" || w == "DECIMAL" || w == "DEC") {
        if (w == "DOUBLE" && pos < end && Upper(At(t, pos).text) == "PRECISION") ++pos;
        if (w == "NUMERIC" || w == "DECIMAL" || w == "DEC") {  // precision and scale are not kept
            // Without this skip the '(' of DECIMAL(10, 2) would be left standing and be refused as
            // an unexpected part of the column definition.
            if (pos < end && At(t, pos).IsOp("(")) SkipParenthesis(t, pos, end);
        }
        set(DaoFieldType::Double, 8);
    } else if (w == "BIT" || w == "YESNO" || w == "LOGICAL" || w == "LOGICAL1" || w == "BOOLEAN") set(DaoFieldType::Boolean, 1);
    else if (w == "DATE" || w == "DATETIME" || w == "TIME" || w == "TIMESTAMP") set(DaoFieldType::Date, 8);
    else if (w == "TEXT" || w == "CHAR" || w == "VARCHAR" || w == "CHARACTER" || w == "STRING" ||
             w == "ALPHANUMERIC" || w == "NCHAR" || w == "NVARCHAR") {
        if (w == "CHARACTER" && pos < end && Upper(At(t, pos).text) == "VARYING") ++pos;
        set(DaoFieldType::Text, size(255));
    } else if (w == "MEMO" || w == "LONGTEXT" || w == "LONGCHAR" || w == "NOTE" || w == "NTEXT") set(DaoFieldType::Memo);
    else if (w == "CURRENCY" || w == "MONEY") set(DaoFieldType::Currency, 8);
    else if (w == "COUNTER" || w == "AUTOINCREMENT" || w == "IDENTITY") {
        // Start and step, as in COUNTER(1, 1), are read over and not kept.
        if (pos < end && At(t, pos).IsOp("(")) SkipParenthesis(t, pos, end);
        set(DaoFieldType::Long, 4);
        r.info.autoIncrement = true;
    } else if (w == "BINARY" || w == "VARBINARY") set(DaoFieldType::Binary, size(255));
    else if (w == "LONGBINARY" || w == "IMAGE" || w == "OLEOBJECT" || w == "GENERAL") set(DaoFieldType::LongBinary);
    else if (w == "GUID" || w == "UNIQUEIDENTIFIER") set(DaoFieldType::GUID, 16);
    else --pos;
    return r;
}

// Looks for the three substrings that give a column text affinity in SQLite. DaoTypeOfDeclared
// tests for INT first, as SQLite does.
bool HasTextAffinity(std::string_view decl) {
    const std::string u = Upper(decl);
    return u.find("CHAR") != std::string::npos || u.find("CLOB") != std::string::npos || u.find("TEXT") != std::string::npos;
}

}  // namespace

// Matches bare words, so a bracketed [Select] is no keyword here. The comparison ignores case on
// both sides.
bool JetToken::IsWord(std::string_view upper) const {
    return kind == Kind::Word && IEquals(text, upper);
}

// Eighteen digits are the limit because the largest such number still fits 64 bits, so the loop
// cannot overflow. A sign, a point or an exponent makes the answer false, and value is then left
// as it was.
bool JetToken::IsWholeNumber(std::int64_t& value) const {
    if (kind != Kind::Number || text.empty() || text.size() > 18) return false;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// The pointer leads into columns and becomes invalid when that vector changes or its owner goes
// away. Null means no column has that name in either case.
const JetColumnDef* JetTableInfo::Column(std::string_view n) const {
    for (const auto& c : columns)
        if (IEquals(c.name, n)) return &c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tokenizer

std::vector<JetToken> JetSqlTokenizer::Tokenize(std::string_view s) {
    // Each branch either moves i past what it read or throws, which is what ends the loop. Signs
    // are tokens of their own, so -5 gives the operator "-" and the number 5.
    std::vector<JetToken> out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) { ++i; continue; }
        JetToken t;
        if (c == '[' || c == '`') {
            const char close = c == '[' ? ']' : '`';
            // The name runs to the first closing mark, with no way to escape it. Its text is kept
            // without the brackets, and Emit puts SQLite quotes around it later.
            const size_t e = s.find(close, i + 1);
            if (e == std::string_view::npos) SyntaxError("unterminated name in brackets");
            t.kind = JetToken::Kind::Ident;
            t.text = std::string(s.substr(i + 1, e - i - 1));
            i = e + 1;
        } else if (c == '"' || c == '\'') {
            t.kind = JetToken::Kind::String;
            size_t j = i + 1;
            for (;;) {
                if (j >= n) SyntaxError("unterminated text literal");
                if (s[j] == static_cast<char>(c)) {
                    // A doubled quote stands for one: 'It''s' gives It's. Both quote characters
                    // yield a String token, so "abc" becomes a text literal and not a name.
                    if (j + 1 < n && s[j + 1] == static_cast<char>(c)) { t.text += static_cast<char>(c); j += 2; continue; }
                    break;
                }
                t.text += s[j++];
            }
            i = j + 1;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            while (j < n && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
            // The exponent is taken when a digit follows it, with or without a sign: 1e5 is one
            // token, while 1Else gives the number 1 and the word Else. k looks ahead so that j
            // stays put otherwise.
            if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
                if (k < n && std::isdigit(static_cast<unsigned char>(s[k]))) {
                    j = k;
                    while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
                }
            }
            t.kind = JetToken::Kind::Number;
            t.text = std::string(s.substr(i, j - i));
            i = j;
        } else if (c == '#') {
            // A date literal turns into its day number at once: #1/1/2000# is from here on the
            // number 36526, and later stages treat it like any other number.
            const size_t e = s.find('#', i + 1);
            double v = 0;
            if (e != std::string_view::npos && ParseJetDate(s.substr(i + 1, e - i - 1), v)) {
                t.kind = JetToken::Kind::Number;
                t.text = FormatDouble(v);
                i = e + 1;
            } else {
                t.kind = JetToken::Kind::Op;
                t.text = "#";
                ++i;
            }
        } else if (IsIdentStart(c)) {
            size_t j = i;
            while (j < n && IsIdentChar(static_cast<unsigned char>(s[j]))) ++j;
            t.kind = JetToken::Kind::Word;
            t.text = std::string(s.substr(i, j - i));
            i = j;
        } else if (c == '?') {
            t.kind = JetToken::Kind::Param;
            t.text = "?";
            ++i;
        } else {
            static const char* two[] = {"<>", "<=", ">=", "!=", "==", "||"};
            t.kind = JetToken::Kind::Op;
            t.text = std::string(1, static_cast<char>(c));
            // A two-character operator replaces the single character set above, and the length of
            // the final text says how far to move. Split into "<" and "=", a "<=" would go out
            // with a space inside.
            for (const char* op : two)
                if (i + 1 < n && s[i] == op[0] && s[i + 1] == op[1]) t.text = op;
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
    // Deeper nesting than any statement of the program is refused here, once, before the
    // parsers (each level of which scans its part again) meet it.
    int depth = 0;
    for (const auto& t : out) {
        // The kind is tested because a text literal '(' must not count as nesting.
        if (t.kind != JetToken::Kind::Op || t.text.size() != 1) continue;
        if (t.text[0] == '(' && ++depth > kMaxNesting) SyntaxError("parentheses nested too deeply");
        if (t.text[0] == ')') --depth;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Types and names

JetTypeInfo DaoTypeOfDeclared(std::string_view declType) {
    JetTypeInfo r;
    const std::string u = Upper(declType);
    // Reads the digits behind the first '(': BINARY(16) BLOB gives 16, and a type without
    // parentheses gives 0.
    auto num = [&](size_t from) -> std::int32_t {
        const size_t p = u.find('(', from);
        if (p == std::string::npos) return 0;
        return static_cast<std::int32_t>(std::atol(u.c_str() + p + 1));
    };
    auto starts = [&](const char* w) {
        const size_t l = std::char_traits<char>::length(w);
        // The word must end where w ends, so LONGBINARY BLOB does not count as LONG. This is why
        // LONG can be tested before LONGBINARY in the chain below.
        return u.compare(0, l, w) == 0 && (u.size() == l || !IsIdentChar(static_cast<unsigned char>(u[l])));
    };
    // The chain tests the leading words that DeclaredTypeFor writes before SQLite's general
    // affinity rules. "BIT INTEGER" has to be recognised as Boolean before the search for INT
    // would make it a Long. Plain INTEGER is what ColumnDefinitionSql gives an autoincrement
    // column.
    if (u == "INTEGER") { r.type = DaoFieldType::Long; r.size = 4; }
    else if (starts("LONG")) { r.type = DaoFieldType::Long; r.size = 4; }
    else if (starts("SHORT")) { r.type = DaoFieldType::Integer; r.size = 2; }
    else if (starts("BYTE")) { r.type = DaoFieldType::Byte; r.size = 1; }
    else if (starts("BIT")) { r.type = DaoFieldType::Boolean; r.size = 1; }
    else if (starts("SINGLE")) { r.type = DaoFieldType::Single; r.size = 4; }
    else if (starts("DOUBLE")) { r.type = DaoFieldType::Double; r.size = 8; }
    else if (starts("DATE")) { r.type = DaoFieldType::Date; r.size = 8; }
    else if (starts("CURRENCY")) { r.type = DaoFieldType::Currency; r.size = 8; }
    else if (starts("MEMO")) { r.type = DaoFieldType::Memo; }
    else if (starts("LONGBINARY")) { r.type = DaoFieldType::LongBinary; }
    else if (starts("BINARY")) { r.type = DaoFieldType::Binary; r.size = num(0); }
    else if (starts("GUID")) { r.type = DaoFieldType::GUID; r.size = 16; }
    else if (starts("TEXT") && u.find('(') != std::string::npos) { r.type = DaoFieldType::Text; r.size = num(0); }
    else if (u.empty()) { r.type = DaoFieldType::Unknown; }
    else if (u.find("INT") != std::string::npos) { r.type = DaoFieldType::Long; r.size = 4; }
    else if (HasTextAffinity(u)) {
        // A text type with a length is Text and one without is Memo: VARCHAR(50) gives Text of
        // size 50, and VARCHAR or a bare TEXT gives Memo.
        const std::int32_t n = num(0);
        r.type = n > 0 ? DaoFieldType::Text : DaoFieldType::Memo;
        r.size = n;
    } else if (u.find("BLOB") != std::string::npos) { r.type = DaoFieldType::LongBinary; }
    else { r.type = DaoFieldType::Double; r.size = 8; }
    return r;
}

// The first word is for DaoTypeOfDeclared, the second sets SQLite's affinity: DATE alone would be
// numeric, and DATE REAL is stored as a real number. A size of 0 or less becomes 255. Other types
// give an empty text, and ColumnDefinitionSql then declares the column without a type.
std::string DeclaredTypeFor(DaoFieldType type, std::int32_t size) {
    switch (type) {
        case DaoFieldType::Boolean: return "BIT INTEGER";
        case DaoFieldType::Byte: return "BYTE INTEGER";
        case DaoFieldType::Integer: return "SHORT INTEGER";
        case DaoFieldType::Long: return "LONG INTEGER";
        case DaoFieldType::Currency: return "CURRENCY REAL";
        case DaoFieldType::Single: return "SINGLE REAL";
        case DaoFieldType::Double: return "DOUBLE REAL";
        case DaoFieldType::Date: return "DATE REAL";
        case DaoFieldType::Binary: return "BINARY(" + std::to_string(size > 0 ? size : 255) + ") BLOB";
        case DaoFieldType::Text: return "TEXT(" + std::to_string(size > 0 ? size : 255) + ")";
        case DaoFieldType::LongBinary: return "LONGBINARY BLOB";
        case DaoFieldType::Memo: return "MEMO TEXT";
        case DaoFieldType::GUID: return "GUID TEXT";
        default: return "";
    }
}

// A double quote inside the name is doubled, so the name cannot end early.
std::string QuoteIdentifier(std::string_view name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    r += '"';
    return r;
}

// The apostrophe is doubled: O'Brien becomes 'O''Brien'. Other characters, backslashes included,
// stand for themselves in an SQLite literal.
std::string QuoteLiteral(std::string_view text) {
    std::string r = "'";
    for (char c : text) {
        if (c == '\'') r += '\'';
        r += c;
    }
    r += '\'';
    return r;
}

std::string ColumnDefinitionSql(const JetColumnDef& col, bool inlinePrimaryKey) {
    // SQLite accepts AUTOINCREMENT on a column declared exactly INTEGER PRIMARY KEY, so declType
    // is left aside here. The early return also leaves out NOT NULL and a default. The caller must
    // see to it that this column is the table's whole key and must not add a PRIMARY KEY clause as
    // well.
    if (col.autoIncrement) return QuoteIdentifier(col.name) + " INTEGER PRIMARY KEY AUTOINCREMENT";
    std::string r = QuoteIdentifier(col.name);
    if (!col.declType.empty()) r += " " + col.declType;
    if (inlinePrimaryKey) r += " PRIMARY KEY";
    // Makes comparisons, sorting and unique indexes on the column ignore the case of ASCII
    // letters. GUID columns get it too, since they are declared GUID TEXT.
    if (HasTextAffinity(col.declType)) r += " COLLATE NOCASE";
    const JetTypeInfo ti = DaoTypeOfDeclared(col.declType);
    // SQLite does not enforce a declared length, so a CHECK does it. A Null passes, because a
    // CHECK fails on false and not on Null.
    if (ti.type == DaoFieldType::Text && ti.size > 0)
        r += " CHECK(length(" + QuoteIdentifier(col.name) + ")<=" + std::to_string(ti.size) + ")";
    if (col.notNull) r += " NOT NULL";
    if (!col.defaultSql.empty()) r += " DEFAULT " + col.defaultSql;
    return r;
}

// Index names are unique per database in SQLite, so the table name goes in front: two tables can
// each have an index ByName, stored as Parts$ByName and Orders$ByName.
std::string PhysicalIndexName(std::string_view table, std::string_view index) {
    return std::string(table) + "$" + std::string(index);
}

std::string LogicalIndexName(std::string_view physical) {
    // Cuts behind the first '$', so Parts$ByName gives ByName. A name without one is returned
    // whole.
    const size_t p = physical.find('$');
    return p == std::string_view::npos ? std::string(physical) : std::string(physical.substr(p + 1));
}

// Turns * into % and ? into _, and puts a backslash before characters that are wildcards in SQLite
// but not in Jet: A*_1 becomes A%\_1. The result works together with the ESCAPE clause that
// TranslateTokens adds after the pattern.
std::string JetLikeToSqlite(std::string_view p) {
    std::string r;
    for (size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '*') r += '%';
        else if (c == '?') r += '_';
        else if (c == '%' || c == '_' || c == '\\') { r += '\\'; r += c; }
        else if (c == '[') {  // [x] is x taken literally; [!..] and ranges are kept as the characters
            // [*] gives a plain *, which has no special meaning in SQLite, and [%] gives \%. An
            // opening bracket with no partner is copied as an ordinary character.
            const size_t e = p.find(']', i + 1);
            if (e == std::string_view::npos) { r += c; continue; }
            for (size_t k = i + 1; k < e; ++k) {
                const char x = p[k];
                if (x == '%' || x == '_' || x == '\\') r += '\\';
                r += x;
            }
            i = e;
        } else r += c;
    }
    return r;
}

std::string StripConnectPassword(std::string_view connect) {
    std::string out;
    size_t i = 0;
    // The test is <= so that an empty connect string still ends cleanly: the last part sets e to
    // the size, and i then becomes size + 1.
    while (i <= connect.size()) {
        size_t e = connect.find(';', i);
        if (e == std::string_view::npos) e = connect.size();
        std::string_view part = connect.substr(i, e - i);
        std::string key;
        for (char c : part) { if (c == '=') break; key += static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
        // the key without the blanks or tabs around it: " PWD = x" is a password too
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.erase(key.begin());
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        // A part without '=' is its own key, so a bare PWD goes as well. Empty parts are dropped,
        // and each part that is kept gets a closing ';', even if the last one had none.
        if (key != "PWD" && key != "PASSWORD" && !part.empty()) {
            out += part;
            out += ';';
        }
        i = e + 1;
    }
    // A leading ';' is an empty first part and was dropped by the loop, so it is put back:
    // ";PWD=x;DATABASE=a" gives ";DATABASE=a;".
    if (!out.empty() && connect.size() && connect[0] == ';') out = ";" + out;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Translator

std::string JetSqlTranslator::Emit(const Tokens& t, size_t b, size_t e) {
    // Writes the tokens from b up to but not including e. Names and text literals get their quotes
    // here, so tokens carry the raw text until this point and must not be quoted earlier.
    std::string r;
    bool noSpace = true;
    for (size_t i = b; i < e; ++i) {
        const JetToken& k = At(t, i);
        // No blank goes before these or, by noSpace at the end of the loop, after "(" and ".". A
        // qualified name comes out as "T"."ID", and a call as length ("Name"), which SQLite
        // accepts.
        const bool closer = k.kind == JetToken::Kind::Op && (k.text == "," || k.text == ")" || k.text == "." || k.text == ";");
        if (!noSpace && !closer) r += ' ';
        switch (k.kind) {
            case JetToken::Kind::Ident: r += QuoteIdentifier(k.text); break;
            case JetToken::Kind::String: r += QuoteLiteral(k.text); break;
            default: r += k.text; break;
        }
        noSpace = k.kind == JetToken::Kind::Op && (k.text == "(" || k.text == ".");
    }
    return r;
}

// Returns a copy, which callers duplicate and change to describe the new table for RebuildTable.
// Without a schema the error is the same as for an unknown table.
JetTableInfo JetSqlTranslator::RequireTable(const std::string& name) {
    auto info = schema_ ? schema_->FindTable(name) : std::nullopt;
    if (!info) throw DaoException(DaoErrorCode::ObjectNotFound, "Cannot find table '" + name + "'.", kSource);
    return *info;
}

namespace {
// open must be the index of a '('. The result is the index of its own ')', and end is exclusive:
// for "( a ( b ) )" from 0 it is 5.
size_t MatchParen(const std::vector<JetToken>& t, size_t open, size_t end) {
    int d = 0;
    for (size_t i = open; i < end; ++i) {
        if (At(t, i).IsOp("(")) ++d;
        else if (At(t, i).IsOp(")") && --d == 0) return i;
    }
    SyntaxError("missing closing parenthesis");
}
}  // namespace

// Names quoted, literals in SQLite form, Yes/No, Jet functions and operators, LIKE patterns,
// saved queries in FROM expanded as sub-selects.
JetSqlTranslator::Tokens JetSqlTranslator::TranslateTokens(const Tokens& in, size_t b, size_t e, int depth) {
    // An empty range, b equal to e, is allowed and gives no tokens. depth counts parentheses and
    // saved queries together, so a query text that nests deeply inside another statement is
    // bounded too.
    if (b > e || e > in.size()) SyntaxError("the statement ends too early");
    if (depth > kMaxNesting) SyntaxError("parentheses nested too deeply");
    Tokens out;
    out.reserve(std::min<size_t>(e - b, 256) + 8);  // nested levels each hold only their part
    // inFrom is true from FROM to the next clause and makes a comma announce another table.
    // expectTable says that the next name stands in table position, where it may be a saved query
    // and keywords lose their meaning.
    bool inFrom = false;
    bool expectTable = false;
    for (size_t i = b; i < e; ++i) {
        const JetToken& t = At(in, i);
        const bool prevDot = i > b && At(in, i - 1).IsOp(".");
        const bool nextDot = i + 1 < e && At(in, i + 1).IsOp(".");
        const bool nextParen = i + 1 < e && At(in, i + 1).IsOp("(");
        if (t.kind == JetToken::Kind::Op) {
            if (t.text == "(") {
                const size_t close = MatchParen(in, i, e);
                out.push_back(t);
                // The contents of the parentheses start with fresh state, so a FROM inside does
                // not affect the list outside. Commas between function arguments are handled in
                // there as well and do not set expectTable here.
                auto inner = TranslateTokens(in, i + 1, close, depth + 1);
                out.insert(out.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
                out.push_back(At(in, close));
                i = close;
                expectTable = false;
                continue;
            }
            // In "FROM A, B" the comma makes B a table name. In a select list or after ORDER BY
            // inFrom is false and the comma changes nothing.
            if (t.text == "," && inFrom) expectTable = true;
            if (t.text == "&") { out.push_back(Raw("||")); continue; }
            if (t.text == "==") { out.push_back(Raw("=")); continue; }
            out.push_back(t);
            continue;
        }
        if (t.kind == JetToken::Kind::String) {
            // Wildcards are converted in a literal directly after LIKE; the same characters in
            // other literals stay as they are. Name LIKE 'A*' becomes "Name" LIKE 'A%' ESCAPE '\',
            // and the clause makes SQLite honour the backslashes from JetLikeToSqlite.
            const bool afterLike = !out.empty() && out.back().kind == JetToken::Kind::Word && IEquals(out.back().text, "LIKE");
            if (afterLike) {
                JetToken s = t;
                s.text = JetLikeToSqlite(t.text);
                out.push_back(s);
                out.push_back(Raw("ESCAPE '\\'"));
            } else {
                out.push_back(t);
            }
            continue;
        }
        if (t.kind != JetToken::Kind::Word && t.kind != JetToken::Kind::Ident) {
            out.push_back(t);
            continue;
        }
        if (t.kind == JetToken::Kind::Word) {
            const std::string u = Upper(t.text);
            if (u == "FROM") { inFrom = true; expectTable = true; out.push_back(t); continue; }
            if (u == "JOIN") { expectTable = true; out.push_back(t); continue; }
            if (IsClauseWord(t) && u != "INNER" && u != "LEFT" && u != "RIGHT" && u != "OUTER" && u != "FULL" &&
                u != "CROSS" && u != "NATURAL") {
                // ON and USING belong to the FROM clause, so inFrom stays true: in "FROM A INNER
                // JOIN B ON A.x = B.x, C" the comma still announces a table.
                if (u != "ON" && u != "USING") inFrom = false;
                expectTable = false;
            }
            // SQLite has no such word, and the query runs without it.
            if (u == "DISTINCTROW") continue;
            if (u == "MOD" && !nextParen) { out.push_back(Raw("%")); continue; }
            // Jet's True is -1, so Yes and True become -1, and No and False become 0. A qualified
            // T.Yes, an alias after AS and a table of that name remain names.
            if (!prevDot && !nextDot && !nextParen && !expectTable) {
                const bool afterAs = !out.empty() && out.back().IsWord("AS");
                if (!afterAs && (u == "YES" || u == "TRUE")) { out.push_back(Raw("-1")); continue; }
                if (!afterAs && (u == "NO" || u == "FALSE")) { out.push_back(Raw("0")); continue; }
            }
            // A word before '(' goes out unquoted, whether function or keyword: Nz(x, 0) becomes
            // ifnull ("x", 0), and IN and AND keep their text. It leaves as an Op token, so IsWord
            // no longer finds it in the translated tokens.
            if (nextParen && !prevDot && !expectTable) {
                static const std::pair<const char*, const char*> fn[] = {
                    {"NZ", "ifnull"}, {"LEN", "length"}, {"UCASE", "upper"}, {"LCASE", "lower"}, {"MID", "substr"}};
                bool mapped = false;
                for (auto& [jet, lite] : fn)
                    if (u == jet) { out.push_back(Raw(lite)); mapped = true; break; }
                if (!mapped) out.push_back(Raw(t.text));
                continue;
            }
            // Behind a dot or in table position a reserved word is a name: T.Order becomes
            // "T"."Order". INDEX is excepted because columns are called that.
            if (Keywords().count(u) && u != "INDEX" && !prevDot && !expectTable) {
                out.push_back(t);
                continue;
            }
        }
        // A name. In table position it may be a saved query.
        if (expectTable && !prevDot && !nextDot && schema_) {
            // Cleared before the lookup, since the next name can only be an alias. A name with a
            // dot before or after it skips the lookup and is just quoted.
            expectTable = false;
            auto table = schema_->FindTable(t.text);
            // A table hides a saved query of the same name.
            auto query = table ? std::nullopt : schema_->FindQueryDef(t.text);
            if (query) {
                // A query that names itself, directly or through others, would expand without end,
                // so more than 16 nested expansions count as such a loop. The counter goes back to
                // 0 before the throw because the exception skips the decrements of the outer
                // levels.
                if (++expandDepth_ > 16) {
                    expandDepth_ = 0;
                    throw DaoException(DaoErrorCode::InvalidOperation, "Saved query '" + t.text + "' refers to itself.", kSource);
                }
                // The stored text is Jet SQL as well and goes through the same translation, so
                // saved queries inside it are expanded too. Its closing ';' has to go because the
                // text ends up inside parentheses.
                Tokens q = JetSqlTokenizer::Tokenize(*query);
                while (!q.empty() && q.back().IsOp(";")) q.pop_back();
                Tokens inner = TranslateTokens(q, 0, q.size(), depth + 1);
                --expandDepth_;
                out.push_back(Raw("("));
                out.insert(out.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
                out.push_back(Raw(")"));
                // Without an alias of its own the sub-select takes the query's name, so columns
                // written as Q.ID still resolve: FROM Q becomes FROM (SELECT ...) AS "Q".
                const bool hasAlias = i + 1 < e && (At(in, i + 1).IsWord("AS") ||
                                                    (At(in, i + 1).IsName() && !IsClauseWord(At(in, i + 1))));
                if (!hasAlias) {
                    out.push_back(Raw("AS"));
                    out.push_back(Name(t.text));
                }
                continue;
            }
        }
        expectTable = false;
        out.push_back(Name(t.text));
    }
    return out;
}

// Treats the text as a piece without clauses: Nz([Qty], 0) & 'x' becomes ifnull ("Qty", 0) || 'x'.
std::string JetSqlTranslator::TranslateExpression(std::string_view jetExpr) {
    Tokens t = JetSqlTokenizer::Tokenize(jetExpr);
    Tokens r = TranslateTokens(t, 0, t.size(), 0);
    return Emit(r, 0, r.size());
}

// Reads one column definition from pos and stops at the comma behind it or at end, so the caller
// can go on with the next one. inlinePk reports a key declared in the column itself.
JetColumnDef JetSqlTranslator::ParseColumnDef(const Tokens& t, size_t& pos, size_t end, bool& inlinePk) {
    JetColumnDef col;
    inlinePk = false;
    if (pos >= end || !At(t, pos).IsName()) SyntaxError("column name expected");
    col.name = At(t, pos).text;
    ++pos;
    TypeParse tp = ParseJetType(t, pos, end);
    if (!tp.ok) SyntaxError("unknown type for column '" + col.name + "'");
    // The Jet type name is not kept: VARCHAR(20) and CHAR 20 both become TEXT(20).
    col.declType = DeclaredTypeFor(tp.info.type, tp.info.size);
    col.autoIncrement = tp.info.autoIncrement;
    while (pos < end && !At(t, pos).IsOp(",")) {
        if (At(t, pos).IsWord("NOT") && pos + 1 < end && At(t, pos + 1).IsWord("NULL")) { col.notNull = true; pos += 2; }
        else if (At(t, pos).IsWord("NULL")) ++pos;
        else if (At(t, pos).IsWord("PRIMARY") && pos + 1 < end && At(t, pos + 1).IsWord("KEY")) { inlinePk = true; pos += 2; }
        else if (At(t, pos).IsWord("CONSTRAINT")) pos += 2;  // the name of an inline constraint
        else if (At(t, pos).IsWord("UNIQUE")) ++pos;          // kept by the caller as an index
        else if (At(t, pos).IsWord("DEFAULT")) {
            ++pos;
            size_t s = pos;
            // A default is either one expression in parentheses or a single token with an optional
            // sign, such as -1 or 'abc'.
            if (pos < end && At(t, pos).IsOp("(")) pos = MatchParen(t, pos, end) + 1;
            else {
                if (pos < end && (At(t, pos).IsOp("-") || At(t, pos).IsOp("+"))) ++pos;
                ++pos;
            }
            // The steps above move on without looking, so pos can be one past end when DEFAULT or
            // its sign comes last. This test has to come before the tokens are read.
            if (pos > end || s == end) SyntaxError("value expected after DEFAULT in column '" + col.name + "'");
            Tokens d = TranslateTokens(t, s, pos, 1);
            col.defaultSql = Emit(d, 0, d.size());
        } else SyntaxError("unexpected '" + At(t, pos).text + "' in the definition of column '" + col.name + "'");
    }
    // An autoincrement column can exist in SQLite only as the primary key, so it is reported as
    // one even when the statement does not say so.
    if (col.autoIncrement) inlinePk = true;
    return col;
}

JetTranslation JetSqlTranslator::TranslateCreateTable(const Tokens& t) {
    // CREATE TABLE name ( column defs and constraints )
    size_t pos = 2;
    if (pos >= t.size() || !At(t, pos).IsName()) SyntaxError("table name expected in CREATE TABLE");
    const std::string table = At(t, pos).text;
    ++pos;
    if (pos >= t.size() || !At(t, pos).IsOp("(")) SyntaxError("'(' expected in CREATE TABLE");
    const size_t close = MatchParen(t, pos, t.size());
    ++pos;
    std::vector<JetColumnDef> cols;
    std::vector<std::string> pk;
    std::vector<std::string> extra;  // unique constraints
    bool autoPk = false;
    while (pos < close) {
        // These are tested as bare words, so a column may be called [Primary] in brackets.
        if (At(t, pos).IsWord("CONSTRAINT") || At(t, pos).IsWord("PRIMARY") || At(t, pos).IsWord("UNIQUE") || At(t, pos).IsWord("FOREIGN")) {
            if (At(t, pos).IsWord("CONSTRAINT")) {
                if (pos + 2 >= close || !At(t, pos + 1).IsName()) SyntaxError("constraint name and kind expected");
                pos += 2;
            }
            const bool primary = At(t, pos).IsWord("PRIMARY");
            const bool unique = At(t, pos).IsWord("UNIQUE");
            while (pos < close && !At(t, pos).IsOp("(")) ++pos;
            // The range includes the ')' that closes the table. If no '(' was found, pos stands on
            // that bracket and the search ends in a syntax error.
            const size_t c2 = MatchParen(t, pos, close + 1);
            std::vector<std::string> names;
            for (size_t k = pos + 1; k < c2; ++k)
                if (At(t, k).IsName() && !At(t, k).IsWord("ASC") && !At(t, k).IsWord("DESC")) names.push_back(At(t, k).text);
            pos = c2 + 1;
            if (primary) pk = names;
            else if (unique) {
                std::string u = "UNIQUE(";
                for (size_t k = 0; k < names.size(); ++k) { u += k ? "," : ""; u += QuoteIdentifier(names[k]); }
                extra.push_back(u + ")");
            }
            // foreign keys are not enforced by the program's databases; they are dropped
            while (pos < close && !At(t, pos).IsOp(",")) ++pos;
        } else {
            bool inlinePk = false;
            const bool uniqueCol = [&] {
                for (size_t k = pos; k < close && !At(t, k).IsOp(","); ++k) if (At(t, k).IsWord("UNIQUE")) return true;
                return false;
            }();
            JetColumnDef c = ParseColumnDef(t, pos, close, inlinePk);
            // An autoincrement column writes PRIMARY KEY in its own definition, and autoPk keeps
            // the separate clause from being added, since SQLite refuses a second key.
            if (inlinePk) { pk = {c.name}; autoPk = c.autoIncrement; }
            if (uniqueCol) extra.push_back("UNIQUE(" + QuoteIdentifier(c.name) + ")");
            cols.push_back(std::move(c));
        }
        if (pos < close && At(t, pos).IsOp(",")) ++pos;
    }
    if (cols.empty()) SyntaxError("CREATE TABLE without columns");
    std::string sql = "CREATE TABLE " + QuoteIdentifier(table) + " (";
    for (size_t k = 0; k < cols.size(); ++k) {
        if (k) sql += ", ";
        if (cols[k].autoIncrement && !(pk.size() == 1 && IEquals(pk[0], cols[k].name))) cols[k].autoIncrement = false;
        sql += ColumnDefinitionSql(cols[k]);
    }
    if (!pk.empty() && !autoPk) {
        sql += ", PRIMARY KEY(";
        for (size_t k = 0; k < pk.size(); ++k) { sql += k ? "," : ""; sql += QuoteIdentifier(pk[k]); }
        sql += ")";
    }
    for (auto& x : extra) sql += ", " + x;
    sql += ")";
    JetTranslation r;
    r.statements.push_back(sql);
    r.isSchemaChange = true;
    return r;
}

JetTranslation JetSqlTranslator::TranslateCreateIndex(const Tokens& t) {
    // CREATE [UNIQUE] INDEX name ON table (col [ASC|DESC], ...) [WITH PRIMARY|DISALLOW NULL|IGNORE NULL]
    size_t pos = 1;
    // Translate has checked that INDEX follows, so both words can be skipped without another test.
    const bool unique = At(t, pos).IsWord("UNIQUE");
    if (unique) ++pos;
    ++pos;  // INDEX
    if (pos + 2 >= t.size() || !At(t, pos).IsName() || !At(t, pos + 1).IsWord("ON") || !At(t, pos + 2).IsName())
        SyntaxError("CREATE INDEX name ON table (columns) expected");
    const std::string name = At(t, pos).text;
    const std::string table = At(t, pos + 2).text;
    pos += 3;
    if (pos >= t.size() || !At(t, pos).IsOp("(")) SyntaxError("'(' expected in CREATE INDEX");
    const size_t close = MatchParen(t, pos, t.size());
    // Each column with a flag that is true for descending. ASC is the default and is read over;
    // DESC applies to the column named just before it.
    std::vector<std::pair<std::string, bool>> cols;
    for (size_t k = pos + 1; k < close; ++k) {
        if (At(t, k).IsOp(",")) continue;
        if (At(t, k).IsWord("ASC")) continue;
        if (At(t, k).IsWord("DESC")) { if (!cols.empty()) cols.back().second = true; continue; }
        if (At(t, k).IsName()) cols.emplace_back(At(t, k).text, false);
    }
    bool primary = false;
    for (size_t k = close + 1; k < t.size(); ++k)
        if (At(t, k).IsWord("PRIMARY")) primary = true;
    JetTranslation r;
    r.isSchemaChange = true;
    // SQLite cannot add a primary key to an existing table, so WITH PRIMARY becomes a rebuild with
    // the new key in place of the old one. The index name, UNIQUE and the sort directions play no
    // part in that case.
    if (primary) {
        JetTableInfo old = RequireTable(table);
        JetTableInfo neu = old;
        neu.primaryKey.clear();
        for (auto& c : cols) neu.primaryKey.push_back(c.first);
        r.statements = RebuildTable(old, neu);
        return r;
    }
    // CREATE INDEX ByName ON Parts (Name DESC) becomes CREATE INDEX "Parts$ByName" ON "Parts"
    // ("Name" DESC).
    std::string sql = std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
                      QuoteIdentifier(PhysicalIndexName(table, name)) + " ON " + QuoteIdentifier(table) + " (";
    for (size_t k = 0; k < cols.size(); ++k)
        { sql += k ? ", " : ""; sql += QuoteIdentifier(cols[k].first) + (cols[k].second ? " DESC" : ""); }
    sql += ")";
    r.statements.push_back(sql);
    return r;
}

JetTranslation JetSqlTranslator::TranslateDropIndex(const Tokens& t) {
    // DROP INDEX name ON table
    if (t.size() < 5 || !At(t, 2).IsName() || !At(t, 3).IsWord("ON") || !At(t, 4).IsName()) SyntaxError("DROP INDEX name ON table expected");
    JetTranslation r;
    r.isSchemaChange = true;
    const std::string table = At(t, 4).text;
    // The primary key is part of the table and not an index that could be dropped, so this name
    // leads to a rebuild without a key.
    if (IEquals(At(t, 2).text, "PrimaryKey")) {
        JetTableInfo old = RequireTable(table);
        JetTableInfo neu = old;
        neu.primaryKey.clear();
        r.statements = RebuildTable(old, neu);
        return r;
    }
    r.statements.push_back("DROP INDEX " + QuoteIdentifier(PhysicalIndexName(table, At(t, 2).text)));
    return r;
}

// Builds the new table under a temporary name, copies the rows, drops the old table and renames
// the new one. The statements depend on this order and must all run. Both infos describe the same
// table, before and after the change; columns are matched by name.
std::vector<std::string> JetSqlTranslator::RebuildTable(const JetTableInfo& oldInfo, const JetTableInfo& newInfo) {
    const std::string tmp = "__fenrik_rebuild_" + oldInfo.name;
    std::string create = "CREATE TABLE " + QuoteIdentifier(tmp) + " (";
    bool autoPk = false;
    for (size_t k = 0; k < newInfo.columns.size(); ++k) {
        JetColumnDef c = newInfo.columns[k];
        // AUTOINCREMENT is possible when the column is the whole primary key. If the key was
        // cleared or has two columns, the column is written with its ordinary type instead, and
        // the clause below names the key if there is one.
        if (c.autoIncrement && !(newInfo.primaryKey.size() == 1 && IEquals(newInfo.primaryKey[0], c.name))) c.autoIncrement = false;
        if (c.autoIncrement) autoPk = true;
        { create += k ? ", " : ""; create += ColumnDefinitionSql(c); }
    }
    if (!newInfo.primaryKey.empty() && !autoPk) {
        create += ", PRIMARY KEY(";
        for (size_t k = 0; k < newInfo.primaryKey.size(); ++k) {
            // Checked here so that a misspelt key column gives a DAO error before a statement is
            // run.
            if (!newInfo.Column(newInfo.primaryKey[k]))
                throw DaoException(DaoErrorCode::ItemNotFound, "Key column '" + newInfo.primaryKey[k] + "' is not a column of table '" + oldInfo.name + "'.", kSource);
            { create += k ? "," : ""; create += QuoteIdentifier(newInfo.primaryKey[k]); }
        }
        create += ")";
    }
    create += ")";
    std::string names, values;
    for (const auto& c : newInfo.columns) {
        // A column that exists just in the new table is left out of the copy and gets its default
        // or Null.
        if (!oldInfo.Column(c.name)) continue;
        if (!names.empty()) { names += ", "; values += ", "; }
        names += QuoteIdentifier(c.name);
        const JetTypeInfo ti = DaoTypeOfDeclared(c.declType);
        // Values on their way into a Single column pass through fenrik_single, as they do in
        // INSERT ... VALUES and UPDATE. This matters when ALTER COLUMN turns a Double into a
        // Single.
        values += ti.type == DaoFieldType::Single ? "fenrik_single(" + QuoteIdentifier(c.name) + ")" : QuoteIdentifier(c.name);
    }
    std::vector<std::string> s;
    s.push_back(create);
    // If the tables share no column there is nothing to select, and an empty column list would not
    // be valid SQL.
    if (!names.empty())
        s.push_back("INSERT INTO " + QuoteIdentifier(tmp) + " (" + names + ") SELECT " + values + " FROM " + QuoteIdentifier(oldInfo.name));
    s.push_back("DROP TABLE " + QuoteIdentifier(oldInfo.name));
    s.push_back("ALTER TABLE " + QuoteIdentifier(tmp) + " RENAME TO " + QuoteIdentifier(newInfo.name));
    // Dropping the old table dropped its indexes too. They are created again after the rename,
    // because their SQL names the table by its final name.
    for (const auto& idx : newInfo.indexSql) s.push_back(idx);
    return s;
}

JetTranslation JetSqlTranslator::TranslateAlterTable(const Tokens& t) {
    // ALTER TABLE name ADD|DROP|ALTER ...
    if (t.size() < 4 || !At(t, 2).IsName()) SyntaxError("ALTER TABLE name expected");
    const std::string table = At(t, 2).text;
    size_t pos = 3;
    JetTranslation r;
    r.isSchemaChange = true;
    const std::string qt = QuoteIdentifier(table);
    // The word after the table name chooses the branch; anything but ADD, DROP or ALTER ends in
    // the syntax error at the bottom.
    const std::string verb = Upper(At(t, pos).text);
    ++pos;
    if (verb == "ADD") {
        if (pos < t.size() && (At(t, pos).IsWord("CONSTRAINT") || At(t, pos).IsWord("PRIMARY"))) {
            std::string cname;
            if (At(t, pos).IsWord("CONSTRAINT")) {
                if (pos + 2 >= t.size() || !At(t, pos + 1).IsName()) SyntaxError("constraint name and kind expected");
                cname = At(t, pos + 1).text;
                pos += 2;
            }
            const bool primary = At(t, pos).IsWord("PRIMARY");
            const bool unique = At(t, pos).IsWord("UNIQUE");
            while (pos < t.size() && !At(t, pos).IsOp("(")) ++pos;
            if (pos >= t.size()) SyntaxError("'(' expected after PRIMARY KEY");
            const size_t close = MatchParen(t, pos, t.size());
            std::vector<std::string> names;
            for (size_t k = pos + 1; k < close; ++k)
                if (At(t, k).IsName() && !At(t, k).IsWord("ASC") && !At(t, k).IsWord("DESC")) names.push_back(At(t, k).text);
            if (primary) {
                JetTableInfo old = RequireTable(table);
                JetTableInfo neu = old;
                // The new key replaces an existing one rather than joining it, since a table has a
                // single primary key.
                neu.primaryKey = names;
                r.statements = RebuildTable(old, neu);
            } else if (unique) {
                // SQLite cannot add a UNIQUE constraint to an existing table, and a unique index
                // has the same effect. Without a name of its own it is called Unique.
                std::string sql = "CREATE UNIQUE INDEX " + QuoteIdentifier(PhysicalIndexName(table, cname.empty() ? "Unique" : cname)) + " ON " + qt + " (";
                for (size_t k = 0; k < names.size(); ++k) { sql += k ? ", " : ""; sql += QuoteIdentifier(names[k]); }
                r.statements.push_back(sql + ")");
            } else SyntaxError("unsupported constraint in ALTER TABLE");
            return r;
        }
        if (pos < t.size() && At(t, pos).IsWord("COLUMN")) ++pos;
        for (;;) {
            bool inlinePk = false;
            JetColumnDef c = ParseColumnDef(t, pos, t.size(), inlinePk);
            // SQLite's ADD COLUMN refuses a PRIMARY KEY column, so a key or counter column takes
            // the way through RebuildTable.
            if (inlinePk || c.autoIncrement) {
                JetTableInfo old = RequireTable(table);
                JetTableInfo neu = old;
                neu.columns.push_back(c);
                neu.primaryKey = {c.name};
                auto s = RebuildTable(old, neu);
                r.statements.insert(r.statements.end(), s.begin(), s.end());
            } else {
                r.statements.push_back("ALTER TABLE " + qt + " ADD COLUMN " + ColumnDefinitionSql(c));
            }
            if (pos < t.size() && At(t, pos).IsOp(",")) {
                ++pos;
                if (pos < t.size() && At(t, pos).IsWord("COLUMN")) ++pos;
                continue;
            }
            break;
        }
        while (pos < t.size() && At(t, pos).IsOp(";")) ++pos;
        if (pos != t.size()) SyntaxError("unexpected '" + At(t, pos).text + "' in ALTER TABLE");
        return r;
    }
    if (verb == "DROP") {
        if (pos < t.size() && At(t, pos).IsWord("CONSTRAINT")) {
            if (pos + 1 >= t.size()) SyntaxError("constraint name expected");
            const std::string cname = At(t, pos + 1).text;
            auto info = RequireTable(table);
            // The name of a key constraint is not recorded in the table info. When the table has a
            // key, a name that matches no index is therefore taken to mean the key, whatever it is
            // called.
            if (IEquals(cname, "PrimaryKey") || !info.primaryKey.empty()) {
                // a key constraint unless an index of that name exists
                bool isIndex = false;
                // The quoted physical name is searched for in the CREATE INDEX texts; the quotes
                // keep ByName from matching ByName2.
                for (const auto& idx : info.indexSql)
                    if (idx.find(QuoteIdentifier(PhysicalIndexName(table, cname))) != std::string::npos) isIndex = true;
                if (!isIndex) {
                    JetTableInfo neu = info;
                    neu.primaryKey.clear();
                    r.statements = RebuildTable(info, neu);
                    return r;
                }
            }
            r.statements.push_back("DROP INDEX " + QuoteIdentifier(PhysicalIndexName(table, cname)));
            return r;
        }
        if (pos < t.size() && At(t, pos).IsWord("COLUMN")) ++pos;
        // SQLite drops one column per statement, so "DROP COLUMN a, b" becomes two statements.
        // COLUMN may be repeated after a comma.
        while (pos < t.size()) {
            if (At(t, pos).IsOp(";")) break;
            if (!At(t, pos).IsName()) SyntaxError("column name expected in DROP COLUMN");
            r.statements.push_back("ALTER TABLE " + qt + " DROP COLUMN " + QuoteIdentifier(At(t, pos).text));
            ++pos;
            if (pos < t.size() && At(t, pos).IsOp(",")) { ++pos; if (pos < t.size() && At(t, pos).IsWord("COLUMN")) ++pos; }
        }
        if (r.statements.empty()) SyntaxError("column name expected in DROP COLUMN");
        return r;
    }
    if (verb == "ALTER") {
        if (pos < t.size() && At(t, pos).IsWord("COLUMN")) ++pos;
        bool inlinePk = false;
        JetColumnDef c = ParseColumnDef(t, pos, t.size(), inlinePk);
        JetTableInfo old = RequireTable(table);
        // SQLite has no statement that changes a column's type, so the definition is replaced in a
        // copy of the table info and the table is rebuilt from it.
        JetTableInfo neu = old;
        bool found = false;
        for (auto& col : neu.columns)
            if (IEquals(col.name, c.name)) {
                // Keeps the spelling from the schema: altering [partno] does not rename PartNo.
                const std::string keep = col.name;
                col = c;
                col.name = keep;
                found = true;
            }
        if (!found) throw DaoException(DaoErrorCode::ItemNotFound, "Column '" + c.name + "' is not in table '" + table + "'.", kSource);
        if (inlinePk) neu.primaryKey = {c.name};
        r.statements = RebuildTable(old, neu);
        return r;
    }
    SyntaxError("ADD, DROP or ALTER expected in ALTER TABLE");
}

JetTranslation JetSqlTranslator::TranslateSelectInto(const Tokens& t, size_t intoPos) {
    if (intoPos + 1 >= t.size() || !At(t, intoPos + 1).IsName()) SyntaxError("table name expected after INTO");
    const std::string target = At(t, intoPos + 1).text;
    // The statement without INTO and its target is an ordinary SELECT, which is translated and
    // then used twice: to describe the columns and to fill the table.
    Tokens sel;
    for (size_t k = 0; k < t.size(); ++k) {
        if (k == intoPos || k == intoPos + 1) continue;
        if (At(t, k).IsOp(";")) continue;
        sel.push_back(At(t, k));
    }
    Tokens tr = TranslateTokens(sel, 0, sel.size(), 0);
    const std::string select = Emit(tr, 0, tr.size());
    if (!schema_) throw DaoException(DaoErrorCode::InvalidOperation, "SELECT ... INTO needs a database.", kSource);
    std::vector<JetColumnDef> cols = schema_->DescribeSelect(select);
    std::string create = "CREATE TABLE " + QuoteIdentifier(target) + " (";
    // Kept in upper case, because SQLite column names that differ just in case are the same name.
    std::set<std::string> seen;
    for (size_t k = 0; k < cols.size(); ++k) {
        JetColumnDef c = cols[k];
        // The new table takes over names and types but not the counter or NOT NULL, so copied ids
        // are plain numbers.
        c.autoIncrement = false;
        c.notNull = false;
        // INTEGER is the declaration of an autoincrement column, and the copy gets the one used
        // for a normal Long.
        if (c.declType == "INTEGER") c.declType = "LONG INTEGER";
        std::string u = Upper(c.name);
        if (!seen.insert(u).second) SyntaxError("duplicate output column '" + c.name + "' in SELECT INTO");
        { create += k ? ", " : ""; create += ColumnDefinitionSql(c); }
    }
    create += ")";
    JetTranslation r;
    r.isSchemaChange = true;
    r.statements.push_back(create);
    // Columns are matched by position, which works because the table was created from the same
    // SELECT.
    r.statements.push_back("INSERT INTO " + QuoteIdentifier(target) + " " + select);
    return r;
}

// An UPDATE on a parenthesised join or sub-select is first flattened to the plain form and handed
// to this method again. The plain form is then cut at its top-level SET and WHERE, and its joins
// become UPDATE ... FROM.
JetTranslation JetSqlTranslator::TranslateUpdate(const Tokens& t, bool orIgnore) {
    // UPDATE target [AS a] [INNER JOIN other [AS b] ON cond ...] SET assignments [WHERE w]
    if (t.size() > 2 && At(t, 1).IsOp("(")) {
        // UPDATE (A INNER JOIN B ON ...) SET ...  or  UPDATE (SELECT ... FROM T [WHERE w]) [AS x] SET ...
        const size_t close = MatchParen(t, 1, t.size());
        size_t after = close + 1;
        if (after < t.size() && At(t, after).IsWord("AS")) {
            if (after + 1 >= t.size() || !At(t, after + 1).IsName()) SyntaxError("name expected after AS in UPDATE");
            after += 2;
        }
        else if (after < t.size() && At(t, after).IsName() && !At(t, after).IsWord("SET")) ++after;
        Tokens flat = {At(t, 0)};
        if (At(t, 2).IsWord("SELECT")) {
            // 0 stands for no FROM found, and where equal to close for no WHERE. Just the words
            // outside inner parentheses count, so a nested SELECT does not mislead the search.
            size_t from = 0, where = close;
            int depth = 0;
            for (size_t k = 3; k < close; ++k) {
                if (At(t, k).IsOp("(")) ++depth;
                else if (At(t, k).IsOp(")")) --depth;
                else if (depth == 0 && At(t, k).IsWord("FROM") && !from) from = k;
                else if (depth == 0 && At(t, k).IsWord("WHERE") && from && where == close) where = k;
                else if (depth == 0 && from && (At(t, k).IsWord("JOIN") || At(t, k).IsOp(",") || At(t, k).IsWord("GROUP")))
                    throw DaoException(DaoErrorCode::NotUpdatable, "UPDATE through this sub-select is not possible.", kSource);
            }
            if (!from) SyntaxError("FROM expected in the sub-select of UPDATE");
            // What stands between FROM and WHERE is the table with its alias, and it becomes the
            // target of the flat statement. The select list is dropped.
            flat.insert(flat.end(), t.begin() + static_cast<std::ptrdiff_t>(from + 1), t.begin() + static_cast<std::ptrdiff_t>(where));
            // the outer statement, then the sub-select's condition joined to its WHERE
            flat.insert(flat.end(), t.begin() + static_cast<std::ptrdiff_t>(after), t.end());
            while (!flat.empty() && flat.back().IsOp(";")) flat.pop_back();
            // the outer statement's own WHERE: the first one outside parentheses
            size_t wpos = flat.size();
            {
                int d = 0;
                for (size_t k = 1; k < flat.size(); ++k) {
                    if (At(flat, k).IsOp("(")) ++d;
                    else if (At(flat, k).IsOp(")")) --d;
                    else if (d == 0 && At(flat, k).IsWord("WHERE")) { wpos = k; break; }
                }
            }
            const bool outerWhere = wpos < flat.size();
            if (where < close) {
                if (outerWhere) {  // (outer condition) AND (inner condition)
                    // UPDATE (SELECT * FROM T WHERE a=1) SET b=2 WHERE c=3 OR d=4 becomes UPDATE T
                    // SET b=2 WHERE (c=3 OR d=4) AND (a=1). Without the parentheses AND would bind
                    // to d=4 alone.
                    flat.insert(flat.begin() + static_cast<std::ptrdiff_t>(wpos + 1), Raw("("));
                    flat.push_back(Raw(")"));
                }
                JetToken w;
                w.kind = JetToken::Kind::Word;
                w.text = outerWhere ? "AND" : "WHERE";
                flat.push_back(w);
                flat.push_back(Raw("("));
                flat.insert(flat.end(), t.begin() + static_cast<std::ptrdiff_t>(where + 1), t.begin() + static_cast<std::ptrdiff_t>(close));
                flat.push_back(Raw(")"));
            }
        } else {
            flat.insert(flat.end(), t.begin() + 2, t.begin() + static_cast<std::ptrdiff_t>(close));
            flat.insert(flat.end(), t.begin() + static_cast<std::ptrdiff_t>(after), t.end());
        }
        // Each pass removes one pair of outer parentheses, so the recursion ends at a statement
        // whose second token is the table name.
        return TranslateUpdate(flat, orIgnore);
    }
    size_t pos = 1;
    if (pos >= t.size() || !At(t, pos).IsName()) SyntaxError("table name expected after UPDATE");
    const std::string target = At(t, pos).text;
    ++pos;
    std::string alias;
    if (pos < t.size() && At(t, pos).IsWord("AS")) {
        if (pos + 1 >= t.size() || !At(t, pos + 1).IsName()) SyntaxError("name expected after AS in UPDATE");
        alias = At(t, pos + 1).text;
        pos += 2;
    }
    else if (pos < t.size() && At(t, pos).IsName() && !At(t, pos).IsWord("SET") && !IsClauseWord(At(t, pos))) { alias = At(t, pos).text; ++pos; }
    // top-level SET and WHERE
    size_t setPos = 0, wherePos = t.size();
    int depth = 0;
    // SET and WHERE count outside parentheses, so the WHERE of a sub-select in a value is passed
    // over. setPos 0 means not found, since index 0 is UPDATE itself.
    for (size_t k = pos; k < t.size(); ++k) {
        if (At(t, k).IsOp("(")) ++depth;
        else if (At(t, k).IsOp(")")) --depth;
        else if (depth == 0 && At(t, k).IsWord("SET") && !setPos) setPos = k;
        else if (depth == 0 && At(t, k).IsWord("WHERE") && setPos && wherePos == t.size()) wherePos = k;
    }
    if (!setPos) SyntaxError("SET expected in UPDATE");
    size_t end = t.size();
    while (end > 0 && At(t, end - 1).IsOp(";")) --end;
    // Without a WHERE, wherePos is the token count; clipping it keeps closing semicolons out of
    // the last assignment.
    if (wherePos > end) wherePos = end;
    // join part
    std::string fromSql, joinCond;
    // UPDATE A LEFT JOIN B ON c SET A.x = e: every row of A is updated, with B's columns Null
    // where no row of B matches. Each value becomes a sub-select over a one-row left join.
    bool leftJoin = false;
    if (pos < setPos) {
        size_t joinWord = pos;
        if (At(t, pos).IsWord("LEFT")) {
            leftJoin = true;
            joinWord = pos + 1;
            if (joinWord < setPos && At(t, joinWord).IsWord("OUTER")) ++joinWord;
        } else if (!At(t, pos).IsWord("INNER")) {
            // Makes the test below fail, so a RIGHT JOIN or a comma list is refused by the same
            // error.
            joinWord = setPos;
        } else {
            joinWord = pos + 1;
        }
        if (!(joinWord < setPos && At(t, joinWord).IsWord("JOIN")))
            throw DaoException(DaoErrorCode::InvalidOperation, "UPDATE supports only INNER JOIN and LEFT JOIN.", kSource);
        pos = joinWord + 1;
        // first joined table with its alias up to ON
        size_t onPos = pos;
        while (onPos < setPos && !At(t, onPos).IsWord("ON")) ++onPos;
        if (onPos == setPos) SyntaxError("ON expected in UPDATE ... JOIN");
        Tokens first = TranslateTokens(t, pos, onPos, 1);
        fromSql = Emit(first, 0, first.size());
        // its condition runs to the next JOIN (INNER/LEFT ...) or SET
        size_t condEnd = onPos + 1;
        depth = 0;
        // The condition ends at the next join word outside parentheses or at SET. Further joins
        // keep their own ON and are added to the FROM text as they stand.
        for (; condEnd < setPos; ++condEnd) {
            if (At(t, condEnd).IsOp("(")) ++depth;
            else if (At(t, condEnd).IsOp(")")) --depth;
            else if (depth == 0 && (At(t, condEnd).IsWord("INNER") || At(t, condEnd).IsWord("LEFT") || At(t, condEnd).IsWord("RIGHT") || At(t, condEnd).IsWord("JOIN"))) break;
        }
        Tokens cond = TranslateTokens(t, onPos + 1, condEnd, 1);
        joinCond = Emit(cond, 0, cond.size());
        if (leftJoin) {
            // the joined table's name for its columns: its alias, else the table itself
            const std::string joined = At(t, onPos - 1).text;
            bool whereNamesJoined = false;
            // The values are computed in sub-selects, so the joined table is not visible to the
            // outer WHERE. A condition that names it is refused, and so is a second join.
            for (size_t w = wherePos; w + 1 < end; ++w)
                whereNamesJoined = whereNamesJoined || (At(t, w).IsName() && IEquals(At(t, w).text, joined) && At(t, w + 1).IsOp("."));
            if (condEnd < setPos || whereNamesJoined)
                throw DaoException(DaoErrorCode::InvalidOperation,
                                   "UPDATE with LEFT JOIN takes one joined table and no condition on it.", kSource);
        }
        if (condEnd < setPos) {
            Tokens rest = TranslateTokens(t, condEnd, setPos, 1);
            fromSql += " " + Emit(rest, 0, rest.size());
        }
    }
    std::optional<JetTableInfo> info = schema_ ? schema_->FindTable(target) : std::nullopt;
    // assignments
    std::string sets;
    size_t k = setPos + 1;
    while (k < wherePos) {
        size_t e = k;
        depth = 0;
        // Each assignment ends at a comma outside parentheses, so the commas in Nz(a, 0) do not
        // split it.
        for (; e < wherePos; ++e) {
            if (At(t, e).IsOp("(")) ++depth;
            else if (At(t, e).IsOp(")")) --depth;
            else if (depth == 0 && At(t, e).IsOp(",")) break;
        }
        // column [qualified] = expression
        size_t eq = k;
        while (eq < e && !At(t, eq).IsOp("=")) ++eq;
        if (eq == e || eq == k) SyntaxError("column = value expected in SET");
        std::string col;
        if (eq - k == 1) col = At(t, k).text;
        else if (eq - k == 3 && At(t, k + 1).IsOp(".")) {
            const std::string q = At(t, k).text;
            // In a join the assigned column may be qualified, but it must belong to the table
            // being updated, by its name or its alias.
            if (!IEquals(q, target) && !IEquals(q, alias))
                throw DaoException(DaoErrorCode::InvalidOperation, "UPDATE can only set columns of table '" + target + "'.", kSource);
            col = At(t, k + 2).text;
        } else SyntaxError("column name expected in SET");
        Tokens val = TranslateTokens(t, eq + 1, e, 1);
        std::string v = Emit(val, 0, val.size());
        // SELECT 1 supplies exactly one row, so the LEFT JOIN gives a row with Nulls when nothing
        // matches, and LIMIT 1 picks one when several do. The expression can still use the
        // target's columns, because the sub-select is correlated.
        if (leftJoin) v = "(SELECT " + v + " FROM (SELECT 1) LEFT JOIN " + fromSql + " ON " + joinCond + " LIMIT 1)";
        if (info) {
            if (const JetColumnDef* cd = info->Column(col); cd && DaoTypeOfDeclared(cd->declType).type == DaoFieldType::Single)
                v = "fenrik_single(" + v + ")";
        }
        if (!sets.empty()) sets += ", ";
        // SQLite takes no table prefix on the left side of SET, so the qualifier checked above is
        // left out.
        sets += QuoteIdentifier(col) + " = " + v;
        k = e + 1;
    }
    std::string sql = std::string("UPDATE ") + (orIgnore ? "OR IGNORE " : "") + QuoteIdentifier(target);
    if (!alias.empty()) sql += " AS " + QuoteIdentifier(alias);
    sql += " SET " + sets;
    // The sub-selects already hold the join. Left in place, these texts would turn it into an
    // inner join and skip rows without a match.
    if (leftJoin) fromSql.clear(), joinCond.clear();
    if (!fromSql.empty()) sql += " FROM " + fromSql;
    std::string where;
    if (wherePos < end) {
        if (wherePos + 1 == end) SyntaxError("condition expected after WHERE");
        Tokens w = TranslateTokens(t, wherePos + 1, end, 1);
        where = Emit(w, 0, w.size());
    }
    // SQLite's UPDATE ... FROM has no ON for its first table, so that condition moves to WHERE.
    // UPDATE A INNER JOIN B ON A.id = B.id SET A.x = B.y becomes UPDATE "A" SET "x" = "B"."y" FROM
    // "B" WHERE "A"."id" = "B"."id".
    if (!joinCond.empty() && !where.empty()) sql += " WHERE (" + joinCond + ") AND (" + where + ")";
    else if (!joinCond.empty()) sql += " WHERE " + joinCond;
    else if (!where.empty()) sql += " WHERE " + where;
    JetTranslation r;
    r.statements.push_back(sql);
    return r;
}

JetTranslation JetSqlTranslator::TranslateInsert(const Tokens& t, bool orIgnore) {
    // INSERT INTO table [(cols)] VALUES (...) | SELECT ...
    size_t pos = 1;
    if (pos < t.size() && At(t, pos).IsWord("INTO")) ++pos;
    if (pos >= t.size() || !At(t, pos).IsName()) SyntaxError("table name expected in INSERT INTO");
    const std::string table = At(t, pos).text;
    ++pos;
    std::vector<std::string> cols;
    if (pos < t.size() && At(t, pos).IsOp("(")) {
        const size_t close = MatchParen(t, pos, t.size());
        for (size_t k = pos + 1; k < close; ++k)
            if (At(t, k).IsName()) cols.push_back(At(t, k).text);
        pos = close + 1;
    }
    size_t end = t.size();
    while (end > pos && At(t, end - 1).IsOp(";")) --end;
    // Needed to find Single columns. For an unknown table the values go through unchanged, and
    // SQLite reports the missing table when the statement runs.
    std::optional<JetTableInfo> info = schema_ ? schema_->FindTable(table) : std::nullopt;
    std::string sql = std::string("INSERT ") + (orIgnore ? "OR IGNORE " : "") + "INTO " + QuoteIdentifier(table);
    if (!cols.empty()) {
        sql += " (";
        for (size_t k = 0; k < cols.size(); ++k) { sql += k ? ", " : ""; sql += QuoteIdentifier(cols[k]); }
        sql += ")";
    }
    if (pos < end && At(t, pos).IsWord("VALUES")) {
        sql += " VALUES ";
        ++pos;
        bool firstRow = true;
        while (pos < end && At(t, pos).IsOp("(")) {
            const size_t close = MatchParen(t, pos, end);
            // split the values at top-level commas, rounding those of single columns
            std::string row = "(";
            size_t k = pos + 1;
            size_t n = 0;
            while (k < close) {
                size_t e = k;
                int depth = 0;
                for (; e < close; ++e) {
                    if (At(t, e).IsOp("(")) ++depth;
                    else if (At(t, e).IsOp(")")) --depth;
                    else if (depth == 0 && At(t, e).IsOp(",")) break;
                }
                Tokens v = TranslateTokens(t, k, e, 1);
                std::string val = Emit(v, 0, v.size());
                if (info) {
                    const JetColumnDef* cd = nullptr;
                    // Value n belongs to the nth named column or, without a column list, to the
                    // nth column of the table. With more values than columns cd stays null, and
                    // the count is left for SQLite to check.
                    if (!cols.empty()) { if (n < cols.size()) cd = info->Column(cols[n]); }
                    else if (n < info->columns.size()) cd = &info->columns[n];
                    if (cd && DaoTypeOfDeclared(cd->declType).type == DaoFieldType::Single) val = "fenrik_single(" + val + ")";
                }
                { row += n ? ", " : ""; row += val; }
                ++n;
                k = e + 1;
            }
            if (!firstRow) sql += ", ";
            sql += row + ")";
            firstRow = false;
            pos = close + 1;
            if (pos < end && At(t, pos).IsOp(",")) ++pos;
        }
        // The loop stops at the first token that does not open a row, so leftovers such as a
        // second clause are caught here.
        if (pos != end) SyntaxError("unexpected '" + At(t, pos).text + "' after VALUES");
    } else {
        Tokens rest = TranslateTokens(t, pos, end, 0);
        sql += " " + Emit(rest, 0, rest.size());
    }
    JetTranslation r;
    r.statements.push_back(sql);
    return r;
}

// What stands between DELETE and FROM, such as * or T.*, is skipped, since SQLite has no place for
// it.
JetTranslation JetSqlTranslator::TranslateDelete(const Tokens& t) {
    // DELETE [*|table.*] FROM table [WHERE ...]
    size_t from = 1;
    while (from < t.size() && !At(t, from).IsWord("FROM")) ++from;
    if (from >= t.size()) SyntaxError("FROM expected in DELETE");
    size_t end = t.size();
    while (end > from && At(t, end - 1).IsOp(";")) --end;
    Tokens rest;
    for (size_t k = from + 1; k < end; ++k) rest.push_back(At(t, k));
    // only the table name, no expansion
    Tokens tr;
    if (rest.empty() || !rest[0].IsName()) SyntaxError("table name expected in DELETE");
    std::string sql = "DELETE FROM " + QuoteIdentifier(rest[0].text);
    if (rest.size() > 1) {
        // Starts behind the table name, which was quoted directly. A saved query can therefore not
        // be put in the place of the table, while sub-selects in the condition are still
        // translated.
        Tokens w = TranslateTokens(rest, 1, rest.size(), 1);
        sql += " " + Emit(w, 0, w.size());
    }
    JetTranslation r;
    r.statements.push_back(sql);
    return r;
}

JetTranslation JetSqlTranslator::Translate(std::string_view jetSql, bool orIgnore) {
    Tokens t = JetSqlTokenizer::Tokenize(jetSql);
    while (!t.empty() && t.back().IsOp(";")) t.pop_back();
    if (t.empty()) SyntaxError("empty statement");
    // Closing semicolons were removed above, so one found here separates two statements, and just
    // one is accepted per call. A ';' inside a text literal has the kind String and does not
    // count.
    for (const auto& k : t)
        if (k.IsOp(";")) SyntaxError("characters found after end of SQL statement");
    // Empty when the statement does not start with a bare word; it then matches no case and
    // reaches the general translation at the end.
    const std::string first = At(t, 0).kind == JetToken::Kind::Word ? Upper(At(t, 0).text) : std::string();
    if (first == "CREATE" && t.size() > 2) {
        if (At(t, 1).IsWord("TABLE")) return TranslateCreateTable(t);
        if (At(t, 1).IsWord("INDEX") || (At(t, 1).IsWord("UNIQUE") && At(t, 2).IsWord("INDEX"))) return TranslateCreateIndex(t);
    }
    if (first == "DROP" && t.size() > 1 && At(t, 1).IsWord("INDEX")) return TranslateDropIndex(t);
    if (first == "ALTER" && t.size() > 1 && At(t, 1).IsWord("TABLE")) return TranslateAlterTable(t);
    if (first == "UPDATE") return TranslateUpdate(t, orIgnore);
    if (first == "INSERT") return TranslateInsert(t, orIgnore);
    if (first == "DELETE") return TranslateDelete(t);
    if (first == "SELECT") {
        int depth = 0;
        // INTO makes a new table when it stands outside parentheses and before FROM, so the scan
        // ends at the first such FROM.
        for (size_t k = 0; k < t.size(); ++k) {
            if (At(t, k).IsOp("(")) ++depth;
            else if (At(t, k).IsOp(")")) --depth;
            else if (depth == 0 && At(t, k).IsWord("FROM")) break;
            else if (depth == 0 && At(t, k).IsWord("INTO")) return TranslateSelectInto(t, k);
        }
    }
    // SELECT and statements without a method of their own, such as DROP TABLE, get the token
    // translation alone.
    JetTranslation r;
    Tokens tr = TranslateTokens(t, 0, t.size(), 0);
    r.statements.push_back(Emit(tr, 0, tr.size()));
    r.isSelect = first == "SELECT";
    r.isSchemaChange = first == "DROP" || first == "CREATE" || first == "ALTER";
    return r;
}

// ---------------------------------------------------------------------------------------------
// Recordset selects

namespace {
struct SelectShape {
    // Token positions, where 0 in from, fromEnd or orderBy means absent: SELECT comes before them,
    // so none of them can be at 0. listBegin is the first token behind DISTINCT or ALL, and
    // fromEnd is the first one behind the FROM clause.
    size_t select = 0, listBegin = 0, from = 0, fromEnd = 0, orderBy = 0, end = 0;
    bool distinct = false, grouped = false, compound = false, joined = false;
};

// Scans one SELECT in the range from b to e without entering parentheses, so sub-selects do not
// count. The positions hold as long as no token is inserted; walk in PlanSelect calls this again
// after such a change.
SelectShape Shape(const std::vector<JetToken>& t, size_t b, size_t e) {
    SelectShape s;
    s.end = e;
    s.select = b;
    s.listBegin = b + 1;
    if (s.listBegin < e && (At(t, s.listBegin).IsWord("DISTINCT") || At(t, s.listBegin).IsWord("ALL"))) {
        s.distinct = At(t, s.listBegin).IsWord("DISTINCT");
        ++s.listBegin;
    }
    int depth = 0;
    for (size_t k = b; k < e; ++k) {
        if (At(t, k).IsOp("(")) { ++depth; continue; }
        if (At(t, k).IsOp(")")) { --depth; continue; }
        if (depth) continue;
        // An aggregate in the select list folds the rows into one, as GROUP BY does.
        if (!s.from && k + 1 < e && At(t, k + 1).IsOp("(") && At(t, k).kind != JetToken::Kind::Ident) {
            static const std::set<std::string> aggregates = {"COUNT", "SUM", "MIN", "MAX", "AVG", "FIRST", "LAST",
                                                             "STDEV", "STDEVP", "VAR", "VARP"};
            if (aggregates.count(Upper(At(t, k).text))) s.grouped = true;
        }
        if (At(t, k).IsWord("FROM") && !s.from) s.from = k;
        else if (s.from && !s.fromEnd && (At(t, k).IsWord("WHERE") || At(t, k).IsWord("GROUP") || At(t, k).IsWord("ORDER") ||
                                          At(t, k).IsWord("HAVING") || At(t, k).IsWord("LIMIT") || At(t, k).IsWord("UNION") ||
                                          At(t, k).IsWord("EXCEPT") || At(t, k).IsWord("INTERSECT")))
            s.fromEnd = k;
        if (At(t, k).IsWord("GROUP")) s.grouped = true;
        if (At(t, k).IsWord("UNION") || At(t, k).IsWord("EXCEPT") || At(t, k).IsWord("INTERSECT")) s.compound = true;
        if (At(t, k).IsWord("ORDER") && k + 1 < e && At(t, k + 1).IsWord("BY")) s.orderBy = k;
        // A comma counts as a join just within the FROM clause; those in the select list come
        // before from is set.
        if (s.from && !s.fromEnd && (At(t, k).IsWord("JOIN") || At(t, k).IsOp(","))) s.joined = true;
    }
    if (s.from && !s.fromEnd) s.fromEnd = e;
    return s;
}
}  // namespace

namespace {
// A number right after one of these is a value that may become a parameter.
bool IsComparison(const JetToken& t) {
    if (t.kind != JetToken::Kind::Op) return false;
    for (const char* op : {"=", "<>", "<", ">", "<=", ">=", "!=", "=="})
        if (t.text == op) return true;
    return false;
}

// Numbers the value literals of tokens as ?n from values.size() + 1 (when number is set) and
// adds the tokens to key.
void TemplateTokens(std::vector<JetToken>& tokens, bool number, std::vector<std::int64_t>& values, std::string& key) {
    // Lets statements that differ in such values share one key: ID=5 becomes ID=?1 with 5 in
    // values, so ID=6 has the same key. The tokens are changed in place, and numbering goes on
    // from what values already holds.
    bool inList = false;  // inside IN ( ... )
    for (size_t i = 0; i < tokens.size(); ++i) {
        JetToken& t = tokens[i];
        const JetToken* prev = i ? &tokens[i - 1] : nullptr;
        // The flag is set by a '(' after IN and lasts through numbers and commas: in "IN (1, 2)"
        // both numbers count as values. Another token, such as a name or the closing ')', ends it.
        if (t.IsOp("(")) inList = prev && prev->IsWord("IN");
        else if (!t.IsOp(",") && t.kind != JetToken::Kind::Number) inList = false;
        std::int64_t value = 0;
        const bool asValue = prev && (IsComparison(*prev) || (inList && (prev->IsOp("(") || prev->IsOp(","))));
        // Numbers elsewhere, as after LIMIT, stay literal and part of the key. So do 1.5, which is
        // not whole, and the 5 of "= -5", whose previous token is the minus sign.
        if (number && asValue && t.IsWholeNumber(value)) {
            values.push_back(value);
            t.kind = JetToken::Kind::Param;
            t.text = "?" + std::to_string(values.size());
        }
        // The letter for the kind keeps a name X and a text 'X' apart, and the separator keeps
        // neighbouring tokens from running together.
        key += static_cast<char>('A' + static_cast<int>(t.kind));
        key += t.text;
        key += '\x1e';
    }
}

bool HasParameter(const std::vector<JetToken>& tokens) {
    for (const auto& t : tokens)
        if (t.kind == JetToken::Kind::Param) return true;
    return false;
}
}  // namespace

JetSelectTemplate JetSqlTranslator::MakeSelectTemplate(std::string_view jetSql, const std::string& filter) {
    JetSelectTemplate r;
    // The tokens are still Jet SQL; PlanSelect translates them when the plan is made.
    r.select = JetSqlTokenizer::Tokenize(jetSql);
    r.hasFilter = !filter.empty();
    if (r.hasFilter) r.filter = JetSqlTokenizer::Tokenize(filter);
    // SQL with parameters of its own keeps its literals: the numbering would clash
    const bool number = !HasParameter(r.select) && !HasParameter(r.filter);
    TemplateTokens(r.select, number, r.values, r.key);
    // Marks where the filter begins, so that the same tokens divided differently between SELECT
    // and filter give different keys.
    r.key += '\x1d';
    TemplateTokens(r.filter, number, r.values, r.key);
    return r;
}

namespace {
// The form of a SELECT and filter for SelectTemplateKey: the texts with each run of digits that
// is a number token of its own (nothing of a name, a real number or another token touches it)
// marked, and the runs. A bracketed name ([GlzSys], [Tdw-K]) is part of the form as it stands,
// digits and all. Nothing for texts the tokenizer might read otherwise for other numbers:
// quotes, an unclosed bracket or one with a bracket inside, dates, parameters, bytes outside
// printable ASCII, runs of over 18 digits.
bool TemplateForm(std::string_view jetSql, std::string_view filter, std::string& form, std::vector<std::string_view>& runs) {
    // For "ID=5 AND K=12" the form has one marker in place of 5 and one in place of 12, and runs
    // holds "5" and "12". The runs point into the caller's texts and must not outlive them. On
    // false, form and runs are left half filled.
    form.clear();
    runs.clear();
    form.reserve(jetSql.size() + filter.size() + 2);
    for (const std::string_view s : {jetSql, filter}) {
        const size_t n = s.size();
        size_t plain = 0;  // start of the characters not yet put into the form
        for (size_t i = 0; i < n;) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == '[') {
                // A bracketed name is skipped as a block, so its digits never become a run and its
                // other characters are not tested. It stays in the text from plain on and is
                // copied with the next piece.
                const size_t close = s.find(']', i + 1);
                if (close == std::string_view::npos || s.substr(i + 1, close - i - 1).find('[') != std::string_view::npos ||
                    (close + 1 < n && s[close + 1] == ']'))
                    return false;
                i = close + 1;
                continue;
            }
            if (c == '`' || c == '"' || c == '\'' || c == '#' || c == '?' || c >= 0x7f ||
                (c < 0x20 && c != ' ' && c != '\t' && c != '\n' && c != '\r'))
                return false;
            if (c < '0' || c > '9') {
                ++i;
                continue;
            }
            form.append(s.substr(plain, i - plain));
            size_t j = i;
            while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
            if (i > 0 && s[i - 1] == '.') return false;
            // The previous character belongs to a name, so these digits do too: T1 and T2 have
            // different forms.
            if (i > 0 && IsIdentChar(static_cast<unsigned char>(s[i - 1]))) {
                // digits inside a name (T1SHGC): part of the form
                form.append(s.substr(i, j - i));
            } else {
                // Digits followed by a point, a letter or '_' would be read by the tokenizer as a
                // real number, or as a number with something attached, so 1.5 and 5e3 take the
                // slow way.
                if (j < n && (IsIdentChar(static_cast<unsigned char>(s[j])) || s[j] == '.')) return false;
                if (j - i > 18) return false;
                // Control characters are refused above, so outside a bracketed name the marker
                // cannot be confused with a character of the text.
                form += '\x01';
                runs.push_back(s.substr(i, j - i));
            }
            i = j;
            plain = j;
        }
        form.append(s.substr(plain));
        form += '\x1d';
    }
    return true;
}
}  // namespace

// Gives the same key and values as MakeSelectTemplate, but for a form already seen it takes them
// from the kept entry without tokenizing. made is filled just when the template had to be built;
// otherwise it is left as the caller passed it.
void JetSqlTranslator::SelectTemplateKey(std::string_view jetSql, const std::string& filter, std::string& key,
                                         std::vector<std::int64_t>& values, std::optional<JetSelectTemplate>& made) {
    // Per form: the template's key, and for each run whether it became a parameter (else its
    // text, which the key holds).
    struct Form {
        std::string key;
        std::vector<bool> parameter;
        std::vector<std::string> literal;
    };
    // One map per thread, so no lock is needed. Each thread learns its forms anew.
    thread_local std::unordered_map<std::string, Form> kept;
    std::string form;
    std::vector<std::string_view> runs;
    const bool formed = TemplateForm(jetSql, filter, form, runs);
    if (formed) {
        if (auto it = kept.find(form); it != kept.end()) {
            const Form& f = it->second;
            bool same = true;
            // A number that stayed literal is part of the key, so it must be the same: a form
            // learnt with LIMIT 10 does not serve LIMIT 20, which goes on to the full template.
            for (size_t k = 0; k < runs.size() && same; ++k) same = f.parameter[k] || runs[k] == f.literal[k];
            if (same) {
                key = f.key;
                values.clear();
                for (size_t k = 0; k < runs.size(); ++k) {
                    if (!f.parameter[k]) continue;
                    std::int64_t v = 0;
                    // Cannot overflow, since TemplateForm refuses runs of more than 18 digits.
                    for (char c : runs[k]) v = v * 10 + (c - '0');
                    values.push_back(v);
                }
                return;
            }
        }
    }
    made = MakeSelectTemplate(jetSql, filter);
    key = made->key;
    values = made->values;
    if (!formed) return;
    // The runs are the number tokens, in order; those made parameters are the Param tokens.
    Form f;
    f.key = made->key;
    for (const std::vector<JetToken>* tokens : {&made->select, &made->filter})
        for (const JetToken& t : *tokens) {
            // The form contains no '?', so each Param token here was a number that TemplateTokens
            // replaced. Select and filter are read in the order in which the runs were collected.
            if (t.kind != JetToken::Kind::Number && t.kind != JetToken::Kind::Param) continue;
            const bool parameter = t.kind == JetToken::Kind::Param;
            f.parameter.push_back(parameter);
            f.literal.push_back(parameter ? std::string() : t.text);
        }
    // If the tokenizer saw other numbers than TemplateForm did, the form is not kept. This
    // comparison and the next one guard the match between runs and tokens on which the quick way
    // relies.
    if (f.parameter.size() != runs.size()) return;
    for (size_t k = 0; k < runs.size(); ++k)
        if (!f.parameter[k] && f.literal[k] != runs[k]) return;
    // Bounds the memory: at 1024 forms the map starts again from empty.
    if (kept.size() >= 1024) kept.clear();
    // emplace leaves an entry that already exists for the form as it is, so the literals learnt
    // first remain.
    kept.emplace(std::move(form), std::move(f));
}

// Plans a text directly: the numbers stay in the SQL, and no key or values are made.
JetSelectPlan JetSqlTranslator::PlanSelect(std::string_view jetSql, const std::string& filter, const std::string& sort,
                                           bool wantRowid) {
    JetSelectTemplate plain;
    plain.select = JetSqlTokenizer::Tokenize(jetSql);
    plain.hasFilter = !filter.empty();
    if (plain.hasFilter) plain.filter = JetSqlTokenizer::Tokenize(filter);
    return PlanSelect(plain, sort, wantRowid);
}

JetSelectPlan JetSqlTranslator::PlanSelect(const JetSelectTemplate& select, const std::string& sort, bool wantRowid) {
    Tokens t = select.select;
    while (!t.empty() && t.back().IsOp(";")) t.pop_back();
    if (t.empty()) SyntaxError("empty SQL for the recordset");
    Tokens full;
    auto word = [](const char* w) { JetToken k; k.kind = JetToken::Kind::Word; k.text = w; return k; };
    // A recordset may be opened on a single table or query name, which stands for SELECT * FROM
    // it. Filter and sort are then added without a sub-select around it.
    const bool bareName = t.size() == 1 && At(t, 0).IsName();
    if (bareName) {
        full = {word("SELECT"), Raw("*"), word("FROM"), At(t, 0)};
    } else if (select.hasFilter || !sort.empty()) {
        // The wrapping lets filter and sort refer to the output columns of the SELECT, even when
        // it has a GROUP BY, an ORDER BY or a UNION of its own.
        full = {word("SELECT"), Raw("*"), word("FROM"), Raw("(")};
        full.insert(full.end(), t.begin(), t.end());
        full.push_back(Raw(")"));
        full.push_back(word("AS"));
        full.push_back(Name("__fenrik_q"));
    } else {
        full = t;
    }
    if (!full[0].IsWord("SELECT"))
        throw DaoException(DaoErrorCode::InvalidOperation, "A recordset needs a table, a saved query or a SELECT.", kSource);
    if (select.hasFilter) {
        const Tokens& f = select.filter;
        full.push_back(word("WHERE"));
        // The parentheses keep an OR in the filter together as one condition.
        full.push_back(Raw("("));
        full.insert(full.end(), f.begin(), f.end());
        full.push_back(Raw(")"));
    }
    if (!sort.empty()) {
        // The sort text is the part behind ORDER BY, such as "Name DESC", and goes through the
        // same translation as the rest.
        Tokens s = JetSqlTokenizer::Tokenize(sort);
        full.push_back(word("ORDER"));
        full.push_back(word("BY"));
        full.insert(full.end(), s.begin(), s.end());
    }
    Tokens tr = TranslateTokens(full, 0, full.size(), 0);

    JetSelectPlan plan;
    // Rows in key order where the SQL gives no order, and the rowid of the one base table.
    std::function<bool(Tokens&, size_t, size_t, bool, std::string&)> walk;
    // Works on the SELECT between b and e and inserts into k directly. It returns whether that
    // SELECT now delivers a __rowid column, and base receives the table it comes from. It is a
    // std::function because it calls itself for a sub-select.
    walk = [&](Tokens& k, size_t b, size_t e, bool rowid, std::string& base) -> bool {
        SelectShape s = Shape(k, b, e);
        // Rows of a UNION come from several SELECTs and have no single base row, so a compound is
        // left as it is, and so is a SELECT without FROM.
        if (!s.from || s.compound) return false;
        const size_t item = s.from + 1;
        if (item >= s.fromEnd) return false;
        std::string alias;
        bool sub = false;
        size_t subClose = 0;
        std::string tableName;
        if (At(k, item).IsOp("(")) {
            sub = true;
            subClose = MatchParen(k, item, s.fromEnd);
            size_t a = subClose + 1;
            if (a < s.fromEnd && At(k, a).IsWord("AS")) ++a;
            if (a < s.fromEnd && At(k, a).kind == JetToken::Kind::Ident) alias = At(k, a).text;
        } else if (At(k, item).kind == JetToken::Kind::Ident) {
            tableName = At(k, item).text;
            size_t a = item + 1;
            if (a < s.fromEnd && At(k, a).IsWord("AS")) ++a;
            // Without an alias the table's own name qualifies the columns. TranslateTokens has
            // made names Ident and left keywords as other kinds, so the kind alone tells an alias
            // from the next clause.
            alias = (a < s.fromEnd && At(k, a).kind == JetToken::Kind::Ident) ? At(k, a).text : tableName;
        } else return false;
        // True when each output row stems from one row of the one FROM item. A join, a grouping or
        // DISTINCT breaks that, and a rowid would then not identify the row.
        const bool single = !s.joined && !s.grouped && !s.distinct;
        bool haveRowid = false;
        bool inner = false;
        if (sub && subClose > item + 1 && At(k, item + 1).IsWord("SELECT")) {
            // order (and rowid) from inside the sub-select
            const size_t before = k.size();
            // The inner SELECT gets a rowid just when this level can pass it on.
            inner = walk(k, item + 1, subClose, rowid && single, base);
            // The inner call has inserted tokens before e, so the end moves by that number, and
            // the positions in s have to be worked out again.
            e += k.size() - before;
            s = Shape(k, b, e);
        }
        std::optional<JetTableInfo> info;
        if (!tableName.empty() && schema_) info = schema_->FindTable(tableName);
        // key order
        if (!s.orderBy && !s.grouped && !s.distinct && info) {
            // Orders by the primary key or, in a table without one, by rowid. In a join the key of
            // the first table is used. With GROUP BY or DISTINCT no order is added, because the
            // key need not be among the output columns.
            Tokens ord = {word("ORDER"), word("BY")};
            if (info->primaryKey.empty()) {
                ord.push_back(Name(alias));
                ord.push_back(Raw("."));
                ord.push_back(Raw("rowid"));
            } else {
                for (size_t c = 0; c < info->primaryKey.size(); ++c) {
                    if (c) ord.push_back(Raw(","));
                    ord.push_back(Name(alias));
                    ord.push_back(Raw("."));
                    ord.push_back(Name(info->primaryKey[c]));
                }
            }
            // ORDER BY has to stand before LIMIT, so its place is the end of the SELECT or the
            // LIMIT word if there is one.
            size_t at = s.end;
            // before LIMIT when there is one
            for (size_t c = s.fromEnd; c < s.end; ++c)
                if (At(k, c).IsWord("LIMIT")) { at = c; break; }
            // This goes in before the rowid column below does: at lies behind listBegin, so
            // listBegin stays valid.
            k.insert(k.begin() + static_cast<std::ptrdiff_t>(at), ord.begin(), ord.end());
        }
        if (rowid && single) {
            if (info) {
                base = info->name;
                haveRowid = true;
                // SELECT Name FROM Parts with the key ID becomes SELECT "Parts".rowid AS
                // "__rowid", "Name" FROM "Parts" ORDER BY "Parts"."ID". The rowid is the first
                // column of the result.
                Tokens ins = {Name(alias), Raw("."), Raw("rowid"), word("AS"), Name("__rowid"), Raw(",")};
                k.insert(k.begin() + static_cast<std::ptrdiff_t>(s.listBegin), ins.begin(), ins.end());
            } else if (sub && inner) {
                haveRowid = true;
                // SELECT * over the sub-select already includes its __rowid; with an explicit list
                // the column has to be named to get through.
                const bool star = s.listBegin + 1 == s.from && At(k, s.listBegin).IsOp("*");
                if (!star) {
                    Tokens ins = {Name(alias), Raw("."), Name("__rowid"), word("AS"), Name("__rowid"), Raw(",")};
                    k.insert(k.begin() + static_cast<std::ptrdiff_t>(s.listBegin), ins.begin(), ins.end());
                }
            }
        }
        return haveRowid;
    };
    std::string base;
    plan.hasRowid = walk(tr, 0, tr.size(), wantRowid, base);
    // Set together with hasRowid; without a rowid the plan names no base table.
    if (plan.hasRowid) plan.baseTable = base;
    plan.sql = Emit(tr, 0, tr.size());
    return plan;
}

}  // namespace fenrik::dao
