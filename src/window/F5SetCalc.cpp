// The whole-window calculation: the checks before it, one engine run per window row, and the
// rows and runs of a window whose glazing system has a chromogenic layer (one run per measured
// state of an electrochromic layer, an iteration on the layer temperature for a thermochromic one).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <optional>
#include <sstream>
#include <type_traits>
#include <vector>

#include "base/CalcInputLimits.h"
#include "base/CalcOutputFileJournal.h"
#include "base/IniFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "database/F5Database.h"
#include "database/FieldSetters.h"
#include "database/ResultCurrency.h"
#include "platform/dao/DaoRecordset.h"
#include "glzsys/ChromogenicInterpolation.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/ChromogenicState.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/engine/CalcEngine.h"
#include "libraries/ChromogenicsRS.h"
#include "libraries/DividerRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/FrameRS.h"
#include "libraries/P5GlazingProperties.h"
#include "libraries/RequestedChromogenicState.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoException.h"
#include "window/F5Set.h"
#include "window/ThermochromicIteration.h"
#include "window/WindowEngineMapping.h"
#include "window/WindowLog.h"
#include "window/WindowResultCheck.h"

namespace {

constexpr float kZeroCelsius = 273.15f;
constexpr std::size_t kWarnMsgLength = 256;

template <class T>
std::string Text(const T& value) {
  if constexpr (std::is_floating_point_v<T>) {
    return LogNumber(value);
  } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, long>) {
    return std::to_string(value);  // as a stream writes them (a bool as 0 or 1)
  } else {
    std::ostringstream s;
    s << value;
    return s.str();
  }
}

// The lite's row of a state, made from its base row when missing. A missing base row is left
// missing (the mapping reports it). glzSysID < -1 keeps the base row's glazing system.
void EnsureLiteStateRow(fenrik::dao::DaoDatabase* db, std::int32_t windowID, int lite, int state,
                        std::int32_t glzSysID) {
  CGlzSysListRS base(db), row(db);
  base.Open();
  if (!base.FindEntry(windowID, lite, 0) || state == 0) return;
  row.Open();
  if (row.FindEntry(windowID, lite, state)) return;
  row.FindOrAddEntry(windowID, lite, state, true);
  row.FindEntry(windowID, lite, state);
  row.CopyFieldsFrom(&base);
  row.FindEntry(windowID, lite, state);
  SetFieldAndUpdate(row, row.m_GlzSysID, glzSysID < -1 ? base.m_GlzSysID : glzSysID, true);
}

bool HasLiteStateRow(fenrik::dao::DaoDatabase* db, std::int32_t windowID, int lite, int state) {
  CGlzSysListRS row(db);
  return row.SelectEntry(windowID, lite, state);
}

// The glazing system a computed-state (-1) row names: -1 on the chromogenic lite.
std::int32_t ComputedStateGlzSys(int lite, int chromicLite) { return lite == chromicLite ? -1 : -2; }

// The window row (ID, state) as a copy of base when missing; positioned in win on return.
void EnsureWindowStateRow(CF5Set& base, CF5Set& win, int state) {
  if (!win.IsOpen()) win.Open();
  if (win.FindIndex(base.m_ID, state, false)) return;
  win.FindIndex(base.m_ID, state, true);
  win.FindIndex(base.m_ID, state, false);
  CF5Set::CopyRecordFields(win, base);
  win.Close();
  win.Open();
  win.FindIndex(base.m_ID, state, false);
  if (win.m_Name != base.m_Name) SetFieldAndUpdate(win, win.m_Name, base.m_Name, true);
  // The copied results are the base row's, not the state's: none until the state is calculated.
  win.SetResultsOutOfDate(true);
}

// The window's own inputs in state row win, as base holds them: its sizes, tilt, type, mode and
// conditions given after the state rows were made are the states' too.
void FollowBaseInputs(CF5Set& base, CF5Set& win) {
  const auto follow = [&win](auto& field, const auto& value) {
    if (field != value) SetFieldAndUpdate(win, field, value, true);
  };
  follow(win.m_Width, base.m_Width);
  follow(win.m_Height, base.m_Height);
  follow(win.m_Tilt, base.m_Tilt);
  follow(win.m_WintypeID, base.m_WintypeID);
  follow(win.m_NVisionAreas, base.m_NVisionAreas);
  follow(win.m_Constraints, base.m_Constraints);
  follow(win.m_EnvConditions, base.m_EnvConditions);
  follow(win.m_EnvTimestamp, base.m_EnvTimestamp);
}

// One state row of a chromogenic window: its lite rows, the window row and the run.
int CalcStateRow(CF5Set& base, int state, int chromicLite, bool useGlobalArea, bool doInterpolation) {
  PumpMessages();
  const int nLites = base.GetNumVisionAreas();
  for (int i = 0; i < nLites; ++i)
    EnsureLiteStateRow(base.m_pDatabase, base.m_ID, i, state, state == -1 ? ComputedStateGlzSys(i, chromicLite) : -2);
  CF5Set win(base.m_pDatabase);
  EnsureWindowStateRow(base, win, state);
  FollowBaseInputs(base, win);
  win.CopyWindowGeometry(base);
  return win.doCalc(useGlobalArea, doInterpolation, nullptr);
}

// The base row of an electrochromic window whose states start above 0 shows the state the output
// names, as the base row of a thermochromic window shows its computed state. A named state the
// glazing does not have (state 0 of a product numbered from 1) leaves the base row to the window
// on its lites' base rows, the product's own glass, as the glazing system's base row is; a named
// state that failed leaves it no results that could pass for current.
int ShowNamedStateInBase(CF5Set& base, int named, bool isAState, bool calculated, bool useGlobalArea) {
  if (!isAState) return base.doCalc(useGlobalArea, false, nullptr);
  CF5Set win(base.m_pDatabase);
  win.Open();
  if (calculated && win.FindIndex(base.m_ID, named, false)) {
    base.Edit();
    base.CopyValuesFrom(win);
    base.Update();
  } else {
    base.SetResultsOutOfDate(true);
  }
  return 0;
}

struct ChromicLayer {
  int position = -1;
  std::int32_t glassID = 0;
  int type = 0;
  bool customerFlag = false;
  ChromogenicStateList states;
  ChromogenicState custom;
  int measured = 0;
  RequestedChromogenicState output;  // the state the output names, as every path takes it
};

