/*
 * Computes its rows from loop counters alone, with no random input, so repeated runs time the same
 * glasses and systems. Glasses and their spectra go in first, then the systems that refer to them
 * by ID, so the numbering in the two loops must agree. The caller gets only the path, with the
 * connection already closed, and removes the folder itself when done.
 */
#pragma once
// The library of the glazing-system batch benchmarks: 1,000 double and triple glazing systems
// whose glasses carry 400-point spectra, under NFRC-like conditions, in a fresh file.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/BenchLibrary.h"

namespace calcbench {


inline constexpr int kSystems = 1000;
inline constexpr int kGlasses = 20;
inline constexpr int kWavelengths = 400;

using benchlib::Check;
using benchlib::Exec;

inline std::filesystem::path MakeLibrary() {
  const auto file = benchlib::BenchFolder("calcbench") / "library.db";
  sqlite3* db = benchlib::OpenBlankLibrary(file);
  benchlib::AddNfrcConditions(db);
  sqlite3_stmt* row = nullptr;
  // Prepared once for all 8,000 spectral rows. AngleIndex and Angle are literals, so the
  // placeholders number 1 to 7 without them.
  Check(sqlite3_prepare_v2(db,
                           "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, "
                           "Rb, Tb) VALUES (?, ?, 1, ?, 0, ?, ?, ?, ?)",
                           -1, &row, nullptr),
        db);
  for (int g = 1; g <= kGlasses; ++g) {
    const std::string id = std::to_string(100 + g);
    // Every fourth glass (104, 108, up to 120) gets 0.04 for its second emissivity; its spectrum
    // follows the same formula as the others.
    const bool lowE = g % 4 == 0;
    Exec(db, "INSERT INTO Glass (ID, Status, Timestamp, Name, SpectralData, Thickness, Tsol, Rsol1, Rsol2, Tvis, "
             "Rvis1, Rvis2, Tir, emis1, emis2, Tsol2, Tvis2, Conductivity, Specularity, MaterialID, Certification) VALUES (" +
                 id + ", 0, 0, 'Glass " + id + "', 1, 6, 0.8, 0.07, 0.08, 0.85, 0.08, 0.08, 0, 0.84, " +
                 (lowE ? "0.04" : "0.84") + ", 0.8, 0.85, 1, 0, 1, ' ')");
    Exec(db, "INSERT INTO GlazingProperties (GlazingID, FileName, NFRC_ID, Thickness, Conductivity, TIR, ef, eb, "
             "KORV_Checksum, GlazingTypeID) VALUES (" + id + ", 'g" + id + ".dat', " + id + ", 6, 1, 0, 0.84, " +
                 (lowE ? "0.04" : "0.84") + ", 0, 2)");
    for (int k = 1; k <= kWavelengths; ++k) {
      // Dividing by kWavelengths - 1 puts both ends on the grid: k = 1 gives 0.3 and k = 400 gives
      // 2.5.
      const double w = 0.3 + 2.2 * (k - 1) / (kWavelengths - 1);
      // Falls along the spectrum and with g, from 0.848 (g = 1, k = 1) to 0.71 (g = 20, k = 400),
      // so no two glasses share a spectrum.
      const double t = 0.85 - 0.1 * (w - 0.3) / 2.2 - 0.002 * g;
      sqlite3_bind_int(row, 1, 100 + g);
      sqlite3_bind_int(row, 2, k);
      sqlite3_bind_double(row, 3, w);
      sqlite3_bind_double(row, 4, t);
      sqlite3_bind_double(row, 5, 0.07);
      sqlite3_bind_double(row, 6, 0.08);
      sqlite3_bind_double(row, 7, t);
      Check(sqlite3_step(row), db);
      sqlite3_reset(row);
    }
  }
  // Must come before the close: sqlite3_close refuses a connection that still has an unfinalized
  // statement.
  sqlite3_finalize(row);
  for (int s = 1; s <= kSystems; ++s) {
    const std::string id = std::to_string(s);
    const int layers = s % 2 == 0 ? 2 : 3;
    Exec(db, "INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, Tilt, Height, Width, Status, "
             "Timestamp, ModelOptions) VALUES (" + id + ", 0, 'System " + id + "', " + std::to_string(layers) +
                 ", 1, 90, 1000, 1000, 0, 0, 0)");
    // The remainder keeps IDs within 101 to 120: system 19 takes glasses 120, 101 and 102.
    // Changing kGlasses moves both loops together.
    for (int k = 0; k < layers; ++k)
      Exec(db, "INSERT INTO GlassList (ParentID, [Index], ChromicsIndex, ID, Flip, ShadeFlag) VALUES (" + id + ", " +
                   std::to_string(k + 1) + ", 0, " + std::to_string(101 + (s + k) % kGlasses) + ", 0, 0)");
    // Air, then argon.
    for (int k = 0; k + 1 < layers; ++k)
      Exec(db, "INSERT INTO GapList (ParentID, [Index], ID, Thickness, Ventilated) VALUES (" + id + ", " +
                   std::to_string(k + 1) + ", " + std::to_string(k + 1) + ", 12.7, 0)");
  }
  // No BEGIN is issued in this function, so the commit relies on a transaction left open by the
  // benchlib calls above.
  Exec(db, "COMMIT");
  sqlite3_close(db);
  return file;
}

}  // namespace calcbench
