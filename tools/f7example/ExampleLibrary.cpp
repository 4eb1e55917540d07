/*
 * Builds a SQLite library from an SQL script. The script runs into a blank database, its soda-lime
 * model is turned into spectra for the modelled glasses, and the program's own optics and KALDE
 * import then fill in the derived results. BuildExampleLibrary drives the steps through two kinds
 * of access: raw SQLite handles for bulk work, and CF5Database for the record classes, which find
 * their database through program-wide state. One kind is closed before the other opens the file.
 * The steps run in a fixed order because later ones read what earlier ones committed, and a
 * failing step reports text through its error string and ends the build.
 */
#include "ExampleLibrary.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "glzsys/GlzSysServices.h"
#include "kalde/KaldeDocument.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GlassRS.h"
#include "platform/dao/DaoRecordset.h"

namespace fenrik::example {
namespace fs = std::filesystem;

// Solves a plane slab at normal incidence with the repeated reflections between its two faces
// summed in closed form. With n = 1.5 and no absorption, r = 0.04 and tau = 1, so t = 0.9216 /
// 0.9984 = 0.923 and r overall = 0.077, which add up to 1. Thickness must be in the inverse of
// alpha's unit.
SlabOptics SlabAt(const SodaLimeModel& m, double thickness, double l) {
  const double n = m.A + m.B * l * l + m.C / (l * l);
  const double r = (n - 1) * (n - 1) / ((n + 1) * (n + 1));
  // Absorption is a flat base, a bell curve around IronPeak (down to 37 % of Iron one IronWidth
  // away) and an ultraviolet tail that equals Uv at 0.3, the first model wavelength, and decays
  // from there. IronWidth and UvDecay are divisors, which is why ReadModel insists that they are
  // positive.
  const double alpha = m.Base + m.Iron * std::exp(-std::pow((l - m.IronPeak) / m.IronWidth, 2)) +
                       m.Uv * std::exp(-(l - 0.3) / m.UvDecay);
  const double tau = std::exp(-alpha * thickness);
  // The geometric series of internal round trips, each of which keeps r * r * tau * tau of the
  // light.
  const double denominator = 1 - r * r * tau * tau;
  return {(1 - r) * (1 - r) * tau / denominator, r + r * (1 - r) * (1 - r) * tau * tau / denominator};
}

// Gives 441 points from 0.300 to 2.500 in steps of 0.005. Each is computed from its integer index,
// so no rounding error builds up along the list.
std::vector<double> ModelWavelengths() {
  std::vector<double> w;
  for (int k = 0; k <= 440; ++k) w.push_back((300 + 5 * k) / 1000.0);
  return w;
}

namespace {

// Lets a unique_ptr own the connection. sqlite3_close refuses while a prepared statement is still
// alive, so the functions here finalize their statements before the owner goes out of scope.
struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Sqlite = std::unique_ptr<sqlite3, SqliteCloser>;

bool Exec(sqlite3* db, const std::string& sql, std::string* error);

// Every value of a single-precision column held at that precision, as the program stores what it
// writes (0.2 as 0.200000002980232): a record exported and imported back, or saved unchanged
// from its editor, is then the same record to the last digit.
bool HoldSinglesAtTheirPrecision(const fs::path& file, std::string* error) {
  sqlite3* raw = nullptr;
  if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails, and it still has to be closed;
    // closing null does nothing.
    sqlite3_close(raw);
    *error = "cannot open the new library";
    return false;
  }
  Sqlite db(raw);
  // The list is gathered in full and its statement finalized before the updates start, so no
  // schema query is open while the tables are written.
  std::vector<std::pair<std::string, std::string>> columns;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.get(),
                       "SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                       "WHERE m.type = 'table' AND upper(p.type) LIKE '%SINGLE%'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                           reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
  }
  if (!Exec(db.get(), "BEGIN", error)) return false;
  for (const auto& [table, column] : columns) {
    const std::string name = "\"" + table + "\"", field = "\"" + column + "\"";
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    // The typeof test passes over nulls, integers and text, which need no rounding. Names are
    // quoted because a table or column may be an SQL keyword or contain spaces.
    if (sqlite3_prepare_v2(db.get(), ("SELECT rowid, " + field + " FROM " + name + " WHERE typeof(" + field + ") = 'real'").c_str(),
                           -1, &read, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db.get(), ("UPDATE " + name + " SET " + field + " = ? WHERE rowid = ?").c_str(), -1, &write,
                           nullptr) != SQLITE_OK) {
      *error = table + "." + column + ": " + sqlite3_errmsg(db.get());
      // Both statements go before the return, so the connection can close; closing it rolls back
      // the open transaction. Finalizing a null statement is harmless.
      sqlite3_finalize(read);
      sqlite3_finalize(write);
      return false;
    }
    while (sqlite3_step(read) == SQLITE_ROW) {
      const double value = sqlite3_column_double(read, 1);
      const double held = static_cast<double>(static_cast<float>(value));
      // Values already at single precision are not rewritten, and one too large for a single,
      // which would turn infinite, keeps its double value.
      if (held == value || !std::isfinite(held)) continue;
      sqlite3_bind_double(write, 1, held);
      sqlite3_bind_int64(write, 2, sqlite3_column_int64(read, 0));
      sqlite3_step(write);
      sqlite3_reset(write);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
  }
  return Exec(db.get(), "COMMIT", error);
}

// Runs one or more statements separated by semicolons and stops at the first that fails. SQLite
// allocates the message, so it is copied and then released with sqlite3_free.
bool Exec(sqlite3* db, const std::string& sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message ? message : "unknown SQLite error";
  sqlite3_free(message);
  return false;
}

// SQLite reads a null as 0 when asked for a double, so the type is tested first to tell a missing
// value from a real zero.
double ColumnOr(sqlite3_stmt* s, int i, double fallback) {
  return sqlite3_column_type(s, i) == SQLITE_NULL ? fallback : sqlite3_column_double(s, i);
}

// The model and the glasses from the source's temporary tables.
bool ReadModel(sqlite3* db, BuildResult* out, std::string* error) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT A, B, C, Base, Iron, IronPeak, IronWidth, Uv, UvDecay FROM ExampleSodaLime", -1,
                         &s, nullptr) != SQLITE_OK) {
    *error = std::string("the source has no soda-lime model: ") + sqlite3_errmsg(db);
    return false;
  }
  int rows = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    SodaLimeModel& m = out->model;
    // A null divisor falls back to 1, which keeps the formula in SlabAt defined, and a null term
    // falls back to 0, which drops it. A null A also becomes 0 and is then refused by the check
    // below.
    m = {ColumnOr(s, 0, 0), ColumnOr(s, 1, 0), ColumnOr(s, 2, 0), ColumnOr(s, 3, 0), ColumnOr(s, 4, 0),
         ColumnOr(s, 5, 1), ColumnOr(s, 6, 1), ColumnOr(s, 7, 0), ColumnOr(s, 8, 1)};
    ++rows;
  }
  sqlite3_finalize(s);
  // An index constant of 1 or less is refused, as are zero or negative divisors. The row count
  // catches both an empty table and a second row, which would have overwritten the first.
  if (rows != 1 || out->model.IronWidth <= 0 || out->model.UvDecay <= 0 || out->model.A <= 1) {
    *error = "the soda-lime model must be one row with A > 1 and positive widths";
    return false;
  }
  if (sqlite3_prepare_v2(db, "SELECT GlassID, GlazingID, Thickness, TargetTsol, TargetTvis FROM ExampleSodaLimeGlass",
                         -1, &s, nullptr) != SQLITE_OK) {
    *error = std::string("the source has no modelled glasses: ") + sqlite3_errmsg(db);
    return false;
  }
  while (sqlite3_step(s) == SQLITE_ROW) {
    ModelGlass g;
    g.glassID = sqlite3_column_int(s, 0);
    g.glazingID = sqlite3_column_int(s, 1);
    g.thickness = ColumnOr(s, 2, 0);
    // A null target stays unset, and StoreIntegratedValues then accepts whatever the calculation
    // gives for it.
    if (sqlite3_column_type(s, 3) != SQLITE_NULL) g.targetTsol = sqlite3_column_double(s, 3);
    if (sqlite3_column_type(s, 4) != SQLITE_NULL) g.targetTvis = sqlite3_column_double(s, 4);
    if (g.thickness <= 0) {
      sqlite3_finalize(s);
      *error = "modelled glass " + std::to_string(g.glassID) + " has no thickness";
      return false;
    }
    out->glasses.push_back(g);
  }
  sqlite3_finalize(s);
  return true;
}

