/*
 * Copies a module file on construction and decides in the destructor what stays at its path. With
 * restore on and m_valid true, a file that existed is renamed back from its copy, and one that did
 * not exist is deleted; otherwise the path is left alone. removeFile() does the deletions and
 * takes a missing file as success.
 */
#include "CafBackuper.h"

#include "Log.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool removeFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    // QFile::copy carries permissions over, so the copy of a read-only file is read-only too,
    // which Windows refuses to delete.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (QFile::remove(path))
        return true;
    ORVANE_NAMESPACE::logError(QStringLiteral("Could not remove %1").arg(path));
    return false;
}

} // namespace

CCafBackuper::CCafBackuper(const QString &cafFile, QObject *parent)
    : QObject(parent)
    , m_cafFile(cafFile)
{
    m_hadFile = QFileInfo(cafFile).isFile();
    // m_valid keeps its default of true: having nothing to copy is no failure.
    if (!m_hadFile)
        return;
    m_backupFile = cafFile + QStringLiteral("backUp");
    // A copy left by an earlier run would make the new copy fail.
    m_valid = removeFile(m_backupFile) && QFile::copy(cafFile, m_backupFile);
    if (!m_valid) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Could not back up %1").arg(cafFile));
        removeFile(m_backupFile);
        m_backupFile.clear();
    }
}

CCafBackuper::~CCafBackuper()
{
    if (m_restore && m_valid) {
        if (!m_hadFile) {
            // Nothing stood there before: what the failed update left goes.
            removeFile(m_cafFile);
        } else if (std::rename(QFile::encodeName(m_backupFile).constData(), QFile::encodeName(m_cafFile).constData())
                   != 0) {
            ORVANE_NAMESPACE::logError(QStringLiteral("Could not restore %1: %2")
                                               .arg(m_cafFile, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    if (!m_backupFile.isEmpty())
        removeFile(m_backupFile);
}
