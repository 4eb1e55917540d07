// The update checker's widgets offscreen: the preferences page, the prompt, the manager, the
// result's way to the main window and the manual check's wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <thread>

#include "TestHttpsServer.h"
#include "UpdaterTestSupport.h"
#include "base/IniFile.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"
#include "mainframe/ui/MainFrame.h"
#include "updater/StoredUpdateValues.h"
#include "updater/UpdateCheck.h"
#include "updater/ui/ManualUpdateCheck.h"
#include "updater/ui/UpdateManagerDialog.h"
#include "updater/ui/UpdatePreferencesPage.h"
#include "updater/ui/UpdatePromptDialog.h"
#include "updater/ui/UpdateResultReceiver.h"

using namespace updater;
using namespace updater_test;

namespace {

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

class UpdaterDialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "updater_dialogs";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
  }
  static void Save(QWidget* w, const char* name) {
#ifdef SCREENSHOT_DIR
    QDir().mkpath(SCREENSHOT_DIR);
    w->grab().save(QString(SCREENSHOT_DIR) + "/" + name + ".png");
#endif
  }
  ScriptedUserInterface ui;
  ScopedUserInterface scope{ui};
};

UpdateList SampleUpdates() {
  UpdateList list;
  ComponentVersionInformation a;
  a.program = "FENRIK";
  a.version = VersionNumber(7, 7, 0);
  a.releaseDate = 1'780'000'000;
  a.downloadURL = "https://downloads.example.org/fenrik/setup-7.7.0.exe";
  a.description = "Faster glazing-system calculations.\nNew <window> reports.";
  ComponentVersionInformation b;
  b.program = "KORV";
  b.version = VersionNumber(7, 10, 0);
  b.beta = true;
  b.releaseDate = 1'790'000'000;
  b.downloadURL = "file:///tmp/korv-installer.sh";
  b.description = "Beta of the glazing database.";
  ComponentVersionInformation c = a;
  c.program = "FENRIK";
  c.version = VersionNumber(7, 6, 5);
  c.nfrc = true;
  c.releaseDate = 1'770'000'000;
  c.description = "NFRC edition.";
  list = {a, b, c};
  return list;
}

}  // namespace

TEST_F(UpdaterDialogsTest, PreferencesPageChoices) {
  ApplicationUpdateSettings().ApplyPreferencesPage({1, 30, 1, true, false, true, true, false});
  UpdatePreferencesPage page;
  // The page's own values before it is loaded.
  EXPECT_TRUE(page.anonymousUpdates);
  EXPECT_FALSE(page.enableGUID);
  page.OnInitDialog();
  EXPECT_TRUE(page.FrequencyButton(1)->isChecked());
  EXPECT_EQ(page.DaysEdit()->text(), "30");
  EXPECT_TRUE(page.BetaBox()->isEnabled());
  EXPECT_TRUE(page.GuidBox()->isChecked());

  // Anonymous clears and disables the cookie box; "Everything" disables the kinds but keeps marks.
  page.AnonymousBox()->click();
  EXPECT_FALSE(page.GuidBox()->isChecked());
  EXPECT_FALSE(page.GuidBox()->isEnabled());
  page.AnonymousBox()->click();
  EXPECT_TRUE(page.GuidBox()->isEnabled());
  page.NotifyButton(0)->click();
  EXPECT_FALSE(page.BetaBox()->isEnabled());
  EXPECT_TRUE(page.BetaBox()->isChecked());
  // Typing into the days box moves the choice to every N days.
  page.FrequencyButton(2)->click();
  QTest::keyClicks(page.DaysEdit(), "5");
  EXPECT_TRUE(page.FrequencyButton(1)->isChecked());

  page.AnonymousBox()->click();
  ASSERT_TRUE(page.UpdateData(true));
  page.OnApply();
  const UpdateSettings& s = ApplicationUpdateSettings();
  EXPECT_EQ(s.GetFrequencyDays(), 305);
  EXPECT_EQ(s.GetNotifyOption(), 0);
  EXPECT_TRUE(s.GetNotifyBeta() && s.GetNotifyNFRC() && s.GetNotifyRelease());
  EXPECT_FALSE(s.GetEnableGUID());
  EXPECT_TRUE(s.GetAnonymousUpdates());

  // Days outside 1 to 365 are refused and the page stays.
  for (const char* days : {"0", "366"}) {
    ui.calls.clear();
    page.DaysEdit()->setText(days);
    EXPECT_FALSE(page.UpdateData(true)) << days;
    ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
    EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Please enter an integer between 1 and 365.");
  }
  ApplicationUpdateSettings().ApplyPreferencesPage({0, 1, 0, true, true, true, true, false});
}

