/*
 * Runs Qt file dialogs whose type column and default extension follow the filter string.
 * FilterTypeNames turns the filter into a table from suffix to description, which the dialog
 * consults for each file it lists. For saving, the extension is settled twice: first through the
 * dialog's default suffix, then on the returned name, for cases the dialog leaves alone.
 */
#include "base/ui/SaveFileName.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace {
// Takes the first plain suffix: "Database (*.mdb *.accdb)" gives "mdb". "All (*.*)" has no letter,
// digit or underscore after the dot and gives an empty string, which means no extension is added.
QString FilterExtension(const QString& filter) {
  static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
  const QRegularExpressionMatch match = pattern.match(filter);
  return match.hasMatch() ? match.captured(1) : QString();
}
}  // namespace

FilterTypeNames::FilterTypeNames(const QString& filter) {
  // Splits an entry such as "Database (*.mdb *.accdb)" into the description "Database" and the
  // pattern list inside the parentheses.
  static const QRegularExpression entry(QStringLiteral("^\\s*(.*?)\\s*\\(([^)]*)\\)\\s*$"));
  for (const QString& one : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch m = entry.match(one);
    if (!m.hasMatch() || m.captured(1).isEmpty()) continue;
    // Only patterns of the form "*.ext" are entered, so "*.*" names nothing. The first filter that
    // mentions a suffix keeps it, because emplace does not replace an entry. Keys are lower case,
    // matching the lookup in type().
    for (const QString& pattern : m.captured(2).split(' ', Qt::SkipEmptyParts))
      if (pattern.startsWith(QStringLiteral("*.")) && pattern.size() > 2 && !pattern.mid(2).contains('*'))
        m_names.emplace(pattern.mid(2).toLower(), m.captured(1));
  }
}

QString FilterTypeNames::type(const QFileInfo& info) const {
  // Folders keep the standard name even if theirs ends in a listed suffix.
  if (!info.isDir()) {
    const auto it = m_names.find(info.suffix().toLower());
    if (it != m_names.end()) return it->second;
  }
  return QFileIconProvider::type(info);
}

QString GetSaveFileNameWithExtension(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter, QFileDialog::Options options, const QString& extension) {
  FilterTypeNames typeNames(filter);
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setIconProvider(&typeNames);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOptions(options);
  // The dialog adds its default suffix before it asks about an existing file; the suffix follows
  // the filter chosen.
  if (!extension.isEmpty()) {
    // Both ".mdb" and "mdb" are accepted.
    dialog.setDefaultSuffix(extension.startsWith('.') ? extension.mid(1) : extension);
  } else {
    dialog.setDefaultSuffix(FilterExtension(dialog.selectedNameFilter()));
    // Without a fixed extension the suffix has to be renewed at each change of filter; otherwise
    // the one from the first filter would stick.
    QObject::connect(&dialog, &QFileDialog::filterSelected,
                     [&dialog](const QString& chosen) { dialog.setDefaultSuffix(FilterExtension(chosen)); });
  }
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return QString();
  // A name with a dot of its own ("proj.2024") has a suffix for the dialog, which then adds
  // none and asks about that name only: the extension is added here, and the file that will
  // be written is the one asked about.
  QString file = files.front();
  const QString suffix = dialog.defaultSuffix();
  // With suffix "mdb", "proj.2024" becomes "proj.2024.mdb", while "proj.MDB" stays because case is
  // ignored. An empty suffix leaves the name as typed.
  if (!suffix.isEmpty() && !file.endsWith('.' + suffix, Qt::CaseInsensitive)) {
    file += '.' + suffix;
    const QFileInfo info(file);
    // The question is asked only for a name changed here, as the dialog has not seen that one.
    // Anything but Yes returns an empty name, the same as a cancelled dialog.
    if (info.exists() && !options.testFlag(QFileDialog::DontConfirmOverwrite) &&
        QMessageBox::warning(parent, caption.isEmpty() ? dialog.windowTitle() : caption,
                             QObject::tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
      return QString();
  }
  return file;
}

QStringList GetOpenFileNamesNamingTypes(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filter, bool several) {
  FilterTypeNames typeNames(filter);
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setIconProvider(&typeNames);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}
