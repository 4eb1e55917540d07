// Every field an editor registers with a physical quantity, and every list column with one,
// carries the unit its number is shown in (a temperature in degrees, "°C" or "°F"), and every
// angle "°": walked over the display-format table and the list headings of the example library,
// in SI and in IP, after the main window's unit switch.
#include <QAbstractButton>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <filesystem>
#include <map>
#include <set>

#include "EditorTestSupport.h"
#include "base/DialogFormat.h"
#include "base/Units.h"
#include "base/ui/DataExchange.h"
#include "glzsys_editor/ui/GlzSysEdit.h"
#include "shading/ui/ShadingLayerEdit.h"
#include "window/ui/WindowEdit.h"

#ifdef EXAMPLE_LIBRARY
namespace {

using editors_test::MainWindowTest;

// Whether text holds the unit as a word of its own ("mm" in "Width (mm)", not "C" in "Comment").
bool HoldsUnit(const QString& text, const QString& unit) {
  const QRegularExpression word("(^|[^A-Za-z0-9])" + QRegularExpression::escape(unit) + "($|[^A-Za-z0-9])");
  return word.match(text).hasMatch();
}

// Whether the quantity code carries a unit label: the physical quantities and the angles.
bool HasUnit(int code) { return (code >= 1 && code <= 30) || code == kQuantityDegrees; }

// Whether a field or column name is that of an angle, which is shown in degrees.
bool NamesAnAngle(const QString& name) {
  static const QRegularExpression angle("tilt|angle|latitude|orientation|azimuth|altitude",
                                        QRegularExpression::CaseInsensitiveOption);
  return angle.match(name).hasMatch();
}

QString TextOfWidget(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return QString();
}

// The texts shown beside the edit: its row of a grid, its box or form row, and its field name.
QStringList TextsBeside(QLineEdit* edit) {
  QStringList texts{QString::fromStdString(FieldNameOf(edit))};
  QWidget* parent = edit->parentWidget();
  if (!parent) return texts;
  QList<QLayout*> layouts = parent->findChildren<QLayout*>();
  if (parent->layout()) layouts.prepend(parent->layout());
  for (QLayout* layout : layouts) {
    const int index = layout->indexOf(edit);
    if (index < 0) continue;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
      int row = 0, col = 0, rs = 0, cs = 0;
      grid->getItemPosition(index, &row, &col, &rs, &cs);
      for (int c = 0; c < grid->columnCount(); ++c)
        if (QLayoutItem* item = grid->itemAtPosition(row, c)) {
          if (item->widget()) texts << TextOfWidget(item->widget());
          if (QLayout* inner = item->layout())
            for (int i = 0; i < inner->count(); ++i)
              if (inner->itemAt(i)->widget()) texts << TextOfWidget(inner->itemAt(i)->widget());
        }
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
      if (QWidget* label = form->labelForField(edit)) texts << TextOfWidget(label);
    } else {
      for (int i = 0; i < layout->count(); ++i)
        if (layout->itemAt(i)->widget()) texts << TextOfWidget(layout->itemAt(i)->widget());
    }
    // A box inside a grid cell: the rest of that grid row.
    if (QWidget* owner = layout->parentWidget())
      for (QGridLayout* grid : owner->findChildren<QGridLayout*>())
        for (int i = 0; i < grid->count(); ++i)
          if (grid->itemAt(i)->layout() == layout) {
            int row = 0, col = 0, rs = 0, cs = 0;
            grid->getItemPosition(i, &row, &col, &rs, &cs);
            for (int c = 0; c < grid->columnCount(); ++c)
              if (QLayoutItem* item = grid->itemAtPosition(row, c); item && item->widget()) texts << TextOfWidget(item->widget());
          }
  }
  return texts;
}

class UnitLabelsWalkTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    RegisterShadingEditors();
    RegisterGlzSysEditorViews();
    RegisterWindowEditors();
    CF5Database& db = GetMainDatabase();
    db.Close();
    std::filesystem::copy_file(EXAMPLE_LIBRARY, fixture.file, std::filesystem::copy_options::overwrite_existing);
    Reopen();
    // Beside the example's venetian blind, a layer of each other page with lengths: a woven
    // shade and a perforated screen of the example's slat material, and a vertical blind.
    const auto sql = [](const std::string& s) { GetMainDatabase().Execute(s, fenrik::dao::dbFailOnError); };
    const std::string layer =
        "INSERT INTO ShadingLayer (ID, Name, Type, ShadeMaterialID, PermeabilityFactor, Status, Timestamp, "
        "ConvectionFactor, Source, Version) VALUES ";
    sql(layer + "(302, 'Woven screen', 3, 201, 0.1, 0, 300, 1, 'User', 0)");
    sql("INSERT INTO WovenShades (ID, ThreadDiameter, ThreadSpacing, ShadeThickness, Tir, E1, E2) "
        "VALUES (302, 1, 4, 0.8, 0, 0.9, 0.9)");
    sql(layer + "(303, 'Perforated screen', 6, 201, 0.1, 0, 300, 1, 'User', 0)");
    sql("INSERT INTO PerforatedScreens (ID, DimX, DimY, SpacingX, SpacingY, Type, Tir, E1, E2) "
        "VALUES (303, 2, 2, 10, 10, 0, 0, 0.8, 0.8)");
    sql(layer + "(304, 'Vertical blind', 5, 201, 0.1, 0, 300, 1, 'User', 0)");
    sql("INSERT INTO VenetianBlinds (ID, SlatWidth, SlatSpacing, SlatTilt, SlatCurvature, nSegments, Tir, E1, E2, "
        "TiltChoice) VALUES (304, 25, 20, 0, 0, 5, 0, 0.9, 0.9, '0')");
  }
  void TearDown() override {
    for (int type : {kLibShadingLayer, kLibGlzSys, kLibWindow}) UnregisterDetailedView(type);
    theUnitSystem = 1;
    MainWindowTest::TearDown();
  }
};

