#pragma once
// The readers report through the program's user interface: the fuzz targets install one that
// answers nothing and keeps nothing, in command-line mode.
#include "base/RunningProgram.h"
#include "base/ScriptedUserInterface.h"

namespace fenrik::fuzz {

inline void QuietUserInterface() {
  static ScriptedUserInterface ui;
  static const bool installed = [] {
    RunningProgram().m_bCommandLineMode = true;
    InstallUserInterface(&ui);
    return true;
  }();
  (void)installed;
  ui.calls.clear();
}

}  // namespace fenrik::fuzz
