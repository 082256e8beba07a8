#include "storageLocation.h"

#include "Log.h"
#include "SharedUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ORVANE_NAMESPACE {

namespace {

const QString g_productFolder = QStringLiteral("Orvane Lineavo 3");

// The user's data root, where the macOS build uses ~/Library.
QString accountDataRoot()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!root.isEmpty())
        return root;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

// The folders hold logs with picture paths, crash reports and caches: each one made here, the
// missing parents included, is the user's alone (0700). Creation failures are left to the
// caller, who meets them on writing.
const QString &createIfMissing(const QString &path)
{
    if (!QFileInfo::exists(path))
        makePrivateFolder(path);
    return path;
}

QString productFolderPath(const QString &subFolder)
{
    return CStorageLocation::dataLocation(g_productFolder, true) + subFolder + QLatin1Char('/');
}

QString luaResourcePath(const QString &fileName, const QString &label)
{
    ASSERT(!fileName.isEmpty());
    ASSERT(!label.isEmpty());
    // What the installation ships lies in share/lnvo3/ beside bin/, so a build
    // tree runs as it is.
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lnvo3/Resources/") + fileName));
    logInfo(label + QStringLiteral(" : ") + path);
    return path;
}

// Module folder of another installation, directly in the data root.
QString foreignModulesFolder(const QString &installationName)
{
    return accountDataRoot() + QLatin1Char('/') + installationName + QStringLiteral("/Modules/");
}

QString auxCafDataPathOfNewLumora(quint8 version)
{
    return foreignModulesFolder(QStringLiteral("Orvane Lumora v%1").arg(version));
}

QString auxCafDataPathOfOldLumora(quint8 version)
{
    return foreignModulesFolder(QStringLiteral("Orvane Lu Mora v%1").arg(version));
}

bool isReadableFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isReadable();
}

const QString g_singleAppSubfolder = QStringLiteral("/Orvane_Labs/") + g_productFolder;
// A Unix socket's path holds at most 107 bytes (sun_path with its zero); a
// socket folder leaves room for a socket name of this many bytes.
constexpr int kMaxSocketPathBytes = 107;
constexpr int kSocketNameRoom = 40;
// What mkdtemp replaces in a fresh stand-in's name.
const QString g_randomPart = QStringLiteral("-XXXXXX");

bool leavesRoomForSocket(const QString &folder)
{
    return QFile::encodeName(folder).size() + 1 + kSocketNameRoom <= kMaxSocketPathBytes;
}

// A private folder in the user's own cache, made when missing.
QString cacheRuntimeFolder()
{
    const QString folder = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                                           + QStringLiteral("/Orvane_Labs/runtime"));
    makePrivateFolder(folder);
    return folder;
}

// $XDG_RUNTIME_DIR when it is a private folder of ours, else a private
// folder in the user's cache.
QString preferredRuntimeRoot()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && CStorageLocation::isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);

    std::fputs("Single app use standard temp dir!!!", stdout);
    std::fflush(stdout);
    return cacheRuntimeFolder();
}

// The stand-in last made for `base` with a random part, as recorded in the
// user's cache, when it still is a private folder of ours; else a new one,
// recorded. The record is locked meanwhile, so that two starts at once agree
// on one. Empty when there is none.
QString recordedStandIn(const QString &base, const QString &hash)
{
    const QString cache = cacheRuntimeFolder();
    if (!CStorageLocation::isPrivateFolder(cache))
        return QString();
    const QByteArray recordPath = QFile::encodeName(cache + QStringLiteral("/standin-") + hash);
    const int fd = ::open(recordPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return QString();
    QString folder;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX) == 0) {
        QByteArray recorded(kMaxSocketPathBytes, '\0');
        const ssize_t size = ::pread(fd, recorded.data(), size_t(recorded.size()), 0);
        recorded.truncate(int(qMax<ssize_t>(0, size)));
        const QString previous = QFile::decodeName(recorded);
        if (previous.size() == base.size() + g_randomPart.size() && previous.startsWith(base + QLatin1Char('-'))
            && CStorageLocation::isPrivateFolder(previous)) {
            folder = previous;
        } else {
            QByteArray pattern = QFile::encodeName(base + g_randomPart);
            if (::mkdtemp(pattern.data()) && CStorageLocation::isPrivateFolder(QFile::decodeName(pattern))) {
                const bool written = ::ftruncate(fd, 0) == 0
                                     && ::pwrite(fd, pattern.constData(), size_t(pattern.size()), 0) == pattern.size();
                folder = QFile::decodeName(pattern);
                if (!written)
                    logError(QStringLiteral("Cannot record the runtime stand-in ") + folder);
            }
        }
    }
    ::close(fd);
    return folder;
}

} // namespace

