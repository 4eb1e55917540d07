/*
 * Calculates the solar, visible, ultraviolet and colour values of a glazing system at one angle
 * from the spectra of its layers. RunOpticalCalcs chooses between a registered matrix calculation
 * and the specular path, which fills in spectra for layers that have none, combines the layers
 * into system spectra and averages those with standard weightings into the system's record. The
 * steps share the model's spectral block, with arrays counted from 1, and a context that holds the
 * two components, the standards file and the layer absorptances. A failed step throws
 * OpticsCalculationStop, which RunOpticalCalcs turns into a result code. The averages of whole
 * matrices at the end use the same weightings.
 */
#include "glzsys/optics/OpticalCalcs.h"

#include "base/CalcStateSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <type_traits>

#include "base/IniFile.h"
#include "base/MessageRoutines.h"
#include "base/ParallelFor.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "glzsys/optics/AngularLayerData.h"
#include "glzsys/optics/FresnelLayer.h"
#include "glzsys/optics/OpticsModel.h"
#include "platform/orvanta/Orvanta.h"
#include "platform/orvanta/StandardsFile.h"
#include "platform/quillon/Quillon.h"

namespace fs = std::filesystem;

// The caller's flag alone is not enough: without a progress window the text is dropped.
void Progress(bool shown, const char* text) {
  if (shown && theProgressDlg) theProgressDlg->SetLine1(text);
}

namespace {

const StringTableRegistrar kOpticsTexts = {
    {123, "Spectral data error for Glazing System "},
    {124, "Spectral data error for Glass ID "},
    {226, "Can't find the PRISMO standard file:"},
    {32813, "Trouble loading PRISMO5 dll."},
};

// Rows of the absorptance table in each context. Layer i, counted from 0, has row i, so a system's
// layer count must stay within this number.
constexpr int kContextLayers = 100;
const std::string kColourX = "COLOR_TRISTIMX";
const std::string kColourY = "COLOR_TRISTIMY";
const std::string kColourZ = "COLOR_TRISTIMZ";

// Null until SetBsdfPathOpticalCalcs is called; a system that needs the matrix path then fails
// with a message.
BsdfPathOpticalCalcsFunction theBsdfPathOpticalCalcs = nullptr;

// The block of the current system. The exception ends the angle, so callers use the reference
// without a check.
SpectralArrays& Block() {
  SpectralArrays* block = CurrentOpticsBlock();
  if (!block) {
    ShowMessage("The optical calculation has no spectral data block for this glazing system.");
    throw OpticsCalculationStop("no spectral block");
  }
  return *block;
}

// The record that receives the results, under the same rule as Block: a missing one is reported
// and ends the angle.
F4GlzSysRecord& System() {
  F4GlzSysRecord* system = TheOpticsModel().System;
  if (!system) {
    ShowMessage("The optical calculation has no glazing system to calculate.");
    throw OpticsCalculationStop("no glazing system");
  }
  return *system;
}


// The result spectrum of the multi-pane step as a span (its leading points).
std::span<const double> ResultPoints(const double* oneBased) {
  const SpectralArrays& block = Block();
  // The arrays keep their first point at index 1, so 3 result wavelengths give a span over
  // elements 1 to 3. The clamp keeps a bad count from the component within the arrays.
  const int count = std::clamp<int>(block.NumWavelengthsOut, 0, kF4MaxWavelengths);
  return {oneBased + 1, static_cast<std::size_t>(count)};
}

// "Spectral data error for ..." with the glass ID of a one-layer system, else the system's ID.
void ReportSpectralError(const std::string& componentText) {
  // A system of one layer is named by its glass, since the fault must then lie in that glass's
  // data.
  const F4GlzSysRecord& system = System();
  const OpticsModel& model = TheOpticsModel();
  std::string head;
  if (OpticsLayerCount() == 1 && model.Layers)
    head = LoadResString(124) + " " + std::to_string(model.Layers[0].ID);
  else
    head = LoadResString(123) + " " + std::to_string(system.ID);
  ShowMessageDetail(head + "\n" + componentText, " PRISMO5 DLL error");
}

// The component exists only while an angle is calculated; a call outside that time ends in the
// exception.
orvanta::Orvanta& Averaging() {
  orvanta::Orvanta* component = TheOpticsContext().orvanta;
  if (!component) throw OpticsCalculationStop("no spectral-averaging component");
  return *component;
}

// -1 marks a value as not available, as it does for the averages that fail.
void SetColourUnavailable(F4GlzSysRecord& system) {
  system.Color.fill(-1.0f);
  system.Cielab.fill(-1.0f);
  system.Wldom1 = system.Wldom2 = system.Purity1 = system.Purity2 = -1.0f;
}

// Shows the text when the caller insists or when the preference ShowAllOpticsErrors is set;
// otherwise the error shows only in the -1 of the outputs.
void ColourError(const std::string& text, const char* suffix, bool always) {
  if (always || thePreferences.ShowAllOpticsErrors != 0) ShowMessageDetail(TrimComponentError(text), suffix);
}

// The specular path of one angle, with both components created.
void SpecularAngle(bool normalIncidence, bool progress) {
  F4GlzSysRecord& system = System();
  SpectralArrays& block = Block();
  const OpticsModel& model = TheOpticsModel();
  const int layers = OpticsLayerCount();
  bool singleBand = false;
  // Must come before the multi-pane step, which reads the spectra filled in here, and before the
  // averages, which need the standards file it puts in the context.
  const bool bandSpectraUsed = PrepareAngleLayers(layers, singleBand);

  Progress(progress, "Solar Band");
  CalcMultiPaneSpectra();

  AverageSystemSolar(system, block, layers, singleBand, progress);

  Progress(progress, "Visible Band");
  // The 2 is the point that holds the visible value when the system has a single band;
  // FillBandSpectrum puts it there.
  AverageSystemVisible(system, block, singleBand, 2, progress);

  bool tristimulusOk = false;
  if (bandSpectraUsed) {
    // One layer with a filled-in spectrum is enough for this branch. Its few points repeat band
    // averages and say nothing about the shape of the spectrum, so ultraviolet, damage and colour
    // values are marked as not available, and the emissivities come from the outermost layer
    // records.
    system.Emishout = model.Layers ? model.Layers[0].EmisF : 0.0f;
    system.Emishin = model.Layers ? model.Layers[layers - 1].EmisB : 0.0f;
    system.Tuv = system.Tdw_ISO = system.Tdw_K = -1.0f;
    system.TristimX = system.TristimY = system.TristimZ = -1.0f;
  } else {
    // Each of the three is tried even if an earlier one fails, because the results are combined
    // only afterwards. These averages do not stop the angle on an error.
    const bool x = WeightedSpectralAverage("Color_TristimX", block.TOut, system.TristimX, false);
    const bool y = WeightedSpectralAverage("Color_TristimY", block.TOut, system.TristimY, false);
    const bool z = WeightedSpectralAverage("Color_TristimZ", block.TOut, system.TristimZ, false);
    tristimulusOk = x && y && z;
    system.Emishout = static_cast<float>(block.EmisFront[1]);
    // The block counts layers from 1, so the last layer is at index layers, while the layer
    // records above have it at layers - 1.
    system.Emishin = static_cast<float>(block.EmisBack[layers]);
    WeightedSpectralAverage("TUV", block.TOut, system.Tuv, false);
    WeightedSpectralAverage("TDW", block.TOut, system.Tdw_ISO, false);
    WeightedSpectralAverage("TKR", block.TOut, system.Tdw_K, false);
  }

  // Set first at each angle, so that an angle without a colour calculation does not show the
  // colour of the one before.
  SetColourUnavailable(system);
  if (normalIncidence && !bandSpectraUsed && tristimulusOk) {
    CalcSystemColour(system, block);
  }
}

// One angle: the components exist only for its duration.
int CalculateAngle(bool normalIncidence, const BsdfDirectionResults& out, bool progress) {
  // Decided before the components are created: the matrix function gets neither of them from here.
  if (IsBsdfPath()) {
    if (theBsdfPathOpticalCalcs) return theBsdfPathOpticalCalcs(normalIncidence, out, progress);
    const F4GlzSysRecord& system = System();
    ShowMessage("Glazing System " + std::to_string(system.ID) +
                " needs the matrix (BSDF) optical calculation, because it holds a shading or diffusing layer or "
                "the matrix method is chosen for specular systems. That calculation is not available in this "
                "version; the glazing system was not calculated.");
    return kOpticsCalculationFailed;
  }

  OpticsContext& context = TheOpticsContext();
  std::unique_ptr<orvanta::Orvanta> averaging = orvanta::CreateOrvanta();
  // The second component is not created when the first is missing, as both are needed.
  std::unique_ptr<quillon::Quillon> multiPane = averaging ? quillon::CreateQuillon() : nullptr;
  if (!averaging || !multiPane) {
    ShowMessageId(32813);
    return kOpticsComponentsUnavailable;
  }
  // Declared after the two owners and so destroyed before them: the context drops its pointers
  // while the components still exist, also when an exception leaves this function.
  struct Release {
    OpticsContext& context;
    ~Release() {
      context.quillon = nullptr;
      context.orvanta = nullptr;
    }
  } release{context};
  context.orvanta = averaging.get();
  context.quillon = multiPane.get();
  SpecularAngle(normalIncidence, progress);
  return kOpticsSucceeded;
}

}  // namespace

