// The window editor offscreen: the picture of every window type with its sections in place,
// clicking and Tab through the components, choosing a glazing system, frame and divider, the
// divider counts, the refusals, and the results shown after Calc against the batch
// calculation of an identical window by the program file.
#include <QApplication>
#include <sqlite3.h>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <tuple>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "NextModal.h"
#include "base/DrawingColors.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "glzsys/GlzSysCalcFixture.h"
#include "app/SubsystemServices.h"
#include "kalde/TagList.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/LibraryGrid.h"
#include "mainframe/ui/SelectorDlg.h"
#include "database/F5Database.h"
#include "shading/ShadingLayerRS.h"
#include "support/DiffuseLayerFile.h"
#include "support/ShadingLibraryRows.h"
#include "support/ProgramRun.h"
#include "window/WindowFields.h"
#include "window/WindowTestLibrary.h"
#include "mainframe/ui/MyCug.h"
#include "glzsys_editor/ResultPages.h"
#include "glzsys_editor/ui/SHGCDetailDlg.h"
#include "window/ui/WindowDetails.h"
#include "window/ui/WindowEdit.h"
#include "window/ui/WindowTemperatureView.h"
#include "window/ui/IRImageControlDlg.h"

using namespace glzsystest;

namespace {

constexpr int kOneLite = 102, kSideBySide = 100, kStacked = 101;
constexpr int kDoubleW = 52, kTripleW = 53, kSingleW = 51;
constexpr int kFrameA = 901, kFrameB = 902, kDividerA = 951, kDividerB = 952;

QPoint Centroid(const int (&p)[8]) {
  return QPoint((p[0] + p[2] + p[4] + p[6]) / 4, (p[1] + p[3] + p[5] + p[7]) / 4);
}
QPoint Centre(const WindowPicture::Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

void Screenshot(QWidget* widget, const std::string& name) {
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  QApplication::processEvents();
  widget->grab().save(dir + "/" + QString::fromStdString(name) + ".png");
}

class WindowEditTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};
  std::unique_ptr<CWindowEdit> editor;

  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "window_ui";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }

  WindowEditTest() {
    theUnitSystem = 1;
    lib.db.BeginTrans();
    AddGlazing(kSingleW, 1);
    AddGlazing(kDoubleW, 2);
    AddGlazing(kTripleW, 3);
    rows.AddComponent("frame", {kFrameA, 2.0f, 2.9f, 50.0f});
    rows.AddComponent("frame", {kFrameB, 3.5f, 2.9f, 80.0f});
    rows.AddComponent("divider", {kDividerA, 2.4f, 3.1f, 20.0f});
    rows.AddComponent("divider", {kDividerB, 2.8f, 3.3f, 25.0f});
    lib.db.CommitTrans();
  }
  ~WindowEditTest() override {
    EXPECT_EQ(EndPendingModals(), 0) << "a dialog this test waited for never opened";
    editor.reset();
  }

  void AddGlazing(int id, int panes) {
    AddSystem(id, "Glazing " + std::to_string(panes), panes);
    lib.Run("UPDATE GlzSys SET Height = 1000, Width = 1000 WHERE ID = " + std::to_string(id));
    for (int p = 0; p < panes; ++p) AddLayer(id, p, kFlatClear3, false);
    for (int g = 0; g + 1 < panes; ++g) AddGap(id, g, kAir, 12.7f);
  }
  // A window of the type with every lite on glzsys and every section on kFrameA.
  void AddWindow(int id, int type, float width, float height, const std::vector<int>& glazings,
                 std::pair<int, int> dividers = {0, 0}) {
    const int lites = static_cast<int>(glazings.size());
    rows.AddWindow(id, type, width, height, lites, "Window " + std::to_string(id));
    lib.Run("UPDATE Window SET Status = 16, EnvConditions = 5 WHERE ID = " + std::to_string(id));
    for (int l = 0; l < lites; ++l) {
      rows.AddLite(id, l, glazings[l]);
      rows.AddDividers(id, l, dividers.first, dividers.second, 20.0f, kDividerA);
    }
    for (int s = 0; s < (lites > 1 ? 7 : 4); ++s) rows.AddFrame(id, s, kFrameA);
  }
  void Open(int id) {
    editor.reset();
    editor = std::make_unique<CWindowEdit>();
    editor->SetCurrentID(id);
    editor->resize(1100, 700);
    editor->show();
    editor->OnInitialUpdate();
    editor->GoToRecord(id);
    QApplication::processEvents();
    ASSERT_EQ(editor->Set()->m_ID, id);
  }
  // Runs action on the modal dialog shown next.
  static void OnNextModal(std::function<void(QWidget*)> action) { testing_support::OnNextModal(std::move(action)); }
  static int EndPendingModals() { return testing_support::EndPendingModals(); }
  void Click(QPoint at) { QTest::mouseClick(editor->PictureView(), Qt::LeftButton, {}, at); }
  void Tab(bool back = false) {
    QTest::keyClick(editor->PictureView(), back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
  }
  QString Text(int id) {
    QWidget* w = editor->Control(id);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
  }
  QComboBox* ComponentCombo() { return static_cast<QComboBox*>(editor->Control(1122)); }
  int ItemOf(int recordID) { return ComponentCombo()->findText(QString::number(recordID) + " ", Qt::MatchStartsWith); }
  // As the user chooses in the component combo: the list opens, an item is chosen, it closes.
  void Choose(int recordID) {
    QComboBox* combo = ComponentCombo();
    combo->showPopup();
    const int index = ItemOf(recordID);
    ASSERT_GE(index, 0) << recordID;
    combo->setCurrentIndex(index);
    combo->hidePopup();
    QApplication::processEvents();
  }
  double Number(const std::string& sql) { return std::stod(lib.Text(sql)); }
};

}  // namespace

// The shadow bands along the frame sections are drawn in the user's two shadow colours.
// Width and height show whole millimetres in SI and inches to the thousandth in IP (2400 mm is
// 94.488 in, not 94), and a shown IP value typed back is the stored one.
TEST_F(WindowEditTest, WidthAndHeightShowThePrecisionOfTheirUnit) {
  AddWindow(1, kOneLite, 2400, 1500, {kDoubleW});
  const struct {
    int units;
    const char* width;
    const char* height;
  } cases[] = {{1, "2400", "1500"}, {0, "94.488", "59.055"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units ? "SI" : "IP");
    theUnitSystem = c.units;
    editor.reset();
    Open(1);
    EXPECT_EQ(static_cast<QLineEdit*>(editor->Control(1006))->text().toStdString(), c.width);
    EXPECT_EQ(static_cast<QLineEdit*>(editor->Control(1008))->text().toStdString(), c.height);
    Screenshot(editor.get(), c.units ? "window_edit_size_si" : "window_edit_size_ip");
  }
  theUnitSystem = 1;
}

TEST_F(WindowEditTest, TheShadowBandsAreDrawnInTheUsersShadowColours) {
  const CDrawingColors saved = theDrawingColors;
  theDrawingColors.ShadowColor = 0x0000FF;   // red (0x00BBGGRR)
  theDrawingColors.Shadow2Color = 0x00FF00;  // green
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  const WindowPicture& p = editor->Picture();
  ASSERT_GT(p.nFrames, 0);
  const QImage image = editor->PictureView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const qreal ratio = image.devicePixelRatio();
  const auto colourAt = [&](const int (&poly)[8]) {
    const QPoint c = Centroid(poly);
    return image.pixel(static_cast<int>(c.x() * ratio), static_cast<int>(c.y() * ratio));
  };
  int red = 0, green = 0;
  for (int s = 0; s < p.nFrames; ++s) {
    red += colourAt(p.shadowsA[s]) == qRgb(255, 0, 0);
    green += colourAt(p.shadowsB[s]) == qRgb(0, 255, 0);
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(green, 0);
  theDrawingColors = saved;
}

TEST_F(WindowEditTest, EveryTypeDrawsItsSectionsInPlaceAndAClickSelectsThem) {
  // Where each section's middle lies against the lites: above, left of, right of, below them
  // or between the two lites.
  enum Where { kAbove, kLeft, kRight, kBelow, kBetween };
  struct Case {
    const char* name;
    int type;
    float width, height;
    std::vector<Where> sections;
  };
  const Case cases[] = {
      {"one lite", kOneLite, 1000, 1200, {kAbove, kLeft, kRight, kBelow}},
      {"side by side", kSideBySide, 1800, 1200, {kAbove, kLeft, kAbove, kBetween, kRight, kBelow, kBelow}},
      {"stacked", kStacked, 1000, 2400, {kAbove, kLeft, kRight, kBetween, kLeft, kRight, kBelow}},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int lites = c.type == kOneLite ? 1 : 2;
    AddWindow(id, c.type, c.width, c.height, std::vector<int>(lites, kDoubleW));
    Open(id);
    const WindowPicture& p = editor->Picture();
    ASSERT_EQ(p.nFrames, static_cast<int>(c.sections.size()));
    ASSERT_EQ(p.nLites, lites);
    // The picture keeps the window's proportions within the 230 x 200 box.
    int x0 = 1 << 20, x1 = -x0, y0 = x0, y1 = -x0;
    for (std::size_t s = 0; s < c.sections.size(); ++s)
      for (int k = 0; k < 4; ++k) {
        x0 = std::min(x0, p.polygons[s][2 * k]);
        x1 = std::max(x1, p.polygons[s][2 * k]);
        y0 = std::min(y0, p.polygons[s][2 * k + 1]);
        y1 = std::max(y1, p.polygons[s][2 * k + 1]);
      }
    const int w = x1 - x0, h = y1 - y0;
    EXPECT_TRUE(w == 230 || h == 200) << w << " x " << h;
    EXPECT_NEAR(static_cast<double>(w) / h, c.width / c.height, 0.03);
    const WindowPicture::Rect first = p.lites[0], last = p.lites[lites - 1];
    for (std::size_t s = 0; s < c.sections.size(); ++s) {
      SCOPED_TRACE("section " + std::to_string(s));
      const QPoint m = Centroid(p.polygons[s]);
      switch (c.sections[s]) {
        case kAbove: EXPECT_LT(m.y(), first.top); break;
        case kBelow: EXPECT_GT(m.y(), last.bottom); break;
        case kLeft: EXPECT_LT(m.x(), std::min(first.left, last.left)); break;
        case kRight: EXPECT_GT(m.x(), std::max(first.right, last.right)); break;
        case kBetween:
          if (c.type == kSideBySide) {
            EXPECT_TRUE(m.x() > first.right && m.x() < last.left);
          } else {
            EXPECT_TRUE(m.y() > first.bottom && m.y() < last.top);
          }
          break;
      }
      Click(m);
      EXPECT_EQ(editor->FeedbackType(), kCompFrame);
      EXPECT_EQ(editor->FeedbackIndex(), static_cast<int>(s));
      EXPECT_EQ(Text(1124).toInt(), kFrameA);
      EXPECT_EQ(Text(1125).toStdString(), "Generic");
    }
    for (int l = 0; l < lites; ++l) {
      Click(Centre(p.lites[l]));
      EXPECT_EQ(editor->FeedbackType(), kCompGlzSys);
      EXPECT_EQ(editor->FeedbackIndex(), l);
    }
    if (c.type == kSideBySide) {
      EXPECT_LT(first.right, last.left);
    }
    if (c.type == kStacked) {
      EXPECT_LT(first.bottom, last.top);
    }
    // With the focus in the picture the window is still drawn: the background shows around it.
    const QImage image = editor->PictureView()->grab().toImage();
    EXPECT_EQ(image.pixelColor(3, 3), QColor(201, 201, 201));
    // Outside the window nothing is selected.
    Click(QPoint(1, 1));
    EXPECT_EQ(editor->FeedbackType(), kCompNone);
    ++id;
  }
}

TEST_F(WindowEditTest, ADividerBarIsHitBeforeTheGlassItCrosses) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW}, {1, 1});
  Open(1);
  const WindowPicture& p = editor->Picture();
  ASSERT_EQ(p.barCount(), 2);
  for (const WindowPicture::Bar& bar : p.bars) {
    // Within 3 pixels of the bar's edge, over the glass.
    const bool horizontal = bar.rect.right - bar.rect.left > bar.rect.bottom - bar.rect.top;
    const QPoint near = horizontal ? QPoint(bar.rect.left + 10, bar.rect.top - 2) : QPoint(bar.rect.left - 2, bar.rect.top + 10);
    Click(near);
    EXPECT_EQ(editor->FeedbackType(), kCompDivider);
    EXPECT_EQ(editor->FeedbackIndex(), 0);
    EXPECT_EQ(Text(1124).toInt(), kDividerA);
    // The divider's source by its name, not by its code.
    EXPECT_EQ(Text(1125).toStdString(), "Generic");
  }
  Click(QPoint(p.lites[0].left + 5, p.lites[0].top + 5));
  EXPECT_EQ(editor->FeedbackType(), kCompGlzSys);
}

