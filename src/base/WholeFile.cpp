#include "base/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& why) {
  const std::string part = path + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  const int error = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    why = path + ": " + std::strerror(written ? errno : error);
    std::remove(part.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) {
    why = path + ": " + ec.message();
    std::remove(part.c_str());
    return false;
  }
  return true;
}

bool CopyFileWhole(const std::string& from, const std::string& to, std::string& why) {
  std::FILE* f = std::fopen(from.c_str(), "rb");
  if (!f) {
    why = from + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  // A read that stopped on an error (a folder, a device gone) is not the end of the file.
  const bool whole = std::ferror(f) == 0;
  const int error = errno;
  std::fclose(f);
  if (!whole) {
    why = from + ": " + std::strerror(error);
    return false;
  }
  return WriteFileWhole(to, bytes, why);
}
