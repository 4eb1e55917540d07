/*
 * Holds the slat geometry of a blind and computes its directional transmittance and reflectance
 * matrices with the shade-optics library. ExportOpticalCalc reads the slat material, then runs
 * CalcWavelengthProperties for the solar band and, if that succeeds, for the visible band. The two
 * passes share m_hViewFactors: the first fills the buffer and the second reuses it, which is valid
 * only while the slat geometry stays the same. Results reach the caller through optional output
 * pointers and, when a path is given, a CSV file.
 */
#include "shading/VenetianBlindRS.h"

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/plyvex/Plyvex.h"
#include "shading/ShadeDeviceCall.h"
#include "shading/ShadeDeviceCommon.h"
#include "shading/ShadeDeviceTrace.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingMaterialRS.h"
#include "glzsys/bsdf/AngularDataCsv.h"
#include "platform/dao/DaoException.h"

using fenrik::dao::DaoFieldExchange;

// Nine matches the number of DFX calls in DoFieldExchange and has to change with them.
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
  fenrik::shading::ShadeDeviceCall call(basis);
  // Mode 1 computes the view factors and mode 2 takes them from the buffer. A buffer created just
  // below holds nothing to reuse, so a reuse request then falls back to 1. The new buffer stays in
  // the member for later calls.
  int viewFactorMode = reuseViewFactors ? 2 : 1;
  if (!m_hViewFactors) {
    m_hViewFactors = createvfbuffer();
    viewFactorMode = 1;
  }
  // The library gets this limited tilt, not m_SlatTilt. The caller's copy is set before the
  // library runs, so it is filled even when the calculation fails.
  const float tilt = calcSlatTilt(m_SlatWidth, m_SlatSpacing, m_SlatCurvature, m_SlatTilt);
  if (outTilt) *outTilt = tilt;
  const std::string folder = thePreferences.DebugMode ? RunningProgram().GetDebugFolder() : std::string();
  const std::string system = fenrik::shading::CalcSystemName();
  static bool firstTrace = true;
  fenrik::shading::ShadeDeviceTrace trace("venetianCall.txt", firstTrace);
  if (trace.IsOpen()) {
    // The trace shows the stored tilt; the library receives the tilt limited to the slats.
    trace.Printf("Calling venetian: %s\n", GetTimeStampText().c_str());
    trace.Printf("IG ID=%ld\n", static_cast<long>(fenrik::shading::CalcSystemID()));
    trace.Printf("SD ID=%ld\n", static_cast<long>(m_ID));
    // In this trace "In" is the back side of the slat and "Out" the front, for the reflectances
    // here and the emissivities below.
    trace.Printf(
        "slatWidth=%f\nslatSpacing=%f\nslatTilt=%f\nmaxTilt=%f\nslatCurve=%f\nnSegments=%d\nrSolarIn=%f\nrSolarOut="
        "%f\nTsolar=%f",
        m_SlatWidth / 1000.0, m_SlatSpacing / 1000.0, static_cast<double>(m_SlatTilt),
        static_cast<double>(calcMaxSlatTilt(m_SlatWidth, m_SlatSpacing, m_SlatCurvature)), m_SlatCurvature / 1000.0,
        thePreferences.VenetianNsegments, rBack, rFront, tSolar);
    trace.Printf("\nMaterial ID=%ld", static_cast<long>(materialID));
    trace.Printf("\nEin=%f", eBack);
    trace.Printf("\nEout=%f", eFront);
    trace.Printf("\nTir=%f", tIR);
    trace.Printf("\nRotation=%f", rotation);
    trace.Printf("\nSOLCalcMethod=%d", thePreferences.VenetianSOLCalcMethod);
    trace.Printf("\nFIRCalcMethod=%d", thePreferences.VenetianFIRCalcMethod);
    trace.Printf("\nDebug=%d", thePreferences.DebugMode ? 1 : 0);
    trace.Printf("\nVFmode=%d", viewFactorMode);
    trace.Printf("\nThetas=%d\n", basis.ringCount);
    trace.Printf("\nthetas ");
    trace.WriteRings(basis, call.phis.data());
  }
  // The solar transmittance follows the two reflectances here, and the result buffers go side by
  // side (tf, rf, then tb, rb), unlike the Tf, Tb, Rf, Rb order of Fill below.
  const int result = venetian(
      m_SlatWidth, m_SlatSpacing, tilt, rotation, m_SlatCurvature, thePreferences.VenetianNsegments, rFront, rBack,
      tSolar, eFront, eBack, tIR, basis.ringCount, basis.patchCounts.data(), basis.thetas.data(), call.phis.data(),
      call.tf.data(), call.rf.data(), call.tb.data(), call.rb.data(), &call.tirFront, &call.emisFront, &call.tirBack,
      &call.emisBack, 0, 0, 0, 0, 0, 0, 0, 0, viewFactorMode, thePreferences.VenetianSOLCalcMethod,
      thePreferences.VenetianFIRCalcMethod, 0, 0, m_hViewFactors, thePreferences.DebugMode ? 1 : 0, folder.c_str(),
      system.c_str(), fenrik::shading::CalcSystemID(), m_ID);
  trace.WriteResults(call);
  // A negative method skips storing the infrared results; 0 and above stores them on every call,
  // so once for each band.
  if (thePreferences.VenetianFIRCalcMethod >= 0) {
    StoreInfraredResults(call);
  }
  call.Fill(Tf, Tb, Rf, Rb);
  fenrik::shading::DumpDeviceMatrices("Venetian ", Tf, Tb, Rf, Rb);
  return result;
}