// Writes one row per glass and wavelength, at angle 0 only. It runs on the connection and in the
// transaction that ran the source, so a failure here leaves nothing committed.
bool WriteSpectra(sqlite3* db, const BuildResult& build, std::string* error) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db,
                         "INSERT INTO SpectralData (GlazingID, WavelengthIndex, AngleIndex, Wavelength, Angle, T, Rf, "
                         "Rb, Tb) VALUES (?, ?, 1, ?, 0, ?, ?, ?, ?)",
                         -1, &s, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db);
    return false;
  }
  const std::vector<double> wavelengths = ModelWavelengths();
  for (const ModelGlass& g : build.glasses) {
    for (std::size_t k = 0; k < wavelengths.size(); ++k) {
      const SlabOptics o = SlabAt(build.model, g.thickness, wavelengths[k]);
      // Stored as the 4-byte floats the columns hold.
      const auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
      sqlite3_bind_int(s, 1, g.glazingID);
      // The stored index counts from 1: k = 0 is wavelength 0.300 and k = 440 is index 441.
      sqlite3_bind_int(s, 2, static_cast<int>(k) + 1);
      sqlite3_bind_double(s, 3, single(wavelengths[k]));
      sqlite3_bind_double(s, 4, single(o.t));
      sqlite3_bind_double(s, 5, single(o.r));
      // The slab is the same from both sides, so back reflectance repeats the front and Tb repeats
      // T.
      sqlite3_bind_double(s, 6, single(o.r));
      sqlite3_bind_double(s, 7, single(o.t));
      if (sqlite3_step(s) != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
        sqlite3_finalize(s);
        return false;
      }
      // A statement must be reset before its parameters can be bound again for the next row.
      sqlite3_reset(s);
    }
  }
  sqlite3_finalize(s);
  return true;
}

