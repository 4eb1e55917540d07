/*
 * Edits the slat geometry of a venetian row and keeps three copies in step: the text in the edits,
 * the members in stored units and the fields of m_pSet. LoadFromRecord and ShowMembers carry
 * values from the row to the controls; the change handlers and the saving half of DoDataExchange
 * carry them back. The row stores curvature while the page edits rise, so each conversion needs
 * the current width. Handlers must store a value before ReportOpenness, which reads the row,
 * whereas Paint reads the members. m_nPreset decides whether the tilt is typed or derived from the
 * slats' limit.
 */
#include "shading/ui/VenetianDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "base/MessageRoutines.h"
#include "base/ui/DataExchange.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "platform/plyvex/Plyvex.h"
#include "shading/VenetianBlindRS.h"
#include "shading/ui/ShadingPageHost.h"
#include "shading/ui/ShadingPageTexts.h"
#include "shading/ui/VenetianBlindGeometryHelp.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kLength = 6;

// The picture control: the page draws the slats on it.
class SlatPicture : public QWidget {
 public:
  // The page is both the parent and the source of the drawing, so the plain pointer stays valid as
  // long as the picture exists.
  explicit SlatPicture(const CVenetianDlg* page, QWidget* parent) : QWidget(parent), m_page(page) {
    setMinimumSize(170, 170);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_page->Paint(p, rect());
  }

 private:
  const CVenetianDlg* m_page;
};

