/*
 * Writes a small optical-data database: one parent product, five state products linked to it, and
 * a separate clear glass. Each product is inserted with its flat spectrum first, then its checksum
 * is computed by reading those rows back through the program's current optical-data database. That
 * is why the new file is made current before the first insert, and the former one set back on
 * every way out.
 */
#include "ExampleOpticalData.h"

#include <cstdio>
#include <string>

#include "database/F5Database.h"
#include "libraries/GlassRS.h"
#include "libraries/PrismoDatabase.h"
#include "platform/dao/DaoException.h"

namespace fenrik::example {
namespace {

// One product of flat spectra (T t, R r both sides) over the solar range, its checksum last.
void AddOpticalRecord(fenrik::dao::DaoDatabase& db, std::int32_t glazingID, std::int32_t nfrc, const std::string& name,
                      float t, float r, int type) {
  const std::string g = std::to_string(glazingID);
  db.Execute("INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, "
             "ManufacturerID, CoatingID, MaterialID, Acceptance, TIR, ef, eb, DataSourceID, Database_Version, "
             "KORV_Checksum, GlazingTypeID, Hidden) VALUES (" + g + ", '" + name + "', '" + name +
                 "', " + std::to_string(nfrc) + ", 6.0, 1.0, 1, 1, 1, '', 0.0, 0.84, 0.84, 1, '14.2', 0, " +
                 std::to_string(type) + ", No)",
             fenrik::dao::dbFailOnError);
  // Twelve points 0.2 apart: k = 1 gives 0.3 and k = 12 gives 0.3 + 0.2 * 11 = 2.5.
  for (int k = 1; k <= 12; ++k)
    db.Execute("INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, Tb) "
               "VALUES (" + g + ", " + std::to_string(k) + ", 1, " + std::to_string(0.3 + 0.2 * (k - 1)) + ", 0, " +
                   std::to_string(t) + ", " + std::to_string(r) + ", " + std::to_string(r) + ", " + std::to_string(t) + ")",
               fenrik::dao::dbFailOnError);
  // Must follow the inserts above: the product row went in with checksum 0, which is replaced once
  // there are spectra to sum.
  CGlassRS sum(&db);  // db is the program's optical-data database here: read through its query
  sum.m_ID = nfrc;
  db.Execute("UPDATE GlazingProperties SET KORV_Checksum=" + std::to_string(sum.CalcChecksum()) + " WHERE GlazingID=" + g,
             fenrik::dao::dbFailOnError);
}

}  // namespace

void BuildExampleOpticalDatabase(const std::filesystem::path& file) {
  // Outside the try: if this throws, as for a file that already exists, the removal below is not
  // reached and that file stays.
  CreatePrismoDatabase(file);
  // Declared before the guard, so destroyed after it: the former database is current again before
  // this object goes.
  CF5Database optical;
  CF5Database& former = GetPrismoDatabase();
  // Set back whatever leaves: the program's optical-data database is not left pointing here.
  struct Restore {
    CF5Database& former;
    ~Restore() { SetPrismoDatabase(&former); }
  } restore{former};
  try {
    optical.Open(2, file.string(), false, false, "");
    SetPrismoDatabase(&optical);  // its records are read as the program reads its optical-data database
    AddOpticalRecord(optical, 1, kExampleElectrochromic, "Electrochromic 6 mm (guide)", kExampleStateT[0],
                     kExampleReflectance, 9);
    // Rows link by GlazingID, not NFRC ID: k = 2 makes GlazingID 4, NFRC ID 303, T 0.30, and links
    // it to parent 1 as Index 3 at 2 V.
    for (int k = 0; k < 5; ++k) {
      char name[64];
      std::snprintf(name, sizeof name, "EC state %g V (guide)", kExampleStateVolts[k]);
      AddOpticalRecord(optical, 2 + k, kExampleFirstState + k, name, kExampleStateT[k], kExampleReflectance, 2);
      optical.Execute("INSERT INTO Chromogenics (ParentID, [Index], GlzID, PropertyValue, PropertyType, GlazingTypeID) "
                      "VALUES (1, " + std::to_string(k + 1) + ", " + std::to_string(2 + k) + ", " +
                          std::to_string(kExampleStateVolts[k]) + ", 'Volts', 9)",
                      fenrik::dao::dbFailOnError);
    }
    AddOpticalRecord(optical, 7, kExampleClearGlass, "Clear 6 mm (example)", 0.8f, 0.08f, 2);
    optical.Close();
  } catch (...) {
    // Closed before the file is removed; the error_code overload keeps a failed removal from
    // replacing the exception being rethrown.
    if (optical.IsOpen()) optical.Close();
    std::error_code ec;
    std::filesystem::remove(file, ec);
    throw;
  }
}

}  // namespace fenrik::example
