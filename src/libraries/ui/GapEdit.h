#pragma once
// CGapEdit: the detailed view of the gap library. One gap row at a time, in one of three
// shapes: a pure gas (molecular weight, pressure, the nine gas coefficients and the properties
// at standard conditions), a mixture (a grid of up to 10 pure-gas components in place of the
// coefficients) or a vacuum gap (pressure in the unit system's unit and in Torr, specific heat
// ratio, support pillar and the conductance at vacuum).
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/ui/F5DaoRecordView.h"
#include "libraries/GapRS.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CEditSetTextWithoutNotify;
class CIDComboBox;
class CMixGrid;

// Shown pressure <-> kPa for one pressure unit. A stored pressure (Pa) is shown as
// FromKPa(Pa * 0.001); a shown value is stored as ToKPa(x) * 1000.
class PressureUnitHandler {
 public:
  virtual ~PressureUnitHandler() = default;
  virtual std::string GetLabel() const = 0;
  virtual double ToKPa(double shown) const = 0;
  virtual double FromKPa(double kPa) const = 0;
};
// The unit system's pressure unit (psi in IP, Pa in SI), or Torr.
std::shared_ptr<const PressureUnitHandler> MakePressureUnitHandler(bool torr);

// One component of a mixture as the editor lists it.
struct GasMixEntry {
  std::int32_t gapID = 0;
  std::string name;
  float fraction = 0;
};

// The shares of the components after the one at edited was set to value (clamped to 0..1):
// the rows after it (wrapping to row 0, stopping before the edited row) take what is left of
// 1, one after the other, until one can take it without going below 0.
void RedistributeMixtureFractions(std::vector<float>& fractions, int edited, double value);

// The settings the editor reads (section FENRIK7; missing keys are stored with the default);
// VacuumMaxPressure (libraries/GapRS.h) is the calculation's limit as well.
float PressureVacuumDefault();

// One control's part in a shape of the form: shown or hidden and, when given, enabled (an edit
// that is not enabled is read-only too).
struct ControlState {
  int id = 0;
  bool shown = false;
  std::optional<bool> enabled;
};

class CGapEdit;

// Fits the gap editor's form to the kind of gap shown (mixture, pure gas, vacuum gap), and
// checks a pure gas or a vacuum gap before it is saved.
class GapLayoutController {
 public:
  GapLayoutController(CGapEdit& view, std::function<void()> updateProtection, int& lastPressureControl)
      : m_view(view), m_updateProtection(std::move(updateProtection)), m_lastPressureControl(lastPressureControl) {}

  void SetMixture(bool on) { m_mixture = on; }
  bool IsMixture() const { return m_mixture; }

  // Re-applies the shape of the shown record to the controls.
  void RefreshLayout();
  // The mixture or pure-gas shape. A gap the user has just switched off vacuum loses its
  // pillar; a gap that is only being shown keeps its row as stored.
  void ApplyNonVacuumLayout();
  // The conductivity row for a gas or a mixture, the conductance row for a vacuum gap.
  void ShowConductanceOrConductivity();
  void UpdateVacuumConductance();
  // On: the vacuum default pressure; off: 101325 Pa.
  void SetVacuum(bool on);
  std::string ValidatePureGas();
  // A mixture's pressure, by the pure gas's rule.
  std::string ValidateMixturePressure();
  std::string ValidateVacuumGap();

 private:
  std::string ValidateGasPressure(const std::string& what);
  bool IsVacuumGap() const;

  CGapEdit& m_view;
  bool m_mixture = false;
  std::function<void()> m_updateProtection;
  int& m_lastPressureControl;
};

class CGapEdit : public CF5DaoRecordView {
  Q_OBJECT
 public:
  enum Shape { kPureGas, kMixture, kVacuum };

  explicit CGapEdit(QWidget* parent = nullptr);
  ~CGapEdit() override;