// A setting that cannot be read yields the fallback, so a std::exception from the settings does
// not escape from painting.
int SettingInt(const char* key, int fallback) {
  try {
    return RunningProgram().m_IniFile.GetInt(kSettingsSection, key, fallback);
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

const char* const CVenetianDlg::kPresetTexts[6] = {"closed (90\u00b0)",  "45 degrees",     "fully open (0\u00b0)",
                                                   "-45 degrees",        "closed (-90\u00b0)", "Custom angle"};
// Entry i belongs to entry i of kPresetTexts and to entry i of the tilts arrays in OnPresetChosen
// and ReapplyPreset, so the orders must change together. "90" and "-90" mean the largest tilt the
// slats allow, which can be smaller than 90 degrees.
const char* const CVenetianDlg::kPresetChoices[6] = {"90", "45", "0", "-45", "-90", "CUSTOM"};

// The comparison is exact: "-45" gives 3, while "45.0" gives the custom preset.
int CVenetianDlg::PresetOfChoice(const std::string& choice) {
  for (int i = 0; i < 6; ++i)
    if (choice == kPresetChoices[i]) return i;
  return kCustomPreset;
}

CVenetianDlg::CVenetianDlg(bool vertical, QWidget* parent)
    : CPropertyPage(tr("Venetian Blind"), parent), m_bVertical(vertical) {
  UseShadingPageTexts();
  auto* outer = new QHBoxLayout(this);
  auto* g = new QGridLayout;
  g->setHorizontalSpacing(8);
  int row = 0;
  // Adds one labelled row and advances the counter, so row - 1 afterwards means the row just
  // built. A unitId of 0 leaves out the unit label; the labels collected in m_unitLabels are the
  // ones RegisterFormats sets to the length unit.
  const auto edit = [this, g, &row](const char* label, int id, int unitId) {
    g->addWidget(new QLabel(tr(label), this), row, 0);
    auto* e = new QLineEdit(this);
    SetControlId(e, id);
    e->setMaximumWidth(100);
    g->addWidget(e, row, 1);
    if (unitId) {
      auto* unit = new QLabel(this);
      SetControlId(unit, unitId);
      m_unitLabels << unit;
      g->addWidget(unit, row, 2);
    }
    ++row;
    return e;
  };
  QLineEdit* width = edit("Slat width:", 1319, 1315);
  QLineEdit* spacing = edit("Spacing:", 1318, 1316);
  g->addWidget(new QLabel(tr("Tilt angle:"), this), row, 0);
  m_preset = new QComboBox(this);
  SetControlId(m_preset, 1368);
  for (const char* text : kPresetTexts) m_preset->addItem(QString::fromUtf8(text));
  g->addWidget(m_preset, row++, 1, 1, 2);
  QLineEdit* tilt = edit("Tilt:", 1002, 0);
  // The filter sees a key before the edit does, which lets typing a number release a preset.
  tilt->installEventFilter(this);
  // The spin beside the tilt: one degree per click.
  auto* spin = new QWidget(this);
  SetControlId(spin, 1395);
  auto* spinLayout = new QVBoxLayout(spin);
  spinLayout->setContentsMargins(0, 0, 0, 0);
  spinLayout->setSpacing(0);
  m_spinUp = new QToolButton(spin);
  m_spinUp->setArrowType(Qt::UpArrow);
  m_spinDown = new QToolButton(spin);
  m_spinDown->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {m_spinUp, m_spinDown}) {
    b->setFixedSize(18, 11);
    spinLayout->addWidget(b);
  }
  auto* tiltRow = new QHBoxLayout;
  tiltRow->addWidget(spin);
  {
    auto* unit = new QLabel(this);
    // Kept out of m_unitLabels, because RegisterFormats would turn it into a length label.
    SetUnitLabel(unit, kQuantityDegrees);
    tiltRow->addWidget(unit);
  }
  tiltRow->addStretch(1);
  g->addLayout(tiltRow, row - 1, 2);
  QLineEdit* rise = edit("Rise:", 1003, 1317);
  QLineEdit* thickness = edit("Blind thickness:", 1320, 1235);
  thickness->setEnabled(false);
  // The segment count is not edited here.
  QLineEdit* segments = edit("# of segments:", 1007, 0);
  // The edit and its label are hidden but still exist, so SetReadOnly can find the control by its
  // id.
  segments->hide();
  g->itemAtPosition(row - 1, 0)->widget()->hide();
  auto* help = new QPushButton(tr("Geometry help..."), this);
  SetControlId(help, 1396);
  help->setAutoDefault(false);
  g->addWidget(help, row++, 0, 1, 2, Qt::AlignLeft);
  g->setRowStretch(row, 1);
  outer->addLayout(g);
  m_picture = new SlatPicture(this, this);
  SetControlId(m_picture, 1062);
  outer->addWidget(m_picture, 1);

  // textEdited reports only what the user types, not setText, so a handler that rewrites an edit
  // does not start another handler.
  connect(width, &QLineEdit::textEdited, this, [this] { OnWidthChanged(); });
  connect(spacing, &QLineEdit::textEdited, this, [this] { OnSpacingChanged(); });
  connect(rise, &QLineEdit::textEdited, this, [this] { OnRiseChanged(); });
  connect(tilt, &QLineEdit::textEdited, this, [this] { OnTiltTyped(); });
  rise->installEventFilter(this);
  // OnSpin subtracts its argument, so the up button passes -1 to raise the tilt.
  connect(m_spinUp, &QToolButton::clicked, this, [this] { OnSpin(-1); });
  connect(m_spinDown, &QToolButton::clicked, this, [this] { OnSpin(1); });
  // activated reports only the user's choice, so setting the index from code does not recompute
  // the tilt.
  connect(m_preset, qOverload<int>(&QComboBox::activated), this, [this] { OnPresetChosen(); });
  connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
  OnInitDialog();
}

// Searches the child edits for the fenrikControlId property and returns null when none carries the
// id.
QLineEdit* CVenetianDlg::Edit(int id) const {
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (e->property("fenrikControlId").toInt() == id) return e;
  return nullptr;
}

bool CVenetianDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut && watched == Edit(1003)) OnRiseKillFocus();
  // A number typed into the tilt of a preset makes it a custom angle: the list shows
  // "Custom angle" and the tilt takes the key, so that what is typed is what is stored.
  if (event->type() == QEvent::KeyPress && watched == Edit(1002) && !m_bReadOnly && m_nPreset != kCustomPreset) {
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Only a single digit, sign or point releases the preset. Tab, Backspace and the arrow keys
    // fail the test and leave it alone.
    if (text.size() == 1 && (text[0].isDigit() || text[0] == QLatin1Char('-') || text[0] == QLatin1Char('.') ||
                             text[0] == QLatin1Char('+'))) {
      m_nPreset = kCustomPreset;
      {
        const QSignalBlocker block(m_preset);
        m_preset->setCurrentIndex(kCustomPreset);
      }
      SetRecordChoice(kPresetChoices[kCustomPreset]);
      // Must follow the change of m_nPreset and precede passing the key on: the edit is read-only
      // under a preset and would ignore the character.
      ApplyTiltEditState();
    }
  }
  return CPropertyPage::eventFilter(watched, event);
}

