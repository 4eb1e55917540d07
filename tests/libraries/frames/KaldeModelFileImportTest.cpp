// Frame import from model files read by the KALDE document itself (no stand-in reader).
#include <fstream>
#include <string>

#include "FramesTestSupport.h"
#include "KaldeModelWriter.h"
#include "libraries/FrameRS.h"
#include "platform/dao/DaoRecordset.h"

namespace {

// Runs the import through real model files. A test writes bytes to sill.kld in the database
// folder, and the registered document reads them back.
struct ModelFileImport : framestest::LibraryFixture {
  std::filesystem::path model;

  void SetUp() override {
    LibraryFixture::SetUp();
    // Has to follow the base SetUp, which installs the fake document and reader; in the opposite
    // order the fakes would replace the real ones.
    RegisterKaldeServices();
    model = dir / "sill.kld";
    // These lists are shared by the whole process and outlive a test. The damaged-file test
    // expects no materials at the end, so it must begin with none.
    theMaterialList.DeleteAll();
    theBCList.DeleteAll();
  }
  void TearDown() override {
    theBCList.DeleteAll();
    theCavityGasList.DeleteAll();
    theMaterialList.DeleteAll();
    theUFactorTagNames.RemoveAll();
    LibraryFixture::TearDown();
  }
  static ModelTag Tag(const std::string& name, float flux, float length, float deltaT) {
    ModelTag t;
    t.name = name;
    t.flux = flux;
    // All length kinds get the same value, so the expected U-factors do not depend on which kind
    // the import asks for.
    for (float& l : t.lengths) l = length;
    t.deltaT = deltaT;
    return t;
  }
  ModelSpec Good() const {
    ModelSpec spec;
    spec.crossSection = "Jamb";
    // The frame flux is negative and the edge flux positive, so the test also shows that only the
    // size of the flux matters.
    spec.ufactors = {{Tag("Frame", -30.0f, 150.0f, 39.0f), Tag("Edge", 12.0f, 63.5f, 39.0f)}};
    return spec;
  }
  void AddRecord(int id) {
    Exec("INSERT INTO frame (ID, Status, Timestamp, Name, Uval, U_edge, EdgeCorrelation, Pfd, WettedLength, "
         "Ucenter, Igthick, Abs, Comment, Filename, Color, Source, Type) VALUES (" +
         std::to_string(id) + ", 0, 1000, 'f', 9, 9, 2, 9, 9, 9, 9, 0.55, 'old', 'sill.kld', 123, 0, 1)");
  }
  std::string Row(int id) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM frame WHERE ID = " + std::to_string(id));
    std::string row;
    for (int i = 0; i < rs.GetFieldCount(); ++i) row += rs.GetFieldValue(i).AsString() + "|";
    return row;
  }
};

TEST_F(ModelFileImport, FrameAndEdgeUFactorsComeFromTheFilesTags) {
  ModelWriter(Good()).Save(model);
  AddRecord(5);
  CFrameRS rs;
  ASSERT_TRUE(rs.SelectID(5));
  ASSERT_EQ(rs.ImportKaldeFile(false), 0);
  rs.Requery();
  ASSERT_TRUE(rs.FindID(5));
  // |flux| x 1000 / length / temperature difference
  EXPECT_NEAR(rs.m_Uval, 30.0 * 1000 / 150 / 39, 1e-5);
  // 12 x 1000 / 63.5 / 39, about 4.846.
  EXPECT_NEAR(rs.m_U_edge, 12.0 * 1000 / 63.5 / 39, 1e-5);
  EXPECT_FLOAT_EQ(rs.m_Pfd, 150.0f);
  EXPECT_EQ(rs.m_Comment, "the comment");
  EXPECT_EQ(rs.m_Source, 2);
  EXPECT_FLOAT_EQ(rs.m_Ucenter, 9.0f);  // the model embeds no glazing system
}

