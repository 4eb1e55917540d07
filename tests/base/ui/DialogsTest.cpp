// The Qt dialogs of the application core, driven offscreen by scripted clicks and timers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <functional>

#include "base/MessageRoutines.h"
#include "base/ProgressDlg.h"
#include "base/ScriptedUserInterface.h"
#include "base/ui/InformationDlg.h"
#include "base/ui/MessageLogDlg.h"
#include "base/ui/OKDlg.h"
#include "base/ui/ProgressWindow.h"
#include "base/ui/QtUserInterface.h"
#include "base/ui/TimedMessageBox.h"
#include "base/ui/YesNo2Dlg.h"
#include "base/ui/YesNoDlg.h"
#include "../../app/startup/TestFolders.h"
#include "../../support/NextModal.h"

namespace {
// Runs each dialog's real modal loop on the offscreen platform and answers it from code. Because
// exec blocks, a test first queues an action with WhenShown, OnNextModal or a timer; the action
// runs inside the loop, inspects the dialog and presses a button, and the test then checks the
// result. Some tests skip exec and call OnInitDialog or a handler directly. Tests that go through
// the free message functions or the file choosers install a QtUserInterface or a scripted one for
// their scope. These three variables have static lifetime because QApplication keeps references to
// its arguments.
int argc = 1;
char name[] = "dialogs";
char* argv[] = {name, nullptr};

// The QApplication is made once and shared, since a process can hold only one. The temporary
// folder is a member, so each test gets its own and PointFoldersAt is called anew for it.
class DialogsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Offscreen unless the test's environment chose a platform.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override { testing_support::PointFoldersAt(root.path()); }
  // Runs action as soon as the modal loop of the next dialog has started.
  static void WhenShown(std::function<void()> action) { QTimer::singleShot(0, action); }
  testing_support::TempFolder root;
};

// Null when no modal dialog is open; qobject_cast passes that null on, so callers test only the
// result of the cast.
QWidget* ActiveModal() { return QApplication::activeModalWidget(); }
}  // namespace

TEST_F(DialogsTest, MessageBoxCheckBoxCountsOnlyWithOK) {
  struct Case {
    bool offered;
    bool tick;
    bool pressOK;
    int dontShowAgain;
  };
  // The last row is the telling one: the box is ticked, but the dialog is rejected, so the tick is
  // dropped.
  for (const Case c : {Case{false, false, true, 0}, {true, true, true, 1}, {true, true, false, 0}}) {
    COKDlg dlg;
    dlg.text = "Message";
    // This field works both ways: 1 going in offers the check box, which still starts unticked,
    // and after exec it holds the answer.
    dlg.dontShowAgain = c.offered ? 1 : 0;
    WhenShown([&] {
      EXPECT_EQ(dlg.checkBox()->isVisible(), c.offered);
      EXPECT_FALSE(dlg.checkBox()->isChecked());
      if (c.tick) dlg.checkBox()->setChecked(true);
      if (c.pressOK) {
        dlg.okButton()->click();
      } else {
        dlg.reject();  // Escape or the close box
      }
    });
    dlg.exec();
    EXPECT_EQ(dlg.dontShowAgain, c.dontShowAgain);
    EXPECT_EQ(dlg.label()->text(), "Message");
  }
}

// A message box with a short text is still as wide as its title needs, so that the title bar
// shows the whole title (the update error box's "VARN Updates Error" was cut).
TEST_F(DialogsTest, AShortMessageLeavesItsTitleWhole) {
  for (const char* title : {"VARN Updates Error", "A much longer title of a message box than any text in it"}) {
    COKDlg dlg;
    dlg.text = "No.";
    const QString t = QString::fromLatin1(title);
    // The dialog takes a pointer to the title, so t has to outlive exec.
    dlg.title = &t;
    int width = 0;
    WhenShown([&] {
      // Taken while the dialog is on screen, at the size the user would see.
      width = dlg.width();
      dlg.okButton()->click();
    });
    dlg.exec();
    EXPECT_EQ(dlg.windowTitle(), t);
    // Measured in the font Qt uses for title bars, which can differ from the dialog's own. The
    // extra 100 pixels leave room for what else a title bar holds.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_GE(width, metrics.horizontalAdvance(t) + 100) << title;
  }
}