int CVenetianBlindRS::ExportOpticalCalc(const AngleBasis& basis, const CShadingLayerRS& layer, double rotation,
                                        double* outT, double* outRf, double* outRb, const std::string& path,
                                        float* outTilt) {
  CShadingMaterialRS material(m_pDatabase);
  try {
    // Passing false drops the "ID > 0" filter, so a material with a zero or negative ID can be
    // found too.
    material.Open(fenrik::dao::dbOpenDynaset, material.GetDefaultSQL(false));
    material.FindID(layer.m_ShadeMaterialID);
  } catch (const fenrik::dao::DaoException&) {
  }
  const int n = basis.patchTotal;
  BsdfMatrixSet m;
  for (DenseMatrix* matrix : {&m.Tf, &m.Tb, &m.Rf, &m.Rb}) matrix->Resize(n, n);
  // A fresh view-factor buffer: the visible band reuses what the solar band computed.
  if (m_hViewFactors) freevfbuffer(m_hViewFactors);
  m_hViewFactors = createvfbuffer();
  struct Band {
    double t, rFront, rBack;
    const char* title;
  };
  // Side 1 of the material is the front and side 2 the back. Emissivities and Tir are not listed
  // because both bands pass the same ones.
  const Band bands[2] = {{material.m_Tsol, material.m_Rsol1, material.m_Rsol2, "Venetian Solar"},
                         {material.m_Tvis, material.m_Rvis1, material.m_Rvis2, "Venetian Visible"}};
  int result = 0;
  for (int pass = 0; pass < 2; ++pass) {
    const Band& b = bands[pass];
    result = CalcWavelengthProperties(basis, layer.m_ShadeMaterialID, b.t, b.rFront, b.rBack, material.m_emis1,
                                      material.m_emis2, material.m_Tir, rotation, m.Tf, m.Tb, m.Rf, m.Rb, pass > 0,
                                      outTilt);
    if (!path.empty()) {
      if (pass == 0) fenrik::shading::WriteDeviceMatrixCsvHeader(path, m_ID, "Shading system", layer.m_Name, layer.m_Comment);
      AppendAngularDataCsvMatrices(path, b.title, m, false);
    }
    if (pass == 0) {
      // The visible pass writes into the same matrices, so the solar elements have to be copied
      // out during pass 0.
      if (outT) *outT = m.Tf[0][0];
      if (outRf) *outRf = m.Rf[0][0];
      if (outRb) *outRb = m.Rb[0][0];
    }
    // Leaving only here means a failing solar band has already delivered its CSV block and output
    // values; its nonzero result is what the method returns.
    if (result != 0) break;
  }
  freevfbuffer(m_hViewFactors);
  // CalcWavelengthProperties tests this handle to decide whether it needs a new buffer, so a
  // released one must not stay in the member.
  m_hViewFactors = nullptr;
  if (material.IsOpen()) material.Close();
  return result;
}
