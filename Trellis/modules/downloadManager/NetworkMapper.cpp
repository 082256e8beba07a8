/*
 * Each slot re-emits one reply signal with the download id fixed at construction put in front; the
 * other values pass through unchanged.
 */
#include "NetworkMapper.h"

CNetworkMapper::CNetworkMapper(const QString &downloadId, QObject *parent)
    : QObject(parent), m_downloadId(downloadId)
{
}

void CNetworkMapper::onError(QNetworkReply::NetworkError errorCode)
{
    emit error(m_downloadId, errorCode);
}

void CNetworkMapper::onFinished()
{
    emit finished(m_downloadId);
}

void CNetworkMapper::onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    emit downloadProgress(m_downloadId, bytesReceived, bytesTotal);
}
