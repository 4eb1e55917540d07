/*
 * Runs the main window: a scrolled stack of library views, lists or record editors, with the
 * menus, tool bar and status bar that drive them. Requests to change the view meet in
 * SwitchLibraryView, which creates a view on first use and keeps it. m_libraryType and
 * m_viewModeList say what is shown, m_listMode how a library opens, and m_pendingID holds a list
 * selection for an editor not yet made. CanLeaveActiveView settles unsaved edits before a user's
 * switch or a database change, and ReloadAllViews must follow such a change because the views hold
 * recordsets. OnCreate has to run before a view is shown.
 */
#include "mainframe/ui/MainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <filesystem>

#include "base/RunningProgram.h"
#include "base/LogFile.h"
#include <QTimer>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Units.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "database/F5DaoRecordset.h"
#include "database/F5Database.h"
#include "database/ui/F5DaoRecordView.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/KORVUpdateDlg.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/WaitCursor.h"
#include "mainframe/ui/LibraryList.h"
#include "platform/Version.h"

namespace {

// The views' stack, as large as the view it shows: a wide list shown before does not widen an
// editor shown after it (a plain stack asks for the largest of all its views).
class ShownViewStack : public QStackedWidget {
 public:
  QSize sizeHint() const override {
    const QWidget* shown = currentWidget();
    return shown ? shown->sizeHint() : QStackedWidget::sizeHint();
  }
  // The scroll area does not shrink the stack below this size, so it decides when scroll bars
  // appear, and FitViewOnScreen grows the window by it.
  QSize minimumSizeHint() const override {
    const QWidget* shown = currentWidget();
    // A widget's minimumSizeHint does not include a minimum set with setMinimumSize, so the larger
    // of the two counts in each direction: a hint of 600x300 and a minimum of 500x400 give
    // 600x400.
    return shown ? shown->minimumSizeHint().expandedTo(shown->minimumSize()) : QStackedWidget::minimumSizeHint();
  }
};

// One library's menu entry and tool bar button. type is the key of the view maps and the index
// into m_listMode and m_pendingID; text carries the & that marks the menu's access key.
struct LibraryCommand {
  int type;
  int command;
  const char* text;
  Qt::Key key;
};

const LibraryCommand kLibraryCommands[] = {
    {1, 32771, "&Window", Qt::Key_F2},          {2, 32773, "G&lass", Qt::Key_F3},
    {3, 32774, "G&ap", Qt::Key_F4},             {4, 32772, "&Glazing System", Qt::Key_F5},
    {5, 32777, "&Environmental Conditions", Qt::Key_F6}, {6, 32775, "&Frame", Qt::Key_F7},
    {7, 32776, "&Divider", Qt::Key_F8},         {10, 32877, "Shading &Layer", Qt::Key_F11},
    {11, 32911, "Shade &Material", Qt::Key_F12},
};

// id is both the number stored in the VisualStyle setting and the case OnApplicationLook switches
// on.
struct Look {
  int id;
  const char* text;
};
const Look kLooks[] = {{32900, "Windows 2000"},        {32902, "Office XP"},          {32901, "Windows XP"},
                       {32903, "Office 2003"},         {32904, "Visual Studio 2005"}, {32905, "Visual Studio 2008"},
                       {32906, "Blue Style"},          {32907, "Black Style"},        {32908, "Silver Style"},
                       {32909, "Aqua Style"}};

const char* const kKaldeDefault = "c:\\Program Files\\VARN\\Kalde5\\kalde5.exe";
const char* const kPrismoDefault = "c:\\Program Files\\Prismo5\\prismo5.exe";
constexpr int kRecentFiles = 4;

// weakly_canonical resolves the part of the path that exists and normalises the rest, so a Save As
// target that is not there yet still gets a full path. If that step reports an error, the path
// comes back as given.
std::string FullPath(const std::string& path) {
  std::error_code ec;
  const auto p = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return ec ? path : p.string();
}

// Compares the full paths without regard to case, so Data\A.MDB and data\a.mdb in the same folder
// count as one file.
bool SameFile(const std::string& a, const std::string& b) {
  return QString::fromStdString(FullPath(a)).compare(QString::fromStdString(FullPath(b)), Qt::CaseInsensitive) == 0;
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  // Window and Glazing System open in their detailed views, every other library in its list.
  m_listMode.fill(true);
  m_listMode[0] = m_listMode[1] = m_listMode[4] = false;
  // Zero means that no list selection is waiting. SetListSelection stores an ID here and
  // SwitchLibraryView takes it out again.
  m_pendingID.fill(0);
  SetMainFrameServices(this);
  // The record views delete a record's own row; the rows that belong to it go here.
  SetRecordDeletionHook([](std::uint32_t typeNameId, std::int32_t id) {
    // The hook receives a type-name ID, so the library type is found by comparing it with each
    // library's own. The shading layer library answers to 32857 as well. The hooks capture nothing
    // and so hold no pointer to this frame.
    for (int type : {1, 2, 3, 4, 5, 6, 7, 10, 11})
      if (LibraryNameId(type) == typeNameId || (type == kLibShadingLayer && typeNameId == 32857))
        librecords::DeleteLibraryRecord(GetMainDatabase(), type, id);
  });
  SetRecordDeletionQuestionHook([](std::uint32_t typeNameId, std::int32_t id) {
    for (int type : {1, 2, 3, 4, 5, 6, 7, 10, 11})
      if (LibraryNameId(type) == typeNameId || (type == kLibShadingLayer && typeNameId == 32857))
        return librecords::UsedRecordDeletionQuestion(type, id, librecords::RecordUsers(GetMainDatabase(), type, id));
    // An ID that belongs to none of these libraries gives no question text.
    return std::string();
  });
}

CMainFrame::~CMainFrame() {
  // Clears the pointer only while it still names this frame, so destroying an old frame does not
  // unregister a newer one.
  if (GetMainFrameServices() == this) SetMainFrameServices(nullptr);
}

// The order of the steps matters. CreateToolBar reuses the actions made by CreateMenus,
// OnApplicationLook ends in UpdateCommandStates, which dereferences the view and look actions, and
// SetUnitSystem writes into a pane made by CreateStatusBar.
bool CMainFrame::OnCreate() {
  // This value stays in force when reading the setting throws, and it is then written back as the
  // stored look.
  int look = 32909;
  try {
    look = RunningProgram().m_IniFile.GetInt(kSettingsSection, "VisualStyle", 32909);
  } catch (const std::exception&) {
  }
  GetApplicationServices().SetVisualStyle(look);
  RunningProgram().m_IniFile.SetInt(kSettingsSection, "VisualStyle", look);
  // Created without a parent: setWidget below hands it to the scroll area, which owns it from then
  // on.
  m_stack = new ShownViewStack;
  // The views scroll inside the window rather than growing it past the screen: a view's
  // minimum size does not reach the window.
  auto* scroller = new QScrollArea(this);
  scroller->setObjectName(QStringLiteral("ViewArea"));
  scroller->setFrameShape(QFrame::NoFrame);
  // Lets the stack fill the area when there is room; below the stack's minimum size the area
  // scrolls instead of squeezing the view.
  scroller->setWidgetResizable(true);
  // A click on a view's background must not take the keyboard's focus out of the view (into
  // the area around it), where the view's own keys (F9, Alt-S) no longer reach it.
  scroller->setFocusPolicy(Qt::NoFocus);
  scroller->setWidget(m_stack);
  setCentralWidget(scroller);
  setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  OnApplicationLook(look);
  // Passing the current 0 or 1 changes no units. The call only puts IP or SI into the status pane
  // and returns before it refreshes views.
  SetUnitSystem(theUnitSystem);
  RestoreWindowPlacement();
  return true;
}

namespace {
constexpr const char* kGeometryKey = "MainWindowGeometry";
}  // namespace

// A setting that is missing, cannot be read or is rejected by restoreGeometry leads to the default
// size below.
void CMainFrame::RestoreWindowPlacement() {
  std::string saved;
  try {
    saved = RunningProgram().m_IniFile.GetString(kSettingsSection, kGeometryKey, "");
  } catch (const std::exception&) {
  }
  // Qt's own record of the geometry: it puts a window saved on a screen that is gone back on
  // one that is there.
  if (!saved.empty() && restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(saved)))) return;
  // The default is cut to the usable part of the primary screen: with 1024x728 available, 1100x700
  // becomes 1024x700.
  QSize size(1100, 700);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableGeometry().size());
  resize(size);
}

