#include "glzsys/bsdf/ShadeDeviceTable.h"

ShadeDevice* ShadeDeviceTable::GetDevice(int layer) const
{
    return Valid(layer) ? devices_[static_cast<std::size_t>(layer)].get() : nullptr;
}

void ShadeDeviceTable::SetDevice(int layer, std::unique_ptr<ShadeDevice> device)
{
    if (Valid(layer))
        devices_[static_cast<std::size_t>(layer)] = std::move(device);
}

void ShadeDeviceTable::SetInfraredTransmittance(int layer, float value)
{
    if (Valid(layer))
        tir_[static_cast<std::size_t>(layer)] = value;
}

void ShadeDeviceTable::SetFrontEmissivity(int layer, float value)
{
    if (Valid(layer))
        emisF_[static_cast<std::size_t>(layer)] = value;
}

void ShadeDeviceTable::SetBackEmissivity(int layer, float value)
{
    if (Valid(layer))
        emisB_[static_cast<std::size_t>(layer)] = value;
}

void ShadeDeviceTable::SetMaterialID(int layer, long value)
{
    if (Valid(layer))
        material_[static_cast<std::size_t>(layer)] = value;
}

void ShadeDeviceTable::SetThickness(int layer, float value)
{
    if (Valid(layer))
        thickness_[static_cast<std::size_t>(layer)] = value;
}

void ShadeDeviceTable::Clear()
{
    for (auto& device : devices_)
        device.reset();
    tir_.fill(0.0f);
    emisF_.fill(0.0f);
    emisB_.fill(0.0f);
    material_.fill(0);
    thickness_.fill(0.0f);
}

ShadeDeviceTable& TheShadeDeviceTable()
{
    static ShadeDeviceTable table;
    return table;
}
