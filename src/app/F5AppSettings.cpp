// Reading the program settings into thePreferences and the application object, and writing
// them back at exit.
#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <vector>

#include "app/F5App.h"
#include "base/LogFile.h"
#include "base/Preferences.h"
#include "base/SettingRanges.h"
#include "base/Units.h"
#include "updater/UpdateSettings.h"

namespace {
// Reads one key at a time; a value that does not parse gives the key's default and a log
// line naming the key, and the reading goes on with the next key.
class SettingsReader {
 public:
  // Holds the store by reference and copies nothing from it; faults and read keys gather in the
  // object until CheckTheRest and LogFaults use them, so one reader has to serve the whole load.
  explicit SettingsReader(IniFile& store) : m_store(store) {}

  // Two ways lead to the default: GetInt throws, and Fault notes the text as unreadable, or the
  // number is read but InRange rejects it and notes that. Either way the caller gets a usable
  // value and no exception from a malformed number.
  int Int(const char* key, int def) {
    try {
      const int value = m_store.GetInt(kSettingsSection, key, def);
      // InRange judges the stored text rather than the converted number, and takes the default as
      // text only to name it in the message.
      return InRange(key, std::to_string(def)) ? value : def;
    } catch (const std::exception&) {
      Fault(key, std::to_string(def));
      return def;
    }
  }
  // Goes through Int, so a flag gets the same fault handling; any nonzero number counts as true,
  // and a stored 5 reads as true.
  bool Bool(const char* key, int def) { return Int(key, def) != 0; }
  // The same two ways to the default as Int; only the default's text for the message differs,
  // coming from FormatFixed6.
  float Float(const char* key, float def) {
    try {
      const float value = m_store.GetFloat(kSettingsSection, key, def);
      return InRange(key, IniFile::FormatFixed6(def)) ? value : def;
    } catch (const std::exception&) {
      Fault(key, IniFile::FormatFixed6(def));
      return def;
    }
  }

  // The settings of the range table that this reader does not read (those read where they are
  // used, and replaced by their default there) are named now, at load, when a value stored for
  // them lies outside their range.
  void CheckTheRest() {
    // Works from the range table instead of from the reads, so it must run after the last Int or
    // Float call: a key not yet in m_read would be checked here and could then be named a second
    // time when it is read.
    for (const SettingRange& range : AllSettingRanges()) {
      // Table entries whose fault is handled in some way other than replacement are passed over,
      // as are keys that Int or Float has already judged.
      if (range.fault != SettingFault::Replaced || m_read.count(Lower(range.key)) != 0) continue;
      // A key that is not stored is no fault; its default simply applies where it is used.
      if (!m_store.HasKey(range.section, range.key)) continue;
      const std::string text = m_store.GetString(range.section, range.key, "");
      // No caller's default is at hand here, so the message names the one in the range table.
      if (!SettingValueInRange(range, text))
        m_faults.push_back({range.key, SettingReplacedMessage(range, text, range.defaultText)});
    }
    // A cellular-shade ray count below the floor is taken up to it: named now as well (the
    // calculations that read it say nothing more), its stored text kept as the other settings
    // read where they are used keep theirs.
    const char* rays = "HoneycombLvxScatRayCount";
    // HoneycombRayCountRaisedMessage decides by the text it returns: an empty message means the
    // stored count stands and nothing is noted.
    if (m_store.HasKey(kSettingsSection, rays))
      if (std::string raised = HoneycombRayCountRaisedMessage(m_store.GetString(kSettingsSection, rays, ""));
          !raised.empty())
        m_faults.push_back({rays, std::move(raised)});
  }
  // Text is returned unchecked and the key is not entered in m_read, so a range entry for such a
  // key would still be examined by CheckTheRest.
  std::string String(const char* key, const std::string& def) {
    return m_store.GetString(kSettingsSection, key, def);
  }

  // The log is on only once CreateLogFile has been read, so the faults are logged together
  // after the reading.
  void LogFaults() const {
    // Reports in the order the faults were found: first those of the keys read, then those added
    // by CheckTheRest. The list is not emptied, so a second call would report them again.
    for (const auto& [key, line] : m_faults) ReportSettingMessage(key, line);
  }

