// New, Copy and Delete that the database refuses, pressed in the editors of the main window: on
// a library opened read-only, and on a writable library whose table rule refuses the insert or
// the delete (of the record's own row or of a row that belongs to it). The program goes on, says
// what was refused and why, the editor shows the record it showed, and the library holds every
// row it held, byte for byte where the file cannot be written.
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "EditorTestSupport.h"
#include "SqliteDump.h"
#include "app/F5App.h"
#include "libraries/ui/FrameEdit.h"
#include "libraries/ui/GapEdit.h"
#include "glzsys_editor/ui/GlzSysEdit.h"

namespace {

using editors_test::MainWindowTest;

// Every row of every table of a library file, as text, sorted.
std::vector<std::string> FileDump(const std::filesystem::path& file) { return testing_support::SqliteDump(file); }

std::string Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RunSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

class RefusedCommandTest : public MainWindowTest {};

struct RefusedCommand {
  const char* what;
  int library;
  std::int32_t id;      // the record shown when the button is pressed
  const char* button;   // "&New", "&Copy" or "&Delete"
  const char* rule;     // a table rule that refuses the write; null: the library is opened read-only
  const char* because;  // what the message must say about why
  std::int32_t copyTo = 9000;  // the ID a Copy is given
  bool overwrite = false;      // and whether it replaces the record of that ID
};

}  // namespace

TEST_F(RefusedCommandTest, ACommandTheDatabaseRefusesChangesNothingAndTheProgramGoesOn) {
  const RefusedCommand cases[] = {
      {"New frame, read-only library", kLibFrame, 7, "&New", nullptr, "read-only"},
      {"Copy of a frame, read-only library", kLibFrame, 7, "&Copy", nullptr, "read-only"},
      {"Delete of a gap, read-only library", kLibGap, 104, "&Delete", nullptr, "read-only"},
      {"New frame refused by the frame table's rule", kLibFrame, 7, "&New",
       "CREATE TRIGGER refuse BEFORE INSERT ON frame BEGIN SELECT RAISE(ABORT, 'no new frames here'); END",
       "no new frames here"},
      // The gap's own row is written before its mixture rows: it must go back with them.
      {"Copy of a mixture whose component rows are refused", kLibGap, 104, "&Copy",
       "CREATE TRIGGER refuse BEFORE INSERT ON GapMixtures BEGIN SELECT RAISE(ABORT, 'mixtures are fixed'); END",
       "mixtures are fixed"},
      // The gap's own row is deleted before its mixture rows: it must come back.
      {"Delete of a mixture whose component rows are kept by a rule", kLibGap, 104, "&Delete",
       "CREATE TRIGGER refuse BEFORE DELETE ON GapMixtures BEGIN SELECT RAISE(ABORT, 'mixtures are kept'); END",
       "mixtures are kept"},
      // The glazing system's own row goes before its layer rows: it must come back with them.
      {"Delete of a glazing system whose layer rows are kept by a rule", kLibGlzSys, 3, "&Delete",
       "CREATE TRIGGER refuse BEFORE DELETE ON GlassList BEGIN SELECT RAISE(ABORT, 'layers are kept'); END",
       "layers are kept"},
      // The replaced system's layer rows are deleted before the copy's are written: they must stay.
      {"Copy of a glazing system over another whose layer rows are kept by a rule", kLibGlzSys, 3, "&Copy",
       "CREATE TRIGGER refuse BEFORE DELETE ON GlassList BEGIN SELECT RAISE(ABORT, 'layers are kept'); END",
       "layers are kept", 2, true},
  };
  for (const RefusedCommand& c : cases) {
    SCOPED_TRACE(c.what);
    ui.calls.clear();
    ui.yesNoAnswers.clear();
    CF5Database& db = GetMainDatabase();
    db.Close();
    RunSql(fixture.file, "DROP TRIGGER IF EXISTS refuse; UPDATE gap SET Status = 0 WHERE ID = 104; "
                        "INSERT OR IGNORE INTO frame (ID, Name, Uval, U_edge, Pfd, Abs, Source, Type, Status) "
                        "VALUES (7, 'Wood', 2.3, 2.0, 50, 0.3, 0, 0, 0);");
    if (c.rule) RunSql(fixture.file, c.rule);
    db.Open(1, fixture.file.string(), false, c.rule == nullptr, "");
    const std::string bytes = Bytes(fixture.file);
    std::vector<std::string> before;
    {
      auto frame = Start();
      CF5DaoRecordView* editor =
          c.library == kLibGap      ? static_cast<CF5DaoRecordView*>(OpenRecord<CGapEdit>(*frame, c.library, c.id))
          : c.library == kLibGlzSys ? static_cast<CF5DaoRecordView*>(OpenRecord<CGlzSysEdit>(*frame, c.library, c.id))
                                    : OpenRecord<CFrameEdit>(*frame, c.library, c.id);
      ASSERT_NE(editor, nullptr);
      ASSERT_EQ(ShownID(editor), c.id);
      // A read-only library has been said to be so as its editor opened.
      if (!c.rule) EXPECT_NE(LastMessage().find("is read-only"), std::string::npos) << LastMessage();
      ui.calls.clear();
      // The library as the user met it in the editor (a writable one lists its gaps' properties).
      before = FileDump(fixture.file);
      const std::int32_t proposed = 9000;
      if (std::string(c.button) == "&Delete") ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
      else if (c.rule) AcceptNewId(c.copyTo == 9000 ? proposed : c.copyTo, c.overwrite);
      Click(editor, c.button);
      QApplication::processEvents();

      ASSERT_EQ(Messages().size(), 1u) << LastMessage();
      EXPECT_NE(LastMessage().find(c.because), std::string::npos) << LastMessage();
      EXPECT_EQ(frame->ActiveView(), editor);
      EXPECT_EQ(ShownID(editor), c.id);
      EXPECT_EQ(editor->m_pSet->GetID(), c.id);
      // The editor goes on working: the list of its library opens.
      Click(editor, "&List");
      EXPECT_NE(frame->ActiveListView(), nullptr);
    }
    db.Close();
    const std::vector<std::string> after = FileDump(fixture.file);
    EXPECT_EQ(after, before);
    if (!c.rule) EXPECT_TRUE(Bytes(fixture.file) == bytes) << "the read-only file was written";
    RunSql(fixture.file, "DROP TRIGGER IF EXISTS refuse;");
    db.Open(1, fixture.file.string(), false, false, "");
  }
}

