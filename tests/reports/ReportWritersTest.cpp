// The glazing-system and window reports on a library the test builds: a double glazing with a
// reversed low-e, a triple with low-e and argon, a vacuum glazing with pillars, a five-layer
// system, one-lite and two-lite windows with frames and dividers. The numbers in the reports
// are checked against the results the calculation stored, and a report never adds a row.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ProgramRun.h"
#include "../window/WindowTestLibrary.h"
#include "app/SubsystemServices.h"
#include "base/IniFile.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "IdfReader.h"
#include "reports/IdfExport.h"
#include "reports/ReportFile.h"
#include "reports/writers/IdfExportWriter.h"
#include "reports/writers/GlazingSystemReport.h"
#include "reports/writers/ReportCommands.h"
#include "reports/writers/XmlRecordExport.h"
#include "window/F5Set.h"
#include "base/Preferences.h"
#include "glzsys/optics/OpticsCache.h"
#include "shading/ShadingLayerRS.h"
#include "../support/ShadingLibraryRows.h"
#include <filesystem>

using namespace glzsystest;

namespace {

constexpr int kVacuumSystem = 3, kFiveLayers = 4;
constexpr int kOne = 1, kSide = 2;
constexpr int kFrame = 901, kDivider = 951;

class ReportWritersTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};
  testing_support::TempFolder out;
  int savedUnits = theUnitSystem;

  ReportWritersTest() {
    static const bool registered = [] {
      RegisterSubsystemServices();
      return true;
    }();
    (void)registered;
    // The calculation's standards folder stays unset, as the fixture leaves it.
    RunningProgram().m_strP5StandardsPath.clear();
    theUnitSystem = 1;
    lib.db.BeginTrans();
    AddSystem(kVacuumSystem, "Vacuum glazing", 2);
    AddLayer(kVacuumSystem, 0, kFlatClear3, false);
    AddLayer(kVacuumSystem, 1, kFlatClear3, false);
    AddGap(kVacuumSystem, 0, kVacuum, 0.2f);
    AddSystem(kFiveLayers, "Five clear", 5);
    for (int l = 0; l < 5; ++l) AddLayer(kFiveLayers, l, kFlatClear3, false);
    for (int g = 0; g < 4; ++g) AddGap(kFiveLayers, g, kAir, 12.0f);
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 50.0f + 10 * s});
    rows.AddComponent("divider", {kDivider, 2.4f, 3.1f, 20.0f});
    rows.AddWindow(kOne, 102, 1000, 1500, 1, "One lite");
    rows.AddLite(kOne, 0, kDouble);
    for (int s = 0; s < 4; ++s) rows.AddFrame(kOne, s, kFrame + s);
    rows.AddDividers(kOne, 0, 0, 0);
    rows.AddWindow(kSide, 100, 1600, 1400, 2, "Side by side");
    rows.AddLite(kSide, 0, kDouble);
    rows.AddLite(kSide, 1, kTriple);
    for (int s = 0; s < 7; ++s) rows.AddFrame(kSide, s, kFrame + s % 4);
    rows.AddDividers(kSide, 0, 0, 0);
    rows.AddDividers(kSide, 1, 2, 1, 20.0f, kDivider);
    lib.Run("UPDATE Window SET EnvConditions = 5, Status = 16");
    // Gas properties as the gap library keeps them.
    lib.Run("INSERT INTO GapProperties (ID, Name, Type, Conductivity, Viscosity, Cp, Density, Prandtl, Conductance) "
            "VALUES (1, 'Air', 'Pure', 0.02407, 1.722e-5, 1006.1, 1.292, 0.72, 0)");
    lib.Run("INSERT INTO GapProperties (ID, Name, Type, Conductivity, Viscosity, Cp, Density, Prandtl, Conductance) "
            "VALUES (2, 'Argon', 'Pure', 0.01635, 2.1e-5, 521.9, 1.782, 0.67, 0)");
    lib.db.CommitTrans();
  }
  ~ReportWritersTest() override {
    CloseReportFile(false, true);
    theUnitSystem = savedUnits;
  }

  std::string Path(const std::string& name) const { return (out.path / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static int Count(const std::string& piece, const std::string& text) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  static std::string LineStarting(const std::vector<std::string>& lines, const std::string& head, int nth = 0) {
    for (const std::string& l : lines)
      if (l.rfind(head, 0) == 0 && nth-- == 0) return l;
    return "<none>";
  }
  std::string GlzSysReport(int id, bool rtf = false) {
    const std::string path = Path("g" + std::to_string(id) + (rtf ? ".rtf" : ".txt"));
    EXPECT_EQ(WriteRtfReport(path, rtf, false), 1);
    auto rs = Row(id);
    EXPECT_EQ(MakeGlzSysReport(*rs, kReportDetailed, false), 0) << Messages();
    CloseReportFile(rtf, true);
    return Read(path);
  }
  std::string WindowReport(int id, bool wrap = false) {
    const std::string path = Path("w" + std::to_string(id) + ".txt");
    EXPECT_EQ(WriteRtfReport(path, false, false), 1);
    CF5Set w;
    w.Open();
    EXPECT_TRUE(w.FindIndex(id, 0, false));
    EXPECT_EQ(MakeWindowReport(w, kReportDetailed, wrap), 0) << Messages();
    CloseReportFile(false, true);
    return Read(path);
  }
  std::string Stored(const std::string& table, int id, const std::string& column, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format,
                  Value("SELECT " + column + " FROM " + table + " WHERE ID = " + std::to_string(id) +
                        (table == "Glass" ? "" : " AND ChromicsIndex = 0")));
    return text;
  }
  // Row counts of every table a report reads.
  std::string RowCounts() {
    std::string counts;
    for (const char* t : {"GlzSys", "GlassList", "GapList", "Window", "GlzSysList", "FrameList", "DividerList", "frame",
                          "divider", "GapProperties", "Gap", "Glass", "EnvCond", "Conditions"})
      counts += std::to_string(lib.Count(std::string("SELECT COUNT(*) FROM [") + t + "]")) + " ";
    return counts;
  }
};

}  // namespace

// Each system's header and layer table show what the calculation stored for it.
TEST_F(ReportWritersTest, GlazingSystemReportsShowTheStoredResults) {
  struct Case {
    int id, layers;
    std::vector<std::string> gapNames;
  };
  const Case cases[] = {{kDouble, 2, {"Air"}}, {kTriple, 3, {"Argon", "Argon 90 / air 10"}}, {kVacuumSystem, 2, {"Vacuum"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(Row(c.id)->Calc(false, true), 0) << Messages();
    const std::string text = GlzSysReport(c.id);
    const auto lines = Lines(text);
    EXPECT_EQ(LineStarting(lines, "ID      :"), "ID      : " + std::to_string(c.id));
    EXPECT_EQ(LineStarting(lines, "Glazings:"), "Glazings: " + std::to_string(c.layers));
    // The head's results carry the decimals the editor shows (DisplayPrecision, 3 by default).
    EXPECT_EQ(LineStarting(lines, "Uvalue  :"), "Uvalue  : " + Stored("GlzSys", c.id, "UvalCenterWinter", "%.3f") + " W/m2-K");
    EXPECT_EQ(LineStarting(lines, "SHGCc   :"), "SHGCc   : " + Stored("GlzSys", c.id, "SHGC", "%.3f"));
    EXPECT_EQ(LineStarting(lines, "Vtc     :"), "Vtc     : " + Stored("GlzSys", c.id, "Tvis", "%.3f"));
    EXPECT_EQ(LineStarting(lines, "Width   :"), "Width   : " + Stored("GlzSys", c.id, "Thickness", "%5.3f") + " mm");
    EXPECT_EQ(LineStarting(lines, "KEFF    :").substr(16), " W/m-K");
    EXPECT_EQ(LineStarting(lines, "RHG     :").substr(LineStarting(lines, "RHG     :").size() - 5), " W/m2");
    // The optical table's normal-incidence SHGC is the stored one.
    const std::string shgc = LineStarting(lines, "SHGCc:");
    ASSERT_NE(shgc, "<none>");
    EXPECT_EQ(shgc.substr(6, 6), Stored("GlzSys", c.id, "SHGC", "%6.3f"));
    // Layer rows between "Outside" and "Inside": a glass row per layer, a gap row per gap.
    std::size_t outside = 0, inside = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k] == "Outside") outside = k;
      if (lines[k] == "Inside") inside = k;
    }
    ASSERT_EQ(inside - outside - 1, static_cast<std::size_t>(2 * c.layers - 1)) << text;
    for (std::size_t g = 0; g < c.gapNames.size(); ++g) {
      const std::string& row = lines[outside + 2 + 2 * g];
      EXPECT_EQ(row.substr(9, 15), FitText(c.gapNames[g], 15)) << row;
    }
    // A weighting the spectra do not cover is stored as -1 and shown as N/A, never as a number.
    const double tuv = Value("SELECT Tuv FROM GlzSys WHERE ID = " + std::to_string(c.id) + " AND ChromicsIndex = 0");
    EXPECT_EQ(LineStarting(lines, "Tuv"), tuv < 0 ? std::string("Tuv    :    N/A") : Format("Tuv    : %6.3f", tuv));
    if (c.id == kDouble) {
      EXPECT_LT(tuv, 0.0);  // spectra from 0.5 micrometres: no ultraviolet
    }
    EXPECT_EQ(Count("Temperature Distribution", text), 1);
    EXPECT_EQ(lines.size() > 0 && LineStarting(lines, "Lay" + std::to_string(c.layers)) != "<none>", true);
  }
}

TEST_F(ReportWritersTest, LayerRowsMarkReversedLayersAndSpectralData) {
  ASSERT_EQ(Row(kDouble)->Calc(false, true), 0);
  const auto lines = Lines(GlzSysReport(kDouble));
  const std::string first = LineStarting(lines, "    11");
  const std::string second = LineStarting(lines, "    13");
  ASSERT_NE(first, "<none>");
  ASSERT_NE(second, "<none>");
  // The reversed low-e: "F" just left of its name; both glasses have spectral data ("#").
  EXPECT_EQ(first.substr(6, 1), " ");
  EXPECT_EQ(second.substr(6, 1), "F");
  EXPECT_EQ(second.substr(7, 15), FitText("Low-e 6", 15));
  EXPECT_EQ(second.substr(22, 1), "#");
  // Thickness in mm with one decimal, then the values without leading zero: the reversed
  // layer shows its back-side solar transmittance.
  EXPECT_EQ(second.substr(23, 5), "  5.7");
  EXPECT_EQ(second.substr(29, 4), Stored("Glass", kLowE, "Tsol2", "%5.3f").substr(1));
}

