#pragma once
// The window editor's condensation-index detail dialog of a calculated window. (The SHGC and VT
// detail is the glazing-system editor's CSHGCDetailDlg, filled by CWindowEdit.)
#include <QDialog>
#include <string>
#include <vector>

class CF5Set;
class MyCug;
class QLabel;

// The display name of frame section s of a window layout.
std::string FramePositionName(int section, int layoutID);

class CCIDetailDlg : public QDialog {
  Q_OBJECT
 public:
  // The window holds the results of its condensation-index calculation; ids of the lites'
  // glazing systems and of the sections' frames label the rows.
  CCIDetailDlg(CF5Set* window, int frameCount, int liteCount, std::vector<long> liteIDs,
               std::vector<long> frameIDs, QWidget* parent = nullptr);
  MyCug* Grid() const { return m_grid; }
  std::string m_note;

 private:
  void OnInitDialog();
  CF5Set* m_window;
  int m_frameCount, m_liteCount;
  std::vector<long> m_liteIDs, m_frameIDs;
  MyCug* m_grid;
  QLabel* m_noteLabel;
};
