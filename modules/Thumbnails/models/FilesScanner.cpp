/*
 * Moves files from a source to the receiver in two stages that share one thread pool. A run of
 * CFilesScanner takes one request, walks its source and puts new files into the pending hash,
 * starting one pimpl run for each; a pimpl run moves one file to the in-progress set, validates it
 * if asked and hands it over. The two containers and the request list have a lock each, and a
 * file's key in the in-progress set doubles as its permission to go on. The GUI thread polls for
 * the end of the work, and doStopped() empties the stages in order.
 */
#include "FilesScanner.h"

#include "FileItemReceiverInterface.h"
#include "FilePathKey.h"
#include "FilesListSource.h"
#include "ItemLocks.h"

#include <CESupportedFileFormat.h>
#include <DelayedCall.h>
#include <Log.h>
#include <OrvaneImageWrapper.h>
#include <Singleton.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Progress.h>

#include <QtCore/QDateTime>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <climits>
#include <memory>

namespace {

// A file of this size or less may still be being written.
constexpr qint64 kSmallFileBytes = 747;
// A small file whose size has not changed for this long is complete.
constexpr qint64 kSmallFileStableMs = 10000;
// A file whose test load keeps failing while it stays unchanged is no image.
constexpr qint64 kFailedLoadStableMs = 2000;
// With a pause of 50 ms after a failed attempt, 1200 attempts give a file that keeps changing at
// least 60 seconds before it is given up.
constexpr int kMaxLoadAttempts = 1200;
constexpr int kPollMs = 50;
// The engine's answer for a file it cannot read, which a growing file gives too.
constexpr int kEngineUnreadable = 7;
constexpr int kReservedPendingFiles = 1000;
// The end of a scan is checked again after this delay, not at the next turn of the event loop:
// 0 ms would keep the GUI thread busy for the whole scan, taking a core from the scanner's
// workers, for an end noticed at most 20 ms sooner.
constexpr int kVerifyPollMs = 20;
// The slot is called by its name, so renaming it means changing this string too.
const char *const kVerifySlot = "verifyIfLastScanItemProcessed";

// A source waiting for its scan. Exactly one place deletes an owned source: dropRequests() while
// it still waits, or CFilesScanner::doRun() once it has taken the request.
struct ScanRequest {
    IFilesSource *source = nullptr;
    FilesScannerOptions options = 0;
    bool ownsSource = true;
};

// The options travel with the file, because files of requests with different options can be
// pending together.
struct PendingFile {
    QFileInfo fileInfo;
    FilesScannerOptions options = 0;
};

void dropRequests(QList<ScanRequest> &requests)
{
    for (const ScanRequest &request : qAsConst(requests)) {
        if (request.ownsSource)
            delete request.source;
    }
    requests.clear();
}

} // namespace

// The worker that handles single files. The same object is started once per pending file and may
// run on several pool threads at once, so a run keeps its own file in local variables.
class CFilesScanner::pimpl : public CQRunnableItem
{
public:
    pimpl(int basePriority, IFileItemReceiverInterface *receiver, QThreadPool *pool)
        : CQRunnableItem(false), m_basePriority(basePriority), m_receiver(receiver), m_threadPool(pool)
    {
        m_pendingFiles.reserve(kReservedPendingFiles);
        m_filesInProgress.reserve(pool ? pool->maxThreadCount() : 1);
    }
    ~pimpl() override
    {
        stopAndWaitForRuns();
        CTsanWriteLocker locker(&m_requestsLock);
        dropRequests(m_requests);
    }

    // Also the cancel test of the validation loops: it turns false when the scanner stops or
    // removeFile() drops the key, and the loops then give up.
    bool isInProgress(const QString &key) const
    {
        if (key.isEmpty() || stopRequired())
            return false;
        CTsanReadLocker locker(&m_filesInProgressLock);
        return m_filesInProgress.contains(key);
    }
    bool hasRequests() const
    {
        CTsanReadLocker locker(&m_requestsLock);
        return !m_requests.isEmpty();
    }
    // Pending first: a file goes from there to in progress under both locks.
    bool hasFiles() const
    {
        {
            CTsanReadLocker locker(&m_pendingFilesLock);
            if (!m_pendingFiles.isEmpty())
                return true;
        }
        CTsanReadLocker locker(&m_filesInProgressLock);
        return !m_filesInProgress.isEmpty();
    }
    bool isRunning() const { return !StartFinishPredicate(false, *this).done(); }
    void resume() { clearStopRequest(); }