bool PrepareAngleLayers(int layers, bool& singleBand) {
  // Returns true when at least one layer got a band spectrum instead of measured data. The caller
  // then has to treat the system's spectrum as a coarse one.
  OpticsContext& context = TheOpticsContext();
  GetStandardsFile(context.standardsFolder, context.standardsFileName);

  // Comes before the fill, because FillBandSpectrum chooses between two points and six by the
  // block's SingleBand.
  singleBand = UpdateSingleBandFlag();
  context.layerCount = layers;
  bool bandSpectraUsed = false;
  for (int i = 0; i < layers; ++i) {
    if (LayerHasSpectralData(i)) continue;
    FillBandSpectrum(i);
    bandSpectraUsed = true;
  }
  return bandSpectraUsed;
}

void AverageSystemSolar(F4GlzSysRecord& system, const SpectralArrays& block, int layers, bool singleBand,
                        bool progress) {
  // In a single-band system point 1 is the solar value itself, so nothing is averaged. Otherwise
  // each value is an average with the Solar weighting, and an error in one of them ends the angle.
  const OpticsContext& context = TheOpticsContext();
  system.Tbsol = -1.0f;  // the matrix path puts its own after this
  if (singleBand) {
    system.Tsol = static_cast<float>(block.TOut[1]);
    system.Routsol = static_cast<float>(block.RfOut[1]);
    system.Rinsol = static_cast<float>(block.RbOut[1]);
    for (int i = 0; i < layers; ++i)
      SetLayerSolarAbsorptance(system, i, static_cast<float>(context.absorptance[static_cast<std::size_t>(i)][1]));
  } else {
    Progress(progress, "Solar Spectral Average");
    WeightedSpectralAverage("Solar", block.TOut, system.Tsol, true);
    WeightedSpectralAverage("Solar", block.RfOut, system.Routsol, true);
    WeightedSpectralAverage("Solar", block.RbOut, system.Rinsol, true);
    for (int i = 0; i < layers; ++i) {
      float absorptance = -1.0f;
      // The context's row for layer i has its first point at index 1, like the block's arrays,
      // which is what the averaging expects.
      WeightedSpectralAverage("Solar", context.absorptance[static_cast<std::size_t>(i)].data(), absorptance, true);
      SetLayerSolarAbsorptance(system, i, absorptance);
    }
  }
}

