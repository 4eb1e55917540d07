/*
 * Builds the definitions that drive the library lists and answers small questions about a library
 * type code. BuildLibraryTableInfos assembles one LibraryTableInfo per type through the Info and
 * Col helpers, pairing SQL with column layouts matched to the fields by position. The look-ups
 * below it are plain switches on the same codes, and each has its own set of supported types, so a
 * new library has to be entered in several places. Texts are held by id in the string table
 * registered here and fetched with LoadResString.
 */
#include "mainframe/LibraryTableInfo.h"

#include <initializer_list>

#include "base/Units.h"
#include "base/Utilities.h"

namespace {

// These ids are what LibraryNameId returns and RecordsFoundText passes to LoadResString, so an
// entry renumbered here must be renumbered there too.
const StringTableRegistrar kMainFrameTexts = {
    {106, "Glazing System"},
    {107, "Frame"},
    {108, "Divider"},
    {110, "Window"},
    {111, "Environmental Conditions"},
    {113, "Glass"},
    {114, "Library"},
    {116, "Mode: Design"},
    {117, "Mode: "},
    {118, "Error saving file (is it read only?): "},
    {125, "Trouble opening Prismo 5 database.  Try specifying the database path under File/Preferences/Prismo5."},
    {168, "Do you want to save the changes to the current "},
    {184, "Sort &Ascending"},
    {185, "Sort &Descending"},
    {186, "&Filter"},
    {187, "Clear field filter"},
    {188, "Clear all filters"},
    {189, "records found."},
    {190, "record found."},
    {192, "Prismo 5.0"},
    {219, "Can't locate Kalde.exe. Please use the browser to locate it."},
    {220, "Can't locate Prismo.exe. Please use the browser to locate it."},
    {222, "Gap"},
    {224, "Record"},
    {246, "Calc"},
    {247, "Update"},
    {249, "Do you want to delete record ID"},
    {250, "Do you want to delete"},
    {251, "records?"},
    {259, "Shade Material"},
    {32781, "User"},
    {32784, "SI"},
    {32814, "already exists. Overwrite it?"},
    {32816, "Can't delete protected records."},
    {32848,
     "The copied record will not include detailed spectral data, which may result in incorrect results for "
     "optical properties such as SHGC and TVIS. Custom layers with detailed spectral data can be created in "
     "Prismo and imported into the Window Library."},
    {32851, "Trouble opening the database. "},
    {32858, "Shading Layer"},
    {32879, "Venetian (horizontal)"},
    {32880, "Venetian (vertical)"},
    {32881, "Woven"},
    {32888, "Fritted glass"},
};

// The arguments run in another order than the struct's fields: both decimal counts come after the
// code, IP before SI. Col(50, R, 6, 2, 0) is thus a 50-pixel right-aligned column of code 6 with
// two decimals in IP and none in SI.
LibraryColumnInfo Col(int width, int align, int code, int dIP = 0, int dSI = 0, std::uint32_t flags = 0) {
  LibraryColumnInfo c;
  c.width = width;
  c.alignment = align;
  c.code = code;
  c.decimalsIP = dIP;
  c.decimalsSI = dSI;
  c.flags = flags;
  return c;
}

// Short names that keep each column row of the tables below on a few lines; L, R and C are
// alignments, P, K and D go in the code position, and the last four are flags to be combined with
// |.
constexpr int L = kAlignLeft;
constexpr int R = kAlignRight;
constexpr int C = kAlignCentre;
constexpr int P = kCodePlain;
constexpr int K = kCodeColour;
constexpr int D = kQuantityDegrees;
constexpr std::uint32_t RES = kColResult;
constexpr std::uint32_t SPE = kColSpecialText;
constexpr std::uint32_t SIG = kColSignificant;
constexpr std::uint32_t NNA = kColNegativeNA;

// Without count, the column count is the number of descriptions given. A larger count adds columns
// that have no description and keep the zero settings of the value-initialised array. The copy
// loop does not test the index, so cols may hold at most the 40 entries the array has room for.
LibraryTableInfo Info(const char* table, const char* list, const char* name,
                      std::initializer_list<LibraryColumnInfo> cols, int count = -1) {
  LibraryTableInfo info;
  info.tableSQL = table;
  info.listSQL = list;
  info.displayName = name;
  int i = 0;
  for (const LibraryColumnInfo& c : cols) info.columns[i++] = c;
  info.columnCount = count < 0 ? i : count;
  return info;
}

}  // namespace

