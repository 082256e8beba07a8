/*
 * Keeps small per-user preferences, the crash counters and the anonymous user id, and prepares the
 * private files and folders that hold them. Preferences go through a short-lived local CSettings,
 * whose destructor syncs a change to disk, so a setter has stored its value by the time it
 * returns. Yes/no switches share readYesNo and writeYesNo, which fix how an unset key reads. The
 * dependence runs both ways: building a CSettings on the store calls makePrivateFolder and
 * makePrivateFile here.
 */
#include "SharedUtils.h"

#include "Log.h"
#include "Settings.h"
#include "SharedConstants.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QSysInfo>
#include <QtCore/QUuid>

namespace ORVANE_NAMESPACE {

namespace {

// These texts are the keys in the stored settings; changing one makes values already saved read as
// unset.
const QString g_appFirstLaunchFlag = QStringLiteral("app_launched");
const QString g_applastLaunchMode = QStringLiteral("app_launchMode");
const QString g_crashCounter = QStringLiteral("crashCounter_");
const QString g_useActionSaveKey = QStringLiteral("UseActionSave");

const QString g_loggerLevelKey = QStringLiteral("loggerLevel");
const QString g_loggerEnabledKey = QStringLiteral("loggerEnabled");
const QString g_sendStatisticKey = QStringLiteral("OrvaneSendStat");
const QString g_sendCrashReportKey = QStringLiteral("OrvaneSentCrashReport");

// The id file holds a UUID text; anything longer is judged by its start.
constexpr qint64 g_userIdReadLimit = 42;

// An unset key takes the default "1" and reads as yes, unless unsetIsYes is false; the contains()
// test is then needed because value() alone cannot tell unset from stored.
bool readYesNo(const QString &key, bool persistentOnly, bool unsetIsYes = true)
{
    const CSettings settings(nullptr, persistentOnly);
    if (!unsetIsYes && !settings.contains(key))
        return false;
    return settingIsYes(settings.value(key, QStringLiteral("1")));
}

void writeYesNo(const QString &key, bool yes)
{
    CSettings settings;
    settings.setValue(key, yesNoSettingText(yes));
}

QString userIdFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Orvane Labs/OrvaneUserID");
}

// Returns an empty text when the file is missing or holds no valid UUID, which getUserID takes as
// a request for a new id. Parsing and printing again normalises the form, so an id stored in
// capitals or with braces comes back in lower case without them.
QString storedUserId(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.read(g_userIdReadLimit);
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QUuid uuid(QString::fromLatin1(bytes));
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithoutBraces);
}

} // namespace

// An invalid variant turns into an empty text and so counts as yes; " OFF " becomes "off" and
// counts as no.
bool settingIsYes(const QVariant &value)
{
    const QString text = value.toString().trimmed().toLower();
    return text != QLatin1String("0") && text != QLatin1String("false") && text != QLatin1String("no")
           && text != QLatin1String("off");
}

QString yesNoSettingText(bool yes)
{
    return yes ? QStringLiteral("1") : QStringLiteral("0");
}

// Only the presence of a value counts: a stored 0 would also mean launched.
bool isFirstLaunch()
{
    const CSettings settings;
    return settings.value(g_appFirstLaunchFlag).isNull();
}

void setNotFirstLaunch()
{
    CSettings settings;
    settings.setValue(g_appFirstLaunchFlag, 1);
}

QString getLastLaunchMode()
{
    const CSettings settings;
    return settings.value(g_applastLaunchMode).toString();
}

void setLastLaunchMode(const QString &mode)
{
    CSettings settings;
    settings.setValue(g_applastLaunchMode, mode);
}

// With "LR" as the last launch mode, crashCounter_LR goes from unset to 1, then to 2. The mode
// must therefore be stored before a crash is counted; without one the bare prefix is the key.
void incrementCrashCounter()
{
    const QString key = g_crashCounter + getLastLaunchMode();
    CSettings settings;
    settings.setValue(key, settings.value(key, 0).toInt() + 1);
}

int crashCounterForPlugin(const QString &name)
{
    const CSettings settings;
    return settings.value(g_crashCounter + name, 0).toInt();
}