// Layer names longer than the usual 15 places are shown whole: the name column widens to the
// longest name and the columns right of it move along with their headings; the head's results
// follow the DisplayPrecision setting.
TEST_F(ReportWritersTest, LongLayerNamesAreShownWholeAndResultsWithTheShownDecimals) {
  const int savedPrecision = thePreferences.DisplayPrecision;
  struct Case {
    const char* clear;  // the name of the outer glass
    const char* lowE;   // the name of the reversed low-e
    int precision;
  };
  const Case cases[] = {
      {"Clear float 4 mm (example)", "Low-e 6", 3},
      {"Clear 3", "Low-e 6", 2},
      {"Clear 3", "A low-e glass with a rather long product name of forty-nine", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clear + std::string(" / ") + c.lowE);
    thePreferences.DisplayPrecision = c.precision;
    lib.Run("UPDATE Glass SET Name = '" + std::string(c.clear) + "' WHERE ID = " + std::to_string(kClear3));
    lib.Run("UPDATE Glass SET Name = '" + std::string(c.lowE) + "' WHERE ID = " + std::to_string(kLowE));
    ASSERT_EQ(Row(kDouble)->Calc(false, true), 0) << Messages();
    const std::string text = GlzSysReport(kDouble);
    const auto lines = Lines(text);
    const std::string format = "%." + std::to_string(c.precision) + "f";
    EXPECT_EQ(LineStarting(lines, "Uvalue  :"),
              "Uvalue  : " + Stored("GlzSys", kDouble, "UvalCenterWinter", format.c_str()) + " W/m2-K");
    EXPECT_EQ(LineStarting(lines, "Vtc     :"), "Vtc     : " + Stored("GlzSys", kDouble, "Tvis", format.c_str()));

    const int width = std::max({15, TextLength(c.clear), TextLength(c.lowE)});
    const std::string heading = LineStarting(lines, "ID     Name");
    const std::string dashes = LineStarting(lines, "------ ");
    const std::string clear = LineStarting(lines, "    11");
    const std::string lowE = LineStarting(lines, "    13");
    ASSERT_NE(clear, "<none>") << text;
    ASSERT_NE(lowE, "<none>") << text;
    // Each name whole, with the spectral-data mark just right of the column.
    EXPECT_EQ(clear.substr(7, static_cast<std::size_t>(width)), FitText(c.clear, width)) << clear;
    EXPECT_EQ(lowE.substr(7, static_cast<std::size_t>(width)), FitText(c.lowE, width)) << lowE;
    EXPECT_EQ(clear.substr(7 + static_cast<std::size_t>(width), 1), "#") << clear;
    // Columns under their headings: the thickness ends under "D(mm)", the conductivity
    // starts under "Keff", and the dashes start each column.
    const std::size_t d = heading.find("D(mm)");
    EXPECT_EQ(d, 8u + static_cast<std::size_t>(width)) << heading;
    EXPECT_EQ(dashes.substr(d - 1, 7), " ----- ") << dashes;
    EXPECT_EQ(lowE.substr(d, 5), "  5.7") << lowE;
    const std::size_t keff = heading.find("Keff");
    ASSERT_NE(keff, std::string::npos);
    EXPECT_GT(lowE.size(), keff + 3) << lowE;
    EXPECT_NE(lowE[keff], ' ') << lowE;
    EXPECT_EQ(dashes.size(), heading.size());
    // The gas row's width sits under "D(mm)" as well.
    const std::string gap = lines[static_cast<std::size_t>(
        std::find(lines.begin(), lines.end(), clear) - lines.begin() + 1)];
    EXPECT_NE(gap.substr(d, 5).find_first_not_of(' '), std::string::npos) << gap;
    EXPECT_EQ(gap.substr(9, 3), "Air") << gap;
  }
  thePreferences.DisplayPrecision = savedPrecision;
}

// Up to four layers the page break follows the optical table, from five on it comes before it.
TEST_F(ReportWritersTest, TheOpticalTableMovesToItsOwnPageForFiveLayers) {
  for (int id : {kTriple, kFiveLayers}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(Row(id)->Calc(false, true), 0);
    const std::string text = GlzSysReport(id, true);
    const std::size_t pageBreak = text.find("\\page ");
    const std::size_t optical = text.find("Optical Properties for Glazing System");
    ASSERT_NE(pageBreak, std::string::npos);
    ASSERT_NE(optical, std::string::npos);
    EXPECT_EQ(pageBreak < optical, id == kFiveLayers);
    EXPECT_EQ(text.substr(text.size() - 2), "}}");
  }
}

TEST_F(ReportWritersTest, TwoLiteWindowReportShowsFramesDividersAndBothSystems) {
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(kSide, 0, false));
  ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  const std::string before = RowCounts();
  const std::string text = WindowReport(kSide);
  EXPECT_EQ(RowCounts(), before);
  const auto lines = Lines(text);
  EXPECT_EQ(LineStarting(lines, "      ID:"), FitText("      ID: 2", 80));
  char expected[64];
  std::snprintf(expected, sizeof expected, " U-value: %5.3f W/m2-K",
                Value("SELECT UvalWinter FROM Window WHERE ID = 2 AND ChromicsIndex = 0"));
  EXPECT_EQ(LineStarting(lines, " U-value:").substr(0, std::string(expected).size()), expected);
  std::snprintf(expected, sizeof expected, "    SHGC: %5.3f",
                Value("SELECT SHGC FROM Window WHERE ID = 2 AND ChromicsIndex = 0"));
  EXPECT_EQ(LineStarting(lines, "    SHGC:").substr(0, 15), expected);
  // The glazing-system table's unit line: the U-factor unit under Uc, the heat-flux unit
  // ending with the RHG column (its dashes and numbers).
  std::size_t head = 0;
  while (head < lines.size() && lines[head].rfind("ID     Name             Area", 0) != 0) ++head;
  ASSERT_LT(head + 1, lines.size());
  const std::string& unitLine = lines[head + 1];
  EXPECT_EQ(unitLine.find("W/m2-K"), lines[head].find("Uc") - 1) << unitLine;
  EXPECT_EQ(unitLine.substr(unitLine.find_last_not_of(' ') - 3, 4), "W/m2") << unitLine;
  EXPECT_EQ(unitLine.find_last_not_of(' '), lines[head + 2].find_last_not_of(' ')) << unitLine;
  // Each heading word stands over the dashes of its column, and "COG" above the heading over the
  // centre-of-glass columns, from the dashes of Uc to those of Vtc.
  {
    const std::string& heading = lines[head];
    const std::string& dashes = lines[head + 2];
    ASSERT_GT(head, 0u);
    const std::string& above = lines[head - 1];
    const auto wordAt = [](const std::string& l, const std::string& w) { return l.find(w); };
    for (const char* word : {"Area", "#Lay", "Tilt", "Uc", "SCc", "SHGCc", "Vtc", "RHG"}) {
      const std::size_t at = wordAt(heading, word);
      ASSERT_NE(at, std::string::npos) << word;
      for (std::size_t i = at; i < at + std::string(word).size(); ++i)
        EXPECT_EQ(i < dashes.size() ? dashes[i] : ' ', '-') << word << "\n" << heading << "\n" << dashes;
    }
    const std::size_t cog = above.find("COG");
    ASSERT_NE(cog, std::string::npos) << above;
    const std::size_t ucDashes = dashes.find_last_of(' ', heading.find("Uc")) + 1;
    const std::size_t vtcDashes = dashes.find(' ', heading.find("Vtc"));
    EXPECT_GE(cog, ucDashes) << above << "\n" << heading;
    EXPECT_LE(cog + 3, vtcDashes) << above << "\n" << heading;
  }
  // Two systems: two layer tables, optical and temperature tables of both.
  EXPECT_EQ(Count("Layer Data for Glazing System", text), 2);
  EXPECT_EQ(Count("Optical Properties for Glazing System", text), 2);
  EXPECT_EQ(Count("Temperature Distribution", text), 2);
  // Seven frame sections with the side-by-side names; each section's stored U-factor.
  for (const char* name : {"Left Header", "Left Jamb", "Right Header", "Mullion", "Right Jamb", "Left Sill", "Right Sill"}) {
    const std::string row = LineStarting(lines, FitText(name, 17));
    ASSERT_NE(row, "<none>") << name;
  }
  std::snprintf(expected, sizeof expected, "%6.4f",
                Value("SELECT Uvalue FROM FrameList WHERE ParentID = 2 AND [Index] = 4"));
  EXPECT_NE(LineStarting(lines, FitText("Mullion", 17)).find(expected), std::string::npos);
  // The divider of lite 2 in the Divider Data and its library record once.
  EXPECT_NE(text.find("Divider Data"), std::string::npos);
  EXPECT_EQ(Count("   951 divider 951", text), 2) << text;
  // Four frames used by seven sections: each library record listed once.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Count(std::to_string(kFrame + s) + " frame " + std::to_string(kFrame + s), text), 1);
  // Gases of both systems, air (in both) once.
  EXPECT_EQ(Count("     1  Air  ", text), 1);
  EXPECT_EQ(Count("     2  Argon  ", text), 1);
  // Page headers: the first page and at least one more, numbered on.
  EXPECT_NE(text.find("Page 1"), std::string::npos);
  EXPECT_NE(text.find("Page 2"), std::string::npos);
}

