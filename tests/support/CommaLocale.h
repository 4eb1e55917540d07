#pragma once
// A locale whose decimal separator is a comma, for tests of number text: the GUI runs in the
// user's locale, and stored or shown numbers must still carry a decimal point.
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

// An installed comma locale, else one built with localedef into a temporary folder; null when
// neither is possible. The caller frees it with freelocale.
inline locale_t CommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (locale_t l = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0))) return l;
  }
  if (::access("/usr/bin/localedef", X_OK) != 0) return nullptr;
  static int counter = 0;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("fenrik-comma-locale-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(folder);
  const std::string command = "/usr/bin/localedef -i de_DE -f UTF-8 '" +
                              (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  locale_t l = nullptr;
  if (std::system(command.c_str()) == 0 || std::filesystem::exists(folder / "de_DE.UTF-8")) {
    ::setenv("LOCPATH", folder.c_str(), 1);
    l = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    ::unsetenv("LOCPATH");
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);  // the loaded locale stays usable
  return l;
}

// This thread in a decimal-comma locale while the object lives; Active() is false when no such
// locale can be had.
class CommaLocaleScope {
 public:
  CommaLocaleScope() : comma_(CommaLocale()) {
    if (comma_) previous_ = uselocale(comma_);
  }
  ~CommaLocaleScope() {
    if (!comma_) return;
    uselocale(previous_);
    freelocale(comma_);
  }
  CommaLocaleScope(const CommaLocaleScope&) = delete;
  CommaLocaleScope& operator=(const CommaLocaleScope&) = delete;
  bool Active() const { return comma_ != nullptr; }

 private:
  locale_t comma_ = nullptr;
  locale_t previous_ = nullptr;
};

}  // namespace testing_support
