/*
 * Lists the available updates in a sortable tree, shows the selected one's details with its
 * download address, and prints the installed components. Each row points into the dialog's own
 * list of updates, and sorting and details both reach an update through that pointer. A selection
 * leads to OnRowChanged, which composes the HTML, and a click on its link goes to
 * OpenDownloadAddress. A click on a column title sorts the rows through CompareRows.
 */
#include "updater/ui/UpdateManagerDialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "base/ui/DataExchange.h"
#include "updater/UpdateFetch.h"

namespace updater {

namespace {

constexpr int kPictureSize = 32;

// A list row that sorts by its update.
class UpdateItem : public QTreeWidgetItem {
 public:
  // The row does not own the update. The pointer stays valid because m_updates is not changed once
  // the rows are built.
  explicit UpdateItem(const ComponentVersionInformation* update) : m_update(update) {}
  const ComponentVersionInformation* Update() const { return m_update; }
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto* o = dynamic_cast<const UpdateItem*>(&other);
    if (!o) return QTreeWidgetItem::operator<(other);
    // The column is read from the tree at each comparison, so one operator serves all columns; a
    // row outside a tree compares by column 0.
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return UpdateManagerDialog::CompareRows(*m_update, *o->m_update, column) < 0;
  }

 private:
  const ComponentVersionInformation* m_update;
};

QString ReleaseDateText(std::time_t t) {
  // The conversion uses local time, so the day shown is the calendar day in the user's time zone.
  return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t)).date(), QLocale::ShortFormat);
}

int Sign(bool less, bool greater) { return less ? -1 : greater ? 1 : 0; }

// Escaping has to come before the line breaks are put in, or the <br> tags would be escaped too
// and appear as text.
QString Html(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped().replace('\n', "<br>"); }

}  // namespace

UpdateManagerDialog::UpdateManagerDialog(QWidget* parent, UpdateList updates, bool enableGUID, bool anonymousUpdates,
                                         std::shared_ptr<const ApplicationVersionInformation> application,
                                         std::optional<Guid> guid)
    : QDialog(parent),
      m_updates(std::move(updates)),
      m_enableGUID(enableGUID),
      m_anonymous(anonymousUpdates),
      m_application(std::move(application)),
      m_guid(guid) {
  setWindowTitle(tr("Update Manager"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Current Versions:"), this));
  auto* currentRow = new QHBoxLayout;
  currentRow->setSpacing(5);
  m_current = new QTextEdit(this);
  SetControlId(m_current, 20013);
  m_current->setReadOnly(true);
  m_current->setAcceptRichText(false);
  // Room for five lines of text plus 12 pixels; longer text scrolls.
  m_current->setFixedHeight(m_current->fontMetrics().lineSpacing() * 5 + 12);
  m_currentButton = new QToolButton(this);
  SetControlId(m_currentButton, 20012);
  m_currentButton->setToolTip(tr("Current Version"));
  m_currentButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  m_currentButton->setIconSize(QSize(kPictureSize, kPictureSize));
  m_currentButton->setFixedSize(kPictureSize + 5, kPictureSize + 5);
  currentRow->addWidget(m_current, 1);
  currentRow->addWidget(m_currentButton, 0, Qt::AlignVCenter);
  layout->addLayout(currentRow);

  layout->addWidget(new QLabel(tr("Available Updates"), this));
  m_list = new QTreeWidget(this);
  SetControlId(m_list, 20000);
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setAllColumnsShowFocus(true);
  m_list->setHeaderLabels({tr("Name"), tr("Version"), tr("beta"), tr("NFRC"), tr("Date")});
  for (int c : {2, 3}) m_list->headerItem()->setTextAlignment(c, Qt::AlignHCenter);
  m_list->header()->setSectionsClickable(true);
  m_list->header()->setSortIndicatorShown(false);
  m_list->header()->setStretchLastSection(true);
  // The loop variable must stay a reference: the row stores its address, and a copy would be gone
  // after each pass.
  for (const ComponentVersionInformation& u : m_updates) {
    auto* item = new UpdateItem(&u);
    item->setText(0, QString::fromStdString(u.program));
    item->setText(1, QString::fromStdString(u.version.ToString()));
    item->setText(2, u.beta ? QStringLiteral("X") : QString());
    item->setText(3, u.nfrc ? QStringLiteral("X") : QString());
    item->setText(4, ReleaseDateText(u.releaseDate));
    for (int c : {2, 3}) item->setTextAlignment(c, Qt::AlignHCenter);
    m_list->addTopLevelItem(item);
  }
  // Every column fits its contents and its title (with some room beside the title).
  for (int c = 0; c < 5; ++c) {
    m_list->resizeColumnToContents(c);
    // A title 40 pixels wide asks for at least 40 + 15 + 12 = 67 pixels, even where the contents
    // are narrower.
    const int title = m_list->fontMetrics().horizontalAdvance(m_list->headerItem()->text(c)) + 15 + 12;
    if (m_list->columnWidth(c) < title) m_list->setColumnWidth(c, title);
  }
  layout->addWidget(m_list, 1);

  layout->addWidget(new QLabel(tr("Details"), this));
  m_details = new QTextBrowser(this);
  SetControlId(m_details, 20001);
  // With links not opened by the browser widget, a click only emits anchorClicked, and the address
  // passes through OpenDownloadAddress.
  m_details->setOpenLinks(false);
  m_details->setOpenExternalLinks(false);
  layout->addWidget(m_details, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
  close->setDefault(true);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(m_currentButton, &QToolButton::clicked, this, &UpdateManagerDialog::OnCurrentVersion);
  connect(m_list->header(), &QHeaderView::sectionClicked, this, &UpdateManagerDialog::OnColumnClick);
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // The index is looked up at the time of the selection because sorting moves rows; -1 stands
    // for no selection.
    OnRowChanged(selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.front()));
  });
  connect(m_details, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { OpenDownloadAddress(url); });

  // This comes after the connections so that selecting the first row fills the details. An empty
  // list sends no selection signal, so the details are cleared directly.
  if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
  else OnRowChanged(-1);
  OnCurrentVersion();
  resize(620, 520);
}

void UpdateManagerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres the dialog on its parent's frame each time it is shown. With the frame's centre at
  // (800, 500) and a dialog of 620 by 520, rect().center() is (309, 259) and the dialog moves to
  // (491, 241).
  if (QWidget* p = parentWidget()) move(p->frameGeometry().center() - rect().center());
}

const ComponentVersionInformation* UpdateManagerDialog::RowUpdate(int row) const {
  // topLevelItem returns null for a row outside the list and the cast passes null on, so a bad row
  // yields nullptr.
  auto* item = dynamic_cast<UpdateItem*>(m_list->topLevelItem(row));
  return item ? item->Update() : nullptr;
}

int UpdateManagerDialog::CompareRows(const ComponentVersionInformation& a, const ComponentVersionInformation& b,
                                     int column) {
  switch (column) {
    case 0: {
      // Character codes one by one; a prefix comes first.
      const int c = a.program.compare(b.program);
      return Sign(c < 0, c > 0);
    }
    case 1:
      // Needs only operator< of the version: two versions of which neither is less count as equal.
      return Sign(a.version < b.version, b.version < a.version);
    case 2:
      // A marked update comes before an unmarked one in ascending order: beta against non-beta
      // gives -1. The next column follows the same rule.
      return Sign(a.beta && !b.beta, b.beta && !a.beta);
    case 3:
      return Sign(a.nfrc && !b.nfrc, b.nfrc && !a.nfrc);
    case 4:
      return Sign(a.releaseDate < b.releaseDate, a.releaseDate > b.releaseDate);
    default:
      return 0;
  }
}

void UpdateManagerDialog::OnColumnClick(int column) {
  // m_sortColumn starts at -1, so the first click on any title sorts ascending. Three clicks on
  // the same title give ascending, descending, ascending; until the first click the rows keep the
  // order of the update list.
  if (column == m_sortColumn) {
    m_ascending = !m_ascending;
  } else {
    m_sortColumn = column;
    m_ascending = true;
  }
  m_list->sortItems(m_sortColumn, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void UpdateManagerDialog::OnRowChanged(int row) {
  const ComponentVersionInformation* u = row < 0 ? nullptr : RowUpdate(row);
  if (!u) {
    m_details->clear();
    return;
  }
  const std::string address = DownloadAddress(*u, m_enableGUID, m_anonymous, m_guid);
  QString html;
  // Strict mode makes a malformed address invalid instead of repairing it, so such an address
  // falls to the plain-text branch.
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (IsWebAddress(address) && url.isValid()) {
    // Html escapes quotation marks as well, so a quote in the address cannot end the href
    // attribute early.
    html = tr("Click to download: ") + "<a href=\"" + Html(address) + "\">" + Html(address) + "</a>" + " (" +
           tr("host") + " <b>" + Html(AddressHost(address)) + "</b>)";
  } else {
    html = tr("Download address (not a web address, not opened): ") + Html(address);
  }
  html += "<br><br>" + tr("Description:") + "<br>" + Html(u->description);
  m_details->setHtml(html);
}

void UpdateManagerDialog::OnCurrentVersion() {
  std::string text;
  if (m_application)
    for (const LocalComponent& c : m_application->GetComponents()) text += c.ToString();
  // Without an application object the text is empty and the box is cleared.
  m_current->setPlainText(QString::fromStdString(text));
}

bool UpdateManagerDialog::OpenDownloadAddress(const QUrl& address) {
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || address.host().isEmpty() || (scheme != "http" && scheme != "https")) return false;
  return QDesktopServices::openUrl(address);
}

}  // namespace updater