TEST_F(WindowEditTest, TabWalksTheSectionsDividersAndLitesInOrder) {
  struct Step {
    int type, index;
  };
  struct Case {
    const char* name;
    int type;
    std::vector<int> glazings;
    std::pair<int, int> dividers;
    bool back;
    std::vector<Step> walk;  // from frame section 0
  };
  const Case cases[] = {
      {"one lite forward", kOneLite, {kDoubleW}, {0, 0}, false,
       {{1, 1}, {1, 2}, {1, 3}, {3, 0}, {1, 0}}},
      {"one lite with dividers forward", kOneLite, {kDoubleW}, {1, 1}, false,
       {{1, 1}, {1, 2}, {1, 3}, {2, 0}, {3, 0}, {1, 0}}},
      {"two lites forward", kSideBySide, {kDoubleW, kDoubleW}, {0, 0}, false,
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {3, 0}, {3, 1}, {1, 0}}},
      {"two lites with dividers forward", kStacked, {kDoubleW, kDoubleW}, {2, 0}, false,
       {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {1, 0}}},
      {"one lite backward", kOneLite, {kDoubleW}, {0, 0}, true, {{3, 0}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
      {"two lites with dividers backward", kSideBySide, {kDoubleW, kDoubleW}, {1, 0}, true,
       {{3, 1}, {3, 0}, {2, 1}, {2, 0}, {1, 6}}},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddWindow(id, c.type, 1800, 1800, c.glazings, c.dividers);
    Open(id);
    Click(Centroid(editor->Picture().polygons[0]));
    ASSERT_EQ(editor->FeedbackType(), kCompFrame);
    ASSERT_EQ(editor->FeedbackIndex(), 0);
    for (std::size_t k = 0; k < c.walk.size(); ++k) {
      Tab(c.back);
      EXPECT_EQ(editor->FeedbackType(), c.walk[k].type) << "step " << k;
      EXPECT_EQ(editor->FeedbackIndex(), c.walk[k].index) << "step " << k;
    }
    ++id;
  }
}

TEST_F(WindowEditTest, ChoicesInThePanelAreStored) {
  AddWindow(1, kSideBySide, 1800, 1200, {kDoubleW, kDoubleW}, {1, 1});
  Open(1);
  const WindowPicture& p = editor->Picture();
  Click(Centroid(p.polygons[4]));
  Choose(kFrameB);
  EXPECT_EQ(Number("SELECT FrameID FROM FrameList WHERE ParentID = 1 AND [Index] = 5"), kFrameB);
  EXPECT_EQ(Number("SELECT FrameID FROM FrameList WHERE ParentID = 1 AND [Index] = 1"), kFrameA);
  // The wider frame narrows the picture's lite 1.
  EXPECT_EQ(editor->FrameIDOf(4), kFrameB);

  Click(Centre(editor->Picture().lites[1]) + QPoint(3, 3));
  if (editor->FeedbackType() != kCompGlzSys) Click(QPoint(editor->Picture().lites[1].left + 3, editor->Picture().lites[1].top + 3));
  ASSERT_EQ(editor->FeedbackType(), kCompGlzSys);
  ASSERT_EQ(editor->FeedbackIndex(), 1);
  Choose(kTripleW);
  EXPECT_EQ(Number("SELECT GlzSysID FROM GlzSysList WHERE ParentID = 1 AND [Index] = 2 AND ChromicsIndex = 0"), kTripleW);
  EXPECT_EQ(Number("SELECT GlzSysID FROM GlzSysList WHERE ParentID = 1 AND [Index] = 1 AND ChromicsIndex = 0"), kDoubleW);

  const WindowPicture::Bar bar = editor->Picture().bars.front();
  Click(Centre(bar.rect));
  ASSERT_EQ(editor->FeedbackType(), kCompDivider);
  const int lite = editor->FeedbackIndex();
  Choose(kDividerB);
  EXPECT_EQ(Number("SELECT DividerID FROM DividerList WHERE ParentID = 1 AND [Index] = " + std::to_string(lite + 1)),
            kDividerB);
  // Plus steps the divider on to the next one of the library, wrapping around.
  QTest::keyClick(editor->PictureView(), Qt::Key_Plus);
  EXPECT_EQ(Number("SELECT DividerID FROM DividerList WHERE ParentID = 1 AND [Index] = " + std::to_string(lite + 1)),
            kDividerA);
  // Every choice made the results out of date.
  EXPECT_NE(static_cast<int>(Number("SELECT Status FROM Window WHERE ID = 1")) & 0x10, 0);
  EXPECT_EQ(Text(1024), QStringLiteral("?"));
}

TEST_F(WindowEditTest, TheDividerCountsFollowTheBoxAndTheDialog) {
  AddWindow(1, kSideBySide, 1800, 1200, {kDoubleW, kDoubleW});
  Open(1);
  auto* box = static_cast<QCheckBox*>(editor->Control(1276));
  EXPECT_FALSE(box->isChecked());
  const auto counts = [&](int lite) {
    const std::string where = " FROM DividerList WHERE ParentID = 1 AND [Index] = " + std::to_string(lite + 1);
    return std::make_pair(static_cast<int>(Number("SELECT NHorizontal" + where)),
                          static_cast<int>(Number("SELECT NVertical" + where)));
  };
  box->click();
  EXPECT_EQ(counts(0), std::make_pair(-1, -1));
  EXPECT_EQ(counts(1), std::make_pair(-1, -1));
  // Automatic: one bar per 305 mm of glass each way.
  EXPECT_FALSE(editor->Picture().bars.empty());
  box->click();
  EXPECT_EQ(counts(0), std::make_pair(0, 0));
  EXPECT_EQ(counts(1), std::make_pair(0, 0));
  EXPECT_TRUE(editor->Picture().bars.empty());
  editor->ApplyDividerCounts(1, 1, 2);
  EXPECT_EQ(counts(0), std::make_pair(0, 0));
  EXPECT_EQ(counts(1), std::make_pair(1, 2));
  EXPECT_EQ(editor->Picture().bars.size(), 3u);
  EXPECT_TRUE(box->isChecked());
  // Lite 0 alone with none leaves the box unchecked even though lite 1 keeps its bars.
  editor->ApplyDividerCounts(0, 0, 0);
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(counts(1), std::make_pair(1, 2));
}

TEST_F(WindowEditTest, CalcShowsTheBatchResultsOfTheSameWindow) {
  struct Case {
    const char* name;
    int type;
    float width, height;
    std::vector<int> glazings;
    std::pair<int, int> dividers;
  };
  const Case cases[] = {
      {"one lite double with a 1 x 1 grid", kOneLite, 1200, 1500, {kDoubleW}, {1, 1}},
      {"side by side double + triple", kSideBySide, 1800, 1200, {kDoubleW, kTripleW}, {0, 0}},
      {"stacked triple + double", kStacked, 1000, 2400, {kTripleW, kDoubleW}, {0, 0}},
  };
  const std::string file = (lib.dir.path / "lib.db").string();
  const std::string errors = (lib.dir.path / "stderr.txt").string();
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The editor calculates window id, the program file its twin id + 10.
    AddWindow(id, c.type, c.width, c.height, c.glazings, c.dividers);
    AddWindow(id + 10, c.type, c.width, c.height, c.glazings, c.dividers);
    Open(id);
    EXPECT_EQ(Text(1024), QStringLiteral("?"));
    // A name typed before Calc is kept.
    auto* name = static_cast<QLineEdit*>(editor->Control(1001));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QString::fromUtf8(c.name));
    ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
    EXPECT_EQ(Text(1001).toStdString(), c.name);
    EXPECT_EQ(lib.Text("SELECT Name FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)), c.name);
    const std::string twin = std::to_string(id + 10);
    const testing_support::ProgramRun run =
        testing_support::SpawnProgram(F7_PROGRAM, {"-db", file, "-idStart", twin, "-idStop", twin, "-calcWin", "-exit"}, errors);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto batch = [&](const char* column) {
      return Number(std::string("SELECT ") + column + " FROM Window WHERE ChromicsIndex = 0 AND ID = " + twin);
    };
    const struct {
      int control;
      const char* column;
      int quantity, decimals;
    } shown[] = {{1024, "UvalWinter", 3, 3}, {1020, "SHGC", 0, 3}, {1021, "Tvis", 0, 3}, {1023, "CI", 0, 0}};
    for (const auto& s : shown) {
      SCOPED_TRACE(s.column);
      const double value = batch(s.column);
      const bool noCR = std::string(s.column) == "CI" && (static_cast<int>(batch("Status")) & 0x200);
      EXPECT_EQ(Text(s.control).toStdString(), noCR ? std::string("N/A") : std::string(FormatValue(value, s.decimals, s.quantity, 0)));
      EXPECT_NEAR(Number(std::string("SELECT ") + s.column + " FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                         std::to_string(id)),
                  value, 1e-5 * std::max(1.0, std::fabs(value)));
    }
    // Published range of a whole double-glazed window with these frames.
    EXPECT_GT(batch("UvalWinter"), 1.5);
    EXPECT_LT(batch("UvalWinter"), 3.5);
    EXPECT_EQ(static_cast<int>(batch("Status")) & 0x10, 0);
    EXPECT_TRUE(editor->Control(1234)->isEnabled());
    ++id;
  }
}

// A window type of fewer lites and frame sections chosen in the editor leaves the window as the
// same window built directly on that type: the rows of the lites and sections the type no
// longer has go, and the window calculates in the editor and in the batch to the digits of its
// twin written as rows.
TEST_F(WindowEditTest, ATypeOfFewerLitesLeavesTheWindowItsTwinBuiltDirectlyIs) {
  struct Case {
    const char* name;
    int type;
    std::vector<int> glazings;
    std::vector<int> types;  // chosen one after another
  };
  const Case cases[] = {
      {"side by side to one lite", kSideBySide, {kDoubleW, kTripleW}, {kOneLite}},
      {"stacked to one lite", kStacked, {kDoubleW, kTripleW}, {kOneLite}},
      {"one lite to side by side and back", kOneLite, {kDoubleW}, {kSideBySide, kOneLite}},
      {"side by side to stacked to one lite", kSideBySide, {kDoubleW, kDoubleW}, {kStacked, kOneLite}},
  };
  const std::string file = (lib.dir.path / "lib.db").string();
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bars in every lite; the twin (id + 10) has the first lite's alone.
    AddWindow(id, c.type, 1800, 1500, c.glazings, {1, 1});
    AddWindow(id + 10, kOneLite, 1800, 1500, {c.glazings.front()}, {1, 1});
    Open(id);
    auto* type = static_cast<QComboBox*>(editor->Control(1000));
    for (int t : c.types) {
      type->setCurrentIndex(type->findData(t));
      ASSERT_GE(type->currentIndex(), 0) << t;
      emit type->activated(type->currentIndex());
      QApplication::processEvents();
    }
    const std::string w = std::to_string(id);
    EXPECT_EQ(Number("SELECT NVisionAreas FROM Window WHERE ChromicsIndex = 0 AND ID = " + w), 1);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM GlzSysList WHERE ParentID = " + w + " AND [Index] > 1"), 0);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM FrameList WHERE ParentID = " + w + " AND [Index] > 4"), 0);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM DividerList WHERE ParentID = " + w + " AND [Index] > 1"), 0);
    ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText << Messages();
    const auto results = [&](int window) {
      std::string text;
      for (const char* column : {"UvalWinter", "UvalSummer", "SHGC", "Tvis", "CI"})
        text += std::string(column) + " " +
                lib.Text(std::string("SELECT ") + column + " FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                         std::to_string(window)) +
                "\n";
      return text;
    };
    const std::string calculated = results(id);
    editor.reset();
    const std::string twin = std::to_string(id + 10);
    const testing_support::ProgramRun run = testing_support::SpawnProgram(
        F7_PROGRAM, {"-db", file, "-idStart", w, "-idStop", w, "-calcWin", "-idStart", twin, "-idStop", twin, "-calcWin", "-exit"},
        (lib.dir.path / "stderr.txt").string());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(results(id), calculated);
    EXPECT_EQ(results(id + 10), calculated);
    ++id;
  }
}

