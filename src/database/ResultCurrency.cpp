#include "ResultCurrency.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>

#include "platform/dao/DaoDatabase.h"
#include "platform/dao/DaoRecordset.h"

namespace resultcurrency {
namespace {

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoRecordset;
using fenrik::dao::DaoVariant;

constexpr std::int32_t kOutOfDateBit = 0x10;
constexpr std::int32_t kChromogenicOption = 0x2;
// Shading-layer types without a shade material of their own: BSDF file, fritted glass, KALDE model.
constexpr std::int32_t kTypeBsdfFile = 2, kTypeFrittedGlass = 4, kTypeKaldeModel = 7;
constexpr int kLayoutSideBySide = 2, kLayoutStacked = 3;

std::int32_t Long(const DaoRecordset& rs, int field) {
  const DaoVariant v = rs.GetFieldValue(field);
  return v.IsNull() ? 0 : v.AsLong();
}

std::string IdList(const std::set<std::int32_t>& ids) {
  std::string text;
  for (const std::int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// Runs select (its columns read as longs) once, or in chunks of the ids with `column IN (...)`
// appended to its WHERE clause (where: " WHERE " or " AND "): every row to each.
template <typename Each>
void ReadRows(DaoDatabase& db, const std::string& table, const std::string& select, const std::string& where,
              const std::string& column, const std::set<std::int32_t>* ids, int columns, Each each) {
  if (!db.HasTable(table)) return;
  const auto run = [&](const std::string& sql) {
    DaoRecordset rs(&db);
    rs.Open(fenrik::dao::dbOpenSnapshot, sql);
    std::vector<std::int32_t> row(static_cast<std::size_t>(columns));
    for (; !rs.IsEOF(); rs.MoveNext()) {
      for (int c = 0; c < columns; ++c) row[static_cast<std::size_t>(c)] = Long(rs, c);
      each(row);
    }
  };
  if (!ids) return run(select);
  if (ids->empty()) return;
  std::set<std::int32_t> chunk;
  for (auto it = ids->begin(); it != ids->end(); ++it) {
    chunk.insert(*it);
    if (chunk.size() == 500 || std::next(it) == ids->end()) {
      run(select + where + "[" + column + "] IN (" + IdList(chunk) + ")");
      chunk.clear();
    }
  }
}

using Stamps = std::unordered_map<std::int32_t, std::int32_t>;

Stamps ReadStamps(DaoDatabase& db, const std::string& table, const std::set<std::int32_t>* ids) {
  Stamps stamps;
  ReadRows(db, table, "SELECT [ID], [Timestamp] FROM [" + table + "]", " WHERE ", "ID", ids, 2,
           [&](const std::vector<std::int32_t>& r) { stamps.emplace(r[0], r[1]); });
  return stamps;
}

// FNV-1a over 32-bit values: the fingerprints the stamp copies of composite records are.
class Fingerprint {
 public:
  void Add(std::uint32_t value) {
    for (int b = 0; b < 4; ++b) {
      hash_ ^= (value >> (8 * b)) & 0xFFu;
      hash_ *= 16777619u;
    }
  }
  void Add(std::int32_t value) { Add(static_cast<std::uint32_t>(value)); }
  void Add(const std::string& text) {
    Add(static_cast<std::uint32_t>(text.size()));
    for (const char c : text) Add(static_cast<std::uint32_t>(static_cast<unsigned char>(c)));
  }
  std::int32_t Value() const { return static_cast<std::int32_t>(hash_); }

 private:
  std::uint32_t hash_ = 2166136261u;
};

// The air's stamp, nullopt when the library has no air.
std::optional<std::int32_t> AirStamp(DaoDatabase& db) {
  const std::set<std::int32_t> air{kAirGasID};
  const Stamps stamps = ReadStamps(db, "Gap", &air);
  const auto it = stamps.find(kAirGasID);
  return it == stamps.end() ? std::nullopt : std::optional<std::int32_t>(it->second);
}

std::int32_t EnvCopy(std::int32_t envStamp, const std::optional<std::int32_t>& air) {
  Fingerprint f;
  f.Add(envStamp);
  f.Add(air ? 1u : 0u);
  f.Add(air.value_or(0));
  return f.Value();
}

// Why the stored copy of conditions env (its stamp now envStamp, nullopt when missing) does not
// match, for a row whose own record has the Timestamp rowStamp; empty when it does. A copy stored
// by earlier versions, the conditions' own stamp, matches while the air is not newer than the row.
std::string WhyEnvChanged(std::int32_t env, const std::optional<std::int32_t>& envStamp,
                          const std::optional<std::int32_t>& air, std::int32_t stored, std::int32_t rowStamp,
                          const std::string& what) {
  if (!envStamp) return "Environmental conditions " + std::to_string(env) + " is missing.";
  if (stored == EnvCopy(*envStamp, air)) return {};
  const std::string gas = "gas " + std::to_string(kAirGasID) + " (the air outdoors and indoors)";
  if (!air) return "The " + gas + " is missing.";
  if (stored == *envStamp) {
    if (*air <= rowStamp) return {};
    return "The " + gas + " changed after this " + what + " was calculated.";
  }
  return "Environmental conditions " + std::to_string(env) + " or the " + gas + " changed after this " + what +
         " was calculated.";
}

// The gases of a set of IDs with what their stamp copies are made of: for a mixture the gases it
// mixes, for a vacuum gap its pillar.
class GasReferences {
 public:
  GasReferences(DaoDatabase& db, const std::set<std::int32_t>* ids) {
    std::set<std::int32_t> mixtures, vacuums;
    ReadRows(db, "Gap", "SELECT [ID], [Timestamp], [nGasses], [Vacuum], [PillarID] FROM [Gap]", " WHERE ", "ID", ids,
             5, [&](const std::vector<std::int32_t>& r) {
               Gas& gas = gases_[r[0]];
               gas.stamp = r[1];
               gas.mixture = r[2] > 0;
               gas.pillar = r[3] != 0 ? std::optional<std::int32_t>(r[4]) : std::nullopt;
               if (gas.mixture) mixtures.insert(r[0]);
               if (gas.pillar) vacuums.insert(*gas.pillar);
             });
    std::set<std::int32_t> components;
    if (!mixtures.empty()) {
      std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> rows;  // (mixture, Index) -> gas
      ReadRows(db, "GapMixtures", "SELECT [ParentID], [Index], [GapID] FROM [GapMixtures]", " WHERE ", "ParentID",
               ids ? &mixtures : nullptr, 3, [&](const std::vector<std::int32_t>& r) {
                 rows.emplace(std::make_pair(r[0], r[1]), r[2]);
               });
      for (const auto& [key, gas] : rows) {
        const auto it = gases_.find(key.first);
        if (it == gases_.end() || !it->second.mixture) continue;
        it->second.components.push_back(gas);
        components.insert(gas);
      }
    }
    componentStamps_ = ReadStamps(db, "Gap", ids ? &components : nullptr);
    if (!vacuums.empty()) pillarStamps_ = ReadStamps(db, "VacuumGapPillar", ids ? &vacuums : nullptr);
  }

  // The stamp copy of gas id as it now stands; nullopt for a missing gas.
  std::optional<std::int32_t> Copy(std::int32_t id) const {
    const auto it = gases_.find(id);
    if (it == gases_.end()) return std::nullopt;
    const Gas& gas = it->second;
    if (!gas.mixture && !gas.pillar) return gas.stamp;
    // The stamps, a missing record counted as such.
    Fingerprint f;
    const auto addStamp = [&](const Stamps& stamps, std::int32_t ref) {
      const auto found = stamps.find(ref);
      f.Add(found == stamps.end() ? 0u : 1u);
      f.Add(found == stamps.end() ? 0 : found->second);
    };
    f.Add(gas.stamp);
    f.Add(static_cast<std::uint32_t>(gas.components.size()));
    for (const std::int32_t component : gas.components) addStamp(componentStamps_, component);
    if (gas.pillar) addStamp(pillarStamps_, *gas.pillar);
    return f.Value();
  }

  // Why the stamp copy stored of gas id (in gap k) does not match; empty when it does. A copy
  // stored before the mixed gases and the pillar counted (the gas's own Timestamp) still matches
  // while none of them is newer than the gas.
  std::string Why(std::int32_t id, std::int32_t stored, int k) const {
    const std::string gap = " (gap " + std::to_string(k + 1) + ")";
    const auto it = gases_.find(id);
    if (it == gases_.end()) return "Gas " + std::to_string(id) + gap + " is missing.";
    const Gas& gas = it->second;
    for (const std::int32_t component : gas.components)
      if (!componentStamps_.count(component))
        return "Gas " + std::to_string(component) + ", mixed in gas " + std::to_string(id) + gap + ", is missing.";
    if (gas.pillar && !pillarStamps_.count(*gas.pillar))
      return "The pillar " + std::to_string(*gas.pillar) + " of gas " + std::to_string(id) + gap + " is missing.";
    if (stored == *Copy(id)) return {};
    if (gas.mixture || gas.pillar) {
      bool older = stored == gas.stamp;
      for (const std::int32_t component : gas.components) older = older && componentStamps_.at(component) <= gas.stamp;
      if (gas.pillar) older = older && pillarStamps_.at(*gas.pillar) <= gas.stamp;
      if (older) return {};
    }
    const std::string what = gas.mixture && gas.pillar ? ", a gas it mixes or its pillar"
                             : gas.mixture             ? " or a gas it mixes"
                             : gas.pillar              ? " or its pillar"
                                                       : "";
    return "Gas " + std::to_string(id) + gap + what + " changed after this glazing system was calculated.";
  }

 private:
  struct Gas {
    std::int32_t stamp = 0;
    bool mixture = false;
    std::optional<std::int32_t> pillar;  // a vacuum gap's pillar
    std::vector<std::int32_t> components;
  };
  std::unordered_map<std::int32_t, Gas> gases_;
  Stamps componentStamps_, pillarStamps_;
};

// The chromogenic products the glasses of a set of IDs belong to, as the product's own glass or
// as the glass of one of its states: the stamp copy of such a glass is a fingerprint of its
// Timestamp with its products' Chromogenics rows (each state's Index, the Timestamp of its glass,
// its switching value and kind), so that a changed switching value or state is seen, though
// those rows keep no stamp. No ID goes in: a copy into another library may renumber them.
class ChromogenicGlasses {
 public:
  ChromogenicGlasses(DaoDatabase& db, const std::set<std::int32_t>* glassIDs) {
    if (!db.HasTable("Chromogenics") || !db.HasTable("GlazingProperties")) return;
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> glassesOf;  // glazing product -> glasses
    ReadRows(db, "GlazingProperties", "SELECT [NFRC_ID], [GlazingID] FROM [GlazingProperties]", " WHERE ", "NFRC_ID",
             glassIDs, 2, [&](const std::vector<std::int32_t>& r) { glassesOf[r[1]].push_back(r[0]); });
    if (glassesOf.empty()) return;
    struct Row {
      std::int32_t index = 0, glzID = 0;
      std::uint32_t value = 0;
      std::string type;
    };
    std::map<std::int32_t, std::vector<Row>> rowsOf;  // product -> its rows, in Index order
    std::set<std::int32_t> named;                     // the glazing products the rows name
    {
      DaoRecordset rs(&db);
      rs.Open(fenrik::dao::dbOpenSnapshot,
              "SELECT [ParentID], [Index], [GlzID], [PropertyValue], [PropertyType] FROM [Chromogenics] ORDER BY "
              "[ParentID], [Index]");
      for (; !rs.IsEOF(); rs.MoveNext()) {
        Row row{Long(rs, 1), Long(rs, 2), 0, {}};
        const DaoVariant value = rs.GetFieldValue(3);
        const float v = value.IsNull() ? std::numeric_limits<float>::quiet_NaN() : value.AsSingle();
        std::memcpy(&row.value, &v, sizeof row.value);
        const DaoVariant type = rs.GetFieldValue(4);
        row.type = type.IsNull() ? std::string() : type.AsString();
        rowsOf[Long(rs, 0)].push_back(std::move(row));
      }
    }
    for (const auto& [product, rows] : rowsOf) {
      bool mine = glassesOf.count(product) != 0;
      for (const Row& row : rows) mine = mine || glassesOf.count(row.glzID) != 0;
      if (!mine) continue;
      for (const Row& row : rows) {
        named.insert(row.glzID);
        const auto states = glassesOf.find(row.glzID);
        if (states != glassesOf.end())
          for (const std::int32_t glass : states->second) products_[glass].insert(product);
      }
      const auto own = glassesOf.find(product);
      if (own != glassesOf.end())
        for (const std::int32_t glass : own->second) products_[glass].insert(product);
    }
    if (products_.empty()) return;
    // The glasses the rows name, by their glazing products, and their stamps.
    std::unordered_map<std::int32_t, std::int32_t> glassOf;
    std::set<std::int32_t> stateGlasses;
    ReadRows(db, "GlazingProperties", "SELECT [GlazingID], [NFRC_ID] FROM [GlazingProperties]", " WHERE ", "GlazingID",
             &named, 2, [&](const std::vector<std::int32_t>& r) {
               glassOf.emplace(r[0], r[1]);
               stateGlasses.insert(r[1]);
             });
    const Stamps stamps = ReadStamps(db, "Glass", &stateGlasses);
    for (const auto& [product, rows] : rowsOf) {
      Fingerprint f;
      for (const Row& row : rows) {
        f.Add(row.index);
        const auto glass = glassOf.find(row.glzID);
        const auto stamp = glass == glassOf.end() ? stamps.end() : stamps.find(glass->second);
        f.Add(stamp == stamps.end() ? 0u : 1u);
        f.Add(stamp == stamps.end() ? 0 : stamp->second);
        f.Add(row.value);
        f.Add(row.type);
      }
      rows_.emplace(product, f.Value());
    }
  }

  bool InProduct(std::int32_t glass) const { return products_.count(glass) != 0; }

  // The stamp copy of glass (its Timestamp stamp): the stamp itself for a glass of no product.
  std::int32_t Copy(std::int32_t glass, std::int32_t stamp) const {
    const auto it = products_.find(glass);
    if (it == products_.end()) return stamp;
    Fingerprint f;
    f.Add(stamp);
    for (const std::int32_t product : it->second) f.Add(rows_.at(product));
    return f.Value();
  }

 private:
  std::unordered_map<std::int32_t, std::set<std::int32_t>> products_;
  std::unordered_map<std::int32_t, std::int32_t> rows_;
};

struct Layer {
  std::int32_t id = 0, glassStamp = 0;
  bool shading = false;
};
struct Shade {
  std::int32_t id = 0, stamp = 0, materialStamp = 0;
};
struct Gap {
  std::int32_t id = 0, stamp = 0;
};
struct ShadingLayer {
  std::int32_t type = 0, materialID = 0, stamp = 0;
};
struct SystemRow {
  std::int32_t id = 0, state = 0, status = 0, env = 0, envStamp = 0, nLayers = 0, stamp = 0, options = 0;
};

// What the glazing systems of a set of IDs were calculated from, read at once.
class SystemReferences {
 public:
  SystemReferences(DaoDatabase& db, const std::set<std::int32_t>* ids) {
    ReadRows(db, "GlzSys",
             "SELECT [ID], [ChromicsIndex], [Status], [EnvConditions], [EnvTimestamp], [NLayers], [Timestamp], "
             "[ModelOptions] FROM [GlzSys]",
             " WHERE ", "ID", ids, 8, [&](const std::vector<std::int32_t>& r) {
               rows_.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]});
             });
    std::sort(rows_.begin(), rows_.end(),
              [](const SystemRow& a, const SystemRow& b) { return std::tie(a.id, a.state) < std::tie(b.id, b.state); });
    for (std::size_t i = 0; i < rows_.size(); ++i) index_.emplace(std::make_pair(rows_[i].id, rows_[i].state), i);
    // Every state's layer rows: a chromogenic system's states name their own state glasses.
    ReadRows(db, "GlassList",
             "SELECT [ParentID], [Index], [ChromicsIndex], [ID], [GlassTimestamp], [ShadeFlag] FROM [GlassList]",
             " WHERE ", "ParentID", ids, 6, [&](const std::vector<std::int32_t>& r) {
               layers_.emplace(std::make_tuple(r[0], r[1], r[2]), Layer{r[3], r[4], r[5] != 0});
             });
    ReadRows(db, "ShadeList",
             "SELECT [ParentID], [Index], [ID], [ShadeTimestamp], [ShadeMaterialTimestamp] FROM [ShadeList]", " WHERE ",
             "ParentID", ids, 5, [&](const std::vector<std::int32_t>& r) {
               shades_.emplace(std::make_pair(r[0], r[1]), Shade{r[2], r[3], r[4]});
             });
    ReadRows(db, "GapList", "SELECT [ParentID], [Index], [ID], [GasTimestamp] FROM [GapList]", " WHERE ", "ParentID",
             ids, 4, [&](const std::vector<std::int32_t>& r) {
               gaps_.emplace(std::make_pair(r[0], r[1]), Gap{r[2], r[3]});
             });
    // The referenced records: all of them for the whole table, else those named.
    std::set<std::int32_t> envs, glasses, gases, shadingLayers;
    for (const SystemRow& s : rows_) envs.insert(s.env);
    for (const auto& [key, l] : layers_) (l.shading ? shadingLayers : glasses).insert(l.id);
    for (const auto& [key, s] : shades_) shadingLayers.insert(s.id);
    for (const auto& [key, g] : gaps_) gases.insert(g.id);
    envStamps_ = ReadStamps(db, "EnvCond", ids ? &envs : nullptr);
    air_ = AirStamp(db);
    glassStamps_ = ReadStamps(db, "Glass", ids ? &glasses : nullptr);
    chromogenics_.emplace(db, ids ? &glasses : nullptr);
    gases_.emplace(db, ids ? &gases : nullptr);
    std::set<std::int32_t> materials;
    if (db.HasTable("ShadingLayer")) {
      ReadRows(db, "ShadingLayer", "SELECT [ID], [Type], [ShadeMaterialID], [Timestamp] FROM [ShadingLayer]",
               " WHERE ", "ID", ids ? &shadingLayers : nullptr, 4, [&](const std::vector<std::int32_t>& r) {
                 shadingLayers_.emplace(r[0], ShadingLayer{r[1], r[2], r[3]});
                 materials.insert(r[2]);
               });
    }
    materialStamps_ = ReadStamps(db, "ShadeMaterial", ids ? &materials : nullptr);
  }