// Runs again before values are shown, since the decimals and unit labels follow theUnitSystem and
// the display precision, which can change while the page exists.
void CVenetianDlg::RegisterFormats() {
  const int lengthDecimals = theUnitSystem == 1 ? 3 : 6;
  const int precision = thePreferences.DisplayPrecision;
  SetDialogFormat(this, 1318, lengthDecimals, kLength, 2);
  SetDialogFormat(this, 1319, lengthDecimals, kLength, 2);
  SetDialogFormat(this, 1003, precision, kLength, 1);
  SetDialogFormat(this, 1002, precision, kQuantityDegrees, 0);
  SetDialogFormat(this, 1320, precision, 0, 2);
  // The slat geometry the calculation reads is accepted within the calculation's limits (a
  // custom tilt is brought into its physical range when saved, as it always was).
  SetCalcInputLimit(Edit(1319), "VenetianBlinds", "SlatWidth");
  SetCalcInputLimit(Edit(1318), "VenetianBlinds", "SlatSpacing");
  for (QLabel* unit : m_unitLabels) SetUnitLabel(unit, kLength);
}

// Called at the end of the constructor, once the controls exist. Virtual calls made there stop at
// this class, and m_pSet is still null, so the members' initial values are shown.
void CVenetianDlg::OnInitDialog() {
  RegisterFormats();
  UpdateData(false);
  DrawPicture();
}

// The members stay in stored units, so a change of unit system only needs them formatted again.
void CVenetianDlg::RefreshUnits() {
  RegisterFormats();
  ShowMembers();
}

// A row being added counts even when the set has no current record; otherwise the set must stand
// on one. The helpers that write to the row return early without it.
bool CVenetianDlg::HasRow() const {
  return m_pSet && m_pSet->IsOpen() &&
         (m_pSet->GetEditMode() == fenrik::dao::dbEditAdd || (!m_pSet->IsEOF() && !m_pSet->IsBOF()));
}

// The field must be a member of m_pSet, because its address tells MarkFieldDirty which column
// changed. Edit() is called only when neither an edit nor an add is under way.
void CVenetianDlg::SetRecordValue(float& field, float value) {
  if (!HasRow()) return;
  if (m_pSet->GetEditMode() == fenrik::dao::dbEditNone) m_pSet->Edit();
  field = value;
  m_pSet->MarkFieldDirty(&field, true);
}

void CVenetianDlg::MarkTyped(float& field) {
  // The row holds a change that is not taken yet: Save and every move check the field.
  if (!HasRow()) return;
  if (m_pSet->GetEditMode() == fenrik::dao::dbEditNone) m_pSet->Edit();
  m_pSet->MarkFieldDirty(&field, true);
}

void CVenetianDlg::SetRecordChoice(const std::string& choice) {
  if (!HasRow()) return;
  if (m_pSet->GetEditMode() == fenrik::dao::dbEditNone) m_pSet->Edit();
  m_pSet->m_TiltChoice = choice;
  m_pSet->MarkFieldDirty(&m_pSet->m_TiltChoice, true);
}

// Uses the members, so m_fCurvature must already match the current rise and width when a preset is
// worked out.
float CVenetianDlg::MaxTilt() const { return calcMaxSlatTilt(m_fWidth, m_fSpacing, m_fCurvature); }

void CVenetianDlg::SetMaterial(float thickness, const QColor& color) {
  m_fMaterialThickness = thickness;
  m_slatColor = color;
  UpdateThicknessDisplay();
  ReportOpenness();
  DrawPicture();
}

