/*
 * Turns object graphs into little-endian bytes and back. Reads check the bytes left before
 * touching the buffer, and strings, counts and objects are built on the primitive reads and
 * writes. Loading and storing number classes and objects in the same order from 1, so an index
 * written by WriteObject names the same entry in ReadObject; the two must change together. A
 * loaded object and its archive point at each other, so destroying either one or moving the
 * archive updates that link. Factories sit in one process-wide table behind a mutex and must be
 * registered before an object of their class is read.
 */
#include "platform/archive/Archive.h"

#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/archive/TextCodec.h"
#include "platform/paths/InputFile.h"
#include "platform/paths/OutputFileCheck.h"

namespace fenrik::archive {
namespace {

constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassTag = 0x8000;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
// Announces a 32-bit tag. Indexes from 0x7FFF up need that form: 0x7FFF is this marker itself, and
// a class at that index would become 0x8000|0x7FFF = 0xFFFF, the new-class tag.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
// Highest index either side hands out. It lies below the kBigClassTag bit, so that bit alone tells
// a class tag from an object tag.
constexpr std::uint32_t kMaxMapCount = 0x3FFFFFFE;
constexpr std::size_t kMaxClassName = 63;

// Built on first use, as is the table below, so a registration made from a static initialiser
// elsewhere finds both ready whatever the start-up order.
std::mutex& FactoryMutex() {
  static std::mutex mutex;
  return mutex;
}
// Callers hold FactoryMutex for as long as they use the returned map or an iterator into it.
std::map<std::string, ObjectFactory>& Factories() {
  static std::map<std::string, ObjectFactory> factories;
  return factories;
}

std::string Where(const char* what, std::size_t pos) {
  return std::string(what) + " at byte " + std::to_string(pos);
}

}  // namespace

bool RegisterArchiveClass(const std::string& className, ObjectFactory factory) {
  std::lock_guard lock(FactoryMutex());
  Factories()[className] = std::move(factory);
  return true;
}

CArchive::CArchive() : mode_(Mode::Store) { loaded_.resize(1); }

CArchive::CArchive(std::vector<std::uint8_t> bytes) : mode_(Mode::Load), bytes_(std::move(bytes)) {
  // Occupies entry 0, because tag 0 means null; the first class then lands at index 1 and its
  // object at 2.
  loaded_.resize(1);
}

// Empties the table slot but keeps it, since removing it would shift the index of every later
// entry.
CObject::~CObject() {
  if (loadedBy_ != nullptr) loadedBy_->loaded_[loadedIndex_].object = nullptr;
}

// Entries without an object, such as class names and objects already freed, have nothing to point
// back and are passed over.
void CArchive::AttachLoadedObjects(CArchive* to) {
  for (LoadedEntry& e : loaded_)
    if (e.object != nullptr) e.object->loadedBy_ = to;
}

CArchive::CArchive(CArchive&& other) noexcept
    : mode_(other.mode_),
      bytes_(std::move(other.bytes_)),
      pos_(other.pos_),
      loadedSchema_(other.loadedSchema_),
      loaded_(std::move(other.loaded_)),
      storedClasses_(std::move(other.storedClasses_)),
      storedObjects_(std::move(other.storedObjects_)),
      storeCount_(other.storeCount_) {
  // With no entries left, the source's destructor cannot detach the objects that this archive has
  // just taken over.
  other.loaded_.clear();
  AttachLoadedObjects(this);
}

CArchive& CArchive::operator=(CArchive&& other) noexcept {
  if (this == &other) return *this;
  // Must come before the table is replaced: an object of the old table still attached here would,
  // on its destruction, clear a slot that belongs to the new table.
  AttachLoadedObjects(nullptr);
  mode_ = other.mode_;
  bytes_ = std::move(other.bytes_);
  pos_ = other.pos_;
  loadedSchema_ = other.loadedSchema_;
  loaded_ = std::move(other.loaded_);
  other.loaded_.clear();
  storedClasses_ = std::move(other.storedClasses_);
  storedObjects_ = std::move(other.storedObjects_);
  storeCount_ = other.storeCount_;
  AttachLoadedObjects(this);
  return *this;
}

// Loaded objects may outlive the archive. Without this their destructors would write into a freed
// table.
CArchive::~CArchive() { AttachLoadedObjects(nullptr); }

CArchive CArchive::LoadFile(const std::filesystem::path& file) {
  // A pipe or a device of the name is refused without waiting on it.
  std::string text;
  if (const std::string why = ReadInputFile(file.string(), text); !why.empty())
    throw ArchiveError("cannot open the archive file: " + why);
  return CArchive(std::vector<std::uint8_t>(text.begin(), text.end()));
}

void CArchive::SaveFile(const std::filesystem::path& file) const {
  if (const std::string problem = OutputFileProblem(file.string()); !problem.empty())
    throw ArchiveError("cannot write the archive file: " + problem);
  // The process id goes into the temporary name so that two processes saving the same file do not
  // write into one temporary file.
  const std::filesystem::path temp = PartFileBeside(file.string(), ".tmp." + std::to_string(::getpid()));
  FILE* f = OpenOutputFile(temp.string(), "wb");
  if (f == nullptr) throw ArchiveError("cannot write the archive file " + temp.string() + ": " + std::strerror(errno));
  // The flush is part of the test because a full disk may show only when buffered bytes are pushed
  // out.
  const bool ok = std::fwrite(bytes_.data(), 1, bytes_.size(), f) == bytes_.size() && std::fflush(f) == 0;
  // Kept now, since fclose and remove may change errno before the message is built.
  const int error = errno;
  std::fclose(f);
  std::error_code ec;
  if (!ok) {
    std::filesystem::remove(temp, ec);
    throw ArchiveError("cannot write the archive file " + temp.string() + ": " + std::strerror(error));
  }
  // Reached only once all bytes were written and flushed, so a failed write never gets as far as
  // replacing the target.
  if (std::string why; !CommitPartFile(temp.string(), OutputFileTarget(file.string()), why))
    throw ArchiveError("cannot replace the archive file " + why);
}

void CArchive::RequireLoading(const char* what) const {
  if (mode_ != Mode::Load) throw ArchiveError(std::string("cannot read ") + what + " from a storing archive");
}

void CArchive::RequireStoring() const {
  if (mode_ != Mode::Store) throw ArchiveError("cannot write to a loading archive");
}

// Compares n with what is left instead of adding it to pos_, so a huge n cannot wrap round and
// pass.
void CArchive::Need(std::size_t n, const char* what) const {
  RequireLoading(what);
  if (n > Remaining())
    throw ArchiveError("archive truncated while reading " + Where(what, pos_) + ": " + std::to_string(n) +
                       " bytes needed, " + std::to_string(Remaining()) + " left");
}

void CArchive::StepBack(std::size_t n) {
  RequireLoading("the position");
  // Stops at the start: stepping back 10 from position 4 gives 0, not a wrapped unsigned value.
  pos_ = n > pos_ ? 0 : pos_ - n;
}

void CArchive::ReadBytes(void* target, std::size_t n, const char* what) {
  Need(n, what);
  // An empty read may come with null pointers, which memcpy does not allow even for zero bytes.
  if (n) std::memcpy(target, bytes_.data() + pos_, n);
  pos_ += n;
}

std::uint8_t CArchive::ReadByte(const char* what) {
  Need(1, what);
  return bytes_[pos_++];
}

std::uint16_t CArchive::ReadWord(const char* what) {
  Need(2, what);
  // Assembled byte by byte, so the result does not depend on the host's byte order: 34 12 gives
  // 0x1234.
  const std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

std::int16_t CArchive::ReadShort(const char* what) { return static_cast<std::int16_t>(ReadWord(what)); }

std::uint32_t CArchive::ReadDWord(const char* what) {
  Need(4, what);
  std::uint32_t v = 0;
  // The cast comes before the shift, because a byte of 0x80 or more promoted to int would run into
  // the sign bit when shifted by 24.
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return v;
}

std::int32_t CArchive::ReadLong(const char* what) { return static_cast<std::int32_t>(ReadDWord(what)); }

std::int64_t CArchive::ReadInt64(const char* what) {
  Need(8, what);
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
  pos_ += 8;
  return static_cast<std::int64_t>(v);
}

float CArchive::ReadFloat(const char* what) { return std::bit_cast<float>(ReadDWord(what)); }

double CArchive::ReadDouble(const char* what) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(ReadInt64(what)));
}

