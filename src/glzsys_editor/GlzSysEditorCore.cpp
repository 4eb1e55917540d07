/*
 * Applies the edits of a glazing-system editor to the database and prepares what the editor shows,
 * all around one record, m_set, whose ID selects the rows of layers, shades, gaps and states. Grid
 * rows alternate: layer k stands on row 2k and the gap after it on row 2k + 1.
 * RebuildChromogenicStates fills the chromogenic fields that FillLayerGrid, ShownChromicsIndex and
 * the layer edits read, so it has to run again after an edit that changes them. Many edits end in
 * Stamp, which only renews the timestamp; results are marked out of date by the separate
 * invalidating methods. Text results are empty on success and otherwise hold a message for the
 * user.
 */
#include "glzsys_editor/GlzSysEditorCore.h"
#include "glzsys_editor/LumivexRunInfo.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "database/F5Database.h"
#include "database/FieldSetters.h"
#include "glzsys/ChromogenicInterpolation.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/ShadeListRS.h"
#include "libraries/EnvCondRS.h"
#include "base/Preferences.h"
#include "libraries/DeflectionInputRS.h"
#include "libraries/DeflectionResultsRS.h"
#include "libraries/GapRS.h"
#include "libraries/P5GlazingProperties.h"
#include "platform/dao/DaoException.h"
#include "shading/FrittedGlassRS.h"
#include "shading/ShadingLayerRS.h"

using fenrik::dao::DaoException;

namespace {

std::int32_t Now() { return static_cast<std::int32_t>(std::time(nullptr)); }

// A missing record, or one without a database of its own, falls back to the main database.
fenrik::dao::DaoDatabase& Db(CGlzSysRS* set) {
  return set && set->m_pDatabase ? *set->m_pDatabase : GetMainDatabase();
}

// Statements whose failure leaves nothing to do (the rows are already gone).
void ExecuteIgnoringErrors(fenrik::dao::DaoDatabase& db, const std::string& sql) {
  // Only DaoException is dropped, and the caller is not told whether any rows went.
  try {
    db.Execute(sql, fenrik::dao::dbFailOnError);
  } catch (const DaoException&) {
  }
}

std::string Fmt(double v, int decimals, int quantity, int width = 0) { return FormatValue(v, decimals, quantity, width); }
// Thicknesses and openings: 3 decimals in SI, 6 in IP.
std::string Length(double mm) { return Fmt(mm, theUnitSystem == 0 ? 6 : 3, 6); }

// Any kind other than the electrochromic one is named "Thermochromics", so callers test for the
// two chromogenic kinds first.
const char* GlazingTypeName(int kind) { return kind == kGlazingTypeElectrochromic ? "Electrochromics" : "Thermochromics"; }

// The glazing type of a glass record (1 when it has no glazing-properties row).
int GlassGlazingType(fenrik::dao::DaoDatabase* db, std::int32_t glassID) {
  // A database error is treated like a missing row and also ends in 1, which the callers take as
  // not chromogenic.
  try {
    CP5GlazingProperties properties(db);
    OpenWhere(properties, "NFRC_ID=" + std::to_string(glassID));
    if (properties.FindByID(glassID, false)) return properties.m_GlazingTypeID;
  } catch (const DaoException&) {
  }
  return 1;
}

}  // namespace

// The default widths of 3 and 12 mm let a layer or gap whose record is missing still be drawn.
// FillLayerGrid starts from these values and overwrites those it can read.
void LayerPicture::Reset() {
  thickness.fill(3.0f);
  colour.fill(0);
  hatched.fill(false);
  frontCoated.fill(false);
  backCoated.fill(false);
  gapWidth.fill(12.0f);
  gapColour.fill(kRgbWhite);
}

std::vector<CrossSectionPiece> LayoutCrossSection(const LayerPicture& p, int layers, int width) {
  std::vector<CrossSectionPiece> pieces;
  // The arrays of the picture have kSize entries, so a larger count would read past them.
  layers = std::clamp(layers, 0, LayerPicture::kSize);
  // Each piece rounded once, to 0.1 mm; the overall width is their sum.
  std::vector<int> units;
  for (int k = 0; k < layers; ++k) {
    units.push_back(std::max(0, static_cast<int>(std::lround(p.thickness[static_cast<std::size_t>(k)] * 10.0))));
    if (k < layers - 1)
      units.push_back(std::max(0, static_cast<int>(std::lround(p.gapWidth[static_cast<std::size_t>(k)] * 10.0))));
  }
  long total = 0;
  for (int u : units) total += u;
  // Drawing is at 10 units per millimetre unless that is too wide; then it shrinks to 80 % of the
  // width. Panes of 3 mm around a 12 mm gap make 30 + 120 + 30 = 180 units: a width of 400 keeps f
  // = 1 and starts at 110, a width of 100 gives f = 0.444 and starts at 10. A total of 0 keeps f =
  // 1 and so avoids the division.
  const double f = width < total ? 0.8 * width / static_cast<double>(total) : 1.0;
  const int start = static_cast<int>(std::lround((width - total * f) / 2.0));
  long sum = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    CrossSectionPiece piece;
    piece.left = start + static_cast<int>(std::lround(sum * f));
    sum += units[i];
    // The width is the difference of two rounded edges, not a rounded width, so neighbouring
    // pieces meet without a hole or overlap. At f = 0.444 the 30, 120 and 30 units become 13, 54
    // and 13, together the intended 80.
    piece.width = start + static_cast<int>(std::lround(sum * f)) - piece.left;
    // Even entries are layers and odd ones gaps: entry 3 is gap index 1, shown as number 2.
    const auto k = static_cast<std::size_t>(i / 2);
    piece.gap = (i % 2) == 1;
    piece.number = static_cast<int>(k) + 1;
    if (piece.gap) {
      piece.colour = p.gapColour[k];
    } else {
      piece.colour = p.colour[k];
      piece.hatched = p.hatched[k];
      piece.frontCoated = p.frontCoated[k];
      piece.backCoated = p.backCoated[k];
    }
    pieces.push_back(piece);
  }
  return pieces;
}

double GapWidthFromDisplay(const std::string& text, bool* ok) {
  int error = 0;
  const double shown = StringToDouble(text.c_str(), &error);
  // Text that cannot be parsed is converted as 0, so the caller has to look at ok to tell it from
  // a typed zero. ok may be null.
  if (ok) *ok = error == 0;
  return FromDisplayUnits(error == 0 ? shown : 0.0, 6, 0);
}

GlzSysEditorCore::GlzSysEditorCore(CGlzSysRS* record) : m_set(record) {}

std::int32_t GlzSysEditorCore::ID() const { return m_set ? m_set->m_ID : 0; }
int GlzSysEditorCore::Layers() const { return m_set ? m_set->m_NLayers : 0; }

// Needs a record: unlike ID and Layers it does not test m_set for null.
int GlzSysEditorCore::LayerKind(int layer, std::int32_t* product) const { return m_set->GetLayerKind(layer, product); }

void GlzSysEditorCore::Stamp() {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return;
  // An edit the caller already has open is left open with the new timestamp in it, to be saved by
  // the caller's own Update. Only an edit begun here is finished here.
  const bool began = m_set->GetEditMode() == fenrik::dao::dbEditNone;
  if (began) m_set->Edit();
  m_set->SetTimestamp(Now());
  if (began) m_set->Update();
}

// ---- Chromogenic states --------------------------------------------------------------------------

void GlzSysEditorCore::ResetChromogenicInfo() {
  // Position -1 and kind 1 together stand for a system without a chromogenic layer; the other
  // methods test these values.
  m_chromLayer = -1;
  m_chromKind = 1;
  m_chromProduct = 0;
  m_stateCount = 0;
  ResetChromogenicStateList(m_states, m_switching);
}

// Gives the ChromicsIndex of the rows the editor shows and edits: 0 is the base row and -1 the
// state at the switching parameter. For kind 9 the selected tab decides, with 1 for Dark and 2 for
// Custom; with states numbered 0 to 3, Dark gives 3. Kind 10 gives -1 whatever the tab.
int GlzSysEditorCore::ShownChromicsIndex() const {
  if (m_chromKind == 9) {
    // Dark: the last state, whatever the states are numbered from.
    if (m_stateTab == 1) return m_states.empty() ? 0 : std::max(0, m_states.back().Index);
    if (m_stateTab == 2) return -1;
    return 0;
  }
  if (m_chromKind == 10) return -1;
  return 0;
}

