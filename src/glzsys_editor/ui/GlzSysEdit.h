#pragma once
// CGlzSysEdit: the detailed view of the Glazing System library. The user composes the system
// layer by layer in the layer grid, sets tilt, size, environmental conditions and comment, and
// presses Calc (F9): the record is saved, calculated, and its results shown on the result pages.
// The work on the database is GlzSysEditorCore's; this class is its window.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/ui/F5DaoRecordView.h"
#include "glzsys_editor/GlzSysEditorCore.h"
#include "glzsys_editor/ResultPages.h"
#include "platform/dao/DaoVariant.h"

class CGlzSysRS;
class CGlzGrid;
class CResultsGrid;
class CIDComboBox;
class CTabCtrlEx;
class CLumivexRunsPage;
class CVRSpinButtonCtrl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The cross-section picture (control 1062).
class CCrossSectionPicture : public QWidget {
  Q_OBJECT
 public:
  explicit CCrossSectionPicture(QWidget* parent = nullptr);
  void SetLayers(const LayerPicture& picture, int layers);
  // The pieces as last laid out, in 0.1 mm units of the picture's width.
  const std::vector<CrossSectionPiece>& Pieces() const { return m_pieces; }
  int WidthUnits() const;
  QSize sizeHint() const override { return {240, 140}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LayerPicture m_picture;
  int m_layers = 0;
  mutable std::vector<CrossSectionPiece> m_pieces;
};

class CGlzSysEdit : public CF5DaoRecordView {
  Q_OBJECT
 public:
  explicit CGlzSysEdit(QWidget* parent = nullptr);
  ~CGlzSysEdit() override;
  // The editor's height never follows its width: the main window gives it the height it has,
  // its body scrolls inside, and the results and commands stay in sight (a wrapped note would
  // otherwise ask the window for the body's whole height).
  bool hasHeightForWidth() const override { return false; }

  CF5DaoRecordset* OnGetRecordset() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnInitialUpdate() override;
  bool OnMove(unsigned nIDMove) override;
  bool CommitAndMove(unsigned command, bool ask);
  void OnList() override;
  std::int32_t CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) override;

  // ---- Commands --------------------------------------------------------------------------------
  // Calc (F9): saves the record, calculates it and shows its results. 0 on success.
  int OnCalc();
  void OnSaveRecordButton();
  void OnLayerCountSpin(int delta);
  // The layer count typed into "# Layers", taken when the field is left.
  void CommitLayerCount();
  void OnAngularData();
  void OnModelDeflection(bool on);
  void OnUseSwitchingParameter(bool on);
  void StoreSwitchingParameter();
  // Run (1497): stores the typed switching parameter and shows the layer interpolated at it
  // as the "Custom" state.
  void OnRunSwitchingParameter();

  // ---- Deflection panel (GlzSysEditDeflection.cpp) ------------------------------------------------
  void UpdateDeflectionControls();
  void ShowDeflectionGroup();
  void ShowDeflectionInputs();
  void OnDeflectionInputType(int position);
  void OnGapNumber(int position);
  // The kill focus of an input field (1460, 1006, 1007, 1461): stores the typed value.
  void OnDeflectionField(int id);
  // A button cell of the layer grid: the ventilated-cavity dialog of a ventilated gap row.
  void OnGridButton(int col, long row);

  // ---- Layer grid ------------------------------------------------------------------------------
  void FillLayerGrid();
  void RefreshLayerGrid();
  void OnLayerCellEdited(int col, long row);
  void OnSelector(long row);
  // A record chosen for a row (what the record selector reports).
  void OnRecordChosen(long row, std::int32_t id);
  void OnDropListChosen(long row, const QString& text);
  void OnStepRecord(long row, bool next);
  void OnFlipKey(long row);

  // ---- Result pages ----------------------------------------------------------------------------
  void FillResultTabs();
  void ShowResultPage();
  void SelectResultPage(ResultPage page);
  void InvalidateResults(int ctrlID = 0);
  void ShowOverallThickness();
  void DrawCrossSection();
  void OnResultEdited(int col, int row);
  void SelectStateTab(int item);

