// The frame and divider editors on a small library database: the controls that follow the
// record's source, the condensation-resistance grid, protection, saving and refused entries.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>

#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "kalde/TagList.h"
#include "libraries/FrameRS.h"
#include "libraries/ui/DividerEdit.h"
#include "libraries/ui/FrameEdit.h"
#include "libraries/ui/FrameEditorViews.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/GuiTestSupport.h"
#include "mainframe/ui/MyCug.h"

namespace {

using mainframe_test::GuiTest;
using mainframe_test::LibraryFixture;

// Drives real editor widgets against the test database and checks both sides: what the controls
// show and what the [frame] table holds afterwards. A test inserts its rows with AddFrame, opens a
// view on one with Open, acts through Type, Choose or a handler such as OnSaveFrameRecord, then
// reads the row back by SQL. Controls are addressed by number through FindControl. Dialogs do not
// appear on screen: the ui object of the base fixture records them in ui.calls and answers them
// from queues, so an answer has to be queued before the action that asks for it.
class FrameEditTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    IniFile& ini = RunningProgram().m_IniFile;
    ini.SetInt(kSettingsSection, "CITemperatureType", 1);
    // Three conditions give a grid of four columns, the last one for the overall value; tests that
    // want another number set it again before they open the view.
    ini.SetInt(kSettingsSection, "CINT", 3);
    // A model file "reads" when its name does not contain "broken".
    CTagList::SetReader([](const std::filesystem::path& path, int, std::vector<CTagNodeList>&) {
      return path.string().find("broken") == std::string::npos;
    });
  }
  void TearDown() override {
    // The reader is set for the whole class, not for one object, so it would stay in force for
    // later tests if it were not removed here.
    CTagList::SetReader(nullptr);
    GuiTest::TearDown();
  }

  // Passing dbFailOnError lets a bad arranging statement show itself here and not as a puzzling
  // mismatch further on.
  static void Exec(const std::string& sql) { GetMainDatabase().Execute(sql, fenrik::dao::dbFailOnError); }

  // A frame row; Filename is given for the modelled sources.
  static void AddFrame(int id, int source, int edge, int status, const char* file = "model.kld") {
    // Several tests rely on these fixed values: the name 'Frame <id>', Uval 2.5, Pfd 50.8, Igthick
    // 24.0, Abs 0.3 and colour 255. The file name is pasted between quotes without escaping, so it
    // must not contain a single quote.
    Exec("INSERT INTO [frame] ([ID],[Status],[Name],[Uval],[U_edge],[EdgeCorrelation],[Pfd],[WettedLength],[Ucenter],"
         "[Igthick],[Abs],[Filename],[Color],[Source],[Type]) VALUES (" +
         std::to_string(id) + "," + std::to_string(status) + ",'Frame " + std::to_string(id) +
         "',2.5,3.1," + std::to_string(edge) + ",50.8,40.0,1.8,24.0,0.3,'" + file + "',255," + std::to_string(source) +
         ",2)");
  }

  // The view is initialised before it is sent to the record and shown last. The caller owns the
  // view, and its record set lives and dies with it.
  std::unique_ptr<CFrameEdit> Open(int id, bool divider = false) {
    std::unique_ptr<CFrameEdit> view(divider ? new CDividerEdit : new CFrameEdit);
    view->resize(1000, 640);
    view->OnInitialUpdate();
    view->GoToRecord(id);
    view->show();
    return view;
  }

  // Gives null when the control is not a line edit, and the callers use the result unchecked, so
  // the number must be that of an edit.
  static QLineEdit* Edit(CFrameEdit& v, int id) { return qobject_cast<QLineEdit*>(v.FindControl(id)); }
  // Goes to the database and not to the view, so it sees only what has been saved. std::stod
  // throws when the text is not a number, which fails the test.
  static double Number(const std::string& column, int id) {
    return std::stod(LibraryFixture::Text("SELECT [" + column + "] FROM [frame] WHERE [ID] = " + std::to_string(id)));
  }
  // isVisibleTo asks whether the control would show if the view did, so the answer depends on the
  // control and its parents below the view, not on the window being on screen.
  static bool Shown(CFrameEdit& v, int id) { return v.FindControl(id)->isVisibleTo(&v); }
  // Types text into an edit as the user would (the edit-changed notification included).
  static void Type(CFrameEdit& v, int id, const QString& text) {
    QLineEdit* e = Edit(v, id);
    e->setFocus();
    e->setText(text);
    // Qt emits textEdited only for typing by the user, not for setText, so the signal is sent by
    // hand.
    emit e->textEdited(text);
  }
  static void Choose(CFrameEdit& v, int id, int position) {
    auto* combo = qobject_cast<QComboBox*>(v.FindControl(id));
    combo->setCurrentIndex(position);
    // As with textEdited, setCurrentIndex does not emit activated; without this line a handler
    // tied to the user's choice would not run.
    emit combo->activated(position);
  }
  static void Screenshot(QWidget& w, const char* name) {
    // Saving an image does not create missing folders, so the folder has to exist first.
    std::filesystem::create_directories(SCREENSHOT_DIR);
    EXPECT_TRUE(w.grab().save(QString(SCREENSHOT_DIR) + "/" + name)) << name;
  }
};

