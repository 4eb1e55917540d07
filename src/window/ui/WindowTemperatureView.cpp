#include "window/ui/WindowTemperatureView.h"

#include "geometry/ui/OpenGLView.h"
#include "window/F5Set.h"
#include "window/WindowFaceSource.h"

CWindowTemperatureView::CWindowTemperatureView(QWidget* parent) : panel_(new CWindowTemperaturePanel(parent)) {}

QWidget* CWindowTemperatureView::Widget() { return panel_; }

bool CWindowTemperatureView::SetWindow(CF5Set* window) {
  COpenGLView& view = panel_->View();
  if (!window) {
    view.DeleteModel();
    panel_->ShowMessage({});
    return false;
  }
  CF5SetFaceSource source(*window);
  if (view.SetWindow(source) != 1) {
    const QString reason = QString::fromStdString(view.BuildError());
    view.DeleteModel();
    panel_->ShowMessage(QStringLiteral("The temperature picture of this window cannot be built: ") + reason);
    return false;
  }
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
