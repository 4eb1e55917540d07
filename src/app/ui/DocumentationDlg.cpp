#include "app/ui/DocumentationDlg.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/paths/InputFile.h"

namespace fs = std::filesystem;

namespace {

bool IsFile(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

QString ReadText(const fs::path& file) {
  // A pipe or a device of the name is not waited on.
  std::string bytes;
  if (!ReadInputFile(file.string(), bytes).empty()) return {};
  return QString::fromStdString(bytes);
}

}  // namespace

CDocumentationDlg::CDocumentationDlg(const fs::path& folder, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("FENRIK Documentation"));
  // The user's guide first (beside the README when installed, in docs/ in the source tree), then
  // the README as the reference; the changes are the Debian changelog when it is there
  // uncompressed (the source tree), the copyright file holds the licence and the sources of the data.
  const std::vector<Page> wanted = {
      {"User's guide", folder / "user-guide.md", true},
      {"User's guide", folder / "docs" / "user-guide.md", true},
      {"Reference", folder / "README.md", true},
      {"Changes", folder / "packaging" / "changelog", false},
      {"Changes", folder / "changelog", false},
      {"Copyright and licence", folder / "copyright", false},
      {"Copyright and licence", folder / "packaging" / "copyright", false},
  };
  for (const Page& p : wanted) {
    bool seen = false;
    for (const Page& q : m_pages) seen = seen || q.title == p.title;
    if (!seen && IsFile(p.file)) m_pages.push_back(p);
  }

  auto* outer = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  m_list = new QListWidget(this);
  for (const Page& p : m_pages) m_list->addItem(QString::fromStdString(p.title));
  m_list->setMaximumWidth(200);
  m_browser = new QTextBrowser(this);
  m_browser->setOpenExternalLinks(true);
  m_browser->setSearchPaths({QString::fromStdString(folder.string())});
  row->addWidget(m_list);
  row->addWidget(m_browser, 1);
  outer->addLayout(row, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  outer->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int r) { ShowPage(r); });
  resize(1100, 760);
  if (m_pages.empty())
    m_browser->setPlainText(tr("No documentation was found in %1.").arg(QString::fromStdString(folder.string())));
  else
    m_list->setCurrentRow(0);
}

void CDocumentationDlg::ShowPage(int index) {
  if (index < 0 || index >= static_cast<int>(m_pages.size())) return;
  const Page& p = m_pages[static_cast<std::size_t>(index)];
  const QString text = ReadText(p.file);
  QTextDocument* document = m_browser->document();
  // Pictures are named relative to the page's own file.
  document->setBaseUrl(QUrl::fromLocalFile(QString::fromStdString(p.file.parent_path().string()) + "/"));
  // Placeholders such as <path> are text to read, not markup: raw HTML is shown as it stands
  // (taken as a tag, an unknown one hid every plain word after it).
  if (p.markdown) {
    document->setMarkdown(
        text, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML));
    FitPictures();
  } else {
    m_browser->setPlainText(text);
  }
  // The document filled behind the browser's back leaves its cursor at the end, and the view
  // follows the cursor: put both back at the top of the page.
  m_browser->setTextCursor(QTextCursor(document));
  m_browser->verticalScrollBar()->setValue(0);
}

void CDocumentationDlg::FitPictures() {
  // A picture wider than the page is shown at the page's width, its proportions kept.
  constexpr double kWidest = 840.0;
  QTextDocument* document = m_browser->document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(format.name()));
      const QImage image = resource.value<QImage>().isNull() ? resource.value<QPixmap>().toImage() : resource.value<QImage>();
      if (image.isNull() || image.width() <= kWidest) continue;
      format.setWidth(kWidest);
      format.setHeight(kWidest * image.height() / image.width());
      QTextCursor cursor(document);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
}
