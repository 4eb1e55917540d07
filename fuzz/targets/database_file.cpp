// Database file: any bytes as a library file, opened and read through the layer: its tables,
// their rows, its saved queries and a find in each table.
#include <cstdint>
#include <exception>

#include "FuzzSupport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/DaoRecordset.h"

using namespace fenrik::dao;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fenrik::fuzz::WriteScratch("library.db", data, size);
  std::error_code ec;
  std::filesystem::remove(path + "-journal", ec);
  DaoDatabase db;
  try {
    db.Open(path);
  } catch (const DaoException&) {
    return 0;
  }
  try {
    std::vector<std::string> sources = db.GetTableDefNames();
    for (const auto& q : db.GetQueryDefNames()) sources.push_back(q);
    int opened = 0;
    for (const auto& name : sources) {
      if (++opened > 8) break;
      try {
        DaoRecordset rs(&db);
        rs.Open(dbOpenDynaset, name);
        int rows = 0;
        while (!rs.IsEOF() && ++rows < 50) {
          for (short i = 0; i < rs.GetFieldCount(); ++i) rs.GetFieldValue(i).AsString();
          rs.MoveNext();
        }
        if (rs.GetFieldCount() > 0) rs.FindFirst("[" + rs.GetFieldInfo(0).name + "] = 1");
        rs.Close();
      } catch (const DaoException&) {
      }
    }
  } catch (const DaoException&) {
  }
  db.Close();
  return 0;
}
