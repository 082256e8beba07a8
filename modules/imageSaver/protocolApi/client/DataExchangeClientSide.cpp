#include "DataExchangeClientSide.h"

#include "ApplicationCommand.h"
#include "ReportCommands.h"
#include "Log.h"
#include "Settings.h"
#include "TcpFrameParser.h"
#include "TcpSessionSecret.h"
#include "TransportFactory.h"
#include "TransportGate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

#include <unistd.h>

namespace Orvane_IPC_Protocol {

namespace {
const QString kSaverEndpoint = QStringLiteral("ImageSaverDaemon");
const QString kOwnEndpoint = QStringLiteral("Orvane Lineavo 3");
constexpr int kKillAfterTerminateMs = 10000;

// The saver runs in a session of its own: a terminal's Ctrl+C or hang-up goes
// to the program's process group only, and the program decides what becomes
// of the files still being saved. The saver still ends with the program (its
// parent-death signal) and with its link.
class CSaverQProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override { ::setsid(); }
};
} // namespace

CImageSaverProcess::CImageSaverProcess(QObject *parent)
    : QObject(parent)
    , m_process(new CSaverQProcess(this))
{
    // The saver's output goes where ours goes; nothing reads its pipes.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(m_process, &QProcess::started, this, &CImageSaverProcess::onStarted);
    connect(m_process, &QProcess::stateChanged, this, &CImageSaverProcess::onStateChanged);
    connect(m_process, &QProcess::errorOccurred, this, &CImageSaverProcess::onErrorOccurred);
}

void CImageSaverProcess::onStarted()
{
    m_pid = m_process->processId();
    emit started();
}

void CImageSaverProcess::onStateChanged(QProcess::ProcessState state)
{
    if (state != QProcess::NotRunning)
        return;
    if (hasStarted()) {
        emit closed();
    } else if (!m_failureReported) {
        m_failureReported = true;
        emit failedToStart();
    }
}

void CImageSaverProcess::onErrorOccurred(QProcess::ProcessError error)
{
    if (error == QProcess::Crashed && hasStarted()) {
        emit crashed();
    } else if (error == QProcess::FailedToStart && !hasStarted() && !m_failureReported) {
        m_failureReported = true;
        emit failedToStart();
    }
}

CDataExchangeClientSide::CDataExchangeClientSide(QObject *parent)
    : CDataExchange(parent)
{
}

CDataExchangeClientSide::~CDataExchangeClientSide()
{
    // The quit command went out only when the gate was there to take it.
    const bool toldToQuit = m_quitSent && m_hasGate && m_queue.isEmpty();
    m_queue.clear();
    setTransport(nullptr);
    if (m_process) {
        QProcess *process = m_process->process();
        // A saver whose start has not been reported yet is let start first:
        // before its exec it still has this process's signal handlers.
        if (process->state() == QProcess::Starting)
            process->waitForStarted(5000);
        // A saver that was told to quit gets a moment to do so; any other is
        // asked to end as its parent's end would ask it.
        if (process->state() == QProcess::Running) {
            if (!toldToQuit)
                process->terminate();
            process->waitForFinished(5000);
        }
        process->disconnect(m_process);
        delete m_process;
    }
}

QString CDataExchangeClientSide::saverProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lnvo3_saver");
}

bool CDataExchangeClientSide::send(const ApplicationCommand::CApplicationCommand &command, bool blocking)
{
    const QByteArray bytes = command.toByteArray();
    if (IPC::CTransportGate::envelopeSize(kOwnEndpoint, bytes) > IPC::CTcpFrameParser::kMaxFrameBytes) {
        OrvaneUtils::logError(QStringLiteral("IPC sending error occurred: message too large"));
        return false;
    }
    if (dynamic_cast<const ApplicationCommand::CQuitCommand *>(&command))
        m_quitSent = true;
    if (!m_hasGate) {
        m_queue.append(bytes);
        return true;
    }
    flushQueue();
    sendData(kSaverEndpoint, bytes, blocking);
    return true;
}

