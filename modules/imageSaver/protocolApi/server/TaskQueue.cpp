/*
 * Saves queued images one at a time on a single worker thread, while the checks and signals stay
 * on the queue's own thread. A file goes into the waiting list; processNextImage takes it out,
 * checks paths, space and request, and hands it to the pool. When the rendering ends, the worker
 * posts the result and then the call for the next file back to the queue, and progress crosses the
 * same way through two throttles. The list, the total and the running token are guarded by m_lock.
 * Destruction must drain the pool before the correction engine is shut down.
 */
#include "TaskQueue.h"

#include <EngineStart.h>
#include <posix/PosixCrashWatcherImplementation.h>

#include <DelayedCall.h>
#include <Log.h>
#include <storageLocation.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStorageInfo>

using namespace ORVANE_NAMESPACE;

namespace BackgroundProcessing {

namespace {

constexpr int kRetryMs = 50;
constexpr qint64 kMinFreeBytes = 10485760;
// In whole milliseconds this agrees with kEmitIntervalMs: the worker drops a report less than 201
// ms after the last, the main thread one at 200 ms or less, so both pass it from 201 ms on.
constexpr qint64 kForwardIntervalMs = 201;
constexpr qint64 kEmitIntervalMs = 200;

// Both stamps start at their first use, so the first report at each is dropped.
std::atomic<qint64> s_lastForwardMs{0};
qint64 s_lastEmitMs = 0; // main thread

} // namespace

// Bases are initialised before members, so token.get() is read before the move empties the
// parameter. m_token then keeps alive the object whose raw pointer the base received.
CTaskQueueProgressReporter::CTaskQueueProgressReporter(CBaseBackgroundImageSaveTaskQueue *queue,
                                                       std::shared_ptr<CCustomTestable> token)
    : Orvane::Progress(token.get()), m_queue(queue), m_token(std::move(token))
{
}

void CTaskQueueProgressReporter::AddCurrentProgress(double increment)
{
    Orvane::Progress::AddCurrentProgress(increment);
    ASSERT(m_queue);
    const double value = ProgressValue();
    ASSERT(value >= 0.0 && value <= 1.0);
    if (!m_queue || m_token->isCancelled())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 last = s_lastForwardMs.load();
    if (last == 0) {
        s_lastForwardMs.compare_exchange_strong(last, now);
        return;
    }
    if (now - last < kForwardIntervalMs)
        return;
    QMutexLocker locker(&m_queue->m_lock);
    // clear() and the destructor set the total to 0, so late reports of a cancelled file stop
    // here.
    if (m_queue->m_total <= 0)
        return;
    // The file being rendered has already left m_waiting and is counted here: with 5 files and 3
    // waiting this gives 2, and done - 1 reports 1 file as processed.
    const int done = m_queue->m_total - m_queue->m_waiting.size();
    ASSERT_X_RETURN(done > 0, QStringLiteral("progress without a current file"));
    QMetaObject::invokeMethod(m_queue, "emitProgressChangedSignal", Qt::QueuedConnection, Q_ARG(double, value * 100.0),
                              Q_ARG(int, done - 1), Q_ARG(int, m_queue->m_total));
    // Stamped only after a report was forwarded, so dropped ones do not push the next one back.
    s_lastForwardMs.store(now);
}

CBaseBackgroundImageSaveTask::CBaseBackgroundImageSaveTask(CBaseBackgroundImageSaveTaskQueue *queue,
                                                           const ImageProcessingDataPtr &data,
                                                           std::shared_ptr<CCustomTestable> token)
    : m_queue(queue), m_data(data), m_token(std::move(token))
{
    // The pool deletes a task after run(). Tasks that never reach the pool are deleted by the
    // queue instead.
    setAutoDelete(true);
}

CBaseBackgroundImageSaveTask::~CBaseBackgroundImageSaveTask()
{
    delete m_data->progressReporter;
    // The record is shared and may outlive the task, so it must not keep a pointer to the deleted
    // reporter.
    m_data->progressReporter = nullptr;
}

void CBaseBackgroundImageSaveTask::run()
{
    CPosixCrashWatcherImplementation::prepareCurrentThread();
    // The acquire pairs with the release in handOver(), making what the queue's thread wrote to
    // the record before it visible here.
    const bool handedOver = m_handedOver.load(std::memory_order_acquire);
    ASSERT(handedOver);
    const int code = ImageProcessing::processImage(m_data);
    // Both calls are queued to the same receiver and run in the order posted, so the result of
    // this file is signalled before the next file is taken.
    QMetaObject::invokeMethod(m_queue, "fileProcessed", Qt::QueuedConnection,
                              Q_ARG(QString, m_data->inputFile.absoluteFilePath()),
                              Q_ARG(QString, m_data->outputFile.absoluteFilePath()), Q_ARG(int, code));
    QMetaObject::invokeMethod(m_queue, "processNextImage", Qt::QueuedConnection);
}

CBaseBackgroundImageSaveTaskQueue::CBaseBackgroundImageSaveTaskQueue(QObject *parent)
    : QObject(parent)
    , m_calibrationList(CStorageLocation::cafListFilePath())
{
    qRegisterMetaType<ImageProcessingDataPtr>("ImageProcessingDataPtr");
    m_engineStarted = (EngineStart::initialiseCorrectionEngine() & 1) != 0;
    if (!m_engineStarted)
        logError(QStringLiteral("Initialization of CE in background image saver was failed"));
    else
        m_calibrationList.refresh();
    m_pool.setMaxThreadCount(1);
    QThreadPool *global = QThreadPool::globalInstance();
    // The global pool gives up one thread but keeps at least one: 8 becomes 7, and 1 stays 1.
    global->setMaxThreadCount(qMax(1, global->maxThreadCount() - 1));
}

CBaseBackgroundImageSaveTaskQueue::~CBaseBackgroundImageSaveTaskQueue()
{
    {
        // The lock is held only for this block. The worker takes it in AddCurrentProgress, so
        // holding it through waitForDone() could leave both threads waiting for each other.
        QMutexLocker locker(&m_lock);
        m_pool.clear();
        if (m_runningToken)
            m_runningToken->cancel();
        qDeleteAll(m_waiting);
        m_waiting.clear();
        m_total = 0;
    }
    // A rendering must never run on a stopped engine.
    m_pool.waitForDone();
    // The engine's shutdown logs "CE uninitialized" itself.
    if (m_engineStarted)
        EngineStart::shutdownCorrectionEngine();
}

void CBaseBackgroundImageSaveTaskQueue::scheduleNext()
{
    CDelayedCall::invoke(kRetryMs, this, "processNextImage", true);
}

void CBaseBackgroundImageSaveTaskQueue::addTask(ImageProcessingDataPtr data)
{
    ASSERT_X_RETURN(data, QStringLiteral("no file to save"));
    auto token = std::make_shared<CCustomTestable>();
    // The record holds a bare pointer; the task created next takes over the reporter and deletes
    // it in its destructor. Reporter and task share one token, so cancelling reaches both.
    data->progressReporter = new CTaskQueueProgressReporter(this, token);
    auto *task = new CBaseBackgroundImageSaveTask(this, data, token);
    QMutexLocker locker(&m_lock);
    m_waiting.append(task);
    ++m_total;
    scheduleNext();
}

void CBaseBackgroundImageSaveTaskQueue::clear()
{
    QMutexLocker locker(&m_lock);
    m_pool.clear();
    qDeleteAll(m_waiting);
    m_waiting.clear();
    // The running task is only told to stop. It still returns through run(), which posts its
    // result and the call for the next file.
    if (m_runningToken)
        m_runningToken->cancel();
    m_total = 0;
    emit progressChanged(0.0, 0, 0);
}

void CBaseBackgroundImageSaveTaskQueue::emitProgressChangedSignal(double currentFileProgress,
                                                                  int alreadyProcessedFilesCount, int totalFilesCount)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (s_lastEmitMs == 0) {
        s_lastEmitMs = now;
        return;
    }
    // Reports queued while the main thread was busy arrive in a burst; this second throttle lets
    // through at most one of them per interval.
    if (now - s_lastEmitMs <= kEmitIntervalMs)
        return;
    emit progressChanged(currentFileProgress, alreadyProcessedFilesCount, totalFilesCount);
    s_lastEmitMs = now;
}

