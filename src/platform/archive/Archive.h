#pragma once
// Reader and writer of the class-library archive byte layout, as found in model files:
//   - integers and floats little-endian, 1, 2, 4 or 8 bytes;
//   - strings with a length prefix: one byte below 0xFF, else 0xFF and a 16-bit length below
//     0xFFFF, else 0xFFFF and a 32-bit length; a wide (UTF-16) string is marked by the bytes
//     FF FE FF before its length;
//   - element counts: 16 bits, or 0xFFFF followed by 32 bits;
//   - objects: a tag word (0 null, 0xFFFF new class, 0x8000|n a known class, n an object read
//     before, 0x7FFF followed by a 32-bit tag for large indexes); a new class is its schema
//     word, a 16-bit name length and the name; classes and objects share one index from 1.
//     A class is created by its registered name, and its schema must be the one the class
//     writes (GetArchiveSchema).
//
// Loading reads from a byte buffer that holds the whole file. Every length, count and index
// read is checked against the bytes that remain or the objects read so far; a truncated or
// malformed archive raises ArchiveError naming what was being read, never a crash or a huge
// allocation.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace fenrik::archive {

class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CArchive;

// Base of every class stored as an archive object. An object created by a loading archive
// stays known to it until either ends: an object freed while its archive is still open takes
// itself out of the archive's object table, so a later reference to it in the bytes is
// refused as a bad index rather than reaching freed memory.
class CObject {
 public:
  CObject() = default;
  // A copy is an object of its own, known to no archive.
  CObject(const CObject&) {}
  CObject& operator=(const CObject&) { return *this; }
  virtual ~CObject();
  virtual void Serialize(CArchive& ar) = 0;
  // The class name and schema number written into the archive.
  virtual const char* GetArchiveClassName() const = 0;
  virtual std::uint16_t GetArchiveSchema() const { return 0; }

 private:
  friend class CArchive;
  CArchive* loadedBy_ = nullptr;  // the loading archive whose table holds this object
  std::size_t loadedIndex_ = 0;   // its entry there
};

using ObjectFactory = std::function<std::unique_ptr<CObject>()>;
// Makes a class known to ReadObject under its archive name (process-wide; later registrations
// replace earlier ones). Returns true so that it can initialise a static.
bool RegisterArchiveClass(const std::string& className, ObjectFactory factory);

class CArchive {
 public:
  enum class Mode { Load, Store };

  // A storing archive that collects its bytes in memory.
  CArchive();
  // A loading archive over the bytes.
  explicit CArchive(std::vector<std::uint8_t> bytes);
  // Reads a whole file into a loading archive; ArchiveError when it cannot be read.
  static CArchive LoadFile(const std::filesystem::path& file);
  // Writes the stored bytes to a file through a temporary file and a rename.
  void SaveFile(const std::filesystem::path& file) const;

  CArchive(CArchive&&) noexcept;
  CArchive& operator=(CArchive&&) noexcept;
  ~CArchive();

  bool IsLoading() const { return mode_ == Mode::Load; }
  bool IsStoring() const { return mode_ == Mode::Store; }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  // Loading: moves the read position back by n bytes (at most to the start).
  void StepBack(std::size_t n);

  // ---- Reading (each raises ArchiveError when storing or when the bytes run out) ----
  std::uint8_t ReadByte(const char* what = "byte");
  std::uint16_t ReadWord(const char* what = "16-bit word");
  std::int16_t ReadShort(const char* what = "16-bit integer");
  std::uint32_t ReadDWord(const char* what = "32-bit word");
  std::int32_t ReadLong(const char* what = "32-bit integer");
  std::int64_t ReadInt64(const char* what = "64-bit integer");
  float ReadFloat(const char* what = "float");
  double ReadDouble(const char* what = "double");
  void ReadBytes(void* target, std::size_t n, const char* what = "bytes");
  // A narrow or wide string, returned as UTF-8 (narrow bytes: UTF-8, else Windows-1252).
  std::string ReadString(const char* what = "string");
  // An element count; ReadCountChecked also checks that count x elementSize bytes remain.
  std::uint32_t ReadCount(const char* what = "element count");
  std::uint32_t ReadCountChecked(std::size_t elementSize, const char* what = "element count");
  // Raises ArchiveError naming what unless n bytes remain to be read.
  void RequireRemaining(std::size_t n, const char* what) const { Need(n, what); }
  // An object. A new object is created through its registered class and serialised; the
  // caller owns it. An object read before is returned again (owned by whoever got it first).
  // Null for a null tag. expectedClass, when given, must be the object's class name.
  CObject* ReadObject(const char* expectedClass = nullptr);
  // An object that the caller is to own: a null tag or a reference to an object read before
  // (which has an owner already) raises ArchiveError, as owning lists never hold either.
  // expectedClass null accepts any class.
  std::unique_ptr<CObject> ReadNewObject(const char* expectedClass);
  template <class T>
  std::unique_ptr<T> ReadNewObjectAs(const char* expectedClass) {
    // The class name was checked, so the object is of the class registered under it.
    return std::unique_ptr<T>(static_cast<T*>(ReadNewObject(expectedClass).release()));
  }
  // The element count of an object list or array (each element takes at least two bytes).
  std::uint32_t ReadObjectCount(const char* what = "object count") { return ReadCountChecked(2, what); }
  // A string array: its count, then each string.
  std::vector<std::string> ReadStringArray(const char* what = "string array");
  // The schema number of the class of the object being read (0 outside ReadObject).
  std::uint16_t GetObjectSchema() const { return loadedSchema_; }

