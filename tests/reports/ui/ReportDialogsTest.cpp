// The report options dialog, the viewer's reading of the reports this program writes, and the
// viewer showing a glazing-system and a window report.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTextDocument>
#include <QTextEdit>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "NextModal.h"
#include "../../glzsys/GlzSysCalcFixture.h"
#include "../../support/ShadingLibraryRows.h"
#include "../../window/WindowTestLibrary.h"
#include "app/SubsystemServices.h"
#include "base/IniFile.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "reports/ReportFile.h"
#include "mainframe/ui/LibraryGrid.h"
#include "reports/ListReport.h"
#include "reports/ui/RTFDisplay.h"
#include "reports/ui/ReportServices.h"
#include "reports/ui/ReportOptions.h"
#include "reports/ui/RtfText.h"
#include "reports/writers/ReportCommands.h"
#include "shading/ShadingLayerRS.h"
#include "window/F5Set.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "reports_dialogs";
  static char* argv[] = {name, nullptr};
  // Never destroyed: the print dialog's clean-up routines would run after the statics of the
  // libraries they belong to.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace

TEST(ReportOptions, TheTypeListFollowsTheCaller) {
  App();
  struct Case {
    bool single, glz;
    int maxTypes;
    std::vector<std::string> types;
    int choose, expected;  // visible index chosen, code returned
  };
  const Case cases[] = {
      {true, false, 100,
       {"Detailed", "DOE-2", "Energy Plus", "Energy Plus IDF File", "Energy Plus BSDF IDF File",
        "AERC Energy Plus BSDF IDF File"},
       1, 2},
      {true, true, 100, {"Detailed", "Energy Plus IDF File", "Energy Plus BSDF IDF File"}, 2, 5},
      {false, true, 100, {"Library List", "Detailed", "Energy Plus IDF File", "Energy Plus BSDF IDF File"}, 2, 4},
      {false, false, 4, {"Library List", "Detailed", "DOE-2", "Energy Plus"}, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.types.back());
    CReportOptions dialog;
    dialog.singleRecord = c.single;
    dialog.glazingSystemMode = c.glz;
    dialog.maxTypes = c.maxTypes;
    dialog.enableTypeCombo = 1;
    dialog.reportType = 1;
    dialog.Prepare();
    EXPECT_EQ(dialog.VisibleTypes(), c.types);
    EXPECT_EQ(dialog.typeCombo()->currentText().toStdString(), "Detailed");
    dialog.typeCombo()->setCurrentIndex(c.choose);
    dialog.accept();
    EXPECT_EQ(dialog.reportType, c.expected);
  }
}

TEST(ReportOptions, AnIdfTypeClearsPreview) {
  App();
  CReportOptions dialog;
  dialog.preview = 1;
  dialog.enableTypeCombo = 1;
  dialog.reportType = 1;
  dialog.Prepare();
  EXPECT_TRUE(dialog.previewBox()->isChecked());
  dialog.SelectType(kReportEnergyPlusIdf);
  EXPECT_FALSE(dialog.previewBox()->isChecked());
  EXPECT_FALSE(dialog.previewBox()->isEnabled());
  dialog.SelectType(kReportDetailed);
  EXPECT_TRUE(dialog.previewBox()->isEnabled());
  EXPECT_FALSE(dialog.previewBox()->isChecked());
  // Without enableTypeCombo the type cannot be changed.
  CReportOptions fixed;
  fixed.Prepare();
  EXPECT_FALSE(fixed.typeCombo()->isEnabled());
}

using glzsystest::GlzSysCalcFixture;

