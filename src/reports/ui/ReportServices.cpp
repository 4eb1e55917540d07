#include "reports/ui/ReportServices.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryFile>

#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/LibraryReportService.h"
#include "reports/ui/RTFDisplay.h"
#include "reports/ui/ReportOptions.h"
#include "reports/writers/ReportCommands.h"

namespace {

bool Reportable(int libraryType) { return libraryType == kLibWindow || libraryType == kLibGlzSys; }

// The report types this program writes for the records of a list.
bool Written(bool windows, int code) {
  return code == kReportDetailed || code == kReportEnergyPlusIdf || (windows && code == kReportEnergyPlus);
}

}  // namespace

void RegisterReportServices() { SetLibraryReportCommand(&RunLibraryReport, &Reportable); }

namespace {

void RunReport(QWidget* owner, int libraryType, const std::vector<std::int32_t>& selected,
               const std::vector<std::int32_t>& all, bool singleRecord) {
  if (!Reportable(libraryType)) return;
  const bool windows = libraryType == kLibWindow;
  IniFile& ini = RunningProgram().m_IniFile;
  CReportOptions options(owner);
  options.allRecords = ini.GetInt("FENRIK7", "ReportAllRecords", 1);
  options.wrap = ini.GetInt("FENRIK7", "Wrap", 1);
  options.defaultColumnWidths = ini.GetInt("FENRIK7", "ReportDefaultColumnWidths", 1);
  options.preview = ini.GetInt("FENRIK7", "ReportPreview", 1);
  options.enableTypeCombo = 1;
  options.wrapAllowed = true;
  options.singleRecord = singleRecord;
  if (windows) {
    options.reportType = ini.GetInt("FENRIK7", "WinLibReport", 0);
    if (options.reportType < 0 || options.reportType > 6) options.reportType = 0;
    options.maxTypes = 8;
  } else {
    options.reportType = ini.GetInt("FENRIK7", "GlzLibReport", 1);
    if (options.reportType == 2 || options.reportType == 3 || options.reportType < 0 || options.reportType > 5)
      options.reportType = 0;
    options.glazingSystemMode = true;
  }
  if (options.exec() != QDialog::Accepted) return;
  const int code = options.reportType;
  ini.SetInt("FENRIK7", "Wrap", options.wrap);
  ini.SetInt("FENRIK7", "ReportDefaultColumnWidths", options.defaultColumnWidths);
  ini.SetInt("FENRIK7", "ReportPreview", options.preview);
  if (!singleRecord) ini.SetInt("FENRIK7", "ReportAllRecords", options.allRecords);
  ini.SetInt("FENRIK7", windows ? "WinLibReport" : "GlzLibReport", code);
  if (!Written(windows, code)) {
    ShowMessage("This version does not write the chosen report type; choose Detailed, Energy Plus" +
                std::string(windows ? " or Energy Plus IDF File." : " IDF File."));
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
      const int result = ReportRecords(windows, code, ids, preview.fileName().toStdString(), false, options.wrap != 0);
      save = false;
      if (result > 0) {
        CRTFDisplay viewer(owner);
        viewer.fileName = preview.fileName();
        viewer.exec();
        save = viewer.saveRequested;
      }
    }
  }
  if (save) {
    QString path;
    if (idf) {
      path = QFileDialog::getSaveFileName(owner, QObject::tr("Save IDF file"), windows ? "Window" : "GlzSys",
                                          QObject::tr("IDF file (*.idf)"), nullptr, QFileDialog::DontConfirmOverwrite);
      if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += ".idf";
      const QString base = QString::fromStdString(IdfBasePath(path.toStdString(), code));
      for (const QString& file : {base + "_Spec.idf", base + "_Avg.idf"}) {
        if (path.isEmpty() || !QFileInfo::exists(file)) continue;
        if (QMessageBox::question(owner, QObject::tr("File exists"), file + QObject::tr(" already exists.  Overwrite?"),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
          path.clear();
      }
    } else {
      const QString filter = code == kReportDetailed ? QObject::tr("Text file (*.txt);;Richtext Report (*.rtf)")
                                                     : QObject::tr("Text file (*.txt)");
      path = QFileDialog::getSaveFileName(owner, QObject::tr("Save report"), QString(), filter);
      if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += ".txt";
    }
    if (!path.isEmpty()) {
      const bool rtf = QFileInfo(path).suffix().compare("rtf", Qt::CaseInsensitive) == 0;
      ReportRecords(windows, code, ids, path.toStdString(), rtf, options.wrap != 0);
    }
  }
  ShowCollectedMessages();
}

}  // namespace

void RunLibraryReport(QWidget* owner, int libraryType, const std::vector<std::int32_t>& selected,
                      const std::vector<std::int32_t>& all) {
  RunReport(owner, libraryType, selected, all, false);
}

void RunRecordReport(QWidget* owner, int libraryType, std::int32_t id) {
  RunReport(owner, libraryType, {id}, {id}, true);
}
