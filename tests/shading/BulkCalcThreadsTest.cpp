// -calcGlz over a library of many kinds of glazing systems on one thread and on eight: single,
// double and triple glazing, a deflection run, an indoor venetian blind and a woven screen,
// electrochromic and thermochromic layers, and among them systems with a damaged and a missing
// record. Every stored number and every message of the eight-thread run is the one-thread run's,
// and a failing system never gets another system's numbers.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../glzsys/GlzSysCalcFixture.h"
#include "../support/ListCalcThreads.h"
#include "../support/ProgramRun.h"
#include "../support/ShadingLibraryRows.h"
#include "../support/StoredRows.h"
#include "base/BulkCalcPipeline.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysBulkCalc.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/bsdf/BsdfPathOptics.h"
#include "glzsys/optics/OpticsCache.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "shading/ShadingLayerCalc.h"
#include "shading/ShadingLayerRS.h"
#include "window/WindowServices.h"

using namespace glzsystest;
namespace fs = std::filesystem;

namespace {

constexpr int kSlat = 60, kFabric = 61, kBlind = 70, kWoven = 71;
constexpr int kThermo = 80;    // the thermochromic glass; its states are 81..85
constexpr int kNullTir = 36;   // a glass whose Tir holds no value
constexpr int kTinted = 37;    // flat spectra, darker than the clear one
constexpr int kBadSpectrum = 38;  // one spectral row holds a text
constexpr int kGone = 999;     // a glass that does not exist


class BulkCalcThreadsTest : public GlzSysCalcFixture {
 protected:
  BulkCalcThreadsTest() {
    lib.db.BeginTrans();
    testing_support::AddShadeMaterial(lib, kSlat, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
    testing_support::AddShadeMaterial(lib, kFabric, "Grey thread", 0.5f, 0.0f, 0.3f, 0.9f);
    testing_support::AddShadingLayer(lib, kBlind, "Blind 25 mm", SHADETYPE_VENETIAN_HORIZONTAL, kSlat);
    lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
            "E2, TiltChoice) VALUES (70, 25, 20, 45, 0, 5, 0, 0.9, 0.9, '45')");
    testing_support::AddShadingLayer(lib, kWoven, "Woven screen", SHADETYPE_WOVEN, kFabric);
    lib.Run("INSERT INTO WovenShades (ID, ThreadDiameter, ThreadSpacing, ShadeThickness, Tir, E1, E2) VALUES "
            "(71, 0.5, 1.5, 0.5, 0, 0.9, 0.9)");
    // A thermochromic product with five states, darker as it warms.
    AddFlatGlass(kThermo, "Thermochromic", 6.0f, 0.60f, 0.10f, 0.84f, 45);
    lib.Run("UPDATE GlazingProperties SET GlazingTypeID = 10 WHERE NFRC_ID = 80");
    for (int i = 1; i <= 5; ++i) {
      AddFlatGlass(kThermo + i, "Thermo state " + std::to_string(i), 6.0f, 0.60f - 0.08f * i, 0.10f, 0.84f, 45);
      AddChromogenicRow(100 + kThermo, i, 100 + kThermo + i, 10.0f * i);
    }
    AddFlatGlass(kNullTir, "Damaged", 3.0f, 0.80f, 0.08f, 0.84f, 45);
    AddFlatGlass(kTinted, "Tinted", 6.0f, 0.45f, 0.06f, 0.84f, 45);
    AddFlatGlass(kBadSpectrum, "Bad spectrum", 3.0f, 0.80f, 0.08f, 0.84f, 45);
    lib.Run("UPDATE SpectralData SET Rf = 'x' WHERE GlazingID = 138 AND WavelengthIndex = 20");
    lib.Run("UPDATE Glass SET Tir = NULL WHERE ID = 36");

    // Plain systems before, between and after the others, so that the failing ones sit in
    // the middle of the run with systems on both sides being calculated.
    int id = 200;
    const auto plainRun = [&](int count) {
      for (int i = 0; i < count; ++i, ++id) {
        const int layers = 1 + id % 3;
        AddSystem(id, "Plain " + std::to_string(id), layers);
        for (int k = 0; k < layers; ++k) AddLayer(id, k, k == 1 ? kTinted : kFlatClear3, false);
        for (int k = 0; k + 1 < layers; ++k) AddGap(id, k, k == 0 ? kAir : kArgon, 12.0f + 0.5f * (id % 5));
      }
    };
    plainRun(12);
    // The damaged record and the missing one, each between calculated systems.
    damaged_ = AddDouble(id++, "Damaged glass", kNullTir, 0);
    plainRun(3);
    missing_ = AddDouble(id++, "Missing glass", kGone, 0);
    plainRun(3);
    // Two systems share the glass with the damaged spectrum: each is refused on its own.
    badSpectrum_.push_back(AddDouble(id++, "Bad spectrum outdoors", kBadSpectrum, 0));
    plainRun(1);
    badSpectrum_.push_back(AddDouble(id++, "Bad spectrum too", kBadSpectrum, 0));
    noConditions_ = AddDouble(id++, "Missing conditions", kFlatClear3, 0);
    lib.Run("UPDATE GlzSys SET EnvConditions = 77 WHERE ID = " + std::to_string(noConditions_));
    plainRun(2);
    shaded_.push_back(id);
    AddShaded(id++, "Indoor blind", kBlind);
    plainRun(2);
    shaded_.push_back(id);
    AddShaded(id++, "Indoor woven screen", kWoven);
    plainRun(2);
    // Electrochromic (the library's product with three states and a switching row) and
    // thermochromic.
    chromogenic_.push_back(id);
    AddSystem(id, "Electrochromic", 2, kModelOptionChromogenic);
    AddLayer(id, 0, kChromic, false);
    AddLayer(id, 1, kFlatClear3, false);
    AddGap(id++, 0, kAir, 12.7f);
    plainRun(2);
    chromogenic_.push_back(id);
    AddSystem(id, "Thermochromic", 2, kModelOptionChromogenic);
    AddLayer(id, 0, kThermo, false);
    AddLayer(id, 1, kFlatClear3, false);
    AddGap(id++, 0, kAir, 12.7f);
    plainRun(12);
    last_ = id - 1;
    lib.db.CommitTrans();
  }

