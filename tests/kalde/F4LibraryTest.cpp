// The F4 glazing-system library as the program's own F4 export writes it, read back into
// glazing systems.
#include <gtest/gtest.h>

#include <sstream>

#include "base/ScriptedUserInterface.h"
#include "glzsys/F4LibraryFile.h"
#include "kalde/F4Library.h"

namespace {

// Builds one system whose layer IDs can be worked out from its own ID: layer i gets 100 * id + i,
// so layer 2 of system 8 is 802. The second layer alone carries status bit 0x2, the flipped mark,
// which is why the test expects -801 for layer 1 of system 8.
F4LibraryEntry Entry(std::int32_t id, const std::u16string& name, std::int16_t layers) {
  F4LibraryEntry e;
  e.ID = id;
  e.Name = name;
  e.NLayers = layers;
  e.Thickness = 17.7f;
  for (int i = 0; i < layers; ++i) {
    e.LayerID[i] = 100 * id + i;
    e.LayerStatus[i] = static_cast<std::int16_t>(i == 1 ? 0x2 : 0);
  }
  return e;
}

// Joins the encoded blocks just as an export lays them out: the header block first, then one block
// per entry with nothing between. An empty list would give a header alone.
std::string File(const std::vector<F4LibraryEntry>& entries) {
  std::string bytes;
  auto add = [&](const F4LibraryBlock& b) { bytes.append(reinterpret_cast<const char*>(b.data()), b.size()); };
  add(EncodeF4LibraryHeader());
  for (const auto& e : entries) add(EncodeF4LibraryEntry(e));
  return bytes;
}

class F4LibraryTest : public ::testing::Test {
 protected:
  // The reader adds to a list shared by the whole program, so systems left here would change the
  // counts of the next test.
  void TearDown() override { theGlazingSystemList.RemoveAll(); }
  ScriptedUserInterface ui;
  // Must stay declared after ui: it is built from ui, and members are destroyed in reverse order,
  // so it goes before the object it refers to.
  ScopedUserInterface scoped{ui};
};

TEST_F(F4LibraryTest, ExportedSystemsReadBack) {
  std::istringstream in(File({Entry(7, u"Double clear", 2), Entry(8, u"Triple \u00e9", 3)}));
  CGlazingSystem* last = ReadF4Library(in);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(theGlazingSystemList.GetCount(), 2);
  EXPECT_EQ(last, theGlazingSystemList.GetAt(1));
  EXPECT_EQ(last->m_name, "Triple \xc3\xa9");
  EXPECT_EQ(last->m_id, 8);
  EXPECT_EQ(last->m_layerCount, 3);
  EXPECT_EQ(last->m_layerID[2], 802);
  // The emissivity fields carry the layer's ID, negated for a flipped layer.
  EXPECT_FLOAT_EQ(last->m_emissivity[0][0], 800.0f);
  EXPECT_FLOAT_EQ(last->m_emissivity[1][1], -801.0f);
  EXPECT_TRUE(last->m_fromF4Library);
  // No results in the file: the no-results marks, never a made-up U-factor.
  EXPECT_FLOAT_EQ(last->GetUcenter(), -1.0f);
  EXPECT_FLOAT_EQ(last->GetGapConductivity(0), -1.0f);
  EXPECT_FLOAT_EQ(last->GetGapConductivity(1), -1.0f);
  EXPECT_EQ(last->m_gapRecords[0].gas.GetName(), "Air");
  EXPECT_FLOAT_EQ(last->GetTotalThickness(), 17.7f);
  last->ResetEmissivities();
  EXPECT_FLOAT_EQ(last->m_emissivity[1][1], 0.0f);
  EXPECT_TRUE(ui.calls.empty());

  // ID 7 occurs twice, with another system between, so the match must come from reading past the
  // first hit.
  std::istringstream again(File({Entry(7, u"A", 2), Entry(8, u"B", 1), Entry(7, u"C", 2)}));
  const auto seven = ReadF4Library(again, 7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->m_name, "C") << "the last system of the ID";
  std::istringstream none(File({Entry(7, u"A", 2)}));
  EXPECT_EQ(ReadF4Library(none, 9), nullptr);
  // Still the 2 of the first read: a lookup by ID leaves the list no longer, whether the ID is
  // found or not.
  EXPECT_EQ(theGlazingSystemList.GetCount(), 2);
}

TEST_F(F4LibraryTest, OtherFilesAreRefused) {
  std::istringstream empty("");
  EXPECT_EQ(ReadF4Library(empty), nullptr);
  std::string notLibrary(1240, 'x');
  std::istringstream other(notLibrary);
  EXPECT_EQ(ReadF4Library(other), nullptr);
  // The first entry is good and the second has no layers. The count of 0 below shows that the good
  // one is not kept either.
  std::istringstream badLayers(File({Entry(1, u"A", 2), Entry(2, u"B", 0)}));
  EXPECT_EQ(ReadF4Library(badLayers), nullptr);
  EXPECT_EQ(theGlazingSystemList.GetCount(), 0) << "a refused file adds nothing";
  // One message for each of the three refusals: the empty stream, the text and the bad layer
  // count.
  EXPECT_EQ(ui.calls.size(), 3u);
  // A last block cut short is not read.
  std::string cut = File({Entry(1, u"A", 2), Entry(2, u"B", 2)});
  // One byte less makes the second entry incomplete. Unlike a bad layer count, this still gives
  // the first system.
  cut.resize(cut.size() - 1);
  std::istringstream shortFile(cut);
  ASSERT_NE(ReadF4Library(shortFile), nullptr);
  EXPECT_EQ(theGlazingSystemList.GetCount(), 1);

  EXPECT_EQ(GetLibraryFileKind("lib.MDB"), 2);
  EXPECT_EQ(GetLibraryFileKind("lib.f4"), 1);
  EXPECT_EQ(GetLibraryFileKind("db"), 1);
}

}  // namespace
