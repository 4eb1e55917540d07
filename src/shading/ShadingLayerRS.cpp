/*
 * Holds one row of the ShadingLayer table and turns it into the input of a glazing-system
 * calculation. The Type column decides where a property comes from: the shade material, the
 * device's own table under the layer's ID, the substrate glass, or the XML file named by BSDFPath.
 * Values read from that file are cached in the recordset until a row with another ID is loaded.
 * PrepareForCalc uses these getters to fill the layer record, the spectral arrays and the shade
 * device table, while ReadBSDFBasis and LoadBSDFData read the angle basis and matrices. Copying a
 * layer also copies the row of its blind, woven shade or perforated screen under the same new ID.
 */
#include "shading/ShadingLayerRS.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <pugixml.hpp>

#include "base/LibraryFileCheck.h"
#include "base/CalcInputLimits.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "database/FieldSetters.h"
#include "glzsys/records/F4Records.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/plyvex/Plyvex.h"
#include "shading/PerforatedScreenRS.h"
#include "shading/ShadeDevices.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/BsdfXml.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "libraries/GlassRS.h"
#include "shading/ShadingMaterialRS.h"
#include "shading/VenetianBlindRS.h"
#include "shading/WovenShadeRS.h"

using fenrik::dao::DaoException;
using fenrik::dao::DaoFieldExchange;
using fenrik::dao::dbOpenDynaset;

namespace {

// Opens a set of the table on db and positions it on id; false when the row is missing or the
// table cannot be read.
template <class Set>
bool OpenOn(Set& rs, std::int32_t id) {
  try {
    // The default SQL is asked for without its positive-ID filter: that form has no where clause
    // yet, so one can be appended here.
    rs.Open(dbOpenDynaset, rs.GetDefaultSQL(false) + " where ID = " + std::to_string(id));
    return !rs.IsEOF() && rs.FindID(id);
  } catch (const DaoException&) {
    return false;
  }
}

// A column of the substrate glass of fritted-glass row id; 0 when the row or its glass is missing.
float SubstrateValue(fenrik::dao::DaoDatabase* db, std::int32_t id, const char* column) {
  try {
    fenrik::dao::DaoRecordset glass(db);
    // The column name is pasted into the statement as it stands, so it has to be a column of Glass
    // written out by the caller, such as "Thickness". The join reaches the glass through
    // SubstrateID in one query, without opening the fritted-glass row first.
    glass.Open(fenrik::dao::dbOpenSnapshot, std::string("SELECT G.") + column +
                                                " FROM FrittedGlass F, Glass G WHERE F.SubstrateID = G.ID AND F.ID = " +
                                                std::to_string(id));
    return glass.IsEOF() ? 0.0f : static_cast<float>(glass.GetFieldValue(0).AsDouble());
  } catch (const DaoException&) {
    return 0.0f;
  }
}

}  // namespace

// Turns the stored type into the code that PrepareForCalc writes to the spectral arrays. Both file
// types give 3, so a reader of the code alone cannot tell a BSDF file from a KALDE file. A type
// not listed gives -1.
int CalculationLayerKind(std::int32_t type) {
  switch (type) {
    case SHADETYPE_VENETIAN_HORIZONTAL: return 2;
    case SHADETYPE_DIFFUSING: return 1;
    case SHADETYPE_BSDF_XML: return 3;
    case SHADETYPE_WOVEN: return 4;
    case SHADETYPE_FRITTED: return 5;
    case SHADETYPE_VENETIAN_VERTICAL: return 7;
    case SHADETYPE_PERFORATED: return 8;
    case SHADETYPE_KALDE_FILE: return 3;
    default: return -1;
  }
}

// The field count has to equal the number of DFX calls in DoFieldExchange, 16 at present; a new
// column changes both.
CShadingLayerRS::CShadingLayerRS(fenrik::dao::DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 16; }

// The one place that ties columns to members. A new column also needs its line in the copy that
// PrepareForCalc makes for file layers, or the device there works without it.
void CShadingLayerRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  DFX_Long(pFX, "ID", m_ID);
  DFX_Text(pFX, "Name", m_Name, 255);
  DFX_Text(pFX, "ProductName", m_ProductName, 255);
  DFX_Text(pFX, "Manufacturer", m_Manufacturer, 255);
  DFX_Single(pFX, "PermeabilityFactor", m_PermeabilityFactor);
  DFX_Single(pFX, "ConvectionFactor", m_ConvectionFactor);
  DFX_Long(pFX, "ShadeMaterialID", m_ShadeMaterialID);
  DFX_Long(pFX, "Type", m_Type);
  DFX_Text(pFX, "Comment", m_Comment, 255);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Text(pFX, "BSDFPath", m_BSDFPath, 255);
  DFX_Text(pFX, "Source", m_Source, 255);
  DFX_Single(pFX, "Version", m_Version);
  DFX_Text(pFX, "Certification", m_Certification, 255);
  DFX_Single(pFX, "OpticalOpenness", m_OpticalOpenness);
  // The XML cache belongs to one record: moving to another forgets it.
  if (pFX->m_nOperation == DaoFieldExchange::Load && m_ID != m_lCachedID) {
    // -1 lies outside the ranges that GetBSDFDeviceType and GetXmlDeviceKind accept, so their next
    // call reads the new row's file. Loading the same ID again keeps the cached values.
    m_lCachedID = m_ID;
    m_bCacheValid = false;
    m_nDeviceType = -1;
    m_nCellKind = -1;
  }
}

