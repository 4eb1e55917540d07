#include "window/ui/WindowTemperatureView.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <thread>

#include "geometry/CapturedFaceSource.h"
#include "geometry/ui/OpenGLView.h"
#include "window/F5Set.h"
#include "window/WindowFaceSource.h"

CWindowTemperatureView::CWindowTemperatureView(QWidget* parent) : panel_(new CWindowTemperaturePanel(parent)) {}

QWidget* CWindowTemperatureView::Widget() { return panel_; }

bool CWindowTemperatureView::SetWindow(CF5Set* window) {
  COpenGLView& view = panel_->View();
  cancelled_ = false;
  if (!window) {
    view.DeleteModel();
    panel_->ShowMessage({});
    return false;
  }
  view.DeleteModel();
  // The records are read here; the face is built on a thread of its own while the editor
  // answers, with a progress box that can cancel it.
  CF5SetFaceSource records(*window);
  CapturedFaceSource source(records);
  auto face = std::make_unique<CSingleSurfaceWindow>();
  std::atomic<bool> cancel{false}, done{false};
  int built = 0;
  std::thread worker([&] {
    FaceBuildBudget::SetCancelFlag(&cancel);
    try {
      built = face->BuildFromWindow(source);
    } catch (...) {
      built = 0;
    }
    FaceBuildBudget::SetCancelFlag(nullptr);
    done = true;
  });
  {
    QProgressDialog progress(QStringLiteral("Building the temperature picture of the window..."),
                             QStringLiteral("Cancel"), 0, 0, panel_->window());
    progress.setWindowTitle(QStringLiteral("Temperature"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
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
  if (cancel) {
    cancelled_ = true;
    panel_->ShowMessage(QStringLiteral("The temperature picture of this window was cancelled."));
    return false;
  }
  if (built != 1) {
    const QString reason = QString::fromStdString(face->GetBuildError());
    panel_->ShowMessage(QStringLiteral("The temperature picture of this window cannot be built: ") + reason);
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
