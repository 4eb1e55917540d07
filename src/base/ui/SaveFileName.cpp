#include "base/ui/SaveFileName.h"

#include <QRegularExpression>

namespace {
QString FilterExtension(const QString& filter) {
  static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
  const QRegularExpressionMatch match = pattern.match(filter);
  return match.hasMatch() ? match.captured(1) : QString();
}
}  // namespace

QString GetSaveFileNameWithExtension(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter, QFileDialog::Options options, const QString& extension) {
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOptions(options);
  // The dialog adds its default suffix before it asks about an existing file; the suffix follows
  // the filter chosen.
  if (!extension.isEmpty()) {
    dialog.setDefaultSuffix(extension.startsWith('.') ? extension.mid(1) : extension);
  } else {
    dialog.setDefaultSuffix(FilterExtension(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected,
                     [&dialog](const QString& chosen) { dialog.setDefaultSuffix(FilterExtension(chosen)); });
  }
  if (dialog.exec() != QDialog::Accepted) return QString();
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.front();
}
