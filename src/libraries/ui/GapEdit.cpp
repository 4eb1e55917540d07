/*
 * Edits one gap-library record as a pure gas, a mixture or a vacuum. A load exchange fills the
 * controls from the record set and derives the shape; the layout controller then shows that
 * shape's controls and holds its pressure rules. Typing marks a field and loss of focus commits
 * it, except for the name, which waits for the save. Mixture components are edited in m_entries
 * and held in the record set's m_pendingMixture until their rows are written.
 * m_lastPressureControl names the pressure edit typed in last, or is -1 when the record's own
 * pressure counts.
 */
#include "libraries/ui/GapEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHideEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "base/CalcInputLimits.h"
#include "base/IniFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/ui/DataExchange.h"
#include "base/ui/SharedControls.h"
#include "database/F5Database.h"
#include "database/ui/FieldExchange.h"
#include "libraries/GasProperties.h"
#include "libraries/ui/GapPillarEditDlg.h"
#include "libraries/ui/GasCalcDlg.h"
#include "libraries/ui/GasMixAddDlg.h"
#include "libraries/ui/MixGrid.h"
#include "mainframe/GapPropertiesTable.h"
#include "mainframe/MainFrameServices.h"

namespace {

// Control ids of the form.
enum : int {
  // The same numbers are the keys of m_controls and of the registered display formats, so a
  // control can be shown, read and formatted by its id alone.
  kID = 1002, kName = 1001, kComment = 1013, kMolWeight = 1031, kShr = 1408,
  kPressure = 1409, kTorr = 1416, kPillarCombo = 1410, kPillarButton = 1411, kPillarLabel = 1415,
  kMixtureBox = 1151, kVacuumBox = 1484, kProtectedBox = 1236,
  kAdd = 1152, kDelete = 1153, kGridArea = 1154, kCalculator = 1158,
  kConductivity = 1161, kViscosity = 1162, kSpecificHeat = 1163, kDensity = 1169, kPrandtl = 1170,
  kConductance = 1166, kPropertiesBox = 1436, kPressureUnit = 1167,
};

// The coefficient edits with their quantities: conductivity, viscosity, specific heat (A, B, C).
struct Coefficient {
  int id;
  int quantity;
  int unitLabel;
  // A pointer to member lets one table serve any record set: r.*c.field is the value in r, and its
  // address is the key under which the set keeps the change mark.
  float CGapRS::*field;
  const char* column;  // of table gap
};
// The order counts: BuildForm takes entry 3 * g + k for group g and letter k. Group 1 with k = 1
// gives entry 4, the viscosity's B.
const Coefficient kCoefficients[9] = {
    {1159, 12, 1092, &CGapRS::m_ConductivityA, "ConductivityA"}, {1020, 14, 1102, &CGapRS::m_ConductivityB, "ConductivityB"},
    {1025, 15, 1103, &CGapRS::m_ConductivityC, "ConductivityC"}, {1021, 16, 1093, &CGapRS::m_ViscosityA, "ViscosityA"},
    {1022, 17, 1094, &CGapRS::m_ViscosityB, "ViscosityB"},       {1026, 18, 1096, &CGapRS::m_ViscosityC, "ViscosityC"},
    {1023, 25, 1097, &CGapRS::m_CpA, "CpA"},                     {1024, 26, 1099, &CGapRS::m_CpB, "CpB"},
    {1027, 27, 1101, &CGapRS::m_CpC, "CpC"}};
const int kCoefficientGroups[3] = {1441, 1442, 1443};
const int kCoefficientLetters[9] = {1444, 1445, 1446, 1447, 1448, 1449, 1450, 1451, 1452};

// Kilopascals are the common unit of the three handlers, while the record holds pascals. Callers
// therefore multiply by 0.001 before FromKPa and by 1000 after ToKPa.
class PressureUnitHandlerIP : public PressureUnitHandler {
 public:
  std::string GetLabel() const override { return GetUnitLabel(28); }
  double ToKPa(double shown) const override { return FromDisplayUnits(shown, 28, 0); }
  double FromKPa(double kPa) const override { return ToDisplayUnits(kPa, 28, -1); }
};
// The factor of 1000 is applied here, outside the unit table: 101325 typed is passed on as
// 101.325, and 101.325 kPa is shown as 101325.
class PressureUnitHandlerSI : public PressureUnitHandler {
 public:
  std::string GetLabel() const override { return "Pa"; }
  double ToKPa(double shown) const override { return FromDisplayUnits(shown * 0.001, 28, 0); }
  double FromKPa(double kPa) const override { return kPa * 1000.0; }
};
// Fixed factors, independent of the unit system: 760 Torr times 0.133322368 is about 101.325 kPa,
// and the second factor leads back to about 760.
class PressureUnitHandlerTorr : public PressureUnitHandler {
 public:
  std::string GetLabel() const override { return "Torr"; }
  double ToKPa(double shown) const override { return shown * 0.133322368; }
  double FromKPa(double kPa) const override { return kPa * 7.500616850729803; }
};

// False when the text is not a number. Callers then treat the value as missing, not as 0.
bool ParseWhole(const QLineEdit* edit, double* value) {
  return ParseNumber(edit->text().toStdString().c_str(), value);
}

// The format of the id must have been registered with SetDialogFormat before, because the entry
// found is used directly. UpdateUnitTexts registers the formats of the ids asked for here.
int Decimals(QWidget* view, int id) { return theDialogFormats.Find(DialogHandleOf(view), id)->decimals; }

// The controls of each shape of the form. A mixture keeps the pressure of a pure gas.
std::vector<ControlState> ControlLayout(CGapEdit::Shape s) {
  const bool mix = s == CGapEdit::kMixture, pure = s == CGapEdit::kPureGas, vac = s == CGapEdit::kVacuum;
  // An entry is the id, whether it is shown and whether it is enabled; empty braces leave the
  // enabled state alone. The molecular weight is shown in each shape but locked for a mixture,
  // where it is computed from the components.
  std::vector<ControlState> layout = {
      {kMixtureBox, !vac, true}, {kMolWeight, true, !mix}, {1412, true, {}},     {kShr, vac, vac},
      {1413, vac, {}},           {kPressure, true, true}, {1414, true, {}},     {kPressureUnit, true, {}},
      {kTorr, vac, {}},          {1171, vac, {}},         {kVacuumBox, !mix, !mix}, {kCalculator, !vac, !vac},
      {kGridArea, mix, {}},
  };
  // These are the viscosity, specific heat, density and Prandtl rows, which give way to the
  // conductance for a vacuum.
  for (int id : {1437, 1162, 1168, 1438, 1163, 1098, 1439, 1169, 1100, 1440, 1170}) layout.push_back({id, !vac, {}});
  for (int id : kCoefficientGroups) layout.push_back({id, pure, {}});
  for (int id : kCoefficientLetters) layout.push_back({id, pure, {}});
  for (const Coefficient& c : kCoefficients) {
    layout.push_back({c.unitLabel, pure, {}});
    layout.push_back({c.id, pure, pure});
  }
  return layout;
}

}  // namespace

// The quantity of the pressure edit's number: psi in IP; in SI the handler shows pascals, which
// no quantity of the unit table stands for, so the edit is registered without one.
static int PressureQuantity() { return theUnitSystem == 1 ? 0 : 28; }

// The handlers have no state, so one shared instance of each is enough. Torr takes precedence over
// the unit system, which is looked up at each call; ask again after a change of units instead of
// keeping a handler.
std::shared_ptr<const PressureUnitHandler> MakePressureUnitHandler(bool torr) {
  static const auto ip = std::make_shared<PressureUnitHandlerIP>();
  static const auto si = std::make_shared<PressureUnitHandlerSI>();
  static const auto torrHandler = std::make_shared<PressureUnitHandlerTorr>();
  if (torr) return torrHandler;
  return theUnitSystem == 1 ? std::shared_ptr<const PressureUnitHandler>(si) : ip;
}

// Read at their use: a value that cannot be read, or lies outside its range, gives the default.
float PressureVacuumDefault() { return SettingFloat("PressureVacuumDefault", 0.132f); }

