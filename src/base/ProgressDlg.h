#pragma once
// The one progress window shared by every long operation: four text lines, a note, a bar and
// a cancelled flag that the operation polls between steps. The state lives here; the window
// is drawn by the installed user interface. While disabled (during the command line) nearly
// every operation does nothing, so a batch run shows no window.
#include <cstdint>
#include <functional>
#include <string>

class ProgressDlg {
 public:
  explicit ProgressDlg(void* parent = nullptr);
  ~ProgressDlg();
  ProgressDlg(const ProgressDlg&) = delete;
  ProgressDlg& operator=(const ProgressDlg&) = delete;

  void Show();
  void Hide();
  void StartId(std::uint32_t titleId, int lower, int upper);
  void StartIdMessage(std::uint32_t titleId, const std::string& text, int lower, int upper);
  void Start(const std::string& title, int lower, int upper);
  void SetLine1(const std::string& text);
  void SetLine2(const std::string& text);
  void SetLine3(const std::string& text);
  void SetLine4(const std::string& text);
  void SetNote(const std::string& text);
  void SetRange(int lower, int upper);
  void SetPos(int position);
  void ClearText();
  void ShowCancelButton(bool show);
  bool IsCancelled() const { return m_cancelled; }
  bool IsVisible() const;
  void SetCancelCallback(const std::function<void()>& callback);
  void ClearCancelCallback();
  // The Cancel button: runs the callback when one is stored, then sets cancelled.
  virtual void OnCancel();

  void Enable(bool enabled) { m_enabled = enabled; }
  bool IsEnabled() const { return m_enabled; }

  // State read by the window.
  const std::string& GetCaption() const { return m_caption; }
  const std::string& GetLine1() const { return m_line1; }
  const std::string& GetLine2() const { return m_line2; }
  const std::string& GetLine3() const { return m_line3; }
  const std::string& GetLine4() const { return m_line4; }
  const std::string& GetNote() const { return m_note; }
  bool IsBarVisible() const { return m_barVisible; }
  int GetLower() const { return m_lower; }
  int GetUpper() const { return m_upper; }
  int GetPos() const { return m_pos; }
  bool IsCancelButtonShown() const { return m_showCancel; }
  bool IsCreated() const { return m_created; }

 private:
  void Refresh() const;
  void ApplyRange(int lower, int upper);

  std::string m_caption = "Progress";
  std::string m_line1, m_line2, m_line3, m_line4, m_note;
  bool m_cancelled = false;
  bool m_enabled = true;
  bool m_showCancel = true;
  bool m_hasCancelCallback = false;
  std::function<void()> m_cancelCallback;
  bool m_created = false;
  bool m_barVisible = false;
  int m_lower = 0, m_upper = 100, m_pos = 0;
};

// The shared instance, created by start-up (null before).
extern ProgressDlg* theProgressDlg;
