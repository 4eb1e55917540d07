/*
 * Builds the front and back transmittance and reflectance matrices of glass that is partly covered
 * by frit, one wavelength at a time. The frit is a specular and a diffuse component added
 * together, then mixed with the bare substrate by coverage. Component values come from spectra
 * that LoadComponentData puts in a table shared by the whole program, or from the component's
 * glass row when no spectrum is loaded. CalcBsdf runs the matrix calculation for a solar and a
 * visible pass and can write both to a CSV file. A separate routine offers to delete a glass
 * record that nothing uses any more.
 */
#include "shading/FrittedGlassRS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "database/FieldSetters.h"
#include "glzsys/bsdf/AngularDataCsv.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/bsdf/LayerMatrices.h"
#include "glzsys/bsdf/MultiLayerBsdf.h"
#include "glzsys/records/F4Records.h"
#include "libraries/GlassRS.h"
#include "libraries/P5GlazingProperties.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "glzsys/GlzSysTexts.h"
#include "shading/ShadeDeviceTrace.h"
#include "shading/ShadingLayerRS.h"

using fenrik::dao::DaoException;

namespace {

// One table for the program, built on first use and indexed by slot, then component. Recordsets
// share it and nothing here locks it, so loading through one recordset changes what the others
// read.
std::array<std::array<FritComponentSpectrum, kFritComponents>, kFritSlots>& Components() {
  static std::array<std::array<FritComponentSpectrum, kFritComponents>, kFritSlots> all;
  return all;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < kFritSlots; }

// The four values of a component from its glass row (kind 0 solar, 1 visible, 3 zeros; other
// kinds leave them). False, after the message, when the row is missing.
bool ValuesFromGlassRow(fenrik::dao::DaoDatabase* db, std::int32_t id, int kind, std::array<double, 4>& v) {
  // A database error and a missing row end the same way: the exception is swallowed and control
  // falls through to the message and the false return.
  try {
    CGlassRS glass(db);
    glass.Open(fenrik::dao::dbOpenDynaset, glass.GetDefaultSQL(false) + " where ID = " + std::to_string(id));
    if (!glass.IsEOF() && glass.FindID(id)) {
      if (kind == 0) v = {glass.m_Tsol, glass.m_Tsol2, glass.m_Rsol1, glass.m_Rsol2};
      else if (kind == 1) v = {glass.m_Tvis, glass.m_Tvis2, glass.m_Rvis1, glass.m_Rvis2};
      else if (kind == 3) v = {0, 0, 0, 0};
      return true;
    }
  } catch (const DaoException&) {
  }
  ShowMessageText("Error: Can't find frit component data");
  return false;
}

// A loaded spectrum wins over the glass row, and kind then plays no part because the values are
// interpolated at x. An invalid slot such as -1 goes straight to the glass row, where kind decides
// and x is ignored.
bool ComponentValues(fenrik::dao::DaoDatabase* db, int slot, int component, std::int32_t id, int kind, double x,
                     std::array<double, 4>& v) {
  if (ValidSlot(slot) && Components()[static_cast<std::size_t>(slot)][static_cast<std::size_t>(component)].loaded) {
    v = FritComponentValues(FritComponent(slot, component), x);
    return true;
  }
  return ValuesFromGlassRow(db, id, kind, v);
}

// The diffuse part does not change with the angle of incidence while the specular part's
// reflectance rises towards grazing incidence: where the two together would send out more
// than arrives (T + R above 1 for an incident patch), the diffuse part of that patch is
// scaled down to what the specular part leaves, so that the layer creates no energy.
void LimitDiffusePart(const AngleBasis& basis, const DenseMatrix& specularT, const DenseMatrix& specularR,
                      DenseMatrix& diffuseT, DenseMatrix& diffuseR) {
  const int n = basis.patchTotal;
  for (int c = 0; c < n; ++c) {
    const double lambda = basis.lambdas[static_cast<std::size_t>(c)];
    // The specular part sits on the diagonal, so one entry of each matrix times the patch's lambda
    // gives its whole share for incident patch c.
    const double specularSum = (specularT[c][c] + specularR[c][c]) * lambda;
    double diffuseSum = 0;
    for (int k = 0; k < n; ++k)
      if (k != c) diffuseSum += (diffuseT[k][c] + diffuseR[k][c]) * basis.lambdas[static_cast<std::size_t>(k)];
    // The second test also keeps the division below from running on a zero sum.
    if (specularSum + diffuseSum <= 1.0 || diffuseSum <= 0.0) continue;
    // With a specular sum of 0.7 and a diffuse sum of 0.5 the scale is 0.3 / 0.5 = 0.6, which
    // brings the total to 1. If the specular part alone reaches 1, the scale is 0 and the diffuse
    // part of this patch vanishes; the specular part is never reduced.
    const double scale = std::max(0.0, 1.0 - specularSum) / diffuseSum;
    for (int k = 0; k < n; ++k) {
      diffuseT[k][c] *= scale;
      diffuseR[k][c] *= scale;
    }
  }
}

// The pattern takes x as its one number. The name is appended to the debug folder as it stands, so
// the folder text has to end with its separator.
void DebugDump(const DenseMatrix& m, const char* pattern, double x, const std::string& title) {
  const std::string folder = RunningProgram().GetDebugFolder();
  char name[64];
  std::snprintf(name, sizeof name, pattern, x);
  m.Dump(folder + name, title, false);
}

}  // namespace

