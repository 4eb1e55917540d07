#pragma once
// Shared helpers of the database tests: a temporary folder, a fresh blank database and a
// locale with a decimal comma.
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/SchemaV59.h"

namespace dbtest {

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("fenrik-dbtest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path Blank(const std::string& name = "lib.db") const {
    auto file = path / name;
    fenrik::database::CreateBlankDatabase(file, false);
    return file;
  }
};

// A locale whose decimal separator is a comma (the GUI runs in the user's locale): an installed
// one, else one built with localedef into a temporary folder. Null when neither is possible.
inline locale_t CommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (locale_t l = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0))) return l;
  }
  if (::access("/usr/bin/localedef", X_OK) != 0) return nullptr;
  TempFolder folder;
  const std::string command =
      "/usr/bin/localedef -i de_DE -f UTF-8 '" + (folder.path / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder.path / "de_DE.UTF-8")) return nullptr;
  ::setenv("LOCPATH", folder.path.c_str(), 1);
  locale_t l = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  ::unsetenv("LOCPATH");
  return l;  // the loaded locale stays usable once its folder is gone
}

// This thread in a decimal-comma locale while the object lives.
struct CommaLocaleScope {
  locale_t comma = CommaLocale();
  locale_t previous = comma ? uselocale(comma) : static_cast<locale_t>(0);
  ~CommaLocaleScope() {
    if (!comma) return;
    uselocale(previous);
    freelocale(comma);
  }
  bool Active() const { return comma != nullptr; }
};

}  // namespace dbtest
