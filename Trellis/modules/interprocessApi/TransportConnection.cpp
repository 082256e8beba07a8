/*
 * Holds the common base of both directions: the output side gets its sender name at construction,
 * while the input side starts without one and is given it through setSenderId once an envelope is
 * read.
 */
#include "TransportConnection.h"

#include "Log.h"

namespace IPC {

CTransportConnection::CTransportConnection(const QString &receiverId, QObject *parent)
    : QObject(parent)
    , m_receiverId(receiverId)
{
    ASSERT(!receiverId.isEmpty());
}

QString CTransportConnection::errorString() const
{
    return QString();
}

CTransportOutputConnection::CTransportOutputConnection(const QString &receiverId, const QString &senderId,
                                                       QObject *parent)
    : CTransportConnection(receiverId, parent)
    , m_senderId(senderId)
{
    ASSERT(!senderId.isEmpty());
}

CTransportInputConnection::CTransportInputConnection(const QString &receiverId, QObject *parent)
    : CTransportConnection(receiverId, parent)
{
}

} // namespace IPC
