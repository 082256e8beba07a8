/*
 * Cleans up after the installation, then stores the user's choices and starts the launcher.
 * Entering the pane removes the setup folder and fills in the texts; going forward writes consent
 * and language to the settings store and then launches. Writing depends on the host reporting a
 * successful installation, so that has to be set before. The store is first made private to the
 * user, then changed through QSettings. Failures are logged and do not stop the user from
 * finishing.
 */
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

// Takes the place of "%@" in the localized texts.
const QString kProductName = QStringLiteral("Orvane Lineavo 3");
// The languages the pages have catalogues in (resources/translations).
const QStringList kPageLanguages{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"),
                                 QStringLiteral("ja")};

// The primary subtag, in lower case: "de_DE.UTF-8", "de-DE" and "DE" are "de".
QString primaryLanguage(const QString &localeName)
{
    return localeName.section(QRegularExpression(QStringLiteral("[-_.@]")), 0, 0).toLower();
}

// Made before QSettings writes: it keeps the mode of the file it replaces.
bool preparePrivateStore(const QString &path)
{
    if (!SetupFolder::makePrivatePath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    // There is no O_TRUNC, so the settings in an existing store survive. O_NOFOLLOW makes the open
    // fail if the path itself is a link.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st;
    // The mode given to open counts only for a new file; fchmod also narrows an existing one, for
    // example from 0644 to 0600.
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

// The folder is removed before success is checked, so a failed installation is cleaned up too. The
// host's path is cleared even when the removal is refused; that is only logged.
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
    // The text is looked up with "%@" still in it, as that is the key, and the name is put in
    // afterwards.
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
    // Written and synced before the launch, so the started program can already find the answer in
    // the store.
    writeSendDataProperty(m_sendStatisticsCheckBox ? QStringLiteral("1") : QStringLiteral("0"));
    // The launcher is started in both cases; the tick only decides which argument it gets.
    const QStringList arguments{m_launchProgramCheckBox ? QStringLiteral("--start-standalone")
                                                        : QStringLiteral("--terminate-app=true")};
    m_host.systemLog(QStringLiteral("new task is staring"));
    QString error;
    if (!m_host.launch(m_host.launcherPath(), arguments, &error))
        m_host.systemLog(QStringLiteral("Error launching application with bundle ID=%1: %2")
                             .arg(QStringLiteral("com.orvane.lnvo3.standalone"), error));
}

// Whatever is not German, Japanese or French gets the English number: "fr_CA" gives "1036", but
// "pt" and an empty name give "1033".
QString finishpanePane::languageNumber(const QString &localeName)
{
    const QString primary = primaryLanguage(localeName);
    if (primary == QLatin1String("de"))
        return QStringLiteral("1031");
    if (primary == QLatin1String("ja"))
        return QStringLiteral("1041");
    if (primary == QLatin1String("fr"))
        return QStringLiteral("1036");
    return QStringLiteral("1033");
}

QString finishpanePane::desktopLanguageNumber(IInstallerHost &host)
{
    // The pages are in the first preferred language there is a catalogue
    // for, as the catalogues are looked up; in their own English when there
    // is none. The number is of that language, not of the first one asked for.
    for (const QString &language : host.preferredLanguages()) {
        // With "pt_BR" then "fr_FR", Portuguese is passed over and the result is "1036". With "en"
        // then "de", English matches first and gives "1033".
        if (kPageLanguages.contains(primaryLanguage(language)))
            return languageNumber(language);
    }
    return QStringLiteral("1033");
}

// A missing key arrives as an invalid QVariant, whose text is empty and does not convert, so it
// counts as no language.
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
    // A store that cannot be read or parsed is left as it is.
    if (store.status() != QSettings::NoError) {
        m_host.systemLog(QStringLiteral("Error creating mutable dictionary in writeSendDataProperty:(NSString*)propVal"));
        return;
    }
    store.setValue(QStringLiteral("OrvaneSendStat"), value);
    const QString languageKey = QStringLiteral("OrvaneAppLanguage");
    // The stored language stays only if keeping was asked for and the value is a number; "German"
    // would be replaced.
    if (!m_keepStoredLanguage || !isLanguageNumber(store.value(languageKey)))
        store.setValue(languageKey, desktopLanguageNumber(m_host));
    // Writes now instead of in the destructor, so that a failure shows in status() and can be
    // logged.
    store.sync();
    if (store.status() != QSettings::NoError)
        m_host.systemLog(QStringLiteral("Error writing to data plist file in writeSendDataProperty:(NSString*)propVal"));
}
