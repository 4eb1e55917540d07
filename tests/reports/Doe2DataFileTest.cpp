// The DOE-2 data file of one-lite windows on a library the test builds: a single glazing, a
// double low-e with argon and a triple. A small reader takes the file apart by its fixed layout;
// its numbers must equal those of the normal calculation run under the same conditions, the
// optics must balance, the gases must have their physical properties, and windows the file
// cannot describe are refused with their message and nothing written.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ProgramRun.h"
#include "../support/ShadingLibraryRows.h"
#include "../window/WindowTestLibrary.h"
#include "app/SubsystemServices.h"
#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/EdgeCorrelationTables.h"
#include "glzsys/engine/F4Model.h"
#include "reports/ReportFile.h"
#include "reports/writers/Doe2DataFile.h"
#include "reports/writers/ReportCommands.h"
#include "shading/ShadingLayerRS.h"
#include "window/F5Set.h"

using namespace glzsystest;

namespace {

constexpr int kSingle = 40, kDoubleArgon = 41, kSeven = 42, kBlinded = 43, kChromicDouble = 44;
constexpr int kFrame = 901, kOtherFrame = 902, kCorrelatedFrame = 903;
constexpr int kBlind = 70, kSlat = 80;

// The DOE-2 file as its reader sees it.
struct Doe2File {
  std::vector<std::string> lines;
  std::vector<std::string> header;  // title to "Mullion"
  struct GasRow {
    std::string text, name;
    std::vector<double> numbers;  // width, then the eight properties
  };
  std::vector<GasRow> gases;
  std::vector<double> angles;
  std::map<std::string, std::vector<std::string>> optics;  // row name -> eleven cells
  std::string sc;
  std::vector<std::string> layerLines;
  std::vector<std::string> uHead;
  std::vector<std::vector<double>> uRows;  // solar, wind, hcout, hrout, hin, then U and Ucog per temperature

  // Cells of a fixed width after a lead of lead characters.
  static std::vector<std::string> Cells(const std::string& line, std::size_t lead, std::size_t width, std::size_t n) {
    std::vector<std::string> cells;
    for (std::size_t k = 0; k < n; ++k) cells.push_back(line.substr(lead + k * width, width));
    return cells;
  }
  static std::vector<double> Numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
  }

  // Parses text; an empty string when the layout holds, else what broke it.
  std::string Read(const std::string& text) {
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    if (lines.size() != 55) return "line count " + std::to_string(lines.size());
    header.assign(lines.begin(), lines.begin() + 15);
    if (lines[15] != "Gap        Thick    Cond  dCond    Vis   dVis   Dens   dDens     Pr     dPr") return "gas head";
    for (int i = 0; i < 5; ++i) {
      const std::string& l = lines[16 + static_cast<std::size_t>(i)];
      if (l.size() < 16 || l.substr(0, 2) != std::to_string(i + 1) + " ") return "gas row " + std::to_string(i + 1);
      GasRow row{l, l.substr(2, 9), Numbers(l.substr(11))};
      while (!row.name.empty() && row.name.back() == ' ') row.name.pop_back();
      if (row.numbers.size() != 9) return "gas numbers of row " + std::to_string(i + 1) + ": " + l;
      gases.push_back(row);
    }
    if (lines[21].rfind("Angle", 0) != 0 || lines[21].substr(65) != " Hemis") return "angle row";
    angles = Numbers(lines[21].substr(5, 60));
    const char* rows[] = {"Tsol ", "Abs1 ", "Abs2 ", "Abs3 ", "Abs4 ", "Abs5 ", "Abs6 ", "Rfsol",
                          "Rbsol", "Tvis ", "Rfvis", "Rbvis", "SHGC "};
    for (std::size_t k = 0; k < 13; ++k) {
      const std::string& l = lines[22 + k];
      if (l.size() != 71 || l.substr(0, 5) != rows[k]) return std::string("optics row ") + rows[k] + ": " + l;
      optics[rows[k]] = Cells(l, 5, 6, 11);
    }
    sc = lines[35];
    for (std::size_t k = 36; k < 39; ++k)
      if (!lines[k].empty()) return "blank lines after SC";
    layerLines.assign(lines.begin() + 39, lines.begin() + 46);
    if (!lines[46].empty()) return "blank line after the layers";
    uHead.assign(lines.begin() + 47, lines.begin() + 51);
    for (std::size_t k = 51; k < 55; ++k) {
      uRows.push_back(Numbers(lines[k]));
      if (uRows.back().size() != 13) return "U row " + lines[k];
    }
    return {};
  }
};

