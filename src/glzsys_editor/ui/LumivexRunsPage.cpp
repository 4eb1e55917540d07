/*
 * Lists the finished lighting runs of one glazing system in a table with small images, opens a
 * run's image in a dialog and deletes selected runs. FillLumivexResults remembers the system and
 * builds the rows from the database. The show and delete handlers take the run number from the
 * row's first cell and look the record up again by it and the remembered system. Each page enters
 * itself in a common list when it is built, through which RefreshLumivexRunsPages refills the
 * visible ones.
 */
#include "glzsys_editor/ui/LumivexRunsPage.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/ui/UiUtilities.h"
#include "glzsys_editor/LumivexQueue.h"
#include "glzsys_editor/LumivexRunInfo.h"
#include "glzsys_editor/ui/LumivexDialogs.h"
#include "glzsys_editor/ui/LumivexServices.h"
#include "mainframe/ui/WaitCursor.h"
#include "platform/dao/DaoException.h"
#include "platform/paths/InputFile.h"

namespace {

// Rows past this number are still listed with their text but get no images, which bounds the
// number of image files loaded.
constexpr int kMaxImageRows = 1000;
constexpr int kStandardColumn = 10, kFalseColumn = 11;

QString MonthText(int month) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "June",
                                        "July", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 1 && month <= 12 ? QString::fromLatin1(kMonths[month - 1]) : QString::number(month);
}

// The pages shown at the moment, so that a finished run refreshes them.
std::vector<QPointer<CLumivexRunsPage>>& Pages() {
  // A QPointer turns null when its page is destroyed, so a page need not take itself out;
  // RefreshLumivexRunsPages drops the null entries.
  static std::vector<QPointer<CLumivexRunsPage>> pages;
  return pages;
}

}  // namespace

CLumivexRunsPage::CLumivexRunsPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_grid = new QTableWidget(this);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_grid->verticalHeader()->hide();
  m_grid->installEventFilter(this);
  layout->addWidget(m_grid, 1);
  m_delete = new QPushButton(QStringLiteral("Delete Runs"), this);
  m_delete->setToolTip(QStringLiteral("Delete the selected lighting runs"));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(m_delete);
  layout->addLayout(row);
  connect(m_delete, &QPushButton::clicked, this, [this] { OnDeleteRuns(); });
  // The signal gives row then column, while OnShowRun takes the column first.
  connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { OnShowRun(c, r); });
  connect(m_grid, &QTableWidget::cellActivated, this, [this](int r, int c) { OnShowRun(c, r); });
  Pages().push_back(this);
}

CLumivexRunsPage::~CLumivexRunsPage() = default;

void CLumivexRunsPage::FillLumivexResults(std::int32_t glzSysID) {
  m_glzSysID = glzSysID;
  m_grid->clear();
  m_grid->setRowCount(0);
  m_grid->setColumnCount(12);
  // Latitude and longitude are the stored degrees, never converted.
  const QString degrees = QStringLiteral("\n(") + QString::fromUtf8(GetUnitLabel(kQuantityDegrees)) + QStringLiteral(")");
  m_grid->setHorizontalHeaderLabels({QStringLiteral("RunID"), QStringLiteral("File"), QStringLiteral("Month"),
                                     QStringLiteral("Day"), QStringLiteral("Hour"),
                                     QStringLiteral("Latitude") + degrees, QStringLiteral("Longitude") + degrees,
                                     QStringLiteral("Detail"), QStringLiteral("Room"),
                                     QStringLiteral("View"), QStringLiteral("Standard Color"), QStringLiteral("False Color")});
  const double s = GetScreenScale();
  const int widths[12] = {50, 280, 50, 50, 50, 50, 50, 50, 65, 65, 70, 70};
  for (int c = 0; c < 12; ++c) m_grid->setColumnWidth(c, static_cast<int>(std::lround(widths[c] * s)));
  int listed = 0;
  // A database error ends the filling but keeps the rows read so far; the widths and the Delete
  // button below are still set.
  try {
    CLumivexRunInfo runs;
    runs.m_strFilter = "ParentID=" + std::to_string(glzSysID);
    runs.Open();
    for (; !runs.IsEOF(); runs.MoveNext()) {
      if (runs.m_Status != kLumivexDone) continue;
      const std::string result = runs.GetResultImagePath();
      const std::string standard = LumivexStandardImage(result), falseColour = LumivexFalseColourImage(result);
      if (standard.empty() && falseColour.empty()) continue;
      const int r = m_grid->rowCount();
      m_grid->insertRow(r);
      m_grid->setRowHeight(r, static_cast<int>(std::lround(70 * s)));
      const auto set = [&](int c, const QString& text) { m_grid->setItem(r, c, new QTableWidgetItem(text)); };
      set(0, QString::number(runs.m_Index));
      set(1, QString::fromStdString(runs.m_LumivexImagePath));
      set(2, MonthText(runs.m_Month));
      set(3, QString::number(runs.m_Day));
      set(4, QString::fromLatin1(FormatValue(runs.m_Hour, 2, 0, 4)).trimmed());
      set(5, QString::fromLatin1(FormatValue(runs.m_Latitude, 1, 0, 5)).trimmed());
      set(6, QString::fromLatin1(FormatValue(runs.m_Longitude, 1, 0, 5)).trimmed());
      set(7, QString::fromStdString(runs.m_CalcDetail));
      set(8, QString::fromStdString(runs.m_RoomGeometry));
      set(9, QString::fromStdString(runs.m_View));
      ++listed;
      if (listed > kMaxImageRows) continue;
      // An image that cannot be loaded leaves its cell empty.
      const std::pair<int, std::string> images[] = {{kStandardColumn, standard}, {kFalseColumn, falseColour}};
      for (const auto& [c, file] : images) {
        // Read without waiting on a pipe of the name.
        QPixmap pixmap;
        std::string bytes;
        if (file.empty() || !ReadInputFile(file, bytes).empty() ||
            !pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size())))
          continue;
        auto* label = new QLabel;
        // At a screen scale of 1.5 the image is fitted into 96 by 96 pixels, inside a row 105
        // high; one twice as wide as high comes out 96 by 48.
        label->setPixmap(pixmap.scaled(static_cast<int>(64 * s), static_cast<int>(64 * s), Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation));
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(QStringLiteral("Double-click to show the image"));
        m_grid->setCellWidget(r, c, label);
        auto* item = new QTableWidgetItem;
        item->setData(Qt::UserRole, QString::fromStdString(file));
        m_grid->setItem(r, c, item);
      }
    }
    runs.Close();
  } catch (const fenrik::dao::DaoException&) {
  }
  // Columns keep their widths, widened where a heading or text would be cut.
  for (int c = 0; c < 10; ++c) {
    // resizeColumnToContents may also narrow a column, so the former width is kept as the minimum:
    // at scale 1 File stays at 280 with short paths, and a column of 50 whose heading needs 70
    // grows to 70.
    const int wanted = m_grid->columnWidth(c);
    m_grid->resizeColumnToContents(c);
    m_grid->setColumnWidth(c, std::max(wanted, m_grid->columnWidth(c)));
  }
  for (int c : {kStandardColumn, kFalseColumn})
    m_grid->setColumnWidth(c, std::max(m_grid->columnWidth(c), m_grid->horizontalHeader()->sectionSizeHint(c)));
  m_delete->setEnabled(m_grid->rowCount() > 0);
}

