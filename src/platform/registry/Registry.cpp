/*
 * Keeps registry keys and their values in one text file per scope. Each public operation on keys
 * or values takes the one mutex, loads and parses the whole file, works on that copy and, if it
 * changed something, writes the whole file back; no contents are kept between calls. A key is a
 * "[path]" line followed by its "name=type:data" lines. Escape and FormatValue write what Unescape
 * and ParseValue read, so each pair must change together. A file that does not parse raises
 * RegistryError before anything is saved over it.
 */
#include "platform/registry/Registry.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "platform/archive/TextCodec.h"
#include "platform/paths/InputFile.h"
#include "platform/paths/OutputFileCheck.h"
#include "platform/paths/Paths.h"

namespace fenrik::registry {
namespace fs = std::filesystem;

// The four builders each set type and the one field that FormatValue reads for that type.
RegistryValue RegistryValue::String(std::string text) {
  RegistryValue v;
  v.type = ValueType::String;
  v.text = std::move(text);
  return v;
}
RegistryValue RegistryValue::MultiString(std::vector<std::string> strings) {
  RegistryValue v;
  v.type = ValueType::MultiString;
  v.strings = std::move(strings);
  return v;
}
RegistryValue RegistryValue::Binary(std::vector<std::uint8_t> bytes) {
  RegistryValue v;
  v.type = ValueType::Binary;
  v.bytes = std::move(bytes);
  return v;
}
RegistryValue RegistryValue::Number(std::uint32_t number) {
  RegistryValue v;
  v.type = ValueType::Number;
  v.number = number;
  return v;
}

namespace {

// Guards the override and every load, change and save within this process. It is not recursive:
// the helpers in this namespace expect it held by the caller and must not call the public
// functions that lock it.
std::mutex theStoreMutex;
// Empty means that the answer comes from the file permissions.
std::optional<bool> theAdministratorOverride;

// The name is held unescaped, in the spelling it was first stored with.
struct Entry {
  std::string name;
  RegistryValue value;
};
// Keys form a flat list: a subkey is tied to its parent only by the start of its path, and need
// not stand next to it.
struct Key {
  std::string path;  // as first created, without leading or trailing '\'
  std::vector<Entry> values;
};
using Store = std::vector<Key>;

// Folds only A to Z. Bytes of UTF-8 sequences pass unchanged, so names that differ in the case of
// an accented letter stay different.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Drops empty path parts, so "\A\\B\" and "A\B" name the same key.
std::string NormalKey(const std::string& key) {
  std::string out;
  std::string part;
  // Adds the separator only between parts, so the result has none at either end; a key made of
  // separators alone comes out empty.
  auto flush = [&] {
    if (part.empty()) return;
    if (!out.empty()) out += '\\';
    out += part;
    part.clear();
  };
  // Both slashes separate, so "A/B" finds the key "A\B".
  for (char c : key) {
    if (c == '\\' || c == '/') flush();
    else part += c;
  }
  // The last part has no separator after it to trigger its flush.
  flush();
  return out;
}

const char* ScopeName(Scope scope) { return scope == Scope::Machine ? "machine" : "user"; }

// Encodes control characters and the characters the file format uses itself, so that "a=b" becomes
// "a%3Db" and the first raw '=' on a line ends the name. '%' is encoded too, or Unescape would
// misread a literal one. A backslash stays as it is, and so do UTF-8 bytes.
std::string Escape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // ';' too: a line that begins with it is a comment, so a value name such as ";x" would be
    // lost on the next reading.
    if (c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == ',' || c == '[' || c == ']' || c == ';') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Accepts both cases, since Escape writes capitals and FormatValue small letters; -1 for any other
// character.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// On false, out holds only the part decoded so far, so callers must drop it.
bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: "%41" decodes to "A", while "%4" is refused.
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]);
    const int lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Numbers are written in decimal despite the dword tag; bytes 0A FF become "hex:0aff".
std::string FormatValue(const RegistryValue& value) {
  std::ostringstream out;
  switch (value.type) {
    case ValueType::String:
      out << "sz:" << Escape(value.text);
      break;
    case ValueType::MultiString: {
      // The count tells an empty list ("multi_sz:0:") from a list of one empty string
      // ("multi_sz:1:").
      out << "multi_sz:" << value.strings.size() << ':';
      for (std::size_t i = 0; i < value.strings.size(); ++i) {
        if (i) out << ',';
        out << Escape(value.strings[i]);
      }
      break;
    }
    case ValueType::Binary: {
      static const char* hex = "0123456789abcdef";
      out << "hex:";
      for (std::uint8_t b : value.bytes) out << hex[b >> 4] << hex[b & 15];
      break;
    }
    case ValueType::Number:
      out << "dword:" << value.number;
      break;
  }
  return out.str();
}

