/*
 * Answers the program's requests for messages, questions, file names and progress display with Qt
 * dialogs. Most calls build a dialog on the stack, copy the request into it, run exec() and
 * translate the result, so they return only after the user has answered. Progress windows, the
 * modeless message, the translator and the wait cursor depth outlive a call and are kept as
 * members. A progress window must be created before refreshing or showing it has an effect, and it
 * lives until it is destroyed through the same ProgressDlg.
 */
#include "base/ui/QtUserInterface.h"

#include "base/ui/SaveFileName.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QThread>

#include "base/ui/InformationDlg.h"
#include "base/ui/MessageLogDlg.h"
#include "base/ui/OKDlg.h"
#include "base/ui/ProgressWindow.h"
#include "base/ui/SaveFileName.h"
#include "base/ui/TimedMessageBox.h"
#include "base/ui/YesNo2Dlg.h"
#include "base/ui/YesNoDlg.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Runs f on the user-interface thread: a worker thread (the log writer's failure report)
// waits for the box there.
template <typename F>
void OnUiThread(F&& f) {
  QCoreApplication* app = QCoreApplication::instance();
  // The thread check is needed because a blocking queued call to one's own thread would deadlock.
  // Without an application object there is no thread to hand over to, so f runs in place.
  if (!app || QThread::currentThread() == app->thread()) {
    f();
  } else {
    // The caller is blocked until f has run, which is why the callers' lambdas may capture their
    // locals by reference. The application thread must be processing events, or this waits on.
    QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
  }
}
}  // namespace

// Defined here, where COKDlg is a complete type, because the header only declares it and the
// unique_ptr member needs the full class for deletion.
QtUserInterface::QtUserInterface() = default;

QtUserInterface::~QtUserInterface() {
  if (m_translator) QCoreApplication::removeTranslator(m_translator.get());
  // The progress windows have no parent widget that would delete them, so those not yet destroyed
  // are released here.
  for (auto& [dlg, window] : m_progress) delete window;
}

// The input alternates label and pattern, separated by '|'. "Text|*.txt|All (*.*)|*.*||" gives
// "Text (*.txt);;All (*.*)": a label that already has a parenthesis is kept as it is, otherwise
// the pattern is appended. The empty pair left by the closing bars is skipped, and a last part
// without a partner is ignored.
QString QtUserInterface::ToQtFilter(const std::string& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString label = parts[i].trimmed();
    const QString pattern = parts[i + 1].trimmed();
    if (label.isEmpty() && pattern.isEmpty()) continue;
    if (label.contains('(')) {
      filters << label;
    } else {
      filters << label + " (" + pattern + ")";
    }
  }
  return filters.join(";;");
}

bool QtUserInterface::MessageBox(const std::string& text, const std::string* title,
                                 bool offerDontShowAgain) {
  bool result = false;
  // Declared outside the lambda because the dialog receives only a pointer to it, which must stay
  // valid while exec() runs.
  const QString qtitle = title ? Q(*title) : QString();
  OnUiThread([&] {
    COKDlg dlg(false, QApplication::activeWindow());
    dlg.text = Q(text);
    dlg.title = title ? &qtitle : nullptr;
    dlg.dontShowAgain = offerDontShowAgain ? 1 : 0;
    const int rc = dlg.exec();
    // True means "do not show again": it takes the offer, an accepted dialog and a ticked box
    // together, so closing the box otherwise discards the tick.
    result = offerDontShowAgain && rc == QDialog::Accepted && dlg.dontShowAgain != 0;
  });
  return result;
}

