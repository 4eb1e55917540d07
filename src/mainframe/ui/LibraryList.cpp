#include "mainframe/ui/LibraryList.h"

#include <algorithm>
#include <cctype>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Utilities.h"
#include "database/F5DaoRecordset.h"
#include "database/F5Database.h"
#include "database/ui/GetNewRecordID.h"
#include "libraries/GlassRS.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/BulkCalc.h"
#include "base/ui/SaveFileName.h"
#include "base/ProgressDlg.h"
#include "mainframe/RecordCopy.h"
#include "mainframe/ui/MainFrame.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/PrismoImport.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/LibraryReportService.h"
#include "mainframe/ui/ListCalcDlg.h"
#include "mainframe/ui/ExportDlg.h"
#include "mainframe/ui/ImportDlg.h"
#include "mainframe/ui/WaitCursor.h"

namespace {

const char* const kLaterText = "This command is not available in this version.";

}  // namespace

CLibraryList::CLibraryList(int libraryType, QWidget* parent) : QWidget(parent), m_type(libraryType) {
  m_grid = new CLibraryGrid(libraryType, this);
  m_grid->m_rememberWidths = true;
  m_grid->m_markProtected = true;
  // The ID column stays in view when the list scrolls sideways.
  m_grid->SetLockColumns(1);
  m_title = new QLabel(this);
  QFont tf = m_title->font();
  tf.setBold(true);
  m_title->setFont(tf);
  // The title names the library's file, whose path may be long: it too takes the room the row
  // has, the whole of it in its tooltip.
  m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_count = new QLabel(tr("# found"), this);
  m_traffic = new QLabel(this);
  // The last import's or export's message takes the room the row has and no more (its whole
  // text is in its tooltip): a long library path must not widen the list past the window.
  m_traffic->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_find = new QLineEdit(this);
  // Room to type in every list, however many buttons stand beside it and however long its
  // column names are; it and the column list give way first, so that the toolbar fits the main
  // window at its default width of 1,100 pixels, and grow in a wider one.
  m_find->setMinimumWidth(60);
  m_findColumn = new QComboBox(this);
  m_findColumn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_findColumn->setMinimumContentsLength(8);
  m_detailed = new QPushButton(tr("&Detailed View"), this);
  m_calc = new QPushButton(tr("Calc (F9)"), this);
  m_new = new QPushButton(tr("&New"), this);
  m_copy = new QPushButton(tr("&Copy"), this);
  m_delete = new QPushButton(tr("Delete"), this);
  m_advanced = new QPushButton(tr("Advanced..."), this);
  m_import = new QPushButton(tr("&Import"), this);
  m_export = new QPushButton(tr("E&xport"), this);
  m_report = new QPushButton(tr("Rep&ort"), this);
  m_print = new QPushButton(tr("&Print"), this);
  m_korv = new QPushButton(tr("Update KORV"), this);
  m_nfrc = new QCheckBox(tr("NFRC only"), this);
  for (QPushButton* b : {m_calc, m_report}) {
    if (b == m_calc) continue;
    b->setEnabled(false);
    b->setToolTip(QString::fromUtf8(kLaterText));
  }

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {m_detailed, m_calc, m_new, m_copy, m_delete}) buttons->addWidget(b);
  auto* findBox = new QGroupBox(tr("Find"), this);
  auto* findLayout = new QHBoxLayout(findBox);
  findLayout->addWidget(m_find, 1);
  findLayout->addWidget(m_findColumn);
  findLayout->addWidget(m_advanced);
  buttons->addWidget(findBox, 1);
  for (QPushButton* b : {m_import, m_export, m_report, m_print}) buttons->addWidget(b);
  auto* second = new QHBoxLayout;
  second->addWidget(m_title, 1);
  second->addWidget(m_nfrc);
  second->addWidget(m_korv);
  second->addWidget(m_traffic, 1);
  second->addWidget(m_count);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addLayout(buttons);
  layout->addLayout(second);
  layout->addWidget(m_grid, 1);

  connect(m_detailed, &QPushButton::clicked, this, &CLibraryList::OnDetailedView);
  connect(m_new, &QPushButton::clicked, this, &CLibraryList::OnNewRecord);
  connect(m_copy, &QPushButton::clicked, this, &CLibraryList::OnCopyRecords);
  connect(m_delete, &QPushButton::clicked, this, &CLibraryList::OnDeleteRecords);
  connect(m_print, &QPushButton::clicked, this, &CLibraryList::OnPrintList);
  connect(m_report, &QPushButton::clicked, this, &CLibraryList::OnReport);
  connect(m_korv, &QPushButton::clicked, this, [this] {
    if (auto* frame = qobject_cast<CMainFrame*>(window())) frame->UpdateKorv();
  });
  connect(m_export, &QPushButton::clicked, this, &CLibraryList::OnExport);
  connect(m_calc, &QPushButton::clicked, this, &CLibraryList::OnCalc);
  connect(m_import, &QPushButton::clicked, this, &CLibraryList::OnImport);
  connect(m_nfrc, &QCheckBox::clicked, this, &CLibraryList::OnNfrcOnly);
  connect(m_find, &QLineEdit::textChanged, this, &CLibraryList::OnFindTextChanged);
  connect(m_find, &QLineEdit::returnPressed, this, &CLibraryList::OnDetailedView);
  connect(m_advanced, &QPushButton::clicked, this, &CLibraryList::OnAdvancedFind);
  connect(m_grid, &CLibraryGrid::rowCountSet, this, &CLibraryList::OnRowCount);
  connect(m_grid, &CLibraryGrid::keyForwarded, this, [this](QKeyEvent* e) { OnChar(e); });
}

