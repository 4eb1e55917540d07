#pragma once
// The lighting runs and annual optical graphs in the program: the editor's two commands, the run
// queue's 10-second timer and its refresh of the runs pages, and the queue's start at start-up.
#include <cstdint>

class QWidget;

// Registers the commands and starts the timer (once).
void RegisterLumivexServices();
// Fills every shown runs page again.
void RefreshLumivexRunsPages();

// The editor's Lumivex command: the run dialog when the engine is installed.
void OnLumivex(std::int32_t glzSysID, QWidget* parent);
// The editor's Annual Optical Graphs command.
void OnAnnualOpticalGraphs(std::int32_t glzSysID, QWidget* parent);
