#pragma once
// The engine's debug outputs, written only while debugging is on: the trace of every solve of
// the thermal solver and of the window combination (into the program's debug trace file), and
// the angular-data file of a system calculated on the matrix path (into the BSDF folder).
#include <cstdio>
#include <string>

#include "glzsys/engine/CalcEngine.h"

// The file the trace lines go to: the program's debug trace file while the solver's debug
// switch is on, else none. Tests may point it elsewhere (null gives the program's file back).
std::FILE* EngineTraceFile();
void SetEngineTraceFile(std::FILE* file);

// The solver's inputs before a solve and its outputs after it; iteration counts from 1.
void TraceSolveInputs(std::FILE* file, const KelvorArgs& args, const F4GlzSysRecord& record, int windowID);
void TraceSolveResults(std::FILE* file, const KelvorArgs& args, const F4GlzSysRecord& record, int whichCase,
                       int iteration);

// One glazing system's share of the window combination of a case (0 U-factor, 1 SHGC): the
// film and gap coefficients of the system and the U-factors and areas of its zones.
struct CombinationTrace {
  int position = 0;  // of the glazing system in the window, from 0
  float uFrame[4] = {}, uEdge[4] = {}, areaFrame[4] = {}, areaEdge[4] = {};
  float uDivider = 0, areaDivider = 0, uDividerEdge = 0, areaDividerEdge = 0, uCentre = 0, areaCentre = 0;
};
void TraceCombination(std::FILE* file, int whichCase, const F4GlzSysRecord& record, const CombinationTrace& zones);
void TraceCombinationTotal(std::FILE* file, float u, float area);

// The angular-data file's name: the folder, the name with the characters \ / ? * > < | " :
// replaced by '_', the state and "_AngularData.csv".
std::string AngularDataFileName(const std::string& folder, const std::string& name, long state);
// Writes the angular-data file of the current calculation (glazing-system or window mode).
bool WriteAngularDataFile();