// The layer table's heading names each of its columns above it (every heading word ends where
// the numbers of its column end), and with wrap a divider's long name is shown whole in the
// Divider Data as in the library table.
TEST_F(ReportWritersTest, LayerHeadingsStandOverTheirColumnsAndWrappedDividerNamesAreWhole) {
  lib.Run("UPDATE divider SET Name = 'Wood glazing bar 25 mm' WHERE ID = 951");
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(kSide, 0, false));
  ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  for (int units : {1, 0})
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(std::string(wrap ? "wrapped" : "cut") + (units ? " SI" : " IP"));
    theUnitSystem = units;
    const auto lines = Lines(WindowReport(kSide, wrap));
    theUnitSystem = 1;
    std::size_t head = 0;
    while (head < lines.size() && lines[head].find("Tsol") == std::string::npos) ++head;
    ASSERT_LT(head + 4, lines.size());
    const std::string& heading = lines[head];
    const std::string& layer = lines[head + 3];  // the first glass, below the dashes and "Outside"
    std::vector<std::size_t> headingEnds, valueEnds;
    for (std::size_t i = heading.find("D("); i < heading.size(); ++i)
      if (heading[i] != ' ' && (i + 1 == heading.size() || heading[i + 1] == ' ')) headingEnds.push_back(i);
    for (std::size_t i = heading.find("D("); i < layer.size(); ++i)
      if (layer[i] != ' ' && (i + 1 == layer.size() || layer[i + 1] == ' ')) valueEnds.push_back(i);
    EXPECT_EQ(headingEnds.size(), 11u) << heading;
    EXPECT_EQ(headingEnds, valueEnds) << heading << "\n" << layer;
    const std::string text = [&] {
      std::string all;
      for (const auto& l : lines) all += l + "\n";
      return all;
    }();
    const std::size_t data = text.find("Divider Data");
    ASSERT_NE(data, std::string::npos);
    const std::string section = text.substr(data, text.find("Gas Data", data) - data);
    EXPECT_NE(section.find("Wood glazing"), std::string::npos) << section;
    EXPECT_EQ(section.find("bar 25 mm") != std::string::npos, wrap) << section;
  }
}

// Angles carry their degree sign in both reports, in SI and in IP: the tilt of the glazing
// system and of the window, and the optical table's angles, whose numbers keep their columns.
TEST_F(ReportWritersTest, AnglesCarryTheirDegreeSign) {
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(kSide, 0, false));
  ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  ASSERT_EQ(Row(kDouble)->Calc(false, true), 0) << Messages();
  for (int units : {1, 0}) {
    SCOPED_TRACE(units ? "SI" : "IP");
    theUnitSystem = units;
    const auto system = Lines(GlzSysReport(kDouble));
    const auto window = Lines(WindowReport(kSide));
    theUnitSystem = 1;
    const std::string tilt = LineStarting(system, "Tilt    :");
    EXPECT_EQ(tilt.substr(tilt.size() - 2), "\u00b0") << tilt;
    bool windowTilt = false;
    for (const auto& l : window) windowTilt = windowTilt || l.find("    Tilt:  90\u00b0") != std::string::npos;
    EXPECT_TRUE(windowTilt);
    const std::string angles = LineStarting(system, "Angle\u00b0");
    ASSERT_NE(angles, "<none>");
    // "Angle°" is as wide as "Tvis :": the angles stand over their columns.
    EXPECT_EQ(angles.substr(std::string("Angle\u00b0").size(), 6), "     0");
  }
}

TEST_F(ReportWritersTest, OneLiteWindowWithoutDividersHasNoDividerSection) {
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(kOne, 0, false));
  ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  const std::string text = WindowReport(kOne);
  EXPECT_EQ(text.find("Divider Data\r\n"), std::string::npos);
  EXPECT_NE(text.find("No Dividers for this Glazing System"), std::string::npos);
  for (const char* name : {"Header", "Left Jamb", "Right Jamb", "Sill"})
    EXPECT_NE(LineStarting(Lines(text), FitText(name, 17)), "<none>") << name;
  EXPECT_EQ(Count("Layer Data for Glazing System", text), 1);
}

// A window whose results are out of date is calculated before its report, for the report only:
// the library keeps what it held, the window still out of date; a missing row makes the report
// fail rather than show stale numbers.
TEST_F(ReportWritersTest, BatchReportsCalculateFirstAndCountWhatTheyWrote) {
  const std::string path = Path("batch.txt");
  const int statusBefore = static_cast<int>(Value("SELECT Status FROM Window WHERE ID = 1 AND ChromicsIndex = 0"));
  ASSERT_NE(statusBefore & 0x10, 0);  // out of date before the report
  EXPECT_EQ(RunReportRange(true, kReportDetailed, 1, 2147483647, path, false, false), 2) << Messages();
  const std::string text = Read(path);
  EXPECT_EQ(Count("      ID: 1", text), 1);
  EXPECT_EQ(Count("      ID: 2", text), 1);
  EXPECT_EQ(Count("Results not current.", text), 0);
  EXPECT_EQ(static_cast<int>(Value("SELECT Status FROM Window WHERE ID = 1 AND ChromicsIndex = 0")), statusBefore);
  EXPECT_EQ(RunReportRange(false, kReportDetailed, 1, 2, Path("g.txt"), false, false), 2) << Messages();
  EXPECT_EQ(Count("Glazing System Thermal and Optical Properties", Read(Path("g.txt"))), 2);
  EXPECT_EQ(RunReportRange(false, kReportDetailed, 5, 3, Path("none.txt"), false, false), 0);
  EXPECT_EQ(RunReportRange(false, kReportDetailed, 1, 1, Path("no/such/folder.txt"), false, false), -1);
}

// A read-only library is reported as a writable one is: the window whose results are out of
// date is calculated for its report, the glazing system for its BSDF export, in a copy of the
// library in memory; the reports are those of the same library writable, and the file is not
// touched.
TEST_F(ReportWritersTest, AReadOnlyLibraryIsReportedAsAWritableOne) {
  ASSERT_NE(static_cast<int>(Value("SELECT Status FROM Window WHERE ID = 1 AND ChromicsIndex = 0")) & 0x10, 0);
  const std::string file = (lib.dir.path / "lib.db").string();
  const auto report = [&](const std::string& tag, std::vector<std::string>& texts) {
    ASSERT_EQ(RunReportRange(true, kReportDetailed, 1, 1, Path(tag + ".txt"), false, false), 1) << Messages();
    ASSERT_EQ(RunReportRange(false, kReportEnergyPlusBsdfIdf, 1, 1, Path(tag + ".idf"), false, false), 1) << Messages();
    texts = {Read(Path(tag + ".txt")), Read(Path(tag + "_Bsdf.idf"))};
  };
  std::vector<std::string> writable, readOnly;
  report("writable", writable);
  const std::string before = Read(file);
  lib.db.Close();
  lib.db.fenrik::dao::DaoDatabase::Open(file, false, true);
  ASSERT_FALSE(lib.db.CanUpdate());
  report("read-only", readOnly);
  EXPECT_FALSE(lib.db.OnScratchCopy());
  EXPECT_FALSE(lib.db.CanUpdate());
  ASSERT_EQ(readOnly.size(), 2u);
  EXPECT_EQ(Count("Results not current.", readOnly[0]), 0);
  EXPECT_NE(readOnly[1].find("Matrix:TwoDimension"), std::string::npos);
  // The reports name their file and time alike: compared from their first numbers on, with the
  // time each page header and section stamps (the clock may pass a second between the runs)
  // blanked.
  for (std::size_t k = 0; k < readOnly.size(); ++k) {
    const auto body = [](const std::string& t) {
      static const std::regex stamp(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)");
      return std::regex_replace(t.substr(std::min(t.size(), t.find("ID: 1"))), stamp, "MM/DD/YY hh:mm:ss");
    };
    EXPECT_EQ(body(readOnly[k]), body(writable[k])) << k;
  }
  EXPECT_EQ(Read(file), before);
  lib.db.Close();
  lib.db.fenrik::dao::DaoDatabase::Open(file);
}

