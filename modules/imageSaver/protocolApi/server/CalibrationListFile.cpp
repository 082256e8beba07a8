/*
 * Keeps a loaded calibration list in step with its file on disk. Each refresh compares the file's
 * time, size and inode with those of the last read and loads again only on a difference.
 */
#include "CalibrationListFile.h"

#include <Log.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

using namespace ORVANE_NAMESPACE;

namespace BackgroundProcessing {

namespace {

quint64 inodeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

CCalibrationListFile::CCalibrationListFile(const QString &path)
    : m_path(path)
{
}

void CCalibrationListFile::refresh()
{
    const QFileInfo file(m_path);
    if (!file.isFile()) {
        if (m_list.IsLoaded())
            logLine('D', QStringLiteral("Calibration module list is gone: ") + m_path);
        m_list.UnloadDB();
        // Forces a read once the file is back, even if its time, size and inode match the old
        // ones.
        m_read = false;
        return;
    }
    // A replacement is renamed over the old file: a new inode, even within
    // the same second and size.
    const QDateTime modified = file.lastModified();
    const qint64 size = file.size();
    const quint64 inode = inodeOf(m_path);
    if (m_read && modified == m_modified && size == m_size && inode == m_inode)
        return;
    // Recorded before loading: a file that fails to load is not tried again until it changes.
    m_read = true;
    m_modified = modified;
    m_size = size;
    m_inode = inode;
    if (m_list.LoadDB(QFile::encodeName(m_path).constData()))
        logLine('D', QStringLiteral("Calibration module list loaded: ") + m_path);
    else
        logError(QStringLiteral("Calibration module list could not be loaded: ") + m_path);
}

} // namespace BackgroundProcessing