TEST_F(UpdaterDialogsTest, PromptButtonsAndTheReminder) {
  auto info = ProgramAndKorv();
  struct Case {
    const char* name;
    bool tick;
    int button;  // 0 OK, 1 Show Updates, 2 Cancel
    bool reminds, manager;
  };
  const Case cases[] = {{"OK ticked", true, 0, true, false},
                        {"OK not ticked", false, 0, false, false},
                        {"Show Updates ticked", true, 1, true, true},
                        {"Cancel ticked", true, 2, false, false}};
  QWidget parent;
  parent.resize(800, 600);
  parent.show();
  for (const Case& c : cases) {
    int reminded = 0;
    auto* prompt = new UpdatePromptDialog(&parent, SampleUpdates(), true, false, info, SampleGuid(), 14,
                                          [&] { ++reminded; });
    prompt->show();
    EXPECT_EQ(prompt->DontRemindBox()->text(), "Don't remind me for 14 days");
    EXPECT_TRUE(prompt->ShowUpdatesButton()->isDefault());
    if (std::string(c.name) == "Show Updates ticked") Save(prompt, "update_prompt");
    prompt->DontRemindBox()->setChecked(c.tick);
    if (c.button == 0) prompt->OnOK();
    else if (c.button == 1) prompt->OnShowUpdates();
    else prompt->OnCancel();
    EXPECT_EQ(reminded, c.reminds ? 1 : 0) << c.name;
    EXPECT_FALSE(prompt->isVisible()) << c.name;
    const auto managers = parent.findChildren<UpdateManagerDialog*>();
    EXPECT_EQ(managers.size(), c.manager ? 1 : 0) << c.name;
    for (UpdateManagerDialog* m : managers) {
      EXPECT_TRUE(m->isVisible());
      EXPECT_FALSE(m->isModal());
      EXPECT_EQ(m->List()->topLevelItemCount(), 3);
      delete m;
    }
    delete prompt;
  }
}