void CLibraryList::OnInitialUpdate() {
  if (!m_initialised) {
    m_initialised = true;
    try {
      m_grid->Initialize();
    } catch (int) {
    }
  }
  OnActivateView(true);
  UpdateControls();
}

void CLibraryList::ShowLibrary(int libraryType, std::int32_t selectID) {
  if (libraryType >= 0) m_type = libraryType;
  m_initialised = true;
  Reload(selectID);
  OnActivateView(true);
}

void CLibraryList::Reload(std::int32_t selectID) {
  try {
    m_grid->SetLibraryType(m_type, selectID);
  } catch (int) {
  }
  ResizeGrid();
  UpdateControls();
}

void CLibraryList::ResizeGrid() {
  if (QLayout* l = layout()) l->activate();
}

void CLibraryList::OnSize(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizeGrid();
}

void CLibraryList::OnActivateView(bool activate) {
  if (GetApplicationServices().IsDatabaseOpening()) return;
  if (activate) {
    const QString kept = m_findColumn->currentText();
    m_findColumn->clear();
    for (int c = 0; c < m_grid->GetNumberCols() - 2; ++c) {
      QString name = QString::fromStdString(m_grid->GetTopHeading(c));
      m_findColumn->addItem(name.replace('~', ' '));
    }
    const int keptIndex = m_findColumn->findText(kept);
    m_findColumn->setCurrentIndex(keptIndex > 0 ? keptIndex : 0);
  } else {
    m_grid->SetKeptRecordID(m_grid->GetCurrentID());
  }
}

void CLibraryList::OnUpdate(int hint) {
  m_grid->RefreshHeadings();
  if (hint & 1) Reload(-1);
}

void CLibraryList::UpdateControls() {
  const LibraryTableInfo info = m_grid->GetCurrentTableInfo();
  const std::string title = info.displayName + " " + LoadResString(114) + " (" + GetMainDatabase().GetName() + ")";
  m_title->setText(QString::fromStdString(title));
  m_title->setToolTip(m_title->text());
  const bool calc = m_type == kLibWindow || m_type == kLibGlzSys || m_type == kLibFrame || m_type == kLibDivider;
  m_calc->setText(QString::fromStdString(LoadResString(m_type == kLibFrame || m_type == kLibDivider ? 247 : 246)));
  // Outside its four libraries Calc stays in its place, disabled.
  const bool calcAvailable = calc && librecords::HasRecordCalc(m_type);
  m_calc->setEnabled(calcAvailable && m_grid->GetNumberRows() > 0);
  m_calc->setToolTip(calcAvailable ? QString() : QString::fromUtf8(kLaterText));
  const bool rows = m_grid->GetNumberRows() > 0;
  m_copy->setEnabled(rows);
  m_delete->setEnabled(rows);
  m_nfrc->setVisible(m_type == kLibGlass);
  m_korv->setVisible(m_type == kLibGlass);
  const bool report = IsLibraryReportAvailable(m_type);
  m_report->setEnabled(report && rows);
  m_report->setToolTip(report ? QString() : QString::fromUtf8(kLaterText));
  const bool detailed = HasDetailedView(m_type);
  m_detailed->setEnabled(detailed);
  m_detailed->setToolTip(detailed ? QString() : QString::fromStdString(NoDetailedViewText(m_type)));
}

void CLibraryList::OnReport() {
  if (!IsLibraryReportAvailable(m_type)) return;
  std::vector<std::int32_t> selected, all;
  for (long row : m_grid->GetSelectedRows()) selected.push_back(m_grid->GetRowID(row));
  for (long row = 0; row < m_grid->GetNumberRows(); ++row) all.push_back(m_grid->GetRowID(row));
  GetLibraryReportCommand()(this, m_type, selected, all);
  Reload(m_grid->GetCurrentID());
}

namespace {

// The question before a record of the list is replaced.
std::string ReplaceQuestion(int libraryType, std::int32_t id) {
  return LibraryName(libraryType) + " " + LoadResString(224) + " " + std::to_string(id) + " " + LoadResString(32814);
}

// "2, 3 and 5", or "none".
std::string IdsText(const std::vector<std::string>& ids) {
  if (ids.empty()) return "none";
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i)
    text += (i == 0 ? "" : i + 1 == ids.size() ? " and " : ", ") + ids[i];
  return text;
}

