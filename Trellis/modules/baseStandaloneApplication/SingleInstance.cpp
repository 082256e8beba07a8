#include "SingleInstance.h"

#include <Log.h>
#include <QuitRequest.h>
#include <SharedUtils.h>
#include <storageLocation.h>

#include <QtCore/QDataStream>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <fcntl.h>
#include <memory>
#include <utility>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

namespace {

// Guards against a peer announcing an absurd message size or file count.
constexpr quint32 kMaxMessageBytes = 1u << 20;
constexpr quint32 kMaxFiles = 10000;
// The receiver acknowledges a message with kAck; the sender confirms with
// kCommit that it got the acknowledgement in time. Only a confirmed message
// is acted on, so a sender that gave up (and reported a failure) never has
// its files opened later by an instance that was stalled meanwhile.
constexpr char kAck = 'A';
constexpr char kCommit = 'C';
// Instead of kAck: the instance decides whether it closes, and its answer
// (kAck or kRefuse) follows; or it closes and takes nothing.
constexpr char kWait = 'W';
constexpr char kRefuse = 'R';
// After kCommit for files: the instance takes them now (kTaken), or hands
// them back as it closes (kRefuse); kWait meanwhile.
constexpr char kTaken = 'T';
// While a sender waits, the instance repeats kWait this often; a sender
// that hears nothing for kSilenceMs takes it for one that does not answer.
constexpr int kHeartbeatMs = 1000;
constexpr int kSilenceMs = 10000;
// How often a waiting sender looks at its cancellation and at the instance's process.
constexpr int kWaitSliceMs = 100;
// How often a start waits for a closing instance to end.
constexpr int kGonePollMs = 50;
constexpr auto kStreamVersion = QDataStream::Qt_5_15;

QByteArray encodeMessage(const QString &message, const QStringList &files)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(kStreamVersion);
        out << message << files;
    }
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << quint32(payload.size());
    frame.append(payload);
    return frame;
}

// The payload's text and file list. The count is checked against what the payload can hold
// before any file is read: QDataStream's own list reader reserves whatever count it is told.
bool decodePayload(const QByteArray &payload, QString &message, QStringList &files)
{
    QDataStream in(payload);
    in.setVersion(kStreamVersion);
    quint32 count = 0;
    in >> message >> count;
    if (in.status() != QDataStream::Ok || count > kMaxFiles)
        return false;
    // Each name takes at least its 4-byte length.
    if (count > quint32(in.device()->bytesAvailable() / 4))
        return false;
    files.clear();
    files.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QString file;
        in >> file;
        if (in.status() != QDataStream::Ok)
            return false;
        files.append(file);
    }
    return in.atEnd();
}

bool peerCredentials(qintptr socketDescriptor, struct ucred &cred)
{
    socklen_t len = sizeof cred;
    return ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred;
}

} // namespace

struct CSingleInstance::Connection
{
    // Delivered: the files are confirmed, and their sender waits until they are taken.
    enum class State { Reading, Held, Acknowledged, Delivered, Done };

    QPointer<QLocalSocket> socket;
    State state = State::Reading;
    // The decoded message, from its arrival until the sender confirms it (the
    // files until they are taken).
    QString message;
    QStringList files;
    quint64 handOver = 0;
};

bool CSingleInstance::peerIsThisUser(qintptr socketDescriptor)
{
    struct ucred cred {};
    return peerCredentials(socketDescriptor, cred) && cred.uid == ::geteuid();
}

CSingleInstance::CSingleInstance(const QString &id, QObject *parent)
    : QObject(parent), m_id(id), m_socketName(socketName(id))
{
}

CSingleInstance::~CSingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString CSingleInstance::socketName(const QString &id)
{
    QString prefix = id;
    prefix.remove(QRegularExpression(QStringLiteral("[^a-zA-Z]")));
    prefix.truncate(6);
    const QByteArray bytes = id.toUtf8();
    const quint16 checksum = qChecksum(bytes.constData(), uint(bytes.size()));
    return QStringLiteral("qtsingleapp-") + prefix + QLatin1Char('-') + QString::number(checksum, 16)
           + QLatin1Char('-') + QString::number(::getuid());
}

