/*
 * Keeps one callable per command number in a three-slot table shared by the whole program.
 * Registering again replaces the earlier callable, and running an unregistered or out-of-range
 * number does nothing.
 */
#include "glzsys_editor/GlzSysEditorCommands.h"

#include <array>

namespace {

std::array<GlzSysEditorCommandFunction, 3>& Commands() {
  // Built on first use, so a registration made during static initialisation finds it ready.
  static std::array<GlzSysEditorCommandFunction, 3> commands;
  return commands;
}

bool Valid(int command) { return command >= 0 && command < static_cast<int>(Commands().size()); }

}  // namespace

void SetGlzSysEditorCommand(GlzSysEditorCommand command, GlzSysEditorCommandFunction function) {
  if (Valid(command)) Commands()[static_cast<std::size_t>(command)] = std::move(function);
}

bool HasGlzSysEditorCommand(int command) { return Valid(command) && Commands()[static_cast<std::size_t>(command)] != nullptr; }

void RunGlzSysEditorCommand(int command, std::int32_t glzSysID, QWidget* parent) {
  if (HasGlzSysEditorCommand(command)) Commands()[static_cast<std::size_t>(command)](glzSysID, parent);
}