 private:
  // Folds only A to Z, independent of the locale, so that "CalcThreads" and "calcthreads" are the
  // same entry in m_read however the range table spells the key.
  static std::string Lower(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }
  // A value of the right type is also checked strictly against the setting's range.
  bool InRange(const char* key, const std::string& def) {
    // Entered before the check, and also for keys without a range, so that CheckTheRest skips the
    // key whether its value is accepted or replaced.
    m_read.insert(Lower(key));
    const SettingRange* range = FindSettingRange(kSettingsSection, key);
    // A key without an entry in the range table accepts whatever number could be parsed.
    if (!range) return true;
    const std::string text = m_store.GetString(kSettingsSection, key, "");
    if (SettingValueInRange(*range, text)) return true;
    m_faults.push_back({key, SettingReplacedMessage(*range, text, def)});
    return false;
  }
  // Called from the catch blocks, where the number is unknown; the value is fetched again as text
  // so that the message can quote what is stored. The range's own message is preferred, and the
  // general sentence serves keys without a range.
  void Fault(const char* key, const std::string& def) {
    m_read.insert(Lower(key));
    const std::string text = m_store.GetString(kSettingsSection, key, "");
    const SettingRange* range = FindSettingRange(kSettingsSection, key);
    m_faults.push_back({key, range ? SettingReplacedMessage(*range, text, def)
                                   : "The setting " + std::string(key) + " in section " + kSettingsSection +
                                         " holds \"" + text + "\", which cannot be read; its default " + def +
                                         " is used."});
  }
  struct Fault_ {
    // Owned copies: ReadSettings builds some keys in temporary strings that are gone by the time
    // LogFaults runs.
    std::string key, line;
  };
  IniFile& m_store;
  std::vector<Fault_> m_faults;
  // Keys already judged by Int or Float, in lower case; look them up through Lower.
  std::set<std::string> m_read;
};

// Ties a pair of setting keys to the two CPreferences members they fill. The member pointers let
// ReadSettings and WriteSettingsBack run over the same table, so a new row is both read and
// written without further code.
struct ConvectionKeys {
  const char* modelKey;
  const char* scalarKey;
  int CPreferences::*model;
  float CPreferences::*scalar;
};

const ConvectionKeys kConvection[] = {
    {"KELVORConvectionModel_Interior_Venetian", "KELVORConvectionScalar_Interior_Venetian",
     &CPreferences::KELVORConvectionModel_Interior_Venetian,
     &CPreferences::KELVORConvectionScalar_Interior_Venetian},
    {"KELVORConvectionModel_Interior_Woven", "KELVORConvectionScalar_Interior_Woven",
     &CPreferences::KELVORConvectionModel_Interior_Woven,
     &CPreferences::KELVORConvectionScalar_Interior_Woven},
    {"KELVORConvectionModel_Integral_Venetian", "KELVORConvectionScalar_Integral_Venetian",
     &CPreferences::KELVORConvectionModel_Integral_Venetian,
     &CPreferences::KELVORConvectionScalar_Integral_Venetian},
    {"KELVORConvectionModel_Integral_Woven", "KELVORConvectionScalar_Integral_Woven",
     &CPreferences::KELVORConvectionModel_Integral_Woven,
     &CPreferences::KELVORConvectionScalar_Integral_Woven},
    {"KELVORConvectionModel_Exterior_Venetian", "KELVORConvectionScalar_Exterior_Venetian",
     &CPreferences::KELVORConvectionModel_Exterior_Venetian,
     &CPreferences::KELVORConvectionScalar_Exterior_Venetian},
    {"KELVORConvectionModel_Exterior_Woven", "KELVORConvectionScalar_Exterior_Woven",
     &CPreferences::KELVORConvectionModel_Exterior_Woven,
     &CPreferences::KELVORConvectionScalar_Exterior_Woven},
};

// The value formatter's text with a fixed number of decimals, no unit conversion and no
// leading blanks ("1000.0000", "0.70000").
std::string Decimals(double value, int decimals) { return FormatValue(value, decimals, 0, 0); }

// Inch-pound defaults converted with the unit table's fixed factors, whatever the current
// unit system (quantity 3 U-factor, 6 length).
float FromIP(double value, int quantity) { return static_cast<float>(IPToStored(value, quantity)); }
}  // namespace

