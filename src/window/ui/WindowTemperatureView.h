#pragma once
// The window editor's temperature view: the face of the shown window in three dimensions,
// built from its frame and divider records' KALDE results.
#include <memory>

#include "window/ui/WindowEdit.h"

class CWindowTemperaturePanel;

class CWindowTemperatureView : public WindowTemperatureView {
 public:
  explicit CWindowTemperatureView(QWidget* parent);
  QWidget* Widget() override;
  // Builds the face on a thread of its own (a progress box with Cancel while it takes long) and
  // fits it; when it cannot be built or is cancelled the view is emptied and says why.
  bool SetWindow(CF5Set* window) override;
  bool Cancelled() const override { return cancelled_; }
  std::string WhyNotBuilt() const override;
  void SetTemperatureRange(float minimum, float maximum) override;
  // Horizontal 0..800 turns the face from -180 to 180 degrees about the vertical axis, vertical
  // 0..600 from -90 to 90 about the horizontal one; the starts (400, 300) show it straight on.
  void SetViewAngles(int horizontal, int vertical) override;
  void SetMouseMode(int mode) override;
  CWindowTemperaturePanel& Panel() { return *panel_; }

 private:
  CWindowTemperaturePanel* panel_;
  bool cancelled_ = false;
};

std::unique_ptr<WindowTemperatureView> MakeWindowTemperatureView(QWidget* parent);
