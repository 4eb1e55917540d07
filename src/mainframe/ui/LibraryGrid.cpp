#include "mainframe/ui/LibraryGrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "base/RunningProgram.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "base/ui/UiUtilities.h"
#include "database/F5DaoRecordset.h"
#include "database/F5Database.h"
#include "database/ResultCurrency.h"
#include "libraries/DeflectionInputRS.h"
#include "libraries/DeflectionResultsRS.h"
#include "libraries/DividerRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GapRS.h"
#include "libraries/GlassRS.h"
#include "libraries/P5GlazingProperties.h"
#include "mainframe/GapPropertiesTable.h"
#include "mainframe/BulkCalc.h"
#include "mainframe/LibraryRecords.h"
#include "mainframe/ListQuery.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/FilterDlg.h"
#include "mainframe/ui/LibraryList.h"
#include "mainframe/ui/WaitCursor.h"
#include "platform/dao/DaoException.h"

using fenrik::dao::DaoVariant;

int CLibraryGrid::s_lastSortColumn = -1;
int CLibraryGrid::s_lastSortDirection = 2;

namespace {

std::string CellText(const DaoVariant& v, int code) {
  if (v.IsNull()) return "";
  const bool number = v.GetKind() != DaoVariant::Kind::Text && v.GetKind() != DaoVariant::Kind::Binary;
  if (!number) return v.AsString();
  if (code == kCodePlain || code == kCodeColour || (code & 0x1000) || v.GetKind() == DaoVariant::Kind::Long ||
      v.GetKind() == DaoVariant::Kind::Short || v.GetKind() == DaoVariant::Kind::Byte ||
      v.GetKind() == DaoVariant::Kind::Bool)
    return v.AsString();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.10f", v.AsDouble());
  return buf;
}

// Whether text begins with pattern, in any case; in the pattern "*" stands for any run of
// characters and "?" for any one character.
bool StartsWithPattern(const std::string& text, const std::string& pattern) {
  const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  // Greedy match with backtracking to the last "*"; the text may go on after the pattern.
  std::size_t t = 0, p = 0, starP = std::string::npos, starT = 0;
  while (p < pattern.size()) {
    if (pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (t < text.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string::npos && starT < text.size()) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

CLibraryGrid::CLibraryGrid(int libraryType, QWidget* parent)
    : MyCug(parent), m_type(libraryType), m_infos(BuildLibraryTableInfos()) {
  m_readOnly = true;
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) { SortByColumn(col, -1); });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    if (!m_rememberWidths || m_loading || size == 0) return;
    const int unscaled = static_cast<int>(size / GetScreenScale() + 0.5);
    RunningProgram().m_IniFile.SetInt(kSettingsSection, "Lib" + std::to_string(m_type) + "ColWidth" + std::to_string(col),
                            unscaled);
  });
}

CLibraryGrid::~CLibraryGrid() = default;

void CLibraryGrid::Initialize() {
  WaitCursor wait;
  m_firstShowing = true;
  SetLibraryType(m_type, -1);
  m_firstShowing = false;
}

fenrik::dao::DaoDatabase* CLibraryGrid::ListDatabase() {
  if (m_useImportDatabase) {
    const std::string path = thePreferences.ImportDBFilename;
    if (!m_importDb || m_importDb->GetName() != path) {
      m_importDb = std::make_unique<fenrik::dao::DaoDatabase>();
      m_importDb->Open(path, false, true);
    }
    return m_importDb.get();
  }
  if (m_type == kLibPrismo) {
    CF5Database& p5 = GetPrismoDatabase();
    if (!p5.IsOpen()) {
      const bool standard = RunningProgram().m_iP5DBChoice == 0;
      p5.Open(2, RunningProgram().GetPrismoDatabasePath(), false, true, standard ? GetPrismoConnectString() : "");
    }
    return &p5;
  }
  return &GetMainDatabase();
}

namespace {
// The columns of the gap list's query, the gas properties left for the list to fill in.
const char* const kReadOnlyGapListSql =
    "SELECT gap.ID, gap.Name, Null AS Type, Null AS Conductivity, Null AS Viscosity, Null AS Cp, Null AS Density, "
    "Null AS Prandtl, Null AS Conductance, gap.Comment, gap.Timestamp, gap.Status FROM gap";
}  // namespace

