// PRISMO text files of glass layers, chromogenic state rows, glazing types, materials and the
// honeycomb cell table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "GlassFixture.h"
#include "libraries/ChromogenicsRS.h"
#include "libraries/GlazingTypesRS.h"
#include "libraries/MaterialRS.h"

using glasstest::GlassFixture;
using glasstest::MakeRows;

namespace {

// Binary mode keeps each \r\n as two characters, so the comparisons below also check the line
// ends. A file that is missing reads as an empty string.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrismoFiles : public GlassFixture {};

}  // namespace

TEST_F(PrismoFiles, CertifiedAndUncertifiedLayers) {
  // Each spectral row holds five numbers, but the expected text below has only the first four:
  // 0.3, 0.5, 0.25 and 0.125 are written and the final 0.5 is not. The "#" goes with the NFRC line
  // at the top of the file.
  AddOpticalRecord(prismo, 1, 10, "CERT.DAT", "#", {{0.3f, 0.5f, 0.25f, 0.125f, 0.5f}, {0.31f, 0.75f, 0.0625f, 0.5f, 0.5f}});
  AddOpticalRecord(prismo, 2, 11, "PLAIN.DAT", "", MakeRows(1));
  CGlassRS rs(&lib.db);
  Import(rs, 10, 10);
  Import(rs, 11, 11);
  // These values become the header: 5.5 gives "5.500000" and the two emissivities share one line.
  lib.Run("UPDATE Glass SET Thickness = 5.5, Conductivity = 1, Tir = 0, emis1 = 0.84, emis2 = 0.125 WHERE ID = 10");
  // The trailing slash is needed because the file names are appended directly to this string.
  const std::string folder = (lib.dir.path / "out").string() + "/";
  std::filesystem::create_directories(folder);

  // The row was changed by SQL behind the record set, so it has to be read again before it is
  // exported.
  Reload(rs, 10);
  rs.WritePrismoFile(folder);
  EXPECT_EQ(ReadAll(folder + "CERT.DAT"),
            "NFRC xxxx\r\nSI microns\r\n5.500000\r\n1.000000\r\nTir=0.000000\r\nEmis= 0.840000 0.125000\r\n"
            "0.300000 0.500000 0.250000 0.125000\r\n0.310000 0.750000 0.062500 0.500000\r\n");
  Reload(rs, 11);
  rs.WritePrismoFile(folder);
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test: without the "#" the file begins with the units and has no NFRC line.
  EXPECT_EQ(ReadAll(folder + "PLAIN.DAT").rfind("SI microns\r\n", 0), 0u);

  // A layer without spectra writes nothing and says nothing.
  lib.Run("UPDATE Glass SET SpectralData = 0, Name = 'NONE.DAT' WHERE ID = 11");
  Reload(rs, 11);
  rs.WritePrismoFile(folder);
  EXPECT_FALSE(std::filesystem::exists(folder + "NONE.DAT"));
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(PrismoFiles, TheNameCannotLeaveTheFolder) {
  AddOpticalRecord(prismo, 1, 20, "X.DAT", "", MakeRows(1));
  CGlassRS rs(&lib.db);
  Import(rs, 20, 20);
  const auto folder = lib.dir.path / "out" / "sub";
  std::filesystem::create_directories(folder);
  // Both kinds of slash turn into underscores, so "../escaped.dat" becomes the plain name
  // ".._escaped.dat". A name that is only ".." or is empty leaves no file name to write and ends
  // in the message.
  const struct {
    const char* name;
    const char* written;  // nullptr: refused with the export message
  } cases[] = {
      {"../escaped.dat", ".._escaped.dat"},
      {"/tmp/absolute.dat", "_tmp_absolute.dat"},
      {"a\\b.dat", "a_b.dat"},
      {"..", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages are cleared for each case, so the count of one belongs to this name alone.
    ui.calls.clear();
    lib.Run(std::string("UPDATE Glass SET Name = '") + c.name + "' WHERE ID = 20");
    Reload(rs, 20);
    rs.WritePrismoFile(folder.string() + "/");
    if (c.written) {
      EXPECT_TRUE(std::filesystem::exists(folder / c.written));
      EXPECT_TRUE(ui.calls.empty());
    } else {
      // The count is asserted first because the next line indexes the first call.
      ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
      EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Trouble opening spectral data export file.");
    }
  }
  // The target folder is out/sub, so an unchanged "../escaped.dat" would have landed in out.
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escaped.dat"));
  // Files pile up over the cases, so the three accepted names leave three files. The walk starts
  // one level above the target to catch a file written beside it.
  size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(lib.dir.path / "out"))
    if (e.is_regular_file()) {
      ++files;
      EXPECT_EQ(e.path().parent_path(), folder);
    }
  EXPECT_EQ(files, 3u);
}

TEST_F(PrismoFiles, ChromogenicStateRows) {
  // Library database: five columns, the state number stored as given.
  CChromogenicsRS states(&lib.db);
  EXPECT_FALSE(states.m_bPrismoDatabase);
  states.Open();
  // Asking with true leaves a row to edit for states 0 and 1, as the count of 2 below confirms.
  // Asking with false for state 2 further down just answers no.
  ASSERT_TRUE(states.FindIndex(50, 0, true));
  states.Edit();
  states.m_PropertyValue = 2.25f;
  // The address of the member tells which field has changed; each one is marked between Edit and
  // Update.
  states.MarkFieldDirty(&states.m_PropertyValue, true);
  states.m_PropertyType = "Volts";
  states.MarkFieldDirty(&states.m_PropertyType, true);
  states.Update();
  ASSERT_TRUE(states.FindIndex(50, 1, true));
  // The reference ends up in GlzID of state 1, the row the last FindIndex moved to; state 0 is not
  // touched.
  states.SetRefID(61);
  EXPECT_EQ(states.GetFieldCount(), 5);
  states.Close();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Chromogenics WHERE ParentID = 50"), 2);
  EXPECT_EQ(Count("SELECT GlzID FROM Chromogenics WHERE ParentID = 50 AND [Index] = 1"), 61);
  EXPECT_EQ(Text("SELECT PropertyType FROM Chromogenics WHERE ParentID = 50 AND [Index] = 0"), "Volts");
  states.Open();
  EXPECT_TRUE(states.FindIndex(50, 1, false));
  EXPECT_EQ(states.GetIndex(), 1);
  EXPECT_FALSE(states.FindIndex(50, 2, false));

  // PRISMO database: the glazing type is bound too, and an import takes it from the states.
  AddOpticalRecord(prismo, 30, 30, "EC.DAT", "", MakeRows(2));
  // Record 30 is linked as a state through GlzID, while ParentID is 29. The import below must
  // therefore find type 9 by the state's own record and not by its parent.
  prismo.Execute("INSERT INTO Chromogenics (ParentID, [Index], GlzID, PropertyValue, PropertyType, GlazingTypeID) "
                 "VALUES (29, 1, 30, 1.5, 'Volts', 9)",
                 fenrik::dao::dbFailOnError);
  CChromogenicsRS prismoStates(&prismo);
  EXPECT_TRUE(prismoStates.m_bPrismoDatabase);
  prismoStates.Open();
  EXPECT_EQ(prismoStates.GetFieldCount(), 6);
  EXPECT_EQ(prismoStates.m_GlazingTypeID, 9);
  prismoStates.Close();
  CGlassRS rs(&lib.db);
  Import(rs, 30, 30);
  EXPECT_EQ(Count("SELECT GlazingTypeID FROM GlazingProperties WHERE NFRC_ID = 30"), 9);
}

TEST_F(PrismoFiles, GlazingTypesMaterialsAndHoneycombCells) {
  CGlazingTypesRS types(&lib.db);
  types.Open();
  ASSERT_TRUE(types.FindID(9));
  EXPECT_EQ(types.m_Type, "Electrochromic");
  EXPECT_FALSE(types.FindID(42));

  lib.Run("INSERT INTO Material (ID, MaterialName, YoungsModulusE, PoissonsRatio) VALUES (77, 'Acrylic', 3.2e9, 0.37)");
  // Only ID 77 has a row with these values. The unknown 42, the negative ID and 0 must all give
  // the same default pair, 7.2e10 and 0.22.
  const struct {
    int id;
    float e, nu;
  } cases[] = {{77, 3.2e9f, 0.37f}, {42, 7.2e10f, 0.22f}, {-1, 7.2e10f, 0.22f}, {0, 7.2e10f, 0.22f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Starting from 0 shows that the lookup writes both results for an unknown ID too.
    float e = 0, nu = 0;
    CMaterialRS::LookUp(c.id, e, nu, &lib.db);
    EXPECT_FLOAT_EQ(e, c.e);
    EXPECT_FLOAT_EQ(nu, c.nu);
  }
  CMaterialRS materials(&lib.db);
  EXPECT_EQ(materials.GetDefaultSQL(), "Select * from Material where ID > 0");

  lib.Run("INSERT INTO HoneyCombCellular (ID, CellHeight, CellWidth, CellGeometryType) VALUES (1, 10, 12, 2)");
  CHoneyCombCellularRS cells(&lib.db);
  cells.Open();
  // The members are read straight after Open, which needs a current row.
  ASSERT_FALSE(cells.IsEOF());
  EXPECT_EQ(cells.m_CellGeometryType, 2);
  EXPECT_FLOAT_EQ(cells.m_CellWidth, 12.0f);
}