class ReportViewerTest : public GlzSysCalcFixture {
 protected:
  static constexpr int kFlatTriple = 8;
  testing_support::TempFolder out;
  windowtest::WindowRows rows{lib};
  ReportViewerTest() {
    App();
    static const bool registered = [] {
      RegisterSubsystemServices();
      return true;
    }();
    (void)registered;
    // The calculation's standards folder stays unset, as the fixture leaves it.
    RunningProgram().m_strP5StandardsPath.clear();
    lib.db.BeginTrans();
    // Glasses whose spectra cover the whole solar range, ultraviolet included.
    AddSystem(kFlatTriple, "Triple flat argon", 3);
    for (int l = 0; l < 3; ++l) AddLayer(kFlatTriple, l, glzsystest::kFlatClear3, false);
    AddGap(kFlatTriple, 0, glzsystest::kArgon, 12.0f);
    AddGap(kFlatTriple, 1, glzsystest::kMix, 10.0f);
    for (int s = 0; s < 4; ++s) rows.AddComponent("frame", {901 + s, 2.0f + 0.5f * s, 2.9f, 50.0f + 10 * s});
    rows.AddComponent("divider", {951, 2.4f, 3.1f, 20.0f});
    rows.AddWindow(2, 100, 1600, 1400, 2, "Side by side");
    rows.AddLite(2, 0, glzsystest::kDouble);
    rows.AddLite(2, 1, kFlatTriple);
    for (int s = 0; s < 7; ++s) rows.AddFrame(2, s, 901 + s % 4);
    rows.AddDividers(2, 0, 0, 0);
    rows.AddDividers(2, 1, 2, 1, 20.0f, 951);
    lib.Run("UPDATE Window SET EnvConditions = 5, Status = 16");
    lib.db.CommitTrans();
  }
  std::string Report(bool windows, int id, bool rtf, const std::string& name) {
    const std::string path = (out.path / name).string();
    EXPECT_EQ(ReportRecords(windows, kReportDetailed, {id}, path, rtf, false), 1) << Messages() << GetCollectedMessages();
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Saves a picture of the viewer where FENRIK_SCREENSHOT_DIR points, for a person to look at.
  static void Keep(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("FENRIK_SCREENSHOT_DIR")) w.grab().save(QString(dir) + "/" + name);
  }
};

// The viewer reads back what the reports write: the RTF report holds the same text as the text
// report, page by page, record texts with braces and accents included.
TEST_F(ReportViewerTest, TheViewerReadsTheRtfReportAsItsText) {
  lib.Run("UPDATE GlzSys SET Name = 'Double {low-e} \xc3\xa9t\xc3\xa9 \\\\ 1' WHERE ID = 1");
  const std::string text = Read(Report(false, glzsystest::kDouble, false, "g.txt"));
  const std::string rtf = Read(Report(false, glzsystest::kDouble, true, "g.rtf"));
  const QStringList pages = ReportPages(QByteArray::fromStdString(rtf));
  ASSERT_EQ(pages.size(), 2);  // two layers: the page break follows the optical table
  QString plain = QString::fromUtf8(text);
  plain.remove('\r');
  // The text report ends a page with a line end where the RTF report has its page break.
  // The RTF report begins with the line end of its prologue; the text report has a line end
  // where the RTF report breaks the page.
  // The two reports were written apart, so their time stamps may differ by a second.
  const QRegularExpression stamp(QStringLiteral("\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"));
  QString joined = pages.join(QString("\n"));
  joined.replace(stamp, QStringLiteral("<time>"));
  plain.replace(stamp, QStringLiteral("<time>"));
  EXPECT_EQ(joined.toStdString(), ("\n" + plain).toStdString());
  EXPECT_TRUE(pages[0].contains(QString::fromUtf8("Double {low-e} \xc3\xa9t\xc3\xa9 \\\\ 1")));
}

TEST_F(ReportViewerTest, TheViewerShowsAGlazingSystemAndAWindowReport) {
  const std::string glz = Report(false, kFlatTriple, true, "triple.rtf");
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(2, 0, false));
  const std::string win = Report(true, 2, false, "window.txt");
  for (const std::string& path : {glz, win}) {
    CRTFDisplay viewer;
    viewer.fileName = QString::fromStdString(path);
    ASSERT_TRUE(viewer.Load());
    EXPECT_TRUE(viewer.windowTitle().startsWith("Report "));
    const QString shown = viewer.view()->toPlainText();
    EXPECT_TRUE(shown.contains(path == glz ? "Layer Data for Glazing System '8 Triple flat argon'" : "Data for Glazing Systems"));
    EXPECT_TRUE(viewer.view()->document()->defaultFont().fixedPitch());
    viewer.show();
    QApplication::processEvents();
    Keep(viewer, path == glz ? "glazing-system-report.png" : "window-report.png");
    EXPECT_FALSE(viewer.saveRequested);
  }
  CRTFDisplay missing;
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(missing.fileName, "test.rtf");
}

