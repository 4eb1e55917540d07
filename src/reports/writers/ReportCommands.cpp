#include "reports/writers/ReportCommands.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/CalcOutputFiles.h"
#include "base/LibraryFiles.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "database/F5Database.h"
#include "glzsys/ChromogenicInterpolation.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/ChromogenicState.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/engine/CalcEngine.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/optics/OpticsCache.h"
#include "libraries/RequestedChromogenicState.h"
#include "platform/dao/DaoEngine.h"
#include "platform/paths/OutputFileCheck.h"
#include "reports/IdfExport.h"
#include "reports/ReportFile.h"
#include "reports/writers/Doe2DataFile.h"
#include "reports/writers/EnergyPlusDataFile.h"
#include "reports/writers/IdfExportWriter.h"
#include "reports/writers/GlazingSystemReport.h"
#include "reports/writers/WindowReport.h"
#include "window/F5Set.h"
#include "window/ThermochromicIteration.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void RefuseType(int code) {
  ShowMessage("Report type " + std::to_string(code) + " is not written by this program; no report was made.");
}

const char* const kShadingRefused =
    "Energy Plus and DOE-2 reports are not currently available for windows with shading layers.";

// A BSDF IDF is written from matrices on the standard (full) basis and the matrix path: for the
// export's calculation both settings are forced, and they get their values back on every way out.
class StandardBasisCalculation {
 public:
  StandardBasisCalculation() {
    thePreferences.SpecularMatrixOpticalCalc = true;
    if (savedBasis_ != AngleBasis::kFull) {
      // The calculation is the export's own: the stored results, the files beside them and the
      // basis setting stay as they are.
      ShowMessage("Generating an E+ BSDF IDF requres calculating using a standard basis.  The record is calculated "
                  "on the standard basis for the IDF file only; its stored results and the basis setting are not "
                  "changed.");
      thePreferences.MatrixBasis = AngleBasis::kFull;
    }
  }
  ~StandardBasisCalculation() {
    thePreferences.SpecularMatrixOpticalCalc = savedSpecular_;
    thePreferences.MatrixBasis = savedBasis_;
  }
  StandardBasisCalculation(const StandardBasisCalculation&) = delete;
  StandardBasisCalculation& operator=(const StandardBasisCalculation&) = delete;

 private:
  bool savedSpecular_ = thePreferences.SpecularMatrixOpticalCalc;
  int savedBasis_ = thePreferences.MatrixBasis;
};

// The switching state (-1) of a chromogenic system is read as its calculation read it: the
// chromogenic layer's optics interpolated between the measured states at the switching value,
// an electrochromic product's switching row or, for a thermochromic layer that has none, the
// layer's temperature stored with the state (the value the calculation's iteration settled on).
// Without this the state would be read with the base layer's glass. Held for one reading.
class SwitchingStateReading {
 public:
  // With a window, a thermochromic lite whose system was calculated under other conditions than
  // the window is read at the layer temperature the window's own iteration settles on, found
  // again on the engine alone (nothing is stored): the system's switching row holds the
  // temperature of the system's conditions.
  SwitchingStateReading(std::int32_t systemID, int state, CF5Set* window = nullptr) {
    if (state != -1) return;
    interpolate_ = true;
    CGlzSysRS system;
    if (!system.SelectState(systemID, 0)) return;
    const ChromogenicSystemStates read = ReadChromogenicStates(system);
    const std::optional<float> iterated = IteratedSwitchingTemperature(system, read);
    if (!iterated) return;
    trial_.emplace(read.layer.productID);
    trial_->Set(*iterated);
    if (window && window->m_EnvConditions != system.m_EnvConditions)
      IterateOnWindow(*window, systemID, read.layer.position,
                      ShgcCaseMeanTemperature(nullptr, system.m_EnvConditions));
  }
  bool Interpolate() const { return interpolate_; }

