/*
 * Builds an empty PRISMO database file: tables, lookup rows and the saved query through which head
 * rows are read. Everything after the file's creation runs in one transaction, so the result is
 * either a complete database or, after an error, an exception with the half-made file removed as
 * far as the system allows.
 */
#include "libraries/PrismoDatabase.h"

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoQueryDef.h"

using fenrik::dao::dbFailOnError;

void CreatePrismoDatabase(const std::filesystem::path& file) {
  fenrik::dao::DaoDatabase db;
  // Stays outside the try block: if creation itself fails, the exception leaves at once and no
  // file at that path is deleted.
  db.Create(file.string());
  db.BeginTrans();
  try {
    // Order matters, since the index and the inserts need their tables. Each lookup table starts
    // with ID 1 as 'Unknown', and CP5GlazingProperties gives new rows glazing type 1, which
    // therefore has a name here. The index on SpectralData is not unique because a glass has many
    // wavelengths for one angle. dbFailOnError turns a failed statement into an exception, which
    // ends the loop and leads to the rollback.
    for (const char* sql : {
             "CREATE TABLE DataSources (DataSourceID long, DataSource text(255), PRIMARY KEY(DataSourceID))",
             "CREATE TABLE Coatings (CoatingID long, Coating_Name text(255), PRIMARY KEY(CoatingID))",
             "CREATE TABLE GlazingTypes (GlazingTypeID long, Type text(50), PRIMARY KEY(GlazingTypeID))",
             "CREATE TABLE Manufacturers (ManufacturerID long, Manufacturer text(255), PRIMARY KEY(ManufacturerID))",
             "CREATE TABLE Materials (MaterialID long, MaterialName text(255), PRIMARY KEY(MaterialID))",
             "CREATE TABLE GlazingProperties (GlazingID long, FileName text(255), ProductName text(255), NFRC_ID long, "
             "Thickness single, Conductivity single, Appearance text(255), ManufacturerID long, CoatingID long, "
             "Coated_Side text(255), Film_Filename text(255), Substrate_FileName text(255), MaterialID long, "
             "Acceptance text(255), TIR single, ef single, Source_ef text(255), eb single, Source_eb text(255), "
             "DataSourceID long, Time_Created Date, Database_Version text(255), Checksum_Date Date, "
             "KORV_Checksum long, Time_LastEdited Date, Precalc_StandardName text(255), Precalc_Time Date, "
             "Precalc_Tsol single, Precalc_Rfsol double, Precalc_Rbsol double, Precalc_Tvis single, "
             "Precalc_Rfvis single, Precalc_Rbvis single, Precalc_TCIEX single, Precalc_TCIEY single, "
             "Precalc_TCIEZ single, Precalc_RfCIEX single, Precalc_RfCIEY single, Precalc_RfCIEZ single, "
             "Precalc_Tdw single, Precalc_Tuv single, Precalc_TSPF single, GlazingTypeID long, Hidden bit, "
             "PRIMARY KEY(GlazingID))",
             "CREATE TABLE SpectralData (GlazingID long, WavelengthIndex long, AngleIndex long, Wavelength single, "
             "Angle single, T single, Rf single, Rb single, Tb single)",
             "CREATE INDEX SpectralDataGlazing ON SpectralData (GlazingID, AngleIndex)",
             "CREATE TABLE Chromogenics (ParentID long, [Index] short, GlzID long, PropertyValue single, "
             "PropertyType text(50), GlazingTypeID long, PRIMARY KEY(ParentID, [Index]))",
             "INSERT INTO DataSources VALUES (1, 'Unknown')",
             "INSERT INTO Coatings VALUES (1, 'Unknown')",
             "INSERT INTO Manufacturers VALUES (1, 'Unknown')",
             "INSERT INTO Materials VALUES (1, 'Unknown')",
             "INSERT INTO GlazingTypes VALUES (1, 'Unknown')",
             "INSERT INTO GlazingTypes VALUES (2, 'Monolithic')",
             "INSERT INTO GlazingTypes VALUES (3, 'Coated')",
             "INSERT INTO GlazingTypes VALUES (4, 'Film')",
             "INSERT INTO GlazingTypes VALUES (5, 'Applied Film')",
             "INSERT INTO GlazingTypes VALUES (6, 'Laminate')",
             "INSERT INTO GlazingTypes VALUES (7, 'Interlayer')",
             "INSERT INTO GlazingTypes VALUES (8, 'Glazing System')",
             "INSERT INTO GlazingTypes VALUES (9, 'Electrochromic')",
             "INSERT INTO GlazingTypes VALUES (10, 'Thermochromic')",
         })
      db.Execute(sql, dbFailOnError);
    // The name must stay the one CP5GlazingProperties::GetDefaultSQL returns for the older query,
    // or head rows could not be opened from this file. Append is what stores the definition in the
    // database.
    fenrik::dao::DaoQueryDef qd(&db);
    qd.Create("qryF5_GlazingProperties", "SELECT * FROM GlazingProperties");
    qd.Append();
    qd.Close();
    db.CommitTrans();
  } catch (...) {
    db.Rollback();
    // Closed before the removal, because Windows does not delete a file that is still held open.
    db.Close();
    // The error_code overload does not throw when the file cannot be removed, so the caller still
    // receives the original exception from the rethrow below.
    std::error_code ec;
    std::filesystem::remove(file, ec);
    throw;
  }
  db.Close();
}
