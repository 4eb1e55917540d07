/*
 * Loads the frame-edge and divider-edge correlations from the database into the calculation model,
 * and keeps the GapProperties table in step with the gap records it is derived from.
 * LoadEdgeCorrelationTables does both; the two steps pass no data to each other.
 */
#include "glzsys/engine/EdgeCorrelationTables.h"

#include <algorithm>
#include <vector>

#include "base/Utilities.h"
#include "database/F5Database.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GapRS.h"

namespace {

// N is deduced from the target array, so the size passed on always matches the field.
template <std::size_t N>
void CopyName(std::array<char16_t, N>& out, const std::string& name) {
  CopyToWideBuffer(out.data(), N, name);
}

// The member order matters: the stored rows are built by position, with cp before rho, while
// CalcStandardProperties takes rho first. The comparison is exact, floats included.
struct GapPropertiesRow {
  std::int32_t id = 0;
  std::string name, type;
  float k = 0, mu = 0, cp = 0, rho = 0, pr = 0;
  bool operator==(const GapPropertiesRow&) const = default;
};

}  // namespace

// Computes the rows the table should have, compares them with those it holds, and rewrites it only
// when they differ.
void RebuildGapProperties(CF5Database& db) {
  std::vector<GapPropertiesRow> wanted;
  {
    CGapRS gaps(&db);
    gaps.Open(fenrik::dao::dbOpenDynaset, gaps.GetDefaultSQL(false));  // every record, the template row too
    for (; !gaps.IsEOF(); gaps.MoveNext()) {
      GapPropertiesRow row;
      row.id = gaps.m_ID;
      row.name = gaps.m_Name;
      row.type = LoadResString(gaps.m_nGasses < 1 ? 194 : 193);
      gaps.CalcStandardProperties(row.k, row.mu, row.rho, row.cp, row.pr);
      wanted.push_back(row);
    }
  }
  // The vectors are compared position by position and the stored rows are read by ID, so both need
  // the same order.
  std::sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  std::vector<GapPropertiesRow> present;
  {
    CGapPropertiesRS props(&db);
    props.Open(fenrik::dao::dbOpenDynaset, "Select * from GapProperties order by ID");
    for (; !props.IsEOF(); props.MoveNext())
      present.push_back({props.m_ID, props.m_Name, props.m_Type, props.m_Conductivity, props.m_Viscosity, props.m_Cp,
                         props.m_Density, props.m_Prandtl});
  }
  if (present == wanted) return;
  // The whole table is replaced, since the wanted list already holds a row for each gap record.
  db.Execute("DELETE FROM GapProperties");
  CGapPropertiesRS props(&db);
  props.Open();
  for (const GapPropertiesRow& row : wanted) {
    props.AddNew();
    props.m_ID = row.id;
    props.m_Name = row.name;
    props.m_Type = row.type;
    props.m_Conductivity = row.k;
    props.m_Viscosity = row.mu;
    props.m_Cp = row.cp;
    props.m_Density = row.rho;
    props.m_Prandtl = row.pr;
    props.Update();
  }
}

void ReadEdgeCorrelationTables(CF5Database& db) {
  F4Model& model = TheF4Model();
  // Emptied first so that a repeated load does not append the same records again.
  model.FrameEdges.clear();
  {
    CFrameEdgeRS rs(&db);
    rs.Open();
    for (; !rs.IsEOF(); rs.MoveNext()) {
      F4FrameEdgeRecord e;
      e.ID = rs.m_ID;
      CopyName(e.Name, rs.m_Name);
      e.Coefficient = {rs.m_Coefficient1, rs.m_Coefficient2, rs.m_Coefficient3, rs.m_Coefficient4, rs.m_Coefficient5};
      model.FrameEdges.push_back(e);
    }
  }
  model.DividerEdges.clear();
  {
    CDividerEdgeRS rs(&db);
    rs.Open();
    for (; !rs.IsEOF(); rs.MoveNext()) {
      F4DividerEdgeRecord e;
      e.EdgeCorrelation = rs.m_EdgeCorrelation;
      CopyName(e.Name, rs.m_Name);
      e.Type = rs.m_Type;
      e.GapMin = rs.m_GapMin;
      e.GapMax = rs.m_GapMax;
      // Copies nine values, so the model's array must have room for at least nine.
      std::copy(rs.m_Coefficient, rs.m_Coefficient + 9, e.Coefficient.begin());
      model.DividerEdges.push_back(e);
    }
  }
}

void LoadEdgeCorrelationTables(CF5Database& db) {
  ReadEdgeCorrelationTables(db);
  RebuildGapProperties(db);
}
