/*
 * Asks a SOAP service whether a newer version exists and tells the user the answer. checkForUpdate
 * decides whether a check is due and submits the request; when the transport reports back,
 * responseSuccess turns the reply into an SCheckForUpdateData and emits
 * checkForUpdateRequestCompleted. The manager listens to that signal itself, to store the time of
 * the check and show a result. m_showResult links these steps: a forced check sets it at the
 * start, and a found update sets it later, so a silent check stays silent unless there is
 * something to offer.
 */
#include "CheckForUpdateManager.h"

#include "CheckForUpdateDialog.h"
#include "LanguageManager.h"
#include "Log.h"
#include "MessageBox.h"
#include "ServiceHost.h"
#include "Settings.h"
#include "SharedConstants.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtNetwork/QNetworkReply>

const QString g_checkForUpdateGroup = QStringLiteral("CheckForUpdate");
const QString g_isAutoCheckKey = QStringLiteral("isAutoCheck");
const QString g_lastCheckDateKey = QStringLiteral("lastCheckDate");
// These keys carry the group name in their text because they are read without beginGroup; the two
// above are used inside the group and hold only the last part.
const QString g_checkForUpdateHostKey = QStringLiteral("CheckForUpdate/HostName");
const QString g_checkForUpdateUseHttpsKey = QStringLiteral("CheckForUpdate/UseHTTPS");
const QString g_checkForUpdateDebugResponseKey = QStringLiteral("CheckForUpdate/DebugServerResponse");
const QString g_checkForUpdateIgnoreSslKey = QStringLiteral("CheckForUpdate/IgnoreSSLErrors");