// The message of a command that the database refused at one of its records: that record and
// why; for a command on several records, also those done before it and those not done after it.
std::string RefusedAtRecordText(const std::string& verb, const std::string& record, const std::string& to,
                                const std::string& why, const std::vector<std::string>& done,
                                const std::vector<std::string>& left, bool several) {
  std::string text = record + " could not be " + verb + to + ": " + why;
  if (!several) return text;
  std::string past = verb;
  if (!past.empty()) past[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(past[0])));
  return text + "\n" + past + " before it: " + IdsText(done) + ".\nNot " + verb + " after it: " + IdsText(left) + ".";
}

// The copy questions of the list: the overwrite question of the message routines and the
// list's new-ID prompt.
librecords::CopyQuestions ListCopyQuestions(CLibraryList* list) {
  librecords::CopyQuestions q;
  q.askNewID = [list](int type, const std::string& prompt, std::int32_t proposed) {
    bool overwrite = false, autoIncrement = false;
    return list->AskNewID(type, proposed, true, prompt, overwrite, autoIncrement, false);
  };
  return q;
}

}  // namespace

// A command that writes the library is refused, before it asks anything, on a library that
// cannot be written: said once, with the library's name.
bool CLibraryList::RefusedOnReadOnly(const std::string& what) const {
  const CF5Database& db = GetMainDatabase();
  if (!db.IsOpen() || db.CanUpdate()) return false;
  ShowMessageText(what + ": the library " + db.GetName() + " is read-only.");
  return true;
}

void CLibraryList::OnCalc() {
  if (!librecords::HasRecordCalc(m_type)) return;
  if (RefusedOnReadOnly(LibraryName(m_type) + " records cannot be calculated (their results cannot be stored)")) return;
  CListCalcDlg which(this);
  if (which.exec() != QDialog::Accepted) return;
  std::vector<std::int32_t> ids;
  if (which.m_selection == 1) {
    for (long row = 0; row < m_grid->GetNumberRows(); ++row) ids.push_back(m_grid->GetRowID(row));
  } else {
    for (long row : m_grid->GetSelectedRows()) ids.push_back(m_grid->GetRowID(row));
  }
  if (ids.empty()) return;
  // One record: the wait cursor only; several: the progress window with Cancel. It is the
  // program's one progress window, which the calculation of a record also shows its steps in:
  // one window, titled after what is calculated, not one for the list and one for the record.
  std::optional<WaitCursor> wait;
  std::optional<QProgressDialog> progress;
  ProgressDlg* shared = ids.size() >= 2 ? theProgressDlg : nullptr;
  bool cancelled = false;
  const int count = static_cast<int>(ids.size());
  if (ids.size() < 2) {
    wait.emplace();
  } else if (shared) {
    shared->Start("Calculating " + LibraryName(m_type) + " records", 0, count);
    shared->ShowCancelButton(true);
    shared->SetCancelCallback([&cancelled] { cancelled = true; });
  } else {
    progress.emplace(QString::fromStdString(LoadResString(239)), tr("Cancel"), 0, count, this);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setMinimumWidth(360);
  }
  BeginCollectingMessages();
  int done = 0;
  try {
    librecords::BulkCalc(GetMainDatabase(), m_type, ids, [&](std::int32_t id, std::size_t left) {
      QCoreApplication::processEvents();
      const std::string line = "ID = " + std::to_string(id) + "   (" + std::to_string(left) + " left)";
      if (shared) {
        if (cancelled) return false;
        // The record's calculation before hid the window and used its bar for its own steps.
        shared->Show();
        shared->SetRange(0, count);
        shared->SetPos(done++);
        shared->SetNote(line);
        QCoreApplication::processEvents();
        return !cancelled;
      }
      if (!progress) return true;
      if (progress->wasCanceled()) return false;
      progress->setValue(done++);
      progress->setLabelText(QString::fromStdString(LoadResString(239) + "\n" + line));
      QCoreApplication::processEvents();
      return !progress->wasCanceled();
    });
  } catch (const std::exception& e) {
    // A group that could not be committed (a full disk, an input or output error) stops the run;
    // the database undid that group, the groups committed before stay.
    ShowMessageText(std::string("The calculation stopped: ") + e.what() +
                    "\nThe records calculated before are stored; the others are as they were.");
  }
  if (shared) {
    shared->ClearCancelCallback();
    shared->ClearText();
    shared->Hide();
  }
  if (progress) progress->setValue(count);
  progress.reset();
  wait.reset();
  ShowCollectedMessages();
  Reload(m_grid->GetCurrentID());
}

