#pragma once
// The optical data of glass layers, as the PRISMO database holds them and as they are kept in
// the library database after an import: the head row of a layer (GlazingProperties, read
// through a saved query) and its spectral rows (SpectralData).
#include <cstdint>
#include <string>

#include "database/F5DaoRecordset.h"
#include "platform/dao/DaoVariant.h"

class CP5GlazingProperties : public CF5DaoRecordset {
 public:
  // Bound to db (the main database when null). The older query is read when asked or when db
  // is the PRISMO database.
  explicit CP5GlazingProperties(fenrik::dao::DaoDatabase* db = nullptr, bool olderQuery = false);

  std::int32_t m_GlazingID = 0;
  std::string m_FileName;
  std::string m_ProductName;
  std::int32_t m_NFRC_ID = 0;
  float m_Thickness = 0;
  float m_Conductivity = 0;
  std::string m_Appearance;
  std::string m_Manufacturer;
  std::string m_Coating_Name;
  std::string m_Coated_Side;
  std::string m_Film_Filename;
  std::string m_Substrate_FileName;
  std::string m_MaterialName;
  std::string m_Acceptance;
  float m_TIR = 0;
  float m_ef = 0;
  std::string m_Source_ef;
  float m_eb = 0;
  std::string m_Source_eb;
  std::string m_DataSource;
  fenrik::dao::DaoDate m_Time_Created;
  std::string m_Database_Version;
  fenrik::dao::DaoDate m_Checksum_Date;
  std::int32_t m_KORV_CheckSum = 0;
  fenrik::dao::DaoDate m_Time_LastEdited;
  std::string m_Precalc_StandardName;
  fenrik::dao::DaoDate m_Precalc_Time;
  float m_Precalc_Tsol = 0;
  double m_Precalc_Rfsol = 0;
  double m_Precalc_Rbsol = 0;
  float m_Precalc_Tvis = 0;
  float m_Precalc_Rfvis = 0;
  float m_Precalc_Rbvis = 0;
  float m_Precalc_TCIEX = 0, m_Precalc_TCIEY = 0, m_Precalc_TCIEZ = 0;
  float m_Precalc_RfCIEX = 0, m_Precalc_RfCIEY = 0, m_Precalc_RfCIEZ = 0;
  float m_Precalc_Tdw = 0;
  float m_Precalc_Tuv = 0;
  float m_Precalc_TSPF = 0;
  std::int32_t m_GlazingTypeID = 1;

  bool m_bOlderQuery = false;

  std::string GetDefaultDBName() override { return "PRISMO.mdb"; }
  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::int32_t GetID() override { return m_GlazingID; }

  // When open: finds "GlazingID=id" (byGlazingID) or "NFRC_ID=id"; the ID found becomes the
  // current ID. False when closed or not found.
  bool FindByID(std::int32_t id, bool byGlazingID);
};

class CP5SpectralDataRS : public CF5DaoRecordset {
 public:
  // backEqualsFront: Tb is not read; it is a copy of T after every field exchange.
  CP5SpectralDataRS(fenrik::dao::DaoDatabase* db, bool backEqualsFront);

  std::int32_t m_GlazingID = 0;
  std::int32_t m_WavelengthIndex = 0;  // 1-based
  std::int32_t m_AngleIndex = 0;       // 1 normal incidence
  float m_Wavelength = 0;              // micrometres
  float m_Angle = 0;
  float m_T = 0;
  float m_Tb = 0;
  float m_Rf = 0;
  float m_Rb = 0;

  bool m_bBackEqualsFront = false;

  std::string GetDefaultDBName() override { return "PRISMO.mdb"; }
  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[SpectralData]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;

  // "SELECT * from SpectralData where GlazingID=<id> and AngleIndex=1", with the ordering
  // clause when ordered is set.
  static std::string NormalRowsSql(std::int32_t glazingID, bool ordered);
};
