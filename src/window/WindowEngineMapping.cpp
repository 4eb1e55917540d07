// The window row and what it refers to into the engine's records, and the engine's results
// back into the window row and its lite, frame and divider rows.
#include "window/WindowEngineMapping.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/CalcStateSet.h"
#include "base/DeferredMessages.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "database/F5Database.h"
#include "database/FieldSetters.h"
#include "database/ResultCurrency.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/GlzSysServices.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/optics/OpticsCache.h"
#include "libraries/DividerRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/FrameCalcServices.h"
#include "libraries/FrameRS.h"
#include "platform/dao/DaoKeyedRows.h"
#include "window/F5Set.h"
#include "window/WindowLog.h"
#include "window/WintypeRS.h"

WindowMapping& TheWindowMapping() { return CurrentCalcState<WindowMapping>(); }

namespace {

constexpr std::int32_t kDividerEdgeBit = 0x4000;
constexpr int kMessageUnknownEdge = 116;
constexpr int kMessageUnknownDividerEdge = 128;

bool FrameCorrelationHeld(std::int32_t id) {
  for (const F4FrameEdgeRecord& e : TheF4Model().FrameEdges) {
    if (e.ID < 0) break;
    if (e.ID == id) return true;
  }
  return false;
}

bool DividerCorrelationHeld(std::int32_t id) {
  for (const F4DividerEdgeRecord& e : TheF4Model().DividerEdges) {
    if (e.EdgeCorrelation < 0) break;
    if (e.EdgeCorrelation == id) return true;
  }
  return false;
}

// Whether the record's edge U-factor comes from a correlation the tables do not hold.
bool NamesUnknownCorrelation(const F4FrameRecord& r, bool divider) {
  if ((r.Kind & ~kDividerEdgeBit) > 9 || (r.Kind & kDividerEdgeBit) || r.EdgeCorrelation <= 0) return false;
  return divider ? !DividerCorrelationHeld(r.EdgeCorrelation) : !FrameCorrelationHeld(r.EdgeCorrelation);
}

// A frame or divider naming a correlation the tables do not hold is combined with its stored
// edge values; the message is shown once per correlation and window.
struct UnknownCorrelations {
  std::vector<std::int32_t> reported;
  void Apply(F4FrameRecord& r, bool divider) {
    if (!NamesUnknownCorrelation(r, divider)) return;
    const std::int32_t key = divider ? -r.EdgeCorrelation : r.EdgeCorrelation;
    if (std::find(reported.begin(), reported.end(), key) == reported.end()) {
      reported.push_back(key);
      CalcMessageParameters().Integer = r.EdgeCorrelation;
      ShowCalcMessage(divider ? kMessageUnknownDividerEdge : kMessageUnknownEdge);
    }
    r.EdgeCorrelation = 0;
  }
};

// Engine entries 0 to 3 hold lite 0's frame sections, 4 to 7 lite 1's; the section between two
// lites (3) appears in both groups with half its areas.
constexpr int kGroupSingle[8] = {0, 1, 2, 3, -1, -1, -1, -1};
constexpr int kGroupSideBySide[8] = {0, 1, 5, 3, 4, 2, 6, 3};
constexpr int kGroupStacked[8] = {0, 1, 2, 3, 4, 5, 6, 3};

const int* EngineGroups(int layout) {
  if (layout == kLayoutSideBySide) return kGroupSideBySide;
  if (layout == kLayoutStacked) return kGroupStacked;
  return kGroupSingle;
}

// Glass width and height of a lite from the overall size and the sections' projected dimensions.
void GlassSize(int layout, int lite, float width, float height, const std::array<float, 8>& p, float& w, float& h) {
  if (layout == kLayoutSideBySide) {
    w = (width - p[1] - p[3] - p[4]) / 2.0f;
    h = lite == 0 ? height - p[0] - p[5] : height - p[2] - p[6];
  } else if (layout == kLayoutStacked) {
    w = lite == 0 ? width - p[1] - p[2] : width - p[4] - p[5];
    h = (height - p[0] - p[3] - p[6]) / 2.0f;
  } else {
    w = width - p[1] - p[2];
    h = height - p[0] - p[3];
  }
}

}  // namespace

struct WindowComponentsScope::Entry {
  const void* database = nullptr;
  std::int32_t id = 0;
  bool divider = false;
  fenrik::dao::DaoTableStamp stamp;  // the record's table when it was read
  WindowComponentFacts facts;
};

WindowComponentsScope::WindowComponentsScope() = default;

WindowComponentsScope::~WindowComponentsScope() = default;

WindowComponentFacts WindowComponentFacts::Of(fenrik::dao::DaoDatabase* db, std::int32_t id, bool divider) {
  const auto read = [&] {
    WindowComponentFacts facts;
    if (divider) {
      CDividerRS record(db);
      facts.found = record.SelectID(id);
      if (facts.found) facts.pfd = record.m_Pfd;
    } else {
      CFrameRS record(db);
      facts.found = record.SelectID(id);
      if (facts.found) facts.pfd = record.m_Pfd;
    }
    return facts;
  };
  WindowComponentsScope* scope = ThreadBinding<WindowComponentsScope>::Current();
  const std::optional<fenrik::dao::DaoTableStamp> stamp =
      scope ? db->TableStamp(divider ? "divider" : "frame") : std::nullopt;
  if (!stamp) return read();
  std::erase_if(scope->entries_, [&](const WindowComponentsScope::Entry& e) {
    return e.database == db && e.divider == divider && e.stamp != *stamp;
  });
  for (const WindowComponentsScope::Entry& e : scope->entries_)
    if (e.database == db && e.divider == divider && e.id == id) return e.facts;
  const WindowComponentFacts facts = read();
  scope->entries_.push_back({db, id, divider, *stamp, facts});
  return facts;
}

namespace {
// One record a window's reading store keeps: null when the record is missing.
template <class Record>
struct StoredRecord {
  const void* database = nullptr;
  std::int32_t id = 0, state = 0;
  fenrik::dao::DaoTableStamp stamp;  // of the record's table when it was read
  std::unique_ptr<Record> record;
};

// The kept record of (id, state) under the table's stamp now, read when it is not kept; null
// when no store is bound or no stamp can be had.
template <class Record, class Open>
StoredRecord<Record>* FindStored(std::vector<StoredRecord<Record>>& kept, fenrik::dao::DaoDatabase* db,
                                 const char* table, std::int32_t id, std::int32_t state, const Open& open) {
  const std::optional<fenrik::dao::DaoTableStamp> stamp = db->TableStamp(table);
  if (!stamp) return nullptr;
  std::erase_if(kept, [&](const StoredRecord<Record>& e) { return e.database == db && e.stamp != *stamp; });
  for (StoredRecord<Record>& e : kept)
    if (e.database == db && e.id == id && e.state == state) return &e;
  auto record = std::make_unique<Record>(db);
  if (!open(*record)) record.reset();
  return &kept.emplace_back(StoredRecord<Record>{db, id, state, *stamp, std::move(record)});
}

// The record a store keeps (kept: its list, null without a store) when it may keep it
// (keepable), else own opened on it; null when the record is missing.
template <class Record, class Open, class Keepable>
Record* LendRecord(std::vector<StoredRecord<Record>>* kept, fenrik::dao::DaoDatabase* db, const char* table,
                   std::int32_t id, std::int32_t state, Record& own, const Open& open, const Keepable& keepable) {
  if (kept)
    if (StoredRecord<Record>* e = FindStored(*kept, db, table, id, state, open); e && (!e->record || keepable(*e->record)))
      return e->record.get();
  return open(own) ? &own : nullptr;
}

constexpr auto kAnyRecord = [](const auto&) { return true; };
}  // namespace

