#pragma once
// CLibraryList: the list view of one library: its grid and the commands that work on many
// records at once: New, Copy, Delete, Find, the detailed view, Print and, in the Glass
// library, the "NFRC only" filter.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mainframe/ui/LibraryGrid.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPushButton;

// A frame or divider made from its library's template has no U-factor yet (the template's 0
// would be calculated as a frame that loses no heat): its Uval is set Null, for the user to
// enter. Other libraries' records are left as copied.
void ClearTemplateUValue(int libraryType, std::int32_t id);

class QPrinter;

class CLibraryList : public QWidget {
  Q_OBJECT
 public:
  explicit CLibraryList(int libraryType, QWidget* parent = nullptr);

  void OnInitialUpdate();
  // A negative type keeps the view's own; selectID -1: the grid's choice.
  void ShowLibrary(int libraryType, std::int32_t selectID);
  void OnActivateView(bool activate);
  // Bit 1 of the hint reloads the rows; the headings always follow the unit system.
  void OnUpdate(int hint);
  void UpdateControls();

  void OnDetailedView();
  void OnNewRecord();
  void OnCopyRecords();
  void OnDeleteRecords();
  void OnNfrcOnly();
  // The Report button: the registered report command on the selected or all records.
  void OnReport();
  bool RefusedOnReadOnly(const std::string& what) const;
  // Writes the selected or all records to another library database (with what they refer to)
  // or to a CSV file; brings records of another library database into this one.
  void OnExport();
  // Calculates the selected or all glazing systems or windows, with progress and Cancel.
  void OnCalc();
  void OnImport();
  void OnPrintList();
  // The printer as Print offers it: named after the library file and the list, with a PDF file
  // of that name in the home folder ("fenrik-example - Glazing System list.pdf").
  void PreparePrintList(QPrinter& printer) const;
  // Prints every row and every shown column of the list (scaled down to the page, the columns
  // that still do not fit on further pages), each page headed by the library, the database,
  // the date and the page number. Returns the number of pages.
  int PrintList(QPagedPaintDevice* device);
  // The columns of each page across (the ID column begins each) and the scale they print at.
  std::vector<std::vector<int>> PrintColumnBands(int pageWidth, double* scale) const;
  QString PrintPageHeading(int page, int pages) const;
  // A column's printed width: the grid's, widened to its longest text.
  int PrintColumnWidth(int col) const;
  void OnFindTextChanged();
  void OnAdvancedFind();
  void OnRowCount(long count);

  // Import's KALDE format of the Frame and Divider lists: model files chosen in a file dialog.
  void ImportKaldeFiles();
  // The chooser of those files (several at once; none when cancelled). Tests answer in its
  // place.
  static std::function<std::vector<std::string>(QWidget* parent)> s_chooseKaldeFiles;
  // The new-record ID question (-1: cancelled or refused); overwrite and autoIncrement in and out.
  // With replaceThis, overwrite stays what replaces every record unasked (the ticked box, Yes to
  // All) and *replaceThis says whether the record of the returned ID is to be replaced (also
  // after a plain Yes, which answers for that record only); without it a Yes sets overwrite.
  std::int32_t AskNewID(int libraryType, std::int32_t proposedID, bool showDialog, const std::string& prompt,
                        bool& overwrite, bool& autoIncrement, bool showAutoIncrement, bool* replaceThis = nullptr);
  // Copies grid row (negative: the template record) to newID; the ID used, -1 when nothing
  // was copied. why, when given, takes the reason in place of a message.
  std::int32_t DuplicateLibraryRecord(long row, std::int32_t newID, bool overwrite, std::string* why = nullptr);

  // Stretches the grid: its top-left corner stays, its right and bottom edges sit 5 pixels
  // inside the view (the view's layout places it; this applies the placement now).
  void ResizeGrid();
  // A new size of the view: the widget's own handling, then ResizeGrid.
  void OnSize(QResizeEvent* event);

  int GetLibraryType() const { return m_type; }
  CLibraryGrid* Grid() const { return m_grid; }
  QLabel* TitleText() const { return m_title; }
  QLabel* CountText() const { return m_count; }
  // What the last export or import of this list copied ("Exported 2 of 3 ... records to ...").
  QLabel* TrafficText() const { return m_traffic; }
  QLineEdit* FindBox() const { return m_find; }
  QComboBox* FindColumn() const { return m_findColumn; }
  QCheckBox* NfrcOnly() const { return m_nfrc; }
  QPushButton* CalcButton() const { return m_calc; }
  QPushButton* CopyButton() const { return m_copy; }
  QPushButton* DeleteButton() const { return m_delete; }
  QPushButton* DetailedButton() const { return m_detailed; }

  bool avoidDuplicates = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override { OnSize(event); }
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void OnChar(QKeyEvent* event);
  // The ID New and Copy propose: the largest in the list + 1 (for glass and shade materials
  // the first from there that neither table holds).
  std::int32_t ProposedNewID() const;
  void Reload(std::int32_t selectID);
  // Shows and logs how many of the records asked for an export or import copied.
  void ReportTraffic(bool exported, int copied, std::size_t asked, const std::string& path);
  int m_type;
  CLibraryGrid* m_grid;
  QLabel* m_title;
  QLabel* m_count;
  QLabel* m_traffic;
  QLineEdit* m_find;
  QComboBox* m_findColumn;
  QPushButton* m_detailed;
  QPushButton* m_calc;
  QPushButton* m_new;
  QPushButton* m_copy;
  QPushButton* m_delete;
  QPushButton* m_advanced;
  QPushButton* m_import;
  QPushButton* m_export;
  QPushButton* m_report;
  QPushButton* m_print;
  QPushButton* m_korv;
  QCheckBox* m_nfrc;
  bool m_initialised = false;
};