// The Library List report of a list the test builds: every record of the list on a line of its
// own, each value under its column's field name and unit label, in the units shown.
TEST_F(ReportViewerTest, TheLibraryListReportListsEveryRecordUnderItsHeadings) {
  lib.Run("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Tsol, Rsol1, Rsol2, Tvis, Rvis1, "
          "Rvis2, Tir, emis1, emis2, Conductivity) VALUES (77, 0, 0, 'Quote \"q\", comma', 0, 4.0, 0.8, 0.07, 0.07, "
          "0.88, 0.08, 0.08, 0, 0.84, 0.84, 1.0)");
  theUnitSystem = 1;
  CLibraryGrid grid(kLibGlass);
  grid.Initialize();
  // The list's own query: every glass but the state glasses of chromogenic products.
  const long records = static_cast<long>(lib.Count("SELECT COUNT(*) FROM GlassQuery"));
  EXPECT_EQ(records, lib.Count("SELECT COUNT(*) FROM Glass WHERE ID > 0") - 3);
  ASSERT_EQ(grid.GetNumberRows(), records);
  int thickness = -1;
  for (int c = 0; c < grid.GetNumberCols(); ++c)
    if (grid.GetTopHeading(c) == "Thickness") thickness = c;
  ASSERT_GE(thickness, 0);
  for (int units : {1, 0}) {
    SCOPED_TRACE(units ? "SI" : "IP");
    theUnitSystem = units;
    grid.RefreshHeadings();
    const ListReportTable table = LibraryListTable(grid, true, true);
    ASSERT_EQ(static_cast<int>(table.columns.size()), grid.GetNumberCols() - 2);  // no time stamp, no status
    const std::string text = ListReportText(table, {});
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(static_cast<long>(lines.size()), 2 + records);  // names wrap only with the option
    // The column's start: the widths before it, each with its blank.
    std::size_t start = 0;
    for (int c = 0; c < thickness; ++c) start += static_cast<std::size_t>(table.columns[static_cast<std::size_t>(c)].pixelWidth / 5 + 1);
    EXPECT_EQ(lines[0].substr(start, 9), "Thickness");
    EXPECT_EQ(lines[1].substr(start, units ? 2 : 6), units ? "mm" : "inches");
    for (long r = 0; r < records; ++r) {
      const std::string& line = lines[static_cast<std::size_t>(2 + r)];
      const std::int32_t id = grid.GetRowID(r);
      EXPECT_EQ(line.substr(0, std::to_string(id).size() + 1), std::to_string(id) + " ") << line;
      const double stored = std::stod(lib.Text("SELECT Thickness FROM Glass WHERE ID = " + std::to_string(id)));
      EXPECT_NEAR(std::stod(line.substr(start)), units ? stored : stored / 25.4, 0.0006) << line;
    }
  }
  // CSV of the selected record only: its name whole, the quotes doubled.
  theUnitSystem = 1;
  grid.SelectRecord(77);
  ListReportOptions csv;
  csv.csv = true;
  const std::string selected = ListReportText(LibraryListTable(grid, false, false), csv);
  EXPECT_NE(selected.find("\r\n\"77\",\"Quote \"\"q\"\", comma\","), std::string::npos) << selected;
  EXPECT_EQ(std::count(selected.begin(), selected.end(), '\n'), 3);
}

namespace {

// Answers every modal window a record's IDF export opens, as a user would: OK in the report
// options, the given path in the save dialog (after noting the name it offers), Yes to an
// overwrite question; the texts of the message boxes are kept.
class IdfExportUser : public QObject {
 public:
  explicit IdfExportUser(QString path) : path_(std::move(path)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Answer(); });
    timer_.start();
  }
  QString offeredName;
  QStringList boxes;

 private:
  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* options = qobject_cast<CReportOptions*>(modal)) {
      boxes << "Report options";
      options->accept();
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      if (offeredName.isEmpty() && !files->selectedFiles().isEmpty())
        offeredName = QFileInfo(files->selectedFiles().front()).fileName();
      // Typed into the name field, as a user would: selectFile() leaves that field alone
      // while it has the focus, and the dialog then saves under the offered name.
      if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path_);
      else files->selectFile(path_);
      if (files->selectedFiles().value(0) != path_) return;  // not taken yet: the next tick tries again
      QMetaObject::invokeMethod(files, "accept", Qt::DirectConnection);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxes << box->windowTitle() + ": " + box->text();
      // A picture of each box where FENRIK_SCREENSHOT_DIR points, for a person to look at.
      static int shown = 0;
      if (const char* dir = std::getenv("FENRIK_SCREENSHOT_DIR"))
        box->grab().save(QString(dir) + QStringLiteral("/idf-export-box-%1.png").arg(++shown));
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
      else box->accept();
    }
  }
  QString path_;
  QTimer timer_;
};

}  // namespace

