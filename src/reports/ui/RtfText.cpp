/*
 * Turns report bytes into page strings and fills a Qt text document with them. LoadReportDocument
 * reads the file and hands its bytes to ReportPages, which sends text that opens as RTF through
 * the RtfPages scanner and takes other input as one UTF-8 page. The document is cleared only after
 * a successful read, so a failed load leaves it as it was.
 */
#include "reports/ui/RtfText.h"

#include <QFile>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <string>

#include "platform/paths/InputFile.h"

namespace {

QStringList RtfPages(const QByteArray& rtf) {
  QStringList pages;
  QString page;
  int depth = 0;
  int skipDepth = -1;  // inside a destination group such as the font table
  const qsizetype n = rtf.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = rtf[i];
    if (c == '{') {
      ++depth;
      continue;
    }
    if (c == '}') {
      // Compared before the depth drops: a table opened at depth 2 ends its skipping at its own
      // brace, not at that of a group nested in it.
      if (depth == skipDepth) skipDepth = -1;
      --depth;
      continue;
    }
    if (c == '\r' || c == '\n') continue;
    const bool skipping = skipDepth >= 0 && depth >= skipDepth;
    if (c != '\\') {
      if (!skipping) page += QChar::fromLatin1(c);
      continue;
    }
    if (i + 1 >= n) break;
    const char next = rtf[i + 1];
    // Escaped braces are consumed even while skipping, or they would upset the group depth.
    if (next == '\\' || next == '{' || next == '}') {
      if (!skipping) page += QChar::fromLatin1(next);
      ++i;
      continue;
    }
    if (next == '\'') {
      if (i + 3 < n) {
        bool ok = false;
        const int code = QByteArray(rtf.constData() + i + 2, 2).toInt(&ok, 16);
        if (ok && !skipping) page += QChar(code);
      }
      i += 3;
      continue;
    }
    // A control word with its optional number and one delimiting blank.
    qsizetype j = i + 1;
    QByteArray word;
    while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z'))) word += rtf[j++];
    QByteArray number;
    if (j < n && (rtf[j] == '-' || (rtf[j] >= '0' && rtf[j] <= '9'))) {
      number += rtf[j++];
      while (j < n && rtf[j] >= '0' && rtf[j] <= '9') number += rtf[j++];
    }
    if (j < n && rtf[j] == ' ') ++j;
    // Stops on the last consumed character, because the loop's own step moves past it.
    i = j - 1;
    if (skipping) continue;
    if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info") {
      skipDepth = depth;
    } else if (word == "par" || word == "line") {
      page += QLatin1Char('\n');
    } else if (word == "page") {
      pages << page;
      page.clear();
    } else if (word == "tab") {
      page += QLatin1Char('\t');
    } else if (word == "u") {
      int code = number.toInt();
      // RTF writes the number as signed 16 bits: -4064 stands for 61472.
      if (code < 0) code += 65536;
      page += QChar(static_cast<char16_t>(code));
      if (i + 1 < n && rtf[i + 1] != '\\' && rtf[i + 1] != '{' && rtf[i + 1] != '}') ++i;  // the replacement
    }
  }
  // The text after the last break is a page too, so the list is never empty.
  pages << page;
  return pages;
}

}  // namespace

QStringList ReportPages(const QByteArray& bytes) {
  if (bytes.startsWith("{\\rtf")) return RtfPages(bytes);
  QString text = QString::fromUtf8(bytes);
  text.remove(QLatin1Char('\r'));
  return {text};
}

bool LoadReportDocument(QTextDocument& document, const QString& path, const QString& fontName) {
  // A pipe or a device of the name is not waited on.
  std::string bytes;
  if (!ReadInputFile(path.toStdString(), bytes).empty()) return false;
  const QStringList pages = ReportPages(QByteArray::fromStdString(bytes));
  document.clear();
  QFont font(fontName);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  document.setDefaultFont(font);
  QTextCursor cursor(&document);
  for (qsizetype p = 0; p < pages.size(); ++p) {
    if (p > 0) {
      QTextBlockFormat format;
      format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      cursor.insertBlock(format);
    }
    QString text = pages[p];
    // The next page's block starts a new line itself; keeping this one would add a blank line.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    cursor.insertText(text);
  }
  return true;
}