// The chromogenic layer of the glazing system, its states and the state the batch output uses.
ChromicLayer FindChromicLayer(fenrik::dao::DaoDatabase* db, long glzSysID) {
  ChromicLayer layer;
  CGlzSysRS glzsys(db);
  glzsys.Open();
  if (!glzsys.FindID(static_cast<std::int32_t>(glzSysID))) return layer;
  LogEntry("if(glzSys.FindID(glzIDHasChromics))");
  layer.customerFlag = glzsys.HasExtraStateOption();
  LogEntry("CustomerChromicsFlag: " + Text(layer.customerFlag));
  // The layer as the glazing-system calculation finds it, also where the calculation of a state
  // numbered 0 has written that state's own product into the base layer row.
  int electro = 0, thermo = 0;
  const ChromogenicLayerFound found = FindChromogenicLayer(glzsys, [&](const ChromogenicLayerFound& met) {
    if (met.kind == kGlazingTypeElectrochromic)
      LogEntry("glazingType[layer] == GLAZING_TYPE_ELECTROCHROMIC  Current Electrochromic count: " + Text(++electro));
    else
      LogEntry("glazingType[layer] == GLAZING_TYPE_THERMOCHROMIC  Current Thermochromic count: " + Text(++thermo));
  });
  if (found.count > 0) {
    layer.position = found.position;
    layer.glassID = found.productID;
    layer.type = found.kind;
    LogEntry("layerHasChromics: " + Text(found.position) + " glzSysChromicsGlazingId: " + Text(found.productID) +
             " glzSysChromicsType: " + Text(found.kind));
  }
  LogEntry("numberOfElecChrimoc: " + Text(electro) + " numberOfThermChromic: " + Text(thermo));
  if (electro + thermo > 1) ShowMessageText("Error: only one chromogenic layer is allowed in a glazing system");
  layer.measured = std::max(0, LoadChromogenicStates(layer.glassID, layer.states, layer.custom));
  LogEntry("numberOfMeasuredChromicsStates: " + Text(layer.measured));
  int& outputState = thePreferences.ChromgenicStateIndex_OutputFile;
  std::vector<int> measured;
  for (int j = 0; j < layer.measured; ++j) measured.push_back(layer.states[static_cast<std::size_t>(j)].Index);
  layer.output = ResolveRequestedChromogenicState(
      electro > 0 ? kGlazingTypeElectrochromic : thermo > 0 ? kGlazingTypeThermochromic : 0, measured,
      CalculatesSwitchingState(layer.custom.Valid, layer.customerFlag, static_cast<std::size_t>(layer.measured)),
      outputState);
  outputState = layer.output.state;
  LogEntry("F5Preferences.ChromgenicStateIndex_OutputFile: " + Text(outputState));
  return layer;
}

// Whether the glazing system has its rows of every state a window on it calculates (each
// measured state of an electrochromic layer, the switching state of a thermochromic one).
bool SystemHasStateRows(fenrik::dao::DaoDatabase* db, long glzSysID, const ChromicLayer& layer) {
  const auto has = [&](int state) {
    CGlzSysRS row(db);
    return row.SelectState(static_cast<std::int32_t>(glzSysID), state);
  };
  if (layer.type == kGlazingTypeElectrochromic) {
    for (int j = 0; j < layer.measured; ++j)
      if (!has(layer.states[static_cast<std::size_t>(j)].Index)) return false;
    return true;
  }
  // Too few states to iterate on: the window refuses that itself.
  if (layer.type == kGlazingTypeThermochromic)
    return !EnoughStatesToInterpolate(static_cast<std::size_t>(layer.measured)) || has(-1);
  return true;
}

// Every chromogenic system of the window's lites that has no rows of its states, calculated
// first (layer: that of chromicGlzSys, already found); false when one could not be.
// Two chromogenic layers give a window the same state rows: the same kind, the same measured
// states of an electrochromic layer, and the computed state (-1) both or neither.
bool SameWindowStates(const ChromicLayer& a, const ChromicLayer& b) {
  if (a.type != b.type) return false;
  if (a.type != kGlazingTypeElectrochromic) return true;
  if ((a.custom.Valid && a.customerFlag) != (b.custom.Valid && b.customerFlag) || a.measured != b.measured) return false;
  for (int k = 0; k < a.measured; ++k)
    if (a.states[static_cast<std::size_t>(k)].Index != b.states[static_cast<std::size_t>(k)].Index) return false;
  return true;
}

bool ChromogenicSystemsCalculatedFirst(CF5Set& w, long chromicGlzSys, const ChromicLayer& layer) {
  for (int i = 0; i < w.GetNumVisionAreas(); ++i) {
    const std::optional<std::int32_t> system = w.BaseLiteSystem(i);
    if (!system) continue;
    {
      CGlzSysRS own(w.m_pDatabase);
      const CGlzSysRS* glzsys = WindowReadingStore::GlzSysState(w.m_pDatabase, *system, 0, own);
      if (!glzsys || !glzsys->GetChromogenicOption()) continue;
    }
    // Finding another system's layer changes no output state of this window's run.
    const int outputState = thePreferences.ChromgenicStateIndex_OutputFile;
    const ChromicLayer its = *system == chromicGlzSys ? layer : FindChromicLayer(w.m_pDatabase, *system);
    thePreferences.ChromgenicStateIndex_OutputFile = outputState;
    // The window is calculated in the states of its first chromogenic lite: a lite on a product
    // of other states has no row for them, and is refused by name before anything is written.
    if (!SameWindowStates(its, layer)) {
      ShowMessage("Window " + std::to_string(w.m_ID) + " (" + w.m_Name + "): its lites are on chromogenic glazing systems " +
                  std::to_string(chromicGlzSys) + " and " + std::to_string(*system) +
                  " of products whose states differ; a window is calculated in the states of one product.");
      return false;
    }
    if (!SystemHasStateRows(w.m_pDatabase, *system, its) && !w.CalcSystemFirst(*system, i)) return false;
  }
  return true;
}

// The state rows of a chromogenic window, each made when missing: per lite a list row for every
// measured state of an electrochromic layer (keyed by the state's index) and the computed state
// -1 when the customer data are valid and asked for, or the computed state of a thermochromic
// layer; the window rows of the same states beside them. A missing base lite row stays missing.
void EnsureStateRows(CF5Set& w, const ChromicLayer& layer, int chromicLite) {
  LogEntry("Begin vision areas section");
  const bool customState = layer.custom.Valid && layer.customerFlag;
  for (int i = 0; i < w.GetNumVisionAreas(); ++i) {
    EnsureLiteStateRow(w.m_pDatabase, w.m_ID, i, 0, -2);
    if (layer.type == kGlazingTypeElectrochromic && layer.measured > 0) {
      // Rows keyed by each state's index.
      for (int j = 0; j < layer.measured; ++j) {
        const int state = layer.states[static_cast<std::size_t>(j)].Index;
        EnsureLiteStateRow(w.m_pDatabase, w.m_ID, i, state, -2);
        if (i == 0) {
          CF5Set win(w.m_pDatabase);
          EnsureWindowStateRow(w, win, state);
        }
      }
      if (customState) {
        EnsureLiteStateRow(w.m_pDatabase, w.m_ID, i, -1, ComputedStateGlzSys(i, chromicLite));
        if (i == 0) {
          CF5Set win(w.m_pDatabase);
          EnsureWindowStateRow(w, win, -1);
        }
      }
    } else if (layer.type == kGlazingTypeThermochromic) {
      LogEntry("glzSysChromicsType == GLAZING_TYPE_THERMOCHROMIC");
      if (!HasLiteStateRow(w.m_pDatabase, w.m_ID, i, -1)) {
        LogEntry("Path A");
        EnsureLiteStateRow(w.m_pDatabase, w.m_ID, i, -1, ComputedStateGlzSys(i, chromicLite));
      }
      if (i == 0) {
        CF5Set win(w.m_pDatabase);
        if (!win.FindIndex(w.m_ID, -1, false)) LogEntry("Path B");
        EnsureWindowStateRow(w, win, -1);
      }
    }
  }
  LogEntry("End vision areas section");
}

// The mean temperature of the chromogenic layer in the SHGC run just made, degrees C: from the
// engine's record of the glazing system, else from the layer's row.
float CalculatedLayerTemperature(fenrik::dao::DaoDatabase* db, long glzSysID, int position) {
  if (const std::optional<float> engine = EngineLayerTemperature(glzSysID, position)) return *engine;
  CGlassListRS layer(db);
  layer.Open();
  if (!layer.FindOrAddLayer(static_cast<std::int32_t>(glzSysID), position, 0, true) ||
      !layer.FindOrAddLayer(static_cast<std::int32_t>(glzSysID), position, 0, false))
    return -kZeroCelsius;
  return (layer.m_T1SHGC + layer.m_T2SHGC) / 2.0f - kZeroCelsius;
}