class Doe2DataFileTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};
  testing_support::TempFolder out;
  int savedUnits = theUnitSystem;

  Doe2DataFileTest() {
    static const bool registered = [] {
      RegisterSubsystemServices();
      return true;
    }();
    (void)registered;
    RunningProgram().m_strP5StandardsPath.clear();
    lib.db.BeginTrans();
    AddSystem(kSingle, "Single clear", 1);
    AddLayer(kSingle, 0, kFlatClear3, false);
    AddSystem(kDoubleArgon, "Double low-e argon", 2);
    AddLayer(kDoubleArgon, 0, kFlatClear3, false);
    AddLayer(kDoubleArgon, 1, kLowE, true);
    AddGap(kDoubleArgon, 0, kArgon, 12.7f);
    AddSystem(kSeven, "Seven clear", 7);
    for (int l = 0; l < 7; ++l) AddLayer(kSeven, l, kFlatClear3, false);
    for (int g = 0; g < 6; ++g) AddGap(kSeven, g, kAir, 6.0f);
    testing_support::AddShadeMaterial(lib, kSlat, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
    testing_support::AddShadingLayer(lib, kBlind, "Blind 25 mm", SHADETYPE_VENETIAN_HORIZONTAL, kSlat);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    AddSystem(kBlinded, "Double with blind", 3);
    AddLayer(kBlinded, 0, kFlatClear3, false);
    AddLayer(kBlinded, 1, kFlatClear3, false);
    AddLayer(kBlinded, 2, kBlind, false, true);
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (43, 3, 70, 10, 10, 0, 0)");
    AddGap(kBlinded, 0, kAir, 12.7f);
    AddGap(kBlinded, 1, kAir, 50.0f);
    AddSystem(kChromicDouble, "Electrochromic double", 2);
    AddLayer(kChromicDouble, 0, kChromic, false);
    AddLayer(kChromicDouble, 1, kFlatClear3, false);
    AddGap(kChromicDouble, 0, kArgon, 12.7f);
    lib.Run("INSERT INTO FrameEdge (ID, Status, Timestamp, Name, Coefficient1, Coefficient2, Coefficient3, "
            "Coefficient4, Coefficient5) VALUES (77, 0, 0, 'Edge seal', 0.6, 0.9, 0.05, 0, 0)");
    rows.AddComponent("frame", {kFrame, 2.5f, 2.9f, 60.0f, -1});
    rows.AddComponent("frame", {kOtherFrame, 3.0f, 2.9f, 60.0f, -1});
    rows.AddComponent("frame", {kCorrelatedFrame, 2.2f, 2.9f, 60.0f, 77});
    lib.db.CommitTrans();
    ReadEdgeCorrelationTables(lib.db);
  }
  ~Doe2DataFileTest() override {
    CloseReportFile(false, true);
    theUnitSystem = savedUnits;
  }

  void AddWindow(int id, const std::vector<int>& lites, const std::vector<int>& frames, const std::string& name) {
    lib.db.BeginTrans();
    rows.AddWindow(id, lites.size() > 1 ? 100 : 102, 1000, 1500, static_cast<int>(lites.size()), name);
    for (std::size_t l = 0; l < lites.size(); ++l) {
      rows.AddLite(id, static_cast<int>(l), lites[l]);
      rows.AddDividers(id, static_cast<int>(l), 0, 0);
    }
    for (std::size_t s = 0; s < frames.size(); ++s) rows.AddFrame(id, static_cast<int>(s), frames[s]);
    lib.Run("UPDATE Window SET EnvConditions = 5, Status = 16 WHERE ID = " + std::to_string(id));
    lib.db.CommitTrans();
  }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string RowCounts() {
    std::string counts;
    for (const char* t : {"GlzSys", "GlassList", "GapList", "Window", "GlzSysList", "FrameList", "DividerList", "frame",
                          "Gap", "Glass", "EnvCond"})
      counts += std::to_string(lib.Count(std::string("SELECT COUNT(*) FROM [") + t + "]")) + " ";
    return counts;
  }
  // The report of window id; result the report's result.
  std::string Report(int id, int& result) {
    const std::string path = (out.path / ("doe2-" + std::to_string(id) + ".txt")).string();
    EXPECT_EQ(WriteRtfReport(path, false, false), 1);
    CF5Set w;
    w.Open();
    EXPECT_TRUE(w.FindIndex(id, 0, false));
    result = MakeWindowReport(w, kReportDoe2, false);
    CloseReportFile(false, true);
    return Read(path);
  }

  // The normal calculation of the window under one export condition (solar 0: the U-factor
  // case; otherwise the SHGC case carries the solar radiation).
  struct Normal {
    float uWindow = 0, uCenter = 0, hcout = 0, hrout = 0, hin = 0;
  };
  Normal NormalRun(int id, float tout, float tin, float solar, float wind, int state = 0) {
    CF5Set w;
    w.Open();
    EXPECT_TRUE(w.FindIndex(id, state, false));
    EXPECT_FALSE(w.SetF4Window(false));
    F4Model& model = TheF4Model();
    F4EnvCondBlock& block = model.Env.Case[solar > 0 ? 1 : 0];
    block = model.Env.Case[0];
    block.Tout = tout;
    block.Tin = tin;
    block.Solar = solar;
    block.WindSpeed = wind;
    block.Tsky = tout;
    block.Esky = 1.0f;
    block.Trm = tin;
    block.Eroom = 1.0f;
    block.WindDirection = 0;
    EXPECT_EQ(f4calc(1, 0, 0), 1) << Messages();
    const int c = solar > 0 ? 1 : 0;
    const F4GlzSysRecord& r = model.GlzSysTable[0];
    return {model.Window.Uvalue[static_cast<std::size_t>(c)], c ? r.UvalCenterSummer : r.UvalCenterWinter,
            c ? r.HCoutSummer : r.HCoutWinter, c ? r.HRoutSummer : r.HRoutWinter, c ? r.HinSummer : r.HinWinter};
  }
};