TEST_F(WindowEditTest, RefusalsNameWhatIsWrong) {
  // A two-lite window whose second lite has no glazing-system row.
  rows.AddWindow(1, kSideBySide, 1800, 1200, 2, "Half glazed");
  rows.AddLite(1, 0, kDoubleW);
  lib.Run("UPDATE Window SET EnvConditions = 5, Status = 16 WHERE ID = 1");
  for (int s = 0; s < 7; ++s) rows.AddFrame(1, s, kFrameA);
  // A window whose type is gone.
  AddWindow(2, kOneLite, 1000, 1000, {kDoubleW});
  lib.Run("UPDATE Window SET WintypeID = 999 WHERE ID = 2");
  Open(1);
  EXPECT_FALSE(editor->OnCalc());
  EXPECT_EQ(ui.CallsOf("MessageBox").empty() ? std::string() : ui.CallsOf("MessageBox").back().text,
            "Lite 2 has no glazing system.");
  EXPECT_EQ(Text(1024), QStringLiteral("?"));
  Open(2);
  EXPECT_EQ(Text(1000), QString());
  // Copy with overwrite onto the window's own ID keeps it whole.
  editor->CopyRecord(2, 2, true);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Window WHERE ID = 2"), 1);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM FrameList WHERE ParentID = 2"), 4);
  EXPECT_EQ(Number("SELECT GlzSysID FROM GlzSysList WHERE ParentID = 2"), kDoubleW);
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("cannot be copied onto itself"), std::string::npos);
  // Each missing record is named, and nothing is calculated.
  struct Missing {
    const char* change;
    const char* message;
  };
  const Missing missing[] = {
      {"UPDATE GlzSysList SET GlzSysID = 77 WHERE ParentID = 4", "Glazing system 77 of lite 1 is missing from the library."},
      {"UPDATE FrameList SET FrameID = 78 WHERE ParentID = 4 AND [Index] = 3",
       "Frame 78 of frame section 3 is missing from the library."},
      {"UPDATE DividerList SET DividerID = 79 WHERE ParentID = 4", "Divider 79 of lite 1 is missing from the library."},
      {"UPDATE Window SET EnvConditions = 80 WHERE ID = 4",
       "Environmental conditions 80 are missing from the library."},
  };
  int id = 4;
  for (const Missing& m : missing) {
    SCOPED_TRACE(m.message);
    AddWindow(id, kOneLite, 1000, 1000, {kDoubleW}, {1, 1});
    std::string change = m.change;
    change.replace(change.find("= 4"), 3, "= " + std::to_string(id));
    lib.Run(change);
    Open(id);
    EXPECT_FALSE(editor->OnCalc());
    EXPECT_EQ(ui.CallsOf("MessageBox").back().text, m.message);
    EXPECT_NE(static_cast<int>(Number("SELECT Status FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                                      std::to_string(id))) & 0x10, 0);
    lib.Run("DELETE FROM Window WHERE ID = " + std::to_string(id));
    ++id;
  }
  // A glazing system with fewer gap rows than its layers need: refused with a message naming the
  // gap without its row, the results left as they were (no exception out of the button).
  AddWindow(3, kOneLite, 1000, 1000, {kTripleW});
  lib.Run("DELETE FROM GapList WHERE ParentID = 53 AND [Index] = 2");
  Open(3);
  EXPECT_FALSE(editor->OnCalc());
  EXPECT_EQ(ui.CallsOf("MessageBox").back().text, "Glazing system 53 has no gap 2.");
  EXPECT_EQ(Text(1024), QStringLiteral("?"));
}

// An impossible frame, divider or section input refuses the editor's Calc by record, table and
// column, and the window keeps the results and rows the Calc before gave it.
TEST_F(WindowEditTest, ImpossibleInputsRefuseTheCalcAndKeepTheResults) {
  AddWindow(1, kOneLite, 1000, 1000, {kDoubleW}, {1, 1});
  Open(1);
  ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
  const auto stored = [&] {
    return lib.Text("SELECT UvalWinter || ' ' || SHGC || ' ' || Tvis FROM Window WHERE ID = 1") + " / " +
           lib.Text("SELECT Uvalue || ' ' || SHGC FROM GlzSysList WHERE ParentID = 1") + " / " +
           lib.Text("SELECT SUM(EdgeUvalue) FROM FrameList WHERE ParentID = 1");
  };
  const std::string before = stored();
  struct Case {
    const char* change;
    const char* undo;
    const char* message;
  };
  const Case cases[] = {
      {"UPDATE frame SET Abs = 3 WHERE ID = 901", "UPDATE frame SET Abs = 0.5 WHERE ID = 901",
       "the Material Abs is 3; it must be between 0 and 1."},
      {"UPDATE frame SET Abs = -0.5 WHERE ID = 901", "UPDATE frame SET Abs = 0.5 WHERE ID = 901",
       "the Material Abs is -0.5; it must be between 0 and 1."},
      {"UPDATE divider SET Abs = 1.5 WHERE ID = 951", "UPDATE divider SET Abs = 0.5 WHERE ID = 951",
       "the Material Abs is 1.5; it must be between 0 and 1."},
      {"UPDATE DividerList SET Width = 0 WHERE ParentID = 1", "UPDATE DividerList SET Width = 20 WHERE ParentID = 1",
       "the divider width is 0 mm; it must be greater than 0 and at most 100000 mm."},
      {"INSERT INTO FrameList (ParentID, [Index], FrameID, Width) VALUES (1, 5, 901, 50)",
       "DELETE FROM FrameList WHERE ParentID = 1 AND [Index] = 5",
       "the table FrameList holds a row of frame section 5 (column Index)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    lib.Run(c.change);
    Open(1);
    ui.calls.clear();
    EXPECT_FALSE(editor->OnCalc());
    std::string said;
    for (const auto& call : ui.calls) said += call.kind + ": " + call.text + "\n";
    EXPECT_NE(said.find("Window 1 (Window 1)"), std::string::npos) << said;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_EQ(stored(), before);
    lib.Run(c.undo);
  }
}

// Every row of every table of the library file as text, Timestamp columns included, with the
// out-of-date bit of the windows' Status left out (it is looked at apart).
std::vector<std::string> DumpWithoutWindowBit(const std::filesystem::path& file) {
  std::vector<std::string> rows;
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open_v2(file.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> tables;
  sqlite3_exec(
      raw, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
      [](void* p, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(p)->push_back(values[0]);
        return 0;
      },
      &tables, nullptr);
  for (const std::string& table : tables) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::string row = table + ":";
      for (int k = 0; k < sqlite3_column_count(st); ++k) {
        const std::string name = sqlite3_column_name(st, k);
        const unsigned char* v = sqlite3_column_text(st, k);
        std::string value = v ? reinterpret_cast<const char*>(v) : "NULL";
        if (table == "Window" && name == "Status" && v) value = std::to_string(sqlite3_column_int64(st, k) & ~0x10LL);
        row += name + "=" + value + "|";
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(raw);
  return rows;
}

// The editor's Calc refused by the engine (an EN 673 run on conditions it cannot take, glazing
// bars on single glazing) or by the window's rows (a fifth frame section) changes no row of the
// library but the window's out-of-date bit: not its areas, its lites, nor its Timestamp.
TEST_F(WindowEditTest, ARefusedCalcChangesNoRowButTheOutOfDateBit) {
  AddWindow(1, kOneLite, 1000, 1000, {kDoubleW}, {1, 1});
  Open(1);
  ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
  struct Case {
    const char* name;
    const char* change;
    const char* undo;
    int standard;  // KELVORStandard of the run
    const char* said;
  };
  const Case cases[] = {
      {"EN 673", "UPDATE Window SET Tilt = 90 WHERE ID = 1", "UPDATE Window SET Tilt = 90 WHERE ID = 1", 3,
       "Boundary conditions for EN673"},
      {"glazing bars on single glazing", "UPDATE GlzSysList SET GlzSysID = 51 WHERE ParentID = 1",
       "UPDATE GlzSysList SET GlzSysID = 52 WHERE ParentID = 1", 1,
       "VRN Dividers and Correlations not valid for single glazing"},
      {"a fifth frame section", "INSERT INTO FrameList (ParentID, [Index], FrameID, Width) VALUES (1, 5, 901, 50)",
       "DELETE FROM FrameList WHERE ParentID = 1 AND [Index] = 5", 1,
       "the table FrameList holds a row of frame section 5 (column Index)"},
  };
  const int savedStandard = thePreferences.KELVORStandard;
  const std::filesystem::path file = lib.dir.path / "lib.db";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lib.Run(c.change);
    {
      // The bit cleared and the time of the last write put back beside the program (its SQL
      // has no bitwise operators).
      sqlite3* raw = nullptr;
      ASSERT_EQ(sqlite3_open(file.string().c_str(), &raw), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(raw, "UPDATE Window SET Status = Status & ~16, Timestamp = 100 WHERE ID = 1", nullptr,
                             nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(raw);
    }
    Open(1);
    const std::vector<std::string> before = DumpWithoutWindowBit(file);
    thePreferences.KELVORStandard = c.standard;
    ui.calls.clear();
    EXPECT_FALSE(editor->OnCalc());
    thePreferences.KELVORStandard = savedStandard;
    std::string said;
    for (const auto& call : ui.calls) said += call.kind + ": " + call.text + "\n";
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    const std::vector<std::string> after = DumpWithoutWindowBit(file);
    for (const std::string& row : after)
      EXPECT_NE(std::find(before.begin(), before.end(), row), before.end()) << "written: " << row;
    EXPECT_EQ(after.size(), before.size());

    EXPECT_NE(static_cast<int>(Number("SELECT Status FROM Window WHERE ID = 1")) & 0x10, 0);
    lib.Run(c.undo);
  }
}

TEST_F(WindowEditTest, TheDetailDialogsShowTheWindowsShares) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW}, {1, 1});
  Open(1);
  ASSERT_TRUE(editor->OnCalc());
  ASSERT_TRUE(editor->Control(1234)->isEnabled());
  const double A = 1.2 * 1.5;
  const double frames = Number("SELECT SUM(Area) FROM FrameList WHERE ParentID = 1") * 1e-6;
  const double dividers = Number("SELECT Area FROM DividerList WHERE ParentID = 1") * 1e-6;
  // Columns: the variants; rows: the divider dimension, SHGC0, SHGC1, VT0, VT1.
  std::vector<std::vector<double>> table;
  // Without an outside film coefficient the frames' share has no bound: no number is shown.
  OnNextModal([&](QWidget* w) {
    if (auto* dialog = qobject_cast<CSHGCDetailDlg*>(w)) {
      for (int c = 0; c < dialog->Table().cols; ++c) {
        EXPECT_EQ(dialog->Table().Text(c, 1), "Error") << c;
        EXPECT_EQ(dialog->Table().Text(c, 2), "Error") << c;
      }
    }
    static_cast<QDialog*>(w)->accept();
  });
  lib.Run("UPDATE GlzSys SET HoutSummer = 0");
  editor->ReloadAllWindowData();
  static_cast<QPushButton*>(editor->Control(1234))->click();
  lib.Run("UPDATE GlzSys SET HoutSummer = 25");
  editor->ReloadAllWindowData();
  const std::string saved = (lib.dir.path / "shgc detail.txt").string();
  ui.fileChoices.push_back(saved);
  std::vector<std::string> headings;
  OnNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<CSHGCDetailDlg*>(w);
    if (dialog) {
      const GridTable& t = dialog->Table();
      for (int c = 0; c < t.cols; ++c) {
        headings.push_back(t.upper[static_cast<std::size_t>(c)]);
        std::vector<double> column;
        for (int r = 1; r < 5; ++r) column.push_back(std::stod(t.Text(c, r)));
        column.push_back(t.Text(c, 0) == "N/A" ? -1.0 : std::stod(t.Text(c, 0)));
        table.push_back(column);
      }
      Screenshot(w, "window_shgc_detail");
      // Save As... writes the table to the file the user chooses.
      for (QPushButton* button : w->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Save As...")) button->click();
    }
    static_cast<QDialog*>(w)->accept();
  });
  static_cast<QPushButton*>(editor->Control(1234))->click();
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(headings, (std::vector<std::string>{"Actual\nDividers", "No\nDividers", "Generic\nDividers",
                                                "Generic\nDividers"}));
  // The glazed fraction of the stored areas; the glass at an SHGC of 1 adds exactly it.
  EXPECT_NEAR(table[0][3], (A - frames - dividers) / A, 2e-3);
  for (const auto& row : table) {
    EXPECT_NEAR(row[1] - row[0], row[3], 2e-3);
    EXPECT_EQ(row[2], 0.0);
    EXPECT_GT(row[0], 0.0);
    EXPECT_LT(row[0], 0.1);
  }
  // Without dividers more of the window is glazed; the generic wide divider glazes least.
  EXPECT_GT(table[1][3], table[0][3]);
  EXPECT_GT(table[2][3], table[3][3]);
  EXPECT_NEAR(table[0][4], 20.0, 0.05);
  EXPECT_EQ(table[1][4], -1.0);  // "No Dividers" has no dimension
  {
    std::ifstream in(saved);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "\"\" \"Actual Dividers\" \"No Dividers\" \"Generic Dividers\" \"Generic Dividers\" ");
    EXPECT_EQ(lines[1].rfind("\"PDD (mm)\" ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" N/A "), std::string::npos) << lines[1];
    // Each value line holds the numbers the grid shows.
    char vt1[32];
    std::snprintf(vt1, sizeof vt1, "%.4f", table[0][3]);
    EXPECT_EQ(lines[5].rfind(std::string("\"VT1\" ") + vt1 + " ", 0), 0u) << lines[5];
  }
  // The picture is that of the stored dividers again.
  EXPECT_EQ(editor->Picture().bars.size(), 2u);

  long rows = 0;
  OnNextModal([&](QWidget* w) {
    if (auto* dialog = qobject_cast<CCIDetailDlg*>(w)) {
      rows = dialog->Grid()->GetNumberRows();
      Screenshot(w, "window_cr_detail");
    }
    static_cast<QDialog*>(w)->accept();
  });
  // These frames have no condensation results: no CR, and no details of it.
  ASSERT_NE(static_cast<int>(Number("SELECT Status FROM Window WHERE ID = 1")) & 0x200, 0);
  EXPECT_EQ(Text(1023), QStringLiteral("N/A"));
  EXPECT_FALSE(editor->Control(1233)->isEnabled());
  // The Temperature view is closed, and says why where it would be.
  EXPECT_FALSE(editor->Control(1277)->isEnabled());
  auto* why = editor->findChild<QLabel*>(QStringLiteral("TemperatureWhy"));
  ASSERT_NE(why, nullptr);
  EXPECT_TRUE(why->isVisible());
  EXPECT_NE(why->text().indexOf("modelled in KALDE"), -1) << why->text().toStdString();
  Screenshot(editor.get(), theUnitSystem ? "window_edit_no_temperature_si" : "window_edit_no_temperature_ip");
  editor->OnCRDetail();
  EXPECT_EQ(rows, 0);
  EXPECT_NE(ui.CallsOf("MessageBox").back().text.find("no condensation resistance"), std::string::npos);
  // No dialog opened: the wait for it is still there, and ends here (it must not act on a
  // later test's dialog, with this test's rows gone).
  EXPECT_EQ(EndPendingModals(), 1);
}

TEST_F(WindowEditTest, ANewWindowShowsNoResultsUntilCalculated) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  editor->CopyRecord(-1, 7, false);
  ASSERT_EQ(Number("SELECT COUNT(*) FROM Window WHERE ID = 7"), 1);
  EXPECT_NE(static_cast<int>(Number("SELECT Status FROM Window WHERE ID = 7")) & 0x10, 0);
  editor->GoToRecord(7);
  ASSERT_EQ(editor->Set()->m_ID, 7);
  for (int id : {1024, 1020, 1021, 1023}) EXPECT_EQ(Text(id), QStringLiteral("?")) << id;
  EXPECT_FALSE(editor->Control(1234)->isEnabled());
}

namespace {

constexpr int kChromicW = 54, kShadedW = 55;

class WindowEditStatesTest : public WindowEditTest {
 protected:
  WindowEditStatesTest() {
    // The shading-layer lookup, the frames' glazing-system services: as the program has them.
    static const bool registered = [] {
      RegisterSubsystemServices();
      return true;
    }();
    (void)registered;
  }
  // A double glazing whose outer pane is the electrochromic glass with three measured states,
  // indexes 0 to 2 (glasses 20, 22 and 23: solar transmittance 0.40, 0.30, 0.20).
  void AddElectrochromic() {
    lib.Run("DELETE FROM Chromogenics WHERE ParentID = 120 AND [Index] > 0");
    AddChromogenicRow(120, 0, 120, 0.0f);
    AddChromogenicRow(120, 1, 122, 2.0f);
    AddChromogenicRow(120, 2, 123, 4.0f);
    const int glass[3] = {kChromic, kChromic + 2, kChromic + 3};
    for (int state = 0; state < 3; ++state) {
      lib.Run("INSERT INTO GlzSys (ID, ChromicsIndex, Name, NLayers, EnvConditions, EnvTimestamp, Tilt, Status, "
              "Timestamp, Height, Width, ModelOptions, Comment) VALUES (54, " + std::to_string(state) +
              ", 'Electrochromic double', 2, 5, " + std::to_string(kEnvTimestamp) +
              ", 90, 0, 2000, 1000, 1000, 2, '')");
      AddLayer(kChromicW, 0, glass[state], false, false, state);
      AddLayer(kChromicW, 1, kFlatClear3, false, false, state);
    }
    AddGap(kChromicW, 0, kAir, 12.7f);
  }
  int Rows(const std::string& table, int id, const std::string& where = "ChromicsIndex <> 0") {
    const std::string key = table == "Window" ? "ID" : "ParentID";
    return static_cast<int>(Number("SELECT COUNT(*) FROM " + table + " WHERE " + key + " = " + std::to_string(id) +
                                   " AND " + where));
  }
  testing_support::ProgramRun Batch(int id, const std::vector<std::string>& extra = {}) {
    const std::string text = std::to_string(id);
    std::vector<std::string> args = {"-db", (lib.dir.path / "lib.db").string(), "-idStart", text, "-idStop", text};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-calcWin", "-exit"});
    return testing_support::SpawnProgram(F7_PROGRAM, args, (lib.dir.path / "stderr.txt").string());
  }
  double Result(int id, int state, const char* column) {
    return Number(std::string("SELECT ") + column + " FROM Window WHERE ID = " + std::to_string(id) +
                  " AND ChromicsIndex = " + std::to_string(state));
  }
};

}  // namespace

// Showing a window with an electrochromic glazing writes no state row; saving it makes them
// once; Calc fills every state, the Light and Dark columns and the state details show them, and
// each state equals the batch calculation of that state of an identical window. Saved without
// chromogenic glazing, the window keeps no state rows.
TEST_F(WindowEditStatesTest, ElectrochromicStatesAreShownAsTheBatchCalculatesThem) {
  AddElectrochromic();
  AddWindow(1, kOneLite, 1200, 1500, {kChromicW});
  AddWindow(11, kOneLite, 1200, 1500, {kChromicW});
  Open(1);
  EXPECT_EQ(editor->m_ChromogenicKind, 9);
  EXPECT_EQ(editor->m_StateIndexes, (std::vector<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(Rows("Window", 1), 0);
  EXPECT_EQ(Rows("GlzSysList", 1), 0);
  editor->OnSaveRecord();
  EXPECT_EQ(Rows("Window", 1), 2);
  EXPECT_EQ(Rows("GlzSysList", 1), 2);
  EXPECT_EQ(Number("SELECT GlzSysID FROM GlzSysList WHERE ParentID = 1 AND ChromicsIndex = 2"), kChromicW);
  // The new state rows hold no results of their own yet.
  EXPECT_NE(static_cast<int>(Result(1, 2, "Status")) & 0x10, 0);
  EXPECT_TRUE(editor->Control(1027)->isVisible());
  auto* light = static_cast<QLabel*>(editor->Control(1471));
  auto* dark = static_cast<QLabel*>(editor->Control(1470));
  EXPECT_EQ(light->text(), QStringLiteral("Light"));
  EXPECT_EQ(dark->text(), QStringLiteral("Dark"));
  // Shown again (another record and back): no second set of rows.
  Open(11);
  Open(1);
  EXPECT_EQ(Rows("Window", 1), 2);
  EXPECT_EQ(Rows("GlzSysList", 1), 2);
  EXPECT_EQ(Text(1027), QStringLiteral("?"));
  EXPECT_FALSE(editor->Control(1237)->isVisible());

  // Between the states the calculation serves events; the form takes no input meanwhile.
  static CWindowEdit* calculating;
  static std::vector<bool> enabledWhilePumped;
  calculating = editor.get();
  enabledWhilePumped.clear();
  SetMessagePump([] {
    enabledWhilePumped.push_back(calculating->isEnabled());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  });
  ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
  SetMessagePump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  EXPECT_GE(enabledWhilePumped.size(), 3u);
  EXPECT_EQ(std::count(enabledWhilePumped.begin(), enabledWhilePumped.end(), true), 0);
  EXPECT_TRUE(editor->isEnabled());
  EXPECT_EQ(Rows("Window", 1), 2);
  for (int state = 0; state < 3; ++state) {
    SCOPED_TRACE("state " + std::to_string(state));
    EXPECT_EQ(static_cast<int>(Result(1, state, "Status")) & 0x10, 0);
    // The states' spectra end short of the ultraviolet: a warning, exit code 1.
    const testing_support::ProgramRun run = Batch(11, {"-ChromogenicStateIndex", std::to_string(state)});
    ASSERT_LE(run.exitCode, 1) << run.errors;
    for (const char* column : {"UvalWinter", "SHGC", "Tvis"})
      EXPECT_NEAR(Result(1, state, column), Result(11, state, column), 1e-5) << column;
  }
  // A darker state lets less sun and light through.
  EXPECT_GT(Result(1, 0, "SHGC"), Result(1, 1, "SHGC"));
  EXPECT_GT(Result(1, 1, "SHGC"), Result(1, 2, "SHGC"));
  EXPECT_GT(Result(1, 0, "Tvis"), Result(1, 2, "Tvis"));
  const auto shown = [](double v, int quantity) { return QString::fromUtf8(FormatValue(v, 3, quantity, 0)).trimmed(); };
  EXPECT_EQ(Text(1024), shown(Result(11, 0, "UvalWinter"), 3));
  EXPECT_EQ(Text(1020), shown(Result(11, 0, "SHGC"), 0));
  EXPECT_EQ(Text(1021), shown(Result(11, 0, "Tvis"), 0));
  EXPECT_EQ(Text(1027), shown(Result(11, 2, "UvalWinter"), 3));
  EXPECT_EQ(Text(1022), shown(Result(11, 2, "SHGC"), 0));
  EXPECT_EQ(Text(1025), shown(Result(11, 2, "Tvis"), 0));
  EXPECT_EQ(Text(1026), QStringLiteral("N/A"));  // typed-in frames: no CR
  ASSERT_TRUE(editor->Control(1237)->isVisible());
  Screenshot(editor.get(), "window_editor_electrochromic");
  // The state details: one row per state with its U-factor.
  std::vector<double> u;
  OnNextModal([&](QWidget* w) {
    if (auto* grid = w->findChild<MyCug*>()) {
      for (long r = 0; r < grid->GetNumberRows(); ++r) u.push_back(std::stod(grid->QuickGetText(0, r)));
      Screenshot(w, "window_chromogenic_detail");
    }
    static_cast<QDialog*>(w)->accept();
  });
  static_cast<QPushButton*>(editor->Control(1237))->click();
  ASSERT_EQ(u.size(), 3u);
  for (int state = 0; state < 3; ++state) EXPECT_NEAR(u[state], Result(11, state, "UvalWinter"), 1e-3) << state;

  // The lite given a plain double glazing: the state rows go, and the second column with them.
  Click(Centre(editor->Picture().lites[0]));
  ASSERT_EQ(editor->FeedbackType(), kCompGlzSys);
  Choose(kDoubleW);
  EXPECT_EQ(Rows("Window", 1), 0);
  EXPECT_EQ(Rows("GlzSysList", 1), 0);
  EXPECT_FALSE(editor->Control(1027)->isVisible());
  // A window saved without chromogenic glazing keeps no state rows left from before; shown,
  // it is left as stored.
  rows.AddWindow(11, kOneLite, 1200, 1500, 1, "Stale", 0, 5);
  lib.Run("UPDATE GlzSysList SET GlzSysID = 52 WHERE ParentID = 11 AND ChromicsIndex = 0");
  const int stale = Rows("Window", 11);
  Open(11);
  EXPECT_EQ(Rows("Window", 11), stale);
  editor->OnSaveRecord();
  EXPECT_EQ(Rows("Window", 11), 0);
  EXPECT_EQ(Rows("GlzSysList", 11), 0);
  EXPECT_EQ(editor->m_ChromogenicKind, 0);
}

// The results of single, double, triple, shaded and mixed lites after Calc are the batch
// calculation's; more panes insulate better and an indoor shade lets in less sun.
TEST_F(WindowEditStatesTest, EveryKindOfLiteShowsTheBatchResults) {
  testing_support::AddShadingLayer(lib, 73, "Diffuse indoor shade", SHADETYPE_BSDF_XML, 0);
  testing_support::WriteDiffuseLayerFile(lib.dir.path / "diffuse.xml", 0.15, 0.4);
  lib.Run("UPDATE ShadingLayer SET BSDFPath = 'diffuse.xml' WHERE ID = 73");
  AddSystem(kShadedW, "Double with indoor shade", 3);
  lib.Run("UPDATE GlzSys SET Height = 1000, Width = 1000 WHERE ID = 55");
  AddLayer(kShadedW, 0, kFlatClear3, false);
  AddLayer(kShadedW, 1, kFlatClear3, false);
  AddLayer(kShadedW, 2, 73, false, true);
  lib.Run("INSERT INTO ShadeList (ParentID, Index, ID, At, Ab, Al, Ar) VALUES (55, 3, 73, 10, 10, 0, 0)");
  AddGap(kShadedW, 0, kAir, 12.7f);
  AddGap(kShadedW, 1, kAir, 50.0f);
  struct Case {
    const char* name;
    int type;
    std::vector<int> glazings;
    double uLow, uHigh;
  };
  const Case cases[] = {
      {"single", kOneLite, {kSingleW}, 4.0, 7.0},
      {"double", kOneLite, {kDoubleW}, 1.5, 3.5},
      {"triple", kOneLite, {kTripleW}, 1.0, 3.0},
      {"double with indoor shade", kOneLite, {kShadedW}, 1.0, 3.5},
      {"mixed: single beside triple", kSideBySide, {kSingleW, kTripleW}, 2.0, 5.5},
  };
  std::map<std::string, std::pair<double, double>> results;  // U, SHGC
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddWindow(id, c.type, 1200, 1500, c.glazings);
    AddWindow(id + 20, c.type, 1200, 1500, c.glazings);
    Open(id);
    ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
    const testing_support::ProgramRun run = Batch(id + 20);
    ASSERT_LE(run.exitCode, 1) << run.errors;
    for (const auto& [control, column, quantity] : {std::tuple{1024, "UvalWinter", 3}, std::tuple{1020, "SHGC", 0},
                                                    std::tuple{1021, "Tvis", 0}}) {
      const double batch = Result(id + 20, 0, column);
      EXPECT_EQ(Text(control).toStdString(), std::string(FormatValue(batch, 3, quantity, 0))) << column;
      EXPECT_NEAR(Result(id, 0, column), batch, 1e-5) << column;
    }
    const double u = Result(id, 0, "UvalWinter");
    EXPECT_GT(u, c.uLow);
    EXPECT_LT(u, c.uHigh);
    results[c.name] = {u, Result(id, 0, "SHGC")};
    // Only the shaded lite is drawn in the shade's grey.
    const QImage image = editor->PictureView()->grab().toImage();
    const QColor glass = image.pixelColor(Centre(editor->Picture().lites[0]) + QPoint(7, 7));
    EXPECT_EQ(glass == QColor(162, 162, 162), c.glazings[0] == kShadedW) << glass.name().toStdString();
    ++id;
  }
  EXPECT_GT(results["single"].first, results["double"].first);
  EXPECT_GT(results["double"].first, results["triple"].first);
  EXPECT_GT(results["double"].second, results["double with indoor shade"].second);
  EXPECT_GT(results["mixed: single beside triple"].first, results["triple"].first);
  EXPECT_LT(results["mixed: single beside triple"].first, results["single"].first);
}

// A digit typed on a selected component (on the keypad too) opens the record selector with the
// digit typed; choosing there stores the record.
TEST_F(WindowEditStatesTest, ADigitOpensTheSelectorWithTheDigitTyped) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  Click(Centroid(editor->Picture().polygons[0]));
  ASSERT_EQ(editor->FeedbackType(), kCompFrame);
  struct Case {
    Qt::KeyboardModifiers modifiers;
    std::int32_t expected;
  };
  for (const Case& c : {Case{Qt::NoModifier, kFrameB}, Case{Qt::KeypadModifier, kFrameB}}) {
    QString typed;
    OnNextModal([&](QWidget* w) {
      if (auto* selector = qobject_cast<CSelectorDlg*>(w)) {
        QApplication::processEvents();
        // The next key typed adds to the digit.
        EXPECT_FALSE(selector->FindBox()->hasSelectedText());
        QTest::keyClick(selector->FindBox(), Qt::Key_0);
        typed = selector->FindBox()->text();
        Screenshot(w, "window_component_selector");
        // The frame of the highest ID is 902.
        selector->Grid()->SelectRecord(kFrameB);
        selector->accept();
      } else {
        static_cast<QDialog*>(w)->reject();
      }
    });
    QTest::keyClick(editor->PictureView(), Qt::Key_9, c.modifiers);
    EXPECT_EQ(typed, QStringLiteral("90"));
    EXPECT_EQ(Number("SELECT FrameID FROM FrameList WHERE ParentID = 1 AND [Index] = 1"), c.expected);
    editor->ApplyComponentChoice(kFrameA);
  }
  // Without a selection a digit opens nothing.
  Click(QPoint(1, 1));
  bool opened = false;
  QTimer::singleShot(200, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      opened = true;
      static_cast<QDialog*>(w)->reject();
    }
  });
  QTest::keyClick(editor->PictureView(), Qt::Key_5);
  QTest::qWait(300);
  EXPECT_FALSE(opened);
}

