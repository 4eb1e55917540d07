#pragma once
// CDividerConfig: the "Divider Configuration" dialog of the window editor. It sets the numbers
// of horizontal and vertical dividers (-1 automatic, 0 none, n) of one vision area or of all.
#include <QDialog>

class QComboBox;

class CDividerConfig : public QDialog {
  Q_OBJECT
 public:
  CDividerConfig(int visionAreas, QWidget* parent = nullptr);

  int m_nVisionAreas;
  int m_iVisionArea = -1;  // -1: all vision areas
  int m_iHorizontal = -1;
  int m_iVertical = -1;

  // Fills the lists from the members (called when the dialog is shown).
  void OnInitDialog();
  QComboBox* HorizontalList() const { return m_horizontal; }
  QComboBox* VerticalList() const { return m_vertical; }
  QComboBox* VisionAreaList() const { return m_visionArea; }

  // List position of a count and the count of a list position.
  static int PositionOfCount(int count);
  static int CountOfPosition(int position);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QComboBox* m_horizontal;
  QComboBox* m_vertical;
  QComboBox* m_visionArea;
};
