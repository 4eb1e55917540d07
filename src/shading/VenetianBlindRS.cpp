#include "shading/VenetianBlindRS.h"

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/plyvex/Plyvex.h"
#include "shading/ShadeDeviceCall.h"
#include "shading/ShadeDeviceCommon.h"

using fenrik::dao::DaoFieldExchange;

CVenetianBlindRS::CVenetianBlindRS(fenrik::dao::DaoDatabase* db) : CShadeDeviceRS(db, "VenetianBlinds") { m_nFields = 9; }

void CVenetianBlindRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Single(pFX, "SlatWidth", m_SlatWidth);
  DFX_Single(pFX, "SlatSpacing", m_SlatSpacing);
  DFX_Single(pFX, "SlatTilt", m_SlatTilt);
  DFX_Single(pFX, "SlatCurvature", m_SlatCurvature);
  DFX_Single(pFX, "Tir", m_Tir);
  DFX_Single(pFX, "E1", m_E1);
  DFX_Single(pFX, "E2", m_E2);
  DFX_Text(pFX, "TiltChoice", m_TiltChoice, 255);
}

int CVenetianBlindRS::CalcWavelengthProperties(const AngleBasis& basis, std::int32_t materialID, double tSolar,
                                               double rFront, double rBack, double eFront, double eBack, double tIR,
                                               double rotation, DenseMatrix& Tf, DenseMatrix& Tb, DenseMatrix& Rf,
                                               DenseMatrix& Rb, bool reuseViewFactors, float* outTilt) {
  (void)materialID;  // only traced
  fenrik::shading::ShadeDeviceCall call(basis);
  int viewFactorMode = reuseViewFactors ? 2 : 1;
  if (!m_hViewFactors) {
    m_hViewFactors = createvfbuffer();
    viewFactorMode = 1;
  }
  const float tilt = calcSlatTilt(m_SlatWidth, m_SlatSpacing, m_SlatCurvature, m_SlatTilt);
  if (outTilt) *outTilt = tilt;
  const std::string folder = thePreferences.DebugMode ? RunningProgram().GetDebugFolder() : std::string();
  const std::string system = fenrik::shading::CalcSystemName();
  const int result = venetian(
      m_SlatWidth, m_SlatSpacing, tilt, rotation, m_SlatCurvature, thePreferences.VenetianNsegments, rFront, rBack,
      tSolar, eFront, eBack, tIR, basis.ringCount, basis.patchCounts.data(), basis.thetas.data(), call.phis.data(),
      call.tf.data(), call.rf.data(), call.tb.data(), call.rb.data(), &call.tirFront, &call.emisFront, &call.tirBack,
      &call.emisBack, 0, 0, 0, 0, 0, 0, 0, 0, viewFactorMode, thePreferences.VenetianSOLCalcMethod,
      thePreferences.VenetianFIRCalcMethod, 0, 0, m_hViewFactors, thePreferences.DebugMode ? 1 : 0, folder.c_str(),
      system.c_str(), fenrik::shading::CalcSystemID(), m_ID);
  if (thePreferences.VenetianFIRCalcMethod >= 0) {
    StoreInfraredResults(call);
  }
  call.Fill(Tf, Tb, Rf, Rb);
  return result;
}
