#pragma once
// Plain services the calculation engine calls around the optical calculation: messages and
// the progress window, and the folders and settings it needs for its files.
#include <string>

// Shows an 8-bit message text of the engine.
void EngineShowMessage(const char* text);
// Enables and shows the progress window with the text on line 1 and lines 2 and 3 cleared.
void EngineStartProgress(const char* text);
// Clears line 1 and hides the progress window.
void EngineClearProgress();

inline constexpr int kEngineBufferSize = 260;
// Copy the BSDF folder of the main database, or the main database path, into a buffer of
// kEngineBufferSize characters (cut to fit, always terminated).
void GetBsdfFolder(char* buffer);
void GetDatabasePath(char* buffer);
// Non-zero when the setting DebugMode is on.
int IsDebugMode();

// Copy the Comment of the glazing-system record with that ID (base state) into a buffer of
// kEngineBufferSize characters; false (buffer emptied) when there is no such record.
bool GetGlzSysComment(int glazingSystemID, char* buffer);
// Copy the program's title (as report headers show it) into a buffer of kEngineBufferSize
// characters. The application registers where the title comes from; without that, the
// program's name.
void GetProgramTitle(char* buffer);
using ProgramTitleFunction = std::string (*)();
void SetProgramTitleFunction(ProgramTitleFunction function);
// The basis directions of the current glazing system's optics-cache entry: their count, and
// per direction its polar angle (its ring's) and azimuth in degrees into arrays of at least
// that many elements (null arrays are skipped). 0 without an entry or basis.
int GetBasisDirections(double* theta, double* phi);
