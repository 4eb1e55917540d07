#pragma once
// The window editor's detail dialogs: the condensation-index details of a calculated window
// and the frame and divider share of its SHGC and VT for four divider variants.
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

// One divider variant: SHGC0 (frames and dividers per unit window area), SHGC1 (the same plus
// the glass at an SHGC of 1), VT0 and VT1 (the glazed fraction), the divider dimension in mm.
struct SHGCVariant {
  double shgc0 = 0, shgc1 = 0, vt0 = 0, vt1 = 0, dividerWidth = 0;
};

class CSHGCDetailDlg : public QDialog {
  Q_OBJECT
 public:
  CSHGCDetailDlg(const SHGCVariant (&variants)[4], bool showFirst, QWidget* parent = nullptr);
  MyCug* Grid() const { return m_grid; }

 private:
  MyCug* m_grid;
};
