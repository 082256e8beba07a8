#pragma once
// Relays the signals of one reply with the id of its download, so one set of
// downloader slots can tell the downloads apart.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtNetwork/QNetworkReply>

class CNetworkMapper : public QObject
{
    Q_OBJECT
public:
    explicit CNetworkMapper(const QString &downloadId, QObject *parent = nullptr);

    QString downloadId() const { return m_downloadId; }

signals:
    void error(const QString &downloadID, QNetworkReply::NetworkError error);
    void finished(const QString &downloadID);
    void downloadProgress(const QString &downloadID, qint64 bytesReceived, qint64 bytesTotal);

public slots:
    void onError(QNetworkReply::NetworkError errorCode);
    void onFinished();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);

private:
    QString m_downloadId;
};
