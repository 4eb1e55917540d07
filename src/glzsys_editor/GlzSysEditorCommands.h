#pragma once
// The glazing-system editor's commands that other subsystems provide: the report and IDF
// export, the lighting runs and the annual optical graphs. Each registers its command at
// start-up; until one is registered, its button in the editor stays disabled with a tooltip.
#include <cstdint>
#include <functional>

class QWidget;

enum GlzSysEditorCommand { kGlzSysReportCommand = 0, kGlzSysLightingCommand = 1, kGlzSysAnnualGraphsCommand = 2 };

// The command runs on the shown system's ID with the editor as parent.
using GlzSysEditorCommandFunction = std::function<void(std::int32_t glzSysID, QWidget* parent)>;

void SetGlzSysEditorCommand(GlzSysEditorCommand command, GlzSysEditorCommandFunction function);
bool HasGlzSysEditorCommand(int command);
void RunGlzSysEditorCommand(int command, std::int32_t glzSysID, QWidget* parent);
