#pragma once
// Stores what one calculation of a glazing-system state produced: the result columns of its
// GlzSys row, its layer, shade and gap rows, the angular tables and the system's BSDF XML file.
#include <vector>

struct F4GlzSysRecord;
class CGlzSysRS;

// row stands on the state's GlzSys row; record is the engine's record of that state after the
// run (its Status gets bit 0x400 when the run gave no SHGC, unless its high byte is 0x08). The
// angular tables are written when the run was angular (TheEngineState().AngularShgcRequested),
// from the engine's slot-0 tables; the BSDF XML file when the setting AutoBSDFXML is on, the
// optics wrote a matrix dump (TheF4Model().MatrixCsvFileName) and the state is the setting
// ChromgenicStateIndex_OutputFile. A row without an open edit is updated here; an open edit is
// left to the caller. Database errors other than clearing the old angular rows propagate.
// A record the engine marked invalid, or whose results fail CheckGlzSysResults, is refused with
// GlzSysResultsRefused before anything is written. layerAbsSol, when given, receives the AbsSol
// of each layer row written, as stored, in layer order (up to the first layer without a row).
void WriteGlzSysAngularAndBsdf(CGlzSysRS& row, F4GlzSysRecord& record, std::vector<float>* layerAbsSol = nullptr);
