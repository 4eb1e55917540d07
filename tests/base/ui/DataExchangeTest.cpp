#include "base/ui/DataExchange.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "base/ScriptedUserInterface.h"
#include "base/Units.h"
#include "base/Utilities.h"

namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

class DataExchangeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No display in tests: the offscreen platform unless the run names another.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (QApplication::instance() == nullptr) app_ = new QApplication(argc, argv);
  }
  void SetUp() override {
    saved_ = theUnitSystem;
    dialog_ = new QDialog;
    edit_ = new QLineEdit(dialog_);
    SetControlId(edit_, 1201);
  }
  void TearDown() override {
    delete dialog_;
    theUnitSystem = saved_;
  }
  static QApplication* app_;
  QDialog* dialog_ = nullptr;
  QLineEdit* edit_ = nullptr;
  int saved_ = 1;
  ScriptedUserInterface ui_;
  ScopedUserInterface scoped_{ui_};
};
QApplication* DataExchangeTest::app_ = nullptr;

}  // namespace

TEST_F(DataExchangeTest, LoadsAndSavesThroughTheRegisteredFormat) {
  theUnitSystem = 0;
  SetDialogFormat(dialog_, 1201, 1, 1, 5);  // temperature, one decimal, temperature check
  double value = 20.0;
  CDataExchange load(dialog_, false);
  DDX_UnitDouble(&load, 1201, value);
  EXPECT_EQ(edit_->text(), "68.0");

  edit_->setText(" 212 ");
  CDataExchange save(dialog_, true);
  DDX_UnitDouble(&save, 1201, value);
  EXPECT_NEAR(value, 100.0, 1e-12);

  edit_->setText("2000");  // 1093 C: refused, value and text unchanged
  EXPECT_THROW(DDX_UnitDouble(&save, 1201, value), CUserException);
  EXPECT_NEAR(value, 100.0, 1e-12);
  EXPECT_EQ(edit_->text(), "2000");
  EXPECT_EQ(ui_.CallsOf("MessageBox").back().text, "The temperature you entered is too high");

  edit_->setText("12a");
  EXPECT_THROW(DDX_UnitDouble(&save, 1201, value), CUserException);
  EXPECT_EQ(ui_.CallsOf("MessageBox").back().text, "Please enter a number.");
}

TEST_F(DataExchangeTest, UnregisteredControlsUseTheDefaultAndDestroyedDialogsLeaveTheTable) {
  theUnitSystem = 0;
  float value = 2.75f;
  CDataExchange load(dialog_, false);
  DDX_UnitFloat(&load, 1201, value);
  EXPECT_EQ(edit_->text(), "3");  // default: 0 decimals, no conversion

  const int before = theDialogFormats.GetSize();
  SetDialogFormat(dialog_, 1201, 2, 6, 2);
  SetDialogFormat(dialog_, 1202, 2, 6, 2);
  EXPECT_EQ(theDialogFormats.GetSize(), before + 2);
  const DialogHandle handle = DialogHandleOf(dialog_);
  delete dialog_;
  dialog_ = nullptr;
  EXPECT_EQ(theDialogFormats.GetSize(), before);
  EXPECT_EQ(theDialogFormats.Find(handle, 1201), theDialogFormats.Find(0, 0));
}

TEST_F(DataExchangeTest, ParseUnitEditAndPlainText) {
  theUnitSystem = 0;
  float f = 0;
  edit_->setText("1");
  EXPECT_TRUE(ParseUnitEdit(edit_, &f, 6));
  EXPECT_NEAR(f, 25.4f, 1e-4f);
  edit_->setText("3 in");
  EXPECT_FALSE(ParseUnitEdit(edit_, &f, 6));
  EXPECT_FLOAT_EQ(f, 3.0f);
  edit_->setText("-5000");  // no range check here
  double d = 0;
  EXPECT_TRUE(ParseUnitEditDouble(edit_, &d, 0));
  SetUnitEditText(edit_, 25.4, 6, 2);
  EXPECT_EQ(edit_->text(), "1.00");

  std::int32_t id = 0;
  edit_->setText("123");
  CDataExchange save(dialog_, true);
  DDX_TextLong(&save, 1201, id);
  EXPECT_EQ(id, 123);
  std::int16_t small = 0;
  edit_->setText("70000");
  EXPECT_THROW(DDX_TextShort(&save, 1201, small), CUserException);
  EXPECT_THROW(DDX_TextInt(&save, 999, id), std::invalid_argument);
}

