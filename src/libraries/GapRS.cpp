/*
 * Reads, writes and checks the rows of the gap tables through record sets that bind each column to
 * a member. A gas's data run from its row, or from its mixture rows and the component rows they
 * name, through LoadGasComponents into parallel arrays, and from there into the gas property
 * routines or a mean molecular weight. Components edited but not yet stored can stand in for the
 * mixture rows on that path. The error checks take another way: they open their own record sets
 * and so judge the stored rows, except for the pressure check, which reads the current record. The
 * single-field setters share one helper that joins an edit already open or makes one of its own.
 */
#include "libraries/GapRS.h"

#include <cmath>
#include <cstdint>
#include <sstream>

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "glzsys/records/F4Records.h"
#include "libraries/GasProperties.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/dao/DaoRecordset.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoException;
using fenrik::dao::DaoFieldExchange;
using fenrik::dao::DaoRecordset;
using fenrik::dao::dbOpenSnapshot;
using fenrik::dao::dbEditNone;
using fenrik::dao::dbOpenDynaset;

namespace {


// Six significant digits hide the rounding noise of a single: a stored 0.6 prints as 60%, and a
// third as 33.3333%.
std::string FormatPercent(float share) {
  std::ostringstream s;
  s.precision(6);
  s << share * 100.0f << "%";
  return s.str();
}

// 222 is the number CGapRS::GetTypeNameID returns, so the entry and that method must change
// together.
const StringTableRegistrar kGapTexts = {
    {193, "Mix"},
    {194, "Pure"},
    {222, "Gap"},
};

// Edit when none is open, assign, mark (stamped), Update when this call began the edit.
template <class Set, class T>
void SetField(Set& rs, T& member, const T& value, bool stamp = true) {
  // When the caller already has an edit open, the Update is left to it. Several setters called
  // inside one Edit are therefore stored together, while each one called on its own is a complete
  // write.
  const bool began = rs.GetEditMode() == dbEditNone;
  if (began) rs.Edit();
  member = value;
  // The address of the member identifies the column, so the member must belong to rs itself and be
  // bound in its DoFieldExchange; a local copy would not do.
  rs.MarkFieldDirty(&member, stamp);
  if (began) rs.Update();
}

}  // namespace

// ---- CGapRS ------------------------------------------------------------------------------------

CGapRS::CGapRS(DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 22; }


std::string CGapRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from gap where ID > 0" : "Select * from gap";
}

// Binds the 22 columns of the gap table. The number of exchanges must equal m_nFields set in the
// constructor, so a new column changes both places.
void CGapRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Short(pFX, "nGasses", m_nGasses);
  DFX_Single(pFX, "MolecularWeight", m_MolecularWeight);
  DFX_Single(pFX, "ConductivityA", m_ConductivityA);
  DFX_Single(pFX, "ConductivityB", m_ConductivityB);
  DFX_Single(pFX, "ConductivityC", m_ConductivityC);
  DFX_Single(pFX, "CpA", m_CpA);
  DFX_Single(pFX, "CpB", m_CpB);
  DFX_Single(pFX, "CpC", m_CpC);
  DFX_Single(pFX, "ViscosityA", m_ViscosityA);
  DFX_Single(pFX, "ViscosityB", m_ViscosityB);
  DFX_Single(pFX, "ViscosityC", m_ViscosityC);
  DFX_Single(pFX, "Pressure", m_Pressure);
  // The null test at the end of this method depends on this exchange having run, since loading
  // sets both the value and its null state; moved ahead of it, the default would be overwritten.
  DFX_Single(pFX, "SpecificHeatRatio", m_SpecificHeatRatio);
  DFX_Long(pFX, "PillarID", m_PillarID);
  DFX_Text(pFX, "Comment", m_Comment, 255);
  DFX_Text(pFX, "Certification", m_Certification, 255);
  DFX_Bool(pFX, "Vacuum", m_Vacuum);
  DFX_Long(pFX, "PillarTimestamp", m_PillarTimestamp);
  // A ratio that was never entered counts as that of air.
  if (pFX->m_nOperation == DaoFieldExchange::Load && GetEditMode() != dbEditAdd && IsFieldNull(&m_SpecificHeatRatio))
    m_SpecificHeatRatio = 1.4f;
}

