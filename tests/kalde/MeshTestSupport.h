#pragma once
// A results mesh of quadrilaterals over a rectangle with a temperature field given by a
// function of x and y (mm), for the display tests.
#include <functional>

#include "kalde/ResultsMesh.h"

inline ResultsMesh GridMesh(int nx, int ny, double width, double height, const std::function<double(double, double)>& t) {
  std::vector<MeshNode> nodes;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      MeshNode n;
      n.x = width * i / nx;
      n.y = height * j / ny;
      n.values = {t(n.x, n.y)};
      n.number = static_cast<std::int32_t>(nodes.size() + 1);
      nodes.push_back(n);
    }
  MeshElementGroup group;
  group.nodesPerElement = 4;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      MeshElement e;
      e.number = static_cast<std::int32_t>(group.elements.size() + 1);
      const int a = j * (nx + 1) + i;
      e.nodes = {a, a + 1, a + nx + 2, a + nx + 1};
      e.label.p1 = {width * (i + 0.5) / nx, height * (j + 0.5) / ny};
      group.elements.push_back(e);
    }
  ResultsMesh mesh;
  mesh.Set(std::move(nodes), 1, {group}, {}, {0, 0, 0, 0}, {}, {});
  return mesh;
}