void CLibraryList::OnExport() {
  ResetYesToAll();
  CExportDlg dlg(m_type, this);
  if (dlg.exec() != QDialog::Accepted) return;
  avoidDuplicates = dlg.m_avoidDuplicates;
  std::vector<std::int32_t> ids;
  if (dlg.m_selection == 1) {
    for (long row = 0; row < m_grid->GetNumberRows(); ++row) ids.push_back(m_grid->GetRowID(row));
  } else {
    for (long row : m_grid->GetSelectedRows()) ids.push_back(m_grid->GetRowID(row));
  }
  WaitCursor wait;
  CF5Database& main = GetMainDatabase();
  std::error_code ec;
  if (dlg.m_format == 1) {
    if (!librecords::ExportRecordsToCsv(main, m_type, ids, dlg.m_path)) {
      ShowMessage("Cannot write " + dlg.m_path + ".");
      return;
    }
    thePreferences.ExportFilename = std::filesystem::absolute(dlg.m_path, ec).string();
    return;
  }
  if (std::filesystem::equivalent(dlg.m_path, main.GetName(), ec)) {
    ShowMessageId(260);
    return;
  }
  try {
    CF5Database target;
    target.Open(1, dlg.m_path, false, false, "");
    // The next export starts from this target.
    thePreferences.ExportDBFilename = dlg.m_path;
    librecords::RecordCopier copier(main, target, main.GetName(), dlg.m_path, avoidDuplicates,
                                    ListCopyQuestions(this));
    const int copied = copier.CopyRecords(m_type, ids);
    target.Close();
    ReportTraffic(true, copied, ids.size(), dlg.m_path);
  } catch (const std::exception& e) {
    ShowMessage("Export to " + dlg.m_path + " failed: " + e.what());
  }
}

void CLibraryList::ReportTraffic(bool exported, int copied, std::size_t asked, const std::string& path) {
  const std::string name = LibraryName(m_type);
  const std::string text = std::string(exported ? "Exported " : "Imported ") + std::to_string(copied) + " of " +
                           std::to_string(asked) + " " + name + (asked == 1 ? " record " : " records ") +
                           (exported ? "to " : "from ") + path + ".";
  m_traffic->setText(QString::fromStdString(text));
  m_traffic->setToolTip(m_traffic->text());
  AddInfoToDefaultLog(text);
  if (auto* frame = qobject_cast<QMainWindow*>(window()); frame && frame->statusBar())
    frame->statusBar()->showMessage(m_traffic->text());
}

void CLibraryList::OnImport() {
  if (RefusedOnReadOnly(LibraryName(m_type) + " records cannot be imported")) return;
  ResetYesToAll();
  CImportDlg dlg(m_type, this);
  if (dlg.exec() != QDialog::Accepted) return;
  avoidDuplicates = dlg.m_avoidDuplicates;
  if ((m_type == kLibFrame || m_type == kLibDivider) && dlg.m_format == 1) {
    ImportKaldeFiles();
    return;
  }
  CF5Database& main = GetMainDatabase();
  std::error_code ec;
  if (std::filesystem::equivalent(dlg.m_path, main.GetName(), ec)) {
    ShowMessage("Records cannot be imported from the open database itself.");
    return;
  }
  {
    WaitCursor wait;
    try {
      if (dlg.m_format == 2 && m_type == kLibGlass && !dlg.m_chosenIDs.empty()) {
        // The frit format: the optical-data database was opened by the dialog.
        CF5Database& prismo = GetPrismoDatabase();
        if (!prismo.IsOpen() && !librecords::OpenOpticalDatabase()) throw std::runtime_error(LoadResString(125));
        librecords::ImportFritFromPrismo(main, prismo, dlg.m_chosenIDs.front(), dlg.m_backLayerID,
                                         ListCopyQuestions(this));
      } else {
        if (dlg.m_format == 0) thePreferences.ImportDBFilename = dlg.m_path;
        const int copied = librecords::ImportRecordsFromDatabase(main, main.GetName(), m_type, dlg.m_chosenIDs,
                                                                 dlg.m_path, avoidDuplicates, ListCopyQuestions(this));
        ReportTraffic(false, copied, dlg.m_chosenIDs.size(), dlg.m_path);
      }
    } catch (const std::exception& e) {
      ShowMessage("Import from " + dlg.m_path + " failed: " + e.what());
    }
  }
  Reload(dlg.m_chosenIDs.empty() ? -1 : dlg.m_chosenIDs.back());
}

std::function<std::vector<std::string>(QWidget* parent)> CLibraryList::s_chooseKaldeFiles =
    [](QWidget* parent) {
      std::vector<std::string> paths;
      for (QString file : GetOpenFileNamesNamingTypes(parent, QObject::tr("Choose the Kalde model files to import"),
                                                      QString(), QObject::tr("Kalde files (*.kld)"), true)) {
        if (QFileInfo(file).suffix().isEmpty()) file += ".kld";
        paths.push_back(file.toStdString());
      }
      return paths;
    };

void CLibraryList::ImportKaldeFiles() {
  const std::vector<std::string> paths = s_chooseKaldeFiles ? s_chooseKaldeFiles(this) : std::vector<std::string>{};
  if (paths.empty()) return;
  bool overwrite = false, autoIncrement = true;
  const bool several = paths.size() > 1;
  std::vector<std::int32_t> written;
  {
    WaitCursor wait;
    BeginCollectingMessages();
    written = librecords::ImportKaldeFiles(
        m_type, paths, m_grid->GetLargestGridID() + 1,
        [&](const std::string& path, std::int32_t proposed, bool first) {
          // With auto-increment the first file's answer numbers the rest without asking; a Yes to
          // replacing one record answers for that record only.
          bool replace = false;
          return AskNewID(m_type, proposed, first || !autoIncrement, path, overwrite, autoIncrement, several,
                          &replace);
        });
    ShowCollectedMessages();
  }
  Reload(written.empty() ? -1 : written.back());
}

