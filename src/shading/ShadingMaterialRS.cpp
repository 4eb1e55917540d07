/*
 * Reads shade materials from the ShadeMaterial table and turns the current row into a layer record
 * for the calculation. DoFieldExchange binds each column to a member, and PrepareLayerSpectra
 * copies those members into an F4LayerRecord, so a row must be loaded first. The preparation swaps
 * the two sides of a flipped layer and then, when spectra are wanted, asks GlassIDExists whether
 * the Glass table holds the same ID before it loads them.
 */
#include "shading/ShadingMaterialRS.h"

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "glzsys/records/F4Records.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"

using fenrik::dao::DaoFieldExchange;

// 35 is the number of DFX calls in DoFieldExchange; adding or removing a column there means
// changing this count too.
CShadingMaterialRS::CShadingMaterialRS(fenrik::dao::DaoDatabase* db) : CGlassRS(db) { m_nFields = 35; }

void CShadingMaterialRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Text(pFX, "Source", m_Source, 255);
  DFX_Long(pFX, "SpectralData", m_SpectralData);
  DFX_Long(pFX, "AngularFunction", m_AngularFunction);
  DFX_Single(pFX, "Thickness", m_Thickness);
  DFX_Single(pFX, "Tsol1_d", m_Tsol);
  DFX_Single(pFX, "Tsol2_d", m_Tsol2);
  DFX_Single(pFX, "Rsol1_d", m_Rsol1);
  DFX_Single(pFX, "Rsol2_d", m_Rsol2);
  DFX_Single(pFX, "Tvis1_d", m_Tvis);
  DFX_Single(pFX, "Tvis2_d", m_Tvis2);
  DFX_Single(pFX, "Rvis1_d", m_Rvis1);
  DFX_Single(pFX, "Rvis2_d", m_Rvis2);
  DFX_Single(pFX, "Tsol1_s", m_Tsol1_s);
  DFX_Single(pFX, "Tsol2_s", m_Tsol2_s);
  DFX_Single(pFX, "Rsol1_s", m_Rsol1_s);
  DFX_Single(pFX, "Rsol2_s", m_Rsol2_s);
  DFX_Single(pFX, "Tvis1_s", m_Tvis1_s);
  DFX_Single(pFX, "Tvis2_s", m_Tvis2_s);
  DFX_Single(pFX, "Rvis1_s", m_Rvis1_s);
  DFX_Single(pFX, "Rvis2_s", m_Rvis2_s);
  DFX_Single(pFX, "Tir", m_Tir);
  DFX_Single(pFX, "emis1", m_emis1);
  DFX_Single(pFX, "emis2", m_emis2);
  DFX_Single(pFX, "Conductivity", m_Conductivity);
  DFX_Text(pFX, "Comment", m_Comment);
  DFX_Text(pFX, "Manufacturer", m_Manufacturer, 255);
  DFX_Text(pFX, "ProductName", m_ProductName, 255);
  DFX_Long(pFX, "Color", m_Color);
  DFX_Text(pFX, "Certification", m_Certification, 255);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Long(pFX, "Specularity", m_Specularity);
  DFX_Single(pFX, "Version", m_Version);
}

std::string CShadingMaterialRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from ShadeMaterial where ID > 0" : "Select * from ShadeMaterial";
}

bool CShadingMaterialRS::GlassIDExists(fenrik::dao::DaoDatabase* db, std::int32_t id, bool withSpectralData) {
  try {
    fenrik::dao::DaoRecordset glass(db);
    glass.Open(fenrik::dao::dbOpenSnapshot, "SELECT SpectralData FROM Glass WHERE ID = " + std::to_string(id));
    // The field is read only once a row is known to exist. With withSpectralData set, a row whose
    // SpectralData is 0 counts as absent.
    const bool found = !glass.IsEOF() && (!withSpectralData || glass.GetFieldValue(0).AsInt64() != 0);
    glass.Close();
    return found;
  } catch (const fenrik::dao::DaoException&) {
    return false;
  }
}

int CShadingMaterialRS::PrepareLayerSpectra(F4LayerRecord* record, bool flipped, int layerIndex, bool loadSpectra) {
  record->ID = m_ID;
  record->Status = m_Status;
  record->Timestamp = m_Timestamp;
  CopyToWideBuffer(record->Name, 256, m_Name);
  record->SpectralDataKind = 0;
  record->AngularKind = kF4LayerCodeGlass;
  record->Thickness = m_Thickness;
  record->Tir = m_Tir;
  record->Conductivity = m_Conductivity;
  // Flipping exchanges side 1 and side 2: with m_Rsol1 at 0.6 and m_Rsol2 at 0.2, a flipped layer
  // gets Rsolf 0.2 and Rsolb 0.6.
  record->Tsol = flipped ? m_Tsol2 : m_Tsol;
  record->Tvis = flipped ? m_Tvis2 : m_Tvis;
  record->Rsolf = flipped ? m_Rsol2 : m_Rsol1;
  record->Rsolb = flipped ? m_Rsol1 : m_Rsol2;
  record->Rvisf = flipped ? m_Rvis2 : m_Rvis1;
  record->Rvisb = flipped ? m_Rvis1 : m_Rvis2;
  record->EmisF = flipped ? m_emis2 : m_emis1;
  record->EmisB = flipped ? m_emis1 : m_emis2;
  if (CurrentSpectralArrays() && layerIndex >= 0 && layerIndex < kF4MaxLayers) {
    CurrentSpectralArrays()->Specularity[layerIndex] = m_Specularity;
    CurrentSpectralArrays()->GlassID[layerIndex] = m_ID;
  }
  // With the matrix method on and MatrixSpectralMethod at 3, no spectra are loaded:
  // SpectralDataKind keeps the 0 set above and the ID conflict is not checked.
  if (loadSpectra && !(MatrixMethodFlag() && thePreferences.MatrixSpectralMethod == 3)) {
    // Any Glass row with this ID is a conflict, even one without spectral data. The record's
    // fields are already filled when -1 is returned.
    if (GlassIDExists(m_pDatabase, m_ID, false)) {
      ShowMessage("There is a conflict between Shading Material Library ID and the Glass Library ID (# " +
                  std::to_string(m_ID) + "). The calculation cannot be performed.");
      return -1;
    }
    // Loaded spectra give kind 1, or 2 when Certification contains a '#'. If nothing is loaded the
    // kind stays 0 and the method still returns 0.
    if (LoadSpectralData(layerIndex, flipped, CurrentSpectralArrays()))
      record->SpectralDataKind = m_Certification.find('#') != std::string::npos ? 2 : 1;
  }
  return 0;
}