bool QtUserInterface::MessageBoxOkCancel(const std::string& text, const std::string* title) {
  bool ok = false;
  OnUiThread([&] {
    QMessageBox box(QMessageBox::NoIcon, title ? Q(*title) : QString(), Q(text),
                    QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    ok = box.exec() == QMessageBox::Ok;
  });
  return ok;
}

void QtUserInterface::ShowModelessMessage(const std::string& text) {
  // One window is created on first use and kept; later messages go to the same window.
  if (!m_modeless) m_modeless = std::make_unique<COKDlg>(true, nullptr);
  m_modeless->ShowText(Q(text));
}

YesNoAnswer QtUserInterface::AskYesNo(const std::string& question, bool showCancel,
                                      bool allowYesToAll, const std::string* title) {
  CYesNoDlg dlg(QApplication::activeWindow());
  const QString qtitle = title ? Q(*title) : QString();
  dlg.text = Q(question);
  dlg.showCancel = showCancel ? 1 : 0;
  dlg.allowYesToAll = allowYesToAll ? 1 : 0;
  dlg.title = title ? &qtitle : nullptr;
  switch (dlg.exec()) {
    case CYesNoDlg::IdYes:
      return YesNoAnswer::Yes;
    case CYesNoDlg::IdNo:
      return YesNoAnswer::No;
    case CYesNoDlg::IdYesToAll:
      return YesNoAnswer::YesToAll;
    case CYesNoDlg::IdCancel:
      return YesNoAnswer::Cancel;
    // Any result code other than the four above is reported as Closed, which keeps it distinct
    // from Cancel.
    default:
      return YesNoAnswer::Closed;
  }
}

bool QtUserInterface::AskYesNoDontAskAgain(const std::string& question, const std::string* title,
                                           bool& dontAskAgain) {
  CYesNo2Dlg dlg(QApplication::activeWindow());
  const QString qtitle = title ? Q(*title) : QString();
  dlg.text = Q(question);
  dlg.title = title ? &qtitle : nullptr;
  const bool yes = dlg.exec() == QDialog::Accepted;
  // Written whatever the answer was, so a No can carry the tick too; the value passed in is not
  // read.
  dontAskAgain = dlg.dontAskAgain != 0;
  return yes;
}

namespace {
QString InitialPath(const FileDialogOptions& options) {
  QString path = Q(options.initialFolder);
  const QString name = Q(options.initialName);
  // A name holding '*' is a pattern, not a file, and is left out. Folder "/data" with "a.mdb"
  // gives "/data/a.mdb", with "*.mdb" just "/data"; without a folder the name stands alone.
  if (!name.isEmpty() && !name.contains('*')) {
    path = path.isEmpty() ? name : path + "/" + name;
  }
  return path;
}

std::optional<std::string> WithDefaultExtension(QString chosen, const FileDialogOptions& options) {
  if (chosen.isEmpty()) return std::nullopt;
  // Only a name without a suffix is extended, and the extension is appended unchanged, so it has
  // to bring its own dot: "model" and ".mdb" give "model.mdb".
  if (!options.defaultExtension.empty() && QFileInfo(chosen).suffix().isEmpty()) {
    chosen += Q(options.defaultExtension);
  }
  return chosen.toStdString();
}
}  // namespace

std::optional<std::string> QtUserInterface::ChooseOpenFile(const FileDialogOptions& options) {
  const QString filter = ToQtFilter(options.filter);
  // Declared before the dialog so that it is destroyed after it; the dialog keeps using the
  // provider by pointer.
  FilterTypeNames typeNames(filter);
  QFileDialog dialog(QApplication::activeWindow(), Q(options.title), InitialPath(options), filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setIconProvider(&typeNames);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return WithDefaultExtension(dialog.selectedFiles().front(), options);
}

// The helper has settled extension and overwrite question by the time it returns. Its empty name,
// for a cancelled dialog or a refused overwrite, becomes nullopt in WithDefaultExtension.
std::optional<std::string> QtUserInterface::ChooseSaveFile(const FileDialogOptions& options) {
  return WithDefaultExtension(
      GetSaveFileNameWithExtension(
          QApplication::activeWindow(), Q(options.title), InitialPath(options), ToQtFilter(options.filter),
          options.overwritePrompt ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite,
          Q(options.defaultExtension)),
      options);
}

bool QtUserInterface::ShowMessageLog(MessageLogRequest& request) {
  CMessageLogDlg dlg(nullptr, request.showBrowse, request.allowSaveToLogFile);
  dlg.text = Q(request.text);
  dlg.browsePath = Q(request.browsePath);
  const bool ok = dlg.exec() == QDialog::Accepted;
  // The text is copied back even when the dialog was not accepted; only the return value tells the
  // two cases apart.
  request.text = dlg.text.toStdString();
  return ok;
}

void QtUserInterface::ShowInformation(const std::string& text, const std::string& title) {
  CInformationDlg dlg(QApplication::activeWindow());
  dlg.text = Q(text);
  dlg.title = Q(title);
  dlg.exec();
}

// Inside this method the plain name means the method itself, so the dialog class is reached with a
// leading "::".
int QtUserInterface::TimedMessageBox(const std::string& text, bool defaultIsOK, int seconds) {
  ::TimedMessageBox box(Q(text), defaultIsOK, seconds, QApplication::activeWindow());
  return box.exec();
}

void QtUserInterface::ProgressCreate(ProgressDlg& dlg) {
  // A second create for the same object keeps the existing window, which would otherwise be lost
  // and never deleted.
  if (m_progress.count(&dlg)) return;
  m_progress[&dlg] = new ProgressWindow(dlg, nullptr);
}

ProgressWindow* QtUserInterface::progressWindow(const ProgressDlg& dlg) const {
  auto it = m_progress.find(&dlg);
  return it == m_progress.end() ? nullptr : it->second;
}

void QtUserInterface::ProgressRefresh(const ProgressDlg& dlg) {
  if (ProgressWindow* w = progressWindow(dlg)) w->Refresh();
}

void QtUserInterface::ProgressSetVisible(const ProgressDlg& dlg, bool visible, bool bringToTop) {
  ProgressWindow* w = progressWindow(dlg);
  if (!w) return;
  // Refreshed before it is shown, so the window does not appear with outdated texts.
  w->Refresh();
  w->setVisible(visible);
  if (visible && bringToTop) {
    w->raise();
    // Paints at once instead of waiting for the event loop, which a busy operation may not reach
    // soon.
    w->repaint();
  }
}

bool QtUserInterface::ProgressIsVisible(const ProgressDlg& dlg) const {
  ProgressWindow* w = progressWindow(dlg);
  return w && w->isVisible();
}

void QtUserInterface::ProgressDestroy(const ProgressDlg& dlg) {
  auto it = m_progress.find(&dlg);
  if (it == m_progress.end()) return;
  delete it->second;
  // The entry goes with the window; a later ProgressDlg at the same address would otherwise find a
  // dangling pointer.
  m_progress.erase(it);
}

// The previous translation is removed first, so after a failed load none is installed. An empty
// path just removes it and counts as success; a relative path is refused.
bool QtUserInterface::LoadTranslation(const std::string& absolutePath) {
  if (m_translator) {
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
  }
  if (absolutePath.empty()) return true;
  auto translator = std::make_unique<QTranslator>();
  if (!QFileInfo(Q(absolutePath)).isAbsolute() || !translator->load(Q(absolutePath))) return false;
  QCoreApplication::installTranslator(translator.get());
  m_translator = std::move(translator);
  return true;
}

void QtUserInterface::SetWaitCursor(bool wait) {
  // Only the GUI thread owns the cursor; a stray "off" without an "on" changes nothing.
  const QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return;
  if (wait) {
    // Qt stacks override cursors, so calls nest: after two calls with true, the first false still
    // leaves the wait cursor in place.
    ++m_waitDepth;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (m_waitDepth > 0) {
    --m_waitDepth;
    QGuiApplication::restoreOverrideCursor();
  }
}
