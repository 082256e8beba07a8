/*
 * Wraps one socket for each direction of the link. The output side writes a length and then the
 * payload, and reports the outcome through its return value. The input side feeds arriving bytes
 * to the frame parser, queues the whole frames and emits readyRead once for each, so a listener
 * calls read() once per signal. Both pass on the socket's disconnected signal.
 */
#include "TcpSocketConnection.h"

#include "Log.h"

#include <QtNetwork/QTcpSocket>

namespace IPC {

CTcpSocketOuputConnection::CTcpSocketOuputConnection(const QString &receiverId, const QString &senderId,
                                                     QTcpSocket *socket, QObject *parent)
    : CTransportOutputConnection(receiverId, senderId, parent)
    , m_socket(socket)
{
    if (!socket)
        return;
    socket->setParent(this);
    // A lost link must show: the factory drops the connection and the next
    // query makes a new one.
    connect(socket, &QTcpSocket::disconnected, this, &CTransportConnection::disconnected);
}

qint64 CTcpSocketOuputConnection::send(const QByteArray &payload)
{
    const bool connected = m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
    ASSERT(connected);
    ASSERT(payload.size() < CTcpFrameParser::kLargeFrameBytes);
    if (payload.isEmpty() || !connected)
        return 0;
    // The same cap as in the parser: a longer frame would make the receiving parser fail for good,
    // while one of exactly kMaxFrameBytes passes on both sides.
    ASSERT_X_RETURN_VALUE(quint32(payload.size()) <= CTcpFrameParser::kMaxFrameBytes,
                          QStringLiteral("frame above the cap"), 0);
    // Gives the same bytes as CTcpFrameParser::frame(), without copying the payload into a second
    // array.
    const qint32 length = payload.size();
    if (m_socket->write(reinterpret_cast<const char *>(&length), sizeof length) != qint64(sizeof length)) {
        // The reader finds each frame by the length of the one before it, so after a broken write
        // the stream cannot go on.
        m_socket->abort();
        return -1;
    }
    const qint64 written = m_socket->write(payload);
    if (written < 0) {
        m_socket->abort();
        return -1;
    }
    m_socket->flush();
    ASSERT(written < CTcpFrameParser::kLargeFrameBytes);
    ASSERT(written == payload.size());
    return written;
}

CTcpSocketInputConnection::CTcpSocketInputConnection(const QString &receiverId, QTcpSocket *socket,
                                                     QObject *parent)
    : CTransportInputConnection(receiverId, parent)
    , m_socket(socket)
{
    if (!socket)
        return;
    socket->setParent(this);
    connect(socket, &QAbstractSocket::errorOccurred, this, &CTcpSocketInputConnection::onSocketError);
    connect(socket, &QIODevice::readyRead, this, &CTcpSocketInputConnection::onNewSocketDataReady);
    connect(socket, &QAbstractSocket::disconnected, this, &CTransportConnection::disconnected);
}

void CTcpSocketInputConnection::onNewSocketDataReady()
{
    if (!m_socket || m_parser.hasFailed())
        return;
    const int before = m_frames.size();
    const QByteArray bytes = m_socket->readAll();
    if (!m_parser.feed(bytes, m_frames)) {
        OrvaneUtils::logError(QStringLiteral("IPC frame above the size limit: connection closed"));
        m_socket->abort();
        return;
    }
    // Frames not yet read may still be queued, and only the new ones are announced: 2 before and 5
    // after feeding give 3 signals.
    int toAnnounce = m_frames.size() - before;
    // A receiver may destroy the factory, and this connection with it.
    QPointer<CTcpSocketInputConnection> self(this);
    while (toAnnounce-- > 0) {
        emit readyRead();
        if (!self)
            return;
    }
}

qint64 CTcpSocketInputConnection::read(QByteArray &payload)
{
    payload.clear();
    // 0 can only mean that nothing is queued, since the parser gives no frames of length 0.
    if (m_frames.isEmpty())
        return 0;
    payload = m_frames.takeFirst();
    return payload.size();
}

void CTcpSocketInputConnection::onSocketError(QAbstractSocket::SocketError socketError)
{
    // The peer closing its end is an ordinary finish and is not logged as an error.
    if (socketError == QAbstractSocket::RemoteHostClosedError) {
        emit removeHostClosed();
        return;
    }
    OrvaneUtils::logError(QStringLiteral("Input connection socket error: %1 (%2)")
                 .arg(int(socketError))
                 .arg(m_socket ? m_socket->errorString() : QString()));
}

} // namespace IPC
