/*
 * Checks the binary archive format in both directions, comparing stored bytes with hand-written
 * ones and reading bytes back into values and object graphs. A small registered class stands in
 * for a real serialized type, and a helper runs a write callback on a fresh storing archive and
 * returns its bytes, which the tests load, shorten or alter. Classes and objects draw their
 * indexes from one sequence, so the expected bytes and error texts depend on the order of writes.
 * Bad input has to end in an ArchiveError. A last test covers the conversions between
 * Windows-1252, UTF-8 and UTF-16.
 */
#include "platform/archive/Archive.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/archive/TextCodec.h"

using namespace fenrik::archive;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A small object: a name and a list of 32-bit values, and an optional child object.
class CTestShape : public CObject {
 public:
  std::string name;
  std::vector<std::int32_t> values;
  CObject* child = nullptr;
  // Stays false while storing, where child may point at an object on the stack. A test sets it
  // after loading, when child came from the heap and nothing else will delete it.
  bool ownsChild = false;
  ~CTestShape() override {
    if (ownsChild) delete child;
  }
  // Both branches must handle the same fields in the same order, since the bytes carry no field
  // names. A change here also changes the expected bytes written out in the tests below.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteString(name);
      ar.WriteCount(static_cast<std::uint32_t>(values.size()));
      for (std::int32_t v : values) ar << v;
      ar.WriteObject(child);
    } else {
      name = ar.ReadString("shape name");
      // The 4 is the size of one stored value, so a count that the remaining bytes cannot hold is
      // refused before the vector is resized to it.
      values.resize(ar.ReadCountChecked(4, "value count"));
      for (std::int32_t& v : values) ar >> v;
      child = ar.ReadObject("CTestShape");
    }
  }
  const char* GetArchiveClassName() const override { return "CTestShape"; }
  // Stored as 03 00 right after the FF FF that opens a new class. Loading compares it with the
  // stored number, which is why the case with schema 1 is refused.
  std::uint16_t GetArchiveSchema() const override { return 3; }
};

// Runs during static initialization, before any test, so that ReadObject can turn the stored class
// name into a new object.
const bool registered = RegisterArchiveClass("CTestShape", [] { return std::make_unique<CTestShape>(); });

Bytes Stored(const std::function<void(CArchive&)>& write) {
  CArchive ar;
  write(ar);
  return ar.Bytes();
}

}  // namespace

// The low byte comes first: -2 as a long is FE FF FF FF, and 1.0f, whose bits are 3F800000, is 00
// 00 80 3F. Reading must follow the order of writing, as the values have no type tags.
TEST(Archive, PrimitiveLayoutIsLittleEndian) {
  const Bytes bytes = Stored([](CArchive& ar) {
    ar.WriteWord(0x1234);
    ar.WriteLong(-2);
    ar.WriteFloat(1.0f);
    ar.WriteDouble(-2.0);
    ar << std::int16_t{-1} << std::uint8_t{7};
  });
  const Bytes expected = {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0,
                          0,    0,    0x00, 0xC0, 0xFF, 0xFF, 0x07};
  EXPECT_EQ(bytes, expected);
  CArchive in(bytes);
  EXPECT_EQ(in.ReadWord(), 0x1234);
  EXPECT_EQ(in.ReadLong(), -2);
  EXPECT_EQ(in.ReadFloat(), 1.0f);
  EXPECT_EQ(in.ReadDouble(), -2.0);
  std::int16_t s;
  std::uint8_t b;
  in >> s >> b;
  EXPECT_EQ(s, -1);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(in.Remaining(), 0u);
}