void AverageSystemVisible(F4GlzSysRecord& system, const SpectralArrays& block, bool singleBand, int visibleBand,
                          bool progress) {
  // visibleBand is the point read for a single-band system; it has no effect on the spectral
  // averages in the other branch.
  system.Tbvis = -1.0f;  // the matrix path puts its own after this
  if (singleBand) {
    system.Tvis = static_cast<float>(block.TOut[visibleBand]);
    system.Routvis = static_cast<float>(block.RfOut[visibleBand]);
    system.Rinvis = static_cast<float>(block.RbOut[visibleBand]);
  } else {
    Progress(progress, "Visible Spectral Average");
    WeightedSpectralAverage("Photopic", block.TOut, system.Tvis, true);
    WeightedSpectralAverage("Photopic", block.RfOut, system.Routvis, true);
    WeightedSpectralAverage("Photopic", block.RbOut, system.Rinvis, true);
  }
}

void CalcSystemColour(F4GlzSysRecord& system, const SpectralArrays& block) {
    // Cielab: transmitted L*, a*, b*, then front-reflected L*, a*, b*.
    CalcCieTristimulus(block.TOut, system.Color[0], system.Color[1], system.Color[2], system.Color[3],
                       system.Color[4], system.Color[5]);
    // The result codes are not needed here: a calculation that fails puts -1 into its own outputs,
    // and the next ones still run.
    CalcCieLab(block.TOut, system.Cielab[0], system.Cielab[1], system.Cielab[2]);
    CalcDominantWavelength(block.TOut, system.Wldom1, system.Purity1);
    CalcCieLab(block.RfOut, system.Cielab[3], system.Cielab[4], system.Cielab[5]);
    CalcDominantWavelength(block.RfOut, system.Wldom2, system.Purity2);
}

// The rows come from calloc and no constructor is run on them, which is valid only while the row
// type needs none.
static_assert(std::is_trivially_default_constructible_v<ZeroedSpectralRows::Row>);

// calloc gives memory that is already zero. It may return null for 0 rows, so null counts as a
// failure only when rows were asked for.
ZeroedSpectralRows::ZeroedSpectralRows(std::size_t rows) : rows_(static_cast<Row*>(std::calloc(rows, sizeof(Row)))), count_(rows) {
  if (rows > 0 && !rows_) throw std::bad_alloc();
}

// Memory from calloc has to go back through free; the default deleter would use delete.
void ZeroedSpectralRows::Release::operator()(Row* rows) const noexcept { std::free(rows); }

namespace {
// A calculation's context, with room for the absorptances of every layer (see CalcStateSet).
struct SizedOpticsContext {
  SizedOpticsContext() : context{} { context.absorptance = ZeroedSpectralRows(kContextLayers); }
  OpticsContext context;
};
}  // namespace

OpticsContext& TheOpticsContext() { return CurrentCalcState<SizedOpticsContext>().context; }

// One scattering layer puts the whole system on the matrix path, and the preference does so for
// purely specular systems too.
bool IsBsdfPath() { return TheOpticsModel().HasScatteringLayers || thePreferences.SpecularMatrixOpticalCalc; }

// Returns the function that was set before, so that a caller can put it back. Null switches the
// matrix path off.
BsdfPathOpticalCalcsFunction SetBsdfPathOpticalCalcs(BsdfPathOpticalCalcsFunction function) {
  const BsdfPathOpticalCalcsFunction previous = theBsdfPathOpticalCalcs;
  theBsdfPathOpticalCalcs = function;
  return previous;
}

int RunOpticalCalcs(int normalIncidence, int* basisDirections, int* bsdfLayers, float* layerFrontAbsorptance,
                    float* layerBackAbsorptance, float* solarTf, float* solarTb, float* solarRf, float* solarRb,
                    float* visibleTf, float* visibleTb, float* visibleRf, float* visibleRb, float* uv, float* tdwIso,
                    float* tdwKrochmann, int showProgress, float* directionTheta, float* directionPhi,
                    int* anglePatches) {
  TheOpticsContext();
  const bool progress = showProgress != 0;
  Progress(progress, "Optical Calculations");
  // Only the matrix path is given these pointers to fill; the specular path leaves the arrays
  // alone and puts its results into the glazing system's record.
  const BsdfDirectionResults out{basisDirections,
                                 bsdfLayers,
                                 layerFrontAbsorptance,
                                 layerBackAbsorptance,
                                 {solarTf, solarTb, solarRf, solarRb},
                                 {visibleTf, visibleTb, visibleRf, visibleRb},
                                 uv,
                                 tdwIso,
                                 tdwKrochmann,
                                 directionTheta,
                                 directionPhi,
                                 anglePatches};
  int result = kOpticsCalculationFailed;
  try {
    result = CalculateAngle(normalIncidence != 0, out, progress);
  } catch (const OpticsCalculationStop&) {
    // Reported where it happened; the engine stops this glazing system.
    result = kOpticsCalculationFailed;
  } catch (const std::exception& e) {
    ShowMessage(std::string("The optical calculation failed: ") + e.what());
    result = kOpticsCalculationFailed;
  }
  // Reached after a success and after a caught failure alike, so the window does not stay open
  // behind an error.
  if (progress && theProgressDlg) theProgressDlg->Hide();
  return result;
}