void RedistributeMixtureFractions(std::vector<float>& f, int edited, double value) {
  const int n = static_cast<int>(f.size());
  if (edited < 0 || edited >= n) return;
  f[edited] = static_cast<float>(std::clamp(value, 0.0, 1.0));
  for (int k = 1; k < n; ++k) {
    const int row = (edited + k) % n;
    double others = 0;
    for (int i = 0; i < n; ++i)
      if (i != row) others += f[i];
    const double rest = 1.0 - others;
    // A row that would fall below 0 is emptied and the next one is tried. With 0.6, 0.3, 0.1 and
    // row 0 set to 0.95, row 1 would be -0.05 and becomes 0, then row 2 becomes 0.05. With two or
    // more rows the shares thus end at a sum of 1, apart from rounding.
    f[row] = rest < 0 ? 0.0f : static_cast<float>(rest);
    if (rest >= 0) break;
  }
}

// ---- Form -------------------------------------------------------------------------------------

CGapEdit::CGapEdit(QWidget* parent) : CF5DaoRecordView(parent) {
  BuildForm();
  // Without an open database the pillar list stays closed here; FillPillarCombo tries to open it
  // again.
  if (GetMainDatabase().IsOpen()) m_pillars.Open();
}

CGapEdit::~CGapEdit() {
  // The base class's pointer is cleared before the set is deleted, so that the base destructor,
  // which runs afterwards, does not meet a deleted object.
  m_pSet = nullptr;
  delete m_set;
}

// Enters the edit in m_controls and installs the event filter, through which leaving the edit
// commits its field.
QLineEdit* CGapEdit::AddEdit(int id, bool) {
  auto* edit = new QLineEdit(this);
  SetControlId(edit, id);
  edit->setMinimumWidth(110);
  m_controls[id] = edit;
  edit->installEventFilter(this);
  return edit;
}

QLabel* CGapEdit::AddLabel(int id, const QString& text) {
  auto* label = new QLabel(text, this);
  // Id 0 stands for a plain caption. It is not entered in m_controls, so SetText and ShowControl
  // cannot reach it.
  if (id) {
    SetControlId(label, id);
    m_controls[id] = label;
  }
  return label;
}

// Serves labels and edits alike. Text set this way does not emit textEdited, so it marks no field
// as changed.
void CGapEdit::SetText(int id, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(m_controls[id])) label->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(m_controls[id])) edit->setText(text);
}

// Creates the controls of the three shapes together; a change of shape later only shows, hides and
// enables them through m_controls. The signals are connected at the end, when the ids they look up
// are in the map.
void CGapEdit::BuildForm() {
  auto* top = new QVBoxLayout(this);
  auto* head = new QGridLayout;
  head->addWidget(AddLabel(0, QStringLiteral("ID:")), 0, 0);
  AddEdit(kID)->setReadOnly(true);
  head->addWidget(m_controls[kID], 0, 1);
  head->addWidget(AddLabel(0, QStringLiteral("Name:")), 0, 2);
  head->addWidget(AddEdit(kName), 0, 3, 1, 3);
  head->addWidget(AddLabel(0, QStringLiteral("Comment:")), 1, 2);
  head->addWidget(AddEdit(kComment), 1, 3, 1, 3);
  m_mixtureBox = new QCheckBox(QStringLiteral("Gas Mixture"), this);
  m_vacuumBox = new QCheckBox(QStringLiteral("Vacuum"), this);
  m_protectedBox = new QCheckBox(QStringLiteral("Protected"), this);
  for (auto [box, id] : {std::pair{m_mixtureBox, kMixtureBox}, {m_vacuumBox, kVacuumBox}, {m_protectedBox, kProtectedBox}}) {
    SetControlId(box, id);
    m_controls[id] = box;
    // The form keeps its place when a box is hidden for one shape.
    QSizePolicy policy = box->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    box->setSizePolicy(policy);
  }
  head->addWidget(m_mixtureBox, 1, 0);
  head->addWidget(m_vacuumBox, 1, 1);
  head->addWidget(m_protectedBox, 0, 6);
  head->setColumnStretch(3, 1);
  top->addLayout(head);

  auto* body = new QHBoxLayout;
  // Left: the gas itself.
  auto* gas = new QGridLayout;
  gas->addWidget(AddLabel(1412, QStringLiteral("Molecular Weight:")), 0, 0);
  gas->addWidget(AddEdit(kMolWeight), 0, 1);
  gas->addWidget(AddLabel(1413, QStringLiteral("Specific heat ratio:")), 1, 0);
  gas->addWidget(AddEdit(kShr), 1, 1);
  // Each number the calculation reads is accepted within the calculation's limits.
  SetCalcInputLimit(m_controls[kMolWeight], "Gap", "MolecularWeight");
  SetCalcInputLimit(m_controls[kShr], "Gap", "SpecificHeatRatio");
  gas->addWidget(AddLabel(1414, QStringLiteral("Pressure:")), 2, 0);
  gas->addWidget(AddEdit(kPressure, true), 2, 1);
  gas->addWidget(AddLabel(kPressureUnit, QString()), 2, 2);
  gas->addWidget(AddEdit(kTorr, true), 3, 1);
  gas->addWidget(AddLabel(1171, QStringLiteral("Torr")), 3, 2);
  gas->addWidget(AddLabel(kPillarLabel, QStringLiteral("Pillar:")), 4, 0);
  m_pillarCombo = new CIDComboBox(this);
  SetControlId(m_pillarCombo, kPillarCombo);
  m_controls[kPillarCombo] = m_pillarCombo;
  gas->addWidget(m_pillarCombo, 4, 1);
  auto* pillarButton = new QPushButton(QStringLiteral(">>"), this);
  SetControlId(pillarButton, kPillarButton);
  m_controls[kPillarButton] = pillarButton;
  pillarButton->setMaximumWidth(40);
  gas->addWidget(pillarButton, 4, 2);
  gas->setRowStretch(5, 1);
  body->addLayout(gas);

  // Middle: the coefficients, or the mixture grid in their place.
  auto* middle = new QVBoxLayout;
  const char* groupTitles[3] = {"Conductivity", "Viscosity", "Specific Heat"};
  for (int g = 0; g < 3; ++g) {
    auto* box = new QGroupBox(QString::fromUtf8(groupTitles[g]), this);
    SetControlId(box, kCoefficientGroups[g]);
    m_controls[kCoefficientGroups[g]] = box;
    auto* grid = new QGridLayout(box);
    for (int k = 0; k < 3; ++k) {
      const Coefficient& c = kCoefficients[3 * g + k];
      auto* letter = new QLabel(QString(QChar('A' + k)), box);
      SetControlId(letter, kCoefficientLetters[3 * g + k]);
      m_controls[kCoefficientLetters[3 * g + k]] = letter;
      grid->addWidget(letter, k, 0);
      QLineEdit* edit = AddEdit(c.id);
      edit->setParent(box);
      // The row label alone ("A") would not say which coefficient a message is about.
      SetFieldName(edit, std::string(groupTitles[g]) + " " + static_cast<char>('A' + k));
      SetCalcInputLimit(edit, "Gap", c.column);
      grid->addWidget(edit, k, 1);
      QLabel* unit = AddLabel(c.unitLabel, QString());
      unit->setParent(box);
      unit->setMinimumWidth(95);
      grid->addWidget(unit, k, 2);
    }
    middle->addWidget(box);
  }
  auto* gridArea = new QWidget(this);
  SetControlId(gridArea, kGridArea);
  m_controls[kGridArea] = gridArea;
  auto* gridLayout = new QVBoxLayout(gridArea);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  m_grid = new CMixGrid(this, gridArea);
  m_grid->setMinimumSize(400, 260);
  gridLayout->addWidget(m_grid);
  auto* gridButtons = new QHBoxLayout;
  for (auto [id, text] : {std::pair{kAdd, "Add"}, {kDelete, "Delete"}}) {
    auto* b = new QPushButton(QString::fromUtf8(text), gridArea);
    SetControlId(b, id);
    m_controls[id] = b;
    gridButtons->addWidget(b);
  }
  gridButtons->addStretch();
  gridLayout->addLayout(gridButtons);
  middle->addWidget(gridArea);
  middle->addStretch();
  body->addLayout(middle, 1);

  // Right: the properties at standard conditions (or the conductance at vacuum).
  m_propertiesBox = new QGroupBox(QStringLiteral("Properties at STP"), this);
  SetControlId(m_propertiesBox, kPropertiesBox);
  m_controls[kPropertiesBox] = m_propertiesBox;
  auto* props = new QGridLayout(m_propertiesBox);
  struct Row {
    int label;
    const char* text;
    int value;
    int unit;
  };
  // A unit id of 0 means that no unit label is made, as for the Prandtl number. Conductivity and
  // conductance have a row each, and ShowConductanceOrConductivity shows one of the two.
  const Row rows[7] = {{1481, "Conductivity:", kConductivity, 1095}, {1482, "Conductance:", kConductance, 1104},
                       {1437, "Viscosity:", kViscosity, 1168},       {1438, "Specific Heat:", kSpecificHeat, 1098},
                       {1439, "Density:", kDensity, 1100},           {1440, "Prandtl:", kPrandtl, 0}};
  for (int r = 0; r < 6; ++r) {
    QLabel* l = AddLabel(rows[r].label, QString::fromUtf8(rows[r].text));
    l->setParent(m_propertiesBox);
    props->addWidget(l, r, 0);
    QLabel* v = AddLabel(rows[r].value, QString());
    v->setParent(m_propertiesBox);
    v->setMinimumWidth(90);
    props->addWidget(v, r, 1);
    if (rows[r].unit) {
      QLabel* u = AddLabel(rows[r].unit, QString());
      u->setParent(m_propertiesBox);
      u->setMinimumWidth(70);
      props->addWidget(u, r, 2);
    }
  }
  auto* calc = new QPushButton(QStringLiteral("&Property Calculator"), m_propertiesBox);
  SetControlId(calc, kCalculator);
  m_controls[kCalculator] = calc;
  props->addWidget(calc, 6, 0, 1, 3);
  auto* right = new QVBoxLayout;
  right->addWidget(m_propertiesBox);
  right->addStretch();
  body->addLayout(right);
  top->addLayout(body, 1);

  // The record commands.
  auto* commands = new QHBoxLayout;
  const std::pair<int, const char*> buttons[5] = {{1160, "&New"}, {1164, "&Copy"}, {1061, "&Delete"}, {1165, "&Save"}, {5, "&List"}};
  for (auto [id, text] : buttons) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    SetControlId(b, id);
    m_controls[id] = b;
    commands->addWidget(b);
  }
  commands->addStretch();
  top->addLayout(commands);

  connect(static_cast<QPushButton*>(m_controls[1160]), &QPushButton::clicked, this, [this] { OnNewRecord(); });
  connect(static_cast<QPushButton*>(m_controls[1164]), &QPushButton::clicked, this, [this] { OnCopyRecord(); });
  connect(static_cast<QPushButton*>(m_controls[1061]), &QPushButton::clicked, this, [this] { OnDeleteRecord(); });
  connect(static_cast<QPushButton*>(m_controls[1165]), &QPushButton::clicked, this, [this] {
    if (!SaveRefusedOnReadOnly()) SaveRecord();
  });
  connect(static_cast<QPushButton*>(m_controls[5]), &QPushButton::clicked, this, [this] { OnList(); });
  connect(static_cast<QPushButton*>(m_controls[kAdd]), &QPushButton::clicked, this, [this] { OnAddComponent(); });
  connect(static_cast<QPushButton*>(m_controls[kDelete]), &QPushButton::clicked, this, [this] { OnDeleteComponent(); });
  connect(calc, &QPushButton::clicked, this, [this] { OnPropertyCalculator(); });
  connect(pillarButton, &QPushButton::clicked, this, [this] { OnPillarDialog(); });
  // The clicked signal, unlike toggled, is not emitted by setChecked. Filling the boxes from a
  // record therefore does not switch the shape or the protection.
  connect(m_mixtureBox, &QCheckBox::clicked, this, [this](bool on) { OnMixtureClicked(on); });
  connect(m_vacuumBox, &QCheckBox::clicked, this, [this](bool on) {
    SetVacuum(on);
    // SetVacuum has just stored a default pressure, so the record's value counts from here on, not
    // the text of an edit.
    m_lastPressureControl = -1;
  });
  connect(m_protectedBox, &QCheckBox::clicked, this, [this](bool on) { OnProtectedClicked(on); });
  connect(m_pillarCombo, &QComboBox::activated, this, [this] {
    if (m_set) SetPillarID(m_pillarCombo->GetSelectedID());
  });

  // Typing marks the bound field; the value itself is read when the field is committed.
  // The field pointers are taken when the set exists; until then the lambdas look them up.
  for (int id : {kName, kComment, kMolWeight, kShr, kPressure, kTorr})
    connect(static_cast<QLineEdit*>(m_controls[id]), &QLineEdit::textEdited, this, [this, id] {
      // The textEdited signal comes from typing and not from setText, so showing a record marks
      // nothing.
      if (!m_set) return;
      void* field = id == kName ? static_cast<void*>(&m_set->m_Name)
                    : id == kComment ? static_cast<void*>(&m_set->m_Comment)
                    : id == kMolWeight ? static_cast<void*>(&m_set->m_MolecularWeight)
                    : id == kShr ? static_cast<void*>(&m_set->m_SpecificHeatRatio)
                                 : static_cast<void*>(&m_set->m_Pressure);
      MarkDirty(field);
      // Both pressure edits stand for m_Pressure. The one typed in last decides in which unit its
      // text is read.
      if (id == kPressure || id == kTorr) m_lastPressureControl = id;
    });
  for (const Coefficient& c : kCoefficients)
    connect(static_cast<QLineEdit*>(m_controls[c.id]), &QLineEdit::textEdited, this, [this, f = c.field] {
      if (m_set) MarkDirty(&(m_set->*f));
    });
  m_grid->SetNumberRows(0);
}

