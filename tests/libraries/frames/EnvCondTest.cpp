// Environmental conditions: the engine record with its model codes, rows created on first use,
// the removal of a record's rows, and the film coefficients of the wind-driven models.
#include <string>

#include "FramesTestSupport.h"
#include "glzsys/records/F4EnvRecords.h"
#include "libraries/EnvCondRS.h"
#include "platform/archive/TextCodec.h"
#include "platform/dao/DaoRecordset.h"

namespace {

struct EnvConditions : framestest::LibraryFixture {
  void AddRecord(int id, const std::string& name) {
    Exec("INSERT INTO EnvCond (ID, Name, Status, Timestamp, SHGCInside, SHGCOutside, UvalInside, UvalOutside) "
         "VALUES (" + std::to_string(id) + ", '" + name + "', 2, 777, 0, 0, 0, 0)");
  }
  // A condition row whose values tell the row apart: T = 10 x stored index + k.
  void AddRow(int parent, int storedIndex, int model, float hc, int direction) {
    const float base = 10.0f * static_cast<float>(storedIndex);
    Exec("INSERT INTO Conditions (ParentID, [Index], T, AirSpeed, AirDirection, RadiationFlux, Trad, Erad, hc, hr, "
         "ConvectionModel, RadiationModel) VALUES (" +
         std::to_string(parent) + ", " + std::to_string(storedIndex) + ", " + std::to_string(base + 1) + ", " +
         std::to_string(base + 2) + ", " + std::to_string(direction) + ", " + std::to_string(base + 3) + ", " +
         std::to_string(base + 4) + ", 0." + std::to_string(storedIndex) + ", " + std::to_string(hc) + ", 99, " +
         std::to_string(model) + ", 1)");
  }
  int Count(const std::string& where) {
    fenrik::dao::DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT COUNT(*) FROM Conditions WHERE " + where);
    return rs.GetFieldValue(0).AsLong();
  }
  F4EnvCondRecord Fill(int id) {
    CEnvCondRS rs;
    rs.Open();
    EXPECT_TRUE(rs.FindID(id));
    F4EnvCondRecord out;
    rs.FillF4EnvCondRecord(&out);
    return out;
  }
};

}  // namespace

TEST_F(EnvConditions, EngineRecordTakesEachCaseFromItsInsideAndOutsideRows) {
  AddRecord(7, "NFRC 100-2010");
  AddRow(7, 1, 1, 0, 0);     // U-factor inside
  AddRow(7, 2, 0, 0, 0);     // U-factor outside
  AddRow(7, 3, 3, 8.0f, 0);  // SHGC inside, fixed combined coefficient
  AddRow(7, 4, 2, 15.f, 1);  // SHGC outside, fixed convection coefficient, leeward
  const F4EnvCondRecord out = Fill(7);
  EXPECT_EQ(out.ID, 7);
  EXPECT_EQ(out.Status, 2);
  EXPECT_EQ(out.Timestamp, 777);
  EXPECT_EQ(fenrik::text::Utf16ToUtf8(out.Name.data()), "NFRC 100-2010");
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const F4EnvCondBlock& b = out.Case[static_cast<size_t>(c)];
    const float in = 10.0f * (2 * c + 1), ou = 10.0f * (2 * c + 2);
    EXPECT_FLOAT_EQ(b.Tout, ou + 1);
    EXPECT_FLOAT_EQ(b.Tin, in + 1);
    EXPECT_FLOAT_EQ(b.WindSpeed, ou + 2);
    EXPECT_FLOAT_EQ(b.Solar, ou + 3);
    EXPECT_FLOAT_EQ(b.Tsky, ou + 4);
    EXPECT_FLOAT_EQ(b.Esky, 0.1f * (2 * c + 2));
    EXPECT_FLOAT_EQ(b.Trm, in + 4);
    EXPECT_FLOAT_EQ(b.Eroom, 0.1f * (2 * c + 1));
  }
  EXPECT_EQ(out.Case[0].ModelIn, 0);
  EXPECT_EQ(out.Case[0].ModelOut, 0);
  EXPECT_FLOAT_EQ(out.Case[0].HcIn, 0.0f);
  EXPECT_EQ(out.Case[1].ModelIn, 1);
  EXPECT_FLOAT_EQ(out.Case[1].HcIn, 8.0f);
  EXPECT_EQ(out.Case[1].ModelOut, 2);
  EXPECT_FLOAT_EQ(out.Case[1].HcOut, 15.0f);
  EXPECT_EQ(out.Case[0].WindDirection, 0);
  EXPECT_EQ(out.Case[1].WindDirection, 1);
}

