/*
 * Prints the current glazing system of the calculation model as a text report, converting stored
 * values to the displayed unit system on the way out. WriteGlazingSystemReport recalculates where
 * needed, then calls the layer, environment, optical and temperature tables in page order. The
 * layer table can also show another system: it sets a shared record pointer and name width that
 * its row functions read, and resets both before it returns. Row functions called on their own
 * therefore use the current record and the narrowest name column.
 */
#include "reports/writers/GlazingSystemReport.h"

#include <algorithm>
#include <string>

#include "base/Preferences.h"
#include "base/Units.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/optics/EngineServices.h"
#include "reports/ReportFile.h"

namespace {

// Bounds the loops over the layer arrays: a negative count gives no rows and one above the limit
// is cut to it.
int LayerCount(const F4GlzSysRecord& r) { return std::clamp(r.NLayers, 0, kF4GlzSysMaxLayers); }

std::string Name(const char16_t* text) { return WideBufferToString(text, kF4NameLength); }

// The quantity number must be the one passed to GetUnitLabel for the same value, otherwise the
// number and its printed unit no longer belong together.
std::string ShownValue(double stored, int quantity, const char* format) {
  return Format(format, ToDisplayUnits(stored, quantity, -1));
}

// The value or "N/A" when it is negative.
std::string ValueOrNA(double value, const char* format) { return value < 0 ? std::string("N/A") : Format(format, value); }

// The head's main results carry the decimals the editors show them with (DisplayPrecision).
std::string ResultFormat() { return "%." + std::to_string(std::clamp(thePreferences.DisplayPrecision, 0, 8)) + "f"; }

}  // namespace

std::string ProgramTitleText() {
  char buffer[kEngineBufferSize];
  GetProgramTitle(buffer);
  return buffer;
}

int WriteGlazingSystemReport(bool wrap) {
  F4Model& model = TheF4Model();
  F4GlzSysRecord& r = model.Current;
  EngineState& state = TheEngineState();
  const bool matrix = r.HasShadingLayers != 0;
  if (!matrix || (r.Status & kF4StatusInvalid) != 0) {
    // A system without shading layers is calculated on each call, with the angular SHGC requested
    // for the optical table. One with shading layers is calculated only when its results are
    // marked invalid, and without that request. The earlier request is put back on success and
    // failure alike.
    const bool saved = state.AngularShgcRequested;
    state.AngularShgcRequested = !matrix;
    int result = 0;
    // An exception counts as a failed calculation, so the flag below is still restored and -1 is
    // returned before a line is written.
    try {
      result = RunF4CalcForGlzSysEngine(1, 0);
    } catch (...) {
      result = 0;
    }
    state.AngularShgcRequested = saved;
    if (result != 1) return -1;
  }
  ReportFileState& st = TheReportFile();
  st.title = ProgramTitleText();
  // The glass and gap row functions return at once while this is 0, so it has to be set before the
  // layer table.
  st.outputEnabled = 1;
  ReportLine(Format("%s Glazing System Thermal and Optical Properties %10s", st.title.c_str(),
                    GetDateTimeString().c_str()));
  ReportLine();
  ReportLine();
  ReportLine(Format("ID      : %ld", static_cast<long>(r.ID)));
  ReportLine("Name    : " + Name(r.Name));
  ReportLine(Format("Tilt    : %4.1f\u00b0", r.Tilt));
  ReportLine(Format("Glazings: %1d", r.NLayers));
  // The values that change with the unit system carry their unit label.
  const auto withUnit = [](const std::string& value, int quantity) { return value + " " + GetUnitLabel(quantity); };
  ReportLine("KEFF    : " + withUnit(ShownValue(r.Keff, 12, "%6.4f"), 12));
  ReportLine("Width   : " + withUnit(ShownValue(r.Thickness, 6, "%5.3f"), 6));
  // A DisplayPrecision of 3 makes the format "%.3f", so 0.4567 prints as 0.457; settings outside 0
  // to 8 are clamped.
  const std::string result = ResultFormat();
  ReportLine("Uvalue  : " + withUnit(ShownValue(r.UvalCenterWinter, 3, result.c_str()), 3));
  ReportLine("SHGCc   : " + ValueOrNA(r.SHGC, result.c_str()));
  ReportLine("SCc     : " + ValueOrNA(r.SCSummer, result.c_str()));
  ReportLine("Vtc     : " + Format(result.c_str(), r.Tvis));
  // The sign is tested on the stored value, before conversion, and N/A stands without a unit
  // label.
  ReportLine("RHG     : " + (r.RelHeatGain < 0 ? std::string("N/A") : withUnit(ShownValue(r.RelHeatGain, 9, "%4.2f"), 9)));
  ReportLine();
  ReportLine();
  WriteLayerTable(-1, wrap);
  ReportLine();
  ReportLine();
  // Replaces the model's environment record with record 0; the table below reads it from there, so
  // this has to come first.
  GetF4CurrentEnvRecord(0, &model.Env);
  WriteEnvironmentTable();
  ReportLine();
  st.outputEnabled = 1;
  // One page break is written either way. Up to four layers, the optical table stays with the
  // layer table and the temperatures start the next page; from five layers on, the optical table
  // moves over as well.
  const bool breakBefore = LayerCount(r) > 4;
  if (breakBefore) WriteReportPageBreak();
  WriteOpticalTable(0, r.SCSummer);
  if (!breakBefore) WriteReportPageBreak();
  WriteTemperatureTable();
  // Stays 0 after the return, so a row function called directly writes nothing until it is set
  // again.
  st.outputEnabled = 0;
  ReportLine();
  return 0;
}

