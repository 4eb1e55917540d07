#pragma once
// The GapProperties table behind the gap list: one row per gap with its kind and its gas
// properties at 0 C and 101325 Pa (a vacuum gap: its conductance).
#include <cstdint>
#include <map>
#include <vector>

#include "platform/dao/DaoVariant.h"

namespace fenrik::dao {
class DaoDatabase;
}

// Brings the table of db (the main database when null) to what its gaps give, writing only the
// rows that differ. Every command that writes a gap (or a gas a mixture is made of) calls it in
// its own transaction; showing a list never does. A library without the table is left as it is.
void RebuildGapPropertiesTable(fenrik::dao::DaoDatabase* db = nullptr);
// Whether the table holds what the gaps give, row for row (false when there is no table); rows:
// what GapPropertiesRows gives, read already.
bool GapPropertiesTableIsCurrent(fenrik::dao::DaoDatabase* db = nullptr);
bool GapPropertiesTableIsCurrent(fenrik::dao::DaoDatabase* db,
                                 const std::map<std::int32_t, std::vector<fenrik::dao::DaoVariant>>& rows);

// The rows the table would hold, by gap ID, read from the gaps without writing anything: Type,
// Conductivity, Viscosity, Cp, Density, Prandtl and Conductance, a value that does not apply
// Null. The gap list of a library that cannot be written shows these.
std::map<std::int32_t, std::vector<fenrik::dao::DaoVariant>> GapPropertiesRows(fenrik::dao::DaoDatabase* db = nullptr);