namespace {
// Sets the out-of-date bit in the Status column of the listed rows whose ID is stale.
void MarkRows(ListQueryResult& result, const std::set<std::int32_t>& stale) {
  int status = -1;
  for (std::size_t c = 0; c < result.columns.size(); ++c) {
    std::string lower = result.columns[c];
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (lower == "status") status = static_cast<int>(c);
  }
  if (status < 0) return;
  for (auto& row : result.rows) {
    if (row.empty() || row[0].IsNull() || static_cast<int>(row.size()) <= status || !stale.count(row[0].AsLong())) continue;
    const std::int32_t value = row[status].IsNull() ? 0 : static_cast<std::int32_t>(row[status].AsDouble());
    row[status] = DaoVariant(static_cast<std::int32_t>(value | kStatusOutOfDate));
  }
}
}  // namespace

bool CLibraryGrid::Requery() {
  const LibraryTableInfo info = GetTableInfo(m_type);
  try {
    fenrik::dao::DaoDatabase* db = ListDatabase();
    if (!m_useImportDatabase) librecords::CheckCurrency(*db, m_type);
    // The glazing systems and windows whose results a changed record has made stale are marked
    // in the rows read (nothing is written: showing a list changes no byte of the library), so
    // that their results read "?".
    std::set<std::int32_t> stale;
    if (m_type == kLibGlzSys || m_type == kLibWindow) {
      const auto table =
          m_type == kLibGlzSys ? resultcurrency::ResultTable::GlazingSystem : resultcurrency::ResultTable::Window;
      for (const resultcurrency::StaleRow& row : resultcurrency::StaleRows(*db, table))
        if (row.state == 0) stale.insert(row.id);
    }
    ListQueryResult result;
    // The gas properties the gaps give, computed once for the check and the rows shown.
    std::map<std::int32_t, std::vector<fenrik::dao::DaoVariant>> properties;
    if (m_type == kLibGap && !m_useImportDatabase) properties = GapPropertiesRows(db);
    if (m_type == kLibGap && !m_useImportDatabase &&
        (!db->CanUpdate() || !GapPropertiesTableIsCurrent(db, properties))) {
      // Showing the list writes nothing: where the stored gas properties are not what the gaps
      // give (a library that cannot be written, one written elsewhere), every gap is listed with
      // the properties its record gives. The commands that change a gap write them.
      result = RunListQuery(*db, kReadOnlyGapListSql, m_filters);
      // The template record (ID -1) is not listed, as the stored table has no row for it.
      std::erase_if(result.rows, [](const auto& row) { return row.empty() || row[0].IsNull() || row[0].AsLong() <= 0; });
      for (auto& row : result.rows) {
        const auto it = row.empty() || row[0].IsNull() ? properties.end() : properties.find(row[0].AsLong());
        if (it == properties.end()) continue;
        for (std::size_t i = 0; i < it->second.size() && i + 2 < row.size(); ++i) row[i + 2] = it->second[i];
      }
    } else {
      result = RunListQuery(*db, info.listSQL, m_filters);
    }
    if (result.rows.empty() && (m_type == kLibFrame || m_type == kLibDivider) && !m_useImportDatabase &&
        m_filters.GetSize() == 0 && m_firstShowing && db->CanUpdate() && !librecords::RecordExists(*db, m_type, 1)) {
      // An empty frame or divider library gets its first record from the template when its
      // list is first shown (never after the user deleted the last one), as its editor does:
      // without a U-factor, for the user to enter, and listed like any other record. A library
      // that cannot be written is shown as it is.
      librecords::DuplicateLibraryRecord(*db, m_type, -1, 1, false);
      result = RunListQuery(*db, info.listSQL, m_filters);
    }
    if (!stale.empty()) MarkRows(result, stale);
    FillRows(result.rows, result.columns);
    SetRowCount(GetNumberRows(), true);
    return true;
  } catch (const std::exception& e) {
    AddInfoToDefaultLog(std::string("The list of library ") + std::to_string(m_type) + " could not be read: " + e.what());
    return false;
  }
}