std::string CShadingLayerRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from ShadingLayer where ID > 0" : "Select * from ShadingLayer";
}

std::string CShadingLayerRS::GetDefaultDBName() { return RunningProgram().m_strMainDatabasePath; }

void CShadingLayerRS::SetID(std::int32_t id) { SetFieldAndUpdate(*this, m_ID, id, false); }

// Changes the member and marks it dirty but does not write the row. The caller puts Edit before it
// and Update after it, as CopyLayerWithDevice does for its fields.
void CShadingLayerRS::SetTimestamp(std::int32_t time) {
  m_Timestamp = time;
  MarkFieldDirty(&m_Timestamp, false);
}

// ---- Properties by type ----------------------------------------------------------------------

bool CShadingLayerRS::IsPleated() {
  // The type is tested first, so that other layers never open a file to answer this.
  return m_Type == SHADETYPE_BSDF_XML && GetBSDFDeviceType() == fenrik::shading::kBsdfDevicePleatedShade;
}

// The thickness of the material itself, not the depth of the whole device. A missing row gives 0,
// which the caller cannot tell from a stored 0.
float CShadingLayerRS::GetMaterialThickness() {
  switch (m_Type) {
    case SHADETYPE_BSDF_XML:
    case SHADETYPE_KALDE_FILE: return GetXmlThickness();
    case SHADETYPE_WOVEN: {
      CWovenShadeRS woven(m_pDatabase);
      return OpenOn(woven, m_ID) ? woven.m_ShadeThickness : 0.0f;
    }
    case SHADETYPE_FRITTED: return SubstrateValue(m_pDatabase, m_ID, "Thickness");
    // Blinds, diffusing layers and perforated screens come here, and so does a type the switch
    // does not know.
    default: {
      CShadingMaterialRS material(m_pDatabase);
      return OpenOn(material, m_ShadeMaterialID) ? material.m_Thickness : 0.0f;
    }
  }
}

// Differs from GetMaterialThickness only for blinds, where the width and tilt of the slats count
// as well as their thickness. Without a blind row the slat's own thickness is returned.
float CShadingLayerRS::GetLayerThickness() {
  const float material = GetMaterialThickness();
  if (m_Type != SHADETYPE_VENETIAN_HORIZONTAL && m_Type != SHADETYPE_VENETIAN_VERTICAL) return material;
  CVenetianBlindRS blind(m_pDatabase);
  if (!OpenOn(blind, m_ID)) return material;
  return calcSlatThickness(material, blind.m_SlatWidth, blind.m_SlatTilt);
}

// A woven shade has its own thickness but no conductivity of its own: here it falls to the default
// and takes the material's.
float CShadingLayerRS::GetConductivity() {
  switch (m_Type) {
    case SHADETYPE_BSDF_XML:
    case SHADETYPE_KALDE_FILE: return GetXmlConductivity();
    case SHADETYPE_FRITTED: return SubstrateValue(m_pDatabase, m_ID, "Conductivity");
    default: {
      CShadingMaterialRS material(m_pDatabase);
      return OpenOn(material, m_ShadeMaterialID) ? material.m_Conductivity : 0.0f;
    }
  }
}

namespace {
enum class MaterialValue { Tir, EmisFront, EmisBack };
// Opens the material afresh on each call, so a caller that needs several values does better to
// open the row once, as PrepareForCalc does.
float MaterialOf(fenrik::dao::DaoDatabase* db, std::int32_t id, MaterialValue which) {
  CShadingMaterialRS material(db);
  if (!OpenOn(material, id)) return 0.0f;
  switch (which) {
    case MaterialValue::Tir: return material.m_Tir;
    case MaterialValue::EmisFront: return material.m_emis1;
    case MaterialValue::EmisBack: return material.m_emis2;
  }
  return 0.0f;
}
bool IsFileType(std::int32_t type) { return type == SHADETYPE_BSDF_XML || type == SHADETYPE_KALDE_FILE; }
}  // namespace

// File layers answer from the XML cache, which may mean reading the file first; the others look up
// their material row. The two emissivity getters below choose in the same way.
float CShadingLayerRS::GetTir() {
  return IsFileType(m_Type) ? GetXmlTir() : MaterialOf(m_pDatabase, m_ShadeMaterialID, MaterialValue::Tir);
}
float CShadingLayerRS::GetEmissivityFront() {
  return IsFileType(m_Type) ? GetXmlEmissivityFront()
                            : MaterialOf(m_pDatabase, m_ShadeMaterialID, MaterialValue::EmisFront);
}
float CShadingLayerRS::GetEmissivityBack() {
  return IsFileType(m_Type) ? GetXmlEmissivityBack()
                            : MaterialOf(m_pDatabase, m_ShadeMaterialID, MaterialValue::EmisBack);
}

// ---- Paths -----------------------------------------------------------------------------------

