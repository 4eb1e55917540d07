// The glazing-system calculation driver: which rows of a system are calculated (the base row,
// or every state of its chromogenic layer, the switching state and the thermochromic
// iteration), and the calculation of one row (model, engine, write-back, deflection run,
// results CSV, final update).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/CalcOutputFileJournal.h"
#include "base/CalcOutputFiles.h"
#include "base/CalcInputLimits.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/UserInterface.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "glzsys/ChromogenicInterpolation.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/ChromogenicState.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysBatchCommit.h"
#include "glzsys/GlzSysCalcLimits.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/bsdf/AngularDataCsv.h"
#include "glzsys/GlzSysTexts.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/optics/OpticalCalcs.h"
#include "glzsys/optics/OpticsCache.h"
#include "glzsys/writeback/GlzSysResultChecks.h"
#include "glzsys/writeback/GlzSysWriteBack.h"
#include "libraries/ChromogenicsRS.h"
#include "libraries/DeflectionResultsRS.h"
#include "libraries/EnvCondRS.h"
#include "libraries/GlassRS.h"
#include "libraries/P5GlazingProperties.h"
#include "libraries/RequestedChromogenicState.h"
#include "base/FileAppendQueue.h"
#include "platform/dao/DaoException.h"

// A results file's closing block and the values it was formatted from.
struct GlzSysResultsCsvText {
  AngularDataIdentifying values;
  std::string text;
};

namespace {

void Log(const std::string& text) { AddInfoToDefaultLog(text, true); }

std::string Bit(bool b) { return b ? "1" : "0"; }

// The message of a write-back the database refused (a full disk), naming the system.
std::string LibraryNotWritten(std::int32_t id, const std::string& name, const std::exception& e) {
  return "Glazing system " + std::to_string(id) + " (" + name + "): the results could not be written into the library: " +
         e.what();
}

// Thrown inside Calc when a state fails: the recordsets close, the message is shown once.
struct CalcFailure {};

// Keeps the program-wide switches of one row's calculation from leaking out of it.
struct RowSwitches {
  ~RowSwitches() {
    TheEngineState().AngularShgcRequested = false;
    theTimestampsSuspended = false;
  }
};

// Whether a and b format alike: the same numbers to the bit (a zero's sign shows), the same
// layer count.
bool SameBits(const AngularDataIdentifying& a, const AngularDataIdentifying& b) {
  const auto same = [](double x, double y) { return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y); };
  if (a.layerAbsorptances.size() != b.layerAbsorptances.size()) return false;
  for (std::size_t i = 0; i < a.layerAbsorptances.size(); ++i)
    if (!same(a.layerAbsorptances[i], b.layerAbsorptances[i])) return false;
  return same(a.Tvis, b.Tvis) && same(a.Rfvis, b.Rfvis) && same(a.Rbvis, b.Rbvis) && same(a.Tsol, b.Tsol) &&
         same(a.Rfsol, b.Rfsol) && same(a.Rbsol, b.Rbsol) && same(a.TdwK, b.TdwK) && same(a.TdwIso, b.TdwIso) &&
         same(a.Tuv, b.Tuv);
}

}  // namespace

std::string CutDebugFilePrefix(std::int32_t id, const std::string& name, const std::string& suffix) {
  const std::string head = std::to_string(id) + "_";
  const std::string tail = "_" + suffix;
  std::string body = MakeValidFileName(name);
  const std::size_t room = kGlzSysDebugPrefixMax > head.size() + tail.size()
                               ? kGlzSysDebugPrefixMax - head.size() - tail.size()
                               : 0;
  if (body.size() > room) {
    std::size_t cut = room;
    // Cut on a character boundary, never inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
    body.resize(cut);
  }
  return head + body + tail;
}

