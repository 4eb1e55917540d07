/*
 * Gives each test a fresh library database, a PRISMO database file created in the same folder, and
 * a scripted user interface in place of the real one. The constructor registers the PRISMO
 * database globally, and the destructor takes it away again and puts back the preferences and the
 * database choice saved at the start. A test writes source records with AddOpticalRecord, copies
 * one into a new glass row with Import, then calls Reload to see what was stored.
 */
#pragma once
// A library database and a PRISMO database with a few optical records, the user interface
// scripted, and helpers to import and load glass layers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/Preferences.h"
#include "base/ScriptedUserInterface.h"
#include "glzsys/records/F4Records.h"
#include "libraries/GlassRS.h"
#include "libraries/P5GlazingProperties.h"
#include "libraries/PrismoDatabase.h"

namespace glasstest {

struct SpectralRow {
  float wavelength, t, rf, rb, tb;
};

// Rows k = 1..n: distinct, easily recognised values.
inline std::vector<SpectralRow> MakeRows(int n, float shift = 0.0f) {
  std::vector<SpectralRow> rows;
  // Counting from 1 makes row k match WavelengthIndex k, while its place in the vector is k - 1.
  // For k = 3 the row is 0.33, 0.803, 0.073, 0.066. The two reflectances meet at k = 10, where
  // both are 0.08, so compare sides at another row.
  for (int k = 1; k <= n; ++k)
    rows.push_back({0.3f + 0.01f * k + shift, 0.80f + 0.001f * k, 0.07f + 0.001f * k, 0.06f + 0.002f * k, 0.5f});
  return rows;
}

class GlassFixture : public ::testing::Test {
 protected:
  LibraryDb lib;
  CF5Database prismo;
  ScriptedUserInterface ui;
  ScopedUserInterface scoped{ui};
  // Both saved values are taken by member initialisers, which run before the constructor body
  // changes m_iP5DBChoice.
  CPreferences savedPreferences = thePreferences;
  int savedChoice = RunningProgram().m_iP5DBChoice;

  GlassFixture() {
    const auto file = lib.dir.path / "prismo.db";
    CreatePrismoDatabase(file);
    prismo.Open(2, file.string(), false, false, "");
    SetPrismoDatabase(&prismo);
    // AddOpticalRecord writes MaterialID 2 in its head rows, so this material has to exist for the
    // name to be found.
    prismo.Execute("INSERT INTO Materials VALUES (2, 'Float glass')", fenrik::dao::dbFailOnError);
    // A static outlives the test that set it, so it goes back to a value no glass ID here uses.
    CGlassRS::s_lLastWarnedGlassID = -1;
    RunningProgram().m_iP5DBChoice = 0;
  }
  ~GlassFixture() override {
    // The global pointer is cleared before the database closes, so it never refers to a closed
    // one.
    SetPrismoDatabase(nullptr);
    prismo.Close();
    thePreferences = savedPreferences;
    RunningProgram().m_iP5DBChoice = savedChoice;
    theRunF4CalcForGlzSys = nullptr;
  }

  // A PRISMO head row with its normal-incidence rows.
  static void AddOpticalRecord(fenrik::dao::DaoDatabase& db, int glazingID, int nfrc, const std::string& fileName,
                               const std::string& acceptance, const std::vector<SpectralRow>& rows,
                               float ef = 0.84f, float eb = 0.84f, float thickness = 5.7f) {
    // The texts go into the SQL as given, so callers pass names without a single quote. An empty
    // acceptance becomes NULL, and nine significant digits bring a float back unchanged.
    char sql[1024];
    std::snprintf(sql, sizeof sql,
                  "INSERT INTO GlazingProperties (GlazingID, FileName, ProductName, NFRC_ID, Thickness, Conductivity, "
                  "ManufacturerID, CoatingID, MaterialID, Acceptance, TIR, ef, eb, DataSourceID, Database_Version, "
                  "KORV_Checksum, GlazingTypeID, Hidden) VALUES (%d, '%s', 'Product %d', %d, %.9g, 1.0, 1, 1, 2, %s, "
                  "0.0, %.9g, %.9g, 1, '14.1', 0, 2, No)",
                  glazingID, fileName.c_str(), nfrc, nfrc, thickness, acceptance.empty() ? "NULL" : ("'" + acceptance + "'").c_str(),
                  ef, eb);
    db.Execute(sql, fenrik::dao::dbFailOnError);
    AddRows(db, glazingID, rows);
  }

  static void AddRows(fenrik::dao::DaoDatabase& db, int glazingID, const std::vector<SpectralRow>& rows) {
    // The order of the vector sets the wavelength index, starting at 1.
    int k = 1;
    for (const SpectralRow& r : rows) {
      char sql[512];
      std::snprintf(sql, sizeof sql,
                    "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, Rb, "
                    "Tb) VALUES (%d, %d, 1, %.9g, 0, %.9g, %.9g, %.9g, %.9g)",
                    glazingID, k++, r.wavelength, r.t, r.rf, r.rb, r.tb);
      db.Execute(sql, fenrik::dao::dbFailOnError);
    }
  }

  // Adds glass row glassID and imports PRISMO record nfrc into it; rs stays on the row.
  std::int32_t Import(CGlassRS& rs, int glassID, int nfrc, fenrik::dao::DaoDatabase* source = nullptr,
                      bool recalculate = false) {
    // ImportOpticalData fills an existing row, so a bare one is inserted first; glassID must not
    // be in use yet.
    lib.Run("INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Specularity, Tsol2, Tvis2) "
            "VALUES (" + std::to_string(glassID) + ", 0, 0, 'new', 0, 3, 0, 0, 0)");
    // Reopening makes the recordset read the row just inserted.
    if (rs.IsOpen()) rs.Close();
    rs.Open();
    EXPECT_TRUE(rs.FindID(glassID));
    CP5GlazingProperties src(source ? source : &prismo);
    src.Open();
    EXPECT_TRUE(src.FindByID(nfrc, false));
    return rs.ImportOpticalData(&src, true, source, true, nullptr, recalculate, glassID);
  }

  // The glass row glassID, freshly read.
  void Reload(CGlassRS& rs, int glassID) {
    // A failed assertion here ends only this helper, and the calling test goes on.
    if (rs.IsOpen()) rs.Close();
    rs.Open();
    ASSERT_TRUE(rs.FindID(glassID));
  }

  std::string Text(const std::string& sql) { return lib.Text(sql); }
  long long Count(const std::string& sql) { return lib.Count(sql); }
};

}  // namespace glasstest
