#include "mainframe/GapPropertiesTable.h"

#include "base/Utilities.h"
#include "libraries/GapRS.h"
#include "libraries/GasProperties.h"

void RebuildGapPropertiesTable(fenrik::dao::DaoDatabase* db) {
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
