/*
 * Builds the option pages and moves their values between controls and public members. The owner
 * fills the members, OnInitDialog loads the controls, and DoDataExchange serves both directions,
 * with m_bSaveAndValidate telling reading from loading. Numeric edits are tied to their members by
 * control id alone, so the ids in constructors, formats and exchanges must agree. On the optical
 * page some choices depend on others: its click handlers change members first and then let Refresh
 * bring the controls into line.
 */
#include "base/ui/PreferencesThermalCalcs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <string>

#include "base/MessageRoutines.h"
#include "base/UserInterface.h"

namespace {
// The hidden scalar edits, in member order.
const int kScalarIds[6] = {1360, 1361, 1358, 1359, 1362, 1363};

QComboBox* NewCombo(QWidget* parent, int id, const QStringList& items) {
  auto* c = new QComboBox(parent);
  SetControlId(c, id);
  c->addItems(items);
  return c;
}

// Callers mostly keep no pointer to the edit; the exchange finds it again by its id, so an id must
// be unique within its page.
QLineEdit* NewEdit(QWidget* parent, int id) {
  auto* e = new QLineEdit(parent);
  SetControlId(e, id);
  e->setMaximumWidth(90);
  return e;
}

QCheckBox* NewCheck(QWidget* parent, int id, const QString& text) {
  auto* b = new QCheckBox(text, parent);
  SetControlId(b, id);
  return b;
}

}  // namespace

// ---- Thermal Calcs ----------------------------------------------------------------------------

CPreferencesThermalCalcs::CPreferencesThermalCalcs(QWidget* parent) : CPropertyPage(tr("Thermal Calcs"), parent) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  m_standard = NewCombo(this, 1327, {tr("ISO 15099"), tr("EN673")});
  form->addRow(tr("Calculation standard"), m_standard);
  const QStringList models = {tr("ISO 15099"), tr("Waterloo"), tr("Scalar - material width"), tr("Scalar - shade width")};
  // Member order: Interior V/W, Integral V/W, Exterior V/W; control ids and scalar edits alike.
  const int comboIds[6] = {1333, 1334, 1329, 1330, 1335, 1336};
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  grid->addWidget(new QLabel(tr("Venetian blinds"), this), 0, 1);
  grid->addWidget(new QLabel(tr("Woven shades"), this), 0, 2);
  const QString groups[3] = {tr("Inside"), tr("Integral"), tr("Outside")};
  for (int g = 0; g < 3; ++g) {
    grid->addWidget(new QLabel(groups[g], this), g + 1, 0);
    for (int k = 0; k < 2; ++k) {
      // One index serves the combo ids, the scalar ids and the models and scalars members. Group 1
      // (Integral) with column 1 (Woven) gives 3: combo 1330, scalar edit 1359, models[3] and
      // scalars[3].
      const int i = g * 2 + k;
      m_models[static_cast<size_t>(i)] = NewCombo(this, comboIds[i], models);
      grid->addWidget(m_models[static_cast<size_t>(i)], g + 1, k + 1);
      // The scalar edit is never laid out or shown, but it must exist because DoDataExchange
      // carries scalars[i] through it.
      QLineEdit* scalar = NewEdit(this, kScalarIds[i]);
      scalar->hide();
      // activated comes only from a choice by the user, so loading the lists in code does not
      // start a read. A choice reads the whole page at once, not just this list.
      connect(m_models[static_cast<size_t>(i)], qOverload<int>(&QComboBox::activated), this, [this] { UpdateData(true); });
    }
  }
  // The cellular shade's thermal runs need it; it is never shown.
  auto* kalde = new QFormLayout;
  layout->addLayout(kalde);
  m_kaldePassword = new QLineEdit(this);
  SetControlId(m_kaldePassword, 1592);
  m_kaldePassword->setEchoMode(QLineEdit::Password);
  m_kaldePassword->setMaximumWidth(220);
  kalde->addRow(tr("KALDE password"), m_kaldePassword);
  layout->addStretch(1);
}

