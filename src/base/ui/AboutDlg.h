#pragma once
// The About box: the program line, the versions of the calculation libraries built into the
// program, the shared libraries it loads, the build date and the database version this program
// writes and accepts.
#include <QDialog>
#include <string>

class QLabel;

// A build date in the compiler's form ("Dec 16 2026": English month, day, year) in the
// locale's date representation (strftime "%x"); a text of another form is returned unchanged.
std::string FormatBuildDate(const std::string& compilerDate);

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  // databaseVersion: the schema version this program writes and accepts.
  explicit CAboutDlg(int databaseVersion, QWidget* parent = nullptr);

  std::string m_programLine;  // the application title, set by the caller
  std::string m_kelvorLine;
  std::string m_plyvexLine;
  std::string m_fumoraLine;
  std::string m_dateLine;
  std::string m_databaseLine;

  // The label showing one of the lines (1283 program, 1284 KELVOR, 1285 Plyvex, 1286 FUMORA,
  // 1366 date, 1591 database).
  QLabel* Line(int controlId) const;
  // The line of the shared libraries loaded (Qt and SQLite, with their run-time versions).
  QLabel* SharedLibrariesLine() const { return m_sharedLibraries; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* m_labels[6];
  QLabel* m_sharedLibraries = nullptr;
};
