// The reports and data files of chromogenic windows and glazing systems, with the states numbered
// both ways: 0..3 where state 0 is a glass of its own, and 1..3 where the product is its own
// state 0. Every report type describes the state asked for: its numbers are that state's
// stored rows (and, for the BSDF matrices, the stored normal transmittance), through the batch
// program and through the lists' report command; a state without results is refused by name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ProgramRun.h"
#include "../support/StoredRows.h"
#include "../support/TextLines.h"
#include "../window/WindowTestLibrary.h"
#include "IdfReader.h"
#include "app/SubsystemServices.h"
#include "base/MessageRoutines.h"
#include "reports/IdfExport.h"
#include "reports/ReportFile.h"
#include "reports/writers/ReportCommands.h"

using namespace glzsystest;
using testing_support::TextLines;

namespace {

constexpr int kFrame = 901;

struct Convention {
  const char* name;
  int product, firstState, states, system, window;
  int LastState() const { return firstState + states - 1; }
  int StateGlass(int state) const { return product + 1 + state - firstState; }
};
const Convention kOwnState0{"state 0 a glass of its own", 60, 0, 4, 46, 33};
const Convention kFromState1{"states 1 to 3", 70, 1, 3, 47, 34};

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> v;
  static const std::regex number("-?[0-9]*\\.?[0-9]+");
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) v.push_back(std::stod(it->str()));
  return v;
}