void CBaseBackgroundImageSaveTaskQueue::processNextImage()
{
    // The call posted at the end of run() can arrive before the pool counts its thread as idle, so
    // a busy pool means trying again after kRetryMs, not giving up.
    if (m_pool.activeThreadCount() > 0) {
        scheduleNext();
        return;
    }
    CBaseBackgroundImageSaveTask *task = nullptr;
    int total = 0;
    int waiting = 0;
    {
        QMutexLocker locker(&m_lock);
        m_runningToken.reset();
        if (m_waiting.isEmpty()) {
            // The total grows with each added file and does not shrink as files finish; it starts
            // again from 0 once the list is empty.
            m_total = 0;
            locker.unlock();
            emit progressChanged(0.0, 0, 0);
            return;
        }
        task = m_waiting.takeFirst();
        total = m_total;
        waiting = m_waiting.size();
    }
    ASSERT(task);
    if (!task)
        return;
    QString inputPath;
    QString outputPath;
    ApplicationCommand::SaveErrorCode code = ApplicationCommand::NoError;
    if (canProcessImage(task, inputPath, outputPath, code)) {
        emit processingStarted(inputPath, outputPath);
        {
            QMutexLocker locker(&m_lock);
            m_runningToken = task->token();
        }
        // No rendering runs now: the list may change under the engine.
        m_calibrationList.refresh();
        task->handOver();
        m_pool.start(task, 0);
    } else {
        // A refused task never reaches the pool, so it is deleted here, and the next file is
        // scheduled here because no run() will post that call.
        delete task;
        scheduleNext();
    }
    // From here on only local copies are used, since the pool may already have deleted the task.
    // With 5 files and 2 still waiting, 5 - 2 - 1 = 2 files are reported as processed.
    ASSERT(total > 0);
    ASSERT(total - waiting > 0);
    emit progressChanged(0.0, total - waiting - 1, total);
    if (code != ApplicationCommand::NoError)
        emit fileProcessed(inputPath, outputPath, int(code));
}

