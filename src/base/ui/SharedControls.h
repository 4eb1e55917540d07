#pragma once
// Small controls shared by several editors: an edit whose text can be set without telling
// the owner, a combo box of library records by ID, a spin button that greys the arrow at each
// end of its range, and a tab bar with coloured tab texts.
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QTabBar>
#include <QWidget>
#include <cstdint>
#include <string>

class QToolButton;

// textChanged reaches the owner only while notify is 1; SetWindowTextNoNotify sets a new text
// with notify 0.
class CEditSetTextWithoutNotify : public QLineEdit {
  Q_OBJECT
 public:
  explicit CEditSetTextWithoutNotify(QWidget* parent = nullptr);
  void SetWindowTextNoNotify(const QString& text);
  int m_notify = 1;

 signals:
  // The change notification the owner listens to.
  void changed(const QString& text);
};

class CIDComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit CIDComboBox(QWidget* parent = nullptr);
  // One item per record from the recordset's current record on: the name, or "%ld %s" of ID
  // and name; a closed recordset is opened and closed again. The selected position is kept.
  // Any recordset with the base recordset's GetID and GetName (CF5DaoRecordset).
  template <class Recordset>
  void Fill(Recordset* rs, bool nameOnly) {
    const int selected = currentIndex();
    clear();
    const bool opened = !rs->IsOpen();
    if (opened) rs->Open();
    for (; !rs->IsEOF(); rs->MoveNext()) {
      const std::int32_t id = rs->GetID();
      const std::string name = rs->GetName();
      addItem(QString::fromStdString(nameOnly ? name : std::to_string(id) + " " + name), id);
    }
    if (opened) rs->Close();
    setCurrentIndex(selected < count() ? selected : -1);
  }
  // The selected item's ID, -1 when nothing is selected.
  std::int32_t GetSelectedID() const;
  // Selects the first item with the ID, or clears the selection.
  void SelectID(std::int32_t id);
};

// A spin button beside a buddy edit. Arrow states: 0 both usable, 1 the arrow toward the
// maximum greyed, 2 the arrow toward the minimum greyed, 3 both (an empty range).
class CVRSpinButtonCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit CVRSpinButtonCtrl(QWidget* parent = nullptr);
  ~CVRSpinButtonCtrl() override;
  void SetRange32(int minimum, int maximum);
  void SetPos32(int position);
  int GetPos32() const { return m_position; }
  void SetBuddy(QLineEdit* buddy);
  // Turns the range-end behaviour on or off; the previous value.
  bool SetActive(bool active);
  bool IsActive() const { return m_active; }
  int ArrowState() const { return m_arrowState; }
  bool RangeReversed() const { return m_rangeReversed; }
  // An arrow (delta +1 up, -1 down) or a typed value (delta 0 with the typed position).
  void DeltaPos(int delta, int typedPosition = 0);
  bool m_wrap = false;

 signals:
  void positionChanged(int position, int delta);

 private:
  void Initialise();
  void UpdateButtons();
  QLineEdit* m_buddy = nullptr;
  QToolButton* m_up;
  QToolButton* m_down;
  bool m_active = true;
  bool m_rangeReversed = false;
  bool m_userChanged = false;
  int m_position = 0;
  int m_minimum = 0;
  int m_maximum = 100;
  int m_arrowState = 0;
};

class CTabCtrlEx : public QTabBar {
  Q_OBJECT
 public:
  explicit CTabCtrlEx(QWidget* parent = nullptr);
  void SetTextColors(const QColor& selected, const QColor& normal);
  void SetFontStyles(int selectedWeight, bool selectedItalic, bool selectedUnderline, int normalWeight,
                     bool normalItalic, bool normalUnderline);
  void SetFonts(const QFont& selected, const QFont& normal);
  QColor m_selectedTextColor{0, 0, 255};
  QColor m_normalTextColor{50, 50, 50};
  QFont m_selectedFont;
  QFont m_normalFont;
  bool m_fontsSet = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