// Every call builds a new map and returns it by value, so sort order or kept record set in one
// caller's copy does not reach another's. Columns are found by index alone: adding or moving a
// field in a list query means moving its Col entry as well.
std::map<int, LibraryTableInfo> BuildLibraryTableInfos() {
  (void)kMainFrameTexts;
  std::map<int, LibraryTableInfo> m;
  m[kLibWindow] = Info("select * from Window", "select * from WindowQuery", "Window",
                       {Col(35, R, 0), Col(100, L, P), Col(80, L, P), Col(50, R, 6, 2, 0), Col(50, R, 6, 2, 0),
                        Col(60, R, 3, 3, 3, RES), Col(50, R, 0, 3, 3, RES | SPE), Col(40, R, 0, 3, 3, RES),
                        Col(40, R, 0, 1, 1, RES | SPE)});
  const LibraryColumnInfo optical = Col(35, R, 0, 3, 3);
  const LibraryColumnInfo emis = Col(40, R, 0, 3, 3);
  m[kLibGlass] = Info("select * from Glass", "select * from GlassQuery", "Glass",
                      {Col(35, R, 0), Col(100, L, P), Col(150, L, P), Col(80, L, P), Col(70, L, P), Col(30, C, P),
                       Col(30, L, K), Col(60, R, 6, 4, 3), optical, optical, optical, optical, optical, optical,
                       optical, emis, emis, Col(50, R, 12, 3, 3)});
  // The gas properties carry SIG, so their 6 counts significant digits; the one numeric column
  // without it, Col(50, R, 0, 4, 4, ...), has four ordinary decimals.
  m[kLibGap] = Info("select * from Gap", "select * from GapQuery", "Gap",
                    {Col(35, R, 0), Col(100, L, P), Col(35, L, P, 0, 0, RES | SPE), Col(75, R, 12, 6, 6, RES | SPE | SIG),
                     Col(75, R, 16, 6, 6, RES | SPE | SIG), Col(75, R, 25, 6, 6, RES | SPE | SIG),
                     Col(75, R, 10, 6, 6, RES | SPE | SIG), Col(50, R, 0, 4, 4, RES | SPE),
                     Col(75, R, 24, 6, 6, RES | SPE | SIG), Col(150, L, P)});
  // NNA on the last column makes a negative value read as not applicable instead of as a number.
  m[kLibGlzSys] = Info("select * from GlzSys", "select * from GlzSysQuery", "Glazing System",
                       {Col(35, R, 0), Col(100, L, P), Col(50, R, 0, 0, 0), Col(35, L, P), Col(35, R, D, 0, 0),
                        Col(90, L, P), Col(65, R, 6, 3, 2, RES), Col(70, R, 3, 3, 3, RES),
                        Col(60, R, 0, 3, 3, RES | SPE), Col(50, R, 0, 3, 3, RES), Col(60, R, 0, 3, 3, RES | NNA)});
  m[kLibEnvCond] = Info("select * from EnvCond", "select * from EnvCondQuery", "Environmental Conditions",
                        {Col(35, R, 0), Col(150, L, P), Col(50, R, 1, 1, 1), Col(50, R, 1, 1, 1), Col(50, R, 1, 1, 1),
                         Col(50, R, 1, 1, 1), Col(50, R, 9, 0, 0)});
  m[kLibFrame] = Info("select * from Frame", "select * from FrameQuery", "Frame",
                      {Col(35, R, 0), Col(150, L, P), Col(50, R, 0x1001), Col(50, R, 0x1003), Col(60, R, 3, 3, 3),
                       Col(60, R, 3, 3, 3, SPE), Col(60, R, 0x1002, 0, 0, SPE), Col(60, R, 6, 3, 1, SPE),
                       Col(50, R, 6, 3, 1), Col(50, R, 0, 2, 2), Col(30, R, K)});
  m[kLibDivider] = Info("select * from Divider", "select * from DividerQuery", "Divider",
                        {Col(35, R, 0), Col(150, L, P), Col(50, R, 0x1001), Col(50, R, 0x1004),
                         Col(60, R, 3, 3, 3, SPE), Col(60, R, 3, 3, 3, SPE), Col(60, R, 0x1002, 0, 0, SPE),
                         Col(60, R, 6, 3, 1, SPE), Col(50, R, 6, 3, 1), Col(50, R, 0, 2, 2), Col(30, R, K)});
  // Six columns are described but the count is given as 8, so the last two exist with width 0 and
  // no code.
  m[kLibWindowType] = Info("select * from Wintypes", "select * from WindowTypeQuery", "Window Type",
                           {Col(35, R, 0), Col(150, L, P), Col(150, L, P), Col(50, R, 6, 1, 1), Col(50, R, 6, 1, 1),
                            Col(150, L, P)},
                           8);
  // This list has no table SQL and names its fields itself. The constant '0' fields supply a
  // Timestamp and a Status that are not read from the source query. Twelve descriptions stand
  // against thirteen selected fields: Timestamp gets width 0, and Status lies beyond columnCount.
  m[kLibPrismo] = Info("",
                       "SELECT NFRC_ID, FileName, ProductName, Manufacturer, Acceptance, Thickness, ef, eb, "
                       "Appearance, Conductivity, Database_Version, '0' AS [Timestamp], '0' AS Status "
                       "FROM qryF5_GlazingProperties ORDER BY NFRC_ID",
                       "Prismo",
                       {Col(50, R, 0), Col(100, L, P), Col(150, L, P), Col(125, L, P), Col(80, C, P),
                        Col(60, R, 6, 3, 1), Col(45, R, 0, 2, 2), Col(45, L, 0, 2, 2), Col(150, R, P),
                        Col(70, R, 12, 2, 2), Col(90, C, P), Col(0, L, P)});
  // The list SQL ends in its own ORDER by, so a filter clause cannot simply be appended;
  // ComposeListSql places it before that ending.
  m[kLibShadingLayer] = Info("Select * from ShadingLayer", "select * from ShadeQuery ORDER by ID", "Shading Layer",
                             {Col(50, R, 0), Col(100, L, P), Col(150, L, P), Col(125, L, P), Col(150, L, 0x1005),
                              Col(100, L, P, 0, 0, SPE), Col(100, L, 0, 3, 3, SPE), Col(150, L, P), Col(50, L, 0, 2, 2),
                              Col(70, L, P)});
  {
    const LibraryColumnInfo o = Col(40, R, 0, 3, 3);
    m[kLibShadeMaterial] =
        Info("select * from ShadeMaterial", "select * from ShadeMaterialQuery", "Shade Material",
             {Col(35, R, 0), Col(100, L, P), Col(150, L, P), Col(80, L, P), Col(70, L, P), Col(30, C, P),
              Col(30, L, K), Col(60, R, 6, 4, 3), Col(45, R, 0x1006), o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,
              o, Col(35, R, 0, 3, 3), o, o, Col(50, R, 12, 3, 3)});
  }
  return m;
}

