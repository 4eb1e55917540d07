#include "reports/writers/IdfExportWriter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/IniFile.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "glzsys/GlassListRS.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/RecordLookup.h"
#include "glzsys/engine/F4Model.h"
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
  std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw IdfFailure{text}; }

void Log(const std::string& text) { AddInfoToDefaultLog(text); }

// A glazing system of the exported record and the spectral-block slot its mapping filled.
struct ExportedSystem {
  std::int32_t id = 0;
  int state = 0;
  int slot = 0;
};

std::string Id(long id) { return std::to_string(id); }

// The gas object name's width parts: "%.4f" of the single-precision width in m, split at the point.
std::pair<std::string, std::string> WidthParts(float widthMetres) {
  const std::string text = Format("%.4f", static_cast<double>(widthMetres));
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return {text, "0"};
  return {text.substr(0, point), text.substr(point + 1)};
}

std::string GasObjectName(std::int32_t gapID, float widthMetres) {
  const auto [whole, fraction] = WidthParts(widthMetres);
  return "Gap_" + Id(gapID) + "_W_" + whole + "_" + fraction;
}

// A value that must be a finite number in the file.
double Finite(double value, const std::string& what) {
  if (!std::isfinite(value)) Fail("The value of " + what + " is not a number; the data it comes from is missing.");
  return value;
}

std::string Fixed(double value, const std::string& what) { return Format("%f", Finite(value, what)); }

void SectionHeader(int& flag, const char* title, bool averageToo, const char* rule = "!----------------------------------------------------- \n",
                   const char* end = "\n") {
  if (flag) return;
  const std::string text = std::string(rule) + title + rule + end;
  WriteIdfMain(text);
  if (averageToo) WriteIdfAverage(text);
  flag = 1;
}

struct GlassLayer {
  CGlassListRS row;
  CGlassRS glass;
  bool flipped = false;
};

