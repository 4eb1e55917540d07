/*
 * Lets the user describe a sheet with regularly spaced holes and keeps three copies of its numbers
 * in step: the text in the edits, the page's members and the columns of the record in m_pSet.
 * LoadFromRecord carries values from the record to the edits. Typing goes through OnEditChanged,
 * which writes the members and the record without limits, while DoDataExchange checks hole sizes
 * against spacings before StoreValues writes them. After a load, a typed number or a new geometry,
 * the openness is computed from the record's columns and sent to the editor, so the record must be
 * written first.
 */
#include "shading/ui/PerforatedScreenDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "base/MessageRoutines.h"
#include "base/ui/DataExchange.h"
#include "base/Units.h"
#include "shading/PerforatedScreenRS.h"
#include "shading/ShadeOpenness.h"
#include "shading/ui/ShadingPageHost.h"
#include "shading/ui/ShadingPageTexts.h"

namespace {

constexpr int kLength = 6;

struct GeometryEntry {
  const char* name;
  const char* firstLabel;
  bool hasHeight;
};
constexpr GeometryEntry kGeometries[3] = {
    {"Circular", "Diameter:", false}, {"Square", "x:", false}, {"Rectangular", "Width (x):", true}};

// The picture of the holes: a few rows of the current geometry, drawn to the spacings' scale.
class HolePicture : public QWidget {
 public:
  explicit HolePicture(const PerforatedScreenDlg* page, QWidget* parent) : QWidget(parent), m_page(page) {
    setMinimumSize(150, 150);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(190, 190, 190));
    p.setRenderHint(QPainter::Antialiasing);
    // The floor of 0.001 keeps a zero spacing from dividing by zero below and from giving the
    // loops a step of zero, which would never end.
    const double sx = std::max(1e-3f, m_page->m_fSx), sy = std::max(1e-3f, m_page->m_fSy);
    // Three spacings across the smaller side.
    const double scale = std::min(width() / (3.0 * sx), height() / (3.0 * sy));
    const double w = std::max(0.0f, m_page->m_fD1) * scale;
    const double h = (m_page->m_nGeometry == 2 ? m_page->m_fD2 : m_page->m_fD1) * scale;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // Centres run from half a spacing in to one spacing past the edge, so holes cut by the border
    // are drawn too. A 300 by 150 widget with spacings of 10 and 5 mm has a scale of min(300/30,
    // 150/15) = 10 pixels per mm.
    for (double y = sy * scale / 2; y < height() + sy * scale; y += sy * scale)
      for (double x = sx * scale / 2; x < width() + sx * scale; x += sx * scale) {
        const QRectF hole(x - w / 2, y - h / 2, w, h);
        if (m_page->m_nGeometry == 0) p.drawEllipse(hole);
        else p.drawRect(hole);
      }
  }

 private:
  const PerforatedScreenDlg* m_page;
};

}  // namespace

PerforatedScreenDlg::PerforatedScreenDlg(QWidget* parent) : CPropertyPage(tr("Perforated Screen"), parent) {
  UseShadingPageTexts();
  auto* outer = new QHBoxLayout(this);
  auto* g = new QGridLayout;
  g->setHorizontalSpacing(8);
  g->addWidget(new QLabel(tr("Geometry:"), this), 0, 0);
  m_geometry = new QComboBox(this);
  SetControlId(m_geometry, 1399);
  for (const GeometryEntry& e : kGeometries) m_geometry->addItem(tr(e.name));
  g->addWidget(m_geometry, 0, 1, 1, 2);
  int row = 1;
  // Adds one row of label, edit and unit and moves the row counter on, so the order of the calls
  // below is the order on the page. A labelId of 0 leaves the label without an id.
  const auto edit = [this, g, &row](const char* label, int labelId, int id, int unitId) {
    auto* l = new QLabel(tr(label), this);
    if (labelId) SetControlId(l, labelId);
    g->addWidget(l, row, 0);
    auto* e = new QLineEdit(this);
    SetControlId(e, id);
    e->setMaximumWidth(100);
    g->addWidget(e, row, 1);
    auto* unit = new QLabel(QString::fromUtf8(GetUnitLabel(kLength)), this);
    SetControlId(unit, unitId);
    g->addWidget(unit, row, 2);
    ++row;
    return e;
  };
  edit("Diameter:", 1400, 1402, 1404);
  edit("Height (y):", 1401, 1403, 1405);
  edit("Spacing (x):", 0, 1320, 1317);
  edit("Spacing (y):", 0, 1321, 1406);
  QLineEdit* thickness = edit("Thickness:", 0, 1003, 1235);
  thickness->setEnabled(false);
  g->setRowStretch(row, 1);
  outer->addLayout(g);
  m_picture = new HolePicture(this, this);
  SetControlId(m_picture, 1062);
  outer->addWidget(m_picture, 1);

  for (int id : {1402, 1403, 1320, 1321})
    connect(Edit(id), &QLineEdit::textEdited, this, [this, id] { OnEditChanged(id); });
  connect(m_geometry, qOverload<int>(&QComboBox::activated), this, [this] { OnGeometryChanged(); });
  OnInitDialog();
}

