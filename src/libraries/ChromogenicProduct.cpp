#include "libraries/ChromogenicProduct.h"

#include <string>
#include <utility>

#include "platform/dao/DaoException.h"
#include "platform/dao/DaoRecordset.h"

namespace {

// The chromogenic product (its glazing ID and kind) that names product as one of its measured
// states (only as its state 0 when stateZeroOnly: the one state whose glass a calculation writes
// into the base layer row); kind 0 when there is none. Of several, a product naming it as its
// state 0 comes first, then the lowest glazing ID.
std::pair<std::int32_t, int> ChromogenicProductOfState(fenrik::dao::DaoDatabase* db, std::int32_t product,
                                                       bool stateZeroOnly) {
  std::pair<std::int32_t, int> found{0, 0};
  try {
    fenrik::dao::DaoRecordset rs(db);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT c.ParentID, p.GlazingTypeID, c.[Index] FROM Chromogenics c, GlazingProperties p WHERE c.GlzID = " +
                std::to_string(product) + (stateZeroOnly ? " AND c.[Index] = 0" : " AND c.[Index] >= 0") +
                " AND p.GlazingID = c.ParentID AND p.GlazingTypeID IN (" + std::to_string(kGlazingTypeElectrochromic) +
                ", " + std::to_string(kGlazingTypeThermochromic) + ") ORDER BY c.ParentID");
    bool atZero = false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      const auto parent = rs.GetFieldValue(0), kind = rs.GetFieldValue(1), index = rs.GetFieldValue(2);
      if (parent.IsNull() || kind.IsNull()) continue;
      const bool zero = !index.IsNull() && index.AsInt64() == 0;
      if (found.second != 0 && (atZero || !zero)) continue;
      found = {static_cast<std::int32_t>(parent.AsInt64()), static_cast<int>(kind.AsInt64())};
      atZero = zero;
    }
    rs.Close();
  } catch (const fenrik::dao::DaoException&) {
    found = {0, 0};
  }
  return found;
}

// Whether product is the parent of Chromogenics rows, i.e. a chromogenic product itself rather
// than one of its states.
bool HasStatesOfItsOwn(fenrik::dao::DaoDatabase* db, std::int32_t product) {
  try {
    fenrik::dao::DaoRecordset rs(db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT COUNT(*) FROM Chromogenics WHERE ParentID = " + std::to_string(product));
    const bool has = !rs.IsEOF() && !rs.GetFieldValue(0).IsNull() && rs.GetFieldValue(0).AsInt64() > 0;
    rs.Close();
    return has;
  } catch (const fenrik::dao::DaoException&) {
    return false;
  }
}

}  // namespace

ChromogenicLayerFound FindChromogenicLayerOf(fenrik::dao::DaoDatabase* db, const std::vector<LayerGlazingProduct>& layers,
                                             const std::function<void(const ChromogenicLayerFound&)>& onLayer) {
  ChromogenicLayerFound layer;
  const int n = static_cast<int>(layers.size());
  for (int k = 0; k < n; ++k) {
    std::int32_t product = layers[static_cast<std::size_t>(k)].glazingID;
    int kind = layers[static_cast<std::size_t>(k)].kind;
    if (kind != kGlazingTypeElectrochromic && kind != kGlazingTypeThermochromic) continue;
    // A state glass stored with the chromogenic type (as the PRISMO import stores every state)
    // stands for the product it is a state of.
    if (!HasStatesOfItsOwn(db, product)) {
      const auto [parent, parentKind] = ChromogenicProductOfState(db, product, false);
      if (parentKind != 0) {
        product = parent;
        kind = parentKind;
      }
    }
    ++layer.count;
    layer = {k, product, kind, layer.count};
    if (onLayer) onLayer(layer);
  }
  if (layer.count > 0) return layer;
  for (int k = 0; k < n; ++k) {
    const std::int32_t product = layers[static_cast<std::size_t>(k)].glazingID;
    if (product == 0 || layers[static_cast<std::size_t>(k)].stateOneGlazingID == product) continue;
    const auto [parent, kind] = ChromogenicProductOfState(db, product, true);
    if (kind == 0) continue;
    ++layer.count;
    layer = {k, parent, kind, layer.count};
    if (onLayer) onLayer(layer);
  }
  return layer;
}

std::string StateBeyondTheLastRefusal(int named, int last) {
  if (named == -99 || named <= last) return {};
  return "the chromogenic state " + std::to_string(named) + " that the output names is beyond its last state (" +
         std::to_string(last) + "); nothing is calculated.";
}