// The grid's own search in the column chosen for typed finds.
void CLibraryList::OnAdvancedFind() { m_grid->FindInColumn(m_findColumn->currentIndex()); }

// The count line under the grid, after every load and filter.
void CLibraryList::OnRowCount(long count) {
  m_count->setText(QString::fromStdString(RecordsFoundText(count)));
}

void CLibraryList::OnFindTextChanged() {
  const long row = m_grid->FindFirst(m_findColumn->currentIndex(), m_find->text().toStdString());
  if (row >= 0) m_grid->GotoRow(row);
}

void CLibraryList::OnChar(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    OnDetailedView();
    return;
  }
  if (key == Qt::Key_Escape) {
    m_find->clear();
    return;
  }
  if (!event->text().isEmpty() && event->text()[0].isPrint()) m_find->setText(m_find->text() + event->text());
  else if (key == Qt::Key_Backspace) m_find->backspace();
}

void CLibraryList::keyPressEvent(QKeyEvent* event) {
  if (m_find->hasFocus()) {
    QWidget::keyPressEvent(event);
    return;
  }
  OnChar(event);
}

void CLibraryList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  OnActivateView(true);
}

void CLibraryList::hideEvent(QHideEvent* event) {
  OnActivateView(false);
  QWidget::hideEvent(event);
}

void CLibraryList::OnDetailedView() {
  if (!HasDetailedView(m_type)) return;
  if (auto* frame = GetMainFrameServices()) {
    frame->SetListSelection(m_grid->GetCurrentID());
    frame->RunDetailedViewCommand();
  }
}

std::int32_t CLibraryList::AskNewID(int libraryType, std::int32_t proposedID, bool showDialog,
                                    const std::string& prompt, bool& overwrite, bool& autoIncrement,
                                    bool showAutoIncrement, bool* replaceThis) {
  if (replaceThis) *replaceThis = false;
  std::int32_t id = proposedID;
  std::string message = prompt;
  const bool optical = libraryType == kLibGlass || libraryType == kLibShadeMaterial;
  while (showDialog) {
    CGetNewRecordID dlg(showAutoIncrement, this);
    dlg.m_ID = id;
    dlg.m_message = message;
    dlg.m_overwrite = overwrite;
    dlg.m_autoIncrement = autoIncrement;
    if (dlg.exec() != QDialog::Accepted) return -1;
    id = dlg.m_ID;
    overwrite = dlg.m_overwrite;
    autoIncrement = dlg.m_autoIncrement;
    // Glasses and shade materials share their IDs: a typed ID the other library holds is never
    // changed without a word; the user is told and asked again, with the next free ID proposed.
    if (!optical || id < 1 || !OpticalDataIDUsedElsewhere(GetMainDatabase(), LibraryMainTable(libraryType), id)) break;
    const std::int32_t free = FreeOpticalDataID(GetMainDatabase(), id);
    message = "ID " + std::to_string(id) + " is taken by a " + (libraryType == kLibGlass ? "shade material" : "glass") +
              ": glasses and shade materials share their IDs. ID " + std::to_string(free) + " is free.";
    id = free;
  }
  if (id < 1 || id > 999999999) return -1;
  if (overwrite) {
    if (replaceThis) *replaceThis = true;
    return id;
  }
  if (m_grid->GridHasID(id)) {
    if (AskYesNo(ReplaceQuestion(libraryType, id), true, true) != 1) return -1;
    // Yes answers for this record; Yes to All for the rest too.
    if (!replaceThis || IsYesToAllSet()) overwrite = true;
    if (replaceThis) *replaceThis = true;
  }
  return id;
}

void ClearTemplateUValue(int libraryType, std::int32_t id) {
  if (libraryType != kLibFrame && libraryType != kLibDivider) return;
  const std::string table = libraryType == kLibFrame ? "frame" : "divider";
  GetMainDatabase().Execute("UPDATE [" + table + "] SET [Uval] = NULL WHERE [ID] = " + std::to_string(id),
                            fenrik::dao::dbFailOnError);
}

std::int32_t CLibraryList::DuplicateLibraryRecord(long row, std::int32_t newID, bool overwrite, std::string* why) {
  const std::int32_t source = row < 0 ? -1 : m_grid->GetRowID(row);
  try {
    return librecords::DuplicateLibraryRecord(GetMainDatabase(), m_type, source, newID, overwrite);
  } catch (const std::exception& e) {
    if (why) *why = e.what();
    else if (source == -1) ShowMessageText("The new " + LibraryName(m_type) + " could not be made: " + e.what());
    else
      ShowMessageText(LibraryName(m_type) + " " + LoadResString(224) + " " + std::to_string(source) +
                      " could not be copied to " + std::to_string(newID) + ": " + e.what());
    return -1;
  }
}

