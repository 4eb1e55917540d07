// The "Options" page: unit switching of the height texts, and the range checks of its numbers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <cstdlib>

#include "base/ScriptedUserInterface.h"
#include "base/Units.h"
#include "base/ui/CalcOptions.h"

namespace {

// Drives a CCalcOptions page without showing it. A test fills the page's public members, calls
// OnInitDialog to load them into the edits, changes a radio button or a text, then calls
// OnUnitSystem or UpdateData(true) itself. Edits are found by the number in their fenrikControlId
// property, and the messages of the page are read back from ui.calls, because scope installs ui
// for the length of a test. theUnitSystem is global, so it is set to 1 before and after each test.
class CalcOptionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "calc_options";
    static char* argv[] = {name, nullptr};
    // The last argument 0 keeps a platform that the environment already names.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override { theUnitSystem = 1; }
  void TearDown() override { theUnitSystem = 1; }
  static QLineEdit* Edit(QWidget& page, int id) {
    for (QLineEdit* e : page.findChildren<QLineEdit*>())
      if (e->property("fenrikControlId").toInt() == id) return e;
    // Callers dereference the result at once, so an id that no edit carries crashes the test
    // instead of failing it.
    return nullptr;
  }
  ScriptedUserInterface ui;
  ScopedUserInterface scope{ui};
};

TEST_F(CalcOptionsTest, HeightsTravelThroughTheirThreeDecimalText) {
  CCalcOptions page;
  page.unitSystem = 1;
  page.glazingSystemHeightText = "1000";
  page.nominalWindowHeightText = "not a number";
  page.heightUnitLabel = page.windowHeightUnitLabel = "mm";
  page.OnInitDialog();

  page.RadioIP()->setChecked(true);
  page.OnUnitSystem();
  // 1000 / 25.4 = 39.3701, shown with three decimals.
  EXPECT_EQ(Edit(page, 1224)->text().toStdString(), "39.370");
  EXPECT_EQ(page.heightUnitLabel, "inches");
  EXPECT_EQ(page.windowHeightUnitLabel, "inches");
  // A text that is no number stays as it was.
  EXPECT_EQ(Edit(page, 1226)->text().toStdString(), "not a number");

  // Back, untouched: the value typed, not the rounded inches shown in between.
  page.RadioSI()->setChecked(true);
  page.OnUnitSystem();
  // Converting the shown 39.370 back would give 999.998, so this text proves that the stored value
  // was used.
  EXPECT_EQ(Edit(page, 1224)->text().toStdString(), "1000.000");
  EXPECT_EQ(page.glazingSystemHeightStored, 1000.0);
  EXPECT_EQ(page.heightUnitLabel, "mm");
  // A number typed in inches is taken as typed.
  page.RadioIP()->setChecked(true);
  page.OnUnitSystem();
  // The same number as the 39.370 shown, but a different text, so it counts as typed: 39.37 * 25.4
  // = 999.998.
  Edit(page, 1224)->setText("39.37");
  page.RadioSI()->setChecked(true);
  page.OnUnitSystem();
  EXPECT_EQ(Edit(page, 1224)->text().toStdString(), "999.998");
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(CalcOptionsTest, RangeChecksOfAbsorptanceAndTolerance) {
  struct Case {
    int control;
    const char* text;
    bool accepted;
    const char* message;
  };
  const Case cases[] = {
      {1579, "2000", true, ""},
      {1579, "2001", false, "Frame Glazing System Thickness Tolerance %: Please enter a number between 0 and 2000"},
      {1228, "1", true, ""},
      {1228, "1.5", false, "Default Frame Absorptance: Please enter a number between 0 and 1"},
      {1228, "abc", false, "Default Frame Absorptance: Please enter a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui.calls.clear();
    CCalcOptions page;
    page.unitSystem = 1;
    // Both start values lie within their ranges, so only the edit changed below can be refused.
    page.frameThicknessTolerance = 0.25f;
    page.defaultFrameAbsorptance = 0.3f;
    page.OnInitDialog();
    Edit(page, c.control)->setText(c.text);
    EXPECT_EQ(page.UpdateData(true), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(ui.calls.empty());
    } else {
      ASSERT_EQ(ui.calls.size(), 1u);
      EXPECT_EQ(ui.calls[0].text, c.message);
    }
  }
  // 2000 % is stored as the fraction 20.
  CCalcOptions page;
  page.OnInitDialog();
  Edit(page, 1579)->setText("2000");
  ASSERT_TRUE(page.UpdateData(true));
  EXPECT_FLOAT_EQ(page.frameThicknessTolerance, 20.0f);
}

}  // namespace