void CGapRS::SetID(std::int32_t id) { SetField(*this, m_ID, id); }

// Unlike SetID, this begins no edit and calls no Update: it changes the member and its null and
// dirty marks, and the caller's own edit has to store them.
void CGapRS::SetTimestamp(std::int32_t time) {
  m_Timestamp = time;
  SetFieldNull(&m_Timestamp, false);
  SetFieldDirty(&m_Timestamp, true);
}

// Records which state of the pillar the gap was set up with; UpdatePillarStatus later compares it
// with the pillar's own timestamp. As with SetTimestamp, storing it is left to the caller's edit.
void CGapRS::SetPillarTimestamp(std::int32_t time) {
  m_PillarTimestamp = time;
  SetFieldNull(&m_PillarTimestamp, false);
  SetFieldDirty(&m_PillarTimestamp, true);
}

// Every array must have room for kMaxGasComponents values, because all of them are cleared to that
// length whatever the count. Slots that cannot be filled keep zeros, and count still includes
// them, so callers must expect components with fraction 0.
void CGapRS::LoadGasComponents(int& count, float* fraction, float* conA, float* conB, float* conC,
                               float* visA, float* visB, float* visC, float* cpA, float* cpB,
                               float* cpC, float* molWeight) {
  float* arrays[] = {fraction, conA, conB, conC, visA, visB, visC, cpA, cpB, cpC, molWeight};
  for (float* a : arrays)
    for (int i = 0; i < kMaxGasComponents; ++i) a[i] = 0.0f;

  // A count of 0 or less means the row is itself the gas. This test comes before the pending
  // mixture is looked at, so pending components have an effect only when m_nGasses is at least 1.
  if (m_nGasses < 1) {
    count = 1;
    fraction[0] = 1.0f;
    conA[0] = m_ConductivityA;
    conB[0] = m_ConductivityB;
    conC[0] = m_ConductivityC;
    visA[0] = m_ViscosityA;
    visB[0] = m_ViscosityB;
    visC[0] = m_ViscosityC;
    cpA[0] = m_CpA;
    cpB[0] = m_CpB;
    cpC[0] = m_CpC;
    molWeight[0] = m_MolecularWeight;
    return;
  }

  count = std::min<int>(m_nGasses, kMaxGasComponents);
  std::int32_t gapIDs[kMaxGasComponents] = {};
  // Shares wait here until the component's own row is found. Copied straight into fraction, the
  // share of a missing gas would enter the calculation with zero coefficients and zero molecular
  // weight.
  float shares[kMaxGasComponents] = {};
  int read = 0;
  // The pending list decides the count too, in place of m_nGasses: with m_nGasses 2 and three
  // pending components, count becomes 3. An empty list gives count 0 and arrays of zeros.
  if (m_pendingMixture) {
    count = std::min<int>(static_cast<int>(m_pendingMixture->size()), kMaxGasComponents);
    for (int i = 0; i < count; ++i) {
      gapIDs[i] = (*m_pendingMixture)[i].first;
      shares[i] = (*m_pendingMixture)[i].second;
    }
    read = count;
  } else try {
    CGapMixRS mix(m_pDatabase);
    mix.Open();
    for (int i = 0; i < count; ++i) {
      // Stops at the first position that cannot be had, so read is the length of an unbroken run
      // from position 0. For three components with a failure at position 1, read stays 1 and count
      // stays 3.
      if (!mix.FindIndex(m_ID, i, true)) break;
      gapIDs[i] = mix.m_GapID;
      shares[i] = mix.IsFieldNull(&mix.m_Percentage) ? 0.0f : mix.m_Percentage;
      read = i + 1;
    }
    mix.Close();
  } catch (const DaoException&) {
    // the positions read so far are used; the others contribute nothing
  }

  try {
    CGapRS component(m_pDatabase);
    // Opened without the ID > 0 condition, so that a component whose ID is zero or negative can be
    // found as well.
    component.Open(dbOpenDynaset, component.GetDefaultSQL(false));
    for (int i = 0; i < read; ++i) {
      if (!component.FindID(gapIDs[i])) continue;
      conA[i] = component.m_ConductivityA;
      conB[i] = component.m_ConductivityB;
      conC[i] = component.m_ConductivityC;
      visA[i] = component.m_ViscosityA;
      visB[i] = component.m_ViscosityB;
      visC[i] = component.m_ViscosityC;
      cpA[i] = component.m_CpA;
      cpB[i] = component.m_CpB;
      cpC[i] = component.m_CpC;
      molWeight[i] = component.m_MolecularWeight;
      fraction[i] = shares[i];
    }
    component.Close();
  } catch (const DaoException&) {
  }
}

