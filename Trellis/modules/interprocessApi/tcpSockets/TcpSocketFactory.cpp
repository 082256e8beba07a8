/*
 * Links processes with a separate socket for each direction. Incoming: startServer() listens and
 * stores port and secret, onNewServerConnection() holds each socket until its handshake is
 * checked, and acceptInputSocket() makes it the single input connection. Outgoing:
 * queryOutputConnection() runs a waiter for the receiver, and onReceiverIsAvailable() turns its
 * socket into an output connection. Losing a connection in use drops it and raises fatalError.
 * Slots of these signals may destroy the factory, so its own emits come last and nested calls are
 * followed by a check.
 */
#include "TcpSocketFactory.h"

#include "Log.h"
#include "TcpFrameParser.h"
#include "TcpReceiverWaiter.h"
#include "TcpSessionSecret.h"
#include "TcpSocketConnection.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace IPC {

namespace {
// The same upper limit as in storedPort(): a higher port would be stored but read back as the
// default.
constexpr int kHighestPort = 32767;
constexpr int kPortStep = 2; // the two programs' defaults differ in parity
constexpr int kHandshakeTimeoutMs = 5000;
} // namespace

struct CTcpSocketFactory::Private
{
    // The state kept for one receiver id. The waiter is set while a query runs, the connection
    // after it has succeeded; both pointers turn null by themselves when their object is deleted.
    struct Receiver
    {
        QPointer<CTcpReceiverWaiter> waiter;
        QPointer<CTcpSocketOuputConnection> connection;
        // Copied from the waiter when its query ends; becomes staleSecret if the connection is
        // lost.
        QByteArray presentedSecret;
        // The secret of a connection that was lost: never presented again.
        QByteArray staleSecret;
    };

    // Null until startServer() has succeeded, which is how the other methods tell whether it runs.
    QTcpServer *server = nullptr;
    QByteArray secret;
    QPointer<CTcpSocketInputConnection> inputConnection;
    QHash<QString, Receiver> receivers;
};

CTcpSocketFactory::CTcpSocketFactory(const QString &endpointName, QObject *parent)
    : CTransportFactory(endpointName, parent)
    , d(new Private)
{
}

CTcpSocketFactory::~CTcpSocketFactory()
{
    if (d->server)
        d->server->close();
    // From here on nothing the connections and waiters do reaches this object's slots, which work
    // on d.
    if (d->inputConnection)
        d->inputConnection->disconnect(this);
    for (const Private::Receiver &receiver : qAsConst(d->receivers)) {
        if (receiver.waiter)
            receiver.waiter->disconnect(this);
        if (receiver.connection)
            receiver.connection->disconnect(this);
    }
    // Children (server, pending sockets, connections, waiters) go with the QObject.
}

bool CTcpSocketFactory::startServer(QString *errorText)
{
    if (errorText)
        errorText->clear();
    if (d->server)
        return true;
    auto *server = new QTcpServer(this);
    int port = TcpSessionSecret::storedPort(endpointName());
    bool listening = false;
    // A taken port leads to the next but one: from 10505 to 10507 and 10509, which never meets
    // 10506 and 10508 of the other default.
    for (; port <= kHighestPort; port += kPortStep) {
        if ((listening = server->listen(QHostAddress(QHostAddress::LocalHost), quint16(port))))
            break;
    }
    if (!listening) {
        // Nothing is written: the stored port and secret stay those of the last start.
        if (errorText)
            *errorText = server->errorString();
        delete server;
        return false;
    }
    connect(server, &QTcpServer::newConnection, this, &CTcpSocketFactory::onNewServerConnection);
    d->server = server;
    // Stored only when the port is really held. The server announces peers from the event loop, so
    // d->secret is set before one is checked.
    d->secret = TcpSessionSecret::storeNewSecret(endpointName(), port);
    return true;
}

bool CTcpSocketFactory::isServerStarted() const
{
    return d->server != nullptr;
}

int CTcpSocketFactory::serverPort() const
{
    return d->server ? d->server->serverPort() : 0;
}

