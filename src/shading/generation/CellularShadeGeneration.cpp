#include "shading/generation/CellularShadeGeneration.h"

#include "glzsys/bsdf/AngleBasis.h"
#include "shading/ShadingLayerXml.h"
#include "base/MessageRoutines.h"
#include "shading/generation/LvxComb.h"
#include "shading/generation/LvxScatWithProgressBar.h"

namespace fenrik::shading {

namespace {

bool IsCellularDevice(const std::string& file) {
  std::string text, basis, detail;
  int type = -1, kind = -1;
  if (ReadBSDFDeviceInfo(file, text, basis, detail, type, kind) != 0) return false;
  return type == kBsdfDeviceCellularShade || type == kBsdfDevicePleatedShade;
}

}  // namespace

bool HasGeneratedCellularBsdf(const ShadingLayerInfo& layer) {
  if (layer.BSDFPath.empty()) return false;
  if (layer.Type == kShadingLayerTypeKaldeModel) return true;
  return layer.Type == kShadingLayerTypeBsdfFile && IsCellularDevice(layer.AbsoluteBSDFPath);
}

std::optional<std::string> ReadLayerBsdfBasis(const ShadingLayerInfo& layer) {
  std::string file = layer.OpticsBSDFPath;
  if (file.empty()) {
    file = HasGeneratedCellularBsdf(layer)
               ? GeneratedBSDFName(layer.AbsoluteBSDFPath, layer.Type == kShadingLayerTypeKaldeModel)
               : layer.AbsoluteBSDFPath;
  }
  if (file.empty()) return std::nullopt;
  AngleBasis basis;
  bool columns = true;
  if (ReadBsdfXmlAngleBasis(file, basis, columns) != 0) return std::nullopt;
  std::string text, name, detail;
  int type = -1, kind = -1;
  ReadBSDFDeviceInfo(file, text, name, detail, type, kind);
  if (name.empty() && basis.type != AngleBasis::kCustom) name = GetBasisXmlName(basis.type);
  return name;
}

bool GenerateCellularShadeBsdf(const BsdfGenerationRequest& request) {
  // The cell's settings are checked before anything is generated: a ray count or a cell width
  // that cannot be used refuses the generation with the setting named, whoever asked for it.
  int rayCount = 0, cellCount = 0;
  double cellWidth = 0.0;
  for (const std::optional<std::string>& error :
       {ReadHoneycombRayCount(rayCount), ReadHoneycombCellWidth(cellWidth), ReadHoneycombCellCount(cellCount)})
    if (error) {
      ShowMessage(*error);
      return false;
    }
  // One front end for the program's life: it keeps the last request's objects.
  static LvxScatWithProgressBar front;
  const LvxScatChecksumPolicy policy = request.policy == BsdfChecksumPolicy::AskToRegenerateWhenCurrent
                                           ? LvxScatChecksumPolicy(AskToRegenerateWhenCurrent)
                                           : LvxScatChecksumPolicy(AskToGenerateWhenStale);
  // A KALDE model is read again with the optical data of its segments.
  // The count read with its check above: the same decision as the callers' request.rayCount.
  return front.createBSDF(request.inputPath, request.outputPath, request.permeabilityFactor, nullptr, policy,
                          rayCount);
}

void RegisterCellularShadeGeneration() {
  CellularShadeServices services = GetCellularShadeServices();
  services.hasGeneratedBsdf = HasGeneratedCellularBsdf;
  services.readBsdfBasis = ReadLayerBsdfBasis;
  services.generateBsdf = GenerateCellularShadeBsdf;
  SetCellularShadeServices(std::move(services));
}

}  // namespace fenrik::shading