std::string CShadingLayerRS::GetBSDFPath() {
  std::string& p = m_BSDFPath;
  // Leading dots and backslashes are dropped unless the path starts with "..", whose step to the
  // parent folder must survive. So ".\shades\a.xml" becomes "shades\a.xml", while "..\a.xml" keeps
  // its start. The trimming works on the member itself, so later tests of m_BSDFPath see the
  // shortened text.
  if (p.rfind("..", 0) != 0) {
    p.erase(0, p.find_first_not_of('.') == std::string::npos ? p.size() : p.find_first_not_of('.'));
    p.erase(0, p.find_first_not_of('\\') == std::string::npos ? p.size() : p.find_first_not_of('\\'));
  }
  while (!p.empty() && p.back() == ' ') p.pop_back();
  // No path stays an empty string instead of being resolved against the database folder;
  // LoadXMLThermalCache relies on this to recognise a layer without a file.
  if (p.empty()) return p;
  return fenrik::shading::ResolveBSDFPath(p, RunningProgram().m_strMainDatabasePath);
}

// Stores a file below the main database's folder relative to that folder, so the library can be
// moved together with its files. With the database at /data/main.mdb, /data/shades/a.xml is stored
// as "shades/a.xml". The comparison is made on the path text alone, so the file need not exist.
void CShadingLayerRS::SetBSDFPathRelative(const std::string& path) {
  namespace fs = std::filesystem;
  std::string stored = path;
  const fs::path folder = fs::path(RunningProgram().m_strMainDatabasePath).parent_path().lexically_normal();
  const fs::path file = fs::path(path).lexically_normal();
  if (file.is_absolute() && !folder.empty()) {
    const fs::path relative = file.lexically_relative(folder);
    // An empty result means that no relative path can be formed, and one starting with ".." leaves
    // the folder; in both cases the path is stored as it was given.
    if (!relative.empty() && relative.native().rfind("..", 0) != 0) stored = relative.generic_string();
  }
  SetTextField(&m_BSDFPath, stored, true);
}

// ---- XML file --------------------------------------------------------------------------------

int CShadingLayerRS::ReadBSDFDeviceInfo(std::string& deviceType, std::string& basisName, std::string& detail) {
  int type = -1, kind = -1;
  const int result = fenrik::shading::ReadBSDFDeviceInfo(GetBSDFPath(), deviceType, basisName, detail, type, kind);
  // Both members are set whatever the result, so one read serves both cached getters. A caller
  // that gets a non-zero result has to put them back to -1, as GetBSDFDeviceType and
  // GetXmlDeviceKind do.
  m_nDeviceType = type;
  m_nCellKind = kind;
  return result;
}

int CShadingLayerRS::GetBSDFDeviceType() {
  // Only 0 to 7 counts as known. Any other value leads to a new read of the file on each call, as
  // long as the layer has a path.
  if (m_nDeviceType >= 0 && m_nDeviceType <= 7) return m_nDeviceType;
  if (m_BSDFPath.empty()) return -1;
  std::string a, b, c;
  if (ReadBSDFDeviceInfo(a, b, c) != 0) m_nDeviceType = m_nCellKind = -1;
  return m_nDeviceType;
}

int CShadingLayerRS::GetXmlDeviceKind() {
  // The cell kind is found by the same read as the device type but has its own range, 0 to 4.
  if (m_nCellKind >= 0 && m_nCellKind <= 4) return m_nCellKind;
  if (m_BSDFPath.empty()) return -1;
  std::string a, b, c;
  if (ReadBSDFDeviceInfo(a, b, c) != 0) m_nDeviceType = m_nCellKind = -1;
  return m_nCellKind;
}

// A KALDE layer is cellular by its type alone. A BSDF layer has to be asked for its device type,
// and a pleated shade counts as cellular here too.
bool CShadingLayerRS::IsCellularShade() {
  if (m_Type == SHADETYPE_KALDE_FILE) return true;
  if (m_Type != SHADETYPE_BSDF_XML) return false;
  const int d = GetBSDFDeviceType();
  return d == fenrik::shading::kBsdfDeviceCellularShade || d == fenrik::shading::kBsdfDevicePleatedShade;
}

// The path is tested first: without one there is nothing to generate from, and no device type
// needs to be read.
bool CShadingLayerRS::HasGeneratedBSDF() { return !m_BSDFPath.empty() && IsCellularShade(); }

std::string CShadingLayerRS::BuildGeneratedBSDFName() {
  if (!HasGeneratedBSDF()) return {};
  return fenrik::shading::GeneratedBSDFName(GetBSDFPath(), m_Type == SHADETYPE_KALDE_FILE);
}

// The file that holds the thermal values and matrices: the generated one for cellular and pleated
// shades, the layer's own for the rest. Device type, material info and the cellular description
// are read from GetBSDFPath instead, because they describe the original file.
std::string CShadingLayerRS::SourceFile() {
  return HasGeneratedBSDF() ? BuildGeneratedBSDFName() : GetBSDFPath();
}

bool CShadingLayerRS::WriteXMLMaterialValue(float value) {
  (void)value;  // stored nowhere: the file format has no element of ours for it
  const std::string file = m_BSDFPath.empty() ? GetBSDFPath() : SourceFile();
  return fenrik::shading::HasXmlMaterial(file);
}

bool CShadingLayerRS::ReadPleatedMaterialThickness() {
  // The conductivity of a pleated shade is this fixed value; only the thickness is read from the
  // file. It is set even when that read fails.
  m_fPleatedConductivity = 0.45f;
  return fenrik::shading::ReadPleatedMaterialThickness(GetBSDFPath(), m_fPleatedThickness);
}