struct WindowReadingStore::Records {
  std::vector<StoredRecord<CFrameRS>> frames;
  std::vector<StoredRecord<CGlzSysRS>> systems;
  std::vector<StoredRecord<CWintypeRS>> types;
  std::vector<StoredRecord<CEnvCondRS>> conditions;
  // The glazing systems' shading layers, which the reading's checks and mappings ask for again
  // and again.
  CGlzSysShadingLayersScope shadingLayers;
};

WindowReadingStore::WindowReadingStore() : records_(std::make_unique<Records>()) {}

WindowReadingStore::~WindowReadingStore() = default;

CFrameRS* WindowReadingStore::Frame(fenrik::dao::DaoDatabase* db, std::int32_t id, CFrameRS& own) {
  WindowReadingStore* store = ThreadBinding<WindowReadingStore>::Current();
  // A frame of a model file is read anew each time.
  return LendRecord(
      store ? &store->records_->frames : nullptr, db, "frame", id, 0, own, [id](CFrameRS& rs) { return rs.SelectID(id); },
      [](const CFrameRS& frame) { return frame.m_Source != kFrameSourceKalde; });
}

CGlzSysRS* WindowReadingStore::GlzSysState(fenrik::dao::DaoDatabase* db, std::int32_t id, std::int32_t state,
                                           CGlzSysRS& own) {
  WindowReadingStore* store = ThreadBinding<WindowReadingStore>::Current();
  return LendRecord(
      store ? &store->records_->systems : nullptr, db, "GlzSys", id, state, own,
      [id, state](CGlzSysRS& rs) { return rs.SelectState(id, state); }, kAnyRecord);
}

CWintypeRS* WindowReadingStore::WindowType(fenrik::dao::DaoDatabase* db, std::int32_t id, CWintypeRS& own) {
  WindowReadingStore* store = ThreadBinding<WindowReadingStore>::Current();
  return LendRecord(
      store ? &store->records_->types : nullptr, db, "Wintypes", id, 0, own, [id](CWintypeRS& rs) { return OpenOnID(rs, id); },
      kAnyRecord);
}

CEnvCondRS* WindowReadingStore::Conditions(fenrik::dao::DaoDatabase* db, std::int32_t id, CEnvCondRS& own) {
  WindowReadingStore* store = ThreadBinding<WindowReadingStore>::Current();
  return LendRecord(
      store ? &store->records_->conditions : nullptr, db, "EnvCond", id, 0, own,
      [id](CEnvCondRS& rs) { return OpenOnID(rs, id); }, kAnyRecord);
}

bool CF5Set::RefersToMissingRecords() {
  {
    CWintypeRS types(m_pDatabase);
    if (!WindowReadingStore::WindowType(m_pDatabase, m_WintypeID, types)) return true;
  }
  {
    CEnvCondRS env(m_pDatabase);
    if (!WindowReadingStore::Conditions(m_pDatabase, m_EnvConditions, env)) return true;
  }
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  // One recordset of each kind for every section and lite: each open reads its own row.
  CFrameListRS section(m_pDatabase);
  for (int i = 0; i < nFrames; ++i) {
    if (!section.SelectIndex(m_ID, i, false) || !WindowComponentFacts::Of(m_pDatabase, section.m_FrameID, false).found)
      return true;
  }
  CGlzSysListRS state(m_pDatabase);
  CGlzSysRS glzsys(m_pDatabase);
  CDividerListRS row(m_pDatabase);
  for (int j = 0; j < nVisHor * nVisVer; ++j) {
    const std::optional<std::int32_t> system = BaseLiteSystem(j);
    if (!system || !state.SelectEntry(m_ID, j, m_ChromicsIndex) ||
        !WindowReadingStore::GlzSysState(m_pDatabase, *system, LiteSystemState(j), glzsys))
      return true;
    if (!HasDividers(j)) continue;
    if (!row.SelectIndex(m_ID, j, false) || row.m_DividerID == 0 ||
        !WindowComponentFacts::Of(m_pDatabase, row.m_DividerID, true).found)
      return true;
  }
  return false;
}