// A length up to 254 takes one byte. FF announces a 16-bit length, and FF FF FF a 32-bit one:
// 70000 is 0x11170, hence 70 11 01 00. FF FE FF marks a wide string, whose length counts 16-bit
// units. Plain counts start at 16 bits, so 65535 collides with the FF FF escape and needs the
// 32-bit form.
TEST(Archive, StringAndCountPrefixes) {
  struct Case {
    const char* label;
    std::function<void(CArchive&)> write;
    Bytes prefix;
  } cases[] = {
      {"short narrow", [](CArchive& ar) { ar.WriteString("abc"); }, {0x03, 'a', 'b', 'c'}},
      {"empty narrow", [](CArchive& ar) { ar.WriteString(""); }, {0x00}},
      {"254 narrow", [](CArchive& ar) { ar.WriteString(std::string(254, 'x')); }, {0xFE}},
      {"255 narrow", [](CArchive& ar) { ar.WriteString(std::string(255, 'x')); }, {0xFF, 0xFF, 0x00}},
      {"300 narrow", [](CArchive& ar) { ar.WriteString(std::string(300, 'x')); }, {0xFF, 0x2C, 0x01}},
      {"70000 narrow", [](CArchive& ar) { ar.WriteString(std::string(70000, 'x')); },
       {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
      {"wide", [](CArchive& ar) { ar.WriteWideString("a\xC3\xA9"); }, {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 0xE9, 0}},
      {"count 5", [](CArchive& ar) { ar.WriteCount(5); }, {0x05, 0x00}},
      {"count 65535", [](CArchive& ar) { ar.WriteCount(65535); }, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    const Bytes bytes = Stored(c.write);
    // Stops the test if the output is too short, because the next line would otherwise form an
    // iterator past its end.
    ASSERT_GE(bytes.size(), c.prefix.size()) << c.label;
    // Only the start is compared, which spares the table the long runs of x.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix) << c.label;
  }
  // Reading hand-made bytes: narrow, wide (with a surrogate pair) and a Windows-1252 byte.
  CArchive in(Bytes{0x02, 'h', 'i', 0xFF, 0xFE, 0xFF, 0x03, 'K', 0, 0x3D, 0xD8, 0x00, 0xDE, 0x01, 0xE9,
                    0xFF, 0xFF, 0xA0, 0x86, 0x01, 0x00});
  EXPECT_EQ(in.ReadString(), "hi");
  // The stored length is 3 units: K, then the surrogates D83D and DE00, which join into one
  // character of four UTF-8 bytes.
  EXPECT_EQ(in.ReadString(), "K\xF0\x9F\x98\x80");
  EXPECT_EQ(in.ReadString(), "\xC3\xA9");
  EXPECT_EQ(in.ReadCount(), 100000u);
}

// The class takes index 1, outer 2 and inner 3. Outer is numbered before its own fields are
// written, or its child would have come first. The second object names its class as 0x8001, the
// high bit plus index 1, instead of repeating the header.
TEST(Archive, ObjectsShareOneIndexAndRepeatByReference) {
  CTestShape inner;
  inner.name = "inner";
  CTestShape outer;
  outer.name = "outer";
  outer.values = {1, -1};
  outer.child = &inner;
  const Bytes bytes = Stored([&](CArchive& ar) {
    ar.WriteObject(&outer);
    ar.WriteObject(&inner);  // written before: its index
    ar.WriteObject(nullptr);
  });
  const Bytes expected = {
      0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00, 'C', 'T', 'e', 's', 't', 'S', 'h', 'a', 'p', 'e',  // new class 1
      0x05, 'o', 'u', 't', 'e', 'r', 0x02, 0x00, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,         // object 2
      0x01, 0x80, 0x05, 'i', 'n', 'n', 'e', 'r', 0x00, 0x00, 0x00, 0x00,                     // object 3
      0x03, 0x00,                                                                            // object 3 again
      0x00, 0x00};                                                                           // null
  EXPECT_EQ(bytes, expected);

  CArchive in(bytes);
  std::unique_ptr<CObject> first(in.ReadObject("CTestShape"));
  auto* shape = dynamic_cast<CTestShape*>(first.get());
  ASSERT_NE(shape, nullptr);
  shape->ownsChild = true;
  EXPECT_EQ(shape->name, "outer");
  EXPECT_EQ(shape->values, (std::vector<std::int32_t>{1, -1}));
  ASSERT_NE(shape->child, nullptr);
  EXPECT_EQ(dynamic_cast<CTestShape*>(shape->child)->name, "inner");
  // The back reference yields the same pointer, not a copy. It must not go into a second
  // unique_ptr, since outer already deletes it.
  EXPECT_EQ(in.ReadObject("CTestShape"), shape->child);
  EXPECT_EQ(in.ReadObject(), nullptr);
}

TEST(Archive, TruncatedArchiveRaisesAClearErrorAtEveryLength) {
  CTestShape outer;
  outer.name = "outer";
  outer.values = {1, 2, 3};
  const Bytes bytes = Stored([&](CArchive& ar) { ar.WriteObject(&outer); });
  // Runs over every proper prefix, the empty one included. Even the longest one fails, because the
  // last two bytes are the null child's index.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    CArchive in(Bytes(bytes.begin(), bytes.begin() + n));
    try {
      std::unique_ptr<CObject> object(in.ReadObject("CTestShape"));
      ADD_FAILURE() << "no error at length " << n;
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find("truncated while reading"), std::string::npos) << e.what();
    }
  }
}

TEST(Archive, BadCountsLengthsAndIndexesAreRefused) {
  struct Case {
    const char* label;
    Bytes bytes;
    std::function<void(CArchive&)> read;
    const char* message;
  } cases[] = {
      {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0},
       [](CArchive& ar) { ar.ReadCountChecked(8, "point count"); }, "point count"},
      {"huge string", {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40, 'a'}, [](CArchive& ar) { ar.ReadString("name"); },
       "name"},
      {"huge wide string", {0xFF, 0xFE, 0xFF, 0xFE, 'a', 0}, [](CArchive& ar) { ar.ReadString("title"); }, "title"},
      {"object index never read", {0x05, 0x00}, [](CArchive& ar) { ar.ReadObject(); }, "bad object index 5"},
      {"class index never read", {0x01, 0x80}, [](CArchive& ar) { ar.ReadObject(); }, "bad class index 1"},
      {"class name too long", {0xFF, 0xFF, 0, 0, 0xFF, 0x00}, [](CArchive& ar) { ar.ReadObject(); },
       "bad class name length"},
      {"unknown class", {0xFF, 0xFF, 0, 0, 0x03, 0x00, 'C', 'Q', 'Q'}, [](CArchive& ar) { ar.ReadObject(); },
       "unknown class CQQ"},
      {"other class expected", {0xFF, 0xFF, 0, 0, 0x03, 0x00, 'C', 'Q', 'Q'},
       [](CArchive& ar) { ar.ReadObject("CTestShape"); }, "where a CTestShape was expected"},
      {"class of another schema",
       {0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00, 'C', 'T', 'e', 's', 't', 'S', 'h', 'a', 'p', 'e', 0x00, 0x00, 0x00, 0x00},
       [](CArchive& ar) { ar.ReadObject("CTestShape"); }, "of schema 1 where schema 3 was expected"},
      {"null where an owned object is due", {0x00, 0x00}, [](CArchive& ar) { ar.ReadNewObject("CTestShape"); },
       "null object where a CTestShape"},
      {"string array beyond the bytes", {0x10, 0x00, 0x00}, [](CArchive& ar) { ar.ReadStringArray("texts"); },
       "texts"},
  };
  // Each message is matched by a fragment, often the label passed to the read call, so the error
  // must say which item failed. In the first row the count is 0x7FFFFFFF items of 8 bytes with two
  // bytes left; in the last, 16 strings are claimed with one byte left.
  for (const Case& c : cases) {
    CArchive in(c.bytes);
    try {
      c.read(in);
      ADD_FAILURE() << c.label;
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.label << ": " << e.what();
    }
  }
  // Direction mismatches.
  CArchive storing;
  // The constructor fixes the direction: without bytes the archive stores, with bytes it loads,
  // even when they are empty.
  EXPECT_THROW(storing.ReadWord(), ArchiveError);
  CArchive loading(Bytes{});
  EXPECT_THROW(loading.WriteWord(1), ArchiveError);
}

