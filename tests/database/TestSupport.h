#pragma once
// Shared helpers of the database tests: a temporary folder and a fresh blank database.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CommaLocale.h"
#include "RealShadingLayerServices.h"
#include "database/SchemaV59.h"

namespace dbtest {

// The schema upgrade reads shading layers through the functions the program registers.
inline const bool kShadingLayerServicesRegistered = RegisterRealShadingLayerServices();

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

using testing_support::CommaLocaleScope;

}  // namespace dbtest
