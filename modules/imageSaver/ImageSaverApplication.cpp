/*
 * Takes file-save requests from a client program over a TCP link, runs them through a background
 * queue and sends the queue's signals back as reply commands. The constructor wires transport,
 * protocol layer and queue together and starts the server last; if that fails, all three pointers
 * end null and isLinkReady() returns false. Each file command becomes a data block for the queue,
 * whose started, processed and progress signals reach the slots that build the replies. A progress
 * report with a total of zero starts the idle countdown, and the next file command drops it. The
 * quit command and link errors all end in quitWithoutReplies().
 */
#include "ImageSaverApplication.h"

#include "DataExchangeServerSide.h"
#include "TaskQueue.h"

#include <FileCommands.h>
#include <ReportCommands.h>
#include <TcpSocketFactory.h>

#include <DelayedCall.h>
#include <Log.h>

#include <OrvaneFramework/LuaSerializer.h>

#include <QtNetwork/QNetworkInterface>

#include <cstdlib>

using namespace ORVANE_NAMESPACE;
namespace Cmd = ApplicationCommand;

namespace {

const QString kEndpoint = QStringLiteral("ImageSaverDaemon");
constexpr int kIdleQuitMs = 60000;

// 127.0.0.1 can still be listened on while the loopback interface is down,
// but nothing can connect to it then. Down only when the system lists its
// loopback interfaces and none is up, in each of a few readings: a listing
// that fails or names none leaves the decision to listening.
bool loopbackIsDown()
{
    for (int reading = 0; reading < 3; ++reading) {
        bool listed = false;
        bool up = false;
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &interface : interfaces) {
            if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack))
                continue;
            listed = true;
            // One loopback interface that is up is enough: with one down and one up, the "or"
            // keeps this true in whichever order they are listed.
            up = up || interface.flags().testFlag(QNetworkInterface::IsUp);
        }
        // One reading can settle that the loopback is usable, but "down" needs three in a row:
        // down, down, up returns false on the third pass.
        if (!listed || up)
            return false;
    }
    return true;
}

} // namespace

CImageSaverApplication::CImageSaverApplication(int &argc, char **argv)
    : QCoreApplication(argc, argv)
{
    // Fills the command table before the server can receive anything. createCommand() would also
    // fill it on first use, and the repeated call does nothing.
    Cmd::registerCommandFactories();
    // Has no parent yet: until startServer() succeeds, the constructor owns the factory and must
    // delete it itself on failure.
    m_factory = new IPC::CTcpSocketFactory(kEndpoint);
    m_serverSide = new Orvane_IPC_Protocol::CDataExchangeServerSide(this);
    m_serverSide->setTransport(m_factory);

    connect(m_factory, &IPC::CTransportFactory::fatalError, this, &CImageSaverApplication::onTransportFatalError);
    // The command is lent for the emission only: handled directly.
    connect(m_serverSide, &Orvane_IPC_Protocol::CDataExchange::newCommandRecieved, this,
            &CImageSaverApplication::onNewCommandRecieved, Qt::DirectConnection);
    connect(m_serverSide, &Orvane_IPC_Protocol::CDataExchange::sendingErrorOccurred, this,
            &CImageSaverApplication::onSendingErrorOccurred);
    connect(m_serverSide, &Orvane_IPC_Protocol::CDataExchange::readingErrorOccurred, this,
            &CImageSaverApplication::onReadingErrorOccurred);

    m_taskQueue = new BackgroundProcessing::CBaseBackgroundImageSaveTaskQueue(this);
    using Queue = BackgroundProcessing::CBaseBackgroundImageSaveTaskQueue;
    connect(m_taskQueue, &Queue::processingStarted, this, &CImageSaverApplication::onProcessingStarted);
    connect(m_taskQueue, &Queue::fileProcessed, this, &CImageSaverApplication::onFileProcessed);
    connect(m_taskQueue, &Queue::progressChanged, this, &CImageSaverApplication::onProcessingProgressChanged);

    // Preset for the case where the && below stops before startServer(); otherwise startServer()
    // gets the string's address and can put its own reason there.
    QString error = QStringLiteral("the loopback interface is down");
    if (!loopbackIsDown() && m_factory->startServer(&error)) {
        // As a child, the factory is destroyed by the QObject base destructor, so after the
        // destructor body has deleted m_serverSide, which uses it as transport.
        m_factory->setParent(this);
        return;
    }
    // Users go before what they use: queue, protocol layer, then the transport. The pointers are
    // nulled because the destructor deletes the first two again and isLinkReady() tests them.
    delete m_taskQueue;
    m_taskQueue = nullptr;
    delete m_serverSide;
    m_serverSide = nullptr;
    ASSERT_X(false, error);
    delete m_factory;
    m_factory = nullptr;
}

CImageSaverApplication::~CImageSaverApplication()
{
    // The queue waits for its worker and stops the engine before the link goes.
    delete m_taskQueue;
    m_taskQueue = nullptr;
    delete m_serverSide;
    m_serverSide = nullptr;
}

bool CImageSaverApplication::isLinkReady() const
{
    return m_serverSide && m_factory && m_factory->isServerStarted();
}

void CImageSaverApplication::quitWithoutReplies()
{
    if (m_taskQueue) {
        // Must come before clear(): a signal emitted while the queue is being cleared would
        // otherwise still become a reply. It cuts every connection from the queue, so no later
        // result is reported either.
        QObject::disconnect(m_taskQueue, nullptr, nullptr, nullptr);
        m_taskQueue->clear();
    }
    quit();
}

