#pragma once
// Reading the reports this program writes back for display: an RTF report (the prologue, text
// with \par line ends, \page page breaks and the escapes \\ \{ \} \'hh \uN) or a plain-text
// report, into a document of monospaced lines with the page breaks kept.
#include <QString>
#include <QStringList>

class QTextDocument;

// The pages of a report text; a plain-text report is one page.
QStringList ReportPages(const QByteArray& bytes);
// Loads the file into the document in the font; false when it cannot be read.
bool LoadReportDocument(QTextDocument& document, const QString& path, const QString& fontName);
