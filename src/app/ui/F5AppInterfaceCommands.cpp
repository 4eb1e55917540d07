// The commands the application object handles through the interface: Preferences, Tutorials,
// and a file handed over from outside.
#include <filesystem>
#include <stdexcept>

#include "app/F5App.h"
#include "app/ui/DocumentationDlg.h"
#include "platform/paths/Paths.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Units.h"
#include "database/F5DaoRecordset.h"
#include "base/ui/AboutDlg.h"
#include "base/ui/PreferencesSheet.h"
#include "libraries/ui/P5Options.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/MainFrame.h"

namespace {

// Null when there are no main frame services or they are not a CMainFrame, so callers test the
// result before using it as a frame.
CMainFrame* MainFrame() { return dynamic_cast<CMainFrame*>(GetMainFrameServices()); }

std::string StoredString(const char* key) {
  try {
    // A setting that cannot be read counts as empty, so that one failed read does not stop
    // Preferences from opening.
    return RunningProgram().m_IniFile.GetString(kSettingsSection, key, "");
  } catch (const std::exception&) {
    return std::string();
  }
}

// The folder part of a path: "/data/main.db" gives "/data", while a bare "main.db" gives an empty
// string.
std::string FolderOfPath(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string();
}

// A height of the Options page: the stored value it was shown with while its text is as shown,
// else the number typed, in the unit system now in use; unchanged when the text is no number or
// the height is not positive.
void ReadHeight(const std::string& text, const std::string& shown, double stored, float& field) {
  // The shown text is rounded, so reading it back would shift an untouched height a little at each
  // OK; the stored value avoids that.
  if (text == shown) {
    field = static_cast<float>(stored);
    return;
  }
  int error = 0;
  const double typed = StringToDouble(text.c_str(), &error);
  if (error != 0) return;
  try {
    // The assignment comes after the conversion has returned, so a conversion that throws leaves
    // field as it was.
    field = static_cast<float>(FromDisplayUnits(typed, 6, 2));
  } catch (const CUserException&) {
  }
}

// The address of the documentation page: a setting, with the program's own page by default.

}  // namespace

