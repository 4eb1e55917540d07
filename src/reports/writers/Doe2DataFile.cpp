/*
 * Writes the DOE-2 data file of the window in the shared F4 model, as fixed-column text through
 * the report file. WriteDoe2DataFile checks the window, runs the export calculation and looks up
 * the gap gases before its first write, so a refusal leaves no partial text. It then writes the
 * header, gases, angular properties, layers and U-factors in that order, taking descriptions from
 * the model and calculated results from the engine state. The report file must already be open.
 */
#include "reports/writers/Doe2DataFile.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/GapRS.h"
#include "reports/ReportFile.h"
#include "reports/writers/GlazingSystemReport.h"

namespace {

// In this code these conditions only label the U-factor table. The results come from the engine's
// table by index, so the order here must agree with the order there.
constexpr std::array<float, 4> kOutdoorTemperatures = {-17.78f, 15.56f, 26.67f, 37.78f};
constexpr std::array<float, 2> kSolar = {0.0f, 783.0f};
constexpr std::array<float, 2> kWind = {0.0f, 6.71f};

// The eight DOE-2 gas properties of one gap, as the file's columns take them.
using GasColumns = std::array<float, 8>;

void Out(const std::string& text) { ReportWrite(text); }

double Shown(double stored, int quantity) { return ToDisplayUnits(stored, quantity, -1); }

std::string Name(const char16_t* text, std::size_t capacity) { return DataFileText(WideBufferToString(text, capacity)); }

// The gas of gap k (0-based) of the record in the file's columns; false when its record is missing.
bool GapGasColumns(const F4GlzSysRecord& r, int k, GasColumns& out) {
  CGapRS gap;
  // On a missing record the output columns are left untouched.
  if (!OpenOnID(gap, r.GapID[static_cast<std::size_t>(k)])) return false;
  float con = 0, dcon = 0, visc = 0, dvisc = 0, dens = 0, ddens = 0, pr = 0, dpr = 0;
  gap.CalcDoe2Properties(con, dcon, visc, dvisc, dens, ddens, pr, dpr);
  // The columns give three decimals; the slope of the conductivity and the viscosity are
  // written in 1e-5 of their SI units and the slope of the viscosity in 1e-8, which is how the
  // DOE-2 window library reads them (in SI units all three would print as 0.000).
  out = {con, dcon * 1e5f, visc * 1e5f, dvisc * 1e8f, dens, ddens, pr, dpr};
  return true;
}

// The count comes from a record, so it is clamped before it serves as a bound for the fixed layer
// arrays.
int Layers(const F4GlzSysRecord& r) { return std::clamp<int>(r.NLayers, 0, kF4GlzSysMaxLayers); }

// Refuses the window with a message of the window (when warn is set); -1.
int Refuse(bool warn, int code, const std::string& text = std::string()) {
  if (warn) {
    if (code != 0) {
      // The numbered message takes its window from these parameters, so the ID is set before it is
      // shown. Code 0 means that the caller's own text is shown instead.
      CalcMessageParameters().WindowID = TheF4Model().Window.ID;
      ShowCalcMessage(code);
    } else {
      ShowMessage(text);
    }
  }
  return -1;
}

}  // namespace

