#include "BackgroundSaver.h"

#include "BackgroundSaverProgressWidget.h"

#include "DataExchangeClientSide.h"
#include "FileCommands.h"
#include "ProtocolData.h"
#include "ReportCommands.h"
#include "TcpSocketFactory.h"

#include <CrashWatcher.h>
#include <ServiceHost.h>
#include <SharedUtils.h>
#include <SoapTransport.h>
#include <ZipCrashReport.h>
#include <storageLocation.h>
#include <posix/PosixCrashParser.h>
#include <Log.h>
#include <Settings.h>
#include <posix/PosixCrashWatcherImplementation.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLayout>

#include <OrvaneFramework/Image.h>

#include <sys/stat.h>

namespace Cmd = ApplicationCommand;

namespace {
const QString kProductTitle = QStringLiteral("Orvane Lineavo 3");
const QString kSaverCrashKey = QStringLiteral("imageSaverCrashKey");
const QString kSaverInstance = QStringLiteral("LNCore");
// A file fails when this many savers died while rendering it.
constexpr int kMaxDeaths = 2;
// The batch fails when this many savers in a row died before starting or finishing any file.
constexpr int kMaxIdleDeaths = 3;
// How long the replies of a saver that has ended may take to arrive.
constexpr int kLastRepliesMs = 1000;
// Where the saver's crash reports go; an administrator may name another host
// in the preferences file.
const QString kReportHostKey = QStringLiteral("ReportCourier/HostName");
const QString kDefaultReportHost = QStringLiteral("crashreports.orvanelabs.com");
const QString kReportPath = QStringLiteral("/CollectDumpInfo/WSCollectDump.asmx");
const QString kReportNamespace = QStringLiteral("http://webservices.orvanelabs.com/CollectDump");

} // namespace

CBackgroundSaver::CBackgroundSaver(QObject *parent)
    : QObject(parent)
    , m_client(std::make_unique<Orvane_IPC_Protocol::CDataExchangeClientSide>())
{
    qRegisterMetaType<ApplicationCommand::SaveErrorCode>("ApplicationCommand::SaveErrorCode");
    Cmd::registerCommandFactories();
    using Client = Orvane_IPC_Protocol::CDataExchangeClientSide;
    connect(m_client.get(), &Client::daemonClosed, this, &CBackgroundSaver::onDaemonClosed);
    connect(m_client.get(), &Client::daemonStarted, this, &CBackgroundSaver::onDaemonStarted);
    connect(m_client.get(), &Client::daemonStartFailed, this, &CBackgroundSaver::onDaemonStartFailed);
    connect(m_client.get(), &Client::sendingErrorOccurred, this, &CBackgroundSaver::onGateError);
    connect(m_client.get(), &Client::readingErrorOccurred, this,
            [](const QString &) { ASSERT(false); });
    connect(m_client.get(), &Client::newCommandRecieved, this, &CBackgroundSaver::onNewCommandReceived,
            Qt::DirectConnection);
    connect(this, &CBackgroundSaver::imageSaveComplete, this, &CBackgroundSaver::onImageSaveComplete);
    connect(this, &CBackgroundSaver::imageSaveError, this, &CBackgroundSaver::onImageSaveError);
    m_startDisplay.setSingleShot(true);
    connect(&m_startDisplay, &QTimer::timeout, this, &CBackgroundSaver::onStartDisplayDone);
}

CBackgroundSaver::~CBackgroundSaver()
{
    // The program's instance goes after the application object: its saver
    // then ends with this process and is told nothing.
    if (QCoreApplication::instance())
        closeDaemon();
    // The client first: it must not report the saver's end into a half-destroyed object.
    m_client->disconnect(this);
    m_client.reset();
    delete m_transportFactory;
}

// A regular file by device, inode, size and times of modification and change; empty when there
// is none. The saver replaces an output by renaming a complete file over it, which always gives
// another identity.
QByteArray CBackgroundSaver::fileIdentity(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QByteArray();
    const auto time = [](const timespec &t) {
        return QByteArray::number(qint64(t.tv_sec)) + '.' + QByteArray::number(qint64(t.tv_nsec));
    };
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':'
           + QByteArray::number(qint64(st.st_size)) + ':' + time(st.st_mtim) + ':' + time(st.st_ctim);
}

