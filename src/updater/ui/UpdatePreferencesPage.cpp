/*
 * Shows the update preferences as controls that mirror the values the page inherits from
 * UpdatePreferencesValues. On initialization the program's settings are copied into those values,
 * and DoDataExchange links the values with the controls. OnApply passes the page to the settings
 * object without an exchange of its own, so the values must already be up to date by then. Two
 * handlers keep dependent boxes enabled or disabled as the anonymous and notify choices change.
 */
#include "updater/ui/UpdatePreferencesPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/ui/DataExchange.h"
#include "base/ui/PreferencesSheet.h"

namespace updater {

namespace {

template <class T>
T* Control(QWidget* parent, int id, const QString& text) {
  // T needs a constructor taking text and parent; the parent owns the new control.
  auto* c = new T(text, parent);
  SetControlId(c, id);
  return c;
}

void ExchangeBool(CDataExchange* pDX, QCheckBox* box, bool& value) {
  // DDX_Check works on an int, so the bool passes through one in both directions and any value but
  // 0 comes back as true.
  int v = value ? 1 : 0;
  DDX_Check(pDX, box, v);
  value = v != 0;
}

}  // namespace

void RegisterUpdatePreferencesPage() {
  // Only the factory is registered here; a page is built when the factory is called with its
  // parent.
  RegisterPreferencesPage(6, [](QWidget* parent) { return new UpdatePreferencesPage(parent); });
}

UpdatePreferencesPage::UpdatePreferencesPage(QWidget* parent) : CPropertyPage(QObject::tr("Updates"), parent) {
  setWindowTitle(tr("Updates"));
  auto* outer = new QVBoxLayout(this);

  auto* check = new QGroupBox(tr("Check for updates"), this);
  auto* c = new QGridLayout(check);
  m_frequency[0] = Control<QRadioButton>(check, 20003, tr("Every time program opens"));
  // This button has no text of its own because the labels and the days field beside it form its
  // caption.
  m_frequency[1] = Control<QRadioButton>(check, 20004, QString());
  m_frequency[2] = Control<QRadioButton>(check, 20005, tr("Never"));
  m_days = new QLineEdit(check);
  SetControlId(m_days, 20006);
  m_days->setMaximumWidth(60);
  // The validator only limits typing. The narrower range of 1 to 365 goes to DDX_IntInRange, so
  // 400 can be typed here and is left for that call to deal with.
  m_days->setValidator(new QIntValidator(0, 9999, m_days));
  auto* everyRow = new QHBoxLayout;
  everyRow->addWidget(m_frequency[1]);
  everyRow->addWidget(new QLabel(tr("Every"), check));
  everyRow->addWidget(m_days);
  everyRow->addWidget(new QLabel(tr("days"), check));
  everyRow->addStretch(1);
  c->addWidget(m_frequency[0], 0, 0);
  c->addLayout(everyRow, 1, 0);
  c->addWidget(m_frequency[2], 2, 0);
  auto* frequencyGroup = new QButtonGroup(this);
  // The button ids equal the array indexes, the same order in which DoDataExchange lists the
  // buttons.
  for (int i = 0; i < 3; ++i) frequencyGroup->addButton(m_frequency[i], i);
  outer->addWidget(check);

  auto* notify = new QGroupBox(tr("Notify when there are updates for"), this);
  auto* n = new QGridLayout(notify);
  m_notify[0] = Control<QRadioButton>(notify, 20009, tr("Everything"));
  m_notify[1] = Control<QRadioButton>(notify, 20010, tr("Only"));
  m_beta = Control<QCheckBox>(notify, 20007, tr("beta"));
  m_nfrc = Control<QCheckBox>(notify, 20002, tr("NFRC"));
  m_release = Control<QCheckBox>(notify, 20011, tr("General releases"));
  n->addWidget(m_notify[0], 0, 0, 1, 2);
  n->addWidget(m_notify[1], 1, 0, 1, 2);
  n->addWidget(m_beta, 2, 1);
  n->addWidget(m_nfrc, 3, 1);
  n->addWidget(m_release, 4, 1);
  n->setColumnMinimumWidth(0, 20);
  n->setColumnStretch(1, 1);
  auto* notifyGroup = new QButtonGroup(this);
  for (int i = 0; i < 2; ++i) notifyGroup->addButton(m_notify[i], i);
  outer->addWidget(notify);

  m_guid = Control<QCheckBox>(this, 20008, tr("Use cookie for website login"));
  m_anonymous = Control<QCheckBox>(this, 20019, tr("Anonymous Updates"));
  outer->addWidget(m_guid);
  outer->addWidget(m_anonymous);
  outer->addStretch(1);

  // clicked is not emitted when code calls setChecked, so loading values does not run these
  // handlers; OnInitDialog calls them itself.
  connect(m_anonymous, &QCheckBox::clicked, this, [this] { OnAnonymousUpdates(); });
  for (QRadioButton* b : m_notify) connect(b, &QRadioButton::clicked, this, [this] { OnNotifyChoice(); });
  // Typing a number of days chooses "every N days".
  connect(m_days, &QLineEdit::textEdited, this, [this] { m_frequency[1]->setChecked(true); });
}

void UpdatePreferencesPage::LoadFromSettings(const UpdateSettings& settings) {
  // The cast limits the assignment to the inherited values and leaves the widgets alone. It must
  // precede UpdateData, which would otherwise put the old values into the controls.
  static_cast<UpdatePreferencesValues&>(*this) = settings.PreferencesValues();
  UpdateData(false);
}

void UpdatePreferencesPage::OnInitDialog() {
  LoadFromSettings(ApplicationUpdateSettings());
  OnAnonymousUpdates();
  OnNotifyChoice();
}

void UpdatePreferencesPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, {m_frequency[0], m_frequency[1], m_frequency[2]}, frequencyOption);
  // This field is found by its id and not by pointer, so the number must match the one given to
  // m_days in the constructor.
  DDX_IntInRange(pDX, 20006, frequencyDays, 1, 365);
  DDX_Radio(pDX, {m_notify[0], m_notify[1]}, notifyOption);
  ExchangeBool(pDX, m_beta, notifyBeta);
  ExchangeBool(pDX, m_nfrc, notifyNFRC);
  ExchangeBool(pDX, m_release, notifyRelease);
  ExchangeBool(pDX, m_guid, enableGUID);
  ExchangeBool(pDX, m_anonymous, anonymousUpdates);
}

void UpdatePreferencesPage::OnApply() { ApplicationUpdateSettings().ApplyPreferencesPage(*this); }

void UpdatePreferencesPage::OnAnonymousUpdates() {
  // Unticking the anonymous box later makes the GUID box available again but does not bring back
  // its tick.
  if (m_anonymous->isChecked()) m_guid->setChecked(false);
  m_guid->setEnabled(!m_anonymous->isChecked());
}

void UpdatePreferencesPage::OnNotifyChoice() {
  const bool only = m_notify[1]->isChecked();
  // Disabled boxes keep their ticks and still take part in DoDataExchange, so switching to
  // "Everything" and back loses nothing.
  for (QCheckBox* b : {m_beta, m_nfrc, m_release}) b->setEnabled(only);
}

}  // namespace updater
