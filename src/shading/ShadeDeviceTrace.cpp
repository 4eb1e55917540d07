/*
 * Writes the debug traces and matrix dumps of the shade devices and the first line of their matrix
 * export. A trace object opens its file in the constructor and closes it in the destructor, and
 * its writing methods all go through Printf, which does nothing without a file. Callers can
 * therefore trace without testing DebugMode first.
 */
#include "shading/ShadeDeviceTrace.h"

#include <cstdarg>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "glzsys/GlzSysTexts.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys/bsdf/DenseMatrix.h"
#include "shading/ShadeDeviceCall.h"
#include "platform/paths/OutputFileCheck.h"

namespace fenrik::shading {

namespace {

std::string DebugFile(const char* name) {
  std::string folder = RunningProgram().GetDebugFolder();
  // Adds a separator only when the folder lacks one; an empty folder leaves the bare file name.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + name;
}

// A text inside double quotes of a CSV field: its quotes doubled.
std::string Quoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A quote is written twice, so 5" pane becomes 5"" pane.
    if (c == '"') out += '"';
    out += c;
  }
  return out;
}

}  // namespace

ShadeDeviceTrace::ShadeDeviceTrace(const char* fileName, bool& firstCall) {
  if (!thePreferences.DebugMode) return;
  m_file = OpenOutputFile(DebugFile(fileName), firstCall ? "w" : "a+");
  // The flag is cleared only once a file is open, so after a failed attempt the next trace still
  // replaces the old file.
  if (m_file) firstCall = false;
}

ShadeDeviceTrace::~ShadeDeviceTrace() {
  if (m_file) std::fclose(m_file);
}

void ShadeDeviceTrace::Printf(const char* format, ...) {
  if (!m_file) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(m_file, format, args);
  va_end(args);
}

void ShadeDeviceTrace::WriteRings(const AngleBasis& basis, const double* patchPhis) {
  // The index runs on across the rings because the azimuths lie in one flat array: with patch
  // counts 1 and 8, ring 0 reads entry 0 and ring 1 entries 1 to 8.
  int patch = 0;
  for (int ring = 0; ring < basis.ringCount; ++ring) {
    const int count = basis.patchCounts[static_cast<std::size_t>(ring)];
    Printf("\nTheta=%f.0 Phis(%d):", basis.thetas[static_cast<std::size_t>(ring)], count);
    for (int k = 0; k < count; ++k) Printf("%f.0 ", patchPhis[patch++]);
  }
}

void ShadeDeviceTrace::WriteResults(const ShadeDeviceCall& call) {
  // An empty array prints as 0, since front() on it would be undefined.
  const auto first = [](const std::vector<double>& a) { return a.empty() ? 0.0 : a.front(); };
  Printf("\n\nResults:\nTf[0]=%f\nTb[0]=%f\nRf[0]=%f\nRb[0]=%f\nTirf=%f\nTirb=%f\nef=%f\neb=%f\n\n", first(call.tf),
         first(call.tb), first(call.rf), first(call.rb), call.tirFront, call.tirBack, call.emisFront, call.emisBack);
}

void DumpDeviceMatrices(const char* prefix, const DenseMatrix& Tf, const DenseMatrix& Tb, const DenseMatrix& Rf,
                        const DenseMatrix& Rb) {
  if (!thePreferences.DebugMode) return;
  const std::string path = DebugFile("calcMatrix.csv");
  const std::string p = prefix;
  // The first dump replaces the file and the other three append, so Tf has to stay first.
  Tf.Dump(path, p + "Tf", false);
  Tb.Dump(path, p + "Tb", true);
  Rf.Dump(path, p + "Rf", true);
  Rb.Dump(path, p + "Rb", true);
}

int WriteDeviceMatrixCsvHeader(const std::string& path, std::int32_t id, const char* kind, const std::string& name,
                               const std::string& comment) {
  UseGlzSysTexts();
  for (;;) {
    if (std::FILE* file = OpenOutputFile(path, "w")) {
      std::fprintf(file, "\"%ld (%s)\",\"%s\",%d,%d,\"%s \"", static_cast<long>(id), kind, Quoted(name).c_str(), 1,
                   thePreferences.MatrixBasis, Quoted(comment).c_str());
      std::fclose(file);
      return 0;
    }
    const int answer = AskYesNo(LoadResString(262) + " " + path + ".  " + LoadResString(263), true, false);
    // Yes tries the same path again, for instance after the user has closed the file elsewhere; a
    // negative answer stops and any other goes on without the line.
    if (answer == 1) continue;
    return answer < 0 ? -1 : 1;
  }
}

}  // namespace fenrik::shading