void CPreferencesThermalCalcs::OnInitDialog() {
  // The scalars are fractions such as 0.7: shown with decimals so that they come back as they
  // were (with no format they would be rounded to whole numbers).
  for (int id : kScalarIds) SetDialogFormat(this, id, 3, 0, 0);
  UpdateData(false);
}

void CPreferencesThermalCalcs::DoDataExchange(CDataExchange* pDX) {
  DDX_CBIndex(pDX, m_standard, standard);
  // The password is copied as it stands in both directions, without any check; the std::string
  // holds it as UTF-8.
  if (pDX->m_bSaveAndValidate) kaldePassword = m_kaldePassword->text().toStdString();
  else m_kaldePassword->setText(QString::fromStdString(kaldePassword));
  for (size_t i = 0; i < 6; ++i) DDX_CBIndex(pDX, m_models[i], models[i]);
  for (size_t i = 0; i < 6; ++i) {
    // The exchange works on a copy so that the range test comes before the member is written. When
    // reading, 0 and 2 pass, while 2.5 brings the message and the failure with this edit marked.
    // When loading, the test is skipped.
    float v = scalars[i];
    DDX_UnitFloat(pDX, kScalarIds[i], v);
    if (pDX->m_bSaveAndValidate && (v < 0.0f || v > 2.0f)) {
      GetUserInterface().MessageBox("Please enter a number between 0 and 2", nullptr, false);
      pDX->PrepareEditCtrl(kScalarIds[i]);
      pDX->Fail();
    }
    scalars[i] = v;
  }
}

// ---- Optical Calcs ----------------------------------------------------------------------------

CPreferencesOpticalCalcs::CPreferencesOpticalCalcs(QWidget* parent) : CPropertyPage(tr("Optical Calcs"), parent) {
  auto* layout = new QVBoxLayout(this);
  m_specular = NewCheck(this, 1252, tr("Use matrix method for specular systems (glazing systems without shading devices)"));
  layout->addWidget(m_specular);
  m_csv = NewCheck(this, 1435, tr("Write CSV output file"));
  m_xml = NewCheck(this, 1431, tr("Write XML BSDF output"));
  layout->addWidget(m_csv);
  layout->addWidget(m_xml);
  m_fullMatrixLabel = new QLabel(tr("Generate full spectrally-averaged matrix for:"), this);
  SetControlId(m_fullMatrixLabel, 1496);
  layout->addWidget(m_fullMatrixLabel);
  m_solar = NewCheck(this, 1255, tr("Solar band"));
  m_visible = NewCheck(this, 1256, tr("Visible band"));
  // The two bands are indented under their label.
  auto* bands = new QVBoxLayout;
  bands->setContentsMargins(20, 0, 0, 0);
  bands->addWidget(m_solar);
  bands->addWidget(m_visible);
  layout->addLayout(bands);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  m_spectral = NewCombo(this, 1332, {tr("Full spectral data"), tr("ISO 9050 wavelength set"), tr("Condensed spectral data"),
                                     tr("Single band")});
  form->addRow(tr("Spectral data"), m_spectral);
  form->addRow(tr("Number of visible bands:"), NewEdit(this, 1229));
  form->addRow(tr("Number of IR bands:"), NewEdit(this, 1230));
  m_basis = NewCombo(this, 1331, {tr("F6 standard basis"), tr("F6 half-size"), tr("F6 quarter-size")});
  form->addRow(tr("Angular basis"), m_basis);
  auto* venetian = new QGroupBox(tr("Venetian blind calculation methods"), this);
  auto* vf = new QFormLayout(venetian);
  m_venetianSolar = NewCombo(venetian, 1324, {tr("Uniform diffuse"), tr("Directional diffuse")});
  m_venetianFIR = NewCombo(venetian, 1325, {tr("Uniform diffuse"), tr("Directional diffuse"), tr("ISO15099")});
  vf->addRow(tr("Solar/Visible range"), m_venetianSolar);
  vf->addRow(tr("FIR range"), m_venetianFIR);
  vf->addRow(tr("# of segments:"), NewEdit(venetian, 1367));
  layout->addWidget(venetian);
  layout->addStretch(1);

  // clicked and activated report user actions only. Refresh sets the boxes with setChecked, which
  // emits neither, so the handlers cannot start each other.
  connect(m_specular, &QCheckBox::clicked, this, [this] { OnSpecularMatrix(); });
  connect(m_spectral, qOverload<int>(&QComboBox::activated), this, [this] { OnSpectralMethod(); });
  connect(m_csv, &QCheckBox::clicked, this, [this] { OnWriteCSV(); });
  connect(m_xml, &QCheckBox::clicked, this, [this] { OnWriteXML(); });
  connect(m_solar, &QCheckBox::clicked, this, [this] { outputsTouched = true; });
  connect(m_visible, &QCheckBox::clicked, this, [this] { outputsTouched = true; });
}

