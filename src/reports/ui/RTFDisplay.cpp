#include "reports/ui/RTFDisplay.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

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
#include <QTextBlock>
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

bool IsBlank(const QTextBlock& block) { return block.text().trimmed().isEmpty(); }

void BreakSheetBefore(const QTextBlock& block) {
  QTextBlockFormat format = block.blockFormat();
  if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) return;
  format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor(block).setBlockFormat(format);
}

// Lays the printed report out by whole blocks: each page of the report (its banner line, which
// begins as the report's first line does) begins a sheet, a run of lines between blank lines is not split across
// sheets unless it is longer than a sheet, and a heading line stays with the run that follows it.
void PaginateByBlocks(QTextDocument& doc) {
  const double sheet = doc.pageSize().height();
  if (sheet <= 0) return;
  QString banner;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    if (!IsBlank(b)) {
      // Its words before the first digit (the version, page number or date that follow differ).
      banner = b.text().simplified();
      for (qsizetype i = 0; i < banner.size(); ++i)
        if (banner[i].isDigit()) {
          banner.truncate(i);
          break;
        }
      break;
    }
  const auto isBanner = [&banner](const QTextBlock& b) {
    return banner.size() >= 8 && b.text().simplified().startsWith(banner);
  };
  // The blank lines that pad a report page before the next one's banner are not printed: the
  // banner begins a sheet anyway, and padding beyond a sheet would print an empty one.
  for (QTextBlock b = doc.begin().next(); b.isValid(); b = b.next()) {
    if (!isBanner(b)) continue;
    QTextBlock firstBlank = b;
    while (firstBlank.previous().isValid() && firstBlank.previous() != doc.begin() && IsBlank(firstBlank.previous()))
      firstBlank = firstBlank.previous();
    if (firstBlank == b) continue;
    QTextCursor cut(&doc);
    cut.setPosition(firstBlank.position());
    cut.setPosition(b.position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    b = doc.findBlock(cut.position());
  }
  struct Run {
    QTextBlock first, last;
    int lines = 0;
    bool banner = false;
  };
  std::vector<Run> runs;
  bool open = false;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    if (IsBlank(b)) {
      open = false;
      continue;
    }
    if (!open || isBanner(b)) {
      runs.push_back({b, b, 0, isBanner(b)});
      open = true;
    }
    runs.back().last = b;
    ++runs.back().lines;
  }
  // A heading (a run of one line) goes with the run after it, unless that begins a page.
  std::vector<Run> units;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    Run unit = runs[i];
    while (runs[i].lines == 1 && i + 1 < runs.size() && !runs[i + 1].banner) {
      ++i;
      unit.last = runs[i].last;
      unit.lines += runs[i].lines;
    }
    units.push_back(unit);
  }
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  const double room = sheet - 2 * doc.documentMargin();
  for (const Run& unit : units) {
    if (unit.banner && unit.first != doc.begin()) {
      BreakSheetBefore(unit.first);
      continue;
    }
    const QRectF top = layout->blockBoundingRect(unit.first);
    const QRectF bottom = layout->blockBoundingRect(unit.last);
    const int firstSheet = static_cast<int>(top.top() / sheet);
    const int lastSheet = static_cast<int>((bottom.bottom() - 0.5) / sheet);
    if (firstSheet != lastSheet && bottom.bottom() - top.top() <= room && unit.first != doc.begin())
      BreakSheetBefore(unit.first);
  }
}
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
  // The longest line, measured in the printer's type as it is set, fits the sheet's text width.
  {
    QFont font = doc->defaultFont();
    const QFontMetricsF measure(font, &printer);
    double widest = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
      QString text = b.text();
      while (text.endsWith(QLatin1Char(' '))) text.chop(1);
      widest = std::max(widest, measure.horizontalAdvance(text));
    }
    const double fits = room - 4;
    if (widest > fits && fits > 0 && font.pointSizeF() > 0) {
      font.setPointSizeF(font.pointSizeF() * fits / widest);
      QTextCursor all(doc.get());
      all.select(QTextCursor::Document);
      QTextCharFormat format;
      format.setFontPointSize(font.pointSizeF());
      all.mergeCharFormat(format);
      doc->setDefaultFont(font);
    }
  }
  // A line too long for the sheet all the same wraps at a word's end, never inside a word.
  QTextOption option = doc->defaultTextOption();
  option.setWrapMode(QTextOption::WordWrap);
  doc->setDefaultTextOption(option);
  PaginateByBlocks(*doc);
  // Laid out afresh as a whole: the breaks were set while it was being laid out.
  doc->markContentsDirty(0, doc->characterCount());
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
