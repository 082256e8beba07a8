#include "storageLocation.h"

#include "Log.h"
#include "SharedUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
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
// What mkdtemp replaces in a fresh stand-in's name.
const QString g_randomPart = QStringLiteral("-XXXXXX");
// The longest a start waits for another one to finish with the stand-in
// record: a start stopped while it holds it keeps no other from running.
constexpr int kRecordLockWaitMs = 2000;

// Whether the socket `name` in `folder` has a path that a Unix socket's
// address holds (sun_path, with its terminating zero).
bool socketFits(const QString &folder, const QString &name)
{
    return size_t(QFile::encodeName(folder).size()) + 1 + size_t(QFile::encodeName(name).size())
           < sizeof(sockaddr_un::sun_path);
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

// The record of the stand-in made for a base name, opened and locked; closing
// it lets go. -1 when there is no private cache for it, or when another start
// holds it past the deadline.
int lockedStandInRecord(const QString &hash)
{
    const QString cache = cacheRuntimeFolder();
    if (!CStorageLocation::isPrivateFolder(cache))
        return -1;
    const QByteArray recordPath = QFile::encodeName(cache + QStringLiteral("/standin-") + hash);
    const int fd = ::open(recordPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    QElapsedTimer waited;
    waited.start();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > kRecordLockWaitMs) {
            logError(QStringLiteral("The runtime stand-in record is held by another start: ")
                     + QFile::decodeName(recordPath));
            ::close(fd);
            return -1;
        }
        ::usleep(1000);
    }
    return fd;
}

// The socket folder in the temporary folder for `base`. The record in the
// user's cache comes first: a stand-in recorded there, while it is a
// private folder of ours, is where an instance that met a planted `base`
// listens, also once that name is free again. Else `base` itself, made
// here, when it is a private folder of ours; else a fresh stand-in with a
// random part, recorded. The record is locked throughout, so that starts
// at once agree on one. Empty when there is none.
QString standInFolder(const QString &base, const QString &hash, const QString &socketName)
{
    const int fd = lockedStandInRecord(hash);
    QString folder;
    if (fd >= 0) {
        QByteArray recorded(int(sizeof(sockaddr_un::sun_path)), '\0');
        const ssize_t size = ::pread(fd, recorded.data(), size_t(recorded.size()), 0);
        recorded.truncate(int(qMax<ssize_t>(0, size)));
        const QString previous = QFile::decodeName(recorded);
        if (previous.size() == base.size() + g_randomPart.size() && previous.startsWith(base + QLatin1Char('-'))
            && CStorageLocation::isPrivateFolder(previous) && socketFits(previous, socketName))
            folder = previous;
    }
    if (folder.isEmpty()) {
        ::mkdir(QFile::encodeName(base).constData(), 0700);
        if (CStorageLocation::isPrivateFolder(base)) {
            folder = base;
        } else {
            logError(QStringLiteral("Passed over ") + base + QStringLiteral(": not a private folder of this user"));
            QByteArray pattern = QFile::encodeName(base + g_randomPart);
            if (fd >= 0 && socketFits(base + g_randomPart, socketName) && ::mkdtemp(pattern.data())
                && CStorageLocation::isPrivateFolder(QFile::decodeName(pattern))) {
                const bool written = ::ftruncate(fd, 0) == 0
                                     && ::pwrite(fd, pattern.constData(), size_t(pattern.size()), 0) == pattern.size();
                folder = QFile::decodeName(pattern);
                if (!written)
                    logError(QStringLiteral("Cannot record the runtime stand-in ") + folder);
            }
        }
    }
    if (fd >= 0)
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

QString CStorageLocation::sessionSingleAppDirectory(const QString &socketName)
{
    return privateSocketFolder(preferredRuntimeRoot(), g_singleAppSubfolder, socketName);
}

bool CStorageLocation::isPrivateFolder(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 0777) == 0700;
}

QString CStorageLocation::privateSocketFolder(const QString &preferred, const QString &subFolder,
                                              const QString &socketName)
{
    if (!preferred.isEmpty() && isPrivateFolder(preferred) && socketFits(preferred + subFolder, socketName))
        return preferred + subFolder;
    // The name is known to anyone: whoever made it first may have made it a
    // link or a folder others can enter, and then it is passed over.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(preferred), QCryptographicHash::Sha1).toHex().left(8);
    const QString base = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/lnvo3-")
                         + QString::number(::geteuid()) + QLatin1Char('-') + QString::fromLatin1(hash);
    if (!socketFits(base, socketName)) {
        logError(QStringLiteral("No room for a socket in the temporary folder ") + QDir::tempPath());
        return QString();
    }
    return standInFolder(base, QString::fromLatin1(hash), socketName);
}

} // namespace ORVANE_NAMESPACE