bool CGapEdit::eventFilter(QObject* watched, QEvent* event) {
  // Commits an edit when it loses the focus. Nothing is done while a commit or a save is already
  // running, since a message box or a moved focus during either would otherwise start a second
  // commit.
  if (event->type() == QEvent::FocusOut && m_set && !theCommitGuard && !m_bSaving) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
      const int id = edit->property("fenrikControlId").toInt();
      if (id == kPressure || id == kTorr) {
        OnPressureEditFinished(id);
      } else if (id == kMolWeight || id == kShr) {
        void* field = id == kMolWeight ? static_cast<void*>(&m_set->m_MolecularWeight) : &m_set->m_SpecificHeatRatio;
        if (m_set->IsFieldDirty(field)) {
          // The conductance is computed while the field is still marked, because ReadFloatEdit
          // takes the typed text only then.
          if (CurrentShape() == kVacuum) UpdateVacuumConductance();
          CommitField(id);
        }
      } else if (id != kName && id != kID) {
        // The comment and the coefficients come here. The name is left to the save exchange, and
        // the ID is read-only.
        CommitField(id);
      }
    }
  }
  return CF5DaoRecordView::eventFilter(watched, event);
}

// Leaving the form notes the record shown and asks for a new record set, which OnGetRecordset then
// builds on that record.
void CGapEdit::hideEvent(QHideEvent* event) {
  // A minimised main window hides nothing for good.
  if (!event->spontaneous() && m_set && m_set->IsOpen() && !m_set->IsEOF() && !m_set->IsBOF()) {
    SetCurrentID(m_set->GetID());
    m_bRecreateRecordset = true;
  }
  CF5DaoRecordView::hideEvent(event);
}

// ---- Record set ---------------------------------------------------------------------------

CF5DaoRecordset* CGapEdit::OnGetRecordset() {
  // A rebuild keeps its place: m_lCurrentID if it is 0 or more, otherwise the ID of the row the
  // set stands on, otherwise -1. The ID has to be read before the set is deleted.
  if (m_set && m_bRecreateRecordset) {
    m_keptID = m_set->m_lCurrentID >= 0 ? m_set->m_lCurrentID : (m_set->IsOpen() && !m_set->IsEOF() ? m_set->GetID() : -1);
    m_pSet = nullptr;
    delete m_set;
    m_set = nullptr;
  }
  m_bRecreateRecordset = false;
  if (m_set) return m_set;
  m_set = new CGapRS();
  m_set->m_lCurrentID = m_keptID;
  m_set->Open();
  if (m_set->IsEOF()) {
    // An empty library starts with a copy of the template record.
    m_set->Close();
    // The template is row -1 and its copy gets ID 1. The set is closed during the copy and opened
    // again on the new row.
    CopyRecord(-1, 1, false);
    m_set->m_lCurrentID = 1;
    m_set->Open();
  }
  m_pSet = m_set;
  return m_set;
}

void CGapEdit::OnInitialUpdate() {
  OnGetRecordset();
  // Units and formats come first, because the updates that follow format their numbers with them.
  UpdateUnitTexts();
  CF5DaoRecordView::OnInitialUpdate();
  if (m_set && !m_set->IsEOF()) FillPillarCombo(m_set->m_PillarID);
  UpdateData(false);
}

