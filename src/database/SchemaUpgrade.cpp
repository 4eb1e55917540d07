// The schema upgrade: the saved queries rewritten at every open of a main database, the 53
// version gates that bring an older database to version 59, and the version write-back with
// its message.
//
// Many statements are expected to fail on some databases (a column that already exists, a
// table that an older version never had); the upgrade goes on after them, as it always has,
// but logs each one with the engine's message. A statement that the engine or the file fails
// (a full disk, an input or output error, the lock limit) is no such case: it ends the upgrade,
// named with its step. The whole upgrade runs in one transaction, so
// that an error it does not catch leaves the file as it was and the next open starts again
// from the stored version: no rewrite (the slat-tilt flip, say) is ever applied twice.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/SettingRanges.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"
#include "database/F5DaoRecordset.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "database/ShadingLayerServices.h"
#include "database/TabDef.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/DaoRecordset.h"
#include "platform/dao/DaoTableDef.h"
#include "platform/plyvex/Plyvex.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoException;
using fenrik::dao::DaoQueryDef;
using fenrik::dao::DaoRecordset;
using fenrik::dao::DaoTableDef;
using fenrik::dao::dbFailOnError;

namespace {

// The hook lives in a function-local static, so it exists from the first call on. The reference
// returned lets SetUpgradeGateHook replace it and lets the gate runner test and call the same
// object. Until a hook is set it is an empty std::function, which must be tested before a call,
// since calling an empty one throws.
std::function<void(int)>& GateHook() {
  static std::function<void(int)> hook;
  return hook;
}

void LogLine(const std::string& text) { AddInfoToDefaultLog(text, true); }

// The version each gate's block brings a database to (gate 12, which drops the table that gate 13
// makes again, is part of the step to version 15).
constexpr int kGateVersion[54] = {0,  4,  2,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 15, 16, 22, 22, 21,
                                  22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                  40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 53, 54, 55, 56, 57, 58, 59};

// An upgrade step the engine or the file failed: it passes every handler of the steps that goes
// on after a failing statement, up to the upgrade's own, which rolls it all back.
class UpgradeStepFailed : public DaoException {
 public:
  // Takes the whole error list, so a handler further out still sees the engine's own entries
  // behind the first one, whose text FailUpgradeStep has rewritten.
  explicit UpgradeStepFailed(std::vector<fenrik::dao::DaoError> errors) : DaoException(std::move(errors)) {}
};

// One statement with fail-on-error; false when the engine refused it (logged, not shown).
bool executeSql(CF5Database& db, const std::string& sql) {
  // There are two ways out besides success. A refusal that may be skipped, such as adding a column
  // that exists, is noted and gives false. When NoteUpgradeFailure judges the error to be a
  // failure of the engine or the file, it throws from inside this handler, so the return below is
  // not reached and the caller's remaining statements do not run.
  try {
    db.Execute(sql, dbFailOnError);
    return true;
  } catch (const DaoException& e) {
    db.NoteUpgradeFailure(sql, e);
    return false;
  }
}

// Closes the database and opens it again as it was (name, connect string, updatable). The
// upgrade's transaction lives on the file's connection, which the upgrade holds meanwhile.
void reopenDatabase(CF5Database& db) {
  // Name, connect string and updatability are read before Close, while the open database can still
  // give them; Open needs all three to restore the same kind of handle.
  const std::string name = db.GetName();
  const std::string connect = db.GetConnect();
  const bool updatable = db.CanUpdate();
  db.Close();
  // The qualified name runs the base class's Open itself, whatever CF5Database may declare under
  // that name, so that reopening in the middle of an upgrade cannot start the work of a normal
  // open again. The third argument is the read-only flag, hence the negation.
  db.DaoDatabase::Open(name, false, !updatable, connect);
}

// A missing table or a new name already in use is noted and gives false, so the later steps of a
// list still run. An engine or file failure leaves through NoteUpgradeFailure as an exception, as
// in executeSql.
bool renameTable(CF5Database& db, const std::string& oldName, const std::string& newName) {
  try {
    DaoTableDef td(&db);
    td.Open(oldName);
    td.SetName(newName);
    td.Close();
    return true;
  } catch (const DaoException& e) {
    db.NoteUpgradeFailure("rename table " + oldName + " to " + newName, e);
    return false;
  }
}

// Asks by trying: a DaoException from the lookup is taken as "no such field" and is not noted,
// because the callers use the answer only to decide what to log.
bool HasField(DaoTableDef& td, const std::string& name) {
  try {
    td.GetFieldInfo(name);
    return true;
  } catch (const DaoException&) {
    return false;
  }
}

// The rename itself reports its failure in a message box and still counts as done.
bool renameTableField(CF5Database& db, const std::string& table, const std::string& oldName,
                      const std::string& newName) {
  // The result tells only whether the table could be opened. A rename that did not take place is
  // noted in the failure list but still gives true, so callers that chain on this value go on.
  CTabDef td(&db);
  try {
    td.Open(table);
  } catch (const DaoException& e) {
    db.NoteUpgradeFailure("rename field " + table + "." + oldName + " to " + newName, e);
    return false;
  }
  // Asked before the rename, because afterwards a successful rename and a field that never existed
  // look the same under the old name.
  const bool had = HasField(td, oldName);
  td.RenameField(oldName, newName);
  if (!had || !HasField(td, newName))
    db.NoteUpgradeFailure("rename field " + table + "." + oldName + " to " + newName,
                          "the table has no field " + oldName + " or already has " + newName);
  td.Close();
  return true;
}

// A new, empty table with the columns and indexes of another. An index the new table has
// already is left as it is.
bool copyTableStructure(CF5Database& db, const std::string& source, const std::string& target) {
  // The condition 1=0 holds for no row, so the statement makes the target with the source's
  // columns and no data. SELECT INTO does not carry indexes over, which is why they are copied one
  // by one below.
  const bool ok = executeSql(db, "SELECT * INTO " + target + " FROM " + source + " WHERE 1=0;");
  // The target was made by an SQL statement, so the database is opened afresh before table
  // definitions are opened on it. Both definitions below must be opened after this call, not
  // before.
  reopenDatabase(db);
  DaoTableDef from(&db), to(&db);
  from.Open(source);
  to.Open(target);
  const int n = from.GetIndexCount();
  for (int i = 0; i < n; ++i) {
    const fenrik::dao::DaoIndexInfo info = from.GetIndexInfo(i);
    bool present = false;
    const int m = to.GetIndexCount();
    for (int k = 0; k < m && !present; ++k) {
      const fenrik::dao::DaoIndexInfo have = to.GetIndexInfo(k);
      // A table has at most one primary key, so two primary indexes match whatever they are
      // called; other indexes match by name. Without this test a second run over an existing
      // target would try to create each index again.
      present = have.primary == info.primary && (info.primary || have.name == info.name);
    }
    if (!present) to.CreateIndex(info);
  }
  // Reports only whether the SELECT INTO succeeded. When the target existed already this is false,
  // yet the indexes it lacked have been added. A source that cannot be opened is not handled here:
  // the exception goes up to the gate and ends the upgrade.
  return ok;
}

using Step = std::function<bool(CF5Database&)>;

// Every step runs, whatever became of the ones before; the results are not used.
void RunSteps(CF5Database& db, std::vector<Step> steps) {
  // A step that returns false does not stop the list, but an exception does: it leaves the loop
  // and the steps after it are not run. Steps must therefore turn every refusal that may be
  // skipped into a return value.
  for (const Step& step : steps) step(db);
  steps.clear();
}

// Packs statements into one step that owns its strings, so the step can run after the function
// that built the list has returned. The step gives true only when every statement succeeded.
Step Sql(std::vector<std::string> statements) {
  return [statements = std::move(statements)](CF5Database& db) {
    bool all = true;
    // executeSql stands on the left of && on purpose: with the operands swapped, the first failure
    // would short-circuit the rest and the remaining statements would be skipped.
    for (const auto& s : statements) all = executeSql(db, s) && all;
    return all;
  };
}

// The names are moved into the closure, so the step does not depend on the caller's strings when
// it runs later.
Step RenameTableStep(std::string from, std::string to) {
  return [from = std::move(from), to = std::move(to)](CF5Database& db) { return renameTable(db, from, to); };
}

Step RenameFieldStep(std::string table, std::string from, std::string to) {
  return [table = std::move(table), from = std::move(from), to = std::move(to)](CF5Database& db) {
    return renameTableField(db, table, from, to);
  };
}

// Fills a lookup table with (n, name) rows; the first failing insert ends the step.
Step Populate(std::string table, std::vector<std::string> names) {
  // Numbers follow the position in the list, starting at 1: Circular, Square, Rectangle become
  // (1,'Circular'), (2,'Square'), (3,'Rectangle'). Reordering a list therefore changes the stored
  // IDs. The names go into the SQL between single quotes as they are, so they must not contain
  // one. On a table that is already filled, the first insert is refused by the key and the step
  // ends there.
  return [table = std::move(table), names = std::move(names)](CF5Database& db) {
    for (size_t n = 0; n < names.size(); ++n)
      if (!executeSql(db, "Insert Into " + table + " Values (" + std::to_string(n + 1) + ",'" + names[n] + "');"))
        return false;
    return true;
  };
}

// Sets the SQL of a saved query, creating it when it is missing.
void SetQuerySql(CF5Database& db, const std::string& name, const std::string& sql) {
  // The query is opened if it exists and otherwise created and appended first, so that both paths
  // meet at the same SetSQL on a query that belongs to the database.
  DaoQueryDef qd(&db);
  try {
    qd.Open(name);
  } catch (const DaoException&) {
    qd.Create(name);
    qd.Append();
  }
  qd.SetSQL(sql);
  qd.Close();
}

// This text joins gap with GasProperties, the name that table keeps until the version 27 list
// renames it. The query is stored by the first step of the version 24 list, two renames before Gas
// itself becomes Gap.
const char* const kGapQuery24 =
    "SELECT gap.ID, gap.Name, GasProperties.Type, GasProperties.Conductivity, GasProperties.Viscosity, "
    "GasProperties.Cp, GasProperties.Density, GasProperties.Prandtl, gap.Comment, gap.Timestamp, gap.Status FROM "
    "gap INNER JOIN GasProperties ON gap.ID = GasProperties.ID;";
// The text for version 27: the same join after GasProperties became GapProperties, with the
// Conductance column which that step list adds just before it sets this query.
const char* const kGapQuery27 =
    "SELECT gap.ID, gap.Name, GapProperties.Type, GapProperties.Conductivity, GapProperties.Viscosity, "
    "GapProperties.Cp, GapProperties.Density, GapProperties.Prandtl, GapProperties.Conductance, gap.Comment, "
    "gap.Timestamp, gap.Status FROM gap INNER JOIN GapProperties ON gap.ID = GapProperties.ID;";

// GasQuery becomes GapQuery. A GapQuery left by an earlier run gets its text set instead of a
// second one being created.
bool updateGasQuery(CF5Database& db) {
  // Three cases. With GasQuery alone, it gets the new text and is renamed. With both queries,
  // GasQuery is closed untouched and GapQuery gets the text. Without GasQuery, GapQuery is set or
  // created. Only the first case gives true; the others leave a usable GapQuery too, and the step
  // runner ignores the result.
  DaoQueryDef qd(&db);
  bool opened = true;
  try {
    qd.Open("GasQuery");
  } catch (const DaoException& e) {
    db.NoteUpgradeFailure("open saved query GasQuery", e);
    opened = false;
  }
  if (opened) {
    // The rename needs the name GapQuery to be free, so this is checked before anything in
    // GasQuery is changed.
    if (!db.HasQueryDef("GapQuery")) {
      qd.SetSQL(kGapQuery24);
      qd.SetName("GapQuery");
      qd.Close();
      return true;
    }
    qd.Close();  // both exist: the gap query is the one the library reads
  }
  SetQuerySql(db, "GapQuery", kGapQuery24);
  return false;
}

bool updateGapQuery(CF5Database& db) {
  // Asked before SetQuerySql, which creates a missing query and would make the answer true in
  // every case.
  const bool existed = db.HasQueryDef("GapQuery");
  SetQuerySql(db, "GapQuery", kGapQuery27);
  return existed;
}

// When the table exists already, the create is refused and the function returns before any insert,
// so the rows of an existing Material table stay as they are.
bool createMaterialTable(CF5Database& db) {
  if (!executeSql(db, "Create Table Material (ID long, MaterialName text(255), YoungsModulusE single, PoissonsRatio single, PRIMARY KEY(ID));"))
    return false;
  if (!executeSql(db, "Insert Into Material Values (-1, 'Default', 0.0, 0.0);")) return false;
  struct M {
    const char* name;
    double e, nu;
  };
  // Names 1, 2, 11 and 17 have a no-break space before the parenthesis.
  static const M materials[] = {
      {"Rubber\u00A0(small strain)", 5e7, 0.5},
      {"PTFE\u00A0(Teflon)", 5e8, 0.46},
      {"Low density polyethylene", 2e8, 0.45},
      {"HDPE", 8e8, 0.35},
      {"Polypropylene", 1.75e9, 0.45},
      {"Polyethylene terephthalate", 2.35e9, 0.44},
      {"Polystyrene", 3.25e9, 0.34},
      {"Nylon", 3e9, 0.4},
      {"Aluminum", 6.9e10, 0.33},
      {"Glass (float)", 7.2e10, 0.22},
      {"Glass-reinforced plastic\u00A0(70/30 by weight fibre/matrix, unidirectional, along grain)", 4.5e10, 0.2},
      {"Silicon", 1.55e11, 0.28},
      {"Sapphire (Al2O3) along C-axis", 4.35e11, 0.28},
      {"Silicon carbide (SiC)", 4.5e11, 0.16},
      {"Single-walled carbon nanotube", 1e12, 0.15},
      {"Graphene", 1e12, 0.165},
      {"Diamond\u00A0(C)", 1.22e12, 0.2},
      {"Plexiglass", 2.2e9, 0.34},
  };
  // IDs are given by position from 1, next to the default row with ID -1: the first entry gets 1
  // and the eighteenth, Plexiglass, gets 18. Inserting a material in the middle of the list would
  // shift the IDs after it.
  int n = 1;
  for (const M& m : materials) {
    std::ostringstream sql;
    // SQL needs a decimal point. In a locale with a decimal comma, 0.35 would be written as 0,35
    // and read as two values, giving the row one value too many. The default precision of six
    // digits holds each number of the table in full, for example 1.75e9 as 1.75e+09.
    sql.imbue(std::locale::classic());
    sql << "Insert Into Material Values (" << n++ << ", '" << m.name << "', " << m.e << ", " << m.nu << ")";
    if (!executeSql(db, sql.str())) return false;
  }
  return true;
}

// --- the key rebuilds of version 34 -----------------------------------------------------------

struct Column {
  // Only pointers are stored, so a Column must be made from string literals or other text that
  // outlives it. This is what lets the column lists be kept as static objects.
  const char* name;
  const char* type;
};

std::string Bracketed(const std::string& name) {
  // Index and Timestamp are words of the SQL language, and the hyphen in Tdw-K would be read as a
  // minus sign, so such names can stand in a Create Table statement only in brackets.
  static const char* const kBracketed[] = {"Index", "ChromicsIndex", "AngleIndex", "Timestamp", "Tdw-K", "Tdw-ISO"};
  for (const char* b : kBracketed)
    if (name == b) return "[" + name + "]";
  return name;
}

std::string BracketedInCopy(const std::string& name) {
  return name == "Timestamp" || name == "Tdw-K" || name == "Tdw-ISO" ? "[" + name + "]" : name;
}

// Shorthand for the long runs of single-precision columns; the order of the names is kept, since
// it becomes the column order of the rebuilt table.
std::vector<Column> Singles(std::initializer_list<const char*> names) {
  std::vector<Column> cols;
  for (const char* n : names) cols.push_back({n, "single"});
  return cols;
}

// Concatenates the parts in the order given, so a list can mix runs made by Singles with columns
// of other types without losing its order.
std::vector<Column> Join(std::initializer_list<std::vector<Column>> parts) {
  std::vector<Column> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Adds ChromicsIndex to a table and rebuilds it with the key that includes it. The old table
// is dropped only when the new one was created and filled, and the copy only once the rows
// are back, so a failure never loses a row.
bool RebuildWithChromicsKey(CF5Database& db, const std::string& table, const std::vector<Column>& columns,
                            const std::string& key) {
  // The old table gets the column first, with 0 in every row, so that the copy below can select it
  // like any other column and each old row becomes state 0 under the new key. A refusal here, for
  // instance because the column exists, only lowers the result; the rebuild goes on.
  bool ok = executeSql(db, "Alter Table " + table + " Add Column ChromicsIndex short;");
  ok = executeSql(db, "Update " + table + " Set ChromicsIndex = 0;") && ok;
  const std::string fresh = "new" + table;
  std::string create = "Create Table " + fresh + " (";
  std::string names, source;
  // One pass builds the Create Table list, the insert list and the select list from the same
  // columns, which keeps the three in step. The copy goes by name, so a column of the old table
  // that is missing from the list is not carried over.
  for (const Column& c : columns) {
    create += Bracketed(c.name) + " " + c.type + ", ";
    if (!names.empty()) {
      names += ", ";
      source += ", ";
    }
    names += BracketedInCopy(c.name);
    source += table + "." + BracketedInCopy(c.name);
  }
  create += "PRIMARY KEY(" + key + "))";
  const bool created = executeSql(db, create);
  const bool copied = executeSql(db, "INSERT INTO " + fresh + " (" + names + ") SELECT " + source + " FROM " + table + ";");
  reopenDatabase(db);
  // The column list of GlzSys still says ModelDeflection, because the copy reads it under that
  // name from the old table. The rename is made on the filled new table, before it is copied back,
  // so the final GlzSys has ModelOptions.
  if (table == "GlzSys") renameTableField(db, fresh, "ModelDeflection", "ModelOptions");
  // The point of no return lies just below. Up to here the old table still holds its rows, so
  // leaving now costs nothing but the new key.
  if (!created || !copied) return false;
  ok = executeSql(db, "drop table " + table) && ok;
  const bool back = executeSql(db, "select * into " + table + " from " + fresh);
  // The old table is gone by now and the rows exist only in the new one, so the function leaves
  // before the last drop and the copy stays in the file.
  if (!back) return false;
  // SELECT INTO brings columns and rows but no key, so the primary key is added again on the table
  // under its old name.
  ok = executeSql(db, "Alter table " + table + " Add PRIMARY KEY(" + key + ")") && ok;
  ok = executeSql(db, "drop table " + fresh) && ok;
  return ok;
}

// These names serve both the new table and the SELECT from the old one, so each must exist in
// GlzSys at version 33 once ChromicsIndex is added. A column added to GlzSys by an earlier step
// has to be listed here, or it is lost in the rebuild.
const std::vector<Column>& GlzSysColumns() {
  static const std::vector<Column> cols = Join({
      {{"ID", "long"}, {"ChromicsIndex", "short"}, {"Name", "text(255)"}, {"NLayers", "short"},
       {"EnvConditions", "long"}, {"EnvTimestamp", "long"}},
      Singles({"Tilt", "Keff", "Thickness", "HoutWinter", "HoutSummer", "HinWinter", "HinSummer", "HCinWinter",
               "HRinWinter", "HCinSummer", "HRinSummer", "HCoutWinter", "HRoutWinter", "HCoutSummer", "HRoutSummer",
               "ToutWinter", "ToutSummer", "TinWinter", "TinSummer", "SolarWinter", "SolarSummer", "UvalCenterWinter",
               "UvalCenterSummer", "SCWinter", "SCSummer", "SHGC", "RHInsideWinter", "RHInsideSummer",
               "RHOutsideWinter", "RHOutsideSummer", "RelHeatGain", "Tsol", "Routsol", "Rinsol", "Tvis", "Rinvis",
               "Routvis", "Tuv", "Tir", "Emishout", "Emishin", "Wldom1", "Wldom2", "Purity1", "Purity2", "Chrom1",
               "Chrom2", "Chrom3", "Chrom4", "Cielab1", "Cielab2", "Cielab3", "Cielab4", "Cielab5", "Cielab6"}),
      {{"Comment", "text(255)"}, {"Color", "long"}, {"Manufacturer", "text(50)"}, {"Certification", "text(50)"},
       {"Status", "long"}, {"Timestamp", "long"}, {"Tdw-K", "single"}, {"Tdw-ISO", "single"}, {"Height", "single"},
       {"Width", "single"}, {"BSDFPath", "text(255)"}, {"ModelDeflection", "short"}},
  });
  return cols;
}

const std::vector<Column>& WindowColumns() {
  static const std::vector<Column> cols = Join({
      {{"ID", "long"}, {"ChromicsIndex", "short"}, {"Certification", "text(50)"}, {"Status", "long"},
       {"Timestamp", "long"}, {"Name", "text(255)"}, {"WintypeID", "short"}, {"Tilt", "single"},
       {"PictureRef", "long"}, {"Scratch", "byte"}, {"SpacerDepth", "single"}, {"Sizeid", "long"},
       {"Width", "single"}, {"Height", "single"}, {"ProjectedArea", "single"}, {"NVisionAreas", "short"},
       {"EnvConditions", "long"}, {"EnvTimestamp", "long"}, {"Constraints", "short"}},
      Singles({"UvalWinter", "UvalSummer", "Tvis", "SHGC", "CI", "InfiltrationRate", "AnnualEnergyRating"}),
      {{"Description", "text(255)"}, {"Manufacturer", "text(50)"}, {"SHGC0", "single"}, {"SHGC1", "single"}},
  });
  return cols;
}

bool populateGlazingTypes(CF5Database& db) {
  return Populate("GlazingTypes", {"Unknown", "Monolithic", "Coated", "Film", "Applied Film", "Laminate",
                                   "Interlayer", "Glazing System", "Electrochromic", "Thermochromic"})(db);
}

// The type table comes first, then the columns that refer to it, then six key rebuilds. Each
// rebuild adds ChromicsIndex to its own table and drops and remakes it, so none of them depends on
// the order among the six.
void BuildStepsVersion34(std::vector<Step>& steps) {
  steps.push_back(Sql({"Create Table GlazingTypes (ID long, Type text(50), PRIMARY KEY(ID));"}));
  steps.push_back(populateGlazingTypes);
  steps.push_back(Sql({"Create Table Chromogenics (ParentID long, [Index] short, GlzID long, PropertyValue single, "
                       "PropertyType text(50), PRIMARY KEY(ParentID, [Index]));"}));
  {
    // The text column Type is turned into a number, and its own drop has to be the last statement
    // because the updates read it. The numbers match those populateGlazingTypes gives: 'Coated'
    // stands third in both lists and becomes 3. Types 9 and 10 of that table have no text to
    // convert here. A row whose text matches none of the eight keeps an empty GlazingTypeID.
    std::vector<std::string> s = {"Alter Table GlazingProperties Add Column GlazingTypeID long;"};
    const char* const types[] = {"Unknown", "Monolithic", "Coated", "Film", "Applied Film", "Laminate", "Interlayer",
                                 "Glazing System"};
    for (int n = 1; n <= 8; ++n)
      s.push_back("Update GlazingProperties SET GlazingProperties.GlazingTypeID=" + std::to_string(n) +
                  " WHERE GlazingProperties.Type='" + types[n - 1] + "';");
    s.push_back("Alter Table GlazingProperties Drop Column Type;");
    steps.push_back(Sql(std::move(s)));
  }
  steps.push_back([](CF5Database& db) {
    return RebuildWithChromicsKey(db, "GlzSys", GlzSysColumns(), "ID, [ChromicsIndex]");
  });
  steps.push_back([](CF5Database& db) {
    static const std::vector<Column> cols = Join({
        {{"ParentID", "long"}, {"Index", "short"}, {"ChromicsIndex", "short"}, {"ID", "long"}, {"Flip", "short"},
         {"GlassTimestamp", "long"}},
        Singles({"AbsSol", "T1Uval", "T2Uval", "T1SHGC", "T2SHGC"}),
        {{"ShadeFlag", "short"}},
    });
    return RebuildWithChromicsKey(db, "GlassList", cols, "ParentID, [Index], [ChromicsIndex]");
  });
  steps.push_back([](CF5Database& db) {
    return RebuildWithChromicsKey(db, "Window", WindowColumns(), "ID, [ChromicsIndex]");
  });
  steps.push_back([](CF5Database& db) {
    static const std::vector<Column> cols = Join({
        {{"ParentID", "long"}, {"ChromicsIndex", "short"}, {"AngleIndex", "short"}},
        Singles({"Tsol", "Rfsol", "Rbsol", "Tvis", "Rfvis", "Rbvis"}),
        {{"Altitude", "text(50)"}, {"Azimuth", "text(50)"}, {"SHGC", "single"}},
    });
    return RebuildWithChromicsKey(db, "GlzSysAngularData", cols, "ParentID, [ChromicsIndex], [AngleIndex]");
  });
  steps.push_back([](CF5Database& db) {
    static const std::vector<Column> cols = {{"ParentID", "long"}, {"Index", "short"},       {"ChromicsIndex", "short"},
                                             {"AngleIndex", "short"}, {"Abs", "single"},    {"Altitude", "text(50)"},
                                             {"Azimuth", "text(50)"}};
    return RebuildWithChromicsKey(db, "GlassListAngularData", cols, "ParentID, [Index], [ChromicsIndex], [AngleIndex]");
  });
  steps.push_back([](CF5Database& db) {
    static const std::vector<Column> cols = Join({
        {{"ParentID", "long"}, {"Index", "short"}, {"ChromicsIndex", "short"}, {"GlzSysID", "long"},
         {"GlzSysTimestamp", "long"}},
        Singles({"Width", "Height", "Visionarea", "GlassArea", "EdgeArea", "Uvalue", "SHGC", "SC", "Tvis", "RHG"}),
    });
    return RebuildWithChromicsKey(db, "GlzSysList", cols, "ParentID, [Index], [ChromicsIndex]");
  });
}

// --- the step lists of versions 24 to 29, 35 and 36 -------------------------------------------

std::string VacuumMaxPressureText();

bool createPerforatedScreensTable(CF5Database& db) {
  return executeSql(db, "Create Table PerforatedScreens (ID long, DimX single, DimY single, SpacingX single, SpacingY single, "
                        "Type long, PRIMARY KEY(ID));");
}

bool createPerforatedScreenDefaultRecord(CF5Database& db) {
  return executeSql(db, "Insert Into PerforatedScreens Values(-1, 1.0, 1.0, 1.0, 1.0, 0);");
}

bool createPerforationGeometryTable(CF5Database& db) {
  return executeSql(db, "Create Table PerforationGeometry (ID long, GeometryName text(50), PRIMARY KEY(ID));");
}

bool populatePerforationGeometries(CF5Database& db) {
  return Populate("PerforationGeometry", {"Circular", "Square", "Rectangle"})(db);
}

// A new column is empty in the rows that exist, so the updates fill Pressure and PillarID.
// SpecificHeatRatio stays empty here; UpdateGasData sets it later for gases -1 and 1 to 4. The
// table must already be called Gap, so this step stands after the rename from Gas.
bool updateGapTable(CF5Database& db) {
  return Sql({"Alter Table Gap Add Column Pressure single;", "Update Gap Set Pressure = 101325;",
              "Alter Table Gap Add Column SpecificHeatRatio single;", "Alter Table Gap Add Column PillarID long;",
              "Update Gap Set PillarID = 0"})(db);
}

bool createVacuumGapPillarTable(CF5Database& db) {
  return executeSql(db, "Create Table VacuumGapPillar (ID long, [Name] text(255), [Type] long, Radius single, Spacing "
                        "single, Manufacturer text(255), Comment text(255), PRIMARY KEY(ID));");
}

// The insert goes by position and fits the seven columns the table has at this step; Timestamp and
// Conductivity are added by later versions. Radius 2 and spacing 3 last only until the version 25
// list sets 0.5 and 25.4 on the same row.
bool createVacuumGapPillarDefaultRecord(CF5Database& db) {
  return executeSql(db, "Insert Into VacuumGapPillar Values(-1, 'Default', 0, 2, 3, 'Default Manufacturer', 'Default Comment');");
}

bool createVacuumGapPillarGeometryTable(CF5Database& db) {
  return executeSql(db, "Create Table VacuumGapPillarGeometry (ID long, GeometryName text(50), PRIMARY KEY(ID));");
}

bool populatecreateVacuumGapPillarGeometryTable(CF5Database& db) {
  return Populate("VacuumGapPillarGeometry", {"Circular", "Elliptical", "Square", "Rectangle"})(db);
}

bool dropGas2(CF5Database& db) { return executeSql(db, "DROP TABLE gas2;"); }

// The table gets the layout of GlzSys but only its default row, ID -1; results of other systems
// are not copied. A failed structure copy does not stop the insert, but it does lower the result.
bool createGlzSysDeflectionResults(CF5Database& d) {
  const bool ok = copyTableStructure(d, "GlzSys", "GlzSysDeflectionResults");
  return executeSql(d, "INSERT INTO GlzSysDeflectionResults SELECT * FROM GlzSys WHERE ID = -1;") && ok;
}

bool createGlassListDeflectionResults(CF5Database& d) {
  bool ok = copyTableStructure(d, "GlassList", "GlassListDeflectionResults");
  // The row is copied with SELECT * while both tables still have the same column names, so the two
  // renames below have to come after it. The version 25 list gives both columns their old names
  // back.
  ok = executeSql(d, "INSERT INTO GlassListDeflectionResults SELECT * FROM GlassList WHERE ParentID = -1;") && ok;
  ok = renameTableField(d, "GlassListDeflectionResults", "ParentID", "GlassListID") && ok;
  return renameTableField(d, "GlassListDeflectionResults", "Index", "GlassIndexID") && ok;
}

bool createDeflectionGapResults(CF5Database& db) {
  return executeSql(db, "Create Table DeflectionGapResults (GapListID long, [GapListIndex] long, DeflectionMinWidth single, "
                        "PRIMARY KEY(GapListID, [GapListIndex]));");
}

bool createDeflectionLayerResults(CF5Database& db) {
  return executeSql(db, "Create Table DeflectionLayerResults (GlassListID long, [GlassListIndex] long, Deflection single, "
                        "PRIMARY KEY(GlassListID, [GlassListIndex]));");
}

bool createDeflectionInput(CF5Database& db) {
  return executeSql(db, "Create Table DeflectionInput (GlzSysID long, InputType short, TemperatureInitial single, "
                        "PressureInitial single, PressureOutside single, DeflectedGapWidth single, PRIMARY KEY(GlzSysID));");
}

bool createDeflectionInputType(CF5Database& db) {
  return executeSql(db, "Create Table DeflectionInputType (ID long, InputType text(255), PRIMARY KEY(ID));");
}

bool populateDeflectionInputType(CF5Database& db) {
  return Populate("DeflectionInputType", {"Pressure/Temp", "Deflected Gap Width"})(db);
}

bool createHoneyCombCellular(CF5Database& db) {
  return executeSql(db, "Create Table HoneyCombCellular (ID long, CellHeight single, CellWidth single, CellGeometryType "
                        "long, PRIMARY KEY(ID));");
}

bool createHoneyCombCellularGeometry(CF5Database& db) {
  return executeSql(db, "Create Table HoneyCombCellularGeometry (ID long, Geometry text(255), PRIMARY KEY(ID));");
}

bool populateHoneyCombCellularGeometry(CF5Database& db) {
  return Populate("HoneyCombCellularGeometry", {"Honeycomb, 1 cell thick", "Others to be implemented later"})(db);
}

// The order matters. The saved query is handled first, then the gas tables take their gap names,
// and only then do steps alter Gap. Each table is created before the step that fills it, and the
// deflection result tables copy GlzSys and GlassList as they stand at this version.
void BuildStepsVersion24(std::vector<Step>& steps) {
  steps.push_back(updateGasQuery);
  steps.push_back(RenameTableStep("GasList", "GapList"));
  steps.push_back(RenameTableStep("Gas", "Gap"));
  steps.push_back(RenameTableStep("GasMixtures", "GapMixtures"));
  steps.push_back(RenameFieldStep("GapMixtures", "GasID", "GapID"));
  steps.push_back(createPerforatedScreensTable);
  steps.push_back(createPerforatedScreenDefaultRecord);
  steps.push_back(createPerforationGeometryTable);
  steps.push_back(populatePerforationGeometries);
  steps.push_back(updateGapTable);
  steps.push_back(createVacuumGapPillarTable);
  steps.push_back(createVacuumGapPillarDefaultRecord);
  steps.push_back(createVacuumGapPillarGeometryTable);
  steps.push_back(populatecreateVacuumGapPillarGeometryTable);
  steps.push_back(dropGas2);
  steps.push_back(createGlzSysDeflectionResults);
  steps.push_back(createGlassListDeflectionResults);
  steps.push_back(createDeflectionGapResults);
  steps.push_back(createDeflectionLayerResults);
  steps.push_back(createDeflectionInput);
  steps.push_back(createDeflectionInputType);
  steps.push_back(populateDeflectionInputType);
  steps.push_back(createHoneyCombCellular);
  steps.push_back(createHoneyCombCellularGeometry);
  steps.push_back(populateHoneyCombCellularGeometry);
}

// Removes from DeflectionInput the four values for which the version 25 list has just created
// tables of their own, leaving the table with its ID and the input type. It must run after the
// step that inserts the default row, since that insert still names three of these columns.
bool fixDeflectionInput(CF5Database& db) {
  return executeSql(db, "ALTER TABLE DeflectionInput DROP COLUMN TemperatureInitial, PressureInitial, PressureOutside, "
                        "DeflectedGapWidth;");
}

void BuildStepsVersion25(std::vector<Step>& steps) {
  steps.push_back(Sql({"UPDATE PerforatedScreens SET DimX = 3.175, DimY = 6.35, SpacingX = 50.8, SpacingY = 50.8 WHERE ID = -1;"}));
  steps.push_back(Sql({"UPDATE VacuumGapPillar SET Radius = 0.5, Spacing = 25.4 WHERE ID = -1;"}));
  steps.push_back(Sql({"Alter Table GlzSys Add Column ModelDeflection short;", "Update GlzSys Set ModelDeflection = 0;"}));
  // Uses the column name GlzSysID and three columns that the same list later renames or drops, so
  // this step has to stay ahead of both.
  steps.push_back(Sql({"INSERT INTO DeflectionInput (GlzSysID, InputType, TemperatureInitial, PressureInitial, "
                       "PressureOutside) VALUES(-1, 0, 25, 101325, 101325);"}));
  // As for the systems in version 24: the layout of Window with its default row only. It is made
  // from Window as it is at this point, so later changes to Window have to be made here as well,
  // as the version 36 list does.
  steps.push_back([](CF5Database& d) {
    const bool ok = copyTableStructure(d, "Window", "WindowDeflectionResults");
    return executeSql(d, "INSERT INTO WindowDeflectionResults SELECT * FROM Window WHERE ID = -1;") && ok;
  });
  steps.push_back(RenameFieldStep("DeflectionLayerResults", "GlassListID", "ParentID"));
  steps.push_back(RenameFieldStep("DeflectionLayerResults", "GlassListIndex", "Index"));
  steps.push_back(RenameFieldStep("DeflectionGapResults", "GapListID", "ParentID"));
  steps.push_back(RenameFieldStep("DeflectionGapResults", "GapListIndex", "Index"));
  steps.push_back(RenameFieldStep("DeflectionGapResults", "DeflectionMinWidth", "GapWidth"));
  steps.push_back(RenameFieldStep("GlassListDeflectionResults", "GlassListID", "ParentID"));
  steps.push_back(RenameFieldStep("GlassListDeflectionResults", "GlassIndexID", "Index"));
  steps.push_back(RenameFieldStep("DeflectionInput", "GlzSysID", "ID"));
  steps.push_back(RenameFieldStep("DeflectionInputType", "InputType", "Name"));
  // The Material table is made before Glass and ShadeMaterial get their MaterialID columns further
  // down. Those are filled with 0, which is none of the material IDs created here, as these are -1
  // and 1 to 18.
  steps.push_back(createMaterialTable);
  steps.push_back(Sql({"Create Table DeflectionInputPressureTemp (ID long, TemperatureInitial single, PressureInitial single, "
                       "PressureAtmospheric single, PRIMARY KEY(ID));",
                       "Insert Into DeflectionInputPressureTemp Values (-1, 25.0, 101325.0, 101325.0);"}));
  steps.push_back(Sql({"Create Table DeflectionInputMeasuredDeflection (ParentID long, [Index] long, MeasuredDeflection "
                       "single, PRIMARY KEY(ParentID, [Index]));",
                       "Insert Into DeflectionInputMeasuredDeflection Values (-1, 1, 0.0);"}));
  steps.push_back(Sql({"Alter Table Glass Add Column MaterialID long;", "Update Glass Set MaterialID = 0;"}));
  steps.push_back(Sql({"Alter Table ShadeMaterial Add Column MaterialID long;", "Update ShadeMaterial Set MaterialID = 0;"}));
  steps.push_back(fixDeflectionInput);
  steps.push_back(Sql({"Alter Table DeflectionLayerResults Add Column SHGCDeflection single;"}));
  steps.push_back(Sql({"Alter Table DeflectionGapResults Add Column SHGCGapWidth single;"}));
}

void BuildStepsVersion26(std::vector<Step>& steps) {
  steps.push_back(Sql({"UPDATE WovenShades SET ThreadDiameter = 1, ThreadSpacing = 2, ShadeThickness = 2, Tir = 0, E1 = 0.9, "
                       "E2 = 0.9 WHERE ID = -1;"}));
  steps.push_back(Sql({"UPDATE PerforatedScreens SET DimX = 3.175, DimY = 6.35, SpacingX = 19.05, SpacingY = 19.05 WHERE ID = -1;"}));
}

void BuildStepsVersion27(std::vector<Step>& steps) {
  steps.push_back(RenameTableStep("GasProperties", "GapProperties"));
  steps.push_back(Sql({"Alter Table GapProperties Add Column Conductance single;"}));
  steps.push_back(updateGapQuery);
}

void BuildStepsVersion28(std::vector<Step>& steps) {
  steps.push_back([](CF5Database& d) {
    bool ok = executeSql(d, "Alter Table Gap Add Column Vacuum bit;");
    // Marks a gap as vacuum when its pressure lies below the limit from the settings. With the
    // default 13.3322, a gap at 101325 gets 0 and one at 0.1333224 gets 1. It needs the Pressure
    // column that the version 24 list added and filled. The limit is joined in as text, so it must
    // have a decimal point in every locale.
    return executeSql(d, "Update Gap Set Vacuum = IIF( [Pressure] < " + VacuumMaxPressureText() + ", 1, 0)") && ok;
  });
  steps.push_back(Sql({"Alter Table Gap Add Column PillarTimestamp long;", "Update Gap Set PillarTimestamp = 0;"}));
  steps.push_back(Sql({"Alter Table VacuumGapPillar Add Column [Timestamp] long;", "Update VacuumGapPillar Set [Timestamp] = 0;"}));
}

void BuildStepsVersion29(std::vector<Step>& steps) {
  // Existing rows start with the pillar value equal to Keff. The column has this name only until
  // gate 33, which renames it to Keff_NoPillar.
  steps.push_back(Sql({"Alter Table GapList Add Column Keff_PillarCell single;", "Update GapList Set Keff_PillarCell = Keff;"}));
}

void BuildStepsVersion35(std::vector<Step>& steps) {
  steps.push_back(Sql({"Alter Table GlassList Add Column Keff single;", "Update GlassList Set Keff = 0.0;"}));
  steps.push_back([](CF5Database& d) {
    std::string found;
    try {
      DaoTableDef td(&d);
      td.Open("GlassListDeflectionResults");
      for (int i = 0; i < td.GetFieldCount(); ++i) {
        const std::string name = td.GetFieldInfo(i).name;
        const std::string misspelt = "T2SHDC";
        // The form of std::equal with both end iterators also compares the lengths, so a longer
        // name that merely starts alike does not match. The unsigned char parameters are needed
        // because toupper is undefined for negative values.
        if (std::equal(name.begin(), name.end(), misspelt.begin(), misspelt.end(), [](unsigned char a, unsigned char b) {
              return std::toupper(a) == std::toupper(b);
            }))
          found = name;
      }
    } catch (const DaoException& e) {
      d.NoteUpgradeFailure("open table GlassListDeflectionResults", e);
      return false;
    }
    // The field is renamed only now, after the table definition above has gone out of scope. A
    // table without the misspelt column needs nothing and counts as done; the stored spelling is
    // passed on, whatever its case.
    return found.empty() ? true : renameTableField(d, "GlassListDeflectionResults", found, "T2SHGC");
  });
  steps.push_back(Sql({"Alter Table GlassListDeflectionResults Add Column Keff single;",
                       "Update GlassListDeflectionResults Set Keff = 0.0;"}));
}

void BuildStepsVersion36(std::vector<Step>& steps) {
  struct Pair {
    int id;
    const char* type;
  };
  // Static because the last step of this list uses the table when it runs, after this function has
  // returned; the step captures nothing.
  static const Pair pairs[] = {{17, "Sliding Glass Door"},
                               {18, "Glazed Wall System"},
                               {100, "Custom Dual Vision Horizontal"},
                               {101, "Custom Dual Vision Vertical"},
                               {102, "Custom Single Vision"}};
  // Finds the new number through the type's name: a window whose WintypeID points to the row named
  // "Custom Single Vision" gets 102, whatever number that row has in this library.
  const auto joined = [](const std::string& table) {
    std::vector<std::string> s;
    for (const Pair& p : pairs)
      s.push_back("UPDATE " + table + " AS A INNER JOIN Wintypes AS B ON A.WintypeID=B.ID SET A.WintypeID = " +
                  std::to_string(p.id) + " WHERE B.Type = \"" + p.type + "\";");
    return s;
  };
  // Both window tables are renumbered before Wintypes itself. The join needs the old IDs on both
  // sides; once the type rows had their new IDs, the windows' old numbers would find no match.
  steps.push_back(Sql(joined("Window")));
  steps.push_back(Sql(joined("WindowDeflectionResults")));
  steps.push_back([](CF5Database& d) {
    bool ok = true;
    for (const Pair& p : pairs)
      ok = executeSql(d, "Update Wintypes SET Wintypes.ID=" + std::to_string(p.id) +
                             " WHERE Wintypes.Type='" + p.type + "';") && ok;
    // Adds the two types to a library that has no row of that name to renumber. Where the rows
    // exist, a refusal of the insert is expected, so these results do not count towards the step's
    // own.
    executeSql(d, "Insert Into Wintypes Values (17, \"Sliding Glass Door\", 3, 2000.0, 2000.0, 2, 1, 0, 0)");
    executeSql(d, "Insert Into Wintypes Values (18, \"Glazed Wall System\", 3, 2000.0, 2000.0, 2, 1, 0, 0)");
    return ok;
  });
}

// --- the openness of shading layers -----------------------------------------------------------

struct LayerRow {
  std::int32_t id = 0, type = 0, material = 0;
};

// The first row of a query, or false when it has none.
bool FirstRow(CF5Database& db, const std::string& sql, DaoRecordset& rs) {
  // The caller owns the recordset and reads the fields of the row it stands on, so it must outlive
  // the call. On false there is no current row, and no field may be read.
  rs.Open(fenrik::dao::dbOpenSnapshot, sql, fenrik::dao::dbReadOnly);
  return !rs.IsEOF();
}

// Without a VenetianBlinds row the openness is 0, and that 0 is then stored. Without a material
// row the calculation still runs, with a thickness of 0. The slat dimensions come from the blind
// and the thickness from the layer's material, which is why both IDs are needed.
double GetVenetianOpenness(CF5Database& db, std::int32_t id, std::int32_t materialId) {
  DaoRecordset vb(&db);
  if (!FirstRow(db, "SELECT * FROM VenetianBlinds WHERE ID = " + std::to_string(id) + ";", vb)) return 0.0;
  double thickness = 0.0;
  {
    DaoRecordset sm(&db);
    if (FirstRow(db, "SELECT * FROM ShadeMaterial WHERE ID = " + std::to_string(materialId) + ";", sm))
      thickness = sm.GetFieldValue("Thickness").AsDouble();
  }
  return openness(vb.GetFieldValue("SlatTilt").AsDouble(), vb.GetFieldValue("SlatSpacing").AsDouble(), thickness,
                  vb.GetFieldValue("SlatCurvature").AsDouble(), vb.GetFieldValue("SlatWidth").AsDouble());
}

// A missing WovenShades row gives 0, as for blinds. A spacing of exactly 0 is reported by an
// exception instead, so that the caller can tell "no value" from a real openness of 0 and leave
// the stored value alone.
double GetWovenOpenness(CF5Database& db, std::int32_t id) {
  DaoRecordset ws(&db);
  if (!FirstRow(db, "SELECT * FROM WovenShades WHERE ID = " + std::to_string(id) + ";", ws)) return 0.0;
  const double spacing = ws.GetFieldValue("ThreadSpacing").AsDouble();
  // Without a spacing there is no openness to store (the caller skips the layer, silently).
  if (spacing == 0.0) throw std::runtime_error("Spacing for woven shades cannot be equal to zero.");
  return GetShadingLayerServices().wovenOpenness(ws.GetFieldValue("ThreadDiameter").AsDouble(), spacing);
}

double GetPerforatedOpenness(CF5Database& db, std::int32_t id) {
  DaoRecordset ps(&db);
  if (!FirstRow(db, "SELECT * FROM PerforatedScreens WHERE ID = " + std::to_string(id) + ";", ps)) return 0.0;
  return GetShadingLayerServices().perforatedOpenness(
      ps.GetFieldValue("Type").AsLong(), ps.GetFieldValue("SpacingX").AsDouble(), ps.GetFieldValue("SpacingY").AsDouble(),
      ps.GetFieldValue("DimX").AsDouble(), ps.GetFieldValue("DimY").AsDouble());
}

bool recalcShadingLayerOpenness(CF5Database& db) {
  // The rows are read first, then written, so the reading never sees its own updates.
  std::vector<LayerRow> rows;
  {
    DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM ShadingLayer;", fenrik::dao::dbReadOnly);
    for (; !rs.IsEOF(); rs.MoveNext())
      rows.push_back({rs.GetFieldValue("ID").AsLong(), rs.GetFieldValue("Type").AsLong(),
                      rs.GetFieldValue("ShadeMaterialID").AsLong()});
  }
  bool ok = true;
  for (const LayerRow& row : rows) {
    double value = 0.0;
    // Types 0 and 5 are calculated as venetian blinds, 3 as a woven shade and 6 as a perforated
    // screen. Any other type goes to the next row without an update and keeps the value it has.
    switch (row.type) {
      case 0:
      case 5: value = GetVenetianOpenness(db, row.id, row.material); break;
      case 3:
        try {
          value = GetWovenOpenness(db, row.id);
        } catch (const UpgradeStepFailed&) {
          throw;
        } catch (const std::runtime_error& e) {
          // A woven shade without a thread spacing has no openness: its layer keeps its value.
          LogLine("Shading layer " + std::to_string(row.id) + " skipped in the openness update: " + e.what());
          continue;
        }
        break;
      case 6: value = GetPerforatedOpenness(db, row.id); break;
      default: continue;
    }
    // One refused update ends the writing for this run: the rows after it are still worked out,
    // and a woven shade without spacing still gets its log line, but nothing more is stored.
    if (!ok) continue;
    // Six decimals with a point in every locale (the GUI runs in the user's locale).
    std::ostringstream sql;
    sql.imbue(std::locale::classic());
    // Fixed notation keeps a small value out of exponent form and gives the same six decimals
    // everywhere: 0.05 becomes HoleArea=0.050000.
    sql << std::fixed << std::setprecision(6) << "UPDATE ShadingLayer SET HoleArea=" << value
        << " WHERE ID=" << row.id << ";";
    ok = executeSql(db, sql.str());
  }
  return ok;
}

const char* const kShadeMaterialNullFixes[] = {"Tsol1_s", "Tsol2_s", "Rsol1_s", "Rsol2_s", "Tvis1_s",
                                               "Tvis2_s", "Rvis1_s", "Rvis2_s", "Status",  "MaterialID"};

// The start value lets a caller pass on the result of its own previous step: given false, nothing
// is written and false comes back. The columns ending in _s exist only after RebuildShadeMaterial,
// so a call makes sense from version 47 on. The first refused update ends the loop.
bool FillEmptyShadeMaterialValues(CF5Database& db, bool start) {
  bool ok = start;
  for (const char* column : kShadeMaterialNullFixes) {
    if (!ok) break;
    ok = executeSql(db, std::string("UPDATE ShadeMaterial SET ") + column + " = 0 WHERE " + column + " IS NULL;");
  }
  return ok;
}

bool migratePermeabilityFactor(CF5Database& db) {
  ShowMessageText(
      "FENRIK will update your database by reading the Permeability Factor from the referenced XML file and "
      "displaying it in the Shading Layer Library. This value will not be editable in that Library.");
  // The rename comes before the loop, because the loop reads and writes the field under its new
  // name.
  const bool renamed = renameTableField(db, "ShadingLayer", "HoleArea", "PermeabilityFactor");
  std::int32_t count = 0;
  {
    DaoTableDef td(&db);
    td.Open("ShadingLayer");
    count = td.GetRecordCount();
  }
  ProgressDlg progress(nullptr);
  progress.Start("Updating", 0, count);
  progress.SetPos(0);
  {
    DaoRecordset rs(&db);
    // A dynaset, unlike the read-only snapshots used elsewhere in the upgrade, because the rows
    // are edited in place while they are read.
    rs.Open(fenrik::dao::dbOpenDynaset, "SELECT * FROM ShadingLayer;");
    int n = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      // Counts every row, including those skipped just below, so that the bar reaches the record
      // count it was started with.
      progress.SetPos(++n);
      if (rs.GetFieldValue("Type").AsLong() != 2) continue;
      const std::string file =
          GetShadingLayerServices().resolveBSDFPath(rs.GetFieldValue("BSDFPath").AsString(), db.GetName());
      std::string name, manufacturer;
      // Starts from the stored value, and the reader gets a pointer to it. A result other than 0
      // skips the row, so a layer whose file cannot be read keeps the value it had.
      float permeability = rs.GetFieldValue("PermeabilityFactor").AsSingle();
      if (GetShadingLayerServices().readXMLMaterialInfo(file, name, manufacturer, &permeability) != 0) continue;
      // Edit and Update are called here only when the recordset is not in edit mode already, so
      // each edit is closed by the place that opened it.
      const bool editing = rs.GetEditMode() != 0;
      if (!editing) rs.Edit();
      rs.SetFieldValue("PermeabilityFactor", fenrik::dao::DaoVariant(permeability));
      if (!editing) rs.Update();
    }
    rs.Close();
  }
  const bool ok = FillEmptyShadeMaterialValues(db, renamed);
  progress.Hide();
  return ok;
}

bool updateToVersion56(CF5Database& db) {
  LogLine("Starting updateToVersion56");
  // The column may exist already, so this result is not used. What counts is the update after it:
  // if that is refused, the column cannot be written and no blind gets a choice.
  executeSql(db, "ALTER TABLE VenetianBlinds ADD COLUMN TiltChoice text(255);");
  bool ok = executeSql(db, "UPDATE VenetianBlinds SET TiltChoice = 'UNMIGRATED';");
  std::int32_t count = 0;
  {
    DaoTableDef td(&db);
    td.Open("VenetianBlinds");
    count = td.GetRecordCount();
  }
  ProgressDlg progress(nullptr);
  progress.Start("Updating", 0, count);
  progress.SetPos(0);
  struct Blind {
    std::int32_t id;
    float width, spacing, curvature, tilt;
  };
  // All blinds are read into memory before the first update, so the reading does not meet rows the
  // loop below has changed.
  std::vector<Blind> blinds;
  {
    DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM VenetianBlinds;", fenrik::dao::dbReadOnly);
    for (; !rs.IsEOF(); rs.MoveNext())
      blinds.push_back({rs.GetFieldValue("ID").AsLong(), rs.GetFieldValue("SlatWidth").AsSingle(),
                        rs.GetFieldValue("SlatSpacing").AsSingle(), rs.GetFieldValue("SlatCurvature").AsSingle(),
                        rs.GetFieldValue("SlatTilt").AsSingle()});
  }
  int n = 0;
  for (const Blind& b : blinds) {
    progress.SetPos(++n);
    const float m = calcMaxSlatTilt(b.width, b.spacing, b.curvature);
    const float t = b.tilt;
    const char* choice = "CUSTOM";
    // Half a degree of tolerance at the end positions. With a largest tilt of 85, a stored 84.6
    // gives 85.1 and becomes "90", and -84.6 gives -85.1 and becomes "-90". The test for the
    // largest tilt comes before the one for 45, so a blind that cannot tilt beyond 45 gets "90"
    // for a tilt of 45. A tilt that fits no choice stays "CUSTOM".
    if (t > 0 && t + 0.5 >= m) choice = "90";
    else if (t == 45) choice = "45";
    else if (t == 0) choice = "0";
    else if (t == -45) choice = "-45";
    else if (t < 0 && -m >= t - 0.5) choice = "-90";
    // After one refused update the remaining rows keep the 'UNMIGRATED' mark, which shows which
    // blinds were not converted.
    if (ok)
      ok = executeSql(db, std::string("UPDATE VenetianBlinds SET TiltChoice = '") + choice + "' WHERE ID = " +
                              std::to_string(b.id) + ";");
  }
  progress.Hide();
  LogLine("Finished updateToVersion56");
  return ok;
}

// Refused statements are noted by executeSql and do not change the result: false comes back only
// for an exception that is not a failed upgrade step. That kind is passed on first, because the
// general handler would otherwise swallow it and the upgrade would go on after an engine failure.
bool updateToVersion57(CF5Database& db) {
  LogLine("Starting updateToVersion57");
  static const char* const tables[] = {"Chromogenics", "Conditions",  "GapList",    "GapMixtures",
                                       "GlassList",    "GlassListAngularData", "GlassListDeflectionResults",
                                       "GlzSysList",   "LumivexRunInfo", "ShadeList"};
  try {
    for (const char* t : tables) executeSql(db, std::string("ALTER TABLE ") + t + " ALTER COLUMN Index Integer;");
  } catch (const UpgradeStepFailed&) {
    throw;
  } catch (const std::exception&) {
    LogLine("Error in updateToVersion57");
    return false;
  }
  LogLine("Finished updateToVersion57");
  return true;
}

// Gas data of version 49: the standard gases, and when none is there yet the EN 673 gases,
// the vacuum gap with its pillar and the other gases.
bool UpdateGasData(CF5Database& db) {
  // Run for its own sake: glass rows without a material get 0. Its result counts in the value
  // returned but does not keep the gas updates from running.
  const bool first = executeSql(db, "UPDATE Glass SET MaterialID = 0 WHERE MaterialID IS NULL;");
  static const char* const standard[] = {
      "UPDATE Gap SET ConductivityA = 2.873e-3, ConductivityB = 7.76e-5, ConductivityC = 0, ViscosityA = 3.723e-6, "
      "ViscosityB = 4.94e-8, ViscosityC = 0, CpA = 1002.737, CpB = 0.012324, CpC = 0, MolecularWeight = 28.97, "
      "SpecificHeatRatio = 1.4, Status = 256 WHERE ID IN (-1, 1);",
      "UPDATE Gap SET ConductivityA = 2.2850e-03, ConductivityB = 5.1490e-05, ConductivityC = 0, ViscosityA = "
      "3.3790e-06, ViscosityB = 6.4510e-08, ViscosityC = 0, CpA = 521.9285, CpB = 0, CpC = 0, MolecularWeight = "
      "39.948, SpecificHeatRatio = 1.67, Status = 256 WHERE ID = 2;",
      "UPDATE Gap SET ConductivityA = 9.4430e-04, ConductivityB = 2.8260e-05, ConductivityC = 0, ViscosityA = "
      "2.2130e-06, ViscosityB = 7.7770E-08, ViscosityC = 0, CpA = 248.0907, CpB = 0, CpC = 0, MolecularWeight = 83.8, "
      "SpecificHeatRatio = 1.68, Status = 256 WHERE ID = 3;",
      "UPDATE Gap SET ConductivityA = 4.5380e-04, ConductivityB = 1.7230e-05, ConductivityC = 0, ViscosityA = "
      "1.0690e-06, ViscosityB = 7.4140e-08, ViscosityC = 0, CpA = 158.3397, CpB = 0, CpC = 0, MolecularWeight = "
      "131.3, SpecificHeatRatio = 1.66, Status = 256 WHERE ID = 4;",
  };
  bool ok = true;
  // Stops at the first refused update; the result is kept apart from the insert chain below, which
  // runs either way.
  for (const char* s : standard) {
    if (!ok) break;
    ok = executeSql(db, s);
  }
  const bool standardOk = ok;

  // The IDs 100 to 300 are the range of the built-in extra gases. A single row in it is enough to
  // leave the inserts out, so a library that has these gases does not get them twice.
  bool empty = true;
  try {
    DaoRecordset rs(&db);
    empty = !FirstRow(db, "SELECT * FROM Gap WHERE ID>99 AND ID<301;", rs);
  } catch (const DaoException& e) {
    db.NoteUpgradeFailure("SELECT * FROM Gap WHERE ID>99 AND ID<301;", e);
    return false;
  }
  if (!empty) return first && standardOk;

  const std::string gapHead =
      "INSERT INTO Gap (ID, Name, nGasses, ConductivityA, ConductivityB, ConductivityC ,                   "
      "ViscosityA, ViscosityB, ViscosityC, MolecularWeight, CpA, CpB, CpC, Status,                    [Timestamp], "
      "Pressure, SpecificHeatRatio, PillarID, Vacuum, [PillarTimestamp] )VALUES ( ";
  const auto gap = [&](const char* values) { return gapHead + values + " );"; };
  const auto mix = [](const char* values) {
    return std::string("INSERT INTO GapMixtures (ParentID, Index, GapID, Percentage ) VALUES ( ") + values + " );";
  };
  // The order follows the references. The pillar comes before the vacuum gap that names it and
  // holds a copy of its timestamp, 1394077868. Gases 100 to 103 come before the mixtures made of
  // them, and each mixture row comes before its component rows. The count after a mixture's name
  // must equal the number of its components: 105 says 3 and has three rows, whose fractions 0.12,
  // 0.22 and 0.66 add up to 1.
  const std::vector<std::string> chain = {
      "INSERT INTO VacuumGapPillar (ID, Name, Type, Radius, Spacing, Manufacturer, [Timestamp], Conductivity)       "
      "             VALUES ( 1, \"1.5 radius -- 30 spacing\", 0, 0.2, 30, \"Generic\", 1394077868, 999);",
      gap("300, \"Vacuum-air P=0.001 (pr-1.5 ps-30)\", 0, 2.873e-3, 7.76e-5, 0, 3.723e-6, 4.94e-8, 0, 28.97, "
          "1002.737, 0.012324, 0, 256, 1394077870, 0.1333224, 1.4, 1, TRUE, 1394077868"),
      gap("100, \"Air - EN673\", 0, 2.284e-03, 8.012e-05, 0, 3.438e-06, 5.007e-08, 0, 28.97, 1008, 0, 0, 256, "
          "1351642715, 101325, 1.4, 0, FALSE, 0"),
      gap("101, \"Argon - EN673\", 0, 2.668e-03, 5.007e-05, 0, 3.702e-06, 6.339e-08, 0, 39.948, 519, 0, 0, 256, "
          "1351642715, 101325, 1.67, 0, FALSE, 0"),
      gap("102, \"Krypton - EN673\", 0, 9.931e-04, 2.824e-05, 0, 4.156e-06, 7.01e-08, 0, 83.8, 245, 0, 0, 256, "
          "1351642715, 101325, 1.68, 0, FALSE, 0"),
      gap("103, \"Xenon - EN673\", 0, 3.85e-04, 1.733e-05, 0, 1.366e-06, 7.381e-08, 0, 131.3, 161, 0, 0, 256, "
          "1351642715, 101325, 1.66, 0, FALSE, 0"),
      gap("104, \"Air (5%) / Argon (95%) Mix - EN673\", 2, 1.3e-02, 0, 0, 7.214e-04, 4.928e-05, 0, 39.3991, 0.4186, 0, "
          "0, 256, 1351642715, 101325, 1.4, 0, FALSE, 0"),
      mix("104, 1, 100, 0.05"),
      mix("104, 2, 101, 0.95"),
      gap("105, \"Air (12%) / Argon (22%) / Krypton (66%) - EN673\", 3, 2.873e-03, 7.76e-05, 0, 3.723e-06, 4.94e-08, "
          "0, 67.573, 1002.737, 0.012324, 0, 256, 1351642715, 101325, 1.4, 0, FALSE, 0"),
      mix("105, 1, 100, 0.12"),
      mix("105, 2, 101, 0.22"),
      mix("105, 3, 102, 0.66"),
      gap("106, \"Air (5%) / Krypton (95%) Mix - EN673\", 2, 1.3e-02, 0, 0, 7.214e-04, 4.928e-05, 0, 81.0585, 0.4186, "
          "0, 0, 256, 1351642715, 101325, 1.4, 0, FALSE, 0"),
      mix("106, 1, 100, 0.05"),
      mix("106, 2, 102, 0.95"),
      gap("107, \"Air (10%) / Argon (90%) Mix - EN673\", 2, 2.873e-03, 7.76e-05, 0, 3.723e-06, 4.94e-08, 0, 38.8502, "
          "1002.737, 0.012324, 0, 256, 1351642715, 101325, 1.4, 0, FALSE, 0"),
      mix("107, 1, 100, 0.10"),
      mix("107, 2, 101, 0.90"),
      gap("200, \"CO2\", 0, 3.7e-04, 2.9536e-05, 8.2143e-08, -1.1621e-06, 6.1875e-08, -2.6786e-11, 44.01, 558.85, "
          "1.0496, -2.3876e-04, 256, 1351642715, 101325, 1.3, 0, FALSE, 0"),
      gap("201, \"N2\", 0, 3.4205e-03, 7.5229e-05, 0, 2.5429e-07, 7.1543e-08, -4.2857e-11, 28.02, 1087.4, -0.30989, "
          "5.0986e-04, 256, 1351642715, 101325, 1.4, 0, FALSE, 0"),
      gap("202, \"SF6\", 0, 1.3e-02, 0, 0, 7.214e-07, 4.928e-08, 0, 146.1, 418.6, 0, 0, 256, 1351642715, 101325, 1, 0, "
          "FALSE, 0"),
      gap("203, \"Helium\", 0, 4.5242e-02, 3.695e-04, 0, 5.95e-06, 4.664e-08, 0, 4, 5197, 0, 0, 256, 1351642715, "
          "101325, 1.4, 0, FALSE, 0"),
      gap("204, \"Neon\", 0, 1.567e-02, 1.089e-04, 0, 1.013e-05, 7.045e-08, 0, 20.18, 1030, 0, 0, 256, 1351642715, "
          "101325, 1.4, 0, FALSE, 0"),
      gap("205, \"Octofluorpropane\", 0, -1.5785e-03, 1.8064e-05, 9.8241e-08, -2.0390e-06, 5.4966e-08, -2.0921e-11, "
          "188.019, 634.8, -0.38704, 3.122e-03, 256, 1351642715, 101325, 1.4, 0, FALSE, 0"),
  };
  bool last = true;
  // The chain ends at the first refused insert, so no later row is stored whose parent or
  // component might be missing.
  for (const auto& s : chain) {
    last = executeSql(db, s);
    if (!last) break;
  }
  return first && standardOk && last;
}

// The built-in gas mixtures were once stored with a wrong molecular weight (146.1 or 28.97);
// each gets the mole-fraction mean of its components. Only a protected built-in row that still
// holds the old value is written, so a user's own value is never overwritten. Runs at every open,
// since libraries of the current version were made with the old values too; returns the number
// of rows corrected.
int CorrectBuiltInMixtureWeights(CF5Database& db) {
  struct Mixture {
    int id, gases;
    double wrong, right;
  };
  // The right value is the sum of fraction times molecular weight. For 104: 0.05 x 28.97 + 0.95 x
  // 39.948 = 39.3991. For 105: 0.12 x 28.97 + 0.22 x 39.948 + 0.66 x 83.8 = 67.573. The gas count
  // serves as a further sign that the row is still the built-in mixture.
  static const Mixture mixtures[] = {
      {104, 2, 146.1, 39.3991}, {105, 3, 28.97, 67.573}, {106, 2, 146.1, 81.0585}, {107, 2, 28.97, 38.8502}};
  // Holds pointers into the static table above, which stay valid. The rows are collected first and
  // written in a second loop, after each recordset has been closed.
  std::vector<const Mixture*> stale;
  for (const Mixture& m : mixtures) {
    const std::string sql = "SELECT MolecularWeight, Status, nGasses FROM Gap WHERE ID = " + std::to_string(m.id) + ";";
    try {
      DaoRecordset rs(&db);
      if (!FirstRow(db, sql, rs)) continue;
      const auto weight = rs.GetFieldValue(0);
      // A row with any of the three values empty cannot be recognised as a built-in mixture and is
      // left alone.
      if (weight.IsNull() || rs.GetFieldValue(1).IsNull() || rs.GetFieldValue(2).IsNull()) continue;
      const bool builtIn = (rs.GetFieldValue(1).AsLong() & kStatusProtected) != 0 && rs.GetFieldValue(2).AsLong() == m.gases;
      // The column is single precision: the old value reads back within a few parts in 1e7.
      if (builtIn && std::fabs(weight.AsDouble() - m.wrong) < 1e-3) stale.push_back(&m);
    } catch (const DaoException& e) {
      db.NoteUpgradeFailure(sql, e);
    }
  }
  // A library that cannot be updated is only read. Once a row is corrected it no longer lies
  // within 0.001 of the old value, so on later opens the list is empty and nothing is written.
  if (stale.empty() || !db.CanUpdate()) return 0;
  int corrected = 0;
  for (const Mixture* m : stale) {
    std::ostringstream sql;
    sql.imbue(std::locale::classic());
    // The default precision of six significant digits is just enough here: none of the four
    // weights has more, so each is written in full.
    sql << "UPDATE Gap SET MolecularWeight = " << m->right << " WHERE ID = " << m->id << ";";
    if (executeSql(db, sql.str())) ++corrected;
  }
  LogLine("Corrected the stored molecular weight of " + std::to_string(corrected) + " built-in gas mixtures.");
  return corrected;
}

// The shade materials with separate diffuse and specular values.
bool RebuildShadeMaterial(CF5Database& db) {
  // Works like the key rebuilds of version 34: make and fill a new table, drop the old one, copy
  // back. The old single set of optical values goes into the diffuse columns, Tsol into Tsol1_d
  // and Tsol2 into Tsol2_d. The SELECT needs columns from earlier steps: Tsol2 and Tvis2,
  // MaterialID and Version.
  const bool created = executeSql(
      db,
      "Create Table newShadeMaterial (ID long, Name text(255), Source text(50), SpectralData long, AngularFunction "
      "long, Thickness single, Tsol1_d single, Tsol2_d single, Rsol1_d single, Rsol2_d single, Tvis1_d single, "
      "Tvis2_d single, Rvis1_d single, Rvis2_d single, Tsol1_s single, Tsol2_s single, Rsol1_s single, Rsol2_s "
      "single, Tvis1_s single, Tvis2_s single, Rvis1_s single, Rvis2_s single, Tir single, emis1 single, emis2 "
      "single, Conductivity single, Comment Memo, Manufacturer text(255), ProductName text(255), Color long, "
      "Certification text(50), Status long, [Timestamp] long, Specularity long, MaterialID long, Version single, "
      "PRIMARY KEY(ID));");
  const bool copied = executeSql(
      db,
      "INSERT INTO newShadeMaterial (ID, Name, Source, SpectralData, AngularFunction, Thickness, Tsol1_d, Tsol2_d, "
      "Rsol1_d, Rsol2_d, Tvis1_d, Tvis2_d, Rvis1_d, Rvis2_d, Tir, emis1, emis2, Conductivity, Comment, Manufacturer, "
      "ProductName, Color, Certification, Status, [Timestamp], Specularity, MaterialID, Version) SELECT ID, Name, "
      "Source, SpectralData, AngularFunction, Thickness, Tsol, Tsol2, Rsol1, Rsol2, Tvis, Tvis2, Rvis1, Rvis2, Tir, "
      "emis1, emis2, Conductivity, Comment, Manufacturer, ProductName, Color, Certification, Status, [Timestamp], "
      "Specularity, MaterialID, Version FROM ShadeMaterial;");
  reopenDatabase(db);
  // The insert leaves the eight specular columns empty, so they are set to 0 here. A material from
  // before this version thus counts as wholly diffuse.
  executeSql(db,
             "Update newShadeMaterial set Tsol1_s=0, Tsol2_s=0, Rsol1_s=0, Rsol2_s=0, Tvis1_s=0, Tvis2_s=0, "
             "Rvis1_s=0, Rvis2_s=0;");
  // Nothing is dropped unless the new table was both made and filled; otherwise the old
  // ShadeMaterial stays in use.
  if (!created || !copied) return false;
  executeSql(db, "drop table ShadeMaterial");
  // If the copy back fails, the function leaves before the last drop, and the rows remain in
  // newShadeMaterial.
  if (!executeSql(db, "select * into ShadeMaterial from newShadeMaterial")) return false;
  executeSql(db, "Alter table ShadeMaterial Add PRIMARY KEY(ID)");
  return executeSql(db, "drop table newShadeMaterial");
}

// The layer values of its shade material, for BSDF and KALDE layers.
void CopyMaterialValuesToLayers(CF5Database& db) {
  // One update for each column, so a refusal of one does not hold back the others. Through the
  // LEFT JOIN a layer whose material is missing takes part too and gets an empty value instead of
  // keeping an old one. The three columns must exist in ShadingLayer, which gate 44 sees to just
  // before the call.
  for (const char* column : {"Source", "Version", "Certification"}) {
    const std::string c = column;
    executeSql(db, "UPDATE ShadingLayer AS A LEFT JOIN ShadeMaterial AS B ON A.ShadeMaterialID = B.ID SET A." + c +
                       " = B." + c + " where A.Type = 2 OR A.Type = 7;");
  }
}

std::string VacuumMaxPressureText() {
  constexpr float kDefault = 13.3322f;
  float p = kDefault;
  // The limit is returned as text, ready to be joined into an SQL statement. An exception while
  // the setting is read leaves p at its default, since the assignment did not take place, and the
  // log names the text that could not be read.
  try {
    p = RunningProgram().m_IniFile.GetFloat("FENRIK7", "VacuumMaxPressure", kDefault);
    // Outside its range (named when the settings are read), the default too.
    if (const SettingRange* range = FindSettingRange("FENRIK7", "VacuumMaxPressure");
        range && !SettingValueInRange(*range, RunningProgram().m_IniFile.GetString("FENRIK7", "VacuumMaxPressure", "")))
      p = kDefault;
  } catch (const std::exception&) {
    // A value that does not parse gives the default, as for every other setting.
    LogLine("The setting VacuumMaxPressure in section FENRIK7 holds \"" +
            RunningProgram().m_IniFile.GetString("FENRIK7", "VacuumMaxPressure", "") + "\", which cannot be read; its default " +
            IniFile::FormatFixed6(kDefault) + " is used.");
  }
  std::ostringstream out;
  // Fixes the decimal point, so that the default reads 13.3322 and not 13,3322, which would add an
  // argument to the IIF it is placed in.
  out.imbue(std::locale::classic());
  out << p;
  return out.str();
}

}  // namespace

