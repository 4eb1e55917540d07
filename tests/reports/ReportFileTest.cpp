// The report file and its line layout: opening and closing in both modes, the line buffers and
// cells, unit-label pieces, column header blocks, page headers, frame position names and the
// RTF escapes of record texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/TestLibraryDatabase.h"
#include "base/Units.h"
#include "reports/ReportFile.h"

namespace {

class ReportFileTest : public ::testing::Test {
 protected:
  testing_support::TempFolder dir;
  std::string path = (dir.path / "r.txt").string();
  int savedUnits = theUnitSystem;
  ~ReportFileTest() override {
    CloseReportFile(false, true);
    TheReportFile().indent = 0;
    TheReportFile().outputEnabled = 0;
    theUnitSystem = savedUnits;
  }
  std::string Read() {
    CloseReportFile(TheReportFile().rtf, true);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  }
};

}  // namespace

TEST_F(ReportFileTest, OpeningTwiceWritesOnePrologueAndAForcedCloseOneEnd) {
  ASSERT_EQ(WriteRtfReport(path, true, true), 1);
  EXPECT_EQ(WriteRtfReport(path, true, true), 1);
  ReportLine("first");
  CloseReportFile(true, false);  // ignored while keepOpen is set
  ASSERT_TRUE(IsReportFileOpen());
  ReportLine("second");
  const std::string text = Read();
  EXPECT_EQ(Count(text, "{\\rtf1\\ansi"), 1u);
  EXPECT_NE(text.find("\\fprq1 Courier;}}"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), "}}");
  EXPECT_NE(text.find("first\r\n\\par second\r\n\\par }}"), std::string::npos) << text;
  EXPECT_EQ(WriteRtfReport("", false, false), 0);
  EXPECT_EQ(WriteRtfReport((dir.path / "no" / "such" / "r.txt").string(), false, false), 0);
}

// The batch opening of a text report for several records: the flag keeps the file open over
// ordinary close requests; a second opening writes nothing; a bad name opens nothing.
TEST_F(ReportFileTest, OpenReportFileKeepsATextReportOpenForSeveralRecords) {
  ASSERT_TRUE(OpenReportFile(path, false, 1));
  const std::string other = (dir.path / "other.txt").string();
  EXPECT_TRUE(OpenReportFile(other, false, 1));
  ReportLine("record 1");
  CloseReportFile(false, false);
  ASSERT_TRUE(IsReportFileOpen());
  ReportLine("record 2");
  const std::string text = Read();
  EXPECT_EQ(text.find("{\\rtf1"), std::string::npos) << text;
  EXPECT_NE(text.find("record 1\r\nrecord 2\r\n"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(other));
  EXPECT_FALSE(OpenReportFile("", false, 1));
  EXPECT_FALSE(OpenReportFile((dir.path / "no" / "such" / "r.txt").string(), false, 1));
  EXPECT_FALSE(IsReportFileOpen());
}

TEST_F(ReportFileTest, RowsAndCellsLandAtTheirColumns) {
  ASSERT_EQ(WriteRtfReport(path, false, false), 1);
  TheReportFile().outputEnabled = 1;
  PutReportText(0, 0, "");  // nothing placed: one line of 80 blanks
  // A wrapped cell after an earlier cell of its row: the overflow goes to the following line.
  PutReportText(1, 1, "ab");
  WriteTextCell(1, 5, "ABCDEFGHIJKLMNOPQRST", 15, true);
  WriteIntCell(1, 30, 1234567, 6);
  WriteIntCell(1, 40, 42, 6);
  PutReportText(0, 0, "");
  TheReportFile().indent = -6;
  WriteTextCell(1, 7, "cut off after fifteen", 15, false);
  PutReportText(0, 0, "");
  TheReportFile().outputEnabled = 0;
  WriteIntCell(1, 7, 5, 3);  // not placed while output is off
  PutReportText(0, 0, "");
  const std::string text = Read();
  const std::string blank(80, ' ');
  std::string row1 = blank, row2 = blank, row3 = blank;
  row1.replace(0, 2, "ab");
  row1.replace(4, 15, "ABCDEFGHIJKLMNO");
  row1.replace(29, 6, "******");
  row1.replace(39, 6, "    42");
  row2.replace(4, 5, "PQRST");
  row3.replace(0, 15, "cut off after f");
  EXPECT_EQ(text, blank + "\r\n" + row1 + "\r\n" + row2 + "\r\n" + row3 + "\r\n" + blank + "\r\n");
}

TEST_F(ReportFileTest, UnitLabelPiecesFitTheirColumns) {
  struct Case {
    int system, quantity, width;
    std::vector<std::string> pieces;  // then none
  };
  const Case cases[] = {
      {0, 12, 6, {"Btu/h-", "ft-F"}},   // Btu/h-ft-F
      {1, 12, 6, {"W/m-K"}},
      {1, 25, 7, {"J/kg-K"}},
      {0, 3, 6, {"Btu/h-", "ft2-F"}},
      {1, 6, 6, {"mm"}},
  };
  for (const Case& c : cases) {
    theUnitSystem = c.system;
    SCOPED_TRACE(GetUnitLabel(c.quantity));
    for (std::size_t i = 0; i < c.pieces.size(); ++i) EXPECT_EQ(GetUnitLabelPiece(static_cast<int>(i), c.quantity, c.width), c.pieces[i]);
    EXPECT_FALSE(GetUnitLabelPiece(static_cast<int>(c.pieces.size()), c.quantity, c.width).has_value());
  }
  // "inches" in a column of 5 without a separator: every piece empty, never none.
  theUnitSystem = 0;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetUnitLabelPiece(i, 6, 5), std::string());
  EXPECT_FALSE(GetUnitLabelPiece(0, 0, 6).has_value());
}

