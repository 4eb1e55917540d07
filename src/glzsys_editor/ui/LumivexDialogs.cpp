/*
 * Collects the settings of a lighting run, writes them to the database as a queued run and starts
 * the background queue; two smaller dialogs confirm a deletion and show a finished image. In
 * CLumivexControlDlg the members and controls are kept in step by UpdateData, which goes through
 * DoDataExchange in both directions, so a handler reads the controls first, changes the members
 * and then writes them back. OnCalc has EnsureBSDFData provide the glazing system's BSDF file
 * before it stores the run. While the dialog lives, the queue's ticks move its progress bar.
 */
#include "glzsys_editor/ui/LumivexDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "base/ui/DataExchange.h"
#include "base/ui/PropertyPage.h"
#include "base/ui/SharedControls.h"
#include "glzsys/GlzSysRS.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "glzsys_editor/LumivexQueue.h"
#include "glzsys_editor/LumivexRunInfo.h"
#include "mainframe/ui/WaitCursor.h"
#include "platform/dao/DaoException.h"
#include "platform/paths/InputFile.h"

namespace {

// The constructor puts these ids on the controls, and Combo, Edit and OnSpin go by them. OnSpin
// may be called with the plain numbers, so the values have to stay.
enum {
  kByTime = 1377, kManual = 1385, kMonth = 1369, kDay = 1370, kTime = 1382, kLatitude = 1373, kLongitude = 1374,
  kAltitude = 1378, kAzimuth = 1379, kRoom = 1371, kDetail = 1372, kView = 1387, kSky = 1384, kComment = 1013,
};

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The first two characters are the sky type stored with the run: OnCalc cuts "+s sunny sky, with
// sun" down to "+s". A new entry therefore has to begin with its two-character switch.
const char* const kSkyItems[] = {"+s sunny sky, with sun", "-s sunny sky, no sun", "-c cloudy sky",
                                 "+i intermediate sky, with sun", "-i intermediate sky, no sun", "-u uniform cloudy sky", ""};

// The cast matters because std::toupper is undefined for a negative char, which a non-ASCII byte
// can be. The length never changes, so positions found in the result fit the original string.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The settings the engine's BSDF data needs, for the life of the object.
class ScopedBsdfSettings {
 public:
  ScopedBsdfSettings() : m_saved(thePreferences) {
    thePreferences.SpecularMatrixOpticalCalc = true;
    thePreferences.WriteCSVOutput = 1;
    thePreferences.AutoBSDFXML = 1;
    thePreferences.MatrixBasis = 0;
    thePreferences.MatrixFullOrvantaSolar = false;
    thePreferences.MatrixFullOrvantaVisible = true;
  }
  // Puts back just the six fields changed above, not the whole copy, so any other preference
  // altered in the meantime keeps its new value. A setting added to the constructor needs its line
  // here too.
  ~ScopedBsdfSettings() {
    thePreferences.SpecularMatrixOpticalCalc = m_saved.SpecularMatrixOpticalCalc;
    thePreferences.WriteCSVOutput = m_saved.WriteCSVOutput;
    thePreferences.AutoBSDFXML = m_saved.AutoBSDFXML;
    thePreferences.MatrixBasis = m_saved.MatrixBasis;
    thePreferences.MatrixFullOrvantaSolar = m_saved.MatrixFullOrvantaSolar;
    thePreferences.MatrixFullOrvantaVisible = m_saved.MatrixFullOrvantaVisible;
  }
  ScopedBsdfSettings(const ScopedBsdfSettings&) = delete;
  ScopedBsdfSettings& operator=(const ScopedBsdfSettings&) = delete;

 private:
  CPreferences m_saved;
};

}  // namespace

// Works in hours as a decimal number. With delta +1, 12:07 is rounded up to 12:15 and a quarter
// hour is taken off, giving 12:00; with -1 it is rounded down to 12:00 and ends at 12:15. A time
// already on a quarter moves a full 15 minutes.
std::string SpinLumivexTime(const std::string& text, int delta) {
  int hours = 0, minutes = 0;
  const auto colon = text.find(':');
  try {
    // Without a colon, find returns npos and substr takes the whole text as hours. Text that is
    // not a number throws: a bad hour leaves 0:00 as the start, a bad minute keeps the hour
    // already read.
    if (!text.empty()) hours = std::stoi(text.substr(0, colon));
    if (colon != std::string::npos && colon + 1 < text.size()) minutes = std::stoi(text.substr(colon + 1));
  } catch (const std::exception&) {
  }
  const double step = delta * 0.25;
  const int rounded = step > 0 ? (minutes + 14) / 15 * 15 : minutes / 15 * 15;
  double t = rounded / 60.0 + hours - step;
  // Stepping 00:00 down gives -0.25, which becomes 00:00 again; 24:00 stepped up stays 24:00.
  t = std::clamp(t, 0.0, 24.0);
  const int total = static_cast<int>(std::lround(t * 60));
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", total / 60, total % 60);
  return buffer;
}

