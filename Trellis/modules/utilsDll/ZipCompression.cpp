#include "ZipCompression.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <quazip/JlCompress.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <sys/types.h>

#include <utility>

namespace ORVANE_NAMESPACE {

namespace {

constexpr qint64 s_copyBlockSize = 4096;
// A few kilobytes of deflated zeros can claim gigabytes: what one entry and one archive may
// write at most, counted as it is written (the sizes in the archive are not trusted).
constexpr qint64 s_maxEntryBytes = qint64(64) << 20;
constexpr qint64 s_maxArchiveBytes = qint64(256) << 20;

mode_t processUmask()
{
    // From /proc: umask() itself would change it under other threads.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8) & 0777);
        }
    }
    return 022;
}

mode_t toMode(const QFile::Permissions &p)
{
    mode_t m = 0;
    const std::pair<QFile::Permission, mode_t> bits[] = {
        {QFile::ReadOwner, 0400}, {QFile::WriteOwner, 0200}, {QFile::ExeOwner, 0100}, {QFile::ReadGroup, 040},
        {QFile::WriteGroup, 020}, {QFile::ExeGroup, 010},   {QFile::ReadOther, 04},   {QFile::WriteOther, 02},
        {QFile::ExeOther, 01}};
    for (const auto &b : bits)
        m |= (p & b.first) ? b.second : 0;
    return m;
}

QFile::Permissions toPermissions(mode_t m)
{
    QFile::Permissions p;
    const std::pair<mode_t, QFile::Permissions> bits[] = {
        {0400, QFile::ReadOwner | QFile::ReadUser}, {0200, QFile::WriteOwner | QFile::WriteUser},
        {0100, QFile::ExeOwner | QFile::ExeUser},   {040, QFile::ReadGroup},
        {020, QFile::WriteGroup},                   {010, QFile::ExeGroup},
        {04, QFile::ReadOther},                     {02, QFile::WriteOther},
        {01, QFile::ExeOther}};
    for (const auto &b : bits)
        p |= (m & b.first) ? b.second : QFile::Permissions();
    return p;
}

// The archive's mode bits, masked: never writable by group or others (an archive may say 0777
// or 0666), never more than the umask allows; folders stay usable by their owner. An entry
// without mode bits gets 0644 (folders 0755).
mode_t extractedMode(const QFile::Permissions &stored, bool isFolder)
{
    mode_t mode = toMode(stored);
    if (mode == 0)
        mode = isFolder ? 0755 : 0644;
    mode &= (isFolder || (mode & 0111)) ? 0755 : 0644;
    if (isFolder)
        mode |= 0700;
    return mode & ~processUmask();
}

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

bool applyPermissions(const QString &path, const QFile::Permissions &stored, bool isFolder)
{
    return QFile::setPermissions(path, toPermissions(extractedMode(stored, isFolder)));
}

// Copies the open entry into `target` through a temporary file, so a failed
// copy, a bad checksum or an entry over the caps leaves no partial file behind.
bool extractFileEntry(QuaZipFile &entry, const QString &target, qint64 &archiveBytes)
{
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[s_copyBlockSize];
    qint64 entryBytes = 0;
    while (!entry.atEnd()) {
        const qint64 read = entry.read(buffer, s_copyBlockSize);
        if (read <= 0)
            return false;
        entryBytes += read;
        archiveBytes += read;
        if (entryBytes > s_maxEntryBytes || archiveBytes > s_maxArchiveBytes)
            return false;
        if (out.write(buffer, read) != read)
            return false;
    }
    if (entry.getZipError() != UNZ_OK)
        return false;
    entry.close(); // the checksum is verified here
    return entry.getZipError() == UNZ_OK && out.commit();
}

bool extractCurrentEntry(QuaZip &zip, const QString &folder, qint64 &archiveBytes)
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
        applyPermissions(target, info.getPermissions(), true);
        return true;
    }
    if (QFileInfo(target).isSymLink())
        return false;

    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly) || entry.getZipError() != UNZ_OK)
        return false;
    if (!extractFileEntry(entry, target, archiveBytes))
        return false;
    return applyPermissions(target, info.getPermissions(), false);
}

bool extractArchive(const QString &archive, const QString &folder)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return false;
    const QString cleanFolder = QDir::cleanPath(QDir(folder).absolutePath());
    bool ok = zip.goToFirstFile();
    qint64 archiveBytes = 0;
    for (bool more = ok; more; more = zip.goToNextFile()) {
        if (!extractCurrentEntry(zip, cleanFolder, archiveBytes))
            ok = false;
        if (archiveBytes > s_maxArchiveBytes)
            return false;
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