// saveGeometry returns binary data, so it is stored as base64 text, which RestoreWindowPlacement
// decodes. A failure is only logged, so it does not stop the window from closing.
void CMainFrame::SaveWindowPlacement() {
  try {
    RunningProgram().m_IniFile.SetString(kSettingsSection, kGeometryKey, saveGeometry().toBase64().toStdString());
  } catch (const std::exception& e) {
    AddInfoToDefaultLog(std::string("The window's size and position could not be saved: ") + e.what());
  }
}

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* newAction = file->addAction(tr("&New\tCtrl+N"));
  newAction->setEnabled(false);
  QAction* open = file->addAction(tr("&Open..."));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  // A null path makes OpenDatabase ask for the file.
  connect(open, &QAction::triggered, this, [this] { OpenDatabase(nullptr); });
  QAction* saveAs = file->addAction(tr("Save &As..."));
  connect(saveAs, &QAction::triggered, this, &CMainFrame::OnFileSaveAs);
  AddApplicationCommand(file, tr("&Compact Database"), kCompactDatabaseCommand)
      ->setStatusTip(tr("Compacts database to eliminate unused space"));
  file->addSeparator();
  AddApplicationCommand(file, tr("P&references..."), 32780);
  file->addSeparator();
  m_printAction = file->addAction(tr("&Print..."));
  m_printAction->setShortcut(QKeySequence::Print);
  // Prints the list shown; a detailed view has nothing to print.
  connect(m_printAction, &QAction::triggered, this, [this] {
    if (CLibraryList* list = ActiveListView()) list->OnPrintList();
  });
  file->addSeparator();
  m_recentMenu = file->addMenu(tr("Recent &Files"));
  RefreshRecentFiles();
  file->addSeparator();
  QAction* exit = file->addAction(tr("E&xit"));
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  // Builds a slot that looks up the active view when the command fires, not when the menu is
  // built. With a list shown the cast gives null and the command does nothing.
  const auto forward = [this](void (CF5DaoRecordView::*op)()) {
    return [this, op] {
      if (auto* v = qobject_cast<CF5DaoRecordView*>(ActiveView())) (v->*op)();
    };
  };
  QAction* undo = edit->addAction(tr("&Undo"));
  undo->setShortcut(QKeySequence::Undo);
  connect(undo, &QAction::triggered, this, forward(&CF5DaoRecordView::OnEditUndo));
  edit->addSeparator();
  QAction* cut = edit->addAction(tr("Cu&t"));
  cut->setShortcut(QKeySequence::Cut);
  connect(cut, &QAction::triggered, this, forward(&CF5DaoRecordView::OnEditCut));
  QAction* copy = edit->addAction(tr("&Copy"));
  copy->setShortcut(QKeySequence::Copy);
  connect(copy, &QAction::triggered, this, forward(&CF5DaoRecordView::OnEditCopy));
  QAction* paste = edit->addAction(tr("&Paste"));
  paste->setShortcut(QKeySequence::Paste);
  connect(paste, &QAction::triggered, this, forward(&CF5DaoRecordView::OnEditPaste));
  // This context ties the keys to the menu's own focus instead of the whole window, so Ctrl+C and
  // the others go to the widget being edited in a view.
  for (QAction* a : {undo, cut, copy, paste}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  QMenu* libraries = menuBar()->addMenu(tr("&Libraries"));
  for (const LibraryCommand& c : kLibraryCommands) {
    QAction* a = libraries->addAction(tr(c.text));
    a->setShortcut(QKeySequence(c.key));
    a->setCheckable(true);
    a->setData(c.type);
    // The buttons show the library shown, whether the switch was made, refused or not needed.
    connect(a, &QAction::triggered, this, [this, type = c.type] {
      // -1 asks for no particular record. The click has already toggled the checkable action,
      // which is why the states are set again even after a refused switch.
      SwitchLibraryView(type, -1, true);
      UpdateCommandStates();
    });
    m_libraryActions[c.type] = a;
  }

  QMenu* view = menuBar()->addMenu(tr("&View"));
  m_listAction = view->addAction(tr("&List View"));
  m_listAction->setCheckable(true);
  connect(m_listAction, &QAction::triggered, this, &CMainFrame::OnListView);
  m_detailedAction = view->addAction(tr("&Detailed View"));
  m_detailedAction->setCheckable(true);
  connect(m_detailedAction, &QAction::triggered, this, &CMainFrame::OnDetailedView);
  view->addSeparator();
  QAction* units = view->addAction(tr("Switch Units"));
  connect(units, &QAction::triggered, this, &CMainFrame::OnSwitchUnits);
  QMenu* lookMenu = view->addMenu(tr("Application Look"));
  // An action group is exclusive by default, so one look at a time carries the check mark.
  m_lookGroup = new QActionGroup(this);
  QMenu* office2007 = nullptr;
  for (const Look& l : kLooks) {
    QMenu* into = lookMenu;
    // Looks numbered 32906 and above go into a submenu, made when the first of them comes up;
    // 32905 still lands in the menu itself.
    if (l.id >= 32906) {
      if (!office2007) office2007 = lookMenu->addMenu(tr("Office 2007"));
      into = office2007;
    }
    QAction* a = into->addAction(tr(l.text));
    a->setCheckable(true);
    a->setData(l.id);
    m_lookGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, id = l.id] { OnApplicationLook(id); });
  }

  QMenu* tools = menuBar()->addMenu(tr("&Tools"));
  QAction* kalde = tools->addAction(tr("&Kalde"));
  connect(kalde, &QAction::triggered, this, [this] { LaunchKalde(nullptr); });
  QAction* prismo = tools->addAction(tr("&Prismo"));
  connect(prismo, &QAction::triggered, this, &CMainFrame::LaunchPrismo);
  tools->addSeparator();
  // Brings the glass library in line with the published KORV database (Glass library only).
  m_korvAction = tools->addAction(tr("Update KORV"));
  connect(m_korvAction, &QAction::triggered, this, &CMainFrame::UpdateKorv);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  // F1 opens the documentation installed with the program, as Help > Tutorials does.
  QAction* topics = help->addAction(tr("&Help Topics"));
  topics->setObjectName(QStringLiteral("HelpTopics"));
  topics->setShortcut(QKeySequence(Qt::Key_F1));
  topics->setShortcutContext(Qt::ApplicationShortcut);
  // Runs the same command as Tutorials but is not added through AddApplicationCommand, so
  // UpdateCommandStates does not enable or disable it.
  connect(topics, &QAction::triggered, this, [] { GetApplicationServices().RunCommand(32898); });
  AddApplicationCommand(help, tr("&About F7..."), kAboutCommand);
  AddApplicationCommand(help, tr("Tutorials"), 32898);
  AddApplicationCommand(help, tr("Check for updates"), 32810);
  // The states are worked out again whenever a menu is about to be used, because command handlers
  // and the active view can change in between.
  connect(menuBar(), &QMenuBar::hovered, this, [this] { UpdateCommandStates(); });
  for (QMenu* m : {file, edit, libraries, view, tools, help})
    connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
}