int LumivexDaysInMonth(int month) {
  if (month == 2) return 28;
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  return 31;
}

// ---- CLumivexControlDlg ---------------------------------------------------------------------

CLumivexControlDlg::CLumivexControlDlg(std::int32_t glzSysID, QWidget* parent) : QDialog(parent), m_glzSysID(glzSysID) {
  setWindowTitle(QStringLiteral("Lumivex "));
  auto* layout = new QVBoxLayout(this);
  auto* sun = new QGroupBox(QStringLiteral("Sun position"), this);
  auto* grid = new QGridLayout(sun);
  m_byTime = new QRadioButton(QStringLiteral("Date/time"), sun);
  m_manual = new QRadioButton(QStringLiteral("Manual"), sun);
  SetControlId(m_byTime, kByTime);
  SetControlId(m_manual, kManual);
  grid->addWidget(m_byTime, 0, 0, 1, 3);
  grid->addWidget(m_manual, 0, 3, 1, 3);
  const auto addEdit = [&](int id, const QString& label, int row, int col, bool spin) {
    auto* l = new QLabel(label, sun);
    auto* e = new QLineEdit(sun);
    SetControlId(e, id);
    l->setBuddy(e);
    grid->addWidget(l, row, col);
    grid->addWidget(e, row, col + 1);
    if (spin) {
      auto* s = new CVRSpinButtonCtrl(sun);
      s->SetRange32(-100000, 100000);
      grid->addWidget(s, row, col + 2);
      // The sign is turned round because OnSpin subtracts its delta: a button step of +1 becomes
      // -1 there and raises the value.
      connect(s, &CVRSpinButtonCtrl::positionChanged, this, [this, id](int, int d) {
        if (d != 0) OnSpin(id, -d);
      });
    }
    return e;
  };
  const auto addCombo = [&](int id, const QString& label, QWidget* parentBox, QGridLayout* g, int row, int col) {
    auto* l = new QLabel(label, parentBox);
    auto* c = new QComboBox(parentBox);
    SetControlId(c, id);
    l->setBuddy(c);
    g->addWidget(l, row, col);
    g->addWidget(c, row, col + 1, 1, 2);
    return c;
  };
  QComboBox* month = addCombo(kMonth, QStringLiteral("Month"), sun, grid, 1, 0);
  for (const char* m : kMonths) month->addItem(QString::fromLatin1(m));
  addCombo(kDay, QStringLiteral("Day"), sun, grid, 2, 0);
  addEdit(kTime, QStringLiteral("Time (hh:mm)"), 3, 0, true);
  addEdit(kLatitude, QStringLiteral("Latitude (°)"), 1, 3, true);
  addEdit(kLongitude, QStringLiteral("Longitude (°)"), 2, 3, true);
  addEdit(kAltitude, QStringLiteral("Altitude (°)"), 3, 3, true);
  addEdit(kAzimuth, QStringLiteral("Azimuth (°)"), 4, 3, true);
  layout->addWidget(sun);

  auto* run = new QGroupBox(QStringLiteral("Run"), this);
  auto* rg = new QGridLayout(run);
  addCombo(kRoom, QStringLiteral("Room geometry"), run, rg, 0, 0)->addItem(QStringLiteral("SimpleRoom"));
  QComboBox* detail = addCombo(kDetail, QStringLiteral("Calculation detail"), run, rg, 1, 0);
  for (const char* d : {"Low", "Medium", "High"}) detail->addItem(QString::fromLatin1(d));
  addCombo(kView, QStringLiteral("View"), run, rg, 2, 0)->addItem(QStringLiteral("Fisheye"));
  QComboBox* sky = addCombo(kSky, QStringLiteral("Sky specification"), run, rg, 3, 0);
  for (const char* s : kSkyItems) sky->addItem(QString::fromLatin1(s));
  auto* commentLabel = new QLabel(QStringLiteral("Comment"), run);
  auto* comment = new QPlainTextEdit(run);
  SetControlId(comment, kComment);
  comment->setFixedHeight(60);
  rg->addWidget(commentLabel, 4, 0);
  rg->addWidget(comment, 4, 1, 1, 2);
  layout->addWidget(run);
  m_progress = new QProgressBar(this);
  m_progress->setTextVisible(false);
  m_progress->setRange(0, 20);
  m_progress->setValue(0);
  // The queue's notify window is this dialog while it is open.
  TheLumivexQueue().m_tick = [this] { OnQueueTick(); };
  layout->addWidget(m_progress);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* calc = buttons->addButton(QStringLiteral("Calc"), QDialogButtonBox::AcceptRole);
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  calc->setDefault(true);
  // Calc is wired to its own click and the box's accepted signal is left unconnected, so the
  // dialog stays open after queuing and further runs can be described.
  connect(calc, &QPushButton::clicked, this, [this] { OnCalc(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);

  connect(m_byTime, &QRadioButton::clicked, this, [this] {
    m_mode = 0;
    EnableSunControls();
  });
  connect(m_manual, &QRadioButton::clicked, this, [this] {
    m_mode = 1;
    EnableSunControls();
  });
  // activated reports only a choice by the user, so filling the list in code does not start this.
  // The members are read first because FillDays works from m_month.
  connect(month, qOverload<int>(&QComboBox::activated), this, [this](int) {
    if (UpdateData(true)) FillDays();
  });
}

CLumivexControlDlg::~CLumivexControlDlg() {
  // The tick handler holds a pointer to this dialog, so it has to go before the dialog does.
  TheLumivexQueue().m_tick = nullptr;
}

void CLumivexControlDlg::OnQueueTick() {
  if (!TheLumivexQueue().HasWork()) {
    m_progress->setValue(m_progress->minimum());
    return;
  }
  // One step per tick; past the end it starts again, so a long run keeps moving.
  const int next = m_progress->value() < m_progress->minimum() ? m_progress->minimum() + 1 : m_progress->value() + 1;
  // With the range 0 to 20, a value of 20 goes on to 1, not 0, as 0 is the look of an idle queue.
  m_progress->setValue(next > m_progress->maximum() ? m_progress->minimum() + 1 : next);
}

// Searches all descendants, as the combos sit in group boxes. Callers use the result at once, so
// the id must be one given to a combo in the constructor.
QComboBox* CLumivexControlDlg::Combo(int id) const {
  for (QComboBox* c : findChildren<QComboBox*>())
    if (c->property("fenrikControlId").toInt() == id) return c;
  return nullptr;
}

QLineEdit* CLumivexControlDlg::Edit(int id) const {
  for (QLineEdit* e : findChildren<QLineEdit*>())
    if (e->property("fenrikControlId").toInt() == id) return e;
  return nullptr;
}

// m_mode has to be current on entry, which is why the radio handlers set it before they call this.
void CLumivexControlDlg::EnableSunControls() {
  const bool byTime = m_mode == 0;
  for (int id : {kTime, kLatitude, kLongitude}) Edit(id)->setEnabled(byTime);
  for (int id : {kMonth, kDay}) Combo(id)->setEnabled(byTime);
  for (int id : {kAltitude, kAzimuth}) Edit(id)->setEnabled(!byTime);
  // The spin buttons stand beside their edits in the grid.
  for (CVRSpinButtonCtrl* s : findChildren<CVRSpinButtonCtrl*>()) {
    // A spin button has no id of its own, so it is matched by place: the widget one column to the
    // left is its edit, and it takes over that edit's state. This is why the edits are switched
    // first.
    auto* grid = qobject_cast<QGridLayout*>(s->parentWidget()->layout());
    if (!grid) continue;
    const int index = grid->indexOf(s);
    int row = 0, col = 0, rs = 0, cs = 0;
    grid->getItemPosition(index, &row, &col, &rs, &cs);
    if (QLayoutItem* item = grid->itemAtPosition(row, col - 1))
      if (item->widget()) s->setEnabled(item->widget()->isEnabled());
  }
  // Latitude keeps its sign range (south negative), altitude 0 to 90.
  SetDialogFormat(this, kAltitude, 1, 0, 10);
  SetDialogFormat(this, kLatitude, 1, 0, 22);
  SetDialogFormat(this, kAzimuth, 1, 0, 0);
  SetDialogFormat(this, kLongitude, 1, 0, 0);
}

// m_month and m_day count from 0. When the new month is shorter, the day is pulled back to its
// last one: the 31st (30) with February chosen has n = 28 and becomes 27, the 28th.
void CLumivexControlDlg::FillDays() {
  QComboBox* days = Combo(kDay);
  const int n = LumivexDaysInMonth(m_month + 1);
  days->clear();
  for (int d = 1; d <= n; ++d) days->addItem(QString::number(d));
  if (m_day > n - 1) m_day = n - 1;
  days->setCurrentIndex(m_day);
}

// m_bSaveAndValidate gives the direction: controls to members when true, members to controls
// otherwise. The order of the two radio buttons is the numbering of m_mode.
void CLumivexControlDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, {m_byTime, m_manual}, m_mode);
  DDX_CBIndex(pDX, Combo(kMonth), m_month);
  DDX_CBIndex(pDX, Combo(kDay), m_day);
  DDX_TextString(pDX, kTime, m_time);
  DDX_UnitFloat(pDX, kLatitude, m_latitude);
  DDX_UnitFloat(pDX, kLongitude, m_longitude);
  DDX_UnitFloat(pDX, kAltitude, m_altitude);
  DDX_UnitFloat(pDX, kAzimuth, m_azimuth);
  DDX_CBIndex(pDX, Combo(kRoom), m_room);
  DDX_CBIndex(pDX, Combo(kDetail), m_detail);
  DDX_CBIndex(pDX, Combo(kView), m_view);
  DDX_CBIndex(pDX, Combo(kSky), m_sky);
  auto* comment = findChild<QPlainTextEdit*>();
  if (pDX->m_bSaveAndValidate) m_comment = comment->toPlainText().toStdString();
  else comment->setPlainText(QString::fromStdString(m_comment));
}