// The hook is shared by all databases of the process and stays set until it is replaced; an empty
// function removes it. It is called with the gate's number, 1 to 53, before the gate's block and
// outside that gate's handlers, so an exception it throws goes straight to UpgradeSchema and rolls
// the upgrade back.
void CF5Database::SetUpgradeGateHook(std::function<void(int gate)> hook) { GateHook() = std::move(hook); }

// Only records: the list gives the count named in the final log line. This overload does not end
// the upgrade, so it is also used for failures that come as a plain message and not as an
// exception.
void CF5Database::NoteUpgradeFailure(const std::string& statement, const std::string& message) {
  m_upgradeFailures.push_back({statement, message});
  LogLine("Schema upgrade: statement failed: " + statement + " -- " + message);
}

// Returns only for failures that may be skipped. The duplicate key is the one refusal of a running
// statement that is let through, because inserting a default row that exists is normal here.
// Callers must expect an UpgradeStepFailed from this call, also inside their own catch blocks.
void CF5Database::NoteUpgradeFailure(const std::string& statement, const DaoException& e) {
  // A step skips what names a table or column the library's layout lacks, or a row it holds
  // already; a statement the database refused as it ran (a table's rule, the file) ends the
  // upgrade whole.
  if (e.EngineFailure() || (e.RefusedWhileRunning() && e.Code() != fenrik::dao::DaoErrorCode::DuplicateKey))
    FailUpgradeStep(statement, e);
  NoteUpgradeFailure(statement, e.Description());
}

