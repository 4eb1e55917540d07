// Definitions of the version-59 library database. Column lists and their order follow the
// table classes that bind them and the order in which older databases gained their columns,
// so that a database created here and one brought up to 59 by the upgrade have the same shape.
#include "database/SchemaV59.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoTableDef.h"
#include "platform/dao/JetSqlTranslator.h"

namespace fenrik::database {

namespace {

// Compares two names without regard to letter case, in the way Jet itself treats table and column
// names. FindSchemaTable uses it for the name a caller passes in, and MissingOfSchemaV59 uses it
// for column names read back from a database. So "GLASS" equals "Glass", while "Gap" and "GapList"
// differ. Two empty names are equal.
bool EqualNoCase(std::string_view a, std::string_view b) {
    // The lengths must be compared first. This form of std::equal takes no end for the second
    // range and reads as many characters from b as a has, so with a = "GapList" and b = "Gap" it
    // would run past the end of b. The && stops at 3 against 7 and the characters are not touched.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char is required by std::tolower, whose argument must be EOF
               // or fit in an unsigned char. Where char is signed, a byte above 127 would arrive
               // as a negative number and the behaviour would be undefined. Folding works one byte
               // at a time, which is enough for the ASCII names in this schema but does not fold
               // multi-byte characters.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Each entry holds a table name, the Jet statement that creates the table, and the columns of its
// primary key. The third member repeats the PRIMARY KEY clause in the same order, and is empty for
// a table whose statement has no such clause, for example SpectralData or FrameList. The two are
// written separately, so a change to a key has to be made in both places. FindSchemaTable,
// TablesOfVersion and MissingOfSchemaV59 all read this list.
const std::vector<SchemaTable>& SchemaV59Tables() {
    // The list is a function-local static, so it is built on the first call and not during program
    // start-up. That lets other static initialisers call this function without depending on the
    // order in which source files are initialised. The language also makes concurrent first calls
    // wait until the one construction is done.
    static const std::vector<SchemaTable> tables = {
    {"DBInfo",
     "CREATE TABLE [DBInfo] ([DBVersion] long, [Comments] text(255));",
     {}},
    {"Window",
     "CREATE TABLE [Window] ([ID] long, [ChromicsIndex] short, [Certification] text(50), [Status] long, [Timestamp] long, [Name] text(255), [WintypeID] short, [Tilt] single, [PictureRef] long, [Scratch] byte, [SpacerDepth] single, [Sizeid] long, [Width] single, [Height] single, [ProjectedArea] single, [NVisionAreas] short, [EnvConditions] long, [EnvTimestamp] long, [Constraints] short, [UvalWinter] single, [UvalSummer] single, [Tvis] single, [SHGC] single, [CI] single, [InfiltrationRate] single, [AnnualEnergyRating] single, [Description] text(255), [Manufacturer] text(50), [SHGC0] single, [SHGC1] single, PRIMARY KEY([ID], [ChromicsIndex]));",
     {"ID", "ChromicsIndex"}},
    {"WindowDeflectionResults",
     "CREATE TABLE [WindowDeflectionResults] ([ID] long, [Certification] text(50), [Status] long, [Timestamp] long, [Name] text(255), [WintypeID] short, [Tilt] single, [PictureRef] long, [Scratch] byte, [SpacerDepth] single, [Sizeid] long, [Width] single, [Height] single, [ProjectedArea] single, [NVisionAreas] short, [EnvConditions] long, [EnvTimestamp] long, [Constraints] short, [UvalWinter] single, [UvalSummer] single, [Tvis] single, [SHGC] single, [CI] single, [InfiltrationRate] single, [AnnualEnergyRating] single, [Description] text(255), [Manufacturer] text(50), [SHGC0] single, [SHGC1] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"Wintypes",
     "CREATE TABLE [Wintypes] ([ID] long, [Type] text(255), [SizeID] long, [Width] single, [Height] single, [LayoutID] long, [Active] bit, [Reserved1] long, [Reserved2] long, PRIMARY KEY([ID]));",
     {"ID"}},
    {"GlzSys",
     "CREATE TABLE [GlzSys] ([ID] long, [ChromicsIndex] short, [Name] text(255), [NLayers] short, [EnvConditions] long, [EnvTimestamp] long, [Tilt] single, [Keff] single, [Thickness] single, [HoutWinter] single, [HoutSummer] single, [HinWinter] single, [HinSummer] single, [HCinWinter] single, [HRinWinter] single, [HCinSummer] single, [HRinSummer] single, [HCoutWinter] single, [HRoutWinter] single, [HCoutSummer] single, [HRoutSummer] single, [ToutWinter] single, [ToutSummer] single, [TinWinter] single, [TinSummer] single, [SolarWinter] single, [SolarSummer] single, [UvalCenterWinter] single, [UvalCenterSummer] single, [SCWinter] single, [SCSummer] single, [SHGC] single, [RHInsideWinter] single, [RHInsideSummer] single, [RHOutsideWinter] single, [RHOutsideSummer] single, [RelHeatGain] single, [Tsol] single, [Routsol] single, [Rinsol] single, [Tvis] single, [Rinvis] single, [Routvis] single, [Tuv] single, [Tir] single, [Emishout] single, [Emishin] single, [Wldom1] single, [Wldom2] single, [Purity1] single, [Purity2] single, [Chrom1] single, [Chrom2] single, [Chrom3] single, [Chrom4] single, [Cielab1] single, [Cielab2] single, [Cielab3] single, [Cielab4] single, [Cielab5] single, [Cielab6] single, [Comment] text(255), [Color] long, [Manufacturer] text(50), [Certification] text(50), [Status] long, [Timestamp] long, [Tdw-K] single, [Tdw-ISO] single, [Height] single, [Width] single, [BSDFPath] text(255), [ModelOptions] short, PRIMARY KEY([ID], [ChromicsIndex]));",
     {"ID", "ChromicsIndex"}},
    {"GlzSysDeflectionResults",
     "CREATE TABLE [GlzSysDeflectionResults] ([ID] long, [Name] text(255), [NLayers] short, [EnvConditions] long, [EnvTimestamp] long, [Tilt] single, [Keff] single, [Thickness] single, [HoutWinter] single, [HoutSummer] single, [HinWinter] single, [HinSummer] single, [HCinWinter] single, [HRinWinter] single, [HCinSummer] single, [HRinSummer] single, [HCoutWinter] single, [HRoutWinter] single, [HCoutSummer] single, [HRoutSummer] single, [ToutWinter] single, [ToutSummer] single, [TinWinter] single, [TinSummer] single, [SolarWinter] single, [SolarSummer] single, [UvalCenterWinter] single, [UvalCenterSummer] single, [SCWinter] single, [SCSummer] single, [SHGC] single, [RHInsideWinter] single, [RHInsideSummer] single, [RHOutsideWinter] single, [RHOutsideSummer] single, [RelHeatGain] single, [Tsol] single, [Routsol] single, [Rinsol] single, [Tvis] single, [Rinvis] single, [Routvis] single, [Tuv] single, [Tir] single, [Emishout] single, [Emishin] single, [Wldom1] single, [Wldom2] single, [Purity1] single, [Purity2] single, [Chrom1] single, [Chrom2] single, [Chrom3] single, [Chrom4] single, [Cielab1] single, [Cielab2] single, [Cielab3] single, [Cielab4] single, [Cielab5] single, [Cielab6] single, [Comment] text(255), [Color] long, [Manufacturer] text(50), [Certification] text(50), [Status] long, [Timestamp] long, [Tdw-K] single, [Tdw-ISO] single, [Height] single, [Width] single, [BSDFPath] text(255), PRIMARY KEY([ID]));",
     {"ID"}},
    {"GlzSysList",
     "CREATE TABLE [GlzSysList] ([ParentID] long, [Index] Integer, [ChromicsIndex] short, [GlzSysID] long, [GlzSysTimestamp] long, [Width] single, [Height] single, [Visionarea] single, [GlassArea] single, [EdgeArea] single, [Uvalue] single, [SHGC] single, [SC] single, [Tvis] single, [RHG] single, PRIMARY KEY([ParentID], [Index], [ChromicsIndex]));",
     {"ParentID", "Index", "ChromicsIndex"}},
    {"GlassList",
     "CREATE TABLE [GlassList] ([ParentID] long, [Index] Integer, [ChromicsIndex] short, [ID] long, [Flip] short, [GlassTimestamp] long, [AbsSol] single, [T1Uval] single, [T2Uval] single, [T1SHGC] single, [T2SHGC] single, [ShadeFlag] short, [Keff] single, PRIMARY KEY([ParentID], [Index], [ChromicsIndex]));",
     {"ParentID", "Index", "ChromicsIndex"}},
    {"GlassListDeflectionResults",
     "CREATE TABLE [GlassListDeflectionResults] ([ParentID] long, [Index] Integer, [ID] long, [Flip] short, [GlassTimestamp] long, [AbsSol] single, [T1Uval] single, [T2Uval] single, [T1SHGC] single, [T2SHGC] single, [ShadeFlag] short, [Keff] single, PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    {"ShadeList",
     "CREATE TABLE [ShadeList] ([ParentID] long, [Index] Integer, [ID] long, [Flip] short, [ShadeTimestamp] long, [At] single, [Ab] single, [Ar] single, [Al] single, [ShadeMaterialTimestamp] long, [ShadeGapKeff] single, [ShadeEmisRatio] single, [ShadeHcRatio] single, [HcWithoutShade] single, PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    {"GlassListAngularData",
     "CREATE TABLE [GlassListAngularData] ([ParentID] long, [Index] Integer, [ChromicsIndex] short, [AngleIndex] short, [Abs] single, [Altitude] text(50), [Azimuth] text(50), PRIMARY KEY([ParentID], [Index], [ChromicsIndex], [AngleIndex]));",
     {"ParentID", "Index", "ChromicsIndex", "AngleIndex"}},
    {"GlzSysAngularData",
     "CREATE TABLE [GlzSysAngularData] ([ParentID] long, [ChromicsIndex] short, [AngleIndex] short, [Tsol] single, [Rfsol] single, [Rbsol] single, [Tvis] single, [Rfvis] single, [Rbvis] single, [Altitude] text(50), [Azimuth] text(50), [SHGC] single, PRIMARY KEY([ParentID], [ChromicsIndex], [AngleIndex]));",
     {"ParentID", "ChromicsIndex", "AngleIndex"}},
    {"GlazingSystemScratch",
     "CREATE TABLE [GlazingSystemScratch] ([ID] long, [Name] text(255), [Thickness] single, [Tsol] single, [Rsol1] single, [Rsol2] single, [Tvis] single, [Rvis1] single, [Rvis2] single, [Tir] single, [emis1] single, [emis2] single, [Conductivity] single, [Comment] text(255), [Status] long, [Timestamp] long, [SpectralData] long, [AngularFunction] long, [GasFlag] long, [Layer] short, [tag] text(255), [Mode] text(255), [Flip] short);",
     {}},
    {"Glass",
     "CREATE TABLE [Glass] ([ID] long, [Status] long, [Timestamp] long, [Name] text(255), [ProductName] text(255), [SpectralData] long, [AngularFunction] long, [Thickness] single, [Tsol] single, [Rsol1] single, [Rsol2] single, [Tvis] single, [Rvis1] single, [Rvis2] single, [Tir] single, [emis1] single, [emis2] single, [Conductivity] single, [Comment] text(255), [Color] long, [Manufacturer] text(255), [Source] text(255), [Certification] text(255), [Specularity] long, [Tvis2] single, [Tsol2] single, [MaterialID] long, PRIMARY KEY([ID]));",
     {"ID"}},
    {"GlazingProperties",
     "CREATE TABLE [GlazingProperties] ([GlazingID] counter, [FileName] text(255), [ProductName] text(255), [NFRC_ID] long, [Thickness] single, [Conductivity] single, [Appearance] text(255), [Manufacturer] text(255), [Coating_Name] text(255), [Coated_Side] text(255), [Film_Filename] text(255), [Substrate_FileName] text(255), [MaterialName] text(255), [Acceptance] text(255), [TIR] single, [ef] single, [Source_ef] text(255), [eb] single, [Source_eb] text(255), [DataSource] text(255), [Time_Created] Date, [Database_Version] text(255), [Time_LastEdited] Date, [Precalc_StandardName] text(255), [Precalc_Time] Date, [Precalc_Tsol] single, [Precalc_Rfsol] double, [Precalc_Tvis] single, [Precalc_Rfvis] single, [Precalc_Rbvis] single, [Precalc_TCIEX] single, [Precalc_TCIEY] single, [Precalc_TCIEZ] single, [Precalc_RfCIEX] single, [Precalc_RfCIEY] single, [Precalc_RfCIEZ] single, [Precalc_Tdw] single, [Precalc_Tuv] single, [Precalc_TSPF] single, [Checksum_Date] Date, [KORV_Checksum] long, [Precalc_Rbsol] single, [GlazingTypeID] long, PRIMARY KEY([GlazingID]));",
     {"GlazingID"}},
    {"SpectralData",
     "CREATE TABLE [SpectralData] ([GlazingID] long, [WavelengthIndex] long, [AngleIndex] long, [Wavelength] single, [Angle] single, [T] single, [Rf] single, [Rb] single, [Tb] single);",
     {}},
    {"Chromogenics",
     "CREATE TABLE [Chromogenics] ([ParentID] long, [Index] Integer, [GlzID] long, [PropertyValue] single, [PropertyType] text(50), PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    {"GlazingTypes",
     "CREATE TABLE [GlazingTypes] ([ID] long, [Type] text(50), PRIMARY KEY([ID]));",
     {"ID"}},
    {"FrittedGlass",
     "CREATE TABLE [FrittedGlass] ([ID] long, [SubstrateID] long, [FritSpecularID] long, [FritDiffuseID] long, [FritCoverage] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"Gap",
     "CREATE TABLE [Gap] ([ID] long, [Status] long, [Timestamp] long, [Name] text(255), [nGasses] short, [MolecularWeight] single, [ConductivityA] single, [ConductivityB] single, [ConductivityC] single, [CpA] single, [CpB] single, [CpC] single, [ViscosityA] single, [ViscosityB] single, [ViscosityC] single, [Comment] text(255), [Certification] text(255), [Pressure] single, [SpecificHeatRatio] single, [PillarID] long, [Vacuum] bit, [PillarTimestamp] long, PRIMARY KEY([ID]));",
     {"ID"}},
    {"GapList",
     "CREATE TABLE [GapList] ([ParentID] long, [Index] Integer, [ID] long, [GasTimestamp] long, [Thickness] single, [Keff] single, [Ventilated] short, [Vvent] single, [Tvent] single, [Keff_NoPillar] single, PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    {"GapMixtures",
     "CREATE TABLE [GapMixtures] ([ParentID] long, [Index] Integer, [GapID] long, [Percentage] single, PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    {"GapProperties",
     "CREATE TABLE [GapProperties] ([ID] long, [Name] text(255), [Type] text(255), [Conductivity] single, [Viscosity] single, [Cp] single, [Density] single, [Prandtl] single, [Conductance] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"VacuumGapPillar",
     "CREATE TABLE [VacuumGapPillar] ([ID] long, [Name] text(255), [Type] long, [Radius] single, [Spacing] single, [Manufacturer] text(255), [Comment] text(255), [Timestamp] long, [Conductivity] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"VacuumGapPillarGeometry",
     "CREATE TABLE [VacuumGapPillarGeometry] ([ID] long, [GeometryName] text(50), PRIMARY KEY([ID]));",
     {"ID"}},
    {"frame",
     "CREATE TABLE [frame] ([ID] long, [Status] long, [Timestamp] long, [Name] text(255), [Uval] single, [U_edge] single, [EdgeCorrelation] short, [Pfd] single, [WettedLength] single, [Ucenter] single, [Igthick] single, [Abs] single, [Info] text(255), [Filename] text(255), [Comment] text(255), [Certification] text(255), [TemperatureProfile] longbinary, [Color] long, [Source] short, [Type] short, PRIMARY KEY([ID]));",
     {"ID"}},
    {"FrameEdge",
     "CREATE TABLE [FrameEdge] ([ID] long, [Status] long, [Timestamp] long, [Name] text(255), [Coefficient1] single, [Coefficient2] single, [Coefficient3] single, [Coefficient4] single, [Coefficient5] single);",
     {}},
    {"FrameList",
     "CREATE TABLE [FrameList] ([ParentID] long, [Index] long, [FrameID] long, [Width] single, [FrameTimestamp] long, [Area] single, [EdgeArea] single, [Uvalue] single, [EdgeUvalue] single);",
     {}},
    {"divider",
     "CREATE TABLE [divider] ([ID] long, [Status] long, [Timestamp] long, [Name] text(255), [Uval] single, [U_edge] single, [EdgeCorrelation] short, [Pfd] single, [WettedLength] single, [Ucenter] single, [Igthick] single, [Abs] single, [Info] text(255), [Filename] text(255), [Comment] text(255), [Certification] text(255), [TemperatureProfile] longbinary, [Color] long, [Source] short, [Type] short, PRIMARY KEY([ID]));",
     {"ID"}},
    {"DividerEdge",
     "CREATE TABLE [DividerEdge] ([ID] long, [EdgeCorrelation] long, [Status] long, [Timestamp] long, [Name] text(255), [Type] short, [GapMin] single, [GapMax] single, [Coefficient1] single, [Coefficient2] single, [Coefficient3] single, [Coefficient4] single, [Coefficient5] single, [Coefficient6] single, [Coefficient7] single, [Coefficient8] single, [Coefficient9] single);",
     {}},
    {"DividerList",
     "CREATE TABLE [DividerList] ([ParentID] long, [DividerID] long, [Width] single, [NHorizontal] short, [NVertical] short, [DividerTimestamp] long, [Index] long, [Area] single, [EdgeArea] single, [Uvalue] single, [EdgeUvalue] single);",
     {}},
    {"FrameKaldeResults",
     "CREATE TABLE [FrameKaldeResults] ([ID] long, [FrameCR1] single, [FrameCR2] single, [FrameCR3] single, [EdgeCR1] single, [EdgeCR2] single, [EdgeCR3] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"DividerKaldeResults",
     "CREATE TABLE [DividerKaldeResults] ([ID] long, [FrameCR1] single, [FrameCR2] single, [FrameCR3] single, [EdgeCR1] single, [EdgeCR2] single, [EdgeCR3] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"EnvCond",
     "CREATE TABLE [EnvCond] ([ID] long, [Name] text(255), [Status] long, [Timestamp] long, [SHGCInside] long, [SHGCOutside] long, [UvalInside] long, [UvalOutside] long, PRIMARY KEY([ID]));",
     {"ID"}},
    {"Conditions",
     "CREATE TABLE [Conditions] ([ParentID] long, [Index] Integer, [T] single, [AirSpeed] single, [AirDirection] short, [RadiationFlux] single, [Trad] single, [Erad] single, [hc] single, [hr] single, [ConvectionModel] long, [RadiationModel] long, [C1] single, [C2] single, [C3] single, [C4] single, [C5] single, [C6] single, [C7] single, [C8] single, [Status] long, [Timestamp] long, PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    {"DeflectionInput",
     "CREATE TABLE [DeflectionInput] ([ID] long, [InputType] short, PRIMARY KEY([ID]));",
     {"ID"}},
    {"DeflectionInputType",
     "CREATE TABLE [DeflectionInputType] ([ID] long, [Name] text(255), PRIMARY KEY([ID]));",
     {"ID"}},
    {"DeflectionInputPressureTemp",
     "CREATE TABLE [DeflectionInputPressureTemp] ([ID] long, [TemperatureInitial] single, [PressureInitial] single, [PressureAtmospheric] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"DeflectionInputMeasuredDeflection",
     "CREATE TABLE [DeflectionInputMeasuredDeflection] ([ParentID] long, [Index] long, [MeasuredDeflection] single, PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    {"DeflectionLayerResults",
     "CREATE TABLE [DeflectionLayerResults] ([ParentID] long, [Index] long, [Deflection] single, [SHGCDeflection] single, PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    {"DeflectionGapResults",
     "CREATE TABLE [DeflectionGapResults] ([ParentID] long, [Index] long, [GapWidth] single, [SHGCGapWidth] single, PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    {"Material",
     "CREATE TABLE [Material] ([ID] long, [MaterialName] text(255), [YoungsModulusE] single, [PoissonsRatio] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"HoneyCombCellular",
     "CREATE TABLE [HoneyCombCellular] ([ID] long, [CellHeight] single, [CellWidth] single, [CellGeometryType] long, PRIMARY KEY([ID]));",
     {"ID"}},
    {"HoneyCombCellularGeometry",
     "CREATE TABLE [HoneyCombCellularGeometry] ([ID] long, [Geometry] text(255), PRIMARY KEY([ID]));",
     {"ID"}},
    {"ShadingLayer",
     "CREATE TABLE [ShadingLayer] ([ID] long, [Name] text(255), [Type] long, [ShadeMaterialID] long, [PermeabilityFactor] single, [Comment] text(255), [Status] long, [Timestamp] long, [BSDFPath] text(255), [ConvectionFactor] single, [ProductName] text(255), [Manufacturer] text(255), [Source] text(50), [Version] single, [Certification] text(50), [OpticalOpenness] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"ShadeMaterial",
     "CREATE TABLE [ShadeMaterial] ([ID] long, [Name] text(255), [Source] text(50), [SpectralData] long, [AngularFunction] long, [Thickness] single, [Tsol1_d] single, [Tsol2_d] single, [Rsol1_d] single, [Rsol2_d] single, [Tvis1_d] single, [Tvis2_d] single, [Rvis1_d] single, [Rvis2_d] single, [Tsol1_s] single, [Tsol2_s] single, [Rsol1_s] single, [Rsol2_s] single, [Tvis1_s] single, [Tvis2_s] single, [Rvis1_s] single, [Rvis2_s] single, [Tir] single, [emis1] single, [emis2] single, [Conductivity] single, [Comment] Memo, [Manufacturer] text(255), [ProductName] text(255), [Color] long, [Certification] text(50), [Status] long, [Timestamp] long, [Specularity] long, [MaterialID] long, [Version] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"VenetianBlinds",
     "CREATE TABLE [VenetianBlinds] ([ID] long, [SlatWidth] single, [SlatSpacing] single, [SlatTilt] single, [SlatCurvature] single, [nSegments] long, [Tir] single, [E1] single, [E2] single, [TiltChoice] text(255), PRIMARY KEY([ID]));",
     {"ID"}},
    {"WovenShades",
     "CREATE TABLE [WovenShades] ([ID] long, [ThreadDiameter] single, [ThreadSpacing] single, [ShadeThickness] single, [Tir] single, [E1] single, [E2] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"PerforatedScreens",
     "CREATE TABLE [PerforatedScreens] ([ID] long, [DimX] single, [DimY] single, [SpacingX] single, [SpacingY] single, [Type] long, [Tir] single, [E1] single, [E2] single, PRIMARY KEY([ID]));",
     {"ID"}},
    {"PerforationGeometry",
     "CREATE TABLE [PerforationGeometry] ([ID] long, [GeometryName] text(50), PRIMARY KEY([ID]));",
     {"ID"}},
    {"LumivexRunInfo",
     "CREATE TABLE [LumivexRunInfo] ([ParentID] long, [Index] Integer, [Status] long, [GlzSysTimestamp] long, [RunTimestamp] long, [SkyType] text(50), [CalcDetail] text(50), [SolarBasis] text(50), [RoomGeometry] text(50), [View] text(50), [SolarAltitude] single, [SolarAzimuth] single, [Month] short, [Day] short, [Hour] single, [Latitude] single, [Longitude] single, [BSDFPath] text(255), [LumivexImagePath] text(255), [Comment] text(255), PRIMARY KEY([ParentID], [Index]));",
     {"ParentID", "Index"}},
    };
    // The three tables GlzSysDeflectionResults, WindowDeflectionResults and
    // GlassListDeflectionResults mirror GlzSys, Window and GlassList but have no ChromicsIndex
    // column. Their keys are shorter for that reason: GlzSys can hold several rows for one ID, one
    // for each ChromicsIndex, while its deflection table holds a single row for that ID. Columns
    // such as [Index] and [Tdw-K] have to keep their brackets, the first because it is a reserved
    // word in Jet SQL and the second because of the hyphen.
    return tables;
}

// Looks a table up by name, ignoring case, and returns null when the version-59 schema has no such
// table, so a caller has to test the result before using it. The pointer refers to an element of
// the static list in SchemaV59Tables. The caller does not own it and must not delete it, and it
// stays valid for as long as that list does, up to the end of the program.
const SchemaTable* FindSchemaTable(std::string_view name) {
    // The loop variable has to be a reference. With a copy, &t would be the address of a local
    // object that is gone once the function returns. A plain scan from the front is used, so the
    // first match would win if two names differed just in case; the list holds no such pair.
    for (const SchemaTable& t : SchemaV59Tables())
        if (EqualNoCase(t.name, name)) return &t;
    // This is reached for a name from an older version too. "Gas", for instance, is a table of the
    // versions before 24 and appears in OlderTables, but it is not part of version 59, so a lookup
    // of it ends here.
    return nullptr;
}

// Default records (ID -1) refer to record 1 of another library where they need a reference,
// as the find-or-add of child rows does; text columns without a value are Null.
const std::vector<SchemaRow>& SchemaV59Rows() {
    // Each entry pairs a table name with one INSERT statement that adds one row. A table may occur
    // several times, as FrameList does for its four rows with Index 1 to 4. The statements name
    // their columns, so they do not depend on the column order in CREATE TABLE, but each value
    // must stand at the same position as its column name. The 59 in the DBInfo row is plain text
    // inside the SQL and does not follow kSchemaVersion, so a new schema version has to change it
    // by hand.
    static const std::vector<SchemaRow> rows = {
    {"DBInfo",
     "INSERT INTO [DBInfo] ([DBVersion], [Comments]) VALUES (59, NULL);"},
    {"Window",
     "INSERT INTO [Window] ([ID], [ChromicsIndex], [Certification], [Status], [Timestamp], [Name], [WintypeID], [Tilt], [PictureRef], [Scratch], [SpacerDepth], [Sizeid], [Width], [Height], [ProjectedArea], [NVisionAreas], [EnvConditions], [EnvTimestamp], [Constraints], [UvalWinter], [UvalSummer], [Tvis], [SHGC], [CI], [InfiltrationRate], [AnnualEnergyRating], [Description], [Manufacturer], [SHGC0], [SHGC1]) VALUES (-1, 0, NULL, 0, 0, 'Default', 102, 90, 0, 0, 0, 0, 1200, 1500, 1.8, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0);"},
    {"WindowDeflectionResults",
     "INSERT INTO [WindowDeflectionResults] ([ID], [Certification], [Status], [Timestamp], [Name], [WintypeID], [Tilt], [PictureRef], [Scratch], [SpacerDepth], [Sizeid], [Width], [Height], [ProjectedArea], [NVisionAreas], [EnvConditions], [EnvTimestamp], [Constraints], [UvalWinter], [UvalSummer], [Tvis], [SHGC], [CI], [InfiltrationRate], [AnnualEnergyRating], [Description], [Manufacturer], [SHGC0], [SHGC1]) VALUES (-1, NULL, 0, 0, 'Default', 102, 90, 0, 0, 0, 0, 1200, 1500, 1.8, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, 0, 0);"},
    {"GlzSys",
     "INSERT INTO [GlzSys] ([ID], [ChromicsIndex], [Name], [NLayers], [EnvConditions], [EnvTimestamp], [Tilt], [Keff], [Thickness], [HoutWinter], [HoutSummer], [HinWinter], [HinSummer], [HCinWinter], [HRinWinter], [HCinSummer], [HRinSummer], [HCoutWinter], [HRoutWinter], [HCoutSummer], [HRoutSummer], [ToutWinter], [ToutSummer], [TinWinter], [TinSummer], [SolarWinter], [SolarSummer], [UvalCenterWinter], [UvalCenterSummer], [SCWinter], [SCSummer], [SHGC], [RHInsideWinter], [RHInsideSummer], [RHOutsideWinter], [RHOutsideSummer], [RelHeatGain], [Tsol], [Routsol], [Rinsol], [Tvis], [Rinvis], [Routvis], [Tuv], [Tir], [Emishout], [Emishin], [Wldom1], [Wldom2], [Purity1], [Purity2], [Chrom1], [Chrom2], [Chrom3], [Chrom4], [Cielab1], [Cielab2], [Cielab3], [Cielab4], [Cielab5], [Cielab6], [Comment], [Color], [Manufacturer], [Certification], [Status], [Timestamp], [Tdw-K], [Tdw-ISO], [Height], [Width], [BSDFPath], [ModelOptions]) VALUES (-1, 0, 'Default', 1, 1, 0, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 0, NULL, NULL, 0, 0, 0, 0, 1000, 1000, NULL, 0);"},
    {"GlzSysDeflectionResults",
     "INSERT INTO [GlzSysDeflectionResults] ([ID], [Name], [NLayers], [EnvConditions], [EnvTimestamp], [Tilt], [Keff], [Thickness], [HoutWinter], [HoutSummer], [HinWinter], [HinSummer], [HCinWinter], [HRinWinter], [HCinSummer], [HRinSummer], [HCoutWinter], [HRoutWinter], [HCoutSummer], [HRoutSummer], [ToutWinter], [ToutSummer], [TinWinter], [TinSummer], [SolarWinter], [SolarSummer], [UvalCenterWinter], [UvalCenterSummer], [SCWinter], [SCSummer], [SHGC], [RHInsideWinter], [RHInsideSummer], [RHOutsideWinter], [RHOutsideSummer], [RelHeatGain], [Tsol], [Routsol], [Rinsol], [Tvis], [Rinvis], [Routvis], [Tuv], [Tir], [Emishout], [Emishin], [Wldom1], [Wldom2], [Purity1], [Purity2], [Chrom1], [Chrom2], [Chrom3], [Chrom4], [Cielab1], [Cielab2], [Cielab3], [Cielab4], [Cielab5], [Cielab6], [Comment], [Color], [Manufacturer], [Certification], [Status], [Timestamp], [Tdw-K], [Tdw-ISO], [Height], [Width], [BSDFPath]) VALUES (-1, 'Default', 1, 1, 0, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NULL, 0, NULL, NULL, 0, 0, 0, 0, 1000, 1000, NULL);"},
    {"GlzSysList",
     "INSERT INTO [GlzSysList] ([ParentID], [Index], [ChromicsIndex], [GlzSysID], [GlzSysTimestamp], [Width], [Height], [Visionarea], [GlassArea], [EdgeArea], [Uvalue], [SHGC], [SC], [Tvis], [RHG]) VALUES (-1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);"},
    {"GlassList",
     "INSERT INTO [GlassList] ([ParentID], [Index], [ChromicsIndex], [ID], [Flip], [GlassTimestamp], [AbsSol], [T1Uval], [T2Uval], [T1SHGC], [T2SHGC], [ShadeFlag], [Keff]) VALUES (-1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);"},
    {"GlassListDeflectionResults",
     "INSERT INTO [GlassListDeflectionResults] ([ParentID], [Index], [ID], [Flip], [GlassTimestamp], [AbsSol], [T1Uval], [T2Uval], [T1SHGC], [T2SHGC], [ShadeFlag], [Keff]) VALUES (-1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);"},
    {"FrameList",
     "INSERT INTO [FrameList] ([ParentID], [Index], [FrameID], [Width], [FrameTimestamp], [Area], [EdgeArea], [Uvalue], [EdgeUvalue]) VALUES (-1, 1, 1, 65, 0, 0, 0, 0, 0);"},
    {"FrameList",
     "INSERT INTO [FrameList] ([ParentID], [Index], [FrameID], [Width], [FrameTimestamp], [Area], [EdgeArea], [Uvalue], [EdgeUvalue]) VALUES (-1, 2, 1, 65, 0, 0, 0, 0, 0);"},
    {"FrameList",
     "INSERT INTO [FrameList] ([ParentID], [Index], [FrameID], [Width], [FrameTimestamp], [Area], [EdgeArea], [Uvalue], [EdgeUvalue]) VALUES (-1, 3, 1, 65, 0, 0, 0, 0, 0);"},
    {"FrameList",
     "INSERT INTO [FrameList] ([ParentID], [Index], [FrameID], [Width], [FrameTimestamp], [Area], [EdgeArea], [Uvalue], [EdgeUvalue]) VALUES (-1, 4, 1, 65, 0, 0, 0, 0, 0);"},
    {"DividerList",
     "INSERT INTO [DividerList] ([ParentID], [DividerID], [Width], [NHorizontal], [NVertical], [DividerTimestamp], [Index], [Area], [EdgeArea], [Uvalue], [EdgeUvalue]) VALUES (-1, 0, 25.4, 0, 0, 0, 1, 0, 0, 0, 0);"},
    {"Glass",
     "INSERT INTO [Glass] ([ID], [Status], [Timestamp], [Name], [ProductName], [SpectralData], [AngularFunction], [Thickness], [Tsol], [Rsol1], [Rsol2], [Tvis], [Rvis1], [Rvis2], [Tir], [emis1], [emis2], [Conductivity], [Comment], [Color], [Manufacturer], [Source], [Certification], [Specularity], [Tvis2], [Tsol2], [MaterialID]) VALUES (-1, 0, 0, 'Default', NULL, 0, 0, 3, 0.834, 0.075, 0.075, 0.899, 0.083, 0.083, 0, 0.84, 0.84, 1, NULL, 0, NULL, NULL, NULL, 0, 0.899, 0.834, 0);"},
    {"ShadeMaterial",
     "INSERT INTO [ShadeMaterial] ([ID], [Name], [Source], [SpectralData], [AngularFunction], [Thickness], [Tsol1_d], [Tsol2_d], [Rsol1_d], [Rsol2_d], [Tvis1_d], [Tvis2_d], [Rvis1_d], [Rvis2_d], [Tsol1_s], [Tsol2_s], [Rsol1_s], [Rsol2_s], [Tvis1_s], [Tvis2_s], [Rvis1_s], [Rvis2_s], [Tir], [emis1], [emis2], [Conductivity], [Comment], [Manufacturer], [ProductName], [Color], [Certification], [Status], [Timestamp], [Specularity], [MaterialID], [Version]) VALUES (-1, 'Default', NULL, 0, 0, 3, 0.834, 0.834, 0.075, 0.075, 0.899, 0.899, 0.083, 0.083, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.84, 0.84, 1, NULL, NULL, NULL, 0, NULL, 0, 0, 1, 0, 0);"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (1, 'Unknown');"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (2, 'Monolithic');"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (3, 'Coated');"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (4, 'Film');"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (5, 'Applied Film');"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (6, 'Laminate');"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (7, 'Interlayer');"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (8, 'Glazing System');"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (9, 'Electrochromic');"},
    {"GlazingTypes",
     "INSERT INTO [GlazingTypes] ([ID], [Type]) VALUES (10, 'Thermochromic');"},
    {"FrittedGlass",
     "INSERT INTO [FrittedGlass] ([ID], [SubstrateID], [FritSpecularID], [FritDiffuseID], [FritCoverage]) VALUES (-1, -1, -1, -1, 0.0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (-1, 256, 0, 'Default', 0, 28.97, 2.873e-3, 7.76e-5, 0, 1002.737, 0.012324, 0, 3.723e-6, 4.94e-8, 0, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (1, 256, 0, 'Air', 0, 28.97, 2.873e-3, 7.76e-5, 0, 1002.737, 0.012324, 0, 3.723e-6, 4.94e-8, 0, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (2, 256, 0, 'Argon', 0, 39.948, 2.2850e-03, 5.1490e-05, 0, 521.9285, 0, 0, 3.3790e-06, 6.4510e-08, 0, NULL, NULL, 101325, 1.67, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (3, 256, 0, 'Krypton', 0, 83.8, 9.4430e-04, 2.8260e-05, 0, 248.0907, 0, 0, 2.2130e-06, 7.7770E-08, 0, NULL, NULL, 101325, 1.68, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (4, 256, 0, 'Xenon', 0, 131.3, 4.5380e-04, 1.7230e-05, 0, 158.3397, 0, 0, 1.0690e-06, 7.4140e-08, 0, NULL, NULL, 101325, 1.66, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (300, 256, 1394077870, 'Vacuum-air P=0.001 (pr-1.5 ps-30)', 0, 28.97, 2.873e-3, 7.76e-5, 0, 1002.737, 0.012324, 0, 3.723e-6, 4.94e-8, 0, NULL, NULL, 0.1333224, 1.4, 1, True, 1394077868);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (100, 256, 1351642715, 'Air - EN673', 0, 28.97, 2.284e-03, 8.012e-05, 0, 1008, 0, 0, 3.438e-06, 5.007e-08, 0, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (101, 256, 1351642715, 'Argon - EN673', 0, 39.948, 2.668e-03, 5.007e-05, 0, 519, 0, 0, 3.702e-06, 6.339e-08, 0, NULL, NULL, 101325, 1.67, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (102, 256, 1351642715, 'Krypton - EN673', 0, 83.8, 9.931e-04, 2.824e-05, 0, 245, 0, 0, 4.156e-06, 7.01e-08, 0, NULL, NULL, 101325, 1.68, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (103, 256, 1351642715, 'Xenon - EN673', 0, 131.3, 3.85e-04, 1.733e-05, 0, 161, 0, 0, 1.366e-06, 7.381e-08, 0, NULL, NULL, 101325, 1.66, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (104, 256, 1351642715, 'Air (5%) / Argon (95%) Mix - EN673', 2, 39.3991, 1.3e-02, 0, 0, 0.4186, 0, 0, 7.214e-04, 4.928e-05, 0, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (105, 256, 1351642715, 'Air (12%) / Argon (22%) / Krypton (66%) - EN673', 3, 67.573, 2.873e-03, 7.76e-05, 0, 1002.737, 0.012324, 0, 3.723e-06, 4.94e-08, 0, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (106, 256, 1351642715, 'Air (5%) / Krypton (95%) Mix - EN673', 2, 81.0585, 1.3e-02, 0, 0, 0.4186, 0, 0, 7.214e-04, 4.928e-05, 0, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (107, 256, 1351642715, 'Air (10%) / Argon (90%) Mix - EN673', 2, 38.8502, 2.873e-03, 7.76e-05, 0, 1002.737, 0.012324, 0, 3.723e-06, 4.94e-08, 0, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (200, 256, 1351642715, 'CO2', 0, 44.01, 3.7e-04, 2.9536e-05, 8.2143e-08, 558.85, 1.0496, -2.3876e-04, -1.1621e-06, 6.1875e-08, -2.6786e-11, NULL, NULL, 101325, 1.3, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (201, 256, 1351642715, 'N2', 0, 28.02, 3.4205e-03, 7.5229e-05, 0, 1087.4, -0.30989, 5.0986e-04, 2.5429e-07, 7.1543e-08, -4.2857e-11, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (202, 256, 1351642715, 'SF6', 0, 146.1, 1.3e-02, 0, 0, 418.6, 0, 0, 7.214e-07, 4.928e-08, 0, NULL, NULL, 101325, 1, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (203, 256, 1351642715, 'Helium', 0, 4, 4.5242e-02, 3.695e-04, 0, 5197, 0, 0, 5.95e-06, 4.664e-08, 0, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (204, 256, 1351642715, 'Neon', 0, 20.18, 1.567e-02, 1.089e-04, 0, 1030, 0, 0, 1.013e-05, 7.045e-08, 0, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"Gap",
     "INSERT INTO [Gap] ([ID], [Status], [Timestamp], [Name], [nGasses], [MolecularWeight], [ConductivityA], [ConductivityB], [ConductivityC], [CpA], [CpB], [CpC], [ViscosityA], [ViscosityB], [ViscosityC], [Comment], [Certification], [Pressure], [SpecificHeatRatio], [PillarID], [Vacuum], [PillarTimestamp]) VALUES (205, 256, 1351642715, 'Octofluorpropane', 0, 188.019, -1.5785e-03, 1.8064e-05, 9.8241e-08, 634.8, -0.38704, 3.122e-03, -2.0390e-06, 5.4966e-08, -2.0921e-11, NULL, NULL, 101325, 1.4, 0, False, 0);"},
    {"GapMixtures",
     "INSERT INTO [GapMixtures] ([ParentID], [Index], [GapID], [Percentage]) VALUES (104, 1, 100, 0.05);"},
    {"GapMixtures",
     "INSERT INTO [GapMixtures] ([ParentID], [Index], [GapID], [Percentage]) VALUES (104, 2, 101, 0.95);"},
    {"GapMixtures",
     "INSERT INTO [GapMixtures] ([ParentID], [Index], [GapID], [Percentage]) VALUES (105, 1, 100, 0.12);"},
    {"GapMixtures",
     "INSERT INTO [GapMixtures] ([ParentID], [Index], [GapID], [Percentage]) VALUES (105, 2, 101, 0.22);"},
    {"GapMixtures",
     "INSERT INTO [GapMixtures] ([ParentID], [Index], [GapID], [Percentage]) VALUES (105, 3, 102, 0.66);"},
    {"GapMixtures",
     "INSERT INTO [GapMixtures] ([ParentID], [Index], [GapID], [Percentage]) VALUES (106, 1, 100, 0.05);"},
    {"GapMixtures",
     "INSERT INTO [GapMixtures] ([ParentID], [Index], [GapID], [Percentage]) VALUES (106, 2, 102, 0.95);"},
    {"GapMixtures",
     "INSERT INTO [GapMixtures] ([ParentID], [Index], [GapID], [Percentage]) VALUES (107, 1, 100, 0.10);"},
    {"GapMixtures",
     "INSERT INTO [GapMixtures] ([ParentID], [Index], [GapID], [Percentage]) VALUES (107, 2, 101, 0.90);"},
    {"VacuumGapPillar",
     "INSERT INTO [VacuumGapPillar] ([ID], [Name], [Type], [Radius], [Spacing], [Manufacturer], [Comment], [Timestamp], [Conductivity]) VALUES (-1, 'Default', 0, 0.5, 25.4, 'Default Manufacturer', 'Default Comment', 0, 999);"},
    {"VacuumGapPillar",
     "INSERT INTO [VacuumGapPillar] ([ID], [Name], [Type], [Radius], [Spacing], [Manufacturer], [Comment], [Timestamp], [Conductivity]) VALUES (1, '1.5 radius -- 30 spacing', 0, 0.2, 30, 'Generic', NULL, 1394077868, 999);"},
    {"VacuumGapPillarGeometry",
     "INSERT INTO [VacuumGapPillarGeometry] ([ID], [GeometryName]) VALUES (1, 'Circular');"},
    {"VacuumGapPillarGeometry",
     "INSERT INTO [VacuumGapPillarGeometry] ([ID], [GeometryName]) VALUES (2, 'Elliptical');"},
    {"VacuumGapPillarGeometry",
     "INSERT INTO [VacuumGapPillarGeometry] ([ID], [GeometryName]) VALUES (3, 'Square');"},
    {"VacuumGapPillarGeometry",
     "INSERT INTO [VacuumGapPillarGeometry] ([ID], [GeometryName]) VALUES (4, 'Rectangle');"},
    {"frame",
     "INSERT INTO [frame] ([ID], [Status], [Timestamp], [Name], [Uval], [U_edge], [EdgeCorrelation], [Pfd], [WettedLength], [Ucenter], [Igthick], [Abs], [Info], [Filename], [Comment], [Certification], [TemperatureProfile], [Color], [Source], [Type]) VALUES (-1, 0, 0, 'Default', 0, 0, 0, 0, 0, 0, 0, 0.3, NULL, NULL, NULL, NULL, NULL, 0, 0, 0);"},
    {"divider",
     "INSERT INTO [divider] ([ID], [Status], [Timestamp], [Name], [Uval], [U_edge], [EdgeCorrelation], [Pfd], [WettedLength], [Ucenter], [Igthick], [Abs], [Info], [Filename], [Comment], [Certification], [TemperatureProfile], [Color], [Source], [Type]) VALUES (-1, 0, 0, 'Default', 0, 0, 0, 0, 0, 0, 0, 0.3, NULL, NULL, NULL, NULL, NULL, 0, 0, 1);"},
    {"EnvCond",
     "INSERT INTO [EnvCond] ([ID], [Name], [Status], [Timestamp], [SHGCInside], [SHGCOutside], [UvalInside], [UvalOutside]) VALUES (-1, 'Default', 0, 0, 0, 0, 0, 0);"},
    {"Conditions",
     "INSERT INTO [Conditions] ([ParentID], [Index], [T], [AirSpeed], [AirDirection], [RadiationFlux], [Trad], [Erad], [hc], [hr], [ConvectionModel], [RadiationModel], [C1], [C2], [C3], [C4], [C5], [C6], [C7], [C8], [Status], [Timestamp]) VALUES (-1, 1, 21, 0, 0, 0, 21, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);"},
    {"Conditions",
     "INSERT INTO [Conditions] ([ParentID], [Index], [T], [AirSpeed], [AirDirection], [RadiationFlux], [Trad], [Erad], [hc], [hr], [ConvectionModel], [RadiationModel], [C1], [C2], [C3], [C4], [C5], [C6], [C7], [C8], [Status], [Timestamp]) VALUES (-1, 2, -18, 5.5, 0, 0, -18, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);"},
    {"Conditions",
     "INSERT INTO [Conditions] ([ParentID], [Index], [T], [AirSpeed], [AirDirection], [RadiationFlux], [Trad], [Erad], [hc], [hr], [ConvectionModel], [RadiationModel], [C1], [C2], [C3], [C4], [C5], [C6], [C7], [C8], [Status], [Timestamp]) VALUES (-1, 3, 24, 0, 0, 0, 24, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);"},
    {"Conditions",
     "INSERT INTO [Conditions] ([ParentID], [Index], [T], [AirSpeed], [AirDirection], [RadiationFlux], [Trad], [Erad], [hc], [hr], [ConvectionModel], [RadiationModel], [C1], [C2], [C3], [C4], [C5], [C6], [C7], [C8], [Status], [Timestamp]) VALUES (-1, 4, 32, 2.75, 0, 783, 32, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);"},
    {"Wintypes",
     "INSERT INTO [Wintypes] ([ID], [Type], [SizeID], [Width], [Height], [LayoutID], [Active], [Reserved1], [Reserved2]) VALUES (17, 'Sliding Glass Door', 3, 2000.0, 2000.0, 2, 1, 0, 0);"},
    {"Wintypes",
     "INSERT INTO [Wintypes] ([ID], [Type], [SizeID], [Width], [Height], [LayoutID], [Active], [Reserved1], [Reserved2]) VALUES (18, 'Glazed Wall System', 3, 2000.0, 2000.0, 2, 1, 0, 0);"},
    {"Wintypes",
     "INSERT INTO [Wintypes] ([ID], [Type], [SizeID], [Width], [Height], [LayoutID], [Active], [Reserved1], [Reserved2]) VALUES (100, 'Custom Dual Vision Horizontal', 0, 0, 0, 2, 1, 0, 0);"},
    {"Wintypes",
     "INSERT INTO [Wintypes] ([ID], [Type], [SizeID], [Width], [Height], [LayoutID], [Active], [Reserved1], [Reserved2]) VALUES (101, 'Custom Dual Vision Vertical', 0, 0, 0, 3, 1, 0, 0);"},
    {"Wintypes",
     "INSERT INTO [Wintypes] ([ID], [Type], [SizeID], [Width], [Height], [LayoutID], [Active], [Reserved1], [Reserved2]) VALUES (102, 'Custom Single Vision', 0, 0, 0, 1, 1, 0, 0);"},
    {"DeflectionInput",
     "INSERT INTO [DeflectionInput] ([ID], [InputType]) VALUES (-1, 0);"},
    {"DeflectionInputType",
     "INSERT INTO [DeflectionInputType] ([ID], [Name]) VALUES (1, 'Pressure/Temp');"},
    {"DeflectionInputType",
     "INSERT INTO [DeflectionInputType] ([ID], [Name]) VALUES (2, 'Deflected Gap Width');"},
    {"DeflectionInputPressureTemp",
     "INSERT INTO [DeflectionInputPressureTemp] ([ID], [TemperatureInitial], [PressureInitial], [PressureAtmospheric]) VALUES (-1, 25.0, 101325.0, 101325.0);"},
    {"DeflectionInputMeasuredDeflection",
     "INSERT INTO [DeflectionInputMeasuredDeflection] ([ParentID], [Index], [MeasuredDeflection]) VALUES (-1, 1, 0.0);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (-1, 'Default', 0.0, 0.0);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (1, 'Rubber\u00A0(small strain)', 5e7, 0.5);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (2, 'PTFE\u00A0(Teflon)', 5e8, 0.46);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (3, 'Low density polyethylene', 2e8, 0.45);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (4, 'HDPE', 8e8, 0.35);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (5, 'Polypropylene', 1.75e9, 0.45);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (6, 'Polyethylene terephthalate', 2.35e9, 0.44);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (7, 'Polystyrene', 3.25e9, 0.34);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (8, 'Nylon', 3e9, 0.4);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (9, 'Aluminum', 6.9e10, 0.33);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (10, 'Glass (float)', 7.2e10, 0.22);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (11, 'Glass-reinforced plastic\u00A0(70/30 by weight fibre/matrix, unidirectional, along grain)', 4.5e10, 0.2);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (12, 'Silicon', 1.55e11, 0.28);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (13, 'Sapphire (Al2O3) along C-axis', 4.35e11, 0.28);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (14, 'Silicon carbide (SiC)', 4.5e11, 0.16);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (15, 'Single-walled carbon nanotube', 1e12, 0.15);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (16, 'Graphene', 1e12, 0.165);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (17, 'Diamond\u00A0(C)', 1.22e12, 0.2);"},
    {"Material",
     "INSERT INTO [Material] ([ID], [MaterialName], [YoungsModulusE], [PoissonsRatio]) VALUES (18, 'Plexiglass', 2.2e9, 0.34);"},
    {"HoneyCombCellularGeometry",
     "INSERT INTO [HoneyCombCellularGeometry] ([ID], [Geometry]) VALUES (1, 'Honeycomb, 1 cell thick');"},
    {"HoneyCombCellularGeometry",
     "INSERT INTO [HoneyCombCellularGeometry] ([ID], [Geometry]) VALUES (2, 'Others to be implemented later');"},
    {"ShadingLayer",
     "INSERT INTO [ShadingLayer] ([ID], [Name], [Type], [ShadeMaterialID], [PermeabilityFactor], [Comment], [Status], [Timestamp], [BSDFPath], [ConvectionFactor], [ProductName], [Manufacturer], [Source], [Version], [Certification], [OpticalOpenness]) VALUES (-1, 'Default', 0, 1, 0.05, NULL, 0, 0, NULL, 1, NULL, NULL, NULL, 0, NULL, 0);"},
    {"VenetianBlinds",
     "INSERT INTO [VenetianBlinds] ([ID], [SlatWidth], [SlatSpacing], [SlatTilt], [SlatCurvature], [nSegments], [Tir], [E1], [E2], [TiltChoice]) VALUES (-1, 25.4, 25.4, 0, 0, 5, 0, 0.9, 0.9, '0');"},
    {"WovenShades",
     "INSERT INTO [WovenShades] ([ID], [ThreadDiameter], [ThreadSpacing], [ShadeThickness], [Tir], [E1], [E2]) VALUES (-1, 1, 2, 2, 0, 0.9, 0.9);"},
    {"PerforatedScreens",
     "INSERT INTO [PerforatedScreens] ([ID], [DimX], [DimY], [SpacingX], [SpacingY], [Type], [Tir], [E1], [E2]) VALUES (-1, 3.175, 6.35, 19.05, 19.05, 0, 0, 0, 0);"},
    {"PerforationGeometry",
     "INSERT INTO [PerforationGeometry] ([ID], [GeometryName]) VALUES (1, 'Circular');"},
    {"PerforationGeometry",
     "INSERT INTO [PerforationGeometry] ([ID], [GeometryName]) VALUES (2, 'Square');"},
    {"PerforationGeometry",
     "INSERT INTO [PerforationGeometry] ([ID], [GeometryName]) VALUES (3, 'Rectangle');"},
    };
    // Some rows depend on others. For a mixture, nGasses equals its number of GapMixtures rows,
    // whose Percentage values are fractions adding up to 1, and MolecularWeight is the weighted
    // mean: gap 104 has 0.05 * 28.97 + 0.95 * 39.948 = 39.3991. Gap 300 carries the ID and the
    // Timestamp of pillar 1. The default window has type 102, which the Wintypes rows define, and
    // a ProjectedArea of 1200 * 1500 / 1,000,000 = 1.8. Running the rows twice would duplicate
    // those of tables without a primary key, such as DBInfo and FrameList.
    return rows;
}

// Each entry is a query name with its Jet SELECT text. Most of these queries keep rows with ID >
// 0, which hides the default records stored under ID -1. WindowQuery and GlzSysQuery also ask for
// ChromicsIndex = 0, because the ID is just part of the key in those tables; without that
// condition a window with three ChromicsIndex values would be listed three times. The LEFT JOINs
// keep a window, glazing system or shade whose related record is absent and give Null for the
// joined columns.
const std::vector<SchemaQuery>& SchemaV59OpenQueries() {
    // GlassQuery below leaves some glasses out by means of an anti-join. The inner SELECT joins
    // GlazingProperties to Chromogenics and keeps the pairs where GlzID differs from ParentID. A
    // glazing without a Chromogenics row has Null there, the comparison is then not true, and the
    // row is dropped. The outer LEFT JOIN matches a glass by NFRC_ID, and "C1.NFRC_ID is NULL"
    // keeps the glasses that found no match. So a glass linked to a Chromogenics row with GlzID 12
    // and ParentID 10 is not listed, while one with 10 and 10 is.
    static const std::vector<SchemaQuery> queries = {
        {"WindowQuery",
         "SELECT window.ID AS ID, window.Name, Wintypes.Type, window.Width, window.Height, window.UvalWinter AS Ufactor, window.SHGC, window.Tvis, window.CI as CR, window.Timestamp, window.Status FROM window LEFT JOIN Wintypes ON window.WintypeID = Wintypes.ID WHERE window.ID>0 AND Window.ChromicsIndex=0 ORDER BY window.ID;"},
        {"GlzSysQuery",
         "SELECT GlzSys.ID, GlzSys.Name, GlzSys.NLayers AS [# of~Layers], GlzSys.Certification AS Mode, GlzSys.Tilt, EnvCond.Name AS [Environmental~Conditions], GlzSys.Thickness AS [Overall~Thickness], GlzSys.UvalCenterWinter AS Uval, GlzSys.SHGC, GlzSys.Tvis, GlzSys.[Tdw-ISO], GlzSys.Timestamp, GlzSys.Status FROM GlzSys LEFT JOIN EnvCond ON GlzSys.EnvConditions = EnvCond.ID WHERE GlzSys.ID > 0 AND GlzSys.ChromicsIndex = 0;"},
        {"FrameQuery",
         "SELECT frame.ID, frame.Name AS Name, frame.Source, frame.Type, frame.Uval AS [Frame~Uvalue], frame.U_edge AS [Edge~Uvalue], frame.EdgeCorrelation AS [Edge~Correlation], frame.Igthick AS [Glazing~Thickness], frame.Pfd, frame.Abs, frame.Color, frame.Timestamp, frame.Status FROM frame WHERE frame.ID>0;"},
        {"GlassQuery",
         "SELECT A.ID, A.Name, A.ProductName, A.Manufacturer, A.Source, A.Certification AS Mode, A.Color, A.Thickness, A.Tsol, A.Rsol1, A.Rsol2, A.Tvis, A.Rvis1, A.Rvis2, A.Tir, A.emis1, A.emis2, A.Conductivity AS Cond, A.Timestamp, A.Status FROM Glass A LEFT OUTER JOIN (SELECT * FROM GlazingProperties LEFT OUTER JOIN Chromogenics ON GlazingProperties.GlazingID=[Chromogenics].[GlzID] WHERE [Chromogenics].[GlzID]<>[Chromogenics].[ParentID]) AS C1 ON A.ID=C1.NFRC_ID WHERE C1.NFRC_ID is NULL AND A.ID>0 ORDER BY A.ID"},
        {"qryF5_GlazingProperties",
         "SELECT * from GlazingProperties;"},
        {"qryF7_GlazingProperties",
         "SELECT GlazingID, FileName, ProductName, NFRC_ID,  Thickness, Conductivity, Appearance, Manufacturer, Coating_Name, Coated_Side, Film_Filename, Substrate_FileName, MaterialName, Acceptance, TIR, ef, Source_ef, eb, Source_eb, DataSource, Time_Created, Database_Version, Checksum_Date, KORV_Checksum, Time_LastEdited, Precalc_StandardName, Precalc_Time, Precalc_Tsol, Precalc_Rfsol, Precalc_Rbsol, Precalc_Tvis, Precalc_Rfvis, Precalc_Rbvis, Precalc_TCIEX, Precalc_TCIEY, Precalc_TCIEZ, Precalc_RfCIEX, Precalc_RfCIEY, Precalc_RfCIEZ, Precalc_Tdw, Precalc_Tuv, Precalc_TSPF, GlazingTypeID FROM GlazingProperties"},
        {"ShadeQuery",
         "SELECT ShadingLayer.ID, ShadingLayer.Name, ShadingLayer.ProductName, ShadingLayer.Manufacturer, ShadingLayer.Type, ShadeMaterial.Name as Material, ShadingLayer.PermeabilityFactor as PermeabilityFactor, ShadingLayer.Source AS Source, ShadingLayer.Version AS Version, ShadingLayer.Certification AS Certification, ShadingLayer.Status, ShadingLayer.Timestamp FROM ShadingLayer LEFT JOIN ShadeMaterial ON ShadingLayer.ShadeMaterialID = ShadeMaterial.ID WHERE (((ShadingLayer.ID)>0));"},
        {"ShadeMaterialQuery",
         "SELECT ShadeMaterial.ID, ShadeMaterial.Name, ShadeMaterial.ProductName, ShadeMaterial.Manufacturer, ShadeMaterial.Source, ShadeMaterial.Certification AS Mode, ShadeMaterial.Color, ShadeMaterial.Thickness, ShadeMaterial.SpectralData, ShadeMaterial.Tsol1_d, ShadeMaterial.Tsol2_d, ShadeMaterial.Rsol1_d, ShadeMaterial.Rsol2_d, ShadeMaterial.Tvis1_d, ShadeMaterial.Tvis2_d, ShadeMaterial.Rvis1_d, ShadeMaterial.Rvis2_d, ShadeMaterial.Tsol1_s, ShadeMaterial.Tsol2_s, ShadeMaterial.Rsol1_s, ShadeMaterial.Rsol2_s, ShadeMaterial.Tvis1_s, ShadeMaterial.Tvis2_s, ShadeMaterial.Rvis1_s, ShadeMaterial.Rvis2_s, ShadeMaterial.Tir, ShadeMaterial.emis1, ShadeMaterial.emis2, ShadeMaterial.Conductivity AS Cond, ShadeMaterial.Timestamp, ShadeMaterial.Status FROM ShadeMaterial WHERE ShadeMaterial.ID>0 ORDER BY ShadeMaterial.ID;"},
    };
    // The two GlazingProperties queries return the same columns in different orders. The one
    // ending in F5 uses SELECT *, so it follows the table and picks up a new column by itself. The
    // F7 one spells the columns out, with Checksum_Date and KORV_Checksum ahead of Time_LastEdited
    // and with Precalc_Rbsol right after Precalc_Rfsol. Code that reads its result by position
    // relies on that order, and a column added to the table stays out of it until it is named
    // there.
    return queries;
}

// These are further queries for the library lists, in the same form as SchemaV59OpenQueries: a
// name and the SELECT text. GapQuery uses an INNER JOIN, so a gap without a GapProperties row of
// the same ID does not appear in its result. The other three restrict their main table to ID > 0,
// which keeps the default record out of the list. Adjacent string literals are joined by the
// compiler, so each piece that is followed by another needs its trailing space.
const std::vector<SchemaQuery>& SchemaV59LibraryQueries() {
    // Every list query ends with the Timestamp and Status columns, which the lists hide; the
    // window types have neither, so their query supplies zeros.
    static const std::vector<SchemaQuery> queries = {
        {"GapQuery",
         "SELECT gap.ID, gap.Name, GapProperties.Type, GapProperties.Conductivity, GapProperties.Viscosity, "
         "GapProperties.Cp, GapProperties.Density, GapProperties.Prandtl, GapProperties.Conductance, gap.Comment, "
         "gap.Timestamp, gap.Status FROM gap INNER JOIN GapProperties ON gap.ID = GapProperties.ID;"},
        {"EnvCondQuery",
         "SELECT EnvCond.ID, EnvCond.Name, UI.T AS [U-factor~Tin], UO.T AS [U-factor~Tout], SI.T AS [SHGC~Tin], "
         "SO.T AS [SHGC~Tout], SO.RadiationFlux AS [Solar~Radiation], EnvCond.Timestamp, EnvCond.Status "
         "FROM (((EnvCond LEFT JOIN Conditions AS UI ON (EnvCond.ID = UI.ParentID AND UI.[Index] = 1)) "
         "LEFT JOIN Conditions AS UO ON (EnvCond.ID = UO.ParentID AND UO.[Index] = 2)) "
         "LEFT JOIN Conditions AS SI ON (EnvCond.ID = SI.ParentID AND SI.[Index] = 3)) "
         "LEFT JOIN Conditions AS SO ON (EnvCond.ID = SO.ParentID AND SO.[Index] = 4) "
         "WHERE EnvCond.ID > 0 ORDER BY EnvCond.ID;"},
        {"DividerQuery",
         "SELECT divider.ID, divider.Name AS Name, divider.Source, divider.Type, divider.Uval AS [Divider~Uvalue], "
         "divider.U_edge AS [Edge~Uvalue], divider.EdgeCorrelation AS [Edge~Correlation], "
         "divider.Igthick AS [Glazing~Thickness], divider.Pfd, divider.Abs, divider.Color, divider.Timestamp, "
         "divider.Status FROM divider WHERE divider.ID>0;"},
        {"WindowTypeQuery",
         "SELECT Wintypes.ID, Wintypes.Type, Wintypes.SizeID, Wintypes.Width, Wintypes.Height, Wintypes.LayoutID, "
         "Wintypes.Active, Wintypes.Reserved1, 0 AS [Timestamp], 0 AS Status FROM Wintypes WHERE Wintypes.ID>0 "
         "ORDER BY Wintypes.ID;"},
    };
    // EnvCondQuery turns up to four Conditions rows into one line by joining the table four times,
    // once for each Index: 1 and 2 give the inside and outside temperatures for the U-factor, 3
    // and 4 those for the SHGC. The default rows use the same numbering, with 21, -18, 24 and 32
    // as T and a RadiationFlux of 783 at Index 4. A missing row leaves Null in its columns and
    // does not remove the environment. Jet requires the nested parentheses when more than two
    // tables are joined, so they cannot be dropped.
    return queries;
}

namespace {

// The tables of the older versions, each for the versions [from, to): what the upgrade steps
// create, rename and drop. The scratch table gas2 is left out: the upgrade only drops it.
struct VersionedTable {
    // The name is a view that does not own its characters. Every entry in OlderTables is
    // initialised from a string literal, which lives as long as the program, so the view cannot
    // dangle. An entry built from a temporary string would break that.
    std::string_view name;
    // The first version that has the table, itself included. Zero stands for a table that is
    // expected in every older version, since TablesOfVersion compares with from <= version.
    int from;
    // The first version that no longer has the table, so this end is excluded. Gas has to = 24:
    // version 23 still lists it and version 24 does not. A half-open range lets the table that
    // replaces it start at the same number without a gap or an overlap.
    int to;
};

// Marks a table that is still present in version 59. It is the largest int, so the test version <
// to holds for every version that gets as far as this table; TablesOfVersion has already answered
// for kSchemaVersion and above without looking here.
constexpr int kLater = INT_MAX;

// Supplies TablesOfVersion with the table names of databases older than kSchemaVersion. It records
// names and not columns, which is why an older database can be checked for missing tables but not
// for missing columns.
const std::vector<VersionedTable>& OlderTables() {
    // A renamed table takes two rows whose ranges meet. Gas, GasList and GasMixtures end at 24,
    // where Gap, GapList and GapMixtures begin, while GasProperties lasts until 27 and
    // GapProperties follows it. Version 25 therefore has Gap together with GasProperties. If the
    // ranges overlapped, a sound database would be reported as lacking a table, and if they left a
    // hole, a table that is really absent would go unnoticed for the versions in between.
    static const std::vector<VersionedTable> tables = {
        {"DBInfo", 0, kLater}, {"Window", 0, kLater}, {"WindowDeflectionResults", 25, kLater},
        {"Wintypes", 0, kLater}, {"GlzSys", 0, kLater}, {"GlzSysDeflectionResults", 24, kLater},
        {"GlzSysList", 0, kLater}, {"GlassList", 0, kLater}, {"GlassListDeflectionResults", 24, kLater},
        {"ShadeList", 6, kLater}, {"GlassListAngularData", 18, kLater}, {"GlzSysAngularData", 18, kLater},
        {"GlazingSystemScratch", 0, kLater}, {"Glass", 0, kLater}, {"GlazingProperties", 0, kLater},
        {"SpectralData", 0, kLater}, {"Chromogenics", 34, kLater}, {"GlazingTypes", 34, kLater},
        {"FrittedGlass", 14, kLater}, {"Gas", 0, 24}, {"Gap", 24, kLater}, {"GasList", 0, 24},
        {"GapList", 24, kLater}, {"GasMixtures", 0, 24}, {"GapMixtures", 24, kLater},
        {"GasProperties", 0, 27}, {"GapProperties", 27, kLater}, {"VacuumGapPillar", 24, kLater},
        {"VacuumGapPillarGeometry", 24, kLater}, {"frame", 0, kLater}, {"divider", 0, kLater},
        {"FrameEdge", 0, kLater}, {"FrameList", 0, kLater}, {"DividerEdge", 0, kLater},
        {"DividerList", 0, kLater}, {"FrameKaldeResults", 41, kLater}, {"DividerKaldeResults", 41, kLater},
        {"EnvCond", 0, kLater}, {"Conditions", 0, kLater}, {"DeflectionInput", 24, kLater},
        {"DeflectionInputType", 24, kLater}, {"DeflectionInputPressureTemp", 25, kLater},
        {"DeflectionInputMeasuredDeflection", 25, kLater}, {"DeflectionLayerResults", 24, kLater},
        {"DeflectionGapResults", 24, kLater}, {"Material", 25, kLater}, {"HoneyCombCellular", 24, kLater},
        {"HoneyCombCellularGeometry", 24, kLater}, {"ShadingLayer", 0, kLater}, {"ShadeMaterial", 7, kLater},
        {"VenetianBlinds", 7, kLater}, {"WovenShades", 13, kLater}, {"PerforatedScreens", 24, kLater},
        {"PerforationGeometry", 24, kLater}, {"LumivexRunInfo", 21, kLater},
    };
    // The rows that end with kLater name the same tables as SchemaV59Tables, and the last of them
    // to appear do so in version 41. For versions 41 up to the one before kSchemaVersion the
    // result is therefore the version-59 set, though in a slightly different order, since divider
    // stands before FrameEdge here. A table added to the schema needs a row in both lists, with
    // the version that introduced it as its from value.
    return tables;
}

// The column names of a Jet CREATE TABLE statement, in order.
std::vector<std::string> ColumnsOf(std::string_view createSql) {
    // The statement is split into tokens and not cut at commas, because commas also occur inside
    // nested parentheses, as in PRIMARY KEY([ID], [ChromicsIndex]), and a bracketed name may
    // contain characters such as the hyphen in [Tdw-K].
    const auto tokens = fenrik::dao::JetSqlTokenizer::Tokenize(createSql);
    // Names are collected in the order of the statement. It stays empty if the text has no opening
    // parenthesis, since nothing is accepted outside the column list.
    std::vector<std::string> names;
    // Counts the open parentheses. It is 0 in "CREATE TABLE [Glass]", 1 directly inside the column
    // list, and 2 inside text(255) or inside the column list of a key. Column names are taken at
    // depth 1 alone, which keeps the table name and the key columns out of the result.
    int depth = 0;
    // True while the next token at depth 1 begins a new item of the column list. It starts as
    // false because the words ahead of the first parenthesis are not columns.
    bool expectName = false;
    // For "([DBVersion] long, [Comments] text(255));" the loop opens depth 1 and takes DBVersion,
    // skips long, is set up again by the comma and takes Comments. It then skips text, goes to
    // depth 2 and back for (255), and ends at depth 0. The result is the two column names.
    for (const auto& t : tokens) {
        // Parentheses and commas are handled before names, because they change the state that
        // decides whether the following token is a column name.
        if (t.IsOp("(")) {
            // The increment happens first, then the comparison with 1, and the outcome is stored
            // in expectName. The parenthesis that opens the column list sets it to true. A deeper
            // one, as in text(255), sets it to false, so the 255 is not considered as a name.
            expectName = ++depth == 1;
            // The parenthesis must not fall through to the name test below. It would be treated as
            // the first token of the list, expectName would be cleared, and the first column of
            // every table would be lost.
            continue;
        }
        // Closing text(255) brings the depth back to 1 but leaves expectName false, so whatever
        // follows the type, such as a further attribute, is not read as a column. The next comma
        // starts the next item. The last parenthesis returns the depth to 0, after which the
        // closing semicolon is ignored. The parentheses are expected to balance, as they do in the
        // statements of SchemaV59Tables.
        if (t.IsOp(")")) { --depth; continue; }
        // The depth test separates the commas between columns from those inside a key. In PRIMARY
        // KEY([ParentID], [Index]) the comma is at depth 2, so it does not announce a new item and
        // [Index] is not reported a second time.
        if (depth == 1 && t.IsOp(",")) { expectName = true; continue; }
        // Just the first token of each item matters here. In "[Thickness] single" the first token
        // is the name; by the time the type is read expectName is false, so the type is passed
        // over without the code having to know the Jet type names.
        if (depth == 1 && expectName) {
            // Cleared before the token is examined, so that it is also cleared when the token
            // turns out to begin a constraint. Otherwise KEY, the word after PRIMARY, would be
            // tested as the start of an item and could end up among the column names.
            expectName = false;
            // An item that begins with one of these words is a table constraint and not a column.
            // In the schema above it is the PRIMARY KEY clause at the end of a statement; the
            // other three words cover the remaining constraint forms. The rest of the clause needs
            // no special handling, since expectName is already false and its columns lie at depth
            // 2.
            if (t.IsWord("PRIMARY") || t.IsWord("CONSTRAINT") || t.IsWord("UNIQUE") || t.IsWord("FOREIGN")) continue;
            // A token that is not a name, such as a number or an operator, is skipped without an
            // error. The function does not check the syntax of the statement, it simply picks out
            // the names.
            if (t.IsName()) names.push_back(t.text);
        }
    }
    // A column whose name is dropped here would never be looked for by MissingOfSchemaV59, so a
    // new kind of item in a CREATE TABLE text has to be handled in the loop above.
    return names;
}

}  // namespace

// Gives the names of the tables a database of the given version should contain. Two sources serve
// it: SchemaV59Tables for kSchemaVersion and above, and the version ranges of OlderTables below
// that. Version 23, for example, lists Gas and GasProperties, version 24 lists Gap and
// GasProperties, and version 27 lists Gap and GapProperties. A negative version lies in none of
// the ranges and gives an empty list.
std::vector<std::string> TablesOfVersion(int version) {
    // The names are copied into strings, so the caller owns the result and may change it without
    // affecting the static lists.
    std::vector<std::string> names;
    // A version above kSchemaVersion is treated like kSchemaVersion itself, as nothing is known
    // here about later schemas. The result for such a database is the set of version-59 tables and
    // says nothing about tables added after it.
    if (version >= kSchemaVersion) {
        // The order is that of the schema list, so reports built from it name the tables in the
        // order in which they are defined. emplace_back builds the string directly from the stored
        // name.
        for (const auto& t : SchemaV59Tables()) names.emplace_back(t.name);
        // Returning here keeps the two sources apart. Going on to the loop below would add the
        // tables of OlderTables as well, and every version-59 name would occur twice.
        return names;
    }
    // The lower bound is included and the upper one is not. With version 24,
    // GlzSysDeflectionResults (from 24) is taken, WindowDeflectionResults (from 25) is not yet,
    // and Gas (to 24) is already gone.
    for (const auto& t : OlderTables())
        if (t.from <= version && version < t.to) names.emplace_back(t.name);
    // For one version the list holds no name twice, because each name has a single row in
    // OlderTables.
    return names;
}

// Checks an existing database against the tables its version calls for and returns the names it
// lacks, so an empty result means that all expected tables were found. Tables the database has
// beyond those are not reported. Only the presence of a table is tested, not its columns; for
// version 59 MissingOfSchemaV59 goes further. The version comes from the caller and is not read
// from DBInfo here.
std::vector<std::string> MissingTablesOfVersion(fenrik::dao::DaoDatabase& db, int version) {
    // Missing names are collected rather than stopping at the first one, so that the caller can
    // report the whole set at once.
    std::vector<std::string> missing;
    // The vector returned by TablesOfVersion is a temporary, but the range-based for keeps it
    // alive until the loop ends, so the reference to each name stays valid throughout.
    for (const auto& name : TablesOfVersion(version))
        if (!db.HasTable(name)) missing.push_back(name);
    // The names keep the order of TablesOfVersion. For a negative version nothing is looked up and
    // the result is empty as well, so an empty list is meaningful just for a version that has been
    // read correctly.
    return missing;
}

// Compares a database with the version-59 definitions, tables and columns both. A missing table is
// returned as "Glass" and a missing column as "Glass.MaterialID", so the dot tells the two cases
// apart. An empty result means that every table and column was found by name. Types, text lengths,
// column order, keys, extra columns, default rows and queries are not compared, so a column with
// the right name and another type passes.
std::vector<std::string> MissingOfSchemaV59(fenrik::dao::DaoDatabase& db) {
    // Both kinds of finding go into this one list, in schema order, with the missing columns of a
    // table in the order of its CREATE TABLE statement.
    std::vector<std::string> missing;
    // The expected state is taken from the same statements that create a new database. There is no
    // second list of columns to maintain: a column added to a CREATE TABLE text is checked for
    // here without further change.
    for (const auto& t : SchemaV59Tables()) {
        // Tested before the table definition is opened, because a definition can be opened just
        // for a table that exists. The name is turned into a std::string for the call.
        if (!db.HasTable(std::string(t.name))) {
            // The bare table name stands for all of its columns. They are not listed one by one,
            // so a database without Glass yields one entry for it and not one for each of its
            // columns.
            missing.emplace_back(t.name);
            // Goes on to the next table, so that one absent table does not prevent the others from
            // being examined.
            continue;
        }
        // A new definition object is made for each table and is bound to the caller's database by
        // pointer. The database is not owned here and has to stay open during the whole check.
        fenrik::dao::DaoTableDef def(&db);
        // From here until Close the definition belongs to the table named by t, and the field
        // calls below depend on it being open.
        def.Open(std::string(t.name));
        // Holds copies of the field names, so that the comparison can run after the definition has
        // been closed.
        std::vector<std::string> have;
        // Field positions start at 0 and run up to the field count less one. The position is used
        // just for reading: since the names are searched as a set later on, a database whose
        // columns stand in another order is still accepted.
        for (int i = 0; i < def.GetFieldCount(); ++i) have.push_back(def.GetFieldInfo(i).name);
        // Closed as soon as the names have been copied, so no table definition is held open during
        // the comparison and at most one is open at any time in this loop.
        def.Close();
        // ColumnsOf parses the expected columns out of the CREATE TABLE text, and each one is
        // searched for among the names read from the database. EqualNoCase is used so that [emis1]
        // in the schema matches a field stored as Emis1. With an empty list of fields std::none_of
        // is true, so every expected column would be reported. The search is quadratic in the
        // number of columns, which matters little for tables of this width.
        for (const auto& column : ColumnsOf(t.createSql))
            if (std::none_of(have.begin(), have.end(), [&](const std::string& h) { return EqualNoCase(h, column); }))
                missing.push_back(std::string(t.name) + "." + column);
    }
    // The caller decides what follows from the findings; nothing in the database has been changed
    // by this function, which has only read names.
    return missing;
}

}  // namespace fenrik::database
