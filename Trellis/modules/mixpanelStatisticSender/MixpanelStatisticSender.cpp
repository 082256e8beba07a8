/*
 * Turns an event name and a property list into JSON and sends it inside the URL of a GET request.
 * The constructor fixes the user ID and the tracking URL; an empty URL makes sendEvent() return at
 * once. Each event gathers its properties in three overridable steps, then either returns straight
 * after the request or waits in a local event loop with a time limit. Replies delete themselves
 * when they finish.
 */
#include "MixpanelStatisticSender.h"

#include "HardwareCollector.h"

#include "LanguageManager.h"
#include "Log.h"
#include "ServiceHost.h"
#include "Settings.h"
#include "SharedConstants.h"
#include "SharedUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

// These two are built during static initialisation, so static objects in other source files must
// not rely on them in their constructors.
const QString g_statisticsTrackingHostKey = QStringLiteral("Statistics/TrackingHost");
const QString g_statisticsProjectTokenKey = QStringLiteral("Statistics/ProjectToken");

namespace {
const char kDefaultTrackingHost[] = "api.mixpanel.com";
// The product's public project identifier at the analytics service.
const char kDefaultProjectToken[] = "5f0c2b7e9a4d41c38e6b1a2f7d9c0e43";
const char kTrackingPath[] = "/track/?ip=1&data=";
} // namespace

CMixpanelStatisticSender::CMixpanelStatisticSender(const QString &token, const QString &instanceName, QObject *parent)
    : QObject(parent), m_token(token), m_distinctId(ORVANE_NAMESPACE::getUserID()), m_instanceName(instanceName),
      m_network(new QNetworkAccessManager(this))
{
    // The host is read only here, so a changed preference takes effect with the next sender
    // object.
    const CServiceHost host = CServiceHost::fromPreferences(g_statisticsTrackingHostKey,
                                                            QLatin1String(kDefaultTrackingHost), true);
    // An unreadable host setting leaves the statistics off.
    if (host.isValid())
        m_trackingUrl = host.baseUrl().toString() + QLatin1String(kTrackingPath);
}

CMixpanelStatisticSender::~CMixpanelStatisticSender() = default;

QString CMixpanelStatisticSender::projectToken()
{
    return ORVANE_NAMESPACE::CSettings::getStringFromPreferencesFile(g_statisticsProjectTokenKey,
                                                                     QLatin1String(kDefaultProjectToken));
}

void CMixpanelStatisticSender::sendEvent(const QString &event, const StatisticProperties &properties,
                                         bool waitForReply, int replyLimitMs)
{
    if (m_trackingUrl.isEmpty())
        return;
    QJsonObject values;
    // The order decides who wins, because inserting an existing key replaces its value: the
    // caller's properties override the common ones, and those override the defaults.
    addDefaultProperties(values);
    addCommonProperties(values);
    addProperties(values, properties);
    QJsonObject root;
    root.insert(QStringLiteral("event"), event);
    root.insert(QStringLiteral("properties"), values);
    const QByteArray data = QJsonDocument(root).toJson(QJsonDocument::Indented).toBase64();
    // Base64's "+" and "/" are escaped, so the service reads back what was sent.
    const QUrl url(m_trackingUrl + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(data))),
                   QUrl::TolerantMode);

    // A QPointer, because the reply may already be deleted when the wait below ends; it then reads
    // as null.
    QPointer<QNetworkReply> reply = m_network->get(QNetworkRequest(url));
    // Connected before the early return, so replies nobody waits for are freed as well.
    connect(reply.data(), &QNetworkReply::finished, reply.data(), &QObject::deleteLater);
    if (!waitForReply)
        return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The caller's limit can shorten the time-out but not extend it. With the default of 10000, a
    // limit of 3000 waits 3000 ms, while 20000 or -1 waits 10000 ms. A limit of 0 ends the wait
    // almost at once.
    limit.start(replyLimitMs >= 0 ? qMin(replyLimitMs, m_replyTimeoutMs) : m_replyTimeoutMs);
    loop.exec();
    // True only when the timer ended the loop. abort() makes the reply emit finished(), so the
    // deleteLater connection still frees it.
    if (reply && !reply->isFinished()) {
        ORVANE_NAMESPACE::logInfo(QStringLiteral("No answer to the usage event \"%1\" in time").arg(event));
        reply->abort();
    }
}

void CMixpanelStatisticSender::addDefaultProperties(QJsonObject &properties)
{
    properties.insert(QStringLiteral("token"), m_token);
    properties.insert(QStringLiteral("distinct_id"), m_distinctId);
    // Milliseconds since the epoch, taken when the event is built and not when it is delivered.
    properties.insert(QStringLiteral("time"), QDateTime::currentMSecsSinceEpoch());
}

void CMixpanelStatisticSender::addCommonProperties(QJsonObject &properties)
{
    // Without collected hardware data this returns before adding anything. sendEvent() does not
    // notice and continues with the remaining properties, so callers have to make sure that
    // collection has finished.
    ASSERT_X_RETURN(HardwareCollector::instance().isFinished(), QStringLiteral("Wait until data will be ready!!!"));
    const ComputerData data = HardwareCollector::instance().computerData();
    properties.insert(QStringLiteral("Product Name"), ORVANE_NAMESPACE::g_appTitle);
    properties.insert(QStringLiteral("Build Number"), 251);
    properties.insert(QStringLiteral("Product Language"),
                      ORVANE_NAMESPACE::CLanguageManager::instance()->settingsAbbrv());
    properties.insert(QStringLiteral("Product Version"), QStringLiteral("%1.%2.%3").arg(3).arg(1).arg(4));
    properties.insert(QStringLiteral("Platform"), data.platform);
    properties.insert(QStringLiteral("OS version"), data.osVersion);
    properties.insert(QStringLiteral("Instance"), m_instanceName);
    properties.insert(QStringLiteral("Orvane User ID"), m_distinctId);
}

// When a name occurs twice in the list, the later value stays. All values are sent as JSON
// strings, numbers included.
void CMixpanelStatisticSender::addProperties(QJsonObject &properties, const StatisticProperties &list)
{
    for (const auto &pair : list)
        properties.insert(pair.first, pair.second);
}
