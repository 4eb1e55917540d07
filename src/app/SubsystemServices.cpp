#include "app/SubsystemServices.h"

#include "app/F5App.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/LibraryFiles.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/paths/Paths.h"
#include "shading/ShadingLayerXml.h"
#include "glzsys/GlzSysServices.h"
#include "glzsys/optics/EngineServices.h"
#include "kalde/KaldeDocument.h"
#include "mainframe/PrismoImport.h"
#include "shading/ShadingServices.h"
#include "shading/generation/CellularShadeGeneration.h"
#include "shading/kalde/KaldeRuns.h"
#include "window/WindowServices.h"

namespace {
// How to name path when a library open in the program names it: a frame's or a divider's KALDE
// model file (stored beside the library, or by a full path), or a shading layer's BSDF file.
std::string FileALibraryNames(const std::string& path, const std::vector<std::string>& libraries) {
  namespace fs = std::filesystem;
  struct Named {
    const char* table;
    const char* column;
    const char* what;
  };
  static const Named named[] = {{"Frame", "Filename", "the KALDE model file of frame "},
                                {"Divider", "Filename", "the KALDE model file of divider "},
                                {"ShadingLayer", "BSDFPath", "the BSDF file of shading layer "}};
  std::vector<std::string> all = fenrik::dao::DaoDatabase::OpenDatabaseFiles();
  all.insert(all.end(), libraries.begin(), libraries.end());
  for (const std::string& given : all) {
    std::error_code ec;
    const std::string library = fs::absolute(given, ec).string();
    if (ec || !fs::is_regular_file(library, ec)) continue;
    try {
      fenrik::dao::DaoDatabase db;
      db.Open(library, false, true, "");
      if (!db.IsOpen()) continue;
      for (const Named& n : named) {
        fenrik::dao::DaoRecordset rows(&db);
        rows.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT ID, [") + n.column + "] FROM [" + n.table + "] WHERE [" +
                                                   n.column + "] <> ''");
        for (; !rows.IsEOF(); rows.MoveNext()) {
          const std::string stored = rows.GetFieldValue(1).AsString();
          const std::string file = std::string(n.column) == "BSDFPath"
                                       ? fenrik::shading::ResolveBSDFPath(stored, library)
                                       : (fs::path(library).parent_path() / fenrik::paths::FromStoredPath(stored)).string();
          if (IsSameFile(path, file))
            return std::string(n.what) + std::to_string(rows.GetFieldValue(0).AsInt64()) + " (" + file + ") of the library " +
                   library;
        }
      }
    } catch (const std::exception&) {
      // A library that cannot be read here names no file.
    }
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