bool CGapEdit::OnMove(unsigned nIDMove) { return CF5DaoRecordView::OnMove(nIDMove); }

void CGapEdit::OnList() {
  // When SaveChanges returns false the user stays on the form with the edits still in place.
  if (!SaveChanges(0, true, 0, nullptr, [] {}, [] {})) return;
  if (MainFrameServices* frame = GetMainFrameServices()) frame->ShowListView(m_set ? m_set->GetID() : -1, false);
}

// Copies the gap row first and its component rows after it, since the components are filed under
// the ID the first step returns. Gives that ID, or -1 when the gap row could not be copied.
std::int32_t CGapEdit::CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) {
  CGapRS source;
  CGapRS copy;
  const std::int32_t id = copy.CopyRecord(&source, srcID, newID, overwrite);
  if (id < 0) return -1;
  copy.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, copy.GetDefaultSQL(false));
  if (!copy.FindID(id)) return id;
  // A copy starts unprotected, even when its source is protected, so that it can be edited.
  if (copy.m_Status & kStatusProtected) {
    copy.Edit();
    copy.m_Status &= ~kStatusProtected;
    copy.MarkFieldDirty(&copy.m_Status, true);
    copy.Update();
  }
  const int components = std::clamp<int>(copy.m_nGasses, 0, kMaxGasComponents);
  copy.Close();
  // Component rows already stored under this ID are removed first; when a record is overwritten,
  // they would otherwise mix with the copied ones.
  DeleteGapMixtureRows(id);
  for (int i = 0; i < components; ++i) {
    CGapMixRS from;
    CGapMixRS to;
    to.CopyListRow(&from, srcID, id, i);
  }
  return id;
}

// The gas properties of the list, in the command that changed the gaps (or a gas a mixture is
// made of).
void CGapEdit::WriteDerivedRows() {
  // A database that cannot be updated keeps the table it has.
  if (m_set && m_set->IsOpen() && m_set->m_pDatabase && m_set->m_pDatabase->CanUpdate())
    RebuildGapPropertiesTable(m_set->m_pDatabase);
}

// ---- Field marks ----------------------------------------------------------------------------

void CGapEdit::MarkDirty(void* field) {
  // The field is the address of a member of m_set, which is the key of its mark. A mark needs a
  // running edit, so one is started if necessary; without a current row there is nothing to edit
  // and the call does nothing.
  if (!m_set || !m_set->IsOpen()) return;
  if (m_set->GetEditMode() == fenrik::dao::dbEditNone) {
    if (m_set->IsEOF() || m_set->IsBOF()) return;
    m_set->Edit();
  }
  // The mark alone: the value (and with it the Null state) changes when the text is read.
  m_set->SetFieldDirty(field, true);
}

void CGapEdit::SetFieldIfDifferent(float& field, float value) {
  // An equal value does not start an edit, so saving an unchanged gap leaves the row alone. A Null
  // field is stored even if its member happens to hold the same number, because it has to stop
  // being Null.
  if (field == value && !m_set->IsFieldNull(&field)) return;
  if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
  field = value;
  m_set->MarkFieldDirty(&field, true);
}

// Takes an ID, or no value for Null. A call that changes nothing returns before Edit, so it is
// cheap to repeat on each refresh of the layout.
void CGapEdit::SetPillarID(std::optional<std::int32_t> id) {
  const bool isNull = m_set->IsFieldNull(&m_set->m_PillarID);
  if (!id) {
    if (isNull) return;
    if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
    m_set->SetFieldNull(&m_set->m_PillarID, true);
    // SetFieldDirty sets the mark alone, as in MarkDirty, and so leaves the Null state set on the
    // line before.
    m_set->SetFieldDirty(&m_set->m_PillarID, true);
    m_set->m_bStampPending = true;
    return;
  }
  if (!isNull && m_set->m_PillarID == *id) return;
  if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
  m_set->m_PillarID = *id;
  m_set->MarkFieldDirty(&m_set->m_PillarID, true);
}

// ---- Units, texts and layout ------------------------------------------------------------------

void CGapEdit::UpdateUnitTexts() {
  for (const Coefficient& c : kCoefficients) {
    SetUnitLabel(m_controls[c.unitLabel], c.quantity);
    SetDialogFormat(this, c.id, 8, c.quantity, 0);
  }
  SetUnitLabel(m_controls[1095], 12);
  SetUnitLabel(m_controls[1168], 16);
  SetUnitLabel(m_controls[1098], 25);
  SetUnitLabel(m_controls[1100], 10);
  SetUnitLabel(m_controls[1104], 24);
  SetText(kPressureUnit, QString::fromStdString(MakePressureUnitHandler(false)->GetLabel()));
  SetDialogFormat(this, kMolWeight, 3, 0, 2);
  SetDialogFormat(this, kShr, 3, 0, 21);
  // The number of decimals follows the shape, so GapLayoutController::RefreshLayout registers this
  // format again once the shape is known.
  SetDialogFormat(this, kPressure, m_pressureDecimals, PressureQuantity(), 1);
  SetDialogFormat(this, kTorr, 5, 0, 1);
  SetDialogFormat(this, kConductivity, 6, 12, 1);
  SetDialogFormat(this, kConductance, 6, 24, 1);
}

CGapEdit::Shape CGapEdit::CurrentShape() const {
  // The mixture flag is asked first: a record with the vacuum flag set still has the mixture shape
  // while m_mixture is true.
  if (m_mixture) return kMixture;
  if (m_set && m_set->m_Vacuum) return kVacuum;
  return kPureGas;
}

// Without a value for enabled, only the visibility changes. An edit gets its read-only state
// together with its enabled state, and an id that is not in the map is ignored.
void CGapEdit::ShowControl(int id, bool shown, std::optional<bool> enabled) {
  auto it = m_controls.find(id);
  if (it == m_controls.end()) return;
  QWidget* w = it->second;
  w->setVisible(shown);
  if (enabled) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setReadOnly(!*enabled);
    w->setEnabled(*enabled);
  }
}

void CGapEdit::ApplyControlLayout(const std::vector<ControlState>& layout) {
  for (const ControlState& c : layout) ShowControl(c.id, c.shown, c.enabled);
}

void CGapEdit::RefreshLayout() {
  // The controller has a mixture flag of its own. It is set first, because the choice of layout
  // depends on it.
  m_layout.SetMixture(m_mixture);
  m_layout.RefreshLayout();
}

void CGapEdit::SetVacuum(bool on) {
  m_layout.SetMixture(m_mixture);
  m_layout.SetVacuum(on);
}
void CGapEdit::UpdateVacuumConductance() { m_layout.UpdateVacuumConductance(); }
std::string CGapEdit::ValidatePureGas() { return m_layout.ValidatePureGas(); }
std::string CGapEdit::ValidateMixturePressure() { return m_layout.ValidateMixturePressure(); }
std::string CGapEdit::ValidateVacuumGap() { return m_layout.ValidateVacuumGap(); }

// ---- Layout controller ----------------------------------------------------------------------

bool GapLayoutController::IsVacuumGap() const { return !m_mixture && m_view.m_set && m_view.m_set->m_Vacuum; }

// Brings the form into the shape of the current record. For a vacuum the order is the pillar, the
// controls of the shape, then the conductance. Callers that show a pressure do so afterwards,
// since the decimals are chosen here.
void GapLayoutController::RefreshLayout() {
  CGapRS* set = m_view.m_set;
  if (!set || !set->IsOpen() || set->IsEOF()) return;
  const bool vacuum = IsVacuumGap();
  // A vacuum needs more decimals: 0.132 Pa is 0.00099 Torr, which two decimals would show as 0.00.
  m_view.m_pressureDecimals = vacuum ? 5 : 2;
  SetDialogFormat(&m_view, kPressure, m_view.m_pressureDecimals, PressureQuantity(), 1);
  if (vacuum) {
    // A vacuum must have a pillar. A gap with none, or with pillar 0, is given pillar 1, which
    // starts an edit and marks the field.
    if (set->IsFieldNull(&set->m_PillarID) || set->m_PillarID == 0) m_view.SetPillarID(1);
    m_view.FillPillarCombo(set->m_PillarID);
    m_view.m_propertiesBox->setTitle(QStringLiteral("Gap Properties at Vacuum"));
    m_view.ApplyControlLayout(ControlLayout(CGapEdit::kVacuum));
    ShowConductanceOrConductivity();
    UpdateVacuumConductance();
  } else {
    ApplyNonVacuumLayout();
  }
  for (int id : {kPillarLabel, kPillarCombo, kPillarButton}) m_view.ShowControl(id, vacuum);
  // Runs last, because the layout has just set enabled and read-only states without regard to
  // protection.
  if (m_updateProtection) m_updateProtection();
}