// Describes the window, frame, spacer and sizes. It reads the layer count from model.Current, so
// the window's glazing system must be loaded there first.
void WriteDoe2Header() {
  F4Model& model = TheF4Model();
  const F4WindowRecord& w = model.Window;
  const F4GlzSysRecord& r = model.Current;
  F4FrameRecord frame;
  FindF4Record648(w.FrameIDs[0][0], &frame);
  Out("Name        : DOE-2 FENRIK LIB\n");
  Out("Desc        : " + Name(w.Name, 256) + "\n");
  Out(Format("Window ID   : %-4d\n", w.ID));
  Out(Format("Tilt        : %-4.1f\n", static_cast<double>(w.Tilt)));
  Out(Format("Glazings    : %1d\n", r.NLayers));
  Out(Format("Frame       : %2d ", frame.ID) + PadRight(Name(frame.Name.data(), frame.Name.size()), 20) +
      Format(" %6.3f\n", Shown(frame.Uval, 3)));
  F4FrameEdgeRecord edge;
  // A negative correlation means there is none, and a lookup result other than 0 means the record
  // was not found; both take the branch with the frame's own value.
  if (frame.EdgeCorrelation >= 0 && FindF4FrameEdgeRecord(frame.EdgeCorrelation, &edge) == 0) {
    Out(Format("Spacer      : %2d ", frame.EdgeCorrelation) + PadRight(Name(edge.Name.data(), edge.Name.size()), 20) +
        Format("%7.3f %7.3f %7.3f\n", static_cast<double>(edge.Coefficient[0]), static_cast<double>(edge.Coefficient[1]),
               static_cast<double>(edge.Coefficient[2])));
  } else {
    // No correlation: the frame's own edge-of-glass U-factor.
    Out(Format("Spacer      : %2d ", 0) + PadRight("None", 20) +
        Format("%7.3f %7.3f %7.3f\n", Shown(frame.U_edge, 3), 0.0, 0.0));
  }
  const char* length = GetUnitLabel(6);
  Out(Format("Total Height: %6.1f %s\n", Shown(w.Height, 6), length));
  Out(Format("Total Width : %6.1f %s\n", Shown(w.Width, 6), length));
  Out(Format("Glass Height: %6.1f %s\n", Shown(w.GlazingSystem[0].Height, 6), length));
  Out(Format("Glass Width : %6.1f %s\n", Shown(w.GlazingSystem[0].Width, 6), length));
  Out("Mullion     : None\n");
}

