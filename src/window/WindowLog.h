#pragma once
// One line of the whole-window calculation's trace into the program's log.
#include <string>

#include "base/LogFile.h"

inline void LogEntry(const std::string& text) { AddInfoToDefaultLog(text); }
// Whether a trace line is kept: one built from many numbers is built only then.
inline bool LogEntriesKept() { return DefaultLogTakesLines(); }
