// Glass layers: import from the PRISMO database and round trip into the calculation's arrays,
// flipped layers, the nominal thickness, the back transmittance from a second record, the
// one-layer optical run, deletions, record errors and selections.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "GlassFixture.h"
#include "libraries/ChromogenicsRS.h"

using glasstest::GlassFixture;
using glasstest::MakeRows;

namespace {

// Adds a spectral block owned by the test and makes it the current one. TearDown clears the global
// pointer while the block still exists, because the members are destroyed only afterwards.
class GlassLayers : public GlassFixture {
 protected:
  std::unique_ptr<SpectralArrays> block = std::make_unique<SpectralArrays>();
  void SetUp() override { CurrentSpectralArrays() = block.get(); }
  void TearDown() override { CurrentSpectralArrays() = nullptr; }
};

}  // namespace

// Follows one record from the PRISMO tables through the library and into the block, checking the
// values at each stage.
TEST_F(GlassLayers, ImportedLayerRoundTripsIntoTheCalculationArrays) {
  const auto rows = MakeRows(5);
  AddOpticalRecord(prismo, 7, 3001, "CLEAR_6.DAT", "#", rows, 0.84f, 0.12f);
  CGlassRS rs(&lib.db);
  const std::int32_t glazingID = Import(rs, 3001, 3001);
  EXPECT_GT(glazingID, 0);
  // The rows are looked up under the key the import returned, which is the library's own and need
  // not be the 7 used in the PRISMO database.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID = " + std::to_string(glazingID)), 5);
  EXPECT_EQ(Text("SELECT FileName FROM GlazingProperties WHERE NFRC_ID = 3001"), "CLEAR_6.DAT");

  Reload(rs, 3001);
  EXPECT_EQ(rs.m_Name, "CLEAR_6.DAT");
  EXPECT_EQ(rs.m_ProductName, "Product 3001");
  EXPECT_FLOAT_EQ(rs.m_Thickness, 5.7f);
  EXPECT_FLOAT_EQ(rs.m_emis2, 0.12f);
  EXPECT_EQ(rs.m_SpectralData, 1);
  EXPECT_EQ(rs.m_Certification, "#");

  // The stored checksum is ours: put it in place so the certified layer loads quietly.
  lib.Run("UPDATE GlazingProperties SET KORV_Checksum = " + std::to_string(rs.CalcChecksum()) +
          " WHERE NFRC_ID = 3001");
  F4LayerRecord rec;
  // The layer index passed in counts from 0, while the block's spectra count layers from 1. Index
  // 2 therefore fills NumWavelengths[3] and T[3], but GlassID[2] and LayerMaterialNames()[2] use
  // the index as it is.
  ASSERT_EQ(rs.PrepareLayerSpectra(&rec, false, 2, true), 0);
  EXPECT_EQ(rec.SpectralDataKind, 2);
  EXPECT_EQ(rec.AngularKind, 65);
  EXPECT_EQ(rec.ID, 3001);
  EXPECT_EQ(rec.Name[0], u'C');
  EXPECT_EQ(block->NumWavelengths[3], 5);
  for (int k = 1; k <= 5; ++k) {
    // The block's values are narrowed to float before comparing, since the rows were written from
    // floats.
    EXPECT_FLOAT_EQ(static_cast<float>(block->Wavelength[3][k]), rows[k - 1].wavelength);
    EXPECT_FLOAT_EQ(static_cast<float>(block->T[3][k]), rows[k - 1].t);
    EXPECT_FLOAT_EQ(static_cast<float>(block->Rf[3][k]), rows[k - 1].rf);
    EXPECT_FLOAT_EQ(static_cast<float>(block->Rb[3][k]), rows[k - 1].rb);
  }
  EXPECT_FLOAT_EQ(static_cast<float>(block->EmisBack[3]), 0.12f);
  EXPECT_EQ(block->GlassID[2], 3001);
  EXPECT_EQ(LayerMaterialNames()[2], "Float glass");
  EXPECT_TRUE(ui.calls.empty());
  // Neighbouring layers are untouched.
  EXPECT_EQ(block->NumWavelengths[2], 0);
  // Entry 4 belongs to layer index 3, the neighbour on the other side.
  EXPECT_EQ(block->T[4][1], 0.0);
}