TEST(Archive, OwnedObjectsAreNewAndStringArraysRoundTrip) {
  CTestShape shape;
  shape.name = "once";
  const Bytes bytes = Stored([&](CArchive& ar) {
    ar.WriteObject(&shape);
    ar.WriteObject(&shape);  // the same object again: a reference
    ar.WriteStringArray({"Frame", "Edge \xC3\xA9", ""});
  });
  CArchive in(bytes);
  std::unique_ptr<CTestShape> first = in.ReadNewObjectAs<CTestShape>("CTestShape");
  EXPECT_EQ(first->name, "once");
  // An owner of its own cannot take an object that is owned already.
  EXPECT_THROW(in.ReadNewObject("CTestShape"), ArchiveError);
  // The refused reference has still used up its two bytes, so reading goes on at the start of the
  // string array.
  EXPECT_EQ(in.ReadStringArray(), (std::vector<std::string>{"Frame", "Edge \xC3\xA9", ""}));
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(Archive, AnObjectFreedWhileTheArchiveIsOpenCannotBeReferencedAgain) {
  CTestShape parent, kept;
  parent.name = "parent";
  kept.name = "kept";
  const Bytes bytes = Stored([&](CArchive& ar) {
    ar.WriteObject(&parent);
    ar.WriteObject(&kept);
    ar.WriteObject(&parent);  // references: index 2 (parent), 3 (kept)
    ar.WriteObject(&kept);
  });
  // Freed in the reader's own order, and with the archive moved in between (as a loading
  // function returns it): the table follows the archive.
  for (bool moved : {false, true}) {
    CArchive first(bytes);
    std::unique_ptr<CObject> a(first.ReadObject("CTestShape"));
    std::unique_ptr<CObject> b(first.ReadObject("CTestShape"));
    // In the moved case a and b were made by first, yet deleting a must clear its entry in the
    // table that in now holds. In the other case in reads the bytes afresh, and a and b are
    // replaced by its objects while first is still open.
    CArchive in = moved ? std::move(first) : CArchive(bytes);
    if (!moved) {
      a.reset(in.ReadObject("CTestShape"));
      b.reset(in.ReadObject("CTestShape"));
    }
    a.reset();  // the reader drops the parent before the bytes are done
    try {
      // The next two bytes hold index 2, the parent just deleted. The failed read consumes them,
      // so the read after it meets index 3, the kept object.
      in.ReadObject("CTestShape");
      ADD_FAILURE() << "a freed object was returned again (moved " << moved << ")";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find("bad object index 2"), std::string::npos) << e.what();
    }
    // The object still alive is found under its index.
    EXPECT_EQ(in.ReadObject("CTestShape"), b.get());
  }
  // Objects outlive the archive that made them, and a copy belongs to no archive.
  std::unique_ptr<CObject> survivor;
  {
    CArchive in(bytes);
    survivor.reset(in.ReadObject("CTestShape"));
    // The copy is destroyed while the archive is open, and that must not disturb the entry of the
    // object it was copied from.
    CTestShape copy(*dynamic_cast<CTestShape*>(survivor.get()));
    EXPECT_EQ(copy.name, "parent");
  }
  // The archive is gone by now, so the destructor must not reach back into its table.
  survivor.reset();
}

