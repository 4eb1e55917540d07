/*
 * Loads a short text file and shows it in a read-only box that closes itself. The constructor
 * settles the path and reads the text once through ReadSplashText; the timer starts only when the
 * dialog is shown. A file that cannot be opened gives an empty box, not an error.
 */
#include "base/ui/ResearchSplashDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/paths/InputFile.h"

std::string CResearchSplashDlg::ReadSplashText(const std::string& path) {
  // A pipe or a device of the name is not waited on.
  std::string why;
  const int fd = OpenInputFile(path, why);
  if (fd < 0) return "";
  char buffer[1000];
  std::size_t n = 0;
  // One read may deliver less than asked for, so reading goes on until 999 bytes, the end of the
  // file or an error; bytes read before an error are kept.
  for (ssize_t got = 0; n < 999 && (got = ::read(fd, buffer + n, 999 - n)) > 0;) n += static_cast<std::size_t>(got);
  ::close(fd);
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    // A zero byte ends the text, even if more was read.
    if (buffer[i] == '\0') break;
    if (buffer[i] == '~') text += "\r\n";
    else text += buffer[i];
  }
  return text;
}

CResearchSplashDlg::CResearchSplashDlg(const std::string& splashFile, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("FENRIK 7"));
  std::string path = splashFile;
  // A bare file name is looked for beside the program as well.
  std::error_code ec;
  // The path as given wins; the program's folder is tried only for a relative path that does not
  // exist. The error code overload keeps a failed check from throwing.
  if (!std::filesystem::exists(path, ec) && std::filesystem::path(path).is_relative() && QCoreApplication::instance())
    path = (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / splashFile).string();
  m_text = ReadSplashText(path);
  m_edit = new QPlainTextEdit(this);
  m_edit->setReadOnly(true);
  QString shown = QString::fromLocal8Bit(m_text.c_str());
  // m_text keeps the "\r\n" pairs; the edit box needs only the '\n'.
  shown.remove('\r');
  m_edit->setPlainText(shown);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_edit);
  layout->addWidget(buttons);
  resize(420, 260);
}

void CResearchSplashDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QTimer::singleShot(3000, this, &QDialog::accept);
}
