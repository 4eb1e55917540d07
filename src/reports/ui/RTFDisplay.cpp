#include "reports/ui/RTFDisplay.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QScreen>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/RunningProgram.h"
#include "base/Utilities.h"
#include "reports/ui/RtfText.h"

namespace {
const StringTableRegistrar kViewerTexts{{248, "Report"}};
}  // namespace

CRTFDisplay::CRTFDisplay(QWidget* parent) : QDialog(parent) {
  m_view = new QTextEdit(this);
  m_view->setReadOnly(true);
  m_view->setLineWrapMode(QTextEdit::NoWrap);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
  QPushButton* print = buttons->addButton(tr("Print"), QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
  save->setDefault(true);
  connect(save, &QPushButton::clicked, this, [this] {
    saveRequested = true;
    done(QDialog::Accepted);
  });
  connect(print, &QPushButton::clicked, this, &CRTFDisplay::OnPrint);
  // Close answers like Save, without the request.
  connect(close, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(m_view, 1);
  layout->addWidget(buttons);
  resize(760, 640);
}

bool CRTFDisplay::Load() {
  if (fileName.isEmpty()) fileName = QStringLiteral("test.rtf");
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string font = RunningProgram().m_IniFile.GetString("FENRIK7", "ReportFontName", "Courier");
  const bool loaded = LoadReportDocument(*m_view->document(), fileName, QString::fromStdString(font));
  m_view->moveCursor(QTextCursor::Start);
  // Wide enough for the 80 columns of a report page, or for the longest line of a data file
  // or list report, as far as the screen allows.
  const QFontMetrics metrics(m_view->document()->defaultFont());
  const int page = metrics.horizontalAdvance(QString(82, QLatin1Char('0')));
  int wanted = std::max(page, static_cast<int>(std::ceil(m_view->document()->idealWidth()))) + 60;
  if (const QScreen* shown = screen()) wanted = std::min(wanted, shown->availableGeometry().width() - 40);
  if (width() < wanted) resize(wanted, height());
  QApplication::restoreOverrideCursor();
  setWindowTitle(QString::fromStdString(LoadResString(248)) + QLatin1Char(' ') + fileName);
  return loaded;
}

int CRTFDisplay::exec() {
  Load();
  return QDialog::exec();
}

void CRTFDisplay::OnPrint() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  if (dialog.exec() == QDialog::Accepted) m_view->document()->print(&printer);
}
