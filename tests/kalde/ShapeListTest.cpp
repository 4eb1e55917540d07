// The document's walk over its shape list, its lookups and editing operations, and the
// results cases rebuilt from solver output.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "KaldeTestSupport.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "kalde/GlazingSystem.h"
#include "kalde/Material.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"
#include "kalde/ResultsMesh.h"

namespace {

CPolyShape* AddPolygon(CKaldeDoc& doc, const std::vector<RPoint>& points, int type = 1, int glazing = 0,
                       bool hidden = false, const char* name = "Wood") {
  auto p = std::make_unique<CPolyMaterial>(&doc, name);
  for (const RPoint& q : points) p->AddPoint(q.x, q.y, false, false);
  p->Normalize(true, true);
  p->SetType(type);
  p->SetGlazingSystemNumber(glazing);
  if (hidden) p->MarkDeleted();
  return doc.AddShape(std::move(p));
}

CPolyBC* AddSegment(CKaldeDoc& doc, RPoint a, RPoint b, const char* name = "Interior", bool hidden = false) {
  auto s = std::make_unique<CPolyBC>(&doc, name);
  s->AddPoint(a.x, a.y, false, false);
  s->AddPoint(b.x, b.y, false, false);
  if (hidden) s->MarkDeleted();
  return static_cast<CPolyBC*>(doc.AddShape(std::move(s)));
}

// A square of side a turned by angle about (cx, cy), counter-clockwise.
std::vector<RPoint> TurnedSquare(float cx, float cy, float a, double angle) {
  std::vector<RPoint> points;
  for (int k = 0; k < 4; ++k) {
    const double t = angle + M_PI / 4 + k * M_PI / 2;
    const double r = a / std::sqrt(2.0);
    points.push_back({static_cast<float>(cx + r * std::cos(t)), static_cast<float>(cy + r * std::sin(t))});
  }
  return points;
}

struct ToleranceScope {
  explicit ToleranceScope(float t) : saved(KaldeTolerance) { KaldeTolerance = t; }
  ~ToleranceScope() { KaldeTolerance = saved; }
  float saved;
};

}  // namespace

class ShapeList : public KaldeModelTest {};

TEST_F(ShapeList, TheWalkSkipsHiddenShapesAndGlazingRuns) {
  CKaldeDoc doc;
  const auto square = TurnedSquare(0, 0, 10, 0.3);
  CPolyShape* a = AddPolygon(doc, square);                    // 0
  CPolyShape* b = AddPolygon(doc, square, 3, 2);              // 1  glazing system 2
  CPolyShape* c = AddPolygon(doc, square, 5, 2);              // 2  glazing system 2
  AddPolygon(doc, square, 1, 0, true);                        // 3  hidden
  CPolyShape* e = AddSegment(doc, {0, 0}, {3, 4});            // 4
  AddSegment(doc, {3, 4}, {0, 0}, "Interior", true);          // 5  hidden

  std::vector<CPolyShape*> walked;
  for (int position = doc.GetFirstShapePosition(false); position >= 0;)
    walked.push_back(doc.GetNextShape(position, false, false));
  EXPECT_EQ(walked, (std::vector<CPolyShape*>{a, b, c, e}));  // ends after e, hidden ones follow

  walked.clear();
  for (int position = doc.GetFirstShapePosition(true); position >= 0;)
    walked.push_back(doc.GetNextShape(position, false, true));
  EXPECT_EQ(walked.size(), 6u);

  int position = 1;
  int previous = -1;
  EXPECT_EQ(doc.GetNextShape(position, true, false, &previous), e);  // the run of system 2 is passed
  EXPECT_EQ(previous, 4);
  EXPECT_EQ(position, -1);
  position = 0;
  EXPECT_EQ(doc.GetNextShape(position, true, false), a);
  EXPECT_EQ(position, 1);

  walked.clear();
  for (int back = doc.GetLastShapePosition(false); back >= 0;) walked.push_back(doc.GetPrevShape(back, false, false));
  EXPECT_EQ(walked, (std::vector<CPolyShape*>{e, c, b, a}));
  EXPECT_EQ(doc.GetLastShapePosition(false), 4);
  EXPECT_EQ(doc.GetLastShapePosition(true), 5);

  CKaldeDoc empty;
  EXPECT_EQ(empty.GetFirstShapePosition(true), -1);
  int none = -1;
  EXPECT_EQ(empty.GetNextShape(none, false, true), nullptr);
  EXPECT_FALSE(empty.HasBoundaryPolyline());
  EXPECT_TRUE(doc.HasBoundaryPolyline());
}

