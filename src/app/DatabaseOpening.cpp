// Opening a library database with its settings key and fallbacks, closing the main database
// after its integrity check, compaction of the main database, and the data folders that
// follow the main database.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/F5App.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "database/SchemaV59.h"
#include "glzsys/engine/F4Model.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/JetSqlTranslator.h"
#include "platform/paths/Paths.h"
#include "platform/paths/OutputFileCheck.h"

namespace fs = std::filesystem;

namespace {

bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// The folder part of a path, with its trailing separator ("" when there is none).
std::string FolderOf(const std::string& path) {
  const fs::path p(path);
  if (!p.has_parent_path()) return std::string();
  return fenrik::paths::WithTrailingSeparator(p.parent_path());
}

// A fresh installation has no main database yet: create the default one at the current schema
// version, with its default rows, as the installer would have placed it.
void CreateDefaultMainDatabase(const std::string& path) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  try {
    fenrik::database::CreateBlankDatabase(path, false);
    AddInfoToDefaultLog("No library database was found; a new one was created at version " +
                        std::to_string(CF5Database::GetCurrentVersion()) + ": " + path);
  } catch (const std::exception& e) {
    // The open below reports the missing file.
    AddInfoToDefaultLog("The library database " + path + " could not be created: " + e.what());
  }
}

struct DatabaseFileMissing {};

// What keeps a library database file from being opened before it is tried, or empty: a
// folder, or something that is not a regular file (a device, a pipe). A missing file is left to
// the open, which says it could not find it.
std::string DatabaseFileProblem(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) return std::string();
  if (fs::is_directory(status)) return "it is a folder, not a database file";
  if (!fs::is_regular_file(status)) return "it is not a regular file (a device, a pipe or a socket)";
  return std::string();
}

}  // namespace

bool CF5App::DBOpen(int kind, CF5Database& db, std::string& path, const std::string& settingsKey,
                    const std::string& defaultFileName, const std::string& connect,
                    bool readOnly) {
  // The connect string may carry the PRISMO password: it never reaches the log.
  AddInfoToDefaultLog("CF5App::DBOpen(" + std::to_string(kind) + ", db, " + path + ", " +
                      settingsKey + ", " + defaultFileName + ", " +
                      fenrik::dao::StripConnectPassword(connect) + ", " +
                      (readOnly ? "1" : "0"));
  if (db.IsOpen()) db.Close();

  if (!settingsKey.empty()) {
    path = m_IniFile.GetString(kSettingsSection, settingsKey, "");
    AddInfoToDefaultLog("!IniEntry.IsEmpty() path: " + path);
  }
  // A missing file falls back to the default file of the program data folder. Without a
  // default name (the db switch) there is nothing to fall back to: the path stays as given, so
  // that the messages name the file that was asked for.
  if (!IsExistingFile(path) && !defaultFileName.empty()) {
    path = GetProgramDataFolder() + defaultFileName;
    AddInfoToDefaultLog("path.IsEmpty() path: " + path);
    if (kind == 1 && !IsExistingFile(path)) {
      std::error_code ec;
      if (!fs::exists(path, ec)) CreateDefaultMainDatabase(path);
    }
  }
  if (!path.empty()) {
    std::error_code ec;
    const fs::path full = fs::absolute(path, ec);
    if (!ec) {
      path = full.lexically_normal().string();
      AddInfoToDefaultLog("_tfullpath(buf, path, _MAX_PATH) != NULL path: " + path);
    }
  }

  bool result = false;
  for (;;) {
    try {
      if (const std::string problem = DatabaseFileProblem(path); !problem.empty()) {
        const std::string text = "The database " + path + " cannot be opened: " + problem + ".";
        AddInfoToDefaultLog(text);
        ShowMessageText(text);
        throw DatabaseFileMissing();
      }
      db.Open(kind, path, false, readOnly, connect);
      result = true;
      break;
    } catch (const fenrik::dao::DaoException& e) {
      const auto& errors = e.Errors();
      const std::string text =
          "Database Error ct: " + std::to_string(errors.size()) +
          " First error code: " + std::to_string(errors.empty() ? 0 : errors.front().code) +
          " First error message: " + (errors.empty() ? std::string(e.what()) : errors.front().text) +
          "\n";
      AddInfoToDefaultLog(text);
      ShowMessageText(text);
    } catch (const DatabaseFileMissing&) {
      // said above
    } catch (const std::exception&) {
      // The version check refused the database (it has said why), or the file could not be
      // prepared.
      ShowMessage(LoadResString(32823) + ": " + path);
    }
    if (m_bBatchRunning) {
      // A batch run has nobody to answer a file chooser: the run ends with its error.
      AddInfoToDefaultLog("No file chooser in batch mode: the database " + path +
                          " was not opened.");
      db.Close();
      break;
    }
    FileDialogOptions options;
    options.defaultExtension = ".mdb";
    options.filter = "Database (*.mdb) |*.mdb||";
    options.title = kind == 2 ? "Choose the PRISMO database for optical data (" + path + " could not be opened)"
                              : "Choose the library database to open (" + path + " could not be opened)";
    const auto chosen = GetUserInterface().ChooseOpenFile(options);
    db.Close();
    if (!chosen) break;
    path = *chosen;
  }

  if (theDebugOutputFile) {
    std::fclose(theDebugOutputFile);
    theDebugOutputFile = nullptr;
  }
  SetDataFolders(FolderOf(path));
  return result;
}

void CF5App::SetDataFolders(const std::string& folder) {
  if (folder.empty()) return;
  std::string base = folder;
  while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  m_strDebugFolder = base + "/Debug/";
  m_strBSDFFolder = base + "/BSDFs/";
  // The engine traces its solver calls while debugging.
  SetKelvorDebugMode(thePreferences.DebugMode ? 1 : 0);
  if (thePreferences.DebugMode && !theDebugOutputFile) {
    const std::string debugFolder = GetDebugFolder();  // created when missing
    const std::string name = thePreferences.DebugOutputFilename;
    const std::string dir = GetDirectoryPart(name);
    const std::string file = dir.empty() || dir.front() == '.' ? debugFolder + name : name;
    theDebugOutputFile = OpenOutputFile(file, "w");
    if (!theDebugOutputFile) AddInfoToDefaultLog("The debug output file " + file + " cannot be opened.");
  }
}

void CF5App::CloseDatabase() {
  if (!m_F5Database.IsOpen()) return;
  CheckDatabaseIntegrity();
  m_F5Database.Close();
}

void CF5App::OnCompactDatabase() {
  if (m_strMainDatabasePath.empty()) return;
  const WaitCursorScope wait;
  m_F5Database.Close();
  // The compacted copy is written beside the file and replaces it in one rename once it is
  // complete; on any error the original file stays as it was.
  try {
    fenrik::dao::DaoDatabase::CompactInPlace(m_strMainDatabasePath);
    AddInfoToDefaultLog("The database " + m_strMainDatabasePath + " was compacted.");
  } catch (const fenrik::dao::DaoException& e) {
    AddInfoToDefaultLog("Compacting " + m_strMainDatabasePath + " failed: " + e.Description());
    ShowMessageText(e.Description());
  }
  try {
    m_F5Database.Open(1, m_strMainDatabasePath, false, false, "");
  } catch (const fenrik::dao::DaoException& e) {
    ShowMessageText(e.Description());
  } catch (const std::exception&) {
    ShowMessage(LoadResString(32823) + ": " + m_strMainDatabasePath);
  }
}
