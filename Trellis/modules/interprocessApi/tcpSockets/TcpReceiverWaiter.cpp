/*
 * Tries to connect again and again until a handshake is written or the time runs out. start()
 * calls attempt(), which reads secret and port and opens a socket; an unusable secret or a failed
 * socket leads through retryLater() back to attempt(). Success and time-out both end in finish(),
 * which quits the nested event loop of a blocking query or emits receiverIsAvailable.
 */
#include "TcpReceiverWaiter.h"

#include "Log.h"
#include "TcpFrameParser.h"
#include "TcpSessionSecret.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

namespace IPC {

namespace {
// A refused attempt waits this long before the next: no spin while the receiver is down.
constexpr int kRetryPauseMs = 100;
constexpr int kShortestTimeoutMs = 1000;
} // namespace

CTcpReceiverWaiter::CTcpReceiverWaiter(const QString &receiverId, const QByteArray &staleSecret, bool blocking,
                                       QObject *parent)
    : QObject(parent)
    , m_receiverId(receiverId)
    , m_staleSecret(staleSecret)
    , m_timeout(new QTimer(this))
    , m_retry(new QTimer(this))
    , m_blocking(blocking)
{
    m_timeout->setSingleShot(true);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryPauseMs);
    connect(m_timeout, &QTimer::timeout, this, &CTcpReceiverWaiter::onTimeout);
    connect(m_retry, &QTimer::timeout, this, &CTcpReceiverWaiter::attempt);
}

CTcpReceiverWaiter::~CTcpReceiverWaiter()
{
    // Destroyed with its factory while a blocking query waits: the loop is
    // still running below us and goes once it has returned.
    if (m_eventLoop && m_eventLoop->isRunning()) {
        m_eventLoop->quit();
        m_eventLoop->deleteLater();
    } else {
        delete m_eventLoop;
    }
    // The socket was created without a parent, so it goes here unless takeSocket() has given it
    // away.
    delete m_socket;
}

void CTcpReceiverWaiter::start(int timeoutMs)
{
    m_errorText.clear();
    m_state = State::Connecting;
    // A shorter time-out is raised: 200 becomes 1000 ms, which leaves room for several attempts.
    m_timeout->start(qMax(timeoutMs, kShortestTimeoutMs));
    attempt();
    // The first attempt may settle the state within the call. finish() has then already run, and a
    // loop entered now would have nothing left to quit it.
    if (!m_blocking || m_state != State::Connecting)
        return;
    ASSERT(!m_eventLoop);
    delete m_eventLoop;
    // No parent: when the waiter is destroyed from inside exec(), the loop has to outlive it.
    m_eventLoop = new QEventLoop;
    // Nothing may follow: the waiter can be gone when the loop returns.
    m_eventLoop->exec();
}

void CTcpReceiverWaiter::attempt()
{
    if (m_state != State::Connecting)
        return;
    // Port and secret are read anew each time: the receiver may have restarted.
    const QByteArray secret = TcpSessionSecret::storedSecret(m_receiverId);
    // No socket is opened in either case. The text is kept, so a later time-out can tell what held
    // the query up.
    if (secret.isEmpty() || secret == m_staleSecret) {
        m_errorText = secret.isEmpty() ? QStringLiteral("no session secret stored for %1").arg(m_receiverId)
                                       : QStringLiteral("%1 has not started again").arg(m_receiverId);
        retryLater();
        return;
    }
    const int port = TcpSessionSecret::storedPort(m_receiverId);
    m_secret = secret;
    delete m_socket;
    m_socket = new QTcpSocket;
    // Connected before connectToHost(), which already changes the socket's state within the call.
    connect(m_socket, &QAbstractSocket::stateChanged, this, &CTcpReceiverWaiter::onSocketStateChanged);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &CTcpReceiverWaiter::onSocketError);
    OrvaneUtils::logInfo(QStringLiteral("Connecting to %1 on port %2").arg(m_receiverId).arg(port));
    m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port), QIODevice::WriteOnly);
}

void CTcpReceiverWaiter::retryLater()
{
    // A pause already running is left alone, so a second request does not push the next attempt
    // back.
    if (m_state == State::Connecting && !m_retry->isActive())
        m_retry->start();
}

void CTcpReceiverWaiter::onSocketStateChanged(QAbstractSocket::SocketState socketState)
{
    if (!m_socket || sender() != m_socket || m_state != State::Connecting)
        return;
    if (socketState == QAbstractSocket::UnconnectedState) {
        // Deleting the socket inside its own signal is not safe.
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
        retryLater();
        return;
    }
    if (socketState != QAbstractSocket::ConnectedState)
        return;
    // The state changes before anything else, so a time-out or retry that still comes finds
    // nothing to do.
    m_state = State::Connected;
    m_timeout->stop();
    m_retry->stop();
    m_socket->disconnect(this);
    // The handshake goes first, before anything the gate writes.
    m_socket->write(CTcpFrameParser::frame(TcpSessionSecret::handshakePayload(m_secret)));
    m_socket->flush();
    finish();
}

void CTcpReceiverWaiter::onSocketError(QAbstractSocket::SocketError)
{
    if (m_socket && sender() == m_socket)
        m_errorText = m_socket->errorString();
}

void CTcpReceiverWaiter::onTimeout()
{
    if (m_state != State::Connecting)
        return;
    OrvaneUtils::logInfo(QStringLiteral("Socket timeout"));
    // A reason left by an earlier attempt says more than the bare time-out, so it is kept.
    if (m_errorText.isEmpty())
        m_errorText = QStringLiteral("socket timeout error");
    m_state = State::TimedOut;
    m_retry->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    finish();
}

void CTcpReceiverWaiter::finish()
{
    // A blocking query gets no signal: whoever called start() reads state() and takes the socket
    // itself. The loop is null if the first attempt settled the query before it was made.
    if (m_blocking) {
        if (m_eventLoop)
            m_eventLoop->quit();
        return;
    }
    emit receiverIsAvailable(m_receiverId, m_state == State::Connected ? takeSocket() : nullptr);
}

// Ownership passes to the caller. A second call gives null, because the pointer is cleared by the
// first.
QTcpSocket *CTcpReceiverWaiter::takeSocket()
{
    if (m_state != State::Connected)
        return nullptr;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    return socket;
}

} // namespace IPC
