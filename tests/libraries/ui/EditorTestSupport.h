#pragma once
// Shared helpers of the library-editor tests: typing into a control as the user does, the
// messages shown, and pictures of the editors in the build's screenshots folder.
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "base/Preferences.h"
#include "database/ui/F5DaoRecordView.h"
#include "mainframe/GuiTestSupport.h"

namespace editors_test {

// Replaces the control's text by typing (the change notifications fire as for the user).
inline void Type(QWidget* control, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(control);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
  else QTest::keyClicks(edit, text);
}

inline QString TextOf(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  return control ? control->property("text").toString() : QString();
}

inline void Screenshot(QWidget* widget, const std::string& name) {
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  widget->show();
  QApplication::processEvents();
  EXPECT_TRUE(widget->grab().save(dir + "/" + QString::fromStdString(name) + ".png")) << name;
}

class EditorTest : public mainframe_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RunningProgram().m_IniFile.SetString(kSettingsSection, "VacuumMaxPressure", "13.3322");
    RunningProgram().m_IniFile.SetString(kSettingsSection, "PressureVacuumDefault", "0.132");
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& c : ui.CallsOf("MessageBox")) out.push_back(c.text);
    return out;
  }
  std::string LastMessage() const {
    const auto m = Messages();
    return m.empty() ? std::string() : m.back();
  }
  static double Number(const std::string& select) { return std::stod(mainframe_test::LibraryFixture::Text(select)); }
};

}  // namespace editors_test
