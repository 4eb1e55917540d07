// Saved queries written in Jet SQL, opened as recordsets: joins, nested joins, sub-selects,
// bracketed names with blanks and "~", text literals in double quotes, Yes/No.

#include <gtest/gtest.h>

#include "DaoTestSupport.h"
#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoQueryDef.h"
#include "platform/dao/DaoRecordset.h"

using namespace fenrik::dao;

namespace {

// Each test starts from a new lib.db filled with a small window and glazing library. The rows are
// picked so that the saved queries have something to keep and something to drop.
class JetQueryTest : public DaoTempDir {
protected:
    void SetUp() override {
        // Must come first: it sets dir_, and PathOf before it would give a bare relative "lib.db"
        // in the working directory.
        DaoTempDir::SetUp();
        db_.Create(PathOf("lib.db"));
        // Written with Jet's type names. Index in Chromogenics is a keyword in SQLite and stands
        // here without brackets, so Execute has to take it as a column name.
        const char* ddl[] = {
            "CREATE TABLE Wintypes (ID long, Type text(50), CONSTRAINT pk PRIMARY KEY (ID))",
            "CREATE TABLE Window (ID long, ChromicsIndex short, Name text(255), WintypeID short, Width single, Height single, "
            "UvalWinter single, SHGC single, Tvis single, CI single, Timestamp long, Status long, CONSTRAINT pk PRIMARY KEY (ID, ChromicsIndex))",
            "CREATE TABLE EnvCond (ID long, Name text(255))",
            "CREATE TABLE GlzSys (ID long, ChromicsIndex short, Name text(255), NLayers short, Certification text(50), Tilt single, "
            "EnvConditions long, Thickness single, UvalCenterWinter single, SHGC single, Tvis single, [Tdw-ISO] single, "
            "Timestamp long, Status long)",
            "CREATE TABLE Glass (ID long, Name text(255), ProductName text(255), Manufacturer text(50), Source text(50), "
            "Certification text(50), Color long, Thickness single, Tsol single, Rsol1 single, Rsol2 single, Tvis single, "
            "Rvis1 single, Rvis2 single, Tir single, emis1 single, emis2 single, Conductivity single, Timestamp long, Status long)",
            "CREATE TABLE GlazingTypes (GlazingTypeID long, Type text(50))",
            "CREATE TABLE DataSources (DataSourceID long, DataSource text(50))",
            "CREATE TABLE Coatings (CoatingID long, Coating_Name text(50))",
            "CREATE TABLE Manufacturers (ManufacturerID long, Manufacturer text(50))",
            "CREATE TABLE Materials (MaterialID long, MaterialName text(50))",
            "CREATE TABLE GlazingProperties (GlazingID long, NFRC_ID long, ProductName text(255), Hidden bit, "
            "GlazingTypeID long, DataSourceID long, CoatingID long, ManufacturerID long, MaterialID long)",
            "CREATE TABLE Chromogenics (ParentID long, Index Integer, GlzID long, PropertyValue single, PropertyType text(50))",
        };
        for (const char* s : ddl) db_.Execute(s, dbFailOnError);
        // Window 2 is inserted before window 1, so the order by ID is really tested. Window 1 has
        // type 9, which Wintypes lacks, and the rows with ID -1 are there for the ID > 0 filters
        // to drop.
        const char* rows[] = {
            "INSERT INTO Wintypes VALUES (1, \"Casement\")",
            "INSERT INTO Window VALUES (2, 0, 'w2', 1, 1.2, 1.5, 2.5, 0.4, 0.6, 50, 0, 0)",
            "INSERT INTO Window VALUES (2, 1, 'w2 state', 1, 1.2, 1.5, 2.5, 0.4, 0.6, 50, 0, 0)",
            "INSERT INTO Window VALUES (-1, 0, 'default', 1, 1, 1, 0, 0, 0, 0, 0, 0)",
            "INSERT INTO Window VALUES (1, 0, 'w1', 9, 1, 1, 0, 0, 0, 0, 0, 0)",
            "INSERT INTO EnvCond VALUES (1, 'NFRC 100')",
            "INSERT INTO GlzSys VALUES (1, 0, 'double', 2, '', 90, 1, 0.02, 2.7, 0.7, 0.8, 0.5, 0, 0)",
            "INSERT INTO GlzSys VALUES (1, 1, 'double tinted', 2, '', 90, 1, 0.02, 2.7, 0.5, 0.6, 0.5, 0, 0)",
            "INSERT INTO Glass (ID, Name) VALUES (1, 'clear'), (2, 'ec bleached'), (3, 'ec state'), (-1, 'default')",
            "INSERT INTO GlazingTypes VALUES (2, \"Monolithic\"), (9, \"Electrochromic\"), (11, \"Other\")",
            "INSERT INTO DataSources VALUES (1, 'KORV')",
            "INSERT INTO Coatings VALUES (0, 'none')",
            "INSERT INTO Manufacturers VALUES (5, 'Maker')",
            "INSERT INTO Materials VALUES (1, 'Glass')",
            // 10: no data source (kept by the right join); 11: hidden; 12: a type outside the list
            "INSERT INTO GlazingProperties VALUES (10, 1, 'clear', No, 2, 7, 0, 5, 1)",
            "INSERT INTO GlazingProperties VALUES (11, 1, 'hidden', Yes, 2, 1, 0, 5, 1)",
            "INSERT INTO GlazingProperties VALUES (12, 1, 'other', No, 11, 1, 0, 5, 1)",
            "INSERT INTO GlazingProperties VALUES (2, 2, 'ec', No, 9, 1, 0, 5, 1)",
            "INSERT INTO GlazingProperties VALUES (3, 3, 'ec2', No, 9, 1, 0, 5, 1)",
            // layer 2 with its state layer 3
            "INSERT INTO Chromogenics VALUES (2, 1, 2, 0, 'bleached'), (2, 2, 3, 1, 'tinted')",
        };
        for (const char* s : rows) db_.Execute(s, dbFailOnError);
    }
    // Stores the SQL under a name that a later SELECT can use like a table. In DAO, Create only
    // builds the definition and Append is what saves it in the database.
    void Save(const std::string& name, const std::string& sql) {
        DaoQueryDef qd(&db_);
        qd.Create(name, sql);
        qd.Append();
    }
    DaoDatabase db_;
};

// Reads from the current row to the end and leaves the set at EOF, so a caller must move before
// reading fields again. An empty set gives an empty vector, and a Null is expected to come out as
// "".
std::vector<std::string> Column(DaoRecordset& rs, const std::string& field) {
    std::vector<std::string> r;
    for (; !rs.IsEOF(); rs.MoveNext()) r.push_back(rs.GetFieldValue(field).AsString());
    return r;
}

TEST_F(JetQueryTest, ListQueriesOfTheLibrary) {
    // ID>0 drops -1 and ChromicsIndex=0 drops 'w2 state', which leaves windows 1 and 2. The left
    // join keeps window 1 without a type, so Type reads "" then "Casement", and CR reads 0 then
    // 50.
    Save("WindowQuery",
         "SELECT window.ID AS ID, window.Name, Wintypes.Type, window.Width, window.Height, window.UvalWinter AS Ufactor, "
         "window.SHGC, window.Tvis, window.CI as CR, window.Timestamp, window.Status FROM window LEFT JOIN Wintypes ON "
         "window.WintypeID = Wintypes.ID WHERE window.ID>0 AND Window.ChromicsIndex=0 ORDER BY window.ID;");
    // The aliases hold "#", a blank and "~", and must come back unchanged as field names. Only the
    // 'double' row has ChromicsIndex 0, so one row is left and no ORDER BY is needed.
    Save("GlzSysQuery",
         "SELECT GlzSys.ID, GlzSys.Name, GlzSys.NLayers AS [# of~Layers], GlzSys.Certification AS Mode, GlzSys.Tilt, "
         "EnvCond.Name AS [Environmental~Conditions], GlzSys.Thickness AS [Overall~Thickness], GlzSys.UvalCenterWinter AS Uval, "
         "GlzSys.SHGC, GlzSys.Tvis, GlzSys.[Tdw-ISO], GlzSys.Timestamp, GlzSys.Status FROM GlzSys LEFT JOIN EnvCond ON "
         "GlzSys.EnvConditions = EnvCond.ID WHERE GlzSys.ID > 0 AND GlzSys.ChromicsIndex = 0;");
    // An anti-join: C1 collects the state layers, and glass that matches one is dropped.
    // Chromogenics row (2, 2, 3) has GlzID 3 and ParentID 2, so C1 holds NFRC_ID 3 and glass 3
    // goes. Row (2, 1, 2) names its own parent and stays out of C1, as do properties without a
    // Chromogenics row, whose Null comparison is not true. Glass 1 and 2 remain.
    Save("GlassQuery",
         "SELECT A.ID, A.Name, A.ProductName, A.Manufacturer, A.Source, A.Certification AS Mode, A.Color, A.Thickness, A.Tsol, "
         "A.Rsol1, A.Rsol2, A.Tvis, A.Rvis1, A.Rvis2, A.Tir, A.emis1, A.emis2, A.Conductivity AS Cond, A.Timestamp, A.Status "
         "FROM Glass A LEFT OUTER JOIN (SELECT * FROM GlazingProperties LEFT OUTER JOIN Chromogenics ON "
         "GlazingProperties.GlazingID=[Chromogenics].[GlzID] WHERE [Chromogenics].[GlzID]<>[Chromogenics].[ParentID]) AS C1 "
         "ON A.ID=C1.NFRC_ID WHERE C1.NFRC_ID is NULL AND A.ID>0 ORDER BY A.ID");
    // The values are the whole column in row order, so a missing, extra or misplaced row fails the
    // comparison too.
    struct Case { const char* query; const char* field; std::vector<std::string> values; };
    const Case cases[] = {
        {"WindowQuery", "Type", {"", "Casement"}},
        {"WindowQuery", "CR", {"0", "50"}},
        {"GlzSysQuery", "# of~Layers", {"2"}},
        {"GlzSysQuery", "Environmental~Conditions", {"NFRC 100"}},
        {"GlassQuery", "Name", {"clear", "ec bleached"}},  // the state layer 3 is hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        DaoRecordset rs(&db_);
        rs.Open(dbOpenDynaset, std::string("select * from ") + c.query);
        // A dynaset is asked for, yet a set over these joined queries must report that it cannot
        // be updated.
        EXPECT_FALSE(rs.CanUpdate());
        EXPECT_EQ(Column(rs, c.field), c.values);
    }
}

TEST_F(JetQueryTest, NestedJoinsOfTheOpticalDataQuery) {
    // The right join keeps property 10 although its data source 7 does not exist. The inner joins
    // need coating 0, maker 5 and material 1 to be present, or no row would survive. The Or list
    // is in parentheses, so Hidden=No applies to every type: 11 is dropped as hidden, 12 for its
    // type "Other", and 10, 2 and 3 remain.
    Save("qryF5_GlazingProperties",
         "SELECT GlazingID, ProductName, NFRC_ID, [Manufacturers].[Manufacturer], [Coatings].[Coating_Name], "
         "[Materials].[MaterialName], [DataSources].[DataSource], [GlazingProperties].[GlazingTypeID] "
         "FROM Materials INNER JOIN (Manufacturers INNER JOIN (GlazingTypes INNER JOIN (Coatings INNER JOIN "
         "(DataSources RIGHT JOIN GlazingProperties ON DataSources.DataSourceID = GlazingProperties.DataSourceID) "
         "ON Coatings.CoatingID = GlazingProperties.CoatingID) ON GlazingTypes.GlazingTypeID = GlazingProperties.GlazingTypeID) "
         "ON Manufacturers.ManufacturerID = GlazingProperties.ManufacturerID) ON Materials.MaterialID = GlazingProperties.MaterialID "
         "WHERE ((([GlazingTypes].[Type])=\"Monolithic\" Or ([GlazingTypes].[Type])=\"Coated\" Or ([GlazingTypes].[Type])=\"Film\" "
         "Or ([GlazingTypes].[Type])=\"Applied Film\" Or ([GlazingTypes].[Type])=\"Laminate\" Or ([GlazingTypes].[Type])=\"Electrochromic\" "
         "Or ([GlazingTypes].[Type])=\"Thermochromic\" Or ([GlazingTypes].[Type])=\"Unknown\") AND (([GlazingProperties].[Hidden])=No));");
    DaoRecordset rs(&db_);
    // Set before Open, which builds the sorted selection from it. The order is numeric, 2, 3, 10;
    // sorted as text, 10 would come first.
    rs.m_strSort = "GlazingID";
    rs.Open(dbOpenSnapshot, "qryF5_GlazingProperties");
    EXPECT_EQ(Column(rs, "GlazingID"), (std::vector<std::string>{"2", "3", "10"}));
    // Column left the set at EOF, so this goes back to a real row, the one with GlazingID 10.
    rs.MoveLast();
    EXPECT_TRUE(rs.GetFieldValue("DataSource").IsNull());  // kept by the right join
    EXPECT_EQ(rs.GetFieldValue("Manufacturer").AsString(), "Maker");
    // FindFirst searches from the start of the set, so it finds the row although the current one
    // is the last. Only property 2 has NFRC_ID 2.
    ASSERT_TRUE(rs.FindFirst("NFRC_ID=2"));
    EXPECT_EQ(rs.GetFieldValue("GlazingID").AsLong(), 2);
}

}  // namespace