// Fills thePreferences key by key, then checks the keys not read here, then logs. The second
// argument of each call is the value used when the key is missing, unreadable or out of range.
void CF5App::ReadSettings() {
  CPreferences& p = thePreferences;
  SettingsReader r(m_IniFile);

  theUnitSystem = r.Int("UnitSystem", 1);
  p.DisplayPrecision = r.Int("DisplayPrecision", 3);
  p.DebugMode = r.Bool("DebugMode", 0);
  p.CreateLogFile = r.Bool("CreateLogFile", 0);
  p.ShowCRWarning = r.Bool("ShowCRWarning", 0);
  p.FritDebug = r.Bool("FritDebug", 0);
  p.UseNominalHeight = r.Bool("UseNominalHeight", 0);
  p.NominalWindowHeight = r.Float("NominalWindowHeight", 1000.0f);
  p.NominalGlazingHeight = r.Float("NominalGlazingHeight", 1000.0f);
  p.NominalGlazingWidth = r.Float("NominalGlazingWidth", 1000.0f);
  // Read as a number, so any nonzero value switches it on; WriteSettingsBack stores it as 1 or 0.
  p.UseNominalGlassThickness = r.Float("UseNominalGlassThickness", 0.0f) != 0.0f;
  p.FrameLpToLsRatio = r.Float("FrameLpToLsRatio", 1.0f);
  // A second guard after the reader's own check: zero or a negative ratio becomes 1, with no
  // message from this line.
  if (p.FrameLpToLsRatio <= 0.0f) p.FrameLpToLsRatio = 1.0f;
  p.KaldeLpToLsRatio = r.Float("KaldeLpToLsRatio", 0.0f);
  // The flag is derived, not stored: the default 0 leaves it off, while a ratio of 0.06 turns it
  // on.
  p.KaldeLpToLsRatioFlag = p.KaldeLpToLsRatio > 0.0f;
  p.DefaultFrameAbs = r.Float("DefaultFrameAbs", 0.3f);
  // Keys count from 1 and the arrays from 0: i = 0 reads NominalMin1, i = 19 reads NominalMin20.
  // With the defaults, minimum 0 and maximum -1, no value can lie between the two.
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i + 1);
    p.NominalMin[i] = r.Float(("NominalMin" + n).c_str(), 0.0f);
    p.NominalMax[i] = r.Float(("NominalMax" + n).c_str(), -1.0f);
    p.Nominal[i] = r.Float(("Nominal" + n).c_str(), 0.0f);
  }
  m_strP5StandardsPath = r.String("P5StandardsPath", "");
  p.FrameToleranceGlazingSystemThickness = r.Float("FrameToleranceGlazingSystemThickness", 0.25f);
  p.FrameToleranceGlazingSystemUcenter = r.Float("FrameToleranceGlazingSystemUcenter", 0.25f);
  p.ExportDBFilename = r.String("ExportDBFilename", "");
  p.ExportFilename = r.String("ExportFilename", "");
  p.ImportDBFilename = r.String("ImportDBFilename", "");
  p.FENRIKBlankDBFilename = r.String("FENRIKBlankDBFilename", "F7BlankDB.mdb");
  p.DebugOutputFilename = r.String("DebugOutputFilename", "F7Debug.dat");
  p.ExportFormat = r.Int("ExportFormat", 0);
  // Only the default is converted from inch-pound; a value found in the settings is taken as it
  // stands.
  p.GenericDividerUval = r.Float("GenericDividerUval", FromIP(0.4, 3));
  p.GenericDividerAbs = r.Float("GenericDividerAbs", 0.3f);
  p.GenericDividerPDD1 = r.Float("GenericDividerPDD1", FromIP(0.75, 6));
  p.GenericDividerPDD2 = r.Float("GenericDividerPDD2", FromIP(1.5, 6));
  p.GenericDividerWettedLength1 = r.Float("GenericDividerWettedLength1", FromIP(0.75, 6));
  p.GenericDividerWettedLength2 = r.Float("GenericDividerWettedLength2", FromIP(1.5, 6));
  // Set without reading the key, so a stored 0 has no effect at start-up.
  p.EnableShadingSystems = true;
  p.SpecularMatrixOpticalCalc = r.Bool("SpecularMatrixOpticalCalc", 0);
  p.MatrixFullOrvantaSolar = r.Bool("MatrixFullOrvantaSolar", 0);
  p.MatrixFullOrvantaVisible = r.Bool("MatrixFullOrvantaVisible", 0);
  p.MatrixSpectralMethod = r.Int("MatrixSpectralMethod", 0);
  p.EnableForceMatrixSingleBand = r.Bool("EnableForceMatrixSingleBand", 0);
  p.MatrixBasis = r.Int("MatrixBasis", 0);
  p.NVisibleBands = r.Int("NVisibleBands", 4);
  p.NIRBands = r.Int("NIRBands", 3);
  p.VenetianSOLCalcMethod = r.Int("VenetianSOLCalcMethod", 1);
  p.VenetianFIRCalcMethod = r.Int("VenetianFIRCalcMethod", 2);
  p.VenetianNsegments = r.Int("VenetianNsegments", 5);
  p.CalcThreads = r.Int("CalcThreads", 0);
  p.KELVORStandard = r.Int("KELVORStandard", 1);
  p.SpectralCompressionMinimumVisibleBands = r.Int("SpectralCompressionMinimumVisibleBands", 10);
  p.SpectralCompressionMaximumVisibleBands = r.Int("SpectralCompressionMaximumVisibleBands", 100);
  p.SpectralCompressionMinimumIRBands = r.Int("SpectralCompressionMinimumIRBands", 10);
  p.SpectralCompressionMaximumIRBands = r.Int("SpectralCompressionMaximumIRBands", 100);
  p.SpectralWeightVisible = r.Float("SpectralWeightVisible", 0.49f);
  // One default serves all rows: model 1 here and scalar 0.7 in the next loop.
  for (const ConvectionKeys& c : kConvection) p.*c.model = r.Int(c.modelKey, 1);
  for (const ConvectionKeys& c : kConvection) p.*c.scalar = r.Float(c.scalarKey, 0.7f);
  // This and the next few switches are kept as integers, so a value above 1 survives where Bool
  // would reduce it to true.
  p.ShowAllOpticsErrors = r.Int("ShowAllOpticsErrors", 0);
  p.AutoBSDFXML = r.Int("AutoBSDFXML", 1);
  p.WriteCSVOutput = r.Int("WriteCSVOutput", 1);
  p.DBIntegrityCheck = r.Int("DBIntegrityCheck", 1);
  p.EnableLumivex = r.Int("EnableLumivex", 0);
  p.DeflectionTemperatureInitial = r.Float("DeflectionTemperatureInitial", 25.0f);
  p.DeflectionPressureInitial = r.Float("DeflectionPressureInitial", 101325.0f);
  p.DeflectionPressureAtmospheric = r.Float("DeflectionPressureAtmospheric", 101325.0f);
  // The update checker's settings object reads its own eight keys.
  updater::UpdateSettings& updates = updater::ApplicationUpdateSettings();
  const updater::UpdateSettings::Reader storeReader = updates.GetReader();
  // The update settings are made to read through r for this one Load, which gives their keys the
  // same range check and fault message and enters them in m_read before CheckTheRest runs.
  updates.SetReader([&r](const std::string& key, int def) { return r.Int(key.c_str(), def); });
  updates.Load();
  // The lambda refers to the local r, so the earlier reader must be back in place before this
  // function returns.
  updates.SetReader(storeReader);
  p.UseTorrUnits = r.Bool("UseTorrUnits", 0);
  p.ChromgenicStateIndex_OutputFile = r.Int("ChromgenicStateIndex_OutputFile", 0);

  // Stays behind the last read, the update checker's included, because it treats every key not yet
  // read as its own to check.
  r.CheckTheRest();
  r.LogFaults();
}

