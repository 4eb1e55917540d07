/*
 * Builds a modal OK/Cancel box that answers by itself when a one-second timer has counted down.
 * exec prepares the timeout button and starts the timer, Tick lowers the seconds counter, and a
 * click, Escape or the last tick ends the box through done with 1 or 2.
 */
#include "base/ui/TimedMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TimedMessageBox::TimedMessageBox(const QString& text, bool defaultIsOK, int seconds,
                                 QWidget* parent)
    : QDialog(parent),
      m_text(text),
      m_secondsLeft(seconds),
      m_defaultIsOK(defaultIsOK),
      m_timeoutButton(defaultIsOK ? 1 : 2) {
  setWindowTitle(QStringLiteral("F7"));
  m_label = new QLabel(text, this);
  m_label->setWordWrap(true);
  m_ok = new QPushButton(tr("OK"), this);
  m_cancel = new QPushButton(tr("Cancel"), this);
  m_ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_label, 1);
  layout->addLayout(buttons);
  m_timer = new QTimer(this);
  m_timer->setInterval(1000);
  connect(m_timer, &QTimer::timeout, this, [this] { Tick(); });
  connect(m_ok, &QPushButton::clicked, this, [this] { done(1); });
  connect(m_cancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TimedMessageBox::OnInitDialog() {
  QPushButton* button = m_timeoutButton == 1 ? m_ok : m_cancel;
  m_savedCaption = button->text();
  RefreshCaption();
  button->setFocus();
  m_timer->start();
}

int TimedMessageBox::exec() {
  OnInitDialog();
  const int result = QDialog::exec();
  // A click ends the box while the timer still runs; without this stop Tick would go on counting
  // on the closed dialog.
  m_timer->stop();
  return result;
}

void TimedMessageBox::RefreshCaption() {
  QPushButton* button = m_timeoutButton == 1 ? m_ok : m_cancel;
  button->setText(m_savedCaption + " (" + QString::number(m_secondsLeft) + ")");
}

void TimedMessageBox::Tick() {
  // The value before the decrement decides: from 3, two ticks show (2) and (1), and the third
  // finds 1 and ends the box. A start of 0 or less ends at the first tick.
  const int before = m_secondsLeft--;
  if (before <= 1) {
    m_timer->stop();
    done(m_timeoutButton);
  } else {
    RefreshCaption();
  }
}
