#pragma once
// The GapProperties table behind the gap list: one row per gap with its kind and its gas
// properties at 0 C and 101325 Pa (a vacuum gap: its conductance).
namespace fenrik::dao {
class DaoDatabase;
}

// Rebuilds the table of db (the main database when null).
void RebuildGapPropertiesTable(fenrik::dao::DaoDatabase* db = nullptr);
