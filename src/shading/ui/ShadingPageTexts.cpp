/*
 * Registers the numbered message texts when the program's static objects are built, and shows the
 * pages' errors in a box titled "Error".
 */
#include "shading/ui/ShadingPageTexts.h"

#include "base/MessageRoutines.h"
#include "base/Utilities.h"
#include "shading/ui/ShadingPageHost.h"

namespace {

const StringTableRegistrar kShadingPageTexts = {
    {275, "Square hole width must be less than horizontal hole spacing."},
    {276, "Square hole height must be less than vertical hole spacing."},
    {277, "Rectangular hole width must be less than horizontal hole spacing."},
    {278, "Rectangular hole height must be less than vertical hole spacing."},
    {279, "Circular hole diameter must be less than hole spacing."},
    {32857, "Shading Layer"},
    {32890, "Thread spacing must be >= thread diameter. Please correct one of the entries."},
    {32895, "Rise cannot be greater than half of the slat width and will be set to the maximum value;"},
};

}  // namespace

// Naming the object ties each caller to this source, so a linker that takes only needed objects
// from a static library keeps the registration.
void UseShadingPageTexts() { (void)kShadingPageTexts; }

void ShowPageError(const QString& text) { ShowMessageWithTitle(text.toStdString(), "Error"); }