  const std::vector<SystemRow>& Rows() const { return rows_; }
  const SystemRow* Row(std::int32_t id, std::int32_t state) const {
    const auto it = index_.find({id, state});
    return it == index_.end() ? nullptr : &rows_[it->second];
  }

  // The stamp copy a window keeps of glazing system id: a fingerprint of what every row of it
  // (every state of a chromogenic one) holds of its own record and of the records it was
  // calculated from, so that an edit of the system and a recalculation of it after one of its
  // records changed are both seen. The IDs of the records are left out: a copy into another
  // library may place them under other IDs, and choosing another record is an edit of the
  // system's own record, which stamps it. nullopt for a missing system.
  std::optional<std::int32_t> Copy(std::int32_t id) const {
    Fingerprint f;
    bool found = false;
    for (auto it = index_.lower_bound({id, std::numeric_limits<std::int32_t>::min()});
         it != index_.end() && it->first.first == id; ++it) {
      const SystemRow& row = rows_[it->second];
      found = true;
      f.Add(row.state);
      f.Add(row.stamp);
      f.Add(row.nLayers);
      f.Add(row.options);
    }
    if (!found) return std::nullopt;
    const auto lowest = std::numeric_limits<std::int32_t>::min();
    for (auto it = layers_.lower_bound({id, lowest, lowest}); it != layers_.end() && std::get<0>(it->first) == id; ++it) {
      f.Add(std::get<1>(it->first));
      f.Add(std::get<2>(it->first));
      f.Add(it->second.glassStamp);
      f.Add(static_cast<std::int32_t>(it->second.shading));
    }
    for (auto it = shades_.lower_bound({id, lowest}); it != shades_.end() && it->first.first == id; ++it) {
      f.Add(it->first.second);
      f.Add(it->second.stamp);
      f.Add(it->second.materialStamp);
    }
    for (auto it = gaps_.lower_bound({id, lowest}); it != gaps_.end() && it->first.first == id; ++it) {
      f.Add(it->first.second);
      f.Add(it->second.stamp);
    }
    return f.Value();
  }