// Returns the length in characters, not bytes, and sets wide when the marker was met. The bytes FF
// 2C 01 give 300 narrow; FF FE FF 03 give 3 wide.
std::uint32_t CArchive::ReadStringLength(bool& wide, const char* what) {
  wide = false;
  std::uint8_t b = ReadByte(what);
  if (b < 0xFF) return b;
  std::uint16_t w = ReadWord(what);
  // Only the first 16-bit value can be the wide marker. After it the length starts afresh, and a
  // second 0xFFFE counts as the plain length 65534.
  if (w == 0xFFFE) {
    wide = true;
    b = ReadByte(what);
    if (b < 0xFF) return b;
    w = ReadWord(what);
  }
  if (w < 0xFFFF) return w;
  const std::uint32_t d = ReadDWord(what);
  if (d == 0xFFFFFFFFu) throw ArchiveError("string length beyond 32 bits while reading " + Where(what, pos_));
  return d;
}

std::string CArchive::ReadString(const char* what) {
  bool wide = false;
  const std::size_t start = pos_;
  const std::uint64_t length = ReadStringLength(wide, what);
  // Kept in 64 bits so that doubling a 32-bit length cannot overflow and slip under the check
  // below, which runs before any string is allocated.
  const std::uint64_t bytes = wide ? length * 2 : length;
  if (bytes > Remaining())
    throw ArchiveError("archive truncated while reading " + Where(what, start) + ": string of " +
                       std::to_string(length) + " characters, " + std::to_string(Remaining()) +
                       " bytes left");
  if (!wide) {
    std::string raw(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
    pos_ += length;
    return text::AnsiToUtf8(raw);
  }
  std::u16string raw(length, u'\0');
  for (std::size_t i = 0; i < length; ++i)
    raw[i] = static_cast<char16_t>(bytes_[pos_ + 2 * i] | (bytes_[pos_ + 2 * i + 1] << 8));
  pos_ += bytes;
  return text::Utf16ToUtf8(raw);
}

std::uint32_t CArchive::ReadCount(const char* what) {
  const std::uint16_t w = ReadWord(what);
  if (w != 0xFFFF) return w;
  return ReadDWord(what);
}

// Lets callers reserve room for the count at once: 1000 elements of 8 bytes with 4000 bytes left
// are refused here. An elementSize of 0 turns the check off.
std::uint32_t CArchive::ReadCountChecked(std::size_t elementSize, const char* what) {
  const std::size_t start = pos_;
  const std::uint32_t count = ReadCount(what);
  if (elementSize != 0 && static_cast<std::uint64_t>(count) * elementSize > Remaining())
    throw ArchiveError("archive truncated while reading " + Where(what, start) + ": count " +
                       std::to_string(count) + " of " + std::to_string(elementSize) + "-byte elements, " +
                       std::to_string(Remaining()) + " bytes left");
  return count;
}

// Resolves the tag to a class, then creates, registers and fills the object; null and back
// references return early. The raw pointer is owned by the caller only when the object is new,
// which ReadNewObject verifies.
CObject* CArchive::ReadObject(const char* expectedClass) {
  const std::size_t start = pos_;
  const std::uint16_t wTag = ReadWord("object tag");
  std::uint32_t obTag;
  if (wTag == kBigObjectTag) obTag = ReadDWord("object tag");
  else obTag = (static_cast<std::uint32_t>(wTag & kClassTag) << 16) | (wTag & ~kClassTag);

  std::string className;
  std::uint16_t schema = 0;
  // Tested before the class bit, which 0xFFFF also carries; otherwise a new class would be looked
  // up as index 0x7FFF.
  if (wTag == kNewClassTag) {
    schema = ReadWord("class schema");
    const std::uint16_t nameLength = ReadWord("class name length");
    if (nameLength == 0 || nameLength > kMaxClassName)
      throw ArchiveError("bad class name length " + std::to_string(nameLength) + " in " +
                         Where("object header", start));
    Need(nameLength, "class name");
    className.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), nameLength);
    pos_ += nameLength;
    if (loaded_.size() > kMaxMapCount) throw ArchiveError("too many objects in archive");
    loaded_.push_back(LoadedEntry{true, className, schema, nullptr});
  } else if (obTag & kBigClassTag) {
    const std::uint32_t index = obTag & ~kBigClassTag;
    if (index == 0 || index >= loaded_.size() || !loaded_[index].isClass)
      throw ArchiveError("bad class index " + std::to_string(index) + " in " + Where("object header", start));
    className = loaded_[index].className;
    schema = loaded_[index].schema;
  } else {
    // A reference to an object read before, or null.
    if (obTag == kNullTag) return nullptr;
    // An entry that is a class, or whose object has been freed, counts as a bad index just like
    // one past the end.
    if (obTag >= loaded_.size() || loaded_[obTag].isClass || loaded_[obTag].object == nullptr)
      throw ArchiveError("bad object index " + std::to_string(obTag) + " in " + Where("object reference", start));
    const LoadedEntry& entry = loaded_[obTag];
    if (expectedClass != nullptr && entry.className != expectedClass)
      throw ArchiveError("archive holds a " + entry.className + " where a " + expectedClass + " was expected, " +
                         Where("object reference", start));
    return entry.object;
  }

  if (expectedClass != nullptr && className != expectedClass)
    throw ArchiveError("archive holds a " + className + " where a " + expectedClass + " was expected, " +
                       Where("object header", start));
  ObjectFactory factory;
  {
    // The factory is copied out and called after the lock is released, so a factory may itself use
    // the registry without deadlock.
    std::lock_guard lock(FactoryMutex());
    const auto it = Factories().find(className);
    if (it != Factories().end()) factory = it->second;
  }
  if (!factory) throw ArchiveError("unknown class " + className + " in " + Where("object header", start));
  std::unique_ptr<CObject> object = factory();
  if (!object) throw ArchiveError("class " + className + " cannot be created");
  if (object->GetArchiveSchema() != schema)
    throw ArchiveError("class " + className + " of schema " + std::to_string(schema) + " where schema " +
                       std::to_string(object->GetArchiveSchema()) + " was expected, " +
                       Where("object header", start));
  if (loaded_.size() > kMaxMapCount) throw ArchiveError("too many objects in archive");
  const std::size_t index = loaded_.size();
  // Entered before Serialize, so that members pointing back to this object, directly or through a
  // cycle, find it, and so that nested objects get later indexes, as in WriteObject.
  loaded_.push_back(LoadedEntry{false, className, schema, object.get()});
  object->loadedBy_ = this;
  object->loadedIndex_ = index;
  // Objects nest, so the schema of the enclosing object is put back afterwards, also when
  // Serialize throws.
  const std::uint16_t outerSchema = loadedSchema_;
  loadedSchema_ = schema;
  try {
    // The object and whatever it took over leave the table as they are freed.
    object->Serialize(*this);
  } catch (...) {
    loadedSchema_ = outerSchema;
    throw;
  }
  loadedSchema_ = outerSchema;
  return object.release();
}

