#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtNetwork/QAbstractSocket>

class QEventLoop;
class QTcpSocket;
class QTimer;

namespace IPC {

// One query for an output connection in progress: connects to the
// receiver's stored port, retrying every 100 ms until the time-out, and sends
// the handshake. Never presents a secret equal to `staleSecret` (that of a
// connection lost before): its owner has gone.
class CTcpReceiverWaiter : public QObject
{
    Q_OBJECT
public:
    enum class State { Created, Connecting, Connected, TimedOut };

    CTcpReceiverWaiter(const QString &receiverId, const QByteArray &staleSecret, bool blocking, QObject *parent);
    ~CTcpReceiverWaiter() override;

    void start(int timeoutMs);
    bool isBlocking() const { return m_blocking; }
    State state() const { return m_state; }
    QString errorText() const { return m_errorText; }
    // The secret presented on the connected socket.
    QByteArray presentedSecret() const { return m_secret; }
    // Hands the connected socket over; null unless connected.
    QTcpSocket *takeSocket();

signals:
    void receiverIsAvailable(QString strReceiverId, QTcpSocket *pRawSocket);

private slots:
    void onTimeout();
    void onSocketStateChanged(QAbstractSocket::SocketState socketState);
    void onSocketError(QAbstractSocket::SocketError);
    void attempt();

private:
    void retryLater();
    void finish();

    QString m_receiverId;
    QByteArray m_staleSecret;
    QByteArray m_secret;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_timeout = nullptr;
    QTimer *m_retry = nullptr;
    QEventLoop *m_eventLoop = nullptr;
    bool m_blocking = false;
    State m_state = State::Created;
    QString m_errorText;
};

} // namespace IPC