TEST_F(ShapeList, SegmentsAreFoundByTheirEndsInEitherDirection) {
  CKaldeDoc doc;
  AddPolygon(doc, TurnedSquare(5, 5, 10, 0.4));
  CPolyBC* slanted = AddSegment(doc, {1.5f, -2.25f}, {7.75f, 9.5f});
  CPolyBC* hidden = AddSegment(doc, {20, 20}, {31, 27}, "Exterior", true);
  hidden->SetEmissivity(0.37f, false);
  hidden->SetTemperature(-18.0f, false);
  {
    // With the program's tolerance of 0 nothing is closer than it.
    EXPECT_EQ(doc.FindSegmentShape(1.5f, -2.25f, 7.75f, 9.5f, false, false), nullptr);
  }
  ToleranceScope tolerance(0.01f);
  EXPECT_EQ(doc.FindSegmentShape(1.503f, -2.25f, 7.75f, 9.497f, false, false), slanted);
  EXPECT_EQ(doc.FindSegmentShape(7.75f, 9.5f, 1.5f, -2.25f, false, false), nullptr);
  EXPECT_EQ(doc.FindSegmentShape(7.75f, 9.5f, 1.5f, -2.25f, true, false), slanted);
  EXPECT_TRUE(doc.HasSegmentShape(20, 20, 31, 27, false, true));
  EXPECT_FALSE(doc.HasSegmentShape(20, 20, 31, 27, false, false));
  int id = -5;
  slanted->SetID(41);
  EXPECT_TRUE(doc.FindShapeNearPoint(7.75f, 9.5f, &id));
  EXPECT_EQ(id, 41);
  EXPECT_FALSE(doc.FindShapeNearPoint(1.5f, -2.25f, nullptr));  // point 1 only

  // A segment drawn over the hidden one takes over its properties; the hidden one itself and
  // a segment on no hidden one take nothing.
  CPolyBC* redrawn = AddSegment(doc, {20, 20}, {31, 27}, "Interior");
  EXPECT_TRUE(doc.CopyHiddenBoundary(*redrawn));
  EXPECT_FLOAT_EQ(redrawn->GetOwnEmissivity(), 0.37f);
  EXPECT_FLOAT_EQ(redrawn->GetOwnTemperature(), -18.0f);
  EXPECT_FALSE(doc.CopyHiddenBoundary(*slanted));
}

TEST_F(ShapeList, RectanglesAddAreaAndDegenerateOnesLeaveNothing) {
  CKaldeDoc doc;
  doc.m_originX = 100;
  doc.m_originY = -40;
  const struct {
    float x1, y1, x2, y2;
    bool relative;
    int result;
  } cases[] = {
      {0, 0, 20, 10, false, 0},
      {30, 10, 25, -2, false, 0},  // given clockwise
      {5, 5, 5, 9, false, -1},
      {5, 5, 9, 5, false, -1},
      {0, 0, 4, 3, true, 0},
      {0, 0, NAN, 3, false, -1},
  };
  double expectedArea = 0;
  for (const auto& c : cases) {
    const int before = doc.GetShapeCount();
    EXPECT_EQ(doc.AddRectangle(c.x1, c.y1, c.x2, c.y2, false, true, c.relative, false), c.result);
    EXPECT_EQ(doc.GetShapeCount(), before + (c.result == 0 ? 1 : 0));
    if (c.result == 0) expectedArea += std::fabs((c.x2 - c.x1) * (c.y2 - c.y1));
  }
  EXPECT_NEAR(doc.GetMaterialArea(0), expectedArea, 1e-3);
  // The relative rectangle lies at the origin.
  float box[4];
  doc.GetBoundingBox(box, false);
  EXPECT_FLOAT_EQ(box[2], 104.0f);  // right
  EXPECT_FLOAT_EQ(box[3], -40.0f);  // bottom
  EXPECT_FLOAT_EQ(box[1], 10.0f);   // top
  EXPECT_FLOAT_EQ(box[0], 0.0f);    // left

  // Grid rectangles go through the scroll offset and the scale: 0.1 mm per grid step.
  CKaldeDoc grid;
  grid.m_logicalOffsetX = 10;
  EXPECT_EQ(grid.AddGridRectangle(0, 0, 100, 50), 0);
  EXPECT_EQ(grid.AddGridRectangle(0, 0, 0, 50), -1);
  ASSERT_EQ(grid.GetShapeCount(), 1);
  EXPECT_NEAR(grid.GetMaterialArea(0), 10.0 * 5.0, 1e-4);
  grid.GetBoundingBox(box, false);
  EXPECT_NEAR(box[0], 1.0, 1e-5);
  EXPECT_NEAR(box[2], 11.0, 1e-5);
  const float rect[4] = {box[0], box[1], box[2], box[3]};
  std::int32_t back[4];
  grid.WorldRectToGrid(rect, back, nullptr);
  EXPECT_EQ(back[0], 0);    // left
  EXPECT_EQ(back[1], 50);   // top
  EXPECT_EQ(back[2], 100);  // right
  EXPECT_EQ(back[3], 0);    // bottom

  // Without shapes the box is the origin +- 50.
  CKaldeDoc none;
  none.m_originX = 7;
  none.GetBoundingBox(box, false);
  EXPECT_FLOAT_EQ(box[0], -43.0f);
  EXPECT_FLOAT_EQ(box[2], 57.0f);
  EXPECT_FLOAT_EQ(none.GetModelCentre().x, 7.0f);
}