void CF5Database::FailUpgradeStep(const std::string& statement, const DaoException& e) {
  // m_upgradeGate tells where the upgrade stands: a gate's number while its block runs, 0 for the
  // saved queries, -1 for the gas mixtures and anything lower for the version write-back. For
  // example, 20 gives "step 20 (to version 24)". UpgradeSchema and the gate runner must set it
  // before the work it stands for.
  const std::string step = m_upgradeGate > 0     ? "step " + std::to_string(m_upgradeGate) + " (to version " +
                                                       std::to_string(kGateVersion[m_upgradeGate]) + ")"
                           : m_upgradeGate == 0  ? "rewrite of the saved queries"
                           : m_upgradeGate == -1 ? "correction of the built-in gas mixtures"
                                                 : "recording of its new version";
  // The list is copied and only the first entry's text replaced, so the error code and the entries
  // behind it stay as they came. An empty list gets one entry, because front() on an empty vector
  // is undefined.
  std::vector<fenrik::dao::DaoError> errors = e.Errors();
  if (errors.empty()) errors.push_back({fenrik::dao::DaoErrorCode::EngineError, e.what(), "DAO.Database"});
  errors.front().text = "The upgrade of " + GetName() + " from version " + std::to_string(m_upgradeFrom) +
                        " failed at its " + step + (statement.empty() ? "" : ", in \"" + statement + "\"") + ": " +
                        e.Description() + " The database " + NotChanged() + ".";
  LogLine(errors.front().text);
  throw UpgradeStepFailed(std::move(errors));
}

