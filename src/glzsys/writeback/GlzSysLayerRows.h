#pragma once
// The two ways the write-back stores a state's result columns of its GlzSys row and its layer,
// shade and gap rows (WriteGlzSysAngularAndBsdf uses the keyed one and leaves to the other the rows
// it cannot take); declared for the tests, which hold the keyed one to what the recordsets store.
#include <vector>

struct F4GlzSysRecord;
class CGlzSysRS;

namespace glzsys_writeback {

// The result columns of row's current row, each member assigned. Outside an edit, with keyed, by
// one keyed UPDATE of those columns when that stores and leaves what the recordset's Update would
// (true then); else by the recordset: an edit open is left open with the members marked, else the
// row is edited and updated.
bool WriteResultColumns(CGlzSysRS& row, const F4GlzSysRecord& r, bool keyed);

// Through recordsets of GlassList, GapList and ShadeList: each layer row of the state found by
// its keys and updated (the loop stops at the first layer without a row), then its shade row,
// then the gap row after it when there is one.
void WriteLayerRowsThroughSets(CGlzSysRS& row, const F4GlzSysRecord& r, std::vector<float>* layerAbsSol);
// The same rows and values by keyed statements (shade rows still through their recordset): each
// row found and written by one statement when every row is there and holds plain values, else
// the rows read first. False when a row holds a value the recordsets would write back too; rows
// before it may then hold what the recordsets write to them, nothing else is written.
bool WriteLayerRowsKeyed(CGlzSysRS& row, const F4GlzSysRecord& r, std::vector<float>* layerAbsSol);

}  // namespace glzsys_writeback
