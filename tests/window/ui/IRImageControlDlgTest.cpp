// The "Image control" dialog driven by keyboard: the humidity is limited to 0..100, the dew
// point follows the humidity and the inside temperature, and values keep their tenths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "glzsys/engine/Psychrometrics.h"
#include "window/ui/IRImageControlDlg.h"

namespace {

void App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

struct Dialog {
  CIRImageControlDlg dlg;
  Dialog() {
    dlg.show();
    QApplication::processEvents();
  }
  QLineEdit* Edit(int id) { return dlg.Edit(id); }
  // Clears the field and types text into it, as a user would.
  void Type(int id, const char* text) {
    QLineEdit* e = Edit(id);
    e->setFocus();
    QApplication::processEvents();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }
  double Value(int id) { return Edit(id)->text().toDouble(); }
};

const int kRH = 1233, kDew = 1234, kInside = 1033, kMax = 1230, kMin = 1229;

}  // namespace

TEST(IRImageControlDlgTest, DefaultsAndTheDewPointOfTheRoomAir) {
  App();
  Dialog d;
  EXPECT_DOUBLE_EQ(d.Value(kRH), 50);
  EXPECT_DOUBLE_EQ(d.Value(kInside), 21.1);
  EXPECT_DOUBLE_EQ(d.Value(kMax), 37);
  EXPECT_DOUBLE_EQ(d.Value(kMin), 25);
  EXPECT_TRUE(d.Edit(kDew)->isReadOnly());
  // Typing the humidity computes the dew point of 21.1 degrees at 50 %: about 10.4 degrees.
  d.Type(kRH, "50");
  EXPECT_NEAR(d.Value(kDew), CalcDewPoint(21.1f, 0.5f), 0.051);
  EXPECT_NEAR(d.Value(kDew), 10.4, 0.3);
  // It follows the inside temperature.
  d.Type(kInside, "25");
  EXPECT_NEAR(d.Value(kDew), CalcDewPoint(25.0f, 0.5f), 0.051);
  EXPECT_GT(d.Value(kDew), 13);
  // Emptying the inside temperature leaves it unchanged.
  const QString before = d.Edit(kDew)->text();
  d.Type(kInside, "");
  EXPECT_EQ(d.Edit(kDew)->text(), before);
}

TEST(IRImageControlDlgTest, HumidityIsLimitedToHundredAndZero) {
  App();
  Dialog d;
  d.Type(kInside, "20");
  d.Type(kRH, "120");
  EXPECT_DOUBLE_EQ(d.Value(kRH), 100);
  // Saturated air: the dew point is the air temperature.
  EXPECT_NEAR(d.Value(kDew), CalcDewPoint(20.0f, 1.0f), 0.051);
  EXPECT_NEAR(d.Value(kDew), 20, 0.3);
  d.Type(kRH, "-5");
  EXPECT_DOUBLE_EQ(d.Value(kRH), 0);
  EXPECT_NEAR(d.Value(kDew), CalcDewPoint(20.0f, 0.0f), 0.051);
  ASSERT_TRUE(d.dlg.UpdateData(true));
  EXPECT_EQ(d.dlg.m_fInsideRH, 0.0f);
}

TEST(IRImageControlDlgTest, DecimalsSurviveAFocusChangeAndOK) {
  App();
  Dialog d;
  d.Type(kInside, "22.4");
  EXPECT_NEAR(d.Value(kDew), CalcDewPoint(22.4f, 0.5f), 0.051);
  // Typing is not disturbed: the field holds what was typed.
  EXPECT_EQ(d.Edit(kInside)->text(), "22.4");
  d.Type(kMax, "31.7");
  d.Edit(kMin)->setFocus();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(d.Value(kInside), 22.4);
  EXPECT_DOUBLE_EQ(d.Value(kMax), 31.7);
  d.Type(kMin, "18.3");
  d.Edit(kRH)->setFocus();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(d.Value(kMin), 18.3);
  if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) d.dlg.grab().save("image_control.png");
  d.dlg.accept();
  EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
  EXPECT_FLOAT_EQ(d.dlg.m_fInsideTemp, 22.4f);
  EXPECT_FLOAT_EQ(d.dlg.m_fMaxTemp, 31.7f);
  EXPECT_FLOAT_EQ(d.dlg.m_fMinTemp, 18.3f);
}

TEST(IRImageControlDlgTest, ValuesSetBeforeShowingAreShown) {
  App();
  CIRImageControlDlg dlg;
  dlg.m_fMinTemp = -12.5f;
  dlg.m_fMaxTemp = 19.5f;
  dlg.show();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(dlg.Edit(kMin)->text().toDouble(), -12.5);
  EXPECT_DOUBLE_EQ(dlg.Edit(kMax)->text().toDouble(), 19.5);
}
