/*
 * Supplies the glazing-system calculation with shading layers from the database. A lookup copies a
 * layer's row, its resolved paths and its material's timestamp into a plain structure. Preparation
 * opens the row again, refuses a layer whose file, wavelength data or pleated thickness is
 * unusable, and only then lets the layer fill its place in the system record. The registration at
 * the end installs both functions and the device services, so it has to run before a calculation
 * needs them.
 */
#include "shading/ShadingLayerCalc.h"

#include <filesystem>

#include "base/LibraryFileCheck.h"
#include "base/MessageRoutines.h"
#include "glzsys/records/F4GlzSysRecord.h"
#include "platform/dao/DaoException.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingLayerXml.h"
#include "shading/ShadingMaterialRS.h"
#include "shading/ShadeDevices.h"

namespace fenrik::shading {

namespace {
bool OpenLayer(CShadingLayerRS& layer, std::int32_t id) {
  try {
    layer.Open(fenrik::dao::dbOpenDynaset, layer.GetDefaultSQL(false) + " where ID = " + std::to_string(id));
    // An empty result is tested before the search, and a database exception also counts as not
    // found, so callers handle one kind of failure.
    return !layer.IsEOF() && layer.FindID(id);
  } catch (const fenrik::dao::DaoException&) {
    return false;
  }
}
}  // namespace

std::optional<ShadingLayerInfo> LookUpShadingLayer(std::int32_t id) {
  CShadingLayerRS layer;
  if (!OpenLayer(layer, id)) return std::nullopt;
  ShadingLayerInfo info;
  info.ID = layer.m_ID;
  info.Type = layer.m_Type;
  // Null is reported separately because the member alone cannot tell an empty column from a stored
  // 0.
  info.TypeIsNull = layer.IsFieldNull(&layer.m_Type);
  info.Status = layer.m_Status;
  info.Timestamp = layer.m_Timestamp;
  info.Name = layer.m_Name;
  info.BSDFPath = layer.m_BSDFPath;
  info.AbsoluteBSDFPath = layer.GetBSDFPath();
  // The optics file is asked for only when the row names a BSDF file; otherwise the field keeps
  // its default.
  if (!info.BSDFPath.empty()) info.OpticsBSDFPath = layer.GetOpticsFile();
  // A missing or unreadable material does not fail the lookup: the exception is swallowed and the
  // layer's own values are still returned.
  try {
    CShadingMaterialRS material;
    material.Open(fenrik::dao::dbOpenDynaset,
                  material.GetDefaultSQL(false) + " where ID = " + std::to_string(layer.m_ShadeMaterialID));
    info.HasShadeMaterial = !material.IsEOF() && material.FindID(layer.m_ShadeMaterialID);
    if (info.HasShadeMaterial) info.ShadeMaterialTimestamp = material.m_Timestamp;
  } catch (const fenrik::dao::DaoException&) {
  }
  info.LayerThickness = layer.GetLayerThickness();
  info.MaterialThickness = layer.GetMaterialThickness();
  info.Conductivity = layer.GetConductivity();
  info.PermeabilityFactor = layer.m_PermeabilityFactor;
  info.ConvectionFactor = layer.m_ConvectionFactor;
  info.OpticalOpenness = layer.m_OpticalOpenness;
  return info;
}

int PrepareShadingLayer(const ShadingLayerInfo& info, int position, bool flipped, int slot, F4GlzSysRecord* record) {
  (void)flipped;
  (void)slot;
  // The position indexes the record's layer array further down, so it is checked before anything
  // else.
  if (!record || position < 0 || position >= kF4GlzSysMaxLayers) return -1;
  CShadingLayerRS layer;
  // Of the info only the ID is used; all other values come from the freshly read row.
  if (!OpenLayer(layer, info.ID)) {
    ShowMessage("The shading layer " + std::to_string(info.ID) + " cannot be found.");
    return -1;
  }
  // A layer given by its file cannot be calculated without it: the message names the system,
  // the layer and its column, not only the path (which may be empty).
  if (layer.m_Type == SHADETYPE_BSDF_XML && !layer.HasGeneratedBSDF()) {
    const std::string file = layer.GetBSDFPath();
    // An empty path is not checked as a file, so the message below can tell a missing entry from a
    // bad file.
    const std::string problem = file.empty() ? std::string() : LibraryFileProblem(file);
    if (layer.m_BSDFPath.empty() || file.empty() || !problem.empty()) {
      // Positions count from 0 but the user sees layers from 1, so position 2 is shown as layer 3.
      ShowMessage("Glazing system " + std::to_string(record->ID) + ", layer " + std::to_string(position + 1) +
                  ": the BSDF file of shading layer " + std::to_string(layer.m_ID) + " (" + layer.m_Name + ") " +
                  (layer.m_BSDFPath.empty() || file.empty()
                       ? std::string("is not given (the column BSDFPath of the table ShadingLayer is empty).")
                       : problem));
      return -1;
    }
  }
  // The wavelength check covers both file-based types, generated BSDFs included, and comes after
  // the path check so that a missing file gets the fuller message above.
  if ((layer.m_Type == SHADETYPE_BSDF_XML || layer.m_Type == SHADETYPE_KALDE_FILE) &&
      !layer.CheckBSDFWavelengthData())
    return -1;
  // A pleated shade's thickness is its fabric's, from its description; without one the thermal
  // calculation would stop at a layer of no thickness without saying which or why.
  if (layer.m_Type == SHADETYPE_BSDF_XML && layer.GetBSDFDeviceType() == kBsdfDevicePleatedShade) {
    const std::string file = layer.GetBSDFPath();
    // A non-empty text means that no usable thickness was found; it becomes part of the message.
    if (const std::string problem = PleatedThicknessProblem(file); !problem.empty()) {
      ShowMessage("Glazing system " + std::to_string(record->ID) + ", layer " + std::to_string(position + 1) +
                  ": the pleated shade of shading layer " + std::to_string(layer.m_ID) + " (" + layer.m_Name +
                  ") has no thickness: " + problem + " in its description " + file +
                  ". Give the fabric's Thickness (unit Millimeter or Meter) " + PleatedThicknessRangeText() + ".");
      return -1;
    }
  }
  // Reached only when every check has passed, so a refused layer leaves the system record
  // unchanged.
  return layer.PrepareForCalc(&record->Layer[static_cast<std::size_t>(position)], position);
}

void RegisterShadingLayerSource() {
  // The lookup and the preparer belong together: the info from the first is what the second
  // receives.
  SetShadingLayerLookup(LookUpShadingLayer);
  SetShadingLayerPreparer(PrepareShadingLayer);
  RegisterFrittedGlassServices();
  RegisterVenetianSlatGeometry();
}

}  // namespace fenrik::shading