void CLibraryGrid::FillRows(const std::vector<std::vector<DaoVariant>>& rows, const std::vector<std::string>& columns) {
  const LibraryTableInfo info = GetTableInfo(m_type);
  const int ncols = static_cast<int>(columns.size());
  m_statusColumn = -1;
  for (int c = 0; c < ncols; ++c) {
    std::string lower = columns[c];
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (lower == "status") m_statusColumn = c;
  }
  SetNumberCols(ncols);
  SetNumberRows(static_cast<long>(rows.size()), false);
  m_status.assign(rows.size(), 0);
  for (int c = 0; c < ncols; ++c) {
    SetTopHeading(c, columns[c]);
    const LibraryColumnInfo ci = info.Column(c);
    const int code = c < info.columnCount ? ci.code : kCodePlain;
    SetColumnCode(c, code);
    SetColumnFormat(c, ci.alignment, ci.decimalsIP, ci.decimalsSI, ci.flags);
    SetColumnNumeric(c, code != kCodePlain && code != kCodeColour);
  }
  std::vector<bool> filtered(ncols, false);
  for (int c = 0; c < ncols; ++c) filtered[c] = m_filters.FindFilter(columns[c]) != nullptr;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const long row = static_cast<long>(r);
    if (m_statusColumn >= 0 && m_statusColumn < static_cast<int>(rows[r].size()) && !rows[r][m_statusColumn].IsNull())
      m_status[r] = static_cast<std::int32_t>(rows[r][m_statusColumn].AsDouble());
    const bool outOfDate = (m_status[r] & kStatusOutOfDate) != 0;
    const bool protectedRow = m_markProtected && (m_status[r] & kStatusProtected) != 0;
    for (int c = 0; c < ncols && c < static_cast<int>(rows[r].size()); ++c) {
      // Every cell is written, a null one as blank: the grid keeps the rows of the last fill,
      // so a skipped cell would show the old value of whatever record stood there before.
      QuickSetText(c, row, CellText(rows[r][c], GetColumnCode(c)));
      SetCellOutOfDate(c, row, outOfDate);
      SetCellBackColor(c, row, protectedRow ? QColor(230, 230, 230) : filtered[c] ? QColor(200, 200, 200) : QColor(Qt::white));
    }
  }
}

QString CLibraryGrid::CellToolTip(int col, long row) const {
  if (!ShowsOutOfDateResult(col, row)) return MyCug::CellToolTip(col, row);
  auto* self = const_cast<CLibraryGrid*>(this);
  try {
    return QString::fromStdString(librecords::StaleReason(*self->ListDatabase(), m_type, GetRowID(row)));
  } catch (const std::exception&) {
    return MyCug::CellToolTip(col, row);
  }
}

void CLibraryGrid::SetLibraryType(int type, std::int32_t recordId) {
  m_type = type;
  WaitCursor wait;
  setUpdatesEnabled(false);
  m_loading = true;
  if (!Requery()) {
    m_loading = false;
    setUpdatesEnabled(true);
    ShowMessageId(type == kLibPrismo ? 125 : 32851);
    throw -1;
  }
  const LibraryTableInfo info = GetTableInfo(type);
  for (int c = 0; c < GetNumberCols(); ++c) {
    setColumnHidden(c, false);
    const LibraryColumnInfo ci = info.Column(c);
    // The definition's width, widened where its heading or its values would be cut off.
    const int needed = NeededWidth(c);
    int width = std::max(c < info.columnCount ? ci.width : 60, needed);
    if (m_rememberWidths) {
      const std::string key = "Lib" + std::to_string(type) + "ColWidth" + std::to_string(c);
      try {
        width = RunningProgram().m_IniFile.GetInt(kSettingsSection, key, width);
      } catch (const std::exception&) {
      }
      // A number cut short reads as another number: a numeric column remembered narrower
      // (from a list that was empty then, say) is widened to its values.
      if (width > 0 && GetColumnCode(c) != kCodePlain && GetColumnCode(c) != kCodeColour) width = std::max(width, needed);
      RunningProgram().m_IniFile.SetInt(kSettingsSection, key, width);
    }
    SetColWidth(c, static_cast<int>(width * GetScreenScale()));
  }
  // Timestamp and Status stay hidden.
  for (int c = std::max(0, GetNumberCols() - 2); c < GetNumberCols(); ++c) SetColWidth(c, 0);
  RefreshHeadings();
  m_loading = false;
  // The order the user chose for this library stays when the list is read again.
  if (m_sortType == type && m_sortColumn >= 0 && m_sortColumn < GetNumberCols()) SortByColumn(m_sortColumn, m_sortDirection);
  else SortByColumn(info.sortColumn, info.sortDirection);
  SelectRecord(recordId < 0 ? 0 : recordId);
  setUpdatesEnabled(true);
  viewport()->update();
}

