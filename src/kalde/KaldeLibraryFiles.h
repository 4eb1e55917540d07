#pragma once
// The library files of the gas and material lists: reading and writing a whole file through
// one archive, and the object-list form that leaves document-local entries out.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"

namespace kalde {

// Loads the library at path through serialize: -1 with message 33322 when the file cannot be
// opened, -1 when the archive is damaged (whatever was read before stays); 0 on success, and
// path becomes the file's full path.
int LoadLibraryFile(std::string& path, const std::function<void(fenrik::archive::CArchive&)>& serialize);
// Writes the library through serialize into path (through a temporary file); false with a
// message naming the file when it cannot be written.
bool SaveLibraryFile(const std::filesystem::path& path, const std::function<void(fenrik::archive::CArchive&)>& serialize);

// Writes the entries that are not document-local as an object list, then moves the
// document-local ones behind all others in items.
template <class T>
void StoreWithoutLocal(fenrik::archive::CArchive& ar, std::vector<T*>& items) {
  std::vector<T*> kept, local;
  for (T* item : items) (item->IsDocumentLocal() ? local : kept).push_back(item);
  ar.WriteCount(static_cast<std::uint32_t>(kept.size()));
  for (T* item : kept) ar.WriteObject(item);
  items = kept;
  items.insert(items.end(), local.begin(), local.end());
}

}  // namespace kalde
