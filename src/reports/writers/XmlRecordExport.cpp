#include "reports/writers/XmlRecordExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <sys/types.h>

#include "base/LibraryFiles.h"
#include "base/LogFile.h"
#include "base/WholeFile.h"
#include "base/MessageRoutines.h"
#include "base/Utilities.h"
#include "platform/paths/OutputFileCheck.h"
#include "database/F5Database.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "libraries/ChromogenicProduct.h"
#include "platform/dao/DaoException.h"
#include "window/F5Set.h"

namespace {

// The export's lines end with CR LF: a stream whose "\n" reach the bytes as "\r\n", so that
// every writer of the export can end its lines with "\n". The bytes are gathered in memory and
// written to the file whole at the end (WriteFileWhole), so that a disk that fills leaves an
// earlier export of the name as it was.
struct CrLfBuffer {
  std::string* bytes = nullptr;
};

ssize_t CrLfWrite(void* cookie, const char* data, size_t size) {
  std::string& out = *static_cast<CrLfBuffer*>(cookie)->bytes;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') out.push_back('\r');
    out.push_back(data[i]);
  }
  return static_cast<ssize_t>(size);
}

int CrLfClose(void* cookie) {
  delete static_cast<CrLfBuffer*>(cookie);
  return 0;
}

std::FILE* OpenCrLfBuffer(std::string& bytes) {
  auto* cookie = new CrLfBuffer{&bytes};
  std::FILE* file = fopencookie(cookie, "w", cookie_io_functions_t{nullptr, CrLfWrite, nullptr, CrLfClose});
  if (!file) delete cookie;
  return file;
}

// The gathering stream, closed on every way out (an export stopped by an error writes no file).
struct ExportBuffer {
  std::string bytes;
  std::FILE* file = OpenCrLfBuffer(bytes);
  ExportBuffer() = default;
  ExportBuffer(const ExportBuffer&) = delete;
  ExportBuffer& operator=(const ExportBuffer&) = delete;
  ~ExportBuffer() {
    if (file) std::fclose(file);
  }
};

// Closes the stream and writes what it gathered to path whole; false, with the reason collected,
// when the file cannot be written (an earlier file of the name then stays as it was).
bool WriteExportFile(ExportBuffer& buffer, const std::string& path, const std::string& table) {
  std::fclose(buffer.file);
  buffer.file = nullptr;
  const std::string& bytes = buffer.bytes;
  std::string why;
  if (WriteFileWhole(path, bytes, why)) return true;
  LogAndCollectMessage("The XML file \"" + path + "\" could not be written (" + why + "); the table " + table +
                       " was not exported.");
  return false;
}

const StringTableRegistrar kExportTexts{
    {265, "Warning: Table name must be defined using -DBExportTable before specifying -DBExportXML"},
    {266, "Trouble exporting database table "},
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return Upper(a) < Upper(b); }
};

using ExportTableMap = std::map<std::string, ExportTableInfo, NoCaseLess>;

const ExportTableMap& BuildExportTableMap() {
  static const ExportTableMap map = [] {
    ExportTableMap m;
    const ExportTableInfo entries[] = {
        {"Window", "ID", "", {"GlzSysList", "FrameList", "DividerList"}},
        {"GlzSysList", "GlzSysID", "ParentID", {"GlzSys"}},
        {"FrameList", "FrameID", "ParentID", {"Frame"}},
        {"DividerList", "DividerID", "ParentID", {"Divider"}},
        {"GlzSys", "ID", "", {"GlassList", "ShadeList", "GapList"}},
        {"GlassList", "ID", "ParentID", {"Glass"}},
        {"ShadeList", "ID", "ParentID", {"ShadingLayer"}},
        {"GapList", "ID", "ParentID", {"Gap"}},
        {"ShadingLayer", "ShadeMaterialID", "ID", {"ShadeMaterial"}},
        {"Glass", "ID", "", {}},
        {"ShadeMaterial", "ID", "", {}},
        {"Gap", "ID", "", {}},
        {"Frame", "ID", "", {}},
        {"Divider", "ID", "", {}},
    };
    for (const ExportTableInfo& e : entries) m[e.tableName] = e;
    return m;
  }();
  return map;
}

