#include "window/ui/IRImageControlDlg.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/ui/DataExchange.h"
#include "base/ui/PropertyPage.h"
#include "glzsys/engine/Psychrometrics.h"

namespace {
constexpr int kInsideRH = 1233, kDewPoint = 1234, kInsideTemp = 1033, kMaxTemp = 1230, kMinTemp = 1229;
constexpr int kEditable[] = {kInsideRH, kInsideTemp, kMaxTemp, kMinTemp};
}  // namespace

CIRImageControlDlg::CIRImageControlDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Image control"));
  auto* grid = new QGridLayout;
  int row = 0;
  const auto edit = [this, grid, &row](const QString& label, int id, const QString& unit) {
    auto* l = new QLabel(label, this);
    auto* e = new QLineEdit(this);
    SetControlId(e, id);
    l->setBuddy(e);
    e->setMaximumWidth(90);
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    grid->addWidget(new QLabel(unit, this), row, 2);
    ++row;
    return e;
  };
  const QString degrees = QString::fromUtf8("\u00b0C");
  edit(tr("Inside RH"), kInsideRH, "%");
  edit(tr("Dewpoint"), kDewPoint, degrees)->setReadOnly(true);
  edit(tr("Inside Temperature"), kInsideTemp, degrees);
  edit(tr("Maximum Temperature"), kMaxTemp, degrees);
  edit(tr("Minimum Temperature"), kMinTemp, degrees);
  m_infrared = new QRadioButton(tr("Infrared image"), this);
  m_condensation = new QRadioButton(tr("Condensation image"), this);
  m_condensation->setEnabled(false);
  auto* zoom = new QPushButton(tr("Zoom"), this);
  zoom->setEnabled(false);
  zoom->setAutoDefault(false);
  auto* kinds = new QVBoxLayout;
  kinds->addWidget(m_infrared);
  kinds->addWidget(m_condensation);
  kinds->addWidget(zoom);
  kinds->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addLayout(grid);
  top->addLayout(kinds);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CIRImageControlDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(top);
  outer->addWidget(buttons);

  // One decimal, no unit conversion, no range check: the values keep their tenths when the
  // fields are shown again.
  for (int id : {kInsideRH, kDewPoint, kInsideTemp, kMaxTemp, kMinTemp}) SetDialogFormat(this, id, 1, 0, 0);
  for (int id : {kInsideRH, kInsideTemp})
    connect(Edit(id), &QLineEdit::textEdited, this, [this] { OnHumidityOrTemperatureChanged(); });
  for (int id : kEditable) Edit(id)->installEventFilter(this);
  UpdateData(false);
}

QLineEdit* CIRImageControlDlg::Edit(int id) const {
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (e->property("fenrikControlId").toInt() == id) return e;
  return nullptr;
}

void CIRImageControlDlg::showEvent(QShowEvent* event) {
  // The caller sets the members between construction and showing.
  UpdateData(false);
  QDialog::showEvent(event);
}

void CIRImageControlDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, {m_infrared, m_condensation}, m_nImageKind);
  DDX_UnitFloat(pDX, kInsideRH, m_fInsideRH);
  DDX_UnitFloat(pDX, kDewPoint, m_fDewPoint);
  DDX_UnitFloat(pDX, kInsideTemp, m_fInsideTemp);
  DDX_UnitFloat(pDX, kMaxTemp, m_fMaxTemp);
  DDX_UnitFloat(pDX, kMinTemp, m_fMinTemp);
}

bool CIRImageControlDlg::UpdateData(bool saveAndValidate) {
  return ExchangeDialogData(this, saveAndValidate, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

bool CIRImageControlDlg::eventFilter(QObject* watched, QEvent* event) {
  // Entering a field shows every value again in its display format. A field that does not
  // hold a number is left as typed (OK names it), so moving about never traps the user.
  if (event->type() == QEvent::FocusIn) {
    float* members[] = {&m_fInsideRH, &m_fInsideTemp, &m_fMaxTemp, &m_fMinTemp};
    CDataExchange dx(this, false);
    for (int i = 0; i < 4; ++i) {
      float value = 0;
      if (!ParseUnitEdit(Edit(kEditable[i]), &value, 0)) continue;
      *members[i] = value;
      DDX_UnitFloat(&dx, kEditable[i], *members[i]);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CIRImageControlDlg::OnHumidityOrTemperatureChanged() {
  QLineEdit* rh = Edit(kInsideRH);
  QLineEdit* temp = Edit(kInsideTemp);
  if (rh->text().isEmpty() || temp->text().isEmpty()) return;
  // Read what has been typed; a text that is not (yet) a number keeps the value held.
  float value = 0;
  if (ParseUnitEdit(temp, &value, 0)) m_fInsideTemp = value;
  if (ParseUnitEdit(rh, &value, 0)) m_fInsideRH = value;
  const float limited = std::clamp(m_fInsideRH, 0.0f, 100.0f);
  const bool clamped = limited != m_fInsideRH;
  m_fInsideRH = limited;
  m_fDewPoint = CalcDewPoint(m_fInsideTemp, m_fInsideRH * 0.01f);
  // The field being typed in keeps its text (and caret); only a limited humidity is rewritten.
  CDataExchange dx(this, false);
  DDX_UnitFloat(&dx, kDewPoint, m_fDewPoint);
  if (clamped) {
    DDX_UnitFloat(&dx, kInsideRH, m_fInsideRH);
    rh->setCursorPosition(static_cast<int>(rh->text().size()));
  }
}

void CIRImageControlDlg::accept() {
  if (!UpdateData(true)) return;
  QDialog::accept();
}
