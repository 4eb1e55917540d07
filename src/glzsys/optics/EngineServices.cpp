/*
 * Answers the engine's requests for messages, progress, paths, settings and record texts by
 * passing them to the application's own objects. Texts go back through caller-owned buffers of
 * fixed size, and the progress calls do nothing while there is no progress window. The program
 * title comes from a function that can be registered beforehand, and the basis directions come
 * from the optics cache.
 */
#include "glzsys/optics/EngineServices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/ProgressDlg.h"
#include "base/RunningProgram.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/optics/OpticsCache.h"
#include "glzsys/optics/OpticsModel.h"

namespace {

void CopyToBuffer(char* buffer, const std::string& text) {
  if (!buffer) return;
  // At most kEngineBufferSize - 1 characters are copied, which leaves room for the terminator: a
  // text of 300 characters is cut to 259.
  const std::size_t n = std::min<std::size_t>(text.size(), kEngineBufferSize - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

void EngineShowMessage(const char* text) { ShowMessageAnsi(text ? text : ""); }

void EngineStartProgress(const char* text) {
  if (!theProgressDlg) return;
  theProgressDlg->Enable(true);
  theProgressDlg->SetLine1(text ? text : "");
  theProgressDlg->SetLine2("");
  theProgressDlg->SetLine3("");
  theProgressDlg->Show();
}

void EngineClearProgress() {
  if (!theProgressDlg) return;
  theProgressDlg->SetLine1("");
  theProgressDlg->Hide();
}

void GetBsdfFolder(char* buffer) { CopyToBuffer(buffer, RunningProgram().GetBSDFFolder()); }

void GetDatabasePath(char* buffer) { CopyToBuffer(buffer, RunningProgram().m_strMainDatabasePath); }

int IsDebugMode() { return thePreferences.DebugMode ? 1 : 0; }

namespace {
ProgramTitleFunction theProgramTitle = nullptr;
}

bool GetGlzSysComment(int glazingSystemID, char* buffer) {
  // Emptied before the lookup, so that a missing record does not leave the caller with an earlier
  // text.
  CopyToBuffer(buffer, "");
  CGlzSysRS rs;
  if (!rs.SelectState(glazingSystemID, 0)) return false;
  CopyToBuffer(buffer, rs.m_Comment);
  return true;
}

void SetProgramTitleFunction(ProgramTitleFunction function) { theProgramTitle = function; }

void GetProgramTitle(char* buffer) { CopyToBuffer(buffer, theProgramTitle ? theProgramTitle() : "FENRIK"); }

int GetBasisDirections(double* theta, double* phi) {
  const F4GlzSysRecord* system = TheOpticsModel().System;
  // Without a system bound to the optics model, the ID of the engine's current record finds the
  // entry.
  const CBsdfIDFData* entry = FindOpticsCacheEntry(system ? system->ID : TheF4Model().Current.ID);
  if (!entry) return 0;
  const AngleBasis& basis = entry->Basis;
  const std::vector<double> phis = basis.GetPatchPhis();
  for (int k = 0; k < basis.patchTotal; ++k) {
    if (theta) theta[k] = basis.GetPatchTheta(k);
    // The azimuths are a separate list that may be shorter than the patch count; directions past
    // its end get 0.
    if (phi) phi[k] = k < static_cast<int>(phis.size()) ? phis[static_cast<std::size_t>(k)] : 0.0;
  }
  return basis.patchTotal;
}
