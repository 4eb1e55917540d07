#pragma once
// The documentation installed with the program, shown as local pages: the user's guide, the
// README as the reference, the list of changes and the copyright and licence, each from the documentation
// folder. Help > Tutorials and F1 open it.
#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

class QListWidget;
class QTextBrowser;

class CDocumentationDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CDocumentationDlg(const std::filesystem::path& folder, QWidget* parent = nullptr);

  struct Page {
    std::string title;
    std::filesystem::path file;
    bool markdown;
  };
  // The pages found in the folder, in the order shown.
  const std::vector<Page>& Pages() const { return m_pages; }
  QListWidget* PageList() const { return m_list; }
  QTextBrowser* Browser() const { return m_browser; }
  void ShowPage(int index);

 private:
  void FitPictures();

  std::vector<Page> m_pages;
  QListWidget* m_list = nullptr;
  QTextBrowser* m_browser = nullptr;
};
