/*
 * Turns the stored results of a glazing system into grids of text for the editor's result pages.
 * The Fill functions take the editor core, return an empty table when no record is open, and
 * otherwise size the grid, write its headings and then its cells. Those that follow the
 * chromogenic state on display get its database row through FindDisplayedRow and show numbers only
 * when that row is up to date. The deflected values come from separate deflection recordsets with
 * a status of their own. The angular table is built from a record passed in, and the SHGC detail
 * from a plain structure that can then be written out as text.
 */
#include "glzsys_editor/ResultPages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Units.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysAngularRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "libraries/ChromogenicsRS.h"
#include "libraries/DeflectionResultsRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/GapRS.h"
#include "platform/dao/DaoException.h"

using fenrik::dao::DaoException;

namespace {

// A question mark is for a value that is missing or out of date; "N/A" is for one that does not
// apply, is blocked by a status bit, or lies outside its valid range.
constexpr const char* kUnknown = "?";
constexpr const char* kNA = "N/A";
// Bits of the deflection row's m_Status. Each blocks one set of conditions, so a deflected
// U-factor can show while the deflected SHGC reads "N/A", and the other way round.
constexpr std::int32_t kDeflectedUNotAvailable = 0x1000;
constexpr std::int32_t kDeflectedShgcNotAvailable = 0x2000;

// The quantity number selects the unit, as it does in Unit. The center of glass columns give the
// same number to both, such as 3 for Ufactor, so that heading and value agree; change them
// together.
std::string Fmt(double v, int decimals, int quantity, int width = 0) { return FormatValue(v, decimals, quantity, width); }
// Keeps a stored preference within 0 to 8, so 12 gives 8 and -1 gives 0. Callers derive widths
// from it, such as d + 2.
int Precision() { return std::clamp(thePreferences.DisplayPrecision, 0, 8); }
std::string Unit(int quantity) { return GetGridUnitLabel(quantity); }

// The number is the one the user sees, counted from 1: "Layer", 2 and "Keff" give "Layer 2 Keff".
// The Find calls for the same layer take the number less one.
std::string LayerHeading(const char* what, int i, const char* after = nullptr) {
  std::string s = std::string(what) + " " + std::to_string(i);
  if (after) s += std::string(" ") + after;
  return s;
}

// The system's deflection-results row; nullptr-like false when missing.
bool OpenDeflection(CGlzSysDeflectionResultsRS& rs, std::int32_t id) {
  // A database error counts as a missing row, so a deflection table that cannot be read gives
  // question marks instead of ending the page.
  try {
    return OpenOnID(rs, id);
  } catch (const DaoException&) {
    return false;
  }
}

// Up to date when stored so and nothing it refers to changed since; what is shown stores nothing.
bool RowIsUpToDate(CGlzSysRS& row) { return row.IsUpToDate(); }

}  // namespace

// The first five tabs are fixed and the others depend on the system and on the lighting engine, so
// a tab's position does not identify its page. Without deflection, the lighting tab stands at
// position 5. Go by the page constant stored with the title.
std::vector<ResultTab> ResultTabs(const CGlzSysRS& record, bool lightingEngineEnabled) {
  std::vector<ResultTab> tabs = {{"Center of Glass Results", kPageCenterOfGlass},
                                 {"Temperature Data", kPageTemperature},
                                 {"Optical Data", kPageOptical},
                                 {"Angular Data", kPageAngular},
                                 {"Color Properties", kPageColor}};
  if (record.HasModelOption1()) tabs.push_back({"Deflection", kPageDeflection});
  if (lightingEngineEnabled) tabs.push_back({"Lumivex Results", kPageLumivex});
  if (record.GetChromogenicOption()) tabs.push_back({"Dynamic Properties", kPageDynamic});
  return tabs;
}

// Opens the caller's own recordset on the system's rows and moves it to the state on display,
// which leaves the editor's recordset where it is. Use the fields of row as results only after it
// returns true.
bool FindDisplayedRow(GlzSysEditorCore& core, CGlzSysRS& row) {
  CGlzSysRS* set = core.Record();
  if (!set || !set->IsOpen() || set->IsEOF()) return false;
  const int index = core.ShownChromicsIndex();
  OpenWhere(row, "ID=" + std::to_string(set->m_ID));
  // The editor's out-of-date flag is copied only for index 0 and only into the row in memory. Rows
  // of other states keep the status they were stored with.
  if (row.FindID(set->m_ID, index)) {
    // The editor's record may be out of date before its edit reaches the database.
    if (index == 0 && (set->m_Status & kStatusOutOfDate)) row.m_Status |= kStatusOutOfDate;
    return true;
  }
  // A state never calculated has no row yet: its page is blank until Calc adds it.
  return false;
}

