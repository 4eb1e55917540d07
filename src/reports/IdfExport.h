#pragma once
// The output of an EnergyPlus IDF export: the main file (base + "_Spec.idf", or "_Bsdf.idf" in
// BSDF mode), the average file (base + "_Avg.idf", none in BSDF mode), and per object kind the
// names written so far, so that objects shared by several exported records are written once.
// One export at a time exists in the process. The files are whole or absent: their text is
// kept until CloseIDFFiles, which writes them only when no record of the export failed and
// every byte reached the disk, and otherwise writes neither (the earlier files of the name are
// left as they were, both of them).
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
// What an export says when CloseIDFFiles wrote nothing: a refused record (record names its kind,
// "a record", "a glazing system") or the reason the files could not be written; either way the
// earlier files of the name are left as they were, every one of them.
std::string IdfNotWrittenText(const std::string& record);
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

// The same for an object whose text may differ under one name (a layer whose optics depend on
// the calculation that took it, an object named after a record name two records can share):
// New records the name with its text and the record it is written for; Same when it was written
// with this very text; Clash when it was written with another text, earlierRecord then naming the
// record it was written for.
enum class IdfNameUse { New, Same, Clash };
IdfNameUse UseIdfName(IdfObjectKind kind, const std::string& name, const std::string& text, const std::string& record,
                      std::string& earlierRecord);

// Whether an object of the kind is written under name (compared without regard to case) with
// a text other than text.
bool IdfNameHoldsOtherText(IdfObjectKind kind, const std::string& name, const std::string& text);

// A record text as an IDF field value: the separators "," ";" "!" and line ends, which would
// change the file's structure, become "_".
std::string IdfFieldText(const std::string& text);
// A record text inside a "!-" comment: line ends are dropped.
std::string IdfCommentText(const std::string& text);