QLineEdit* PerforatedScreenDlg::Edit(int id) const {
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (e->property("fenrikControlId").toInt() == id) return e;
  return nullptr;
}

QLabel* PerforatedScreenDlg::Label(int id) const {
  for (QLabel* l : findChildren<QLabel*>())
    if (l->property("fenrikControlId").toInt() == id) return l;
  return nullptr;
}

void PerforatedScreenDlg::RegisterFormats() {
  for (int id : {1402, 1403, 1003, 1320, 1321}) SetDialogFormat(this, id, 3, kLength, 2);
  // The hole geometry the calculation reads is accepted within the calculation's limits (the
  // hole size field gives DimX and DimY).
  SetCalcInputLimit(Edit(1402), "PerforatedScreens", "DimX");
  SetCalcInputLimit(Edit(1403), "PerforatedScreens", "DimY");
  SetCalcInputLimit(Edit(1320), "PerforatedScreens", "SpacingX");
  SetCalcInputLimit(Edit(1321), "PerforatedScreens", "SpacingY");
  for (int id : {1404, 1405, 1235, 1317, 1406})
    SetUnitLabel(Label(id), kLength);
}

void PerforatedScreenDlg::OnInitDialog() {
  RegisterFormats();
  UpdateData(false);
  ApplyGeometryLabels();
}

bool PerforatedScreenDlg::HasRow() const {
  return m_pSet && m_pSet->IsOpen() &&
         (m_pSet->GetEditMode() == fenrik::dao::dbEditAdd || (!m_pSet->IsEOF() && !m_pSet->IsBOF()));
}

void PerforatedScreenDlg::ApplyGeometryLabels() {
  const GeometryEntry& entry = kGeometries[std::clamp(m_nGeometry, 0, 2)];
  Label(1400)->setText(tr(entry.firstLabel));
  for (QWidget* w : {static_cast<QWidget*>(Label(1401)), static_cast<QWidget*>(Edit(1403)),
                     static_cast<QWidget*>(Label(1405))})
    w->setVisible(entry.hasHeight);
}

// Values go into locals first, and the members and the record change only after the checks, so a
// refused save leaves both as they were. On loading, the locals carry the members to the controls.
void PerforatedScreenDlg::DoDataExchange(CDataExchange* pDX) {
  RegisterFormats();
  const bool saving = pDX->m_bSaveAndValidate;
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(!saving);
  int geometry = m_nGeometry;
  float d1 = m_fD1, d2 = m_fD2, sx = m_fSx, sy = m_fSy, thickness = m_fThickness;
  try {
    DDX_CBIndex(pDX, m_geometry, geometry);
    DDX_UnitFloat(pDX, 1402, d1);
    // The height field is hidden for circles and squares, so its text is not read then and d2
    // keeps the member's value.
    if (geometry == 2) DDX_UnitFloat(pDX, 1403, d2);
    DDX_UnitFloat(pDX, 1320, sx);
    DDX_UnitFloat(pDX, 1321, sy);
    if (!saving) DDX_UnitFloat(pDX, 1003, thickness);
  } catch (...) {
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(false);
    throw;
  }
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(false);
  if (!saving) return;
  // Holes as large as their spacing leave no sheet between them.
  const auto refuse = [pDX](unsigned message, int edit) {
    ShowMessageId(message);
    pDX->PrepareEditCtrl(edit);
    pDX->Fail();
  };
  // A circle or a square uses d1 in both directions, a rectangle its width against x and its
  // height against y. Equality is refused as well: a 5 mm hole at 5 mm spacing fails, and a
  // rectangle of 4 by 9 mm at 5 and 10 mm passes.
  switch (geometry) {
    case 0:
      if (d1 >= sx) refuse(279, 1402);
      if (d1 >= sy) refuse(279, 1402);
      break;
    case 1:
      if (d1 >= sx) refuse(275, 1402);
      if (d1 >= sy) refuse(276, 1402);
      break;
    default:
      if (d1 >= sx) refuse(277, 1402);
      if (d2 >= sy) refuse(278, 1403);
      break;
  }
  m_nGeometry = geometry;
  m_fD1 = d1;
  m_fD2 = d2;
  m_fSx = sx;
  m_fSy = sy;
  StoreValues();
}

// Opens an edit if none is open, then writes the members to the record. Columns compared by take
// are marked only when they differ, and take gets them by reference because MarkFieldDirty
// identifies a column by its address.
void PerforatedScreenDlg::StoreValues() {
  if (!HasRow()) return;
  if (m_pSet->GetEditMode() == fenrik::dao::dbEditNone) m_pSet->Edit();
  const auto take = [this](auto& field, auto value) {
    if (field == value) return;
    field = value;
    m_pSet->MarkFieldDirty(&field, true);
  };
  take(m_pSet->m_Type, static_cast<std::int32_t>(m_nGeometry));
  // A circular hole is stored by its radius.
  take(m_pSet->m_DimX, m_nGeometry == 0 ? m_fD1 / 2.0f : m_fD1);
  if (m_nGeometry == 1) {
    m_pSet->m_DimY = m_fD1;
    m_pSet->MarkFieldDirty(&m_pSet->m_DimY, true);
  } else {
    take(m_pSet->m_DimY, m_fD2);
  }
  take(m_pSet->m_SpacingX, m_fSx);
  take(m_pSet->m_SpacingY, m_fSy);
}

