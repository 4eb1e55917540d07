#pragma once
// A file layer for SQLite that passes everything to the machine's own, except that, once armed,
// the next write to a main database file fails as on a full disk. Writes to a database file
// happen when a transaction commits, so arming it before a commit makes that commit fail for
// real: the journal is written, the database refuses its pages. The failure is one-off, as a
// disk that has room again: what SQLite does next (undoing the transaction from its journal)
// works. Installed as the default while it lives; files opened while it is installed go on
// through it after it is gone.
#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace testing_support {

class FailingWritesVfs {
 public:
  FailingWritesVfs() {
    base_ = sqlite3_vfs_find(nullptr);
    Base() = base_;
    vfs_ = *base_;
    vfs_.zName = "fenrik-failing-writes";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.xOpen = &Open;
    vfs_.pNext = nullptr;
    Armed() = false;
    FailureCount() = 0;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FailingWritesVfs() {
    sqlite3_vfs_register(base_, 1);
    sqlite3_vfs_unregister(&vfs_);
  }
  FailingWritesVfs(const FailingWritesVfs&) = delete;
  FailingWritesVfs& operator=(const FailingWritesVfs&) = delete;

  // The next write to a main database file fails with code (a full disk by default).
  static void FailNextDatabaseWrite(int code = SQLITE_FULL) {
    FailureCode() = code;
    Armed() = true;
  }
  // The writes that failed since it was installed.
  static int Failures() { return FailureCount().load(); }

 private:
  struct File {
    sqlite3_file self;
    sqlite3_file* real;
    bool database;
  };
  static std::atomic<bool>& Armed() {
    static std::atomic<bool> armed{false};
    return armed;
  }
  static std::atomic<int>& FailureCode() {
    static std::atomic<int> code{SQLITE_FULL};
    return code;
  }
  static std::atomic<int>& FailureCount() {
    static std::atomic<int> count{0};
    return count;
  }
  static sqlite3_vfs*& Base() {
    static sqlite3_vfs* base = nullptr;
    return base;
  }
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    std::memset(file->real, 0, static_cast<std::size_t>(Base()->szOsFile));
    const int rc = Base()->xOpen(Base(), name, file->real, flags, outFlags);
    file->self.pMethods = file->real->pMethods ? &Methods() : nullptr;
    return rc;
  }

  static const sqlite3_io_methods& Methods() {
    static const sqlite3_io_methods methods = [] {
      sqlite3_io_methods m{};
      m.iVersion = 3;
      m.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
      m.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), p, n, at); };
      m.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        if (reinterpret_cast<File*>(f)->database && Armed().exchange(false)) {
          ++FailureCount();
          return FailureCode().load();
        }
        return Real(f)->pMethods->xWrite(Real(f), p, n, at);
      };
      m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); };
      m.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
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

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
};

}  // namespace testing_support