void CF5Database::RewriteSavedQueries() {
  DaoQueryDef qd(this);
  // One query object serves the whole loop, so each round must close it before the next opens
  // another name. A query missing from the library is created empty and then gets its text through
  // the same comparison as the others. An error other than a missing query goes up to
  // UpgradeSchema, which names this part.
  for (const auto& q : fenrik::database::SchemaV59OpenQueries()) {
    const std::string name(q.name);
    try {
      qd.Open(name);
    } catch (const DaoException&) {
      qd.Create(name);
      qd.Append();
    }
    // A query that already has the program's text is left as it is: storing it again would
    // write to the library and drop the connection's cached tables and statements on every open.
    if (qd.GetSQL() != q.sql) qd.SetSQL(q.sql);
    qd.Close();
  }
}

bool CF5Database::RunUpgradeGates(int v) {
  // Every condition below tests v, the version stored when the upgrade began, which does not
  // change as gates run. A database at 21, for instance, skips gates 1 to 14 and 17 and runs 15,
  // 16 and every gate from 18 on. Gates run in the order written, and later ones count on tables
  // and columns made by earlier ones. The result is true when at least one gate ran.
  CF5Database& db = *this;
  bool ran = false;
  const auto gate = [&](int number, bool condition, const std::function<void()>& block) {
    if (!condition) return;
    // Set before the hook and the block, so an error raised in the block is reported under this
    // gate's number.
    m_upgradeGate = number;
    if (GateHook()) GateHook()(number);
    try {
      block();
    } catch (const UpgradeStepFailed&) {
      throw;
    } catch (const DaoException& e) {
      // An error no step turns into its result ends the upgrade, named with its step.
      FailUpgradeStep("", e);
    }
    // Back to 0 only after the block succeeded. When it fails, the exception leaves above and the
    // number stays for the report.
    m_upgradeGate = 0;
    ran = true;
  };
  const auto statements = [&](std::initializer_list<const char*> list) {
    // Refused statements are skipped one by one, so a list can contain statements that apply only
    // to some of the versions a gate covers.
    for (const char* s : list) executeSql(db, s);
  };

  gate(1, v < 4, [&] {
    statements({"Alter Table GlazingProperties add column Checksum_Date Date, KORV_Checksum integer",
                "Alter Table GlazingProperties drop column TextFile_Date, TextFile_Checksum",
                "Alter Table GlzSys drop column Tdw", "Alter Table GlzSys add column [Tdw-K] single, [Tdw-ISO] single"});
  });
  // Comes after gate 1 although it belongs to an earlier version. The two touch different columns,
  // so a database at version 2 or 3 needs only gate 1.
  gate(2, v < 2, [&] {
    statements({"Alter Table Window add column SHGC0 single", "Alter Table Window add column SHGC1 single",
                "Alter Table GlzSys add column HCinWinter single, HCinSummer single, HRinWinter single, HRinSummer single",
                "Alter Table GlzSys add column HCoutWinter single, HCoutSummer single, HRoutWinter single, HRoutSummer single"});
  });
  gate(3, v < 5, [&] { statements({"Alter Table GlzSysList add column RHG single", "Update GlzsysList Set RHG = -1"}); });
  gate(4, v < 6, [&] {
    statements({"Alter Table GlzSys add column Height single, Width single", "Update GlzSys Set Height = 1000, Width=1000",
                "Alter Table GlassList add column ShadeFlag short", "Update GlassList Set ShadeFlag = 0",
                "Alter Table GasList add column Ventilated short, Vvent single, Tvent single",
                "Update GasList Set Ventilated = 0, Vvent = 0, Tvent = 0",
                "Create Table ShadeList (ParentID long, [Index] short, ID long, Flip short, ShadeTimestamp long, At single, "
                "Ab single, Ar single, Al single, PRIMARY KEY(ParentID, [Index]));"});
  });
  // ShadeMaterial is made from the default glass row, so it takes the columns Glass has at this
  // moment. Specularity is added to Glass just before for that reason; gate 8 later updates it in
  // ShadeMaterial. SELECT INTO brings no key, hence the last statement.
  gate(5, v < 7, [&] {
    statements({"DROP TABLE ShadingLayer;",
                "Create Table ShadingLayer (ID long, Name text(255), Type long, ShadeMaterialID long, HoleArea single, "
                "Comment text(255), Status long, [Timestamp] long, PRIMARY KEY(ID));",
                "Insert Into ShadingLayer Values (-1, \"Default\", 0, 1, 0.05, \"\", 0, 0);",
                "Create Table VenetianBlinds (ID long, SlatWidth single, SlatSpacing single, SlatTilt single, SlatCurvature "
                "single, nSegments long, Tir single, E1 single, E2 single, PRIMARY KEY(ID));",
                "Insert Into VenetianBlinds Values (-1, 25.4, 25.4, 0, 0, 5, 0, 0.9, 0.9);",
                "Alter Table Glass Add Column Specularity int;", "Select * into ShadeMaterial from Glass where ID=-1;",
                "Alter table ShadeMaterial add primary key (ID);"});
  });
  // Needed for a database at version 7. An older one has just got these columns with the table
  // made in gate 5, so there the statement is refused and skipped.
  gate(6, v < 8, [&] { statements({"Alter Table VenetianBlinds Add Column Tir single, E1 single, E2 single;"}); });
  gate(7, v < 9, [&] {
    statements({"Alter Table ShadeList Add Column ShadeMaterialTimestamp long;",
                "Update Glass Set Specularity=0 where Specularity is NULL;"});
  });
  gate(8, v < 10, [&] {
    statements({"Update ShadeMaterial Set Specularity=1;", "Alter Table ShadeList Add Column ShadeGapKeff single;",
                "Alter Table ShadeList Add Column ShadeEmisRatio single;",
                "Alter Table ShadeList Add Column ShadeHcRatio single;"});
  });
  gate(9, v < 11, [&] { statements({"Alter Table ShadingLayer add column BSDFPath char 255;"}); });
  gate(10, v < 12, [&] { statements({"Alter Table ShadeList Add Column HcWithoutShade single;"}); });
  gate(11, v < 13, [&] {
    statements({"Create Table WovenShades (ID long, ThreadDiameter single, ThreadSpacing single, ShadeThickness single, "
                "Tir single, E1 single, E2 single, PRIMARY KEY(ID));",
                "Insert Into WovenShades Values (-1, 1, 2, 2, 0, 0.9, 0.9);",
                "Alter Table ShadingLayer Add Column ConvectionFactor single;", "Update ShadingLayer Set ConvectionFactor=1;"});
  });
  // A version 14 database has a FrittedGlass table already, which would make the create in gate 13
  // fail. It is dropped here so that gate 13 can make it with its present columns.
  gate(12, v == 14, [&] { statements({"Drop Table FrittedGlass"}); });
  // The second-side columns start as copies of the first: Tvis2 takes Tvis, Tsol2 takes Tsol and
  // Tb takes T. Each copy must follow the statement that adds its column. Later steps, such as the
  // rebuild of ShadeMaterial, read these columns by name.
  gate(13, v < 15, [&] {
    statements({"Create Table FrittedGlass (ID long, SubstrateID long, FritSpecularID long, FritDiffuseID long, "
                "FritCoverage single,PRIMARY KEY(ID));",
                "Insert Into FrittedGlass Values (-1, -1, -1, -1, 0.0);", "Alter Table Glass Add Column Tvis2 single, Tsol2 single;",
                "Update glass set Tvis2=Tvis", "Update glass set Tsol2=Tsol",
                "Alter Table ShadeMaterial Add Column Tvis2 single, Tsol2 single;", "Update ShadeMaterial set Tvis2=Tvis",
                "Update ShadeMaterial set Tsol2=Tsol", "Alter Table SpectralData Add Column Tb single;",
                "Update SpectralData set Tb=T"});
  });
  gate(14, v < 16, [&] {
    statements({"Update Glass Set Tvis2=Tvis where Tvis2 is NULL;", "Update Glass Set Tsol2=Tsol where Tsol2 is NULL;"});
  });
  // Versions below 17 do not have the two columns yet and get them. From 17 to 21 they exist with
  // another type, so they are changed to text(255) and the blanks at the end of the stored values
  // are cut off.
  gate(15, v < 22, [&] {
    if (v < 17) {
      statements({"Alter Table ShadingLayer Add Column ProductName text(255), Manufacturer text(255);"});
    } else {
      statements({"Alter Table ShadingLayer Alter Column ProductName text(255);",
                  "Update ShadingLayer set ProductName=RTRIM(ProductName);",
                  "Alter Table ShadingLayer Alter Column Manufacturer text(255);",
                  "Update ShadingLayer set Manufacturer=RTRIM(Manufacturer);"});
    }
  });
  gate(16, v < 22, [&] {
    // Three starting points. Below 18 the angular tables are created. At 18 and 19 they hold a
    // single Angle column: its value moves to Altitude, Azimuth becomes "0", and only then is
    // Angle dropped. At 20 and 21 both columns exist and only need the new type and their trailing
    // blanks removed.
    if (v < 18) {
      statements({"Create Table GlzsysAngularData (ParentID long, [AngleIndex] short, Altitude text(50), Azimuth text(50), "
                  "SHGC single, Tsol single, Rfsol single, Rbsol single, Tvis single, Rfvis single, Rbvis single, PRIMARY "
                  "KEY(ParentID, [AngleIndex]));",
                  "Create Table GlassListAngularData (ParentID long, [Index] short, [AngleIndex] short, Altitude text(50), "
                  "Azimuth text(50), Abs single, PRIMARY KEY(ParentID, [Index], [AngleIndex]));"});
    } else if (v < 20) {
      statements({"Alter Table GlzsysAngularData Add Column Altitude text(50), Azimuth text(50);",
                  "Update GlzsysAngularData Set Altitude=Angle, Azimuth=\"0\";", "Alter Table GlzsysAngularData Drop Column Angle;",
                  "Alter Table GlzsysAngularData Add Column SHGC single;",
                  "Alter Table GlassListAngularData Add Column Altitude text(50), Azimuth text(50);",
                  "Update GlassListAngularData Set Altitude=Angle, Azimuth=\"0\";",
                  "Alter Table GlassListAngularData Drop Column Angle;"});
    } else {
      statements({"Alter Table GlzsysAngularData Alter Column Altitude text(50);",
                  "Update GlzsysAngularData set Altitude=RTRIM(Altitude);",
                  "Alter Table GlzsysAngularData Alter Column Azimuth text(50);",
                  "Update GlzsysAngularData set Azimuth=RTRIM(Azimuth);",
                  "Alter Table GlassListAngularData Alter Column Altitude text(50);",
                  "Update GlassListAngularData set Altitude=RTRIM(Altitude);",
                  "Alter Table GlassListAngularData Alter Column Azimuth text(50);",
                  "Update GlassListAngularData set Azimuth=RTRIM(Azimuth);"});
    }
  });
  gate(17, v < 21, [&] {
    statements({"Create Table LumivexRunInfo (ParentID long, [Index] short, Status long, GlzSysTimestamp long, RunTimestamp "
                "long, SkyType text(50), CalcDetail text(50), SolarBasis text(50), RoomGeometry text(50), View text(50), "
                "SolarAltitude single, SolarAzimuth single, Month short, Day short, Hour single, Latitude single, Longitude "
                "single, BSDFPath text(255), LumivexImagePath text(255), Comment text(255), PRIMARY KEY(ParentID, [Index]));"});
  });
  gate(18, v < 22, [&] { statements({"Alter Table GlzSys Add Column BSDFPath text(255);"}); });
  gate(19, v < 23, [&] {
    // Turns the tilt round for databases of versions 19 to 22: a stored 30 becomes 60. Applying it
    // twice would give 30 again, so it must run exactly once, which the common transaction and the
    // version written with it ensure. Older databases keep their values.
    if (v >= 19) statements({"Update VenetianBlinds Set SlatTilt=(90-SlatTilt);"});
    statements({"Alter Table GlazingProperties Add Column Precalc_Rbsol single;"});
  });

  // A version's step list, built and run.
  const auto stepList = [&](void (*build)(std::vector<Step>&)) {
    // The list is built only when its gate runs, so a database that skips the gate does not pay
    // for it, and settings read by a step are read at that time.
    std::vector<Step> steps;
    build(steps);
    RunSteps(db, std::move(steps));
  };
  // The database is opened afresh before the version 24 list, and again before that of version 25,
  // so that they start from the tables as the statements of the earlier gates have left them.
  gate(20, v < 24, [&] {
    reopenDatabase(db);
    stepList(BuildStepsVersion24);
  });
  gate(21, v < 25, [&] {
    reopenDatabase(db);
    stepList(BuildStepsVersion25);
  });
  gate(22, v < 26, [&] { stepList(BuildStepsVersion26); });
  gate(23, v < 27, [&] { stepList(BuildStepsVersion27); });
  gate(24, v < 28, [&] { stepList(BuildStepsVersion28); });
  gate(25, v < 29, [&] { stepList(BuildStepsVersion29); });
  // For screens of type 1 the second dimension is made equal to the first: 3 by 7 becomes 3 by 3.
  // The other types are written back unchanged.
  gate(26, v < 30, [&] { executeSql(db, "Update PerforatedScreens Set [DimY] = IIF( [Type] = 1, [DimX], [DimY])"); });
  gate(27, v < 31, [&] { executeSql(db, "Alter Table ShadeMaterial Add Column Version single;"); });
  gate(28, v < 32, [&] { executeSql(db, "Update ShadingLayer Set [ShadeMaterialID] = NULL WHERE [Type] = 4"); });
  gate(29, v < 33, [&] { executeSql(db, "Update Conditions Set [RadiationFlux] = 0 WHERE [Index] = 2"); });
  gate(30, v < 34, [&] { stepList(BuildStepsVersion34); });
  gate(31, v < 35, [&] { stepList(BuildStepsVersion35); });
  gate(32, v < 36, [&] { stepList(BuildStepsVersion36); });

  gate(33, v < 37, [&] { renameTableField(db, "GapList", "Keff_PillarCell", "Keff_NoPillar"); });
  gate(34, v < 38, [&] {
    executeSql(db, std::string("UPDATE ") + "(SELECT * FROM Conditions WHERE Index = 4 AND AirSpeed = 2.8) " +
                       "SET AirSpeed = 2.75;");
  });
  gate(35, v < 39, [&] { executeSql(db, "UPDATE ShadeList SET Flip = 0;"); });
  gate(36, v < 40, [&] {
    // The new column is empty in existing pillars, and the update gives them 999. Gate 40 does the
    // same for rows that are still empty in databases that passed this gate earlier.
    executeSql(db, "Alter Table VacuumGapPillar Add Column Conductivity single;");
    executeSql(db, "Update VacuumGapPillar Set Conductivity = 999;");
  });
  gate(37, v < 41, [&] {
    executeSql(db, "Create Table FrameKaldeResults (ID long, FrameCR1 single, FrameCR2 single, FrameCR3 single, EdgeCR1 "
                   "single, EdgeCR2 single, EdgeCR3 single, PRIMARY KEY(ID));");
    executeSql(db, "Create Table DividerKaldeResults (ID long, FrameCR1 single, FrameCR2 single, FrameCR3 single, EdgeCR1 "
                   "single, EdgeCR2 single, EdgeCR3 single, PRIMARY KEY(ID));");
  });
  gate(38, v < 42, [&] {
    executeSql(db, "Alter Table PerforatedScreens Add Column Tir single, E1 single, E2 single;");
    executeSql(db, "Update PerforatedScreens Set Tir = 0, E1 = 0, E2 = 0;");
  });
  // An interim value. A database that passes this gate also passes gate 47, whose calculation then
  // writes the openness from the screen's own dimensions over the 0.5.
  gate(39, v < 43, [&] { executeSql(db, "Update ShadingLayer Set HoleArea = 0.5 where Type = 6;"); });
  gate(40, v < 44, [&] {
    executeSql(db, "UPDATE VacuumGapPillar SET Conductivity = 999 WHERE Conductivity IS NULL;");
    executeSql(db, "UPDATE Glass SET Specularity = 0 WHERE Specularity IS NULL;");
  });
  gate(41, v < 45, [&] {
    executeSql(db, "UPDATE Gap SET pressure = 101325 WHERE pressure = 101300;");
    executeSql(db, "UPDATE DeflectionInputPressureTemp SET pressureInitial = 101325 WHERE pressureInitial = 101300;");
  });
  gate(42, v < 46, [&] { executeSql(db, "UPDATE GlzSysList SET GlzSysID = 1 WHERE ParentID = -1;"); });
  // Must stay ahead of gates 46 and 49: both fill empty _s columns of ShadeMaterial, which only
  // this rebuild creates.
  gate(43, v < 47, [&] { RebuildShadeMaterial(db); });
  gate(44, v < 48, [&] {
    executeSql(db, "Alter Table ShadingLayer Add Column Source text(50), Version single, Certification text(50);");
    CopyMaterialValuesToLayers(db);
  });
  // The gas inserts name Vacuum and PillarTimestamp from version 28 and the pillar's Conductivity
  // from version 40, so they can only come after those gates.
  gate(45, v < 49, [&] { UpdateGasData(db); });
  gate(46, v < 50, [&] { FillEmptyShadeMaterialValues(db, true); });
  // Gates 47 and 48 run the same calculation: a database at 53 needs only the second, an older one
  // runs both and gets the same values twice. Both write HoleArea, so they stand before gate 49,
  // which renames that column.
  gate(47, v < 53, [&] { recalcShadingLayerOpenness(db); });
  gate(48, v < 54, [&] { recalcShadingLayerOpenness(db); });
  gate(49, v < 55, [&] { migratePermeabilityFactor(db); });
  gate(50, v < 56, [&] { updateToVersion56(db); });
  gate(51, v < 57, [&] { updateToVersion57(db); });
  gate(52, v < 58, [&] { recalcShadingLayerOpenness(db); });
  gate(53, v < 59, [&] {
    // The column is empty in existing rows, so the update that follows gives each layer a defined
    // 0.
    executeSql(db, "ALTER TABLE ShadingLayer ADD COLUMN OpticalOpenness SINGLE;");
    executeSql(db, "UPDATE ShadingLayer SET OpticalOpenness = 0;");
  });
  return ran;
}