// Row 0 holds the undeflected results and row 1, present only with the deflection option, the
// deflected ones. The columns are six system values followed by layers and gaps in turn: 6 + n +
// (n - 1) = 2n + 5, so three layers give 11.
GridTable FillCenterOfGlassResults(GlzSysEditorCore& core) {
  GridTable t;
  CGlzSysRS* set = core.Record();
  if (!set || !set->IsOpen() || set->IsEOF()) return t;
  // A system without layers is laid out as one layer, which keeps the column arithmetic valid.
  const int n = std::max<int>(1, set->m_NLayers);
  const bool deflection = set->HasModelOption1();
  t.Resize(deflection ? 2 : 1, 2 * n + 5);
  const int d = Precision();
  const char* names[] = {"Ufactor", "SC", "SHGC", "Rel. Ht. Gain", "Tvis", "Keff"};
  for (int c = 0; c < 6; ++c) t.upper[static_cast<std::size_t>(c)] = names[c];
  t.lower[0] = Unit(3);
  t.lower[3] = Unit(9);
  t.lower[5] = Unit(12);
  // c runs on through layers and gaps while i counts layers. With two layers, column 6 is Layer 1,
  // 7 is Gap 1 and 8 is Layer 2.
  for (int i = 1, c = 6; i <= n; ++i) {
    t.upper[static_cast<std::size_t>(c)] = LayerHeading("Layer", i, "Keff");
    t.lower[static_cast<std::size_t>(c++)] = Unit(12);
    if (i < n) {
      t.upper[static_cast<std::size_t>(c)] = LayerHeading("Gap", i, "Keff");
      t.lower[static_cast<std::size_t>(c++)] = Unit(12);
    }
  }
  CGlzSysRS row(set->m_pDatabase);
  const bool found = FindDisplayedRow(core, row);
  const bool upToDate = found && RowIsUpToDate(row);
  CGlassListRS layer(set->m_pDatabase);
  CGapListRS gap(set->m_pDatabase);
  OpenOnParent(layer, set->m_ID);
  OpenOnParent(gap, set->m_ID);
  // Walks the columns in the same order as the heading loop above; the two must change together.
  // Only the layer value differs between the rows and comes from the callback. The gap value is
  // read from the gap list for both rows.
  const auto keffColumns = [&](int r, auto layerKeff) {
    for (int i = 1, c = 6; i <= n; ++i) {
      t.Set(c++, r, layerKeff(i - 1));
      if (i < n) t.Set(c++, r, gap.FindIndex(set->m_ID, i - 1, true) ? Fmt(gap.m_Keff, 4, 12) : kUnknown);
    }
  };
  if (!upToDate) {
    t.SetAll(0, kUnknown);
    for (int c = 0; c < t.cols; ++c) t.Set(c, 0, kUnknown);
  } else if (row.TestStatusBit11()) {
    // With status bit 11 set, only the visible transmittance is shown from an otherwise current
    // row. It is written last because the loop has just filled its cell with a question mark.
    for (int c = 0; c < t.cols; ++c) t.Set(c, 0, kUnknown);
    t.Set(4, 0, Fmt(row.m_Tvis, d, 0, d + 2));
  } else {
    t.Set(0, 0, Fmt(row.m_UvalCenterWinter, d, 3, d + 2));
    // A negative SC, a negative heat gain or an SHGC outside 0 to 1 is no usable result and reads
    // "N/A". An SHGC of exactly 0 or 1 is still shown.
    t.Set(1, 0, row.m_SCSummer < 0 ? kNA : Fmt(row.m_SCSummer, d, 0, d + 2));
    t.Set(2, 0, row.m_SHGC < 0 || row.m_SHGC > 1 ? kNA : Fmt(row.m_SHGC, d, 0, d + 2));
    t.Set(3, 0, row.m_RelHeatGain < 0 ? kNA : Fmt(row.m_RelHeatGain, d, 9, std::max(d, 4)));
    t.Set(4, 0, Fmt(row.m_Tvis, d, 0, d + 2));
    // The system's Keff needs a gap, and a single layer has none.
    t.Set(5, 0, n == 1 ? kNA : Fmt(row.m_Keff, 4, 12));
    keffColumns(0, [&](int k) {
      return layer.FindOrAddLayer(set->m_ID, k, 0, true) ? std::string(Fmt(layer.m_Keff, 4, 12)) : std::string(kUnknown);
    });
  }
  if (deflection) {
    // Set before the status is examined, so the deflected row is red even when it holds only
    // marks.
    t.SetRowFore(1, kRgbRed);
    CGlzSysDeflectionResultsRS def(set->m_pDatabase);
    // The order matters: the status is read only once a row has been opened.
    if (!OpenDeflection(def, set->m_ID) || (def.m_Status & kStatusOutOfDate)) {
      for (int c = 0; c < t.cols; ++c) t.Set(c, 1, kUnknown);
    } else {
      // The U-factor bit blocks Ufactor, heat gain, Tvis and Keff; the other bit blocks SC and
      // SHGC. The layer and gap columns are filled whatever these bits say.
      const bool noU = def.m_Status & kDeflectedUNotAvailable;
      const bool noShgc = def.m_Status & kDeflectedShgcNotAvailable;
      const float u = def.Single("UvalCenterWinter"), sc = def.Single("SCSummer"), shgc = def.Single("SHGC");
      const float rhg = def.Single("RelHeatGain"), tvis = def.Single("Tvis"), keff = def.Single("Keff");
      t.Set(0, 1, noU ? kNA : Fmt(u, d, 3, d + 2));
      t.Set(1, 1, noShgc || sc < 0 ? kNA : Fmt(sc, d, 0, d + 2));
      t.Set(2, 1, noShgc || shgc < 0 || shgc > 1 ? kNA : Fmt(shgc, d, 0, d + 2));
      t.Set(3, 1, noU || rhg < 0 ? kNA : Fmt(rhg, d, 9, std::max(d, 4)));
      t.Set(4, 1, noU ? kNA : Fmt(tvis, d, 0, d + 2));
      t.Set(5, 1, noU || n == 1 ? kNA : Fmt(keff, 4, 12));
      CGlassListDeflectionResultsRS layers(set->m_pDatabase);
      OpenOnParent(layers, set->m_ID);
      keffColumns(1, [&](int k) {
        return layers.FindIndex(set->m_ID, k, true) ? std::string(Fmt(layers.m_Keff, 4, 12)) : std::string(kUnknown);
      });
    }
  }
  return t;
}

