#pragma once
// Sends one usage event to the analytics service's tracking interface: a GET
// of "/track/?ip=1&data=" with the event as Base64-encoded, indented JSON.
// Replies are not read and nothing is retried. GUI thread only.

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>

class QNetworkAccessManager;

using StatisticProperties = QList<QPair<QString, QString>>;

// Preferences-file keys of the service's host and the product's token.
extern const QString g_statisticsTrackingHostKey;
extern const QString g_statisticsProjectTokenKey;

class CMixpanelStatisticSender : public QObject
{
    Q_OBJECT
public:
    CMixpanelStatisticSender(const QString &token, const QString &instanceName, QObject *parent);
    ~CMixpanelStatisticSender() override;

    // The token of the preferences file, or the built-in one.
    static QString projectToken();

    // With waitForReply, returns when the reply has finished or the reply
    // time-out has passed, whichever comes first (other events run meanwhile);
    // a replyLimitMs of 0 or more shortens that time-out for this event.
    void sendEvent(const QString &event, const StatisticProperties &properties, bool waitForReply,
                   int replyLimitMs = -1);

    int replyTimeout() const { return m_replyTimeoutMs; }
    void setReplyTimeout(int milliseconds) { m_replyTimeoutMs = milliseconds; }
    QString trackingUrl() const { return m_trackingUrl; }

protected:
    virtual void addDefaultProperties(QJsonObject &properties);
    virtual void addCommonProperties(QJsonObject &properties);
    virtual void addProperties(QJsonObject &properties, const StatisticProperties &list);

private:
    QString m_token;
    QString m_distinctId;
    QString m_trackingUrl;
    QString m_instanceName;
    QNetworkAccessManager *m_network = nullptr;
    int m_replyTimeoutMs = 10000;
};
