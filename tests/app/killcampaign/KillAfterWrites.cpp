// Loaded into a program before it starts (LD_PRELOAD), this file layer for SQLite counts the
// writes the program makes to its database files and journals (each write, truncation and
// sync is one), so that a kill can land at a chosen write whatever the machine's speed:
//   FENRIK_KILL_AFTER_WRITES=n   the program is killed (SIGKILL) at its n-th write, before it;
//   FENRIK_COUNT_WRITES=file     the number of writes made is written to file when it ends.
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct File {
  sqlite3_file self;
  sqlite3_file* real;
};

sqlite3_vfs* theBase = nullptr;
sqlite3_vfs theVfs{};
std::atomic<long> theWrites{0};
long theKillAt = 0;

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

// One more write: the program dies here when it is the chosen one.
void Count() {
  const long n = ++theWrites;
  if (theKillAt > 0 && n >= theKillAt) ::kill(::getpid(), SIGKILL);
}

const sqlite3_io_methods& Methods() {
  static const sqlite3_io_methods methods = [] {
    sqlite3_io_methods m{};
    m.iVersion = 3;
    m.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    m.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), p, n, at); };
    m.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
      Count();
      return Real(f)->pMethods->xWrite(Real(f), p, n, at);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      Count();
      return Real(f)->pMethods->xTruncate(Real(f), size);
    };
    m.xSync = [](sqlite3_file* f, int flags) {
      Count();
      return Real(f)->pMethods->xSync(Real(f), flags);
    };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); };
    m.xLock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); };
    m.xUnlock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); };
    m.xFileControl = [](sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); };
    m.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
    m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
      return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, p);
    };
    m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); };
    m.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
    m.xShmUnmap = [](sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); };
    m.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), at, n, p); };
    m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); };
    return m;
  }();
  return methods;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  File* file = reinterpret_cast<File*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  std::memset(file->real, 0, static_cast<std::size_t>(theBase->szOsFile));
  const int rc = theBase->xOpen(theBase, name, file->real, flags, outFlags);
  file->self.pMethods = file->real->pMethods ? &Methods() : nullptr;
  return rc;
}

__attribute__((constructor)) void Install() {
  if (const char* at = std::getenv("FENRIK_KILL_AFTER_WRITES")) theKillAt = std::atol(at);
  sqlite3_initialize();
  theBase = sqlite3_vfs_find(nullptr);
  if (!theBase) return;
  theVfs = *theBase;
  theVfs.zName = "fenrik-kill-after-writes";
  theVfs.szOsFile = static_cast<int>(sizeof(File)) + theBase->szOsFile;
  theVfs.xOpen = &Open;
  theVfs.pNext = nullptr;
  sqlite3_vfs_register(&theVfs, 1);
}

__attribute__((destructor)) void Report() {
  const char* path = std::getenv("FENRIK_COUNT_WRITES");
  if (!path) return;
  if (FILE* out = std::fopen(path, "w")) {
    std::fprintf(out, "%ld\n", theWrites.load());
    std::fclose(out);
  }
}

}  // namespace