TEST_F(DialogsTest, QuestionBoxButtonsAndShortQuestionHeight) {
  struct Case {
    bool cancel;
    bool yesToAll;
    int button;  // 1 yes, 3 no, 4 yes to all, 2 cancel
  };
  // Each row presses a button that the row makes visible, and exec must return that button's code.
  // Cancel gives 2, not the 0 of QDialog::Rejected.
  for (const Case c : {Case{true, true, 4}, {false, false, 3}, {true, false, 2}, {false, false, 1}}) {
    CYesNoDlg dlg;
    dlg.text = "Short question?";
    dlg.showCancel = c.cancel;
    dlg.allowYesToAll = c.yesToAll;
    WhenShown([&] {
      EXPECT_EQ(dlg.cancelButton()->isVisible(), c.cancel);
      EXPECT_EQ(dlg.yesToAllButton()->isVisible(), c.yesToAll);
      QPushButton* b = c.button == 1   ? dlg.yesButton()
                       : c.button == 3 ? dlg.noButton()
                       : c.button == 4 ? dlg.yesToAllButton()
                                       : dlg.cancelButton();
      b->click();
    });
    EXPECT_EQ(dlg.exec(), c.button);
  }
  // Fewer than 100 characters: 80 % of the full height; 100 characters keep it.
  for (int length : {99, 100}) {
    CYesNoDlg dlg;
    dlg.text = QString(length, 'q');
    // Called without exec, as the height is already set by this step.
    dlg.OnInitDialog();
    const int expected = length < 100 ? static_cast<int>(0.8 * dlg.fullHeight()) : dlg.fullHeight();
    // The product is cut to a whole number: a full height of 201 would give 160.8 and so 160. The
    // tolerance of 1 accepts either rounding.
    EXPECT_NEAR(dlg.height(), expected, 1) << length;
  }
}

TEST_F(DialogsTest, YesToAllThroughTheQtInterfaceIsRemembered) {
  QtUserInterface qt;
  ScopedUserInterface installed(qt);
  // The remembered answer outlives a single question, so it is cleared here and again at the end,
  // to keep other tests from inheriting it.
  ResetYesToAll();
  WhenShown([] {
    auto* dlg = qobject_cast<CYesNoDlg*>(ActiveModal());
    ASSERT_NE(dlg, nullptr);
    dlg->yesToAllButton()->click();
  });
  EXPECT_EQ(AskYesNo("Overwrite record 1?", true, true), 1);
  // No click is queued for this call, so a second dialog would leave the test waiting instead of
  // returning 1.
  EXPECT_EQ(AskYesNo("Overwrite record 2?", true, true), 1);  // no dialog this time
  ResetYesToAll();
}