// Runs the same import three ways and checks what each leaves in the source, the protected bit and
// the certification.
TEST_F(GlassLayers, ImportSourceAndStatusFollowTheDatabaseUsed) {
  // A second library database as the source of a copy between libraries.
  glasstest::TempFolder other;
  const auto otherFile = other.path / "other.db";
  fenrik::database::CreateBlankDatabase(otherFile, false);
  CF5Database otherDb;
  // The qualified name selects the base class's Open, which takes just the path, instead of the
  // five-argument form used for the PRISMO database.
  otherDb.fenrik::dao::DaoDatabase::Open(otherFile.string());

  // The empty acceptance is stored as NULL, and the first case expects it to arrive as a single
  // space.
  AddOpticalRecord(prismo, 1, 101, "A.DAT", "", MakeRows(3));
  AddOpticalRecord(prismo, 2, 102, "B.DAT", "#", MakeRows(3));
  // In a library database the head row has its texts in place and an AutoNumber key.
  otherDb.Execute("INSERT INTO GlazingProperties (FileName, ProductName, NFRC_ID, Thickness, Conductivity, "
                  "Manufacturer, MaterialName, Acceptance, TIR, ef, eb, Database_Version, KORV_Checksum, "
                  "GlazingTypeID) VALUES ('C.DAT', 'Product 103', 103, 4, 1, 'Maker', 'Float glass', '#', 0, 0.84, "
                  "0.84, '14.1', 0, 2)",
                  fenrik::dao::dbFailOnError);
  // The insert let the database choose the key, so it is read back here; the spectral rows need it
  // as their GlazingID.
  const std::int32_t otherGlazingID = static_cast<std::int32_t>([&] {
    fenrik::dao::DaoRecordset r(&otherDb);
    r.Open(fenrik::dao::dbOpenSnapshot, "SELECT GlazingID FROM GlazingProperties WHERE NFRC_ID = 103");
    return r.GetFieldValue(0).AsInt64();
  }());
  AddRows(otherDb, otherGlazingID, MakeRows(3));

  // The 14.1 in the expected texts is the head row's Database_Version. The third case has the same
  // choice as the first, yet expects no source and no protection, so a source database passed in
  // outweighs the choice.
  const struct {
    int choice, nfrc;
    bool fromOther;
    const char* source;
    bool protectedBit;
    const char* certification;
  } cases[] = {
      {0, 101, false, "KORV v14.1", true, " "},
      {1, 102, false, "KORV User v14.1", false, "#"},
      {0, 103, true, "<none>", false, "#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nfrc);
    RunningProgram().m_iP5DBChoice = c.choice;
    CGlassRS rs(&lib.db);
    EXPECT_GT(Import(rs, c.nfrc, c.nfrc, c.fromOther ? &otherDb : nullptr), 0);
    Reload(rs, c.nfrc);
    // A null source is turned into a marker text, so that it cannot be mistaken for an empty
    // string.
    EXPECT_EQ(rs.IsFieldNull(&rs.m_Source) ? std::string("<none>") : rs.m_Source, c.source);
    EXPECT_EQ((rs.m_Status & kStatusProtected) != 0, c.protectedBit);
    EXPECT_EQ(rs.m_Certification, c.certification);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID = (SELECT GlazingID FROM GlazingProperties "
                    "WHERE NFRC_ID = " + std::to_string(c.nfrc) + ")"),
              3);
  }
  otherDb.Close();
}

