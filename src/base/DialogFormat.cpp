/*
 * Keeps the formats in one list searched from the front; entry 0, made at construction, answers a
 * lookup that matches nothing.
 */
#include "base/DialogFormat.h"

#include <algorithm>


CDialogFormatArray::CDialogFormatArray() { entries_.push_back(std::make_unique<CDialogFormat>()); }

CDialogFormat* CDialogFormatArray::Find(DialogHandle dialog, int controlId) {
  // Add can leave two entries for the same pair; the earlier one wins.
  for (const auto& e : entries_)
    if (e->dialog == dialog && e->controlId == controlId) return e.get();
  return entries_.front().get();
}

CDialogFormat* CDialogFormatArray::Add(DialogHandle dialog, int controlId, int decimals, int quantity, int check) {
  auto entry = std::make_unique<CDialogFormat>();
  entry->dialog = dialog;
  entry->controlId = controlId;
  entry->decimals = decimals;
  entry->quantity = quantity;
  entry->check = check;
  entries_.push_back(std::move(entry));
  return entries_.back().get();
}

void CDialogFormatArray::SetFormat(DialogHandle dialog, int controlId, int decimals, int quantity, int check) {
  CDialogFormat* entry = Find(dialog, controlId);
  // A miss is told by the id: for an unregistered control 1001, Find gives the default entry with
  // id 0, so a new entry is appended.
  if (entry->controlId != controlId) {
    Add(dialog, controlId, decimals, quantity, check);
    return;
  }
  entry->decimals = decimals;
  entry->quantity = quantity;
  entry->check = check;
}

void CDialogFormatArray::RemoveDialog(DialogHandle dialog) {
  if (entries_.size() <= 1) return;
  // Starting at the second entry spares the default, even for handle 0. Pointers to the removed
  // entries dangle; those to the others stay valid.
  entries_.erase(std::remove_if(entries_.begin() + 1, entries_.end(),
                                [dialog](const std::unique_ptr<CDialogFormat>& e) { return e->dialog == dialog; }),
                 entries_.end());
}