std::int32_t CLibraryList::ProposedNewID() const {
  const std::int32_t proposed = m_grid->GetLargestGridID() + 1;
  // Glass and shade materials share their optical data by ID: an ID free in both tables.
  if (m_type == kLibGlass || m_type == kLibShadeMaterial) return FreeOpticalDataID(GetMainDatabase(), proposed);
  return proposed;
}

void CLibraryList::OnNewRecord() {
  if (RefusedOnReadOnly("The new " + LibraryName(m_type) + " cannot be made")) return;
  const std::int32_t proposed = ProposedNewID();
  ResetYesToAll();
  bool overwrite = false;
  bool autoIncrement = false;
  const std::int32_t id = AskNewID(m_type, proposed, true, LibraryName(m_type), overwrite, autoIncrement, false);
  if (id == -1) return;
  const std::int32_t used = DuplicateLibraryRecord(-1, id, overwrite);
  Reload(used > 0 ? used : -1);
}

void CLibraryList::OnCopyRecords() {
  if (RefusedOnReadOnly("The " + LibraryName(m_type) + " records cannot be copied")) return;
  const std::int32_t proposed = ProposedNewID();
  ResetYesToAll();
  // overwrite: every taken ID is replaced unasked (the ticked box, Yes to All); replace: the
  // record of the next ID is. After a plain Yes each later taken ID is asked about in its turn.
  bool overwrite = false;
  bool autoIncrement = false;
  bool replace = false;
  std::int32_t next = AskNewID(m_type, proposed, true, LibraryName(m_type), overwrite, autoIncrement, false, &replace);
  if (next == -1) return;
  const bool askEach = replace && !overwrite;
  // The ID the dialog's question answered for; each later one is decided in its turn.
  const std::int32_t answered = next;
  std::int32_t last = -1;
  bool noticeShown = false;
  const std::vector<long> rows = m_grid->GetSelectedRows();
  std::vector<std::int32_t> sources;
  for (long row : rows) sources.push_back(m_grid->GetRowID(row));
  // A record to be replaced that the command has still to copy: its copy would be the copy of
  // the record that replaced it. Refused before anything is written.
  const auto copiedLater = [&](std::size_t i, std::int32_t id) {
    return std::find(sources.begin() + static_cast<std::ptrdiff_t>(i) + 1, sources.end(), id) != sources.end();
  };
  const std::string record = LibraryName(m_type) + " " + LoadResString(224) + " ";
  const auto overlap = [&](std::int32_t id) {
    return "it would replace " + record + std::to_string(id) + ", which is selected to be copied after it";
  };
  if (replace)
    for (std::size_t i = 0; i < sources.size(); ++i)
      if (copiedLater(i, answered + static_cast<std::int32_t>(i))) {
        const std::int32_t id = answered + static_cast<std::int32_t>(i);
        ShowMessageText("Nothing was copied: " + record + std::to_string(sources[i]) + " cannot be copied to " +
                        std::to_string(id) + ": " + overlap(id) + ". Choose another new ID.");
        return;
      }
  std::vector<std::string> done;
  std::string refusal;
  {
    WaitCursor wait;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const long row = rows[i];
      const std::int32_t source = m_grid->GetRowID(row);
      if (m_type == kLibGlass || m_type == kLibShadeMaterial) {
        if (librecords::IsChromogenic(GetMainDatabase(), source)) {
          ShowMessageText("Chromogenic record cannot be copied!");
          continue;
        }
        // The notice is about the spectral data a copy leaves behind: a record given by
        // integrated values has none to lose.
        if (!noticeShown && librecords::HasSpectralData(GetMainDatabase(), source, m_type == kLibShadeMaterial)) {
          noticeShown = true;
          QGuiApplication::restoreOverrideCursor();
          ShowMessageId(32848);
          QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
      }
      if (next != answered) {
        replace = overwrite;
        if (!overwrite && askEach && m_grid->GridHasID(next)) {
          QGuiApplication::restoreOverrideCursor();
          const int answer = AskYesNo(ReplaceQuestion(m_type, next), true, true);
          QGuiApplication::setOverrideCursor(Qt::WaitCursor);
          if (answer < 0) break;
          // No: the copy takes the next free ID, as copies do that replace nothing.
          replace = answer == 1;
          if (IsYesToAllSet()) overwrite = true;
        }
      }
      if (replace && next == source) {
        // Overwriting a record with itself would delete its child rows and copy nothing.
        ShowMessageText(LibraryName(m_type) + " " + LoadResString(224) + " " + std::to_string(source) +
                        " cannot be copied onto itself; it was left unchanged.");
        ++next;
        continue;
      }
      std::string why;
      if (replace && copiedLater(i, next)) why = overlap(next);
      const std::int32_t used = why.empty() ? DuplicateLibraryRecord(row, next, replace, &why) : -1;
      if (used < 0 && why.empty()) continue;  // nothing to copy (the record is gone)
      if (used < 0) {
        // One refused record ends the command: it is named with what was done and what was not.
        std::vector<std::string> left;
        for (std::size_t j = i + 1; j < rows.size(); ++j) left.push_back(std::to_string(m_grid->GetRowID(rows[j])));
        refusal = RefusedAtRecordText("copied", record + std::to_string(source), " to " + std::to_string(next), why,
                                      done, left, rows.size() > 1);
        break;
      }
      done.push_back(std::to_string(source) + " to " + std::to_string(used));
      last = used;
      next = used + 1;
    }
  }
  if (!refusal.empty()) ShowMessageText(refusal);
  Reload(last);
}

