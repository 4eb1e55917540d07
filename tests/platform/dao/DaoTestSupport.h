#pragma once
// A temporary folder per test, removed afterwards.

#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

class DaoTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("fenrik_dao_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

// This thread in a locale whose decimal separator is a comma (the GUI runs in the user's
// locale) while the object lives: an installed one, else one built with localedef. Active()
// is false when neither is possible.
class CommaLocaleScope {
public:
    CommaLocaleScope() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (!comma_) comma_ = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
        if (!comma_ && ::access("/usr/bin/localedef", X_OK) == 0) {
            std::random_device rd;
            const auto folder = std::filesystem::temp_directory_path() / ("fenrik_dao_locale_" + std::to_string(rd()));
            std::filesystem::create_directories(folder);
            const std::string command = "/usr/bin/localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) == 0 || std::filesystem::exists(folder / "de_DE.UTF-8")) {
                ::setenv("LOCPATH", folder.c_str(), 1);
                comma_ = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
                ::unsetenv("LOCPATH");
            }
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
        if (comma_) previous_ = uselocale(comma_);
    }
    ~CommaLocaleScope() {
        if (!comma_) return;
        uselocale(previous_);
        freelocale(comma_);
    }
    bool Active() const { return comma_ != nullptr; }

private:
    locale_t comma_ = nullptr;
    locale_t previous_ = nullptr;
};
