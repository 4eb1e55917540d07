// The reports and exports of chromogenic windows in their switching state (-1): electrochromic
// products with a switching row and thermochromic products, their states numbered from 0 and
// from 1, on a one-lite window (the chromogenic lite first) and on a two-lite window beside a
// plain lite (the chromogenic lite second). The switching state's row of the chromogenic lite
// stores -1 for its glazing system: every report names the lite's own system all the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ProgramRun.h"
#include "../support/TextLines.h"
#include "../window/WindowTestLibrary.h"
#include "IdfReader.h"

using namespace glzsystest;
using testing_support::TextLines;

namespace {

constexpr int kEcStates = 61, kTcStates = 81;
constexpr int kFrame = 901, kOneLite = 102, kTwoLites = 100, kPlainDouble = 150, kNoSwitching = 175;

struct Product {
  const char* name;
  int glass, kind, first;
  float switching;  // the switching row's value; below 0 none
  int system;       // the double on it; windows system + 100 (one lite) and system + 200 (two)
  const char* type;
  int OneLite() const { return system + 100; }
  int TwoLites() const { return system + 200; }
};
const Product kProducts[] = {
    {"electrochromic from 0", 60, 9, 0, 2.5f, 160, "Volts"},
    {"electrochromic from 1", 70, 9, 1, 3.5f, 170, "Volts"},
    {"thermochromic from 0", 80, 10, 0, -1, 180, "Temp"},
    {"thermochromic from 1", 90, 10, 1, -1, 190, "Temp"},
};

std::string F3(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%5.3f", v);
  return text;
}

class ChromogenicSwitchingReports : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};
  testing_support::TempFolder out;
  std::string file = (lib.dir.path / "lib.db").string();

  ChromogenicSwitchingReports() {
    lib.db.BeginTrans();
    AddChromogenicStateGlasses(kEcStates, "EC state T ");
    AddChromogenicStateGlasses(kTcStates, "TC state T ");
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {kFrame + s, 2.0f + 0.5f * s, 2.9f, 60.0f, 0, 0.0f});
    AddWindowGlazing(kPlainDouble, {kFlatClear3, kFlatClear3}, -1);
    for (const Product& p : kProducts) {
      const std::vector<float> values =
          p.kind == 9 ? std::vector<float>{static_cast<float>(p.first), p.first + 1.0f, p.first + 2.0f, p.first + 3.0f,
                                           p.first + 4.0f}
                      : std::vector<float>{0, 15, 30, 45, 60};
      AddChromogenicProduct({p.glass, p.kind, p.kind == 9 ? kEcStates : kTcStates, p.first, values, p.switching, p.type},
                            "Chromogenic " + std::to_string(p.glass));
      AddWindowGlazing(p.system, {p.glass, kFlatClear3}, -1);
      // Chromogenic, with the switching state calculated where the product has its row.
      lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID = " + std::to_string(p.system));
      rows.AddWindowWithLites(p.OneLite(), kOneLite, 920, 1420, {{p.system}}, 0, [](int s) { return kFrame + s; });
      rows.AddWindowWithLites(p.TwoLites(), kTwoLites, 1800, 1420, {{kPlainDouble}, {p.system}}, 0,
                              [](int s) { return kFrame + s % 4; });
    }
    // The electrochromic double numbered from 1 again, its option to calculate the switching
    // state off: it has no switching state.
    AddWindowGlazing(kNoSwitching, {kProducts[1].glass, kFlatClear3}, -1);
    lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = " + std::to_string(kNoSwitching));
    rows.AddWindowWithLites(kNoSwitching + 100, kOneLite, 920, 1420, {{kNoSwitching}}, 0, [](int s) { return kFrame + s; });
    lib.db.CommitTrans();
    for (const char* which : {"-calcGlz", "-calcWin"}) {
      const auto run = Run({"-ChromogenicStateIndex", "-99", "-idStart", "150", "-idStop", "390", which});
      EXPECT_EQ(run.exitCode, 0) << which << ": " << run.errors;
    }
  }

  testing_support::ProgramRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"-db", file});
    args.push_back("-exit");
    return testing_support::RunF7(args, (out.path / "stderr.txt").string());
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  double Stored(const std::string& sql) { return Value(sql); }
  double LiteValue(int window, int lite, int state, const char* column) {
    return Stored(std::string("SELECT ") + column + " FROM GlzSysList WHERE ParentID = " + std::to_string(window) +
                  " AND [Index] = " + std::to_string(lite + 1) + " AND ChromicsIndex = " + std::to_string(state));
  }

  struct Report {
    testing_support::ProgramRun run;
    std::string text;  // the report, the data file, or the IDF file with the objects
  };
  Report WindowReport(const std::string& type, int window, int state) {
    const std::string output =
        (out.path / ("w" + std::to_string(window) + "_" + std::to_string(state) + "_" + std::to_string(type.size()) +
                     ".idf"))
            .string();
    const auto run = Run({"-ChromogenicStateIndex", std::to_string(state), "-windowReport", type, "-WindowIDStart",
                          std::to_string(window), "-WindowIDStop", std::to_string(window), "-Output", output});
    const std::string base = output.substr(0, output.size() - 4);
    std::string path = output;
    if (type == "Energy Plus IDF") path = base + "_Spec.idf";
    if (type.find("BSDF") != std::string::npos) path = base + "_Bsdf.idf";
    return {run, std::filesystem::exists(path) ? Read(path) : ""};
  }
};

const char* const kTypes[] = {"Detailed", "Energy Plus", "Energy Plus IDF", "Energy Plus BSDF IDF",
                              "AERC Energy Plus BSDF IDF"};

}  // namespace