void CLibraryList::OnDeleteRecords() {
  std::vector<long> rows = m_grid->GetSelectedRows();
  if (rows.empty()) return;
  if (RefusedOnReadOnly("The " + LibraryName(m_type) + " records cannot be deleted")) return;
  auto& db = GetMainDatabase();
  std::vector<std::int32_t> ids;
  int protectedCount = 0;
  for (long r : rows) {
    ids.push_back(m_grid->GetRowID(r));
    if (librecords::GetStatus(db, m_type, ids.back()) & kStatusProtected) ++protectedCount;
  }
  if (protectedCount > 0) {
    if (m_type != kLibGlass && m_type != kLibShadeMaterial) {
      ShowMessageId(32816);
      return;
    }
    // Protected glass and shade-material records (published data) go only when the user
    // confirms it for them by name.
    const std::string question =
        ids.size() == 1 ? "Record ID " + std::to_string(ids[0]) + " is a protected record. Do you want to delete it anyway?"
                        : std::to_string(protectedCount) + " of the selected records are protected records. "
                                                           "Do you want to delete them anyway?";
    if (AskYesNo(question, false, false) != 1) return;
  }
  // Records that others use (those deleted with them aside) are deleted only when the user
  // agrees to it by the users' names; their results are then marked out of date.
  std::string usage;
  for (std::int32_t id : ids) {
    std::vector<librecords::RecordUser> users = librecords::RecordUsers(db, m_type, id);
    std::erase_if(users, [&](const librecords::RecordUser& u) {
      return u.type == m_type && std::find(ids.begin(), ids.end(), u.id) != ids.end();
    });
    const std::string text = librecords::UsedRecordDeletionQuestion(m_type, id, users);
    if (!text.empty()) usage += (usage.empty() ? "" : "\n") + text;
  }
  const std::string question = !usage.empty() ? usage
                               : ids.size() == 1
                                   ? LoadResString(249) + " " + std::to_string(ids[0]) + "?"
                                   : LoadResString(250) + " " + std::to_string(ids.size()) + " " + LoadResString(251);
  if (AskYesNo(question, false, false) != 1) return;
  std::string refusal;
  {
    WaitCursor wait;
    std::vector<std::string> done;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      try {
        librecords::DeleteLibraryRecord(db, m_type, ids[i]);
        done.push_back(std::to_string(ids[i]));
      } catch (const std::exception& e) {
        // One refused record ends the command: it is named with what was done and what was not.
        std::vector<std::string> left;
        for (std::size_t j = i + 1; j < ids.size(); ++j) left.push_back(std::to_string(ids[j]));
        refusal = RefusedAtRecordText("deleted", LibraryName(m_type) + " " + LoadResString(224) + " " +
                                                     std::to_string(ids[i]),
                                      "", e.what(), done, left, ids.size() > 1);
        break;
      }
    }
  }
  if (!refusal.empty()) ShowMessageText(refusal);
  Reload(-1);
}

void CLibraryList::OnNfrcOnly() {
  if (m_nfrc->isChecked())
    m_grid->Filters().SetFilter("Mode", true, "#", 1, "", 0, 0);
  else
    m_grid->Filters().RemoveFilter("Mode");
  Reload(-1);
}

void CLibraryList::PreparePrintList(QPrinter& printer) const {
  const LibraryTableInfo info = m_grid->GetCurrentTableInfo();
  const QString library = QFileInfo(QString::fromStdString(GetMainDatabase().GetName())).completeBaseName();
  QString name = (library.isEmpty() ? QString() : library + QStringLiteral(" - ")) +
                 QString::fromStdString(info.displayName) + QStringLiteral(" list");
  // Characters a file name cannot hold become underscores.
  for (QChar& c : name)
    if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32) c = QLatin1Char('_');
  printer.setDocName(name);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setOutputFileName(QDir(QDir::homePath()).filePath(name + QStringLiteral(".pdf")));
}

void CLibraryList::OnPrintList() {
  QPrinter printer;
  PreparePrintList(printer);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(tr("Print") + QStringLiteral(" ") + printer.docName());
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  if (dialog.exec() != QDialog::Accepted) return;
  WaitCursor wait;
  PrintList(&printer);
}

