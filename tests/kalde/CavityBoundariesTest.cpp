// The boundary segments generated around frame cavities and cavity materials, the cavity values
// a results case brings, the renaming of glazing states and the condition list's lookups by
// document.
#include "KaldeTestSupport.h"
#include "kalde/GlazingSystem.h"
#include "kalde/KaldeSettings.h"
#include "kalde/Material.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"

namespace {

// Builds small models from polygons and segments, runs one document or list operation on them and
// checks the segments, cavity values, names or list entries it leaves. Conditions and materials
// are created with a bare new and are then found by name through global lists such as theBCList.
// The settings that steer the generation are globals as well, so a test that changes them first
// makes a Scope, which copies the four values and writes them back when the test ends, even if an
// ASSERT leaves early. Shapes belong to their document; the raw pointers the helpers return last
// no longer than it does.
struct Scope {
  float tolerance = KaldeTolerance, cavity = KaldeDefaultCavityEmissivity, other = KaldeDefaultBoundaryEmissivity;
  int overwrite = KaldeOverwriteRadiationData;
  ~Scope() {
    KaldeTolerance = tolerance;
    KaldeDefaultCavityEmissivity = cavity;
    KaldeDefaultBoundaryEmissivity = other;
    KaldeOverwriteRadiationData = overwrite;
  }
};

// The material is given with ReplaceName rather than SetName, because SetName generates boundary
// segments when the name is that of a cavity material. With ReplaceName the polygon starts bare
// and the test decides when the generation runs.
CPolyMaterial* AddPolygon(CKaldeDoc& doc, const std::vector<RPoint>& points, const char* material, int type = 1,
                          int glazing = 0) {
  auto p = std::make_unique<CPolyMaterial>(&doc, nullptr);
  for (const RPoint& q : points) p->AddPoint(q.x, q.y, false, false);
  p->Normalize(true, true);
  p->SetType(type);
  p->SetGlazingSystemNumber(glazing);
  // AddShape takes over the unique_ptr, so p is empty from here on and the shape is reached
  // through the returned pointer.
  auto* added = static_cast<CPolyMaterial*>(doc.AddShape(std::move(p)));
  added->ReplaceName("", material);
  return added;
}

// The segment keeps the direction a to b, which matters to lookups that tell a segment from its
// reverse.
CPolyBC* AddSegment(CKaldeDoc& doc, RPoint a, RPoint b, const char* name) {
  auto s = std::make_unique<CPolyBC>(&doc, name);
  s->AddPoint(a.x, a.y, false, false);
  s->AddPoint(b.x, b.y, false, false);
  return static_cast<CPolyBC*>(doc.AddShape(std::move(s)));
}

// The generated segment lying from a to b (the reversed edge b -> a of the polygon).
CPolyBC* SegmentFromTo(const CKaldeDoc& doc, RPoint a, RPoint b) {
  // The direction counts: with an exterior segment from (10, 0) to (20, 0) in the model, asking
  // for (20, 0) to (10, 0) yields the generated one. The result is null when there is no such
  // segment, so callers check it before use.
  return dynamic_cast<CPolyBC*>(doc.FindSegmentShape(a.x, a.y, b.x, b.y, false, false));
}

int VisibleSegments(const CKaldeDoc& doc) {
  int n = 0;
  // A deleted segment stays in the document's shapes and is only hidden, so it has to be left out
  // here. The condition adds 1 or 0 per shape.
  for (const auto& s : doc.Shapes()) n += !s->IsDeleted() && s->IsBCSegment();
  return n;
}

void MakeCavityMaterial(const char* name, int firstCode) {
  auto* m = new CMaterial(name, 0.1f, 0, true);
  // The first code decides the kind of cavity: with 1 a polygon of this material is a frame cavity
  // of model 1, with 2 it is not.
  m->SetCavityType(1)->SetFirstCode(firstCode);
}

}  // namespace

class CavityBoundaries : public KaldeModelTest {};