bool CF5Set::SetF4Window(bool doInterpolation) {
  LogEntry(std::string("Begin CF5Set::SetF4Window(") + (doInterpolation ? "1" : "0") + ")");
  m_MappingRefusal.clear();
  F4Model& model = TheF4Model();
  F4WindowRecord& w = model.Window;
  WindowMapping& map = TheWindowMapping();
  map = WindowMapping{};
  bool missing = false, refused = false;
  UnknownCorrelations unknown;

  // 1. Header; the optics of an earlier window are not reused.
  ClearOpticsCache();
  w.ID = m_ID;
  map.state = m_ChromicsIndex;
  w.Status = static_cast<std::int16_t>(m_Status & 0xFFFF);
  w.Timestamp = m_Timestamp;
  CopyToWideBuffer(w.Name, 256, m_Name);

  // 2. Window type: a missing row is a missing record, never the previous window's type.
  {
    CWintypeRS own(m_pDatabase);
    if (const CWintypeRS* types = WindowReadingStore::WindowType(m_pDatabase, m_WintypeID, own)) {
      map.windowTypeName = types->m_Type.substr(0, 254);
    } else {
      LogEntry("Window type " + std::to_string(m_WintypeID) + " is missing");
      missing = true;
    }
  }
  const int layout = GetLayoutID();
  int nFrames, nVisHor, nVisVer;
  LayoutFrameInfo(layout, nFrames, nVisHor, nVisVer);
  const int nLites = nVisHor * nVisVer;
  const bool twoLites = nLites == 2;

  // 3. Size, counts and the current results.
  w.Type = static_cast<std::int16_t>(layout == kLayoutSideBySide ? 3 : layout == kLayoutStacked ? 4 : 1);
  w.Tilt = m_Tilt;
  w.Width = m_Width;
  w.Height = m_Height;
  w.Area = m_ProjectedArea;
  w.NGlazingSystems = static_cast<std::int16_t>(nLites);
  w.NFrames = static_cast<std::int16_t>(nFrames);
  w.EnvConditions = static_cast<std::int16_t>(m_EnvConditions & 0xFFFF);
  w.Uvalue = {m_UvalWinter, m_UvalSummer};
  w.SHGC = {m_SHGC, m_SHGC};
  w.Tvis = m_Tvis;
  w.GlazingSystem = {};
  w.FrameIDs = {};
  map.sectionCount = nFrames;
  map.liteCount = nLites;
  map.CI = m_CI;
  map.SHGC0 = m_SHGC0;
  map.SHGC1 = m_SHGC1;
  map.envTimestamp = m_EnvTimestamp;
  map.nominalWindowHeight = thePreferences.NominalWindowHeight;
  map.nominalGlazingHeight = thePreferences.NominalGlazingHeight;
  map.useNominalHeight = thePreferences.UseNominalHeight;
  model.GlazingSystemMode = false;
  model.ExportMode = false;

  // 4. Environmental conditions.
  {
    CEnvCondRS own(m_pDatabase);
    if (CEnvCondRS* env = WindowReadingStore::Conditions(m_pDatabase, m_EnvConditions, own)) {
      env->FillF4EnvCondRecord(&model.Env);
      // The results keep a copy of the conditions with the air the environments are made of.
      model.Env.Timestamp = resultcurrency::EnvStampCopy(*m_pDatabase, model.Env.Timestamp);
    } else {
      LogEntry("Environmental conditions " + std::to_string(m_EnvConditions) + " are missing");
      missing = true;
    }
  }

  // 5. Frame sections.
  // The sections and lites whose areas StoreAreas stores (held rather than stored: m_HoldAreas).
  const int heldFrames = std::min(GetNumFrames(), 8);
  const int heldLites = std::min<int>(m_NVisionAreas, 2);
  // A frame of several sections is read once while the table frame is unchanged; one of a model
  // file is read for each, as what it reads of the file may be stored in its row.
  struct ReadFrame {
    std::unique_ptr<CFrameRS> record;
    fenrik::dao::DaoTableStamp stamp;
  };
  std::vector<ReadFrame> readFrames;
  for (int i = 0; i < nFrames; ++i) {
    F4FrameRecord& record = model.Frames[static_cast<std::size_t>(i)];
    record = F4FrameRecord{};
    CFrameListRS row(m_pDatabase);
    if (!row.SelectIndex(m_ID, i, false)) {
      LogEntry("Frame section " + std::to_string(i + 1) + " has no row");
      missing = true;
      continue;
    }
    map.frameID[i] = row.m_FrameID;
    map.frameArea[i] = row.m_Area;
    map.edgeArea[i] = row.m_EdgeArea;
    if (m_HoldAreas && i < heldFrames) {
      map.frameArea[i] = frame_areas[i] * 1e6f;
      map.edgeArea[i] = edge_areas[i] * 1e6f;
    }
    const std::optional<fenrik::dao::DaoTableStamp> frameStamp = m_pDatabase->TableStamp("frame");
    CFrameRS* kept = nullptr;
    for (const ReadFrame& read : readFrames)
      if (frameStamp && read.stamp == *frameStamp && read.record->m_ID == row.m_FrameID) kept = read.record.get();
    std::unique_ptr<CFrameRS> opened;
    if (!kept) {
      opened = std::make_unique<CFrameRS>(m_pDatabase);
      kept = WindowReadingStore::Frame(m_pDatabase, row.m_FrameID, *opened);
      if (!kept) {
        LogEntry("Frame " + std::to_string(row.m_FrameID) + " of section " + std::to_string(i + 1) + " is missing");
        missing = true;
        continue;
      }
      // One the window's store keeps is not kept here as well.
      if (kept != opened.get()) opened.reset();
    }
    CFrameRS& frame = *kept;
    frame.FillF4FrameRecord(&record);
    unknown.Apply(record, false);
    std::vector<std::int32_t> bordering;
    for (int lite : FrameSectionLites(layout, i)) {
      const std::optional<std::int32_t> system = BaseLiteSystem(lite);
      if (!system) {
        bordering.clear();
        break;
      }
      bordering.insert(bordering.begin(), *system);  // lite 1's first
    }
    for (std::int32_t glzSysID : bordering)
      if (!frame.CheckGlazingSystemMatch(glzSysID, true, m_ID)) throw -1;
    map.framePfd[i] = frame.m_Pfd;
    map.frameTimestamp[i] = frame.m_Timestamp;
    if (row.m_FrameTimestamp != frame.m_Timestamp)
      SetFieldAndUpdate(row, row.m_FrameTimestamp, frame.m_Timestamp, true);
    if (opened && frameStamp && frame.m_Source != kFrameSourceKalde)
      readFrames.push_back({std::move(opened), *frameStamp});
  }
  model.Frames[static_cast<std::size_t>(nFrames)].ID = -1;

  // 6. The sections regrouped per lite.
  const int* groups = EngineGroups(layout);
  for (int e = 0; e < 8; ++e) {
    const int s = groups[e];
    if (s < 0) continue;
    const auto lite = static_cast<std::size_t>(e / 4), h = static_cast<std::size_t>(e % 4);
    const float share = twoLites && s == 3 ? 0.5f : 1.0f;
    w.FrameIDs[lite][h] = map.frameID[s];
    w.GlazingSystem[lite].FrameArea[h] = map.frameArea[s] * share;
    w.GlazingSystem[lite].FrameEdgeArea[h] = map.edgeArea[s] * share;
    map.lite[lite].edgeArea += map.edgeArea[s] * share;
  }

  // 7. Lites: glazing systems, glass sizes and areas. A missing row is a missing record.
  bool litesFound = true;
  for (int j = 0; j < nLites; ++j) {
    auto& entry = w.GlazingSystem[static_cast<std::size_t>(j)];
    CGlzSysListRS state(m_pDatabase);
    const std::optional<std::int32_t> baseSystem = BaseLiteSystem(j);
    if (!baseSystem || !state.SelectEntry(m_ID, j, m_ChromicsIndex)) {
      LogEntry("Lite " + std::to_string(j + 1) + " has no glazing-system row for state " + std::to_string(m_ChromicsIndex));
      missing = true;
      litesFound = false;
      break;
    }
    entry.GlazingSystemID = *baseSystem;
    map.lite[static_cast<std::size_t>(j)].glzSysTimestamp = state.m_GlzSysTimestamp;
    map.lite[static_cast<std::size_t>(j)].glzSysCopy = resultcurrency::GlzSysStampCopy(*m_pDatabase, *baseSystem);
    GlassSize(layout, j, m_Width, m_Height, map.framePfd, entry.Width, entry.Height);
    const bool held = m_HoldAreas && j < heldLites;
    entry.Area = held ? glass_areas[j] * 1e6f : state.m_GlassArea;
    CDividerListRS dividers(m_pDatabase);
    if (dividers.SelectIndex(m_ID, j, false)) {
      entry.DividerArea = held ? div_areas[j] * 1e6f : dividers.m_Area;
      entry.DividerEdgeArea = held ? div_edge_areas[j] * 1e6f : dividers.m_EdgeArea;
    }
  }

  // 8. The glazing systems and dividers of the lites. The divider table holds the dividers of
  // the lites that have them, and nothing for a lite without: its entry names divider 0.
  std::size_t dividerRecords = 0;
  for (int j = 0; litesFound && j < nLites; ++j) {
    const auto ju = static_cast<std::size_t>(j);
    auto& entry = w.GlazingSystem[ju];
    CGlzSysRS glzsys(m_pDatabase);
    const std::int32_t systemState = LiteSystemState(j);
    if (!glzsys.SelectState(entry.GlazingSystemID, systemState)) {
      LogEntry("Glazing system " + std::to_string(entry.GlazingSystemID) + " state " + std::to_string(systemState) +
               " is missing");
      missing = true;
    } else {
      int error = 0;
      const std::uint64_t messages = MessagesOfThisThread();
      if (glzsys.MapF4(&model.GlzSysTable[ju], j, false, true, &error, true, doInterpolation)) {
        // Found, but its reading refused it and said why: nothing was deleted.
        if (m_MappingRefusal.empty())
          m_MappingRefusal = "The window (ID=" + std::to_string(m_ID) + ") cannot be calculated: its glazing system " +
                             std::to_string(entry.GlazingSystemID) + " of lite " + std::to_string(j + 1) +
                             " was refused in state " + std::to_string(systemState) + ".";
        refused = true;
      } else if (!doInterpolation && MessagesOfThisThread() == messages) {
        map.edgeMappings.reserve(kF4GlzSysSlots);
        if (!MakeEdgeMapping(glzsys, model.GlzSysTable[ju], j, &map.edgeMappings.emplace_back()))
          map.edgeMappings.pop_back();
      }
      // A lite is calculated at its window's tilt, not at the tilt its glazing system was rated
      // at: the tilt decides the direction of the heat flow (a skylight's glazing).
      model.GlzSysTable[ju].Tilt = m_Tilt;
    }
    if (HasDividers(j)) {
      CDividerListRS row(m_pDatabase);
      row.SelectIndex(m_ID, j, true);
      CDividerRS divider(m_pDatabase);
      if (row.m_DividerID == 0 || !divider.SelectID(row.m_DividerID)) {
        LogEntry("Divider " + std::to_string(row.m_DividerID) + " of lite " + std::to_string(j + 1) + " is missing");
        missing = true;
        continue;
      }
      F4FrameRecord& dividerRecord = model.Dividers[dividerRecords++];
      dividerRecord = F4FrameRecord{};
      divider.FillF4FrameRecord(&dividerRecord);
      unknown.Apply(dividerRecord, true);
      entry.DividerID = divider.m_ID;
      map.lite[ju].dividerTimestamp = divider.m_Timestamp;
      map.lite[ju].dividerPfd = divider.m_Pfd;
      entry.HorizontalDividers = static_cast<std::int16_t>(GetNumDividers(j, false));
      entry.VerticalDividers = static_cast<std::int16_t>(GetNumDividers(j, true));
      if (entry.HorizontalDividers == 0 && entry.VerticalDividers == 0) entry.DividerID = 0;
    } else {
      entry.DividerID = 0;
      entry.HorizontalDividers = entry.VerticalDividers = 0;
      entry.DividerArea = entry.DividerEdgeArea = 0.0f;
    }
  }
  model.GlzSysTable[static_cast<std::size_t>(nLites)].ID = -1;
  model.Dividers[dividerRecords].ID = -1;
  LogEntry(std::string("End CF5Set::SetF4Window: ") +
           (missing ? "a record is missing" : refused ? "a glazing system was refused" : "every record found"));
  // A missing record is said before a refusal.
  if (missing) m_MappingRefusal.clear();
  return missing || refused;
}