// The batch switches as a user runs them: the reports land in the output file, a range
// without records is a warning, a report type the switch does not offer ends the run.
TEST_F(ReportWritersTest, ReportSwitchesOfTheProgram) {
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = Path("stderr.txt");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* output;      // file that must exist afterwards, or null
    const char* mustContain;  // in the output
  };
  const std::string glz = Path("glz.txt"), win = Path("win.txt"), none = Path("none.txt");
  const Case cases[] = {
      {{"-glzReport", "Detailed", "-GlzSysIDStart", "1", "-GlzSysIDStop", "2", "-Output", glz}, 0, "glz.txt",
       "Layer Data for Glazing System '2 Triple argon'"},
      {{"-windowReport", "detailed", "-WindowIDStart", "2", "-WindowIDStop", "2", "-Output", win}, 0, "win.txt",
       "Divider Library Data"},
      {{"-glzReport", "Detailed", "-GlzSysIDStart", "50", "-GlzSysIDStop", "60", "-Output", none}, 1, nullptr, nullptr},
      {{"-DBExportTable", "GlzSys", "-DBExportIDList", "2, 1", "-DBExportXML", Path("g.xml")}, 0, "g.xml",
       "<GlzSysRecords version=\"1.0\">"},
      {{"-DBExportTable", "Conditions", "-DBExportXML", Path("c.xml")}, 2, "c.xml", "<ConditionsRecords"},
      // Window 1's frame sections hold four different frames: refused, an error.
      {{"-windowReport", "DOE-2", "-WindowIDStart", "1", "-WindowIDStop", "1", "-Output", Path("refused.txt")}, 2,
       nullptr, nullptr},
      {{"-windowReport", "Energy Plus", "-WindowIDStart", "1", "-WindowIDStop", "2", "-Output", Path("d.dat")}, 0,
       "d.dat", "FENRIK5 Data File for EnergyPlus"},
      {{"-glzReport", "Energy Plus IDF", "-GlzSysIDStart", "1", "-GlzSysIDStop", "2", "-Output", Path("e.IDF")}, 0,
       "e_Avg.idf", "GlzSys_2,"},
      {{"-windowReport", "Energy Plus IDF", "-WindowIDStart", "2", "-WindowIDStop", "2", "-Output", Path("f.idf")}, 0,
       "f_Spec.idf", "WindowProperty:FrameAndDivider"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = {"-db", file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("-exit");
    const testing_support::ProgramRun run = testing_support::RunF7(args, errors);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    if (c.output) {
      const std::string text = Read(Path(c.output));
      EXPECT_NE(text.find(c.mustContain), std::string::npos) << text;
    } else {
      EXPECT_FALSE(std::filesystem::exists(none));
    }
  }
  EXPECT_EQ(Count("Glazing System Thermal and Optical Properties", Read(glz)), 2);
  EXPECT_EQ(Count("<GlzSys>", Read(Path("g.xml"))), 2);
}

namespace {

// The two IDF files of a type-4 export of one record, read back.
struct IdfPair {
  idftest::IdfFile spec, avg;
};

}  // namespace

class IdfExportTest : public ReportWritersTest {
 protected:
  IdfPair Export(bool window, int id, int expected = 0) {
    const std::string base = Path((window ? "w" : "g") + std::to_string(id));
    EXPECT_FALSE(OpenIDFFiles(base, false));
    int result;
    if (window) {
      CF5Set w;
      w.Open();
      EXPECT_TRUE(w.FindIndex(id, 0, false));
      result = MakeWindowReport(w, kReportEnergyPlusIdf, false);
    } else {
      result = MakeGlzSysReport(*Row(id), kReportEnergyPlusIdf, false);
    }
    EXPECT_EQ(result, expected) << Messages();
    CloseIDFFiles();
    IdfPair files{idftest::ParseIdf(Read(base + "_Spec.idf")), idftest::ParseIdf(Read(base + "_Avg.idf"))};
    if (expected == 0) {
      EXPECT_TRUE(files.spec.errors.empty()) << files.spec.errors.front();
      EXPECT_TRUE(files.avg.errors.empty()) << files.avg.errors.front();
      CheckReferences(files.spec, true);
      CheckReferences(files.avg, false);
    }
    return files;
  }
  // Every name a construction or a glazing layer refers to is an object of the file.
  static void CheckReferences(const idftest::IdfFile& f, bool spectralFile) {
    for (const idftest::IdfObject* c : f.All("CONSTRUCTION"))
      for (std::size_t k = 2; k < c->fields.size(); ++k)
        EXPECT_TRUE(f.HasName({"WindowMaterial:Glazing", "WindowMaterial:Gas", "WindowMaterial:GasMixture"}, c->fields[k]))
            << c->Name() << " refers to " << c->fields[k];
    for (const idftest::IdfObject* g : f.All("WindowMaterial:Glazing")) {
      ASSERT_GE(g->fields.size(), 15u) << g->Name();
      if (g->fields[2] == "Spectral") {
        EXPECT_TRUE(spectralFile);
        EXPECT_NE(f.Find("MaterialProperty:GlazingSpectralData", g->fields[3]), nullptr) << g->fields[3];
      } else {
        EXPECT_EQ(g->fields[2], "SpectralAverage");
        EXPECT_EQ(g->fields[3], "");
      }
    }
  }
  double Stored(const std::string& sql) { return Value(sql); }
};

// The spectral file's header says it carries spectral data; the average file's header does not,
// since it holds averaged values only. Both are written as the glazing-system and window
// exports write them.
TEST_F(IdfExportTest, OnlyTheSpectralFileSaysItHoldsSpectralData) {
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "glazing system");
    if (window) {
      CF5Set w;
      w.Open();
      ASSERT_TRUE(w.FindIndex(kOne, 0, false));
      ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
    } else {
      ASSERT_EQ(Row(kDouble)->Calc(false, true), 0) << Messages();
    }
    Export(window, window ? kOne : kDouble);
    const std::string base = Path((window ? "w" : "g") + std::to_string(window ? kOne : kDouble));
    const std::string spec = Read(base + "_Spec.idf"), avg = Read(base + "_Avg.idf");
    const auto firstLine = [](const std::string& text) {
      std::string line = text.substr(0, text.find('\n'));
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    };
    EXPECT_EQ(firstLine(spec), "!       Window Material/Construction file with spectral data in IDF format ");
    EXPECT_EQ(firstLine(avg), "!       Window Material/Construction file in IDF format ");
    EXPECT_EQ(avg.find("spectral data"), std::string::npos);
  }
}

// Each system's layers, gases and construction, with the numbers the library holds.
TEST_F(IdfExportTest, GlazingSystemsBecomeLayersGasesAndConstructions) {
  struct Layer {
    int glass;
    bool flipped;
  };
  struct Case {
    int id;
    std::vector<Layer> layers;
    std::vector<int> gaps;  // gap record IDs
  };
  const Case cases[] = {{kDouble, {{kClear3, false}, {kLowE, true}}, {kAir}},
                        {kTriple, {{kClear6, false}, {kLowE, false}, {kClear3, false}}, {kArgon, kMix}},
                        {kVacuumSystem, {{kFlatClear3, false}, {kFlatClear3, false}}, {kVacuum}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string before = RowCounts();
    const IdfPair f = Export(false, c.id);
    EXPECT_EQ(RowCounts(), before);
    for (const idftest::IdfFile* file : {&f.spec, &f.avg}) {
      const bool avg = file == &f.avg;
      const idftest::IdfObject* construction = file->Find("CONSTRUCTION", "GlzSys_" + std::to_string(c.id));
      ASSERT_NE(construction, nullptr);
      ASSERT_EQ(construction->fields.size(), 2 + 2 * c.layers.size() - 1);
      for (std::size_t i = 0; i < c.layers.size(); ++i) {
        const Layer& l = c.layers[i];
        const std::string name = "Glass_" + std::to_string(l.glass) + (l.flipped ? "F" : "") + "_Layer" + (avg ? "Avg" : "");
        EXPECT_EQ(construction->fields[2 + 2 * i], name);
        const idftest::IdfObject* g = file->Find("WindowMaterial:Glazing", name);
        ASSERT_NE(g, nullptr) << name;
        const std::string glass = " FROM Glass WHERE ID = " + std::to_string(l.glass);
        EXPECT_NEAR(g->Number(4), Stored("SELECT Thickness" + glass) * 0.001, 1e-6);
        EXPECT_NEAR(g->Number(11), Stored("SELECT Tir" + glass), 1e-6);
        EXPECT_NEAR(g->Number(12), Stored(std::string("SELECT ") + (l.flipped ? "emis2" : "emis1") + glass), 1e-6);
        EXPECT_NEAR(g->Number(13), Stored(std::string("SELECT ") + (l.flipped ? "emis1" : "emis2") + glass), 1e-6);
        EXPECT_NEAR(g->Number(14), Stored("SELECT Conductivity" + glass), 1e-6);
        if (avg) {
          EXPECT_NEAR(g->Number(5), Stored("SELECT Tsol" + glass), 1e-6);
          EXPECT_NEAR(g->Number(6), Stored(std::string("SELECT ") + (l.flipped ? "Rsol2" : "Rsol1") + glass), 1e-6);
          EXPECT_NEAR(g->Number(9), Stored(std::string("SELECT ") + (l.flipped ? "Rvis2" : "Rvis1") + glass), 1e-6);
        }
      }
      for (std::size_t k = 0; k < c.gaps.size(); ++k) {
        const std::string& gasName = construction->fields[3 + 2 * k];
        const double width = Stored("SELECT Thickness FROM GapList WHERE ParentID = " + std::to_string(c.id) +
                                    " AND [Index] = " + std::to_string(k + 1)) * 0.001;
        const idftest::IdfObject* gas = file->Find("WindowMaterial:Gas", gasName);
        const idftest::IdfObject* mix = file->Find("WindowMaterial:GasMixture", gasName);
        ASSERT_TRUE(gas || mix) << gasName;
        EXPECT_EQ(gasName.rfind("Gap_" + std::to_string(c.gaps[k]) + "_W_", 0), 0u) << gasName;
        if (mix) {
          EXPECT_NEAR(mix->Number(2), width, width * 1e-5);
          ASSERT_EQ(mix->fields.size(), 8u);
          EXPECT_EQ(mix->fields[4], "Argon");
          EXPECT_EQ(mix->fields[5], "0.90");
          EXPECT_EQ(mix->fields[6], "Air");
          EXPECT_EQ(mix->fields[7], "0.10");
          continue;
        }
        EXPECT_NEAR(gas->Number(3), width, width * 1e-5);
        if (c.gaps[k] == kVacuum) {
          // A custom gas with its coefficients, in both files.
          EXPECT_EQ(gas->fields[2], "Custom");
          ASSERT_EQ(gas->fields.size(), 15u);
          EXPECT_NEAR(gas->Number(4), 2.873e-3, 1e-9);
          EXPECT_NEAR(gas->Number(7), 3.723e-6, 1e-12);
          EXPECT_NEAR(gas->Number(10), 1002.737, 1e-3);
          EXPECT_NEAR(gas->Number(13), 28.97, 1e-4);
          EXPECT_NEAR(gas->Number(14), 1.4, 1e-6);
        } else {
          EXPECT_EQ(gas->fields[2], c.gaps[k] == kAir ? "Air" : "Argon");
          EXPECT_EQ(gas->fields.size(), 4u);
        }
      }
    }
    // The average file holds no spectral data; the spectral file one object per glass with spectra.
    EXPECT_TRUE(f.avg.All("MaterialProperty:GlazingSpectralData").empty());
  }
}

// The spectral data are the layer spectra as installed: a reversed layer has its back values.
TEST_F(IdfExportTest, SpectralDataFollowTheInstalledOrientation) {
  const IdfPair f = Export(false, kDouble);
  const idftest::IdfObject* front = f.spec.Find("MaterialProperty:GlazingSpectralData", "Glass_11_Layer_SpecDat");
  const idftest::IdfObject* back = f.spec.Find("MaterialProperty:GlazingSpectralData", "Glass_13F_Layer_SpecDat");
  ASSERT_NE(front, nullptr);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(front->fields.size(), 2u + 4 * 3);
  ASSERT_EQ(back->fields.size(), 2u + 4 * 3);
  for (int k = 0; k < 3; ++k) {
    const std::string row = " FROM SpectralData WHERE WavelengthIndex = " + std::to_string(k + 1) + " AND GlazingID = ";
    EXPECT_NEAR(front->Number(2 + 4 * k), Stored("SELECT Wavelength" + row + "111"), 1e-6);
    EXPECT_NEAR(front->Number(3 + 4 * k), Stored("SELECT T" + row + "111"), 1e-6);
    EXPECT_NEAR(front->Number(4 + 4 * k), Stored("SELECT Rf" + row + "111"), 1e-6);
    EXPECT_NEAR(back->Number(4 + 4 * k), Stored("SELECT Rb" + row + "113"), 1e-6);
    EXPECT_NEAR(back->Number(5 + 4 * k), Stored("SELECT Rf" + row + "113"), 1e-6);
  }
}

TEST_F(IdfExportTest, TwoLiteWindowWithDividersWritesItsFrameObject) {
  lib.Run("UPDATE Window SET Name = 'Side, by; side!' WHERE ID = 2");
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(kSide, 0, false));
  ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  const std::string before = RowCounts();
  const IdfPair f = Export(true, kSide);
  EXPECT_EQ(RowCounts(), before);
  for (const idftest::IdfFile* file : {&f.spec, &f.avg}) {
    EXPECT_NE(file->Find("CONSTRUCTION", "GlzSys_1"), nullptr);
    EXPECT_NE(file->Find("CONSTRUCTION", "GlzSys_2"), nullptr);
    // The window's name cannot break the object: its separators became "_".
    const idftest::IdfObject* frame = file->Find("WindowProperty:FrameAndDivider", "Side_ by_ side_-Frame");
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->fields.size(), 26u);
    // Frame values from the stored section rows, over the side-by-side slots (5 6 0 2 1 1 4 4 3).
    const float hIn = 8.0f, hOut = 30.0f;
    double area = 0, pfd = 0, cond = 0, abs = 0;
    for (int section : {5, 6, 0, 2, 1, 1, 4, 4, 3}) {
      const std::string where = " FROM FrameList WHERE ParentID = 2 AND [Index] = " + std::to_string(section + 1);
      const double a = Stored("SELECT Area" + where);
      const int frameId = static_cast<int>(Stored("SELECT FrameID" + where));
      area += a;
      pfd += a * Stored("SELECT Pfd FROM frame WHERE ID = " + std::to_string(frameId));
      cond += a * CalcCondFromUval(static_cast<float>(Stored("SELECT Uvalue" + where)), hIn, hOut);
      abs += a * Stored("SELECT Abs FROM frame WHERE ID = " + std::to_string(frameId));
    }
    EXPECT_NEAR(frame->Number(2), pfd / area * 0.001, 1e-6);
    EXPECT_NEAR(frame->Number(5), cond / area, 1e-5 * cond / area);
    EXPECT_NEAR(frame->Number(7), abs / area, 1e-6);
    EXPECT_GT(frame->Number(6), 0.0);
    // The divider part carries the second lite's divider.
    EXPECT_EQ(frame->fields[10], "Suspended");
    EXPECT_NEAR(frame->Number(11), 0.020, 1e-6);
    EXPECT_EQ(frame->fields[12], "2");
    EXPECT_EQ(frame->fields[13], "1");
    EXPECT_NEAR(frame->Number(16), CalcCondFromUval(2.4f, hIn, hOut), 1e-5);
  }
}

