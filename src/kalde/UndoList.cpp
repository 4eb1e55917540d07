/*
 * Records the state of model shapes and puts it back on request. The Add and Snapshot methods push
 * records to the head, and Restore passes each record of its document to ReplaceShape, then points
 * the record at the shape now in the model. Live shapes belong to the document, so it has to
 * report released shapes through ForgetShape and its own closing through ForgetDocument.
 */
#include "kalde/UndoList.h"

#include "kalde/KaldeDoc.h"

CUndoList& TheUndoList() {
  static CUndoList list;
  return list;
}

CGlazingSystemList& TheUndoGlazingSystems() {
  static CGlazingSystemList list;
  return list;
}

void CUndoList::Clear(CKaldeDoc& document) {
  m_savedState = document.m_undoState;
  m_records.clear();
  TheUndoGlazingSystems().RemoveAll();
}

void CUndoList::SetSavedState(const CKaldeDoc& document) { m_savedState = document.m_undoState; }

void CUndoList::AddCreated(CPolyShape* shape, CKaldeDoc& document, bool clearFirst) {
  if (clearFirst) Clear(document);
  m_records.push_front(UndoRecord{nullptr, shape, &document});
}

void CUndoList::AddSnapshot(CPolyShape* shape, CKaldeDoc& document, bool clearFirst, bool withCopy, bool withLive) {
  // Clearing comes before the null test, so a null shape with clearFirst still empties the list.
  if (clearFirst) Clear(document);
  if (shape == nullptr) return;
  UndoRecord record;
  record.document = &document;
  if (withCopy) {
    record.savedShape = shape->Clone(&document, 0.0f);
    if (shape->IsGlazingShape(false, false)) {
      const int index = shape->GetGlazingSystemNumber();
      const CGlazingSystem* system = document.FindGlazingSystemRecord(index);
      CGlazingSystemList& copies = TheUndoGlazingSystems();
      // One copy per system number, and the first one stays until Clear: when two shapes use the
      // same system, the second snapshot adds nothing.
      if (system != nullptr && copies.Find(index) == nullptr) {
        auto copy = std::make_unique<CGlazingSystem>();
        copy->CopyAll(*system);
        copies.Append(std::move(copy));
      }
    }
  }
  record.liveShape = withLive ? shape : nullptr;
  m_records.push_front(std::move(record));
}

void CUndoList::SnapshotAll(CKaldeDoc& document, bool clearFirst, bool withLive) {
  if (clearFirst) Clear(document);
  // Snapshots never change the shape list, so it can be walked directly.
  for (const auto& shape : document.Shapes()) AddSnapshot(shape.get(), document, false, true, withLive);
}

void CUndoList::AddSelectedAsCreated(CKaldeDoc& document, bool clearFirst) {
  if (clearFirst) Clear(document);
  for (const auto& shape : document.Shapes())
    if (shape->IsSelected()) AddCreated(shape.get(), document, false);
}

void CUndoList::SnapshotSelected(CKaldeDoc& document, bool clearFirst, bool withLive) {
  document.m_undoBusy = true;
  if (clearFirst) Clear(document);
  for (const auto& shape : document.Shapes())
    if (shape->IsSelected()) AddSnapshot(shape.get(), document, false, true, withLive);
  document.m_undoBusy = false;
}

void CUndoList::Restore(CKaldeDoc& document) {
  // The document's replacement adds records at the head while this runs; the walk starts at
  // the present head and so sees only the records that were there before.
  for (auto it = m_records.begin(); it != m_records.end(); ++it) {
    if (it->document != &document) continue;
    // The raw pointer is taken before the move, because the record may no longer hold the copy
    // afterwards.
    CPolyShape* restored = it->savedShape.get();
    CPolyShape* live = it->liveShape;
    if (!document.ReplaceShape(live, std::move(it->savedShape))) restored = nullptr;
    // Null when the replacement failed or the record had no copy, so the record never names a
    // shape that is not in use.
    it->liveShape = restored;
  }
  document.m_undoState = m_savedState;
}

void CUndoList::ForgetDocument(const CKaldeDoc* document) {
  m_records.remove_if([document](const UndoRecord& r) { return r.document == document; });
}

void CUndoList::ForgetShape(const CPolyShape* shape) {
  // Several records can name the same shape, so the loop does not stop at the first match.
  for (UndoRecord& r : m_records)
    if (r.liveShape == shape) r.liveShape = nullptr;
}
