// The whole window editor in Temperature mode under Xvfb, on a two-lite window with bars whose
// frame, mullion and bar records carry KALDE results: the editor builds the face from them and
// shows the three-dimensional picture, the U-value areas and the zone outlines of that window.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "window/FaceLibrary.h"
#include "window/ui/FlatFaceColours.h"
#include "NextModal.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryTableInfo.h"
#include "app/SubsystemServices.h"
#include "base/Units.h"
#include "geometry/ui/OpenGLView.h"
#include "glzsys/GlzSysCalcFixture.h"
#include "window/WindowTestLibrary.h"
#include "window/ui/WindowEdit.h"
#include "window/ui/WindowTemperatureView.h"

using namespace glzsystest;

namespace {

constexpr int kSideBySide = 100;
constexpr int kDouble = 52;
constexpr int kFrame = 911, kMullion = 912, kBar = 961;

class WindowEditTemperatureTest : public GlzSysCalcFixture {
 protected:
  windowtest::WindowRows rows{lib};
  std::unique_ptr<CWindowEdit> editor;
  std::string calcMessages;
  bool calculated = false;

  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "window_edit_temperature_ui";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    RegisterSubsystemServices();
  }

  WindowEditTemperatureTest() {
    theUnitSystem = 1;
    windowtest::FaceModels().clear();
    CTagList::SetReader([](const std::filesystem::path& path, int, std::vector<CTagNodeList>& tags) {
      const auto it = windowtest::FaceModels().find(path.string());
      if (it == windowtest::FaceModels().end()) return false;
      tags = it->second;
      return true;
    });
    CWindowEdit::SetTemperatureViewMaker(MakeWindowTemperatureView);
    lib.db.BeginTrans();
    AddSystem(kDouble, "Double", 2);
    lib.Run("UPDATE GlzSys SET Height = 1000, Width = 1000 WHERE ID = " + std::to_string(kDouble));
    for (int p = 0; p < 2; ++p) AddLayer(kDouble, p, kFlatClear3, false);
    AddGap(kDouble, 0, kAir, 12.7f);
    lib.db.CommitTrans();
  }
  ~WindowEditTemperatureTest() override {
    editor.reset();
    CTagList::SetReader(nullptr);
  }

