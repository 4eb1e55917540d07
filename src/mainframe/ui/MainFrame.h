#pragma once
// CMainFrame: the main window. It shows one view at a time, the list or the detailed view of
// one library, switches between libraries (F2 to F12) and between the two kinds of view, keeps
// the title, opens another main database or saves a copy under a new name, starts KALDE and
// PRISMO, switches between SI and IP units and applies the application look.
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mainframe/MainFrameServices.h"
#include "updater/UpdateRequest.h"

class CLibraryList;
class CF5DaoRecordView;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStackedWidget;

class CMainFrame : public QMainWindow, public MainFrameServices {
  Q_OBJECT
 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Creation: the look, the menus, the toolbar and the status bar.
  bool OnCreate();

  // ---- MainFrameServices ---------------------------------------------------------------------
  void SetListSelection(std::int32_t id) override;
  void RunDetailedViewCommand() override { OnDetailedView(); }
  void ShowListView(std::int32_t recordId, bool askSave) override;
  void ShowDetailedView(int type, std::int32_t recordId) override;
  int GetCurrentLibraryType() const override { return m_libraryType; }

  void SwitchLibraryView(int type, std::int32_t recordId, bool askSave);
  std::int32_t GetCurrentRecordID();
  bool CanLeaveActiveView();
  void UpdateTitle(int type);
  void ReloadAllViews();
  // A null path asks with a file chooser.
  void OpenDatabase(const char* path);
  void OnFileSaveAs();
  void LaunchKalde(const char* file);
  void LaunchPrismo();
  // The KORV update of the glass library (shown only while the Glass library is active); the
  // views are read again when it changed the library.
  void UpdateKorv();
  // Negative toggles; else 0 IP, 1 SI.
  void SetUnitSystem(int system);
  void SetModeText(const std::string& mode) override;
  void OnSwitchUnits();
  void OnApplicationLook(int id);
  void OnListView();
  void OnDetailedView();
  // The start-up update check's result (owned): when it holds updates, the modeless update
  // prompt over the frame.
  void OnUpdateResult(std::unique_ptr<updater::UpdateResult> result);

  // The view shown now (a CLibraryList or a CF5DaoRecordView).
  QWidget* ActiveView() const;
  CLibraryList* ActiveListView() const;
  bool IsListMode(int type) const { return type >= 0 && type < 26 && m_listMode[type]; }
  bool ViewModeIsList() const { return m_viewModeList; }
  QString UnitsPaneText() const;
  QString ModePaneText() const;
  QAction* LibraryAction(int type) const;
  QAction* DetailedViewAction() const { return m_detailedAction; }
  QAction* PrintAction() const { return m_printAction; }
  QAction* KorvAction() const { return m_korvAction; }
  // The recent database files, newest first (at most 4).
  static std::vector<std::string> RecentFiles();
  static void AddRecentFile(const std::string& path);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A shown window whose native window is made anew (the first 3-D view asks for another kind
  // of surface) is put back where it stood.
  bool event(QEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolBar();
  // A menu command handled by the application object (ApplicationServices::RunCommand).
  QAction* AddApplicationCommand(QMenu* menu, const QString& text, int id);
  void CreateStatusBar();
  void UpdateCommandStates();
  // The window's size and position: restored from the settings (key MainWindowGeometry), or
  // the default size within the screen; saved when the window closes.
  void RestoreWindowPlacement();
  void SaveWindowPlacement();
  // Grows the window to the shown view's minimum size, within the screen.
  void FitViewOnScreen();
  void RefreshRecentFiles();
  bool StartProgram(const std::string& program, const std::string& file, bool kalde);
  void LaunchProgram(bool kalde, const char* file);

  int m_libraryType = 1;
  int m_titleType = 1;
  std::array<bool, 26> m_listMode{};
  std::array<std::int32_t, 26> m_pendingID{};
  bool m_viewModeList = false;

  QStackedWidget* m_stack = nullptr;
  std::map<int, CLibraryList*> m_listViews;
  std::map<int, CF5DaoRecordView*> m_detailedViews;
  QWidget* m_shown = nullptr;

  std::map<int, QAction*> m_libraryActions;
  QAction* m_listAction = nullptr;
  QAction* m_detailedAction = nullptr;
  QAction* m_printAction = nullptr;
  QAction* m_korvAction = nullptr;
  QActionGroup* m_lookGroup = nullptr;
  QMenu* m_recentMenu = nullptr;
  std::vector<QAction*> m_applicationCommands;
  QLabel* m_modePane = nullptr;
  QLabel* m_unitsPane = nullptr;
  bool m_closing = false;
};
