// A log line's number reads as a stream writes it by default: six significant digits, as
// printf's %g gives them, over small, large, negative, rounded, whole and non-finite values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "base/LogFile.h"

namespace {

std::string Streamed(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

TEST(LogNumberTest, ANumberReadsAsAStreamWritesIt) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0,       -0.0,        1.0,      -1.0,      0.5,         123456.0,     1234567.0,
                           999999.5,  9999995.0,   1e-5,     1.25e-7,   3.14159265,  -2.718281828, 1e300,
                           -1e-300,   4.9e-324,    0.1f,     1420.0f * 920.0f,     0.0123f * 1e6f,
                           60.0f / 7, 1e6f * 0.3f, inf,      -inf,      std::nan("")};
  for (const double v : values) EXPECT_EQ(LogNumber(v), Streamed(v)) << v;
  // Printf's own text for a few, as a reader of the log sees them.
  EXPECT_EQ(LogNumber(1306400.0), "1.3064e+06");
  EXPECT_EQ(LogNumber(0.0001), "0.0001");
  EXPECT_EQ(LogNumber(2.5), "2.5");
  EXPECT_EQ(LogNumber(100.0), "100");
}

}  // namespace
