// The fritted-glass page: which glass rows each combo offers, the row's components selected,
// the coverage as a percentage, a choice stored in the row, a refused coverage, protection.
#include "libraries/ui/FrittedGlassDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "mainframe/GuiTestSupport.h"
#include "shading/FrittedGlassRS.h"

namespace {

using mainframe_test::GuiTest;
using mainframe_test::LibraryFixture;

// Arranges and alters the glass tables behind the page's back; the page sees such a change only
// once it is refreshed.
void Sql(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
QStringList Items(QComboBox* c) {
  QStringList items;
  for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
  return items;
}

// Joins one fritted-glass row, the record set standing on it and the page editing it. The page
// works through a plain pointer to the record set, so frit is declared first and destroyed last.
// FindID has to come before LoadFromRecord, which fills the controls from the current row.
class FrittedGlassDlgTest : public GuiTest {
 protected:
  CFrittedGlassRS frit;
  CFrittedGlassDlg page;

  FrittedGlassDlgTest() {
    Sql("INSERT INTO Glass (ID,Name,Status,Thickness,Tsol,Specularity) VALUES (60,'Frit white, specular',0,6,0.3,5)");
    Sql("INSERT INTO Glass (ID,Name,Status,Thickness,Tsol,Specularity) VALUES (61,'Frit white, diffuse',0,6,0.2,5)");
    Sql("INSERT INTO FrittedGlass (ID,SubstrateID,FritDiffuseID,FritSpecularID,FritCoverage) VALUES (1,2,61,60,0.4)");
    frit.Open();
    // EXPECT and not ASSERT, since GoogleTest's ASSERT macros cannot be used in a constructor.
    EXPECT_TRUE(frit.FindID(1));
    page.m_pFritSet = &frit;
    page.LoadFromRecord();
  }
  ~FrittedGlassDlgTest() override {
    if (frit.IsOpen()) frit.Close();
  }
  // Takes the first line edit found on the page, so it holds only while that is the coverage
  // field.
  QLineEdit* Coverage() { return page.findChild<QLineEdit*>(); }
};

TEST_F(FrittedGlassDlgTest, CombosOfferSubstratesAndFritComponentsWithTheRowsChoiceSelected) {
  EXPECT_EQ(Items(page.Combo(1352)), (QStringList{"1 Clear 3mm", "2 Low-e 6mm", "3 Tint \"grey\" 4mm", "5 Abbey laminate"}));
  EXPECT_EQ(Items(page.Combo(1353)), (QStringList{"60 Frit white, specular", "61 Frit white, diffuse"}));
  EXPECT_EQ(Items(page.Combo(1354)), Items(page.Combo(1353)));
  EXPECT_EQ(page.Combo(1352)->currentText(), "2 Low-e 6mm");
  EXPECT_EQ(page.Combo(1353)->currentText(), "60 Frit white, specular");
  EXPECT_EQ(page.Combo(1354)->currentText(), "61 Frit white, diffuse");
  EXPECT_EQ(Coverage()->text(), "40.0");
  std::filesystem::create_directories(SCREENSHOT_DIR);
  page.resize(page.sizeHint().expandedTo(QSize(460, 260)));
  page.show();
  QApplication::processEvents();
  EXPECT_TRUE(page.grab().save(QString(SCREENSHOT_DIR) + "/fritted-glass-page.png"));
  // A component whose glass row is gone leaves its combo without a selection.
  Sql("DELETE FROM Glass WHERE ID=61");
  page.RefreshControls();
  EXPECT_EQ(page.Combo(1354)->currentIndex(), -1);

}

TEST_F(FrittedGlassDlgTest, ChoiceAndCoverageReachTheRowWhenItIsSaved) {
  // Position 2 is the third entry, "3 Tint", so the ID stored is 3: the ID comes from the entry,
  // not from its position.
  page.Combo(1352)->setCurrentIndex(2);
  emit page.Combo(1352)->activated(2);
  EXPECT_EQ(page.m_lSubstrateID, 3);
  EXPECT_TRUE(frit.IsFieldDirty(&frit.m_SubstrateID));
  Coverage()->setText("25");
  // UpdateData(true) carries 25 into the record set as 0.25; the row in the database changes only
  // with the Update that follows.
  ASSERT_TRUE(page.UpdateData(true));
  frit.Update();
  EXPECT_EQ(LibraryFixture::Count("SELECT SubstrateID FROM FrittedGlass WHERE ID=1"), 3);
  EXPECT_NEAR(std::stod(LibraryFixture::Text("SELECT FritCoverage FROM FrittedGlass WHERE ID=1")), 0.25, 1e-6);
  EXPECT_EQ(LibraryFixture::Count("SELECT FritSpecularID FROM FrittedGlass WHERE ID=1"), 60);
}

TEST_F(FrittedGlassDlgTest, CoverageAboveAllOfTheAreaIsRefused) {
  for (const char* typed : {"150", "-5", "abc"}) {
    SCOPED_TRACE(typed);
    ui.calls.clear();
    Coverage()->setText(typed);
    EXPECT_FALSE(page.UpdateData(true));
    ASSERT_EQ(ui.CallsOf("MessageBox").size(), 1u);
    // The refused text is replaced by the stored coverage, 0.4 shown as 40.0, and the record set
    // keeps its value.
    EXPECT_EQ(Coverage()->text(), "40.0");
    EXPECT_FLOAT_EQ(frit.m_FritCoverage, 0.4f);
  }
  // The calls are cleared on each pass, so what remains is the message for the last entry, "abc".
  EXPECT_EQ(ui.CallsOf("MessageBox")[0].text, "Frit coverage: Please enter a number.");
}

TEST_F(FrittedGlassDlgTest, ProtectedLayerCannotBeChanged) {
  // Protected first and then not, so the second pass shows that the controls are released again.
  for (bool isProtected : {true, false}) {
    page.DisableComponentSelection(isProtected);
    for (int id : {1352, 1353, 1354}) EXPECT_EQ(page.Combo(id)->isEnabled(), !isProtected) << id;
    EXPECT_EQ(Coverage()->isReadOnly(), isProtected);
  }
}

}  // namespace