// The rise is derived from the stored curvature and width. The preset must be set before
// ShowMembers, which uses it to decide whether the tilt can be typed. Without a row the members
// keep their values.
void CVenetianDlg::LoadFromRecord() {
  if (!HasRow()) return;
  m_fWidth = m_pSet->m_SlatWidth;
  m_fSpacing = m_pSet->m_SlatSpacing;
  m_fTilt = m_pSet->m_SlatTilt;
  m_nPreset = PresetOfChoice(m_pSet->m_TiltChoice);
  m_fCurvature = m_pSet->m_SlatCurvature;
  m_fThickness = calcSlatThickness(1.0f, m_fWidth, m_fTilt);
  m_fRise = calculateRise(m_fCurvature, m_fWidth);
  ShowMembers();
  ReportOpenness();
  DrawPicture();
}

void CVenetianDlg::ShowMembers() {
  UpdateData(false);
  UpdateThicknessDisplay();
  ApplyTiltEditState();
}

void CVenetianDlg::DoDataExchange(CDataExchange* pDX) {
  if (!pDX->m_bSaveAndValidate) {
    // The slat sizes' decimals are those of the unit system of the moment.
    RegisterFormats();
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(true);
  }
  try {
    DDX_UnitFloat(pDX, 1319, m_fWidth);
    DDX_UnitFloat(pDX, 1318, m_fSpacing);
    DDX_UnitFloat(pDX, 1002, m_fTilt);
    DDX_UnitFloat(pDX, 1003, m_fRise);
  } catch (...) {
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(false);
    throw;
  }
  DDX_CBIndex(pDX, m_preset, m_nPreset);
  for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(false);
  if (!pDX->m_bSaveAndValidate) return;
  // A rise above half the width is cut to it, as when the rise edit is left.
  if (std::fabs(m_fRise) > m_fWidth / 2.0f) {
    ShowMessageId(32895);
    m_fRise = std::copysign(m_fWidth / 2.0f, m_fRise);
    CDataExchange show(this, false);
    DDX_UnitFloat(&show, 1003, m_fRise);
  }
  if (!HasRow()) return;
  // Writes only values that differ, so exchanging an unchanged field does not put the row into
  // edit mode.
  const auto take = [this](float& field, float value) {
    if (field != value) SetRecordValue(field, value);
  };
  take(m_pSet->m_SlatWidth, m_fWidth);
  take(m_pSet->m_SlatSpacing, m_fSpacing);
  take(m_pSet->m_SlatTilt, m_fTilt);
  take(m_pSet->m_SlatCurvature, calculateCurvature(m_fRise, m_fWidth));
}

// A width of 16 tilted by 60 degrees shows 8; near 90 degrees the cosine approaches 0 and the
// material thickness is shown instead. DoDataExchange does not handle this edit, so changes of
// width, tilt or material must call this method.
void CVenetianDlg::UpdateThicknessDisplay() {
  // The depth the slats take: the width as shown at the tilt, at least the material itself.
  const double shownWidth = ToDisplayUnits(m_fWidth, kLength, 6);
  const double material = ToDisplayUnits(m_fMaterialThickness, kLength, 6);
  const double thickness = std::max(shownWidth * std::cos(m_fTilt * kPi / 180.0), material);
  if (QLineEdit* e = Edit(1320)) e->setText(QString::number(thickness, 'f', theUnitSystem == 1 ? 3 : 6));
}

// Takes the geometry from the row and only the material thickness from the page, so a handler must
// store its value first or the editor gets the openness of the old geometry.
void CVenetianDlg::ReportOpenness() {
  if (!m_pHost || !HasRow()) return;
  m_pHost->ShowPermeability(openness(m_pSet->m_SlatTilt, m_pSet->m_SlatSpacing, m_fMaterialThickness,
                                     m_pSet->m_SlatCurvature, m_pSet->m_SlatWidth));
}

// Leaves value untouched on failure, which lets callers pass a member directly. A quantity of 0,
// as for the tilt, skips the unit conversion.
bool CVenetianDlg::ReadTyped(int id, float& value, int quantity) const {
  QLineEdit* e = Edit(id);
  double v = 0;
  if (!e || !ParseNumber(e->text().trimmed().toUtf8().constData(), &v)) return false;
  value = static_cast<float>(quantity ? FromIPUnitsIfIP(v, quantity) : v);
  return true;
}