void GapLayoutController::ApplyNonVacuumLayout() {
  CGapRS* set = m_view.m_set;
  // Only a switch the user made in this edit drops the pillar: opening a gap leaves its
  // stored row as it is.
  if (!set->m_Vacuum && set->IsFieldDirty(&set->m_Vacuum)) m_view.SetPillarID(std::nullopt);
  m_view.m_propertiesBox->setTitle(QStringLiteral("Properties at STP"));
  ShowConductanceOrConductivity();
  m_view.SetText(kPressureUnit, QString::fromStdString(MakePressureUnitHandler(false)->GetLabel()));
  m_view.ApplyControlLayout(ControlLayout(m_mixture ? CGapEdit::kMixture : CGapEdit::kPureGas));
  m_view.UpdateStpTexts();
}

void GapLayoutController::ShowConductanceOrConductivity() {
  const bool vacuum = IsVacuumGap();
  for (int id : {1481, int(kConductivity), 1095}) m_view.ShowControl(id, !vacuum);
  for (int id : {1482, int(kConductance), 1104}) m_view.ShowControl(id, vacuum);
}

// Works from what the edits hold at this moment, so the result follows typing before it is
// committed. A pressure, molecular weight or specific heat ratio that is missing or unreadable, or
// a result that is not above 0, gives a centred question mark.
void GapLayoutController::UpdateVacuumConductance() {
  if (!m_view.m_set) return;
  CGapRS& set = *m_view.m_set;
  auto* label = qobject_cast<QLabel*>(m_view.m_controls[kConductance]);
  const std::optional<double> pa = m_view.ReadPressureEdit(m_lastPressureControl);
  const std::optional<double> mw = m_view.ReadFloatEdit(kMolWeight, &set.m_MolecularWeight);
  const std::optional<double> shr = m_view.ReadFloatEdit(kShr, &set.m_SpecificHeatRatio);
  if (pa && mw && shr) {
    const double h = CalcVacuumConductance(*mw, *pa, *shr);
    if (ToDisplayUnits(h, 24, -1) > 0) {
      label->setText(QString::fromUtf8(FormatValue(h, Decimals(&m_view, kConductance), 24, 0)));
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      return;
    }
  }
  label->setText(QStringLiteral("?"));
  label->setAlignment(Qt::AlignCenter);
}

void GapLayoutController::SetVacuum(bool on) {
  if (!m_view.m_set) return;
  CGapRS& set = *m_view.m_set;
  // Switching discards the old pressure: an ordinary gas pressure would be refused for a vacuum,
  // and a vacuum's for a gas.
  const float pa = on ? PressureVacuumDefault() : 101325.0f;
  if (set.GetEditMode() == fenrik::dao::dbEditNone) set.Edit();
  set.m_Vacuum = on;
  set.MarkFieldDirty(&set.m_Vacuum, true);
  set.m_Pressure = pa;
  set.MarkFieldDirty(&set.m_Pressure, true);
  // Must come before RefreshLayout, which computes the conductance: the pressure is now marked, so
  // with an edit still named here its old text would be read in place of the new default.
  m_lastPressureControl = -1;
  RefreshLayout();
  // The edits are filled after RefreshLayout, which has set the decimals of the new shape.
  m_view.ShowPressure(pa);
  m_view.ShowPressureTorr(pa);
  if (on) UpdateVacuumConductance();
}

// The validation methods return the message to show, or an empty text when the values are
// accepted.
std::string GapLayoutController::ValidatePureGas() {
  CGapRS& set = *m_view.m_set;
  if (set.IsFieldNull(&set.m_MolecularWeight)) return "Pure gas must have a molecular weight.";
  return ValidateGasPressure("Pure gas");
}

std::string GapLayoutController::ValidateMixturePressure() { return ValidateGasPressure("Gas mixture"); }

// A gas that is no vacuum, pure or mixed, has at least the vacuum's highest pressure.
std::string GapLayoutController::ValidateGasPressure(const std::string& what) {
  CGapRS& set = *m_view.m_set;
  const float maxVacuum = VacuumMaxPressure();
  const std::optional<double> pa = m_view.ReadPressureEdit(m_lastPressureControl);
  if (!pa || set.IsFieldNull(&set.m_Pressure)) return what + " must have a pressure.";
  // The limit itself belongs to the gases: a pressure equal to it passes here and is refused in
  // ValidateVacuumGap. The two rules therefore leave neither a gap nor an overlap.
  if (*pa < maxVacuum) {
    auto handler = MakePressureUnitHandler(false);
    return what + " must have a pressure greater than or equal to the max vacuum pressure: " +
           FormatValue(handler->FromKPa(maxVacuum * 0.001), Decimals(&m_view, kPressure), 0, 0) + " " + handler->GetLabel();
  }
  return "";
}

std::string GapLayoutController::ValidateVacuumGap() {
  CGapRS& set = *m_view.m_set;
  const float maxVacuum = VacuumMaxPressure();
  if (set.IsFieldNull(&set.m_MolecularWeight)) return "Vacuum gap must have a molecular weight.";
  if (set.IsFieldNull(&set.m_SpecificHeatRatio)) return "Vacuum gap must have a specific heat ratio.";
  const std::optional<double> pa = m_view.ReadPressureEdit(m_lastPressureControl);
  if (!pa || set.IsFieldNull(&set.m_Pressure)) return "Vacuum gap must have a pressure.";
  if (set.IsFieldNull(&set.m_PillarID) || m_view.m_pillarCombo->currentIndex() < 0)
    return "Vacuum gap must have a pillar selected.";
  if (*pa >= maxVacuum) {
    // The limit is quoted in the unit the user typed in last, Torr or that of the unit system. It
    // is written with five significant digits, because fixed decimals could round a small limit to
    // 0.
    auto handler = MakePressureUnitHandler(m_lastPressureControl == kTorr);
    char text[64];
    std::snprintf(text, sizeof text, "%.5g", handler->FromKPa(maxVacuum * 0.001));
    return std::string("Vacuum gap pressure must be less than ") + text + " " + handler->GetLabel() + ".";
  }
  return "";
}

// Applies the protected flag on top of the layout. It has to run again after each layout change,
// because ControlLayout knows nothing of protection.
void CGapEdit::UpdateProtection() {
  if (!m_set || m_set->IsEOF()) return;
  const bool isProtected = (m_set->m_Status & kStatusProtected) != 0;
  m_protectedBox->setChecked(isProtected);
  const auto readOnly = [&](int id, bool on) {
    if (auto* e = qobject_cast<QLineEdit*>(m_controls[id])) e->setReadOnly(on);
  };
  // For a mixture the molecular weight is not touched here: it stays locked, as the layout left
  // it, even when the record is unprotected.
  if (!m_mixture) {
    readOnly(kMolWeight, isProtected);
    for (const Coefficient& c : kCoefficients) readOnly(c.id, isProtected);
    readOnly(kShr, isProtected);
    readOnly(kPressure, isProtected);
    readOnly(kTorr, isProtected);
    m_vacuumBox->setEnabled(!isProtected);
  }
  readOnly(kComment, isProtected);
  readOnly(kName, isProtected);
  readOnly(kPressure, isProtected);
  m_mixtureBox->setEnabled(!isProtected);
  // Adding also ends at kMaxGasComponents, and deleting needs at least one entry.
  // RefreshMixtureGrid applies the same two rules when the entries change.
  m_controls[kAdd]->setEnabled(!isProtected && m_entries.size() < kMaxGasComponents);
  m_controls[kDelete]->setEnabled(!isProtected && !m_entries.empty());
  m_grid->m_readOnly = isProtected;
  // Protection can be switched on or off only in developer mode.
  m_protectedBox->setEnabled(thePreferences.IsDeveloperMode());
}