// The ID is kept in the action's data, where UpdateCommandStates reads it to ask HasCommand, so an
// entry without a handler is greyed out.
QAction* CMainFrame::AddApplicationCommand(QMenu* menu, const QString& text, int id) {
  QAction* a = menu->addAction(text);
  a->setData(id);
  connect(a, &QAction::triggered, this, [this, id] {
    GetApplicationServices().RunCommand(id);
    // The compaction closes and reopens the library: every view reads it again.
    if (id == kCompactDatabaseCommand) ReloadAllViews();
  });
  m_applicationCommands.push_back(a);
  return a;
}

// Needs CreateMenus first: the buttons are the menu's own actions, so check marks, enabled states
// and handlers are shared between the two.
void CMainFrame::CreateToolBar() {
  QToolBar* bar = addToolBar(tr("Standard"));
  bar->setObjectName(QStringLiteral("Standard"));
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->setMovable(true);
  for (const LibraryCommand& c : kLibraryCommands) {
    QAction* a = m_libraryActions[c.type];
    QString text = a->text();
    // Removes the access-key mark for the button only, while the menu keeps it: "G&lass" gives the
    // button text "Glass" and the tool tip "Glass (F3)".
    text.remove('&');
    a->setIconText(text);
    a->setToolTip(text + " (" + QKeySequence(c.key).toString() + ")");
    bar->addAction(a);
  }
  bar->addSeparator();
  bar->addAction(m_listAction);
  bar->addAction(m_detailedAction);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  m_modePane = new QLabel(QString::fromStdString(LoadResString(116)), this);
  m_unitsPane = new QLabel(QString::fromStdString(LoadResString(32784)), this);
  bar->addPermanentWidget(m_modePane);
  bar->addPermanentWidget(m_unitsPane);
  for (const char* lock : {"CAP", "NUM", "SCRL"}) {
    auto* l = new QLabel(QString::fromLatin1(lock), this);
    l->setEnabled(false);
    bar->addPermanentWidget(l);
  }
}

