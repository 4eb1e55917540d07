// Reading whole KALDE model files written by the fixture writer: every version band, the
// frame import's U-factor tags, damaged files and the library merge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "../support/PipeServer.h"
#include "KaldeModelWriter.h"
#include "base/ScriptedUserInterface.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyBC.h"

namespace {

// Gives a test its own folder for model files and a scripted user interface, whose "calls" list
// records the messages shown. Write and WriteBytes put a file into that folder and return its
// path, which the test then opens with a CKaldeDoc.
class ModelFileTest : public KaldeModelTest {
 protected:
  void SetUp() override {
    KaldeModelTest::SetUp();
    // The process id separates test programs running at once, the counter the tests within one of
    // them, so no test finds files left by another.
    static int counter = 0;
    dir = std::filesystem::temp_directory_path() /
          ("fenrik-kld-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    scoped = std::make_unique<ScopedUserInterface>(ui);
  }
  void TearDown() override {
    // The scripted interface is taken out first, while "ui" still exists, and the base class is
    // torn down last, the reverse of SetUp.
    scoped.reset();
    std::filesystem::remove_all(dir);
    KaldeModelTest::TearDown();
  }
  // The file name matters beyond the disk: an import uses its title as the prefix for materials,
  // so the default name leads to "Sill:Steel". Writing the same name again replaces the file.
  std::filesystem::path Write(const ModelSpec& spec, const std::string& name = "Sill.kld") {
    const auto path = dir / name;
    ModelWriter(spec).Save(path);
    return path;
  }
  // For contents the model writer would not produce, such as truncated files, an empty file or
  // XML.
  std::filesystem::path WriteBytes(const std::vector<std::uint8_t>& bytes, const std::string& name = "Sill.kld") {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // The same value goes into each of the tag's lengths, so the U-factor a test expects does not
  // depend on which of them is in use.
  static ModelTag Tag(const std::string& name, float flux, float length, float deltaT) {
    ModelTag t;
    t.name = name;
    t.flux = flux;
    for (float& l : t.lengths) l = length;
    t.deltaT = deltaT;
    return t;
  }

  std::filesystem::path dir;
  ScriptedUserInterface ui;
  // Declared after "ui" so that it is destroyed before it, should TearDown not have released it.
  std::unique_ptr<ScopedUserInterface> scoped;
};

// Writes the same model under different version words and checks which parts of it are read. What
// an older version does not carry must keep its default, not take a value from the bytes that
// follow.
TEST_F(ModelFileTest, EveryVersionBandReadsItsHeaderAndSections) {
  struct Case {
    std::uint16_t word;
    std::int32_t width;
    std::string crossSection, comment, writer;
    bool setsUnits, hasUFactors, hasTagList;
  };
  // In the oldest version the expected width 47872 is the version word 0xBB00 itself. Units come
  // in with 0xBB0A, cross section, comment and writer are expected at 0xBB0D, and U-factors at
  // 0xBB11.
  const Case cases[] = {
      {0xBB00, 47872, "Unspecified", "", "", false, false, false},
      {0xBB03, 400, "Unspecified", "", "", false, false, false},
      {0xBB06, 400, "Unspecified", "", "", false, false, false},
      {0xBB09, 400, "Unspecified", "", "", false, false, false},
      {0xBB0A, 400, "Unspecified", "", "", true, false, false},
      {0xBB0D, 400, "Jamb", "the comment", "Version 7.4", true, false, false},
      {0xBB11, 400, "Jamb", "the comment", "Version 7.4", true, true, true},
      {0xBB17, 400, "Jamb", "the comment", "Version 7.4", true, true, true},
      {0xBB18, 400, "Jamb", "the comment", "Version 7.4", true, true, true},
      {0xBB30, 400, "Jamb", "the comment", "Version 7.4", true, true, true},
      {0xCC18, 400, "Jamb", "the comment", "Version 7.4", true, true, true},
      {0xCC05, 400, "Jamb", "the comment", "Version 7.4", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Empties the shared lists. Otherwise "Steel" from the previous case would still be found, and
    // the check for versions that merge no materials would fail.
    Clean();
    ModelSpec spec;
    spec.versionWord = c.word;
    spec.unitSystem = 0;
    spec.ufactors = {{Tag("Frame", 12.0f, 100.0f, 40.0f)}};
    // Set to the opposite of the file's 0, so the check below can tell a file that sets the units
    // from one that leaves them alone.
    theUnitSystem = 1;
    CKaldeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
    // A word of the 0xCC family is read as version 0xBB18 whatever its low byte: 0xCC05 has the
    // sections of 0xBB18, not those of version 5.
    EXPECT_EQ(doc.m_fileVersion, (c.word >> 8) == 0xCC ? 0xBB18 : c.word);
    EXPECT_EQ(doc.m_width, c.width);
    EXPECT_EQ(doc.m_height, 300);
    EXPECT_FLOAT_EQ(doc.GetScale(), 0.1f);  // the stored grid scale never survives
    EXPECT_FLOAT_EQ(doc.GetOrigin().x, 1.5f);
    EXPECT_EQ(doc.GetCrossSectionType(), c.crossSection);
    EXPECT_EQ(doc.GetComment(), c.comment);
    EXPECT_EQ(doc.GetWriterVersion(), c.writer);
    EXPECT_EQ(theUnitSystem, c.setsUnits ? 0 : 1);
    EXPECT_EQ(doc.Shapes().size(), 2u);
    EXPECT_TRUE(doc.HasGeometry());
    EXPECT_EQ(doc.GetResultsStatus(), 1);
    // The results mesh is expected from version 5 on, and in the 0xCC family regardless of the low
    // byte.
    const bool v5 = (c.word & 0xFF) >= 5 || (c.word >> 8) == 0xCC;
    EXPECT_EQ(doc.GetResultsMesh(0) != nullptr, v5);
    if (v5) {
      EXPECT_EQ(doc.GetResultsMesh(0)->GetNodeCount(), 2);
    }
    EXPECT_EQ(doc.GetTagList(0).GetCount(), c.hasTagList ? 1 : 0);
    EXPECT_EQ(doc.m_uvalueLists[0].GetCount(), c.hasUFactors ? 1 : 0);
    if (c.hasUFactors) {
      // Flux times 1000, over the length in mm and the temperature difference: 12 * 1000 / 100 /
      // 40 = 3.
      EXPECT_NEAR(doc.GetTagUFactor(std::string("Frame"), -1), 12.0f * 1000 / 100 / 40, 1e-5);
    }
    // Materials were merged (version 4 on); the U-factor tag names were listed.
    EXPECT_EQ(theMaterialList.FindByName("Steel") != nullptr, (c.word & 0xFF) >= 4 || (c.word >> 8) == 0xCC);
    EXPECT_TRUE(theUFactorTagNames.ContainsNoCase("Edge"));
  }
  // The last cases switched the program to the file's units, so the setting is put back for the
  // tests that follow.
  theUnitSystem = 1;
}

// The cross section a file names and its first glazing system's orientation give the direction
// of gravity in the section, unless the user set one: down a vertical section, across the
// section of a head or sill by where the glazing faces.
TEST_F(ModelFileTest, GravityFollowsTheCrossSectionAndTheGlazingOrientation) {
  struct Case {
    std::string section;
    int orientation;  // of glazing system 1; -1: no glazing system
    std::uint16_t userSet;
    float x, y, z;
    bool head, sill, vertical;
  };
  // Head and sill point in opposite directions for the same glazing orientation: 0 and 1 give
  // gravity along y, 2 and 3 along x. Vertical sections give -z whatever the orientation. Anything
  // else falls back to -y: an unknown orientation, no glazing system, or another section name.
  // Names are compared without case, and the shortened "Verti" is not taken for a vertical
  // section.
  const Case cases[] = {
      {"Head", 0, 0, 0, 1, 0, true, false, false},
      {"SILL", 0, 0, 0, -1, 0, false, true, false},
      {"head", 1, 0, 0, -1, 0, true, false, false},
      {"Sill", 1, 0, 0, 1, 0, false, true, false},
      {"Head", 2, 0, -1, 0, 0, true, false, false},
      {"sill", 2, 0, 1, 0, 0, false, true, false},
      {"Head", 3, 0, 1, 0, 0, true, false, false},
      {"Sill", 3, 0, -1, 0, 0, false, true, false},
      {"Head", 4, 0, 0, -1, 0, true, false, false},   // an unknown orientation
      {"Meeting rail", 2, 0, 0, -1, 0, false, false, false},
      {"Head", -1, 0, 0, -1, 0, true, false, false},  // no glazing system
      {"JAMB", 2, 0, 0, 0, -1, false, false, true},
      {"Vertical divider", 0, 0, 0, 0, -1, false, false, true},
      {"wall - horizontal cross section", 0, 0, 0, 0, -1, false, false, true},
      {"Verti", 0, 0, 0, -1, 0, false, false, false},
      {"Head", 2, 1, 0, -9.81f, 0, true, false, false},  // the user's vector
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section + " " + std::to_string(c.orientation));
    Clean();
    ModelSpec spec;
    spec.crossSection = c.section;
    spec.gravitySet = c.userSet;
    // With -1 the list of glazing systems stays empty, which is a case of its own and not the same
    // as orientation 0.
    if (c.orientation >= 0) {
      GlazingSpec g;
      g.orientation = static_cast<std::uint16_t>(c.orientation);
      spec.glazing = {g};
    }
    CKaldeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
    EXPECT_EQ(doc.IsHeadSection(), c.head);
    EXPECT_EQ(doc.IsSillSection(), c.sill);
    EXPECT_EQ(doc.IsVerticalSection(), c.vertical);
    // 9 is not an expected component, so one that GetGravityVector left unset would be noticed.
    float x = 9, y = 9, z = 9;
    doc.GetGravityVector(x, y, z);
    // Exact comparison is right here: the components are fixed values or the user's own, which are
    // passed on without scaling to length 1, as -9.81 shows.
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(z, c.z);
  }
}

// The case queries take a negative case as the current one; grid points map back to the model
// coordinates they were mapped from, within a grid step.
TEST_F(ModelFileTest, CaseQueriesAndTheGridFrame) {
  ModelSpec spec;
  spec.caseCount = 3;
  // The middle case has no tags, so a query that went to the wrong case would find an empty list
  // or another tag.
  spec.ufactors = {{Tag("Frame", 12.0f, 100.0f, 40.0f)}, {}, {Tag("Edge", 5.0f, 50.0f, 20.0f)}};
  CKaldeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
  EXPECT_FLOAT_EQ(doc.GetCaseValue(0), 20.0f);
  EXPECT_FLOAT_EQ(doc.GetCaseValue(2), 22.0f);
  EXPECT_EQ(doc.GetUValueList(1).GetCount(), 0);
  doc.SetCurrentResultCase(2);
  EXPECT_FLOAT_EQ(doc.GetCaseValue(-1), 22.0f);
  // Compares addresses: -1 must give the list of case 2 itself and not a copy of it.
  EXPECT_EQ(&doc.GetUValueList(-1), &doc.GetUValueList(2));
  EXPECT_NEAR(doc.GetUValueList(-1).GetUFactor("Edge", -1), 5.0f * 1000 / 50 / 20, 1e-5);
  EXPECT_EQ(doc.GetShapeCount(), 2);

  // Scale 0.1 mm per grid step: 400 x 300 extents are 400 x 300 pixels; at 0.05 twice as many.
  std::int32_t w = 0, h = 0;
  doc.GetExtentsInPixels(w, h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  EXPECT_FLOAT_EQ(doc.GetGridFactor(), 1.0f);
  // Half the scale doubles the pixels: 400 * 0.1 / 0.05 = 800, and the grid factor is 0.1 / 0.05 =
  // 2.
  doc.m_scale = 0.05f;
  doc.GetExtentsInPixels(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_FLOAT_EQ(doc.GetGridFactor(), 2.0f);
  // The offsets are in grid steps and are subtracted on the way to the grid: x = 12.5 is 250
  // steps, less 7 gives 243. GridToWorld adds them again before multiplying by the scale.
  // Different values and signs for x and y would show a swapped or reversed offset.
  doc.m_logicalOffsetX = 7;
  doc.m_logicalOffsetY = -3;
  const RPoint model[2] = {{12.5f, -4.25f}, {-30.0f, 81.0f}};
  std::int32_t grid[2][2];
  doc.MapToLogical(model, grid, 2, nullptr);
  RPoint back[2];
  doc.GridToWorld(grid, back, 2);
  // Within one grid step (the mapping to the grid rounds positive and truncates negative
  // coordinates).
  for (int i = 0; i < 2; ++i) {
    // A full grid step is allowed, plus a little for float rounding.
    EXPECT_NEAR(back[i].x, model[i].x, 1.0001 * doc.GetScale());
    EXPECT_NEAR(back[i].y, model[i].y, 1.0001 * doc.GetScale());
  }
  // A grid point maps to the model and back to itself.
  const std::int32_t point[1][2] = {{-81, 240}};
  RPoint world[1];
  doc.GridToWorld(point, world, 1);
  EXPECT_FLOAT_EQ(world[0].x, (-81 + 7) * 0.05f);
  EXPECT_FLOAT_EQ(world[0].y, (240 - 3) * 0.05f);
  // The rectangle is given as x, y of one corner and x, y of the other. Its corners must come out
  // exactly as GridToWorld gives them for single points.
  const std::int32_t corners[4] = {grid[0][0], grid[0][1], grid[1][0], grid[1][1]};
  RPoint rect[2];
  doc.GridRectToWorld(corners, rect);
  EXPECT_EQ(rect[0].x, back[0].x);
  EXPECT_EQ(rect[1].y, back[1].y);
}

// The comment field can hold the writer's version, two extra texts and the comment, separated by
// bars after a leading one. Bars after the fourth belong to the comment. If the leading bar is
// missing, or there are too few bars, as in "|only|two", the whole text is the comment and the
// other three stay empty.
TEST_F(ModelFileTest, PackedCommentSplitsOnlyWithItsLeadingBar) {
  const std::pair<std::string, std::array<std::string, 4>> cases[] = {
      {"|Version 7.5.1.0|a|b|comment|with bar", {"Version 7.5.1.0", "a", "b", "comment|with bar"}},
      {"plain comment", {"", "", "", "plain comment"}},
      {"|only|two", {"", "", "", "|only|two"}},
  };
  for (const auto& [packed, parts] : cases) {
    SCOPED_TRACE(packed);
    Clean();
    ModelSpec spec;
    spec.packedComment = packed;
    CKaldeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
    EXPECT_EQ(doc.GetWriterVersion(), parts[0]);
    EXPECT_EQ(doc.m_extraText1, parts[1]);
    EXPECT_EQ(doc.m_extraText2, parts[2]);
    EXPECT_EQ(doc.GetComment(), parts[3]);
  }
}

// Two result cases with the mesh left out: the U-factors come from the tag records and must not
// need a mesh.
TEST_F(ModelFileTest, TagUFactorsOfEachCaseAndCaseWithoutMesh) {
  ModelSpec spec;
  spec.caseCount = 2;
  spec.ufactors = {{Tag("Frame", -30.0f, 150.0f, 39.0f), Tag("Edge", 20.0f, 63.5f, 39.0f)},
                   {Tag("Frame", 10.0f, 150.0f, 0.0f)}};
  spec.withMesh = false;
  CKaldeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
  EXPECT_EQ(doc.GetResultsMesh(0), nullptr);
  EXPECT_EQ(doc.GetTagList(1).GetCount(), 1);
  EXPECT_FLOAT_EQ(doc.m_caseValues[1], 21.0f);
  // The queries below pass -1 and so follow the current case, which is why it is set before each
  // group.
  doc.SetCurrentResultCase(0);
  // The sign of the flux is dropped: -30 still gives 30 * 1000 / 150 / 39, about 5.13. Tag names
  // are found without regard to case.
  EXPECT_NEAR(doc.GetTagUFactor(std::string("frame"), -1), 30.0 * 1000 / 150 / 39, 1e-5);
  EXPECT_NEAR(doc.GetTagUFactor(std::string("Edge"), -1), 20.0 * 1000 / 63.5 / 39, 1e-5);
  EXPECT_FLOAT_EQ(doc.GetTagLength(std::string("Frame"), -1), 150.0f);
  doc.SetCurrentResultCase(1);
  // -1 means that there is no U-factor. A difference of 0 K would otherwise lead to a division by
  // zero.
  EXPECT_FLOAT_EQ(doc.GetTagUFactor(std::string("Frame"), -1), -1.0f);  // no temperature difference
  EXPECT_FLOAT_EQ(doc.GetTagUFactor(std::string("Edge"), -1), -1.0f);   // no such tag in case 1
}

TEST_F(ModelFileTest, MeshFluxAndNodeQueries) {
  ModelSpec spec;
  spec.mesh.nodes = 3;
  // Pairs of tag index and flux. Tag 1 occurs twice and its parts are added with their signs: 10.5
  // - 2.5 = 8. Asking for a tag that has no entry gives -1, while tag 0 has one with flux 0.
  spec.mesh.flux = {{1, 10.5}, {1, -2.5}, {0, 0.0}};
  CKaldeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
  const ResultsMesh* mesh = doc.GetResultsMesh(0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_DOUBLE_EQ(mesh->GetTagFlux(1), 8.0);
  EXPECT_DOUBLE_EQ(mesh->GetTagFlux(0), 0.0);
  EXPECT_DOUBLE_EQ(mesh->GetTagFlux(7), -1.0);
  // Nodes are addressed by number, starting at 1, so number 3 is the last of three. An unknown
  // number gives -1 as position.
  EXPECT_DOUBLE_EQ(mesh->GetNodePosition(3).x, 20.0);
  EXPECT_DOUBLE_EQ(mesh->GetNodePosition(9).x, -1.0);
  EXPECT_DOUBLE_EQ(mesh->GetNodeValue(2, 0), 16.0);
  // x = 5 is equally far from the nodes at 0 and 10, and the first one's value is returned.
  EXPECT_DOUBLE_EQ(mesh->GetValueNearest(0, 5.0f, 0.0f), 15.0);  // tie: the earlier node
  EXPECT_DOUBLE_EQ(mesh->m_xMax, 20.0);
  EXPECT_EQ(mesh->m_displayMode, 999);
}

// Takes a good model, spoils one thing at a time and expects the open to fail with a message and
// without a trace in the shared lists. Data from a file may therefore reach those lists only after
// the whole file has been read.
TEST_F(ModelFileTest, DamagedFilesAreRefusedAndChangeNothing) {
  // Each count alone fits in 32 bits. Their product is 2 to the power 60, which would wrap to 0 in
  // 32-bit arithmetic and pass a size check made after the multiplication.
  auto bigMesh = [](ModelSpec& s) { s.mesh.nodes = 0x40000000u; s.mesh.valuesPerNode = 0x40000000u; };
  struct Bad {
    const char* what;
    void (*mutate)(ModelSpec&);
  };
  // The entry without a function stands for the spec that bigMesh changes; the loop below picks it
  // by the null pointer.
  const Bad bad[] = {
      {"no result case", [](ModelSpec& s) { s.caseCount = 0; }},
      {"five result cases", [](ModelSpec& s) { s.caseCount = 5; }},
      {"huge node count", [](ModelSpec& s) { s.mesh.nodes = 0xFFFFFFF0u; }},
      {"node and value counts whose product overflows", nullptr},
      {"element counts differ between the two group records", [](ModelSpec& s) { s.mesh.elementsAgain = 2; }},
      {"element node index past the nodes", [](ModelSpec& s) { s.mesh.nodeIndex = 2; }},
      {"negative element node index", [](ModelSpec& s) { s.mesh.nodeIndex = -1; }},
      {"flux tag index past the tag names", [](ModelSpec& s) { s.mesh.flux = {{2, 1.0}}; }},
      {"huge flux tag count", [](ModelSpec& s) { s.tagCount = 0x7FFFFFFF; }},
      {"a glazing-system count without its records", [](ModelSpec& s) { s.glazingSystems = 1; }},
      {"version above the newest", [](ModelSpec& s) { s.versionWord = 0xBB31; }},
      {"unknown version family", [](ModelSpec& s) { s.versionWord = 0xAA10; }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    Clean();
    ModelSpec spec;
    spec.ufactors = {{Tag("Frame", 12.0f, 100.0f, 40.0f)}};
    if (b.mutate) b.mutate(spec);
    else bigMesh(spec);
    // A tag name known before the read stays; the file's own ones ("Edge") do not.
    theUFactorTagNames.AddUnique("Frame");
    // Adding a name marks the list as modified, so the flag is cleared here. If it is set
    // afterwards, the failed open did it.
    theUFactorTagNames.SetModified(false);
    // Messages add up over the loop, so the count before the open is kept and has to grow.
    const int shown = static_cast<int>(ui.calls.size());
    CKaldeDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(Write(spec).string()));
    EXPECT_GT(static_cast<int>(ui.calls.size()), shown);
    EXPECT_EQ(theUFactorTagNames.Names(), std::vector<std::string>{"Frame"});
    EXPECT_FALSE(theUFactorTagNames.IsModified());
    EXPECT_EQ(theMaterialList.GetCount(), 0);
    EXPECT_EQ(theBCList.GetCount(), 0);
    EXPECT_FALSE(doc.HasGeometry());
  }
}

// A shape dropped for having fewer than two points is freed while the file is still being
// read; a glazing-system list that names it (or a live shape) by its object index is refused.
TEST_F(ModelFileTest, ListsNamingAShapeReadBeforeAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::size_t> onePoint;
    // Objects are numbered in the order they are stored, and a class takes a number too. The
    // glazing list therefore names the first polyline with 2 and the second with 3, even when that
    // polyline has been dropped.
    std::uint16_t tag;  // object index: the class is 1, the two polylines 2 and 3
  } cases[] = {
      {"the dropped one-point polyline", {0}, 2},
      {"a kept polyline", {0}, 3},
      {"a dropped polyline after a kept one", {1}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    ModelSpec spec;
    spec.onePointPolylines = c.onePoint;
    spec.glazingSystems = 1;
    spec.glazingListTags = {c.tag};
    // Both ways of opening read the same sections, and neither may accept the list or leave
    // materials or conditions behind.
    for (bool import : {false, true}) {
      CKaldeDoc doc;
      doc.m_importMode = import;
      const std::size_t shown = ui.calls.size();
      EXPECT_FALSE(doc.OnOpenDocument(Write(spec).string()));
      ASSERT_GT(ui.calls.size(), shown);
      EXPECT_NE(ui.calls.back().text.find("Unable to read the model file"), std::string::npos) << ui.calls.back().text;
      EXPECT_FALSE(doc.HasGeometry());
      EXPECT_EQ(theMaterialList.GetCount(), 0);
      EXPECT_EQ(theBCList.GetCount(), 0);
    }
  }
}

// Cuts a model with two cases, tags and flux at each possible length, so the end of the data falls
// once into every field. The read has to fail at each of them, and before anything is merged into
// the libraries.
TEST_F(ModelFileTest, EveryTruncationIsRefusedWithoutLibraryChanges) {
  ModelSpec spec;
  spec.caseCount = 2;
  spec.ufactors = {{Tag("Frame", 12.0f, 100.0f, 40.0f)}, {Tag("Edge", 1.0f, 10.0f, 40.0f)}};
  spec.mesh.flux = {{1, 3.0}};
  const std::vector<std::uint8_t> whole = ModelWriter(spec).Bytes();
  // Starts at 1 because an empty file is accepted as an empty document; see the file name test
  // below.
  for (std::size_t n = 1; n < whole.size(); ++n) {
    Clean();
    CKaldeDoc doc;
    const bool read = doc.OnOpenDocument(WriteBytes({whole.begin(), whole.begin() + static_cast<long>(n)}).string());
    // ASSERT stops at the first length that fails, where EXPECT could report thousands of them.
    ASSERT_FALSE(read) << n << " of " << whole.size() << " bytes";
    ASSERT_EQ(theMaterialList.GetCount(), 0) << n;
    ASSERT_EQ(theBCList.GetCount(), 0) << n;
  }
  Clean();
  CKaldeDoc doc;
  // The whole file opens, so the refusals above come from the cut and not from the model.
  EXPECT_TRUE(doc.OnOpenDocument(WriteBytes(whole).string()));
}

// Which names are accepted is decided by the last part of the path: the extension in either case
// or none at all, and no further period. The period in the folder "a.b" does not matter. An empty
// path and an empty file both open as an empty document.
TEST_F(ModelFileTest, FileNamesAndEmptyFiles) {
  const auto good = Write(ModelSpec{}, "Head.KLD");
  const auto small = Write(ModelSpec{}, "head.kld");
  const auto bare = Write(ModelSpec{}, "Head");
  const auto dotted = Write(ModelSpec{}, "Head.2.kld");
  const auto other = Write(ModelSpec{}, "Head.txt");
  const std::string xmlText = "<?xml version=\"1.0\"?><KaldeModel/>";
  // This extension passes the check of the name, so the refusal comes from the contents and has
  // the other message.
  const auto xml = WriteBytes({xmlText.begin(), xmlText.end()}, "Head.KLDX");
  std::filesystem::create_directories(dir / "a.b");
  const auto folder = Write(ModelSpec{}, "a.b/Jamb.kld");
  const auto empty = WriteBytes({}, "Empty.kld");
  // A pipe or a folder in place of the model file is named for what it is, and never opened.
  ASSERT_EQ(::mkfifo((dir / "Pipe.kld").c_str(), 0600), 0);
  std::filesystem::create_directories(dir / "Folder.kld");
  // Watches the pipe and counts how often it is served. Opening a pipe can wait for its other end,
  // so the kind of file has to be checked before opening it.
  const testing_support::PipeServer pipe(dir / "Pipe.kld");
  struct Case {
    std::string path;
    bool opens;
    const char* message;
  };
  const Case cases[] = {
      {good.string(), true, nullptr},
      {small.string(), true, nullptr},
      {bare.string(), true, nullptr},
      {folder.string(), true, nullptr},
      {empty.string(), true, nullptr},
      {"", true, nullptr},
      {dotted.string(), false, "cannot contain periods"},
      {other.string(), false, "cannot contain periods"},
      {xml.string(), false, "Unable to read"},
      {(dir / "Missing.kld").string(), false, "doesn't exist."},
      {(dir / "Pipe.kld").string(), false, "Pipe.kld is not a regular file (a device, a pipe or a socket)."},
      {(dir / "Folder.kld").string(), false, "Folder.kld is a folder, not a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Clean();
    // Cleared for each case, so exactly one message is expected for a refusal and none for a
    // success.
    ui.calls.clear();
    CKaldeDoc doc;
    EXPECT_EQ(doc.OnOpenDocument(c.path), c.opens);
    if (c.message) {
      ASSERT_EQ(ui.calls.size(), 1u);
      EXPECT_NE(ui.calls[0].text.find(c.message), std::string::npos) << ui.calls[0].text;
    } else {
      EXPECT_TRUE(ui.calls.empty());
    }
  }
  EXPECT_EQ(pipe.Served(), 0) << "the pipe was opened";
}

// "Steel" is in the library with other values, so the file's version is added as "Sill:Steel" and
// the library's keeps 45. "Cork" is unknown there and still gets the prefix, as an import adds to
// the model's own materials and not to the shared ones. The second round finds both and adds
// nothing, so the count stays at 3.
TEST_F(ModelFileTest, ImportAddsDifferingMaterialsUnderTheModelTitleOnce) {
  new CMaterial("Steel", 45.0f, 0, true);
  ModelSpec spec;
  spec.materials = {"Steel", "Cork"};
  const auto path = Write(spec, "Sill.kld");
  for (int round = 0; round < 2; ++round) {
    CKaldeDoc doc;
    // Has to be set before opening, because the materials are merged during the open.
    doc.m_importMode = true;
    ASSERT_TRUE(doc.OnOpenDocument(path.string()));
    EXPECT_EQ(theMaterialList.GetCount(), 3) << round;
    ASSERT_NE(theMaterialList.FindByName("Sill:Steel"), nullptr);
    EXPECT_TRUE(theMaterialList.FindByName("Sill:Steel")->IsDocumentLocal());
    EXPECT_FLOAT_EQ(theMaterialList.FindByName("Steel")->GetConductivity(), 45.0f);
    EXPECT_NE(theMaterialList.FindByName("Sill:Cork"), nullptr);
  }
}

// Goes through the registered factory, as a caller that does not create a CKaldeDoc itself. The
// prefixed "Sill:Steel" shows that it opens in import mode. A failure gives a null pointer, not a
// half-read document.
TEST_F(ModelFileTest, FactoryOpensInImportModeAndRefusesDamage) {
  RegisterKaldeServices();
  ModelSpec spec;
  spec.ufactors = {{Tag("Frame", 12.0f, 100.0f, 40.0f)}};
  auto doc = OpenKaldeDocument(Write(spec));
  ASSERT_NE(doc, nullptr);
  EXPECT_NEAR(doc->GetTagUFactor("Frame", -1), 3.0f, 1e-6);
  EXPECT_EQ(doc->GetCrossSectionType(), "Jamb");
  EXPECT_NE(theMaterialList.FindByName("Sill:Steel"), nullptr);
  Clean();
  spec.caseCount = 7;
  EXPECT_EQ(OpenKaldeDocument(Write(spec)), nullptr);
  EXPECT_EQ(theMaterialList.GetCount(), 0);
  // The factory is set for the whole program, so the registration is undone at the end.
  SetKaldeDocumentFactory(nullptr);
}

}  // namespace

TEST_F(ModelFileTest, PathsOfAnOpenedAndAnUntitledDocument) {
  // The last model folder is a program-wide setting that opening changes; it is put back at the
  // end.
  const std::string savedFolder = KaldeLastModelFolder;
  ModelSpec spec;
  CKaldeDoc doc;
  const auto path = Write(spec, "Head.KLD");
  ASSERT_TRUE(doc.OnOpenDocument(path.string()));
  // Opened outside import mode: the folder of the file becomes the last model folder.
  EXPECT_EQ(KaldeLastModelFolder, dir.string());
  EXPECT_EQ(doc.GetFullPath(), path.string());
  EXPECT_EQ(doc.GetFolder(), dir.string() + "/");
  // The title takes the extension in lower case, while the full path keeps the spelling it was
  // opened with.
  EXPECT_EQ(doc.GetDocumentTitle(), "Head.kld");
  EXPECT_EQ(doc.GetTitleFileName(), "Head.kld");
  EXPECT_EQ(GetTitleBase(doc), "Head");
  // The temporary copy lies beside the model, with the extension replaced.
  EXPECT_EQ(doc.GetTempFilePath(), (dir / "Head.tmp").string());

  // An import leaves the last folder alone.
  KaldeLastModelFolder = "/elsewhere";
  CKaldeDoc imported;
  imported.m_importMode = true;
  ASSERT_TRUE(imported.OnOpenDocument(path.string()));
  EXPECT_EQ(KaldeLastModelFolder, "/elsewhere");

  // Untitled: the last folder, one separator, no title.
  for (const std::string folder : {"/models", "/models/", "C:\\models\\"}) {
    SCOPED_TRACE(folder);
    KaldeLastModelFolder = folder;
    CKaldeDoc untitled;
    // A separator is added unless the folder ends in one, and a backslash counts as one as well,
    // so "C:\\models\\" stays as it is.
    const std::string expected = folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
    EXPECT_EQ(untitled.GetFullPath(), expected);
    // Without a file there is no place for a temporary copy, so the path is empty and there is
    // nothing to delete.
    EXPECT_EQ(untitled.GetTempFilePath(), "");
    EXPECT_FALSE(untitled.DeleteTempFile());
  }
  KaldeLastModelFolder = savedFolder;
}

// DeleteTempFile returns true when it removed a file and false when there was none. AutoSave is
// then tried with the setting off and on; after a failed save the document must still know that it
// has unsaved changes.
TEST_F(ModelFileTest, TheTemporaryCopyIsDeletedAndNeverHalfWritten) {
  ModelSpec spec;
  CKaldeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(spec, "Jamb.kld").string()));
  const std::filesystem::path temp = doc.GetTempFilePath();
  std::ofstream(temp) << "old copy";
  EXPECT_TRUE(doc.DeleteTempFile());
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_FALSE(doc.DeleteTempFile());

  // Auto-save off (the program's setting): nothing is written.
  doc.SetModified(true, false);
  // Having nothing to do counts as success, so a caller does not report an error while auto-save
  // is off.
  EXPECT_TRUE(doc.AutoSave());
  EXPECT_FALSE(std::filesystem::exists(temp));
  // On: this program does not write model files, so the save fails, leaves no file and the
  // document stays modified.
  const bool saved = KaldeAutoSave;
  KaldeAutoSave = true;
  EXPECT_FALSE(doc.AutoSave());
  // Put back before the remaining checks, so the setting stays on no longer than the one call
  // needs it.
  KaldeAutoSave = saved;
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_TRUE(doc.IsModified());
  // The mark that a copy is being saved is taken back after a failure too; left set, it would
  // describe a save that has ended.
  EXPECT_FALSE(doc.IsSavingTempCopy());
}

// While the lock is on, SetModified neither marks the document nor drops its results; after
// unlocking, the same call does both. The second part checks the extents in pixels against their
// upper limits.
TEST_F(ModelFileTest, TheModificationLockKeepsTheResults) {
  ModelSpec spec;
  CKaldeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
  ASSERT_NE(doc.GetResultsStatus(), 0);
  EXPECT_EQ(doc.GetResultsFlag(), 1);  // bit 0 of the results word
  EXPECT_EQ(doc.IsGlazingGapCavity(), 1);  // the writer's models count glazing gaps as cavities
  doc.LockModifications();
  // The second argument asks for the results to be dropped along with the change. Other tests pass
  // false to mark the document alone.
  doc.SetModified(true, true);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_NE(doc.GetResultsStatus(), 0);
  doc.UnlockModifications();
  doc.SetModified(true, true);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.GetResultsStatus(), 0);
  doc.ClearModified();
  EXPECT_FALSE(doc.IsModified());

  // Extents capped at 16 bits with the small-coordinates option.
  doc.m_width = 5000;
  doc.m_height = 70000;
  doc.m_scale = 0.01f;  // ten pixels per grid unit
  std::int32_t w = 0, h = 0;
  doc.GetClippedExtents(w, h);
  // 5000 * 0.1 / 0.01 = 50000 and 70000 * 0.1 / 0.01 = 700000. Both are above 0x7FFF (32767), so
  // the option cuts both.
  EXPECT_EQ(w, 50000);
  EXPECT_EQ(h, 700000);
  const bool small = KaldeSmallCoordinates;
  KaldeSmallCoordinates = true;
  doc.GetClippedExtents(w, h);
  EXPECT_EQ(w, 0x7FFF);
  EXPECT_EQ(h, 0x7FFF);
  KaldeSmallCoordinates = small;
  // Ten times this width no longer fits in 32 bits. The result has to stop at the largest value
  // instead of turning negative. The small-coordinates option is off again here, so it is the
  // 32-bit limit that is checked.
  doc.m_width = 0x7FFFFFFF;
  doc.GetClippedExtents(w, h);
  EXPECT_EQ(w, 0x7FFFFFFF);
}

// First a document that was never opened, then one whose state was changed before opening a file.
// The open has to reset offset, current case, new-shape kind and lock, or leftovers of an earlier
// model would act on the new one.
TEST_F(ModelFileTest, ANewDocumentAndEveryOpenStartFromTheDefaults) {
  CKaldeDoc fresh;
  EXPECT_EQ(fresh.GetCrossSectionType(), LoadResString(33236));
  EXPECT_EQ(fresh.m_fileVersion, 0xBB30);
  EXPECT_FALSE(fresh.IsVerticalSection());
  float x = 1, y = 1, z = 1;
  fresh.GetGravityVector(x, y, z);
  EXPECT_EQ(y, -1.0f);  // no user gravity: down the section

  ModelSpec spec;
  CKaldeDoc doc;
  doc.m_logicalOffsetX = 99;
  doc.SetCurrentResultCase(2);
  doc.LockModifications();
  doc.SetNewShapeKind(2);
  const bool small = KaldeSmallCoordinates;
  KaldeSmallCoordinates = true;
  // The option is on during the open, since that is when the limits of the logical coordinates are
  // set. They are checked after it has been put back, so they must have been stored in the
  // document: -32768 to 32767.
  ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
  KaldeSmallCoordinates = small;
  EXPECT_EQ(doc.m_logicalOffsetX, 0);
  EXPECT_EQ(doc.m_currentCase, 0);
  EXPECT_EQ(doc.GetNewShapeKind(), 0);
  EXPECT_EQ(doc.m_logicalMax, 0x7FFF);
  EXPECT_EQ(doc.m_logicalMin, -0x8000);
  doc.SetModified(true, false);
  EXPECT_TRUE(doc.IsModified());  // the lock is off after an open
  // Shapes read from the file must point back to the document that holds them.
  for (const auto& s : doc.Shapes()) EXPECT_EQ(s->GetDocument(), &doc);
  doc.SetVacuumGapWarning(true);
  EXPECT_TRUE(doc.m_vacuumGapWarning);
}