// Every report and export of the switching state (-1) -calcWin stored names each lite's own
// glazing system, never the -1 that the chromogenic lite's row of that state stores, and
// describes the stored switching state: its centre-of-glass digits are that row's.
TEST_F(ChromogenicSwitchingReports, EveryReportOfTheSwitchingStateNamesTheLitesOwnSystems) {
  for (const Product& p : kProducts) {
    SCOPED_TRACE(p.name);
    for (const int window : {p.OneLite(), p.TwoLites()}) {
      SCOPED_TRACE("window " + std::to_string(window));
      const bool two = window == p.TwoLites();
      const int chromicLite = two ? 1 : 0;
      ASSERT_EQ(Stored("SELECT GlzSysID FROM GlzSysList WHERE ParentID = " + std::to_string(window) +
                       " AND ChromicsIndex = -1 AND [Index] = " + std::to_string(chromicLite + 1)),
                -1)
          << "the switching row's marker this test is about";
      for (const std::string type : kTypes) {
        SCOPED_TRACE(type);
        const Report r = WindowReport(type, window, -1);
        ASSERT_EQ(r.run.exitCode, 0) << r.run.errors;
        ASSERT_FALSE(r.text.empty());
        EXPECT_EQ(r.run.errors.find("-1"), std::string::npos) << r.run.errors;
        const std::vector<std::string> lines = TextLines(r.text);
        if (type == "Detailed") {
          // The systems' table: one row per system, by its ID; none by -1.
          char own[16], plain[16];
          std::snprintf(own, sizeof own, "%6d ", p.system);
          std::snprintf(plain, sizeof plain, "%6d ", kPlainDouble);
          int ownRows = 0, plainRows = 0;
          for (const std::string& line : lines) {
            ownRows += line.rfind(own, 0) == 0;
            plainRows += line.rfind(plain, 0) == 0;
            EXPECT_NE(line.rfind("    -1 ", 0), 0u) << line;
          }
          EXPECT_EQ(ownRows, 1) << r.text;
          EXPECT_EQ(plainRows, two ? 1 : 0) << r.text;
          const std::string digits = F3(LiteValue(window, chromicLite, -1, "SC")) + "  " +
                                     F3(LiteValue(window, chromicLite, -1, "SHGC")) + "  " +
                                     F3(LiteValue(window, chromicLite, -1, "Tvis"));
          EXPECT_NE(r.text.find(digits), std::string::npos) << digits << "\n" << r.text;
          EXPECT_NE(r.text.find("Glazing System '" + std::to_string(p.system) + " "), std::string::npos) << r.text;
          // Its optical table is the switching state's, not the base glass's: the normal
          // transmittance of the chromogenic lite's table (the last one when there are two) is
          // the stored row's, to the thermochromic iteration's tolerance.
          double normal = -1;
          for (const std::string& line : lines)
            if (line.rfind("Tvis : ", 0) == 0) normal = std::stod(line.substr(7, 5));
          EXPECT_NEAR(normal, LiteValue(window, chromicLite, -1, "Tvis"), 2e-3) << r.text;
        } else if (type == "Energy Plus") {
          EXPECT_EQ(r.text.find("Missing"), std::string::npos) << r.text;
          std::string line;
          for (const std::string& l : lines)
            if (line.empty() && l.rfind(" System" + std::to_string(chromicLite + 1), 0) == 0) line = l;
          std::vector<double> v;
          static const std::regex number("-?[0-9]*\\.?[0-9]+");
          for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it)
            v.push_back(std::stod(it->str()));
          ASSERT_EQ(v.size(), 8u) << r.text;
          EXPECT_NEAR(v[7], LiteValue(window, chromicLite, -1, "Tvis"), 5e-4);
        } else {
          const idftest::IdfFile idf = idftest::ParseIdf(r.text);
          EXPECT_TRUE(idf.errors.empty());
          EXPECT_EQ(r.text.find("_-1"), std::string::npos) << r.text;
          if (type == "Energy Plus IDF") {
            EXPECT_NE(idf.Find("CONSTRUCTION", "GlzSys_" + std::to_string(p.system)), nullptr) << r.text;
            EXPECT_EQ(idf.Find("CONSTRUCTION", "GlzSys_" + std::to_string(kPlainDouble)) != nullptr, two);
          } else {
            EXPECT_NE(r.text.find("CFS_Win_" + std::to_string(window) + "_Glz_" + std::to_string(p.system) + ","),
                      std::string::npos)
                << r.text;
            // The matrices are the switching state's: on the full basis with specular layers the
            // first element times the first patch's projected solid angle is the normal
            // transmittance.
            const std::regex head("\nCFS_Glz_" + std::to_string(p.system) +
                                  "_TfSol,\\s*\n[0-9]+,\\s*[0-9]+,\\s*\n\\s*([-0-9.]+)");
            std::smatch m;
            ASSERT_TRUE(std::regex_search(r.text, m, head)) << r.text;
            const double lambda0 = 3.14159265358979 * std::pow(std::sin(5.0 * 3.14159265358979 / 180.0), 2);
            EXPECT_NEAR(std::stod(m[1].str()) * lambda0,
                        Stored("SELECT Tsol FROM GlzSys WHERE ChromicsIndex = -1 AND ID = " + std::to_string(p.system)),
                        2e-3);
          }
        }
      }
    }
  }
}

// The switching state is a state of an electrochromic window only where it is calculated: a
// system whose option to calculate it is off has none, and its report and its window's are
// refused by name, listing the states there are.
TEST_F(ChromogenicSwitchingReports, TheSwitchingStateIsRefusedByNameWhereItIsNotCalculated) {
  const Report r = WindowReport("Detailed", kNoSwitching + 100, -1);
  EXPECT_EQ(r.run.exitCode, 2) << r.run.errors;
  const std::string names = ": the chromogenic state -1 that the ChromgenicStateIndex_OutputFile setting names is "
                            "not one of its glazing's states (1, 2, 3, 4, 5)";
  EXPECT_NE(r.run.errors.find("Window " + std::to_string(kNoSwitching + 100) + names), std::string::npos)
      << r.run.errors;
  const std::string output = (out.path / "g175.txt").string();
  const auto run = Run({"-ChromogenicStateIndex", "-1", "-glzReport", "Detailed", "-GlzSysIDStart", "175",
                        "-GlzSysIDStop", "175", "-Output", output});
  EXPECT_EQ(run.exitCode, 2) << run.errors;
  EXPECT_NE(run.errors.find("Glazing system 175" + names), std::string::npos) << run.errors;
}