// A record that cannot be exported whole fails the export, and nothing is added to the library.
TEST_F(IdfExportTest, AFailingSectionFailsTheExport) {
  // A mixture with a component that an IDF mixture cannot name.
  lib.Run("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, MolecularWeight, ConductivityA, ConductivityB, "
          "ConductivityC, CpA, CpB, CpC, ViscosityA, ViscosityB, ViscosityC, Pressure, SpecificHeatRatio, PillarID, "
          "Vacuum, PillarTimestamp) VALUES (602, 0, 702, 'Neon', 1, 20.18, 0.0049, 4.7e-5, 0, 1030, 0, 0, 3.0e-6, "
          "6.0e-8, 0, 101325, 1.67, 0, False, 0)");
  lib.Run("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, MolecularWeight, ConductivityA, ConductivityB, "
          "ConductivityC, CpA, CpB, CpC, ViscosityA, ViscosityB, ViscosityC, Pressure, SpecificHeatRatio, PillarID, "
          "Vacuum, PillarTimestamp) VALUES (603, 0, 703, 'Argon neon', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 101325, 1.4, 0, "
          "False, 0)");
  lib.Run("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage) VALUES (603, 1, 2, 0.5)");
  lib.Run("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage) VALUES (603, 2, 602, 0.5)");
  AddSystem(5, "Double argon neon", 2);
  AddLayer(5, 0, kClear3, false);
  AddLayer(5, 1, kClear3, false);
  AddGap(5, 0, 603, 12.0f);
  struct Case {
    int id;
    const char* change;
    const char* message;
  };
  const Case cases[] = {
      {5, "", "Gas 602 (Neon) of the mixture 603 is not air, argon, krypton or xenon"},
      {kTriple, "DELETE FROM Gap WHERE ID = 600", "the gap record 600 of gap 2 does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    if (*c.change) lib.Run(c.change);
    ui.calls.clear();
    const std::string before = RowCounts();
    Export(false, c.id, -1);
    EXPECT_EQ(RowCounts(), before);
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
  }
}

// A mixture is written with the gases its components are by their properties, whatever the
// components are called (the library's "... - EN673" gases), and the dictionary's four gases at
// most; a system with more layers than a construction can name is refused before anything is
// written. A refused export leaves no file.
TEST_F(IdfExportTest, MixturesByTheirGasesAndLayerLimits) {
  const auto gas = [&](int id, const char* name, int gases, const char* properties) {
    lib.Run(std::string("INSERT INTO Gap (ID, Status, Timestamp, Name, nGasses, MolecularWeight, ConductivityA, "
                        "ConductivityB, ConductivityC, CpA, CpB, CpC, ViscosityA, ViscosityB, ViscosityC, Pressure, "
                        "SpecificHeatRatio, PillarID, Vacuum, PillarTimestamp) VALUES (") +
            std::to_string(id) + ", 0, " + std::to_string(700 + id) + ", '" + name + "', " + std::to_string(gases) +
            ", " + properties + ", 101325, 1.4, 0, False, 0)");
  };
  // EN 673 coefficients, which differ from the ISO 15099 ones of the gases called Air and Argon.
  gas(610, "Air - EN673", 0, "28.97, 2.284e-03, 8.012e-05, 0, 1008, 0, 0, 3.438e-06, 5.007e-08, 0");
  gas(611, "Argon - EN673", 0, "39.948, 2.668e-03, 5.007e-05, 0, 519, 0, 0, 3.702e-06, 6.339e-08, 0");
  gas(612, "Krypton - EN673", 0, "83.8, 9.931e-04, 2.824e-05, 0, 245, 0, 0, 4.156e-06, 7.01e-08, 0");
  gas(613, "Xenon - EN673", 0, "131.3, 3.85e-04, 1.733e-05, 0, 161, 0, 0, 1.366e-06, 7.381e-08, 0");
  // A mixture record's own properties are not a gas's: only its components decide.
  gas(620, "Air (10%) / Argon (90%) Mix - EN673", 2, "146.1, 1.3e-02, 0, 0, 0.4186, 0, 0, 7.214e-04, 4.928e-05, 0");
  gas(621, "Five gases", 5, "0, 0, 0, 0, 0, 0, 0, 0, 0, 0");
  const auto component = [&](int mixture, int index, int gasID, double fraction) {
    lib.Run("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage) VALUES (" + std::to_string(mixture) + ", " +
            std::to_string(index) + ", " + std::to_string(gasID) + ", " + std::to_string(fraction) + ")");
  };
  component(620, 1, 610, 0.1);
  component(620, 2, 611, 0.9);
  const int five[] = {610, 611, 612, 613, 610};
  for (int k = 0; k < 5; ++k) component(621, k + 1, five[k], 0.2);
  const auto double_ = [&](int id, int gapID) {
    AddSystem(id, "Double " + std::to_string(id), 2);
    AddLayer(id, 0, kClear3, false);
    AddLayer(id, 1, kClear3, false);
    AddGap(id, 0, gapID, 12.0f);
  };
  double_(20, 620);
  double_(21, 621);
  AddSystem(22, "Six clear", 6);
  for (int l = 0; l < 6; ++l) AddLayer(22, l, kFlatClear3, false);
  for (int g = 0; g < 5; ++g) AddGap(22, g, kAir, 12.0f);

  const IdfPair f = Export(false, 20);
  for (const idftest::IdfFile* file : {&f.spec, &f.avg}) {
    const auto mixes = file->All("WindowMaterial:GasMixture");
    ASSERT_EQ(mixes.size(), 1u);
    const std::vector<std::string> expected = {"2", "Air", "0.10", "Argon", "0.90"};
    EXPECT_EQ(std::vector<std::string>(mixes.front()->fields.begin() + 3, mixes.front()->fields.end()), expected);
  }
  struct Refused {
    int id;
    const char* message;
  };
  for (const Refused& r : {Refused{21, "The mixture 621 (Five gases) in gap 1 of glazing system 21 holds 5 gases"},
                           Refused{22, "Glazing system 22 (Six clear) has 6 layers: its IDF construction would name 11"}}) {
    SCOPED_TRACE(r.id);
    ui.calls.clear();
    const std::string base = Path("g" + std::to_string(r.id));
    Export(false, r.id, -1);
    EXPECT_NE(Messages().find(r.message), std::string::npos) << Messages();
    EXPECT_FALSE(std::filesystem::exists(base + "_Spec.idf"));
    EXPECT_FALSE(std::filesystem::exists(base + "_Avg.idf"));
  }
}

// The divider's edge U is the window calculation's (its divider row), also when the divider
// record holds none, as with an edge correlation: the ratio of the surface conductances is
// written in the IDF object and in the data file.
TEST_F(IdfExportTest, TheDividerEdgeRatioComesFromTheCalculatedRow) {
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(kSide, 0, false));
  ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  lib.Run("UPDATE divider SET U_edge = 0 WHERE ID = " + std::to_string(kDivider));
  lib.Run("UPDATE DividerList SET EdgeUvalue = 2.9 WHERE ParentID = 2 AND [Index] = 2");
  const float centre =
      static_cast<float>(Stored("SELECT Uvalue FROM GlzSysList WHERE ParentID = 2 AND [Index] = 2 AND ChromicsIndex = 0"));
  // The conductances between the surfaces: the films of 8 and 30 W/m2K taken off.
  const double expected = (1.0 / (1.0 / 2.9 - 1.0 / 8 - 1.0 / 30)) / (1.0 / (1.0 / centre - 1.0 / 8 - 1.0 / 30));
  const IdfPair f = Export(true, kSide);
  for (const idftest::IdfFile* file : {&f.spec, &f.avg}) {
    const auto frames = file->All("WindowProperty:FrameAndDivider");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames.front()->Number(17), expected, 1e-5);
  }
  const std::string path = Path("eplus.dat");
  ASSERT_EQ(WriteRtfReport(path, false, false), 1);
  ASSERT_TRUE(w.FindIndex(kSide, 0, false));
  EXPECT_EQ(MakeWindowReport(w, kReportEnergyPlus, false), 0) << Messages();
  CloseReportFile(false, true);
  const std::string line = LineStarting(Lines(Read(path)), " System2         :", 1);
  double values[5] = {};
  ASSERT_EQ(std::sscanf(line.c_str(), " System2 : %lf %lf %lf %lf %lf", &values[0], &values[1], &values[2], &values[3],
                        &values[4]),
            5)
      << line;
  EXPECT_NEAR(values[4], expected, 5e-4) << line;
}