// The layer row and glass record of position i; refuses shading layers and missing rows.
void LoadLayer(const ExportedSystem& s, int i, GlassLayer& out) {
  if (!out.row.FindLayer(s.id, i, s.state))
    Fail("Glazing system " + Id(s.id) + " has no layer row " + Id(i + 1) + "; it cannot be exported.");
  if (out.row.IsShadingLayer())
    Fail("Energy Plus and DOE-2 reports are not currently available for windows with shading layers.");
  if (!OpenOnID(out.glass, out.row.m_ID))
    Fail("Glass " + Id(out.row.m_ID) + " of glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  out.flipped = out.row.m_Flip != 0;
}

std::string LayerName(const GlassLayer& l) { return "Glass_" + Id(l.row.m_ID) + (l.flipped ? "F" : "") + "_Layer"; }

// Points of a layer's spectrum up to 2.5 micrometres, as the calculation holds them.
int SpectralPoints(const ExportedSystem& s, int i) {
  const SpectralArrays* block = TheF4Model().Spectra[static_cast<std::size_t>(std::clamp(s.slot, 0, kF4GlzSysSlots - 1))].get();
  if (!block) return 0;
  const int n = std::clamp<int>(block->NumWavelengths[i + 1], 0, kF4MaxWavelengths);
  int kept = 0;
  for (int k = 1; k <= n; ++k)
    if (block->Wavelength[i + 1][k] <= 2.5) ++kept;
  return kept;
}

void WriteGlassLayers(const ExportedSystem& s, int& flag) {
  CGlzSysRS system;
  if (!system.SelectState(s.id, s.state)) Fail("Glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  const std::int32_t layers = system.m_NLayers;
  system.Close();
  for (int i = 0; i < layers; ++i) {
    GlassLayer l;
    LoadLayer(s, i, l);
    const std::string name = LayerName(l);
    if (!AddIdfName(IdfObjectKind::GlazingLayer, name)) continue;
    SectionHeader(flag, "!       Window Glass Layers \n", true);
    const CGlassRS& g = l.glass;
    const float rsolFront = l.flipped ? g.m_Rsol2 : g.m_Rsol1, rsolBack = l.flipped ? g.m_Rsol1 : g.m_Rsol2;
    const float rvisFront = l.flipped ? g.m_Rvis2 : g.m_Rvis1, rvisBack = l.flipped ? g.m_Rvis1 : g.m_Rvis2;
    const float emisFront = l.flipped ? g.m_emis2 : g.m_emis1, emisBack = l.flipped ? g.m_emis1 : g.m_emis2;
    const bool spectral = SpectralPoints(s, i) > 0;
    const std::string comment = IdfCommentText(g.m_Name);
    const std::string pad(std::max<int>(1, 52 - static_cast<int>(name.size()) - 1), ' ');
    std::string common;
    common += Fixed(g.m_Thickness * 0.001, "the thickness of glass " + Id(g.m_ID)) + ",                                           !- Thickness\n";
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
    std::string average = "WindowMaterial:Glazing,\n" + name + "Avg," + std::string(pad.size() > 3 ? pad.size() - 3 : 1, ' ') +
                          "!- Layer name : " + comment + "\n";
    average += "SpectralAverage,                                    !- Optical Data Type\n";
    average += ",                                                   !- Spectral Data name\n";
    average += common;
    averages(average);
    tail(average);
    WriteIdfMain(main);
    WriteIdfAverage(average);
  }
}

struct GapData {
  CGapListRS row;
  CGapRS gap;
  float width = 0.0f;  // m
};

void LoadGap(const ExportedSystem& s, int g, GapData& out) {
  OpenOnParent(out.row, s.id);
  if (!out.row.FindIndex(s.id, g, false))
    Fail("Glazing system " + Id(s.id) + " has no gap row " + Id(g + 1) + "; it cannot be exported.");
  if (!OpenOnID(out.gap, out.row.m_ID))
    Fail("Gap " + Id(out.row.m_ID) + " of glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  out.width = static_cast<float>(out.row.m_Thickness * 0.001f);
  Finite(out.width, "the width of gap " + Id(g + 1));
}

std::string GasType(const std::string& name) {
  for (const char* pure : {"Air", "Argon", "Krypton", "Xenon"}) {
    if (name.size() != std::char_traits<char>::length(pure)) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size(); ++k)
      same = same && std::tolower(static_cast<unsigned char>(name[k])) == std::tolower(static_cast<unsigned char>(pure[k]));
    if (same) return pure;
  }
  return std::string();
}

std::string Significant(double value, const std::string& what) { return Format("%.6g", Finite(value, what)); }

void WriteGases(const ExportedSystem& s, int layers, int& flag) {
  for (int g = 0; g + 1 < layers; ++g) {
    GapData d;
    LoadGap(s, g, d);
    const std::string name = GasObjectName(d.gap.m_ID, d.width);
    if (!AddIdfName(IdfObjectKind::Gas, name)) continue;
    SectionHeader(flag, "!         Window Gas Layers\n", true,
                  "!----------------------------------------------------------------------\n");
    std::string text;
    const std::string thickness = Significant(d.width, "a gap width");
    if (d.gap.m_nGasses <= 1) {
      const std::string type = GasType(d.gap.m_Name);
      text += "WindowMaterial:Gas,\n";
      text += name + ",                                     !- gap name - " + IdfCommentText(d.gap.m_Name) + "\n";
      text += (type.empty() ? std::string("Custom") : type) + ",                                                !- type\n";
      if (type.empty()) {
        // A custom gas carries its property coefficients.
        const CGapRS& p = d.gap;
        text += thickness + ",                                             !- thickness\n";
        const std::pair<double, const char*> coefficients[] = {
            {p.m_ConductivityA, "Conductivity Coefficient A"}, {p.m_ConductivityB, "Conductivity Coefficient B"},
            {p.m_ConductivityC, "Conductivity Coefficient C"}, {p.m_ViscosityA, "Viscosity Coefficient A"},
            {p.m_ViscosityB, "Viscosity Coefficient B"},       {p.m_ViscosityC, "Viscosity Coefficient C"},
            {p.m_CpA, "Specific Heat Coefficient A"},          {p.m_CpB, "Specific Heat Coefficient B"},
            {p.m_CpC, "Specific Heat Coefficient C"},          {p.m_MolecularWeight, "Molecular Weight"}};
        for (const auto& [value, field] : coefficients)
          text += Format("%.6e", Finite(value, field)) + ",                                      !- " + field + "\n";
        text += Format("%.6f", Finite(p.m_SpecificHeatRatio, "the specific heat ratio")) +
                ";                                           !- Specific Heat Ratio\n\n\n";
      } else {
        text += thickness + ";                                             !- thickness\n\n\n";
      }
    } else {
      std::vector<std::pair<std::string, float>> components;
      CGapMixRS mix;
      OpenOnParent(mix, d.gap.m_ID);
      for (int j = 0; j < d.gap.m_nGasses; ++j) {
        if (!mix.FindIndex(d.gap.m_ID, j, false))
          Fail("Gas mixture " + Id(d.gap.m_ID) + " has no component " + Id(j + 1) + "; it cannot be exported.");
        CGapRS component;
        if (!OpenOnID(component, mix.m_GapID))
          Fail("Gas " + Id(mix.m_GapID) + " of the mixture " + Id(d.gap.m_ID) + " is missing; it cannot be exported.");
        const std::string type = GasType(component.m_Name);
        if (type.empty())
          Fail("Gas " + Id(mix.m_GapID) + " (" + component.m_Name + ") of the mixture " + Id(d.gap.m_ID) +
               " is not air, argon, krypton or xenon; a mixture in the IDF file can hold only these.");
        components.emplace_back(type, mix.m_Percentage);
      }
      text += "WindowMaterial:GasMixture,\n";
      text += name + ",                                  !- gap name ";
      for (std::size_t j = 0; j < components.size(); ++j)
        text += components[j].first + " (" + Format("%.0f", components[j].second * 100.0) + "%) " +
                (j + 1 < components.size() ? "/ " : "");
      text += "mix\n";
      text += thickness + ",                                          !- thickness\n";
      text += Format("%ld", static_cast<long>(components.size())) +
              ",                                               !- Number of Gases in the mixture\n";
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

void WriteConstruction(const ExportedSystem& s, int& flag) {
  CGlzSysRS system;
  if (!system.SelectState(s.id, s.state)) Fail("Glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  const std::string name = "GlzSys_" + Id(s.id);
  if (!AddIdfName(IdfObjectKind::Construction, name)) return;
  SectionHeader(flag, "!       Window Construction \n", true);
  std::string main = "CONSTRUCTION,\n" + name + ",                                    !- Glazing System name: " +
                     IdfCommentText(system.m_Name) + "\n";
  std::string average = main;
  const int layers = system.m_NLayers;
  system.Close();
  for (int i = 0; i < layers; ++i) {
    GlassLayer l;
    LoadLayer(s, i, l);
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

void WriteSpectralData(const ExportedSystem& s, int layers, int& flag) {
  const SpectralArrays* block = TheF4Model().Spectra[static_cast<std::size_t>(std::clamp(s.slot, 0, kF4GlzSysSlots - 1))].get();
  for (int i = 0; i < layers; ++i) {
    GlassLayer l;
    LoadLayer(s, i, l);
    if (!block || SpectralPoints(s, i) == 0) continue;  // written with its averages instead
    const std::string name = LayerName(l) + "_SpecDat";
    if (!AddIdfName(IdfObjectKind::SpectralData, name)) continue;
    SectionHeader(flag, "!       Window Spectral Data \n", false, "!----------------------------------------------------- \n", "");
    std::string text = "\nMaterialProperty:GlazingSpectralData,\n" + name + ",                            !- Spectral Data Name\n";
    const int n = std::clamp<int>(block->NumWavelengths[i + 1], 0, kF4MaxWavelengths);
    bool first = true;
    for (int k = 1; k <= n; ++k) {
      const double w = block->Wavelength[i + 1][k];
      if (w > 2.5) continue;
      if (!first) text += ",\n";
      first = false;
      text += Format("%f,%f,%f,%f", Finite(w, "a wavelength"), Finite(block->T[i + 1][k], "a transmittance"),
                     Finite(block->Rf[i + 1][k], "a reflectance"), Finite(block->Rb[i + 1][k], "a reflectance"));
    }
    WriteIdfMain(text + ";\n\n");
  }
}

int LayerCount(const ExportedSystem& s) {
  CGlzSysRS system;
  if (!system.SelectState(s.id, s.state)) Fail("Glazing system " + Id(s.id) + " is missing; it cannot be exported.");
  return system.m_NLayers;
}

// Sets the unit system to SI for the frame section and puts it back on every way out.
struct SiUnits {
  int saved = theUnitSystem;
  SiUnits() { theUnitSystem = 1; }
  ~SiUnits() { theUnitSystem = saved; }
};

void WriteFramesAndDividers(bool warn, CF5Set& window, const std::vector<ExportedSystem>& lites) {
  const F4WindowRecord& w = TheF4Model().Window;
  const std::string windowName = IdfFieldText(WideBufferToString(w.Name, 256));
  const std::string name = windowName + "-Frame";
  if (!AddIdfName(IdfObjectKind::FrameAndDivider, name)) return;
  SiUnits si;
  IniFile& ini = RunningProgram().m_IniFile;
  const float hIn = ini.GetFloat("FENRIK7", "EnergyPlusHin", 8.0f);
  const float hOut = ini.GetFloat("FENRIK7", "EnergyPlusHout", 30.0f);
  const int liteCount = static_cast<int>(lites.size());

  std::array<float, 2> condCenter{};
  std::array<std::int32_t, 2> liteSystem{};
  float condCenterSum = 0.0f;
  for (int i = 0; i < liteCount && i < 2; ++i) {
    CGlzSysListRS row;
    if (!row.SelectEntry(w.ID, i, TheWindowMapping().state))
      Fail("Lite " + Id(i + 1) + " of window " + Id(w.ID) + " has no glazing-system row; calculate the window first.");
    if (!(row.m_Uvalue > 0.0f))
      Fail("Lite " + Id(i + 1) + " of window " + Id(w.ID) + " has no centre-of-glass U-factor; calculate the window first.");
    condCenter[static_cast<std::size_t>(i)] = CalcCondFromUval(row.m_Uvalue, hIn, hOut);
    liteSystem[static_cast<std::size_t>(i)] = row.m_GlzSysID;
    condCenterSum += condCenter[static_cast<std::size_t>(i)];
  }
  const float condCenterAvg = condCenterSum / static_cast<float>(std::max(liteCount, 1));

  static const int kSlots[3][9] = {{3, 3, 0, 0, 1, 1, 2, 2, -1}, {5, 6, 0, 2, 1, 1, 4, 4, 3}, {6, 6, 0, 0, 1, 4, 2, 5, 3}};
  const int* slots = kSlots[w.Type == 3 ? 1 : w.Type == 4 ? 2 : 0];
  double area = 0, edgeArea = 0, widthSum = 0, condSum = 0, ratioSum = 0, absSum = 0;
  for (int k = 0; k < 9; ++k) {
    const int section = slots[k];
    if (section < 0) continue;
    CFrameListRS list;
    if (!list.SelectIndexes(w.ID, {section})) continue;
    CFrameRS frame;
    if (!frame.SelectID(list.m_FrameID)) Fail("Frame " + Id(list.m_FrameID) + " of window " + Id(w.ID) + " is missing.");
    if (!(list.m_Uvalue > 0.0f) || !(list.m_EdgeUvalue > 0.0f))
      Fail("Calculation is required before creating IDF report");
    widthSum += list.m_Area * frame.m_Pfd;
    condSum += list.m_Area * CalcCondFromUval(list.m_Uvalue, hIn, hOut);
    long first = -1, second = -1;
    const int count = window.GetFrameGlzSysIDs(section, first, second);
    const float condEdge = CalcCondFromUval(list.m_EdgeUvalue, hIn, hOut);
    float ratio = condEdge / condCenterAvg;
    if (count == 1) {
      for (int i = 0; i < liteCount && i < 2; ++i)
        if (first == liteSystem[static_cast<std::size_t>(i)]) {
          ratio = condEdge / condCenter[static_cast<std::size_t>(i)];
          break;
        }
    }
    ratioSum += list.m_EdgeArea * ratio;
    absSum += frame.m_Abs * list.m_Area;
    area += list.m_Area;
    edgeArea += list.m_EdgeArea;
  }
  if (area == 0) area = 1;
  if (edgeArea == 0) edgeArea = 1;
  const double width = widthSum / area * 0.001, conductance = condSum / area, ratio = ratioSum / edgeArea,
               absorptance = absSum / area;
  if (ratio < 1.0 || ratio > 4.0) {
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
  text += Fixed(absorptance, "the frame absorptance") + ",                                      !- Frame Solar absorptance\n";
  text += Fixed(absorptance, "the frame absorptance") + ",                                      !- Frame Visible absorptance\n";
  text += "0.9,                                           !- Frame Thermal hemispherical Emissivity\n";

  // One divider part: the last lite's, when that lite has dividers.
  const int last = std::min(liteCount, 2) - 1;
  const auto& entry = w.GlazingSystem[static_cast<std::size_t>(std::max(last, 0))];
  std::string dividers;
  if (last >= 0 && entry.HorizontalDividers + entry.VerticalDividers > 0) {
    CDividerListRS list;
    if (!list.SelectIndex(w.ID, last, false)) Fail("Lite " + Id(last + 1) + " of window " + Id(w.ID) + " has no divider row.");
    CDividerRS divider;
    if (!divider.SelectID(list.m_DividerID)) Fail("Divider " + Id(list.m_DividerID) + " of window " + Id(w.ID) + " is missing.");
    if (!(divider.m_Uval > 0.0f) || !(divider.m_U_edge > 0.0f)) Fail("Divider " + Id(divider.m_ID) + " has no U-factor.");
    const float dividerRatio = CalcCondFromUval(divider.m_U_edge, hIn, hOut) / condCenter[static_cast<std::size_t>(last)];
    if (dividerRatio < 1.0f || dividerRatio > 4.0f) {
      const std::string warning = Format(
          "Warning: Typical range for Divider-Edge Glass Conductance to Center-Of-Glass is (1.0-4.0), and this product "
          "has ratio %.2f. While this ratio is outside of the typical range it doesn't mean that it is erroneous. It is "
          "advisable to inspect frame/edge-of-glass models to make sure that there is no error in the model.",
          dividerRatio);
      Log(warning);
      if (warn) ShowMessage(warning);
    }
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
  dividers += ";                                              !- Inside Reveal Solar Absorptance\n";
  WriteIdfBoth(text + dividers + "\n\n");
}

}  // namespace

float CalcCondFromUval(float u, float hIn, float hOut) {
  if (!(u > 0.0f)) return 0.0f;
  const float c = 1.0f / (1.0f / u - 1.0f / hIn - 1.0f / hOut);
  return c < 0.0f ? 500.0f : c;
}

int WriteEnergyPlusIDFFile(bool warn, int reportType, bool isGlzSysOnly, CF5Set* window) {
  Log("Starting WriteEnergyPlusIDFFile(" + std::to_string(warn ? 1 : 0) + ", " + std::to_string(reportType) + ", " +
      std::to_string(isGlzSysOnly ? 1 : 0) + ")");
  const auto refuse = [warn](const std::string& text) {
    Log(text);
    // In a batch run the message is logged and collected.
    (void)warn;
    ShowMessage(text);
    return 1;
  };
  if (reportType != 4) return refuse("Only the Energy Plus IDF export (spectral and averaged files) is written by this program.");
  if (!IsIdfMainFileOpen() || !IsIdfAverageFileOpen()) {
    Log("if(!isComplexFenIDF && (m_pfAvg == NULL || m_pfSpec == NULL)) returning 1");
    return 1;
  }
  if (!isGlzSysOnly && !window) return refuse("No window is positioned for the IDF export.");
  Log("Write IDF File starts");
  try {
    const F4Model& model = TheF4Model();
    std::vector<ExportedSystem> systems;  // distinct, in lite order
    std::vector<ExportedSystem> lites;
    if (isGlzSysOnly) {
      systems.push_back({model.Current.ID, model.Current.ChromicsIndex, 0});
    } else {
      const int count = std::clamp<int>(model.Window.NGlazingSystems, 1, kF4GlzSysSlots);
      for (int i = 0; i < count; ++i) {
        CGlzSysListRS row;
        if (!row.SelectEntry(model.Window.ID, i, TheWindowMapping().state))
          Fail("Lite " + Id(i + 1) + " of window " + Id(model.Window.ID) + " has no glazing-system row.");
        const ExportedSystem s{row.m_GlzSysID, row.m_ChromicsIndex, i};
        lites.push_back(s);
        bool seen = false;
        for (const ExportedSystem& e : systems) seen = seen || e.id == s.id;
        if (!seen) systems.push_back(s);
      }
    }
    Log("WriteHeader starts");
    WriteIdfMain("!       Window Material/Construction file with spectral data in IDF format \n!       Generated by " +
                 IdfCommentText(ProgramTitleText()) + "\n\n\n");
    WriteIdfAverage("!       Window Material/Construction file with spectral data in IDF format \n\n\n");
    int flag = 0;
    Log("WriteGlassLayers starts");
    for (const ExportedSystem& s : systems) WriteGlassLayers(s, flag);
    Log("WriteGapLayers starts");
    flag = 0;
    for (const ExportedSystem& s : systems) WriteGases(s, LayerCount(s), flag);
    Log("WriteConstruction starts");
    flag = 0;
    for (const ExportedSystem& s : systems) WriteConstruction(s, flag);
    Log("WriteSpectralData starts");
    flag = 0;
    for (const ExportedSystem& s : systems) WriteSpectralData(s, LayerCount(s), flag);
    if (!isGlzSysOnly) {
      Log("WriteFramesAndDividers starts");
      WriteFramesAndDividers(warn, *window, lites);
    }
  } catch (const IdfFailure& f) {
    refuse(f.text);
    Log("Write IDF File failed");
    return 1;
  } catch (const std::exception& e) {
    Log("Caught std error");
    refuse(std::string("The IDF export failed: ") + e.what());
    Log("Write IDF File failed");
    return 1;
  }
  if (IdfWriteFailed()) {
    Log("Write IDF File failed");
    return refuse("The IDF files could not be written completely.");
  }
  Log("Write IDF File succeeded");
  return 0;
}
