// The commands of the application object that need no interface: results out of date and the
// PRISMO database. The interface's commands (Preferences, Tutorials, a file opened from outside)
// are in app/ui.
#include <string>

#include "app/F5App.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "database/F5DaoRecordset.h"

void CF5App::MarkAllResultsOutOfDate() {
  CF5Database& db = m_F5Database;
  if (!db.IsOpen()) return;
  for (const char* table : {"Window", "WindowDeflectionResults", "GlzSys", "GlzSysDeflectionResults"}) {
    try {
      db.Execute(std::string("UPDATE [") + table + "] SET [Status] = IFNULL([Status], 0) | " + std::to_string(kStatusOutOfDate), fenrik::dao::dbFailOnError);
    } catch (const std::exception& e) {
      AddInfoToDefaultLog(std::string("Marking the results of ") + table + " out of date failed: " + e.what());
    }
  }
}

bool CF5App::OpenPrismoDatabase() {
  // Without a PRISMO database file there is nothing to open and nothing to ask: the caller
  // says what the missing database means for its work.
  if (RunningProgram().FindPrismoDatabaseFile().empty()) {
    ClosePrismoDatabase();
    AddInfoToDefaultLog("No PRISMO database file is there for the current choice (setting " +
                        std::string(m_iP5DBChoice != 0 ? "P5UserDatabase" : "P5Database") + ": \"" +
                        RunningProgram().ChosenPrismoDatabaseSetting() + "\"); none was opened.");
    return false;
  }
  if (m_iP5DBChoice != 0)
    return DBOpen(2, m_P5Database, m_strP5UserDatabasePath, "P5UserDatabase", "prismo5user.mdb", "", false);
  std::string password;
  try {
    password = m_IniFile.GetString(kSettingsSection, "P5DatabasePassword", "ririvu");
  } catch (const std::exception&) {
  }
  return DBOpen(2, m_P5Database, m_strP5DatabasePath, "P5Database", "PRISMO.mdb", ";pwd=" + password, false);
}

void CF5App::ClosePrismoDatabase() {
  if (m_P5Database.IsOpen()) m_P5Database.Close();
}