// A frame section of three cells 10 mm high: a 6 mm glass pane (x 4..10), the frame cavity
// (x 10..20) and wood (x 20..30), with an exterior segment already on the cavity's bottom edge.
TEST_F(CavityBoundaries, AFrameCavityIsBoundedByOneConditionWithTheSurfacesAcrossItsEdges) {
  Scope scope;
  KaldeTolerance = 0.001f;
  // 0.5 differs from the wood's 0.85 and from both glass faces, so each emissivity checked below
  // shows which source it came from.
  KaldeDefaultCavityEmissivity = 0.5f;
  auto* wood = new CMaterial("Wood", 0.14f, 0, true);
  wood->SetEmissivity(0, 0.85f);
  MakeCavityMaterial("Frame cavity", 1);
  new CBoundaryCondition("Exterior", 0, -18.0f, 26.0f, 0, 0);

  CKaldeDoc doc;
  auto system = std::make_unique<CGlazingSystem>();
  system->m_index = 1;
  system->m_name = "Single";
  system->m_layerCount = 1;
  system->m_thickness[0] = 6.0f;
  system->m_layerName[0] = "Clear 6";
  // The two faces of the layer get different values, so that taking the front face for the back
  // one would show.
  system->m_emissivity[0][0] = 0.84f;
  system->m_emissivity[0][1] = 0.2f;
  doc.GetGlazingSystems().Append(std::move(system));
  // Glazing number 1 matches the system's m_index, which lets the cavity's edge at x 10 find the
  // layer behind it and that layer's name and emissivity.
  AddPolygon(doc, {{4, 0}, {10, 0}, {10, 10}, {4, 10}}, "Glass", 3, 1);
  CPolyMaterial* cavity = AddPolygon(doc, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, "Frame cavity");
  AddPolygon(doc, {{20, 0}, {30, 0}, {30, 10}, {20, 10}}, "Wood");
  // It runs the same way as the cavity's bottom edge, while the generated segment runs the
  // opposite way; both can therefore lie on the edge and be told apart.
  CPolyBC* exterior = AddSegment(doc, {10, 0}, {20, 0}, "Exterior");
  ASSERT_TRUE(cavity->IsFrameCavityModel1());

  doc.GenerateCavityBoundaries(*cavity, true);

  const CBoundaryCondition* condition = theBCList.FindForDocument(theBCList.GetType6BCName(), &doc);
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->GetType(), 6);
  EXPECT_EQ(VisibleSegments(doc), 5);  // one per edge besides the exterior segment
  CPolyBC* glassSide = SegmentFromTo(doc, {10, 0}, {10, 10});
  CPolyBC* woodSide = SegmentFromTo(doc, {20, 10}, {20, 0});
  CPolyBC* top = SegmentFromTo(doc, {10, 10}, {20, 10});
  CPolyBC* bottom = SegmentFromTo(doc, {20, 0}, {10, 0});
  for (CPolyBC* s : {glassSide, woodSide, top, bottom}) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), condition->GetName());
    EXPECT_EQ(s->GetOwner(), cavity);
    EXPECT_EQ(s->GetEnclosureNumber(), 1);
    EXPECT_TRUE(s->IsCavityBound());
    EXPECT_TRUE(s->HasFlag40());
    EXPECT_EQ(s->GetMaterialSide(), 0);
  }
  // The glass edge lies on the back surface of layer 0: its emissivity, the cold side 2 of the
  // cavity, whose record takes the emissivity and the end nearer the glazing line.
  EXPECT_FLOAT_EQ(glassSide->GetOwnEmissivity(), 0.2f);
  // The source is the name of the layer, not "Single", the name of the system.
  EXPECT_EQ(glassSide->GetEmissivitySource(), "Clear 6");
  EXPECT_EQ(glassSide->GetCavitySide(), 2);
  ASSERT_NE(cavity->GetCavityData(), nullptr);
  EXPECT_FLOAT_EQ(cavity->GetCavityData()->emissivity2, 0.2f);
  EXPECT_FLOAT_EQ(cavity->GetCavityData()->point2.x, 10.0f);
  EXPECT_FLOAT_EQ(cavity->GetCavityData()->point2.y, 0.0f);
  // Across the wood edge: the wood's emissivity and name.
  EXPECT_FLOAT_EQ(woodSide->GetOwnEmissivity(), 0.85f);
  EXPECT_EQ(woodSide->GetEmissivitySource(), "Wood");
  EXPECT_EQ(woodSide->GetCavitySide(), 0);
  // Outer edges: the default cavity emissivity; the edge that had a segment marks it and is
  // the inside of the cavity (3).
  EXPECT_FLOAT_EQ(top->GetOwnEmissivity(), 0.5f);
  EXPECT_EQ(top->GetCavitySide(), 0);
  EXPECT_EQ(bottom->GetCavitySide(), 3);
  EXPECT_TRUE(exterior->IsShadowed());
  EXPECT_FALSE(exterior->IsDeleted());

  // Generating again reuses the segments and, without the overwrite option, keeps what a
  // segment already has.
  woodSide->SetEmissivity(0.3f, false);
  // Hiding the segment checks that the next run brings this same object back instead of adding a
  // sixth.
  woodSide->MarkDeleted();
  doc.GenerateCavityBoundaries(*cavity, false);
  EXPECT_EQ(VisibleSegments(doc), 5);
  EXPECT_FALSE(woodSide->IsDeleted());
  EXPECT_FLOAT_EQ(woodSide->GetOwnEmissivity(), 0.3f);
  // The first run passed true and left this flag set; after a run with false the reused segment no
  // longer has it.
  EXPECT_FALSE(woodSide->HasFlag40());
  // Until here the setting is used as the test found it, and the run above relies on it being off.
  // Once it is on, the wood's 0.85 replaces the 0.3.
  KaldeOverwriteRadiationData = 1;
  doc.GenerateCavityBoundaries(*cavity, false);
  EXPECT_FLOAT_EQ(woodSide->GetOwnEmissivity(), 0.85f);
  EXPECT_EQ(VisibleSegments(doc), 5);
}