// The integrated values of every modelled glass from the program's optics, stored on the glass.
bool StoreIntegratedValues(const fs::path& file, BuildResult* build, double tolerance, std::string* error) {
  RegisterGlzSysServices();
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  // The main database and its path are program-wide, so they point at the new file while the
  // record classes work. Failures below leave the loop with break instead of returning, so that
  // the path is put back and the database closed.
  const std::string savedPath = RunningProgram().m_strMainDatabasePath;
  RunningProgram().m_strMainDatabasePath = file.string();
  SetMainDatabase(&db);
  bool ok = true;
  for (const ModelGlass& g : build->glasses) {
    CGlassRS glass(&db);
    glass.Open();
    if (!glass.FindID(g.glassID)) {
      *error = "modelled glass " + std::to_string(g.glassID) + " has no Glass record";
      ok = false;
      break;
    }
    // Zero means success. The glass is looked up again after the calculation, before its results
    // are read from the record.
    if (glass.CalcOpticalProperties(false) != 0 || !glass.FindID(g.glassID)) {
      *error = "the optical calculation of glass " + std::to_string(g.glassID) + " failed";
      ok = false;
      break;
    }
    // Appended in the order of build->glasses, and before the target check, so a glass that misses
    // its target still has its values in the result.
    build->tsol.push_back(glass.m_Tsol);
    build->tvis.push_back(glass.m_Tvis);
    // Returns true for a miss. A difference equal to the tolerance passes: with 0.005, a target of
    // 0.7700 accepts 0.7732 but not 0.7760.
    const auto miss = [&](const std::optional<double>& target, double value, const char* what) {
      if (!target || std::fabs(*target - value) <= tolerance) return false;
      char text[200];
      std::snprintf(text, sizeof text, "glass %d: %s %.4f misses its target %.4f by more than %.3f", g.glassID, what,
                    value, *target, tolerance);
      *error = text;
      return true;
    };
    if (miss(g.targetTsol, glass.m_Tsol, "Tsol") || miss(g.targetTvis, glass.m_Tvis, "Tvis")) {
      ok = false;
      break;
    }
  }
  SetMainDatabase(nullptr);
  db.Close();
  RunningProgram().m_strMainDatabasePath = savedPath;
  return ok;
}

