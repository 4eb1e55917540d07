/*
 * Checks output paths, opens them and puts finished files in place. OpenOutputFile asks
 * OutputFileProblem first, opens what OutputFileTarget resolved and then tests the descriptor
 * again, since the entry may change between these steps. For a whole-or-nothing write, the caller
 * fills the file named by PartFileBeside and hands it to CommitPartFile. CommitPartFile resolves
 * no links itself: its rename would replace a link at target, so it needs the path
 * OutputFileTarget returned.
 */
#include "platform/paths/OutputFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr const char* kNotRegular = " is not a regular file (a device, a pipe or a socket).";

// Where path's links end: the path of the last entry (which may not exist yet).
std::string LinkEnd(const std::string& path) {
  std::string at = path;
  // The bound ends a ring of links such as a to b to a; the path reached after 40 hops is then
  // returned although it is still a link.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::error_code ec;
    const fs::path next = fs::read_symlink(at, ec);
    if (ec) return at;
    // A relative link counts from the folder the link is in, not from the current folder: /d/a
    // holding ../e/b leads to /d/../e/b.
    at = (next.is_absolute() ? next : fs::path(at).parent_path() / next).string();
  }
  return at;
}
}  // namespace

std::string OutputFileProblem(const std::string& path) {
  if (path.empty()) return "\"\" is an empty file name.";
  struct stat own {};
  // lstat and stat neither open the file nor wait on a pipe.
  if (::lstat(path.c_str(), &own) != 0) return {};
  struct stat st {};
  if (S_ISLNK(own.st_mode) && ::stat(path.c_str(), &st) != 0)
    return path + " is a link to " + LinkEnd(path) + ", which does not exist.";
  // For a link, st already holds what stat found at its end; for anything else the entry itself is
  // judged.
  if (!S_ISLNK(own.st_mode)) st = own;
  if (S_ISDIR(st.st_mode)) return path + " is a folder, not a file.";
  if (!S_ISREG(st.st_mode)) return path + kNotRegular;
  return {};
}

std::string OutputFileTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  return LinkEnd(path);
}

std::FILE* OpenOutputFile(const std::string& path, const char* mode, std::string* why) {
  const auto fail = [&](const std::string& reason) -> std::FILE* {
    if (why) *why = reason;
    return nullptr;
  };
  if (const std::string problem = OutputFileProblem(path); !problem.empty()) return fail(problem);
  const std::string target = OutputFileTarget(path);
  const std::string m = mode ? mode : "w";
  const bool plus = m.find('+') != std::string::npos;
  // The links are resolved by now, so O_NOFOLLOW fails the open if a link has since been put at
  // target.
  int flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  if (!m.empty() && m[0] == 'a') flags |= O_APPEND;
  else if (!m.empty() && m[0] == 'w') flags |= O_TRUNC;
  else return fail(path + ": the mode " + m + " does not write.");
  // O_NONBLOCK: a pipe that appeared since the check fails the open instead of waiting.
  const int fd = ::open(target.c_str(), flags, 0644);
  if (fd < 0) return fail(path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(path + kNotRegular);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The open flags have already truncated or set appending, so fdopen only needs the matching
  // direction. The b is dropped, as it has no effect on POSIX: "wb+" becomes "w+".
  std::string fdMode = m[0] == 'a' ? "a" : "w";
  if (plus) fdMode += '+';
  std::FILE* f = ::fdopen(fd, fdMode.c_str());
  if (!f) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    return fail(path + ": " + std::strerror(error));
  }
  return f;
}

std::string PartFileBeside(const std::string& target, const std::string& suffix, const std::string& prefix) {
  const fs::path path(target);
  const std::string name = path.filename().string();
  std::string part = prefix + name + suffix;
  constexpr std::size_t kHashLength = 17;  // "-" and 16 hexadecimal digits
  // Sizes are in bytes. With a 255-byte name, ".part" and no prefix, 260 passes a NAME_MAX of 255,
  // so the name is cut to 255 - 5 - 17 = 233 bytes and the result is 255 again. When prefix and
  // suffix leave no room for the hash, the long name stays as it is.
  if (part.size() > NAME_MAX && prefix.size() + suffix.size() + kHashLength < NAME_MAX) {
    // FNV-1a over the whole name.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name) {
      hash ^= c;
      hash *= 1099511628211ull;
    }
    char hex[kHashLength + 1];
    std::snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(hash));
    part = prefix + name.substr(0, NAME_MAX - prefix.size() - suffix.size() - kHashLength) + hex + suffix;
  }
  return path.has_parent_path() ? (path.parent_path() / part).string() : part;
}