// Turns a layer's solar and visible band values into a small spectrum, so that the multi-pane step
// can treat it like a measured one. An index outside the block's layers is ignored.
void FillBandSpectrum(int layerIndex) {
  SpectralArrays& block = Block();
  if (layerIndex < 0 || layerIndex >= kF4MaxLayers) return;
  const int l = layerIndex + 1;
  const double solar[3] = {block.SolarT[l], block.SolarRf[l], block.SolarRb[l]};
  const double visible[3] = {block.VisibleT[l], block.VisibleRf[l], block.VisibleRb[l]};
  double* arrays[3] = {block.T[l], block.Rf[l], block.Rb[l]};
  // Two points stand for two bands: point 1 carries the solar values and point 2 the visible ones.
  // AverageSystemSolar and AverageSystemVisible read them back by these positions.
  if (block.SingleBand) {
    block.NumWavelengths[l] = 2;
    block.Wavelength[l][1] = 0.4;
    block.Wavelength[l][2] = 0.5;
    for (int q = 0; q < 3; ++q) {
      arrays[q][1] = solar[q];
      arrays[q][2] = visible[q];
    }
    return;
  }
  // The visible share v of the solar average. With v = 0.5, a solar transmittance of 0.6 and a
  // visible one of 0.8, the rest of the spectrum must transmit (0.6 - 0.5 * 0.8) / 0.5 = 0.4.
  const double v = thePreferences.SpectralWeightVisible;
  // Pairs 0.01 micrometres apart make the steps at the edges of the visible band. Only the first
  // point moves below: a measured neighbour that starts at 0.30 lowers it to 0.30, one that starts
  // at 0.35 leaves it at 0.32.
  double kWavelengths[6] = {0.32, 0.37, 0.38, 0.78, 0.79, 2.5};
  // The value outside the visible band stands for every solar wavelength the layer has no data
  // for: the band spectrum starts no later than the first wavelength of the measured spectra
  // beside it. Starting later would cut their first points off the system's grid (the scalar
  // path keeps only the wavelengths every layer covers) or leave this layer without a value there
  // (the matrix path, which takes every layer's wavelengths, counts it as opaque and black).
  for (int i = 0; i < OpticsLayerCount() && i < kF4MaxLayers; ++i) {
    const int other = i + 1;
    if (other == l || !LayerHasSpectralData(i) || block.NumWavelengths[other] < 1) continue;
    const double first = block.Wavelength[other][1];
    if (first > 0.0 && first < kWavelengths[0]) kWavelengths[0] = first;
  }
  // Marks 0.38 and 0.78, so the visible value holds between them and the outside value holds on
  // both sides.
  static constexpr bool kVisiblePoint[6] = {false, false, true, true, false, false};
  double outside[3] = {};
  for (int q = 0; q < 3; ++q)
    // The share outside the visible band; with no such share the solar value stands for it.
    outside[q] = v < 1 ? ClampFraction((solar[q] - v * visible[q]) / (1 - v)) : solar[q];
  // The solar values are the visible share and the share outside it together: values that leave
  // the share outside the visible band transmitting and reflecting more than falls on it describe
  // no glass, and each optical path would make another layer of them.
  for (int side = 1; side <= 2; ++side) {
    // Element 0 is the transmittance, 1 the front and 2 the back reflectance, so each side is
    // checked with the same transmittance. With v = 0.5, solar T 0.5 and R 0.3 and visible T 0.3
    // and R 0.1 give 0.7 + 0.5 = 1.2, and the calculation stops. The small tolerance allows for
    // rounding.
    const double sum = outside[0] + outside[side];
    if (sum > 1.0 + 1e-6) {
      char text[400];
      std::snprintf(text, sizeof text,
                    "Layer %d is a glass without spectral data, and its solar values (T %.4f, R %.4f on the %s side) "
                    "with its visible values (T %.4f, R %.4f) leave T + R = %.4f outside the visible band, above 1: "
                    "no glass has such values. Correct its Tsol, Rsol, Tvis or Rvis.",
                    l, solar[0], solar[side],
                    side == 1 ? "front" : "back", visible[0], visible[side], sum);
      ShowMessage(text);
      throw OpticsCalculationStop("impossible band values");
    }
  }
  // Written only after the check, so refused values leave the layer's arrays as they were.
  block.NumWavelengths[l] = 6;
  for (int q = 0; q < 3; ++q) {
    for (int p = 0; p < 6; ++p) {
      block.Wavelength[l][p + 1] = kWavelengths[p];
      arrays[q][p + 1] = kVisiblePoint[p] ? visible[q] : outside[q];
    }
  }
}

void GetStandardsFile(std::string& folder, std::string& fileName) {
  CRunningProgram& program = RunningProgram();
  // A path set in the program comes first; the default is used only while that is empty.
  fs::path path = program.m_strP5StandardsPath.empty() ? orvanta::DefaultStandardsPath()
                                                       : fs::path(program.m_strP5StandardsPath);
  if (!orvanta::StandardsFileExists(path)) {
    ShowMessage(LoadResString(226) + " " + path.string());
    FileDialogOptions options;
    options.defaultExtension = ".std";
    options.initialName = path.filename().string();
    options.initialFolder = path.parent_path().string();
    options.filter = "Standards files (*.std)|*.std||";
    const std::optional<std::string> chosen = GetUserInterface().ChooseOpenFile(options);
    // The averages cannot be made without the file, so closing the dialog without a choice ends
    // the calculation.
    if (!chosen) throw OpticsCalculationStop("no standards file");
    path = *chosen;
    // Kept in the program and in its settings, so that the next angle finds the file and does not
    // ask again.
    program.m_strP5StandardsPath = path.string();
    program.m_IniFile.SetString(kSettingsSection, "P5StandardsPath", program.m_strP5StandardsPath);
  }
  folder = path.parent_path().string();
  // The folder is passed on with its separator at the end, so a file "std/a.std" gives "std/" and
  // "a.std". An empty folder stays empty, since a lone separator would mean the root.
  if (!folder.empty() && folder.back() != fs::path::preferred_separator) folder += fs::path::preferred_separator;
  fileName = path.filename().string();
}

std::string TrimComponentError(const std::string& text) {
  // Cuts the component's closing remark: "bad data - exiting now" becomes "bad data ". A text that
  // begins with the marker is kept whole, because the message would otherwise be empty.
  const std::size_t at = text.find("- exiting");
  return at != std::string::npos && at > 0 ? text.substr(0, at) : text;
}