// A film outside its range is named and its default used: the divider's ratio of the surface
// conductances in the IDF object and the data file is the one of the default films.
TEST_F(IdfExportTest, AFilmOutsideItsRangeIsNamedAndItsDefaultUsed) {
  struct Case {
    const char* key;
    const char* text;
    const char* defaultText;
  };
  const Case cases[] = {
      {"EnergyPlusHin", "0", "8.000000"},
      {"EnergyPlusHin", "-8", "8.000000"},
      {"EnergyPlusHout", "5000", "30.000000"},
  };
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(kSide, 0, false));
  ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  lib.Run("UPDATE divider SET U_edge = 0 WHERE ID = " + std::to_string(kDivider));
  lib.Run("UPDATE DividerList SET EdgeUvalue = 2.9 WHERE ParentID = 2 AND [Index] = 2");
  const float centre =
      static_cast<float>(Stored("SELECT Uvalue FROM GlzSysList WHERE ParentID = 2 AND [Index] = 2 AND ChromicsIndex = 0"));
  const double expected = (1.0 / (1.0 / 2.9 - 1.0 / 8 - 1.0 / 30)) / (1.0 / (1.0 / centre - 1.0 / 8 - 1.0 / 30));
  IniFile& store = RunningProgram().m_IniFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.text);
    store.SetString(kSettingsSection, c.key, c.text);
    ForgetReportedSettings();
    (void)TakeUnreadableSettingLines();
    const IdfPair f = Export(true, kSide);
    for (const idftest::IdfFile* file : {&f.spec, &f.avg}) {
      const auto frames = file->All("WindowProperty:FrameAndDivider");
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_NEAR(frames.front()->Number(17), expected, 1e-5);
    }
    const std::string path = Path("eplus.dat");
    ASSERT_EQ(WriteRtfReport(path, false, false), 1);
    ASSERT_TRUE(w.FindIndex(kSide, 0, false));
    EXPECT_EQ(MakeWindowReport(w, kReportEnergyPlus, false), 0) << Messages();
    CloseReportFile(false, true);
    const std::string line = LineStarting(Lines(Read(path)), " System2         :", 1);
    double values[5] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), " System2 : %lf %lf %lf %lf %lf", &values[0], &values[1], &values[2],
                          &values[3], &values[4]),
              5)
        << line;
    EXPECT_NEAR(values[4], expected, 5e-4) << line;
    std::string named;
    for (const std::string& l : TakeUnreadableSettingLines()) named += l + "\n";
    named += Messages();
    store.SetString(kSettingsSection, c.key, c.defaultText);
    EXPECT_NE(named.find("The setting " + std::string(c.key) + " in section FENRIK7 holds \"" + c.text + "\""),
              std::string::npos)
        << named;
    EXPECT_NE(named.find(std::string("its default ") + c.defaultText + " is used"), std::string::npos) << named;
  }
}

TEST(IdfValues, ConductanceFromUFactor) {
  EXPECT_NEAR(CalcCondFromUval(2.0f, 25.0f, 8.0f), 2.985f, 5e-4f);
  EXPECT_EQ(CalcCondFromUval(40.0f, 8.0f, 30.0f), 500.0f);
  EXPECT_EQ(CalcCondFromUval(0.0f, 8.0f, 30.0f), 0.0f);
  EXPECT_NEAR(CalcCondFromUval(5.0f, 8.0f, 30.0f), 24.0f, 1e-4f);
  EXPECT_EQ(CalcCondFromUval(8.0f, 8.0f, 30.0f), 500.0f);
  EXPECT_EQ(IdfFieldText("a,b;c!d\ne"), "a_b_c_d_e");
  EXPECT_EQ(IdfCommentText("a\r\nb"), "ab");
  EXPECT_EQ(IdfBasePath("/r/a.idf", kReportEnergyPlusIdf), "/r/a");
  EXPECT_EQ(IdfBasePath("/r/a_bsdf.IDF", kReportEnergyPlusBsdfIdf), "/r/a");
  EXPECT_EQ(IdfBasePath("/r/a", kReportEnergyPlusIdf), "/r/a");
  // Only the file name's own ending is cut, never a folder's ".idf".
  const struct {
    const char* output;
    int code;
    const char* base;
  } names[] = {
      {"/r/exports.idf.d/glz.idf", kReportEnergyPlusIdf, "/r/exports.idf.d/glz"},
      {"/r/exports.IDF.d/glz_Bsdf.idf", kReportEnergyPlusBsdfIdf, "/r/exports.IDF.d/glz"},
      {"/r/old_bsdf.idf/glz.idf", kReportAercEnergyPlusBsdfIdf, "/r/old_bsdf.idf/glz"},
      {"/r/a.idf/b", kReportEnergyPlusIdf, "/r/a.idf/b"},
      {"rel.idf.d\\glz.IDF", kReportEnergyPlusIdf, "rel.idf.d\\glz"},
      {"/r/a.idf.txt", kReportEnergyPlusIdf, "/r/a.idf.txt"},
      {"/r/a_bsdf.idf", kReportEnergyPlusIdf, "/r/a_bsdf"},
  };
  for (const auto& n : names) EXPECT_EQ(IdfBasePath(n.output, n.code), n.base) << n.output;
}

// The EnergyPlus data file of a two-lite window, in SI units whatever the program shows.
TEST_F(ReportWritersTest, EnergyPlusDataFileOfATwoLiteWindow) {
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(kSide, 0, false));
  ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  theUnitSystem = 0;
  const std::string path = Path("eplus.dat");
  ASSERT_EQ(WriteRtfReport(path, false, false), 1);
  const std::string before = RowCounts();
  EXPECT_EQ(MakeWindowReport(w, kReportEnergyPlus, false), 0) << Messages();
  CloseReportFile(false, true);
  EXPECT_EQ(theUnitSystem, 0);
  EXPECT_EQ(RowCounts(), before);
  const std::string text = Read(path);
  const auto lines = Lines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "FENRIK5 Data File for EnergyPlus");
  EXPECT_EQ(LineStarting(lines, "# Glazing Systems:"), "# Glazing Systems: 2");
  for (int lite = 1; lite <= 2; ++lite) {
    const std::string where = " FROM GlzSysList WHERE ParentID = 2 AND ChromicsIndex = 0 AND [Index] = " + std::to_string(lite);
    char expected[160];
    std::snprintf(expected, sizeof expected, " System%d         : %6.0f %5.0f     %2d     %6.3f     %6.3f     %6.3f      %6.3f",
                  lite, Value("SELECT Height" + where), Value("SELECT Width" + where), lite == 1 ? 2 : 3,
                  Value("SELECT Uvalue" + where), Value("SELECT SC" + where), Value("SELECT SHGC" + where),
                  Value("SELECT Tvis" + where));
    EXPECT_EQ(LineStarting(lines, " System" + std::to_string(lite) + " "), expected);
  }
  const std::string mullion = LineStarting(lines, "    Mullion      :");
  EXPECT_NE(mullion.find("Vertical"), std::string::npos) << mullion;
  EXPECT_NE(mullion.find("   80.0"), std::string::npos) << mullion;  // section 3: frame 904, 80 mm
  // The divider of lite 2 and none in lite 1.
  const std::string dividerHead = "DIVIDER DATA";
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind(dividerHead, 0) != 0) ++at;
  ASSERT_LT(at + 2, lines.size());
  EXPECT_NE(lines[at + 1].find("None"), std::string::npos) << lines[at + 1];
  EXPECT_NE(lines[at + 2].find("Suspended         2    1"), std::string::npos) << lines[at + 2];
  // SI lengths: the 5.7 mm low-e, the 12.0 mm argon gap, and the argon fraction of the mixture.
  EXPECT_NE(text.find("     5.700    "), std::string::npos);
  EXPECT_NE(text.find("   1  12.00    1 "), std::string::npos) << text;
  EXPECT_NE(text.find("Argon      0.9000"), std::string::npos) << text;
  EXPECT_EQ(Count("\r\nAbs", text), 5);  // two and three layers
}

