/*
 * Shows the editor page of a cellular or pleated shade or a KALDE model: a drawn picture, a
 * read-only grid of geometry and materials, and notes beneath it. Load stores the layer type,
 * description and path, and Refresh rebuilds what is shown from those members, first picture and
 * tab text, then the grid. The grid object holds the title, label flags and separator row that
 * FillGrid sets, and its header and delegate read them back while painting. Row count must
 * therefore be set before the styles are reset and marked. Calculate turns the same stored path
 * and description into a request for the BSDF generator.
 */
#include "shading/ui/CellularShadeDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "base/SettingRanges.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/ui/UiUtilities.h"
#include "glzsys/CellularShadeServices.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/MyCug.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingLayerXml.h"
#include "shading/kalde/KaldeRuns.h"
#include "shading/ui/ShadingPageTexts.h"

using fenrik::shading::CellularShadeDescription;

namespace {

// One column for the material's name and four for its properties. The label flags, the spans and
// the headings array all depend on this count.
constexpr int kColumns = 5;
constexpr int kLength = 6;  // mm, shown in mm or inches
const QColor kBorderRed(255, 0, 0);

// Rounds to the nearest whole pixel, halves away from zero: at a screen scale of 1.25 a row of 30
// becomes 37.5 and so 38.
int Scaled(double pixels) { return static_cast<int>(std::lround(pixels * GetScreenScale())); }

QFont LabelFont() {
  QFont font(QStringLiteral("Courier New"));
  // The style hint lets Qt fall back to another fixed-width font where Courier New is not
  // installed.
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(Scaled(14));
  font.setWeight(static_cast<QFont::Weight>(800));
  return font;
}

}  // namespace

// The geometry and material grid: bold labels, the shade's name as one heading over every
// column, and the red borders of the heading, the separator and the last row.
class CellularShadeGrid : public MyCug {
 public:
  explicit CellularShadeGrid(QWidget* parent);

  void SetTitle(const QString& title) {
    m_title = title;
    // The header paints the title itself and no model change announces a new one, so without this
    // repaint the old name could stay on screen.
    horizontalHeader()->viewport()->update();
  }
  const QString& Title() const { return m_title; }
  // Sizes the flags from the current row count, so call it after the rows are set and before
  // SetLabel, which ignores rows beyond the table.
  void ResetStyles() {
    m_labels.assign(static_cast<std::size_t>(GetNumberRows()), std::vector<bool>(kColumns, false));
    m_separatorRow = -1;
  }
  // The row is checked but the column is not: col must lie in 0 to kColumns - 1.
  void SetLabel(int col, long row) {
    if (row >= 0 && row < static_cast<long>(m_labels.size())) m_labels[row][col] = true;
  }
  // Rows outside the table count as plain cells, so painting is possible while the flags do not
  // yet match the number of rows.
  bool IsLabel(int col, long row) const {
    return row >= 0 && row < static_cast<long>(m_labels.size()) && m_labels[row][col];
  }
  void SetSeparatorRow(long row) { m_separatorRow = row; }
  long SeparatorRow() const { return m_separatorRow; }
  // The size that shows every row and column.
  void SetWholeSize(const QSize& size) {
    m_whole = size;
    // Makes the surrounding layout ask for sizeHint again; otherwise it could keep the size of the
    // previous shade.
    updateGeometry();
  }
  // A default QSize is invalid, so the base class's hint applies until SetWholeSize has been
  // called.
  QSize sizeHint() const override { return m_whole.isValid() ? m_whole : MyCug::sizeHint(); }

 private:
  QSize m_whole;
  QString m_title;
  std::vector<std::vector<bool>> m_labels;
  // -1 matches no row, so no separator border is painted.
  long m_separatorRow = -1;
};

namespace {

// A red band of half the border pen's width (8) along one edge of a cell.
void DrawBorder(QPainter* painter, const QRect& rect, bool top) {
  // The minimum of 2 keeps the band visible at small scales: at 0.25, Scaled(4) would give 1.
  const int width = std::max(2, Scaled(4));
  // QRect::bottom() is the last row inside the rectangle, hence the + 1: a cell with top 0 and
  // height 30 has bottom 29, and a band of 4 starts at 26 and fills 26 to 29.
  painter->fillRect(top ? QRect(rect.left(), rect.top(), rect.width(), width)
                        : QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width),
                    kBorderRed);
}

