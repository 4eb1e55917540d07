// Embedded glazing systems: the record in each schema band, the list, thickness, condition
// names, placement on the cross section, and glazing systems read from model files with their
// boundary conditions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "KaldeModelWriter.h"
#include "base/Preferences.h"
#include "base/ScriptedUserInterface.h"
#include "kalde/GlazingSystem.h"
#include "kalde/PolyMaterial.h"

namespace {

// Gives each test a directory of its own for model files and a scripted user interface that
// records the messages shown. Read covers records on their own, without a document; Write covers
// whole model files that a document then opens.
class GlazingSystemTest : public KaldeModelTest {
 protected:
  void SetUp() override {
    KaldeModelTest::SetUp();
    static int counter = 0;
    // The process number keeps parallel runs apart, and the counter keeps the tests of one run
    // apart.
    dir = std::filesystem::temp_directory_path() /
          ("fenrik-glz-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    scoped = std::make_unique<ScopedUserInterface>(ui);
  }
  void TearDown() override {
    // The scripted interface is taken out first, so it is no longer installed while the rest is
    // torn down.
    scoped.reset();
    std::filesystem::remove_all(dir);
    KaldeModelTest::TearDown();
  }

  // The list read from one record (and its nested ones) written for its schema.
  struct Read {
    // Writes the spec as a list of one system, reads it, and then checks that the result survives
    // being written again. The tests reach the system through -> and *, which stay valid as long
    // as this object holds the list.
    explicit Read(const GlazingSpec& spec) : list(std::make_unique<CGlazingSystemList>()) {
      RecordBytes b;
      bool classWritten = false;
      auto header = [&] {
        if (!classWritten) {
          // The first object of a class announces it: the new-class tag 0xFFFF, the class's schema
          // 1, the name's length 14 and the name without a terminator.
          b.W(0xFFFF).W(1).W(14);
          for (char c : std::string("CGlazingSystem")) b.B(static_cast<std::uint8_t>(c));
          classWritten = true;
        } else {
          // Later objects refer to the class by its index in the archive: 0x8000 marks a class
          // reference and 1 is the first class stored.
          b.W(0x8001);
        }
      };
      // The list begins with its element count; nested systems are not counted here.
      b.W(1);
      header();
      WriteGlazingRecord(b, spec, header);
      fenrik::archive::CArchive ar = b.Archive();
      list->Serialize(ar);
      // Bytes left over would mean that the reader and the schema's layout disagree on some field,
      // even if the values checked later happened to look right.
      EXPECT_EQ(ar.Remaining(), 0u);
      EXPECT_EQ(list->GetCount(), 1);
      // The newest schema keeps every field: written, read and written again, the same bytes.
      fenrik::archive::CArchive out;
      // Writing always gives the newest schema, so the output cannot be compared with an older
      // input. It is compared with a second pass of reading and writing instead.
      list->Serialize(out);
      CGlazingSystemList again;
      fenrik::archive::CArchive in(out.Bytes());
      again.Serialize(in);
      fenrik::archive::CArchive out2;
      again.Serialize(out2);
      EXPECT_EQ(out.Bytes(), out2.Bytes());
    }
    CGlazingSystem* operator->() const { return list->GetAt(0); }
    CGlazingSystem& operator*() const { return *list->GetAt(0); }
    std::unique_ptr<CGlazingSystemList> list;
  };

  // The file's base name matters: it becomes the title in front of the condition names, which is
  // why the tests look for "Sill:".
  std::filesystem::path Write(const ModelSpec& spec, const std::string& name = "Sill.kld") {
    const auto path = dir / name;
    ModelWriter(spec).Save(path);
    return path;
  }

  std::filesystem::path dir;
  ScriptedUserInterface ui;
  std::unique_ptr<ScopedUserInterface> scoped;
};

TEST_F(GlazingSystemTest, NewestRecordWithThreeLayers) {
  GlazingSpec spec;
  // Three layers need every per-layer vector resized to three and two gap widths, or the writer
  // would index past the end.
  spec.thickness = {3.0f, 4.0f, 5.0f};
  spec.gapWidth = {12.0f, 13.0f};
  spec.frontEmissivity = {0.84f, 0.1f, 0.2f};
  spec.sectionFlags = {0, 0, 0};
  spec.sectionA = {0, 0, 0};
  const Read g(spec);
  EXPECT_EQ(g->m_id, 12);
  EXPECT_EQ(g->m_index, 1);
  EXPECT_EQ(g->m_name, "Double Low-e");
  ASSERT_EQ(g->m_layerCount, 3);
  EXPECT_EQ(g->m_layerID[2], 102);
  EXPECT_EQ(g->m_layerName[1], "Glass 2");
  EXPECT_FLOAT_EQ(g->m_thickness[2], 5.0f);
  // The writer gives back surfaces 11 + i, hence 13 for layer 2.
  EXPECT_FLOAT_EQ(g->m_surfaceTemperature[2][1], 13.0f);
  EXPECT_FLOAT_EQ(g->GetLayerEmissivity(1, 0), 0.1f);
  // A surface number beyond front and back gives 0 and no error.
  EXPECT_FLOAT_EQ(g->GetLayerEmissivity(1, 5), 0.0f);
  EXPECT_EQ(g->m_gasCode[1], 2);
  EXPECT_FLOAT_EQ(g->m_gapWidth[1], 13.0f);
  EXPECT_EQ(g->m_gapName[1], "Argon");
  EXPECT_FLOAT_EQ(g->m_interiorConvective[0], 3.6f);
  EXPECT_FLOAT_EQ(g->m_exteriorRadiative[1], 4.0f);
  EXPECT_FLOAT_EQ(g->GetGapConductivity(1), 0.5f);
  EXPECT_FLOAT_EQ(g->GetGapFurtherValue1(1), 7.0f);
  EXPECT_FLOAT_EQ(g->GetGapFurtherValue2(1), 0.016f);
  EXPECT_EQ(g->m_gapRecords[1].gas.GetName(), "Argon");
  EXPECT_FLOAT_EQ(g->GetTotalThickness(), 3 + 12 + 4 + 13 + 5);
  EXPECT_FLOAT_EQ(g->GetUcenter(), 1.6f);
  float t = 0;
  // Surfaces are numbered through the layers, two to each: 5 is the back of layer 2, and 6 would
  // belong to a fourth layer, so it is refused.
  ASSERT_TRUE(g->GetSurfaceTemperature(5, t));
  EXPECT_FLOAT_EQ(t, 13.0f);
  EXPECT_FALSE(g->GetSurfaceTemperature(6, t));
  ASSERT_TRUE(g->GetGapTemperature(0, t));
  EXPECT_FLOAT_EQ(t, 11.0f);  // back of layer 0 at 11, front of layer 1 at 11
  EXPECT_EQ(g->GetListText(), "  12 Double Low-e   ");
}

TEST_F(GlazingSystemTest, OlderSchemasTakeTheirDefaults) {
  {  // 15: a front emissivity of 1 or more is the layer's ID
    GlazingSpec spec;
    spec.schema = 0xBB0F;
    // 12 is taken as an ID and both emissivities of that layer become 0, even though the file
    // holds 0.84 for its back. The 0.5 of the second layer is below 1 and stays an emissivity.
    spec.frontEmissivity = {12.0f, 0.5f};
    const Read g(spec);
    EXPECT_EQ(g->m_layerID[0], 12);
    EXPECT_FLOAT_EQ(g->m_emissivity[0][0], 0.0f);
    EXPECT_FLOAT_EQ(g->m_emissivity[0][1], 0.0f);
    EXPECT_FLOAT_EQ(g->m_emissivity[1][0], 0.5f);
  }
  {  // 16 keeps it as an emissivity, the ID comes from its own field
    GlazingSpec spec;
    spec.schema = 0xBB10;
    spec.frontEmissivity = {12.0f, 0.5f};
    const Read g(spec);
    // The writer's own ID field starts at 100, so 100 rather than 12 shows which field was used.
    EXPECT_EQ(g->m_layerID[0], 100);
    EXPECT_FLOAT_EQ(g->m_emissivity[0][0], 12.0f);
  }
  {  // 11: flags 1, kinds 1 and 1, edge-of-glass length 63.5, gaps of the pure gas of their code
    GlazingSpec spec;
    spec.schema = 0xBB0B;
    // Schema 11 has no field for the kinds, so this 3 is never written; the 1 expected below is
    // the reader's default.
    spec.kinds[0] = spec.kinds[1] = 3;
    // Code 3 contradicts the stored gas record, which says Argon. That makes it visible which of
    // the two the reader follows.
    spec.gasCode = 3;
    const Read g(spec);
    EXPECT_EQ(g->m_flags, 1);
    EXPECT_EQ(g->m_conditionKind[0], 1);
    EXPECT_EQ(g->m_conditionKind[1], 1);
    EXPECT_FLOAT_EQ(g->m_edgeOfGlassLength, 63.5f);
    EXPECT_FLOAT_EQ(g->m_interiorConvective[0], 0.0f);
    EXPECT_EQ(g->m_gapRecords[0].gas.GetName(), "Argon") << "schema 10 and 11 store the gap records";
  }
  {  // 9: no gap records in the file: built from the gas code
    GlazingSpec spec;
    spec.schema = 0xBB09;
    spec.gasCode = 3;
    const Read g(spec);
    EXPECT_EQ(g->m_gapRecords[0].gas.GetName(), "Krypton");
    EXPECT_EQ(g->m_gapRecords[0].gas.GetGasCode(), 3);
    // Width and conductivity come from the per-gap arrays of the main record, 12.7 and 0.016, as
    // schema 9 has nothing else to take them from.
    EXPECT_FLOAT_EQ(g->m_gapRecords[0].width, 12.7f);
    EXPECT_FLOAT_EQ(g->m_gapRecords[0].conductivity, 0.016f);
  }
  {  // 1: no gas codes: air
    GlazingSpec spec;
    // Surface temperatures begin with schema 4 and gas codes with schema 2, so both take defaults
    // here.
    spec.schema = 0xBB01;
    const Read g(spec);
    EXPECT_EQ(g->m_gasCode[0], 1);
    EXPECT_EQ(g->m_gapRecords[0].gas.GetName(), "Air");
    EXPECT_FLOAT_EQ(g->m_surfaceTemperature[0][0], 0.0f);
  }
  // 18: the edge offset from the section values A of the first and last layers.
  struct Offset {
    std::uint16_t first, last;
    float want;
  };
  // With section values 3 and 5, two set flags give 5, the first flag alone gives 3, and no flag
  // gives 0.
  for (const Offset& o : {Offset{1, 1, 5.0f}, Offset{1, 0, 3.0f}, Offset{0, 0, 0.0f}}) {
    GlazingSpec spec;
    spec.schema = 0xBB12;
    spec.sectionFlags = {o.first, o.last};
    spec.sectionA = {3.0f, 5.0f};
    EXPECT_FLOAT_EQ(Read(spec)->m_edgeOffset, o.want) << o.first << o.last;
  }
  {  // 20 stored the conductivity last; written again in the newest order
    GlazingSpec spec;
    spec.schema = 0xBB14;
    // Four different values, so that a swapped pair shows: in schema 20 they are width, further
    // value 2, further value 1 and conductivity.
    spec.gapWords[0] = 4.0f;
    spec.gapWords[1] = 0.5f;
    spec.gapWords[2] = 7.0f;
    spec.gapWords[3] = 0.03f;
    const Read g(spec);
    EXPECT_FLOAT_EQ(g->m_gapRecords[0].width, 4.0f);
    EXPECT_FLOAT_EQ(g->GetGapFurtherValue1(0), 7.0f);
    EXPECT_FLOAT_EQ(g->GetGapFurtherValue2(0), 0.5f);
    EXPECT_FLOAT_EQ(g->GetGapConductivity(0), 0.03f);
    fenrik::archive::CArchive out;
    // Writes the bare record without list count or object header, so it is also read back with the
    // system's own Serialize.
    g->Serialize(out);
    const auto& bytes = out.Bytes();
    // The last gap record: width, conductivity, further 1, further 2, then the gas record.
    fenrik::archive::CArchive again(bytes);
    CGlazingSystem back;
    back.Serialize(again);
    EXPECT_FLOAT_EQ(back.GetGapConductivity(0), 0.03f);
    EXPECT_FLOAT_EQ(back.GetGapFurtherValue2(0), 0.5f);
    // The schema word is stored low byte first: 0xBB15 appears as 0x15, 0xBB.
    EXPECT_EQ(bytes[0], 0x15);
    EXPECT_EQ(bytes[1], 0xBB);
  }
}

TEST_F(GlazingSystemTest, NestedSystemsShareTheOwnersFields) {
  GlazingSpec spec;
  spec.index = 4;
  spec.orientation = 2;
  spec.kinds[0] = 4;
  spec.exteriorName = "Sill:Outside";
  GlazingSpec inner;
  // Differs from the owner's 4, so the check below shows that the owner's index replaces the one
  // in the nested record.
  inner.index = 9;
  inner.name = "Inner";
  spec.nested = {inner};
  const Read g(spec);
  ASSERT_EQ(g->Nested().GetCount(), 1);
  const CGlazingSystem* n = g->GetNested(0);
  EXPECT_EQ(n->m_name, "Inner");
  EXPECT_EQ(n->m_index, 4);
  EXPECT_EQ(n->m_orientation, 2);
  EXPECT_EQ(n->m_conditionKind[0], 4);
  EXPECT_EQ(n->m_conditionName[0], "Sill:Outside") << "kind 4 shares the owner's name";
  EXPECT_EQ(n->m_conditionName[1], "");
}

// Each case spoils one thing in an otherwise good spec and expects the whole list read to throw.
TEST_F(GlazingSystemTest, DamagedRecordsAreRefused) {
  struct Bad {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*mutate)(GlazingSpec&);
  };
  // In the layer ID case, schema 15 makes the reader take the front emissivity as an ID, and 3e9
  // is above 2147483647, the largest signed 32-bit number.
  const Bad bad[] = {
      {"no layers", [](GlazingSpec& g) { g.thickness.clear(); g.gapWidth.clear(); }},
      {"eleven layers",
       [](GlazingSpec& g) {
         // The other vectors grow with the thicknesses; otherwise the writer would run off their
         // ends and no well-formed record with eleven layers would come out.
         g.thickness.assign(11, 3.0f);
         g.gapWidth.assign(10, 6.0f);
         g.frontEmissivity.assign(11, 0.84f);
         g.sectionFlags.assign(11, 0);
         g.sectionA.assign(11, 0);
       }},
      {"layer ID out of range", [](GlazingSpec& g) { g.schema = 0xBB0F; g.frontEmissivity = {3e9f, 0.84f}; }},
      {"nested too deep",
       [](GlazingSpec& g) {
         GlazingSpec* at = &g;
         // Builds a single chain, one level deeper than the limit. Each step replaces the nested
         // list of the innermost system, so the systems further out stay where they are.
         for (int i = 0; i < CGlazingSystem::kMaxNesting + 1; ++i) {
           at->nested = {GlazingSpec{}};
           at = &at->nested[0];
         }
       }},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    GlazingSpec spec;
    b.mutate(spec);
    RecordBytes bytes;
    bool first = true;
    auto header = [&] {
      if (first) {
        bytes.W(0xFFFF).W(1).W(14);
        for (char c : std::string("CGlazingSystem")) bytes.B(static_cast<std::uint8_t>(c));
        first = false;
      } else {
        bytes.W(0x8001);
      }
    };
    bytes.W(1);
    header();
    WriteGlazingRecord(bytes, spec, header);
    CGlazingSystemList list;
    fenrik::archive::CArchive ar = bytes.Archive();
    EXPECT_THROW(list.Serialize(ar), fenrik::archive::ArchiveError);
  }
  // A list element that refers back to an object read before is refused.
  RecordBytes twice;
  // The count promises two elements. The class takes index 1 in the archive and the first system
  // index 2.
  twice.W(2).W(0xFFFF).W(1).W(14);
  for (char c : std::string("CGlazingSystem")) twice.B(static_cast<std::uint8_t>(c));
  GlazingSpec plain;
  plain.noNested = true;
  // With noNested set the writer never asks for a header, so an empty function will do.
  WriteGlazingRecord(twice, plain, [] {});
  twice.W(2);  // the object of index 2 again
  CGlazingSystemList list;
  fenrik::archive::CArchive ar = twice.Archive();
  EXPECT_THROW(list.Serialize(ar), fenrik::archive::ArchiveError);
}

TEST_F(GlazingSystemTest, ListLookupsRemovalAndMoves) {
  CGlazingSystemList list;
  // Gives G0 to G3 with index numbers 2, 3, 3 and 5. The repeated 3 separates lookup by index
  // number from lookup by position, and the running count in the ID keeps the list texts apart.
  for (int index : {2, 3, 3, 5}) {
    auto g = std::make_unique<CGlazingSystem>();
    g->m_index = index;
    g->m_id = 10 * index + list.GetCount();
    g->m_name = "G" + std::to_string(list.GetCount());
    list.Append(std::move(g));
  }
  // -1 stands for no particular index and gives the first system.
  EXPECT_EQ(list.Find(-1)->m_name, "G0");
  EXPECT_EQ(list.Find(3)->m_name, "G1") << "the index number, not the position";
  EXPECT_EQ(list.Find(4), nullptr);
  EXPECT_EQ(list.GetAt(3)->m_name, "G3");
  EXPECT_EQ(list.GetAt(4), nullptr);
  EXPECT_EQ(list.FindByListText(list.GetAt(2)->GetListText())->m_name, "G2");
  // The order goes from G0 G1 G2 G3 to G1 G2 G0 G3; the second move then brings G3 to the front.
  EXPECT_TRUE(list.Move(0, 2));
  EXPECT_EQ(list.GetAt(2)->m_name, "G0");
  EXPECT_TRUE(list.Move(3, 0));
  EXPECT_EQ(list.GetAt(0)->m_name, "G3");
  EXPECT_FALSE(list.Move(7, 0));
  // Takes out both systems with index number 3, G1 and G2, not just the first one.
  list.RemoveIndex(3);
  EXPECT_EQ(list.GetCount(), 2);
  // Here -1 means the whole list.
  list.RemoveIndex(-1);
  EXPECT_TRUE(list.IsEmpty());
}

TEST_F(GlazingSystemTest, TotalThicknessWithNominalThicknesses) {
  CGlazingSystem g;
  g.m_layerCount = 2;
  g.m_thickness[0] = g.m_thickness[1] = 6.0f;
  g.m_gapWidth[0] = 12.7f;
  EXPECT_FLOAT_EQ(g.GetTotalThickness(), 24.7f);
  // The preferences are shared by the whole program, so they are put back at the end. The checks
  // in between do not stop the test, and so the restore is reached even when one fails.
  const CPreferences saved = thePreferences;
  // Thicknesses from 5.5 to 6.5 count as 5.7, so both 6.0 layers fall into this range.
  thePreferences.NominalMin[3] = 5.5f;
  thePreferences.NominalMax[3] = 6.5f;
  thePreferences.Nominal[3] = 5.7f;
  EXPECT_FLOAT_EQ(g.GetTotalThickness(), 24.7f) << "nominal thickness is off";
  g.m_nominalThickness = true;
  // 5.7 + 12.7 + 5.7; the gap width is not replaced by a nominal one.
  EXPECT_FLOAT_EQ(g.GetTotalThickness(), 24.1f);
  EXPECT_FLOAT_EQ(g.GetLayerThickness(1), 5.7f);
  g.m_sectionFlag[1] = true;
  // 5.7 + 12.7 + 6.0, as the second layer goes back to its real thickness.
  EXPECT_FLOAT_EQ(g.GetTotalThickness(), 24.4f) << "a layer with its section flag keeps its thickness";
  // -1 asks about the layers as a whole. The flagged layer is the last of two, so it is an outer
  // one and the inner check stays false.
  EXPECT_TRUE(g.HasSectionFlag(-1));
  EXPECT_FALSE(g.HasInnerSectionFlag());
  thePreferences = saved;
  CGlazingSystem empty;
  EXPECT_FLOAT_EQ(empty.GetTotalThickness(), 0.0f);
}

TEST_F(GlazingSystemTest, ConditionNamesAreDistinctAndTakeTheTitle) {
  CGlazingSystem g;
  g.m_name = "Double";
  g.m_id = 12;
  std::set<std::string> names;
  for (int side = 0; side < 2; ++side)
    for (int condition = 0; condition < 3; ++condition) {
      const std::string name = g.BuildConditionName("Sill", side, condition, true);
      EXPECT_EQ(name.find("Unable to Load"), std::string::npos) << name;
      // Searching backwards from position 0 can match only at the start, so this tests the prefix.
      EXPECT_EQ(name.rfind("Sill:Double (ID:12) ", 0), 0u) << name;
      names.insert(name);
    }
  // Two sides times three conditions; a set drops duplicates, so a smaller size would mean two
  // conditions sharing a name.
  EXPECT_EQ(names.size(), 6u);
  // An empty title leaves out the colon as well, and false leaves out the ID. Side 0 is the
  // exterior and condition 0 the U-factor one.
  EXPECT_EQ(g.BuildConditionName("", 0, 0, false), "Double U-factor Exterior Condition");
  EXPECT_EQ(g.BuildConditionName("", 1, 1, false), "Double SHGC Interior Condition");

  g.SetExteriorConditionName("Old:Outside");
  // The part before the colon is replaced by the new title, not added to.
  EXPECT_EQ(g.GetExteriorConditionName("Sill"), "Sill:Outside");
  // This call takes no title and still answers with the new one, so the getter has also changed
  // the stored name.
  EXPECT_EQ(g.StoredConditionName(0), "Sill:Outside");
  g.SetInteriorConditionName("Inside");
  EXPECT_EQ(g.GetInteriorConditionName("Sill"), "Sill:Inside");
  CGlazingSystem unnamed;
  unnamed.m_name = "Single";
  unnamed.m_id = 3;
  // Without a stored name the getter builds one, with the ID and the U-factor condition.
  EXPECT_EQ(unnamed.GetInteriorConditionName("Head"), "Head:Single (ID:3) U-factor Interior Condition");

  g.MakeComponentModelPlaceholder();
  EXPECT_EQ(g.m_name, "Component Model Glazing");
  EXPECT_EQ(g.m_typeText, "CMAGlazing");
  EXPECT_EQ(g.m_flags & 4, 4);
  EXPECT_FLOAT_EQ(g.m_uFactor[1], 1.0f);
  EXPECT_FLOAT_EQ(g.GetLayerSectionValue(0, "jamb"), 0.0f);
}

TEST_F(GlazingSystemTest, PlacementOnTheCrossSection) {
  CGlazingSystem g;
  g.m_layerCount = 2;
  g.m_thickness[0] = 6.0f;
  g.m_thickness[1] = 4.0f;
  g.m_gapWidth[0] = 12.0f;
  struct Sign {
    int code;
    float dx, dy;
    int want;
  };
  // Code 0 gives the sign of dy and code 1 its opposite; code 2 gives the sign of dx and code 3
  // its opposite. A code outside these gives 0.
  for (const Sign& s : {Sign{0, 0, -2, -1}, Sign{0, 0, 2, 1}, Sign{1, 0, -2, 1}, Sign{2, -1, 0, -1},
                        Sign{3, -1, 0, 1}, Sign{3, 1, 0, -1}, Sign{7, 1, 1, 0}}) {
    g.m_orientation = s.code;
    EXPECT_EQ(g.GetOutwardSign(s.dx, s.dy), s.want) << s.code;
  }
  // A glass polygon whose reference edge (point 0 to its last point) runs straight down the
  // y axis at x = 0; the glazing's depth runs along x.
  CPolyMaterial glass(nullptr, "Glass");
  // The polygon is 22 wide, equal to 6 + 12 + 4, so depth can be read directly as x: the surfaces
  // lie at 0, 6, 18 and 22.
  glass.AddPoint(0, 100, false, false);
  glass.AddPoint(22, 100, false, false);
  glass.AddPoint(22, 0, false, false);
  glass.AddPoint(0, 0, false, false);
  g.m_orientation = 0;
  EXPECT_NEAR(g.GetEdgeAngle(glass), std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(g.GetReferenceLength(glass), 100.0, 1e-9);
  float a[2], b[2];
  g.GetReferencePoints(glass, a, b);
  EXPECT_FLOAT_EQ(b[0], 22.0f);

  // Start from values that are no valid answer, so a call that sets nothing would be noticed.
  int layer = -1, surface = -1;
  // Along the glazing at the back of layer 0 (depth 6).
  EXPECT_TRUE(g.LocateOnCrossSection(glass, 6.0005f, 10, 6.0005f, 90, layer, surface));
  // 6.0005 is slightly off the surface at 6, so the match has to allow a small tolerance.
  EXPECT_EQ(layer, 0);
  EXPECT_EQ(surface, 1);
  // The front of layer 1 (depth 18).
  EXPECT_TRUE(g.LocateOnCrossSection(glass, 18, 10, 18, 90, layer, surface));
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(surface, 0);
  // Off the glazing direction: the nearest surface, false.
  EXPECT_FALSE(g.LocateOnCrossSection(glass, 6.2f, 10, 16, 60, layer, surface));
  // The line slants through the gap, so either face is accepted; the false result is what matters
  // here.
  EXPECT_EQ(surface == 0 || surface == 1, true);
  // Across the glazing, ending on the other reference line (y = 100), inside layer 1.
  EXPECT_FALSE(g.LocateOnCrossSection(glass, 19, 80, 21, 100, layer, surface));
  EXPECT_EQ(layer, 1);
  // 2 is neither front (0) nor back (1): x = 21 lies between the faces at 18 and 22.
  EXPECT_EQ(surface, 2);

  // An edge just short of pi counts as 0.
  CPolyMaterial flat(nullptr, "Glass");
  flat.AddPoint(0, 0, false, false);
  flat.AddPoint(10, 0, false, false);
  flat.AddPoint(10, 10, false, false);
  // From (0, 0) to (-100, 0.5) the angle is about pi - 0.005, nearly the same line as angle 0.
  flat.AddPoint(-100, 0.5f, false, false);
  g.m_orientation = 0;
  EXPECT_DOUBLE_EQ(g.GetEdgeAngle(flat), 0.0);
}

// ---- Glazing systems in model files ----

TEST_F(GlazingSystemTest, ModelFilesCarryTheirGlazingSystemsAndConditions) {
  ModelSpec spec;
  GlazingSpec g;
  spec.glazing = {g};
  const auto path = Write(spec);
  CKaldeDoc doc;
  doc.m_importMode = true;
  ASSERT_TRUE(doc.OnOpenDocument(path.string())) << (ui.calls.empty() ? "" : ui.calls.back().text);
  const IKaldeGlazingSystem* found = doc.FindGlazingSystem(1);
  ASSERT_NE(found, nullptr);
  // 1 is the system's index number, not its position, so 0 finds nothing although the list has a
  // first element.
  EXPECT_EQ(doc.FindGlazingSystem(0), nullptr);
  EXPECT_EQ(doc.FindGlazingSystem(-1), found);
  EXPECT_FLOAT_EQ(found->GetUcenter(), 1.6f);
  EXPECT_FLOAT_EQ(found->GetTotalThickness(), 24.7f);

  // The four conditions: U-factor and SHGC environments of both sides, this document's.
  const CGlazingSystem* record = doc.FindGlazingSystemRecord(1);
  // The lookup is by name and owner together, as two documents can hold conditions of the same
  // name.
  const CBoundaryCondition* outside = theBCList.Find(record->BuildConditionName("Sill", 0, 0, true), &doc);
  const CBoundaryCondition* inside = theBCList.Find(record->BuildConditionName("Sill", 1, 1, true), &doc);
  ASSERT_NE(outside, nullptr);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(outside->GetOwner(), &doc);
  EXPECT_EQ(outside->m_useCount, 1);
  // Kind 1 with a convective part: type 1 with radiation model 2, the split coefficients.
  EXPECT_EQ(outside->GetType(), 1);
  // Exterior side in the U-factor environment: the first column of the spec's split rows, 22
  // convective and 4 radiative.
  EXPECT_FLOAT_EQ(outside->GetH(), 22.0f);
  EXPECT_FLOAT_EQ(outside->GetHr(), 4.0f);
  EXPECT_FLOAT_EQ(outside->GetTemperature(), -18.0f);
  EXPECT_FLOAT_EQ(outside->GetTr(), -18.0f);
  EXPECT_EQ(outside->GetRadiationModel(), 2);
  EXPECT_EQ(outside->GetColor(), 0xFF0000u);
  // Interior side in the SHGC environment: the second column, 3.5, with the interior temperature
  // 24.
  EXPECT_FLOAT_EQ(inside->GetH(), 3.5f);
  EXPECT_FLOAT_EQ(inside->GetTr(), 24.0f);
  EXPECT_EQ(inside->GetColor(), 0x0000FFu);
  // Four from the one glazing system, two sides by two environments, besides one condition that is
  // not the glazing's.
  EXPECT_EQ(theBCList.GetCount(), 1 + 4);

  // A second document on the same file makes conditions of its own.
  CKaldeDoc other;
  other.m_importMode = true;
  ASSERT_TRUE(other.OnOpenDocument(path.string()));
  EXPECT_EQ(theBCList.GetCount(), 1 + 8);
  // The second document's conditions have the same names but another owner, so the first one's use
  // count must not rise.
  EXPECT_EQ(outside->m_useCount, 1);
  other.DeleteContents();
  EXPECT_EQ(theBCList.GetCount(), 1 + 4) << "a document's glazing conditions go with it";
}

TEST_F(GlazingSystemTest, TwoSystemsOfOneNameShareTheirConditions) {
  ModelSpec spec;
  GlazingSpec a, b;
  // Another index but the same name and ID, so both systems build identical condition names.
  b.index = 2;
  b.kinds[0] = 0;  // a found condition is only counted, never filled again
  spec.glazing = {a, b};
  CKaldeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
  ASSERT_EQ(doc.GetGlazingSystems().GetCount(), 2);
  const CBoundaryCondition* c =
      theBCList.Find(doc.FindGlazingSystemRecord(1)->BuildConditionName("Sill", 0, 0, true), &doc);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->m_useCount, 2);
  // Type 1 comes from the first system; kind 0 of the second has not overwritten it.
  EXPECT_EQ(c->GetType(), 1);

  // Releasing one system counts one use less; releasing the other takes the four conditions
  // out of the program's list.
  const std::string name = doc.FindGlazingSystemRecord(1)->BuildConditionName("Sill", 0, 0, true);
  const int before = theBCList.GetCount();
  doc.ReleaseGlazingBoundaryConditions(*doc.FindGlazingSystemRecord(2));
  ASSERT_NE(theBCList.Find(name, &doc), nullptr);
  // The use count went from 2 to 1, and the condition stays because the first system still uses
  // it.
  EXPECT_EQ(theBCList.Find(name, &doc)->m_useCount, 1);
  doc.ReleaseGlazingBoundaryConditions(*doc.FindGlazingSystemRecord(1));
  EXPECT_EQ(theBCList.Find(name, &doc), nullptr);
  // At zero uses each of the four conditions goes, not just the one looked up by name.
  EXPECT_EQ(theBCList.GetCount(), before - 4);
}

TEST_F(GlazingSystemTest, UnusedSystemsAreDroppedAndOlderNamesRenamed) {
  {
    ModelSpec spec;
    GlazingSpec used, unused;
    unused.index = 3;
    spec.glazing = {used, unused};
    // Names the system by its index number 3, not by its place in the list.
    spec.unusedGlazing = {3};
    CKaldeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
    EXPECT_EQ(doc.GetGlazingSystems().GetCount(), 1);
    EXPECT_EQ(doc.FindGlazingSystem(3), nullptr);
  }
  // The condition and material lists outlive the document, so leftovers of one block could satisfy
  // the checks of the next.
  Clean();
  {  // A version-20 file names the conditions without title and ID.
    ModelSpec spec;
    spec.versionWord = 0xBB14;
    spec.glazing = {GlazingSpec{}};
    // The first name belongs to the glazing system and must be renamed; "Interior" does not and
    // has to come through unchanged.
    spec.polylineConditions = {"Double Low-e U-factor Exterior Condition", "Interior"};
    CKaldeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
    EXPECT_EQ(doc.Shapes()[0]->GetName(), "Sill:Double Low-e (ID:12) U-factor Exterior Condition");
    EXPECT_EQ(doc.Shapes()[1]->GetName(), "Interior");
  }
  Clean();
  {  // A version-24 file names them with the title but without the ID; the old condition goes.
    const std::string old = "Sill:Double Low-e SHGC Interior Condition";
    // Puts a condition under the old name in place before the file is opened, so its absence
    // afterwards is a result of the renaming.
    new CBoundaryCondition(old.c_str(), 0, 20, 8, 0, 0);
    ModelSpec spec;
    spec.versionWord = 0xBB18;
    GlazingSpec g;
    // The old name stands in the glazing record as well as on the polyline. Both have to change
    // together, or the polyline would name a condition that no longer exists.
    g.interiorName = old;
    spec.glazing = {g};
    spec.polylineConditions = {old};
    CKaldeDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
    const std::string current = "Sill:Double Low-e (ID:12) SHGC Interior Condition";
    EXPECT_EQ(doc.Shapes()[0]->GetName(), current);
    EXPECT_EQ(doc.FindGlazingSystemRecord(1)->StoredConditionName(1), current);
    EXPECT_EQ(theBCList.Find(old, &doc), nullptr);
    EXPECT_NE(theBCList.Find(current, &doc), nullptr);
  }
}

TEST_F(GlazingSystemTest, DamagedGlazingSystemsLeaveTheLibraryAlone) {
  ModelSpec spec;
  GlazingSpec g;
  // The same eleven layers as in the record test, this time inside a model file, to show what
  // opening a document does with the failure.
  g.thickness.assign(11, 3.0f);
  g.gapWidth.assign(10, 6.0f);
  g.frontEmissivity.assign(11, 0.84f);
  g.sectionFlags.assign(11, 0);
  g.sectionA.assign(11, 0);
  spec.glazing = {g};
  CKaldeDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(Write(spec).string()));
  // Both lists stay empty although the damage is in the glazing part: nothing of a refused file is
  // merged.
  EXPECT_EQ(theBCList.GetCount(), 0);
  EXPECT_EQ(theMaterialList.GetCount(), 0);
  ASSERT_FALSE(ui.calls.empty());
  EXPECT_NE(ui.calls.back().text.find("11 layers"), std::string::npos) << ui.calls.back().text;