// Column 0 names the condition, column 1 is the outside air, each layer has two surface columns
// and the last is the inside air, 2n + 3 in all. With two layers, Layer 1 is in columns 2 and 3,
// Layer 2 in 4 and 5, and the inside air in 6.
GridTable FillTemperatureData(GlzSysEditorCore& core) {
  GridTable t;
  CGlzSysRS* set = core.Record();
  if (!set || !set->IsOpen() || set->IsEOF()) return t;
  const int n = std::max<int>(1, set->m_NLayers);
  const bool deflection = set->HasModelOption1();
  t.Resize(deflection ? 4 : 2, 2 * n + 3);
  const int last = 2 * n + 2;
  t.upper[0] = "";
  t.lower[0] = Unit(1);
  t.upper[1] = "Outside Air";
  t.upper[static_cast<std::size_t>(last)] = "Inside Air";
  for (int i = 1; i <= n; ++i) {
    t.upper[static_cast<std::size_t>(2 * i)] = LayerHeading("Layer", i);
    t.joined.emplace_back(2 * i, 2 * i + 1);
    t.lower[static_cast<std::size_t>(2 * i)] = "Outer Surface";
    t.lower[static_cast<std::size_t>(2 * i + 1)] = "Inner Surface";
  }
  // Each deflected row lies directly below its undeflected one, so the SHGC row moves from 1 to 2
  // with deflection. uDef and sDef may be used only with deflection, as the table otherwise has
  // two rows.
  const int uRow = 0, uDef = 1, sRow = deflection ? 2 : 1, sDef = 3;
  t.Set(0, uRow, "Ufactor");
  t.Set(0, sRow, "SHGC");
  if (deflection) {
    t.Set(0, uDef, "Ufactor");
    t.Set(0, sDef, "SHGC");
    t.SetRowFore(uDef, kRgbRed);
    t.SetRowFore(sDef, kRgbRed);
  }
  fenrik::dao::DaoDatabase* db = set->m_pDatabase;
  // Air temperatures of the environmental conditions.
  CConditionsRS conditions(db);
  OpenOnParent(conditions, set->m_EnvConditions);
  // Pairs each row with its condition: 0 for the U-factor and 1 for SHGC. These temperatures are
  // inputs, so they show even when nothing has been calculated. A condition that is not found
  // leaves its cell as Resize made it.
  for (auto [r, c] : {std::pair{uRow, 0}, std::pair{sRow, 1}}) {
    if (conditions.FindOutside(set->m_EnvConditions, c)) t.Set(1, r, Fmt(conditions.m_T, 1, 1, 5));
    if (conditions.FindInside(set->m_EnvConditions, c)) t.Set(last, r, Fmt(conditions.m_T, 1, 1, 5));
  }
  CGlzSysRS row(db);
  const bool found = FindDisplayedRow(core, row);
  const bool usable = found && RowIsUpToDate(row) && !row.TestStatusBit11();
  CGlassListRS layer(db);
  OpenOnParent(layer, set->m_ID);
  // Only for kind 9 with the chromogenic option are the layer temperatures looked up for the state
  // on display; otherwise index 0 is asked for.
  const bool byState = core.m_chromKind == 9 && set->GetChromogenicOption();
  for (int i = 1; i <= n; ++i) {
    if (!usable) {
      for (int r : {uRow, sRow}) {
        t.Set(2 * i, r, kUnknown);
        t.Set(2 * i + 1, r, kUnknown);
      }
      continue;
    }
    const bool have = byState ? layer.FindLayer(set->m_ID, i - 1, core.ShownChromicsIndex())
                              : layer.FindOrAddLayer(set->m_ID, i - 1, 0, true);
    // A missing layer leaves its four cells unfilled, unlike an out-of-date system, whose cells
    // get question marks above.
    if (!have) continue;
    t.Set(2 * i, uRow, Fmt(layer.m_T1Uval, 1, 2, 5));
    t.Set(2 * i + 1, uRow, Fmt(layer.m_T2Uval, 1, 2, 5));
    t.Set(2 * i, sRow, Fmt(layer.m_T1SHGC, 1, 2, 5));
    t.Set(2 * i + 1, sRow, Fmt(layer.m_T2SHGC, 1, 2, 5));
  }
  if (deflection) {
    CGlzSysDeflectionResultsRS def(db);
    const bool ok = OpenDeflection(def, set->m_ID) && !(def.m_Status & kStatusOutOfDate);
    CGlassListDeflectionResultsRS layers(db);
    OpenOnParent(layers, set->m_ID);
    // Each entry ties a row to the bit that blocks it and to the fields with its air temperatures.
    // The deflected rows take these from the deflection row, not from the environmental
    // conditions.
    for (auto [r, blocked, tout, tin] :
         {std::tuple{uDef, kDeflectedUNotAvailable, "ToutWinter", "TinWinter"},
          std::tuple{sDef, kDeflectedShgcNotAvailable, "ToutSummer", "TinSummer"}}) {
      // A missing or outdated row is tested first, since its status bits mean nothing then. An
      // empty mark means that numbers follow; any other fills the whole row after its label, air
      // columns included.
      const std::string mark = !ok ? kUnknown : ((def.m_Status & blocked) ? kNA : "");
      if (!mark.empty()) {
        for (int c = 1; c <= last; ++c) t.Set(c, r, mark);
        continue;
      }
      t.Set(1, r, Fmt(def.Single(tout), 1, 1, 5));
      t.Set(last, r, Fmt(def.Single(tin), 1, 1, 5));
      for (int i = 1; i <= n; ++i) {
        if (!layers.FindIndex(set->m_ID, i - 1, true)) continue;
        // The row decides which pair of surface temperatures is read from the same layer record.
        const bool u = r == uDef;
        t.Set(2 * i, r, Fmt(u ? layers.m_T1Uval : layers.m_T1SHGC, 1, 2, 5));
        t.Set(2 * i + 1, r, Fmt(u ? layers.m_T2Uval : layers.m_T2SHGC, 1, 2, 5));
      }
    }
  }
  return t;
}