  // Why the row's results are not current; empty when they are. withEnv: its conditions count.
  // The states of a chromogenic system are calculated together (the switching state interpolated
  // between them): one state's record changed leaves every state not current.
  std::string Why(const SystemRow& s, bool withStatus, bool withEnv) const {
    if (withStatus && (s.status & kOutOfDateBit)) return "The results are out of date.";
    if (!(s.options & kChromogenicOption)) return WhyRow(s, withEnv);
    for (auto it = index_.lower_bound({s.id, std::numeric_limits<std::int32_t>::min()}); it != index_.end() && it->first.first == s.id; ++it) {
      const SystemRow& state = rows_[it->second];
      // A state marked out of date (a refused run) leaves its siblings out of date too.
      std::string why = withStatus && (state.status & kOutOfDateBit) ? "The results are out of date."
                                                                        : WhyRow(state, withEnv);
      if (why.empty()) continue;
      if (state.state == s.state) return why;
      return "Chromogenic state " + std::to_string(state.state) + ": " + why;
    }
    return {};
  }

 private:
  std::string WhyRow(const SystemRow& s, bool withEnv) const {
    const auto changed = [](const std::string& what, std::int32_t id, bool missing, int layer) {
      std::string text = what + " " + std::to_string(id);
      if (layer >= 0) text += " (layer " + std::to_string(layer + 1) + ")";
      return text + (missing ? " is missing." : " changed after this glazing system was calculated.");
    };
    if (withEnv) {
      const auto env = envStamps_.find(s.env);
      const std::optional<std::int32_t> envStamp =
          env == envStamps_.end() ? std::nullopt : std::optional<std::int32_t>(env->second);
      if (std::string why = WhyEnvChanged(s.env, envStamp, air_, s.envStamp, s.stamp, "glazing system"); !why.empty())
        return why;
    }
    for (int k = 0; k < s.nLayers; ++k) {
      // A state's own layer row, else the base row's.
      auto layer = layers_.find({s.id, k + 1, s.state});
      if (layer == layers_.end()) layer = layers_.find({s.id, k + 1, 0});
      if (layer == layers_.end()) return "Layer " + std::to_string(k + 1) + " is missing.";
      const Layer& l = layer->second;
      if (!l.shading) {
        const auto glass = glassStamps_.find(l.id);
        if (glass == glassStamps_.end()) return changed("Glass", l.id, true, k);
        if (!chromogenics_->InProduct(l.id)) {
          if (glass->second != l.glassStamp) return changed("Glass", l.id, false, k);
          continue;
        }
        // A glass of a chromogenic product: the copy holds the product's state rows too. A copy
        // stored before they counted (the glass's own Timestamp) cannot tell whether they changed.
        if (chromogenics_->Copy(l.id, glass->second) != l.glassStamp) {
          if (glass->second == l.glassStamp)
            return "The states of the chromogenic product of glass " + std::to_string(l.id) + " (layer " +
                   std::to_string(k + 1) + ") cannot be checked against these results, which an earlier version "
                   "calculated.";
          return "Glass " + std::to_string(l.id) + " (layer " + std::to_string(k + 1) +
                 ") or the states of its chromogenic product changed after this glazing system was calculated.";
        }
        continue;
      }
      const auto shade = shades_.find({s.id, k + 1});
      if (shade == shades_.end()) return "The shading layer of layer " + std::to_string(k + 1) + " is missing.";
      const Shade& row = shade->second;
      const auto info = shadingLayers_.find(row.id);
      if (info == shadingLayers_.end() || info->second.stamp != row.stamp)
        return changed("Shading layer", row.id, info == shadingLayers_.end(), k);
      const std::int32_t type = info->second.type;
      if (type == kTypeBsdfFile || type == kTypeFrittedGlass || type == kTypeKaldeModel) continue;
      const auto material = materialStamps_.find(info->second.materialID);
      if (material == materialStamps_.end() || material->second != row.materialStamp)
        return changed("The shade material of shading layer", row.id, material == materialStamps_.end(), k);
    }
    for (int k = 0; k + 1 < s.nLayers; ++k) {
      const auto gap = gaps_.find({s.id, k + 1});
      if (gap == gaps_.end()) return "Gap " + std::to_string(k + 1) + " is missing.";
      if (std::string why = gases_->Why(gap->second.id, gap->second.stamp, k); !why.empty()) return why;
    }
    return {};
  }

