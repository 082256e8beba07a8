#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace ApplicationCommand {
class CApplicationCommand;
}

namespace IPC {
class CTransportFactory;
class CTransportGate;
}

namespace Orvane_IPC_Protocol {

// The protocol end of one process: encoded commands go to the gate, received
// messages come back as command objects. Lives on the thread of its factory.
class CDataExchange : public QObject
{
    Q_OBJECT
public:
    explicit CDataExchange(QObject *parent = nullptr);
    ~CDataExchange() override;

    // Creates, replaces or (with null) removes the gate; a replaced gate's
    // queued messages are lost. The factory is not owned.
    void setTransport(IPC::CTransportFactory *pTransport);
    void sendData(const QString &receiverId, const QByteArray &data, bool blocking);

    // Whether messages from senderId are accepted; called for every message
    // that decodes. Here every sender is.
    virtual bool registerSender(const QString &senderId);

signals:
    void dataWasSent(qlonglong nWrittenBytes);
    void sendingErrorOccurred(QString err);
    void readingErrorOccurred(QString err);
    // The command is lent for the emission only and deleted when it returns:
    // connect with Qt::DirectConnection and copy what is needed later.
    void newCommandRecieved(const ApplicationCommand::CApplicationCommand *cmd);

protected slots:
    void onIncomingDataReceived(QString senderId, QByteArray data);
    void onDataWasSent(QString receiverId, qlonglong nWrittenBytes);
    void onSendingErrorOccurred(QString receiverId, QString err);
    void onReadingErrorOccurred(QString senderId, QString err);

private:
    IPC::CTransportGate *m_pGate = nullptr;
};

} // namespace Orvane_IPC_Protocol
