// The KALDE log of a run, read from any bytes: the status line after the line naming the
// template and the error count after it. A count that is read is a whole number from 0 up;
// anything else leaves it unreadable (-1), and only a log without errors succeeds.
#include <cstdint>

#include "FuzzSupport.h"
#include "shading/kalde/KaldeRuns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fenrik::shading::KaldeLogStatus status = fenrik::shading::ReadKaldeLog(fenrik::fuzz::Text(data, size));
  if (status.errors < -1) __builtin_trap();
  if (!status.found && (status.errors != -1 || !status.status.empty())) __builtin_trap();
  if (status.Succeeded() && status.errors != 0) __builtin_trap();
  return 0;
}