// Writes the current values, not the text that was loaded: a DisplayPrecision that could not be
// read came in as 3, and 3 replaces the bad text unless it was changed meanwhile. Keys that are
// read but not listed here, such as FritDebug or the GenericDivider values, are not touched.
void CF5App::WriteSettingsBack() {
  const CPreferences& p = thePreferences;
  IniFile& s = m_IniFile;
  const char* sec = kSettingsSection;
  auto setBool = [&](const char* key, bool v) { s.SetInt(sec, key, v ? 1 : 0); };
  // An empty value leaves the stored entry alone, so a path that was not set in this run does not
  // wipe out the one in the settings.
  auto setIfNotEmpty = [&](const char* key, const std::string& v) {
    if (!v.empty()) s.SetString(sec, key, v);
  };

  s.SetInt(sec, "UnitSystem", theUnitSystem);
  setIfNotEmpty("WindowDatabase", m_strMainDatabasePath);
  setIfNotEmpty("P5Database", m_strP5DatabasePath);
  setIfNotEmpty("P5UserDatabase", m_strP5UserDatabasePath);
  setIfNotEmpty("P5StandardsPath", m_strP5StandardsPath);
  s.SetInt(sec, "VisualStyle", m_iVisualStyle);
  s.SetInt(sec, "DisplayPrecision", p.DisplayPrecision);
  setBool("DebugMode", p.DebugMode);
  setBool("CreateLogFile", p.CreateLogFile);
  setBool("ShowCRWarning", p.ShowCRWarning);
  setBool("UseNominalHeight", p.UseNominalHeight);
  setBool("UseNominalGlassThickness", p.UseNominalGlassThickness);
  // Rounded to four decimals, so finer digits are lost on the way through the settings: 1000.00004
  // goes back as 1000.0000.
  s.SetString(sec, "NominalWindowHeight", Decimals(p.NominalWindowHeight, 4));
  s.SetString(sec, "NominalGlazingHeight", Decimals(p.NominalGlazingHeight, 4));
  s.SetString(sec, "NominalGlazingWidth", Decimals(p.NominalGlazingWidth, 4));
  // Unlike the paths above, these three names are written even when empty, so clearing one lasts
  // into the next run.
  s.SetString(sec, "ExportDBFilename", p.ExportDBFilename);
  s.SetString(sec, "ExportFilename", p.ExportFilename);
  s.SetString(sec, "ImportDBFilename", p.ImportDBFilename);
  s.SetInt(sec, "ExportFormat", p.ExportFormat);
  s.SetString(sec, "DefaultFrameAbs", Decimals(p.DefaultFrameAbs, 4));
  s.SetString(sec, "FrameToleranceGlazingSystemThickness",
              Decimals(p.FrameToleranceGlazingSystemThickness, 4));
  setBool("EnableShadingSystems", p.EnableShadingSystems);
  setBool("SpecularMatrixOpticalCalc", p.SpecularMatrixOpticalCalc);
  s.SetInt(sec, "AutoBSDFXML", p.AutoBSDFXML);
  s.SetInt(sec, "WriteCSVOutput", p.WriteCSVOutput);
  setBool("MatrixFullOrvantaSolar", p.MatrixFullOrvantaSolar);
  setBool("MatrixFullOrvantaVisible", p.MatrixFullOrvantaVisible);
  s.SetInt(sec, "MatrixSpectralMethod", p.MatrixSpectralMethod);
  s.SetInt(sec, "MatrixBasis", p.MatrixBasis);
  s.SetInt(sec, "NVisibleBands", p.NVisibleBands);
  s.SetInt(sec, "NIRBands", p.NIRBands);
  s.SetInt(sec, "VenetianSOLCalcMethod", p.VenetianSOLCalcMethod);
  s.SetInt(sec, "VenetianFIRCalcMethod", p.VenetianFIRCalcMethod);
  s.SetInt(sec, "VenetianNsegments", p.VenetianNsegments);
  s.SetInt(sec, "CalcThreads", p.CalcThreads);
  // Uses the same table as the reading, which keeps each key paired with its member.
  for (const ConvectionKeys& c : kConvection) s.SetInt(sec, c.modelKey, p.*c.model);
  s.SetString(sec, "NominalWindowHeight", Decimals(p.NominalWindowHeight, 4));
  for (const ConvectionKeys& c : kConvection) s.SetString(sec, c.scalarKey, Decimals(p.*c.scalar, 5));
  s.SetInt(sec, "KELVORStandard", p.KELVORStandard);
  s.SetInt(sec, "EnableLumivex", p.EnableLumivex);
  s.SetInt(sec, "DBIntegrityCheck", p.DBIntegrityCheck);
  // These three go through SetFloat, so the store chooses their text form instead of the four
  // decimals used above.
  s.SetFloat(sec, "DeflectionTemperatureInitial", static_cast<float>(p.DeflectionTemperatureInitial));
  s.SetFloat(sec, "DeflectionPressureInitial", static_cast<float>(p.DeflectionPressureInitial));
  s.SetFloat(sec, "DeflectionPressureAtmospheric", static_cast<float>(p.DeflectionPressureAtmospheric));
  // The update checker's values live in its own settings object, not in thePreferences, so that
  // object saves them itself.
  updater::ApplicationUpdateSettings().Save();
  setBool("UseTorrUnits", p.UseTorrUnits);
  s.SetInt(sec, "ChromgenicStateIndex_OutputFile", p.ChromgenicStateIndex_OutputFile);
}