class CellularGridDelegate : public MyCugDelegate {
 public:
  explicit CellularGridDelegate(CellularShadeGrid* grid) : MyCugDelegate(grid), m_grid(grid) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    if (m_grid->IsLabel(index.column(), index.row())) opt.font = LabelFont();
    // The cell is painted before the borders, since its background would otherwise cover them.
    MyCugDelegate::paint(painter, opt, index);
    if (index.row() == m_grid->GetNumberRows() - 1) DrawBorder(painter, option.rect, false);
    // The separator row is one cell spanning all columns, so painting at column 0 gives a band
    // across the whole grid. The last row has separate cells, and there each one adds its own
    // piece of the bottom border.
    if (index.row() == m_grid->SeparatorRow() && index.column() == 0) DrawBorder(painter, option.rect, true);
  }

 private:
  CellularShadeGrid* m_grid;
};

// One heading over all columns: the shade's name, with a red top border.
class CellularGridHeader : public QHeaderView {
 public:
  explicit CellularGridHeader(CellularShadeGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {
    // Fixed sections cannot be dragged, so the columns keep the widths FillGrid works out.
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedHeight(Scaled(30));
  }
  QSize sizeHint() const override { return {QHeaderView::sizeHint().width(), Scaled(30)}; }

 protected:
  // Replaces the painting of separate sections altogether, so the title comes from the grid and
  // not from header texts in the model.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(viewport());
    QStyleOptionHeader option;
    initStyleOption(&option);
    // Covers what is left of the columns after horizontal scrolling: with 500 pixels of columns
    // scrolled by 100, the heading is 400 wide and the title is centred in that part.
    option.rect = QRect(0, 0, std::max(length() - offset(), 0), height());
    option.section = 0;
    // Has the style draw a single section, without the joins it may give neighbouring ones.
    option.position = QStyleOptionHeader::OnlyOneSection;
    style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
    painter.setFont(LabelFont());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(option.rect, Qt::AlignCenter, m_grid->Title());
    DrawBorder(&painter, option.rect, true);
  }

 private:
  CellularShadeGrid* m_grid;
};

}  // namespace

CellularShadeGrid::CellularShadeGrid(QWidget* parent) : MyCug(parent) {
  setHorizontalHeader(new CellularGridHeader(this));
  setItemDelegate(new CellularGridDelegate(this));
  verticalHeader()->hide();
  // The hidden vertical header still governs row heights, so new rows start at the height FillGrid
  // later sets explicitly.
  verticalHeader()->setDefaultSectionSize(Scaled(30));
  m_readOnly = true;
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
}

// ---- Pictures ------------------------------------------------------------------------------

namespace {

// A cell of a cellular shade in cross-section: flat top and bottom walls where the cells are
// joined, the two side walls folded outward. width and height of the outline; scale < 1 gives
// a cell nested inside it, joined to the same top and bottom walls.
QPolygonF CellOutline(const QRectF& box, double scale) {
  // Only the width is scaled. In a box 100 wide, scale 1 puts the side folds 50 from the centre
  // and the ends of the flat walls 22.5; scale 0.55 gives 27.5 and 12.375. The last point repeats
  // the first to close the outline.
  const double cx = box.center().x(), half = box.width() / 2 * scale;
  const double flat = half * 0.45;
  return QPolygonF({QPointF(cx - flat, box.top()), QPointF(cx + flat, box.top()), QPointF(cx + half, box.center().y()),
                    QPointF(cx + flat, box.bottom()), QPointF(cx - flat, box.bottom()),
                    QPointF(cx - half, box.center().y()), QPointF(cx - flat, box.top())});
}

// nested lists the scales from the outermost cell inwards. The first is filled and drawn first,
// the others are bare outlines over it, so the order matters.
void DrawCells(QPainter& p, const QRectF& area, const std::vector<double>& nested) {
  constexpr int kCells = 3;
  const double h = area.height() / kCells;
  for (int i = 0; i < kCells; ++i) {
    const QRectF box(area.left(), area.top() + i * h, area.width(), h);
    for (std::size_t n = 0; n < nested.size(); ++n) {
      QPen pen(n == 0 ? QColor(60, 60, 60) : QColor(40, 90, 170), n == 0 ? 2.5 : 1.8);
      p.setPen(pen);
      p.setBrush(n == 0 ? QBrush(QColor(245, 240, 225)) : QBrush(Qt::NoBrush));
      p.drawPolygon(CellOutline(box, nested[n]));
    }
  }
}

}  // namespace

