#pragma once
// The libraries the main window lists: their type codes, names and the list definitions
// (table SQL, list query, per-column widths, alignments, unit codes, decimals and marks) that
// every library grid reads.
#include <array>
#include <cstdint>
#include <map>
#include <string>

// Library type codes.
enum LibraryType : int {
  kLibWindow = 1,
  kLibGlass = 2,
  kLibGap = 3,
  kLibGlzSys = 4,
  kLibEnvCond = 5,
  kLibFrame = 6,
  kLibDivider = 7,
  kLibWindowType = 8,
  kLibPrismo = 9,
  kLibShadingLayer = 10,
  kLibShadeMaterial = 11,
};
inline constexpr int kLibraryTypeCount = 26;

// Column marks and codes.
inline constexpr std::uint32_t kColResult = 0x4000000;
inline constexpr std::uint32_t kColSpecialText = 0x8000000;
// The column's decimals are significant digits (gas properties spanning 1e-5 to 1e3).
inline constexpr std::uint32_t kColSignificant = 0x2000000;
// A negative value is "not applicable" (a weighting the spectra do not cover).
inline constexpr std::uint32_t kColNegativeNA = 0x1000000;
inline constexpr int kCodePlain = 0xFFFF;
inline constexpr int kCodeColour = 0xFFFE;
inline constexpr int kAlignLeft = 1;
inline constexpr int kAlignRight = 2;
inline constexpr int kAlignCentre = 4;

struct LibraryColumnInfo {
  int width = 0;  // pixels at 96 dpi
  int decimalsIP = 0;
  int decimalsSI = 0;
  int alignment = 0;
  std::uint32_t flags = 0;
  int code = 0;
};

struct LibraryTableInfo {
  std::string tableSQL;
  std::string listSQL;
  std::string displayName;
  std::int32_t keptRecordID = -1;
  int sortColumn = 0;
  int sortDirection = 1;  // 1 ascending, 2 descending
  std::array<LibraryColumnInfo, 40> columns{};
  int columnCount = 0;

  // The column's settings; columns beyond the described ones read as zeros.
  LibraryColumnInfo Column(int col) const {
    return col >= 0 && col < static_cast<int>(columns.size()) ? columns[col] : LibraryColumnInfo{};
  }
};

// The eleven list definitions keyed by library type (1 to 11).
std::map<int, LibraryTableInfo> BuildLibraryTableInfos();

// The string-table id of a library's name ("Window", "Glass", ...), 0 when the type has none.
std::uint32_t LibraryNameId(int type);
// The library's name text ("" when it has none).
std::string LibraryName(int type);
// The count line under a list: "1 record found.", "3 records found.".
std::string RecordsFoundText(long count);
// Whether the main frame has a view for the type (1 to 7, 10, 11).
bool IsShownLibrary(int type);
// The main table of a library type ("" for types without one).
std::string LibraryMainTable(int type);
