#pragma once
// The window results of each state of a chromogenic glazing: U-factor, SHGC, VT and CI per
// state, one row each, headed by the state's controlling property and its value. Shown for a
// window with exactly one glazing system that calculates electrochromic states.
#include <QDialog>
#include <string>
#include <vector>

class CF5Set;
class MyCug;

class CChromogencisWindowDetails : public QDialog {
  Q_OBJECT
 public:
  CChromogencisWindowDetails(CF5Set* window, QWidget* parent = nullptr);

  CF5Set* m_pWindow;
  MyCug* m_grid = nullptr;

  // Fills the grid (also called by the constructor).
  bool OnInitDialog();
  // The side heading of row r and whether it is the extra state's (drawn in blue).
  std::string SideHeading(int row) const;
  bool IsExtraStateRow(int row) const;

 private:
  std::vector<std::string> m_headings;
  int m_extraRow = -1;
};