// A window of modelled frames with condensation results: the CR shown and its details carry
// the stored frame values and the glass's own surface temperature, not zeros.
TEST_F(WindowEditStatesTest, TheCondensationDetailsOfAWindowWithCR) {
  // Modelled frames whose model file holds a temperature profile, and their stored CR.
  CTagList::SetReader([](const std::filesystem::path&, int, std::vector<CTagNodeList>& tags) {
    CTagNodeList tag("Frame", {});
    tag.AddNode(CTagData{1, 10, 0.0f, 0.0f, 10.0f});
    tags = {tag};
    return true;
  });
  thePreferences.FrameToleranceGlazingSystemUcenter = 1000.0f;
  thePreferences.FrameToleranceGlazingSystemThickness = 1000.0f;
  lib.Run("UPDATE frame SET Source = 2, Filename = 'frame.kld', Ucenter = 1, Igthick = 1");
  for (int frame : {kFrameA, kFrameB})
    lib.Run("INSERT INTO FrameKaldeResults (ID, FrameCR1, FrameCR2, FrameCR3, EdgeCR1, EdgeCR2, EdgeCR3) VALUES (" +
            std::to_string(frame) + ", 0.9, 0.6, 0.3, 0.8, 0.5, 0.2)");
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
  // The double glazing has not been calculated: its glass has no surface temperature, and
  // the window no CR (never a negative one).
  EXPECT_NE(static_cast<int>(Number("SELECT Status FROM Window WHERE ID = 1 AND ChromicsIndex = 0")) & 0x200, 0);
  EXPECT_EQ(Text(1023), QStringLiteral("N/A"));
  ASSERT_EQ(Row(kDoubleW)->Calc(true, false, nullptr), 0);
  ASSERT_GT(Number("SELECT T2Uval FROM GlassList WHERE ParentID = 52 AND [Index] = 2 AND ChromicsIndex = 0"), 273.0);
  ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
  const int status = static_cast<int>(Number("SELECT Status FROM Window WHERE ID = 1 AND ChromicsIndex = 0"));
  ASSERT_EQ(status & 0x200, 0);
  const double ci = Number("SELECT CI FROM Window WHERE ID = 1 AND ChromicsIndex = 0");
  EXPECT_GT(ci, 1.0);
  EXPECT_LT(ci, 100.0);
  EXPECT_EQ(Text(1023).toStdString(), std::string(FormatValue(ci, 0, 0, 0)));
  ASSERT_TRUE(editor->Control(1233)->isEnabled());
  std::vector<std::string> sides;
  std::vector<std::vector<std::string>> cells;
  std::string note;
  OnNextModal([&](QWidget* w) {
    if (auto* dialog = qobject_cast<CCIDetailDlg*>(w)) {
      MyCug* grid = dialog->Grid();
      for (long r = 0; r < grid->GetNumberRows(); ++r) {
        sides.push_back(grid->GetSideHeading(r));
        std::vector<std::string> row;
        for (int c = 0; c < grid->GetNumberCols(); ++c) row.push_back(grid->QuickGetText(c, r));
        cells.push_back(row);
      }
      note = dialog->m_note;
      Screenshot(w, "window_cr_detail");
    }
    static_cast<QDialog*>(w)->accept();
  });
  static_cast<QPushButton*>(editor->Control(1233))->click();
  // CR, CRg, CRe, CRf, the lite, four sections with their edges, the dew points.
  ASSERT_EQ(sides.size(), 14u);
  EXPECT_EQ(sides[0], "CR");
  EXPECT_EQ(sides[4], "COG 1");
  EXPECT_EQ(sides[5], "Header");
  EXPECT_EQ(sides[6], "Header Edge");
  EXPECT_EQ(sides[12], "Sill Edge");
  const int overall = static_cast<int>(cells[0].size()) - 1;
  EXPECT_NEAR(std::stod(cells[0][overall]), ci, 0.01);
  // The whole window's area is the projected area; every CR is a share between 0 and 100.
  EXPECT_NEAR(std::stod(cells[0][1]), 1.8, 0.01);
  for (std::size_t r = 0; r + 1 < cells.size(); ++r)
    for (int c = 2; c <= overall; ++c) {
      const double v = std::stod(cells[r][c]);
      EXPECT_GE(v, 0.0) << sides[r];
      EXPECT_LE(v, 100.0) << sides[r];
    }
  // The glass is warmer than the frames' worst node: its CR is above the frame's, and no value
  // is the zero of a missing result.
  EXPECT_GT(std::stod(cells[1][overall]), std::stod(cells[3][overall]));
  EXPECT_GT(std::stod(cells[3][2]), 0.0);
  EXPECT_TRUE(note.empty());

  // The temperature view comes from the window model builder registered at start-up: without
  // one, Normal only.
  CWindowEdit::SetTemperatureViewMaker(nullptr);
  editor->ShowResults();
  auto* display = static_cast<QComboBox*>(editor->Control(1277));
  EXPECT_FALSE(display->isEnabled());
  struct FakeView : WindowTemperatureView {
    QWidget widget;
    int builds = 0, releases = 0;
    QWidget* Widget() override { return &widget; }
    bool SetWindow(CF5Set* window) override {
      ++(window ? builds : releases);
      return window != nullptr;
    }
    std::pair<float, float> range{-1, -1};
    void SetTemperatureRange(float minimum, float maximum) override { range = {minimum, maximum}; }
  };
  FakeView* view = nullptr;
  CWindowEdit::SetTemperatureViewMaker([&view](QWidget*) {
    auto made = std::make_unique<FakeView>();
    view = made.get();
    return made;
  });
  editor->ShowResults();
  ASSERT_TRUE(display->isEnabled());
  display->setCurrentIndex(1);
  emit display->activated(1);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(editor->DisplayMode(), 1);
  EXPECT_EQ(view->builds, 1);
  EXPECT_FALSE(editor->PictureView()->isVisible());
  EXPECT_TRUE(view->widget.isVisible());
  // The new view shows the editor's range, 0 to 37 degrees C.
  EXPECT_EQ(view->range, std::make_pair(0.0f, 37.0f));
  // "Image Control" is there in Temperature mode; its dialog starts from the editor's values,
  // and OK hands the range, decimals kept, to the view; Cancel changes nothing.
  auto* imageButton = static_cast<QPushButton*>(editor->Control(1228));
  ASSERT_NE(imageButton, nullptr);
  EXPECT_TRUE(imageButton->isVisible());
  const auto runDialog = [&](const std::map<int, QString>& typed, bool ok) {
    std::map<int, QString> shown;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CIRImageControlDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Image control"));
      for (int id : {1233, 1234, 1033, 1230, 1229}) shown[id] = dialog->Edit(id)->text();
      for (const auto& [id, text] : typed) {
        QLineEdit* edit = dialog->Edit(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
      }
      if (ok) dialog->accept();
      else dialog->reject();
    });
    imageButton->click();
    return shown;
  };
  auto shown = runDialog({{1229, "10.5"}, {1230, "30.2"}, {1233, "60"}}, true);
  EXPECT_EQ(shown[1233], QStringLiteral("50.0"));
  EXPECT_EQ(shown[1033], QStringLiteral("21.1"));
  EXPECT_EQ(shown[1230], QStringLiteral("37.0"));
  EXPECT_EQ(shown[1229], QStringLiteral("0.0"));
  EXPECT_FLOAT_EQ(view->range.first, 10.5f);
  EXPECT_FLOAT_EQ(view->range.second, 30.2f);
  EXPECT_EQ(editor->DisplayMode(), 1);
  EXPECT_TRUE(view->widget.isVisible());
  shown = runDialog({{1229, "5"}, {1230, "40"}}, false);
  EXPECT_EQ(shown[1229], QStringLiteral("10.5"));
  EXPECT_EQ(shown[1230], QStringLiteral("30.2"));
  EXPECT_EQ(shown[1233], QStringLiteral("60.0"));
  // The dew point of 21.1 degrees C at 60 % is kept too (about 13 degrees C).
  EXPECT_NEAR(shown[1234].toDouble(), 13.0, 0.3);
  EXPECT_FLOAT_EQ(view->range.first, 10.5f);
  EXPECT_FLOAT_EQ(view->range.second, 30.2f);
  // Back and forth without a change: leaving lets the model go (its memory with it), coming
  // back builds it again.
  editor->SetDisplayMode(0);
  EXPECT_FALSE(imageButton->isVisible());
  EXPECT_TRUE(editor->PictureView()->isVisible());
  EXPECT_EQ(view->releases, 1);
  editor->SetDisplayMode(1);
  EXPECT_EQ(view->builds, 2);
  // A change of size makes the results out of date: back to Normal, and a new model later.
  auto* width = static_cast<QLineEdit*>(editor->Control(1006));
  width->setFocus();
  QTest::keyClick(width, Qt::Key_0);
  EXPECT_EQ(editor->DisplayMode(), 0);
  EXPECT_FALSE(display->isEnabled());
  EXPECT_TRUE(editor->PictureView()->isVisible());
  CWindowEdit::SetTemperatureViewMaker(MakeWindowTemperatureView);
  CTagList::SetReader(nullptr);
}