QAction* CMainFrame::LibraryAction(int type) const {
  // Uses find because operator[] would add a null action for an unknown type, and
  // UpdateCommandStates dereferences every entry of the map.
  auto it = m_libraryActions.find(type);
  return it == m_libraryActions.end() ? nullptr : it->second;
}

// Brings check marks and enabled states in line with what is shown. setChecked does not emit
// triggered, so the handlers connected to these actions do not run from here.
void CMainFrame::UpdateCommandStates() {
  for (auto& [type, action] : m_libraryActions) action->setChecked(type == m_libraryType);
  const bool detailed = HasDetailedView(m_libraryType);
  m_listAction->setChecked(m_viewModeList);
  m_detailedAction->setChecked(!m_viewModeList);
  m_detailedAction->setEnabled(detailed);
  // Where the library has no detailed view, the disabled button's tool tip and status tip tell the
  // user so.
  m_detailedAction->setToolTip(detailed ? tr("Detailed View") : QString::fromStdString(NoDetailedViewText(m_libraryType)));
  m_detailedAction->setStatusTip(m_detailedAction->toolTip());
  if (m_printAction) m_printAction->setEnabled(ActiveListView() != nullptr);
  if (m_korvAction) m_korvAction->setEnabled(m_libraryType == kLibGlass);
  for (QAction* a : m_applicationCommands) a->setEnabled(GetApplicationServices().HasCommand(a->data().toInt()));
  for (QAction* a : m_lookGroup->actions()) a->setChecked(a->data().toInt() == GetApplicationServices().GetVisualStyle());
}

QWidget* CMainFrame::ActiveView() const { return m_shown; }
CLibraryList* CMainFrame::ActiveListView() const { return qobject_cast<CLibraryList*>(m_shown); }

