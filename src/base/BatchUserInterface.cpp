/*
 * Stands in for dialog boxes by writing their text out and returning a fixed answer at once.
 * Nearly every method passes one line to Report, which writes it to standard error and then to the
 * default log; the message log alone bypasses it. No state is kept between calls.
 */
#include "base/BatchUserInterface.h"

#include <cstdio>

#include "base/LogFile.h"

namespace {
void Report(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  AddInfoToDefaultLog(text, true);
}
}  // namespace

bool BatchUserInterface::MessageBox(const std::string& text, const std::string* title,
                                    bool) {
  // A null or empty title adds no prefix; title "Save" with text "Done" gives "Save: Done".
  Report(title && !title->empty() ? *title + ": " + text : text);
  return false;
}

bool BatchUserInterface::MessageBoxOkCancel(const std::string& text, const std::string* title) {
  Report(title && !title->empty() ? *title + ": " + text : text);
  return false;
}

void BatchUserInterface::ShowModelessMessage(const std::string& text) { Report(text); }

YesNoAnswer BatchUserInterface::AskYesNo(const std::string& question, bool, bool,
                                         const std::string*) {
  Report("Question not asked without a window (no answer): " + question);
  return YesNoAnswer::Closed;
}

bool BatchUserInterface::AskYesNoDontAskAgain(const std::string& question, const std::string*,
                                              bool& dontAskAgain) {
  Report("Question not asked without a window (answered No): " + question);
  // Cleared along with the No, so an answer nobody gave does not come back marked as one to keep.
  dontAskAgain = false;
  return false;
}

std::optional<std::string> BatchUserInterface::ChooseOpenFile(const FileDialogOptions& options) {
  Report("File chooser cancelled without a window (open " + options.filter + ")");
  return std::nullopt;
}

std::optional<std::string> BatchUserInterface::ChooseSaveFile(const FileDialogOptions& options) {
  Report("File chooser cancelled without a window (save " + options.filter + ")");
  return std::nullopt;
}

bool BatchUserInterface::ShowMessageLog(MessageLogRequest& request) {
  // Written as it stands, with no added newline and no entry in the default log.
  std::fprintf(stderr, "%s", request.text.c_str());
  std::fflush(stderr);
  return true;
}

void BatchUserInterface::ShowInformation(const std::string& text, const std::string& title) {
  Report(title.empty() ? text : title + ": " + text);
}

int BatchUserInterface::TimedMessageBox(const std::string& text, bool defaultIsOK, int) {
  Report(text);
  // The seconds are ignored: the result is 1 when OK is the default, otherwise 2.
  return defaultIsOK ? 1 : 2;
}