// The line of text after the first line that starts with head.
std::string LineAfter(const std::string& text, const std::string& head, std::size_t from = 0) {
  const std::size_t at = text.find("\n" + head, from);
  if (at == std::string::npos) return {};
  const std::size_t start = text.find('\n', at + 1) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// The first element of the solar front transmittance matrix of a BSDF IDF file.
double FirstTfSol(const std::string& text, int system) {
  const std::regex head("\nCFS_Glz_" + std::to_string(system) + "_TfSol,\\s*\n[0-9]+,\\s*[0-9]+,\\s*\n\\s*([-0-9.]+)");
  std::smatch m;
  return std::regex_search(text, m, head) ? std::stod(m[1].str()) : -1.0;
}

class ChromogenicWindowReports : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};
  testing_support::TempFolder out;
  std::string file = (lib.dir.path / "lib.db").string();

  ChromogenicWindowReports() {
    static const bool registered = [] {
      RegisterSubsystemServices();
      return true;
    }();
    (void)registered;
    lib.db.BeginTrans();
    rows.AddComponent("frame", {kFrame, 2.5f, 2.9f, 60.0f, -1});
    for (const Convention& c : {kOwnState0, kFromState1}) {
      AddFlatGlass(c.product, "EC product " + std::to_string(c.product), 6.0f, 0.6f, 0.1f, 0.84f, 45);
      lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 9 WHERE NFRC_ID = " + std::to_string(c.product));
      for (int state = c.firstState; state <= c.LastState(); ++state) {
        AddFlatGlass(c.StateGlass(state), "EC state " + std::to_string(state), 6.0f, 0.6f - 0.13f * static_cast<float>(state),
                     0.1f, 0.84f, 45);
        AddChromogenicRow(100 + c.product, state, 100 + c.StateGlass(state), static_cast<float>(state));
      }
      AddWindowGlazing(c.system, {c.product, kFlatClear3}, -1);
      lib.Run("UPDATE GlzSys SET ModelOptions = 2 WHERE ID = " + std::to_string(c.system));
      rows.AddWindow(c.window, 102, 1000, 1500, 1, "Window " + std::to_string(c.window));
      rows.AddLite(c.window, 0, c.system);
      rows.AddDividers(c.window, 0, 0, 0);
      for (int s = 0; s < 4; ++s) rows.AddFrame(c.window, s, kFrame);
      lib.Run("UPDATE Window SET EnvConditions = 5, Status = 16 WHERE ID = " + std::to_string(c.window));
    }
    lib.db.CommitTrans();
    // The window rows show the last state (state 0 is no state of the second product).
    for (const char* which : {"-calcGlz", "-calcWin"}) {
      const auto run = Run({"-ChromogenicStateIndex", "-99", "-idStart", "33", "-idStop", "47", which});
      EXPECT_EQ(run.exitCode, 0) << which << ": " << run.errors;
    }
  }
  ~ChromogenicWindowReports() override { CloseReportFile(false, true); }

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
  double WindowValue(const Convention& c, int state, const char* column) {
    return Stored(std::string("SELECT ") + column + " FROM Window WHERE ID = " + std::to_string(c.window) +
                  " AND ChromicsIndex = " + std::to_string(state));
  }
  double LiteValue(const Convention& c, int state, const char* column) {
    return Stored(std::string("SELECT ") + column + " FROM GlzSysList WHERE ParentID = " + std::to_string(c.window) +
                  " AND [Index] = 1 AND ChromicsIndex = " + std::to_string(state));
  }
  double SystemValue(const Convention& c, int state, const char* column) {
    return Stored(std::string("SELECT ") + column + " FROM GlzSys WHERE ID = " + std::to_string(c.system) +
                  " AND ChromicsIndex = " + std::to_string(state));
  }
  static std::string F3(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%5.3f", v);
    return text;
  }

  // The checks of one report of window state `state` of type `type` in text (the report file,
  // or the BSDF / spectral IDF file).
  void ExpectReportOfState(const Convention& c, int state, const std::string& type, const std::string& text) {
    SCOPED_TRACE(type);
    if (type == "Detailed") {
      EXPECT_NE(text.find("    SHGC: " + F3(WindowValue(c, state, "SHGC"))), std::string::npos) << text;
      EXPECT_NE(text.find("      Vt: " + F3(WindowValue(c, state, "Tvis"))), std::string::npos) << text;
      // The glazing system's centre-of-glass line: the lite row of the state.
      const std::string line = F3(LiteValue(c, state, "SC")) + "  " + F3(LiteValue(c, state, "SHGC")) + "  " +
                               F3(LiteValue(c, state, "Tvis"));
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    } else if (type == "Energy Plus") {
      const std::vector<double> v = Numbers(LineAfter(text, "GLAZING SYSTEM DATA"));
      ASSERT_EQ(v.size(), 8u) << text;  // the system's number, height, width, panes, U, SC, SHGC, Tvis
      EXPECT_NEAR(v[5], LiteValue(c, state, "SC"), 5e-4);
      EXPECT_NEAR(v[6], LiteValue(c, state, "SHGC"), 5e-4);
      EXPECT_NEAR(v[7], LiteValue(c, state, "Tvis"), 5e-4);
    } else if (type == "DOE-2") {
      const std::size_t at = text.find("\r\nTsol ");
      ASSERT_NE(at, std::string::npos) << text;
      EXPECT_NEAR(Numbers(text.substr(at + 7, 6))[0], SystemValue(c, state, "Tsol"), 6e-4);
    } else if (type == "Energy Plus IDF") {
      for (int other = c.firstState; other <= c.LastState(); ++other)
        EXPECT_EQ(text.find("Glass_" + std::to_string(c.StateGlass(other)) + "_Layer,") != std::string::npos,
                  other == state)
            << "glass of state " << other;
    } else {
      // The matrices on the full basis: with specular layers only the first element of the
      // first column is not zero, and it times the first patch's projected solid angle is the
      // normal transmittance.
      const double lambda0 = 3.14159265358979 * std::pow(std::sin(5.0 * 3.14159265358979 / 180.0), 2);
      EXPECT_NEAR(FirstTfSol(text, c.system) * lambda0, SystemValue(c, state, "Tsol"), 1e-3);
      EXPECT_NE(text.find("CFS_Win_" + std::to_string(c.window) + "_Glz_" + std::to_string(c.system) + ","),
                std::string::npos);
    }
  }
};

const char* const kTypes[] = {"Detailed", "Energy Plus", "DOE-2", "Energy Plus IDF", "Energy Plus BSDF IDF",
                              "AERC Energy Plus BSDF IDF"};

std::string ReportText(const std::string& type, const std::string& output) {
  const std::string base = output.substr(0, output.size() - 4);
  if (type == "Energy Plus IDF") return base + "_Spec.idf";
  if (std::string(type).find("BSDF") != std::string::npos) return base + "_Bsdf.idf";
  return output;
}

}  // namespace

