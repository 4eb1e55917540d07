#pragma once
// Batch-input files and library databases for the XML batch tests: a blank library with two
// glass layers and the stock gases, and a small writer of input files.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/SchemaV59.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

namespace xmlbatch_test {

// The program's data files (standards, basis definitions) into its installed-data folder.
inline void InstallDataFiles(const std::filesystem::path& installedFolder) {
  std::filesystem::create_directories(installedFolder);
  const char* source = std::getenv("FENRIK_SOURCE_DATA");
  // The standards file and the basis definitions that shaded systems need.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source ? source : "data")))
    if (entry.is_regular_file())
      std::filesystem::copy_file(entry.path(), installedFolder / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
}

// Glass 101 "Clear 3mm" and 102 "Low-e 4mm"; the blank library has gases 1 "Air" and 2 "Argon".
// Environmental conditions 1 are a copy of the default (NFRC) conditions.
inline void MakeLibrary(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  fenrik::database::CreateBlankDatabase(file, false);
  fenrik::dao::DaoDatabase db;
  db.Open(file.string());
  db.Execute("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, AngularFunction, Thickness, Tsol, Rsol1, "
             "Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Specularity, Tsol2, Tvis2) VALUES "
             "(101, 0, 0, 'Clear 3mm', 0, 0, 3.0, 0.834, 0.075, 0.075, 0.899, 0.083, 0.083, 0, 0.84, 0.84, 1.0, 0, "
             "0.834, 0.899)",
             fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, AngularFunction, Thickness, Tsol, Rsol1, "
             "Rsol2, Tvis, Rvis1, Rvis2, Tir, emis1, emis2, Conductivity, Specularity, Tsol2, Tvis2) VALUES "
             "(102, 0, 0, 'Low-e 4mm', 0, 0, 4.0, 0.60, 0.20, 0.25, 0.80, 0.10, 0.12, 0, 0.84, 0.04, 1.0, 0, "
             "0.60, 0.80)",
             fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside) "
             "SELECT 1, 'NFRC 100-2010', Status, 1500, SHGCInside, SHGCOutside, UvalInside, UvalOutside FROM EnvCond "
             "WHERE ID = -1",
             fenrik::dao::dbFailOnError);
  db.Execute("INSERT INTO Conditions (ParentID, [Index], T, AirSpeed, AirDirection, RadiationFlux, Trad, Erad, hc, hr, "
             "ConvectionModel, RadiationModel, C1, C2, C3, C4, C5, C6, C7, C8, Status, Timestamp) SELECT 1, [Index], T, "
             "AirSpeed, AirDirection, RadiationFlux, Trad, Erad, hc, hr, ConvectionModel, RadiationModel, C1, C2, C3, "
             "C4, C5, C6, C7, C8, Status, Timestamp FROM Conditions WHERE ParentID = -1",
             fenrik::dao::dbFailOnError);
}

// Every row of a SELECT, one line per row, fields separated by '|'.
inline std::string Rows(fenrik::dao::DaoDatabase& db, const std::string& select) {
  fenrik::dao::DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, select);
  std::string out;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    for (int i = 0; i < rs.GetFieldCount(); ++i) {
      if (i) out += '|';
      const auto v = rs.GetFieldValue(i);
      out += v.IsNull() ? std::string("null") : v.AsString();
    }
    out += '\n';
  }
  return out;
}

// The tables the batch input writes, dumped in key order.
inline std::string WrittenTables(fenrik::dao::DaoDatabase& db) {
  std::string out;
  for (const char* table : {"GlzSys", "GlassList", "GapList", "ShadeList", "ShadingLayer", "VenetianBlinds",
                            "WovenShades", "FrittedGlass", "ShadeMaterial"})
    out += std::string(table) + ":\n" + Rows(db, std::string("SELECT * FROM ") + table);
  return out;
}

// A glass layer (or a shade layer with shade set), a gap.
struct Layer {
  int id;
  std::string name;
  bool shade = false;
  bool flipped = false;
};

// One GlzSys element: layers with an Air gap of 12.7 mm between each pair, or with gaps
// given.
inline std::string GlzSys(int id, const std::vector<Layer>& layers, const std::string& extra = "",
                          const std::vector<int>& gapIds = {}) {
  std::string s = "    <GlzSys ID=\"" + std::to_string(id) + "\" Name=\"System " + std::to_string(id) +
                  "\" Height=\"1000\" Width=\"800\" Tilt=\"90\" EnvironmentalConditions=\"1\" NumberOfLayers=\"" +
                  std::to_string(layers.size()) + "\" Comment=\"made by a test\" " + extra + ">\n";
  for (std::size_t i = 0; i < layers.size(); ++i) {
    s += "      <GlassLayer Layer=\"" + std::to_string(i) + "\" Id=\"" + std::to_string(layers[i].id) + "\" Name=\"" +
         layers[i].name + "\" ShadeFlag=\"" + (layers[i].shade ? "1" : "0") + "\" Flipped=\"" +
         (layers[i].flipped ? "1" : "0") + "\"/>\n";
    if (i + 1 < layers.size()) {
      const int gap = i < gapIds.size() ? gapIds[i] : 1;
      s += "      <GapLayer Layer=\"" + std::to_string(i) + "\" Id=\"" + std::to_string(gap) + "\" Name=\"" +
           (gap == 2 ? "Argon" : "Air") + "\" Thickness=\"12.7\"/>\n";
    }
  }
  return s + "    </GlzSys>\n";
}

inline std::string Input(const std::string& body, const std::string& options = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<F6XMLInput>\n" +
         (options.empty() ? std::string() : "  <CalcOptions " + options + "/>\n") + "  <GlazingSystems>\n" + body +
         "  </GlazingSystems>\n</F6XMLInput>\n";
}

}  // namespace xmlbatch_test