TEST_F(FrameEditTest, ControlsFollowTheSourceProtectionAndEdgeCorrelation) {
  // The rows below are filled by position, so the order of these fields matters. Some flags cover
  // more than their name says: uvalReadOnly is checked on 1024 and 1046, and ucenterReadOnly on
  // 1045 and 1042, while edgeOfGlass is only about 1042 being shown.
  struct Case {
    int source, edge, status;
    bool wetted, grid, genericNote, glazingRows, uvalReadOnly, edgeListEnabled, ucenterReadOnly, edgeOfGlass;
  };
  const Case cases[] = {
      // Generic, no edge correlation: edge of glass typed in.
      {0, 0, 0, false, false, true, false, false, true, false, true},
      // ASHRAE with a class: the class gives the edge value, so it is hidden.
      {1, 2, 0, false, false, true, false, false, true, false, false},
      // KALDE: model values read-only, the grid and the wetted length shown.
      {2, 0, 0, true, true, false, true, true, false, true, true},
      // FRAME3 (not in the list) looks like a modelled frame without the grid.
      {3, 1, 0, false, false, false, true, false, false, true, true},
      // A protected generic frame: nothing can be typed, the edge value included.
      {0, 0, 256, false, false, true, false, true, false, true, true},
  };
  int id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE("source " + std::to_string(c.source) + " status " + std::to_string(c.status));
    AddFrame(id, c.source, c.edge, c.status);
    // Every case gets a results row, whatever its source, so a hidden grid is the work of the
    // source and not of missing data.
    Exec("INSERT INTO [FrameKaldeResults] ([ID],[FrameCR1],[FrameCR2],[FrameCR3],[EdgeCR1],[EdgeCR2],[EdgeCR3]) VALUES (" +
         std::to_string(id) + ",0.1,0.2,0.3,0.3,0.3,0.3)");
    auto view = Open(id);
    EXPECT_EQ(Shown(*view, 1049), c.wetted);
    EXPECT_EQ(Shown(*view, 1225), c.grid);
    EXPECT_EQ(Shown(*view, 1298), c.genericNote);
    for (int control : {1044, 1045, 1048, 1041, 1196}) EXPECT_EQ(Shown(*view, control), c.glazingRows) << control;
    EXPECT_EQ(Edit(*view, 1024)->isReadOnly(), c.uvalReadOnly);
    EXPECT_EQ(Edit(*view, 1046)->isReadOnly(), c.uvalReadOnly);
    EXPECT_EQ(view->FindControl(1043)->isEnabled(), c.edgeListEnabled);
    EXPECT_EQ(Edit(*view, 1045)->isReadOnly(), c.ucenterReadOnly);
    EXPECT_EQ(Edit(*view, 1042)->isReadOnly(), c.ucenterReadOnly);
    EXPECT_EQ(Shown(*view, 1042), c.edgeOfGlass);
    // A source the list does not offer is shown as no selection and kept when saving.
    EXPECT_EQ(qobject_cast<QComboBox*>(view->FindControl(1040))->currentIndex(), c.source <= 2 ? c.source : -1);
    if (id == 10) Screenshot(*view, "frame-editor-generic.png");
    if (c.source == 2) Screenshot(*view, "frame-editor-kalde.png");
    // Saving without an edit must leave the source as it was, for the protected row and for source
    // 3 with its empty selection too.
    view->OnSaveFrameRecord();
    EXPECT_EQ(LibraryFixture::Count("SELECT [Source] FROM [frame] WHERE [ID] = " + std::to_string(id)), c.source);
    ++id;
  }
  // Checked once after the loop: none of the five cases may have raised a dialog on opening or on
  // saving.
  EXPECT_TRUE(ui.calls.empty());
}

