#include "app/SubsystemServices.h"

#include "app/F5App.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/LibraryFiles.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/archive/TextCodec.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/paths/Paths.h"
#include "shading/ShadingLayerXml.h"
#include "glzsys/GlzSysServices.h"
#include "glzsys/writeback/BsdfOutputPath.h"
#include "glzsys/optics/EngineServices.h"
#include "kalde/KaldeDocument.h"
#include "mainframe/PrismoImport.h"
#include "shading/ShadingServices.h"
#include "shading/generation/CellularShadeGeneration.h"
#include "shading/generation/LvxScat.h"
#include "shading/kalde/KaldeRuns.h"
#include "window/WindowServices.h"

namespace {
// A file a library names: what it is ("the KALDE model file of frame 5") and its full path.
struct NamedFile {
  std::string what;
  std::string file;
};

// What a library file looks like now: its entry, size and modification time, the commit counter
// of its header (moved by every commit in rollback-journal mode) and its write-ahead log's size
// and time (moved by every commit in WAL mode). Equal stamps: the named files read before hold.
struct LibraryStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  unsigned char header[8] = {};
  off_t walSize = -1;
  timespec walMtime{};
  bool operator==(const LibraryStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && std::memcmp(header, o.header, sizeof header) == 0 &&
           walSize == o.walSize && walMtime.tv_sec == o.walMtime.tv_sec && walMtime.tv_nsec == o.walMtime.tv_nsec;
  }
};