QPixmap CCellularShadeDlg::DrawPicture(int picture, const QSize& size) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel offset centres the one-pixel frame on the pixels, so antialiasing does not
  // smear it over two.
  p.setPen(QPen(QColor(160, 160, 160), 1));
  p.drawRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1));
  // Leaves a margin of 20% at the sides and 8% above and below: a picture of 180 by 220 gets an
  // area of 108 by 184.8 starting at (36, 17.6).
  const QRectF area = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(size.width() * 0.2, size.height() * 0.08,
                                                                   -size.width() * 0.2, -size.height() * 0.08);
  switch (picture) {
    case kPictureSingleCell: DrawCells(p, area, {1.0}); break;
    case kPictureCellInCell: DrawCells(p, area, {1.0, 0.55}); break;
    case kPictureCellInCellInCell: DrawCells(p, area, {1.0, 0.68, 0.36}); break;
    case kPicturePleated: {
      // A pleated fabric: a zigzag of folds from top to bottom.
      constexpr int kFolds = 6;
      QPainterPath path(QPointF(area.center().x() - area.width() * 0.25, area.top()));
      // The path starts left of centre; odd steps go to the right and even ones to the left. In an
      // area 184.8 high each of the six folds drops 30.8, and the last ends on the left at the
      // bottom.
      for (int i = 1; i <= kFolds; ++i)
        path.lineTo(area.center().x() + (i % 2 ? 0.25 : -0.25) * area.width(), area.top() + i * area.height() / kFolds);
      p.setPen(QPen(QColor(60, 60, 60), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
      break;
    }
    case kPictureOther: {
      // A shade modelled by its own cross-section: a closed outline of free segments.
      p.setPen(QPen(QColor(60, 60, 60), 2.0));
      p.setBrush(QColor(245, 240, 225));
      // Points are fractions of the area: the first, in an area of 108 by 184.8 at (36, 17.6),
      // lands at x = 36 + 0.35 * 108 = 73.8 and y = 17.6 + 0.05 * 184.8 = 26.84.
      const QPolygonF outline({QPointF(0.35, 0.05), QPointF(0.70, 0.12), QPointF(0.62, 0.35), QPointF(0.80, 0.55),
                               QPointF(0.58, 0.72), QPointF(0.66, 0.95), QPointF(0.30, 0.88), QPointF(0.40, 0.62),
                               QPointF(0.22, 0.45), QPointF(0.42, 0.28)});
      QPolygonF placed;
      for (const QPointF& q : outline)
        placed << QPointF(area.left() + q.x() * area.width(), area.top() + q.y() * area.height());
      p.drawPolygon(placed);
      p.setPen(QPen(QColor(40, 90, 170), 1.2, Qt::DashLine));
      // The dashed inner walls pick corners of the outline by index, so inserting or reordering
      // points above moves them.
      p.drawLine(placed[2], placed[8]);
      p.drawLine(placed[4], placed[7]);
      break;
    }
    default: break;  // an empty frame until the page is loaded
  }
  return pixmap;
}

// ---- Page ----------------------------------------------------------------------------------

CCellularShadeDlg::CCellularShadeDlg(QWidget* parent) : CPropertyPage(tr("Cellular Shade"), parent) {
  UseShadingPageTexts();
  setWindowTitle(tr("Cellular Shade"));
  auto* layout = new QGridLayout(this);
  auto* left = new QVBoxLayout;
  m_picture = new QLabel(this);
  SetControlId(m_picture, 1567);
  m_picture->setFixedSize(Scaled(180), Scaled(220));
  left->addWidget(m_picture);
  m_calculate = new QPushButton(tr("Calculate"), this);
  SetControlId(m_calculate, 1568);
  connect(m_calculate, &QPushButton::clicked, this, [this] { OnCalculate(); });
  left->addWidget(m_calculate, 0, Qt::AlignLeft);
  left->addStretch(1);
  layout->addLayout(left, 0, 0);

  m_gridBox = new QGroupBox(this);
  SetControlId(m_gridBox, 1583);
  auto* box = new QVBoxLayout(m_gridBox);
  m_grid = new CellularShadeGrid(m_gridBox);
  box->addWidget(m_grid);
  m_notes = new QLabel(m_gridBox);
  m_notes->setWordWrap(true);
  // Plain text keeps characters such as < in a message from being taken as markup.
  m_notes->setTextFormat(Qt::PlainText);
  box->addWidget(m_notes);
  box->addStretch(1);
  layout->addWidget(m_gridBox, 0, 1);
  layout->setColumnStretch(1, 1);
  // Must come last: it runs Refresh, which uses the picture, grid, box and notes created above.
  // The layer type is still -1 here, so the grid box stays hidden until a layer is loaded.
  OnInitDialog();
}

// The widgets are children of the page or of its group box, so Qt deletes them with it.
CCellularShadeDlg::~CCellularShadeDlg() = default;

// Defined here because the conversion to MyCug needs the full grid class, which the header only
// declares.
MyCug* CCellularShadeDlg::Grid() const { return m_grid; }

// isVisibleTo asks whether the notes would show if the page did, so the text is found while
// another tab is in front. It is empty when the group box is hidden, even if the label still holds
// an older text.
QString CCellularShadeDlg::NotesText() const { return m_notes->isVisibleTo(this) ? m_notes->text() : QString(); }

void CCellularShadeDlg::OnInitDialog() {
  // An empty grid never matches the size FillGrid needs, so the next fill sets up rows and columns
  // afresh.
  m_grid->SetNumberCols(0);
  m_grid->SetNumberRows(0);
  Refresh();
}

void CCellularShadeDlg::Load(int layerType, const CellularShadeDescription& description, const std::string& bsdfPath) {
  // The type goes first because SetShadeData refreshes at once and would otherwise lay out the
  // page for the previous type.
  SetLayerType(layerType);
  SetShadeData(description, bsdfPath);
}

void CCellularShadeDlg::SetShadeData(const CellularShadeDescription& description, const std::string& bsdfPath) {
  // The grid and Calculate read the materials through pointers later on, so the page keeps a deep
  // copy instead of relying on the caller's description.
  m_description = description.DeepCopy();
  m_strBSDFPath = bsdfPath;
  Refresh();
}

void CCellularShadeDlg::Refresh() {
  // The device type counts for BSDF XML layers alone; other layer types take the last branch
  // whatever the description holds.
  const int device = m_description.DeviceType;
  if (m_nLayerType == SHADETYPE_BSDF_XML) {
    if (device == fenrik::shading::kBsdfDevicePleatedShade) {
      m_nPicture = kPicturePleated;
      m_tabText = QStringLiteral("Pleated Shade");
    } else if (device == fenrik::shading::kBsdfDeviceCellularShade) {
      m_tabText = QStringLiteral("Cellular Shade");
      // Kinds other than 1 and 4 share the single-cell picture; the grid's title still receives
      // the exact kind.
      m_nPicture = m_description.CellKind == 1   ? kPictureCellInCell
                   : m_description.CellKind == 4 ? kPictureCellInCellInCell
                                                 : kPictureSingleCell;
    } else {
      m_nPicture = kPictureOther;
      m_tabText = QStringLiteral("Unknow BSDF Shade");
    }
  } else {
    m_nPicture = kPictureOther;
    m_tabText = QStringLiteral("KALDE File");
  }
  m_picture->setPixmap(DrawPicture(m_nPicture, m_picture->size()));
  ShowTabText();
  FillGrid();
}

void CCellularShadeDlg::ShowTabText() {
  setWindowTitle(m_tabText);
  // The sheet holds the page in its stack; its tab takes the text.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    // A tab widget keeps its pages in an inner stack, so it is not the direct parent and the
    // search climbs to it. It stops at the nearest one, leaving outer tab widgets alone. Before
    // the page is placed in a sheet, just the window title changes.
    if (auto* sheet = qobject_cast<QTabWidget*>(w)) {
      const int index = sheet->indexOf(this);
      if (index >= 0) sheet->setTabText(index, m_tabText);
      break;
    }
  }
}

