#pragma once
// The information dialog: a text whose web and mail addresses are clickable. Only http, https
// and mailto links are opened; anything else is ignored.
#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

class QTextBrowser;

class CInformationDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CInformationDlg(QWidget* parent = nullptr);
  QString text;
  QString title;

  void OnInitDialog();
  int exec() override;
  // Opens the link when its scheme is allowed; true when it was handed on.
  bool OnLink(const QUrl& url);
  static bool IsAllowedLink(const QUrl& url);
  // Turns plain text into HTML with its addresses as links.
  static QString LinkifyText(const QString& plain);

  // Opens an allowed link (the desktop's handler by default; tests replace it).
  static std::function<void(const QUrl&)>& LinkOpener();

  QTextBrowser* browser() const { return m_browser; }

 private:
  QTextBrowser* m_browser;
};
