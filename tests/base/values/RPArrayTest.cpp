/*
 * Exercises CRPArray, a growing array of float points, through its wrapped indexing, its
 * insertions and removals, its tolerance search and its archive form. The tests build small arrays
 * whose x values tell the points apart, then check sizes and positions after each change. Reading
 * and writing are held against one fixed byte sequence, which is also cut short and altered to
 * check the errors.
 */
#include "base/RPArray.h"

#include <gtest/gtest.h>

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A two-point array written as an archive object: class header, count, then x, y floats.
const Bytes kTwoPoints = {0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00, 'C', 'R', 'P', 'A', 'r', 'r', 'a', 'y',
                          0x02, 0x00,                                              // count
                          0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,          // (1, 2)
                          0x00, 0x00, 0xC0, 0xBF, 0x00, 0x00, 0x00, 0x3F};         // (-1.5, 0.5)

// Compares with a tolerance of a few units in the last place, so it suits coordinates that went
// through float arithmetic.
void ExpectPoint(const RPoint& p, float x, float y) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
}

}  // namespace

TEST(RPArray, CyclicIndexing) {
  CRPArray a;
  // GetPoint answers with the origin when there is nothing to return, where GetAt throws, as the
  // end of this test shows.
  ExpectPoint(a.GetPoint(0), 0, 0);  // never had a buffer
  ExpectPoint(a.GetPoint(-1), 0, 0);
  EXPECT_EQ(a.AddPoint(1, 1), 0);
  EXPECT_EQ(a.AddPoint(2, 2), 1);
  EXPECT_EQ(a.AddPoint(3, 3), 2);
  // With three points, -1 means index 2 and 3 means index 0.
  ExpectPoint(a.GetAt(-1), 3, 3);
  ExpectPoint(a.GetAt(3), 1, 1);
  ExpectPoint(a.GetPoint(3), 1, 1);
  a.SetAt(-1, 9, 8);
  ExpectPoint(a.GetAt(2), 9, 8);
  // ElementAt gives a reference into the array: index 3 wraps to 0, and just y of that point
  // changes, from 1 to 7.
  a.ElementAt(3).y = 7;
  ExpectPoint(a.GetAt(0), 1, 7);
  EXPECT_FLOAT_EQ(a.GetPointAt(-1)[1], 8);

  // The rule wraps once; an emptied array has no last point, though its buffer remains.
  EXPECT_THROW(a.GetAt(4), std::out_of_range);
  // With three points the accepted indices run from -1 to 3; -2 and 4 are refused rather than
  // wrapped further.
  EXPECT_THROW(a.SetAt(-2, 0, 0), std::out_of_range);
  a.RemoveAll();
  ExpectPoint(a.GetPoint(-1), 0, 0);
  EXPECT_THROW(a.GetAt(-1), std::out_of_range);
}

TEST(RPArray, GrowInsertAndRemove) {
  CRPArray a;
  for (int i = 0; i < 3; ++i) a.AddPoint(static_cast<float>(i + 1), 0);
  // Inserting past the end first fills the gap: two points at index 5 of a 3-point array leave
  // zeros at 3 and 4 and make the size 5 + 2 = 7.
  a.InsertAt(5, 4, 4, 2);
  ASSERT_EQ(a.GetSize(), 7);
  const float xs[] = {1, 2, 3, 0, 0, 4, 4};
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(a.GetAt(i).x, xs[i]) << i;
  a.InsertAt(1, 9, 9, 1);
  EXPECT_FLOAT_EQ(a.GetAt(1).x, 9);
  EXPECT_FLOAT_EQ(a.GetAt(2).x, 2);
  a.RemoveAt(1, 1);
  EXPECT_EQ(a.GetSize(), 7);
  EXPECT_FLOAT_EQ(a.GetAt(1).x, 2);

  CRPArray b;
  b.AddPoint(-1, -1);
  b.AddPoint(-2, -2);
  EXPECT_EQ(a.InsertArrayAt(0, &b), 2);
  EXPECT_FLOAT_EQ(a.GetAt(0).x, -1);
  EXPECT_FLOAT_EQ(a.GetAt(2).x, 1);
  // The source is also the target, so its points must be taken as they were before the shift: {-1,
  // -2} with itself inserted at 1 becomes {-1, -1, -2, -2}.
  EXPECT_EQ(b.InsertArrayAt(1, &b), 2);  // into itself
  ASSERT_EQ(b.GetSize(), 4);
  EXPECT_FLOAT_EQ(b.GetAt(1).x, -1);
  EXPECT_FLOAT_EQ(b.GetAt(2).x, -2);
  EXPECT_FLOAT_EQ(b.GetAt(3).x, -2);

  // Grows from 4 points to 7, with indices 4 and 5 zeroed.
  b.SetAtGrow(6, 5, 5);
  EXPECT_EQ(b.GetSize(), 7);
  ExpectPoint(b.GetAt(5), 0, 0);
  b.RemoveAll();
  EXPECT_EQ(b.GetSize(), 0);
  b.SetSize(2, 10);  // the kept buffer is cleared where it is reused
  ExpectPoint(b.GetAt(0), 0, 0);
  b.FreeExtra();
  a.Copy(b);
  EXPECT_EQ(a.GetSize(), 2);
  b.SetSize(0);
  ExpectPoint(b.GetPoint(0), 0, 0);

  CRPArray full;
  full.SetSize(CRPArray::kMaxSize);
  // At the size limit adding throws and leaves the size as it was.
  EXPECT_THROW(full.AddPoint(1, 1), std::length_error);
  EXPECT_EQ(full.GetSize(), CRPArray::kMaxSize);
}