  int AddDouble(int id, const std::string& name, int outer, int options) {
    AddSystem(id, name, 2, options);
    AddLayer(id, 0, outer, false);
    AddLayer(id, 1, kFlatClear3, false);
    AddGap(id, 0, kAir, 12.7f);
    return id;
  }
  // Clear double glazing with the shading layer indoors behind 50 mm of air.
  void AddShaded(int id, const std::string& name, int shade) {
    AddSystem(id, name, 3);
    AddLayer(id, 0, kFlatClear3, false);
    AddLayer(id, 1, kFlatClear3, false);
    AddLayer(id, 2, shade, false, true);
    lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (" + std::to_string(id) +
            ", 3, " + std::to_string(shade) + ", 10, 10, 0, 0)");
    AddGap(id, 0, kAir, 12.7f);
    AddGap(id, 1, kAir, 50.0f);
  }

  using Run = testing_support::LibraryCopyRun;
  // Copies the library into a folder of its own and runs -calcGlz over it with the thread cap.
  Run CalcAll(int threads, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"-idStart", "200", "-idStop", std::to_string(last_)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-calcGlz", "-exit"});
    return testing_support::RunOnLibraryCopy(lib.dir.path / "lib.db", lib.dir.path / ("run-" + std::to_string(threads)),
                                             threads, args);
  }

  // Every row of the tables that hold results, as text, sorted.
  static std::vector<std::string> Rows(const fs::path& file) {
    return testing_support::StoredRows(file, {"GlzSys", "GlassList", "GapList", "ShadeList", "GlzsysAngularData",
                                              "Chromogenics", "GlzSysDeflectionResults"});
  }
  static std::string Value(const fs::path& file, const std::string& sql) {
    return testing_support::StoredValue(file, sql);
  }

  // The run's group commit, also made between two of its groups by a test.
  static void CommitGroup(CF5Database& library) {
    library.CommitTrans();
    library.BeginTrans();
  }
  // Runs sql through a connection of its own to the file (another program), outside the run's
  // transaction: the run's open group is committed first and a new one begun after.
  static void WriteFromOutside(CF5Database& library, const fs::path& file, const std::string& sql) {
    library.CommitTrans();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.string().c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
    library.BeginTrans();
  }
  struct GroupRun {
    fs::path file;
    int calculated = 0;
    std::vector<int> results;  // of the systems in the order written
    std::string messages;
  };
  // CalcGlzSysBulk over ids on a copy of the library named name (the main database for the
  // run), on threads threads, committing its groups as -calcGlz does. After each system,
  // written(library, copy, results so far) may write to the library between two groups.
  GroupRun CalcInGroups(const std::string& name, int threads, const std::vector<std::int32_t>& ids,
                        const std::function<void(CF5Database&, const fs::path&, const std::vector<int>&)>& written) {
    GroupRun run;
    run.file = lib.dir.path / (name + "-" + std::to_string(threads) + ".db");
    fs::copy_file(lib.dir.path / "lib.db", run.file, fs::copy_options::overwrite_existing);
    CF5Database library;
    library.fenrik::dao::DaoDatabase::Open(run.file.string());
    CF5Database& main = GetMainDatabase();
    const std::string mainPath = RunningProgram().m_strMainDatabasePath;
    SetMainDatabase(&library);
    RunningProgram().m_strMainDatabasePath = run.file.string();
    ClearOpticsCache();
    GlzSysBulkOptions options;
    options.threads = threads;
    options.commitGroup = [&library] { CommitGroup(library); };
    BeginCollectingMessages();
    library.BeginTrans();
    run.calculated = CalcGlzSysBulk(library, ids, options, {}, [&](std::int32_t, int result, int, const CGlzSysRS*) {
      run.results.push_back(result);
      if (written) written(library, run.file, run.results);
    });
    library.CommitTrans();
    run.messages = GetCollectedMessages();
    ShowCollectedMessages();
    SetMainDatabase(&main);
    RunningProgram().m_strMainDatabasePath = mainPath;
    library.Close();
    return run;
  }

