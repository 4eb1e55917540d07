#pragma once
// The update manager: the installed versions, the available updates in a sortable list, and
// the details of the selected one with its download address. Only an http or https address is
// a link; a click hands it to the desktop's browser, its host named beside it. Nothing is
// downloaded or run by the program itself.
#include <QDialog>
#include <memory>
#include <optional>

#include "updater/ApplicationVersionInformation.h"
#include "updater/UpdateRequest.h"

class QTextBrowser;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QUrl;

namespace updater {

class UpdateManagerDialog : public QDialog {
  Q_OBJECT
 public:
  UpdateManagerDialog(QWidget* parent, UpdateList updates, bool enableGUID, bool anonymousUpdates,
                      std::shared_ptr<const ApplicationVersionInformation> application, std::optional<Guid> guid);

  // Ascending order of two updates by a column (0 Name, 1 Version, 2 beta, 3 NFRC, 4 Date):
  // negative, 0 or positive.
  static int CompareRows(const ComponentVersionInformation& a, const ComponentVersionInformation& b, int column);
  // A click on a column title: the same column again reverses the order, another sorts it
  // ascending.
  void OnColumnClick(int column);
  // The details of a row (-1: none).
  void OnRowChanged(int row);
  void OnCurrentVersion();
  // Opens an http or https address in the browser; anything else is not opened.
  static bool OpenDownloadAddress(const QUrl& address);

  QTreeWidget* List() const { return m_list; }
  QTextBrowser* Details() const { return m_details; }
  QTextEdit* CurrentVersions() const { return m_current; }
  QToolButton* CurrentVersionButton() const { return m_currentButton; }
  int SortColumn() const { return m_sortColumn; }
  bool SortAscending() const { return m_ascending; }
  // The update shown in a row of the list as it is sorted now.
  const ComponentVersionInformation* RowUpdate(int row) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  UpdateList m_updates;
  bool m_enableGUID;
  bool m_anonymous;
  std::shared_ptr<const ApplicationVersionInformation> m_application;
  std::optional<Guid> m_guid;
  int m_sortColumn = -1;
  bool m_ascending = true;
  QTextEdit* m_current;
  QToolButton* m_currentButton;
  QTreeWidget* m_list;
  QTextBrowser* m_details;
};

}  // namespace updater