void crashCounterReset(const QString &name)
{
    CSettings settings;
    settings.remove(g_crashCounter + name);
}

// Must not use CSettings, whose constructor calls this function: that would recurse without end.
bool makePrivateFolder(const QString &dir)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                         | QFile::WriteUser | QFile::ExeUser;
    QStringList missing;
    // Walks up to the nearest existing ancestor. If /a exists and dir is /a/b/c, missing becomes
    // /a/b, /a/b/c: parents first, since mkdir makes one level at a time. The break ends the walk
    // at a path that is its own parent.
    for (QString d = QDir::cleanPath(dir); !QFileInfo::exists(d); d = QFileInfo(d).path()) {
        missing.prepend(d);
        if (QFileInfo(d).path() == d)
            break;
    }
    for (const QString &d : qAsConst(missing)) {
        // A failed mkdir is fine if another process made the folder in the meantime.
        if (!QDir().mkdir(d) && !QFileInfo(d).isDir())
            return false;
        QFile::setPermissions(d, ownerOnly);
    }
    return QFileInfo(dir).isDir() && QFile::setPermissions(dir, ownerOnly);
}

bool makePrivateFile(const QString &file)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (!QFileInfo::exists(file)) {
        QFile created(file);
        // NewOnly keeps a file that appeared since the check from being truncated; the open fails
        // instead, and the existing file just gets its mode set.
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QFileInfo(file).isFile() && QFile::setPermissions(file, ownerOnly);
    }
    return QFile::setPermissions(file, ownerOnly);
}

QString getUserID()
{
    const QString path = userIdFilePath();
    QString id = storedUserId(path);
    if (!id.isEmpty())
        return id;

    // Reached on the first call or when the stored id is unreadable. If saving fails, the new id
    // is still returned, but the next call makes a different one.
    id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    makePrivateFolder(QFileInfo(path).absolutePath());
    makePrivateFile(path);
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(id.toLatin1()) == id.size() && file.commit();
    if (!written)
        logInfo(QStringLiteral("Error during writing user ID to file ") + path + QStringLiteral(" : ")
                + file.errorString());
    return id;
}

void startReportCourier()
{
    // An absolute path beside our own executable: never a program found
    // through the search path.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/ReportCourier");
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return;
    QProcess::execute(program, QStringList());
}

// The argument is ignored. With the executable in /opt/x/bin the result is /opt/x/lib/plugins;
// cleanPath resolves the ".." in the text alone, so the folder need not exist.
QString getQtPluginsDir(bool)
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/plugins"));
}

QString systemVersion()
{
    return QSysInfo::prettyProductName();
}

QString getLogLevel()
{
    const CSettings settings(nullptr, true);
    return settings.value(g_loggerLevelKey, QStringLiteral("D")).toString();
}

void setLogLevel(const QString &level)
{
    CSettings settings;
    settings.setValue(g_loggerLevelKey, level);
}

bool isLoggerEnabled()
{
    return readYesNo(g_loggerEnabledKey, true);
}

void setLoggerEnabled(bool enabled)
{
    writeYesNo(g_loggerEnabledKey, enabled);
}

bool useActionSave()
{
    return readYesNo(g_useActionSaveKey, true);
}

bool isStatisticSent()
{
    // No installer asks here before the first start: nothing is sent until
    // the user has answered.
    return readYesNo(g_sendStatisticKey, false, false);
}

// A stored "0" is an answer too, so this can be true while isStatisticSent is false.
bool isStatisticConsentRecorded()
{
    return CSettings(nullptr, true).contains(g_sendStatisticKey);
}

void setStatisticSent(bool send)
{
    writeYesNo(g_sendStatisticKey, send);
}

// Unlike the statistics switch, an unset key reads as yes here.
bool crashReportSendingAllowed()
{
    return readYesNo(g_sendCrashReportKey, false);
}

void allowCrashReportSending(bool allow)
{
    writeYesNo(g_sendCrashReportKey, allow);
}

} // namespace ORVANE_NAMESPACE
