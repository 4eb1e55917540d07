#include "base/ScriptedUserInterface.h"

#include <algorithm>

namespace {
template <typename T>
std::optional<T> Take(std::deque<T>& queue) {
  if (queue.empty()) return std::nullopt;
  T value = queue.front();
  queue.pop_front();
  return value;
}
std::string TitleOf(const std::string* title) { return title ? *title : std::string(); }
}  // namespace

bool ScriptedUserInterface::MessageBox(const std::string& text, const std::string* title,
                                       bool offerDontShowAgain) {
  calls.push_back({"MessageBox", text, TitleOf(title)});
  const bool ticked = Take(dontShowAgainTicked).value_or(false);
  return offerDontShowAgain && ticked;
}

bool ScriptedUserInterface::MessageBoxOkCancel(const std::string& text, const std::string* title) {
  calls.push_back({"MessageBoxOkCancel", text, TitleOf(title)});
  return Take(okCancelAnswers).value_or(false);
}

void ScriptedUserInterface::ShowModelessMessage(const std::string& text) {
  calls.push_back({"ModelessMessage", text, ""});
}

YesNoAnswer ScriptedUserInterface::AskYesNo(const std::string& question, bool, bool,
                                            const std::string* title) {
  calls.push_back({"AskYesNo", question, TitleOf(title)});
  return Take(yesNoAnswers).value_or(YesNoAnswer::Closed);
}

bool ScriptedUserInterface::AskYesNoDontAskAgain(const std::string& question,
                                                 const std::string* title, bool& dontAskAgain) {
  calls.push_back({"AskYesNoDontAskAgain", question, TitleOf(title)});
  const auto answer = Take(dontAskAgainAnswers).value_or(std::make_pair(false, false));
  dontAskAgain = answer.second;
  return answer.first;
}

std::optional<std::string> ScriptedUserInterface::ChooseOpenFile(const FileDialogOptions& options) {
  calls.push_back({"ChooseOpenFile", options.filter, ""});
  return Take(fileChoices).value_or(std::nullopt);
}

std::optional<std::string> ScriptedUserInterface::ChooseSaveFile(const FileDialogOptions& options) {
  calls.push_back({"ChooseSaveFile", options.filter, ""});
  return Take(fileChoices).value_or(std::nullopt);
}

bool ScriptedUserInterface::ShowMessageLog(MessageLogRequest& request) {
  calls.push_back({"MessageLog", request.text, ""});
  return true;
}

void ScriptedUserInterface::ShowInformation(const std::string& text, const std::string& title) {
  calls.push_back({"Information", text, title});
}

int ScriptedUserInterface::TimedMessageBox(const std::string& text, bool defaultIsOK, int) {
  calls.push_back({"TimedMessageBox", text, ""});
  const int answer = Take(timedAnswers).value_or(0);
  return answer != 0 ? answer : (defaultIsOK ? 1 : 2);
}

void ScriptedUserInterface::ProgressCreate(ProgressDlg&) { calls.push_back({"ProgressCreate", "", ""}); }
void ScriptedUserInterface::ProgressRefresh(const ProgressDlg&) { ++progressRefreshes; }
void ScriptedUserInterface::ProgressSetVisible(const ProgressDlg&, bool visible, bool) {
  progressVisible = visible;
}
bool ScriptedUserInterface::ProgressIsVisible(const ProgressDlg&) const { return progressVisible; }
void ScriptedUserInterface::ProgressDestroy(const ProgressDlg&) { progressVisible = false; }

bool ScriptedUserInterface::LoadTranslation(const std::string& absolutePath) {
  calls.push_back({"LoadTranslation", absolutePath, ""});
  translation = absolutePath;
  return true;
}

void ScriptedUserInterface::SetWaitCursor(bool wait) {
  if (wait) {
    ++waitCursorsShown;
    maxWaitDepth = std::max(maxWaitDepth, ++waitDepth);
  } else {
    --waitDepth;
  }
}

std::vector<ScriptedUserInterface::Call> ScriptedUserInterface::CallsOf(
    const std::string& kind) const {
  std::vector<Call> out;
  for (const Call& c : calls)
    if (c.kind == kind) out.push_back(c);
  return out;
}
