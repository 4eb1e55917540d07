/*
 * Implements a growable array of points whose count and capacity are 16-bit numbers. Growth goes
 * through SetSize, which enforces the size limit and keeps the capacity at or above the count;
 * adding, inserting, copying and loading all rely on it. Removing points lowers only the count,
 * and FreeExtra gives the spare room back. In an archive the array is a count word followed by x
 * and y of each point, and the class is registered by name so that it can be created on reading.
 */
#include "base/RPArray.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

void CRPArray::RegisterClass() {
  // The static makes repeated calls harmless: registration happens once, whether start-up or
  // operator>> comes first.
  static const bool registered =
      fenrik::archive::RegisterArchiveClass("CRPArray", [] { return std::make_unique<CRPArray>(); });
  (void)registered;
}

namespace {
const bool theRPArrayRegistered = (CRPArray::RegisterClass(), true);
}

CRPArray::CRPArray() = default;

CRPArray::CRPArray(const CRPArray& other) : CObject() { Copy(other); }

CRPArray& CRPArray::operator=(const CRPArray& other) {
  Copy(other);
  return *this;
}

CRPArray::~CRPArray() = default;

void CRPArray::SetSize(int newSize, int growBy) {
  if (newSize < 0 || newSize > kMaxSize)
    throw std::length_error("a point array holds 0 to 65535 points, not " + std::to_string(newSize));
  // A growBy of -1 keeps the present step.
  if (growBy != -1) growBy_ = static_cast<std::uint16_t>(std::clamp(growBy, 0, kMaxSize));
  if (newSize == 0) {
    data_.reset();
    count_ = capacity_ = 0;
    return;
  }
  if (!data_) {
    data_ = std::make_unique<RPoint[]>(static_cast<std::size_t>(newSize));
    capacity_ = static_cast<std::uint16_t>(newSize);
  } else if (capacity_ < newSize) {
    // With capacity 10 and a step of 4, a size of 11 gives room for 14; with step 0 it gives
    // exactly 11, and the next added point reallocates again.
    const int capacity = std::min(kMaxSize, std::max(newSize, capacity_ + growBy_));
    auto grown = std::make_unique<RPoint[]>(static_cast<std::size_t>(capacity));
    std::copy(data_.get(), data_.get() + count_, grown.get());
    data_ = std::move(grown);
    capacity_ = static_cast<std::uint16_t>(capacity);
  } else {
    // Slots past the count may still hold points from before a RemoveAt or a smaller SetSize, so
    // they are reset to look like those of a new buffer.
    for (int i = count_; i < newSize; ++i) data_[i] = RPoint{};
  }
  count_ = static_cast<std::uint16_t>(newSize);
}

void CRPArray::FreeExtra() {
  if (count_ == capacity_) return;
  // RemoveAt can empty the array and leave its buffer, which is released here.
  if (count_ == 0) {
    data_.reset();
    capacity_ = 0;
    return;
  }
  auto exact = std::make_unique<RPoint[]>(count_);
  std::copy(data_.get(), data_.get() + count_, exact.get());
  data_ = std::move(exact);
  capacity_ = count_;
}

int CRPArray::AddPoint(float x, float y) {
  const int index = count_;
  SetSize(index + 1);
  data_[index] = RPoint{x, y};
  return index;
}

int CRPArray::Checked(int index) const {
  const int i = Cyclic(index);
  if (i < 0 || i >= count_)
    throw std::out_of_range("point index " + std::to_string(index) + " outside an array of " +
                            std::to_string(count_) + " points");
  return i;
}

RPoint CRPArray::GetPoint(int index) const {
  // (0, 0) for an array without points, as for one that never had a buffer.
  const int i = Cyclic(index);
  if (!data_ || i < 0 || i >= count_) return RPoint{};
  return data_[i];
}