TEST(RPArray, FindOrAddPoint) {
  CRPArray a;
  a.AddPoint(0, 0);
  a.AddPoint(1, 1);
  int found = -5;
  // The result is 2 for a point within the tolerance, 1 for an exact match and 0 for none. Here x
  // and y differ by 0.003 and 0.004, below 0.01.
  EXPECT_EQ(a.FindOrAddPoint(1.003f, 1.004f, &found, 0.01f, false), 2);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(a.FindOrAddPoint(1, 1, &found, 0.01f, false), 1);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(a.FindOrAddPoint(1.02f, 1, &found, 0.01f, false), 0);
  EXPECT_EQ(found, -1);
  EXPECT_EQ(a.GetSize(), 2);
  // With the last argument true the point is appended at index 2, yet the call still reports 0 and
  // -1, so the caller doesn't learn the new index from it.
  EXPECT_EQ(a.FindOrAddPoint(5, 5, &found, 0.01f, true), 0);
  EXPECT_EQ(found, -1);
  ASSERT_EQ(a.GetSize(), 3);
  ExpectPoint(a.GetAt(2), 5, 5);
}

TEST(RPArray, ArchiveRoundTripMatchesTheFixture) {
  CRPArray a;
  a.AddPoint(1, 2);
  a.AddPoint(-1.5f, 0.5f);
  CArchive out;
  out << &a;
  EXPECT_EQ(out.Bytes(), kTwoPoints);
  EXPECT_EQ(kTwoPoints.size() - 14, 18u);  // 2 bytes of count and 16 of coordinates after the header

  CArchive in(kTwoPoints);
  CRPArray* read = nullptr;
  in >> read;
  // Reading allocates the object and leaves it to the caller, hence the unique_ptr.
  std::unique_ptr<CRPArray> owned(read);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetSize(), 2);
  ExpectPoint(read->GetAt(0), 1, 2);
  ExpectPoint(read->GetAt(-1), -1.5f, 0.5f);
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(RPArray, TruncatedArchiveIsAClearError) {
  Bytes claimsFive = kTwoPoints;
  // Byte 14 is the low byte of the count: it follows six header bytes and the eight letters of the
  // class name.
  claimsFive[14] = 5;  // five points claimed, two present
  CArchive in(claimsFive);
  CRPArray* read = nullptr;
  try {
    in >> read;
    ADD_FAILURE() << "no error";
  } catch (const ArchiveError& e) {
    EXPECT_NE(std::string(e.what()).find("truncated while reading points"), std::string::npos) << e.what();
  }
  EXPECT_EQ(read, nullptr);
  // Cuts the 32 bytes at each length from 0 to 31, so the end falls inside the header, the count
  // and the coordinates in turn.
  for (std::size_t n = 0; n < kTwoPoints.size(); ++n) {
    CArchive cut(Bytes(kTwoPoints.begin(), kTwoPoints.begin() + n));
    CRPArray* p = nullptr;
    EXPECT_THROW(cut >> p, ArchiveError) << n;
  }
  // Serialize without the object header reads the bare form.
  CArchive bare(Bytes(kTwoPoints.begin() + 14, kTwoPoints.end()));
  CRPArray direct;
  direct.Serialize(bare);
  EXPECT_EQ(direct.GetSize(), 2);
}
