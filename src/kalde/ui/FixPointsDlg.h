#pragma once
// The question the coincident-point check of a KALDE model asks once per run, before it moves
// points that lie within the matching tolerance of points of polygons checked before: move
// them together, or keep them and highlight them in red; Cancel stops the check.
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QRadioButton;

class CFixPointsDlg : public QDialog {
  Q_OBJECT
 public:
  enum { kMoveTogether = 363, kKeepAndHighlight = 364, kDoNotAskAgain = 380 };

  explicit CFixPointsDlg(QWidget* parent = nullptr);
  // The radio group starting at control 363: 0 move together, 1 keep and highlight, -1 none.
  int choice = -1;
  // The check box 380: do not ask again in this session.
  int confirm = 0;

  // Loads the members into the controls, runs the dialog and, on OK, stores them back.
  int exec() override;

  QRadioButton* MoveButton() const { return move_; }
  QRadioButton* KeepButton() const { return keep_; }
  QCheckBox* ConfirmBox() const { return confirmBox_; }
  QDialogButtonBox* Buttons() const { return buttons_; }

 private:
  void ExchangeData(bool save);

  QRadioButton* move_;
  QRadioButton* keep_;
  QCheckBox* confirmBox_;
  QDialogButtonBox* buttons_;
};

// The check's answer through the dialog, with "keep and highlight" preset: 1 move the points
// together, 0 keep and mark them, -1 stop (Cancel). With "Don't ask me again" ticked, an OK
// answer is kept as the one later runs take without asking.
int AskFixPoints(QWidget* parent = nullptr);

// Lets the KALDE model code ask its questions through these dialogs.
void RegisterKaldeDialogs();
