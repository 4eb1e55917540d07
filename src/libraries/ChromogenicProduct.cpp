#include "libraries/ChromogenicProduct.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/dao/DaoException.h"
#include "platform/dao/DaoRecordset.h"

namespace {

// The states above 0 of chromogenic product parent (state, its glazing product).
std::map<int, std::int32_t> StatesAboveZeroOf(fenrik::dao::DaoDatabase* db, std::int32_t parent) {
  std::map<int, std::int32_t> states;
  try {
    fenrik::dao::DaoRecordset rs(db);
    rs.Open(fenrik::dao::dbOpenSnapshot, "SELECT [Index], GlzID FROM Chromogenics WHERE ParentID = " +
                                             std::to_string(parent) + " AND [Index] > 0");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      const auto index = rs.GetFieldValue(0), glz = rs.GetFieldValue(1);
      if (!index.IsNull() && !glz.IsNull())
        states[static_cast<int>(index.AsInt64())] = static_cast<std::int32_t>(glz.AsInt64());
    }
    rs.Close();
  } catch (const fenrik::dao::DaoException&) {
    states.clear();
  }
  return states;
}

// The chromogenic product (its glazing ID and kind) that names product as one of its measured
// states (only as its state 0 when stateZeroOnly: the one state whose glass a calculation writes
// into the base layer row); kind 0 when there is none. Several products may share the glass: the
// one whose states the layer's state rows hold is the layer's own (each row of a state of the
// product's glass a match, each other row a miss); among equals, a product naming it as its
// state 0 comes first, then the lowest glazing ID.
std::pair<std::int32_t, int> ChromogenicProductOfState(fenrik::dao::DaoDatabase* db, std::int32_t product,
                                                       bool stateZeroOnly, const LayerGlazingProduct& layer) {
  struct Candidate {
    std::int32_t parent;
    int kind;
    bool atZero;
  };
  std::vector<Candidate> candidates;
  try {
    fenrik::dao::DaoRecordset rs(db);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT c.ParentID, p.GlazingTypeID, c.[Index] FROM Chromogenics c, GlazingProperties p WHERE c.GlzID = " +
                std::to_string(product) + (stateZeroOnly ? " AND c.[Index] = 0" : " AND c.[Index] >= 0") +
                " AND p.GlazingID = c.ParentID AND p.GlazingTypeID IN (" + std::to_string(kGlazingTypeElectrochromic) +
                ", " + std::to_string(kGlazingTypeThermochromic) + ") ORDER BY c.ParentID");
    for (; !rs.IsEOF(); rs.MoveNext()) {
      const auto parent = rs.GetFieldValue(0), kind = rs.GetFieldValue(1), index = rs.GetFieldValue(2);
      if (parent.IsNull() || kind.IsNull()) continue;
      const auto id = static_cast<std::int32_t>(parent.AsInt64());
      const bool zero = !index.IsNull() && index.AsInt64() == 0;
      const auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) { return c.parent == id; });
      if (same != candidates.end()) {
        same->atZero = same->atZero || zero;
        continue;
      }
      candidates.push_back({id, static_cast<int>(kind.AsInt64()), zero});
    }
    rs.Close();
  } catch (const fenrik::dao::DaoException&) {
    return {0, 0};
  }
  if (candidates.empty()) return {0, 0};
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.atZero && !b.atZero; });
  if (candidates.size() == 1 || layer.stateGlazingIDs.empty()) return {candidates.front().parent, candidates.front().kind};
  const Candidate* best = nullptr;
  int bestScore = 0;
  for (const Candidate& c : candidates) {
    const std::map<int, std::int32_t> states = StatesAboveZeroOf(db, c.parent);
    int score = 0;
    for (const auto& [index, glz] : layer.stateGlazingIDs) {
      if (index <= 0) continue;
      const auto it = states.find(index);
      score += it != states.end() && it->second == glz ? 1 : -1;
    }
    if (!best || score > bestScore) {
      best = &c;
      bestScore = score;
    }
  }
  return {best->parent, best->kind};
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

// The glazing product of the layer's row of state 1, -1 when not known.
std::int32_t StateOneGlazingID(const LayerGlazingProduct& layer) {
  if (layer.stateOneGlazingID != -1) return layer.stateOneGlazingID;
  for (const auto& [index, glz] : layer.stateGlazingIDs)
    if (index == 1) return glz;
  return -1;
}

// Whether the layer is in a plain system: one without state rows that is not marked chromogenic.
// Only a system marked chromogenic takes a state glass for the product it is a state of.
bool IsPlainSystemLayer(const LayerGlazingProduct& layer) {
  return !layer.systemChromogenic && layer.stateGlazingIDs.empty() && StateOneGlazingID(layer) == -1;
}