void WriteSpectralDataNote(const std::vector<int>& positions, char16_t* buffer) {
  if (!buffer || positions.empty()) return;
  std::string list;
  for (std::size_t i = 0; i < positions.size(); ++i)
    list += (i == 0 ? " #" : ", #") + std::to_string(positions[i]);
  std::string note = "*Layer" + list + " do not have spectral data.";
  // The note is ASCII; a list too long for the buffer ends in "..." in place of its tail.
  const std::size_t capacity = static_cast<std::size_t>(kGlzSysMessageBufferSize) - 1;
  if (note.size() > capacity) note = note.substr(0, capacity - 3) + "...";
  std::size_t n = 0;
  for (; n < note.size(); ++n) buffer[n] = static_cast<char16_t>(static_cast<unsigned char>(note[n]));
  buffer[n] = u'\0';
}

int CGlzSysRS::doCalc(bool interactive, bool angular, bool checkChromogenic, char16_t* messages) {
  CalcSteps steps;
  if (doCalcModel(interactive, angular, checkChromogenic, steps) != 0) return -1;
  CGlzSysRowTransaction transaction(m_pDatabase);
  doCalcEngine(steps);
  return doCalcWrite(steps, messages, transaction);
}

int CGlzSysRS::doCalcModel(bool interactive, bool angular, bool checkChromogenic, CalcSteps& steps) {
  UseGlzSysTexts();
  Log("Begin CGlzSysRS::doCalc(" + Bit(interactive) + ", " + Bit(angular) + ", " + Bit(checkChromogenic) + ")");
  F4Model& model = TheF4Model();
  F4GlzSysRecord& record = model.Current;
  ClearOpticsCache();
  steps = CalcSteps{};
  steps.interactive = interactive;
  steps.angular = angular;

  int error = 0;
  if (MapF4(&record, 0, true, true, &error, true, checkChromogenic)) {
    if (interactive && error >= 0) ShowMessageId(error == 0 ? 197u : static_cast<std::uint32_t>(error));
    // The stored results are not those of the row as it stands now: it is marked as failed.
    try {
      SetCalcFailed(true, false);
    } catch (const fenrik::dao::DaoException&) {
    }
    return -1;
  }
  // The program's data files first: without the standards file (or, for a system with
  // shading layers, the angle basis) the engine would fail after the write-back and leave
  // zeros in the row. The messages name the file; the user may choose another standards file.
  bool dataFiles = true;
  try {
    std::string folder, file;
    GetStandardsFile(folder, file);
    if (record.HasShadingLayers != 0 || thePreferences.SpecularMatrixOpticalCalc) {
      AngleBasis basis;
      dataFiles = basis.LoadStandard(thePreferences.MatrixBasis);
    }
  } catch (const OpticsCalculationStop&) {
    dataFiles = false;
  }
  if (!dataFiles) {
    try {
      SetCalcFailed(true, false);
    } catch (const fenrik::dao::DaoException&) {
    }
    return -1;
  }
  steps.savedDeflectionModel = record.DeflectionModel;
  if (record.DeflectionModel != 0) record.DeflectionModel = 0;
  model.RunName = CutDebugFilePrefix(m_ID, m_Name, "");
  return 0;
}

void CGlzSysRS::doCalcEngine(CalcSteps& steps) {
  TheEngineState().AngularShgcRequested = steps.angular;
  try {
    steps.engine = RunF4CalcForGlzSysEngine(1, 0);
  } catch (const std::exception&) {
    steps.engineThrew = true;
  }
}

void CGlzSysRS::FormatResultsCsvAhead(CalcSteps& steps) {
  steps.resultsCsv.reset();
  if (thePreferences.WriteCSVOutput == 0 || steps.engineThrew) return;
  const F4GlzSysRecord& record = TheF4Model().Current;
  // As WriteGlzSysAngularAndBsdf leaves them: the row's single-precision members and each
  // layer's stored AbsSol.
  auto ahead = std::make_shared<GlzSysResultsCsvText>();
  AngularDataIdentifying& values = ahead->values;
  values.Tvis = record.Tvis;
  values.Rfvis = record.Routvis;
  values.Rbvis = record.Rinvis;
  values.Tsol = record.Tsol;
  values.Rfsol = record.Routsol;
  values.Rbsol = record.Rinsol;
  const int layers = std::clamp(record.NLayers, 0, kF4GlzSysMaxLayers);
  for (int k = 0; k < layers; ++k) values.layerAbsorptances.push_back(record.LayerResults[static_cast<std::size_t>(k)].AbsSol);
  values.TdwK = record.Tdw_K;
  values.TdwIso = record.Tdw_ISO;
  values.Tuv = record.Tuv;
  ahead->text = FormatAngularDataCsvIdentifying(values);
  steps.resultsCsv = std::move(ahead);
}