 private:
  // The window calculation's iteration, by its settings and from its first guess, on the engine's
  // run without deflection (the run the report shows); the trial is left at the temperature it
  // converged on, or at the system's when it did not.
  void IterateOnWindow(CF5Set& window, std::int32_t systemID, int position, float guess) {
    const float systemTemperature = trial_->value();
    F4Model& model = TheF4Model();
    const bool converged = IterateLayerTemperature(*trial_, guess, [&]() -> std::optional<float> {
      if (window.SetF4Window(true)) return std::nullopt;
      for (F4GlzSysRecord& record : model.GlzSysTable) record.DeflectionModel = 0;
      int run = 0;
      try {
        run = f4calc(1, 0, 0);
      } catch (...) {
        run = 0;
      }
      return run == 1 ? EngineLayerTemperature(systemID, position) : std::nullopt;
    });
    if (!converged) trial_->Set(systemTemperature);
  }

  bool interpolate_ = false;
  std::optional<ChromogenicSwitchingTrial> trial_;
};

}  // namespace

int MakeGlzSysReport(CGlzSysRS& rs, int code, bool wrap) {
  AddInfoToDefaultLog("Starting CGlzSysRS::MakeReport(" + std::to_string(code) + ", 1, " + std::to_string(wrap ? 1 : 0) + ")");
  if (code == kReportEnergyPlusIdf) {
    if (!IsIdfMainFileOpen()) return -1;
    if (rs.HasShadingLayers()) {
      ShowMessage(kShadingRefused);
      return -1;
    }
    F4Model& model = TheF4Model();
    ClearOpticsCache();
    int error = 0;
    const SwitchingStateReading switching(rs.GetID(), rs.GetIndex());
    if (rs.MapF4(&model.Current, 0, true, true, &error, false, switching.Interpolate())) return -1;
    model.GlazingSystemMode = true;
    return WriteEnergyPlusIDFFile(true, code, true, nullptr) == 0 ? 0 : -1;
  }
  if (code == kReportEnergyPlusBsdfIdf) {
    if (!IsIdfMainFileOpen() || !IsIdfBsdfMode()) return -1;
    // The matrices come from the calculation: run it so that the optics cache and the
    // calculation record hold this system.
    AddInfoToDefaultLog("Entering FENRIKREPORT_ENERGY_PLUS_BSDF_IDF case block");
    const std::int32_t id = rs.GetID();
    const int state = rs.GetIndex();
    StandardBasisCalculation standard;
    if (rs.Calc(false, false, nullptr) < 0) return -1;
    if (!rs.FindIndex(id, state, false)) return -1;
    // A chromogenic system's calculation runs every state, and the matrices it leaves are those
    // of the last one: the measured state reported is run again on its own row.
    if (rs.GetChromogenicOption() && state >= 0 && rs.doCalc(false, false, false, nullptr) != 0) return -1;
    TheF4Model().GlazingSystemMode = true;
    return WriteEnergyPlusIDFFile(true, code, true, nullptr) == 0 ? 0 : -1;
  }
  if (code != kReportDetailed) {
    RefuseType(code);
    return -2;
  }
  if (!IsReportFileOpen()) return -1;
  const std::int32_t id = rs.GetID();
  const int state = rs.GetIndex();
  if (!rs.IsUpToDate()) {
    if (rs.Calc(false, false, nullptr) < 0) return -1;
    if (!rs.FindIndex(id, state, false)) return -1;
  }
  F4Model& model = TheF4Model();
  ClearOpticsCache();
  int error = 0;
  const SwitchingStateReading switching(id, state);
  if (rs.MapF4(&model.Current, 0, true, true, &error, true, switching.Interpolate())) return -1;
  model.GlazingSystemMode = true;
  const int result = WriteGlazingSystemReport(wrap);
  ClearOpticsCache();
  return result;
}

namespace {

// The AERC report's temporary copy of a window: the window it stands for, whose ID names the
// objects of the file, and the size it is reported at.
struct AercCopy {
  std::int32_t windowID = 0;
  float width = 1400.0f, height = 1500.0f;
};

int MakeWindowReportOf(CF5Set& window, int code, bool wrap, const AercCopy* aerc = nullptr);

// Removes a window row and its child rows (the AERC report's temporary copy).
void RemoveWindowCopy(long id) {
  try {
    CF5Set w;
    w.Open();
    w.DeleteWindowChildren(id);
    if (w.FindIndex(static_cast<std::int32_t>(id), 0, false)) w.Delete();
  } catch (const std::exception& e) {
    LogAndCollectMessage("The temporary copy " + std::to_string(id) + " of the AERC report could not be removed: " + e.what());
  }
}

// Gives the copy of a window the window row and lite rows of one of its chromogenic states, so
// that the copy reports that state; false when the window has no such rows.
bool CopyStateRows(CF5Set& window, long copy) {
  const std::int32_t id = window.GetID();
  const int state = window.GetIndex();
  CF5Set destination;
  if (destination.AddRecordCopy(window, copy, state, true) != copy) return false;
  for (int lite = 0; lite < window.m_NVisionAreas; ++lite) {
    CGlzSysListRS source, row;
    if (!source.SelectEntry(id, lite, state)) return false;
    row.Open();
    if (!row.FindOrAddEntry(static_cast<std::int32_t>(copy), lite, state, true)) return false;
    row.CopyFieldsFrom(&source);
    row.Close();
  }
  return true;
}

}  // namespace