std::unique_ptr<CObject> CArchive::ReadNewObject(const char* expectedClass) {
  const std::size_t start = pos_;
  const std::size_t before = loaded_.size();
  const char* what = expectedClass ? expectedClass : "object";
  CObject* object = ReadObject(expectedClass);
  if (object == nullptr)
    throw ArchiveError(std::string("null object where a ") + what + " was expected, " + Where("object list", start));
  // A new object took an index of the table from `before` on; a reference added none.
  bool isNew = false;
  // Nested objects may have been added too, so the whole new range is searched. For a first object
  // of its class, the class takes `before` and the object the next index.
  for (std::size_t i = before; i < loaded_.size() && !isNew; ++i) isNew = loaded_[i].object == object;
  if (!isNew)
    throw ArchiveError(std::string("a ") + what + " read before stands again in " +
                       Where("object list", start));
  return std::unique_ptr<CObject>(object);
}

std::vector<std::string> CArchive::ReadStringArray(const char* what) {
  // Each string takes at least its one length byte, hence the element size of 1.
  const std::uint32_t count = ReadCountChecked(1, what);
  std::vector<std::string> strings;
  strings.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) strings.push_back(ReadString(what));
  return strings;
}

void CArchive::WriteStringArray(const std::vector<std::string>& strings, bool wide) {
  WriteCount(static_cast<std::uint32_t>(strings.size()));
  for (const std::string& s : strings) {
    if (wide) WriteWideString(s);
    else WriteString(s);
  }
}