TEST_F(FrameEditTest, OverallCrWeighsEachConditionByAThird) {
  struct Case {
    int conditions;
    const char* overall;
  };
  // The frame row sums to 0.6 over three conditions, 100 - 33.33 x 0.6 = 80.0, and to 0.3 over
  // two, 100 - 33.33 x 0.3 = 90.0. Dividing by the number of conditions would give 85.0 for two,
  // so the second case pins the fixed third.
  for (const Case c : {Case{3, "80.0"}, Case{2, "90.0"}}) {
    // Has to be set before the view is opened, since the grid is checked as it stands after
    // opening.
    RunningProgram().m_IniFile.SetInt(kSettingsSection, "CINT", c.conditions);
    AddFrame(20 + c.conditions, 2, 0, 0);
    Exec("INSERT INTO [FrameKaldeResults] ([ID],[FrameCR1],[FrameCR2],[FrameCR3],[EdgeCR1],[EdgeCR2],[EdgeCR3]) VALUES (" +
         std::to_string(20 + c.conditions) + ",0.1,0.2,0.3,0.6,0.6,0.6)");
    auto view = Open(20 + c.conditions);
    MyCug* grid = view->CRGrid();
    // Stops the test on a wrong column count, because the checks below use the count as an index:
    // columns start at 0, so the overall column is number c.conditions.
    ASSERT_EQ(grid->GetNumberCols(), c.conditions + 1);
    EXPECT_EQ(grid->GetTopHeading(0), "@30%RH");
    EXPECT_EQ(grid->GetTopHeading(c.conditions), "Overall");
    EXPECT_EQ(grid->GetSideHeading(0), "Frame");
    EXPECT_EQ(grid->GetSideHeading(1), "Edge");
    // QuickGetText takes the column first and then the row. Single conditions are shown as stored
    // with three decimals, the overall value as a percentage with one.
    EXPECT_EQ(grid->QuickGetText(0, 0), "0.100");
    EXPECT_EQ(grid->QuickGetText(c.conditions, 0), c.overall);
    // 0.6 per condition: 100 - 33.33 x 1.8 or x 1.2.
    EXPECT_EQ(grid->QuickGetText(c.conditions, 1), c.conditions == 3 ? "40.0" : "60.0");
    EXPECT_EQ(qobject_cast<QGroupBox*>(view->FindControl(1226))->title().toStdString(),
              "Condensation Resistance based on Kalde CR simulation");
  }
}

TEST_F(FrameEditTest, UnreadableModelShowsTheMessageInPlaceOfTheGrid) {
  // The name makes the reader set in SetUp return false, which stands for a model that cannot be
  // read.
  AddFrame(30, 2, 0, 0, "broken.kld");
  auto view = Open(30);
  EXPECT_FALSE(Shown(*view, 1225));
  ASSERT_TRUE(Shown(*view, 1275));
  EXPECT_EQ(qobject_cast<QLabel*>(view->FindControl(1275))->text().toStdString(),
            "Trouble loading Kalde file. CR data is unavailable.");
  MyCug* grid = view->CRGrid();
  // The hidden grid is still laid out with its columns and headings; only the overall cell stays
  // without text.
  ASSERT_EQ(grid->GetNumberCols(), 4);
  EXPECT_EQ(grid->GetTopHeading(3), "Overall");
  EXPECT_FALSE(grid->HasText(3, 0));
}