TEST_F(ShapeList, AreasOfTurnedShapesAndOfTheBoundaryOutline) {
  CKaldeDoc doc;
  AddPolygon(doc, TurnedSquare(0, 0, 10, 0.5236));
  AddPolygon(doc, TurnedSquare(30, 0, 4, 1.1), 5, 1);  // a glazing gap
  AddPolygon(doc, TurnedSquare(60, 0, 4, 0.2), 1, 0, true);
  EXPECT_NEAR(doc.GetMaterialArea(0), 100 + 16, 1e-3);
  doc.m_gapCavity = true;
  EXPECT_NEAR(doc.GetMaterialArea(0), 100, 1e-3);
  EXPECT_NEAR(doc.GetMaterialArea(1), 116, 1e-3);

  // The outline of four segments around a turned square, counter-clockwise: its area; the
  // same walked clockwise: minus it.
  for (bool clockwise : {false, true}) {
    CKaldeDoc outline;
    auto corners = TurnedSquare(3, -2, 8, 0.7);
    if (clockwise) std::reverse(corners.begin(), corners.end());
    for (int k = 0; k < 4; ++k) AddSegment(outline, corners[k], corners[(k + 1) % 4]);
    EXPECT_NEAR(outline.GetOutlineArea(), clockwise ? -64.0 : 64.0, 1e-3);
    EXPECT_TRUE(outline.HasBoundaryPolyline());
    outline.m_resultsFlag = true;
    outline.HideAllBoundaries();
    EXPECT_EQ(outline.GetResultsFlag(), 0);
    EXPECT_NEAR(outline.GetOutlineArea(), 0.0, 1e-9);
    EXPECT_TRUE(outline.HasBoundaryPolyline());  // hidden ones count
  }
}

TEST_F(ShapeList, NewShapesTakeTheirKindAndMarkTheDocument) {
  theMaterialList.SetCurrent("Aluminum");
  CKaldeDoc doc;
  doc.m_resultsStatus = 3;
  CPolyShape* polygon = doc.AddNewShape();
  EXPECT_TRUE(polygon->IsMaterialType());
  EXPECT_EQ(polygon->GetName(), theMaterialList.GetCurrentMaterial() ? theMaterialList.GetCurrentMaterial()->GetName() : "");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.GetResultsStatus(), 0);
  doc.SetNewShapeKind(2);
  CPolyShape* segment = doc.AddNewShape();
  EXPECT_TRUE(segment->IsBCSegment());
  EXPECT_EQ(segment->GetName(), LoadResString(33222));  // the text of a segment without a U-factor tag

  doc.ClearModified();
  doc.SetResultsCurrent();
  EXPECT_EQ(doc.GetResultsStatus(), 1);
  doc.LockModifications();
  doc.AddNewShape();
  EXPECT_EQ(doc.GetResultsStatus(), 1);
  doc.UnlockModifications();

  // A segment through two points: horizontal and slanted ones are kept, a point is not.
  doc.SetNewShapeKind(0);
  const int before = doc.GetShapeCount();
  EXPECT_NE(doc.AddSegmentShape(0, 0, 10, 0), nullptr);
  EXPECT_NE(doc.AddSegmentShape(0, 0, 3, 4), nullptr);
  EXPECT_EQ(doc.GetNewShapeKind(), 0);
  EXPECT_EQ(doc.GetShapeCount(), before + 2);

  // Children go with their parent ID.
  polygon->SetID(9);
  CPolyShape* child = AddPolygon(doc, TurnedSquare(0, 0, 2, 0));
  child->SetParentID(9);
  const int count = doc.GetShapeCount();
  doc.RemoveShapesWithParent(9);
  EXPECT_EQ(doc.GetShapeCount(), count - 1);

  doc.AddMarkerPoint(1, 2, 5);
  doc.AddMarkerPair(0, 0, 4, 4, 6);
  EXPECT_EQ(doc.GetMarkerPoints().GetSize(), 1);
  EXPECT_EQ(doc.GetMarkerPairs().GetSize(), 2);
}