// Also names types 22 to 25, which have no list definition. Type 8 has a definition but no id
// here, so it yields 0.
std::uint32_t LibraryNameId(int type) {
  switch (type) {
    case 1: return 110;
    case 2: return 113;
    case 3: return 222;
    case 4: return 106;
    case 5: return 111;
    case 6: return 107;
    case 7: return 108;
    case 9: return 192;
    case 10: return 32858;
    case 11: return 259;
    case 22: return 32879;
    case 23: return 32880;
    case 24: return 32881;
    case 25: return 32888;
    default: return 0;
  }
}

// An id of 0 is turned into "" without asking the string table. For type 8 the result is therefore
// empty, although its list definition has the displayName "Window Type".
std::string LibraryName(int type) {
  const std::uint32_t id = LibraryNameId(type);
  return id ? LoadResString(id) : std::string();
}

// Narrower than the map of definitions: types 8 and 9 have an entry there but are not shown.
bool IsShownLibrary(int type) { return (type >= 1 && type <= 7) || type == 10 || type == 11; }

// Type 9 falls to the default and gives "". Case differs between entries ("frame" but "Glass"),
// which SQLite ignores in table names, but a plain string comparison would not.
std::string LibraryMainTable(int type) {
  switch (type) {
    case 1: return "Window";
    case 2: return "Glass";
    case 3: return "Gap";
    case 4: return "GlzSys";
    case 5: return "EnvCond";
    case 6: return "frame";
    case 7: return "divider";
    case 8: return "Wintypes";
    case 10: return "ShadingLayer";
    case 11: return "ShadeMaterial";
    default: return "";
  }
}

// Only exactly 1 takes the singular text, so an empty list reads "0 records found."
std::string RecordsFoundText(long count) {
  return std::to_string(count) + " " + LoadResString(count == 1 ? 190 : 189);
}
