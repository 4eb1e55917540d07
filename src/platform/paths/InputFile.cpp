/*
 * Turns a path into a descriptor or a reason, and a descriptor into the file's bytes.
 * ReadInputFile hands back the reason OpenInputFile gave; since a successful open clears that
 * string, the same variable then carries a read error or the empty result.
 */
#include "platform/paths/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int OpenInputFile(const std::string& path, std::string& why) {
  if (path.empty()) {
    why = "An empty file name names no file.";
    return -1;
  }
  int fd = -1;
  // O_NOCTTY keeps a terminal opened here from becoming the controlling one before fstat turns it
  // down.
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    why = errno == ENOENT ? path + " doesn't exist." : path + ": " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? path + " is a folder, not a file."
                              : path + " is not a regular file (a device, a pipe or a socket).";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  why.clear();
  return fd;
}

std::string ReadInputFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  std::string why;
  const int fd = OpenInputFile(path, why);
  if (fd < 0) return why;
  char buffer[65536];
  while (true) {
    // A read may bring fewer bytes than the buffer holds, so only 0 counts as the end.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = path + ": " + std::strerror(errno);
      bytes.clear();
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return why;
}
