/*
 * Draws an annual optical quantity as a colour map of 12 months by 24 hours, for the latitude,
 * orientation and tilt in the dialog. OnInitDialog fills the controls from m_data and draws the
 * first chart. After that, leaving an edit field or picking another graph type leads to DrawChart,
 * which computes m_grid and rebuilds the whole plot. The hover tips read the same m_grid, and
 * saving renders the plot as it was last drawn.
 */
#include "glzsys_editor/ui/AnnualOpticalGraphsDlg.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSvgGenerator>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <qcustomplot.h>
#include <zlib.h>

#include <cmath>
#include <sstream>

#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "base/UserInterface.h"
#include "base/ui/DataExchange.h"
#include "platform/Version.h"
#include "platform/paths/OutputFileCheck.h"

namespace {

enum { kTypes = 1494, kLatitudeId = 1373, kOrientationId = 1495, kTiltId = 1002 };

const char* const kHours[24] = {"12 am", "1 am", "2 am", "3 am",  "4 am",  "5 am",  "6 am",  "7 am",
                                "8 am",  "9 am", "10 am", "11 am", "12 pm", "1 pm", "2 pm", "3 pm",
                                "4 pm",  "5 pm", "6 pm", "7 pm",  "8 pm",  "9 pm",  "10 pm", "11 pm"};
const char* const kMonthLabels[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A number in the default stream format (six significant digits).
std::string StreamNumber(double x) {
  // No trailing zeros are written: 40.0 gives "40" and 37.123456 gives "37.1235".
  std::ostringstream s;
  s << x;
  return s.str();
}

QFont ChartFont(int points) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  f.setPointSize(points);
  return f;
}

}  // namespace

// The data is shared, so it stays alive as long as the dialog; it may be null, and DrawChart then
// shows zeros. Only the tilt comes from the caller, while latitude and orientation start with the
// values m_data already has.
AnnualOpticalGraphsDlg::AnnualOpticalGraphsDlg(const std::string& name, std::shared_ptr<const AngularData> data,
                                               const AngleBasis& basis, double tilt, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Graphs"));
  m_data.name = name;
  m_data.data = std::move(data);
  m_data.basis = basis;
  m_data.tilt = tilt;
  auto* layout = new QHBoxLayout(this);
  auto* controls = new QVBoxLayout;
  const auto addEdit = [&](int id, const QString& label) {
    auto* l = new QLabel(label, this);
    l->setWordWrap(true);
    auto* e = new QLineEdit(this);
    SetControlId(e, id);
    l->setBuddy(e);
    controls->addWidget(l);
    // Every number of the dialog is an angle in degrees.
    auto* row = new QHBoxLayout;
    row->addWidget(e);
    auto* unit = new QLabel(this);
    SetUnitLabel(unit, kQuantityDegrees);
    row->addWidget(unit);
    controls->addLayout(row);
    // The filter lets eventFilter see the field lose focus, which is what takes over the entry and
    // redraws.
    e->installEventFilter(this);
    return e;
  };
  auto* typesLabel = new QLabel(QStringLiteral("Graph Types"), this);
  m_types = new QComboBox(this);
  SetControlId(m_types, kTypes);
  typesLabel->setBuddy(m_types);
  controls->addWidget(typesLabel);
  controls->addWidget(m_types);
  m_latitude = addEdit(kLatitudeId, QStringLiteral("Latitude"));
  m_orientation = addEdit(kOrientationId, QStringLiteral("Window Orientation (0 is North)"));
  m_tilt = addEdit(kTiltId, QStringLiteral("Window Tilt (0 is horizontal, 90 is vertical)"));
  // The tilt is for display only, yet it passes through DoDataExchange like the two editable
  // angles.
  m_tilt->setEnabled(false);
  controls->addStretch(1);
  m_save = new QPushButton(QStringLiteral("Save Graph"), this);
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  // An auto-default button with the focus would take Enter as a click. With this off, the key
  // reaches keyPressEvent, which decides what Enter does.
  m_save->setAutoDefault(false);
  m_ok->setAutoDefault(false);
  controls->addWidget(m_save);
  controls->addWidget(m_ok);
  layout->addLayout(controls);
  m_chart = new QCustomPlot(this);
  // The pixel positions in DrawChart and the image sizes in SaveChart rely on exactly 600 x 550.
  m_chart->setFixedSize(600, 550);
  m_chart->setMouseTracking(true);
  layout->addWidget(m_chart);
  connect(m_save, &QPushButton::clicked, this, [this] { OnSaveGraph(); });
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_types, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
    if (m_initialised) DrawChart();
  });
  connect(m_chart, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
    const QString tip = TipAt(event->position().toPoint());
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(event->globalPosition().toPoint(), tip, m_chart);
  });
}

