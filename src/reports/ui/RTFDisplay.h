#pragma once
// The report viewer: shows a finished report file (RTF or text, as this program writes them)
// read-only in the report font, prints it, and tells its caller whether the user asked to save
// it (Save) or not (Close).
#include <QDialog>
#include <QString>

class QTextEdit;

class CRTFDisplay : public QDialog {
  Q_OBJECT
 public:
  explicit CRTFDisplay(QWidget* parent = nullptr);
  QString fileName;
  bool saveRequested = false;
  // Loads fileName ("test.rtf" when empty); false when it cannot be read.
  bool Load();
  int exec() override;
  QTextEdit* view() const { return m_view; }

 private:
  void OnPrint();
  QTextEdit* m_view;
};