// A glazing system and a window read the state the switch names by one rule: the switching
// state where it is calculated, a measured state by its number, and state 0 of a product
// numbered from 1 refused by name on both.
TEST_F(ChromogenicSwitchingReports, AGlazingSystemAndItsWindowTakeTheNamedStateByOneRule) {
  for (const Product& p : {kProducts[0], kProducts[1]}) {
    SCOPED_TRACE(p.name);
    for (const int state : {0, 1, -1}) {
      SCOPED_TRACE("state " + std::to_string(state));
      const bool refused = state == 0 && p.first == 1;
      const Report w = WindowReport("Detailed", p.OneLite(), state);
      const std::string output = (out.path / ("g" + std::to_string(p.system) + "_" + std::to_string(state) + ".txt")).string();
      const auto g = Run({"-ChromogenicStateIndex", std::to_string(state), "-glzReport", "Detailed", "-GlzSysIDStart",
                          std::to_string(p.system), "-GlzSysIDStop", std::to_string(p.system), "-Output", output});
      const std::string names = " the chromogenic state 0 that the ChromgenicStateIndex_OutputFile setting names is not "
                                "one of its glazing's states (1, 2, 3, 4, 5, -1)";
      EXPECT_EQ(w.run.exitCode, refused ? 2 : 0) << w.run.errors;
      EXPECT_EQ(g.exitCode, refused ? 2 : 0) << g.errors;
      if (refused) {
        EXPECT_NE(w.run.errors.find("Window " + std::to_string(p.OneLite()) + ":" + names), std::string::npos)
            << w.run.errors;
        EXPECT_NE(g.errors.find("Glazing system " + std::to_string(p.system) + ":" + names), std::string::npos)
            << g.errors;
        continue;
      }
      // The system's report is of the state's row.
      const std::string shgc = F3(Stored("SELECT SHGC FROM GlzSys WHERE ID = " + std::to_string(p.system) +
                                         " AND ChromicsIndex = " + std::to_string(state)));
      EXPECT_NE(Read(output).find(shgc), std::string::npos) << shgc << "\n" << Read(output);
      EXPECT_NE(w.text.find(F3(LiteValue(p.OneLite(), 0, state, "SHGC"))), std::string::npos) << w.text;
    }
  }
}

// A window whose glazing system is refused when it is read (its product has two states at one
// switching value, so the switching state has nothing to interpolate) says so, naming the
// system, and never that it refers to deleted records: nothing was deleted.
TEST_F(ChromogenicSwitchingReports, AWindowOnARefusedSystemSaysTheRefusalNotDeletedRecords) {
  for (const Product& p : {kProducts[0], kProducts[1]}) {
    SCOPED_TRACE(p.name);
    lib.Run("UPDATE Chromogenics SET PropertyValue = " + std::to_string(p.first + 2) + " WHERE [Index] = " +
            std::to_string(p.first + 1) + " AND ParentID = " + std::to_string(100 + p.glass));
    for (const std::string what : {"-calcWin", "-windowReport"}) {
      SCOPED_TRACE(what);
      testing_support::ProgramRun run;
      if (what == "-calcWin")
        run = Run({"-idStart", std::to_string(p.OneLite()), "-idStop", std::to_string(p.OneLite()), "-calcWin"});
      else
        run = WindowReport("Detailed", p.OneLite(), -1).run;
      EXPECT_EQ(run.exitCode, 2) << run.errors;
      EXPECT_EQ(run.errors.find("refers to deleted records"), std::string::npos) << run.errors;
      EXPECT_NE(run.errors.find("Error: At least 2 states are same in Chromogenics table."), std::string::npos)
          << run.errors;
      // Refused when it is read, or (the product's rows changed since it was calculated) when the
      // window's calculation calculates it first: named either way.
      const bool named =
          run.errors.find("The window (ID=" + std::to_string(p.OneLite()) + ") cannot be calculated: its glazing system " +
                          std::to_string(p.system) + " of lite 1 was refused in state -1.") != std::string::npos ||
          run.errors.find("its glazing system " + std::to_string(p.system) + " of lite 1 could not be calculated") !=
              std::string::npos;
      EXPECT_TRUE(named) << run.errors;
    }
  }
}

namespace {

using testing_support::kChromogenicStateT;

// The chromogenic layer's (the outside layer's) solar transmittance as each writer gives it.
// Detailed reports: the first row of the layer table (Tsol is the tenth value from its end).
double DetailedLayerTsol(const std::string& text) {
  const std::vector<std::string> lines = TextLines(text);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "Outside") {
      std::istringstream in(lines[i + 1]);
      std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
      return words.size() >= 10 ? std::stod(words[words.size() - 10]) : -1;
    }
  return -1;
}
// IDF files: the first glazing layer's "Solar Transmittance" field.
double IdfLayerTsol(const std::string& text) {
  for (const std::string& line : TextLines(text))
    if (line.find("!- Solar Transmittance") != std::string::npos) return std::stod(line.substr(0, line.find(',')));
  return -1;
}
// The EnergyPlus data file: the first row of GLASS DATA (System1, layer 1, thickness, conductivity, Tsol).
double DataFileLayerTsol(const std::string& text) {
  const std::vector<std::string> lines = TextLines(text);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("GLASS DATA", 0) == 0) {
      std::istringstream in(lines[i + 1]);
      std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
      return words.size() >= 6 ? std::stod(words[5]) : -1;
    }
  return -1;
}

}  // namespace

