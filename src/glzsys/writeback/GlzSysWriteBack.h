#pragma once
// Stores what one calculation of a glazing-system state produced: the result columns of its
// GlzSys row, its layer, shade and gap rows, the angular tables and the system's BSDF XML file.
struct F4GlzSysRecord;
class CGlzSysRS;

void WriteGlzSysAngularAndBsdf(CGlzSysRS& row, F4GlzSysRecord& record);