int CShadingLayerRS::ReadCellularShadeDescription(fenrik::shading::CellularShadeDescription& out) {
  return fenrik::shading::ReadCellularShadeDescription(GetBSDFPath(), m_PermeabilityFactor, out);
}

// Fills all the cached XML values in one read. The cache is marked valid only at the end, so after
// a failure the next getter tries the file again.
void CShadingLayerRS::LoadXMLThermalCache() {
  const int d = GetBSDFDeviceType();
  const std::string file = SourceFile();
  fenrik::shading::XmlThermalValues values;
  // The loader starts from the layer's own factor; the record takes a new one below only when the
  // loader reports that it read one.
  values.permeability = m_PermeabilityFactor;
  m_bCacheValid = false;
  const bool read = !file.empty() && fenrik::shading::LoadXmlThermalValues(file, values);
  // Copied even after a failed read, so that the getters return what the loader left in the fresh
  // structure and not the values of an earlier load.
  m_fXmlThickness = values.thickness;
  m_fXmlConductivity = values.conductivity;
  m_fXmlTir = values.tir;
  m_fXmlEmissivityFront = values.emissivityFront;
  m_fXmlEmissivityBack = values.emissivityBack;
  m_fXmlPermeability = values.permeability;
  if (!read) return;
  // From here on the file's permeability stands in the record's member, so every later user of
  // m_PermeabilityFactor, including the copy made in PrepareForCalc, gets the file's value.
  if (values.permeabilityRead) m_PermeabilityFactor = values.permeability;
  // The thickness and conductivity getters of a pleated shade return the separate pleated values,
  // so its cache counts as valid only when those were read too.
  m_bCacheValid = (m_Type == SHADETYPE_BSDF_XML && d == fenrik::shading::kBsdfDevicePleatedShade)
                      ? ReadPleatedMaterialThickness()
                      : true;
}

float CShadingLayerRS::GetXmlThickness() {
  if (!m_bCacheValid) LoadXMLThermalCache();
  // IsPleated is asked after the load, because the load has filled both sets of values and this
  // only picks one.
  return IsPleated() ? m_fPleatedThickness : m_fXmlThickness;
}
float CShadingLayerRS::GetXmlConductivity() {
  if (!m_bCacheValid) LoadXMLThermalCache();
  return IsPleated() ? m_fPleatedConductivity : m_fXmlConductivity;
}
float CShadingLayerRS::GetXmlTir() {
  if (!m_bCacheValid) LoadXMLThermalCache();
  return m_fXmlTir;
}
float CShadingLayerRS::GetXmlEmissivityFront() {
  if (!m_bCacheValid) LoadXMLThermalCache();
  return m_fXmlEmissivityFront;
}
float CShadingLayerRS::GetXmlEmissivityBack() {
  if (!m_bCacheValid) LoadXMLThermalCache();
  return m_fXmlEmissivityBack;
}
float CShadingLayerRS::GetBSDFPermeability() {
  if (!m_bCacheValid) LoadXMLThermalCache();
  return m_fXmlPermeability;
}

int CShadingLayerRS::ReadXMLMaterialInfo(std::string& name, std::string& manufacturer, float* permeability) {
  return fenrik::shading::ReadXMLMaterialInfo(GetBSDFPath(), name, manufacturer, permeability);
}

bool CShadingLayerRS::CheckBSDFWavelengthData() { return fenrik::shading::CheckBSDFWavelengthData(GetBSDFPath()); }

// Comes before LoadBSDFData on the same object: that method needs the finished basis for its
// matrix size and passes m_bDataInColumns on to the parser.
int CShadingLayerRS::ReadBSDFBasis(AngleBasis& basis) {
  return ReadBsdfXmlAngleBasis(SourceFile(), basis, m_bDataInColumns);
}