int CLibraryList::PrintColumnWidth(int col) const {
  // The grid's width, widened to the longest text of the column (up to 400 pixels), so that
  // the paper shows what the screen cuts off.
  const QFontMetrics metrics(m_grid->font());
  int width = m_grid->columnWidth(col);
  if (width <= 0) return 0;
  for (long r = 0; r < m_grid->GetNumberRows(); ++r)
    width = std::max(width, std::min(400, metrics.horizontalAdvance(m_grid->DisplayText(col, r)) + 10));
  return width;
}

std::vector<std::vector<int>> CLibraryList::PrintColumnBands(int pageWidth, double* scale) const {
  // Every shown column (the hidden Timestamp and Status have width 0).
  std::vector<int> columns;
  int total = 0;
  for (int c = 0; c < m_grid->GetNumberCols(); ++c)
    if (m_grid->columnWidth(c) > 0 && !m_grid->isColumnHidden(c)) {
      columns.push_back(c);
      total += PrintColumnWidth(c);
    }
  // Scaled down to fit the page, at most to 60 %; what is still wider goes on further pages
  // side by side, each beginning with the ID column.
  *scale = total > 0 ? std::clamp(static_cast<double>(pageWidth) / total, 0.6, 1.0) : 1.0;
  std::vector<std::vector<int>> bands;
  std::vector<int> band;
  double used = 0;
  for (int c : columns) {
    const double w = PrintColumnWidth(c) * *scale;
    if (!band.empty() && used + w > pageWidth && !(band.size() == 1 && band[0] == 0)) {
      bands.push_back(band);
      band.clear();
      used = 0;
      if (c != 0 && !columns.empty() && columns[0] == 0) {
        band.push_back(0);
        used = PrintColumnWidth(0) * *scale;
      }
    }
    band.push_back(c);
    used += w;
  }
  if (!band.empty()) bands.push_back(band);
  return bands;
}

QString CLibraryList::PrintPageHeading(int page, int pages) const {
  const LibraryTableInfo info = m_grid->GetCurrentTableInfo();
  return QString::fromStdString(info.displayName + " " + LoadResString(114)) + QStringLiteral("   Database: ") +
         QString::fromStdString(GetMainDatabase().GetName()) + QStringLiteral("   ") +
         QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral("   Page %1 of %2").arg(page).arg(pages);
}

int CLibraryList::PrintList(QPagedPaintDevice* device) {
  QPainter painter(device);
  if (!painter.isActive()) return 0;
  // Laid out in the grid's own pixels, scaled to the page.
  const double toPage = device->logicalDpiX() / static_cast<double>(logicalDpiX());
  const QRect page = painter.viewport();
  const int pageWidth = static_cast<int>(page.width() / toPage);
  const int pageHeight = static_cast<int>(page.height() / (device->logicalDpiY() / static_cast<double>(logicalDpiY())));
  painter.scale(toPage, device->logicalDpiY() / static_cast<double>(logicalDpiY()));
  double scale = 1.0;
  const std::vector<std::vector<int>> bands = PrintColumnBands(pageWidth, &scale);
  painter.scale(scale, scale);
  const int width = static_cast<int>(pageWidth / scale);
  const int height = static_cast<int>(pageHeight / scale);
  const QFontMetrics metrics(painter.font());
  const int line = metrics.height() + 4;
  const int header = 2 * line;
  const int top = 2 * line;  // the page heading and a gap
  const int perPage = std::max(1, (height - top - header - line) / line);
  const long rows = m_grid->GetNumberRows();
  const int rowPages = rows == 0 ? 1 : static_cast<int>((rows + perPage - 1) / perPage);
  const int pages = rowPages * static_cast<int>(std::max<std::size_t>(1, bands.size()));
  int number = 0;
  for (int rp = 0; rp < rowPages; ++rp) {
    for (const std::vector<int>& band : bands) {
      if (number > 0) device->newPage();
      ++number;
      painter.drawText(QRect(0, 0, width, line), Qt::AlignLeft | Qt::AlignVCenter, PrintPageHeading(number, pages));
      int x = 0;
      const long first = static_cast<long>(rp) * perPage;
      const long last = std::min(rows, first + perPage);
      for (int c : band) {
        const int w = PrintColumnWidth(c);
        const QRect head(x, top, w, line);
        const QRect unit(x, top + line, w, line);
        painter.drawRect(QRect(x, top, w, header));
        const QString name = QString::fromStdString(m_grid->GetTopHeading(c)).replace('~', ' ');
        painter.drawText(head.adjusted(2, 0, -2, 0), Qt::AlignCenter, metrics.elidedText(name, Qt::ElideRight, w - 4));
        painter.drawText(unit, Qt::AlignCenter, QString::fromStdString(m_grid->GetColumnHeading(c)));
        for (long r = first; r < last; ++r) {
          const QRect cell(x, top + header + static_cast<int>(r - first) * line, w, line);
          painter.drawText(cell.adjusted(3, 0, -3, 0), m_grid->DisplayAlignment(c) | Qt::AlignVCenter,
                           metrics.elidedText(m_grid->DisplayText(c, r), Qt::ElideRight, w - 6));
        }
        x += w;
      }
    }
  }
  painter.end();
  return number;
}