WindowRunResults EngineWindowResults() {
  const F4Model& model = TheF4Model();
  const F4WindowRecord& w = model.Window;
  const WindowMapping& map = TheWindowMapping();
  WindowRunResults r;
  r.CI = map.CI;
  r.UvalWinter = w.Uvalue[0];
  r.UvalSummer = w.Uvalue[1];
  r.SHGC = w.SHGC[1];
  r.SHGC0 = map.SHGC0;
  r.SHGC1 = map.SHGC1;
  r.Tvis = w.Tvis;
  r.Status = w.Status;
  // A combined window carries the timestamp of the conditions it was calculated with.
  r.EnvTimestamp = (w.Status & kF4StatusInvalid) ? map.envTimestamp : model.EnvWork.Timestamp;
  return r;
}

namespace {
// The centre U-factors GetF4Results stored in the window's lite rows, while it maps the frame
// and divider edges that read them back.
struct WrittenLiteUvalues {
  const fenrik::dao::DaoDatabase* db = nullptr;
  std::int32_t windowID = 0;
  std::int32_t chromicsIndex = 0;
  std::vector<std::pair<int, float>> lites;
};
thread_local const WrittenLiteUvalues* writtenLiteUvalues = nullptr;

// A row's values as it holds them once written; kept only when each is a finite number (what
// is stored of another is not told by the member).
template <class Row>
void KeepWritten(Row& kept, float area, float edgeArea, float u, float edgeU, float tvis, float shgc) {
  for (float v : {area, edgeArea, u, edgeU, tvis, shgc})
    if (!std::isfinite(v)) return;
  kept = {true, area, edgeArea, u, edgeU, tvis, shgc};
}

using fenrik::dao::DaoKeyedRows;
using fenrik::dao::DaoVariant;

// A key column holding a whole number of its field's range, which SQL's comparisons with a
// number and a recordset's member see alike.
bool PlainWhole(const DaoVariant& v) {
  return v.GetKind() == DaoVariant::Kind::Long || v.GetKind() == DaoVariant::Kind::Short;
}

// Whether a recordset's members load the row's values unchanged (kinds: 'L' a 32-bit member,
// 'S' a 16-bit one, 'F' a float), so that its Update would write the columns it marks and no
// other.
bool LoadsUnchanged(const DaoKeyedRows::Row& r, const char* kinds) {
  for (std::size_t c = 0; c < r.values.size() && kinds[c]; ++c) {
    const DaoVariant& v = r.values[c];
    switch (kinds[c]) {
      case 'L':
        if (v.AsInt64() != static_cast<std::int64_t>(v.AsLong())) return false;
        break;
      case 'S':
        if (v.AsInt64() != static_cast<std::int64_t>(v.AsShort())) return false;
        break;
      default:
        if (std::isnan(v.AsSingle())) return false;
        break;
    }
  }
  return true;
}

// The lite rows' columns as CGlzSysListRS binds them.
const std::vector<std::string> kLiteColumns = {"ParentID", "Index",     "ChromicsIndex", "GlzSysID", "GlzSysTimestamp",
                                               "Height",   "Visionarea", "Width",        "GlassArea", "EdgeArea",
                                               "Uvalue",   "SHGC",       "SC",           "Tvis",      "RHG"};
enum LiteColumn { kLParent, kLIndex, kLState, kLSystem, kLStamp, kLHeight, kLVision, kLWidth, kLGlassArea, kLEdgeArea,
                  kLU, kLSHGC, kLSC, kLTvis, kLRHG };
constexpr const char* kLiteKinds = "LLSLLFFFFFFFFFF";
// The frame rows' columns as CFrameListRS binds them.
const std::vector<std::string> kFrameColumns = {"ParentID", "Index", "FrameID", "Width", "FrameTimestamp",
                                                "Area", "EdgeArea", "Uvalue", "EdgeUvalue"};
enum FrameColumn { kFParent, kFIndex, kFFrame, kFWidth, kFStamp, kFArea, kFEdgeArea, kFU, kFEdgeU };
constexpr const char* kFrameKinds = "LLLFLFFFF";
// The divider rows' columns as CDividerListRS binds them.
const std::vector<std::string> kDividerColumns = {"ParentID", "DividerID", "Width", "NHorizontal", "NVertical", "DividerTimestamp",
                                                  "Index", "Area", "EdgeArea", "Uvalue", "EdgeUvalue"};
enum DividerColumn { kDParent, kDDivider, kDWidth, kDNHorizontal, kDNVertical, kDStamp, kDIndex, kDArea, kDEdgeArea,
                     kDU, kDEdgeU };
constexpr const char* kDividerKinds = "LLFSSLLFFFF";

// The rows of a window (filter ParentID) when each has plain whole numbers in its key columns;
// nullptr when one has not (a recordset's selection might then find other rows).
const std::vector<DaoKeyedRows::Row>* PlainRows(DaoKeyedRows& keyed, std::int32_t parentID, std::initializer_list<int> keys) {
  const std::vector<DaoKeyedRows::Row>& rows = keyed.Select({parentID});
  for (const DaoKeyedRows::Row& r : rows)
    for (int k : keys)
      if (!PlainWhole(r.values[static_cast<std::size_t>(k)])) return nullptr;
  return &rows;
}
}  // namespace

std::optional<float> CF5Set::LiteUvalueJustWritten(std::int32_t windowID, int lite, std::int32_t chromicsIndex) {
  const WrittenLiteUvalues* written = writtenLiteUvalues;
  if (!written || written->windowID != windowID || written->chromicsIndex != chromicsIndex ||
      written->db != &GetMainDatabase())
    return std::nullopt;
  for (const auto& [index, value] : written->lites)
    if (index == lite) return value;
  return std::nullopt;
}