TEST_F(CavityBoundaries, ACavityMaterialMergesTheGroupsOnItsEdgesAndOtherPolygonsGetNone) {
  Scope scope;
  KaldeTolerance = 0.001f;
  // These segments take the default for boundaries, not the one for cavities that the frame
  // cavity's outer edges take.
  KaldeDefaultBoundaryEmissivity = 0.7f;
  MakeCavityMaterial("Enclosure", 2);  // a cavity material, not a frame cavity of model 1
  new CMaterial("Wood", 0.14f, 0, true);
  new CBoundaryCondition("Exterior", 0, -18.0f, 26.0f, 0, 0);

  CKaldeDoc doc;
  // A slanted quadrilateral, counter-clockwise.
  const std::vector<RPoint> quad{{0, 0}, {12, 3}, {10, 14}, {-2, 9}};
  CPolyMaterial* enclosure = AddPolygon(doc, quad, "Enclosure");
  CPolyMaterial* solid = AddPolygon(doc, {{40, 0}, {50, 0}, {50, 10}, {40, 10}}, "Wood");
  CPolyBC* grouped = AddSegment(doc, {12, 3}, {10, 14}, "Exterior");
  grouped->SetEnclosureNumber(5);
  // This segment touches neither polygon, so its number can change only through the group 5 it
  // shares with the segment on the enclosure's edge.
  CPolyBC* sameGroup = AddSegment(doc, {60, 0}, {60, 9}, "Exterior");
  sameGroup->SetEnclosureNumber(5);
  enclosure->SetEnclosureNumber(2);
  ASSERT_FALSE(enclosure->IsFrameCavityModel1());

  doc.GenerateCavityBoundaries(*solid, false);
  // Just the two exterior segments: a solid's edges get none.
  EXPECT_EQ(VisibleSegments(doc), 2);

  doc.GenerateCavityBoundaries(*enclosure, false);
  // The grouped segment's edge is merged: its group takes the polygon's, and it is hidden.
  EXPECT_TRUE(grouped->IsDeleted());
  EXPECT_EQ(sameGroup->GetEnclosureNumber(), 2);
  EXPECT_EQ(SegmentFromTo(doc, {10, 14}, {12, 3}), nullptr);
  const std::string name = theBCList.GetType7BCName();
  EXPECT_EQ(theBCList.FindForDocument(name, &doc)->GetType(), 7);
  // Edge 1, from (12, 3) to (10, 14), is left out because it was merged. For i = 3 the index wraps
  // to 0, which gives the closing edge, reversed: (0, 0) to (-2, 9).
  for (std::size_t i : {0u, 2u, 3u}) {
    CPolyBC* s = SegmentFromTo(doc, quad[(i + 1) % 4], quad[i]);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s->GetName(), name);
    EXPECT_EQ(s->GetMaterialSide(), 1);
    EXPECT_FALSE(s->IsCavityBound());
    EXPECT_EQ(s->GetEnclosureNumber(), 2);
    EXPECT_FLOAT_EQ(s->GetOwnEmissivity(), 0.7f);
  }
  // Three generated segments and the distant one of the group; the merged segment is hidden and
  // not counted.
  EXPECT_EQ(VisibleSegments(doc), 4);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(CavityBoundaries, AResultsCaseGivesTheCavityPolygonItsValues) {
  MakeCavityMaterial("Frame cavity", 1);
  CKaldeDoc doc;
  CPolyMaterial* cavity = AddPolygon(doc, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, "Frame cavity");
  // The record's polygonId below must equal this ID for the values to reach the polygon.
  cavity->SetID(7);
  const std::vector<std::pair<std::string, int>> cases{{"VERTICAL DOWN", 3}, {"HORIZONTAL LEFT", 1}, {"sideways", 0}};
  for (const auto& [text, code] : cases) {
    // A lambda without captures can still use a static variable. It is assigned separately because
    // an initializer would run only on the first pass of the loop.
    static std::string direction;
    direction = text;
    // The reader stands in for reading solver output, so the reload gets its cavity record
    // straight from here.
    CKaldeDoc::SetSolverOutputReader([](const std::string&, ResultsMesh&, const int[4], const RPoint&, double,
                                        std::vector<CKaldeDoc::CavityRecord>& cavities, bool& foundFlux) {
      cavities.clear();
      CKaldeDoc::CavityRecord record;
      record.polygonId = 7;
      // The four values are, in order, the emissivities of sides 1 and 2 and then their
      // temperatures.
      record.values[0] = 0.8f;
      record.values[1] = 0.7f;
      record.values[2] = 12.5f;
      record.values[3] = -3.0f;
      record.direction = direction;
      cavities.push_back(record);
      foundFlux = false;
      return true;
    });
    ASSERT_TRUE(doc.ReloadResultsCase(false, 0));
    const PolyCavityRecord* data = cavity->GetCavityData();
    ASSERT_NE(data, nullptr);
    // All cases use the same polygon, so the last one also shows that an unknown text sets the
    // direction to 0 instead of leaving the 1 of the case before.
    EXPECT_EQ(data->heatFlowDirection, code) << text;
    EXPECT_FLOAT_EQ(data->emissivity1, 0.8f);
    EXPECT_FLOAT_EQ(data->emissivity2, 0.7f);
    EXPECT_FLOAT_EQ(data->temperature1, 12.5f);
    EXPECT_FLOAT_EQ(data->temperature2, -3.0f);
    EXPECT_TRUE(data->ownValues);
  }
  // The reader belongs to the class, not to doc, and would otherwise stay in place for later
  // tests.
  CKaldeDoc::SetSolverOutputReader(nullptr);
}

