#pragma once
// AnnualOpticalGraphsDlg: a contour chart of one optical quantity of a glazing system over the
// hours of the day and the months of the year when the direct sun strikes the window, for a
// latitude, an orientation and a tilt; hover tips give each cell's value; the chart can be
// saved as an image.
#include <QDialog>
#include <memory>
#include <string>

#include "glzsys_editor/AnnualOpticalData.h"

class QComboBox;
class QCustomPlot;
class QLineEdit;
class QPushButton;
class CDataExchange;

class AnnualOpticalGraphsDlg : public QDialog {
  Q_OBJECT
 public:
  AnnualOpticalGraphsDlg(const std::string& name, std::shared_ptr<const AngularData> data, const AngleBasis& basis,
                         double tilt, QWidget* parent = nullptr);
  ~AnnualOpticalGraphsDlg() override;

  void OnInitDialog();
  void DoDataExchange(CDataExchange* pDX);
  bool UpdateData(bool save);
  void DrawChart();
  // Writes the chart by the file's extension; "" or the reason it was not written.
  std::string SaveChart(const std::string& path);
  void OnSaveGraph();
  int exec() override;

  AnnualGraphData& Data() { return m_data; }
  QCustomPlot* Chart() const { return m_chart; }
  QComboBox* GraphTypes() const { return m_types; }
  QLineEdit* Latitude() const { return m_latitude; }
  QLineEdit* Orientation() const { return m_orientation; }
  QPushButton* OkButton() const { return m_ok; }
  // The hover tip of a point of the chart ("" outside the plot).
  QString TipAt(const QPoint& pos) const;
  QString SubtitleText() const;
  QString FooterText() const;
  int Redraws() const { return m_redraws; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnKillFocus(QLineEdit* edit);

  AnnualGraphData m_data;
  std::vector<std::vector<double>> m_grid;
  QComboBox* m_types;
  QLineEdit* m_latitude;
  QLineEdit* m_orientation;
  QLineEdit* m_tilt;
  QCustomPlot* m_chart;
  QPushButton* m_save;
  QPushButton* m_ok;
  bool m_guard = false;
  bool m_initialised = false;
  int m_redraws = 0;
  QString m_subtitle, m_footer;
};