// Whether glazing system glzSysID is marked chromogenic in db: its base row's chromogenic option
// (bit 2 of ModelOptions) or a row of a state other than 0 (a state or the switching state).
bool SystemMarkedChromogenic(fenrik::dao::DaoDatabase* db, std::int32_t glzSysID) {
  try {
    fenrik::dao::DaoRecordset rs(db);
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT ChromicsIndex, ModelOptions FROM GlzSys WHERE ID = " + std::to_string(glzSysID));
    bool marked = false;
    for (; !rs.IsEOF() && !marked; rs.MoveNext()) {
      const auto state = rs.GetFieldValue(0), options = rs.GetFieldValue(1);
      if (state.IsNull()) continue;
      marked = state.AsInt64() != 0 || (!options.IsNull() && (options.AsInt64() & 0x2) != 0);
    }
    rs.Close();
    return marked;
  } catch (const fenrik::dao::DaoException&) {
    return false;
  }
}

}  // namespace

void ReadStateLayerProducts(fenrik::dao::DaoDatabase* db, std::int32_t glzSysID, std::vector<LayerGlazingProduct>& layers) {
  const bool marked = SystemMarkedChromogenic(db, glzSysID);
  for (LayerGlazingProduct& layer : layers) layer.systemChromogenic = marked;
  try {
    fenrik::dao::DaoRecordset rs(db);
    // The first optical-data row of each row's glass, as the base row's product is read.
    rs.Open(fenrik::dao::dbOpenSnapshot,
            "SELECT l.[Index], l.ChromicsIndex, g.GlazingID FROM GlassList l INNER JOIN GlazingProperties g ON "
            "g.NFRC_ID = l.ID WHERE l.ParentID = " + std::to_string(glzSysID) +
                " AND l.ChromicsIndex > 0 AND l.ShadeFlag = 0 ORDER BY l.[Index], l.ChromicsIndex, g.GlazingID");
    std::int64_t lastPosition = -1, lastState = -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      const auto position = rs.GetFieldValue(0), state = rs.GetFieldValue(1), glz = rs.GetFieldValue(2);
      if (position.IsNull() || state.IsNull() || glz.IsNull()) continue;
      const std::int64_t k = position.AsInt64() - 1, i = state.AsInt64();
      if (k < 0 || k >= static_cast<std::int64_t>(layers.size()) || (k == lastPosition && i == lastState)) continue;
      lastPosition = k;
      lastState = i;
      layers[static_cast<std::size_t>(k)].stateGlazingIDs.emplace_back(static_cast<int>(i),
                                                                        static_cast<std::int32_t>(glz.AsInt64()));
    }
    rs.Close();
  } catch (const fenrik::dao::DaoException&) {
  }
}

ChromogenicLayerFound FindChromogenicLayerOf(fenrik::dao::DaoDatabase* db, const std::vector<LayerGlazingProduct>& layers,
                                             const std::function<void(const ChromogenicLayerFound&)>& onLayer) {
  ChromogenicLayerFound layer;
  const int n = static_cast<int>(layers.size());
  for (int k = 0; k < n; ++k) {
    std::int32_t product = layers[static_cast<std::size_t>(k)].glazingID;
    int kind = layers[static_cast<std::size_t>(k)].kind;
    if (kind != kGlazingTypeElectrochromic && kind != kGlazingTypeThermochromic) continue;
    // A state glass stored with the chromogenic type (as the PRISMO import stores every state)
    // stands for the product it is a state of, in a system marked chromogenic; a plain system on
    // it is a plain system on that glass, whatever the glass's type.
    if (!HasStatesOfItsOwn(db, product)) {
      const LayerGlazingProduct& at = layers[static_cast<std::size_t>(k)];
      const auto [parent, parentKind] = ChromogenicProductOfState(db, product, false, at);
      if (parentKind != 0 && IsPlainSystemLayer(at)) continue;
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
    const LayerGlazingProduct& at = layers[static_cast<std::size_t>(k)];
    const std::int32_t product = at.glazingID;
    if (product == 0 || StateOneGlazingID(at) == product) continue;
    // A plain system on a glass that is some product's state 0 is a plain system on that glass.
    if (IsPlainSystemLayer(at)) continue;
    const auto [parent, kind] = ChromogenicProductOfState(db, product, true, at);
    if (kind == 0) continue;
    ++layer.count;
    layer = {k, parent, kind, layer.count};
    if (onLayer) onLayer(layer);
  }
  return layer;
}