std::string OutputPathProblem(const std::string& path) {
  if (path.empty()) return "\"\" is an empty file name.";
  if (path.back() == '/' || path.back() == '\\') return path + " ends in a slash: it names a folder, not a file.";
  // PATH_MAX counts the terminating zero, hence >= here and one less in the message.
  if (path.size() >= PATH_MAX)
    return path + " is longer than the " + std::to_string(PATH_MAX - 1) + " bytes a path may hold.";
  const fs::path p(path);
  for (const fs::path& part : p) {
    if (part.string().size() > NAME_MAX)
      return path + ": the name " + part.string().substr(0, 40) + "... is longer than the " + std::to_string(NAME_MAX) +
             " bytes a name may hold.";
  }
  // The nearest entry that is there, from the file's folder up.
  std::error_code ec;
  // Made absolute so that a bare name is tried in the current folder and the walk up can reach the
  // root.
  fs::path folder = fs::absolute(p, ec).parent_path();
  if (ec) return path + ": " + ec.message();
  while (true) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return path + ": " + folder.string() + " is a file, not a folder.";
      break;
    }
    // With a file /a/f and the path /a/f/x/y, stat of /a/f/x gives ENOTDIR; the next round finds
    // /a/f itself and names it.
    if (errno == ENOTDIR) {
      // A file stands further up: find it to name it.
    } else if (errno != ENOENT) {
      return path + ": " + folder.string() + ": " + std::strerror(errno);
    }
    if (!folder.has_parent_path() || folder.parent_path() == folder) return path + ": no folder of it is there.";
    folder = folder.parent_path();
  }
  // The folder takes a new entry: made exclusively under a name of this process, removed at once.
  const fs::path probe = folder / (".fenrik-probe-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    // A probe name that is already there, for example from another thread of this process, is not
    // reported as a problem.
    if (errno == EEXIST) return {};
    return path + ": no file can be made in " + folder.string() + " (" + std::strerror(errno) + ").";
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

bool CommitPartFile(const std::string& part, const std::string& target, std::string& why) {
  const auto fail = [&](const std::string& reason) {
    why = target + ": " + reason;
    ::unlink(part.c_str());
    return false;
  };
  struct stat st {};
  // A target that does not exist yet skips this block, and part keeps the mode it was made with.
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (st.st_nlink > 1) {
      // Written through: the bytes are all there in part, so the file is rewritten from it.
      const int in = ::open(part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (in < 0) return fail(std::strerror(errno));
      // Until this open the target is untouched, so fail may remove part. O_TRUNC then empties the
      // target, and part is the only whole copy until write, fsync and close have all succeeded.
      const int out = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
      if (out < 0) {
        const int error = errno;
        ::close(in);
        return fail(std::strerror(error));
      }
      char buffer[65536];
      bool ok = true;
      int error = 0;
      for (ssize_t n; ok && (n = ::read(in, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
          if (errno == EINTR) continue;
          ok = false;
          error = errno;
          break;
        }
        // A write may take less than asked: if 40000 of 65536 bytes go out, the next round writes
        // the remaining 25536.
        for (ssize_t done = 0; ok && done < n;) {
          const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) {
            ok = false;
            error = errno;
          } else {
            done += w;
          }
        }
      }
      if (ok && ::fsync(out) != 0) ok = false, error = errno;
      // Closed in every case, but an earlier error is kept over one from close.
      if (::close(out) != 0 && ok) ok = false, error = errno;
      ::close(in);
      if (!ok) {
        // The file may be cut short now: its whole new text is kept in part, named.
        why = target + ": " + std::strerror(error ? error : EIO) + "; its whole text is kept in " + part;
        return false;
      }
      ::unlink(part.c_str());
      return true;
    }
    // The mode of the file replaced, not the new file's default.
    ::chmod(part.c_str(), st.st_mode & 07777);
  }
  // Both names lie in one folder, so the rename stays on one file system and swaps the file in a
  // single step.
  if (::rename(part.c_str(), target.c_str()) != 0) return fail(std::strerror(errno));
  return true;
}