// Loads one glass as two layers, plain and turned round, and checks that every front value of the
// second is a back value of the first.
TEST_F(GlassLayers, FlippedLayerExchangesFrontAndBack) {
  // The head's emissivities of 0 and -1 differ from the 0.84 and 0.05 given to the glass row
  // below, so a value taken from the wrong place shows.
  AddOpticalRecord(prismo, 7, 500, "F.DAT", "", MakeRows(4), 0.0f, -1.0f);
  CGlassRS rs(&lib.db);
  Import(rs, 500, 500);
  // Imported rows need not tell the two transmittances apart. With this, the first row has T 0.801
  // and Tb 0.701.
  lib.Run("UPDATE SpectralData SET Tb = T - 0.1");
  // The solar and visible values are all different, so any wrong pairing gives a number that
  // fails.
  lib.Run("UPDATE Glass SET Tsol = 0.1, Tsol2 = 0.2, Rsol1 = 0.3, Rsol2 = 0.4, Tvis = 0.5, Tvis2 = 0.6, Rvis1 = 0.7, "
          "Rvis2 = 0.8, emis1 = 0.84, emis2 = 0.05 WHERE ID = 500");
  Reload(rs, 500);
  const auto rows = MakeRows(4);

  F4LayerRecord plain, flipped;
  // The two layers go to indexes 0 and 1 and so fill entries 1 and 2 of the block, side by side
  // for comparison.
  ASSERT_EQ(rs.PrepareLayerSpectra(&plain, false, 0, true), 0);
  ASSERT_EQ(rs.PrepareLayerSpectra(&flipped, true, 1, true), 0);
  EXPECT_EQ(flipped.SpectralDataKind, 1);
  EXPECT_FLOAT_EQ(plain.Tsol, 0.1f);
  EXPECT_FLOAT_EQ(flipped.Tsol, 0.2f);
  EXPECT_FLOAT_EQ(flipped.Rsolf, 0.4f);
  EXPECT_FLOAT_EQ(flipped.Rsolb, 0.3f);
  EXPECT_FLOAT_EQ(flipped.Tvis, 0.6f);
  EXPECT_FLOAT_EQ(flipped.Rvisf, 0.8f);
  EXPECT_FLOAT_EQ(flipped.Rvisb, 0.7f);
  EXPECT_FLOAT_EQ(flipped.EmisF, 0.05f);
  EXPECT_FLOAT_EQ(flipped.EmisB, 0.84f);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_FLOAT_EQ(static_cast<float>(block->T[1][k]), rows[k - 1].t);
    // The turned layer's transmittance is the stored Tb: 0.701 in the first row, where the plain
    // layer has 0.801. Its reflectances change places too, so Rf is 0.062 and Rb 0.071.
    EXPECT_FLOAT_EQ(static_cast<float>(block->T[2][k]), rows[k - 1].t - 0.1f);
    EXPECT_FLOAT_EQ(static_cast<float>(block->Rf[2][k]), rows[k - 1].rb);
    EXPECT_FLOAT_EQ(static_cast<float>(block->Rb[2][k]), rows[k - 1].rf);
  }
  // The block's emissivities are the record's, the ones the layer records carry, exchanged on
  // the flipped layer; the head's (0 and -1 here) are not taken.
  for (int layer : {1, 2}) {
    EXPECT_FLOAT_EQ(static_cast<float>(block->EmisFront[layer]), layer == 1 ? plain.EmisF : flipped.EmisF);
    EXPECT_FLOAT_EQ(static_cast<float>(block->EmisBack[layer]), layer == 1 ? plain.EmisB : flipped.EmisB);
  }
  // The loop above only compares the block with the records; these fixed numbers catch both being
  // wrong in the same way.
  EXPECT_FLOAT_EQ(static_cast<float>(block->EmisFront[1]), 0.84f);
  EXPECT_FLOAT_EQ(static_cast<float>(block->EmisFront[2]), 0.05f);
}

// Covers a glass marked as having no spectra, a record with a head but no rows, a row index that
// is too large and a layer index that is too large.
TEST_F(GlassLayers, LayerWithoutSpectraOrBadIndexesLeavesTheBlockAlone) {
  lib.Run("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Specularity) VALUES (40, 0, 0, "
          "'Plain', 0, 3, 0)");
  CGlassRS rs(&lib.db);
  Reload(rs, 40);
  F4LayerRecord rec;
  // Having no spectra is not an error: the preparation returns 0 and reports kind 0, while a
  // direct load returns false because it has nothing to load.
  EXPECT_EQ(rs.PrepareLayerSpectra(&rec, false, 0, true), 0);
  EXPECT_EQ(rec.SpectralDataKind, 0);
  EXPECT_FALSE(rs.LoadSpectralData(0, false, block.get()));

  // A PRISMO record without spectral rows is imported with the missing-data message.
  AddOpticalRecord(prismo, 9, 777, "EMPTY.DAT", "", {});
  EXPECT_GT(Import(rs, 777, 777), 0);
  // The import still returns a valid key, so this message is the one sign that the rows are
  // absent.
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Spectral data not found in PRISMO database for NFRC_ID= 777");
  Reload(rs, 777);
  EXPECT_FALSE(rs.LoadSpectralData(0, false, block.get()));
  EXPECT_FLOAT_EQ(static_cast<float>(block->EmisFront[1]), 0.84f);  // the head row was read

  // A stored wavelength index beyond the arrays is skipped, not written past them.
  AddOpticalRecord(prismo, 7, 41, "X.DAT", "", MakeRows(2));
  Import(rs, 41, 41);
  // The update has no glass in its condition, which is enough because record 777 brought no rows
  // into the library.
  lib.Run("UPDATE SpectralData SET WavelengthIndex = 5000 WHERE WavelengthIndex = 2");
  Reload(rs, 41);
  EXPECT_TRUE(rs.LoadSpectralData(0, false, block.get()));
  // Only the row with index 1 is left to count, and the load as a whole still succeeds.
  EXPECT_EQ(block->NumWavelengths[1], 1);
  // Layer indexes count from 0, so kF4MaxLayers is the first one out of range.
  EXPECT_FALSE(rs.LoadSpectralData(kF4MaxLayers, false, block.get()));
}

