/*
 * Lets the user choose divider counts and a vision area, which are held in three public members.
 * Showing the dialog puts the members into the lists, and a choice made in a list goes straight
 * back into its member. The members thus change before OK or Cancel is pressed, and a caller has
 * to check the dialog's result before using them.
 */
#include "libraries/ui/DividerConfig.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Utilities.h"
#include "base/ui/DataExchange.h"

namespace {
// Supplies the text that OnInitDialog loads as the first vision area entry.
const StringTableRegistrar kDividerConfigTexts{{109, "All"}};
}

CDividerConfig::CDividerConfig(int visionAreas, QWidget* parent) : QDialog(parent), m_nVisionAreas(visionAreas) {
  setWindowTitle(tr("Divider Configuration"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  const auto makeCountList = [this](int id) {
    auto* list = new QComboBox(this);
    SetControlId(list, id);
    list->addItems({tr("None"), tr("Automatic")});
    for (int i = 1; i <= 10; ++i) list->addItem(QString::number(i));
    return list;
  };
  m_horizontal = makeCountList(1146);
  m_vertical = makeCountList(1147);
  m_visionArea = new QComboBox(this);
  SetControlId(m_visionArea, 1148);
  form->addRow(tr("# of Horizontal Dividers"), m_horizontal);
  form->addRow(tr("# of Vertical Dividers"), m_vertical);
  form->addRow(tr("Apply to Vision Area"), m_visionArea);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  // Apply is offered disabled and does nothing.
  buttons->button(QDialogButtonBox::Apply)->setEnabled(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // activated is sent for user choices only, so setting the lists in OnInitDialog does not write
  // back to the members.
  connect(m_horizontal, qOverload<int>(&QComboBox::activated), this, [this](int p) { m_iHorizontal = CountOfPosition(p); });
  connect(m_vertical, qOverload<int>(&QComboBox::activated), this, [this](int p) { m_iVertical = CountOfPosition(p); });
  // Position 0 becomes -1, and position 3, shown as "3", becomes the zero-based index 2.
  connect(m_visionArea, qOverload<int>(&QComboBox::activated), this, [this](int p) { m_iVisionArea = p - 1; });
}

// The two functions are inverses for the listed entries: -1 is at position 1, 0 at position 0 and
// 4 at position 5.
int CDividerConfig::PositionOfCount(int count) { return count < 0 ? 1 : count == 0 ? 0 : count + 1; }
int CDividerConfig::CountOfPosition(int position) { return position == 0 ? 0 : position == 1 ? -1 : position - 1; }

void CDividerConfig::OnInitDialog() {
  // The dialog can be shown repeatedly, so the old entries go first.
  m_visionArea->clear();
  m_visionArea->addItem(QString::fromStdString(LoadResString(109)));
  for (int i = 1; i <= m_nVisionAreas; ++i) m_visionArea->addItem(QString::number(i));
  m_visionArea->setCurrentIndex(m_iVisionArea < 0 ? 0 : m_iVisionArea + 1);
  m_horizontal->setCurrentIndex(PositionOfCount(m_iHorizontal));
  m_vertical->setCurrentIndex(PositionOfCount(m_iVertical));
}

void CDividerConfig::showEvent(QShowEvent* event) {
  OnInitDialog();
  QDialog::showEvent(event);
}
