// f7guidepictures: renders the user's guide's pictures from the program itself. It opens a copy
// of the example library in the main window (offscreen), shows each view the guide describes and
// saves it as PNG, so that the guide shows what the program shows.
//   f7guidepictures <example library> <output folder>
// The library is copied with the model files beside it into a plainly named folder of the
// temporary folder (<temp>/fenrik), so that the pictures name the library as the program names
// one in an ordinary folder; runs at the same time take turns at that folder. The library itself
// is never written. On the copy, an electrochromic product of five states is imported from an
// optical-data database the tool writes, and a double glazing made on it, for the pictures of a
// chromogenic system. Exit status 1 when a picture could not be made.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
#include "libraries/GlassRS.h"
#include "ExampleOpticalData.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/PrismoImport.h"
#include "mainframe/ui/MainFrame.h"
#include "mainframe/ui/SelectorDlg.h"
#include "window/ui/WindowEdit.h"

namespace fs = std::filesystem;

namespace {

// The example records the guide shows.
constexpr std::int32_t kTripleKrypton = 4;
constexpr std::int32_t kModelledWindow = 4;
// The electrochromic product added for the chromogenic pictures (from the example optical-data
// database, its NFRC IDs kept as library IDs), and the double glazing made on it from the
// example's double clear glazing.
constexpr std::int32_t kElectrochromic = fenrik::example::kExampleElectrochromic;
constexpr std::int32_t kDoubleClear = 2;
constexpr std::int32_t kElectrochromicDouble = 20;
constexpr float kSwitchingVolts = 1.5f;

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
  if (!view || !view->m_pSet || view->m_pSet->GetID() != id) {
    std::fprintf(stderr, "f7guidepictures: the editor of library %d did not open on record %d\n", type, id);
    ++failures;
    return nullptr;
  }
  return view;
}

// The folder <temp>/fenrik, made if missing, and this run's turn at it (a lock held until the
// run ends). A folder that is a link or another user's is refused: the library goes nowhere else.
bool TakePlainFolder(fs::path& folder) {
  folder = fs::temp_directory_path() / "fenrik";
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  const int lock = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  return lock >= 0 && ::flock(lock, LOCK_EX) == 0;  // released when the run ends
}