TEST_F(ShapeList, GlazingSurfacePairsOnOneLineAreRefused) {
  CKaldeDoc doc;
  CPolyShape* glass = AddPolygon(doc, TurnedSquare(0, 0, 10, 0.6), 9, 1);
  // Two glazing-surface segments of one polygon's side, the second lying on the first (along
  // a slanted edge).
  const RPoint a = glass->GetPoint(0), b = glass->GetPoint(1);
  const RPoint m1{a.x + 0.25f * (b.x - a.x), a.y + 0.25f * (b.y - a.y)};
  const RPoint m2{a.x + 0.75f * (b.x - a.x), a.y + 0.75f * (b.y - a.y)};
  new CBoundaryCondition("Surface", 6, 0, 0, 0, 0);  // joins the program-wide list
  CPolyBC* first = AddSegment(doc, a, b, "Surface");
  first->SetOwner(glass);
  first->SetCavitySide(1, false);
  EXPECT_TRUE(doc.CheckGlazingSurfacePairs());
  CPolyBC* second = AddSegment(doc, m1, m2, "Surface");
  second->SetOwner(glass);
  second->SetCavitySide(2, false);
  // The material side says only which emissivity a segment takes: it does not make a pair.
  first->SetMaterialSide(0);
  second->SetMaterialSide(0);
  EXPECT_FALSE(doc.CheckGlazingSurfacePairs());
  second->SetOwner(nullptr);  // another polygon's segment
  EXPECT_TRUE(doc.CheckGlazingSurfacePairs());
}