TEST_F(ReportFileTest, TheGasBlockHasOneUnitLineInSIAndTwoInIP) {
  for (int system : {1, 0}) {
    theUnitSystem = system;
    ASSERT_EQ(WriteRtfReport(path, false, false), 1);
    WriteColumnHeaderBlock(1);
    const std::string text = Read();
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    const std::size_t unitLines = system == 1 ? 1 : 2;
    ASSERT_EQ(lines.size(), 1 + unitLines + 3) << text;
    EXPECT_EQ(lines[1].substr(41, 5), system == 1 ? "W/m-K" : "Btu/h");
    if (system == 0) {
      EXPECT_EQ(lines[2].substr(41, 4), "ft-F");
    }
    EXPECT_EQ(lines[1 + unitLines], std::string(49, ' ') + "x e-6");
    EXPECT_EQ(lines.back(), "");
  }
  // The frame library block in IP: "inches" fits no column of 5, so all three unit lines.
  theUnitSystem = 0;
  ASSERT_EQ(WriteRtfReport(path, false, false), 1);
  WriteColumnHeaderBlock(2);
  const std::string text = Read();
  EXPECT_EQ(Count(text, "\r\n"), 2u + 3u + 2u) << text;
  EXPECT_EQ(TheReportFile().indent, -2);
}

TEST_F(ReportFileTest, PageHeadersFollowTheIndent) {
  TheReportFile().title = "FENRIK 7.8";
  for (int indent : {0, -2}) {
    ASSERT_EQ(WriteRtfReport(path, false, false), 1);
    TheReportFile().indent = indent;
    WriteReportPageHeader("", 3, -1);
    const std::string text = Read();
    EXPECT_EQ(text.find("FENRIK 7.8  Report "), static_cast<std::size_t>(-indent)) << text;
    EXPECT_NE(text.find("Page 3"), std::string::npos);
    EXPECT_NE(text.find(TheReportFile().dateTime), std::string::npos);
    ASSERT_EQ(TheReportFile().dateTime.size(), 17u);
    EXPECT_EQ(TheReportFile().dateTime[2], '/');
    EXPECT_EQ(TheReportFile().dateTime[11], ':');
  }
}

TEST_F(ReportFileTest, FramePositionNames) {
  struct Case {
    int position, layout;
    const char* name;
  };
  const Case cases[] = {{0, 0, "Header"}, {3, 1, "Sill"},       {4, 1, ""},          {3, 2, "Mullion"},
                        {7, 2, ""},       {0, 2, "Left Header"}, {6, 2, "Right Sill"}, {1, 3, "Upper Left Jamb"},
                        {6, 3, "Sill"},   {5, 3, "Lower Right Jamb"}};
  for (const Case& c : cases) EXPECT_EQ(GetFramePositionName(c.position, c.layout), c.name) << c.position << "/" << c.layout;
}

// Record texts cannot change the structure of an RTF report.
TEST_F(ReportFileTest, RecordTextsAreEscapedInRtf) {
  ASSERT_EQ(WriteRtfReport(path, true, false), 1);
  ReportLine("Glass \\par {x} \xc3\xa9 \xe2\x82\xac");
  const std::string text = Read();
  EXPECT_NE(text.find("Glass \\\\par \\{x\\} \\'e9 \\u8364?\r\n\\par "), std::string::npos) << text;
  // The same text in a text report is written as it is.
  ASSERT_EQ(WriteRtfReport(path, false, false), 1);
  ReportLine("Glass \\par {x} \xc3\xa9");
  EXPECT_EQ(Read(), "Glass \\par {x} \xc3\xa9\r\n");
}