// Returns 0 when the state is unknown, which FillLayerGrid takes as a sign to use the glass named
// in the layer row.
std::int32_t GlzSysEditorCore::StateGlassID(int index) const {
  if (index == -1) return m_switching.Valid ? m_switching.GlassID : 0;
  for (const ChromogenicState& st : m_states)
    if (st.Index == index) return st.GlassID;
  return 0;
}

// Removes the rows of all states except state 0, from the layers as well as from the system. The
// base rows carry the system itself and stay.
void GlzSysEditorCore::DeleteStateRows() {
  const std::string id = std::to_string(ID());
  ExecuteIgnoringErrors(Db(m_set), "Delete from GlassList where ParentID=" + id + " AND ChromicsIndex <>0");
  ExecuteIgnoringErrors(Db(m_set), "Delete from GlzSys where ID=" + id + " AND ChromicsIndex<>0");
}

// Narrower than DeleteStateRows: only the state at the switching parameter goes, while the rows of
// the product's own states stay.
void GlzSysEditorCore::DeleteSwitchingStateRows() {
  if (!m_set) return;
  const std::string id = std::to_string(ID());
  ExecuteIgnoringErrors(Db(m_set), "Delete from GlassList where ParentID=" + id + " AND ChromicsIndex=-1");
  ExecuteIgnoringErrors(Db(m_set), "Delete from GlzSys where ID=" + id + " AND ChromicsIndex=-1");
}

void GlzSysEditorCore::SetStateRowsOption(std::int16_t bit, bool on) {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return;
  const auto apply = [bit, on](CGlzSysRS& row) {
    // The bit operators work in int, so the result is cast back to the 16 bits of the field. A row
    // that already has the wanted value is not written.
    const auto value = static_cast<std::int16_t>(on ? (row.m_ModelOptions | bit) : (row.m_ModelOptions & ~bit));
    if (value != row.m_ModelOptions) SetFieldAndUpdate(row, row.m_ModelOptions, value, true);
  };
  try {
    CGlzSysRS row(m_set->m_pDatabase);
    OpenWhere(row, "ID=" + std::to_string(ID()) + " AND ChromicsIndex<>0");
    // Every state row of a switchable layer, keyed by its state's Index; row 1 only of a
    // thermochromic one.
    if (m_chromKind == 9) {
      for (const ChromogenicState& st : m_states)
        if (st.Index != 0 && row.FindID(ID(), st.Index)) apply(row);
    } else if (m_stateCount > 1 && row.FindID(ID(), 1)) {
      apply(row);
    }
    if (row.FindID(ID(), -1)) {
      apply(row);
      // The row of the switching parameter is marked failed on each call, even when its bit did
      // not change; the other state rows are not.
      row.SetCalcFailed(true);
    }
  } catch (const DaoException&) {
  }
}

void GlzSysEditorCore::AddMissingStateRows() {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return;
  // The state rows of every layer and of the system.
  try {
    // Two sets on the same table are needed: one stays on the base row of a layer while the other
    // adds the state row copied from it.
    CGlassListRS base(m_set->m_pDatabase);
    CGlassListRS state(m_set->m_pDatabase);
    CGlzSysRS row(m_set->m_pDatabase);
    OpenOnParent(base, ID());
    OpenOnParent(state, ID());
    OpenWhere(row, "ID=" + std::to_string(ID()));
    const auto addState = [&](int layer, int index, std::int32_t chromGlass) {
      if (!state.FindLayer(ID(), layer, index)) {
        state.FindOrAddLayer(ID(), layer, index, true);
        state.Edit();
        state.CopyFieldsFrom(&base);
        // The copy brought the base row's glass along. Only the chromogenic layer gets the state's
        // own glass; the other layers keep the base glass in each state.
        state.m_ID = layer == m_chromLayer ? chromGlass : base.m_ID;
        state.MarkFieldDirty(&state.m_ID, true);
        state.Update();
      }
      // A state has one row per layer but only one system row, so the system row is added along
      // with the first layer.
      if (layer == 0 && !row.FindID(ID(), index)) {
        row.FindIndex(ID(), index, true);
        row.Edit();
        row.CopyFieldsFrom(m_set);
        // The results copied from the base row belong to another state, so the new row starts as
        // out of date.
        row.m_Status = m_set->m_Status | kStatusOutOfDate;
        row.MarkFieldDirty(&row.m_Status, false);
        row.m_NLayers = m_set->m_NLayers;
        row.MarkFieldDirty(&row.m_NLayers, true);
        row.SetTimestamp(Now());
        row.Update();
      }
    };
    for (int layer = 0; layer < Layers(); ++layer) {
      base.FindOrAddLayer(ID(), layer, 0, true);
      if (m_chromKind == 9 && m_stateCount > 0) {
        // Each state's rows keyed by its Index; state 0, when the product has one, is the base row.
        for (const ChromogenicState& st : m_states)
          if (st.Index != 0) addState(layer, st.Index, st.GlassID);
        if (m_switching.Valid && m_set->HasExtraStateOption()) addState(layer, -1, m_switching.GlassID);
      } else if (m_chromKind == 10) {
        // Kind 10 needs only the row at its switching temperature, whereas kind 9 gets one for
        // each state with a nonzero Index.
        addState(layer, -1, m_switching.GlassID);
      }
    }
  } catch (const DaoException&) {
  }
}

std::string GlzSysEditorCore::RebuildChromogenicStates() {
  // Clearing comes first, so a closed or empty record leaves no chromogenic layer behind from the
  // system shown before.
  ResetChromogenicInfo();
  m_customGlassValid = false;
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return "";
  // The layer and its product's states as every calculation finds them, also where a calculation
  // has written state 0's own glass into the base layer row.
  const ChromogenicSystemStates read = ReadChromogenicStates(*m_set);
  // With two chromogenic layers no state can be assigned, so the rows of all states are removed
  // and the system is treated as having none until the layers are changed.
  if (read.layer.count > 1) {
    ResetChromogenicInfo();
    DeleteStateRows();
    return "Error: only one chromogenic layer is allowed in a glazing system";
  }
  m_switchingShown = false;
  m_switchingValue.clear();
  m_switchingUnits.clear();
  if (read.layer.count == 1) {
    m_chromLayer = read.layer.position;
    m_chromKind = read.layer.kind;
    m_chromProduct = read.layer.productID;
    m_states = read.states;
    m_switching = read.switching;
    m_stateCount = read.count();
  }
  // The option is switched off before the tabs are built, because the "Custom" tab further down
  // depends on it. With too few states there is nothing to interpolate between.
  if (!EnoughStatesToInterpolate(static_cast<std::size_t>(m_stateCount)) && m_set->HasExtraStateOption()) m_set->SetModelOption4(false);
  if (m_stateCount > 0) {
    CGlassRS glass(m_set->m_pDatabase);
    if (OpenOnID(glass, m_states.front().GlassID)) {
      // An in-memory record: the first state's values, no database row behind it.
      CGlassRS& c = m_customGlass;
      c.m_Status = glass.m_Status;
      c.m_Timestamp = glass.m_Timestamp;
      c.m_SpectralData = glass.m_SpectralData;
      c.m_AngularFunction = glass.m_AngularFunction;
      c.m_Thickness = glass.m_Thickness;
      c.m_Tsol = glass.m_Tsol;
      c.m_Rsol1 = glass.m_Rsol1;
      c.m_Rsol2 = glass.m_Rsol2;
      c.m_Tvis = glass.m_Tvis;
      c.m_Rvis1 = glass.m_Rvis1;
      c.m_Rvis2 = glass.m_Rvis2;
      c.m_Tir = glass.m_Tir;
      c.m_emis1 = glass.m_emis1;
      c.m_emis2 = glass.m_emis2;
      c.m_Conductivity = glass.m_Conductivity;
      c.m_Color = glass.m_Color;
      c.m_Tsol2 = glass.m_Tsol2;
      c.m_Tvis2 = glass.m_Tvis2;
      c.m_Specularity = glass.m_Specularity;
      c.m_MaterialID = glass.m_MaterialID;
      // The copied values are those of the first state; the identity is replaced so that the grid
      // shows "Custom" rather than that state's product. The interpolation further down changes
      // this record in place, which is why it is filled before the tabs are made.
      m_customGlass.m_ID = -2;
      m_customGlass.m_Name = "Custom";
      m_customGlass.m_ProductName.clear();
      m_customGlass.m_Comment.clear();
      m_customGlass.m_Manufacturer.clear();
      m_customGlass.m_Source.clear();
      m_customGlass.m_Certification.clear();
      m_customGlassValid = true;
    }
  }
  // Written only when it differs, so showing an unchanged system does not write to its row.
  if (m_set->GetChromogenicOption() != (m_stateCount != 0)) m_set->SetChromogenicOption(m_stateCount != 0);

  // The state tabs and the switching parameter.
  m_stateTabs.clear();
  if (m_chromKind == 9) {
    m_stateTabs = {"Light", "Dark"};
    if (EnoughStatesToInterpolate(static_cast<std::size_t>(m_stateCount))) {
      m_switchingShown = true;
      if (m_switching.Valid) {
        m_switchingValue = Fmt(m_switching.PropertyValue, 3, 0);
        // The "Custom" state is the layer at the switching parameter, while it is used.
        if (m_set->HasExtraStateOption()) {
          m_stateTabs.push_back("Custom");
          // Starts from the first state's values already in m_customGlass and moves them to the
          // stored switching parameter.
          if (m_customGlassValid) InterpolateChromogenicLayer(m_states, m_switching.PropertyValue, m_customGlass);
        }
      } else if (!m_states.empty()) {
        m_switchingValue = Fmt(m_states.front().PropertyValue, 3, 0);
      }
    }
    if (!m_states.empty()) m_switchingUnits = m_states.front().PropertyType;
  } else if (m_chromKind == 10 && EnoughStatesToInterpolate(static_cast<std::size_t>(m_stateCount))) {
    m_switchingShown = true;
    m_switchingUnits = GetUnitLabel(1);
    if (const std::optional<float> iterated = IteratedSwitchingTemperature(*m_set, read)) {
      // The temperature the last calculation's iteration converged on, shown with its state.
      m_switching.PropertyValue = *iterated;
      m_switchingValue = Fmt(*iterated, 3, 1);
    } else if (m_switching.Valid) {
      m_switchingValue = Fmt(m_switching.PropertyValue, 3, 1);
    } else {
      // Without an iterated or stored temperature the field shows the mean of the outside and
      // inside air conditions: -18 and 21 give 1.5, before conversion to display units. A side
      // without a condition row counts as 0.
      CConditionsRS conditions(m_set->m_pDatabase);
      OpenOnParent(conditions, m_set->m_EnvConditions);
      const float outside = conditions.FindOutside(m_set->m_EnvConditions, 1) ? conditions.m_T : 0.0f;
      const float inside = conditions.FindInside(m_set->m_EnvConditions, 1) ? conditions.m_T : 0.0f;
      m_switchingValue = Fmt((outside + inside) / 2.0, 3, 1);
    }
  }
  // When the "Custom" tab disappears, a selection of 2 would point past the two remaining tabs, so
  // it falls back to the first one. Systems without tabs also end at 0.
  if (m_stateTab >= static_cast<int>(m_stateTabs.size())) m_stateTab = 0;
  return "";
}