// Out-of-range indices are clamped to the nearest valid entry instead of failing, so callers that
// must tell a bad slot apart check ValidSlot first.
FritComponentSpectrum& FritComponent(int slot, int component) {
  return Components()[static_cast<std::size_t>(std::clamp(slot, 0, kFritSlots - 1))]
                     [static_cast<std::size_t>(std::clamp(component, 0, kFritComponents - 1))];
}

// Clearing the entries also resets their loaded flags, so later calculations read the glass rows
// until LoadComponentData runs again.
void FreeFritComponentData() {
  for (auto& slot : Components())
    for (auto& component : slot) component = FritComponentSpectrum{};
}

// Expects ascending wavelengths. Between two stored points it interpolates linearly: with T 0.4 at
// 0.50 and 0.6 at 0.60, x = 0.525 gives f = 0.25 and T = 0.45. Outside the stored range, or with
// no points, all four values are zero; nothing is extrapolated.
std::array<double, 4> FritComponentValues(const FritComponentSpectrum& s, double x) {
  const auto n = s.wavelength.size();
  const auto at = [&](std::size_t i) -> std::array<double, 4> { return {s.T[i], s.Tb[i], s.Rf[i], s.Rb[i]}; };
  std::size_t i = 0;
  while (i < n && s.wavelength[i] < x) ++i;
  // The tolerance absorbs the rounding of wavelengths read as single precision. Without it, an x a
  // hair below the first point would fall out of the range and return zeros.
  if (i < n && std::abs(s.wavelength[i] - x) < 1e-4) return at(i);
  // Just above the last stored wavelength is as near to it as just below.
  if (i == n && n > 0 && std::abs(s.wavelength[n - 1] - x) < 1e-4) return at(n - 1);
  if (i > 0 && i < n) {
    const double f = (x - s.wavelength[i - 1]) / (s.wavelength[i] - s.wavelength[i - 1]);
    const auto a = at(i - 1), b = at(i);
    return {a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2]), a[3] + f * (b[3] - a[3])};
  }
  return {0, 0, 0, 0};
}

// The count matches the five columns exchanged in DoFieldExchange; change both together when a
// column is added.
CFrittedGlassRS::CFrittedGlassRS(fenrik::dao::DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 5; }

