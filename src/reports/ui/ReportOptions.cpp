/*
 * Shows a modal choice of report type and options, and carries the answers back through the
 * dialog's public members. exec() calls Prepare, which fills the controls from those members, so
 * callers must set them beforehand. Each change of type runs UpdateControls, which enables, hides
 * or unchecks the controls that depend on it. OK copies the controls back in accept(); Cancel
 * copies nothing, though a single-record dialog has by then set allRecords to 0.
 */
#include "reports/ui/ReportOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "reports/ReportFile.h"
#include "reports/writers/ReportCommands.h"

namespace {
// Indexed by report code, so the order must stay in step with the codes tested in Prepare.
const char* const kTypeTexts[7] = {"Library List",         "Detailed",
                                   "DOE-2",                "Energy Plus",
                                   "Energy Plus IDF File", "Energy Plus BSDF IDF File",
                                   "AERC Energy Plus BSDF IDF File"};
}  // namespace

CReportOptions::CReportOptions(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Report"));
  auto* records = new QGroupBox(tr("Generate report for:"), this);
  m_selected = new QRadioButton(tr("Selected record(s)"), records);
  m_all = new QRadioButton(tr("All records"), records);
  auto* recordsLayout = new QVBoxLayout(records);
  recordsLayout->addWidget(m_selected);
  recordsLayout->addWidget(m_all);
  m_type = new QComboBox(this);
  m_type->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_preview = new QCheckBox(tr("Preview"), this);
  m_textOptions = new QGroupBox(tr("Text file options"), this);
  m_wrap = new QCheckBox(tr("Wrap columns"), m_textOptions);
  m_widths = new QCheckBox(tr("Use default column widths"), m_textOptions);
  auto* textLayout = new QVBoxLayout(m_textOptions);
  textLayout->addWidget(m_wrap);
  textLayout->addWidget(m_widths);
  m_stateLabel = new QLabel(this);
  m_state = new QComboBox(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CReportOptions::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_type, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Report type:"), this), 0, 0);
  grid->addWidget(m_type, 0, 1);
  grid->addWidget(m_stateLabel, 1, 0);
  grid->addWidget(m_state, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(records);
  layout->addLayout(grid);
  layout->addWidget(m_preview);
  layout->addWidget(m_textOptions);
  layout->addWidget(buttons);
}

// Rebuilds m_codes and the type list together, entry for entry, since a list position is turned
// back into a code through m_codes. With glazingSystemMode alone set, the codes are 0, 1, 4, 5, so
// position 2 means code 4.
void CReportOptions::Prepare() {
  m_codes.clear();
  for (int code = 0; code < 7 && code < maxTypes; ++code) {
    if (glazingSystemMode && (code == 6 || code == 3 || code == 2)) continue;
    if (singleRecord && code == 0) continue;
    m_codes.push_back(code);
  }
  // Adding the first item to an empty combo box selects it and would run UpdateControls while the
  // list is half filled.
  m_type->blockSignals(true);
  m_type->clear();
  for (int code : m_codes) m_type->addItem(QString::fromUtf8(kTypeTexts[code]));
  m_type->blockSignals(false);
  SelectType(reportType);
  m_type->setEnabled(enableTypeCombo != 0);
  m_stateLabel->setText(QString::fromStdString(stateLabel));
  m_state->clear();
  for (float v : stateValues) m_state->addItem(QString::fromStdString(Format("%.4f", static_cast<double>(v))));
  if (!stateValues.empty()) m_state->setCurrentIndex(0);
  (allRecords ? m_all : m_selected)->setChecked(true);
  m_preview->setChecked(preview != 0);
  m_wrap->setChecked(wrap != 0);
  m_widths->setChecked(defaultColumnWidths != 0);
  UpdateControls();
}

// A code that is not in the list selects the first entry; an empty list selects nothing.
void CReportOptions::SelectType(int code) {
  int index = 0;
  for (std::size_t i = 0; i < m_codes.size(); ++i)
    if (m_codes[i] == code) index = static_cast<int>(i);
  m_type->setCurrentIndex(m_codes.empty() ? -1 : index);
  // Needed even after setCurrentIndex, which emits no signal when the index stays the same.
  UpdateControls();
}

int CReportOptions::CurrentCode() const {
  const int i = m_type->currentIndex();
  return i >= 0 && static_cast<std::size_t>(i) < m_codes.size() ? m_codes[static_cast<std::size_t>(i)] : 0;
}

void CReportOptions::UpdateControls() {
  const int code = CurrentCode();
  const bool listReport = !singleRecord && code == 0;
  m_widths->setEnabled(listReport);
  m_textOptions->setEnabled(listReport || wrapAllowed);
  m_wrap->setEnabled(listReport || wrapAllowed);
  if (singleRecord) {
    m_selected->setChecked(true);
    // Prepare reaches this through SelectType before it sets the radio buttons, so a preset
    // allRecords of 1 cannot check the disabled button.
    allRecords = 0;
  }
  m_selected->setEnabled(!singleRecord);
  m_all->setEnabled(!singleRecord);
  const bool idf = isEnergyPlusIDFReport(code);
  // The check mark is not restored when another type is chosen afterwards.
  if (idf) m_preview->setChecked(false);
  m_preview->setEnabled(!idf);
  const bool states = singleRecord && code == kReportEnergyPlusBsdfIdf && !stateValues.empty();
  m_state->setVisible(states);
  m_stateLabel->setVisible(states);
}

int CReportOptions::exec() {
  Prepare();
  return QDialog::exec();
}

std::vector<std::string> CReportOptions::VisibleTypes() const {
  std::vector<std::string> out;
  for (int i = 0; i < m_type->count(); ++i) out.push_back(m_type->itemText(i).toStdString());
  return out;
}

void CReportOptions::accept() {
  reportType = CurrentCode();
  allRecords = m_all->isChecked() ? 1 : 0;
  preview = m_preview->isChecked() ? 1 : 0;
  wrap = m_wrap->isChecked() ? 1 : 0;
  defaultColumnWidths = m_widths->isChecked() ? 1 : 0;
  // An empty state list has index -1, stored as 0, so stateIndex means something only when
  // stateValues has entries.
  stateIndex = std::max(0, m_state->currentIndex());
  QDialog::accept();
}