// Every frame and divider that names a model file takes its results from it, through the
// import the frame editor's Import button runs (U-factors, lengths, glazing system, comment,
// type, and the condensation resistance from the temperatures along its tags). The model files
// lie beside the library; the stored names are relative to it.
bool ImportKaldeModels(const fs::path& file, const fs::path& modelFolder, std::string* error) {
  // The model files come from modelFolder and are placed beside the library.
  {
    sqlite3* raw = nullptr;
    if (sqlite3_open(file.c_str(), &raw) != SQLITE_OK) {
      sqlite3_close(raw);
      *error = "cannot open the new library";
      return false;
    }
    Sqlite lite(raw);
    sqlite3_stmt* s = nullptr;
    // UNION drops duplicates, so a model shared by several frames or dividers is copied once. A
    // null Filename fails the comparison and is skipped too.
    sqlite3_prepare_v2(lite.get(),
                       "SELECT Filename FROM frame WHERE Filename <> '' UNION SELECT Filename FROM divider WHERE "
                       "Filename <> ''",
                       -1, &s, nullptr);
    while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
      const fs::path name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
      const fs::path from = modelFolder / name, to = file.parent_path() / name;
      std::error_code ec;
      if (!fs::exists(from, ec)) {
        *error = "the model file " + from.string() + " is missing";
        sqlite3_finalize(s);
        return false;
      }
      // When the model folder is the library's own folder, both paths name the same file, and
      // copy_file would report an error for copying it onto itself.
      if (!fs::equivalent(from, to, ec)) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
      if (ec) {
        *error = "cannot copy " + from.string() + " beside the library: " + ec.message();
        sqlite3_finalize(s);
        return false;
      }
    }
    sqlite3_finalize(s);
  }
  RegisterKaldeServices();
  CF5Database db;
  db.fenrik::dao::DaoDatabase::Open(file.string());
  const std::string savedPath = RunningProgram().m_strMainDatabasePath;
  RunningProgram().m_strMainDatabasePath = file.string();
  SetMainDatabase(&db);
  bool ok = true;
  for (const char* table : {"frame", "divider"}) {
    // The IDs are read and the recordset closed before the imports begin to change the same table.
    std::vector<int> ids;
    {
      fenrik::dao::DaoRecordset rs(&db);
      rs.Open(fenrik::dao::dbOpenSnapshot,
              std::string("SELECT ID FROM ") + table + " WHERE Filename IS NOT NULL AND Filename <> '' ORDER BY ID");
      for (; !rs.IsEOF(); rs.MoveNext()) ids.push_back(static_cast<int>(rs.GetFieldValue(0).AsLong()));
      rs.Close();
    }
    for (const int id : ids) {
      // A divider record is handled through CFrameRS, so both tables share the import call below.
      std::unique_ptr<CFrameRS> record =
          std::string(table) == "frame" ? std::make_unique<CFrameRS>(&db) : std::make_unique<CDividerRS>(&db);
      if (!record->SelectID(id) || record->ImportKaldeFile(false) != 0) {
        *error = std::string(table) + " " + std::to_string(id) + ": the model file " + record->GetKaldeFilePath() +
                 " could not be imported";
        ok = false;
        break;
      }
      if (record->IsOpen()) record->Close();
    }
    if (!ok) break;
  }
  SetMainDatabase(nullptr);
  db.Close();
  RunningProgram().m_strMainDatabasePath = savedPath;
  return ok;
}

}  // namespace

// Returns true only once the finished file stands at output. Both result and error may be null.
// The lists in result are appended to, not cleared, so pass a fresh one; after a failure it may be
// partly filled.
bool BuildExampleLibrary(const fs::path& source, const fs::path& output, BuildResult* result, std::string* error,
                         double tolerance, const fs::path& modelFolder) {
  BuildResult local;
  BuildResult& build = result ? *result : local;
  std::string ignored;
  std::string& message = error ? *error : ignored;
  std::ifstream in(source);
  if (!in) {
    message = "cannot read " + source.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();

  // Built beside the output under a name of this process, and moved over it only when whole.
  fs::path partial = output;
  // For example, lib.db in process 4711 becomes lib.db.partial-4711. Staying in the same folder
  // lets the final rename replace the output without copying across file systems.
  partial += ".partial-" + std::to_string(::getpid());
  std::error_code ec;
  fs::remove(partial, ec);
  // The way out for failures from here on: it keeps the reason, deletes the partial file and
  // returns false, so an existing output is untouched.
  const auto fail = [&](const std::string& what) {
    message = what;
    fs::remove(partial, ec);
    return false;
  };
  try {
    fenrik::database::CreateBlankDatabase(partial, true);
  } catch (const std::exception& e) {
    return fail(std::string("cannot create the library: ") + e.what());
  }
  {
    sqlite3* raw = nullptr;
    if (sqlite3_open(partial.c_str(), &raw) != SQLITE_OK) {
      sqlite3_close(raw);
      return fail("cannot open the new library");
    }
    Sqlite db(raw);
    std::string what;
    if (!Exec(db.get(), "BEGIN", &what)) return fail(what);
    // The source runs inside this transaction, so it must not hold a BEGIN or COMMIT of its own:
    // SQLite refuses a nested BEGIN, and an early COMMIT would make the one below fail.
    if (!Exec(db.get(), text.str(), &what)) return fail(source.filename().string() + ": " + what);
    if (!ReadModel(db.get(), &build, &what) || !WriteSpectra(db.get(), build, &what)) return fail(what);
    if (!Exec(db.get(), "COMMIT", &what)) return fail(what);
  }
  std::string what;
  // Needs the spectra committed and the raw connection closed, which the end of the block above
  // ensures.
  if (!StoreIntegratedValues(partial, &build, tolerance, &what)) return fail(what);
  // The path is made absolute first because a bare name such as lib.db has an empty parent path,
  // which would look like no folder at all.
  const fs::path models = modelFolder.empty() ? fs::absolute(output).parent_path() : modelFolder;
  if (!ImportKaldeModels(partial, models, &what)) return fail(what);
  // Comes last so that it also rounds what the optics and the KALDE import have just stored.
  if (!HoldSinglesAtTheirPrecision(partial, &what)) return fail(what);
  fs::rename(partial, output, ec);
  if (ec) return fail("cannot write " + output.string() + ": " + ec.message());
  return true;
}

}  // namespace fenrik::example