TEST_F(CavityBoundaries, GlazingStatesTakeTheirSystemsNameFlagsAndTitledConditionNames) {
  CKaldeDoc doc;
  doc.m_path = "/models/Sill.kld";
  auto makeSystem = [](int index, const char* name, std::uint16_t flags, int states) {
    auto system = std::make_unique<CGlazingSystem>();
    system->m_index = index;
    system->m_name = name;
    system->m_flags = flags;
    for (int k = 0; k < states; ++k) {
      auto state = std::make_unique<CGlazingSystem>();
      state->m_name = "stale";
      // One name already carries a title and the other has none, so the renaming has to replace a
      // prefix in the first and add one in the second.
      state->SetExteriorConditionName("Old:Outside");
      state->SetInteriorConditionName("Inside");
      system->Nested().Append(std::move(state));
    }
    return system;
  };
  doc.GetGlazingSystems().Append(makeSystem(1, "Double", 4, 2));
  doc.GetGlazingSystems().Append(makeSystem(2, "Triple", 1, 1));
  // Static, so that the notifier can write to them without a capture; passes is set to 0 below
  // because a static keeps its count if the test is run again in the same process.
  static int passes = 0;
  static bool busyInPass = false;
  passes = 0;
  CKaldeDoc::SetGlazingStatesNotifier([](CKaldeDoc&) {
    ++passes;
    busyInPass = KaldeBusy;
  });
  doc.RenameGlazingStates(true);
  CKaldeDoc::SetGlazingStatesNotifier(nullptr);
  // The systems have two states and one, yet there are three passes, not one for each state of
  // each system: a pass covers one state index across the document.
  EXPECT_EQ(passes, 3);  // the base state, state 0 and state 1
  EXPECT_TRUE(busyInPass);
  EXPECT_FALSE(KaldeBusy);
  for (const auto& system : doc.GetGlazingSystems())
    for (int k = 0; k < system->Nested().GetCount(); ++k) {
      EXPECT_EQ(system->GetNested(k)->m_name, system->m_name);
      EXPECT_EQ(system->GetNested(k)->m_flags, system->m_flags);
    }
  const CGlazingSystem* first = doc.GetGlazingSystems().GetAt(0)->GetNested(0);
  // The title is the file name of m_path without folder and extension, here "Sill".
  EXPECT_EQ(first->StoredConditionName(0), "Sill:Outside");
  EXPECT_EQ(first->StoredConditionName(1), "Sill:Inside");
  // Only the names of state 0 are checked to gain the title; state 1 keeps its plain one.
  EXPECT_EQ(doc.GetGlazingSystems().GetAt(0)->GetNested(1)->StoredConditionName(1), "Inside");
  passes = 0;
  doc.RenameGlazingStates(false);
  EXPECT_EQ(passes, 0);
}

