// Registry store: any bytes as the user scope's file, read and then written through.
#include <cstdint>

#include "FuzzSupport.h"
#include "platform/registry/Registry.h"

using namespace fenrik::registry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fenrik::fuzz::ScratchFolder();
  SetAdministratorOverride(false);
  const auto file = RegistryFile(Scope::User);
  std::filesystem::create_directories(file.parent_path());
  fenrik::fuzz::WriteScratch("user.reg.tmp", data, size);
  std::filesystem::rename(fenrik::fuzz::ScratchFolder() / "user.reg.tmp", file);
  try {
    for (const char* key : {"SOFTWARE\\VARN\\FENRIK", "SOFTWARE", "a", ""}) {
      KeyExists(Scope::User, key);
      GetValue(Scope::User, key, "Path");
      GetValue(Scope::User, key, "");
    }
    CreateKey(Scope::User, "SOFTWARE\\Fuzz");
    SetValue(Scope::User, "SOFTWARE\\Fuzz", "n", RegistryValue::Number(7));
    const auto back = GetValue(Scope::User, "SOFTWARE\\Fuzz", "n");
    if (!back || back->number != 7) __builtin_trap();  // a parsed file writes back and reads again
  } catch (const RegistryError&) {
  }
  return 0;
}