    int m_basePriority;
    IFileItemReceiverInterface *m_receiver;
    QThreadPool *m_threadPool;
    QHash<QString, PendingFile> m_pendingFiles;
    mutable QReadWriteLock m_pendingFilesLock{QReadWriteLock::Recursive};
    QSet<QString> m_filesInProgress;
    mutable QReadWriteLock m_filesInProgressLock{QReadWriteLock::Recursive};
    QList<ScanRequest> m_requests;
    mutable QReadWriteLock m_requestsLock{QReadWriteLock::Recursive};
    // Atomic because the GUI thread sets it while an enumeration on a pool thread reads it through
    // runPriority().
    QAtomicInt m_priorityBoost;
    // Whether the last announced state was idle. It can lag behind isIdle(), and it keeps the
    // started and finished signals in pairs.
    bool m_idle = true;

protected:
    bool doRun() override;

private:
    bool validate(const QString &key, const QFileInfo &file);
    bool waitForStableSize(const QString &key, const QFileInfo &file);
    bool testLoad(const QString &key, const QFileInfo &file);
};

namespace {

// Lets the engine abandon a test load when the scanner stops.
class CImageLoaderTest : public Orvane::Testable
{
public:
    explicit CImageLoaderTest(const CFilesScanner::pimpl *worker) : m_worker(worker) {}
    bool isCancelled() override { return m_worker && m_worker->stopRequired(); }

private:
    const CFilesScanner::pimpl *m_worker;
};

// Size and modification time, to tell a file being written from a finished one.
struct FileStamp {
    qint64 size = 0;
    QDateTime modified;
    // Both parts must match, so a rewrite to the same size still counts as a change if the time
    // differs.
    bool operator==(const FileStamp &o) const { return size == o.size && modified == o.modified; }
};

FileStamp stampOf(const QFileInfo &file)
{
    // A new QFileInfo, since an existing one may answer from its cache and hide a change.
    QFileInfo fresh(file.absoluteFilePath());
    return {currentFileSize(fresh), fresh.lastModified()};
}

} // namespace