void CGapEdit::UpdateStpTexts() {
  float con = 0, visc = 0, dens = 0, cp = 0, pr = 0;
  m_set->CalcStandardProperties(con, visc, dens, cp, pr);
  SetText(kConductivity, QString::fromUtf8(FormatValue(con, Decimals(this, kConductivity), 12, 0)));
  // Six significant digits, as many as the single-precision values hold: a viscosity of some
  // 1e-5 keeps its digits, a specific heat of some 1000 shows no digits it does not have.
  const auto significant = [](float value, int quantity) {
    return QString::fromUtf8(FormatValue(value, DecimalsForSignificantDigits(value, quantity, 6), quantity, 0));
  };
  SetText(kViscosity, significant(visc, 16));
  SetText(kDensity, significant(dens, 10));
  SetText(kSpecificHeat, significant(cp, 25));
  SetText(kPrandtl, QString::fromUtf8(FormatValue(pr, 4, 0, 0)));
}

void CGapEdit::ShowPressure(double pa) {
  auto* edit = static_cast<QLineEdit*>(m_controls[kPressure]);
  // The handler has already converted the number, so it is formatted with quantity 0; another
  // quantity would convert it a second time.
  const double shown = MakePressureUnitHandler(false)->FromKPa(pa * 0.001);
  edit->setText(QString::fromUtf8(FormatValue(shown, Decimals(this, kPressure), 0, 0)));
}

void CGapEdit::ShowPressureTorr(double pa) {
  auto* edit = static_cast<QLineEdit*>(m_controls[kTorr]);
  const double shown = MakePressureUnitHandler(true)->FromKPa(pa * 0.001);
  // Uses the decimals of the main pressure edit, so both edits change precision together when the
  // shape changes.
  edit->setText(QString::fromUtf8(FormatValue(shown, Decimals(this, kPressure), 0, 0)));
}

void CGapEdit::FillPillarCombo(std::int32_t id) {
  if (!m_pillars.IsOpen() && GetMainDatabase().IsOpen()) m_pillars.Open();
  if (!m_pillars.IsOpen()) return;
  // The pillar dialog works on a record set of its own, so the rows are read again before the list
  // is filled.
  m_pillars.Requery();
  if (m_pillars.IsEOF()) {
    m_pillarCombo->clear();
    return;
  }
  m_pillars.MoveFirst();
  m_pillarCombo->Fill(&m_pillars, false);
  // A negative id fills the list without choosing an entry.
  if (id >= 0) m_pillarCombo->SelectID(id);
}

// Gives pascals. The typed text is used if the pressure is marked and ctrlID names one of the two
// edits; 0.001 Torr gives 0.000133322 kPa and so 0.133322 Pa. Otherwise, as with -1, the stored
// value is returned unrounded. Unreadable text and a Null pressure both give no value.
std::optional<double> CGapEdit::ReadPressureEdit(int ctrlID) {
  if ((ctrlID == kPressure || ctrlID == kTorr) && m_set->IsFieldDirty(&m_set->m_Pressure)) {
    double shown = 0;
    if (!ParseWhole(static_cast<QLineEdit*>(m_controls[ctrlID]), &shown)) return std::nullopt;
    return MakePressureUnitHandler(ctrlID == kTorr)->ToKPa(shown) * 1000.0;
  }
  if (m_set->IsFieldNull(&m_set->m_Pressure)) return std::nullopt;
  return m_set->m_Pressure;
}

// Like ReadPressureEdit, prefers the typed text while the field is marked. No unit is converted,
// which suits the molecular weight and the specific heat ratio, whose formats have quantity 0.
std::optional<double> CGapEdit::ReadFloatEdit(int ctrlID, float* field) {
  if (m_set->IsFieldDirty(field)) {
    double v = 0;
    if (!ParseWhole(static_cast<QLineEdit*>(m_controls[ctrlID]), &v)) return std::nullopt;
    return v;
  }
  if (m_set->IsFieldNull(field)) return std::nullopt;
  return *field;
}

// ---- Exchange ---------------------------------------------------------------------------------

void CGapEdit::DoDataExchange(CDataExchange* pDX) {
  if (!m_set || !m_set->IsOpen() || m_set->IsEOF() || m_set->IsBOF()) return;
  CGapRS& r = *m_set;
  VacuumMaxPressure();
  if (!pDX->m_bSaveAndValidate) {
    // A record without a specific heat ratio is shown with 1.4, so a later switch to vacuum finds
    // a value to work with.
    if (r.IsFieldNull(&r.m_SpecificHeatRatio)) {
      r.m_SpecificHeatRatio = 1.4f;
      r.UpdateAssignedField(&r.m_SpecificHeatRatio, false);
    }
    UpdateUnitTexts();
    // The shape is derived from the stored number of components. The entries have to be loaded
    // before RefreshLayout, which sets the Add and Delete buttons by their number.
    m_mixture = r.m_nGasses > 0;
    if (m_mixture) LoadMixtureEntries();
    else m_entries.clear();
    DDX_FieldTextLong(pDX, kID, r.m_ID, &r);
    DDX_FieldTextString(pDX, kName, r.m_Name, &r);
    DDX_FieldTextString(pDX, kComment, r.m_Comment, &r);
    DDX_FieldUnitFloat(pDX, kShr, r.m_SpecificHeatRatio, &r);
    DDX_FieldUnitFloat(pDX, kMolWeight, r.m_MolecularWeight, &r);
    if (m_mixture) ShowMixtureMolecularWeight();
    m_mixtureBox->setChecked(m_mixture);
    m_vacuumBox->setChecked(r.m_Vacuum);
    // The edits are about to show the record, so no typed pressure is left to prefer.
    m_lastPressureControl = -1;
    RefreshLayout();
    // A Null pressure leaves both edits empty, which keeps it apart from a stored 0.
    if (r.IsFieldNull(&r.m_Pressure)) {
      static_cast<QLineEdit*>(m_controls[kPressure])->clear();
      static_cast<QLineEdit*>(m_controls[kTorr])->clear();
    } else {
      ShowPressure(r.m_Pressure);
      ShowPressureTorr(r.m_Pressure);
    }
    if (CurrentShape() == kVacuum) UpdateVacuumConductance();
    if (!m_mixture)
      for (const Coefficient& c : kCoefficients) DDX_FieldUnitFloat(pDX, c.id, r.*c.field, &r);
    return;
  }

  // Saving. A refused value ends the exchange before anything after it is assigned.
  DDX_FieldUnitFloat(pDX, kShr, r.m_SpecificHeatRatio, &r);
  DDX_FieldTextString(pDX, kName, r.m_Name, &r);
  DDX_FieldTextString(pDX, kComment, r.m_Comment, &r);
  DDX_FieldUnitFloat(pDX, kMolWeight, r.m_MolecularWeight, &r);
  // Read once and used for the range test and the assignment below. It is stored only after the
  // checks have passed.
  const std::optional<double> pa = ReadPressureEdit(m_lastPressureControl);
  // The pressure edits of the shape shown must hold numbers of 0 or more.
  for (int id : {kPressure, kTorr}) {
    // The isHidden test asks whether the edit itself was hidden, so it also works while the whole
    // form is not on screen. The Torr edit is skipped this way unless the gap is a vacuum.
    if (m_controls[id]->isHidden()) continue;
    float ignored = 0;
    DDX_UnitFloat(pDX, id, ignored);
  }
  {
    const std::string text = m_mixture ? ValidateMixturePressure() : r.m_Vacuum ? ValidateVacuumGap() : ValidatePureGas();
    if (!text.empty()) {
      ShowMessageText(text);
      // The focus goes to the edit typed in last, or to the main pressure edit if neither was
      // used.
      pDX->PrepareEditCtrl(m_lastPressureControl > 0 ? m_lastPressureControl : kPressure);
      pDX->Fail();
    }
  }
  if (m_mixture) {
    double total = 0;
    // A mixture without rows counts as having no valid numbers and is refused with the message
    // below.
    bool numbers = m_grid->GetNumberRows() > 0;
    for (long row = 0; row < m_grid->GetNumberRows(); ++row) {
      int error = 0;
      const double share = StringToDouble(m_grid->QuickGetText(CMixGrid::kPercentColumn, row).c_str(), &error) / 100.0;
      // Each share as the calculation takes it, not only their sum.
      if (error || !WithinCalcInputLimit("GapMixtures", "Percentage", static_cast<float>(share))) numbers = false;
      total += share;
    }
    // The margin of 1e-6 absorbs rounding in the sum. Shares of 60 and 50 make 1.1 and are refused
    // here, while 60 and 30 make 0.9 and go on to the next test.
    if (!numbers || !(total > 0) || total > 1.0 + 1e-6) {
      ShowMessageText("Gap mixture percentages must be greater than 0 and less than or equal to 100.");
      pDX->Fail();
    }
    // Shares short of the whole describe no gap the calculation can take: it refuses them by
    // name, so they are refused here, where they are made.
    if (total < 1.0 - kMixtureShareTolerance) {
      char sum[32];
      std::snprintf(sum, sizeof sum, "%.6g", total * 100.0);
      ShowMessageText(std::string("Gap mixture percentages must add up to 100; they add up to ") + sum + ".");
      pDX->Fail();
    }
  }
  // Comes after the rule of the shape, so a pressure that suits its shape can still be refused for
  // lying outside what the calculation accepts.
  if (pa && !WithinCalcInputLimit("Gap", "Pressure", static_cast<float>(*pa))) {
    // The pressure edits show the chosen pressure unit: the limits are given in it.
    const int control = m_lastPressureControl > 0 ? m_lastPressureControl : kPressure;
    auto handler = MakePressureUnitHandler(control == kTorr);
    const CalcInputLimit* limit = FindCalcInputLimit("Gap", "Pressure");
    ShowMessageText(FieldMessage(m_controls[kPressure],
                                 "Please enter a number " +
                                     CalcInputRangeText(*limit, handler->FromKPa(limit->min * 0.001),
                                                        handler->FromKPa(limit->max * 0.001)) +
                                     " " + handler->GetLabel() + "."));
    pDX->PrepareEditCtrl(control);
    pDX->Fail();
  }
  // Cast to the field's own type before it is compared: a pressure that was not touched comes back
  // equal and leaves the record unmarked.
  if (pa) SetFieldIfDifferent(r.m_Pressure, static_cast<float>(*pa));
  // A gap that is not a vacuum stores no pillar, whatever the hidden combo still shows.
  if (!r.m_Vacuum) SetPillarID(std::nullopt);
  if (!m_mixture) {
    for (const Coefficient& c : kCoefficients) DDX_FieldUnitFloat(pDX, c.id, r.*c.field, &r);
    // A combo without a selection gives a negative ID, which must not replace the stored pillar.
    if (r.m_Vacuum && m_pillarCombo->GetSelectedID() >= 0) SetPillarID(m_pillarCombo->GetSelectedID());
  }
  if (m_mixture) {
    // The mixture's molecular weight follows its components.
    const float mw = r.MixtureMolecularWeight();
    if (mw > 0) SetFieldIfDifferent(r.m_MolecularWeight, mw);
  }
  // The count decides the shape on the next load, so it is brought into line with the grid: 0
  // turns the record into a pure gas.
  const std::int16_t count = m_mixture ? static_cast<std::int16_t>(m_grid->GetNumberRows()) : 0;
  if (count != r.m_nGasses) {
    if (r.GetEditMode() == fenrik::dao::dbEditNone) r.Edit();
    r.m_nGasses = count;
    r.MarkFieldDirty(&r.m_nGasses, true);
  }
}