TEST_F(UpdaterDialogsTest, ManagerListDetailsLinksAndSorting) {
  auto info = ProgramAndKorv();
  UpdateManagerDialog manager(nullptr, SampleUpdates(), true, false, info, SampleGuid());
  manager.show();
  QTreeWidget* list = manager.List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->headerItem()->text(0), "Name");
  EXPECT_EQ(list->headerItem()->text(4), "Date");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "7.10.0");
  EXPECT_EQ(list->topLevelItem(1)->text(2), "X");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "");
  EXPECT_EQ(list->topLevelItem(2)->text(3), "X");
  for (int c = 0; c < 5; ++c)
    EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(list->headerItem()->text(c))) << c;
  EXPECT_EQ(manager.CurrentVersions()->toPlainText().toStdString(), info->components[0].ToString() + info->components[1].ToString());

  // The first row is selected; its details carry the address with the GUID, its host, and the
  // description as text.
  const QString first = manager.Details()->toPlainText();
  EXPECT_TRUE(first.contains("Click to download: https://downloads.example.org/fenrik/setup-7.7.0.exe?GUID="
                             "12345678-1234-5678-9abc-def012345678"))
      << first.toStdString();
  EXPECT_TRUE(first.contains("host downloads.example.org"));
  EXPECT_TRUE(first.contains("Description:\nFaster glazing-system calculations.\nNew <window> reports."));
  EXPECT_TRUE(manager.Details()->toHtml().contains("href=\"https://downloads.example.org/fenrik/setup-7.7.0.exe?GUID="));
  Save(&manager, "update_manager");

  // A file: address is shown but is no link.
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_TRUE(manager.Details()->toPlainText().contains("not a web address, not opened"));
  EXPECT_FALSE(manager.Details()->toHtml().contains("href="));

  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("https", &catcher, "open");
  QDesktopServices::setUrlHandler("file", &catcher, "open");
  EXPECT_TRUE(UpdateManagerDialog::OpenDownloadAddress(QUrl("https://downloads.example.org/x.exe")));
  EXPECT_FALSE(UpdateManagerDialog::OpenDownloadAddress(QUrl("file:///tmp/korv-installer.sh")));
  EXPECT_FALSE(UpdateManagerDialog::OpenDownloadAddress(QUrl("javascript:alert(1)")));
  list->setCurrentItem(list->topLevelItem(0));
  emit manager.Details()->anchorClicked(QUrl(manager.RowUpdate(0)->downloadURL.c_str()));
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(catcher.opened.size(), 2);
  EXPECT_EQ(catcher.opened[0].host(), "downloads.example.org");

  // No row selected: the details are empty.
  list->clearSelection();
  EXPECT_TRUE(manager.Details()->toPlainText().isEmpty());

  // Date twice: the newest first; Name: prefix first, then by character codes.
  manager.OnColumnClick(4);
  EXPECT_EQ(manager.RowUpdate(0)->description, "NFRC edition.");
  manager.OnColumnClick(4);
  EXPECT_EQ(manager.RowUpdate(0)->program, "KORV");
  EXPECT_FALSE(manager.SortAscending());
  manager.OnColumnClick(1);
  EXPECT_EQ(manager.RowUpdate(0)->version, VersionNumber(7, 6, 5));
  EXPECT_EQ(manager.RowUpdate(2)->version, VersionNumber(7, 10, 0));
  manager.OnColumnClick(2);
  EXPECT_TRUE(manager.RowUpdate(0)->beta);
  manager.OnColumnClick(3);
  EXPECT_TRUE(manager.RowUpdate(0)->nfrc);
  ComponentVersionInformation a, b;
  a.program = "FEN";
  b.program = "FENRIK";
  EXPECT_LT(UpdateManagerDialog::CompareRows(a, b, 0), 0);
  b.program = "Fen";
  EXPECT_LT(UpdateManagerDialog::CompareRows(a, b, 0), 0);  // 'E' (69) before 'e' (101)

  // Anonymous: the bare address.
  UpdateManagerDialog anonymous(nullptr, SampleUpdates(), true, true, info, SampleGuid());
  EXPECT_FALSE(anonymous.Details()->toPlainText().contains("GUID"));
  // An empty list: no rows, empty details, the installed versions all the same.
  UpdateManagerDialog empty(nullptr, {}, true, false, info, SampleGuid());
  EXPECT_EQ(empty.List()->topLevelItemCount(), 0);
  EXPECT_TRUE(empty.Details()->toPlainText().isEmpty());
  EXPECT_TRUE(empty.CurrentVersions()->toPlainText().contains("Installed KORV: 7.4.0"));
}