// Iterates the thermochromic layer's temperature until the run's layer temperature agrees with
// it; false when it did not converge.
bool IterateThermochromic(CF5Set& win, long glzSysID, const ChromicLayer& layer, bool useGlobalArea) {
  fenrik::dao::DaoDatabase* db = win.m_pDatabase;
  CGlzSysRS glzsys(db);
  glzsys.Open();
  glzsys.FindID(static_cast<std::int32_t>(glzSysID));
  const float guessedTemp = ShgcCaseMeanTemperature(db, glzsys.m_EnvConditions);
  glzsys.Close();
  // The temperature tried is the switching value of the layer's product (not of whatever glass
  // its base layer row holds) for this calculation only: the product keeps its switching row, or
  // its lack of one, whatever the calculation ends in.
  if (layer.states.empty()) throw -1;
  ChromogenicSwitchingTrial trial(layer.glassID);
  return IterateLayerTemperature(trial, guessedTemp, [&]() -> std::optional<float> {
    PumpMessages();
    // A state that could not be calculated has no layer temperature to go on with.
    if (win.doCalc(useGlobalArea, true, nullptr) != 0) throw -1;
    return CalculatedLayerTemperature(db, glzSysID, layer.position);
  });
}

// The rows one window calculation writes land in one transaction (nested in the caller's when
// there is one), committed or undone by the caller; a calculation that throws (a write the file
// refused) leaves none of them.
class CalcTransaction {
 public:
  explicit CalcTransaction(fenrik::dao::DaoDatabase* db) : limit_(db), db_(db && db->IsOpen() ? db : nullptr) {
    if (db_) db_->BeginTrans();
  }
  ~CalcTransaction() {
    try {
      Rollback();
    } catch (const fenrik::dao::DaoException& e) {
      LogEntry(std::string("The window calculation's rows could not be undone: ") + e.what());
    }
  }
  // Commits the rows now; a commit the file refuses throws, with the rows undone.
  void Commit() {
    if (!db_) return;
    fenrik::dao::DaoDatabase* db = db_;
    db_ = nullptr;
    db->CommitTransOrRollback();
  }
  // Undoes every row the run wrote; false when there was no transaction to undo them with.
  bool Rollback() {
    if (!db_) return false;
    fenrik::dao::DaoDatabase* db = db_;
    db_ = nullptr;
    db->Rollback();
    return true;
  }
  CalcTransaction(const CalcTransaction&) = delete;
  CalcTransaction& operator=(const CalcTransaction&) = delete;

 private:
  fenrik::dao::LockLimitForRun limit_;  // a window's rows, however many
  fenrik::dao::DaoDatabase* db_;
};

}  // namespace

int CF5Set::prepareCalc() {
  std::int32_t shade = -1;
  try {
    const int nLites = m_NVisionAreas;
    for (int i = 0; i < nLites; ++i) {
      // A missing lite row is left missing: the mapping reports it.
      const std::optional<std::int32_t> system = BaseLiteSystem(i);
      if (!system) continue;
      CGlzSysRS own(m_pDatabase);
      CGlzSysRS* glzsys = WindowReadingStore::GlzSysState(m_pDatabase, *system, 0, own);
      if (!glzsys) continue;
      int layerID = -1;
      if (glzsys->prepareCalc(&layerID) != 0) return -1;
      if (layerID < 0) continue;
      if (shade >= 0 && shade != layerID) {
        ShowMessageText("Error: There are more than 1 BSDF shade in a window");
        return -1;
      }
      shade = layerID;
    }
  } catch (const fenrik::dao::DaoException&) {
  }
  return 0;
}

bool CF5Set::hasChromicsGlazing(int& glzIndexHasChromics, long& glzIDHasChromics) {
  try {
    for (int i = 0; i < m_NVisionAreas; ++i) {
      // A missing lite row is left missing: the mapping reports it.
      const std::optional<std::int32_t> system = BaseLiteSystem(i);
      if (!system) continue;
      CGlzSysRS own(m_pDatabase);
      const CGlzSysRS* glzsys = WindowReadingStore::GlzSysState(m_pDatabase, *system, 0, own);
      if (glzsys && glzsys->GetChromogenicOption()) {
        glzIndexHasChromics = i;
        glzIDHasChromics = glzsys->m_ID;
        return true;
      }
    }
  } catch (const fenrik::dao::DaoException&) {
  }
  return false;
}

namespace {
thread_local CF5Set::StaleSystemsTried* staleSystemsTried = nullptr;
}  // namespace

CF5Set::StaleSystemsTried::StaleSystemsTried() : previous(staleSystemsTried) { staleSystemsTried = this; }
CF5Set::StaleSystemsTried::~StaleSystemsTried() { staleSystemsTried = previous; }
CF5Set::StaleSystemsTried* CF5Set::StaleSystemsTried::Current() { return staleSystemsTried; }

std::string CF5Set::CalcStaleLiteSystems() {
  StaleSystemsTried* tried = StaleSystemsTried::Current();
  for (int i = 0; i < m_NVisionAreas; ++i) {
    const std::optional<std::int32_t> system = BaseLiteSystem(i);
    if (!system) continue;
    std::string stale;
    if (tried && tried->looked.count(*system)) {
      const auto found = tried->stale.find(*system);
      if (found == tried->stale.end()) continue;
      stale = found->second;
    } else {
      CGlzSysRS glzsys(m_pDatabase);
      // A missing system is left to the window's own checks; a chromogenic one is calculated in
      // every state, as the glazing-system calculation calculates it.
      if (!glzsys.SelectState(*system, 0)) continue;
      const std::string changed = glzsys.ChangedReference();
      if (tried) tried->looked.insert(*system);
      if (changed.empty()) continue;
      LogEntry("The glazing system " + std::to_string(*system) + " of lite " + std::to_string(i + 1) +
               " is calculated first: " + changed);
      glzsys.Calc(!RunningProgram().m_bCommandLineMode, false, nullptr);
      stale = glzsys.ChangedReference();
      if (stale.empty()) continue;
      if (tried) tried->stale[*system] = stale;
    }
    // Its old results are not calculated with.
    return "Window " + std::to_string(m_ID) + " (" + m_Name + "): its glazing system " + std::to_string(*system) +
           " of lite " + std::to_string(i + 1) + " could not be calculated, and its stored results are not current: " +
           stale + " The window is not calculated.";
  }
  return {};
}

bool CF5Set::CalcSystemFirst(long glzSysID, int chromicLite) {
  CGlzSysRS system(m_pDatabase);
  const bool done = system.SelectState(static_cast<std::int32_t>(glzSysID), 0) &&
                    system.Calc(!RunningProgram().m_bCommandLineMode, false, nullptr) == 0;
  if (!done)
    ShowMessage("Window " + std::to_string(m_ID) + " (" + m_Name + "): the chromogenic glazing system " +
                std::to_string(glzSysID) + " of lite " + std::to_string(chromicLite + 1) +
                " has never been calculated and could not be calculated. The window cannot be calculated.");
  return done;
}

int CF5Set::CreateChromogenicStateRows(std::vector<std::int32_t>* stateIndexes, ChromogenicStateList* states) {
  return ChromogenicStates(stateIndexes, states, true);
}

int CF5Set::FindChromogenicStates(std::vector<std::int32_t>* stateIndexes, ChromogenicStateList* states) {
  return ChromogenicStates(stateIndexes, states, false);
}