// A single row: three visible values, three solar ones, one absorptance per layer and three more
// under UV, n + 9 in all. With two layers, Abs1 and Abs2 are in columns 6 and 7 and Tdw-K in 8.
// The two output columns may be null and are left untouched when no record is open.
GridTable FillOpticalData(GlzSysEditorCore& core, int* tsolColumn, int* absColumn) {
  GridTable t;
  CGlzSysRS* set = core.Record();
  if (!set || !set->IsOpen() || set->IsEOF()) return t;
  const int n = std::max<int>(1, set->m_NLayers);
  t.Resize(1, n + 9);
  if (tsolColumn) *tsolColumn = 3;
  if (absColumn) *absColumn = 6;
  t.upper[0] = "Visible";
  t.joined.emplace_back(0, 2);
  t.upper[3] = "Solar";
  t.joined.emplace_back(3, n + 5);
  t.upper[static_cast<std::size_t>(n + 6)] = "UV";
  t.joined.emplace_back(n + 6, n + 8);
  const char* lower[] = {"Tvis", "Rfvis", "Rbvis", "Tsol", "Rfsol", "Rbsol"};
  for (int c = 0; c < 6; ++c) t.lower[static_cast<std::size_t>(c)] = lower[c];
  for (int i = 1; i <= n; ++i) t.lower[static_cast<std::size_t>(5 + i)] = "Abs" + std::to_string(i);
  t.lower[static_cast<std::size_t>(n + 6)] = "Tdw-K";
  t.lower[static_cast<std::size_t>(n + 7)] = "Tdw-ISO";
  t.lower[static_cast<std::size_t>(n + 8)] = "Tuv";
  CGlzSysRS row(set->m_pDatabase);
  const bool found = FindDisplayedRow(core, row);
  const bool upToDate = found && RowIsUpToDate(row);
  // The visible values need only an up-to-date row. The solar and UV values also need status bit
  // 11 clear.
  const bool solar = upToDate && !row.TestStatusBit11();
  const auto put = [&](int c, bool ok, double v, int quantity = 0) { t.Set(c, 0, ok ? Fmt(v, 4, quantity) : kUnknown); };
  put(0, upToDate, row.m_Tvis);
  put(1, upToDate, row.m_Routvis);
  put(2, upToDate, row.m_Rinvis);
  put(3, solar, row.m_Tsol);
  put(4, solar, row.m_Routsol);
  put(5, solar, row.m_Rinsol);
  CGlassListRS layer(set->m_pDatabase);
  OpenOnParent(layer, set->m_ID);
  for (int i = 1; i <= n; ++i) {
    // The absorptances are looked up for the state of the row found above, so they belong to the
    // same state as the system values. Without solar results no lookup is made.
    const bool found = solar && layer.FindOrAddLayer(set->m_ID, i - 1, row.m_ChromicsIndex, true);
    put(5 + i, found, found ? layer.m_AbsSol : 0.0);
  }
  put(n + 6, solar, row.m_Tdw_K, 253);
  put(n + 7, solar, row.m_Tdw_ISO, 253);
  put(n + 8, solar, row.m_Tuv, 253);
  // With shading layers the user may enter Tsol and the absorptances.
  const bool editable = set->HasShadingLayers();
  // Only Tsol and the absorptances can be edited, and only with shading layers. With two layers
  // these are columns 3, 6 and 7; the last test keeps the UV columns read-only.
  for (int c = 0; c < t.cols; ++c) t.At(c, 0).readOnly = !(editable && (c == 3 || c >= 6) && c < n + 6);
  return t;
}