// Shows the given library in its remembered mode. A recordId above zero names the record to show,
// other values name none. askSave is false when the caller has already settled the edits, so that
// the user is not asked twice.
void CMainFrame::SwitchLibraryView(int type, std::int32_t recordId, bool askSave) {
  // Checked first because type indexes m_listMode and m_pendingID below.
  if (type < 0 || type >= 26 || !IsShownLibrary(type)) return;
  // A library without its detailed view shows its list.
  const bool list = m_listMode[type] || !HasDetailedView(type);
  // Nothing to do when library and mode are already shown; this comes before the save question and
  // does not look at recordId. m_shown is tested too, since before the first switch the type may
  // match with no view there.
  if (type == m_libraryType && m_viewModeList == list && m_shown) return;
  // Asked before m_libraryType and m_viewModeList change, so after a refusal they still describe
  // the view on screen.
  if (askSave && !CanLeaveActiveView()) return;
  QWidget* previous = m_shown;
  m_libraryType = type;
  m_viewModeList = list;
  QWidget* wanted = nullptr;
  // Separates a kept list from a new one: the new one is filled by OnInitialUpdate and then
  // selects the record, the kept one gets library and record through ShowLibrary.
  bool found = false;
  if (list) {
    auto it = m_listViews.find(type);
    if (it != m_listViews.end()) {
      wanted = it->second;
      found = true;
    } else {
      auto* view = new CLibraryList(type, m_stack);
      m_stack->addWidget(view);
      // Views stay in these maps and are reused on later switches; the stack is their parent and
      // deletes them.
      m_listViews[type] = view;
      view->OnInitialUpdate();
      if (recordId > 0) view->Grid()->SelectRecord(recordId);
      wanted = view;
    }
    if (found) static_cast<CLibraryList*>(wanted)->ShowLibrary(type, recordId);
  } else {
    auto it = m_detailedViews.find(type);
    if (it != m_detailedViews.end()) {
      wanted = it->second;
      // A record chosen in the list meanwhile is shown now.
      if (it->second->m_pSet && it->second->m_pSet->m_lCurrentID >= 0) it->second->RestoreCurrentRecord();
    } else {
      CF5DaoRecordView* view = CreateDetailedView(type, m_stack);
      if (!view) {
        UpdateTitle(type);
        return;
      }
      m_stack->addWidget(view);
      m_detailedViews[type] = view;
      view->OnInitialUpdate();
      wanted = view;
    }
  }
  auto* record = qobject_cast<CF5DaoRecordView*>(m_detailedViews.count(type) ? m_detailedViews[type] : nullptr);
  // The ID SetListSelection put aside while this library had no detailed view. It is set back to
  // zero so that a later switch does not return to the old record.
  if (m_pendingID[type] > 0) {
    if (record) {
      record->SetCurrentID(m_pendingID[type]);
      // While the list is shown only the ID is passed on; the record is loaded when the detailed
      // view comes up.
      if (!list) record->RestoreCurrentRecord();
    }
    m_pendingID[type] = 0;
  }
  // Comes after the pending ID and so wins over it: with 12 pending and a recordId of 40, record
  // 40 is shown.
  if (!list && recordId > 0 && record) {
    record->SetCurrentID(recordId);
    record->RestoreCurrentRecord();
  }
  // A click on the view's background gives the view itself the focus, as a click on a field
  // gives it the field: the view's keys then reach it wherever the user clicked in it.
  if (wanted->focusPolicy() == Qt::NoFocus) wanted->setFocusPolicy(Qt::ClickFocus);
  m_stack->setCurrentWidget(wanted);
  // The view area takes the shown view's size.
  m_stack->updateGeometry();
  // Has to be set before UpdateCommandStates, which finds out through m_shown whether there is a
  // list to print.
  m_shown = wanted;
  if (previous && previous != wanted) {
    previous->hide();
    // What the status line said belongs to the view left ("Glass 122 saved.").
    if (statusBar()) statusBar()->clearMessage();
  }
  wanted->show();
  FitViewOnScreen();
  UpdateTitle(type);
  UpdateCommandStates();
}

// Keeps the window in place when Qt gives it a new native window. A maximised or full-screen
// window is left alone, as its position is not the user's choice.
bool CMainFrame::event(QEvent* event) {
  if (event->type() == QEvent::WinIdChange && isVisible() && !isMaximized() && !isFullScreen()) {
    // The geometry still is the one before: the window manager may place the new window
    // elsewhere once it is shown, so it is moved back when that has settled.
    const QPoint kept = pos();
    // The state is tested again when the timer fires, since the window may have been maximised or
    // hidden meanwhile. It runs at once after the pending events and again after 250 ms, in case
    // the window manager moves the window late.
    const auto back = [this, kept] {
      if (isVisible() && !isMaximized() && !isFullScreen() && pos() != kept) move(kept);
    };
    // With this as the context object, the timer does not fire once the frame is destroyed.
    QTimer::singleShot(0, this, back);
    QTimer::singleShot(250, this, back);
  }
  return QMainWindow::event(event);
}

void CMainFrame::FitViewOnScreen() {
  if (!isVisible() || isMaximized() || isFullScreen() || !centralWidget()) return;
  const QScreen* shownOn = screen();
  if (!shownOn) return;
  // The window grows to what the view needs, as far as the screen allows; beyond that the
  // view scrolls.
  const QSize missing = (m_stack->minimumSizeHint() - centralWidget()->size()).expandedTo(QSize(0, 0));
  if (missing.isNull()) return;
  const QSize decoration = frameGeometry().size() - geometry().size();
  // resize sets the size without title bar and borders, so their share is taken off the screen's
  // usable size first.
  const QSize room = shownOn->availableGeometry().size() - decoration;
  // The last step keeps the window from shrinking. At 1000x700 with 300x0 missing and room for
  // 1200x660, the bounded size is 1200x660 and the result 1200x700.
  const QSize wanted = (size() + missing).boundedTo(room).expandedTo(size());
  if (wanted != size()) resize(wanted);
}

void CMainFrame::ShowDetailedView(int type, std::int32_t recordId) {
  if (type < 0 || type >= 26) return;
  // The mode is remembered, so the library opens in its detailed view the next time as well.
  m_listMode[type] = false;
  SwitchLibraryView(type, recordId, true);
}

void CMainFrame::ShowListView(std::int32_t recordId, bool askSave) {
  m_listMode[m_libraryType] = true;
  SwitchLibraryView(m_libraryType, recordId, askSave);
}

// The library's detailed view is asked even while the list is shown, because SetListSelection
// passes the list's selection to it. The result is 0 when there is no such view or it has no
// recordset.
std::int32_t CMainFrame::GetCurrentRecordID() {
  CF5DaoRecordView* view = m_detailedViews.count(m_libraryType) ? m_detailedViews[m_libraryType] : nullptr;
  if (!view) view = qobject_cast<CF5DaoRecordView*>(m_shown);
  if (!view || !view->m_pSet) return 0;
  return view->m_pSet->m_lCurrentID;
}

