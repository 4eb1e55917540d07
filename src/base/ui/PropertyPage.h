#pragma once
// CPropertyPage: one page of a property sheet. A page exchanges its controls with its members
// (DoDataExchange); UpdateData(true) reads and checks them and answers false when a value was
// refused, with the focus on its control.
#include <QString>
#include <QWidget>

#include "base/Units.h"
#include "base/ui/DataExchange.h"

class QAbstractButton;
class QComboBox;

class CPropertyPage : public QWidget {
  Q_OBJECT
 public:
  explicit CPropertyPage(const QString& caption, QWidget* parent = nullptr) : QWidget(parent), m_caption(caption) {}
  const QString& Caption() const { return m_caption; }

  virtual void DoDataExchange(CDataExchange*) {}
  // Builds nothing; loads the controls from the members.
  virtual void OnInitDialog() { UpdateData(false); }
  // Called when the sheet is closed with OK, after every page was read.
  virtual void OnApply() {}
  bool UpdateData(bool saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
      DoDataExchange(&dx);
      return true;
    } catch (const CUserException&) {
      return false;
    }
  }

 private:
  QString m_caption;
};

// Exchange of a check box (0 or 1), a combo box's selected position (-1 for none) and of a
// group of radio buttons (the position of the checked one, -1 for none).
void DDX_Check(CDataExchange* pDX, QAbstractButton* box, int& value);
void DDX_CBIndex(CDataExchange* pDX, QComboBox* combo, int& value);
void DDX_Radio(CDataExchange* pDX, std::initializer_list<QAbstractButton*> buttons, int& value);