// Imports the electrochromic product with its states from an optical-data database written in
// folder, as the Glass list's import does, and copies the double clear glazing to the system
// the chromogenic pictures show. False when either failed.
bool AddElectrochromicDouble(CF5Database& main, const fs::path& folder) {
  const fs::path file = folder / "optical-data.mdb";
  std::error_code ec;
  fs::remove(file, ec);
  try {
    fenrik::example::BuildExampleOpticalDatabase(file);
    CF5Database optical;
    optical.Open(2, file.string(), false, false, "");
    SetPrismoDatabase(&optical);  // read as the program reads its optical-data database
    const int choice = RunningProgram().m_iP5DBChoice;
    RunningProgram().m_iP5DBChoice = 0;  // the standard database: the NFRC IDs are the library IDs
    const auto imported = librecords::ImportRecordsFromPrismo(main, optical, {kElectrochromic},
                                                              {.askOverwrite = [](const std::string&) { return 1; }, .askNewID = {}});
    RunningProgram().m_iP5DBChoice = choice;
    SetPrismoDatabase(nullptr);
    optical.Close();
    fs::remove(file, ec);
    if (imported.stopped || imported.imported.empty()) {
      std::fprintf(stderr, "f7guidepictures: the electrochromic product was not imported\n");
      return false;
    }
    if (librecords::DuplicateLibraryRecord(main, kLibGlzSys, kDoubleClear, kElectrochromicDouble, false) !=
        kElectrochromicDouble) {
      std::fprintf(stderr, "f7guidepictures: glazing system %d is taken\n", kElectrochromicDouble);
      return false;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "f7guidepictures: the electrochromic product could not be added: %s\n", e.what());
    return false;
  }
  return true;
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
  fs::path plain;
  if (!TakePlainFolder(plain)) {
    std::fprintf(stderr, "f7guidepictures: cannot use the folder %s\n", plain.c_str());
    return 1;
  }
  const fs::path copy = plain / library.filename();
  std::vector<fs::path> copied;
  for (const auto& entry : fs::directory_iterator(library.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path() == library || (name.rfind("example-kalde-", 0) == 0 && entry.path().extension() == ".kld")) {
      fs::copy_file(entry.path(), plain / name, fs::copy_options::overwrite_existing, ec);
      copied.push_back(plain / name);
    }
  }
  if (!fs::exists(copy)) {
    std::fprintf(stderr, "f7guidepictures: cannot copy %s\n", library.c_str());
    return 1;
  }
  // The copies go when the run ends, the folder stays for the next run.
  struct RemoveCopies {
    std::vector<fs::path>& files;
    ~RemoveCopies() {
      std::error_code ignored;
      for (const auto& f : files) fs::remove(f, ignored);
    }
  } removeCopies{copied};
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
  QDir::setCurrent(QString::fromStdString(plain.string()));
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
  std::printf("list-title: %s\n", qPrintable(frame.windowTitle()));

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

  // The electrochromic double: its first glass the product, calculated; the Dark state and the
  // Dynamic Properties page; then the switching state at 1.5 V (the Custom tab), calculated.
  // Only the state tabs, the layer grid and the result pages.
  // The other pictures showed the example library as shipped; the electrochromic double comes
  // after them.
  if (!AddElectrochromicDouble(main, plain)) ++failures;
  frame.SetUnitSystem(1);
  // Tall enough for the Dynamic Properties page to show every state and the switching state.
  frame.resize(1240, 960);
  frame.ShowListView(kElectrochromicDouble, false);  // chosen in the list, then its Detailed View
  if (auto* glz = Detailed<CGlzSysEdit>(frame, kLibGlzSys, kElectrochromicDouble)) {
    if (auto* name = qobject_cast<QLineEdit*>(glz->Control(1001))) {
      name->setText(QStringLiteral("Electrochromic double, air (guide)"));
      Q_EMIT name->textEdited(name->text());
    }
    glz->OnRecordChosen(0, kElectrochromic);
    glz->OnSaveRecordButton();
    Settle();
    const auto part = [&] {
      const QRect states(glz->StateTabs()->mapTo(&frame, QPoint(0, 0)), glz->StateTabs()->size());
      const QRect grid(glz->ResultsGrid()->mapTo(&frame, QPoint(0, 0)), glz->ResultsGrid()->size());
      const QRect whole = states.united(grid);
      return QRect(0, whole.top(), frame.width(), whole.height());
    };
    const auto shown = [&](const char* what) {
      std::printf("%s: %s Tsol %s\n", what, glz->LayerGrid()->QuickGetText(kColName, 0).c_str(),
                  glz->LayerGrid()->QuickGetText(kColTsol, 0).c_str());
    };
    if (glz->OnCalc() != 0) {
      std::fprintf(stderr, "f7guidepictures: the electrochromic double was not calculated\n");
      ++failures;
    }
    Settle();
    glz->StateTabs()->setCurrentIndex(1);
    glz->SelectResultPage(kPageDynamic);
    Save(&frame, out, "guide-chromogenic-dark-si.png", part());
    shown("chromogenic-dark");
    auto* use = qobject_cast<QCheckBox*>(glz->Control(1483));
    auto* value = qobject_cast<QLineEdit*>(glz->Control(1526));
    auto* run = qobject_cast<QPushButton*>(glz->Control(1497));
    if (use && value && run) {
      if (!use->isChecked()) use->click();
      Settle();
      value->setText(QString::number(kSwitchingVolts));
      run->click();
      Settle();
      if (glz->OnCalc() != 0) {
        std::fprintf(stderr, "f7guidepictures: the switching state was not calculated\n");
        ++failures;
      }
      Settle();
      glz->StateTabs()->setCurrentIndex(2);
      glz->SelectResultPage(kPageDynamic);
      Save(&frame, out, "guide-chromogenic-custom-si.png", part());
      shown("chromogenic-custom");
    } else {
      std::fprintf(stderr, "f7guidepictures: the switching parameter's controls are missing\n");
      ++failures;
    }
  }

  frame.SetUnitSystem(1);
  frame.hide();
  main.Close();
  return failures == 0 ? 0 : 1;
}