bool CGlzSysRS::CalcStepsStandAlone() const {
  const F4Model& model = TheF4Model();
  return !GetChromogenicOption() && !HasModelOption1() && model.Current.HasShadingLayers == 0 &&
         !model.BsdfResultsNeeded && !thePreferences.SpecularMatrixOpticalCalc && model.KelvorDebug == 0 &&
         model.MatrixCsvFileName.empty() && !theDebugOutputFile;
}

int CGlzSysRS::doCalcWrite(CalcSteps& steps, char16_t* messages, CGlzSysRowTransaction& transaction) {
  F4Model& model = TheF4Model();
  F4GlzSysRecord& record = model.Current;
  const bool interactive = steps.interactive;
  int result = 0;
  std::string refusal;
  std::vector<float> writtenAbsSol;
  bool membersStored = false;
  {
    RowSwitches switches;
    try {
      TheEngineState().AngularShgcRequested = steps.angular;
      theTimestampsSuspended = true;
      if (steps.engineThrew) throw CalcFailure{};
      const int engine = steps.engine;
      WriteGlzSysAngularAndBsdf(*this, record, &writtenAbsSol);
      // Not in an edit now: the result columns were written by an update of their own, which
      // left the members as stored; nothing below but the deflection run (which pumps the
      // program's messages) could change them.
      membersStored = GetEditMode() == fenrik::dao::dbEditNone && !HasModelOption1();

      if (engine == 1 && interactive && m_ChromicsIndex != -1 && messages) {
        std::vector<int> missing;
        // The engine marks every layer for recalculation; a glass layer calculated from its
        // integrated values is the one whose layer record holds no spectra.
        for (int l = 0; l < std::min<int>(m_NLayers, kF4GlzSysMaxLayers); ++l) {
          const auto lu = static_cast<std::size_t>(l);
          const bool noSpectra = record.LayerType[lu] == kF4LayerGlass && record.Layer[lu].SpectralDataKind == 0;
          if (record.LayerRecalc[lu] == 0 || noSpectra) missing.push_back(l + 1);
        }
        WriteSpectralDataNote(missing, messages);
      }

      if (HasModelOption1()) {
        PumpMessages();
        record.DeflectionModel = steps.savedDeflectionModel;
        model.RunName = CutDebugFilePrefix(m_ID, m_Name, "D");
        RunF4CalcForGlzSysEngine(1, 1);
        CGlzSysDeflectionResultsRS deflection(m_pDatabase);
        if (!OpenOnID(deflection, m_ID)) {
          deflection.AddNew();
          deflection.SetID(m_ID);
          deflection.Update();
          OpenOnID(deflection, m_ID);
        }
        deflection.Edit();
        deflection.m_Name = m_Name;
        deflection.MarkFieldDirty(&deflection.m_Name, false);
        deflection.m_NLayers = m_NLayers;
        deflection.MarkFieldDirty(&deflection.m_NLayers, false);
        deflection.Update();
        deflection.StoreResults(record);
      }
      // Results that are not finite numbers are no results: the calculation is refused (the
      // message's text made only then).
      const std::pair<const char*, float> results[] = {
          {"UvalCenterWinter", m_UvalCenterWinter}, {"UvalCenterSummer", m_UvalCenterSummer}, {"SHGC", m_SHGC},
          {"SCWinter", m_SCWinter}, {"RelHeatGain", m_RelHeatGain}, {"Tsol", m_Tsol}, {"Tvis", m_Tvis},
          {"Keff", m_Keff}};
      for (const auto& [name, value] : results) {
        if (std::isfinite(value)) continue;
        refusal = CheckFiniteResult("Glazing system " + std::to_string(m_ID) + " (" + m_Name + "): the result " + name, value);
        if (!refusal.empty()) {
          result = -1;
          break;
        }
      }
    } catch (const CalcFailure&) {
      result = -1;
    } catch (const GlzSysResultsRefused& refused) {
      refusal = refused.what();
      result = -1;
    } catch (const fenrik::dao::DaoException& e) {
      refusal = LibraryNotWritten(m_ID, m_Name, e);
      result = -1;
    } catch (const std::exception&) {
      result = -1;
    }
  }
  if (result != 0) {
    // Nothing of a failed write-back stays; the row is marked as without current results.
    transaction.Rollback();
    ShowMessage(refusal.empty() ? std::string("Exception occured in CGlzSysRS::doCalc") : refusal);
  }

  try {
    if (m_ChromicsIndex == thePreferences.ChromgenicStateIndex_OutputFile && thePreferences.WriteCSVOutput != 0 &&
        !CalcOutputFilesWithheld())
      // GetCsvFileName's file; the append makes the folder when it is missing.
      // a refused write-back was rolled back: its layer values are not what the rows hold
      WriteResultsCsv(RunningProgram().m_strBSDFFolder + MakeValidFileName(m_Name) + ".csv", *this,
                      result == 0 ? &writtenAbsSol : nullptr, steps.resultsCsv.get());
    if (result != 0) {
      // Reload the row as stored (the members may hold part of the write-back), then mark it.
      if (GetEditMode() != fenrik::dao::dbEditNone) CancelUpdate();
      const std::int32_t id = m_ID;
      const int state = m_ChromicsIndex;
      Requery();
      if (FindIndex(id, state, false)) SetCalcFailed(true, false);
    } else if (!membersStored) {
      // An edit the caller had open, or members changed since the write-back: stored now.
      if (GetEditMode() == fenrik::dao::dbEditNone) Edit();
      Update();
    }
    transaction.Commit();
  } catch (const fenrik::dao::DaoException& e) {
    transaction.Rollback();
    // Said once: a write-back already refused has shown its own message.
    if (result == 0) ShowMessage(LibraryNotWritten(m_ID, m_Name, e));
    result = -1;
  } catch (const std::exception&) {
    transaction.Rollback();
    result = -1;
  }
  Log("End CGlzSysRS::doCalc returning " + std::to_string(result));
  return result;
}

