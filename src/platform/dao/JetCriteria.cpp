/*
 * Turns a criteria text into a form that can be tested against one row after another. The
 * constructor splits the text into tokens and first tries to read them as plain comparisons of a
 * field with a whole number; anything else goes to a recursive descent parser that builds a tree
 * in nodes_. A tree that is only a conjunction of field and constant comparisons is flattened into
 * simple_, which Matches checks in a loop, while other trees are evaluated by recursion. The
 * entries of simple_ point into nodes_, so nodes_ must not grow once they are in use. Logic is
 * three-valued, and a row matches only when the result is true, not when it is Null.
 */
#include "platform/dao/JetCriteria.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/dao/DaoException.h"
#include "platform/dao/JetSqlTranslator.h"

namespace fenrik::dao {

struct JetCriteria::Node {
    enum Kind { Const, Field, Or, And, Not, Cmp, Like, IsNull, In, Between, Arith, Neg, Func } kind = Const;
    std::string op;          // comparison / arithmetic operator, function name
    DaoVariant value;        // Const
    int field = -1;          // Field
    // Indexes into the same node vector, which stay valid when it reallocates. IN keeps the tested
    // value first and the list after it; BETWEEN keeps value, low bound, high bound.
    std::vector<int> kids;
    bool negate = false;     // NOT LIKE, IS NOT NULL, NOT IN, NOT BETWEEN
};

namespace {

using Node = JetCriteria::Node;
const char* kSource = "DAO.Recordset";

// Being noreturn, it may end a function that has to return a value, as it does in Primary.
[[noreturn]] void Bad(const std::string& what) {
    throw DaoException(DaoErrorCode::SyntaxError, "Syntax error in criteria: " + what, kSource);
}

int CompareText(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values, so each byte goes through unsigned char first.
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // With an equal beginning the shorter text comes first: "ab" is less than "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool ParseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = StrtodC(s.c_str(), &end);
    // The whole text must be a number: "12abc" and an empty text are refused, where AsDouble would
    // take the leading 12 or give 0.
    return end && end != s.c_str() && *end == '\0';
}

// -2 when the values cannot be compared (a Null among them)
int Compare(const DaoVariant& a, const DaoVariant& b) {
    // -2 is no order, so callers must test for it before they look at the sign.
    if (a.IsNull() || b.IsNull()) return -2;
    const bool ta = a.GetKind() == DaoVariant::Kind::Text, tb = b.GetKind() == DaoVariant::Kind::Text;
    if (ta && tb) return CompareText(a.RawText(), b.RawText());
    if (ta || tb) {
        double x = 0;
        const std::string& s = ta ? a.RawText() : b.RawText();
        // Text against a number compares as numbers if the text is one, so "10" is greater than 9;
        // otherwise both compare as text.
        if (!ParseNumber(s, x)) return CompareText(a.AsString(), b.AsString());
        const double o = ta ? b.AsDouble() : a.AsDouble();
        // Puts the operands back in the order of a and b: for a = 5 and b = "7", x is 7 and o is
        // 5, so l = 5, r = 7 and the result is -1.
        const double l = ta ? x : o, r = ta ? o : x;
        return l < r ? -1 : (l > r ? 1 : 0);
    }
    auto integral = [](const DaoVariant& v) {
        const auto k = v.GetKind();
        return k == DaoVariant::Kind::Long || k == DaoVariant::Kind::Short || k == DaoVariant::Kind::Byte || k == DaoVariant::Kind::Bool;
    };
    // Compared as integers because a double would make 9007199254740993 equal to 9007199254740992.
    if (integral(a) && integral(b)) {
        const std::int64_t x = a.RawInt(), y = b.RawInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.AsDouble(), y = b.AsDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

int Lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// One pattern element at p[i] (?, #, a [..] set or a character) against the character c;
// next receives the position after the element.
bool MatchElement(std::string_view p, size_t i, char c, size_t& next) {
    next = i + 1;
    if (p[i] == '?') return true;
    if (p[i] == '#') return std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (p[i] == '[') {
        // A bracket that is never closed is no set; it falls through to the last line and matches
        // itself.
        const size_t e = p.find(']', i + 1);
        if (e != std::string_view::npos) {
            next = e + 1;
            // With "[!0-9]" and the character 5, the range gives a hit, neg is true, and the
            // element does not match.
            const bool neg = i + 1 < e && p[i + 1] == '!';
            bool hit = false;
            for (size_t q = i + 1 + (neg ? 1 : 0); q < e; ++q) {
                // A dash makes a range only with a character on both sides inside the set, so
                // "[a-]" matches a or a dash.
                if (q + 2 < e && p[q + 1] == '-') {
                    if (Lower(c) >= Lower(p[q]) && Lower(c) <= Lower(p[q + 2])) hit = true;
                    q += 2;
                } else if (Lower(p[q]) == Lower(c)) hit = true;
            }
            return hit != neg;
        }
    }
    return Lower(p[i]) == Lower(c);
}

// Jet LIKE: * any run, ? one character, # one digit, [..] a set; without case. Iterative, so
// that a pattern of many stars takes time in proportion to the text, not exponential time.
bool LikeMatch(std::string_view s, std::string_view p) {
    // starP is the pattern position after the last star, starS the text position where that star's
    // run currently ends.
    size_t si = 0, pi = 0, starP = std::string_view::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            // A star takes no characters at first; it grows only when what follows fails to match.
            starP = ++pi;
            starS = si;
            continue;
        }
        size_t next = 0;
        if (pi < p.size() && MatchElement(p, pi, s[si], next)) {
            pi = next;
            ++si;
            continue;
        }
        // On a mismatch the last star takes one more character and the rest of the pattern is
        // tried again. With "abcbd" and "a*bd", the first b matches but c is not d, so the star
        // grows over "b" and then "bc", after which "bd" fits. Earlier stars need no retry, as the
        // last one can take up whatever they would have.
        if (starP == std::string_view::npos) return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    // The text is used up, so what remains of the pattern may only be stars, which match nothing.
    return pi == p.size();
}

[[noreturn]] void Overflow() { throw DaoException(6, "Overflow in criteria arithmetic.", kSource); }

// An operand of \\ or MOD as a whole number; none when it lies outside 64 bits.
std::optional<std::int64_t> WholeOperand(const DaoVariant& v) {
    switch (v.GetKind()) {
        case DaoVariant::Kind::Single: case DaoVariant::Kind::Double: case DaoVariant::Kind::Date:
        case DaoVariant::Kind::Text: {
            const double d = std::round(v.AsDouble());
            // The upper bound is excluded because 2^63 itself does not fit, while -2^63 does. The
            // test is written as a negation so that NaN, which fails both comparisons, is refused
            // too.
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        default: return v.AsInt64();
    }
}

// Inside the evaluation 1 is true, 0 false and -1 unknown. As a value, true is -1 and unknown is
// Null; TruthOf goes the other way and takes any non-zero value as true.
DaoVariant Truth(int t) { return t < 0 ? DaoVariant() : DaoVariant(std::int32_t(t ? -1 : 0)); }
int TruthOf(const DaoVariant& v) { return v.IsNull() ? -1 : (v.AsBool() ? 1 : 0); }

// One method per precedence level, from Or, the loosest, down to Primary. Each reads the tokens
// from pos_ on, adds its nodes and returns the index of the topmost one; an error throws. The
// parser keeps references to the node vector and the resolver, so both must outlive it.
class Parser {
public:
    Parser(std::vector<JetToken> t, std::vector<Node>& nodes, const std::function<int(const std::string&)>& resolve)
        : t_(std::move(t)), nodes_(nodes), heights_(nodes.size(), 1), resolve_(resolve) {}

    int ParseAll() {
        const int r = Or();
        // A complete expression followed by more tokens is an error, as in "a = 1 b".
        if (pos_ < t_.size()) Bad("unexpected '" + t_[pos_].text + "'");
        return r;
    }

private:
    // Moves on only when the word matches, so a caller can try one alternative after another at
    // the same token.
    bool Word(const char* w) {
        if (pos_ < t_.size() && t_[pos_].IsWord(w)) { ++pos_; return true; }
        return false;
    }
    bool Op(const char* o) {
        if (pos_ < t_.size() && t_[pos_].IsOp(o)) { ++pos_; return true; }
        return false;
    }
    // Every node counts its levels: a chain of binary operators (1&1&1...) is parsed in a loop
    // but evaluated by recursion through its left-deep tree, so its height is held to the same
    // limit as nesting by parentheses.
    int Add(Node n) {
        // A leaf has height 1 and an operator one more than its tallest operand, so a chain of 199
        // "&" reaches 200 and passes, and one more is refused.
        int height = 1;
        for (int k : n.kids) height = std::max(height, heights_[static_cast<size_t>(k)] + 1);
        if (height > kMaxNesting) Bad("nested too deeply (more than " + std::to_string(kMaxNesting) + " operator levels)");
        nodes_.push_back(std::move(n));
        heights_.push_back(height);
        return static_cast<int>(nodes_.size() - 1);
    }
    int Binary(Node::Kind k, const std::string& op, int a, int b) {
        Node n; n.kind = k; n.op = op; n.kids = {a, b}; return Add(std::move(n));
    }

    // Nesting deeper than any real criteria is refused before it exhausts the stack.
    struct Nest {
        // Counts the recursion of the parser itself. Parentheses add no node, so the height test
        // in Add would not see "((((...", just as this counter does not see a long chain read in a
        // loop.
        explicit Nest(int& depth) : d(depth) {
            if (++d > kMaxNesting) Bad("nested too deeply");
        }
        ~Nest() { --d; }
        int& d;
    };
    static constexpr int kMaxNesting = 200;

    int Or() {
        // Parentheses and function arguments both come back through here, so this one counter
        // covers them.
        Nest nest(depth_);
        int l = And();
        while (Word("OR")) l = Binary(Node::Or, "", l, And());
        return l;
    }
    int And() {
        int l = NotE();
        while (Word("AND")) l = Binary(Node::And, "", l, NotE());
        return l;
    }
    int NotE() {
        // NOT binds more loosely than a comparison: NOT a = 1 means NOT (a = 1).
        if (Word("NOT")) { Nest nest(depth_); Node n; n.kind = Node::Not; n.kids = {NotE()}; return Add(std::move(n)); }
        return Cmp();
    }
    int Cmp() {
        int l = Sum();
        static const char* ops[] = {"=", "<>", "!=", "<=", ">=", "<", ">"};
        // "!=" is stored as "<>", so that the evaluation and the flattening need to know one
        // spelling only.
        for (const char* o : ops)
            if (Op(o)) return Binary(Node::Cmp, std::string(o) == "!=" ? "<>" : o, l, Sum());
        // A NOT here belongs to LIKE, IN or BETWEEN. If none of them follows, the position is put
        // back, and the stray NOT is left for the caller to refuse.
        const size_t save = pos_;
        const bool neg = Word("NOT");
        if (Word("LIKE")) { int n = Binary(Node::Like, "", l, Sum()); nodes_[n].negate = neg; return n; }
        if (Word("IN")) {
            if (!Op("(")) Bad("'(' expected after IN");
            Node n; n.kind = Node::In; n.negate = neg; n.kids = {l};
            // An empty list is accepted; IN is then false and NOT IN true for a value that is not
            // Null.
            if (!Op(")")) {
                do n.kids.push_back(Sum()); while (Op(","));
                if (!Op(")")) Bad("')' expected");
            }
            return Add(std::move(n));
        }
        if (Word("BETWEEN")) {
            Node n; n.kind = Node::Between; n.negate = neg;
            // The bounds are read by Sum, which stops at AND, so the first AND belongs to BETWEEN.
            // In x BETWEEN 1 AND 5 AND y = 2 the second one is left to the logical And.
            const int lo = Sum();
            if (!Word("AND")) Bad("AND expected in BETWEEN");
            n.kids = {l, lo, Sum()};
            return Add(std::move(n));
        }
        pos_ = save;
        if (Word("IS")) {
            Node n; n.kind = Node::IsNull; n.negate = Word("NOT");
            if (!Word("NULL")) Bad("NULL expected after IS");
            n.kids = {l};
            return Add(std::move(n));
        }
        // A value without a comparison stands for itself and later counts as true when it is
        // non-zero.
        return l;
    }
    // The three operators share one level and group from the left: 10 - 3 - 2 is 5, and 1 & 2 + 3
    // joins to "12" first and then adds to 15.
    int Sum() {
        int l = Prod();
        for (;;) {
            if (Op("+")) l = Binary(Node::Arith, "+", l, Prod());
            else if (Op("-")) l = Binary(Node::Arith, "-", l, Prod());
            else if (Op("&")) l = Binary(Node::Arith, "&", l, Prod());
            else return l;
        }
    }
    // MOD has the same rank as multiplication here, so 2 * 7 MOD 4 is 14 MOD 4, which is 2.
    int Prod() {
        int l = Unary();
        for (;;) {
            if (Op("*")) l = Binary(Node::Arith, "*", l, Unary());
            else if (Op("/")) l = Binary(Node::Arith, "/", l, Unary());
            else if (Op("\\")) l = Binary(Node::Arith, "\\", l, Unary());
            else if (Word("MOD")) l = Binary(Node::Arith, "MOD", l, Unary());
            else return l;
        }
    }
    int Unary() {
        if (Op("-")) { Nest nest(depth_); Node n; n.kind = Node::Neg; n.kids = {Unary()}; return Add(std::move(n)); }
        // A plus sign adds no node, but its recursion still has to be counted.
        if (Op("+")) { Nest nest(depth_); return Unary(); }
        return Primary();
    }
    int Primary() {
        if (pos_ >= t_.size()) Bad("value expected");
        // The token list does not change during the parse, so this reference stays good after pos_
        // moves on.
        const JetToken& k = t_[pos_];
        Node n;
        if (k.kind == JetToken::Kind::Number) {
            ++pos_;
            n.kind = Node::Const;
            // an integer too long for 64 bits is taken as a double, as the engine reads it
            long long whole = 0;
            // Both checks are needed: for "1e3" the conversion succeeds but stops at the e, and
            // for too many digits it reports an error.
            const auto parsed = std::from_chars(k.text.data(), k.text.data() + k.text.size(), whole);
            if (k.text.find_first_of(".eE") == std::string::npos && parsed.ec == std::errc() &&
                parsed.ptr == k.text.data() + k.text.size())
                n.value = DaoVariant::FromInt64(whole);
            else
                n.value = DaoVariant(StrtodC(k.text.c_str(), nullptr));
            return Add(std::move(n));
        }
        if (k.kind == JetToken::Kind::String) { ++pos_; n.kind = Node::Const; n.value = DaoVariant(k.text); return Add(std::move(n)); }
        if (k.IsOp("(")) {
            ++pos_;
            // The grouping lives on in the shape of the tree, so parentheses need no node of their
            // own.
            const int r = Or();
            if (!Op(")")) Bad("')' expected");
            return r;
        }
        if (k.kind == JetToken::Kind::Word) {
            if (Word("NULL")) { n.kind = Node::Const; return Add(std::move(n)); }
            // True is -1, the same number a boolean value holds, so a comparison of a Yes/No field
            // with TRUE works.
            if (Word("TRUE") || Word("YES")) { n.kind = Node::Const; n.value = DaoVariant(std::int32_t(-1)); return Add(std::move(n)); }
            if (Word("FALSE") || Word("NO")) { n.kind = Node::Const; n.value = DaoVariant(std::int32_t(0)); return Add(std::move(n)); }
            if (pos_ + 1 < t_.size() && t_[pos_ + 1].IsOp("(")) {
                n.kind = Node::Func;
                for (char c : k.text) n.op += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // Each name here needs its branch in Eval. CSTR has none of its own: it is the
                // last return there, so a name added only to this list would act like CSTR.
                static const char* known[] = {"IIF", "LEN", "UCASE", "LCASE", "TRIM", "LTRIM", "RTRIM", "ABS", "NZ", "INT", "VAL", "CSTR", "CLNG", "CDBL"};
                bool ok = false;
                for (const char* f : known) ok = ok || n.op == f;
                if (!ok) Bad("unknown function '" + k.text + "'");
                pos_ += 2;
                if (!Op(")")) {
                    // Arguments are full expressions, so IIF(a = 1 OR b = 2, 'x', 'y') can be
                    // read. Their number is not checked; Eval takes a missing one as Null.
                    do n.kids.push_back(Or()); while (Op(","));
                    if (!Op(")")) Bad("')' expected");
                }
                return Add(std::move(n));
            }
        }
        if (k.IsName()) {
            // [Table].[Field] or Field
            std::string name = k.text;
            ++pos_;
            // Only the last part of a qualified name is kept and looked up.
            while (pos_ + 1 < t_.size() && t_[pos_].IsOp(".") && t_[pos_ + 1].IsName()) {
                name = t_[pos_ + 1].text;
                pos_ += 2;
            }
            n.kind = Node::Field;
            // The name becomes a column index once, at parse time, so testing a row needs no
            // lookup by name.
            n.field = resolve_(name);
            if (n.field < 0)
                throw DaoException(DaoErrorCode::ItemNotFound, "'" + name + "' is not a field of the recordset.", kSource);
            return Add(std::move(n));
        }
        Bad("unexpected '" + k.text + "'");
    }

    std::vector<JetToken> t_;
    size_t pos_ = 0;
    int depth_ = 0;
    std::vector<Node>& nodes_;
    std::vector<int> heights_;  // per node of nodes_ added by this parser
    const std::function<int(const std::string&)>& resolve_;
};

// Evaluates the node at index i for one row. The row must have the columns in the order the field
// indexes were resolved for, as they are used without a range check. The recursion is no deeper
// than the height limit held by the parser.
DaoVariant Eval(const std::vector<Node>& nodes, int i, const std::vector<DaoVariant>& row) {
    const Node& n = nodes[static_cast<size_t>(i)];
    switch (n.kind) {
        case Node::Const: return n.value;
        case Node::Field: return row[static_cast<size_t>(n.field)];
        case Node::Or: {
            const int a = TruthOf(Eval(nodes, n.kids[0], row));
            // True decides an OR even when the other side is Null, so the right side is skipped;
            // false OR Null stays Null.
            if (a == 1) return Truth(1);
            const int b = TruthOf(Eval(nodes, n.kids[1], row));
            return Truth(b == 1 ? 1 : (a < 0 || b < 0 ? -1 : 0));
        }
        case Node::And: {
            const int a = TruthOf(Eval(nodes, n.kids[0], row));
            // False decides an AND in the same way, while true AND Null stays Null.
            if (a == 0) return Truth(0);
            const int b = TruthOf(Eval(nodes, n.kids[1], row));
            return Truth(b == 0 ? 0 : (a < 0 || b < 0 ? -1 : 1));
        }
        case Node::Not: {
            const int a = TruthOf(Eval(nodes, n.kids[0], row));
            // Unknown stays unknown under NOT, so a row with a Null in a matches neither a = 1 nor
            // NOT a = 1.
            return Truth(a < 0 ? -1 : !a);
        }
        case Node::Cmp: {
            const int c = Compare(Eval(nodes, n.kids[0], row), Eval(nodes, n.kids[1], row));
            if (c == -2) return Truth(-1);
            if (n.op == "=") return Truth(c == 0);
            if (n.op == "<>") return Truth(c != 0);
            if (n.op == "<") return Truth(c < 0);
            if (n.op == ">") return Truth(c > 0);
            if (n.op == "<=") return Truth(c <= 0);
            return Truth(c >= 0);
        }
        case Node::Like: {
            const DaoVariant a = Eval(nodes, n.kids[0], row), p = Eval(nodes, n.kids[1], row);
            if (a.IsNull() || p.IsNull()) return Truth(-1);
            // Other kinds are matched by their text, so the number 123 is LIKE '1*'.
            const bool m = LikeMatch(a.AsString(), p.AsString());
            return Truth(m != n.negate);
        }
        // The one test on a Null that gives true or false rather than Null.
        case Node::IsNull: return Truth(Eval(nodes, n.kids[0], row).IsNull() != n.negate);
        case Node::In: {
            const DaoVariant a = Eval(nodes, n.kids[0], row);
            if (a.IsNull()) return Truth(-1);
            bool hit = false;
            // The list starts at kid 1, as kid 0 is the tested value; the loop ends at the first
            // hit.
            for (size_t k = 1; k < n.kids.size() && !hit; ++k) hit = Compare(a, Eval(nodes, n.kids[k], row)) == 0;
            return Truth(hit != n.negate);
        }
        case Node::Between: {
            const DaoVariant a = Eval(nodes, n.kids[0], row);
            const int lo = Compare(a, Eval(nodes, n.kids[1], row)), hi = Compare(a, Eval(nodes, n.kids[2], row));
            if (lo == -2 || hi == -2) return Truth(-1);
            // Both bounds belong to the range, and bounds in the wrong order match nothing: 5
            // BETWEEN 9 AND 1 is false.
            return Truth((lo >= 0 && hi <= 0) != n.negate);
        }
        case Node::Neg: {
            const DaoVariant a = Eval(nodes, n.kids[0], row);
            if (a.IsNull()) return a;
            if (a.GetKind() == DaoVariant::Kind::Double || a.GetKind() == DaoVariant::Kind::Single) return DaoVariant(-a.AsDouble());
            const std::int64_t v = a.AsInt64();
            // The smallest 64-bit integer has no positive counterpart, so its negation becomes a
            // double.
            if (v == INT64_MIN) return DaoVariant(-static_cast<double>(v));
            return DaoVariant::FromInt64(-v);
        }
        case Node::Arith: {
            const DaoVariant a = Eval(nodes, n.kids[0], row), b = Eval(nodes, n.kids[1], row);
            // Must come before the Null test: "&" takes a Null as empty text, whereas the other
            // operators give Null.
            if (n.op == "&") return DaoVariant(a.AsString() + b.AsString());
            if (a.IsNull() || b.IsNull()) return DaoVariant();
            const bool ints = !(a.GetKind() == DaoVariant::Kind::Double || a.GetKind() == DaoVariant::Kind::Single ||
                                b.GetKind() == DaoVariant::Kind::Double || b.GetKind() == DaoVariant::Kind::Single ||
                                a.GetKind() == DaoVariant::Kind::Text || b.GetKind() == DaoVariant::Kind::Text);
            // Two texts are joined, so '1' + '2' is '12', while '1' + 2 is calculated as doubles
            // and gives 3.
            if (n.op == "+" && a.GetKind() == DaoVariant::Kind::Text && b.GetKind() == DaoVariant::Kind::Text)
                return DaoVariant(a.RawText() + b.RawText());
            // Whole numbers stay whole while the result fits; beyond 64 bits it is a double.
            std::int64_t r = 0;
            if (n.op == "+") {
                // The builtin returns true when the exact result does not fit, and the sum is then
                // made again in doubles.
                if (ints && !__builtin_add_overflow(a.AsInt64(), b.AsInt64(), &r)) return DaoVariant::FromInt64(r);
                return DaoVariant(a.AsDouble() + b.AsDouble());
            }
            if (n.op == "-") {
                if (ints && !__builtin_sub_overflow(a.AsInt64(), b.AsInt64(), &r)) return DaoVariant::FromInt64(r);
                return DaoVariant(a.AsDouble() - b.AsDouble());
            }
            if (n.op == "*") {
                if (ints && !__builtin_mul_overflow(a.AsInt64(), b.AsInt64(), &r)) return DaoVariant::FromInt64(r);
                return DaoVariant(a.AsDouble() * b.AsDouble());
            }
            // This division always works in doubles, so 7 / 2 is 3.5, and a zero divisor gives
            // Null instead of an error.
            if (n.op == "/") return b.AsDouble() == 0 ? DaoVariant() : DaoVariant(a.AsDouble() / b.AsDouble());
            // Integer division and MOD round their operands to whole numbers first.
            const std::optional<std::int64_t> x = WholeOperand(a), d = WholeOperand(b);
            // Overflow does not return, so both operands can be read below.
            if (!x || !d) Overflow();
            if (*d == 0) return DaoVariant();
            // Dividing the smallest integer by -1 is undefined in C++, also for the remainder,
            // which is 0 for any dividend.
            if (*d == -1) {  // the one quotient that can leave the range
                if (n.op == "\\") return *x == INT64_MIN ? DaoVariant(-static_cast<double>(*x)) : DaoVariant::FromInt64(-*x);
                return DaoVariant::FromInt64(0);
            }
            if (n.op == "\\") return DaoVariant::FromInt64(*x / *d);
            return DaoVariant::FromInt64(*x % *d);
        }
        case Node::Func: {
            std::vector<DaoVariant> a;
            // The arguments are evaluated before the function is chosen, so an overflow thrown in
            // the branch IIF does not take still ends the evaluation.
            for (int k : n.kids) a.push_back(Eval(nodes, k, row));
            auto arg = [&](size_t k) -> const DaoVariant& {
                static const DaoVariant null{};
                return k < a.size() ? a[k] : null;
            };
            auto trim = [](std::string s, bool l, bool r) {
                if (l) s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
                // For a text of blanks only, the search gives npos, and npos + 1 wraps to 0, so
                // everything is erased.
                if (r) s.erase(s.find_last_not_of(' ') + 1);
                return s;
            };
            // IIF and NZ stand before the Null test because they have to see a Null argument; an
            // unknown condition takes the third argument.
            if (n.op == "IIF") return TruthOf(arg(0)) == 1 ? arg(1) : arg(2);
            if (n.op == "NZ") return arg(0).IsNull() ? (a.size() > 1 ? arg(1) : DaoVariant(std::int32_t(0))) : arg(0);
            if (arg(0).IsNull()) return DaoVariant();
            // The length is in bytes, so a character stored in several bytes counts more than
            // once.
            if (n.op == "LEN") return DaoVariant(static_cast<std::int32_t>(arg(0).AsString().size()));
            if (n.op == "UCASE" || n.op == "LCASE") {
                std::string s = arg(0).AsString();
                for (auto& c : s) c = static_cast<char>(n.op == "UCASE" ? std::toupper(static_cast<unsigned char>(c)) : std::tolower(static_cast<unsigned char>(c)));
                return DaoVariant(s);
            }
            if (n.op == "TRIM") return DaoVariant(trim(arg(0).AsString(), true, true));
            if (n.op == "LTRIM") return DaoVariant(trim(arg(0).AsString(), true, false));
            if (n.op == "RTRIM") return DaoVariant(trim(arg(0).AsString(), false, true));
            if (n.op == "ABS") return DaoVariant(std::fabs(arg(0).AsDouble()));
            // Rounds down, also below zero: INT(-2.5) is -3.
            if (n.op == "INT") return DaoVariant(std::floor(arg(0).AsDouble()));
            if (n.op == "VAL" || n.op == "CDBL") return DaoVariant(arg(0).AsDouble());
            if (n.op == "CLNG") return DaoVariant(static_cast<std::int32_t>(std::llround(arg(0).AsDouble())));
            return DaoVariant(arg(0).AsString());
        }
    }
    return {};
}

}  // namespace

namespace {
// "Field op whole-number [AND Field op whole-number ...]", the criteria of nearly every find: the
// comparisons in order, read straight off the tokens; false for anything else, which the
// parser reads. The numbers are those the parser makes of the same literals.
struct SimpleComparison {
    std::string field;
    // Position of the operator in the list =, <>, <, >, <=, >=, the numbering that Matches
    // switches on. The order must be the same in each place that fills it.
    int op;
    std::int64_t value;
};
bool ReadSimpleComparisons(const std::vector<JetToken>& t, std::vector<SimpleComparison>& out) {
    static const char* ops[] = {"=", "<>", "<", ">", "<=", ">="};
    // Words the parser reads as something other than a field; with one of them in the place of a
    // name, the parser has to decide.
    static const char* keywords[] = {"NOT", "NULL", "TRUE", "YES", "FALSE", "NO", "AND", "OR", "LIKE",
                                     "IN", "BETWEEN", "IS", "MOD"};
    // A comparison takes three tokens and the AND after it a fourth: "a = 1 AND b = 2" has seven,
    // read at 0 and 4, and 4 + 3 is the end. A trailing AND fails the length test on the next
    // round.
    for (size_t i = 0;; i += 4) {
        if (i + 3 > t.size()) return false;
        const JetToken& name = t[i];
        if (!name.IsName()) return false;
        if (name.kind == JetToken::Kind::Word)
            for (const char* k : keywords)
                if (name.IsWord(k)) return false;
        int op = -1;
        for (int k = 0; k < 6; ++k)
            if (t[i + 1].IsOp(ops[k]) || (k == 1 && t[i + 1].IsOp("!="))) op = k;
        if (op < 0) return false;
        std::int64_t value = 0;
        if (!t[i + 2].IsWholeNumber(value)) return false;
        // On a later refusal out is left partly filled, so the caller must use it only after true.
        out.push_back({name.text, op, value});
        if (i + 3 == t.size()) return true;
        if (!t[i + 3].IsWord("AND")) return false;
    }
}
}  // namespace

JetCriteria::JetCriteria(const std::string& criteria, const std::function<int(const std::string&)>& resolveField) {
    std::vector<JetToken> t = JetSqlTokenizer::Tokenize(criteria);
    while (!t.empty() && t.back().IsOp(";")) t.pop_back();
    if (t.empty()) Bad("empty criteria");
    if (std::vector<SimpleComparison> comparisons; ReadSimpleComparisons(t, comparisons)) {
        nodes_.reserve(comparisons.size());  // the comparisons point at their values
        for (const SimpleComparison& c : comparisons) {
            const int field = resolveField(c.field);
            if (field < 0)
                throw DaoException(DaoErrorCode::ItemNotFound, "'" + c.field + "' is not a field of the recordset.", kSource);
            Node n;
            n.kind = Node::Const;
            n.value = DaoVariant::FromInt64(c.value);
            nodes_.push_back(std::move(n));
            simple_.push_back({field, c.op, &nodes_.back().value});
        }
        isSimple_ = true;
        // root_ is not set on this path, so Matches depends on isSimple_ to stay away from the
        // tree.
        return;
    }
    Parser p(std::move(t), nodes_, resolveField);
    root_ = p.ParseAll();
    // flatten a conjunction of comparisons of a field with a constant
    std::vector<int> todo = {root_};
    // Taken as simple until a node shows otherwise.
    isSimple_ = true;
    while (!todo.empty() && isSimple_) {
        const Node& n = nodes_[static_cast<size_t>(todo.back())];
        todo.pop_back();
        if (n.kind == Node::And) {
            // The right side is pushed first so that the left one is taken first, which keeps the
            // comparisons in their written order.
            todo.push_back(n.kids[1]);
            todo.push_back(n.kids[0]);
            continue;
        }
        if (n.kind != Node::Cmp) { isSimple_ = false; break; }
        const Node& a = nodes_[static_cast<size_t>(n.kids[0])];
        const Node& b = nodes_[static_cast<size_t>(n.kids[1])];
        static const char* ops[] = {"=", "<>", "<", ">", "<=", ">="};
        int op = -1;
        for (int k = 0; k < 6; ++k) if (n.op == ops[k]) op = k;
        // The parse is over and nodes_ no longer grows, so a pointer to the constant is stable. A
        // number under a minus sign is a Neg node, not a Const, and keeps the criteria on the
        // tree.
        if (a.kind == Node::Field && b.kind == Node::Const) simple_.push_back({a.field, op, &b.value});
        else if (a.kind == Node::Const && b.kind == Node::Field) {
            // With the constant on the left the operator is turned round: 5 < a becomes a > 5,
            // code 2 becoming 3, while = and <> stay as they are.
            static const int mirror[] = {0, 1, 3, 2, 5, 4};
            simple_.push_back({b.field, mirror[op], &a.value});
        } else isSimple_ = false;
    }
    // A partial list would leave out the conditions that could not be flattened.
    if (!isSimple_) simple_.clear();
}

// Takes comparisons with fields already resolved and operators in the same numbering, without any
// text. An empty list matches every row.
JetCriteria::JetCriteria(const std::vector<Comparison>& comparisons) {
    nodes_.reserve(comparisons.size());  // the comparisons point at their values
    for (const Comparison& c : comparisons) {
        Node n;
        n.kind = Node::Const;
        n.value = DaoVariant::FromInt64(c.value);
        nodes_.push_back(std::move(n));
        simple_.push_back({c.field, c.op, &nodes_.back().value});
    }
    isSimple_ = true;
}

// Defined here because Node is complete only in this file, and destroying the vector of nodes
// needs the full type.
JetCriteria::~JetCriteria() = default;
// Moving a vector hands over its buffer, so the pointers in simple_ still lead to the nodes that
// moved along with them.
JetCriteria::JetCriteria(JetCriteria&&) noexcept = default;

bool JetCriteria::Matches(const std::vector<DaoVariant>& row) const {
    if (isSimple_) {
        for (const Simple& s : simple_) {
            const int c = Compare(row[static_cast<size_t>(s.field)], *s.value);
            // A Null makes one comparison unknown, and a conjunction with an unknown part can no
            // longer be true, so the result agrees with that of the tree.
            if (c == -2) return false;
            bool ok = false;
            switch (s.op) {
                case 0: ok = c == 0; break;
                case 1: ok = c != 0; break;
                case 2: ok = c < 0; break;
                case 3: ok = c > 0; break;
                case 4: ok = c <= 0; break;
                default: ok = c >= 0; break;
            }
            if (!ok) return false;
        }
        return true;
    }
    return TruthOf(Eval(nodes_, root_, row)) == 1;
}

}  // namespace fenrik::dao
