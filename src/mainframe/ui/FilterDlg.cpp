#include "mainframe/ui/FilterDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The field list stores the shown field's conditions before it drops down.
class FieldCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> beforePopup;
  void showPopup() override {
    if (beforePopup) beforePopup();
    QComboBox::showPopup();
  }
};
}  // namespace

CFilterDlg::CFilterDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Filter"));
  auto* field = new FieldCombo(this);
  field->beforePopup = [this] { StoreShown(); };
  m_fieldList = field;
  m_op1 = new QComboBox(this);
  m_op2 = new QComboBox(this);
  for (const char* t : theFilterOperatorTexts) {
    m_op1->addItem(QString::fromUtf8(t));
    m_op2->addItem(QString::fromUtf8(t));
  }
  m_value1 = new QLineEdit(this);
  m_value2 = new QLineEdit(this);
  m_and = new QRadioButton(tr("and"), this);
  m_or = new QRadioButton(tr("or"), this);
  m_and->setChecked(true);
  auto* clearField = new QPushButton(tr("Clear this field"), this);
  auto* clearAll = new QPushButton(tr("Clear all fields"), this);
  auto* apply = new QPushButton(tr("Apply"), this);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  apply->setDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Show rows where"), this), 0, 0);
  grid->addWidget(m_fieldList, 0, 1, 1, 2);
  grid->addWidget(new QLabel(tr("is"), this), 1, 0);
  grid->addWidget(m_op1, 1, 1);
  grid->addWidget(m_value1, 1, 2);
  auto* connectors = new QHBoxLayout;
  connectors->addWidget(m_and);
  connectors->addWidget(m_or);
  connectors->addStretch();
  grid->addLayout(connectors, 2, 1, 1, 2);
  grid->addWidget(m_op2, 3, 1);
  grid->addWidget(m_value2, 3, 2);
  grid->setColumnMinimumWidth(2, 160);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(apply);
  buttons->addWidget(cancel);
  buttons->addSpacing(12);
  buttons->addWidget(clearField);
  buttons->addWidget(clearAll);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(buttons);

  connect(apply, &QPushButton::clicked, this, &CFilterDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CFilterDlg::reject);
  connect(clearField, &QPushButton::clicked, this, &CFilterDlg::ClearThisField);
  connect(clearAll, &QPushButton::clicked, this, &CFilterDlg::ClearAllFields);
  connect(m_fieldList, qOverload<int>(&QComboBox::activated), this, [this](int i) { ShowField(i); });
}

void CFilterDlg::showEvent(QShowEvent* event) {
  if (!m_initialised) {
    m_initialised = true;
    m_fieldList->clear();
    for (const std::string& f : m_fields) m_fieldList->addItem(QString::fromStdString(f));
    const int first = m_firstField >= 0 && m_firstField < static_cast<int>(m_fields.size()) ? m_firstField : 0;
    m_fieldList->setCurrentIndex(first);
    ShowField(first);
  }
  QDialog::showEvent(event);
}

void CFilterDlg::ShowField(int index) {
  m_shownField = index;
  const CFilter* item =
      m_filters && index >= 0 && index < static_cast<int>(m_fields.size()) ? m_filters->FindFilter(m_fields[index]) : nullptr;
  m_value1->setText(item ? QString::fromStdString(item->m_value1) : QString());
  m_value2->setText(item ? QString::fromStdString(item->m_value2) : QString());
  m_op1->setCurrentIndex(item ? item->m_operator1 : 0);
  m_op2->setCurrentIndex(item ? item->m_operator2 : 0);
  (item && item->m_connector == 1 ? m_or : m_and)->setChecked(true);
}

void CFilterDlg::StoreShown() {
  if (!m_filters || m_shownField < 0 || m_shownField >= static_cast<int>(m_fields.size())) return;
  const bool text = m_shownField < static_cast<int>(m_textFields.size()) && m_textFields[m_shownField];
  m_filters->SetFilter(m_fields[m_shownField], text, m_value1->text().toStdString(), m_op1->currentIndex(),
                       m_value2->text().toStdString(), m_op2->currentIndex(), m_or->isChecked() ? 1 : 0);
}

void CFilterDlg::ClearThisField() {
  if (m_filters && m_shownField >= 0 && m_shownField < static_cast<int>(m_fields.size()))
    m_filters->RemoveFilter(m_fields[m_shownField]);
  ShowField(m_shownField);
}

void CFilterDlg::ClearAllFields() {
  if (m_filters) m_filters->RemoveAll();
  ShowField(m_shownField);
}

void CFilterDlg::accept() {
  if (!m_initialised) {
    m_initialised = true;
    m_shownField = m_firstField;
  }
  StoreShown();
  QDialog::accept();
}
