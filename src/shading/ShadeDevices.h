#pragma once
// The shading devices the calculation puts into the shade device table: each owns the device
// record of its layer, positioned on the layer's row, and calculates the layer's four matrices
// of one band through that record. The infrared values are the record's after the call.
#include <cstdint>
#include <memory>

#include "glzsys/bsdf/ShadeDeviceTable.h"
#include "shading/FrittedGlassRS.h"
#include "shading/PerforatedScreenRS.h"
#include "shading/ShadingLayerRS.h"
#include "shading/VenetianBlindRS.h"
#include "shading/WovenShadeRS.h"

namespace fenrik::shading {

template <class Record>
class RecordShadeDevice : public ShadeDevice {
 public:
  explicit RecordShadeDevice(std::unique_ptr<Record> record) : record_(std::move(record)) {}
  long DeviceId() const override { return record_->m_ID; }
  float InfraredTransmittance() const override { return record_->m_Tir; }
  float EmissivityFront() const override { return record_->m_E1; }
  float EmissivityBack() const override { return record_->m_E2; }
  // The record the device calculates with (the slat geometry of a venetian blind, for one).
  Record& GetRecord() const { return *record_; }

 protected:
  std::unique_ptr<Record> record_;
};

class VenetianShadeDevice : public RecordShadeDevice<CVenetianBlindRS> {
 public:
  using RecordShadeDevice::RecordShadeDevice;
  int CalcBand(const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out) override;
  bool DependsOnInputsOnly() const override { return true; }
};

class WovenShadeDevice : public RecordShadeDevice<CWovenShadeRS> {
 public:
  using RecordShadeDevice::RecordShadeDevice;
  int CalcBand(const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out) override;
  bool DependsOnInputsOnly() const override { return true; }
};

class PerforatedShadeDevice : public RecordShadeDevice<CPerforatedScreenRS> {
 public:
  using RecordShadeDevice::RecordShadeDevice;
  int CalcBand(const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out) override;
  bool DependsOnInputsOnly() const override { return true; }
};

// A layer whose matrices come from its BSDF file: the device carries a copy of the layer's
// record for messages and its infrared values; it calculates nothing itself.
class FileLayerShadeDevice : public ShadeDevice {
 public:
  FileLayerShadeDevice(std::unique_ptr<CShadingLayerRS> layer, ShadeInfrared infrared)
      : layer_(std::move(layer)), infrared_(infrared) {}
  long DeviceId() const override { return layer_->m_ID; }
  int CalcBand(const AngleBasis&, const ShadeBandInput&, BsdfMatrixSet&) override { return -1; }
  float InfraredTransmittance() const override { return infrared_.transmittance; }
  float EmissivityFront() const override { return infrared_.emissivityFront; }
  float EmissivityBack() const override { return infrared_.emissivityBack; }
  const CShadingLayerRS& GetRecord() const { return *layer_; }

 private:
  std::unique_ptr<CShadingLayerRS> layer_;
  ShadeInfrared infrared_;
};


// A fritted-glass layer at position slot: its matrices from the three components.
class FrittedShadeDevice : public ShadeDevice {
 public:
  FrittedShadeDevice(std::unique_ptr<CFrittedGlassRS> record, int slot, ShadeInfrared infrared)
      : record_(std::move(record)), slot_(slot), infrared_(infrared) {}
  long DeviceId() const override { return record_->m_ID; }
  int CalcBand(const AngleBasis& basis, const ShadeBandInput& in, BsdfMatrixSet& out) override {
    return record_->CalcFritMatrices(in.band, slot_, basis, in.wavelength, out.Tf, out.Tb, out.Rf, out.Rb);
  }
  float InfraredTransmittance() const override { return infrared_.transmittance; }
  float EmissivityFront() const override { return infrared_.emissivityFront; }
  float EmissivityBack() const override { return infrared_.emissivityBack; }
  CFrittedGlassRS& GetRecord() const { return *record_; }

 private:
  std::unique_ptr<CFrittedGlassRS> record_;
  int slot_;
  ShadeInfrared infrared_;
};

// The fritted-glass calculation of the multi-layer optics, through the layers' devices.
void RegisterFrittedGlassServices();
// The slat geometry of a layer's venetian device for the thermal solver and the shade settings.
void RegisterVenetianSlatGeometry();

}  // namespace fenrik::shading
