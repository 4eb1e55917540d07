#pragma once
// CWindowEdit: the detailed view of the Window library. One whole window: its type, size,
// tilt, conditions, the glazing system of each lite, the frame of each frame section and the
// dividers of each lite, chosen in a picture of the window; Calc and the whole-window results.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/ui/F5DaoRecordView.h"
#include "window/F5Set.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CWindowDeflectionResultsRS;
class CWindowEdit;

// The picture of the window: paints the editor's outline and passes clicks and keys to it.
class CWindowPictureView : public QWidget {
  Q_OBJECT
 public:
  explicit CWindowPictureView(CWindowEdit* editor);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool) override { return false; }

 private:
  CWindowEdit* m_editor;
};

// The three-dimensional temperature view of a calculated window, made by the window model
// builder through CWindowEdit::SetTemperatureViewMaker; without a maker the display mode stays
// Normal.
class WindowTemperatureView {
 public:
  virtual ~WindowTemperatureView() = default;
  virtual QWidget* Widget() = 0;
  // Builds the model of the window; false when it cannot be built (the view then stays empty).
  // Null lets the model go.
  virtual bool SetWindow(CF5Set* window) = 0;
  // Whether the last SetWindow was cancelled by the user (the view says so; nothing to report).
  virtual bool Cancelled() const { return false; }
  // Why the last SetWindow built nothing, as the view says it; "" when it cannot tell.
  virtual std::string WhyNotBuilt() const { return {}; }
  // The legend's range, degrees C.
  virtual void SetTemperatureRange(float minimum, float maximum) = 0;
  // The view angles from the positions of the picture's two scroll bars (horizontal 0 to 800,
  // start 400; vertical 0 to 600, start 300: the face seen straight on).
  virtual void SetViewAngles(int /*horizontal*/, int /*vertical*/) {}
  // What dragging the mouse does: 0 zoom, 1 rotate, 2 pan.
  virtual void SetMouseMode(int /*mode*/) {}
};
using WindowTemperatureViewMaker = std::function<std::unique_ptr<WindowTemperatureView>(QWidget* parent)>;

// Component kinds of the selection.
enum WindowComponent : int { kCompNone = 0, kCompFrame = 1, kCompDivider = 2, kCompGlzSys = 3 };

class CWindowEdit : public CF5DaoRecordView {
  Q_OBJECT
 public:
  explicit CWindowEdit(QWidget* parent = nullptr);
  ~CWindowEdit() override;