// Workers of a run that need one glass at the same moment, some of them flipped, share the
// run's scope: each gets to the last bit the rows a load of its own gives, and none is left
// waiting.
TEST_F(GlassLayers, WorkersNeedingOneGlassAtOnceEachGetWhatALoadAloneGives) {
  AddOpticalRecord(prismo, 7, 3001, "CLEAR_6.DAT", "", MakeRows(40), 0.84f, 0.12f);
  CGlassRS rs(&lib.db);
  ASSERT_GT(Import(rs, 3001, 3001), 0);
  Reload(rs, 3001);
  // One load for each orientation, made on this thread with no scope yet, gives the values the
  // workers are held to.
  auto flippedAlone = std::make_unique<SpectralArrays>();
  ASSERT_TRUE(rs.LoadSpectralData(0, false, block.get()));
  ASSERT_TRUE(rs.LoadSpectralData(0, true, flippedAlone.get()));

  // All workers bind to this one scope, so it must outlive them; the joins below make sure of
  // that.
  GlassSpectraScope scope;
  constexpr int kWorkers = 6;
  // Every worker fills a block of its own, created before any thread starts, so the vector does
  // not change while they run.
  std::vector<std::unique_ptr<SpectralArrays>> blocks;
  for (int k = 0; k < kWorkers; ++k) blocks.push_back(std::make_unique<SpectralArrays>());
  // The value -1 marks a worker that never reached its load. Each thread writes only its own
  // element, and separate ints can be written at once without a lock, which would not hold for the
  // packed bits of a vector of bool.
  std::vector<int> loaded(kWorkers, -1);
  std::vector<std::string> refusals(kWorkers);
  std::atomic<int> ready{0};
  std::vector<std::thread> workers;
  for (int k = 0; k < kWorkers; ++k)
    workers.emplace_back([&, k] {
      // Each thread opens its own reader of the library. The declarations depend on one another in
      // order, and they are undone in reverse, so the recordset goes first and the reader last.
      CF5Database reader;
      reader.OpenReaderOf(lib.db);
      GlassSpectraScope::OnThread bound(&scope);
      fenrik::dao::DaoDatabase::Reading reading(reader);
      CGlassRS glass(&reader);
      glass.Open();
      if (!glass.FindID(3001)) return;
      // Workers wait here until all six have found the row, so that their loads begin close
      // together and really compete for the glass.
      ++ready;
      while (ready.load() < kWorkers) std::this_thread::yield();
      // Odd workers load the glass flipped, so three of the six ask for each orientation at the
      // same time.
      loaded[k] = glass.LoadSpectralData(0, k % 2 == 1, blocks[k].get(), &refusals[k]) ? 1 : 0;
    });
  for (std::thread& worker : workers) worker.join();
  for (int k = 0; k < kWorkers; ++k) {
    SCOPED_TRACE("worker " + std::to_string(k));
    EXPECT_EQ(loaded[k], 1);
    EXPECT_EQ(refusals[k], "");
    // The reference is chosen by the same odd and even rule the workers used.
    const SpectralArrays& alone = k % 2 == 1 ? *flippedAlone : *block;
    const SpectralArrays& got = *blocks[k];
    ASSERT_EQ(got.NumWavelengths[1], 40);
    for (int j = 1; j <= 40; ++j) {
      // Exact equality is meant here, without the tolerance of the float comparisons elsewhere: a
      // shared load must give the very same numbers.
      EXPECT_EQ(got.Wavelength[1][j], alone.Wavelength[1][j]) << j;
      EXPECT_EQ(got.T[1][j], alone.T[1][j]) << j;
      EXPECT_EQ(got.Rf[1][j], alone.Rf[1][j]) << j;
      EXPECT_EQ(got.Rb[1][j], alone.Rb[1][j]) << j;
    }
    EXPECT_EQ(got.EmisFront[1], alone.EmisFront[1]);
  }
  // Row 3 has reflectances 0.073 and 0.066. If the sides were equal, a worker given the wrong
  // orientation would pass unnoticed.
  EXPECT_NE(block->Rf[1][3], flippedAlone->Rf[1][3]);  // the two sides differ
}