TEST_F(DialogsTest, AMessageFromAWorkerThreadIsShownOnTheInterfaceThread) {
  QtUserInterface qt;
  ScopedUserInterface installed(qt);
  std::atomic<bool> done{false};
  std::atomic<bool> result{false};
  QThread* shownOn = nullptr;
  QTimer closer;
  // A repeating timer is needed because the moment at which the worker's dialog appears is
  // unknown; a single shot could fire before it exists. The timer belongs to this thread, so the
  // lambda runs here and shownOn needs no lock.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* dlg = qobject_cast<COKDlg*>(ActiveModal())) {
      shownOn = dlg->thread();
      dlg->checkBox()->setChecked(true);
      dlg->okButton()->click();
    }
  });
  closer.start(10);
  // The worker blocks in ShowMessage until the dialog closes, while the loop below keeps this
  // thread handling events; joining straight away would leave nobody to show the dialog. done is
  // set after result, so the loop cannot end before the answer is stored.
  std::thread worker([&] {
    result = ShowMessage("from a worker", nullptr, true);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  worker.join();
  // True because the check box was ticked and OK pressed.
  EXPECT_TRUE(result);
  EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
}

TEST_F(DialogsTest, OkCancelBoxAnswersTrueOnlyForOK) {
  QtUserInterface qt;
  ScopedUserInterface installed(qt);
  for (const QMessageBox::StandardButton press : {QMessageBox::Ok, QMessageBox::Cancel}) {
    WhenShown([&] {
      auto* box = qobject_cast<QMessageBox*>(ActiveModal());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), "INI File");
      ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
      ASSERT_NE(box->button(QMessageBox::Cancel), nullptr);
      // Pictures are written only when this variable names a folder; the checks do not depend on
      // it.
      if (const char* shot = std::getenv("FENRIK_SCREENSHOT_DIR"))
        box->grab().save(QString(shot) + "/okcancel.png");
      box->button(press)->click();
    });
    EXPECT_EQ(ShowMessageOkCancel("Error with system registry.\nContact VARN.", "INI File"),
              press == QMessageBox::Ok);
  }
}

// Unlike COKDlg, which drops the tick when it is rejected, this box keeps it when No is pressed.
TEST_F(DialogsTest, DontAskAgainBoxCountsWithEitherButton) {
  CYesNo2Dlg dlg;
  dlg.text = "Run it?";
  WhenShown([&] {
    dlg.checkBox()->click();
    dlg.noButton()->click();
  });
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_EQ(dlg.dontAskAgain, 1);
}

TEST_F(DialogsTest, TimedBoxCountsDownAndPressesItsTimeoutButton) {
  // The second argument picks the button that a timeout presses: false gives Cancel and code 2,
  // true gives OK and code 1.
  TimedMessageBox box("Run the optical calculation?", false, 10);
  QStringList captions;
  WhenShown([&] {
    // All ten ticks run within one event, so the box's own timer cannot slip in between. Each
    // caption is read before its tick, so they run from 10 down to 1, and the tenth tick ends the
    // box.
    for (int i = 0; i < 10; ++i) {
      captions << box.cancelButton()->text();
      box.Tick();
    }
  });
  EXPECT_EQ(box.exec(), 2);
  ASSERT_EQ(captions.size(), 10);
  EXPECT_EQ(captions.front(), "Cancel (10)");
  EXPECT_EQ(captions[1], "Cancel (9)");
  EXPECT_EQ(captions.back(), "Cancel (1)");
  // Only the button that the timeout will press shows the count.
  EXPECT_EQ(box.okButton()->text(), "OK");

  // The real timer ends a one-second box with OK.
  TimedMessageBox quick("Go?", true, 1);
  EXPECT_EQ(quick.exec(), 1);

  TimedMessageBox pressed("Go?", true, 10);
  // A click before the time is up wins over the timeout button, which would have given 1.
  WhenShown([&] { pressed.cancelButton()->click(); });
  EXPECT_EQ(pressed.exec(), 2);
}