namespace {
// The record of the glazing system that WriteLayerTable loaded, read by its rows.
F4GlzSysRecord theLayerTableRecord;
// Null means the model's current record. Otherwise it points to the static record above, which the
// next lookup by WriteLayerTable overwrites.
const F4GlzSysRecord* theRowRecord = nullptr;
const F4GlzSysRecord& RowRecord() { return theRowRecord ? *theRowRecord : TheF4Model().Current; }

// The name column of the layer table: as wide as the longest layer or gas name of the table
// (15 at least, 64 at most), so that no name is cut; the columns right of it move along.
constexpr int kNameColumn = 15, kWidestNameColumn = 64;
int theNameWidth = kNameColumn;
// The places by which the columns right of the name move. A widest name of 22 gives 7, so the
// thickness cell goes from column 30 to 37.
int Shift() { return theNameWidth - kNameColumn; }

int NameColumnWidth(const F4GlzSysRecord& r) {
  int widest = kNameColumn;
  const int n = LayerCount(r);
  for (int k = 0; k < n; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    // A name stored with the system goes before the library name. Names is read one entry further
    // on than Layer, so layer 0 has its name in entry 1.
    widest = std::max(widest, TextLength(Name(r.Names[ku + 1][0] ? r.Names[ku + 1] : r.Layer[ku].Name)));
    // A gas name starts two places further right and ends one place before the width column.
    if (k + 1 < n) widest = std::max(widest, TextLength(Name(r.GapNames[ku][0] ? r.GapNames[ku] : r.GapGas[ku].Name)) + 1);
  }
  // Names of up to 15 characters leave the width at 15; one of 80 gives 64, so the shift is at
  // most 49.
  return std::min(widest, kWidestNameColumn);
}
}  // namespace

// A negative identifier, or one that is not found, prints the current record instead. The result
// is a negative number made from the layer count: three layers return -14.
int WriteLayerTable(std::int32_t glazingSystemID, bool wrap) {
  theRowRecord = nullptr;
  if (glazingSystemID >= 0 && FindF4GlzSysRecord(glazingSystemID, &theLayerTableRecord) == 0)
    theRowRecord = &theLayerTableRecord;
  const F4GlzSysRecord& r = RowRecord();
  ReportFileState& st = TheReportFile();
  ReportLine();
  ReportLine(Format("Layer Data for Glazing System '%ld ", static_cast<long>(r.ID)) + Name(r.Name) + "'");
  ReportLine();
  theNameWidth = NameColumnWidth(r);
  // Set before the heading is written, because the heading and the rows below are longer by the
  // same shift.
  st.lineExtra = Shift();
  ReportLine("ID     " + PadRight("Name", theNameWidth + 1) +
             // Each heading ends where the numbers of its column end; "D(in)" keeps the width.
             Format("D(%2s) Tsol Rsl1 Rsl2 Tvis Rvs1 Rvs2  Tir Ems1 Ems2 Keff", theUnitSystem == 0 ? "in" : GetUnitLabel(6)));
  ReportLine("------ " + std::string(static_cast<std::size_t>(theNameWidth), '-') +
             " ----- ---- ---- ---- ---- ---- ---- ---- ---- ---- ----");
  ReportLine("Outside");
  // The row functions count columns six places further right than the heading: the name cell at 14
  // lands on 8, where "Name" begins after the seven characters of the ID heading.
  st.indent = -6;
  const int n = LayerCount(r);
  for (int k = 0; k < n; ++k) {
    WriteGlassLayerRow(k, 1, wrap);
    PutReportText(0, 0, "");
    if (k + 1 < n) {
      WriteGapRow(k, 1, wrap);
      PutReportText(0, 0, "");
    }
  }
  ReportLine("Inside");
  theRowRecord = nullptr;
  theNameWidth = kNameColumn;
  st.lineExtra = 0;
  return -(8 + 2 * n);
}