// Combines the layers' spectra into the system's transmittance, reflectances and layer
// absorptances. The result count stored here sets how many points the later averages read, so this
// step must come before them.
void CalcMultiPaneSpectra() {
  OpticsContext& context = TheOpticsContext();
  SpectralArrays& block = Block();
  if (!context.quillon) throw OpticsCalculationStop("no multi-pane component");
  const int layers = OpticsLayerCount();
  std::int16_t count = 0;
  std::int32_t errorFlag = 0;
  std::string errorText;
  context.quillon->MultiPaneSpectra(static_cast<std::int16_t>(layers), block.NumWavelengths, block.Wavelength, block.T,
                                    block.Rf, block.Rb, quillon::kSpecularMethod, count, block.WavelengthOut,
                                    block.TOut, block.RfOut, block.RbOut, block.AbsorptanceOut, errorFlag,
                                    errorText);
  block.NumWavelengthsOut = count;
  // Limits the copy to what the arrays hold, whatever count the component returned.
  const int points = std::clamp<int>(count, 0, kF4MaxWavelengths);
  // The block's layers count from 1 and the context's rows from 0, while points start at 1 in
  // both. Layer 1, point 1 therefore goes to row 0, element 1.
  for (int i = 1; i <= layers; ++i)
    std::copy(block.AbsorptanceOut[i] + 1, block.AbsorptanceOut[i] + 1 + points,
              context.absorptance[static_cast<std::size_t>(i - 1)].begin() + 1);
  if (errorFlag != 0) {
    ReportSpectralError(TrimComponentError(errorText));
    // A system spectrum with an error cannot be averaged, so no caller can choose to go on here.
    throw OpticsCalculationStop("multi-pane spectra");
  }
}

// Leaves an averaging error in the outcome without showing it; TakeWeightedSpectralAverage reports
// it. A missing block or component still throws.
SpectralAverageOutcome ComputeWeightedSpectralAverage(const char* weighting, const double* values) {
  const OpticsContext& context = TheOpticsContext();
  const SpectralArrays& block = Block();
  SpectralAverageOutcome outcome;
  Averaging().WeightedAverage(context.standardsFolder, context.standardsFileName, weighting,
                              ResultPoints(block.WavelengthOut), ResultPoints(values), outcome.average,
                              outcome.errorFlag, outcome.errorText);
  return outcome;
}

bool TakeWeightedSpectralAverage(const SpectralAverageOutcome& outcome, const char* weighting, float& result,
                                 bool stopOnError) {
  if (outcome.errorFlag == 0) {
    result = static_cast<float>(outcome.average);
    return true;
  }
  ReportSpectralError(TrimComponentError(outcome.errorText));
  // Set before the exception, so the output reads as not available even when the angle ends here.
  result = -1.0f;
  if (stopOnError) throw OpticsCalculationStop(std::string("averaging with ") + weighting);
  return false;
}

// Computes and takes the average in one step. With stopOnError the caller need not look at the
// result, because a failure does not return.
bool WeightedSpectralAverage(const char* weighting, const double* values, float& result, bool stopOnError) {
  return TakeWeightedSpectralAverage(ComputeWeightedSpectralAverage(weighting, values), weighting, result,
                                     stopOnError);
}

bool AverageFloatSpectrum(const char* weighting, const float* values, float& result, bool stopOnError) {
  // The averaging takes doubles, so the singles are widened into a copy with the same layout from
  // index 1.
  std::vector<double> copy(kF4MaxWavelengths + 1, 0.0);
  const int count = std::clamp<int>(Block().NumWavelengthsOut, 0, kF4MaxWavelengths);
  std::copy(values + 1, values + 1 + count, copy.begin() + 1);
  return WeightedSpectralAverage(weighting, copy.data(), result, stopOnError);
}

namespace {

// One colour operation of the averaging component on the result wavelengths: on an error the
// trimmed text with its suffix (always, or only with ShowAllOpticsErrors), and every output
// -1; on success the outputs as singles.
template <typename Operation>
int ColourOperation(const double* values, const char* suffix, bool alwaysShown, std::initializer_list<float*> outputs,
                    Operation operation) {
  const OpticsContext& context = TheOpticsContext();
  const SpectralArrays& block = Block();
  // Three places serve each operation, though an output list may be shorter: the dominant
  // wavelength fills all three and only the first two are passed on.
  double results[3] = {0, 0, 0};
  std::int32_t errorFlag = 0;
  std::string errorText;
  operation(Averaging(), context.standardsFolder, context.standardsFileName, ResultPoints(block.WavelengthOut),
            ResultPoints(values), results, errorFlag, errorText);
  if (errorFlag != 0) ColourError(errorText, suffix, alwaysShown);
  std::size_t i = 0;
  // After an error the results are not read at all, so no partly calculated value gets out.
  for (float* out : outputs) *out = errorFlag != 0 ? -1.0f : static_cast<float>(results[i++]);
  return errorFlag;
}

using Span = std::span<const double>;

}  // namespace

int CalcCieTristimulus(const double* values, float& X, float& Y, float& Z, float& red, float& green, float& blue) {
  const int errorFlag = ColourOperation(
      values, " PRISMO5 DLL error in CIE calc", false, {&X, &Y, &Z},
      [](orvanta::Orvanta& c, const std::string& folder, const std::string& file, Span wl, Span v, double* r,
         std::int32_t& flag, std::string& text) {
        c.CieTristimulus(folder, file, kColourX, kColourY, kColourZ, wl, v, r[0], r[1], r[2], flag, text);
      });
  if (errorFlag != 0) {
    // Red, green and blue are derived from X, Y and Z, which hold -1 at this point, so they are
    // marked as not available too.
    red = green = blue = -1.0f;
    return errorFlag;
  }
  // The component gives whole numbers; they are stored as singles because the record keeps all its
  // colour values in one array.
  std::int16_t r = 0, g = 0, b = 0;
  Averaging().ColorToRgb(X, Y, Z, r, g, b);
  red = r;
  green = g;
  blue = b;
  return 0;
}

int CalcCieLab(const double* values, float& L, float& a, float& b) {
  // The true shows an error of this calculation whatever the preference says, unlike the other two
  // colour calculations.
  return ColourOperation(values, " PRISMO5 DLL error in CIE Lab calc", true, {&L, &a, &b},
                         [](orvanta::Orvanta& c, const std::string& folder, const std::string& file, Span wl, Span v,
                            double* r, std::int32_t& flag, std::string& text) {
                           c.CieLab(folder, file, kColourX, kColourY, kColourZ, wl, v, r[0], r[1], r[2], flag, text);
                         });
}

