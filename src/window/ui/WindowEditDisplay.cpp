// The window editor's picture: the outline of the window face, the hit test of its components,
// the Tab walk through them and their tool tips.
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>
#include <cmath>

#include "base/Preferences.h"
#include "base/ui/UiUtilities.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "mainframe/LibraryTableInfo.h"
#include "base/DrawingColors.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/SelectorDlg.h"
#include "window/WindowLog.h"
#include "window/ui/WindowEdit.h"

namespace {

// The box the window outline is fitted into, in pixels before the screen scale is applied; the
// real size is these values times GetScreenScale().
constexpr int kBoxWidth = 230, kBoxHeight = 200;
constexpr int kShadowDx = 4, kShadowDy = -4;
const QColor kBackground(201, 201, 201);

// Stored colours are 0x00BBGGRR.
QColor FromStored(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The eight numbers are four corners stored as x, y pairs: p[0], p[1] is the first and p[6], p[7]
// the last. Qt closes the polygon itself, so the first corner is not repeated.
QPolygon PolygonOf(const int (&p)[8]) {
  QPolygon polygon;
  for (int k = 0; k < 4; ++k) polygon << QPoint(p[2 * k], p[2 * k + 1]);
  return polygon;
}

// The stored right and bottom lie one past the last pixel, while a QRect built from two points
// includes both. Left 10 and right 20 thus give pixels 10 to 19, a width of 10.
QRect RectOf(const WindowPicture::Rect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

}  // namespace

CWindowPictureView::CWindowPictureView(CWindowEdit* editor) : QWidget(editor), m_editor(editor) {
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
}

// The 40 extra pixels leave a margin of 20 on each side of a full box; at scale 1 the hint is 270
// by 240. GetWindowDialogGeometry centres the outline in this size, so the two must stay in step.
QSize CWindowPictureView::sizeHint() const {
  const double s = GetScreenScale();
  return QSize(static_cast<int>(kBoxWidth * s) + 40, static_cast<int>(kBoxHeight * s) + 40);
}

void CWindowPictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  m_editor->DrawOutline(painter);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    // A one pixel pen draws on the right and bottom edges just outside the rectangle's size, so it
    // is shrunk by one to keep the focus frame visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void CWindowPictureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Focus is taken on a press anywhere in the picture, because the keys below reach it only
    // while it has the focus.
    setFocus(Qt::MouseFocusReason);
    m_editor->SelectComponentAt(event->position().toPoint().x(), event->position().toPoint().y());
  }
}

void CWindowPictureView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    m_editor->OpenComponentAt(event->position().toPoint().x(), event->position().toPoint().y());
}

void CWindowPictureView::keyPressEvent(QKeyEvent* event) {
  const bool selected = m_editor->FeedbackType() != kCompNone;
  // A digit (on the keypad too) opens the record selector with the digit typed.
  if (selected && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9 &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // The character code is passed, not the digit's value: Key_0 gives 48, so a typed zero still
    // differs from the 0 that SelectComponentRecord reads as no key.
    m_editor->SelectComponentRecord('0' + (event->key() - Qt::Key_0));
    return;
  }
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (selected) {
        // Return and Enter walk like Tab, and Shift turns any of the three backwards.
        m_editor->MoveSelection(!(event->modifiers() & Qt::ShiftModifier));
        return;
      }
      break;
    case Qt::Key_Backtab:
      if (selected) {
        m_editor->MoveSelection(false);
        return;
      }
      break;
    case Qt::Key_Plus:
    case Qt::Key_Down:
      if (selected) {
        m_editor->StepComponentRecord(true);
        return;
      }
      break;
    case Qt::Key_Minus:
    case Qt::Key_Up:
      if (selected) {
        m_editor->StepComponentRecord(false);
        return;
      }
      break;
    default:
      break;
  }
  // Keys not used here, and all of them while nothing is selected, go to the base class, which
  // lets them pass on to the parent.
  QWidget::keyPressEvent(event);
}

bool CWindowPictureView::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = m_editor->ToolTipAt(help->pos().x(), help->pos().y());
    // An empty tip hides the one still shown from a component the mouse has left.
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }
  // Tab stays in the picture while a component is selected.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_editor->FeedbackType() != kCompNone) {
      // QWidget::event would try to move the focus with Tab before keyPressEvent saw it, so the
      // key is handed over directly. With nothing selected Tab keeps its usual meaning and the
      // user can leave the picture.
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