TEST_F(DialogsTest, InformationDialogOpensOnlyWebAndMailLinks) {
  std::vector<QUrl> opened;
  auto saved = CInformationDlg::LinkOpener();
  // LinkOpener returns a reference to a shared function, so assigning to it replaces the opener
  // for all dialogs. The lambda refers to the local vector, so the saved opener must be back
  // before the test ends.
  CInformationDlg::LinkOpener() = [&](const QUrl& u) { opened.push_back(u); };
  CInformationDlg dlg;
  dlg.text = "See https://example.org/help and write to mailto:help@example.org\nor file:///etc/passwd";
  dlg.title = "About";
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.windowTitle(), "About");
  EXPECT_TRUE(dlg.browser()->toHtml().contains("href=\"https://example.org/help\""));
  EXPECT_FALSE(dlg.browser()->toHtml().contains("href=\"file:"));
  // Emitting the signal bypasses the text, so the click handler's own filter is tested even for
  // links that the page would not produce.
  emit dlg.browser()->anchorClicked(QUrl("https://example.org/help"));
  emit dlg.browser()->anchorClicked(QUrl("mailto:help@example.org"));
  emit dlg.browser()->anchorClicked(QUrl("file:///etc/passwd"));
  emit dlg.browser()->anchorClicked(QUrl("javascript:alert(1)"));
  emit dlg.browser()->anchorClicked(QUrl("/usr/bin/xterm"));
  // The file, javascript and scheme-less links were dropped.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].scheme(), "mailto");
  CInformationDlg::LinkOpener() = saved;
}

TEST_F(DialogsTest, MessageLogSavesToAFileAndBrowseReplacesTheText) {
  ScriptedUserInterface scripted;  // answers the file choosers
  ScopedUserInterface installed(scripted);
  const auto saved = root.path() / "saved.txt";
  BeginCollectingMessages();
  LogAndCollectMessage("collected line");
  {
    CMessageLogDlg dlg(nullptr, false, true);
    dlg.text = QString::fromStdString(GetCollectedMessages());
    // Queued as the answer to the file chooser that the save button opens.
    scripted.fileChoices.push_back(saved.string());
    WhenShown([&] {
      EXPECT_FALSE(dlg.browseButton()->isVisible());
      dlg.saveButton()->click();
      EXPECT_TRUE(dlg.isVisible());  // stays open
      dlg.accept();
    });
    dlg.exec();
    // The log is written with CRLF line ends and an empty line after the message.
    EXPECT_EQ(testing_support::ReadFile(saved), "collected line\r\n\r\n");
  }
  {
    CMessageLogDlg dlg(nullptr, false, false);  // saving not allowed: no chooser
    dlg.text = "text";
    scripted.calls.clear();
    // Called directly, so the refusal has to come from the handler itself and not from a hidden
    // button.
    dlg.OnSaveToLogFile();
    EXPECT_TRUE(scripted.CallsOf("ChooseSaveFile").empty());
  }
  {
    CMessageLogDlg dlg(nullptr, true, false);
    dlg.text = "/data/missing.xml doesn't exist.";
    dlg.browsePath = "/data/missing.xml";
    scripted.fileChoices.push_back(std::string("/data/other.xml"));
    WhenShown([&] {
      EXPECT_TRUE(dlg.browseButton()->isVisible());
      dlg.browseButton()->click();
    });
    // Choosing a file closes the dialog as accepted, and text then carries the chosen path in
    // place of the message.
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.text, "/data/other.xml");
  }
  ClearCollectedMessages();
  ShowCollectedMessages();
}

TEST_F(DialogsTest, ProgressWindowMirrorsTheDialogAndCancelKeepsItOpen) {
  QtUserInterface qt;
  ScopedUserInterface installed(qt);
  ProgressDlg dlg;
  int cancels = 0;
  dlg.SetCancelCallback([&] { ++cancels; });
  // Starts the range 0 to 10 and brings up the window, which is not modal, so the test goes on
  // without an event loop.
  dlg.StartId(0, 0, 10);
  dlg.SetLine1("Glazing system 5");
  dlg.SetNote("a note");
  dlg.SetPos(5);
  ProgressWindow* w = qt.progressWindow(dlg);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->bar()->isVisible());
  EXPECT_EQ(w->bar()->value(), 5);
  EXPECT_EQ(w->bar()->maximum(), 10);
  EXPECT_EQ(w->line(1)->text(), "Glazing system 5");
  EXPECT_TRUE(w->note()->isVisible());
  w->cancelButton()->click();
  w->cancelButton()->click();
  EXPECT_TRUE(dlg.IsCancelled());
  // One call per click: the first cancel neither closes the window nor disables its button.
  EXPECT_EQ(cancels, 2);
  EXPECT_TRUE(w->isVisible());
  dlg.ShowCancelButton(false);
  EXPECT_FALSE(w->cancelButton()->isVisible());
  dlg.SetNote("");
  EXPECT_FALSE(w->note()->isVisible());
  dlg.Hide();
  EXPECT_FALSE(dlg.IsVisible());
  // Hiding also clears the cancelled state set by the clicks above.
  EXPECT_FALSE(dlg.IsCancelled());
  // The callback refers to cancels, which is declared after dlg and so is destroyed before it.
  dlg.ClearCancelCallback();
}