// Returns 0 when the file was written, and also when no report file is open; -1 when the window is
// refused or the calculation fails. With warn off a refusal is silent.
int WriteDoe2DataFile(bool warn) {
  F4Model& model = TheF4Model();
  EngineState& state = TheEngineState();
  const F4WindowRecord& w = model.Window;

  // 1. Suitability, before anything is written.
  if (w.NGlazingSystems != 1) return Refuse(warn, 140);
  // Loaded before the calculation because the layer limit below is checked on this record.
  FindF4GlzSysRecord(w.GlazingSystem[0].GlazingSystemID, &model.Current);
  {
    F4FrameRecord frame;
    const auto& ids = w.FrameIDs[0];
    const bool sameFrame = std::all_of(ids.begin(), ids.end(), [&](std::int32_t id) { return id == ids[0]; });
    // The file describes a single frame, so all the window's frame IDs must be equal. Only the low
    // 13 bits of the kind are compared: 0x2003 counts as 3 and passes, while 9 is refused.
    if (FindF4Record648(ids[0], &frame) != 0 || (frame.Kind & 0x1FFF) >= 9 || !sameFrame) return Refuse(warn, 139);
  }
  if (model.Current.NLayers > kDoe2MaxLayers) {
    return Refuse(warn, 0,
                  Format("Window %ld: DOE-2 data file available for glazing systems of at most %d layers only.",
                         static_cast<long>(w.ID), kDoe2MaxLayers));
  }

  // 2. The export calculation.
  ReportFileState& st = TheReportFile();
  st.rtf = false;
  st.keepOpen = false;
  if (!IsReportFileOpen()) return 0;
  // A failed calculation writes nothing and is a failed report, never an empty success.
  if (RunF4CalcForExport() != 1 || !state.Doe2.filled) return -1;
  // Loaded again so that the file describes the window's own glazing system, whatever the
  // calculation left in model.Current. WriteDoe2Header reads the same record.
  FindF4GlzSysRecord(w.GlazingSystem[0].GlazingSystemID, &model.Current);
  const F4GlzSysRecord& r = model.Current;
  const int layers = Layers(r);
  std::array<GasColumns, kDoe2MaxGaps> gases{};
  // Three layers have two gaps, k = 0 and 1; a single layer has none and needs no gas record.
  for (int k = 0; k + 1 < layers; ++k) {
    if (!GapGasColumns(r, k, gases[static_cast<std::size_t>(k)])) {
      return Refuse(warn, 0,
                    Format("Window %ld: the gas record %d of gap %d cannot be found; no DOE-2 data file was written.",
                           static_cast<long>(w.ID), r.GapID[static_cast<std::size_t>(k)], k + 1));
    }
  }
  ReportSiUnits si;

  // 3. Header.
  bool singleBand = true;
  // One layer with spectral data is enough to make the title say Multi.
  for (int k = 0; k < layers; ++k) singleBand = singleBand && r.Layer[static_cast<std::size_t>(k)].SpectralDataKind == 0;
  Out(ProgramTitleText() + "  DOE-2 Data File : " + (singleBand ? "Single" : "Multi") + " Band Calculation\n\n");
  Out("Unit System : SI\n");
  WriteDoe2Header();

  // 4. Gases of the five gaps.
  Out("Gap        Thick    Cond  dCond    Vis   dVis   Dens   dDens     Pr     dPr\n");
  // How one gas property is printed: the quantity selects the unit conversion, the decimals and
  // width go to FormatValue, and the format adds the separating blanks.
  struct Column {
    int quantity, decimals, width;
    const char* format;
  };
  // The entries follow the order of GasColumns, as both are read with the same index.
  static const Column kGasColumns[8] = {{12, -5, 7, " %s "}, {14, 3, 6, "%s "}, {16, 3, 6, "%s "}, {17, 3, 6, "%s "},
                                        {10, 3, 6, "%s "},   {11, -5, 7, "%s "}, {0, 3, 6, "%s "}, {19, -5, 7, "%s "}};
  for (int i = 1; i <= kDoe2MaxGaps; ++i) {
    // All gap rows are written whatever the layer count: with three layers, rows 1 and 2 carry
    // values and the others zeros.
    const bool isGap = i < layers;
    const auto g = static_cast<std::size_t>(i - 1);
    std::string row = Format("%1d ", i);
    row += FitText(isGap ? Name(r.GapNames[g], kF4NameLength) : std::string(), 9);
    if (!isGap) {
      row += Format("%5.*f", 0, 0.0) + "       0      0      0      0      0       0      0       0";
    } else {
      row += Format("%5.*f", 1, Shown(r.GapWidth[g], 6));
      for (int c = 0; c < 8; ++c) {
        const Column& col = kGasColumns[c];
        const double shown = Shown(gases[g][static_cast<std::size_t>(c)], col.quantity);
        row += Format(col.format, FormatValue(shown, col.decimals, 0, col.width));
      }
    }
    Out(row + "\n");
  }

  // 5. Angular optical properties of the lite (raw values).
  const EngineAngularTables& t = state.Angular[0];
  // The last index is included, for the column under the Hemis heading.
  const auto values = [](const std::array<float, kAngularEntries>& v) {
    std::string line;
    for (int m = 0; m <= kAngularHemispherical; ++m) line += Format("%6.3f", static_cast<double>(v[static_cast<std::size_t>(m)]));
    return line;
  };
  std::string angles = "Angle";
  for (int a = 0; a <= 90; a += 10) angles += Format("%6.0f", static_cast<double>(a));
  Out(angles + " Hemis\n");
  Out("Tsol " + values(t.Tsol) + "\n");
  for (int n = 1; n <= kDoe2MaxLayers; ++n) {
    std::string row = Format("Abs%-2d", n);
    for (int m = 0; m <= kAngularHemispherical; ++m) {
      // Rows of absent layers are kept and filled with a plain 0 in the same six places, so the
      // number of lines stays fixed.
      if (n <= layers)
        row += Format("%6.*f", 3, static_cast<double>(t.AbsSol[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(m)]));
      else
        row += Format("%6.*f", 0, 0.0);
    }
    Out(row + "\n");
  }
  Out("Rfsol" + values(t.Routsol) + "\nRbsol" + values(t.Rinsol) + "\nTvis " + values(t.Tvis) + "\nRfvis" +
      values(t.Routvis) + "\nRbvis" + values(t.Rinvis));
  // A negative shading coefficient marks it as not available, and then the whole SHGC row reads
  // N/A as well, in the same six places as a number.
  const float sc = w.SC[1];
  std::string shgc = "\nSHGC ";
  for (int m = 0; m <= kAngularHemispherical; ++m)
    shgc += sc < 0.0f ? std::string("   N/A") : Format("%6.3f", static_cast<double>(t.SHGC[static_cast<std::size_t>(m)]));
  Out(shgc);
  Out(sc < 0.0f ? std::string("\nSC: N/A") : Format("\nSC: %4.2f", static_cast<double>(sc)));
  Out("\n\n\n\n");

  // 6. Layers.
  std::string ids = "Layer ID#     ", tir = "\nTir          ", emisF = "\nEmis F       ", emisB = "\nEmis B       ";
  std::string thickness = Format("\nThickness(%s)", GetUnitLabel(6));
  // The conductance row's heading is the 13 places of the other headings, or its own length and
  // a space in units with a longer label; its values line up with the other rows' columns.
  std::string cond = "\nCond(" + std::string(GetUnitLabel(3)) + ")";
  // The leading line break is not a printed place, hence the -1. A heading of 12 places gives 22 -
  // 12 = 10, so the first value ends at place 22, like those in the other rows.
  int condWidth = 9 + 13 - (TextLength(cond) - 1);
  std::string spectral = "\nSpectral File";
  for (int k = 0; k < kDoe2MaxLayers; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    const bool exists = k < layers;
    const F4LayerRecord& layer = r.Layer[ku];
    const int precision = exists ? 3 : 0;
    // This heading is one place wider and the number one narrower, so the IDs also end at place
    // 22; the F of a flipped layer, or a blank, follows.
    ids += Format("%8d", exists ? layer.ID : 0) + (exists && (r.LayerStatus[ku] & kF4LayerFlipped) ? "F" : " ");
    tir += Format("%9.*f", precision, exists ? static_cast<double>(layer.Tir) : 0.0);
    emisF += Format("%9.*f", precision, exists ? static_cast<double>(layer.EmisF) : 0.0);
    emisB += Format("%9.*f", precision, exists ? static_cast<double>(layer.EmisB) : 0.0);
    const float mm = r.LayerThickness[ku];
    thickness += Format("%9.*f", exists ? 1 : 0, exists ? Shown(mm, 6) : 0.0);
    // The layer's conductance, W/m2-K.
    const double conductance = exists && mm > 0.0f ? 1000.0 / mm * r.LayerConductivity[ku] : 0.0;
    const std::string value = Format("%.*f", exists ? 1 : 0, exists ? Shown(conductance, 3) : 0.0);
    // The width is at least one more than the value, so a long unit label cannot make the number
    // touch the heading.
    cond += PadLeft(value, std::max(condWidth, TextLength(value) + 1));
    condWidth = 9;
    const bool hasSpectra = exists && layer.SpectralDataKind != 0;
    // The names are offset by one: layer k has its name at k + 1.
    const std::string name = Name(r.Names[k + 1], kF4NameLength);
    spectral += ' ';
    // The text is cut to 12 characters but never widened by FitText, which leaves the right
    // alignment to PadLeft.
    spectral += PadLeft(hasSpectra ? FitText(name, std::min(12, TextLength(name))) : std::string("None"), 12);
  }
  Out(ids + tir + emisF + emisB + thickness + cond + spectral + "\n\n");

  // 7. U-factors of the sixteen conditions.
  const EngineDoe2Table& table = state.Doe2;
  std::string head = Format("Overall and Center of Glass Ig U-values (%s)", GetUnitLabel(3));
  head += "\nOutdoor Temperature            ";
  // Each temperature heads two columns, the overall and the center-of-glass U-factor.
  for (float tout : kOutdoorTemperatures) head += Format("%10.1f %s", Shown(tout, 1), GetUnitLabel(1));
  Out(head + "\nSolar      WdSpd  hcout hrout  hin\n");
  const std::string flux = GetUnitLabel(9);
  // Blanks fill the flux label up to nine places. The lower limit of 0 matters because printf
  // takes a negative width as left alignment with its absolute value.
  Out(Format("(%s)%*s(%s)     (%s)\n", flux.c_str(), std::max(0, 9 - static_cast<int>(flux.size())), "", GetUnitLabel(4),
             GetUnitLabel(3)));
  for (std::size_t s = 0; s < kSolar.size(); ++s) {
    for (std::size_t v = 0; v < kWind.size(); ++v) {
      // Wind varies fastest: no sun gives rows 0 and 1, full sun rows 2 and 3. Four rows by four
      // temperatures make the sixteen conditions.
      const std::size_t c = s * kWind.size() + v;
      std::string row = Format("%4.0f       %5.2f  %5.2f %5.2f %5.2f ", Shown(kSolar[s], 9), Shown(kWind[v], 4),
                               Shown(table.hcout[c], 3), Shown(table.hrout[c], 3), Shown(table.hin[c], 3));
      for (std::size_t p = 0; p < kOutdoorTemperatures.size(); ++p)
        row += Format("%5.2f ", Shown(table.uWindow[c][p], 3)) + Format("%5.2f ", Shown(table.uCenter[c][p], 3));
      Out(row + "\n");
    }
  }
  return 0;
}
