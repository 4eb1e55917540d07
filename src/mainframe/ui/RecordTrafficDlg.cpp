/*
 * Builds the part that an export and an import dialog of library records share, and turns the
 * user's choices into plain members. Direction and library type fix in the constructor which
 * widgets exist; later code tests those pointers, or the index of the format box, to tell the
 * cases apart. A path from SetInitialPath, OnBrowse or OnNew goes through SetPath, which on import
 * reads the source's records into the list and then has the derived dialog update its controls.
 * accept copies the state of the widgets to the members, so callers read them after it has run.
 */
#include "mainframe/ui/RecordTrafficDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/ui/SaveFileName.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "base/WholeFile.h"
#include "database/F5Database.h"
#include "database/SchemaV59.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/PrismoImport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

// Widgets of the other direction are not made and their pointers stay null: m_selected, m_all and
// m_new on import, the record and back-layer lists with their labels on export. Code serving both
// directions has to test them first.
CRecordTrafficDlg::CRecordTrafficDlg(Direction direction, int libraryType, QWidget* parent)
    : QDialog(parent), m_direction(direction), m_type(libraryType) {
  const bool exporting = direction == Direction::Export;
  setWindowTitle(exporting ? tr("Export") : tr("Import"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  if (exporting) {
    m_selected = new QRadioButton(tr("Selected record(s)"), this);
    m_all = new QRadioButton(tr("All records"), this);
    m_selected->setChecked(true);
    auto* which = new QHBoxLayout;
    which->addWidget(m_selected);
    which->addWidget(m_all);
    which->addStretch();
    layout->addLayout(which);
  }
  // A format is known only by its position in this box, so the order of the addItem calls must
  // agree with IsPrismoFormat, IsFritFormat, IsKaldeFormat and OnBrowse. For a glass import the
  // positions are 0 database, 1 optical data, 2 frit; for shade materials they end at 1.
  m_formatBox = new QComboBox(this);
  m_formatBox->addItem(tr("FENRIK Database"));
  if (exporting) m_formatBox->addItem(tr("Comma separated value (CSV)"));
  // Glass layers and shade materials also come from the optical-data database chosen in the
  // preferences, and a fritted glass with the layer that gives its back transmittance.
  if (!exporting && (libraryType == kLibGlass || libraryType == kLibShadeMaterial))
    m_formatBox->addItem(tr("KORV or Prismo User Database"));
  if (!exporting && libraryType == kLibGlass) m_formatBox->addItem(tr("Frit from KORV or Prismo User Database"));
  // Frames and dividers also come from KALDE model files, chosen after OK; it is their first
  // choice.
  if (!exporting && (libraryType == kLibFrame || libraryType == kLibDivider)) {
    m_formatBox->addItem(tr("Kalde file"));
    m_formatBox->setCurrentIndex(1);
  }
  form->addRow(tr("Format"), m_formatBox);
  m_pathEdit = new QLineEdit(this);
  m_pathEdit->setReadOnly(true);
  m_pathEdit->setMinimumWidth(380);
  m_browse = new QPushButton(tr("Browse"), this);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(m_pathEdit, 1);
  pathRow->addWidget(m_browse);
  if (exporting) {
    m_new = new QPushButton(tr("New"), this);
    pathRow->addWidget(m_new);
  }
  form->addRow(exporting ? tr("Export to") : tr("Import database"), pathRow);
  m_form = form;
  layout->addLayout(form);
  if (!exporting) {
    m_records = new QListWidget(this);
    m_records->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_records->setMinimumHeight(200);
    m_recordsLabel = new QLabel(tr("Records to import:"), this);
    layout->addWidget(m_recordsLabel);
    layout->addWidget(m_records, 1);
    m_backLabel = new QLabel(tr("Please select the glazing layer for Tb properties"), this);
    m_backLayers = new QListWidget(this);
    m_backLayers->setSelectionMode(QAbstractItemView::SingleSelection);
    m_backLayers->setMinimumHeight(120);
    layout->addWidget(m_backLabel);
    layout->addWidget(m_backLayers, 1);
  }
  m_avoid = new QCheckBox(exporting ? tr("Avoid creating duplicate records in export database by searching for identical records")
                                    : tr("Avoid creating duplicate records in this library by searching for identical records"),
                          this);
  m_avoid->setChecked(true);
  layout->addWidget(m_avoid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons);
  // The signals are connected after the format box is filled and preset, so those index changes
  // reach no handler. OnFormatChange is pure virtual here and the derived dialog does not exist
  // yet while this constructor runs. accept is virtual, so OK runs an override of it if there is
  // one.
  connect(buttons, &QDialogButtonBox::accepted, this, &CRecordTrafficDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_browse, &QPushButton::clicked, this, &CRecordTrafficDlg::OnBrowse);
  if (m_new) connect(m_new, &QPushButton::clicked, this, &CRecordTrafficDlg::OnNew);
  connect(m_formatBox, &QComboBox::currentIndexChanged, this, [this] { OnFormatChange(); });
  if (m_records) connect(m_records, &QListWidget::itemSelectionChanged, this, &CRecordTrafficDlg::UpdateControls);
  if (m_backLayers)
    connect(m_backLayers, &QListWidget::itemSelectionChanged, this, &CRecordTrafficDlg::UpdateControls);
}

// The database format starts from the last database exported to or imported from, unless it is
// gone or is the open library itself.
void CRecordTrafficDlg::SetInitialPath() {
  // UpdateControls, called below, is pure virtual in this class, so this method must not be called
  // from this class's constructor. An import of frames or dividers starts at format 1 and
  // therefore gets no path here.
  const std::string& last =
      m_direction == Direction::Export ? thePreferences.ExportDBFilename : thePreferences.ImportDBFilename;
  std::error_code ec;
  // The calls with ec return false on an error instead of throwing, so a last path that can't be
  // examined counts as gone.
  if (m_formatBox->currentIndex() == 0 && !last.empty() && std::filesystem::is_regular_file(last, ec) &&
      !(GetMainDatabase().IsOpen() && std::filesystem::equivalent(last, GetMainDatabase().GetName(), ec)))
    SetPath(last);
  UpdateControls();
}

// Index 1 or 2 for glass, 1 for shade materials. The type has to be tested too, because index 1
// means CSV on export and a Kalde file for frames and dividers.
bool CRecordTrafficDlg::IsPrismoFormat() const {
  return m_direction == Direction::Import && (m_type == kLibGlass || m_type == kLibShadeMaterial) &&
         m_formatBox->currentIndex() >= 1;
}

// Index 2 exists only for a glass import, so no further test of the type is needed.
bool CRecordTrafficDlg::IsFritFormat() const { return IsPrismoFormat() && m_formatBox->currentIndex() == 2; }

bool CRecordTrafficDlg::IsKaldeFormat() const {
  return m_direction == Direction::Import && (m_type == kLibFrame || m_type == kLibDivider) &&
         m_formatBox->currentIndex() == 1;
}

// LoadRecords clears the path box when the file can't be read, so UpdateControls has to come after
// it to see the path that is really left.
void CRecordTrafficDlg::SetPath(const std::string& path) {
  m_pathEdit->setText(QString::fromStdString(path));
  if (m_records) LoadRecords();
  UpdateControls();
}

void CRecordTrafficDlg::OnBrowse() {
  const bool csv = m_formatBox->currentIndex() == 1;
  const QString filter = csv ? tr("CSV files (*.csv)")
                             : m_direction == Direction::Export ? tr("FENRIK7 Databases (*.mdb)")
                                                                : tr("FENRIK Databases (*.mdb)");
  const QString caption = m_direction == Direction::Import
                              ? (csv ? tr("Choose the file to import from") : tr("Choose the library database to import from"))
                              : (csv ? tr("Choose the CSV file to export to") : tr("Choose the library database to export to"));
  // Exporting to a database turns off the overwrite question, since an existing database is an
  // ordinary target that takes further records; a CSV export keeps it. Of several files named for
  // an import only the first is used.
  const QStringList chosen = m_direction == Direction::Import
                                 ? GetOpenFileNamesNamingTypes(this, caption, QString(), filter)
                                 : QStringList{GetSaveFileNameWithExtension(
                                       this, caption, QString(), filter,
                                       csv ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite)};
  const QString file = chosen.isEmpty() ? QString() : chosen.front();
  if (file.isEmpty()) return;
  QString path = file;
  // The ending is compared without regard to case: "Lib.MDB" stays as it is, "Lib" becomes
  // "Lib.mdb".
  if (!path.endsWith(csv ? ".csv" : ".mdb", Qt::CaseInsensitive)) path += csv ? ".csv" : ".mdb";
  SetPath(path.toStdString());
}

// The new export database is a copy of the blank library of the settings; that blank library is
// made first when it is missing. The copy reaches the chosen name only whole: a file already
// there stays as it was until then, and as it was when the copy fails. Throws when a step fails.
void CRecordTrafficDlg::CopyBlankDatabase(const std::string& path) {
  std::filesystem::path blank = thePreferences.FENRIKBlankDBFilename;
  if (blank.empty()) throw std::runtime_error("no blank database named");
  // A relative name is taken from the program data folder, not from the working directory, which a
  // file dialog or the way of starting may change.
  if (blank.is_relative()) blank = std::filesystem::path(GetProgramDataFolder()) / blank;
  std::error_code ec;
  if (!std::filesystem::exists(blank, ec)) fenrik::database::CreateBlankDatabase(blank, false);
  // An empty file passes the existence test above and is not made anew, so it is stopped here
  // before it could replace the file at the chosen name.
  if (std::filesystem::is_regular_file(blank, ec) && std::filesystem::file_size(blank, ec) == 0)
    throw std::runtime_error("the blank database " + blank.string() + " is empty");
  std::string why;
  if (!CopyFileWhole(blank.string(), path, why)) throw std::runtime_error(why);
}

void CRecordTrafficDlg::OnNew() {
  const QString file = GetSaveFileNameWithExtension(this, windowTitle(), QString(), tr("FENRIK7 Databases (*.mdb)"));
  if (file.isEmpty()) return;
  std::string path = file.toStdString();
  if (!file.endsWith(".mdb", Qt::CaseInsensitive)) path += ".mdb";
  std::error_code ec;
  // For a name that does not exist yet the comparison yields false, so only the open library's own
  // file is refused, also when it is reached by another spelling of its path.
  if (GetMainDatabase().IsOpen() && std::filesystem::equivalent(path, GetMainDatabase().GetName(), ec)) {
    ShowMessageId(260);
    return;
  }
  try {
    CopyBlankDatabase(path);
  } catch (const std::exception&) {
    ShowMessageId(32827);
    // After a failed copy no earlier path remains in the box, so the dialog can't go on with a
    // database other than the one just asked for.
    m_pathEdit->clear();
    UpdateControls();
    return;
  }
  SetPath(path);
}

// The records of the source database's library, ID and name, read without changing the file.
void CRecordTrafficDlg::LoadRecords() {
  m_records->clear();
  const std::string table = LibraryMainTable(m_type);
  try {
    // rs is declared after db and so destroyed before it, also when an exception leaves the block;
    // the recordset never outlives its database.
    fenrik::dao::DaoDatabase db;
    db.Open(m_pathEdit->text().toStdString(), false, true);
    fenrik::dao::DaoRecordset rs(&db);
    // Windows and glazing systems can have several rows told apart by ChromicsIndex; only those
    // with index 0 are listed.
    const bool states = m_type == kLibWindow || m_type == kLibGlzSys;
    if (IsPrismoFormat())
      rs.Open(fenrik::dao::dbOpenSnapshot,
              "SELECT [NFRC_ID],[FileName],[ProductName] FROM GlazingProperties WHERE [NFRC_ID]>0 ORDER BY [NFRC_ID]");
    else
      rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT [ID],[Name] FROM [" + table + "] WHERE [ID]>=0" +
                                               (states ? " AND [ChromicsIndex]=0" : "") + " ORDER BY [ID]");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      const std::int32_t id = rs.GetFieldValue(0).AsLong();
      // A null name becomes an empty text. Only the optical-data query has a third field, so ID
      // 102 with file name "A.dat" and product "Clear" is listed as "102   A.dat   Clear", a
      // library record as its ID and name.
      std::string name = rs.GetFieldValue(1).IsNull() ? "" : rs.GetFieldValue(1).AsString();
      if (rs.GetFieldCount() > 2 && !rs.GetFieldValue(2).IsNull()) name += "   " + rs.GetFieldValue(2).AsString();
      const QString text = QString::fromStdString(std::to_string(id) + "   " + name);
      auto* item = new QListWidgetItem(text, m_records);
      // The ID travels with the item, so accept never has to parse the shown text.
      item->setData(Qt::UserRole, id);
      // For a frit the same layers fill both lists: one choice is the fritted glass, the other the
      // layer for its back properties.
      if (IsFritFormat()) (new QListWidgetItem(text, m_backLayers))->setData(Qt::UserRole, id);
    }
  } catch (const std::exception& e) {
    ShowMessage(std::string("Cannot read ") + m_pathEdit->text().toStdString() + ": " + e.what());
    m_pathEdit->clear();
  }
}

// No choice is checked here; the derived dialog's UpdateControls decides when OK can be pressed.
// On import m_selection keeps its value, as the radio buttons don't exist.
void CRecordTrafficDlg::accept() {
  if (m_selected) m_selection = m_all->isChecked() ? 1 : 0;
  m_format = m_formatBox->currentIndex();
  m_path = m_pathEdit->text().toStdString();
  m_avoidDuplicates = m_avoid->isChecked();
  // Cleared first, so a second OK does not add to the earlier choice. Going through the items by
  // position gives the IDs in list order, ascending as the queries sort them, whatever order they
  // were clicked in.
  m_chosenIDs.clear();
  if (m_records)
    for (int i = 0; i < m_records->count(); ++i)
      if (m_records->item(i)->isSelected()) m_chosenIDs.push_back(m_records->item(i)->data(Qt::UserRole).toInt());
  // -1 stands for no back layer, and stays for every format but the frit.
  m_backLayerID = -1;
  if (m_backLayers && IsFritFormat() && !m_backLayers->selectedItems().isEmpty())
    m_backLayerID = m_backLayers->selectedItems().front()->data(Qt::UserRole).toInt();
  QDialog::accept();
}