void CArchive::WriteBytes(const void* source, std::size_t n) {
  RequireStoring();
  const auto* p = static_cast<const std::uint8_t*>(source);
  bytes_.insert(bytes_.end(), p, p + n);
}

void CArchive::WriteByte(std::uint8_t v) { WriteBytes(&v, 1); }
// The integer writers go through operator<<, which splits the value into little-endian bytes and
// ends in WriteBytes, where the mode is checked.
void CArchive::WriteWord(std::uint16_t v) { *this << v; }
void CArchive::WriteShort(std::int16_t v) { *this << v; }
void CArchive::WriteDWord(std::uint32_t v) { *this << v; }
void CArchive::WriteLong(std::int32_t v) { *this << v; }
void CArchive::WriteInt64(std::int64_t v) { *this << v; }
void CArchive::WriteFloat(float v) { WriteDWord(std::bit_cast<std::uint32_t>(v)); }
void CArchive::WriteDouble(double v) { WriteInt64(static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(v))); }

// Lengths from 0xFFFE up take the 32-bit form, because a 16-bit 0xFFFE would read back as the wide
// marker: 65534 is written FF FF FF FE FF 00 00.
void CArchive::WriteStringLength(std::uint64_t length) {
  if (length < 0xFF) {
    WriteByte(static_cast<std::uint8_t>(length));
  } else if (length < 0xFFFE) {
    WriteByte(0xFF);
    WriteWord(static_cast<std::uint16_t>(length));
  } else {
    // 0xFFFFFFFF itself is refused as well, since ReadStringLength rejects that value.
    if (length >= 0xFFFFFFFFu) throw ArchiveError("string too long for the archive");
    WriteByte(0xFF);
    WriteWord(0xFFFF);
    WriteDWord(static_cast<std::uint32_t>(length));
  }
}