void CTcpSocketFactory::onNewServerConnection()
{
    ASSERT_X_RETURN(d->server && d->server->hasPendingConnections(), QStringLiteral("no pending connection"));
    // One signal may stand for several waiting peers, so the queue is emptied here.
    while (QTcpSocket *socket = d->server->nextPendingConnection()) {
        // Held as pending until its handshake: nothing it sends reaches the gate before.
        socket->setParent(this);
        // A child of the socket, so it goes with it. A peer that stays silent is refused when it
        // fires.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        QPointer<QTcpSocket> guarded(socket);
        auto refuse = [this, guarded] {
            if (!guarded)
                return;
            OrvaneUtils::logLine('W', QStringLiteral("IPC peer refused"));
            // abort() emits disconnected, so the slots are cut off first and the socket is not
            // handled twice.
            guarded->disconnect(this);
            guarded->abort();
            guarded->deleteLater();
        };
        connect(deadline, &QTimer::timeout, this, refuse);
        // The parent tells the stage: the factory while the handshake is awaited, the input
        // connection once the socket is accepted.
        connect(socket, &QAbstractSocket::disconnected, this, [guarded, this] {
            if (guarded && guarded->parent() == this)
                guarded->deleteLater();
        });
        // Runs on each arrival until the whole handshake of 4 + 40 = 44 bytes is there. peek()
        // leaves the length in the socket, so a partial handshake is examined again from its first
        // byte. A wrong length is refused after 4 bytes, without waiting for the rest.
        auto check = [this, guarded, refuse, deadline] {
            if (!guarded)
                return;
            QTcpSocket *s = guarded.data();
            if (s->bytesAvailable() < 4)
                return;
            char length[4];
            s->peek(length, 4);
            if (CTcpFrameParser::readLength(length) != quint32(TcpSessionSecret::kHandshakeBytes)) {
                refuse();
                return;
            }
            if (s->bytesAvailable() < 4 + TcpSessionSecret::kHandshakeBytes)
                return;
            s->read(length, 4);
            // Only the handshake is taken: what follows it stays for the input connection.
            const QByteArray payload = s->read(TcpSessionSecret::kHandshakeBytes);
            if (!TcpSessionSecret::isValidHandshake(payload, d->secret)) {
                refuse();
                return;
            }
            deadline->stop();
            deadline->deleteLater();
            // Ends the pending stage: none of the lambdas above may act on an accepted socket.
            s->disconnect(this);
            acceptInputSocket(s);
        };
        connect(socket, &QIODevice::readyRead, this, check);
        deadline->start(kHandshakeTimeoutMs);
        // Bytes may have come before readyRead was connected, and no signal would follow for them.
        check();
    }
}

// Makes an authenticated socket the one input connection. Bytes that came behind the handshake
// have had their readyRead already, so they are fetched by a call at the end; it is queued, so
// that frames are announced only after this method has returned, and it is dropped if the
// connection is deleted first.
void CTcpSocketFactory::acceptInputSocket(QTcpSocket *socket)
{
    // The peer restarted: the new connection replaces the old, which is
    // cut off from the factory first so that closing it raises no fatalError.
    if (CTcpSocketInputConnection *previous = d->inputConnection.data()) {
        previous->disconnect(this);
        previous->deleteLater();
    }
    auto *connection = new CTcpSocketInputConnection(endpointName(), socket, this);
    d->inputConnection = connection;
    connect(connection, &CTcpSocketInputConnection::removeHostClosed, this, &CTcpSocketFactory::onRemoveHostClosed);
    connect(connection, &CTransportConnection::disconnected, this, &CTcpSocketFactory::onRemoveHostClosed);
    connect(connection, &CTcpSocketInputConnection::readyRead, this, &CTransportFactory::newInputConnectionAvailable);
    // Frames that came with the handshake.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(connection, &CTcpSocketInputConnection::onNewSocketDataReady, Qt::QueuedConnection);
}

void CTcpSocketFactory::onRemoveHostClosed()
{
    CTcpSocketInputConnection *connection = d->inputConnection.data();
    if (!connection || sender() != connection)
        return;
    // One close by the peer can give both removeHostClosed and disconnected. The first cuts the
    // connection off and clears the pointer, so fatalError is raised once.
    connection->disconnect(this);
    d->inputConnection = nullptr;
    connection->deleteLater();
    emit fatalError();
}

