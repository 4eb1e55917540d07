/*
 * Asks for a record ID and hands the answer back through public members. The caller sets the ID,
 * label, message and flags before showing the dialog; showEvent copies them into the widgets, and
 * accept copies the widgets back once the ID has passed its checks. Cancelling therefore leaves
 * the members as they were.
 */
#include "database/ui/GetNewRecordID.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/MessageRoutines.h"

CGetNewRecordID::CGetNewRecordID(bool showAutoIncrement, QWidget* parent)
    : QDialog(parent), m_showAutoIncrement(showAutoIncrement) {
  setWindowTitle(tr("Adding a record..."));
  m_messageEdit = new QPlainTextEdit(this);
  m_messageEdit->setReadOnly(true);
  m_messageEdit->setFixedHeight(fontMetrics().lineSpacing() * 3 + 12);
  m_messageEdit->setMinimumWidth(fontMetrics().horizontalAdvance(QString(36, 'M')) / 2 + 40);
  m_labelText = new QLabel(this);
  m_labelText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_idEdit = new QLineEdit(this);
  m_autoBox = new QCheckBox(tr("Auto increment ID for multiple records"), this);
  m_overwriteBox = new QCheckBox(tr("Overwrite existing records"), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CGetNewRecordID::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CGetNewRecordID::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(m_labelText);
  row->addWidget(m_idEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_messageEdit);
  layout->addLayout(row);
  layout->addWidget(m_autoBox);
  layout->addWidget(m_overwriteBox);
  layout->addWidget(buttons);
}

std::string CGetNewRecordID::BreakMessage(const std::string& message) {
  std::string rest = message;
  std::string shown;
  // Lines of at most 35 characters, broken at the last blank that fits; a word longer than a
  // line is cut at 35.
  while (rest.size() > 35) {
    // The search includes index 35, so a blank there still gives a full line of 35 characters. The
    // blank itself is dropped. A blank at index 0 is not used, since it would give an empty line.
    const std::size_t blank = rest.find_last_of(' ', 35);
    if (blank != std::string::npos && blank > 0) {
      shown += rest.substr(0, blank) + "\r\n";
      rest = rest.substr(blank + 1);
    } else {
      shown += rest.substr(0, 35) + "\r\n";
      rest = rest.substr(35);
    }
  }
  return shown + rest;
}

// Filling happens here and not in the constructor, so members set after construction still take
// effect.
void CGetNewRecordID::showEvent(QShowEvent* event) {
  std::string text = BreakMessage(m_message);
  std::string shown;
  // BreakMessage ends lines with "\r\n"; only the "\n" is kept for the text box.
  for (char c : text)
    if (c != '\r') shown += c;
  m_messageEdit->setPlainText(QString::fromStdString(shown));
  // No prompt, no empty box.
  m_messageEdit->setVisible(!shown.empty());
  m_labelText->setText(QString::fromStdString(m_label));
  m_idEdit->setText(QString::number(m_ID));
  m_idEdit->selectAll();
  m_autoBox->setChecked(m_autoIncrement);
  m_overwriteBox->setChecked(m_overwrite);
  m_autoBox->setVisible(m_showAutoIncrement);
  m_overwriteBox->setVisible(m_showOverwrite);
  QDialog::showEvent(event);
}

void CGetNewRecordID::accept() {
  bool ok = false;
  // Parsing to 64 bits lets an entry such as 3000000000 reach the range check and get its message,
  // not the one for text that is no integer.
  const qlonglong id = m_idEdit->text().trimmed().toLongLong(&ok);
  if (!ok) {
    ShowMessageText("Please enter an integer.");
    m_idEdit->setFocus();
    m_idEdit->selectAll();
    return;
  }
  if (id < 1 || id > 999999999) {
    ShowMessageText("Please enter an integer between 1 and 999999999.");
    m_idEdit->setFocus();
    m_idEdit->selectAll();
    return;
  }
  // The range check makes this narrowing lossless.
  m_ID = static_cast<std::int32_t>(id);
  m_autoIncrement = m_autoBox->isChecked();
  m_overwrite = m_overwriteBox->isChecked();
  QDialog::accept();
}
