#pragma once
// What the window mapping hands the engine beyond the engine's own window record, kept for the
// write-back and for the report writers: per frame section (in section order, before the two
// lites are regrouped) the frame's ID, timestamp, projected dimension and areas, per lite the
// glazing-system timestamp and the divider's timestamp and projected dimension, and the
// window-type name.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "glzsys/GlzSysServices.h"
#include "window/WindowDeflectionResultsRS.h"

struct WindowMapping {
  int sectionCount = 4;
  int liteCount = 1;
  std::array<std::int32_t, 8> frameID{}, frameTimestamp{};
  std::array<float, 8> framePfd{}, frameArea{}, edgeArea{};  // mm, mm2
  struct Lite {
    std::int32_t glzSysTimestamp = 0, dividerTimestamp = 0;
    std::int32_t glzSysCopy = 0;  // the copy of the lite's glazing system a calculated row keeps
    float dividerPfd = 0.0f;
    float edgeArea = 0.0f;  // mm2, the edge areas of the frame sections that border the lite
  };
  std::array<Lite, 2> lite{};
  std::string windowTypeName;
  float nominalWindowHeight = 0.0f, nominalGlazingHeight = 0.0f;
  bool useNominalHeight = false;
  std::int32_t state = 0;  // ChromicsIndex of the mapped row
  float CI = 0.0f, SHGC0 = 0.0f, SHGC1 = 0.0f;
  std::int32_t envTimestamp = 0;
  // The edge mappings of the lites' systems made from their lite mappings: the write-back's
  // edge U-factors put them back instead of mapping the systems again.
  std::vector<F4EdgeMapping> edgeMappings;
};

// The values of the last mapped window.
WindowMapping& TheWindowMapping();

// The whole-window results the engine left in its window record, with the mapped values the
// engine does not compute.
WindowRunResults EngineWindowResults();