// Returns false on any departure from the format; value may then be partly filled.
bool ParseValue(const std::string& text, RegistryValue& value) {
  // Only the first colon splits off the type, so a string may hold colons of its own.
  const auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string type = text.substr(0, colon);
  const std::string data = text.substr(colon + 1);
  if (type == "sz") {
    value = RegistryValue::String("");
    return Unescape(data, value.text);
  }
  if (type == "multi_sz") {
    const auto colon2 = data.find(':');
    // At most nine digits, so std::stoul cannot go out of range.
    if (colon2 == std::string::npos || colon2 == 0 || colon2 > 9) return false;
    for (std::size_t i = 0; i < colon2; ++i)
      if (data[i] < '0' || data[i] > '9') return false;
    const std::size_t count = std::stoul(data.substr(0, colon2));
    const std::string items = data.substr(colon2 + 1);
    value = RegistryValue::MultiString({});
    if (count == 0) return items.empty();
    std::size_t start = 0;
    // Splits at raw commas before unescaping, because a comma inside an item is stored as %2C.
    // "2:a%2Cb," gives "a,b" and an empty string, which matches the count of 2.
    for (;;) {
      const auto comma = items.find(',', start);
      std::string item;
      if (!Unescape(items.substr(start, comma == std::string::npos ? std::string::npos : comma - start), item))
        return false;
      value.strings.push_back(std::move(item));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return value.strings.size() == count;
  }
  if (type == "hex") {
    if (data.size() % 2 != 0) return false;
    value = RegistryValue::Binary({});
    for (std::size_t i = 0; i < data.size(); i += 2) {
      const int hi = HexDigit(data[i]);
      const int lo = HexDigit(data[i + 1]);
      if (hi < 0 || lo < 0) return false;
      value.bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
  }
  if (type == "dword") {
    // Ten digits hold the largest value, 4294967295, and cannot overflow the 64-bit parse; the
    // range test below then refuses 4294967296.
    if (data.empty() || data.size() > 10) return false;
    for (char c : data)
      if (c < '0' || c > '9') return false;
    const unsigned long long n = std::stoull(data);
    if (n > 0xFFFFFFFFull) return false;
    value = RegistryValue::Number(static_cast<std::uint32_t>(n));
    return true;
  }
  return false;
}

// The file's text as UTF-8 with line feeds for line ends. An editor may have saved it as UTF-16
// (with its byte-order mark) or with carriage returns alone for line ends: both are read. A
// UTF-8 byte-order mark is no part of the first line. Values never hold a raw line end (they are
// escaped), so every carriage return is a line end.
std::string RegistryText(const std::string& bytes, const fs::path& file) {
  std::string text;
  const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (le || be) {
    if (bytes.size() % 2 != 0)
      throw RegistryError("registry file " + file.string() + " is UTF-16 text cut short (an odd number of bytes)");
    // Joins two bytes in the order the mark announced. The even size checked above keeps i + 1
    // inside the text.
    const auto unit = [&](std::size_t i) -> std::uint32_t {
      const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      return le ? (a | (b << 8)) : ((a << 8) | b);
    };
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i < bytes.size(); i += 2) units += static_cast<char16_t>(unit(i));
    // A lone surrogate is refused here rather than read as U+FFFD: the file is not what it says.
    for (std::size_t i = 0; i < units.size(); ++i) {
      const char16_t u = units[i];
      // A high surrogate directly followed by a low one is a valid pair, and both are stepped
      // over.
      if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        ++i;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        throw RegistryError("registry file " + file.string() + " is UTF-16 text with a broken surrogate pair");
      }
    }
    text = fenrik::text::Utf16ToUtf8(units);
  } else {
    text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
  }
  // UTF-16 without its mark, or binary data, is not a registry file: refused by name, never read
  // as lines (and so never written back).
  if (text.find('\0') != std::string::npos)
    throw RegistryError("registry file " + file.string() + " is not text (it holds a NUL byte, as UTF-16 text without "
                        "its byte-order mark or binary data does)");
  std::string lines;
  lines.reserve(text.size());
  // Drops the carriage return of a CR LF pair and turns a lone one into a line feed: "a\r\nb\rc"
  // becomes "a\nb\nc".
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') lines += text[i];
    else if (i + 1 >= text.size() || text[i + 1] != '\n') lines += '\n';
  }
  return lines;
}