void Log(const std::string& text) { AddInfoToDefaultLog(text); }

// The tables whose child rows carry the chromogenic state of their parent.
bool HasStateColumn(const std::string& table) { return table == "GlassList" || table == "GlzSysList"; }

std::string BuildExportSelect(const ExportTableInfo& info, std::int32_t key, int index, int chromicsIndex) {
  const bool shadingLayer = info.tableName == "ShadingLayer";
  const std::string& keyColumn = info.parentField.empty() && !shadingLayer ? info.idField : info.parentField;
  std::string sql = "SELECT * FROM [" + info.tableName + "] WHERE [" + keyColumn + "] = " + std::to_string(key);
  if (!info.parentField.empty() && !shadingLayer) {
    sql += " AND [Index] = " + std::to_string(index);
    if (HasStateColumn(info.tableName)) sql += " AND [ChromicsIndex] = " + std::to_string(chromicsIndex);
  }
  return sql;
}

// Set when a record of the export could not be read; the run reports the export as failed.
bool theExportTrouble = false;

void exportRecord(std::FILE* file, const std::string& table, std::int32_t key, int index, int chromicsIndex) {
  Log("Begin exportRecord(" + table + ", " + std::to_string(key) + ", " + std::to_string(index) + ")");
  if (table == "GlzSys") {
    exportGlzSys(file, key, 0);
    return;
  }
  const ExportTableInfo info = GetExportTableInfo(table);
  const std::string sql = BuildExportSelect(info, key, index, chromicsIndex);
  CF5DaoRecordset rs;
  try {
    rs.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, sql);
  } catch (const std::exception& e) {
    LogAndCollectMessage(LoadResString(266) + " " + table);
    Log("Failed to open table. Error:");
    Log(e.what());
    theExportTrouble = true;
    return;
  } catch (...) {
    LogAndCollectMessage(LoadResString(266) + " " + table);
    Log("Unknown exception caught when trying to run " + sql);
    theExportTrouble = true;
    return;
  }
  if (rs.IsEOF()) {
    Log("No records found, returning");
    return;
  }
  const bool hasChildren = !info.children.empty();
  rs.WriteXmlRecord(file, info.tableName, !hasChildren);
  const std::int32_t current = hasChildren ? rs.GetLongField(info.idField) : 0;
  rs.Close();
  if (!hasChildren) return;
  Log("currentRecordID: " + std::to_string(current));
  for (const std::string& child : info.children) {
    Log("Trying to export child table: " + child + " with id field " + GetExportTableInfo(child).idField);
    exportRecord(file, child, current, index, chromicsIndex);
  }
  std::fputs(("</" + info.tableName + ">\n").c_str(), file);
}

// Writes every row of sql under the table's name, closed: the rows of a table without children.
void WriteRows(std::FILE* file, const std::string& table, const std::string& sql) {
  CF5DaoRecordset rs;
  rs.Open(fenrik::dao::dbOpenSnapshot, sql);
  for (; !rs.IsEOF(); rs.MoveNext()) rs.WriteXmlRecord(file, table, true);
  rs.Close();
}

