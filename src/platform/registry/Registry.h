#pragma once
// A small typed key/value store with registry semantics: keys are paths with '\' separators,
// compared without regard to ASCII case; each key holds named values of four types.
//
// The store lives in two text files, machine.reg (machine scope) and user.reg (user scope), in
// $FENRIK_REGISTRY_DIR, else in the settings folder ($XDG_CONFIG_HOME/fenrik). "Administrator"
// means the machine file may be written. Every write rewrites its file through a temporary file
// and a rename, so a crash never leaves a half-written file. All functions are thread-safe.
//
// File format, one entry a line (UTF-8):
//   [SOFTWARE\VARN\FENRIK]            a key
//   name=sz:text                      string
//   name=multi_sz:<count>:a,b,c       multi-string
//   name=hex:00ff10                   binary
//   name=dword:42                     32-bit number
// Names and texts escape '%', '=', ',', ';', '[', ']' and control characters as %XX.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fenrik::registry {

enum class Scope { Machine, User };
enum class ValueType { String, MultiString, Binary, Number };

struct RegistryValue {
  ValueType type = ValueType::String;
  std::string text;                  // String
  std::vector<std::string> strings;  // MultiString
  std::vector<std::uint8_t> bytes;   // Binary
  std::uint32_t number = 0;          // Number

  static RegistryValue String(std::string text);
  static RegistryValue MultiString(std::vector<std::string> strings);
  static RegistryValue Binary(std::vector<std::uint8_t> bytes);
  static RegistryValue Number(std::uint32_t number);
  bool operator==(const RegistryValue&) const = default;
};

// A failure of the store: a file that cannot be read, parsed or written, a missing key on a
// write, or a machine-scope write without administrator rights. The message names the file or
// key concerned.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::filesystem::path RegistryFolder();
std::filesystem::path RegistryFile(Scope scope);

// True when the machine file (or, while it does not exist, its folder) may be written.
bool IsAdministrator();
// Fixes the answer of IsAdministrator (tests, sandboxed runs); nullopt restores the file test.
void SetAdministratorOverride(std::optional<bool> administrator);

// Reads; a missing file is an empty store. Throw RegistryError when a file cannot be parsed.
bool KeyExists(Scope scope, const std::string& key);
std::optional<RegistryValue> GetValue(Scope scope, const std::string& key, const std::string& name);

// Writes; each is one atomic rewrite of the scope's file. Throw RegistryError on failure.
void CreateKey(Scope scope, const std::string& key);  // creates missing parent keys too
void SetValue(Scope scope, const std::string& key, const std::string& name,
              const RegistryValue& value);  // the key must exist
void DeleteValue(Scope scope, const std::string& key, const std::string& name);
void DeleteKey(Scope scope, const std::string& key);  // with its sub-keys

}  // namespace fenrik::registry
