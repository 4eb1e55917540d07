// The gas and material names in combo boxes: list order, stale entries gone, a drop-down list
// wide enough for the widest name.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>

#include "kalde/CavityGas.h"
#include "kalde/CavityGasList.h"
#include "kalde/Material.h"
#include "kalde/MaterialList.h"
#include "kalde/ui/LibraryCombos.h"

namespace {

// Creates the application object the first time and leaves it in place for later tests.
// QApplication keeps referring to argc and argv for as long as it lives, so all three variables
// are static; as locals they would be gone once this function returned.
void App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

}  // namespace

TEST(LibraryCombos, NamesInListOrderAndAWideEnoughList) {
  App();
  CMaterialList materials;
  // The last argument keeps a new material out of the program-wide list; with true, CMaterial
  // enters itself there. Here AddMaterial puts it into the local list instead.
  materials.AddMaterial(new CMaterial("Zinc", 110.0f, 0, false));
  materials.AddMaterial(new CMaterial("Aluminum alloy with a very long descriptive name", 160.0f, 0, false));
  materials.AddMaterial(new CMaterial("Air", 0.024f, 0, false));
  QComboBox combo;
  // An entry that is not in the list. If filling did not clear first, the count would be 4 and
  // "stale" would sit at index 0.
  combo.addItem("stale");
  FillComboBox(materials, combo);
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0), "Zinc");
  EXPECT_EQ(combo.itemText(2), "Air");
  const int widest = QFontMetrics(combo.font()).horizontalAdvance("Aluminum alloy with a very long descriptive name");
  EXPECT_EQ(combo.view()->minimumWidth(), widest + 6);
  QComboBox toolbar;
  FillToolbarCombo(materials, toolbar);
  EXPECT_EQ(toolbar.count(), 3);
  EXPECT_EQ(toolbar.itemText(1), "Aluminum alloy with a very long descriptive name");
}

TEST(LibraryCombos, GasNamesInListOrder) {
  App();
  CCavityGasList& gases = theCavityGasList;  // named gases join the program-wide list
  gases.CreateDefaults();
  ASSERT_GT(gases.GetCount(), 0);
  QComboBox combo;
  combo.addItem("stale");
  FillComboBox(gases, combo);
  ASSERT_EQ(combo.count(), gases.GetCount());
  // The expected width is worked out anew from the names shown, as the set of default gases is not
  // fixed in this test.
  int widest = 0;
  for (int i = 0; i < gases.GetCount(); ++i) {
    EXPECT_EQ(combo.itemText(i).toStdString(), gases.GetAt(i)->GetName());
    widest = std::max(widest, QFontMetrics(combo.font()).horizontalAdvance(combo.itemText(i)));
  }
  EXPECT_EQ(combo.view()->minimumWidth(), widest + 6);
}