TEST_F(FrameEditTest, SourceChangesFromKaldeClearTheEdgeCorrelationAndResults) {
  AddFrame(40, 2, 3, 0);
  AddFrame(41, 0, 4, 0);
  Exec("INSERT INTO [FrameKaldeResults] ([ID],[FrameCR1]) VALUES (40,0.5)");
  auto view = Open(40);
  // Positions in the source list equal the stored Source values, so 0 picks generic. Nothing is
  // saved explicitly before the checks: the choice by itself has to reach the database.
  Choose(*view, 1040, 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT [EdgeCorrelation] FROM [frame] WHERE [ID] = 40"), 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT [Source] FROM [frame] WHERE [ID] = 40"), 0);
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [FrameKaldeResults] WHERE [ID] = 40"), 0);
  EXPECT_FALSE(Shown(*view, 1225));

  // Generic to ASHRAE keeps the class chosen.
  view->GoToRecord(41);
  // The counterpart to the first half: only leaving source 2 clears the edge correlation, so class
  // 4 must survive a change from 0 to 1.
  Choose(*view, 1040, 1);
  EXPECT_EQ(LibraryFixture::Count("SELECT [EdgeCorrelation] FROM [frame] WHERE [ID] = 41"), 4);
  EXPECT_EQ(LibraryFixture::Count("SELECT [Source] FROM [frame] WHERE [ID] = 41"), 1);
}

// The colour button shows the record's colour (stored red in the low byte) over its whole area,
// and follows the record moved to.
TEST_F(FrameEditTest, ColourButtonIsFilledWithTheRecordsColour) {
  AddFrame(70, 0, 0, 0);
  AddFrame(71, 0, 0, 0);
  Exec("UPDATE [frame] SET [Color] = " + std::to_string(0x80FF00) + " WHERE [ID] = 71");
  auto view = Open(70);
  view->show();
  QWidget* button = view->FindControl(1220);
  ASSERT_NE(button, nullptr);
  // Record 70 keeps the 255 from AddFrame, which is red alone. In 0x80FF00 the low byte 00 is red,
  // FF is green and 80 is blue, giving (0, 255, 128); reading the bytes in the opposite order
  // would swap red and blue.
  const struct {
    int id;
    QColor colour;
  } cases[] = {{70, QColor(255, 0, 0)}, {71, QColor(0, 255, 128)}};
  for (const auto& c : cases) {
    view->GoToRecord(c.id);
    // Lets events left pending by the move run before the button is captured.
    QApplication::processEvents();
    const QImage image = button->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QColor(image.pixel(image.width() / 2, image.height() / 2)), c.colour) << c.id;
    // A point three pixels from the left and bottom edges shows that the fill reaches the corner
    // and is not just a patch in the middle.
    EXPECT_EQ(QColor(image.pixel(3, image.height() - 3)), c.colour) << c.id;
  }
  QImage other(10, 10, QImage::Format_RGB32);
  QPainter painter(&other);
  // 1001 is the name edit, not the colour button, so the draw handler has to decline it by
  // returning false.
  EXPECT_FALSE(view->OnDrawItem(1001, painter, other.rect()));
}

TEST_F(FrameEditTest, ProtectedRecordIgnoresBrowseAndColourAndCopiesUnprotected) {
  AddFrame(50, 2, 0, 256);
  auto view = Open(50);
  view->OnBrowse();
  view->OnColor();
  // With protection on, both handlers must return before they open a file or colour dialog.
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_FALSE(view->FindControl(1236)->isEnabled());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(view->FindControl(1236))->isChecked());
  for (int id : {1001, 1013, 1041, 1047}) EXPECT_TRUE(Edit(*view, id)->isReadOnly()) << id;

  // The copy gets status 0 while the original keeps 256, so a protected record can serve as the
  // start of an editable one.
  view->CopyRecord(50, 51, false);
  EXPECT_EQ(LibraryFixture::Count("SELECT [Status] FROM [frame] WHERE [ID] = 51"), 0);
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [frame] WHERE [ID] = 51"), "Frame 50");
  EXPECT_EQ(LibraryFixture::Count("SELECT [Status] FROM [frame] WHERE [ID] = 50"), 256);
}

