/*
 * Connects the shade device table with the device records and the services that use them. Each
 * CalcBand hands the band's inputs to its record and lets it fill the output set. The two register
 * functions install callbacks that look a device up by layer at the time of the call, so they
 * follow later changes of the table.
 */
#include "shading/ShadeDevices.h"

#include "base/ShadeConvection.h"
#include "glzsys/bsdf/MultiLayerBsdf.h"
#include "glzsys/engine/CalcEngine.h"
#include "platform/plyvex/Plyvex.h"

namespace fenrik::shading {

// The slat orientation offset goes in where a perforated screen passes its thickness.
int VenetianShadeDevice::CalcBand(const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out) {
  return record_->CalcWavelengthProperties(basis, static_cast<std::int32_t>(in.materialId), in.T, in.Rf, in.Rb,
                                           in.emissivityFront, in.emissivityBack, in.infraredTransmittance,
                                           in.orientationOffset, out.Tf, out.Tb, out.Rf, out.Rb, in.reuse);
}

// A woven shade's record takes no solar or infrared transmittance and no reuse flag, so those
// inputs have no effect here.
int WovenShadeDevice::CalcBand(const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out) {
  return record_->CalcWavelengthProperties(basis, static_cast<std::int32_t>(in.materialId), in.Rf, in.Rb,
                                           in.emissivityFront, in.emissivityBack, out.Tf, out.Tb, out.Rf, out.Rb);
}

// The thickness stays in millimetres here; the record converts it to metres for the library.
int PerforatedShadeDevice::CalcBand(const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out) {
  return record_->CalcWavelengthProperties(basis, static_cast<std::int32_t>(in.materialId), in.T, in.Rf, in.Rb,
                                           in.emissivityFront, in.emissivityBack, in.infraredTransmittance,
                                           in.thicknessMm, out.Tf, out.Tb, out.Rf, out.Rb, in.reuse);
}

namespace {
FrittedShadeDevice* FrittedDevice(int layer) {
  // The cast gives null both for a layer without a device and for a device of another kind, so
  // callers need a single test.
  return dynamic_cast<FrittedShadeDevice*>(TheShadeDeviceTable().GetDevice(layer));
}
}  // namespace

void RegisterFrittedGlassServices() {
  FrittedGlassServices services;
  services.load = [](int layer) {
    FrittedShadeDevice* device = FrittedDevice(layer);
    if (!device) return -1;
    // The layer index doubles as the spectrum slot. It must be the same in load and calc, or the
    // calculation would not find the spectra loaded for it.
    device->GetRecord().LoadComponentData(layer);
    return 0;
  };
  services.calc = [](int band, int layer, const AngleBasis& basis, double wavelength, BsdfMatrixSet& out) {
    FrittedShadeDevice* device = FrittedDevice(layer);
    if (!device) return -1;
    return device->GetRecord().CalcFritMatrices(band, layer, basis, wavelength, out.Tf, out.Tb, out.Rf, out.Rb);
  };
  // Frees the component spectra of all slots at once, not those of one layer.
  services.release = [] { FreeFritComponentData(); };
  SetFrittedGlassServices(std::move(services));
}


namespace {
// The venetian records of the device table for the shade settings' slat lookup.
class TableVenetianDevices : public ShadeDeviceSource {
 public:
  std::optional<VenetianSlatRecord> GetVenetianDevice(int layerIndex) override {
    const auto* device = dynamic_cast<const VenetianShadeDevice*>(TheShadeDeviceTable().GetDevice(layerIndex));
    // No value tells the caller that the layer is not a venetian blind.
    if (!device) return std::nullopt;
    const CVenetianBlindRS& blind = device->GetRecord();
    return VenetianSlatRecord{blind.m_SlatWidth, blind.m_SlatSpacing, blind.m_SlatTilt, blind.m_SlatCurvature};
  }
};
}  // namespace

void RegisterVenetianSlatGeometry() {
  // Static because its address is registered and has to stay valid after this function returns.
  static TableVenetianDevices devices;
  RegisterShadeDeviceSource(&devices);
  SetVenetianSlatGeometry([](int position, float thickness, VenetianSlatGeometry& g) {
    const auto* device = dynamic_cast<const VenetianShadeDevice*>(TheShadeDeviceTable().GetDevice(position));
    // On false the geometry is left untouched, so the caller must not read it.
    if (!device) return false;
    const CVenetianBlindRS& blind = device->GetRecord();
    g.width = blind.m_SlatWidth;
    g.angle = blind.m_SlatTilt;
    g.spacing = blind.m_SlatSpacing;
    g.curvature = blind.m_SlatCurvature;
    // The projected thickness is worked out from the slat's thickness, width and tilt; the other
    // four values are copied from the record.
    g.projectedThickness = calcSlatThickness(thickness, blind.m_SlatWidth, blind.m_SlatTilt);
    return true;
  });
}

}  // namespace fenrik::shading
