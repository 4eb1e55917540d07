#pragma once
// CVenetianBlindGeometryHelp: the "Venetian blind geometry" dialog of the venetian page: a
// drawing of two slats naming width, spacing, tilt and rise, and an OK button.
#include <QDialog>

class CVenetianBlindGeometryHelp : public QDialog {
  Q_OBJECT
 public:
  explicit CVenetianBlindGeometryHelp(QWidget* parent = nullptr);
};