TEST_F(FrameEditTest, SavedRecordStaysAsSavedWithNothingMarkedChanged) {
  AddFrame(60, 0, 0, 0);
  // A second record gives the move at the end somewhere to go.
  AddFrame(61, 0, 0, 0);
  auto view = Open(60);
  Type(*view, 1001, "Aluminium sill");
  Type(*view, 1024, "4.25");
  Type(*view, 1013, "");
  EXPECT_TRUE(view->IsSaveRecordEnabled());
  view->OnSaveFrameRecord();
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [frame] WHERE [ID] = 60"), "Aluminium sill");
  EXPECT_NEAR(Number("Uval", 60), 4.25, 1e-6);
  EXPECT_EQ(LibraryFixture::Text("SELECT [Source] FROM [frame] WHERE [ID] = 60"), "0");
  EXPECT_FALSE(view->IsSaveRecordEnabled());
  // The saved value is written back into the edit with six decimals, so the text changes from 4.25
  // to 4.250000. That rewrite must not count as an edit, or the record would be marked changed
  // again straight after saving.
  EXPECT_EQ(Edit(*view, 1024)->text().toStdString(), "4.250000");
  // Moving on asks nothing: no field was left marked behind the user's back.
  EXPECT_TRUE(view->OnMove(59650));
  EXPECT_TRUE(ui.calls.empty());
  EXPECT_EQ(view->FrameSet()->m_ID, 61);
}

TEST_F(FrameEditTest, RefusedEntryLeavesTheWholeRecordUnchanged) {
  struct Case {
    int control;
    const char* text;
    const char* message;
  };
  // Each entry fails in its own way: above the upper limit, not purely a number because of the
  // unit after it, and below zero.
  const Case cases[] = {
      {1047, "1.5", "Material Abs: Please enter a number between 0 and 1"},
      {1046, "12 mm", "Projected Frame Dimension: Please enter a number."},
      {1024, "-2", "Frame U-value: Please enter a number of 0 or greater"},
  };
  AddFrame(70, 0, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The recorded calls outlive a pass of the loop, so without clearing them front() would return
    // the message of the first case.
    ui.calls.clear();
    auto view = Open(70);
    // A valid change typed along with the bad one shows that saving is all or nothing: the new
    // name must not reach the row when another field is refused.
    Type(*view, 1001, "Renamed");
    Type(*view, c.control, c.text);
    view->OnSaveFrameRecord();
    ASSERT_FALSE(ui.calls.empty());
    EXPECT_EQ(ui.calls.front().text, c.message);
    // The refused text stays in the edit so the user can correct it.
    EXPECT_EQ(Edit(*view, c.control)->text().toStdString(), c.text);
    EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [frame] WHERE [ID] = 70"), "Frame 70");
    EXPECT_NEAR(Number("Abs", 70), 0.3, 1e-6);
    EXPECT_NEAR(Number("Pfd", 70), 50.8, 1e-5);
    EXPECT_NEAR(Number("Uval", 70), 2.5, 1e-6);
  }
}

TEST_F(FrameEditTest, ShownAgainAfterAnotherViewTheRecordIsReadAfresh) {
  AddFrame(90, 0, 0, 0);
  auto view = Open(90);
  view->hide();
  // Another view (the library list, say) renames the record meanwhile.
  Exec("UPDATE [frame] SET [Name] = 'Renamed elsewhere' WHERE [ID] = 90");
  // Showing the view again is the only trigger here; no move or refresh is called, so the reload
  // has to come from the show itself, and it must stay on the same record.
  view->show();
  EXPECT_EQ(Edit(*view, 1001)->text().toStdString(), "Renamed elsewhere");
  EXPECT_EQ(view->FrameSet()->m_ID, 90);
}

TEST_F(FrameEditTest, FailedImportKeepsTheFileName) {
  AddFrame(95, 2, 0, 0);
  auto view = Open(95);
  // The test reader accepts this name, as it lacks "broken", so the import has to fail for another
  // reason than the reader's answer.
  ui.fileChoices.push_back((fixture.folder / "missing.kld").string());
  view->OnBrowse();
  ASSERT_FALSE(ui.calls.empty());
  EXPECT_EQ(ui.calls[0].kind, "ChooseOpenFile");
  EXPECT_EQ(ui.calls[0].text, "Kalde files (*.kld)|*.kld||");
  EXPECT_EQ(LibraryFixture::Text("SELECT [Filename] FROM [frame] WHERE [ID] = 95"), "model.kld");
  EXPECT_EQ(Edit(*view, 1041)->text().toStdString(), "model.kld");
}

