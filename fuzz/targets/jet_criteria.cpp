// Jet criteria: any text compiled and evaluated on rows of every kind of value.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/JetCriteria.h"

using namespace fenrik::dao;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Gives a column name, in either letter case, its position in the rows below, so the order of
  // names here must match the order of values there; "stamp" gives 3. An unknown name gives -1.
  // Lengths are compared first, which keeps std::equal from reading past the end of the shorter
  // field name.
  const auto resolve = [](const std::string& name) -> int {
    static const char* const fields[] = {"ID", "Name", "Value", "Stamp", "Flag"};
    for (int i = 0; i < 5; ++i)
      if (name.size() == std::char_traits<char>::length(fields[i]) &&
          std::equal(name.begin(), name.end(), fields[i], [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b || std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b)); }))
        return i;
    return -1;
  };
  // One row of ordinary values, one of edge values such as INT64_MIN, an empty string and negative
  // zero, and one of default-constructed values only.
  const std::vector<DaoVariant> rows[] = {
      {DaoVariant::FromInt64(5), DaoVariant(std::string("Clear 6mm")), DaoVariant(1.5), DaoVariant(DaoDate{36526.5}), DaoVariant(true)},
      {DaoVariant::FromInt64(INT64_MIN), DaoVariant(std::string("")), DaoVariant(-0.0), DaoVariant(), DaoVariant(false)},
      {DaoVariant(), DaoVariant(), DaoVariant(), DaoVariant(), DaoVariant()},
  };
  try {
    JetCriteria criteria(fenrik::fuzz::Text(data, size), resolve);
    for (const auto& row : rows) {
      // A row that throws is caught here, so the remaining rows are still tried; text that fails
      // to compile goes to the outer catch.
      try {
        criteria.Matches(row);
      } catch (const DaoException&) {
      }
    }
  } catch (const DaoException&) {
  }
  return 0;
}
