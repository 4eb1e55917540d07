/*
 * Reads and writes the head row of a glazing layer and its spectral rows. A head recordset picks
 * its saved query at construction, is positioned by FindByID, and its GlazingID then selects the
 * spectral rows through NormalRowsSql. Both classes keep m_nFields equal to the number of columns
 * their DoFieldExchange binds, so a column added to one has to be counted in the other.
 */
#include "libraries/P5GlazingProperties.h"

#include "database/F5Database.h"
#include "platform/dao/DaoFieldExchange.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoFieldExchange;

// The choice of query is fixed here: a null db gets the newer query unless olderQuery is set,
// while the PRISMO database gets the older one whatever the caller passes.
CP5GlazingProperties::CP5GlazingProperties(DaoDatabase* db, bool olderQuery)
    : CF5DaoRecordset(db), m_bOlderQuery(olderQuery || (db && db == &GetPrismoDatabase())) {
  m_nFields = 43;
}

std::string CP5GlazingProperties::GetDefaultSQL(bool) {
  return m_bOlderQuery ? "[qryF5_GlazingProperties]" : "[qryF7_GlazingProperties]";
}

void CP5GlazingProperties::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "GlazingID", m_GlazingID);
  DFX_Text(pFX, "FileName", m_FileName);
  DFX_Text(pFX, "ProductName", m_ProductName);
  DFX_Long(pFX, "NFRC_ID", m_NFRC_ID);
  DFX_Single(pFX, "Thickness", m_Thickness);
  DFX_Single(pFX, "Conductivity", m_Conductivity);
  DFX_Text(pFX, "Appearance", m_Appearance);
  DFX_Text(pFX, "Manufacturer", m_Manufacturer);
  DFX_Text(pFX, "Coating_Name", m_Coating_Name);
  DFX_Text(pFX, "Coated_Side", m_Coated_Side);
  DFX_Text(pFX, "Film_Filename", m_Film_Filename);
  DFX_Text(pFX, "Substrate_FileName", m_Substrate_FileName);
  DFX_Text(pFX, "MaterialName", m_MaterialName);
  DFX_Text(pFX, "Acceptance", m_Acceptance);
  DFX_Single(pFX, "TIR", m_TIR);
  DFX_Single(pFX, "ef", m_ef);
  DFX_Text(pFX, "Source_ef", m_Source_ef);
  DFX_Single(pFX, "eb", m_eb);
  DFX_Text(pFX, "Source_eb", m_Source_eb);
  DFX_Text(pFX, "DataSource", m_DataSource);
  DFX_DateTime(pFX, "Time_Created", m_Time_Created);
  DFX_Text(pFX, "Database_Version", m_Database_Version);
  DFX_DateTime(pFX, "Checksum_Date", m_Checksum_Date);
  DFX_Long(pFX, "KORV_CheckSum", m_KORV_CheckSum);
  DFX_DateTime(pFX, "Time_LastEdited", m_Time_LastEdited);
  DFX_Text(pFX, "Precalc_StandardName", m_Precalc_StandardName);
  DFX_DateTime(pFX, "Precalc_Time", m_Precalc_Time);
  DFX_Single(pFX, "Precalc_Tsol", m_Precalc_Tsol);
  DFX_Double(pFX, "Precalc_Rfsol", m_Precalc_Rfsol);
  DFX_Double(pFX, "Precalc_Rbsol", m_Precalc_Rbsol);
  DFX_Single(pFX, "Precalc_Tvis", m_Precalc_Tvis);
  DFX_Single(pFX, "Precalc_Rfvis", m_Precalc_Rfvis);
  DFX_Single(pFX, "Precalc_Rbvis", m_Precalc_Rbvis);
  DFX_Single(pFX, "Precalc_TCIEX", m_Precalc_TCIEX);
  DFX_Single(pFX, "Precalc_TCIEY", m_Precalc_TCIEY);
  DFX_Single(pFX, "Precalc_TCIEZ", m_Precalc_TCIEZ);
  DFX_Single(pFX, "Precalc_RfCIEX", m_Precalc_RfCIEX);
  DFX_Single(pFX, "Precalc_RfCIEY", m_Precalc_RfCIEY);
  DFX_Single(pFX, "Precalc_RfCIEZ", m_Precalc_RfCIEZ);
  DFX_Single(pFX, "Precalc_Tdw", m_Precalc_Tdw);
  DFX_Single(pFX, "Precalc_Tuv", m_Precalc_Tuv);
  DFX_Single(pFX, "Precalc_TSPF", m_Precalc_TSPF);
  DFX_Long(pFX, "GlazingTypeID", m_GlazingTypeID);
  // A new row is of the unknown glazing type until told otherwise.
  if (pFX->m_nOperation == DaoFieldExchange::Load && GetEditMode() == fenrik::dao::dbEditAdd) {
    // Runs after the column exchange, so it replaces whatever the load put in the member. Clearing
    // the null state and marking the field dirty make the 1 part of the new row even if the caller
    // never touches the type.
    m_GlazingTypeID = 1;
    SetFieldNull(&m_GlazingTypeID, false);
    SetFieldDirty(&m_GlazingTypeID, true);
  }
}

// The current ID is whichever key was searched, so after a search by NFRC_ID it can differ from
// GetID, which returns the GlazingID. A failed search leaves it as it was.
bool CP5GlazingProperties::FindByID(std::int32_t id, bool byGlazingID) {
  if (!IsOpen()) return false;
  if (!FindFirst((byGlazingID ? "GlazingID=" : "NFRC_ID=") + std::to_string(id))) return false;
  m_lCurrentID = id;
  return true;
}

CP5SpectralDataRS::CP5SpectralDataRS(DaoDatabase* db, bool backEqualsFront)
    : CF5DaoRecordset(db), m_bBackEqualsFront(backEqualsFront) {
  // Tb is the ninth column and is bound only when the back has its own transmittance; this count
  // and the condition in DoFieldExchange must change together.
  m_nFields = backEqualsFront ? 8 : 9;
}

void CP5SpectralDataRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "GlazingID", m_GlazingID);
  DFX_Long(pFX, "WavelengthIndex", m_WavelengthIndex);
  DFX_Long(pFX, "AngleIndex", m_AngleIndex);
  DFX_Single(pFX, "Wavelength", m_Wavelength);
  DFX_Single(pFX, "Angle", m_Angle);
  DFX_Single(pFX, "T", m_T);
  if (!m_bBackEqualsFront) DFX_Single(pFX, "Tb", m_Tb);
  DFX_Single(pFX, "Rf", m_Rf);
  DFX_Single(pFX, "Rb", m_Rb);
  // Happens on each exchange, in either direction, so a value a caller put in m_Tb is lost in this
  // mode.
  if (m_bBackEqualsFront) m_Tb = m_T;
}

// For ID 12 with ordering, the text ends in "GlazingID=12 and AngleIndex=1 order by
// WavelengthIndex". Without ordering the rows may come in any sequence, so callers that pair rows
// by position need it set.
std::string CP5SpectralDataRS::NormalRowsSql(std::int32_t glazingID, bool ordered) {
  return "SELECT * from SpectralData where GlazingID=" + std::to_string(glazingID) + " and AngleIndex=1" +
         (ordered ? " order by WavelengthIndex" : "");
}