// The layer number indexes the record unchecked and must lie below its layer count, as in the loop
// of WriteLayerTable.
void WriteGlassLayerRow(int layer, int row, bool wrap) {
  if (TheReportFile().outputEnabled == 0) return;
  const F4GlzSysRecord& r = RowRecord();
  const auto k = static_cast<std::size_t>(layer);
  const F4LayerRecord& l = r.Layer[k];
  if (l.Status & 0x1)
    PutReportText(row, 7, "   New");
  else
    WriteIntCell(row, 7, l.ID, 6);
  if (r.LayerStatus[k] & kF4LayerFlipped) PutReportText(row, 13, "F");
  const int shift = Shift();
  WriteTextCell(row, 14, Name(r.Names[k + 1][0] ? r.Names[k + 1] : l.Name), theNameWidth, wrap);
  // Column 29 is the first place after a 15-wide name that starts at 14, so the mark never covers
  // the name.
  if (l.SpectralDataKind != 0) PutReportText(row, 29 + shift, "#");
  // Either of these status bits turns all the number cells of the row into "?"; a single negative
  // value does so for its own cell alone.
  const bool unknown = (l.Status & 0x30) != 0;
  const auto cell = [&](int column, double value, int quantity, int width, int decimals) {
    if (unknown || value < 0)
      PutReportText(row, column, FitText("?", width));
    else
      WriteValueCell(row, column, value, quantity, width, decimals);
  };
  // A venetian blind takes up the depth of its tilted slats, as the editor and the calculation
  // count it, not its slat thickness.
  float thickness = r.LayerThickness[k] > 0 ? r.LayerThickness[k] : l.Thickness;
  // The slat depth is taken only when the geometry is found and positive. Otherwise the layer's
  // own thickness stays, or the library's where the layer has none.
  VenetianSlatGeometry slats;
  if ((r.LayerType[k] == kF4LayerHorizontalVenetian || r.LayerType[k] == kF4LayerVerticalVenetian) &&
      GetVenetianSlatGeometry(layer, thickness, slats) && slats.projectedThickness > 0.0f)
    thickness = slats.projectedThickness;
  cell(30 + shift, thickness, 6, 5, 1);
  // The order is that of the headings from Tsol to Ems2. Nine cells in steps of five fill columns
  // 36 to 76, which puts the conductivity at 81.
  const float values[9] = {l.Tsol, l.Rsolf, l.Rsolb, l.Tvis, l.Rvisf, l.Rvisb, l.Tir, l.EmisF, l.EmisB};
  for (int v = 0; v < 9; ++v) cell(36 + shift + 5 * v, values[v], 0, 4, -3);
  cell(81 + shift, l.Conductivity, 12, 4, -3);
}

void WriteGapRow(int gap, int row, bool wrap) {
  if (TheReportFile().outputEnabled == 0) return;
  const F4GlzSysRecord& r = RowRecord();
  const auto g = static_cast<std::size_t>(gap);
  const F4GasRecord& gas = r.GapGas[g];
  WriteIntCell(row, 9, gas.ID != 0 ? gas.ID : r.GapID[g], 6);
  const int shift = Shift();
  WriteTextCell(row, 16, Name(r.GapNames[g][0] ? r.GapNames[g] : gas.Name), 15 + shift, wrap);
  // Inches get three decimals and millimetres one, so the same gap reads 0.500 or 12.7.
  PutReportText(row, 30 + shift, FormatValue(r.GapWidth[g], theUnitSystem == 0 ? 3 : 1, 6, 5));
  // The cell stays blank, without a "?", when the conductivity is not positive or a status bit of
  // the gas or the system rules it out.
  if (r.GapKeff[g] > 0 && (gas.Status & 0x20) == 0 && (r.Status & (0x10 | 0x80)) == 0)
    WriteValueCell(row, 81 + shift, r.GapKeff[g], 12, 4, -3);
}

