#include "base/ui/DataExchange.h"

#include <QApplication>
#include <QDialog>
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
