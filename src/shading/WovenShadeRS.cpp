#include "shading/WovenShadeRS.h"

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/plyvex/Plyvex.h"
#include "shading/ShadeDeviceCall.h"
#include "shading/ShadeDeviceCommon.h"
#include "shading/ShadingMaterialRS.h"

using fenrik::dao::DaoFieldExchange;

CWovenShadeRS::CWovenShadeRS(fenrik::dao::DaoDatabase* db) : CShadeDeviceRS(db, "WovenShades") { m_nFields = 7; }

void CWovenShadeRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Single(pFX, "ThreadDiameter", m_ThreadDiameter);
  DFX_Single(pFX, "ThreadSpacing", m_ThreadSpacing);
  DFX_Single(pFX, "ShadeThickness", m_ShadeThickness);
  DFX_Single(pFX, "Tir", m_Tir);
  DFX_Single(pFX, "E1", m_E1);
  DFX_Single(pFX, "E2", m_E2);
}

const CWovenShadeRS::MaterialValues& CWovenShadeRS::Material(std::int32_t materialID) {
  if (m_material && m_material->id == materialID) return *m_material;
  MaterialValues values;
  values.id = materialID;
  try {
    CShadingMaterialRS material(m_pDatabase);
    material.Open(fenrik::dao::dbOpenDynaset, material.GetDefaultSQL(false));
    if (material.FindID(materialID)) {
      values.tSolar = material.m_Tsol;
      values.tIR = material.m_Tir;
    }
    material.Close();
  } catch (const fenrik::dao::DaoException&) {
  }
  m_material = values;
  return *m_material;
}

int CWovenShadeRS::CalcWavelengthProperties(const AngleBasis& basis, std::int32_t materialID, double rFront,
                                            double rBack, double eFront, double eBack, DenseMatrix& Tf,
                                            DenseMatrix& Tb, DenseMatrix& Rf, DenseMatrix& Rb) {
  fenrik::shading::ShadeDeviceCall call(basis);
  const double tSolar = Material(materialID).tSolar, tIR = Material(materialID).tIR;
  const bool infrared = thePreferences.VenetianFIRCalcMethod >= 1;
  const std::string folder = thePreferences.DebugMode ? RunningProgram().GetDebugFolder() : std::string();
  const std::string system = fenrik::shading::CalcSystemName();
  // The library takes lengths in metres.
  const int result = wovenshade(
      m_ThreadDiameter * 0.001, m_ThreadSpacing * 0.001, tSolar, rFront, rBack, tIR, eFront, eBack, basis.ringCount,
      basis.patchCounts.data(), basis.thetas.data(), call.phis.data(), call.tf.data(), call.rf.data(), call.tb.data(),
      call.rb.data(), &call.tirFront, &call.emisFront, &call.tirBack, &call.emisBack, 0, 0, 0, 0, 0, 0, 0, 0,
      infrared ? 1 : 0, 0, 0, thePreferences.DebugMode ? 1 : 0, folder.c_str(), system.c_str(),
      fenrik::shading::CalcSystemID(), m_ID);
  if (infrared) {
    StoreInfraredResults(call);
  }
  call.Fill(Tf, Tb, Rf, Rb);
  return result;
}
