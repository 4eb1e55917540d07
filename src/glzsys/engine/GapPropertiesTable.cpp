/*
 * Empties the derived table and writes one row for each gap record, computing the properties as it
 * walks the gap library. Both recordsets work on the same database.
 */
#include "glzsys/engine/GapPropertiesTable.h"

#include <vector>

#include "base/Utilities.h"
#include "libraries/GapRS.h"

void RebuildGapProperties(fenrik::dao::DaoDatabase* db) {
  CGapPropertiesRS table(db);
  table.DeleteAllRecords();
  if (!table.IsOpen()) table.Open();
  CGapRS gap(db);
  gap.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, gap.GetDefaultSQL(false));
  for (; !gap.IsEOF(); gap.MoveNext()) {
    float conductivity = 0, viscosity = 0, density = 0, cp = 0, prandtl = 0;
    gap.CalcStandardProperties(conductivity, viscosity, density, cp, prandtl);
    // AddNew starts the row, so it must come before the assignments; Update stores it.
    table.AddNew();
    table.m_ID = gap.m_ID;
    table.m_Name = gap.m_Name;
    // A gap without gasses takes text 194, one with at least one gas text 193.
    table.m_Type = LoadResString(gap.m_nGasses < 1 ? 194 : 193);
    table.m_Conductivity = conductivity;
    table.m_Viscosity = viscosity;
    table.m_Cp = cp;
    table.m_Density = density;
    table.m_Prandtl = prandtl;
    for (void* f : std::vector<void*>{&table.m_ID, &table.m_Name, &table.m_Type, &table.m_Conductivity,
                                      &table.m_Viscosity, &table.m_Cp, &table.m_Density, &table.m_Prandtl})
      table.MarkFieldDirty(f, false);
    table.Update();
  }
}
