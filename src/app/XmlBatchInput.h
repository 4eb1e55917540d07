#pragma once
// XML batch input: glazing systems and the shading layers they need, defined in a file,
// stored in the main library database and calculated.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "glzsys/records/F4GlzSysRecord.h"

// Processes the file; records its failures in the application's exit code. 0 when the whole
// file was processed without an error, -1 otherwise.
int ProcessXML(const std::string& path);

namespace xmlbatch {

// The definitions of the ShadingLayer groups, as read from their attributes.
struct ShadeLayerDef {
  std::int32_t id = 0;
  std::string name;
  std::int32_t type = 0;
  std::int32_t shadeMaterialId = 0;
  float permeabilityFactor = 0;
  std::string bsdfPath;
  std::int32_t convectionFactor = 0;
};

struct VenetianBlindDef {
  std::int32_t id = 0;
  float slatWidth = 0, slatSpacing = 0, slatTilt = 0, slatCurvature = 0;
};

struct WovenShadeDef {
  std::int32_t id = 0;
  float threadDiameter = 0, threadSpacing = 0, shadeThickness = 0;
};

struct FrittedGlassDef {
  std::int32_t id = 0;
  std::int32_t substrateId = 0, fritSpecularId = 0, fritDiffuseId = 0;
  float fritCoverage = 0;
};

struct ShadeMaterialDef {
  std::int32_t id = 0;
  std::string name, source;
  std::int32_t spectralData = 0, angularFunction = 0;
  float thickness = 0, tsol = 0, tsol2 = 0, rsol1 = 0, rsol2 = 0, tvis = 0, tvis2 = 0, rvis1 = 0, rvis2 = 0;
  float tir = 0, emis1 = 0, emis2 = 0, conductivity = 0;
  std::int32_t specularity = 0;
};

struct GlassLayerDef {
  std::int32_t id = 0;
  std::string name;
  bool shadeFlag = false;
  bool flipped = false;
};

struct GapLayerDef {
  std::int32_t id = 0;
  std::string name;
  float thickness = 0;
};

struct GlzSysDef {
  // Set when the element cannot be stored (missing ID, layer counts); the run ends there.
  std::string error;
  std::int32_t id = 0;
  std::string name;
  float height = 0, width = 0, tilt = 0;
  std::int32_t environmentalConditions = 0;
  int numberOfLayers = 0;
  std::string comment, csvOutputPath, bsdfOutputPath;
  // The chromogenic state the system's output is written for; none when the file gives none.
  std::optional<std::int32_t> chromogenicStateIndex;
  std::vector<GlassLayerDef> glass;  // numberOfLayers entries
  std::vector<GapLayerDef> gaps;     // numberOfLayers - 1 entries
};

// Attribute texts of CalcOptions; empty when missing.
struct CalcOptionsDef {
  std::string bsdfCalc, specularMatrixCalc, basis;
  bool writeEPlusBsdfIdf = false;
  bool autoOverwrite = false;
};

struct BatchInput {
  CalcOptionsDef options;
  bool hasGlazingSystems = false;
  std::vector<ShadeLayerDef> shadeLayers;
  std::vector<VenetianBlindDef> venetianBlinds;
  std::vector<WovenShadeDef> wovenShades;
  std::vector<FrittedGlassDef> frittedGlasses;
  std::vector<ShadeMaterialDef> shadeMaterials;
  std::vector<GlzSysDef> systems;
};

// As many layers as the calculation takes.
inline constexpr int kMaxGlazingSystemLayers = kF4GlzSysMaxLayers;

// Reads the XML text. False with the reason (and the line for a syntax error) in error when
// it is not well-formed XML or its root is not F6XMLInput, or when an ID of a shading-layer
// definition is not a whole 32-bit number or a shading layer's Type is not one the program
// knows.
bool ParseBatchInput(const std::string& text, BatchInput& out, std::string& error);
// "YES" in any letter case.
bool IsYes(const std::string& text);
// The matrix basis of a Basis text: 0 standard, 1 half-size, 2 quarter-size; 0 for any other.
int BasisFromText(const std::string& text);

}  // namespace xmlbatch