// Files that are cut short or contradict themselves must fail the import as a whole: return -1,
// leave the row alone and keep no material in the shared list.
TEST_F(ModelFileImport, DamagedFilesAreRefusedAndTheRecordStays) {
  const std::vector<std::uint8_t> whole = ModelWriter(Good()).Bytes();
  ModelSpec tooManyCases = Good();
  tooManyCases.caseCount = 9;
  ModelSpec badIndex = Good();
  badIndex.mesh.nodeIndex = 7;
  // The second cut drops just the last three bytes, so nearly all of the content is readable
  // before the file ends. The last two files are complete in length but carry a count or an index
  // that is out of range.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> files = {
      {"cut after the header", {whole.begin(), whole.begin() + 60}},
      {"cut inside the U-factor list", {whole.begin(), whole.end() - 3}},
      {"nine result cases", ModelWriter(tooManyCases).Bytes()},
      {"element node index past the nodes", ModelWriter(badIndex).Bytes()},
  };
  AddRecord(5);
  const std::string before = Row(5);
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    // The temporary stream is closed at the end of this statement, so all bytes are on disk before
    // the import opens the file.
    std::ofstream(model, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ui.calls.clear();
    CFrameRS rs;
    ASSERT_TRUE(rs.SelectID(5));
    EXPECT_EQ(rs.ImportKaldeFile(false), -1);
    // Only requires that the user is told something; the wording is left open here.
    EXPECT_FALSE(ui.calls.empty());
    EXPECT_EQ(Row(5), before);
    EXPECT_EQ(theMaterialList.GetCount(), 0);
  }
}

TEST_F(ModelFileImport, EmbeddedGlazingSystemGivesCentreUFactorAndThickness) {
  ModelSpec spec = Good();
  // Default values of the spec, which the checks below expect to come out as 1.6 and 24.7.
  GlazingSpec glazing;
  spec.glazing = {glazing};
  ModelWriter(spec).Save(model);
  AddRecord(5);
  {
    // The block ends the first recordset before the file is rewritten and the record imported
    // again.
    CFrameRS rs;
    ASSERT_TRUE(rs.SelectID(5));
    ASSERT_EQ(rs.ImportKaldeFile(false), 0);
    rs.Requery();
    ASSERT_TRUE(rs.FindID(5));
    EXPECT_FLOAT_EQ(rs.m_Ucenter, 1.6f);
    EXPECT_FLOAT_EQ(rs.m_Igthick, 24.7f);
  }
  // A centre U-factor the model never calculated (negative) is not stored; the thickness is.
  spec.glazing[0].uFactor[0] = -1.0f;
  spec.glazing[0].thickness = {4.0f, 4.0f};
  ModelWriter(spec).Save(model);
  ui.calls.clear();
  CFrameRS rs;
  ASSERT_TRUE(rs.SelectID(5));
  ASSERT_EQ(rs.ImportKaldeFile(false), 0);
  rs.Requery();
  ASSERT_TRUE(rs.FindID(5));
  EXPECT_FLOAT_EQ(rs.m_Ucenter, 1.6f);
  EXPECT_FLOAT_EQ(rs.m_Igthick, 20.7f);
  EXPECT_FALSE(ui.calls.empty()) << "the missing edge-of-glass condition is reported";
}

TEST_F(ModelFileImport, NegativeCentreUFactorIsNotStored) {
  // The stand-in document: a glazing system whose centre U-factor was not calculated.
  framestest::InstallFakeKalde();
  framestest::FakeModel m;
  m.tags["Frame"].ufactor = 1.8f;
  m.tags["Frame"].lengths = {55, 0, 0, 0, 0, 0};
  m.tags["Edge"].ufactor = 2.2f;
  m.tags["Edge"].lengths = {63.5f, 0, 0, 0, 0, 0};
  // Only the centre U-factor is negative; the thickness is usable.
  m.glazings.emplace(0, framestest::FakeGlazing(-1.0f, 24.0f));
  framestest::Models()[model.string()] = m;
  AddRecord(5);
  CFrameRS rs;
  ASSERT_TRUE(rs.SelectID(5));
  ASSERT_EQ(rs.ImportKaldeFile(false), 0);
  rs.Requery();
  ASSERT_TRUE(rs.FindID(5));
  EXPECT_FLOAT_EQ(rs.m_Uval, 1.8f);
  // This record was never imported before, so the value that survives is the 9 from AddRecord.
  EXPECT_FLOAT_EQ(rs.m_Ucenter, 9.0f);
}

}  // namespace
