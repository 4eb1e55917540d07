#include "reports/writers/WindowReport.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Units.h"
#include "base/Utilities.h"
#include "database/F5Database.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GapRS.h"
#include "reports/ReportFile.h"
#include "reports/writers/GlazingSystemReport.h"
#include "window/WindowEngineMapping.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoRecordset.h"
#include "window/WindowFields.h"

namespace {

constexpr int kPageLines = 66;

std::string Name(const char16_t* text, std::size_t capacity) { return WideBufferToString(text, capacity); }

double Shown(double stored, int quantity) { return ToDisplayUnits(stored, quantity, -1); }

// The lines left on the page; a section that needs more starts a new page.
struct PageCounter {
  int left = kPageLines - 27;
  void Need(int lines) {
    left -= lines;
    if (left >= 0) return;
    ReportFileState& st = TheReportFile();
    WriteReportPageBreak();
    ++st.pageNumber;
    WriteReportPageHeader("", st.pageNumber, -1);
    left = kPageLines - lines;
  }
};

// A name longer than its column in pieces that end at a word's end (a word longer than the
// column at the column's width): the first goes in the row, the others each on a line of their
// own below it.
std::vector<std::string> NamePieces(const std::string& name, int width) {
  std::vector<std::string> pieces;
  std::string rest = name;
  do {
    auto [first, next] = WrapAtWordEnd(rest, width);
    pieces.push_back(first);
    rest = next;
  } while (!rest.empty());
  return pieces;
}

// The name as its row shows it: whole words up to the column's width when it is wrapped.
std::string RowName(const std::string& name, int width, bool wrap) {
  return FitText(wrap ? NamePieces(name, width).front() : name, width);
}

void WrapPieces(const std::string& name, int width, const std::string& lead) {
  const std::vector<std::string> pieces = NamePieces(name, width);
  for (std::size_t i = 1; i < pieces.size(); ++i) ReportLine(lead + FitText(pieces[i], width));
}

// The library row of a frame or divider record (Frame and Divider Library Data).
void WriteLibraryRow(const CFrameRS& f, bool wrap) {
  const std::string na = LoadResString(198);
  std::string edge, width, centre, correlation;
  if (f.m_Source == 0 || f.m_Source == 1) {
    edge = width = centre = "   " + na;
  } else {
    edge = Format("%6.4f", Shown(f.m_U_edge, 3));
    width = Format("%6.3f", Shown(f.m_Igthick, 6));
    centre = Format("%6.3f", Shown(f.m_Ucenter, 3));
  }
  correlation = (f.m_Source == 2 || f.m_Source == 3) ? na : Format(" %d ", f.m_EdgeCorrelation);
  ReportLine(Format("%6ld ", static_cast<long>(f.m_ID)) + RowName(f.m_Name, 13, wrap) + "  " +
             FitText(GetEnumText(f.m_Source, 0x1001), 10) +
             Format("    %6.4f %s  %s %s %s %5.2f  %4.2f", Shown(f.m_Uval, 3), edge.c_str(), correlation.c_str(),
                    width.c_str(), centre.c_str(), Shown(f.m_Pfd, 6), f.m_Abs));
  if (wrap) WrapPieces(f.m_Name, 13, Format("%7s", ""));
}

// The whole-window results the calculation stored for the window's row of state: a run for the
// report may read a switching state at another switching value than the window's own iteration
// settled on, and the report prints the digits that are stored.
struct StoredWindowResults {
  float uvalue = 0, shgc = 0, tvis = 0;
};
std::optional<StoredWindowResults> ReadStoredWindowResults(std::int32_t id, int state) {
  try {
    fenrik::dao::DaoRecordset rs(&GetMainDatabase());
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT UvalWinter, SHGC, Tvis FROM Window WHERE ID = " + std::to_string(id) +
                                             " AND ChromicsIndex = " + std::to_string(state));
    if (rs.IsEOF()) return std::nullopt;
    const auto u = rs.GetFieldValue(0), shgc = rs.GetFieldValue(1), tvis = rs.GetFieldValue(2);
    if (u.IsNull() || shgc.IsNull() || tvis.IsNull()) return std::nullopt;
    return StoredWindowResults{static_cast<float>(u.AsDouble()), static_cast<float>(shgc.AsDouble()),
                               static_cast<float>(tvis.AsDouble())};
  } catch (const fenrik::dao::DaoException&) {
    return std::nullopt;
  }
}

}  // namespace