// Copies the current preferences into the members of the sheet's pages and then lets the pages
// show them. Call it before the sheet is run. The return value is the thermal standard as first
// shown, which ApplyPreferencesSheet needs to tell whether the user changed it.
int CF5App::FillPreferencesSheet(CPreferencesSheet& sheet) {
  CPreferences& p = thePreferences;
  // ApplyPreferencesSheet writes these three members back to the store even when no page changed
  // them, so they must hold the stored paths first.
  m_strP5DatabasePath = StoredString("P5Database");
  m_strP5UserDatabasePath = StoredString("P5UserDatabase");
  m_strP5StandardsPath = StoredString("P5StandardsPath");

  CCalcOptions& o = sheet.m_options;
  o.unitSystem = theUnitSystem;
  o.language = SettingInt("Language", 0);  // outside its range: named, and English shown
  o.displayPrecision = p.DisplayPrecision;
  o.createDebugOutput = p.DebugMode;
  o.createLogFile = p.CreateLogFile;
  o.useNominalHeights = p.UseNominalHeight;
  o.useNominalGlassThickness = p.UseNominalGlassThickness;
  const int decimals = theUnitSystem == 1 ? 3 : 6;
  // Text is what the user edits and Shown is its untouched copy; ReadHeight compares the two to
  // recognise an edit. The unrounded heights travel beside them in the Stored members.
  o.glazingSystemHeightText = o.glazingSystemHeightShown = FormatValue(p.NominalGlazingHeight, decimals, 6, 0);
  o.nominalWindowHeightText = o.nominalWindowHeightShown = FormatValue(p.NominalWindowHeight, decimals, 6, 0);
  o.glazingSystemHeightStored = p.NominalGlazingHeight;
  o.nominalWindowHeightStored = p.NominalWindowHeight;
  o.heightUnitLabel = o.windowHeightUnitLabel = GetUnitLabel(6);
  o.defaultFrameAbsorptance = p.DefaultFrameAbs;
  o.dontShowCRWarnings = p.ShowCRWarning;
  o.useTorrUnits = p.UseTorrUnits;
  o.dbIntegrityCheck = p.DBIntegrityCheck;
  o.frameThicknessTolerance = p.FrameToleranceGlazingSystemThickness;

  CPreferencesThermalCalcs& t = sheet.m_thermal;
  // The order is interior, integral, exterior, with Venetian before woven in each pair, so index 3
  // is integral woven. The pointer arrays in ApplyPreferencesSheet use the same order, and the two
  // functions must change together.
  t.models = {p.KELVORConvectionModel_Interior_Venetian, p.KELVORConvectionModel_Interior_Woven,
              p.KELVORConvectionModel_Integral_Venetian, p.KELVORConvectionModel_Integral_Woven,
              p.KELVORConvectionModel_Exterior_Venetian, p.KELVORConvectionModel_Exterior_Woven};
  t.scalars = {p.KELVORConvectionScalar_Interior_Venetian, p.KELVORConvectionScalar_Interior_Woven,
               p.KELVORConvectionScalar_Integral_Venetian, p.KELVORConvectionScalar_Integral_Woven,
               p.KELVORConvectionScalar_Exterior_Venetian, p.KELVORConvectionScalar_Exterior_Woven};
  // The page counts its choices from 0: a stored 1 becomes 0, a stored 3 becomes 1, and other
  // values become -1, neither choice. Step 7 of ApplyPreferencesSheet turns 0 and 1 back into 1
  // and 3.
  t.standard = p.KELVORStandard == 1 ? 0 : p.KELVORStandard == 3 ? 1 : -1;
  // Read only when stored, so that opening Preferences writes no empty password.
  if (m_IniFile.HasKey(kSettingsSection, "KaldePassword"))
    t.kaldePassword = m_IniFile.GetString(kSettingsSection, "KaldePassword", "");

  CPreferencesOpticalCalcs& c = sheet.m_optical;
  c.specularMatrix = p.SpecularMatrixOpticalCalc;
  c.writeCSV = p.WriteCSVOutput;
  c.writeXML = p.AutoBSDFXML;
  c.solarBand = p.MatrixFullOrvantaSolar;
  c.visibleBand = p.MatrixFullOrvantaVisible;
  c.spectralMethod = p.MatrixSpectralMethod;
  c.visibleBands = p.NVisibleBands;
  c.irBands = p.NIRBands;
  c.basis = p.MatrixBasis;
  // The stored method numbers are one above the page's index, so a stored 2 is shown as index 1;
  // ApplyPreferencesSheet adds the 1 again.
  c.venetianSolar = p.VenetianSOLCalcMethod - 1;
  c.venetianFIR = p.VenetianFIRCalcMethod - 1;
  c.segments = p.VenetianNsegments;
  c.minVisibleBands = p.SpectralCompressionMinimumVisibleBands;
  c.maxVisibleBands = p.SpectralCompressionMaximumVisibleBands;
  c.minIRBands = p.SpectralCompressionMinimumIRBands;
  c.maxIRBands = p.SpectralCompressionMaximumIRBands;
  c.forceSingleBand = p.EnableForceMatrixSingleBand;

  sheet.m_lumivex.enableLumivex = p.EnableLumivex;
  sheet.m_deflection.temperatureInitial = p.DeflectionTemperatureInitial;
  sheet.m_deflection.pressureInitial = p.DeflectionPressureInitial;
  sheet.m_deflection.pressureAtmospheric = p.DeflectionPressureAtmospheric;
  // Comes after all the assignments, because the pages load what they show from these members.
  sheet.InitPages();
  return t.standard;
}

