#include "reports/ui/RTFDisplay.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/MessageRoutines.h"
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

QString CRTFDisplay::PdfFileName() const {
  QString name = documentName.trimmed();
  if (name.isEmpty()) name = QFileInfo(fileName).completeBaseName();
  // Characters a file name cannot hold become underscores.
  for (QChar& c : name)
    if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32) c = QLatin1Char('_');
  if (name.isEmpty()) name = QStringLiteral("Report");
  return name + QStringLiteral(".pdf");
}

void CRTFDisplay::PreparePrinter(QPrinter& printer) const {
  const QString title = documentName.isEmpty() ? QFileInfo(fileName).completeBaseName() : documentName;
  printer.setDocName(title);
  printer.setOutputFileName(QDir(QDir::homePath()).filePath(PdfFileName()));
}

std::unique_ptr<QTextDocument> CRTFDisplay::PrintDocument(QPrinter& printer) const {
  std::unique_ptr<QTextDocument> doc(m_view->document()->clone());
  doc->documentLayout()->setPaintDevice(&printer);
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  doc->setPageSize(page.size());
  // The report's lines are not wrapped: the type gets smaller until the longest fits the page.
  const double room = page.width() - 2 * doc->documentMargin();
  double size = doc->defaultFont().pointSizeF() > 0 ? doc->defaultFont().pointSizeF() : 10.0;
  for (int i = 0; i < 8 && room > 0 && doc->idealWidth() > page.width(); ++i) {
    size *= 0.98 * room / (doc->idealWidth() - 2 * doc->documentMargin());
    QTextCursor all(doc.get());
    all.select(QTextCursor::Document);
    QTextCharFormat format;
    format.setFontPointSize(size);
    all.mergeCharFormat(format);
    QFont font = doc->defaultFont();
    font.setPointSizeF(size);
    doc->setDefaultFont(font);
  }
  return doc;
}

bool CRTFDisplay::PrintTo(QPrinter& printer) {
  const bool toFile = !printer.outputFileName().isEmpty();
  if (toFile) QFile::remove(printer.outputFileName());
  PrintDocument(printer)->print(&printer);
  if (toFile) {
    const QFileInfo written(printer.outputFileName());
    if (!written.exists() || written.size() == 0) {
      ShowMessage("Nothing was printed: the file \"" + printer.outputFileName().toStdString() +
                  "\" could not be written.");
      return false;
    }
    return true;
  }
  if (!printer.isValid() || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
    ShowMessage("Nothing was printed: the printer \"" + printer.printerName().toStdString() + "\" could not be used.");
    return false;
  }
  return true;
}

void CRTFDisplay::OnPrint() {
  QPrinter printer;
  PreparePrinter(printer);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(tr("Print") + QStringLiteral(" ") + printer.docName());
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  // Without a printer the dialog offers "Print to File (PDF)", as the list's Print does.
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(printer);
}
