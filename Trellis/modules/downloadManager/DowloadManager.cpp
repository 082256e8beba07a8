/*
 * Downloads files over the network, several at a time, each known by a generated id. A reply's
 * signals pass through a mapper that adds the id and then reach the slots here, which look the id
 * up in the shared table of running downloads. The body stays in the reply until the transfer ends
 * and is then written to the target in one go. A canceled download keeps its table entry while its
 * reply is aborted, and the canceling method drops it afterwards; in other cases the slots drop it
 * themselves.
 */
#include "DowloadManager.h"

#include "NetworkMapper.h"

#include <Log.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtCore/QSaveFile>
#include <QtCore/QStorageInfo>
#include <QtCore/QUuid>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkRequest>

namespace {

const QFileDevice::Permissions kOwnerReadWrite = QFileDevice::ReadUser | QFileDevice::WriteUser;

// Free bytes on the volume of the target's folder; -1 when unknown.
qint64 freeSpaceFor(const QString &targetFile)
{
    QStorageInfo storage(QFileInfo(targetFile).absolutePath());
    if (!storage.isValid() || !storage.isReady())
        return -1;
    return storage.bytesAvailable();
}

} // namespace

// The error type is registered because queueError() sends it through a queued call, which has to
// copy its arguments by type name.
CDowloadManager::CDowloadManager() : m_networkManager(new QNetworkAccessManager(this))
{
    qRegisterMetaType<CDowloadManager::DownloadError>("CDowloadManager::DownloadError");
}

// Downloads have to be finished or canceled before the manager is destroyed.
CDowloadManager::~CDowloadManager()
{
    ASSERT(m_downloads.isEmpty());
}

// Returns the new download's id, or an empty string when nothing was started. The target is tested
// before the network is used, so a bad path fails at once.
QString CDowloadManager::download(const QUrl &url, const QString &targetFilePath)
{
    QMutexLocker locker(&m_mutex);

    if (url.isEmpty() || !url.isValid() || targetFilePath.isEmpty())
        return QString();
    const QFileInfo target(targetFilePath);
    if (target.isDir())
        return QString();
    // exists() follows a link and is false for a dangling one, so links are tested for separately.
    // The old file goes now, which means a download that fails later leaves no file at the target.
    if (target.exists() || target.isSymLink()) {
        QFile::setPermissions(targetFilePath, kOwnerReadWrite);
        QFile::remove(targetFilePath);
    }
    {
        // Creating and removing the target shows that the folder can be written to, and leaves
        // nothing behind.
        QFile probe(targetFilePath);
        if (!probe.open(QIODevice::WriteOnly))
            return QString();
        probe.close();
        probe.setPermissions(kOwnerReadWrite);
        if (!probe.remove())
            return QString();
    }
    // Measured after the old file is removed, so the space it took can count as free. An unknown
    // amount arrives here as -1.
    if (freeSpaceFor(targetFilePath) < kMinimumFreeSpace)
        return QString();

    QNetworkRequest request(url);
    // A redirect to another origin is refused and reported as an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    const QString id = QUuid::createUuid().toString();

    emit progressChanged(id, 0, 0);

    QNetworkReply *reply = m_networkManager->get(request);
    // An error known at once is answered with an empty id, before a mapper or a table entry
    // exists.
    if (reply->error() != QNetworkReply::NoError) {
        reply->deleteLater();
        return QString();
    }

    // The reply's signals carry no id, so each download gets its own mapper to supply it.
    auto *mapper = new CNetworkMapper(id, this);
    connect(reply, &QNetworkReply::errorOccurred, mapper, &CNetworkMapper::onError);
    connect(mapper, &CNetworkMapper::error, this, &CDowloadManager::onError);
    connect(reply, &QNetworkReply::finished, mapper, &CNetworkMapper::onFinished);
    connect(mapper, &CNetworkMapper::finished, this, &CDowloadManager::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, mapper, &CNetworkMapper::onDownloadProgress);
    connect(mapper, &CNetworkMapper::downloadProgress, this, &CDowloadManager::onDownloadProgress);

    DownloadInfo info;
    info.reply = reply;
    info.mapper = mapper;
    info.targetFile = targetFilePath;
    m_downloads.insert(id, info);
    return id;
}

// Uses deleteLater() because this can run inside a signal of the very reply or mapper being
// removed. With eraseEntry false the entry stays, and the caller has to clear it.
void CDowloadManager::removeDownload(const QString &downloadId, bool eraseEntry)
{
    auto it = m_downloads.find(downloadId);
    if (it == m_downloads.end())
        return;
    it->reply->deleteLater();
    it->mapper->deleteLater();
    if (eraseEntry)
        m_downloads.erase(it);
}

void CDowloadManager::cancelDownload(const QString &downloadId)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_downloads.find(downloadId);
    if (it == m_downloads.end())
        return;
    // abort() emits the reply's signals before it returns, so onError() and onFinished() can run
    // inside this call. The id set here tells them to leave the entry alone; it is removed right
    // after.
    m_cancelingId = downloadId;
    it->reply->abort();
    removeDownload(downloadId, true);
    emit totalProgressChanged(totalPercent());
    m_cancelingId.clear();
}

