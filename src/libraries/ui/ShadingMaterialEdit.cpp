/*
 * Switches the glass view to its shade-material mode and adds nothing else.
 */
#include "libraries/ui/ShadingMaterialEdit.h"

CShadingMaterialEdit::CShadingMaterialEdit(QWidget* parent) : CGlassEdit(parent, true) {}