// Returns 0, or -1 for a file it cannot use. Wavelengths are appended and bandCount is added to,
// so the caller starts with an empty list and 0. Visible fills slots 0 and 1 and Solar 2 and 3, so
// each of the four matrix arrays needs room for four when the file has both bands.
int CShadingLayerRS::LoadBSDFData(const AngleBasis& basis, std::uint16_t& bandCount, std::vector<double>& wavelengths,
                                  DenseMatrix* Tf, DenseMatrix* Tb, DenseMatrix* Rf, DenseMatrix* Rb) {
  const std::string path = SourceFile();
  if (const std::string problem = LibraryFileProblem(path); !problem.empty()) {
    ShowMessage(problem);
    // A problem with the library file leaves by an exception of type int, not by the return value,
    // so the caller has to handle both ways out.
    throw -1;
  }
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return -1;
  const pugi::xml_node layer = doc.child("WindowElement").child("Optical").child("Layer");
  const int n = basis.patchTotal;
  if (n < 1 || !layer.child("WavelengthData")) return -1;
  const auto direction = [](pugi::xml_node data) {
    return std::string(data.child("WavelengthDataBlock").child("WavelengthDataDirection").text().get());
  };

  // Bands: the front transmissions in document order; the first one's unit decides.
  std::string unit;
  for (const pugi::xml_node data : layer.children("WavelengthData")) {
    // A band has a block for each direction; counting only the front transmissions counts it once.
    if (direction(data) != "Transmission Front") continue;
    const pugi::xml_node wavelength = data.child("Wavelength");
    const std::string band = wavelength.text().get();
    if (!wavelength || band.empty() || !wavelength.attribute("unit")) return -1;
    if (unit.empty()) unit = wavelength.attribute("unit").value();
    // An integral band is given by its two ends in micrometres, hence two entries for each. A file
    // with Visible and then Solar yields 0.38, 0.78, 0.79, 2.5 and raises bandCount by 4.
    if (unit == "Integral") {
      if (band == "Visible")
        wavelengths.insert(wavelengths.end(), {0.38, 0.78});
      else if (band == "Solar")
        wavelengths.insert(wavelengths.end(), {0.79, 2.5});
      else
        return -1;
      bandCount = static_cast<std::uint16_t>(bandCount + 2);
    } else if (unit == "Nanometer") {
      char* end = nullptr;
      // Nanometres become micrometres, the unit of the integral limits: 550 is stored as 0.55.
      // Text without a leading number leaves end at its start and is refused, as are infinity and
      // NaN.
      const double nm = std::strtod(band.c_str(), &end);
      if (end == band.c_str() || !std::isfinite(nm)) return -1;
      wavelengths.push_back(nm * 0.001);
      bandCount = static_cast<std::uint16_t>(bandCount + 1);
    } else {
      return -1;
    }
  }

  // Matrices: each block into its band's slot and the next.
  const float openness = m_OpticalOpenness;
  for (const pugi::xml_node data : layer.children("WavelengthData")) {
    if (!data.child("WavelengthDataBlock")) {
      ShowMessage("XML error: WavelengthDataBlock not found");
      return -1;
    }
    const std::string dir = direction(data);
    DenseMatrix* set = dir == "Transmission Front"  ? Tf
                       : dir == "Transmission Back" ? Tb
                       : dir == "Reflection Front"  ? Rf
                       : dir == "Reflection Back"   ? Rb
                                                    : nullptr;
    const std::string band = data.child("Wavelength").text().get();
    const int slot = band == "Visible" ? 0 : band == "Solar" ? 2 : -1;
    // A block of another direction, or of a band other than Visible and Solar, is passed over and
    // does not fail the file.
    if (!set || slot < 0) continue;
    DenseMatrix& m = set[slot];
    const std::string text = data.child("WavelengthDataBlock").child("ScatteringData").text().get();
    int numbers = 0;
    std::string entry;
    if (const int parsed = ParseScatteringData(text, n, m, m_bDataInColumns, &numbers, &entry); parsed != 0) {
      ShowMessage(ScatteringDataMessage(parsed, path, band + " " + dir, n, numbers, entry, ScatteringDataSeparator(text)));
      return -1;
    }
    // The file describes the closed part of the shade, so its values count for the share 1 -
    // openness. With an openness of 0.1 an entry of 2.0 becomes 1.8. An openness of 0 leaves the
    // matrix unchanged.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) m[i][j] *= 1.0 - openness;
    // The open share lets light through without changing its direction, so it belongs on the
    // diagonal of the transmissions alone. Dividing by lambda undoes the weighting applied when a
    // matrix is summed over directions: with an openness of 0.1 and a lambda of 0.05 the entry
    // grows by 2, which weighs 0.1 again. The basis therefore needs a non-zero lambda for each
    // patch.
    if (dir == "Transmission Front" || dir == "Transmission Back")
      for (int i = 0; i < n; ++i) m[i][i] += openness / basis.lambdas[static_cast<std::size_t>(i)];
    // The second slot is the other end of the same band, so the property is constant across it.
    set[slot + 1] = m;
  }
  return 0;
}

// ---- Calculation -----------------------------------------------------------------------------