void CDataExchangeClientSide::flushQueue()
{
    if (!m_hasGate)
        return;
    const QList<QByteArray> queued = m_queue;
    m_queue.clear();
    for (const QByteArray &bytes : queued)
        sendData(kSaverEndpoint, bytes, false);
}

void CDataExchangeClientSide::open(IPC::CTransportFactory *pTransport)
{
    if (m_hasGate || m_process)
        return;
    ASSERT_X_RETURN(pTransport, QStringLiteral("no transport for the image saver"));
    m_pendingTransport = pTransport;

    // Only the new saver's secret may be presented: until it has listened
    // and stored its own, the transport makes no attempt.
    {
        OrvaneUtils::CSettings settings(nullptr, true);
        settings.remove(IPC::TcpSessionSecret::secretKey(kSaverEndpoint));
        settings.sync();
    }

    auto *wrapper = new CImageSaverProcess();
    m_process = wrapper;
    connect(wrapper, &CImageSaverProcess::started, this, &CDataExchangeClientSide::onDaemonStarted);
    connect(wrapper, &CImageSaverProcess::failedToStart, this, &CDataExchangeClientSide::onDaemonStartFailed);
    connect(wrapper, &CImageSaverProcess::crashed, this, &CDataExchangeClientSide::onDaemonClosed);
    connect(wrapper, &CImageSaverProcess::closed, this, &CDataExchangeClientSide::onDaemonClosed);

    const QString program = saverProgram();
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        OrvaneUtils::logError(QStringLiteral("unable to start image saver: %1 is missing").arg(program));
        // Reported from the event loop, as a failure of the process would be.
        QMetaObject::invokeMethod(wrapper, [wrapper] { wrapper->onErrorOccurred(QProcess::FailedToStart); },
                                  Qt::QueuedConnection);
        return;
    }
    wrapper->process()->start(program, QStringList());
}

void CDataExchangeClientSide::onDaemonStarted()
{
    if (!m_process || sender() != m_process)
        return;
    m_lastPid = m_process->pid();
    if (!m_pendingTransport) {
        // The transport went away while the saver started.
        terminateSaver();
        return;
    }
    setTransport(m_pendingTransport);
    m_hasGate = true;
    flushQueue();
    emit daemonStarted();
}

void CDataExchangeClientSide::onDaemonStartFailed()
{
    if (!m_process || sender() != m_process)
        return;
    ASSERT_X(false, QStringLiteral("unable to start image saver"));
    m_queue.clear();
    forgetProcess();
    emit daemonStartFailed();
}

void CDataExchangeClientSide::onDaemonClosed()
{
    // A crash is reported as an error and then as the end of the process:
    // the second report finds nothing left.
    if (!m_process || (sender() && sender() != m_process))
        return;
    m_queue.clear();
    if (m_hasGate) {
        m_hasGate = false;
        setTransport(nullptr);
    }
    forgetProcess();
    emit daemonClosed();
}

void CDataExchangeClientSide::forgetProcess()
{
    CImageSaverProcess *wrapper = m_process;
    m_process.clear();
    m_pendingTransport.clear();
    if (wrapper) {
        wrapper->disconnect(this);
        // Runs inside the wrapper's own signal.
        wrapper->deleteLater();
    }
}

void CDataExchangeClientSide::terminateSaver()
{
    if (!m_process)
        return;
    QProcess *process = m_process->process();
    if (process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    QTimer::singleShot(kKillAfterTerminateMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

bool CDataExchangeClientSide::registerSender(const QString &senderId)
{
    if (senderId == kSaverEndpoint)
        return true;
    ASSERT_X(false, QStringLiteral("message from unexpected sender %1 dropped").arg(senderId));
    return false;
}

} // namespace Orvane_IPC_Protocol
