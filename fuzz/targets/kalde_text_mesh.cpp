// KALDE plain-text meshes: the bytes are a mesh file. A mesh read must hold only node indexes
// of its own nodes, four values per node and four flux entries; the queries run on it.
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "FuzzSupport.h"
#include "kalde/ResultsMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fenrik::fuzz::WriteScratch("mesh.txt", data, size);
  ResultsMesh mesh;
  if (ReadTextMesh(mesh, path) != 0) {
    if (mesh.GetNodeCount() != 0 || !mesh.Groups().empty()) std::abort();
    return 0;
  }
  if (mesh.Groups().size() > 1) std::abort();
  for (const auto& n : mesh.Nodes())
    if (n.values.size() != 4) std::abort();
  for (const auto& g : mesh.Groups())
    for (const auto& e : g.elements) {
      if (e.nodes.size() != 4) std::abort();
      for (int i : e.nodes)
        if (i < 0 || i >= mesh.GetNodeCount()) std::abort();
    }
  if (mesh.GetNodeCount() > 0 && mesh.FluxValues().size() != 4) std::abort();
  float max = 0, min = 0, x1, y1, x2, y2;
  mesh.GetCornerValueExtremes(max, x1, y1, min, x2, y2);
  (void)mesh.GetValueNearest(0, 1.0f, 1.0f);
  std::wostringstream out;
  WriteNodesOnSegment(out, mesh, 0.0f, 0.0f, 10.0f, 5.0f, false);
  return 0;
}
