#pragma once
// The program-wide undo list of KALDE model shapes: each record pairs a saved copy of a shape
// with the live shape of the document that it replaces. A record without a copy marks a shape
// that did not exist before (undo removes it); one without a live shape holds a deleted shape
// (undo adds it again). New records go to the head, so the most recent is undone first. The
// glazing systems that saved shapes refer to are copied into a program-wide list beside it.
#include <list>
#include <memory>

#include "kalde/GlazingSystem.h"
#include "kalde/PolyShape.h"

class CKaldeDoc;

struct UndoRecord {
  std::unique_ptr<CPolyShape> savedShape;
  CPolyShape* liveShape = nullptr;        // not owned
  const CKaldeDoc* document = nullptr;    // the document the record was made for
};

class CUndoList {
 public:
  CUndoList() = default;
  // Releases the saved copies the records hold (the live shapes are the documents').
  ~CUndoList() { m_records.clear(); }
  CUndoList(const CUndoList&) = delete;
  CUndoList& operator=(const CUndoList&) = delete;

  // Releases every record, takes over the document's undo state value and empties the
  // program-wide glazing-system list.
  void Clear(CKaldeDoc& document);
  void SetSavedState(const CKaldeDoc& document);
  int GetSavedState() const { return m_savedState; }
  void AddCreated(CPolyShape* shape, CKaldeDoc& document, bool clearFirst);
  void AddSnapshot(CPolyShape* shape, CKaldeDoc& document, bool clearFirst, bool withCopy, bool withLive);
  void SnapshotAll(CKaldeDoc& document, bool clearFirst, bool withLive);
  void AddSelectedAsCreated(CKaldeDoc& document, bool clearFirst);
  void SnapshotSelected(CKaldeDoc& document, bool clearFirst, bool withLive);
  // Puts every record back, head to tail, and gives the document its saved state value.
  void Restore(CKaldeDoc& document);
  // Drops the records made for a document that is cleared or closed, so that no record
  // points at its shapes afterwards.
  void ForgetDocument(const CKaldeDoc* document);
  // The document calls this before it releases a shape: records that named it as their live
  // shape name none from then on (a saved copy is then added back on undo).
  void ForgetShape(const CPolyShape* shape);

  int GetCount() const { return static_cast<int>(m_records.size()); }
  const std::list<UndoRecord>& Records() const { return m_records; }

 private:
  std::list<UndoRecord> m_records;
  int m_savedState = 0;
};

// The program's undo list and the glazing systems copied for it; both live for the whole run.
CUndoList& TheUndoList();
CGlazingSystemList& TheUndoGlazingSystems();
