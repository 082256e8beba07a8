#include "Settings.h"

#include "Log.h"
#include "SharedUtils.h"
#include "TemporarySettings.h"
#include "storageLocation.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ORVANE_NAMESPACE {

namespace {

// The store is per user: a machine-wide file writable by every user would
// let one user change another's service hosts and consent.
QString persistentStorePath()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/Orvane Labs/lnvo3/Data.plist");
    // Made private before QSettings writes it: it keeps the mode of the file it replaces.
    makePrivateFolder(QFileInfo(path).absolutePath());
    makePrivateFile(path);
    return path;
}

// QSettings takes a file whose size and modification millisecond are unchanged
// for an unchanged file, both when it reads and before it writes. Two
// processes writing the store within one millisecond (the program and the
// saver handing over their link secrets) then each keep, and write back, a
// stale copy. So every sync holds a lock on a file beside the store, and a
// write leaves the store with a later modification millisecond than the copy
// it replaced. A holder that stops (a stopped or dumping process) holds the
// others up for a few seconds at most: then they sync as QSettings alone would.
constexpr qint64 kLockWaitMs = 3000;

class StoreSyncLock
{
public:
    explicit StoreSyncLock(const QString &store)
    {
        if (store.isEmpty())
            return;
        m_fd = ::open(QFile::encodeName(store + QStringLiteral(".sync")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > kLockWaitMs) {
                logError(QStringLiteral("Settings are written without their lock: ") + QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            ::usleep(1000);
        }
    }
    ~StoreSyncLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    StoreSyncLock(const StoreSyncLock &) = delete;
    StoreSyncLock &operator=(const StoreSyncLock &) = delete;

private:
    int m_fd = -1;
};

struct StoreStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified {};

    qint64 milliseconds() const { return qint64(modified.tv_sec) * 1000 + modified.tv_nsec / 1000000; }
    bool sameVersion(const StoreStamp &other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

StoreStamp stampOf(const QByteArray &path)
{
    StoreStamp stamp;
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.modified = info.st_mtim;
    }
    return stamp;
}

void syncInOrder(QSettings &settings)
{
    const QString store = settings.fileName();
    const StoreSyncLock lock(store);
    const QByteArray path = QFile::encodeName(store);
    const StoreStamp before = stampOf(path);
    settings.sync();
    const StoreStamp after = stampOf(path);
    if (!before.exists || !after.exists || after.sameVersion(before) || after.milliseconds() > before.milliseconds())
        return;
    const qint64 later = before.milliseconds() + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(later / 1000), long(later % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

} // namespace

QPointer<CTemporarySettings> CSettings::m_tempSettings;

CSettings::CSettings(QObject *parent, bool persistentOnly)
    : QObject(parent)
    , m_settings(persistentStorePath(), QSettings::NativeFormat)
    , m_persistentOnly(persistentOnly)
{
    connectSlots();
}

CSettings::CSettings(QSettings::Scope, QObject *parent)
    : CSettings(parent, false)
{
}

CSettings::CSettings(const QString &fileName, QSettings::Format format, QObject *parent)
    : QObject(parent)
    , m_settings(fileName, format)
{
    connectSlots();
}

CSettings::~CSettings()
{
    // What is still unwritten goes in order too, rather than by QSettings' own sync.
    if (m_unsynced)
        syncInOrder(m_settings);
}

bool CSettings::usingTemporarySettings() const
{
    return !m_persistentOnly && !m_tempSettings.isNull();
}

QString CSettings::localKey(const QString &key) const
{
    return m_group.isEmpty() ? key : QStringLiteral("%1/%2").arg(m_group, key);
}

QVariant CSettings::value(const QString &key, const QVariant &defaultValue) const
{
    if (usingTemporarySettings())
        return m_tempSettings->value(localKey(key), defaultValue);
    return m_settings.value(key, defaultValue);
}

void CSettings::setValue(const QString &key, const QVariant &value)
{
    if (usingTemporarySettings()) {
        m_tempSettings->setValue(localKey(key), value);
    } else {
        m_settings.setValue(key, value);
        m_unsynced = true;
    }
}

bool CSettings::contains(const QString &key) const
{
    if (usingTemporarySettings())
        return m_tempSettings->contains(localKey(key));
    return m_settings.contains(key);
}

void CSettings::remove(const QString &key)
{
    if (usingTemporarySettings()) {
        m_tempSettings->remove(localKey(key));
    } else {
        m_settings.remove(key);
        m_unsynced = true;
    }
}

void CSettings::beginGroup(const QString &prefix)
{
    // The overlay is shared by the whole process: its own group state must
    // not change under other objects.
    if (usingTemporarySettings())
        m_group = prefix;
    else
        m_settings.beginGroup(prefix);
}

void CSettings::endGroup()
{
    if (usingTemporarySettings())
        m_group.clear();
    else
        m_settings.endGroup();
}

QString CSettings::group() const
{
    return usingTemporarySettings() ? m_group : m_settings.group();
}

int CSettings::beginReadArray(const QString &prefix)
{
    if (usingTemporarySettings())
        return m_tempSettings->beginReadArray(prefix);
    return m_settings.beginReadArray(prefix);
}

void CSettings::beginWriteArray(const QString &prefix, int size)
{
    if (usingTemporarySettings())
        m_tempSettings->beginWriteArray(prefix, size);
    else
        m_settings.beginWriteArray(prefix, size);
}

void CSettings::endArray()
{
    if (usingTemporarySettings())
        m_tempSettings->endArray();
    else
        m_settings.endArray();
}

void CSettings::setArrayIndex(int index)
{
    if (usingTemporarySettings())
        m_tempSettings->setArrayIndex(index);
    else
        m_settings.setArrayIndex(index);
}

void CSettings::sync()
{
    if (usingTemporarySettings()) {
        m_tempSettings->sync();
    } else {
        syncInOrder(m_settings);
        m_unsynced = false;
    }
}

void CSettings::connectSlots()
{
    if (CTemporarySettings *overlay = m_tempSettings.data())
        connect(overlay, &QObject::destroyed, this, &CSettings::logWhenTempSettingsDeleted,
                Qt::DirectConnection);
}

void CSettings::logWhenTempSettingsDeleted()
{
    // The overlay is already gone here: only its recorded path is used.
    logInfo(QStringLiteral("Temporary settings file is to be destoyed: ") + g_temporarySettingsFilePath);
    logInfo(QStringLiteral("Persistent settings will be used"));
}

CTemporarySettings *CSettings::temporarySettings()
{
    return m_tempSettings.data();
}

void CSettings::setTemporarySettings(CTemporarySettings *settings)
{
    m_tempSettings = settings;
    if (settings)
        logInfo(QStringLiteral("Info: settings are now stored in file: ") + settings->tempSettingsPath());
    else
        logInfo(QStringLiteral("Info: settings are now stored in system"));
}

QVariant CSettings::valueOnDisk(const QString &key)
{
    const QString store = persistentStorePath();
    QByteArray bytes;
    {
        const StoreSyncLock lock(store);
        QFile file(store);
        if (!file.open(QIODevice::ReadOnly))
            return QVariant();
        bytes = file.readAll();
    }
    // A private copy of a name never used before: QSettings reads it afresh.
    QTemporaryFile copy(QFileInfo(store).absolutePath() + QStringLiteral("/.read-XXXXXX"));
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return QVariant();
    const QSettings settings(copy.fileName(), QSettings::IniFormat);
    return settings.value(key);
}

QString CSettings::getStringFromPreferencesFile(const QString &key, const QString &defaultValue)
{
    const QSettings preferences(CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat);
    const QString text = preferences.value(key, defaultValue).toString();
    return text.isEmpty() ? defaultValue : text;
}

} // namespace ORVANE_NAMESPACE