  using Key = std::pair<std::int32_t, std::int32_t>;
  std::vector<SystemRow> rows_;
  std::map<Key, std::size_t> index_;
  std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, Layer> layers_;  // (system, Index, state)
  std::map<Key, Shade> shades_;
  std::map<Key, Gap> gaps_;
  Stamps envStamps_, glassStamps_, materialStamps_;
  std::optional<std::int32_t> air_;
  std::optional<ChromogenicGlasses> chromogenics_;
  std::optional<GasReferences> gases_;
  std::unordered_map<std::int32_t, ShadingLayer> shadingLayers_;
};

struct WindowRow {
  std::int32_t id = 0, state = 0, status = 0, wintype = 0, nLites = 0, env = 0, envStamp = 0, stamp = 0;
};
struct LiteRow {
  std::int32_t system = 0, stamp = 0;
};
struct DividerRow {
  std::int32_t divider = 0, nHorizontal = 0, nVertical = 0, stamp = 0;
};

std::vector<StaleRow> StaleWindows(DaoDatabase& db, const std::set<std::int32_t>* ids,
                                   const std::optional<std::pair<std::int32_t, std::int32_t>>& only, bool withStatus) {
  using Key = std::pair<std::int32_t, std::int32_t>;
  std::vector<WindowRow> windows;
  ReadRows(db, "Window",
           "SELECT [ID], [ChromicsIndex], [Status], [WintypeID], [NVisionAreas], [EnvConditions], [EnvTimestamp], "
           "[Timestamp] FROM [Window]",
           " WHERE ", "ID", ids, 8, [&](const std::vector<std::int32_t>& r) {
             if (!only || (only->first == r[0] && only->second == r[1]))
               windows.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]});
           });
  std::sort(windows.begin(), windows.end(),
            [](const WindowRow& a, const WindowRow& b) { return std::tie(a.id, a.state) < std::tie(b.id, b.state); });
  std::map<std::int32_t, std::int32_t> layouts;
  ReadRows(db, "Wintypes", "SELECT [ID], [LayoutID] FROM [Wintypes]", " WHERE ", "ID", nullptr, 2,
           [&](const std::vector<std::int32_t>& r) { layouts.emplace(r[0], r[1]); });
  std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, LiteRow> lites;  // (window, Index, state)
  ReadRows(db, "GlzSysList",
           "SELECT [ParentID], [Index], [ChromicsIndex], [GlzSysID], [GlzSysTimestamp] FROM [GlzSysList]", " WHERE ",
           "ParentID", ids, 5, [&](const std::vector<std::int32_t>& r) {
             lites.emplace(std::make_tuple(r[0], r[1], r[2]), LiteRow{r[3], r[4]});
           });
  std::map<Key, DividerRow> dividers;
  ReadRows(db, "DividerList",
           "SELECT [ParentID], [Index], [DividerID], [NHorizontal], [NVertical], [DividerTimestamp] FROM [DividerList]",
           " WHERE ", "ParentID", ids, 6, [&](const std::vector<std::int32_t>& r) {
             dividers.emplace(std::make_pair(r[0], r[1]), DividerRow{r[2], r[3], r[4], r[5]});
           });
  std::map<Key, LiteRow> frames;
  ReadRows(db, "FrameList", "SELECT [ParentID], [Index], [FrameID], [FrameTimestamp] FROM [FrameList]", " WHERE ",
           "ParentID", ids, 4, [&](const std::vector<std::int32_t>& r) {
             frames.emplace(std::make_pair(r[0], r[1]), LiteRow{r[2], r[3]});
           });
  std::set<std::int32_t> systemIDs, envs, dividerIDs, frameIDs;
  for (const auto& [key, l] : lites) systemIDs.insert(l.system);
  for (const WindowRow& w : windows) envs.insert(w.env);
  for (const auto& [key, d] : dividers) dividerIDs.insert(d.divider);
  for (const auto& [key, f] : frames) frameIDs.insert(f.system);
  const SystemReferences systems(db, ids ? &systemIDs : nullptr);
  const Stamps envStamps = ReadStamps(db, "EnvCond", ids ? &envs : nullptr);
  const std::optional<std::int32_t> air = AirStamp(db);
  const Stamps dividerStamps = ReadStamps(db, "divider", ids ? &dividerIDs : nullptr);
  const Stamps frameStamps = ReadStamps(db, "frame", ids ? &frameIDs : nullptr);
  std::map<std::int32_t, std::string> systemWhy;  // the referenced records of a system, by ID

  std::vector<StaleRow> stale;
  for (const WindowRow& w : windows) {
    const auto why = [&]() -> std::string {
      const auto changed = [](const std::string& what, std::int32_t id, bool missing, const std::string& where) {
        return what + " " + std::to_string(id) + (where.empty() ? "" : " (" + where + ")") +
               (missing ? " is missing." : " changed after this window was calculated.");
      };
      if (withStatus && (w.status & kOutOfDateBit)) return "The results are out of date.";
      // The state of a lite's system: the window's, but for a plain lite beside a chromogenic one
      // in a state of the window (its base row then).
      const auto baseSystem = [&](int lite) -> const SystemRow* {
        const auto row = lites.find({w.id, lite + 1, 0});
        return row == lites.end() ? nullptr : systems.Row(row->second.system, 0);
      };
      const auto chromogenic = [&](int lite) -> std::optional<bool> {
        const SystemRow* base = baseSystem(lite);
        if (!base) return std::nullopt;
        return (base->options & kChromogenicOption) != 0;
      };
      const auto liteState = [&](int lite) -> std::int32_t {
        if (w.state == 0) return 0;
        const std::optional<bool> mine = chromogenic(lite);
        if (!mine || *mine) return w.state;
        for (int j = 0; j < w.nLites; ++j)
          if (chromogenic(j).value_or(false)) return 0;
        return w.state;
      };
      bool anyChromogenic = false;
      for (int lite = 0; lite < w.nLites; ++lite) anyChromogenic = anyChromogenic || chromogenic(lite).value_or(false);
      // Every row of a window, a state's too, is calculated under the window's conditions.
      const auto env = envStamps.find(w.env);
      const std::optional<std::int32_t> envStamp =
          env == envStamps.end() ? std::nullopt : std::optional<std::int32_t>(env->second);
      if (std::string why = WhyEnvChanged(w.env, envStamp, air, w.envStamp, w.stamp, "window"); !why.empty())
        return why;
      for (int lite = 0; lite < w.nLites; ++lite) {
        const auto row = lites.find({w.id, lite + 1, w.state});
        if (row == lites.end()) return "The glazing system of a lite is missing.";
        const std::string where = "lite " + std::to_string(lite + 1);
        // A state row of a chromogenic lite may name no system (-1): the base row names it.
        std::int32_t systemID = row->second.system;
        if (systemID <= 0 && w.state != 0) {
          const auto base = lites.find({w.id, lite + 1, 0});
          if (base != lites.end()) systemID = base->second.system;
        }
        const SystemRow* system = nullptr;
        std::string systemWhyNow;
        if (w.state != 0 && chromogenic(lite).value_or(false)) {
          // A chromogenic lite's system states are calculated with the window's states, under the
          // window's conditions: that state of its system, its conditions with it, tells.
          const SystemRow* base = baseSystem(lite);
          system = base ? systems.Row(base->id, w.state) : nullptr;
          if (!system) return changed("Glazing System", base ? base->id : systemID, true, where);
          systemID = system->id;
          systemWhyNow = systems.Why(*system, false, true);
        } else {
          system = systems.Row(systemID, liteState(lite));
          if (!system) return changed("Glazing System", systemID, true, where);
          auto it = systemWhy.find(system->id);
          if (it == systemWhy.end()) it = systemWhy.emplace(system->id, systems.Why(*system, false, false)).first;
          systemWhyNow = it->second;
        }
        // The copy of the system the lite row keeps (for every state of the window, whatever the
        // state of the system it read): the system's own record and what it was calculated from
        // as they were then. A copy stored by earlier versions (the Timestamp of the system's row)
        // still matches on a window without a chromogenic lite.
        const std::int32_t stored = row->second.stamp;
        const std::optional<std::int32_t> copy = systems.Copy(systemID);
        if (!copy || (stored != *copy && (anyChromogenic || stored != system->stamp)))
          return changed("Glazing System", systemID, !copy, where);
        if (!systemWhyNow.empty())
          return "Glazing System " + std::to_string(system->id) + " (" + where + "): " + systemWhyNow;
        const auto divider = dividers.find({w.id, lite + 1});
        if (divider == dividers.end() || (divider->second.nHorizontal <= 0 && divider->second.nVertical <= 0)) continue;
        const auto stamp = dividerStamps.find(divider->second.divider);
        if (stamp == dividerStamps.end() || stamp->second != divider->second.stamp)
          return changed("Divider", divider->second.divider, stamp == dividerStamps.end(), where);
      }
      const auto layout = layouts.find(w.wintype);
      const int kind = layout == layouts.end() ? 1 : layout->second;
      const int across = kind == kLayoutSideBySide ? 2 : 1, down = kind == kLayoutStacked ? 2 : 1;
      const int nFrames = down + across * (2 * down + 1);
      for (int section = 1; section <= nFrames; ++section) {
        const auto frame = frames.find({w.id, section});
        if (frame == frames.end()) return "The frame of a frame section is missing.";
        const auto stamp = frameStamps.find(frame->second.system);
        if (stamp == frameStamps.end() || stamp->second != frame->second.stamp)
          return changed("Frame", frame->second.system, stamp == frameStamps.end(),
                         "frame section " + std::to_string(section));
      }
      return {};
    }();
    if (!why.empty()) stale.push_back({w.id, w.state, why, (w.status & kOutOfDateBit) != 0});
  }
  return stale;
}

