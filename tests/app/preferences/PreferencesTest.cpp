// The preferences record's settings getters, the Preferences sheet (Cancel and OK) and its
// calculation pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/F5App.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/ui/PreferencesSheet.h"
#include "base/ui/PreferencesThermalCalcs.h"
#include "libraries/ui/P5Options.h"
#include "updater/UpdateSettings.h"
#include "updater/ui/UpdatePreferencesPage.h"
#include "mainframe/GuiTestSupport.h"
#include "shading/kalde/KaldeRuns.h"

namespace {

using mainframe_test::GuiTest;
using mainframe_test::LibraryFixture;

class PreferencesTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    saved = thePreferences;
    theApp.m_strMainDatabasePath = fixture.file.string();
    // The Optical Data page reopens the PRISMO database on OK; here that is only counted.
    RegisterOpticalDataPage();
    SetPrismoDatabaseOpener([this] {
      ++prismoReopens;
      return true;
    });
  }
  void TearDown() override {
    SetPrismoDatabaseOpener(nullptr);
    thePreferences = saved;
    GuiTest::TearDown();
  }
  static CP5Options* OpticalDataPage(CPreferencesSheet& sheet) {
    return dynamic_cast<CP5Options*>(sheet.Tabs()->widget(3));
  }
  static IniFile& Store() { return RunningProgram().m_IniFile; }
  static QLineEdit* Edit(QWidget& page, int id) {
    for (QLineEdit* e : page.findChildren<QLineEdit*>())
      if (e->property("fenrikControlId").toInt() == id) return e;
    return nullptr;
  }
  // Rows of the windows and glazing systems with the out-of-date bit set.
  static long OutOfDateRows() {
    long n = 0;
    for (const char* table : {"Window", "GlzSys"}) {
      fenrik::dao::DaoRecordset rs(&GetMainDatabase());
      rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT [Status] FROM [") + table + "]");
      for (; !rs.IsEOF(); rs.MoveNext())
        if (!rs.GetFieldValue(0).IsNull() && (rs.GetFieldValue(0).AsInt64() & 16) != 0) ++n;
    }
    return n;
  }
  CPreferences saved;
  int prismoReopens = 0;
};

TEST_F(PreferencesTest, ConditionGettersReadTheStoreAtEveryCall) {
  IniFile& ini = Store();
  ini.SetInt(kSettingsSection, "CINT", 5);
  ini.SetString(kSettingsSection, "CIT3", "12.5");
  EXPECT_EQ(thePreferences.GetCINT(), 3);
  EXPECT_FLOAT_EQ(thePreferences.GetCIT(4), 12.5f);
  ini.SetInt(kSettingsSection, "CINT", 2);
  EXPECT_FLOAT_EQ(thePreferences.GetCIT(2), ini.GetFloat(kSettingsSection, "CIT2", 10.3f));
  ini.SetInt(kSettingsSection, "CINRH", -4);
  EXPECT_EQ(thePreferences.GetCINRH(), 0);
  ini.SetInt(kSettingsSection, "CITemperatureType", 0);
  EXPECT_EQ(thePreferences.GetCICount(), 0);
  EXPECT_FLOAT_EQ(thePreferences.GetCIRH(7), ini.GetFloat(kSettingsSection, "CIRH3", 0.7f));
  ini.SetString(kSettingsSection, "CITI", "warm");
  EXPECT_FLOAT_EQ(thePreferences.GetCITI(), 21.0f);
}

TEST_F(PreferencesTest, SettingsReadAtTheirUseFallBackToTheirDefaults) {
  IniFile& ini = Store();
  // A missing key is written with its default; text that is not a number gives the default.
  EXPECT_EQ(SettingInt("ThermochromicConvergenceMaxIterations", 100), 100);
  EXPECT_TRUE(ini.HasKey(kSettingsSection, "ThermochromicConvergenceMaxIterations"));
  EXPECT_FLOAT_EQ(SettingFloat("ThermochromicConvergenceTolerance", 0.01f), 0.01f);
  EXPECT_TRUE(ini.HasKey(kSettingsSection, "ThermochromicConvergenceTolerance"));
  const struct {
    const char* key;
    const char* text;
  } unreadable[] = {{"HoneycombLvxScatRayCount", "many"}, {"VacuumMaxPressure", "low"}};
  for (const auto& c : unreadable) {
    ini.SetString(kSettingsSection, c.key, c.text);
    EXPECT_EQ(SettingInt(c.key, 7), 7) << c.key;
    EXPECT_FLOAT_EQ(SettingFloat(c.key, 2.5f), 2.5f) << c.key;
  }
  ini.SetString(kSettingsSection, "HoneycombLvxScatRayCount", "2500");
  EXPECT_EQ(SettingInt("HoneycombLvxScatRayCount", 1000), 2500);
}