QString CStorageLocation::dataLocation(const QString &name, bool create)
{
    const QString path = accountDataRoot() + QStringLiteral("/Orvane_Labs/") + name + QLatin1Char('/');
    if (create)
        createIfMissing(path);
    return path;
}

// The product's folders are computed once and re-created whenever they are
// asked for after being removed.
QString CStorageLocation::diskCacheLocation()
{
    static const QString path = productFolderPath(QStringLiteral("DiskCache"));
    return createIfMissing(path);
}

QString CStorageLocation::cachedTokenFilePath()
{
    static const QString path = productFolderPath(QStringLiteral("Facebook"));
    return createIfMissing(path);
}

QString CStorageLocation::packUserStoragePath()
{
    static const QString path = productFolderPath(QStringLiteral("PresetPack"));
    return createIfMissing(path);
}

QString CStorageLocation::favoritePresetPath()
{
    static const QString path = productFolderPath(QStringLiteral("Favorite"));
    return createIfMissing(path);
}

QString CStorageLocation::cafDataPath()
{
    static const QString path = productFolderPath(QStringLiteral("Modules"));
    return createIfMissing(path);
}

QString CStorageLocation::cafListFilePath()
{
    return cafDataPath() + QStringLiteral("CAFList1010.db");
}

QString CStorageLocation::loggerFilesPath()
{
    static const QString path = productFolderPath(QStringLiteral("Logs"));
    return createIfMissing(path);
}

QString CStorageLocation::crashFilesPath()
{
    static const QString path = productFolderPath(QStringLiteral("CrashReports"));
    return createIfMissing(path);
}

QString CStorageLocation::crashTempFilesPath()
{
    static const QString path = crashFilesPath() + QStringLiteral("temp/");
    return createIfMissing(path);
}

QString CStorageLocation::getSamplePicturesLocation()
{
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty() || pictures.first().isEmpty())
        return QString();
    QString path = pictures.first();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QStringLiteral("Orvane Lineavo 3 Samples/");
}

QString CStorageLocation::getPreferencesFilePath()
{
    static const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                + QStringLiteral("/Orvane Labs/lnvo3/Preferences.ini");
    return path;
}

QString CStorageLocation::miniatureBlurShapesPath()
{
    static const QString path =
        luaResourcePath(QStringLiteral("BlurShapes.lua"), QStringLiteral("Miniature blur shapes data path"));
    return path;
}

QString CStorageLocation::framePackPath()
{
    static const QString path = luaResourcePath(QStringLiteral("Frames.lua"), QStringLiteral("Frames data path"));
    return path;
}

QString CStorageLocation::texturesPackPath()
{
    static const QString path =
        luaResourcePath(QStringLiteral("Textures.lua"), QStringLiteral("Textures data path"));
    return path;
}

QString CStorageLocation::defectsPackPath()
{
    static const QString path = luaResourcePath(QStringLiteral("Defects.lua"), QStringLiteral("Defects data path"));
    return path;
}

QString CStorageLocation::cafDataPathOfLumoraLatestVersion()
{
    for (const QString &candidate :
         {auxCafDataPathOfNewLumora(11), auxCafDataPathOfNewLumora(10), auxCafDataPathOfOldLumora(9)}) {
        if (isReadableFolder(candidate))
            return candidate;
    }
    return QString();
}

QString CStorageLocation::cafDataPathOfLineavo2()
{
    return foreignModulesFolder(QStringLiteral("Orvane Lineavo %1").arg(2));
}

QString CStorageLocation::sessionSingleAppDirectory()
{
    return privateSocketFolder(preferredRuntimeRoot(), g_singleAppSubfolder);
}

bool CStorageLocation::isPrivateFolder(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 0777) == 0700;
}

QString CStorageLocation::privateSocketFolder(const QString &preferred, const QString &subFolder)
{
    if (!preferred.isEmpty() && isPrivateFolder(preferred) && leavesRoomForSocket(preferred + subFolder))
        return preferred + subFolder;
    // The name is known to anyone: whoever made it first may have made it a
    // link or a folder others can enter, and then it is passed over.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(preferred), QCryptographicHash::Sha1).toHex().left(8);
    const QString base = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/lnvo3-")
                         + QString::number(::geteuid()) + QLatin1Char('-') + QString::fromLatin1(hash);
    if (!leavesRoomForSocket(base + g_randomPart)) {
        logError(QStringLiteral("No room for a socket in the temporary folder ") + QDir::tempPath());
        return QString();
    }
    ::mkdir(QFile::encodeName(base).constData(), 0700);
    if (isPrivateFolder(base))
        return base;
    logError(QStringLiteral("Passed over ") + base + QStringLiteral(": not a private folder of this user"));
    return recordedStandIn(base, QString::fromLatin1(hash));
}

} // namespace ORVANE_NAMESPACE