  // ---- Access for tests and the registration ------------------------------------------------------
  CGlzSysRS* Set() const { return m_set; }
  GlzSysEditorCore& Core() { return *m_core; }
  CGlzGrid* LayerGrid() const { return m_layerGrid; }
  CResultsGrid* ResultsGrid() const { return m_resultsGrid; }
  CLumivexRunsPage* LumivexPage() const { return m_lumivexPage; }
  CTabCtrlEx* ResultTabsBar() const { return m_resultTabs; }
  CTabCtrlEx* StateTabs() const { return m_stateTabs; }
  CCrossSectionPicture* Picture() const { return m_picture; }
  QWidget* Control(int id) const;
  QString StatusText() const;
  // Why the results show "?" (the tooltip of the results); empty while they are current.
  std::string ResultsReason() const;
  ResultPage CurrentPage() const;
  // The angular dialog is handed to inspect before it runs (tests); null runs it as usual.
  std::function<void(QWidget*)> m_inspectDialog;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The base's fields and the layer and result grids.
  void LockFields(bool locked) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildForm();
  QLineEdit* AddEdit(int id, bool readOnly = false);
  QLabel* AddLabel(int id, const QString& text);
  QPushButton* AddButton(int id, const QString& text);
  void UpdateUnitLabels();
  void FillEnvCondCombo();
  void UpdateStateControls();
  void UpdateOptionControls();
  void AfterLayerChange();
  void ShowRefusal(const std::string& text);
  bool RecordOpen() const;
  void MarkDirty(void* field);
  // The tilt, height or width member of a control, and its commit when the field is left.
  float* CalcField(int ctrlID);
  // Every row a calculation of the system writes, kept over a calculation that may be cancelled.
  struct StoredRows {
    std::string sql;
    std::vector<std::vector<fenrik::dao::DaoVariant>> rows;
  };
  std::vector<StoredRows> StoredStates(std::int32_t id);
  void RestoreStates(std::int32_t id, const std::vector<StoredRows>& stored);
  bool m_calcCancelled = false;
  // A tilt, height or width typed and not yet left differs from the stored one.
  bool m_typedInputPending = false;
  bool CommitCalcField(int ctrlID);
  void SetCalculating(bool on);
  QWidget* BuildDeflectionPanel(QWidget* parent);
  void InvalidateDeflectionResults();
  // Stores what was typed into the panel fields that still have the focus (Calc by F9, Save).
  void CommitTypedPanelFields();

  CGlzSysRS* m_set = nullptr;
  std::unique_ptr<GlzSysEditorCore> m_core;
  std::int32_t m_keptID = -1;
  bool m_reload = false;
  bool m_fullyCreated = false;
  bool m_loading = false;
  bool m_calculating = false;
  int m_resultPage = 0;
  int m_tsolColumn = 3;
  int m_absColumn = 6;
  std::vector<ResultTab> m_tabs;
  std::string m_status;
  // The status line says a failure (drawn red; anything else in the window's text colour).
  bool m_statusFailed = false;
  // The record the status line speaks of: another record shown drops it.
  std::int32_t m_statusID = 0;
  void ShowStatusLine(const std::string& text);
  std::map<int, QWidget*> m_controls;
  CGlzGrid* m_layerGrid = nullptr;
  CResultsGrid* m_resultsGrid = nullptr;
  CLumivexRunsPage* m_lumivexPage = nullptr;
  CTabCtrlEx* m_resultTabs = nullptr;
  CTabCtrlEx* m_stateTabs = nullptr;
  CIDComboBox* m_envCombo = nullptr;
  CVRSpinButtonCtrl* m_spin = nullptr;
  CCrossSectionPicture* m_picture = nullptr;
  QCheckBox* m_protected = nullptr;
  QCheckBox* m_deflection = nullptr;
  QCheckBox* m_switching = nullptr;
  QPlainTextEdit* m_comment = nullptr;
  std::vector<QPointer<QWidget>> m_disabledDuringCalc;
  CIDComboBox* m_inputTypeCombo = nullptr;  // 1459
  CIDComboBox* m_gapCombo = nullptr;        // 1478
  int m_selectedGap = -1;
};

// Registers the editor as the Glazing System library's detailed view.
void RegisterGlzSysEditorViews();