// The glazing-system editor's IDF export: the save dialog offers "GlzSys_" and the record's
// name; a written export says so; a refused one (a system with a blind in the plain form)
// says "Failed to write IDF file" once, in one box with its reason, and writes neither file,
// leaving one that was there before as it was.
TEST_F(ReportViewerTest, TheEditorsIdfExportIsWholeOrNone) {
  constexpr int kShaded = 9;
  lib.db.BeginTrans();
  testing_support::AddShadeMaterial(lib, 80, "White slat", 0.2f, 0.0f, 0.7f, 0.9f);
  testing_support::AddShadingLayer(lib, 81, "Blind 25 mm", SHADETYPE_VENETIAN_HORIZONTAL, 80);
  AddSystem(kShaded, "Double, blind", 3);
  AddLayer(kShaded, 0, glzsystest::kClear3, false);
  AddLayer(kShaded, 1, glzsystest::kClear3, false);
  lib.Run("INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, GlassTimestamp, ShadeFlag) "
          "VALUES (9, 3, 0, 81, 0, 0, 1)");
  lib.Run("INSERT INTO ShadeList (ParentID, [Index], ID, Flip, ShadeTimestamp, At, Ab, Ar, Al) "
          "VALUES (9, 3, 81, 0, 0, 0, 0, 0, 0)");
  AddGap(kShaded, 0, glzsystest::kAir, 12.0f);
  AddGap(kShaded, 1, glzsystest::kAir, 50.0f);
  lib.db.CommitTrans();
  IniFile& ini = RunningProgram().m_IniFile;
  ini.SetInt("FENRIK7", "GlzLibReport", kReportEnergyPlusIdf);
  ini.SetInt("FENRIK7", "ReportPreview", 0);
  struct Case {
    int id;
    const char* offered;
    bool written;
  };
  const Case cases[] = {{glzsystest::kDouble, "GlzSys_", true}, {kShaded, "GlzSys_Double, blind", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const QString base = QString::fromStdString((out.path / ("export" + std::to_string(c.id))).string());
    if (!c.written) std::ofstream((base + "_Avg.idf").toStdString()) << "an older export\n";
    ui.calls.clear();
    IdfExportUser user(base + ".idf");
    RunRecordReport(nullptr, kLibGlzSys, c.id);
    EXPECT_TRUE(user.offeredName.startsWith(c.offered)) << user.offeredName.toStdString();
    ASSERT_EQ(user.boxes.size(), c.written ? 2 : 3) << user.boxes.join(" | ").toStdString();  // options, overwrite?, result
    if (c.written) {
      EXPECT_EQ(user.boxes.back().toStdString(),
                ("Report: IDF written successfully:\n" + base + "_Spec.idf\n" + base + "_Avg.idf").toStdString());
    } else {
      // One box says the refusal, with its reason, and that no file was written; none before it.
      EXPECT_TRUE(user.boxes.back().startsWith("Error: ")) << user.boxes.back().toStdString();
      EXPECT_EQ(user.boxes.back().count("Failed to write IDF file"), 1) << user.boxes.back().toStdString();
      EXPECT_TRUE(user.boxes.back().contains("9")) << user.boxes.back().toStdString();
      EXPECT_TRUE(ui.CallsOf("MessageLog").empty()) << ui.CallsOf("MessageLog").front().text;
      EXPECT_TRUE(ui.CallsOf("MessageBox").empty()) << ui.CallsOf("MessageBox").front().text;
    }
    EXPECT_EQ(QFileInfo::exists(base + "_Spec.idf"), c.written);
    // A refused export leaves the earlier file of its name as it was.
    std::ifstream older((base + "_Avg.idf").toStdString());
    const std::string avg{std::istreambuf_iterator<char>(older), std::istreambuf_iterator<char>()};
    if (c.written) EXPECT_NE(avg, "an older export\n");
    else EXPECT_EQ(avg, "an older export\n");
  }
}

// A read-only library is reported and exported from the window as the batch does it, while the
// lists and editors hold their records open: the Glazing System and Window lists' and editors'
// Report, Detailed and BSDF IDF, of records whose results are out of date. The library is made
// read-only both ways a user meets one: opened read-only, and a file its user may not write.
// Each report is calculated (no "Results not current."), nothing is refused, and the file's
// bytes are unchanged.
TEST_F(ReportViewerTest, AReadOnlyLibraryIsReportedFromTheListsAndEditorsWhileTheyHoldRecords) {
  ASSERT_NE(lib.Count("SELECT Status FROM Window WHERE ID = 2 AND ChromicsIndex = 0") & 0x10, 0);
  const std::filesystem::path file = lib.dir.path / "lib.db";
  IniFile& ini = RunningProgram().m_IniFile;
  ini.SetInt("FENRIK7", "ReportPreview", 0);
  struct Case {
    bool windows;
    bool editor;
    int code;
  };
  std::vector<Case> cases;
  for (bool windows : {false, true})
    for (bool editor : {false, true})
      for (int code : {kReportDetailed, kReportEnergyPlusBsdfIdf}) cases.push_back({windows, editor, code});
  for (bool byFileMode : {false, true}) {
    lib.db.Close();
    const std::string before = Read(file.string());
    if (byFileMode) {
      // A file its user may not write: root writes any file, so the library is opened as
      // another user, who may read it only.
      std::filesystem::permissions(lib.dir.path, std::filesystem::perms::all, std::filesystem::perm_options::add);
      std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
      const bool root = ::geteuid() == 0;
      if (root) ASSERT_EQ(::seteuid(65534), 0);
      lib.db.fenrik::dao::DaoDatabase::Open(file.string());
      if (root) ASSERT_EQ(::seteuid(0), 0);
    } else {
      lib.db.fenrik::dao::DaoDatabase::Open(file.string(), false, true);
    }
    ASSERT_FALSE(lib.db.CanUpdate());
    {
      // What a list and an editor hold open: the list's rows and the editor's record.
      CLibraryGrid systems(kLibGlzSys);
      systems.Initialize();
      CLibraryGrid windows(kLibWindow);
      windows.Initialize();
      CF5Set window;
      window.Open();
      ASSERT_TRUE(window.FindIndex(2, 0, false));
      CGlzSysRS system;
      ASSERT_TRUE(system.SelectState(kFlatTriple, 0));
      int n = 0;
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.windows ? "window " : "glazing system ") + (c.editor ? "editor " : "list ") +
                     std::to_string(c.code) + (byFileMode ? " file mode" : " opened read-only"));
        const bool idf = isEnergyPlusIDFReport(c.code);
        const std::string name = "ro" + std::to_string(byFileMode) + "-" + std::to_string(++n);
        const std::string path = (out.path / (name + (idf ? ".idf" : ".txt"))).string();
        const std::string written = idf ? (out.path / (name + "_Bsdf.idf")).string() : path;
        ini.SetInt("FENRIK7", c.windows ? "WinLibReport" : "GlzLibReport", c.code);
        ui.calls.clear();
        const int id = c.windows ? 2 : kFlatTriple;
        {
          IdfExportUser user(QString::fromStdString(path));
          if (c.editor) RunRecordReport(nullptr, c.windows ? kLibWindow : kLibGlzSys, id);
          else RunLibraryReport(nullptr, c.windows ? kLibWindow : kLibGlzSys, {id}, {id});
          for (const QString& box : user.boxes) EXPECT_FALSE(box.startsWith("Error")) << box.toStdString();
        }
        EXPECT_EQ(Messages().find("read-only"), std::string::npos) << Messages();
        const std::string text = Read(written);
        ASSERT_FALSE(text.empty()) << written << "\n" << Messages();
        if (idf) EXPECT_NE(text.find("Matrix:TwoDimension"), std::string::npos);
        else EXPECT_EQ(text.find("Results not current."), std::string::npos);
        EXPECT_FALSE(lib.db.OnScratchCopy());
        EXPECT_FALSE(lib.db.CanUpdate());
      }
      // What the list and the editor hold is still open and reads the file as it is.
      EXPECT_TRUE(window.IsOpen());
      EXPECT_TRUE(system.IsOpen());
      EXPECT_EQ(window.GetID(), 2);
    }
    lib.db.Close();
    EXPECT_TRUE(Read(file.string()) == before) << "the read-only file was written";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    lib.db.fenrik::dao::DaoDatabase::Open(file.string());
  }
}

