#include "platform/plyvex/ViewFactorBuffer.h"

#include <vector>

// The factors between the slat segments of one layer geometry, row by row.
struct ViewFactorBuffer {
  int segments = 0;
  std::vector<double> factors;
};

void freevfbuffer(ViewFactorBufferHandle buffer) { delete buffer; }