TEST_F(UnitLabelsWalkTest, EveryFieldAndListColumnWithAQuantityCarriesTheUnitOfItsNumberInBothSystems) {
  auto frame = Start();
  const int libraries[] = {kLibWindow,  kLibGlass,        kLibGap,          kLibGlzSys, kLibEnvCond,
                           kLibFrame,   kLibDivider,      kLibShadingLayer, kLibShadeMaterial};
  int fieldsWalked = 0, columnsWalked = 0, anglesWalked = 0;
  for (int system : {1, 0, 1}) {
    // The unit switch of the main window, from the other system.
    if (theUnitSystem == system) frame->OnSwitchUnits();
    frame->OnSwitchUnits();
    ASSERT_EQ(theUnitSystem, system);
    for (int type : libraries) {
      SCOPED_TRACE("library " + std::to_string(type) + (system == 1 ? " SI" : " IP"));
      // The list's headings.
      CLibraryList* list = List(*frame, type);
      ASSERT_NE(list, nullptr);
      CLibraryGrid* grid = list->Grid();
      for (int c = 0; c < grid->GetNumberCols(); ++c) {
        const int code = grid->GetColumnCode(c);
        // An angle's column carries "°" in its unit row, whatever code it was given.
        if (NamesAnAngle(QString::fromStdString(grid->GetTopHeading(c)))) {
          EXPECT_EQ(QString::fromStdString(grid->GetColumnHeading(c)).trimmed().toStdString(), "\u00b0")
              << "column " << grid->GetTopHeading(c);
        }
        if (!HasUnit(code)) continue;
        const QString unit = QString::fromUtf8(GetUnitLabel(code)).trimmed();
        const QString other = QString::fromUtf8(GetUnitLabelForSystem(code, 1 - system)).trimmed();
        if (unit.isEmpty()) continue;
        const QString heading = QString::fromStdString(grid->GetColumnHeading(c) + " " + grid->GetTopHeading(c));
        EXPECT_TRUE(HoldsUnit(heading, unit)) << "column " << grid->GetTopHeading(c) << ": " << heading.toStdString();
        if (other != unit) EXPECT_FALSE(HoldsUnit(heading, other)) << heading.toStdString();
        ++columnsWalked;
      }
      // The editor's registered fields, on the first record and on each shading layer.
      std::vector<std::int32_t> records{grid->GetRowID(0)};
      if (type == kLibShadingLayer) records = {301, 302, 303, 304};
      for (std::int32_t record : records) {
        SCOPED_TRACE("record " + std::to_string(record));
        // A layer whose stored openness its geometry does not give is offered for saving when left.
        ui.yesNoAnswers.assign(4, YesNoAnswer::Yes);
        QWidget* editor = OpenRecord<QWidget>(*frame, type, record);
        ASSERT_NE(editor, nullptr);
        QApplication::processEvents();
        if (type == kLibShadingLayer) EXPECT_EQ(ShownID(editor), record);
        std::map<DialogHandle, QWidget*> dialogs{{DialogHandleOf(editor), editor}};
        for (QWidget* w : editor->findChildren<QWidget*>()) dialogs.emplace(DialogHandleOf(w), w);
        for (int i = 1; i < theDialogFormats.GetSize(); ++i) {
          const CDialogFormat* f = theDialogFormats.At(i);
          const auto owner = dialogs.find(f->dialog);
          if (owner == dialogs.end() || !HasUnit(f->quantity)) continue;
          // A temperature in degrees, "°C" or "°F", as the lists show it.
          const QString unit = QString::fromStdString(GetGridUnitLabel(f->quantity)).trimmed();
          const QString other = QString::fromUtf8(GetUnitLabelForSystem(f->quantity, 1 - system)).trimmed();
          if (unit.isEmpty()) continue;
          for (QLineEdit* edit : owner->second->findChildren<QLineEdit*>()) {
            if (edit->property("fenrikControlId").toInt() != f->controlId || !edit->isVisibleTo(editor)) continue;
            const QStringList beside = TextsBeside(edit);
            bool holds = false, holdsOther = false;
            for (const QString& t : beside) {
              holds = holds || HoldsUnit(t, unit);
              holdsOther = holdsOther || (other != unit && HoldsUnit(t, other));
            }
            EXPECT_TRUE(holds) << "field " << FieldNameOf(edit) << " (" << f->controlId << ", quantity " << f->quantity
                               << ") shows no \"" << unit.toStdString() << "\" beside it: "
                               << beside.join(" | ").toStdString();
            EXPECT_FALSE(holdsOther) << "field " << FieldNameOf(edit) << " shows \"" << other.toStdString()
                                     << "\" beside a number in " << unit.toStdString();
            ++fieldsWalked;
          }
        }
        // Every visible number field named for an angle shows "°" beside it.
        for (QLineEdit* edit : editor->findChildren<QLineEdit*>()) {
          if (!edit->isVisibleTo(editor) || !NamesAnAngle(QString::fromStdString(FieldNameOf(edit)))) continue;
          const QStringList beside = TextsBeside(edit);
          bool holds = false;
          for (const QString& t : beside) holds = holds || HoldsUnit(t, QStringLiteral("\u00b0"));
          EXPECT_TRUE(holds) << "angle field " << FieldNameOf(edit) << " shows no \"\u00b0\" beside it: "
                             << beside.join(" | ").toStdString();
          ++anglesWalked;
        }
        frame->OnListView();
      }
    }
  }
  // The walk met the fields and columns it is about.
  EXPECT_GT(fieldsWalked, 0);
  EXPECT_GT(columnsWalked, 0);
  EXPECT_GT(anglesWalked, 0);
}

}  // namespace
#endif