TEST_F(PreferencesTest, CancelChangesNothing) {
  thePreferences.DisplayPrecision = 4;
  thePreferences.KELVORStandard = 3;
  Store().SetInt(kSettingsSection, "Language", 0);
  theApp.m_iP5DBChoice = 1;
  const long outOfDate = OutOfDateRows();
  OnNextModal([](QWidget* w) {
    auto* sheet = qobject_cast<CPreferencesSheet*>(w);
    ASSERT_NE(sheet, nullptr);
    Edit(sheet->m_options, 1225)->setText("7");
    sheet->m_options.RadioIP()->click();
    sheet->m_thermal.StandardList()->setCurrentIndex(0);
    OpticalDataPage(*sheet)->findChildren<QRadioButton*>().at(0)->click();
    sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  });
  theApp.OnPreferences();
  EXPECT_EQ(prismoReopens, 0);
  EXPECT_EQ(thePreferences.DisplayPrecision, 4);
  EXPECT_EQ(thePreferences.KELVORStandard, 3);
  EXPECT_EQ(theUnitSystem, 1);
  EXPECT_EQ(theApp.m_iP5DBChoice, 1);
  EXPECT_EQ(Store().GetInt(kSettingsSection, "Language", -1), 0);
  EXPECT_EQ(OutOfDateRows(), outOfDate);
}

