#include "mainframe/GapPropertiesTable.h"

#include "base/Utilities.h"
#include "libraries/GapRS.h"
#include "libraries/GasProperties.h"

using fenrik::dao::DaoVariant;

std::map<std::int32_t, std::vector<DaoVariant>> GapPropertiesRows(fenrik::dao::DaoDatabase* db) {
  std::map<std::int32_t, std::vector<DaoVariant>> rows;
  CGapRS gaps(db);
  gaps.Open();
  for (; !gaps.IsEOF(); gaps.MoveNext()) {
    std::vector<DaoVariant> row(7);
    row[0] = DaoVariant(LoadResString(gaps.m_nGasses > 0 ? 193 : 194));
    if (gaps.m_Vacuum) {
      row[6] = DaoVariant(
          static_cast<float>(CalcVacuumConductance(gaps.m_MolecularWeight, gaps.m_Pressure, gaps.m_SpecificHeatRatio)));
    } else {
      float conductivity = 0, viscosity = 0, density = 0, cp = 0, prandtl = 0;
      gaps.CalcStandardProperties(conductivity, viscosity, density, cp, prandtl);
      row[1] = DaoVariant(conductivity);
      row[2] = DaoVariant(viscosity);
      row[3] = DaoVariant(cp);
      row[4] = DaoVariant(density);
      row[5] = DaoVariant(prandtl);
    }
    rows[gaps.m_ID] = std::move(row);
  }
  return rows;
}

namespace {

// The stored table as the rows GapPropertiesRows gives, with the names.
bool StoredRowsAre(fenrik::dao::DaoDatabase* db, const std::map<std::int32_t, std::vector<DaoVariant>>& wanted) {
  CGapPropertiesRS props(db);
  props.Open();
  CGapRS gaps(db);
  gaps.Open();
  std::map<std::int32_t, std::string> names;
  for (; !gaps.IsEOF(); gaps.MoveNext()) names[gaps.m_ID] = gaps.m_Name;
  std::size_t count = 0;
  for (; !props.IsEOF(); props.MoveNext(), ++count) {
    const auto it = wanted.find(props.m_ID);
    if (it == wanted.end() || names[props.m_ID] != props.m_Name) return false;
    const auto value = [&](void* field, float v) { return props.IsFieldNull(field) ? DaoVariant() : DaoVariant(v); };
    const std::vector<DaoVariant> stored = {
        DaoVariant(props.m_Type), value(&props.m_Conductivity, props.m_Conductivity),
        value(&props.m_Viscosity, props.m_Viscosity), value(&props.m_Cp, props.m_Cp),
        value(&props.m_Density, props.m_Density), value(&props.m_Prandtl, props.m_Prandtl),
        value(&props.m_Conductance, props.m_Conductance)};
    for (std::size_t i = 0; i < stored.size(); ++i)
      if (stored[i].IsNull() != it->second[i].IsNull() || stored[i].AsString() != it->second[i].AsString()) return false;
  }
  return count == wanted.size();
}

}  // namespace

void RebuildGapPropertiesTable(fenrik::dao::DaoDatabase* db) {
  // A table that holds what the gaps give already is left as it is: showing the list writes
  // nothing then.
  if (StoredRowsAre(db, GapPropertiesRows(db))) return;
  CGapPropertiesRS props(db);
  props.Open();
  props.DeleteAllRecords();
  CGapRS gaps(db);
  gaps.Open();
  for (; !gaps.IsEOF(); gaps.MoveNext()) {
    props.AddNew();
    props.m_ID = gaps.m_ID;
    props.m_Name = gaps.m_Name;
    props.m_Type = LoadResString(gaps.m_nGasses > 0 ? 193 : 194);
    if (gaps.m_Vacuum) {
      props.SetFieldNull(&props.m_Conductivity);
      props.SetFieldNull(&props.m_Viscosity);
      props.SetFieldNull(&props.m_Cp);
      props.SetFieldNull(&props.m_Density);
      props.SetFieldNull(&props.m_Prandtl);
      props.m_Conductance =
          static_cast<float>(CalcVacuumConductance(gaps.m_MolecularWeight, gaps.m_Pressure, gaps.m_SpecificHeatRatio));
    } else {
      gaps.CalcStandardProperties(props.m_Conductivity, props.m_Viscosity, props.m_Density, props.m_Cp,
                                  props.m_Prandtl);
      props.SetFieldNull(&props.m_Conductance);
    }
    props.Update();
  }
}