QString CSingleInstance::lockFolder() const
{
    const QString folder = CStorageLocation::sessionSingleAppDirectory(m_socketName);
    if (folder.isEmpty())
        return QString();
    makePrivateFolder(folder);
    return CStorageLocation::isPrivateFolder(folder) ? folder : QString();
}

QString CSingleInstance::socketPath() const
{
    const QString folder = lockFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + m_socketName;
}

QString CSingleInstance::lockFilePath() const
{
    const QString socket = socketPath();
    return socket.isEmpty() ? QString() : socket + QStringLiteral("-lockfile");
}

bool CSingleInstance::isRunning()
{
    if (m_server)
        return false;
    if (m_lockFd < 0) {
        const QString lockFile = lockFilePath();
        if (lockFile.isEmpty()) {
            logError(QStringLiteral("Single instance: no private folder; running without the single-instance lock"));
            return false;
        }
        const QByteArray path = QFile::encodeName(lockFile);
        m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (m_lockFd < 0) {
            logError(QStringLiteral("Single instance: cannot open the lock file ") + lockFile);
            return false;
        }
        // Only our own regular file: a lock that someone else made could be
        // held by them to send every start's files to their socket.
        struct stat st;
        if (::fstat(m_lockFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            logError(QStringLiteral("Single instance: the lock file is not this user's own; running without the "
                                    "single-instance lock: ")
                     + lockFile);
            ::close(m_lockFd);
            m_lockFd = -1;
            return false;
        }
        ::fchmod(m_lockFd, 0600);
    }
    // The lock dies with its process, so a crashed instance leaves none.
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        m_running = true;
        return true;
    }
    m_running = false;
    QLocalServer::removeServer(socketPath()); // a stale socket of a dead instance
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::onNewConnection);
    if (!m_server->listen(socketPath())) {
        // A holder nobody can reach would make every later start hand its
        // files to no one: without the socket the lock goes too, and later
        // starts run on their own.
        logError(QStringLiteral("Single instance: cannot listen on ") + socketPath() + QStringLiteral(": ")
                 + m_server->errorString() + QStringLiteral("; running without the single-instance lock"));
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    return false;
}

void CSingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The folder is private already; the peer's own uid is the check that does not depend on it.
        if (!peerIsThisUser(socket->socketDescriptor())) {
            logError(QStringLiteral("Single instance: connection of another user refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        connect(socket, &QLocalSocket::readyRead, this, [this, connection]() { readFrom(connection); });
        connect(socket, &QLocalSocket::disconnected, this, [this, connection]() {
            QLocalSocket *socket = connection->socket;
            if (connection->state == Connection::State::Acknowledged && socket && socket->bytesAvailable() > 0)
                takeConfirmation(connection);
            const QString what = connection->files.isEmpty() ? connection->message
                                                             : connection->files.join(QLatin1Char(','));
            if (connection->state == Connection::State::Acknowledged)
                logError(QStringLiteral("Single instance: the sender gave up before it confirmed; dropped: ") + what);
            if (connection->state == Connection::State::Held) {
                m_held.removeOne(connection);
                logError(QStringLiteral("Single instance: the sender gave up while its message was held; dropped: ")
                         + what);
            }
            if (connection->state == Connection::State::Delivered) {
                m_delivered.remove(connection->handOver);
                logError(QStringLiteral("Single instance: the sender gave up before its files were opened; dropped: ")
                         + what);
            }
            connection->state = Connection::State::Done;
        });
    }
}

void CSingleInstance::readFrom(const std::shared_ptr<Connection> &connection)
{
    QLocalSocket *socket = connection->socket;
    if (!socket)
        return;
    if (connection->state == Connection::State::Acknowledged) {
        takeConfirmation(connection);
        return;
    }
    if (connection->state != Connection::State::Reading) {
        // Nothing more is expected of the sender.
        socket->readAll();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32)))
        return;
    QDataStream peek(socket->peek(sizeof(quint32)));
    peek.setVersion(kStreamVersion);
    quint32 size = 0;
    peek >> size;
    if (size > kMaxMessageBytes) {
        logError(QStringLiteral("Single instance: oversized message refused"));
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(sizeof(quint32) + size))
        return;
    socket->read(sizeof(quint32));
    if (!decodePayload(socket->read(size), connection->message, connection->files)) {
        logError(QStringLiteral("Single instance: malformed message refused"));
        socket->abort();
        return;
    }
    if (m_refusing) {
        refuse(*connection);
        return;
    }
    if (m_holdWhile && m_holdWhile()) {
        logLine('D', QStringLiteral("Single instance: message held until this instance knows whether it closes"));
        qInfo("Single instance: message held until this instance knows whether it closes");
        connection->state = Connection::State::Held;
        m_held.append(connection);
        socket->write(&kWait, 1);
        socket->flush();
        startHeartbeat();
        return;
    }
    acknowledge(*connection);
}

