/*
 * Replays held messages through the ordinary message and log routines, in the order they were
 * added.
 */
#include "base/DeferredMessages.h"

#include "base/LogFile.h"
#include "base/MessageRoutines.h"

DeferredMessages* BoundDeferredMessages() { return DeferredMessagesBinding::Current(); }

void DeferredMessages::Release() {
  std::vector<Entry> entries;
  // The entries are taken out and the thread's binding is cleared before the loop, so a replayed
  // message goes out instead of being held again.
  entries.swap(entries_);
  const DeferredMessagesBinding none(nullptr);
  for (const Entry& e : entries) {
    switch (e.kind) {
      case Kind::Show:
        ShowMessage(e.text, e.title ? e.title->c_str() : nullptr, e.flag);
        break;
      case Kind::ShowOkCancel:
        ShowMessageOkCancel(e.text, e.title ? e.title->c_str() : nullptr);
        break;
      case Kind::Collect:
        LogAndCollectMessage(e.text);
        break;
      case Kind::Log:
        AddInfoToDefaultLog(e.text, e.flag);
        break;
    }
  }
}