void CRPArray::SetAtGrow(int index, float x, float y) {
  // Growing past the end fills the gap with default points: index 5 in an array of 2 gives 6
  // points, of which 2 to 4 are (0, 0).
  if (index >= count_) SetSize(index + 1);
  data_[index] = RPoint{x, y};
}

void CRPArray::InsertAt(int index, float x, float y, int n) {
  if (n <= 0 || index < 0) return;
  if (index >= count_) {
    SetSize(index + n);
  } else {
    const int oldCount = count_;
    SetSize(oldCount + n);
    // Source and target overlap and the points move towards the end, so the last goes first; a
    // forward copy would overwrite points not yet moved.
    std::move_backward(data_.get() + index, data_.get() + oldCount, data_.get() + oldCount + n);
  }
  std::fill(data_.get() + index, data_.get() + index + n, RPoint{x, y});
}

int CRPArray::InsertArrayAt(int index, const CRPArray* other) {
  if (other == nullptr || other->count_ == 0) return 0;
  const int n = other->count_;
  // Taken first, so that an array can be inserted into itself.
  std::unique_ptr<RPoint[]> points = std::make_unique<RPoint[]>(static_cast<std::size_t>(n));
  std::copy(other->data_.get(), other->data_.get() + n, points.get());
  // This only opens the gap, and may replace the buffer, so data_ is fetched again afterwards.
  InsertAt(index, 0, 0, n);
  std::copy(points.get(), points.get() + n, data_.get() + index);
  return n;
}

void CRPArray::RemoveAt(int index, int n) {
  if (index < 0 || n <= 0 || index >= count_) return;
  // Limits the removal to the points that exist: 10 points from index 3 of 5 removes 2.
  n = std::min(n, count_ - index);
  std::copy(data_.get() + index + n, data_.get() + count_, data_.get() + index);
  count_ = static_cast<std::uint16_t>(count_ - n);
}

void CRPArray::Copy(const CRPArray& other) {
  if (&other == this) return;
  SetSize(other.count_);
  if (other.count_ > 0) std::copy(other.data_.get(), other.data_.get() + other.count_, data_.get());
}

// Returns 1 for an exact match, 2 for one within the tolerance and 0 for none, taking the first
// match rather than the nearest. After a 0, found is -1 even when the point was added; it is then
// the last one.
int CRPArray::FindOrAddPoint(float x, float y, int* found, float tolerance, bool addIfMissing) {
  for (int i = 0; i < count_; ++i) {
    const RPoint& p = data_[i];
    // Spares the square root for points that are already too far away in x.
    if (std::fabs(p.x - x) > tolerance) continue;
    const double dx = static_cast<double>(x) - p.x;
    const double dy = static_cast<double>(y) - p.y;
    const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    // The comparison is strict, so with a tolerance of 0 even an identical point does not match.
    if (distance < tolerance) {
      if (found) *found = i;
      return distance > 0 ? 2 : 1;
    }
  }
  if (addIfMissing) AddPoint(x, y);
  if (found) *found = -1;
  return 0;
}

void CRPArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(count_);
    for (int i = 0; i < count_; ++i) {
      ar.WriteFloat(data_[i].x);
      ar.WriteFloat(data_[i].y);
    }
    return;
  }
  const std::uint16_t n = ar.ReadWord("point count");
  // Each point takes two 4-byte floats, so 3 points need 24 bytes. The count is checked against
  // the remaining data before the array is resized to it.
  ar.RequireRemaining(static_cast<std::size_t>(n) * 8, "points");
  SetSize(n);
  for (int i = 0; i < n; ++i) {
    data_[i].x = ar.ReadFloat("point x");
    data_[i].y = ar.ReadFloat("point y");
  }
}

CArchive& operator<<(CArchive& ar, const CRPArray* array) {
  ar.WriteObject(array);
  return ar;
}

CArchive& operator>>(CArchive& ar, CRPArray*& array) {
  CRPArray::RegisterClass();
  array = static_cast<CRPArray*>(ar.ReadObject("CRPArray"));
  return ar;
}