// Saves without moving away from the record, then loads the controls again, so that they show the
// values as stored and rounded. False means that the save did not go through and the edits remain.
bool CGapEdit::SaveRecord() {
  if (!SaveChanges(0, false, 0, nullptr, [] {}, [] {})) return false;
  // Only the change marks go: a field that is Null stays Null.
  if (m_set) m_set->SetFieldDirty(nullptr, false);
  UpdateData(false);
  return true;
}

// ---- Commands ---------------------------------------------------------------------------------

void CGapEdit::OnMixtureClicked(bool on) {
  if (!m_set) return;
  m_mixture = on;
  // Only the mark is set here. The count itself changes when a component is added or deleted, or
  // in the save exchange.
  MarkDirty(&m_set->m_nGasses);
  if (on) {
    // The stored components come back; a pure gas keeps none.
    DropPendingRows();
    LoadMixtureEntries();
  } else {
    m_entries.clear();
    // With no entries left, this holds an empty list, which is not the same as no list: it tells
    // the save to remove the stored component rows.
    HoldMixtureEdits();
  }
  RefreshMixtureGrid();
  RefreshLayout();
}

void CGapEdit::OnProtectedClicked(bool on) {
  if (!m_set) return;
  if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
  // Only the protection bit changes; the other bits of the status are kept.
  m_set->m_Status = on ? (m_set->m_Status | kStatusProtected) : (m_set->m_Status & ~kStatusProtected);
  m_set->MarkFieldDirty(&m_set->m_Status, true);
  UpdateProtection();
}

void CGapEdit::OnPressureEditFinished(int ctrlID) {
  // Goes on only for the edit typed in last and only if its value was accepted. Tabbing through
  // the other edit must not convert its rounded text back into the pressure.
  if (m_lastPressureControl != ctrlID || !CommitField(ctrlID)) return;
  if (ctrlID == kPressure) {
    if (const std::optional<double> pa = ReadPressureEdit(kPressure)) ShowPressureTorr(*pa);
  } else {
    double torr = 0;
    if (ParseWhole(static_cast<QLineEdit*>(m_controls[kTorr]), &torr))
      ShowPressure(MakePressureUnitHandler(true)->ToKPa(torr) * 1000.0);
  }
  if (CurrentShape() == kVacuum) UpdateVacuumConductance();
  RefreshLayout();
}

// Hands the calculator the coefficients of each component, read from the gap table. A pure gas is
// passed as a single component with a fraction of 1, so the dialog has one case to handle.
void CGapEdit::OnPropertyCalculator() {
  if (!m_set) return;
  CGasCalcDlg dlg(this);
  std::vector<std::pair<std::int32_t, float>> components;
  if (m_mixture)
    for (const GasMixEntry& e : m_entries) components.emplace_back(e.gapID, e.fraction);
  else
    components.emplace_back(m_set->m_ID, 1.0f);
  CGapRS gas;
  gas.Open();
  // A component whose gap row is missing is left out.
  for (const auto& [id, fraction] : components) {
    if (dlg.m_count >= kMaxGasComponents || !gas.FindID(id)) continue;
    const int i = dlg.m_count++;
    dlg.m_fraction[i] = fraction;
    dlg.m_conA[i] = gas.m_ConductivityA;
    dlg.m_conB[i] = gas.m_ConductivityB;
    dlg.m_conC[i] = gas.m_ConductivityC;
    dlg.m_visA[i] = gas.m_ViscosityA;
    dlg.m_visB[i] = gas.m_ViscosityB;
    dlg.m_visC[i] = gas.m_ViscosityC;
    dlg.m_cpA[i] = gas.m_CpA;
    dlg.m_cpB[i] = gas.m_CpB;
    dlg.m_cpC[i] = gas.m_CpC;
    dlg.m_molWeight[i] = gas.m_MolecularWeight;
  }
  gas.Close();
  dlg.exec();
}

// Opens the pillar editor on the current pillar and takes over the record it ends on. The dialog
// gets a record set of its own, which leaves the one behind the combo undisturbed.
void CGapEdit::OnPillarDialog() {
  if (!m_set) return;
  const std::int32_t previous = m_pillarCombo->GetSelectedID();
  CGapPillarRS pillars;
  pillars.Open();
  if (previous >= 0) pillars.FindID(previous);
  CGapPillarEditDlg dlg(&pillars, this);
  dlg.exec();
  // Where the dialog left the record set is the user's choice; -1 means that it stands on no row.
  const std::int32_t chosen = pillars.IsOpen() && !pillars.IsEOF() && !pillars.IsBOF() ? pillars.m_ID : -1;
  if (pillars.IsOpen()) pillars.Close();
  m_pillars.Requery();
  if (m_pillars.IsEOF()) {
    FillPillarCombo(-1);
    return;
  }
  // Tries the chosen pillar, then the previous one, then the first. Each FindID that succeeds also
  // moves m_pillars to the row read below. The previous pillar may be gone, since the dialog edits
  // the table.
  if (!(chosen >= 0 && m_pillars.FindID(chosen)) && !(previous >= 0 && m_pillars.FindID(previous))) m_pillars.MoveFirst();
  const std::int32_t id = m_pillars.m_ID;
  const std::int32_t stamp = m_pillars.m_Timestamp;
  SetPillarID(id);
  // The gap also keeps the pillar's timestamp. It is compared separately, because the dialog may
  // have changed the data of a pillar whose ID stays the same.
  if (m_set->m_PillarTimestamp != stamp || m_set->IsFieldNull(&m_set->m_PillarTimestamp)) {
    if (m_set->GetEditMode() == fenrik::dao::dbEditNone) m_set->Edit();
    m_set->SetPillarTimestamp(stamp);
  }
  FillPillarCombo(id);
}

// ---- Mixture ----------------------------------------------------------------------------------

