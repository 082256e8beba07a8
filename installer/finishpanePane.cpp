#include "finishpanePane.h"

#include "SetupFolder.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kProductName = QStringLiteral("Orvane Lineavo 3");

// Made before QSettings writes: it keeps the mode of the file it replaces.
bool preparePrivateStore(const QString &path)
{
    if (!SetupFolder::makePrivatePath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

} // namespace

finishpanePane::finishpanePane(IInstallerHost &host)
    : m_host(host)
{
}

QString finishpanePane::title() const
{
    return m_host.localized(QStringLiteral("Finalization"));
}

bool finishpanePane::didEnterPane()
{
    const QString folder = m_host.setupFolder();
    if (!folder.isEmpty()) {
        if (!SetupFolder::remove(folder))
            m_host.systemLog(QStringLiteral("Setup folder not removed: %1").arg(folder));
        m_host.setSetupFolder(QString());
    }
    if (!m_host.installationSucceeded())
        return false;
    const auto fill = [this](const char *key) {
        return m_host.localized(QLatin1String(key)).replace(QStringLiteral("%@"), kProductName);
    };
    m_topLabel = fill("You have successfully installed %@");
    m_launchProgramText = fill("Launch %@ standalone application now");
    m_sendStatisticsText = fill("I agree to participate anonymously in the product\nimprovement program. "
                                "This can always be changed later in the preferences");
    return true;
}

void finishpanePane::didExitPane(bool forward)
{
    if (!forward)
        return;
    writeSendDataProperty(m_sendStatisticsCheckBox ? QStringLiteral("1") : QStringLiteral("0"));
    const QStringList arguments{m_launchProgramCheckBox ? QStringLiteral("--start-standalone")
                                                        : QStringLiteral("--terminate-app=true")};
    m_host.systemLog(QStringLiteral("new task is staring"));
    QString error;
    if (!m_host.launch(m_host.launcherPath(), arguments, &error))
        m_host.systemLog(QStringLiteral("Error launching application with bundle ID=%1: %2")
                             .arg(QStringLiteral("com.orvane.lnvo3.standalone"), error));
}

QString finishpanePane::languageNumber(const QString &localeName)
{
    // The primary subtag: "de_DE.UTF-8", "de-DE" and "de" are German.
    const QString primary = localeName.section(QRegularExpression(QStringLiteral("[-_.@]")), 0, 0);
    if (primary.compare(QLatin1String("de"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("1031");
    if (primary.compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("1041");
    if (primary.compare(QLatin1String("fr"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("1036");
    return QStringLiteral("1033");
}

QString finishpanePane::desktopLanguageNumber(IInstallerHost &host)
{
    const QStringList languages = host.preferredLanguages();
    return languageNumber(languages.isEmpty() ? QString() : languages.first());
}

bool finishpanePane::isLanguageNumber(const QVariant &stored)
{
    bool ok = false;
    stored.toString().toUInt(&ok);
    return ok;
}

void finishpanePane::writeSendDataProperty(const QString &value)
{
    if (!m_host.installationSucceeded())
        return;
    const QString path = m_host.settingsStorePath();
    if (!preparePrivateStore(path)) {
        m_host.systemLog(QStringLiteral("Error writing to data plist file in writeSendDataProperty:(NSString*)propVal"));
        return;
    }
    // Both keys in one atomic write; every other key of the store is kept.
    QSettings store(path, QSettings::IniFormat);
    if (store.status() != QSettings::NoError) {
        m_host.systemLog(QStringLiteral("Error creating mutable dictionary in writeSendDataProperty:(NSString*)propVal"));
        return;
    }
    store.setValue(QStringLiteral("OrvaneSendStat"), value);
    const QString languageKey = QStringLiteral("OrvaneAppLanguage");
    if (!m_keepStoredLanguage || !isLanguageNumber(store.value(languageKey)))
        store.setValue(languageKey, desktopLanguageNumber(m_host));
    store.sync();
    if (store.status() != QSettings::NoError)
        m_host.systemLog(QStringLiteral("Error writing to data plist file in writeSendDataProperty:(NSString*)propVal"));
}