  CF5DaoRecordset* OnGetRecordset() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnInitialUpdate() override;
  bool OnMove(unsigned nIDMove) override;
  void OnList() override;
  std::int32_t CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) override;

  // The form's shape for the shown record.
  Shape CurrentShape() const;
  // Re-applies the shape of the shown record to the controls.
  void RefreshLayout();
  // The "Vacuum" box clicked (on: the vacuum default pressure; off: 101325 Pa).
  void SetVacuum(bool on);
  // The "Gas Mixture" box clicked.
  void OnMixtureClicked(bool on);
  void OnProtectedClicked(bool on);
  // Saves the shown record without asking; false when a value was refused.
  bool SaveRecord();
  // A pressure edit finished (focus lost): the other edit follows, the conductance too.
  void OnPressureEditFinished(int ctrlID);
  // Opens the gas property calculator on the shown gas; the dialog is handed to inspect
  // before it runs (tests).
  void OnPropertyCalculator();
  void OnPillarDialog();

  // The mixture's component list and grid.
  void LoadMixtureEntries();
  void RefreshMixtureGrid();
  void OnAddComponent();
  void OnDeleteComponent();
  // A mixture's molecular weight from its components: stored with the component change, and
  // shown in its (read-only) field.
  void StoreMixtureMolecularWeight();
  void ShowMixtureMolecularWeight();
  // A Percent cell was edited to text.
  void OnPercentEdited(long row, const std::string& text);
  // The component edits are held until Save: the grid's entries become the record's pending
  // mixture, and the record is marked changed.
  void HoldMixtureEdits();
  void StorePendingRows() override;
  void PendingRowsStored() override;
  void DropPendingRows() override;
  bool WritesDerivedRows() const override { return true; }
  void WriteDerivedRows() override;

  int PressureDecimals() const { return m_pressureDecimals; }
  int LastPressureControl() const { return m_lastPressureControl; }
  CGapRS* Set() const { return m_set; }
  CMixGrid* MixGrid() const { return m_grid; }
  const std::vector<GasMixEntry>& MixEntries() const { return m_entries; }

  // Validation texts of the shown entries ("" when valid).
  std::string ValidatePureGas();
  // A mixture's pressure, by the pure gas's rule.
  std::string ValidateMixturePressure();
  std::string ValidateVacuumGap();

  // The pressure entered in the control (Pa), or the stored one when the control was not
  // changed; nullopt when the text is not wholly a number.
  std::optional<double> ReadPressureEdit(int ctrlID);
  std::optional<double> ReadFloatEdit(int ctrlID, float* field);

 protected:
  // Commits an edit when it loses the focus.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Another view takes the main window's place: the record set is built again when this
  // view comes back, on the record it showed.
  void hideEvent(QHideEvent* event) override;

 private:
  friend class GapLayoutController;
  void BuildForm();
  QLineEdit* AddEdit(int id, bool noNotify = false);
  QLabel* AddLabel(int id, const QString& text);
  void SetText(int id, const QString& text);
  void ApplyControlLayout(const std::vector<ControlState>& layout);
  void ShowControl(int id, bool shown, std::optional<bool> enabled = std::nullopt);
  void UpdateUnitTexts();
  void UpdateStpTexts();
  void UpdateVacuumConductance();
  void UpdateProtection();
  void ShowPressure(double pa);
  void ShowPressureTorr(double pa);
  void FillPillarCombo(std::int32_t id);
  // Marks a field as changed by the user (the value goes in with the next save).
  void MarkDirty(void* field);
  // Assigns a value to a field when it differs, marking it.
  void SetFieldIfDifferent(float& field, float value);
  void SetPillarID(std::optional<std::int32_t> id);
  // The candidates the add dialog offers: pure gases that are not components yet.
  std::vector<std::pair<std::int32_t, std::string>> MixtureCandidates();

  CGapRS* m_set = nullptr;
  std::int32_t m_keptID = -1;
  CGapPillarRS m_pillars;
  std::map<int, QWidget*> m_controls;
  CIDComboBox* m_pillarCombo = nullptr;
  QCheckBox* m_mixtureBox = nullptr;
  QCheckBox* m_vacuumBox = nullptr;
  QCheckBox* m_protectedBox = nullptr;
  QGroupBox* m_propertiesBox = nullptr;
  CMixGrid* m_grid = nullptr;
  std::vector<GasMixEntry> m_entries;
  bool m_mixture = false;
  bool m_loading = false;
  int m_lastPressureControl = -1;
  int m_pressureDecimals = 2;
  GapLayoutController m_layout{*this, [this] { UpdateProtection(); }, m_lastPressureControl};
};