TEST(Archive, DamagedBytesNeverCrash) {
  // Valid archives with single bytes changed, and random bytes after a valid class header:
  // every read ends with an object or an ArchiveError.
  CTestShape inner;
  inner.name = "in";
  inner.values = {7};
  CTestShape outer;
  outer.name = "outer";
  outer.values = {1, 2, 3};
  outer.child = &inner;
  const Bytes good = Stored([&](CArchive& ar) {
    ar.WriteObject(&outer);
    ar.WriteObject(&inner);
  });
  // The fixed seed gives the same byte sequences on each run, so a failing round can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    Bytes bytes = good;
    if (round % 2 == 0) {
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    } else {
      // The first 16 bytes are the class header: FF FF, the schema, the name length and the ten
      // letters of the name. Keeping them lets the random tail, 0 to 39 bytes long, reach
      // Serialize instead of failing at the class lookup.
      bytes.resize(16 + random() % 40);
      for (std::size_t i = 16; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(random());
    }
    CArchive in(bytes);
    try {
      std::unique_ptr<CObject> first(in.ReadObject());
      if (auto* shape = dynamic_cast<CTestShape*>(first.get())) shape->ownsChild = true;
      (void)in.ReadObject();  // a reference, owned by the first object
    } catch (const ArchiveError&) {
    }
  }
}

TEST(TextCodec, AnsiAndUtf16) {
  using namespace fenrik::text;
  EXPECT_EQ(AnsiToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");        // valid UTF-8 kept
  // E9 followed by a space is not valid UTF-8, so the string is taken as Windows-1252, where 80 is
  // the euro sign.
  EXPECT_EQ(AnsiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");  // Windows-1252: e-acute, euro
  // The hex escape ends at x, which is not a hex digit, so the input is the unit D800 and a
  // letter. The unpaired half becomes U+FFFD and the letter is kept.
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");          // lone surrogate
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
}