void CGlzSysRS::WriteResultsCsv(const std::string& path, CGlzSysRS& glazingSystem, const std::vector<float>* writtenAbsSol,
                                const GlzSysResultsCsvText* ready) {
  if (thePreferences.WriteCSVOutput == 0 || CalcOutputFilesWithheld()) return;
  NoteCalcOutputAppend(path);
  AngularDataIdentifying values;
  values.Tvis = glazingSystem.m_Tvis;
  values.Rfvis = glazingSystem.m_Routvis;
  values.Rbvis = glazingSystem.m_Rinvis;
  values.Tsol = glazingSystem.m_Tsol;
  values.Rfsol = glazingSystem.m_Routsol;
  values.Rbsol = glazingSystem.m_Rinsol;
  const auto layerCount = static_cast<std::size_t>(std::max<std::int16_t>(glazingSystem.m_NLayers, 0));
  if (writtenAbsSol && writtenAbsSol->size() >= layerCount) {
    // the rows hold what was just written
    values.layerAbsorptances.assign(writtenAbsSol->begin(), writtenAbsSol->begin() + static_cast<std::ptrdiff_t>(layerCount));
  } else {
    CGlassListRS layers(glazingSystem.m_pDatabase);
    OpenOnParent(layers, glazingSystem.m_ID);
    for (int n = 0; n < glazingSystem.m_NLayers; ++n) {
      // The file reports what the rows hold: a missing row is written as 0 and not added.
      const bool found = layers.FindOrAddLayer(glazingSystem.m_ID, n, glazingSystem.m_ChromicsIndex, false);
      values.layerAbsorptances.push_back(found ? layers.m_AbsSol : 0.0f);
    }
  }
  values.TdwK = glazingSystem.m_Tdw_K;
  values.TdwIso = glazingSystem.m_Tdw_ISO;
  values.Tuv = glazingSystem.m_Tuv;
  if (ready && SameBits(ready->values, values)) {
    AppendToFile(path, ready->text);
    return;
  }
  AppendAngularDataCsvIdentifying(path, values);
}