// Divides by the sum of the shares, so they need not add up to 1. Shares 0.6 and 0.3 with weights
// 40 and 28 give (24 + 8.4) / 0.9 = 36. A pure gas passes through the same path with one share of
// 1 and yields its own weight.
float CGapRS::MixtureMolecularWeight() {
  int count = 0;
  float f[kMaxGasComponents], a[kMaxGasComponents], b[kMaxGasComponents], c[kMaxGasComponents];
  float d[kMaxGasComponents], e[kMaxGasComponents], g[kMaxGasComponents], h[kMaxGasComponents];
  float i[kMaxGasComponents], j[kMaxGasComponents], mw[kMaxGasComponents];
  LoadGasComponents(count, f, a, b, c, d, e, g, h, i, j, mw);
  double shares = 0, weighted = 0;
  for (int k = 0; k < count; ++k) {
    shares += f[k];
    weighted += static_cast<double>(f[k]) * mw[k];
  }
  return shares > 0 ? static_cast<float>(weighted / shares) : 0.0f;
}

// Copies the row's own coefficients, for a mixture too; the components are not combined here.
// Pressure and the vacuum flag are not handed over.
void CGapRS::FillF4GasRecord(F4GasRecord& out) {
  out.ID = m_ID;
  out.Status = m_Status;
  out.Timestamp = m_Timestamp;
  CopyToWideBuffer(out.Name, 256, m_Name);
  out.nGasses = m_nGasses;
  out.Fraction = 1.0f;
  out.ConductivityA = m_ConductivityA;
  out.ConductivityB = m_ConductivityB;
  out.ViscosityA = m_ViscosityA;
  out.ViscosityB = m_ViscosityB;
  out.CpA = m_CpA;
  out.CpB = m_CpB;
  out.MolecularWeight = m_MolecularWeight;
  out.Spare = 0.0f;
  out.ConductivityC = m_ConductivityC;
  out.ViscosityC = m_ViscosityC;
  out.CpC = m_CpC;
  out.SpecificHeatRatio = m_SpecificHeatRatio;
  // The engine's field is a float, which holds whole numbers exactly only up to 16777216.
  out.PillarID = static_cast<float>(m_PillarID);
}

namespace {
// The rows of f follow the parameter order of LoadGasComponents: 0 the fraction, 1 to 3
// conductivity A to C, 4 to 6 viscosity, 7 to 9 specific heat, 10 the molecular weight. Both
// methods below rely on that order, and a swapped row would compile without complaint.
struct ComponentArrays {
  int count = 0;
  float f[11][kMaxGasComponents] = {};
};
}  // namespace

int CGapRS::CalcStandardProperties(float& conductivity, float& viscosity, float& density,
                                   float& specificHeat, float& prandtl) {
  ComponentArrays a;
  LoadGasComponents(a.count, a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.f[6], a.f[7], a.f[8], a.f[9], a.f[10]);
  return CalcGasProperties(0.0f, a.count, 101325.0f, a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.f[6],
                           a.f[7], a.f[8], a.f[9], a.f[10], conductivity, viscosity, density, specificHeat, prandtl);
}