// Type, mode and conditions reach the database at once (the values bound, as a name with
// quotes shows); a type of a fixed size sets the size and locks Width and Height; a type with
// two lites completes the child rows of the second lite.
TEST_F(WindowEditTest, SelectionsAreStoredAtOnce) {
  lib.Run("INSERT INTO Wintypes (ID, Type, Width, Height, LayoutID, SizeID, Active) VALUES (150, 'Fixed 1200 x 1500', "
          "1200, 1500, " + lib.Text("SELECT LayoutID FROM Wintypes WHERE ID = 102") + ", 3, True)");
  lib.Run("INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside) "
          "VALUES (6, 'Other conditions', 0, 1600, 0, 0, 0, 0)");
  AddWindow(1, kOneLite, 1000, 1000, {kDoubleW});
  lib.Run("UPDATE Window SET Status = 0, UvalWinter = 2.5 WHERE ID = 1");
  Open(1);
  const auto choose = [&](int control, int data) {
    auto* combo = static_cast<QComboBox*>(editor->Control(control));
    const int index = combo->findData(data);
    ASSERT_GE(index, 0) << control << " " << data;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  };
  const auto column = [&](const char* name) {
    return lib.Text(std::string("SELECT ") + name + " FROM Window WHERE ID = 1 AND ChromicsIndex = 0");
  };
  choose(1000, 150);
  EXPECT_EQ(column("WintypeID"), "150");
  EXPECT_EQ(column("Width"), "1200");
  EXPECT_EQ(column("Height"), "1500");
  EXPECT_NEAR(std::stod(column("ProjectedArea")), 1.8, 1e-6);
  EXPECT_EQ(Text(1007), QStringLiteral("1.800"));
  EXPECT_TRUE(static_cast<QLineEdit*>(editor->Control(1006))->isReadOnly());
  EXPECT_NE(std::stoi(column("Status")) & 0x10, 0);
  EXPECT_EQ(Text(1024), QStringLiteral("?"));
  choose(1000, kSideBySide);
  EXPECT_EQ(column("NVisionAreas"), "2");
  EXPECT_FALSE(static_cast<QLineEdit*>(editor->Control(1006))->isReadOnly());
  EXPECT_EQ(Number("SELECT GlzSysID FROM GlzSysList WHERE ParentID = 1 AND [Index] = 2 AND ChromicsIndex = 0"), kDoubleW);
  EXPECT_EQ(Number("SELECT COUNT(*) FROM FrameList WHERE ParentID = 1"), 7);
  EXPECT_EQ(editor->Picture().nLites, 2);
  auto* mode = static_cast<QComboBox*>(editor->Control(1028));
  mode->setCurrentIndex(2);
  emit mode->activated(2);
  EXPECT_EQ(column("Constraints"), "2");
  choose(1192, 6);
  EXPECT_EQ(column("EnvConditions"), "6");
  // A name with quotes and a semicolon is stored as typed.
  const QString name = QStringLiteral("O'Neil \"bay\"; DROP TABLE Window");
  auto* edit = static_cast<QLineEdit*>(editor->Control(1001));
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, name);
  static_cast<QPushButton*>(editor->Control(1162))->click();
  EXPECT_EQ(column("Name"), name.toStdString());
  Open(1);
  EXPECT_EQ(Text(1001), name);
  EXPECT_EQ(static_cast<QComboBox*>(editor->Control(1000))->currentData().toInt(), kSideBySide);
  EXPECT_EQ(static_cast<QComboBox*>(editor->Control(1192))->currentData().toInt(), 6);
}