void CGapEdit::LoadMixtureEntries() {
  m_entries.clear();
  const int count = std::clamp<int>(m_set->m_nGasses, 0, kMaxGasComponents);
  // A held list takes precedence over the stored rows, otherwise a reload of the form would undo
  // the edits to the mixture.
  if (m_set->m_pendingMixture) {
    // The components edited since the last save.
    CGapRS gas;
    gas.Open();
    for (const auto& [id, fraction] : *m_set->m_pendingMixture) {
      GasMixEntry e;
      e.gapID = id;
      e.fraction = fraction;
      if (gas.FindID(id)) e.name = gas.m_Name;
      m_entries.push_back(e);
    }
  } else if (count > 0) {
    CGapMixRS mix;
    mix.Open();
    CGapRS gas;
    gas.Open();
    for (int i = 0; i < count; ++i) {
      // Rows are numbered from 0 without holes, so the first missing index ends the list, even if
      // m_nGasses promises more.
      if (!mix.FindIndex(m_set->m_ID, i, true)) break;
      GasMixEntry e;
      e.gapID = mix.m_GapID;
      e.fraction = mix.IsFieldNull(&mix.m_Percentage) ? 0.0f : mix.m_Percentage;
      // A component whose gap row is gone stays in the list without a name.
      if (gas.FindID(e.gapID)) e.name = gas.m_Name;
      m_entries.push_back(e);
    }
  }
  RefreshMixtureGrid();
}

// Writes m_entries into the grid and sets the buttons to match. Fractions become whole percentages
// here, so 0.4 is shown as 40%; the entries keep the exact value.
void CGapEdit::RefreshMixtureGrid() {
  m_grid->SetNumberRows(static_cast<long>(m_entries.size()));
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const long row = static_cast<long>(i);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.0f%%", m_entries[i].fraction * 100.0);
    m_grid->QuickSetText(0, row, "Gap " + std::to_string(i + 1));
    m_grid->QuickSetText(1, row, std::to_string(m_entries[i].gapID));
    m_grid->QuickSetText(2, row, m_entries[i].name);
    m_grid->QuickSetText(CMixGrid::kPercentColumn, row, percent);
  }
  m_grid->Model()->RefreshAll();
  const bool isProtected = m_set && (m_set->m_Status & kStatusProtected);
  m_controls[kDelete]->setEnabled(!isProtected && !m_entries.empty());
  m_controls[kAdd]->setEnabled(!isProtected && m_entries.size() < kMaxGasComponents);
}

std::vector<std::pair<std::int32_t, std::string>> CGapEdit::MixtureCandidates() {
  std::vector<std::pair<std::int32_t, std::string>> out;
  CGapRS gas;
  // The query leaves out the template, whose ID is -1, and gaps that are mixtures themselves.
  gas.Open(fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, "Select * from gap where ID > 0 and nGasses=0");
  for (; !gas.IsEOF(); gas.MoveNext()) {
    // A mixture is no component of itself (before its first component it still has nGasses 0).
    if (gas.m_Vacuum || gas.m_ID == m_set->m_ID) continue;
    const bool listed = std::any_of(m_entries.begin(), m_entries.end(), [&](const GasMixEntry& e) { return e.gapID == gas.m_ID; });
    if (!listed) out.emplace_back(gas.m_ID, gas.m_Name);
  }
  return out;
}

// The names given to the dialog are in the order of candidates, so the index it returns also finds
// the ID. The new share does not change the others; their sum is checked when the record is saved.
void CGapEdit::OnAddComponent() {
  if (!m_set || m_entries.size() >= kMaxGasComponents) return;
  const auto candidates = MixtureCandidates();
  CGasMixAddDlg dlg(this);
  for (const auto& c : candidates) dlg.m_names.push_back(c.second);
  if (dlg.exec() != QDialog::Accepted) return;
  if (dlg.m_selected < 0 || dlg.m_selected >= static_cast<int>(candidates.size())) return;
  GasMixEntry e{candidates[dlg.m_selected].first, candidates[dlg.m_selected].second, dlg.m_percentage * 0.01f};
  m_entries.push_back(e);
  // The list is held and the count set before the molecular weight is computed, because the record
  // set computes it and the method returns early while the count is 0.
  HoldMixtureEdits();
  m_set->m_nGasses = static_cast<std::int16_t>(m_entries.size());
  m_set->UpdateAssignedField(&m_set->m_nGasses, true);
  StoreMixtureMolecularWeight();
  RefreshMixtureGrid();
  UpdateStpTexts();
}

void CGapEdit::StoreMixtureMolecularWeight() {
  if (!m_set || m_set->m_nGasses < 1) return;
  const float mw = m_set->MixtureMolecularWeight();
  // A weight of 0 or less is not stored, so the previous value remains.
  if (mw > 0 && (mw != m_set->m_MolecularWeight || m_set->IsFieldNull(&m_set->m_MolecularWeight))) {
    m_set->m_MolecularWeight = mw;
    m_set->UpdateAssignedField(&m_set->m_MolecularWeight, true);
  }
  ShowMixtureMolecularWeight();
}

// Shows the computed weight without touching the record. The load exchange can therefore call it
// without marking a change.
void CGapEdit::ShowMixtureMolecularWeight() {
  if (!m_set || m_set->m_nGasses < 1) return;
  const float mw = m_set->MixtureMolecularWeight();
  if (mw > 0) SetUnitEditText(static_cast<QLineEdit*>(m_controls[kMolWeight]), mw, 0, Decimals(this, kMolWeight));
}

void CGapEdit::OnDeleteComponent() {
  if (!m_set) return;
  const long row = m_grid->GetCurrentRow();
  if (row >= 0 && row < static_cast<long>(m_entries.size())) {
    m_entries.erase(m_entries.begin() + row);
    HoldMixtureEdits();
    // Deleting the last component makes the count 0. The molecular weight then keeps its last
    // value, and the next load shows the gap as a pure gas.
    m_set->m_nGasses = static_cast<std::int16_t>(m_entries.size());
    m_set->UpdateAssignedField(&m_set->m_nGasses, true);
    StoreMixtureMolecularWeight();
    UpdateStpTexts();
  }
  RefreshMixtureGrid();
  ShowMixtureMolecularWeight();
}

void CGapEdit::OnPercentEdited(long row, const std::string& text) {
  int error = 0;
  const double percent = StringToDouble(text.c_str(), &error);
  // Refused text is overwritten from m_entries, which still hold the last good shares.
  if (error || row < 0 || row >= static_cast<long>(m_entries.size())) {
    if (error) ShowMessageText("Bad number format. Please enter it again.");
    RefreshMixtureGrid();
    return;
  }
  std::vector<float> fractions;
  for (const GasMixEntry& e : m_entries) fractions.push_back(e.fraction);
  // An entry of 40 becomes a fraction of 0.4, and the rows after it make up the difference.
  RedistributeMixtureFractions(fractions, static_cast<int>(row), percent * 0.01);
  for (std::size_t i = 0; i < fractions.size(); ++i) m_entries[i].fraction = fractions[i];
  // Must come before UpdateData, which loads the entries again: without the held list the stored
  // shares would replace the new ones.
  HoldMixtureEdits();
  StoreMixtureMolecularWeight();
  UpdateData(false);
}

// Copies the entries to the record set, where they survive a reload of the form. Marking m_nGasses
// makes the record count as changed even when only a share was altered and the count is the same.
void CGapEdit::HoldMixtureEdits() {
  if (!m_set) return;
  std::vector<std::pair<std::int32_t, float>> components;
  for (const GasMixEntry& e : m_entries) components.emplace_back(e.gapID, e.fraction);
  m_set->m_pendingMixture = std::move(components);
  MarkDirty(&m_set->m_nGasses);
}

void CGapEdit::StorePendingRows() {
  // Without a held list the stored component rows are left untouched. The list is not cleared
  // here; PendingRowsStored does that as a separate step.
  if (!m_set || !m_set->m_pendingMixture) return;
  // A pure gas keeps no component rows.
  m_set->WriteMixtureRows(m_mixture ? *m_set->m_pendingMixture : std::vector<std::pair<std::int32_t, float>>{});
}

void CGapEdit::PendingRowsStored() {
  if (m_set) m_set->m_pendingMixture.reset();
}

// Discards unsaved component edits, so that the next LoadMixtureEntries reads the stored rows
// again.
void CGapEdit::DropPendingRows() {
  if (m_set) m_set->m_pendingMixture.reset();
}
