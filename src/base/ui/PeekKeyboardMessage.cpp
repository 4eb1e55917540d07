/*
 * Processes the waiting events once under a temporary application-wide filter that swallows key
 * events and remembers that one came.
 */
#include "base/ui/PeekKeyboardMessage.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
class KeyTaker : public QObject {
 public:
  bool taken = false;
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      // Qt sends ShortcutOverride ahead of a key press, so it has to be taken as well.
      case QEvent::ShortcutOverride:
        taken = true;
        return true;
      default: return false;
    }
  }
};
}  // namespace

int PeekKeyboardMessage() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return 0;
  KeyTaker taker;
  app->installEventFilter(&taker);
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  app->removeEventFilter(&taker);
  return taker.taken ? 1 : 0;
}