// A window whose glazing models deflection shows its run with deflected glazing in the second
// results column, as the batch program stores it; out of date, the column reads "?".
TEST_F(WindowEditStatesTest, TheDeflectedColumnShowsTheDeflectionRun) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  lib.Run("UPDATE GlzSys SET ModelOptions = 1 WHERE ID = " + std::to_string(kDoubleW));
  lib.Run("INSERT INTO DeflectionInput (ID, InputType) VALUES (" + std::to_string(kDoubleW) + ", 0)");
  // Sealed at 35 degrees C: the panes bow inwards in winter.
  lib.Run("INSERT INTO DeflectionInputPressureTemp (ID, TemperatureInitial, PressureInitial, PressureAtmospheric) "
          "VALUES (" + std::to_string(kDoubleW) + ", 35, 101325, 101325)");
  const testing_support::ProgramRun run = Batch(1);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const auto deflected = [this](const char* column) {
    return Number(std::string("SELECT ") + column + " FROM WindowDeflectionResults WHERE ID = 1");
  };
  ASSERT_GT(deflected("UvalWinter"), Result(1, 0, "UvalWinter"));  // a narrower gap conducts more
  Open(1);
  EXPECT_EQ(static_cast<QLabel*>(editor->Control(1470))->text(), QStringLiteral("Deflected"));
  const struct {
    int control;
    const char* column;
    int quantity, decimals;
  } shown[] = {{1027, "UvalWinter", 3, 3}, {1022, "SHGC", 0, 3}, {1025, "Tvis", 0, 3}, {1026, "CI", 0, 0}};
  for (const auto& s : shown) {
    SCOPED_TRACE(s.column);
    const bool noCR = std::string(s.column) == "CI" && (static_cast<int>(deflected("Status")) & 0x200);
    EXPECT_EQ(Text(s.control).toStdString(),
              noCR ? std::string("N/A") : std::string(FormatValue(deflected(s.column), s.decimals, s.quantity, 0)));
  }
  EXPECT_NE(Text(1027), Text(1024));
  Screenshot(editor.get(), "window-deflected-column");
  // Out of date: both columns read "?".
  lib.Run("UPDATE Window SET Status = 16 WHERE ID = 1");
  Open(1);
  EXPECT_EQ(Text(1024), QStringLiteral("?"));
  EXPECT_EQ(Text(1027), QStringLiteral("?"));
}

namespace {

// Every column of every row of the tables, the timestamps included.
std::vector<std::string> AllRows(fenrik::dao::DaoDatabase& db, std::initializer_list<const char*> tables) {
  std::vector<std::string> rows;
  for (const char* table : tables) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT * FROM ") + table);
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row = std::string(table) + ":";
      for (int i = 0; i < rs.GetFieldCount(); ++i) row += rs.GetFieldInfo(i).name + "=" + rs.GetFieldValue(i).AsString() + " ";
      rows.push_back(row);
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The user types text into the field and leaves it.
void TypeAndLeave(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->textEdited(text);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
}

}  // namespace

// Calculated windows: a refused size or tilt, then the shown value typed again, leaves every
// stored row of every window as it was and the results shown; a real change marks only the
// window edited out of date.
TEST_F(WindowEditTest, ARefusedSizePutBackLeavesEveryStoredRowAsItWas) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  AddWindow(2, kOneLite, 1000, 1000, {kDoubleW});
  AddWindow(3, kSideBySide, 1800, 1200, {kDoubleW, kTripleW});
  for (int id : {1, 2, 3}) {
    Open(id);
    ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
  }
  lib.Run("UPDATE Window SET Timestamp = 1000");
  const auto stored = [&] {
    return AllRows(lib.db, {"Window", "GlzSysList", "FrameList", "DividerList", "GlzSys"});
  };
  const std::vector<std::string> before = stored();
  Open(1);
  const QString u = Text(1024);
  ASSERT_NE(u, QStringLiteral("?"));
  struct Case {
    int field;
    const char* refused;
  } cases[] = {{1006, "abc"}, {1006, "-5"}, {1008, "abc"}, {1003, "tilted"}, {1003, "200"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    auto* edit = static_cast<QLineEdit*>(editor->Control(c.field));
    const QString shown = edit->text();
    TypeAndLeave(edit, QString::fromUtf8(c.refused));
    // The refused text gives way to the stored value: the field and the results are as stored.
    EXPECT_EQ(edit->text(), shown);
    EXPECT_EQ(Text(1024), u);
    TypeAndLeave(edit, shown);
    EXPECT_EQ(Text(1024), u);
    EXPECT_TRUE(editor->Control(1024)->toolTip().isEmpty());
  }
  static_cast<QPushButton*>(editor->Control(1162))->click();
  Open(1);
  EXPECT_EQ(Text(1024), u);
  EXPECT_EQ(stored(), before);
  // A width that really changes: window 1 is out of date, the others keep their results.
  TypeAndLeave(static_cast<QLineEdit*>(editor->Control(1006)), QStringLiteral("1300"));
  EXPECT_EQ(Text(1024), QStringLiteral("?"));
  EXPECT_NE(editor->Control(1024)->toolTip().indexOf("out of date"), -1);
  static_cast<QPushButton*>(editor->Control(1162))->click();
  EXPECT_EQ(Number("SELECT Width FROM Window WHERE ID = 1 AND ChromicsIndex = 0"), 1300);
  EXPECT_NE(static_cast<int>(Number("SELECT Status FROM Window WHERE ID = 1 AND ChromicsIndex = 0")) & 0x10, 0);
  for (int other : {2, 3})
    EXPECT_EQ(static_cast<int>(Number("SELECT Status FROM Window WHERE ChromicsIndex = 0 AND ID = " +
                                      std::to_string(other))) & 0x10, 0) << other;
  EXPECT_EQ(Number("SELECT COUNT(*) FROM GlzSysList WHERE ParentID = 1"), 1);
}

// New makes a window from the template: every lite, divider and frame section names a record
// the library holds (the template's divider 0 and frame 1 are not there), the first of its kind.
TEST_F(WindowEditTest, ANewWindowNamesOnlyRecordsTheLibraryHolds) {
  lib.Run("DELETE FROM Frame WHERE ID = 1");
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  static_cast<QPushButton*>(editor->Control(1159))->click();
  const std::int32_t made = editor->Set()->m_ID;
  ASSERT_NE(made, 1);
  struct Reference {
    const char *list, *column, *library;
  } references[] = {{"GlzSysList", "GlzSysID", "GlzSys"}, {"DividerList", "DividerID", "Divider"},
                    {"FrameList", "FrameID", "Frame"}};
  for (const Reference& r : references) {
    SCOPED_TRACE(r.list);
    const std::string where = std::string(" FROM ") + r.list + " WHERE ParentID = " + std::to_string(made);
    ASSERT_GT(Number("SELECT COUNT(*)" + where), 0);
    EXPECT_EQ(Number("SELECT COUNT(*)" + where + " AND " + r.column + " NOT IN (SELECT ID FROM " + r.library + ")"), 0);
    EXPECT_EQ(Number("SELECT MIN(" + std::string(r.column) + ")" + where),
              Number(std::string("SELECT MIN(ID) FROM ") + r.library + " WHERE ID > 0"));
  }
  EXPECT_EQ(editor->MissingRecordText(), "");
  // Each section as wide as its frame, as the areas take it.
  EXPECT_EQ(Number("SELECT COUNT(*) FROM FrameList INNER JOIN Frame ON Frame.ID = FrameList.FrameID WHERE ParentID = " +
                   std::to_string(made) + " AND ABS(FrameList.Width - Frame.Pfd) > 0.001"), 0);
}

// A frame chosen for a section whose row holds another width (the template's 65 mm): the row
// takes the chosen frame's width, the one its areas are calculated with.
TEST_F(WindowEditTest, AChosenFrameStoresItsWidthInTheSection) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  lib.Run("UPDATE FrameList SET Width = 65 WHERE ParentID = 1");
  Open(1);
  Click(Centroid(editor->Picture().polygons[0]));
  ASSERT_EQ(editor->FeedbackType(), kCompFrame);
  const int section = editor->FeedbackIndex();
  Choose(kFrameB);
  const std::string row = "FROM FrameList WHERE ParentID = 1 AND [Index] = " + std::to_string(section + 1);
  EXPECT_EQ(Number("SELECT FrameID " + row), kFrameB);
  EXPECT_NEAR(Number("SELECT Width " + row), 80.0, 1e-4);
  EXPECT_NEAR(Number("SELECT Width FROM FrameList WHERE ParentID = 1 AND [Index] <> " + std::to_string(section + 1)), 65.0, 1e-4);
}

// The component combo applies the user's choice once the list closes on it, or as the selection
// changes with the list closed after it has been opened; dismissing the list, browsing it and
// refills apply nothing, and the combo goes on showing the stored record.
TEST_F(WindowEditTest, TheComponentComboAppliesAChoiceWhenItsListCloses) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  const std::string stored = "SELECT FrameID FROM FrameList WHERE ParentID = 1 AND [Index] = 1";
  const auto key = [](QWidget* w, Qt::Key k) { QTest::keyClick(w, k); };
  struct Case {
    const char* name;
    std::function<void(QComboBox*)> act;
    int stored;
    bool armed;
  };
  const Case cases[] = {
      {"chosen in the open list, applied as it closes",
       [&](QComboBox* c) {
         c->showPopup();
         c->setCurrentIndex(ItemOf(kFrameB));
         // Not while the list is open.
         EXPECT_EQ(Number(stored), kFrameA);
         EXPECT_TRUE(editor->m_ComboDropped);
         c->hidePopup();
       },
       kFrameB, false},
      {"clicked in the list",
       [&](QComboBox* c) {
         c->showPopup();
         QApplication::processEvents();
         const QRect item = c->view()->visualRect(c->model()->index(ItemOf(kFrameB), 0));
         QTest::mouseClick(c->view()->viewport(), Qt::LeftButton, {}, item.center());
       },
       kFrameB, false},
      {"highlighted and taken with Enter",
       [&](QComboBox* c) {
         c->showPopup();
         c->view()->setCurrentIndex(c->model()->index(ItemOf(kFrameB), 0));
         key(c->view(), Qt::Key_Return);
       },
       kFrameB, false},
      {"highlighted, then Escape",
       [&](QComboBox* c) {
         c->showPopup();
         c->view()->setCurrentIndex(c->model()->index(ItemOf(kFrameB), 0));
         key(c->view(), Qt::Key_Escape);
       },
       kFrameA, false},
      {"a click beside the open list",
       [&](QComboBox* c) {
         c->showPopup();
         QWidget* list = c->view()->window();
         QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(-20, -20));
       },
       kFrameA, false},
      {"opened and closed on the current record, then an arrow key",
       [&](QComboBox* c) {
         c->showPopup();
         c->hidePopup();
         EXPECT_TRUE(editor->m_ComboArmed);
         EXPECT_EQ(Number(stored), kFrameA);
         key(c, Qt::Key_Down);
         EXPECT_EQ(Number(stored), kFrameB);
         // Applying refilled the combo: the next arrow key waits for the list to open again.
         key(c, Qt::Key_Up);
       },
       kFrameB, false},
      {"an arrow key before the list was opened", [&](QComboBox* c) { key(c, Qt::Key_Down); }, kFrameA, false},
      {"a refill while the list is open",
       [&](QComboBox* c) {
         c->showPopup();
         c->setCurrentIndex(ItemOf(kFrameB));
         editor->UpdateFeedbackData();
         c->setCurrentIndex(ItemOf(kFrameB));
         c->hidePopup();
       },
       kFrameA, false},
      {"opened, then a refill", [&](QComboBox* c) {
         c->showPopup();
         c->hidePopup();
         editor->UpdateFeedbackData();
         key(c, Qt::Key_Down);
       },
       kFrameA, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->ApplyComponentChoice(kFrameA);
    Click(Centroid(editor->Picture().polygons[0]));
    ASSERT_EQ(editor->FeedbackType(), kCompFrame);
    ASSERT_EQ(Number(stored), kFrameA);
    EXPECT_FALSE(editor->m_ComboArmed);
    c.act(ComponentCombo());
    QApplication::processEvents();
    EXPECT_FALSE(ComponentCombo()->view()->isVisible());
    EXPECT_FALSE(editor->m_ComboDropped);
    EXPECT_EQ(editor->m_ComboArmed, c.armed);
    EXPECT_EQ(Number(stored), c.stored);
    EXPECT_EQ(editor->FrameIDOf(0), c.stored);
    // The panel shows the stored record and its ID.
    EXPECT_TRUE(Text(1122).startsWith(QString::number(c.stored) + " ")) << Text(1122).toStdString();
    EXPECT_EQ(Text(1124), QString::number(c.stored));
  }
}

// A section whose frame the library no longer holds: the combo shows "Deleted!" until its list
// opens, where it is no choice; dismissing the list brings it back.
TEST_F(WindowEditTest, TheDeletedPlaceholderIsNoChoice) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  lib.Run("UPDATE FrameList SET FrameID = 977 WHERE ParentID = 1 AND [Index] = 1");
  Open(1);
  const std::string stored = "SELECT FrameID FROM FrameList WHERE ParentID = 1 AND [Index] = 1";
  QComboBox* combo = ComponentCombo();
  const auto select = [&] {
    Click(Centroid(editor->Picture().polygons[0]));
    ASSERT_EQ(editor->FeedbackType(), kCompFrame);
    ASSERT_EQ(editor->FeedbackIndex(), 0);
    EXPECT_EQ(Text(1122), QStringLiteral("Deleted!"));
  };
  const std::pair<const char*, std::function<void()>> dismissals[] = {
      {"Escape", [&] { QTest::keyClick(combo->view(), Qt::Key_Escape); }},
      {"a click beside", [&] { QTest::mouseClick(combo->view()->window(), Qt::LeftButton, {}, QPoint(-20, -20)); }},
  };
  for (const auto& [name, dismiss] : dismissals) {
    SCOPED_TRACE(name);
    select();
    const int records = combo->count() - 1;
    combo->showPopup();
    EXPECT_EQ(combo->count(), records);
    EXPECT_EQ(combo->findText(QStringLiteral("Deleted!")), -1);
    dismiss();
    QApplication::processEvents();
    EXPECT_EQ(Number(stored), 977);
    EXPECT_EQ(Text(1122), QStringLiteral("Deleted!"));
    EXPECT_FALSE(editor->m_ComboArmed);
  }
  select();
  Choose(kFrameB);
  EXPECT_EQ(Number(stored), kFrameB);
  EXPECT_TRUE(Text(1122).startsWith(QStringLiteral("902 ")));
}