// Uses one thickness inside a nominal range and one outside, then checks that neither a save nor
// an import writes the nominal value.
TEST_F(GlassLayers, NominalThicknessIsShownButNeverStored) {
  // Range 0 turns thicknesses from 5.5 to 6.5 into 6.0, so 5.9 is shown as 6.0 while 7.3 stays as
  // it is. The fixture's destructor restores the preferences.
  thePreferences.UseNominalGlassThickness = true;
  thePreferences.NominalMin[0] = 5.5f;
  thePreferences.NominalMax[0] = 6.5f;
  thePreferences.Nominal[0] = 6.0f;
  lib.Run("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Specularity) VALUES (60, 0, 0, "
          "'Six', 0, 5.9, 0)");
  lib.Run("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Specularity) VALUES (61, 0, 0, "
          "'Seven', 0, 7.3, 0)");
  CGlassRS rs(&lib.db);
  Reload(rs, 60);
  EXPECT_FLOAT_EQ(rs.m_Thickness, 6.0f);
  F4LayerRecord rec;
  rs.PrepareLayerSpectra(&rec, false, 0, false);
  EXPECT_FLOAT_EQ(rec.Thickness, 6.0f);
  // Saving another field keeps the measured thickness.
  rs.SetTextField(&rs.m_Comment, "edited", true);
  // If the save wrote back the shown thickness, this would read 6.0. Comparing three characters
  // leaves out any further digits of the stored number.
  EXPECT_EQ(Text("SELECT Thickness FROM Glass WHERE ID = 60").substr(0, 3), "5.9");
  Reload(rs, 61);
  EXPECT_FLOAT_EQ(rs.m_Thickness, 7.3f);

  // An import stores the thickness as read and leaves the setting on.
  AddOpticalRecord(prismo, 7, 62, "N.DAT", "", MakeRows(2), 0.84f, 0.84f, 5.9f);
  Import(rs, 62, 62);
  // The stored 5.9 lies within the range, so the import must keep the nominal value out of the row
  // and still leave the preference as it found it.
  EXPECT_TRUE(thePreferences.UseNominalGlassThickness);
  EXPECT_EQ(Text("SELECT Thickness FROM Glass WHERE ID = 62").substr(0, 3), "5.9");
}