// Works from the same component arrays as CalcStandardProperties, but passes the routine no
// temperature or pressure. The results come back through the references and the routine's status
// is returned unchanged.
int CGapRS::CalcDoe2Properties(float& con, float& dcon, float& visc, float& dvisc, float& dens,
                               float& ddens, float& pr, float& dpr) {
  ComponentArrays a;
  LoadGasComponents(a.count, a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.f[6], a.f[7], a.f[8], a.f[9], a.f[10]);
  return CalcGasPropertiesDoe2(a.count, a.f[0], a.f[1], a.f[2], a.f[3], a.f[4], a.f[5], a.f[6], a.f[7], a.f[8],
                               a.f[9], a.f[10], con, dcon, visc, dvisc, dens, ddens, pr, dpr);
}

// Takes a fraction, 0.9 and not 90, and writes it to the stored row at once. m_pendingMixture is
// left as it is, so while one is set the calculated properties do not follow this change.
void CGapRS::SetMixturePercentage(int index, float fraction) {
  CGapMixRS mix(m_pDatabase);
  mix.Open();
  if (mix.FindIndex(m_ID, index, true)) mix.SetPercentage(fraction);
  mix.Close();
}

// Two components are written to positions 0 and 1 (Index 1 and 2), and positions 2 to 9 are then
// deleted. Entries after the tenth are dropped. The record's m_nGasses is not touched, so the
// caller has to keep it in step with the rows.
void CGapRS::WriteMixtureRows(const std::vector<std::pair<std::int32_t, float>>& components) {
  CGapMixRS mix(m_pDatabase);
  mix.Open();
  const int count = std::min<int>(static_cast<int>(components.size()), kMaxGasComponents);
  for (int i = 0; i < count; ++i) {
    if (!mix.FindIndex(m_ID, i, true)) continue;
    // One edit covers both columns, so a row is not stored with a new gas and the old share.
    mix.Edit();
    mix.m_GapID = components[i].first;
    mix.MarkFieldDirty(&mix.m_GapID, true);
    mix.m_Percentage = components[i].second;
    mix.MarkFieldDirty(&mix.m_Percentage, true);
    mix.Update();
  }
  // Passes false so that looking for a surplus row does not create one; a position without a row
  // is simply passed over.
  for (int i = count; i < kMaxGasComponents; ++i)
    if (mix.FindIndex(m_ID, i, false)) mix.Delete();
  mix.Close();
}

// Changes just the out-of-date bit and keeps the other status bits. Nothing is written when the
// bit already has the wanted value, and the write is made with stamp false, since a change of this
// mark is not an edit of the gas.
void CGapRS::SetOutOfDate(bool on) {
  const std::int32_t status = on ? (m_Status | kStatusOutOfDate) : (m_Status & ~kStatusOutOfDate);
  if (status == m_Status) return;
  SetField(*this, m_Status, status, false);
}

// Only ever sets the mark; clearing it takes a call of SetOutOfDate(false). A null PillarID and a
// database error count as not current, just like a missing pillar.
void CGapRS::UpdatePillarStatus() {
  bool current = false;
  if (!IsFieldNull(&m_PillarID)) {
    try {
      CGapPillarRS pillar(m_pDatabase);
      pillar.Open(dbOpenDynaset, pillar.GetDefaultSQL(false));
      // Equality is tested, not order: any difference between the two timestamps, older or newer,
      // makes the gap out of date.
      current = pillar.FindID(m_PillarID) && pillar.m_Timestamp == m_PillarTimestamp;
      pillar.Close();
    } catch (const DaoException&) {
      current = false;
    }
  }
  if (!current && (m_Status & kStatusOutOfDate) == 0) SetOutOfDate(true);
}

