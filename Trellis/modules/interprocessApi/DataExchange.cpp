/*
 * Moves commands between the application and the gate: bytes given to sendData go straight to the
 * gate, while bytes that arrive are decoded to a protocol message, then to a command, which
 * newCommandRecieved hands out. setTransport must have installed a gate before sendData can do
 * anything. The gate's results are passed on without the peer's name, and errors are logged first.
 */
#include "DataExchange.h"

#include "ApplicationCommand.h"
#include "JSonProtocolData.h"
#include "Log.h"
#include "TransportGate.h"

#include <memory>

namespace Orvane_IPC_Protocol {

CDataExchange::CDataExchange(QObject *parent)
    : QObject(parent)
{
}

CDataExchange::~CDataExchange()
{
    // Deleting a null gate is harmless, and the explicit delete takes the gate off this object's
    // child list, so QObject does not delete it again.
    delete m_pGate;
}

void CDataExchange::setTransport(IPC::CTransportFactory *pTransport)
{
    IPC::CTransportGate *previous = m_pGate;
    m_pGate = nullptr;
    if (pTransport) {
        m_pGate = new IPC::CTransportGate(pTransport, this);
        connect(m_pGate, &IPC::CTransportGate::dataWasSent, this, &CDataExchange::onDataWasSent);
        connect(m_pGate, &IPC::CTransportGate::incomingDataReceived, this, &CDataExchange::onIncomingDataReceived);
        connect(m_pGate, &IPC::CTransportGate::sendingErrorOccurred, this, &CDataExchange::onSendingErrorOccurred);
        connect(m_pGate, &IPC::CTransportGate::readingErrorOccurred, this, &CDataExchange::onReadingErrorOccurred);
    }
    // Deleted last, when m_pGate already points at the successor or is null, so the member never
    // dangles.
    delete previous;
}

void CDataExchange::sendData(const QString &receiverId, const QByteArray &data, bool blocking)
{
    ASSERT_X_RETURN(m_pGate, QStringLiteral("no transport"));
    m_pGate->sendData(receiverId, data, blocking);
}

bool CDataExchange::registerSender(const QString &)
{
    return true;
}

void CDataExchange::onIncomingDataReceived(QString senderId, QByteArray data)
{
    if (senderId.isEmpty())
        return;
    const QSharedPointer<IPC::CProtocolData> message(IPC::CJSonProtocolData::fromByteArray(data));
    if (!message) {
        ASSERT(false);
        return;
    }
    // Asked only after decoding, so bytes that are no message never reach an override of
    // registerSender.
    if (!registerSender(senderId))
        return;
    const std::unique_ptr<ApplicationCommand::CApplicationCommand> command(ApplicationCommand::createCommand(message));
    ASSERT_X_RETURN(command, QStringLiteral("unknown protocol data"));
    emit newCommandRecieved(command.get());
}

void CDataExchange::onDataWasSent(QString, qlonglong nWrittenBytes)
{
    emit dataWasSent(nWrittenBytes);
}

void CDataExchange::onSendingErrorOccurred(QString, QString err)
{
    OrvaneUtils::logError(QStringLiteral("IPC sending error occurred: %1").arg(err));
    emit sendingErrorOccurred(err);
}

void CDataExchange::onReadingErrorOccurred(QString, QString err)
{
    OrvaneUtils::logError(QStringLiteral("IPC reading error occurred: %1").arg(err));
    emit readingErrorOccurred(err);
}

} // namespace Orvane_IPC_Protocol
