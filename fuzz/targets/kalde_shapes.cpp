// KALDE model sections: any bytes read as a shape list (material polygons and boundary
// segments with their cavity records), the snap settings, four U-factor lists and a tag name
// list, one after another as a model file holds them. The shapes read are asked the
// geometric questions of the document, the U-factor tags are rebuilt from their segments, and
// the shape list must write, read back and write again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSupport.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/KaldeDoc.h"
#include "kalde/MaterialList.h"
#include "kalde/PolyBC.h"
#include "kalde/PolyMaterial.h"
#include "kalde/StringLibraryList.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

namespace {

void AskShapes(CKaldeDoc& doc) {
  const auto& shapes = doc.Shapes();
  for (std::size_t i = 0; i < shapes.size() && i < 16; ++i) {
    CPolyShape& s = *shapes[i];
    if (s.GetPointCount() > 64) continue;
    int index = -1;
    RPoint label{};
    (void)s.IsConvex(&index);
    (void)s.GetLabelPoint(label);
    (void)s.IsPointInside(s.GetPoint(0));
    (void)s.GetBCName(true, false);
    (void)s.CrossesSegment({0, 0}, {100, 100}, true, nullptr, nullptr, nullptr);
    RPoint p = s.GetPoint(1);
    (void)s.FindNearestVertex(p, 1.0f, true, true, nullptr, false);
    (void)s.FindNearestEdge(p, 1.0f, &index, nullptr, &label, 0, nullptr, nullptr, false, false);
    if (i + 1 < shapes.size() && shapes[i + 1]->GetPointCount() <= 64) (void)s.Overlaps(*shapes[i + 1]);
    if (auto* polygon = dynamic_cast<CPolyMaterial*>(&s)) {
      (void)polygon->GetCavityMeanTemperature();
      (void)polygon->GetFillColor();
    }
  }
}

// The U-factor tags of the first case from the segments read: each segment's first edge.
void RebuildTags(CKaldeDoc& doc) {
  CEdgeList& edges = doc.m_edgeList;
  edges.RemoveAllEdges();
  int n = 0;
  for (const auto& s : doc.Shapes()) {
    auto* segment = dynamic_cast<CPolyBC*>(s.get());
    if (segment == nullptr || segment->GetPointCount() < 2 || n >= 256) continue;
    RPoint a = segment->GetPoint(0), b = segment->GetPoint(1);
    if (edges.AddEdge(n, a, b)) {
      edges.AssignFromSegment(n, *segment);
      doc.m_uvalueLists[0].AddTagFlux(*edges.GetAt(n), a.x - b.y);
      ++n;
    }
  }
  doc.m_uvalueLists[0].RecomputeLengths(edges);
  for (int i = 0; i < doc.m_uvalueLists[0].GetCount(); ++i) (void)doc.m_uvalueLists[0].GetUFactorAt(i, -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenrik::fuzz::ScratchFolder();
  {
    CKaldeDoc doc;
    CArchive ar(std::vector<std::uint8_t>(data, data + size));
    bool shapesRead = false;
    try {
      doc.SerializeShapes(ar);
      shapesRead = true;
      doc.m_snap.Serialize(ar);
      for (CUValueList& list : doc.m_uvalueLists) list.Serialize(ar);
      CStringLibraryList names;
      names.Serialize(ar);
    } catch (const ArchiveError&) {
    }
    if (shapesRead) {
      CArchive out;
      doc.SerializeShapes(out);
      CKaldeDoc again;
      try {
        CArchive in(out.Bytes());
        again.SerializeShapes(in);
        if (in.Remaining() != 0) std::abort();
      } catch (const ArchiveError&) {
        std::abort();  // what the writer wrote must read back
      }
      CArchive rewritten;
      again.SerializeShapes(rewritten);
      if (rewritten.Bytes() != out.Bytes()) std::abort();
      AskShapes(doc);
      RebuildTags(doc);
    }
  }
  theUFactorTagNames.RemoveAll();
  theMaterialList.DeleteAll();
  theBCList.DeleteAll();
  return 0;
}
