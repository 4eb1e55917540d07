#pragma once
// One line of the whole-window calculation's trace into the program's log.
#include <string>

#include "base/LogFile.h"

inline void LogEntry(const std::string& text) { AddInfoToDefaultLog(text); }
