// A shade device table holds nothing after Clear, whichever of its layers were set, the last
// one included, and in whatever order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "glzsys/bsdf/ShadeDeviceTable.h"

namespace {

// The calculation is default-constructed, as the test reads only the device's id.
std::unique_ptr<ShadeDevice> Device(long id) {
  return std::make_unique<FunctionShadeDevice>(id, FunctionShadeDevice::Calculation{});
}

void ExpectEmpty(const ShadeDeviceTable& table) {
  // Runs one index past each end, so the getters must give the empty values for -1 and kLayers
  // too.
  for (int layer = -1; layer <= ShadeDeviceTable::kLayers; ++layer) {
    SCOPED_TRACE("layer " + std::to_string(layer));
    EXPECT_EQ(table.GetDevice(layer), nullptr);
    EXPECT_EQ(table.GetInfraredTransmittance(layer), 0.0f);
    EXPECT_EQ(table.GetFrontEmissivity(layer), 0.0f);
    EXPECT_EQ(table.GetBackEmissivity(layer), 0.0f);
    EXPECT_EQ(table.GetMaterialID(layer), 0);
    EXPECT_EQ(table.GetThickness(layer), 0.0f);
  }
}

TEST(ShadeDeviceTable, ClearEmptiesEveryLayerThatWasSet) {
  const int last = ShadeDeviceTable::kLayers - 1;
  // {57, 3} and {last, 0} set the higher layer first; {} clears a table that is already empty.
  const std::vector<std::vector<int>> cases = {
      {0}, {1, 2}, {last}, {57, 3}, {last, 0}, {-1, ShadeDeviceTable::kLayers}, {}};
  ShadeDeviceTable table;
  // The second round reuses the same table, so layers must accept new values after a Clear.
  for (int round = 0; round < 2; ++round) {
    for (const std::vector<int>& layers : cases) {
      SCOPED_TRACE("case of " + std::to_string(layers.size()) + " layers, round " + std::to_string(round));
      for (int layer : layers) {
        // The id follows the layer, 13 for layer 3, so a device stored under another layer shows
        // up.
        table.SetDevice(layer, Device(layer + 10));
        table.SetInfraredTransmittance(layer, 0.1f);
        table.SetFrontEmissivity(layer, 0.8f);
        table.SetBackEmissivity(layer, 0.7f);
        table.SetMaterialID(layer, 42);
        table.SetThickness(layer, 0.002f);
        // The setters must tolerate an index outside the table; ExpectEmpty then reads both such
        // indices.
        if (layer < 0 || layer > last) continue;
        ASSERT_NE(table.GetDevice(layer), nullptr);
        EXPECT_EQ(table.GetDevice(layer)->DeviceId(), layer + 10);
        EXPECT_EQ(table.GetMaterialID(layer), 42);
      }
      table.Clear();
      ExpectEmpty(table);
    }
  }
  // Only an emissivity set: cleared as well.
  table.SetBackEmissivity(last, 0.5f);
  // No device is set here, so Clear cannot rely on devices to find used layers.
  table.Clear();
  ExpectEmpty(table);
}

}  // namespace
