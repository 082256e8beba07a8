// The daily query for a newer module list, its download and its checked
// swap over the current list.
#include "CAFModulesManager.h"
#include "CAFModulesManagerPrivate.h"

#include "Log.h"
#include "ServiceHost.h"
#include "Settings.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegExp>
#include <QtCore/QUrl>
#include <QtCore/QVersionNumber>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The maker's update service; the namespace keeps the built-in host whatever
// host the preferences name.
const char kDefaultServiceHost[] = "updates.orvanelabs.com";
const char kDefaultDownloadHost[] = "updates.orvanelabs.com";
const char kServicePath[] = "/CheckForUpdates/WSCheckForUpdates.asmx";
// %1 takes the module id, so id "X" gives "/Modules/X.caf".
const char kModulePathPattern[] = "/Modules/%1.caf";

QString serviceNamespace()
{
    return QStringLiteral("http://") + QLatin1String(kDefaultServiceHost) + QStringLiteral("/CheckForUpdates");
}

CServiceHost queryHost()
{
    return CServiceHost::fromPreferences(QLatin1String(CAFModulesManager::kModuleHostKey),
                                         QLatin1String(kDefaultServiceHost), true);
}

CServiceHost downloadHost()
{
    return CServiceHost::fromPreferences(QLatin1String(CAFModulesManager::kDownloadHostKey),
                                         QLatin1String(kDefaultDownloadHost), true);
}

bool isValidListVersion(const QString &version)
{
    return QRegExp(QStringLiteral("^\\d{1,}\\.\\d{1,}\\.\\d{1,}\\.\\d{1,}$")).exactMatch(version);
}

// The URL names the configured host, and its scheme is https, or http where
// the host was configured with "http://".
bool isOnHost(const QUrl &url, const CServiceHost &host)
{
    // An address with a user name or password part is refused whatever its host.
    if (!host.isValid() || !url.isValid() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if (!secure && !(scheme == QLatin1String("http") && !host.secure))
        return false;
    const int defaultPort = secure ? 443 : 80;
    return url.host().compare(host.host, Qt::CaseInsensitive) == 0
           && url.port(defaultPort) == (host.port > 0 ? host.port : defaultPort);
}

} // namespace

// Returns an empty URL for a refused id or an unusable host, so callers must check the result
// before using it. The id is checked before it becomes part of the path.
QUrl CAFModulesManager::moduleDownloadUrl(const QString &cid)
{
    if (!Orvane::CAFList::IsValidModuleId(cid.toStdString()))
        return QUrl();
    const CServiceHost host = downloadHost();
    if (!host.isValid())
        return QUrl();
    QUrl url = host.baseUrl();
    url.setPath(QString::fromLatin1(kModulePathPattern).arg(cid));
    return url;
}

bool CAFModulesManager::isAcceptedListUrl(const QUrl &url) const
{
    return isOnHost(url, queryHost()) || isOnHost(url, downloadHost());
}

void CAFModulesManager::checkForNewCafList()
{
    ORVANE_NAMESPACE::CSettings settings;
    // A missing or unreadable time gives an invalid date, and adding a day keeps it invalid. The
    // validity test below then lets the query run, as on a first start.
    const QDateTime last = QDateTime::fromString(settings.value(QLatin1String(kLastCheckKey)).toString(), Qt::ISODate);
    const QDateTime next = last.addDays(1);
    const QDateTime now = QDateTime::currentDateTime();
    if (next.isValid() && now < next)
        return;
    // The time is stored before the query is sent, so a query that fails, or an unusable host,
    // also waits a day for the next try.
    settings.setValue(QLatin1String(kLastCheckKey), now.toString(Qt::ISODate));
    settings.sync();

    const CServiceHost host = queryHost();
    if (!host.isValid())
        return;
    CSoapMessage request;
    request.setMethod(QStringLiteral("FindUpdate"), serviceNamespace());
    request.addMethodArgument(QStringLiteral("product"), QStringLiteral("CAFList1010"));
    request.addMethodArgument(QStringLiteral("platform"), QStringLiteral("Mac"));
    request.addMethodArgument(QStringLiteral("version"), cafListVersion());
    CSoapTransport &transport = m_pimpl->m_soapTransport;
    transport.setHost(host.host, host.secure, host.port);
    transport.setAction(serviceNamespace() + QStringLiteral("/FindUpdate"));
    // The answer is read from this same transport in onCheckNewCafDbVersionFinished.
    transport.submitRequest(request, QLatin1String(kServicePath));
}

