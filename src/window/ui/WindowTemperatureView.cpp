#include "window/ui/WindowTemperatureView.h"

#include "geometry/ui/OpenGLView.h"
#include "window/F5Set.h"
#include "window/WindowFaceSource.h"

CWindowTemperatureView::CWindowTemperatureView(QWidget* parent) : panel_(new CWindowTemperaturePanel(parent)) {}

QWidget* CWindowTemperatureView::Widget() { return panel_; }

bool CWindowTemperatureView::SetWindow(CF5Set* window) {
  if (panel_->Building()) {
    // Asked again while a face is built (the build's wait answers the program's own events):
    // the running build is cancelled, never joined by a second one.
    panel_->CancelBuild();
    cancelled_ = true;
    return false;
  }
  cancelled_ = false;
  if (!window) {
    panel_->View().DeleteModel();
    panel_->ShowMessage({});
    return false;
  }
  // The records are read here, on the editor's thread; the face is built on one of its own.
  CF5SetFaceSource records(*window);
  const int built = panel_->BuildFace(records);
  cancelled_ = built < 0;
  return built > 0;
}

std::string CWindowTemperatureView::WhyNotBuilt() const { return panel_->Message().toStdString(); }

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
