#include "glzsys/optics/EngineServices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/base/MessageRoutines.h"
#include "app/base/Preferences.h"
#include "app/base/ProgressDlg.h"
#include "app/base/RunningProgram.h"

namespace {

void CopyToBuffer(char* buffer, const std::string& text) {
  if (!buffer) return;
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