// The chooser says what it asks for and lists a library database by the filter's own name for
// it, not by the desktop's name for the suffix.
TEST_F(DialogsTest, FileChooserCarriesItsTitleAndNamesFilesByTheFilter) {
  QtUserInterface qt;
  ScopedUserInterface installed(qt);
  const std::filesystem::path folder = root.path() / "choose";
  std::filesystem::create_directories(folder);
  for (const char* file : {"library.mdb", "notes.txt"}) std::ofstream(folder / file) << "x";
  const QString library = QString::fromStdString((folder / "library.mdb").string());
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    QString type, title;
    testing_support::OnNextModal([&](QWidget* shown) {
      auto* dialog = qobject_cast<QFileDialog*>(shown);
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      auto* model = dialog->findChild<QFileSystemModel*>();
      ASSERT_NE(model, nullptr);
      // The model reads the folder in the background.
      QElapsedTimer waited;
      waited.start();
      // Polls until the type is filled in, for 20 seconds at most, so a model that never loads
      // fails the check below instead of hanging.
      while (waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        // Column 2 of QFileSystemModel is the file type.
        const QModelIndex index = model->index(library, 2);
        type = index.isValid() ? model->data(index).toString() : QString();
        if (!type.isEmpty()) break;
      }
      if (const char* shot = std::getenv("FENRIK_SCREENSHOT_DIR"))
        dialog->grab().save(QString(shot) + (save ? "/chooser-save.png" : "/chooser-open.png"));
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(QStringLiteral("library.mdb"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons, nullptr);
      buttons->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Open)->click();
    });
    FileDialogOptions options;
    options.initialFolder = folder.string();
    // Name and pattern are separated by a bar, and two bars end the list. The type column must
    // show the name without its bracketed pattern: "Database".
    options.filter = "Database (*.mdb) |*.mdb||";
    options.defaultExtension = ".mdb";
    options.title = "Choose the PRISMO database for optical data";
    // Blocks until the action queued above has pressed Open or Save.
    const auto chosen = save ? qt.ChooseSaveFile(options) : qt.ChooseOpenFile(options);
    EXPECT_EQ(title, "Choose the PRISMO database for optical data");
    EXPECT_EQ(type, "Database");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, library.toStdString());
  }
}

TEST_F(DialogsTest, FileFilterTextsBecomeQtFilters) {
  // A name that already carries its pattern in brackets is not given it twice; in the next case
  // the names lack it, so it is added, and the pairs are joined with two semicolons.
  EXPECT_EQ(QtUserInterface::ToQtFilter("FENRIK INI File (*.ini) |*.ini||"), "FENRIK INI File (*.ini)");
  EXPECT_EQ(QtUserInterface::ToQtFilter("Database|*.mdb|All|*.*||"), "Database (*.mdb);;All (*.*)");
}

TEST_F(DialogsTest, TranslationsLoadOnlyFromAbsolutePaths) {
  QtUserInterface qt;
  EXPECT_FALSE(qt.LoadTranslation("relative.qm"));
  // An absolute path is not enough: a file that does not exist also gives false.
  EXPECT_FALSE(qt.LoadTranslation((root.path() / "missing.qm").string()));
  EXPECT_TRUE(qt.LoadTranslation(""));
}