void CFrittedGlassRS::DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "SubstrateID", m_SubstrateID);
  DFX_Long(pFX, "FritDiffuseID", m_FritDiffuseID);
  DFX_Long(pFX, "FritSpecularID", m_FritSpecularID);
  DFX_Single(pFX, "FritCoverage", m_FritCoverage);
}

// The positive-only form already has a where clause, so a further condition on it must be joined
// with AND.
std::string CFrittedGlassRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from FrittedGlass where ID > 0" : "Select * from FrittedGlass";
}

std::string CFrittedGlassRS::GetDefaultDBName() { return RunningProgram().m_strMainDatabasePath; }

void CFrittedGlassRS::SetID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, true); }

void CFrittedGlassRS::LoadComponentData(int slot) {
  // The position in this array is the component number that CalcFritMatrices asks for: 0
  // substrate, 1 specular, 2 diffuse.
  const std::int32_t ids[kFritComponents] = {m_SubstrateID, m_FritSpecularID, m_FritDiffuseID};
  for (int c = 0; c < kFritComponents; ++c) {
    // The component is cleared in every slot, not just the requested one, so after a load at most
    // one slot holds data. An invalid slot therefore empties the table and loads nothing.
    for (int s = 0; s < kFritSlots; ++s) FritComponent(s, c) = FritComponentSpectrum{};
    if (!ValidSlot(slot)) continue;
    FritComponentSpectrum& spectrum = FritComponent(slot, c);
    try {
      CP5GlazingProperties head(m_pDatabase);
      // The component ID is matched against NFRC_ID, while the spectral rows further down are
      // selected by the GlazingID of the record found.
      head.m_strFilter = "NFRC_ID=" + std::to_string(ids[c]);
      head.Open();
      if (!head.FindByID(ids[c], false)) continue;
      CP5SpectralDataRS rows(m_pDatabase, false);
      rows.Open(fenrik::dao::dbOpenForwardOnly, CP5SpectralDataRS::NormalRowsSql(head.m_GlazingID, false),
                fenrik::dao::dbReadOnly);
      struct Row {
        std::int32_t index;
        float w, T, Tb, Rf, Rb;
      };
      // Rows are gathered here first, so a database error while reading leaves the component empty
      // and unloaded rather than half filled. Such failures are silent, and ComponentValues then
      // uses the glass row.
      std::vector<Row> read;
      for (; !rows.IsEOF(); rows.MoveNext())
        if (rows.m_WavelengthIndex >= 1 && rows.m_WavelengthIndex <= kF4MaxWavelengths)
          read.push_back({rows.m_WavelengthIndex, rows.m_Wavelength, rows.m_T, rows.m_Tb, rows.m_Rf, rows.m_Rb});
      rows.Close();
      if (read.empty()) continue;
      // Rows are placed by their wavelength index; the interpolation walks them in that order.
      std::sort(read.begin(), read.end(), [](const Row& a, const Row& b) { return a.index < b.index; });
      for (const Row& r : read) {
        spectrum.wavelength.push_back(r.w);
        spectrum.T.push_back(r.T);
        spectrum.Tb.push_back(r.Tb);
        spectrum.Rf.push_back(r.Rf);
        spectrum.Rb.push_back(r.Rb);
      }
      spectrum.loaded = true;
    } catch (const DaoException&) {
    }
  }
}

