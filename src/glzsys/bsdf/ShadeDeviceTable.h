#pragma once
// Shading devices of the glazing system being calculated: per glazing layer the device that
// computes the layer's BSDF matrices for one band, and the layer's infrared values. The model
// building clears the table of its glazing system's slot, each shading layer's preparation
// fills its entry, and the multi-layer BSDF optics reads it.
//
// The devices themselves (venetian blinds, woven shades, perforated screens, fritted glass)
// live above this library; they implement ShadeDevice, or are wrapped by FunctionShadeDevice
// around their band calculation.

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"

// What one band calculation of a device receives.
struct ShadeBandInput {
    int band = 0;                 // 0 solar, 1 visible, 3 ultraviolet
    double wavelength = 0.0;      // micrometres
    double T = 0.0;               // the layer's values at this wavelength
    double Rf = 0.0;
    double Rb = 0.0;
    float emissivityFront = 0.0f; // the table's values of the layer
    float emissivityBack = 0.0f;
    float infraredTransmittance = 0.0f;
    long materialId = 0;
    float thicknessMm = 0.0f;     // perforated screens
    double orientationOffset = 0; // venetian blinds: 0 horizontal slats, 90 vertical slats
    bool reuse = false;           // the geometry equals the previous call's (view factors kept)
};

class ShadeDevice {
public:
    virtual ~ShadeDevice() = default;
    // The device record's ID, named in error messages.
    virtual long DeviceId() const = 0;
    // Fills the four N x N matrices (BSDF values, [outgoing][incident]) for one band. Returns
    // 0, or the device's error code.
    virtual int CalcBand(const AngleBasis& basis, const ShadeBandInput& input,
                         BsdfMatrixSet& out) = 0;
    // The layer's infrared values after a successful band calculation.
    virtual float InfraredTransmittance() const = 0;
    virtual float EmissivityFront() const = 0;
    virtual float EmissivityBack() const = 0;
    // True when the matrices and infrared values depend only on the band and the layer's T,
    // Rf and Rb (not on the wavelength itself): a run then calculates each set of inputs once.
    virtual bool DependsOnInputsOnly() const { return false; }
};

// A device made of a band calculation; the infrared values are those given at construction
// unless the calculation changes them through the reference it receives.
struct ShadeInfrared {
    float transmittance = 0.0f;
    float emissivityFront = 0.0f;
    float emissivityBack = 0.0f;
};

class FunctionShadeDevice : public ShadeDevice {
public:
    using Infrared = ShadeInfrared;
    using Calculation =
        std::function<int(const AngleBasis&, const ShadeBandInput&, BsdfMatrixSet&, Infrared&)>;

    FunctionShadeDevice(long id, Calculation calculation, Infrared infrared = {})
        : id_(id), calculation_(std::move(calculation)), infrared_(infrared)
    {
    }
    long DeviceId() const override { return id_; }
    int CalcBand(const AngleBasis& basis, const ShadeBandInput& input, BsdfMatrixSet& out) override
    {
        return calculation_ ? calculation_(basis, input, out, infrared_) : -1;
    }
    float InfraredTransmittance() const override { return infrared_.transmittance; }
    float EmissivityFront() const override { return infrared_.emissivityFront; }
    float EmissivityBack() const override { return infrared_.emissivityBack; }

private:
    long id_;
    Calculation calculation_;
    Infrared infrared_;
};

class ShadeDeviceTable {
public:
    static constexpr int kLayers = 100;

    // Null when the layer has no device (or the index is outside the table).
    ShadeDevice* GetDevice(int layer) const;
    float GetInfraredTransmittance(int layer) const { return Valid(layer) ? tir_[layer] : 0.0f; }
    float GetFrontEmissivity(int layer) const { return Valid(layer) ? emisF_[layer] : 0.0f; }
    float GetBackEmissivity(int layer) const { return Valid(layer) ? emisB_[layer] : 0.0f; }
    long GetMaterialID(int layer) const { return Valid(layer) ? material_[layer] : 0; }
    float GetThickness(int layer) const { return Valid(layer) ? thickness_[layer] : 0.0f; }

    // The table owns the device from here on (a device already there is freed).
    void SetDevice(int layer, std::unique_ptr<ShadeDevice> device);
    void SetInfraredTransmittance(int layer, float value);
    void SetFrontEmissivity(int layer, float value);
    void SetBackEmissivity(int layer, float value);
    void SetMaterialID(int layer, long value);
    void SetThickness(int layer, float value);

    // Frees every device and zeroes every entry.
    void Clear();

private:
    static bool Valid(int layer) { return layer >= 0 && layer < kLayers; }
    void Touch(int layer) { used_ = std::max(used_, layer + 1); }
    template <typename Array, typename Value>
    void Store(Array& array, int layer, Value value);

    int used_ = 0;  // the entries below it may be set; those above hold nothing
    std::array<std::unique_ptr<ShadeDevice>, kLayers> devices_{};
    std::array<float, kLayers> tir_{};
    std::array<float, kLayers> emisF_{};
    std::array<float, kLayers> emisB_{};
    std::array<long, kLayers> material_{};
    std::array<float, kLayers> thickness_{};
};

// One table per glazing system of the calculation in progress (the engine's slots: a window
// has up to two lites, and each lite's layers keep their own devices).
inline constexpr int kShadeDeviceTableSlots = 2;

// The table of the slot in use: model building fills it, the optics and the thermal solution
// read it.
ShadeDeviceTable& TheShadeDeviceTable();
// The table of a slot (clamped to the slots there are).
ShadeDeviceTable& ShadeDeviceTableOfSlot(int slot);
// Puts the slot's table in use; returns the slot in use before.
int UseShadeDeviceSlot(int slot);
// Clears the table of every slot (the devices of a calculation state handed to another thread:
// they hold recordsets of the database of the thread that made them).
void ClearShadeDeviceTables();