// A file that does not exist reads as an empty store. Any malformed line throws instead of being
// skipped, since the next Save would otherwise drop it for good.
Store Load(Scope scope) {
  const fs::path file = RegistryFile(scope);
  Store store;
  std::error_code ec;
  if (!fs::exists(file, ec)) return store;
  // A pipe, a device or a folder of the name is refused without waiting on it.
  std::string bytes;
  if (const std::string why = ReadInputFile(file.string(), bytes); !why.empty())
    throw RegistryError("cannot read the " + std::string(ScopeName(scope)) + " registry file: " + why);
  std::istringstream in(RegistryText(bytes, file));
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == ';') continue;
    // Built only when needed, with the number of the line being read at that moment.
    auto bad = [&] {
      return RegistryError("registry file " + file.string() + " line " + std::to_string(number) +
                           " is malformed");
    };
    if (line[0] == '[') {
      std::string path;
      // A lone "[" fails the test of the last character, so the length minus 2 cannot wrap around.
      if (line.back() != ']' || !Unescape(line.substr(1, line.size() - 2), path)) throw bad();
      store.push_back(Key{NormalKey(path), {}});
      continue;
    }
    // A value line needs a key line somewhere above it.
    if (store.empty()) throw bad();
    const auto eq = line.find('=');
    if (eq == std::string::npos) throw bad();
    Entry entry;
    if (!Unescape(line.substr(0, eq), entry.name) || !ParseValue(line.substr(eq + 1), entry.value))
      throw bad();
    store.back().values.push_back(std::move(entry));
  }
  if (in.bad()) throw RegistryError("cannot read the registry file " + file.string());
  return store;
}

// Writes the complete text to a temporary file and replaces the registry file only once that has
// succeeded, so a failed write leaves the old contents in place. Comment lines are not part of the
// store, so those added by hand are gone after a save.
void Save(Scope scope, const Store& store) {
  const fs::path file = RegistryFile(scope);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw RegistryError("cannot create the registry folder " + file.parent_path().string() + ": " + ec.message());
  std::ostringstream out;
  out << "; FENRIK registry, " << ScopeName(scope) << " scope\n";
  for (const Key& key : store) {
    out << '[' << Escape(key.path) << "]\n";
    for (const Entry& e : key.values) out << Escape(e.name) << '=' << FormatValue(e.value) << '\n';
  }
  const std::string text = out.str();
  // Only a regular file is replaced: a device, a pipe or a folder of the name is refused.
  if (const std::string problem = OutputFileProblem(file.string()); !problem.empty())
    throw RegistryError("cannot write the registry file: " + problem);
  // The process ID keeps two processes from writing the same temporary file, as in
  // ".user.reg.tmp.1234"; within one process the mutex does.
  std::string tempName = ".";
  tempName += file.filename().string();
  tempName += ".tmp.";
  tempName += std::to_string(::getpid());
  const fs::path temp = file.parent_path() / tempName;
  std::string opening;
  FILE* f = OpenOutputFile(temp.string(), "wb", &opening);
  if (f == nullptr) throw RegistryError("cannot write the registry file " + opening);
  // The order matters: fflush hands the buffered text to the system, and only then can fsync put
  // it on disk.
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
                       ::fsync(::fileno(f)) == 0;
  // Saved at once, because fclose and remove may change errno.
  const int error = errno;
  std::fclose(f);
  if (!written) {
    fs::remove(temp, ec);
    throw RegistryError("cannot write the registry file " + temp.string() + ": " + std::strerror(error));
  }
  if (std::string why; !CommitPartFile(temp.string(), OutputFileTarget(file.string()), why))
    throw RegistryError("cannot replace the registry file " + why);
}

// The pointer leads into store and is invalid once keys are added or removed. Null when there is
// no such key.
Key* FindKey(Store& store, const std::string& key) {
  const std::string wanted = Lower(NormalKey(key));
  for (Key& k : store)
    if (Lower(k.path) == wanted) return &k;
  return nullptr;
}