int CShadingLayerRS::PrepareForCalc(F4LayerRecord* record, int i) {
  // The per-layer entries may be written only when there is a current block and i lies inside it;
  // otherwise those writes are skipped.
  const bool inBlock = CurrentSpectralArrays() && i >= 0 && i < kF4MaxLayers;
  if (m_Type == SHADETYPE_FRITTED) {
    // 0 stands for no substrate. A failed or empty query leaves it so, and the glass step is then
    // skipped.
    std::int32_t substrate = 0;
    try {
      fenrik::dao::DaoRecordset frit(m_pDatabase);
      frit.Open(fenrik::dao::dbOpenSnapshot, "SELECT SubstrateID FROM FrittedGlass WHERE ID = " + std::to_string(m_ID));
      if (!frit.IsEOF()) substrate = static_cast<std::int32_t>(frit.GetFieldValue(0).AsInt64());
    } catch (const DaoException&) {
    }
    CGlassRS glass(m_pDatabase);
    if (substrate != 0 && OpenOn(glass, substrate)) {
      // The substrate gets the record first and the layer's own ID, status and name are written
      // afterwards, so the record carries the identity of the layer and not of its glass.
      if (glass.PrepareLayerSpectra(record, false,
                                    i, !(thePreferences.MatrixSpectralMethod == 3)) != 0)
        return -1;
    }
  }
  record->ID = m_ID;
  record->Status = m_Status;
  record->Timestamp = m_Timestamp;
  CopyToWideBuffer(record->Name, 256, m_Name);
  record->AngularKind = kF4LayerCodeGlass;
  // The field is reset for the other types, so the state left by the substrate glass is kept here
  // and put back in the fritted case below.
  const std::int32_t frittedState = record->SpectralDataKind;
  record->SpectralDataKind = 0;

  CShadingMaterialRS material(m_pDatabase);
  const bool haveMaterial = OpenOn(material, m_ShadeMaterialID);
  record->Thickness = GetMaterialThickness();
  record->Conductivity = GetConductivity();
  // A fritted layer is left out, or the material's optics would overwrite those of its substrate
  // glass.
  if (m_Type != SHADETYPE_FRITTED && haveMaterial) {
    record->Tsol = material.m_Tsol;
    record->Rsolf = material.m_Rsol1;
    record->Rsolb = material.m_Rsol2;
    record->Tvis = material.m_Tvis;
    record->Rvisf = material.m_Rvis1;
    record->Rvisb = material.m_Rvis2;
    record->Tir = material.m_Tir;
    record->EmisF = material.m_emis1;
    record->EmisB = material.m_emis2;
  }
  if (inBlock) CurrentSpectralArrays()->GlassID[i] = m_ID;

  if (m_Type != SHADETYPE_FRITTED && haveMaterial && material.m_SpectralData != 0 &&
      thePreferences.MatrixSpectralMethod != 3) {
    // A material whose spectra are used may not share its ID with a glass, so a clash stops the
    // calculation before any spectra are loaded.
    if (CShadingMaterialRS::GlassIDExists(m_pDatabase, material.m_ID, true)) {
      ShowMessage("There is a conflict between Shading Material ID and NFRC ID (# " + std::to_string(material.m_ID) +
                  "). The calculation cannot be performed.");
      return -1;
    }
    // Stays 0 when the spectra cannot be loaded. Otherwise a "#" in the certification text gives 2
    // and its absence 1.
    if (material.LoadSpectralData(i, false, CurrentSpectralArrays()))
      record->SpectralDataKind = material.m_Certification.find('#') != std::string::npos ? 2 : 1;
  }

  // Despite its name, the entry receives the layer kind from CalculationLayerKind, which is -1 for
  // an unknown type.
  if (inBlock) CurrentSpectralArrays()->Specularity[i] = CalculationLayerKind(m_Type);
  ShadeDeviceTable& table = TheShadeDeviceTable();
  // The device table gets the infrared values of the bare material, while the record takes those
  // of the device row. The two differ for a blind or woven shade, so they are not interchangeable.
  const auto materialInfrared = [&] {
    table.SetInfraredTransmittance(i, haveMaterial ? material.m_Tir : 0.0f);
    table.SetFrontEmissivity(i, haveMaterial ? material.m_emis1 : 0.0f);
    table.SetBackEmissivity(i, haveMaterial ? material.m_emis2 : 0.0f);
  };
  // A device layer without its geometry row cannot be calculated: the record's defaults are
  // no blind the user described.
  const auto missingRow = [&](const char* what) {
    ShowMessage("The " + std::string(what) + " of shading layer " + std::to_string(m_ID) + " (layer " +
                std::to_string(i + 1) + ") cannot be found; the glazing system cannot be calculated.");
    return -1;
  };
  // A stored value of the layer or its device that the calculation cannot use refuses it.
  const std::string self = "Shading layer " + std::to_string(m_ID) + " (" + m_Name + ")";
  // Shows the message itself and returns true when a value is unusable, so the caller only has to
  // return -1. Columns are given by their names in the table, not by the members.
  const auto refused = [&](const fenrik::dao::DaoRecordset& rs, std::string_view table,
                           const std::vector<std::string_view>& columns) {
    const std::string message = CheckCalcInputs(rs, self, table, columns);
    if (!message.empty()) ShowMessage(message);
    return !message.empty();
  };
  if (refused(*this, "ShadingLayer", {"PermeabilityFactor"})) return -1;
  if (haveMaterial && m_Type != SHADETYPE_FRITTED) {
    // The material's values this layer takes: its infrared values always; its integrated
    // optics unless its spectra replace them; its thickness and conductivity unless the file
    // (BSDF, KALDE) or the woven shade's own thickness gives them.
    std::vector<std::string_view> columns = {"Tir", "emis1", "emis2"};
    // The exact opposite of the condition under which the spectra are loaded above; the two have
    // to be changed together, or values in use would go unchecked.
    if (!(material.m_SpectralData != 0 && thePreferences.MatrixSpectralMethod != 3))
      columns.insert(columns.end(), {"Tsol1_d", "Rsol1_d", "Rsol2_d", "Tvis1_d", "Rvis1_d", "Rvis2_d"});
    if (m_Type != SHADETYPE_BSDF_XML && m_Type != SHADETYPE_KALDE_FILE) {
      columns.push_back("Conductivity");
      if (m_Type != SHADETYPE_WOVEN) columns.push_back("Thickness");
    }
    const std::string message = CheckCalcInputs(
        material, self + ", shade material " + std::to_string(material.m_ID) + " (" + material.m_Name + ")",
        "ShadeMaterial", columns);
    if (!message.empty()) {
      ShowMessage(message);
      return -1;
    }
  }
  switch (m_Type) {
    case SHADETYPE_VENETIAN_HORIZONTAL:
    case SHADETYPE_VENETIAN_VERTICAL: {
      auto blind = std::make_unique<CVenetianBlindRS>(m_pDatabase);
      if (!OpenOn(*blind, m_ID)) return missingRow("venetian blind");
      // Tir, E1 and E2 are the blind's results when the device works out its infrared values (an
      // older library holds them Null): inputs only when it does not.
      std::vector<std::string_view> columns = {"SlatWidth", "SlatSpacing", "SlatTilt", "SlatCurvature"};
      if (thePreferences.VenetianFIRCalcMethod < 0) columns.insert(columns.end(), {"Tir", "E1", "E2"});
      if (refused(*blind, "VenetianBlinds", columns)) return -1;
      record->Tir = blind->m_Tir;
      record->EmisF = blind->m_E1;
      record->EmisB = blind->m_E2;
      table.SetMaterialID(i, material.m_ID);
      materialInfrared();
      // The device takes over the blind, and the pointer is empty afterwards, so everything needed
      // from the row is checked and read before this line. The other device cases keep the same
      // order.
      table.SetDevice(i, std::make_unique<fenrik::shading::VenetianShadeDevice>(std::move(blind)));
      break;
    }
    case SHADETYPE_WOVEN: {
      // A non-zero Tir is only reported and preparation goes on, whereas unequal front and back
      // reflectances below refuse the layer.
      if (haveMaterial && material.m_Tir != 0.0f)
        ShowMessage("Error: If the material is to be used for Woven Shade, TIR must be 0");
      if (haveMaterial && (material.m_Rsol1 != material.m_Rsol2 || material.m_Rvis1 != material.m_Rvis2)) {
        ShowMessage("Error:  Woven shade of layer " + std::to_string(i + 1) +
                    " has different reflectance on front and back");
        return -1;
      }
      auto woven = std::make_unique<CWovenShadeRS>(m_pDatabase);
      if (!OpenOn(*woven, m_ID)) return missingRow("woven shade");
      // The same for a woven shade, whose device works out its infrared values from method 1 on.
      std::vector<std::string_view> columns = {"ThreadDiameter", "ThreadSpacing"};
      // The limit is one higher than for blinds: with method 0 a woven shade still needs its
      // stored infrared values, while a blind does not.
      if (thePreferences.VenetianFIRCalcMethod < 1) columns.insert(columns.end(), {"Tir", "E1", "E2"});
      if (refused(*woven, "WovenShades", columns)) return -1;
      record->Tir = woven->m_Tir;
      record->EmisF = woven->m_E1;
      record->EmisB = woven->m_E2;
      table.SetMaterialID(i, material.m_ID);
      materialInfrared();
      table.SetDevice(i, std::make_unique<fenrik::shading::WovenShadeDevice>(std::move(woven)));
      break;
    }
    case SHADETYPE_FRITTED: {
      record->SpectralDataKind = frittedState;
      auto frit = std::make_unique<CFrittedGlassRS>(m_pDatabase);
      if (!OpenOn(*frit, m_ID)) return missingRow("fritted glass");
      ShadeInfrared infrared;
      CGlassRS substrate(m_pDatabase);
      // Without a substrate row the infrared values keep the defaults of ShadeInfrared, and the
      // record's own are left as they are.
      if (OpenOn(substrate, frit->m_SubstrateID)) {
        infrared = {substrate.m_Tir, substrate.m_emis1, substrate.m_emis2};
        record->Tir = substrate.m_Tir;
        record->EmisF = substrate.m_emis1;
        record->EmisB = substrate.m_emis2;
      }
      table.SetInfraredTransmittance(i, infrared.transmittance);
      table.SetFrontEmissivity(i, infrared.emissivityFront);
      table.SetBackEmissivity(i, infrared.emissivityBack);
      table.SetDevice(i, std::make_unique<fenrik::shading::FrittedShadeDevice>(std::move(frit), i, infrared));
      break;
    }
    case SHADETYPE_PERFORATED: {
      auto screen = std::make_unique<CPerforatedScreenRS>(m_pDatabase);
      if (!OpenOn(*screen, m_ID)) return missingRow("perforated screen");
      // Tir, E1 and E2 are the screen's results (the device works them out): no inputs.
      if (refused(*screen, "PerforatedScreens", {"DimX", "SpacingX", "SpacingY"})) return -1;
      // Only the emissivities come from the screen row; Tir in the record remains the one taken
      // from the material above.
      record->EmisF = screen->m_E1;
      record->EmisB = screen->m_E2;
      table.SetMaterialID(i, material.m_ID);
      materialInfrared();
      table.SetThickness(i, haveMaterial ? material.m_Thickness : 0.0f);
      table.SetDevice(i, std::make_unique<fenrik::shading::PerforatedShadeDevice>(std::move(screen)));
      break;
    }
    case SHADETYPE_BSDF_XML:
    case SHADETYPE_KALDE_FILE: {
      // Read before the copy below is made, because loading the file can replace
      // m_PermeabilityFactor and the copy should carry the result.
      const ShadeInfrared infrared{GetXmlTir(), GetXmlEmissivityFront(), GetXmlEmissivityBack()};
      record->Tir = infrared.transmittance;
      record->EmisF = infrared.emissivityFront;
      record->EmisB = infrared.emissivityBack;
      // Added to the state of the material's spectra instead of replacing it: 0, 1 and 2 become 1,
      // 2 and 3.
      record->SpectralDataKind += 1;
      table.SetInfraredTransmittance(i, infrared.transmittance);
      table.SetFrontEmissivity(i, infrared.emissivityFront);
      table.SetBackEmissivity(i, infrared.emissivityBack);
      table.SetMaterialID(i, m_ShadeMaterialID);
      // The device gets a recordset of its own, since this one belongs to the caller and may move
      // to another row. The cached XML values are not carried over.
      auto copy = std::make_unique<CShadingLayerRS>(m_pDatabase);
      // The copy carries every column of the layer; it is not opened.
      copy->m_ID = m_ID;
      copy->m_Name = m_Name;
      copy->m_ProductName = m_ProductName;
      copy->m_Manufacturer = m_Manufacturer;
      copy->m_PermeabilityFactor = m_PermeabilityFactor;
      copy->m_ConvectionFactor = m_ConvectionFactor;
      copy->m_ShadeMaterialID = m_ShadeMaterialID;
      copy->m_Type = m_Type;
      copy->m_Comment = m_Comment;
      copy->m_Status = m_Status;
      copy->m_Timestamp = m_Timestamp;
      copy->m_BSDFPath = m_BSDFPath;
      copy->m_Source = m_Source;
      copy->m_Version = m_Version;
      copy->m_Certification = m_Certification;
      copy->m_OpticalOpenness = m_OpticalOpenness;
      table.SetDevice(i, std::make_unique<fenrik::shading::FileLayerShadeDevice>(std::move(copy), infrared));
      break;
    }
    // A diffusing layer or an unknown type is described by its material values alone and sets no
    // device in the table.
    default: break;
  }
  return 0;
}

