#pragma once
// The derived table GapProperties as the database-open step rebuilds it: one row per gap
// record with its kind and its standard properties at 0 degrees C and 101325 Pa.
#include "platform/dao/DaoDatabase.h"

// Empties GapProperties of db (the main database when null) and refills it from Gap; the
// conductance column stays Null.
void RebuildGapProperties(fenrik::dao::DaoDatabase* db = nullptr);