TEST_F(FrameEditTest, ListButtonSavesAndShowsTheListOnTheRecord) {
  // Stands in for the main window and remembers only the record the list was asked to show. It is
  // declared before the view, so it outlives it.
  struct Frame : MainFrameServices {
    std::int32_t listed = 0;
    void SetListSelection(std::int32_t) override {}
    void RunDetailedViewCommand() override {}
    void ShowListView(std::int32_t id, bool) override { listed = id; }
    void ShowDetailedView(int, std::int32_t) override {}
    int GetCurrentLibraryType() const override { return 6; }
  } frame;
  SetMainFrameServices(&frame);
  AddFrame(97, 0, 0, 0);
  auto view = Open(97);
  Type(*view, 1001, "Listed");
  // Answers the question about the unsaved name that OnList raises; with Yes the name has to be
  // stored by the time the list is shown.
  ui.yesNoAnswers.push_back(YesNoAnswer::Yes);
  view->OnList();
  // The registered pointer refers to a local object, so it is withdrawn before that object goes
  // out of scope.
  SetMainFrameServices(nullptr);
  EXPECT_EQ(frame.listed, 97);
  EXPECT_EQ(LibraryFixture::Text("SELECT [Name] FROM [frame] WHERE [ID] = 97"), "Listed");
}

TEST_F(FrameEditTest, FrameAndDividerViewsAreRegistered) {
  RegisterFrameEditorViews();
  // Type 6 is the frame editor and 7 the divider editor. Both come back as CFrameEdit, so
  // IsDivider is what tells them apart.
  for (int type : {6, 7}) {
    ASSERT_TRUE(HasDetailedView(type));
    std::unique_ptr<CF5DaoRecordView> view(CreateDetailedView(type, nullptr));
    auto* edit = qobject_cast<CFrameEdit*>(view.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->IsDivider(), type == 7);
  }
}

TEST_F(FrameEditTest, UnitsFollowTheUnitSystem) {
  AddFrame(80, 2, 0, 0);
  // Set before opening, because the labels and values are checked without any later refresh.
  theUnitSystem = 0;
  auto view = Open(80);
  EXPECT_EQ(qobject_cast<QLabel*>(view->FindControl(1099))->text().toStdString(), GetUnitLabelForSystem(6, 0));
  EXPECT_EQ(qobject_cast<QLabel*>(view->FindControl(1108))->text().toStdString(), GetUnitLabelForSystem(3, 0));
  // 24 mm in inches with six decimals; 2.5 W/m2-K in Btu/h-ft2-F.
  EXPECT_NEAR(Edit(*view, 1044)->text().toDouble(), 24.0 / 25.4, 2e-6);
  // 24 / 25.4 is 0.944882 with six decimals, which makes eight characters; the length check
  // catches a change in the number of decimals that the tolerance above would let through.
  EXPECT_EQ(Edit(*view, 1044)->text().size(), 8);
  EXPECT_NEAR(Edit(*view, 1024)->text().toDouble(), 2.5 * 0.1761101732, 1e-5);
  Screenshot(*view, "frame-editor-ip.png");
}

TEST_F(FrameEditTest, DividerEditorStartsAnEmptyLibraryFromItsTemplate) {
  // Only positive IDs are removed, so a row at 0 or below stays. Record 1 can then exist
  // afterwards only if the editor made it.
  Exec("DELETE FROM [divider] WHERE [ID] > 0");
  // Open is not used here because it goes to a given record, and the library has none yet.
  std::unique_ptr<CFrameEdit> view(new CDividerEdit);
  view->resize(1000, 640);
  view->OnInitialUpdate();
  view->show();
  EXPECT_EQ(LibraryFixture::Count("SELECT COUNT(*) FROM [divider] WHERE [ID] = 1"), 1);
  EXPECT_EQ(LibraryFixture::Count("SELECT [Type] FROM [divider] WHERE [ID] = 1"), 1);
  EXPECT_EQ(qobject_cast<QLabel*>(view->FindControl(1243))->text().toStdString(), "Divider Library");
  auto* types = qobject_cast<QComboBox*>(view->FindControl(1048));
  ASSERT_EQ(types->count(), 7);
  EXPECT_EQ(types->itemText(0).toStdString(), "Divided");
  EXPECT_EQ(types->itemText(1).toStdString(), "Suspended");
  EXPECT_EQ(types->itemText(6).toStdString(), "Vertical Meeting Rail");
  // The stored Type 1 selects the entry at position 1, "Suspended", so the order of the list is
  // tied to the saved values.
  EXPECT_EQ(types->currentIndex(), 1);
  Screenshot(*view, "divider-editor.png");
}

}  // namespace