// ---- Editor side ----------------------------------------------------------------------------------

void CWindowEdit::GetWindowDialogGeometry() {
  LogEntry("Begin CWindowEdit::SetWindowGeometry");
  if (!IsPositioned() || !m_pictureView) return;
  const double s = GetScreenScale();
  const double W = m_set->m_Width, H = m_set->m_Height;
  double g = 1.0;
  // The smaller ratio wins, so both sides fit and the proportions are kept. A side that is not
  // positive gets 1e9 and drops out of the choice; if neither is positive the scale stays 1. At
  // screen scale 1, a width of 1000 and a height of 2000 give 0.23 and 0.1, so g is 0.1.
  if (W > 0 || H > 0) g = std::min(W > 0 ? kBoxWidth * s / W : 1e9, H > 0 ? kBoxHeight * s / H : 1e9);
  const QSize area = m_pictureView->sizeHint();
  // Centres the scaled window in the hinted size. For the 1000 by 2000 window that is 100 by 200
  // pixels in 270 by 240, so left is 85 and top is 20.
  const int left = static_cast<int>((area.width() - g * W) / 2), top = static_cast<int>((area.height() - g * H) / 2);
  m_pictureRect = QRect(left, top, static_cast<int>(g * W), static_cast<int>(g * H));
  float frames[8], dividers[2];
  // The arrays have a fixed length, so slots beyond the window's own frames, and below its lites,
  // are filled with zero rather than left unset.
  for (int i = 0; i < 8; ++i) frames[i] = i < m_nFrames ? m_frames[i].pfd : 0.0f;
  for (int l = 0; l < 2; ++l) dividers[l] = l < m_nLites ? m_dividers[l].pfd : 0.0f;
  LogEntry("Calling SetWindowGeometry from CWindowEdit::GetWindowDialogGeometry");
  // The box goes in unscaled with the screen scale s beside it, whereas left and top are already
  // scaled. Drawing and hit testing both read m_picture, so what is clicked matches what is seen.
  m_set->GetWindowGeometry(left, top, kBoxHeight, kBoxWidth, kShadowDx, kShadowDy, s, frames, dividers, m_picture);
  LogEntry("End CWindowEdit::GetWindowDialogGeometry");
}

// Paints from back to front: glass, second shadow, divider bars, first shadow, frames. Later
// shapes cover the edges of earlier ones, so the order of the loops matters.
void CWindowEdit::DrawOutline(QPainter& painter) {
  if (!IsPositioned()) return;
  const WindowPicture& p = m_picture;
  for (int l = 0; l < p.nLites && l < m_nLites; ++l) {
    const QRect r = RectOf(p.lites[l]);
    const QColor glass = FromStored(m_lites[l].color);
    painter.setPen(glass);
    painter.setBrush(glass);
    painter.drawRect(r);
    // Only glass needs m_bHighlight as well as the selection; frames and dividers show theirs by a
    // thicker outline alone.
    if (m_bHighlight && m_FeedbackType == kCompGlzSys && iFeedback == l) {
      painter.setBrush(QBrush(QColor(162, 162, 162), Qt::BDiagPattern));
      painter.setPen(Qt::NoPen);
      painter.fillRect(r, glass);
      painter.drawRect(r);
    }
  }
  // The two shadow bands in the user's drawing colours.
  const QColor shadowA = FromStored(static_cast<std::int32_t>(theDrawingColors.ShadowColor));
  const QColor shadowB = FromStored(static_cast<std::int32_t>(theDrawingColors.Shadow2Color));
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(shadowB);
  for (int s = 0; s < p.nFrames; ++s) painter.drawPolygon(PolygonOf(p.shadowsB[s]));
  for (const WindowPicture::Bar& bar : p.bars) {
    // A divider is selected by its lite, so every bar of that lite is thickened together.
    const bool selected = m_FeedbackType == kCompDivider && iFeedback == bar.lite;
    painter.setPen(QPen(Qt::black, selected ? 3 : 1));
    painter.setBrush(FromStored(m_dividers[bar.lite].color));
    painter.drawRect(RectOf(bar.rect));
  }
  // The last bar may have left the three pixel pen set, so it is put back before the shadows are
  // drawn.
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(shadowA);
  for (int s = 0; s < p.nFrames; ++s) painter.drawPolygon(PolygonOf(p.shadowsA[s]));
  for (int s = 0; s < p.nFrames && s < m_nFrames; ++s) {
    const bool selected = m_FeedbackType == kCompFrame && iFeedback == s;
    painter.setPen(QPen(Qt::black, selected ? 3 : 1));
    painter.setBrush(FromStored(m_frames[s].color));
    painter.drawPolygon(PolygonOf(p.polygons[s]));
  }
}