// Every writer of a state's layers gives the chromogenic layer the optics its calculation took, in
// every state (the switching state -1, the first, a middle and the last measured state), for
// electrochromic and thermochromic products numbered from 0 and from 1: the glazing system's and
// the window's Detailed reports, _Avg.idf files and the EnergyPlus data file agree to their digits;
// a measured state is its own glass, and the switching state lies between the states around its
// switching value (2.5 V past the first state; a temperature between the clearest and the darkest
// state), never the product's own glass.
TEST_F(ChromogenicSwitchingReports, EveryWriterGivesALayerTheOpticsOfItsState) {
  for (const Product& p : kProducts) {
    const std::vector<int> states =
        p.kind == 9 ? std::vector<int>{-1, p.first, p.first + 2, p.first + 4} : std::vector<int>{-1};
    for (int state : states) {
      SCOPED_TRACE(std::string(p.name) + ", state " + std::to_string(state));
      const std::string stem = (out.path / ("s" + std::to_string(p.system) + "_" + std::to_string(state + 1))).string();
      const auto run = Run({"-ChromogenicStateIndex", std::to_string(state), "-glzReport", "Detailed", "-GlzSysIDStart",
                            std::to_string(p.system), "-GlzSysIDStop", std::to_string(p.system), "-Output",
                            stem + "_glz.txt", "-glzReport", "Energy Plus IDF", "-GlzSysIDStart", std::to_string(p.system),
                            "-GlzSysIDStop", std::to_string(p.system), "-Output", stem + "_glz.idf"});
      ASSERT_EQ(run.exitCode, 0) << run.errors;
      struct Written {
        const char* writer;
        double tsol;
      };
      const std::vector<Written> written = {
          {"the system's Detailed report", DetailedLayerTsol(Read(stem + "_glz.txt"))},
          {"the system's _Avg.idf", IdfLayerTsol(Read(stem + "_glz_Avg.idf"))},
          {"the window's Detailed report", DetailedLayerTsol(WindowReport("Detailed", p.OneLite(), state).text)},
          {"the window's EnergyPlus data file", DataFileLayerTsol(WindowReport("Energy Plus", p.OneLite(), state).text)},
          {"the window's _Avg.idf", [&] {
             WindowReport("Energy Plus IDF", p.OneLite(), state);
             return IdfLayerTsol(Read((out.path / ("w" + std::to_string(p.OneLite()) + "_" + std::to_string(state) + "_" +
                                                   std::to_string(std::string("Energy Plus IDF").size()) + "_Avg.idf"))
                                          .string()));
           }()}};
      const double calculated = written.front().tsol;
      if (state == -1) {
        EXPECT_GT(calculated, p.kind == 9 ? kChromogenicStateT[3] : kChromogenicStateT[4]);
        EXPECT_LT(calculated, p.kind == 9 ? kChromogenicStateT[2] : kChromogenicStateT[0]);
      } else {
        EXPECT_EQ(F3(calculated), F3(kChromogenicStateT[state - p.first]));
      }
      for (const Written& w : written) EXPECT_EQ(F3(w.tsol), F3(calculated)) << w.writer;
      // The data file names the layer's spectral data file: a measured state's glass's own, none
      // for the interpolated layer (the product's own glass's file is not this state's).
      const std::string data = WindowReport("Energy Plus", p.OneLite(), state).text;
      const std::string glassRow = TextLines(data.substr(data.find("GLASS DATA"))).at(1);
      if (state == -1)
        EXPECT_NE(glassRow.find("None"), std::string::npos) << glassRow;
      else
        EXPECT_NE(glassRow.find("state T"), std::string::npos) << glassRow;
    }
  }
}

// A window thermochromic on both lites is reported with the digits its calculation stored (its
// U-factor, SHGC and visible transmittance), also under conditions of its own, where its iteration
// settles at another layer temperature than its glazing systems' own calculation.
TEST_F(ChromogenicSwitchingReports, AThermochromicWindowIsReportedWithTheDigitsItStored) {
  AddHotSummerConditions();
  for (const Product& p : {kProducts[2], kProducts[3]}) {
    SCOPED_TRACE(p.name);
    const int window = p.system + 300;
    // The second lite on a system of its own on the same product, never calculated.
    const int second = p.system + 7;
    AddWindowGlazing(second, {kFlatClear3, p.glass}, -1);
    lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID = " + std::to_string(second));
    rows.AddWindowWithLites(window, kTwoLites, 1800, 1420, {{p.system}, {second}}, 0,
                            [](int s) { return kFrame + s % 4; });
    for (int conditions : {5, 6}) {
      SCOPED_TRACE(conditions);
      lib.Run("UPDATE Window SET EnvConditions = " + std::to_string(conditions) +
              " WHERE ID = " + std::to_string(window));
      const auto calc = Run({"-idStart", std::to_string(window), "-idStop", std::to_string(window), "-calcWin"});
      ASSERT_EQ(calc.exitCode, 0) << calc.errors;
      const Report r = WindowReport("Detailed", window, -1);
      ASSERT_EQ(r.run.exitCode, 0) << r.run.errors;
      const auto stored = [&](const char* column) {
        return Stored(std::string("SELECT ") + column + " FROM Window WHERE ID = " + std::to_string(window) +
                      " AND ChromicsIndex = -1");
      };
      EXPECT_NE(r.text.find("    SHGC: " + F3(stored("SHGC"))), std::string::npos) << r.text.substr(0, 1200);
      EXPECT_NE(r.text.find("      Vt: " + F3(stored("Tvis"))), std::string::npos) << r.text.substr(0, 1200);
      EXPECT_NE(r.text.find(" U-value: " + F3(stored("UvalWinter"))), std::string::npos) << r.text.substr(0, 1200);
    }
  }
}

// The switching state's chromogenic layer that cannot be read after the calculation, the stored
// results left as they were (an electrochromic product's two states moved to one switching value;
// the layer temperatures a thermochromic iteration stopped at cleared from the state's layer row):
// every writer of the state's layers refuses the report by name and writes no file, never giving
// the product's own glass for the layer. Electrochromic and thermochromic, numbered from 0 and
// from 1; the system's and the window's IDF files, the EnergyPlus data file, the BSDF IDF file
// (of the electrochromic products).
TEST_F(ChromogenicSwitchingReports, ASwitchingLayerThatCannotBeReadIsRefusedByEveryWriter) {
  for (const Product& p : kProducts) {
    SCOPED_TRACE(p.name);
    if (p.kind == 9)
      lib.Run("UPDATE Chromogenics SET PropertyValue = (SELECT PropertyValue FROM Chromogenics WHERE ParentID = " +
              std::to_string(100 + p.glass) + " AND [Index] = " + std::to_string(p.first) +
              ") WHERE ParentID = " + std::to_string(100 + p.glass) + " AND [Index] = " + std::to_string(p.first + 1));
    else
      lib.Run("UPDATE GlassList SET T1SHGC = NULL, T2SHGC = NULL WHERE ParentID = " + std::to_string(p.system) +
              " AND ChromicsIndex = -1 AND [Index] = 1");
    struct Writer {
      const char* command;
      const char* type;
      int record;
      const char* written;  // the file it would write beside -Output
    };
    const Writer writers[] = {
        {"-glzReport", "Energy Plus IDF", p.system, "_Avg.idf"},
        {"-windowReport", "Energy Plus IDF", p.OneLite(), "_Avg.idf"},
        {"-windowReport", "Energy Plus", p.OneLite(), ".idf"},
        {"-windowReport", "Energy Plus", p.TwoLites(), ".idf"},
        {"-glzReport", "Energy Plus BSDF IDF", p.system, "_Bsdf.idf"},
    };
    int n = 0;
    for (const Writer& w : writers) {
      // The BSDF file calculates each record anew first: its iteration finds the temperatures again.
      if (p.kind == 10 && std::string(w.written) == "_Bsdf.idf") continue;
      SCOPED_TRACE(std::string(w.command) + " " + w.type + " " + std::to_string(w.record));
      const std::string stem = (out.path / ("broken" + std::to_string(p.system) + "_" + std::to_string(n++))).string();
      const bool window = std::string(w.command) == "-windowReport";
      const auto run = Run({"-ChromogenicStateIndex", "-1", w.command, w.type, window ? "-WindowIDStart" : "-GlzSysIDStart",
                            std::to_string(w.record), window ? "-WindowIDStop" : "-GlzSysIDStop",
                            std::to_string(w.record), "-Output", stem + ".idf"});
      EXPECT_EQ(run.exitCode, 2) << run.errors;
      EXPECT_NE(run.errors.find("lazing system " + std::to_string(p.system)), std::string::npos) << run.errors;
      EXPECT_FALSE(std::filesystem::exists(stem + w.written)) << run.errors;
      EXPECT_FALSE(std::filesystem::exists(stem + "_Spec.idf")) << run.errors;
    }
  }
}

