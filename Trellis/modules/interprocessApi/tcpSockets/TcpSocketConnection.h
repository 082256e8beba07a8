#pragma once

#include "TcpFrameParser.h"
#include "TransportConnection.h"

#include <QtCore/QPointer>
#include <QtNetwork/QAbstractSocket>

class QTcpSocket;

namespace IPC {

// Writes each payload as one frame. Owns its socket (a Qt child).
class CTcpSocketOuputConnection : public CTransportOutputConnection
{
    Q_OBJECT
public:
    CTcpSocketOuputConnection(const QString &receiverId, const QString &senderId, QTcpSocket *socket,
                              QObject *parent);

    // 0 for an empty payload, one above the frame cap or a socket not
    // connected; -1 on a write error, after which the socket is aborted.
    qint64 send(const QByteArray &payload) override;

private:
    QPointer<QTcpSocket> m_socket;
};

// Collects whole frames from an authenticated socket and announces each one
// with readyRead as soon as it is complete. Owns its socket (a Qt child).
class CTcpSocketInputConnection : public CTransportInputConnection
{
    Q_OBJECT
public:
    CTcpSocketInputConnection(const QString &receiverId, QTcpSocket *socket, QObject *parent);

    qint64 read(QByteArray &payload) override;

signals:
    void readyRead();
    void removeHostClosed();

public slots:
    // Takes every byte available; a frame above the cap closes the socket.
    void onNewSocketDataReady();
    void onSocketError(QAbstractSocket::SocketError socketError);

private:
    QPointer<QTcpSocket> m_socket;
    CTcpFrameParser m_parser;
    QList<QByteArray> m_frames;
};

} // namespace IPC