// A glass record with its optical data: the Glass row, left open, with its GlazingProperties row
// and that row's SpectralData rows, and (withStates) the Chromogenics rows of the product and
// every state glass they name, each with its own optical data. The caller closes the element.
// False when there is no such glass.
bool WriteGlassWithOpticalData(std::FILE* file, std::int32_t glass, bool withStates) {
  {
    CF5DaoRecordset rs;
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [Glass] WHERE [ID] = " + std::to_string(glass));
    if (rs.IsEOF()) return false;
    rs.WriteXmlRecord(file, "Glass", false);
  }
  std::vector<std::int32_t> stateGlasses;
  CF5DaoRecordset product;
  product.Open(fenrik::dao::dbOpenSnapshot,
               "SELECT * FROM [GlazingProperties] WHERE [NFRC_ID] = " + std::to_string(glass) + " ORDER BY [GlazingID]");
  for (; !product.IsEOF(); product.MoveNext()) {
    const std::int32_t glazing = static_cast<std::int32_t>(product.GetFieldValue("GlazingID").AsInt64());
    product.WriteXmlRecord(file, "GlazingProperties", false);
    WriteRows(file, "SpectralData", "SELECT * FROM [SpectralData] WHERE [GlazingID] = " + std::to_string(glazing));
    if (withStates) {
      const std::string states = "SELECT * FROM [Chromogenics] WHERE [ParentID] = " + std::to_string(glazing) +
                                 " ORDER BY [Index]";
      WriteRows(file, "Chromogenics", states);
      CF5DaoRecordset rows;
      rows.Open(fenrik::dao::dbOpenSnapshot,
                "SELECT g.[NFRC_ID] FROM [Chromogenics] c INNER JOIN [GlazingProperties] g ON g.[GlazingID] = c.[GlzID] "
                "WHERE c.[ParentID] = " + std::to_string(glazing) + " ORDER BY c.[Index]");
      for (; !rows.IsEOF(); rows.MoveNext()) {
        const auto v = rows.GetFieldValue(0);
        if (v.IsNull()) continue;
        const std::int32_t state = static_cast<std::int32_t>(v.AsInt64());
        if (state != glass && std::find(stateGlasses.begin(), stateGlasses.end(), state) == stateGlasses.end())
          stateGlasses.push_back(state);
      }
    }
    std::fputs("</GlazingProperties>\n", file);
  }
  product.Close();
  for (std::int32_t state : stateGlasses)
    if (WriteGlassWithOpticalData(file, state, false)) std::fputs("</Glass>\n", file);
  return true;
}

// The chromogenic product the layers of glazing system id stand for, found as the calculation
// finds it (also when the base layer row names state 0's own glass rather than the product),
// written whole: its Glass row with its optical data, its Chromogenics rows and every state glass.
// A system without one writes nothing.
void ExportChromogenicProduct(std::FILE* file, std::int32_t id, int layers) {
  std::vector<LayerGlazingProduct> products(static_cast<std::size_t>(std::clamp(layers, 0, 100)));
  {
    CF5DaoRecordset rows;
    rows.Open(fenrik::dao::dbOpenSnapshot,
              "SELECT l.[Index], g.[GlazingID], g.[GlazingTypeID] FROM [GlassList] l INNER JOIN [GlazingProperties] g ON "
              "g.[NFRC_ID] = l.[ID] WHERE l.[ParentID] = " + std::to_string(id) +
                  " AND l.[ChromicsIndex] = 0 AND l.[ShadeFlag] = 0 ORDER BY l.[Index], g.[GlazingID]");
    for (; !rows.IsEOF(); rows.MoveNext()) {
      const std::int64_t position = rows.GetFieldValue(0).AsInt64() - 1;
      if (position < 0 || position >= static_cast<std::int64_t>(products.size())) continue;
      LayerGlazingProduct& p = products[static_cast<std::size_t>(position)];
      if (p.glazingID != 0) continue;  // the first optical-data row of the glass
      const auto type = rows.GetFieldValue(2);
      p = {static_cast<std::int32_t>(rows.GetFieldValue(1).AsInt64()), type.IsNull() ? 1 : static_cast<int>(type.AsInt64())};
    }
  }
  ReadStateLayerProducts(&GetMainDatabase(), id, products);
  const ChromogenicLayerFound found = FindChromogenicLayerOf(&GetMainDatabase(), products);
  if (found.count == 0 || found.productID == 0) return;
  CF5DaoRecordset product;
  product.Open(fenrik::dao::dbOpenSnapshot,
               "SELECT [NFRC_ID] FROM [GlazingProperties] WHERE [GlazingID] = " + std::to_string(found.productID));
  if (product.IsEOF() || product.GetFieldValue(0).IsNull()) return;
  const std::int32_t glass = static_cast<std::int32_t>(product.GetFieldValue(0).AsInt64());
  product.Close();
  Log("Exporting chromogenic product glass " + std::to_string(glass) + " of GlzSys " + std::to_string(id));
  if (WriteGlassWithOpticalData(file, glass, true)) std::fputs("</Glass>\n", file);
}

}  // namespace

