/*
 * Keeps the state of a progress window and tells the installed user interface to redraw after most
 * changes; the interface reads the state back through the getters. The first Show while enabled
 * creates the window, and m_created keeps a dialog that was never shown from calling the interface
 * to refresh or destroy it. The Start methods and SetLine1 to SetLine3 go through Show, which also
 * clears the cancelled flag, so an operation has to poll IsCancelled before it sets its next line.
 */
#include "base/ProgressDlg.h"

#include <functional>

#include "base/UserInterface.h"
#include "base/Utilities.h"

ProgressDlg::ProgressDlg(void*) {}

ProgressDlg::~ProgressDlg() {
  if (m_created) GetUserInterface().ProgressDestroy(*this);
}

void ProgressDlg::Refresh() const {
  if (m_created) GetUserInterface().ProgressRefresh(*this);
}

void ProgressDlg::Show() {
  if (!m_enabled) return;
  m_cancelled = false;
  if (!m_created) {
    // Set before the call, so the dialog already counts as created if the interface queries it
    // while building the window.
    m_created = true;
    m_barVisible = false;
    GetUserInterface().ProgressCreate(*this);
  }
  Refresh();
  GetUserInterface().ProgressSetVisible(*this, true, false);
}

void ProgressDlg::Hide() {
  if (!m_enabled) return;
  m_cancelled = false;
  if (m_created) {
    m_barVisible = false;
    Refresh();
    GetUserInterface().ProgressSetVisible(*this, false, false);
  }
}

// An empty range such as 0 to 0 hides the bar and keeps the old limits. A real range only rewinds
// the position; the bar appears with the first SetPos.
void ProgressDlg::ApplyRange(int lower, int upper) {
  if (lower >= upper) {
    m_barVisible = false;
  } else {
    m_lower = lower;
    m_upper = upper;
    m_pos = 0;
  }
}

void ProgressDlg::StartId(std::uint32_t titleId, int lower, int upper) {
  if (!m_enabled) return;
  Show();
  ApplyRange(lower, upper);
  if (titleId > 0) m_caption = LoadResString(titleId);
  m_line1.clear();
  Refresh();
}

void ProgressDlg::StartIdMessage(std::uint32_t titleId, const std::string& text, int lower,
                                 int upper) {
  if (!m_enabled) return;
  Show();
  ApplyRange(lower, upper);
  if (titleId > 0) m_caption = LoadResString(titleId);
  m_line1 = text;
  Refresh();
}

void ProgressDlg::Start(const std::string& title, int lower, int upper) {
  if (!m_enabled) return;
  Show();
  ApplyRange(lower, upper);
  m_caption = title;
  Refresh();
}

void ProgressDlg::SetLine1(const std::string& text) {
  if (!m_enabled) return;
  m_line1 = text;
  m_line2.clear();
  Show();
  GetUserInterface().ProgressSetVisible(*this, true, true);
}

void ProgressDlg::SetLine2(const std::string& text) {
  if (!m_enabled) return;
  m_line2 = text;
  m_line3.clear();
  Show();
  GetUserInterface().ProgressSetVisible(*this, true, true);
}

void ProgressDlg::SetLine3(const std::string& text) {
  if (!m_enabled) return;
  m_line3 = text;
  m_line4.clear();
  Show();
  GetUserInterface().ProgressSetVisible(*this, true, true);
}

// Only stored; the window gets it with the next refresh.
void ProgressDlg::SetLine4(const std::string& text) { m_line4 = text; }

void ProgressDlg::SetNote(const std::string& text) {
  m_note = text;
  Refresh();
}

void ProgressDlg::SetRange(int lower, int upper) {
  if (!m_enabled) return;
  m_lower = lower;
  m_upper = upper;
  m_pos = 0;
  Refresh();
}

void ProgressDlg::SetPos(int position) {
  if (!m_enabled) return;
  m_pos = position;
  m_barVisible = true;
  Refresh();
}

void ProgressDlg::ClearText() {
  m_line1.clear();
  m_line2.clear();
  m_line3.clear();
  m_line4.clear();
  m_note.clear();
  Refresh();
}

void ProgressDlg::ShowCancelButton(bool show) {
  m_showCancel = show;
  Refresh();
}

bool ProgressDlg::IsVisible() const {
  return m_created && GetUserInterface().ProgressIsVisible(*this);
}

void ProgressDlg::SetCancelCallback(const std::function<void()>& callback) {
  m_cancelCallback = callback;
  m_hasCancelCallback = true;
}

void ProgressDlg::ClearCancelCallback() {
  m_cancelCallback = nullptr;
  m_hasCancelCallback = false;
}

// The callback runs first, so IsCancelled does not yet report this click while it runs, and an
// exception from it leaves the flag as it was.
void ProgressDlg::OnCancel() {
  // A stored but empty callback raises std::bad_function_call, as calling it would.
  if (m_hasCancelCallback) m_cancelCallback();
  m_cancelled = true;
}
