/*
 * Keeps the one shared services object, created on first call.
 */
#include "libraries/FrameCalcServices.h"

FrameCalcServices& GetFrameCalcServices() {
  static FrameCalcServices services;
  return services;
}
