#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace IPC {

// A connection that carries data one way, from a sender endpoint to a
// receiver endpoint. Connections are made by a transport factory and stay its
// Qt children: users never delete them and hold them only during a call or
// through a QPointer.
class CTransportConnection : public QObject
{
    Q_OBJECT
public:
    CTransportConnection(const QString &receiverId, QObject *parent);

    QString receiverId() const { return m_receiverId; }

    // No connection of this system sets one: the gate's error texts for
    // connections are empty.
    virtual QString errorString() const;
    virtual QString senderId() const = 0;

signals:
    void disconnected();

protected:
    QString m_receiverId;
};

// Data from this process to receiverId().
class CTransportOutputConnection : public CTransportConnection
{
    Q_OBJECT
public:
    CTransportOutputConnection(const QString &receiverId, const QString &senderId, QObject *parent);

    QString senderId() const override { return m_senderId; }

    // Sends one payload as one message; the count of payload bytes written,
    // below 1 when nothing was sent.
    virtual qint64 send(const QByteArray &payload) = 0;

protected:
    QString m_senderId;
};

// Data from a peer to this process.
class CTransportInputConnection : public CTransportConnection
{
    Q_OBJECT
public:
    CTransportInputConnection(const QString &receiverId, QObject *parent);

    // The sender named by the envelope read last; empty until then.
    QString senderId() const override { return m_senderId; }
    void setSenderId(const QString &senderId) { m_senderId = senderId; }

    // Hands over the next whole message without waiting; its size, or 0 (and
    // an empty payload) when none is complete.
    virtual qint64 read(QByteArray &payload) = 0;

protected:
    QString m_senderId;
};

} // namespace IPC
