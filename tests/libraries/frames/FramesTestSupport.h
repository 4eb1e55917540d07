/*
 * Lets frame and divider record code run on a temporary database and on models held in memory.
 * Models() maps a path to a FakeModel, and InstallFakeKalde registers two callbacks that look the
 * path up there when called: one wraps a copy of the model in a FakeDocument, the other hands out
 * a temperature profile. LibraryFixture::SetUp points the process-wide state, such as the main
 * database, settings and preferences, at fresh objects, and TearDown detaches the callbacks and
 * the database before deleting the folder. SetUp empties the model map, so a test or derived
 * fixture has to add its models afterwards.
 */
#pragma once
// Shared pieces of the frame, divider, environmental-conditions and deflection tests: a blank
// library database as the main database in a temporary folder, a settings store of its own, a
// scripted user interface, and in-memory KALDE models served through the document and tag-list
// seams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunningProgram.h"
#include "base/Preferences.h"
#include "base/ScriptedUserInterface.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "kalde/KaldeDocument.h"
#include "kalde/TagList.h"
#include "libraries/FrameCalcServices.h"

namespace framestest {

// A negative U-factor or length stands for "not available"; FakeDocument gives the same -1 for a
// tag it does not know.
struct FakeTag {
  float ufactor = -1.0f;
  std::array<float, 6> lengths{-1, -1, -1, -1, -1, -1};  // mm, by length kind
  // Index into lengths that is used when the caller passes a negative kind.
  int ownKind = 0;
};

struct FakeGlazing : IKaldeGlazingSystem {
  float ucenter = 0.0f, thickness = 0.0f;
  FakeGlazing(float u, float t) : ucenter(u), thickness(t) {}
  float GetUcenter() const override { return ucenter; }
  float GetTotalThickness() const override { return thickness; }
};

// One model file's contents.
struct FakeModel {
  bool geometry = true;
  int results = 1;
  std::map<std::string, FakeTag> tags;
  std::map<int, FakeGlazing> glazings;  // by index
  std::string comment;
  std::string crossSection = "Sill";
  std::vector<CTagNodeList> profile1;                // the U-factor simulation
  // Unset makes the reader refuse simulation 2, while an empty vector counts as a simulation that
  // is present but has no tags.
  std::optional<std::vector<CTagNodeList>> profile2;  // the condensation simulation
};

// The models, by the path the program asks for.
inline std::map<std::string, FakeModel>& Models() {
  static std::map<std::string, FakeModel> models;
  return models;
}
inline int& DocumentOpens() {
  static int n = 0;
  return n;
}

class FakeDocument : public IKaldeDocument {
 public:
  // Holds its own copy, so later edits to Models() do not reach a document that is already open.
  explicit FakeDocument(FakeModel model) : m(std::move(model)) {}
  void DeleteContents() override { m = FakeModel{}; }
  bool HasGeometry() const override { return m.geometry; }
  int GetResultsStatus() const override { return m.results; }
  void ResetLookupFlag(int flag) override { lookupFlag = flag; }
  float GetTagUFactor(const std::string& tag, int) override {
    const auto it = m.tags.find(tag);
    return it == m.tags.end() ? -1.0f : it->second.ufactor;
  }
  float GetTagLength(const std::string& tag, int kind) override {
    const auto it = m.tags.find(tag);
    if (it == m.tags.end()) return -1.0f;
    // With lengths {55, 60, ...} and ownKind 1, kind -1 gives 60 and kind 0 gives 55. The kind
    // must stay below 6, the size of the array.
    return it->second.lengths[static_cast<size_t>(kind < 0 ? it->second.ownKind : kind)];
  }
  const IKaldeGlazingSystem* FindGlazingSystem(int index) const override {
    const auto it = m.glazings.find(index);
    // The pointer leads into this document's own map, so it is valid only until DeleteContents or
    // the end of the document.
    return it == m.glazings.end() ? nullptr : &it->second;
  }
  std::string GetComment() const override { return m.comment; }
  std::string GetCrossSectionType() const override { return m.crossSection; }

  FakeModel m;
  int lookupFlag = -7;
};

inline CTagNodeList Tag(const std::string& name, const std::vector<std::array<float, 3>>& xyT) {
  CTagNodeList tag(name, {});
  std::int16_t n = 1;
  // Braced initialisers are evaluated left to right, so n has already advanced when the second
  // number is formed: the first node gets 1 and 20, the second 2 and 30.
  for (const auto& p : xyT) tag.AddNode(CTagData{n++, static_cast<std::int16_t>(n * 10), p[0], p[1], p[2]});
  return tag;
}

inline void InstallFakeKalde() {
  SetKaldeDocumentFactory([](const std::filesystem::path& path) -> std::unique_ptr<IKaldeDocument> {
    // Counted before the lookup, so attempts on unknown paths count as well.
    ++DocumentOpens();
    const auto it = Models().find(path.string());
    if (it == Models().end()) return nullptr;
    return std::make_unique<FakeDocument>(it->second);
  });
  CTagList::SetReader([](const std::filesystem::path& path, int which, std::vector<CTagNodeList>& tags) {
    const auto it = Models().find(path.string());
    if (it == Models().end()) return false;
    const FakeModel& m = it->second;
    // Selector 2 insists on profile2 and fails without it; -1 prefers profile2 and falls back to
    // profile1; other values get profile1.
    if (which == 2 || (which == -1 && m.profile2)) {
      if (!m.profile2) return false;
      tags = *m.profile2;
      return true;
    }
    tags = m.profile1;
    return true;
  });
}

// A blank database at version 59 as the main database, a fresh settings store and preferences,
// a scripted user interface and the fake model reader.
struct LibraryFixture : ::testing::Test {
  std::filesystem::path dir;
  std::filesystem::path dbFile;
  CF5Database db;
  ScriptedUserInterface ui;
  std::unique_ptr<ScopedUserInterface> scopedUi;

  void SetUp() override {
    static int counter = 0;
    // Process number plus counter keep the folders apart, both between tests of one run and
    // between runs side by side.
    dir = std::filesystem::temp_directory_path() /
          ("fenrik-frames-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir / "Debug");
    dbFile = dir / "w.mdb";
    fenrik::database::CreateBlankDatabase(dbFile, false);
    db.Open(dbFile.string());
    SetMainDatabase(&db);
    RunningProgram().m_strMainDatabasePath = dbFile.string();
    RunningProgram().m_strDebugFolder = (dir / "Debug").string() + "/";
    RunningProgram().m_IniFile.Load((dir / "f7.ini").string());
    thePreferences = CPreferences{};
    scopedUi = std::make_unique<ScopedUserInterface>(ui);
    Models().clear();
    DocumentOpens() = 0;
    InstallFakeKalde();
    GetFrameCalcServices() = FrameCalcServices{};
  }
  void TearDown() override {
    // A test may have installed a callback that captures its local variables, which are gone by
    // now, so the services are reset before anything else.
    GetFrameCalcServices() = FrameCalcServices{};
    SetKaldeDocumentFactory(nullptr);
    CTagList::SetReader(nullptr);
    scopedUi.reset();
    db.Close();
    SetMainDatabase(nullptr);
    std::error_code ec;
    // The error_code overload keeps a failed deletion from throwing out of TearDown.
    std::filesystem::remove_all(dir, ec);
  }

  // Message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& call : ui.CallsOf("MessageBox")) texts.push_back(call.text);
    return texts;
  }

  void Exec(const std::string& sql) { db.Execute(sql, fenrik::dao::dbFailOnError); }
};

}  // namespace framestest
