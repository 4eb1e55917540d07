/*
 * Builds a small modal form and moves four strings between its public members and its widgets. The
 * caller sets the strings before exec(), which copies them into the widgets, runs the dialog and,
 * on acceptance, copies the two edited texts back. No number is parsed or checked here, so the
 * caller receives exactly what was typed.
 */
#include "shading/ui/VentilatedCavityDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "base/ui/DataExchange.h"

CVentilatedCavityDlg::CVentilatedCavityDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Ventilated Cavity"));
  auto* layout = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  g->addWidget(new QLabel(tr("Ventilation velocity"), this), 0, 0);
  m_velocity = new QLineEdit(this);
  SetControlId(m_velocity, 1310);
  g->addWidget(m_velocity, 0, 1);
  m_velocityUnits = new QLabel(this);
  SetControlId(m_velocityUnits, 1312);
  g->addWidget(m_velocityUnits, 0, 2);
  g->addWidget(new QLabel(tr("Ventilation temperature"), this), 1, 0);
  m_temperature = new QLineEdit(this);
  SetControlId(m_temperature, 1033);
  g->addWidget(m_temperature, 1, 1);
  m_temperatureUnits = new QLabel(this);
  SetControlId(m_temperatureUnits, 1313);
  g->addWidget(m_temperatureUnits, 1, 2);
  layout->addLayout(g);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// The widgets are refilled from the strings on every call, so one dialog object can be run again
// with new values.
int CVentilatedCavityDlg::exec() {
  m_velocity->setText(QString::fromStdString(m_strVelocity));
  m_temperature->setText(QString::fromStdString(m_strTemperature));
  m_velocityUnits->setText(QString::fromStdString(m_strVelocityUnits));
  m_temperatureUnits->setText(QString::fromStdString(m_strTemperatureUnits));
  const int result = QDialog::exec();
  // After Cancel the strings still hold what the caller put in, so the caller needs no backup
  // copy.
  if (result == QDialog::Accepted) {
    m_strVelocity = m_velocity->text().toStdString();
    m_strTemperature = m_temperature->text().toStdString();
  }
  return result;
}
