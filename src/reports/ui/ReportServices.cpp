#include "reports/ui/ReportServices.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryFile>

#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Utilities.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "base/RunningProgram.h"
#include "base/ui/SaveFileName.h"
#include "base/ui/UiUtilities.h"
#include "database/F5Database.h"
#include "platform/dao/DaoRecordset.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/LibraryGrid.h"
#include "mainframe/ui/LibraryReportService.h"
#include "reports/ListReport.h"
#include "reports/ui/RTFDisplay.h"
#include "reports/ui/ReportOptions.h"
#include "reports/writers/ReportCommands.h"
#include "window/F5Set.h"

namespace {

// Every list has its Library List report; windows and glazing systems their record reports too.
bool Reportable(int libraryType) { return IsShownLibrary(libraryType); }

bool RecordReports(int libraryType) { return libraryType == kLibWindow || libraryType == kLibGlzSys; }

// What a report shows, for its print: "Glazing System 41 Double clear" for one record, the
// first and last IDs for several.
QString ReportDocumentName(bool windows, const std::vector<std::int32_t>& ids) {
  const QString kind = windows ? QStringLiteral("Window") : QStringLiteral("Glazing System");
  if (ids.empty()) return kind;
  if (ids.size() > 1)
    return kind + QStringLiteral("s %1-%2").arg(ids.front()).arg(ids.back());
  QString name;
  try {
    fenrik::dao::DaoRecordset rs(&GetMainDatabase());
    rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT Name FROM ") + (windows ? "Window" : "GlzSys") +
                                             " WHERE ChromicsIndex = 0 AND ID = " + std::to_string(ids.front()));
    if (!rs.IsEOF()) name = QString::fromStdString(rs.GetFieldValue(0).AsString()).trimmed();
  } catch (const std::exception&) {
  }
  return kind + QStringLiteral(" %1").arg(ids.front()) + (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
}

}  // namespace

ListReportTable LibraryListTable(const CLibraryGrid& grid, bool allRecords, bool defaultWidths) {
  ListReportTable table;
  const LibraryTableInfo info = grid.GetCurrentTableInfo();
  // The last two columns (time stamp and status) are never shown.
  const int columns = std::max(grid.GetNumberCols() - 2, 0);
  for (int c = 0; c < columns; ++c) {
    ListReportColumn column;
    column.heading = grid.GetTopHeading(c);
    column.units = grid.GetColumnHeading(c);
    column.pixelWidth = defaultWidths ? (c < info.columnCount ? info.Column(c).width : 60)
                                      : static_cast<int>(grid.GetColWidth(c) / GetScreenScale() + 0.5);
    table.columns.push_back(column);
  }
  std::vector<long> rows;
  if (allRecords) {
    for (long r = 0; r < grid.GetNumberRows(); ++r) rows.push_back(r);
  } else {
    rows = grid.GetSelectedRows();
  }
  for (long r : rows) {
    std::vector<std::string> cells;
    for (int c = 0; c < columns; ++c) cells.push_back(grid.DisplayText(c, r).toStdString());
    table.rows.push_back(std::move(cells));
  }
  return table;
}

void RegisterReportServices() { SetLibraryReportCommand(&RunLibraryReport, &Reportable); }

