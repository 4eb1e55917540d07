#pragma once
// The dialog that asks for the ID of a new or copied record (1 to 999,999,999), with the
// optional "Auto increment ID for multiple records" and "Overwrite existing records" boxes.
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class CGetNewRecordID : public QDialog {
  Q_OBJECT
 public:
  void accept() override;
  explicit CGetNewRecordID(bool showAutoIncrement, QWidget* parent = nullptr);

  std::int32_t m_ID = 0;
  std::string m_label = "ID for new record:";
  std::string m_message;
  bool m_autoIncrement = false;
  bool m_overwrite = false;
  bool m_showAutoIncrement;
  bool m_showOverwrite = true;

  // The message as shown: lines of at most 35 characters.
  static std::string BreakMessage(const std::string& message);

  QLineEdit* IdEdit() const { return m_idEdit; }
  QCheckBox* OverwriteBox() const { return m_overwriteBox; }
  QCheckBox* AutoIncrementBox() const { return m_autoBox; }
  QPlainTextEdit* MessageBox() const { return m_messageEdit; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPlainTextEdit* m_messageEdit;
  QLineEdit* m_idEdit;
  QCheckBox* m_autoBox;
  QCheckBox* m_overwriteBox;
  class QLabel* m_labelText;
};
