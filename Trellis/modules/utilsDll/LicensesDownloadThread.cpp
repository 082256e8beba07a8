/*
 * Turns acknowledgement text files into rich text on a worker thread. run() opens the paths in
 * list order, passes each opened file to readLicenseFile() and emits the text at once, so a
 * receiver can show it piece by piece. The folder name is shared state behind a mutex.
 */
#include "LicensesDownloadThread.h"

#include "Log.h"
#include "MacOSFunctions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QTextStream>

const QString licensesSeparator = QStringLiteral("<br>") + QString(54, QLatin1Char('*')) + QStringLiteral("<br>");

namespace {

QMutex g_dirLock;
// Computed on first use and then kept. Both callers hold g_dirLock while they use the returned
// reference.
QString &licensesDirStorage()
{
    static QString folder = MacOSGetMainBundlePath() + QDir::separator() + QStringLiteral("share/lnvo3/Licenses");
    return folder;
}

} // namespace

QString licensesDirName()
{
    QMutexLocker lock(&g_dirLock);
    return licensesDirStorage();
}

void setLicensesDirName(const QString &folder)
{
    QMutexLocker lock(&g_dirLock);
    licensesDirStorage() = folder;
}

QString readLicenseFile(QFile *file)
{
    ASSERT(file);
    QString text;
    if (!file)
        return text;
    QTextStream stream(file);
    while (!stream.atEnd()) {
        // Licence texts hold "<https://...>" and "<name of author>": plain text.
        text += stream.readLine().toHtmlEscaped();
        text += QLatin1String("<br>");
    }
    return text;
}

LicensesDownloadThread::LicensesDownloadThread(const QStringList &paths, QObject *parent)
    : QThread(parent)
    , m_paths(paths)
{
}

void LicensesDownloadThread::run()
{
    for (int i = 0; i < m_paths.size(); ++i) {
        // Checked between files, so a stop request waits until the current file is read and
        // emitted.
        if (isInterruptionRequested())
            return;
        QFile file(m_paths.at(i));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QString text = readLicenseFile(&file);
        // With three paths, indexes 0 and 1 get a separator and index 2 does not.
        if (i + 1 < m_paths.size())
            text += licensesSeparator;
        emit fileRead(text);
    }
}