TEST_F(ShapeList, ResultsCasesReadTheirOutputAndRebuildTheTags) {
  const auto dir = std::filesystem::temp_directory_path() / ("fenrik-cases-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  CKaldeDoc doc;
  doc.m_path = (dir / "Sill.kld").string();
  const struct {
    int index;
    bool numbered;
    std::string suffix;
  } paths[] = {{0, false, ".o"}, {1, false, "_ci.o"}, {2, false, ".o"}, {1, true, "_1.o"}, {2, true, "_2.o"}};
  for (const auto& p : paths) {
    doc.m_numberedCaseFiles = p.numbered;
    EXPECT_EQ(doc.GetSolverOutputPath(p.index), (dir / ("Sill" + p.suffix)).string());
  }
  doc.m_numberedCaseFiles = false;
  for (int code = 0; code < 4; ++code) EXPECT_EQ(HeatFlowDirectionCode(kHeatFlowDirectionTexts[code]), code);
  EXPECT_EQ(HeatFlowDirectionCode("vertical down"), 0);
  EXPECT_EQ(std::string(kCase1OutputSuffix), "_ci");

  // The boundary of a 100 mm slanted edge (80 mm projected on y) tagged "Frame", 20 degrees
  // across the model: a reader that reports -12.5 W/m flux on it gives U = 12.5 x 1000 / 80 / 20
  // by the model's length type (2, projected on y) and 12.5 x 1000 / 100 / 20 by the total length.
  RPoint p1{0, 0}, p2{60, 80};
  doc.m_edgeList.AddEdge(0, p1, p2);
  doc.m_edgeList.SetNameAt(0, "Frame");
  doc.m_edgeList.SetValueAt(0, 20.0f);
  doc.m_edgeList.SetHeatTransferAt(0, 1);
  doc.m_edgeList.GetAt(0)->SetAssigned();
  RPoint q1{60, 80}, q2{60, 90};
  doc.m_edgeList.AddEdge(1, q1, q2);
  doc.m_edgeList.SetNameAt(1, "Cold");
  doc.m_edgeList.SetValueAt(1, 0.0f);
  doc.m_edgeList.SetHeatTransferAt(1, 1);
  doc.m_edgeList.GetAt(1)->SetAssigned();
  std::ofstream(doc.GetSolverOutputPath(0)) << "solver output";
  CKaldeDoc::SetSolverOutputReader([](const std::string&, ResultsMesh& mesh, const int[4], const RPoint&, double,
                                      std::vector<CKaldeDoc::CavityRecord>&, bool& foundFlux) {
    mesh.Set({}, 1, {}, {}, {2, 0, 0, 0}, {0, 0}, {-10.0, -2.5});
    foundFlux = true;
    return true;
  });
  EXPECT_TRUE(doc.ReloadResultsCase(true, 0));
  EXPECT_FALSE(std::filesystem::exists(doc.GetSolverOutputPath(0)));  // output not kept
  EXPECT_EQ(doc.GetLastSolverOutputPath(), doc.GetSolverOutputPath(0));
  const CUValueList& tags = doc.GetUValueList(0);
  ASSERT_EQ(tags.FindTag("Frame"), 0);
  EXPECT_NEAR(tags.GetUFactor("Frame", -1), 12.5 * 1000 / 80 / 20, 1e-4);
  EXPECT_NEAR(tags.GetUFactor("Frame", 0), 12.5 * 1000 / 100 / 20, 1e-4);
  EXPECT_NEAR(tags.GetLength("Frame", 1), 60.0, 1e-4);
  EXPECT_EQ(tags.GetLengthTypeAt(0), doc.m_lengthType);  // no glazing systems: the model's type
  EXPECT_NEAR(tags.GetLength("Frame", 0), 100.0, 1e-4);
  // The edge the mesh has no flux for is tagged without flux (not the lookup's -1).
  ASSERT_GE(tags.FindTag("Cold"), 0);
  EXPECT_EQ(tags.GetFluxAt(tags.FindTag("Cold")), 0.0f);
  EXPECT_EQ(doc.m_edgeList.GetSize(), 0);
  EXPECT_NE(doc.GetResultsMesh(0), nullptr);

  // A failed read changes nothing.
  CKaldeDoc::SetSolverOutputReader([](const std::string&, ResultsMesh&, const int[4], const RPoint&, double,
                                      std::vector<CKaldeDoc::CavityRecord>&, bool&) { return false; });
  const ResultsMesh* mesh = doc.GetResultsMesh(0);
  EXPECT_FALSE(doc.ReloadResultsCase(true, 0));
  EXPECT_EQ(doc.GetResultsMesh(0), mesh);
  EXPECT_EQ(doc.GetUValueList(0).GetCount(), 2);
  EXPECT_FALSE(doc.IsReadingCase());
  CKaldeDoc::SetSolverOutputReader(nullptr);
  // The program's own reader reads nothing and reports flux found.
  EXPECT_TRUE(doc.ReloadResultsCase(true, 1));
  EXPECT_EQ(doc.GetLastSolverOutputPath(), (dir / "Sill_ci.o").string());
  std::filesystem::remove_all(dir);

  EXPECT_EQ(doc.GetActiveViewMode(), 0);
  CKaldeDoc::SetActiveViewModeSource([] { return 3; });
  EXPECT_EQ(doc.GetActiveViewMode(), 3);
  CKaldeDoc::SetActiveViewModeSource(nullptr);
  EXPECT_EQ(doc.ClearBackgroundIfHidden(), 0);
  EXPECT_FALSE(doc.IsBackgroundShown());
  CGlazingSystem system;
  EXPECT_EQ(system.GetTitledText("Head", 3), "");
}

TEST_F(ShapeList, LogicalPointsOfShapesGoBothWays) {
  CKaldeDoc doc;
  doc.m_logicalOffsetX = 25;
  doc.m_logicalOffsetY = -40;
  doc.m_scale = 0.05f;
  CPolyShape* polygon = AddPolygon(doc, TurnedSquare(12, -7, 6, 0.35));
  CPolyMaterial copy(&doc, "Wood");
  for (int i = 0; i < polygon->GetPointCount(); ++i) {
    const CPolyShape::DevicePoint p = polygon->GetDevicePoint(i);
    copy.AddDevicePoint(p, false);
    // Each result stays valid: a later call does not change an earlier one.
    const CPolyShape::DevicePoint again = polygon->GetDevicePoint(i);
    EXPECT_EQ(p.x, again.x);
    EXPECT_EQ(p.y, again.y);
  }
  ASSERT_EQ(copy.GetPointCount(), polygon->GetPointCount());
  for (int i = 0; i < copy.GetPointCount(); ++i) {
    // Within one and a half grid steps of 0.05 mm (the mapping adds half a step and truncates
    // towards zero, so a negative coordinate may land one step and a half off).
    EXPECT_NEAR(copy.GetPoint(i).x, polygon->GetPoint(i).x, 0.0751);
    EXPECT_NEAR(copy.GetPoint(i).y, polygon->GetPoint(i).y, 0.0751);
  }
  // Without a document: 0.1 mm per unit.
  CPolyMaterial loose(nullptr, "Wood");
  loose.AddPoint(2.5f, -1.0f, false, false);
  EXPECT_EQ(loose.GetDevicePoint(0).x, 25);
}

TEST_F(ShapeList, ABoxCornerStopsAtTheShapeInsideTheBox) {
  CKaldeDoc doc;
  // A triangle turned off the axes; the box from (0, 0) to (10, 10) holds its vertex (4, 3)
  // and its edge from (4, 3) to (14, 6) leaves the box through x = 10 at y = 4.8.
  CPolyShape* triangle = AddPolygon(doc, {{4, 3}, {14, 6}, {12, 20}});
  RPoint corner{10, 10};
  triangle->ClampBoxCorner({0, 0}, {10, 10}, corner);
  EXPECT_NEAR(corner.x, 4.0f, 1e-5);
  EXPECT_NEAR(corner.y, 3.0f, 1e-5);
  // A box that holds no part of it leaves the corner where it is.
  RPoint far{-5, -5};
  triangle->ClampBoxCorner({0, 0}, {-5, -5}, far);
  EXPECT_EQ(far.x, -5.0f);
  EXPECT_EQ(far.y, -5.0f);
}

TEST_F(ShapeList, CavitySidePointsComeFromTheSegmentsOnTheShapesEdges) {
  CKaldeDoc doc;
  new CBoundaryCondition("Cavity", 6, 0, 0, 0, 0);  // joins the program-wide list
  CPolyShape* cavity = AddPolygon(doc, {{0, 0}, {20, 5}, {18, 30}, {-3, 25}});
  const RPoint a = cavity->GetPoint(0), b = cavity->GetPoint(1), c = cavity->GetPoint(2);
  CPolyBC* one = AddSegment(doc, a, b, "Cavity");
  one->SetCavitySide(1, false);
  one->SetReferencePoint(10, 2.5f);
  CPolyBC* two = AddSegment(doc, c, b, "Cavity");  // drawn against the edge
  two->SetCavitySide(2, false);
  two->SetReferencePoint(19, 17.5f);
  AddSegment(doc, {100, 100}, {120, 100}, "Cavity")->SetCavitySide(1, false);  // on no edge
  RPoint point{};
  EXPECT_EQ(cavity->FindSide1Point(point), 0);
  EXPECT_FLOAT_EQ(point.x, 10.0f);
  EXPECT_FLOAT_EQ(point.y, 2.5f);
  EXPECT_EQ(cavity->FindSide2Point(point), 0);
  EXPECT_FLOAT_EQ(point.x, 19.0f);
  EXPECT_EQ(cavity->FindCavitySidePoint(point, 3), -1);
  two->MarkDeleted();
  EXPECT_EQ(cavity->FindSide2Point(point), -1);
}

TEST_F(ShapeList, MaterialsTakeBothOpticalTablesAtOnce) {
  CMaterial material;
  material.SetOpticalValueA(1, 1, 1, 0.7f);
  material.SetOpticalTables({{{0, 1, 0}, 0.25f}, {{1, 0, 1}, 0.5f}}, {});
  EXPECT_EQ(material.GetOpticalValueA(0, 1, 0), 0.25f);
  EXPECT_EQ(material.GetOpticalValueA(1, 0, 1), 0.5f);
  EXPECT_EQ(material.GetOpticalValueA(1, 1, 1), 0.0f);  // replaced, not merged
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) EXPECT_EQ(material.GetOpticalValueB(i, j, k), 0.0f);
  // A key outside 0 and 1 changes neither table.
  EXPECT_THROW(material.SetOpticalTables({{{2, 0, 0}, 1.0f}}, {{{0, 0, 0}, 1.0f}}), std::out_of_range);
  EXPECT_EQ(material.GetOpticalValueA(0, 1, 0), 0.25f);
  EXPECT_EQ(material.GetOpticalValueB(0, 0, 0), 0.0f);
}

