#pragma once
// Answers the modal dialog a test is about to open: the action runs on it as soon as the event
// loop the dialog starts shows it (polled, so the action never races the dialog).
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace testing_support {

// The waits still polling. A wait whose dialog never opened must end with its test: left
// running, it would act on a later test's dialog.
inline std::vector<QPointer<QTimer>>& PendingModals() {
  static std::vector<QPointer<QTimer>> pending;
  return pending;
}

inline void OnNextModal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action)] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      action(w);
    }
  });
  PendingModals().emplace_back(timer);
  timer->start();
}

// Stops every wait still polling and returns how many there were.
inline int EndPendingModals() {
  int ended = 0;
  for (QPointer<QTimer>& timer : PendingModals())
    if (timer && timer->isActive()) {
      timer->stop();
      delete timer.data();
      ++ended;
    }
  PendingModals().clear();
  return ended;
}

// While it lives, accepts every modal dialog that shows and keeps its text (that of its labels,
// joined by spaces), one entry a box, in order.
class EveryModalBox {
 public:
  EveryModalBox() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        QStringList texts;
        for (QLabel* label : box->findChildren<QLabel*>())
          if (!label->text().isEmpty()) texts << label->text();
        boxes_ << texts.join(QStringLiteral(" "));
        box->accept();
      }
    });
    timer_.start();
  }
  // Stops answering; the boxes seen so far.
  const QStringList& Stop() {
    timer_.stop();
    return boxes_;
  }

 private:
  QTimer timer_;
  QStringList boxes_;
};

}  // namespace testing_support
