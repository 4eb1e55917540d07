/*
 * Shows a dialog whose six main text lines are kept as strings and reach their labels only when
 * the dialog is shown. The constructor fills five of the strings and creates the labels empty; the
 * program line is the caller's to set before showing. Strings, labels and control numbers are
 * matched by position alone.
 */
#include "base/ui/AboutDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>
#include <strings.h>

#include <sqlite3.h>
#include <QtGlobal>

#include "platform/Version.h"

namespace {
// Entry i belongs to m_labels[i] and to texts[i] in showEvent; reordering one of the three alone
// makes Line return the wrong label.
constexpr int kIds[6] = {1283, 1284, 1285, 1286, 1366, 1591};

// The calculation libraries are linked into this program, not loaded as files: each line says
// so and gives the program's version, which is theirs.
std::string LibraryLine(const char* name) {
  return std::string(name) + ": v" + fenrik_version::kFileVersion + " (built into this program)";
}

}  // namespace

std::string FormatBuildDate(const std::string& compilerDate) {
  static const char* const kMonths[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  // Three characters from %3s and the terminator fill this exactly.
  char month[4] = {};
  int day = 0;
  int year = 0;
  if (std::sscanf(compilerDate.c_str(), "%3s %d %d", month, &day, &year) != 3) return compilerDate;
  std::tm date{};
  // Stays -1 when no month matches, since 0 already means January.
  date.tm_mon = -1;
  for (int m = 0; m < 12; ++m)
    if (strncasecmp(month, kMonths[m], 3) == 0) date.tm_mon = m;
  if (date.tm_mon < 0 || day < 1 || day > 31) return compilerDate;
  date.tm_mday = day;
  // tm_year counts from 1900, so 2026 is stored as 126.
  date.tm_year = year - 1900;
  char text[64];
  // The locale's own date representation.
  const std::size_t n = std::strftime(text, sizeof text, "%x", &date);
  // A count of 0 means no usable text in the buffer, so the input is returned instead.
  return n ? std::string(text, n) : compilerDate;
}

CAboutDlg::CAboutDlg(int databaseVersion, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("About F7"));
  m_kelvorLine = LibraryLine("KELVOR90");
  m_plyvexLine = LibraryLine("Plyvex");
  m_fumoraLine = LibraryLine("FUMORA90");
  m_dateLine = FormatBuildDate(__DATE__);
  m_databaseLine = "VARNHOLT LAB FENRIK Database: v" + std::to_string(databaseVersion);
  auto* icon = new QLabel(this);
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
  auto* lines = new QVBoxLayout;
  for (int i = 0; i < 6; ++i) {
    m_labels[i] = new QLabel(this);
    m_labels[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lines->addWidget(m_labels[i]);
  }
  // The shared libraries the program does load, with the versions found at run time.
  m_sharedLibraries = new QLabel(QStringLiteral("Qt %1, SQLite %2")
                                     .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion())),
                                 this);
  m_sharedLibraries->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lines->addWidget(m_sharedLibraries);
  lines->addWidget(new QLabel(tr("Thermal and optical rating of windows."), this));
  // Created without a parent; addLayout hands lines to top and top to the dialog's layout, which
  // then own them.
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(lines, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}

// Gives nullptr for a number not in kIds; the shared libraries' label has none and is reached
// through SharedLibrariesLine.
QLabel* CAboutDlg::Line(int controlId) const {
  for (int i = 0; i < 6; ++i)
    if (kIds[i] == controlId) return m_labels[i];
  return nullptr;
}

// Runs at each showing, so a string changed while the dialog is visible does not appear until it
// is shown again.
void CAboutDlg::showEvent(QShowEvent* event) {
  const std::string* texts[6] = {&m_programLine, &m_kelvorLine, &m_plyvexLine,
                                 &m_fumoraLine,  &m_dateLine,   &m_databaseLine};
  for (int i = 0; i < 6; ++i) m_labels[i]->setText(QString::fromStdString(*texts[i]));
  QDialog::showEvent(event);
}
