/*
 * Connects the editor's lighting and annual-graph commands, and the run queue's callbacks, to the
 * dialogs and calculations behind them. RegisterLumivexServices only hands out functions; the work
 * starts when a command or the queue calls one. The lighting command prepares the engine before
 * its dialog may open. The graphs command reuses the record's angular data file while it still
 * fits the record; otherwise it asks, recalculates under temporarily changed global preferences
 * and reads the file again. Both of its paths end in OpenGraphs.
 */
#include "glzsys_editor/ui/LumivexServices.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/SpectrallyAveragedCsvReader.h"
#include "glzsys_editor/AnnualOpticalData.h"
#include "glzsys_editor/GlzSysEditorCommands.h"
#include "glzsys_editor/LumivexQueue.h"
#include "glzsys_editor/LumivexRunInfo.h"
#include "glzsys_editor/ui/AnnualOpticalGraphsDlg.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "glzsys_editor/ui/LumivexDialogs.h"
#include "mainframe/ui/WaitCursor.h"
#include "platform/dao/DaoException.h"

namespace {

// A file that cannot be imported gives a null pointer instead of an exception, so callers treat it
// like absent data.
std::shared_ptr<AngularData> ReadAngularData(CGlzSysRS& record) {
  WaitCursor wait;
  try {
    return SpectrallyAveragedCsvReader::ImportSpectrallyAveragedCsv(record.GetCsvFileName());
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The basis of the data: the standard one of its type without BSDF files, else the one of its
// first BSDF file.
bool BasisOf(const AngularData& data, AngleBasis& basis) {
  if (data.headerItems.empty()) return basis.LoadStandard(data.basisType);
  bool columns = true;
  // The reader returns 0 for success, hence the comparison.
  return ReadBsdfXmlAngleBasis(data.headerItems.front(), basis, columns) == 0;
}

// Null data ends the command without a message, which also covers a calculation that left no
// readable file.
void OpenGraphs(CGlzSysRS& record, const std::shared_ptr<AngularData>& data, QWidget* parent) {
  AngleBasis basis;
  if (!data) return;
  if (!BasisOf(*data, basis)) {
    // A BSDF file that cannot be read ends the command silently; a missing standard basis is
    // an installation fault worth a word.
    if (data->headerItems.empty())
      ShowMessageText("The angle basis of the angular data of " + record.m_Name + " could not be read.");
    return;
  }
  AnnualOpticalGraphsDlg dlg(record.m_Name, data, basis, 90.0, parent);
  dlg.exec();
}

}  // namespace

void OnLumivex(std::int32_t glzSysID, QWidget* parent) {
  // The stored settings first, else the engine, script and folder that come with FENRIK.
  const std::string problem =
      PrepareLumivexEngine(LumivexSettings::Read(), RunningProgram().m_IniFile.GetFileName());
  // An empty text means the engine is ready; otherwise the text is the reason shown to the user.
  if (!problem.empty()) {
    ShowInformationDialog(problem, "Lumivex Calculation");
    return;
  }
  CLumivexControlDlg dlg(glzSysID, parent);
  dlg.exec();
  if (auto* editor = qobject_cast<CGlzSysEdit*>(parent)) editor->ShowResultPage();
}

void OnAnnualOpticalGraphs(std::int32_t glzSysID, QWidget* parent) {
  auto* editor = qobject_cast<CGlzSysEdit*>(parent);
  // This local record must outlive the whole function, because the record pointer may refer to it
  // until the graphs are closed.
  CGlzSysRS own;
  CGlzSysRS* record = editor ? editor->Set() : nullptr;
  if (!record) {
    try {
      own.m_strFilter = "ID=" + std::to_string(glzSysID) + " AND ChromicsIndex=0";
      own.Open();
      if (own.IsEOF()) return;
    } catch (const fenrik::dao::DaoException&) {
      return;
    }
    record = &own;
  }
  // Out-of-date results skip the file altogether, and even a current record needs data matching
  // both its layers and its results.
  if (!(record->m_Status & kStatusOutOfDate)) {
    std::shared_ptr<AngularData> data = ReadAngularData(*record);
    if (data && AngularDataMatchesLayers(*record, *data) && AngularDataMatchesResults(*record, *data)) {
      OpenGraphs(*record, data, parent);
      return;
    }
  }
  if (AskYesNo("No detailed angular spectrally averaged data is available. Do you want to run detailed "
               "calculations? This may take several seconds.",
               false, false, "F7") != 1)
    return;
  // The whole object is copied, but only the four settings changed below are put back, so other
  // preferences altered during the calculation keep their new values.
  const CPreferences saved = thePreferences;
  thePreferences.WriteCSVOutput = 1;
  thePreferences.MatrixFullOrvantaSolar = true;
  thePreferences.MatrixFullOrvantaVisible = true;
  thePreferences.SpecularMatrixOpticalCalc = true;
  if (editor) {
    editor->OnCalc();
  } else {
    WaitCursor wait;
    record->Calc(true, false);
  }
  // The calculation reports through the file, not a return value, so the data is read again here.
  std::shared_ptr<AngularData> data = ReadAngularData(*record);
  thePreferences.WriteCSVOutput = saved.WriteCSVOutput;
  thePreferences.MatrixFullOrvantaSolar = saved.MatrixFullOrvantaSolar;
  thePreferences.MatrixFullOrvantaVisible = saved.MatrixFullOrvantaVisible;
  thePreferences.SpecularMatrixOpticalCalc = saved.SpecularMatrixOpticalCalc;
  OpenGraphs(*record, data, parent);
}

void RegisterLumivexServices() {
  SetGlzSysEditorCommand(kGlzSysLightingCommand, [](std::int32_t id, QWidget* parent) { OnLumivex(id, parent); });
  SetGlzSysEditorCommand(kGlzSysAnnualGraphsCommand,
                         [](std::int32_t id, QWidget* parent) { OnAnnualOpticalGraphs(id, parent); });
  TheLumivexQueue().m_refresh = [] { RefreshLumivexRunsPages(); };
  // The 10-second timer lives as long as the application; it is made when the queue first
  // starts (the application object exists by then).
  TheLumivexQueue().m_startTimer = [] {
    // The static pointer is shared by all calls, so a second start finds the timer and returns.
    // QPointer turns null when the application deletes the timer, which avoids a dangling pointer.
    static QPointer<QTimer> timer;
    if (timer || !QCoreApplication::instance()) return;
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10000);
    QObject::connect(timer, &QTimer::timeout, [] { TheLumivexQueue().OnTimer(); });
    timer->start();
  };
}