void PerforatedScreenDlg::LoadFromRecord() {
  if (!HasRow()) return;
  m_nGeometry = std::clamp(m_pSet->m_Type, 0, 2);
  // The record holds a radius for a circle and the field shows a diameter: DimX 3 becomes 6 here,
  // and StoreValues halves it again.
  m_fD1 = m_pSet->m_Type == 0 ? m_pSet->m_DimX * 2.0f : m_pSet->m_DimX;
  m_fD2 = m_pSet->m_DimY;
  m_fSx = m_pSet->m_SpacingX;
  m_fSy = m_pSet->m_SpacingY;
  SendOpenness();
  UpdateData(false);
  ApplyGeometryLabels();
  m_picture->update();
}

// A zero spacing gives an openness of 0 without calling the calculation. Without an editor or a
// current record nothing is sent.
void PerforatedScreenDlg::SendOpenness() {
  if (!m_pEditor || !HasRow()) return;
  const double a = static_cast<double>(m_pSet->m_SpacingX) * m_pSet->m_SpacingY;
  m_pEditor->ShowPermeability(a > 0 ? fenrik::shading::CalcPerforatedOpenness(m_pSet->m_Type, m_pSet->m_SpacingX,
                                                                                 m_pSet->m_SpacingY, m_pSet->m_DimX,
                                                                                 m_pSet->m_DimY)
                                    : 0.0);
}

// Text that does not parse leaves the members and the record at their last value. A number is
// turned into the stored unit and written straight away, so the picture and the openness follow
// the typing.
void PerforatedScreenDlg::OnEditChanged(int id) {
  double v = 0;
  if (!ParseNumber(Edit(id)->text().trimmed().toUtf8().constData(), &v)) return;
  const float value = static_cast<float>(FromIPUnitsIfIP(v, kLength));
  float& page = id == 1402 ? m_fD1 : id == 1403 ? m_fD2 : id == 1320 ? m_fSx : m_fSy;
  page = value;
  if (HasRow()) {
    float& column = id == 1402 ? m_pSet->m_DimX : id == 1403 ? m_pSet->m_DimY : id == 1320 ? m_pSet->m_SpacingX
                                                                                           : m_pSet->m_SpacingY;
    if (m_pSet->GetEditMode() == fenrik::dao::dbEditNone) m_pSet->Edit();
    column = id == 1402 && m_nGeometry == 0 ? value / 2.0f : value;
    m_pSet->MarkFieldDirty(&column, true);
    // A square hole is as high as it is wide.
    if (id == 1402 && m_nGeometry == 1) {
      m_pSet->m_DimY = value;
      m_pSet->MarkFieldDirty(&m_pSet->m_DimY, true);
    }
  }
  SendOpenness();
  m_picture->update();
}

void PerforatedScreenDlg::OnGeometryChanged() {
  const int chosen = m_geometry->currentIndex();
  if (chosen < 0) return;
  // The values as typed, without validation, under the new geometry.
  for (int id : {1402, 1320, 1321}) {
    double v = 0;
    if (ParseNumber(Edit(id)->text().trimmed().toUtf8().constData(), &v)) {
      float& page = id == 1402 ? m_fD1 : id == 1320 ? m_fSx : m_fSy;
      page = static_cast<float>(FromIPUnitsIfIP(v, kLength));
    }
  }
  // Set before StoreValues, which picks radius or full size by it: going from a circle of diameter
  // 6 to a square takes DimX from 3 to 6.
  m_nGeometry = chosen;
  if (m_nGeometry == 2) m_fD2 = m_fD1;
  StoreValues();
  if (HasRow()) {
    if (m_pSet->GetEditMode() == fenrik::dao::dbEditNone) m_pSet->Edit();
    m_pSet->MarkFieldDirty(&m_pSet->m_DimY, true);
    m_pSet->MarkFieldDirty(&m_pSet->m_DimX, true);
    m_pSet->MarkFieldDirty(&m_pSet->m_Type, true);
  }
  ApplyGeometryLabels();
  UpdateData(false);
  SendOpenness();
  m_picture->update();
}

void PerforatedScreenDlg::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  m_geometry->setEnabled(!readOnly);
  for (int id : {1402, 1403, 1320, 1321}) Edit(id)->setReadOnly(readOnly);
}

// Exchanges this one field and leaves the others alone, so numbers being typed are not
// overwritten. The member keeps the value for later loads of the whole page.
void PerforatedScreenDlg::SetThickness(float thickness) {
  m_fThickness = thickness;
  if (QLineEdit* e = Edit(1003)) {
    const QSignalBlocker block(e);
    CDataExchange show(this, false);
    DDX_UnitFloat(&show, 1003, m_fThickness);
  }
}