// A window whose first glazing system is gone cannot be reported: the editor says which one is
// missing and opens no dialog; report type 7 is refused with its message.
TEST_F(ReportViewerTest, WindowReportsThatAreRefused) {
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(2, 0, false));
  ASSERT_EQ(ReportRecords(true, kReportDetailed, {2}, (out.path / "before.txt").string(), false, false), 1);
  ui.calls.clear();
  EXPECT_EQ(MakeWindowReport(w, kReportNfrc, false), -1);
  EXPECT_NE(Messages().find("NFRC report is not yet available."), std::string::npos) << Messages();
  lib.Run("DELETE FROM GlzSys WHERE ID = " + std::to_string(glzsystest::kDouble));
  ui.calls.clear();
  IdfExportUser user(QString::fromStdString((out.path / "never.idf").string()));
  RunRecordReport(nullptr, kLibWindow, 2);
  EXPECT_NE(Messages().find("glazing system id = " + std::to_string(glzsystest::kDouble) + " is missing."),
            std::string::npos)
      << Messages();
  EXPECT_TRUE(user.boxes.isEmpty());
  EXPECT_TRUE(user.offeredName.isEmpty());
}

namespace {

using testing_support::OnNextModal;

int PdfPages(const std::string& pdf) {
  int pages = 0;
  for (std::size_t at = 0; (at = pdf.find("/Type /Page", at)) != std::string::npos; at += 11)
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  return pages;
}

}  // namespace