int MakeWindowReport(CF5Set& window, int code, bool wrap) {
  AddInfoToDefaultLog("Starting CF5Set::MakeReport(" + std::to_string(code) + ", 1, " + std::to_string(wrap ? 1 : 0) + ")");
  if (code != kReportAercEnergyPlusBsdfIdf) return MakeWindowReportOf(window, code, wrap);
  // The AERC report describes the window at 1400 x 1500 mm: a copy of it under a new ID, sized
  // so in its record only, is reported and removed again. The copy holds the rows of the state
  // reported, and the file names the window the copy stands for.
  const std::int32_t id = window.GetID();
  const int state = window.GetIndex();
  const long copy = CF5Set::CopyWindowRecord(id, -999, true);
  if (copy < 0) {
    ShowMessage("Window " + std::to_string(id) + " cannot be copied for the AERC report; no report was written.");
    return -1;
  }
  AddInfoToDefaultLog("AERC report of window " + std::to_string(id) + ", state " + std::to_string(state) +
                      ", on its copy " + std::to_string(copy));
  struct Removal {
    long id;
    ~Removal() { RemoveWindowCopy(id); }
  } removal{copy};
  int result = -1;
  try {
    if (state != 0 && !CopyStateRows(window, copy)) {
      ShowMessage("Window " + std::to_string(id) + ", state " + std::to_string(state) +
                  ": the state's rows cannot be copied for the AERC report; no report was written.");
      return -1;
    }
    CF5Set aerc;
    aerc.Open();
    if (!aerc.FindIndex(static_cast<std::int32_t>(copy), state, false)) return -1;
    const AercCopy size{id};
    aerc.m_Width = size.width;
    aerc.m_Height = size.height;
    result = MakeWindowReportOf(aerc, code, wrap, &size);
  } catch (const std::exception& e) {
    ShowMessage(std::string("CF5Set::MakeReport threw: ") + e.what());
    result = -1;
  }
  return result;
}