namespace {

// The Library List report of the list's grid: preview, then the file the user chooses.
void RunListReport(QWidget* owner, const CReportOptions& options) {
  const CLibraryGrid* grid = owner ? owner->findChild<CLibraryGrid*>() : nullptr;
  if (!grid) {
    ShowMessage("This window has no list to report.");
    return;
  }
  const ListReportTable table = LibraryListTable(*grid, options.allRecords != 0, options.defaultColumnWidths != 0);
  if (!options.allRecords && table.rows.empty()) {
    ShowMessage("No record is selected for the report.");
    return;
  }
  ListReportOptions text;
  text.wrap = options.wrap != 0;
  if (options.preview) {
    // A unique temporary file, removed when it goes out of scope.
    QTemporaryFile preview(QDir::tempPath() + QStringLiteral("/report-XXXXXX.tmp"));
    if (!preview.open()) {
      ShowMessage("No temporary file can be made for the preview.");
      return;
    }
    preview.close();
    if (!WriteListReport(preview.fileName().toStdString(), table, text)) {
      ShowMessage("No temporary file can be made for the preview.");
      return;
    }
    CRTFDisplay viewer(owner);
    viewer.fileName = preview.fileName();
    viewer.documentName = QString::fromStdString(grid->GetCurrentTableInfo().displayName) + QStringLiteral(" List");
    viewer.exec();
    if (!viewer.saveRequested) return;
  }
  QString path = GetSaveFileNameWithExtension(owner, QObject::tr("Save report"), QString(),
                                              QObject::tr("Text Files (*.txt);;CSV Files (*.csv)"));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += ".txt";
  text.csv = QFileInfo(path).suffix().compare("csv", Qt::CaseInsensitive) == 0;
  if (!WriteListReport(path.toStdString(), table, text))
    ShowMessage("The report file \"" + path.toStdString() + "\" cannot be written; no report was made.");
}

// The records' reports with a progress window (the record and the count, Cancel between
// records) and the wait cursor.
int WriteRecordReports(QWidget* owner, bool windows, int code, const std::vector<std::int32_t>& ids,
                       const std::string& output, bool rtf, bool wrap, bool preview = false) {
  const QString title = QObject::tr("Writing reports");
  QProgressDialog progress(title, QObject::tr("Cancel"), 0, static_cast<int>(ids.size()), owner);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setMinimumWidth(360);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int result = ReportRecords(windows, code, ids, output, rtf, wrap,
                                   [&](std::int32_t id, std::size_t done, std::size_t total) {
                                     if (progress.wasCanceled()) return false;
                                     progress.setLabelText(title + QStringLiteral("\nID = %1   (%2 of %3)")
                                                                       .arg(id)
                                                                       .arg(done + 1)
                                                                       .arg(total));
                                     progress.setValue(static_cast<int>(done));
                                     return !progress.wasCanceled();
                                   },
                                   preview);
  progress.setValue(static_cast<int>(ids.size()));
  QApplication::restoreOverrideCursor();
  return result;
}

// The IDF file name a save dialog offers: "Window_" or "GlzSys_" and the record's name made
// file-safe for one record, else "Window" or "GlzSys".
std::string DefaultIdfName(bool windows, std::int32_t id) {
  const std::string kind = windows ? "Window" : "GlzSys";
  if (id <= 0) return kind;
  std::string name;
  try {
    if (windows) {
      CF5Set w;
      if (OpenWhere(w, "ID=" + std::to_string(id) + " AND ChromicsIndex=0") && !w.IsEOF()) name = w.m_Name;
    } else {
      CGlzSysRS g;
      if (g.SelectState(id, 0)) name = g.m_Name;
    }
  } catch (const std::exception&) {
    name.clear();
  }
  return name.empty() ? kind : kind + "_" + MakeSafeName(name);
}

// The glazing system of a window's first lite, which the window's reports need: its ID when
// it is missing, else 0.
std::int32_t MissingFirstGlazingSystem(std::int32_t windowID) {
  try {
    CGlzSysListRS row;
    if (!row.SelectEntry(windowID, 0, 0)) return 0;
    CGlzSysRS system;
    return system.SelectState(row.m_GlzSysID, 0) ? 0 : row.m_GlzSysID;
  } catch (const std::exception&) {
    return 0;
  }
}

void RunReport(QWidget* owner, int libraryType, const std::vector<std::int32_t>& selected,
               const std::vector<std::int32_t>& all, bool singleRecord) {
  if (!Reportable(libraryType)) return;
  const bool windows = libraryType == kLibWindow;
  if (singleRecord && windows && !selected.empty()) {
    if (const std::int32_t missing = MissingFirstGlazingSystem(selected.front())) {
      ShowMessage("glazing system id = " + std::to_string(missing) + " is missing.");
      return;
    }
  }
  IniFile& ini = RunningProgram().m_IniFile;
  // The stored choices through the ranged reader: one that cannot be read gives its default.
  CReportOptions options(owner);
  options.allRecords = SettingInt("ReportAllRecords", 1);
  options.wrap = SettingInt("Wrap", 1);
  options.defaultColumnWidths = SettingInt("ReportDefaultColumnWidths", 1);
  options.preview = SettingInt("ReportPreview", 1);
  options.enableTypeCombo = 1;
  options.wrapAllowed = true;
  options.singleRecord = singleRecord;
  if (windows) {
    options.reportType = SettingInt("WinLibReport", 0);
    if (options.reportType < 0 || options.reportType > 6) options.reportType = 0;
    options.maxTypes = 8;
  } else if (libraryType == kLibGlzSys) {
    options.reportType = SettingInt("GlzLibReport", 1);
    if (options.reportType == 2 || options.reportType == 3 || options.reportType < 0 || options.reportType > 5)
      options.reportType = 0;
    options.glazingSystemMode = true;
  } else {
    // Any other list: the Library List report only.
    options.reportType = kReportLibraryList;
    options.enableTypeCombo = 0;
  }
  if (options.exec() != QDialog::Accepted) return;
  const int code = options.reportType;
  ini.SetInt("FENRIK7", "Wrap", options.wrap);
  ini.SetInt("FENRIK7", "ReportDefaultColumnWidths", options.defaultColumnWidths);
  ini.SetInt("FENRIK7", "ReportPreview", options.preview);
  if (!singleRecord) ini.SetInt("FENRIK7", "ReportAllRecords", options.allRecords);
  if (RecordReports(libraryType)) ini.SetInt("FENRIK7", windows ? "WinLibReport" : "GlzLibReport", code);
  if (code == kReportLibraryList) {
    BeginCollectingMessages();
    RunListReport(owner, options);
    ShowCollectedMessages();
    return;
  }
  if (!RecordReports(libraryType)) return;
  if (isComplexFenistrationReport(code) && thePreferences.KELVORStandard == 3) {
    ShowMessage("EN673 thermal model doesn't support Energy Plus BSDF IDF.");
    return;
  }
  const std::vector<std::int32_t>& ids = options.allRecords && !singleRecord ? all : selected;
  if (ids.empty()) {
    ShowMessage("No record is selected for the report.");
    return;
  }
  BeginCollectingMessages();
  const bool idf = isEnergyPlusIDFReport(code);
  bool save = true;
  if (options.preview && !idf) {
    // A unique temporary file, removed when it goes out of scope.
    QTemporaryFile preview(QDir::tempPath() + QStringLiteral("/report-XXXXXX.tmp"));
    if (!preview.open()) {
      LogAndCollectMessage("No temporary file can be made for the preview.");
      save = false;
    } else {
      preview.close();
      WriteRecordReports(owner, windows, code, ids, preview.fileName().toStdString(), false, options.wrap != 0, true);
      save = false;
      // The records that were reported are shown even when others failed (their messages follow).
      if (QFileInfo(preview.fileName()).size() > 0) {
        CRTFDisplay viewer(owner);
        viewer.fileName = preview.fileName();
        viewer.documentName = ReportDocumentName(windows, ids);
        viewer.exec();
        save = viewer.saveRequested;
      }
    }
  }
  if (save) {
    QString path;
    // The files an IDF export writes, for its message.
    QStringList idfFiles;
    if (idf) {
      const bool bsdf = isComplexFenistrationReport(code);
      path = QFileDialog::getSaveFileName(owner, QObject::tr("Save IDF file"),
                                          QString::fromStdString(DefaultIdfName(windows, singleRecord ? ids.front() : 0)) +
                                              (bsdf ? "_Bsdf" : ""),
                                          QObject::tr("IDF file (*.idf)"), nullptr, QFileDialog::DontConfirmOverwrite);
      if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += ".idf";
      const QString base = QString::fromStdString(IdfBasePath(path.toStdString(), code));
      const QStringList files = bsdf ? QStringList{base + "_Bsdf.idf"} : QStringList{base + "_Spec.idf", base + "_Avg.idf"};
      idfFiles = files;
      for (const QString& file : files) {
        if (path.isEmpty() || !QFileInfo::exists(file)) continue;
        if (QMessageBox::question(owner, QObject::tr("File exists"), file + QObject::tr(" already exists.  Overwrite?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
          path.clear();
      }
    } else {
      const QString filter = code == kReportDetailed ? QObject::tr("Text file (*.txt);;Richtext Report (*.rtf)")
                                                     : QObject::tr("Text file (*.txt)");
      path = GetSaveFileNameWithExtension(owner, QObject::tr("Save report"), QString(), filter);
      if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += ".txt";
    }
    if (!path.isEmpty()) {
      const bool rtf = QFileInfo(path).suffix().compare("rtf", Qt::CaseInsensitive) == 0;
      int result = -1;
      try {
        result = WriteRecordReports(owner, windows, code, ids, path.toStdString(), rtf, options.wrap != 0);
      } catch (const std::exception& e) {
        // The editors' IDF export reports a writer that threw as a failed export.
        if (!(idf && singleRecord)) throw;
        AddInfoToDefaultLog(std::string("Error in OnReport: ") + e.what());
      } catch (...) {
        if (!(idf && singleRecord)) throw;
        AddInfoToDefaultLog("Unknown error in OnReport.  Inner catch.  IDFWriterSetup section.");
      }
      if (idf && singleRecord) {
        // The editors' export says its outcome once (the files are whole or not there at all): a
        // failure in one box with its reasons, which say already that no file was written.
        if (result > 0) {
          ShowCollectedMessages();
          QMessageBox::information(owner, QObject::tr("Report"),
                                   QObject::tr("IDF written successfully") + ":\n" + idfFiles.join(QStringLiteral("\n")));
          return;
        }
        QString reasons = QString::fromStdString(GetCollectedMessages()).remove(QLatin1Char('\r')).trimmed();
        ClearCollectedMessages();
        ShowCollectedMessages();  // ends the collecting; nothing is left to show
        if (!reasons.contains(QObject::tr("Failed to write IDF file")))
          reasons = QObject::tr("Failed to write IDF file") + (reasons.isEmpty() ? QString() : ":\n" + reasons);
        QMessageBox::critical(owner, QObject::tr("Error"), reasons);
        return;
      }
    }
  }
  ShowCollectedMessages();
}

}  // namespace

void RunLibraryReport(QWidget* owner, int libraryType, const std::vector<std::int32_t>& selected,
                      const std::vector<std::int32_t>& all) {
  RunReport(owner, libraryType, selected, all, false);
}

// The editors' Report command; a failure anywhere in it is logged and ends the command.
void RunRecordReport(QWidget* owner, int libraryType, std::int32_t id) {
  try {
    RunReport(owner, libraryType, {id}, {id}, true);
  } catch (const std::exception& e) {
    AddInfoToDefaultLog(std::string("Error in OnReport: ") + e.what());
  } catch (...) {
    AddInfoToDefaultLog("Unknown error in OnReport.  Outer catch.");
  }
  // What the report had told before it stopped is still shown, and the collecting ends.
  if (IsCollectingMessages()) ShowCollectedMessages();
}
