/*
 * Writes a window as fixed-column text, section by section, from the calculation model, the
 * engine's angular tables and library rows. The export calculation has to succeed first, since its
 * results feed what follows. The glazing system section then keeps a center conductance,
 * identifier, state and found flag for each lite whose row is complete. The frame and divider
 * sections divide edge conductances by those center values, and the glass, gap and gas sections
 * reopen the systems by the kept identifiers and states, so the first section cannot move below
 * them. The angular tables close the file.
 */
#include "reports/writers/EnergyPlusDataFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "base/IniFile.h"
#include "base/Preferences.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/StateLayerGlass.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GapRS.h"
#include "libraries/GlassRS.h"
#include "reports/ReportFile.h"
#include "reports/writers/GlazingSystemReport.h"
#include "reports/writers/IdfExportWriter.h"
#include "window/F5Set.h"
#include "window/WindowEngineMapping.h"

namespace {

// Every line of the data file ends with a bare line feed, whatever the report mode.
void Out(const std::string& text) { ReportWrite(text); }

// Serves the log texts. A stream's default form keeps six significant digits, so 1.2345678 is
// logged as 1.23457.
template <typename T>
std::string Str(T value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

// The loop includes the index kAngularHemispherical, so the hemispherical value closes the line.
// Each value takes six places, the width of the angle headings and of " Hemis"; another width here
// needs the same change there.
std::string Values(const std::array<float, kAngularEntries>& v) {
  std::string line;
  for (int m = 0; m <= kAngularHemispherical; ++m) line += Format("%6.3f", v[static_cast<std::size_t>(m)]);
  return line;
}

// The values of one component gas of the gas table.
struct GasValues {
  std::string m_Name;
  float fraction = 1.0f, m_MolecularWeight = 0, m_ConductivityA = 0, m_ConductivityB = 0, m_ConductivityC = 0,
        m_ViscosityA = 0, m_ViscosityB = 0, m_ViscosityC = 0, m_CpA = 0, m_CpB = 0, m_CpC = 0;
  // The braces fill the members by position. A member added or moved above needs the same change
  // here, because two swapped floats still compile and would print in each other's column.
  static GasValues Of(const CGapRS& g, float fraction) {
    return {g.m_Name,       fraction,       g.m_MolecularWeight, g.m_ConductivityA, g.m_ConductivityB, g.m_ConductivityC,
            g.m_ViscosityA, g.m_ViscosityB, g.m_ViscosityC,      g.m_CpA,           g.m_CpB,           g.m_CpC};
  }
};

}  // namespace

// Names, counts and sections come from the global model, but lite states, system identifiers and
// frame neighbours come from the window argument, so the model must already hold this same window.
int WriteEnergyPlusDataFile(CF5Set& window) {
  ReportFileState& st = TheReportFile();
  // Both switches are set ahead of the open check and are not put back, so they stay changed even
  // when nothing is written.
  st.rtf = false;
  st.keepOpen = false;
  if (!IsReportFileOpen()) return 0;
  // A failed calculation writes nothing and is a failed report, never an empty success.
  if (RunF4CalcForExport() != 1) return -1;
  F4Model& model = TheF4Model();
  const F4WindowRecord& w = model.Window;
  // The films through the ranged reader: a film outside its range is named and its default used.
  const float hIn = SettingFloat("EnergyPlusHin", 8.0f);
  // The same pair of films goes into every conductance below. The edge ratios compare two such
  // conductances, so a different film in one of them would shift the ratio.
  const float hOut = SettingFloat("EnergyPlusHout", 30.0f);
  // The object needs a name to live until the function returns, early returns included; an unnamed
  // temporary would end with this statement.
  ReportSiUnits si;
  // A count of 0 is treated as one lite and a count above the slots is cut. The per-lite arrays
  // below hold two entries, so the slot constant must not exceed two.
  const int lites = std::clamp<int>(w.NGlazingSystems, 1, kF4GlzSysSlots);
  // The window's state selects the list row with the results; the state of the lite's own system
  // is asked for separately and can differ from it.
  const int state = TheWindowMapping().state;

  Out("FENRIK5 Data File for EnergyPlus\n");
  Out(ProgramTitleText() + "\n");
  Out("Date             : " + GetTimeStampText() + "\n");
  Out(Format("Window name      : %d ", w.ID) + DataFileText(WideBufferToString(w.Name, 256)) + "\n");
  Out("Description      : " + DataFileText(TheWindowMapping().windowTypeName) + "\n");
  Out(Format("# Glazing Systems: %d\n", lites));

  // Glazing systems.
  Out("GLAZING SYSTEM DATA: Height Width nPanes Uval-center SC-center SHGC-center Tvis-center\n");
  std::array<float, 2> condCenter{};
  // Filled by the loop below for later sections: found decides whether a lite gets glass, gap and
  // gas lines, and liteSystem ties a frame section to its lite. An identifier of -1 stands for a
  // lite without a row.
  std::array<std::int32_t, 2> liteSystem{-1, -1}, liteState{};
  std::array<bool, 2> found{};
  float condSum = 0.0f;
  int condCount = 0;
  for (int i = 0; i < lites; ++i) {
    CGlzSysListRS row;
    CGlzSysRS system;
    // A missing list row only marks the lite as missing and the file goes on, whereas a missing
    // system further down ends the export.
    if (!row.SelectEntry(w.ID, i, state)) {
      Out(Format(" System%d         : !Missing Data!\n", i + 1));
      continue;
    }
    // The system's row the lite was calculated with (a plain lite beside a chromogenic one: its
    // only row in every state). A lite without its layers is no data file, never a success.
    const std::int32_t systemState = window.LiteSystemState(i);
    const auto systemID = static_cast<std::int32_t>(window.GetGlzSysID(i));
    if (!system.SelectState(systemID, systemState)) {
      ShowMessage(Format("Window %d: glazing system %d of lite %d (state %d) is missing; no data file was written.",
                         w.ID, systemID, i + 1, systemState));
      return -1;
    }
    // The SHGC run without solar radiation calculates no SHGC and SC (stored as -1): the file has
    // no form for a value that is not there, and a -1 would be read as a number.
    if (row.m_SHGC < 0.0f || row.m_SC < 0.0f) {
      ShowMessage(Format("Window %d: the SHGC and SC of lite %d were not calculated (the SHGC case of its environmental "
                         "conditions %d has no solar radiation); the EnergyPlus data file holds them as numbers, so no "
                         "data file was written.",
                         w.ID, i + 1, static_cast<int>(window.m_EnvConditions)));
      return -1;
    }
    liteState[static_cast<std::size_t>(i)] = systemState;
    found[static_cast<std::size_t>(i)] = true;
    Out(Format(" System%d         : %6.0f %5.0f     %2d     %6.3f     %6.3f     %6.3f      %6.3f\n", i + 1, row.m_Height,
               row.m_Width, system.m_NLayers, row.m_Uvalue, row.m_SC, row.m_SHGC, row.m_Tvis));
    condCenter[static_cast<std::size_t>(i)] = CalcCondFromUval(row.m_Uvalue, hIn, hOut);
    liteSystem[static_cast<std::size_t>(i)] = systemID;
    // Conductances of 2.0 and 4.0 average to 3.0. If the second lite has no row, the count stays 1
    // and the average is 2.0.
    condSum += condCenter[static_cast<std::size_t>(i)];
    ++condCount;
  }
  // A lite without its row adds nothing to the average.
  const float condCenterAvg = condSum / static_cast<float>(std::max(condCount, 1));

  // Frame and mullion sections.
  Out("FRAME/MULLION DATA: Width OutsideProj InsideProj Cond EdgeCondRatio SolAbs VisAbs Emiss  Orient'n (mull)\n");
  // The first nine names run parallel to the nine columns of kSections, so both must keep the same
  // order; the tenth labels the average line after the loop.
  static const char* const kRowNames[10] = {"L Sill       ", "R Sill       ", "L Head       ", "R Head       ",
                                            "Top L Jamb   ", "Bot L Jamb   ", "Top R Jamb   ", "Bot R Jamb   ",
                                            "Mullion      ", "Average frame"};
  // One row per window layout, holding the frame section behind each printed line, with -1 for
  // none. For type 3 the left sill reads section 5 and the right sill section 6; in the first
  // layout both read section 3. A section that serves two lines is printed twice and enters the
  // averages once per line.
  static const int kSections[3][9] = {{3, 3, 0, 0, 1, 1, 2, 2, -1}, {5, 6, 0, 2, 1, 1, 4, 4, 3}, {6, 6, 0, 0, 1, 4, 2, 5, 3}};
  const int typeIndex = w.Type == 3 ? 1 : w.Type == 4 ? 2 : 0;
  double area = 0, edgeArea = 0, widthSum = 0, projSum = 0, condFrameSum = 0, absSum = 0, emisSum = 0, ratioSum = 0;
  for (int r = 0; r < 9; ++r) {
    const int section = kSections[typeIndex][r];
    const char* orientation = r == 8 ? (w.Type == 3 ? "Vertical" : "Horizontal") : "";
    if (section < 0) {
      Out(Format(" %16s: %s\n", kRowNames[r], "  None"));
      continue;
    }
    CFrameListRS list;
    CFrameRS frame;
    // A section without its list row or frame record is named as missing and adds nothing to the
    // averages.
    if (!list.SelectIndexes(w.ID, {section}) || !frame.SelectID(list.m_FrameID)) {
      Out(Format(" %16s: %s\n", kRowNames[r], "!Missing Data!"));
      continue;
    }
    // The negated comparisons turn away a NaN as well as zero and negative values, which a plain
    // test for <= 0 would let through.
    if (!(list.m_EdgeUvalue > 0.0f) || !(list.m_Uvalue > 0.0f)) {
      Out("ERROR: Calcualtion is required before creating report\n");
      return -1;
    }
    const float cond = CalcCondFromUval(list.m_Uvalue, hIn, hOut);
    const float condEdge = CalcCondFromUval(list.m_EdgeUvalue, hIn, hOut);
    // The average is the starting value, replaced when the section's own lite is known. With an
    // edge conductance of 3.0 and an average of 2.5 the ratio is 1.2; beside a lite of 2.0 it
    // becomes 1.5.
    float ratio = condEdge / condCenterAvg;
    AddInfoToDefaultLog("line 2228 condRatio: " + Str(ratio) + " based on condEdge = " + Str(condEdge) +
                        " and condCenterAvg = " + Str(condCenterAvg));
    long first = -1, second = -1;
    // Only the first of the two identifiers is compared. When both lites use the same system, the
    // lower lite gives the ratio, because the loop stops at the first match.
    if (window.GetFrameGlzSysIDs(section, first, second) == 1) {
      for (int i = 0; i < lites; ++i) {
        if (first != liteSystem[static_cast<std::size_t>(i)]) continue;
        ratio = condEdge / condCenter[static_cast<std::size_t>(i)];
        AddInfoToDefaultLog("line 2238 condRatio: " + Str(ratio) + " based on condEdge = " + Str(condEdge) +
                            " and condCenter[" + Str(i) + "] = " + Str(condCenter[static_cast<std::size_t>(i)]));
        break;
      }
    }
    // Projections and emissivity are constants here, not frame data, and one absorptance fills
    // both the solar and the visible column. The sums below repeat the constants, so a change has
    // to be made in both places.
    Out(Format(" %16s: %6.1f   %6.1f     %6.1f   %6.3f   %6.3f     %6.3f %6.3f  %4.2f %s\n", kRowNames[r], frame.m_Pfd, 25.4,
               25.4, cond, ratio, frame.m_Abs, frame.m_Abs, 0.9, orientation));
    // Frame values are weighted by frame area, the edge ratio by edge area. Areas of 0.2 and 0.1
    // with conductances 1.0 and 4.0 give 0.6 / 0.3 = 2.0.
    widthSum += list.m_Area * frame.m_Pfd;
    projSum += list.m_Area * 25.4;
    condFrameSum += list.m_Area * cond;
    absSum += list.m_Area * frame.m_Abs;
    emisSum += list.m_Area * 0.9;
    area += list.m_Area;
    edgeArea += list.m_EdgeArea;
    ratioSum += ratio * list.m_EdgeArea;
    AddInfoToDefaultLog("line 2248 condRatio_total: " + Str(ratioSum) + " based on condRatio = " + Str(ratio) +
                        " frameList.m_EdgeArea = " + Str(list.m_EdgeArea));
  }
  // With no section counted the sums are 0, so a divisor of 1 prints an average line of zeros
  // instead of dividing by zero.
  if (area == 0) area = 1;
  if (edgeArea == 0) edgeArea = 1;
  AddInfoToDefaultLog("line 2174 condRatio: " + Str(ratioSum / edgeArea) + " based on condRatio_Total = " + Str(ratioSum) +
                      " and edgearea = " + Str(edgeArea));
  Out(Format(" %16s: %6.1f   %6.1f     %6.1f   %6.3f   %6.3f     %6.3f %6.3f  %4.2f %s\n", kRowNames[9], widthSum / area,
             projSum / area, projSum / area, condFrameSum / area, ratioSum / edgeArea, absSum / area, absSum / area,
             emisSum / area, ""));

  // Dividers.
  Out("DIVIDER DATA     : Width OutsideProj InsideProj Cond EdgeCondRatio SolAbs VisAbs Emiss Type            #Hor #Vert\n");
  for (int i = 0; i < lites; ++i) {
    const auto& entry = w.GlazingSystem[static_cast<std::size_t>(i)];
    const int nH = entry.HorizontalDividers, nV = entry.VerticalDividers;
    // Shared by the three kinds of divider line. Each call must pass an int, eight floating-point
    // values, a text and two ints in this order, as the compiler cannot check a format held in a
    // variable.
    const char* format = " System%d         : %5.1f   %5.1f      %5.1f   %6.3f     %6.3f    %6.3f %6.3f%6.3f %-15s   %d    %d\n";
    if (nH + nV < 1) {
      Out(Format(format, i + 1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "None", nH, nV));
      continue;
    }
    CDividerListRS list;
    CDividerRS divider;
    // Missing rows still print the divider counts, which come from the model and not from the
    // library.
    if (!list.SelectIndex(w.ID, i, false) || !divider.SelectID(list.m_DividerID)) {
      Out(Format(format, i + 1, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, "!Missing Data!", nH, nV));
      continue;
    }
    // The edge U the window's calculation found for this lite (the divider record's own value is
    // 0 when a correlation gives it).
    if (!(list.m_EdgeUvalue > 0.0f)) {
      Out("ERROR: Calcualtion is required before creating report\n");
      return -1;
    }
    // The ratio uses the edge U calculated for this lite, while the Cond column comes from the
    // divider record's own U.
    const float ratio = CalcCondFromUval(list.m_EdgeUvalue, hIn, hOut) / condCenter[static_cast<std::size_t>(i)];
    AddInfoToDefaultLog("line 2298 condRatio: " + Str(ratio) + " based on uval = " + Str(list.m_EdgeUvalue) + " Hin = " +
                        Str(hIn) + " Hout = " + Str(hOut) + "condCenter[" + Str(i) + "] = " +
                        Str(condCenter[static_cast<std::size_t>(i)]));
    Out(Format(format, i + 1, divider.m_Pfd, 25.4, 25.4, CalcCondFromUval(divider.m_Uval, hIn, hOut), ratio, divider.m_Abs,
               divider.m_Abs, 0.9, divider.m_Type != 0 ? "Suspended" : "DividedLite", nH, nV));
  }

  // Glass, gaps and gases of each lite whose glazing system is found.
  const auto forEachLite = [&](const auto& body) {
    // The system is selected again with the kept state, so a chromogenic lite yields the layers it
    // was calculated with. A body cannot end the export itself; it has to leave its reason in a
    // captured variable that is tested after the call.
    for (int i = 0; i < lites; ++i) {
      if (!found[static_cast<std::size_t>(i)]) continue;
      CGlzSysRS system;
      const auto iu = static_cast<std::size_t>(i);
      if (!system.SelectState(liteSystem[iu], liteState[iu])) continue;
      body(i, system.m_ID, static_cast<int>(system.m_ChromicsIndex), static_cast<int>(system.m_NLayers));
    }
  };
  Out("GLASS DATA       : Layer#  Thickness  Cond  Tsol  Rfsol  Rbsol  Tvis  Rfvis  Rbvis   Tir  EmissF   EmissB   "
      "SpectralDataFile\n");
  // A layer whose row or state optics cannot be read is no data file, never a layer left out.
  std::string refusal;
  forEachLite([&](int i, std::int32_t id, int chromics, int layers) {
    // Testing refusal here also stops the next lite at once, so the message shown is the first
    // reason found.
    for (int j = 0; j < layers && refusal.empty(); ++j) {
      CGlassListRS row;
      CGlassRS g;
      if (!row.FindLayer(id, j, chromics)) {
        refusal = "Glazing system " + std::to_string(id) + " has no layer row " + std::to_string(j + 1) +
                  " in state " + std::to_string(chromics) + ".";
        break;
      }
      if (!ReadStateLayerGlass(id, chromics, j, row.m_ID, g, refusal)) break;
      // Turning a layer round exchanges its front and back reflectances and emissivities but not
      // its transmittances. With Rsol1 0.10 and Rsol2 0.25, a flipped layer prints Rfsol 0.250 and
      // Rbsol 0.100.
      const bool flip = row.m_Flip != 0;
      // The 18 blanks equal the width of the system label with a one-digit number, which keeps
      // later layers in the same columns.
      const std::string prefix = j == 0 ? Format(" System%d         :", i + 1) : std::string(18, ' ');
      Out(Format("%s %3d    %6.3f    %6.3f %4.3f  %4.3f  %4.3f %4.3f  %4.3f  %4.3f %4.3f   %4.3f    %4.3f   ", prefix.c_str(),
                 j + 1, g.m_Thickness, g.m_Conductivity, g.m_Tsol, flip ? g.m_Rsol2 : g.m_Rsol1, flip ? g.m_Rsol1 : g.m_Rsol2,
                 g.m_Tvis, flip ? g.m_Rvis2 : g.m_Rvis1, flip ? g.m_Rvis1 : g.m_Rvis2, g.m_Tir, flip ? g.m_emis2 : g.m_emis1,
                 flip ? g.m_emis1 : g.m_emis2) +
          (g.m_SpectralData != 0 ? DataFileText(g.m_Name) : std::string("None")) + "\n");
    }
  });
  if (!refusal.empty()) {
    ShowMessage(Format("Window %d: ", w.ID) + refusal + " No data file was written.");
    return -1;
  }
  Out("GAP DATA         : Gap# Thick nGasses\n");
  forEachLite([&](int i, std::int32_t id, int, int layers) {
    CGapListRS row;
    OpenOnParent(row, id);
    // Three layers give gaps 0 and 1. Adding on the left side means that 0 or 1 layers give none.
    for (int g = 0; g + 1 < layers; ++g) {
      CGapRS gap;
      if (!row.FindIndex(id, g, false) || !OpenOnID(gap, row.m_ID)) continue;
      const std::string prefix = g == 0 ? Format(" System%d         :", i + 1) : std::string(18, ' ');
      // A gas count of 0 marks a pure gas, which the file counts as one. The thickness is that of
      // this gap's list row, not of the gas record.
      Out(Format("%s %3d %6.2f    %d \n", prefix.c_str(), g + 1, row.m_Thickness, gap.m_nGasses == 0 ? 1 : gap.m_nGasses));
    }
  });
  Out("GAS DATA         : GasName       Fraction MWeight    ACond      BCond   CCond      AVisc      BVisc  CVisc ASpHeat  "
      "BSpHeat CSpHeat\n");
  forEachLite([&](int i, std::int32_t id, int, int layers) {
    CGapListRS row;
    OpenOnParent(row, id);
    // Tracks the first gas line really printed, so the system label appears even when the first
    // gap has no row.
    bool firstOfLite = true;
    for (int g = 0; g + 1 < layers; ++g) {
      CGapRS gap;
      if (!row.FindIndex(id, g, false) || !OpenOnID(gap, row.m_ID)) continue;
      std::vector<GasValues> components;
      // The components of a mixture are gap records themselves: the mixture row gives the fraction
      // and the identifier, the record found by it gives the properties.
      if (gap.m_nGasses != 0) {
        CGapMixRS mix;
        OpenOnParent(mix, gap.m_ID);
        for (int k = 0; k < gap.m_nGasses; ++k) {
          CGapRS component;
          if (mix.FindIndex(gap.m_ID, k, false) && OpenOnID(component, mix.m_GapID))
            components.push_back(GasValues::Of(component, mix.m_Percentage));
        }
      }
      // A pure gas (or one without mixture rows) is its own single component.
      if (components.empty()) components.push_back(GasValues::Of(gap, 1.0f));
      for (std::size_t k = 0; k < components.size(); ++k) {
        const GasValues& c = components[k];
        const std::string system = firstOfLite ? Format(" System%d ", i + 1) : std::string(9, ' ');
        // Both forms are nine wide and so are both system texts, which together make the 18 places
        // used in the glass and gap sections.
        const std::string gapText = k == 0 ? Format("Gap%d    :", g + 1) : std::string("        :");
        firstOfLite = false;
        // FitText is asked for no more than the name's own length, so padding is left to %-10s,
        // after the blanks are replaced. The %g columns keep small coefficients readable:
        // 0.0000776 prints as 7.76e-05, where three decimals would show 0.000.
        Out(system + gapText +
            Format(" %-10s %6.4f  %6.2f %8g %10g %7g %10g %10g %6g %7g %8g %7g \n", ReplaceBlanks(DataFileText(FitText(c.m_Name, std::min(10, TextLength(c.m_Name))))).c_str(),
                   c.fraction, c.m_MolecularWeight, c.m_ConductivityA, c.m_ConductivityB, c.m_ConductivityC,
                   c.m_ViscosityA, c.m_ViscosityB, c.m_ViscosityC, c.m_CpA, c.m_CpB, c.m_CpC));
      }
    }
  });

  // Angular optical properties of each lite.
  Out("GLAZING SYSTEM OPTICAL DATA");
  // The leading line feed ends the section title, which was written without one.
  std::string angles = "\nAngle";
  for (int a = 0; a <= 90; a += 10) angles += Format("%6.0f", static_cast<double>(a));
  Out(angles + " Hemis\n");
  for (int i = 0; i < lites; ++i) {
    const EngineAngularTables& t = TheEngineState().Angular[static_cast<std::size_t>(i)];
    // The count comes from the calculated model, not the library row, and is clamped because it
    // bounds the index into AbsSol; 0 layers give no Abs lines.
    const int layers = std::clamp(model.GlzSysTable[static_cast<std::size_t>(i)].NLayers, 0, kF4GlzSysMaxLayers);
    Out(Format("System%d\n", i + 1));
    Out("Tsol " + Values(t.Tsol) + "\n");
    for (int n = 1; n <= layers; ++n) Out(Format("Abs%-2d", n) + Values(t.AbsSol[static_cast<std::size_t>(n - 1)]) + "\n");
    // Front means the outdoor side and back the indoor side, hence Routsol under Rfsol and Rinsol
    // under Rbsol.
    Out("Rfsol" + Values(t.Routsol) + "\nRbsol" + Values(t.Rinsol) + "\nTvis " + Values(t.Tvis) + "\nRfvis" +
        Values(t.Routvis) + "\nRbvis" + Values(t.Rinvis) + "\n");
  }
  return 0;
}
