/*
 * Writes a calculated glazing system or window as EnergyPlus IDF objects. WriteEnergyPlusIDFFile
 * checks the report type and the open files, then runs WriteIDFReport, which collects the distinct
 * systems and passes them through one section writer after another in a fixed order. The writers
 * read recordsets, the calculation model and, for BSDF exports, the optics cache. They build each
 * object as text, register its name and write it only when the name is new. Objects refer to each
 * other by name, so the small naming functions must give the same result wherever they are called.
 * A section that cannot go on throws IdfFailure, which the entry point turns into a message and a
 * return of 1.
 */
#include "reports/writers/IdfExportWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/StateLayerGlass.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/ShadeListRS.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/optics/OpticsCache.h"
#include "base/ShadeConvection.h"
#include "base/Preferences.h"
#include "libraries/DeflectionInputRS.h"
#include "libraries/MaterialRS.h"
#include "shading/ShadingLayerRS.h"
#include "shading/VenetianBlindRS.h"
#include "libraries/DividerRS.h"
#include "libraries/FrameRS.h"
#include "libraries/GapRS.h"
#include "libraries/GlassRS.h"
#include "reports/IdfExport.h"
#include "reports/ReportFile.h"
#include "reports/writers/GlazingSystemReport.h"
#include "window/F5Set.h"
#include "window/WindowEngineMapping.h"

