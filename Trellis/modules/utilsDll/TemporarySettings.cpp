#include "TemporarySettings.h"

#include "Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>

namespace ORVANE_NAMESPACE {

QString g_temporarySettingsFilePath;

namespace {

// Null when `parent` is no folder. QDir::tempPath() is empty when TMPDIR
// names a missing folder, and a template built from it would put the folder
// at "/".
std::unique_ptr<QTemporaryDir> makePrivateDir(const QString &parent)
{
    if (parent.isEmpty() || !QFileInfo(parent).isDir())
        return nullptr;
    auto dir = std::make_unique<QTemporaryDir>(parent + QDir::separator() + QUuid::createUuid().toString());
    if (!dir->isValid())
        return nullptr;
    dir->setAutoRemove(true);
    return dir;
}

} // namespace

CTemporarySettings::CTemporarySettings(const char *referencePath)
{
    m_tempDir = makePrivateDir(QDir::tempPath());
    ASSERT_X(m_tempDir, QStringLiteral("Temporary folder is not valid!"));
    if (!m_tempDir) {
        // Never fall back to a file path built from an empty folder ("/lnvo3.ini"):
        // take a private folder in the user's cache instead.
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (!cache.isEmpty() && QDir().mkpath(cache))
            m_tempDir = makePrivateDir(cache);
        if (!m_tempDir) {
            logError(QStringLiteral("No private folder for the temporary settings: they are not kept"));
            g_temporarySettingsFilePath.clear();
            return;
        }
    }

    const QString filePath = QDir::toNativeSeparators(m_tempDir->path() + QDir::separator()
                                                      + QStringLiteral("%1.ini").arg(QStringLiteral("lnvo3")));
    g_temporarySettingsFilePath = filePath;

    // A missing default file is fine: the overlay then starts empty.
    // Only from an absolute path: a bare program name (started through PATH) would make the
    // current folder, which anyone may have prepared, the source of the defaults.
    const QString reference = QString::fromLocal8Bit(referencePath ? referencePath : "");
    if (!QDir::isAbsolutePath(reference)) {
        logError(QStringLiteral("Temporary settings: no defaults from the relative path \"%1\"").arg(reference));
    } else {
        const QString defaults = QFileInfo(reference).absolutePath() + QStringLiteral("/DefaultTemporarySettins.ini");
        if (QFile::copy(defaults, filePath))
            QFile::setPermissions(filePath, QFile::ReadOwner | QFile::WriteOwner);
    }

    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

CTemporarySettings::~CTemporarySettings()
{
    // The settings object goes first: anything it still holds is written
    // before the folder is removed, never into a re-created folder.
    m_settings.reset();
    m_tempDir.reset();
}

QString CTemporarySettings::tempSettingsPath() const
{
    return m_sharedSettingsPath.isEmpty() ? g_temporarySettingsFilePath : m_sharedSettingsPath;
}

QString CTemporarySettings::folderPath() const
{
    return m_tempDir ? m_tempDir->path() : QString();
}

void CTemporarySettings::setSharedSettingsPath(const QString &path)
{
    m_sharedSettingsPath = path;
}

QVariant CTemporarySettings::value(const QString &key, const QVariant &defaultValue) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings ? m_settings->value(key, defaultValue) : defaultValue;
}

void CTemporarySettings::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    if (!m_settings)
        return;
    m_settings->setValue(key, value);
    m_settings->sync();
}

void CTemporarySettings::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (!m_settings)
        return;
    m_settings->remove(key);
    m_settings->sync();
}

bool CTemporarySettings::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings && m_settings->contains(key);
}

void CTemporarySettings::clear()
{
    QMutexLocker lock(&m_mutex);
    if (!m_settings)
        return;
    m_settings->clear();
    m_settings->sync();
}

void CTemporarySettings::sync()
{
    QMutexLocker lock(&m_mutex);
    if (m_settings)
        m_settings->sync();
}

int CTemporarySettings::beginReadArray(const QString &prefix)
{
    QMutexLocker lock(&m_mutex);
    return m_settings ? m_settings->beginReadArray(prefix) : 0;
}

void CTemporarySettings::beginWriteArray(const QString &prefix, int size)
{
    QMutexLocker lock(&m_mutex);
    if (m_settings)
        m_settings->beginWriteArray(prefix, size);
}

void CTemporarySettings::endArray()
{
    QMutexLocker lock(&m_mutex);
    // Ending a written array stores its size: keep the file current.
    if (!m_settings)
        return;
    m_settings->endArray();
    m_settings->sync();
}

void CTemporarySettings::setArrayIndex(int index)
{
    QMutexLocker lock(&m_mutex);
    if (m_settings)
        m_settings->setArrayIndex(index);
}

} // namespace ORVANE_NAMESPACE