// Carries the values of an accepted sheet back into the preferences, the application's members and
// the settings store. The numbered steps depend on their order: units come before heights, and the
// language and the views come last. shownStandard must be the value FillPreferencesSheet returned
// for this same sheet.
void CF5App::ApplyPreferencesSheet(CPreferencesSheet& sheet, int shownStandard) {
  CPreferences& p = thePreferences;
  const CCalcOptions& o = sheet.m_options;
  // 1. The unit system first: the heights below are read in the system they were typed in.
  if (o.unitSystem >= 0) {
    // With a main frame the change goes through it; without one the global is set directly, and a
    // choice above 0 becomes 1. A negative choice skips both and keeps the system in use.
    if (CMainFrame* frame = MainFrame()) frame->SetUnitSystem(o.unitSystem);
    else theUnitSystem = o.unitSystem == 0 ? 0 : 1;
  }
  // 2. and 3.
  p.DisplayPrecision = o.displayPrecision;
  // A change that makes stored results stale marks them all once, after step 7.
  bool resultsStale = false;
  // Compared before it is assigned, so that pressing OK without a change does not make the stored
  // results stale. The page holds a number where the preference is a flag, hence the test against
  // 0 on both lines.
  if (p.UseNominalGlassThickness != (o.useNominalGlassThickness != 0)) {
    p.UseNominalGlassThickness = o.useNominalGlassThickness != 0;
    resultsStale = true;
  }
  if (p.UseNominalHeight != (o.useNominalHeights != 0)) {
    p.UseNominalHeight = o.useNominalHeights != 0;
    resultsStale = true;
  }
  // 4.
  ReadHeight(o.glazingSystemHeightText, o.glazingSystemHeightShown, o.glazingSystemHeightStored, p.NominalGlazingHeight);
  ReadHeight(o.nominalWindowHeightText, o.nominalWindowHeightShown, o.nominalWindowHeightStored, p.NominalWindowHeight);
  // 5. Debug output opens in the folder of the main database when it is now on.
  p.DebugMode = o.createDebugOutput != 0;
  p.CreateLogFile = o.createLogFile != 0;
  // Follows the assignment of DebugMode, since the debug output depends on the new setting. The
  // folder is empty when the database path has no folder part.
  SetDataFolders(FolderOfPath(m_strMainDatabasePath));
  // 6.
  const CPreferencesThermalCalcs& t = sheet.m_thermal;
  const CPreferencesOpticalCalcs& c = sheet.m_optical;
  p.DBIntegrityCheck = o.dbIntegrityCheck;
  p.ShowCRWarning = o.dontShowCRWarnings != 0;
  p.UseTorrUnits = o.useTorrUnits != 0;
  p.AutoBSDFXML = c.writeXML;
  p.SpecularMatrixOpticalCalc = c.specularMatrix != 0;
  p.WriteCSVOutput = c.writeCSV;
  p.MatrixFullOrvantaVisible = c.visibleBand != 0;
  p.MatrixSpectralMethod = c.spectralMethod;
  p.MatrixFullOrvantaSolar = c.solarBand != 0;
  p.NVisibleBands = c.visibleBands;
  p.NIRBands = c.irBands;
  // Back from the page's index to the stored number, so index 0 is stored as 1; the solar method
  // below is treated alike.
  p.VenetianFIRCalcMethod = c.venetianFIR + 1;
  p.DefaultFrameAbs = o.defaultFrameAbsorptance;
  p.VenetianSOLCalcMethod = c.venetianSolar + 1;
  p.VenetianNsegments = c.segments;
  p.MatrixBasis = c.basis;
  // Pointers to the preference fields let the loops below copy by index; entry i must name the
  // same field as entry i in FillPreferencesSheet.
  int* models[6] = {&p.KELVORConvectionModel_Interior_Venetian, &p.KELVORConvectionModel_Interior_Woven,
                    &p.KELVORConvectionModel_Integral_Venetian, &p.KELVORConvectionModel_Integral_Woven,
                    &p.KELVORConvectionModel_Exterior_Venetian, &p.KELVORConvectionModel_Exterior_Woven};
  float* scalars[6] = {&p.KELVORConvectionScalar_Interior_Venetian, &p.KELVORConvectionScalar_Interior_Woven,
                       &p.KELVORConvectionScalar_Integral_Venetian, &p.KELVORConvectionScalar_Integral_Woven,
                       &p.KELVORConvectionScalar_Exterior_Venetian, &p.KELVORConvectionScalar_Exterior_Woven};
  for (size_t i = 0; i < 6; ++i) *models[i] = t.models[i];
  p.FrameToleranceGlazingSystemThickness = o.frameThicknessTolerance;
  for (size_t i = 0; i < 6; ++i) *scalars[i] = t.scalars[i];
  // 7.
  if (t.standard != shownStandard) resultsStale = true;
  // Up to three changes can ask for this, the two nominal settings and the standard, yet the
  // results are marked a single time.
  if (resultsStale) MarkAllResultsOutOfDate();
  p.KELVORStandard = t.standard == 0 ? 1 : t.standard == 1 ? 3 : -1;
  // A missing key compares as empty, so a password left blank creates no entry. Clearing a stored
  // password does differ, and stores the empty text.
  if (t.kaldePassword != (m_IniFile.HasKey(kSettingsSection, "KaldePassword")
                              ? m_IniFile.GetString(kSettingsSection, "KaldePassword", "")
                              : std::string()))
    m_IniFile.SetString(kSettingsSection, "KaldePassword", t.kaldePassword);
  // 8.
  p.EnableLumivex = sheet.m_lumivex.enableLumivex;
  p.DeflectionTemperatureInitial = sheet.m_deflection.temperatureInitial;
  p.DeflectionPressureInitial = sheet.m_deflection.pressureInitial;
  p.DeflectionPressureAtmospheric = sheet.m_deflection.pressureAtmospheric;
  // 9. The PRISMO choice and paths of the Optical Data page, and the language.
  for (CPropertyPage* page : sheet.Pages())
    if (auto* data = dynamic_cast<CP5Options*>(page)) {
      // Pages of other types are passed over; without a CP5Options page the members keep what
      // FillPreferencesSheet read.
      m_strP5DatabasePath = data->m_strP5Database;
      m_strP5UserDatabasePath = data->m_strP5UserDatabase;
      m_strP5StandardsPath = data->m_strStandardsPath;
      // A negative choice means none was selected, and the earlier one stays.
      if (data->m_iDBChoice >= 0) m_iP5DBChoice = data->m_iDBChoice;
    }
  IniFile& store = RunningProgram().m_IniFile;
  store.SetString(kSettingsSection, "P5StandardsPath", m_strP5StandardsPath);
  store.SetString(kSettingsSection, "P5Database", m_strP5DatabasePath);
  store.SetString(kSettingsSection, "P5UserDatabase", m_strP5UserDatabasePath);
  store.SetInt(kSettingsSection, "P5DBChoice", m_iP5DBChoice);
  // No selection, a negative value, is stored as 0, the same default FillPreferencesSheet reads.
  // It is stored before the language library is loaded.
  store.SetInt(kSettingsSection, "Language", o.language < 0 ? 0 : o.language);
  // 10.
  LoadLanguageLibrary();
  // Done last, so that the views are reloaded with the new units, precision and language already
  // in place.
  if (CMainFrame* frame = MainFrame()) frame->ReloadAllViews();
}

