/*
 * Shows a fixed explanatory drawing in a dialog with an OK button. The drawing is a widget painted
 * from constant pixel positions, so it does not reflect the blind being edited, and moving a slat
 * means moving its dimension lines too.
 */
#include "shading/ui/VenetianBlindGeometryHelp.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Two curved slats, one tilted, with width, spacing, tilt and rise marked.
class GeometryDrawing : public QWidget {
 public:
  explicit GeometryDrawing(QWidget* parent) : QWidget(parent) { setFixedSize(470, 260); }

 protected:
  // Both slats come from one lambda that draws around its own origin. Its save and restore keep
  // the shift and rotation from reaching the labels, which use widget coordinates.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const auto slat = [&p](QPointF centre, double angle) {
      p.save();
      p.translate(centre);
      p.rotate(angle);
      QPainterPath path;
      path.moveTo(-70, 0);
      // The curve passes halfway to its control point, so -30 puts the crown 15 above the chord.
      // The rise line from y 70 to 55 relies on this.
      path.quadTo(0, -30, 70, 0);
      p.setPen(QPen(Qt::black, 3));
      p.drawPath(path);
      p.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
      p.drawLine(QPointF(-70, 0), QPointF(70, 0));
      p.restore();
    };
    slat(QPointF(130, 70), 0);
    slat(QPointF(130, 190), 30);
    QFont f = p.font();
    f.setPointSizeF(f.pointSizeF() * 1.05);
    p.setFont(f);
    p.setPen(QPen(Qt::blue, 1));
    // Width along the chord of the upper slat.
    p.drawLine(QPointF(60, 95), QPointF(200, 95));
    p.drawText(QPointF(105, 112), tr("Slat width"));
    // Rise: chord to crown.
    p.drawLine(QPointF(130, 70), QPointF(130, 55));
    p.drawText(QPointF(140, 50), tr("Rise"));
    // Spacing between the chord centres.
    p.drawLine(QPointF(235, 70), QPointF(235, 190));
    p.drawText(QPointF(242, 135), tr("Spacing"));
    // Tilt of the lower slat from the horizontal.
    p.setPen(QPen(Qt::darkGreen, 1, Qt::DashLine));
    p.drawLine(QPointF(130, 190), QPointF(215, 190));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
    // Starting at -30 and spanning 30 covers the angle between the lower slat, turned 30 degrees
    // clockwise, and the horizontal.
    p.drawArc(QRectF(80, 140, 100, 100), -30 * 16, 30 * 16);
    p.drawText(QPointF(185, 215), tr("Tilt"));
    p.setPen(Qt::black);
    p.drawText(QRectF(310, 20, 150, 220), Qt::TextWordWrap,
               tr("Tilt 0\u00b0: slats horizontal, fully open. \u00b190\u00b0: closed.\n\n"
                  "Rise: height of the slat's arc above its chord (0 for flat slats)."));
  }
};

}  // namespace

CVenetianBlindGeometryHelp::CVenetianBlindGeometryHelp(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Venetian blind geometry"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new GeometryDrawing(this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
