// The checksum of certified optical data: which data it covers, and the warning and loss of
// the certification mark when the data no longer match.
#include <gtest/gtest.h>

#include <memory>

#include "GlassFixture.h"

using glasstest::GlassFixture;
using glasstest::MakeRows;

namespace {

// Sets up layers whose stored reference matches their data, so that a later mismatch comes from
// what the test changed. Mark reads the certification from the database and not from an open
// record.
class GlassChecksum : public GlassFixture {
 protected:
  std::unique_ptr<SpectralArrays> block = std::make_unique<SpectralArrays>();

  // Imports a layer and stores its own checksum as the reference.
  void Certified(int id, const std::string& acceptance = "#") {
    std::string file = "L";  // joined step by step: g++ 12 warns (-Wrestrict) on "L" + std::string
    file += std::to_string(id);
    file += ".DAT";
    AddOpticalRecord(prismo, id, id, file, acceptance, MakeRows(4));
    CGlassRS rs(&lib.db);
    Import(rs, id, id);
    lib.Run("UPDATE GlazingProperties SET KORV_Checksum = " + std::to_string(rs.CalcChecksum()) +
            " WHERE NFRC_ID = " + std::to_string(id));
  }
  // Uses a new recordset for each load, so every call starts from what the database holds. The
  // comparison with the stored checksum takes place in LoadSpectralData.
  void Load(int id, bool flipped = false) {
    CGlassRS rs(&lib.db);
    Reload(rs, id);
    rs.LoadSpectralData(0, flipped, block.get());
  }
  std::string Mark(int id) { return Text("SELECT Certification FROM Glass WHERE ID = " + std::to_string(id)); }
  // Counts all boxes since the start of the test, so the tests compare running totals.
  size_t Warnings() { return ui.CallsOf("MessageBox").size(); }
};

// The full text for ID 100, compared literally, including the two blanks before "edited".
const char* const kWarning100 =
    "Warning: Glazing layer checksum indicates that the data may have been  edited outside of the program for "
    "Glazing ID= 100. Try reimporting the glass layer from the most current KORV.";

}  // namespace