// Passes the list's selected record to the detailed view, or keeps it in m_pendingID until that
// view is created. Ignored while a detailed view is shown, which has its own current record.
void CMainFrame::SetListSelection(std::int32_t id) {
  if (!m_viewModeList) return;
  auto it = m_detailedViews.find(m_libraryType);
  if (it != m_detailedViews.end())
    it->second->SetCurrentID(id);
  else
    m_pendingID[m_libraryType] = id;
}

// OnMove(0) settles the shown record's edits and returns false when the user must stay. A list, or
// no view at all, has nothing to settle.
bool CMainFrame::CanLeaveActiveView() {
  if (auto* view = qobject_cast<CF5DaoRecordView*>(m_shown)) return view->OnMove(0);
  return true;
}

void CMainFrame::UpdateTitle(int type) {
  // A negative type keeps the library named last, for callers that only need the database name in
  // the title refreshed.
  if (type < 0) type = m_titleType;
  else m_titleType = type;
  const std::string title = "F" + std::to_string(fenrik_version::kMajor) + "." + std::to_string(fenrik_version::kMinor) +
                            " - " + LibraryName(type) + " " + LoadResString(114) + " (" +
                            GetMainDatabase().GetName() + ")";
  setWindowTitle(QString::fromStdString(title));
}

// Call this once the database is open again: it discards the editors' recordsets, and the shown
// view reads its data anew at once.
void CMainFrame::ReloadAllViews() {
  for (auto& [type, view] : m_detailedViews) {
    view->DeleteRecordsets();
    // A view not on screen is only marked here. SetUnitSystem passes over marked views, since
    // their recordsets are gone.
    view->m_bRecreateRecordset = true;
    if (view == m_shown) {
      view->OnGetRecordset();
      view->UpdateData(false);
    }
  }
  for (auto& [type, view] : m_listViews)
    if (view == m_shown) view->ShowLibrary(-1, -1);
    else view->OnUpdate(1);
  UpdateTitle(-1);
}

// Empty entries are skipped, so the positions returned have no gaps even if the stored ones do.
std::vector<std::string> CMainFrame::RecentFiles() {
  QSettings settings;
  std::vector<std::string> files;
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString f = settings.value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
    if (!f.isEmpty()) files.push_back(f.toStdString());
  }
  return files;
}

void CMainFrame::AddRecentFile(const std::string& path) {
  if (path.empty()) return;
  std::vector<std::string> files = RecentFiles();
  // Removing the file before inserting it in front moves it up instead of listing it twice: a, b,
  // c, d with c added becomes c, a, b, d.
  std::erase_if(files, [&](const std::string& f) { return SameFile(f, path); });
  files.insert(files.begin(), FullPath(path));
  // The oldest entries are at the back, so a fifth file pushes out the one used longest ago.
  if (files.size() > kRecentFiles) files.resize(kRecentFiles);
  QSettings settings;
  // Goes through all four keys, not just those filled, so that a list that has become shorter
  // leaves no old entries behind.
  for (int i = 1; i <= kRecentFiles; ++i) {
    const QString key = QStringLiteral("Recent File List/File%1").arg(i);
    if (i <= static_cast<int>(files.size())) settings.setValue(key, QString::fromStdString(files[i - 1]));
    else settings.remove(key);
  }
}

// Rebuilds the submenu from the stored list, so it has to be called after AddRecentFile for a
// change to show.
void CMainFrame::RefreshRecentFiles() {
  if (!m_recentMenu) return;
  m_recentMenu->clear();
  int n = 0;
  for (const std::string& f : RecentFiles()) {
    ++n;
    QAction* a = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(n).arg(QString::fromStdString(f)));
    // Numbers start at kFirstRecentFileCommand for entry 1, so entry 3 gets that number plus 2.
    const int id = kFirstRecentFileCommand + n - 1;
    a->setData(id);
    // The application opens entry n of the list when it handles the command.
    connect(a, &QAction::triggered, this, [this, f, id] {
      if (GetApplicationServices().HasCommand(id)) GetApplicationServices().RunCommand(id);
      else OpenDatabase(f.c_str());
    });
  }
  m_recentMenu->setEnabled(n > 0);
}

void CMainFrame::OpenDatabase(const char* path) {
  std::string chosen;
  if (!path) {
    FileDialogOptions options;
    options.defaultExtension = ".mdb";
    options.filter = "Fenrik7 Database (*.mdb)|";
    const auto answer = GetUserInterface().ChooseOpenFile(options);
    // Dismissing the dialog leaves the open database and the views untouched.
    if (!answer) return;
    chosen = *answer;
  } else {
    chosen = path;
  }
  // Pending edits are settled while the old database is still open, since they belong to its
  // records.
  if (!CanLeaveActiveView()) return;
  ApplicationServices& app = GetApplicationServices();
  // Kept before anything is closed: it goes into the recent files and is the database to return to
  // if the new one fails to open.
  const std::string previous = RunningProgram().m_strMainDatabasePath;
  AddRecentFile(previous);
  app.CloseDatabase();
  app.SetDatabaseOpening(true);
  // Resets the opening flag even when an exception leaves the function.
  struct Clear {
    ApplicationServices& app;
    ~Clear() { app.SetDatabaseOpening(false); }
  } clear{app};
  if (!app.OpenMainDatabase(chosen)) {
    // The previous database stays the main one.
    RunningProgram().m_strMainDatabasePath = previous;
    try {
      GetMainDatabase().Open(1, previous, false, false, "");
    } catch (const std::exception& e) {
      ShowMessageText(std::string("The previous database could not be opened again: ") + e.what());
    }
  }
  // Cleared here, ahead of the guard's destructor, so that the views reload with the flag already
  // off.
  app.SetDatabaseOpening(false);
  ReloadAllViews();
  RefreshRecentFiles();
}

