#pragma once
// The report viewer: shows a finished report file (RTF or text, as this program writes them)
// read-only in the report font, prints it, and tells its caller whether the user asked to save
// it (Save) or not (Close).
#include <QDialog>
#include <QString>
#include <memory>

class QPrinter;
class QTextDocument;
class QTextEdit;

class CRTFDisplay : public QDialog {
  Q_OBJECT
 public:
  explicit CRTFDisplay(QWidget* parent = nullptr);
  QString fileName;
  // What is reported (the record's library, ID and name): the title of a print and the name
  // offered for a PDF file. Empty: the report file's own name.
  QString documentName;
  bool saveRequested = false;
  // Loads fileName ("test.rtf" when empty); false when it cannot be read.
  bool Load();
  int exec() override;
  QTextEdit* view() const { return m_view; }
  // The printer as Print offers it: the document's name, and a PDF file named after it in the
  // home folder.
  void PreparePrinter(QPrinter& printer) const;
  // Prints to the printer chosen; says so when nothing could be printed, and returns false then.
  bool PrintTo(QPrinter& printer);
  // The report laid out on the printer's pages, its type small enough for the longest line.
  std::unique_ptr<QTextDocument> PrintDocument(QPrinter& printer) const;
  // The file name a PDF of the document takes (without a folder).
  QString PdfFileName() const;

 private:
  void OnPrint();
  QTextEdit* m_view;
};
