#pragma once

#include "TransportFactory.h"

#include <memory>

class QTcpSocket;

namespace IPC {

// The TCP endpoint of this process on 127.0.0.1. Its server listens on a
// port found through the settings store and serves one authenticated input
// connection; its output connections present the receiver's stored secret.
class CTcpSocketFactory : public CTransportFactory
{
    Q_OBJECT
public:
    explicit CTcpSocketFactory(const QString &endpointName, QObject *parent = nullptr);
    ~CTcpSocketFactory() override;

    bool startServer(QString *errorText = nullptr) override;
    bool isServerStarted() const override;
    void queryOutputConnection(const QString &receiverId, bool blocking, int timeoutMs) override;
    CTransportInputConnection *currentInputConnection() override;

    // The port listened on, or 0.
    int serverPort() const;

private slots:
    void onNewServerConnection();
    void onRemoveHostClosed();
    void onReceiverIsAvailable(QString strReceiverId, QTcpSocket *pRawSocket);

private:
    void acceptInputSocket(QTcpSocket *socket);
    void onOutputDisconnected(const QString &receiverId);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace IPC