void CVenetianDlg::OnWidthChanged() {
  // Only a width the field accepts (greater than 0) is taken and drawn while typing; any other
  // is refused, with its message, when the field is committed.
  float width = m_fWidth;
  if (!ReadTyped(1319, width, kLength) || !(width > 0)) {
    MarkTyped(m_pSet->m_SlatWidth);
    return;
  }
  m_fWidth = width;
  if (HasRow()) SetRecordValue(m_pSet->m_SlatWidth, m_fWidth);
  UpdateThicknessDisplay();
  // The rise in the edit is kept while the width changes, so its curvature is worked out again;
  // this also reapplies the preset and redraws.
  OnRiseChanged();
  ReportOpenness();
}

void CVenetianDlg::OnSpacingChanged() {
  float spacing = m_fSpacing;
  if (!ReadTyped(1318, spacing, kLength) || !(spacing > 0)) {
    MarkTyped(m_pSet->m_SlatSpacing);
    return;
  }
  m_fSpacing = spacing;
  if (HasRow()) SetRecordValue(m_pSet->m_SlatSpacing, m_fSpacing);
  // Spacing affects the tilt limit, so a preset's angle is renewed before the openness is reported
  // from the stored tilt.
  ReapplyPreset();
  ReportOpenness();
  DrawPicture();
}

// A rise beyond half the width is accepted while typing and cut only on leaving the edit or
// saving. The curvature must be set before ReapplyPreset, whose limit depends on it.
void CVenetianDlg::OnRiseChanged() {
  if (!ReadTyped(1003, m_fRise, kLength)) return;
  m_fCurvature = calculateCurvature(m_fRise, m_fWidth);
  if (HasRow()) SetRecordValue(m_pSet->m_SlatCurvature, m_fCurvature);
  ReapplyPreset();
  ReportOpenness();
  DrawPicture();
}

// Cuts an excessive rise, stores the matching curvature and returns the focus to the edit so the
// user sees the new value. Text that is not a number is left for the exchange to judge.
void CVenetianDlg::OnRiseKillFocus() {
  float rise = m_fRise;
  if (!ReadTyped(1003, rise, kLength) || std::fabs(rise) <= m_fWidth / 2.0f) return;
  ShowMessageId(32895);
  m_fRise = std::copysign(m_fWidth / 2.0f, rise);
  m_fCurvature = calculateCurvature(m_fRise, m_fWidth);
  if (HasRow()) SetRecordValue(m_pSet->m_SlatCurvature, m_fCurvature);
  CDataExchange show(this, false);
  QLineEdit* e = Edit(1003);
  {
    const QSignalBlocker block(e);
    DDX_UnitFloat(&show, 1003, m_fRise);
  }
  ReportOpenness();
  DrawPicture();
  e->setFocus();
}

// Takes the tilt as typed, without applying the slats' limit. Clearing the flag lets the next
// adjustment in OnPresetChosen show its message again.
void CVenetianDlg::OnTiltTyped() {
  m_bTiltWarned = false;
  if (!ReadTyped(1002, m_fTilt, 0)) return;
  if (HasRow()) SetRecordValue(m_pSet->m_SlatTilt, m_fTilt);
  UpdateThicknessDisplay();
  ReportOpenness();
  DrawPicture();
}

// Works only for a custom angle: at 30 degrees the up button gives 30 - (-1) = 31. The edit is
// filled first because OnTiltTyped reads the tilt back from it, so the value kept is the one
// displayed.
void CVenetianDlg::OnSpin(int delta) {
  if (m_bReadOnly || m_nPreset != kCustomPreset) return;
  m_fTilt -= static_cast<float>(delta);
  {
    QLineEdit* e = Edit(1002);
    const QSignalBlocker block(e);
    CDataExchange show(this, false);
    DDX_UnitFloat(&show, 1002, m_fTilt);
  }
  m_bTiltWarned = true;
  OnTiltTyped();
  // OnTiltTyped has cleared the flag. Setting it again makes a later adjustment in OnPresetChosen
  // silent.
  m_bTiltWarned = true;
}

