#pragma once
// Program-wide message routines: every message shown to the user and every yes/no question
// goes through these. In collecting mode (bulk operations, command-line runs) ShowMessage
// writes to the log and gathers the text for one message-log dialog at the end.
#include <cstdint>
#include <string>

// Message box; TRUE only when the "Don't show this message again" box was offered, ticked and
// the box closed with OK. In collecting mode: logged and collected, returns false.
bool ShowMessage(const std::string& text, const char* title = nullptr,
                 bool offerDontShowAgain = false);
bool ShowMessageText(const std::string& text);
// 8-bit text from the calculation engine: UTF-8, or Windows-1252 when not valid UTF-8.
bool ShowMessageAnsi(const char* text);
bool ShowMessageWithTitle(const std::string& text, const char* title);
bool ShowMessageId(std::uint32_t id, const char* title = nullptr);
bool ShowMessageIdDetail(std::uint32_t id, const std::string& detail, const char* title = nullptr);
bool ShowMessageDetail(const std::string& text, const std::string& detail,
                       const char* title = nullptr);
bool ShowMessageIdId(std::uint32_t id1, std::uint32_t id2, const char* title = nullptr);
bool ShowMessageIdNumber(std::uint32_t id, int n, const char* title = nullptr);
bool ShowMessageIdIdNumber(std::uint32_t id1, std::uint32_t id2, int n,
                           const char* title = nullptr);
// Message box with OK and Cancel; true for OK. In collecting mode: logged and collected,
// returns false.
bool ShowMessageOkCancel(const std::string& text, const char* title = nullptr);
// The one modeless message box of the process.
void ShowModelessMessage(const std::string& text);

// 1 for Yes or Yes to All, 0 for No, -1 for Cancel or any other way of closing.
int AskYesNo(const std::string& question, bool showCancel, bool allowYesToAll,
             const char* title = nullptr);
int AskYesNoId(std::uint32_t id, bool showCancel, bool allowYesToAll, const char* title = nullptr);
// Yes/No with "Don't ask me again"; true for Yes; dontAskAgain receives the box's state.
bool AskYesNoDontAskAgain(const std::string& question, bool& dontAskAgain,
                          const char* title = nullptr);
void ResetYesToAll();
bool IsYesToAllSet();

// The self-closing box: 1 (OK) or 2 (Cancel); the timeout button when the time runs out.
int ShowTimedMessageBox(const std::string& text, bool defaultIsOK, int seconds);
// The information dialog with clickable links.
void ShowInformationDialog(const std::string& text, const std::string& title);

// The messages and questions this thread has put to the user (shown, collected or held back)
// so far: work that is skipped when repeated can tell whether it said anything the last time.
std::uint64_t MessagesOfThisThread();

// Collecting mode.
void BeginCollectingMessages();
bool IsCollectingMessages();
void LogAndCollectMessage(const std::string& text);
// Collects a message that the log has had already (a line logged before collecting began).
void CollectMessage(const std::string& text);
void ClearCollectedMessages();
int GetCollectedMessagesLength();
std::string GetCollectedMessages();
// Shows the buffer in the message-log dialog when it is not empty, empties it and ends
// collecting mode (after the dialog has closed).
void ShowCollectedMessages();
// In collecting mode with a non-empty path: appends the buffer to the file, or replaces the
// file with it, byte for byte (the buffer's line ends are already CR LF: collecting wrote
// every LF as CR LF). A file that cannot be opened is skipped silently.
void WriteCollectedMessages(const std::string& path, bool append);