void CCellularShadeDlg::FillGrid() {
  const bool shown = m_nLayerType == SHADETYPE_BSDF_XML;
  m_gridBox->setVisible(shown);
  if (!shown) return;
  const CellularShadeDescription& d = m_description;
  const bool pleated = d.DeviceType == fenrik::shading::kBsdfDevicePleatedShade;
  const int e = d.InnerWallLength > 0 ? 1 : 0;
  const int s = static_cast<int>(d.SideWallLengths.size());
  const int m = static_cast<int>(d.Materials.size());
  // The four fixed rows are cell height, separator, Material and the headings. With an inner wall,
  // two side walls and two materials there are 9: geometry in 0 to 3, separator 4, Material 5,
  // headings 6, materials 7 and 8.
  const long rows = 4 + e + s + m;
  if (m_grid->GetNumberRows() != rows || m_grid->GetNumberCols() != kColumns) {
    m_grid->SetNumberRows(0);
    m_grid->SetNumberCols(kColumns);
    m_grid->SetNumberRows(rows);
  }
  // The grid is reused when its size is unchanged, yet the rows may mean something else: one side
  // wall with two materials and two side walls with one material both need 7 rows. Old texts,
  // spans, labels and colours must go first.
  m_grid->ClearAllText();
  m_grid->clearSpans();
  m_grid->ResetStyles();
  m_grid->SetAllCellsBackColor(QColor());
  m_grid->SetTitle(QString::fromStdString(fenrik::shading::BSDFDeviceTypeName(d.DeviceType, d.CellKind)));

  const int decimals = theUnitSystem == 1 ? 3 : 2;
  const std::string unit = GetUnitLabel(kLength);
  long row = 0;
  // Writes one label and value at the current row and moves on to the next. The label spans
  // columns 0 and 1, the value 2 to 4, so the texts go into the first cell of each span.
  const auto geometryRow = [&](const std::string& label, float mm) {
    m_grid->QuickSetText(0, row, label);
    m_grid->SetLabel(0, row);
    m_grid->QuickSetText(2, row, FormatValue(mm, decimals, kLength, 0));
    m_grid->setSpan(static_cast<int>(row), 0, 1, 2);
    m_grid->setSpan(static_cast<int>(row), 2, 1, 3);
    ++row;
  };
  geometryRow("Cell Height (" + unit + ")", d.CellHeight);
  // Tests the same flag that was added to the row count, so rows counted and rows filled agree.
  if (e) geometryRow("Inner Wall Length (" + unit + ")", d.InnerWallLength);
  for (int i = 0; i < s; ++i)
    geometryRow(pleated ? "Side Length (" + unit + ")"
                        : "Side Length of cavity " + std::to_string(i + 1) + " (" + unit + ")",
                d.SideWallLengths[static_cast<std::size_t>(i)]);
  // row now stands just past the geometry, wherever that ended. The row gets no text, only the
  // span that lets its border run the full width.
  m_grid->SetSeparatorRow(row);
  m_grid->setSpan(static_cast<int>(row), 0, 1, kColumns);
  ++row;
  m_grid->QuickSetText(0, row, "Material");
  m_grid->SetLabel(0, row);
  m_grid->setSpan(static_cast<int>(row), 0, 1, kColumns);
  m_grid->SetRowBackColor(row, QApplication::palette().color(QPalette::Button));
  ++row;
  const char* const headings[] = {"Tir", "Front Emittance", "Back Emittance", "Color"};
  // Starts at 1, leaving the cell above the material names blank; headings is therefore indexed by
  // c - 1.
  for (int c = 1; c < kColumns; ++c) {
    m_grid->QuickSetText(c, row, headings[c - 1]);
    m_grid->SetLabel(c, row);
  }
  ++row;
  for (int i = 0; i < m; ++i, ++row) {
    // Each entry is dereferenced without a check, so the description must hold no null materials.
    const fenrik::shading::CellularShadeMaterial& material = *d.Materials[static_cast<std::size_t>(i)];
    m_grid->QuickSetText(0, row, "Material " + std::to_string(i + 1));
    m_grid->SetLabel(0, row);
    m_grid->QuickSetText(1, row, FormatValue(material.Tir, decimals, 0, 0));
    m_grid->QuickSetText(2, row, FormatValue(material.EmissivityFront, decimals, 0, 0));
    m_grid->QuickSetText(3, row, FormatValue(material.EmissivityBack, decimals, 0, 0));
    m_grid->QuickSetText(4, row, material.Color);
  }
  for (int c = 0; c < kColumns; ++c) m_grid->SetColumnFormat(c, kAlignCentre, decimals, decimals, 0);

  // Every column 100 wide at least, and wide enough for its texts (a label spans two columns).
  const QFontMetrics labels(LabelFont()), values(m_grid->font());
  std::vector<int> widths(kColumns, Scaled(100));
  int spanned = 0;
  const int pad = Scaled(12);
  for (long r = 0; r < rows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const QString text = QString::fromStdString(m_grid->QuickGetText(c, r));
      if (text.isEmpty()) continue;
      // Measures with the font the delegate paints with, as the bold label font needs more room
      // than the grid's own.
      const int needed = (m_grid->IsLabel(c, r) ? labels : values).horizontalAdvance(text) + pad;
      // Texts in a single column widen that column, while two-column labels are collected for the
      // step below. Wider spans, such as the geometry values, are not measured.
      if (m_grid->columnSpan(static_cast<int>(r), c) == 1) widths[c] = std::max(widths[c], needed);
      else if (c == 0 && m_grid->columnSpan(static_cast<int>(r), c) == 2) spanned = std::max(spanned, needed);
    }
  }
  // Column 0 takes up the shortfall: with both columns at 100 and a label needing 260, it grows to
  // 160.
  if (widths[0] + widths[1] < spanned) widths[0] = spanned - widths[1];
  int total = 0;
  for (int c = 0; c < kColumns; ++c) {
    m_grid->SetColWidth(c, widths[c]);
    total += widths[c];
  }
  for (long r = 0; r < rows; ++r) m_grid->setRowHeight(static_cast<int>(r), Scaled(30));
  m_grid->Model()->RefreshAll();
  // The whole grid when there is room; a scroll bar when the editor is too low for it.
  const int frame = 2 * m_grid->frameWidth() + 2;
  const int header = m_grid->horizontalHeader()->height();
  const int scrollBar = m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Room for the vertical scroll bar is reserved even when none shows, so its appearance does not
  // narrow the columns' space.
  m_grid->setFixedWidth(total + frame + scrollBar);
  // The height may vary between four rows and all of them: at scale 1 with 9 rows, from 30 + 120
  // to 30 + 270, plus the frame. The size hint below asks for the full height.
  m_grid->setMinimumHeight(header + static_cast<int>(std::min(rows, 4L)) * Scaled(30) + frame);
  m_grid->setMaximumHeight(header + static_cast<int>(rows) * Scaled(30) + frame);
  m_grid->SetWholeSize(QSize(total + frame + scrollBar, header + static_cast<int>(rows) * Scaled(30) + frame));

  QStringList notes;
  if (!d.ErrorText.empty()) notes << QString::fromStdString(d.ErrorText);
  if (!d.WarningText.empty()) notes << QString::fromStdString(d.WarningText);
  m_notes->setText(notes.join('\n'));
  // The label has one colour for its whole text, so an error turns any warnings listed with it red
  // too.
  m_notes->setStyleSheet(d.ErrorText.empty() ? QStringLiteral("color: #8a5a00;") : QStringLiteral("color: #b00000;"));
  m_notes->setVisible(!notes.isEmpty());
}