TEST_F(DataExchangeTest, AnEditTiedToACalculationLimitRefusesWhatTheCalculationRefusesInTheUnitsShown) {
  // Frame U-factor: the format's own check refuses only negative values, the calculation also
  // refuses 0 and anything above 1000 W/m2-K.
  SetDialogFormat(dialog_, 1201, 3, 3, 1);
  SetCalcInputLimit(edit_, "frame", "Uval");
  struct Case {
    int system;
    const char* typed;
    bool accepted;
    const char* message;
  };
  const Case cases[] = {
      {1, "2.5", true, ""},
      {1, "1000", true, ""},
      {1, "0", false, "Please enter a number greater than 0 and at most 1000 W/m2-K."},
      {1, "1e-50", false, "Please enter a number greater than 0 and at most 1000 W/m2-K."},  // 0 as a float
      {1, "1000.01", false, "Please enter a number greater than 0 and at most 1000 W/m2-K."},
      {1, "-1", false, "Please enter a number of 0 or greater"},
      {0, "176.11", true, ""},
      {0, "176.12", false, "Please enter a number greater than 0 and at most 176.11 Btu/h-ft2-F."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    theUnitSystem = c.system;
    ui_.calls.clear();
    float value = 1.0f;
    edit_->setText(c.typed);
    CDataExchange save(dialog_, true);
    if (c.accepted) {
      DDX_UnitFloat(&save, 1201, value);
      EXPECT_TRUE(ui_.CallsOf("MessageBox").empty());
    } else {
      EXPECT_THROW(DDX_UnitFloat(&save, 1201, value), CUserException);
      EXPECT_FLOAT_EQ(value, 1.0f);
      ASSERT_EQ(ui_.CallsOf("MessageBox").size(), 1u);
      EXPECT_EQ(ui_.CallsOf("MessageBox").back().text, c.message);
    }
  }
  // Without a limit a float edit still refuses a number a float cannot hold; a double edit
  // takes it.
  QLineEdit* plain = new QLineEdit(dialog_);
  SetControlId(plain, 1202);
  SetDialogFormat(dialog_, 1202, 3, 0, 0);
  plain->setText("1e39");
  CDataExchange save(dialog_, true);
  float f = 0;
  EXPECT_THROW(DDX_UnitFloat(&save, 1202, f), CUserException);
  EXPECT_EQ(ui_.CallsOf("MessageBox").back().text, "This number is too large to be stored.");
  double d = 0;
  DDX_UnitDouble(&save, 1202, d);
  EXPECT_EQ(d, 1e39);
}

// Leaving a numeric field checks what was typed against its range: the check kind the field
// registered and, for a temperature, absolute zero whatever the kind. The message names the field
// and the range, once for one text; a value in range, an empty field or a text still being
// entered elsewhere says nothing. The exchange that saves refuses the same text without a second
// message and stores nothing.
TEST_F(DataExchangeTest, LeavingAFieldRefusesAValueOutsideItsRangeByName) {
  auto* label = new QLabel("Inside temperature:", dialog_);
  label->setBuddy(edit_);
  // The user tabs out of the field.
  const auto leave = [this] {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit_, &out);
  };
  struct Case {
    int system, quantity, check;
    const char* typed;
    const char* refusal;  // nullptr: accepted
  };
  const Case cases[] = {
      {1, 1, 0, "-500", "Inside temperature: Please enter a temperature above absolute zero"},
      {0, 1, 0, "-460", "Inside temperature: Please enter a temperature above absolute zero"},
      {1, 1, 5, "-273.15", "Inside temperature: Please enter a temperature above absolute zero"},
      {1, 2, 0, "-274", "Inside temperature: Please enter a temperature above absolute zero"},
      {1, 6, 2, "-5", "Inside temperature: Please enter a number greater than 0"},
      {1, 1, 0, "-273", nullptr},
      {0, 1, 0, "-459", nullptr},
      {1, 6, 2, "5", nullptr},
      {1, 1, 0, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in system " + std::to_string(c.system));
    theUnitSystem = c.system;
    SetDialogFormat(dialog_, 1201, 2, c.quantity, c.check);
    ui_.calls.clear();
    edit_->setText(c.typed);
    leave();
    const auto shown = ui_.CallsOf("MessageBox");
    if (!c.refusal) {
      EXPECT_TRUE(shown.empty()) << shown[0].text;
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind(c.refusal, 0), 0u) << shown[0].text;
    // Left again with the same text, and saved: refused without a second word, nothing stored.
    leave();
    double value = 20.0;
    CDataExchange save(dialog_, true);
    EXPECT_THROW(DDX_UnitDouble(&save, 1201, value), CUserException);
    EXPECT_EQ(value, 20.0);
    EXPECT_EQ(ui_.CallsOf("MessageBox").size(), 1u);
  }
}