void CMainFrame::OnFileSaveAs() {
  FileDialogOptions options;
  options.defaultExtension = ".mdb";
  options.filter = "FENRIK7 Database (*.mdb) |*.mdb||";
  options.overwritePrompt = true;
  const auto answer = GetUserInterface().ChooseSaveFile(options);
  if (!answer) return;
  const std::string target = FullPath(*answer);
  // Without a recorded main path, the open database's own name tells which file to copy.
  const std::string current = FullPath(RunningProgram().m_strMainDatabasePath.empty()
                                           ? GetMainDatabase().GetName()
                                           : RunningProgram().m_strMainDatabasePath);
  // Saving onto the database itself would copy a file over itself, so it ends here with nothing
  // closed.
  if (SameFile(target, current)) return;
  if (!CanLeaveActiveView()) return;
  WaitCursor wait;
  GetApplicationServices().CloseDatabase();
  // Decides what is opened at the end: the old file if the copy fails, the new one if it succeeds.
  // Either way the views have a database to read again.
  std::string reopen = current;
  if (CopyFileContents(current, target) != 0) {
    ShowMessageText(LoadResString(118) + target);
    if (GetMainDatabase().IsOpen()) GetMainDatabase().Close();
  } else {
    const std::string xml = GetDirectoryPart(current) + "XML";
    std::error_code ec;
    // The error_code form returns false instead of throwing, so a database without this folder is
    // saved on its own.
    if (std::filesystem::is_directory(xml, ec)) CopyDirectory(xml, GetDirectoryPart(target) + "XML");
    AddRecentFile(current);
    RunningProgram().m_strMainDatabasePath = target;
    reopen = target;
  }
  try {
    GetMainDatabase().Open(1, reopen, false, false, "");
  } catch (const std::exception& e) {
    ShowMessageText(std::string("The database could not be opened again: ") + e.what());
  }
  ReloadAllViews();
  RefreshRecentFiles();
}

// Returns false when the program cannot be started, which makes LaunchProgram ask for another
// path. Kalde receives the file as argument and runs in the current folder; Prismo gets no
// argument and runs in its own folder.
bool CMainFrame::StartProgram(const std::string& program, const std::string& file, bool kalde) {
  const QString exe = QString::fromStdString(program);
  const QFileInfo info(exe);
  if (!info.exists() || !info.isExecutable() || info.isDir()) return false;
  QStringList args;
  if (kalde && !file.empty()) args << QString::fromStdString(file);
  const QString folder = kalde ? QDir::currentPath() : info.absolutePath();
  return QProcess::startDetached(exe, args, folder);
}

void CMainFrame::LaunchProgram(bool kalde, const char* file) {
  const char* key = kalde ? "KaldePath" : "PrismoPath";
  std::string program = RunningProgram().m_IniFile.GetString(kSettingsSection, key, kalde ? kKaldeDefault : kPrismoDefault);
  // Writes the default path on first use, so the setting is there even if the program does not
  // start.
  if (!RunningProgram().m_IniFile.HasKey(kSettingsSection, key)) RunningProgram().m_IniFile.SetString(kSettingsSection, key, program);
  // Repeats until a program starts or the user dismisses the dialog. A path the user picks is
  // stored only after it has started, so a wrong choice is not remembered.
  for (;;) {
    if (StartProgram(program, file ? file : "", kalde)) {
      RunningProgram().m_IniFile.SetString(kSettingsSection, key, program);
      return;
    }
    ShowMessageId(kalde ? 219 : 220);
    FileDialogOptions options;
    options.defaultExtension = "";
    // The program with or without ".exe", in any case of its name.
    options.filter = kalde ? "Kalde (kalde* Kalde* KALDE*)|kalde* Kalde* KALDE*|All files (*)|*||"
                           : "Prismo (prismo* Prismo* PRISMO*)|prismo* Prismo* PRISMO*|All files (*)|*||";
    const auto answer = GetUserInterface().ChooseOpenFile(options);
    if (!answer) return;
    program = *answer;
  }
}

void CMainFrame::LaunchKalde(const char* file) { LaunchProgram(true, file); }
void CMainFrame::UpdateKorv() {
  // The library is tested here too, as the menu entry's state is only as recent as the last
  // UpdateCommandStates. Edits are settled before the update changes the glass records.
  if (m_libraryType != kLibGlass || !CanLeaveActiveView()) return;
  if (RunKorvUpdate(this)) ReloadAllViews();
}

void CMainFrame::LaunchPrismo() { LaunchProgram(false, nullptr); }

