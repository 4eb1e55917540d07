// The question before coincident points are moved together, driven as a user would: its
// controls and their answers, and the coincident-point check asking it once per run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "KaldeTestSupport.h"
#include "kalde/KaldeSettings.h"
#include "kalde/PolyMaterial.h"
#include "kalde/ui/FixPointsDlg.h"

namespace {

void App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

// What the user does in the dialog when it comes up; counts how often it came up.
struct User {
  int shown = 0;
  std::function<void(CFixPointsDlg&)> act;
  void Arm() {
    QTimer::singleShot(0, [this] {
      auto* dlg = qobject_cast<CFixPointsDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      ++shown;
      act(*dlg);
      if (dlg->isVisible()) dlg->reject();  // never leave a test waiting
    });
  }
};

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2)); }
void Ok(CFixPointsDlg& d) { Click(d.Buttons()->button(QDialogButtonBox::Ok)); }
void Cancel(CFixPointsDlg& d) { Click(d.Buttons()->button(QDialogButtonBox::Cancel)); }

// The program's settings for the check, restored after each test.
struct Settings {
  Settings(bool ask) {
    KaldeTolerance = 0.001f;
    KaldeMatchTolerance = 0.5f;
    KaldeAskBeforeFixing = ask;
    RegisterKaldeDialogs();
  }
  ~Settings() {
    KaldeTolerance = 0;
    KaldeMatchTolerance = 0;
    KaldeAskBeforeFixing = false;
    KaldeFixPointsAnswer = 1;
    KaldeAskFixPoints = nullptr;
  }
};

