#pragma once
// CFrameEdit: the detailed view of the frame library. It shows one frame record, lets the user
// type it in or import it from a KALDE model file, pick its colour, and shows the
// condensation-resistance values of a KALDE frame in a small grid. With its divider flag set
// it is the divider editor (CDividerEdit).
#include <QPushButton>
#include <cstdint>
#include <map>

#include "database/ui/F5DaoRecordView.h"

class CFrameRS;
class MyCug;
class QComboBox;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class CFrameEdit;
class QPainter;
class QRect;

// The owner-drawn colour button: a rectangle filled with the record's colour, painted by the
// editor that owns it (CFrameEdit::OnDrawItem).
class CFrameColorButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CFrameColorButton(CFrameEdit* owner, QWidget* parent = nullptr) : QPushButton(parent), m_owner(owner) {}
  std::int32_t m_color = 0;  // 0x00BBGGRR
  CFrameEdit* m_owner;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class CFrameEdit : public CF5DaoRecordView {
  Q_OBJECT
 public:
  explicit CFrameEdit(QWidget* parent = nullptr, bool divider = false);
  ~CFrameEdit() override;

  // ---- Record view --------------------------------------------------------------------------
  CF5DaoRecordset* OnGetRecordset() override;
  void DoDataExchange(CDataExchange* pDX) override;
  bool OnMove(unsigned nIDMove) override;
  void OnInitialUpdate() override;
  void OnList() override;
  std::int32_t CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) override;
  void DeleteRecordsets() override;
  // Activation after another view was shown: the record set is built again on its record.
  void OnActivateView();
  // The title, the unit labels and formats, and the controls filled from the record.
  void OnUpdate();

  // ---- Commands -----------------------------------------------------------------------------
  void OnSourceChanged();
  void OnTypeChanged();
  void OnEdgeCorrelationChanged();
  void OnProtected();
  void OnBrowse();
  void OnColor();
  // Paints an owner-drawn control: the colour button (1220) as a rectangle over the whole of
  // rect filled with the record's colour. False for any other control, which draws itself.
  bool OnDrawItem(int controlId, QPainter& painter, const QRect& rect);
  void OnLaunchKalde();
  // Save Record: saves without asking and clears the changed marks; the controls then show the
  // record as stored.
  void OnSaveFrameRecord();
  // When the record needs a U-factor the user can enter here (the frame's, and the edge of
  // glass's without an edge correlation) and the field is empty or holds 0: shows the refusal
  // naming the field, puts the focus in it and returns true.
  bool RefuseMissingU();
  // Save Record is enabled when a field of the record is marked changed.
  bool IsSaveRecordEnabled();

  // ---- Control states -----------------------------------------------------------------------
  void SetUnitsAndFormats();
  void UpdateSourceControls();
  void ApplyProtection();
  // 0 when the CR grid was filled, -1 otherwise.
  int FillCRGrid();

  CFrameRS* FrameSet() const { return m_pFrameSet; }
  MyCug* CRGrid() const { return m_grid; }
  bool IsDivider() const { return m_bDivider; }

  int m_iSource = -1;
  int m_iType = -1;
  int m_iProtected = 0;
  bool m_bReload = false;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* AddEdit(int id);
  QLabel* AddLabel(int id, const QString& text);
  void SetupCRGrid();
  void FillTypeList();
  void SetShown(std::initializer_list<int> ids, bool shown);
  void SetReadOnly(int id, bool readOnly);
  void SetEnabledControl(int id, bool enabled);
  // The bound member of an edit, or null.
  void* BoundField(int controlId) const;
  void MarkEdited(int controlId);

  const bool m_bDivider;
  CFrameRS* m_pFrameSet = nullptr;
  bool m_bShownOnce = false;
  std::map<int, QLineEdit*> m_edits;
  QComboBox* m_source = nullptr;
  QComboBox* m_type = nullptr;
  QComboBox* m_edgeCorrelation = nullptr;
  QGroupBox* m_crGroup = nullptr;
  MyCug* m_grid = nullptr;
  QLabel* m_crNote = nullptr;
  QLabel* m_crMessage = nullptr;
  QLabel* m_title = nullptr;
  QCheckBox* m_protected = nullptr;
  CFrameColorButton* m_colorButton = nullptr;
  QPushButton* m_browse = nullptr;
};