// ---- Layer table -----------------------------------------------------------------------------------

GridTable GlzSysEditorCore::FillLayerGrid() {
  GridTable t;
  // Reset before the early return, so a closed record or one without layers leaves the default
  // picture and not that of the system shown before.
  m_picture.Reset();
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF() || Layers() < 1) return t;
  const int n = std::min(Layers(), kMaxEditorLayers);
  const bool openings = m_set->HasShadingLayers();
  // The four openings stand before the comment, which therefore moves from column 17 to column 21
  // when the system has shading layers.
  const int cols = openings ? 22 : 18;
  const int comment = cols - 1;
  // n layers have n - 1 gaps between them, so 3 layers need 5 rows.
  t.Resize(2 * n - 1, cols);
  for (auto& row : t.cells)
    for (auto& c : row) c.back = kRgbWhite;
  const char* headings[] = {"", "", "ID", "Name", "Mode", "Thick", "Flip", "Tsol", "Rsol1", "Rsol2",
                            "Tvis", "Rvis1", "Rvis2", "Tir", "E1", "E2", "Cond"};
  for (int c = 0; c <= kColCond; ++c) t.upper[static_cast<std::size_t>(c)] = headings[c];
  t.lower[kColThick] = GetUnitLabel(6);
  t.lower[kColCond] = GetUnitLabel(12);
  if (openings) {
    const char* names[] = {"Dtop", "Dbot", "Dright", "Dleft"};
    for (int i = 0; i < 4; ++i) {
      t.upper[static_cast<std::size_t>(kColOpenings + i)] = names[i];
      t.lower[static_cast<std::size_t>(kColOpenings + i)] = GetUnitLabel(29);
    }
  }
  t.upper[static_cast<std::size_t>(comment)] = "Comment";
  // Wide enough for a thickness with six decimals, for the check box and for a property with
  // three decimals.
  const int widths[] = {90, 18, 40, 140, 45, 70, 34};
  for (int c = 0; c < cols; ++c)
    t.widths[static_cast<std::size_t>(c)] = c < 7 ? widths[c] : (c == comment ? 100 : (openings && c >= kColOpenings ? 60 : 54));

  // Greying also empties the cell, so it belongs before any text is set or on cells meant to stay
  // blank.
  const auto grey = [&](int col, int row) {
    GridCell& cell = t.At(col, row);
    cell.back = kRgbLightGrey;
    cell.text.clear();
    cell.readOnly = true;
  };
  for (int r = 0; r < t.rows; ++r) {
    GridCell& label = t.At(kColLabel, r);
    label.back = kRgbLightGrey;
    t.At(kColKnob, r).kind = kCellKnob;
    t.At(kColFlip, r).kind = kCellCheck;
    // Even rows are layers, whose thickness belongs to the library record; the gap rows keep an
    // editable thickness.
    t.At(kColThick, r).readOnly = (r % 2) == 0;
  }

  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  CGlassListRS layer(db);
  CShadeListRS shade(db);
  CGapListRS gapRow(db);
  CGlassRS glass(db);
  CGapRS gas(db);
  CShadingLayerRS shading(db);
  OpenOnParent(layer, ID());
  OpenOnParent(shade, ID());
  OpenOnParent(gapRow, ID());
  const int shown = ShownChromicsIndex();
  for (int k = 0; k < n; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    const int row = 2 * k;
    t.At(kColLabel, row).kind = kCellDropList;
    if (openings) {
      for (int c = kColOpenings; c < kColOpenings + 4; ++c) {
        grey(c, row);
        if (k < n - 1) grey(c, row + 1);
      }
    }
    // The chromogenic layer as the last rebuild found it (its base row may hold state 0's glass).
    const int kind = k == m_chromLayer ? m_chromKind : 1;
    // Only a layer of kind 9 is read from the shown state's row. The other layers, and a layer of
    // kind 10, are read from the base row.
    const int index = kind == 9 ? shown : 0;
    // A state never saved or calculated has no rows yet: the base row shows it, with the
    // state's own glass in the chromogenic layer.
    std::int32_t stateGlass = 0;
    if (index != 0 && !layer.FindLayer(ID(), k, index)) {
      if (!layer.FindOrAddLayer(ID(), k, 0, true)) continue;
      // The base row just found may name another state's glass, so the shown state's glass is kept
      // here and takes precedence when the record is opened.
      if (k == m_chromLayer) stateGlass = StateGlassID(index);
    } else if (index == 0 && !layer.FindOrAddLayer(ID(), k, 0, true)) {
      continue;
    }
    if (layer.IsShadingLayer()) {
      const bool frit = layer.HasShadeOfKind4();
      t.Set(kColLabel, row, std::string(frit ? "Fritted glass" : "Shade") + " " + std::to_string(k + 1));
      if (!frit) {
        for (int c = kColTsol; c <= kColRvis2; ++c) grey(c, row);
        if (openings)
          for (int c = kColOpenings; c < kColOpenings + 4; ++c) {
            // The openings were greyed for all layers above; a shade gets them back as editable
            // cells, while fritted glass and plain glass keep them grey.
            t.At(c, row).back = kRgbWhite;
            t.At(c, row).readOnly = false;
          }
      }
      shade.FindIndex(ID(), k, true);
      // The record of a shading layer is named by its ShadeList row; the ID in the GlassList row
      // serves glass layers.
      t.Set(kColID, row, std::to_string(shade.m_ID));
      if (OpenOnID(shading, shade.m_ID)) {
        t.Set(kColName, row, shading.m_Name);
        t.Set(kColMode, row, shading.m_Certification);
        const bool flipped = shade.m_Flip != 0;
        if (frit) {
          CFrittedGlassRS fritted(db);
          // Fritted glass shows the values of the glass beneath the frit, reached through its
          // substrate ID. If either record is missing, those cells stay blank.
          if (OpenOnID(fritted, shade.m_ID) && OpenOnID(glass, fritted.m_SubstrateID)) {
            t.Set(kColTir, row, Fmt(glass.m_Tir, 3, 0));
            t.Set(kColCond, row, Fmt(glass.m_Conductivity, 3, 12));
            t.Set(kColTsol, row, Fmt(glass.m_Tsol, 3, 0));
            t.Set(kColTvis, row, Fmt(glass.m_Tvis, 3, 0));
            // Flipping swaps front and back for emissivities and reflectances. Transmittances and
            // conductivity are shown the same either way.
            t.Set(kColE1, row, Fmt(flipped ? glass.m_emis2 : glass.m_emis1, 3, 0));
            t.Set(kColE2, row, Fmt(flipped ? glass.m_emis1 : glass.m_emis2, 3, 0));
            t.Set(kColRsol1, row, Fmt(flipped ? glass.m_Rsol2 : glass.m_Rsol1, 3, 0));
            t.Set(kColRsol2, row, Fmt(flipped ? glass.m_Rsol1 : glass.m_Rsol2, 3, 0));
            t.Set(kColRvis1, row, Fmt(flipped ? glass.m_Rvis2 : glass.m_Rvis1, 3, 0));
            t.Set(kColRvis2, row, Fmt(flipped ? glass.m_Rvis1 : glass.m_Rvis2, 3, 0));
          }
        } else if (shading.m_Type == SHADETYPE_BSDF_XML || shading.m_Type == SHADETYPE_KALDE_FILE) {
          // These two shade types give emissivities, Tir and conductivity of their own to show;
          // for the remaining types the four cells are greyed.
          const float front = shading.GetEmissivityFront();
          const float back = shading.GetEmissivityBack();
          t.Set(kColE1, row, Fmt(flipped ? back : front, 3, 0));
          t.Set(kColE2, row, Fmt(flipped ? front : back, 3, 0));
          t.Set(kColTir, row, Fmt(shading.GetTir(), 3, 0));
          if (shading.HasGeneratedBSDF()) grey(kColCond, row);
          else t.Set(kColCond, row, Fmt(shading.GetConductivity(), 3, 12));
        } else {
          for (int c = kColTir; c <= kColCond; ++c) grey(c, row);
        }
        t.Set(comment, row, shading.m_Comment);
        const float thick = shading.GetLayerThickness();
        t.Set(kColThick, row, Length(thick));
        // The picture keeps millimetres, while the text beside it is converted to the selected
        // unit system.
        m_picture.thickness[ku] = thick;
      } else {
        t.Set(kColName, row, "Deleted!");
      }
      if (openings && !frit) {
        const float values[] = {shade.m_At, shade.m_Ab, shade.m_Ar, shade.m_Al};
        for (int i = 0; i < 4; ++i) t.Set(kColOpenings + i, row, Length(values[i]));
      }
      // The box of a shading layer is locked and shown unticked, but shade.m_Flip has still
      // decided above which side's values appear in which column.
      t.At(kColFlip, row).checked = false;
      t.At(kColFlip, row).readOnly = true;
      t.At(kColFlip, row).back = kRgbLightGrey;
      m_picture.colour[ku] = 0;
      m_picture.hatched[ku] = true;
    } else {
      t.Set(kColLabel, row, "Glass " + std::to_string(k + 1));
      // The Custom state has no library record, so g refers to the in-memory glass and no record
      // is opened. Any other state reads its glass from the library.
      const bool custom = kind == 9 && index == -1 && m_customGlassValid;
      bool found = false;
      if (custom) {
        glass.m_ID = m_customGlass.m_ID;
        found = true;
      } else {
        found = OpenOnID(glass, stateGlass != 0 ? stateGlass : layer.m_ID);
      }
      const CGlassRS& g = custom ? m_customGlass : glass;
      const bool flipped = layer.m_Flip != 0;
      t.At(kColFlip, row).checked = flipped;
      t.At(kColFlip, row).readOnly = false;
      if (found) {
        t.Set(kColID, row, std::to_string(g.m_ID));
        t.Set(kColName, row, g.m_Name);
        t.Set(kColMode, row, g.m_Certification);
        t.Set(kColThick, row, Length(g.m_Thickness));
        t.Set(kColTsol, row, Fmt(g.m_Tsol, 3, 0));
        t.Set(kColTvis, row, Fmt(g.m_Tvis, 3, 0));
        t.Set(kColTir, row, Fmt(g.m_Tir, 3, 0));
        t.Set(kColCond, row, Fmt(g.m_Conductivity, 3, 12));
        t.Set(kColRsol1, row, Fmt(flipped ? g.m_Rsol2 : g.m_Rsol1, 3, 0));
        t.Set(kColRsol2, row, Fmt(flipped ? g.m_Rsol1 : g.m_Rsol2, 3, 0));
        t.Set(kColRvis1, row, Fmt(flipped ? g.m_Rvis2 : g.m_Rvis1, 3, 0));
        t.Set(kColRvis2, row, Fmt(flipped ? g.m_Rvis1 : g.m_Rvis2, 3, 0));
        const float e1 = flipped ? g.m_emis2 : g.m_emis1;
        const float e2 = flipped ? g.m_emis1 : g.m_emis2;
        t.Set(kColE1, row, Fmt(e1, 3, 0));
        t.Set(kColE2, row, Fmt(e2, 3, 0));
        // The emissivities are taken after the flip, so a coating is drawn on the side it actually
        // faces. A surface with 0.04 is drawn as coated, one with 0.84 is not.
        m_picture.frontCoated[ku] = e1 < 0.6f;
        m_picture.backCoated[ku] = e2 < 0.6f;
        t.Set(comment, row, g.m_Comment);
        m_picture.thickness[ku] = g.m_Thickness;
        m_picture.colour[ku] = g.m_Color;
      } else {
        // The ID that could not be opened stays visible, so the user can see which record is gone.
        t.Set(kColID, row, std::to_string(stateGlass != 0 ? stateGlass : layer.m_ID));
        t.Set(kColName, row, "Deleted!");
      }
      if (kind == kGlazingTypeThermochromic)
        for (int c = kColTsol; c < cols; ++c) t.At(c, row).readOnly = true;
    }
    t.At(kColID, row).readOnly = IsCustomStateShown();
  }
  for (int k = 0; k + 1 < n; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    const int row = 2 * k + 1;
    t.Set(kColLabel, row, "Gap " + std::to_string(k + 1));
    // Without a gap row only the label is filled, and the picture keeps its default width for that
    // gap.
    if (!gapRow.FindIndex(ID(), k, true)) continue;
    t.Set(kColID, row, std::to_string(gapRow.m_ID));
    t.Set(kColThick, row, Length(gapRow.m_Thickness));
    t.At(kColThick, row).readOnly = false;
    t.At(kColID, row).readOnly = false;
    m_picture.gapWidth[ku] = gapRow.m_Thickness;
    t.At(kColFlip, row).readOnly = true;
    t.At(kColFlip, row).kind = kCellText;
    if (OpenOnID(gas, gapRow.m_ID)) {
      t.Set(kColName, row, gas.m_Name);
      t.Set(comment, row, gas.m_Comment);
      m_picture.gapColour[ku] = Rgb(162, 162, 162);
    } else {
      t.Set(kColName, row, "Deleted!");
      m_picture.gapColour[ku] = kRgbWhite;
    }
    grey(kColTsol, row);
    grey(kColRsol1, row);
  }
  for (int r = 0; r < t.rows; ++r) {
    // In the end the ID of a layer row is read-only exactly while the Custom state is shown. On
    // gap rows this line changes nothing, so they keep what the loop over the gaps set.
    t.At(kColID, r).readOnly = t.At(kColID, r).readOnly && (r % 2 == 1 || IsCustomStateShown());
    if (r % 2 == 0) t.At(kColID, r).readOnly = IsCustomStateShown();
  }
  return t;
}

