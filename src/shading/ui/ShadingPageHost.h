#pragma once
// What a device page of the shading-layer editor tells the editor: the open fraction of the
// layer, which the editor shows (and keeps) as the layer's permeability.
#include <QString>

class ShadingPageHost {
 public:
  virtual ~ShadingPageHost() = default;
  virtual void ShowPermeability(double openness) = 0;
};

// A message box with the title "Error" and the error icon, as the pages' warnings appear.
void ShowPageError(const QString& text);