// ---- Deleting and copying ----------------------------------------------------------------------

void CShadingLayerRS::DeleteAssociatedShadeMaterial(std::int32_t shadeMaterialID) {
  try {
    fenrik::dao::DaoRecordset users(m_pDatabase);
    users.Open(fenrik::dao::dbOpenSnapshot,
               "SELECT * from ShadingLayer where ShadeMaterialID=" + std::to_string(shadeMaterialID));
    // Any layer that still refers to the material keeps it, including the one being deleted, so
    // that row has to be gone before this is called.
    const bool used = !users.IsEOF();
    users.Close();
    if (used) return;
    CShadingMaterialRS material(m_pDatabase);
    if (!OpenOn(material, shadeMaterialID)) return;
    const std::string question = "Do you want to delete associated Shade Material Library record (Id = " +
                                 std::to_string(shadeMaterialID) + " and Name = " + material.m_Name + ") ?";
    // The name has already gone into the question, so the set can be closed; it is then no longer
    // open on the row that is to be deleted.
    material.Close();
    if (AskYesNo(question, false, false) != 1) return;
    try {
      // dbFailOnError turns a refused delete into an exception. It is swallowed here, so the
      // material stays and the caller carries on.
      m_pDatabase->Execute("Delete from ShadeMaterial where ID=" + std::to_string(shadeMaterialID),
                           fenrik::dao::dbFailOnError);
    } catch (const DaoException&) {
    }
  } catch (const DaoException&) {
  }
}