// The first check that fails decides the code, in the order input, folder, space, existing output,
// write access, request.
bool CBaseBackgroundImageSaveTaskQueue::canProcessImage(CBaseBackgroundImageSaveTask *task, QString &inputFilePath,
                                                        QString &outputFilePath,
                                                        ApplicationCommand::SaveErrorCode &errorCode)
{
    const ImageProcessingData &data = *task->data();
    inputFilePath = data.inputFile.absoluteFilePath();
    QFile input(inputFilePath);
    if (!QFile::exists(inputFilePath) || !input.open(QIODevice::ReadOnly)) {
        errorCode = ApplicationCommand::InputFileNotFound;
        return false;
    }
    input.close();
    const QDir folder = data.outputFile.dir();
    if (!folder.exists()) {
        errorCode = ApplicationCommand::OutputFolderNotFound;
        return false;
    }
    const QStorageInfo volume(folder.absolutePath());
    // A volume that reports no size passes, because its free space says nothing.
    if (volume.bytesTotal() > 0 && volume.bytesAvailable() < kMinFreeBytes) {
        errorCode = ApplicationCommand::NotEnoughSpace;
        return false;
    }
    outputFilePath = data.outputFile.absoluteFilePath();
    const bool exists = QFile::exists(outputFilePath);
    if (exists && !data.mayReplaceOutput) {
        errorCode = ApplicationCommand::OutputFileExists;
        return false;
    }
    bool writable = false;
    if (!exists) {
        // Created exclusively: a file that appeared meanwhile is not truncated.
        QFile probe(outputFilePath);
        writable = probe.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (writable) {
            probe.close();
            probe.remove();
        } else if (QFile::exists(outputFilePath) && !data.mayReplaceOutput) {
            errorCode = ApplicationCommand::OutputFileExists;
            return false;
        }
    } else {
        // An existing file that may be replaced is only asked for its write permission; opening it
        // for writing here would truncate it before the new image exists.
        writable = QFileInfo(outputFilePath).isWritable();
    }
    if (!writable) {
        errorCode = ApplicationCommand::OutputFolderWriteProtected;
        return false;
    }
    if (!ImageProcessing::isRequestValid(data)) {
        errorCode = ApplicationCommand::ProcessingError;
        return false;
    }
    errorCode = ApplicationCommand::NoError;
    return true;
}

} // namespace BackgroundProcessing
