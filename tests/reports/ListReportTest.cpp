// The Library List report's layout: fixed-width text columns of pixel width / 5 characters,
// cut or wrapped texts, CSV with quoted values, and record texts that cannot break its lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "reports/ListReport.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "every line ends with CR LF";
  return lines;
}

ListReportTable Table() {
  ListReportTable t;
  t.columns = {{"ID", "", 25}, {"Name", "", 50}, {"Thick~ness", "mm", 40}};
  t.rows = {{"1", "Clear glass", "3.000"}, {"12", "Tinted", "6.000"}};
  return t;
}

}  // namespace

TEST(ListReport, TextColumnsAreCutOrWrappedInTheirColumn) {
  struct Case {
    bool wrap;
    std::vector<std::string> lines;
  };
  const std::string blank6(6, ' '), blank11(11, ' ');
  const Case cases[] = {
      // Name is 10 characters wide, Thickness 8: the longer texts are cut ...
      {false,
       {"ID    Name       Thick ne ", blank6 + blank11 + "mm       ", "1     Clear glas 3.000    ",
        "12    Tinted     6.000    "}},
      // ... or go on under their column on the next lines from a word's end, the other columns
      // blank there.
      {true,
       {"ID    Name       Thick    ", blank6 + blank11 + "ness     ", blank6 + blank11 + "mm       ",
        "1     Clear      3.000    ", blank6 + "glass" + std::string(6, ' ') + std::string(9, ' '),
        "12    Tinted     6.000    "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrap ? "wrap" : "cut");
    ListReportTable t = Table();
    t.columns[2].heading = "Thick~ness";
    ListReportOptions options;
    options.wrap = c.wrap;
    EXPECT_EQ(Lines(ListReportText(t, options)), c.lines);
  }
  // The 12-character name of a 50-pixel column (10 characters): its first word, then the rest;
  // a single word longer than the column goes on at the column's width.
  ListReportTable t;
  t.columns = {{"Name", "", 50}, {"Tvis", "", 30}};
  t.rows = {{"Twelve chars", "0.800"}};
  ListReportOptions wrap;
  wrap.wrap = true;
  EXPECT_EQ(Lines(ListReportText(t, wrap)),
            (std::vector<std::string>{"Name       Tvis   ", std::string(18, ' '), "Twelve     0.800  ",
                                      "chars" + std::string(13, ' ')}));
  t.rows = {{"Twelvechars!", "0.800"}};
  EXPECT_EQ(Lines(ListReportText(t, wrap)),
            (std::vector<std::string>{"Name       Tvis   ", std::string(18, ' '), "Twelvechar 0.800  ",
                                      "s!" + std::string(16, ' ')}));
  // Columns count characters, not bytes; a padding run is at most 100 blanks.
  t.columns = {{"Name", "", 1000}, {"X", "", 5}};
  t.rows = {{"\xc3\xa9t\xc3\xa9", "1"}};
  const std::vector<std::string> lines = Lines(ListReportText(t, {}));
  EXPECT_EQ(lines[2], "\xc3\xa9t\xc3\xa9" + std::string(100, ' ') + "1 ");
}

TEST(ListReport, CsvQuotesEveryValueAndRecordTextsKeepTheirRow) {
  ListReportTable t = Table();
  t.rows.push_back({"13", "Say \"hi\", then\nbreak", "4.000"});
  ListReportOptions csv;
  csv.csv = true;
  EXPECT_EQ(Lines(ListReportText(t, csv)),
            (std::vector<std::string>{"\"ID\",\"Name\",\"Thick ness\"", "\"\",\"\",\"mm\"",
                                      "\"1\",\"Clear glass\",\"3.000\"", "\"12\",\"Tinted\",\"6.000\"",
                                      "\"13\",\"Say \"\"hi\"\", then break\",\"4.000\""}));
  // In the text table a line end of a record text is a blank as well.
  EXPECT_EQ(Lines(ListReportText(t, {})).size(), 5u);
}

TEST(ListReport, TheFileIsWrittenOrTheFailureSaid) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("fenrik-list-report-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "list.txt").string();
  ASSERT_TRUE(WriteListReport(path, Table(), {}));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            ListReportText(Table(), {}));
  EXPECT_FALSE(WriteListReport((dir / "missing" / "list.txt").string(), Table(), {}));
  std::filesystem::remove_all(dir);
}