  // A frame or divider record modelled in KALDE: its file holds the profile's tags, and the
  // library its stored condensation results.
  void AddModelled(const char* table, int id, const CDPolyLine3DWithTemp& profile) {
    rows.AddComponent(table, {id, 2.0f, 2.2f, 50.0f});
    const std::string name = std::string(table) + std::to_string(id) + ".thm";
    const std::filesystem::path file = lib.dir.path / name;
    { std::ofstream(file) << "model"; }
    windowtest::FaceModels()[file.string()] = windowtest::ToKalde(profile.ToTags());
    lib.Run(std::string("UPDATE [") + table + "] SET Filename = '" + file.string() + "' WHERE ID = " +
            std::to_string(id));
    const std::string results = std::string(table) == "frame" ? "FrameKaldeResults" : "DividerKaldeResults";
    lib.Run(std::string("UPDATE [") + table + "] SET Source = 2, Ucenter = 1, Igthick = 1 WHERE ID = " +
            std::to_string(id));
    lib.Run("INSERT INTO " + results + " (ID, FrameCR1, FrameCR2, FrameCR3, EdgeCR1, EdgeCR2, EdgeCR3) VALUES (" +
            std::to_string(id) + ", 0.9, 0.6, 0.3, 0.8, 0.5, 0.2)");
  }
  // The 1600 x 1200 side-by-side window of modelled frames, a mullion and bars, opened in the
  // editor; the bars are set as the user sets them, then Calc and Temperature mode.
  void OpenInTemperatureMode(int horizontal, int vertical, bool toTemperature = true) {
    thePreferences.FrameToleranceGlazingSystemUcenter = 1000.0f;
    thePreferences.FrameToleranceGlazingSystemThickness = 1000.0f;
    CDPolyLine3DWithTemp frame, mullion, bar;
    frame.MakeTestProfile(-2, 12, 18, 60, 55, 63.5);
    mullion.MakeTestDividerProfile(4, 14, 18, 70, 85, 63.5);
    bar.MakeTestDividerProfile(8, 15, 18, 20, 22, 40);
    AddModelled("frame", kFrame, frame);
    AddModelled("frame", kMullion, mullion);
    AddModelled("divider", kBar, bar);
    rows.AddWindow(1, kSideBySide, 1600, 1200, 2, "Two lites with bars");
    lib.Run("UPDATE Window SET Status = 16, EnvConditions = 5 WHERE ID = 1");
    for (int l = 0; l < 2; ++l) {
      rows.AddLite(1, l, kDouble);
      rows.AddDividers(1, l, 0, 0, 22.0f, kBar);
    }
    for (int s = 0; s < 7; ++s) rows.AddFrame(1, s, s == 3 ? kMullion : kFrame);
    ASSERT_EQ(Row(kDouble)->Calc(true, false, nullptr), 0);

    editor = std::make_unique<CWindowEdit>();
    editor->SetCurrentID(1);
    editor->resize(1200, 760);
    editor->show();
    editor->OnInitialUpdate();
    editor->GoToRecord(1);
    QApplication::processEvents();
    ASSERT_EQ(editor->Set()->m_ID, 1);
    editor->ApplyDividerCounts(0, horizontal, vertical);
    editor->ApplyDividerCounts(1, horizontal, vertical);
    calcMessages.clear();
    testing_support::OnNextModal([this](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) calcMessages = box->text().toStdString();
      static_cast<QDialog*>(w)->accept();
    });
    calculated = editor->OnCalc();
    testing_support::EndPendingModals();
    QApplication::processEvents();
    if (!toTemperature) return;
    ASSERT_TRUE(calculated) << editor->m_StatusText << " | " << calcMessages << " | " << Messages();
    auto* display = static_cast<QComboBox*>(editor->Control(1277));
    ASSERT_TRUE(display->isEnabled()) << "no current result with a CR: status "
                                      << lib.Text("SELECT Status FROM Window WHERE ID = 1 AND ChromicsIndex = 0")
                                      << ", " << editor->Control(1023)->toolTip().toStdString() << " "
                                      << editor->m_StatusText;
    display->setCurrentIndex(1);
    emit display->activated(1);
    QApplication::processEvents();
    ASSERT_EQ(editor->DisplayMode(), 1);
  }
};

}  // namespace

