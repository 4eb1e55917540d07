/*
 * Shows a message text read-only and offers two side actions. Running the dialog copies text into
 * the edit, so callers fill in text and browsePath before exec. Browse can end the dialog with a
 * newly chosen path in text, which the caller can read afterwards; saving leaves the dialog open.
 */
#include "base/ui/MessageLogDlg.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"

CMessageLogDlg::CMessageLogDlg(QWidget* parent, bool showBrowse, bool allowSaveToLogFile)
    : QDialog(parent), m_showBrowse(showBrowse), m_allowSaveToLogFile(allowSaveToLogFile) {
  setWindowTitle(tr("Information"));
  m_edit = new QPlainTextEdit(this);
  m_edit->setReadOnly(true);
  m_ok = new QPushButton(tr("OK"), this);
  m_browse = new QPushButton(tr("Browse"), this);
  m_save = new QPushButton(tr("Save to LogFile"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_browse);
  buttons->addWidget(m_save);
  buttons->addStretch();
  buttons->addWidget(m_ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_edit, 1);
  layout->addLayout(buttons);
  resize(560, 360);
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(m_save, &QPushButton::clicked, this, [this] { OnSaveToLogFile(); });
}

void CMessageLogDlg::OnInitDialog() {
  m_edit->setPlainText(text);
  m_browse->setVisible(m_showBrowse);
}

int CMessageLogDlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}

void CMessageLogDlg::OnBrowse() {
  if (browsePath.isEmpty()) return;
  FileDialogOptions options;
  options.defaultExtension = ".xml";
  options.initialName = browsePath.toStdString();
  options.filter = "BSDF files (*.xml)|*.xml||";
  const auto chosen = GetUserInterface().ChooseOpenFile(options);
  // A cancelled choice leaves text and the dialog as they were. A chosen path replaces text, and
  // accept then ends exec just as the OK button does.
  if (!chosen) return;
  text = QString::fromStdString(*chosen);
  m_edit->setPlainText(text);
  accept();
}

void CMessageLogDlg::OnSaveToLogFile() {
  // Here text only decides whether there is something to save: WriteCollectedMessages is given the
  // path, not this text.
  if (!m_allowSaveToLogFile || text.isEmpty()) return;
  FileDialogOptions options;
  options.defaultExtension = ".txt";
  options.filter = "Text Files (*.txt)|*.txt||";
  options.overwritePrompt = true;
  // Trailing separators are dropped, but one character is always kept: /data/ becomes /data, while
  // / stays.
  std::string folder = GetDirectoryPart(RunningProgram().m_strMainDatabasePath);
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  options.initialFolder = folder;
  const auto chosen = GetUserInterface().ChooseSaveFile(options);
  if (!chosen) return;
  WriteCollectedMessages(*chosen, false);
}