  int damaged_ = 0, missing_ = 0, noConditions_ = 0, last_ = 0;
  std::vector<int> shaded_, chromogenic_, badSpectrum_;
};

TEST_F(BulkCalcThreadsTest, EightThreadsStoreWhatOneThreadStores) {
  const Run one = CalcAll(1);
  const Run eight = CalcAll(8);
  // The failing systems make both runs end with an error.
  EXPECT_EQ(one.exitCode, 2) << one.log;
  EXPECT_EQ(eight.exitCode, one.exitCode) << eight.log << eight.errors;
  // The same messages, each once and in the same order.
  EXPECT_EQ(eight.log, one.log);
  const std::vector<std::string> a = Rows(one.db), b = Rows(eight.db);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;

  // What the run did: the plain and shaded systems and the chromogenic states calculated, the
  // failing ones marked failed and left without results, their messages naming them.
  const auto u = [&](const Run& r, int id) {
    return Value(r.db, "SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id));
  };
  const auto status = [&](const Run& r, int id) {
    return std::stoll(Value(r.db, "SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)));
  };
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    for (int id = 200; id <= last_; ++id) {
      if (id == damaged_ || id == missing_ || id == noConditions_ || id == badSpectrum_[0] || id == badSpectrum_[1]) {
        EXPECT_TRUE(u(*r, id).empty()) << id << " holds " << u(*r, id);
        EXPECT_NE(status(*r, id) & kStatusOutOfDate, 0) << id;
      }
    }
    EXPECT_GT(std::stod(u(*r, 200)), 0.5);
    EXPECT_GT(std::stod(u(*r, last_)), 0.5);
    EXPECT_NE(r->log.find("Glazing system " + std::to_string(damaged_)), std::string::npos) << r->log;
    EXPECT_NE(r->log.find("Glazing system " + std::to_string(noConditions_) + " (Missing conditions) refers to the "
                          "environmental conditions 77"),
              std::string::npos)
        << r->log;
    EXPECT_NE(r->log.find(std::to_string(missing_)), std::string::npos) << r->log;
    // The damaged spectrum refuses both systems that use it, each with its message.
    std::size_t refusals = 0;
    for (std::size_t at = r->log.find("spectral row 20"); at != std::string::npos;
         at = r->log.find("spectral row 20", at + 1))
      ++refusals;
    EXPECT_EQ(refusals, 2u) << r->log;
    // The shaded systems and the chromogenic states have results of their own.
    for (const int id : chromogenic_)
      EXPECT_GE(std::stoll(Value(r->db, "SELECT COUNT(*) FROM GlzSys WHERE ChromicsIndex <> 0 AND UvalCenterWinter > 0 "
                                        "AND ID = " + std::to_string(id))),
                3)
          << id;
    const double blind = std::stod(Value(r->db, "SELECT SHGC FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                                                    std::to_string(shaded_[0])));
    const double woven = std::stod(Value(r->db, "SELECT SHGC FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                                                    std::to_string(shaded_[1])));
    EXPECT_GT(blind, 0.2);
    EXPECT_GT(woven, 0.2);
    EXPECT_NE(blind, woven);
  }
  // The messages come in the order of the systems.
  const std::size_t damagedAt = one.log.find("Glazing system " + std::to_string(damaged_));
  const std::size_t conditionsAt = one.log.find("Glazing system " + std::to_string(noConditions_));
  EXPECT_LT(damagedAt, conditionsAt);
}

TEST_F(BulkCalcThreadsTest, ShadedSystemsFarIntoALongRunAndAStrayShadeRowAsOnOneThread) {
  // Shaded systems well after the run's first seventy systems and as its last one, and a double
  // glazing with a shading layer's row past its layer count: on eight threads the shaded ones
  // are calculated whole with their shades and the other one is refused, as on one thread.
  int id = last_ + 1;
  const auto plainRun = [&](int count) {
    for (int i = 0; i < count; ++i, ++id) AddDouble(id, "More plain " + std::to_string(id), kFlatClear3, 0);
  };
  plainRun(70);
  const int farShaded = id;
  AddShaded(id++, "Far blind", kBlind);
  plainRun(1);
  const int stray = AddDouble(id++, "Stray shade row", kTinted, 0);
  AddLayer(stray, 2, kWoven, false, true);
  plainRun(40);
  const int lastShaded = id;
  AddShaded(id, "Last woven screen", kWoven);
  last_ = id;
  const Run one = CalcAll(1);
  const Run eight = CalcAll(8);
  EXPECT_EQ(eight.exitCode, one.exitCode) << eight.log << eight.errors;
  EXPECT_EQ(eight.log, one.log);
  const std::vector<std::string> a = Rows(one.db), b = Rows(eight.db);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
  const auto shgc = [&](int system) {
    const std::string text =
        Value(eight.db, "SELECT SHGC FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(system));
    EXPECT_FALSE(text.empty()) << system;
    return text.empty() ? 0.0 : std::stod(text);
  };
  // A clear double glazing's SHGC is far above what an indoor shade leaves of it.
  const double clear = shgc(farShaded - 1);
  EXPECT_GT(clear, 0.6);
  EXPECT_LT(shgc(farShaded), clear - 0.05);
  EXPECT_LT(shgc(lastShaded), clear - 0.05);
  // The row outside its layers is refused, as on one thread.
  EXPECT_NE(eight.log.find("Glazing system " + std::to_string(stray) + " (Stray shade row): the table GlassList holds"),
            std::string::npos)
      << eight.log;
  EXPECT_NE(std::stoll(Value(eight.db, "SELECT COUNT(*) FROM ShadeList WHERE ShadeTimestamp <> 0 AND ParentID = " +
                                           std::to_string(farShaded))),
            0);
}

TEST_F(BulkCalcThreadsTest, AngularRowsAndOneThreadAsBefore) {
  // The angular tables as well; and the cap of one thread calculates the systems one after the
  // other in ID order, as the run has always done: the messages come in that order.
  for (const int id : shaded_) lib.Run("DELETE FROM GlzSys WHERE ID = " + std::to_string(id));
  for (const int id : chromogenic_) lib.Run("DELETE FROM GlzSys WHERE ID = " + std::to_string(id));
  const Run one = CalcAll(1, {"-ang"});
  const Run eight = CalcAll(8, {"-ang"});
  EXPECT_EQ(eight.exitCode, one.exitCode) << eight.log << eight.errors;
  EXPECT_EQ(eight.log, one.log);
  EXPECT_EQ(Rows(eight.db), Rows(one.db));
  EXPECT_GT(std::stoll(Value(one.db, "SELECT COUNT(*) FROM GlzsysAngularData")), 20);
}

TEST_F(BulkCalcThreadsTest, AChosenChromogenicOutputStateAndPlainSystemsAfterChromogenicOnesAsOnOneThread) {
  // The workers build plain systems' models while the run's output state is set for them; a
  // chromogenic system between them is calculated with the state chosen. Plain systems right
  // after the chromogenic ones use the chromogenic glasses and the glass of the other states.
  lib.db.BeginTrans();
  const int electro = chromogenic_[0], thermo = chromogenic_[1];
  AddDouble(last_ + 1, "Plain on the thermochromic glass", kThermo, 0);
  AddDouble(last_ + 2, "Plain on a thermochromic state", kThermo + 2, 0);
  AddSystem(last_ + 3, "Electrochromic again", 2, kModelOptionChromogenic);
  AddLayer(last_ + 3, 0, kChromic, false);
  AddLayer(last_ + 3, 1, kFlatClear3, false);
  AddGap(last_ + 3, 0, kAir, 12.7f);
  AddDouble(last_ + 4, "Plain on the electrochromic glass", kChromic, 0);
  last_ += 4;
  lib.db.CommitTrans();
  for (const char* state : {"0", "2"}) {
    SCOPED_TRACE(std::string("output state ") + state);
    const Run one = CalcAll(1, {"-ChromogenicStateIndex", state});
    const Run eight = CalcAll(8, {"-ChromogenicStateIndex", state});
    EXPECT_EQ(eight.exitCode, one.exitCode) << eight.log << eight.errors;
    EXPECT_EQ(eight.log, one.log);
    EXPECT_EQ(Rows(eight.db), Rows(one.db));
    // The chromogenic systems' results are their states'.
    for (const int id : {electro, thermo, last_ - 1})
      EXPECT_GE(std::stoll(Value(eight.db, "SELECT COUNT(*) FROM GlzSys WHERE ChromicsIndex <> 0 AND "
                                           "UvalCenterWinter > 0 AND ID = " + std::to_string(id))),
                3)
          << id;
    for (const int id : {last_ - 3, last_ - 2, last_}) {
      const std::string u =
          Value(eight.db, "SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id));
      EXPECT_GT(u.empty() ? 0.0 : std::stod(u), 0.5) << id << " holds '" << u << "'\n" << eight.log;
    }
  }
}

TEST_F(BulkCalcThreadsTest, ARangeFromBelowZeroCalculatesWhatOneThreadCalculates) {
  // The rows of IDs up to 0 (the library's default system) are not systems to calculate: eight
  // threads visit the systems that one thread visits, and say nothing of the others.
  for (const int id : shaded_) lib.Run("DELETE FROM GlzSys WHERE ID = " + std::to_string(id));
  for (const int id : chromogenic_) lib.Run("DELETE FROM GlzSys WHERE ID = " + std::to_string(id));
  ASSERT_EQ(lib.Count("SELECT COUNT(*) FROM GlzSys WHERE ID = -1"), 1);
  const Run one = CalcAll(1, {"-idStart", "-5"});
  const Run eight = CalcAll(8, {"-idStart", "-5"});
  EXPECT_EQ(eight.exitCode, one.exitCode) << eight.log << eight.errors;
  EXPECT_EQ(eight.log, one.log);
  EXPECT_EQ(one.log.find("Glazing system -1"), std::string::npos) << one.log;
  EXPECT_EQ(Rows(eight.db), Rows(one.db));
}

TEST_F(BulkCalcThreadsTest, ShadeRowsWrittenBetweenCommitGroupsAreCalculatedAsShaded) {
  // A run of more than two blocks of systems, in an order that is not their IDs' and with IDs
  // far apart among them. Between two of the run's commit groups, a layer row turns a system
  // still ahead into a shaded one: once written by another connection to the file (its shade
  // flag set), once through the run's own connection (its shade row moved from state 5 to the
  // base state). Both are calculated with their shades on eight threads, as on one thread.
  lib.db.BeginTrans();
  int id = last_ + 1;
  std::vector<std::int32_t> more;
  for (int i = 0; i < 130; ++i, ++id) more.push_back(AddDouble(id, "More plain " + std::to_string(id), kFlatClear3, 0));
  for (const int far : {5000, 5001}) more.insert(more.begin() + 10 + (far - 5000), AddDouble(far, "Far", kTinted, 0));
  const int flagged = id++, moved = id++;
  AddShaded(flagged, "Blind flagged later", kBlind);
  lib.Run("UPDATE GlassList SET ShadeFlag = 0 WHERE ParentID = " + std::to_string(flagged) + " AND [Index] = 3");
  AddShaded(moved, "Screen moved to the base state later", kWoven);
  lib.Run("UPDATE GlassList SET ChromicsIndex = 5 WHERE ParentID = " + std::to_string(moved) + " AND [Index] = 3");
  lib.db.CommitTrans();
  // The fixture's systems last ID first, then the new ones with the two systems well ahead of
  // the writes that change them (further than the run reads ahead) and within the systems
  // whose layers it asks at once.
  std::vector<std::int32_t> ids;
  for (int system = last_; system >= 200; --system) ids.push_back(system);
  const std::size_t start = ids.size();
  std::reverse(more.begin(), more.end());
  more.insert(more.begin() + 40, flagged);
  more.insert(more.begin() + 100, moved);
  ids.insert(ids.end(), more.begin(), more.end());
  const std::size_t flagAfter = start + 20, moveAfter = start + 80;

  fenrik::shading::RegisterShadingLayerSource();
  RegisterBsdfPathOpticalCalcs();
  const auto calc = [&](int threads) {
    const GroupRun run = CalcInGroups("between", threads, ids, [&](CF5Database& library, const fs::path& file,
                                                                   const std::vector<int>& results) {
      if (results.size() == flagAfter) {
        WriteFromOutside(library, file,
                         "UPDATE GlassList SET ShadeFlag = 1 WHERE ParentID = " + std::to_string(flagged) +
                             " AND \"Index\" = 3");
      } else if (results.size() == moveAfter) {
        CGlassListRS layers(&library);
        OpenWhere(layers, "ParentID=" + std::to_string(moved));
        ASSERT_TRUE(layers.FindFirstEqual({{"Index", 3}, {"ChromicsIndex", 5}}));
        layers.Edit();
        layers.m_ChromicsIndex = 0;
        layers.Update();
        layers.Close();
        CommitGroup(library);
      }
    });
    EXPECT_EQ(run.results.size(), ids.size());
    return std::make_tuple(run.file, run.calculated, run.messages);
  };
  const auto [oneDb, oneCount, oneMessages] = calc(1);
  // Two threads read fewer systems ahead than lie between a write and the system it changes, so
  // that the changed systems are read after the write; eight read further ahead, so that they
  // are read before it as well.
  std::vector<std::tuple<fs::path, int, std::string>> runs;
  for (const int threads : {2, 8}) runs.push_back(calc(threads));
  const auto positionOf = [&ids](int system) {
    return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), system) - ids.begin());
  };
  ASSERT_LT(BulkCalcReadAhead(2), positionOf(flagged) - flagAfter);
  ASSERT_LT(BulkCalcReadAhead(2), positionOf(moved) - moveAfter);
  SetShadingLayerLookup(nullptr);
  SetShadingLayerPreparer(nullptr);
  SetBsdfPathOpticalCalcs(nullptr);

  for (const auto& [manyDb, manyCount, manyMessages] : runs) {
    SCOPED_TRACE(manyDb.filename().string());
    EXPECT_EQ(manyCount, oneCount);
    EXPECT_EQ(manyMessages, oneMessages);
    EXPECT_EQ(Rows(manyDb), Rows(oneDb));
    const auto shgc = [&, &db = manyDb, &messages = manyMessages](int system) {
      const std::string text = Value(db, "SELECT SHGC FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(system));
      EXPECT_FALSE(text.empty()) << system << "\n" << messages;
      return text.empty() ? 0.0 : std::stod(text);
    };
    // A clear double glazing's SHGC is far above what an indoor shade leaves of it.
    const double clear = shgc(last_ + 1);
    EXPECT_GT(clear, 0.6);
    for (const int system : {flagged, moved}) {
      EXPECT_LT(shgc(system), clear - 0.05) << system;
      EXPECT_NE(std::stoll(Value(manyDb, "SELECT COUNT(*) FROM ShadeList WHERE ShadeTimestamp <> 0 AND ParentID = " +
                                             std::to_string(system))),
                0)
          << system;
    }
  }
}

TEST_F(BulkCalcThreadsTest, ConditionsChangedBetweenCommitGroupsAreReadAsChanged) {
  // 100 double glazings on the fixture's conditions, which every thread keeps once checked.
  // Between two of the run's commit groups the winter outdoor row changes: once by another
  // connection to the file (20 K warmer), once through the run's own connection (a negative
  // wind speed, which the check refuses). The systems read after each change are calculated
  // with it, on one thread and on two; those read before it keep what they were read with.
  // Every seventh system has conditions of its own whose winter outdoor row is damaged from the
  // start (a negative solar flux): each of those is refused, whatever the others' rows hold.
  lib.db.BeginTrans();
  lib.Run("INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside) "
          "VALUES (6, 'Damaged from the start', 0, " + std::to_string(kEnvTimestamp) + ", 0, 0, 0, 0)");
  for (const char* row : {"1, 21, 0, 0, 1", "2, -18, 5.5, -3, 0", "3, 24, 0, 0, 1", "4, 32, 2.75, 783, 0"})
    lib.Run(std::string("INSERT INTO Conditions (ParentID, Index, T, AirSpeed, RadiationFlux, ConvectionModel, AirDirection, "
                        "Trad, Erad, hc, hr, RadiationModel, Status, Timestamp) VALUES (6, ") + row +
            ", 0, 0, 1, 0, 0, 0, 0, 0)");
  std::vector<std::int32_t> ids;
  const auto damaged = [](std::size_t k) { return k % 7 == 5; };
  for (int i = 0, id = last_ + 1; i < 100; ++i, ++id) {
    ids.push_back(AddDouble(id, "Shared conditions", kFlatClear3, 0));
    if (damaged(static_cast<std::size_t>(i))) lib.Run("UPDATE GlzSys SET EnvConditions = 6 WHERE ID = " + std::to_string(id));
  }
  lib.db.CommitTrans();
  const std::size_t warmAfter = 20, refuseAfter = 60;
  const auto calc = [&](int threads) {
    GroupRun run = CalcInGroups("conditions", threads, ids, [&](CF5Database& library, const fs::path& file,
                                                                const std::vector<int>& results) {
      if (results.size() == warmAfter) {
        WriteFromOutside(library, file,
                         "UPDATE Conditions SET T = 2, Trad = 2 WHERE ParentID = " + std::to_string(kEnv) +
                             " AND \"Index\" = 2");
      } else if (results.size() == refuseAfter) {
        library.Execute("UPDATE Conditions SET AirSpeed = -1 WHERE ParentID = " + std::to_string(kEnv) + " AND [Index] = 2",
                        fenrik::dao::dbFailOnError);
        CommitGroup(library);
      }
    });
    std::vector<double> u;
    for (const std::int32_t system : ids) {
      const std::string text = Value(run.file, "SELECT UvalCenterWinter FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                                                   std::to_string(system));
      u.push_back(text.empty() ? 0.0 : std::stod(text));
    }
    return std::make_pair(run, u);
  };
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const auto [run, u] = calc(threads);
    ASSERT_EQ(run.results.size(), ids.size());
    // The records read before a change may have been read before it was made.
    const std::size_t ahead = threads > 1 ? BulkCalcReadAhead(threads) : 0;
    ASSERT_LT(warmAfter + ahead + 1, refuseAfter);
    const double cold = u[0], warm = u[refuseAfter - 1];
    // 20 K warmer outdoors, a double glazing's U-factor rises by a few hundredths: its panes and
    // gas are warmer, and the gas conducts and the panes radiate more at a higher temperature.
    EXPECT_GT(cold, 2.0);
    EXPECT_GT(warm, cold + 0.01);
    ASSERT_FALSE(damaged(0) || damaged(refuseAfter - 1));
    for (std::size_t k = 0; k < ids.size(); ++k) {
      SCOPED_TRACE("system " + std::to_string(ids[k]));
      if (damaged(k)) {
        EXPECT_NE(run.results[k], 0);
        EXPECT_EQ(u[k], 0.0);
        EXPECT_NE(run.messages.find("Glazing system " + std::to_string(ids[k]) +
                                    " (Shared conditions), environmental conditions 6 (Damaged from the start)"),
                  std::string::npos);
      } else if (k < warmAfter) {
        EXPECT_EQ(run.results[k], 0);
        EXPECT_EQ(u[k], cold);
      } else if (k > warmAfter + ahead && k < refuseAfter) {
        EXPECT_EQ(run.results[k], 0);
        EXPECT_EQ(u[k], warm);
      } else if (k > refuseAfter + ahead) {
        EXPECT_NE(run.results[k], 0);
      }
    }
    EXPECT_NE(run.messages.find("Glazing system " + std::to_string(ids.back()) +
                                " (Shared conditions), environmental conditions"),
              std::string::npos)
        << run.messages;
    EXPECT_NE(run.messages.find("the air speed is -1 m/s; it must be between 0 and 1000 m/s."),
              std::string::npos)
        << run.messages;
    EXPECT_NE(run.messages.find("the direct solar radiation is -3 W/m2; it must be between 0 and 100000 W/m2."),
              std::string::npos)
        << run.messages;
  }
}

// The files of a run's folder by name, with their bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST_F(BulkCalcThreadsTest, ResultsFilesOfEightThreadsAreOneThreadsByteForByte) {
  // Systems of one name append their blocks to one results file, in the run's order: plain ones
  // on workers, one that fails before the engine and those read again after it in their turn,
  // a shaded one and a chromogenic one calculated whole, and one with a single layer.
  lib.db.BeginTrans();
  int id = last_ + 1;
  const auto plain = [&](const std::string& name, int outer) { return AddDouble(id++, name, outer, 0); };
  plain("Shared", kFlatClear3);
  plain("Shared", kTinted);
  plain("Shared", kNullTir);  // refused: its row is marked, the systems after it are read again
  plain("Shared", kFlatClear3);
  AddShaded(id++, "Shared", kBlind);
  plain("Shared", kTinted);
  AddSystem(id, "Shared", 2, kModelOptionChromogenic);
  AddLayer(id, 0, kChromic, false);
  AddLayer(id, 1, kFlatClear3, false);
  AddGap(id++, 0, kAir, 12.7f);
  AddSystem(id, "Shared", 1);
  AddLayer(id++, 0, kTinted, false);
  plain("Shared", kFlatClear3);
  plain("Shared", kBadSpectrum);  // refused as well
  plain("Shared", kTinted);
  last_ = id - 1;
  lib.db.CommitTrans();

  const Run one = CalcAll(1);
  const Run eight = CalcAll(8);
  EXPECT_EQ(eight.log, one.log);
  const auto a = FilesIn(one.db.parent_path() / "BSDFs"), b = FilesIn(eight.db.parent_path() / "BSDFs");
  ASSERT_TRUE(a.count("Shared.csv")) << one.log;
  // One block for each system of the name that was calculated: the six plain ones not refused,
  // the shaded, chromogenic and single-layer ones.
  const std::string& shared = a.at("Shared.csv");
  std::size_t blocks = 0;
  for (std::size_t at = shared.find("Identifying Information"); at != std::string::npos;
       at = shared.find("Identifying Information", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 9u) << shared;
  ASSERT_EQ(b.size(), a.size());
  for (const auto& [name, bytes] : a) {
    ASSERT_TRUE(b.count(name)) << name;
    EXPECT_EQ(b.at(name), bytes) << name;
  }
}


TEST_F(BulkCalcThreadsTest, AShadeRefusedAtSeveralWavelengthsFailsAtTheFirstAsOnOneThread) {
  // Slats whose measured front reflectance exceeds 1 at three places of their spectrum: the
  // blind's calculation refuses each of those wavelengths. Two systems with that blind among
  // calculated ones, shaded and plain: on eight threads each fails at its first refused
  // wavelength with that message alone and keeps no results, as on one thread.
  constexpr int kBadSlat = 62, kBadBlind = 72;
  lib.db.BeginTrans();
  testing_support::AddShadeMaterial(lib, kBadSlat, "Measured slat", 0.2f, 0.0f, 0.7f, 0.9f);
  lib.Run("UPDATE ShadeMaterial SET SpectralData = 1 WHERE ID = 62");
  lib.Run("INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, TIR, "
          "ef, eb, KORV_Checksum, GlazingTypeID) VALUES (162, 'slat.dat', 'Measured slat', 62, 0.2, 160, 0, 0.9, "
          "0.9, 0, 2)");
  const std::vector<int> refused = {12, 13, 30};
  for (int k = 1; k <= 45; ++k) {
    const bool over = std::find(refused.begin(), refused.end(), k) != refused.end();
    char sql[400];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, "
                  "Tb) VALUES (162, %d, 1, %.9g, 0, 0, %.9g, %.9g, 0)",
                  k, 0.3 + 0.05 * (k - 1), over ? 1.2 : 0.6 + 0.004 * k, 0.65 - 0.002 * k);
    lib.Run(sql);
  }
  testing_support::AddShadingLayer(lib, kBadBlind, "Measured blind", SHADETYPE_VENETIAN_HORIZONTAL, kBadSlat);
  lib.Run("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, "
          "E2, TiltChoice) VALUES (72, 16, 12, 30, 0, 4, 0, 0.9, 0.9, '30')");
  const int first = last_ + 1, second = last_ + 3;
  AddShaded(first, "Measured blind", kBadBlind);
  AddShaded(last_ + 2, "Blind between", kBlind);
  AddShaded(second, "Measured blind again", kBadBlind);
  AddDouble(last_ + 4, "Plain after", kTinted, 0);
  last_ += 4;
  lib.db.CommitTrans();

  const Run one = CalcAll(1, {"-idStart", std::to_string(last_ - 10)});
  const Run eight = CalcAll(8, {"-idStart", std::to_string(last_ - 10)});
  EXPECT_EQ(one.exitCode, 2) << one.log;
  EXPECT_EQ(eight.exitCode, one.exitCode) << eight.log << eight.errors;
  EXPECT_EQ(eight.log, one.log);
  const std::vector<std::string> a = Rows(one.db), b = Rows(eight.db);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i], a[i]) << i;
  const auto count = [](const std::string& log, const std::string& part) {
    int n = 0;
    for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
    return n;
  };
  for (const Run* r : {&one, &eight}) {
    SCOPED_TRACE(r == &one ? "one thread" : "eight threads");
    // Each failing system says so once, at the first refused wavelength (0.850) and no other.
    EXPECT_EQ(count(r->log, "Wavelength = 0.850"), 2) << r->log;
    EXPECT_EQ(count(r->log, "All slat properties"), 2) << r->log;
    EXPECT_EQ(count(r->log, "Wavelength = 0.900"), 0) << r->log;
    EXPECT_EQ(count(r->log, "Wavelength = 1.750"), 0) << r->log;
    for (const int id : {first, second}) {
      EXPECT_TRUE(Value(r->db, "SELECT SHGC FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)).empty())
          << id;
      EXPECT_NE(std::stoll(Value(r->db, "SELECT Status FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                                            std::to_string(id))) &
                    kStatusOutOfDate,
                0)
          << id;
    }
    for (const int id : {first + 1, last_})
      EXPECT_GT(std::stod(Value(r->db, "SELECT SHGC FROM GlzSys WHERE ChromicsIndex = 0 AND ID = " +
                                           std::to_string(id))),
                0.2)
          << id << "\n" << r->log;
  }
}

TEST_F(BulkCalcThreadsTest, TheListsBulkCalculationOnEightThreadsStoresWhatOneThreadStores) {
  // The list's Calc of all records, in this process: one thread calculates record by record,
  // each in its own transaction; eight threads take the bulk calculation. The same rows, the
  // same counts, the same failures marked.
  fenrik::shading::RegisterShadingLayerSource();
  RegisterBsdfPathOpticalCalcs();
  RegisterListCalcServices();
  const fs::path copy = lib.dir.path / "copy.db";
  std::vector<std::int32_t> ids;
  for (int id = 200; id <= last_; ++id) ids.push_back(id);
  const auto [one, eight] = testing_support::ListCalcOnOneAndEightThreads(lib.dir.path / "lib.db", copy, kLibGlzSys,
                                                                          ids, [] { ClearOpticsCache(); });
  SetShadingLayerLookup(nullptr);
  SetShadingLayerPreparer(nullptr);
  SetBsdfPathOpticalCalcs(nullptr);

  EXPECT_EQ(eight.first.calculated, one.first.calculated);
  EXPECT_EQ(eight.first.failed, one.first.failed);
  EXPECT_EQ(one.first.failed, 5);
  EXPECT_EQ(eight.second, one.second);
  EXPECT_EQ(Rows(copy), Rows(lib.dir.path / "lib.db"));
}

}  // namespace