void CF5Database::UpgradeSchema() {
  // A copy, because the member version keeps its old value until everything has succeeded, while
  // the conditions, log lines and messages below all need the version the upgrade started from.
  const int v = version;
  m_upgradeFailures.clear();
  m_upgradeFrom = v;
  m_upgradeGate = 0;
  // The whole upgrade is one transaction, of whatever size the library is.
  const fenrik::dao::LockLimitForRun wholeLibrary;

  // The upgrade closes and reopens the database on its way; this second handle keeps the
  // file's connection, and with it the transaction, alive in between.
  DaoDatabase keeper;
  // Opened with the same name, mode and connect string as this database, and before BeginTrans, so
  // that both handles stand on one connection when the transaction starts.
  keeper.Open(GetName(), false, !CanUpdate(), GetConnect());
  BeginTrans();
  bool ran = false;
  // A statement the database refuses outside the steps ends the upgrade too, said as theirs is.
  const auto named = [&](const std::function<void()>& part) {
    // Gives the parts outside the gates the same treatment a gate gives its block: an error that
    // already names its step passes unchanged, any other database error gets the name
    // m_upgradeGate stands for at that moment.
    try {
      part();
    } catch (const UpgradeStepFailed&) {
      throw;
    } catch (const DaoException& e) {
      FailUpgradeStep("", e);
    }
  };
  try {
    named([&] { RewriteSavedQueries(); });
    ran = RunUpgradeGates(v);
    m_upgradeGate = -1;
    named([&] { CorrectBuiltInMixtureWeights(*this); });
    // Runs only after gates did, since the rebuilds and new tables above may lack the lookup
    // indexes; a database of the current version is not touched here on each open.
    if (ran) fenrik::database::EnsureLookupIndexes(*this);
    if (ran) {
      // The steps skip what fails; the result must still be the version-59 schema.
      const auto missing = fenrik::database::MissingOfSchemaV59(*this);
      if (!missing.empty())
        throw DaoException(fenrik::dao::DaoErrorCode::ObjectNotFound,
                           "The upgrade of " + GetName() + " from version " + std::to_string(v) +
                               " does not give the tables of version " + std::to_string(GetCurrentVersion()) +
                               " (missing: " + JoinNames(missing) + "); the database " + NotChanged() + ".",
                           "DAO.Database");
      m_upgradeGate = -2;
      // The version is written last and inside the same transaction, so the file never holds the
      // new number without the changes it stands for.
      named([&] { Execute("UPDATE DBInfo SET DBVersion = " + std::to_string(GetCurrentVersion()) + ";", dbFailOnError); });
    }
    CommitTrans();
  } catch (...) {
    // The error may have come while reopenDatabase had this handle closed, between its Close and
    // its Open. The transaction then still lives on the connection the keeper holds, so the
    // rollback goes through the keeper.
    if (IsOpen() && InTransaction()) {
      Rollback();
    } else if (keeper.InTransaction()) {
      keeper.Rollback();
    }
    // An exception from inside the gates leaves ran at false, since the assignment did not happen.
    // The comparison of versions catches that case, while an error at the open of a current
    // database is not logged as a failed upgrade.
    if (ran || v < GetCurrentVersion())
      LogLine("Schema upgrade from version " + std::to_string(v) + " ended by an error; the database " + NotChanged() + ".");
    throw;
  }
  // Only after the commit, or after the rollback through its destructor, may the second handle go;
  // closing it earlier could end the transaction during a reopen.
  keeper.Close();

  // Nothing had to be upgraded: the saved queries and mixture weights were still checked and
  // committed, but there is no log line and no message.
  if (!ran) {
    version = GetCurrentVersion();
    return;
  }
  LogLine("Database upgraded from version " + std::to_string(v) + " to version " + std::to_string(GetCurrentVersion()) +
          " (" + std::to_string(m_upgradeFailures.size()) + " statements failed and were skipped).");
  // The message is left out only in command-line mode when messages are not being collected, as
  // nobody would be there to answer it.
  if (!(RunningProgram().m_bCommandLineMode && !IsCollectingMessages())) {
    std::string text = "Database has been updated from version " + std::to_string(v) + " to version " +
                       std::to_string(GetCurrentVersion()) + ".";
    text += "\nPlease re-calculate all records, since results may have slightly changed in this version.";
    // The tilt note concerns gate 50, which runs for versions below 56, so users of newer
    // libraries are not asked to check blinds that were not changed.
    if (v < 56)
      text += "\n\nVenetian Blind tilt selection has been migrated.  Please verify tilt selection in Venetian Blind records.";
    ShowMessage(text);
  }
  // The member follows the file only here, after the commit; on an error it still holds the old
  // version.
  version = GetCurrentVersion();
}
