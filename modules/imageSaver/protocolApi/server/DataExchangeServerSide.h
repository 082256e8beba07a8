#pragma once

#include "DataExchange.h"

#include <QtCore/QSet>

namespace Orvane_IPC_Protocol {

// The saver's end of the link: remembers every endpoint that has sent it a
// message (only authenticated connections deliver any) and sends each report
// to all of them.
class CDataExchangeServerSide : public CDataExchange
{
    Q_OBJECT
public:
    explicit CDataExchangeServerSide(QObject *parent = nullptr);

    bool registerSender(const QString &senderId) override;
    // Without waiting: a reply must never re-enter the command handling, and
    // the queue may call this while it holds its lock. Failures come back as
    // sendingErrorOccurred.
    void sendCommand(const ApplicationCommand::CApplicationCommand &command);

    const QSet<QString> &clients() const { return m_clients; }

private:
    QSet<QString> m_clients;
};

} // namespace Orvane_IPC_Protocol
