#pragma once
// What every part of the program reads of the running program: the settings store, the
// command-line mode, the library database paths and the data folders of the main database.
// The application object fills it at start-up; it is built on first use, so it exists before
// anything that reads it and outlives the application object.
#include <cstdio>
#include <string>

#include "base/IniFile.h"

class CRunningProgram {
 public:
  IniFile m_IniFile;                    // the settings store
  bool m_bCommandLineMode = false;      // started with arguments / batch mode
  // True while the command line runs: no file chooser is shown then.
  bool m_bBatchRunning = false;
  std::string m_strMainDatabasePath;    // WindowDatabase
  std::string m_strP5DatabasePath;      // P5Database
  std::string m_strP5UserDatabasePath;  // P5UserDatabase
  std::string m_strP5StandardsPath;     // P5StandardsPath
  int m_iP5DBChoice = 0;                // 0 the standard PRISMO database, else the user one
  std::string m_strDebugFolder;         // main database folder + "Debug/"
  std::string m_strBSDFFolder;          // main database folder + "BSDFs/"

  std::string GetPrismoDatabasePath() const;
  // The PRISMO database file that the current choice opens: the file its setting (P5Database or
  // P5UserDatabase) names, else the default file of the program data folder ("PRISMO.mdb",
  // "prismo5user.mdb"); empty when neither is there.
  std::string FindPrismoDatabaseFile();
  // The file the current choice's setting names (may be empty).
  std::string ChosenPrismoDatabaseSetting();
  // The debug and BSDF folders of the main database; each is created first when missing.
  std::string GetDebugFolder();
  std::string GetBSDFFolder();
};

// The one running program.
CRunningProgram& RunningProgram();

// The program's debug output file (null when closed).
extern std::FILE* theDebugOutputFile;
// Set by the command line's verbose switch: the XML export reports each table.
extern bool theVerboseExport;