void CF5Set::GetF4Results() {
  LogEntry("Begin CF5Set::GetF4Results()");
  F4Model& model = TheF4Model();
  F4WindowRecord& w = model.Window;
  const WindowMapping& map = TheWindowMapping();
  m_WrittenRows = WrittenListRows{};
  if (w.SHGC[1] < 0.0f) {
    LogEntry("if(Window.shgc < 0)");
    w.Status = static_cast<std::int16_t>(w.Status | kWindowStatusNegativeSHGC);
  } else {
    w.Status = static_cast<std::int16_t>(w.Status & ~kWindowStatusNegativeSHGC);
  }
  const WindowRunResults r = EngineWindowResults();
  const bool combined = (w.Status & kF4StatusInvalid) == 0;
  const bool savedSuspended = theTimestampsSuspended;
  theTimestampsSuspended = true;
  struct Resume {
    bool saved;
    ~Resume() { theTimestampsSuspended = saved; }
  } resume{savedSuspended};

  LogEntry("Begin ChangeField section");
  // One write of the row for all its results.
  const bool editBegun = GetEditMode() == fenrik::dao::dbEditNone;
  if (editBegun) Edit();
  SetFieldAndUpdate(*this, m_CI, r.CI, true);
  SetFieldAndUpdate(*this, m_UvalSummer, r.UvalSummer, true);
  SetFieldAndUpdate(*this, m_UvalWinter, r.UvalWinter, true);
  SetFieldAndUpdate(*this, m_SHGC, r.SHGC, true);
  SetFieldAndUpdate(*this, m_SHGC0, r.SHGC0, true);
  SetFieldAndUpdate(*this, m_SHGC1, r.SHGC1, true);
  SetFieldAndUpdate(*this, m_Tvis, r.Tvis, true);
  SetFieldAndUpdate(*this, m_Status, static_cast<std::int32_t>(static_cast<std::uint16_t>(r.Status)), true);
  SetFieldAndUpdate(*this, m_EnvTimestamp, r.EnvTimestamp, true);
  if (editBegun && m_HoldRowWrite) {
    // Written by the caller's update, as this update (timestamps suspended) would write them.
    m_bStampPending = false;
    m_RowWriteHeld = true;
  } else if (editBegun) {
    Update();
  }
  LogEntry("End ChangeField section");

  // Lites: the centre-of-glass results, glass size and the edge area of the lite's own sections.
  const int nLites = std::clamp<int>(w.NGlazingSystems, 1, kF4GlzSysSlots);
  LogEntry("Begin chromics index section");
  std::vector<std::pair<int, int>> entries;
  for (int j = 0; j < nLites; ++j) entries.emplace_back(j, m_ChromicsIndex);
  LogEntry("End chromics index section");
  // A finite float reads back from its row as it was stored (NaN is stored as Null).
  WrittenLiteUvalues written{m_pDatabase, m_ID, static_cast<std::int32_t>(m_ChromicsIndex), {}};
  struct Unbind {
    const WrittenLiteUvalues* saved;
    ~Unbind() { writtenLiteUvalues = saved; }
  } unbind{writtenLiteUvalues};
  LogEntry("Begin glzsysRS ChangeField section");
  // The rows written by rowid when the window's rows are ones the recordset would find and
  // write alike (plain keys, values its members load unchanged); else through the recordset.
  bool litesKeyed = false;
  {
    static const DaoKeyedRows::Spec kLites("GlzSysList", {"ParentID"}, kLiteColumns);
    DaoKeyedRows keyed(m_pDatabase, kLites);
    const std::vector<DaoKeyedRows::Row>* all = keyed.IsUsable() ? PlainRows(keyed, m_ID, {kLParent, kLIndex, kLState}) : nullptr;
    std::vector<const DaoKeyedRows::Row*> targets;
    litesKeyed = all != nullptr;
    for (std::size_t i = 0; litesKeyed && i < all->size(); ++i) {
      const DaoKeyedRows::Row& r = (*all)[i];
      const std::int64_t index = r.values[kLIndex].AsInt64();
      if (index < 1 || index > nLites || r.values[kLState].AsInt64() != m_ChromicsIndex) continue;
      litesKeyed = LoadsUnchanged(r, kLiteKinds);
      targets.push_back(&r);
    }
    std::vector<int> which;
    std::vector<DaoVariant> values;
    for (std::size_t t = 0; litesKeyed && t < targets.size(); ++t) {
      const DaoKeyedRows::Row& r = *targets[t];
      const int j = static_cast<int>(r.values[kLIndex].AsInt64()) - 1;
      const auto ju = static_cast<std::size_t>(j);
      const F4GlzSysRecord& g = model.GlzSysTable[ju];
      const auto& entry = w.GlazingSystem[ju];
      const std::int32_t stamp = combined ? map.lite[ju].glzSysCopy : map.lite[ju].glzSysTimestamp;
      const bool area = j < 2 && m_PendingGlassAreas[ju];
      which = {kLStamp, kLHeight, kLWidth};
      values = {DaoVariant(stamp), DaoVariant(static_cast<float>(entry.Height)), DaoVariant(static_cast<float>(entry.Width))};
      if (area) {
        which.push_back(kLGlassArea);
        values.emplace_back(glass_areas[j] * 1e6f);
      }
      for (int c : {kLEdgeArea, kLU, kLSHGC, kLSC, kLTvis, kLRHG}) which.push_back(c);
      for (float v : {static_cast<float>(map.lite[ju].edgeArea), static_cast<float>(g.UvalCenterWinter),
                      static_cast<float>(g.SHGC), static_cast<float>(g.SCSummer), static_cast<float>(g.Tvis),
                      static_cast<float>(g.RelHeatGain)})
        values.emplace_back(v);
      keyed.Update(r.rowid, which, values);
      if (area) m_PendingGlassAreas[ju] = false;
      // as the row holds them now
      const std::size_t after = area ? 4 : 3;
      const float glassArea = area ? values[3].AsSingle() : r.values[kLGlassArea].AsSingle();
      const float u = values[after + 1].AsSingle(), shgc = values[after + 2].AsSingle(), tvis = values[after + 4].AsSingle();
      if (std::isfinite(u)) written.lites.emplace_back(j, u);
      if (j < 2) KeepWritten(m_WrittenRows.lites[ju], glassArea, 0.0f, u, 0.0f, tvis, shgc);
    }
  }
  CGlzSysListRS lites(m_pDatabase);
  if (!litesKeyed && lites.SelectEntries(m_ID, entries)) {
    for (; !lites.IsEOF(); lites.MoveNext()) {
      const int j = lites.m_Index - 1;
      if (j < 0 || j >= nLites) continue;
      const auto ju = static_cast<std::size_t>(j);
      const F4GlzSysRecord& g = model.GlzSysTable[ju];
      const auto& entry = w.GlazingSystem[ju];
      lites.Edit();
      // A combined window holds the copy of the glazing system it was calculated with, so that a
      // later change of that system, or its recalculation after a record of it changed, shows the
      // window's results as out of date.
      lites.m_GlzSysTimestamp = combined ? map.lite[ju].glzSysCopy : map.lite[ju].glzSysTimestamp;
      lites.m_Uvalue = g.UvalCenterWinter;
      lites.m_SC = g.SCSummer;
      lites.m_SHGC = g.SHGC;
      lites.m_Tvis = g.Tvis;
      lites.m_RHG = g.RelHeatGain;
      lites.m_Width = entry.Width;
      lites.m_Height = entry.Height;
      lites.m_EdgeArea = map.lite[ju].edgeArea;
      for (void* f : std::vector<void*>{&lites.m_GlzSysTimestamp, &lites.m_Uvalue, &lites.m_SC, &lites.m_SHGC,
                                        &lites.m_Tvis, &lites.m_RHG, &lites.m_Width, &lites.m_Height, &lites.m_EdgeArea})
        lites.MarkFieldDirty(f, true, true);
      // The area StoreAreas left to this write.
      if (j < 2 && m_PendingGlassAreas[ju]) {
        lites.m_GlassArea = glass_areas[j] * 1e6f;
        lites.MarkFieldDirty(&lites.m_GlassArea, true, true);
        m_PendingGlassAreas[ju] = false;
      }
      lites.Update();
      if (std::isfinite(lites.m_Uvalue)) written.lites.emplace_back(j, lites.m_Uvalue);
      if (j < 2) KeepWritten(m_WrittenRows.lites[ju], lites.m_GlassArea, 0.0f, lites.m_Uvalue, 0.0f, lites.m_Tvis, lites.m_SHGC);
    }
  }
  if (lites.IsOpen()) lites.Close();
  m_WrittenRows.liteStamp = m_pDatabase->TableStamp("GlzSysList");
  writtenLiteUvalues = &written;
  LogEntry("End glzsysRS ChangeField section");

  // Frame sections: the frame's U-factor and the edge U-factor for this window's glazing. Their
  // edge U-factors and the dividers' map each bordering glazing system, each system once.
  CGlzSysEdgeMappingScope edgeMapping;
  for (const F4EdgeMapping& mapped : map.edgeMappings) edgeMapping.Offer(&mapped);
  LogEntry("Begin frameList section");
  std::vector<int> sections;
  for (int s = 0; s < map.sectionCount; ++s) sections.push_back(s);
  struct SectionRow {
    int section;
    std::int32_t frameID;
  };
  std::vector<SectionRow> rows;
  const auto uniqueSections = [&rows] {
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = i + 1; j < rows.size(); ++j)
        if (rows[i].section == rows[j].section) return false;
    return true;
  };
  // The values computed ahead serve when they were computed for these rows.
  const auto heldFor = [this, &rows]() -> const HeldEdgeValues* {
    const HeldEdgeValues* held = m_HeldEdges;
    if (held && held->sections.size() != rows.size()) held = nullptr;
    for (std::size_t k = 0; held && k < rows.size(); ++k)
      if (held->sections[k].section != rows[k].section || held->sections[k].frameID != rows[k].frameID) held = nullptr;
    return held;
  };
  // With the edge values computed ahead nothing but the loop's own writes comes between the
  // rows' reading and their writes: they are written by rowid when each section has one row and
  // each is one the recordset would find and write alike; a row is selected again when the
  // table changed otherwise since.
  static const DaoKeyedRows::Spec kFrames("FrameList", {"ParentID"}, kFrameColumns);
  DaoKeyedRows keyedFrames(m_pDatabase, kFrames);
  std::vector<const DaoKeyedRows::Row*> frameTargets;
  std::optional<fenrik::dao::DaoTableStamp> keyedFramesAt;
  bool framesKeyed = false;
  if (m_HeldEdges && map.sectionCount > 0 && keyedFrames.IsUsable() && (keyedFramesAt = m_pDatabase->TableStamp("FrameList"))) {
    const std::vector<DaoKeyedRows::Row>* all = PlainRows(keyedFrames, m_ID, {kFParent, kFIndex});
    framesKeyed = all != nullptr;
    for (std::size_t i = 0; framesKeyed && i < all->size(); ++i) {
      const DaoKeyedRows::Row& r = (*all)[i];
      const std::int64_t index = r.values[kFIndex].AsInt64();
      if (index < 1 || index > map.sectionCount) continue;
      framesKeyed = LoadsUnchanged(r, kFrameKinds);
      frameTargets.push_back(&r);
      rows.push_back({static_cast<int>(index) - 1, r.values[kFFrame].AsLong()});
    }
    framesKeyed = framesKeyed && !rows.empty() && uniqueSections() && heldFor() != nullptr;
    if (!framesKeyed) {
      rows.clear();
      frameTargets.clear();
    }
  }
  CFrameListRS frames(m_pDatabase);
  bool listed = false;
  if (!framesKeyed) {
    if (frames.SelectIndexes(m_ID, sections))
      for (; !frames.IsEOF(); frames.MoveNext()) rows.push_back({frames.m_Index - 1, frames.m_FrameID});
    // Each row is written through the recordset that listed them when each section has one row
    // (the row a selection of its section finds); else selected again.
    listed = !rows.empty() && uniqueSections();
    if (listed)
      frames.MoveFirst();
    else if (frames.IsOpen())
      frames.Close();
  }
  // The frame rows stand as written while no write but the loop's own changed the table.
  std::optional<fenrik::dao::DaoTableStamp> framesStamp = m_pDatabase->TableStamp("FrameList");
  const HeldEdgeValues* held = heldFor();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (listed && k > 0) frames.MoveNext();
    const auto [section, frameID] = rows[k];
    CFrameRS frame(m_pDatabase);
    bool edgeKnown = false;
    if (held) {
      const HeldEdgeValues::Section& values = held->sections[k];
      if (!values.found) continue;
      frame.m_Timestamp = values.timestamp;
      frame.m_Uval = values.uval;
      frame.m_U_edge = values.uedge;
      edgeKnown = values.edgeKnown;
    } else {
      if (!frame.SelectID(frameID)) continue;
      F4FrameRecord stored;
      frame.FillF4FrameRecord(&stored);
      edgeKnown = NamesUnknownCorrelation(stored, false) || frame.CalcEdgeUForWindow(section, this) == 0;
    }
    if (framesKeyed && m_pDatabase->TableStamp("FrameList") == keyedFramesAt) {
      const DaoKeyedRows::Row& r = *frameTargets[k];
      const bool areas = section >= 0 && section < 8 && m_PendingFrameAreas[static_cast<std::size_t>(section)];
      std::vector<int> which = {kFStamp};
      std::vector<DaoVariant> values = {DaoVariant(static_cast<std::int32_t>(frame.m_Timestamp))};
      if (areas) {
        which.insert(which.end(), {kFArea, kFEdgeArea});
        values.emplace_back(frame_areas[section] * 1e6f);
        values.emplace_back(edge_areas[section] * 1e6f);
      }
      which.push_back(kFU);
      values.emplace_back(static_cast<float>(frame.m_Uval));
      if (edgeKnown) {
        which.push_back(kFEdgeU);
        values.emplace_back(static_cast<float>(frame.m_U_edge));
      }
      if (framesStamp && m_pDatabase->TableStamp("FrameList") != framesStamp) framesStamp.reset();
      keyedFrames.Update(r.rowid, which, values);
      keyedFramesAt = m_pDatabase->TableStamp("FrameList");
      if (framesStamp) framesStamp = keyedFramesAt;
      if (areas) m_PendingFrameAreas[static_cast<std::size_t>(section)] = false;
      // as the row holds them now
      const std::size_t u = areas ? 3 : 1;
      const float area = areas ? values[1].AsSingle() : r.values[kFArea].AsSingle();
      const float edgeArea = areas ? values[2].AsSingle() : r.values[kFEdgeArea].AsSingle();
      const float edgeU = edgeKnown ? values[u + 1].AsSingle() : r.values[kFEdgeU].AsSingle();
      if (section >= 0 && section < 8)
        KeepWritten(m_WrittenRows.frames[static_cast<std::size_t>(section)], area, edgeArea, values[u].AsSingle(), edgeU, 0.0f, 0.0f);
      continue;
    }
    CFrameListRS selected(m_pDatabase);
    if (!listed && !selected.SelectIndex(m_ID, section, false)) continue;
    CFrameListRS& row = listed ? frames : selected;
    row.Edit();
    // The areas StoreAreas left to this write.
    if (section >= 0 && section < 8 && m_PendingFrameAreas[static_cast<std::size_t>(section)]) {
      row.m_Area = frame_areas[section] * 1e6f;
      row.m_EdgeArea = edge_areas[section] * 1e6f;
      row.MarkFieldDirty(&row.m_Area, true, true);
      row.MarkFieldDirty(&row.m_EdgeArea, true, true);
      m_PendingFrameAreas[static_cast<std::size_t>(section)] = false;
    }
    row.m_FrameTimestamp = frame.m_Timestamp;
    row.m_Uvalue = frame.m_Uval;
    row.MarkFieldDirty(&row.m_FrameTimestamp, true, true);
    row.MarkFieldDirty(&row.m_Uvalue, true, true);
    if (edgeKnown) {
      row.m_EdgeUvalue = frame.m_U_edge;
      row.MarkFieldDirty(&row.m_EdgeUvalue, true, true);
    }
    if (framesStamp && m_pDatabase->TableStamp("FrameList") != framesStamp) framesStamp.reset();
    row.Update();
    if (framesStamp) framesStamp = m_pDatabase->TableStamp("FrameList");
    if (section >= 0 && section < 8)
      KeepWritten(m_WrittenRows.frames[static_cast<std::size_t>(section)], row.m_Area, row.m_EdgeArea, row.m_Uvalue,
                  row.m_EdgeUvalue, 0.0f, 0.0f);
  }
  if (frames.IsOpen()) frames.Close();
  m_WrittenRows.frameStamp = framesStamp;
  LogEntry("End frameList section");

  // Dividers.
  LogEntry("Begin dividerList section");
  std::optional<fenrik::dao::DaoTableStamp> dividersStamp = m_pDatabase->TableStamp("DividerList");
  const std::optional<fenrik::dao::DaoTableStamp> dividersBefore = dividersStamp;
  // Each lite's row (the first of its index, as a selection of it finds) written by rowid while
  // the rows read stand: the table unchanged since but by these writes, and each row one the
  // recordset would find and write alike; else selected again and written through it.
  static const DaoKeyedRows::Spec kDividers("DividerList", {"ParentID"}, kDividerColumns);
  DaoKeyedRows keyedDividers(m_pDatabase, kDividers);
  std::vector<const DaoKeyedRows::Row*> dividerTargets(static_cast<std::size_t>(nLites), nullptr);
  std::optional<fenrik::dao::DaoTableStamp> keyedDividersAt = dividersStamp;
  bool dividersKeyed = false;
  if (dividersStamp && keyedDividers.IsUsable()) {
    const std::vector<DaoKeyedRows::Row>* all = PlainRows(keyedDividers, m_ID, {kDParent, kDIndex});
    dividersKeyed = all != nullptr;
    for (int j = 0; dividersKeyed && j < nLites; ++j) {
      for (const DaoKeyedRows::Row& r : *all)
        if (r.values[kDIndex].AsInt64() == j + 1) {
          dividerTargets[static_cast<std::size_t>(j)] = &r;
          dividersKeyed = LoadsUnchanged(r, kDividerKinds);
          break;
        }
    }
  }
  for (int j = 0; j < nLites; ++j) {
    const auto ju = static_cast<std::size_t>(j);
    const bool keyedNow = dividersKeyed && m_pDatabase->TableStamp("DividerList") == keyedDividersAt;
    const DaoKeyedRows::Row* keyedRow = keyedNow ? dividerTargets[ju] : nullptr;
    CDividerListRS row(m_pDatabase);
    if (keyedNow) {
      if (!keyedRow) continue;
    } else if (!row.SelectIndex(m_ID, j, false)) {
      continue;
    }
    const std::int32_t dividerID = keyedRow ? keyedRow->values[kDDivider].AsLong() : row.m_DividerID;
    // The row selected stands for the write below while no write changed the table since.
    const std::optional<fenrik::dao::DaoTableStamp> selectedAt = m_pDatabase->TableStamp("DividerList");
    auto& entry = w.GlazingSystem[ju];
    float uval = 0.0f, uedge = 0.0f;
    bool known = false;
    const HeldEdgeValues::Divider* heldDivider =
        held && ju < held->dividers.size() && held->dividers[ju].row && held->dividers[ju].dividerID == dividerID
            ? &held->dividers[ju]
            : nullptr;
    if (entry.DividerID == 0) {
      entry.DividerArea = entry.DividerEdgeArea = 0.0f;
    } else if (heldDivider) {
      known = heldDivider->known;
      uval = heldDivider->uval;
      uedge = heldDivider->uedge;
    } else {
      CDividerRS divider(m_pDatabase);
      if (divider.SelectID(dividerID)) {
        F4FrameRecord stored;
        divider.FillF4FrameRecord(&stored);
        known = NamesUnknownCorrelation(stored, true) || divider.CalcUValuesForWindow(j, this) == 0;
        uval = divider.m_Uval;
        uedge = divider.m_U_edge;
      }
    }
    if (!selectedAt || m_pDatabase->TableStamp("DividerList") != selectedAt) {
      if (row.IsOpen()) row.Close();
      row.SelectIndex(m_ID, j, false);
      keyedRow = nullptr;
    }
    if (dividersStamp && m_pDatabase->TableStamp("DividerList") != dividersStamp) dividersStamp.reset();
    if (keyedRow) {
      const bool areas = j < 2 && m_PendingDividerAreas[ju];
      std::vector<int> which = {kDStamp};
      std::vector<DaoVariant> values = {DaoVariant(static_cast<std::int32_t>(map.lite[ju].dividerTimestamp))};
      if (areas) {
        which.insert(which.end(), {kDArea, kDEdgeArea});
        values.emplace_back(div_areas[j] * 1e6f);
        values.emplace_back(div_edge_areas[j] * 1e6f);
      }
      if (known) {
        which.insert(which.end(), {kDU, kDEdgeU});
        values.emplace_back(uval);
        values.emplace_back(uedge);
      }
      keyedDividers.Update(keyedRow->rowid, which, values);
      keyedDividersAt = m_pDatabase->TableStamp("DividerList");
      if (dividersStamp) dividersStamp = keyedDividersAt;
      if (areas) m_PendingDividerAreas[ju] = false;
      // as the row holds them now
      const std::size_t u = areas ? 3 : 1;
      const float area = areas ? values[1].AsSingle() : keyedRow->values[kDArea].AsSingle();
      const float edgeArea = areas ? values[2].AsSingle() : keyedRow->values[kDEdgeArea].AsSingle();
      const float uNow = known ? values[u].AsSingle() : keyedRow->values[kDU].AsSingle();
      const float edgeUNow = known ? values[u + 1].AsSingle() : keyedRow->values[kDEdgeU].AsSingle();
      if (j < 2) KeepWritten(m_WrittenRows.dividers[ju], area, edgeArea, uNow, edgeUNow, 0.0f, 0.0f);
      continue;
    }
    row.Edit();
    // The areas StoreAreas left to this write.
    if (j < 2 && m_PendingDividerAreas[ju]) {
      row.m_Area = div_areas[j] * 1e6f;
      row.m_EdgeArea = div_edge_areas[j] * 1e6f;
      row.MarkFieldDirty(&row.m_Area, true, true);
      row.MarkFieldDirty(&row.m_EdgeArea, true, true);
      m_PendingDividerAreas[ju] = false;
    }
    row.m_DividerTimestamp = map.lite[ju].dividerTimestamp;
    row.MarkFieldDirty(&row.m_DividerTimestamp, true, true);
    if (known) {
      row.m_Uvalue = uval;
      row.m_EdgeUvalue = uedge;
      row.MarkFieldDirty(&row.m_Uvalue, true, true);
      row.MarkFieldDirty(&row.m_EdgeUvalue, true, true);
    }
    row.Update();
    if (dividersStamp) dividersStamp = m_pDatabase->TableStamp("DividerList");
    if (j < 2) KeepWritten(m_WrittenRows.dividers[ju], row.m_Area, row.m_EdgeArea, row.m_Uvalue, row.m_EdgeUvalue, 0.0f, 0.0f);
  }
  // The model as the edges computed ahead left it, for Finish to finish as it would have.
  if (held) {
    model.FrameWork = held->frameWork;
    FrameCalcServices& services = GetFrameCalcServices();
    // Nothing reads the model's current system before Finish, which puts it in place.
    if (held->holds && services.mapGlazingSystem) edgeMapping.HoldAtFinish(held->holds->first, held->holds->second);
  }
  edgeMapping.Finish();
  // The mapping Finish may do writes too.
  if (dividersStamp && m_pDatabase->TableStamp("DividerList") != dividersStamp) dividersStamp.reset();
  m_WrittenRows.dividerStamp = dividersStamp;
  // The lites' divider counts read before the loop stand after it: its writes store no counts
  // and make no row.
  if (dividersBefore && dividersStamp) RestampDividerCounts(*dividersBefore, *dividersStamp);
  LogEntry("End dividerList section");
  LogEntry("End CF5Set::GetF4Results()");
}