  CF5DaoRecordset* OnGetRecordset() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnInitialUpdate() override;
  bool OnMove(unsigned nIDMove) override;
  void OnAfterMove() override;
  // The editor's List button: as the toolbar's List View, asks to save, then shows the list
  // on this window.
  void OnList() override;
  std::int32_t CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) override;

  // ---- Commands ---------------------------------------------------------------------------
  // Checks, calculates and shows the results; false when refused or failed.
  bool OnCalc();
  void OnSaveRecord();
  void OnDividerCheck(bool checked);
  void OnDividers();
  // Applies the divider counts to one lite (-1: all lites) as the divider dialog does.
  void ApplyDividerCounts(int lite, int horizontal, int vertical);
  void OnTypeChanged(int index);
  // ">>" beside Type: the window type from the record selector.
  void OnSelectWindowType();
  // The consequences of a new window type: lites, child rows, results, size and picture.
  void ApplyWindowType();
  // A window type with a size (SizeID not 0) gives the window its width, height and area.
  void ApplyTypeSize();
  // The Mode combo's text in the main window's mode pane.
  void UpdateModeText();
  // Save Record (Alt-S): saves as Save does, without the reference text; available while a
  // field of the record is dirty.
  void OnSaveRecordCommand();
  bool CanSaveRecordCommand();
  void OnModeChanged(int index);
  void OnEnvCondChanged(int index);
  void OnIDChosen(int index);
  // The component of the selection gets the library record id.
  void ApplyComponentChoice(std::int32_t id);
  // The component combo (1122): its list opens, closes, or its selection changes. A choice
  // applies when the list closes, or as the selection changes with the list closed once the
  // list has been opened since the last refill (armed).
  void OnComponentDropDown();
  void OnComponentCloseUp();
  void OnComponentSelChange();
  // The combo's selected record for the selected component, unless it is the current one.
  void ApplyComboSelection();
  void KeepComboOnStoredRecord();
  // The record of the combo's selection (0: none) and the selected component's record.
  std::int32_t ComboSelectionID() const;
  std::int32_t FeedbackRecordID() const;
  void OnSHGCDetail();
  void OnCRDetail();
  void OnChromogenicDetails();
  // "Image Control": the picture's temperature range (and the room's dew point) by the image
  // dialog; OK hands the range to the temperature view.
  void OnImageControl();

  // ---- Loading ----------------------------------------------------------------------------
  void ReloadAllWindowData();
  void LoadGlzSysNames();
  // Makes the missing rows of the states the window's chromogenic glazing has (as its Calc makes
  // them), or removes the state rows of a window without chromogenic glazing: on Save and on an
  // edit, never when a window is only shown.
  void StoreChromogenicStateRows();
  void LoadFrameData();
  void SetCombos();
  void UpdateFeedbackData();
  void ShowFeedbackValues();
  // Show or hide the component panel's controls.
  void ShowFeedbackControls();
  void HideFeedbackControls();
  // The unit labels of the form and of the component panel, with the form's formats.
  void SetUnitLabels();
  void InvalidateResults();
  // The width, height or tilt member of a control, and its commit when the field is left.
  float* SizeField(int ctrlID);
  bool CommitSizeField(int ctrlID);
  // A width, height or tilt typed and not yet left differs from the stored one.
  bool m_typedSizePending = false;
  void ShowResults();
  // Whether the window's stored results are current (CF5Set::IsUpToDate, a query of every record
  // they were calculated from): asked once while a refresh of the page (DoDataExchange) runs.
  bool WindowResultsCurrent();
  int m_refreshing = 0;
  int m_currentKnown = -1;  // -1 not asked in this refresh, else 0 or 1
  // The record a calculation of the shown window would miss, named; empty when none is.
  std::string MissingRecordText();

  // ---- Picture (WindowEditDisplay.cpp) -----------------------------------------------------
  void GetWindowDialogGeometry();
  void DrawOutline(class QPainter& painter);
  // Which component lies under the point of the picture: (type, index); outline its corners.
  std::pair<int, int> HitTestComponent(int x, int y, QPolygon* outline = nullptr) const;
  void SelectComponentAt(int x, int y);
  void SelectComponent(int type, int index);
  // Tab (forward) and Shift-Tab through the frame sections, dividers and lites.
  void MoveSelection(bool forward);
  // Plus and minus: the next or previous library record for the selected component.
  void StepComponentRecord(bool next);
  void OpenComponentAt(int x, int y);
  // The record selector for the selected component's library record; a digit key that opened
  // it (firstKey, else 0) is typed into it.
  void SelectComponentRecord(int firstKey);
  QString ToolTipAt(int x, int y) const;

  // ---- State read by tests and the picture -------------------------------------------------
  CF5Set* Set() const { return m_set; }
  int FeedbackType() const { return m_FeedbackType; }
  int FeedbackIndex() const { return iFeedback; }
  const WindowPicture& Picture() const { return m_picture; }
  QWidget* Control(int id) const;
  CWindowPictureView* PictureView() const { return m_pictureView; }
  std::int32_t FrameIDOf(int section) const { return m_frames[section].id; }
  std::int32_t DividerIDOf(int lite) const { return m_dividers[lite].id; }
  std::int32_t GlzSysIDOf(int lite) const { return m_lites[lite].id; }
  // The report and export commands run through this when it is set (else they stay disabled).
  static void SetReportCommand(std::function<void(CF5Set&, int command)> command);
  static void SetTemperatureViewMaker(WindowTemperatureViewMaker maker);
  // 0 Normal (the outline), 1 Temperature (the view of the maker, its model rebuilt once after
  // each change of geometry or components). Temperature needs current results with a CR.
  void SetDisplayMode(int mode);
  int DisplayMode() const { return m_DisplayMode; }
  WindowTemperatureView* TemperatureView() const { return m_temperatureView.get(); }
  // The temperature view's mouse mode (the radio group Zoom, Rotate, Pan) and scroll bars.
  void OnMouseMode(int mode);
  // The scroll bars back to their start (Reset; Ctrl with the right button).
  void ResetView();
  int m_MouseMode = 0;

  // The component combo's list is open; it has been opened since the combo was last filled.
  bool m_ComboDropped = false;
  bool m_ComboArmed = false;
  int m_FeedbackType = kCompNone;
  int iFeedback = -1;
  bool m_bHighlight = false;
  bool m_bRebuildModel = true;
  bool m_bDeflection = false;
  bool m_bChromogenic = false;
  int m_ChromogenicLite = -1;
  // 0 no chromogenic lite, 1 one without a chromogenic layer, else the layer's kind
  // (kGlazingTypeElectrochromic, kGlazingTypeThermochromic).
  int m_ChromogenicKind = 0;
  ChromogenicStateList m_ChromogenicStates;
  std::vector<std::int32_t> m_StateIndexes;  // every measured state's index, once per lite
  std::string m_StatusText;
  // The status line says a failure: drawn red, a calculation's own note in the text colour.
  bool m_statusFailed = false;
  // The image dialog's values, kept between its runs.
  float m_fInsideRH = 50.0f;
  float m_fDewPoint = 0.0f;
  float m_fInsideTemp = 21.1f;
  float m_fMaxTemp = 37.0f;
  float m_fMinTemp = 0.0f;
  int m_nImageKind = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Leaving the editor for another view keeps the shown window as the current one.
  void OnActivateView(bool activate);
  bool BuildModel();

 private:
  // The deflection-results row of the window (the results of its run with deflected glazing),
  // opened again when recreate is set or the window changed.
  CWindowDeflectionResultsRS* OpenDeflectionResults(long windowID, bool recreate);
  void BuildForm();
  QLineEdit* AddEdit(int id, bool readOnly = false);
  QLabel* AddLabel(int id, const QString& text = QString());
  QPushButton* AddButton(int id, const QString& text);
  void SetText(int id, const QString& text);
  void RegisterFormats();
  // One column of the shown window written at once (the value bound by the record set), and
  // into the shown record's buffer.
  void UpdateColumn(const std::function<void(CF5Set&)>& assign, void* (*field)(CF5Set&));
  void AfterGeometryChange();
  // Save and Save Record: the reference text is shown after Save only.
  void SaveRecord(bool withReferences);
  bool IsPositioned() const;

  struct Component {
    std::int32_t id = 0;
    bool found = false;
    std::string label;
    float pfd = 0, uval = 0, abs = 0, drawnWidth = 0;
    std::int32_t color = 0;
    int nH = 0, nV = 0;
    bool rowFound = false;
  };
  Component m_frames[8];
  Component m_dividers[2];
  Component m_lites[2];  // glazing systems; color is the glazing colour
  int m_nFrames = 0, m_nLites = 0;
  WindowPicture m_picture;
  QRect m_pictureRect;

  CF5Set* m_set = nullptr;
  std::unique_ptr<CWindowDeflectionResultsRS> m_pDeflectionSet;
  std::int32_t m_keptID = -1;
  bool m_reload = true;
  bool m_loading = false;
  bool m_calculating = false;
  std::pair<int, int> m_lastTip{-1, -1};
  std::map<int, QWidget*> m_controls;
  CWindowPictureView* m_pictureView = nullptr;
  std::unique_ptr<WindowTemperatureView> m_temperatureView;
  int m_DisplayMode = 0;
  class QVBoxLayout* m_pictureColumn = nullptr;
  QGroupBox* m_componentBox = nullptr;
  QComboBox* m_idCombo = nullptr;
  QComboBox* m_typeCombo = nullptr;
  QComboBox* m_modeCombo = nullptr;
  QComboBox* m_envCombo = nullptr;
  QComboBox* m_componentCombo = nullptr;
  QLabel* m_temperatureWhy = nullptr;  // why the Temperature view is closed, when it is
  QComboBox* m_displayCombo = nullptr;
  QCheckBox* m_dividerCheck = nullptr;
  class QScrollBar* m_hScroll = nullptr;  // 1272
  class QScrollBar* m_vScroll = nullptr;  // 1273
  class QGridLayout* m_temperatureGrid = nullptr;
  QWidget* m_temperatureArea = nullptr;
  QLabel* m_status = nullptr;

  friend class CWindowPictureView;
};

void RegisterWindowEditors();