bool CBackgroundSaver::isRenamedFile(const QByteArray &before, const QByteArray &after)
{
    // A rename changes only the time of change.
    const QList<QByteArray> a = before.split(':');
    const QList<QByteArray> b = after.split(':');
    return a.size() == 5 && b.size() == 5 && a.mid(0, 4) == b.mid(0, 4);
}

QString CBackgroundSaver::fileKey(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QList<CBackgroundSaver::FileProcessCommand> CBackgroundSaver::pendingCommands() const
{
    QList<FileProcessCommand> commands;
    commands.reserve(m_files.size());
    for (const PendingFile &file : m_files)
        commands.append(file.command);
    return commands;
}

bool CBackgroundSaver::isCancelRequested(quint64 id) const
{
    for (const PendingFile &file : m_files) {
        if (file.id == id)
            return file.canceled;
    }
    return false;
}

QList<quint64> CBackgroundSaver::pendingSaveIds() const
{
    QList<quint64> ids;
    ids.reserve(m_files.size());
    for (const PendingFile &file : m_files)
        ids.append(file.id);
    return ids;
}

quint64 CBackgroundSaver::sendFileProcessCommand(const QString &inputFile, const QString &outputFile,
                                                 const Orvane::Dictionary &corrections, int jpegQuality,
                                                 bool tiff8Bits, bool tiffCompression,
                                                 const QString &calibrationModuleFile, const QString &exifFile,
                                                 bool mayReplaceOutput)
{
    PendingFile file;
    file.command = {inputFile,     outputFile, corrections, jpegQuality, tiff8Bits, tiffCompression,
                    calibrationModuleFile, exifFile, mayReplaceOutput};
    file.key = fileKey(inputFile);

    m_isProcessing = true;
    if (m_endPending && !m_quitSent) {
        // Sent with the files in flight once the ended saver's replies are in.
        file.id = ++m_lastId;
        m_files.append(file);
        emit backgroundProcessingStarted(1);
        return file.id;
    }
    if (m_quitSent || !sendCommand(file)) {
        // After the quit nothing starts a saver; a command too large for the link never leaves.
        emit backgroundProcessingStarted(1);
        failFile(file, Cmd::ProcessingError);
        if (m_files.isEmpty() && m_linkState == LinkState::None)
            endBatchWithFailures(Cmd::ProcessingError);
        return 0;
    }
    file.id = ++m_lastId;
    m_files.append(file);
    emit backgroundProcessingStarted(1);
    // Never ends a file inside this call: a failed start is reported from the event loop.
    if (m_linkState == LinkState::None)
        startSaver(true);
    return file.id;
}

bool CBackgroundSaver::sendCommand(const PendingFile &file)
{
    const FileProcessCommand &c = file.command;
    const Cmd::CFileProcessCommand command(c.jpegQuality, c.tiff8Bits, c.tiffCompression, c.corrections, file.key,
                                           c.outputFile, c.calibrationModuleFile, c.exifFile, c.mayReplaceOutput);
    return m_client->send(command);
}

void CBackgroundSaver::startSaver(bool showStart)
{
    // Set before the strip's start display: a save during it joins this start.
    m_linkState = LinkState::Starting;
    if (showStart && m_progressWidget) {
        m_progressWidget->showStartingProgress();
        // From the event loop, never from a loop nested here: a question
        // opened meanwhile (a quit) must not hold the save back.
        m_startDisplay.start(CBackgroundSaverProgressWidget::kStartDisplayMs);
        return;
    }
    openSaverLink();
}

void CBackgroundSaver::onStartDisplayDone()
{
    if (m_linkState == LinkState::Starting && !m_transportFactory)
        openSaverLink();
}

void CBackgroundSaver::openSaverLink()
{
    auto *factory = new IPC::CTcpSocketFactory(kProductTitle);
    QString error;
    if (!factory->startServer(&error)) {
        OrvaneUtils::logError(QStringLiteral("Unable to start the image saver's link: %1").arg(error));
        delete factory;
        // Reported from the event loop, like every other failed start.
        QMetaObject::invokeMethod(this, &CBackgroundSaver::onDaemonStartFailed, Qt::QueuedConnection);
        return;
    }
    m_transportFactory = factory;
    m_saverLinkOpen = false;
    connect(factory, &IPC::CTransportFactory::fatalError, this, &CBackgroundSaver::onSaverLinkClosed);
    m_client->open(m_transportFactory);
}

void CBackgroundSaver::releaseTransport()
{
    if (m_transportFactory) {
        m_transportFactory->disconnect(this);
        m_transportFactory->deleteLater();
        m_transportFactory = nullptr;
    }
}

void CBackgroundSaver::onDaemonStarted()
{
    m_linkState = LinkState::Linked;
}

void CBackgroundSaver::onDaemonStartFailed()
{
    if (m_linkState != LinkState::Starting)
        return;
    m_linkState = LinkState::None;
    releaseTransport();
    endBatchWithFailures(Cmd::ProcessingError);
}

void CBackgroundSaver::onDaemonClosed()
{
    if (m_linkState == LinkState::None || m_endPending)
        return;
    if (!m_saverLinkOpen) {
        handleSaverEnd();
        return;
    }
    // Read what the saver sent before it went: a file it finished is not sent again.
    m_endPending = true;
    QTimer::singleShot(kLastRepliesMs, this, [this] {
        if (m_endPending)
            handleSaverEnd();
    });
}

void CBackgroundSaver::onSaverLinkClosed()
{
    if (sender() != m_transportFactory)
        return;
    m_saverLinkOpen = false;
    if (m_endPending)
        handleSaverEnd();
}

void CBackgroundSaver::handleSaverEnd()
{
    m_endPending = false;
    m_saverLinkOpen = false;
    m_linkState = LinkState::None;
    m_canceledKeys.clear();
    m_batchEndHeld = false;
    releaseTransport();
    removeTemporaryFiles(m_client->lastSaverPid());
    // Before a new saver writes "started" under the same key.
    followUpSaverEnd();

    // Only the file the saver was rendering is charged; those waiting behind it go again free.
    // One whose output it had already put in place, but not yet reported, is saved. A
    // cancelled file is never sent again.
    bool anyStarted = false;
    QList<PendingFile> saved;
    QList<PendingFile> canceled;
    QList<PendingFile> rest;
    QList<PendingFile> resend;
    QList<PendingFile> failed;
    for (PendingFile file : qAsConst(m_files)) {
        if (file.started) {
            anyStarted = true;
            const QByteArray output = fileIdentity(file.command.outputFile);
            if (!output.isEmpty() && output != file.outputBefore) {
                saved.append(file);
                continue;
            }
            ++file.deaths;
            file.started = false;
        }
        if (file.canceled) {
            canceled.append(file);
            continue;
        }
        rest.append(file);
        if (!m_quitSent && file.deaths < kMaxDeaths)
            resend.append(file);
        else
            failed.append(file);
    }
    m_idleDeaths = anyStarted ? 0 : m_idleDeaths + 1;
    m_files.clear();
    for (const PendingFile &file : qAsConst(saved)) {
        ++m_finishedInBatch;
        emit batchFileProcessed(file.command.outputFile, true);
        endFile(file, Cmd::NoError);
    }
    for (const PendingFile &file : qAsConst(canceled))
        failFile(file, Cmd::Canceled);
    if (resend.isEmpty() || m_idleDeaths >= kMaxIdleDeaths) {
        m_idleDeaths = 0;
        m_files = rest;
        endBatchWithFailures(Cmd::ProcessingError);
        return;
    }

    for (const PendingFile &file : qAsConst(failed))
        failFile(file, Cmd::ProcessingError);
    m_batchOffset = m_finishedInBatch;
    for (const PendingFile &file : qAsConst(resend)) {
        if (sendCommand(file))
            m_files.append(file);
        else
            failFile(file, Cmd::ProcessingError);
    }
    startSaver(false);
}

void CBackgroundSaver::removeTemporaryFiles(qint64 saverPid) const
{
    if (saverPid <= 0)
        return;
    // Exactly what that saver left: its own temporaries carry its pid.
    for (const PendingFile &file : m_files) {
        const QByteArray output = QFile::encodeName(QFileInfo(file.command.outputFile).absoluteFilePath());
        Orvane::RemoveSaveTemporaries(output.constData(), long(saverPid));
    }
}

void CBackgroundSaver::followUpSaverEnd()
{
    OrvaneUtils::CSettings settings(nullptr, true);
    const QStringList crashedKeys = CPosixCrashWatcherImplementation::collectRecordedCrashes();
    for (const QString &key : crashedKeys)
        CCrashWatcher::writeFlag(key, QStringLiteral("crashed"), settings);
    settings.sync();
    reportSaverCrash();
    const QString flag = settings.value(kSaverCrashKey).toString();
    QString reason;
    if (flag == QLatin1String("started"))
        reason = QStringLiteral("Hangout");
    else if (flag == QLatin1String("crashed"))
        reason = QStringLiteral("Crashed");
    if (reason.isEmpty())
        return;
    settings.remove(kSaverCrashKey);
    settings.sync();
    if (m_statisticHandler)
        QMetaObject::invokeMethod(m_statisticHandler, "sendAbnormalTerminationStatistics", Qt::DirectConnection,
                                  Q_ARG(QString, kSaverInstance), Q_ARG(QString, reason));
}

void CBackgroundSaver::reportSaverCrash()
{
    if (!OrvaneUtils::crashReportSendingAllowed())
        return;
    static CPosixCrashParser parser;
    const QDir temporary(OrvaneUtils::CStorageLocation::crashTempFilesPath());
    if (temporary.entryList({QStringLiteral("*") + parser.reportFileExtension()}).isEmpty())
        return;
    auto *report = new OrvaneUtils::CZipCrashReport(kSaverInstance, &parser, QString(), QString(), this);
    report->prepareReport();

    CSoapMessage message;
    message.setMethod(QStringLiteral("ReportCrash"), kReportNamespace);
    message.addMethodArgument(QStringLiteral("platform"), QStringLiteral("Mac"));
    message.addMethodArgument(QStringLiteral("product"), kProductTitle);
    message.addMethodArgument(QStringLiteral("version"), QStringLiteral("3.1.251.0"));
    QFile zip(report->zipFilePath());
    const QByteArray bytes = zip.open(QIODevice::ReadOnly) ? zip.readAll() : QByteArray();
    if (bytes.isEmpty()) {
        emit report->resultOfSend(false);
        return;
    }
    message.addMethodArgument(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
    // HTTPS with certificate checks unless the setting says "http://".
    const CServiceHost host = CServiceHost::fromPreferences(kReportHostKey, kDefaultReportHost, true);
    if (!host.isValid()) {
        emit report->resultOfSend(false);
        return;
    }
    report->transport().setHost(host.host, host.secure, host.port);
    report->transport().setAction(kReportNamespace + QStringLiteral("/ReportCrash"));
    report->transport().submitRequest(message, kReportPath);
}

void CBackgroundSaver::onGateError(const QString &error)
{
    ASSERT_X(false, error);
    // A dead link: the saver is ended and its files take the restart path.
    m_client->terminateSaver();
}

void CBackgroundSaver::onNewCommandReceived(const Cmd::CApplicationCommand *command)
{
    m_saverLinkOpen = true;
    if (const auto *finished = dynamic_cast<const Cmd::CFileProcessingFinishedCommand *>(command)) {
        // A report without a code is no success.
        const int code = finished->message()->contains(Cmd::Keys::ErrorCode)
                             ? finished->parameter(Cmd::Keys::ErrorCode).toInt()
                             : int(Cmd::ProcessingError);
        finishReply(finished->parameter(Cmd::Keys::InputFileName).toString(),
                    finished->parameter(Cmd::Keys::OutputFileName).toString(), code);
    } else if (const auto *progress = dynamic_cast<const Cmd::CProcessingProgressCommand *>(command)) {
        const int total = progress->parameter(Cmd::Keys::TotalCount).toInt();
        if (total == 0) {
            onSaverQueueEmpty();
            return;
        }
        const double current = progress->parameter(Cmd::Keys::ProgressCount).toDouble();
        const int processed = progress->parameter(Cmd::Keys::ProcessedCount).toInt() + m_batchOffset;
        if (m_progressWidget)
            m_progressWidget->onProgressChanged(processed, total + m_batchOffset, current);
        emit progressChanged(current, processed, total + m_batchOffset);
    } else if (const auto *started = dynamic_cast<const Cmd::CFileProcessingStartedCommand *>(command)) {
        const QString input = started->parameter(Cmd::Keys::InputFileName).toString();
        const QString output = started->parameter(Cmd::Keys::OutputFileName).toString();
        const int i = indexOfReply(input, output);
        if (i >= 0) {
            m_files[i].started = true;
            // Taken now, not when sent: an earlier save to the same output may have replaced it meanwhile.
            m_files[i].outputBefore = fileIdentity(m_files.at(i).command.outputFile);
            m_idleDeaths = 0;
            emit imageSaveStarted(QFileInfo(m_files.at(i).command.inputFile), QFileInfo(m_files.at(i).command.outputFile));
        } else {
            emit imageSaveStarted(QFileInfo(input), QFileInfo(output));
        }
    } else {
        ASSERT(false);
    }
}

int CBackgroundSaver::indexOfReply(const QString &input, const QString &output) const
{
    // The saver names the output as absolute path, and leaves it empty when
    // the input is missing: then the first file of that input is meant.
    const QString outputKey = fileKey(output);
    int sameInput = -1;
    for (int i = 0; i < m_files.size(); ++i) {
        const PendingFile &file = m_files.at(i);
        if (file.key != input)
            continue;
        if (fileKey(file.command.outputFile) == outputKey)
            return i;
        if (sameInput < 0)
            sameInput = i;
    }
    return output.isEmpty() ? sameInput : -1;
}

void CBackgroundSaver::finishReply(const QString &input, const QString &output, int code)
{
    const int i = indexOfReply(input, output);
    if (i >= 0) {
        const PendingFile file = m_files.takeAt(i);
        ++m_finishedInBatch;
        m_idleDeaths = 0;
        emit batchFileProcessed(file.command.outputFile, code == 0);
        endFile(file, code);
        if (file.canceled)
            settleCancel();
        return;
    }
    if (m_canceledKeys.removeOne(input) && code != 0) {
        // Already reported "Canceled"; a save that still went through is reported below.
        return;
    }
    emit batchFileProcessed(output, code == 0);
    if (code == 0)
        emit imageSaveComplete(QFileInfo(input), QFileInfo(output), 0);
    else
        emit imageSaveError(QFileInfo(input), Cmd::SaveErrorCode(code), QFileInfo(output), 0);
}

void CBackgroundSaver::endFile(const PendingFile &file, int code)
{
    if (file.canceled && code != Cmd::NoError) {
        code = Cmd::Canceled;
        m_cancelUnwritten = true;
    }
    if (code == Cmd::NoError)
        emit imageSaveComplete(QFileInfo(file.command.inputFile), QFileInfo(file.command.outputFile), file.id);
    else
        emit imageSaveError(QFileInfo(file.command.inputFile), Cmd::SaveErrorCode(code),
                            QFileInfo(file.command.outputFile), file.id);
    if (file.id != 0)
        emit saveEnded(file.id, code == Cmd::NoError);
}

bool CBackgroundSaver::hasCanceledFiles() const
{
    for (const PendingFile &file : m_files) {
        if (file.canceled)
            return true;
    }
    return false;
}

void CBackgroundSaver::onSaverQueueEmpty()
{
    // The saver has dropped its queue: a cancelled file it had not started is not written. Its
    // start would have been reported before this.
    const QList<PendingFile> files = m_files;
    m_files.clear();
    QList<PendingFile> notStarted;
    for (const PendingFile &file : files) {
        if (file.canceled && !file.started)
            notStarted.append(file);
        else
            m_files.append(file);
    }
    for (const PendingFile &file : qAsConst(notStarted)) {
        if (!m_canceledKeys.contains(file.key))
            m_canceledKeys.append(file.key);
        endFile(file, Cmd::Canceled);
    }
    if (hasCanceledFiles()) {
        // The batch ends once the saver says whether it wrote the file it was rendering.
        m_batchEndHeld = true;
        return;
    }
    // Files sent after the queue it dropped: the saver reports the end of their batch itself.
    // It counts them from zero, as a batch of its own; without a cancel the
    // strip's count goes on from the files ended so far.
    if (!m_files.isEmpty()) {
        if (!m_cancelSentInBatch)
            m_batchOffset = m_finishedInBatch;
        return;
    }
    endBatch();
}

void CBackgroundSaver::endBatch()
{
    m_batchEndHeld = false;
    if (m_progressWidget) {
        m_progressWidget->settleCanceled(m_cancelUnwritten);
        m_progressWidget->onProgressChanged(0, 0, 0.0);
    }
    emit progressChanged(0.0, 0, 0);
    resetBatch();
    emit batchFinished();
    m_isProcessing = false;
    emit backgroundProcessingFinished();
}

void CBackgroundSaver::settleCancel()
{
    if (!m_batchEndHeld || hasCanceledFiles())
        return;
    m_batchEndHeld = false;
    // Files sent since the cancel: the saver reports the end of their batch itself.
    if (m_files.isEmpty())
        endBatch();
}

void CBackgroundSaver::reportSaved(const QString &inputFile)
{
    for (const PendingFile &file : qAsConst(m_files)) {
        if (file.command.inputFile == inputFile) {
            finishReply(file.key, file.command.outputFile, Cmd::NoError);
            return;
        }
    }
}

void CBackgroundSaver::reportFailed(const QString &inputFile, int error)
{
    for (const PendingFile &file : qAsConst(m_files)) {
        if (file.command.inputFile == inputFile) {
            finishReply(file.key, file.command.outputFile, error);
            return;
        }
    }
}

void CBackgroundSaver::failFile(const PendingFile &file, Cmd::SaveErrorCode error)
{
    ++m_finishedInBatch;
    endFile(file, error);
}

void CBackgroundSaver::endBatchWithFailures(Cmd::SaveErrorCode error)
{
    const QList<PendingFile> files = m_files;
    m_files.clear();
    m_isProcessing = false;
    emit backgroundProcessingFinished();
    emit batchFinished();
    for (const PendingFile &file : files)
        endFile(file, error);
    if (m_progressWidget) {
        m_progressWidget->settleCanceled(m_cancelUnwritten);
        m_progressWidget->onProgressChanged(0, 0, 0.0);
    }
    emit progressChanged(0.0, 0, 0);
    resetBatch();
}

void CBackgroundSaver::resetBatch()
{
    m_finishedInBatch = 0;
    m_batchOffset = 0;
    m_cancelSentInBatch = false;
    m_cancelUnwritten = false;
    m_batchEndHeld = false;
}

void CBackgroundSaver::cancelPendingTasks()
{
    if (m_progressWidget)
        m_progressWidget->markCanceled();
    if (m_linkState == LinkState::None) {
        // No saver holds them: nothing can write them any more.
        const QList<PendingFile> files = m_files;
        m_files.clear();
        for (PendingFile file : files) {
            file.canceled = true;
            endFile(file, Cmd::Canceled);
        }
        return;
    }
    m_client->send(Cmd::CCancelPendingTasksCommand());
    m_cancelSentInBatch = true;
    // Each ends with the saver's word: its reply about the file, the empty queue that
    // follows the cancel, or its end.
    for (PendingFile &file : m_files)
        file.canceled = true;
    emit cancelRequested();
}

void CBackgroundSaver::closeDaemon()
{
    if (m_quitSent || !m_client || !m_client->hasGate())
        return;
    // Waits for the connection: this runs as the program ends.
    m_client->send(Cmd::CQuitCommand(), true);
    m_quitSent = true;
}

void CBackgroundSaver::crashDaemon()
{
    m_client->send(Cmd::CCrashCommand());
}

void CBackgroundSaver::onImageSaveComplete(const QFileInfo &, const QFileInfo &)
{
    emit imageSaveCompleated(true);
}

void CBackgroundSaver::onImageSaveError(const QFileInfo &, Cmd::SaveErrorCode)
{
    emit imageSaveCompleated(false);
}

void CBackgroundSaver::setupProgressWidget(QWidget *parent)
{
    ASSERT(parent);
    ASSERT(!m_progressWidget);
    auto *strip = new CBackgroundSaverProgressWidget();
    m_progressWidget = strip;
    connect(this, &CBackgroundSaver::imageSaveError, strip, &CBackgroundSaverProgressWidget::onImageSaveError);
    connect(this, &CBackgroundSaver::imageSaveComplete, strip, &CBackgroundSaverProgressWidget::onImageSaveComplete);
    connect(this, &CBackgroundSaver::backgroundProcessingStarted, strip,
            &CBackgroundSaverProgressWidget::onFilesAddedForProcessing);
    connect(strip, &CBackgroundSaverProgressWidget::cancelRequest, this, &CBackgroundSaver::cancelPendingTasks);
    if (!parent)
        return;
    if (QLayout *layout = parent->layout()) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(strip);
    } else {
        auto *box = new QHBoxLayout(parent);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(strip);
    }
}

CBackgroundSaverProgressWidget *CBackgroundSaver::progressWidget() const
{
    return m_progressWidget;
}
