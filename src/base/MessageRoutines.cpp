/*
 * Routes messages and questions to one of three places. With deferred messages bound to the
 * thread, the main message routines only record the message there; in collecting mode they log it
 * and append it to a shared buffer; otherwise the user interface shows it. Most of the ShowMessage
 * variants just build the text and pass it on to ShowMessage. A collecting run starts with
 * BeginCollectingMessages and ends with ShowCollectedMessages, and WriteCollectedMessages has an
 * effect only between the two. The buffer and the collecting flag are guarded by one lock, which
 * is not recursive.
 */
#include "platform/StaticInit.h"
#include "base/MessageRoutines.h"

#include <cstdio>
#include <mutex>

#include "base/DeferredMessages.h"
#include "base/LogFile.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "platform/archive/TextCodec.h"
#include "platform/paths/OutputFileCheck.h"

// The collected messages and the mode flags. The routines are meant for the user-interface
// thread, but the log writer may report from a worker: a lock keeps the buffer whole.
FENRIK_EARLY_INIT std::string theCollectedMessages;

namespace {
std::mutex& CollectMutex() {
  static std::mutex m;
  return m;
}
bool gCollecting = false;
thread_local std::uint64_t tMessages = 0;  // see MessagesOfThisThread
bool gYesToAll = false;

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". Carriage returns
// already in the text are kept, so the input should have bare line feeds.
std::string LfToCrLfCopy(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
}  // namespace

void LogAndCollectMessage(const std::string& text) {
  ++tMessages;
  if (DeferredMessages* deferred = BoundDeferredMessages()) {
    deferred->Add({DeferredMessages::Kind::Collect, text, std::nullopt, false});
    return;
  }
  // Logging comes before the lock is taken: a failed log write reports through ShowMessage, which
  // asks IsCollectingMessages for the same lock and would block this thread for ever if it were
  // already held.
  AddInfoToDefaultLog(text, true);
  const std::string copy = LfToCrLfCopy(text);
  std::lock_guard lock(CollectMutex());
  theCollectedMessages += copy;
  theCollectedMessages += "\r\n\r\n";
}

// Goes straight into the buffer: nothing is logged, and neither bound deferred messages nor the
// collecting flag is consulted.
void CollectMessage(const std::string& text) {
  ++tMessages;
  const std::string copy = LfToCrLfCopy(text);
  std::lock_guard lock(CollectMutex());
  theCollectedMessages += copy;
  theCollectedMessages += "\r\n\r\n";
}

bool ShowMessage(const std::string& text, const char* title, bool offerDontShowAgain) {
  ++tMessages;
  if (DeferredMessages* deferred = BoundDeferredMessages()) {
    // A null title is recorded as no title, distinct from an empty one. The last field holds the
    // don't-show-again offer here, where a Log entry holds its time stamp flag.
    deferred->Add({DeferredMessages::Kind::Show, text, title ? std::optional<std::string>(title) : std::nullopt,
                   offerDontShowAgain});
    return false;
  }
  // The flag is read under the lock and the lock released again, so LogAndCollectMessage can take
  // it in turn.
  if (IsCollectingMessages()) {
    LogAndCollectMessage(text);
    return false;
  }
  const std::string titleText = title ? std::string(title) : std::string();
  return GetUserInterface().MessageBox(text, title ? &titleText : nullptr, offerDontShowAgain);
}

bool ShowMessageText(const std::string& text) { return ShowMessage(text, nullptr, false); }

bool ShowMessageAnsi(const char* text) {
  // A null text is shown as an empty message.
  return ShowMessage(fenrik::text::AnsiToUtf8(text ? text : ""), nullptr, false);
}

bool ShowMessageWithTitle(const std::string& text, const char* title) {
  return ShowMessage(text, title, false);
}

bool ShowMessageId(std::uint32_t id, const char* title) {
  return ShowMessage(LoadResString(id), title, false);
}

bool ShowMessageIdDetail(std::uint32_t id, const std::string& detail, const char* title) {
  return ShowMessage(LoadResString(id) + detail, title, false);
}

bool ShowMessageDetail(const std::string& text, const std::string& detail, const char* title) {
  return ShowMessage(text + detail, title, false);
}

bool ShowMessageIdId(std::uint32_t id1, std::uint32_t id2, const char* title) {
  return ShowMessage(LoadResString(id1) + LoadResString(id2), title, false);
}

bool ShowMessageIdNumber(std::uint32_t id, int n, const char* title) {
  return ShowMessage(LoadResString(id) + " " + std::to_string(n), title, false);
}

bool ShowMessageIdIdNumber(std::uint32_t id1, std::uint32_t id2, int n, const char* title) {
  return ShowMessage(LoadResString(id1) + LoadResString(id2) + " " + std::to_string(n), title,
                     false);
}

// While messages are deferred or collected nobody is asked, and the caller gets false; code that
// goes on only after true therefore does not go on in those modes.
bool ShowMessageOkCancel(const std::string& text, const char* title) {
  ++tMessages;
  if (DeferredMessages* deferred = BoundDeferredMessages()) {
    deferred->Add({DeferredMessages::Kind::ShowOkCancel, text,
                   title ? std::optional<std::string>(title) : std::nullopt, false});
    return false;
  }
  if (IsCollectingMessages()) {
    LogAndCollectMessage(text);
    return false;
  }
  const std::string titleText = title ? std::string(title) : std::string();
  return GetUserInterface().MessageBoxOkCancel(text, title ? &titleText : nullptr);
}

// Reaches the user interface in every mode, as the question routines below do: it is neither
// deferred nor collected.
void ShowModelessMessage(const std::string& text) {
  ++tMessages;
  GetUserInterface().ShowModelessMessage(text);
}

// Meant for comparing two readings on one thread, not for counting messages: one shown in
// collecting mode adds two, in ShowMessage and again in LogAndCollectMessage.
std::uint64_t MessagesOfThisThread() { return tMessages; }

int AskYesNo(const std::string& question, bool showCancel, bool allowYesToAll, const char* title) {
  ++tMessages;
  if (!allowYesToAll) {
    // A question that does not offer yes to all also ends a standing one. After a YesToAll answer,
    // further questions that allow it return 1 unasked; one that does not allow it is asked, and
    // the next that does is asked again.
    gYesToAll = false;
  } else if (gYesToAll) {
    return 1;
  }
  const std::string titleText = title ? std::string(title) : std::string();
  const YesNoAnswer answer = GetUserInterface().AskYesNo(question, showCancel, allowYesToAll,
                                                         title ? &titleText : nullptr);
  switch (answer) {
    case YesNoAnswer::Yes:
      return 1;
    case YesNoAnswer::YesToAll:
      gYesToAll = true;
      return 1;
    case YesNoAnswer::No:
      return 0;
    default:
      // Any answer other than the three above, such as a cancelled box, gives -1, so the result
      // must not be tested as a plain bool.
      return -1;
  }
}

int AskYesNoId(std::uint32_t id, bool showCancel, bool allowYesToAll, const char* title) {
  return AskYesNo(LoadResString(id), showCancel, allowYesToAll, title);
}

bool AskYesNoDontAskAgain(const std::string& question, bool& dontAskAgain, const char* title) {
  ++tMessages;
  const std::string titleText = title ? std::string(title) : std::string();
  // Set first, so the caller's variable has a defined value whatever the user interface does with
  // it.
  dontAskAgain = false;
  return GetUserInterface().AskYesNoDontAskAgain(question, title ? &titleText : nullptr,
                                                 dontAskAgain);
}

void ResetYesToAll() { gYesToAll = false; }
bool IsYesToAllSet() { return gYesToAll; }

int ShowTimedMessageBox(const std::string& text, bool defaultIsOK, int seconds) {
  ++tMessages;
  return GetUserInterface().TimedMessageBox(text, defaultIsOK, seconds);
}

void ShowInformationDialog(const std::string& text, const std::string& title) {
  ++tMessages;
  GetUserInterface().ShowInformation(text, title);
}

void BeginCollectingMessages() {
  std::lock_guard lock(CollectMutex());
  gCollecting = true;
  // Starting again while already collecting drops what was collected so far.
  theCollectedMessages.clear();
}

bool IsCollectingMessages() {
  std::lock_guard lock(CollectMutex());
  return gCollecting;
}

void ClearCollectedMessages() {
  std::lock_guard lock(CollectMutex());
  theCollectedMessages.clear();
}

int GetCollectedMessagesLength() {
  std::lock_guard lock(CollectMutex());
  // Counts bytes as stored, line ends included: "a\nb" alone gives 8, four for the converted text
  // and four for the two closing CR LF pairs.
  return static_cast<int>(theCollectedMessages.size());
}

std::string GetCollectedMessages() {
  std::lock_guard lock(CollectMutex());
  return theCollectedMessages;
}

void ShowCollectedMessages() {
  // Works on a copy, so the lock is free while the dialog is open; WriteCollectedMessages and
  // routines that collect need it.
  const std::string text = GetCollectedMessages();
  if (!text.empty()) {
    MessageLogRequest request;
    request.text = text;
    request.allowSaveToLogFile = true;
    GetUserInterface().ShowMessageLog(request);
    ClearCollectedMessages();
  }
  // Collecting ends only after the dialog has closed: its Save to LogFile needs the mode on.
  std::lock_guard lock(CollectMutex());
  gCollecting = false;
}

void WriteCollectedMessages(const std::string& path, bool append) {
  if (path.empty()) return;
  std::string text;
  {
    std::lock_guard lock(CollectMutex());
    // Outside collecting mode the file is not even opened, so its contents stay. While collecting,
    // an empty buffer without append still empties the file.
    if (!gCollecting) return;
    text = theCollectedMessages;
  }
  // The buffer already holds CR LF line ends; it is written byte for byte.
  // A pipe or a device named as the log is refused, never waited on.
  std::FILE* f = OpenOutputFile(path, append ? "ab" : "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}
