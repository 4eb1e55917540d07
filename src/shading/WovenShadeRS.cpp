/*
 * Holds the thread geometry of a woven shade and computes its directional optical matrices with
 * the shade-optics library. CalcOpticalMatrices reads the thread material's reflectances and
 * emissivities, then calls CalcWavelengthProperties for the solar band and, if that succeeds, for
 * the visible one. The transmittances take another path: CalcWavelengthProperties gets them from
 * Material, which keeps the last material read in m_material. CalcOpticalMatrices clears that
 * cache before its first band, so each calculation reads the row afresh and its second band does
 * not.
 */
#include "shading/WovenShadeRS.h"

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/plyvex/Plyvex.h"
#include "shading/ShadeDeviceCall.h"
#include "shading/ShadeDeviceCommon.h"
#include "shading/ShadeDeviceTrace.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingMaterialRS.h"
#include "base/Utilities.h"
#include "glzsys/bsdf/AngularDataCsv.h"

using fenrik::dao::DaoFieldExchange;

// Seven matches the number of DFX calls in DoFieldExchange and has to change with them.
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
  // One material is cached, keyed by its ID; asking for another replaces it. The returned
  // reference points into m_material, so it must not be kept across a reset or a call with a
  // different ID.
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
  // The values are cached even when the row was not found or the read threw. Both transmittances
  // are then 0, and the database is not asked again for this ID until the cache is reset.
  m_material = values;
  return *m_material;
}

int CWovenShadeRS::CalcWavelengthProperties(const AngleBasis& basis, std::int32_t materialID, double rFront,
                                            double rBack, double eFront, double eBack, DenseMatrix& Tf,
                                            DenseMatrix& Tb, DenseMatrix& Rf, DenseMatrix& Rb) {
  fenrik::shading::ShadeDeviceCall call(basis);
  const double tSolar = Material(materialID).tSolar, tIR = Material(materialID).tIR;
  // This flag decides both whether the library is asked for the infrared part and whether its
  // results are stored afterwards, so the two cannot disagree. Method 0 counts as off here.
  const bool infrared = thePreferences.VenetianFIRCalcMethod >= 1;
  const std::string folder = thePreferences.DebugMode ? RunningProgram().GetDebugFolder() : std::string();
  const std::string system = fenrik::shading::CalcSystemName();
  static bool firstTrace = true;
  fenrik::shading::ShadeDeviceTrace trace("wovenShadeCall.txt", firstTrace);
  if (trace.IsOpen()) {
    trace.Printf("Calling wovenShade: %s\n", GetTimeStampText().c_str());
    trace.Printf("IG ID=%ld\n", static_cast<long>(fenrik::shading::CalcSystemID()));
    trace.Printf("SD ID=%ld\n", static_cast<long>(m_ID));
    // Lengths are traced in metres, as the library receives them: a 2 mm thread prints as
    // 0.002000.
    trace.Printf("threadThicknss=%f\nthreadSpacing=%f\nthreadFrontReflectance=%f\nthreadBackReflectance=%f",
                 m_ThreadDiameter * 0.001, m_ThreadSpacing * 0.001, rFront, rBack);
    trace.Printf("\nMaterial ID=%ld", static_cast<long>(materialID));
    trace.Printf("\nFrontEmis=%f\nBackEmis=%f", eFront, eBack);
    trace.Printf("\nSOLCalcMethod=%d", thePreferences.VenetianSOLCalcMethod);
    trace.Printf("\nFIRCalcMethod=%d", thePreferences.VenetianFIRCalcMethod);
    trace.Printf("\nDebug=%d", thePreferences.DebugMode ? 1 : 0);
    trace.Printf("\nThetas=%d\n", basis.ringCount);
    trace.Printf("\nthetas ");
    trace.WriteRings(basis, call.phis.data());
  }
  // The library takes lengths in metres.
  const int result = wovenshade(
      m_ThreadDiameter * 0.001, m_ThreadSpacing * 0.001, tSolar, rFront, rBack, tIR, eFront, eBack, basis.ringCount,
      basis.patchCounts.data(), basis.thetas.data(), call.phis.data(), call.tf.data(), call.rf.data(), call.tb.data(),
      call.rb.data(), &call.tirFront, &call.emisFront, &call.tirBack, &call.emisBack, 0, 0, 0, 0, 0, 0, 0, 0,
      infrared ? 1 : 0, 0, 0, thePreferences.DebugMode ? 1 : 0, folder.c_str(), system.c_str(),
      fenrik::shading::CalcSystemID(), m_ID);
  trace.WriteResults(call);
  if (infrared) {
    StoreInfraredResults(call);
  }
  // The matrices are filled even when the library reports a failure, so a caller has to look at
  // the returned result before relying on them.
  call.Fill(Tf, Tb, Rf, Rb);
  fenrik::shading::DumpDeviceMatrices("WovenShade ", Tf, Tb, Rf, Rb);
  return result;
}

int CWovenShadeRS::CalcOpticalMatrices(const AngleBasis& basis, const CShadingLayerRS& layer, double* outTb,
                                       double* outRf, double* outRb, const std::string& csvPath) {
  CShadingMaterialRS material(m_pDatabase);
  try {
    // The unfiltered query also reaches materials whose ID is zero or negative.
    material.Open(fenrik::dao::dbOpenDynaset, material.GetDefaultSQL(false));
    material.FindID(layer.m_ShadeMaterialID);
  } catch (const fenrik::dao::DaoException&) {
  }
  // The thread material may have changed since the last calculation of this record.
  m_material.reset();
  const int n = basis.patchTotal;
  BsdfMatrixSet m;
  for (DenseMatrix* matrix : {&m.Tf, &m.Tb, &m.Rf, &m.Rb}) matrix->Resize(n, n);
  struct Band {
    double rFront, rBack;
    const char* title;
  };
  // Side 1 is passed as the front and side 2 as the back. Only the reflectances are listed, since
  // the transmittances are looked up by material ID inside CalcWavelengthProperties.
  const Band bands[2] = {{material.m_Rsol1, material.m_Rsol2, "Woven Shade Solar"},
                         {material.m_Rvis1, material.m_Rvis2, "Woven Shade Visible"}};
  int result = 0;
  for (int band = 0; band < 2; ++band) {
    const Band& b = bands[band];
    // The line naming the layer is written once, ahead of the solar matrices; the visible band
    // only adds its own block.
    if (band == 0 && !csvPath.empty())
      fenrik::shading::WriteDeviceMatrixCsvHeader(csvPath, m_ID, "Shading system", layer.m_Name, layer.m_Comment);
    result = CalcWavelengthProperties(basis, layer.m_ShadeMaterialID, b.rFront, b.rBack, material.m_emis1,
                                      material.m_emis2, m.Tf, m.Tb, m.Rf, m.Rb);
    AppendAngularDataCsvMatrices(csvPath, b.title, m, false);
    // Both bands share the matrices in m, so the solar elements are taken before the visible band
    // overwrites them.
    if (band == 0) {
      if (outTb) *outTb = m.Tb[0][0];
      if (outRf) *outRf = m.Rf[0][0];
      if (outRb) *outRb = m.Rb[0][0];
    }
    // The test comes after the output steps: if the solar band returns 3, its matrices are already
    // handed on, the visible band is not run and 3 is returned.
    if (result != 0) break;
  }
  // Open may have thrown above, so the recordset is not necessarily open here.
  if (material.IsOpen()) material.Close();
  return result;
}