// Applies one edit at a time to an imported layer and compares the checksum with that of the
// untouched data. This pins down which columns count and which may change freely.
TEST_F(GlassChecksum, CoversExactlyTheHeadColumnsAndNormalSpectra) {
  AddOpticalRecord(prismo, 1, 100, "L100.DAT", "#", MakeRows(4));
  CGlassRS rs(&lib.db);
  Import(rs, 100, 100);
  const std::int32_t base = rs.CalcChecksum();
  // -1 is the answer for a record without a head row. Were the base -1 too, the cases that expect
  // no change could match on two failures.
  EXPECT_NE(base, -1);
  // Of the spectra, wavelength, T, Rf and Rb count. Tb does not, and neither does a row added at
  // 10 degrees with AngleIndex 2. The reference column itself is outside the sum, so storing the
  // checksum does not alter it.
  const struct {
    std::vector<std::string> sql;
    bool changes;
  } cases[] = {
      {{"UPDATE GlazingProperties SET Acceptance = '#x'"}, true},
      {{"UPDATE GlazingProperties SET Thickness = 5.71"}, true},
      {{"UPDATE GlazingProperties SET Conductivity = 1.01"}, true},
      {{"UPDATE GlazingProperties SET TIR = 0.01"}, true},
      {{"UPDATE GlazingProperties SET FileName = 'L100B.DAT'"}, true},
      {{"UPDATE GlazingProperties SET ef = 0.5"}, true},
      {{"UPDATE GlazingProperties SET eb = 0.5"}, true},
      {{"UPDATE SpectralData SET Wavelength = Wavelength + 0.0001 WHERE WavelengthIndex = 2"}, true},
      {{"UPDATE SpectralData SET T = 0.5 WHERE WavelengthIndex = 4"}, true},
      {{"UPDATE SpectralData SET Rf = 0.5 WHERE WavelengthIndex = 1"}, true},
      {{"UPDATE SpectralData SET Rb = 0.5 WHERE WavelengthIndex = 3"}, true},
      {{"DELETE FROM SpectralData WHERE WavelengthIndex = 4"}, true},
      {{"UPDATE GlazingProperties SET NFRC_ID = 101", "UPDATE Glass SET ID = 101 WHERE ID = 100"}, true},
      {{"UPDATE GlazingProperties SET ProductName = 'Other'"}, false},
      {{"UPDATE GlazingProperties SET Manufacturer = 'Other'"}, false},
      {{"UPDATE GlazingProperties SET Precalc_Tsol = 0.5"}, false},
      {{"UPDATE GlazingProperties SET KORV_Checksum = 12345"}, false},
      {{"UPDATE SpectralData SET Tb = 0.9"}, false},
      {{"UPDATE Glass SET Name = 'Renamed', Tsol = 0.3, Comment = 'x'"}, false},
      {{"INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, Tb) SELECT "
        "GlazingID, 1, 2, 0.3, 10, 0.1, 0.1, 0.1, 0.1 FROM GlazingProperties"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql.front());
    // Each edit runs in a transaction that is rolled back, so all cases start from the same data
    // and base stays valid.
    lib.db.BeginTrans();
    for (const auto& sql : c.sql) lib.Run(sql);
    CGlassRS changed(&lib.db);
    changed.Open();
    // The case with two statements is the one that renumbers the layer, so its record has to be
    // looked up as 101.
    ASSERT_TRUE(changed.FindID(c.sql.size() > 1 ? 101 : 100));
    const std::int32_t sum = changed.CalcChecksum();
    // The sum is taken and the recordset closed before the rollback withdraws the data beneath it.
    changed.Close();
    lib.db.Rollback();
    if (c.changes)
      EXPECT_NE(sum, base);
    else
      EXPECT_EQ(sum, base);
  }
  // Without a head row there is no checksum.
  lib.Run("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Specularity) VALUES (9, 0, 0, 'X', 0, 0)");
  Reload(rs, 9);
  EXPECT_EQ(rs.CalcChecksum(), -1);
}

TEST_F(GlassChecksum, MatchingDataKeepTheMarkFlippedOrNot) {
  Certified(100);
  Load(100);
  // Turning the layer round is a matter of use and not of the stored data, so the check must still
  // match.
  Load(100, true);
  EXPECT_EQ(Warnings(), 0u);
  EXPECT_EQ(Mark(100), "#");
}

TEST_F(GlassChecksum, MismatchWarnsOnceAndClearsTheMark) {
  Certified(100);
  // Changes one spectral value after the reference was stored.
  lib.Run("UPDATE SpectralData SET T = 0.5 WHERE WavelengthIndex = 2");
  Load(100);
  ASSERT_EQ(Warnings(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, kWarning100);
  EXPECT_TRUE(ui.CallsOf("MessageBox")[0].title.empty());
  EXPECT_EQ(Mark(100), "");  // stored as Null
  // Text() gives an empty string here, which alone would not tell Null from an empty text, hence
  // the query for IS NULL.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Glass WHERE ID = 100 AND Certification IS NULL"), 1);
  // The mark is gone after the first warning, so the layer counts as uncertified and the second
  // load stays silent.
  Load(100);
  EXPECT_EQ(Warnings(), 1u);

  // Uncertified data are not checked.
  Certified(102, "");
  lib.Run("UPDATE GlazingProperties SET KORV_Checksum = 1 WHERE NFRC_ID = 102");
  Load(102);
  EXPECT_EQ(Warnings(), 1u);
  EXPECT_EQ(Mark(102), " ");
}

// The single warning is tied to the layer and not to the session: a warning for 100 must not
// silence the one for 101.
TEST_F(GlassChecksum, TwoMismatchingLayersAreEachWarnedOnce) {
  Certified(100);
  Certified(101);
  // Shifts both references by one, so neither layer matches although its data are untouched.
  lib.Run("UPDATE GlazingProperties SET KORV_Checksum = KORV_Checksum + 1");
  Load(100);
  Load(101);
  // Second round: both marks are cleared by now, so no further box may appear.
  Load(100);
  Load(101);
  const auto boxes = ui.CallsOf("MessageBox");
  ASSERT_EQ(boxes.size(), 2u);
  // The full stop belongs to the search text, so a longer number that begins with 100 would not
  // match.
  EXPECT_NE(boxes[0].text.find("Glazing ID= 100."), std::string::npos);
  EXPECT_NE(boxes[1].text.find("Glazing ID= 101."), std::string::npos);
  EXPECT_EQ(Mark(100), "");
  EXPECT_EQ(Mark(101), "");
}