void CVenetianDlg::OnPresetChosen() {
  m_nPreset = m_preset->currentIndex();
  // Reads the sizes from the edits again, so the limit below rests on what is shown. An unreadable
  // edit leaves its member as it was.
  ReadTyped(1319, m_fWidth, kLength);
  ReadTyped(1318, m_fSpacing, kLength);
  if (ReadTyped(1003, m_fRise, kLength)) m_fCurvature = calculateCurvature(m_fRise, m_fWidth);
  const float max = MaxTilt();
  if (m_nPreset >= 0 && m_nPreset < kCustomPreset) {
    // With a limit of 70 the choices are 70, 45, 0, -45 and -70; with a limit of 30 they are 30,
    // 30, 0, -30 and -30.
    const float tilts[5] = {max, std::min(45.0f, max), 0.0f, -std::min(45.0f, max), -max};
    m_fTilt = tilts[m_nPreset];
    if (HasRow()) SetRecordValue(m_pSet->m_SlatTilt, m_fTilt);
  } else {
    ReadTyped(1002, m_fTilt, 0);
  }
  // An empty selection has index -1 and is stored as the custom angle, which also avoids indexing
  // before the table.
  SetRecordChoice(kPresetChoices[m_nPreset < 0 ? kCustomPreset : m_nPreset]);
  // The tilt the slats allow.
  const float allowed = calcSlatTilt(m_fWidth, m_fSpacing, m_fCurvature, m_fTilt);
  if (allowed != m_fTilt) {
    m_fTilt = allowed;
    if (!m_bTiltWarned) {
      ShowMessageText("Tilt is outside of physical limit. Adutomatically adjusting...");
      m_bTiltWarned = true;
    }
  }
  if (HasRow()) SetRecordValue(m_pSet->m_SlatTilt, m_fTilt);
  ShowMembers();
  ReportOpenness();
  DrawPicture();
}

void CVenetianDlg::ReapplyPreset() {
  // Entry 2 is 0 degrees, whatever the limit, and a custom angle belongs to the user, so neither
  // is recomputed.
  if (m_nPreset < 0 || m_nPreset >= kCustomPreset || m_nPreset == 2) return;
  const float max = MaxTilt();
  const float tilts[5] = {max, std::min(45.0f, max), 0.0f, -std::min(45.0f, max), -max};
  m_fTilt = tilts[m_nPreset];
  if (HasRow()) SetRecordValue(m_pSet->m_SlatTilt, m_fTilt);
  QLineEdit* e = Edit(1002);
  const QSignalBlocker block(e);
  CDataExchange show(this, false);
  DDX_UnitFloat(&show, 1002, m_fTilt);
  UpdateThicknessDisplay();
}

void CVenetianDlg::ApplyTiltEditState() {
  const bool editable = !m_bReadOnly && m_nPreset == kCustomPreset;
  if (QLineEdit* e = Edit(1002)) e->setReadOnly(!editable);
  m_spinUp->setEnabled(editable);
  m_spinDown->setEnabled(editable);
}

// The tilt edit is left to ApplyTiltEditState, since it also depends on the preset; that call must
// follow the change of m_bReadOnly.
void CVenetianDlg::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  m_preset->setEnabled(!readOnly);
  for (int id : {1318, 1319, 1003, 1007})
    if (QLineEdit* e = Edit(id)) e->setReadOnly(readOnly);
  ApplyTiltEditState();
}

void CVenetianDlg::OnHelp() {
  CVenetianBlindGeometryHelp help(this);
  help.exec();
}

// update() only queues a repaint, so several calls within one handler lead to a single painting.
void CVenetianDlg::DrawPicture() {
  if (m_picture) m_picture->update();
}

