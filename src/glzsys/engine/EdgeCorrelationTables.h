#pragma once
// The database-open step of the calculation: the frame-edge and divider-edge correlation tables
// read into the calculation model, and the GapProperties table rebuilt from the gap library.
class CF5Database;

// Both steps below.
void LoadEdgeCorrelationTables(CF5Database& db);
// The FrameEdge and DividerEdge rows, in table order, into the model's tables.
void ReadEdgeCorrelationTables(CF5Database& db);
// GapProperties rebuilt from the gap library (every Gap record at 0 degrees C and 101325 Pa); a
// table that already holds exactly those rows is left alone.
void RebuildGapProperties(CF5Database& db);