TEST_F(UpdaterDialogsTest, ResultFromTheWorkerReachesTheWindowOrIsDropped) {
  auto mailbox = std::make_shared<UpdateResultMailbox>();
  auto* window = new QWidget;
  std::vector<std::size_t> received;
  std::thread::id thread;
  AttachUpdateResultReceiver(window, mailbox, [&](std::unique_ptr<UpdateResult> r) {
    thread = std::this_thread::get_id();
    received.push_back(*r ? (*r)->size() : 0);
  });
  std::thread worker([&] { mailbox->Post(std::make_unique<UpdateResult>(SampleUpdates())); });
  worker.join();
  EXPECT_TRUE(received.empty());  // queued, not called on the worker
  QCoreApplication::processEvents();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], 3u);
  EXPECT_EQ(thread, std::this_thread::get_id());

  // Posted, then the window goes before the call is delivered: dropped. Later posts too.
  std::thread([&] { mailbox->Post(std::make_unique<UpdateResult>(SampleUpdates())); }).join();
  delete window;
  QCoreApplication::processEvents();
  mailbox->Post(std::make_unique<UpdateResult>(SampleUpdates()));
  QCoreApplication::processEvents();
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(UpdaterDialogsTest, MainFrameShowsThePromptForTheResult) {
  IniFile& store = RunningProgram().m_IniFile;
  store.SetString(kSettingsSection, "DontPromptUpdateInitDate", "2026-01-01");
  store.SetString(kSettingsSection, "DontPromptUpdateDays", "21");
  CMainFrame frame;
  frame.resize(900, 600);
  frame.show();
  frame.OnUpdateResult(std::make_unique<UpdateResult>(std::nullopt));
  frame.OnUpdateResult(std::make_unique<UpdateResult>(UpdateList{}));
  EXPECT_EQ(frame.findChildren<UpdatePromptDialog*>().size(), 0);
  EXPECT_EQ(store.GetString(kSettingsSection, "DontPromptUpdateInitDate", ""), "2026-01-01");
  frame.OnUpdateResult(std::make_unique<UpdateResult>(SampleUpdates()));
  const auto prompts = frame.findChildren<UpdatePromptDialog*>();
  ASSERT_EQ(prompts.size(), 1);
  EXPECT_TRUE(prompts[0]->isVisible());
  EXPECT_FALSE(prompts[0]->isModal());
  EXPECT_EQ(prompts[0]->DontRemindBox()->text(), "Don't remind me for 21 days");
  EXPECT_EQ(store.GetString(kSettingsSection, "DontPromptUpdateInitDate", ""), "-1");
  prompts[0]->DontRemindBox()->setChecked(true);
  prompts[0]->OnOK();
  EXPECT_EQ(store.GetString(kSettingsSection, "DontPromptUpdateInitDate", ""), TodayText());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frame.findChildren<UpdatePromptDialog*>().size(), 0);  // gone once closed
}

TEST_F(UpdaterDialogsTest, ManualCheckTimesOutWhileTheWindowKeepsRunning) {
  TestHttpsServer server;
  DefaultFetchOptions().caFile = server.CaFile();
  server.SetHandler([](const std::string&) {
    Reply r{200, ReplyXml({{"FENRIK", 7, 7, 0}}), {}, true};
    return r;
  });
  StoreServers({server.BaseUrl() + "/software/softwareupdates.xml"});
  QWidget window;
  window.show();
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  std::string written;
  EXPECT_EQ(ManualUpdateCheck(&window, ProgramAndKorv(), Settings({}), [&](const std::string& d) { written = d; },
                              "help@example.org", [] { return 0.5f; }),
            ManualCheckOutcome::TimedOut);
  EXPECT_GT(ticks, 0);  // timers and painting went on during the wait
  ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].title, "VARN Updates Error");
  EXPECT_TRUE(written.empty());
  server.Release();

  // Answered in time: the manager, modal over the window, then the date.
  server.SetHandler([](const std::string&) { return Reply{200, ReplyXml({{"FENRIK", 7, 7, 0}}), {}, false}; });
  QTimer::singleShot(0, [] {});
  bool managerShown = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* m = qobject_cast<UpdateManagerDialog*>(QApplication::activeModalWidget())) {
      managerShown = m->List()->topLevelItemCount() == 1 && m->parentWidget() == &window;
      m->reject();
    }
  });
  closer.start(10);
  EXPECT_EQ(ManualUpdateCheck(&window, ProgramAndKorv(), Settings({}), [&](const std::string& d) { written = d; },
                              "help@example.org", [] { return 30.0f; }),
            ManualCheckOutcome::Updates);
  EXPECT_TRUE(managerShown);
  EXPECT_EQ(written, TodayText());
  DefaultFetchOptions() = FetchOptions{};
}

#include "UpdaterDialogsTest.moc"
