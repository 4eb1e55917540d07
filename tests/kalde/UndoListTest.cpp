// The undo list of model shapes: created and deleted shapes, undo and redo alternating, the
// glazing systems copied once for saved glazing shapes, and the saved state value.
#include "KaldeTestSupport.h"
#include "kalde/KaldeDoc.h"
#include "kalde/PolyMaterial.h"
#include "kalde/UndoList.h"

namespace {

CPolyShape* AddSquare(CKaldeDoc& doc, float x, float side, int type = 1, int glazing = 0) {
  auto p = std::make_unique<CPolyMaterial>(&doc, "Wood");
  for (const RPoint q : {RPoint{x, 0}, RPoint{x + side, 0}, RPoint{x + side, side}, RPoint{x, side}})
    p->AddPoint(q.x, q.y, false, false);
  p->Normalize(true, true);
  p->SetType(type);
  p->SetGlazingSystemNumber(glazing);
  return doc.AddShape(std::move(p));
}

class UndoList : public KaldeModelTest {
 protected:
  void SetUp() override {
    KaldeModelTest::SetUp();
    TheUndoList().Clear(doc);
  }
  void TearDown() override {
    TheUndoList().Clear(doc);
    KaldeModelTest::TearDown();
  }
  CKaldeDoc doc;
};

}  // namespace

TEST_F(UndoList, CreatedShapesAreRemovedAndDeletedOnesComeBack) {
  CPolyShape* first = AddSquare(doc, 0, 10);
  CPolyShape* created = AddSquare(doc, 20, 5);
  CUndoList& undo = TheUndoList();
  undo.AddCreated(created, doc, true);
  undo.Restore(doc);
  ASSERT_EQ(doc.Shapes().size(), 1u);
  EXPECT_EQ(doc.Shapes()[0].get(), first);

  // A deleted shape: a copy without a live shape is appended on undo.
  undo.AddSnapshot(first, doc, true, true, false);
  doc.RemoveShape(first);
  EXPECT_TRUE(doc.Shapes().empty());
  AddSquare(doc, 50, 1);
  undo.Restore(doc);
  ASSERT_EQ(doc.Shapes().size(), 2u);
  EXPECT_FLOAT_EQ(doc.Shapes()[1]->GetPoint(1).x, 10.0f);
  EXPECT_EQ(doc.Shapes()[1]->GetDocument(), &doc);
}

TEST_F(UndoList, UndoAndRedoAlternate) {
  CPolyShape* shape = AddSquare(doc, 0, 10);
  shape->SetSelected(true);
  AddSquare(doc, 100, 10);  // not selected: not recorded
  doc.m_undoState = 7;
  CUndoList& undo = TheUndoList();
  undo.SnapshotSelected(doc, true, true);
  EXPECT_FALSE(doc.m_undoBusy);
  EXPECT_EQ(undo.GetCount(), 1);
  EXPECT_EQ(undo.GetSavedState(), 7);
  shape->Move(5, 0, true);
  doc.m_undoState = 9;

  undo.Restore(doc);  // undo: the shape is back at x 0, in its place
  ASSERT_EQ(doc.Shapes().size(), 2u);
  EXPECT_FLOAT_EQ(doc.Shapes()[0]->GetPoint(0).x, 0.0f);
  EXPECT_EQ(doc.m_undoState, 7);
  undo.Restore(doc);  // redo: the moved copy comes back at the end, the restored one goes
  ASSERT_EQ(doc.Shapes().size(), 2u);
  EXPECT_FLOAT_EQ(doc.Shapes()[0]->GetPoint(0).x, 100.0f);
  EXPECT_FLOAT_EQ(doc.Shapes()[1]->GetPoint(0).x, 5.0f);
  undo.Restore(doc);  // and undo again
  ASSERT_EQ(doc.Shapes().size(), 2u);
  EXPECT_FLOAT_EQ(doc.Shapes()[1]->GetPoint(0).x, 0.0f);
}

TEST_F(UndoList, GlazingSystemsAreCopiedOnceAndTakenBack) {
  auto system = std::make_unique<CGlazingSystem>();
  system->m_index = 2;
  system->m_name = "Double";
  doc.GetGlazingSystems().Append(std::move(system));
  CPolyShape* glass = AddSquare(doc, 0, 4, 3, 2);
  CPolyShape* gap = AddSquare(doc, 4, 12, 5, 2);
  AddSquare(doc, 20, 4, 1, 2);  // a material polygon: no glazing system copied
  CUndoList& undo = TheUndoList();
  undo.SnapshotAll(doc, true, false);
  EXPECT_EQ(undo.GetCount(), 3);
  ASSERT_EQ(TheUndoGlazingSystems().GetCount(), 1);
  EXPECT_EQ(TheUndoGlazingSystems().GetAt(0)->m_name, "Double");

  // Deleted with their glazing system, the shapes come back with a copy of it.
  doc.RemoveShape(glass);
  doc.RemoveShape(gap);
  doc.GetGlazingSystems().RemoveAll();
  undo.Restore(doc);
  ASSERT_NE(doc.FindGlazingSystemRecord(2), nullptr);
  EXPECT_EQ(doc.FindGlazingSystemRecord(2)->m_name, "Double");
  EXPECT_EQ(doc.GetGlazingSystems().GetCount(), 1);
}

TEST_F(UndoList, ClearTakesTheStateAndEmptiesTheGlazingCopies) {
  TheUndoGlazingSystems().Append(std::make_unique<CGlazingSystem>());
  doc.m_undoState = 4;
  TheUndoList().Clear(doc);
  EXPECT_EQ(TheUndoList().GetCount(), 0);
  EXPECT_EQ(TheUndoList().GetSavedState(), 4);
  EXPECT_TRUE(TheUndoGlazingSystems().IsEmpty());
}

TEST_F(UndoList, RecordsOfAClosedDocumentAreDropped) {
  {
    CKaldeDoc closing;
    CPolyShape* shape = AddSquare(closing, 0, 1);
    TheUndoList().AddSnapshot(shape, closing, true, true, true);
    TheUndoList().AddCreated(AddSquare(closing, 5, 1), closing, false);
    EXPECT_EQ(TheUndoList().GetCount(), 2);
  }
  EXPECT_EQ(TheUndoList().GetCount(), 0);
  // A record whose live shape is gone changes nothing.
  CPolyShape* shape = AddSquare(doc, 0, 1);
  TheUndoList().AddCreated(shape, doc, true);
  doc.RemoveShape(shape);
  AddSquare(doc, 3, 1);
  TheUndoList().Restore(doc);
  EXPECT_EQ(doc.Shapes().size(), 1u);
}