// The first layer row of a report's layer table (the chromogenic layer of these systems), from
// its solar transmittance on.
std::string FirstLayerRow(const std::string& report) {
  const std::vector<std::string> lines = TextLines(report);
  for (std::size_t k = 0; k + 1 < lines.size(); ++k)
    if (lines[k].rfind("Outside", 0) == 0) return lines[k + 1].size() > 30 ? lines[k + 1].substr(28) : lines[k + 1];
  return {};
}

// A thermochromic window calculated under other conditions than its glazing system (a hot summer
// outside) stores the results of its own iteration; its report shows the switching layer at the
// temperature of that iteration, the layer the system shows when it is calculated under the
// window's conditions, not the layer of the system's conditions, as do the window's EnergyPlus
// data file and IDF file; the report changes no stored digit. Thermochromic products numbered from 0 and from 1.
TEST_F(ChromogenicSwitchingReports, AThermochromicWindowUnderOtherConditionsReportsTheLayerOfItsOwnIteration) {
  AddHotSummerConditions();
  for (const Product& p : {kProducts[2], kProducts[3]}) {
    SCOPED_TRACE(p.name);
    const int window = p.OneLite();
    const auto systemLayer = [&] {
      const std::string output = (out.path / ("g" + std::to_string(p.system) + ".txt")).string();
      const auto run = Run({"-ChromogenicStateIndex", "-1", "-glzReport", "Detailed", "-GlzSysIDStart",
                            std::to_string(p.system), "-GlzSysIDStop", std::to_string(p.system), "-Output", output});
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      return FirstLayerRow(Read(output));
    };
    const std::string underSystemConditions = systemLayer();
    lib.Run("UPDATE Window SET EnvConditions = 6 WHERE ID = " + std::to_string(window));
    const auto calc = Run({"-idStart", std::to_string(window), "-idStop", std::to_string(window), "-calcWin"});
    ASSERT_EQ(calc.exitCode, 0) << calc.errors;
    const std::string results = "SELECT UvalWinter || ' ' || SHGC || ' ' || Tvis FROM Window WHERE ID = " +
                                std::to_string(window) + " AND ChromicsIndex = -1";
    const std::string stored = lib.Text(results);
    const Report r = WindowReport("Detailed", window, -1);
    ASSERT_EQ(r.run.exitCode, 0) << r.run.errors;
    EXPECT_EQ(lib.Text(results), stored);
    const std::string reported = FirstLayerRow(r.text);
    // The files that list the window's layers, beside the report.
    std::vector<std::string> files;
    // (Their date lines aside.)
    const auto undated = [](const std::string& text) {
      std::string kept;
      for (const std::string& line : TextLines(text))
        if (line.rfind("Date", 0) != 0) kept += line + "\n";
      return kept;
    };
    for (const char* type : {"Energy Plus", "Energy Plus IDF"}) files.push_back(undated(WindowReport(type, window, -1).text));
    // The second path: the system itself calculated under the window's conditions.
    lib.Run("UPDATE GlzSys SET EnvConditions = 6 WHERE ID = " + std::to_string(p.system));
    const auto glz = Run({"-idStart", std::to_string(p.system), "-idStop", std::to_string(p.system), "-calcGlz"});
    ASSERT_EQ(glz.exitCode, 0) << glz.errors;
    const std::string underWindowConditions = systemLayer();
    ASSERT_FALSE(underWindowConditions.empty());
    EXPECT_NE(underWindowConditions, underSystemConditions);
    EXPECT_EQ(reported, underWindowConditions) << r.text.substr(0, 2400);
    // ... and the files list the layer the window's files list once the system is calculated so.
    int n = 0;
    for (const char* type : {"Energy Plus", "Energy Plus IDF"}) {
      SCOPED_TRACE(type);
      const std::string again = undated(WindowReport(type, window, -1).text);
      EXPECT_FALSE(again.empty());
      EXPECT_EQ(files[static_cast<std::size_t>(n++)], again);
    }
    EXPECT_EQ(lib.Text(results), stored);
  }
}

namespace {

// The solar transmittance of the first spectral data object of an _Spec.idf file: the fixture's
// glasses are flat, so each of its points holds the layer's transmittance.
double SpecLayerTsol(const std::string& text) {
  const std::vector<std::string> lines = TextLines(text);
  for (std::size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i].rfind("MaterialProperty:GlazingSpectralData,", 0) == 0) {
      const std::string& point = lines[i + 2];
      const std::size_t comma = point.find(',');
      return comma == std::string::npos ? -1 : std::stod(point.substr(comma + 1));
    }
  return -1;
}
// The normal solar transmittance of the first lite's system: the first value of the first row
// that starts with "Tsol " (the angular table of the EnergyPlus and DOE-2 data files).
double AngularTableTsol(const std::string& text) {
  for (const std::string& line : TextLines(text))
    if (line.rfind("Tsol ", 0) == 0) {
      std::istringstream in(line.substr(5));
      double v = -1;
      in >> v;
      return v;
    }
  return -1;
}

}  // namespace

