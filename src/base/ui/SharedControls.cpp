/*
 * Provides small Qt controls: a line edit that can be set silently, a combo box addressed by ID, a
 * pair of spin arrows and a tab bar with separate looks for the selected tab. In the spin control,
 * clicks and typed text both pass through DeltaPos, which limits the position, updates the arrows
 * and the buddy field and then emits positionChanged. Setting range or position from code goes
 * through Initialise instead and emits nothing.
 */
#include "base/ui/SharedControls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>


// ---- CEditSetTextWithoutNotify -------------------------------------------------------------

CEditSetTextWithoutNotify::CEditSetTextWithoutNotify(QWidget* parent) : QLineEdit(parent) {
  // Passes textChanged on as changed unless m_notify is 0. Listeners connected directly to
  // textChanged are still told of silent changes.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (m_notify) emit changed(t);
  });
}

void CEditSetTextWithoutNotify::SetWindowTextNoNotify(const QString& text) {
  if (text == this->text()) return;
  // setText emits textChanged before it returns, so clearing the flag around this one call is
  // enough.
  m_notify = 0;
  setText(text);
  m_notify = 1;
}

// ---- CIDComboBox ---------------------------------------------------------------------------

CIDComboBox::CIDComboBox(QWidget* parent) : QComboBox(parent) {}

std::int32_t CIDComboBox::GetSelectedID() const {
  // The ID is the item's user data, not its position; -1 stands for no selection.
  return currentIndex() < 0 ? -1 : currentData().toInt();
}

// findData answers -1 for an unknown ID, which clears the selection.
void CIDComboBox::SelectID(std::int32_t id) { setCurrentIndex(findData(id)); }

// ---- CVRSpinButtonCtrl ---------------------------------------------------------------------

CVRSpinButtonCtrl::CVRSpinButtonCtrl(QWidget* parent) : QWidget(parent) {
  m_up = new QToolButton(this);
  m_down = new QToolButton(this);
  m_up->setArrowType(Qt::UpArrow);
  m_down->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {m_up, m_down}) {
    // A held button repeats its clicked signal, so the position keeps moving.
    b->setAutoRepeat(true);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    b->setFixedWidth(16);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_up);
  layout->addWidget(m_down);
  // In a reversed range the up arrow lowers the number: after SetRange32(10, 0) it steps from 10
  // towards 0.
  connect(m_up, &QToolButton::clicked, this, [this] { DeltaPos(m_rangeReversed ? -1 : 1); });
  connect(m_down, &QToolButton::clicked, this, [this] { DeltaPos(m_rangeReversed ? 1 : -1); });
  Initialise();
}

CVRSpinButtonCtrl::~CVRSpinButtonCtrl() = default;

void CVRSpinButtonCtrl::SetRange32(int minimum, int maximum) {
  // The direction is remembered separately and the limits are stored in ascending order, which
  // std::clamp requires. The current position is then pulled into the new range.
  m_rangeReversed = minimum > maximum;
  m_minimum = std::min(minimum, maximum);
  m_maximum = std::max(minimum, maximum);
  m_position = std::clamp(m_position, m_minimum, m_maximum);
  Initialise();
}

void CVRSpinButtonCtrl::SetPos32(int position) {
  m_position = std::clamp(position, m_minimum, m_maximum);
  Initialise();
}

void CVRSpinButtonCtrl::SetBuddy(QLineEdit* buddy) {
  // Drops the link to the former buddy, whose typing would otherwise still move this control.
  // Passing null only detaches.
  if (m_buddy) disconnect(m_buddy, nullptr, this, nullptr);
  m_buddy = buddy;
  if (m_buddy) {
    // A typed value moves the state as an arrow would.
    connect(m_buddy, &QLineEdit::textEdited, this, [this](const QString& text) {
      QString digits = text;
      // Character 160 is the no-break space, which can group digits; toInt would reject it inside
      // a number. Text that is still no number is ignored.
      digits.remove(QChar(160));
      bool ok = false;
      const int v = digits.trimmed().toInt(&ok);
      if (ok) DeltaPos(0, v);
    });
  }
  Initialise();
}

// Switches the greying of the arrows at the ends of the range and returns the former setting. With
// m_wrap set, Initialise turns it off again.
bool CVRSpinButtonCtrl::SetActive(bool active) {
  const bool previous = m_active;
  m_active = active;
  Initialise();
  return previous;
}

// Derives m_arrowState from the position: 0 leaves both arrows enabled, 1 greys the one towards
// the maximum, 2 the one towards the minimum, 3 both. Equal limits are tested first, since the
// position is then at both ends. Wrapping excludes greying because an end is no stop there.
void CVRSpinButtonCtrl::Initialise() {
  if (m_wrap) m_active = false;
  if (!m_active) {
    m_arrowState = 0;
  } else if (m_minimum == m_maximum) {
    m_arrowState = 3;
  } else {
    m_arrowState = m_position == m_minimum ? 2 : m_position == m_maximum ? 1 : 0;
  }
  UpdateButtons();
}