bool IsExportTable(const std::string& table) { return BuildExportTableMap().count(table) != 0; }

ExportTableInfo GetExportTableInfo(const std::string& table) {
  const auto& map = BuildExportTableMap();
  const auto it = map.find(table);
  return it == map.end() ? ExportTableInfo{} : it->second;
}

bool exportWindow(std::FILE* file, std::int32_t id, int chromicsIndex) {
  CF5Set window;
  if (!OpenWhere(window, "ID=" + std::to_string(id) + " AND ChromicsIndex=" + std::to_string(chromicsIndex))) {
    LogAndCollectMessage(LoadResString(266) + " Window ID: " + std::to_string(id));
    return false;
  }
  window.WriteXmlRecord(file, "Window", false);
  const int lites = window.m_NVisionAreas;
  const int frames = window.GetNumFrames();
  window.Close();
  for (int i = 1; i <= lites; ++i) exportRecord(file, "GlzSysList", id, i, chromicsIndex);
  for (int j = 1; j <= lites; ++j) exportRecord(file, "DividerList", id, j, chromicsIndex);
  for (int j = 1; j <= frames; ++j) exportRecord(file, "FrameList", id, j, chromicsIndex);
  std::fputs("</Window>\n", file);
  return true;
}

bool exportGlzSys(std::FILE* file, std::int32_t id, int chromicsIndex) {
  Log("Begin exportGlzSys for id " + std::to_string(id));
  CGlzSysRS system;
  if (!system.SelectState(id, chromicsIndex)) {
    LogAndCollectMessage(LoadResString(266) + " GlzSys ID: " + std::to_string(id));
    Log("Failed to open GlzSys with id " + std::to_string(id));
    return false;
  }
  system.WriteXmlRecord(file, "GlzSys", false);
  const int layers = system.m_NLayers;
  system.Close();
  // The shading positions of this state's layer rows.
  std::vector<int> shades;
  {
    CF5DaoRecordset rows;
    rows.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE,
              "SELECT [Index] FROM [GlassList] WHERE [ParentID] = " + std::to_string(id) +
                  " AND [ChromicsIndex] = " + std::to_string(chromicsIndex) + " AND [ShadeFlag] <> 0 ORDER BY [Index]");
    for (; !rows.IsEOF(); rows.MoveNext()) shades.push_back(static_cast<int>(rows.GetFieldValue(0).AsInt64()) - 1);
  }
  Log("Found " + std::to_string(shades.size()) + " shading indices");
  if (!shades.empty()) {
    std::string positions;
    for (std::size_t k = 0; k < shades.size(); ++k) positions += (k ? ", " : "") + std::to_string(shades[k]);
    Log("Shading indices: " + positions);
  }
  for (int k = 1; k <= layers; ++k) {
    const bool shade = std::find(shades.begin(), shades.end(), k - 1) != shades.end();
    Log("Attempting to export layer " + std::to_string(k - 1) + " and isShadeLayer = " + (shade ? "1" : "0"));
    exportRecord(file, "GlassList", id, k, chromicsIndex);
    if (shade) {
      Log("Trying to export ShadeList id:  " + std::to_string(id) + " and index: " + std::to_string(k));
      exportRecord(file, "ShadeList", id, k, chromicsIndex);
    }
    if (k < layers) {
      Log("Trying to export GapList id:  " + std::to_string(id) + " and index: " + std::to_string(k));
      exportRecord(file, "GapList", id, k, chromicsIndex);
    }
  }
  try {
    ExportChromogenicProduct(file, id, layers);
  } catch (const std::exception& e) {
    LogAndCollectMessage(LoadResString(266) + " Chromogenics of GlzSys ID: " + std::to_string(id));
    Log(e.what());
    theExportTrouble = true;
  }
  std::fputs("</GlzSys>\n", file);
  return true;
}

