#pragma once
// The limits of the stored values a calculation reads, one table for the calculations and the
// editors' field checks. A calculation checks each record it reads against it: a Null, a text
// that is not a number, a value that is not finite or one outside its limits refuses the
// record with a message naming the record, the table and the column.
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/DaoRecordset.h"
#include "platform/dao/DaoVariant.h"

struct CalcInputLimit {
  const char* table;
  const char* column;
  double min;
  double max;
  // The lower limit itself is refused (a thickness of 0).
  bool minExcluded;
  // What the user calls the value ("IG Height") and its quantity code (base/Units.h), for the
  // messages that name a value outside the limits in the units shown.
  const char* field = nullptr;
  int quantity = 0;
};

inline constexpr double kNoCalcLimit = std::numeric_limits<double>::infinity();

// The limits of a column (table and column compared without case); nullptr when the table
// holds none for it.
const CalcInputLimit* FindCalcInputLimit(std::string_view table, std::string_view column);

// "between 0 and 1", "greater than 0 and at most 1000", "a finite number": the limits, given
// in the units the reader sees (shownMin and shownMax, the limits converted; pass limit.min and
// limit.max for stored units).
std::string CalcInputRangeText(const CalcInputLimit& limit, double shownMin, double shownMax);

// A limit in the units shown (the current system), to six significant digits, rounded into the
// range (up for the lower limit, down for the upper) so that the number a message names passes.
double CalcInputShownLimit(double stored, int quantity, bool lower);

// The limits in the units shown, with the unit: "greater than 0 and at most 39370 inches".
std::string CalcInputShownRangeText(const CalcInputLimit& limit);

// Whether value passes the column's limits (a value of a column without limits only needs to
// be finite).
bool WithinCalcInputLimit(std::string_view table, std::string_view column, double value);

// "" when the stored value is a finite number within the column's limits; otherwise
// "<record>: the column <column> of the table <table> holds ...; a number is needed." for a value
// that is no number, and "<record>: the <field> is <value>; it must be <range>." for a number
// outside the limits, in the units shown.
std::string CheckCalcInputValue(const std::string& record, std::string_view table, std::string_view column,
                                const fenrik::dao::DaoVariant& value);

// "" when every whole-number field (byte, short, long) of rs's current row holds a whole number
// its type can hold, or Null where the column may be Null; otherwise "<record>: the column
// <column> of the table <table> holds ...; a whole number from ... to ... is needed.".
std::string CheckWholeNumberFields(const fenrik::dao::DaoRecordset& rs, const std::string& record,
                                   std::string_view table);

// CheckWholeNumberFields for every row of every table that holds a record of a kind: "GlzSys" (a
// glazing system's rows in GlzSys, GlassList, GapList and ShadeList), "Window" (Window,
// GlzSysList, FrameList, DividerList) or "Chromogenics" (a glazing product's state rows). Every key
// column of those rows is one of their whole-number columns: a key with a fraction (a state
// 2.25) would be read as another row or missed by every query. "" or the first refusal, naming
// record.
std::string CheckRecordKeyRows(fenrik::dao::DaoDatabase* db, std::string_view kind, long long id,
                               const std::string& record);

// The same for the current row of rs (its whole-number fields first, as
// CheckWholeNumberFields checks them), then for each of columns in turn (an empty list: every
// column the table of limits lists for table); the first refusal's message or "".
std::string CheckCalcInputs(const fenrik::dao::DaoRecordset& rs, const std::string& record, std::string_view table,
                            const std::vector<std::string_view>& columns = {});

// Whether a stored value passes: a number (not Null, text or binary data) within limit (none:
// finite).
bool PassesCalcInputLimit(const fenrik::dao::DaoVariant& value, const CalcInputLimit* limit);

// CheckCalcInputs for row after row of one recordset, its columns' fields and limits found once.
// Check gives for rs's current row what CheckCalcInputs(rs, record(), table, columns) gives,
// asking record() for the name of the record only when a value is refused. The fields and limits
// found are kept by the thread for the sets of the same fields, so that a record's check finds
// them without looking up a name.
class CalcInputRowCheck {
 public:
  CalcInputRowCheck(const fenrik::dao::DaoRecordset& rs, std::string_view table,
                    const std::vector<std::string_view>& columns);
  template <class Record>
  std::string Check(const fenrik::dao::DaoRecordset& rs, const Record& record) const {
    for (const Column& c : found_->columns) {
      const fenrik::dao::DaoVariant value = rs.GetFieldValue(c.field);
      if (!PassesCalcInputLimit(value, c.limit)) return CheckCalcInputValue(record(), found_->table, c.column, value);
    }
    return {};
  }

 private:
  struct Column {
    std::string_view column;  // a name of Found::names
    int field;
    const CalcInputLimit* limit;
  };
  // The columns of a table the set has, for the sets of one field index.
  struct Found {
    std::shared_ptr<const void> fields;  // that index, held so that no other takes its address
    std::string table;
    std::vector<std::string> names;  // the columns asked for
    std::vector<Column> columns;
  };
  static std::shared_ptr<const Found> FindColumns(const fenrik::dao::DaoRecordset& rs, std::string_view table,
                                                  const std::vector<std::string_view>& columns);
  std::shared_ptr<const Found> found_;
};

// "" when value is finite, otherwise "<what> is not a finite number (<value>)."
std::string CheckFiniteResult(const std::string& what, double value);