TEST_F(EnvConditions, ConvectionModelCodesAndCoefficients) {
  struct Case {
    int model;
    std::int32_t code;
    float hc;
    const char* text;  // in the editor's model list
  };
  // The row's hc is 12.5; only the fixed-coefficient models hand it on.
  const Case cases[] = {{0, 0, 0, "ASHRAE/NFRC Outside"},
                        {1, 0, 0, "ASHRAE/NFRC Inside"},
                        {2, 2, 12.5f, "Fixed convection coefficient"},
                        {3, 1, 12.5f, "Fixed combined coefficient"},
                        {4, -2, 0, "Yazdanian-Klems"},
                        {5, -3, 0, "Kimura"},
                        {6, 0, 0, ""}};
  int id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_STREQ(ConvectionModelText(c.model), c.text);
    AddRecord(++id, "m");
    for (int row = 1; row <= 4; ++row) AddRow(id, row, c.model, 12.5f, 0);
    const F4EnvCondRecord out = Fill(id);
    for (const F4EnvCondBlock& b : out.Case) {
      EXPECT_EQ(b.ModelIn, c.code);
      EXPECT_EQ(b.ModelOut, c.code);
      EXPECT_FLOAT_EQ(b.HcIn, c.hc);
      EXPECT_FLOAT_EQ(b.HcOut, c.hc);
    }
  }
}

TEST(EnvConditionTexts, RowsRadiationModelsAndWindDirections) {
  EXPECT_EQ(ConditionRowText(0), "U-factor: Inside");
  EXPECT_EQ(ConditionRowText(3), "SHGC: Outside");
  EXPECT_EQ(ConditionRowText(4), "");
  EXPECT_STREQ(RadiationModelText(0), "ASHRAE/NFRC");
  EXPECT_STREQ(RadiationModelText(1), "Fixed linear coefficient");
  EXPECT_STREQ(WindDirectionText(0), "Windward");
  EXPECT_STREQ(WindDirectionText(1), "Leeward");
  EXPECT_STREQ(WindDirectionText(-1), "");
}

// Filling the engine's record reads the rows there are and adds none (a calculation refuses a
// record with a missing row by name before it fills anything): a case that lacks a row reads as
// zeros. A lookup adds a missing row, with its key, only when asked to.
TEST_F(EnvConditions, MissingRowsAreReadWithoutBeingAdded) {
  AddRecord(7, "bare");
  AddRow(7, 2, 0, 0, 0);
  const F4EnvCondRecord out = Fill(7);
  EXPECT_EQ(Count("ParentID = 7"), 1) << "filling added rows";
  EXPECT_FLOAT_EQ(out.Case[0].Tout, 0.0f);
  EXPECT_FLOAT_EQ(out.Case[0].Tin, 0.0f);
  EXPECT_FLOAT_EQ(out.Case[1].Tout, 0.0f);

  CConditionsRS rows;
  rows.Open();
  ASSERT_TRUE(rows.FindOutside(7, 0));
  EXPECT_EQ(rows.GetIndex(), 1);
  EXPECT_FALSE(rows.FindInside(7, 1));
  EXPECT_EQ(Count("ParentID = 7"), 1) << "a lookup added a row";
  ASSERT_TRUE(rows.FindInside(7, 1, true));
  EXPECT_EQ(rows.m_Index, 3);
  EXPECT_EQ(Count("ParentID = 7 AND [Index] = 3 AND T IS NULL AND ConvectionModel IS NULL"), 1);
}

TEST_F(EnvConditions, DeletingARecordsRowsLeavesOthers) {
  for (int row = 1; row <= 5; ++row) AddRow(7, row, 0, 0, 0);
  for (int row = 1; row <= 4; ++row) AddRow(8, row, 0, 0, 0);
  DeleteConditionRows(7);
  EXPECT_EQ(Count("ParentID = 7"), 1);  // stored Index 5 is not one of the four
  EXPECT_EQ(Count("ParentID = 7 AND [Index] = 5"), 1);
  EXPECT_EQ(Count("ParentID = 8"), 4);
  DeleteConditionRows(42);  // nothing to delete
  EXPECT_EQ(Count("ParentID = 8"), 4);
}

TEST(FilmCoefficient, OutsideModelsAgainstHandValues) {
  struct Case {
    double speed;
    int direction, code;
    double hc;
  };
  // ISO 15099 8.3.2: hc = 4 + 4 v; Kimura: hc = 4.7 + 7.6 vs, vs = 0.25 v windward above 2 m/s
  // (0.5 m/s below), vs = 0.3 + 0.05 v leeward.
  const Case cases[] = {
      {0.0, 0, 0, 4.0},      {5.5, 0, 0, 26.0},    {5.5, 1, 0, 26.0},    {2.75, 0, 0, 15.0},
      {5.5, 0, -3, 15.15},   {5.5, 1, -3, 9.07},   {1.0, 0, -3, 8.5},    {1.0, 1, -3, 7.36},
      {0.0, 1, -3, 6.98},    {8.0, 0, -3, 19.9},   {8.0, 1, -3, 10.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " " + std::to_string(c.direction) + " " + std::to_string(c.code));
    EXPECT_NEAR(CalcFilmCoefficient(c.speed, c.direction, c.code), c.hc, 1e-9);
  }
}