int CF5Set::ChromogenicStates(std::vector<std::int32_t>* stateIndexes, ChromogenicStateList* states, bool makeRows) {
  if (stateIndexes) stateIndexes->clear();
  if (states) states->clear();
  int chromicLite = -1;
  long chromicGlzSys = -1;
  if (!hasChromicsGlazing(chromicLite, chromicGlzSys)) return 0;
  // Finding the layer names the state a batch output would use; a display changes no setting.
  const int savedOutputState = thePreferences.ChromgenicStateIndex_OutputFile;
  const ChromicLayer layer = FindChromicLayer(m_pDatabase, chromicGlzSys);
  thePreferences.ChromgenicStateIndex_OutputFile = savedOutputState;
  if (makeRows) EnsureStateRows(*this, layer, chromicLite);
  if (layer.type == kGlazingTypeElectrochromic) {
    for (int i = 0; stateIndexes && i < GetNumVisionAreas(); ++i)
      for (int j = 0; j < layer.measured; ++j) stateIndexes->push_back(layer.states[static_cast<std::size_t>(j)].Index);
    if (states) states->assign(layer.states.begin(), layer.states.begin() + layer.measured);
  }
  return layer.type == kGlazingTypeElectrochromic || layer.type == kGlazingTypeThermochromic ? layer.type : 1;
}

int CF5Set::CalcChecks(bool useGlobalArea, char16_t* warnMsg) {
  std::string given = "warnMsg = nullptr)";
  if (warnMsg) {
    given.clear();
    for (std::size_t i = 0; i < kWarnMsgLength && warnMsg[i]; ++i)
      given += warnMsg[i] < 0x80 ? static_cast<char>(warnMsg[i]) : '?';
    given += ")";
  }
  LogEntry("Begin CF5Set::Calc(" + Text(useGlobalArea) + ", " + given);
  if (const std::string refused = CheckCalcInputRows(); !refused.empty()) {
    ShowMessage(refused);
    // The results the row holds are not those of its present input: never shown as current.
    SetResultsOutOfDate(true, false);
    return -1;
  }
  const int ret = prepareCalc();
  if (ret) {
    LogEntry("if((ret = prepareCalc())) returning " + Text(ret));
    return ret;
  }
  if (const std::string refused = CalcStaleLiteSystems(); !refused.empty()) {
    ShowMessage(refused);
    SetResultsOutOfDate(true, false);
    return -1;
  }
  return 0;
}

void CF5Set::CalcFinish() {
  if (theProgressDlg) theProgressDlg->Hide();
  LogEntry("End CF5Set::Calc");
}

int CF5Set::Calc(bool useGlobalArea, char16_t* warnMsg) {
  CalcTransaction transaction(m_pDatabase ? m_pDatabase : &GetMainDatabase());
  // The files the glazing systems calculated on the way write beside the library (a stale lite
  // system's, a chromogenic system's first run) go with the rows: a refused window puts them back.
  CCalcOutputFileJournal files;
  const int ret = CalcInTransaction(useGlobalArea, warnMsg);
  if (ret < 0) {
    // A refused run leaves the library as it was but for the window's out-of-date bit, when the
    // run set it (a chromogenic window's always): what it wrote on the way (areas, state rows,
    // marks with their timestamps) is undone.
    const bool marked = m_CalcChromogenic || (m_Status & kStatusOutOfDate) != 0;
    try {
      if (transaction.Rollback() && marked) MarkRefusedRun();
    } catch (const fenrik::dao::DaoException& e) {
      LogEntry(std::string("The refused window's rows could not be undone: ") + e.what());
    }
    return ret;
  }
  try {
    transaction.Commit();
    files.Commit();
  } catch (const fenrik::dao::DaoException& e) {
    // Results that are not in the file are not results: the window has failed.
    ShowMessage("Window " + std::to_string(m_ID) + " (" + m_Name + "): the results could not be stored: " + e.what());
    return -1;
  }
  return ret;
}

