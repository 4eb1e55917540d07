/*
 * Turns plain text into HTML with clickable addresses and shows it in a browser widget. Running
 * the dialog loads the text and title members first, so they must be set before exec. A click
 * passes the scheme check before it reaches the replaceable opener; a refused link is only logged.
 */
#include "base/ui/InformationDlg.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "base/LogFile.h"

CInformationDlg::CInformationDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Information"));
  m_browser = new QTextBrowser(this);
  // The browser must not follow links itself: it would leave the text. It still emits
  // anchorClicked, which leads to OnLink.
  m_browser->setOpenLinks(false);
  m_browser->setOpenExternalLinks(false);
  auto* ok = new QPushButton(tr("OK"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_browser, 1);
  layout->addLayout(buttons);
  resize(520, 320);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnLink(url); });
}

std::function<void(const QUrl&)>& CInformationDlg::LinkOpener() {
  static std::function<void(const QUrl&)> opener = [](const QUrl& url) {
    QDesktopServices::openUrl(url);
  };
  return opener;
}

bool CInformationDlg::IsAllowedLink(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

bool CInformationDlg::OnLink(const QUrl& url) {
  if (!IsAllowedLink(url)) {
    AddInfoToDefaultLog("Link not opened (only web and mail addresses are): " +
                        url.toString().toStdString());
    return false;
  }
  LinkOpener()(url);
  return true;
}

QString CInformationDlg::LinkifyText(const QString& plain) {
  static const QRegularExpression address(
      QStringLiteral(R"((https?://[^\s<>"]+|mailto:[^\s<>"]+|www\.[^\s<>"]+))"),
      QRegularExpression::CaseInsensitiveOption);
  QString html;
  qsizetype last = 0;
  auto it = address.globalMatch(plain);
  while (it.hasNext()) {
    const auto m = it.next();
    // Text between matches is escaped piece by piece, as escaping the finished HTML would destroy
    // the inserted tags. A 5-character match at position 2 first escapes characters 0 and 1, then
    // sets last to 7.
    html += plain.mid(last, m.capturedStart() - last).toHtmlEscaped();
    QString target = m.captured(0);
    // IsAllowedLink refuses an address without a scheme, so the target gets one; the visible text
    // stays as typed.
    if (target.startsWith("www.", Qt::CaseInsensitive)) target.prepend("http://");
    html += "<a href=\"" + target.toHtmlEscaped() + "\">" + m.captured(0).toHtmlEscaped() + "</a>";
    last = m.capturedEnd();
  }
  html += plain.mid(last).toHtmlEscaped();
  html.replace("\r\n", "\n");
  html.replace('\n', "<br>");
  return html;
}

void CInformationDlg::OnInitDialog() {
  m_browser->setHtml(LinkifyText(text));
  setWindowTitle(title);
}

int CInformationDlg::exec() {
  OnInitDialog();
  return QDialog::exec();
}
