#pragma once
// The files a calculation writes beside the results it stores (a glazing system's results CSV
// and its BSDF XML file in the BSDF folder): none while a report or an export calculates a record
// for itself, since the results of that calculation are not kept either. An export changes no
// file but the one it exports to.
class CCalcOutputFilesWithheld {
 public:
  CCalcOutputFilesWithheld();
  ~CCalcOutputFilesWithheld();
  CCalcOutputFilesWithheld(const CCalcOutputFilesWithheld&) = delete;
  CCalcOutputFilesWithheld& operator=(const CCalcOutputFilesWithheld&) = delete;
};

// True while a CCalcOutputFilesWithheld lives (on any thread).
bool CalcOutputFilesWithheld();