// ---- Layer edits -----------------------------------------------------------------------------------

// The rows of a layer added at index: its glass row (layer 1's glass when it names none that
// exists) and the gap before it (12.7 mm when missing or without thickness).
void GlzSysEditorCore::PrepareAddedLayer(int index, std::int32_t firstGlassID) {
  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  CGlassListRS layer(db);
  OpenOnParent(layer, ID());
  layer.FindOrAddLayer(ID(), index, 0, true);
  CGlassRS glass(db);
  // The new row can name a glass that no longer exists; it then takes the first layer's glass, so
  // the system can still be calculated. Shading layers are left alone.
  if (!layer.IsShadingLayer() && !OpenOnID(glass, layer.m_ID)) SetFieldAndUpdate(layer, layer.m_ID, firstGlassID, true);
  if (index < 1) return;
  CGapListRS gap(db);
  OpenOnParent(gap, ID());
  // Looked up first without adding, to learn whether the row is new. A new gap gets 12.7 mm even
  // if the added row came with another width, while an existing gap keeps its width if that is
  // positive. Adding the layer at index 2 concerns the gap at index 1.
  const bool existed = gap.FindIndex(ID(), index - 1, false);
  if (!existed) gap.FindIndex(ID(), index - 1, true);
  if (!existed || gap.m_Thickness <= 0.0f) SetFieldAndUpdate(gap, gap.m_Thickness, 12.7f, true);
}

