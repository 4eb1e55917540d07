#pragma once
// The process-wide record of the program's calculation and display options. Every field holds
// its documented default from construction; CF5App::ReadSettings fills the record from the
// settings store at start-up and CF5App::ExitInstance writes it back.
#include <array>
#include <string>
#include <vector>

class IniFile;

class CPreferences {
 public:
  int DisplayPrecision = 3;
  bool DebugMode = false;
  bool CreateLogFile = false;
  bool FritDebug = false;
  float NominalGlazingHeight = 1000.0f;
  float NominalGlazingWidth = 1000.0f;
  float NominalWindowHeight = 1000.0f;
  bool UseNominalHeight = false;
  bool UseNominalGlassThickness = false;
  float FrameLpToLsRatio = 1.0f;
  float KaldeLpToLsRatio = 0.0f;
  bool KaldeLpToLsRatioFlag = false;  // KaldeLpToLsRatio > 0
  float DefaultFrameAbs = 0.3f;
  // Nominal glass-thickness table: minimum, maximum and nominal thickness of 20 rows (mm).
  std::array<float, 20> NominalMin{};
  std::array<float, 20> NominalMax = MakeFilled(-1.0f);
  std::array<float, 20> Nominal{};
  float FrameToleranceGlazingSystemThickness = 0.25f;
  float FrameToleranceGlazingSystemUcenter = 0.25f;
  std::string ExportDBFilename;
  std::string ExportFilename;
  std::string ImportDBFilename;
  // The blank library copied by the export's New; a relative name is in the program data folder.
  std::string FENRIKBlankDBFilename = "F7BlankDB.mdb";
  int ExportFormat = 0;
  // Generic divider: 0.4 Btu/h-ft2-F, 0.75 in and 1.5 in, held in SI units (W/m2-K, mm).
  float GenericDividerUval = static_cast<float>(0.4 / 0.1761101732);
  float GenericDividerPDD1 = static_cast<float>(0.75 / 0.0393700787);
  float GenericDividerPDD2 = static_cast<float>(1.5 / 0.0393700787);
  float GenericDividerWettedLength1 = static_cast<float>(0.75 / 0.0393700787);
  float GenericDividerWettedLength2 = static_cast<float>(1.5 / 0.0393700787);
  float GenericDividerAbs = 0.3f;
  bool ShowCRWarning = false;
  int DBIntegrityCheck = 1;
  bool EnableShadingSystems = true;
  bool SpecularMatrixOpticalCalc = false;
  bool MatrixFullOrvantaSolar = false;
  bool MatrixFullOrvantaVisible = false;
  int NVisibleBands = 4;
  int NIRBands = 3;
  int MatrixSpectralMethod = 0;
  int MatrixBasis = 0;
  bool EnableForceMatrixSingleBand = false;
  int VenetianSOLCalcMethod = 1;
  int VenetianFIRCalcMethod = 2;
  int VenetianNsegments = 5;
  // Threads of a calculation: 0 the machine's core count, 1 one thread in today's order.
  int CalcThreads = 0;
  std::string DebugOutputFilename = "F7Debug.dat";
  int KELVORStandard = 1;
  int SpectralCompressionMinimumVisibleBands = 10;
  int SpectralCompressionMaximumVisibleBands = 100;
  int SpectralCompressionMinimumIRBands = 10;
  int SpectralCompressionMaximumIRBands = 100;
  float SpectralWeightVisible = 0.49f;
  int KELVORConvectionModel_Interior_Venetian = 1;
  int KELVORConvectionModel_Interior_Woven = 1;
  int KELVORConvectionModel_Integral_Venetian = 1;
  int KELVORConvectionModel_Integral_Woven = 1;
  int KELVORConvectionModel_Exterior_Venetian = 1;
  int KELVORConvectionModel_Exterior_Woven = 1;
  float KELVORConvectionScalar_Interior_Venetian = 0.7f;
  float KELVORConvectionScalar_Interior_Woven = 0.7f;
  float KELVORConvectionScalar_Integral_Venetian = 0.7f;
  float KELVORConvectionScalar_Integral_Woven = 0.7f;
  float KELVORConvectionScalar_Exterior_Venetian = 0.7f;
  float KELVORConvectionScalar_Exterior_Woven = 0.7f;
  int ShowAllOpticsErrors = 0;
  int AutoBSDFXML = 1;
  int WriteCSVOutput = 1;
  int EnableLumivex = 0;
  double DeflectionTemperatureInitial = 25.0;
  double DeflectionPressureInitial = 101325.0;
  double DeflectionPressureAtmospheric = 101325.0;
  bool UseTorrUnits = false;
  int ChromgenicStateIndex_OutputFile = 0;

  // Developer mode: the setting theCoolest, lower-cased, equals one of the words listed in the
  // setting DeveloperModeWords (separated by blanks, commas or semicolons; none by default).
  // Neither value is ever shown or logged.
  bool IsDeveloperMode() const;
  bool IsDeveloperMode(IniFile& store) const;

  // Condensation-index and tilt options, read from the settings store at every call (a
  // missing key is written with its default); a key that does not parse gives the default.
  int GetCITemperatureType() const;  // 1: temperature points (CINT), else humidity points
  float GetCIDeltaDewPoint() const;
  float GetCIExponent() const;
  float GetMaxHorizontalTilt() const;
  float GetMinVerticalTilt() const;
  // Relative humidity of condition index (0 to 2; other indexes are clamped), a fraction.
  float GetCIRH(int index) const;
  // Outside temperature of condition index; an index of CINT or more reads the last point.
  float GetCIT(int index) const;
  float GetCITI() const;
  float GetCITO() const;
  // Numbers of condition points, 0 to 3 (above 3 counts as 3).
  int GetCINRH() const;
  int GetCINT() const;
  // The number of condition points in use: GetCINT with temperature points, else GetCINRH.
  int GetCICount() const;

 private:
  static constexpr std::array<float, 20> MakeFilled(float v) {
    std::array<float, 20> a{};
    a.fill(v);
    return a;
  }
};

extern CPreferences thePreferences;

// The section of the program's settings in the settings store.
inline constexpr const char* kSettingsSection = "FENRIK7";

// A setting of that section read at its use: a missing key is written with its default, and a
// value that cannot be read gives the default.
int SettingInt(const std::string& key, int defaultValue);
float SettingFloat(const std::string& key, float defaultValue);

// A setting whose text cannot be read is named once for the run, with the default used: a
// collected message (the batch run's log and standard error) while messages are collected,
// otherwise a line of the log that waits in TakeUnreadableSettingLines for a batch run that
// starts collecting later.
void ReportUnreadableSetting(const std::string& key, const std::string& text, const std::string& defaultText);
// The same for a message of the caller's own about the setting key.
void ReportSettingMessage(const std::string& key, const std::string& line);
// The same, for a setting whose value changes what the user's work gives: the interactive
// program also shows the message in a box, once for the run, as a batch run names it once in
// its messages.
void ReportSettingMessageToUser(const std::string& key, const std::string& line);
// True when the text of the setting key (section FENRIK7) is a number its range takes
// (base/SettingRanges.h), or the key has no range; otherwise names it once, as above, with
// its range and the default used, and answers false.
bool SettingTextInRange(const std::string& key, const std::string& text, const std::string& defaultText);
std::vector<std::string> TakeUnreadableSettingLines();
// Settings named so far may be named again (a new run in the same process).
void ForgetReportedSettings();
