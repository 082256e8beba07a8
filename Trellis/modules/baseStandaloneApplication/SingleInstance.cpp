#include "SingleInstance.h"

#include <Log.h>
#include <storageLocation.h>

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

namespace {

// Guards against a peer announcing an absurd message size or file count.
constexpr quint32 kMaxMessageBytes = 1u << 20;
constexpr quint32 kMaxFiles = 10000;
constexpr char kAck = 'A';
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

} // namespace

bool CSingleInstance::peerIsThisUser(qintptr socketDescriptor)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred
           && cred.uid == ::getuid();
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

QString CSingleInstance::lockFolder()
{
    const QString folder = CStorageLocation::sessionSingleAppDirectory();
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString CSingleInstance::socketPath() const
{
    return lockFolder() + QLatin1Char('/') + m_socketName;
}

QString CSingleInstance::lockFilePath() const
{
    return socketPath() + QStringLiteral("-lockfile");
}

bool CSingleInstance::isRunning()
{
    if (m_server)
        return false;
    if (m_lockFd < 0) {
        const QByteArray path = QFile::encodeName(lockFilePath());
        m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd < 0) {
            logError(QStringLiteral("Single instance: cannot open the lock file ") + lockFilePath());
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
    if (!m_server->listen(socketPath()))
        logError(QStringLiteral("Single instance: cannot listen on ") + socketPath() + QStringLiteral(": ")
                 + m_server->errorString());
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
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
            QString message;
            QStringList files;
            if (!decodePayload(socket->read(size), message, files)) {
                logError(QStringLiteral("Single instance: malformed message refused"));
                socket->abort();
                return;
            }
            socket->write(&kAck, 1);
            socket->flush();
            emit messageReceived(message, files);
        });
    }
}

bool CSingleInstance::sendMessage(const QString &message, const QStringList &files, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encodeMessage(message, files));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAck;
}