std::string GlzSysEditorCore::SetLayerCount(int n) {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return "";
  n = std::clamp(n, 1, kMaxEditorLayers);
  const int old = Layers();
  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  if (n > old) {
    CGlassListRS first(db);
    OpenOnParent(first, ID());
    first.FindOrAddLayer(ID(), 0, 0, true);
    // The first layer's glass is what added layers fall back to, so a chromogenic one could end up
    // twice. The refusal comes before anything is written.
    const int type = first.IsShadingLayer() ? 1 : GlassGlazingType(db, first.m_ID);
    if (type == kGlazingTypeElectrochromic || type == kGlazingTypeThermochromic) {
      return "Glazing System cannot have more than 1 layer of glass (Id = " + std::to_string(first.m_ID) +
             ") which glazing type = \"" + GlazingTypeName(type) +
             "\".\nPlease first change layer 1 to non-chromic then add layer.";
    }
    for (int added = old; added < n; ++added) PrepareAddedLayer(added, first.m_ID);
  } else if (n < old) {
    const std::string id = std::to_string(ID());
    // Index counts from 1 in the table, so reducing to n = 2 keeps 1 and 2 and deletes 3 and
    // above, in all states.
    ExecuteIgnoringErrors(Db(m_set), "Delete from GlassList where ParentID=" + id + " AND (Index < 0 OR Index > " +
                                         std::to_string(n) + ")");
    // The removed layers' shades and the gaps beyond the new last gap go with them, and so do
    // their deflection inputs and results: a row left behind would stop every calculation of
    // the system, and would come back as the old gap or shade when the count is raised again.
    CGlzSysRS::DeleteRowsBeyondLayers(Db(m_set), ID(), n);
  }
  // When layers are added, the count is raised only after their rows exist; an exception while
  // preparing them leaves the old count in place.
  if (n != old) SetShortFieldAndUpdate(*m_set, m_set->m_NLayers, static_cast<std::int16_t>(n), true);
  if (n < old) {
    // The removed layers may have included the chromogenic one. Only its position, kind and
    // product are found again here; m_stateCount stays 0 until RebuildChromogenicStates runs. If
    // none is left, the state rows have lost their purpose and go.
    ResetChromogenicInfo();
    const ChromogenicLayerFound found = FindChromogenicLayer(*m_set);
    if (found.count > 0) {
      m_chromLayer = found.position;
      m_chromKind = found.kind;
      m_chromProduct = found.productID;
    } else {
      DeleteStateRows();
    }
  }
  return "";
}

namespace {
// Declared ahead because the definition stands further down; the unnamed namespaces of one source
// file are the same namespace.
bool RecordExists(fenrik::dao::DaoDatabase* db, const char* table, std::int32_t id);
}  // namespace

std::string GlzSysEditorCore::ChooseRecord(int row, std::int32_t id) {
  // With 3 layers the valid rows are 0 to 4: row 3 is the gap at index 1 and row 4 the layer at
  // index 2.
  if (!m_set || row < 0 || row >= 2 * Layers() - 1) return "";
  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  const int k = row / 2;
  if (row % 2 == 1) {
    CGapListRS gap(db);
    OpenOnParent(gap, ID());
    gap.FindIndex(ID(), k, true);
    SetFieldAndUpdate(gap, gap.m_ID, id, true);
  } else {
    CGlassListRS layer(db);
    OpenOnParent(layer, ID());
    layer.FindOrAddLayer(ID(), k, 0, true);
    if (!layer.IsShadingLayer()) {
      const int type = GlassGlazingType(db, id);
      // The deflection option and a chromogenic glass exclude each other, so the choice is refused
      // before any row changes.
      if (m_set->HasModelOption1() && (type == 9 || type == 10))
        return "Selected Glass (ID=" + std::to_string(id) + ") has glazing type = \"" + GlazingTypeName(type) +
               "\", which cannot work with a deflection model";
      if (type == 9 || type == 10) {
        // A second chromogenic layer is refused before anything is stored.
        if (m_chromLayer >= 0 && m_chromLayer != k && m_chromKind != 1)
          return "Error: only one chromogenic layer is allowed in a glazing system";
      }
    }
    // While the Dark or Custom tab is shown, a choice for a layer stores nothing and gives no
    // message; this method writes only base rows.
    if (m_chromKind == 9 && (m_stateTab == 1 || m_stateTab == 2)) return "";
    // The state rows were made for the former glass and its product, so they go as soon as another
    // one is chosen.
    if (layer.m_ID != id) DeleteStateRows();
    // The delete has changed the table under the open set, so the base row is looked up again
    // before it is edited.
    layer.FindOrAddLayer(ID(), k, 0, true);
    if (layer.IsShadingLayer()) {
      CShadeListRS shade(db);
      OpenOnParent(shade, ID());
      shade.FindIndex(ID(), k, true);
      SetFieldAndUpdate(shade, shade.m_ID, id, true);
    } else {
      SetFieldAndUpdate(layer, layer.m_ID, id, true);
    }
  }
  Stamp();
  return "";
}

std::string GlzSysEditorCore::TypeRecordID(int row, std::int32_t id) {
  if (ShownChromicsIndex() != 0) AddMissingStateRows();  // the shown state's rows are edited
  if (!m_set || row < 0 || row >= 2 * Layers() - 1) return "";
  if (IsCustomStateShown()) return "";
  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  const int k = row / 2;
  // A typed ID names a record its library holds; any other is refused with the row it was
  // typed in, and the row keeps its record.
  {
    const char* table = "Gap";
    std::string what = "Gap " + std::to_string(k + 1) + ": the gas library";
    if (row % 2 == 0) {
      CGlassListRS layer(db);
      OpenOnParent(layer, ID());
      // Looked up without adding, so an ID that is then refused leaves no new layer row behind.
      const bool shade = layer.FindOrAddLayer(ID(), k, ShownChromicsIndex(), false) && layer.IsShadingLayer();
      table = shade ? "ShadingLayer" : "Glass";
      what = "Layer " + std::to_string(k + 1) + (shade ? ": the shading layer library" : ": the glass library");
    }
    // An ID below 1 is refused without asking the database.
    if (id < 1 || !RecordExists(db, table, id))
      return what + " holds no record with ID " + std::to_string(id) + ". Please enter the ID of a record it holds.";
  }
  if (row % 2 == 1) {
    CGapListRS gap(db);
    OpenOnParent(gap, ID());
    gap.FindIndex(ID(), k, true);
    SetFieldAndUpdate(gap, gap.m_ID, id, true);
  } else {
    CGlassListRS layer(db);
    OpenOnParent(layer, ID());
    // Writes to the row of the shown state, so a glass typed under the Dark tab changes that state
    // and leaves the base row as it is. ChooseRecord, in contrast, edits the base row and drops
    // the states.
    layer.FindOrAddLayer(ID(), k, ShownChromicsIndex(), true);
    if (layer.IsShadingLayer()) {
      CShadeListRS shade(db);
      OpenOnParent(shade, ID());
      shade.FindIndex(ID(), k, true);
      SetFieldAndUpdate(shade, shade.m_ID, id, true);
    } else {
      SetFieldAndUpdate(layer, layer.m_ID, id, true);
    }
  }
  Stamp();
  return "";
}