// Only the two image columns open a run, and the column picks the standard or the false colour
// image. The record is read afresh, so a run deleted since the table was filled simply opens
// nothing.
void CLumivexRunsPage::OnShowRun(int col, int row) {
  if ((col != kStandardColumn && col != kFalseColumn) || row < 0 || row >= m_grid->rowCount()) return;
  const QTableWidgetItem* id = m_grid->item(row, 0);
  if (!id || id->text().isEmpty() || id->text() == QStringLiteral("?")) return;
  try {
    CLumivexRunInfo run;
    // Index is a reserved word in SQL, hence the brackets.
    run.m_strFilter = "ParentID=" + std::to_string(m_glzSysID) + " and [Index]=" + std::to_string(id->text().toInt());
    run.Open();
    if (run.IsEOF()) return;
    CDisplayLumivexDlg dlg(run, col == kFalseColumn ? 1 : 0, this);
    dlg.exec();
  } catch (const fenrik::dao::DaoException&) {
  }
}

// Row numbers are gathered first and stay valid through the loop, because the table is rebuilt
// only once, at the end. With no selected row the current one is taken.
void CLumivexRunsPage::OnDeleteRuns() {
  std::vector<int> rows;
  for (const QModelIndex& index : m_grid->selectionModel()->selectedRows()) rows.push_back(index.row());
  if (rows.empty() && m_grid->currentRow() >= 0) rows.push_back(m_grid->currentRow());
  bool answered = false, deleteImages = true;
  {
    WaitCursor wait;
    for (int r : rows) {
      const QTableWidgetItem* id = m_grid->item(r, 0);
      if (!id || id->text().isEmpty() || id->text() == QStringLiteral("?")) continue;
      bool ok = false;
      const int index = id->text().toInt(&ok);
      if (!ok || index < 0) continue;
      // The try stands inside the loop, so a database error with one run does not stop the others.
      try {
        CLumivexRunInfo run;
        run.m_strFilter = "ParentID=" + std::to_string(m_glzSysID) + " and [Index]=" + std::to_string(index);
        run.Open();
        if (run.IsEOF()) continue;
        // Once the question is accepted it is not put again, and its answer about the images holds
        // for the remaining rows.
        if (!answered) {
          // Qt keeps override cursors on a stack. The wait cursor is taken off for the dialog and
          // put back after it, so the stack has its former depth when the WaitCursor object ends.
          QApplication::restoreOverrideCursor();
          CLumivexDeleteDlg dlg(this);
          dlg.m_deleteImage = true;
          const int answer = dlg.exec();
          QApplication::setOverrideCursor(Qt::WaitCursor);
          if (answer != QDialog::Accepted) continue;
          answered = true;
          deleteImages = dlg.m_deleteImage;
        }
        // The images go first, while the record is still there to name them.
        if (deleteImages) DeleteLumivexRunImages(run);
        run.Delete();
        run.Close();
      } catch (const fenrik::dao::DaoException&) {
      }
    }
  }
  FillLumivexResults(m_glzSysID);
}

// Sees the table's key presses before the table does; returning true ends the event here, so the
// table does not handle Delete as well.
bool CLumivexRunsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_grid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    OnDeleteRuns();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void RefreshLumivexRunsPages() {
  auto& pages = Pages();
  // Null pointers have to be gone before the loop, which uses each page without a test. A hidden
  // page is passed over and keeps its rows until it is filled again.
  std::erase_if(pages, [](const QPointer<CLumivexRunsPage>& p) { return p.isNull(); });
  for (const auto& page : pages)
    if (page->isVisible()) page->FillLumivexResults(page->SystemID());
}
