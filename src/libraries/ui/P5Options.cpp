/*
 * Keeps the page's controls, its members and the running program's settings in step, and opens the
 * PRISMO database those settings point at. Loading copies the settings into the members, and
 * DoDataExchange carries members to controls or back. Changes reach the program by two routes: a
 * browsed path is stored at once, while a radio button click waits for OnApply. Both database
 * routes end in ReopenPrismoDatabase, which reads nothing from the page, so the program's fields
 * have to be set before it is called.
 */
#include "libraries/ui/P5Options.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/UserInterface.h"
#include "base/ui/DataExchange.h"
#include "base/ui/PreferencesSheet.h"
#include "database/F5Database.h"

namespace {

// Built on first use, so an opener can be installed at any point of start-up; an empty function
// means the default opener is used.
std::function<bool()>& Opener() {
  static std::function<bool()> opener;
  return opener;
}

bool OpenChosenPrismoDatabase() {
  CF5Database& db = GetPrismoDatabase();
  // Closing comes before the path is checked, so a false return leaves the former database closed
  // too.
  if (db.IsOpen()) db.Close();
  const std::string path = RunningProgram().GetPrismoDatabasePath();
  std::error_code ec;
  // With the error code an unreachable path counts as missing instead of throwing. This return
  // shows no message; OnApply words that case itself.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  const bool standard = RunningProgram().m_iP5DBChoice == 0;
  try {
    // Only choice 0, the standard database, gets the connect string; a user database is opened
    // with an empty one.
    db.Open(2, path, false, true, standard ? GetPrismoConnectString() : "");
    return true;
  } catch (const std::exception& e) {
    ShowMessageText("The PRISMO database \"" + path + "\" could not be opened: " + e.what());
    return false;
  }
}

// Tells a path never chosen from one whose file is gone: with choice 1 and an empty setting the
// text reads "No optical database is set: no PRISMO user database file is chosen."
std::string NoOpticalDatabaseText() {
  const std::string setting = RunningProgram().ChosenPrismoDatabaseSetting();
  const bool user = RunningProgram().m_iP5DBChoice != 0;
  return std::string("No optical database is set: ") +
         (setting.empty() ? std::string(user ? "no PRISMO user database file is chosen"
                                             : "no PRISMO (KORV) database file is chosen")
                          : "the PRISMO database file " + setting + " is not there") +
         ". Glass optical data can be imported from PRISMO once one is set under File > Preferences > "
         "Optical Data (Browse).";
}

QPushButton* BrowseButton(QWidget* parent, int id) {
  auto* b = new QPushButton(QObject::tr("Browse"), parent);
  SetControlId(b, id);
  // Qt makes push buttons in a dialog auto-default, so without this Enter could open a file
  // dialog.
  b->setAutoDefault(false);
  return b;
}

QLineEdit* PathEdit(QWidget* parent, int id) {
  auto* e = new QLineEdit(parent);
  SetControlId(e, id);
  // Paths change only through the browse handlers, which also update the program's settings.
  e->setReadOnly(true);
  e->setMinimumWidth(320);
  return e;
}

}  // namespace

void SetPrismoDatabaseOpener(std::function<bool()> opener) { Opener() = std::move(opener); }

// An installed opener replaces the default entirely: its false is returned as it is, with no
// second attempt.
bool ReopenPrismoDatabase() { return Opener() ? Opener()() : OpenChosenPrismoDatabase(); }

void RegisterOpticalDataPage() {
  // The position counts from 0, so 3 is the fourth tab.
  RegisterPreferencesPage(3, [](QWidget* parent) { return new CP5Options(parent); });
}

CP5Options::CP5Options(QWidget* parent) : CPropertyPage(QObject::tr("Optical Data"), parent) {
  setWindowTitle(tr("Optical Data"));
  auto* outer = new QVBoxLayout(this);
  auto* dbBox = new QGroupBox(tr("Use the following database for optical data:"), this);
  auto* g = new QGridLayout(dbBox);
  m_standard = new QRadioButton(tr("KORV or KORV Update"), dbBox);
  SetControlId(m_standard, 1265);
  m_user = new QRadioButton(tr("PRISMO User database"), dbBox);
  SetControlId(m_user, 1266);
  // The ids match the values of m_iDBChoice, but DoDataExchange reads the buttons themselves, so
  // changing an id here does not change the stored choice.
  auto* group = new QButtonGroup(this);
  group->addButton(m_standard, 0);
  group->addButton(m_user, 1);
  m_database = PathEdit(dbBox, 1264);
  m_userDatabase = PathEdit(dbBox, 1263);
  QPushButton* browseDb = BrowseButton(dbBox, 1261);
  QPushButton* browseUser = BrowseButton(dbBox, 1262);
  g->addWidget(m_standard, 0, 0, 1, 2);
  g->addWidget(m_database, 1, 0);
  g->addWidget(browseDb, 1, 1);
  g->addWidget(m_user, 2, 0, 1, 2);
  g->addWidget(m_userDatabase, 3, 0);
  g->addWidget(browseUser, 3, 1);
  outer->addWidget(dbBox);

  auto* stdBox = new QGroupBox(tr("Standards File"), this);
  auto* s = new QGridLayout(stdBox);
  m_standards = PathEdit(stdBox, 1267);
  QPushButton* browseStd = BrowseButton(stdBox, 1268);
  s->addWidget(m_standards, 0, 0);
  s->addWidget(browseStd, 0, 1);
  outer->addWidget(stdBox);
  outer->addStretch(1);

  connect(browseDb, &QPushButton::clicked, this, [this] { OnBrowseDatabase(); });
  connect(browseUser, &QPushButton::clicked, this, [this] { OnBrowseUserDatabase(); });
  connect(browseStd, &QPushButton::clicked, this, [this] { OnBrowseStandards(); });
  // The clicked signal comes from the user and not from setChecked, so filling the page does not
  // mark it as modified.
  connect(m_standard, &QRadioButton::clicked, this, [this] { OnChoice(); });
  connect(m_user, &QRadioButton::clicked, this, [this] { OnChoice(); });
}