void GlzSysEditorCore::StepRecord(int row, bool next) {
  if (ShownChromicsIndex() != 0) AddMissingStateRows();  // the shown state's rows are edited
  if (!m_set || row < 0 || row >= 2 * Layers() - 1 || IsCustomStateShown()) return;
  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  const int k = row / 2;
  if (row % 2 == 1) {
    CGapListRS gap(db);
    OpenOnParent(gap, ID());
    gap.FindIndex(ID(), k, true);
    CGapRS library(db);
    library.Open();
    // The steps follow the IDs of the library, opened without a filter, starting from the record
    // the row names now. Shading layers and glasses below do the same in their own libraries.
    const std::int32_t id = next ? library.GetNextID(gap.m_ID) : library.GetPreviousID(gap.m_ID);
    SetFieldAndUpdate(gap, gap.m_ID, id, true);
  } else {
    CGlassListRS layer(db);
    OpenOnParent(layer, ID());
    layer.FindOrAddLayer(ID(), k, ShownChromicsIndex(), true);
    if (layer.IsShadingLayer()) {
      CShadeListRS shade(db);
      OpenOnParent(shade, ID());
      shade.FindIndex(ID(), k, true);
      CShadingLayerRS library(db);
      library.Open();
      const std::int32_t id = next ? library.GetNextID(shade.m_ID) : library.GetPreviousID(shade.m_ID);
      SetFieldAndUpdate(shade, shade.m_ID, id, true);
    } else {
      CGlassRS library(db);
      library.Open();
      const std::int32_t id = next ? library.GetNextID(layer.m_ID) : library.GetPreviousID(layer.m_ID);
      SetFieldAndUpdate(layer, layer.m_ID, id, true);
    }
  }
  Stamp();
  // Another record in the system may change its certification, so this is worked out again after
  // the new ID has been stored.
  m_set->UpdateCertification();
}

// The second parameter is ignored: a layer is flipped in all states at once, so the rows are
// selected by layer alone. The layer counts from 0 here and from 1 in the Index column, hence the
// + 1.
void GlzSysEditorCore::SetLayerFlip(int layer, int, bool flip) {
  if (!m_set) return;
  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  CGlassListRS rows(db);
  OpenWhere(rows, "ParentID=" + std::to_string(ID()) + " AND Index=" + std::to_string(layer + 1));
  bool shade = false;
  for (; !rows.IsEOF(); rows.MoveNext()) {
    SetFieldAndUpdate(rows, rows.m_Flip, static_cast<std::int16_t>(flip ? 1 : 0), true);
    shade = shade || rows.IsShadingLayer();
  }
  // A shading layer keeps a flip flag in its ShadeList row as well, and that is the one
  // FillLayerGrid reads, so both have to change together.
  if (shade) {
    CShadeListRS s(db);
    OpenOnParent(s, ID());
    s.FindIndex(ID(), layer, true);
    SetFieldAndUpdate(s, s.m_Flip, static_cast<std::int16_t>(flip ? 1 : 0), true);
  }
  Stamp();
}

namespace {
std::int32_t FirstRecordID(fenrik::dao::DaoDatabase* db, const char* table);
bool RecordExists(fenrik::dao::DaoDatabase* db, const char* table, std::int32_t id);
}  // namespace

void GlzSysEditorCore::SetLayerIsShade(int layer, bool shade) {
  if (ShownChromicsIndex() != 0) AddMissingStateRows();  // the shown state's rows are edited
  if (!m_set) return;
  CGlassListRS row(m_set->m_pDatabase);
  OpenOnParent(row, ID());
  if (!row.FindOrAddLayer(ID(), layer, ShownChromicsIndex(), true)) return;
  // A layer is a glass or a shade in every state of the system, as it is flipped in every one:
  // the rows of the other states follow the shown one.
  CGlassListRS rows(m_set->m_pDatabase);
  OpenWhere(rows, "ParentID=" + std::to_string(ID()) + " AND Index=" + std::to_string(layer + 1));
  for (; !rows.IsEOF(); rows.MoveNext()) {
    SetFieldAndUpdate(rows, rows.m_ShadeFlag, static_cast<std::int16_t>(shade ? 1 : 0), true);
    // A glass flipped earlier would otherwise carry its flip over into the shade, whose box in the
    // grid is locked.
    if (shade) SetFieldAndUpdate(rows, rows.m_Flip, static_cast<std::int16_t>(0), true);
  }
  if (shade) {
    // A layer made a shade names a shading layer the library holds, not a missing one.
    fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
    CShadeListRS list(db);
    OpenOnParent(list, ID());
    if (list.FindIndex(ID(), layer, true) && !RecordExists(db, "ShadingLayer", list.m_ID)) {
      const std::int32_t first = FirstRecordID(db, "ShadingLayer");
      // With an empty shading library there is nothing to point to, and the row keeps its ID;
      // MissingReferences then reports it.
      if (first > 0) SetFieldAndUpdate(list, list.m_ID, first, true);
    }
  }
  // Has to follow the loop above, since it reads the new shade flags to decide which gaps may stay
  // ventilated.
  ClearMisplacedVentilation();
  Stamp();
}

void GlzSysEditorCore::SetGapWidth(int gap, double mm) {
  if (!m_set) return;
  CGapListRS row(m_set->m_pDatabase);
  OpenOnParent(row, ID());
  if (!row.FindIndex(ID(), gap, true)) return;
  SetFieldAndUpdate(row, row.m_Thickness, static_cast<float>(mm), true);
  // The picture is kept in step, so the cross-section can be drawn again without filling the whole
  // grid. The clamp keeps the index within the picture's array.
  m_picture.gapWidth[static_cast<std::size_t>(std::clamp(gap, 0, LayerPicture::kSize - 1))] = static_cast<float>(mm);
  Stamp();
}

void GlzSysEditorCore::SetOpening(int layer, int which, double mm) {
  if (!m_set || !m_set->HasShadingLayers()) return;
  CShadeListRS row(m_set->m_pDatabase);
  OpenOnParent(row, ID());
  if (!row.FindIndex(ID(), layer, true)) return;
  // The order is top, bottom, right, left, the same as the opening columns of the grid; a change
  // has to be made in both places.
  float* fields[] = {&row.m_At, &row.m_Ab, &row.m_Ar, &row.m_Al};
  SetFieldAndUpdate(row, *fields[std::clamp(which, 0, 3)], static_cast<float>(mm), true);
  Stamp();
}

void GlzSysEditorCore::ClearMisplacedVentilation() {
  if (ShownChromicsIndex() != 0) AddMissingStateRows();  // the shown state's rows are edited
  if (!m_set || Layers() < 2) return;
  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  CGlassListRS layer(db);
  CGapListRS gap(db);
  OpenOnParent(layer, ID());
  OpenOnParent(gap, ID());
  const int c = ShownChromicsIndex();
  const bool firstShade = layer.FindOrAddLayer(ID(), 0, c, true) && layer.IsShadingLayer();
  const bool lastShade = layer.FindOrAddLayer(ID(), Layers() - 1, c, true) && layer.IsShadingLayer();
  for (int i = 0; i < Layers() - 1; ++i) {
    // Only a gap next to a shading layer at either end of the system may be ventilated. With 3
    // layers and a shade at the first one, gap 0 keeps its flag and gap 1 loses it unless the last
    // layer is a shade too. With 2 layers the single gap passes if either layer is a shade.
    const bool allowed = (i == 0 && firstShade) || (i == Layers() - 2 && lastShade);
    if (allowed || !gap.FindIndex(ID(), i, true)) continue;
    if (gap.m_Ventilated != 0) SetFieldAndUpdate(gap, gap.m_Ventilated, static_cast<std::int16_t>(0), true);
  }
}

// ---- Record state -----------------------------------------------------------------------------------

void GlzSysEditorCore::InvalidateResults() {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return;
  // Marks the base row first, then the state rows and the deflection results in blocks of their
  // own, so a database error in one of these does not keep the next step from running.
  m_set->SetCalcFailed(true);
  try {
    CGlzSysRS rows(m_set->m_pDatabase);
    OpenWhere(rows, "ID=" + std::to_string(ID()) + " AND ChromicsIndex<>0");
    for (; !rows.IsEOF(); rows.MoveNext()) rows.SetCalcFailed(true);
  } catch (const DaoException&) {
  }
  try {
    CGlzSysDeflectionResultsRS deflection(m_set->m_pDatabase);
    if (m_set->HasModelOption1() && OpenOnID(deflection, ID()) && !(deflection.m_Status & kStatusOutOfDate))
      SetFieldAndUpdate(deflection, deflection.m_Status, deflection.m_Status | kStatusOutOfDate, false);
  } catch (const DaoException&) {
  }  // The lighting runs were made with the old inputs: they go with their images (not the one
  // running, whose row the queue still completes).
  DeleteLumivexRuns(m_set->m_pDatabase, ID(), true);
}

