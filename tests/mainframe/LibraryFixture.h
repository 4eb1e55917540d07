/*
 * Gives each test its own on-disk copy of a small library and opens it as the main database that
 * the code under test reaches through GetMainDatabase(). The schema is built once per process into
 * a blank file. Each fixture then copies that file into its own folder, opens the copy and inserts
 * the rows. The static query helpers read the same shared database, so they see both the inserted
 * rows and whatever a test has changed since. Destruction closes the database and deletes the
 * folder.
 */
#pragma once
// A small library database for the list tests: a few glass layers (one protected, one with a
// quote in its name), gaps with gas-mixture rows, glazing systems with layer and gap rows,
// windows, frames and the other libraries' template rows, opened as the program's main
// database.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "platform/dao/DaoRecordset.h"

namespace mainframe_test {

// Keep one alive at a time: the main database is shared by the process, so constructing a second
// fixture closes the first one's file, and destroying either closes whatever is open then.
struct LibraryFixture {
  std::filesystem::path folder;
  std::filesystem::path file;

  LibraryFixture() {
    static int counter = 0;
    // The process id separates test programs running side by side, and the counter separates
    // fixtures within one program: the first folder ends in "-0", the next in "-1".
    folder = std::filesystem::temp_directory_path() /
             ("fenrik-mainframe-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    file = folder / "library.mdb";
    // One blank database per test program, copied for each fixture.
    static const std::filesystem::path blank = [] {
      // The blank file lies beside the fixture folders, not inside one, so removing a fixture's
      // folder leaves it in place for the next copy.
      const auto p = std::filesystem::temp_directory_path() / ("fenrik-mainframe-blank-" + std::to_string(::getpid()) + ".mdb");
      // Process ids get reused, so a file of this name may remain from an earlier run; remove does
      // nothing when there is none.
      std::filesystem::remove(p);
      fenrik::database::CreateBlankDatabase(p, false);
      return p;
    }();
    std::filesystem::copy_file(blank, file);
    CF5Database& db = GetMainDatabase();
    if (db.IsOpen()) db.Close();
    db.Open(1, file.string(), false, false, "");
    // Tests rely on these exact rows. Glass has four records and no ID 4, so row positions and IDs
    // differ. Status 256 marks glass 1 protected, and status 16 makes the results of system 2 and
    // window 3 show "?". Window 2 has SHGC -0.1, which the list shows as "N/A". System 2 holds the
    // layers of system 1 in reverse order. Only window 1 gets system and frame rows here.
    for (const char* sql : {
             "INSERT INTO [Glass] ([ID],[Name],[Source],[Certification],[Status],[Thickness],[Tsol],[Tvis],[emis1],"
             "[emis2],[Conductivity],[Color]) VALUES (1,'Clear 3mm','KORV v1','#',256,3.0,0.83,0.9,0.84,0.84,1.0,255)",
             "INSERT INTO [Glass] ([ID],[Name],[Source],[Certification],[Status],[Thickness],[Tsol],[Tvis],[emis1],"
             "[emis2],[Conductivity],[Color]) VALUES (2,'Low-e 6mm','User',' ',0,6.0,0.45,0.75,0.84,0.04,1.0,16776960)",
             "INSERT INTO [Glass] ([ID],[Name],[Source],[Certification],[Status],[Thickness],[Tsol],[Tvis],[emis1],"
             "[emis2],[Conductivity],[Color]) VALUES (3,'Tint \"grey\" 4mm','User',' ',0,4.0,0.5,0.65,0.84,0.84,1.0,8421504)",
             "INSERT INTO [Glass] ([ID],[Name],[Source],[Certification],[Status],[Thickness],[Tsol],[Tvis],[emis1],"
             "[emis2],[Conductivity],[Color]) VALUES (5,'Abbey laminate','User',' ',0,6.4,0.7,0.71,0.84,0.84,1.0,0)",
             "INSERT INTO [GlzSys] ([ID],[ChromicsIndex],[Name],[NLayers],[Tilt],[EnvConditions],[Thickness],"
             "[UvalCenterWinter],[SHGC],[Tvis],[Status],[ModelOptions]) VALUES (1,0,'Double clear',2,90,1,18.0,2.7,0.7,0.8,0,0)",
             "INSERT INTO [GlzSys] ([ID],[ChromicsIndex],[Name],[NLayers],[Tilt],[EnvConditions],[Thickness],"
             "[UvalCenterWinter],[SHGC],[Tvis],[Status],[ModelOptions]) VALUES (2,0,'Double low-e',2,90,1,18.0,1.6,0.4,0.7,16,0)",
             "INSERT INTO [GlzSys] ([ID],[ChromicsIndex],[Name],[NLayers],[Tilt],[EnvConditions],[Thickness],"
             "[UvalCenterWinter],[SHGC],[Tvis],[Status],[ModelOptions]) VALUES (3,0,'Single',1,90,1,3.0,5.8,0.85,0.9,0,0)",
             "INSERT INTO [GlzSys] ([ID],[ChromicsIndex],[Name],[NLayers],[Tilt],[EnvConditions],[Thickness],"
             "[UvalCenterWinter],[SHGC],[Tvis],[Status],[ModelOptions]) VALUES (101,0,'Existing',1,90,1,3.0,5.8,0.85,0.9,0,0)",
             "INSERT INTO [GlassList] ([ParentID],[Index],[ChromicsIndex],[ID]) VALUES (1,1,0,1)",
             "INSERT INTO [GlassList] ([ParentID],[Index],[ChromicsIndex],[ID]) VALUES (1,2,0,2)",
             "INSERT INTO [GapList] ([ParentID],[Index],[ID],[Thickness]) VALUES (1,1,1,12.0)",
             "INSERT INTO [GlassList] ([ParentID],[Index],[ChromicsIndex],[ID]) VALUES (2,1,0,2)",
             "INSERT INTO [GlassList] ([ParentID],[Index],[ChromicsIndex],[ID]) VALUES (2,2,0,1)",
             "INSERT INTO [GapList] ([ParentID],[Index],[ID],[Thickness]) VALUES (2,1,1,12.0)",
             "INSERT INTO [GlassList] ([ParentID],[Index],[ChromicsIndex],[ID]) VALUES (3,1,0,1)",
             "INSERT INTO [Window] ([ID],[ChromicsIndex],[Name],[Width],[Height],[UvalWinter],[SHGC],[Tvis],[CI],"
             "[Status]) VALUES (1,0,'Casement',1200.0,1500.0,2.1,0.5,0.6,55,0)",
             "INSERT INTO [Window] ([ID],[ChromicsIndex],[Name],[Width],[Height],[UvalWinter],[SHGC],[Tvis],[CI],"
             "[Status]) VALUES (2,0,'Fixed picture',1000.0,1200.0,1.5,-0.1,0.5,40,1024)",
             "INSERT INTO [Window] ([ID],[ChromicsIndex],[Name],[Width],[Height],[UvalWinter],[SHGC],[Tvis],[CI],"
             "[Status]) VALUES (3,0,'Slider',1500.0,1000.0,2.5,0.45,0.55,48,16)",
             "INSERT INTO [GlzSysList] ([ParentID],[Index],[ChromicsIndex],[GlzSysID]) VALUES (1,1,0,1)",
             "INSERT INTO [FrameList] ([ParentID],[Index],[FrameID]) VALUES (1,1,1)",
         })
      db.Execute(sql, fenrik::dao::dbFailOnError);
  }

  ~LibraryFixture() {
    CF5Database& db = GetMainDatabase();
    if (db.IsOpen()) db.Close();
    // With an error code remove_all reports a failed deletion through ec instead of throwing,
    // which in a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  // Returns the first column of the first row, not the number of rows, so the select must do the
  // counting itself: COUNT(*) over an empty table gives 0, while -1 means no row or a null value.
  static long Count(const std::string& select) {
    fenrik::dao::DaoRecordset rs(&GetMainDatabase());
    rs.Open(fenrik::dao::dbOpenSnapshot, select);
    return rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? -1 : static_cast<long>(rs.GetFieldValue(0).AsInt64());
  }
  // Reads one value as Count does, but "<null>" stands for no row or null, which keeps both
  // distinct from a stored empty string.
  static std::string Text(const std::string& select) {
    fenrik::dao::DaoRecordset rs(&GetMainDatabase());
    rs.Open(fenrik::dao::dbOpenSnapshot, select);
    return rs.IsEOF() || rs.GetFieldValue(0).IsNull() ? "<null>" : rs.GetFieldValue(0).AsString();
  }
};

}  // namespace mainframe_test
