#pragma once

// The main program's end of the link to the image saver. It starts
// lnvo3_saver from the program's own folder, sets its gate once the process
// has started (the transport retries until the saver listens), queues what
// is sent before that, and reports the saver's end. Nothing here waits on
// the GUI thread; no process but its own child is ever signalled.

#include "DataExchange.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QProcess>

namespace ApplicationCommand {
class CApplicationCommand;
}

namespace IPC {
class CTransportFactory;
}

namespace Orvane_IPC_Protocol {

// Wraps the saver's QProcess and turns its notifications into signals.
class CImageSaverProcess : public QObject
{
    Q_OBJECT
public:
    explicit CImageSaverProcess(QObject *parent = nullptr);

    QProcess *process() const { return m_process; }
    // Recorded when the process reports it has started; 0 before.
    qint64 pid() const { return m_pid; }
    bool hasStarted() const { return m_pid > 0; }

signals:
    void started();
    // The process never ran (missing program, exec failure).
    void failedToStart();
    void crashed();
    void closed();

public slots:
    void onStateChanged(QProcess::ProcessState state);
    void onErrorOccurred(QProcess::ProcessError error);

private slots:
    void onStarted();

private:
    QProcess *m_process;
    qint64 m_pid = 0;
    bool m_failureReported = false;
};

class CDataExchangeClientSide : public CDataExchange
{
    Q_OBJECT
public:
    explicit CDataExchangeClientSide(QObject *parent = nullptr);
    // Deletes the queue and the gate; a saver still running is given up to
    // 5 s to end, on the quit command sent or else on SIGTERM.
    ~CDataExchangeClientSide() override;

    // Queues the command until the gate exists, else sends it. False, and
    // nothing queued, when its frame would exceed the link's limit.
    bool send(const ApplicationCommand::CApplicationCommand &command, bool blocking = false);

    bool hasGate() const { return m_hasGate; }
    // A saver process has been started and has not ended yet.
    bool isSaverAlive() const { return !m_process.isNull(); }
    // The PID of the last saver this client started, kept after its end.
    qint64 lastSaverPid() const { return m_lastPid; }
    int queuedMessageCount() const { return m_queue.size(); }

    // Ends a saver whose link is dead: SIGTERM, SIGKILL 10 s later if it is
    // still there. Only this client's own child is signalled.
    void terminateSaver();

    // Only the authenticated saver endpoint is heard.
    bool registerSender(const QString &senderId) override;

    // applicationDirPath() + "/lnvo3_saver".
    static QString saverProgram();

signals:
    // The saver has started and the gate is set; the queue went out.
    void daemonStarted();
    // The saver could not be started; the queue was dropped.
    void daemonStartFailed();
    // The saver that had started has ended (once per saver).
    void daemonClosed();

public slots:
    // Starts the saver over pTransport, whose input server must listen.
    // Does nothing while a saver is starting or linked.
    void open(IPC::CTransportFactory *pTransport);
    void onDaemonClosed();

private slots:
    void onDaemonStarted();
    void onDaemonStartFailed();

private:
    void flushQueue();
    void forgetProcess();

    QPointer<CImageSaverProcess> m_process;
    QPointer<IPC::CTransportFactory> m_pendingTransport;
    QList<QByteArray> m_queue;
    bool m_hasGate = false;
    bool m_quitSent = false;
    qint64 m_lastPid = 0;
};

} // namespace Orvane_IPC_Protocol