// The text of one page of a PDF file as pdftotext gives it in drawing order, its form feed taken
// off.
std::string PdfPageText(const std::string& pdf, int page) {
  const std::string out = pdf + ".page.txt";
  const std::string command = "pdftotext -raw -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                              pdf + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) return std::string();
  std::ifstream in(out, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\f' || text.back() == '\n')) text.pop_back();
  return text;
}

std::vector<std::string> NonBlankLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blanks are compared as single blanks: the PDF's text spaces its columns its own way.
    std::string collapsed;
    for (char c : line)
      if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' ')) collapsed += c;
    while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
    if (!collapsed.empty()) lines.push_back(collapsed);
  }
  return lines;
}

// With wrap a name too long for its column goes on on the next line from a word's end: the
// window report's glazing-system row of "Triple flat argon" (15 columns) reads "Triple flat",
// then "argon", never "Triple flat arg" and "on".
TEST_F(ReportViewerTest, WrappedNamesBreakAtWordEnds) {
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(2, 0, false));
  const std::string path = (out.path / "wrapped.txt").string();
  ASSERT_EQ(ReportRecords(true, kReportDetailed, {2}, path, false, true), 1) << Messages() << GetCollectedMessages();
  const std::vector<std::string> lines = NonBlankLines(Read(path));
  bool seen = false;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].find("Triple flat arg") != std::string::npos && lines[i].find("Triple flat argon") == std::string::npos)
        << lines[i];
    if (lines[i].rfind("8 Triple flat ", 0) == 0) {
      seen = true;
      EXPECT_EQ(lines[i + 1], "argon") << lines[i] << " / " << lines[i + 1];
    }
  }
  EXPECT_TRUE(seen);
}