void CImageSaverApplication::onNewCommandRecieved(const Cmd::CApplicationCommand *command)
{
    if (dynamic_cast<const Cmd::CQuitCommand *>(command)) {
        quitWithoutReplies();
    } else if (dynamic_cast<const Cmd::CCancelPendingTasksCommand *>(command)) {
        // Unlike quitting, cancelling leaves the queue's signals connected, so replies still go
        // out and new files can be accepted.
        if (m_taskQueue)
            m_taskQueue->clear();
    } else if (dynamic_cast<const Cmd::CFileProcessCommand *>(command)) {
        handleFileProcess(*command);
    } else if (dynamic_cast<const Cmd::CCrashCommand *>(command)) {
        // Recorded by the crash reporter like any crash.
        std::abort();
    } else {
        ASSERT(false);
    }
}

void CImageSaverApplication::handleFileProcess(const Cmd::CApplicationCommand &command)
{
    // The command is only lent for the duration of the signal, so everything the task needs is
    // copied into this block, which the queue can keep.
    auto data = ImageProcessingDataPtr::create();
    data->inputFile = QFileInfo(command.parameter(Cmd::Keys::InputFileName).toString());
    data->outputFile = QFileInfo(command.parameter(Cmd::Keys::OutputFileName).toString());
    const QString text = command.parameter(Cmd::Keys::Dictionary).toString();
    // Three outcomes: empty text leaves the dictionary fields untouched, text that reads as a
    // dictionary fills it, and anything else sets dictionaryUnreadable. The task is queued in each
    // case, so the flag is what tells the queue about bad text.
    if (!text.isEmpty()) {
        Orvane::LuaSerializer serializer(Orvane::LuaSyntaxMode(0));
        const Orvane::Value value = serializer.Read(Orvane::LuaName("Dictionary"), text.toUtf8().toStdString());
        if (value.IsValid() && value.GetKind() == Orvane::kValueKindDictionary)
            data->dictionary = value.AsDictionary();
        else
            data->dictionaryUnreadable = true;
    }
    const QVariant quality = command.parameter(Cmd::Keys::JpegQuality);
    bool numeric = false;
    const double qualityValue = quality.toDouble(&numeric);
    // Numbers arrive as doubles, so only whole values pass: 90.0 gives 90, while 90.5 differs from
    // int(90.5) = 90 and gives -1. A missing or non-numeric value gives -1 as well.
    data->jpegQuality = quality.isValid() && numeric && qualityValue == int(qualityValue) ? int(qualityValue) : -1;
    data->tiff8Bit = command.parameter(Cmd::Keys::Tiff8BitBool).toBool();
    data->tiffCompression = command.parameter(Cmd::Keys::TiffCompressionBool).toBool();
    data->cafFileName = command.parameter(Cmd::Keys::CafFileName).toString();
    data->exifFileName = command.parameter(Cmd::Keys::OriginalExifFileName).toString();
    // The main program's word, given when it asked the user: a file there now is not that word.
    data->mayReplaceOutput = command.parameter(Cmd::Keys::MayReplaceOutput).toBool();
    if (m_taskQueue)
        m_taskQueue->addTask(data);
    // Drops the idle quit started in onProcessingProgressChanged(). The object and the name "quit"
    // must match the ones used there, or the countdown would end the process while it has work.
    CDelayedCall::discard(this, "quit");
}

// No task number is sent: the receiver has the two paths to tell which file a reply belongs to.
void CImageSaverApplication::onProcessingStarted(QString inputFilePath, QString outputFilePath)
{
    Cmd::CFileProcessingStartedCommand reply;
    reply.setParameter(Cmd::Keys::InputFileName, inputFilePath);
    reply.setParameter(Cmd::Keys::OutputFileName, outputFilePath);
    if (m_serverSide)
        m_serverSide->sendCommand(reply);
}

void CImageSaverApplication::onFileProcessed(QString inputFilePath, QString outputFilePath, int error)
{
    Cmd::CFileProcessingFinishedCommand reply;
    reply.setParameter(Cmd::Keys::InputFileName, inputFilePath);
    reply.setParameter(Cmd::Keys::OutputFileName, outputFilePath);
    // Zero means success; the other values are those of SaveErrorCode.
    reply.setParameter(Cmd::Keys::ErrorCode, error);
    if (m_serverSide)
        m_serverSide->sendCommand(reply);
}

void CImageSaverApplication::onProcessingProgressChanged(double currentFileProgress, int alreadyProcessedFilesCount,
                                                         int totalFilesCount)
{
    // With the total at zero the process may end after 60000 ms, that is 60 s. A file command
    // arriving 30 s into the wait discards the call. The zero report itself is still sent below.
    if (totalFilesCount == 0)
        CDelayedCall::invoke(kIdleQuitMs, this, "quit", true);
    Cmd::CProcessingProgressCommand reply;
    reply.setParameter(Cmd::Keys::ProgressCount, currentFileProgress);
    reply.setParameter(Cmd::Keys::ProcessedCount, alreadyProcessedFilesCount);
    reply.setParameter(Cmd::Keys::TotalCount, totalFilesCount);
    if (m_serverSide)
        m_serverSide->sendCommand(reply);
}

void CImageSaverApplication::onTransportFatalError()
{
    logError(QStringLiteral("Fatal error of transport level"));
    quitWithoutReplies();
}

// One failed send is enough to end the process: nothing is retried, and tasks still waiting are
// cleared. Reading errors and fatal transport errors are handled the same way.
void CImageSaverApplication::onSendingErrorOccurred(QString strErr)
{
    logError(QStringLiteral("Sending error occurred: %1").arg(strErr));
    quitWithoutReplies();
}

void CImageSaverApplication::onReadingErrorOccurred(QString strErr)
{
    logError(QStringLiteral("Reading error occurred: %1").arg(strErr));
    quitWithoutReplies();
}
