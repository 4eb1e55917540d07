#pragma once
// The file name a save dialog gives, with the extension of the chosen filter added to a name
// typed without one before the dialog looks for an existing file: "other" where other.mdb
// exists gets the question a typed "other.mdb" gets.
#include <QFileDialog>
#include <QString>

// As QFileDialog::getSaveFileName; the extension is extension when given (without its dot),
// otherwise the first "*.ext" of the filter chosen (none for a filter without one). An empty
// name when the dialog is cancelled.
#include <QFileIconProvider>
#include <map>

// For a chooser's "Type" column: a file matched by one of the filter's patterns is named by that
// filter's own description ("Database" for *.mdb) rather than by the desktop's name for the
// suffix; other files keep the desktop's name. It must outlive the dialog it is set on.
class FilterTypeNames : public QFileIconProvider {
 public:
  explicit FilterTypeNames(const QString& filter);
  QString type(const QFileInfo& info) const override;

 private:
  std::map<QString, QString> m_names;
};

QString GetSaveFileNameWithExtension(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter, QFileDialog::Options options = {},
                                     const QString& extension = QString());

// As QFileDialog::getOpenFileNames (one file unless several is true), with the chooser's type
// column naming files by the filter (FilterTypeNames). Empty when the dialog is cancelled.
QStringList GetOpenFileNamesNamingTypes(QWidget* parent, const QString& caption, const QString& folder,
                                        const QString& filter, bool several = false);