// A double click on the component combo opens the record selector; its choice is stored.
TEST_F(WindowEditTest, ADoubleClickOnTheComponentComboOpensTheSelector) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  Click(Centroid(editor->Picture().polygons[0]));
  ASSERT_EQ(editor->FeedbackType(), kCompFrame);
  bool selector = false;
  OnNextModal([&](QWidget* w) {
    if (auto* dialog = qobject_cast<CSelectorDlg*>(w)) {
      selector = true;
      dialog->Grid()->SelectRecord(kFrameB);
      dialog->accept();
    } else {
      static_cast<QDialog*>(w)->reject();
    }
  });
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), ComponentCombo()->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(ComponentCombo(), &click);
  EXPECT_TRUE(selector);
  EXPECT_EQ(Number("SELECT FrameID FROM FrameList WHERE ParentID = 1 AND [Index] = 1"), kFrameB);
  EXPECT_TRUE(Text(1122).startsWith(QStringLiteral("902 ")));
}

// A result that reads "?" says why, in the list and in the editor: the record the window uses
// that changed after its calculation, or the message of its failed calculation; a window whose
// own value changed says so in general words; a current result has no such tip.
TEST_F(WindowEditStatesTest, TheListAndTheEditorSayWhyAResultReadsAQuestionMark) {
  AddWindow(1, kOneLite, 1200, 1500, {kTripleW});
  AddWindow(2, kOneLite, 1200, 1500, {kDoubleW});
  AddWindow(3, kOneLite, 1200, 1500, {kDoubleW});
  AddWindow(4, kOneLite, 1200, 1500, {kSingleW});
  const librecords::BulkCalcResult first = librecords::BulkCalc(GetMainDatabase(), kLibWindow, {1, 2, 3, 4}, nullptr);
  ASSERT_EQ(first.calculated, 4) << first.failed;
  // The triple glazing of window 1 is saved again after the window's calculation; window 2
  // loses its glazing system and is calculated again (refused); window 3's width is changed.
  lib.Run("UPDATE GlzSys SET Timestamp = Timestamp + 5 WHERE ID = " + std::to_string(kTripleW));
  lib.Run("UPDATE GlzSysList SET GlzSysID = 77 WHERE ParentID = 2");
  const librecords::BulkCalcResult second = librecords::BulkCalc(GetMainDatabase(), kLibWindow, {2}, nullptr);
  ASSERT_EQ(second.failed, 1);
  lib.Run("UPDATE Window SET Width = 1000, Status = Status | 16 WHERE ID = 3");

  CLibraryGrid grid(kLibWindow);
  grid.Initialize();
  const auto tip = [&](std::int32_t id) {
    for (long r = 0; r < grid.GetNumberRows(); ++r) {
      if (grid.GetRowID(r) != id) continue;
      QString shown;
      for (int c = 0; c < grid.GetNumberCols(); ++c)
        if (grid.DisplayText(c, r) == QStringLiteral("?")) {
          const QString text = grid.CellToolTip(c, r);
          EXPECT_TRUE(shown.isEmpty() || shown == text) << "every \"?\" of a row says the same";
          shown = text;
        }
      return shown.toStdString();
    }
    ADD_FAILURE() << "no row " << id;
    return std::string();
  };
  const std::string changed = "The results are out of date: Glazing System " + std::to_string(kTripleW) +
                              " (lite 1) changed after this window was calculated.";
  EXPECT_EQ(tip(1), changed);
  const std::string failed = tip(2);
  EXPECT_EQ(failed.rfind("The last calculation failed: ", 0), 0u) << failed;
  EXPECT_NE(failed.find("77"), std::string::npos) << failed;
  EXPECT_NE(tip(3).find("The results are out of date"), std::string::npos) << tip(3);
  EXPECT_EQ(tip(4), "");  // calculated and current: no "?"

  // The editor says the same where its results read "?".
  for (const auto& [id, expected] : {std::pair<int, std::string>{1, changed}, {2, failed}}) {
    SCOPED_TRACE("window " + std::to_string(id));
    Open(id);
    ASSERT_EQ(Text(1024), QStringLiteral("?"));
    EXPECT_EQ(editor->Control(1024)->toolTip().toStdString(), expected);
  }
  // Calculated again, the failure is forgotten: window 2 given its glazing back and changed.
  lib.Run("UPDATE GlzSysList SET GlzSysID = " + std::to_string(kDoubleW) + " WHERE ParentID = 2");
  Open(2);
  ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
  EXPECT_TRUE(librecords::CalcFailure(kLibWindow, 2).empty());
  EXPECT_NE(Text(1024), QStringLiteral("?"));
  EXPECT_TRUE(editor->Control(1024)->toolTip().isEmpty());
}

// The condensation resistance reads the same in the Window list and in the editor: its value,
// "N/A" for a window calculated without one, and "?" for a window whose results are out of
// date, whether or not the last calculation had a CR.
TEST_F(WindowEditStatesTest, TheListAndTheEditorShowTheSameConditionResistance) {
  struct Case {
    int id;
    int status;
    const char* shown;
  } cases[] = {{1, kWindowStatusNoCR, "N/A"}, {2, kWindowStatusNoCR | kStatusOutOfDate, "?"}, {3, 0, "55"},
               {4, kStatusOutOfDate, "?"}};
  for (const Case& c : cases) AddWindow(c.id, kOneLite, 1200, 1500, {kDoubleW});
  const librecords::BulkCalcResult calculated = librecords::BulkCalc(GetMainDatabase(), kLibWindow, {1, 2, 3, 4}, nullptr);
  ASSERT_EQ(calculated.calculated, 4) << calculated.failed;
  // The CR and the status bits each case stands for, on calculated windows.
  for (const Case& c : cases)
    lib.Run("UPDATE Window SET CI = 55, Status = " + std::to_string(c.status) + " WHERE ID = " + std::to_string(c.id));
  CLibraryGrid grid(kLibWindow);
  grid.Initialize();
  for (const Case& c : cases) {
    SCOPED_TRACE("window " + std::to_string(c.id));
    long row = -1;
    for (long r = 0; r < grid.GetNumberRows(); ++r)
      if (grid.GetRowID(r) == c.id) row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid.GetTopHeading(8), "CR");
    // A number is the same number in both (each with the decimals of its own format).
    const auto reads = [&](const QString& text) {
      bool number = false;
      const double v = text.toDouble(&number);
      return number ? QString::number(v).toStdString() : text.toStdString();
    };
    EXPECT_EQ(reads(grid.DisplayText(8, row)), c.shown);
    Open(c.id);
    EXPECT_EQ(reads(Text(1023)), c.shown);
    EXPECT_EQ(Text(1024) == QStringLiteral("?"), (c.status & kStatusOutOfDate) != 0) << Text(1024).toStdString();
  }
}

// A window type of a fixed size chosen with ">>" gives the window its size, stored at once,
// and locks Width and Height; the mode pane follows the Mode combo; Save Record (Alt-S) is
// there only while something is typed, and stores it.
TEST_F(WindowEditTest, TheTypeSelectorTheModeTextAndSaveRecord) {
  lib.Run("INSERT INTO Wintypes (ID, Type, Width, Height, LayoutID, SizeID, Active) VALUES (150, 'Fixed 1200 x 1500', "
          "1200, 1500, " + lib.Text("SELECT LayoutID FROM Wintypes WHERE ID = 102") + ", 3, True)");
  AddWindow(1, kOneLite, 1000, 1000, {kDoubleW});
  lib.Run("UPDATE Window SET Status = 0, UvalWinter = 2.5 WHERE ID = 1");
  struct Frame : MainFrameServices {
    std::string mode;
    void SetListSelection(std::int32_t) override {}
    void RunDetailedViewCommand() override {}
    void ShowListView(std::int32_t, bool) override {}
    void ShowDetailedView(int, std::int32_t) override {}
    int GetCurrentLibraryType() const override { return kLibWindow; }
    void SetModeText(const std::string& text) override { mode = text; }
  } frame;
  MainFrameServices* before = GetMainFrameServices();
  SetMainFrameServices(&frame);
  Open(1);
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  EXPECT_EQ(frame.mode, "Design");
  const auto column = [&](const char* name) {
    return lib.Text(std::string("SELECT ") + name + " FROM Window WHERE ID = 1 AND ChromicsIndex = 0");
  };
  // Save Record: nothing typed, nothing to save; a typed tilt is saved by it.
  EXPECT_FALSE(editor->CanSaveRecordCommand());
  auto* tilt = static_cast<QLineEdit*>(editor->Control(1003));
  tilt->setFocus();
  tilt->selectAll();
  QTest::keyClicks(tilt, "45");
  EXPECT_TRUE(editor->CanSaveRecordCommand());
  QTest::keyClick(tilt, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(column("Tilt"), "45");
  EXPECT_FALSE(editor->CanSaveRecordCommand());
  EXPECT_NE(std::stoi(column("Status")) & 0x10, 0);  // the tilt enters the calculation
  const std::string stamped = column("Timestamp");
  // The selector starts on the window's own type; Cancel changes nothing.
  std::int32_t offered = -1;
  OnNextModal([&](QWidget* w) {
    if (auto* selector = qobject_cast<CSelectorDlg*>(w)) offered = selector->Grid()->GetCurrentID();
    static_cast<QDialog*>(w)->reject();
  });
  static_cast<QPushButton*>(editor->Control(1208))->click();
  EXPECT_EQ(offered, kOneLite);
  EXPECT_EQ(column("WintypeID"), std::to_string(kOneLite));
  EXPECT_EQ(column("Timestamp"), stamped);
  OnNextModal([&](QWidget* w) {
    auto* selector = qobject_cast<CSelectorDlg*>(w);
    ASSERT_TRUE(selector);
    selector->Grid()->SelectRecord(150);
    selector->accept();
  });
  static_cast<QPushButton*>(editor->Control(1208))->click();
  EXPECT_EQ(column("WintypeID"), "150");
  EXPECT_EQ(column("Width"), "1200");
  EXPECT_EQ(column("Height"), "1500");
  EXPECT_NEAR(std::stod(column("ProjectedArea")), 1.8, 1e-6);
  EXPECT_EQ(Text(1006), QStringLiteral("1200"));
  EXPECT_EQ(Text(1007), QStringLiteral("1.800"));
  EXPECT_EQ(static_cast<QComboBox*>(editor->Control(1000))->currentData().toInt(), 150);
  EXPECT_TRUE(static_cast<QLineEdit*>(editor->Control(1006))->isReadOnly());
  EXPECT_TRUE(static_cast<QLineEdit*>(editor->Control(1008))->isReadOnly());
  EXPECT_NE(std::stoi(column("Status")) & 0x10, 0);
  // The mode pane says the chosen mode.
  auto* mode = static_cast<QComboBox*>(editor->Control(1028));
  mode->setCurrentIndex(2);
  emit mode->activated(2);
  EXPECT_EQ(frame.mode, "CEN");
  SetMainFrameServices(before);
}

// The temperature view: its two scroll bars (0 to 800 from 400, 0 to 600 from 300) turn it,
// kept in their ranges; Reset and Ctrl with the right button put them back; the mouse-mode
// radios stay hidden and set the view's mode; Normal hides it all again.
TEST_F(WindowEditStatesTest, TheTemperatureViewTurnsWithItsScrollBarsAndResets) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  lib.Run("UPDATE Window SET Status = 0, UvalWinter = 2.5, SHGC = 0.5, CI = 50 WHERE ID = 1");
  // As calculated: the copies of the records' stamps are those of the records.
  for (const char* sql :
       {"UPDATE Window SET EnvTimestamp = (SELECT Timestamp FROM EnvCond WHERE EnvCond.ID = Window.EnvConditions)",
        "UPDATE GlzSys SET EnvTimestamp = (SELECT Timestamp FROM EnvCond WHERE EnvCond.ID = GlzSys.EnvConditions)",
        "UPDATE GlzSysList SET GlzSysTimestamp = (SELECT Timestamp FROM GlzSys WHERE GlzSys.ID = GlzSysList.GlzSysID AND "
        "GlzSys.ChromicsIndex = 0)",
        "UPDATE FrameList SET FrameTimestamp = (SELECT Timestamp FROM frame WHERE frame.ID = FrameList.FrameID)",
        "UPDATE DividerList SET DividerTimestamp = (SELECT Timestamp FROM divider WHERE divider.ID = DividerList.DividerID)",
        "UPDATE GlassList SET GlassTimestamp = (SELECT Timestamp FROM Glass WHERE Glass.ID = GlassList.ID)",
        "UPDATE GapList SET GasTimestamp = (SELECT Timestamp FROM Gap WHERE Gap.ID = GapList.ID)"})
    lib.Run(sql);
  struct FakeView : WindowTemperatureView {
    QWidget widget;
    std::vector<std::pair<int, int>> angles;
    int mouseMode = -1;
    QWidget* Widget() override { return &widget; }
    bool SetWindow(CF5Set* window) override { return window != nullptr; }
    void SetTemperatureRange(float, float) override {}
    void SetViewAngles(int h, int v) override { angles.emplace_back(h, v); }
    void SetMouseMode(int mode) override { mouseMode = mode; }
  };
  FakeView* view = nullptr;
  CWindowEdit::SetTemperatureViewMaker([&view](QWidget*) {
    auto made = std::make_unique<FakeView>();
    view = made.get();
    return made;
  });
  Open(1);
  for (int id : {1272, 1273, 1255, 1274, 1256, 1257, 1254}) EXPECT_FALSE(editor->Control(id)->isVisible()) << id;
  editor->SetDisplayMode(1);
  ASSERT_EQ(editor->DisplayMode(), 1);
  ASSERT_NE(view, nullptr);
  auto* h = qobject_cast<QScrollBar*>(editor->Control(1272));
  auto* v = qobject_cast<QScrollBar*>(editor->Control(1273));
  ASSERT_TRUE(h && v);
  for (int id : {1272, 1273, 1255, 1274}) EXPECT_TRUE(editor->Control(id)->isVisible()) << id;
  for (int id : {1256, 1257, 1254}) EXPECT_FALSE(editor->Control(id)->isVisible()) << id;
  EXPECT_EQ(static_cast<QLabel*>(editor->Control(1274))->text(), QStringLiteral("Hold left button and move mouse to rotate"));
  EXPECT_EQ(view->angles.back(), std::make_pair(400, 300));
  EXPECT_EQ(view->mouseMode, 0);
  EXPECT_EQ(editor->m_MouseMode, 0);
  struct Step {
    QScrollBar* bar;
    QAbstractSlider::SliderAction action;
    int repeat;
    std::pair<int, int> expected;
  };
  const Step steps[] = {
      {h, QAbstractSlider::SliderSingleStepAdd, 1, {410, 300}},
      {h, QAbstractSlider::SliderPageStepAdd, 1, {510, 300}},    // page 800 / 8
      {h, QAbstractSlider::SliderPageStepAdd, 5, {800, 300}},    // kept within the range
      {v, QAbstractSlider::SliderPageStepSub, 1, {800, 200}},    // page 600 / 6
      {v, QAbstractSlider::SliderSingleStepSub, 25, {800, 0}},
      {h, QAbstractSlider::SliderSingleStepSub, 3, {770, 0}},
  };
  for (const Step& s : steps) {
    for (int i = 0; i < s.repeat; ++i) s.bar->triggerAction(s.action);
    EXPECT_EQ(std::make_pair(h->value(), v->value()), s.expected);
    EXPECT_EQ(view->angles.back(), s.expected);
  }
  static_cast<QPushButton*>(editor->Control(1255))->click();
  EXPECT_EQ(std::make_pair(h->value(), v->value()), std::make_pair(400, 300));
  EXPECT_EQ(view->angles.back(), std::make_pair(400, 300));
  // Ctrl with the right button resets; with Shift too it does not.
  h->setValue(100);
  QTest::mouseClick(&view->widget, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(5, 5));
  EXPECT_EQ(h->value(), 100);
  QTest::mouseClick(&view->widget, Qt::RightButton, Qt::ControlModifier, QPoint(5, 5));
  EXPECT_EQ(h->value(), 400);
  EXPECT_EQ(view->angles.back(), std::make_pair(400, 300));
  // The mouse modes reach the view.
  for (int mode : {2, 1, 0}) {
    editor->OnMouseMode(mode);
    EXPECT_EQ(editor->m_MouseMode, mode);
    EXPECT_EQ(view->mouseMode, mode);
  }
  editor->SetDisplayMode(0);
  for (int id : {1272, 1273, 1255, 1274}) EXPECT_FALSE(editor->Control(id)->isVisible()) << id;
  CWindowEdit::SetTemperatureViewMaker(MakeWindowTemperatureView);
}