// Checks the stored row with this ID, not the members of this object, so unsaved edits are not
// seen. The vacuum's pillar comes first, then the mixture rows. GasMixtureErrors is asked only
// when these checks found nothing, so its text is never added to theirs.
std::string CGapRS::GetRecordErrorsForID(std::int32_t id) {
  const std::string idText = std::to_string(id);
  std::string name;
  bool vacuum = false, pillarNull = true;
  std::int32_t pillarID = 0;
  int nGasses = 0;
  try {
    // The record's row only, not the whole table.
    CGapRS gap(m_pDatabase);
    gap.m_strFilter = "ID=" + idText;
    gap.Open(dbOpenDynaset, gap.GetDefaultSQL(false));
    if (!gap.FindID(id)) return idText + " cannot be found in the Gap table.";
    name = gap.m_Name;
    vacuum = gap.m_Vacuum;
    pillarNull = gap.IsFieldNull(&gap.m_PillarID);
    pillarID = gap.m_PillarID;
    nGasses = gap.m_nGasses;
    gap.Close();
  } catch (const DaoException&) {
    // A database error while reading the gap gives the same text as a missing row.
    return idText + " cannot be found in the Gap table.";
  }

  std::string errors;
  if (vacuum) {
    if (pillarNull) {
      errors += name + " is a vacuum without an associated pillar.";
    } else {
      bool found = false;
      try {
        CGapPillarRS pillar(m_pDatabase);
        pillar.m_strFilter = "ID=" + std::to_string(pillarID);
        pillar.Open(dbOpenDynaset, pillar.GetDefaultSQL(false));
        found = pillar.FindID(pillarID);
        pillar.Close();
      } catch (const DaoException&) {
      }
      if (errors.empty() && !found) errors += name + " references a pillar that does not exist.";
    }
  }
  // A count of 0 or less skips the mixture checks below but still goes to GasMixtureErrors, which
  // looks for mixture rows a pure gas should not have.
  if (!errors.empty() || nGasses <= 0) return errors.empty() ? GasMixtureErrors(m_pDatabase, id, name, nGasses) : errors;

  try {
    CGapMixRS mix(m_pDatabase);
    mix.Open(dbOpenDynaset, "SELECT * FROM GapMixtures WHERE ParentID = " + idText);
    // Without this test a mixture with no rows would end with a sum of 0 and be reported as a 0%
    // mixture, which hides the real cause.
    if (mix.IsEOF()) return "Cannot find mixture for gap with ID " + idText + " in database.";
    CGapRS component(m_pDatabase);
    component.Open(dbOpenDynaset, component.GetDefaultSQL(false));
    double total = 0.0;
    for (; !mix.IsEOF() && errors.empty(); mix.MoveNext()) {
      if (mix.IsFieldNull(&mix.m_Percentage)) {
        if (component.FindID(mix.m_GapID))
          errors += name + " is missing a percentage for " + component.m_Name + ".";
        else
          errors += name + " is missing a percentage for gap at index " + std::to_string(mix.m_Index) +
                    ".  The record for the gap at this index does not refer to an existing record.";
      } else {
        total += mix.m_Percentage;
      }
    }
    // The shares are singles: add them as the stored values, so that fractions that make
    // exactly 1.0 in single precision are not pushed above it.
    const float sum = static_cast<float>(total);
    // Stored as singles, 0.6 and 0.4 add up to about 1.00000003 in double precision; turned back
    // into a single the sum is exactly 1, so the test for more than 100% does not fire.
    if (sum == 0.0f)
      errors += name + " has a total mixture of 0% which is not valid.";
    else if (sum > 1.0f)
      errors += name + " has a total mixture of greater than 100% which is not valid.";
  } catch (const DaoException&) {
  }
  return errors.empty() ? GasMixtureErrors(m_pDatabase, id, name, nGasses) : errors;
}

