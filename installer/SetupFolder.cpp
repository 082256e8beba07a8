/*
 * Makes, tests, fills and deletes folders meant for the current user alone; remove() deletes a
 * tree only after isPrivateFolder() has accepted it.
 */
#include "SetupFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace SetupFolder {

QString create(const QString &base)
{
    QString folder = base.isEmpty() ? QStringLiteral("/tmp") : base;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/orvane-setup-data-XXXXXX"));
    // mkdtemp() fills in the six X in place and creates the folder with mode 0700, the mode
    // isPrivateFolder() asks for.
    if (!mkdtemp(pattern.data()))
        return QString();
    return QFile::decodeName(pattern);
}

bool isPrivateFolder(const QString &path)
{
    struct stat st;
    // lstat() does not follow a link, so a link to a private folder is refused.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0777) == 0700;
}

bool remove(const QString &path)
{
    if (path.isEmpty() || !isPrivateFolder(path))
        return false;
    // Links inside are removed, never their targets.
    return QDir(path).removeRecursively();
}

bool writePrivateFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // An older file at `path` stays whole until commit() succeeds; a short write never gets that
    // far.
    return file.write(data) == data.size() && file.commit();
}

bool makePrivatePath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (!makePrivatePath(info.absolutePath()))
        return false;
    // Parents are made first. A folder that appeared in the meantime makes mkdir() fail but still
    // counts as success.
    return mkdir(QFile::encodeName(path).constData(), 0700) == 0 || QFileInfo(path).isDir();
}

} // namespace SetupFolder
