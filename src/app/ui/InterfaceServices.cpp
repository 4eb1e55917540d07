#include "app/ui/InterfaceServices.h"

#include <QApplication>
#include <stdexcept>

#include "app/F5App.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/ShadeListRS.h"
#include "glzsys_editor/GlzSysEditorCommands.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "glzsys_editor/ui/LumivexServices.h"
#include "kalde/ui/FixPointsDlg.h"
#include "libraries/ui/LibraryEditors.h"
#include "libraries/ui/P5Options.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/LibraryGrid.h"
#include "reports/ui/ReportServices.h"
#include "shading/FrittedGlassRS.h"
#include "shading/PerforatedScreenRS.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingMaterialRS.h"
#include "shading/VenetianBlindRS.h"
#include "shading/WovenShadeRS.h"
#include "shading/ui/ShadingLayerEdit.h"
#include "updater/ui/UpdaterServices.h"
#include "window/F5Set.h"
#include "window/WindowDeflectionResultsRS.h"
#include "window/ui/WindowEdit.h"

namespace {

// The main window's view of the application object.
class ApplicationServicesOfTheApp : public ApplicationServices {
 public:
  void CloseDatabase() override { theApp.CloseDatabase(); }
  bool OpenMainDatabase(const std::string& path) override {
    theApp.m_strMainDatabasePath = path;
    return theApp.DBOpen(1, theApp.m_F5Database, theApp.m_strMainDatabasePath, "", "", "", false);
  }
  bool IsDatabaseOpening() const override { return theApp.m_iDatabaseOpening != 0; }
  void SetDatabaseOpening(bool opening) override { theApp.m_iDatabaseOpening = opening ? 1 : 0; }
  int GetVisualStyle() const override { return theApp.m_iVisualStyle; }
  void SetVisualStyle(int look) override { theApp.m_iVisualStyle = look; }
  std::string GetTitle() const override { return theApp.m_strTitle; }
  bool HasCommand(int id) const override {
    return id == 32780 || id == 32898 || id == 32810 || id == kCompactDatabaseCommand || id == kAboutCommand ||
           (id >= kFirstRecentFileCommand && id <= kLastRecentFileCommand);
  }
  void RunCommand(int id) override {
    if (id >= kFirstRecentFileCommand && id <= kLastRecentFileCommand) {
      // An entry the list no longer holds is reported; nothing is opened.
      try {
        theApp.OpenDocumentFile(theApp.GetRecentFile(id - kFirstRecentFileCommand + 1));
      } catch (const std::invalid_argument& e) {
        ShowMessageText(e.what());
      }
    } else if (id == kAboutCommand) theApp.OnAppAbout();
    else if (id == 32780) theApp.OnPreferences();
    else if (id == kCompactDatabaseCommand) theApp.OnCompactDatabase();
    else if (id == 32898) theApp.OnTutorials();
    else if (id == 32810) theApp.OnCheckForUpdates();
  }
};

}  // namespace

void RegisterApplicationServices() {
  static ApplicationServicesOfTheApp services;
  SetApplicationServices(&services);
  // The Optical Data page reopens the PRISMO database the way the application opens it (with
  // its fallback to the default file and its file chooser).
  SetPrismoDatabaseOpener([] { return theApp.OpenPrismoDatabase(); });
}

// The library grid's recordset factory for the tables of the subsystems above the lists.
void RegisterRecordsetMakers() {
  auto maker = [](int code, auto make) { CLibraryGrid::SetRecordsetMaker(code, make); };
  using fenrik::dao::DaoDatabase;
  using Made = std::unique_ptr<CF5DaoRecordset>;
  maker(1, [](DaoDatabase* db) -> Made { return std::make_unique<CF5Set>(db); });
  maker(4, [](DaoDatabase* db) -> Made { return std::make_unique<CGlzSysRS>(db); });
  maker(10, [](DaoDatabase* db) -> Made { return std::make_unique<CShadingLayerRS>(db); });
  maker(11, [](DaoDatabase* db) -> Made { return std::make_unique<CShadingMaterialRS>(db); });
  maker(13, [](DaoDatabase* db) -> Made { return std::make_unique<CGlzSysListRS>(db); });
  maker(14, [](DaoDatabase* db) -> Made { return std::make_unique<CGlassListRS>(db); });
  maker(18, [](DaoDatabase* db) -> Made { return std::make_unique<CShadeListRS>(db); });
  maker(22, [](DaoDatabase* db) -> Made { return std::make_unique<CVenetianBlindRS>(db); });
  maker(23, [](DaoDatabase* db) -> Made { return std::make_unique<CWovenShadeRS>(db); });
  maker(24, [](DaoDatabase* db) -> Made { return std::make_unique<CFrittedGlassRS>(db); });
  maker(25, [](DaoDatabase* db) -> Made { return std::make_unique<CPerforatedScreenRS>(db); });
  maker(34, [](DaoDatabase* db) -> Made { return std::make_unique<CWindowDeflectionResultsRS>(db); });
}

void RegisterInterfaceServices() {
  RegisterRecordsetMakers();
  RegisterKaldeDialogs();
  RegisterLibraryEditors();
  RegisterShadingEditors();
  RegisterReportServices();
  updater::RegisterUpdaterServices();
  RegisterGlzSysEditorViews();
  RegisterLumivexServices();
  RegisterWindowEditors();
  // The editor's Report button: the report options (Detailed and the IDF exports) for the shown
  // system, then its preview or file.
  SetGlzSysEditorCommand(kGlzSysReportCommand, [](std::int32_t id, QWidget* parent) {
    // The editor remembers its own last report type (GlzSysReport: 1 Detailed, 4 or 5 the IDF
    // files, anything else read as 1) beside the Glazing System list's (GlzLibReport).
    IniFile& ini = RunningProgram().m_IniFile;
    const int listType = ini.GetInt("FENRIK7", "GlzLibReport", 1);
    int editorType = ini.GetInt("FENRIK7", "GlzSysReport", 1);
    if (editorType != 4 && editorType != 5) editorType = 1;
    ini.SetInt("FENRIK7", "GlzLibReport", editorType);
    RunRecordReport(parent, kLibGlzSys, id);
    ini.SetInt("FENRIK7", "GlzSysReport", ini.GetInt("FENRIK7", "GlzLibReport", editorType));
    ini.SetInt("FENRIK7", "GlzLibReport", listType);
  });
  // The window editor's Report button: the same options for the shown window.
  CWindowEdit::SetReportCommand([](CF5Set& window, int) {
    RunRecordReport(QApplication::activeWindow(), kLibWindow, window.GetID());
  });
  RegisterApplicationServices();
}
