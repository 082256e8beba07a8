#include "ZipCompression.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <quazip/JlCompress.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace ORVANE_NAMESPACE {

namespace {

constexpr qint64 s_copyBlockSize = 4096;

bool isInside(const QString &path, const QString &folderWithSlash)
{
    return path.startsWith(folderWithSlash);
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The path an entry may be written to, or an empty string when the name would
// leave `folder` (cleaned, absolute) or is not a plain relative name.
QString entryTarget(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(name))
        return {};
    const QString target = QDir::cleanPath(folder + QLatin1Char('/') + name);
    return isInside(target, withSlash(folder)) ? target : QString();
}

// Guards against links already in the target tree: the real folder that will
// hold the entry must still lie inside the real target folder.
bool parentStaysInside(const QString &folder, const QString &parent)
{
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const QString realParent = QFileInfo(parent).canonicalFilePath();
    return !realFolder.isEmpty() && !realParent.isEmpty()
        && (realParent == realFolder || isInside(realParent, withSlash(realFolder)));
}

// The deepest part of `path` that exists already; a dangling link counts, so
// that the check above refuses it.
QString deepestExisting(QString path)
{
    for (;;) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return path;
        const QString up = info.path();
        if (up == path)
            return path;
        path = up;
    }
}

bool applyPermissions(const QString &path, QFile::Permissions permissions)
{
    return permissions == QFile::Permissions() || QFile::setPermissions(path, permissions);
}

// Copies the open entry into `target` through a temporary file, so a failed
// copy or a bad checksum leaves no partial file behind.
bool extractFileEntry(QuaZipFile &entry, const QString &target)
{
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[s_copyBlockSize];
    while (!entry.atEnd()) {
        const qint64 read = entry.read(buffer, s_copyBlockSize);
        if (read <= 0 || out.write(buffer, read) != read)
            return false;
    }
    if (entry.getZipError() != UNZ_OK)
        return false;
    entry.close(); // the checksum is verified here
    return entry.getZipError() == UNZ_OK && out.commit();
}

bool extractCurrentEntry(QuaZip &zip, const QString &folder)
{
    const QString name = zip.getCurrentFileName();
    const QString target = entryTarget(folder, name);
    if (target.isEmpty())
        return false;

    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info) || info.isSymbolicLink())
        return false;

    const bool isFolder = name.endsWith(QLatin1Char('/'));
    const QString parent = isFolder ? target : QFileInfo(target).absolutePath();
    // Checked before anything is created too: making the missing folders
    // through a link already in the tree would make them outside it.
    if (!QDir().mkpath(folder) || !parentStaysInside(folder, deepestExisting(parent))
        || !QDir().mkpath(parent) || !parentStaysInside(folder, parent))
        return false;

    if (isFolder) {
        applyPermissions(target, info.getPermissions());
        return true;
    }
    if (QFileInfo(target).isSymLink())
        return false;

    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly) || entry.getZipError() != UNZ_OK)
        return false;
    if (!extractFileEntry(entry, target))
        return false;
    return applyPermissions(target, info.getPermissions());
}

bool extractArchive(const QString &archive, const QString &folder)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    const QString cleanFolder = QDir::cleanPath(QDir(folder).absolutePath());
    bool ok = zip.goToFirstFile();
    for (bool more = ok; more; more = zip.goToNextFile()) {
        if (!extractCurrentEntry(zip, cleanFolder))
            ok = false;
    }
    zip.close();
    return ok;
}

} // namespace

bool CompressFiles(const QStringList &files, const QString &archive)
{
    return JlCompress::compressFiles(archive, files);
}

void DecompressFiles(const QString &archive, const QString &folder)
{
    QDir().mkpath(folder);
    extractArchive(archive, folder);
}

} // namespace ORVANE_NAMESPACE

static_assert(sizeof(wchar_t) == sizeof(char32_t), "wide strings hold UCS-4");

bool DecompressFiles(const std::wstring &archive, const std::wstring &folder)
{
    const auto fromWide = [](const std::wstring &text) {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(text.data()), int(text.size()));
    };
    return ORVANE_NAMESPACE::extractArchive(fromWide(archive), fromWide(folder));
}