// The editor's own List button shows the list on the window with one click, as the toolbar's
// List View does, asking first about a typed value: Yes stores it, No drops it, Cancel stays.
TEST_F(WindowEditTest, OneClickOnTheListButtonShowsTheListOnTheWindow) {
  struct Frame : MainFrameServices {
    std::int32_t listed = 0;
    int calls = 0;
    void SetListSelection(std::int32_t) override {}
    void RunDetailedViewCommand() override {}
    void ShowListView(std::int32_t id, bool) override {
      listed = id;
      ++calls;
    }
    void ShowDetailedView(int, std::int32_t) override {}
    int GetCurrentLibraryType() const override { return kLibWindow; }
  };
  struct Case {
    const char* name;
    const char* typed;  // nullptr: nothing typed
    std::optional<YesNoAnswer> answer;
    bool listed;
    double storedWidth;
  };
  const Case cases[] = {
      {"nothing typed", nullptr, std::nullopt, true, 1000},
      {"typed, saved", "1300", YesNoAnswer::Yes, true, 1300},
      {"typed, dropped", "1300", YesNoAnswer::No, true, 1000},
      {"typed, cancelled", "1300", YesNoAnswer::Cancel, false, 1000},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddWindow(id, kOneLite, 1000, 1000, {kDoubleW});
    Frame frame;
    MainFrameServices* before = GetMainFrameServices();
    SetMainFrameServices(&frame);
    Open(id);
    ui.calls.clear();
    if (c.typed) {
      auto* width = static_cast<QLineEdit*>(editor->Control(1006));
      width->setFocus();
      width->selectAll();
      QTest::keyClicks(width, c.typed);
    }
    if (c.answer) ui.yesNoAnswers.push_back(*c.answer);
    auto* list = qobject_cast<QPushButton*>(editor->Control(5));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(), QStringLiteral("&List"));
    QTest::mouseClick(list, Qt::LeftButton);
    QApplication::processEvents();
    SetMainFrameServices(before);
    EXPECT_EQ(frame.calls, c.listed ? 1 : 0);
    if (c.listed) {
      EXPECT_EQ(frame.listed, id);
    }
    EXPECT_EQ(ui.CallsOf("AskYesNo").size(), c.typed ? 1u : 0u);
    EXPECT_TRUE(ui.yesNoAnswers.empty());
    EXPECT_DOUBLE_EQ(Number("SELECT Width FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)),
                     c.storedWidth);
    if (!c.listed) {
      EXPECT_EQ(Text(1006).toDouble(), 1300.0);
    }
    ui.yesNoAnswers.clear();
    ++id;
  }
}

// A switch of the unit system (Preferences or the status bar) shows the numbers converted, and
// their labels follow at the same time: a U-factor in Btu/h-ft2-F never reads W/m2-K.
TEST_F(WindowEditTest, UnitLabelsFollowTheUnitSystemWithTheNumbers) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  const auto label = [&](int id) { return static_cast<QLabel*>(editor->Control(id))->text(); };
  const std::pair<int, int> units[] = {{1086, 6}, {1087, 6}, {1088, 20}, {1089, 3}};
  for (int system : {0, 1, 0}) {
    theUnitSystem = system;
    editor->UpdateData(false);
    for (auto [id, quantity] : units)
      EXPECT_EQ(label(id), QString::fromUtf8(GetUnitLabelForSystem(quantity, system))) << id << " in system " << system;
    // Inches to the thousandth: the decimals follow the unit system too.
    EXPECT_EQ(Text(1006).toStdString(), system == 0 ? "47.244" : "1200") << "width in system " << system;
  }
  theUnitSystem = 1;
}

// The unit system switched while a window is shown, the editor shown again in the new units (as
// the main window does on a switch) or not yet: a name typed, a frame section chosen and Calc store and
// calculate the window at its own size, 1200 x 1500 mm, not at what its shown text reads in the
// other units. Shown again, the sizes read in the new units with their decimals.
TEST_F(WindowEditTest, AUnitSwitchStoresNoShownSizeBackInTheOtherUnits) {
  const struct {
    int from, to;
    bool shownAgain;
    bool newWindow;  // a new window made after the switch, from the library's template
    const char* width;  // shown after the switch
    const char* height;
  } cases[] = {{1, 0, true, false, "47.244", "59.055"},
               {1, 0, false, false, "1200", "1500"},
               {0, 1, true, false, "1200", "1500"},
               {0, 1, false, false, "47.244", "59.055"},
               {1, 0, true, true, nullptr, nullptr},
               {0, 1, true, true, nullptr, nullptr}};
  int id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from ? "SI to IP" : "IP to SI") + (c.shownAgain ? ", shown again" : ", not shown again") +
                 (c.newWindow ? ", new window" : ""));
    AddWindow(id, kOneLite, 1200, 1500, {kDoubleW});
    theUnitSystem = c.from;
    Open(id);
    theUnitSystem = c.to;
    if (c.shownAgain) editor->UpdateData(false);
    if (c.shownAgain && !c.newWindow)
      Screenshot(editor.get(), c.to == 0 ? "window_edit_switched_to_ip" : "window_edit_switched_to_si");
    float width = 1200, height = 1500;
    if (c.newWindow) {
      // New: the template's size, shown in the new units.
      ++id;
      ASSERT_EQ(editor->CopyRecord(-1, id, false), id);
      editor->GoToRecord(id);
      ASSERT_EQ(editor->Set()->m_ID, id);
      width = static_cast<float>(Number("SELECT Width FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)));
      height = static_cast<float>(Number("SELECT Height FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id)));
      EXPECT_EQ(Text(1006).toStdString(), FormatValueForSystem(c.to, width, c.to == 0 ? 3 : 0, 6, 0));
    } else {
      EXPECT_EQ(Text(1006).toStdString(), c.width);
      EXPECT_EQ(Text(1008).toStdString(), c.height);
    }
    // A name typed, and a frame for one jamb as the user chooses it (the component panel shows
    // in the new units).
    auto* name = static_cast<QLineEdit*>(editor->Control(1001));
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Renamed"));
    Click(Centroid(editor->Picture().polygons[0]));
    ASSERT_EQ(editor->FeedbackType(), kCompFrame);
    Choose(kFrameB);
    EXPECT_TRUE(editor->OnCalc()) << editor->m_StatusText;
    const std::string row = " FROM Window WHERE ChromicsIndex = 0 AND ID = " + std::to_string(id);
    EXPECT_EQ(Number("SELECT Width" + row), width);
    EXPECT_EQ(Number("SELECT Height" + row), height);
    EXPECT_NEAR(Number("SELECT ProjectedArea" + row), width * height * 1e-6, 1e-6);
    ++id;
  }
  theUnitSystem = 1;
}

// A tilt outside 0 to 180 degrees is refused at the field, naming it and the range, and nothing is
// stored; the tilt typed back is taken.
TEST_F(WindowEditTest, ATiltOutsideItsRangeIsRefusedAtTheField) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  const double tilt = Number("SELECT Tilt FROM Window WHERE ID = 1 AND ChromicsIndex = 0");
  auto* edit = static_cast<QLineEdit*>(editor->Control(1003));
  for (const char* refused : {"200", "-1", "180.5"}) {
    SCOPED_TRACE(refused);
    ui.calls.clear();
    TypeAndLeave(edit, QString::fromUtf8(refused));
    ASSERT_FALSE(ui.CallsOf("MessageBox").empty());
    const std::string message = ui.CallsOf("MessageBox").back().text;
    EXPECT_NE(message.find("Tilt"), std::string::npos) << message;
    EXPECT_NE(message.find("180"), std::string::npos) << message;
    TypeAndLeave(edit, QStringLiteral("90"));
    static_cast<QPushButton*>(editor->Control(1162))->click();
    EXPECT_EQ(Number("SELECT Tilt FROM Window WHERE ID = 1 AND ChromicsIndex = 0"), tilt);
  }
}

// Every column of every row of every table of the library.
std::vector<std::string> EveryRow(fenrik::dao::DaoDatabase& db) {
  std::vector<std::string> rows;
  for (const std::string& table : db.GetTableDefNames()) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT * FROM [" + table + "]");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row = table + ":";
      for (int i = 0; i < rs.GetFieldCount(); ++i) row += rs.GetFieldInfo(i).name + "=" + rs.GetFieldValue(i).AsString() + " ";
      rows.push_back(row);
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Save with a refused size, tilt or name typed after a good change: nothing of the window
// reaches the library, in any table.
TEST_F(WindowEditTest, ARefusedSaveWritesNothing) {
  AddWindow(1, kOneLite, 1200, 1500, {kDoubleW});
  Open(1);
  ASSERT_TRUE(editor->OnCalc()) << editor->m_StatusText;
  struct Case {
    int field;
    const char* refused;
  } cases[] = {{1006, "abc"}, {1006, "-5"}, {1008, "abc"}, {1003, "200"}, {1001, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.refused);
    Open(1);
    const std::vector<std::string> before = EveryRow(lib.db);
    ui.calls.clear();
    if (c.field != 1001) {
      auto* name = static_cast<QLineEdit*>(editor->Control(1001));
      name->setFocus();
      name->setText(QStringLiteral("Renamed before the refused change"));
      emit name->textEdited(name->text());
    }
    auto* edit = static_cast<QLineEdit*>(editor->Control(c.field));
    edit->setFocus();
    edit->setText(QString::fromUtf8(c.refused));
    emit edit->textEdited(edit->text());
    static_cast<QPushButton*>(editor->Control(1162))->click();
    EXPECT_FALSE(ui.CallsOf("MessageBox").empty()) << "the save is refused";
    EXPECT_EQ(EveryRow(lib.db), before);
  }
}

// A library without windows gets its first window when the editor opens it: a row of the
// window's own state (ChromicsIndex 0), which the editor then shows and saves in place.
TEST_F(WindowEditTest, TheFirstWindowOfAnEmptyLibraryIsARowOfItsOwnState) {
  lib.Run("DELETE FROM Window WHERE ID > 0");
  editor = std::make_unique<CWindowEdit>();
  editor->resize(1100, 700);
  editor->show();
  editor->OnInitialUpdate();
  QApplication::processEvents();
  ASSERT_EQ(Number("SELECT COUNT(*) FROM Window WHERE ID = 1"), 1);
  EXPECT_EQ(lib.Text("SELECT quote(ChromicsIndex) FROM Window WHERE ID = 1"), "0");
  ASSERT_EQ(editor->Set()->m_ID, 1);
  editor->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  auto* name = static_cast<QLineEdit*>(editor->Control(1001));
  name->setFocus();
  QTest::keyClicks(name, "First window");
  QTest::keyClick(name, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(lib.Text("SELECT Name FROM Window WHERE ID = 1 AND ChromicsIndex = 0"), "First window");
  EXPECT_EQ(Number("SELECT COUNT(*) FROM Window WHERE ID = 1"), 1);
}