AnnualOpticalGraphsDlg::~AnnualOpticalGraphsDlg() = default;

void AnnualOpticalGraphsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_UnitDouble(pDX, kLatitudeId, m_data.latitude);
  DDX_UnitDouble(pDX, kOrientationId, m_data.orientation);
  DDX_UnitDouble(pDX, kTiltId, m_data.tilt);
}

// With save true the field texts go into m_data, with false m_data goes into the fields. A false
// result means an entry was refused.
bool AnnualOpticalGraphsDlg::UpdateData(bool save) {
  return ExchangeDialogData(this, save, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

void AnnualOpticalGraphsDlg::OnInitDialog() {
  if (m_initialised) return;
  SetDialogFormat(this, kLatitudeId, 3, kQuantityDegrees, 22);
  SetDialogFormat(this, kTiltId, 3, kQuantityDegrees, 10);
  SetDialogFormat(this, kOrientationId, 3, kQuantityDegrees, 23);
  // The first item added to an empty combo box becomes current and would emit currentIndexChanged
  // while the list is still being filled.
  m_types->blockSignals(true);
  for (int i = 0; i < kAnnualGraphTypes; ++i) m_types->addItem(QString::fromLatin1(AnnualGraphTypeName(i)));
  m_types->setCurrentIndex(0);
  m_types->blockSignals(false);
  UpdateData(false);
  // From here on type changes and focus losses are acted on, so the fields must already hold their
  // values.
  m_initialised = true;
  DrawChart();
}

int AnnualOpticalGraphsDlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}

void AnnualOpticalGraphsDlg::DrawChart() {
  ++m_redraws;
  // An empty combo box has index -1, which is taken as type 0.
  const int type = std::max(0, m_types->currentIndex());
  const DenseMatrix* matrix = m_data.data ? AnnualGraphMatrix(*m_data.data, type) : nullptr;
  // Months are passed as 1 to 12, but the rows of m_grid count from 0: m_grid[0][13] is January at
  // 1 pm. Without a matrix the grid is all zeros, so the chart can still be drawn.
  m_grid = matrix ? m_data.ComputeGrid(*matrix, m_data.basis, 1, 12, 0, 23)
                  : std::vector<std::vector<double>>(12, std::vector<double>(24, 0.0));
  QCustomPlot* c = m_chart;
  // Plottables and items go first because they refer to axes that clearing the layout deletes.
  c->clearPlottables();
  c->clearItems();
  c->plotLayout()->clear();
  auto* rect = new QCPAxisRect(c);
  c->plotLayout()->addElement(0, 0, rect);
  auto* scale = new QCPColorScale(c);
  c->plotLayout()->addElement(0, 1, scale);
  c->plotLayout()->setColumnSpacing(0);
  // With no spacing the columns share the 600 pixels as 475 and 125. Less the left margin of 75,
  // the plot area is 400 wide; 550 less 55 above and 95 below gives 400 in height.
  c->plotLayout()->setColumnStretchFactors({475.0, 125.0});
  // Plot area at (75, 55), 400 x 400.
  rect->setAutoMargins(QCP::msNone);
  rect->setMargins(QMargins(75, 55, 0, 550 - 455));
  scale->setAutoMargins(QCP::msNone);
  scale->setMargins(QMargins(20, 70, 60, 550 - 440));
  scale->setType(QCPAxis::atRight);
  scale->setBarWidth(15);
  scale->setDataRange(QCPRange(0, 1));
  scale->axis()->setTickLabelFont(ChartFont(8));

  // The axes are taken from the new rect, since the plot's own xAxis and yAxis are gone once the
  // first layout has been cleared.
  QCPAxis* x = rect->axis(QCPAxis::atBottom);
  QCPAxis* y = rect->axis(QCPAxis::atLeft);
  x->setLabel(QStringLiteral("Hour"));
  y->setLabel(QStringLiteral("Month"));
  x->setLabelFont(ChartFont(12));
  y->setLabelFont(ChartFont(12));
  // Tick labels in the regular weight: twelve bold hour labels do not fit 400 pixels.
  QFont tickFont = ChartFont(8);
  tickFont.setBold(false);
  QFont hourFont = tickFont;
  hourFont.setStretch(QFont::SemiCondensed);
  x->setTickLabelFont(hourFont);
  y->setTickLabelFont(tickFont);
  // Half a unit is added at each end because the cells are centred on whole hours and months;
  // otherwise the outer cells would be cut in half.
  x->setRange(-0.5, 23.5);
  y->setRange(-0.5, 11.5);
  auto hours = QSharedPointer<QCPAxisTickerText>::create();
  for (int h = 0; h < 24; h += 2) hours->addTick(h, QString::fromLatin1(kHours[h]));
  x->setTicker(hours);
  auto months = QSharedPointer<QCPAxisTickerText>::create();
  for (int m = 0; m < 12; ++m) months->addTick(m, QString::fromLatin1(kMonthLabels[m]));
  y->setTicker(months);
  x->grid()->setVisible(false);
  y->grid()->setPen(QPen(QColor(0, 0, 0, 128), 1, Qt::DotLine));
  // January lies at 0, where the grid would draw its line with the separate zero-line pen.
  y->grid()->setZeroLinePen(y->grid()->pen());
  // On its default layer the grid would be hidden under the colour map.
  y->grid()->setLayer(QStringLiteral("overlay"));
  x->setTickLabelRotation(0);

  // The plot owns the map and deletes it in the clearPlottables call of the next redraw.
  auto* map = new QCPColorMap(x, y);
  map->data()->setSize(24, 12);
  // The range names the centres of the first and last cells, not their outer edges, so cell h lies
  // at coordinate h.
  map->data()->setRange(QCPRange(0, 23), QCPRange(0, 11));
  // Cells that a smaller grid does not cover keep the 0 they got from setSize.
  for (int m = 0; m < 12 && m < static_cast<int>(m_grid.size()); ++m)
    for (int h = 0; h < 24 && h < static_cast<int>(m_grid[m].size()); ++h) map->data()->setCell(h, m, m_grid[m][h]);
  // Linked before the gradient and range are set, so that both settings reach the colour bar too.
  map->setColorScale(scale);
  map->setGradient(QCPColorGradient(QCPColorGradient::gpJet));
  map->setInterpolate(true);
  // The range is fixed rather than fitted to the data, so a colour stands for the same value in
  // each graph; values outside it take the end colours.
  map->setDataRange(QCPRange(0, 1));

  // The colour axis's bounding box.
  auto* box = new QCPItemRect(c);
  box->setClipToAxisRect(false);
  box->setLayer(QStringLiteral("background"));
  box->topLeft->setType(QCPItemPosition::ptAbsolute);
  box->bottomRight->setType(QCPItemPosition::ptAbsolute);
  // The bar starts at x = 475 + 20 = 495 and runs from y = 70 to 440, so the box leaves 8 pixels
  // on the left, above and below, and more on the right for the labels.
  box->topLeft->setCoords(487, 62);
  box->bottomRight->setCoords(555, 448);
  box->setBrush(QBrush(QColor(238, 238, 238)));
  box->setPen(QPen(QColor(68, 68, 68)));

  // Title, subtitle and footer in the chart's own pixel coordinates.
  const auto text = [&](const QString& s, int points, double px, double py, Qt::Alignment align) {
    auto* item = new QCPItemText(c);
    item->setClipToAxisRect(false);
    item->position->setType(QCPItemPosition::ptAbsolute);
    item->position->setCoords(px, py);
    item->setPositionAlignment(align);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFont(ChartFont(points));
    item->setText(s);
    return item;
  };
  text(QString::fromLatin1(AnnualGraphTypeName(type)) + "\n" + QString::fromStdString(m_data.name), 16, 300, 4,
       Qt::AlignHCenter | Qt::AlignTop);
  m_subtitle = QString::fromStdString("Latitude: " + StreamNumber(m_data.latitude) + " Orientation: " +
                                      StreamNumber(m_data.orientation) + " Tilt: " + StreamNumber(m_data.tilt));
  text(m_subtitle, 10, 300, 550 - 15 - 2, Qt::AlignHCenter | Qt::AlignBottom);
  m_footer = QString::fromStdString("Generated by VARN FENRIK 7 (" + GraphFooterVersion(fenrik_version::kFileVersion) + ")");
  text(m_footer, 7, 2, 550 - 1, Qt::AlignLeft | Qt::AlignBottom);
  c->replot();
}

// Turns a pixel into the nearest cell. An hour is 400 / 24 = 16.7 pixels wide, so x = 300 gives
// (300 - 75) / 16.7 - 0.5 = 13, the 1 pm column. The tip shows that cell's own value, although the
// colours are blended between cells.
QString AnnualOpticalGraphsDlg::TipAt(const QPoint& pos) const {
  if (m_chart->axisRectCount() == 0) return {};
  QCPAxisRect* rect = m_chart->axisRect();
  if (!rect->rect().contains(pos)) return {};
  const int h = static_cast<int>(std::lround(rect->axis(QCPAxis::atBottom)->pixelToCoord(pos.x())));
  const int m = static_cast<int>(std::lround(rect->axis(QCPAxis::atLeft)->pixelToCoord(pos.y())));
  // On the border -0.5 rounds to -1 and 23.5 to 24, both outside the grid.
  if (m < 0 || m >= static_cast<int>(m_grid.size()) || h < 0 || h >= static_cast<int>(m_grid[m].size())) return {};
  return QString::number(m_grid[m][h], 'g', 3);
}

QString AnnualOpticalGraphsDlg::SubtitleText() const { return m_subtitle; }
QString AnnualOpticalGraphsDlg::FooterText() const { return m_footer; }

void AnnualOpticalGraphsDlg::OnKillFocus(QLineEdit* edit) {
  // The guard ignores focus losses caused by the range message itself or by moving the focus back
  // afterwards.
  if (m_guard || !m_initialised) return;
  m_guard = true;
  if (!UpdateData(true)) {
    // The range message has been shown; the user corrects the field once the focus has moved.
    QTimer::singleShot(0, this, [this, edit] {
      edit->setFocus(Qt::OtherFocusReason);
      edit->selectAll();
      // Released only after setFocus, which makes another field lose the focus and would otherwise
      // start a second check.
      m_guard = false;
    });
    return;
  }
  DrawChart();
  m_guard = false;
}

bool AnnualOpticalGraphsDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut)
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) OnKillFocus(edit);
  // The event is passed on, so the edit field still handles its own loss of focus.
  return QDialog::eventFilter(watched, event);
}

void AnnualOpticalGraphsDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter closes the dialog only from the OK button. Elsewhere it moves on like Tab, and leaving
    // a field that way redraws the chart.
    if (m_ok->hasFocus()) accept();
    else focusNextChild();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Returns an empty string on success and otherwise a message for the user. The suffix alone picks
// the format, in either case: "a.SVGZ" is written as svgz.
std::string AnnualOpticalGraphsDlg::SaveChart(const std::string& path) {
  const QString file = QString::fromStdString(path);
  const QString ext = QFileInfo(file).suffix().toLower();
  // Saved only as a regular file: never into a device, a pipe or a folder.
  if (const std::string problem = OutputFileProblem(path); !problem.empty()) return "The chart cannot be saved: " + problem;
  bool ok = false;
  if (ext == "png") ok = m_chart->savePng(file, 600, 550);
  else if (ext == "jpg" || ext == "jpeg") ok = m_chart->saveJpg(file, 600, 550);
  else if (ext == "bmp") ok = m_chart->saveBmp(file, 600, 550);
  else if (ext == "svg" || ext == "svgz") {
    // The drawing goes to memory first, so both variants write the same bytes and can compare the
    // count written with the full size.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(600, 550));
    svg.setViewBox(QRect(0, 0, 600, 550));
    svg.setTitle(QString::fromLatin1(AnnualGraphTypeName(std::max(0, m_types->currentIndex()))));
    QCPPainter painter;
    painter.begin(&svg);
    m_chart->toPainter(&painter, 600, 550);
    // The generator writes its document when painting ends, so the buffer may be read only after
    // this.
    painter.end();
    const QByteArray bytes = buffer.data();
    if (ext == "svg") {
      QFile out(file);
      ok = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    } else {
      gzFile gz = gzopen(path.c_str(), "wb9");
      ok = gz && gzwrite(gz, bytes.constData(), static_cast<unsigned>(bytes.size())) == bytes.size();
      // gzclose flushes the remaining data and can still fail, so its result counts. It stands
      // first in the condition so that the file is closed even after a failed write.
      if (gz) ok = gzclose(gz) == Z_OK && ok;
    }
  } else {
    return "The chart cannot be saved as " + ext.toUpper().toStdString() +
           ". Please choose a png, jpg, jpeg, bmp, svg or svgz file.";
  }
  return ok ? "" : "The chart could not be written to " + path + ".";
}

void AnnualOpticalGraphsDlg::OnSaveGraph() {
  FileDialogOptions options;
  options.defaultExtension = ".png";
  options.overwritePrompt = true;
  options.filter = "png|*.png|jpg|*.jpg|jpeg|*.jpeg|gif|*.gif|wbmp|*.wbmp|wmp|*.wmp|bmp|*.bmp|svg|*.svg|svgz|*.svgz||";
  const auto path = GetUserInterface().ChooseSaveFile(options);
  // Without a chosen path nothing is written and no message appears.
  if (!path) return;
  const std::string error = SaveChart(*path);
  if (!error.empty()) ShowMessageText(error);
}