int CLibraryGrid::NeededWidth(int col) const {
  const QFontMetrics heading(horizontalHeader()->font());
  const QFontMetrics cells(font());
  int needed = 0;
  for (const QString& line : QString::fromStdString(GetTopHeading(col)).split('~'))
    needed = std::max(needed, heading.horizontalAdvance(line));
  const int code = GetColumnCode(col);
  if (code != kCodePlain && code != kCodeColour) {
    needed = std::max(needed, heading.horizontalAdvance(QString::fromUtf8(GetUnitLabelForSystem(code, 0))));
    needed = std::max(needed, heading.horizontalAdvance(QString::fromUtf8(GetUnitLabelForSystem(code, 1))));
  }
  const long rows = std::min(GetNumberRows(), 200L);
  for (long r = 0; r < rows; ++r) needed = std::max(needed, cells.horizontalAdvance(DisplayText(col, r)));
  // In pixels at 96 dpi, with room for the cell margins; long texts stay for the user to widen.
  return std::min(static_cast<int>((needed + 10) / GetScreenScale() + 0.5), 400);
}

void CLibraryGrid::RefreshHeadings() {
  for (int c = 0; c < GetNumberCols(); ++c) {
    const int code = GetColumnCode(c);
    SetColumnHeading(c, (code == kCodePlain || code == kCodeColour) ? "" : GetGridUnitLabel(code));
  }
  Model()->RefreshAll();
  horizontalHeader()->viewport()->update();
}

void CLibraryGrid::SelectRecord(std::int32_t id) {
  for (long r = 0; r < GetNumberRows(); ++r)
    if (GetRowID(r) == id) {
      GotoRow(r);
      return;
    }
  if (GetNumberRows() > 0) GotoRow(0);
}