int CalcDominantWavelength(const double* values, float& wavelength, float& purity) {
  return ColourOperation(values, " PRISMO5 DLL error in CIE Dominant Wavelength calc", false, {&wavelength, &purity},
                         [](orvanta::Orvanta& c, const std::string& folder, const std::string& file, Span wl, Span v,
                            double* r, std::int32_t& flag, std::string& text) {
                           // The third value has no output and is dropped by ColourOperation.
                           c.DominantWavelength(folder, file, kColourX, kColourY, kColourZ, wl, v, r[0], r[1], r[2],
                                                flag, text);
                         });
}

namespace {

// The weighted average is linear in the spectrum's values: each result wavelength's share of it
// is the average of a spectrum that is 1 there and 0 elsewhere, each found on its own (on up to
// threads threads). False when the averaging refuses such a spectrum (the element-by-element
// path then reports why).
bool SpectralAverageWeights(const char* weighting, std::span<const double> wavelengths, std::size_t count,
                            std::vector<double>& weights, int threads = 1) {
  const OpticsContext& context = TheOpticsContext();
  orvanta::Orvanta& averaging = Averaging();
  // Positions past the wavelengths keep the weight 0. As an example of the use, weights 0.25, 0.5
  // and 0.25 average the values 0.2, 0.5 and 0.1 to 0.05 + 0.25 + 0.025 = 0.325, without another
  // call to the component.
  const std::size_t shares = std::min(count, wavelengths.size());
  weights.assign(count, 0.0);
  // Each thread slot has its own unit spectrum, so no two threads write to the same one.
  std::vector<std::vector<double>> units(static_cast<std::size_t>(ParallelThreads(static_cast<int>(shares), threads)),
                                         std::vector<double>(wavelengths.size(), 0.0));
  // Elements of char can be written from several threads at once; those of vector<bool> share
  // bytes and could not.
  std::vector<char> refused(shares, 0);
  ParallelFor(static_cast<int>(shares), threads, [&](int index, int slot) {
    const auto w = static_cast<std::size_t>(index);
    std::vector<double>& unit = units[static_cast<std::size_t>(slot)];
    unit[w] = 1.0;
    std::int32_t errorFlag = 0;
    std::string errorText;
    double share = 0.0;
    // With more than one thread this runs on the one component at the same time, so the component
    // must allow that.
    averaging.WeightedAverage(context.standardsFolder, context.standardsFileName, weighting, wavelengths, unit, share,
                              errorFlag, errorText);
    // Put back to 0 at once, also before a refusal is noted, because the slot's next index expects
    // a spectrum of zeros.
    unit[w] = 0.0;
    if (errorFlag != 0 || !std::isfinite(share))
      refused[w] = 1;
    else
      weights[w] = share;
  });
  return std::find(refused.begin(), refused.end(), 1) == refused.end();
}

}  // namespace

void AverageBsdfMatrices(const std::vector<const BsdfMatrixSet*>& perWavelength, const char* weighting,
                         BsdfMatrixSet& result) {
  // Without matrices the result is left as it was.
  if (perWavelength.empty() || !perWavelength.front()) return;
  // Remembered so that a window opened by someone else stays open at the end.
  const bool wasVisible = theProgressDlg && theProgressDlg->IsVisible();
  std::vector<double> values(kF4MaxWavelengths + 1, 0.0);
  const BsdfMatrixSet& first = *perWavelength.front();
  DenseMatrix BsdfMatrixSet::*const members[] = {&BsdfMatrixSet::Tf, &BsdfMatrixSet::Tb, &BsdfMatrixSet::Rf,
                                                  &BsdfMatrixSet::Rb};
  // The matrices are matched with the result wavelengths by position: element w belongs to result
  // point w + 1. Every matrix set must have the shape of the first one.
  const std::size_t count = std::min<std::size_t>(perWavelength.size(), kF4MaxWavelengths);
  // One weight per wavelength, found once, instead of one averaging call per element.
  std::vector<double> weights;
  const bool linear = SpectralAverageWeights(weighting, ResultPoints(Block().WavelengthOut), count, weights);
  std::vector<double> sums;
  for (DenseMatrix BsdfMatrixSet::*member : members) {
    const DenseMatrix& shape = first.*member;
    DenseMatrix& out = result.*member;
    // Storage that already fits is used again; all of its elements are overwritten below.
    if (out.Rows() != shape.Rows() || out.Columns() != shape.Columns() || !out.HasStorage())
      out.Resize(shape.Rows(), shape.Columns());
    const int columns = shape.Columns();
    for (int i = 0; i < shape.Rows(); ++i) {
      if (theProgressDlg) {
        theProgressDlg->SetLine2("Row: " + std::to_string(i));
        // Checked once per row. A cancelled run ends by exception, with the rows done so far
        // already in the result.
        if (theProgressDlg->IsCancelled()) {
          theProgressDlg->Hide();
          throw OpticsCalculationStop("cancelled");
        }
      }
      if (linear) {
        sums.assign(static_cast<std::size_t>(columns), 0.0);
        for (std::size_t w = 0; w < count; ++w) {
          const double weight = weights[w];
          // Goes through one row of each wavelength in turn, so the inner loop reads and adds
          // neighbouring elements.
          const double* row = (perWavelength[w]->*member)[i];
          for (int j = 0; j < columns; ++j) sums[static_cast<std::size_t>(j)] += weight * row[j];
        }
      }
      for (int j = 0; j < columns; ++j) {
        if (theProgressDlg && j % 10 == 0) theProgressDlg->SetLine3("Col: " + std::to_string(j));
        const double sum = linear ? sums[static_cast<std::size_t>(j)] : 0.0;
        // A value that is not a finite number (it makes the sum one) or a sum too large for a
        // single goes through the averaging itself, which reports it and stops.
        if (linear && std::isfinite(sum) && std::fabs(sum) < 1e30) {
          out.At(i, j) = static_cast<float>(sum);
          continue;
        }
        // The averaging expects the first wavelength at index 1. This path also serves all
        // elements when the weights could not be found, and an averaging error then stops the
        // calculation.
        for (std::size_t w = 0; w < count; ++w) values[w + 1] = (perWavelength[w]->*member).At(i, j);
        float average = 0;
        WeightedSpectralAverage(weighting, values.data(), average, true);
        out.At(i, j) = average;
      }
    }
  }
  if (theProgressDlg && !wasVisible) theProgressDlg->Hide();
}

