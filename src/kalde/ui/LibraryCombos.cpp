/*
 * Fills combo boxes with the names of the gas or material list through one shared template, which
 * asks of a list only GetCount and GetAt, and of an item only GetName.
 */
#include "kalde/ui/LibraryCombos.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <algorithm>

#include "kalde/CavityGasList.h"
#include "kalde/MaterialList.h"

namespace {

template <class List>
void FillNames(const List& list, QComboBox& comboBox, bool setExtent) {
  comboBox.clear();
  const QFontMetrics metrics(comboBox.font());
  int widest = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    const auto* item = list.GetAt(i);
    // Empty entries get no row, so rows and list indices can differ: if entry 1 is null, entry 2
    // stands in row 1.
    if (!item) continue;
    const QString name = QString::fromStdString(item->GetName());
    comboBox.addItem(name);
    widest = std::max(widest, metrics.horizontalAdvance(name));
  }
  if (setExtent && comboBox.view()) comboBox.view()->setMinimumWidth(widest + 6);
}

}  // namespace

void FillComboBox(const CCavityGasList& gases, QComboBox& comboBox) { FillNames(gases, comboBox, true); }
void FillComboBox(const CMaterialList& materials, QComboBox& comboBox) { FillNames(materials, comboBox, true); }
void FillToolbarCombo(const CMaterialList& materials, QComboBox& button) { FillNames(materials, button, false); }