int CF5Set::CalcInTransaction(bool useGlobalArea, char16_t* warnMsg) {
  const int savedOutputState = thePreferences.ChromgenicStateIndex_OutputFile;
  m_CalcChromogenic = false;
  int ret = CalcChecks(useGlobalArea, warnMsg);
  if (ret) return ret;
  int chromicLite = -1;
  long chromicGlzSys = -1;
  if (!hasChromicsGlazing(chromicLite, chromicGlzSys)) {
    LogEntry("if(!hasChromicsGlazing(glzIndexHasChromics, glzIDHasChromics))");
    ret = doCalc(useGlobalArea, false, warnMsg);
  } else {
    LogEntry("glzIndexHasChromics >= 0");
    m_CalcChromogenic = true;
    try {
      const ChromicLayer layer = FindChromicLayer(m_pDatabase, chromicGlzSys);
      const bool customState = layer.custom.Valid && layer.customerFlag;
      // A chromogenic system never calculated has no rows for its states: it is calculated
      // first, as the glazing-system calculation calculates it, or the window is refused. Two
      // lites may be on two chromogenic systems: each is.
      if (!ChromogenicSystemsCalculatedFirst(*this, chromicGlzSys, layer)) {
        thePreferences.ChromgenicStateIndex_OutputFile = savedOutputState;
        return -1;
      }
      EnsureStateRows(*this, layer, chromicLite);

      if (layer.type == kGlazingTypeElectrochromic && layer.measured > 0) {
        LogEntry("Begin glzSysChromicsType == GLAZING_TYPE_ELECTROCHROMIC && numberOfMeasuredChromicsStates");
        // Every measured state is calculated, in batch as in the editor: a state row left as
        // the copy of the base row would pass for results. States are keyed by their index
        // (they need not be numbered from 0).
        bool namedStateCalculated = false;
        const int named = layer.output.state;
        for (int k = 0; k < layer.measured; ++k) {
          const int state = layer.states[static_cast<std::size_t>(k)].Index;
          const bool ok = CalcStateRow(*this, state, chromicLite, useGlobalArea, false) == 0;
          if (!ok) ret = -1;
          if (state == named) namedStateCalculated = ok;
        }
        // The switching state's row is made beside the measured ones: it is calculated in batch
        // as in the editor, never left a copy of the base row without results.
        if (CalculatesSwitchingState(layer.custom.Valid, layer.customerFlag, static_cast<std::size_t>(layer.measured))) {
          const bool ok = CalcStateRow(*this, -1, chromicLite, useGlobalArea, true) == 0;
          if (!ok) ret = -1;
          if (named == -1) namedStateCalculated = ok;
        }
        // A state of index 0 is calculated in the base row itself: nothing to copy then.
        const bool baseIsState = std::any_of(layer.states.begin(), layer.states.begin() + layer.measured,
                                             [](const ChromogenicState& s) { return s.Index == 0; });
        if (!baseIsState &&
            ShowNamedStateInBase(*this, named, layer.output.IsAState(), namedStateCalculated, useGlobalArea) != 0)
          ret = -1;
        LogEntry("End glzSysChromicsType == GLAZING_TYPE_ELECTROCHROMIC && numberOfMeasuredChromicsStates");
      } else if (layer.type == kGlazingTypeThermochromic) {
        LogEntry("Begin glzSysChromicsType == GLAZING_TYPE_THERMOCHROMIC");
        if (!EnoughStatesToInterpolate(static_cast<std::size_t>(layer.measured))) {
          LogEntry("numberOfMeasuredChromicsStates < MINIMUM_NUMBER_MEASURE_CHROMICS_STATE throwing -1");
          throw -1;
        }
        for (int i = 0; i < GetNumVisionAreas(); ++i) {
          if (!HasLiteStateRow(m_pDatabase, m_ID, i, -1)) LogEntry("!glzSysList.Find(m_ID, i, -1, false)");
          EnsureLiteStateRow(m_pDatabase, m_ID, i, -1, ComputedStateGlzSys(i, chromicLite));
        }
        CF5Set win(m_pDatabase);
        if (!win.FindIndex(m_ID, -1, false)) LogEntry("!win.Find(m_ID, -1, false)");
        EnsureWindowStateRow(*this, win, -1);
        FollowBaseInputs(*this, win);
        win.CopyWindowGeometry(*this);
        bool converged = true;
        if (customState) {
          LogEntry("customChromicsData.valid && customerChromicsFlag");
          if (win.doCalc(useGlobalArea, true, nullptr) != 0) ret = -1;
        } else {
          LogEntry("NOT (customChromicsData.valid && customerChromicsFlag)");
          try {
            converged = IterateThermochromic(win, chromicGlzSys, layer, useGlobalArea);
            if (!converged) {
              ShowMessage("Failed in Calc: Maximum Interations has been reached with no convergence!");
              throw -1;
            }
          } catch (...) {
            LogEntry("Section starting at line 630 threw an unknown error.  Setting ret = -1");
            converged = false;
            ret = -1;
          }
        }
        // The state rows carry the glazing systems' timestamps of this run.
        try {
          const F4WindowRecord& engine = TheF4Model().Window;
          for (int i = 0; i < std::clamp<int>(engine.NGlazingSystems, 1, kF4GlzSysSlots); ++i) {
            CGlzSysListRS row(m_pDatabase);
            row.Open();
            CGlzSysRS glzsys(m_pDatabase);
            if (row.FindEntry(m_ID, i, win.m_ChromicsIndex) &&
                glzsys.SelectState(engine.GlazingSystem[static_cast<std::size_t>(i)].GlazingSystemID,
                                   win.LiteSystemState(i)))
              SetFieldAndUpdate(row, row.m_GlzSysTimestamp, glzsys.m_Timestamp, true);
          }
        } catch (const fenrik::dao::DaoException&) {
          // A lite row the file refused: the window is refused, not stored with part of its rows.
          throw;
        } catch (...) {
          LogEntry("Section starting at line 716 threw an unknown error.  Doing nothing");
        }
        win.FindIndex(m_ID, -1, false);
        Edit();
        CopyValuesFrom(win);
        Update();
        // Results of an iteration that did not converge are never shown as current.
        if (!converged) {
          SetResultsOutOfDate(true);
          win.SetResultsOutOfDate(true);
        }
        for (int i = 0; i < GetNumVisionAreas(); ++i) {
          CGlzSysListRS base(m_pDatabase), computed(m_pDatabase);
          base.Open();
          computed.Open();
          if (!base.FindEntry(m_ID, i, 0) || !computed.FindEntry(m_ID, i, -1)) continue;
          const std::int32_t id = base.m_GlzSysID, stamp = base.m_GlzSysTimestamp;
          base.CopyFieldsFrom(&computed);
          base.FindEntry(m_ID, i, 0);
          base.Edit();
          base.m_GlzSysID = id;
          base.m_GlzSysTimestamp = stamp;
          base.MarkFieldDirty(&base.m_GlzSysID, true, true);
          base.MarkFieldDirty(&base.m_GlzSysTimestamp, true, true);
          base.Update();
        }
        LogEntry("End glzSysChromicsType == GLAZING_TYPE_THERMOCHROMIC");
      } else {
        // Neither branch calculates anything: the window must not keep results that pass for
        // current, nor end as if it had been calculated.
        ShowMessage("Window " + std::to_string(m_ID) + " (" + m_Name + "): the glazing system " +
                    std::to_string(chromicGlzSys) + " of lite " + std::to_string(chromicLite + 1) +
                    (layer.type == kGlazingTypeElectrochromic
                         ? " has an electrochromic layer without measured states"
                         : " is marked chromogenic but has no electrochromic or thermochromic layer") +
                    ". The window cannot be calculated.");
        SetResultsOutOfDate(true);
        ret = -1;
      }
    } catch (...) {
      ShowMessage("Exception occured in CF5Set::Calc");
      ret = -1;
    }
    if (ret == 0) StoreLiteSystemCopies();
  }
  thePreferences.ChromgenicStateIndex_OutputFile = savedOutputState;
  CalcFinish();
  return ret;
}

void CF5Set::StoreLiteSystemCopies() {
  // The rows of every state were calculated in this run, from the lites' systems as they now
  // stand, the base row too where it shows a state's results: each lite row keeps their copy.
  for (int i = 0; i < GetNumVisionAreas(); ++i) {
    const std::optional<std::int32_t> system = BaseLiteSystem(i);
    if (!system) continue;
    const std::int32_t copy = resultcurrency::GlzSysStampCopy(*m_pDatabase, *system);
    m_pDatabase->Execute("UPDATE [GlzSysList] SET [GlzSysTimestamp] = " + std::to_string(copy) + " WHERE [ParentID] = " +
                             std::to_string(m_ID) + " AND [Index] = " + std::to_string(i + 1) +
                             " AND ([GlzSysTimestamp] IS NULL OR [GlzSysTimestamp] <> " + std::to_string(copy) + ")",
                         fenrik::dao::dbFailOnError);
  }
  // Every row was calculated under the window's conditions, the base row too where it took a
  // state's results.
  const std::string id = std::to_string(m_ID);
  fenrik::dao::DaoRecordset env(m_pDatabase);
  env.Open(fenrik::dao::dbOpenSnapshot, "SELECT [Timestamp] FROM [EnvCond] WHERE [ID] = " + std::to_string(m_EnvConditions));
  if (env.IsEOF()) return;
  const fenrik::dao::DaoVariant stamp = env.GetFieldValue(0);
  env.Close();
  const std::string copy =
      std::to_string(resultcurrency::EnvStampCopy(*m_pDatabase, stamp.IsNull() ? 0 : stamp.AsLong()));
  m_pDatabase->Execute("UPDATE [Window] SET [EnvTimestamp] = " + copy + " WHERE [ID] = " + id +
                           " AND ([EnvTimestamp] IS NULL OR [EnvTimestamp] <> " + copy + ")",
                       fenrik::dao::dbFailOnError);
}

int CF5Set::doCalc(bool useGlobalAreas, bool doInterpolation, char16_t* warnMsg) {
  CalcSteps steps;
  if (doCalcModel(useGlobalAreas, doInterpolation, steps) != 0) return -1;
  doCalcEngine(steps);
  return doCalcWrite(steps, warnMsg);
}

namespace {
// A frame section's zones; a section between two lites gives each of them half its edge.
void AddFrameZones(WindowResultTerms& terms, std::array<double, 2>& vision, int layout, int section, int nLites,
                   double area, double u, double edgeArea, double edgeU) {
  terms.zones.push_back({"frame", area, u});
  terms.zones.push_back({"frame edge of glass", edgeArea, edgeU});
  const std::vector<int> lites = FrameSectionLites(layout, section);
  for (int l : lites)
    if (l >= 0 && l < nLites) vision[static_cast<std::size_t>(l)] += edgeArea / static_cast<double>(lites.size());
}

// A lite's dividers and their edge of glass, which is vision area of the lite.
void AddDividerZones(WindowResultTerms& terms, double& vision, double area, double u, double edgeArea, double edgeU) {
  terms.zones.push_back({"dividers", area, u});
  terms.zones.push_back({"divider edge of glass", edgeArea, edgeU});
  vision += edgeArea;
}
}  // namespace