void CF5App::OnPreferences() {
  CMainFrame* frame = MainFrame();
  // Asked before the sheet opens, because an accepted sheet ends by reloading all views, the
  // active one among them. Without a main frame there is no view to leave, and the sheet opens
  // with no parent.
  if (frame && !frame->CanLeaveActiveView()) return;
  CPreferencesSheet sheet(frame);
  const int shownStandard = FillPreferencesSheet(sheet);
  // The sheet is accepted after its OnOK has read and applied the pages, so their members hold the
  // user's values from here on. Cancel leaves the preferences untouched.
  if (sheet.exec() != QDialog::Accepted) return;
  ApplyPreferencesSheet(sheet, shownStandard);
}

void CF5App::OnTutorials() {
  // The documentation installed with the program, as local pages: no web address is needed.
  const std::filesystem::path folder = fenrik::paths::DocumentationFolder();
  // An empty path means that no documentation folder was found; the user is then told so instead
  // of being shown a dialog with no pages.
  if (folder.empty()) {
    ShowMessageText("The documentation of FENRIK is not installed: its folder share/doc/fenrik beside the program "
                    "holds no README.md. The manual page f7(1) describes the command line.");
    return;
  }
  CDocumentationDlg dlg(folder, MainFrame());
  dlg.exec();
}

void CF5App::OpenDocumentFile(const std::string& path) {
  // Without a main frame there is nothing to open the database in, and the request does nothing.
  if (CMainFrame* frame = MainFrame()) frame->OpenDatabase(path.c_str());
}

// Entries are counted from 1: n = 1 gives files[0], and with four files both 0 and 5 throw.
std::string CF5App::GetRecentFile(int n) {
  const std::vector<std::string> files = CMainFrame::RecentFiles();
  if (n < 1 || n > static_cast<int>(files.size()))
    throw std::invalid_argument("The recent-file list holds no entry " + std::to_string(n) + ".");
  return files[static_cast<std::size_t>(n - 1)];
}

void CF5App::OnAppAbout() {
  CAboutDlg dlg(CF5Database::GetCurrentVersion(), MainFrame());
  // Set before exec, so that the line is in place while the dialog is on screen.
  dlg.m_programLine = m_strTitle;
  dlg.exec();
}
