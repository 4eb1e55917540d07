#pragma once
// Condensation resistance of a whole window: the condensation fractions of its frame
// sections, glass edges, dividers and centres of glass, weighted by area, for up to three
// inside conditions and their mean.
#include <string>
#include <vector>

inline constexpr int kCIMaxConditions = 3;

// One frame section of the window.
struct CISection {
  float area = 0.0f, edgeArea = 0.0f;  // m2
  bool found = true;                   // the frame record exists
  bool kalde = true;                   // imported from a KALDE file
  bool loaded = true;                  // its KALDE results are current
  float frameCR[kCIMaxConditions] = {}, edgeCR[kCIMaxConditions] = {};
  std::string name;
  std::string missingFile;  // the model file it names, when that file is missing
};

// One lite: centre of glass, and its dividers when it has any.
struct CILite {
  float glassArea = 0.0f, divArea = 0.0f, divEdgeArea = 0.0f;  // m2
  float surfaceT = -999.0f;                                    // inside glass surface, degrees C
  bool hasDividers = false;
  bool dividerKalde = true, dividerLoaded = true;
  float divFrameCR[kCIMaxConditions] = {}, divEdgeCR[kCIMaxConditions] = {};
  std::string dividerName;
  std::string dividerMissingFile;  // the divider's model file, when that file is missing
};

struct CIConditions {
  int count = 3;
  float dewPoint[kCIMaxConditions] = {};  // degrees C, per condition
  float margin = 0.3f;                    // K added to the dew point
  float exponent = 1.0f / 3.0f;
  float outsideT = 0.0f;  // degrees C
};

// Rows 0 .. n-1 the conditions, row n their mean.
struct CondensationResults {
  float ci_dew_points[10] = {};
  float cr_overall[10] = {};
  float cr_frame_glass_edge[10] = {};
  float frame_cr[10][9] = {};
  float edge_cr[10][9] = {};
  float glass_cr[10][3] = {};
  float div_frame_cr[10][3] = {};
  float div_edge_cr[10][3] = {};
  float glass_edge_cr[10][3] = {};
  float frame_area_sum = 0, glass_area_sum = 0, edge_area_sum = 0, div_area_sum = 0, div_edge_area_sum = 0;
};

struct CIOutcome {
  bool calculated = true;
  bool allKalde = true;
  std::vector<std::string> missingResults;  // names of frames and dividers without current results, once each
  std::vector<std::string> missingFiles;    // "name: path" of those whose model file is missing, once each
};

// Combines the sections and lites into out (the area sums are zeroed first).
CIOutcome CombineCondensationIndex(const std::vector<CISection>& sections, const std::vector<CILite>& lites,
                                   const CIConditions& conditions, CondensationResults& out);
