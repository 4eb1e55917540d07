#pragma once
// CDividerEdit: the detailed view of the divider library, the frame editor on table divider.
#include "libraries/ui/FrameEdit.h"

class CDividerEdit : public CFrameEdit {
  Q_OBJECT
 public:
  explicit CDividerEdit(QWidget* parent = nullptr) : CFrameEdit(parent, true) {}
};
