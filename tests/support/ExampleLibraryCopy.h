#pragma once
// A copy of the example library, as `name` in folder, with the KALDE model files it names beside
// it (replacing what is there). FENRIK_EXAMPLE_LIBRARY is the built example library.
#include <filesystem>
#include <string>

namespace testing_support {

inline std::filesystem::path CopyExampleLibrary(const std::filesystem::path& folder, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path db = folder / name;
  fs::copy_file(FENRIK_EXAMPLE_LIBRARY, db, fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(fs::path(FENRIK_EXAMPLE_LIBRARY).parent_path()))
    if (entry.path().extension() == ".kld")
      fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
  return db;
}

}  // namespace testing_support
