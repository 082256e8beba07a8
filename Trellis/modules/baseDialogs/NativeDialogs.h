#pragma once

// The file dialogs of the application. In a normal run they are Qt's; in a run
// driven by a test script nothing is shown and each call returns the answer the
// script preset through the object "nativeDialogs" (one answer per preset).
// GUI thread only.

#include "utilsDll_global.h"
#include "Singleton.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtWidgets/QFileDialog>

namespace ORVANE_NAMESPACE {

class UTILSDLL_EXPORT CNativeDialogs : public QObject, public Singleton<CNativeDialogs>
{
    Q_OBJECT
public:
    CNativeDialogs();
    ~CNativeDialogs() override;

    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter, QString *selectedFilter = nullptr,
                            QFileDialog::Options options = QFileDialog::Options());
    QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *selectedFilter = nullptr,
                                 QFileDialog::Options options = QFileDialog::Options());
    // Asks before an existing file is replaced (replaceQuestion, "No" by
    // default); a "No" shows the dialog again. A name whose own suffix is
    // neither one of the filters' nor one of `knownSuffixes` gets the
    // extension of the chosen filter (withDefaultSuffix): "Kite.v2" becomes
    // "Kite.v2.jpg", a known "x.png" stays for the caller to judge.
    QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter, QString *selectedFilter = nullptr,
                            QFileDialog::Options options = QFileDialog::Options(),
                            const QStringList &knownSuffixes = QStringList());
    // The question before `path` is replaced, naming a file that is read-only;
    // empty when nothing is there.
    static QString replaceQuestion(const QString &path);
    // The extension, without its dot, that a filter such as
    // "JPEG Image files (*.jpeg *.jpe *.jpg)" adds to a bare name: that of its
    // last pattern, the short form the format lists end with ("jpg", "tif").
    // Empty when the filter names no plain extension.
    static QString defaultSuffix(const QString &filter);
    // The plain extensions, without their dots, of filters joined by ";;".
    static QStringList filterSuffixes(const QString &filters);
    // `path` with `.suffix` added unless its file name ends in one of
    // `keptSuffixes` (with or without the dot, any letter case).
    static QString withDefaultSuffix(const QString &path, const QString &suffix, const QStringList &keptSuffixes);
    // Always shows folders only, whatever the options.
    QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                 QFileDialog::Options options = QFileDialog::Options());
    QString getFileBrowserDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &unused,
                                    QFileDialog::Options options = QFileDialog::Options());

    Q_INVOKABLE void setOpenFileName(const QString &fileName);
    Q_INVOKABLE void setOpenFileNames(const QList<QVariant> &fileNames);
    Q_INVOKABLE void setSaveFileName(const QString &fileName);
    Q_INVOKABLE void setExistingDirectory(const QString &directory);

private:
    QString m_openFileName;
    QString m_saveFileName;
    QString m_existingDirectory;
    QStringList m_openFileNames;
};

} // namespace ORVANE_NAMESPACE
