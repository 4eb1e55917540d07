// The "Divider Configuration" dialog: list positions of the divider counts and vision areas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>

#include "libraries/ui/DividerConfig.h"

namespace {

class DividerConfigTest : public ::testing::Test {
 protected:
  // Widgets need a QApplication, which keeps references to argc and argv for its whole life; hence
  // the statics. The 0 lets a platform already set in the environment win.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "divider_config";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
};

// "None" comes first and "Automatic" (-1) second, so a count of 1 or more sits one place further
// down: 3 is at position 4.
TEST_F(DividerConfigTest, CountsMapToListPositionsAndBack) {
  struct Case {
    int count, position;
  };
  for (const Case c : {Case{-1, 1}, {0, 0}, {1, 2}, {3, 4}, {10, 11}}) {
    EXPECT_EQ(CDividerConfig::PositionOfCount(c.count), c.position) << c.count;
    EXPECT_EQ(CDividerConfig::CountOfPosition(c.position), c.count) << c.position;
  }
  // Other negative counts are treated as automatic too.
  EXPECT_EQ(CDividerConfig::PositionOfCount(-5), 1);
}

TEST_F(DividerConfigTest, DialogShowsTheCountsAndReturnsTheChoices) {
  CDividerConfig dlg(2);
  // The choices are set before show, which is when the lists must reflect them.
  dlg.m_iVisionArea = -1;
  dlg.m_iHorizontal = 3;
  dlg.m_iVertical = 0;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Divider Configuration");
  QComboBox* areas = dlg.VisionAreaList();
  ASSERT_EQ(areas->count(), 3);
  EXPECT_EQ(areas->itemText(0).toStdString(), "All");
  EXPECT_EQ(areas->itemText(2).toStdString(), "2");
  EXPECT_EQ(areas->currentIndex(), 0);
  EXPECT_EQ(dlg.HorizontalList()->currentIndex(), 4);
  EXPECT_EQ(dlg.HorizontalList()->currentText().toStdString(), "3");
  EXPECT_EQ(dlg.VerticalList()->currentText().toStdString(), "None");
  // None, Automatic and the counts 1 to 10 make 12 entries.
  ASSERT_EQ(dlg.HorizontalList()->count(), 12);

  std::filesystem::create_directories(SCREENSHOT_DIR);
  EXPECT_TRUE(dlg.grab().save(QString(SCREENSHOT_DIR) + "/divider-configuration.png"));

  // Setting the index in code does not emit activated, which Qt sends only for a user's choice, so
  // it is emitted by hand.
  const auto choose = [](QComboBox* list, int position) {
    list->setCurrentIndex(position);
    emit list->activated(position);
  };
  choose(dlg.HorizontalList(), 1);
  choose(dlg.VerticalList(), 0);
  // Vision areas count from 0 behind "All": position 2 reads "2" and is stored as 1.
  choose(areas, 2);
  EXPECT_EQ(dlg.m_iHorizontal, -1);
  EXPECT_EQ(dlg.m_iVertical, 0);
  EXPECT_EQ(dlg.m_iVisionArea, 1);
  // Apply is there but does nothing.
  auto* buttons = dlg.findChild<QDialogButtonBox*>();
  EXPECT_FALSE(buttons->button(QDialogButtonBox::Apply)->isEnabled());
}

TEST_F(DividerConfigTest, ChosenVisionAreaIsSelectedWhenOpened) {
  CDividerConfig dlg(4);
  dlg.m_iVisionArea = 2;
  dlg.show();
  EXPECT_EQ(dlg.VisionAreaList()->currentText().toStdString(), "3");
  // The horizontal count was never set here, so this checks its default.
  EXPECT_EQ(dlg.HorizontalList()->currentText().toStdString(), "Automatic");
}

}  // namespace
