#pragma once
// The shade-material library (table ShadeMaterial): the sheet material of slats, threads,
// screens and diffusing shades, held in the members of a glass record. Its thickness is never
// snapped to a nominal one, and its spectra share their key space with the glass library's.
#include <cstdint>
#include <string>

#include "libraries/GlassRS.h"

class CShadingMaterialRS : public CGlassRS {
 public:
  explicit CShadingMaterialRS(fenrik::dao::DaoDatabase* db = nullptr);

  // The second optical set: only stored and copied.
  float m_Tsol1_s = 0, m_Tsol2_s = 0, m_Rsol1_s = 0, m_Rsol2_s = 0;
  float m_Tvis1_s = 0, m_Tvis2_s = 0, m_Rvis1_s = 0, m_Rvis2_s = 0;
  float m_Version = 0;

  using CGlassRS::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::uint32_t GetTypeNameID() override { return 259; }
  // The glass record's preparation, with the ID conflict checked against the glass library.
  int PrepareLayerSpectra(F4LayerRecord* record, bool flipped, int layerIndex, bool loadSpectra) override;

  // Whether a Glass row with this ID exists (with spectral data, when asked).
  static bool GlassIDExists(fenrik::dao::DaoDatabase* db, std::int32_t id, bool withSpectralData);
};
