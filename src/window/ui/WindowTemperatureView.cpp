#include "window/ui/WindowTemperatureView.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <thread>

#include "geometry/CapturedFaceSource.h"
#include "geometry/ui/OpenGLView.h"
#include "window/F5Set.h"
#include "window/WindowFaceSource.h"

namespace {

std::function<void()>& BuildFinishedHook() {
  static std::function<void()> hook;
  return hook;
}

// While a face is built the user's input is dropped everywhere but in the progress box, from
// the build's first moment: the box blocks the editor only once it shows, and a key or click
// taken before that would run inside the build's wait (the Display box turned back, a second
// build started beside the first). Closing a window waits for the build as well.
class BuildInputHold : public QObject {
 public:
  explicit BuildInputHold(const QWidget& box) : box_(box) { qApp->installEventFilter(this); }
  ~BuildInputHold() override { qApp->removeEventFilter(this); }
  BuildInputHold(const BuildInputHold&) = delete;
  BuildInputHold& operator=(const BuildInputHold&) = delete;

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride: case QEvent::Shortcut:
      case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: case QEvent::Wheel: case QEvent::ContextMenu: case QEvent::InputMethod:
      case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TabletPress:
      case QEvent::TabletRelease: case QEvent::TabletMove: case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease: case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::Close:
        break;
      default:
        return false;
    }
    if (InBox(watched)) return false;
    // An accepted override keeps the key from every shortcut; a refused close keeps the window.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    if (event->type() == QEvent::Close) event->ignore();
    return true;
  }

 private:
  bool InBox(QObject* watched) const {
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget == &box_ || box_.isAncestorOf(widget);
    if (auto* window = qobject_cast<QWindow*>(watched)) return box_.windowHandle() && window == box_.windowHandle();
    return false;
  }
  const QWidget& box_;
};

}  // namespace

void CWindowTemperatureView::SetBuildFinishedHook(std::function<void()> hook) { BuildFinishedHook() = std::move(hook); }

CWindowTemperatureView::CWindowTemperatureView(QWidget* parent) : panel_(new CWindowTemperaturePanel(parent)) {}

QWidget* CWindowTemperatureView::Widget() { return panel_; }

bool CWindowTemperatureView::SetWindow(CF5Set* window) {
  COpenGLView& view = panel_->View();
  if (building_) {
    // Asked again while a face is built (the build's wait answers the program's own events):
    // the running build is cancelled, never joined by a second one.
    *building_ = true;
    cancelled_ = true;
    return false;
  }
  cancelled_ = false;
  if (!window) {
    view.DeleteModel();
    panel_->ShowMessage({});
    return false;
  }
  view.DeleteModel();
  std::atomic<bool> cancel{false}, done{false};
  building_ = &cancel;
  struct Clear {
    std::atomic<bool>*& flag;
    ~Clear() { flag = nullptr; }
  } clear{building_};
  auto face = std::make_unique<CSingleSurfaceWindow>();
  int built = 0;
  {
    // The records are read here; the face is built on a thread of its own while the editor
    // waits, with a progress box that can cancel it.
    CF5SetFaceSource records(*window);
    CapturedFaceSource source(records);
    QProgressDialog progress(QStringLiteral("Building the temperature picture of the window..."),
                             QStringLiteral("Cancel"), 0, 0, panel_->window());
    progress.setWindowTitle(QStringLiteral("Temperature"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    const BuildInputHold hold(progress);
    std::thread worker([&] {
      FaceBuildBudget::SetCancelFlag(&cancel);
      try {
        built = face->BuildFromWindow(source);
      } catch (...) {
        built = 0;
      }
      FaceBuildBudget::SetCancelFlag(nullptr);
      if (BuildFinishedHook()) BuildFinishedHook()();
      done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done) loop.quit();
      else if (!progress.wasCanceled()) progress.setValue(0);
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] { cancel = true; });
    progress.setValue(0);
    poll.start(20);
    if (!done) loop.exec();
    worker.join();
  }
  if (cancel || built != 1) {
    const QString reason = QString::fromStdString(face->GetBuildError());
    // A face given up on holds as much memory as a whole one: handed back to the system now,
    // not when the next face is built.
    face.reset();
    COpenGLView::ReleaseFreedMemory();
    if (cancel) {
      cancelled_ = true;
      panel_->ShowMessage(QStringLiteral("The temperature picture of this window was cancelled."));
    } else {
      panel_->ShowMessage(QStringLiteral("The temperature picture of this window cannot be built: ") + reason);
    }
    return false;
  }
  view.SetModel(std::move(face));
  // A face built with its bands narrowed says so above the picture.
  QString notes;
  if (const CSingleSurfaceWindow* face = view.Model())
    for (const std::string& note : face->GetBuildNotes()) notes += (notes.isEmpty() ? "" : " ") + QString::fromStdString(note);
  panel_->ShowMessage(notes);
  view.FitModelInView();
  return true;
}

void CWindowTemperatureView::SetTemperatureRange(float minimum, float maximum) {
  panel_->View().SetTemperatureRange(minimum, maximum);
}

void CWindowTemperatureView::SetViewAngles(int horizontal, int vertical) {
  panel_->View().SetViewAngles((horizontal - 400) * 180.0 / 400.0, (vertical - 300) * 90.0 / 300.0);
}

void CWindowTemperatureView::SetMouseMode(int mode) { panel_->View().SetMouseMode(mode); }

std::unique_ptr<WindowTemperatureView> MakeWindowTemperatureView(QWidget* parent) {
  return std::make_unique<CWindowTemperatureView>(parent);
}