GridTable FillColorProperties(GlzSysEditorCore& core) {
  GridTable t;
  CGlzSysRS* set = core.Record();
  if (!set || !set->IsOpen() || set->IsEOF()) return t;
  t.Resize(2, 6);
  t.Set(0, 0, "Transmittance");
  t.Set(0, 1, "Reflectance");
  t.upper[1] = "Dominant";
  t.lower[1] = "Wavelength (nm)";
  t.upper[2] = "Purity";
  t.lower[2] = Unit(8);
  t.upper[3] = "L*";
  t.upper[4] = "a*";
  t.upper[5] = "b*";
  CGlzSysRS row(set->m_pDatabase);
  const bool found = FindDisplayedRow(core, row);
  const bool upToDate = found && RowIsUpToDate(row);
  // A first dominant wavelength of -1 marks the colour data as not available and puts "N/A" in
  // both rows. The exact comparison works because a float holds -1 exactly.
  const std::string mark = !upToDate ? kUnknown : (row.m_Wldom1 == -1.0f ? kNA : "");
  if (!mark.empty()) {
    for (int r = 0; r < 2; ++r)
      for (int c = 1; c < 6; ++c) t.Set(c, r, mark);
    return t;
  }
  // Fields numbered 1 belong to transmittance and those numbered 2 to reflectance. The Cielab
  // fields run on instead: 1 to 3 for transmittance, 4 to 6 for reflectance.
  t.Set(1, 0, Fmt(row.m_Wldom1, 5, 0, 7));
  t.Set(2, 0, Fmt(row.m_Purity1, 1, 8, 5));
  t.Set(3, 0, Fmt(row.m_Cielab1, 2, 0, 5));
  t.Set(4, 0, Fmt(row.m_Cielab2, 2, 0, 5));
  t.Set(5, 0, Fmt(row.m_Cielab3, 2, 0, 5));
  t.Set(1, 1, Fmt(row.m_Wldom2, 5, 0, 7));
  t.Set(2, 1, Fmt(row.m_Purity2, 2, 8, 5));
  t.Set(3, 1, Fmt(row.m_Cielab4, 2, 0, 5));
  t.Set(4, 1, Fmt(row.m_Cielab5, 2, 0, 5));
  t.Set(5, 1, Fmt(row.m_Cielab6, 2, 0, 5));
  return t;
}

// Layer i stands in column 2i - 1 and gap i in 2i, after the label column. Two layers give four
// columns: label, Layer 1, Gap 1, Layer 2. Whether the system has the deflection option is not
// tested here; ResultTabs offers the page only when it has.
GridTable FillDeflectionResults(GlzSysEditorCore& core) {
  GridTable t;
  CGlzSysRS* set = core.Record();
  if (!set || !set->IsOpen() || set->IsEOF()) return t;
  const int n = std::max<int>(1, set->m_NLayers);
  t.Resize(2, 2 * n);
  t.Set(0, 0, "U-factor Condition");
  t.Set(0, 1, "SHGC Condition");
  t.widths[0] = 120;
  const std::string unit = Unit(6);
  for (int i = 1; i <= n; ++i) {
    t.upper[static_cast<std::size_t>(2 * i - 1)] = LayerHeading("Layer", i);
    t.lower[static_cast<std::size_t>(2 * i - 1)] = "Deflection (" + unit + ")";
    if (i < n) {
      t.upper[static_cast<std::size_t>(2 * i)] = LayerHeading("Gap", i);
      t.lower[static_cast<std::size_t>(2 * i)] = "Width (" + unit + ")";
    }
  }
  CGlzSysDeflectionResultsRS def(set->m_pDatabase);
  if (!OpenDeflection(def, set->m_ID) || (def.m_Status & kStatusOutOfDate)) {
    for (int r = 0; r < 2; ++r)
      for (int c = 1; c < t.cols; ++c) t.Set(c, r, kUnknown);
    return t;
  }
  // A negative deflection gets one more place of width for its sign.
  const auto value = [](float v) { return std::string(FormatValue(v, 3, 6, v < 0 ? 6 : 5)); };
  CDeflectionLayerResultsRS layers(set->m_pDatabase);
  CDeflectionGapResultsRS gaps(set->m_pDatabase);
  OpenOnParent(layers, set->m_ID);
  OpenOnParent(gaps, set->m_ID);
  for (int i = 1; i <= n; ++i) {
    const bool have = layers.FindIndex(set->m_ID, i - 1, false);
    // A missing layer record is tested before the status bit, so it reads "?" even when the
    // condition itself is blocked.
    t.Set(2 * i - 1, 0, !have ? kUnknown : (def.m_Status & kDeflectedUNotAvailable) ? kNA : value(layers.m_Deflection));
    t.Set(2 * i - 1, 1,
          !have ? kUnknown : (def.m_Status & kDeflectedShgcNotAvailable) ? kNA : value(layers.m_SHGCDeflection));
    if (i < n) {
      const bool g = gaps.FindIndex(set->m_ID, i - 1, false);
      t.Set(2 * i, 0, !g ? kUnknown : (def.m_Status & kDeflectedUNotAvailable) ? kNA : value(gaps.m_GapWidth));
      t.Set(2 * i, 1, !g ? kUnknown : (def.m_Status & kDeflectedShgcNotAvailable) ? kNA : value(gaps.m_SHGCGapWidth));
    }
  }
  return t;
}