CTransportInputConnection *CTcpSocketFactory::currentInputConnection()
{
    ASSERT(d->inputConnection);
    return d->inputConnection.data();
}

void CTcpSocketFactory::queryOutputConnection(const QString &receiverId, bool blocking, int timeoutMs)
{
    if (receiverId.isEmpty())
        return;
    // Made on first use; an entry left from a lost connection still holds its staleSecret. The
    // reference must not be used after waiter->start(), during which other calls may add or remove
    // entries.
    Private::Receiver &entry = d->receivers[receiverId];
    if (entry.connection) {
        ASSERT(!entry.waiter);
        emit outputConnectionReady(entry.connection.data());
        return;
    }
    // A second query starts nothing: the result of the running one answers both, and its time-out
    // stays as it was.
    if (entry.waiter) {
        ASSERT_X(entry.waiter->isBlocking() == blocking,
                 QStringLiteral("again query connection in incompatible mode - TCP factory ignore your request"));
        return;
    }
    auto *waiter = new CTcpReceiverWaiter(receiverId, entry.staleSecret, blocking, this);
    entry.waiter = waiter;
    if (!blocking) {
        // Connected before start(), since the result may come within that call.
        connect(waiter, &CTcpReceiverWaiter::receiverIsAvailable, this, &CTcpSocketFactory::onReceiverIsAvailable);
        waiter->start(timeoutMs);
        return;
    }
    // start() runs a nested event loop here, in which the waiter or this factory can be destroyed.
    QPointer<CTcpReceiverWaiter> guarded(waiter);
    QPointer<CTcpSocketFactory> self(this);
    waiter->start(timeoutMs);
    if (!self || !guarded)
        return;
    const bool connected = guarded->state() == CTcpReceiverWaiter::State::Connected;
    // The result takes the same way as in the other mode, so the caller gets outputConnectionReady
    // or outputConnectionQueryError here too. Their slots may destroy the factory, hence the
    // second test of self.
    onReceiverIsAvailable(receiverId, connected ? guarded->takeSocket() : nullptr);
    if (self && !connected)
        d->receivers.remove(receiverId);
}

void CTcpSocketFactory::onReceiverIsAvailable(QString strReceiverId, QTcpSocket *pRawSocket)
{
    auto it = d->receivers.find(strReceiverId);
    // With no entry left nobody would take the socket over, so it is deleted here.
    if (it == d->receivers.end()) {
        delete pRawSocket;
        return;
    }
    QString errorText;
    if (CTcpReceiverWaiter *waiter = it->waiter.data()) {
        errorText = waiter->errorText();
        // Copied before the waiter goes: it is needed when this connection is lost.
        it->presentedSecret = waiter->presentedSecret();
        it->waiter = nullptr;
        waiter->disconnect(this);
        // Not deleted at once, because the waiter may still be inside the signal that called this
        // slot.
        waiter->deleteLater();
    }
    if (pRawSocket) {
        ASSERT(!it->connection);
        if (it->connection) {
            it->connection->disconnect(this);
            it->connection->deleteLater();
        }
        auto *connection = new CTcpSocketOuputConnection(strReceiverId, endpointName(), pRawSocket, this);
        it->connection = connection;
        // Holds the id and not the iterator, which a later change of the hash could make invalid.
        connect(connection, &CTransportConnection::disconnected, this, [this, strReceiverId] {
            onOutputDisconnected(strReceiverId);
        });
    }
    // A null socket means that the query timed out. Nothing touches the entry after the emit.
    if (it->connection)
        emit outputConnectionReady(it->connection.data());
    else
        emit outputConnectionQueryError(strReceiverId, errorText);
}

void CTcpSocketFactory::onOutputDisconnected(const QString &receiverId)
{
    auto it = d->receivers.find(receiverId);
    if (it == d->receivers.end() || !it->connection)
        return;
    it->connection->disconnect(this);
    it->connection->deleteLater();
    // Cleared at once, although the object is deleted later: a query made from a fatalError slot
    // has to start a new waiter and not get the dead connection.
    it->connection = nullptr;
    // Until the receiver has drawn a new secret its port may belong to anyone.
    it->staleSecret = it->presentedSecret;
    emit fatalError();
}

} // namespace IPC
