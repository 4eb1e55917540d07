#pragma once
// Exchange between edit controls and the bound fields of a recordset's current row. Loading
// shows the value (a float in display units with the control's registered format) and shows
// nothing while the recordset has no current row; saving parses the text and, when the value
// changed, assigns it and marks the field dirty (stamped).
#include <cstdint>
#include <string>

#include "base/ui/DataExchange.h"

namespace fenrik::dao {
class DaoRecordset;
}

// The control whose field the user has just left (0: none): a value of it equal to the stored
// row's again loses its dirty mark, so that a change put back is no change.
extern int theCommittedControl;

void DDX_FieldTextLong(CDataExchange* pDX, int controlId, std::int32_t& field, fenrik::dao::DaoRecordset* rs);
void DDX_FieldTextShort(CDataExchange* pDX, int controlId, std::int16_t& field, fenrik::dao::DaoRecordset* rs);
void DDX_FieldTextString(CDataExchange* pDX, int controlId, std::string& field, fenrik::dao::DaoRecordset* rs);
void DDX_FieldUnitFloat(CDataExchange* pDX, int controlId, float& field, fenrik::dao::DaoRecordset* rs);

// Whether the unit edit of the dialog can be edited there (not read-only, not hidden) and its
// text differs from what the stored value shows as: only such a field is checked and stored.
bool IsUnitFieldEdited(QWidget* dialog, int controlId, float stored);