void CP5Options::LoadFromApplication() {
  CRunningProgram& app = RunningProgram();
  m_strP5Database = app.m_strP5DatabasePath;
  m_strP5UserDatabase = app.m_strP5UserDatabasePath;
  m_iDBChoice = app.m_iP5DBChoice;
  m_strStandardsPath = app.m_strP5StandardsPath;
  UpdateData(false);
}

void CP5Options::DoDataExchange(CDataExchange* pDX) {
  const bool saveAndValidate = pDX->m_bSaveAndValidate;
  // A stored choice such as 5 or -1 would leave both buttons unchecked; it is shown as 0, and the
  // program's own value stays until OnApply or a browse.
  if (!saveAndValidate && (m_iDBChoice < 0 || m_iDBChoice > 1)) m_iDBChoice = 0;
  DDX_TextString(pDX, 1264, m_strP5Database);
  DDX_TextString(pDX, 1263, m_strP5UserDatabase);
  if (saveAndValidate) {
    // Gives -1 when neither button is checked, which OnApply turns into 0.
    m_iDBChoice = m_user->isChecked() ? 1 : m_standard->isChecked() ? 0 : -1;
  } else {
    m_standard->setChecked(m_iDBChoice == 0);
    m_user->setChecked(m_iDBChoice == 1);
  }
  DDX_TextString(pDX, 1267, m_strStandardsPath);
}

void CP5Options::BrowseDatabase(bool user) {
  FileDialogOptions options;
  options.defaultExtension = ".mdb";
  options.filter = "Database (*.mdb) |*.mdb||";
  options.title = user ? "Choose the PRISMO user database for optical data"
                       : "Choose the PRISMO database (KORV or KORV Update) for optical data";
  const auto chosen = GetUserInterface().ChooseOpenFile(options);
  // Cancelling the dialog leaves settings, page and open database as they were.
  if (!chosen) return;
  CRunningProgram& app = RunningProgram();
  (user ? app.m_strP5UserDatabasePath : app.m_strP5DatabasePath) = *chosen;
  (user ? m_strP5UserDatabase : m_strP5Database) = *chosen;
  app.m_IniFile.SetString(kSettingsSection, user ? "P5UserDatabase" : "P5Database", *chosen);
  // Browsing for a file also selects its database, so the radio button follows the path.
  m_iDBChoice = user ? 1 : 0;
  UpdateData(false);
  // Must precede the reopening: the default opener takes the choice from the program, not from the
  // page.
  app.m_iP5DBChoice = m_iDBChoice;
  ReopenPrismoDatabase();
}

void CP5Options::OnBrowseDatabase() { BrowseDatabase(false); }
void CP5Options::OnBrowseUserDatabase() { BrowseDatabase(true); }

void CP5Options::OnBrowseStandards() {
  FileDialogOptions options;
  options.defaultExtension = ".std";
  options.filter = "Standards files (*.std) |*.std||";
  options.title = "Choose the optical standards file";
  const auto chosen = GetUserInterface().ChooseOpenFile(options);
  if (!chosen) return;
  // Takes effect at once, without Apply and without reopening the database.
  RunningProgram().m_strP5StandardsPath = *chosen;
  m_strStandardsPath = *chosen;
  UpdateData(false);
}

void CP5Options::OnChoice() {
  UpdateData(true);
  m_bModified = true;
}

void CP5Options::OnApply() {
  CRunningProgram& app = RunningProgram();
  const int choice = m_iDBChoice < 0 ? 0 : m_iDBChoice;
  // A stored choice the page cannot show reads as the standard database, as on the page.
  const int before = app.m_iP5DBChoice < 0 || app.m_iP5DBChoice > 1 ? 0 : app.m_iP5DBChoice;
  // Compared before the program's value is overwritten. A stored 7 reads as 0, so an untouched
  // page showing 0 counts as unchanged.
  const bool changed = m_bModified || choice != before;
  app.m_iP5DBChoice = choice;
  // A missing database is said, in words, only when this visit changed the choice of it: an OK
  // that changed other pages (the units, say) is not about the optical data. Importing from
  // PRISMO says it where it is needed. One that exists but fails to open was named by its opener.
  if (!ReopenPrismoDatabase() && app.FindPrismoDatabaseFile().empty() && changed)
    ShowMessageText(NoOpticalDatabaseText());
  // Cleared so that a later Apply without a new click does not repeat the message about a missing
  // database.
  m_bModified = false;
}