  // Truncated anywhere in the glazing-system list: refused, nothing merged.
  ModelSpec good;
  good.glazing = {GlazingSpec{}};
  const std::vector<std::uint8_t> whole = ModelWriter(good).Bytes();
  // Every seventh length keeps the run short; n stays below the full size, so each file is
  // incomplete.
  for (std::size_t n = 1; n < whole.size(); n += 7) {
    Clean();
    const auto path = dir / "Sill.kld";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the document opens it. Truncating removes the previous pass's content.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(n));
    CKaldeDoc cut;
    // Stops at the first failing length, and the message gives that length.
    ASSERT_FALSE(cut.OnOpenDocument(path.string())) << n;
    ASSERT_EQ(theBCList.GetCount(), 0) << n;
  }
}

TEST_F(GlazingSystemTest, VacuumGapsOfOlderLibrariesAreReported) {
  ModelSpec spec;
  GlazingSpec g;
  // Schema 20 gets the message; the same gas in schema 21 below must not.
  g.schema = 0xBB14;
  g.gasName = "Vacuum";
  spec.glazing = {g};
  CKaldeDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(Write(spec).string()));
  ASSERT_FALSE(ui.calls.empty());
  // Tests only how the message begins, so the rest of its wording may change.
  EXPECT_EQ(ui.calls.back().text.rfind("Glazing system contains vacuum gap(s)", 0), 0u) << ui.calls.back().text;
  // Forgets the first message, so the last check sees just what the second file causes.
  ui.calls.clear();
  spec.glazing[0].schema = 0xBB15;
  CKaldeDoc newer;
  ASSERT_TRUE(newer.OnOpenDocument(Write(spec, "Head.kld").string()));
  EXPECT_TRUE(ui.calls.empty());
}

}  // namespace