namespace {

const char kDefaultServiceHost[] = "updates.orvanelabs.com";
const char kServicePath[] = "/CheckForUpdates/WSCheckForUpdates.asmx";
// Used for both the request and its SOAP action. responseSuccess looks for this name with "Result"
// added, so the two have to change together.
const char kMethod[] = "FindUpdateWithNotes";
const char kProduct[] = "Orvane Lineavo 3";
const char kPlatform[] = "Mac";
const char kVersion[] = "3.1.251.0";
const int kMessageBoxHeight = 165;

// Maps the interface language to the code sent to the service: an empty code becomes "en", "ja" in
// any letter case becomes "jp", and others pass unchanged, so "de" stays "de".
QString localeArgument()
{
    const QString code = ORVANE_NAMESPACE::CLanguageManager::instance()->currentLanguageAbbrv();
    if (code.isEmpty())
        return QStringLiteral("en");
    if (code.compare(QLatin1String("ja"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("jp");
    return code;
}

} // namespace

// Takes a QNetworkReply error code as an int. A failed handshake without a rejected certificate is
// changed to UnknownNetworkError, which has no case of its own and so gets the general text; with
// a rejected certificate it reaches its own case. Zero would also get the general text, so callers
// must test for it first.
QString CCheckForUpdateManager::transportFailureText(int networkError, bool certificateRejected)
{
    // A handshake fails for other reasons too, such as a service that does
    // not speak TLS on that port: only a refused certificate is named so.
    if (networkError == QNetworkReply::SslHandshakeFailedError && !certificateRejected)
        networkError = QNetworkReply::UnknownNetworkError;
    switch (networkError) {
    case QNetworkReply::ConnectionRefusedError:
        return tr("The update service refused the connection.");
    case QNetworkReply::HostNotFoundError:
        return tr("The update service's host was not found.");
    case QNetworkReply::TimeoutError:
        return tr("The update service did not answer in time.");
    case QNetworkReply::SslHandshakeFailedError:
        return tr("The update service's certificate was not accepted.");
    default:
        return tr("The update service cannot be reached.");
    }
}

CCheckForUpdateManager::CCheckForUpdateManager(QWidget *parentWidget)
    : QObject(parentWidget), m_parentWidget(parentWidget)
{
    qRegisterMetaType<SCheckForUpdateData>("SCheckForUpdateData");
    using ORVANE_NAMESPACE::CSettings;
    // Read once, here, so a changed setting takes effect only with a new manager. Only the exact
    // text "Debug" turns logging of responses on.
    m_debugServerResponse =
        CSettings::getStringFromPreferencesFile(g_checkForUpdateDebugResponseKey, QStringLiteral("0"))
        == QLatin1String("Debug");
    m_ignoreSslErrors =
        CSettings::getStringFromPreferencesFile(g_checkForUpdateIgnoreSslKey, QStringLiteral("0"))
        == QLatin1String("1");
    // Certificate checks stay on whatever the setting says: a request with
    // certificate errors fails and its errors are logged.
    if (m_ignoreSslErrors)
        ORVANE_NAMESPACE::logLine('W', QStringLiteral("%1 is set, but certificate errors are not ignored")
                                           .arg(g_checkForUpdateIgnoreSslKey));

    connect(&m_soapTransport, &CSoapTransport::responseReady, this, &CCheckForUpdateManager::responseSuccess);
    // Connected before outside objects can connect, so this slot runs first. It may run a modal
    // dialog, in which case listeners connected directly later hear of the result only after that
    // dialog closes.
    connect(this, &CCheckForUpdateManager::checkForUpdateRequestCompleted, this,
            &CCheckForUpdateManager::onCheckForUpdateRequestCompleted);
}

CCheckForUpdateManager::~CCheckForUpdateManager() = default;

QString CCheckForUpdateManager::defaultServiceHost()
{
    return QLatin1String(kDefaultServiceHost);
}

// This is an identifier and not the address contacted: it is built from the default host and
// "http" even when the settings name another host or the request uses HTTPS.
QString CCheckForUpdateManager::serviceNamespace()
{
    return QStringLiteral("http://") + QLatin1String(kDefaultServiceHost) + QStringLiteral("/CheckForUpdates");
}

void CCheckForUpdateManager::onCheckForUpdate()
{
    checkForUpdate(false);
}

void CCheckForUpdateManager::onForceCheckForUpdate()
{
    checkForUpdate(true);
}

// Affects only later silent checks: a forced check ignores the setting, and a request already sent
// carries on.
void CCheckForUpdateManager::setAutoCheck(bool bAutoCheck)
{
    ORVANE_NAMESPACE::CSettings settings;
    settings.beginGroup(g_checkForUpdateGroup);
    settings.setValue(g_isAutoCheckKey, bAutoCheck);
    settings.endGroup();
}

void CCheckForUpdateManager::onCancelCheckForUpdate()
{
    m_soapTransport.abort();
}

void CCheckForUpdateManager::checkForUpdate(bool force)
{
    m_showResult = force;

    ORVANE_NAMESPACE::CSettings settings;
    settings.beginGroup(g_checkForUpdateGroup);
    const bool autoCheck = settings.value(g_isAutoCheckKey, true).toBool();
    QDateTime lastCheck = settings.value(g_lastCheckDateKey).toDateTime();
    // Without a stored date, or when forced, the last check is placed a day back so that the test
    // below passes: at 10:00 on Monday it becomes 10:00 on Sunday, and a day later is not after
    // now. With a stored date of 10:00 on Monday, a silent check at 18:00 that day returns early.
    if (lastCheck.isNull() || force) {
        lastCheck = QDateTime::currentDateTime().addDays(-1);
        settings.setValue(g_lastCheckDateKey, lastCheck);
    }
    settings.endGroup();

    if (!force && !autoCheck)
        return;
    if (QDateTime::currentDateTime() < lastCheck.addDays(1))
        return;

    // Only the exact value "0" selects plain HTTP; a missing setting or any other text keeps
    // HTTPS.
    const bool https = ORVANE_NAMESPACE::CSettings::getStringFromPreferencesFile(
                           g_checkForUpdateUseHttpsKey, QStringLiteral("1"))
        != QLatin1String("0");
    const CServiceHost host =
        CServiceHost::fromPreferences(g_checkForUpdateHostKey, QLatin1String(kDefaultServiceHost), https);
    if (!host.isValid()) {
        // Told as a failed request, after the caller has seen the check start.
        SCheckForUpdateData data;
        data.errorString = tr("The update service's host setting cannot be read.");
        // The lambda holds its own copy of data, as the local is gone by the time it runs. Passing
        // this as the context drops the call if the manager is destroyed first.
        QTimer::singleShot(0, this, [this, data]() { emit checkForUpdateRequestCompleted(data); });
        return;
    }
    // Host and action have to be set before submitRequest, which sends the message to them.
    m_soapTransport.setHost(host.host, host.secure, host.port);
    m_soapTransport.setAction(serviceNamespace() + QLatin1Char('/') + QLatin1String(kMethod));

    CSoapMessage request;
    request.setMethod(QLatin1String(kMethod), serviceNamespace());
    request.addMethodArgument(QStringLiteral("locale"), localeArgument());
    request.addMethodArgument(QStringLiteral("product"), QLatin1String(kProduct));
    request.addMethodArgument(QStringLiteral("platform"), QLatin1String(kPlatform));
    request.addMethodArgument(QStringLiteral("version"), QLatin1String(kVersion));
    ORVANE_NAMESPACE::logInfo(QStringLiteral("Check for update request sent to ") + host.baseUrl().toString());
    m_soapTransport.submitRequest(request, QLatin1String(kServicePath));
}

// Despite its name this also handles failed requests. What the listeners need is copied into data
// before the signal is emitted, since a listener may run a modal dialog with its own event loop;
// the response is not used after that.
void CCheckForUpdateManager::responseSuccess()
{
    const CSoapMessage &response = m_soapTransport.getResponse();
    if (m_debugServerResponse)
        ORVANE_NAMESPACE::logInfo(QStringLiteral("Check for update response: ") + response.toXmlString());

    SCheckForUpdateData data;
    // A fault covers two cases: a non-zero transportError means the transfer failed, while zero
    // means the fault's own text is what the user is shown.
    if (response.isFault()) {
        // A failed transfer is told in the user's words; the network
        // library's own text, in its language, goes to the log.
        data.errorString = response.transportError() != 0 ? transportFailureText(response.transportError(),
                                                                                 response.certificateRejected())
                                                          : response.faultString();
        ORVANE_NAMESPACE::logError(QStringLiteral("Check for update error: ") + response.faultString());
        emit checkForUpdateRequestCompleted(data);
        return;
    }

    const QString withNotesKey = QStringLiteral("FindUpdateWithNotesResult");
    if (response.hasArgument(withNotesKey)) {
        data.withNotes = true;
        data.resultCode = response.argument(withNotesKey);
    } else {
        data.resultCode = response.argument(QStringLiteral("FindUpdateResult"));
        ASSERT_X(response.hasArgument(QStringLiteral("FindUpdateResult")),
                 QStringLiteral("The update service answered without a result"));
    }

    if (data.resultCode == QLatin1String("NoError")) {
        // Makes a silent check speak up, as there is now an update to offer.
        m_showResult = true;
        data.newVersion = response.argument(QStringLiteral("newVersion"));
        data.downloadURL = response.argument(QStringLiteral("downloadURL"));
        // The notes arrive as Base64 of UTF-8 text, so "SGk=" becomes "Hi". Base64 uses only ASCII
        // characters, so toLatin1 loses nothing.
        data.releaseNotes = QString::fromUtf8(
            QByteArray::fromBase64(response.argument(QStringLiteral("releaseNotesB64")).toLatin1()));
    } else if (data.resultCode != QLatin1String("NoUpdateFound") && !data.resultCode.isEmpty()) {
        ASSERT_X(false, QStringLiteral("Unknown update service result: ") + data.resultCode);
    }
    emit checkForUpdateRequestCompleted(data);
}

void CCheckForUpdateManager::onCheckForUpdateRequestCompleted(SCheckForUpdateData data)
{
    ORVANE_NAMESPACE::CSettings settings;
    settings.beginGroup(g_checkForUpdateGroup);
    // Stored for failed checks as well, so a failure at 10:00 on Monday also holds silent checks
    // back until 10:00 on Tuesday.
    settings.setValue(g_lastCheckDateKey, QDateTime::currentDateTime());
    settings.endGroup();

    if (!m_showResult)
        return;
    // Emitted before a box or dialog opens, so that listeners do not have to wait for the user to
    // close it.
    emit checkForUpdateStopAnimation();

    if (!data.updateAvailable()) {
        if (data.errorString.isEmpty())
            CMessageBox::information(m_parentWidget,
                                     tr("You are using the latest version of %1.").arg(ORVANE_NAMESPACE::g_appTitle),
                                     kMessageBoxHeight);
        else
            CMessageBox::critical(m_parentWidget, tr("Check for update error: %1").arg(data.errorString),
                                  kMessageBoxHeight);
        return;
    }

    // Declining simply returns; the date stored above puts the next silent check, and so the next
    // offer, a day away.
    CCheckForUpdateDialog dialog(m_parentWidget, data.releaseNotes);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The address comes from the server: only a web page is opened.
    const QUrl url(data.downloadURL, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Scheme and host must both be present. Tolerant parsing corrects small errors such as spaces
    // but adds no scheme, so an address like "host/file.dmg" is logged instead of opened.
    if (url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
        QDesktopServices::openUrl(url);
    else
        ORVANE_NAMESPACE::logError(QStringLiteral("Update download address not opened: ") + data.downloadURL);
}
