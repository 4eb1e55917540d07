/*
 * Binds a screen's hole geometry to its table row and turns the material values of one band into
 * four directional matrices. A calculation refuses unknown hole types, sets up the arrays of the
 * call, traces the inputs and calls Perforated. Afterwards it traces the results, stores the
 * infrared values in the record and copies the arrays into the caller's matrices. The infrared
 * values are members that the next band replaces, so a caller reads them before it calculates
 * again.
 */
#include "shading/PerforatedScreenRS.h"

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/plyvex/Plyvex.h"
#include "shading/ShadeDeviceCall.h"
#include "shading/ShadeDeviceCommon.h"
#include "shading/ShadeDeviceTrace.h"
#include "base/Utilities.h"

using fenrik::dao::DaoFieldExchange;

// The count matches the nine DFX calls in DoFieldExchange; a column added there needs it raised as
// well.
CPerforatedScreenRS::CPerforatedScreenRS(fenrik::dao::DaoDatabase* db) : CShadeDeviceRS(db, "PerforatedScreens") { m_nFields = 9; }

void CPerforatedScreenRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  // m_ID and the three infrared results are members of the base class, which binds no columns
  // itself, so each device table has to bind them here.
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "Type", m_Type);
  DFX_Single(pFX, "DimX", m_DimX);
  DFX_Single(pFX, "DimY", m_DimY);
  DFX_Single(pFX, "SpacingX", m_SpacingX);
  DFX_Single(pFX, "SpacingY", m_SpacingY);
  DFX_Single(pFX, "Tir", m_Tir);
  DFX_Single(pFX, "E1", m_E1);
  DFX_Single(pFX, "E2", m_E2);
}

int CPerforatedScreenRS::CalcWavelengthProperties(const AngleBasis& basis, std::int32_t materialID, double tSolar,
                                                  double rFront, double rBack, double eFront, double eBack,
                                                  double tIR, double thickness, DenseMatrix& Tf, DenseMatrix& Tb,
                                                  DenseMatrix& Rf, DenseMatrix& Rb, bool reuseViewFactors,
                                                  float* unusedTilt) {
  (void)unusedTilt;
  // An unknown hole geometry is refused in every mode (it must not pass as a rectangle).
  if (m_Type < 0 || m_Type > 2) {
    // This return comes before anything is allocated or stored, so the caller's matrices and the
    // record's infrared values stay as they were.
    ShowMessage("Type = " + std::to_string(m_Type) + " is not supported");
    return -1;
  }
  // The buffer is kept for the record's life but not handed to the library; its mode is traced.
  int viewFactorMode = reuseViewFactors ? 2 : 1;
  if (!m_hViewFactors) {
    // A record's first call has no earlier view factors, so the mode falls back to 1 even when the
    // caller asked for reuse.
    m_hViewFactors = createvfbuffer();
    viewFactorMode = 1;
  }
  // Holds the n x n result arrays, n being the patch total of the basis; the library writes
  // through their pointers, so the object must live until Fill has copied them.
  fenrik::shading::ShadeDeviceCall call(basis);
  // A square hole has one side, DimX; DimY is a rectangle's other side.
  const float dimY = m_Type == 1 ? m_DimX : m_DimY;
  // Every positive setting becomes 1: a setting of 2 is passed as 1, while the trace prints the 2.
  const int infraredFlag = thePreferences.VenetianFIRCalcMethod > 0 ? 1 : 0;
  const std::string folder = thePreferences.DebugMode ? RunningProgram().GetDebugFolder() : std::string();
  const std::string system = fenrik::shading::CalcSystemName();
  // One flag for all perforated records of the process, so a second screen's trace is appended to
  // the first one's.
  static bool firstTrace = true;
  fenrik::shading::ShadeDeviceTrace trace("PerforatedScreenCall.txt", firstTrace);
  if (trace.IsOpen()) {
    static const char* const kShapes[3] = {"Circle", "Square", "Rectangle"};
    trace.Printf("Calling Perforated: %s\n", GetTimeStampText().c_str());
    trace.Printf("IG ID=%ld\n", static_cast<long>(fenrik::shading::CalcSystemID()));
    trace.Printf("SD ID=%ld\n", static_cast<long>(m_ID));
    // The type is a valid index into the three names because other values have already returned.
    trace.Printf("Type = %s\nDimension X=%f\nDimension Y=%f\nSpacing X=%f\nSpacing Y=%f", kShapes[m_Type],
                 static_cast<double>(m_DimX), static_cast<double>(dimY), static_cast<double>(m_SpacingX),
                 static_cast<double>(m_SpacingY));
    trace.Printf("\nMaterial ID=%ld", static_cast<long>(materialID));
    trace.Printf("\nEin=%f", eBack);
    trace.Printf("\nEout=%f", eFront);
    trace.Printf("\nTir=%f", tIR);
    trace.Printf("\nThickness=%f", thickness);
    trace.Printf("\nSOLCalcMethod=%d", thePreferences.VenetianSOLCalcMethod);
    trace.Printf("\nFIRCalcMethod=%d", thePreferences.VenetianFIRCalcMethod);
    trace.Printf("\nDebug=%d", thePreferences.DebugMode ? 1 : 0);
    trace.Printf("\nVFmode=%d", viewFactorMode);
    trace.Printf("\nThetas=%d\n", basis.ringCount);
    trace.Printf("\nthetas ");
    trace.WriteRings(basis, call.phis.data());
  }
  // The library takes lengths in metres.
  const int result = Perforated(
      m_Type == 0 ? 0 : 1, m_SpacingX / 1000.0, m_SpacingY / 1000.0, thickness / 1000.0, m_DimX / 1000.0,
      dimY / 1000.0, rFront, rBack, tSolar, eFront, eBack, tIR, basis.ringCount, basis.patchCounts.data(),
      basis.thetas.data(), call.phis.data(), call.tf.data(), call.rf.data(), call.tb.data(), call.rb.data(),
      &call.tirFront, &call.emisFront, &call.tirBack, &call.emisBack, 0, 0, 0, 0, 0, 0, 0, 0,
      thePreferences.VenetianSOLCalcMethod, infraredFlag, 0, 0, thePreferences.DebugMode ? 1 : 0, folder.c_str(),
      system.c_str(), fenrik::shading::CalcSystemID(), m_ID);
  // These steps run whatever the library returned, so a caller tests the result before it uses the
  // matrices.
  trace.WriteResults(call);
  StoreInfraredResults(call);
  call.Fill(Tf, Tb, Rf, Rb);
  fenrik::shading::DumpDeviceMatrices("Venetian ", Tf, Tb, Rf, Rb);
  return result;
}