// A thermochromic window on conditions other than its glazing system's (a hot summer outside):
// every writer gives its layer from the window's own iteration, the layer the system itself gives
// once it is calculated under the window's conditions (the second path): the window's Detailed
// report, the GLASS DATA of the EnergyPlus data file, _Avg.idf and the spectral data of _Spec.idf;
// and the system's normal transmittance in the DOE-2 and EnergyPlus data files is that system's.
// Thermochromic products numbered from 0 and from 1, on systems with the option of the extra
// state and without it.
TEST_F(ChromogenicSwitchingReports, EveryWriterGivesAThermochromicWindowUnderOtherConditionsTheLayerOfItsOwnIteration) {
  AddHotSummerConditions();
  int window = 580;
  for (const int options : {6, 2})
  for (const Product& p : {kProducts[2], kProducts[3]}) {
    SCOPED_TRACE(std::string(p.name) + ", model options " + std::to_string(options));
    lib.Run("UPDATE GlzSys SET ModelOptions = " + std::to_string(options) + " WHERE ID = " + std::to_string(p.system));
    ASSERT_EQ(Run({"-idStart", std::to_string(p.system), "-idStop", std::to_string(p.system), "-calcGlz"}).exitCode, 0);
    // One frame all round, as the DOE-2 file asks.
    ++window;
    rows.AddWindowWithLites(window, kOneLite, 920, 1420, {{p.system}}, 0, [](int) { return kFrame; });
    lib.Run("UPDATE Window SET EnvConditions = 6 WHERE ID = " + std::to_string(window));
    const auto calc = Run({"-idStart", std::to_string(window), "-idStop", std::to_string(window), "-calcWin"});
    ASSERT_EQ(calc.exitCode, 0) << calc.errors;
    const auto systemLayerTsol = [&] {
      const std::string output = (out.path / ("g" + std::to_string(p.system) + "_layer.txt")).string();
      const auto run = Run({"-ChromogenicStateIndex", "-1", "-glzReport", "Detailed", "-GlzSysIDStart",
                            std::to_string(p.system), "-GlzSysIDStop", std::to_string(p.system), "-Output", output});
      EXPECT_EQ(run.exitCode, 0) << run.errors;
      return DetailedLayerTsol(Read(output));
    };
    const double underSystemConditions = systemLayerTsol();
    struct Written {
      const char* writer;
      double tsol;
    };
    const std::string idfStem =
        (out.path / ("w" + std::to_string(window) + "_-1_" + std::to_string(std::string("Energy Plus IDF").size())))
            .string();
    const Report idf = WindowReport("Energy Plus IDF", window, -1);
    ASSERT_EQ(idf.run.exitCode, 0) << idf.run.errors;
    const Report data = WindowReport("Energy Plus", window, -1);
    ASSERT_EQ(data.run.exitCode, 0) << data.run.errors;
    const Report doe2 = WindowReport("DOE-2", window, -1);
    ASSERT_EQ(doe2.run.exitCode, 0) << doe2.run.errors;
    const std::vector<Written> layer = {
        {"the window's Detailed report", DetailedLayerTsol(WindowReport("Detailed", window, -1).text)},
        {"the GLASS DATA of the EnergyPlus data file", DataFileLayerTsol(data.text)},
        {"_Avg.idf", IdfLayerTsol(Read(idfStem + "_Avg.idf"))},
    };
    const double spectral = SpecLayerTsol(idf.text);
    const double doe2Normal = AngularTableTsol(doe2.text), dataNormal = AngularTableTsol(data.text);
    // The second path.
    lib.Run("UPDATE GlzSys SET EnvConditions = 6 WHERE ID = " + std::to_string(p.system));
    const auto glz = Run({"-idStart", std::to_string(p.system), "-idStop", std::to_string(p.system), "-calcGlz"});
    ASSERT_EQ(glz.exitCode, 0) << glz.errors;
    const double underWindowConditions = systemLayerTsol();
    ASSERT_GT(std::fabs(underWindowConditions - underSystemConditions), 5e-3) << "the fixture shows no difference";
    for (const Written& w : layer) EXPECT_EQ(F3(w.tsol), F3(underWindowConditions)) << w.writer;
    // The spectral data are interpolated point by point between three states, the integrated
    // optics over all five: they agree to the interpolations' difference.
    EXPECT_NEAR(spectral, underWindowConditions, 2e-3) << "the spectral data of _Spec.idf";
    const double systemTsol =
        Stored("SELECT Tsol FROM GlzSys WHERE ChromicsIndex = -1 AND ID = " + std::to_string(p.system));
    EXPECT_NEAR(doe2Normal, systemTsol, 1e-3) << "the DOE-2 data file";
    EXPECT_NEAR(dataNormal, systemTsol, 1e-3) << "the optical table of the EnergyPlus data file";
    lib.Run("UPDATE GlzSys SET EnvConditions = 5 WHERE ID = " + std::to_string(p.system));
    ASSERT_EQ(Run({"-idStart", std::to_string(p.system), "-idStop", std::to_string(p.system), "-calcGlz"}).exitCode, 0);
  }
}