// A negative system switches to the other one, 0 selects IP and any other value SI: -1 turns 1
// into 0, and 5 gives 1.
void CMainFrame::SetUnitSystem(int system) {
  const int before = theUnitSystem;
  if (system < 0) theUnitSystem = theUnitSystem == 0 ? 1 : 0;
  else theUnitSystem = system == 0 ? 0 : 1;
  if (m_unitsPane) m_unitsPane->setText(theUnitSystem == 0 ? QStringLiteral("IP") : QStringLiteral("SI"));
  if (theUnitSystem == before) return;
  // Every open view shows its values again in the new units, shown or not: no field keeps a
  // text of the other system.
  for (auto& [type, view] : m_listViews) view->OnUpdate(0);
  // Editors marked by ReloadAllViews have no recordset to show values from; they are read later,
  // in the units then in force.
  for (auto& [type, view] : m_detailedViews)
    if (!view->m_bRecreateRecordset) view->UpdateData(false);
}

QString CMainFrame::UnitsPaneText() const { return m_unitsPane ? m_unitsPane->text() : QString(); }
QString CMainFrame::ModePaneText() const { return m_modePane ? m_modePane->text() : QString(); }

void CMainFrame::SetModeText(const std::string& mode) {
  if (m_modePane) m_modePane->setText(QString::fromStdString(LoadResString(117) + mode));
}

void CMainFrame::OnSwitchUnits() {
  // Refilling the fields in the new units would overwrite values typed but not saved, so these are
  // settled first.
  if (!CanLeaveActiveView()) return;
  SetUnitSystem(-1);
}

void CMainFrame::OnApplicationLook(int id) {
  WaitCursor wait;
  // Comes first because UpdateCommandStates, called at the end, takes the checked look from
  // GetVisualStyle.
  GetApplicationServices().SetVisualStyle(id);
  RunningProgram().m_IniFile.SetInt(kSettingsSection, "VisualStyle", id);
  // Each look is a style with its palette.
  QPalette pal = QApplication::style()->standardPalette();
  QString style = QStringLiteral("Fusion");
  // Builds a light palette from three colours. Text is fixed to black and field backgrounds to
  // white, so they do not depend on the tint. The loop leaves out the disabled group, which gets
  // its grey separately.
  const auto tint = [&](QColor window, QColor button, QColor highlight) {
    pal = QPalette(button, window);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      pal.setColor(g, QPalette::Highlight, highlight);
      pal.setColor(g, QPalette::Base, Qt::white);
      pal.setColor(g, QPalette::Text, Qt::black);
      pal.setColor(g, QPalette::WindowText, Qt::black);
      pal.setColor(g, QPalette::ButtonText, Qt::black);
    }
    // Disabled commands must look disabled.
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
  };
  switch (id) {
    case 32900: style = QStringLiteral("Windows"); pal = QPalette(QColor(212, 208, 200)); break;
    case 32906: tint(QColor(214, 228, 246), QColor(196, 218, 243), QColor(51, 153, 255)); break;
    case 32907: tint(QColor(208, 208, 208), QColor(180, 180, 180), QColor(60, 60, 60)); break;
    case 32908: tint(QColor(228, 230, 234), QColor(208, 212, 218), QColor(110, 120, 140)); break;
    case 32909: tint(QColor(222, 236, 248), QColor(200, 225, 245), QColor(30, 120, 200)); break;
    // Reached by 32901 to 32905 and by any number not in the list: they share Fusion with a
    // standard palette.
    default: pal = QApplication::style()->standardPalette(); break;
  }
  // If Qt has no style of this name, the present style stays and only the palette changes.
  if (QStyleFactory::keys().contains(style, Qt::CaseInsensitive)) QApplication::setStyle(QStyleFactory::create(style));
  QApplication::setPalette(pal);
  QSettings().setValue(QStringLiteral("Settings/ApplicationLook"), id);
  update();
  if (m_lookGroup) UpdateCommandStates();
}

void CMainFrame::OnListView() {
  if (auto* view = qobject_cast<CF5DaoRecordView*>(m_shown)) {
    if (!view->OnMove(0)) {
      // The click has already flipped the check mark, so a refused change must set it back to the
      // view still shown.
      UpdateCommandStates();
      return;
    }
    // The list opens on the record just edited. askSave is false because OnMove has settled the
    // edits above.
    ShowListView(view->m_pSet ? view->m_pSet->GetID() : -1, false);
  }
  UpdateCommandStates();
}

void CMainFrame::OnDetailedView() {
  if (!HasDetailedView(m_libraryType)) {
    UpdateCommandStates();
    return;
  }
  // m_listMode is the mode to open in, m_viewModeList the mode on screen. The latter stays true
  // until SwitchLibraryView runs, which is why SetListSelection still accepts the ID below.
  m_listMode[m_libraryType] = false;
  // From the list, the detailed view shows the record selected there, as the list's own
  // Detailed View button does.
  if (CLibraryList* list = ActiveListView(); list && list->Grid()->GetNumberRows() > 0)
    SetListSelection(list->Grid()->GetCurrentID());
  SwitchLibraryView(m_libraryType, -1, true);
  UpdateCommandStates();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Pending edits of the shown record are saved or dropped first; Cancel keeps the window.
  if (!CanLeaveActiveView()) {
    event->ignore();
    return;
  }
  // Runs only once the window is sure to close, and before the database is closed.
  SaveWindowPlacement();
  GetApplicationServices().CloseDatabase();
  QMainWindow::closeEvent(event);
}