// The batch program reports the state -ChromogenicStateIndex names (-99: the last), and refuses
// by name a state the window has none of.
TEST_F(ChromogenicWindowReports, EveryTypeDescribesTheStateTheSwitchNames) {
  for (const Convention& c : {kOwnState0, kFromState1}) {
    SCOPED_TRACE(c.name);
    for (const int named : {0, 1, 3, -99}) {
      SCOPED_TRACE("state " + std::to_string(named));
      const int state = named == -99 ? c.LastState() : named;
      for (const std::string type : kTypes) {
        SCOPED_TRACE(type);
        const std::string output = (out.path / ("r" + std::to_string(c.window) + "_" + std::to_string(named) + "_" +
                                                std::to_string(type.size()) + ".idf"))
                                       .string();
        const int windowRows = lib.Count("SELECT COUNT(*) FROM Window");
        const auto run = Run({"-ChromogenicStateIndex", std::to_string(named), "-windowReport", type, "-WindowIDStart",
                              std::to_string(c.window), "-WindowIDStop", std::to_string(c.window), "-Output", output});
        EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM Window"), windowRows) << "the AERC copy is removed";
        if (state < c.firstState) {
          EXPECT_EQ(run.exitCode, 2) << run.errors;
          EXPECT_NE(run.errors.find("Window " + std::to_string(c.window) +
                                    ": the chromogenic state 0 that the ChromgenicStateIndex_OutputFile setting names "
                                    "is not one of its glazing's states (1, 2, 3)"),
                    std::string::npos)
              << run.errors;
          continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        ExpectReportOfState(c, state, type, Read(ReportText(type, output)));
      }
    }
  }
}

// The lists' report command reports every state in list order into one file; an IDF file,
// which holds one state of a glazing system, is refused with its message and not written.
TEST_F(ChromogenicWindowReports, TheListsReportEveryStateInOrder) {
  for (const Convention& c : {kOwnState0, kFromState1}) {
    SCOPED_TRACE(c.name);
    for (const std::string type : {"Detailed", "Energy Plus"}) {
      SCOPED_TRACE(type);
      const int code = type == "Detailed" ? kReportDetailed : kReportEnergyPlus;
      const std::string path = (out.path / ("list" + std::to_string(c.window) + type.substr(0, 1) + ".txt")).string();
      ClearCollectedMessages();
      ASSERT_EQ(ReportRecords(true, code, {c.window}, path, false, false), 1) << GetCollectedMessages() << Messages();
      const std::string text = Read(path);
      const std::string head = type == "Detailed" ? "      ID: " : "FENRIK5 Data File for EnergyPlus";
      std::vector<std::size_t> starts;
      for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) starts.push_back(at);
      ASSERT_EQ(starts.size(), static_cast<std::size_t>(c.states)) << text;
      starts.push_back(text.size());
      for (int k = 0; k < c.states; ++k) {
        const std::size_t a = starts[static_cast<std::size_t>(k)], b = starts[static_cast<std::size_t>(k) + 1];
        ExpectReportOfState(c, c.firstState + k, type, "\n" + text.substr(a, b - a));
      }
    }
    for (const int code : {kReportEnergyPlusIdf, kReportEnergyPlusBsdfIdf, kReportAercEnergyPlusBsdfIdf}) {
      SCOPED_TRACE(code);
      const std::string base = (out.path / ("list" + std::to_string(c.window) + "_" + std::to_string(code))).string();
      ClearCollectedMessages();
      EXPECT_EQ(ReportRecords(true, code, {c.window}, base + ".idf", false, false), -1);
      EXPECT_NE(GetCollectedMessages().find("Window " + std::to_string(c.window) +
                                            ": an IDF file holds one chromogenic state of a window, and its states " +
                                            (c.firstState == 0 ? "0, 1, 2, 3" : "1, 2, 3") + " cannot be written into one"),
                std::string::npos)
          << GetCollectedMessages();
      for (const char* suffix : {"_Spec.idf", "_Avg.idf", "_Bsdf.idf"})
        EXPECT_FALSE(std::filesystem::exists(base + suffix)) << suffix;
      ClearCollectedMessages();
    }
  }
}

