#pragma once
// The conditions of a library list: per field up to two comparisons joined by "and" or "or".
// The list's WHERE clause is built with a parameter marker for every value the user typed, so
// a value can never change what the statement does, and only fields the list's own query
// returns are named in it.
#include <memory>
#include <string>
#include <vector>

// The comparison texts (index 0: no condition) and the connectors.
extern const char* const theFilterOperators[8];
extern const char* const theFilterOperatorTexts[8];
extern const char* const theFilterConnectors[2];

class CFilter {
 public:
  std::string m_value1, m_value2;
  int m_operator1 = 0, m_operator2 = 0;
  int m_connector = 0;  // 0 and, 1 or
  std::string m_fieldName;
  bool m_textField = false;
};

// A value bound to one parameter marker of the clause.
struct FilterParam {
  bool isText = false;
  std::string text;
  double number = 0;
  bool operator==(const FilterParam&) const = default;
};

class CFilterArray {
 public:
  void SetFilter(const std::string& field, bool textField, const std::string& value1, int operator1,
                 const std::string& value2, int operator2, int connector);
  // The field's item or null; items with neither operator nor value are removed first.
  CFilter* FindFilter(const std::string& field);
  void RemoveFilter(const std::string& field);
  void RemoveAll() { m_items.clear(); }
  int GetSize() const { return static_cast<int>(m_items.size()); }
  const CFilter& GetAt(int i) const { return *m_items[i]; }

  // Appends " where  (...)  and  (...) " to sql, with one "?" per value, and the values to
  // params in marker order. Items whose field is not among fields (compared without case) are
  // left out; so are numeric values that do not read as a number. Nothing when no condition
  // is usable.
  void BuildWhereClause(std::string& sql, std::vector<FilterParam>& params,
                        const std::vector<std::string>& fields) const;

 private:
  std::vector<std::unique_ptr<CFilter>> m_items;
};

// A Jet "like" pattern ("*" any text, "?" one character) in the database engine's form.
std::string LikePatternToSql(const std::string& pattern);
