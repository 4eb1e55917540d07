/*
 * Hands out the installed interface through one atomic process-wide pointer, or a batch interface
 * built on first need while the pointer is null; installing never deletes the previous one.
 */
#include "base/UserInterface.h"

#include <atomic>

#include "base/BatchUserInterface.h"

namespace {
BatchUserInterface& BatchInterface() {
  static BatchUserInterface batch;
  return batch;
}
std::atomic<UserInterface*> gInstalled{nullptr};
}  // namespace

UserInterface& GetUserInterface() {
  UserInterface* ui = gInstalled.load();
  return ui ? *ui : BatchInterface();
}

UserInterface* InstallUserInterface(UserInterface* ui) { return gInstalled.exchange(ui); }

void SetWaitCursor(bool wait) { GetUserInterface().SetWaitCursor(wait); }