void CLibraryGrid::SortByColumn(int col, int direction) {
  if (col < 0 || col >= GetNumberCols()) return;
  if (direction < 0) direction = (s_lastSortColumn == col && s_lastSortDirection == 1) ? 2 : 1;
  s_lastSortColumn = col;
  s_lastSortDirection = direction;
  m_sortType = m_type;
  m_sortColumn = col;
  m_sortDirection = direction;
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(col, direction == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
  const std::int32_t current = GetCurrentID();
  const bool hadRow = GetCurrentRow() >= 0;
  SortRows(col, direction == 1);
  // Status and out-of-date marks travel with the rows: read them back from the cells.
  m_status.assign(GetNumberRows(), 0);
  if (m_statusColumn >= 0)
    for (long r = 0; r < GetNumberRows(); ++r) m_status[r] = static_cast<std::int32_t>(std::atol(QuickGetText(m_statusColumn, r).c_str()));
  if (hadRow) SelectRecord(current);
  SetRowCount(GetNumberRows(), true);
}

bool CLibraryGrid::GridHasID(std::int32_t id) const {
  for (long r = 0; r < GetNumberRows(); ++r)
    if (GetRowID(r) == id) return true;
  return false;
}

std::int32_t CLibraryGrid::GetCurrentID() const {
  const long r = GetCurrentRow();
  return r >= 0 ? GetRowID(r) : -1;
}

std::int32_t CLibraryGrid::GetLargestGridID() const {
  std::int32_t m = 0;
  for (long r = 0; r < GetNumberRows(); ++r) m = std::max(m, GetRowID(r));
  return m;
}

long CLibraryGrid::FindFirst(int col, const std::string& prefix) const {
  for (long r = 0; r < GetNumberRows(); ++r)
    if (StartsWithPattern(DisplayText(col, r).toStdString(), prefix)) return r;
  return -1;
}

void CLibraryGrid::FindInColumn(int col) {
  if (col < 0 || col >= GetNumberCols()) return;
  GotoCell(col, std::max(0L, GetCurrentRow()));
  bool ok = false;
  const QString text = QInputDialog::getText(this, tr("Find"), tr("Find what:"), QLineEdit::Normal, QString(), &ok);
  if (!ok || text.isEmpty()) return;
  const long r = FindFirst(col, text.toStdString());
  if (r >= 0) GotoRow(r);
}

LibraryTableInfo CLibraryGrid::GetTableInfo(int type) const {
  auto it = m_infos.find(type);
  return it == m_infos.end() ? LibraryTableInfo{} : it->second;
}

void CLibraryGrid::SetTableInfo(int type, const LibraryTableInfo& info) { m_infos[type] = info; }

void CLibraryGrid::SetKeptRecordID(std::int32_t id) { m_infos[m_type].keptRecordID = id; }

void CLibraryGrid::SetRowCount(long count, bool redraw) {
  if (count != GetNumberRows()) SetNumberRows(count, redraw);
  emit rowCountSet(count);
}

std::int32_t CLibraryGrid::GetRowStatus(long row) const {
  return row >= 0 && row < static_cast<long>(m_status.size()) ? m_status[row] : 0;
}

bool CLibraryGrid::GetSpecialText(int col, long row, std::string* text) const {
  const std::int32_t status = GetRowStatus(row);
  const auto number = [&](int c) {
    int error = 0;
    const double v = StringToDouble(QuickGetText(c, row).c_str(), &error);
    return error ? 0.0 : v;
  };
  text->clear();
  switch (m_type) {
    case kLibWindow:
      if (col == 6) return (status & 0x400) != 0;
      if (col == 8) return (status & 0x200) != 0;
      return false;
    case kLibGap: {
      const std::string t = QuickGetText(col, row);
      int error = 0;
      const double v = StringToDouble(t.c_str(), &error);
      if (t == "-1.#INF00" || (!error && v < 0)) {
        text->assign(1, ' ');
        return true;
      }
      return false;
    }
    case kLibFrame: {
      const int source = static_cast<int>(number(2));
      if (col == 5) return (source == 0 || source == 1) && number(6) != 0;
      if (col == 6) return source == 2 || source == 3;
      if (col == 7) return source == 0 || source == 1;
      return false;
    }
    case kLibDivider: {
      const int source = static_cast<int>(number(2));
      if (col == 6) return source == 2 || source == 3;
      if (col == 4 || col == 5 || col == 7) return source == 0 || source == 1;
      return false;
    }
    case kLibShadingLayer: {
      const int type = static_cast<int>(number(4));
      if ((type == 4 && (col == 5 || col == 6)) || (type == 2 && col == 5)) {
        text->assign(1, ' ');
        return true;
      }
      return false;
    }
    default: return false;
  }
}

void CLibraryGrid::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool navigation = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                          key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End ||
                          key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Tab;
  if (navigation || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    QTableView::keyPressEvent(event);
    return;
  }
  emit keyForwarded(event);
}

