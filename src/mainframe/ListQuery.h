#pragma once
// Reading a library list: the list query with the filter's WHERE clause placed before any
// ORDER BY of the query, run with the filter's values bound to their markers.
#include <string>
#include <vector>

#include "mainframe/FilterArray.h"
#include "platform/dao/DaoVariant.h"

namespace fenrik::dao {
class DaoDatabase;
}

// listSql with where inserted before its trailing ORDER BY (or appended when it has none).
std::string ComposeListSql(const std::string& listSql, const std::string& where);

struct ListQueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<fenrik::dao::DaoVariant>> rows;
};

// The column names of the list query without any filter.
std::vector<std::string> ListQueryColumns(fenrik::dao::DaoDatabase& db, const std::string& listSql);
// Runs the list query with the filter's clause and values; throws DaoException on failure.
ListQueryResult RunListQuery(fenrik::dao::DaoDatabase& db, const std::string& listSql, const CFilterArray& filters);
