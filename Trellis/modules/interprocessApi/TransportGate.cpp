/*
 * Queues outgoing messages per receiver and drains a queue when the factory supplies a connection:
 * sendData appends and asks, and the sending happens in onOutputConnectionReady. A failed send
 * keeps its message and asks again, whereas a failed query empties the receiver's queue. Incoming
 * data takes a shorter path of one read, one envelope and one signal. Emitted signals can run code
 * that deletes the gate or adds to a queue, so the slots settle their state before emitting or
 * recheck it afterwards.
 */
#include "TransportGate.h"

#include "Log.h"
#include "TcpFrameParser.h"
#include "TransportConnection.h"
#include "TransportFactory.h"

#include <QtCore/QDataStream>

namespace IPC {

namespace {
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_5_7; // 17
constexpr int kQueryTimeoutMs = 60000;
} // namespace

CTransportGate::CTransportGate(CTransportFactory *pFactory, QObject *parent)
    : QObject(parent)
    , m_pFactory(pFactory)
{
    ASSERT_X_RETURN(pFactory, QStringLiteral("no transport factory"));
    connect(pFactory, &CTransportFactory::newInputConnectionAvailable, this, &CTransportGate::onNewInputConnection);
    connect(pFactory, &CTransportFactory::outputConnectionReady, this, &CTransportGate::onOutputConnectionReady);
    connect(pFactory, &CTransportFactory::outputConnectionQueryError, this,
            &CTransportGate::onOutputConnectionQueryError);
}

CTransportGate::~CTransportGate()
{
    // Done before the members go, so no factory signal can reach a partly destroyed gate.
    if (m_pFactory)
        m_pFactory->disconnect(this);
}

QByteArray CTransportGate::envelope(const QString &senderId, const QByteArray &message)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << senderId << message;
    return bytes;
}

qint64 CTransportGate::envelopeSize(const QString &senderId, const QByteArray &message)
{
    // Both parts carry a 4-byte length and the name is UTF-16: sender "ab" with a 10-byte message
    // gives 4 + 4 + 4 + 10 = 22.
    return 4 + 2 * qint64(senderId.size()) + 4 + message.size();
}

bool CTransportGate::readEnvelope(const QByteArray &payload, QString *senderId, QByteArray *message)
{
    QDataStream stream(payload);
    stream.setVersion(kStreamVersion);
    QString sender;
    QByteArray data;
    stream >> sender >> data;
    *senderId = sender;
    *message = data;
    return stream.status() == QDataStream::Ok;
}

void CTransportGate::sendData(const QString &receiverId, const QByteArray &data, bool blocking)
{
    if (!m_pFactory || receiverId.isEmpty() || receiverId == m_pFactory->endpointName() || data.isEmpty())
        return;
    if (envelopeSize(m_pFactory->endpointName(), data) > CTcpFrameParser::kMaxFrameBytes) {
        // Never queued: the queue behind it would wait for ever.
        emit sendingErrorOccurred(receiverId, QStringLiteral("message too large"));
        return;
    }
    // Queued before the query, because a blocking query is answered before it returns and the slot
    // then expects to find the entry.
    m_pendingData[receiverId].append(data);
    m_blocking[receiverId] = blocking;
    query(receiverId);
}

void CTransportGate::query(const QString &receiverId)
{
    if (m_pFactory)
        m_pFactory->queryOutputConnection(receiverId, m_blocking.value(receiverId), kQueryTimeoutMs);
}

void CTransportGate::onOutputConnectionReady(CTransportOutputConnection *pConnection)
{
    if (!pConnection)
        return;
    QPointer<CTransportGate> self(this);
    QPointer<CTransportOutputConnection> connection(pConnection);
    const QString receiverId = pConnection->receiverId();
    auto entry = m_pendingData.find(receiverId);
    if (entry == m_pendingData.end()) {
        ASSERT(false);
        if (m_pFactory)
            m_pFactory->releaseOutputConnection(pConnection);
        return;
    }
    // The queue is looked up afresh each round since a slot may have changed the hash, and self is
    // tested first so that a deleted gate's members are not read.
    while (self && connection && !m_pendingData.value(receiverId).isEmpty()) {
        const QByteArray message = m_pendingData.value(receiverId).first();
        const QString senderId = connection->senderId();
        // Covers the name but not the message's own 4-byte length: for "ab" and 10 bytes it is 12
        // - 4 = 8, so a full send reports 22 - 8 = 14, and a send returning 0 gives -8, a failure.
        const qint64 headerSize = envelopeSize(senderId, QByteArray()) - 4;
        const qint64 written = connection->send(envelope(senderId, message)) - headerSize;
        if (written <= 0) {
            // The message stays at the head; the factory is asked again for a
            // live connection, after this slot has returned.
            const QString error = connection ? connection->errorString() : QString();
            emit sendingErrorOccurred(receiverId, error);
            if (self)
                QMetaObject::invokeMethod(this, [this, receiverId] { query(receiverId); }, Qt::QueuedConnection);
            break;
        }
        // Removed before the signal, so a slot that sends again cannot make the same message go
        // out twice.
        m_pendingData[receiverId].removeFirst();
        emit dataWasSent(receiverId, written);
    }
    if (self && m_pFactory && connection)
        m_pFactory->releaseOutputConnection(connection);
}

void CTransportGate::onOutputConnectionQueryError(QString strReceiverId, QString strError)
{
    auto entry = m_pendingData.find(strReceiverId);
    if (entry == m_pendingData.end())
        return;
    // Counted and cleared before emitting, so messages queued by a slot survive; the emptied entry
    // stays in the hash.
    const int dropped = entry->size();
    entry->clear();
    emit sendingErrorOccurred(strReceiverId, QStringLiteral("%1 message(s) not delivered: %2").arg(dropped).arg(strError));
}

void CTransportGate::onNewInputConnection()
{
    if (!m_pFactory)
        return;
    CTransportInputConnection *connection = m_pFactory->currentInputConnection();
    ASSERT_X_RETURN(connection, QStringLiteral("no input connection"));
    QByteArray payload;
    QByteArray message;
    if (connection->read(payload) > 0) {
        QString senderId;
        readEnvelope(payload, &senderId, &message);
        connection->setSenderId(senderId);
    }
    // Copied before the release, after which the connection is no longer touched; when nothing was
    // read, the name is still that of the previous envelope.
    const QString senderId = connection->senderId();
    const QString error = connection->errorString();
    m_pFactory->releaseInputConnection(connection);
    if (!message.isEmpty())
        emit incomingDataReceived(senderId, message);
    else
        emit readingErrorOccurred(senderId, error);
}

} // namespace IPC
