#pragma once
// Data exchange between the edit controls of a Qt dialog and stored values. Numeric edits are
// converted and range-checked through the display-format table (theDialogFormats): a dialog
// registers each control once with SetDialogFormat, and its entries leave the table when the
// dialog is destroyed. Controls are found by the id set with SetControlId.
#include <QWidget>
#include <cstdint>
#include <string>

#include "base/DialogFormat.h"
#include "base/Units.h"

class QLineEdit;

class CDataExchange {
 public:
  CDataExchange(QWidget* dialog, bool saveAndValidate);

  QWidget* m_pDlgWnd;
  bool m_bSaveAndValidate;

  // The edit control of the dialog with that id; std::invalid_argument when there is none.
  QLineEdit* PrepareEditCtrl(int controlId);
  // Gives the focus back to the last prepared control and ends the exchange (CUserException).
  [[noreturn]] void Fail();

 private:
  QLineEdit* last_ = nullptr;
};

// One exchange of the dialog's fields through exchange(CDataExchange*); false when a field was
// refused (its message shown and the focus put in it).
// A label that shows the unit of a quantity (Units.h codes): it takes the label of the unit system
// of the moment now and again whenever RefreshUnitLabels runs over a widget that holds it, as
// every exchange of values into a dialog does. prefix and suffix go around the unit ("(", ")");
// a negative quantity empties the label.
void SetUnitLabel(QWidget* label, int quantity, const QString& prefix = QString(), const QString& suffix = QString());
// The labels that SetUnitLabel marked in root and its children, in the current unit system.
void RefreshUnitLabels(QWidget* root);

template <typename Exchange>
bool ExchangeDialogData(QWidget* dialog, bool saveAndValidate, Exchange&& exchange) {
  // Values shown in the unit system of the moment carry its labels.
  if (!saveAndValidate) RefreshUnitLabels(dialog);
  CDataExchange dx(dialog, saveAndValidate);
  try {
    exchange(&dx);
    return true;
  } catch (const CUserException&) {
    return false;
  }
}

void SetControlId(QWidget* control, int controlId);
// The name a message uses for a control: the one set with SetFieldName, else the text of the
// label that is its buddy or stands left of it in its grid row (without "&" and the closing colon).
std::string FieldNameOf(QWidget* control);
void SetFieldName(QWidget* control, const std::string& name);
// "<field name>: <message>" (the message alone when the control has no name).
std::string FieldMessage(QWidget* control, const std::string& message);
DialogHandle DialogHandleOf(const QWidget* dialog);
// theDialogFormats.SetFormat for the dialog; the first registration of a dialog also removes
// its entries again when the dialog is destroyed.
void SetDialogFormat(QWidget* dialog, int controlId, int decimals, int quantity, int check);

// Ties a numeric edit to the limits the calculations apply to the stored column table.column
// (base/CalcInputLimits.h): saving refuses a value outside them after the display format's own
// check, with the field's name and the limits in the units shown. Any float edit refuses a
// number too large to be stored.
void SetCalcInputLimit(QWidget* control, const std::string& table, const std::string& column);
// "" when stored passes the edit's calculation limits (and is finite), else the refusal text.
std::string CalcInputLimitRefusal(QWidget* control, double stored, int quantity);
// "Please enter a number between 0 and 1." with the edit's calculation limits in the units
// shown (quantity); "Please enter a number." for an edit without limits.
std::string CalcInputLimitPrompt(QWidget* control, int quantity);
// Shows "<field name>: <message>" for the edit's text once: the commit when the field loses the
// focus and the save that follows refuse the same text with one message.
void ShowRefusal(QLineEdit* edit, const std::string& message);
// Gives field the focus once the events under way have settled (a message box closing, the move
// that left the field), so that the user mends a refused value where it is.
void KeepFocusIn(QWidget* field);
// The edit's text was refused with a message of the dialog's own: leaving the field and the save
// that follows give no second one for it.
void NoteRefusal(QLineEdit* edit);
// "<field name>: <message>" of the refusal the edit's present text met (ShowRefusal), else "".
std::string RefusalShownFor(QWidget* edit);
// Forgets the edit's refusal: the same text typed again is refused with its message again.
void ForgetRefusal(QWidget* edit);

// Reads at most 31 characters; false when the text is not a number (value then holds the
// number the text began with, or 0). Shown to stored in the current system, no range check.
bool ParseUnitEdit(QLineEdit* edit, float* value, int quantity);
bool ParseUnitEditDouble(QLineEdit* edit, double* value, int quantity);
// Writes FormatValueForSystem(current system, stored, decimals, quantity, width 0).
void SetUnitEditText(QLineEdit* edit, double stored, int quantity, int decimals);

// A unit edit remembers the value it was filled with (by SetUnitEditText or a loading exchange)
// and the text that showed it: as long as the user has not changed that text, reading the edit
// gives the very value back, whatever unit system is on now, instead of parsing its rounded text.
void NoteUnitEditShown(QLineEdit* edit, double stored);
// True, with the value it was filled with, while the edit still shows the text it was filled with.
bool UnitEditUntouched(const QLineEdit* edit, double* stored);
// The text stored shows as in the control's registered format, in the unit system the control
// was last filled in (the current one for a control never filled).
QString UnitEditTextFor(QWidget* dialog, int controlId, double stored);

// Unit-aware exchange of one edit: loading writes the formatted value; saving parses it (the
// real-number prompt and a failed exchange when it is not a number), converts and checks it
// with FromDisplayUnits (its message and a failed exchange when the check refuses it).
void DDX_UnitValue(CDataExchange* pDX, int controlId, void* value, double current, bool isDouble);
void DDX_UnitFloat(CDataExchange* pDX, int controlId, float& value);
void DDX_UnitDouble(CDataExchange* pDX, int controlId, double& value);

// Plain text exchange of whole numbers and texts.
void DDX_TextShort(CDataExchange* pDX, int controlId, std::int16_t& value);
void DDX_TextInt(CDataExchange* pDX, int controlId, std::int32_t& value);
void DDX_TextLong(CDataExchange* pDX, int controlId, std::int32_t& value);
void DDX_TextString(CDataExchange* pDX, int controlId, std::string& value);
// A whole number within [low, high]; outside it the range message and a failed exchange.
void DDX_IntInRange(CDataExchange* pDX, int controlId, int& value, int low, int high);
// A whole number the range of the setting key (base/SettingRanges.h) takes; outside it the
// field is refused with its name and the range, and the value kept.
void DDX_SettingInt(CDataExchange* pDX, int controlId, int& value, const char* key);
