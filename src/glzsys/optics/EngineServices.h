#pragma once
// Plain services the calculation engine calls around the optical calculation: messages and
// the progress window, and the folders and settings it needs for its files.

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