// Side by side, 1600 x 1200, each lite with one horizontal and two vertical bars: after Calc the
// editor's Temperature mode shows the face; its flat picture covers the face with U-value areas
// (no grey inside it) and draws the zone outlines of all twelve panes.
TEST_F(WindowEditTemperatureTest, TwoLitesWithBarsShowTheFaceTheAreasAndTheOutlines) {
  // One bar across and two up in each lite.
  OpenInTemperatureMode(1, 2);
  if (HasFatalFailure()) return;
  auto* panel = editor->findChild<CWindowTemperaturePanel*>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->Message().isEmpty()) << panel->Message().toStdString();
  const COpenGLView& gl = panel->View();
  ASSERT_NE(gl.Model(), nullptr);
  int panes = 0;
  for (int i = 0; i < gl.Model()->Zones().GetSize(); ++i)
    panes += dynamic_cast<const CFrameZone*>(gl.Model()->Zones().At(i))->GetGlassZone().GetSize();
  EXPECT_EQ(panes, 2 * 2 * 3);
  // Every pane's centre of glass has one temperature in the flat and the 3-D picture, between
  // its sides' glass-end temperatures.
  for (int i = 0; i < gl.Model()->Zones().GetSize(); ++i) {
    const CGlassZone& glass = dynamic_cast<const CFrameZone*>(gl.Model()->Zones().At(i))->GetGlassZone();
    for (int j = 0; j < glass.GetSize(); ++j) {
      const auto* pane = dynamic_cast<const CDivisionZone*>(glass.At(j));
      ASSERT_NE(pane, nullptr);
      ASSERT_NE(pane->CentrePolygon(), nullptr);
      const double flatT = pane->CentrePolygon()->first.Node(0).temperature;
      ASSERT_EQ(pane->Centre3D().points.size(), 4u);
      for (const auto& c : pane->Centre3D().points) EXPECT_NEAR(c.temperature, flatT, 1e-5) << pane->GetZoneName();
      EXPECT_GT(flatT, 10.0);
      EXPECT_LT(flatT, 20.0);
    }
  }

  // Both pictures are on the screen, inside the editor, side by side and not on each other.
  // (On a display without OpenGL a grey field stands in the picture's place.)
  QWidget& flat = panel->Picture2D();
  QWidget& field = panel->PictureField();
  const bool withGL = COpenGLView::OpenGLAvailable();
  EXPECT_EQ(&field == &gl, withGL);
  ASSERT_TRUE(flat.isVisible());
  ASSERT_TRUE(field.isVisible());
  const QRect flatRect(flat.mapTo(editor.get(), QPoint(0, 0)), flat.size());
  const QRect glRect(field.mapTo(editor.get(), QPoint(0, 0)), field.size());
  EXPECT_TRUE(editor->rect().contains(flatRect)) << flatRect.x() << "," << flatRect.y();
  EXPECT_TRUE(editor->rect().contains(glRect));
  EXPECT_FALSE(flatRect.intersects(glRect));
  EXPECT_GT(flatRect.width(), 100);
  EXPECT_GT(flatRect.height(), 100);

  QApplication::processEvents();
  {
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    editor->grab().save(dir + "/window_edit_temperature.png");
  }

  // Inside the face's box (1.2 times the face, fitted and centred) the flat picture has no grey:
  // the U-value areas tile it, and the lites' frame rings show in red.
  const QImage image = flat.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const windowtest::FlatFaceColours c = windowtest::CountFlatFaceColours(image);
  EXPECT_EQ(c.grey, 0);
  EXPECT_GT(c.area, (c.x1 - c.x0) * (c.y1 - c.y0) / 3);
  EXPECT_GT(c.red, (c.x1 - c.x0) / 2);
  // Outside the face's box the picture stays grey.
  EXPECT_EQ(image.pixel(2, 2), qRgb(201, 201, 201));

  if (!withGL) {
    // Without OpenGL the view says so and draws nothing; the rest of the editor works on.
    EXPECT_EQ(gl.ContextError(), QStringLiteral("Failed to create OpenGL context!"));
    return;
  }
  // The three-dimensional picture is drawn: not all background.
  const QImage picture = const_cast<COpenGLView&>(gl).grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() / 2), qRgb(201, 201, 201));
}

// More bars than the lite holds: Calc refuses the window and says which lite and why, the stored
// window keeps the counts the user set, and Temperature mode stays closed, so no face with
// inverted areas is ever built from it.
TEST_F(WindowEditTemperatureTest, MoreBarsThanFitAreRefusedWithAMessage) {
  OpenInTemperatureMode(0, 40, false);
  if (HasFatalFailure()) return;
  EXPECT_FALSE(calculated);
  const std::string words = "lite 1: it is too small for its 0 x 40 dividers";
  EXPECT_NE(librecords::CalcFailure(kLibWindow, 1).find(words), std::string::npos)
      << librecords::CalcFailure(kLibWindow, 1);
  const auto shown = ui.CallsOf("MessageLog");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find(words), std::string::npos) << shown[0].text;
  EXPECT_EQ(lib.Text("SELECT NVertical FROM DividerList WHERE ParentID = 1 AND [Index] = 1"), "40");
  EXPECT_FALSE(editor->Control(1277)->isEnabled());
  EXPECT_EQ(editor->DisplayMode(), 0);
  EXPECT_EQ(editor->findChild<CWindowTemperaturePanel*>(), nullptr);
}

