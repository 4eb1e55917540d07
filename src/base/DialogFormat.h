#pragma once
// The display-format table: decimals, quantity code and range-check kind of each numeric
// control, keyed by the owning dialog's handle and the control's id. Dialogs register their
// controls when they initialise and remove their entries when they are destroyed; the
// unit-aware data exchange looks them up. Entry 0 is the default (no conversion, no check).
// User-interface thread only.
#include <cstdint>
#include <memory>
#include <vector>

// A dialog's handle: any value that identifies the open dialog (the Qt dialogs pass their
// widget's address).
using DialogHandle = std::uintptr_t;

class CDialogFormat {
 public:
  DialogHandle dialog = 0;
  int controlId = 0;
  int decimals = 0;
  int quantity = 0;
  int check = 0;
};

class CDialogFormatArray {
 public:
  CDialogFormatArray();

  // Registers or updates the format of (dialog, control).
  void SetFormat(DialogHandle dialog, int controlId, int decimals, int quantity, int check);
  // The entry of (dialog, control), or the default entry when none matches.
  CDialogFormat* Find(DialogHandle dialog, int controlId);
  // Appends an entry without looking for an existing one.
  CDialogFormat* Add(DialogHandle dialog, int controlId, int decimals, int quantity, int check);
  // Removes every entry of a dialog (called when the dialog is destroyed, so that a later
  // dialog with a reused handle starts clean); the default entry stays.
  void RemoveDialog(DialogHandle dialog);
  int GetSize() const { return static_cast<int>(entries_.size()); }
  // Entry index (0: the default entry) of 0 .. GetSize() - 1.
  const CDialogFormat* At(int index) const { return entries_.at(static_cast<std::size_t>(index)).get(); }

 private:
  std::vector<std::unique_ptr<CDialogFormat>> entries_;  // stable addresses for Find's callers
};

extern CDialogFormatArray theDialogFormats;