namespace {

int MakeWindowReportOf(CF5Set& window, int code, bool wrap, const AercCopy* aerc) {
  AddInfoToDefaultLog("Starting CF5Set::doMakeReport(" + std::to_string(code) + ", 1, " + std::to_string(wrap ? 1 : 0) +
                      ", 0)");
  const bool bsdfIdf = isComplexFenistrationReport(code);
  const bool idf = code == kReportEnergyPlusIdf || bsdfIdf;
  const bool dataFile = code == kReportEnergyPlus || code == kReportDoe2;
  if (code == kReportNfrc) {
    ShowMessage("NFRC report is not yet available.");
    return -1;
  }
  if (code != kReportDetailed && !idf && !dataFile) {
    RefuseType(code);
    return -2;
  }
  if (idf ? !IsIdfMainFileOpen() : !IsReportFileOpen()) return -1;
  if (idf && bsdfIdf != IsIdfBsdfMode()) return -1;
  // Shading layers reach EnergyPlus only through the BSDF export.
  if ((idf || dataFile) && !bsdfIdf && window.HasShadingLayers()) {
    ShowMessage(kShadingRefused);
    return -1;
  }
  const std::int32_t id = window.GetID();
  const int state = window.GetIndex();
  std::optional<StandardBasisCalculation> standard;
  if (bsdfIdf) {
    AddInfoToDefaultLog("Entering BSDF IDF cases");
    standard.emplace();
    AddInfoToDefaultLog("mapBsdfIDFData2GlzId.Lookup(" + std::to_string(id) + ", entry) returned " +
                        (FindOpticsCacheEntry(id) ? "1" : "0"));
  } else {
    AddInfoToDefaultLog("!isComplexFenistrationReport(reportType)");
  }
  const bool recalc = !window.HasCurrentResults();
  if (bsdfIdf) AddInfoToDefaultLog(std::string("recalc: ") + (recalc ? "1" : "0"));
  // The computed state of a chromogenic window is calculated now, and the user is told so.
  if (recalc && state == -1)
    ShowMessage("Window (ID=" + std::to_string(id) +
                ") does not have current results for this report.  Results will be simulated first");
  if (recalc) {
    if (bsdfIdf) {
      AddInfoToDefaultLog("if(recalc)");
      AddInfoToDefaultLog("CF5Set::Calc(false) called from CF5Set::doMakeReport");
    }
    const int calculated = window.Calc(false, nullptr);
    if (bsdfIdf) AddInfoToDefaultLog("CF5Set::Calc(false) returned: " + std::to_string(calculated));
    if (calculated < 0) return -1;
    if (!window.FindIndex(id, state, false)) return -1;
  }
  F4Model& model = TheF4Model();
  int result = -1;
  try {
    // The switching state's lite is read as the window's calculation read it.
    int chromicLite = -1;
    long chromicSystem = -1;
    const bool chromic = state == -1 && window.hasChromicsGlazing(chromicLite, chromicSystem);
    const SwitchingStateReading switching(chromic ? static_cast<std::int32_t>(chromicSystem) : 0, chromic ? -1 : 0,
                                          chromic ? &window : nullptr);
    if (window.SetF4Window(switching.Interpolate())) {
      AddInfoToDefaultLog("if(ret)");
      ShowMessage(window.MappingFailureText());
    } else {
      // The report shows the run without deflection, as the stored results are.
      for (F4GlzSysRecord& record : model.GlzSysTable) record.DeflectionModel = 0;
      if (bsdfIdf) {
        // The window's optics on the model just built fill the matrices of its systems.
        AddInfoToDefaultLog("if(!ret)");
        result = f4calc(1, 0, 0) == 1 &&
                         WriteEnergyPlusIDFFile(true, code, false, &window, aerc ? aerc->windowID : -1) == 0
                     ? 0
                     : -1;
        if (result != 0) AddInfoToDefaultLog("if(WriteEnergyPlusIDFFile(warn, reportType, FALSE))");
      }
      else if (idf)
        result = WriteEnergyPlusIDFFile(true, code, false, &window) == 0 ? 0 : -1;
      else if (code == kReportDoe2)
        // The reason a window is refused is always given (collected in batch runs).
        result = WriteDoe2DataFile(true) == 0 ? 0 : -1;
      else if (dataFile)
        result = WriteEnergyPlusDataFile(window);
      else
        result = WriteWindowReport(wrap);
    }
  } catch (int thrown) {
    AddInfoToDefaultLog(bsdfIdf ? std::string("Something in if(ret) block threw an unknown error.")
                                : "Something in !isComplexFenistrationReport(reportType) threw int " + std::to_string(thrown));
    result = -1;
  }
  model.GlazingSystemMode = true;
  ClearOpticsCache();
  return result;
}

// The state rows a window's report covers: the window itself (state 0) when it has no
// chromogenic glazing; else each state of its chromogenic layer in list order (the measured
// states as the calculation finds them, state 0 among them when the product has a state 0 of
// its own; then the computed state -1 when the window has it), a thermochromic layer its
// computed state. A batch run reports one measured state, the one the output setting names (-99
// or an index beyond the last: the last one). The window is calculated first when its row or
// the row of a state reported is missing or not current. No states, with the reason in refusal,
// when there is nothing to report.
struct ReportedStateList {
  bool chromogenic = false;
  std::vector<int> states;
  std::string refusal;
};

bool HasCurrentStateRow(std::int32_t id, int state) {
  CF5Set row;
  return OpenWhere(row, "ID=" + std::to_string(id) + " AND ChromicsIndex=" + std::to_string(state)) &&
         row.FindIndex(id, state, false) && row.IsUpToDate();
}

std::string StateListText(const std::vector<int>& states) {
  std::string text;
  for (int state : states) text += (text.empty() ? "" : ", ") + std::to_string(state);
  return text;
}

// The state of an electrochromic layer a batch report covers, as the output setting names it, by
// the rule every calculation takes it by (ResolveRequestedChromogenicState). Nothing, with the
// refusal, for a state the layer does not have.
std::optional<int> NamedElectrochromicState(const std::vector<int>& measured, bool switching, int wanted,
                                            const std::string& head, std::string& refusal) {
  const RequestedChromogenicState named =
      ResolveRequestedChromogenicState(kGlazingTypeElectrochromic, measured, switching, wanted);
  if (named.IsAState()) return named.state;
  refusal = head + named.refusal + "; no report was written.";
  return std::nullopt;
}

// Whether the calculations of the system make its electrochromic layer's switching state (-1).
bool CalculatesSwitchingState(const CGlzSysRS& system, const ChromogenicState& switching, std::size_t measured) {
  return ::CalculatesSwitchingState(switching.Valid, system.HasExtraStateOption(), measured);
}

ReportedStateList ReportedStates(CF5Set& window, bool batch) {
  ReportedStateList list;
  int lite = -1;
  long glzSysID = -1;
  if (!window.hasChromicsGlazing(lite, glzSysID)) {
    list.states = {0};
    return list;
  }
  list.chromogenic = true;
  const std::int32_t id = window.GetID();
  const std::string head = "Window " + std::to_string(id) + ": ";
  // The layer and its states as the window calculation finds them.
  ChromogenicLayerFound layer;
  CGlzSysRS system;
  if (system.SelectState(static_cast<std::int32_t>(glzSysID), 0)) layer = FindChromogenicLayer(system);
  std::vector<int> measured;
  bool switching = false;
  if (layer.kind == kGlazingTypeElectrochromic) {
    ChromogenicStateList states;
    ChromogenicState switchingRow;
    if (LoadChromogenicStates(layer.productID, states, switchingRow) > 0)
      for (const ChromogenicState& state : states) measured.push_back(state.Index);
    switching = CalculatesSwitchingState(system, switchingRow, measured.size());
  } else if (layer.kind != kGlazingTypeThermochromic) {
    list.refusal = head + "its glazing system " + std::to_string(glzSysID) +
                   " is marked chromogenic but has no chromogenic layer with states; no report was written.";
    return list;
  }
  if (layer.kind == kGlazingTypeThermochromic) {
    list.states = {-1};
  } else if (measured.empty()) {
    list.refusal = head + "the chromogenic product " + std::to_string(layer.productID) +
                   " of its glazing system " + std::to_string(glzSysID) + " has no measured states; no report was written.";
    return list;
  } else if (batch) {
    const std::optional<int> state =
        NamedElectrochromicState(measured, switching, thePreferences.ChromgenicStateIndex_OutputFile, head, list.refusal);
    if (!state) return list;
    list.states = {*state};
  } else {
    list.states = measured;
  }
  bool current = window.HasCurrentResults();
  for (int state : list.states) current = current && HasCurrentStateRow(id, state);
  if (!current) {
    if (window.Calc(false, nullptr) < 0) {
      list.states.clear();
      list.refusal = head + "its calculation failed; no report was written.";
      return list;
    }
    if (!window.FindIndex(id, 0, false)) {
      list.states.clear();
      return list;
    }
  }
  // The computed state of an electrochromic window (its switching state) follows the measured
  // ones in the lists and editors.
  if (!batch && layer.kind == kGlazingTypeElectrochromic) {
    CF5Set computed;
    if (OpenWhere(computed, "ID=" + std::to_string(id) + " AND ChromicsIndex=-1") && computed.FindIndex(id, -1, false))
      list.states.push_back(-1);
  }
  return list;
}

// Positions rs on the row of glazing system id that a report covers: the base row, or for a
// chromogenic system the state the output setting names (-99: the last measured state; a
// thermochromic layer: its computed state -1), calculated first when that row is missing or not
// current. False, with the reason told, when there is no such row to report.
bool SelectReportedGlzSysState(CGlzSysRS& rs, std::int32_t id, bool batch) {
  if (!rs.SelectState(id, 0)) return false;
  if (!rs.GetChromogenicOption()) return true;
  const ChromogenicLayerFound layer = FindChromogenicLayer(rs);
  if (layer.count > 1) {
    ShowMessage("Error: only one chromogenic layer is allowed in a glazing system");
    LogAndCollectMessage("Error: only one chromogenic layer is allowed in a glazing system.  Returning -1");
    return false;
  }
  int state = 0;
  if (layer.kind == kGlazingTypeElectrochromic) {
    ChromogenicStateList states;
    ChromogenicState switching;
    if (LoadChromogenicStates(layer.productID, states, switching) > 0) {
      const int wanted = thePreferences.ChromgenicStateIndex_OutputFile;
      std::vector<int> measured;
      for (const ChromogenicState& s : states) measured.push_back(s.Index);
      const bool calculated = CalculatesSwitchingState(rs, switching, measured.size());
      // A batch run takes the state by the rule a window's report takes it by.
      if (batch) {
        std::string refusal;
        const std::optional<int> named =
            NamedElectrochromicState(measured, calculated, wanted, "Glazing system " + std::to_string(id) + ": ", refusal);
        if (!named) {
          LogAndCollectMessage(refusal);
          return false;
        }
        state = *named;
      } else {
        state = ResolveRequestedChromogenicState(kGlazingTypeElectrochromic, measured, calculated, wanted).state;
      }
    }
  } else if (layer.kind == kGlazingTypeThermochromic) {
    state = -1;
  }
  if (state == 0) return true;
  CGlzSysRS row;
  if (!row.SelectState(id, state) || !row.IsUpToDate()) {
    // The state's row is calculated with every other state of the system, from its base row.
    if (rs.Calc(false, false, nullptr) < 0) return false;
  }
  if (!rs.SelectState(id, state) || !rs.IsUpToDate()) {
    LogAndCollectMessage("Glazing system " + std::to_string(id) + ": its chromogenic state " + std::to_string(state) +
                         " (the state the ChromgenicStateIndex_OutputFile setting names) has no calculated results.");
    return false;
  }
  return true;
}

// The reports of a window's states (see ReportedStates) into the open output; the worst result.
int MakeWindowStateReports(CF5Set& window, int code, bool wrap, bool batch) {
  const std::int32_t id = window.GetID();
  const ReportedStateList list = ReportedStates(window, batch);
  if (list.states.empty()) {
    LogAndCollectMessage(!list.refusal.empty()
                             ? list.refusal
                             : "Window " + std::to_string(id) +
                                   ": no chromogenic state of it has calculated results (in a batch run, the state the "
                                   "ChromgenicStateIndex_OutputFile setting names); no report was written.");
    return -1;
  }
  if (!list.chromogenic) return MakeWindowReport(window, code, wrap);
  // An IDF file names a glazing system's objects after its ID alone: it holds one state of it,
  // and a second state would be left out under the first one's names.
  if (isEnergyPlusIDFReport(code) && list.states.size() > 1) {
    LogAndCollectMessage("Window " + std::to_string(id) + ": an IDF file holds one chromogenic state of a window, and its "
                         "states " + StateListText(list.states) +
                         " cannot be written into one; no IDF file was written. Export one state from the command "
                         "line with -ChromogenicStateIndex.");
    return -1;
  }
  int result = 0;
  for (int state : list.states) {
    CF5Set row;
    if (!OpenWhere(row, "ID=" + std::to_string(id) + " AND ChromicsIndex=" + std::to_string(state)) ||
        !row.FindIndex(id, state, false) || !row.IsUpToDate()) {
      LogAndCollectMessage("Window " + std::to_string(id) + ", state " + std::to_string(state) +
                           ": the state has no calculated results; no report was written for it.");
      result = -1;
      continue;
    }
    if (MakeWindowReport(row, code, wrap) < 0) result = -1;
  }
  return result;
}

// A report or export reads what is stored and writes none of it: the calculations it runs for
// itself (an out-of-date record, the BSDF export's run on the standard basis and the matrix path)
// land in a transaction of their own that is undone when the record's report is done, so that
// the results, the status and the child rows of the glazing systems and windows stay as found.
class StoredResultsKept {
 public:
  StoredResultsKept() : db_(GetMainDatabase()), limit_(&db_) {
    if (!db_.IsOpen()) return;
    depth_ = db_.TransactionDepth();
    db_.BeginTrans();
  }
  ~StoredResultsKept() {
    if (depth_ < 0) return;
    try {
      while (db_.IsOpen() && db_.TransactionDepth() > depth_) db_.Rollback();
    } catch (const std::exception& e) {
      LogAndCollectMessage(std::string("The calculation made for a report could not be undone: ") + e.what());
    }
  }
  StoredResultsKept(const StoredResultsKept&) = delete;
  StoredResultsKept& operator=(const StoredResultsKept&) = delete;

