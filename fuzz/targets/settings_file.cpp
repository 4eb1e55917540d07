// Settings file: any bytes as the program's settings file, read, queried and saved again.
#include <cstdint>
#include <stdexcept>

#include "FuzzSupport.h"
#include "base/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fenrik::fuzz::WriteScratch("settings.ini", data, size);
  IniFile ini;
  ini.Load(path);
  for (const char* section : {"FENRIK7", "Units", ""}) {
    for (const auto& [key, value] : ini.GetSection(section)) {
      ini.GetString(section, key, "");
      try {
        ini.GetDouble(section, key, 0.0);
      } catch (const std::exception&) {
      }
      try {
        ini.GetInt(section, key, 0);
      } catch (const std::exception&) {
      }
    }
  }
  ini.SetString("FENRIK7", "Fuzz", "1");
  ini.Save();
  IniFile again(path);  // what was saved reads back
  if (again.GetString("FENRIK7", "Fuzz", "") != "1") __builtin_trap();
  return 0;
}