// A fresh installation has no KALDE password, and a cellular shade's thermal run says where to
// enter it: the page and field it names are there, and what is typed there is the setting the
// runs read. The field never shows the password; Cancel keeps the stored one, and a visit that
// leaves the field empty stores none.
TEST_F(PreferencesTest, TheThermalCalcsPageTakesTheKaldePasswordUnseen) {
  const std::string said = fenrik::shading::KaldePasswordMissingMessage(Store().GetFileName());
  EXPECT_NE(said.find("enter it as KALDE password on the Thermal Calcs page of Preferences"), std::string::npos)
      << said;
  // One visit after another, each from what the one before left; the first from a store with
  // no password.
  struct Visit {
    const char* what;
    const char* typed;  // nullptr: the field left as shown
    bool ok;
    const char* after;  // nullptr: no password
  };
  const Visit visits[] = {
      {"a fresh installation, OK with the field untouched", nullptr, true, nullptr},
      {"a fresh installation, a word typed and Cancel", "quartz lamp 42", false, nullptr},
      {"a fresh installation, a word typed", "quartz lamp 42", true, "quartz lamp 42"},
      {"the stored password, shown unseen and kept", nullptr, true, "quartz lamp 42"},
      {"another typed and Cancel", "new word", false, "quartz lamp 42"},
      {"another typed", "new word", true, "new word"},
  };
  IniFile& ini = Store();
  const auto password = [&ini] {
    return ini.HasKey(kSettingsSection, "KaldePassword") ? ini.GetString(kSettingsSection, "KaldePassword", "")
                                                         : std::string();
  };
  ASSERT_EQ(password(), "");
  const bool keyAtStart = ini.HasKey(kSettingsSection, "KaldePassword");
  const char* stored = nullptr;
  for (const Visit& c : visits) {
    SCOPED_TRACE(c.what);
    bool seen = false;
    OnNextModal([&](QWidget* w) {
      auto* sheet = qobject_cast<CPreferencesSheet*>(w);
      ASSERT_NE(sheet, nullptr);
      // The field the message names, on the page it names.
      QWidget* page = nullptr;
      for (int i = 0; i < sheet->Tabs()->count(); ++i)
        if (sheet->Tabs()->tabText(i) == QStringLiteral("Thermal Calcs")) page = sheet->Tabs()->widget(i);
      ASSERT_EQ(page, &sheet->m_thermal);
      QLineEdit* field = sheet->m_thermal.KaldePasswordEdit();
      ASSERT_NE(field, nullptr);
      bool labelled = false;
      for (QLabel* label : page->findChildren<QLabel*>())
        labelled = labelled || (label->text() == QStringLiteral("KALDE password") && label->buddy() == field);
      EXPECT_TRUE(labelled);
      EXPECT_EQ(field->echoMode(), QLineEdit::Password);
      EXPECT_EQ(field->text().toStdString(), stored ? stored : "");
      if (stored) EXPECT_EQ(field->displayText().toStdString().find(stored), std::string::npos);
      if (c.typed) field->setText(QString::fromUtf8(c.typed));
      seen = true;
      sheet->findChild<QDialogButtonBox*>()->button(c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    theApp.OnPreferences();
    EXPECT_TRUE(seen);
    EXPECT_EQ(password(), c.after ? c.after : "");
    // Opening Preferences writes no empty password of its own.
    if (!c.after) EXPECT_EQ(ini.HasKey(kSettingsSection, "KaldePassword"), keyAtStart);
    stored = c.after;
  }
  ini.SetString(kSettingsSection, "KaldePassword", "");
}

TEST_F(PreferencesTest, OkAppliesTheUnitSystemBeforeTheHeights) {
  thePreferences.NominalGlazingHeight = 1000.0f;
  thePreferences.NominalWindowHeight = 1500.0f;
  thePreferences.KELVORStandard = 2;  // offered by no entry
  thePreferences.DebugMode = false;
  const long outOfDate = OutOfDateRows();
  CPreferencesSheet sheet;
  const int shown = theApp.FillPreferencesSheet(sheet);
  EXPECT_EQ(shown, -1);
  EXPECT_EQ(sheet.m_thermal.StandardList()->currentIndex(), -1);
  EXPECT_EQ(Edit(sheet.m_options, 1224)->text().toStdString(), "1000.000");
  sheet.m_options.RadioIP()->click();
  EXPECT_EQ(Edit(sheet.m_options, 1224)->text().toStdString(), "39.370");
  // A height that is not positive is refused and the stored one kept.
  Edit(sheet.m_options, 1226)->setText("-3");
  for (QCheckBox* b : sheet.m_options.findChildren<QCheckBox*>())
    if (b->property("fenrikControlId").toInt() == 1250) b->setChecked(true);
  ASSERT_TRUE(sheet.OnOK());
  theApp.ApplyPreferencesSheet(sheet, shown);

  EXPECT_EQ(theUnitSystem, 0);
  // Shown as 39.370 inches and left so: the height stored, not its rounded text read back.
  EXPECT_FLOAT_EQ(thePreferences.NominalGlazingHeight, 1000.0f);
  EXPECT_FLOAT_EQ(thePreferences.NominalWindowHeight, 1500.0f);
  // No standard chosen: stored as -1 and no result marked out of date.
  EXPECT_EQ(thePreferences.KELVORStandard, -1);
  EXPECT_EQ(OutOfDateRows(), outOfDate);
  // Debug output turned on opens its file in the main database's folder.
  EXPECT_TRUE(thePreferences.DebugMode);
  EXPECT_TRUE(std::filesystem::exists(fixture.folder / "Debug" / thePreferences.DebugOutputFilename));
  ASSERT_FALSE(ui.calls.empty());
  EXPECT_EQ(ui.calls.back().text, "Please enter a number greater than 0");
}

TEST_F(PreferencesTest, ResultSettingsMarkEveryResultOutOfDate) {
  struct Case {
    const char* what;
    std::function<void(CPreferencesSheet&)> change;
    long outOfDate;
  };
  const long rows = LibraryFixture::Count("SELECT COUNT(*) FROM [Window]") + LibraryFixture::Count("SELECT COUNT(*) FROM [GlzSys]");
  const Case cases[] = {
      {"nothing", [](CPreferencesSheet&) {}, 0},
      {"standard", [](CPreferencesSheet& s) { s.m_thermal.StandardList()->setCurrentIndex(1); }, rows},
      {"nominal thickness",
       [](CPreferencesSheet& s) {
         for (QCheckBox* b : s.m_options.findChildren<QCheckBox*>())
           if (b->property("fenrikControlId").toInt() == 1272) b->setChecked(true);
       },
       rows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GetMainDatabase().Execute("UPDATE [Window] SET [Status] = 0", fenrik::dao::dbFailOnError);
    GetMainDatabase().Execute("UPDATE [GlzSys] SET [Status] = 0", fenrik::dao::dbFailOnError);
    thePreferences.KELVORStandard = 1;
    thePreferences.UseNominalGlassThickness = false;
    CPreferencesSheet sheet;
    const int shown = theApp.FillPreferencesSheet(sheet);
    c.change(sheet);
    ASSERT_TRUE(sheet.OnOK());
    theApp.ApplyPreferencesSheet(sheet, shown);
    EXPECT_EQ(OutOfDateRows(), c.outOfDate);
  }
  EXPECT_EQ(thePreferences.KELVORStandard, 1);
}

TEST_F(PreferencesTest, FractionalValuesComeBackAsTheyWere) {
  thePreferences.KELVORConvectionScalar_Exterior_Woven = 0.7f;
  thePreferences.DeflectionTemperatureInitial = 22.5;
  thePreferences.DeflectionPressureAtmospheric = 101325.25;
  thePreferences.KELVORConvectionModel_Integral_Venetian = 2;
  CPreferencesSheet sheet;
  const int shown = theApp.FillPreferencesSheet(sheet);
  EXPECT_EQ(sheet.m_thermal.ModelList(2)->currentText().toStdString(), "Scalar - material width");
  ASSERT_TRUE(sheet.OnOK());
  theApp.ApplyPreferencesSheet(sheet, shown);
  EXPECT_FLOAT_EQ(thePreferences.KELVORConvectionScalar_Exterior_Woven, 0.7f);
  EXPECT_EQ(thePreferences.KELVORConvectionModel_Integral_Venetian, 2);
  EXPECT_DOUBLE_EQ(thePreferences.DeflectionTemperatureInitial, 22.5);
  EXPECT_DOUBLE_EQ(thePreferences.DeflectionPressureAtmospheric, 101325.25);
}

TEST_F(PreferencesTest, OpticalPageKeepsItsOutputChoicesConsistent) {
  thePreferences.EnableForceMatrixSingleBand = false;
  thePreferences.WriteCSVOutput = 1;
  thePreferences.AutoBSDFXML = 1;
  thePreferences.MatrixFullOrvantaSolar = false;
  thePreferences.MatrixFullOrvantaVisible = false;
  thePreferences.MatrixSpectralMethod = 2;
  thePreferences.NVisibleBands = 20;
  thePreferences.NIRBands = 12;
  CPreferencesSheet sheet;
  const int shown = theApp.FillPreferencesSheet(sheet);
  CPreferencesOpticalCalcs& page = sheet.m_optical;
  EXPECT_EQ(page.SpectralList()->count(), 3);
  EXPECT_TRUE(Edit(page, 1229)->isEnabled());
  page.WriteCSVBox()->click();
  EXPECT_FALSE(page.WriteXMLBox()->isChecked());
  EXPECT_FALSE(page.WriteXMLBox()->isEnabled());
  page.WriteCSVBox()->click();
  EXPECT_FALSE(page.WriteXMLBox()->isChecked());
  EXPECT_TRUE(page.SolarBox()->isChecked());
  EXPECT_TRUE(page.VisibleBox()->isChecked());
  // Neither band: the page warns and is applied all the same.
  page.SolarBox()->click();
  page.VisibleBox()->click();
  ASSERT_TRUE(sheet.OnOK());
  ASSERT_EQ(ui.calls.size(), 1u);
  EXPECT_NE(ui.calls[0].text.find("no CSV output file will be generated"), std::string::npos);
  theApp.ApplyPreferencesSheet(sheet, shown);
  EXPECT_EQ(thePreferences.WriteCSVOutput, 1);
  EXPECT_EQ(thePreferences.AutoBSDFXML, 0);
  EXPECT_FALSE(thePreferences.MatrixFullOrvantaSolar);

  // With condensed data a band count outside the compression limits keeps the sheet open on
  // its page; with full data the counts are not read (then kept as read).
  Edit(page, 1229)->setText("5");
  EXPECT_FALSE(sheet.OnOK());
  EXPECT_EQ(sheet.Tabs()->currentWidget(), &page);
  page.SpectralList()->setCurrentIndex(0);
  emit page.SpectralList()->activated(0);
  EXPECT_FALSE(Edit(page, 1229)->isEnabled());
  EXPECT_TRUE(sheet.OnOK());
  EXPECT_EQ(page.visibleBands, 20);
}

TEST_F(PreferencesTest, OpticalDataPageShowsTheStoredChoiceAndOkStoresTheNewOne) {
  Store().SetString(kSettingsSection, "P5Database", "/data/PRISMO.mdb");
  Store().SetString(kSettingsSection, "P5UserDatabase", "/data/prismo-user.mdb");
  Store().SetString(kSettingsSection, "P5StandardsPath", "/data/ISO15099.std");
  Store().SetInt(kSettingsSection, "P5DBChoice", 0);
  theApp.m_iP5DBChoice = 0;
  CPreferencesSheet sheet;
  const int shown = theApp.FillPreferencesSheet(sheet);
  ASSERT_EQ(sheet.Tabs()->count(), 7);
  EXPECT_EQ(sheet.Tabs()->tabText(3), "Optical Data");
  CP5Options* page = OpticalDataPage(sheet);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Edit(*page, 1264)->text(), "/data/PRISMO.mdb");
  EXPECT_EQ(Edit(*page, 1263)->text(), "/data/prismo-user.mdb");
  EXPECT_EQ(Edit(*page, 1267)->text(), "/data/ISO15099.std");
  const auto radios = page->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  EXPECT_TRUE(radios[0]->isChecked());
  // The user database chosen: OK reopens once and the store keeps the choice and the paths.
  radios[1]->click();
  EXPECT_EQ(theApp.m_iP5DBChoice, 0);
  ASSERT_TRUE(sheet.OnOK());
  EXPECT_EQ(prismoReopens, 1);
  EXPECT_EQ(theApp.m_iP5DBChoice, 1);
  theApp.ApplyPreferencesSheet(sheet, shown);
  EXPECT_EQ(Store().GetInt(kSettingsSection, "P5DBChoice", -1), 1);
  EXPECT_EQ(Store().GetString(kSettingsSection, "P5Database", ""), "/data/PRISMO.mdb");
  EXPECT_EQ(Store().GetString(kSettingsSection, "P5UserDatabase", ""), "/data/prismo-user.mdb");
  EXPECT_EQ(Store().GetString(kSettingsSection, "P5StandardsPath", ""), "/data/ISO15099.std");
}

// Without a PRISMO database an OK of the sheet as shipped (CSV output on, no band chosen) that
// only switches the units says nothing of the optical data: no band message, no database error,
// no file chooser. A visit that changes the database choice is told, in words, that no optical
// database is set and where to set it.
TEST_F(PreferencesTest, OkWithoutAnOpticalDatabaseSaysSoOnceAndAsksForNoFile) {
  SetPrismoDatabaseOpener([] { return theApp.OpenPrismoDatabase(); });
  const CPreferences shipped;
  thePreferences.WriteCSVOutput = shipped.WriteCSVOutput;
  thePreferences.MatrixFullOrvantaSolar = shipped.MatrixFullOrvantaSolar;
  thePreferences.MatrixFullOrvantaVisible = shipped.MatrixFullOrvantaVisible;
  const std::string missing = (fixture.folder / "PRISMO.mdb").string();
  Store().SetString(kSettingsSection, "P5Database", missing);
  Store().SetString(kSettingsSection, "P5UserDatabase", "");
  // A stored choice the page cannot show (as an older settings file may hold) is no change.
  theApp.m_iP5DBChoice = 7;
  ASSERT_TRUE(RunningProgram().FindPrismoDatabaseFile().empty());
  struct Visit {
    const char* what;
    bool chooseUser;
    const char* told;  // text of the one message, or null for none
  };
  const Visit visits[] = {
      {"units switched", false, nullptr},
      {"again", false, nullptr},
      {"user database chosen", true, "no PRISMO user database file is chosen"},
      {"units switched after it", false, nullptr},
  };
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.what);
    ui.calls.clear();
    OnNextModal([&v](QWidget* w) {
      auto* sheet = qobject_cast<CPreferencesSheet*>(w);
      ASSERT_NE(sheet, nullptr);
      sheet->m_options.RadioIP()->click();
      if (v.chooseUser) OpticalDataPage(*sheet)->findChildren<QRadioButton*>().at(1)->click();
      sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    theApp.OnPreferences();
    if (!v.told) {
      EXPECT_TRUE(ui.calls.empty()) << ui.calls.front().kind << ": " << ui.calls.front().text;
      continue;
    }
    ASSERT_EQ(ui.calls.size(), 1u) << ui.calls.back().text;
    EXPECT_EQ(ui.calls[0].kind, "MessageBox");
    const std::string& text = ui.calls[0].text;
    EXPECT_EQ(text.rfind("No optical database is set: ", 0), 0u) << text;
    EXPECT_NE(text.find(v.told), std::string::npos) << text;
    EXPECT_NE(text.find("File > Preferences > Optical Data"), std::string::npos) << text;
  }
  EXPECT_FALSE(GetPrismoDatabase().IsOpen());
  EXPECT_EQ(theUnitSystem, 0);
}

TEST_F(PreferencesTest, UpdatesPageIsTheLastTabAndOkAppliesIt) {
  updater::UpdateSettings& settings = updater::ApplicationUpdateSettings();
  const updater::UpdateSettings before = settings;
  settings.ApplyPreferencesPage({1, 10, 0, true, true, true, true, false});
  CPreferencesSheet sheet;
  theApp.FillPreferencesSheet(sheet);
  ASSERT_EQ(sheet.Tabs()->count(), 7);
  EXPECT_EQ(sheet.Tabs()->tabText(6), "Updates");
  auto* page = dynamic_cast<updater::UpdatePreferencesPage*>(sheet.Tabs()->widget(6));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->FrequencyButton(1)->isChecked());
  EXPECT_EQ(page->DaysEdit()->text(), "10");
  EXPECT_FALSE(page->BetaBox()->isEnabled());
  page->FrequencyButton(2)->click();
  page->NotifyButton(1)->click();
  page->BetaBox()->setChecked(false);
  page->AnonymousBox()->click();
  ASSERT_TRUE(sheet.OnOK());
  EXPECT_EQ(settings.GetFrequencyOption(), 2);
  EXPECT_EQ(settings.GetNotifyOption(), 1);
  EXPECT_FALSE(settings.GetNotifyBeta());
  EXPECT_TRUE(settings.GetNotifyNFRC());
  EXPECT_FALSE(settings.GetEnableGUID());
  EXPECT_TRUE(settings.GetAnonymousUpdates());
  // The exit writes them into the settings store.
  theApp.WriteSettingsBack();
  EXPECT_EQ(Store().GetString(kSettingsSection, "UpdateNotificationFrequency", ""), "2");
  EXPECT_EQ(Store().GetString(kSettingsSection, "NotifyBeta", ""), "0");
  EXPECT_EQ(Store().GetString(kSettingsSection, "AnonymousUpdates", ""), "1");
  settings = before;
}

// A number the setting's range does not take is refused at its field, with the field's name and
// the range, and the sheet stays open with the stored value unchanged (99 decimals would make
// the editors show 60-digit numbers).
TEST_F(PreferencesTest, NumbersOutsideTheirSettingsRangeAreRefusedAtTheField) {
  const struct {
    int page;  // 0 Options, 2 Optical Calcs
    int id;
    const char* text;
    const char* says;
  } cases[] = {
      {0, 1225, "99", "Display precision: Please enter a whole number from 0 to 8."},
      {0, 1225, "-5", "Display precision: Please enter a whole number from 0 to 8."},
      {0, 1225, "1000000000", "Display precision: Please enter a whole number from 0 to 8."},
      {2, 1367, "100000000", "# of segments: Please enter a whole number from 1 to 1000."},
      {2, 1367, "0", "# of segments: Please enter a whole number from 1 to 1000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in control " + std::to_string(c.id));
    thePreferences.DisplayPrecision = 4;
    thePreferences.VenetianNsegments = 5;
    CPreferencesSheet sheet;
    const int shown = theApp.FillPreferencesSheet(sheet);
    QWidget* page = sheet.Tabs()->widget(c.page);
    ASSERT_NE(Edit(*page, c.id), nullptr);
    Edit(*page, c.id)->setText(c.text);
    ui.calls.clear();
    EXPECT_FALSE(sheet.OnOK());
    ASSERT_FALSE(ui.calls.empty());
    EXPECT_EQ(ui.calls.back().text, c.says);
    EXPECT_EQ(thePreferences.DisplayPrecision, 4);
    EXPECT_EQ(thePreferences.VenetianNsegments, 5);
    if (c.page == 0 && std::string(c.text) == "99") {
      sheet.resize(640, 520);
      sheet.show();
      std::filesystem::create_directories(SCREENSHOT_DIR);
      EXPECT_TRUE(sheet.grab().save(QString(SCREENSHOT_DIR) + "/preferences-precision-refused.png"));
    }
    // Mended, the value is taken.
    Edit(*page, c.id)->setText(c.page == 0 ? "8" : "1000");
    ASSERT_TRUE(sheet.OnOK());
    theApp.ApplyPreferencesSheet(sheet, shown);
    EXPECT_EQ(c.page == 0 ? thePreferences.DisplayPrecision : thePreferences.VenetianNsegments, c.page == 0 ? 8 : 1000);
  }
}

// Leaving a whole-number field with a number its setting does not take says so there, once
// (not only at OK), and the field keeps the focus; OK then refuses it without a second message.
TEST_F(PreferencesTest, AWholeNumberOutsideItsRangeIsRefusedWhenItsFieldIsLeft) {
  const struct {
    int page;
    int id;
    const char* text;
    const char* says;
  } cases[] = {
      {0, 1225, "99", "Display precision: Please enter a whole number from 0 to 8."},
      {2, 1367, "0", "# of segments: Please enter a whole number from 1 to 1000."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    thePreferences.DisplayPrecision = 4;
    CPreferencesSheet sheet;
    theApp.FillPreferencesSheet(sheet);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.Tabs()->setCurrentIndex(c.page);
    QLineEdit* edit = Edit(*sheet.Tabs()->widget(c.page), c.id);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QApplication::processEvents();
    edit->selectAll();
    ui.calls.clear();
    QTest::keyClicks(edit, QString::fromUtf8(c.text));
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
    EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, c.says);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_FALSE(sheet.OnOK());
    EXPECT_EQ(ui.CallsOf("MessageBox").size(), 1u);
    EXPECT_EQ(thePreferences.DisplayPrecision, 4);
  }
}

TEST_F(PreferencesTest, PagesRenderedForTheEye) {
  CPreferencesSheet sheet;
  theApp.FillPreferencesSheet(sheet);
  sheet.resize(640, 520);
  sheet.show();
  std::filesystem::create_directories(SCREENSHOT_DIR);
  const char* names[] = {"preferences-options.png",      "preferences-thermal.png",   "preferences-optical.png",
                         "preferences-optical-data.png", "preferences-lumivex.png", "preferences-deflection.png",
                         "preferences-updates.png"};
  ASSERT_EQ(sheet.Tabs()->count(), 7);
  for (int i = 0; i < 7; ++i) {
    sheet.Tabs()->setCurrentIndex(i);
    EXPECT_TRUE(sheet.grab().save(QString(SCREENSHOT_DIR) + "/" + names[i])) << names[i];
  }
}

}  // namespace

// A language outside its range is named and English shown on the Options page, where the
// stored number would be shown as it stands.
TEST_F(PreferencesTest, ALanguageOutsideItsRangeIsNamedAndEnglishShown) {
  for (const char* text : {"99", "-1", "1x"}) {
    SCOPED_TRACE(text);
    Store().SetString(kSettingsSection, "Language", text);
    ForgetReportedSettings();
    (void)TakeUnreadableSettingLines();
    CPreferencesSheet sheet;
    theApp.FillPreferencesSheet(sheet);
    std::string named;
    for (const std::string& line : TakeUnreadableSettingLines()) named += line + "\n";
    Store().SetInt(kSettingsSection, "Language", 0);
    EXPECT_EQ(sheet.m_options.language, 0);
    EXPECT_NE(named.find(std::string("The setting Language in section FENRIK7 holds \"") + text + "\""),
              std::string::npos)
        << named;
  }
}