// The hemispherical value of ten values at 0, 10, ..., 90 degrees: twice the integral of
// v sin x cos x over the incidence angle x, by the trapezoid rule.
double Hemispherical(const std::vector<double>& v) {
  const double h = 3.141592654 / 18.0;
  double sum = 0.0;
  for (std::size_t k = 0; k + 1 < v.size(); ++k) {
    const auto f = [&](std::size_t i) { return v[i] * std::sin(i * h) * std::cos(i * h); };
    sum += 0.5 * h * (f(k) + f(k + 1));
  }
  return 2.0 * sum;
}

}  // namespace

// Single, double low-e argon and triple: the layout read back, the numbers those of the normal
// calculation, physics that the numbers must obey.
TEST_F(Doe2DataFileTest, OneLiteWindowsAreWrittenAsTheNormalCalculationGivesThem) {
  struct Case {
    int id, glzsys, layers, frame;
    std::vector<std::string> gasNames;
    std::vector<float> gapWidths;
    std::vector<int> layerIDs;
    std::vector<bool> flipped;
  };
  const Case cases[] = {
      {11, kSingle, 1, kFrame, {}, {}, {kFlatClear3}, {false}},
      {12, kDoubleArgon, 2, kCorrelatedFrame, {"Argon"}, {12.7f}, {kFlatClear3, kLowE}, {false, true}},
      {13, kTriple, 3, kFrame, {"Argon", "Argon 90"}, {12.0f, 10.0f}, {kClear6, kLowE, kClear3}, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.id));
    AddWindow(c.id, {c.glzsys}, {c.frame, c.frame, c.frame, c.frame}, "DOE-2 window " + std::to_string(c.id));
    theUnitSystem = 0;  // the file is SI whatever the user's units
    const std::string before = RowCounts();
    int result = 1;
    const std::string text = Report(c.id, result);
    EXPECT_EQ(result, 0) << Messages() << GetCollectedMessages();
    EXPECT_EQ(theUnitSystem, 0);
    EXPECT_EQ(RowCounts(), before);
    // Kept where FENRIK_SCREENSHOT_DIR points, for a person to look at.
    if (const char* dir = std::getenv("FENRIK_SCREENSHOT_DIR"))
      std::ofstream(std::string(dir) + "/doe2-" + std::to_string(c.id) + ".txt", std::ios::binary) << text;
    Doe2File file;
    ASSERT_EQ(file.Read(text), "") << text;

    // Header.
    EXPECT_NE(file.header[0].find("  DOE-2 Data File : Multi Band Calculation"), std::string::npos) << file.header[0];
    EXPECT_EQ(file.header[1], "");
    EXPECT_EQ(file.header[2], "Unit System : SI");
    EXPECT_EQ(file.header[3], "Name        : DOE-2 FENRIK LIB");
    EXPECT_EQ(file.header[4], "Desc        : DOE-2 window " + std::to_string(c.id));
    EXPECT_EQ(file.header[5], "Window ID   : " + std::to_string(c.id) + "  ");
    EXPECT_EQ(file.header[6], "Tilt        : 90.0");
    EXPECT_EQ(file.header[7], "Glazings    : " + std::to_string(c.layers));
    char line[120];
    std::snprintf(line, sizeof line, "Frame       : %2d %-20s %6.3f", c.frame, ("frame " + std::to_string(c.frame)).c_str(),
                  c.frame == kFrame ? 2.5 : 2.2);
    EXPECT_EQ(file.header[8], line);
    EXPECT_EQ(file.header[9], c.frame == kFrame ? "Spacer      :  0 None                  2.900   0.000   0.000"
                                                : "Spacer      : 77 Edge seal             0.600   0.900   0.050");
    EXPECT_EQ(file.header[10], "Total Height: 1500.0 mm");
    EXPECT_EQ(file.header[11], "Total Width : 1000.0 mm");
    const F4WindowRecord& w = TheF4Model().Window;
    std::snprintf(line, sizeof line, "Glass Height: %6.1f mm", static_cast<double>(w.GlazingSystem[0].Height));
    EXPECT_EQ(file.header[12], line);
    EXPECT_NEAR(w.GlazingSystem[0].Height, 1500.0f - 2 * 60.0f, 0.01f);
    EXPECT_EQ(file.header[14], "Mullion     : None");

    // Gases: names and widths of the system's gaps, the zero rows after them; the properties
    // of argon at 0 degrees C and 101325 Pa (density of the ideal gas, 39.948 kg/kmol).
    for (int i = 0; i < 5; ++i) {
      const auto& g = file.gases[static_cast<std::size_t>(i)];
      if (i + 1 < c.layers) {
        EXPECT_EQ(g.name, c.gasNames[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(g.numbers[0], c.gapWidths[static_cast<std::size_t>(i)], 0.051);
        if (g.name == "Argon") {
          EXPECT_NEAR(g.numbers[1], 0.0163, 0.0008);            // W/m-K
          EXPECT_NEAR(g.numbers[5], 39.948 / 22.414, 0.002);    // kg/m3
          EXPECT_NEAR(g.numbers[6], -39.948 / 22.414 / 273.15, 0.00006);
          EXPECT_NEAR(g.numbers[3], 2.1, 0.2);                  // viscosity in 1e-5 kg/m-s
          EXPECT_NEAR(g.numbers[7], 0.67, 0.03);                // Prandtl number
        }
        for (std::size_t k = 1; k < 8; ++k) EXPECT_NE(g.numbers[k], 0.0) << g.text;
      } else {
        EXPECT_EQ(g.text, std::to_string(i + 1) + "              0       0      0      0      0      0       0      0       0");
      }
    }

    // Optics: the angles, energy balance at every angle and for the hemisphere, zero rows for
    // the layers the system does not have, and normal incidence as the normal calculation.
    EXPECT_EQ(file.angles, (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
    for (std::size_t m = 0; m < 11; ++m) {
      double sum = std::stod(file.optics["Tsol "][m]) + std::stod(file.optics["Rfsol"][m]);
      for (int n = 1; n <= 6; ++n) {
        const std::string cell = file.optics["Abs" + std::to_string(n) + " "][m];
        if (n > c.layers) {
          EXPECT_EQ(cell, "     0");
        }
        sum += std::stod(cell);
      }
      // Eight rounded terms. The hemispherical column is the trapezoid rule over the ten angles
      // of 2 v sin cos, which gives 0.9898 for v = 1.
      EXPECT_NEAR(sum, m == 10 ? Hemispherical(std::vector<double>(10, 1.0)) : 1.0, 0.004) << "angle column " << m;
    }
    for (const char* row : {"Tsol ", "Rfsol", "Rbsol", "Tvis ", "Abs1 "}) {
      std::vector<double> v;
      for (std::size_t m = 0; m < 10; ++m) v.push_back(std::stod(file.optics[row][m]));
      EXPECT_NEAR(std::stod(file.optics[row][10]), Hemispherical(v), 0.002) << row;
    }
    EXPECT_NEAR(std::stod(file.optics["Tsol "][9]), 0.0, 0.0005);
    const float tsol0 = TheF4Model().GlzSysTable[0].Tsol;
    const Normal nominal = NormalRun(c.id, -17.78f, 21.11f, 0.0f, 0.0f);
    const F4GlzSysRecord& r = TheF4Model().GlzSysTable[0];
    EXPECT_NEAR(std::stod(file.optics["Tsol "][0]), r.Tsol, 0.0005);
    EXPECT_NEAR(std::stod(file.optics["Tsol "][0]), tsol0, 0.0005);
    EXPECT_NEAR(std::stod(file.optics["Rfsol"][0]), r.Routsol, 0.0005);
    EXPECT_NEAR(std::stod(file.optics["Rbsol"][0]), r.Rinsol, 0.0005);
    EXPECT_NEAR(std::stod(file.optics["Tvis "][0]), r.Tvis, 0.0005);
    EXPECT_NEAR(std::stod(file.optics["SHGC "][0]), r.SHGC, 0.0005);
    // The hemispherical value lies below normal incidence for clear glass.
    EXPECT_LT(std::stod(file.optics["Tsol "][10]), std::stod(file.optics["Tsol "][0]));
    std::snprintf(line, sizeof line, "SC: %4.2f", static_cast<double>(TheF4Model().Window.SC[1]));
    EXPECT_EQ(file.sc, line);

    // Layers: six columns, the system's layers first.
    std::string ids = "Layer ID#     ", tir = "Tir          ", spectral = "Spectral File";
    for (int k = 0; k < 6; ++k) {
      const bool exists = k < c.layers;
      const int id = exists ? c.layerIDs[static_cast<std::size_t>(k)] : 0;
      std::snprintf(line, sizeof line, "%8d%s", id, exists && c.flipped[static_cast<std::size_t>(k)] ? "F" : " ");
      ids += line;
      std::snprintf(line, sizeof line, "%9.*f", exists ? 3 : 0, exists ? static_cast<double>(r.Layer[static_cast<std::size_t>(k)].Tir) : 0.0);
      tir += line;
      std::snprintf(line, sizeof line, " %12s", exists ? lib.Text("SELECT Name FROM Glass WHERE ID = " + std::to_string(id)).substr(0, 12).c_str() : "None");
      spectral += line;
    }
    EXPECT_EQ(file.layerLines[0], ids);
    EXPECT_EQ(file.layerLines[1], tir);
    EXPECT_EQ(file.layerLines[6], spectral);
    // The flipped low-e faces the gap with its coating: its front emissivity is the low one.
    const std::vector<double> emisF = Doe2File::Numbers(file.layerLines[2].substr(13));
    if (c.glzsys == kDoubleArgon) {
      EXPECT_NEAR(emisF[1], 0.042, 0.0005);
    }
    EXPECT_EQ(file.layerLines[4].substr(0, 13), "Thickness(mm)");
    // The conductance heading stands apart from its first number, and every value ends in the
    // column of the thickness above it.
    EXPECT_EQ(file.layerLines[5].substr(0, 13), "Cond(W/m2-K) ");
    ASSERT_EQ(file.layerLines[5].size(), file.layerLines[4].size()) << file.layerLines[5];
    for (std::size_t end = 13 + 9; end <= file.layerLines[4].size(); end += 9) {
      EXPECT_NE(file.layerLines[4][end - 1], ' ') << file.layerLines[4];
      EXPECT_NE(file.layerLines[5][end - 1], ' ') << file.layerLines[5];
      EXPECT_EQ(file.layerLines[5][end - 9], ' ') << file.layerLines[5];
    }
    const std::vector<double> thickness = Doe2File::Numbers(file.layerLines[4].substr(13));
    const std::vector<double> conductance = Doe2File::Numbers(file.layerLines[5].substr(13));
    ASSERT_EQ(conductance.size(), 6u);
    for (int k = 0; k < 6; ++k) {
      const auto ku = static_cast<std::size_t>(k);
      if (k >= c.layers) {
        EXPECT_EQ(thickness[ku], 0.0);
        EXPECT_EQ(conductance[ku], 0.0);
        continue;
      }
      // Glass of 1 W/m-K: the conductance is 1000 / thickness in mm.
      EXPECT_NEAR(thickness[ku], r.LayerThickness[ku], 0.051);
      EXPECT_NEAR(conductance[ku], 1000.0 / r.LayerThickness[ku], 0.051);
    }

    // U-factors: the four solar and wind cases at the four outdoor temperatures, each pair as
    // the normal calculation gives it under that condition.
    EXPECT_EQ(file.uHead[0], "Overall and Center of Glass Ig U-values (W/m2-K)");
    EXPECT_EQ(file.uHead[1], "Outdoor Temperature                 -17.8 C      15.6 C      26.7 C      37.8 C");
    EXPECT_EQ(file.uHead[2], "Solar      WdSpd  hcout hrout  hin");
    EXPECT_EQ(file.uHead[3], "(W/m2)     (m/s)     (W/m2-K)");
    const float touts[4] = {-17.78f, 15.56f, 26.67f, 37.78f}, tins[4] = {21.11f, 21.11f, 23.89f, 23.89f};
    const float solars[2] = {0.0f, 783.0f}, winds[2] = {0.0f, 6.71f};
    for (int s = 0; s < 2; ++s) {
      for (int v = 0; v < 2; ++v) {
        const std::vector<double>& row = file.uRows[static_cast<std::size_t>(2 * s + v)];
        SCOPED_TRACE("solar " + std::to_string(solars[s]) + " wind " + std::to_string(winds[v]));
        EXPECT_EQ(row[0], solars[s]);
        EXPECT_NEAR(row[1], winds[v], 0.001);
        for (int p = 0; p < 4; ++p) {
          const Normal n = NormalRun(c.id, touts[p], tins[p], solars[s], winds[v]);
          EXPECT_NEAR(row[5 + 2 * p], n.uWindow, 0.006) << "temperature " << touts[p];
          EXPECT_NEAR(row[6 + 2 * p], n.uCenter, 0.006) << "temperature " << touts[p];
          // The film coefficients are those of the last temperature.
          if (p == 3) {
            EXPECT_NEAR(row[2], n.hcout, 0.006);
            EXPECT_NEAR(row[3], n.hrout, 0.006);
            EXPECT_NEAR(row[4], n.hin, 0.006);
          }
        }
        // Wind cools the outside face: more heat flows out at every temperature.
        if (v == 1) {
          for (int p = 0; p < 4; ++p) EXPECT_GT(row[6 + 2 * p], file.uRows[static_cast<std::size_t>(2 * s)][6 + 2 * p]);
        }
      }
    }
    // The nominal condition of the table equals its first row's winter column.
    EXPECT_NEAR(file.uRows[0][6], nominal.uCenter, 0.006);
  }
}

// Windows the file cannot describe: refused with their message, nothing written, no row added.
TEST_F(Doe2DataFileTest, WindowsTheFileCannotHoldAreRefused) {
  AddWindow(21, {kDouble, kTriple}, {kFrame, kFrame, kFrame, kFrame, kFrame, kFrame, kFrame}, "Two lites");
  AddWindow(22, {kDouble}, {kFrame, kOtherFrame, kFrame, kFrame}, "Mixed frames");
  AddWindow(23, {kSeven}, {kFrame, kFrame, kFrame, kFrame}, "Seven layers");
  AddWindow(24, {kBlinded}, {kFrame, kFrame, kFrame, kFrame}, "With a blind");
  struct Case {
    int id;
    std::string message;
  };
  const Case cases[] = {
      {21, "Window 21: DOE-2 data file available for Windows with one glazing system only."},
      {22, "Window 22: Entire frame must be of the same generic type for a DOE-2 data file"},
      {23, "Window 23: DOE-2 data file available for glazing systems of at most 6 layers only."},
      {24, "Energy Plus and DOE-2 reports are not currently available for windows with shading layers."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ui.calls.clear();
    const std::string before = RowCounts();
    int result = 0;
    const std::string text = Report(c.id, result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(text, "");
    EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    if (c.id != 23 && c.id != 24) {
      EXPECT_EQ(RowCounts(), before);
    }
  }
  // A frame of imported results is no generic frame.
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(22, 0, false));
  lib.Run("UPDATE FrameList SET FrameID = 901 WHERE ParentID = 22");
  ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  ASSERT_TRUE(w.FindIndex(22, 0, false));
  ASSERT_FALSE(w.SetF4Window(false));
  TheF4Model().Frames[0].Kind = 10;
  ui.calls.clear();
  EXPECT_EQ(WriteDoe2DataFile(true), -1);
  EXPECT_NE(Messages().find("Window 22: Entire frame must be"), std::string::npos) << Messages();
  ui.calls.clear();
  EXPECT_EQ(WriteDoe2DataFile(false), -1);
  EXPECT_EQ(Messages(), "");
}

// A chromogenic window is written for the state reported; a negative shading coefficient (no sun
// in the SHGC case) makes the SHGC row and the SC line N/A.
TEST_F(Doe2DataFileTest, ChromogenicWindowAndNoSun) {
  AddWindow(31, {kChromicDouble}, {kFrame, kFrame, kFrame, kFrame}, "Electrochromic window");
  int result = 1;
  std::string text = Report(31, result);
  EXPECT_EQ(result, 0) << Messages() << GetCollectedMessages();
  Doe2File file;
  ASSERT_EQ(file.Read(text), "") << text;
  EXPECT_EQ(file.gases[0].name, "Argon");
  EXPECT_NE(file.layerLines[0].find("      20 "), std::string::npos) << file.layerLines[0];
  const Normal n = NormalRun(31, -17.78f, 21.11f, 0.0f, 6.71f);
  EXPECT_NEAR(file.uRows[1][6], n.uCenter, 0.006);
  EXPECT_NEAR(std::stod(file.optics["Tsol "][0]), TheF4Model().GlzSysTable[0].Tsol, 0.0005);

  AddWindow(32, {kSingle}, {kFrame, kFrame, kFrame, kFrame}, "No sun");
  lib.Run("UPDATE Conditions SET RadiationFlux = 0 WHERE ParentID = 5");
  text = Report(32, result);
  EXPECT_EQ(result, 0) << Messages() << GetCollectedMessages();
  Doe2File dark;
  ASSERT_EQ(dark.Read(text), "") << text;
  EXPECT_EQ(dark.lines[34], "SHGC    N/A   N/A   N/A   N/A   N/A   N/A   N/A   N/A   N/A   N/A   N/A");
  EXPECT_EQ(dark.sc, "SC: N/A");
}

// The batch switch writes the windows of the range into one file, refuses the others by name.
TEST_F(Doe2DataFileTest, TheWindowReportSwitchWritesDoe2Files) {
  AddWindow(11, {kSingle}, {kFrame, kFrame, kFrame, kFrame}, "First");
  AddWindow(12, {kTriple}, {kFrame, kFrame, kFrame, kFrame}, "Second");
  const std::string output = (out.path / "batch.txt").string();
  const auto run = [&](const std::string& last) {
    return testing_support::RunF7({"-db", (lib.dir.path / "lib.db").string(), "-windowReport", "DOE-2", "-WindowIDStart",
                                   "11", "-WindowIDStop", last, "-Output", output, "-exit"},
                                  (out.path / "stderr.txt").string());
  };
  testing_support::ProgramRun result = run("12");
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  std::string text = Read(output);
  EXPECT_EQ(text.find("Desc        : First"), text.find("Desc        : ") ) << text;
  EXPECT_NE(text.find("Desc        : Second"), std::string::npos);
  EXPECT_NE(text.find("Glazings    : 3"), std::string::npos);
  // A two-lite window in the range fails the run.
  AddWindow(13, {kDouble, kTriple}, {kFrame, kFrame, kFrame, kFrame, kFrame, kFrame, kFrame}, "Third");
  result = run("13");
  EXPECT_EQ(result.exitCode, 2) << result.errors;
  text = Read(output);
  EXPECT_EQ(text.find("Desc        : Third"), std::string::npos);
  EXPECT_NE(text.find("Desc        : Second"), std::string::npos);
}

// The lists' progress is told of each record before its report; stopping it keeps what was written.
TEST_F(Doe2DataFileTest, StoppingAReportRunKeepsTheRecordsWritten) {
  AddWindow(11, {kSingle}, {kFrame, kFrame, kFrame, kFrame}, "First");
  AddWindow(12, {kTriple}, {kFrame, kFrame, kFrame, kFrame}, "Second");
  const std::string path = (out.path / "stopped.txt").string();
  std::vector<std::int32_t> told;
  ClearCollectedMessages();
  const int reported = ReportRecords(true, kReportDoe2, {11, 12}, path, false, false,
                                     [&](std::int32_t id, std::size_t done, std::size_t total) {
                                       EXPECT_EQ(total, 2u);
                                       EXPECT_EQ(done, told.size());
                                       told.push_back(id);
                                       return done == 0;
                                     });
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(told, (std::vector<std::int32_t>{11, 12}));
  const std::string text = Read(path);
  EXPECT_NE(text.find("Desc        : First"), std::string::npos);
  EXPECT_EQ(text.find("Desc        : Second"), std::string::npos);
  EXPECT_NE(GetCollectedMessages().find("The report was cancelled; 1 of 2 records were written."), std::string::npos);
  ClearCollectedMessages();
}

// A window whose glazing system has its chromogenic calculation on: one record per measured
// state, in state order, each as the normal calculation of that state gives it; the batch run
// writes the state its output setting names.
TEST_F(Doe2DataFileTest, AChromogenicWindowIsWrittenStateByState) {
  constexpr int kSystem = 46;
  for (int state = 0; state <= 3; ++state) {
    lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
            "Timestamp, Height, Width, ModelOptions, Comment) VALUES (46, " + std::to_string(state) +
            ", 'Switchable', 2, 5, " + std::to_string(kEnvTimestamp) + ", 90, 0, 2000, 1000, 1000, 2, '')");
    AddLayer(kSystem, 0, state == 0 ? kChromic : kChromic + state, false, false, state);
    AddLayer(kSystem, 1, kFlatClear3, false, false, state);
  }
  AddGap(kSystem, 0, kArgon, 12.7f);
  AddWindow(33, {kSystem}, {kFrame, kFrame, kFrame, kFrame}, "Switchable window");
  // The report command of the lists and editors.
  const std::string path = (out.path / "states.txt").string();
  EXPECT_EQ(ReportRecords(true, kReportDoe2, {33}, path, false, false), 1) << Messages() << GetCollectedMessages();
  const std::string text = Read(path);
  std::vector<std::string> records;
  const std::string title = "  DOE-2 Data File : ";
  for (std::size_t at = text.find(title); at != std::string::npos;) {
    const std::size_t start = text.rfind("\r\n", at) == std::string::npos ? 0 : text.rfind("\r\n", at) + 2;
    const std::size_t next = text.find(title, at + 1);
    const std::size_t end = next == std::string::npos ? text.size() : text.rfind("\r\n", next) + 2;
    records.push_back(text.substr(start, end - start));
    at = next;
  }
  ASSERT_EQ(records.size(), 3u) << text;
  // The report calculated the window for itself and stored nothing of it: its state rows come
  // from the window's own calculation.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Window WHERE ID = 33 AND ChromicsIndex <> 0"), 0.0);
  {
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(33, 0, false));
    ASSERT_EQ(w.Calc(false, nullptr), 0) << Messages();
  }
  double previous = 1.0;
  for (int state = 1; state <= 3; ++state) {
    SCOPED_TRACE("state " + std::to_string(state));
    Doe2File file;
    ASSERT_EQ(file.Read(records[static_cast<std::size_t>(state - 1)]), "") << records[static_cast<std::size_t>(state - 1)];
    const Normal n = NormalRun(33, -17.78f, 21.11f, 0.0f, 6.71f, state);
    EXPECT_NEAR(file.uRows[1][6], n.uCenter, 0.006);
    const double tsol = std::stod(file.optics["Tsol "][0]);
    EXPECT_NEAR(tsol, TheF4Model().GlzSysTable[0].Tsol, 0.0005);
    EXPECT_LT(tsol, previous);  // the states darken one after the other
    previous = tsol;
  }
  // The batch run: the state the switch names, or the last one for -99.
  for (const char* named : {"2", "-99"}) {
    SCOPED_TRACE(named);
    lib.Run("UPDATE Window SET Status = 16 WHERE ID = 33");
    const testing_support::ProgramRun run = testing_support::RunF7(
        {"-db", (lib.dir.path / "lib.db").string(), "-ChromogenicStateIndex", named, "-windowReport", "DOE-2",
         "-WindowIDStart", "33", "-WindowIDStop", "33", "-Output", path, "-exit"},
        (out.path / "stderr.txt").string());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    Doe2File file;
    ASSERT_EQ(file.Read(Read(path)), "") << Read(path);
    const std::string& expected = records[std::string(named) == "2" ? 1 : 2];
    EXPECT_NE(expected.find(file.lines[22]), std::string::npos) << file.lines[22];  // that state's Tsol row
  }
}

