/*
 * Keeps the shading devices and infrared values of the layers, with one table per slot in the
 * state of the current calculation. UseShadeDeviceSlot chooses the slot that TheShadeDeviceTable
 * then returns, so it must be called before the table is filled or read. Writes to a layer outside
 * the table are ignored, and each accepted write raises the mark up to which Clear has to go.
 */
#include "glzsys/bsdf/ShadeDeviceTable.h"

#include "base/CalcStateSet.h"

ShadeDevice* ShadeDeviceTable::GetDevice(int layer) const
{
    return Valid(layer) ? devices_[static_cast<std::size_t>(layer)].get() : nullptr;
}

void ShadeDeviceTable::SetDevice(int layer, std::unique_ptr<ShadeDevice> device)
{
    if (!Valid(layer))
        return;
    devices_[static_cast<std::size_t>(layer)] = std::move(device);
    Touch(layer);
}

template <typename Array, typename Value>
void ShadeDeviceTable::Store(Array& array, int layer, Value value)
{
    if (!Valid(layer))
        return;
    array[static_cast<std::size_t>(layer)] = value;
    Touch(layer);
}

void ShadeDeviceTable::SetInfraredTransmittance(int layer, float value) { Store(tir_, layer, value); }
void ShadeDeviceTable::SetFrontEmissivity(int layer, float value) { Store(emisF_, layer, value); }
void ShadeDeviceTable::SetBackEmissivity(int layer, float value) { Store(emisB_, layer, value); }
void ShadeDeviceTable::SetMaterialID(int layer, long value) { Store(material_, layer, value); }
void ShadeDeviceTable::SetThickness(int layer, float value) { Store(thickness_, layer, value); }

void ShadeDeviceTable::Clear()
{
    // Only the entries set since the last clear can hold anything.
    for (std::size_t i = 0; i < static_cast<std::size_t>(used_); ++i) {
        // After a write to layer 4 the mark is 5, so entries 0 to 4 are reset.
        devices_[i].reset();
        tir_[i] = 0.0f;
        emisF_[i] = 0.0f;
        emisB_[i] = 0.0f;
        material_[i] = 0;
        thickness_[i] = 0.0f;
    }
    used_ = 0;
}

namespace {

// The tables and the slot in use of a calculation (see CalcStateSet).
struct ShadeDeviceTables {
    std::array<ShadeDeviceTable, kShadeDeviceTableSlots> tables;
    int slot = 0;
};

std::array<ShadeDeviceTable, kShadeDeviceTableSlots>& Tables() { return CurrentCalcState<ShadeDeviceTables>().tables; }

int& SlotInUse() { return CurrentCalcState<ShadeDeviceTables>().slot; }

// With two slots, -1 becomes 0 and 2 becomes 1, so the array index stays valid.
int Clamped(int slot) { return slot < 0 ? 0 : slot >= kShadeDeviceTableSlots ? kShadeDeviceTableSlots - 1 : slot; }

} // namespace

ShadeDeviceTable& ShadeDeviceTableOfSlot(int slot)
{
    return Tables()[static_cast<std::size_t>(Clamped(slot))];
}

ShadeDeviceTable& TheShadeDeviceTable() { return ShadeDeviceTableOfSlot(SlotInUse()); }

int UseShadeDeviceSlot(int slot)
{
    // The old slot is read before it is overwritten, so that the caller can put it back.
    const int previous = SlotInUse();
    SlotInUse() = Clamped(slot);
    return previous;
}

void ClearShadeDeviceTables()
{
    for (ShadeDeviceTable& table : Tables())
        table.Clear();
}