int WriteWindowReport(bool wrap) {
  F4Model& model = TheF4Model();
  EngineState& state = TheEngineState();
  ReportFileState& st = TheReportFile();
  const bool savedAngular = state.AngularShgcRequested;
  state.AngularShgcRequested = true;
  int calc = 0;
  try {
    calc = f4calc(1, 1, 0);
  } catch (...) {
    calc = 0;
  }
  state.AngularShgcRequested = savedAngular;
  if (calc != 1) {
    CloseReportFile(st.rtf, false);
    return -1;
  }
  const F4WindowRecord& w = model.Window;
  const WindowMapping& map = TheWindowMapping();
  st.title = ProgramTitleText();
  st.outputEnabled = 1;
  ClearReportPage();
  ++st.pageNumber;
  WriteReportPageHeader("", st.pageNumber, -1);
  st.indent = 0;

  GetF4CurrentEnvRecord(0, &model.Env);
  const F4EnvCondRecord& env = model.Env;
  PutReportPageText(2, Format("      ID: %d", w.ID));
  PutReportPageText(3, "    Name: " + Name(w.Name, 256));
  PutReportPageText(4, Format(" EnvCond: %d ", env.ID) + Name(env.Name.data(), env.Name.size()));
  PutReportPageText(6, "    Type: " + map.windowTypeName);
  // Angles carry their degree sign.
  PutReportPageText(7, Format("    Tilt: %3.0f\u00b0", w.Tilt));
  PutReportPageText(8, Format("   Width: %5.1f  %s", Shown(w.Width, 6), GetUnitLabel(6)));
  PutReportPageText(9, Format("  Height: %5.1f  %s", Shown(w.Height, 6), GetUnitLabel(6)));
  PutReportPageText(10, Format("    Area: %6.2f %s", Shown(w.Area, 20), GetUnitLabel(20)));
  if (w.Status & kF4StatusInvalid) {
    ReportLine();
    ReportLine();
    PutReportPageText(13, "Results not current.");
    FlushReportPage(2, 14);
    st.outputEnabled = 0;
    return -1;
  }
  const std::optional<StoredWindowResults> stored = ReadStoredWindowResults(w.ID, map.state);
  const float uvalue = stored ? stored->uvalue : w.Uvalue[0], shgc = stored ? stored->shgc : w.SHGC[1],
              tvis = stored ? stored->tvis : w.Tvis;
  PutReportPageText(14, Format(" U-value: %5.3f %s", Shown(uvalue, 3), GetUnitLabel(3)));
  PutReportPageText(15, shgc < 0 ? std::string("    SHGC: N/A") : Format("    SHGC: %5.3f", shgc));
  PutReportPageText(16, Format("      Vt: %5.3f", tvis));
  PutReportPageText(17, (w.Status & kWindowStatusNoCR) ? std::string("      CR: N/A") : Format("      CR: %-5.1f", map.CI));
  FlushReportPage(2, 17);
  ReportLine();
  ReportLine();
  PageCounter page;

  // Lites and their distinct glazing systems.
  const int lites = std::clamp<int>(w.NGlazingSystems, 1, kF4GlzSysSlots);
  std::vector<int> distinct;  // 0-based lites whose system differs from every earlier lite's
  int K = 0;
  for (int k = 0; k < lites; ++k) {
    const std::int32_t id = w.GlazingSystem[static_cast<std::size_t>(k)].GlazingSystemID;
    bool seen = false;
    for (int j = 0; j < k; ++j) seen = seen || w.GlazingSystem[static_cast<std::size_t>(j)].GlazingSystemID == id;
    if (!seen) {
      distinct.push_back(k);
      K = k + 1;
    }
  }
  const auto tableEntry = [&](int lite) -> const F4GlzSysRecord& {
    return model.GlzSysTable[static_cast<std::size_t>(std::clamp(lite, 0, kF4GlzSysTableSize - 1))];
  };

  // Glazing systems.
  ReportLine();
  ReportLine("Data for Glazing Systems");
  ReportLine();
  // "COG" stands over the centre-of-glass columns, Uc to Vtc.
  ReportLine(Format("%56sCOG", ""));
  ReportLine("ID     Name             Area #Lay  Tilt      Uc      SCc   SHGCc   Vtc    RHG");
  // The units of the area and of Uc, and the unit of RHG ending under its column.
  const std::string units = Format("%24s%3s%*s%s", "", GetUnitLabel(20), theUnitSystem == 0 ? 14 : 17, "", GetUnitLabel(3));
  const std::string heatFlux = GetUnitLabel(9);
  ReportLine(PadRight(units, 78 - TextLength(heatFlux)) + heatFlux);
  ReportLine("------ --------------- ----- ----  ----   -------   -----  -----  -----  -----");
  for (int k = 0; k < lites; ++k) {
    const F4GlzSysRecord& g = tableEntry(k);
    const std::string name = Name(g.Name, kF4NameLength);
    CGlzSysListRS list;
    float area = w.GlazingSystem[static_cast<std::size_t>(k)].Area;
    float sc = g.SCSummer, shgc = g.SHGC, tvis = g.Tvis, rhg = g.RelHeatGain;
    // The lite's system as the window was read with it (its base row's, in every state).
    const std::int32_t id = w.GlazingSystem[static_cast<std::size_t>(k)].GlazingSystemID;
    // The lite row of the state reported: a chromogenic window keeps one per state.
    if (list.SelectEntry(w.ID, k, map.state)) {
      area = list.m_GlassArea;
      sc = list.m_SC;
      shgc = list.m_SHGC;
      tvis = list.m_Tvis;
      rhg = list.m_RHG;
    }
    if (list.IsOpen()) list.Close();
    std::string line = Format("%6ld ", static_cast<long>(id)) + RowName(name, 15, wrap) +
                       Format(" %5.*f   %1d   %3.0f      %5.3f   ", theUnitSystem == 0 ? 2 : 3,
                              Shown(area * 1e-6, 20), g.NLayers, w.Tilt, Shown(g.UvalCenterWinter, 3));
    if (sc < 0)
      line += Format(" N/A    N/A   %5.3f   N/A", tvis);
    else
      line += Format("%5.3f  %5.3f  %5.3f  ", sc, shgc, tvis) +
              (rhg < 0 ? std::string(" N/A ") : Format("%5.0f", Shown(rhg, 9)));
    ReportLine(line);
    page.left -= 1;
    if (wrap) WrapPieces(name, 15, "    ");
  }
  for (int k : distinct) page.left += WriteLayerTable(tableEntry(k).ID, wrap);
  st.indent = 0;

  // Frame Data.
  const int sections = std::clamp(map.sectionCount, 0, 8);
  const int layout = w.Type == 3 ? 2 : w.Type == 4 ? 3 : 1;
  page.Need(sections + 8);
  ReportLine();
  ReportLine("Frame Data");
  ReportLine(Format("%53sFrame   Edge", ""));
  ReportLine("Location         ID      Name          Source        Area    Area    Uframe   Uedge");
  ReportLine(Format("%54s%-3s     %-3s %*s%s", "", GetUnitLabel(20), GetUnitLabel(20), theUnitSystem == 0 ? 3 : 6, "",
                    GetUnitLabel(3)));
  ReportLine("---------------- ------  ------------- ------------- -----   -----  -------  ------");
  st.outputEnabled = 2;
  std::vector<std::int32_t> sectionFrames(static_cast<std::size_t>(sections), 0);
  for (int s = 0; s < sections; ++s) {
    const std::string position = GetFramePositionName(s, layout);
    CFrameListRS list;
    if (!list.SelectIndexes(w.ID, {s})) continue;
    sectionFrames[static_cast<std::size_t>(s)] = list.m_FrameID;
    if (position.empty()) continue;
    CFrameRS frame;
    if (!frame.SelectID(list.m_FrameID)) continue;
    ReportLine(FitText(position, 17) + Format("%6ld  ", static_cast<long>(frame.m_ID)) + RowName(frame.m_Name, 13, wrap) +
               " " + FitText(GetEnumText(frame.m_Source, 0x1001), 13) +
               Format(" %5.3f   %5.3f   %6.4f  %6.4f", Shown(list.m_Area * 1e-6, 20), Shown(list.m_EdgeArea * 1e-6, 20),
                      Shown(list.m_Uvalue, 3), Shown(list.m_EdgeUvalue, 3)));
    if (wrap) WrapPieces(frame.m_Name, 13, Format("%25s", ""));
  }
  ReportLine();
  ReportLine();

  // Divider Data.
  int firstDivider = -1;
  for (int k = 0; k < lites && firstDivider < 0; ++k)
    if (w.GlazingSystem[static_cast<std::size_t>(k)].DividerID != 0) firstDivider = k;
  if (firstDivider >= 0) {
    page.Need(2 * (lites - firstDivider) + 7);
    ReportLine("Divider Data");
    ReportLine(Format("%35sDivider  Edge", ""));
    ReportLine("ID      Name          Source        Area    Area    Udiv  Udivedge");
    ReportLine(Format("%37s%-3s      %-3s%*s%s", "", GetUnitLabel(20), GetUnitLabel(20), theUnitSystem == 0 ? 3 : 6, "",
                      GetUnitLabel(3)));
    ReportLine("------  ------------- ------------- -----   -----  ------ ------");
    for (int k = firstDivider; k < lites; ++k) {
      if (w.GlazingSystem[static_cast<std::size_t>(k)].DividerID == 0) continue;
      CDividerListRS list;
      if (!list.SelectIndex(w.ID, k, false)) continue;
      CDividerRS divider;
      if (!divider.SelectID(list.m_DividerID)) continue;
      // With wrap, the rest of a long name follows on lines of its own, as for frames.
      ReportLine(Format("%6ld ", static_cast<long>(divider.m_ID)) + RowName(divider.m_Name, 13, wrap) + "  " +
                 FitText(GetEnumText(divider.m_Source, 0x1001), 13) +
                 Format(" %5.3f   %5.3f  %6.4f %6.4f", Shown(list.m_Area * 1e-6, 20), Shown(list.m_EdgeArea * 1e-6, 20),
                        Shown(list.m_Uvalue, 3), Shown(list.m_EdgeUvalue, 3)));
      if (wrap) WrapPieces(divider.m_Name, 13, Format("%7s", ""));
    }
    ReportLine();
    ReportLine();
  }

  // Gas Data.
  st.outputEnabled = 1;
  int layerSum = 0;
  for (int k : distinct) layerSum += std::clamp(tableEntry(k).NLayers, 0, kF4GlzSysMaxLayers);
  page.Need(layerSum + 12 - K);
  ReportLine();
  ReportLine("Gas Data");
  ReportLine();
  WriteColumnHeaderBlock(1);
  std::set<std::int32_t> gases;
  for (int k = 0; k < K; ++k) {
    const F4GlzSysRecord& g = tableEntry(k);
    for (int gap = 0; gap + 1 < std::clamp(g.NLayers, 0, kF4GlzSysMaxLayers); ++gap) {
      const std::int32_t id = g.GapID[static_cast<std::size_t>(gap)];
      if (gases.count(id)) continue;
      // The properties as the calculation works them out from the gas record and its mixture
      // now, not as the stored table of them held when the gap list was last opened.
      CGapRS gas;
      if (!OpenWhere(gas, "ID=" + std::to_string(id)) || !gas.FindID(id)) continue;
      gases.insert(id);
      float conductivity = 0.0f, viscosity = 0.0f, density = 0.0f, cp = 0.0f, prandtl = 0.0f;
      gas.CalcStandardProperties(conductivity, viscosity, density, cp, prandtl);
      const std::string type = LoadResString(gas.m_nGasses < 1 ? 194 : 193);
      ReportLine(Format("%6ld  ", static_cast<long>(gas.m_ID)) + RowName(gas.m_Name, 25, wrap) + " " + FitText(type, 4) +
                 Format("  %6.4f  %6.2f %6.2f  %6.4f %6.4f", Shown(conductivity, 12), Shown(viscosity, 16) * 1e6,
                        Shown(cp, 25), Shown(density, 10), prandtl));
      if (wrap) WrapPieces(gas.m_Name, 25, Format("%7s", ""));
    }
  }
  if (gases.empty()) {
    ReportLine();
    // A window whose systems have gaps is no single glazing: it only lacks the gas rows.
    ReportWrite(layerSum > K ? "No gas property data for the gases of this window" : "No gas data for Single Glazing");
  }
  ReportLine();
  ReportLine();
  st.indent = 0;

  // Environmental conditions.
  page.Need(10);
  GetF4CurrentEnvRecord(0, &model.Env);
  WriteEnvironmentTable();
  ReportLine();
  ReportLine();

  // Frame Library Data.
  page.Need(sections + 8);
  ReportLine("Frame Library Data");
  WriteColumnHeaderBlock(2);
  std::set<std::int32_t> shownFrames;
  for (std::int32_t id : sectionFrames) {
    if (id == 0 || shownFrames.count(id)) continue;
    CFrameRS frame;
    if (!frame.SelectID(id)) continue;
    shownFrames.insert(id);
    WriteLibraryRow(frame, wrap);
  }
  if (shownFrames.empty()) {
    ReportWrite("No Frames for this Glazing System");
    page.left += sections - 1;
  }
  ReportLine();
  ReportLine();

  // Divider Library Data.
  page.Need(lites + 10);
  ReportLine("Divider Library Data");
  WriteColumnHeaderBlock(6);
  std::set<std::int32_t> shownDividers;
  for (int k = 0; k < lites; ++k) {
    const std::int32_t id = w.GlazingSystem[static_cast<std::size_t>(k)].DividerID;
    if (id == 0 || shownDividers.count(id)) continue;
    CDividerRS divider;
    if (!divider.SelectID(id)) continue;
    shownDividers.insert(id);
    WriteLibraryRow(divider, wrap);
  }
  if (shownDividers.empty()) {
    ReportWrite("No Dividers for this Glazing System");
    page.left -= 1;
  }
  ReportLine();
  ReportLine();

  // Optical and temperature tables of the lites with their own systems.
  const F4GlzSysRecord savedCurrent = model.Current;
  for (int k = 0; k < K; ++k) {
    model.Current = tableEntry(k);
    page.Need(23);
    WriteOpticalTable(k, w.SC[1]);
  }
  for (int k = 0; k < K; ++k) {
    model.Current = tableEntry(k);
    page.Need(23);
    WriteTemperatureTable();
  }
  model.Current = savedCurrent;
  ReportLine();
  ReportLine();
  st.outputEnabled = 0;
  return 0;
}
