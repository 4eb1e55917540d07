// Destroying a window face allocates nothing: a face given up half built because memory ran out
// must still be destroyed without ending the program. The test binary counts the allocations
// made while a face is destroyed, and can make every allocation fail from a given one on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "geometry/SampleWindowSource.h"
#include "geometry/SingleSurfaceWindow.h"

namespace {
long long allocations = 0;
bool counting = false;
long long failFrom = -1;  // the allocation from which every one fails; -1 none
}  // namespace

void* operator new(std::size_t n) {
  if (counting) ++allocations;
  if (failFrom >= 0 && allocations >= failFrom) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
// Counts the allocations of f.
template <class F>
long long Allocations(F&& f) {
  allocations = 0;
  counting = true;
  f();
  counting = false;
  return allocations;
}
}  // namespace

TEST(FaceTeardownTest, DestroyingABuiltFaceAllocatesNothing) {
  for (int layout : {1, 2, 3}) {
    SCOPED_TRACE(layout);
    auto face = std::make_unique<CSingleSurfaceWindow>();
    SampleWindowSource source(layout, 3, 4);
    ASSERT_EQ(face->BuildFromWindow(source), 1) << face->GetBuildError();
    EXPECT_EQ(Allocations([&] { face.reset(); }), 0);
  }
}

TEST(FaceTeardownTest, AFaceGivenUpWhenMemoryRunsOutIsDestroyedWithoutAllocating) {
  // Memory runs out at the n-th allocation of the build and stays out while the half-built face
  // is destroyed: the build stops with std::bad_alloc and the face goes without a new allocation.
  SampleWindowSource source(2, 6, 8);
  long long total = 0;
  {
    CSingleSurfaceWindow face;
    total = Allocations([&] { ASSERT_EQ(face.BuildFromWindow(source), 1); });
  }
  ASSERT_GT(total, 1000);
  for (long long n : {total / 50, total / 7, total / 3, total / 2, total * 9 / 10}) {
    SCOPED_TRACE(n);
    auto face = std::make_unique<CSingleSurfaceWindow>();
    allocations = 0;
    counting = true;
    failFrom = n;
    bool failed = false;
    try {
      failed = face->BuildFromWindow(source) == 0;
    } catch (const std::bad_alloc&) {
      failed = true;  // the message itself found no memory
    }
    const long long before = allocations;
    face.reset();
    const long long during = allocations - before;
    failFrom = -1;
    counting = false;
    EXPECT_TRUE(failed);
    EXPECT_EQ(during, 0);
  }
}
