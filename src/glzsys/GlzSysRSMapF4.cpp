// Model building: the current glazing-system row into the calculation records.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <type_traits>

#include "base/CalcOutputFileJournal.h"
#include "base/CalcOutputFiles.h"
#include "base/FileAppendQueue.h"
#include "base/RunningProgram.h"
#include "base/CalcInputLimits.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Utilities.h"
#include "database/ResultCurrency.h"
#include "glzsys/ChromogenicInterpolation.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/ChromogenicState.h"
#include "glzsys/F4LibraryFile.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "glzsys/GlzSysTexts.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/ShadeListRS.h"
#include "glzsys/ShadingLayerSource.h"
#include "glzsys/CsvHeaderLine.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/DeflectionInputRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/GapRS.h"
#include "libraries/GlassRS.h"
#include "libraries/MaterialRS.h"
#include "platform/dao/DaoException.h"
#include "platform/paths/OutputFileCheck.h"

using fenrik::dao::DaoException;

namespace {


// Model building stops here; the message (if any) has been shown.
struct BuildFailure {
  // Reaches the caller through errorOut, and is read only when hasError is true, so the 0 here is
  // just a filler.
  int error = 0;
  // Tells a stop with a code from one without: when it is false, MapF4 still returns true but
  // leaves *errorOut as the caller set it.
  bool hasError = false;
};

// For stops where the caller gets no code, such as a user who chooses to stop at the question
// about the CSV file.
[[noreturn]] void Fail() { throw BuildFailure{}; }
// Shows nothing itself: the code travels to the caller, so Fail(32892) ends with *errorOut equal
// to 32892.
[[noreturn]] void Fail(int error) { throw BuildFailure{error, true}; }
// The failure's own message names the glazing system: the caller adds no text of its own.
[[noreturn]] void FailWith(const std::string& message) {
  // Shown before the throw, so the handler in MapF4 only has to pass on the -1 and the text
  // appears once.
  ShowMessage(message);
  throw BuildFailure{-1, true};
}

// A stored value the calculation reads that is Null, not a number, not finite or outside its
// limits refuses the glazing system with the check's message.
void RequireInputs(const fenrik::dao::DaoRecordset& rs, const std::string& record, std::string_view table,
                   const std::vector<std::string_view>& columns = {}) {
  // An empty text means that the check found nothing to refuse; any other text is shown as it is
  // and ends the build.
  const std::string message = CheckCalcInputs(rs, record, table, columns);
  if (!message.empty()) FailWith(message);
}

// Counterpart of RequireInputs for columns that must hold whole numbers. MapF4 calls it before it
// relies on the layer count.
void RequireWholeNumbers(const fenrik::dao::DaoRecordset& rs, const std::string& record, std::string_view table) {
  const std::string message = CheckWholeNumberFields(rs, record, table);
  if (!message.empty()) FailWith(message);
}

void CopyName(char16_t* out, std::size_t capacity, const std::string& text) { CopyToWideBuffer(out, capacity, text); }

// The distinct gases a system's gaps use, air first: the set must hold them all.
std::vector<std::int32_t> DistinctGases(const std::vector<std::int32_t>& gapIDs, fenrik::dao::DaoDatabase* db) {
  // Air is counted even if no gap uses it, because the gas set always gives it component 0. Two
  // gaps, one filled with a gas 5 and one mixing gases 5 and 7, give air, 5 and 7, so three places
  // are needed.
  std::vector<std::int32_t> ids = {resultcurrency::kAirGasID};
  // Keeps the order of first appearance and drops repeats, so the size of ids is the number of
  // places the gas set will need.
  const auto add = [&](std::int32_t id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  CGapRS gap(db);
  CGapMixRS mix(db);
  for (std::int32_t gapID : gapIDs) {
    // A gap without a record is only passed over here, since this function just counts. The gap
    // loop of step 9 refuses it with a message that names the gap.
    if (!OpenOnID(gap, gapID)) continue;
    // A record that mixes nothing is itself the gas and takes a place. A mixture takes none of its
    // own: only its components are added.
    if (gap.m_nGasses < 1) {
      add(gapID);
      continue;
    }
    OpenOnParent(mix, gapID);
    for (int j = 0; j < gap.m_nGasses; ++j)
      if (mix.FindIndex(gapID, j, false)) add(mix.m_GapID);
  }
  return ids;
}

}  // namespace

// Fills *out and the shared model state of the slot (device table, gas set, run name and, on
// request, spectra and environment) from the current row. The result is inverted: true means that
// the build stopped, false that it succeeded. Refusals anywhere inside are thrown as BuildFailure
// and turned into the return value at the end, so a stop can leave *out and the model partly
// filled. errorOut may be null. The steps depend on their order: later ones read layer IDs, gap
// widths and flags that earlier ones stored.
bool CGlzSysRS::MapF4(F4GlzSysRecord* out, int slot, bool fillEnvironment, bool loadSpectra, int* errorOut,
                      bool createOpticsCacheEntry, bool checkChromogenic) {
  UseGlzSysTexts();
  F4Model& model = TheF4Model();
  // Raised before anything can be refused, so a build that stops also changes the number.
  ++model.MappingGeneration;
  // Keeps the indexes into Spectra and GasSet in range: a slot of -1 becomes 0, and one that is
  // too high becomes kF4GlzSysSlots - 1.
  slot = std::clamp(slot, 0, kF4GlzSysSlots - 1);
  SpectralArrays* const previousBlock = CurrentSpectralArrays();
  CurrentSpectralArrays() = model.Spectra[static_cast<std::size_t>(slot)].get();
  // The shading layers' devices go into the slot's own table, so that the lites of a window
  // keep theirs.
  const int previousDeviceSlot = UseShadeDeviceSlot(slot);
  // Puts the caller's spectral arrays and device slot back on every way out. It is declared
  // outside the try block, so the slot of this call stays selected while the handlers run, and the
  // old one returns when the function does.
  struct RestoreBlock {
    SpectralArrays* previous;
    int deviceSlot;
    ~RestoreBlock() {
      CurrentSpectralArrays() = previous;
      UseShadeDeviceSlot(deviceSlot);
    }
  } restore{previousBlock, previousDeviceSlot};

  // Read before the row is checked, but not used until the whole-number check below has passed.
  const int layers = m_NLayers;
  try {
    // Its own whole numbers first: a layer count or condition ID that is text is no count.
    RequireWholeNumbers(*this, "Glazing system " + std::to_string(m_ID) + " (" + m_Name + ")", "GlzSys");
    // Must precede all loops over the layers: the fixed arrays hold kF4GlzSysMaxLayers entries,
    // and a count below 1 would give no valid size for positions.
    if (layers < 1 || layers > kF4GlzSysMaxLayers) {
      FailWith("Glazing system " + std::to_string(m_ID) + " (" + m_Name + ") has " + std::to_string(layers) +
               " layers; a glazing system has 1 to " + std::to_string(kF4GlzSysMaxLayers) + ".");
    }
    // The gas set of a slot holds at most 10 gases: refuse before anything is filled.
    {
      // Gap k lies between layers k and k + 1, so three layers have the gaps 0 and 1. A missing
      // row is left out of the count here and refused in step 7.
      std::vector<std::int32_t> gapIDs;
      CGapListRS gapRows(m_pDatabase);
      OpenOnParent(gapRows, m_ID);
      for (int k = 0; k + 1 < layers; ++k)
        if (gapRows.FindIndex(m_ID, k, false)) gapIDs.push_back(gapRows.m_ID);
      const std::size_t gases = DistinctGases(gapIDs, m_pDatabase).size();
      // The same limit guards componentSlot in step 9. Testing it here lets the message give the
      // full number of gases before the record or the slot is touched.
      if (gases > static_cast<std::size_t>(kF4MaxGasComponents)) {
        FailWith("Glazing system " + std::to_string(m_ID) + " (" + m_Name + ") uses " + std::to_string(gases) +
                 " different gases, air included; a glazing system can hold at most " +
                 std::to_string(kF4MaxGasComponents) + ". The calculation cannot be performed.");
      }
    }

    // Made anew where it is: a record made apart and copied in costs a copy of its size.
    static_assert(std::is_trivially_destructible_v<F4GlzSysRecord>);
    // Overwrites whatever an earlier build left in the caller's storage without running a
    // destructor, which the assertion above permits. The refusals before this point leave *out as
    // it was.
    std::construct_at(out);
    // The shading layers' preparation fills the slot's device table anew.
    TheShadeDeviceTable().Clear();
    // 1. BSDF flags.
    const std::vector<int> shadePositions = GetShadingLayers();
    // Glass that diffuses sets the flag as well, so it can be 1 while shadePositions is empty.
    out->HasShadingLayers = (!shadePositions.empty() || HasDiffusingGlassLayer()) ? 1 : 0;
    // Also read in step 12, where it decides whether the CSV header can be written at all.
    model.BsdfResultsNeeded = out->HasShadingLayers != 0 || thePreferences.SpecularMatrixOpticalCalc;
    // 2. Vacuum limits.
    model.VacuumMaxPressure = VacuumMaxPressure();
    // Kept in millimetres for the comparison with the gap widths in step 9, while the model
    // receives metres: 1 mm is stored as 0.001.
    const float vacuumMaxGapMM = SettingFloat("VacuumMaxGapThickness", 1.0f);
    model.VacuumMaxGapThickness = vacuumMaxGapMM * 0.001f;

    const std::string self = "Glazing system " + std::to_string(m_ID) + " (" + m_Name + ")";
    RequireInputs(*this, self, "GlzSys", {"Tilt"});
    // The system's own size is required only if step 4 will use it; with the nominal size switched
    // on, Height and Width are not checked here.
    if (!thePreferences.UseNominalHeight) RequireInputs(*this, self, "GlzSys", {"Height", "Width"});
    // 3. Header and the stored results.
    out->ID = m_ID;
    out->ChromicsIndex = m_ChromicsIndex;
    // Only the low 16 bits fit the record: 0x10001 would be stored as 1.
    out->Status = static_cast<std::int16_t>(m_Status & 0xFFFF);
    out->Timestamp = m_Timestamp;
    CopyName(out->Name, kF4NameLength + 1, m_Name);
    out->NLayers = layers;
    out->EnvConditions = m_EnvConditions;
    out->EnvTimestamp = m_EnvTimestamp;
    out->Tilt = m_Tilt;
    out->Keff = m_Keff;
    out->Thickness = m_Thickness;
    // From here to SolarSummer the values are carried over as the row holds them; nothing in this
    // function recalculates them.
    out->UvalCenterWinter = m_UvalCenterWinter;
    out->UvalCenterSummer = m_UvalCenterSummer;
    out->SCWinter = m_SCWinter;
    out->SCSummer = m_SCSummer;
    out->SHGC = m_SHGC;
    out->RHInsideWinter = m_RHInsideWinter;
    out->RHInsideSummer = m_RHInsideSummer;
    out->RHOutsideWinter = m_RHOutsideWinter;
    out->RHOutsideSummer = m_RHOutsideSummer;
    out->RelHeatGain = m_RelHeatGain;
    out->Tsol = m_Tsol;
    out->Tvis = m_Tvis;
    out->Routsol = m_Routsol;
    out->Rinsol = m_Rinsol;
    out->Routvis = m_Routvis;
    out->Rinvis = m_Rinvis;
    out->Tdw_K = m_Tdw_K;
    out->Tdw_ISO = m_Tdw_ISO;
    out->Tuv = m_Tuv;
    out->Tir = m_Tir;
    out->Emishout = m_Emishout;
    out->Emishin = m_Emishin;
    out->HoutWinter = m_HoutWinter;
    out->HoutSummer = m_HoutSummer;
    out->HinWinter = m_HinWinter;
    out->HinSummer = m_HinSummer;
    out->HCinWinter = m_HCinWinter;
    out->HRinWinter = m_HRinWinter;
    out->HCinSummer = m_HCinSummer;
    out->HRinSummer = m_HRinSummer;
    out->HCoutWinter = m_HCoutWinter;
    out->HRoutWinter = m_HRoutWinter;
    out->HCoutSummer = m_HCoutSummer;
    out->HRoutSummer = m_HRoutSummer;
    out->ToutWinter = m_ToutWinter;
    out->ToutSummer = m_ToutSummer;
    out->TinWinter = m_TinWinter;
    out->TinSummer = m_TinSummer;
    out->SolarWinter = m_SolarWinter;
    out->SolarSummer = m_SolarSummer;
    // The ID in front keeps systems of the same name apart: a system with ID 12 gets a run name
    // that begins with "12_".
    model.RunName = std::to_string(m_ID) + "_" + MakeValidFileName(m_Name);
    // Entry 0 of Names is the system itself, so layer k is found at k + 1 in step 8.
    CopyName(out->Names[0], kF4NameLength, m_Name);

    // 4. Glazing size.
    if (thePreferences.UseNominalHeight) {
      out->IGHeight = thePreferences.NominalGlazingHeight;
      out->IGWidth = thePreferences.NominalGlazingWidth;
    } else {
      out->IGHeight = m_Height;
      out->IGWidth = m_Width;
    }

    // 5. Layer rows of this state.
    std::vector<int> positions(static_cast<std::size_t>(layers));
    for (int k = 0; k < layers; ++k) positions[static_cast<std::size_t>(k)] = k;
    CGlassListRS layerRows(m_pDatabase);
    // Asks for the positions 0 to layers - 1 of this one state, and FindLayer then picks each row
    // out of that selection.
    layerRows.SelectLayers(m_ID, positions, m_ChromicsIndex);
    // flipped and isShade keep what the layer rows say, because step 8 needs it after LayerID and
    // LayerType have been overwritten for shades.
    std::array<bool, kF4GlzSysMaxLayers> flipped{};
    std::array<bool, kF4GlzSysMaxLayers> isShade{};
    bool anyGlass = false;
    for (int k = 0; k < layers; ++k) {
      const auto ku = static_cast<std::size_t>(k);
      if (!layerRows.FindLayer(m_ID, k, m_ChromicsIndex)) {
        FailWith(NoLayerRowText(k));
      }
      RequireInputs(layerRows, self + ", layer row " + std::to_string(k + 1), "GlassList", {"Flip"});
      // Final for glass, where it is the key to the glass record in step 8. For a shading layer,
      // step 6 replaces it with the ID from ShadeList.
      out->LayerID[ku] = layerRows.m_ID;
      F4GlzSysLayerResults& results = out->LayerResults[ku];
      results.T1Uval = layerRows.m_T1Uval;
      results.T2Uval = layerRows.m_T2Uval;
      results.T1SHGC = layerRows.m_T1SHGC;
      results.T2SHGC = layerRows.m_T2SHGC;
      results.AbsSol = layerRows.m_AbsSol;
      results.Keff = layerRows.m_Keff;
      flipped[ku] = layerRows.m_Flip != 0;
      isShade[ku] = layerRows.IsShadingLayer();
      // The 1 is provisional: step 8 replaces it with the type that belongs to the shading layer's
      // own record. For glass the 0 stays.
      out->LayerType[ku] = isShade[ku] ? 1 : 0;
      anyGlass = anyGlass || !isShade[ku];
    }
    // A system made of shades alone is not calculated; no text is shown here, only the code goes
    // back to the caller.
    if (!anyGlass) Fail(32892);
    // A layer row that says it is a shade names its shading layer in ShadeList; without that
    // row there is no shade to calculate (and none is made up). The base rows' shades are
    // checked where their openings are read (6.); here a state's own rows' others.
    {
      // Concerns only layers that are shades in this state but are absent from shadePositions.
      // ShadeList is opened at the first such layer, so a system without one costs no query.
      CShadeListRS shades(m_pDatabase);
      bool opened = false;
      for (int k = 0; k < layers; ++k) {
        if (!isShade[static_cast<std::size_t>(k)] ||
            std::find(shadePositions.begin(), shadePositions.end(), k) != shadePositions.end())
          continue;
        if (!opened) OpenOnParent(shades, m_ID);
        opened = true;
        if (!shades.FindIndex(m_ID, k, false)) FailWith(NoShadeRowText(k));
      }
    }
    // A layer row beyond the layer count would be left out of the calculation without a word.
    {
      // The Index column counts from 1, unlike k, which counts from 0. With three layers the rows
      // 1 to 3 are accepted, and a row with Index 0 or 4 stops the build.
      fenrik::dao::DaoRecordset extra(m_pDatabase);
      extra.Open(fenrik::dao::dbOpenSnapshot,
                 "SELECT Index FROM GlassList WHERE ParentID = " + std::to_string(m_ID) + " AND ChromicsIndex = " +
                     std::to_string(m_ChromicsIndex) + " AND (Index < 1 OR Index > " + std::to_string(layers) +
                     ") ORDER BY Index");
      if (!extra.IsEOF()) {
        const fenrik::dao::DaoVariant index = extra.GetFieldValue(0);
        FailWith(self + ": the table GlassList holds a layer row with Index " +
                 (index.IsNull() ? std::string("empty") : index.AsString()) + ", outside the " +
                 std::to_string(layers) + " layers that the column NLayers of the table GlzSys gives.");
      }
    }

    // So would a gap row beyond the gaps between those layers.
    {
      // The rows allowed are 1 to layers - 1: three layers accept 1 and 2, a single layer accepts
      // none. The query has no ChromicsIndex, since the gap rows belong to the system and not to
      // one of its states.
      fenrik::dao::DaoRecordset extra(m_pDatabase);
      extra.Open(fenrik::dao::dbOpenSnapshot,
                 "SELECT Index FROM GapList WHERE ParentID = " + std::to_string(m_ID) + " AND (Index < 1 OR Index > " +
                     std::to_string(std::max(layers - 1, 0)) + ") ORDER BY Index");
      if (!extra.IsEOF()) {
        const fenrik::dao::DaoVariant index = extra.GetFieldValue(0);
        FailWith(self + ": the table GapList holds a gap row with Index " +
                 (index.IsNull() ? std::string("empty") : index.AsString()) + ", outside the " +
                 std::to_string(std::max(layers - 1, 0)) + (layers == 2 ? " gap" : " gaps") + " between the " +
                 std::to_string(layers) + " layers that the column NLayers of the table GlzSys gives.");
      }
    }

    // 6. Openings of the shading layers.
    CShadeListRS shadeRows(m_pDatabase);
    // Stays open for the rest of the build: steps 6, 7 and 10 all move around in this one
    // recordset, so each must call FindIndex before it reads a value.
    CGapListRS gapRows(m_pDatabase);
    if (!shadePositions.empty()) OpenOnParent(shadeRows, m_ID);
    OpenOnParent(gapRows, m_ID);
    // Filled by position for the lookup in step 8; a position that this loop does not reach keeps
    // 0.
    std::array<std::int32_t, kF4GlzSysMaxLayers> shadeIDs{};
    for (int k : shadePositions) {
      if (k < 0 || k >= layers) continue;
      const auto ku = static_cast<std::size_t>(k);
      if (!shadeRows.FindIndex(m_ID, k, false)) FailWith(NoShadeRowText(k));
      RequireInputs(shadeRows, self + ", shading layer row " + std::to_string(k + 1), "ShadeList");
      // Returns the width by value, which matters because each call moves gapRows: the two widths
      // compared below come from two different rows of the same recordset.
      const auto gapWidth = [&](int g) {
        if (!gapRows.FindIndex(m_ID, g, false))
          FailWith("Glazing system " + std::to_string(m_ID) + " has no gap " + std::to_string(g + 1) +
                   " next to its shading layer " + std::to_string(k + 1) + ".");
        return gapRows.m_Thickness;
      };
      float g = 0.0f;
      // A single layer has no gap beside it, so g stays 0 and all four openings come out as 0.
      if (layers == 1) {
        g = 0.0f;
      } else if (k == 0) {
        g = gapWidth(0);
      } else if (k == layers - 1) {
        g = gapWidth(k - 1);
      } else {
        // With a gap on both sides, the narrower one limits the openings.
        g = std::min(gapWidth(k - 1), gapWidth(k));
      }
      // An opening counts only up to the width of the gap, and 1e-6 turns square millimetres into
      // square metres. A width of 1000, an opening of 20 and a gap of 12 give 1000 * 12 * 1e-6 =
      // 0.012. The other three follow the same rule, the side openings with the height.
      out->Atop[ku] = out->IGWidth * std::min(shadeRows.m_At, g) * 1e-6f;
      out->Abot[ku] = out->IGWidth * std::min(shadeRows.m_Ab, g) * 1e-6f;
      out->Al[ku] = out->IGHeight * std::min(shadeRows.m_Al, g) * 1e-6f;
      out->Ar[ku] = out->IGHeight * std::min(shadeRows.m_Ar, g) * 1e-6f;
      out->LayerID[ku] = shadeRows.m_ID;
      // Keeps the whole millions of the ID by cutting off the fraction: 12000345 gives 12.
      out->LayerIDGroup[ku] = static_cast<std::int32_t>(shadeRows.m_ID * 1e-6);
      shadeIDs[ku] = shadeRows.m_ID;
    }

    // 7. Gap rows.
    for (int k = 0; k + 1 < layers; ++k) {
      const auto ku = static_cast<std::size_t>(k);
      if (!gapRows.FindIndex(m_ID, k, false)) {
        FailWith("Glazing system " + std::to_string(m_ID) + " has no gap " + std::to_string(k + 1) + ".");
      }
      const std::string gapRow = self + ", gap row " + std::to_string(k + 1);
      RequireInputs(gapRows, gapRow, "GapList", {"Thickness"});
      // The ventilation columns have to be filled only for a ventilated gap; otherwise they are
      // not looked at, and the record gets zeros below.
      if (gapRows.m_Ventilated) RequireInputs(gapRows, gapRow, "GapList", {"Vvent", "Tvent"});
      out->GapID[ku] = gapRows.m_ID;
      // Remains in millimetres, the unit in which step 9 compares it with the vacuum limit.
      out->GapWidth[ku] = gapRows.m_Thickness;
      out->GapVentilated[ku] = gapRows.m_Ventilated;
      out->Vvent[ku] = gapRows.m_Ventilated ? gapRows.m_Vvent : 0.0f;
      out->Tvent[ku] = gapRows.m_Ventilated ? gapRows.m_Tvent : 0.0f;
    }
    // No layer has position -1, so unless the search below finds a chromogenic layer, step 8 takes
    // the stored glass for all glass layers.
    int chromogenicLayer = -1;
    std::int32_t chromogenicProduct = -1;
    if (checkChromogenic) {
      // Found as every other path finds it: the base layer row may hold state 0's own glass.
      const ChromogenicLayerFound found = FindChromogenicLayer(*this);
      if (found.count > 1) {
        FailWith("Error: only one chromogenic layer is allowed in a glazing system");
      }
      if (found.count == 1) {
        chromogenicLayer = found.position;
        chromogenicProduct = found.productID;
      }
    }
    // Layer rows of a state the system has no row of would be passed over (a plain system has
    // the one state 0).
    if (m_ChromicsIndex == 0) {
      // Rows of other states are looked for first: a plain system has none, and needs no more.
      fenrik::dao::DaoRecordset rows(m_pDatabase);
      // Sorted by state and index, so the message names the lowest stray row if there are several.
      rows.Open(fenrik::dao::dbOpenSnapshot, "SELECT ChromicsIndex, [Index] FROM GlassList WHERE ParentID = " +
                                                 std::to_string(m_ID) +
                                                 " AND ChromicsIndex <> 0 ORDER BY ChromicsIndex, [Index]");
      // The states the system does have are read only after a layer row of another state has
      // turned up.
      std::vector<std::int64_t> states;
      if (!rows.IsEOF()) {
        fenrik::dao::DaoRecordset own(m_pDatabase);
        own.Open(fenrik::dao::dbOpenSnapshot, "SELECT ChromicsIndex FROM GlzSys WHERE ID = " + std::to_string(m_ID));
        for (; !own.IsEOF(); own.MoveNext()) states.push_back(own.GetFieldValue(0).AsInt64());
      }
      for (; !rows.IsEOF(); rows.MoveNext()) {
        const fenrik::dao::DaoVariant state = rows.GetFieldValue(0);
        // Rows without a state number are passed over, as are rows whose state has its own row in
        // GlzSys. The first one left stops the build.
        if (state.IsNull() || std::find(states.begin(), states.end(), state.AsInt64()) != states.end()) continue;
        FailWith(self + ": the table GlassList holds a row of ChromicsIndex " + state.AsString() + " (Index " +
                 rows.GetFieldValue(1).AsString() +
                 ") for it, but the table GlzSys holds no row of that ChromicsIndex for it: the system has no such "
                 "state.");
      }
    }

    // 8. Layer records.
    if (loadSpectra && CurrentSpectralArrays())
      for (int k = 0; k < layers; ++k) CurrentSpectralArrays()->NumWavelengths[k + 1] = 0;
    CGlassRS glass(m_pDatabase);
    CMaterialRS material(m_pDatabase);
    for (int k = 0; k < layers; ++k) {
      const auto ku = static_cast<std::size_t>(k);
      // The flip bit follows the layer row alone: it is set or cleared here whatever the product's
      // own status says. The status is cut to 16 bits on the way.
      const auto withFlip = [&](std::int32_t status) {
        const auto s = static_cast<std::int16_t>(status & 0xFFFF);
        return static_cast<std::int16_t>(flipped[ku] ? (s | kF4LayerFlipped) : (s & ~kF4LayerFlipped));
      };
      // The defaults stay in force for shading layers and for glass whose material record is not
      // found.
      double youngs = kDefaultYoungsModulus;
      double poisson = kDefaultPoissonsRatio;
      if (!isShade[ku]) {
        if (!OpenOnID(glass, out->LayerID[ku])) {
          FailWith("Glazing system " + std::to_string(m_ID) + ": glass " + std::to_string(out->LayerID[ku]) +
                      " of layer " + std::to_string(k + 1) + " does not exist.");
        }
        RequireInputs(glass, self + ", glass " + std::to_string(glass.m_ID) + " (" + glass.m_Name + ")", "Glass");
        // Decides whether the ordinary preparation below still has to run for this layer.
        bool interpolated = false;
        if (k == chromogenicLayer) {
          ChromogenicStateList states;
          ChromogenicState switching;
          LoadChromogenicStates(chromogenicProduct, states, switching);
          // With fewer states than the minimum, a failed interpolation is accepted and the layer
          // keeps its own glass.
          const bool enoughStates = states.size() >= kMinChromogenicStates;
          // Works on the open glass record itself, so the status, thickness, conductivity and
          // material read from it further down are those left by the interpolation.
          const bool layerInterpolated =
              switching.Valid && InterpolateChromogenicLayer(states, switching.PropertyValue, glass);
          // With enough states a failed interpolation (two states at one switching value, shown
          // by the interpolation) leaves no optics for the switching state: the layer's own glass
          // would stand in for it unnoticed.
          if (switching.Valid && enoughStates && !layerInterpolated) Fail(-1);
          if (layerInterpolated) {
            interpolated = true;
            // From here on the ID no longer names a stored glass. That is why the time stamp below
            // is looked up with out->LayerID instead of glass.m_ID.
            glass.m_ID = -2;
            glass.m_Name = "Custom";
            // Called without loading spectra, because those of the stored glass would be wrong for
            // this state; the interpolated ones are loaded by the next step if they are wanted.
            if (glass.PrepareLayerSpectra(&out->Layer[ku], flipped[ku], k, false) != 0) Fail(-1);
            if (loadSpectra &&
                InterpolateChromogenicSpectra(k, flipped[ku], states, switching, switching.PropertyValue))
              out->Layer[ku].SpectralDataKind = 1;
          }
        }
        if (!interpolated && glass.PrepareLayerSpectra(&out->Layer[ku], flipped[ku], k, loadSpectra) != 0) Fail(-1);
        // The copy of the layer row's glass the currency test compares (a chromogenic product's
        // states counted), whatever glass the interpolation put in its place.
        const std::int32_t stampCopy = resultcurrency::GlassStampCopy(*m_pDatabase, out->LayerID[ku]);
        out->LayerTimestamp[ku] = stampCopy;
        out->LayerStatus[ku] = withFlip(glass.m_Status);
        out->LayerThickness[ku] = glass.m_Thickness;
        out->LayerConductivity[ku] = glass.m_Conductivity;
        out->LayerResults[ku].GlassTimestamp = stampCopy;
        CopyName(out->Names[k + 1], kF4NameLength, glass.m_Name);
        // A missing material is no reason to stop: the two default values set above are then used.
        if (OpenOnID(material, glass.m_MaterialID)) {
          youngs = material.m_YoungsModulusE;
          poisson = material.m_PoissonsRatio;
        }
      } else {
        // Both the record and a preparer are needed. The message below depends on which is absent:
        // without a record the layer cannot be found, without a preparer shading layers cannot be
        // calculated at all.
        const auto info = FindShadingLayer(shadeIDs[ku]);
        const ShadingLayerPreparer prepare = GetShadingLayerPreparer();
        if (!info || !prepare) {
          FailWith(info ? "Glazing system " + std::to_string(m_ID) + " holds a shading layer (layer " +
                              std::to_string(k + 1) +
                              "); glazing systems with shading layers cannot be calculated in this version."
                        : "Glazing system " + std::to_string(m_ID) + ": the shading layer " +
                              std::to_string(shadeIDs[ku]) + " of layer " + std::to_string(k + 1) +
                              " cannot be found.");
        }
        // A missing type would read as 0 and pass for a horizontal venetian blind.
        if (info->TypeIsNull)
          FailWith(self + ": the shading layer " + std::to_string(info->ID) + " (" + info->Name + ") of layer " +
                   std::to_string(k + 1) + " has no type: the column Type of the table ShadingLayer is empty.");
        // Two stored types lead to kF4LayerBsdf. Fritted glass is entered as glass, yet still
        // passes through the shade preparation below, because isShade is unchanged.
        switch (info->Type) {
          case kShadingLayerTypeHorizontalVenetian: out->LayerType[ku] = kF4LayerHorizontalVenetian; break;
          case kShadingLayerTypeDiffusing: out->LayerType[ku] = kF4LayerDiffusing; break;
          case kShadingLayerTypeWoven: out->LayerType[ku] = kF4LayerWoven; break;
          case kShadingLayerTypeFrittedGlass: out->LayerType[ku] = kF4LayerGlass; break;
          case kShadingLayerTypeVerticalVenetian: out->LayerType[ku] = kF4LayerVerticalVenetian; break;
          case kShadingLayerTypePerforated: out->LayerType[ku] = kF4LayerPerforated; break;
          case kShadingLayerTypeBsdfFile:
          case kShadingLayerTypeKaldeModel: out->LayerType[ku] = kF4LayerBsdf; break;
          default:
            // Any other type would pass for a venetian blind.
            FailWith(self + ": the shading layer " + std::to_string(info->ID) + " (" + info->Name +
                     ") of layer " + std::to_string(k + 1) + " has the unknown type " + std::to_string(info->Type) +
                     ".");
        }
        out->LayerTimestamp[ku] = info->Timestamp;
        out->LayerStatus[ku] = withFlip(info->Status);
        out->LayerThickness[ku] = info->MaterialThickness;
        out->LayerConductivity[ku] = info->Conductivity;
        out->Ah[ku] = m_Height * info->PermeabilityFactor * 1e-6f * m_Width;
        out->ConvectionFactor[ku] = info->ConvectionFactor;
        // Runs after the type, status and thickness are in the record, and receives the slot along
        // with it. Any result other than 0 stops the build, with no text added here.
        if (prepare(*info, k, flipped[ku], slot, out) != 0) Fail(-1);
        CopyName(out->Names[k + 1], kF4NameLength, info->Name);
      }
      out->YoungsModulus[ku] = youngs;
      out->PoissonsRatio[ku] = poisson;
    }

    // 9. Gas set of the slot.
    F4GasSet& gases = model.GasSet[static_cast<std::size_t>(slot)];
    // Clears the components, indexes and pillars of the system that used this slot before, which
    // would otherwise remain behind the new ones.
    gases = F4GasSet{};
    std::vector<std::int32_t> componentIDs;
    CGapRS gap(m_pDatabase);
    if (OpenOnID(gap, resultcurrency::kAirGasID)) gap.FillF4GasRecord(gases.Component[0]);
    // componentIDs runs parallel to gases.Component: position i holds the ID of the gas stored in
    // Component[i]. Both must grow together, as componentSlot does it.
    componentIDs.push_back(resultcurrency::kAirGasID);
    gases.ComponentCount = 1;
    // Returns the place of a gas in the set and adds it at first use, so gaps with the same gas
    // share one entry. If the gaps ask for gases 5, 7 and 5, neither being air, the results are 1,
    // 2 and 1.
    const auto componentSlot = [&](std::int32_t gasID) -> std::int32_t {
      const auto it = std::find(componentIDs.begin(), componentIDs.end(), gasID);
      if (it != componentIDs.end()) return static_cast<std::int32_t>(it - componentIDs.begin());
      if (componentIDs.size() >= static_cast<std::size_t>(kF4MaxGasComponents)) Fail();  // counted above
      // A recordset of its own, so that looking up a component does not move the gap record the
      // loop is working on.
      CGapRS component(m_pDatabase);
      if (!OpenOnID(component, gasID)) {
        FailWith("Glazing system " + std::to_string(m_ID) + ": the gas " + std::to_string(gasID) +
                    " of a mixture does not exist.");
      }
      RequireInputs(component, self + ", gas " + std::to_string(gasID) + " (" + component.m_Name + ")", "Gap");
      component.FillF4GasRecord(gases.Component[componentIDs.size()]);
      componentIDs.push_back(gasID);
      gases.ComponentCount = static_cast<std::int32_t>(componentIDs.size());
      return gases.ComponentCount - 1;
    };
    const bool deflection = HasModelOption1();
    // A vacuum gap only notes the wish here, and the option is switched off after the loop. Gas
    // gaps before and after it therefore get their pillar entries by the same rule.
    bool clearDeflection = false;
    CGapMixRS mix(m_pDatabase);
    CGapPillarRS pillar(m_pDatabase);
    for (int k = 0; k + 1 < layers; ++k) {
      const auto ku = static_cast<std::size_t>(k);
      if (!OpenOnID(gap, out->GapID[ku])) {
        FailWith("Glazing system " + std::to_string(m_ID) + ": the gap record " + std::to_string(out->GapID[ku]) +
                    " of gap " + std::to_string(k + 1) + " does not exist.");
      }
      // Only the pressure is checked at first, since the vacuum test needs it for both kinds of
      // gap. A pure gas has its other values checked further down, a mixture those of its
      // components.
      RequireInputs(gap, self + ", gas " + std::to_string(gap.m_ID) + " (" + gap.m_Name + ")", "Gap",
                    {"Pressure"});
      // The editor's limit between a vacuum and a gas: a gas of 5 Pa is neither.
      if (const std::string refused = gap.VacuumPressureErrors(
              self + ", gap " + std::to_string(k + 1) + ": the gas " + std::to_string(gap.m_ID) + " (" + gap.m_Name + ")",
              model.VacuumMaxPressure);
          !refused.empty())
        FailWith(refused);
      out->GapPressure[ku] = gap.m_Pressure;
      // A mixture's copy counts the gases it mixes, a vacuum gap's its pillar.
      out->GapTimestamp[ku] = resultcurrency::GasStampCopy(*m_pDatabase, gap.m_ID);
      // Both sides are in millimetres: with a limit of 1, a vacuum gap of 1.2 stops the build. No
      // text is shown here, only the code is passed back.
      if (gap.m_Vacuum && out->GapWidth[ku] > vacuumMaxGapMM) Fail(274);
      auto& index = gases.ComponentIndex[ku];
      auto& fraction = gases.ComponentFraction[ku];
      // Unused places are marked with -1, because 0 is a valid index and means air.
      index.fill(-1);
      fraction.fill(0.0f);
      const std::int32_t gapID = gap.m_ID;
      const int components = gap.m_nGasses;
      F4GasRecord gapGas;
      // Describes the gap's own record, a mixture included, and goes to GapGas; the separate gases
      // are kept in the gas set.
      gap.FillF4GasRecord(gapGas);
      std::string gapName = gap.m_Name;
      const bool vacuum = gap.m_Vacuum;
      const std::int32_t pillarID = gap.m_PillarID;
      // Runs before the component rows are read, so a faulty mixture is refused as a whole, with
      // the gap named in front of the message.
      if (!vacuum)
        if (const std::string mixture = CGapRS::GasMixtureErrors(m_pDatabase, gapID, gapName, components); !mixture.empty())
          FailWith(self + ", gap " + std::to_string(k + 1) + ": " + mixture);
      if (components < 1) {
        RequireInputs(gap, self + ", gas " + std::to_string(gap.m_ID) + " (" + gap.m_Name + ")", "Gap");
        // A pure gas is treated as a mixture of one component with the fraction 1.
        index[0] = componentSlot(gapID);
        fraction[0] = 1.0f;
      } else {
        OpenOnParent(mix, gapID);
        int j = 0;
        // Component j of the mixture fills place j of this gap, while the index stored there
        // points into the shared set. For new gases 5 and 7 after air, the indexes are 1 and 2 and
        // the places behind them stay at -1. The fractions are taken over unscaled.
        for (; j < components && j < kF4MaxGasComponents - 1; ++j) {
          if (!mix.FindIndex(gapID, j, false)) {
            FailWith("Glazing system " + std::to_string(m_ID) + ": component " + std::to_string(j + 1) +
                        " of the gas mixture " + std::to_string(gapID) + " does not exist.");
          }
          RequireInputs(mix, self + ", component " + std::to_string(j + 1) + " of the gas mixture " + std::to_string(gapID),
                        "GapMixtures", {"Percentage"});
          index[static_cast<std::size_t>(j)] = componentSlot(mix.m_GapID);
          fraction[static_cast<std::size_t>(j)] = mix.m_Percentage;
        }
      }
      F4GasSet::PillarEntry& entry = gases.Pillar[ku];
      // Reset first, so that a gas gap without deflection is left with the default entry.
      entry = F4GasSet::PillarEntry{};
      if (vacuum) {
        if (pillarID == 0) ShowMessage("GapID is invalid");
        if (!OpenOnID(pillar, pillarID)) {
          FailWith("Glazing system " + std::to_string(m_ID) + ": the pillar " + std::to_string(pillarID) +
                      " of the vacuum gap " + std::to_string(gapID) + " does not exist.");
        }
        // Spacing and radius are scaled by 0.001 on the way: a spacing of 50 becomes 0.05. The
        // conductivity is passed on unchanged.
        entry = {1, pillar.m_Spacing * 0.001f, pillar.m_Radius * 0.001f, pillar.m_Conductivity};
        if (deflection) clearDeflection = true;
      } else if (deflection) {
        entry = {0, 0.0f, 0.0f, 999.0f};
      }
      out->GapGas[ku] = gapGas;
      CopyName(out->GapNames[k], kF4NameLength, gapName);
    }
    // Has to come before step 10, which asks for the option again and thus skips the deflection
    // input as soon as one gap is a vacuum.
    if (clearDeflection) SetModelOption1(false);

    // 10. Deflection input.
    out->DeflectionModel = 0;
    if (HasModelOption1()) {
      CDeflectionInputRS input(m_pDatabase);
      if (!OpenOnID(input, m_ID)) {
        FailWith("Glazing system " + std::to_string(m_ID) + " asks for deflection but has no deflection input.");
      }
      // The record knows three cases: 0 without deflection, 1 for initial pressure and
      // temperature, 2 for measured gap widths. An input type of 0 gives 1, any other gives 2.
      out->DeflectionModel = input.m_InputType != 0 ? 2 : 1;
      if (out->DeflectionModel == 1) {
        CDeflectionInputPressureTempRS pt(m_pDatabase);
        if (!OpenOnID(pt, m_ID)) {
          FailWith("Glazing system " + std::to_string(m_ID) + " has no initial pressure and temperature.");
        }
        out->Tini = pt.m_TemperatureInitial;
        out->Pini = pt.m_PressureInitial;
        out->Pa = pt.m_PressureAtmospheric;
      } else {
        CDeflectionInputMeasuredDeflectionRS measured(m_pDatabase);
        OpenOnParent(measured, m_ID);
        for (int l = 0; l + 1 < layers; ++l) {
          const auto lu = static_cast<std::size_t>(l);
          // Each gap needs its measured width and its gap row, which is found again because the
          // comparison below reads the nominal thickness from it.
          if (!measured.FindIndex(m_ID, l, false) || !gapRows.FindIndex(m_ID, l, false)) {
            FailWith("Glazing system " + std::to_string(m_ID) + " has no measured width of gap " +
                        std::to_string(l + 1) + ".");
          }
          // The margin of 1e-4 absorbs rounding. For a gap of 12 a measured width of 24 passes,
          // and 24.1 is refused.
          if (measured.m_MeasuredDeflection - 2.0f * gapRows.m_Thickness > 1e-4f) {
            FailWith("Deflected gap width cannot be greater than two times gap width.");
          }
          out->MeasuredGapWidth[lu] = measured.m_MeasuredDeflection;
        }
      }
    }

    // 11. Environment.
    if (fillEnvironment) {
      // Never the conditions left by the system calculated before.
      CEnvCondRS env(m_pDatabase);
      if (!OpenOnID(env, m_EnvConditions))
        FailWith("Glazing system " + std::to_string(m_ID) + " (" + m_Name +
                 ") refers to the environmental conditions " + std::to_string(m_EnvConditions) +
                 ", which do not exist. The calculation cannot be performed.");
      if (const std::string message = env.CheckCalcInputs(self); !message.empty()) FailWith(message);
      // The environment is shared by the whole model and does not belong to the slot. It must be
      // filled before the next statement, which derives the new time stamp from the one stored
      // here.
      env.FillF4EnvCondRecord(&model.Env);
      // The results keep a copy of the conditions with the air the environments are made of.
      model.Env.Timestamp = resultcurrency::EnvStampCopy(*m_pDatabase, model.Env.Timestamp);
    }

    // 12. The header line of the angular-data CSV file.
    model.MatrixCsvFileName.clear();
    // Only the state chosen for the output files starts the file, so building the other states of
    // the system does not empty it. If one of the conditions fails, the file name stays empty.
    if (model.BsdfResultsNeeded && thePreferences.WriteCSVOutput != 0 && !CalcOutputFilesWithheld() &&
        (thePreferences.MatrixFullOrvantaSolar || thePreferences.MatrixFullOrvantaVisible) &&
        m_ChromicsIndex == thePreferences.ChromgenicStateIndex_OutputFile) {
      const std::string file = GetCsvFileName();
      const std::string line = FormatCsvHeaderLine(m_ID, m_Name, m_NLayers, thePreferences.MatrixBasis, m_Comment,
                                                       GetShadeBSDFPaths());
      bool stop = false;
      FlushFileAppends();  // texts queued for this file before it starts again
      NoteCalcOutputFile(file);
      // Asks again for as long as the file cannot be opened and the user wants to retry (answer
      // 1). Answer 0 goes on without the header, and a negative answer stops the build after the
      // loop.
      for (;;) {
        // Opening with "w" discards the content of an earlier run; the header becomes the first
        // line.
        if (std::FILE* f = OpenOutputFile(file, "w")) {
          std::fputs(line.c_str(), f);
          std::fclose(f);
          break;
        }
        const int answer = AskYesNo(LoadResString(262) + " " + file + ".  " + LoadResString(263), true, false);
        if (answer == 1) continue;
        stop = answer < 0;
        break;
      }
      model.MatrixCsvFileName = file;
      if (stop) Fail();
    }

    // 13. The optics cache entry.
    if (createOpticsCacheEntry) CreateOpticsCacheEntry(m_ID);
  } catch (const BuildFailure& failure) {
    // A stop without a code leaves the caller's variable alone, so a caller who needs to tell the
    // cases apart must set it beforehand.
    if (failure.hasError && errorOut) *errorOut = failure.error;
    return true;
  } catch (const std::exception&) {
    // Errors thrown by the database or the standard library in any step end here, with one general
    // text and the code -1.
    ShowMessage("Exception occured in CGlzSysRS::MapF4");
    if (errorOut) *errorOut = -1;
    return true;
  }
  return false;
}

// Adds the current system to the library file, starting the file first if writeHeader is set.
// Returns 0 on success, -1 if the file cannot be opened or the entry cannot be written, and 1 if
// the system has too many layers for the format. In that last case the header may already have
// been written.
int CGlzSysRS::WriteF4GlazingSystemLibrary(std::FILE** file, bool writeHeader, const std::string& path) {
  UseGlzSysTexts();
  // The header goes first, whatever the first system holds.
  if (writeHeader && !OpenF4Library(file, path)) return -1;
  if (m_NLayers > kF4LibraryMaxLayers) {
    ShowMessageId(32893);
    return 1;
  }
  // Value-initialised on the heap, so the ID test below and the copied layer values have defined
  // contents even if MapF4 stops early.
  auto record = std::make_unique<F4GlzSysRecord>();
  // Builds in slot 0 and so replaces that slot's gas set and device table as well as the shared
  // environment. Spectra, the optics cache entry and the chromogenic search are switched off, so a
  // chromogenic layer is exported with its stored glass.
  MapF4(record.get(), 0, true, false, nullptr, false, false);  // the export goes on whatever its result
  F4LibraryEntry entry;
  entry.ID = m_ID;
  entry.Status = record->Status;
  entry.Timestamp = record->Timestamp;
  // The ID is the first thing step 3 of MapF4 stores, so a match shows that the header was
  // reached. A later stop still takes this branch, and layers not reached then keep their initial
  // values.
  if (record->ID == m_ID) {
    for (const char16_t* c = record->Name; *c; ++c) entry.Name.push_back(*c);
  } else {
    // Model building stopped before the header: the row's own values.
    char16_t name[kF4NameLength + 1] = {};
    // Cuts the name to the same capacity as MapF4 does, so both branches export the same text for
    // the same row.
    CopyToWideBuffer(name, kF4NameLength + 1, m_Name);
    for (const char16_t* c = name; *c; ++c) entry.Name.push_back(*c);
    // Cut to 16 bits as in MapF4; the fields that follow repeat what its header step would have
    // stored.
    record->Status = static_cast<std::int16_t>(m_Status & 0xFFFF);
    record->Timestamp = m_Timestamp;
    record->EnvConditions = m_EnvConditions;
    record->EnvTimestamp = m_EnvTimestamp;
    record->Tilt = m_Tilt;
    record->Keff = m_Keff;
    record->Thickness = m_Thickness;
  }
  entry.NLayers = static_cast<std::int16_t>(m_NLayers);
  entry.EnvConditions = record->EnvConditions;
  entry.EnvTimestamp = record->EnvTimestamp;
  entry.Tilt = record->Tilt;
  entry.Keff = record->Keff;
  entry.Thickness = record->Thickness;
  // The bound is the size of the entry's own array, not the layer count, so places beyond the last
  // layer receive the record's initial values.
  for (std::size_t i = 0; i < entry.LayerID.size(); ++i) {
    entry.LayerID[i] = record->LayerID[i];
    entry.LayerTimestamp[i] = record->LayerTimestamp[i];
    entry.LayerStatus[i] = record->LayerStatus[i];
  }
  return WriteF4LibraryEntry(file ? *file : nullptr, entry) ? 0 : -1;
}