// Collects all broken references, one line each, instead of stopping at the first. The lookups do
// not add rows, so checking a system does not alter it. An empty result means that each record
// looked for was found.
std::string GlzSysEditorCore::MissingReferences() {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return "";
  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  const std::string system = "Glazing system " + std::to_string(ID()) + ": ";
  std::string out;
  CEnvCondRS env(db);
  if (!OpenOnID(env, m_set->m_EnvConditions))
    out += system + "its environmental conditions (ID " + std::to_string(m_set->m_EnvConditions) + ") do not exist.\n";
  CGlassListRS layer(db);
  CShadeListRS shade(db);
  CGapListRS gap(db);
  CGlassRS glass(db);
  CShadingLayerRS shading(db);
  CGapRS gas(db);
  OpenOnParent(layer, ID());
  OpenOnParent(shade, ID());
  OpenOnParent(gap, ID());
  for (int k = 0; k < Layers(); ++k) {
    const std::string which = system + "layer " + std::to_string(k + 1);
    if (!layer.FindLayer(ID(), k, 0)) {
      out += which + " has no record.\n";
    } else if (layer.IsShadingLayer()) {
      if (!shade.FindIndex(ID(), k, false) || !OpenOnID(shading, shade.m_ID))
        out += which + ": its shading layer does not exist.\n";
    } else if (!OpenOnID(glass, layer.m_ID)) {
      out += which + ": its glass (ID " + std::to_string(layer.m_ID) + ") does not exist.\n";
    }
    // A gap belongs to the layer before it, so the last layer has none to check.
    if (k + 1 < Layers() && (!gap.FindIndex(ID(), k, false) || !OpenOnID(gas, gap.m_ID)))
      out += system + "the gas of gap " + std::to_string(k + 1) + " does not exist.\n";
  }
  return out;
}

float GlzSysEditorCore::OverallThickness() {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return 0.0f;
  return m_set->CalcThickness(true);
}

void GlzSysEditorCore::WriteCurrentGlzSysID() {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return;
  fenrik::dao::DaoDatabase& db = Db(m_set);
  // The table is optional; a database without it is left as it is.
  if (!db.HasTable("CurrentGlzSysID")) return;
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM CurrentGlzSysID");
  // The table is used as a single slot: the first call adds its row and later calls overwrite it.
  if (rs.IsEOF()) rs.AddNew();
  else rs.Edit();
  rs.SetFieldValue("ID", fenrik::dao::DaoVariant(static_cast<std::int32_t>(ID())));
  rs.Update();
  rs.Close();
}

std::int32_t GlzSysEditorCore::CopyGlzSys(std::int32_t srcID, std::int32_t newID, bool overwrite) {
  // Copying a system onto itself would delete its own layers, shades and gaps below before they
  // could be read.
  if (overwrite && srcID == newID) return -1;
  CGlzSysRS source;
  CGlzSysRS copy;
  const std::int32_t id = copy.DuplicateRecord(source, srcID, newID, 0, overwrite);
  if (id < 0) return -1;
  // The copy is unprotected and stamped, as the list's New and Copy make it; a new system has
  // never been calculated, so its results (the template's zeros) are out of date.
  CGlzSysRS row;
  if (row.SelectState(id, 0)) {
    std::int32_t status = row.m_Status & ~kStatusProtected;
    if (srcID < 0) status |= kStatusOutOfDate;
    SetFieldAndUpdate(row, row.m_Status, status, true);
  }
  // Rows of an overwritten system, or left over under this ID, go first so they cannot mix with
  // the copied ones.
  row.DeleteGlzSysChildren(id);
  CGlzSysRS from;
  // The system row already exists at this point, so its ID is returned even when the source cannot
  // be selected and no layers are copied.
  if (!from.SelectState(srcID, 0)) return id;
  for (int i = 0; i < from.m_NLayers; ++i) {
    CGlassListRS to;
    CGlassListRS src;
    to.CopyLayerRow(src, srcID, id, i, 0);
    CShadeListRS shadeTo;
    CShadeListRS shadeFrom;
    OpenOnParent(shadeFrom, srcID);
    if (shadeFrom.FindIndex(srcID, i, false)) shadeTo.CopyListRow(&shadeFrom, srcID, id, i);
    // There is one gap fewer than layers, so the last layer copies none.
    if (i < from.m_NLayers - 1) {
      CGapListRS gapTo;
      CGapListRS gapFrom;
      gapTo.CopyListRow(&gapFrom, srcID, id, i);
    }
  }
  return id;
}

namespace {

// The lowest positive ID of a library table, -1 when it has none.
std::int32_t FirstRecordID(fenrik::dao::DaoDatabase* db, const char* table) {
  fenrik::dao::DaoRecordset rs(db);
  // Templates stand under negative IDs and are excluded. MIN over no rows yields one row holding
  // null, which becomes -1.
  rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT MIN(ID) FROM ") + table + " WHERE ID > 0");
  const fenrik::dao::DaoVariant v = rs.IsEOF() ? fenrik::dao::DaoVariant() : rs.GetFieldValue(0);
  return v.IsNull() ? -1 : static_cast<std::int32_t>(v.AsInt64());
}

bool RecordExists(fenrik::dao::DaoDatabase* db, const char* table, std::int32_t id) {
  fenrik::dao::DaoRecordset rs(db);
  // The table name goes straight into the statement, so callers pass fixed names.
  rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT COUNT(*) FROM ") + table + " WHERE ID = " + std::to_string(id));
  return !rs.IsEOF() && rs.GetFieldValue(0).AsInt64() > 0;
}

}  // namespace

void GlzSysEditorCore::ReferToExistingRecords(std::int32_t id) {
  fenrik::dao::DaoDatabase* db = &GetMainDatabase();
  // A write refused here fails the New it belongs to, which is then undone whole.
  {
    const std::int32_t glass = FirstRecordID(db, "Glass");
    CGlassListRS layers(db);
    OpenWhere(layers, "ParentID=" + std::to_string(id) + " AND ChromicsIndex=0");
    // With an empty library glass is -1, so the loop does not run and the rows keep their IDs. The
    // conditions and gases below follow the same rule.
    for (; glass > 0 && !layers.IsEOF(); layers.MoveNext())
      if (!layers.IsShadingLayer() && !RecordExists(db, "Glass", layers.m_ID))
        SetFieldAndUpdate(layers, layers.m_ID, glass, true);
    CGlzSysRS system(db);
    const std::int32_t env = FirstRecordID(db, "EnvCond");
    if (env > 0 && system.SelectState(id, 0) && !RecordExists(db, "EnvCond", system.m_EnvConditions))
      SetFieldAndUpdate(system, system.m_EnvConditions, env, true);
    const std::int32_t gas = FirstRecordID(db, "Gap");
    CGapListRS gaps(db);
    OpenWhere(gaps, "ParentID=" + std::to_string(id));
    for (; gas > 0 && !gaps.IsEOF(); gaps.MoveNext())
      if (!RecordExists(db, "Gap", gaps.m_ID)) SetFieldAndUpdate(gaps, gaps.m_ID, gas, true);
  }
}

std::int32_t GlzSysEditorCore::AddBaseRowToEmptyTable() {
  CGlzSysRS source;
  source.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, source.GetDefaultSQL(false));
  // ID -1 holds the template for new systems. Without it a minimal system with ID 1 and one layer
  // is written, and only its system row is made here.
  const bool haveTemplate = source.FindID(-1, 0);
  CGlzSysRS destination;
  if (!haveTemplate) {
    destination.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, destination.GetDefaultSQL(false));
    destination.AddNew();
    destination.ClearFields();
    destination.SetKey(1, 0);
    destination.m_Name = "New glazing system";
    destination.m_NLayers = 1;
    destination.Update();
    return 1;
  }
  const std::int32_t id = CGlzSysRS::CopyRecordToFreeId(destination, source, 1, 0, false);
  // The template's layers come along, so the new system is whole; rows left behind by a
  // system of that ID deleted without its children go first.
  CGlzSysRS row;
  row.DeleteGlzSysChildren(id);
  // The row is selected afresh on each pass, which also ends the loop at once if the new system
  // cannot be found.
  for (int i = 0; row.SelectState(id, 0) && i < row.m_NLayers; ++i) {
    CGlassListRS to;
    CGlassListRS src;
    to.CopyLayerRow(src, -1, id, i, 0);
    if (i < row.m_NLayers - 1) {
      CGapListRS gapTo;
      CGapListRS gapFrom;
      gapTo.CopyListRow(&gapFrom, -1, id, i);
    }
  }
  return id;
}

namespace {

float GapThickness(CGlzSysRS* set, std::int32_t id, int gap) {
  CGapListRS row(set->m_pDatabase);
  OpenOnParent(row, id);
  // Adds the gap row when it is missing, so asking for a width can write to the database; 0 is
  // returned only if that fails as well.
  return row.FindIndex(id, gap, true) ? row.m_Thickness : 0.0f;
}

}  // namespace