void CVenetianDlg::Paint(QPainter& p, const QRect& area) const {
  const int maxSlats = SettingInt("VenetianImageMaxSlats", 20);
  // At least 1, so the spacing term in the scale below cannot become negative.
  const int minSlats = std::max(1, SettingInt("VenetianImageMinSlats", 4));
  int segments = SettingInt("VenetianImageSegments", 8);
  if (segments < 8) segments = 7;
  const int sunDiameter = SettingInt("VenetianImageSunDiameter", 80);

  p.fillRect(area, Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  // The lower bounds keep the scale's divisors above zero; m_fSpacing starts at 0 before a row is
  // loaded.
  const double w = std::max(1e-3f, m_fWidth);
  const double spacing = std::max(1e-3f, m_fSpacing);
  const double pw = area.width(), ph = area.height();
  if (m_bVertical) {
    // A vertical blind is the horizontal drawing turned a quarter turn about the centre.
    p.translate(pw / 2, ph / 2);
    p.rotate(90);
    p.translate(-ph / 2, -pw / 2);
  }
  // After the quarter turn the area's width and height change roles, so the rest of the drawing
  // serves both kinds of blind.
  const double width = m_bVertical ? ph : pw, height = m_bVertical ? pw : ph;
  // Fits minSlats slats into 80 percent of the height and one slat into 80 percent of the width,
  // at no more than 10 pixels per unit. For a 300 by 300 area, width 16, spacing 12 and 4 slats,
  // the candidates are 15, 10 and 240 / 52, so about 4.6 is used.
  const double scale = std::min(std::min(0.8 * width / w, 10.0), 0.8 * height / ((minSlats - 1) * spacing + w));

  p.setPen(QPen(QColor(200, 200, 200), 1));
  p.drawLine(QPointF(width / 2, 0), QPointF(width / 2, height));

  // The sun at the top-left corner with three rays.
  QPen ray(QColor(240, 240, 50), 5, Qt::DotLine);
  p.setPen(ray);
  const QPointF sun(0, 0);
  p.drawLine(sun, QPointF(0, height));
  p.drawLine(sun, QPointF(width, 0));
  p.drawLine(sun, QPointF(width, height));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // The larger white disc hides the rays close to the sun, leaving a gap around the yellow one.
  p.drawEllipse(sun, 1.25 * sunDiameter / 2, 1.25 * sunDiameter / 2);
  p.setPen(QPen(Qt::gray, 1));
  p.setBrush(Qt::yellow);
  p.drawEllipse(sun, sunDiameter / 2.0, sunDiameter / 2.0);

  // One slat: the band between two arcs of the slat's radius, plus and minus half the drawn
  // thickness, sampled at 2 * segments + 1 points per edge.
  const double rise = m_fRise;
  const double thickness = 1.5 * m_fMaterialThickness;
  // Radius of the circle through the chord's ends and the crown: width 16 and rise 4 give (64 +
  // 16) / 8 = 10. A flat slat would divide by zero, so it becomes an arc of very large radius.
  double radius = rise == 0 ? 100000.0 : (w * w / 4 + rise * rise) / (2 * std::fabs(rise));
  radius = std::max(radius, w / 2);
  const double half = std::asin(std::min(1.0, (w / 2) / radius));
  const double sign = rise < 0 ? -1.0 : 1.0;
  const int points = 2 * segments + 1;
  QPolygonF slat;
  for (int edge = 0; edge < 2; ++edge) {
    const double r = radius + (edge == 0 ? thickness / 2 : -thickness / 2);
    for (int k = 0; k < points; ++k) {
      // The second edge runs backwards, so the two edges join into one closed outline that does
      // not cross itself.
      const int i = edge == 0 ? k : points - 1 - k;
      const double a = -half + 2 * half * i / (points - 1);
      // Centre of the arc below (or above) the chord; the crown rises by the rise.
      const double x = r * std::sin(a);
      // Subtracting the chord's distance from the centre puts the chord at 0. With radius 10 and
      // half width 8 the distance is 6, so the crown lies at 4, the rise. A negative rise flips
      // the arc.
      const double y = sign * (r * std::cos(a) - radius * std::cos(half));
      slat << QPointF(x, -y);
    }
  }
  const double tilt = m_fTilt;
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(m_slatColor);
  for (int j = 0; j < maxSlats; ++j) {
    const double cy = (j + 0.5) * spacing * scale;
    // Stops once the centre is more than half a slat width below the area; maxSlats bounds the
    // loop when the spacing is tiny.
    if (cy - w * scale / 2 > height) break;
    // These calls act on the points in reverse order: scale, then tilt, then move into place.
    // Mapping the polygon instead of scaling the painter keeps the outline one pixel wide.
    QTransform t;
    t.translate(width / 2, cy);
    t.rotate(tilt);
    t.scale(scale, scale);
    p.drawPolygon(t.map(slat));
  }
}