// The XML export of a window with every child table: lites with their glazing systems (glass,
// shade and gap rows with the glass, shading layer, shade material and gas), dividers and
// frames; values keep every digit, and each chromogenic state row is exported once.
TEST_F(ReportWritersTest, XmlExportOfAWindowWithEveryChildTable) {
  lib.db.BeginTrans();
  lib.Run("INSERT INTO ShadeMaterial (ID, Name, Thickness, Tsol1_d, Conductivity) VALUES (80, 'Fabric', 0.5, 0.123456789, 0.15)");
  lib.Run("INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, Status, Timestamp) VALUES (70, 'Roller', 2, 80, 0, 0)");
  AddSystem(6, "Shaded double", 3);
  AddLayer(6, 0, kClear3, false);
  AddLayer(6, 1, kLowE, true);
  AddLayer(6, 2, 70, false, true);
  AddGap(6, 0, kArgon, 12.0f);
  AddGap(6, 1, kAir, 50.0f);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, Flip) VALUES (6, 3, 70, 0)");
  rows.AddWindow(7, 100, 1600, 1400, 2, "Every table");
  rows.AddLite(7, 0, 6);
  rows.AddLite(7, 1, kDouble);
  for (int s = 0; s < 7; ++s) rows.AddFrame(7, s, kFrame + s % 4);
  rows.AddDividers(7, 0, 0, 0);
  rows.AddDividers(7, 1, 2, 1, 20.0f, kDivider);
  lib.Run("UPDATE frame SET Color = -5 WHERE ID = 901");
  // A second chromogenic state of the window, with its own lite rows.
  rows.AddWindow(7, 100, 1600, 1400, 2, "Every table, state 1", 0, 1);
  rows.AddLite(7, 0, 6, 1);
  rows.AddLite(7, 1, kDouble, 1);
  lib.db.CommitTrans();
  const std::string before = RowCounts();
  XmlExportRequest request;
  request.table = "window";  // any case; the root element keeps it as typed
  request.output = Path("w.xml");
  request.ids = {7};
  ASSERT_TRUE(exportTableToXml(request)) << Messages();
  EXPECT_EQ(RowCounts(), before);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(request.output.c_str())) << Read(request.output);
  // Every line of the file ends with CR LF.
  const std::string bytes = Read(request.output);
  EXPECT_EQ(Count("\n", bytes), Count("\r\n", bytes));
  EXPECT_GT(Count("\r\n", bytes), 10);
  const pugi::xml_node root = doc.child("windowRecords");
  ASSERT_TRUE(root);
  std::vector<pugi::xml_node> windows;
  for (pugi::xml_node w : root.children("Window")) windows.push_back(w);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_STREQ(windows[0].child_value("ChromicsIndex"), "0");
  EXPECT_STREQ(windows[1].child_value("ChromicsIndex"), "1");
  EXPECT_STREQ(windows[1].child_value("Name"), "Every table, state 1");
  const pugi::xml_node w = windows[0];
  EXPECT_EQ(std::distance(w.children("GlzSysList").begin(), w.children("GlzSysList").end()), 2);
  EXPECT_EQ(std::distance(w.children("DividerList").begin(), w.children("DividerList").end()), 2);
  EXPECT_EQ(std::distance(w.children("FrameList").begin(), w.children("FrameList").end()), 7);
  // The shaded system of lite 1: glass, glass, shade with its shading layer and material, in
  // layer order with the gaps between.
  const pugi::xml_node g = w.child("GlzSysList").child("GlzSys");
  ASSERT_TRUE(g);
  std::vector<std::string> order;
  for (pugi::xml_node c = g.first_child(); c; c = c.next_sibling())
    if (std::string(c.name()).find("List") != std::string::npos) order.push_back(c.name());
  EXPECT_EQ(order, (std::vector<std::string>{"GlassList", "GapList", "GlassList", "GapList", "GlassList", "ShadeList"}));
  const pugi::xml_node material = g.child("ShadeList").child("ShadingLayer").child("ShadeMaterial");
  ASSERT_TRUE(material);
  EXPECT_EQ(std::stof(material.child_value("Tsol1_d")), 0.123456789f);
  EXPECT_STREQ(g.child("GlassList").child("Glass").child_value("Name"), "Clear 3");
  const pugi::xml_node gas = g.child("GapList").child("Gap");
  EXPECT_STREQ(gas.child_value("Name"), "Argon");
  // Full precision and signed values.
  EXPECT_EQ(std::stof(g.child("GlassList").next_sibling("GlassList").child("Glass").child_value("Tsol")), 0.431f);
  EXPECT_STREQ(w.child("FrameList").child("Frame").child_value("Color"), "-5");
  const pugi::xml_node divider = w.child("DividerList").next_sibling("DividerList");
  EXPECT_STREQ(divider.child("Divider").child_value("ID"), "951");
}

TEST_F(ReportWritersTest, XmlExportRefusesWhatItCannotExport) {
  struct Case {
    const char* table;
    const char* message;
    bool file;
  };
  const Case cases[] = {{"", "Table name must be defined", false},
                        {"NoSuchTable; DROP TABLE Glass", "Trouble exporting database table  NoSuchTable", false},
                        {"Conditions", "Trouble exporting database table  Conditions", true}};
  const long long glasses = lib.Count("SELECT COUNT(*) FROM Glass");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    XmlExportRequest request;
    request.table = c.table;
    request.output = Path("refused.xml");
    std::filesystem::remove(request.output);
    EXPECT_FALSE(exportTableToXml(request));
    EXPECT_NE(GetCollectedMessages().find(c.message), std::string::npos) << GetCollectedMessages();
    EXPECT_EQ(std::filesystem::exists(request.output), c.file);
  }
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Glass"), glasses);
}