std::string CCellularShadeDlg::OutputPathOf(const std::string& input) {
  const std::size_t slash = input.find_last_of("/\\");
  const std::size_t dot = input.rfind('.');
  // A dot counts when it follows the last slash: "shade.xml" gives "shade_LvxScat.xml", while in
  // "a.b/shade" the dot belongs to the folder and the result is "a.b/shade_LvxScat.xml".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? input.substr(0, dot) : input) + "_LvxScat.xml";
}

void CCellularShadeDlg::OnCalculate() {
  // Disabling the button stops clicks, but this method is public; the flag also turns away a
  // direct call made while the generator runs.
  if (m_bCalculating) return;
  const std::string input = fenrik::shading::ResolveBSDFPath(m_strBSDFPath, RunningProgram().m_strMainDatabasePath);
  if (input.empty()) return;
  BsdfGenerationRequest request;
  request.inputPath = input;
  request.outputPath = OutputPathOf(input);
  // A KALDE model's cross-section is what the generator traces; a description file is read by
  // the generator itself.
  CellularShadeModel model;
  if (m_nLayerType == SHADETYPE_KALDE_FILE) {
    if (fenrik::shading::ReadCellularShadeModel(input, model) != 0) return;
  }
  // Set for both layer types; for a description file the model is still empty. The request points
  // to a local object, so it must not be used after this method returns.
  request.model = &model;
  // The first material stands for the whole shade; without materials the factor is 0.
  request.permeabilityFactor = m_description.Materials.empty() ? 0.0f : m_description.Materials.front()->Permeability;
  request.policy = BsdfChecksumPolicy::AskToRegenerateWhenCurrent;
  request.rayCount = HoneycombRayCountOrDefault();
  const CellularShadeServices& services = GetCellularShadeServices();
  // The generator shows its own progress and messages; a failure leaves the page as it is.
  m_bCalculating = true;
  m_calculate->setEnabled(false);
  // Both kinds of exception end here, so control reaches the lines that enable the button and
  // clear the flag.
  try {
    services.generateBsdf(request);
  } catch (const std::exception&) {
  } catch (int) {
  }
  m_calculate->setEnabled(true);
  m_bCalculating = false;
}
