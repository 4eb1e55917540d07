// The editor's core without a window: the cross-section layout, the SHGC and VT detail table
// and its text, and the copy of a whole system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "GlzSysEditorFixture.h"
#include "glzsys_editor/GlzSysEditorCore.h"
#include "glzsys_editor/ResultPages.h"
#include "glzsys_editor/ui/SHGCDetailDlg.h"

namespace {

using namespace glzsys_editor_test;

LayerPicture Picture(std::initializer_list<float> layers, std::initializer_list<float> gaps) {
  LayerPicture p;
  int i = 0;
  for (float t : layers) p.thickness[static_cast<std::size_t>(i++)] = t;
  i = 0;
  for (float g : gaps) p.gapWidth[static_cast<std::size_t>(i++)] = g;
  return p;
}

TEST(CrossSectionLayout, PiecesJoinAreCentredAndScaleToFitTheWidth) {
  struct Case {
    LayerPicture picture;
    int layers;
    int width;
    int expectedTotal;  // drawn width in 0.1 mm units
  } cases[] = {
      // One layer centred in the picture.
      {Picture({6.0f}, {}), 1, 1000, 60},
      // Fractions of 0.1 mm rounded once per piece: 30 + 127 + 58 units.
      {Picture({3.04f, 5.75f}, {12.66f}), 2, 2000, 215},
      // Wider than the picture: drawn at 80 percent of its width.
      {Picture({6.0f, 6.0f, 6.0f}, {50.0f, 50.0f}), 3, 1000, 800},
  };
  for (const Case& c : cases) {
    const auto pieces = LayoutCrossSection(c.picture, c.layers, c.width);
    ASSERT_EQ(pieces.size(), static_cast<std::size_t>(2 * c.layers - 1));
    for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i - 1].left + pieces[i - 1].width, pieces[i].left);
    const int total = pieces.back().left + pieces.back().width - pieces.front().left;
    EXPECT_NEAR(total, c.expectedTotal, 1) << c.layers;
    // The same margin on both sides.
    EXPECT_NEAR(pieces.front().left, c.width - (pieces.back().left + pieces.back().width), 1);
  }
}

TEST(CrossSectionLayout, CoatingMarksFollowTheEmissivityLimit) {
  LayerPicture p;
  p.frontCoated[0] = true;
  const auto pieces = LayoutCrossSection(p, 1, 500);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(pieces[0].frontCoated);
  EXPECT_FALSE(pieces[0].backCoated);
}

class ShgcDetailTest : public GlzSysEditorFixture {};

TEST_F(ShgcDetailTest, TheTableAndItsTextExport) {
  ShgcDetail detail;
  for (int v = 0; v < 4; ++v) {
    detail.dimension[static_cast<std::size_t>(v)] = 10.0f * v;
    for (int k = 0; k < 4; ++k) detail.values[static_cast<std::size_t>(v)][static_cast<std::size_t>(k)] = 0.1f * (v + 1) + 0.01f * k;
  }
  struct Case {
    bool actual;
    int cols;
    const char* firstLine;
  } cases[] = {
      {true, 4, "\"\" \"Actual Dividers\" \"No Dividers\" \"Generic Dividers\" \"Generic Dividers\" "},
      {false, 3, "\"\" \"No Dividers\" \"Generic Dividers\" \"Generic Dividers\" "},
  };
  for (const Case& c : cases) {
    detail.actualDividersShown = c.actual;
    CSHGCDetailDlg dlg;
    dlg.m_detail = detail;
    dlg.Initialise();
    const GridTable& t = dlg.Table();
    ASSERT_EQ(t.cols, c.cols);
    ASSERT_EQ(t.rows, 5);
    EXPECT_EQ(t.side[0], "PDD (mm)");
    // The "No Dividers" column has no dimension.
    EXPECT_EQ(t.Text(c.actual ? 1 : 0, 0), "N/A");
    const auto path = lib.dir.path / "detail.txt";
    ASSERT_TRUE(dlg.SaveTo(path.string()));
    std::ifstream in(path);
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    std::getline(in, third);
    EXPECT_EQ(first, c.firstLine);
    EXPECT_EQ(second.rfind("\"PDD (mm)\" ", 0), 0u) << second;
    EXPECT_NE(second.find("N/A"), std::string::npos);
    EXPECT_EQ(third.rfind("\"SHGC0\" ", 0), 0u);
    Screenshot(&dlg, c.actual ? "shgc_detail_4" : "shgc_detail_3");
  }
  // A folder that does not exist: the user is told which file could not be written.
  CSHGCDetailDlg dlg;
  dlg.Initialise();
  EXPECT_FALSE(dlg.SaveTo((lib.dir.path / "missing" / "x.txt").string()));
  EXPECT_NE(Messages().find("x.txt"), std::string::npos);
}

class CopyGlzSysTest : public GlzSysEditorFixture {};

TEST_F(CopyGlzSysTest, CopiesLayersGapsAndShadesAndRefusesItsOwnId) {
  lib.Run("UPDATE GlzSys SET Status = 256 WHERE ID = 43");
  EXPECT_EQ(GlzSysEditorCore::CopyGlzSys(kDoubleBlind, kDoubleBlind, true), -1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 43"), 3);
  const std::int32_t id = GlzSysEditorCore::CopyGlzSys(kDoubleBlind, 90, false);
  ASSERT_EQ(id, 90);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GlassList WHERE ParentID = 90 AND ChromicsIndex = 0"), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM GapList WHERE ParentID = 90"), 2);
  EXPECT_EQ(Text("SELECT ID FROM ShadeList WHERE ParentID = 90 AND Index = 3"), std::to_string(kBlind));
  // The copy is not protected.
  EXPECT_EQ(std::stoll(Text("SELECT Status FROM GlzSys WHERE ID = 90")) & kStatusProtected, 0);
}

}  // namespace