void GlzSysEditorCore::LoadDeflectionInput() {
  if (!m_set) return;
  fenrik::dao::DaoDatabase* db = m_set->m_pDatabase;
  CDeflectionInputRS input(db);
  // Makes sure the rows behind the deflection inputs exist before they are read or edited. A new
  // input row takes its type from the template under ID -1, or 0 without one, and is opened again
  // after Update so the test below sees the stored type.
  if (!OpenOnID(input, ID())) {
    CDeflectionInputRS templ(db);
    const std::int32_t type = OpenOnID(templ, -1) ? templ.m_InputType : 0;
    input.AddNew();
    input.SetID(ID());
    input.m_InputType = type;
    input.MarkFieldDirty(&input.m_InputType, false, true);
    input.Update();
    OpenOnID(input, ID());
  }
  if (input.m_InputType != 0) {
    // For measured deflection each gap needs its own row. A missing row, or one whose width was
    // never entered (null), starts at the nominal gap width, which means no deflection; an entered
    // width is kept.
    for (int gap = 0; gap + 1 < Layers(); ++gap) {
      CDeflectionInputMeasuredDeflectionRS row(db);
      OpenOnParent(row, ID());
      if (!row.FindIndex(ID(), gap, false)) {
        const float width = GapThickness(m_set, ID(), gap);
        OpenOnParent(row, ID());
        if (row.FindIndex(ID(), gap, true)) SetFieldAndUpdate(row, row.m_MeasuredDeflection, width, false);
      } else if (row.IsFieldNull(&row.m_MeasuredDeflection)) {
        SetFieldAndUpdate(row, row.m_MeasuredDeflection, GapThickness(m_set, ID(), gap), false);
      }
    }
  } else {
    // Type 0 works from pressures and temperature instead. The preferences supply only the first
    // values, and later changes to them do not touch an existing row.
    CDeflectionInputPressureTempRS pt(db);
    if (!OpenOnID(pt, ID())) {
      pt.AddNew();
      pt.SetID(ID());
      pt.m_TemperatureInitial = static_cast<float>(thePreferences.DeflectionTemperatureInitial);
      pt.m_PressureInitial = static_cast<float>(thePreferences.DeflectionPressureInitial);
      pt.m_PressureAtmospheric = static_cast<float>(thePreferences.DeflectionPressureAtmospheric);
      for (float* f : {&pt.m_TemperatureInitial, &pt.m_PressureInitial, &pt.m_PressureAtmospheric})
        pt.MarkFieldDirty(f, false, true);
      pt.Update();
    }
  }
}

int GlzSysEditorCore::DeflectionInputType() {
  if (!m_set) return 0;
  CDeflectionInputRS input(m_set->m_pDatabase);
  return OpenOnID(input, ID()) ? input.m_InputType : 0;
}

void GlzSysEditorCore::SetDeflectionInputType(int type) {
  if (!m_set) return;
  // Called twice on purpose: the first call makes sure there is an input row to hold the type, the
  // second adds the rows the new type needs.
  LoadDeflectionInput();
  CDeflectionInputRS input(m_set->m_pDatabase);
  if (OpenOnID(input, ID())) SetFieldAndUpdate(input, input.m_InputType, static_cast<std::int32_t>(type), true);
  LoadDeflectionInput();
}

double GlzSysEditorCore::DeflectionPressureTemp(int which) {
  if (!m_set) return 0.0;
  LoadDeflectionInput();
  CDeflectionInputPressureTempRS pt(m_set->m_pDatabase);
  if (!OpenOnID(pt, ID())) return 0.0;
  // which selects 0 the initial temperature, 1 the initial pressure and 2 the atmospheric
  // pressure; other numbers are moved to the nearest of these. The setter uses the same order.
  const float values[] = {pt.m_TemperatureInitial, pt.m_PressureInitial, pt.m_PressureAtmospheric};
  return values[std::clamp(which, 0, 2)];
}

void GlzSysEditorCore::SetDeflectionPressureTemp(int which, double value) {
  if (!m_set) return;
  LoadDeflectionInput();
  CDeflectionInputPressureTempRS pt(m_set->m_pDatabase);
  // LoadDeflectionInput adds this row only for input type 0, so with measured deflection it may
  // still be missing and is made here.
  if (!OpenOnID(pt, ID())) {
    pt.AddNew();
    pt.SetID(ID());
    pt.Update();
    if (!OpenOnID(pt, ID())) return;
  }
  float* fields[] = {&pt.m_TemperatureInitial, &pt.m_PressureInitial, &pt.m_PressureAtmospheric};
  SetFieldAndUpdate(pt, *fields[std::clamp(which, 0, 2)], static_cast<float>(value), true);
}

double GlzSysEditorCore::MeasuredGapWidth(int gap) {
  if (!m_set) return 0.0;
  CDeflectionInputMeasuredDeflectionRS row(m_set->m_pDatabase);
  OpenOnParent(row, ID());
  if (row.FindIndex(ID(), gap, true)) return row.m_MeasuredDeflection;
  // Reached only when no row could be found or added; the nominal width then stands for an
  // undeflected gap.
  return GapThickness(m_set, ID(), gap);
}

std::string GlzSysEditorCore::SetMeasuredGapWidth(int gap, double mm) {
  if (!m_set) return "";
  // The limits sit slightly outside the round values so that unit conversion and float rounding do
  // not refuse them. For a 12.7 mm gap 25.4 is accepted and 25.5 refused. Nothing is stored when a
  // message is returned.
  if (mm < 0.0999) return "Gap width cannot be less than 0.1 mm (0.0393700787 inches)";
  if (mm - 2.0 * GapThickness(m_set, ID(), gap) > 1e-4) return "Deflected gap width cannot be greater than two times gap width.";
  CDeflectionInputMeasuredDeflectionRS row(m_set->m_pDatabase);
  OpenOnParent(row, ID());
  if (row.FindIndex(ID(), gap, true)) SetFieldAndUpdate(row, row.m_MeasuredDeflection, static_cast<float>(mm), true);
  return "";
}

bool GlzSysEditorCore::CheckDeflectionGaps() {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return false;
  bool vacuum = false;
  CGapListRS row(m_set->m_pDatabase);
  CGapRS gas(m_set->m_pDatabase);
  OpenOnParent(row, ID());
  for (int gap = 0; gap + 1 < Layers(); ++gap)
    if (row.FindIndex(ID(), gap, true) && OpenOnID(gas, row.m_ID) && gas.m_Vacuum) vacuum = true;
  // Deflection is not combined with a vacuum gap, so the option is switched off. The result tells
  // whether such a gap exists, whether or not the option was on.
  if (vacuum && m_set->HasModelOption1()) m_set->SetModelOption1(false);
  return vacuum;
}

void GlzSysEditorCore::InvalidateDeflectionResults() {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF() || !m_set->HasModelOption1()) return;
  CGlzSysDeflectionResultsRS results(m_set->m_pDatabase);
  // A system never calculated with deflection has no results row; an empty one is added so the
  // out-of-date mark has a place. Nothing happens while the deflection option is off.
  if (!OpenOnID(results, ID())) {
    results.AddNew();
    results.SetID(ID());
    results.Update();
    if (!OpenOnID(results, ID())) return;
  }
  if (!(results.m_Status & kStatusOutOfDate))
    SetFieldAndUpdate(results, results.m_Status, results.m_Status | kStatusOutOfDate, false);
}

bool GlzSysEditorCore::VentilatedCavity(int gap, double* velocity, double* temperature) {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return false;
  CGapListRS row(m_set->m_pDatabase);
  OpenOnParent(row, ID());
  // velocity and temperature are written only when the gap row is found, and then even if the gap
  // is not ventilated; a caller needs starting values of its own. Both pointers must be valid.
  if (!row.FindIndex(ID(), gap, true)) return false;
  *velocity = row.m_Vvent;
  *temperature = row.m_Tvent;
  return row.m_Ventilated != 0;
}

void GlzSysEditorCore::SetVentilatedCavity(int gap, double velocity, double temperature) {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF()) return;
  CGapListRS row(m_set->m_pDatabase);
  OpenOnParent(row, ID());
  if (!row.FindIndex(ID(), gap, true)) return;
  // Only the two values are stored. The ventilated flag stays as it is, so they can be entered for
  // a gap that is not ventilated.
  SetFieldAndUpdate(row, row.m_Tvent, static_cast<float>(temperature), true);
  SetFieldAndUpdate(row, row.m_Vvent, static_cast<float>(velocity), true);
}
