/*
 * Builds, through DAO, a database file laid out as the schema stood at a chosen version, for tests
 * that upgrade old files. One list of table descriptions carries a version range on tables,
 * columns and keys, and Builder::Create turns the entries that apply into CREATE TABLE statements
 * while noting which columns it made. AddRows then inserts fixture rows that name the columns of
 * several versions at once, and Builder::Row drops what the version lacks, so Create has to run
 * before it. Saved queries are added last. AddGlazingSystems works on a file already built and
 * adds many similar systems to it.
 */
#include "OldDatabaseBuilder.h"

#include <algorithm>
#include <climits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoQueryDef.h"

namespace upgradefixture {

namespace {

// Serves as the exclusive upper end of an open range. In tests v < to, so a version number below
// INT_MAX falls inside.
constexpr int kAlways = INT_MAX;

// A column under one name and type for the versions [from, to).
struct Col {
  // Held without brackets; Q adds them when the SQL is put together. Names such as Index and Tdw-K
  // would not parse bare.
  const char* name;
  // Jet SQL type text, copied unchanged into CREATE TABLE, for example text(255) or counter.
  const char* type;
  // A column that changes name or type is written as two entries whose ranges meet. Index is short
  // for [0, 57) and Integer from 57, so version 56 takes the first entry and version 57 the
  // second. Ranges of one name must not overlap, or the column would appear twice in the CREATE
  // TABLE.
  int from = 0;
  int to = kAlways;
};

// A key for the versions [from, to).
struct Key {
  // Columns in key order. Each must exist in the versions the key covers, because Create writes
  // the names into the PRIMARY KEY clause without checking them against the columns it made.
  std::vector<const char*> columns;
  int from = 0;
  int to = kAlways;
};

// One table for the versions [from, to). A table whose layout is replaced has two entries of the
// same name, as FrittedGlass has for [14, 15) and from 15. Their ranges must not overlap, since
// Create would then issue CREATE TABLE twice for one name and append both column lists to one map
// entry.
struct Table {
  const char* name;
  int from;
  int to;
  // Left empty for the gas and gap tables, frame and divider, whose columns ColumnsOf supplies by
  // name.
  std::vector<Col> cols;
  // Empty for a table without a primary key. At most one entry may apply to a version, as Create
  // writes a PRIMARY KEY clause for each one that does.
  std::vector<Key> keys;
};

// Expands names into single-precision columns in the given order, all with the same range.
// Singles({"Tir", "E1", "E2"}, 8) gives three columns that exist from version 8 on.
std::vector<Col> Singles(std::initializer_list<const char*> names, int from = 0, int to = kAlways) {
  std::vector<Col> c;
  for (const char* n : names) c.push_back({n, "single", from, to});
  return c;
}

// Joins column lists end to end. The order of the parts becomes the column order of the table, and
// names are not checked for duplicates.
std::vector<Col> Cat(std::initializer_list<std::vector<Col>> parts) {
  std::vector<Col> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Index columns are short until version 57 widens them.
std::vector<Col> IndexCol() { return {{"Index", "short", 0, 57}, {"Index", "Integer", 57}}; }

// Window passes true and gets ChromicsIndex from version 34, the version at which its key starts
// to include that column. WindowDeflectionResults passes false and stays keyed by ID alone. An
// empty vector stands for the absent column so that both layouts share the rest.
std::vector<Col> WindowCols(bool chromics) {
  return Cat({{{"ID", "long"}},
              chromics ? std::vector<Col>{{"ChromicsIndex", "short", 34}} : std::vector<Col>{},
              {{"Certification", "text(50)"}, {"Status", "long"}, {"Timestamp", "long"}, {"Name", "text(255)"},
               {"WintypeID", "short"}, {"Tilt", "single"}, {"PictureRef", "long"}, {"Scratch", "byte"},
               {"SpacerDepth", "single"}, {"Sizeid", "long"}, {"Width", "single"}, {"Height", "single"},
               {"ProjectedArea", "single"}, {"NVisionAreas", "short"}, {"EnvConditions", "long"},
               {"EnvTimestamp", "long"}, {"Constraints", "short"}},
              Singles({"UvalWinter", "UvalSummer", "Tvis", "SHGC", "CI", "InfiltrationRate", "AnnualEnergyRating"}),
              {{"Description", "text(255)"}, {"Manufacturer", "text(50)"}, {"SHGC0", "single", 2}, {"SHGC1", "single", 2}}});
}

// GlzSys passes true and GlzSysDeflectionResults false. Besides ChromicsIndex, the flag adds one
// option column that changes its name: version 33 has ModelDeflection, version 34 has
// ModelOptions. Tdw likewise ends at version 4, where Tdw-K and Tdw-ISO begin.
std::vector<Col> GlzSysCols(bool chromics) {
  return Cat({{{"ID", "long"}},
              chromics ? std::vector<Col>{{"ChromicsIndex", "short", 34}} : std::vector<Col>{},
              {{"Name", "text(255)"}, {"NLayers", "short"}, {"EnvConditions", "long"}, {"EnvTimestamp", "long"}},
              Singles({"Tilt", "Keff", "Thickness", "HoutWinter", "HoutSummer", "HinWinter", "HinSummer"}),
              Singles({"HCinWinter", "HRinWinter", "HCinSummer", "HRinSummer", "HCoutWinter", "HRoutWinter",
                       "HCoutSummer", "HRoutSummer"},
                      2),
              Singles({"ToutWinter", "ToutSummer", "TinWinter", "TinSummer", "SolarWinter", "SolarSummer",
                       "UvalCenterWinter", "UvalCenterSummer", "SCWinter", "SCSummer", "SHGC", "RHInsideWinter",
                       "RHInsideSummer", "RHOutsideWinter", "RHOutsideSummer", "RelHeatGain", "Tsol", "Routsol",
                       "Rinsol", "Tvis", "Rinvis", "Routvis", "Tuv", "Tir", "Emishout", "Emishin", "Wldom1", "Wldom2",
                       "Purity1", "Purity2", "Chrom1", "Chrom2", "Chrom3", "Chrom4", "Cielab1", "Cielab2", "Cielab3",
                       "Cielab4", "Cielab5", "Cielab6"}),
              {{"Comment", "text(255)"}, {"Color", "long"}, {"Manufacturer", "text(50)"},
               {"Certification", "text(50)"}, {"Status", "long"}, {"Timestamp", "long"}, {"Tdw", "single", 0, 4},
               {"Tdw-K", "single", 4}, {"Tdw-ISO", "single", 4}, {"Height", "single", 6}, {"Width", "single", 6},
               {"BSDFPath", "text(255)", 22}},
              chromics ? std::vector<Col>{{"ModelDeflection", "short", 25, 34}, {"ModelOptions", "short", 34}}
                       : std::vector<Col>{}});
}

// Glass passes 7, so its Specularity is absent in version 6 and present in 7. The early
// ShadeMaterial passes 0, and as that table itself starts at 7 it has the column in each of its
// versions.
std::vector<Col> GlassCols(int specularityFrom) {
  return Cat({{{"ID", "long"}, {"Status", "long"}, {"Timestamp", "long"}, {"Name", "text(255)"},
               {"ProductName", "text(255)"}, {"SpectralData", "long"}, {"AngularFunction", "long"}},
              Singles({"Thickness", "Tsol", "Rsol1", "Rsol2", "Tvis", "Rvis1", "Rvis2", "Tir", "emis1", "emis2",
                       "Conductivity"}),
              {{"Comment", "text(255)"}, {"Color", "long"}, {"Manufacturer", "text(255)"}, {"Source", "text(255)"},
               {"Certification", "text(255)"}, {"Specularity", "long", specularityFrom}, {"Tvis2", "single", 15},
               {"Tsol2", "single", 15}, {"MaterialID", "long", 25}}});
}

// Column list of GlassList (false) and GlassListDeflectionResults (true). Only the leading
// identity columns differ between the two; the result columns after them are shared.
std::vector<Col> GlassListCols(bool deflection) {
  std::vector<Col> head;
  // The deflection table spells out its Index ranges instead of using IndexCol, whose first range
  // starts at 0. With IndexCol, version 24 would get Index beside GlassIndexID, although the
  // switch from GlassListID and GlassIndexID to ParentID and Index comes at 25.
  if (deflection)
    head = {{"GlassListID", "long", 24, 25}, {"GlassIndexID", "short", 24, 25}, {"ParentID", "long", 25},
            {"Index", "short", 25, 57}, {"Index", "Integer", 57}};
  else
    head = Cat({{{"ParentID", "long"}}, IndexCol(), {{"ChromicsIndex", "short", 34}}});
  return Cat({head,
              {{"ID", "long"}, {"Flip", "short"}, {"GlassTimestamp", "long"}},
              Singles({"AbsSol", "T1Uval", "T2Uval", "T1SHGC", "T2SHGC"}),
              {{"ShadeFlag", "short", 6}, {"Keff", "single", 35}}});
}

// The list is built on the first call and kept for the rest of the run, so the returned reference
// stays valid. Its order is the order of creation. GlzsysAngularData and GlzSysAngularData differ
// only in letter case, which Jet ignores but the column map of Builder does not. Their ranges meet
// at 34, so a database has at most one of them.
const std::vector<Table>& Tables() {
  static const std::vector<Table> t = {
      {"DBInfo", 0, kAlways, {{"DBVersion", "long"}, {"Comments", "text(255)"}}, {}},
      {"Window", 0, kAlways, WindowCols(true), {{{"ID"}, 0, 34}, {{"ID", "ChromicsIndex"}, 34}}},
      {"WindowDeflectionResults", 25, kAlways, WindowCols(false), {{{"ID"}}}},
      {"Wintypes", 0, kAlways,
       {{"ID", "long"}, {"Type", "text(255)"}, {"SizeID", "long"}, {"Width", "single"}, {"Height", "single"},
        {"LayoutID", "long"}, {"Active", "bit"}, {"Reserved1", "long"}, {"Reserved2", "long"}},
       {{{"ID"}}}},
      {"GlzSys", 0, kAlways, GlzSysCols(true), {{{"ID"}, 0, 34}, {{"ID", "ChromicsIndex"}, 34}}},
      {"GlzSysDeflectionResults", 24, kAlways, GlzSysCols(false), {{{"ID"}}}},
      {"GlzSysList", 0, kAlways,
       Cat({{{"ParentID", "long"}}, IndexCol(),
            {{"ChromicsIndex", "short", 34}, {"GlzSysID", "long"}, {"GlzSysTimestamp", "long"}},
            Singles({"Width", "Height", "Visionarea", "GlassArea", "EdgeArea", "Uvalue", "SHGC", "SC", "Tvis"}),
            {{"RHG", "single", 5}}}),
       {{{"ParentID", "Index"}, 0, 34}, {{"ParentID", "Index", "ChromicsIndex"}, 34}}},
      {"GlassList", 0, kAlways, GlassListCols(false),
       {{{"ParentID", "Index"}, 0, 34}, {{"ParentID", "Index", "ChromicsIndex"}, 34}}},
      {"GlassListDeflectionResults", 24, kAlways, GlassListCols(true),
       {{{"GlassListID", "GlassIndexID"}, 24, 25}, {{"ParentID", "Index"}, 25}}},
      {"ShadeList", 6, kAlways,
       Cat({{{"ParentID", "long"}}, IndexCol(), {{"ID", "long"}, {"Flip", "short"}, {"ShadeTimestamp", "long"}},
            Singles({"At", "Ab", "Ar", "Al"}), {{"ShadeMaterialTimestamp", "long", 9}},
            Singles({"ShadeGapKeff", "ShadeEmisRatio", "ShadeHcRatio"}, 10), {{"HcWithoutShade", "single", 12}}}),
       {{{"ParentID", "Index"}}}},
      {"GlassListAngularData", 18, kAlways,
       Cat({{{"ParentID", "long"}}, IndexCol(),
            {{"ChromicsIndex", "short", 34}, {"AngleIndex", "short"}, {"Angle", "text(20)", 18, 20},
             {"Abs", "single"}, {"Altitude", "text(20)", 20, 22}, {"Azimuth", "text(20)", 20, 22},
             {"Altitude", "text(50)", 22}, {"Azimuth", "text(50)", 22}}}),
       {{{"ParentID", "Index", "AngleIndex"}, 0, 34}, {{"ParentID", "Index", "ChromicsIndex", "AngleIndex"}, 34}}},
      {"GlzsysAngularData", 18, 34,
       Cat({{{"ParentID", "long"}, {"AngleIndex", "short"}, {"Angle", "text(20)", 18, 20}},
            Singles({"Tsol", "Rfsol", "Rbsol", "Tvis", "Rfvis", "Rbvis"}),
            {{"Altitude", "text(20)", 20, 22}, {"Azimuth", "text(20)", 20, 22}, {"Altitude", "text(50)", 22},
             {"Azimuth", "text(50)", 22}, {"SHGC", "single", 20}}}),
       {{{"ParentID", "AngleIndex"}}}},
      {"GlzSysAngularData", 34, kAlways,
       Cat({{{"ParentID", "long"}, {"ChromicsIndex", "short"}, {"AngleIndex", "short"}},
            Singles({"Tsol", "Rfsol", "Rbsol", "Tvis", "Rfvis", "Rbvis"}),
            {{"Altitude", "text(50)"}, {"Azimuth", "text(50)"}, {"SHGC", "single"}}}),
       {{{"ParentID", "ChromicsIndex", "AngleIndex"}}}},
      {"GlazingSystemScratch", 0, kAlways,
       Cat({{{"ID", "long"}, {"Name", "text(255)"}},
            Singles({"Thickness", "Tsol", "Rsol1", "Rsol2", "Tvis", "Rvis1", "Rvis2", "Tir", "emis1", "emis2",
                     "Conductivity"}),
            {{"Comment", "text(255)"}, {"Status", "long"}, {"Timestamp", "long"}, {"SpectralData", "long"},
             {"AngularFunction", "long"}, {"GasFlag", "long"}, {"Layer", "short"}, {"tag", "text(255)"},
             {"Mode", "text(255)"}, {"Flip", "short"}}}),
       {}},
      {"Glass", 0, kAlways, GlassCols(7), {{{"ID"}}}},
      {"GlazingProperties", 0, kAlways,
       Cat({{{"GlazingID", "counter"}, {"FileName", "text(255)"}, {"ProductName", "text(255)"}, {"NFRC_ID", "long"},
             {"Thickness", "single"}, {"Conductivity", "single"}, {"Appearance", "text(255)"},
             {"Manufacturer", "text(255)"}, {"Coating_Name", "text(255)"}, {"Coated_Side", "text(255)"},
             {"Film_Filename", "text(255)"}, {"Substrate_FileName", "text(255)"}, {"MaterialName", "text(255)"},
             {"Acceptance", "text(255)"}, {"TIR", "single"}, {"ef", "single"}, {"Source_ef", "text(255)"},
             {"eb", "single"}, {"Source_eb", "text(255)"}, {"DataSource", "text(255)"}, {"Time_Created", "Date"},
             {"Database_Version", "text(255)"}, {"Time_LastEdited", "Date"}, {"Precalc_StandardName", "text(255)"},
             {"Precalc_Time", "Date"}, {"Precalc_Tsol", "single"}, {"Precalc_Rfsol", "double"}},
            Singles({"Precalc_Tvis", "Precalc_Rfvis", "Precalc_Rbvis", "Precalc_TCIEX", "Precalc_TCIEY",
                     "Precalc_TCIEZ", "Precalc_RfCIEX", "Precalc_RfCIEY", "Precalc_RfCIEZ", "Precalc_Tdw",
                     "Precalc_Tuv", "Precalc_TSPF"}),
            {{"TextFile_Date", "Date", 0, 4}, {"TextFile_Checksum", "long", 0, 4}, {"Type", "text(255)", 0, 34},
             {"Checksum_Date", "Date", 4}, {"KORV_Checksum", "long", 4}, {"Precalc_Rbsol", "single", 23},
             {"GlazingTypeID", "long", 34}}}),
       {{{"GlazingID"}}}},
      {"SpectralData", 0, kAlways,
       Cat({{{"GlazingID", "long"}, {"WavelengthIndex", "long"}, {"AngleIndex", "long"}},
            Singles({"Wavelength", "Angle", "T", "Rf", "Rb"}), {{"Tb", "single", 15}}}),
       {}},
      {"Chromogenics", 34, kAlways,
       Cat({{{"ParentID", "long"}}, IndexCol(),
            {{"GlzID", "long"}, {"PropertyValue", "single"}, {"PropertyType", "text(50)"}}}),
       {{{"ParentID", "Index"}}}},
      {"GlazingTypes", 34, kAlways, {{"ID", "long"}, {"Type", "text(50)"}}, {{{"ID"}}}},
      {"FrittedGlass", 14, 15, {{"ID", "long"}, {"Name", "text(50)"}, {"Coverage", "single"}}, {{{"ID"}}}},
      {"FrittedGlass", 15, kAlways,
       {{"ID", "long"}, {"SubstrateID", "long"}, {"FritSpecularID", "long"}, {"FritDiffuseID", "long"},
        {"FritCoverage", "single"}},
       {{{"ID"}}}},
      // The gas library, under its gas names until version 24.
      {"Gas", 0, 24, {}, {{{"ID"}}}},
      {"Gap", 24, kAlways, {}, {{{"ID"}}}},
      {"gas2", 0, 24, {{"ID", "long"}, {"Name", "text(50)"}}, {}},
      {"GasList", 0, 24, {}, {{{"ParentID", "Index"}}}},
      {"GapList", 24, kAlways, {}, {{{"ParentID", "Index"}}}},
      {"GasMixtures", 0, 24, {}, {{{"ParentID", "Index"}}}},
      {"GapMixtures", 24, kAlways, {}, {{{"ParentID", "Index"}}}},
      {"GasProperties", 0, 27, {}, {{{"ID"}}}},
      {"GapProperties", 27, kAlways, {}, {{{"ID"}}}},
      {"VacuumGapPillar", 24, kAlways,
       {{"ID", "long"}, {"Name", "text(255)"}, {"Type", "long"}, {"Radius", "single"}, {"Spacing", "single"},
        {"Manufacturer", "text(255)"}, {"Comment", "text(255)"}, {"Timestamp", "long", 28},
        {"Conductivity", "single", 40}},
       {{{"ID"}}}},
      {"VacuumGapPillarGeometry", 24, kAlways, {{"ID", "long"}, {"GeometryName", "text(50)"}}, {{{"ID"}}}},
      {"frame", 0, kAlways, {}, {{{"ID"}}}},
      {"divider", 0, kAlways, {}, {{{"ID"}}}},
      {"FrameEdge", 0, kAlways,
       Cat({{{"ID", "long"}, {"Status", "long"}, {"Timestamp", "long"}, {"Name", "text(255)"}},
            Singles({"Coefficient1", "Coefficient2", "Coefficient3", "Coefficient4", "Coefficient5"})}),
       {}},
      {"FrameList", 0, kAlways,
       Cat({{{"ParentID", "long"}, {"Index", "long"}, {"FrameID", "long"}, {"Width", "single"},
             {"FrameTimestamp", "long"}},
            Singles({"Area", "EdgeArea", "Uvalue", "EdgeUvalue"})}),
       {}},
      {"DividerEdge", 0, kAlways,
       Cat({{{"ID", "long"}, {"EdgeCorrelation", "long"}, {"Status", "long"}, {"Timestamp", "long"},
             {"Name", "text(255)"}, {"Type", "short"}, {"GapMin", "single"}, {"GapMax", "single"}},
            Singles({"Coefficient1", "Coefficient2", "Coefficient3", "Coefficient4", "Coefficient5", "Coefficient6",
                     "Coefficient7", "Coefficient8", "Coefficient9"})}),
       {}},
      {"DividerList", 0, kAlways,
       Cat({{{"ParentID", "long"}, {"DividerID", "long"}, {"Width", "single"}, {"NHorizontal", "short"},
             {"NVertical", "short"}, {"DividerTimestamp", "long"}, {"Index", "long"}},
            Singles({"Area", "EdgeArea", "Uvalue", "EdgeUvalue"})}),
       {}},
      {"FrameKaldeResults", 41, kAlways,
       Cat({{{"ID", "long"}}, Singles({"FrameCR1", "FrameCR2", "FrameCR3", "EdgeCR1", "EdgeCR2", "EdgeCR3"})}),
       {{{"ID"}}}},
      {"DividerKaldeResults", 41, kAlways,
       Cat({{{"ID", "long"}}, Singles({"FrameCR1", "FrameCR2", "FrameCR3", "EdgeCR1", "EdgeCR2", "EdgeCR3"})}),
       {{{"ID"}}}},
      {"EnvCond", 0, kAlways,
       {{"ID", "long"}, {"Name", "text(255)"}, {"Status", "long"}, {"Timestamp", "long"}, {"SHGCInside", "long"},
        {"SHGCOutside", "long"}, {"UvalInside", "long"}, {"UvalOutside", "long"}},
       {{{"ID"}}}},
      {"Conditions", 0, kAlways,
       Cat({{{"ParentID", "long"}}, IndexCol(), {{"T", "single"}, {"AirSpeed", "single"}, {"AirDirection", "short"}},
            Singles({"RadiationFlux", "Trad", "Erad", "hc", "hr"}),
            {{"ConvectionModel", "long"}, {"RadiationModel", "long"}},
            Singles({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}), {{"Status", "long"}, {"Timestamp", "long"}}}),
       {{{"ParentID", "Index"}}}},
      {"DeflectionInput", 24, kAlways,
       {{"GlzSysID", "long", 24, 25}, {"ID", "long", 25}, {"InputType", "short"},
        {"TemperatureInitial", "single", 24, 25}, {"PressureInitial", "single", 24, 25},
        {"PressureOutside", "single", 24, 25}, {"DeflectedGapWidth", "single", 24, 25}},
       {{{"GlzSysID"}, 24, 25}, {{"ID"}, 25}}},
      {"DeflectionInputType", 24, kAlways,
       {{"ID", "long"}, {"InputType", "text(255)", 24, 25}, {"Name", "text(255)", 25}}, {{{"ID"}}}},
      {"DeflectionInputPressureTemp", 25, kAlways,
       Cat({{{"ID", "long"}}, Singles({"TemperatureInitial", "PressureInitial", "PressureAtmospheric"})}), {{{"ID"}}}},
      {"DeflectionInputMeasuredDeflection", 25, kAlways,
       {{"ParentID", "long"}, {"Index", "long"}, {"MeasuredDeflection", "single"}}, {{{"ParentID", "Index"}}}},
      {"DeflectionLayerResults", 24, kAlways,
       {{"GlassListID", "long", 24, 25}, {"GlassListIndex", "long", 24, 25}, {"ParentID", "long", 25},
        {"Index", "long", 25}, {"Deflection", "single"}, {"SHGCDeflection", "single", 25}},
       {{{"GlassListID", "GlassListIndex"}, 24, 25}, {{"ParentID", "Index"}, 25}}},
      {"DeflectionGapResults", 24, kAlways,
       {{"GapListID", "long", 24, 25}, {"GapListIndex", "long", 24, 25}, {"DeflectionMinWidth", "single", 24, 25},
        {"ParentID", "long", 25}, {"Index", "long", 25}, {"GapWidth", "single", 25}, {"SHGCGapWidth", "single", 25}},
       {{{"GapListID", "GapListIndex"}, 24, 25}, {{"ParentID", "Index"}, 25}}},
      {"Material", 25, kAlways,
       {{"ID", "long"}, {"MaterialName", "text(255)"}, {"YoungsModulusE", "single"}, {"PoissonsRatio", "single"}},
       {{{"ID"}}}},
      {"HoneyCombCellular", 24, kAlways,
       {{"ID", "long"}, {"CellHeight", "single"}, {"CellWidth", "single"}, {"CellGeometryType", "long"}},
       {{{"ID"}}}},
      {"HoneyCombCellularGeometry", 24, kAlways, {{"ID", "long"}, {"Geometry", "text(255)"}}, {{{"ID"}}}},
      // The shading layers of before version 7 are a table of another layout that version 7 replaces.
      {"ShadingLayer", 0, 7, {{"ID", "long"}, {"Name", "text(50)"}, {"Kind", "long"}}, {{{"ID"}}}},
      {"ShadingLayer", 7, kAlways,
       {{"ID", "long"}, {"Name", "text(255)"}, {"Type", "long"}, {"ShadeMaterialID", "long"},
        {"HoleArea", "single", 7, 55}, {"PermeabilityFactor", "single", 55}, {"Comment", "text(255)"},
        {"Status", "long"}, {"Timestamp", "long"}, {"BSDFPath", "text(255)", 11}, {"ConvectionFactor", "single", 13},
        {"ProductName", "text(50)", 17, 22}, {"Manufacturer", "text(50)", 17, 22}, {"ProductName", "text(255)", 22},
        {"Manufacturer", "text(255)", 22}, {"Source", "text(50)", 48}, {"Version", "single", 48},
        {"Certification", "text(50)", 48}, {"OpticalOpenness", "single", 59}},
       {{{"ID"}}}},
      // Shade materials start as a copy of the glass table's layout and are rebuilt at 47.
      {"ShadeMaterial", 7, 47, Cat({GlassCols(0), {{"Version", "single", 31}}}), {{{"ID"}}}},
      {"ShadeMaterial", 47, kAlways,
       Cat({{{"ID", "long"}, {"Name", "text(255)"}, {"Source", "text(50)"}, {"SpectralData", "long"},
             {"AngularFunction", "long"}},
            Singles({"Thickness", "Tsol1_d", "Tsol2_d", "Rsol1_d", "Rsol2_d", "Tvis1_d", "Tvis2_d", "Rvis1_d",
                     "Rvis2_d", "Tsol1_s", "Tsol2_s", "Rsol1_s", "Rsol2_s", "Tvis1_s", "Tvis2_s", "Rvis1_s",
                     "Rvis2_s", "Tir", "emis1", "emis2", "Conductivity"}),
            {{"Comment", "Memo"}, {"Manufacturer", "text(255)"}, {"ProductName", "text(255)"}, {"Color", "long"},
             {"Certification", "text(50)"}, {"Status", "long"}, {"Timestamp", "long"}, {"Specularity", "long"},
             {"MaterialID", "long"}, {"Version", "single"}}}),
       {{{"ID"}}}},
      {"VenetianBlinds", 7, kAlways,
       Cat({{{"ID", "long"}}, Singles({"SlatWidth", "SlatSpacing", "SlatTilt", "SlatCurvature"}),
            {{"nSegments", "long"}}, Singles({"Tir", "E1", "E2"}, 8), {{"TiltChoice", "text(255)", 56}}}),
       {{{"ID"}}}},
      {"WovenShades", 13, kAlways,
       Cat({{{"ID", "long"}}, Singles({"ThreadDiameter", "ThreadSpacing", "ShadeThickness", "Tir", "E1", "E2"})}),
       {{{"ID"}}}},
      {"PerforatedScreens", 24, kAlways,
       Cat({{{"ID", "long"}}, Singles({"DimX", "DimY", "SpacingX", "SpacingY"}), {{"Type", "long"}},
            Singles({"Tir", "E1", "E2"}, 42)}),
       {{{"ID"}}}},
      {"PerforationGeometry", 24, kAlways, {{"ID", "long"}, {"GeometryName", "text(50)"}}, {{{"ID"}}}},
      {"LumivexRunInfo", 21, kAlways,
       Cat({{{"ParentID", "long"}}, IndexCol(),
            {{"Status", "long"}, {"GlzSysTimestamp", "long"}, {"RunTimestamp", "long"}, {"SkyType", "text(50)"},
             {"CalcDetail", "text(50)"}, {"SolarBasis", "text(50)"}, {"RoomGeometry", "text(50)"},
             {"View", "text(50)"}, {"SolarAltitude", "single"}, {"SolarAzimuth", "single"}, {"Month", "short"},
             {"Day", "short"}, {"Hour", "single"}, {"Latitude", "single"}, {"Longitude", "single"},
             {"BSDFPath", "text(255)"}, {"LumivexImagePath", "text(255)"}, {"Comment", "text(255)"}}}),
       {{{"ParentID", "Index"}}}},
  };
  return t;
}

// Columns shared by tables that differ only in name.
std::vector<Col> ColumnsOf(const Table& t) {
  // Copied into a std::string so that the comparisons below look at the text and not at pointers.
  const std::string n = t.name;
  // The table is called Gas below version 24 and Gap from there. Pressure, SpecificHeatRatio and
  // PillarID also start at 24, so in practice they belong to Gap alone, with Vacuum and
  // PillarTimestamp following at 28.
  if (n == "Gas" || n == "Gap")
    return Cat({{{"ID", "long"}, {"Status", "long"}, {"Timestamp", "long"}, {"Name", "text(255)"},
                 {"nGasses", "short"}, {"MolecularWeight", "single"}},
                Singles({"ConductivityA", "ConductivityB", "ConductivityC", "CpA", "CpB", "CpC", "ViscosityA",
                         "ViscosityB", "ViscosityC"}),
                {{"Comment", "text(255)"}, {"Certification", "text(255)"}, {"Pressure", "single", 24},
                 {"SpecificHeatRatio", "single", 24}, {"PillarID", "long", 24}, {"Vacuum", "bit", 28},
                 {"PillarTimestamp", "long", 28}}});
  // Keff_PillarCell covers [29, 37) and Keff_NoPillar starts at 37, so version 36 has the first
  // and version 37 the second. Below 29 neither exists.
  if (n == "GasList" || n == "GapList")
    return Cat({{{"ParentID", "long"}}, IndexCol(),
                {{"ID", "long"}, {"GasTimestamp", "long"}, {"Thickness", "single"}, {"Keff", "single"},
                 {"Ventilated", "short", 6}, {"Vvent", "single", 6}, {"Tvent", "single", 6},
                 {"Keff_PillarCell", "single", 29, 37}, {"Keff_NoPillar", "single", 37}}});
  // The reference column changes its name together with the table: GasID in GasMixtures, GapID in
  // GapMixtures.
  if (n == "GasMixtures" || n == "GapMixtures")
    return Cat({{{"ParentID", "long"}}, IndexCol(),
                {{"GasID", "long", 0, 24}, {"GapID", "long", 24}, {"Percentage", "single"}}});
  // This table is renamed at 27, not at 24 like the other gas tables. Versions 24 to 26 therefore
  // pair Gap with GasProperties, which is why the gap query needs a form of its own for them.
  // Conductance arrives with the new name.
  if (n == "GasProperties" || n == "GapProperties")
    return {{"ID", "long"},        {"Name", "text(255)"}, {"Type", "text(255)"}, {"Conductivity", "single"},
            {"Viscosity", "single"}, {"Cp", "single"},     {"Density", "single"}, {"Prandtl", "single"},
            {"Conductance", "single", 27}};
  // These two tables share one layout that is the same in each version.
  if (n == "frame" || n == "divider")
    return {{"ID", "long"},          {"Status", "long"},        {"Timestamp", "long"},   {"Name", "text(255)"},
            {"Uval", "single"},      {"U_edge", "single"},      {"EdgeCorrelation", "short"}, {"Pfd", "single"},
            {"WettedLength", "single"}, {"Ucenter", "single"},  {"Igthick", "single"},  {"Abs", "single"},
            {"Info", "text(255)"},  {"Filename", "text(255)"}, {"Comment", "text(255)"}, {"Certification", "text(255)"},
            {"TemperatureProfile", "longbinary"}, {"Color", "long"}, {"Source", "short"}, {"Type", "short"}};
  // The remaining tables carry their own list.
  return t.cols;
}

// Half-open test, so that ranges which meet never both match. At v = 24, the range [0, 24) fails
// and [24, kAlways) holds, which gives exactly one of Gas and Gap.
bool In(int v, int from, int to) { return v >= from && v < to; }

// Names written in brackets in Jet SQL wherever they stand.
std::string Q(const std::string& name) { return "[" + name + "]"; }

// Holds the state shared by the steps that fill one database. Create must run once before the
// first Row, because Row takes an empty map to mean that no table exists. The database is
// borrowed: the caller opens it, owns the transaction and closes it.
struct Builder {
  fenrik::dao::DaoDatabase& db;
  // Schema version to build. BuildOldDatabase caps it at 59, the highest version at which a range
  // in the table list starts.
  int v;
  // Keyed by the exact spelling used in the table list, and holding the column names as they were
  // really created, including the misspelt one of version 33.
  std::map<std::string, std::vector<std::string>> columns;  // present columns of each table

  // Makes one CREATE TABLE statement for each table that exists at v. For version 24,
  // GlassListDeflectionResults starts with [GlassListID] long, [GlassIndexID] short, [ID] long and
  // ends with PRIMARY KEY([GlassListID], [GlassIndexID]). For version 25 the same entry starts
  // with [ParentID] and [Index] and takes the other key.
  void Create() {
    for (const Table& t : Tables()) {
      if (!In(v, t.from, t.to)) continue;
      std::string sql = "CREATE TABLE " + Q(t.name) + " (";
      // Creates the map entry that marks the table as present for Row. The reference stays good
      // while the columns are added, as nothing else touches the map in this loop.
      std::vector<std::string>& present = columns[t.name];
      for (const Col& c : ColumnsOf(t)) {
        if (!In(v, c.from, c.to)) continue;
        // A copy, because the name may be replaced before it is written.
        std::string name = c.name;
        // One version-33 database carries the misspelt column of older deflection results.
        if (v == 33 && std::string(t.name) == "GlassListDeflectionResults" && name == "T2SHGC") name = "T2SHDC";
        // The list of columns made so far, not the loop position, decides on the comma. Columns
        // skipped for this version would otherwise leave a leading or doubled comma.
        if (!present.empty()) sql += ", ";
        sql += Q(name) + " " + c.type;
        // Stores the name after the replacement above, so in version 33 Row accepts T2SHDC and
        // drops T2SHGC for that table.
        present.push_back(name);
      }
      // The clause begins with a comma, which relies on at least one column having been written
      // before it.
      for (const Key& k : t.keys) {
        if (!In(v, k.from, k.to)) continue;
        sql += ", PRIMARY KEY(";
        // Keeps the listed order, which sets the order of the columns in the index Jet builds for
        // the key.
        for (size_t i = 0; i < k.columns.size(); ++i) {
          if (i) sql += ", ";
          sql += Q(k.columns[i]);
        }
        sql += ")";
      }
      sql += ")";
      // dbFailOnError asks DAO to report a statement that fails instead of passing over it, so a
      // mistake in the table list shows up here and not as a missing table in a later test.
      db.Execute(sql, fenrik::dao::dbFailOnError);
    }
  }

  bool Has(const std::string& table) const { return columns.count(table) != 0; }

  // One row; values of columns the version does not have are left out.
  void Row(const std::string& table, std::initializer_list<std::pair<const char*, std::string>> values) {
    // Uses find because operator[] would add an entry and make a missing table look present.
    auto it = columns.find(table);
    // A table the version lacks is skipped silently. This lets AddRows name both Gas and Gap
    // tables, or a deflection table that arrives at 24 or 25, without a version test. A misspelt
    // table name is skipped just as silently.
    if (it == columns.end()) return;
    std::string names, list;
    for (const auto& [name, value] : values) {
      // Exact, case-sensitive match against the created names. A column left out of the INSERT
      // stays null unless Jet numbers it, so a dropped key column makes the insert fail.
      if (std::find(it->second.begin(), it->second.end(), name) == it->second.end()) continue;
      if (!names.empty()) {
        names += ", ";
        list += ", ";
      }
      names += Q(name);
      // Values are SQL literals and go in unchanged: text must bring its own single quotes, and
      // NULL is written as the bare word.
      list += value;
    }
    // At least one value must have matched a column, since an INSERT with empty lists is not valid
    // SQL.
    db.Execute("INSERT INTO " + Q(table) + " (" + names + ") VALUES (" + list + ")", fenrik::dao::dbFailOnError);
  }

  // Saves a named query. Unlike Row it filters nothing by version, so the caller has to pick SQL
  // that names tables and columns of v.
  void Query(const std::string& name, const std::string& sql) {
    fenrik::dao::DaoQueryDef qd(&db);
    qd.Create(name, sql);
    qd.Append();
    qd.Close();
  }
};

// Used below version 24. The lower-case table name works because Jet ignores case in names.
const char* const kGasQuery =
    "SELECT gas.ID, gas.Name, GasProperties.Type, gas.Timestamp, gas.Status FROM gas INNER JOIN GasProperties ON "
    "gas.ID = GasProperties.ID;";
// Used for versions 24 to 26, where the gap table has its new name but its properties are still in
// GasProperties.
const char* const kGapQuery24 =
    "SELECT gap.ID, gap.Name, GasProperties.Type, GasProperties.Conductivity, GasProperties.Viscosity, "
    "GasProperties.Cp, GasProperties.Density, GasProperties.Prandtl, gap.Comment, gap.Timestamp, gap.Status FROM "
    "gap INNER JOIN GasProperties ON gap.ID = GasProperties.ID;";
// Used from version 27, where GapProperties exists and has the Conductance column this form also
// selects.
const char* const kGapQuery =
    "SELECT gap.ID, gap.Name, GapProperties.Type, GapProperties.Conductivity, GapProperties.Viscosity, "
    "GapProperties.Cp, GapProperties.Density, GapProperties.Prandtl, GapProperties.Conductance, gap.Comment, "
    "gap.Timestamp, gap.Status FROM gap INNER JOIN GapProperties ON gap.ID = GapProperties.ID;";

// Fills the tables with a small fixed set of rows. Where a column was renamed, a row gives the
// value under both names and Row keeps the one that exists. bsdfFile becomes the path stored in
// shading layer 14. The saved queries are added at the end.
void AddRows(Builder& b, const std::string& bsdfFile) {
  const int v = b.v;
  // This is the capped version. BuildOldDatabase overwrites the stored number afterwards when a
  // later one was asked for.
  const std::string dbVersion = std::to_string(v);
  b.Row("DBInfo", {{"DBVersion", dbVersion}, {"Comments", "'fixture'"}});

  // Window types: before 36 the five fixed types have other numbers.
  const bool oldTypes = v < 36;
  const char* const typeNames[] = {"Sliding Glass Door", "Glazed Wall System", "Custom Dual Vision Horizontal",
                                   "Custom Dual Vision Vertical", "Custom Single Vision", "Picture Window"};
  // Runs parallel to typeNames. Position 5, the picture window, is number 6 under both schemes,
  // since i + 1 also gives 6 there.
  const int newIds[] = {17, 18, 100, 101, 102, 6};
  for (int i = 0; i < 6; ++i)
    b.Row("Wintypes", {{"ID", std::to_string(oldTypes ? i + 1 : newIds[i])},
                       {"Type", std::string("'") + typeNames[i] + "'"}, {"SizeID", "3"}, {"Width", "2000"},
                       {"Height", "2000"}, {"LayoutID", "2"}, {"Active", "1"}, {"Reserved1", "0"}, {"Reserved2", "0"}});
  // Must agree with the numbers given above. Custom Single Vision is position 4, so 5 or 102, and
  // Custom Dual Vision Horizontal is position 2, so 3 or 100.
  const std::string single = oldTypes ? "5" : "102", dualH = oldTypes ? "3" : "100";
  // The same three windows go into both tables; the second is skipped below version 25.
  // ChromicsIndex 0 completes the key from 34 on and is dropped where the column does not exist.
  for (const char* table : {"Window", "WindowDeflectionResults"}) {
    b.Row(table, {{"ID", "-1"}, {"ChromicsIndex", "0"}, {"Name", "'Default'"}, {"WintypeID", single}, {"Width", "1200"},
                  {"Height", "1500"}, {"Status", "0"}, {"Timestamp", "0"}});
    b.Row(table, {{"ID", "1"}, {"ChromicsIndex", "0"}, {"Name", "'Dual'"}, {"WintypeID", dualH}, {"Width", "1000"},
                  {"Height", "1000"}, {"Status", "0"}, {"Timestamp", "0"}});
    // Type 6 needs no version test, as its number is the same before and after 36.
    b.Row(table, {{"ID", "2"}, {"ChromicsIndex", "0"}, {"Name", "'Picture'"}, {"WintypeID", "6"}, {"Width", "900"},
                  {"Height", "900"}, {"Status", "0"}, {"Timestamp", "0"}});
  }

  // ModelDeflection is kept in GlzSys for versions 25 to 33 and ModelOptions from 34; the
  // deflection table has neither.
  for (const char* table : {"GlzSys", "GlzSysDeflectionResults"}) {
    b.Row(table, {{"ID", "-1"}, {"ChromicsIndex", "0"}, {"Name", "'Default'"}, {"NLayers", "1"}, {"Tilt", "90"},
                  {"Height", "1000"}, {"Width", "1000"}, {"ModelDeflection", "0"}, {"ModelOptions", "0"}});
    b.Row(table, {{"ID", "1"}, {"ChromicsIndex", "0"}, {"Name", "'Double'"}, {"NLayers", "2"}, {"Tilt", "90"},
                  {"UvalCenterWinter", "2.7"}, {"Height", "1000"}, {"Width", "1000"}, {"ModelDeflection", "0"},
                  {"ModelOptions", "0"}});
  }
  // Refers to glazing system 7, for which no GlzSys row is added. The next entry refers to system
  // 1, which exists.
  b.Row("GlzSysList", {{"ParentID", "-1"}, {"Index", "1"}, {"ChromicsIndex", "0"}, {"GlzSysID", "7"}, {"RHG", "0"}});
  b.Row("GlzSysList", {{"ParentID", "1"}, {"Index", "1"}, {"ChromicsIndex", "0"}, {"GlzSysID", "1"}, {"RHG", "0"}});
  // Two layers of glass 1 per table. In version 24 the deflection table takes GlassListID and
  // GlassIndexID as its key, from 25 ParentID and Index. T2SHGC is also given as T2SHDC, so the
  // 0.5 reaches version 33 under the name used there.
  for (const char* table : {"GlassList", "GlassListDeflectionResults"}) {
    for (int i = 1; i <= 2; ++i)
      b.Row(table, {{"ParentID", "1"}, {"GlassListID", "1"}, {"Index", std::to_string(i)},
                    {"GlassIndexID", std::to_string(i)}, {"ChromicsIndex", "0"}, {"ID", "1"}, {"Flip", "0"},
                    {"T2SHGC", "0.5"}, {"T2SHDC", "0.5"}, {"ShadeFlag", "0"}, {"Keff", "0"}});
  }
  // From version 7 on, ID 10 matches a shading layer added below. Version 6 already has this
  // table, but its ShadingLayer row is number 1.
  b.Row("ShadeList", {{"ParentID", "1"}, {"Index", "2"}, {"ID", "10"}, {"Flip", "1"}});
  // Angle is used in versions 18 and 19, Altitude and Azimuth from 20. The blanks after 30 and 0
  // are part of the literals and should survive an edit.
  b.Row("GlassListAngularData", {{"ParentID", "1"}, {"Index", "1"}, {"ChromicsIndex", "0"}, {"AngleIndex", "1"},
                                 {"Angle", "'30'"}, {"Abs", "0.1"}, {"Altitude", "'30   '"}, {"Azimuth", "'0    '"}});
  // Row matches the spelling exactly, so the first name takes the row in versions 18 to 33 and the
  // second from 34.
  for (const char* table : {"GlzsysAngularData", "GlzSysAngularData"})
    b.Row(table, {{"ParentID", "1"}, {"ChromicsIndex", "0"}, {"AngleIndex", "1"}, {"Angle", "'30'"}, {"Tsol", "0.6"},
                  {"Altitude", "'30   '"}, {"Azimuth", "'0    '"}, {"SHGC", "0.7"}});

  // Glass: a layer without specularity and without back-side values.
  b.Row("Glass", {{"ID", "-1"}, {"Status", "0"}, {"Timestamp", "0"}, {"Name", "'Default'"}, {"Thickness", "3"},
                  {"Tsol", "0.834"}, {"Tvis", "0.899"}, {"Specularity", "0"}, {"Tvis2", "0.899"}, {"Tsol2", "0.834"},
                  {"MaterialID", "0"}});
  // The NULLs reach only the versions that have the columns: Specularity from 7, Tsol2 and Tvis2
  // from 15, MaterialID from 25. In version 6 all four are dropped.
  b.Row("Glass", {{"ID", "1"}, {"Status", "0"}, {"Timestamp", "0"}, {"Name", "'Clear'"}, {"Thickness", "6"},
                  {"Tsol", "0.77"}, {"Tvis", "0.88"}, {"Specularity", "NULL"}, {"Tvis2", "NULL"}, {"Tsol2", "NULL"},
                  {"MaterialID", "NULL"}});
  // GlazingID is a counter and is not given, so Jet numbers the rows itself. In a new table this
  // row gets 1, the number SpectralData refers to below, so it has to be inserted first. Type
  // serves the versions before 34 and GlazingTypeID those from 34.
  b.Row("GlazingProperties", {{"FileName", "'clear.txt'"}, {"NFRC_ID", "1"}, {"Type", "'Coated'"},
                              {"GlazingTypeID", "3"}});
  // Its type text has no counterpart in GlazingTypes, and no GlazingTypeID is given, so from
  // version 34 that column stays null.
  b.Row("GlazingProperties", {{"FileName", "'odd.txt'"}, {"NFRC_ID", "2"}, {"Type", "'Weird'"}});
  b.Row("SpectralData", {{"GlazingID", "1"}, {"WavelengthIndex", "1"}, {"AngleIndex", "1"}, {"Wavelength", "0.5"},
                         {"T", "0.8"}, {"Rf", "0.1"}, {"Rb", "0.1"}, {"Tb", "0.8"}});
  // Number 3 has to agree with the GlazingTypeID of the first glazing row above.
  b.Row("GlazingTypes", {{"ID", "3"}, {"Type", "'Coated'"}});
  // Version 14 keeps Name and Coverage, version 15 and later the substrate and frit columns. Only
  // ID is common to both layouts.
  b.Row("FrittedGlass", {{"ID", "-1"}, {"Name", "'Old frit'"}, {"Coverage", "0.5"}, {"SubstrateID", "-1"},
                         {"FritSpecularID", "-1"}, {"FritDiffuseID", "-1"}, {"FritCoverage", "0"}});

  // Gases: the standard four with older coefficients, argon at the old standard pressure and
  // one gap of low pressure; version 46 also has a user gap in the range of the EN 673 gases.
  const std::string gasTable = v < 24 ? "Gas" : "Gap";
  const char* const gasNames[] = {"'Default'", "'Air'", "'Argon'", "'Krypton'", "'Xenon'", "'Low pressure'"};
  // Runs parallel to gasNames. The pressure below is chosen by this number and not by the
  // position: 2 gets 101300, 5 gets 10, and the other four get 101325.
  const int gasIds[] = {-1, 1, 2, 3, 4, 5};
  for (int i = 0; i < 6; ++i)
    b.Row(gasTable, {{"ID", std::to_string(gasIds[i])}, {"Status", "0"}, {"Timestamp", "0"}, {"Name", gasNames[i]},
                     {"nGasses", "0"}, {"MolecularWeight", "30"}, {"ConductivityA", "0.1"}, {"ConductivityB", "0"},
                     {"ConductivityC", "0"}, {"CpA", "1000"}, {"ViscosityA", "0.00001"},
                     {"Pressure", gasIds[i] == 2 ? "101300" : gasIds[i] == 5 ? "10" : "101325"},
                     {"SpecificHeatRatio", "1.4"}, {"PillarID", "0"}, {"Vacuum", "0"}, {"PillarTimestamp", "0"}});
  if (v == 46)
    b.Row(gasTable, {{"ID", "150"}, {"Status", "0"}, {"Timestamp", "0"}, {"Name", "'Mine'"}, {"nGasses", "0"},
                     {"Pressure", "101325"}, {"Vacuum", "0"}, {"PillarID", "0"}});
  // Exists below version 24 only and is then dropped without a successor in the table list.
  b.Row("gas2", {{"ID", "1"}, {"Name", "'scratch'"}});
  // Keff_PillarCell and Keff_NoPillar carry the same 0.03, so the value is there on both sides of
  // the rename at 37.
  for (const char* table : {"GasList", "GapList"})
    b.Row(table, {{"ParentID", "1"}, {"Index", "1"}, {"ID", "1"}, {"Thickness", "12"}, {"Keff", "0.03"},
                  {"Ventilated", "0"}, {"Vvent", "0"}, {"Tvent", "0"}, {"Keff_PillarCell", "0.03"},
                  {"Keff_NoPillar", "0.03"}});
  for (const char* table : {"GasMixtures", "GapMixtures"})
    b.Row(table, {{"ParentID", "1"}, {"Index", "1"}, {"GasID", "1"}, {"GapID", "1"}, {"Percentage", "1"}});
  // The choice between these two falls at version 27, so gasTable, which switches at 24, cannot be
  // used here.
  for (const char* table : {"GasProperties", "GapProperties"})
    b.Row(table, {{"ID", "1"}, {"Name", "'Air'"}, {"Type", "'Gas'"}, {"Conductivity", "0.024"}});
  b.Row("VacuumGapPillar", {{"ID", "-1"}, {"Name", "'Default'"}, {"Type", "0"}, {"Radius", "0.5"}, {"Spacing", "25.4"},
                            {"Timestamp", "0"}, {"Conductivity", "999"}});
  // A null conductivity beside the 999 of the default pillar. The difference shows from version
  // 40, where the column starts.
  b.Row("VacuumGapPillar", {{"ID", "2"}, {"Name", "'Steel'"}, {"Type", "0"}, {"Radius", "0.25"}, {"Spacing", "20"},
                            {"Timestamp", "0"}, {"Conductivity", "NULL"}});
  const char* const pillarShapes[] = {"Circular", "Elliptical", "Square", "Rectangle"};
  // IDs start at 1 and the array at 0, hence i - 1: ID 1 is Circular and ID 4 is Rectangle.
  for (int i = 1; i <= 4; ++i)
    b.Row("VacuumGapPillarGeometry",
          {{"ID", std::to_string(i)}, {"GeometryName", std::string("'") + pillarShapes[i - 1] + "'"}});

  b.Row("frame", {{"ID", "-1"}, {"Status", "0"}, {"Timestamp", "0"}, {"Name", "'Default'"}});
  // The only divider row has ID -1, so DividerQuery below, which asks for IDs above 0, returns
  // nothing.
  b.Row("divider", {{"ID", "-1"}, {"Status", "0"}, {"Timestamp", "0"}, {"Name", "'Default'"}});
  b.Row("EnvCond", {{"ID", "-1"}, {"Name", "'Default'"}, {"Status", "0"}, {"Timestamp", "0"}});
  // Indexed by the condition number less one. EnvCondQuery below reads Index 1 and 2 as the inside
  // and outside of the U-factor case and 3 and 4 as those of SHGC, so 5.5 and 2.8 are the two
  // outside speeds.
  const char* const airSpeeds[] = {"0", "5.5", "0", "2.8"};
  for (int i = 1; i <= 4; ++i)
    b.Row("Conditions", {{"ParentID", "1"}, {"Index", std::to_string(i)}, {"T", "20"}, {"AirSpeed", airSpeeds[i - 1]},
                         {"RadiationFlux", "500"}, {"Status", "0"}, {"Timestamp", "0"}});

  // Version 24 keys this table by GlzSysID and has no ID column. Row would drop the ID and insert
  // a null key, which Jet refuses, so the version test is needed even though Row skips missing
  // columns.
  if (v >= 25) b.Row("DeflectionInput", {{"ID", "-1"}, {"InputType", "0"}});
  // The text goes into InputType in version 24 and into Name from 25, where the column was
  // renamed.
  b.Row("DeflectionInputType", {{"ID", "1"}, {"InputType", "'Pressure/Temp'"}, {"Name", "'Pressure/Temp'"}});
  b.Row("DeflectionInputType", {{"ID", "2"}, {"InputType", "'Deflected Gap Width'"}, {"Name", "'Deflected Gap Width'"}});
  b.Row("DeflectionInputPressureTemp", {{"ID", "-1"}, {"TemperatureInitial", "25"}, {"PressureInitial", "101300"},
                                        {"PressureAtmospheric", "101325"}});
  b.Row("Material", {{"ID", "-1"}, {"MaterialName", "'Default'"}, {"YoungsModulusE", "0"}, {"PoissonsRatio", "0"}});

  // Shading layers: a venetian blind, two woven shades (one without spacing), a perforated
  // screen, a BSDF layer with its file and one whose file is gone, and a fritted layer.
  if (v >= 7) {
    // One value for HoleArea, in versions 7 to 54, and for PermeabilityFactor, which follows it
    // from 55.
    const std::string hole = "0.2";
    // Inserts one layer with the given type and material; the other values are the same for each
    // call. bsdf is an SQL literal, so either NULL or a path already in quotes, and it is dropped
    // below version 11.
    const auto layer = [&](const char* id, const char* type, const char* material, const char* bsdf) {
      b.Row("ShadingLayer", {{"ID", id}, {"Name", "'Layer'"}, {"Type", type}, {"ShadeMaterialID", material},
                             {"HoleArea", hole}, {"PermeabilityFactor", hole}, {"Status", "0"}, {"Timestamp", "0"},
                             {"BSDFPath", bsdf}, {"ConvectionFactor", "1"}, {"ProductName", "'Prod   '"},
                             {"Manufacturer", "'Maker  '"}, {"OpticalOpenness", "0"}});
    };
    layer("-1", "0", "1", "NULL");
    // The IDs tie the layers to the detail rows further down: 10 in VenetianBlinds, 11 and 12 in
    // WovenShades, 13 in PerforatedScreens. Change them together.
    layer("10", "0", "3", "NULL");
    layer("11", "3", "3", "NULL");
    layer("12", "3", "3", "NULL");
    layer("13", "6", "3", "NULL");
    // The temporary string lives until the call has returned, and the insert is finished by then,
    // so passing its c_str is sound.
    layer("14", "2", "4", ("'" + bsdfFile + "'").c_str());
    // Refers to shade material 5, while the rows below add only 3 and 4.
    layer("15", "4", "5", "NULL");
    layer("16", "2", "4", "'missing.xml'");
  } else {
    // The early layout has Kind in place of Type and no material, so it takes a row of its own.
    b.Row("ShadingLayer", {{"ID", "1"}, {"Name", "'old layer'"}, {"Kind", "1"}});
  }
  // The table starts at 7, so earlier versions skip both rows. Up to version 46 the transmittances
  // land in Tsol and, from 15, Tsol2; from 47 they land in Tsol1_d and Tsol2_d, with Tsol1_s left
  // null.
  for (const char* id : {"3", "4"}) {
    // Material 4 is the one used by the BSDF layers 14 and 16, and it gets another source and a
    // certification. The cast to std::string makes this a comparison of text.
    const bool bsdf = std::string(id) == "4";
    b.Row("ShadeMaterial", {{"ID", id}, {"Name", "'Material'"}, {"Source", bsdf ? "'Lab'" : "'Mill'"},
                            {"Thickness", "1"}, {"Tsol", "0.4"}, {"Tsol2", "0.41"}, {"Tsol1_d", "0.4"},
                            {"Tsol2_d", "0.41"}, {"Tsol1_s", "NULL"}, {"Status", "0"}, {"Timestamp", "0"},
                            {"Specularity", "1"}, {"MaterialID", "0"}, {"Version", "2"},
                            {"Certification", bsdf ? "'Cert'" : "NULL"}});
  }
  // Venetian blinds: flat slats (largest tilt 90) and a curved one whose largest tilt is 75
  // (a quarter-circle arc of radius 10 over a spacing of 10).
  const char* const blinds[][5] = {
      {"-1", "25.4", "25.4", "0", "0"},  {"10", "20", "20", "0", "0"},     {"20", "25.4", "20", "45", "0"},
      {"21", "25.4", "20", "30", "0"},   {"22", "25.4", "20", "89.7", "0"}, {"23", "14.142136", "10", "74.7", "10"},
      {"24", "14.142136", "10", "-74.6", "10"},
  };
  // Each row is ID, width, spacing, tilt, curvature. The width 14.142136 is the chord of a quarter
  // circle of radius 10, that is 10 times the square root of 2. Tilts 89.7, 74.7 and -74.6 stay
  // just inside the limits of 90 and 75. TiltChoice is stored only from version 56.
  for (const auto& r : blinds)
    b.Row("VenetianBlinds", {{"ID", r[0]}, {"SlatWidth", r[1]}, {"SlatSpacing", r[2]}, {"SlatTilt", r[3]},
                             {"SlatCurvature", r[4]}, {"nSegments", "5"}, {"Tir", "0"}, {"E1", "0.9"}, {"E2", "0.9"},
                             {"TiltChoice", "'KEEP'"}});
  b.Row("WovenShades", {{"ID", "-1"}, {"ThreadDiameter", "3"}, {"ThreadSpacing", "3"}, {"ShadeThickness", "1"}});
  b.Row("WovenShades", {{"ID", "11"}, {"ThreadDiameter", "1"}, {"ThreadSpacing", "4"}, {"ShadeThickness", "1"}});
  // The missing spacing is stored as 0 and not as NULL, so a ratio taken over it would divide by
  // zero.
  b.Row("WovenShades", {{"ID", "12"}, {"ThreadDiameter", "1"}, {"ThreadSpacing", "0"}, {"ShadeThickness", "1"}});
  b.Row("PerforatedScreens", {{"ID", "-1"}, {"DimX", "1"}, {"DimY", "1"}, {"SpacingX", "1"}, {"SpacingY", "1"},
                              {"Type", "0"}, {"Tir", "0"}, {"E1", "0"}, {"E2", "0"}});
  // DimX and DimY differ, so swapping the two would change the stored row.
  b.Row("PerforatedScreens", {{"ID", "13"}, {"DimX", "2"}, {"DimY", "7"}, {"SpacingX", "10"}, {"SpacingY", "10"},
                              {"Type", "1"}, {"Tir", "0"}, {"E1", "0"}, {"E2", "0"}});
  const char* const holeShapes[] = {"Circular", "Square", "Rectangle"};
  // Same numbering as the pillar shapes: ID 1 is Circular, ID 3 is Rectangle.
  for (int i = 1; i <= 3; ++i)
    b.Row("PerforationGeometry",
          {{"ID", std::to_string(i)}, {"GeometryName", std::string("'") + holeShapes[i - 1] + "'"}});
  b.Row("LumivexRunInfo", {{"ParentID", "1"}, {"Index", "1"}, {"Status", "0"}, {"View", "'Front'"}});

  // Saved queries: the gas list query of the version, the list queries the upgrade leaves alone,
  // and an outdated form of one of the queries every open rewrites.
  if (v < 24) b.Query("GasQuery", kGasQuery);
  else if (v < 27) b.Query("GapQuery", kGapQuery24);
  else b.Query("GapQuery", kGapQuery);
  // Conditions is joined four times, once per Index value, to put the four conditions of an
  // environment on one line. Index is a reserved word in Jet SQL and needs its brackets. The only
  // EnvCond row here has ID -1, which the WHERE clause leaves out.
  b.Query("EnvCondQuery",
          "SELECT EnvCond.ID, EnvCond.Name, UI.T AS [U-factor~Tin], UO.T AS [U-factor~Tout], SI.T AS [SHGC~Tin], "
          "SO.T AS [SHGC~Tout], SO.RadiationFlux AS [Solar~Radiation], EnvCond.Timestamp, EnvCond.Status "
          "FROM (((EnvCond LEFT JOIN Conditions AS UI ON (EnvCond.ID = UI.ParentID AND UI.[Index] = 1)) "
          "LEFT JOIN Conditions AS UO ON (EnvCond.ID = UO.ParentID AND UO.[Index] = 2)) "
          "LEFT JOIN Conditions AS SI ON (EnvCond.ID = SI.ParentID AND SI.[Index] = 3)) "
          "LEFT JOIN Conditions AS SO ON (EnvCond.ID = SO.ParentID AND SO.[Index] = 4) "
          "WHERE EnvCond.ID > 0 ORDER BY EnvCond.ID;");
  b.Query("DividerQuery",
          "SELECT divider.ID, divider.Name AS Name, divider.Source, divider.Type, divider.Uval AS [Divider~Uvalue], "
          "divider.U_edge AS [Edge~Uvalue], divider.EdgeCorrelation AS [Edge~Correlation], "
          "divider.Igthick AS [Glazing~Thickness], divider.Pfd, divider.Abs, divider.Color, divider.Timestamp, "
          "divider.Status FROM divider WHERE divider.ID>0;");
  // Wintypes has neither Timestamp nor Status, so the query supplies both as the constant 0.
  b.Query("WindowTypeQuery",
          "SELECT Wintypes.ID, Wintypes.Type, Wintypes.SizeID, Wintypes.Width, Wintypes.Height, Wintypes.LayoutID, "
          "Wintypes.Active, Wintypes.Reserved1, 0 AS [Timestamp], 0 AS Status FROM Wintypes WHERE Wintypes.ID>0 "
          "ORDER BY Wintypes.ID;");
  b.Query("WindowQuery", "SELECT * FROM window;");
}

}  // namespace

// Creates the file and fills it for the given version. Tables are laid out for 59 at most. Asking
// for 61 gives the layout and rows of 59 with DBVersion set to 61, which looks like a file from a
// later program.
void BuildOldDatabase(const std::filesystem::path& file, int version, const std::string& bsdfFile) {
  fenrik::dao::DaoDatabase db;
  db.Create(file.string());
  // Tables and rows are written inside one transaction, which an error before CommitTrans leaves
  // uncommitted.
  db.BeginTrans();
  // The empty braces start the column map with no tables; Create fills it and AddRows depends on
  // it.
  Builder b{db, std::min(version, 59), {}};
  b.Create();
  AddRows(b, bsdfFile);
  // Runs after AddRows, which has inserted the DBInfo row with 59. No WHERE clause is needed, as
  // that row is the only one.
  if (version > 59) db.Execute("UPDATE DBInfo SET DBVersion = " + std::to_string(version), fenrik::dao::dbFailOnError);
  db.CommitTrans();
  db.Close();
}

// Adds count glazing systems to a file that BuildOldDatabase made for the same version. The
// version is taken from the argument and not read from the file. A count of 0 adds nothing. A
// second call on the same file would start again at ID 1000 and collide with the primary key.
void AddGlazingSystems(const std::filesystem::path& file, int version, int count) {
  // The statements below name fixed columns. Altitude and Azimuth start at 20, and from 34 the
  // keys include ChromicsIndex, which is not given here. The test comes before the file is opened.
  if (version < 20 || version >= 34) throw std::invalid_argument("glazing systems are added to versions 20 to 33");
  fenrik::dao::DaoDatabase db;
  db.Open(file.string());
  // Stays in force until the function returns, so it spans the whole transaction including the
  // commit. Each system writes 17 rows: 1 system, 3 layers, 2 gaps, 10 angles and 1 list entry.
  // With 1000 systems that makes 17000 rows in one transaction.
  const fenrik::dao::LockLimitForRun allSystems;
  db.BeginTrans();
  for (int i = 0; i < count; ++i) {
    // Numbering from 1000 keeps clear of the IDs -1 and 1 that AddRows uses.
    const std::string id = std::to_string(1000 + i);
    db.Execute("INSERT INTO GlzSys (ID, Name, NLayers, Tilt, Height, Width) VALUES (" + id + ", 'System " + id +
                   "', 3, 90, 1000, 1000)",
               fenrik::dao::dbFailOnError);
    // NLayers is 3 above, so three layers follow, all of glass 1, which AddRows has inserted. SQL
    // is written out directly because the column map of a Builder exists only while a database is
    // being built.
    for (int k = 1; k <= 3; ++k)
      db.Execute("INSERT INTO GlassList (ParentID, [Index], ID, Flip, AbsSol, ShadeFlag) VALUES (" + id + ", " +
                     std::to_string(k) + ", 1, 0, 0.1, 0)",
                 fenrik::dao::dbFailOnError);
    // The same rename at 24 as in the table list. Three layers enclose two gaps, hence the two
    // rows.
    const std::string gapTable = version < 24 ? "GasList" : "GapList";
    for (int k = 1; k <= 2; ++k)
      db.Execute("INSERT INTO " + gapTable + " (ParentID, [Index], ID, Thickness, Keff) VALUES (" + id + ", " +
                     std::to_string(k) + ", 1, 12, 0.03)",
                 fenrik::dao::dbFailOnError);
    // Altitudes run from 9 to 90 in steps of 9 and are stored as text, since the column is a text
    // column in these versions.
    for (int a = 1; a <= 10; ++a)
      db.Execute("INSERT INTO GlzsysAngularData (ParentID, AngleIndex, Tsol, Altitude, Azimuth, SHGC) VALUES (" + id +
                     ", " + std::to_string(a) + ", 0.5, '" + std::to_string(a * 9) + "', '0', 0.6)",
                 fenrik::dao::dbFailOnError);
    // The list entry uses the same number for ParentID and GlzSysID. No Window row is added for
    // it.
    db.Execute("INSERT INTO GlzSysList (ParentID, [Index], GlzSysID, RHG) VALUES (" + id + ", 1, " + id + ", 0)",
               fenrik::dao::dbFailOnError);
  }
  db.CommitTrans();
  db.Close();
}

}  // namespace upgradefixture
