#pragma once
// CLibraryGrid: the read-only grid of one library over its list query: the record ID in column
// 0, field names over unit labels, numbers in the unit system in use, "?" in result columns of
// records without current results, sorting and filtering from a context menu, remembered column
// widths, and the row count reported to the owner.
#include <QKeyEvent>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mainframe/FilterArray.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/MyCug.h"
#include "platform/dao/DaoVariant.h"

namespace fenrik::dao {
class DaoDatabase;
}

class CF5DaoRecordset;
namespace fenrik::dao {
class DaoDatabase;
}

class CLibraryGrid : public MyCug {
  Q_OBJECT
 public:
  explicit CLibraryGrid(int libraryType, QWidget* parent = nullptr);
  ~CLibraryGrid() override;

  // Shows the constructed library (the wait cursor while it loads).
  void Initialize();
  // Shows another library and selects recordId (0 or less: the first row). A list that cannot
  // be read shows its message and throws the integer -1.
  void SetLibraryType(int type, std::int32_t recordId);
  int GetLibraryType() const { return m_type; }
  // Reads the rows again with the current filter; false when the list query failed.
  bool Requery();
  void SelectRecord(std::int32_t id);
  // 1 ascending, 2 descending, negative: the other direction when this column was sorted
  // ascending last, else ascending.
  void SortByColumn(int col, int direction);
  bool GridHasID(std::int32_t id) const;
  std::int32_t GetCurrentID() const;
  std::int32_t GetLargestGridID() const;
  // The first row whose text in col begins with pattern (any case; "*" any characters, "?"
  // any one character); -1 when none.
  long FindFirst(int col, const std::string& pattern) const;
  // Asks for a text and moves to the first row of the column that begins with it.
  void FindInColumn(int col);

  LibraryTableInfo GetTableInfo(int type) const;
  LibraryTableInfo GetCurrentTableInfo() const { return GetTableInfo(m_type); }
  void SetTableInfo(int type, const LibraryTableInfo& info);
  void SetKeptRecordID(std::int32_t id);
  void SetNoAppend(bool on) { m_noAppend = on; }
  virtual void SetRowCount(long count, bool redraw);
  // Unit labels and decimals of the unit system in use.
  void RefreshHeadings();

  CFilterArray& Filters() { return m_filters; }
  std::int32_t GetRowStatus(long row) const;
  bool GetSpecialText(int col, long row, std::string* text) const override;
  // A result that reads "?" says why: the failed calculation's message or the changed record.
  QString CellToolTip(int col, long row) const override;

  bool m_rememberWidths = false;     // column widths kept in the settings (list views)
  bool m_useImportDatabase = false;  // rows of the import's source database
  bool m_markProtected = false;      // protected rows drawn grey

  // The recordset factory of the library and child tables (the library codes 1 to 11 but 8,
  // and 13 to 34 for the child and detail tables): a new recordset of the table's class on db
  // (null: the main database), opened with its default query when open is set; null for any
  // other code. The classes of the component libraries are built in; those of the higher
  // subsystems (windows, glazing systems and their rows, shading layers and their devices)
  // come from makers registered at start-up.
  using RecordsetMaker = std::function<std::unique_ptr<CF5DaoRecordset>(fenrik::dao::DaoDatabase* db)>;
  static std::unique_ptr<CF5DaoRecordset> CreateRecordset(int tableCode, fenrik::dao::DaoDatabase* db, bool open);
  static void SetRecordsetMaker(int tableCode, RecordsetMaker maker);

  // The program-wide last sort (column -1: none yet).
  static int s_lastSortColumn;
  static int s_lastSortDirection;

 signals:
  // Keys the grid hands to its owner: typed characters, Enter and Escape.
  void keyForwarded(QKeyEvent* event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void OnDoubleClickCell(int col, long row) override;
  // The context menu's filter command for the column; true when the filter was applied.
  virtual bool OpenFilterDialog(int col);

 private:
  fenrik::dao::DaoDatabase* ListDatabase();
  // The width (at 96 dpi) that the column's headings and first rows need.
  int NeededWidth(int col) const;
  void FillRows(const std::vector<std::vector<fenrik::dao::DaoVariant>>& rows, const std::vector<std::string>& columns);

  int m_type;
  std::map<int, LibraryTableInfo> m_infos;
  CFilterArray m_filters;
  bool m_noAppend = true;
  int m_statusColumn = -1;
  std::vector<std::int32_t> m_status;
  std::unique_ptr<fenrik::dao::DaoDatabase> m_importDb;
  bool m_loading = false;
  bool m_firstShowing = false;
  // The sort last applied (column -1: none) and the library it was applied to.
  int m_sortType = -1;
  int m_sortColumn = -1;
  int m_sortDirection = 1;
};