 private:
  fenrik::dao::DaoDatabase& db_;
  fenrik::dao::LockLimitForRun limit_;  // what the report's calculations write, however much
  int depth_ = -1;
  // Nor does it write the files a calculation writes beside its results.
  CCalcOutputFilesWithheld files_;
};

// A report of a read-only library calculates what it needs as it does on any other: on a copy
// of the library in memory, for as long as the report runs, since it keeps none of it.
class ReadOnlyLibraryCopied {
 public:
  ReadOnlyLibraryCopied() : db_(GetMainDatabase()) {
    if (db_.IsOpen() && !db_.CanUpdate()) copied_ = db_.BeginScratchCopy();
  }
  ~ReadOnlyLibraryCopied() {
    if (copied_) db_.EndScratchCopy();
  }
  ReadOnlyLibraryCopied(const ReadOnlyLibraryCopied&) = delete;
  ReadOnlyLibraryCopied& operator=(const ReadOnlyLibraryCopied&) = delete;

 private:
  fenrik::dao::DaoDatabase& db_;
  bool copied_ = false;
};

int ReportRecordsOf(bool windows, int code, const std::vector<std::int32_t>& ids, const std::string& output, bool rtf,
                    bool wrap, bool batch, const ReportProgress& progress = {}, bool preview = false) {
  const ReadOnlyLibraryCopied copied;
  const bool idf = isEnergyPlusIDFReport(code);
  // Only the detailed report has an RTF form.
  if (code != kReportDetailed) rtf = false;
  // A report never writes over a library: each file it would write is checked before anything is.
  std::vector<std::string> files = {output};
  if (idf) {
    const std::string base = IdfBasePath(output, code);
    files = isComplexFenistrationReport(code) ? std::vector<std::string>{base + "_Bsdf.idf"}
                                              : std::vector<std::string>{base + "_Spec.idf", base + "_Avg.idf"};
  }
  for (const std::string& file : files) {
    if (const std::string library = FileNoOutputReplaces(file); !library.empty()) {
      LogAndCollectMessage("The report file \"" + file + "\" is " + library +
                           ", which a report never writes over; no report was written.");
      return -1;
    }
    // Nor anything but a regular file: a device, a pipe (which would keep the run waiting), a
    // folder or a link to one of them.
    if (const std::string problem = OutputFileProblem(file); !problem.empty()) {
      LogAndCollectMessage("The report file " + problem + " A report is written only as a regular file; no report was "
                           "written.");
      return -1;
    }
  }
  int reported = 0;
  bool failed = false;
  bool opened = false;
  try {
    CF5Set window;
    CGlzSysRS glzSys;
    for (std::size_t k = 0; k < ids.size(); ++k) {
      const std::int32_t id = ids[k];
      if (progress && !progress(id, k, ids.size())) {
        LogAndCollectMessage("The report was cancelled; " + std::to_string(reported) + " of " +
                             std::to_string(ids.size()) + " records were written.");
        // An IDF export cut short is not whole: it leaves no file.
        if (idf && opened) MarkIdfRecordFailed();
        break;
      }
      if (!windows && batch) LogAndCollectMessage("Starting command line glzReport calc for id: " + std::to_string(id));
      if (!opened) {
        if (idf ? OpenIDFFiles(IdfBasePath(output, code), isComplexFenistrationReport(code))
                : !OpenReportFile(output, rtf, 1)) {
          if (idf) CloseIDFFiles();
          LogAndCollectMessage(idf ? "Failed to create IDF file (" + IdfWriteFailureText() + ")"
                                   : "The report file \"" + output + "\" cannot be written; no report was made.");
          failed = true;
          break;
        }
        opened = true;
      }
      const StoredResultsKept kept;
      const bool positioned =
          windows ? OpenWhere(window, "ID=" + std::to_string(id) + " AND ChromicsIndex=0") && window.FindIndex(id, 0, false)
                  : glzSys.SelectState(id, 0);
      if (!positioned) continue;
      if (!windows && !SelectReportedGlzSysState(glzSys, id, batch)) {
        LogAndCollectMessage("Glazing system " + std::to_string(id) + ": no report was written.");
        failed = true;
        continue;
      }
      const int messagesBefore = GetCollectedMessagesLength();
      const int result =
          windows ? MakeWindowStateReports(window, code, wrap, batch) : MakeGlzSysReport(glzSys, code, wrap);
      if (result < 0) {
        // An IDF export is whole or none: one refused record leaves no file.
        if (idf) MarkIdfRecordFailed();
        // The reason, when the report gave one, stands just before.
        const bool reasonGiven = GetCollectedMessagesLength() > messagesBefore;
        LogAndCollectMessage(std::string(windows ? "Window" : "Glazing system") + " " + std::to_string(id) +
                             (reasonGiven ? ": no report was written."
                                          : ": no report was written (its calculation failed or its results are not "
                                            "current)."));
        failed = true;
      } else {
        ++reported;
      }
    }
  } catch (const std::exception& e) {
    LogAndCollectMessage(std::string("Database error while writing reports: ") + e.what());
    failed = true;
  }
  if (opened && idf) {
    if (failed) MarkIdfRecordFailed();
    if (!CloseIDFFiles()) {
      LogAndCollectMessage(IdfNotWrittenText("a record"));
      failed = true;
    }
  } else if (opened) {
    // A report with a refused record is not whole: it replaces no earlier file, as an IDF export.
    // A preview shows what was reported.
    if (failed && (!preview || reported == 0)) {
      DiscardReportFile();
      if (reported > 0)
        LogAndCollectMessage("The report file \"" + output + "\" was not written, since a record of it was refused (" +
                             std::to_string(reported) + " of " + std::to_string(ids.size()) +
                             " records were reported); an earlier file of the name is left as it was.");
    }
    CloseReportFile(rtf, true);
    if (TheReportFile().writeFailed) {
      LogAndCollectMessage("The report file \"" + output + "\" could not be written completely.");
      failed = true;
    }
  }
  return failed ? -1 : reported;
}

}  // namespace

