// The window face built from window records: frame and divider lists, their records' KALDE
// files and the flux tags read from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "FaceLibrary.h"
#include "kalde/TagList.h"
#include "window/F5Set.h"
#include "window/WindowFaceSource.h"

namespace {

using windowtest::FaceLibrary;

// Writes window, frame and divider rows to a temporary library, opens a CF5Set on one window and
// hands it to BuildWindowFace or to the KALDE file lookups. One test checks the zones and total
// area of good windows, one the message of a build that fails, one the file found for each list
// position. Zones are compared as a set of "frame zone/glass zone" names, so their order does not
// matter. A window has to be found in the open set before it is built or looked up.
std::set<std::string> Names(const CSingleSurfaceWindow& w) {
  std::set<std::string> names;
  for (int i = 0; i < w.Zones().GetSize(); ++i) {
    const auto* f = dynamic_cast<const CFrameZone*>(w.Zones().At(i));
    for (int j = 0; j < f->GetGlassZone().GetSize(); ++j)
      names.insert(f->GetZoneName() + "/" + f->GetGlassZone().At(j)->GetZoneName());
  }
  return names;
}

}  // namespace

TEST(WindowFaceBuilderTest, WindowRecordsBuildTheirFaces) {
  // The expected zones follow from the bars: each lite has (nH + 1) * (nV + 1) panes, so two
  // stacked lites with one vertical bar give 2 * 1 * 2 = 4 names.
  struct Case {
    const char* name;
    int wintype, lites, nH, nV;
    std::set<std::string> zones;
  } cases[] = {
      {"one lite", 102, 1, 0, 0, {"Zone0/Pane"}},
      {"one lite, 1 x 1", 102, 1, 1, 1,
       {"Zone0/Pane0[0][0]", "Zone0/Pane0[1][0]", "Zone0/Pane0[0][1]", "Zone0/Pane0[1][1]"}},
      {"side by side", 100, 2, 0, 0, {"Zone1[0][0]/Pane", "Zone1[0][1]/Pane"}},
      {"stacked, one vertical", 101, 2, 0, 1,
       {"Zone1[0][0]/Pane0[0][0]", "Zone1[0][0]/Pane0[0][1]", "Zone1[1][0]/Pane0[0][0]", "Zone1[1][0]/Pane0[0][1]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaceLibrary lib;
    lib.AddSampleProfiles();
    lib.AddWindow(7, c.wintype, 1200, 1400, c.lites);
    const int sections = c.lites == 1 ? 4 : 7;
    // With seven sections, index 3 is the mullion and takes frame record 2; with four, index 3 is
    // an ordinary side and takes record 1 like the rest.
    for (int s = 0; s < sections; ++s) lib.AddFrame(7, s, sections == 7 && s == 3 ? 2 : 1);
    for (int l = 0; l < c.lites; ++l) lib.AddDividers(7, l, c.nH, c.nV, 20.0f, 3);
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(7, 0, false));
    CSingleSurfaceWindow face;
    std::string message;
    ASSERT_EQ(BuildWindowFace(w, face, message), 1) << message;
    EXPECT_EQ(Names(face), c.zones);
    double sum = 0;
    for (const CUArea* a : face.UValueAreas()) sum += a->Area();
    // The tolerance is 1e-8 of 1,680,000 mm2, about 0.017 mm2, so even a thin gap or overlap
    // between areas shows.
    EXPECT_NEAR(sum, 1200.0 * 1400.0, 1e-8 * 1200 * 1400);
    w.Close();
  }
}

TEST(WindowFaceBuilderTest, MissingOrUnreadableFramesFailWithAMessage) {
  FaceLibrary lib;
  CDPolyLine3DWithTemp frame;
  frame.MakeTestProfile(-2, 12, 18, 60, 50, 63.5);
  lib.AddProfileRecord("frame", 1, frame);
  lib.AddComponent("frame", {2, 2.0f, 2.2f, 50.0f});  // no KALDE file named
  lib.AddProfileRecord("frame", 3, frame);
  // Only the registered model goes; the file stays on disk, which keeps this case apart from
  // record 4, whose file is removed as well.
  windowtest::FaceModels().erase((lib.dir.path / "frame3.thm").string());  // a file the reader cannot read
  lib.AddProfileRecord("frame", 4, frame);
  windowtest::FaceModels().erase((lib.dir.path / "frame4.thm").string());
  std::filesystem::remove(lib.dir.path / "frame4.thm");  // a file that is gone
  lib.AddWindow(7, 102, 1000, 1000, 1);
  struct Case {
    int header;
    const char* says;
  } cases[] = {{2, "The Header (frame section 1) has no KALDE file."},
               {3, "frame3.thm"},
               // A file that is gone is named as missing.
               {4, "frame4.thm doesn't exist."},
               {99, "has no KALDE file"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    // The cases share window 7, so the rows of the previous case have to go before its four
    // sections are listed again.
    lib.Run("DELETE FROM [FrameList]");
    lib.AddFrame(7, 0, c.header);
    // The other three sections use the good frame 1, so a failure can only come from section 0.
    for (int s = 1; s < 4; ++s) lib.AddFrame(7, s, 1);
    CF5Set w;
    w.Open();
    ASSERT_TRUE(w.FindIndex(7, 0, false));
    CSingleSurfaceWindow face;
    std::string message;
    EXPECT_EQ(BuildWindowFace(w, face, message), 0);
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    w.Close();
  }
}

TEST(WindowFaceBuilderTest, KaldeFilesAreFoundThroughTheFrameAndDividerLists) {
  FaceLibrary lib;
  lib.AddSampleProfiles();
  lib.AddComponent("frame", {4, 2.0f, 2.2f, 50.0f});  // a record without a KALDE file
  lib.AddWindow(7, 100, 1600, 1200, 2);
  // Sections 0..6 of the side-by-side layout: the mullion is 3, section 5 names a frame that
  // does not exist, section 6 one without a file.
  const int frameOf[7] = {1, 1, 1, 2, 1, 99, 4};
  for (int s = 0; s < 7; ++s) lib.AddFrame(7, s, frameOf[s]);
  lib.AddDividers(7, 0, 1, 2, 20.0f, 3);
  // Lite 1 names divider 99, which has no record, while lite 0 has a divider with a file.
  lib.AddDividers(7, 1, 1, 2, 20.0f, 99);
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(7, 0, false));
  // Both paths are normalised as text before comparing, so a different spelling of the same path
  // still matches.
  auto file = [&](const char* name) { return std::filesystem::path(lib.dir.path / name).lexically_normal(); };
  auto same = [](const std::string& got, const std::filesystem::path& want) {
    return !got.empty() && std::filesystem::path(got).lexically_normal() == want;
  };
  // Index 7 is one past the last section and must give no file, just as a missing record does.
  struct Case {
    int index;
    const char* file;  // nullptr: no file
  } frames[] = {{0, "frame1.thm"}, {2, "frame1.thm"}, {3, "frame2.thm"}, {5, nullptr}, {6, nullptr}, {7, nullptr}};
  for (const Case& c : frames) {
    SCOPED_TRACE("frame " + std::to_string(c.index));
    const std::string got = GetFrameKaldeFile(w, c.index);
    if (c.file) {
      EXPECT_TRUE(same(got, file(c.file))) << got;
    } else {
      EXPECT_EQ(got, "");
    }
  }
  // Index 2 is past the window's two lites.
  const Case dividers[] = {{0, "divider3.thm"}, {1, nullptr}, {2, nullptr}};
  for (const Case& c : dividers) {
    SCOPED_TRACE("divider of lite " + std::to_string(c.index));
    const std::string got = GetDividerKaldeFile(w, c.index);
    if (c.file) {
      EXPECT_TRUE(same(got, file(c.file))) << got;
    } else {
      EXPECT_EQ(got, "");
    }
  }
  // The lookups add no list rows, and the face source gives the same answers.
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM [FrameList] WHERE [ParentID] = 7"), 7);
  EXPECT_EQ(lib.Count("SELECT COUNT(*) FROM [DividerList] WHERE [ParentID] = 7"), 2);
  CF5SetFaceSource source(w);
  // Both loops run one past the end, to section 7 and lite 2, so the source must also agree where
  // there is no row.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(source.GetFrameKaldeFile(i), GetFrameKaldeFile(w, i)) << i;
  for (int l = 0; l < 3; ++l) EXPECT_EQ(source.GetDividerKaldeFile(l), GetDividerKaldeFile(w, l)) << l;
  w.Close();
}
