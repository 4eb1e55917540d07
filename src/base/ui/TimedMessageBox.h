#pragma once
// A message box that closes itself: the timeout button counts down the seconds in its caption
// and is pressed when the time runs out. Results: 1 (OK) or 2 (Cancel).
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTimer;

class TimedMessageBox : public QDialog {
  Q_OBJECT
 public:
  TimedMessageBox(const QString& text, bool defaultIsOK, int seconds, QWidget* parent = nullptr);

  void OnInitDialog();
  int exec() override;
  // One second of the countdown (the timer calls it).
  void Tick();
  void reject() override { done(2); }

  int secondsLeft() const { return m_secondsLeft; }
  int timeoutButton() const { return m_timeoutButton; }
  QPushButton* okButton() const { return m_ok; }
  QPushButton* cancelButton() const { return m_cancel; }
  QTimer* timer() const { return m_timer; }

 private:
  void RefreshCaption();
  QString m_text;
  int m_secondsLeft;
  bool m_defaultIsOK;
  int m_timeoutButton;
  QString m_savedCaption;
  QLabel* m_label;
  QPushButton *m_ok, *m_cancel;
  QTimer* m_timer;
};