class FixPointsDlgTest : public KaldeModelTest {
 protected:
  void SetUp() override {
    App();
    KaldeModelTest::SetUp();
  }
  CPolyShape* Add(const std::vector<RPoint>& points) {
    auto p = std::make_unique<CPolyMaterial>(&doc, "Wood");
    for (const RPoint& q : points) p->AddPoint(q.x, q.y, false, false);
    return doc.AddShape(std::move(p));
  }
  // A square and a neighbour whose left corners lie 0.1 and 0.2 off its right ones.
  void Run(int& result) {
    CPolyShape* a = Add({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    b = Add({{10.2f, 0}, {20, 0}, {20, 10}, {10.1f, 10}});
    CPolyShape* c = Add({{20.3f, 0}, {30, 0}, {30, 10}, {20, 10}});
    ask = 1, action = 1;
    EXPECT_EQ(a->CheckCoincidentPoints(collected, marked, ask, action), 0);
    result = b->CheckCoincidentPoints(collected, marked, ask, action);
    if (action != -1) c->CheckCoincidentPoints(collected, marked, ask, action);
    cLeft = c->GetPoint(0).x;
  }
  CKaldeDoc doc;
  CRPArray collected, marked;
  CPolyShape* b = nullptr;
  int ask = 1, action = 1;
  float cLeft = 0;
};

}  // namespace

TEST_F(FixPointsDlgTest, ControlsAndTheirMembers) {
  CFixPointsDlg dlg;
  EXPECT_EQ(dlg.choice, -1);
  EXPECT_EQ(dlg.confirm, 0);
  // With no choice loaded no button is on; OK then gives -1.
  User user{0, [](CFixPointsDlg& d) {
              EXPECT_FALSE(d.MoveButton()->isChecked());
              EXPECT_FALSE(d.KeepButton()->isChecked());
              EXPECT_FALSE(d.ConfirmBox()->isChecked());
              Ok(d);
            }};
  user.Arm();
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(dlg.choice, -1);
  // Choice 1 loads "keep"; clicking "move" and the box, then OK, stores 0 and 1.
  dlg.choice = 1;
  user.act = [](CFixPointsDlg& d) {
    EXPECT_TRUE(d.KeepButton()->isChecked());
    if (qEnvironmentVariableIsSet("FENRIK_SAVE_IMAGES")) d.grab().save("fix_points_dialog.png");
    Click(d.MoveButton());
    EXPECT_FALSE(d.KeepButton()->isChecked());
    Click(d.ConfirmBox());
    Ok(d);
  };
  user.Arm();
  EXPECT_EQ(dlg.exec(), QDialog::Accepted);
  EXPECT_EQ(dlg.choice, 0);
  EXPECT_EQ(dlg.confirm, 1);
  // Cancel leaves the members as they were.
  user.act = [](CFixPointsDlg& d) {
    Click(d.KeepButton());
    Click(d.ConfirmBox());
    Cancel(d);
  };
  user.Arm();
  EXPECT_EQ(dlg.exec(), QDialog::Rejected);
  EXPECT_EQ(dlg.choice, 0);
  EXPECT_EQ(dlg.confirm, 1);
  EXPECT_EQ(user.shown, 3);
}

TEST_F(FixPointsDlgTest, AnswersOfTheQuestion) {
  const Settings settings(true);
  const struct {
    const char* name;
    std::function<void(CFixPointsDlg&)> act;
    int answer;
  } cases[] = {
      {"OK with the preset", [](CFixPointsDlg& d) { Ok(d); }, 0},
      {"move, OK", [](CFixPointsDlg& d) { Click(d.MoveButton()), Ok(d); }, 1},
      {"move, Cancel", [](CFixPointsDlg& d) { Click(d.MoveButton()), Cancel(d); }, -1},
      {"Escape", [](CFixPointsDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, -1},
  };
  for (const auto& c : cases) {
    User user{0, c.act};
    user.Arm();
    EXPECT_EQ(AskFixPoints(), c.answer) << c.name;
    EXPECT_EQ(user.shown, 1) << c.name;
    EXPECT_TRUE(KaldeAskBeforeFixing) << c.name;
  }
}

// Asked once for the whole run: "move" moves the near points of every later polygon too.
TEST_F(FixPointsDlgTest, TheCheckAsksOnceAndMoves) {
  const Settings settings(true);
  User user{0, [](CFixPointsDlg& d) { Click(d.MoveButton()), Ok(d); }};
  user.Arm();
  int result = 0;
  Run(result);
  EXPECT_EQ(user.shown, 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(action, 1);
  EXPECT_FLOAT_EQ(b->GetPoint(0).x, 10.0f);
  EXPECT_FLOAT_EQ(b->GetPoint(3).x, 10.0f);
  EXPECT_FLOAT_EQ(cLeft, 20.0f);
  EXPECT_EQ(marked.GetSize(), 0);
}

TEST_F(FixPointsDlgTest, KeepMarksAndCancelStops) {
  const Settings settings(true);
  {
    User user{0, [](CFixPointsDlg& d) { Ok(d); }};  // the preset: keep and highlight
    user.Arm();
    int result = 0;
    Run(result);
    EXPECT_EQ(user.shown, 1);
    EXPECT_EQ(action, 0);
    EXPECT_FLOAT_EQ(b->GetPoint(0).x, 10.2f);
    EXPECT_FLOAT_EQ(cLeft, 20.3f);
    EXPECT_EQ(marked.GetSize(), 3);  // two of b, one of c
  }
  collected.RemoveAll(), marked.RemoveAll();
  {
    User user{0, [](CFixPointsDlg& d) { Cancel(d); }};
    user.Arm();
    int result = 7;
    Run(result);
    EXPECT_EQ(user.shown, 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(action, -1);
    EXPECT_FLOAT_EQ(b->GetPoint(0).x, 10.2f);
    EXPECT_EQ(marked.GetSize(), 0);
  }
}

// "Don't ask me again": the answer given is the one later runs take, without the dialog.
TEST_F(FixPointsDlgTest, DoNotAskAgainKeepsTheAnswer) {
  const Settings settings(true);
  User user{0, [](CFixPointsDlg& d) { Click(d.ConfirmBox()), Ok(d); }};  // keep, and do not ask
  user.Arm();
  int result = 0;
  Run(result);
  EXPECT_EQ(user.shown, 1);
  EXPECT_FALSE(KaldeAskBeforeFixing);
  EXPECT_EQ(KaldeFixPointsAnswer, 0);
  collected.RemoveAll(), marked.RemoveAll();
  Run(result);  // no dialog comes up: a second one would count here
  QApplication::processEvents();
  EXPECT_EQ(user.shown, 1);
  EXPECT_EQ(action, 0);
  EXPECT_FLOAT_EQ(b->GetPoint(0).x, 10.2f);
  EXPECT_EQ(marked.GetSize(), 3);
}

// Without asking, as this program runs, the points are moved and no dialog comes up.
TEST_F(FixPointsDlgTest, WithoutAskingThePointsMove) {
  const Settings settings(false);
  int result = 0;
  Run(result);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(action, 1);
  EXPECT_FLOAT_EQ(b->GetPoint(0).x, 10.0f);
}