// ---- Calc ------------------------------------------------------------------------------------

void CGlzSysRS::SyncStateLayerRows(int chromicsIndex, int chromogenicLayer, std::int32_t chromogenicGlass) {
  CGlassListRS base(m_pDatabase);
  CGlassListRS state(m_pDatabase);
  OpenOnParent(base, m_ID);
  OpenOnParent(state, m_ID);
  for (int pos = 0; pos < m_NLayers; ++pos) {
    if (!base.FindOrAddLayer(m_ID, pos, 0, false)) throw CalcFailure{};
    // A state without a glass of its own (the switching state, interpolated by model building)
    // keeps the chromogenic layer's own glass, which model building needs as its template.
    const std::int32_t wanted = pos == chromogenicLayer && chromogenicGlass >= 0 ? chromogenicGlass : base.m_ID;
    const bool exists = state.FindOrAddLayer(m_ID, pos, chromicsIndex, false);
    if (exists && state.m_ID == wanted) continue;
    if (!exists) {
      state.FindOrAddLayer(m_ID, pos, chromicsIndex, true);
      state.CopyFieldsFrom(&base);
    }
    state.Edit();
    state.m_ID = wanted;
    state.MarkFieldDirty(&state.m_ID, true);
    state.Update();
    OpenOnParent(state, m_ID);
    state.FindOrAddLayer(m_ID, pos, chromicsIndex, false);
  }
}

void CGlzSysRS::CopyIntoStateRow(CGlzSysRS& stateRow, int chromicsIndex) {
  OpenWhere(stateRow, "ID=" + std::to_string(m_ID));
  // The state row takes the base row's inputs but keeps its own results (a new row has none):
  // a calculation of the state that is refused leaves the state as it was stored, never with
  // the base row's results under the state's index.
  // Its Status says what those results are (out of date, no SHGC, the engine's warnings): it is
  // kept with them.
  std::vector<std::pair<float, bool>> own;  // value, Null
  std::optional<std::int32_t> ownStatus;
  if (stateRow.FindIndex(m_ID, chromicsIndex, false)) {
    for (void* f : stateRow.GetResultFields()) own.emplace_back(*static_cast<float*>(f), stateRow.IsFieldNull(f));
    if (!stateRow.IsFieldNull(&stateRow.m_Status)) ownStatus = stateRow.m_Status;
  } else {
    stateRow.FindIndex(m_ID, chromicsIndex, true);
    OpenWhere(stateRow, "ID=" + std::to_string(m_ID));
    stateRow.FindIndex(m_ID, chromicsIndex, false);
  }
  stateRow.CopyFieldsFrom(this);
  OpenWhere(stateRow, "ID=" + std::to_string(m_ID));
  stateRow.FindIndex(m_ID, chromicsIndex, false);
  const std::vector<void*> results = stateRow.GetResultFields();
  stateRow.Edit();
  for (size_t i = 0; i < results.size(); ++i) {
    const bool null = i >= own.size() || own[i].second;
    if (!null) *static_cast<float*>(results[i]) = own[i].first;
    stateRow.SetFieldNull(results[i], null);
    stateRow.SetFieldDirty(results[i], true);
  }
  if (ownStatus) {
    stateRow.m_Status = *ownStatus;
    stateRow.SetFieldNull(&stateRow.m_Status, false);
    stateRow.SetFieldDirty(&stateRow.m_Status, true);
  }
  stateRow.Update();
  OpenWhere(stateRow, "ID=" + std::to_string(m_ID));
  stateRow.FindIndex(m_ID, chromicsIndex, false);
}

