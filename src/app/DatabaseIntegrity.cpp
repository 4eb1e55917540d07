// The closing integrity check of the main database: child rows of glazing systems and windows
// that lie outside their parent's layers, lites, frame sections or dividers are deleted, and
// records whose calculation failed lose their stored results.
//
// The glazing-system and window records are read here with plain recordsets over their
// tables; the result columns cleared for a failed record are those the record classes report
// as their results (the record itself and its result-bearing child rows that exist).
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "app/F5App.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/Utilities.h"
#include "glzsys/GlzSysRS.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoRecordset.h"

namespace {

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoRecordset;

constexpr std::int32_t kCalcFailedBit = 0x10;

// Result columns of the record classes, cleared when a calculation failed.
const char* const kGlzSysResults[] = {
    "Keff", "Thickness", "UvalCenterSummer", "UvalCenterWinter", "SHGC", "Tsol", "Tvis",
    "SCSummer", "SCWinter", "RHInsideSummer", "RHInsideWinter", "RHOutsideSummer",
    "RHOutsideWinter", "RelHeatGain", "Routsol", "Rinsol", "Rinvis", "Routvis", "Emishout",
    "Emishin", "Tdw-ISO", "Tdw-K", "Tuv", "Tir", "HinWinter", "HinSummer", "HoutWinter",
    "HoutSummer", "HRinWinter", "HCinWinter", "HRinSummer", "HCinSummer", "HRoutWinter",
    "HCoutWinter", "HRoutSummer", "HCoutSummer", "TinWinter", "TinSummer", "ToutWinter",
    "ToutSummer", "SolarWinter", "SolarSummer", "Cielab1", "Cielab2", "Cielab3", "Cielab4",
    "Cielab5", "Cielab6", "Wldom1", "Wldom2", "Purity1", "Purity2"};
const char* const kGlassListResults[] = {"T1Uval", "T2Uval", "T1SHGC", "T2SHGC", "AbsSol", "Keff"};
const char* const kShadeListResults[] = {"ShadeGapKeff", "ShadeEmisRatio", "ShadeHcRatio",
                                         "HcWithoutShade"};
const char* const kGapListResults[] = {"Keff", "Keff_NoPillar"};
const char* const kWindowResults[] = {"CI", "UvalSummer", "UvalWinter", "SHGC", "SHGC0", "SHGC1", "Tvis"};
const char* const kGlzSysListResults[] = {"Uvalue", "SC", "SHGC", "Tvis", "RHG", "Width", "Height", "EdgeArea"};
const char* const kFrameListResults[] = {"Uvalue", "EdgeUvalue"};

std::string N(std::int64_t v) { return std::to_string(v); }

template <std::size_t n>
std::string SetNull(const char* const (&columns)[n]) {
  std::string text;
  for (const char* c : columns) {
    if (!text.empty()) text += ", ";
    text += std::string("[") + c + "]=Null";
  }
  return text;
}

// Every row of a Jet SELECT, each column read as a whole number (Null reads as 0).
std::vector<std::vector<double>> ReadRows(DaoDatabase& db, const std::string& sql,
                                          const std::vector<std::string>& columns) {
  std::vector<std::vector<double>> rows;
  DaoRecordset rs(&db);
  rs.Open(fenrik::dao::dbOpenSnapshot, sql);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::vector<double> row;
    for (const std::string& c : columns) {
      const auto v = rs.GetFieldValue(c);
      row.push_back(v.IsNull() ? 0.0 : v.AsDouble());
    }
    rows.push_back(std::move(row));
  }
  rs.Close();
  return rows;
}

// One statement with fail-on-error; its error is ignored so that the next one still runs.
void ExecuteIgnoringError(DaoDatabase& db, const std::string& sql) {
  try {
    db.Execute(sql, fenrik::dao::dbFailOnError);
  } catch (const fenrik::dao::DaoException& e) {
    AddInfoToDefaultLog("Integrity check: statement failed (" + e.Description() + "): " + sql);
  }
}

// The window's layout and divider counts, as the window record computes them.
struct WindowLayout {
  std::int64_t layout = 0;
  int NumFrames() const { return layout == 2 || layout == 3 ? 7 : 4; }
  int NumLites() const { return layout == 2 || layout == 3 ? 2 : 1; }
};

WindowLayout LayoutOf(DaoDatabase& db, std::int64_t wintypeID) {
  WindowLayout l;
  const auto rows = ReadRows(db, "SELECT LayoutID FROM Wintypes WHERE ID=" + N(wintypeID), {"LayoutID"});
  if (!rows.empty()) l.layout = static_cast<std::int64_t>(rows.front()[0]);
  return l;
}