void CAFModulesManager::onCheckNewCafDbVersionFinished()
{
    if (!m_pimpl)
        return;
    const CSoapMessage &response = m_pimpl->m_soapTransport.getResponse();
    if (response.isFault() || response.argument(QStringLiteral("FindUpdateResult")) != QLatin1String("NoError"))
        return;
    const QString newVersion = response.argument(QStringLiteral("newVersion"));
    const QString current = cafListVersion();
    if (newVersion.isEmpty()
        || QVersionNumber::compare(QVersionNumber::fromString(newVersion), QVersionNumber::fromString(current)) <= 0) {
        emit detectedNewCafListVersion(current, newVersion);
        return;
    }
    const QString address = response.argument(QStringLiteral("downloadURL"));
    if (address.isEmpty())
        return;
    const QUrl url(address, QUrl::TolerantMode);
    // The check is made on the parsed URL, the same object that is handed to the downloader, so
    // both see the same host and port.
    if (!isAcceptedListUrl(url)) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Ignored a module-list address off the service host: %1")
                                           .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        return;
    }
    // The id is kept so that onDownloadManagerFinished can tell the list download from others.
    m_pimpl->m_cafListDownloadId = m_pimpl->m_downloadManager->download(url, downloadedCafListFilePath());
}

void CAFModulesManager::onDownloadManagerFinished(const QString &downloadId)
{
    if (!m_pimpl || downloadId.isEmpty() || downloadId != m_pimpl->m_cafListDownloadId)
        return;
    // Cleared first, so a second signal for the same download does nothing.
    m_pimpl->m_cafListDownloadId.clear();
    // With no image in use the list is swapped at once. It must be closed before the swap, and
    // init() runs whether or not the swap worked, so a refused download still leaves the former
    // list open.
    if (!m_pimpl->m_currentImage.toStrongRef()) {
        unloadCafList();
        replaceCafListDb();
        init();
        return;
    }
    // An open image keeps the list it was matched against. Only the request is stored, and
    // applyPendingCafListReplacement acts on it later.
    ORVANE_NAMESPACE::CSettings settings;
    settings.setValue(QLatin1String(kReplaceRequestKey), QStringLiteral("true"));
}

// Each check that fails returns before the rename, so the current list file stays in place and a
// stored replacement request stays set.
bool CAFModulesManager::replaceCafListDb()
{
    const QString downloaded = downloadedCafListFilePath();
    if (!QFileInfo(downloaded).isFile()) {
        ASSERT_X(false, QStringLiteral("New caf list should be exists!!!"));
        return false;
    }
    if (!QFile::setPermissions(downloaded, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        ASSERT_X(false, QStringLiteral("Downloaded caf db should be writable!!!"));
        return false;
    }
    {
        // Named "probe" so that the process-wide list stays what it is.
        Orvane::CAFList probe("probe");
        const bool opened = probe.LoadDB(QFile::encodeName(downloaded).constData());
        const QString version = QString::fromStdString(probe.GetVersion());
        // The probe closes the downloaded file before it is judged and renamed.
        probe.UnloadDB();
        if (!opened || !isValidListVersion(version)) {
            ASSERT_X(false, QStringLiteral("downloaded corrupted caf list!!!"));
            return false;
        }
    }
    const QString list = cafListFilePath();
    if (QFileInfo::exists(list)
        && !QFile::setPermissions(list, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                | QFileDevice::WriteUser)) {
        ASSERT_X(false, QStringLiteral("Old bd file should be removable!!!"));
        return false;
    }
    // One rename over the old list: it is never removed first.
    if (std::rename(QFile::encodeName(downloaded).constData(), QFile::encodeName(list).constData()) != 0) {
        ORVANE_NAMESPACE::logError(
                QStringLiteral("The module list could not be replaced: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    // The request is removed only after the rename has worked; otherwise a later init would look
    // for a download that has already been moved.
    ORVANE_NAMESPACE::CSettings settings;
    settings.remove(QLatin1String(kReplaceRequestKey));
    return true;
}

void CAFModulesManager::applyPendingCafListReplacement()
{
    if (!m_pimpl)
        return;
    // The image state is reset even when no replacement is waiting, so a caller that goes on with
    // the same image must set it again, as reopenImageState does.
    resetImageState();
    // init carries out the pending replacement before it opens the list.
    if (ORVANE_NAMESPACE::CSettings().value(QLatin1String(kReplaceRequestKey)).toString() == QLatin1String("true")) {
        // The list must be closed first, because replaceCafListDb expects it unloaded when init
        // gets to it.
        unloadCafList();
        init();
    }
}
