// f7guidepictures: renders the user's guide's pictures from the program itself. It opens a copy
// of the example library in the main window (offscreen), shows each view the guide describes and
// saves it as PNG, so that the guide shows what the program shows.
//   f7guidepictures <example library> <output folder>
// The library is copied with the model files beside it into the output folder's work folder; the
// library itself is never written. Exit status 1 when a picture could not be made.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QRect>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/F5App.h"
#include "app/SubsystemServices.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/ui/SharedControls.h"
#include "database/F5Database.h"
#include "glzsys_editor/GlzSysEditorCore.h"
#include "glzsys_editor/ui/GlzGrid.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/MainFrame.h"
#include "mainframe/ui/SelectorDlg.h"
#include "window/ui/WindowEdit.h"

namespace fs = std::filesystem;

namespace {

// The example records the guide shows.
constexpr std::int32_t kTripleKrypton = 4;
constexpr std::int32_t kModelledWindow = 4;

int failures = 0;

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void Save(QWidget* widget, const fs::path& folder, const char* name, QRect part = {}) {
  Settle();
  const fs::path file = folder / name;
  if (!widget || !widget->grab(part.isNull() ? QRect(QPoint(0, 0), QSize(-1, -1)) : part).save(QString::fromStdString(file.string()), "PNG")) {
    std::fprintf(stderr, "f7guidepictures: could not write %s\n", file.c_str());
    ++failures;
    return;
  }
  std::printf("%s\n", file.c_str());
}

template <class View>
View* Detailed(CMainFrame& frame, int type, std::int32_t id) {
  frame.ShowDetailedView(type, id);
  Settle();
  auto* view = dynamic_cast<View*>(frame.ActiveView());
  if (!view) {
    std::fprintf(stderr, "f7guidepictures: the editor of library %d did not open\n", type);
    ++failures;
  }
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: f7guidepictures <example library> <output folder>\n");
    return 2;
  }
  const fs::path library = fs::absolute(argv[1]);
  const fs::path out = fs::absolute(argv[2]);
  std::error_code ec;
  fs::create_directories(out / "work", ec);
  const fs::path copy = out / "work" / library.filename();
  for (const auto& entry : fs::directory_iterator(library.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path() == library || (name.rfind("example-kalde-", 0) == 0 && entry.path().extension() == ".kld"))
      fs::copy_file(entry.path(), out / "work" / name, fs::copy_options::overwrite_existing, ec);
  }
  if (!fs::exists(copy)) {
    std::fprintf(stderr, "f7guidepictures: cannot copy %s\n", library.c_str());
    return 1;
  }
  // The program's settings of this run stay in the work folder, never the user's.
  const std::string config = (out / "work" / "config").string();
  setenv("FENRIK_CONFIG_DIR", config.c_str(), 1);
  setenv("FENRIK_REGISTRY_DIR", config.c_str(), 1);

  QApplication app(argc, argv);
  // Offscreen only: the pictures do not depend on the desktop they are made on.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    std::fprintf(stderr, "f7guidepictures: run with QT_QPA_PLATFORM=offscreen (the platform is \"%s\")\n",
                 qPrintable(QGuiApplication::platformName()));
    return 1;
  }
  RegisterSubsystemServices();
  theUnitSystem = 1;
  // Opened by its name in the work folder, so that the pictures show no build path.
  QDir::setCurrent(QString::fromStdString((out / "work").string()));
  const std::string name = library.filename().string();
  RunningProgram().m_strMainDatabasePath = name;
  CF5Database& main = GetMainDatabase();
  main.Open(1, name, false, false, "");
  if (!main.IsOpen()) {
    std::fprintf(stderr, "f7guidepictures: cannot open %s\n", copy.c_str());
    return 1;
  }

  CMainFrame frame;
  frame.OnCreate();
  frame.resize(1240, 360);
  frame.show();
  frame.SetUnitSystem(1);

  // The Glazing System list.
  frame.LibraryAction(kLibGlzSys)->trigger();
  frame.ShowListView(1, false);
  Save(&frame, out, "guide-glazing-list-si.png");

  // The glazing-system editor on the triple glazing, and the record selector of its first glass.
  frame.resize(1240, 840);
  if (auto* glz = Detailed<CGlzSysEdit>(frame, kLibGlzSys, kTripleKrypton)) {
    Save(&frame, out, "guide-glazing-editor-si.png");
    const auto glass = static_cast<std::int32_t>(std::atol(glz->LayerGrid()->QuickGetText(kColID, 0).c_str()));
    CSelectorDlg selector(kLibGlass, glass, nullptr, glz);
    selector.resize(760, 420);
    if (!selector.Initialise()) {
      std::fprintf(stderr, "f7guidepictures: the record selector of the glass library did not open\n");
      ++failures;
    }
    selector.show();
    Save(&selector, out, "guide-glass-selector-si.png");
    selector.reject();
  }

  // The window editor on the modelled window, its glass chosen; then the same in IP units.
  frame.resize(1240, 780);
  if (auto* win = Detailed<CWindowEdit>(frame, kLibWindow, kModelledWindow)) {
    win->SelectComponent(kCompGlzSys, 0);
    Save(&frame, out, "guide-window-editor-si.png");
    frame.SetUnitSystem(0);
    Save(&frame, out, "guide-window-editor-ip.png");
    // The size as the editor shows it, for whoever checks the pictures against the program.
    auto* width = qobject_cast<QLineEdit*>(win->Control(1006));
    auto* height = qobject_cast<QLineEdit*>(win->Control(1008));
    std::printf("window-size-ip: %s x %s\n", width ? qPrintable(width->text()) : "?",
                height ? qPrintable(height->text()) : "?");
  }

  // The centre-of-glass results of the triple glazing in IP units.
  // Only the result pages: their tabs and the grid.
  frame.resize(1240, 840);
  if (auto* glz = Detailed<CGlzSysEdit>(frame, kLibGlzSys, kTripleKrypton)) {
    Settle();
    const QRect tabs(glz->ResultTabsBar()->mapTo(&frame, QPoint(0, 0)), glz->ResultTabsBar()->size());
    const QRect grid(glz->ResultsGrid()->mapTo(&frame, QPoint(0, 0)), glz->ResultsGrid()->size());
    const QRect part = tabs.united(grid);
    Save(&frame, out, "guide-glazing-results-ip.png", QRect(0, part.top(), frame.width(), part.height()));
  }

  frame.SetUnitSystem(1);
  frame.hide();
  main.Close();
  return failures == 0 ? 0 : 1;
}