WindowResultTerms CF5Set::ReadResultTerms() {
  WindowResultTerms terms;
  terms.width = m_Width;
  terms.height = m_Height;
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  const int layout = GetLayoutID();
  const int nLites = std::min(nVisHor * nVisVer, 2);
  std::array<double, 2> vision{};
  for (int s = 0; s < nFrames; ++s) {
    CFrameListRS row(m_pDatabase);
    if (!row.SelectIndex(m_ID, s, false)) continue;
    AddFrameZones(terms, vision, layout, s, nLites, row.m_Area, row.m_Uvalue, row.m_EdgeArea, row.m_EdgeUvalue);
  }
  for (int l = 0; l < nLites; ++l) {
    CGlzSysListRS lite(m_pDatabase);
    if (!lite.SelectEntry(m_ID, l, m_ChromicsIndex)) continue;
    const auto lu = static_cast<std::size_t>(l);
    terms.zones.push_back({"centre of glass", lite.m_GlassArea, lite.m_Uvalue});
    vision[lu] += lite.m_GlassArea;
    if (HasDividers(l)) {
      CDividerListRS dividers(m_pDatabase);
      if (dividers.SelectIndex(m_ID, l, false))
        AddDividerZones(terms, vision[lu], dividers.m_Area, dividers.m_Uvalue, dividers.m_EdgeArea, dividers.m_EdgeUvalue);
    }
    terms.vision.push_back({vision[lu], lite.m_Tvis, lite.m_SHGC});
  }
  return terms;
}

bool CF5Set::WrittenRowsStand(const std::optional<fenrik::dao::DaoTableStamp>& stamp, const char* table) const {
  return stamp && m_pDatabase && m_pDatabase->TableStamp(table) == stamp;
}

std::optional<WindowResultTerms> CF5Set::WrittenResultTerms() {
  const WrittenListRows& written = m_WrittenRows;
  if (!WrittenRowsStand(written.frameStamp, "FrameList") || !WrittenRowsStand(written.liteStamp, "GlzSysList"))
    return std::nullopt;
  WindowResultTerms terms;
  terms.width = m_Width;
  terms.height = m_Height;
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  const int layout = GetLayoutID();
  const int nLites = std::min(nVisHor * nVisVer, 2);
  std::array<double, 2> vision{};
  for (int s = 0; s < nFrames; ++s) {
    if (s >= 8 || !written.frames[static_cast<std::size_t>(s)].written) return std::nullopt;
    const WrittenListRow& row = written.frames[static_cast<std::size_t>(s)];
    AddFrameZones(terms, vision, layout, s, nLites, row.area, row.u, row.edgeArea, row.edgeU);
  }
  for (int l = 0; l < nLites; ++l) {
    const auto lu = static_cast<std::size_t>(l);
    const WrittenListRow& lite = written.lites[lu];
    if (!lite.written) return std::nullopt;
    terms.zones.push_back({"centre of glass", lite.area, lite.u});
    vision[lu] += lite.area;
    if (HasDividers(l)) {
      // Asked after HasDividers, which makes a missing row.
      if (!WrittenRowsStand(written.dividerStamp, "DividerList") || !written.dividers[lu].written) return std::nullopt;
      const WrittenListRow& dividers = written.dividers[lu];
      AddDividerZones(terms, vision[lu], dividers.area, dividers.u, dividers.edgeArea, dividers.edgeU);
    }
    terms.vision.push_back({vision[lu], lite.tvis, lite.shgc});
  }
  return terms;
}

namespace {
std::string MissingRecordsText(std::int32_t id) {
  char text[160];
  std::snprintf(text, sizeof text, "The window (ID=%ld) refers to deleted records. Can't calculate results.",
                static_cast<long>(id));
  return text;
}

// Refuses the window that cannot be read for the calculation, with the reason: -1.
int RefuseWindow(const std::string& text) {
  ShowMessage(text);
  TheF4Model().GlazingSystemMode = true;
  return -1;
}
}  // namespace

std::string CF5Set::MappingFailureText() const {
  return m_MappingRefusal.empty() ? MissingRecordsText(m_ID) : m_MappingRefusal;
}

void CF5Set::ReadMemberWidths(float (&framePFDs)[8], float (&dividerPPDs)[2]) {
  std::fill(std::begin(framePFDs), std::end(framePFDs), 0.0f);
  std::fill(std::begin(dividerPPDs), std::end(dividerPPDs), 0.0f);
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  const int nLites = m_NVisionAreas;
  std::vector<int> sections;
  for (int s = 0; s < nFrames; ++s) sections.push_back(s);
  std::vector<std::pair<int, std::int32_t>> rows;
  {
    CFrameListRS frames(m_pDatabase);
    if (frames.SelectIndexes(m_ID, sections))
      for (; !frames.IsEOF(); frames.MoveNext()) rows.emplace_back(frames.m_Index - 1, frames.m_FrameID);
    if (frames.IsOpen()) frames.Close();
  }
  LogEntry("FramePFDs set to");
  for (auto [section, frameID] : rows) {
    if (section < 0 || section >= 8) continue;
    const WindowComponentFacts frame = WindowComponentFacts::Of(m_pDatabase, frameID, false);
    if (!frame.found) continue;
    framePFDs[section] = frame.pfd;
    LogEntry("idx: " + Text(section) + " value: " + Text(frame.pfd));
  }
  LogEntry("Divider PPDs");
  for (int k = 0; k < std::min(nLites, 2); ++k) {
    std::string line = "idx: " + Text(k);
    if (HasDividers(k)) {
      line += " has dividers";
      CDividerListRS list(m_pDatabase);
      list.SelectIndex(m_ID, k, true);
      if (const WindowComponentFacts divider = WindowComponentFacts::Of(m_pDatabase, list.m_DividerID, true);
          divider.found) {
        dividerPPDs[k] = divider.pfd;
        line += " PDD: " + Text(dividerPPDs[k]);
      }
    } else {
      line += " does not have dividers.  PPD: 0";
    }
    LogEntry(line);
  }
}

int CF5Set::doCalcModel(bool useGlobalAreas, bool doInterpolation, CalcSteps& steps) {
  steps.useGlobalAreas = useGlobalAreas;
  steps.doInterpolation = doInterpolation;
  LogEntry("CF5Set::doCalc(" + Text(useGlobalAreas) + ", " + Text(doInterpolation) + ")");
  int nFrames, nVisHor, nVisVer;
  GetFrameInfo(nFrames, nVisHor, nVisVer);
  const int nLites = m_NVisionAreas;
  F4Model& model = TheF4Model();
  // A window that cannot be calculated keeps its rows as they are: not even its areas change.
  if (RefersToMissingRecords()) {
    LogEntry("The window refers to a missing record");
    return RefuseWindow(MissingRecordsText(m_ID));
  }

  // 1. Areas from the frames' and dividers' projected dimensions.
  if (!useGlobalAreas) {
    LogEntry("First !useGlobalAreas section start");
    float framePFDs[8] = {}, dividerPPDs[2] = {};
    ReadMemberWidths(framePFDs, dividerPPDs);
    LogEntry("Calling SetWindowGeometry from CF5Set::doCalc");
    SetWindowGeometry(framePFDs, dividerPPDs);
    LogEntry("Finished first !useGlobalAreas section");
  }
  // Areas that cannot tile the window are not stored: the window keeps its rows as they are.
  if (!m_GeometryRefusal.empty()) {
    ShowMessage(m_GeometryRefusal);
    model.GlazingSystemMode = true;
    SetResultsOutOfDate(true);
    return -1;
  }
  StoreAreas();
  CalcArea();

  // 2. The engine's records.
  try {
    if (SetF4Window(doInterpolation)) {
      LogEntry("this->SetF4Window(doInterpolation)");
      return RefuseWindow(MappingFailureText());
    }
  } catch (int thrown) {
    LogEntry("Something in this->SetF4Window(doInterpolation) threw int " + Text(thrown));
    model.GlazingSystemMode = true;
    Edit();
    Update();
    return -1;
  }

  // The edge U-factors of the write-back map glazing systems with their own conditions: the
  // window's are put back for the deflection run and for the reports.
  steps.windowEnv = model.Env;

  // 3. The run without deflection; a glazing system asking for it gets a second run.
  steps.systems = std::clamp<int>(model.Window.NGlazingSystems, 1, kF4GlzSysSlots);
  steps.needsDeflection = false;
  for (int z = 0; z < steps.systems; ++z) {
    auto& record = model.GlzSysTable[static_cast<std::size_t>(z)];
    steps.deflection[static_cast<std::size_t>(z)] = record.DeflectionModel;
    steps.needsDeflection = steps.needsDeflection || record.DeflectionModel != 0;
    record.DeflectionModel = 0;
  }
  return 0;
}