bool exportTableToXml(const XmlExportRequest& r) {
  Log("Starting to export db table(s) to xml.");
  if (r.table.empty()) {
    LogAndCollectMessage(LoadResString(265));
    return false;
  }
  // The table name goes into the query only as the database's own name of one of its tables.
  std::string table;
  try {
    for (const std::string& name : GetMainDatabase().GetTableDefNames())
      if (Upper(name) == Upper(r.table)) table = name;
  } catch (const std::exception&) {
  }
  if (table.empty()) {
    LogAndCollectMessage(LoadResString(266) + " " + r.table);
    Log("Failed to open table. Error:");
    Log("no table of that name in the database");
    return false;
  }
  const std::string sql = "SELECT * FROM [" + table + "] WHERE ID > 0 ORDER BY ID";
  Log(sql);
  if (r.verbose) LogAndCollectMessage("Exporting table: " + r.table);
  theExportTrouble = false;
  bool ok = true;
  // An export never writes over a library.
  if (const std::string library = FileNoOutputReplaces(r.output); !library.empty()) {
    LogAndCollectMessage("The XML file \"" + r.output + "\" is " + library + ", which an export never writes over; the table " +
                         r.table + " was not exported.");
    return false;
  }
  // Nor into anything but a regular file: a device, a pipe (which would keep the run waiting), a
  // folder or a link to one of them.
  if (const std::string problem = OutputFileProblem(r.output); !problem.empty()) {
    LogAndCollectMessage("The XML file " + problem + " An export is written only as a regular file; the table " +
                         r.table + " was not exported.");
    return false;
  }
  try {
    CF5DaoRecordset rs;
    rs.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, sql);
    ExportBuffer buffer;
    std::FILE* file = buffer.file;
    if (!file) {
      LogAndCollectMessage("The XML file \"" + r.output + "\" cannot be written; the table " + r.table +
                           " was not exported.");
      ok = false;
    } else {
      rs.WriteXmlRecordsHeader(file, r.table);
      if (!IsExportTable(table)) {
        LogAndCollectMessage(LoadResString(266) + " " + r.table);
        Log("Failed to export table (table not in hierarchy):");
        Log(r.table);
        WriteExportFile(buffer, r.output, r.table);
        return false;
      }
      const bool glzSys = Upper(table) == "GLZSYS";
      const bool hasState = glzSys || Upper(table) == "WINDOW";
      for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::int32_t id = static_cast<std::int32_t>(rs.GetFieldValue("ID").AsInt64());
        if (id < r.idStart) continue;
        if (!r.ids.empty()) {
          if (std::find(r.ids.begin(), r.ids.end(), id) == r.ids.end()) continue;
        } else {
          if (id < r.exportIdStart) continue;
          if (id > r.exportIdStop) break;
        }
        // Each chromogenic state row is exported once, with its own state.
        const int state = hasState ? static_cast<int>(rs.GetFieldValue("ChromicsIndex").AsInt64()) : 0;
        // Each record is made whole first: one holding a text that XML cannot hold (a control
        // character, bytes that are not UTF-8) is left out by name, so the file stays well formed.
        char* bytes = nullptr;
        std::size_t size = 0;
        std::FILE* record = open_memstream(&bytes, &size);
        TakeXmlTextProblem();
        if (!(glzSys ? exportGlzSys(record ? record : file, id, state) : exportWindow(record ? record : file, id, state)))
          ok = false;
        if (record) {
          std::fclose(record);
          if (const std::string problem = TakeXmlTextProblem(); problem.empty()) {
            std::fwrite(bytes, 1, size, file);
          } else {
            LogAndCollectMessage(std::string(glzSys ? "Glazing system " : "Window ") + std::to_string(id) +
                                 " was not exported: " + problem + ", which an XML file cannot hold.");
            ok = false;
          }
          std::free(bytes);
        }
      }
      rs.WriteXmlRecordsFooter(file, r.table);
      if (!WriteExportFile(buffer, r.output, r.table)) ok = false;
    }
    rs.Close();
  } catch (const std::exception& e) {
    LogAndCollectMessage(LoadResString(266) + " " + r.table);
    Log("Failed to open table. Error:");
    Log(e.what());
    return false;
  }
  if (r.verbose) LogAndCollectMessage("Exporting complete (" + r.table + ")");
  return ok && !theExportTrouble;
}
