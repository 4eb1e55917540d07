#pragma once
// The shading-layer library (table ShadingLayer): the kind of layer, its shade material, the
// device row of the same ID (venetian blind, woven shade, perforated screen, fritted glass) or
// the XML file that describes it; the properties the calculation needs for every kind, the
// preparation of a layer for the calculation, and the XML cache of a file-described layer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/F5DaoRecordset.h"
#include "shading/ShadingLayerXml.h"

class AngleBasis;
class DenseMatrix;

struct F4LayerRecord;

enum ShadeType : std::int32_t {
  SHADETYPE_VENETIAN_HORIZONTAL = 0,
  SHADETYPE_DIFFUSING = 1,
  SHADETYPE_BSDF_XML = 2,
  SHADETYPE_WOVEN = 3,
  SHADETYPE_FRITTED = 4,
  SHADETYPE_VENETIAN_VERTICAL = 5,
  SHADETYPE_PERFORATED = 6,
  SHADETYPE_KALDE_FILE = 7,
};

// The calculation layer kind of a shading-layer type (2 venetian, 1 diffusing, 3 BSDF file,
// 4 woven, 5 fritted, 7 vertical venetian, 8 perforated); -1 for an unknown type.
int CalculationLayerKind(std::int32_t type);

class CShadingLayerRS : public CF5DaoRecordset {
 public:
  explicit CShadingLayerRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::string m_Name;
  std::string m_ProductName;
  std::string m_Manufacturer;
  float m_PermeabilityFactor = 0;
  float m_ConvectionFactor = 0;
  std::int32_t m_ShadeMaterialID = 0;
  std::int32_t m_Type = 0;
  std::string m_Comment;
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;
  std::string m_BSDFPath;
  std::string m_Source;
  float m_Version = 0;
  std::string m_Certification;
  float m_OpticalOpenness = 0;

  // ---- XML cache (belongs to the record of m_lCachedID) ---------------------------------------
  bool m_bDataInColumns = true;
  int m_nCellKind = -1;
  int m_nDeviceType = -1;
  std::int32_t m_lCachedID = -1;
  bool m_bCacheValid = false;
  float m_fXmlThickness = -1.0f;
  float m_fXmlConductivity = 0.45f;
  float m_fPleatedThickness = -1.0f;
  float m_fPleatedConductivity = 0.45f;
  float m_fXmlTir = 0.0f;
  float m_fXmlEmissivityFront = 0.0f;
  float m_fXmlEmissivityBack = 0.0f;
  float m_fXmlPermeability = 0.0f;

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::string GetDefaultDBName() override;
  std::uint32_t GetTypeNameID() override { return 32857; }
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  void SetTimestamp(std::int32_t time) override;
  std::string GetName() override { return m_Name; }

  // ---- Properties by type (mm, W/m-K); a missing row leaves the getter's default 0 --------------
  float GetMaterialThickness();
  float GetLayerThickness();
  float GetConductivity();
  float GetTir();
  float GetEmissivityFront();
  float GetEmissivityBack();

  // The stored BSDFPath trimmed in place and made absolute against the main database's folder.
  std::string GetBSDFPath();
  // Stores path relative to the main database's folder where it lies below it.
  void SetBSDFPathRelative(const std::string& path);

  // Fills the calculation's layer record for the layer at 0-based position i of the glazing
  // system being modelled. 0, or -1 after a message.
  int PrepareForCalc(F4LayerRecord* record, int i);

  // After a layer was deleted: offers to delete its shade material when no layer uses it.
  void DeleteAssociatedShadeMaterial(std::int32_t shadeMaterialID);
  void DeleteVenetianBlind(std::int32_t id);
  // Copies layer srcID with its device row to newID (newID < 0: the next free ID); the copy is
  // a user record (Source "User", Version 0, no certification, not protected). The ID used, or
  // -1 when srcID does not exist.
  std::int32_t CopyLayerWithDevice(std::int32_t srcID, std::int32_t newID);

  bool IsProtected() const { return (m_Status & kStatusProtected) != 0; }
  bool IsCellularShade();
  bool HasGeneratedBSDF();
  std::string BuildGeneratedBSDFName();

  // ---- XML file of types 2 and 7 -------------------------------------------------------------
  int GetBSDFDeviceType();
  int GetXmlDeviceKind();
  int ReadBSDFDeviceInfo(std::string& deviceType, std::string& basisName, std::string& detail);
  void LoadXMLThermalCache();
  void InvalidateXMLCache() { m_bCacheValid = false; }
  float GetXmlThickness();
  float GetXmlConductivity();
  float GetXmlTir();
  float GetXmlEmissivityFront();
  float GetXmlEmissivityBack();
  float GetBSDFPermeability();
  int ReadXMLMaterialInfo(std::string& name, std::string& manufacturer, float* permeability);
  bool CheckBSDFWavelengthData();
  // The angle basis of the optics file (GetOpticsFile) through the BSDF basis reader, which
  // clears m_bDataInColumns when the file stores its data by rows; the reader's result.
  int ReadBSDFBasis(AngleBasis& basis);
  // The four matrices of the optics file per band slot (0 and 1 Visible, 2 and 3 Solar), n by n
  // for the basis's n patches, with the layer's optical openness added: every value times
  // (1 - O), the transmission diagonals plus O / lambda. The band wavelengths (micrometres)
  // are appended and counted in bandCount. 0, or -1 for a file that does not parse, an
  // unknown unit or band, or a block that does not fill its matrix (the matrices of earlier
  // blocks kept). A missing file is shown and throws the int -1.
  int LoadBSDFData(const AngleBasis& basis, std::uint16_t& bandCount, std::vector<double>& wavelengths,
                   DenseMatrix* Tf, DenseMatrix* Tb, DenseMatrix* Rf, DenseMatrix* Rb);
  // The file the layer's matrices and thermal values come from: the generated BSDF of a
  // cellular layer, the stored file otherwise.
  std::string GetOpticsFile() { return SourceFile(); }
  bool ReadPleatedMaterialThickness();
  // The cellular or pleated description in the layer's own file (not the generated one), with
  // the record's permeability for materials that have none; 0 or -1 (reason in ErrorText).
  int ReadCellularShadeDescription(fenrik::shading::CellularShadeDescription& out);
  // After a KALDE run of a cellular layer, with the conductivity it found: finds the Material
  // element of the layer's file (the generated one of a cellular layer) and changes nothing, so
  // no file is altered behind the user's back. True when the element was found.
  bool WriteXMLMaterialValue(float value);

 private:
  bool IsPleated();
  // The file the thermal values and matrices come from (the generated one for cellular layers).
  std::string SourceFile();
};