void CLibraryGrid::contextMenuEvent(QContextMenuEvent* event) {
  const int col = columnAt(event->pos().x());
  if (col < 0) return;
  const std::string field = GetTopHeading(col);
  QMenu menu(this);
  QAction* asc = menu.addAction(QString::fromStdString(LoadResString(184)));
  QAction* desc = menu.addAction(QString::fromStdString(LoadResString(185)));
  QAction* filter = menu.addAction(QString::fromStdString(LoadResString(186)));
  QAction* clearField = nullptr;
  QAction* clearAll = nullptr;
  if (m_filters.FindFilter(field)) clearField = menu.addAction(QString::fromStdString(LoadResString(187)));
  if (m_filters.GetSize() > 0) clearAll = menu.addAction(QString::fromStdString(LoadResString(188)));
  QAction* chosen = menu.exec(event->globalPos());
  if (!chosen) return;
  bool requery = false;
  if (chosen == asc) SortByColumn(col, 1);
  if (chosen == desc) SortByColumn(col, 2);
  if (chosen == filter) requery = OpenFilterDialog(col);
  if (chosen == clearField) {
    m_filters.RemoveFilter(field);
    requery = true;
  }
  if (chosen == clearAll) {
    m_filters.RemoveAll();
    requery = true;
  }
  if (requery) {
    if (!Requery()) ShowMessageId(32851);
    SortByColumn(std::max(0, s_lastSortColumn < GetNumberCols() ? s_lastSortColumn : 0), s_lastSortDirection);
    GotoRow(0);
  }
}

bool CLibraryGrid::OpenFilterDialog(int col) {
  CFilterDlg dlg(this);
  for (int c = 0; c < GetNumberCols() - 2; ++c) {
    dlg.m_fields.push_back(GetTopHeading(c));
    dlg.m_textFields.push_back(GetColumnCode(c) == kCodePlain);
  }
  dlg.m_filters = &m_filters;
  dlg.m_firstField = col;
  return dlg.exec() == QDialog::Accepted;
}

void CLibraryGrid::OnDoubleClickCell(int col, long row) {
  GotoRow(row);
  if (auto* frame = GetMainFrameServices()) {
    frame->SetListSelection(GetRowID(row));
    frame->RunDetailedViewCommand();
  }
}

namespace {

std::map<int, CLibraryGrid::RecordsetMaker>& RecordsetMakers() {
  static std::map<int, CLibraryGrid::RecordsetMaker> makers;
  return makers;
}

template <class T>
std::unique_ptr<CF5DaoRecordset> Make(fenrik::dao::DaoDatabase* db) {
  return std::make_unique<T>(db);
}

}  // namespace

void CLibraryGrid::SetRecordsetMaker(int tableCode, RecordsetMaker maker) {
  RecordsetMakers()[tableCode] = std::move(maker);
}

std::unique_ptr<CF5DaoRecordset> CLibraryGrid::CreateRecordset(int tableCode, fenrik::dao::DaoDatabase* db,
                                                               bool open) {
  std::unique_ptr<CF5DaoRecordset> rs;
  switch (tableCode) {
    case 2: rs = Make<CGlassRS>(db); break;
    case 3: rs = Make<CGapRS>(db); break;
    case 5: rs = Make<CEnvCondRS>(db); break;
    case 6: rs = Make<CFrameRS>(db); break;
    case 7: rs = Make<CDividerRS>(db); break;
    case 9: rs = std::make_unique<CP5GlazingProperties>(db, false); break;
    case 15: rs = Make<CGapListRS>(db); break;
    case 16: rs = Make<CFrameListRS>(db); break;
    case 17: rs = Make<CDividerListRS>(db); break;
    case 20: rs = Make<CGapMixRS>(db); break;
    case 21: rs = Make<CConditionsRS>(db); break;
    case 26: rs = Make<CGapPillarRS>(db); break;
    case 27: rs = Make<CDeflectionInputRS>(db); break;
    case 28: rs = Make<CGlzSysDeflectionResultsRS>(db); break;
    case 29: rs = Make<CDeflectionInputPressureTempRS>(db); break;
    case 30: rs = Make<CDeflectionInputMeasuredDeflectionRS>(db); break;
    case 31: rs = Make<CGlassListDeflectionResultsRS>(db); break;
    case 32: rs = Make<CDeflectionLayerResultsRS>(db); break;
    case 33: rs = Make<CDeflectionGapResultsRS>(db); break;
    case 1: case 4: case 10: case 11: case 13: case 14: case 18: case 22: case 23: case 24: case 25: case 34: {
      const auto it = RecordsetMakers().find(tableCode);
      if (it != RecordsetMakers().end() && it->second) rs = it->second(db);
      break;
    }
    default: break;
  }
  if (rs && open) rs->Open();
  return rs;
}