int CGlzSysRS::Calc(bool interactive, bool angular, char16_t* messages) {
  UseGlzSysTexts();
  // One transaction around the whole calculation, its checks included: a refused calculation
  // leaves every row as it was (rows its readers would add, state rows, layer and shade rows,
  // angular tables), but for the system's out-of-date bit.
  CGlzSysRowTransaction whole(m_pDatabase);
  // The files the run writes beside the library (BSDF XML, results CSV, matrix dump) are kept
  // with the rows: a refused run puts them back as they were, the BSDF folder too when it made it.
  CCalcOutputFileJournal files;
  NoteCalcOutputFolder(RunningProgram().m_strBSDFFolder);
  const int result = CalcRows(interactive, angular, messages);
  if (result == 0) {
    try {
      whole.Commit();
      files.Commit();
      return 0;
    } catch (const fenrik::dao::DaoException& e) {
      // Results that are not in the file are not results.
      ShowMessage(LibraryNotWritten(m_ID, m_Name, e));
    }
  } else {
    whole.Rollback();
  }
  MarkRolledBackFailure();
  return result == 0 ? -1 : result;
}

int CGlzSysRS::CalcRows(bool interactive, bool angular, char16_t* messages) {
  const int savedOutputState = thePreferences.ChromgenicStateIndex_OutputFile;
  int layerID = -1;
  const int prepared = prepareCalc(&layerID);
  if (prepared != 0) return prepared;
  Log("CGlzSysRS::Calc starts");
  // The calculation can take a while: the program shows the wait cursor until it ends.
  const WaitCursorScope wait;

  struct RestoreOutputState {
    int saved;
    ~RestoreOutputState() { thePreferences.ChromgenicStateIndex_OutputFile = saved; }
  } restore{savedOutputState};

  int result = 0;
  if (!GetChromogenicOption()) {
    thePreferences.ChromgenicStateIndex_OutputFile = 0;
    result = doCalc(interactive, angular, false, messages);
  } else {
    // Every state in Calc's one transaction: a calculation that fails in any state (the
    // switching state too) leaves every row as it was, but for the system's out-of-date bit.
    result = CalcChromogenicStates(interactive, angular);
    if (result == kCalcStoppedWithoutLog) return -1;
  }
  Log(result == 0 ? "CGlzSysRS::Calc successed" : "CGlzSysRS::Calc failed");
  return result;
}