  // ---- Writing (each raises ArchiveError when loading) ----
  void WriteByte(std::uint8_t v);
  void WriteWord(std::uint16_t v);
  void WriteShort(std::int16_t v);
  void WriteDWord(std::uint32_t v);
  void WriteLong(std::int32_t v);
  void WriteInt64(std::int64_t v);
  void WriteFloat(float v);
  void WriteDouble(double v);
  void WriteBytes(const void* source, std::size_t n);
  // A narrow string (the UTF-8 bytes as they are) and a wide string (UTF-16).
  void WriteString(const std::string& text);
  void WriteWideString(const std::string& text);
  void WriteCount(std::uint32_t count);
  void WriteStringArray(const std::vector<std::string>& strings, bool wide = true);
  // An object with its class header the first time; its index when written before.
  void WriteObject(const CObject* object);

  // Stream forms for the arithmetic types of the stored layouts.
  template <class T>
    requires std::is_arithmetic_v<T>
  CArchive& operator<<(T v) {
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8,
                  "store arithmetic types of at most 8 bytes");
    if constexpr (std::is_floating_point_v<T>) {
      if constexpr (sizeof(T) == 4) WriteFloat(v);
      else WriteDouble(static_cast<double>(v));
    } else {
      std::uint8_t raw[sizeof(T)];
      auto u = static_cast<std::make_unsigned_t<T>>(v);
      for (std::size_t i = 0; i < sizeof(T); ++i) raw[i] = static_cast<std::uint8_t>(u >> (8 * i));
      WriteBytes(raw, sizeof(T));
    }
    return *this;
  }
  template <class T>
    requires std::is_arithmetic_v<T>
  CArchive& operator>>(T& v) {
    static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8,
                  "load arithmetic types of at most 8 bytes");
    if constexpr (std::is_floating_point_v<T>) {
      if constexpr (sizeof(T) == 4) v = ReadFloat();
      else v = static_cast<T>(ReadDouble());
    } else {
      std::uint8_t raw[sizeof(T)];
      ReadBytes(raw, sizeof(T), "value");
      std::make_unsigned_t<T> u = 0;
      for (std::size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<std::make_unsigned_t<T>>(u | (static_cast<std::make_unsigned_t<T>>(raw[i]) << (8 * i)));
      v = static_cast<T>(u);
    }
    return *this;
  }

 private:
  friend class CObject;
  // Points the objects of the table at this archive (after a move) or at none (at its end).
  void AttachLoadedObjects(CArchive* to);
  void Need(std::size_t n, const char* what) const;
  void RequireLoading(const char* what) const;
  void RequireStoring() const;
  std::uint32_t ReadStringLength(bool& wide, const char* what);
  void WriteStringLength(std::uint64_t length);

  Mode mode_;
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::uint16_t loadedSchema_ = 0;

  // Loading: the shared index (entry 0 unused). Each entry is a class name or an object.
  struct LoadedEntry {
    bool isClass = false;
    std::string className;
    std::uint16_t schema = 0;
    CObject* object = nullptr;
  };
  std::vector<LoadedEntry> loaded_;
  // Storing: indexes of classes and objects written so far.
  std::map<std::string, std::uint32_t> storedClasses_;
  std::map<const CObject*, std::uint32_t> storedObjects_;
  std::uint32_t storeCount_ = 1;
};

}  // namespace fenrik::archive
