#include "base/SettingRanges.h"
#include "base/HoneycombRayFloor.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>

#include "base/IniFile.h"
#include "platform/paths/InputFile.h"
#include "base/RunningProgram.h"

namespace {
constexpr double kIntMin = INT_MIN, kIntMax = INT_MAX;
constexpr double kHuge = 1e30;
constexpr SettingKind W = SettingKind::Whole, F = SettingKind::Flag, R = SettingKind::Real;
constexpr SettingFault kRefused = SettingFault::Refused;

SettingRange Whole(const char* key, double low, double high, const char* def) {
  return {"FENRIK7", key, W, low, high, false, def, SettingFault::Replaced};
}
SettingRange Flag(const char* key, const char* def) {
  return {"FENRIK7", key, F, kIntMin, kIntMax, false, def, SettingFault::Replaced};
}
SettingRange Real(const char* key, double low, double high, const char* def, bool lowExcluded = false) {
  return {"FENRIK7", key, R, low, high, lowExcluded, def, SettingFault::Replaced};
}

// Keys built from parts, kept for the table's life (a deque never moves what it holds).
const char* KeptKey(std::string key) {
  static std::deque<std::string> keys;
  keys.push_back(std::move(key));
  return keys.back().c_str();
}

std::vector<SettingRange> BuildTable() {
  std::vector<SettingRange> t = {
      // Display and logging.
      Whole("UnitSystem", 0, 1, "1"),  // 0 IP, 1 SI
      Whole("DisplayPrecision", 0, 8, "3"),
      Flag("DebugMode", "0"),
      Flag("CreateLogFile", "0"),
      Flag("ShowCRWarning", "0"),
      Flag("FritDebug", "0"),
      // Nominal sizes (mm).
      Flag("UseNominalHeight", "0"),
      Real("NominalWindowHeight", 0, 100000, "1000.000000", true),
      Real("NominalGlazingHeight", 0, 100000, "1000.000000", true),
      Real("NominalGlazingWidth", 0, 100000, "1000.000000", true),
      // Read as a real: any value other than 0 turns it on.
      Real("UseNominalGlassThickness", -kHuge, kHuge, "0.000000"),
      // Frames: a ratio of 0 or less means 1, and a KALDE ratio of 0 or less means none.
      Real("FrameLpToLsRatio", -kHuge, kHuge, "1.000000"),
      Real("KaldeLpToLsRatio", -kHuge, kHuge, "0.000000"),
      Real("DefaultFrameAbs", 0, 1, "0.300000"),
  };
  // The nominal glass-thickness table (mm; a maximum of -1 ends the table's rows).
  for (int i = 1; i <= 20; ++i)
    for (const char* stem : {"NominalMin", "NominalMax", "Nominal"})
      t.push_back(Real(KeptKey(stem + std::to_string(i)), -1, 1000,
                       std::string(stem) == "NominalMax" ? "-1.000000" : "0.000000"));
  const std::vector<SettingRange> rest = {
      // Fractions of the glazing system's thickness and centre U-factor (2000 % at most).
      Real("FrameToleranceGlazingSystemThickness", 0, 20, "0.250000"),
      Real("FrameToleranceGlazingSystemUcenter", 0, 20, "0.250000"),
      Whole("ExportFormat", kIntMin, kIntMax, "0"),
      // Generic divider: U-factor W/m2-K, absorptance, dimensions in mm.
      Real("GenericDividerUval", 0, 100, "2.271306", true),
      Real("GenericDividerAbs", 0, 1, "0.300000"),
      Real("GenericDividerPDD1", 0, 10000, "19.049999"),
      Real("GenericDividerPDD2", 0, 10000, "38.099998"),
      Real("GenericDividerWettedLength1", 0, 10000, "19.049999"),
      Real("GenericDividerWettedLength2", 0, 10000, "38.099998"),
      // Optical calculations: the choices of the Optical Calcs page.
      Flag("SpecularMatrixOpticalCalc", "0"),
      Flag("MatrixFullOrvantaSolar", "0"),
      Flag("MatrixFullOrvantaVisible", "0"),
      Whole("MatrixSpectralMethod", 0, 3, "0"),
      Flag("EnableForceMatrixSingleBand", "0"),
      Whole("MatrixBasis", 0, 2, "0"),
      Whole("NVisibleBands", 1, 1000, "4"),
      Whole("NIRBands", 1, 1000, "3"),
      Whole("VenetianSOLCalcMethod", 1, 2, "1"),
      Whole("VenetianFIRCalcMethod", 0, 3, "2"),
      Whole("VenetianNsegments", 1, 1000, "5"),
      // 0: one thread per core; more than the cores count as the cores.
      Whole("CalcThreads", 0, kIntMax, "0"),
      // 2 and 3 the two EN 673 standards; -1 (no choice), 0 and 1 ISO 15099.
      Whole("KELVORStandard", -1, 3, "1"),
      Whole("SpectralCompressionMinimumVisibleBands", 1, 1000, "10"),
      Whole("SpectralCompressionMaximumVisibleBands", 1, 1000, "100"),
      Whole("SpectralCompressionMinimumIRBands", 1, 1000, "10"),
      Whole("SpectralCompressionMaximumIRBands", 1, 1000, "100"),
      Real("SpectralWeightVisible", 0, 1, "0.490000"),
  };
  t.insert(t.end(), rest.begin(), rest.end());
  for (const char* where : {"Interior_Venetian", "Interior_Woven", "Integral_Venetian", "Integral_Woven",
                            "Exterior_Venetian", "Exterior_Woven"})
    t.push_back(Whole(KeptKey(std::string("KELVORConvectionModel_") + where), 0, 3, "1"));
  for (const char* where : {"Interior_Venetian", "Interior_Woven", "Integral_Venetian", "Integral_Woven",
                            "Exterior_Venetian", "Exterior_Woven"})
    t.push_back(Real(KeptKey(std::string("KELVORConvectionScalar_") + where), 0, 2, "0.700000"));
  static const std::string defaultRays = std::to_string(kDefaultHoneycombRayCount);
  const std::vector<SettingRange> tail = {
      Flag("ShowAllOpticsErrors", "0"),
      Flag("AutoBSDFXML", "1"),
      Flag("WriteCSVOutput", "1"),
      Flag("DBIntegrityCheck", "1"),
      Flag("EnableLumivex", "0"),
      // Deflection: degrees Celsius above absolute zero, pascals.
      Real("DeflectionTemperatureInitial", -273.15, 1000, "25.000000", true),
      Real("DeflectionPressureInitial", 0, 10000000, "101325.000000", true),
      Real("DeflectionPressureAtmospheric", 0, 10000000, "101325.000000", true),
      // The update checker's choices.
      Whole("UpdateNotificationFrequency", kIntMin, kIntMax, "0"),
      Whole("UpdateNotificationFrequencyDays", 0, 36500, "1"),
      Whole("NotifyOption", kIntMin, kIntMax, "0"),
      Flag("NotifyBeta", "0"),
      Flag("NotifyNFRC", "0"),
      Flag("NotifyRelease", "0"),
      Flag("EnableGUID", "1"),
      Flag("AnonymousUpdates", "0"),
      Flag("UseTorrUnits", "0"),
      // -99 (or any index past the last) reports the last state.
      Whole("ChromgenicStateIndex_OutputFile", kIntMin, kIntMax, "0"),

      // Read where they are used.
      Whole("Language", 0, 1, "0"),
      Flag("P5DBChoice", "0"),
      Flag("LumivexAutoStart", "1"),
      // Any whole number: the log writer keeps its own rule for a cap of 0 or less.
      Whole("LogFileMaxSizeinKB", kIntMin, kIntMax, "1024"),
      // Condensation index: the counts of points above 3 count as 3.
      Whole("CITemperatureType", kIntMin, kIntMax, "1"),
      Whole("CINT", kIntMin, kIntMax, "3"),
      Whole("CINRH", kIntMin, kIntMax, "3"),
      Real("CIDELTADEWPOINT", 0, 50, "0.300000"),
      Real("CIEXPONENT", 0, 10, "0.333333", true),
      Real("CIRH1", 0, 1, "0.300000"),
      Real("CIRH2", 0, 1, "0.500000"),
      Real("CIRH3", 0, 1, "0.700000"),
      Real("CIT1", -273.15, 100, "2.900000", true),
      Real("CIT2", -273.15, 100, "10.300000", true),
      Real("CIT3", -273.15, 100, "15.400000", true),
      Real("CITI", -273.15, 100, "21.000000", true),
      Real("CITO", -273.15, 100, "-18.000000", true),
      Real("MaxHorizontalTilt", 0, 180, "20.000000"),
      Real("MinVerticalTilt", 0, 180, "90.000000"),
      // Vacuum gaps: pascals and millimetres.
      Real("VacuumMaxPressure", 0, 101325, "13.332200", true),
      Real("PressureVacuumDefault", 0, 101325, "0.132000", true),
      Real("VacuumMaxGapThickness", 0, 1000, "1.000000", true),
      // Iterations of the thermochromic and cellular-shade calculations.
      Whole("ThermochromicConvergenceMaxIterations", 0, 100000, "100"),
      Real("ThermochromicConvergenceTolerance", 0, 1000, "0.010000", true),
      Whole("CellularShadeConvergenceMaxIterations", 1, 1000, "15"),
      Real("CellularShadeConvergenceTolerance", 0, 1000, "0.010000", true),
      Whole("KaldeTimeoutSeconds", 1, 604800, "600"),
      Real("UpdateTimeoutSeconds", 0, 3600, "5.000000", true),
      Whole("DontPromptUpdateDays", 0, 36500, "7"),
      // Reports and exports.
      Real("EnergyPlusHin", 0, 1000, "8.000000", true),
      Real("EnergyPlusHout", 0, 1000, "30.000000", true),

      // The cellular-shade generator: fewer rays per direction than kMinHoneycombRayCount leave
      // the results noisier than a stored result may be, so a count from 1 up to it is taken up
      // to it, named (HoneycombRayCountOf); the walls must be at least as wide (m) as the generator's
      // sample (2 mm), or rays pass beside them; the stacked copies of the cell only extend
      // the model.
      {"FENRIK7", "HoneycombLvxScatRayCount", W, 1, 10000000, false, defaultRays.c_str(), kRefused},
      {"FENRIK7", "HoneycombCellWidth", R, 0.002, 1000, false, "2", kRefused},
      {"FENRIK7", "NumberOfStackedHoneycombCells", W, 1, 1000, false, "10", kRefused},
  };
  t.insert(t.end(), tail.begin(), tail.end());
  return t;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Trim(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && Blank(text[b])) ++b;
  while (e > b && Blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string Number(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
}  // namespace

const std::vector<SettingRange>& AllSettingRanges() {
  static const std::vector<SettingRange> table = BuildTable();
  return table;
}

const SettingRange* FindSettingRange(const std::string& section, const std::string& key) {
  const std::string s = Lower(section), k = Lower(key);
  for (const SettingRange& r : AllSettingRanges())
    if (Lower(r.section) == s && Lower(r.key) == k) return &r;
  return nullptr;
}

std::string DescribeSettingRange(const SettingRange& r) {
  switch (r.kind) {
    case SettingKind::Flag:
      return "a whole number (0 off, any other value on)";
    case SettingKind::Whole:
      if (r.low <= kIntMin && r.high >= kIntMax) return "a whole number";
      return "a whole number from " + Number(r.low) + " to " + Number(r.high);
    case SettingKind::Real:
      if (r.low <= -kHuge && r.high >= kHuge) return "a finite number";
      return std::string("a number ") + (r.lowExcluded ? "more than " : "from ") + Number(r.low) +
             (r.lowExcluded ? " and at most " : " to ") + Number(r.high);
  }
  return "a number";
}

std::optional<long long> StrictWholeNumber(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  if (*begin == '+') ++begin;  // from_chars takes a minus sign only
  if (begin == end || *begin == '+') return std::nullopt;
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value, 10);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<double> StrictRealNumber(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  if (*begin == '+') ++begin;
  if (begin == end || *begin == '+') return std::nullopt;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> SettingValueInRange(const SettingRange& r, const std::string& text, bool* readable) {
  if (readable) *readable = false;
  std::optional<double> value;
  if (r.kind == SettingKind::Real) {
    value = StrictRealNumber(text);
  } else if (const std::optional<long long> whole = StrictWholeNumber(text)) {
    value = static_cast<double>(*whole);
  }
  if (!value) return std::nullopt;
  // A whole number beyond 32 bits is read, but outside every range.
  if (readable) *readable = true;
  if (r.kind != SettingKind::Real && (*value < kIntMin || *value > kIntMax)) return std::nullopt;
  if (*value > r.high) return std::nullopt;
  if (r.lowExcluded ? !(*value > r.low) : !(*value >= r.low)) return std::nullopt;
  return value;
}

std::string SettingReplacedMessage(const SettingRange& r, const std::string& text, const std::string& defaultText) {
  bool readable = false;
  SettingValueInRange(r, text, &readable);
  return std::string("The setting ") + r.key + " in section " + r.section + " holds \"" + text + "\", which " +
         (readable ? "is outside its range" : "cannot be read") + "; its default " + defaultText +
         " is used. It takes " + DescribeSettingRange(r) + ".";
}

std::string SettingRefusedMessage(const SettingRange& r, const std::string& text, const std::string& what) {
  return std::string("The setting ") + r.key + " in section " + r.section + " holds \"" + Trim(text) +
         "\", which is not " + DescribeSettingRange(r) + "; " + what + ".";
}

std::string SettingsFileProblem(const std::string& path) {
  // Read without waiting on a pipe; a file that cannot be read is named by its reader.
  std::string raw;
  if (!ReadInputFile(path, raw).empty()) return std::string();
  if (raw.size() >= 2 && ((raw[0] == '\xFF' && raw[1] == '\xFE') || (raw[0] == '\xFE' && raw[1] == '\xFF')))
    return "it is UTF-16 text; a settings file is 8-bit text (UTF-8 or Windows-1252)";
  // Lines counted as the settings reader ends them (a carriage return alone ends one too).
  const std::string bytes = IniFile::WithLineFeeds(raw);
  std::size_t line = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') ++line;
    if (c == 0)
      return "it holds a NUL byte (line " + std::to_string(line) +
             "), as UTF-16 text or binary data does; a settings file is 8-bit text (UTF-8 or Windows-1252)";
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", c);
      return std::string("it holds the control character ") + code + " (line " + std::to_string(line) +
             "), which no settings file holds: it is not text";
    }
  }
  return std::string();
}

std::optional<int> HoneycombRayCountOf(const std::string& text, bool* raised) {
  if (raised) *raised = false;
  const SettingRange* range = FindSettingRange("FENRIK7", "HoneycombLvxScatRayCount");
  const std::optional<double> value = range ? SettingValueInRange(*range, text) : std::nullopt;
  if (!value) return std::nullopt;
  const int count = static_cast<int>(*value);
  if (count >= kMinHoneycombRayCount) return count;
  if (raised) *raised = true;
  return kMinHoneycombRayCount;
}

std::string HoneycombRayCountRaisedMessage(const std::string& text) {
  bool raised = false;
  HoneycombRayCountOf(text, &raised);
  if (!raised) return std::string();
  const std::string floor = std::to_string(kMinHoneycombRayCount);
  return "The setting HoneycombLvxScatRayCount in section FENRIK7 holds \"" + Trim(text) + "\", fewer than " +
         floor + " rays, with which a cellular shade's results are noisier than a stored result may be; " + floor +
         " is used.";
}

std::optional<int> HoneycombRayCountSetting(bool* raised) {
  if (raised) *raised = false;
  IniFile& ini = RunningProgram().m_IniFile;
  if (!ini.HasKey("FENRIK7", "HoneycombLvxScatRayCount")) return kDefaultHoneycombRayCount;
  return HoneycombRayCountOf(ini.GetString("FENRIK7", "HoneycombLvxScatRayCount", ""), raised);
}

int HoneycombRayCountOrDefault() { return HoneycombRayCountSetting().value_or(kDefaultHoneycombRayCount); }