// Two windows exported into one IDF or BSDF IDF file whose objects of one name would differ are
// refused by name, no file written: two windows on one thermochromic system under different
// conditions (its layer, spectral data and matrices settle at other temperatures), and two plain
// windows of one name with other frames (their frame object is named after the name). The same
// pairs under the same conditions, or with the same frames, share their objects and are written.
TEST_F(ChromogenicSwitchingReports, TwoWindowsWhoseObjectsOfOneNameDifferAreRefusedByNameInOneIdfFile) {
  AddHotSummerConditions();
  const Product& p = kProducts[2];
  struct Case {
    const char* what;
    int system;
    int secondConditions;
    int secondFrame;  // the frame of every section of the second window (the first's: kFrame)
    bool refused;
  };
  const Case cases[] = {
      {"one thermochromic system, other conditions", p.system, 6, kFrame, true},
      {"one thermochromic system, the same conditions", p.system, 5, kFrame, false},
      {"one name, other frames", kPlainDouble, 5, kFrame + 1, true},
      {"one name, the same frames", kPlainDouble, 5, kFrame, false},
  };
  int n = 0, first = 600;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    first += 2;
    const int second = first + 1;
    const std::string a = std::to_string(first), b = std::to_string(second);
    rows.AddWindowWithLites(first, kOneLite, 920, 1420, {{c.system}}, 0, [](int) { return kFrame; });
    const int secondFrame = c.secondFrame;
    rows.AddWindowWithLites(second, kOneLite, 920, 1420, {{c.system}}, 0, [secondFrame](int) { return secondFrame; });
    lib.Run("UPDATE Window SET Name = 'Bay' WHERE ID IN (" + a + ", " + b + ")");
    lib.Run("UPDATE Window SET EnvConditions = " + std::to_string(c.secondConditions) + " WHERE ID = " + b);
    const auto calc = Run({"-idStart", a, "-idStop", b, "-calcWin"});
    ASSERT_EQ(calc.exitCode, 0) << calc.errors;
    for (const std::string type : {"Energy Plus IDF", "Energy Plus BSDF IDF"}) {
      SCOPED_TRACE(type);
      const std::string stem = (out.path / ("pair" + std::to_string(n++))).string();
      const auto run = Run({"-ChromogenicStateIndex", "-1", "-windowReport", type, "-WindowIDStart", a,
                            "-WindowIDStop", b, "-Output", stem + ".idf"});
      const std::vector<std::string> files =
          type == "Energy Plus IDF" ? std::vector<std::string>{stem + "_Spec.idf", stem + "_Avg.idf"}
                                    : std::vector<std::string>{stem + "_Bsdf.idf"};
      if (c.refused) {
        EXPECT_EQ(run.exitCode, 2) << run.errors;
        EXPECT_NE(run.errors.find("objects named"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("one of window " + a + " and one of window " + b), std::string::npos) << run.errors;
        for (const std::string& f : files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
      } else {
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        for (const std::string& f : files) EXPECT_TRUE(std::filesystem::exists(f)) << f;
        const idftest::IdfFile idf = idftest::ParseIdf(Read(files.front()));
        EXPECT_TRUE(idf.errors.empty());
      }
      // Each window alone is written.
      for (const std::string& window : {a, b}) {
        const auto alone = Run({"-ChromogenicStateIndex", "-1", "-windowReport", type, "-WindowIDStart", window,
                                "-WindowIDStop", window, "-Output", stem + "_" + window + ".idf"});
        EXPECT_EQ(alone.exitCode, 0) << window << ": " << alone.errors;
      }
    }
  }
}

// The SHGC and SC a window's conditions without solar radiation leave uncalculated (stored as
// -1) are never exported as numbers: the EnergyPlus data file, which has no form for them, is
// refused by name and writes no file; the DOE-2 file and the Detailed report write "N/A".
TEST_F(ChromogenicSwitchingReports, AnShgcThatWasNotCalculatedIsNeverExportedAsANumber) {
  lib.Run("INSERT INTO EnvCond SELECT 7, 'No sun', Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, "
          "UvalOutside FROM EnvCond WHERE ID = 5");
  lib.Run("INSERT INTO Conditions SELECT 7, [Index], T, AirSpeed, AirDirection, 0, Trad, Erad, hc, hr, "
          "ConvectionModel, RadiationModel, C1, C2, C3, C4, C5, C6, C7, C8, Status, Timestamp FROM Conditions "
          "WHERE ParentID = 5");
  const int window = 502;
  rows.AddWindowWithLites(window, kOneLite, 920, 1420, {{kPlainDouble}}, 0, [](int) { return kFrame; });
  lib.Run("UPDATE Window SET EnvConditions = 7 WHERE ID = 502");
  const auto calc = Run({"-idStart", "502", "-idStop", "502", "-calcWin"});
  ASSERT_EQ(calc.exitCode, 0) << calc.errors;
  ASSERT_LT(LiteValue(window, 0, 0, "SHGC"), 0) << "the fixture's SHGC is calculated";
  ASSERT_LT(LiteValue(window, 0, 0, "SC"), 0);
  struct Writer {
    const char* type;
    int exitCode;
    const char* written;  // what the file holds where the SC stands; empty: no file
  };
  const Writer writers[] = {{"Energy Plus", 2, ""}, {"DOE-2", 0, "SC: N/A"}, {"Detailed", 0, " N/A    N/A "}};
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.type);
    const Report r = WindowReport(w.type, window, 0);
    EXPECT_EQ(r.run.exitCode, w.exitCode) << r.run.errors;
    if (*w.written == '\0') {
      EXPECT_TRUE(r.text.empty()) << r.text;
      EXPECT_NE(r.run.errors.find("Window 502: the SHGC and SC of lite 1 were not calculated"), std::string::npos)
          << r.run.errors;
    } else {
      EXPECT_NE(r.text.find(w.written), std::string::npos) << r.text;
    }
    EXPECT_EQ(r.text.find("-1.000"), std::string::npos) << r.text;
  }
}

namespace {

// Makes a file immutable while it lives (as root on a file system that has the flag); false
// when it could not.
struct Immutable {
  std::string path;
  bool made = false;
  explicit Immutable(std::string p) : path(std::move(p)) {
    made = std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) == 0;
  }
  ~Immutable() {
    if (made) (void)std::system(("chattr -i '" + path + "' 2>/dev/null").c_str());
  }
};

}  // namespace