#ifdef EXAMPLE_LIBRARY
// A copy of the example library, with the model files beside it.
class ExampleLibraryTest : public MainWindowTest {
 protected:
  std::filesystem::path Library() {
    CF5Database& db = GetMainDatabase();
    if (db.IsOpen()) db.Close();
    const std::filesystem::path from(EXAMPLE_LIBRARY);
    const std::filesystem::path file = fixture.folder / "example.mdb";
    std::filesystem::copy_file(from, file, std::filesystem::copy_options::overwrite_existing);
    for (const char* model : {"example-kalde-frame.kld", "example-kalde-divider.kld"})
      std::filesystem::copy_file(from.parent_path() / model, fixture.folder / model,
                                 std::filesystem::copy_options::overwrite_existing);
    return file;
  }
};

// Opened read-only, the example library lists all its gaps with their properties (its 19, the
// template record aside, as a writable library lists them), and the gap chosen in the list is
// the one its editor opens; nothing of the file is written.
TEST_F(ExampleLibraryTest, AReadOnlyLibraryListsEveryGapAndOpensTheOneChosen) {
  const std::filesystem::path file = Library();
  const std::string bytes = Bytes(file);
  const long gaps = [&] {
    CF5Database db;
    db.fenrik::dao::DaoDatabase::Open(file.string());
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT COUNT(*) FROM gap WHERE ID > 0");
    const long n = static_cast<long>(rs.GetFieldValue(0).AsInt64());
    rs.Close();
    db.Close();
    return n;
  }();
  ASSERT_EQ(gaps, 19);
  GetMainDatabase().Open(1, file.string(), false, true, "");
  {
    auto frame = Start();
    CLibraryList* list = List(*frame, kLibGap);
    ASSERT_NE(list, nullptr);
    CLibraryGrid* grid = list->Grid();
    ASSERT_EQ(grid->GetNumberRows(), gaps);
    // The properties are there: argon's conductivity at 0 C (about 0.0163 W/m-K), a vacuum
    // gap's conductance.
    int conductivity = -1, conductance = -1;
    for (int c = 0; c < grid->GetNumberCols(); ++c) {
      if (grid->GetTopHeading(c) == "Conductivity") conductivity = c;
      if (grid->GetTopHeading(c) == "Conductance") conductance = c;
    }
    ASSERT_GE(conductivity, 0);
    ASSERT_GE(conductance, 0);
    for (long r = 0; r < grid->GetNumberRows(); ++r) {
      if (grid->GetRowID(r) == 2) EXPECT_NEAR(std::stod(grid->QuickGetText(conductivity, r)), 0.0163, 0.0005);
      if (grid->GetRowID(r) == 300) EXPECT_FALSE(grid->QuickGetText(conductance, r).empty());
    }
    for (std::int32_t id : {105, 300, 2}) {
      auto* editor = OpenRecord<CGapEdit>(*frame, kLibGap, id);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(ShownID(editor), id);
    }
    // Nothing is said but that the library is read-only, by each editor once.
    int gapNotes = 0;
    for (const std::string& m : Messages()) {
      EXPECT_NE(m.find(" is read-only: the "), std::string::npos) << m;
      gapNotes += m.find("the Gap editor") != std::string::npos;
    }
    EXPECT_EQ(gapNotes, 1);
  }
  GetMainDatabase().Close();
  EXPECT_TRUE(Bytes(file) == bytes) << "the read-only file was written";
}

