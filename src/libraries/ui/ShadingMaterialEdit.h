#pragma once
// The detailed view of the Shade Material library: the glass view in its shade-material mode
// (ShadeMaterial rows, "Shade Material Library", no Diffusing box and no Type).
#include "libraries/ui/GlassEdit.h"

class CShadingMaterialEdit : public CGlassEdit {
  Q_OBJECT
 public:
  explicit CShadingMaterialEdit(QWidget* parent = nullptr);
};
