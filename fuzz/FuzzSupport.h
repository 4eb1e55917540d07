#pragma once
// Helpers of the fuzz targets: the program's folders in a private temporary folder (so that a
// run never touches the machine's own settings), the bytes as text, and a scratch file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fenrik::fuzz {

inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path root = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("fenrik-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "FENRIK_CONFIG_DIR", "FENRIK_SHARED_DATA_DIR",
                            "FENRIK_PROGRAM_DATA_DIR", "FENRIK_REGISTRY_DIR"}) {
      const auto sub = dir / var;
      std::filesystem::create_directories(sub);
      ::setenv(var, sub.c_str(), 1);
    }
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("fenrik-fuzz-" + std::to_string(::getpid())), ec);
    });
    return dir;
  }();
  return root;
}

inline std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Writes the bytes to a file of the scratch folder (replacing it) and returns its path.
inline std::string WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const auto path = ScratchFolder() / name;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  return path.string();
}

}  // namespace fenrik::fuzz