void CSingleInstance::acknowledge(Connection &connection)
{
    connection.state = Connection::State::Acknowledged;
    connection.socket->write(&kAck, 1);
    connection.socket->flush();
}

void CSingleInstance::takeConfirmation(const std::shared_ptr<Connection> &connection)
{
    char confirmation = 0;
    if (connection->socket->read(&confirmation, 1) != 1)
        return;
    connection->state = Connection::State::Done;
    if (confirmation != kCommit) {
        logError(QStringLiteral("Single instance: unexpected confirmation refused"));
        connection->socket->abort();
        return;
    }
    const QString message = std::exchange(connection->message, QString());
    if (connection->files.isEmpty()) {
        emit messageReceived(message, {}, 0);
        return;
    }
    // Its sender waits until the files are taken or handed back.
    connection->state = Connection::State::Delivered;
    connection->handOver = ++m_lastHandOver;
    m_delivered.insert(connection->handOver, connection);
    startHeartbeat();
    emit messageReceived(message, connection->files, connection->handOver);
}

bool CSingleInstance::takeHandOver(quint64 handOver)
{
    const std::shared_ptr<Connection> connection = m_delivered.take(handOver);
    if (!connection || connection->state != Connection::State::Delivered)
        return false;
    connection->state = Connection::State::Done;
    QLocalSocket *socket = connection->socket;
    // A sender that gave up has closed its end, though its disconnection may
    // not have been seen yet.
    char next = 0;
    if (!socket || socket->state() != QLocalSocket::ConnectedState
        || ::recv(int(socket->socketDescriptor()), &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0) {
        logError(QStringLiteral("Single instance: the sender gave up before its files were opened; dropped: ")
                 + connection->files.join(QLatin1Char(',')));
        return false;
    }
    socket->write(&kTaken, 1);
    socket->flush();
    socket->disconnectFromServer();
    return true;
}

void CSingleInstance::startHeartbeat()
{
    if (!m_heartbeat) {
        m_heartbeat = new QTimer(this);
        m_heartbeat->setInterval(kHeartbeatMs);
        connect(m_heartbeat, &QTimer::timeout, this, &CSingleInstance::keepWaitingSendersInformed);
    }
    if (!m_heartbeat->isActive())
        m_heartbeat->start();
}

void CSingleInstance::keepWaitingSendersInformed()
{
    if (m_held.isEmpty() && m_delivered.isEmpty()) {
        m_heartbeat->stop();
        return;
    }
    for (const auto &connections : {m_held, m_delivered.values()}) {
        for (const std::shared_ptr<Connection> &connection : connections) {
            if (connection->socket && connection->socket->state() == QLocalSocket::ConnectedState) {
                connection->socket->write(&kWait, 1);
                connection->socket->flush();
            }
        }
    }
}

void CSingleInstance::refuse(Connection &connection)
{
    logLine('D', QStringLiteral("Single instance: closing; the message is left to its sender"));
    connection.state = Connection::State::Done;
    connection.socket->write(&kRefuse, 1);
    connection.socket->flush();
    connection.socket->disconnectFromServer();
}

void CSingleInstance::takeHeldMessages()
{
    for (const std::shared_ptr<Connection> &connection : std::exchange(m_held, {})) {
        if (connection->socket && connection->state == Connection::State::Held)
            acknowledge(*connection);
    }
}

void CSingleInstance::refuseMessages()
{
    m_refusing = true;
    for (const std::shared_ptr<Connection> &connection : std::exchange(m_held, {})) {
        if (connection->socket && connection->state == Connection::State::Held)
            refuse(*connection);
    }
    for (const std::shared_ptr<Connection> &connection : std::exchange(m_delivered, {})) {
        if (connection->socket && connection->state == Connection::State::Delivered)
            refuse(*connection);
    }
}

bool CSingleInstance::sendMessage(const QString &message, const QStringList &files, int timeoutMs)
{
    return send(message, files, timeoutMs) == SendResult::Confirmed;
}

CSingleInstance::SendResult CSingleInstance::send(const QString &message, const QStringList &files, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const auto left = [&deadline]() { return int(qMax<qint64>(0, deadline.remainingTime())); };
    const QString path = socketPath();
    if (path.isEmpty())
        return SendResult::NoAnswer;
    QLocalSocket socket;
    m_runningPid = 0;
    // The holder of the lock may not listen yet when both started at once,
    // or no longer, as it ends.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(left()))
            break;
        socket.abort();
        if (!isRunning())
            return SendResult::InstanceLeaving; // ended meanwhile: this one holds the lock now
        if (cancelled())
            return SendResult::Cancelled;
        if (deadline.hasExpired())
            return SendResult::NoAnswer;
        QThread::msleep(quint64(qMin(50, left())));
    }
    // Not a word to a server of another user, whoever it claims to be.
    struct ucred server {};
    m_runningPid = peerCredentials(socket.socketDescriptor(), server) ? server.pid : 0;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        logError(QStringLiteral("Single instance: the server on ") + path
                 + QStringLiteral(" is not this user's; nothing sent"));
        socket.abort();
        return SendResult::ServerOfAnotherUser;
    }
    socket.write(encodeMessage(message, files));
    if (!socket.waitForBytesWritten(left()))
        return SendResult::NoAnswer;

    // The instance's next word. Until it says that it waits the time-out
    // holds; each kWait then gives it kSilenceMs more. Its end, or its
    // socket closed, is an instance that went.
    enum class Heard { Word, Silence, Gone, Cancelled };
    QDeadlineTimer silence = deadline;
    char answer = 0;
    bool waiting = false;
    const auto hear = [&]() {
        for (;;) {
            while (socket.bytesAvailable() > 0) {
                if (socket.read(&answer, 1) != 1)
                    return Heard::Gone;
                if (answer != kWait)
                    return Heard::Word;
                if (!std::exchange(waiting, true))
                    logLine('D', QStringLiteral("Single instance: the running instance has this start wait"));
                silence.setRemainingTime(kSilenceMs);
            }
            if (cancelled())
                return Heard::Cancelled;
            if (socket.state() != QLocalSocket::ConnectedState
                || (m_runningPid > 0 && QuitRequest::hasEnded(pid_t(m_runningPid))))
                return Heard::Gone;
            const qint64 quiet = silence.remainingTime();
            if (quiet == 0)
                return Heard::Silence;
            socket.waitForReadyRead(int(qMin<qint64>(kWaitSliceMs, quiet)));
        }
    };
    // Confirmed when the next word is `expected`; otherwise why not.
    const auto expect = [&](char expected) {
        switch (hear()) {
        case Heard::Word:
            if (answer == kRefuse)
                return SendResult::InstanceLeaving;
            return answer == expected ? SendResult::Confirmed : SendResult::NoAnswer;
        case Heard::Gone:
            return SendResult::InstanceLeaving;
        case Heard::Cancelled:
            return SendResult::Cancelled;
        case Heard::Silence:
            break;
        }
        return SendResult::NoAnswer;
    };

    SendResult result = expect(kAck);
    if (result != SendResult::Confirmed)
        return result;
    // Past this point the running instance acts on the message.
    socket.write(&kCommit, 1);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(qMax(left(), 1000)))
            return SendResult::NoAnswer;
    }
    if (!files.isEmpty()) {
        // The files stay this start's until the instance opens them.
        silence.setRemainingTime(kSilenceMs);
        result = expect(kTaken);
        if (result != SendResult::Confirmed)
            return result;
    }
    socket.disconnectFromServer();
    return SendResult::Confirmed;
}

bool CSingleInstance::waitUntilGone(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // An unknown process (0) is not taken for one that has ended.
        if (!isRunning() || (m_runningPid > 0 && QuitRequest::hasEnded(pid_t(m_runningPid))))
            return true;
        if (deadline.hasExpired() || cancelled())
            return false;
        QThread::msleep(kGonePollMs);
    }
}
