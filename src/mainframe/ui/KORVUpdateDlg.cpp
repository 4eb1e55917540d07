#include "mainframe/ui/KORVUpdateDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/LogFile.h"
#include "base/RunningProgram.h"
#include "database/F5Database.h"
#include "mainframe/KorvUpdate.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/PrismoImport.h"

namespace {

constexpr int kRemovalGridType = 999;

std::string IdList(const std::vector<std::int32_t>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
  return out;
}

}  // namespace

CKORVUpdateDlg::CKORVUpdateDlg(const std::string& version, const std::vector<std::int32_t>& added,
                               const std::vector<std::int32_t>& removed, const std::vector<std::int32_t>& changed,
                               const std::vector<std::int32_t>& conflicts, QWidget* parent)
    : QDialog(parent), m_remove(!removed.empty()), m_add(!added.empty()), m_update(!changed.empty()) {
  (void)conflicts;  // conflicts are asked about one by one when update is chosen
  setWindowTitle(tr("KORV Update"));
  auto* layout = new QVBoxLayout(this);
  m_versionText = new QLabel(QString::fromStdString("About to update to KORV version " + version + "."), this);
  layout->addWidget(m_versionText);
  m_addBox = new QCheckBox(QString::fromStdString(std::to_string(added.size()) + " records will be added"), this);
  m_updateBox =
      new QCheckBox(QString::fromStdString(std::to_string(changed.size()) + " records will be updated"), this);
  m_removeBox =
      new QCheckBox(QString::fromStdString(std::to_string(removed.size()) + " records will be removed"), this);
  m_addBox->setChecked(m_add);
  m_updateBox->setChecked(m_update);
  m_removeBox->setChecked(m_remove);
  for (QCheckBox* b : {m_addBox, m_updateBox, m_removeBox}) layout->addWidget(b);
  auto* group = new QGroupBox(tr("Records scheduled for removal"), this);
  auto* groupLayout = new QVBoxLayout(group);
  if (removed.empty()) {
    m_nothing = new QLabel(tr("No records have been removed in this update."), group);
    groupLayout->addWidget(m_nothing);
  } else {
    m_grid = new CGridNoDetailedView(kLibGlass, group);
    LibraryTableInfo info = m_grid->GetTableInfo(kLibGlass);
    info.listSQL += " WHERE ID IN (" + IdList(removed) + ")";
    m_grid->SetTableInfo(kRemovalGridType, info);
    try {
      m_grid->SetLibraryType(kRemovalGridType, -1);
      m_grid->SortByColumn(0, 1);
    } catch (int) {
      // The list could not be read (its message has been shown): nothing to confirm.
      QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
    m_grid->setMinimumSize(900, 200);
    groupLayout->addWidget(m_grid);
  }
  layout->addWidget(group, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CKORVUpdateDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CKORVUpdateDlg::accept() {
  m_add = m_addBox->isChecked();
  m_update = m_updateBox->isChecked();
  m_remove = m_removeBox->isChecked();
  QDialog::accept();
}

bool RunKorvUpdate(QWidget* parent) {
  CRunningProgram& program = RunningProgram();
  CF5Database& prismo = GetPrismoDatabase();
  const bool wasOpen = prismo.IsOpen();
  const int savedChoice = program.m_iP5DBChoice;
  // The KORV database is the standard PRISMO database, opened for this run.
  if (wasOpen) prismo.Close();
  program.m_iP5DBChoice = 0;
  struct Restore {
    CF5Database& db;
    CRunningProgram& program;
    bool wasOpen;
    int choice;
    ~Restore() {
      if (db.IsOpen()) db.Close();
      program.m_iP5DBChoice = choice;
      // The next user of the PRISMO database opens it again (and says why when it cannot).
      if (wasOpen) librecords::OpenOpticalDatabase();
    }
  } restore{prismo, program, wasOpen, savedChoice};
  if (!librecords::OpenOpticalDatabase() || !prismo.IsOpen()) {
    AddInfoToDefaultLog("Error opening KORV.");
    QMessageBox::warning(parent, QStringLiteral("F7"),
                         QObject::tr("Error trying to open KORV.  Please make sure it is installed correctly."));
    return false;
  }

  QProgressDialog progress(QObject::tr("Getting records to remove."), QObject::tr("Cancel"), 0, 100, parent);
  progress.setWindowTitle(QObject::tr("KORV Update"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  progress.setMinimumWidth(360);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  progress.show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct CursorBack {
    ~CursorBack() { QApplication::restoreOverrideCursor(); }
  } cursorBack;

  librecords::KorvUpdateQuestions q;
  q.progress = [&](const std::string& line, double fraction) {
    if (!line.empty()) progress.setLabelText(QString::fromStdString(line));
    progress.setValue(static_cast<int>(fraction * 100));
    QApplication::processEvents();
    return !progress.wasCanceled();
  };
  q.confirm = [&](const std::string& version, const librecords::KorvLists& lists) -> std::optional<librecords::KorvChoices> {
    progress.hide();
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    CKORVUpdateDlg dlg(version, lists.added, lists.removed, lists.changed, lists.conflicts, parent);
    const bool ok = dlg.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    progress.show();
    if (!ok) return std::nullopt;
    return librecords::KorvChoices{dlg.m_add, dlg.m_update, dlg.m_remove};
  };
  q.askConflict = [&](const std::string& question) {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(QMessageBox::Question, QStringLiteral("F7"), QString::fromStdString(question), QMessageBox::NoButton,
                    parent);
    QPushButton* yes = box.addButton(QObject::tr("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QObject::tr("&No"), QMessageBox::NoRole);
    QPushButton* all = box.addButton(QObject::tr("Yes to &All"), QMessageBox::YesRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(yes);
    box.exec();
    QApplication::restoreOverrideCursor();
    if (box.clickedButton() == yes) return 1;
    if (box.clickedButton() == no) return 0;
    if (box.clickedButton() == all) return 2;
    return -1;
  };
  const librecords::KorvUpdateResult result = librecords::KORVUpdater(GetMainDatabase(), prismo, q).Run();
  progress.hide();
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  if (result.outcome == librecords::KorvOutcome::Failed)
    QMessageBox::warning(parent, QStringLiteral("F7"), QString::fromStdString(result.message));
  else
    QMessageBox::information(parent, QStringLiteral("F7"), QString::fromStdString(result.message));
  QApplication::restoreOverrideCursor();
  return result.outcome == librecords::KorvOutcome::Updated;
}