// Takes Tb from the T column of a second record when the wavelengths of both agree, and otherwise
// falls back to the layer's own T with one message.
TEST_F(GlassLayers, BackTransmittanceFromASecondRecord) {
  const auto front = MakeRows(4);
  AddOpticalRecord(prismo, 1, 900, "FRONT.DAT", "", front);
  struct Case {
    const char* name;
    std::vector<glasstest::SpectralRow> back;
    bool consistent;
  };
  // Lowering t by 0.2 keeps the wavelengths equal but makes the source visible: the first row's Tb
  // must become 0.601 and not 0.801.
  auto same = MakeRows(4);
  for (auto& r : same) r.t -= 0.2f;
  auto more = MakeRows(5);
  auto fewer = MakeRows(3);
  auto shifted = same;
  // The number of rows still agrees, and only the third wavelength moves, from 0.33 to 0.331. That
  // alone must make the records inconsistent.
  shifted[2].wavelength += 0.001f;
  const Case cases[] = {{"same", same, true}, {"more", more, false}, {"fewer", fewer, false}, {"shifted", shifted, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message count below is per case, so calls from the case before are dropped.
    ui.calls.clear();
    // Both IDs use the same n, because the first initialiser is complete before the second one
    // increments it: 910 with 920, then 911 with 921.
    const int backID = 910 + n, glassID = 920 + n++;
    AddOpticalRecord(prismo, backID, backID, "BACK.DAT", "", c.back);
    CGlassRS rs(&lib.db);
    Import(rs, glassID, 900);
    // Neither accepted outcome is 0.123, so a row the call failed to update is noticed.
    lib.Run("UPDATE SpectralData SET Tb = 0.123");
    Reload(rs, glassID);
    // The result is 0 for inconsistent records as well; the fallback shows only in the stored
    // values and the message.
    EXPECT_EQ(rs.ValidateSpectralData(backID, true, nullptr, nullptr, false), 0);
    fenrik::dao::DaoRecordset rows(&lib.db);
    rows.Open(fenrik::dao::dbOpenSnapshot,
              "SELECT T, Tb FROM SpectralData WHERE GlazingID = (SELECT GlazingID FROM GlazingProperties WHERE "
              "NFRC_ID = " + std::to_string(glassID) + ") ORDER BY WavelengthIndex");
    for (int k = 0; !rows.IsEOF(); rows.MoveNext(), ++k) {
      const float t = rows.GetFieldValue(0).AsSingle(), tb = rows.GetFieldValue(1).AsSingle();
      // The second record is indexed only when it is consistent. In the case with fewer rows it
      // has 3 against the layer's 4, and k would run past its end.
      EXPECT_FLOAT_EQ(tb, c.consistent ? c.back[static_cast<size_t>(k)].t : t);
    }
    const auto boxes = ui.CallsOf("MessageBox");
    ASSERT_EQ(boxes.size(), c.consistent ? 0u : 1u);
    if (!c.consistent) {
      EXPECT_NE(boxes[0].text.find("Tb will be set to Tf at all wavelengths."), std::string::npos);
    }
  }
}

namespace {
// A stand-in for the engine: averages over the one layer's spectra.
int AveragingEngine(int, int) {
  const SpectralArrays* b = CurrentSpectralArrays();
  // A non-zero result reports failure, here when no block is current or the run does not have
  // exactly one layer.
  if (!b || TheF4Engine().LayerCount != 1) return 1;
  const int n = b->NumWavelengths[1];
  double t = 0, rf = 0, rb = 0;
  for (int k = 1; k <= n; ++k) {
    t += b->T[1][k];
    rf += b->Rf[1][k];
    rb += b->Rb[1][k];
  }
  F4GlzSysResults& r = TheF4Engine().Results;
  r.Tsol = static_cast<float>(t / n);
  r.Rsol1 = static_cast<float>(rf / n);
  r.Rsol2 = static_cast<float>(rb / n);
  // The offset keeps visible results apart from solar ones, so a mix-up of the two shows.
  r.Tvis = r.Tsol + 0.01f;
  r.Rvis1 = r.Rsol1 + 0.01f;
  r.Rvis2 = r.Rsol2 + 0.01f;
  r.Emis1 = static_cast<float>(b->EmisFront[1]);
  r.Emis2 = static_cast<float>(b->EmisBack[1]);
  // The fractions are there to show how the colour parts are turned into whole numbers.
  r.Color[0] = 10.7f;
  r.Color[1] = 20.2f;
  r.Color[2] = 30.9f;
  return 0;
}
}  // namespace

TEST_F(GlassLayers, OpticalPropertiesComeFromTheOneLayerRun) {
  const auto rows = MakeRows(3);
  AddOpticalRecord(prismo, 7, 70, "CALC.DAT", "", rows, 0.84f, 0.2f);
  CGlassRS rs(&lib.db);
  // Without an engine the run fails and nothing is written.
  EXPECT_EQ(Import(rs, 70, 70, nullptr, true), -1);
  // The import was asked to recalculate and no engine was set, hence its -1. The row itself exists
  // and can be read again.
  Reload(rs, 70);
  EXPECT_EQ(rs.m_Tsol, 0.0f);

  theRunF4CalcForGlzSys = &AveragingEngine;
  CurrentSpectralArrays() = nullptr;  // the run brings its own block
  ASSERT_EQ(rs.CalcOpticalProperties(false), 0);
  Reload(rs, 70);
  // The means are 0.802 for t and 0.072 for rf, so the visible transmittance should be 0.812.
  const float t = (rows[0].t + rows[1].t + rows[2].t) / 3, rf = (rows[0].rf + rows[1].rf + rows[2].rf) / 3;
  EXPECT_NEAR(rs.m_Tsol, t, 1e-6);
  // The front run stores its one transmittance for both directions; only the back run below gives
  // Tsol2 a value of its own.
  EXPECT_NEAR(rs.m_Tsol2, t, 1e-6);
  EXPECT_NEAR(rs.m_Rsol1, rf, 1e-6);
  EXPECT_NEAR(rs.m_Tvis, t + 0.01f, 1e-6);
  EXPECT_FLOAT_EQ(rs.m_emis2, 0.2f);
  // Fractions are cut off, not rounded: 10.7, 20.2 and 30.9 become 10, 20 and 30. Packed with the
  // first part lowest, that is 10 + 5120 + 1966080 = 1971210.
  EXPECT_EQ(rs.m_Color, 10 | 20 << 8 | 30 << 16);
  // The pointer was null before the run, so the run has to put it back after using its own block.
  EXPECT_EQ(CurrentSpectralArrays(), nullptr);

  // The back run reads the back transmittance and changes only the back values.
  lib.Run("UPDATE SpectralData SET Tb = 0.5");
  Reload(rs, 70);
  ASSERT_EQ(rs.CalcOpticalProperties(true), 0);
  Reload(rs, 70);
  // Every Tb is 0.5, so their mean is 0.5 too, while Tsol below must keep the 0.802 of the front
  // run.
  EXPECT_FLOAT_EQ(rs.m_Tsol2, 0.5f);
  EXPECT_NEAR(rs.m_Tsol, t, 1e-6);
}

TEST_F(GlassLayers, ShadeMaterialWithTheSameIDStopsThePreparation) {
  AddOpticalRecord(prismo, 7, 80, "S.DAT", "", MakeRows(2));
  CGlassRS rs(&lib.db);
  Import(rs, 80, 80);
  // The clash is made after the import, so it is the preparation that has to find it.
  lib.Run("INSERT INTO ShadeMaterial (ID, Name, SpectralData, Status, Timestamp) VALUES (80, 'Screen', 0, 0, 0)");
  Reload(rs, 80);
  F4LayerRecord rec;
  EXPECT_EQ(rs.PrepareLayerSpectra(&rec, false, 0, true), -1);
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text,
            "There is a conflict between Shading Material Library ID and the Glass Library ID (# 80). The calculation "
            "cannot be performed.");
}