// Returns 0 on success, -1 when the specular or substrate values are missing, or the code of a
// failed layer calculation. The output matrices receive the frit alone before the substrate is
// worked out, so after a non-zero result they must not be used.
int CFrittedGlassRS::CalcFritMatrices(int kind, int slot, const AngleBasis& basis, double x, DenseMatrix& Tf,
                                      DenseMatrix& Tb, DenseMatrix& Rf, DenseMatrix& Rb) {
  std::array<double, 4> v{};  // T, Tb, Rf, Rb
  if (!ComponentValues(m_pDatabase, slot, 1, m_FritSpecularID, kind, x, v)) return -1;
  SetGlobalDiagonalMatrix(basis);
  BsdfMatrixSet specular, diffuse, substrate;
  int rc = CalcLayerAngularProperties(specular.Tf, specular.Tb, specular.Rf, specular.Rb, m_SubstrateID, v[0], v[1],
                                      v[2], v[3], basis, 0, x);
  if (rc != 0) return rc;
  // A missing diffuse component is reported and the values stand as they were.
  ComponentValues(m_pDatabase, slot, 2, m_FritDiffuseID, kind, x, v);
  rc = CalcLayerAngularProperties(diffuse.Tf, diffuse.Tb, diffuse.Rf, diffuse.Rb, m_SubstrateID, v[0], v[1], v[2],
                                  v[3], basis, 1, x);
  if (rc != 0) return rc;
  const bool debug = thePreferences.FritDebug != 0;
  if (debug) {
    DebugDump(specular.Tf, "fritTfSpecular_%.3f.csv", x, "Frit Tf Specular data");
    DebugDump(specular.Tb, "fritTbSpecular_%.3f.csv", x, "Frit Tb Specular data");
    DebugDump(specular.Rf, "fritRfSpecular_%.3f.csv", x, "Frit Rf Specular  data");
    DebugDump(specular.Rb, "fritRbSpecular_%.3f.csv", x, "Frit Rb Specular data");
    DebugDump(diffuse.Tf, "fritTfDiffuse_%.3f.csv", x, "Frit Tf Diffuse data");
    DebugDump(diffuse.Tb, "fritTbDiffuse_%.3f.csv", x, "Frit Tb Diffuse data");
    DebugDump(diffuse.Rf, "fritRfDiffuse_%.3f.csv", x, "Frit Rf Diffuse  data");
    DebugDump(diffuse.Rb, "fritRbDiffuse_%.3f.csv", x, "Frit Rb Diffuse data");
  }
  // Limiting has to come before the parts are added. Front and back are handled separately because
  // the energy balance pairs the transmittance and reflectance of the same incident side. The
  // diffuse dumps above show the values before this scaling.
  LimitDiffusePart(basis, specular.Tf, specular.Rf, diffuse.Tf, diffuse.Rf);
  LimitDiffusePart(basis, specular.Tb, specular.Rb, diffuse.Tb, diffuse.Rb);
  specular.Tf.AddKeepDiagonal(diffuse.Tf, Tf);
  specular.Tb.AddKeepDiagonal(diffuse.Tb, Tb);
  specular.Rf.AddKeepDiagonal(diffuse.Rf, Rf);
  specular.Rb.AddKeepDiagonal(diffuse.Rb, Rb);
  if (debug) {
    DebugDump(Tf, "in_ft_#1_%.3f.csv", x, "in_ft_#1");
    DebugDump(Tb, "in_bt_#1_%.3f.csv", x, "in_bt_#1 data");
    DebugDump(Rf, "in_fr_#1_%.3f.csv", x, "in_fr_#1 data");
    DebugDump(Rb, "in_br_#1_%.3f.csv", x, "in_br_#1 data");
  }
  if (!ComponentValues(m_pDatabase, slot, 0, m_SubstrateID, kind, x, v)) return -1;
  rc = CalcLayerAngularProperties(substrate.Tf, substrate.Tb, substrate.Rf, substrate.Rb, m_SubstrateID, v[0], v[0],
                                  v[2], v[3], basis, 0, x);
  if (rc != 0) return rc;
  // output = coverage x frit + (1 - coverage) x substrate
  const double bare = 1.0 - m_FritCoverage;
  // Coverage is a fraction from 0 to 1. At 0.4 coverage, a frit entry of 0.3 and a substrate entry
  // of 0.8 give 0.4 x 0.3 + 0.6 x 0.8 = 0.60.
  Tf.Blend(substrate.Tf, bare);
  Tb.Blend(substrate.Tb, bare);
  Rf.Blend(substrate.Rf, bare);
  Rb.Blend(substrate.Rb, bare);
  if (debug) {
    DebugDump(Tf, "in_ft_#2_%.3f.csv", x, "in_ft_#2 data");
    DebugDump(Tb, "in_bt_#2_%.3f.csv", x, "in_bt_#2 data");
    DebugDump(Rf, "in_fr_#2_%.3f.csv", x, "in_fr_#2 data");
    DebugDump(Rb, "in_br_#2_%.3f.csv", x, "in_br_#2 data");
  }
  return 0;
}