namespace {

// A section that cannot write what it must: the export fails with this text.
struct IdfFailure {
  // The whole message for the user: WriteEnergyPlusIDFFile logs and shows it unchanged, so it has
  // to name the record that is at fault.
  std::string text;
};

// Does not return, so the code after a failed test may use what was tested without an else branch.
// The throw unwinds through the section writers, which is what runs destructors such as the one
// that restores the unit system.
[[noreturn]] void Fail(const std::string& text) { throw IdfFailure{text}; }
// The result a failed section gives in the log: the standard failure code as a signed number.
constexpr std::int32_t kIdfFailed = static_cast<std::int32_t>(0x80004005u);

void Log(const std::string& text) { AddInfoToDefaultLog(text); }

// The record the export writes now ("window 92", "glazing system 180"): an object of a name that
// another record wrote with other text names both.
std::string& ExportedRecord() {
  // One string lives for the whole process. WriteIDFReport sets it before the first section runs,
  // and NewObject passes it on with every name; an object registered before that assignment would
  // carry the label of the preceding export.
  static std::string record;
  return record;
}

// Whether an object of this name and text is to be written: true when new, false when the file
// holds it already. The same name with other text (two windows on one thermochromic system under
// other conditions, whose layer settles at other temperatures; two windows of one name) fails:
// the second record would be read with the first one's object.
bool NewObject(IdfObjectKind kind, const std::string& name, const std::string& text, const std::string& what) {
  std::string earlier;
  // The two returning cases leave the function here, so the code below the switch is reached for a
  // clash alone, with the name of the earlier record filled into earlier.
  switch (UseIdfName(kind, name, text, ExportedRecord(), earlier)) {
    case IdfNameUse::New: return true;
    case IdfNameUse::Same: return false;
    case IdfNameUse::Clash: break;
  }
  Fail("The IDF file would hold two different " + what + " objects named " + name + ", one of " + earlier +
       " and one of " + ExportedRecord() + ": a file holds one object of a name, and the second record would be read "
       "with the first one's. Export them into files of their own.");
}

// A glazing system of the exported record and the spectral-block slot its mapping filled.
struct ExportedSystem {
  std::int32_t id = 0;
  int state = 0;
  // Index into the model's Spectra array: 0 for a glazing-system export and the lite's index for a
  // window. The readers of the spectra clamp it to 0 .. kF4GlzSysSlots - 1 before they index.
  int slot = 0;
};

std::string Id(long id) { return std::to_string(id); }
// Meant for log lines: unlike Fixed it does not check the value, so a trace can show a NaN without
// ending the export.
std::string F(double value) { return Format("%f", value); }

// The most layers the objects can name: Construction its outside layer and layers 2 to 10 (glass
// and gas alike), Construction:ComplexFenestrationState its outside layer and layers 2 to 5.
constexpr int kIdfConstructionMaxLayers = 10;
constexpr int kIdfComplexStateMaxLayers = 5;

// The gas object name's width parts: "%.4f" of the single-precision width in m, split at the point.
std::pair<std::string, std::string> WidthParts(float widthMetres) {
  // A width of 0.0127 m gives "0.0127" and so the pair "0" and "0127". Widths that agree to four
  // decimals, a tenth of a millimetre, give the same pair.
  const std::string text = Format("%.4f", static_cast<double>(widthMetres));
  const std::size_t point = text.find('.');
  // Text without a point, as the format gives for a NaN or an infinity, becomes the whole part
  // with "0" as the fraction, so the substr calls below do not run on npos.
  if (point == std::string::npos) return {text, "0"};
  return {text.substr(0, point), text.substr(point + 1)};
}

// Gap 1 at 0.0127 m becomes Gap_1_W_0_0127. The gas section defines the object under this name,
// and the construction and the BSDF gap section refer to it, so all three have to build it here
// from the width LoadGap returns.
std::string GasObjectName(std::int32_t gapID, float widthMetres) {
  const auto [whole, fraction] = WidthParts(widthMetres);
  return "Gap_" + Id(gapID) + "_W_" + whole + "_" + fraction;
}

// A value that must be a finite number in the file.
double Finite(double value, const std::string& what) {
  // Rejects NaN and both infinities and hands any other value back unchanged, so the check can sit
  // inside a Format call. The text in what ends up in the user's message.
  if (!std::isfinite(value)) Fail("The value of " + what + " is not a number; the data it comes from is missing.");
  return value;
}

// The usual way to put a number into an object: checked first, then printed with six decimals.
std::string Fixed(double value, const std::string& what) { return Format("%f", Finite(value, what)); }

// Writes the title between two copies of rule, once per section: the caller's flag goes from 0 to
// 1 here, and WriteIDFReport sets it back to 0 before the next section. Writers call this only
// when they have an object to write, so a section whose objects were all in the file already gets
// no title.
void SectionHeader(int& flag, const char* title, bool averageToo, const char* rule = "!----------------------------------------------------- \n",
                   const char* end = "\n") {
  if (flag) return;
  const std::string text = std::string(rule) + title + rule + end;
  WriteIdfMain(text);
  if (averageToo) WriteIdfAverage(text);
  flag = 1;
}

// One layer as LoadLayer fills it. The glass record keeps its own side order; turning the layer
// round is left to the writers through flipped.
struct GlassLayer {
  CGlassListRS row;
  CGlassRS glass;
  // When true, side 2 of the glass record is the front: writers take the values ending in 2 for
  // the front and those ending in 1 for the back, and LayerName adds an F, so both orientations of
  // one glass can stand in the same file.
  bool flipped = false;
  // The switching state's layer interpolated for its system (0 for any other layer).
  std::int32_t interpolatedFor = 0;
};

// The layer row and glass record of position i; refuses shading layers and missing rows.
void LoadLayer(const ExportedSystem& s, int i, GlassLayer& out) {
  // Layer positions count from 0 in the code and from 1 in the messages. The row is looked up by
  // system, position and state together, because a system can have a row for each switching state.
  if (!out.row.FindLayer(s.id, i, s.state))
    Fail("Glazing system " + Id(s.id) + " has no layer row " + Id(i + 1) + "; it cannot be exported.");
  // Outside BSDF mode any layer flagged as shading ends the export. In BSDF mode such a row is let
  // through, because IsShadePosition treats a flagged position without an existing shade as glass
  // and sends it here.
  if (out.row.IsShadingLayer() && !IsIdfBsdfMode())
    Fail("Energy Plus and DOE-2 reports are not currently available for windows with shading layers.");
  // The layer's optics in the exported state as the calculation took them (the switching state's
  // interpolated layer too).
  bool interpolated = false;
  if (std::string why; !ReadStateLayerGlass(s.id, s.state, i, out.row.m_ID, out.glass, why, &interpolated))
    Fail(why + " It cannot be exported.");
  out.flipped = out.row.m_Flip != 0;
  out.interpolatedFor = interpolated ? s.id : 0;
}

// A switching state's interpolated layer is named after its system too: a thermochromic layer
// settles at another temperature in each system on its product.
std::string LayerName(const GlassLayer& l) {
  // Glass 103 gives Glass_103_Layer, the same glass turned round Glass_103F_Layer, and an
  // interpolated layer of system 7 Glass_103_Glz_7_Layer. Callers append "Avg" for the average
  // file and "_SpecDat" for the spectral data object, so a change of this pattern moves all those
  // references together.
  return "Glass_" + Id(l.row.m_ID) + (l.flipped ? "F" : "") +
         (l.interpolatedFor != 0 ? "_Glz_" + Id(l.interpolatedFor) : std::string()) + "_Layer";
}

// Points of a layer's spectrum up to 2.5 micrometres, as the calculation holds them.
int SpectralPoints(const ExportedSystem& s, int i) {
  // Borrows the block from the model without taking ownership. A slot that was not filled gives
  // null, which counts as no spectrum, so the layer is then written with averaged values.
  const SpectralArrays* block = TheF4Model().Spectra[static_cast<std::size_t>(std::clamp(s.slot, 0, kF4GlzSysSlots - 1))].get();
  if (!block) return 0;
  // The per-layer arrays are indexed from 1, hence i + 1 for a layer position that starts at 0.
  // The stored count is limited to the array size before it serves as a loop bound.
  const int n = std::clamp<int>(block->NumWavelengths[i + 1], 0, kF4MaxWavelengths);
  int kept = 0;
  // Tests every point instead of stopping at the first one beyond the limit, so the count does not
  // depend on the order of the wavelengths.
  for (int k = 1; k <= n; ++k)
    if (block->Wavelength[i + 1][k] <= 2.5) ++kept;
  return kept;
}

// Declared ahead because the glass section needs it; the definition stands with the BSDF functions
// further down, as does that of WriteBsdfGlassLayer.
bool IsShadePosition(const ExportedSystem& s, int i);
void WriteBsdfGlassLayer(const GlassLayer& l, int& flag);

// In BSDF mode each layer goes either to WriteBsdfGlassLayer or, when it is a shade, is left for
// the complex shade section. Otherwise two versions of the layer are built, one for the main file
// and one with averaged optics for the average file, and both are written or skipped together.
void WriteGlzSysGlassLayers(const ExportedSystem& s, int& flag) {
  CGlzSysRS system;
  if (!system.SelectState(s.id, s.state)) Fail("Glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  const std::int32_t layers = system.m_NLayers;
  system.Close();
  for (int i = 0; i < layers; ++i) {
    GlassLayer l;
    if (IsIdfBsdfMode()) {
      // Skipped before LoadLayer, because a shade has no glass record to read;
      // WriteGlzSysComplexShadeLayers writes these positions under the same IsShadePosition test,
      // so a layer ends up in one of the two sections.
      if (IsShadePosition(s, i)) continue;  // a complex shade
      LoadLayer(s, i, l);
      WriteBsdfGlassLayer(l, flag);
      continue;
    }
    LoadLayer(s, i, l);
    const std::string name = LayerName(l);
    const CGlassRS& g = l.glass;
    // Turns the record's sides into front and back. With Rsol1 = 0.30 and Rsol2 = 0.08 a flipped
    // layer is written with front 0.08 and back 0.30. The visible reflectances and the
    // emissivities have to be swapped in the same way, or the layer would mix two orientations.
    const float rsolFront = l.flipped ? g.m_Rsol2 : g.m_Rsol1, rsolBack = l.flipped ? g.m_Rsol1 : g.m_Rsol2;
    const float rvisFront = l.flipped ? g.m_Rvis2 : g.m_Rvis1, rvisBack = l.flipped ? g.m_Rvis1 : g.m_Rvis2;
    const float emisFront = l.flipped ? g.m_emis2 : g.m_emis1, emisBack = l.flipped ? g.m_emis1 : g.m_emis2;
    // The same test decides in WriteGlzSpectralData whether the spectral data object is written.
    // The two must agree, as a layer marked Spectral refers to that object by name.
    const bool spectral = SpectralPoints(s, i) > 0;
    const std::string comment = IdfCommentText(g.m_Name);
    // Lines the comment up: name, comma and blanks fill 52 characters. Glass_103_Layer has 15, so
    // 52 - 15 - 1 = 36 blanks follow; a name too long for the column still gets one.
    const std::string pad(std::max<int>(1, 52 - static_cast<int>(name.size()) - 1), ' ');
    std::string common;
    // The record holds millimetres and the IDF field metres, so 5.7 becomes 0.005700. The line is
    // shared by the main and the average object.
    common += Fixed(g.m_Thickness * 0.001, "the thickness of glass " + Id(g.m_ID)) + ",                                           !- Thickness\n";
    // The six averaged optical fields in the order the object expects. The average object always
    // takes them; the main object takes them only when the layer has no spectrum.
    const auto averages = [&](std::string& out) {
      out += Fixed(g.m_Tsol, "Tsol") + ",                                           !- Solar Transmittance\n";
      out += Format("%e", Finite(rsolFront, "Rsol")) + ",                                      !- Solar Front Reflectance\n";
      out += Format("%e", Finite(rsolBack, "Rsol")) + ",                                      !- Solar Back Reflectance\n";
      out += Fixed(g.m_Tvis, "Tvis") + ",                                           !- Visible Transmittance\n";
      out += Fixed(rvisFront, "Rvis") + (l.flipped ? ",                                           !- Visible Front Reflectance\n"
                                                   : ",                                           !-Visible Front Reflectance\n");
      out += Fixed(rvisBack, "Rvis") + (l.flipped ? ",                                           !- Visible Back reflectance\n"
                                                  : ",                                           !-Visible Back reflectance\n");
    };
    // Holds the fields after the optics. Its last line ends with the semicolon that closes the
    // object, so nothing may be appended after it.
    const auto tail = [&](std::string& out) {
      out += Fixed(g.m_Tir, "Tir") + ",                                           !- IR Transmittance\n";
      out += Fixed(emisFront, "emissivity") + ",                                           !-Front Emissivity\n";
      out += Fixed(emisBack, "emissivity") + ",                                           !-Back Emissivity\n";
      out += Fixed(g.m_Conductivity, "conductivity") + ";                                           !-Conductivity\n\n\n";
    };
    std::string main = "WindowMaterial:Glazing,\n" + name + "," + pad + "!- Layer name : " + comment + "\n";
    if (spectral) {
      main += "Spectral,                                           !- Optical Data Type\n";
      main += name + "_SpecDat,                            !- Spectral Data name\n";
      main += common;
      // The optics come from the spectral data object here, but the six fields still need their
      // commas: fields are read by position, and leaving them out would shift the IR transmittance
      // and everything behind it.
      for (const char* field : {"Solar Transmittance", "Solar Front Reflectance", "Solar Back Reflectance",
                                "Visible Transmittance", "Visible Front Reflectance", "Visible Back reflectance"})
        main += std::string(",                                                   !- ") + field + "\n";
    } else {
      // A glass without spectral data is written with its averaged values in both files.
      main += "SpectralAverage,                                    !- Optical Data Type\n";
      main += ",                                                   !- Spectral Data name\n";
      main += common;
      averages(main);
    }
    tail(main);
    // "Avg" lengthens the name by three characters, so three blanks are taken from the padding to
    // keep the column. At least one blank stays.
    std::string average = "WindowMaterial:Glazing,\n" + name + "Avg," + std::string(pad.size() > 3 ? pad.size() - 3 : 1, ' ') +
                          "!- Layer name : " + comment + "\n";
    average += "SpectralAverage,                                    !- Optical Data Type\n";
    average += ",                                                   !- Spectral Data name\n";
    average += common;
    averages(average);
    tail(average);
    // Both texts are compared as one. The main text of a spectral layer holds no averaged values,
    // so a difference in those would go unnoticed if only the main text were compared.
    if (!NewObject(IdfObjectKind::GlazingLayer, name, main + average, "glass layer")) continue;
    SectionHeader(flag, "!       Window Glass Layers \n", true);
    WriteIdfMain(main);
    WriteIdfAverage(average);
  }
}

// One gap as LoadGap fills it: the row of the system's gap list, the gas record the row points to,
// and the width converted for the file.
struct GapData {
  CGapListRS row;
  CGapRS gap;
  float width = 0.0f;  // m
};

// Gap g lies between layers g and g + 1, so valid values run from 0 to layers - 2. The list row
// supplies the width and the gas record the properties; either one missing ends the export.
void LoadGap(const ExportedSystem& s, int g, GapData& out) {
  OpenOnParent(out.row, s.id);
  if (!out.row.FindIndex(s.id, g, false))
    Fail("Glazing system " + Id(s.id) + " has no gap row " + Id(g + 1) + "; it cannot be exported.");
  if (!OpenOnID(out.gap, out.row.m_ID))
    Fail("Gap " + Id(out.row.m_ID) + " of glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  // Converted from millimetres to a single-precision value in metres. Object names are derived
  // from this value, so a width worked out differently elsewhere could round to another name and
  // break a reference.
  out.width = static_cast<float>(out.row.m_Thickness * 0.001f);
  Finite(out.width, "the width of gap " + Id(g + 1));
}

// Recognises a pure gas by its complete name, ignoring case: "ARGON" gives "Argon", while "Argon
// 90%" gives an empty string. Callers read the empty string as a gas that must bring its own
// coefficients.
std::string GasType(const std::string& name) {
  for (const char* pure : {"Air", "Argon", "Krypton", "Xenon"}) {
    // Equal lengths are required first. This keeps the index into pure within its text and stops a
    // longer name from matching on its beginning.
    if (name.size() != std::char_traits<char>::length(pure)) continue;
    bool same = true;
    // The casts to unsigned char are needed because tolower is undefined for negative values,
    // which a plain char can hold for accented letters.
    for (std::size_t k = 0; k < name.size(); ++k)
      same = same && std::tolower(static_cast<unsigned char>(name[k])) == std::tolower(static_cast<unsigned char>(pure[k]));
    if (same) return pure;
  }
  return std::string();
}

// The gas a properties record describes, whatever it is called: the one of air, argon, krypton
// and xenon whose molecular weight it has (within 2 %) and whose conductivity and viscosity it
// gives at 10 degC (within 10 % and 15 %; the EN 673 and ISO 15099 coefficients of a gas differ
// by less). Empty when it is none of them.
std::string GasTypeOfProperties(const CGapRS& g) {
  // Reference values of one gas. The conductivity and the viscosity are each A + B * T with T in
  // kelvin; these references have no quadratic term, while the gap record's own C term is used
  // below.
  struct Reference {
    const char* type;
    double molecularWeight, conductivityA, conductivityB, viscosityA, viscosityB;
  };
  // ISO 15099 coefficients (conductivity W/m-K, viscosity Pa-s, linear in kelvin).
  static const Reference kGases[] = {{"Air", 28.97, 2.873e-3, 7.76e-5, 3.723e-6, 4.94e-8},
                                     {"Argon", 39.948, 2.285e-3, 5.149e-5, 3.379e-6, 6.451e-8},
                                     {"Krypton", 83.8, 9.443e-4, 2.826e-5, 2.213e-6, 7.777e-8},
                                     {"Xenon", 131.3, 4.538e-4, 1.723e-5, 1.069e-6, 7.414e-8}};
  // 10 degC in kelvin. For air the references come to 0.002873 + 0.0000776 * 283.15 = 0.02485
  // W/m-K and 1.771e-5 Pa-s, so a record counts as air with a molecular weight between about 28.39
  // and 29.55, a conductivity between about 0.0224 and 0.0273 and a viscosity between about
  // 1.51e-5 and 2.04e-5.
  const double t = 283.15;
  const double k = g.m_ConductivityA + g.m_ConductivityB * t + g.m_ConductivityC * t * t;
  const double mu = g.m_ViscosityA + g.m_ViscosityB * t + g.m_ViscosityC * t * t;
  // The tolerance is a share of the reference, not of the value tested. A NaN or an infinity never
  // matches, so a record with damaged coefficients ends up with no gas type.
  const auto near = [](double value, double reference, double share) {
    return std::isfinite(value) && std::fabs(value - reference) <= share * reference;
  };
  // The order of the table does not matter: the 2 % bands around the four molecular weights do not
  // overlap, so one record can match at most one gas.
  for (const Reference& r : kGases)
    if (near(g.m_MolecularWeight, r.molecularWeight, 0.02) && near(k, r.conductivityA + r.conductivityB * t, 0.10) &&
        near(mu, r.viscosityA + r.viscosityB * t, 0.15))
      return r.type;
  return std::string();
}

// Six significant digits without trailing zeros, so a width held as 0.0127 in single precision
// prints as 0.0127 and not with the digits of its rounding error.
std::string Significant(double value, const std::string& what) { return Format("%.6g", Finite(value, what)); }

// Writes one gas object for each gap not yet covered by an earlier one; a system of a single layer
// has no gap and writes nothing. There are three forms: a gas known by name, a custom gas with its
// coefficients, and a mixture. It runs for both kinds of export, since constructions and BSDF gap
// objects alike refer to these names.
void WriteGlzSysGasLayers(const ExportedSystem& s, int layers, int& flag) {
  for (int g = 0; g + 1 < layers; ++g) {
    GapData d;
    LoadGap(s, g, d);
    const std::string name = GasObjectName(d.gap.m_ID, d.width);
    // A name already present is skipped without comparing texts, because the name itself carries
    // the gas record's ID and the width to four decimals. Gaps of the same gas and width therefore
    // share one object.
    if (!AddIdfName(IdfObjectKind::Gas, name)) continue;
    SectionHeader(flag, "!         Window Gas Layers\n", true,
                  "!----------------------------------------------------------------------\n");
    std::string text;
    const std::string thickness = Significant(d.width, "a gap width");
    // A count of 0 is handled like 1, as a single gas described by the gap record itself. Only
    // higher counts read the mixture table.
    if (d.gap.m_nGasses <= 1) {
      const std::string type = GasType(d.gap.m_Name);
      text += "WindowMaterial:Gas,\n";
      text += name + ",                                     !- gap name - " + IdfCommentText(d.gap.m_Name) + "\n";
      // The type decides where the object ends. For a named gas the thickness is the last field
      // and takes the semicolon; for Custom the thickness takes a comma and the coefficients
      // follow.
      text += (type.empty() ? std::string("Custom") : type) + ",                                                !- type\n";
      if (type.empty()) {
        // A custom gas carries its property coefficients.
        const CGapRS& p = d.gap;
        text += thickness + ",                                             !- thickness\n";
        struct Coefficient {
          double value;
          const char* format;
          const char* line;
        };
        // The order of this table is the order of the fields in the object, so entries cannot be
        // moved. Each entry has its own number format, because the conductivity and viscosity
        // coefficients are too small for six fixed decimals.
        const Coefficient coefficients[] = {
            {p.m_ConductivityA, "%.6e", ",                                      !- Conductivity Coefficient A\n"},
            {p.m_ConductivityB, "%.6e", ",                                      !- Conductivity Coefficient B\n"},
            {p.m_ConductivityC, "%.6e", ",                                      !- Conductivity Coefficient C\n"},
            {p.m_ViscosityA, "%.6e", ",                                      !- Conductivity Viscosity A\n"},
            {p.m_ViscosityB, "%.6e", ",                                      !- Conductivity Viscosity B\n"},
            {p.m_ViscosityC, "%.6e", ",                                      !- Conductivity Viscosity C\n"},
            {p.m_CpA, "%.6f", ",                                        !- Specific Heat Coefficient A\n"},
            {p.m_CpB, "%.6f", ",                                           !- Specific Heat Coefficient B\n"},
            {p.m_CpC, "%.6f", ",                                           !- Specific Heat Coefficient C\n"},
            {p.m_MolecularWeight, "%.6f", ",                                          !- Molecular Weight\n"}};
        // Every coefficient passes Finite, so one missing value ends the export instead of leaving
        // "nan" in the object. The specific heat ratio is added after the loop because it takes
        // the closing semicolon.
        for (const Coefficient& c : coefficients) text += Format(c.format, Finite(c.value, "a gas coefficient")) + c.line;
        text += Format("%.6f", Finite(p.m_SpecificHeatRatio, "the specific heat ratio")) +
                ";                                           !- Specific Heat Ratio\n\n\n";
      } else {
        text += thickness + ";                                             !- thickness\n\n\n";
      }
    } else {
      std::vector<std::pair<std::string, float>> components;
      std::vector<std::string> componentNames;
      CGapMixRS mix;
      OpenOnParent(mix, d.gap.m_ID);
      // Collects all components before any text is built, so the number of gases and the list in
      // the comment line are complete when they are written.
      for (int j = 0; j < d.gap.m_nGasses; ++j) {
        if (!mix.FindIndex(d.gap.m_ID, j, false))
          Fail("Gas mixture " + Id(d.gap.m_ID) + " has no component " + Id(j + 1) + "; it cannot be exported.");
        CGapRS component;
        if (!OpenOnID(component, mix.m_GapID))
          Fail("Gas " + Id(mix.m_GapID) + " of the mixture " + Id(d.gap.m_ID) + " is missing; it cannot be exported.");
        // Components are recognised by their physical properties, not by their names as a single
        // gas is. A mixture has no custom form to fall back on, so a component that matches none
        // of the four gases ends the export.
        const std::string type = GasTypeOfProperties(component);
        if (type.empty())
          Fail("Gas " + Id(mix.m_GapID) + " (" + component.m_Name + ") of the mixture " + Id(d.gap.m_ID) +
               " is not air, argon, krypton or xenon (by its molecular weight, conductivity and viscosity); a "
               "mixture in the IDF file can hold only these.");
        // The type for the object and the record's name for the comment are kept in two lists with
        // the same index; both must grow together in this loop.
        components.emplace_back(type, mix.m_Percentage);
        componentNames.push_back(IdfCommentText(component.m_Name));
      }
      if (components.size() > 4)
        Fail("The mixture " + Id(d.gap.m_ID) + " (" + d.gap.m_Name + ") in gap " + Id(g + 1) + " of glazing system " +
             Id(s.id) + " holds " + Id(static_cast<long>(components.size())) +
             " gases; a gas mixture in the IDF file can hold at most 4.");
      text += "WindowMaterial:GasMixture,\n";
      text += name + ",                                  !- gap name ";
      // Writes the mixture into the comment: components named Argon and Air with fractions 0.9 and
      // 0.1 give "Argon (90%) / Air (10%) mix". The slash is left out after the last one.
      for (std::size_t j = 0; j < components.size(); ++j)
        text += componentNames[j] + " (" + Format("%.0f", components[j].second * 100.0) + "%) " +
                (j + 1 < components.size() ? "/ " : "");
      text += "mix\n";
      text += thickness + ",                                          !- thickness\n";
      text += Format("%ld", static_cast<long>(components.size())) +
              ",                                               !- Number of Gases in the mixture\n";
      // Each component is a pair of fields, gas and fraction, with the fraction as a share of 1 to
      // two decimals (0.9 becomes 0.90). The last fraction closes the object.
      for (std::size_t j = 0; j < components.size(); ++j) {
        text += components[j].first + ",                                           !- Gas Name\n";
        text += Format("%.2f", Finite(components[j].second, "a gas fraction")) +
                (j + 1 < components.size() ? ",                                            !- Fraction\n"
                                           : ";                                            !- Fraction\n\n\n");
      }
    }
    WriteIdfBoth(text);
  }
}

// Names the layers from the outside in: glass, gas, glass and so on. The references only hold
// because LayerName and GasObjectName are fed the same data here as in the sections that defined
// the objects.
void WriteGlzSysConstruction(const ExportedSystem& s, int& flag) {
  CGlzSysRS system;
  if (!system.SelectState(s.id, s.state)) Fail("Glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  const std::string name = "GlzSys_" + Id(s.id);
  if (!AddIdfName(IdfObjectKind::Construction, name)) return;
  SectionHeader(flag, "!       Window Construction \n", true);
  std::string main = "CONSTRUCTION,\n" + name + ",                                    !- Glazing System name: " +
                     IdfCommentText(system.m_Name) + "\n";
  // Both versions start with the same head. From here they differ only in the "Avg" on the glass
  // names; the gas objects have the same names in both files.
  std::string average = main;
  const int layers = system.m_NLayers;
  system.Close();
  for (int i = 0; i < layers; ++i) {
    GlassLayer l;
    LoadLayer(s, i, l);
    // Only the last glass closes the construction. The gap lines below always end with a comma,
    // since a gap is followed by another glass.
    const char* end = i + 1 < layers ? "," : ";";
    const std::string comment = IdfCommentText(l.glass.m_Name);
    main += LayerName(l) + end + "                             !- glass name : " + comment + "\n";
    average += LayerName(l) + "Avg" + end + "                             !- glass name : " + comment + "\n";
    if (i + 1 < layers) {
      GapData d;
      LoadGap(s, i, d);
      const std::string gap = GasObjectName(d.gap.m_ID, d.width) + ",                              !- gap name - " +
                              IdfCommentText(d.gap.m_Name) + "\n";
      main += gap;
      average += gap;
    }
  }
  WriteIdfMain(main + "\n\n");
  WriteIdfAverage(average + "\n\n");
}

// Writes wavelength, transmittance, front and back reflectance for each point, to the main file
// alone; the average file's layers do not refer to spectral data.
void WriteGlzSpectralData(const ExportedSystem& s, int layers, int& flag) {
  Log("WriteGlzSpectralData init");
  const SpectralArrays* block = TheF4Model().Spectra[static_cast<std::size_t>(std::clamp(s.slot, 0, kF4GlzSysSlots - 1))].get();
  for (int i = 0; i < layers; ++i) {
    GlassLayer l;
    LoadLayer(s, i, l);
    // The same condition as in the glass section, so objects are written for the layers marked
    // Spectral there and for no others.
    if (!block || SpectralPoints(s, i) == 0) continue;  // written with its averages instead
    const std::string name = LayerName(l) + "_SpecDat";
    std::string text = "\nMaterialProperty:GlazingSpectralData,\n" + name + ",                            !- Spectral Data Name\n";
    const int n = std::clamp<int>(block->NumWavelengths[i + 1], 0, kF4MaxWavelengths);
    bool first = true;
    for (int k = 1; k <= n; ++k) {
      const double w = block->Wavelength[i + 1][k];
      // Drops the points SpectralPoints did not count. The test above has made sure that at least
      // one point stays, so the object is not left without data.
      if (w > 2.5) continue;
      // The separator goes before every point but the first, because the last point kept is not
      // known in advance. The closing semicolon is added when the text is written and is not part
      // of the text that is compared.
      if (!first) text += ",\n";
      first = false;
      text += Format("%f,%f,%f,%f", Finite(w, "a wavelength"), Finite(block->T[i + 1][k], "a transmittance"),
                     Finite(block->Rf[i + 1][k], "a reflectance"), Finite(block->Rb[i + 1][k], "a reflectance"));
    }
    if (!NewObject(IdfObjectKind::SpectralData, name, text, "spectral data")) continue;
    SectionHeader(flag, "!       Window Spectral Data \n", false, "!----------------------------------------------------- \n", "");
    WriteIdfMain(text + ";\n\n");
  }
}

// Reads the count for the exported state on each call. Each section asks again, so a system that
// cannot be selected ends the export instead of being taken as having no layers.
int LayerCount(const ExportedSystem& s) {
  CGlzSysRS system;
  if (!system.SelectState(s.id, s.state)) Fail("Glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  return system.m_NLayers;
}

// Sets the unit system to SI for the frame section and puts it back on every way out.
struct SiUnits {
  // The member initialiser runs before the constructor's body, so the old setting is saved before
  // it is replaced. Because a destructor puts it back, the early return and each Fail of the
  // section restore it as well.
  int saved = theUnitSystem;
  SiUnits() { theUnitSystem = 1; }
  ~SiUnits() { theUnitSystem = saved; }
};

// The AERC frame width (m): the smaller root of 4x^2 - Bx - c = 0 for a frame of P mm on a
// window of w by h m; fails when the quadratic has no real root.
double AercFrameWidth(double p, double w, double h) {
  // p is in millimetres, w and h in metres; the factors 2e-6 and 0.001 bring all terms to square
  // metres. A frame of 50 mm on 1.4 m by 1.5 m gives b = 4.3 and c = 0.005 - 0.145 = -0.14.
  const double b = 2 * w + h, c = 2e-6 * p * p - 0.001 * (w + h) * p;
  const double discriminant = b * b + 16 * c;
  // Written as a negated comparison so that a NaN, from a missing width or height, fails here too.
  if (!(discriminant >= 0))
    Fail(Format("The AERC frame width of a %.1f mm frame on a %.3f m by %.3f m window has no real value.", p, w, h));
  // Adds the square root with the sign of b, so two nearly equal numbers are never subtracted.
  // With the numbers above the discriminant is 18.49 - 2.24 = 16.25 and q = -2.15 - 2.0156 =
  // -4.1656.
  const double q = -b / 2 - (b >= 0 ? 1 : -1) * std::sqrt(discriminant) / 2;
  // q is the divisor of the first root, so a zero has to stop here.
  if (q == 0) Fail("The AERC frame width cannot be worked out for this window.");
  // c / q and -q / 4 are the two roots. In the example they are 0.0336 m and 1.0414 m, and the
  // smaller one is the frame width.
  return std::min(c / q, -q / 4);
}

// Reduces the window's frame sections to one frame: width, conductance and absorptance are
// averaged by frame area, the edge ratio by edge area. U-factors are first stripped of their films
// by CalcCondFromUval, since the object holds conductances. The divider fields follow, filled or
// blank, and both files receive the result.
void WriteFramesAndDividers(bool warn, int reportType, CF5Set& window, const std::vector<ExportedSystem>& lites) {
  const F4WindowRecord& w = TheF4Model().Window;
  const std::string windowName = IdfFieldText(WideBufferToString(w.Name, 256));
  const std::string name = windowName + "-Frame";
  Log("WriteFramesAndDividers init");
  // Stands before the first recordset is read, and has to stay in scope until the last value has
  // been taken.
  SiUnits si;
  // The films through the ranged reader: a film outside its range is named and its default used.
  const float hIn = SettingFloat("EnergyPlusHin", 8.0f);
  const float hOut = SettingFloat("EnergyPlusHout", 30.0f);
  const int liteCount = static_cast<int>(lites.size());

  std::array<float, 2> condCenter{};
  std::array<std::int32_t, 2> liteSystem{};
  float condCenterSum = 0.0f;
  for (int i = 0; i < liteCount && i < 2; ++i) {
    CGlzSysListRS row;
    if (!row.SelectEntry(w.ID, i, TheWindowMapping().state))
      Fail("Lite " + Id(i + 1) + " of window " + Id(w.ID) + " has no glazing-system row; calculate the window first.");
    // The negated comparison refuses 0, negative values and NaN alike. The conductance found from
    // this value is a divisor further down.
    if (!(row.m_Uvalue > 0.0f))
      Fail("Lite " + Id(i + 1) + " of window " + Id(w.ID) + " has no centre-of-glass U-factor; calculate the window first.");
    // The centre conductance of each lite is kept beside its system's ID, so the frame loop can
    // find the lite that belongs to a section's glazing system.
    condCenter[static_cast<std::size_t>(i)] = CalcCondFromUval(row.m_Uvalue, hIn, hOut);
    liteSystem[static_cast<std::size_t>(i)] = lites[static_cast<std::size_t>(i)].id;
    condCenterSum += condCenter[static_cast<std::size_t>(i)];
    Log("condCenter for IG " + Id(i) + " with glzsys ID " + Id(liteSystem[static_cast<std::size_t>(i)]) + " = " + F(condCenter[static_cast<std::size_t>(i)]) +
        " based on CalcCondFromUval(" + F(row.m_Uvalue) + ", " + F(hIn) + ", " + F(hOut) + ")");
  }
  // The lower limit of 1 keeps this from dividing by zero when no lite was passed.
  const float condCenterAvg = condCenterSum / static_cast<float>(std::max(liteCount, 1));
  {
    std::string line = "condCenter for ";
    for (int i = 0; i < liteCount && i < 2; ++i) line += "IG " + Id(i) + " = " + F(condCenter[static_cast<std::size_t>(i)]) + " ";
    Log(line + " condCenterAvg = " + F(condCenterAvg));
  }

  // Each row lists the frame section found at nine places of the window; window type 3 takes the
  // second row, type 4 the third and other types the first, and -1 marks a place without a
  // section. A section named twice enters the sums twice. In the first row that happens to
  // sections 0 to 3 alike, so their averages are the same as if each were counted once.
  static const int kSlots[3][9] = {{3, 3, 0, 0, 1, 1, 2, 2, -1}, {5, 6, 0, 2, 1, 1, 4, 4, 3}, {6, 6, 0, 0, 1, 4, 2, 5, 3}};
  const int* slots = kSlots[w.Type == 3 ? 1 : w.Type == 4 ? 2 : 0];
  double area = 0, edgeArea = 0, widthSum = 0, condSum = 0, ratioSum = 0, absSum = 0;
  for (int k = 0; k < 9; ++k) {
    const int section = slots[k];
    if (section < 0) {
      Log("frameIndex < 0 skipping");
      continue;
    }
    CFrameListRS list;
    // A section without a row is logged and left out of the averages. This is treated differently
    // from a row whose frame record is missing, which ends the export.
    if (!list.SelectIndexes(w.ID, {section})) {
      Log("frameList.Find(" + Id(w.ID) + ", " + Id(section) + ") failed");
      continue;
    }
    CFrameRS frame;
    if (!frame.SelectID(list.m_FrameID)) Fail("Frame " + Id(list.m_FrameID) + " of window " + Id(w.ID) + " is missing.");
    // Both U-factors come from the window's calculation, so a value that is not positive means
    // that it has not been run.
    if (!(list.m_Uvalue > 0.0f) || !(list.m_EdgeUvalue > 0.0f)) {
      Log("frame.CalcUEdge(frameIndex, &windowRS) failed setting hr = E_FAIL and goto exit");
      Fail("Calculation is required before creating IDF report");
    }
    // Sums value times area and divides by the total area after the loop. Sections of 0.1 and 0.3
    // with widths of 50 and 70 mm give 5 + 21 = 26, divided by 0.4 a mean width of 65 mm.
    widthSum += list.m_Area * frame.m_Pfd;
    condSum += list.m_Area * CalcCondFromUval(list.m_Uvalue, hIn, hOut);
    long first = -1, second = -1;
    const int count = window.GetFrameGlzSysIDs(section, first, second);
    const float condEdge = CalcCondFromUval(list.m_EdgeUvalue, hIn, hOut);
    Log("CalcCondFromUval(" + F(list.m_EdgeUvalue) + ", " + F(hIn) + ", " + F(hOut) + ") returned " + F(condEdge));
    // Starts from the mean of the lites' centre conductances and keeps it unless the section
    // belongs to one known glazing system, which is tested next.
    float ratio = condEdge / condCenterAvg;
    Log("line 1945 condRatio: " + F(ratio) + " based on condEdge = " + F(condEdge) + " and condCenterAvg = " + F(condCenterAvg));
    // With a single glazing system at the section, its edge is compared with that system's own
    // centre. For centre conductances of 4.0 and 2.0 and an edge of 6.0, the mean gives 6.0 / 3.0
    // = 2.0, but a section on the first lite gives 6.0 / 4.0 = 1.5.
    if (count == 1) {
      for (int i = 0; i < liteCount && i < 2; ++i)
        if (first == liteSystem[static_cast<std::size_t>(i)]) {
          ratio = condEdge / condCenter[static_cast<std::size_t>(i)];
          Log("line 1955 condRatio: " + F(ratio) + " based on condEdge = " + F(condEdge) + " and condCenter[" + Id(i) +
              "] = " + F(condCenter[static_cast<std::size_t>(i)]));
          break;
        }
    }
    ratioSum += list.m_EdgeArea * ratio;
    Log("line 1964 condRatio_total: " + F(ratioSum) + " based on condRatio = " + F(ratio) +
        " frameList.m_EdgeArea = " + F(list.m_EdgeArea));
    absSum += frame.m_Abs * list.m_Area;
    area += list.m_Area;
    edgeArea += list.m_EdgeArea;
  }
  // If no section was found, both areas are 0. Dividing by 1 instead turns the averages into 0
  // rather than NaN, which Fixed would refuse.
  if (area == 0) area = 1;
  if (edgeArea == 0) edgeArea = 1;
  // Report type 6 derives the width from the AERC quadratic, which takes the mean in millimetres
  // and the window size in metres. The other types convert the mean itself to metres.
  const double width = reportType == 6 ? AercFrameWidth(widthSum / area, w.Width * 0.001, w.Height * 0.001)
                                       : widthSum / area * 0.001,
               conductance = condSum / area, ratio = ratioSum / edgeArea,
               absorptance = absSum / area;
  Log("line 1824 condRatio: " + F(ratio) + " based on condRatio_Total = " + F(ratioSum) + " and edgearea = " + F(edgeArea));
  // A ratio outside 1 to 4 does not stop the export. The text always goes to the log and is shown
  // only when the caller asked for warnings.
  if (ratio < 1.0 || ratio > 4.0) {
    Log("Warning condRatio < 1.0 || condRatio > 4.0 failed with condRatio = " + F(ratio));
    const std::string text = Format(
        "Warning: Typical range for Frame-Edge Glass Conductance to Center-Of-Glass Conductance Ratio is (1.0, 4.0), and "
        "this product has ratio %.2f. While this ratio is outside of the typical range it doesn't mean that it is "
        "erroneous. It is advisable to inspect frame/edge-of-glass models to make sure that there is no error in the "
        "model.",
        ratio);
    Log(text);
    if (warn) ShowMessage(text);
  }
  std::string text = "!----------------------------------------------------- \n!       Window Frames and Dividers Data \n"
                     "!----------------------------------------------------- \nWindowProperty:FrameAndDivider,\n";
  text += name + ",                                   !- User Supplied Frame/Divider Name\n";
  text += Fixed(width, "the frame width") + ",                                      !- Frame Width {m}\n";
  text += ",                                              !- Frame Outside Projection {m}\n";
  text += ",                                              !- Frame Insider Projection {m}\n";
  text += Fixed(conductance, "the frame conductance") + ",                                     !- Frame Conductance {w/m2-K}\n";
  text += Fixed(ratio, "the frame-edge conductance ratio") +
          ",                                      !- Ratio of Frame-Edge Glass Conductance to Center-of-glass Co\n";
  Log("line 1874 condRatio as written to report: " + F(ratio));
  text += Fixed(absorptance, "the frame absorptance") + ",                                      !- Frame Solar absorptance\n";
  text += Fixed(absorptance, "the frame absorptance") + ",                                      !- Frame Visible absorptance\n";
  text += "0.9,                                           !- Frame Thermal hemispherical Emissivity\n";

  // One divider part: the last lite's, when that lite has dividers.
  const int last = std::min(liteCount, 2) - 1;
  // The inner limit keeps the index valid when there is no lite; the test of last >= 0 below then
  // skips the entry.
  const auto& entry = w.GlazingSystem[static_cast<std::size_t>(std::max(last, 0))];
  std::string dividers;
  // Either kind of divider alone is enough to fill the divider fields. Without dividers the same
  // eleven fields are written blank in the other branch.
  if (last >= 0 && entry.HorizontalDividers + entry.VerticalDividers > 0) {
    CDividerListRS list;
    if (!list.SelectIndex(w.ID, last, false)) {
      Log("dividerType = !Missing Data! setting hr = E_FAIL and goto exit");
      Fail("Lite " + Id(last + 1) + " of window " + Id(w.ID) + " has no divider row.");
    }
    CDividerRS divider;
    if (!divider.SelectID(list.m_DividerID)) Fail("Divider " + Id(list.m_DividerID) + " of window " + Id(w.ID) + " is missing.");
    if (!(divider.m_Uval > 0.0f)) Fail("Divider " + Id(divider.m_ID) + " has no U-factor.");
    // The edge U is the one the window's calculation found for this lite (the divider record's
    // own value is 0 when a correlation gives it).
    if (!(list.m_EdgeUvalue > 0.0f)) Fail("Calculation is required before creating IDF report");
    // Compares the divider edge with the centre of the lite that carries the dividers, not with
    // the mean used for the frame. The centre value is above zero here because a lite without a
    // U-factor was refused earlier.
    const float dividerRatio = CalcCondFromUval(list.m_EdgeUvalue, hIn, hOut) / condCenter[static_cast<std::size_t>(last)];
    Log("line 2006 condRatio: " + F(dividerRatio) + " based on uval = " + F(list.m_EdgeUvalue) + " Hin = " + F(hIn) +
        " Hout = " + F(hOut) + "condCenter[" + Id(last) + "] = " + F(condCenter[static_cast<std::size_t>(last)]));
    if (dividerRatio < 1.0f || dividerRatio > 4.0f) {
      Log("Warning last layer condRatio < 1.0 || condRatio > 4.0 failed with condRatio = " + F(dividerRatio));
      const std::string warning = Format(
          "Warning: Typical range for Divider-Edge Glass Conductance to Center-Of-Glass is (1.0-4.0), and this product "
          "has ratio %.2f. While this ratio is outside of the typical range it doesn't mean that it is erroneous. It is "
          "advisable to inspect frame/edge-of-glass models to make sure that there is no error in the model.",
          dividerRatio);
      Log(warning);
      if (warn) ShowMessage(warning);
    }
    // Type 0 is written as DividedLite and every other type as Suspended.
    dividers += std::string(divider.m_Type == 0 ? "DividedLite" : "Suspended") + ",                                   !- Divider Type\n";
    dividers += Fixed(divider.m_Pfd * 0.001, "the divider width") + ",                                      !- Divider Width {m}\n";
    dividers += Format("%d", entry.HorizontalDividers) + ",                                             !- Number of Horizontal Dividers\n";
    dividers += Format("%d", entry.VerticalDividers) + ",                                             !- Number of Vertical Dividers\n";
    dividers += ",                                              !- Divider Outside Projection {m}\n";
    dividers += ",                                              !- Divider Insider Projection {m}\n";
    dividers += Fixed(CalcCondFromUval(divider.m_Uval, hIn, hOut), "the divider conductance") +
                ",                                      !- Divider Conductance {w/m2-K}\n";
    dividers += Fixed(dividerRatio, "the divider-edge conductance ratio") +
                ",                                      !- Ratio of Divider-Edge Glass Conductance to Center-Of-Glass\n";
    dividers += Fixed(divider.m_Abs, "the divider absorptance") + ",                                      !- Divider Solar Absorptance\n";
    dividers += Fixed(divider.m_Abs, "the divider absorptance") + ",                                      !- Divider Visible Absorptance\n";
    dividers += "0.900000,                                      !- Divider Thermal Hemispherical Emissivity\n";
  } else {
    // Keeps the eleven divider fields in their places with no value, so the reveal and sill fields
    // that follow are not read as divider data. A field added to one branch has to be added to the
    // other.
    for (const char* field : {"Divider Type", "Divider Width {m}", "Number of Horizontal Dividers", "Number of Vertical Dividers",
                              "Divider Outside Projection {m}", "Divider Insider Projection {m}", "Divider Conductance {w/m2-K}",
                              "Ratio of Divider-Edge Glass Conductance to Center-Of-Glass", "Divider Solar Absorptance",
                              "Divider Visible Absorptance", "Divider Thermal Hemispherical Emissivity"})
      dividers += std::string(",                                              !- ") + field + "\n";
  }
  dividers += ",                                              !- Outside Reveal Solar Absorptance\n";
  dividers += ",                                              !- Inside Sill Depth (m)\n";
  dividers += ",                                              !- Inside Sill Solar Absorptance\n";
  dividers += ",                                              !- Inside Reveal Depth (m)\n";
  // The last field of the object in every case, so the semicolon stands here for windows with and
  // without dividers.
  dividers += ";                                              !- Inside Reveal Solar Absorptance\n";
  // The average file's inside projection line has one blank more.
  std::string average = dividers;
  const std::string inside = ",                                              !- Divider Insider Projection {m}\n";
  // Finds the line by its exact text. If that text is changed above, it must be changed here too,
  // or the replacement is silently skipped.
  const std::size_t at = average.find(inside);
  if (at != std::string::npos) average.replace(at, inside.size(), ",                                               !- Divider Insider Projection {m}\n");
  // Named after the window's name, which two windows can share.
  if (!NewObject(IdfObjectKind::FrameAndDivider, name, text + dividers, "frame and divider")) {
    Log("bNewItem == FALSE returning S_OK in theory");
    return;
  }
  WriteIdfMain(text + dividers + "\n\n");
  WriteIdfAverage(text + average + "\n\n");
}


// ---- BSDF mode (report types 5 and 6) --------------------------------------------------------

const char* const kRule70 = "!----------------------------------------------------------------------\n";

// The BSDF sections' counterpart of SectionHeader: longer rules, and the main file only. It uses
// the same flag, with the same reset between sections.
void BsdfSectionHeader(int& flag, const char* title) {
  if (flag) return;
  WriteIdfMain(std::string(kRule70) + title + kRule70 + "\n");
  flag = 1;
}

// A shading layer as LoadShade fills it: the row in the system's shade list, which holds the
// openings at the edges, and the shading layer record the row points to.
struct ShadeLayer {
  CShadeListRS row;
  CShadingLayerRS shade;
};

// Whether layer i holds a shading layer that exists (a flagged position without one is glass).
bool IsShadePosition(const ExportedSystem& s, int i) {
  // Three things must hold: the layer row is flagged as shading, the shade list has a row at this
  // position, and that row's record exists. Only a missing layer row is an error; the other two
  // cases answer false, and the position is then written as glass.
  CGlassListRS row;
  if (!row.FindLayer(s.id, i, s.state))
    Fail("Glazing system " + Id(s.id) + " has no layer row " + Id(i + 1) + "; it cannot be exported.");
  if (!row.IsShadingLayer()) return false;
  CShadeListRS shadeRow;
  OpenOnParent(shadeRow, s.id);
  if (!shadeRow.FindIndex(s.id, i, false)) return false;
  CShadingLayerRS shade;
  return OpenOnID(shade, shadeRow.m_ID);
}

// Requires what IsShadePosition only tests. The section writers ask that function first, so a
// failure here means that the data does not hold together.
void LoadShade(const ExportedSystem& s, int i, ShadeLayer& out) {
  OpenOnParent(out.row, s.id);
  if (!out.row.FindIndex(s.id, i, false)) {
    Log("!shadeListRS.Find");
    Fail("Glazing system " + Id(s.id) + " has no shade row for layer " + Id(i + 1) + "; it cannot be exported.");
  }
  if (!OpenOnID(out.shade, out.row.m_ID)) {
    Log("!shadeRS.FindID");
    Fail("Shading layer " + Id(out.row.m_ID) + " of glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  }
}

// Writes the layer without optical values, which the matrices of the whole system supply.
// Thickness, infrared values and conductivity are still needed for the heat balance, and the
// elastic constants describe how the pane bends.
void WriteBsdfGlassLayer(const GlassLayer& l, int& flag) {
  const std::string name = LayerName(l);
  const CGlassRS& g = l.glass;
  const float emisFront = l.flipped ? g.m_emis2 : g.m_emis1, emisBack = l.flipped ? g.m_emis1 : g.m_emis2;
  std::string text = "WindowMaterial:Glazing,\n" + name + ",                                    !- Layer name : " +
                     IdfCommentText(g.m_Name) + "\n";
  text += "BSDF,                                           !- Optical Data Type\n";
  // The optics come from the matrices: no spectral data object exists in this file.
  text += ",                                                   !- Spectral Data name\n";
  text += Fixed(g.m_Thickness * 0.001, "the thickness of glass " + Id(g.m_ID)) + ",                                           !- Thickness\n";
  for (const char* field : {"Solar Transmittance", "Solar Front Reflectance", "Solar Back Reflectance",
                            "Visible Transmittance", "Visible Front Reflectance", "Visible Back reflectance"})
    text += std::string(",                                                   !- ") + field + "\n";
  text += Fixed(g.m_Tir, "Tir") + ",                                           !- IR Transmittance\n";
  text += Fixed(emisFront, "emissivity") + ",                                           !-Front Emissivity\n";
  text += Fixed(emisBack, "emissivity") + ",                                           !-Back Emissivity\n";
  text += Fixed(g.m_Conductivity, "conductivity") + ",                                           !-Conductivity\n";
  text += ",                                                   !-Dirt Correction Factor for Sol/Vis Transmittance\n";
  text += ",                                                   !-Solar Diffusing\n";
  CMaterialRS material;
  // The glass's own material gives the elastic constants when it is set and can be found.
  // Otherwise the fixed values 7.2e10 and 0.22 are written, so the fields are never blank.
  if (g.m_MaterialID != 0 && OpenOnID(material, g.m_MaterialID)) {
    text += Format("%.6e", Finite(material.m_YoungsModulusE, "Young's modulus")) +
            ",                                           !-Young's modulus\n";
    text += Fixed(material.m_PoissonsRatio, "Poisson's ratio") + ";                                           !-Poisson's ratio\n\n\n";
  } else {
    text += "7.2e10,                                             !-Young's modulus\n";
    text += "0.22;                                               !-Poisson's ratio\n\n\n";
  }
  if (!NewObject(IdfObjectKind::GlazingLayer, name, text, "glass layer")) return;
  SectionHeader(flag, "!       Window Glass Layers \n", false);
  WriteIdfMain(text);
}

// The calculation record of the exported glazing system: the one the export's calculation filled.
const F4GlzSysRecord& CalculatedRecord(const ExportedSystem& s) {
  // Looks at the current record first and then through the table. ID and state must both match,
  // because the infrared values of a layer can differ between states. The reference points into
  // the model, so it must not be kept beyond a recalculation.
  const F4Model& model = TheF4Model();
  if (model.Current.ID == s.id && model.Current.ChromicsIndex == s.state) return model.Current;
  for (const F4GlzSysRecord& r : model.GlzSysTable)
    if (r.ID == s.id && r.ChromicsIndex == s.state) return r;
  Fail("Glazing system " + Id(s.id) + " has not been calculated for the export; its shading layers cannot be written.");
}

// The width of gap g; position names the shade's place for the trace ("first layer", "last
// layer", or null for one between gaps).
float GapWidthMM(const ExportedSystem& s, int g, const char* position) {
  // The value comes back in millimetres, unlike the width LoadGap converts, since it is compared
  // with openings in the same unit. A non-null position changes only what is logged before the
  // failure.
  CGapListRS row;
  OpenOnParent(row, s.id);
  if (!row.FindIndex(s.id, g, false)) {
    if (position) {
      Log(std::string(position) + " !gapList.Find, throwing");
      Log(std::string(position) + " FAILED(hr), goto exit");
    }
    Fail("Glazing system " + Id(s.id) + " has no gap row " + Id(g + 1) + "; it cannot be exported.");
  }
  return row.m_Thickness;
}

// An opening as a share of the reference gap, at most 1; without a gap (a shade alone) an
// opening is fully open.
double OpeningRatio(float opening, float gapMM) {
  // The negated comparison also takes in a NaN width. With a gap of 12.7 mm an opening of 5 mm
  // gives 0.3937 and one of 20 mm is cut to 1; without a gap any positive opening counts as 1.
  if (!(gapMM > 0.0f)) return opening > 0.0f ? 1.0 : 0.0;
  return std::min(opening * (1.0f / gapMM), 1.0f);
}

// The values of the complex shade object of layer i of s, after its name. Its openings are shares
// of the gaps of the system it stands in, its infrared values the system's calculation's.
std::string ComplexShadeValues(const ExportedSystem& s, int layers, int i, bool trace = false) {
  // Returns everything after the object's name, so ComplexShadeName can build the text before the
  // name is settled. The trace flag is on only for the call that writes the object, which keeps
  // the log to one set of lines for each shade.
  CGlassListRS glassRow;
  glassRow.FindLayer(s.id, i, s.state);
  ShadeLayer l;
  LoadShade(s, i, l);
  CShadingLayerRS& d = l.shade;
  const F4GlzSysRecord& calc = CalculatedRecord(s);
  const F4LayerRecord& layer = calc.Layer[static_cast<std::size_t>(std::clamp(i, 0, kF4GlzSysMaxLayers - 1))];
  std::string text = ",                                   !- name : " + IdfCommentText(d.m_Name) + "\n";
  // Turns the record's type code into the IDF keyword. Codes 1 and 4 share one keyword, and an
  // unknown code leaves the field blank but in its place.
  switch (d.m_Type) {
    case 0: text += "VenetianHorizontal,                              !- type\n"; break;
    case 5: text += "VenetianVertical,                                !- type\n"; break;
    case 3: text += "Woven,                                           !- type\n"; break;
    case 1:
    case 4: text += "OtherShadingType,                                !- type\n"; break;
    case 2: text += "BSDF,                                           !- type\n"; break;
    case 6: text += "Perforated,                                     !- type\n"; break;
    default: text += ",                                               !- type\n"; break;
  }
  const float thickness = d.GetMaterialThickness();
  // A cellular shade takes the effective conductivity stored in this system's layer row, so it can
  // differ between systems. Other shades take the value of their own record.
  const float conductivity = d.IsCellularShade() ? glassRow.m_Keff : d.GetConductivity();
  text += Format("%.6e", Finite(thickness * 0.001, "the shade thickness")) + ",                                   !- layer thickness\n";
  text += Format("%.6e", Finite(conductivity, "the shade conductivity")) + ",                                   !- layer conductivity\n";
  text += Format("%.6e", Finite(layer.Tir, "the shade IR transmittance")) + ",                                   !- layer IR transmittance\n";
  text += Format("%.6e", Finite(layer.EmisF, "the shade emissivity")) + ",                                   !- layer front emissivity\n";
  text += Format("%.6e", Finite(layer.EmisB, "the shade emissivity")) + ",                                   !- layer back emissivity\n";
  float w = 0.0f;  // a shade alone has no gap
  if (i == 0) {
    if (trace) Log("starting first layer");
    // Picks the gap the openings are measured against. The first layer uses the gap behind it and
    // the last layer the gap before it; a shade that is the only layer keeps 0, which makes every
    // positive opening count as fully open.
    if (layers > 1) w = GapWidthMM(s, 0, "first layer");
  } else if (i == layers - 1) {
    if (trace) Log("starting last layer");
    w = GapWidthMM(s, i - 1, "last layer");
  } else {
    if (trace) Log("starting other layer");
    // A shade between two gaps is measured against the narrower one: with 12 mm on one side and 16
    // mm on the other, an opening of 6 mm is written as 0.5.
    w = std::min(GapWidthMM(s, i - 1, nullptr), GapWidthMM(s, i, nullptr));
  }
  text += Format("%.6e", OpeningRatio(l.row.m_At, w)) + ",                                        !- TopOpeningRatio\n";
  text += Format("%.6e", OpeningRatio(l.row.m_Ab, w)) + ",                                        !- BottomOpeningRatio\n";
  text += Format("%.6e", OpeningRatio(l.row.m_Al, w)) + ",                                        !- LeftSideOpeningRatio\n";
  text += Format("%.6e", OpeningRatio(l.row.m_Ar, w)) + ",                                       !- RightSideOpeningRatio\n";
  // The separator is added below, because this field ends the object for shades without slats and
  // is followed by six more fields for venetian blinds.
  text += Format("%.6e", Finite(d.m_PermeabilityFactor, "the permeability factor"));
  if (d.m_Type == 0 || d.m_Type == 5) {
    text += ",                                        !- FrontOpeningRatio\n";
    // Slat data is stored under the shading layer's own ID. Lengths are converted from millimetres
    // to metres, while the tilt and the conductivity are written as stored.
    CVenetianBlindRS blind;
    if (!OpenOnID(blind, d.m_ID)) Fail("Venetian blind " + Id(d.m_ID) + " has no slat record; it cannot be exported.");
    text += Format("%.4f", blind.m_SlatWidth * 0.001) + ",                                          !- venetian slat width\n";
    text += Format("%.4f", blind.m_SlatSpacing * 0.001) + ",                                          !- venetian slat spacing\n";
    text += Format("%.4f", thickness * 0.001) + ",                                          !- venetian slat thickness\n";
    text += Format("%.4f", static_cast<double>(blind.m_SlatTilt)) + ",                                         !- venetian slat angle\n";
    text += Format("%.4f", static_cast<double>(d.GetConductivity())) + ",                                        !- venetian slat conductivity\n";
    text += Format("%.4f", blind.m_SlatCurvature * 0.001) + ";                                          !- venetian slat curve\n";
  } else {
    text += ";                                        !- FrontOpeningRatio\n";
  }
  return text;
}

// The name of the complex shade object of layer i of s: Shade_<id>_Layer, or, when the file holds
// an object of that name with other values (the shading layer in another system, whose gaps give
// it other openings), Shade_<id>_Glz_<system>_Layer.
std::string ComplexShadeName(const ExportedSystem& s, int layers, int i) {
  ShadeLayer l;
  LoadShade(s, i, l);
  const std::string name = "Shade_" + Id(l.row.m_ID) + "_Layer";
  const std::string values = ComplexShadeValues(s, layers, i);
  // The text compared has to match, character for character, the one WriteGlzSysComplexShadeLayers
  // registers. The fenestration state asks again after the shades are written: the system then
  // finds its own text under the short name and gets the same answer as before.
  if (!IdfNameHoldsOtherText(IdfObjectKind::ComplexShade, name, "WindowMaterial:ComplexShade,\n" + name + values))
    return name;
  return "Shade_" + Id(l.row.m_ID) + "_Glz_" + Id(s.id) + "_Layer";
}

void WriteGlzSysComplexShadeLayers(const ExportedSystem& s, int layers, int& flag) {
  Log("WriteGlzSysComplexShadeLayers init");
  Log("glz.FindID");
  for (int i = 0; i < layers; ++i) {
    if (!IsShadePosition(s, i)) continue;
    // The name is settled before the text is registered. From then on another system with
    // different openings on this shade gets the longer name with its system ID.
    const std::string name = ComplexShadeName(s, layers, i);
    const std::string text = "WindowMaterial:ComplexShade,\n" + name + ComplexShadeValues(s, layers, i, true);
    if (!NewObject(IdfObjectKind::ComplexShade, name, text, "complex shade")) continue;
    BsdfSectionHeader(flag, "!         Complex Shade\n");
    WriteIdfMain(text + "\n\n");
  }
}

// Also loads the gap into d, whether or not it is a vacuum, so the caller can go on to use its
// pillar ID.
bool GapIsVacuum(const ExportedSystem& s, int g, GapData& d) {
  LoadGap(s, g, d);
  return d.gap.m_Vacuum;
}

// Gap record 3 in the first gap gives SupportPillar_3_Gap_1. The gap section refers to pillars
// through this same function.
std::string PillarName(const GapData& d, int g) { return "SupportPillar_" + Id(d.gap.m_ID) + "_Gap_" + Id(g + 1); }

// Only vacuum gaps have pillars; other gaps are passed over. A vacuum gap whose pillar record is
// missing ends the export, because its gap object will refer to the pillar by name.
void WriteGlzSysSupportPillars(const ExportedSystem& s, int layers, int& flag) {
  for (int g = 0; g + 1 < layers; ++g) {
    GapData d;
    if (!GapIsVacuum(s, g, d)) continue;
    CGapPillarRS pillar;
    if (!OpenOnID(pillar, d.gap.m_PillarID))
      Fail("The support pillar " + Id(d.gap.m_PillarID) + " of gap " + Id(d.gap.m_ID) + " is missing; it cannot be exported.");
    const std::string name = PillarName(d, g);
    if (!AddIdfName(IdfObjectKind::SupportPillar, name)) continue;
    BsdfSectionHeader(flag, "!         Support Pillar\n");
    std::string text = "WindowGap:SupportPillar,\n" + name + ",                             !- Name\n";
    // Spacing and radius are stored in millimetres and written in metres.
    text += Significant(pillar.m_Spacing * 0.001, "the pillar spacing") + ",                                             !- spacing\n";
    text += Significant(pillar.m_Radius * 0.001, "the pillar radius") + ";                                             !- radius\n";
    WriteIdfMain(text + "\n\n");
  }
}

// Answers false as well when the system cannot be selected, so it does not report a missing system
// itself.
bool HasDeflection(const ExportedSystem& s) {
  CGlzSysRS system;
  return system.SelectState(s.id, s.state) && system.HasModelOption1();
}

// The deflection input kind: true for measured deflected gap widths.
bool MeasuredDeflection(const ExportedSystem& s) {
  // Fails when the system has no deflection input, so callers ask HasDeflection first and call
  // this only when it is true.
  CDeflectionInputRS input;
  if (!OpenOnID(input, s.id)) Fail("Glazing system " + Id(s.id) + " has no deflection input; it cannot be exported.");
  return input.m_InputType != 0;
}

std::string DeflectionName(const ExportedSystem& s, int g) {
  return "DeflectionState_" + Id(s.id) + "_Measured_Gap_" + Id(g + 1);
}

// Writes one object for each gap when the deflected widths were measured. With pressure and
// temperature input there are no objects, only an empty line; that input appears in the thermal
// model parameters.
void WriteGlzSysDeflectionStates(const ExportedSystem& s, int layers, int& flag) {
  if (!HasDeflection(s)) return;
  if (MeasuredDeflection(s)) {
    if (!flag) {
      WriteIdfMain("!----------------------------------------------------- \n!         Deflection State\n"
                   "!----------------------------------------------------- \n\n");
      flag = 1;
    }
    CDeflectionInputMeasuredDeflectionRS measured;
    OpenOnParent(measured, s.id);
    for (int g = 0; g + 1 < layers; ++g) {
      if (!measured.FindIndex(s.id, g, false))
        Fail("Glazing system " + Id(s.id) + " has no measured deflection of gap " + Id(g + 1) + "; it cannot be exported.");
      const std::string name = DeflectionName(s, g);
      if (!AddIdfName(IdfObjectKind::DeflectionState, name)) continue;
      WriteIdfMain("WindowGap:DeflectionState,\n" + name + ",                  !- name\n" +
                   Significant(measured.m_MeasuredDeflection * 0.001, "a measured deflection") +
                   ";                                             !- Deflected thickness\n\n");
    }
  }
  WriteIdfMain("\n");
}

// Carries the system and the position as well as the gas record, because a gap object holds
// references to the deflection state and pillar of its place. The gas object it names can be
// shared by several gaps.
std::string GapName(const ExportedSystem& s, std::int32_t gapID, int g) {
  return "Gap_" + Id(gapID) + "_Glz_" + Id(s.id) + "_Layer_" + Id(g + 1);
}

// Joins the earlier sections: each gap object names its gas, and where present its deflection
// state and support pillar. All of these are built by the naming functions the defining sections
// used.
void WriteGlzSysGapLayers(const ExportedSystem& s, int layers, int& flag) {
  const bool deflection = HasDeflection(s);
  const bool measured = deflection && MeasuredDeflection(s);
  for (int g = 0; g + 1 < layers; ++g) {
    BsdfSectionHeader(flag, "!         Window Gap Layers\n");
    GapData d;
    LoadGap(s, g, d);
    const std::string name = GapName(s, d.gap.m_ID, g);
    if (!AddIdfName(IdfObjectKind::Gap, name)) continue;
    std::string text = "WindowMaterial:Gap,\n" + name + ",                                !- gap name: " + IdfCommentText(d.gap.m_Name) + "\n";
    text += Significant(d.width, "a gap width") + ",                                             !- thickness\n";
    text += GasObjectName(d.gap.m_ID, d.width) + ",                                     !- Gas (or Gas Mixture) name\n";
    text += Format("%.4f", Finite(d.gap.m_Pressure, "the gap pressure"));
    const bool vacuum = d.gap.m_Vacuum;
    // The object ends at its last used field. A plain gap stops at the pressure, one with
    // deflection goes on to the deflection state, and a vacuum gap to the pillar.
    if (!deflection && !vacuum) {
      text += ";                                             !- pressure\n";
    } else {
      text += ",                                             !- pressure\n";
      // Only measured deflection states are objects of the file; pressure and temperature input
      // is described by the thermal model parameters alone.
      const std::string state = measured ? DeflectionName(s, g) : std::string();
      // The pillar stands after the deflection state, so a vacuum gap has to write that field even
      // when it is blank.
      if (vacuum)
        text += state + ",                                                   !- deflection state\n" + PillarName(d, g) +
                ";                             !- SupportPillar\n";
      else
        text += state + ";                 !- deflection state\n";
    }
    WriteIdfMain(text + "\n\n");
  }
}

// One object per system with the calculation's thermal settings: the standard, the convection
// model around shades, and how deflection was given. The fenestration state refers to it by this
// name.
void WriteGlzSysThermalModelParams(const ExportedSystem& s, int layers, int& flag) {
  const std::string name = "ThermParam_Glz_" + Id(s.id);
  if (!AddIdfName(IdfObjectKind::ThermalModel, name)) return;
  BsdfSectionHeader(flag, "!         Thermal Model Params\n");
  int convection = 0;
  float scalar = 1.0f;
  for (int i = 0; i < layers; ++i) {
    if (!IsShadePosition(s, i)) continue;
    ShadeLayer l;
    LoadShade(s, i, l);
    const std::int32_t type = l.shade.m_Type;
    // Only types 0, 5 and 3 have a convection preference. Other shades leave the defaults, which
    // are written as ISO15099 with a scalar of 1.
    if (type != 0 && type != 5 && type != 3) continue;
    const int kind = type == 3 ? 2 : 1;
    // Types 0 and 5 ask for preference kind 1 and type 3 for kind 2. The position code is 3 for
    // the first layer, 0 for the last and 1 for those between; a shade that is the only layer
    // counts as first. If several layers qualify, the last one sets the model.
    const int position = i == 0 ? 3 : i == layers - 1 ? 0 : 1;
    float setting = scalar;
    convection = GetPreferenceOverride(kind, position, &setting);
    if (convection == 1) scalar = setting;
  }
  std::string text = "WindowThermalModel:Params,\n" + name + ",                                       !- name\n";
  // Values 2 and 3 select the two EN673 forms; any other setting is written as ISO15099.
  const int standard = thePreferences.KELVORStandard;
  text += standard == 2 ? "EN673Declared,                                      !- standard\n"
          : standard == 3 ? "EN673Design,                                        !- standard\n"
                          : "ISO15099,                                           !- standard\n";
  text += convection == 1 ? "ScaledCavityWidth,                                  !- thermal model\n"
          : convection == 2 ? "ConvectiveScalarModel_NoSDThickness,                 !- thermal model\n"
                            : "ISO15099,                                           !- thermal model\n";
  text += Format("%.4f", Finite(scalar, "the convection scalar")) + ",                                             !- SDScalar\n";
  // The deflection model is the last field for none and for measured input. Pressure and
  // temperature input goes on with a blank vacuum pressure and the two initial values, so the
  // semicolon moves to the initial pressure.
  if (!HasDeflection(s)) {
    text += "NoDeflection;                                       !- deflection model\n";
  } else if (MeasuredDeflection(s)) {
    text += "MeasuredDeflection;                                   !- deflection model\n";
  } else {
    CDeflectionInputPressureTempRS input;
    if (!OpenOnID(input, s.id))
      Fail("Glazing system " + Id(s.id) + " has no initial temperature and pressure; it cannot be exported.");
    text += "TemperatureAndPressureInput,                        !- deflection model\n";
    text += ",                                                   !- vacuum pressure\n";
    text += Format("%.4f", Finite(input.m_TemperatureInitial, "the initial temperature")) + ",                                            !- initial temp\n";
    text += Format("%.4f", Finite(input.m_PressureInitial, "the initial pressure")) + ";                                        !- initial pressure\n";
  }
  WriteIdfMain(text + "\n\n");
}

// Ties the BSDF objects together: the thermal parameters, the angle basis, the four system
// matrices, and for each layer its object and two absorptance matrices. Those names are spelled
// out here and again in the basis and matrix sections, so both places have to change together.
void WriteGlzSysComplexFenestrationState(const ExportedSystem& s, int layers, std::int32_t windowID, bool glzSysOnly, int& flag) {
  const std::string g = Id(s.id);
  // For system 180 the name is CFS_Glz_180, or CFS_Win_92_Glz_180 when window 92 is exported. The
  // matrices keep the name without the window in both cases.
  const std::string name = glzSysOnly ? "CFS_Glz_" + g : "CFS_Win_" + Id(windowID) + "_Glz_" + g;
  if (!AddIdfName(IdfObjectKind::ComplexFenestrationState, name)) return;
  BsdfSectionHeader(flag, "!         Complex Fenestration State\n");
  std::string text = "Construction:ComplexFenestrationState,\n" + name + ",                                          !- name\n";
  text += "VARNWindow,                                         !- basis type\n";
  text += "None,                                               !- basis symmetry type\n";
  text += "ThermParam_Glz_" + g + ",                                       !- window thermal model\n";
  text += "CFS_Glz_" + g + "_Basis,                                    !- basis matrix name\n";
  text += "CFS_Glz_" + g + "_TfSol,                                    !- Tfsol\n";
  text += "CFS_Glz_" + g + "_RbSol,                                    !- Rbsol\n";
  text += "CFS_Glz_" + g + "_Tfvis,                                    !- Tfvis\n";
  text += "CFS_Glz_" + g + "_Rbvis,                                    !- Rbvis\n";
  for (int i = 0; i < layers; ++i) {
    const std::string n = Id(i + 1);
    // The same test as in the layer sections, so the name refers to the kind of object that was
    // written for this position.
    if (IsShadePosition(s, i)) {
      text += ComplexShadeName(s, layers, i) + ",                                   !- layer " + n + " name\n";
    } else {
      GlassLayer l;
      LoadLayer(s, i, l);
      text += LayerName(l) + ",                                    !- layer " + n + " name\n";
    }
    text += "CFS_Glz_" + g + "_Layer_" + n + "_fAbs,                             !- fAbs\n";
    // The back absorptance of the last layer closes the object. For the layers before it a gap
    // follows.
    text += "CFS_Glz_" + g + "_Layer_" + n + "_bAbs" + (i + 1 < layers ? "," : ";") + "                             !- bAbs\n";
    if (i + 1 < layers) {
      GapData d;
      LoadGap(s, i, d);
      // Each gap takes its name and two more fields, which stay blank; without them the next
      // layer's name would be read in the wrong place.
      text += GapName(s, d.gap.m_ID, i) + ",                                !- gap " + n + " name\n,\n,\n";
    }
  }
  WriteIdfMain(text + "\n\n");
}

// Gives the basis and matrix sections the cached results of the system after checking them, so the
// two sections can index without testing sizes again. The reference belongs to the optics cache.
const CBsdfIDFData& BsdfData(const ExportedSystem& s) {
  const CBsdfIDFData* entry = FindOpticsCacheEntry(s.id);
  if (!entry || entry->Basis.ringCount <= 0 || !entry->Solar.Tf.HasStorage() || !entry->Visible.Tf.HasStorage())
    Fail("Glazing system " + Id(s.id) + " has no BSDF results; calculate it on the matrix path before the BSDF IDF export.");
  // The basis matrix gives the rings of the results' own basis: the standard one the export
  // calculates on, or the basis a layer's BSDF file brings. Matrices of another size than the
  // basis would be read on the wrong directions.
  const int patches = entry->Basis.patchTotal;
  const AngleBasis& b = entry->Basis;
  // The order of the tests matters: the number of rings is compared with the length of the list
  // before the sum runs over it. Rings of 1, 8 and 16 patches make 25, so patchTotal has to be 25
  // as well.
  bool sized = patches > 0 && b.ringCount > 0 && b.patchCounts.size() >= static_cast<std::size_t>(b.ringCount) &&
               std::accumulate(b.patchCounts.begin(), b.patchCounts.begin() + b.ringCount, 0) == patches;
  // Transmittance and back reflectance, solar and visible, must all be square with one row and one
  // column per patch, 25 by 25 in that example.
  for (const BsdfMatrixSet* set : {&entry->Solar, &entry->Visible})
    for (const DenseMatrix* m : {&set->Tf, &set->Rb})
      sized = sized && m->Rows() == patches && m->Columns() == patches;
  // An absorptance has one value per direction of incidence, so only the number of columns has to
  // equal the number of patches.
  for (const auto* absorptances : {&entry->FrontAbsorptance, &entry->BackAbsorptance})
    for (const DenseMatrix& m : *absorptances) sized = sized && m.Columns() == patches;
  if (!sized)
    Fail("The BSDF results of glazing system " + Id(s.id) + " do not match their angle basis of " + Id(patches) +
         " patches; calculate it again.");
  return *entry;
}

// Writes one row per ring with its angle and its number of patches. The reader works out from
// these which direction each row and column of the other matrices stands for.
void WriteGlzSysBasisMatrix(const ExportedSystem& s, int& flag) {
  const CBsdfIDFData& data = BsdfData(s);
  const std::string name = "CFS_Glz_" + Id(s.id) + "_Basis";
  if (!AddIdfName(IdfObjectKind::BasisMatrix, name)) return;
  BsdfSectionHeader(flag, "!         Basis Matrix\n");
  const AngleBasis& b = data.Basis;
  std::string text = "Matrix:TwoDimension,\n" + name + ",                                   !- basis matrix name\n";
  text += Format("%ld", static_cast<long>(b.ringCount)) + ",                                                 !- number of row\n";
  text += "2,                                                 !- number of colum\n";
  for (int r = 0; r < b.ringCount; ++r) {
    const auto k = static_cast<std::size_t>(r);
    // BsdfData has checked the patch counts but not the list of angles, so its length is tested
    // here before each use.
    if (k >= b.thetas.size() || k >= b.patchCounts.size()) Fail("The angle basis of glazing system " + Id(s.id) + " is incomplete.");
    text += Format("%.5f, %.5f", Finite(b.thetas[k], "a basis angle"), static_cast<double>(static_cast<float>(b.patchCounts[k]))) +
            (r + 1 < b.ringCount ? ",\n" : ";\n");
  }
  WriteIdfMain(text + "\n\n");
}

// The values of a matrix row by row, in lines shorter than 500 characters.
std::string MatrixValues(const DenseMatrix& m, const char* lastFormat, const std::string& what) {
  // Puts the numbers in one row after another, with the column running fastest. lastFormat must
  // bring the closing semicolon, because the last value is the only one printed without a comma.
  std::string out, line;
  const int rows = m.Rows(), columns = m.Columns();
  if (rows <= 0 || columns <= 0 || !m.HasStorage()) Fail("The matrix " + what + " is empty.");
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // Each element is checked on its own, so a single NaN ends the export with the name of the
      // matrix in the message.
      const double v = Finite(m.At(r, c), "an element of " + what);
      const bool last = r == rows - 1 && c == columns - 1;
      const std::string value = last ? Format(lastFormat, v) : Format(r == 0 && c == 0 ? "%10.5f," : " %10.5f,", v);
      // Breaks the line before the value that would bring it to 500 characters. Values of the
      // usual width take 12 characters with blank and comma, so 41 of them fit: 492 characters,
      // where one more would make 504.
      if (line.size() + value.size() >= 500) {
        out += line + "\n";
        line.clear();
      }
      line += value;
    }
  return out + line;
}

// Builds all matrices of the system as one text: the four of the whole system, then front and back
// absorptance for each layer. They are written together or not at all.
void WriteGlzSysMatrixData(const ExportedSystem& s, int layers, int& flag) {
  const CBsdfIDFData& data = BsdfData(s);
  BsdfSectionHeader(flag, "!         Matrix Data\n");
  const std::string g = "CFS_Glz_" + Id(s.id);
  std::string text;
  // Taken from the solar transmittance and used in the headers of all four system matrices;
  // BsdfData has already made sure that they have the same size.
  const std::string rows = Format("%ld", static_cast<long>(data.Solar.Tf.Rows()));
  const std::string columns = Format("%ld", static_cast<long>(data.Solar.Tf.Columns()));
  // oneLine changes only the layout of the header, putting both sizes on one line. last is the
  // format of the final value and closes the object.
  const auto matrix = [&](const std::string& name, const DenseMatrix& m, bool oneLine, const char* last) {
    const std::string header = "Matrix:TwoDimension,\n" + name + ",\n" + rows + (oneLine ? "," : ",\n") + columns + ",\n";
    text += header + MatrixValues(m, last, name) + "\n\n\n";
  };
  matrix(g + "_TfSol", data.Solar.Tf, true, " %10.5f;");
  matrix(g + "_RbSol", data.Solar.Rb, false, " %10.5f;");
  matrix(g + "_Tfvis", data.Visible.Tf, false, " %.5f;\n\n\n");
  matrix(g + "_Rbvis", data.Visible.Rb, false, " %10.5f;");
  // Tested before the loop uses the layer number as an index. A system whose layers were changed
  // since its calculation would otherwise read beyond the cached list.
  if (static_cast<int>(data.FrontAbsorptance.size()) < layers || static_cast<int>(data.BackAbsorptance.size()) < layers)
    Fail("Glazing system " + Id(s.id) + " has " + Id(layers) + " layers but BSDF absorptances of only " +
         Id(static_cast<long>(std::min(data.FrontAbsorptance.size(), data.BackAbsorptance.size()))) + "; calculate it again.");
  for (int n = 1; n <= layers; ++n) {
    const auto k = static_cast<std::size_t>(n - 1);
    for (int side = 0; side < 2; ++side) {
      const DenseMatrix& m = side == 0 ? data.FrontAbsorptance[k] : data.BackAbsorptance[k];
      const std::string name = g + "_Layer_" + Id(n) + (side == 0 ? "_fAbs" : "_bAbs");
      const std::string header = "Matrix:TwoDimension,\n" + name + ",\n1,\n" + Format("%ld", static_cast<long>(m.Columns())) + ",\n";
      text += header + MatrixValues(m, side == 0 ? " %.5f;" : " %10.5f;", name) + "\n\n\n";
    }
  }
  // The matrices of a system on a thermochromic layer are those of the calculation's layer
  // temperature, which differs from window to window.
  if (NewObject(IdfObjectKind::MatrixData, g + "_TfSol", text, "matrix")) WriteIdfMain(text);
}

// The comment header of both IDF files.
void WriteHeader(int reportType) {
  // Type 6 adds a note on the fixed window size; the other types write only the two title lines.
  WriteIdfMain("!       Window Material/Construction file with spectral data in IDF format \n!       Generated by " +
               IdfCommentText(ProgramTitleText()) + "\n" +
               (reportType == 6 ? "!       This report is generated using a window width of 1.4 {m} and a height of 1.5 {m} "
                                  "persuent to AERC standards.\n!       To see the difference from a standard report create "
                                  "an Energy Plus BSDF IDF File report using the same window and compare.\n"
                                : "") +
               "\n\n");
  // The average file holds averaged optical data only: its header does not claim spectra.
  WriteIdfAverage("!       Window Material/Construction file in IDF format \n\n\n");
}

// The IDF objects of the export in their order: the header, then each section for every
// glazing system of the export (a window's also its frames and dividers). A failing section
// throws and ends the export there. namedWindowID (when not negative) names the window's objects.
void WriteIDFReport(bool warn, int reportType, bool isGlzSysOnly, CF5Set* window, long namedWindowID) {
  // Type 4 is the spectral export with constructions, 5 and 6 are the BSDF exports; the entry
  // point has refused all other types. The order of the sections below is the order in the file.
  const bool bsdf = reportType != 4;
  Log("WriteIDFReport starts");
  const F4Model& model = TheF4Model();
  ExportedRecord() = isGlzSysOnly ? "glazing system " + Id(model.Current.ID)
                                  : "window " + Id(namedWindowID >= 0 ? namedWindowID : model.Window.ID);
  // Two lists serve different needs: the sections write each system once, while the frame section
  // needs every lite, including two lites with the same system.
  std::vector<ExportedSystem> systems;  // distinct, in lite order
  std::vector<ExportedSystem> lites;
  if (isGlzSysOnly) {
    // A glazing-system export takes the model's current record and its state, with the spectra of
    // slot 0.
    systems.push_back({model.Current.ID, model.Current.ChromicsIndex, 0});
  } else {
    const int count = std::clamp<int>(model.Window.NGlazingSystems, 1, kF4GlzSysSlots);
    for (int i = 0; i < count; ++i) {
      CGlzSysListRS row;
      if (!row.SelectEntry(model.Window.ID, i, TheWindowMapping().state))
        Fail("Lite " + Id(i + 1) + " of window " + Id(model.Window.ID) + " has no glazing-system row.");
      // The system's row the lite was calculated with (a plain lite beside a chromogenic one: its
      // only row in every state).
      const ExportedSystem s{static_cast<std::int32_t>(window->GetGlzSysID(i)), window->LiteSystemState(i), i};
      lites.push_back(s);
      // A system used by several lites is taken once, with the state and slot of the first lite
      // that has it.
      bool seen = false;
      for (const ExportedSystem& e : systems) seen = seen || e.id == s.id;
      if (!seen) systems.push_back(s);
    }
  }
  // Every system must fit the objects that name its layers before anything is written.
  for (const ExportedSystem& s : systems) {
    const int layers = LayerCount(s);
    CGlzSysRS system;
    const std::string name = system.SelectState(s.id, s.state) ? " (" + system.m_Name + ")" : std::string();
    // A construction also names the gaps, so n layers need 2n - 1 names: five layers make 9 and
    // fit within 10, six make 11 and are refused. A complex fenestration state counts the layers
    // alone, so its limit is compared directly.
    if (!bsdf && 2 * layers - 1 > kIdfConstructionMaxLayers)
      Fail("Glazing system " + Id(s.id) + name + " has " + Id(layers) + " layers: its IDF construction would name " +
           Id(2 * layers - 1) + " glass and gas layers, where a construction can name at most " +
           Id(kIdfConstructionMaxLayers) + ".");
    if (bsdf && layers > kIdfComplexStateMaxLayers)
      Fail("Glazing system " + Id(s.id) + name + " has " + Id(layers) +
           " layers: a complex fenestration state of the IDF file can name at most " + Id(kIdfComplexStateMaxLayers) + ".");
  }
  Log("WriteHeader starts");
  WriteHeader(reportType);
  // A single flag serves all sections. The lambdas hold it by reference, and it must be 0 when a
  // section starts or that section gets no title.
  int flag = 0;
  Log("WriteGlassLayers starts");
  for (const ExportedSystem& s : systems) WriteGlzSysGlassLayers(s, flag);
  // Logs the step even when the section does not apply to this kind of export, then resets the
  // title flag and calls the writer for each system with a fresh layer count. A null line means
  // that the caller has logged the start itself.
  const auto section = [&](const char* line, bool run, const auto& writer) {
    if (line) Log(line);
    if (!run) return;
    flag = 0;
    for (const ExportedSystem& s : systems) writer(s, LayerCount(s));
  };
  Log("WriteComplexShadeLayers starts");
  Log("WriteComplexShadeLayers init");
  if (!bsdf) {
    Log("!isComplexFenIDF");
  } else {
    Log("glzList.Open()");
    Log("glz.Open();");
    Log(isGlzSysOnly ? "isGlzSysOnly, the else condition" : "!isGlzSysOnly");
    flag = 0;
    for (const ExportedSystem& s : systems) {
      if (!isGlzSysOnly) Log("glzList.Find");
      Log("WriteComplexShadeLayers calling WriteGlzSysComplexShadeLayers");
      // Catches only to leave a trace in the log; the failure goes on unchanged to the entry
      // point, as it does from the spectral section below.
      try {
        WriteGlzSysComplexShadeLayers(s, LayerCount(s), flag);
      } catch (const IdfFailure&) {
        Log("WriteComplexShadeLayers calling WriteGlzSysComplexShadeLayers failed, goto exit");
        throw;
      }
    }
  }
  section("WriteGapLayersSupportPillar starts", bsdf, [&](const ExportedSystem& s, int n) { WriteGlzSysSupportPillars(s, n, flag); });
  section("WriteDeflectionState starts", bsdf, [&](const ExportedSystem& s, int n) { WriteGlzSysDeflectionStates(s, n, flag); });
  // Runs for both kinds of export, unlike its neighbours. The BSDF gap objects written next refer
  // to the gases of this step.
  section("WriteGapLayers starts", true, [&](const ExportedSystem& s, int n) { WriteGlzSysGasLayers(s, n, flag); });
  section("WriteGapLayers4BsdfIDF starts", bsdf, [&](const ExportedSystem& s, int n) { WriteGlzSysGapLayers(s, n, flag); });
  section("WriteConstruction starts", !bsdf, [&](const ExportedSystem& s, int) { WriteGlzSysConstruction(s, flag); });
  Log("WriteSpectralData starts");
  Log("WriteSpectralData init");
  if (bsdf) Log("isComplexFenIDF.  Returning hr = S_OK in theory");
  else if (!isGlzSysOnly) Log("!isGlzSysOnly");
  try {
    section(nullptr, !bsdf, [&](const ExportedSystem& s, int n) {
      if (!isGlzSysOnly) Log("Calling WriteGlzSpectralData");
      try {
        WriteGlzSpectralData(s, n, flag);
      } catch (const IdfFailure&) {
        Log("FAILED WriteGlzSpectralData");
        throw;
      } catch (const std::exception&) {
        // Logged here and still a failed export: the spectral objects would be incomplete.
        Log("error caught in WriteGlzSpectralData");
        throw;
      }
    });
  } catch (const IdfFailure&) {
    Log("WriteSpectralData failed with hr = " + std::to_string(kIdfFailed) + ".  goto exit");
    throw;
  }
  if (!isGlzSysOnly) {
    Log("WriteFramesAndDividers starts");
    // window can be dereferenced here: the entry point refuses a window export without one.
    WriteFramesAndDividers(warn, reportType, *window, lites);
  }
  const std::int32_t windowID =
      isGlzSysOnly ? 0 : namedWindowID >= 0 ? static_cast<std::int32_t>(namedWindowID) : model.Window.ID;
  section("WriteThermalModelParameters starts", bsdf, [&](const ExportedSystem& s, int n) { WriteGlzSysThermalModelParams(s, n, flag); });
  // Comes after the shade section because the name of a shade object depends on what the file
  // already holds. Asked earlier, ComplexShadeName could give a name other than the one used for
  // writing.
  section("WriteComplexFenestrationState starts", bsdf,
          [&](const ExportedSystem& s, int n) { WriteGlzSysComplexFenestrationState(s, n, windowID, isGlzSysOnly, flag); });
  section("WriteBasisMatrix starts", bsdf, [&](const ExportedSystem& s, int) { WriteGlzSysBasisMatrix(s, flag); });
  section("WriteMatrixData starts", bsdf, [&](const ExportedSystem& s, int n) { WriteGlzSysMatrixData(s, n, flag); });
}

}  // namespace

// Takes the two surface films out of a U-factor by subtracting their resistances. U = 2.7 with
// films of 8 and 30 gives 0.3704 - 0.125 - 0.0333 = 0.2120, a conductance of about 4.72.
float CalcCondFromUval(float u, float hIn, float hOut) {
  // Zero, negative and NaN input gives 0, so callers that divide by the result have to check the
  // U-factor themselves beforehand.
  if (!(u > 0.0f)) return 0.0f;
  const float c = 1.0f / (1.0f / u - 1.0f / hIn - 1.0f / hOut);
  // With films of 8 and 30 the films alone allow a U-factor of about 6.32. Above that the
  // remaining resistance is negative, for U = 7 about -0.0155, and 500 stands in as a very high
  // conductance.
  return c < 0.0f ? 500.0f : c;
}

// Returns 0 when everything was written and 1 otherwise. No exception leaves this function:
// failures of the sections, standard exceptions and unknown ones all end in the same return value,
// each after the record has been marked as failed.
int WriteEnergyPlusIDFFile(bool warn, int reportType, bool isGlzSysOnly, CF5Set* window, long namedWindowID) {
  Log("Starting WriteEnergyPlusIDFFile(" + std::to_string(warn ? 1 : 0) + ", " + std::to_string(reportType) + ", " +
      std::to_string(isGlzSysOnly ? 1 : 0) + ")");
  // The common way out for failures with a message: mark, log, show, and return 1 so that callers
  // can return its result directly.
  const auto refuse = [warn](const std::string& text) {
    // A record that is not written whole leaves no IDF file.
    MarkIdfRecordFailed();
    Log(text);
    // In a batch run the message is logged and collected.
    (void)warn;
    ShowMessage(text);
    return 1;
  };
  if (reportType < 4 || reportType > 6) return refuse("Report type " + std::to_string(reportType) + " is not an IDF export.");
  const bool bsdf = reportType != 4;
  Log(std::string("isComplexFenIDF: ") + (bsdf ? "1" : "0"));
  // The files are opened beforehand for one kind of export. The section writers ask IsIdfBsdfMode
  // themselves, so a report type of the other kind would mix the two formats in one file.
  if (bsdf != IsIdfBsdfMode()) return refuse("The IDF files are not open for this kind of export.");
  // The spectral export writes to two files and needs both. A closed file is logged and marked as
  // failed but shows no message, unlike the refusals around it.
  if (!bsdf && (!IsIdfMainFileOpen() || !IsIdfAverageFileOpen())) {
    Log("if(!isComplexFenIDF && (m_pfAvg == NULL || m_pfSpec == NULL)) returning 1");
    Log(std::string("isComplexFenIDF: 0, m_pfAvg: ") + (IsIdfAverageFileOpen() ? "open" : "0000000000000000") +
        ", mpfSpec: " + (IsIdfMainFileOpen() ? "open" : "0000000000000000"));
    MarkIdfRecordFailed();
    return 1;
  }
  if (bsdf && !IsIdfMainFileOpen()) {
    Log("if (isComplexFenIDF && m_pfSpec == NULL) returning 1");
    MarkIdfRecordFailed();
    return 1;
  }
  if (!isGlzSysOnly && !window) return refuse("No window is positioned for the IDF export.");
  Log("Write IDF File starts");
  // IdfFailure is not derived from std::exception, so it needs a handler of its own; the standard
  // handler would not catch it and its text would be lost in the last one.
  try {
    WriteIDFReport(warn, reportType, isGlzSysOnly, window, namedWindowID);
  } catch (const IdfFailure& f) {
    refuse(f.text);
    Log("if(FAILED(WriteIDFReport(warn, reportType, isGlzSysOnly)))");
    Log("Write IDF File failed");
    return 1;
  } catch (const std::exception& e) {
    Log("Caught std error");
    Log(e.what());
    refuse(std::string("The IDF export failed: ") + e.what());
    Log("if(FAILED(WriteIDFReport(warn, reportType, isGlzSysOnly)))");
    Log("Write IDF File failed");
    return 1;
  } catch (...) {
    Log("Caught unknown error");
    Log("Something threw an unknown error in if (!isComplexFenIDF && (m_pfAvg == NULL || m_pfSpec == NULL)).  Setting rc = 1");
    refuse("The IDF export failed.");
    Log("Write IDF File failed");
    return 1;
  }
  // The writers do not look at the result of each write. A failed one is noticed only here, once
  // all sections have run, and turns an export that seemed complete into a failed one.
  if (IdfWriteFailed()) {
    Log("Write IDF File failed");
    return refuse("The IDF files could not be written completely.");
  }
  Log("Write IDF File succeeded");
  return 0;
}