// The list's Copy of glazing system 2 that the database refuses part-way (its gap row by a rule
// on GapList; with "Overwrite" onto system 7, the delete of 7's layer rows by a rule on
// GlassList) says it could not be copied and leaves the library as it was: no new system with
// its glass rows and no gap row, no system 7 lost over its old layers.
TEST_F(ExampleLibraryTest, TheListsCopyThatTheDatabaseRefusesPartWayLeavesTheLibraryAsItWas) {
  struct Case {
    const char* what;
    const char* rule;
    std::int32_t id;  // typed into the new-record dialog; -1 takes the proposal
    bool overwrite;
  };
  const Case cases[] = {
      {"Copy of 2, its gap row refused",
       "CREATE TRIGGER refuse BEFORE INSERT ON GapList BEGIN SELECT RAISE(ABORT, 'no insert'); END", -1, false},
      {"Copy of 2 onto 7, the delete of 7's layers refused",
       "CREATE TRIGGER refuse BEFORE DELETE ON GlassList BEGIN SELECT RAISE(ABORT, 'no delete'); END", 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.calls.clear();
    const std::filesystem::path file = Library();
    RunSql(file, c.rule);
    GetMainDatabase().Open(1, file.string(), false, false, "");
    std::vector<std::string> before;
    {
      auto frame = Start();
      CLibraryList* list = List(*frame, kLibGlzSys);
      ASSERT_NE(list, nullptr);
      QApplication::processEvents();
      GetMainDatabase().Close();
      before = FileDump(file);
      GetMainDatabase().Open(1, file.string(), false, false, "");
      list = List(*frame, kLibGlzSys);
      ASSERT_NE(list, nullptr);
      SelectRow(*list, 2);
      ui.calls.clear();
      AcceptNewId(c.id, c.overwrite);
      list->OnCopyRecords();
      testing_support::EndPendingModals();
      ASSERT_FALSE(Messages().empty());
      EXPECT_EQ(LastMessage().find("Glazing System Record 2 could not be copied to "), 0u) << LastMessage();
    }
    GetMainDatabase().Close();
    EXPECT_EQ(FileDump(file), before);
  }
}

// Starting the program on the example library and closing it, twice (the second start met
// what the first one left), writes nothing: window 1 has no glazing bars and gets no row for
// them, and the closing check finds nothing to tidy.
TEST_F(ExampleLibraryTest, OpeningAndClosingTheProgramWritesNothing) {
  const std::filesystem::path file = Library();
  const std::vector<std::string> before = FileDump(file);
  const std::string bytes = Bytes(file);
  thePreferences.DBIntegrityCheck = 1;
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    GetMainDatabase().Open(1, file.string(), false, false, "");
    auto frame = Start();
    ASSERT_NE(dynamic_cast<CF5DaoRecordView*>(frame->ActiveView()), nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(frame->close());
    frame.reset();
    theApp.CloseDatabase();
    EXPECT_EQ(FileDump(file), before);
    EXPECT_TRUE(Bytes(file) == bytes) << "the library file was written";
  }
}
#endif
