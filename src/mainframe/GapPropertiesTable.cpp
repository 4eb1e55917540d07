#include "mainframe/GapPropertiesTable.h"

#include "base/Utilities.h"
#include "database/F5Database.h"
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

// A row as GapPropertiesRows gives it, with the gap's name first.
using NamedRow = std::pair<std::string, std::vector<DaoVariant>>;

bool SameValues(const std::vector<DaoVariant>& a, const std::vector<DaoVariant>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].IsNull() != b[i].IsNull() || a[i].AsString() != b[i].AsString()) return false;
  return true;
}
// What the gaps give and what the table holds, by gap ID.
// rows: what GapPropertiesRows gives, when read already.
void ReadBoth(fenrik::dao::DaoDatabase* db, std::map<std::int32_t, NamedRow>& wanted,
              std::map<std::int32_t, NamedRow>& stored,
              const std::map<std::int32_t, std::vector<DaoVariant>>* given = nullptr) {
  {
    const auto rows = given ? *given : GapPropertiesRows(db);
    CGapRS gaps(db);
    gaps.Open();
    for (; !gaps.IsEOF(); gaps.MoveNext())
      if (const auto it = rows.find(gaps.m_ID); it != rows.end()) wanted[gaps.m_ID] = {gaps.m_Name, it->second};
  }
  {
    CGapPropertiesRS props(db);
    props.Open();
    for (; !props.IsEOF(); props.MoveNext()) {
      const auto value = [&](void* field, float v) { return props.IsFieldNull(field) ? DaoVariant() : DaoVariant(v); };
      stored[props.m_ID] = {props.m_Name,
                            {DaoVariant(props.m_Type), value(&props.m_Conductivity, props.m_Conductivity),
                             value(&props.m_Viscosity, props.m_Viscosity), value(&props.m_Cp, props.m_Cp),
                             value(&props.m_Density, props.m_Density), value(&props.m_Prandtl, props.m_Prandtl),
                             value(&props.m_Conductance, props.m_Conductance)}};
    }
  }
}

bool SameRow(const std::map<std::int32_t, NamedRow>& rows, std::int32_t id, const NamedRow& row) {
  const auto it = rows.find(id);
  return it != rows.end() && it->second.first == row.first && SameValues(it->second.second, row.second);
}

fenrik::dao::DaoDatabase& Target(fenrik::dao::DaoDatabase* db) {
  return db ? *db : static_cast<fenrik::dao::DaoDatabase&>(GetMainDatabase());
}

}  // namespace

bool GapPropertiesTableIsCurrent(fenrik::dao::DaoDatabase* db) { return GapPropertiesTableIsCurrent(db, GapPropertiesRows(db)); }

bool GapPropertiesTableIsCurrent(fenrik::dao::DaoDatabase* db,
                                 const std::map<std::int32_t, std::vector<fenrik::dao::DaoVariant>>& rows) {
  // A library without the table holds none of its rows.
  if (!Target(db).HasTable("GapProperties")) return false;
  std::map<std::int32_t, NamedRow> wanted, stored;
  ReadBoth(db, wanted, stored, &rows);
  if (wanted.size() != stored.size()) return false;
  for (const auto& [id, row] : wanted)
    if (!SameRow(stored, id, row)) return false;
  return true;
}

void RebuildGapPropertiesTable(fenrik::dao::DaoDatabase* db) {
  // Only the rows that differ from what the gaps give are written: a command that changed one
  // gap writes its row (and those of the mixtures made of it), a table that holds what the gaps
  // give already is left as it is.
  fenrik::dao::DaoDatabase& target = Target(db);
  // A library without the table (an older or a trimmed one) has no rows to bring up to date.
  if (!target.HasTable("GapProperties")) return;
  std::map<std::int32_t, NamedRow> wanted, stored;
  ReadBoth(db, wanted, stored);
  for (const auto& [id, row] : stored) {
    if (!SameRow(wanted, id, row))
      target.Execute("DELETE FROM GapProperties WHERE ID = " + std::to_string(id), fenrik::dao::dbFailOnError);
  }
  CGapPropertiesRS props(db);
  props.Open();
  for (const auto& [id, row] : wanted) {
    if (SameRow(stored, id, row)) continue;
    const std::vector<DaoVariant>& v = row.second;
    props.AddNew();
    props.m_ID = id;
    props.m_Name = row.first;
    props.m_Type = v[0].AsString();
    float* const fields[] = {&props.m_Conductivity, &props.m_Viscosity, &props.m_Cp, &props.m_Density,
                             &props.m_Prandtl, &props.m_Conductance};
    for (std::size_t i = 0; i < 6; ++i) {
      if (v[i + 1].IsNull()) {
        props.SetFieldNull(fields[i]);
      } else {
        *fields[i] = static_cast<float>(v[i + 1].AsDouble());
      }
    }
    props.Update();
  }
}
