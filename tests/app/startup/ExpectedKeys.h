/*
 * Builds a flat list of setting names by appending to one vector in three stages: a fixed opening
 * group, a numbered group generated by a loop, and a fixed closing group. Position carries
 * meaning, so a name added, dropped or moved shifts the index of everything after it.
 */
#pragma once
// The keys the settings reader reads at start-up, in its order.
#include <string>
#include <vector>

// Being inline, the definition can sit in a header included by several test sources without
// clashing at link time. Each call returns a fresh vector that the caller may change freely.
inline std::vector<std::string> ReadKeys() {
  std::vector<std::string> keys = {
      "UnitSystem", "DisplayPrecision", "DebugMode", "CreateLogFile", "ShowCRWarning", "FritDebug",
      "UseNominalHeight", "NominalWindowHeight", "NominalGlazingHeight", "NominalGlazingWidth",
      "UseNominalGlassThickness", "FrameLpToLsRatio", "KaldeLpToLsRatio", "DefaultFrameAbs"};
  // Numbering starts at 1 and includes 20, giving 60 names after the 14 above: i = 1 fills indices
  // 14 to 16, i = 20 fills 71 to 73.
  for (int i = 1; i <= 20; ++i) {
    // The three names of one number stay adjacent, minimum first and the plain one last.
    keys.push_back("NominalMin" + std::to_string(i));
    keys.push_back("NominalMax" + std::to_string(i));
    keys.push_back("Nominal" + std::to_string(i));
  }
  // These names start at index 74 and bring the total to 135.
  for (const char* k :
       {"P5StandardsPath", "FrameToleranceGlazingSystemThickness",
        "FrameToleranceGlazingSystemUcenter", "ExportDBFilename", "ExportFilename",
        "ImportDBFilename", "DebugOutputFilename", "ExportFormat", "GenericDividerUval",
        "GenericDividerAbs", "GenericDividerPDD1", "GenericDividerPDD2",
        "GenericDividerWettedLength1", "GenericDividerWettedLength2", "SpecularMatrixOpticalCalc",
        "MatrixFullOrvantaSolar", "MatrixFullOrvantaVisible", "MatrixSpectralMethod",
        "EnableForceMatrixSingleBand", "MatrixBasis", "NVisibleBands", "NIRBands",
        "VenetianSOLCalcMethod", "VenetianFIRCalcMethod", "VenetianNsegments", "KELVORStandard",
        "SpectralCompressionMinimumVisibleBands", "SpectralCompressionMaximumVisibleBands",
        "SpectralCompressionMinimumIRBands", "SpectralCompressionMaximumIRBands",
        "SpectralWeightVisible", "KELVORConvectionModel_Interior_Venetian",
        "KELVORConvectionModel_Interior_Woven", "KELVORConvectionModel_Integral_Venetian",
        "KELVORConvectionModel_Integral_Woven", "KELVORConvectionModel_Exterior_Venetian",
        "KELVORConvectionModel_Exterior_Woven", "KELVORConvectionScalar_Interior_Venetian",
        "KELVORConvectionScalar_Interior_Woven", "KELVORConvectionScalar_Integral_Venetian",
        "KELVORConvectionScalar_Integral_Woven", "KELVORConvectionScalar_Exterior_Venetian",
        "KELVORConvectionScalar_Exterior_Woven", "ShowAllOpticsErrors", "AutoBSDFXML",
        "WriteCSVOutput", "DBIntegrityCheck", "EnableLumivex", "DeflectionTemperatureInitial",
        "DeflectionPressureInitial", "DeflectionPressureAtmospheric",
        "UpdateNotificationFrequency", "UpdateNotificationFrequencyDays", "NotifyOption",
        "NotifyBeta", "NotifyNFRC", "NotifyRelease", "EnableGUID", "AnonymousUpdates",
        "UseTorrUnits", "ChromgenicStateIndex_OutputFile"})
    keys.push_back(k);
  return keys;
}