// The size comes from the opened file. One that is missing or cannot be opened yet counts as 0,
// which waitForStableSize() treats like a file that has not grown.
qint64 currentFileSize(const QFileInfo &file)
{
    const QFileInfo fresh(file.absoluteFilePath());
    if (!fresh.exists() || !fresh.isFile())
        return 0;
    QFile f(fresh.absoluteFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return qMax<qint64>(0, f.size());
}

bool CFilesScanner::pimpl::doRun()
{
    if (!m_receiver || stopRequired())
        return false;
    QString key;
    PendingFile pending;
    {
        CTsanWriteLocker locker(&m_pendingFilesLock);
        if (!m_pendingFiles.isEmpty()) {
            // Takes whichever entry comes first, not the file this run was started for. Runs and
            // entries match in number, and a run left over after a removal finds the hash empty
            // and ends.
            auto it = m_pendingFiles.begin();
            key = it.key();
            pending = it.value();
            // Taken while the pending lock is held, so the file is not missing from both
            // containers in between. removeFile() nests the two locks in the same order; the
            // reverse order could deadlock.
            CTsanWriteLocker progressLocker(&m_filesInProgressLock);
            m_filesInProgress.insert(key);
            m_pendingFiles.erase(it);
        }
    }
    if (key.isEmpty())
        return false;
    bool accepted = false;
    if (!(pending.options & CFilesScanner::ValidateFile) || validate(key, pending.fileInfo))
        accepted = m_receiver->receiveFileItem(pending.fileInfo);
    // The key goes only after the receiver has returned, so the scanner does not count as idle
    // while a file is still being handed over.
    CTsanWriteLocker locker(&m_filesInProgressLock);
    m_filesInProgress.remove(key);
    return accepted;
}

bool CFilesScanner::pimpl::validate(const QString &key, const QFileInfo &file)
{
    if (!isInProgress(key) || CESupportedFileFormat::fileFormat(file, false) == -1)
        return false;
    if (!waitForStableSize(key, file))
        return false;
    if (!QFileInfo(file.absoluteFilePath()).isReadable() || !isInProgress(key) || !isInProgress(key))
        return false;
    return testLoad(key, file);
}

// Waits only for small files: 5000 bytes pass at the first look, and further growth is left to
// testLoad(). A file that stays at 300 bytes passes after 10 seconds, one that stays at 0 fails
// then. Growth from 300 to 900 restarts the clock, and the next poll that still sees 900 lets it
// pass.
bool CFilesScanner::pimpl::waitForStableSize(const QString &key, const QFileInfo &file)
{
    qint64 prev = currentFileSize(file);
    if (prev > kSmallFileBytes)
        return true;
    QElapsedTimer unchanged;
    unchanged.start();
    while (isInProgress(key)) {
        QThread::msleep(kPollMs);
        const qint64 cur = currentFileSize(file);
        if (cur != prev) {
            prev = cur;
            unchanged.restart();
            continue;
        }
        if (cur > kSmallFileBytes)
            return true;
        // A complete tiny image: accept it once it has stopped changing.
        if (unchanged.elapsed() >= kSmallFileStableMs)
            return cur > 0;
    }
    return false;
}

// Tries to open the file until it loads, is clearly refused, or has failed while unchanged for 2
// seconds. Each change of size or time restarts those 2 seconds, so a slow copy gets new attempts
// up to the attempt limit.
bool CFilesScanner::pimpl::testLoad(const QString &key, const QFileInfo &file)
{
    const QString path = file.absoluteFilePath();
    const std::string utf8Path = path.toStdString();
    FileStamp stamp = stampOf(file);
    QElapsedTimer unchanged;
    unchanged.start();
    for (int attempt = 0; attempt < kMaxLoadAttempts; ++attempt) {
        if (!isInProgress(key))
            return false;
        const QFileInfo fresh(path);
        if (fresh.isReadable() && CESupportedFileFormat::fileFormat(fresh, true) != -1) {
            const int support = Orvane::Engine::IsImageSupported(utf8Path);
            // Other answers are final. 0 goes on to the real load, and the unreadable answer goes
            // on to the retry check, as a half-written file gives it too.
            if (support != 0 && support != kEngineUnreadable)
                return false;
            if (support == 0) {
                CImageLoaderTest cancelTest(this);
                Orvane::Progress progress(&cancelTest);
                std::unique_ptr<COrvaneImageWrapper> image(COrvaneImageWrapper::openFile(
                    path, COrvaneImageWrapper::kLoadCheckComputedSize, COrvaneImageWrapper::kLevelFullChecked, -1,
                    &progress));
                if (image && image->fileFormat() != -1)
                    return true;
            }
        }
        // Retry only while the file may still be being written.
        const FileStamp now = stampOf(file);
        if (!(now == stamp)) {
            stamp = now;
            unchanged.restart();
        } else if (unchanged.elapsed() >= kFailedLoadStableMs) {
            return false;
        }
        QThread::msleep(kPollMs);
    }
    return false;
}

CFilesScanner::CFilesScanner(int basePriority, IFileItemReceiverInterface *receiver)
    : CQRunnableItem(false), m_threadPool(new QThreadPool(this))
{
    m_pimpl.reset(new pimpl(basePriority, receiver, m_threadPool));
    Singleton<CDelayedCall>::instance();
}

// The order matters: runs use the pimpl, so the pool must be empty before it goes, and the pool
// itself lives on as a child object until the base destructor.
CFilesScanner::~CFilesScanner()
{
    stop();
    m_threadPool->waitForDone(-1);
    m_pimpl.reset();
    stopAndWaitForRuns();
}

int CFilesScanner::runPriority() const
{
    // Added in 64 bits and then clamped: a base of INT_MAX with a boost of 1 stays INT_MAX, where
    // an int sum would overflow.
    const qint64 sum = qint64(m_pimpl->m_basePriority) + m_pimpl->m_priorityBoost.loadRelaxed();
    return int(qBound<qint64>(INT_MIN, sum, INT_MAX));
}

bool CFilesScanner::isIdle() const
{
    // The stages in the order a file goes through them (a request, the
    // enumeration's run, pending, in progress): one that moves on meanwhile is
    // still seen at the next stage, never missed between two.
    return !m_pimpl->hasRequests() && StartFinishPredicate(false, *this).done() && !m_pimpl->hasFiles()
           && !m_pimpl->isRunning();
}

void CFilesScanner::scan(IFilesSource *source, bool ownsSource, const FilesScannerOptions &options)
{
    if (!source)
        return;
    // Work can be over while its end is not yet announced. m_idle is then still false, and the new
    // scan joins the open period without a second scanningStarted().
    if (m_pimpl->m_idle && isIdle()) {
        m_pimpl->m_idle = false;
        emit scanningStarted();
    }
    {
        CTsanWriteLocker locker(&m_pimpl->m_requestsLock);
        m_pimpl->m_requests.append({source, options, ownsSource});
    }
    m_threadPool->start(this, runPriority());
    announceIdleOrPoll();
}

// Called after each scan request, by the delayed call and after a stop. While work remains it asks
// to be called again; once idle it cancels that call and announces the end once.
void CFilesScanner::announceIdleOrPoll()
{
    if (isIdle()) {
        CDelayedCall::discard(this, kVerifySlot);
        if (!m_pimpl->m_idle) {
            m_pimpl->m_idle = true;
            emit scanningFinished();
        }
    } else {
        CDelayedCall::invoke(kVerifyPollMs, this, kVerifySlot, true);
    }
}

void CFilesScanner::verifyIfLastScanItemProcessed()
{
    announceIdleOrPoll();
}

void CFilesScanner::addFile(const QFileInfo &file, const FilesScannerOptions &options)
{
    if (!file.isFile())
        return;
    scan(new CFilesListSource({file}), true, options);
}

bool CFilesScanner::contains(const QFileInfo &file) const
{
    const QString key = filePathKey(file.absoluteFilePath());
    if (key.isEmpty())
        return false;
    {
        CTsanReadLocker locker(&m_pimpl->m_pendingFilesLock);
        if (m_pimpl->m_pendingFiles.contains(key))
            return true;
    }
    CTsanReadLocker locker(&m_pimpl->m_filesInProgressLock);
    return m_pimpl->m_filesInProgress.contains(key);
}

// A pending file is simply forgotten. For one in progress the missing key makes its validation
// give up at the next check, but a handover that has begun is not called back.
void CFilesScanner::removeFile(const QFileInfo &file)
{
    const QString key = filePathKey(file.absoluteFilePath());
    if (key.isEmpty())
        return;
    CTsanWriteLocker locker(&m_pimpl->m_pendingFilesLock);
    m_pimpl->m_pendingFiles.remove(key);
    CTsanWriteLocker progressLocker(&m_pimpl->m_filesInProgressLock);
    m_pimpl->m_filesInProgress.remove(key);
}

// Reads the directory itself, without its subfolders, and looks up what it finds, so a queued file
// that is gone from the disk is not seen. The first test spares that reading when nothing is
// queued.
bool CFilesScanner::containsFilesOfDir(const QDir &dir) const
{
    if (!m_pimpl->hasFiles())
        return false;
    QDirIterator it(dir, QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        if (contains(it.fileInfo()))
            return true;
    }
    return false;
}

void CFilesScanner::setPriorityBoost(int boost)
{
    m_pimpl->m_priorityBoost.storeRelaxed(boost);
}

bool CFilesScanner::doRun()
{
    if (stopRequired())
        return false;
    ScanRequest request;
    {
        CTsanWriteLocker locker(&m_pimpl->m_requestsLock);
        if (m_pimpl->m_requests.isEmpty())
            return false;
        // The newest request goes first, so a fresh scan is not held up by older ones still
        // waiting.
        request = m_pimpl->m_requests.takeLast();
    }
    std::unique_ptr<IFilesSource> owned(request.ownsSource ? request.source : nullptr);
    bool started = false;
    request.source->start();
    QFileInfo file;
    while (!stopRequired() && request.source->next(file)) {
        // Without validation nobody would wait for an empty file to grow, so it is skipped here.
        if (!(request.options & ValidateFile) && file.size() <= 0)
            continue;
        const QString key = filePathKey(file.absoluteFilePath());
        {
            CTsanReadLocker locker(&m_pimpl->m_filesInProgressLock);
            if (m_pimpl->m_filesInProgress.contains(key))
                continue;
        }
        {
            CTsanWriteLocker locker(&m_pimpl->m_pendingFilesLock);
            // A file already pending keeps its first entry and options, and no second run is
            // started for it.
            if (m_pimpl->m_pendingFiles.contains(key))
                continue;
            m_pimpl->m_pendingFiles.insert(key, {file, request.options});
        }
        m_threadPool->start(m_pimpl.get(), runPriority());
        started = true;
    }
    return started;
}

void CFilesScanner::doStopped()
{
    if (!isIdle()) {
        // The enumeration first, so that it queues no further files.
        waitBlocking(StartFinishPredicate(false, *this));
        {
            CTsanWriteLocker locker(&m_pimpl->m_pendingFilesLock);
            m_pimpl->m_pendingFiles = QHash<QString, PendingFile>();
        }
        QList<ScanRequest> requests;
        {
            CTsanWriteLocker locker(&m_pimpl->m_requestsLock);
            // Swapped out so that the sources are deleted without holding the lock.
            requests.swap(m_pimpl->m_requests);
        }
        dropRequests(requests);
        // The worker's stop flag makes isInProgress() false, so waiting validations end at their
        // next poll instead of running to their time limits; clear() then drops the runs that have
        // not begun.
        m_pimpl->stop();
        m_threadPool->clear();
        m_threadPool->waitForDone(-1);
        waitBlocking(StartFinishPredicate(false, *m_pimpl));
        ASSERT_X(isIdle(), QStringLiteral("the files scanner still works after its stop"));
    }
    announceIdleOrPoll();
    // Both stop flags must be cleared, or later runs of the scanner and its worker would return at
    // once.
    clearStopRequest();
    m_pimpl->resume();
}