int CGlzSysRS::CalcChromogenicStates(bool interactive, bool angular) {
  // The layer as the window calculation and the reports find it: also a base layer row that a
  // previous run gave the own product of state 0, which stands for its chromogenic product.
  const ChromogenicSystemStates read = ReadChromogenicStates(*this);
  const ChromogenicLayerFound& found = read.layer;
  const int chromogenicLayer = found.position;
  const int kind = found.kind;
  const std::int32_t productID = found.count > 0 ? found.productID : -1;
  if (found.count > 1) {
    ShowMessage("Error: only one chromogenic layer is allowed in a glazing system");
    return kCalcStoppedWithoutLog;
  }
  // Each state's layer rows are made from the base rows: a layer without its base row is
  // refused as a plain system's is, before any state is written.
  {
    CGlassListRS base(m_pDatabase);
    OpenOnParent(base, m_ID);
    for (int pos = 0; pos < m_NLayers; ++pos)
      if (!base.FindOrAddLayer(m_ID, pos, 0, false)) {
        ShowMessage(NoLayerRowText(pos));
        MarkStateRowFailed(0);
        return -1;
      }
  }
  const ChromogenicStateList& states = read.states;
  const ChromogenicState& switching = read.switching;
  // The state whose output files are written, by the rule every calculation and report takes a
  // requested state by: a state the glazing does not have names no state row (state 0 of a
  // product numbered from 1: the base row, the system with the product's own glass).
  std::vector<int> measured;
  for (const ChromogenicState& s : states) measured.push_back(s.Index);
  int& outputState = thePreferences.ChromgenicStateIndex_OutputFile;
  outputState = ResolveRequestedChromogenicState(
                    kind, measured, CalculatesSwitchingState(switching.Valid, HasExtraStateOption(), states.size()), outputState)
                    .state;

  bool showFailure = true;
  bool stateRefused = false;
  int result = 0;
  try {
    CGlzSysRS stateRow(m_pDatabase);
    for (const ChromogenicState& s : states) {
      PumpMessages();
      if (!StateGlassExists(s)) {
        // Without its own glass the state would be calculated with the base glass and pass
        // for valid: it is refused, the other states go on.
        ShowMessage("Glazing system " + std::to_string(m_ID) + " (" + m_Name + "): chromogenic state " +
                    std::to_string(s.Index) + " refers to the glazing product " + std::to_string(s.GlzID) +
                    ", whose glass record does not exist. The state is not calculated.");
        MarkStateRowFailed(s.Index);
        stateRefused = true;
        continue;
      }
      SyncStateLayerRows(s.Index, chromogenicLayer, s.GlassID);
      CopyIntoStateRow(stateRow, s.Index);
      if (stateRow.doCalc(interactive, angular, false, nullptr) != 0) throw CalcFailure{};
    }
    // States numbered from 1 leave the base row to no state: it is the system with the layer's
    // own glazing product and is calculated as such, never left with results it does not have
    // (an electrochromic or a thermochromic layer alike).
    if ((kind == kGlazingTypeElectrochromic || kind == kGlazingTypeThermochromic) && !read.baseIsAState() &&
        m_ChromicsIndex == 0) {
      PumpMessages();
      if (doCalc(interactive, angular, false, nullptr) != 0) throw CalcFailure{};
    }
    const int stateCount = static_cast<int>(states.size());
    const bool electrochromicSwitching =
        kind == kGlazingTypeElectrochromic &&
        CalculatesSwitchingState(switching.Valid, HasExtraStateOption(), static_cast<std::size_t>(stateCount));
    if (stateRefused && (electrochromicSwitching || kind == kGlazingTypeThermochromic)) {
      // The switching state is interpolated between all the states: not with one of them missing.
      ShowMessage("Glazing system " + std::to_string(m_ID) + " (" + m_Name +
                  "): the switching state is interpolated between the chromogenic states and is not calculated "
                  "while one of them is refused.");
      MarkStateRowFailed(-1);
    } else if (electrochromicSwitching) {
      PumpMessages();
      SyncStateLayerRows(-1, chromogenicLayer, switching.GlassID);
      CopyIntoStateRow(stateRow, -1);
      if (stateRow.doCalc(interactive, angular, true, nullptr) != 0) throw CalcFailure{};
    } else if (kind == kGlazingTypeThermochromic) {
      if (!EnoughStatesToInterpolate(static_cast<std::size_t>(stateCount))) throw CalcFailure{};
      PumpMessages();
      SyncStateLayerRows(-1, chromogenicLayer, switching.GlassID);
      CopyIntoStateRow(stateRow, -1);
      if (switching.Valid && HasExtraStateOption()) {
        if (stateRow.doCalc(interactive, angular, true, nullptr) != 0) throw CalcFailure{};
      } else {
        // A failed iteration has shown its own message and still gets the copy-back.
        result = ThermochromicIteration(stateRow, chromogenicLayer, productID, interactive, angular);
        showFailure = false;
      }
      CopySwitchingStateToBase();
    }
  } catch (const CalcFailure&) {
    result = -1;
  } catch (const fenrik::dao::DaoException&) {
    result = -1;
  }
  if (result != 0 && showFailure) ShowMessage("Exception occured in CGlzSysRS::Calc");
  if (stateRefused) result = -1;
  return result;
}