// A delta of 0 means that typedPosition is the new position; any other delta is a step from the
// current one.
void CVRSpinButtonCtrl::DeltaPos(int delta, int typedPosition) {
  int next = delta == 0 ? typedPosition : m_position + delta;
  if (!m_active) {
    // In the range 1 to 5 a step up from 5 gives 6 and wraps to 1, and a step down from 1 gives 0
    // and wraps to 5. Without wrapping, the clamp below holds the position at the end.
    if (m_wrap && next > m_maximum) next = m_minimum;
    if (m_wrap && next < m_minimum) next = m_maximum;
  }
  next = std::clamp(next, m_minimum, m_maximum);
  if (next == m_position && delta != 0) return;  // refused: the control does not move
  if (delta != 0) m_userChanged = true;
  m_position = next;
  if (m_active) {
    if (m_position == m_maximum) {
      m_arrowState = m_minimum == m_maximum ? 3 : 1;
      m_userChanged = false;
    } else if (m_position == m_minimum) {
      m_arrowState = 2;
      m_userChanged = false;
    } else {
      m_arrowState = 0;
    }
  }
  // Typed text is not written back, so the field is not rewritten under the user's cursor. For a
  // step, setText does not emit textEdited and so does not lead back here.
  if (m_buddy && delta != 0) m_buddy->setText(QString::number(m_position));
  UpdateButtons();
  emit positionChanged(m_position, delta);
}

void CVRSpinButtonCtrl::UpdateButtons() {
  const bool towardMaxGrey = m_arrowState == 1 || m_arrowState == 3;
  const bool towardMinGrey = m_arrowState == 2 || m_arrowState == 3;
  // The state speaks of minimum and maximum, not up and down, so a reversed range swaps the
  // buttons.
  QToolButton* towardMax = m_rangeReversed ? m_down : m_up;
  QToolButton* towardMin = m_rangeReversed ? m_up : m_down;
  towardMax->setEnabled(!towardMaxGrey);
  towardMin->setEnabled(!towardMinGrey);
}

// ---- CTabCtrlEx ------------------------------------------------------------------------------

CTabCtrlEx::CTabCtrlEx(QWidget* parent) : QTabBar(parent) {}

void CTabCtrlEx::SetTextColors(const QColor& selected, const QColor& normal) {
  m_selectedTextColor = selected;
  m_normalTextColor = normal;
  update();
}

void CTabCtrlEx::SetFontStyles(int selectedWeight, bool selectedItalic, bool selectedUnderline, int normalWeight,
                               bool normalItalic, bool normalUnderline) {
  QFont base = font();
  m_selectedFont = base;
  m_selectedFont.setWeight(static_cast<QFont::Weight>(selectedWeight));
  m_selectedFont.setItalic(selectedItalic);
  m_selectedFont.setUnderline(selectedUnderline);
  m_normalFont = base;
  m_normalFont.setWeight(static_cast<QFont::Weight>(normalWeight));
  m_normalFont.setItalic(normalItalic);
  m_normalFont.setUnderline(normalUnderline);
  m_fontsSet = true;
  // The bar's own font determines the tab sizes, so the heavier of the two is set to leave room
  // for either; at equal weight the normal font is taken.
  setFont(normalWeight < selectedWeight ? m_selectedFont : m_normalFont);
  update();
}

void CTabCtrlEx::SetFonts(const QFont& selected, const QFont& normal) {
  m_selectedFont = selected;
  m_normalFont = normal;
  m_fontsSet = true;
  // As above, but the larger point size decides.
  setFont(normal.pointSizeF() < selected.pointSizeF() ? m_selectedFont : m_normalFont);
  update();
}

void CTabCtrlEx::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  for (int i = 0; i < count(); ++i) {
    QStyleOptionTab opt;
    initStyleOption(&opt, i);
    const QString text = opt.text.left(63);
    opt.text.clear();
    // The style draws only the shape of the tab; icon and text follow below with this class's own
    // fonts, colours and alignment.
    painter.drawControl(QStyle::CE_TabBarTabShape, opt);
    QRect r = tabRect(i);
    if (!tabIcon(i).isNull()) {
      const int indent = fontMetrics().horizontalAdvance(' ');
      const QSize is = iconSize();
      tabIcon(i).paint(&painter, r.left() + indent, r.center().y() - is.height() / 2, is.width(), is.height());
      // The text gets the space right of the icon: with the tab at 10, an indent of 4 and an icon
      // 16 wide, it starts at 30.
      r.setLeft(r.left() + indent + is.width());
    }
    const bool selected = i == currentIndex();
    if (m_fontsSet) painter.setFont(selected ? m_selectedFont : m_normalFont);
    painter.setPen(selected ? m_selectedTextColor : m_normalTextColor);
    // The selected text is centred vertically, the others sit at the bottom edge.
    painter.drawText(r, selected ? (Qt::AlignCenter | Qt::TextSingleLine)
                                 : (Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine),
                     text);
  }
}