void CPreferencesOpticalCalcs::Refresh() {
  // "Single band" is the fourth entry, index 3, and goes unless it is forced. Refresh runs after
  // many clicks, so the count of 4 tells whether the entry is still there.
  if (!forceSingleBand && m_spectral->count() == 4) m_spectral->removeItem(3);
  const bool condensed = spectralMethod == 2;
  // The band count edits have no member pointers, so they are picked out by the id stored as a
  // property. They can be edited only with entry 2, condensed spectral data; the segments edit is
  // left alone.
  for (QLineEdit* e : findChildren<QLineEdit*>()) {
    const int id = e->property("fenrikControlId").toInt();
    if (id == 1229 || id == 1230) e->setEnabled(condensed);
  }
  // XML and the two bands depend on the CSV output. Without it their members are cleared as well,
  // not just their boxes disabled, so no stale choice stays behind a greyed box.
  if (!writeCSV) writeXML = solarBand = visibleBand = 0;
  for (QWidget* w : std::initializer_list<QWidget*>{m_xml, m_solar, m_visible, m_fullMatrixLabel}) w->setEnabled(writeCSV != 0);
  m_xml->setChecked(writeXML != 0);
  m_solar->setChecked(solarBand != 0);
  m_visible->setChecked(visibleBand != 0);
}

// Refresh goes first: it may remove a list entry and clear dependent members, and UpdateData then
// loads the controls from that settled state. Clearing outputsTouched starts a new visit, so
// earlier clicks no longer count for the notice in OnApply.
void CPreferencesOpticalCalcs::OnInitDialog() {
  outputsTouched = false;
  Refresh();
  UpdateData(false);
}

void CPreferencesOpticalCalcs::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, m_specular, specularMatrix);
  DDX_Check(pDX, m_csv, writeCSV);
  DDX_Check(pDX, m_xml, writeXML);
  DDX_Check(pDX, m_solar, solarBand);
  DDX_Check(pDX, m_visible, visibleBand);
  // This must come before the band counts: when reading, the test below needs the method just
  // taken from the list, not the one from before.
  DDX_CBIndex(pDX, m_spectral, spectralMethod);
  // The band counts only count with condensed spectral data; otherwise their edits are off and
  // the stored counts (which may lie outside the limits) are kept as they are.
  if (!pDX->m_bSaveAndValidate || spectralMethod == 2) {
    // The limits are members that start at 0, so the owner has to set them before the page is
    // used.
    DDX_IntInRange(pDX, 1229, visibleBands, minVisibleBands, maxVisibleBands);
    DDX_IntInRange(pDX, 1230, irBands, minIRBands, maxIRBands);
  }
  DDX_CBIndex(pDX, m_basis, basis);
  DDX_CBIndex(pDX, m_venetianSolar, venetianSolar);
  DDX_CBIndex(pDX, m_venetianFIR, venetianFIR);
  DDX_SettingInt(pDX, 1367, segments, "VenetianNsegments");
}

