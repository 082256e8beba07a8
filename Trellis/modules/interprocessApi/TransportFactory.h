#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

namespace IPC {

class CTransportInputConnection;
class CTransportOutputConnection;

// One named endpoint of this process: a server for the peer's messages and
// the source of output connections to other endpoints by name. Everything
// lives on the thread that made the factory; its signals are delivered
// directly (the connection pointer is no registered meta-type).
class CTransportFactory : public QObject
{
    Q_OBJECT
public:
    CTransportFactory(const QString &endpointName, QObject *parent);

    QString endpointName() const { return m_endpointName; }

    // Clears *errorText first; on failure returns false with a description there.
    virtual bool startServer(QString *errorText = nullptr) = 0;
    virtual bool isServerStarted() const = 0;
    // Answered by outputConnectionReady or outputConnectionQueryError: later
    // when not blocking, before the call returns when blocking.
    virtual void queryOutputConnection(const QString &receiverId, bool blocking, int timeoutMs) = 0;
    virtual CTransportInputConnection *currentInputConnection() = 0;
    // Called by the gate when it has finished with a connection.
    virtual void releaseOutputConnection(CTransportOutputConnection *pConnection);
    virtual void releaseInputConnection(CTransportInputConnection *pConnection);

signals:
    void outputConnectionReady(IPC::CTransportOutputConnection *pConnection);
    void outputConnectionQueryError(QString strReceiverId, QString strError);
    void newInputConnectionAvailable();
    // A connection of the factory was lost. The image saver quits on it.
    void fatalError();

private:
    QString m_endpointName;
};

} // namespace IPC
