#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

namespace IPC {

class CTransportFactory;
class CTransportOutputConnection;

// Joins one data exchange to one transport factory. Outgoing messages wait in
// a queue per receiver until the factory hands over a connection; each goes
// out in its own frame inside an envelope naming the sender. The gate is a
// child of its data exchange; it never deletes the factory.
class CTransportGate : public QObject
{
    Q_OBJECT
public:
    CTransportGate(CTransportFactory *pFactory, QObject *parent);
    ~CTransportGate() override;

    // Queues one message for receiverId and asks for a connection (60 s).
    // Empty or self-addressed messages are dropped silently; a message whose
    // envelope would exceed the frame cap is dropped with sendingErrorOccurred.
    void sendData(const QString &receiverId, const QByteArray &data, bool blocking);

    // The envelope: a version-17 data stream of the sender's name, then the message.
    static QByteArray envelope(const QString &senderId, const QByteArray &message);
    // False when the payload holds no complete envelope; the parts read are set anyway.
    static bool readEnvelope(const QByteArray &payload, QString *senderId, QByteArray *message);
    static qint64 envelopeSize(const QString &senderId, const QByteArray &message);

signals:
    void dataWasSent(QString receiverId, qlonglong nWrittenBytes);
    void incomingDataReceived(QString senderId, QByteArray data);
    void sendingErrorOccurred(QString receiverId, QString err);
    void readingErrorOccurred(QString senderId, QString err);

private slots:
    void onNewInputConnection();
    void onOutputConnectionReady(IPC::CTransportOutputConnection *pConnection);
    void onOutputConnectionQueryError(QString strReceiverId, QString strError);

private:
    void query(const QString &receiverId);

    QPointer<CTransportFactory> m_pFactory;
    QHash<QString, QList<QByteArray>> m_pendingData;
    // Mode of the last sendData per receiver, for the query that follows a failed send.
    QHash<QString, bool> m_blocking;
};

} // namespace IPC