std::optional<LibraryStamp> StampOf(const std::string& library) {
  struct stat st {};
  if (::stat(library.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  LibraryStamp stamp;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtime = st.st_mtim;
  // Bytes 24..27: the file change counter; 92..95: the counter the version number is valid for.
  const int fd = ::open(library.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  unsigned char head[100] = {};
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  ::close(fd);
  if (got == static_cast<ssize_t>(sizeof head)) {
    std::memcpy(stamp.header, head + 24, 4);
    std::memcpy(stamp.header + 4, head + 92, 4);
  }
  struct stat wal {};
  if (::lstat((library + "-wal").c_str(), &wal) == 0) {
    stamp.walSize = wal.st_size;
    stamp.walMtime = wal.st_mtim;
  }
  return stamp;
}

// The files a library names: a frame's or a divider's KALDE model file (stored beside the
// library, or by a full path), a shading layer's BSDF file and a glazing system's own BSDF file
// (in the BSDF folder beside the library). Throws when the library cannot be read.
std::vector<NamedFile> ReadNamedFiles(const std::string& library) {
  namespace fs = std::filesystem;
  enum class Place { besideLibrary, shadingLayerBsdf, systemBsdf };
  struct Named {
    const char* table;
    const char* column;
    const char* what;
    Place place;
  };
  static const Named named[] = {
      {"Frame", "Filename", "the KALDE model file of frame ", Place::besideLibrary},
      {"Divider", "Filename", "the KALDE model file of divider ", Place::besideLibrary},
      {"ShadingLayer", "BSDFPath", "the BSDF file of shading layer ", Place::shadingLayerBsdf},
      {"GlzSys", "BSDFPath", "the BSDF file of glazing system ", Place::systemBsdf}};
  const fs::path folder = fs::path(library).parent_path();
  std::vector<NamedFile> files;
  fenrik::dao::DaoDatabase db;
  db.Open(library, false, true, "");
  if (!db.IsOpen()) throw std::runtime_error("not open");
  for (const Named& n : named) {
    fenrik::dao::DaoRecordset rows(&db);
    const std::string sql = std::string("SELECT DISTINCT ID, [") + n.column + "]" +
                            (n.place == Place::systemBsdf ? ", [Name]" : "") + " FROM [" + n.table + "] WHERE [" +
                            n.column + "] <> ''";
    if (n.place != Place::systemBsdf) {
      rows.Open(fenrik::dao::dbOpenSnapshot, sql);
    } else {
      // A library older than the systems' BSDF column still names its other files.
      try {
        rows.Open(fenrik::dao::dbOpenSnapshot, sql);
      } catch (const std::exception&) {
        continue;
      }
    }
    for (; !rows.IsEOF(); rows.MoveNext()) {
      const std::string stored = rows.GetFieldValue(1).AsString();
      std::string file;
      switch (n.place) {
        case Place::besideLibrary: file = (folder / fenrik::paths::FromStoredPath(stored)).string(); break;
        case Place::shadingLayerBsdf: file = fenrik::shading::ResolveBSDFPath(stored, library); break;
        case Place::systemBsdf:
          // Where a calculation in batch mode writes it and the scatter program reads it.
          file = ResolveBsdfOutputPath(rows.GetFieldValue(2).AsString(), fenrik::text::AnsiToUtf8(stored), true,
                                       (folder / "BSDFs").string() + "/", false)
                     .path;
          break;
      }
      if (!file.empty())
        files.push_back({std::string(n.what) + std::to_string(rows.GetFieldValue(0).AsInt64()), std::move(file)});
    }
  }
  return files;
}

// How to name path when it is a file of a helper program's run on the library: the frame program's
// model, log, results, version output and password file in the debug folder beside it, or any file
// of the scatter program's work folder (scene, MGF, band result and error log, named after bands).
// The runs remove and rewrite those files, and read them back as the helper's answer.
std::string HelperProgramFile(const std::string& path, const std::string& library) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  const fs::path debug = fs::path(library).parent_path() / "Debug";
  if (fenrik::shading::IsKaldeRunFileName(file.filename().string()) && IsSameFile(folder.string(), debug.string()))
    return "a file the frame program's runs write and read back (" + (debug / file.filename()).string() +
           ") beside the library " + library;
  const std::string scatter = LvxScat::workFolderOf(library);
  if (!file.filename().empty() && IsSameFile(folder.string(), scatter))
    return "a file of the scatter program's work folder " + scatter + " beside the library " + library;
  return {};
}

// How to name path when a library open in the program names it. Each library's named files are
// read once and kept while the library file stays as it was: a command that checks many outputs
// reads each library once, and a commit in between is seen.
std::string FileALibraryNames(const std::string& path, const std::vector<std::string>& libraries) {
  namespace fs = std::filesystem;
  struct Kept {
    LibraryStamp stamp;
    std::vector<NamedFile> files;
  };
  static std::mutex guard;
  static std::map<std::string, Kept> kept;
  std::vector<std::string> all = fenrik::dao::DaoDatabase::OpenDatabaseFiles();
  all.insert(all.end(), libraries.begin(), libraries.end());
  for (const std::string& given : all) {
    std::error_code ec;
    const std::string library = fs::absolute(given, ec).string();
    if (ec || !fs::is_regular_file(library, ec)) continue;
    const std::optional<LibraryStamp> stamp = StampOf(library);
    if (!stamp) continue;
    std::vector<NamedFile> files;
    bool known = false;
    {
      std::lock_guard<std::mutex> lock(guard);
      if (auto it = kept.find(library); it != kept.end() && it->second.stamp == *stamp) {
        files = it->second.files;
        known = true;
      } else {
        kept.erase(library);
      }
    }
    if (!known) {
      try {
        files = ReadNamedFiles(library);
      } catch (const std::exception&) {
        // A library that cannot be read here names no file; it is tried again at the next check.
        continue;
      }
      // Kept only when the library did not change while it was read.
      if (const std::optional<LibraryStamp> after = StampOf(library); after && *after == *stamp) {
        std::lock_guard<std::mutex> lock(guard);
        kept[library] = {*stamp, files};
      }
    }
    for (const NamedFile& named : files)
      if (IsSameFile(path, named.file)) return named.what + " (" + named.file + ") of the library " + library;
    if (std::string helper = HelperProgramFile(path, library); !helper.empty()) return helper;
  }
  return {};
}
}  // namespace

void RegisterCoreServices() {
  SetLibraryNamedFileCheck(FileALibraryNames);
  fenrik::shading::RegisterShadingServices();
  fenrik::shading::RegisterCellularShadeGeneration();
  RegisterGlzSysServices();
  RegisterWindowFrameServices();
  RegisterListCalcServices();
  RegisterKaldeServices();
  fenrik::shading::RegisterCellularKaldeServices();
  SetProgramTitleFunction([] { return theApp.m_strTitle; });
  // The glass import from the PRISMO database and the KORV update open it the way the
  // application does.
  librecords::SetOpticalDatabaseOpener([] { return theApp.OpenPrismoDatabase(); });
}