// A blind row has the same ID as its layer, so the layer's ID is passed here. Nothing happens when
// there is no such row.
void CShadingLayerRS::DeleteVenetianBlind(std::int32_t id) {
  CVenetianBlindRS blind(m_pDatabase);
  if (OpenOn(blind, id)) blind.Delete();
}

// Returns the ID of the new layer, or -1 when the source cannot be opened or the copy cannot be
// made or reopened.
std::int32_t CShadingLayerRS::CopyLayerWithDevice(std::int32_t srcID, std::int32_t newID) {
  CShadingLayerRS source(m_pDatabase);
  if (!OpenOn(source, srcID)) return -1;
  const std::int32_t type = source.m_Type;
  CShadingLayerRS target(m_pDatabase);
  // The ID that CopyRecord returns, not newID, is used from here on for both the layer and its
  // device row.
  const std::int32_t id = target.CopyRecord(&source, srcID, newID, false);
  if (id < 0 || !OpenOn(target, id)) return -1;
  target.Edit();
  // The copy becomes a user's record: it loses only the protected bit of its status, and the
  // source, version and certification of the original are not carried over. Each change is marked
  // dirty between Edit and Update so that it is written.
  target.m_Status &= ~kStatusProtected;
  target.MarkFieldDirty(&target.m_Status, false);
  target.m_Source = "User";
  target.MarkFieldDirty(&target.m_Source, false);
  target.m_Version = 0;
  target.MarkFieldDirty(&target.m_Version, false);
  target.m_Certification.clear();
  target.MarkFieldDirty(&target.m_Certification, false);
  target.Update();
  const auto copyDevice = [&](auto& from, auto& to) {
    // The device row must get the new layer's ID, because PrepareForCalc and the thickness getters
    // find it by that ID.
    to.CopyRecord(&from, srcID, id, true);
  };
  switch (type) {
    case SHADETYPE_VENETIAN_HORIZONTAL:
    case SHADETYPE_VENETIAN_VERTICAL: {
      CVenetianBlindRS from(m_pDatabase), to(m_pDatabase);
      copyDevice(from, to);
      break;
    }
    case SHADETYPE_WOVEN: {
      CWovenShadeRS from(m_pDatabase), to(m_pDatabase);
      copyDevice(from, to);
      break;
    }
    case SHADETYPE_PERFORATED: {
      CPerforatedScreenRS from(m_pDatabase), to(m_pDatabase);
      copyDevice(from, to);
      break;
    }
    default: break;
  }
  return id;
}
