/*
 * Converts field values between the kinds a column can hold, and dates between OLE days and the
 * system clock. The kind of a value selects its storage: whole numbers and booleans sit in i_,
 * floating values and dates in d_, text and bytes in s_. Since i_ and d_ share memory, a
 * conversion switches on the kind before it reads either. Numbers are parsed and written without
 * regard to the program's locale, so a decimal comma does not get in.
 */
#include "platform/dao/DaoVariant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace fenrik::dao {

const char* DaoFieldTypeName(DaoFieldType type) {
    switch (type) {
        case DaoFieldType::Boolean: return "Yes/No";
        case DaoFieldType::Byte: return "Byte";
        case DaoFieldType::Integer: return "Integer";
        case DaoFieldType::Long: return "Long";
        case DaoFieldType::Currency: return "Currency";
        case DaoFieldType::Single: return "Single";
        case DaoFieldType::Double: return "Double";
        case DaoFieldType::Date: return "Date";
        case DaoFieldType::Binary: return "Binary";
        case DaoFieldType::Text: return "Text";
        case DaoFieldType::LongBinary: return "Long Binary";
        case DaoFieldType::Memo: return "Memo";
        case DaoFieldType::GUID: return "GUID";
        default: return "Unknown";
    }
}

namespace {
locale_t CLocale() {
    // Made on first use and kept until the program ends, so that formatting a number does not
    // create a locale each time.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}
}  // namespace

double StrtodC(const char* text, char** end) {
    // uselocale changes the calling thread alone, so other threads keep the user's locale; the
    // previous one must be put back before returning.
    const locale_t previous = uselocale(CLocale());
    const double v = std::strtod(text, end);
    uselocale(previous);
    return v;
}

std::string FormatDoubleC(const char* format, double value) {
    char buf[64];
    const locale_t previous = uselocale(CLocale());
    std::snprintf(buf, sizeof buf, format, value);
    uselocale(previous);
    return buf;
}

namespace {
// 1970-01-01 as an OLE date.
constexpr double kUnixEpochOle = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
}  // namespace

DaoDate DaoDate::FromTimePoint(std::chrono::system_clock::time_point tp) {
    using namespace std::chrono;
    const double secs = duration_cast<duration<double>>(tp.time_since_epoch()).count();
    // Noon on 1970-01-02 UTC is 129600 seconds, which gives 25569 + 1.5 = 25570.5.
    return DaoDate{kUnixEpochOle + secs / kSecondsPerDay};
}

std::chrono::system_clock::time_point DaoDate::ToTimePoint() const {
    using namespace std::chrono;
    const double secs = (oleDays - kUnixEpochOle) * kSecondsPerDay;
    // Rounding to milliseconds removes the noise of a day fraction held in a double, which could
    // otherwise turn a whole second into one just below it.
    return system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(std::round(secs * 1000.0) / 1000.0)));
}

DaoVariant DaoVariant::Binary(const void* data, size_t size) {
    DaoVariant r;
    r.kind_ = Kind::Binary;
    r.s_.assign(static_cast<const char*>(data), size);
    return r;
}

DaoVariant DaoVariant::FromInt64(std::int64_t v) {
    DaoVariant r;
    // The kind is Long whatever the size; all 64 bits stay in i_, and AsLong cuts them to 32.
    r.kind_ = Kind::Long;
    r.i_ = v;
    return r;
}

bool DaoVariant::IsNumeric() const {
    switch (kind_) {
        case Kind::Bool: case Kind::Byte: case Kind::Short: case Kind::Long:
        case Kind::Single: case Kind::Double: case Kind::Date:
            return true;
        default:
            return false;
    }
}

bool DaoVariant::AsBool() const {
    switch (kind_) {
        case Kind::Single: case Kind::Double: case Kind::Date: return d_ != 0.0;
        // Text counts by its number: "0" and "abc" are false, "0.5" is true.
        case Kind::Text: return AsDouble() != 0.0;
        default: return i_ != 0;
    }
}

std::int64_t DaoVariant::AsInt64() const {
    switch (kind_) {
        case Kind::Null: case Kind::Binary: return 0;
        case Kind::Single: case Kind::Double: case Kind::Date: return static_cast<std::int64_t>(std::llround(d_));
        case Kind::Text: {
            std::int64_t v = 0;
            const char* b = s_.data();
            const char* e = b + s_.size();
            while (b < e && *b == ' ') ++b;
            auto res = std::from_chars(b, e, v);
            // Text that is no plain whole number goes through the double: "12.5" gives 13 and
            // "12abc" gives 12.
            if (res.ec != std::errc() || res.ptr != e) return static_cast<std::int64_t>(std::llround(AsDouble()));
            return v;
        }
        default: return i_;
    }
}

double DaoVariant::AsDouble() const {
    switch (kind_) {
        case Kind::Null: case Kind::Binary: return 0.0;
        case Kind::Single: case Kind::Double: case Kind::Date: return d_;
        case Kind::Text: {
            double v = 0.0;
            const char* b = s_.data();
            const char* e = b + s_.size();
            while (b < e && *b == ' ') ++b;
            std::from_chars(b, e, v);
            return v;
        }
        default: return static_cast<double>(i_);
    }
}

std::string DaoVariant::AsString() const {
    switch (kind_) {
        case Kind::Null: return {};
        case Kind::Text: return s_;
        case Kind::Binary: return s_;
        // Nine digits are enough to bring back the same float, and the seventeen below the same
        // double.
        case Kind::Single: return FormatDoubleC("%.9g", d_);
        case Kind::Double: case Kind::Date: return FormatDoubleC("%.17g", d_);
        default: return std::to_string(i_);
    }
}

bool DaoVariant::operator==(const DaoVariant& o) const {
    // Two Nulls are equal here, unlike in criteria, where a Null makes a comparison unknown.
    if (IsNull() || o.IsNull()) return IsNull() && o.IsNull();
    if (kind_ == Kind::Text || o.kind_ == Kind::Text) {
        if (kind_ != o.kind_) return false;
        return s_ == o.s_;
    }
    if (kind_ == Kind::Binary || o.kind_ == Kind::Binary) return kind_ == o.kind_ && s_ == o.s_;
    const bool fa = kind_ == Kind::Single || kind_ == Kind::Double || kind_ == Kind::Date;
    const bool fb = o.kind_ == Kind::Single || o.kind_ == Kind::Double || o.kind_ == Kind::Date;
    // Whole numbers are compared as 64-bit integers, as a double cannot tell neighbours beyond
    // 2^53 apart.
    if (!fa && !fb) return i_ == o.i_;
    return AsDouble() == o.AsDouble();
}

}  // namespace fenrik::dao