void CDowloadManager::cancelAllDownloads()
{
    QMutexLocker locker(&m_mutex);
    // Works on a copy of the keys, since slots run during abort() and the table may change.
    // Entries are kept until the final clear(), so each pass only schedules the objects for
    // deletion.
    const QStringList ids = m_downloads.keys();
    for (const QString &id : ids) {
        auto it = m_downloads.find(id);
        if (it == m_downloads.end())
            continue;
        m_cancelingId = id;
        it->reply->abort();
        removeDownload(id, false);
        m_cancelingId.clear();
    }
    m_downloads.clear();
    emit totalProgressChanged(0);
}

void CDowloadManager::onError(const QString &downloadID, QNetworkReply::NetworkError errorCode)
{
    ASSERT_X_RETURN(m_downloads.contains(downloadID), QStringLiteral("unknown download"));
    // Once the entry is gone, the finished signal that follows an error finds nothing in
    // onFinished() and is ignored there.
    if (downloadID != m_cancelingId)
        removeDownload(downloadID, true);
    queueError(downloadID, errorCode == QNetworkReply::OperationCanceledError ? CanceledError
                                                                              : ConnectionError);
    emit totalProgressChanged(totalPercent());
}

void CDowloadManager::onFinished(const QString &downloadID)
{
    auto it = m_downloads.find(downloadID);
    if (it == m_downloads.end())
        return;
    emit progressChanged(downloadID, it->bytesReceived, it->bytesTotal);

    QNetworkReply *reply = it->reply;
    // A network error has already been reported by onError(), so only a reply without one is
    // examined here.
    if (reply->error() == QNetworkReply::NoError) {
        // Only a plain 200 is the file; a redirect that was not followed, or
        // any other status, is the server's answer and not the file.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            queueError(downloadID, ConnectionError);
        } else {
            // The signal is sent after the file has been renamed into place, so a receiver can
            // open it right away.
            if (storeBody(reply, it->targetFile))
                emit downloaded(downloadID);
            else
                emit error(downloadID, DiskError);
        }
    }

    if (downloadID != m_cancelingId)
        removeDownload(downloadID, true);
    emit totalProgressChanged(totalPercent());
}

void CDowloadManager::onDownloadProgress(const QString &downloadID, qint64 bytesReceived,
                                         qint64 bytesTotal)
{
    auto it = m_downloads.find(downloadID);
    if (it == m_downloads.end())
        return;
    it->bytesReceived = bytesReceived;
    it->bytesTotal = bytesTotal;
    emit progressChanged(downloadID, bytesReceived, bytesTotal);
    emit totalProgressChanged(totalPercent());
}

// Weighs downloads by size: 50 of 100 bytes and 50 of 300 give 100 * 100 / 400 = 25, not the
// average of the two percentages. Qt reports an unknown length as -1, so a single such download
// gives 0.
int CDowloadManager::totalPercent() const
{
    qint64 received = 0;
    qint64 total = 0;
    for (const DownloadInfo &info : m_downloads) {
        received += info.bytesReceived;
        total += info.bytesTotal;
    }
    if (m_downloads.isEmpty() || total <= 0)
        return 0;
    return int(received * 100 / total);
}

// Emits the error signal from the event loop, so receivers run after the current method, such as a
// cancel that holds the mutex, has returned.
void CDowloadManager::queueError(const QString &downloadId, DownloadError errorValue)
{
    const bool queued = QMetaObject::invokeMethod(this, "error", Qt::QueuedConnection,
                                                  Q_ARG(QString, downloadId),
                                                  Q_ARG(CDowloadManager::DownloadError, errorValue));
    ASSERT(queued);
}

// Writes the body beside the target and renames it into place only when every
// byte (and, when the server sent one, the announced length) is on disk.
bool CDowloadManager::storeBody(QNetworkReply *reply, const QString &targetFile)
{
    const qint64 size = reply->size();
    const qint64 free = freeSpaceFor(targetFile);
    // The body must fit and still leave the minimum free; an unknown amount of space counts as
    // none.
    if ((free < 0 ? 0 : free) - size < kMinimumFreeSpace)
        return false;

    const QByteArray body = reply->readAll();
    // With 1000 bytes announced and 900 received the body is refused. Without a length header
    // there is nothing to compare and the body is accepted.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // A compressed transfer announces the compressed length, not the body's.
    if (announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty()
        && announced.toLongLong() != body.size())
        return false;

    // QSaveFile's temporary name ends in random characters, never in the
    // target's extension, so folder listings by extension never see it.
    QSaveFile file(targetFile);
    // With the fallback on, QSaveFile could write straight into the target, and a failed write
    // would leave a partial file there.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(body) != body.size()) {
        file.cancelWriting();
        return false;
    }
    // The target appears only here; on the earlier returns the temporary file is discarded when
    // the object is destroyed.
    if (!file.commit())
        return false;
    return true;
}