// The first match wins, so bars are tried before the glass they lie on. The outline is written
// only on a hit; a miss returns kCompNone with index -1.
std::pair<int, int> CWindowEdit::HitTestComponent(int x, int y, QPolygon* outline) const {
  const QPoint point(x, y);
  for (const WindowPicture::Bar& bar : m_picture.bars) {
    // Thin bars get three more pixels on each side to be easier to hit: one covering pixels 100 to
    // 101 answers from 97 to 104. The outline handed back keeps the true size.
    const QRect grown = RectOf(bar.rect).adjusted(-3, -3, 3, 3);
    if (grown.contains(point)) {
      if (outline) *outline = QPolygon(RectOf(bar.rect));
      return {kCompDivider, bar.lite};
    }
  }
  for (int l = 0; l < m_picture.nLites; ++l) {
    if (RectOf(m_picture.lites[l]).contains(point)) {
      if (outline) *outline = QPolygon(RectOf(m_picture.lites[l]));
      return {kCompGlzSys, l};
    }
  }
  for (int s = 0; s < m_picture.nFrames; ++s) {
    const QPolygon polygon = PolygonOf(m_picture.polygons[s]);
    if (polygon.containsPoint(point, Qt::WindingFill)) {
      if (outline) *outline = polygon;
      return {kCompFrame, s};
    }
  }
  return {kCompNone, -1};
}

void CWindowEdit::SelectComponent(int type, int index) {
  // Compared before the members are overwritten; choosing the same component again skips the
  // refresh of the feedback values.
  const bool changed = type != m_FeedbackType || index != iFeedback;
  m_FeedbackType = type;
  iFeedback = type == kCompNone ? -1 : index;
  if (changed) {
    UpdateFeedbackData();
    ShowFeedbackValues();
  }
  // Repaints even without a change, since the caller may have switched m_bHighlight.
  if (m_pictureView) m_pictureView->update();
}

void CWindowEdit::SelectComponentAt(int x, int y) {
  const auto [type, index] = HitTestComponent(x, y);
  // Set before SelectComponent so that the repaint it asks for uses the new value. A click beside
  // every component clears the selection.
  m_bHighlight = type != kCompNone;
  SelectComponent(type, index);
}

// Walks a ring: frames, then the dividers of lites that have some, then the glazing, then frame 0
// again. With four frames, two lites and dividers only in lite 1, forward from frame 3 comes
// divider 1, lite 0, lite 1, frame 0. Backward visits the same stops in reverse.
void CWindowEdit::MoveSelection(bool forward) {
  if (m_FeedbackType == kCompNone) return;
  const auto hasDividers = [this](int l) { return m_dividers[l].nH != 0 || m_dividers[l].nV != 0; };
  int type = m_FeedbackType, i = iFeedback;
  if (forward) {
    if (type == kCompFrame) {
      if (i + 1 < m_nFrames) {
        ++i;
      } else {
        // Lite 0 is the fallback for a window without dividers; the loop replaces it with the
        // first lite that has them.
        type = kCompGlzSys;
        i = 0;
        for (int l = 0; l < m_nLites; ++l)
          if (hasDividers(l)) {
            type = kCompDivider;
            i = l;
            break;
          }
      }
    } else if (type == kCompDivider) {
      int next = -1;
      for (int l = i + 1; l < m_nLites; ++l)
        if (hasDividers(l)) {
          next = l;
          break;
        }
      if (next >= 0) i = next;
      else {
        type = kCompGlzSys;
        i = 0;
      }
    } else if (i + 1 < m_nLites) {
      ++i;
    } else {
      type = kCompFrame;
      i = 0;
    }
  } else {
    if (type == kCompFrame) {
      if (i > 0) --i;
      else {
        type = kCompGlzSys;
        i = m_nLites - 1;
      }
    } else if (type == kCompGlzSys) {
      if (i > 0) {
        --i;
      } else {
        type = kCompFrame;
        i = m_nFrames - 1;
        // Searches from the last lite down, so that going back enters the dividers where going
        // forward leaves them.
        for (int l = m_nLites - 1; l >= 0; --l)
          if (hasDividers(l)) {
            type = kCompDivider;
            i = l;
            break;
          }
      }
    } else {
      int previous = -1;
      for (int l = i - 1; l >= 0; --l)
        if (hasDividers(l)) {
          previous = l;
          break;
        }
      if (previous >= 0) i = previous;
      else {
        type = kCompFrame;
        i = m_nFrames - 1;
      }
    }
  }
  SelectComponent(type, i);
}