namespace {

constexpr int kSlats = 80, kBlindLayer = 81, kShadedSystem = 82;

class BsdfIdfExportTest : public IdfExportTest {
 protected:
  BsdfIdfExportTest() {
    lib.db.BeginTrans();
    testing_support::AddShadeMaterial(lib, kSlats, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
    testing_support::AddShadingLayer(lib, kBlindLayer, "Blind 25 mm", SHADETYPE_VENETIAN_HORIZONTAL, kSlats);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, E2, "
            "TiltChoice) VALUES (81, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    // Clear / 12.7 air / clear / 50 air / blind, the blind's top opening 10 mm.
    AddSystem(kShadedSystem, "Double with indoor blind", 3);
    AddLayer(kShadedSystem, 0, kFlatClear3, false);
    AddLayer(kShadedSystem, 1, kFlatClear3, false);
    AddLayer(kShadedSystem, 2, kBlindLayer, false, true);
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (82, 3, 81, 10, 0, 0, 0)");
    AddGap(kShadedSystem, 0, kAir, 12.7f);
    AddGap(kShadedSystem, 1, kAir, 50.0f);
    lib.db.CommitTrans();
  }
  ~BsdfIdfExportTest() override { thePreferences.SpecularMatrixOpticalCalc = false; }

  // The BSDF file of a type-5 export of one glazing system, with the cache entry it came from.
  std::string ExportBsdf(int id, CBsdfIDFData& data) {
    const std::string base = Path("b" + std::to_string(id));
    EXPECT_FALSE(OpenIDFFiles(base, true));
    EXPECT_EQ(MakeGlzSysReport(*Row(id), kReportEnergyPlusBsdfIdf, false), 0) << Messages();
    if (const CBsdfIDFData* entry = FindOpticsCacheEntry(id)) data = *entry;
    CloseIDFFiles();
    EXPECT_FALSE(std::filesystem::exists(base + "_Avg.idf"));
    return Read(base + "_Bsdf.idf");
  }
  // The values of a Matrix:TwoDimension object after its name and counts.
  static void ExpectMatrix(const idftest::IdfFile& f, const std::string& name, const DenseMatrix& m) {
    const idftest::IdfObject* o = f.Find("Matrix:TwoDimension", name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_EQ(o->fields.size(), 4u + static_cast<std::size_t>(m.Rows() * m.Columns())) << name;
    EXPECT_EQ(o->Number(2), m.Rows());
    EXPECT_EQ(o->Number(3), m.Columns());
    for (int r = 0; r < m.Rows(); ++r)
      for (int c = 0; c < m.Columns(); ++c)
        ASSERT_NEAR(o->Number(4 + static_cast<std::size_t>(r * m.Columns() + c)), m.At(r, c), 5e-6) << name << " " << r << "," << c;
  }
};

}  // namespace

// A shaded system and a vacuum glazing on the full basis: every field parses, every name referred
// to is an object of the file, lines stay under 500 characters, and the matrices, the basis and
// each layer's absorptances are the calculation's; nothing is added to the library.
TEST_F(BsdfIdfExportTest, BsdfExportWritesTheCalculatedMatrices) {
  thePreferences.SpecularMatrixOpticalCalc = true;  // the unshaded vacuum glazing on the matrix path too
  struct Case {
    int id;
    int layers;
    bool pillars;
  };
  for (const Case c : {Case{kShadedSystem, 3, false}, Case{kVacuumSystem, 2, true}}) {
    SCOPED_TRACE(c.id);
    CBsdfIDFData data;
    const std::string text = ExportBsdf(c.id, data);
    const std::string before = RowCounts();
    ASSERT_EQ(data.Basis.patchTotal, 145);
    for (const std::string& line : Lines(text)) ASSERT_LT(line.size(), 500u);
    const idftest::IdfFile f = idftest::ParseIdf(text);
    ASSERT_TRUE(f.errors.empty()) << f.errors.front();
    const std::string g = "CFS_Glz_" + std::to_string(c.id);
    const idftest::IdfObject* cfs = f.Find("Construction:ComplexFenestrationState", g);
    ASSERT_NE(cfs, nullptr);
    // Name, basis type, symmetry, then names; every non-empty name field refers to an object.
    for (std::size_t k = 4; k < cfs->fields.size(); ++k) {
      if (cfs->fields[k].empty()) continue;
      EXPECT_TRUE(f.HasName({"WindowThermalModel:Params", "Matrix:TwoDimension", "WindowMaterial:Glazing",
                             "WindowMaterial:ComplexShade", "WindowMaterial:Gap"},
                            cfs->fields[k]))
          << cfs->fields[k];
    }
    EXPECT_EQ(cfs->fields.size(), 10u + 3u * c.layers + 3u * (c.layers - 1));
    for (const idftest::IdfObject* gap : f.All("WindowMaterial:Gap")) {
      EXPECT_NE(f.Find("WindowMaterial:Gas", gap->fields[3]), nullptr) << gap->fields[3];
      for (std::size_t k = 5; k < gap->fields.size(); ++k) {
        if (gap->fields[k].empty()) continue;
        EXPECT_TRUE(f.HasName({"WindowGap:DeflectionState", "WindowGap:SupportPillar"}, gap->fields[k])) << gap->fields[k];
      }
    }
    ExpectMatrix(f, g + "_TfSol", data.Solar.Tf);
    ExpectMatrix(f, g + "_RbSol", data.Solar.Rb);
    ExpectMatrix(f, g + "_Tfvis", data.Visible.Tf);
    ExpectMatrix(f, g + "_Rbvis", data.Visible.Rb);
    ASSERT_GE(static_cast<int>(data.FrontAbsorptance.size()), c.layers);
    for (int n = 1; n <= c.layers; ++n) {
      ExpectMatrix(f, g + "_Layer_" + std::to_string(n) + "_fAbs", data.FrontAbsorptance[static_cast<std::size_t>(n - 1)]);
      ExpectMatrix(f, g + "_Layer_" + std::to_string(n) + "_bAbs", data.BackAbsorptance[static_cast<std::size_t>(n - 1)]);
    }
    const idftest::IdfObject* basis = f.Find("Matrix:TwoDimension", g + "_Basis");
    ASSERT_NE(basis, nullptr);
    ASSERT_EQ(basis->Number(2), data.Basis.ringCount);
    for (int r = 0; r < data.Basis.ringCount; ++r) {
      EXPECT_NEAR(basis->Number(4 + 2 * static_cast<std::size_t>(r)), data.Basis.thetas[static_cast<std::size_t>(r)], 5e-6);
      EXPECT_EQ(basis->Number(5 + 2 * static_cast<std::size_t>(r)), data.Basis.patchCounts[static_cast<std::size_t>(r)]);
    }
    const idftest::IdfObject* pillar = f.Find("WindowGap:SupportPillar", "SupportPillar_" + std::to_string(kVacuum) + "_Gap_1");
    EXPECT_EQ(pillar != nullptr, c.pillars);
    if (pillar) {
      EXPECT_DOUBLE_EQ(pillar->Number(2), 0.02);     // 20 mm spacing
      EXPECT_DOUBLE_EQ(pillar->Number(3), 0.00025);  // 0.25 mm radius, kept to six digits
      const idftest::IdfObject* gap = f.All("WindowMaterial:Gap").front();
      EXPECT_EQ(gap->fields.back(), pillar->Name());
      EXPECT_DOUBLE_EQ(gap->Number(2), 0.0002);  // a 0.2 mm vacuum gap
    }
    if (c.id == kShadedSystem) {
      const idftest::IdfObject* shade = f.Find("WindowMaterial:ComplexShade", "Shade_81_Layer");
      ASSERT_NE(shade, nullptr);
      EXPECT_EQ(shade->fields[2], "VenetianHorizontal");
      EXPECT_NEAR(shade->Number(8), 10.0 / 50.0, 1e-6);  // top opening over the 50 mm gap before it
      const idftest::IdfObject* model = f.Find("WindowThermalModel:Params", "ThermParam_Glz_82");
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(model->fields[3], "ScaledCavityWidth");
      EXPECT_NEAR(model->Number(4), 0.7, 1e-6);
    }
    EXPECT_EQ(RowCounts(), before);
  }
}

// A two-lite window in BSDF form: one complex fenestration state per distinct glazing system,
// named after the window; the AERC export describes a copy of the window at the 1.4 m by 1.5 m
// its header claims (removed afterwards, so its objects are named after the window itself): it adds its two header lines and writes the frame
// width that solves its quadratic for that size, where the BSDF export writes the plain width.
TEST_F(BsdfIdfExportTest, WindowBsdfExportsAndTheAercFrameWidth) {
  thePreferences.SpecularMatrixOpticalCalc = true;
  std::map<int, idftest::IdfFile> files;
  std::map<int, std::string> texts;
  const int copy = static_cast<int>(Value("SELECT MAX(ID) FROM Window")) + 1;
  for (const int code : {kReportEnergyPlusBsdfIdf, kReportAercEnergyPlusBsdfIdf}) {
    SCOPED_TRACE(code);
    const std::string base = Path("window" + std::to_string(code));
    ASSERT_FALSE(OpenIDFFiles(base, true));
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(kSide, 0, false));
    const std::string before = RowCounts();
    EXPECT_EQ(MakeWindowReport(w, code, false), 0) << Messages();
    EXPECT_EQ(RowCounts(), before);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Window WHERE ID = " + std::to_string(copy)), 0.0);
    CloseIDFFiles();
    texts[code] = Read(base + "_Bsdf.idf");
    files[code] = idftest::ParseIdf(texts[code]);
    const idftest::IdfFile& f = files[code];
    ASSERT_TRUE(f.errors.empty()) << f.errors.front();
    for (const int system : {kDouble, kTriple}) {
      const std::string name = "CFS_Win_" + std::to_string(kSide) + "_Glz_" + std::to_string(system);
      const idftest::IdfObject* cfs = f.Find("Construction:ComplexFenestrationState", name);
      ASSERT_NE(cfs, nullptr) << name;
      for (std::size_t k = 4; k < cfs->fields.size(); ++k) {
        if (cfs->fields[k].empty()) continue;
        EXPECT_TRUE(f.HasName({"WindowThermalModel:Params", "Matrix:TwoDimension", "WindowMaterial:Glazing",
                               "WindowMaterial:Gap"},
                              cfs->fields[k]))
            << cfs->fields[k];
      }
    }
    EXPECT_EQ(f.All("Construction:ComplexFenestrationState").size(), 2u);
  }
  EXPECT_EQ(Count("persuent to AERC standards", texts[kReportAercEnergyPlusBsdfIdf]), 1);
  EXPECT_EQ(Count("persuent to AERC standards", texts[kReportEnergyPlusBsdfIdf]), 0);
  const auto width = [&](int code) {
    const auto frames = files[code].All("WindowProperty:FrameAndDivider");
    EXPECT_EQ(frames.size(), 1u);
    return frames.empty() ? 0.0 : frames.front()->Number(2);
  };
  // The plain width P (m), and the AERC width x with 4x^2 - (2w + h)x - c = 0 on a 1.4 m by 1.5 m window
  // (the window itself is 1.6 m by 1.4 m).
  const double p = width(kReportEnergyPlusBsdfIdf) * 1000.0, x = width(kReportAercEnergyPlusBsdfIdf);
  const double w = 1.4, h = 1.5, c = 2e-6 * p * p - 0.001 * (w + h) * p;
  EXPECT_GT(x, 0.0);
  EXPECT_NE(x, p * 0.001);
  EXPECT_NEAR(4 * x * x - (2 * w + h) * x - c, 0.0, 1e-5);
}

// The BSDF IDF names the full basis: with the half basis set, the export says it calculates on
// the standard one, writes 145-patch matrices, and puts both settings back; a plain system is
// calculated on the matrix path for the export although the setting is off.
TEST_F(BsdfIdfExportTest, TheBsdfExportCalculatesOnTheStandardBasis) {
  struct Case {
    int id;
    int basis;
    bool told;
  };
  for (const Case c : {Case{kShadedSystem, AngleBasis::kHalf, true}, Case{kDouble, AngleBasis::kFull, false}}) {
    SCOPED_TRACE(c.id);
    thePreferences.MatrixBasis = c.basis;
    thePreferences.SpecularMatrixOpticalCalc = false;
    ui.calls.clear();
    CBsdfIDFData data;
    const idftest::IdfFile f = idftest::ParseIdf(ExportBsdf(c.id, data));
    EXPECT_EQ(thePreferences.MatrixBasis, c.basis);
    EXPECT_FALSE(thePreferences.SpecularMatrixOpticalCalc);
    EXPECT_EQ(Messages().find("Generating an E+ BSDF IDF requres calculating using a standard basis.") !=
                  std::string::npos,
              c.told)
        << Messages();
    // It says what it does: the stored results are not updated.
    EXPECT_EQ(Messages().find("Results will be updated"), std::string::npos) << Messages();
    EXPECT_EQ(Messages().find("its stored results and the basis setting are not changed") != std::string::npos, c.told)
        << Messages();
    EXPECT_EQ(data.Basis.patchTotal, 145);
    const idftest::IdfObject* tf = f.Find("Matrix:TwoDimension", "CFS_Glz_" + std::to_string(c.id) + "_TfSol");
    ASSERT_NE(tf, nullptr);
    EXPECT_EQ(tf->Number(2), 145);
    EXPECT_EQ(tf->Number(3), 145);
  }
  thePreferences.MatrixBasis = AngleBasis::kFull;
}

// A venetian blind's D in the window report's layer table is the depth its tilted slats take up,
// the thickness the shading-layer record gives the editor (25 mm slats at 45 degrees, 0.2 mm
// thick: 17.8 mm), not the slat material's 0.2 mm.
TEST_F(BsdfIdfExportTest, WindowReportGivesABlindTheDepthOfItsTiltedSlats) {
  constexpr int kBlindWindow = 83;
  lib.db.BeginTrans();
  rows.AddWindow(kBlindWindow, 102, 1000, 1500, 1, "Blind window");
  rows.AddLite(kBlindWindow, 0, kShadedSystem);
  for (int s = 0; s < 4; ++s) rows.AddFrame(kBlindWindow, s, kFrame + s);
  rows.AddDividers(kBlindWindow, 0, 0, 0);
  lib.Run("UPDATE Window SET EnvConditions = 5 WHERE ID = 83");
  lib.db.CommitTrans();
  CShadingLayerRS layer;
  layer.Open(fenrik::dao::dbOpenSnapshot, "Select * from ShadingLayer where ID=81");
  ASSERT_FALSE(layer.IsEOF());
  const float editor = layer.GetLayerThickness();
  ASSERT_NEAR(editor, 25.0 * std::sin(M_PI / 4) + 0.2 * std::cos(M_PI / 4), 0.01);
  {
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(kBlindWindow, 0, false));
    ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  }
  const auto lines = Lines(WindowReport(kBlindWindow));
  std::size_t head = 0;
  while (head < lines.size() && lines[head].find("D(mm)") == std::string::npos) ++head;
  ASSERT_LT(head, lines.size());
  const std::size_t end = lines[head].find("D(mm)") + 4;  // the column's numbers end under ")"
  std::size_t row = head + 1;
  while (row < lines.size() && lines[row].find("Blind 25 mm") == std::string::npos) ++row;
  ASSERT_LT(row, lines.size()) << lines[head];
  const std::string& blind = lines[row];
  ASSERT_GT(blind.size(), end);
  const std::size_t start = blind.find_last_of(' ', end) + 1;
  const std::string d = blind.substr(start, end + 1 - start);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%.1f", editor);
  EXPECT_EQ(d, expected) << lines[head] << "\n" << blind;
  EXPECT_EQ(d, "17.8");
}
