#pragma once
// Answers the modal dialog a test is about to open: the action runs on it as soon as the event
// loop the dialog starts shows it (polled, so the action never races the dialog).
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace testing_support {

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
  timer->start();
}

}  // namespace testing_support