bool BsdfMatrixAverage::Begin(const char* weighting, const std::vector<double>& wavelengths, int threads) {
  // Starts a new average that takes its matrices one wavelength at a time, so they need not all be
  // in memory together. False means that the weights cannot be used and nothing should be added.
  const std::size_t count = std::min<std::size_t>(wavelengths.size(), kF4MaxWavelengths);
  // The sums of an earlier average are dropped here; they get their size from the first matrices
  // added, or from Size.
  sums_ = BsdfMatrixSet();
  return count > 0 && SpectralAverageWeights(weighting, std::span<const double>(wavelengths.data(), count), count,
                                             weights_, threads);
}

void BsdfMatrixAverage::Add(std::size_t index, const BsdfMatrixSet& matrices) {
  // A wavelength past the weights has no share in the average and is ignored.
  if (index >= weights_.size()) return;
  const double weight = weights_[index];
  DenseMatrix BsdfMatrixSet::*const members[] = {&BsdfMatrixSet::Tf, &BsdfMatrixSet::Tb, &BsdfMatrixSet::Rf,
                                                  &BsdfMatrixSet::Rb};
  for (DenseMatrix BsdfMatrixSet::*member : members) {
    const DenseMatrix& m = matrices.*member;
    DenseMatrix& sum = sums_.*member;
    // The matrices of every wavelength must have one shape, since a different one sizes the sum
    // anew in the middle of the average.
    if (sum.Rows() != m.Rows() || sum.Columns() != m.Columns() || !sum.HasStorage()) sum.Resize(m.Rows(), m.Columns());
    const std::size_t size = static_cast<std::size_t>(m.Rows()) * static_cast<std::size_t>(m.Columns());
    const double* from = m.Data();
    double* to = sum.Data();
    // A wavelength the weighting leaves out adds nothing, unless a value is not a finite number
    // (the sum then is not one either, and Finish says so).
    if (weight == 0.0 && std::all_of(from, from + size, [](double v) { return std::isfinite(v); })) continue;
    // With weight 0 this runs only for a matrix with a value that is not finite: 0 times infinity
    // is not a number, and that stays in the sum.
    for (std::size_t k = 0; k < size; ++k) to[k] += weight * from[k];
  }
}

namespace {

// True when every value is a finite number: f - f is 0 for those and not a number for the
// others; two sums of them let the compiler vectorise the pass.
bool AllFiniteValues(const double* from, std::size_t size) {
  // Infinity minus infinity is not a number, and one such term makes its sum differ from 0. The
  // test relies on IEEE arithmetic: a build option that lets the compiler take f - f as 0 would
  // make it pass everything.
  double b0 = 0.0, b1 = 0.0;
  std::size_t k = 0;
  for (; k + 2 <= size; k += 2) {
    b0 += from[k] - from[k];
    b1 += from[k + 1] - from[k + 1];
  }
  // Takes the last element when the size is odd.
  for (; k < size; ++k) b0 += from[k] - from[k];
  return b0 == 0.0 && b1 == 0.0;
}

// The two arrays must not overlap, as __restrict promises the compiler; this holds for the
// functions below as well.
void AddWeighted(double* __restrict to, const double* __restrict from, std::size_t size, double weight) {
  for (std::size_t k = 0; k < size; ++k) to[k] += weight * from[k];
}

// AddWeighted, and true when every value is a finite number (as AllFiniteValues).
bool AddWeightedFinite(double* __restrict to, const double* __restrict from, std::size_t size, double weight) {
  // Adds and tests in one pass over the matrix. The values are added before the outcome is known,
  // so a false result does not mean that the sum is unchanged.
  double b0 = 0.0, b1 = 0.0;
  std::size_t k = 0;
  for (; k + 2 <= size; k += 2) {
    const double f0 = from[k], f1 = from[k + 1];
    to[k] += weight * f0;
    to[k + 1] += weight * f1;
    b0 += f0 - f0;
    b1 += f1 - f1;
  }
  for (; k < size; ++k) {
    to[k] += weight * from[k];
    b0 += from[k] - from[k];
  }
  return b0 == 0.0 && b1 == 0.0;
}

void AddWeightedTwice(double* __restrict first, double* __restrict second, const double* __restrict from,
                      std::size_t size, double firstWeight, double secondWeight) {
  // Reads the matrix once for both sums, which saves a second pass over a large array.
  for (std::size_t k = 0; k < size; ++k) {
    first[k] += firstWeight * from[k];
    second[k] += secondWeight * from[k];
  }
}

}  // namespace

// Gives both averages what a separate Add to each would give, with one pass over the matrices
// where possible. The two must be different objects, because their sums are written as arrays that
// do not overlap.
void BsdfMatrixAverage::AddToBoth(std::size_t index, const BsdfMatrixSet& matrices, BsdfMatrixAverage& first,
                                  BsdfMatrixAverage& second) {
  // An index that only one average knows is left to Add, which ignores it for the other.
  if (index >= first.weights_.size() || index >= second.weights_.size()) {
    first.Add(index, matrices);
    second.Add(index, matrices);
    return;
  }
  const double a = first.weights_[index], b = second.weights_[index];
  DenseMatrix BsdfMatrixSet::*const members[] = {&BsdfMatrixSet::Tf, &BsdfMatrixSet::Tb, &BsdfMatrixSet::Rf,
                                                  &BsdfMatrixSet::Rb};
  for (DenseMatrix BsdfMatrixSet::*member : members) {
    const DenseMatrix& m = matrices.*member;
    DenseMatrix& x = first.sums_.*member;
    DenseMatrix& y = second.sums_.*member;
    for (DenseMatrix* sum : {&x, &y})
      if (sum->Rows() != m.Rows() || sum->Columns() != m.Columns() || !sum->HasStorage())
        sum->Resize(m.Rows(), m.Columns());
    const std::size_t size = static_cast<std::size_t>(m.Rows()) * static_cast<std::size_t>(m.Columns());
    const double* from = m.Data();
    // As Add: a weight of 0 adds nothing unless a value is not a finite number.
    if (a != 0.0 && b != 0.0) {
      AddWeightedTwice(x.Data(), y.Data(), from, size, a, b);
      continue;
    }
    if (a != 0.0) {
      // The second average has weight 0 here, so it needs the values only if one is not finite.
      // With an infinity in the matrix the first sum becomes infinite, the second gets 0 times
      // infinity, and Finish refuses both.
      if (!AddWeightedFinite(x.Data(), from, size, a)) AddWeighted(y.Data(), from, size, b);
    } else if (b != 0.0) {
      // The same with the roles exchanged.
      if (!AddWeightedFinite(y.Data(), from, size, b)) AddWeighted(x.Data(), from, size, a);
    } else if (!AllFiniteValues(from, size)) {
      // Both weights are 0, so this changes only the elements that are not finite and spoils both
      // sums on purpose.
      AddWeighted(x.Data(), from, size, a);
      AddWeighted(y.Data(), from, size, b);
    }
  }
}