void CPreferencesOpticalCalcs::OnSpecularMatrix() {
  specularMatrix = m_specular->isChecked() ? 1 : 0;
  Refresh();
}

void CPreferencesOpticalCalcs::OnSpectralMethod() {
  // The member is updated before Refresh, which decides from spectralMethod and not from the list
  // whether the band counts can be edited.
  spectralMethod = m_spectral->currentIndex();
  Refresh();
}

void CPreferencesOpticalCalcs::OnWriteCSV() {
  outputsTouched = true;
  writeCSV = m_csv->isChecked() ? 1 : 0;
  // Turning the CSV output on selects both bands, so it starts with something to write; the user
  // may then untick either. Turning it off clears the bands and the XML output together.
  if (writeCSV) solarBand = visibleBand = 1;
  else writeXML = solarBand = visibleBand = 0;
  Refresh();
}

void CPreferencesOpticalCalcs::OnWriteXML() {
  // outputsTouched is left alone, as the notice in OnApply depends on the CSV output and its
  // bands, not on XML.
  writeXML = m_xml->isChecked() ? 1 : 0;
  Refresh();
}

// The sheet calls this after all pages were read, so the members hold the final choices. The
// notice changes nothing and does not keep the sheet open.
void CPreferencesOpticalCalcs::OnApply() {
  // Said when the choice was made in this visit, not at every OK of a sheet opened on it.
  if (outputsTouched && writeCSV && !solarBand && !visibleBand)
    ShowMessageText("Since neither \"Solar band\" nor \"Visible band\" is selected, no CSV output file will be generated");
}

// ---- Lumivex and Deflection -------------------------------------------------------------------

CPreferencesLumivex::CPreferencesLumivex(QWidget* parent) : CPropertyPage(tr("Lumivex"), parent) {
  auto* layout = new QVBoxLayout(this);
  m_enable = NewCheck(this, 1432, tr("Enable Lumivex"));
  layout->addWidget(m_enable);
  layout->addStretch(1);
}

void CPreferencesLumivex::DoDataExchange(CDataExchange* pDX) { DDX_Check(pDX, m_enable, enableLumivex); }

CPreferencesDeflection::CPreferencesDeflection(QWidget* parent) : CPropertyPage(tr("Deflection"), parent) {
  auto* layout = new QGridLayout(this);
  // A further row also needs its id in OnInitDialog for the decimals and in DoDataExchange for its
  // member.
  const struct {
    int id;
    const char* label;
    const char* unit;
  } rows[] = {{1471, "Default Initial Temperature", "C"},
              {1472, "Default Initial Pressure", "Pa"},
              {1002, "Default Atmospheric Pressure", "Pa"}};
  int r = 0;
  for (const auto& row : rows) {
    layout->addWidget(new QLabel(tr(row.label), this), r, 0);
    layout->addWidget(NewEdit(this, row.id), r, 1);
    // The last cell of a row moves r on, so after the loop r is 3, the empty row below the edits.
    // That row takes the spare height and keeps the edits at the top.
    layout->addWidget(new QLabel(QString::fromLatin1(row.unit), this), r++, 2);
  }
  layout->setRowStretch(r, 1);
  layout->setColumnStretch(3, 1);
}

void CPreferencesDeflection::OnInitDialog() {
  // Two decimals and no conversion: with no format a value such as 22.5 C would come back as 22.
  for (int id : {1471, 1472, 1002}) SetDialogFormat(this, id, 2, 0, 0);
  UpdateData(false);
}

// The exchange goes by id, so the order of the rows on the page does not matter here.
void CPreferencesDeflection::DoDataExchange(CDataExchange* pDX) {
  DDX_UnitDouble(pDX, 1471, temperatureInitial);
  DDX_UnitDouble(pDX, 1472, pressureInitial);
  DDX_UnitDouble(pDX, 1002, pressureAtmospheric);
}