// An export that cannot put one of its files in place leaves every earlier file of the export as
// it was: an IDF pair whose _Avg.idf cannot be replaced (made immutable) keeps its _Spec.idf too,
// and says so, and a report of several records with one refused (a window or a glazing system
// without the switching state the switch names) writes none of them over the earlier file.
TEST_F(ChromogenicSwitchingReports, ARefusedExportLeavesEveryEarlierFileOfItAsItWas) {
  {
    SCOPED_TRACE("an IDF pair");
    const std::string stem = (out.path / "pair").string();
    const auto earlier = Run({"-ChromogenicStateIndex", "-1", "-windowReport", "Energy Plus IDF", "-WindowIDStart",
                              std::to_string(kProducts[0].OneLite()), "-WindowIDStop",
                              std::to_string(kProducts[0].OneLite()), "-Output", stem + ".idf"});
    ASSERT_EQ(earlier.exitCode, 0) << earlier.errors;
    const std::string spec = Read(stem + "_Spec.idf"), average = Read(stem + "_Avg.idf");
    const Immutable locked(stem + "_Avg.idf");
    if (!locked.made) GTEST_SKIP() << "this file system cannot make a file immutable";
    const auto run = Run({"-ChromogenicStateIndex", "-1", "-windowReport", "Energy Plus IDF", "-WindowIDStart",
                          std::to_string(kProducts[1].OneLite()), "-WindowIDStop",
                          std::to_string(kProducts[1].OneLite()), "-Output", stem + ".idf"});
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    EXPECT_EQ(Read(stem + "_Spec.idf"), spec);
    EXPECT_EQ(Read(stem + "_Avg.idf"), average);
    EXPECT_NE(run.errors.find("the earlier files of the name are left as they were"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(stem + "_Spec.idf.part"));
    EXPECT_FALSE(std::filesystem::exists(stem + "_Avg.idf.part"));
  }
  struct Range {
    const char* command;
    const char* type;
    int first, last;  // the last one refused in state -1
  };
  const Range ranges[] = {
      {"-windowReport", "Detailed", kProducts[1].OneLite(), kNoSwitching + 100},
      {"-windowReport", "Energy Plus", kProducts[1].OneLite(), kNoSwitching + 100},
      {"-glzReport", "Detailed", kProducts[1].system, kNoSwitching},
  };
  int n = 0;
  // In a folder that takes new files, and in one that takes none (made immutable), where the
  // report is written over the earlier file itself.
  for (const bool closed : {false, true})
  for (const Range& r : ranges) {
    SCOPED_TRACE(std::string(r.command) + " " + r.type + (closed ? ", a folder that takes no new file" : ""));
    const std::filesystem::path folder = out.path / ("folder" + std::to_string(n++));
    std::filesystem::create_directories(folder);
    const std::string output = (folder / "range.txt").string();
    std::ofstream(output, std::ios::binary) << "the earlier report, kept";
    std::optional<Immutable> locked;
    if (closed && !locked.emplace(folder.string()).made) GTEST_SKIP() << "this file system cannot make a folder immutable";
    const bool window = std::string(r.command) == "-windowReport";
    const auto run = [&](int last) {
      return Run({"-ChromogenicStateIndex", "-1", r.command, r.type, window ? "-WindowIDStart" : "-GlzSysIDStart",
                  std::to_string(r.first), window ? "-WindowIDStop" : "-GlzSysIDStop", std::to_string(last), "-Output",
                  output});
    };
    const auto refused = run(r.last);
    EXPECT_EQ(refused.exitCode, 2) << refused.errors;
    EXPECT_EQ(Read(output), "the earlier report, kept");
    EXPECT_NE(refused.errors.find("an earlier file of the name is left as it was"), std::string::npos)
        << refused.errors;
    // The first record alone is whole: it replaces the earlier file.
    const auto whole = run(r.first);
    EXPECT_EQ(whole.exitCode, 0) << whole.errors;
    EXPECT_NE(Read(output).find(std::to_string(r.first)), std::string::npos) << Read(output);
  }
}

// Two glazing systems on one thermochromic product (the product outside in one, inside in the
// other) settle at other layer temperatures: exported into one IDF or BSDF IDF file, each system's
// construction names a layer object of its own, the layer its own report gives, never the other
// system's under a shared name.
TEST_F(ChromogenicSwitchingReports, TwoSystemsOnOneThermochromicProductGetALayerObjectEachInOneIdfFile) {
  const Product& p = kProducts[2];
  const int inside = p.system + 7;
  AddWindowGlazing(inside, {kFlatClear3, p.glass}, -1);
  lib.Run("UPDATE GlzSys SET ModelOptions = 6 WHERE ID = " + std::to_string(inside));
  ASSERT_EQ(Run({"-idStart", std::to_string(inside), "-idStop", std::to_string(inside), "-calcGlz"}).exitCode, 0);
  const auto report = [&](const char* type, const std::string& output, int first, int last) {
    return Run({"-ChromogenicStateIndex", "-1", "-glzReport", type, "-GlzSysIDStart", std::to_string(first),
                "-GlzSysIDStop", std::to_string(last), "-Output", output});
  };
  const std::string stem = (out.path / "two").string();
  const auto idf = report("Energy Plus IDF", stem + ".idf", p.system, inside);
  ASSERT_EQ(idf.exitCode, 0) << idf.errors;
  const idftest::IdfFile average = idftest::ParseIdf(Read(stem + "_Avg.idf"));
  EXPECT_TRUE(average.errors.empty());
  std::vector<std::string> layers;
  for (const int system : {p.system, inside}) {
    SCOPED_TRACE("system " + std::to_string(system));
    const idftest::IdfObject* construction = average.Find("CONSTRUCTION", "GlzSys_" + std::to_string(system));
    ASSERT_NE(construction, nullptr);
    // The chromogenic layer: outside in the first system, inside in the second.
    const std::string name = construction->fields.at(system == p.system ? 2 : 4);
    layers.push_back(name);
    const idftest::IdfObject* layer = average.Find("WindowMaterial:Glazing", name);
    ASSERT_NE(layer, nullptr) << name;
    // The second path: the system's own report alone.
    const std::string alone = (out.path / ("alone" + std::to_string(system))).string();
    ASSERT_EQ(report("Energy Plus IDF", alone + ".idf", system, system).exitCode, 0);
    const idftest::IdfFile own = idftest::ParseIdf(Read(alone + "_Avg.idf"));
    const idftest::IdfObject* ownLayer = own.Find("WindowMaterial:Glazing", name);
    ASSERT_NE(ownLayer, nullptr) << name;
    EXPECT_EQ(layer->fields, ownLayer->fields);
  }
  EXPECT_NE(layers[0], layers[1]);
  EXPECT_NE(average.Find("WindowMaterial:Glazing", layers[0])->fields.at(5),
            average.Find("WindowMaterial:Glazing", layers[1])->fields.at(5))
      << "the fixture's two systems settle at one temperature";
  const auto bsdf = report("Energy Plus BSDF IDF", stem + "_Bsdf.idf", p.system, inside);
  EXPECT_EQ(bsdf.exitCode, 0) << bsdf.errors;
  EXPECT_TRUE(std::filesystem::exists(stem + "_Bsdf.idf"));
}