// A printed report goes on its sheets by whole blocks: every page of the report begins a sheet
// with its banner, no line is wrapped (inside a word or at all), and a heading is on the sheet of
// the table under it (the glazing report's temperature table, the window report's tables).
TEST_F(ReportViewerTest, PrintedReportsKeepTheirPagesAndBlocksWhole) {
  CF5Set w;
  w.Open();
  ASSERT_TRUE(w.FindIndex(2, 0, false));
  struct Case {
    std::string report;
    const char* banner;
    std::vector<const char*> headings;  // each on the sheet of the line after it
  };
  const Case cases[] = {
      {Report(true, 2, false, "window.txt"), "Report Page", {"Data for Glazing Systems", "Frame Data"}},
      {Report(false, kFlatTriple, false, "glazing.txt"), "Glazing System Thermal and Optical Properties",
       {"Temperature Distribution (degrees C)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    CRTFDisplay viewer;
    viewer.fileName = QString::fromStdString(c.report);
    ASSERT_TRUE(viewer.Load());
    const std::vector<std::string> reportLines = NonBlankLines(Read(c.report));
    int banners = 0;
    for (const std::string& l : reportLines) banners += l.find(c.banner) != std::string::npos;
    ASSERT_GE(banners, 1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    const std::string pdf = c.report + ".pdf";
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(viewer.PrintTo(printer));
    const int sheets = PdfPages(Read(pdf));
    ASSERT_GE(sheets, banners);
    std::vector<std::string> printed;
    int bannersOnTop = 0;
    for (int sheet = 1; sheet <= sheets; ++sheet) {
      const std::vector<std::string> lines = NonBlankLines(PdfPageText(pdf, sheet));
      EXPECT_FALSE(lines.empty()) << "sheet " << sheet << " is empty";
      if (lines.empty()) continue;
      bannersOnTop += lines.front().find(c.banner) != std::string::npos;
      for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find(c.banner), std::string::npos) << "sheet " << sheet << " has a page banner on its line " << i + 1;
      for (const char* heading : c.headings)
        for (std::size_t i = 0; i < lines.size(); ++i)
          if (lines[i].find(heading) != std::string::npos)
            EXPECT_LT(i + 1, lines.size()) << heading << " ends sheet " << sheet << ", its table is on the next";
      printed.insert(printed.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(bannersOnTop, banners);
    // Line for line the report's text: nothing wrapped, nothing cut.
    EXPECT_EQ(printed, reportLines);
    for (std::size_t i = 0; i < std::min(printed.size(), reportLines.size()); ++i)
      if (printed[i] != reportLines[i]) {
        ADD_FAILURE() << "line " << i + 1 << " printed \"" << printed[i] << "\", reported \"" << reportLines[i] << "\"";
        break;
      }
    if (const char* dir = std::getenv("FENRIK_SCREENSHOT_DIR"))
      for (const std::string& kept : {pdf, c.report})
        QFile::copy(QString::fromStdString(kept), QString(dir) + "/" + QFileInfo(QString::fromStdString(kept)).fileName());
  }
}

// Print in the viewer offers a PDF file named after the record, and the file holds the report's
// pages; a file that cannot be written is said, not passed over.
TEST_F(ReportViewerTest, PrintWritesAPdfNamedAfterTheRecord) {
  const std::string report = Report(false, kFlatTriple, false, "report-1234.tmp");
  const std::string home = out.path.string();
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  CRTFDisplay viewer;
  viewer.fileName = QString::fromStdString(report);
  viewer.documentName = QStringLiteral("Glazing System 8 Triple flat/argon");
  ASSERT_TRUE(viewer.Load());
  viewer.show();
  QPushButton* print = nullptr;
  for (QPushButton* b : viewer.findChildren<QPushButton*>())
    if (b->text() == "Print") print = b;
  ASSERT_NE(print, nullptr);
  bool offered = false;
  QString offeredFile;
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QPrintDialog*>(w);
    if (!dialog) {
      w->close();
      return;
    }
    offered = dialog->testOption(QAbstractPrintDialog::PrintToFile);
    offeredFile = dialog->printer()->outputFileName();
    dialog->accept();
  });
  print->click();
  EXPECT_TRUE(offered);
  const QString expected = QDir(QString::fromStdString(home)).filePath("Glazing System 8 Triple flat_argon.pdf");
  EXPECT_EQ(offeredFile, expected);
  const std::string pdf = Read(expected.toStdString());
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  if (const char* dir = std::getenv("FENRIK_SCREENSHOT_DIR")) QFile::copy(expected, QString(dir) + "/report-print.pdf");
  // The report's text, 66 lines to a page at the most, on as many pages as its length asks.
  const int lines = viewer.view()->document()->blockCount();
  EXPECT_GE(PdfPages(pdf), 1);
  EXPECT_LE(PdfPages(pdf), lines);
  EXPECT_TRUE(ui.CallsOf("MessageBox").empty());
  // Every line of the report fits the printed page's width, none is cut at its edge.
  {
    QPrinter page(QPrinter::HighResolution);
    page.setOutputFileName(QString::fromStdString(home) + "/layout.pdf");
    const std::unique_ptr<QTextDocument> laid = viewer.PrintDocument(page);
    EXPECT_GT(viewer.view()->document()->idealWidth(), 0);
    EXPECT_LE(laid->idealWidth(), page.pageRect(QPrinter::DevicePixel).width());
  }
  // A folder that is not there: nothing printed, and the message says so.
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFileName(QString::fromStdString(home) + "/no such folder/r.pdf");
  EXPECT_FALSE(viewer.PrintTo(printer));
  ASSERT_FALSE(ui.CallsOf("MessageBox").empty());
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("Nothing was printed"), std::string::npos);
  setenv("HOME", savedHome.c_str(), 1);
}
