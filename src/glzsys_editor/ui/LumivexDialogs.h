#pragma once
// The lighting-run dialogs: CLumivexControlDlg describes a run of the daylighting engine for one
// glazing system and queues it (Calc); CLumivexDeleteDlg confirms the deletion of a run and asks
// whether its image files go too; CDisplayLumivexDlg shows a finished run's image.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class CDataExchange;
class CLumivexRunInfo;

// The time text after one step of its spin button (delta +1 down by a quarter hour, -1 up):
// the minutes are first rounded to a quarter hour in the step's direction; 0:00 to 24:00.
std::string SpinLumivexTime(const std::string& text, int delta);
// Days in a month (1..12) of the run dialog's day list.
int LumivexDaysInMonth(int month);

class CLumivexControlDlg : public QDialog {
  Q_OBJECT
 public:
  CLumivexControlDlg(std::int32_t glzSysID, QWidget* parent = nullptr);
  ~CLumivexControlDlg() override;

  // ---- Members exchanged with the controls ----
  int m_mode = 0;  // 0 date and time, 1 manual angles
  int m_month = 0;
  int m_day = 0;
  std::string m_time = "12:00";
  float m_latitude = 38.0f;
  float m_longitude = 122.0f;
  float m_altitude = 42.5f;
  float m_azimuth = 0.0f;
  int m_room = 0, m_detail = 0, m_view = 0, m_sky = 0;
  std::string m_comment;

  void OnInitDialog();
  void DoDataExchange(CDataExchange* pDX);
  bool UpdateData(bool save);
  void EnableSunControls();
  void FillDays();
  // A spin step of a control (1378 altitude, 1379 azimuth, 1373 latitude, 1374 longitude,
  // 1382 time).
  void OnSpin(int controlId, int delta);
  // The BSDF file of the system (the BSDF folder alone when the system is not found).
  std::string BsdfFilePath() const;
  bool HasVisibleBSDFData() const;
  int EnsureBSDFData();
  // A tick of the run queue: the progress bar moves one step while a run is running or waiting,
  // and goes back to its start when the queue rests.
  void OnQueueTick();
  QProgressBar* ProgressBar() const { return m_progress; }
  // Calc: queues the run; false when nothing was queued.
  bool OnCalc();
  int exec() override;

  QComboBox* Combo(int id) const;
  QLineEdit* Edit(int id) const;
  QCheckBox* m_unused = nullptr;

 private:
  std::int32_t m_glzSysID;
  bool m_initialised = false;
  QRadioButton* m_byTime;
  QRadioButton* m_manual;
  QProgressBar* m_progress;
};

class CLumivexDeleteDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CLumivexDeleteDlg(QWidget* parent = nullptr);
  bool m_deleteImage = false;
  int exec() override;
  QCheckBox* Box() const { return m_box; }

 private:
  QCheckBox* m_box;
};

class CDisplayLumivexDlg : public QDialog {
  Q_OBJECT
 public:
  CDisplayLumivexDlg(const CLumivexRunInfo& run, int showFalseColor, QWidget* parent = nullptr);
  QString Info() const;
  // The file shown, "" when none could be loaded (the picture is hidden then).
  QString ShownFile() const { return m_file; }
  QLabel* Picture() const { return m_picture; }

 private:
  QLabel* m_info;
  QLabel* m_picture;
  QString m_file;
};
