#pragma once
// The lighting results page of the glazing-system editor: the finished runs of the shown
// system with thumbnails of their standard and false-colour images. Choosing an image cell
// shows the run's image; Delete removes the selected runs (asking first).
#include <QWidget>
#include <cstdint>
#include <string>

class QTableWidget;
class QPushButton;

class CLumivexRunsPage : public QWidget {
  Q_OBJECT
 public:
  explicit CLumivexRunsPage(QWidget* parent = nullptr);
  ~CLumivexRunsPage() override;

  // Lists the finished runs of the system (the first 1000 with their images).
  void FillLumivexResults(std::int32_t glzSysID);
  // Shows the run of a grid row in the image viewer (column 10 standard, 11 false colour).
  void OnShowRun(int col, int row);
  // Deletes the selected runs; the answer of the delete dialog applies to all of them.
  void OnDeleteRuns();
  QTableWidget* Grid() const { return m_grid; }
  std::int32_t SystemID() const { return m_glzSysID; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTableWidget* m_grid;
  QPushButton* m_delete;
  std::int32_t m_glzSysID = 0;
};