// Needed before AddPartToBoth, which takes the sums' storage as it finds it. Sums that already
// have this shape are kept with their contents.
void BsdfMatrixAverage::Size(int rows, int columns) {
  for (DenseMatrix* sum : {&sums_.Tf, &sums_.Tb, &sums_.Rf, &sums_.Rb})
    if (sum->Rows() != rows || sum->Columns() != columns || !sum->HasStorage()) sum->Resize(rows, columns);
}

void BsdfMatrixAverage::AddPartToBoth(std::size_t index, const BsdfMatrixSet& matrices, BsdfMatrixAverage& first,
                                      BsdfMatrixAverage& second, int part, int parts) {
  // A missing weight is read as 0 but is not the same as a weight of 0: only an average that has
  // the index takes on values that are not finite.
  const bool inFirst = index < first.weights_.size(), inSecond = index < second.weights_.size();
  const double a = inFirst ? first.weights_[index] : 0.0, b = inSecond ? second.weights_[index] : 0.0;
  DenseMatrix BsdfMatrixSet::*const members[] = {&BsdfMatrixSet::Tf, &BsdfMatrixSet::Tb, &BsdfMatrixSet::Rf,
                                                  &BsdfMatrixSet::Rb};
  for (DenseMatrix BsdfMatrixSet::*member : members) {
    const DenseMatrix& m = matrices.*member;
    const std::size_t size = static_cast<std::size_t>(m.Rows()) * static_cast<std::size_t>(m.Columns());
    // The parts join without gaps or overlap: 10 elements in 3 parts give 0 to 3, 3 to 6 and 6 to
    // 10, each without its end. Different parts of one wavelength can therefore be added at the
    // same time, but two wavelengths must not be added to the same part together.
    const std::size_t begin = size * static_cast<std::size_t>(part) / static_cast<std::size_t>(parts);
    const std::size_t end = size * static_cast<std::size_t>(part + 1) / static_cast<std::size_t>(parts);
    const double* from = m.Data() + begin;
    const std::size_t n = end - begin;
    double* x = (first.sums_.*member).Data() + begin;
    double* y = (second.sums_.*member).Data() + begin;
    // As AddToBoth, element by element: a weight of 0 adds nothing unless a value is not a
    // finite number; a wavelength past an average's weights adds nothing to it.
    if (inFirst && inSecond && a != 0.0 && b != 0.0) {
      AddWeightedTwice(x, y, from, n, a, b);
      continue;
    }
    if (inFirst && a != 0.0) {
      // The test covers this part alone. That is enough, because a value that is not finite
      // affects only its own element of the sum.
      if (!AddWeightedFinite(x, from, n, a) && inSecond) AddWeighted(y, from, n, b);
    } else if (inSecond && b != 0.0) {
      if (!AddWeightedFinite(y, from, n, b) && inFirst) AddWeighted(x, from, n, a);
    } else if ((inFirst || inSecond) && !AllFiniteValues(from, n)) {
      if (inFirst) AddWeighted(x, from, n, a);
      if (inSecond) AddWeighted(y, from, n, b);
    }
  }
}

bool BsdfMatrixAverage::Finish(BsdfMatrixSet& result) const {
  DenseMatrix BsdfMatrixSet::*const members[] = {&BsdfMatrixSet::Tf, &BsdfMatrixSet::Tb, &BsdfMatrixSet::Rf,
                                                  &BsdfMatrixSet::Rb};
  for (DenseMatrix BsdfMatrixSet::*member : members) {
    const DenseMatrix& sum = sums_.*member;
    // A matrix without storage means that nothing was added or sized, so there is no average to
    // give.
    if (!sum.HasStorage()) return false;
    const std::size_t size = static_cast<std::size_t>(sum.Rows()) * static_cast<std::size_t>(sum.Columns());
    // All four sums are checked before anything is written, so a false return leaves the result
    // untouched. The limit is the one AverageBsdfMatrices uses, well below the largest single of
    // about 3.4e38.
    for (std::size_t k = 0; k < size; ++k)
      if (!std::isfinite(sum.Data()[k]) || std::fabs(sum.Data()[k]) >= 1e30) return false;
  }
  for (DenseMatrix BsdfMatrixSet::*member : members) {
    const DenseMatrix& sum = sums_.*member;
    DenseMatrix& out = result.*member;
    if (out.Rows() != sum.Rows() || out.Columns() != sum.Columns() || !out.HasStorage())
      out.Resize(sum.Rows(), sum.Columns());
    const std::size_t size = static_cast<std::size_t>(sum.Rows()) * static_cast<std::size_t>(sum.Columns());
    // Rounded to single precision although the matrix holds doubles, so the values agree in
    // precision with those of AverageBsdfMatrices.
    for (std::size_t k = 0; k < size; ++k) out.Data()[k] = static_cast<float>(sum.Data()[k]);
  }
  return true;
}
