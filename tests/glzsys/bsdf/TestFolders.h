#pragma once
// A private temporary folder per test program; the settings and shared-data folders of the
// program point into it, so no test reads or writes the machine's own settings.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/paths/Paths.h"

// Removed with everything in it when the test program ends.
struct TemporaryFolder {
    std::filesystem::path path;
    ~TemporaryFolder()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

inline const std::filesystem::path& TestFolder()
{
    static const TemporaryFolder folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fenrik-bsdf-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        std::filesystem::path root = made ? std::filesystem::path(made)
                                          : std::filesystem::temp_directory_path() / "fenrik-bsdf";
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "share");
        setenv("FENRIK_CONFIG_DIR", (root / "config").c_str(), 1);
        setenv("FENRIK_SHARED_DATA_DIR", (root / "share").c_str(), 1);
        return TemporaryFolder{root};
    }();
    return folder.path;
}

inline std::string WriteTestFile(const std::string& name, const std::string& text)
{
    const auto path = TestFolder() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

inline std::string ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's installed data folder with the shipped basis files.
inline std::filesystem::path SourceDataFolder()
{
    return fenrik::paths::InstalledDataFolder();
}
