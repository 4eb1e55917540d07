#pragma once
// Small value type of the database layer: one field value with its DAO variant kind.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace fenrik::dao {

// DAO field types (the numbers of the DAO type constants, so stored codes stay comparable).
enum class DaoFieldType : std::int16_t {
    Unknown = 0,
    Boolean = 1,
    Byte = 2,
    Integer = 3,  // 16-bit
    Long = 4,     // 32-bit
    Currency = 5,
    Single = 6,
    Double = 7,
    Date = 8,
    Binary = 9,
    Text = 10,
    LongBinary = 11,
    Memo = 12,
    GUID = 15,
};

const char* DaoFieldTypeName(DaoFieldType type);

// Number text in the C locale whatever the program's locale (the GUI runs in the user's, which
// may write a decimal comma): strtod, and printf formatting of one double.
double StrtodC(const char* text, char** end);
std::string FormatDoubleC(const char* format, double value);

// A date as DAO keeps it: days since 1899-12-30, the fraction being the time of day (UTC here).
struct DaoDate {
    double oleDays = 0.0;

    static DaoDate FromTimePoint(std::chrono::system_clock::time_point tp);
    std::chrono::system_clock::time_point ToTimePoint() const;
    bool operator==(const DaoDate&) const = default;
};

class DaoVariant {
public:
    enum class Kind : std::uint8_t { Null, Bool, Byte, Short, Long, Single, Double, Date, Text, Binary };

    DaoVariant() = default;
    DaoVariant(bool v) : kind_(Kind::Bool) { i_ = v ? -1 : 0; }
    DaoVariant(std::uint8_t v) : kind_(Kind::Byte) { i_ = v; }
    DaoVariant(std::int16_t v) : kind_(Kind::Short) { i_ = v; }
    DaoVariant(std::int32_t v) : kind_(Kind::Long) { i_ = v; }
    DaoVariant(float v) : kind_(Kind::Single) { d_ = v; }
    DaoVariant(double v) : kind_(Kind::Double) { d_ = v; }
    DaoVariant(DaoDate v) : kind_(Kind::Date) { d_ = v.oleDays; }
    DaoVariant(std::string v) : kind_(Kind::Text), s_(std::move(v)) {}
    DaoVariant(const char* v) : kind_(Kind::Text), s_(v) {}
    DaoVariant(const std::vector<std::uint8_t>& v) : kind_(Kind::Binary), s_(v.begin(), v.end()) {}
    static DaoVariant Binary(const void* data, size_t size);

    // A 64-bit integer as SQLite returns it, kept as Long when it fits.
    static DaoVariant FromInt64(std::int64_t v);
    static DaoVariant Null() { return {}; }

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsNumeric() const;

    // Conversions: Null gives 0 / empty; text is parsed in the C locale.
    bool AsBool() const;  // true when non-zero
    std::int64_t AsInt64() const;
    std::int32_t AsLong() const { return static_cast<std::int32_t>(AsInt64()); }
    std::int16_t AsShort() const { return static_cast<std::int16_t>(AsInt64()); }
    std::uint8_t AsByte() const { return static_cast<std::uint8_t>(AsInt64()); }
    double AsDouble() const;
    float AsSingle() const { return static_cast<float>(AsDouble()); }
    DaoDate AsDate() const { return DaoDate{AsDouble()}; }
    std::string AsString() const;
    std::vector<std::uint8_t> AsBinary() const { return std::vector<std::uint8_t>(s_.begin(), s_.end()); }

    // Same kind class and value (numbers compare by value, text exactly).
    bool operator==(const DaoVariant& o) const;

    // Storage helpers for the layer.
    std::int64_t RawInt() const { return i_; }
    double RawDouble() const { return d_; }
    const std::string& RawText() const { return s_; }   // text, or the bytes of a binary value

private:
    Kind kind_ = Kind::Null;
    union {
        std::int64_t i_ = 0;
        double d_;
    };
    std::string s_;
};

}  // namespace fenrik::dao