// One row per state, with a last row for the switching state when there is one. The columns are
// the switching parameter, Tsol, n absorptances and six more values, n + 8 in all. A system
// without the chromogenic option gives an empty table.
GridTable FillDynamicProperties(GlzSysEditorCore& core) {
  GridTable t;
  CGlzSysRS* set = core.Record();
  if (!set || !set->IsOpen() || set->IsEOF() || !set->GetChromogenicOption()) return t;
  const int n = std::max<int>(1, set->m_NLayers);
  // Kind 9 needs both a valid switching state and the system's extra-state option; kind 10 gets
  // the row unconditionally.
  const bool extra = (core.m_chromKind == 9 && core.m_switching.Valid && set->HasExtraStateOption()) ||
                     core.m_chromKind == 10;
  const int states = static_cast<int>(core.m_states.size());
  t.Resize(states + (extra ? 1 : 0), n + 8);
  std::string property;
  // The first state names the parameter for the whole column. With no states the name stays empty,
  // as front() must not be called on an empty list.
  if (!core.m_states.empty()) property = core.m_states.front().PropertyType;
  t.upper[0] = "Switching Parameter";
  // The switching parameter with its unit: a voltage in V, a temperature in the units shown.
  {
    std::string lower = property;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    // rfind with position 0 tests only the start of the text, so both "Temp" and "Temperature"
    // take the temperature unit. A parameter that is neither temperature nor voltage gets no
    // brackets.
    const std::string unit = lower.rfind("temp", 0) == 0 ? GetGridUnitLabel(1)
                             : lower.rfind("volt", 0) == 0 ? std::string("V")
                                                           : std::string();
    t.lower[0] = "Layer " + property + (unit.empty() ? std::string() : " (" + unit + ")");
  }
  t.widths[0] = 150;
  t.upper[1] = "System Properties";
  t.joined.emplace_back(1, n + 7);
  t.lower[1] = "Tsol";
  for (int i = 1; i <= n; ++i) t.lower[static_cast<std::size_t>(1 + i)] = "Abs" + std::to_string(i);
  const char* rest[] = {"Rfsol", "Rbsol", "Tvis", "Rfvis", "Rbvis", "SHGC"};
  for (int i = 0; i < 6; ++i) t.lower[static_cast<std::size_t>(n + 2 + i)] = rest[i];
  std::string lowerProperty = property;
  std::transform(lowerProperty.begin(), lowerProperty.end(), lowerProperty.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  const int q = lowerProperty == "temp" ? 1 : 0;
  CGlzSysRS row(set->m_pDatabase);
  CGlassListRS layer(set->m_pDatabase);
  OpenWhere(row, "ID=" + std::to_string(set->m_ID));
  OpenOnParent(layer, set->m_ID);
  // Writes one state into row r. The lookup goes by the state's own index, not by its place in the
  // list. The parameter is written before the row is looked up, so a state not yet calculated
  // still shows its value, followed by question marks.
  const auto fill = [&](int r, int index, float value) {
    t.Set(0, r, (core.m_chromKind == 9 || core.m_chromKind == 10) ? Fmt(value, 3, q) : "");
    if (!row.FindID(set->m_ID, index) || !row.IsUpToDate()) {
      for (int c = 1; c < t.cols; ++c) t.Set(c, r, kUnknown);
      return;
    }
    t.Set(1, r, Fmt(row.m_Tsol, 3, 0));
    for (int k = 1; k <= n; ++k)
      t.Set(1 + k, r, layer.FindOrAddLayer(set->m_ID, k - 1, index, true) ? std::string(Fmt(layer.m_AbsSol, 3, 0)) : kUnknown);
    // The order must match the headings in rest above, as the two are linked only by position.
    const float values[] = {row.m_Routsol, row.m_Rinsol, row.m_Tvis, row.m_Routvis, row.m_Rinvis, row.m_SHGC};
    for (int i = 0; i < 6; ++i) t.Set(n + 2 + i, r, Fmt(values[i], 3, 0));
  };
  for (int i = 0; i < states; ++i) {
    const ChromogenicState& s = core.m_states[static_cast<std::size_t>(i)];
    fill(i, s.Index, s.PropertyValue);
  }
  if (extra) {
    // The results of the switching state are stored under index -1, apart from the listed states.
    fill(states, -1, core.m_switching.PropertyValue);
    t.SetRowFore(states, kRgbBlue);
  }
  return t;
}

// The angular and lighting pages have no case here and give an empty table. The angular table
// comes from BuildAngularTable, which needs a record instead of the editor core.
GridTable FillResultPage(GlzSysEditorCore& core, ResultPage page) {
  switch (page) {
    case kPageCenterOfGlass: return FillCenterOfGlassResults(core);
    case kPageTemperature: return FillTemperatureData(core);
    case kPageOptical: return FillOpticalData(core);
    case kPageColor: return FillColorProperties(core);
    case kPageDeflection: return FillDeflectionResults(core);
    case kPageDynamic: return FillDynamicProperties(core);
    default: return {};
  }
}

// ---- Angular table -----------------------------------------------------------------------------------

GridTable BuildAngularTable(CGlzSysRS& record) {
  // Stacks one block of rows per chromogenic state, or a single block when there are no states.
  // The columns are the angles from 0 to 90 degrees in steps of 10, then the hemispherical value.
  GridTable t;
  const int n = std::max<int>(1, record.m_NLayers);
  // The chromogenic layer and its states, as the calculation reads them.
  const ChromogenicSystemStates read = ReadChromogenicStates(record);
  // A system for which no kind was read is treated as kind 1, which rules out the extra block
  // below.
  const int kind = read.kind() != 0 ? read.kind() : 1;
  const ChromogenicStateList& states = read.states;
  const ChromogenicState& switching = read.switching;
  const bool extra = (kind == 9 && record.HasExtraStateOption() && switching.Valid) || kind == 10;
  std::vector<ChromogenicState> blocks(states.begin(), states.end());
  // The switching state is added only after real states and works on a copy, with the index -1
  // under which its results are stored. An iterated temperature replaces its value when there is
  // one; otherwise the value that was read stays.
  if (extra && !states.empty()) {
    ChromogenicState s = switching;
    s.Index = -1;
    if (const std::optional<float> iterated = IteratedSwitchingTemperature(record, read)) s.PropertyValue = *iterated;
    if (s.PropertyType.empty()) s.PropertyType = states.front().PropertyType;
    blocks.push_back(s);
  }
  const bool deflection = record.HasModelOption1();
  // A block holds Tsol, n absorptances and six more values, plus one row for the deflected SHGC.
  const int block = n + 7 + (deflection ? 1 : 0);
  const int s = static_cast<int>(blocks.size());
  // Every block but the first has a heading row above it, hence the -1. Two layers, three states
  // and no deflection give blocks of 9 rows, starting at 0, 10 and 20, with headings in 9 and 19:
  // 3 * 10 - 1 = 29 rows.
  const int rows = s == 0 ? block : s * (block + 1) - 1;
  t.Resize(rows, 11);
  // Incidence angles with their degree sign; the repeated block headings copy these texts.
  for (int c = 0; c < 10; ++c) t.upper[static_cast<std::size_t>(c)] = std::to_string(c * 10) + "\u00B0";
  t.upper[10] = "Hemis";
  // The order of these names fixes the rows that fillBlock writes: Tsol at 0, layer l at l, the
  // six others from n + 1 and the deflected SHGC last.
  std::vector<std::string> names = {"Tsol"};
  for (int i = 1; i <= n; ++i) names.push_back("Abs" + std::to_string(i));
  for (const char* name : {"Rfsol", "Rbsol", "Tvis", "Rfvis", "Rbvis", "SHGC"}) names.emplace_back(name);
  if (deflection) names.emplace_back("SHGC");

  CGlzSysDeflectionResultsRS def(record.m_pDatabase);
  const bool haveDef = deflection && OpenDeflection(def, record.m_ID);
  const auto fillBlock = [&](int first, int chromicsIndex) {
    for (int i = 0; i < block; ++i) t.side[static_cast<std::size_t>(first + i)] = names[static_cast<std::size_t>(i)];
    if (deflection) t.sideFore[static_cast<std::size_t>(first + block - 1)] = kRgbRed;
    for (int c = 0; c < 11; ++c) {
      // An error ends only the current angle: cells already written stay, the remaining angles are
      // still read, and the deflected SHGC below is still set.
      try {
        CGlzSysAngularRS angular(record.m_pDatabase);
        // Angles are stored from 1, hence c + 1: 0 degrees is AngleIndex 1, 90 degrees is 10 and
        // the hemispherical value 11.
        angular.Open(fenrik::dao::dbOpenSnapshot, "Select * from GlzSysAngularData where ParentID=" +
                                                      std::to_string(record.m_ID) + " AND ChromicsIndex=" +
                                                      std::to_string(chromicsIndex) + " AND AngleIndex=" +
                                                      std::to_string(c + 1));
        if (angular.IsEOF()) {
          // Covers the n + 7 undeflected rows only; the deflected row is written further down.
          for (int i = 0; i < n + 7; ++i) t.Set(c, first + i, kUnknown);
        } else {
          t.Set(c, first, Fmt(angular.m_Tsol, 3, 0));
          for (int l = 1; l <= n; ++l) {
            // This query names the stored Index, which counts layers from 1, so l goes in as it
            // is. The Find calls elsewhere take the layer number less one.
            CGlassListAngularRS abs(record.m_pDatabase);
            abs.Open(fenrik::dao::dbOpenSnapshot,
                     "Select * from GlassListAngularData where ParentID=" + std::to_string(record.m_ID) +
                         " AND Index=" + std::to_string(l) + " AND ChromicsIndex=" + std::to_string(chromicsIndex) +
                         " AND AngleIndex=" + std::to_string(c + 1));
            t.Set(c, first + l, abs.IsEOF() ? std::string(kUnknown) : std::string(Fmt(abs.m_Abs, 3, 0)));
          }
          const float values[] = {angular.m_Rfsol, angular.m_Rbsol, angular.m_Tvis,
                                  angular.m_Rfvis, angular.m_Rbvis, angular.m_SHGC};
          for (int i = 0; i < 6; ++i) t.Set(c, first + n + 1 + i, Fmt(values[i], 3, 0));
        }
      } catch (const DaoException&) {
      }
      if (deflection) {
        // The deflected state's SHGC is not kept per angle: it shows as not available.
        const bool blocked = haveDef && (def.m_Status & kDeflectedShgcNotAvailable);
        t.Set(c, first + block - 1, blocked ? kNA : kUnknown);
        t.At(c, first + block - 1).fore = kRgbRed;
      }
    }
  };
  // Without states the one block is read under index 0 and needs no heading.
  if (s == 0) {
    fillBlock(0, 0);
    return t;
  }
  char heading[200];
  for (int p = 0; p < s; ++p) {
    const ChromogenicState& st = blocks[static_cast<std::size_t>(p)];
    // snprintf stops at the size of the buffer, so a very long property name is cut short and
    // cannot overrun it.
    std::snprintf(heading, sizeof heading, "%s=%.4f", st.PropertyType.c_str(), st.PropertyValue);
    const int first = p == 0 ? 0 : p * (block + 1);
    // True only for the switching block, which was added last; its heading is blue.
    const bool last = extra && p == s - 1;
    if (p == 0) {
      // The first block's heading is the grid's corner.
      t.corner = heading;
    } else {
      // The heading row is the spare row just above the block. It repeats the angle texts, so a
      // block far down can be read like the first.
      const int headingRow = first - 1;
      t.side[static_cast<std::size_t>(headingRow)] = heading;
      t.sideFore[static_cast<std::size_t>(headingRow)] = last ? kRgbBlue : kRgbDefault;
      for (int c = 0; c < 11; ++c) {
        t.Set(c, headingRow, t.upper[static_cast<std::size_t>(c)]);
        t.At(c, headingRow).back = kRgbResultGrey;
      }
    }
    fillBlock(first, st.Index);
  }
  return t;
}

// ---- SHGC and VT detail ----------------------------------------------------------------------------

GridTable BuildShgcDetailTable(const ShgcDetail& detail) {
  // The detail holds four variants, of which the first, with the actual dividers, is left out when
  // it is not shown. v numbers the variant and c the grid column, so without it variant 1 goes to
  // column 0 and the table has three columns.
  GridTable t;
  const int first = detail.actualDividersShown ? 0 : 1;
  const int cols = 4 - first;
  t.Resize(5, cols);
  // The last four names must keep the order of detail.values: r = 0 to 3 goes to rows 1 to 4.
  t.side = {"PDD (" + Unit(6) + ")", "SHGC0", "SHGC1", "VT0", "VT1"};
  const char* headings[] = {"Actual\nDividers", "No\nDividers", "Generic\nDividers", "Generic\nDividers"};
  const int d = Precision();
  for (int v = first, c = 0; v < 4; ++v, ++c) {
    t.upper[static_cast<std::size_t>(c)] = headings[v];
    t.widths[static_cast<std::size_t>(c)] = 70;
    // A window without dividers has no divider dimension to show. The numbers here have one
    // decimal more than the preference, so a setting of 3 gives 4.
    t.Set(c, 0, v == 1 ? std::string(kNA) : std::string(Fmt(detail.dimension[static_cast<std::size_t>(v)], d + 1, 6)));
    for (int r = 0; r < 4; ++r)
      t.Set(c, r + 1, Fmt(detail.values[static_cast<std::size_t>(v)][static_cast<std::size_t>(r)], d + 1, 0));
  }
  return t;
}

std::string ShgcDetailText(const GridTable& table) {
  // Puts each text on one line, so that a grid row stays one line of output: the heading
  // "Actual\nDividers" becomes "Actual Dividers". Carriage returns are dropped, so a CR LF pair
  // leaves one blank, not two.
  const auto flat = [](std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
  };
  // The empty quoted text stands for the corner above the row names and keeps the headings in line
  // with the values. Headings and row names are quoted because they can contain blanks; the cells
  // are written bare, with a blank after each.
  std::string out = "\"\" ";
  for (int c = 0; c < table.cols; ++c) out += "\"" + flat(table.upper[static_cast<std::size_t>(c)]) + "\" ";
  out += "\n";
  for (int r = 0; r < table.rows; ++r) {
    out += "\"" + flat(table.side[static_cast<std::size_t>(r)]) + "\" ";
    for (int c = 0; c < table.cols; ++c) out += flat(table.Text(c, r)) + " ";
    out += "\n";
  }
  return out;
}
