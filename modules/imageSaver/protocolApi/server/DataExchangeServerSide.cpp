/*
 * Collects the ids of message senders and sends each command to them, so a client gets reports
 * only after its own first message.
 */
#include "DataExchangeServerSide.h"

#include "ApplicationCommand.h"

namespace Orvane_IPC_Protocol {

namespace {
const QString kOwnEndpoint = QStringLiteral("ImageSaverDaemon");
}

CDataExchangeServerSide::CDataExchangeServerSide(QObject *parent)
    : CDataExchange(parent)
{
}

bool CDataExchangeServerSide::registerSender(const QString &senderId)
{
    // Every sender is accepted, but an empty id gives no endpoint to reply to and is not stored.
    if (!senderId.isEmpty())
        m_clients.insert(senderId);
    return true;
}

void CDataExchangeServerSide::sendCommand(const ApplicationCommand::CApplicationCommand &command)
{
    for (const QString &client : qAsConst(m_clients)) {
        const QByteArray bytes = command.toByteArray();
        if (client == kOwnEndpoint || bytes.isEmpty())
            continue;
        sendData(client, bytes, false);
    }
}

} // namespace Orvane_IPC_Protocol