bool CF5Set::ComputeHeldEdgeValues(HeldEdgeValues& out) {
  out = HeldEdgeValues{};
  F4Model& model = TheF4Model();
  const F4WindowRecord& w = model.Window;
  const WindowMapping& map = TheWindowMapping();
  // The lites' centre U-factors are taken as GetF4Results stores them, from this database.
  if (m_pDatabase != &GetMainDatabase()) return false;
  const int nLites = std::clamp<int>(w.NGlazingSystems, 1, kF4GlzSysSlots);
  // The row's status as GetF4Results stores it before the edges ask whether it is current.
  const std::int32_t status = w.SHGC[1] < 0.0f ? (w.Status | kWindowStatusNegativeSHGC) : (w.Status & ~kWindowStatusNegativeSHGC);
  m_Status = static_cast<std::int32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(status)));
  WrittenLiteUvalues written{m_pDatabase, m_ID, static_cast<std::int32_t>(m_ChromicsIndex), {}};
  {
    std::vector<std::pair<int, int>> entries;
    for (int j = 0; j < nLites; ++j) entries.emplace_back(j, m_ChromicsIndex);
    CGlzSysListRS lites(m_pDatabase);
    if (lites.SelectEntries(m_ID, entries)) {
      for (; !lites.IsEOF(); lites.MoveNext()) {
        const int j = lites.m_Index - 1;
        if (j < 0 || j >= nLites) continue;
        const float u = model.GlzSysTable[static_cast<std::size_t>(j)].UvalCenterWinter;
        if (!std::isfinite(u)) return false;
        written.lites.emplace_back(j, u);
      }
    }
  }
  if (static_cast<int>(written.lites.size()) != nLites) return false;
  // Every system the edges map is one the reading mapped ahead: nothing is mapped for real.
  // Each lite's system in the state the lite is calculated with.
  std::vector<std::pair<long, std::int32_t>> liteStates;
  for (int j = 0; j < nLites; ++j)
    if (const std::optional<std::int32_t> system = BaseLiteSystem(j)) liteStates.emplace_back(*system, LiteSystemState(j));
  const auto offered = [&](long id) {
    std::int32_t state = m_ChromicsIndex;
    for (const auto& [system, systemState] : liteStates)
      if (system == id) state = systemState;
    for (const F4EdgeMapping& m : map.edgeMappings)
      if (m.id == id && m.chromicsIndex == state) return true;
    return false;
  };
  std::vector<int> sections;
  for (int s = 0; s < map.sectionCount; ++s) sections.push_back(s);
  std::vector<std::pair<int, std::int32_t>> rows;
  {
    CFrameListRS frames(m_pDatabase);
    if (frames.SelectIndexes(m_ID, sections))
      for (; !frames.IsEOF(); frames.MoveNext()) rows.emplace_back(frames.m_Index - 1, frames.m_FrameID);
  }
  for (const auto& [section, frameID] : rows) {
    long first = -1, second = -1;
    const int n = GetFrameGlzSysIDs(section, first, second);
    if ((n >= 1 && !offered(first)) || (n >= 2 && !offered(second))) return false;
  }
  for (int j = 0; j < nLites; ++j)
    if (w.GlazingSystem[static_cast<std::size_t>(j)].DividerID != 0 && !offered(GetGlzSysID(j))) return false;

  // What the edges change of the model, put back whatever they find.
  struct Restore {
    F4Model& model;
    F4GlzSysRecord current;
    std::array<F4FrameRecord, 3> frameWork;
    bool warned;
    ~Restore() {
      model.Current = current;
      model.FrameWork = frameWork;
      model.DividerEdgeWarningShown = warned;
    }
  } restore{model, model.Current, model.FrameWork, model.DividerEdgeWarningShown};
  const std::uint64_t generation = model.MappingGeneration;
  DeferredMessages said;
  struct Unbind {
    const WrittenLiteUvalues* saved;
    ~Unbind() { writtenLiteUvalues = saved; }
  } unbind{writtenLiteUvalues};
  writtenLiteUvalues = &written;
  {
    const DeferredMessagesBinding messages(&said);
    CGlzSysEdgeMappingScope edgeMapping;
    for (const F4EdgeMapping& mapped : map.edgeMappings) edgeMapping.Offer(&mapped);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const auto [section, frameID] = rows[k];
      HeldEdgeValues::Section& values = out.sections.emplace_back();
      values.section = section;
      values.frameID = frameID;
      CFrameRS frame(m_pDatabase);
      values.found = frame.SelectID(frameID);
      if (!values.found) continue;
      F4FrameRecord stored;
      frame.FillF4FrameRecord(&stored);
      values.edgeKnown = NamesUnknownCorrelation(stored, false) || frame.CalcEdgeUForWindow(section, this) == 0;
      values.timestamp = frame.m_Timestamp;
      values.uval = frame.m_Uval;
      values.uedge = frame.m_U_edge;
    }
    for (int j = 0; j < nLites; ++j) {
      HeldEdgeValues::Divider& values = out.dividers.emplace_back();
      CDividerListRS row(m_pDatabase);
      values.row = row.SelectIndex(m_ID, j, false);
      if (!values.row) continue;
      values.dividerID = row.m_DividerID;
      row.Close();
      if (w.GlazingSystem[static_cast<std::size_t>(j)].DividerID == 0) continue;
      CDividerRS divider(m_pDatabase);
      if (!divider.SelectID(values.dividerID)) continue;
      F4FrameRecord stored;
      divider.FillF4FrameRecord(&stored);
      values.known = NamesUnknownCorrelation(stored, true) || divider.CalcUValuesForWindow(j, this) == 0;
      values.uval = divider.m_Uval;
      values.uedge = divider.m_U_edge;
    }
    out.frameWork = model.FrameWork;
    out.holds = edgeMapping.Holds();
  }
  return said.Empty() && model.MappingGeneration == generation;
}
