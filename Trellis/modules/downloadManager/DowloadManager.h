#pragma once
// Fetches files over HTTP into target files; every outcome comes back as a
// signal carrying the id that download() returned. Each user owns its own
// instance, created without a parent. GUI thread only.
//
// A target file exists only after `downloaded`: the body goes to a temporary
// file beside the target and is renamed onto it once it is complete.

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtNetwork/QNetworkReply>

class QNetworkAccessManager;
class CNetworkMapper;

class CDowloadManager : public QObject
{
    Q_OBJECT
public:
    enum DownloadError {
        CanceledError = 0,
        ConnectionError = 1,
        DiskError = 2,
    };
    Q_ENUM(DownloadError)

    // Free space that must stay on the target's volume, before and after.
    static constexpr qint64 kMinimumFreeSpace = 20 * 1024 * 1024;

    CDowloadManager();
    ~CDowloadManager() override;

    // Returns the new download id, or an empty string when refused (bad URL,
    // empty target, a folder as target, folder not writable, too little room).
    QString download(const QUrl &url, const QString &targetFilePath);
    // Schedules the reply and relay of that download for deletion; does not
    // abort and emits nothing.
    void removeDownload(const QString &downloadId, bool eraseEntry);
    // The CanceledError arrives later, from the event loop. Never call these
    // three from a signal emitted inside one of them.
    void cancelDownload(const QString &downloadId);
    void cancelAllDownloads();

signals:
    void downloaded(const QString &downloadID);
    // Always queued: receivers get it after the entry has left the table.
    void error(const QString &downloadID, CDowloadManager::DownloadError error);
    void progressChanged(const QString &downloadID, qint64 downloaded, qint64 total);
    void totalProgressChanged(int procents);

private slots:
    void onError(const QString &downloadID, QNetworkReply::NetworkError errorCode);
    void onFinished(const QString &downloadID);
    void onDownloadProgress(const QString &downloadID, qint64 bytesReceived, qint64 bytesTotal);

private:
    struct DownloadInfo
    {
        QNetworkReply *reply = nullptr;
        CNetworkMapper *mapper = nullptr;
        qint64 bytesReceived = 0;
        qint64 bytesTotal = 0;
        QString targetFile;
    };

    int totalPercent() const;
    void queueError(const QString &downloadId, DownloadError error);
    bool storeBody(QNetworkReply *reply, const QString &targetFile);

    QNetworkAccessManager *m_networkManager = nullptr;
    QMap<QString, DownloadInfo> m_downloads;
    QMutex m_mutex;
    QString m_cancelingId;
};

Q_DECLARE_METATYPE(CDowloadManager::DownloadError)