void WriteEnvironmentTable() {
  const F4EnvCondRecord& e = TheF4Model().Env;
  ReportLine(Format("Environmental Conditions: %d ", e.ID) + WideBufferToString(e.Name.data(), e.Name.size()));
  ReportLine();
  ReportLine("          Tout   Tin  WndSpd   Wnd Dir   Solar  Tsky  Esky");
  ReportLine(Format("          (%1s)    (%1s)   (%3s)            (%s)  (%1s)", GetUnitLabel(1), GetUnitLabel(1),
                    GetUnitLabel(4), GetUnitLabel(9), GetUnitLabel(1)));
  ReportLine("         -----  ----  ------  --------  ------  ----  ----");
  const char* names[2] = {"Uvalue", "Solar "};
  for (int c = 0; c < 2; ++c) {
    // Case 0 holds the U-value conditions and case 1 the solar ones, in the order of the names
    // above.
    const F4EnvCondBlock& b = e.Case[static_cast<std::size_t>(c)];
    ReportLine(Format("%-9s%5.1f%6.1f%8.2f%10s%8.1f %5.1f %5.2f", names[c], ToDisplayUnits(b.Tout, 1, -1),
                      ToDisplayUnits(b.Tin, 1, -1), ToDisplayUnits(b.WindSpeed, 4, -1),
                      b.WindDirection == 0 ? "Windward" : "Leeward", ToDisplayUnits(b.Solar, 9, -1),
                      ToDisplayUnits(b.Tsky, 1, -1), b.Esky));
  }
}

void WriteOpticalTable(int slot, float shadingCoefficient) {
  const F4Model& model = TheF4Model();
  const F4GlzSysRecord& r = model.Current;
  // Systems with shading layers get no optical table, not even its title.
  if (r.HasShadingLayers != 0) return;
  // A slot outside 0 and 1 reads the nearer of the two tables.
  const EngineAngularTables& t = TheEngineState().Angular[static_cast<std::size_t>(std::clamp(slot, 0, 1))];
  ReportLine(Format("Optical Properties for Glazing System '%ld ", static_cast<long>(r.ID)) + Name(r.Name) + "'");
  ReportLine();
  // The incidence angles in degrees: the sign takes the blank after the word.
  std::string angles = "Angle\u00b0";
  for (int a = 0; a <= 90; a += 10) angles += Format("%6.0f", static_cast<double>(a));
  ReportLine(angles + " Hemis");
  ReportLine();
  const auto row = [](const char* label, const std::array<float, kAngularEntries>& values, int precision = 3) {
    std::string line = label;
    // The star takes its precision from the argument before the value. Six places per value match
    // the angle headings, as the six-character labels match the word above them.
    for (int m = 0; m <= kAngularHemispherical; ++m) line += Format("%6.*f", precision, values[static_cast<std::size_t>(m)]);
    ReportLine(line);
  };
  row("Tvis :", t.Tvis);
  row("Rfvis:", t.Routvis);
  row("Rbvis:", t.Rinvis);
  ReportLine();
  row("Tsol :", t.Tsol);
  row("Rfsol:", t.Routsol);
  row("Rbsol:", t.Rinsol);
  ReportLine();
  for (int n = 1; n <= LayerCount(r); ++n)
    row(Format("Abs%-2d:", n).c_str(), t.AbsSol[static_cast<std::size_t>(n - 1)]);
  ReportLine();
  std::string shgc = "SHGCc:";
  // The shading coefficient is not printed here; a negative one means that no SHGC was calculated
  // and puts N/A in every column.
  for (int m = 0; m <= kAngularHemispherical; ++m)
    shgc += shadingCoefficient < 0 ? std::string("   N/A") : Format("%6.3f", t.SHGC[static_cast<std::size_t>(m)]);
  ReportLine(shgc);
  ReportLine();
  // A negative value marks a weighting the spectra do not cover: no number is shown for it.
  const auto weighted = [](const char* label, float value) {
    ReportLine(std::string(label) + (value < 0 ? std::string("   N/A") : Format("%6.3f", value)));
  };
  weighted("Tdw-K  : ", r.Tdw_K);
  weighted("Tdw-ISO: ", r.Tdw_ISO);
  weighted("Tuv    : ", r.Tuv);
  ReportLine();
  ReportLine();
  ReportLine();
}

void WriteTemperatureTable() {
  const F4Model& model = TheF4Model();
  const F4GlzSysRecord& r = model.Current;
  ReportLine();
  ReportLine(Format("      Temperature Distribution (degrees %1s)", GetUnitLabel(1)));
  ReportLine("        Winter         Summer");
  ReportLine("       Out   In       Out   In");
  ReportLine("      ----  ----     ----  ----");
  for (int n = 1; n <= LayerCount(r); ++n) {
    // T1 is the outer and T2 the inner face of the layer. The U-value run supplies the winter
    // pair, the SHGC run the summer pair.
    const F4GlzSysLayerResults& l = r.LayerResults[static_cast<std::size_t>(n - 1)];
    ReportLine(Format("Lay%1d%6.1f%6.1f   %6.1f%6.1f   ", n, ToDisplayUnits(l.T1Uval, 2, -1),
                      ToDisplayUnits(l.T2Uval, 2, -1), ToDisplayUnits(l.T1SHGC, 2, -1),
                      ToDisplayUnits(l.T2SHGC, 2, -1)));
  }
}
