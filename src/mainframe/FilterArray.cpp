/*
 * Holds the filters set on a list and turns them into a WHERE clause with bound values. SetFilter
 * keeps one item per field, and BuildWhereClause later reads the items in the order they were
 * added, skipping conditions it cannot use. Operators and connectors are stored as indexes into
 * the text tables, so tables and stored numbers must change together. Field names are matched
 * exactly when an item is set, found or removed, but without case when the clause is built.
 */
#include "mainframe/FilterArray.h"

#include <algorithm>
#include <cctype>

#include "base/Units.h"
#include "platform/dao/JetSqlTranslator.h"

// The text goes between "]" and "?" with nothing added, so the word operator carries its own
// spaces.
const char* const theFilterOperators[8] = {"", "=", "<>", ">", ">=", "<", "<=", " like "};
const char* const theFilterOperatorTexts[8] = {"",          "equal to",  "not equal to",
                                               "greater than", "greater than or equal to",
                                               "less than", "less than or equal to", "like"};
const char* const theFilterConnectors[2] = {" and ", " or "};

namespace {

// The casts are needed because tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Keeps op within 1 to 7, so that it can index theFilterOperators.
bool Usable(int op, const std::string& value) { return op > 0 && op < 8 && !value.empty(); }

}  // namespace

void CFilterArray::SetFilter(const std::string& field, bool textField, const std::string& value1, int operator1,
                             const std::string& value2, int operator2, int connector) {
  // A half-filled filter still passes: operator1 = 1 with an empty value1 and operator2 = 0 with
  // value2 "5" is stored, but yields no condition later.
  if ((operator1 == 0 && operator2 == 0) || (value1.empty() && value2.empty())) {
    RemoveFilter(field);
    return;
  }
  CFilter* item = nullptr;
  for (auto& f : m_items)
    if (f->m_fieldName == field) item = f.get();
  if (!item) {
    m_items.push_back(std::make_unique<CFilter>());
    item = m_items.back().get();
    item->m_fieldName = field;
  }
  item->m_textField = textField;
  item->m_value1 = value1;
  item->m_operator1 = operator1;
  item->m_value2 = value2;
  item->m_operator2 = operator2;
  // Anything but 1 becomes 0, which keeps the index inside theFilterConnectors.
  item->m_connector = connector == 1 ? 1 : 0;
}

CFilter* CFilterArray::FindFilter(const std::string& field) {
  std::erase_if(m_items, [](const std::unique_ptr<CFilter>& f) {
    return f->m_operator1 == 0 && f->m_operator2 == 0 && f->m_value1.empty() && f->m_value2.empty();
  });
  for (auto& f : m_items)
    if (f->m_fieldName == field) return f.get();
  return nullptr;
}

void CFilterArray::RemoveFilter(const std::string& field) {
  std::erase_if(m_items, [&](const std::unique_ptr<CFilter>& f) { return f->m_fieldName == field; });
}

std::string LikePatternToSql(const std::string& pattern) { return fenrik::dao::JetLikeToSqlite(pattern); }

void CFilterArray::BuildWhereClause(std::string& sql, std::vector<FilterParam>& params,
                                    const std::vector<std::string>& fields) const {
  bool first = true;
  for (const auto& item : m_items) {
    const auto known = std::find_if(fields.begin(), fields.end(),
                                    [&](const std::string& f) { return SameName(f, item->m_fieldName); });
    if (known == fields.end()) continue;
    // Each usable condition with its bound value; a number that does not read as one is left out.
    std::vector<std::pair<std::string, FilterParam>> conditions;
    const auto add = [&](int op, const std::string& value) {
      if (!Usable(op, value)) return;
      FilterParam p;
      p.isText = item->m_textField;
      if (p.isText) {
        p.text = op == 7 ? LikePatternToSql(value) : value;
      } else {
        double v = 0;
        if (!ParseNumber(value.c_str(), &v)) return;
        p.number = v;
      }
      // The pattern's own % and _ are escaped with a backslash: only * and ? match.
      conditions.emplace_back("[" + *known + "]" + theFilterOperators[op] + "?" + (op == 7 ? " ESCAPE '\\'" : ""), p);
    };
    add(item->m_operator1, item->m_value1);
    add(item->m_operator2, item->m_value2);
    if (conditions.empty()) continue;
    // Operators 4 and 6 with values 3 and 6 on a numeric field T give " where  ([T]>=? and [T]<=?)
    // ". The parentheses keep an " or " inside its own item.
    std::string text = " (" + conditions[0].first;
    if (conditions.size() == 2) text += theFilterConnectors[item->m_connector] + conditions[1].first;
    text += ") ";
    sql += first ? " where " : " and ";
    sql += text;
    first = false;
    // Markers are matched by position, so values are added in the order of their conditions.
    for (auto& c : conditions) params.push_back(c.second);
  }
}