void CArchive::WriteString(const std::string& text) {
  RequireStoring();
  WriteStringLength(text.size());
  WriteBytes(text.data(), text.size());
}

void CArchive::WriteWideString(const std::string& text) {
  RequireStoring();
  const std::u16string wide = text::Utf8ToUtf16(text);
  WriteByte(0xFF);
  WriteWord(0xFFFE);
  // Counts UTF-16 units, so a character outside the basic plane counts as two. The text é is
  // stored as FF FE FF 01 E9 00.
  WriteStringLength(wide.size());
  for (char16_t c : wide) WriteWord(static_cast<std::uint16_t>(c));
}

void CArchive::WriteCount(std::uint32_t count) {
  // 65535 already needs the long form, as 0xFFFF is the escape: FF FF FF FF 00 00.
  if (count < 0xFFFF) {
    WriteWord(static_cast<std::uint16_t>(count));
  } else {
    WriteWord(0xFFFF);
    WriteDWord(count);
  }
}

// Objects are recognised by address, so each must stay alive until storing ends; a new object at a
// freed one's address would be written as a reference to the old one.
void CArchive::WriteObject(const CObject* object) {
  RequireStoring();
  if (object == nullptr) {
    WriteWord(kNullTag);
    return;
  }
  if (const auto it = storedObjects_.find(object); it != storedObjects_.end()) {
    if (it->second < kBigObjectTag) {
      WriteWord(static_cast<std::uint16_t>(it->second));
    } else {
      WriteWord(kBigObjectTag);
      WriteDWord(it->second);
    }
    return;
  }
  const std::string className = object->GetArchiveClassName();
  if (className.empty() || className.size() > kMaxClassName)
    throw ArchiveError("class name " + className + " cannot be stored");
  if (storeCount_ >= kMaxMapCount) throw ArchiveError("too many objects for the archive");
  if (const auto it = storedClasses_.find(className); it != storedClasses_.end()) {
    if (it->second < kBigObjectTag) {
      WriteWord(static_cast<std::uint16_t>(kClassTag | it->second));
    } else {
      WriteWord(kBigObjectTag);
      WriteDWord(kBigClassTag | it->second);
    }
  } else {
    WriteWord(kNewClassTag);
    WriteWord(object->GetArchiveSchema());
    WriteWord(static_cast<std::uint16_t>(className.size()));
    WriteBytes(className.data(), className.size());
    // The class takes its index before the object, as in ReadObject. Two objects of one new class
    // give class 1, object 2, object 3, the second one under tag 0x8001.
    storedClasses_[className] = storeCount_++;
  }
  // Recorded before Serialize, so a cycle back to this object writes its index instead of
  // recursing without end.
  storedObjects_[object] = storeCount_++;
  // Serialize serves both directions and is therefore not const.
  const_cast<CObject*>(object)->Serialize(*this);
}

}  // namespace fenrik::archive