// Relies on the caller for name and nGasses, which must belong to the row with this ID. The first
// problem found is returned at once, in the order of the checks. A database error ends the check
// with an empty text, the same result as finding no problem.
std::string CGapRS::GasMixtureErrors(DaoDatabase* db, std::int32_t id, const std::string& name, int nGasses) {
  const std::string idText = std::to_string(id);
  const std::string self = name + " (gap " + idText + ")";
  try {
    if (nGasses <= 0) {
      // A pure gas has no components: rows that name some would be read as its mixture.
      DaoRecordset rows(db);
      // Counting in the query avoids loading the rows, of which only the number is needed.
      rows.Open(dbOpenSnapshot, "SELECT COUNT(*) FROM GapMixtures WHERE ParentID = " + idText);
      const std::int64_t n = rows.IsEOF() ? 0 : rows.GetFieldValue(0).AsInt64();
      if (n > 0)
        return self + " is a pure gas (the column nGasses of the table Gap holds " + std::to_string(nGasses) +
               "), yet the table GapMixtures holds " + std::to_string(n) + (n == 1 ? " row" : " rows") +
               " with ParentID " + idText + ".";
      return {};
    }
    CGapMixRS mix(db);
    mix.Open(dbOpenDynaset, "SELECT * FROM GapMixtures WHERE ParentID = " + idText);
    CGapRS component(db);
    const auto HasMixtureRows = [db](std::int32_t gapID) {
      DaoRecordset rows(db);
      rows.Open(dbOpenSnapshot, "SELECT COUNT(*) FROM GapMixtures WHERE ParentID = " + std::to_string(gapID));
      return !rows.IsEOF() && rows.GetFieldValue(0).AsInt64() > 0;
    };
    // Reopens the one component set with a filter for each gas, so a single row is read instead of
    // the whole gap table. The set must be closed first, because the filter takes effect on
    // opening.
    const auto openOn = [&component](std::int32_t gapID) {
      if (component.IsOpen()) component.Close();
      component.m_strFilter = "ID=" + std::to_string(gapID);
      component.Open();
      return !component.IsEOF() && component.FindID(gapID);
    };
    // Rows beyond the count would be passed over: the mixture is not what its rows say.
    DaoRecordset count(db);
    count.Open(dbOpenSnapshot, "SELECT COUNT(*) FROM GapMixtures WHERE ParentID = " + idText);
    // Only a surplus is reported. With nGasses 2, three rows stop here, while a single row goes on
    // and is judged by its share: 0.6 alone fails the sum test below.
    if (const std::int64_t rows = count.IsEOF() ? 0 : count.GetFieldValue(0).AsInt64(); rows > nGasses)
      return self + ": the table GapMixtures holds " + std::to_string(rows) + " rows with ParentID " + idText +
             ", but the column nGasses of the table Gap gives it " + std::to_string(nGasses) +
             (nGasses == 1 ? " component." : " components.");
    double total = 0.0;
    std::string rowsText;  // "component 1 (Air, gap 1) 60%, component 2 (Argon, gap 2) 90%"
    for (; !mix.IsEOF(); mix.MoveNext()) {
      if (mix.IsFieldNull(&mix.m_Percentage)) return {};  // the missing share has its own message
      total += mix.m_Percentage;
      // A mixture's components are pure gases: a mixture's own coefficients are not a gas's. (A
      // record of one component and no rows of its own is read as the gas its coefficients give.)
      const bool found = openOn(mix.m_GapID);
      // The count is tested first, so the extra query for mixture rows runs only for a component
      // whose own count is exactly 1.
      if (found && (component.m_nGasses > 1 || (component.m_nGasses == 1 && HasMixtureRows(mix.m_GapID))))
        return self + " has the mixture " + component.m_Name + " (gap " + std::to_string(mix.m_GapID) +
               ") as its component " + std::to_string(mix.m_Index) +
               " (table GapMixtures, column GapID); the components of a mixture are pure gases.";
      // Builds the list of components for the sum message as the rows are read. A component that
      // was not found appears by its gap ID alone.
      rowsText += (rowsText.empty() ? "component " : ", component ") + std::to_string(mix.m_Index) + " (" +
                  (found ? component.m_Name + ", " : std::string()) + "gap " + std::to_string(mix.m_GapID) + ") " +
                  FormatPercent(mix.m_Percentage);
    }
    // The shares are the whole gap: too little or too much (0.6 and 0.9) would be calculated as
    // a gas that is not there.
    const float sum = static_cast<float>(total);
    // A sum of 0 is left to GetRecordErrorsForID, which has its own message for it. Three shares
    // of 0.33333 miss 1 by 0.00001 and pass; three of 0.333 miss it by 0.001 and are reported as
    // 99.9%.
    if (sum > 0.0f && std::fabs(sum - 1.0f) > kMixtureShareTolerance)
      return self + ": the fractions of its mixture (table GapMixtures, column Percentage) add up to " +
             FormatPercent(sum) + ", not to 100% (" + rowsText + ").";
  } catch (const DaoException&) {
  }
  return {};
}