TEST_F(ShapeList, LogicalPointsSnapToTheGrid) {
  CKaldeDoc doc;
  doc.m_logicalOffsetX = 3;
  CSnap& snap = doc.m_snap;
  snap.gridSnap = 1;
  snap.SetSpacingX(5);
  snap.SetSpacingY(5);
  // Grid (logical) point (20, 27) is (2.3, 2.7) mm: on the grid that is (0, 5), back (-2, 50)
  // (-2.5 truncated towards zero).
  std::int32_t point[2] = {20, 27};
  EXPECT_EQ(snap.SnapScreenPoint(doc, point, nullptr, nullptr), 1);
  EXPECT_EQ(point[0], -2);
  EXPECT_EQ(point[1], 50);
  // Nothing to do without grid snapping (the locks need a pick tolerance, 0 here).
  snap.gridSnap = 0;
  std::int32_t other[2] = {20, 27};
  const std::int32_t previous[2] = {0, 0};
  EXPECT_EQ(snap.SnapScreenPoint(doc, other, &previous, nullptr), 0);
  EXPECT_EQ(other[0], 20);
  // While grid dots are drawn every point goes to the grid.
  CSnap::SetDrawingGridDots(true);
  RPoint p{2.3f, 2.7f};
  EXPECT_EQ(snap.SnapPoint(0, p, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 5.0f);
  RPoint on{5.0f, 10.0f};
  EXPECT_EQ(snap.SnapPoint(0, on, nullptr, nullptr, nullptr), 0);
  CSnap::SetDrawingGridDots(false);
  EXPECT_FALSE(CSnap::IsDrawingGridDots());
}

TEST_F(ShapeList, AMovedShapeSnapsOntoAVertexElseAnEdgeOfAnother) {
  CKaldeDoc doc;
  // A segment pointing along the outward normal (10, 6) of the triangle's slanted edge, so that
  // only its first point comes near the triangle.
  const double n = std::hypot(10.0, 6.0);
  CPolyShape* moving = AddSegment(doc, {0, 0}, {static_cast<float>(30 / n), static_cast<float>(18 / n)});
  CPolyShape* fixed = AddPolygon(doc, {{20, 5}, {30, 5}, {24, 15}});  // a slanted edge 30,5 -> 24,15
  const RPoint v = moving->GetPoint(0);
  // Moved by (20.3 - v.x, 5 - v.y) the vertex lands 0.3 from (20, 5): corrected onto it.
  double limit = 1.0;
  RPoint move = moving->FindSnapOffset(20.3f - v.x, 5.0f - v.y, limit);
  EXPECT_NEAR(v.x + move.x, 20.0, 1e-4);
  EXPECT_NEAR(v.y + move.y, 5.0, 1e-4);
  EXPECT_NEAR(limit, 0.3, 1e-4);
  // Near the middle of the slanted edge and far from every vertex: onto the edge.
  const RPoint middle{27.0f, 10.0f};
  const RPoint off{static_cast<float>(middle.x + 0.2 * 10 / n), static_cast<float>(middle.y + 0.2 * 6 / n)};
  limit = 0.5;
  move = moving->FindSnapOffset(off.x - v.x, off.y - v.y, limit);
  EXPECT_NEAR(v.x + move.x, middle.x, 1e-3);
  EXPECT_NEAR(v.y + move.y, middle.y, 1e-3);
  EXPECT_NEAR(limit, 0.2, 1e-3);
  // Nothing within the limit: the move as given.
  limit = 0.01;
  move = moving->FindSnapOffset(100, 100, limit);
  EXPECT_EQ(move.x, 100.0f);
  EXPECT_EQ(limit, 0.01);
  (void)fixed;
}

TEST_F(ShapeList, PointsFindTheirShapesAndSnapToTheNearestOutline) {
  CKaldeDoc doc;
  new CBoundaryCondition("Glass side", 6, 0, 0, 0, 0);  // joins the program-wide list
  CPolyShape* turned = AddPolygon(doc, TurnedSquare(0, 0, 10, 0.5));
  CPolyShape* other = AddPolygon(doc, TurnedSquare(30, 0, 10, -0.3));
  CPolyBC* bottom = AddSegment(doc, {-20, -20}, {40, -20}, "Interior");
  CPolyBC* side = AddSegment(doc, turned->GetPoint(0), turned->GetPoint(1), "Glass side");
  side->SetOwner(turned);
  side->SetCavitySide(2, false);
  EXPECT_EQ(doc.FindShapeAtPoint({12.5f, -20.0f}), bottom);
  EXPECT_EQ(doc.FindShapeAtPoint({0.5f, -0.5f}), turned);
  EXPECT_EQ(doc.FindShapeAtPoint({30.0f, 1.0f}), other);
  EXPECT_EQ(doc.FindShapeAtPoint({15.0f, 0.0f}), nullptr);
  EXPECT_EQ(doc.FindBoundaryOfSide(turned, 2), side);
  EXPECT_EQ(doc.FindBoundaryOfSide(turned, 1), nullptr);
  EXPECT_EQ(doc.FindBoundaryOfSide(other, 2), nullptr);

  // The nearest outline point of the turned square from its centre line: on an edge, 5 mm
  // from the centre (the square's half side), the other square excluded or not.
  RPoint p{0, 0};
  EXPECT_TRUE(doc.SnapToNearestEdge(p, true, other));
  EXPECT_NEAR(std::hypot(p.x, p.y), 5.0, 1e-4);
  RPoint q{0, 0};
  EXPECT_TRUE(doc.SnapToNearestEdge(q, false, nullptr));
  EXPECT_EQ(q.x, 0.0f);  // found, not moved
  CKaldeDoc empty;
  EXPECT_FALSE(empty.SnapToNearestEdge(q, true, nullptr));
}

TEST_F(ShapeList, NamesOutsideTheListsInvalidateTheResults) {
  CKaldeDoc doc;
  new CBoundaryCondition("Interior", 0, 21, 8, 0, 0);  // joins the program-wide list
  AddSegment(doc, {0, 0}, {10, 0}, "Interior");
  doc.m_resultsStatus = 1;
  doc.CheckAllNamesAreBoundaries();
  EXPECT_EQ(doc.GetResultsStatus(), 1);
  AddSegment(doc, {0, 0}, {0, 10}, "Nowhere");
  doc.CheckAllNamesAreBoundaries();
  EXPECT_EQ(doc.GetResultsStatus(), 0);
  EXPECT_TRUE(doc.IsModified());

  doc.m_resultsStatus = 1;
  doc.ClearModified();
  doc.LockModifications();
  doc.CheckAllNamesAreMaterials();
  EXPECT_EQ(doc.GetResultsStatus(), 1);  // locked
  doc.UnlockModifications();
  doc.CheckAllNamesAreMaterials();
  EXPECT_EQ(doc.GetResultsStatus(), 0);

  doc.m_originX = 5;
  const int units = theUnitSystem;
  theUnitSystem = 1;
  EXPECT_NEAR(doc.GetRelativeX(12.5f), 7.5, 1e-9);
  theUnitSystem = units;
  EXPECT_TRUE(doc.CheckGlazingBoundaryNames());  // no glazing surface shapes
}

TEST_F(ShapeList, WholeModelTransformsKeepAreasAndFitTheModel) {
  CKaldeDoc doc;
  doc.m_originX = 10;
  AddPolygon(doc, {{12, 1}, {20, 3}, {15, 9}});
  AddPolygon(doc, TurnedSquare(30, 5, 4, 0.8));
  const double area = doc.GetMaterialArea(0);
  float before[4];
  doc.GetBoundingBox(before, false);
  doc.ApplyToAllShapes(&CPolyShape::MirrorX);
  float after[4];
  doc.GetBoundingBox(after, false);
  EXPECT_NEAR(doc.GetMaterialArea(0), area, 1e-3);
  // Mirrored about the origin's x: left and right swap places around x = 10.
  EXPECT_NEAR(after[0], 20 - before[2], 1e-3);
  EXPECT_NEAR(after[2], 20 - before[0], 1e-3);
  EXPECT_NEAR(after[1], before[1], 1e-3);
  EXPECT_NEAR(after[3], before[3], 1e-3);
  for (const auto& s : doc.Shapes()) EXPECT_GT(s->GetArea(true), 0.0);  // still counter-clockwise

  // A model reaching above y = 0 moves down by 1.2 x its top; the extents grow to hold it.
  CKaldeDoc fit;
  AddPolygon(fit, TurnedSquare(50, 20, 10, 0.3));
  fit.m_width = 10;
  fit.m_height = 10;
  float box[4];
  fit.GetBoundingBox(box, true);
  const float top = box[1];
  fit.FitExtents();
  fit.GetBoundingBox(box, true);
  EXPECT_NEAR(box[1], top - 1.2f * top, 1e-3);
  EXPECT_NEAR(fit.m_originY, -1.2f * top, 1e-3);
  EXPECT_GE(fit.m_height / 10, -static_cast<int>(box[3]));
  EXPECT_GE(fit.m_width / 10, static_cast<int>(box[2]));

  // Far points get a scroll offset that puts them inside the coordinate limits.
  CKaldeDoc far;
  far.m_logicalMax = 0x7FFF;
  far.m_logicalMin = -0x8000;
  far.CentreOnPoint({5000.0f, -1.0f});  // grid x 50000, beyond 8/10 of 0x7FFF
  const RPoint p{5000.0f, -1.0f};
  std::int32_t grid[1][2];
  far.MapToLogical(&p, grid, 1, nullptr);
  EXPECT_EQ(grid[0][0], 0x7FFF / 2);
  EXPECT_EQ(far.m_logicalOffsetY, 0);
  far.CentreOnPoint({1.0f, 1.0f});
  EXPECT_EQ(far.m_logicalOffsetX, 0);

  // Group numbers, marks and the selected point.
  CKaldeDoc marks;
  CPolyShape* a = AddPolygon(marks, TurnedSquare(0, 0, 2, 0.1));
  CPolyBC* s = AddSegment(marks, {0, 0}, {1, 1});
  EXPECT_EQ(marks.GetNextGroupNumber(), 1);
  s->SetEnclosureNumber(4);
  EXPECT_EQ(marks.GetNextGroupNumber(), 5);
  EXPECT_EQ(marks.GetMarkedBoundary(), nullptr);
  s->SetSelected(true);
  EXPECT_EQ(marks.GetMarkedBoundary(), s);
  EXPECT_FALSE(marks.HasMarkedChild());
  a->SetSelected(true);
  a->SetCavityBound(true);
  a->SetParentID(0);
  EXPECT_TRUE(marks.HasMarkedChild());
  marks.ClearMarkFlags();
  EXPECT_FALSE(a->IsCavityBound());
  s->SetOwner(a);
  EXPECT_EQ(marks.FindShapeByLink(a), s);
  a->SetSelectedPoint(2);
  EXPECT_EQ(marks.GetFirstSelectedPoint().x, a->GetPoint(2).x);
}
