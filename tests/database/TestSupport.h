#pragma once
// Shared helpers of the database tests: a temporary folder and a fresh blank database.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CommaLocale.h"
#include "RealShadingLayerServices.h"
#include "TestLibraryDatabase.h"
#include "database/SchemaV59.h"

namespace dbtest {

// The schema upgrade reads shading layers through the functions the program registers.
inline const bool kShadingLayerServicesRegistered = RegisterRealShadingLayerServices();

struct TempFolder : testing_support::TempFolder {
  TempFolder() : testing_support::TempFolder("fenrik-dbtest-") {}
  std::filesystem::path Blank(const std::string& name = "lib.db") const {
    auto file = path / name;
    fenrik::database::CreateBlankDatabase(file, false);
    return file;
  }
};

using testing_support::CommaLocaleScope;

}  // namespace dbtest