std::vector<StaleRow> Stale(DaoDatabase& db, ResultTable table, const std::set<std::int32_t>* ids,
                            const std::optional<std::pair<std::int32_t, std::int32_t>>& only, bool withStatus) {
  if (table == ResultTable::Window) return StaleWindows(db, ids, only, withStatus);
  const SystemReferences systems(db, ids);
  std::vector<StaleRow> stale;
  for (const SystemRow& s : systems.Rows()) {
    if (only && (only->first != s.id || only->second != s.state)) continue;
    std::string why = systems.Why(s, withStatus, true);
    if (!why.empty()) stale.push_back({s.id, s.state, std::move(why), (s.status & kOutOfDateBit) != 0});
  }
  return stale;
}

}  // namespace

std::vector<StaleRow> StaleRows(DaoDatabase& db, ResultTable table, const std::vector<std::int32_t>& ids) {
  if (ids.empty()) return Stale(db, table, nullptr, std::nullopt, true);
  const std::set<std::int32_t> wanted(ids.begin(), ids.end());
  return Stale(db, table, &wanted, std::nullopt, true);
}

std::string WhyNotCurrent(DaoDatabase& db, ResultTable table, std::int32_t id, std::int32_t state,
                          bool ignoreStatusBit) {
  const std::set<std::int32_t> wanted{id};
  // The row must be there to be current.
  bool found = false;
  ReadRows(db, table == ResultTable::Window ? "Window" : "GlzSys",
           std::string("SELECT [ID] FROM [") + (table == ResultTable::Window ? "Window" : "GlzSys") +
               "] WHERE [ChromicsIndex]=" + std::to_string(state),
           " AND ", "ID", &wanted, 1, [&](const std::vector<std::int32_t>&) { found = true; });
  if (!found) return "The results are missing.";
  const std::vector<StaleRow> stale = Stale(db, table, &wanted, std::make_pair(id, state), !ignoreStatusBit);
  return stale.empty() ? std::string() : stale.front().reason;
}