struct WindowRow {
  std::int64_t id = 0, chromicsIndex = 0, visionAreas = 0, status = 0, wintypeID = 0;
  float width = 0, height = 0;
};

// Number of dividers of a lite in one direction: the stored count of the lite's DividerList
// row, or, when it is negative, one divider per 305 mm of the lite's size.
int NumDividers(const WindowRow& w, const WindowLayout& l, double stored, bool vertical) {
  const int n = static_cast<int>(stored);
  if (n >= 0) return n;
  const float perDivider = 1.0f / 305.0f;
  if (vertical) return static_cast<int>(w.width * (l.layout == 2 ? 0.5f : 1.0f) * perDivider);
  return static_cast<int>(w.height / (l.layout == 3 ? 2.0f : 1.0f) * perDivider);
}

void ClearGlzSysResults(DaoDatabase& db, std::int64_t id, std::int64_t chromicsIndex, std::int64_t nLayers) {
  const std::string key = " WHERE ParentID=" + N(id);
  ExecuteIgnoringError(db, "UPDATE GlzSys SET " + SetNull(kGlzSysResults) + " WHERE ID=" + N(id) +
                               " AND ChromicsIndex=" + N(chromicsIndex));
  ExecuteIgnoringError(db, "UPDATE GlassList SET " + SetNull(kGlassListResults) + key +
                               " AND ChromicsIndex=" + N(chromicsIndex) + " AND [Index] >= 1 AND [Index] <= " +
                               N(nLayers));
  ExecuteIgnoringError(db, "UPDATE ShadeList SET " + SetNull(kShadeListResults) + key +
                               " AND [Index] >= 1 AND [Index] <= " + N(nLayers) +
                               " AND [Index] IN (SELECT [Index] FROM GlassList" + key +
                               " AND ChromicsIndex=" + N(chromicsIndex) + " AND ShadeFlag <> 0)");
  ExecuteIgnoringError(db, "UPDATE GapList SET " + SetNull(kGapListResults) + key +
                               " AND [Index] >= 1 AND [Index] <= " + N(nLayers - 1));
}

void ClearWindowResults(DaoDatabase& db, const WindowRow& w, const WindowLayout& l) {
  const std::string key = " WHERE ParentID=" + N(w.id);
  ExecuteIgnoringError(db, "UPDATE Window SET " + SetNull(kWindowResults) + " WHERE ID=" + N(w.id) +
                               " AND ChromicsIndex=" + N(w.chromicsIndex));
  ExecuteIgnoringError(db, "UPDATE GlzSysList SET " + SetNull(kGlzSysListResults) + key +
                               " AND ChromicsIndex=" + N(w.chromicsIndex) +
                               " AND [Index] >= 1 AND [Index] <= " + N(l.NumLites()));
  // Frame sections whose frame record exists.
  ExecuteIgnoringError(db, "UPDATE FrameList SET " + SetNull(kFrameListResults) + key +
                               " AND [Index] >= 1 AND [Index] <= " + N(l.NumFrames()) +
                               " AND FrameID IN (SELECT ID FROM frame)");
}

}  // namespace