void CWindowEdit::StepComponentRecord(bool next) {
  if (m_FeedbackType == kCompNone || iFeedback < 0) return;
  std::int32_t current = 0, id = 0;
  if (m_FeedbackType == kCompFrame) {
    CFrameRS records;
    records.Open();
    current = m_frames[iFeedback].id;
    id = next ? records.GetNextID(current) : records.GetPreviousID(current);
  } else if (m_FeedbackType == kCompDivider) {
    CDividerRS records;
    records.Open();
    current = m_dividers[iFeedback].id;
    id = next ? records.GetNextID(current) : records.GetPreviousID(current);
  } else {
    CGlzSysRS records;
    records.Open();
    current = m_lites[iFeedback].id;
    id = next ? records.GetNextID(current) : records.GetPreviousID(current);
  }
  // An ID that is not positive, or the current one again, means there is nothing to step to, and
  // the window is left untouched.
  if (id > 0 && id != current) ApplyComponentChoice(id);
}

void CWindowEdit::OpenComponentAt(int x, int y) {
  const auto [type, index] = HitTestComponent(x, y);
  MainFrameServices* frame = GetMainFrameServices();
  // Must come before the lookups below, because a miss carries index -1. The component is found
  // from the mouse position, not from the selection.
  if (!frame || type == kCompNone) return;
  if (type == kCompFrame) frame->ShowDetailedView(kLibFrame, m_frames[index].id);
  else if (type == kCompDivider) frame->ShowDetailedView(kLibDivider, m_dividers[index].id);
  else frame->ShowDetailedView(kLibGlzSys, m_lites[index].id);
}

void CWindowEdit::SelectComponentRecord(int firstKey) {
  if (!IsPositioned() || m_FeedbackType == kCompNone || iFeedback < 0) return;
  const int type = m_FeedbackType == kCompFrame ? kLibFrame : m_FeedbackType == kCompDivider ? kLibDivider : kLibGlzSys;
  const std::int32_t current = m_FeedbackType == kCompFrame     ? m_frames[iFeedback].id
                               : m_FeedbackType == kCompDivider ? m_dividers[iFeedback].id
                                                                : m_lites[iFeedback].id;
  UpdateFeedbackData();
  ShowFeedbackValues();
  CSelectorDlg dialog(type, current, nullptr, this);
  if (!dialog.Initialise()) return;
  if (firstKey) {
    QLineEdit* find = dialog.FindBox();
    find->setText(QString(QChar(firstKey)));
    // Once shown, the next key typed goes after the digit (showing selects the text).
    QTimer::singleShot(0, find, [find] {
      find->setFocus();
      find->deselect();
      find->end(false);
    });
  }
  // Cancelling, or accepting without a positive ID, keeps the present record.
  if (dialog.exec() != QDialog::Accepted || dialog.m_chosenID <= 0) return;
  // The same record again changes nothing, and leaves the results as they are.
  if (dialog.m_chosenID != current) ApplyComponentChoice(dialog.m_chosenID);
}

QString CWindowEdit::ToolTipAt(int x, int y) const {
  const std::pair<int, int> hit = HitTestComponent(x, y);
  if (hit.first == kCompNone) return {};
  const int i = hit.second;
  const std::string& label = hit.first == kCompFrame     ? m_frames[i].label
                             : hit.first == kCompDivider ? m_dividers[i].label
                                                         : m_lites[i].label;
  // Long labels are cut to 255 bytes; an empty label gives an empty text, which the view treats
  // like a miss and shows no tip.
  return QString::fromStdString(label.substr(0, 255));
}
