/*
 * Asks for one gas out of a list of names and its percentage in the mixture. The names and the
 * starting percentage are read once, when the dialog is first shown, so they must be set before
 * that. On OK the answer is left in m_selected, an index into the names, and m_percentage; adding
 * the component is left to the caller.
 */
#include "libraries/ui/GasMixAddDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "base/Units.h"
#include "base/ui/DataExchange.h"

namespace {
constexpr int kPercentage = 1156;
}

CGasMixAddDlg::CGasMixAddDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Gas Mixture"));
  auto* grid = new QGridLayout(this);
  m_combo = new QComboBox(this);
  m_combo->setMinimumWidth(220);
  m_edit = new QLineEdit(this);
  SetControlId(m_edit, kPercentage);
  grid->addWidget(new QLabel(QStringLiteral("Gas to add:"), this), 0, 0);
  grid->addWidget(m_combo, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Mixture Percentage:"), this), 1, 0);
  grid->addWidget(m_edit, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CGasMixAddDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  grid->addWidget(buttons, 2, 0, 1, 3);
  connect(m_combo, &QComboBox::currentIndexChanged, this, [this](int index) { m_selected = index; });
}

void CGasMixAddDlg::showEvent(QShowEvent* event) {
  OnInitDialog();
  QDialog::showEvent(event);
}

void CGasMixAddDlg::OnInitDialog() {
  if (m_initialised) return;
  m_initialised = true;
  for (const std::string& name : m_names) m_combo->addItem(QString::fromStdString(name));
  // With no names nothing is selected, and m_selected becomes -1.
  m_combo->setCurrentIndex(m_names.empty() ? -1 : 0);
  m_selected = m_combo->currentIndex();
  CDataExchange dx(this, false);
  DDX_UnitFloat(&dx, kPercentage, m_percentage);
}

void CGasMixAddDlg::accept() {
  CDataExchange dx(this, true);
  try {
    // Read into a local, so a refused text leaves m_percentage unchanged and the dialog open.
    float value = m_percentage;
    DDX_UnitFloat(&dx, kPercentage, value);
    m_percentage = value;
  } catch (const CUserException&) {
    return;
  }
  m_selected = m_combo->currentIndex();
  QDialog::accept();
}