TEST_F(CavityBoundaries, ConditionsAreFoundPerDocumentMarkedImportedAndRemovedByName) {
  CKaldeDoc a, b;
  // A condition without an owner is found from every document, while the two named "Frame" are
  // each found only from their own.
  auto* shared = new CBoundaryCondition("Interior", 0, 21.0f, 8.0f, 0, 0);
  auto* ownA = new CBoundaryCondition("Frame", 0, 21.0f, 8.0f, 0, 0);
  ownA->SetOwner(&a);
  auto* ownB = new CBoundaryCondition("Frame", 0, 20.0f, 7.0f, 0, 0);
  ownB->SetOwner(&b);
  EXPECT_EQ(theBCList.FindForDocument("Interior", &a), shared);
  EXPECT_EQ(theBCList.FindForDocument("Interior", &b), shared);
  EXPECT_EQ(theBCList.FindForDocument("Frame", &a), ownA);
  EXPECT_EQ(theBCList.FindForDocument("Frame", &b), ownB);
  // The lookup is case-sensitive, and without a document an owned condition is not found.
  EXPECT_EQ(theBCList.FindForDocument("frame", &a), nullptr);
  EXPECT_EQ(theBCList.FindForDocument("Frame", nullptr), nullptr);

  // The mark is cleared first, since adding the conditions may have set it; only then does it show
  // what MarkImported does.
  theBCList.SetModified(false);
  ownA->MarkImported();
  EXPECT_EQ(ownA->GetFlags() & 0x2, 0x2);
  EXPECT_TRUE(theBCList.IsModified());
  auto* material = new CMaterial("Wood", 0.14f, 0, true);
  theMaterialList.SetModified(false);
  material->MarkImported();
  EXPECT_EQ(material->GetFlags() & 0x2, 0x2);
  EXPECT_TRUE(theMaterialList.IsModified());
  CCavityGas gas;
  theCavityGasList.SetModified(false);
  gas.MarkImported();
  EXPECT_EQ(gas.GetFlags() & 0x2, 0x2);
  EXPECT_TRUE(theCavityGasList.IsModified());

  // Removing the current condition must not leave the list pointing at it: the current one becomes
  // ownB, which was added after it, not the earlier shared one.
  theBCList.SetCurrent(ownA);
  theBCList.RemoveNamed("Frame", &a);
  EXPECT_EQ(theBCList.FindForDocument("Frame", &a), nullptr);
  EXPECT_EQ(theBCList.FindForDocument("Frame", &b), ownB);
  EXPECT_EQ(theBCList.GetCurrent(), ownB);
}

TEST_F(CavityBoundaries, NamingAPolygonAfterACavityMaterialGeneratesItsBoundariesOnce) {
  Scope scope;
  KaldeTolerance = 0.001f;
  MakeCavityMaterial("Frame cavity", 1);
  new CMaterial("Wood", 0.14f, 0, true);
  CKaldeDoc doc;
  CPolyMaterial* polygon = AddPolygon(doc, {{0, 0}, {8, 1}, {7, 9}, {-1, 6}}, "Wood");
  polygon->SetName("Wood");
  EXPECT_EQ(VisibleSegments(doc), 0);
  polygon->SetName("Frame cavity");
  EXPECT_EQ(VisibleSegments(doc), 4);
  for (const auto& s : doc.Shapes())
    if (auto* segment = dynamic_cast<CPolyBC*>(s.get())) EXPECT_EQ(segment->GetOwner(), polygon);
  polygon->SetName("Frame cavity");  // unchanged: nothing more
  EXPECT_EQ(VisibleSegments(doc), 4);
  // The segments are hidden rather than taken out, which is what lets the next SetName show them
  // again.
  polygon->SetName("Wood");  // a solid again: its generated segments are hidden
  EXPECT_EQ(VisibleSegments(doc), 0);
  polygon->SetName("Frame cavity");  // the hidden ones are shown again, not made anew
  EXPECT_EQ(VisibleSegments(doc), 4);
  // The polygon and its four segments; making the segments anew would have given nine shapes.
  EXPECT_EQ(doc.GetShapeCount(), 5);
}
