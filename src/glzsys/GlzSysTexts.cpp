/*
 * Registers the numbered message texts through an object built during static initialization, after
 * which each can be loaded by its number.
 */
#include "glzsys/GlzSysTexts.h"

#include "base/Utilities.h"

namespace {

const StringTableRegistrar kGlzSysTexts = {
    {106, "Glazing System"},
    {197, "The window refers to deleted records. Can't calculate results."},
    {262, "Trouble opening output file: "},
    {263, "Press Yes to retry, No to continue and Cancel to stop the calculation."},
    {274, "The gap is too wide for a vacuum glazing. Gap width must be less than or equal to 1 mm."},
    {32889, "Energy Plus and DOE-2 reports are not currently available for windows with shading layers."},
    {32892, "Glazing systems must have at least one glass layer."},
    {32893, "Glazing systems with more than 6 layers are not supported by FENRIK4 and will not be exported."},
};

}  // namespace

// The body does no work: a caller's reference to this function makes the linker take this object
// file, registrar included, from a static library.
void UseGlzSysTexts() { (void)kGlzSysTexts; }