// An override decides alone; otherwise the answer is whether the machine file can be written.
// Needs the mutex held.
bool IsAdministratorUnlocked() {
  if (theAdministratorOverride) return *theAdministratorOverride;
  const fs::path file = RegistryFile(Scope::Machine);
  std::error_code ec;
  if (fs::exists(file, ec)) return ::access(file.c_str(), W_OK) == 0;
  // The file may be created when its nearest existing folder is writable.
  fs::path folder = file.parent_path();
  // Climbs to the first folder that exists. The root is its own parent, which ends the loop there;
  // a relative path can run out to an empty one, and the answer is then false.
  while (!folder.empty() && !fs::exists(folder, ec)) {
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

// Tests the machine scope only. Trouble writing the user file shows up as an error from Save.
void CheckWritable(Scope scope) {
  if (scope == Scope::Machine && !IsAdministratorUnlocked())
    throw RegistryError("access denied: the machine registry file " + RegistryFile(scope).string() +
                        " is not writable");
}

}  // namespace

// The environment variable is read on each call, and an empty one counts as not set.
fs::path RegistryFolder() {
  if (const char* value = std::getenv("FENRIK_REGISTRY_DIR"); value != nullptr && *value != '\0')
    return fs::path(value);
  return paths::SettingsFolder();
}

fs::path RegistryFile(Scope scope) {
  return RegistryFolder() / (scope == Scope::Machine ? "machine.reg" : "user.reg");
}

bool IsAdministrator() {
  std::lock_guard lock(theStoreMutex);
  return IsAdministratorUnlocked();
}

void SetAdministratorOverride(std::optional<bool> administrator) {
  std::lock_guard lock(theStoreMutex);
  theAdministratorOverride = administrator;
}

bool KeyExists(Scope scope, const std::string& key) {
  std::lock_guard lock(theStoreMutex);
  Store store = Load(scope);
  return FindKey(store, key) != nullptr;
}

// A missing key and a missing value both give nullopt. The result is a copy, independent of the
// store loaded here.
std::optional<RegistryValue> GetValue(Scope scope, const std::string& key, const std::string& name) {
  std::lock_guard lock(theStoreMutex);
  Store store = Load(scope);
  const Key* k = FindKey(store, key);
  if (k == nullptr) return std::nullopt;
  for (const Entry& e : k->values)
    if (SameName(e.name, name)) return e.value;
  return std::nullopt;
}

// For "A\B\C" this adds whichever of "A", "A\B" and "A\B\C" are missing, parents first, and saves
// once at the end.
void CreateKey(Scope scope, const std::string& key) {
  std::lock_guard lock(theStoreMutex);
  const std::string path = NormalKey(key);
  if (path.empty()) throw RegistryError("cannot create a registry key without a name");
  Store store = Load(scope);
  bool changed = false;
  // Every prefix of the path is a key of its own, as in the registry.
  for (std::size_t pos = 0;;) {
    const auto sep = path.find('\\', pos);
    const std::string prefix = path.substr(0, sep);
    if (FindKey(store, prefix) == nullptr) {
      store.push_back(Key{prefix, {}});
      changed = true;
    }
    if (sep == std::string::npos) break;
    pos = sep + 1;
  }
  // Leaves before the permission check, so asking for a machine key that already exists works
  // without write access.
  if (!changed) return;
  CheckWritable(scope);
  Save(scope, store);
}

// The key must exist already; it is not created here. Permission is checked first, so a refused
// caller gets that error even when the key is missing.
void SetValue(Scope scope, const std::string& key, const std::string& name, const RegistryValue& value) {
  std::lock_guard lock(theStoreMutex);
  CheckWritable(scope);
  Store store = Load(scope);
  Key* k = FindKey(store, key);
  if (k == nullptr) throw RegistryError("registry key " + NormalKey(key) + " does not exist");
  bool found = false;
  for (Entry& e : k->values) {
    if (SameName(e.name, name)) {
      // Only the value is replaced; the name keeps its earlier spelling and its place in the file.
      e.value = value;
      found = true;
      break;
    }
  }
  if (!found) k->values.push_back(Entry{name, value});
  Save(scope, store);
}

// A missing key or value is no error, and then neither write access nor a save is needed.
void DeleteValue(Scope scope, const std::string& key, const std::string& name) {
  std::lock_guard lock(theStoreMutex);
  Store store = Load(scope);
  Key* k = FindKey(store, key);
  if (k == nullptr) return;
  const auto before = k->values.size();
  std::erase_if(k->values, [&](const Entry& e) { return SameName(e.name, name); });
  if (k->values.size() == before) return;
  CheckWritable(scope);
  Save(scope, store);
}

// Removes the key with all its subkeys; does nothing when none match.
void DeleteKey(Scope scope, const std::string& key) {
  std::lock_guard lock(theStoreMutex);
  Store store = Load(scope);
  const std::string path = Lower(NormalKey(key));
  const auto before = store.size();
  // The separator test keeps siblings apart: deleting "a\b" also removes "a\b\c" but not "a\bc".
  // The length test comes first so that p[path.size()] is a character of p.
  std::erase_if(store, [&](const Key& k) {
    const std::string p = Lower(k.path);
    return p == path || (p.size() > path.size() && p.compare(0, path.size(), path) == 0 && p[path.size()] == '\\');
  });
  if (store.size() == before) return;
  CheckWritable(scope);
  Save(scope, store);
}

}  // namespace fenrik::registry