float VacuumMaxPressure() { return SettingFloat("VacuumMaxPressure", 13.3322f); }

// Tests the current record, so it must be positioned on the gap in question. The limit itself
// belongs to the gases: at a limit of 13.3322 Pa, a gas of exactly that pressure passes and a
// vacuum gap of the same pressure does not.
std::string CGapRS::VacuumPressureErrors(const std::string& record, float maxVacuum) const {
  // Has to come first: the member of a null column says nothing about the gap's pressure, and
  // comparing it with the limit could produce a misleading message.
  if (IsFieldNull(&m_Pressure)) return {};  // the missing pressure has its own message
  std::ostringstream limit;
  limit.precision(6);
  limit << maxVacuum << " Pa (the setting VacuumMaxPressure)";
  std::ostringstream pressure;
  pressure.precision(6);
  pressure << m_Pressure << " Pa";
  if (!m_Vacuum && m_Pressure < maxVacuum)
    return record + " is no vacuum gap (column Vacuum of the table Gap), yet its pressure (column Pressure) is " +
           pressure.str() + ", below the highest pressure of a vacuum, " + limit.str() +
           "; a gas must have at least that pressure.";
  if (m_Vacuum && m_Pressure >= maxVacuum)
    return record + " is a vacuum gap (column Vacuum of the table Gap), yet its pressure (column Pressure) is " +
           pressure.str() + "; a vacuum gap's pressure must be less than " + limit.str() + ".";
  return {};
}

// Removes the gap's own component list. Rows of other mixtures that name this gap as a component
// stay, and so does the nGasses of its record.
void DeleteGapMixtureRows(std::int32_t gapID, DaoDatabase* db) {
  CGapMixRS mix(db);
  mix.Open();
  for (int i = 0; i < kMaxGasComponents; ++i)
    if (mix.FindIndex(gapID, i, false)) mix.Delete();
  mix.Close();
}

// ---- CGapMixRS -----------------------------------------------------------------------------------

CGapMixRS::CGapMixRS(DaoDatabase* db) : CF5ListDaoRecordset(db) { m_nFields = 4; }

void CGapMixRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Single(pFX, "Percentage", m_Percentage);
  DFX_Long(pFX, "GapID", m_GapID);
}

void CGapMixRS::SetParentID(std::int32_t id) { SetField(*this, m_ParentID, id); }
// Callers count positions from 0 and the table from 1: SetIndex(0) stores 1, and GetIndex gives 0
// again. Code that reads m_Index directly, such as the error texts, sees the stored number.
void CGapMixRS::SetIndex(int index) { SetField(*this, m_Index, static_cast<std::int32_t>(index + 1)); }
void CGapMixRS::SetRefID(std::int32_t id) { SetField(*this, m_GapID, id); }
void CGapMixRS::SetPercentage(float fraction) { SetField(*this, m_Percentage, fraction); }

// ---- CGapListRS ------------------------------------------------------------------------------------