int ReportRecords(bool windows, int code, const std::vector<std::int32_t>& ids, const std::string& output, bool rtf,
                  bool wrap, const ReportProgress& progress, bool preview) {
  return ReportRecordsOf(windows, code, ids, output, rtf, wrap, false, progress, preview);
}

int RunReportRange(bool windows, int code, std::int32_t first, std::int32_t last, const std::string& output, bool rtf,
                   bool wrap) {
  std::vector<std::int32_t> ids;
  try {
    std::unique_ptr<CF5ListDaoRecordset> rs;
    if (windows)
      rs = std::make_unique<CF5Set>();
    else
      rs = std::make_unique<CGlzSysRS>();
    rs->Open();
    // Existing rows in ID order: a wide range is not walked ID by ID.
    const std::string criteria = "ID >= " + std::to_string(first) + " AND ChromicsIndex=0";
    for (bool found = rs->FindFirst(criteria); found; found = rs->FindNext(criteria)) {
      if (rs->GetID() > last) break;
      ids.push_back(rs->GetID());
    }
    rs->Close();
  } catch (const std::exception& e) {
    LogAndCollectMessage(std::string("Database error while writing reports: ") + e.what());
    return -1;
  }
  return ReportRecordsOf(windows, code, ids, output, rtf, wrap, true);
}

std::string IdfBasePath(const std::string& output, int code) {
  // Only the file name's own ending is cut: a folder whose name holds ".idf" (exports.idf.d/)
  // stays as it is.
  const std::size_t slash = output.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string name = Upper(output.substr(nameStart));
  const auto endsWith = [&](const std::string& ending) {
    return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
  };
  for (const std::string ending : {std::string("_BSDF.IDF"), std::string(".IDF")}) {
    if (ending == "_BSDF.IDF" && !isComplexFenistrationReport(code)) continue;
    if (endsWith(ending)) return output.substr(0, output.size() - ending.size());
  }
  return output;
}