// Makes an import fail partway, once over an existing layer and once for a new one, and checks
// that the library is unchanged each time.
TEST_F(GlassLayers, FailedImportLeavesTheLibraryAsItWas) {
  AddOpticalRecord(prismo, 1, 300, "OLD.DAT", "#", MakeRows(3));
  CGlassRS rs(&lib.db);
  ASSERT_GT(Import(rs, 300, 300), 0);
  // The new version of the record holds a row the library refuses.
  AddOpticalRecord(prismo, 2, 301, "NEW.DAT", "", MakeRows(4, 0.5f));
  {
    // The trigger is created through a separate SQLite connection. It is stored in the database
    // file, so it also acts on inserts made through the library's own connection.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(RunningProgram().m_strMainDatabasePath.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER refuse BEFORE INSERT ON SpectralData WHEN NEW.Wavelength > 0.82 BEGIN "
                           "SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  const std::string before = Text("SELECT Timestamp FROM Glass WHERE ID = 300");
  Reload(rs, 300);
  // The Import helper would insert glass 300 a second time, so the source is opened and passed on
  // directly here.
  CP5GlazingProperties src(&prismo);
  src.Open();
  ASSERT_TRUE(src.FindByID(301, false));
  EXPECT_EQ(rs.ImportOpticalData(&src, true, nullptr, true, nullptr, false, 300), 0);
  EXPECT_EQ(rs.m_Name, "OLD.DAT");  // the recordset shows the row as stored
  EXPECT_EQ(Text("SELECT Name FROM Glass WHERE ID = 300"), "OLD.DAT");
  EXPECT_EQ(Text("SELECT Certification FROM Glass WHERE ID = 300"), "#");
  EXPECT_EQ(Text("SELECT Timestamp FROM Glass WHERE ID = 300"), before);
  EXPECT_EQ(Text("SELECT FileName FROM GlazingProperties WHERE NFRC_ID = 300"), "OLD.DAT");
  // The three old rows are neither lost nor joined by rows of the new record, whose wavelengths
  // start at 0.81, below the trigger's limit, and go on to 0.84.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData"), 3);
  // A transaction left open would hold the next import's changes in the failed one.
  EXPECT_FALSE(lib.db.InTransaction());

  // A first import that fails leaves no head row behind.
  EXPECT_EQ(Import(rs, 302, 301), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlazingProperties WHERE NFRC_ID = 302"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData"), 3);
}