void CF5Set::doCalcEngine(CalcSteps& steps) {
  LogEntry("f4calc(YES, NO, NO)");
  steps.engine = 0;
  try {
    steps.engine = f4calc(1, 0, 0);
    if (steps.engine != 1) LogEntry("if(f4calc(YES, NO, NO) != YES)");
  } catch (const std::exception& e) {
    LogEntry(std::string("f4Calc threw: ") + e.what());
  } catch (...) {
    LogEntry("f4Calc threw unknown error");
  }
}

bool CF5Set::CalcStepsStandAlone(const CalcSteps& steps) {
  const F4Model& model = TheF4Model();
  if (model.BsdfResultsNeeded || thePreferences.SpecularMatrixOpticalCalc || model.KelvorDebug != 0 ||
      !model.MatrixCsvFileName.empty() || theDebugOutputFile)
    return false;
  for (int z = 0; z < steps.systems; ++z)
    if (model.GlzSysTable[static_cast<std::size_t>(z)].HasShadingLayers != 0) return false;
  return true;
}

int CF5Set::doCalcWrite(CalcSteps& steps, char16_t* warnMsg) {
  const bool useGlobalAreas = steps.useGlobalAreas;
  const bool doInterpolation = steps.doInterpolation;
  const int systems = steps.systems;
  const F4EnvCondRecord windowEnv = steps.windowEnv;
  bool needsDeflection = steps.needsDeflection;
  const int result = steps.engine;
  F4Model& model = TheF4Model();
  // A run the engine refused (its message says why) writes no result to any row: the lites keep
  // the values the window's stored results are the weighting of. (The areas of its geometry are
  // stored, as for every refused result.)
  if (result != 1) {
    StorePendingAreas();
    model.Env = windowEnv;
    model.GlazingSystemMode = true;
    SetResultsOutOfDate(true);
    return -1;
  }
  // Results that are not finite numbers, or an SHGC or VT outside 0..1, are not written back:
  // the calculation is refused and the row keeps what it held.
  const std::string record = "Window " + std::to_string(m_ID) + " (" + m_Name + ")";
  std::string message = CheckFiniteResult(record + ": the SHGC", model.Window.SHGC[0]);
  // The values stored as the window's results.
  const WindowRunResults stored = EngineWindowResults();
  if (message.empty())
    message = CheckWindowResultRange(record, stored.UvalWinter, stored.UvalSummer, stored.SHGC, stored.Tvis);
  if (!message.empty()) {
    StorePendingAreas();
    ShowMessage(message);
    model.GlazingSystemMode = true;
    SetResultsOutOfDate(true);
    return -1;
  }
  // Without a deflection run the row's results wait in the edit for the one update of the row
  // at the end, which writes the condensation index with them.
  m_HoldRowWrite = !needsDeflection && GetEditMode() == fenrik::dao::dbEditNone;
  m_RowWriteHeld = false;
  // A write-back that threw (a row the file refused) stored only some of the results: the run
  // is refused, its rows undone by the caller, and the window marked out of date.
  std::string unwritten;
  try {
    GetF4Results();
  } catch (const std::exception& e) {
    unwritten = e.what();
  } catch (...) {
    unwritten = "unknown error";
  }
  m_HoldRowWrite = false;
  if (!unwritten.empty()) {
    LogEntry("GetF4Results threw: " + unwritten);
    m_RowWriteHeld = false;
    if (GetEditMode() != fenrik::dao::dbEditNone) CancelUpdate();
    m_Status |= kStatusOutOfDate;
    ShowMessage(record + ": the results could not be stored: " + unwritten);
    model.Env = windowEnv;
    model.GlazingSystemMode = true;
    return -1;
  }
  const bool held = m_RowWriteHeld;
  m_RowWriteHeld = false;
  // The held results written now, as GetF4Results would have written them.
  const auto writeHeld = [&] {
    if (!held) return;
    const bool pending = m_bStampPending;
    m_bStampPending = false;
    Update();
    m_bStampPending = pending;
  };
  // The areas StoreAreas left to rows GetF4Results did not write.
  StorePendingAreas();
  // Every write-back of a window passes here: a combined result that is not the weighting of
  // the rows it stores is refused and leaves no result in the row.
  if (result == 1 && (model.Window.Status & kF4StatusInvalid) == 0) {
    const WindowRunResults run = EngineWindowResults();
    std::string refused;
    try {
      const std::optional<WindowResultTerms> written = WrittenResultTerms();
      refused = CheckWindowResults("Window " + std::to_string(m_ID) + " (" + m_Name + ")",
                                   written ? *written : ReadResultTerms(), {run.UvalWinter, run.SHGC, run.Tvis});
    } catch (const fenrik::dao::DaoException& e) {
      refused = "Window " + std::to_string(m_ID) + " (" + m_Name + "): its rows could not be read back: " + e.what();
    }
    if (!refused.empty()) {
      writeHeld();
      ShowMessage(refused);
      model.Env = windowEnv;
      model.GlazingSystemMode = true;
      ClearResults(false);
      SetResultsOutOfDate(true);
      return -1;
    }
  }

  // 4. Layers without spectral data, once per glazing system.
  LogEntry("if(warn)");
  for (int j = 0; j < systems; ++j) {
    const F4GlzSysRecord& g = model.GlzSysTable[static_cast<std::size_t>(j)];
    if (j > 0 && g.ID == model.GlzSysTable[0].ID) continue;
    std::string list;
    char part[32];
    for (int k = 0; k < std::clamp(g.NLayers, 0, kF4GlzSysMaxLayers); ++k) {
      if (g.Layer[static_cast<std::size_t>(k)].SpectralDataKind != 0) continue;
      std::snprintf(part, sizeof part, list.empty() ? " #%ld" : ", #%ld", static_cast<long>(k + 1));
      list += part;
    }
    if (list.empty() || !warnMsg) continue;
    LogEntry("if(hasWarnMsg && warnMsg)");
    char text[kWarnMsgLength * 2];
    std::snprintf(text, sizeof text, "*%s %ld GlzSys %ld: Layer %s do not have spectral data.", LoadResString(110).c_str(),
                  static_cast<long>(m_ID), static_cast<long>(g.ID), list.c_str());
    CopyToWideBuffer(warnMsg, kWarnMsgLength, text);
    LogEntry(text);
  }

  // 5. The working areas from the rows, as the run used them.
  // The rows GetF4Results has just written give them without being read back, unless the
  // trace lists them row by row.
  const WrittenListRows& written = m_WrittenRows;
  const int writtenFrames = std::min<int>(model.Window.NFrames, 8), writtenLites = std::min(systems, 2);
  bool fromWritten = !useGlobalAreas && !LogEntriesKept() && WrittenRowsStand(written.frameStamp, "FrameList") &&
                     WrittenRowsStand(written.liteStamp, "GlzSysList");
  for (int s = 0; fromWritten && s < writtenFrames; ++s) fromWritten = written.frames[static_cast<std::size_t>(s)].written;
  for (int l = 0; fromWritten && l < writtenLites; ++l) fromWritten = written.lites[static_cast<std::size_t>(l)].written;
  if (fromWritten) {
    LogEntry("Begin second !useGlobalAreas section");
    LogEntry("Frame and edge areas");
    for (int s = 0; s < writtenFrames; ++s) {
      frame_areas[s] = written.frames[static_cast<std::size_t>(s)].area * 1e-6f;
      edge_areas[s] = written.frames[static_cast<std::size_t>(s)].edgeArea * 1e-6f;
    }
    LogEntry("Chromics indexes");
    for (int l = 0; l < writtenLites; ++l) glass_areas[l] = written.lites[static_cast<std::size_t>(l)].area * 1e-6f;
    LogEntry("Glass, divider and divider edge areas");
    for (int l = 0; l < writtenLites; ++l) {
      div_areas[l] = div_edge_areas[l] = 0.0f;
      if (!HasDividers(l)) continue;
      const WrittenListRow& row = written.dividers[static_cast<std::size_t>(l)];
      if (row.written && WrittenRowsStand(written.dividerStamp, "DividerList")) {
        div_areas[l] = row.area * 1e-6f;
        div_edge_areas[l] = row.edgeArea * 1e-6f;
      } else {
        CDividerListRS list(m_pDatabase);
        list.SelectIndex(m_ID, l, true);
        div_areas[l] = list.m_Area * 1e-6f;
        div_edge_areas[l] = list.m_EdgeArea * 1e-6f;
      }
    }
    LogEntry("End second !useGlobalAreas section");
  } else if (!useGlobalAreas) {
    LogEntry("Begin second !useGlobalAreas section");
    std::vector<int> sections;
    for (int s = 0; s < model.Window.NFrames; ++s) sections.push_back(s);
    CFrameListRS frames(m_pDatabase);
    LogEntry("Frame and edge areas");
    if (frames.SelectIndexes(m_ID, sections)) {
      for (; !frames.IsEOF(); frames.MoveNext()) {
        const int s = frames.m_Index - 1;
        if (s < 0 || s >= 8) continue;
        frame_areas[s] = frames.m_Area * 1e-6f;
        edge_areas[s] = frames.m_EdgeArea * 1e-6f;
        if (LogEntriesKept())
          LogEntry("idx: " + Text(s) + " frame area: " + Text(frame_areas[s]) + " edge area: " + Text(edge_areas[s]));
      }
    }
    if (frames.IsOpen()) frames.Close();
    std::vector<std::pair<int, int>> entries;
    LogEntry("Chromics indexes");
    for (int j = 0; j < systems; ++j) {
      entries.emplace_back(j, m_ChromicsIndex);
      if (LogEntriesKept()) LogEntry("ig idx: " + Text(j) + " chromics idx: " + Text(m_ChromicsIndex));
    }
    std::vector<int> lites;
    CGlzSysListRS glz(m_pDatabase);
    if (glz.SelectEntries(m_ID, entries)) {
      for (; !glz.IsEOF(); glz.MoveNext()) {
        const int l = glz.m_Index - 1;
        if (l < 0 || l >= 2) continue;
        glass_areas[l] = glz.m_GlassArea * 1e-6f;
        lites.push_back(l);
      }
    }
    if (glz.IsOpen()) glz.Close();
    LogEntry("Glass, divider and divider edge areas");
    const bool kept = LogEntriesKept();
    for (int l : lites) {
      std::string line = kept ? "idx: " + Text(l) + " glass area: " + Text(glass_areas[l]) : std::string();
      div_areas[l] = div_edge_areas[l] = 0.0f;
      if (HasDividers(l)) {
        CDividerListRS list(m_pDatabase);
        list.SelectIndex(m_ID, l, true);
        div_areas[l] = list.m_Area * 1e-6f;
        div_edge_areas[l] = list.m_EdgeArea * 1e-6f;
        if (kept) line += " div areas: " + Text(div_areas[l]) + " div edge areas: " + Text(div_edge_areas[l]);
      } else if (kept) {
        line += " !HasDividers so div areas: 0 div edge areas: 0";
      }
      if (kept) LogEntry(line);
    }
    LogEntry("End second !useGlobalAreas section");
  }

  // 6. Condensation index, then the deflection run. Without a deflection run nothing comes
  // between the index's fields and the row's last write: one update of the row stores them.
  const bool oneWrite = held || (!needsDeflection && GetEditMode() == fenrik::dao::dbEditNone);
  if (oneWrite && !held) Edit();
  if (!m_HeldCI || !m_HeldCI(*this)) CICalc(false);
  // The write-back's edge U-factors mapped glazing systems into the first slot's records (gases,
  // spectra, shading devices): the lites are mapped again before the deflection run.
  if (needsDeflection) {
    try {
      if (SetF4Window(doInterpolation)) needsDeflection = false;
    } catch (int thrown) {
      LogEntry("Something in this->SetF4Window(doInterpolation) threw int " + Text(thrown));
      needsDeflection = false;
    }
    if (!needsDeflection) LogEntry("The window could not be mapped again for its deflection run");
  }
  if (needsDeflection) {
    PumpMessages();
    for (int z = 0; z < systems; ++z)
      model.GlzSysTable[static_cast<std::size_t>(z)].DeflectionModel = steps.deflection[static_cast<std::size_t>(z)];
    CWindowDeflectionResultsRS results(m_pDatabase);
    const std::string all = results.GetDefaultSQL(false);
    results.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, all);
    if (!results.FindID(m_ID)) {
      results.AddNew();
      results.m_ID = m_ID;
      results.MarkFieldDirty(&results.m_ID, false, true);
      results.Update();
      results.Close();
      results.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, all);
      results.FindID(m_ID);
    }
    results.Edit();
    // Stamped only when the window's name or type changed, as the window's own row.
    const bool renamed = results.m_Name != m_Name || results.m_WintypeID != m_WintypeID;
    results.m_Name = m_Name;
    results.m_WintypeID = m_WintypeID;
    results.MarkFieldDirty(&results.m_Name, renamed, true);
    results.MarkFieldDirty(&results.m_WintypeID, renamed, true);
    results.Update();
    results.FindID(m_ID);
    model.Window.Status = static_cast<std::int16_t>(results.m_Status & 0xFFFF);
    model.Window.Timestamp = results.m_Timestamp;
    LogEntry("f4calc(YES, NO, YES)");
    model.Env = windowEnv;
    EngineState& state = TheEngineState();
    state.DeflectionRun = true;
    try {
      f4calc(1, 0, 0);
    } catch (...) {
      LogEntry("f4Calc threw unknown error");
    }
    state.DeflectionRun = false;
    WindowRunResults run = EngineWindowResults();
    results.StoreResults(run);
    results.Close();
    CICalc(true);
  }
  model.Env = windowEnv;
  model.GlazingSystemMode = true;
  if (!oneWrite) Edit();
  // The projected area CalcArea left to this write.
  if (m_PendingProjectedArea) {
    MarkFieldDirty(&m_ProjectedArea, m_PendingProjectedAreaStamp, true);
    m_PendingProjectedArea = false;
  }
  Update();
  LogEntry("End CF5Set::doCalc");
  return result == 1 ? 0 : -1;
}