bool CLumivexControlDlg::UpdateData(bool save) {
  return ExchangeDialogData(this, save, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

void CLumivexControlDlg::OnInitDialog() {
  if (m_initialised) return;
  m_initialised = true;
  EnableSunControls();
  UpdateData(false);
  // The day list is still empty during the exchange above, so the day is selected only here, from
  // m_day.
  FillDays();
  IniFile& ini = RunningProgram().m_IniFile;
  const std::pair<int, const char*> lists[] = {
      {kRoom, "LumivexRoomGeometry"}, {kDetail, "LumivexCalculationDetail"}, {kView, "LumivexView"}};
  for (auto [id, key] : lists) {
    const std::vector<std::string> items = SplitSettingList(ini.GetString(kSettingsSection, key, ""));
    QComboBox* combo = Combo(id);
    if (items.empty()) {
      combo->setEnabled(false);
      continue;
    }
    combo->clear();
    for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
    // A reference to the member, so an index beyond the newly loaded list is corrected in the
    // member as well as in the combo.
    int& index = id == kRoom ? m_room : id == kDetail ? m_detail : m_view;
    if (index >= combo->count()) index = 0;
    combo->setCurrentIndex(index);
    combo->setEnabled(true);
  }
}

int CLumivexControlDlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}

void CLumivexControlDlg::OnSpin(int id, int delta) {
  if (!UpdateData(true)) return;
  const auto step = [&](float& v, float lo, float hi) { v = std::clamp(v - delta * 0.1f, lo, hi); };
  switch (id) {
    case kAltitude: step(m_altitude, 0.0f, 90.0f); break;
    case kLatitude: step(m_latitude, -90.0f, 90.0f); break;
    case kAzimuth: step(m_azimuth, -360.0f, 360.0f); break;
    case kLongitude: step(m_longitude, -360.0f, 360.0f); break;
    case kTime: m_time = SpinLumivexTime(m_time, delta); break;
    default: break;
  }
  UpdateData(false);
}

std::string CLumivexControlDlg::BsdfFilePath() const {
  const std::string folder = RunningProgram().GetBSDFFolder();
  try {
    CGlzSysRS sys;
    sys.m_strFilter = "ID=" + std::to_string(m_glzSysID) + " AND ChromicsIndex=0";
    sys.Open();
    if (sys.IsEOF()) return folder;
    std::string name = sys.m_BSDFPath;
    if (name.empty()) {
      name = MakeValidFileName(sys.m_Name);
      if (name.size() < 4 || Upper(name.substr(name.size() - 4)) != ".XML") name += ".xml";
    }
    return folder + name;
  } catch (const fenrik::dao::DaoException&) {
    return folder;
  }
}

// The system must be up to date, its file must exist with the full angle basis, and a
// WavelengthData element must be for Visible. A failure on the way, a database error included,
// counts as no data and leads EnsureBSDFData to offer a calculation.
bool CLumivexControlDlg::HasVisibleBSDFData() const {
  try {
    CGlzSysRS sys;
    sys.m_strFilter = "ID=" + std::to_string(m_glzSysID) + " AND ChromicsIndex=0";
    sys.Open();
    if (sys.IsEOF() || !sys.IsUpToDate()) return false;
  } catch (const fenrik::dao::DaoException&) {
    return false;
  }
  const std::string path = BsdfFilePath();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  AngleBasis basis;
  bool columns = true;
  if (ReadBsdfXmlAngleBasis(path, basis, columns) != 0 || basis.type != AngleBasis::kFull) return false;
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return false;
  // pugixml gives null nodes for missing elements, and these have no children, so a file without
  // this structure just skips the loop. Only the first Layer is looked at.
  for (pugi::xml_node data : doc.child("WindowElement").child("Optical").child("Layer").children("WavelengthData"))
    if (Upper(data.child_value("Wavelength")) == "VISIBLE") return true;
  return false;
}

// Returns 0 when the data is there or has just been calculated. result starts at -1, so a system
// that is not found, a database error or a failed Calc all end as -1, like a refusal by the user.
int CLumivexControlDlg::EnsureBSDFData() {
  // Has to stay in scope until Calc is done; the former settings come back on every return path.
  ScopedBsdfSettings settings;
  if (HasVisibleBSDFData()) return 0;
  if (AskYesNo("No detailed angular spectrally averaged data is available. Do you want to run detailed "
               "calculations? This may take several seconds.",
               false, false) != 1)
    return -1;
  int result = -1;
  {
    // The inner block ends the WaitCursor before the collected messages are shown.
    WaitCursor wait;
    BeginCollectingMessages();
    try {
      CGlzSysRS sys;
      sys.m_strFilter = "ID=" + std::to_string(m_glzSysID) + " AND ChromicsIndex=0";
      sys.Open();
      if (!sys.IsEOF()) result = sys.Calc(true, false) == 0 ? 0 : -1;
    } catch (const fenrik::dao::DaoException& e) {
      LogAndCollectMessage(e.what());
    }
  }
  ShowCollectedMessages();
  return result;
}

// Returns true once the run is in the database and the queue has been started; the calculation
// itself is still to come.
bool CLumivexControlDlg::OnCalc() {
  if (EnsureBSDFData() != 0) return false;
  if (!UpdateData(true)) return false;
  const std::string bsdf = BsdfFilePath();
  const auto text = [this](int id) { return Combo(id)->currentText().toStdString(); };
  const std::string sky = text(kSky).substr(0, 2);
  const std::int32_t index = NextLumivexRunIndex(nullptr, m_glzSysID);
  int hours = 0, minutes = 0;
  try {
    const auto colon = m_time.find(':');
    if (!m_time.empty()) hours = std::stoi(m_time.substr(0, colon));
    if (colon != std::string::npos && colon + 1 < m_time.size()) minutes = std::stoi(m_time.substr(colon + 1));
  } catch (const std::exception&) {
  }
  try {
    CLumivexRunInfo run;
    run.Open();
    run.AddNew();
    run.m_ParentID = m_glzSysID;
    run.m_Index = index;
    run.m_Status = kLumivexQueued;
    run.m_GlzSysTimestamp = 0;
    run.m_RoomGeometry = text(kRoom);
    run.m_SkyType = sky;
    run.m_CalcDetail = text(kDetail);
    // Angles and date are both stored whatever the mode; this field tells which of them the user
    // chose.
    run.m_SolarBasis = m_mode == 1 ? "Angle" : "Time";
    run.m_View = text(kView);
    run.m_SolarAltitude = m_altitude;
    run.m_SolarAzimuth = m_azimuth;
    run.m_Month = static_cast<std::int16_t>(m_month + 1);
    run.m_Day = static_cast<std::int16_t>(m_day + 1);
    // Hours as a decimal number: 14:30 gives 14.5.
    run.m_Hour = static_cast<float>(hours + minutes / 60.0);
    run.m_Latitude = m_latitude;
    run.m_Longitude = m_longitude;
    run.m_BSDFPath = bsdf;
    run.m_Comment = m_comment;
    for (void* f : std::initializer_list<void*>{
             &run.m_ParentID, &run.m_Index, &run.m_Status, &run.m_GlzSysTimestamp, &run.m_RoomGeometry,
             &run.m_SkyType, &run.m_CalcDetail, &run.m_SolarBasis, &run.m_View, &run.m_SolarAltitude,
             &run.m_SolarAzimuth, &run.m_Month, &run.m_Day, &run.m_Hour, &run.m_Latitude, &run.m_Longitude,
             &run.m_BSDFPath, &run.m_Comment})
      run.MarkFieldDirty(f, false);
    run.Update();
    run.Close();
  } catch (const fenrik::dao::DaoException& e) {
    ShowMessageText(std::string("The lighting run could not be queued: ") + e.what());
    return false;
  }
  ShowMessage("Lumivex calculations will be performed in the background");
  TheLumivexQueue().AddSessionRun(m_glzSysID, index);
  TheLumivexQueue().Start();
  OnQueueTick();
  return true;
}

// ---- CLumivexDeleteDlg ----------------------------------------------------------------------

CLumivexDeleteDlg::CLumivexDeleteDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Delete Lumivex Run"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(QStringLiteral("This will permanently remove the Lumivex run information from the FENRIK "
                                         "database. Are you sure you want to delete it?"),
                          this);
  text->setWordWrap(true);
  layout->addWidget(text);
  m_box = new QCheckBox(QStringLiteral("Delete the image file from the disk when deleting this run information"), this);
  layout->addWidget(m_box);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("Yes"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// m_deleteImage goes into the box before the dialog opens and is read back whatever the answer, so
// a caller has to check the returned code before acting on it.
int CLumivexDeleteDlg::exec() {
  m_box->setChecked(m_deleteImage);
  const int answer = QDialog::exec();
  m_deleteImage = m_box->isChecked();
  return answer;
}

// ---- CDisplayLumivexDlg ---------------------------------------------------------------------

CDisplayLumivexDlg::CDisplayLumivexDlg(const CLumivexRunInfo& run, int showFalseColor, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Lumivex Run"));
  auto* outer = new QVBoxLayout(this);
  auto* layout = new QHBoxLayout;
  m_picture = new QLabel(this);
  m_info = new QLabel(this);
  m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
  m_info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  layout->addWidget(m_picture);
  layout->addWidget(m_info);
  outer->addLayout(layout);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(buttons);
  char position[160];
  if (!run.ByTime())
    std::snprintf(position, sizeof position, "Solar Altitude:%3.0f Solar Azimuth:%3.0f",
                  static_cast<double>(run.m_SolarAltitude), static_cast<double>(run.m_SolarAzimuth));
  else
    std::snprintf(position, sizeof position, "Month: %d  Day: %d  Hour: %4.2f  Latitude: %5.1f  Longitude: %5.1f",
                  run.m_Month, run.m_Day, static_cast<double>(run.m_Hour), static_cast<double>(run.m_Latitude),
                  static_cast<double>(run.m_Longitude));
  m_info->setText(QString::fromStdString("Glazing System: " + std::to_string(run.m_ParentID) +
                                         "\nRun ID:        " + std::to_string(run.m_Index) +
                                         "\nImage Path   :" + run.m_LumivexImagePath + "\n" + position +
                                         "\nDetail: " + run.m_CalcDetail + "\nRoom: " + run.m_RoomGeometry +
                                         "\nComment: " + run.m_Comment));
  std::string path = run.GetResultImagePath();
  if (showFalseColor) {
    // Upper keeps the length, so the position fits path as well: run3.BMP becomes run3_f.bmp. A
    // path without .bmp is left as it is.
    const auto at = Upper(path).find(".BMP");
    if (at != std::string::npos) path = path.substr(0, at) + "_f.bmp";
  }
  // Read without waiting on a pipe of the name.
  QPixmap image;
  std::string bytes;
  // An empty answer from ReadInputFile means the bytes were read. When reading or decoding fails,
  // m_file stays empty, which is how ShownFile tells that nothing is displayed.
  if (ReadInputFile(path, bytes).empty() &&
      image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()))) {
    m_picture->setPixmap(image);
    m_file = QString::fromStdString(path);
  } else {
    m_picture->hide();
  }
}

QString CDisplayLumivexDlg::Info() const { return m_info->text(); }