// Deletes first the sets that refer to a state layer and then the layer's optical data, checking
// that unrelated rows stay.
TEST_F(GlassLayers, DeletingOpticalDataAndStateSets) {
  AddOpticalRecord(prismo, 1, 400, "P.DAT", "", MakeRows(2));
  AddOpticalRecord(prismo, 2, 401, "S.DAT", "", MakeRows(2));
  CGlassRS parent(&lib.db), state(&lib.db);
  const std::int32_t parentGlazing = Import(parent, 400, 400), stateGlazing = Import(state, 401, 401);
  // Two sets use the state layer; a third set does not.
  for (const auto& [setParent, index, glz] : std::vector<std::tuple<int, int, int>>{
           {parentGlazing, 1, stateGlazing}, {parentGlazing, 2, 77}, {555, 1, stateGlazing}, {666, 1, 78}})
    lib.Run("INSERT INTO Chromogenics (ParentID, [Index], GlzID, PropertyValue, PropertyType) VALUES (" +
            std::to_string(setParent) + ", " + std::to_string(index) + ", " + std::to_string(glz) + ", 1.5, 'Volts')");
  // DeleteChromogenicReferences takes no argument and works from the current row, so the state
  // layer has to be loaded first.
  Reload(state, 401);
  state.DeleteChromogenicReferences();
  // Whole sets go, not just the rows naming the state: the parent's row for 77 is removed with its
  // set. Of four rows, only the one under 666 remains.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Chromogenics"), 1);
  EXPECT_EQ(Count("SELECT ParentID FROM Chromogenics"), 666);
  // A set row without a parent cannot be deleted by its parent: the deletion ends instead of
  // finding the same row for ever.
  lib.Run("INSERT INTO Chromogenics (ParentID, [Index], GlzID, PropertyValue, PropertyType) VALUES (NULL, 1, " +
          std::to_string(stateGlazing) + ", 1, 'Volts')");
  state.DeleteChromogenicReferences();
  // The row without a parent stays, beside the one left from before.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Chromogenics"), 2);

  // The call takes the glass ID, which is the NFRC_ID of the head row. The spectral rows hang on
  // the glazing key instead, so both tables are checked.
  state.DeleteOpticalData(401);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlazingProperties WHERE NFRC_ID = 401"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID = " + std::to_string(stateGlazing)), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SpectralData WHERE GlazingID = " + std::to_string(parentGlazing)), 2);
}

TEST_F(GlassLayers, RecordErrorsAndSelections) {
  // The IDs give specularities 0, 1 and 2; the first two are accepted and 2 is reported.
  for (int id : {5, 6, 7})
    lib.Run("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Specularity) VALUES (" +
            std::to_string(id) + ", 0, 0, 'G" + std::to_string(id) + "', 0, " + std::to_string(id - 5) + ")");
  lib.Run("UPDATE Glass SET Specularity = 2 WHERE ID = 7");
  CGlassRS rs(&lib.db);
  EXPECT_EQ(rs.GetRecordErrorsForID(5), "");
  EXPECT_EQ(rs.GetRecordErrorsForID(6), "");
  EXPECT_EQ(rs.GetRecordErrorsForID(7), "G7 (ID = 7) has an invalid specularity type.");
  // With no row there is no name to show, so the message begins with the ID itself.
  EXPECT_EQ(rs.GetRecordErrorsForID(8), "8 cannot be found in the Glass table.");

  EXPECT_TRUE(rs.SelectIDs({5}));
  EXPECT_EQ(rs.GetSQL(), "Select * from Glass where ID IN (5)");
  EXPECT_TRUE(rs.SelectIDs({5, 7}));
  EXPECT_EQ(rs.GetSQL(), "Select * from Glass where ID IN (5,7)");
  // Row 6 exists but is not in the list, so a count of 3 would mean the condition was ignored.
  EXPECT_EQ(rs.GetRecordCount(), 2);
  // An empty list is turned down with false; a condition with nothing in its brackets would select
  // no glass.
  EXPECT_FALSE(rs.SelectIDs({}));
  EXPECT_TRUE(rs.SelectID(6));
  EXPECT_EQ(rs.m_Name, "G6");
  // A single ID that matches no row also gives false, so callers should test the result before
  // using the fields.
  EXPECT_FALSE(rs.SelectID(99));
}