CGapListRS::CGapListRS(DaoDatabase* db) : CF5ListDaoRecordset(db) { m_nFields = 10; }

// The column ID holds the gap this entry refers to, as GetRefID and SetRefID show, and is not a
// key of the list row; ParentID and Index give the row its place.
void CGapListRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ParentID", m_ParentID);
  DFX_Long(pFX, "Index", m_Index);
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "GasTimestamp", m_GasTimestamp);
  DFX_Single(pFX, "Thickness", m_Thickness);
  DFX_Single(pFX, "Keff", m_Keff);
  DFX_Single(pFX, "Vvent", m_Vvent);
  DFX_Single(pFX, "Tvent", m_Tvent);
  DFX_Short(pFX, "Ventilated", m_Ventilated);
  DFX_Single(pFX, "Keff_NoPillar", m_Keff_NoPillar);
}

void CGapListRS::SetParentID(std::int32_t id) { SetField(*this, m_ParentID, id); }
void CGapListRS::SetIndex(int index) { SetField(*this, m_Index, static_cast<std::int32_t>(index + 1)); }
void CGapListRS::SetRefID(std::int32_t id) { SetField(*this, m_ID, id); }

// Begins no edit, so the caller must have one open for the zeros to be stored. Index becomes 0,
// which GetIndex reports as -1 until SetIndex is called.
void CGapListRS::ClearFields() {
  m_ParentID = m_Index = m_ID = m_GasTimestamp = 0;
  m_Thickness = m_Keff = m_Vvent = m_Tvent = m_Keff_NoPillar = 0.0f;
  m_Ventilated = 0;
  // Names the same ten fields as DoFieldExchange. A column added there must be added here and to
  // the resets above, or a cleared row would keep its old value.
  for (void* f : std::vector<void*>{&m_ParentID, &m_Index, &m_ID, &m_GasTimestamp, &m_Thickness, &m_Keff, &m_Vvent,
                                    &m_Tvent, &m_Ventilated, &m_Keff_NoPillar})
    MarkFieldDirty(f, false);
}

// ---- CGapPillarRS ------------------------------------------------------------------------------------

CGapPillarRS::CGapPillarRS(DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 9; }

std::string CGapPillarRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from VacuumGapPillar where ID > 0" : "Select * from VacuumGapPillar";
}

void CGapPillarRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Long(pFX, "Type", m_Type);
  DFX_Single(pFX, "Radius", m_Radius);
  DFX_Single(pFX, "Spacing", m_Spacing);
  DFX_Text(pFX, "Manufacturer", m_Manufacturer, 255);
  DFX_Text(pFX, "Comment", m_Comment, 255);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Single(pFX, "Conductivity", m_Conductivity);
}

void CGapPillarRS::SetID(std::int32_t id) { SetField(*this, m_ID, id); }

// This value is what UpdatePillarStatus compares with a gap's PillarTimestamp, so changing it
// makes the gaps that use the pillar count as out of date at their next check. Storing it is left
// to the caller's edit.
void CGapPillarRS::SetTimestamp(std::int32_t time) {
  m_Timestamp = time;
  SetFieldNull(&m_Timestamp, false);
  SetFieldDirty(&m_Timestamp, true);
}

// ---- CGapPropertiesRS ----------------------------------------------------------------------------------

CGapPropertiesRS::CGapPropertiesRS(DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 9; }

// The nine exchanges must match the m_nFields of the constructor. The class adds no setters of its
// own, so code that changes a row has to make the edit and mark the fields itself.
void CGapPropertiesRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Text(pFX, "Type", m_Type, 255);
  DFX_Single(pFX, "Conductivity", m_Conductivity);
  DFX_Single(pFX, "Viscosity", m_Viscosity);
  DFX_Single(pFX, "Cp", m_Cp);
  DFX_Single(pFX, "Density", m_Density);
  DFX_Single(pFX, "Prandtl", m_Prandtl);
  DFX_Single(pFX, "Conductance", m_Conductance);
}