// A chromogenic glazing system's reports describe the state the switch names; the BSDF file's
// matrices are that state's, not those of the state calculated last. A state the product has
// not (0 of a product numbered from 1) is refused by name.
TEST_F(ChromogenicWindowReports, AGlazingSystemsReportsDescribeTheStateTheSwitchNames) {
  for (const Convention& c : {kOwnState0, kFromState1}) {
    SCOPED_TRACE(c.name);
    for (const int named : {0, 1, 3, -99}) {
      SCOPED_TRACE("state " + std::to_string(named));
      const int state = named == -99 ? c.LastState() : named;
      for (const std::string type : {"Detailed", "Energy Plus IDF", "Energy Plus BSDF IDF"}) {
        SCOPED_TRACE(type);
        const std::string output =
            (out.path / ("g" + std::to_string(c.system) + "_" + std::to_string(named) + "_" + std::to_string(type.size()) +
                         ".idf"))
                .string();
        const auto run = Run({"-ChromogenicStateIndex", std::to_string(named), "-glzReport", type, "-GlzSysIDStart",
                              std::to_string(c.system), "-GlzSysIDStop", std::to_string(c.system), "-Output", output});
        // State 0 of the second product is none of its states: refused by name, as its window is.
        if (state < c.firstState) {
          EXPECT_EQ(run.exitCode, 2) << run.errors;
          EXPECT_NE(run.errors.find("Glazing system " + std::to_string(c.system) +
                                    ": the chromogenic state 0 that the ChromgenicStateIndex_OutputFile setting names "
                                    "is not one of its glazing's states (1, 2, 3)"),
                    std::string::npos)
              << run.errors;
          continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const std::string text = Read(ReportText(type, output));
        const int glass = c.StateGlass(state);
        if (type == "Detailed") {
          EXPECT_NE(text.find(F3(SystemValue(c, state, "SHGC"))), std::string::npos) << text;
          EXPECT_NE(text.find("EC state " + std::to_string(state)), std::string::npos) << text;
        } else if (type == "Energy Plus IDF") {
          EXPECT_NE(text.find("Glass_" + std::to_string(glass) + "_Layer,"), std::string::npos) << text;
        } else {
          const double lambda0 = 3.14159265358979 * std::pow(std::sin(5.0 * 3.14159265358979 / 180.0), 2);
          EXPECT_NEAR(FirstTfSol(text, c.system) * lambda0, SystemValue(c, state, "Tsol"), 1e-3);
        }
      }
    }
  }
}

namespace {

constexpr int kPlainGlass = 80, kPlainSystem = 48, kAllPlain = 37;

// A two-lite window of each convention with one lite on its chromogenic system and the other on
// a plain system (the chromogenic lite first in one window and second in the other), and the
// window with both lites on the plain system.
struct MixedWindow {
  const Convention& c;
  int window, chromicLite;  // the lite 0-based
  int PlainLite() const { return 1 - chromicLite; }
};
const MixedWindow kMixedWindows[] = {{kOwnState0, 35, 0}, {kFromState1, 36, 1}};

class ChromogenicLiteBesidePlainLite : public ChromogenicWindowReports {
 protected:
  ChromogenicLiteBesidePlainLite() {
    lib.db.BeginTrans();
    AddFlatGlass(kPlainGlass, "Plain grey", 4.0f, 0.7f, 0.1f, 0.84f, 45);
    AddWindowGlazing(kPlainSystem, {kPlainGlass, kPlainGlass}, -1, 16.0f);
    const auto add = [&](int id, int first, int second) {
      rows.AddWindow(id, 100, 1780, 1420, 2, "Window " + std::to_string(id));
      rows.AddLite(id, 0, first);
      rows.AddLite(id, 1, second);
      for (int lite = 0; lite < 2; ++lite) rows.AddDividers(id, lite, 0, 0);
      for (int s = 0; s < 7; ++s) rows.AddFrame(id, s, kFrame);
      lib.Run("UPDATE Window SET EnvConditions = 5, Status = 16 WHERE ID = " + std::to_string(id));
    };
    for (const MixedWindow& m : kMixedWindows)
      m.chromicLite == 0 ? add(m.window, m.c.system, kPlainSystem) : add(m.window, kPlainSystem, m.c.system);
    add(kAllPlain, kPlainSystem, kPlainSystem);
    lib.db.CommitTrans();
    for (const char* which : {"-calcGlz", "-calcWin"}) {
      const auto run = Run({"-ChromogenicStateIndex", "-99", "-idStart", "35", "-idStop", "48", which});
      EXPECT_EQ(run.exitCode, 0) << which << ": " << run.errors;
    }
  }

  struct Files {
    int exitCode = -1;
    std::string errors;
    std::vector<std::string> texts;  // each file of the report
  };
  Files Report(const std::string& type, int window, int state, const std::string& name) {
    const std::string output = (out.path / (name + ".idf")).string();
    std::vector<std::string> args = {"-windowReport",         type,      "-WindowIDStart", std::to_string(window),
                                     "-WindowIDStop", std::to_string(window), "-Output",        output};
    if (state >= 0) args.insert(args.begin(), {"-ChromogenicStateIndex", std::to_string(state)});
    const auto run = Run(args);
    Files files{run.exitCode, run.errors, {}};
    const std::string base = output.substr(0, output.size() - 4);
    std::vector<std::string> paths = {output};
    if (type == "Energy Plus IDF") paths = {base + "_Spec.idf", base + "_Avg.idf"};
    if (type.find("BSDF") != std::string::npos) paths = {base + "_Bsdf.idf"};
    for (const std::string& path : paths) files.texts.push_back(std::filesystem::exists(path) ? Read(path) : "");
    return files;
  }
};

// The lines from the first that starts with head up to the first after it that starts with last.
std::vector<std::string> Block(const std::vector<std::string>& lines, const std::string& head,
                               const std::string& last) {
  std::vector<std::string> block;
  for (const std::string& line : lines) {
    if (block.empty() && line.rfind(head, 0) != 0) continue;
    block.push_back(line);
    if (block.size() > 1 && line.rfind(last, 0) == 0) break;
  }
  return block;
}

// What a report of a window says of one of its lites (0-based) on glazing system `system`,
// whose glasses' and gaps' objects an IDF file names by `own`: the Detailed report's row of the
// system and its layer and optical tables; the data file's lines of the lite; the IDF objects
// that name the system or its own layers and gas, with the window's ID left out of the names.
std::vector<std::string> LiteParts(const std::string& type, const std::string& text, int lite, int system,
                                   const std::regex& own) {
  const std::vector<std::string> lines = TextLines(text);
  std::vector<std::string> parts;
  if (type == "Detailed") {
    char row[16];
    std::snprintf(row, sizeof row, "%6d ", system);
    for (const std::string& line : lines)
      if (line.rfind(row, 0) == 0) {
        parts.push_back(line);
        break;
      }
    const std::string quoted = "Glazing System '" + std::to_string(system) + " ";
    for (const std::string& line : Block(lines, "Layer Data for " + quoted, "Inside")) parts.push_back(line);
    for (const std::string& line : Block(lines, "Optical Properties for " + quoted, "Tuv")) parts.push_back(line);
  } else if (type == "Energy Plus") {
    // A line starting "SystemN" is lite N's, and so are the lines that continue it: the layer
    // rows indented under it and the rows of its optical table.
    static const std::regex starts("^ ?System([0-9])"), continues("^( {10}|Tsol |Abs|Rf|Rb|Tvis )");
    int owner = 0;
    for (const std::string& line : lines) {
      std::smatch m;
      if (std::regex_search(line, m, starts))
        owner = std::stoi(m[1].str());
      else if (!std::regex_search(line, continues))
        owner = 0;
      if (owner == lite + 1) parts.push_back(line);
    }
  } else {
    static const std::regex window("Win_[0-9]+_");
    for (const idftest::IdfObject& o : idftest::ParseIdf(text).objects) {
      bool mine = false;
      std::string joined;
      for (const std::string& f : o.fields) {
        mine = mine || std::regex_search(f, own);
        joined += std::regex_replace(f, window, "Win_") + ",";
      }
      if (mine) parts.push_back(joined);
    }
  }
  return parts;
}

const idftest::IdfObject* Construction(const idftest::IdfFile& idf, int system) {
  const idftest::IdfObject* o = idf.Find("CONSTRUCTION", "GlzSys_" + std::to_string(system));
  return o && o->fields.size() > 2 ? o : nullptr;
}

}  // namespace

// A window with a chromogenic lite beside a plain lite, in every state and with the states
// numbered both ways: every report and export is written whole, the plain lite's part of it is
// the part of the window whose lites are both plain, and the chromogenic lite's part is the
// state's; none of them changes the library.
TEST_F(ChromogenicLiteBesidePlainLite, EveryReportHoldsBothLitesInEveryState) {
  const std::regex plainOwn("(^|_)Glz(Sys)?_" + std::to_string(kPlainSystem) + "(_|$)|^Glass_" +
                            std::to_string(kPlainGlass) + "_Layer|^Gap_1_W_0_0160$");
  const std::filesystem::path db = lib.dir.path / "lib.db";
  const std::initializer_list<const char*> tables = {"Window",    "GlzSysList", "FrameList",
                                                     "DividerList", "GlzSys",   "GlassList",
                                                     "GlzSysAngularData", "GlassListAngularData"};
  const std::vector<std::string> before = testing_support::StoredRows(db, tables);
  for (const std::string type : kTypes) {
    SCOPED_TRACE(type);
    const bool refused = type == "DOE-2";  // two lites
    const Files plain = Report(type, kAllPlain, -1, "plain" + std::to_string(type.size()));
    ASSERT_EQ(plain.exitCode, refused ? 2 : 0) << plain.errors;
    for (const MixedWindow& m : kMixedWindows) {
      SCOPED_TRACE(m.c.name);
      std::vector<std::size_t> wholeSizes;
      for (int state = m.c.firstState; state <= m.c.LastState(); ++state) {
        SCOPED_TRACE("state " + std::to_string(state));
        const Files files =
            Report(type, m.window, state, "w" + std::to_string(m.window) + "_" + std::to_string(state) + "_" +
                                              std::to_string(type.size()));
        if (refused) {
          EXPECT_EQ(files.exitCode, 2) << files.errors;
          EXPECT_NE(files.errors.find("DOE-2 data file available for Windows with one glazing system only"),
                    std::string::npos)
              << files.errors;
          continue;
        }
        ASSERT_EQ(files.exitCode, 0) << files.errors;
        for (std::size_t f = 0; f < files.texts.size(); ++f) {
          const std::string& text = files.texts[f];
          SCOPED_TRACE("file " + std::to_string(f));
          ASSERT_FALSE(text.empty());
          const bool idf = type.find("IDF") != std::string::npos;
          const idftest::IdfFile parsed = idf ? idftest::ParseIdf(text) : idftest::IdfFile{};
          EXPECT_TRUE(parsed.errors.empty());
          // Whole: as many lines (objects) in every state.
          const std::size_t size = idf ? parsed.objects.size() : TextLines(text).size();
          if (wholeSizes.size() <= f) wholeSizes.push_back(size);
          EXPECT_EQ(size, wholeSizes[f]);

          const std::vector<std::string> mine = LiteParts(type, text, m.PlainLite(), kPlainSystem, plainOwn);
          EXPECT_GE(mine.size(), 3u);
          EXPECT_EQ(mine, LiteParts(type, plain.texts[f], m.PlainLite(), kPlainSystem, plainOwn));

          // The chromogenic lite's part is the state's: its layer the state's glass.
          const std::string stateGlass = "EC state " + std::to_string(state);
          const auto chromicLite = [&](const char* column) {
            return Stored(std::string("SELECT ") + column + " FROM GlzSysList WHERE ParentID = " +
                          std::to_string(m.window) + " AND [Index] = " + std::to_string(m.chromicLite + 1) +
                          " AND ChromicsIndex = " + std::to_string(state));
          };
          if (type == "Detailed") {
            const std::string line =
                F3(chromicLite("SC")) + "  " + F3(chromicLite("SHGC")) + "  " + F3(chromicLite("Tvis"));
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
            EXPECT_NE(text.find(stateGlass), std::string::npos) << text;
          } else if (type == "Energy Plus") {
            const std::vector<std::string> lines = LiteParts(type, text, m.chromicLite, m.c.system, plainOwn);
            ASSERT_FALSE(lines.empty()) << text;
            const std::vector<double> v = Numbers(lines.front());
            ASSERT_EQ(v.size(), 8u) << lines.front();
            for (const auto& [k, column] : {std::pair{5, "SC"}, {6, "SHGC"}, {7, "Tvis"}})
              EXPECT_NEAR(v[static_cast<std::size_t>(k)], chromicLite(column), 5e-4) << column;
            std::string all;
            for (const std::string& line : lines) all += line + "\n";
            EXPECT_NE(all.find(stateGlass), std::string::npos) << all;
          } else if (type == "Energy Plus IDF") {
            const idftest::IdfObject* construction = Construction(parsed, m.c.system);
            ASSERT_NE(construction, nullptr) << text;
            EXPECT_EQ(construction->fields[2].rfind("Glass_" + std::to_string(m.c.StateGlass(state)) + "_Layer", 0), 0u)
                << construction->fields[2];
          } else {
            const double lambda0 = 3.14159265358979 * std::pow(std::sin(5.0 * 3.14159265358979 / 180.0), 2);
            EXPECT_NEAR(FirstTfSol(text, m.c.system) * lambda0, SystemValue(m.c, state, "Tsol"), 1e-3);
          }
          for (int other = m.c.firstState; other <= m.c.LastState(); ++other)
            if (other != state) {
              EXPECT_EQ(text.find("EC state " + std::to_string(other)), std::string::npos) << other;
              EXPECT_EQ(text.find("Glass_" + std::to_string(m.c.StateGlass(other)) + "_"), std::string::npos) << other;
            }
        }
      }
    }
  }
  EXPECT_EQ(testing_support::StoredRows(db, tables), before);
}