// Bars that leave glass narrower than its edge-of-glass bands: the window calculates with its bands
// narrowed, and so is its face built; Temperature mode shows it and says so, naming the lite, and
// its areas tile the window without a negative one.
TEST_F(WindowEditTemperatureTest, PanesNarrowerThanTheirEdgeBandsShowWhyInTheView) {
  OpenInTemperatureMode(0, 12);
  if (HasFatalFailure()) return;
  auto* panel = editor->findChild<CWindowTemperaturePanel*>();
  ASSERT_NE(panel, nullptr);
  const CSingleSurfaceWindow* face = panel->View().Model();
  ASSERT_NE(face, nullptr) << panel->Message().toStdString();
  const std::string message = panel->Message().toStdString();
  EXPECT_NE(message.find("Lite 1: its glass is"), std::string::npos) << message;
  EXPECT_NE(message.find("less than its edge-of-glass bands need"), std::string::npos) << message;
  double total = 0;
  for (const CUArea* a : face->UValueAreas()) {
    EXPECT_GE(a->Area(), 0);
    total += a->Area();
  }
  EXPECT_NEAR(total, 1600.0 * 1200.0, 1.0);
  QApplication::processEvents();
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  editor->grab().save(dir + "/window_edit_narrow_panes.png");
}

// A window whose model cannot be built (its frames' KALDE files no longer read): Temperature mode
// shows the box of the editor's own text once, and the view says why where the picture would be.
TEST_F(WindowEditTemperatureTest, AModelThatCannotBeBuiltIsToldInTheBoxAndInTheView) {
  OpenInTemperatureMode(0, 0, false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(calculated) << calcMessages;
  windowtest::FaceModels().clear();
  ui.calls.clear();
  auto* display = static_cast<QComboBox*>(editor->Control(1277));
  ASSERT_TRUE(display->isEnabled());
  display->setCurrentIndex(1);
  emit display->activated(1);
  QApplication::processEvents();
  const auto boxes = ui.CallsOf("MessageBox");
  ASSERT_EQ(boxes.size(), 1u);
  auto* panel = editor->findChild<CWindowTemperaturePanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->Message().isEmpty());
  // The box says which file: the editor's own words, then what the view says.
  EXPECT_EQ(boxes[0].text,
            "Trouble detected with interface between KALDE file and F5 !!!    " + panel->Message().toStdString());
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  editor->grab().save(dir + "/window_edit_model_not_built.png");
}

// The box of an image's pixels that differ from the pictures' grey background.
QRect DrawnBox(const QImage& image) {
  const QRgb grey = qRgb(201, 201, 201);
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xffffff) != (grey & 0xffffff)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right < left ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Saves a picture where FENRIK_SCREENSHOT_DIR points, for a person to look at.
void KeepPicture(QWidget& widget, const char* name) {
  if (const char* dir = std::getenv("FENRIK_SCREENSHOT_DIR")) widget.grab().save(QString(dir) + "/" + name);
}

// In a 1280 x 800 editor the Temperature view's two pictures fill the panel, one above the
// other: each takes the panel's full width and a fair share of its height, the flat face and the
// three-dimensional one are drawn large in them (the face's side that limits it takes most of
// its picture, nothing cut), and the legend keeps its full height and width under them, labelled
// in the units shown. Run once per unit system.
void CheckThePicturesFillThePanel(CWindowEdit& editor, const char* screenshot) {
  editor.resize(1280, 800);
  QApplication::processEvents();
  auto* panel = editor.findChild<CWindowTemperaturePanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_GE(panel->height(), editor.height() * 6 / 10) << panel->height();
  const double panelArea = double(panel->width()) * panel->height();
  for (QWidget* picture : {&panel->PictureField(), static_cast<QWidget*>(&panel->Picture2D())}) {
    EXPECT_GE(picture->width(), panel->width() * 95 / 100) << picture->width() << " of " << panel->width();
    EXPECT_GE(double(picture->width()) * picture->height(), 0.4 * panelArea)
        << picture->width() << " x " << picture->height() << " in " << panel->width() << " x " << panel->height();
  }
  // The 1600 x 1200 face in the flat picture: its limiting side takes at least 80 % of it.
  QWidget& flat = panel->Picture2D();
  const QRect flatBox = DrawnBox(flat.grab().toImage());
  EXPECT_GE(std::max(double(flatBox.width()) / flat.width(), double(flatBox.height()) / flat.height()), 0.8)
      << flatBox.width() << " x " << flatBox.height() << " in " << flat.width() << " x " << flat.height();
  if (COpenGLView::OpenGLAvailable()) {
    // The same in the three-dimensional picture, its camera fitted to the picture's shape.
    COpenGLView& gl = panel->View();
    const QImage picture = gl.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const QRect box = DrawnBox(picture);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GE(std::max(double(box.width()) / picture.width(), double(box.height()) / picture.height()), 0.85)
        << box.width() << " x " << box.height() << " in " << picture.width() << " x " << picture.height();
    EXPECT_GT(box.left(), 0);
    EXPECT_GT(box.top(), 0);
    EXPECT_LT(box.right(), picture.width() - 1);
    EXPECT_LT(box.bottom(), picture.height() - 1);
  }
  auto* legend = panel->findChild<CTemperatureLegendBar*>();
  ASSERT_NE(legend, nullptr);
  EXPECT_GE(legend->height(), legend->sizeHint().height());
  EXPECT_GE(legend->width(), panel->width() * 95 / 100);
  EXPECT_EQ(legend->ShownLegend().caption, theUnitSystem == 0 ? "Temperature (\u00b0F)" : "Temperature (\u00b0C)");
  KeepPicture(editor, screenshot);
}