// Stops at the first failing pass and returns its code, or 1 when the CSV header cannot be
// written. The three output pointers may be null, and an empty file name skips the CSV.
int CFrittedGlassRS::CalcBsdf(const AngleBasis& basis, const CShadingLayerRS& layer, double* outTb, double* outRf,
                              double* outRb, const std::string& fileName) {
  UseGlzSysTexts();
  const int n = basis.patchTotal;
  BsdfMatrixSet m;
  for (DenseMatrix* matrix : {&m.Tf, &m.Tb, &m.Rf, &m.Rb}) matrix->Resize(n, n);
  struct Pass {
    int kind;
    double wavelength;
    const char* title;
  };
  int result = 0;
  for (const Pass pass : {Pass{0, 0.55, "Fritted Glass Solar"}, Pass{1, 0.8, "Fritted Glass Visible"}}) {
    result = CalcFritMatrices(pass.kind, 0, basis, pass.wavelength, m.Tf, m.Tb, m.Rf, m.Rb);
    if (result != 0) return result;
    if (!fileName.empty()) {
      // The header is written once, in the solar pass, and the visible pass appends its matrices
      // to the same file.
      if (pass.kind == 0 &&
          fenrik::shading::WriteDeviceMatrixCsvHeader(fileName, m_ID, "Fritted glass", layer.m_Name, layer.m_Comment) < 0)
        return 1;
      AppendAngularDataCsvMatrices(fileName, pass.title, m, false);
    }
    // Only the solar pass fills the outputs, from the first patch's diagonal entry. They stay set
    // even if the visible pass then fails.
    if (pass.kind == 0) {
      if (outTb) *outTb = m.Tb[0][0];
      if (outRf) *outRf = m.Rf[0][0];
      if (outRb) *outRb = m.Rb[0][0];
    }
  }
  return result;
}

void OfferDeleteUnusedFritComponent(fenrik::dao::DaoDatabase* db, std::int32_t glassID) {
  if (glassID < 0) return;
  const std::string id = std::to_string(glassID);
  try {
    CGlassRS glass(db);
    db = glass.m_pDatabase;  // the main database when none is given
    // A row from either query means the glass is still in use, as any of the three components or
    // in GlassList, and the function ends without asking.
    for (const std::string& sql :
         {"SELECT * from FrittedGlass where (SubstrateID=" + id + " OR FritSpecularID=" + id + " OR FritDiffuseID=" +
              id + ")",
          "SELECT * from GlassList where ID=" + id}) {
      fenrik::dao::DaoRecordset users(db);
      users.Open(fenrik::dao::dbOpenSnapshot, sql);
      if (!users.IsEOF()) return;
    }
    glass.Open(fenrik::dao::dbOpenDynaset, glass.GetDefaultSQL(false) + " where ID = " + id);
    if (glass.IsEOF() || !glass.FindID(glassID)) return;
    const std::string question =
        "Do you want to delete associated Glass Library record (Id = " + id + " and Name = " + glass.m_Name + ") ?";
    glass.Close();
    // Any answer other than 1 keeps the record.
    if (AskYesNo(question, false, false) != 1) return;
    try {
      // dbFailOnError turns a failed delete into an exception, which is swallowed here, so the
      // record stays and the user is not told.
      db->Execute("Delete from Glass where ID=" + id, fenrik::dao::dbFailOnError);
    } catch (const DaoException&) {
    }
  } catch (const DaoException&) {
  }
}