std::string CGlzSysRS::NoLayerRowText(int position) const {
  return "Glazing system " + std::to_string(m_ID) + " has no layer " + std::to_string(position + 1) + ".";
}

std::string CGlzSysRS::NoShadeRowText(int position) const {
  const std::string layer = std::to_string(position + 1);
  return "Glazing system " + std::to_string(m_ID) + " (" + m_Name + "): layer " + layer +
         " is a shading layer (column ShadeFlag of the table GlassList), but the table ShadeList holds no row of "
         "Index " + layer + " for it.";
}

bool CGlzSysRS::StateGlassExists(const ChromogenicState& state) {
  if (state.GlassID < 0) return false;
  CGlassRS glass(m_pDatabase);
  return OpenOnID(glass, state.GlassID);
}

void CGlzSysRS::MarkRolledBackFailure() {
  try {
    // The members may hold what was rolled back: the row as stored, then its bit.
    if (GetEditMode() != fenrik::dao::dbEditNone) CancelUpdate();
    const std::int32_t id = m_ID;
    Requery();
    if (FindIndex(id, 0, false)) SetCalcFailed(true, false);
  } catch (const fenrik::dao::DaoException&) {
  }
}

void CGlzSysRS::MarkStateRowFailed(int chromicsIndex) {
  CGlzSysRS row(m_pDatabase);
  OpenWhere(row, "ID=" + std::to_string(m_ID));
  if (row.FindIndex(m_ID, chromicsIndex, false)) row.SetCalcFailed(true, false);
}

int CGlzSysRS::ThermochromicIteration(CGlzSysRS& stateRow, int chromogenicLayer, std::int32_t productID,
                                      bool interactive, bool angular) {
  const int maxIterations = SettingInt("ThermochromicConvergenceMaxIterations", 100);
  const float tolerance = SettingFloat("ThermochromicConvergenceTolerance", 0.01f);
  if (maxIterations < 0) return 0;

  float t = 0.0f;
  {
    CConditionsRS conditions(m_pDatabase);
    OpenOnParent(conditions, m_EnvConditions);
    const float outside = conditions.FindOutside(m_EnvConditions, 1) ? conditions.m_T : 0.0f;
    const float inside = conditions.FindInside(m_EnvConditions, 1) ? conditions.m_T : 0.0f;
    t = (outside + inside) / 2.0f;
  }

  // The temperature tried is the product's switching value for this calculation only: the
  // product keeps its switching row, or its lack of one, whatever the calculation ends in.
  ChromogenicSwitchingTrial trial(productID);
  CGlassListRS layer(m_pDatabase);
  for (int i = 0; i < maxIterations; ++i) {
    PumpMessages();
    trial.Set(t);
    if (stateRow.doCalc(interactive, angular, true, nullptr) != 0) return -1;
    OpenOnParent(layer, m_ID);
    const float next = layer.FindOrAddLayer(m_ID, chromogenicLayer, -1, true)
                           ? (layer.m_T1SHGC + layer.m_T2SHGC) / 2.0f - 273.15f
                           : -273.15f;
    if (std::fabs(t - next) <= tolerance) return 0;
    t = next;
  }
  ShowMessage("Failed in Calc: Maximum Interations has been reached with no convergence!");
  return -1;
}

void CGlzSysRS::CopySwitchingStateToBase() {
  CGlassListRS base(m_pDatabase);
  CGlassListRS switching(m_pDatabase);
  OpenOnParent(base, m_ID);
  OpenOnParent(switching, m_ID);
  for (int pos = 0; pos < m_NLayers; ++pos) {
    if (!base.FindOrAddLayer(m_ID, pos, 0, false) || !switching.FindOrAddLayer(m_ID, pos, -1, false)) continue;
    const std::int32_t glass = base.m_ID;
    base.CopyFieldsFrom(&switching);
    base.Edit();
    base.m_ID = glass;
    base.MarkFieldDirty(&base.m_ID, true);
    base.Update();
  }
}