TEST_F(WindowEditTemperatureTest, TheTemperaturePicturesFillThePanel) {
  OpenInTemperatureMode(1, 2);
  if (HasFatalFailure()) return;
  CheckThePicturesFillThePanel(*editor, "temperature-view-1280-si.png");
}

TEST_F(WindowEditTemperatureTest, TheTemperaturePicturesFillThePanelInIPUnits) {
  theUnitSystem = 0;
  OpenInTemperatureMode(1, 2);
  if (!HasFatalFailure()) CheckThePicturesFillThePanel(*editor, "temperature-view-1280-ip.png");
  theUnitSystem = 1;
}

// Keys pressed on the Display box while the face is built, before the progress box shows: none
// is taken. The editor keeps saying Temperature while it shows the temperature pictures, and one
// face is built, never a second beside the first. The build is held on its thread until the keys
// have been sent, so they always arrive while it runs.
TEST_F(WindowEditTemperatureTest, KeysWhileTheFaceIsBuiltAreNotTaken) {
  const std::vector<std::vector<Qt::Key>> cases = {
      {Qt::Key_Up}, {Qt::Key_Up, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}, {Qt::Key_Home, Qt::Key_End}};
  OpenInTemperatureMode(1, 2, false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(calculated) << calcMessages;
  auto* display = static_cast<QComboBox*>(editor->Control(1277));
  ASSERT_TRUE(display->isEnabled());
  for (const std::vector<Qt::Key>& keys : cases) {
    SCOPED_TRACE(keys.size());
    display->setCurrentIndex(0);
    emit display->activated(0);
    QApplication::processEvents();
    ASSERT_EQ(editor->DisplayMode(), 0);
    std::mutex lock;
    std::condition_variable sent;
    bool keysSent = false, held = false;
    std::atomic<int> running{0}, most{0}, builds{0};
    CWindowTemperaturePanel::SetBuildFinishedHook([&] {
      const int now = ++running;
      for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
      }
      ++builds;
      std::unique_lock<std::mutex> l(lock);
      if (held) {
        --running;
        return;
      }
      held = true;
      // The keys go to the editor through its own event queue, as a user's would.
      QMetaObject::invokeMethod(
          display,
          [&] {
            display->setFocus();
            for (Qt::Key key : keys) QTest::keyClick(display, key);
            const std::lock_guard<std::mutex> g(lock);
            keysSent = true;
            sent.notify_all();
          },
          Qt::QueuedConnection);
      sent.wait_for(l, std::chrono::minutes(2), [&] { return keysSent; });
      --running;
    });
    display->setCurrentIndex(1);
    emit display->activated(1);
    QApplication::processEvents();
    CWindowTemperaturePanel::SetBuildFinishedHook(nullptr);
    EXPECT_TRUE(keysSent);
    EXPECT_EQ(most, 1);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(display->currentText(), QStringLiteral("Temperature"));
    EXPECT_EQ(editor->DisplayMode(), 1);
    auto* panel = editor->findChild<CWindowTemperaturePanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NE(panel->View().Model(), nullptr) << panel->Message().toStdString();
  }
}