void CF5App::CheckDatabaseIntegrity() {
  if (thePreferences.DBIntegrityCheck == 0 || m_bCommandLineMode) return;
  if (!m_F5Database.IsOpen()) return;
  DaoDatabase& db = m_F5Database;

  ProgressDlg* progress = theProgressDlg;
  const bool cancelShown = progress ? progress->IsCancelButtonShown() : false;
  if (progress) {
    progress->ShowCancelButton(false);
    progress->SetLine2("");
    progress->StartIdMessage(57350, "FENRIK is closing and checking the integrity of the database...", 0, 0);
    progress->SetNote("See File/Preferences/Options to set the default for whether the program "
                      "performs the data integrity check when closing a database.");
  }
  const auto line2 = [&](const std::string& text) {
    if (progress) progress->SetLine2(text);
  };

  try {
    // Glazing systems, every chromogenic state.
    const auto systems = ReadRows(db, "Select * from GlzSys where ID > 0",
                                  {"ID", "ChromicsIndex", "NLayers", "Status"});
    for (const auto& row : systems) {
      const auto id = static_cast<std::int64_t>(row[0]);
      const auto ci = static_cast<std::int64_t>(row[1]);
      const auto nLayers = static_cast<std::int64_t>(row[2]);
      const auto status = static_cast<std::int64_t>(row[3]);
      line2("GlzSys table: ID=" + N(id));
      ExecuteIgnoringError(db, "Delete from GlassList where ParentID=" + N(id) +
                                   " AND (Index < 0 OR Index > " + N(nLayers) +
                                   ") AND ChromicsIndex=" + N(ci));
      // The shades, gaps and deflection rows outside the layers, gap rows beyond the last gap
      // among them (one the calculation would refuse).
      if (ci == 0) CGlzSysRS::DeleteRowsBeyondLayers(db, static_cast<std::int32_t>(id), static_cast<int>(nLayers));
      if (status & kCalcFailedBit) {
        ClearGlzSysResults(db, id, ci, nLayers);
        ExecuteIgnoringError(db, "delete from GlzsysAngularData where ParentID=" + N(id) +
                                     " AND ChromicsIndex=" + N(ci));
        ExecuteIgnoringError(db, "delete from GlassListAngularData where ParentID=" + N(id) +
                                     " AND ChromicsIndex=" + N(ci));
      }
    }

    // Windows.
    std::vector<WindowRow> windows;
    for (const auto& row : ReadRows(db, "Select * from Window where ID > 0",
                                    {"ID", "ChromicsIndex", "NVisionAreas", "Status", "WintypeID",
                                     "Width", "Height"})) {
      WindowRow w;
      w.id = static_cast<std::int64_t>(row[0]);
      w.chromicsIndex = static_cast<std::int64_t>(row[1]);
      w.visionAreas = static_cast<std::int64_t>(row[2]);
      w.status = static_cast<std::int64_t>(row[3]);
      w.wintypeID = static_cast<std::int64_t>(row[4]);
      w.width = static_cast<float>(row[5]);
      w.height = static_cast<float>(row[6]);
      windows.push_back(w);
    }
    for (const WindowRow& w : windows) {
      line2("Window table: ID=" + N(w.id));
      const WindowLayout layout = LayoutOf(db, w.wintypeID);
      ExecuteIgnoringError(db, "Delete from FrameList where ParentID=" + N(w.id) +
                                   " AND (Index < 0 OR Index > " + N(layout.NumFrames()) + ")");
      ExecuteIgnoringError(db, "Delete from GlzSysList where ParentID=" + N(w.id) +
                                   " AND (Index < 0 OR Index > " + N(w.visionAreas) + ")");
      // Divider rows: a negative index, or a lite without dividers. A lite's counts are those
      // of its first row.
      ExecuteIgnoringError(db, "Delete from DividerList where ParentID=" + N(w.id) + " AND Index < 0");
      std::vector<std::int64_t> seen;
      for (const auto& d : ReadRows(db, "SELECT [Index], NHorizontal, NVertical, IFNULL(DividerID, 0) AS Divider, "
                                            "(SELECT COUNT(*) FROM divider WHERE divider.ID = DividerList.DividerID) AS Known "
                                            "FROM DividerList WHERE ParentID=" + N(w.id),
                                    {"Index", "NHorizontal", "NVertical", "Divider", "Known"})) {
        const auto index = static_cast<std::int64_t>(d[0]);
        bool known = false;
        for (auto s : seen) known = known || s == index;
        if (known) continue;
        seen.push_back(index);
        const std::int64_t lite = index - 1;
        const bool hasDividers = lite < w.visionAreas &&
                                 (NumDividers(w, layout, d[1], false) > 0 || NumDividers(w, layout, d[2], true) > 0);
        // A row that names a divider of the library is the user's choice for the lite, kept
        // while the lite exists though it has no dividers now; only placeholder rows go.
        const bool chosen = d[3] != 0 && d[4] > 0;
        if (!hasDividers && !(chosen && lite >= 0 && lite < w.visionAreas)) {
          ExecuteIgnoringError(db, "Delete from DividerList where ParentID=" + N(w.id) + " AND [Index]=" + N(index));
        } else if (w.status & kCalcFailedBit) {
          ExecuteIgnoringError(db, "UPDATE DividerList SET " + SetNull(kFrameListResults) +
                                       " WHERE ParentID=" + N(w.id) + " AND [Index]=" + N(index) +
                                       " AND [Index] <= " + N(layout.NumLites()));
        }
      }
      if (w.status & kCalcFailedBit) ClearWindowResults(db, w, layout);
    }
  } catch (const std::exception& e) {
    // Any other error ends the check quietly (it is logged).
    AddInfoToDefaultLog(std::string("The database integrity check ended early: ") + e.what());
  }

  if (progress) {
    progress->ClearText();
    progress->ShowCancelButton(cancelShown);
    progress->Hide();
  }
}
