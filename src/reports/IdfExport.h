#pragma once
// The output of an EnergyPlus IDF export: the main file (base + "_Spec.idf", or "_Bsdf.idf" in
// BSDF mode), the average file (base + "_Avg.idf", none in BSDF mode), and per object kind the
// names written so far, so that objects shared by several exported records are written once.
// One export at a time exists in the process. The files are whole or absent: their text is
// kept until CloseIDFFiles, which writes them only when no record of the export failed and
// every byte reached the disk, and otherwise leaves neither file (an older one is removed).
#include <cstdio>
#include <set>
#include <string>

enum class IdfObjectKind {
  GlazingLayer,
  ComplexShade,
  SupportPillar,
  DeflectionState,
  Gas,
  Gap,
  Construction,
  SpectralData,
  FrameAndDivider,
  ThermalModel,
  ComplexFenestrationState,
  BasisMatrix,
  MatrixData,
  Count
};

// True when it FAILED (the main file, or the average file outside BSDF mode, cannot be made).
bool OpenIDFFiles(const std::string& basePath, bool bsdf);
// Ends the export; true when the files were written. After a failed record or write neither
// file exists.
bool CloseIDFFiles();
// A record of the export could not be written whole: the export leaves no file.
void MarkIdfRecordFailed();
bool IdfRecordFailed();
// Why the files could not be written to the disk (empty when they were, or were not tried).
std::string IdfWriteFailureText();
bool IsIdfBsdfMode();
bool IsIdfMainFileOpen();
bool IsIdfAverageFileOpen();
// Set when writing the files to the disk failed; the export then reports failure.
bool IdfWriteFailed();

// Writes text as it is to the main or the average file (skipped when that file is not open).
// Characters up to code 255 are written as one byte, others as "?"; "\n" as CR LF.
void WriteIdfMain(const std::string& text);
void WriteIdfAverage(const std::string& text);
void WriteIdfBoth(const std::string& text);

// Whether name (compared without regard to case) is new for its kind; a new name is recorded.
bool AddIdfName(IdfObjectKind kind, const std::string& name);

// A record text as an IDF field value: the separators "," ";" "!" and line ends, which would
// change the file's structure, become "_".
std::string IdfFieldText(const std::string& text);
// A record text inside a "!-" comment: line ends are dropped.
std::string IdfCommentText(const std::string& text);
