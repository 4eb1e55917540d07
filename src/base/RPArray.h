#pragma once
// An array of two-dimensional points with single-precision coordinates and cyclic indexing:
// index -1 names the last point and index GetSize() the first (once; -2 is not wrapped).
// Stored in archives as class "CRPArray", schema 0: a 16-bit count, then x and y of each point
// as 32-bit floats. At most 65535 points; growing beyond raises std::length_error.
#include <cstdint>
#include <memory>

#include "platform/archive/Archive.h"

struct RPoint {
  float x = 0;
  float y = 0;
};

class CRPArray : public fenrik::archive::CObject {
 public:
  static constexpr int kMaxSize = 65535;

  CRPArray();
  CRPArray(const CRPArray& other);
  CRPArray& operator=(const CRPArray& other);
  ~CRPArray() override;

  void Serialize(fenrik::archive::CArchive& ar) override;
  const char* GetArchiveClassName() const override { return "CRPArray"; }

  int GetSize() const { return count_; }
  void SetSize(int newSize, int growBy = -1);
  void RemoveAll() { count_ = 0; }
  void FreeExtra();
  int AddPoint(float x, float y);
  // (0, 0) when the array has no buffer.
  RPoint GetPoint(int index) const;
  // These raise std::out_of_range for an index outside the array after the cyclic rule.
  RPoint GetAt(int index) const { return data_[Checked(index)]; }
  RPoint& ElementAt(int index) { return data_[Checked(index)]; }
  float* GetPointAt(int index) { return &data_[Checked(index)].x; }
  void SetAt(int index, float x, float y) { data_[Checked(index)] = RPoint{x, y}; }
  void SetAtGrow(int index, float x, float y);
  void InsertAt(int index, float x, float y, int n = 1);
  int InsertArrayAt(int index, const CRPArray* other);
  void RemoveAt(int index, int n = 1);
  void Copy(const CRPArray& other);
  // 1: a point equal to (x, y), 2: a point nearer than tolerance, 0: none (appended when
  // addIfMissing); *found receives the index, -1 when none matched.
  int FindOrAddPoint(float x, float y, int* found, float tolerance, bool addIfMissing);

  // Makes the class known to archive readers (done once automatically).
  static void RegisterClass();

 private:
  int Cyclic(int index) const { return index == -1 ? count_ - 1 : (index == count_ ? 0 : index); }
  int Checked(int index) const;

  std::unique_ptr<RPoint[]> data_;
  std::uint16_t count_ = 0;
  std::uint16_t capacity_ = 0;
  std::uint16_t growBy_ = 0;
};

// Object forms with the archive's class header: ar << array; ar >> pointer (caller owns a new one).
fenrik::archive::CArchive& operator<<(fenrik::archive::CArchive& ar, const CRPArray* array);
fenrik::archive::CArchive& operator>>(fenrik::archive::CArchive& ar, CRPArray*& array);