std::int32_t GasStampCopy(DaoDatabase& db, std::int32_t gasID) {
  const std::set<std::int32_t> wanted{gasID};
  return GasReferences(db, &wanted).Copy(gasID).value_or(0);
}

std::int32_t EnvStampCopy(DaoDatabase& db, std::int32_t envStamp) { return EnvCopy(envStamp, AirStamp(db)); }

std::int32_t GlassStampCopy(DaoDatabase& db, std::int32_t glassID) {
  const std::set<std::int32_t> wanted{glassID};
  const Stamps stamps = ReadStamps(db, "Glass", &wanted);
  const auto glass = stamps.find(glassID);
  if (glass == stamps.end()) return 0;
  return ChromogenicGlasses(db, &wanted).Copy(glassID, glass->second);
}

std::int32_t GlzSysStampCopy(DaoDatabase& db, std::int32_t systemID) {
  const std::set<std::int32_t> wanted{systemID};
  return SystemReferences(db, &wanted).Copy(systemID).value_or(0);
}

std::vector<StaleRow> MarkStaleRows(DaoDatabase& db, ResultTable table) {
  std::vector<StaleRow> stale = StaleRows(db, table);
  if (!db.CanUpdate() || std::all_of(stale.begin(), stale.end(), [](const StaleRow& r) { return r.marked; }))
    return stale;
  const std::string name = table == ResultTable::Window ? "Window" : "GlzSys";
  const bool ownTransaction = !db.InTransaction();
  if (ownTransaction) db.BeginTrans();
  try {
    for (const StaleRow& r : stale) {
      if (r.marked) continue;
      db.Execute("UPDATE [" + name + "] SET [Status] = IFNULL([Status], 0) | " + std::to_string(kOutOfDateBit) +
                     " WHERE [ID]=" + std::to_string(r.id) + " AND [ChromicsIndex]=" + std::to_string(r.state),
                 fenrik::dao::dbFailOnError);
    }
    if (ownTransaction) db.CommitTrans();
  } catch (...) {
    if (ownTransaction && db.InTransaction()) db.Rollback();
    throw;
  }
  return stale;
}

}  // namespace resultcurrency
