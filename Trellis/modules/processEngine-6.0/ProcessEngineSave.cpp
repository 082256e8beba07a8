// Saving the corrected image and handing it to the Photoshop host.
#include "ProcessEngine.h"

#include "BackgroundSaver.h"
#include "CAFModulesManager.h"
#include "CEParameterKeys.h"
#include "CEutils.h"
#include "CEutilsValues.h"
#include "ExcludeUserInpuEventLoop.h"
#include "Log.h"
#include "ProcessEngineJob.h"
#include "ProcessEngineTasks.h"
#include "Singleton.h"

#include <OrvaneFramework/Image.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <algorithm>
#include <memory>

namespace {

// Both paths name one file (two missing files are one only by their paths).
bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    const QString canonicalA = infoA.canonicalFilePath();
    const QString canonicalB = infoB.canonicalFilePath();
    if (!canonicalA.isEmpty() && !canonicalB.isEmpty())
        return canonicalA == canonicalB;
    return QDir::cleanPath(infoA.absoluteFilePath()) == QDir::cleanPath(infoB.absoluteFilePath());
}

CProcessEngineSaveToFileTask *makeSaveTask(CProcessEngine *engine, const QString &path, int jpgCompression,
                                           bool tiffCompress, bool tiffConvert, Orvane::FileFormat fileFormat,
                                           quint64 recordId, bool mayReplaceOutput)
{
    // An empty path is still queued: the task reports the failure.
    ASSERT_X(!path.isEmpty(), QStringLiteral("empty path to save to"));
    // A recorded save is a task of its own: a later one never replaces it in the queue.
    const QString taskId =
        recordId ? QStringLiteral("SaveTaskId-%1").arg(recordId) : QStringLiteral("SaveTaskId");
    auto *task = new CProcessEngineSaveToFileTask(engine, tiffConvert, path, jpgCompression, tiffCompress,
                                                  fileFormat, taskId, mayReplaceOutput);
    task->setReportsToReceiver(recordId == 0);
    return task;
}

// Follows one save task to its end. Without a record it tells the engine
// only when the task went without a report (replaced by a later save,
// removed with its job, or cancelled before it ran); with one, it reports
// the record's end whatever happened.
class CSaveTaskWatcher : public QObject
{
    Q_OBJECT
public:
    CSaveTaskWatcher(CProcessEngineSaveToFileTask *task, quint64 recordId, QObject *parent)
        : QObject(parent), m_owner(task->owner()), m_recordId(recordId)
    {
        // Queued like the engine's own connections, and made before them, so
        // a report always arrives here first and the deletion last.
        connect(task, &CProcessEngineSaveTask::saveFailed, this, [this] { onReport(false); }, Qt::QueuedConnection);
        connect(task, &CProcessEngineSaveToFileTask::saveImageToFileCompleted, this, [this] { onReport(true); },
                Qt::QueuedConnection);
        connect(task, &QObject::destroyed, this, &CSaveTaskWatcher::onTaskGone, Qt::QueuedConnection);
    }

signals:
    void vanished(const void *pInitialImagePtr);
    void recordEnded(quint64 id, bool saved);

private:
    void onReport(bool saved)
    {
        if (m_reported)
            return;
        m_reported = true;
        if (m_recordId)
            emit recordEnded(m_recordId, saved);
    }
    void onTaskGone()
    {
        if (!m_reported) {
            m_reported = true;
            if (m_recordId)
                emit recordEnded(m_recordId, false);
            else
                emit vanished(m_owner);
        }
        deleteLater();
    }

    const void *m_owner;
    const quint64 m_recordId;
    bool m_reported = false;
};

} // namespace

// Waits for the Photoshop export of one image. The wait also ends when its
// task is gone without a report (replaced, removed, cancelled before it ran),
// and after a time-out.
class CProcessEngineSavePSImageWaiter : public QObject
{
    Q_OBJECT
public:
    explicit CProcessEngineSavePSImageWaiter(const void *image)
        : m_image(image), m_loop(QCoreApplication::instance())
    {
    }

    // True when the export reported its pixels.
    bool wait(int timeoutMs)
    {
        if (!m_image)
            return false;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, &CProcessEngineSavePSImageWaiter::onTimeout);
        timer.start(timeoutMs);
        return m_loop.exec() == 0;
    }
    PixelDataPtr pixelData() const { return m_pixelData; }

public slots:
    void onPhotoshopImageSaveCompleted(const void *pInitialImagePtr, const PixelDataPtr &ptr)
    {
        OrvaneTsanAcquire(ptr.data());
        if (pInitialImagePtr == m_image)
            m_pixelData = ptr;
        m_loop.exit(0);
    }
    void onPhotoshopImageSaveFailed(const void *) { m_loop.exit(1); }
    void onTaskGone() { m_loop.exit(1); }
    void onTimeout()
    {
        ORVANE_NAMESPACE::logLine('W', QStringLiteral("The Photoshop export timed out"));
        m_loop.exit(1);
    }

private:
    const void *m_image;
    PixelDataPtr m_pixelData;
    CExcludeUserInpuEventLoop m_loop;
};

quint64 CProcessEngine::saveOpenedFile(const QString &path, int jpgCompression, bool tiffCompress,
                                       bool tiffConvert, Orvane::FileFormat fileFormat,
                                       CBackgroundSaver *pExternalSaver, bool mayReplaceOutput)
{
    if (!m_job || !m_image)
        return 0;
    const bool overOpenedFile = isOpenedFile(path);
    if (overOpenedFile && !canReplaceOpenedFile()) {
        ORVANE_NAMESPACE::logError(QStringLiteral("The original of %1 could not be kept; it is not replaced").arg(path));
        emit fileSaveCompleted(false);
        return 0;
    }
    const QString storedFile = m_image->storedFilePath();
    // The saver reads the original's private copy, never the file itself,
    // which another program may change while the save waits in its queue.
    if (pExternalSaver && (!keepOriginalFile() || savesInThisProcess()))
        pExternalSaver = nullptr;
    const QString inputFile = m_opened.copyPath;
    if (!pExternalSaver) {
        // Rendered here from the pixels shown, with a record like the saver's:
        // nothing waits for it, and it ends in localSaveEnded.
        BackgroundSave record;
        record.id = ++m_localSaveSerial;
        record.edit = m_result.get();
        record.imageSerial = m_imageSerial;
        record.input = storedFile;
        record.output = path;
        record.order = ++m_saveOrder;
        record.overOpenedFile = overOpenedFile;
        // The user's word on a file at the path goes with it, down to the final rename.
        if (!queueSaveTask(makeSaveTask(this, path, jpgCompression, tiffCompress, tiffConvert, fileFormat, record.id,
                                        mayReplaceOutput),
                           record.id)) {
            emit fileSaveCompleted(false);
            return 0;
        }
        m_backgroundSaves.append(record);
        emit fileSaveCompleted(true);
        return record.id;
    }

    Orvane::Dictionary corrections = processingResultDictionary();
    corrections.SetValueForKey(kCEOutputICCProfile.toStdString(), Orvane::Value(kCEAsShot.toStdString()));
    const std::shared_ptr<Orvane::Exif> exif = m_image->exif();
    const int flags = COrvaneImageWrapper::imageInfoFlags(m_image->fileFormat(), m_image->rawKind(), exif.get());
    corrections = CEutils::filteredDictionary(corrections, m_image->rawKind(), flags,
                                              CEutils::rotationFromExifOrientation(exif));

    connect(pExternalSaver, &CBackgroundSaver::saveEnded, this, &CProcessEngine::onBackgroundSaveEnded,
            Qt::UniqueConnection);
    BackgroundSave record;
    record.saver = pExternalSaver;
    record.edit = m_result.get();
    record.imageSerial = m_imageSerial;
    record.input = QDir::toNativeSeparators(inputFile);
    record.output = path;
    record.order = ++m_saveOrder;
    record.sourceCopy = m_opened.copyDir;
    record.overOpenedFile = overOpenedFile;

    const CAFModulesManager &modules = Singleton<CAFModulesManager>::instance();
    QString exifFile = modules.exifFileName();
    if (sameFile(exifFile, storedFile))
        exifFile = inputFile;
    // Saved only once the saver reports success; until then the edit is in flight, which
    // is no work to lose unless the save fails.
    record.id = pExternalSaver->sendFileProcessCommand(record.input, path, corrections, jpgCompression, tiffConvert,
                                                       tiffCompress, modules.currentCafFilePath(), exifFile,
                                                       mayReplaceOutput);
    if (record.id != 0)
        m_backgroundSaves.append(record);
    emit fileSaveCompleted(record.id != 0);
    return record.id;
}

bool CProcessEngine::isOpenedFile(const QString &path) const
{
    return m_image && sameFile(path, m_image->storedFilePath());
}

bool CProcessEngine::savesInThisProcess()
{
    if (!m_image)
        return false;
    // Without the original's copy the saver would read another picture than the one shown.
    return m_opened.copyPath.isEmpty() && !openedFileAsOpened();
}

bool CProcessEngine::openedFileAsOpened()
{
    using Holds = OpenedFileRecord::Holds;
    if (!m_image || m_opened.holds != Holds::AsOpened)
        return false;
    if (!m_opened.changed && CBackgroundSaver::fileIdentity(m_image->storedFilePath()) != m_opened.identity) {
        ORVANE_NAMESPACE::logLine('D', QStringLiteral("%1 is gone or was changed since it was opened: saved here")
                                           .arg(m_image->storedFilePath()));
        m_opened.changed = true;
    }
    return !m_opened.changed;
}

bool CProcessEngine::canReplaceOpenedFile()
{
    // The window's renderings decode the file on first use: they must not meet the new one.
    return m_image->image() && m_image->image()->GetPixelData() && keepOriginalFile();
}

bool CProcessEngine::keepOriginalFile()
{
    if (!m_opened.copyPath.isEmpty() || !openedFileAsOpened())
        return true;
    const QString opened = m_image->storedFilePath();
    auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lnvo3-original-XXXXXX"));
    if (!folder->isValid())
        return false;
    // The same name: the saver's reports and errors name the picture as the user knows it.
    const QString copy = folder->filePath(QFileInfo(opened).fileName());
    if (!QFile::copy(opened, copy))
        return false;
    // Changed while it was copied: the copy may hold part of another picture.
    if (!openedFileAsOpened())
        return true;
    m_opened.copyDir = std::move(folder);
    m_opened.copyPath = copy;
    return true;
}

bool CProcessEngine::queueSaveTask(CProcessEngineSaveToFileTask *task, quint64 recordId)
{
    auto *watcher = new CSaveTaskWatcher(task, recordId, this);
    connect(watcher, &CSaveTaskWatcher::vanished, this, &CProcessEngine::onSaveFailed);
    connect(watcher, &CSaveTaskWatcher::recordEnded, this, &CProcessEngine::onLocalSaveEnded);
    return m_job->pushTask(task, QVariant(), CProcessEngineJob::PushAsync);
}

bool CProcessEngine::hasSaveInThisProcess() const
{
    return std::any_of(m_backgroundSaves.begin(), m_backgroundSaves.end(),
                       [](const BackgroundSave &save) { return !save.saver; });
}

void CProcessEngine::finishSavesInThisProcess()
{
    if (!m_job || !hasSaveInThisProcess())
        return;
    ORVANE_NAMESPACE::logLine('D', QStringLiteral("The saves made here end before the image closes"));
    m_job->wait(true);
    // Their reports, queued from the worker, reach their watchers now.
    for (CSaveTaskWatcher *watcher : findChildren<CSaveTaskWatcher *>(QString(), Qt::FindDirectChildrenOnly))
        QCoreApplication::sendPostedEvents(watcher, QEvent::MetaCall);
}

void CProcessEngine::onLocalSaveEnded(quint64 id, bool saved)
{
    QString output;
    if (!endSave(id, nullptr, saved, &output))
        return;
    emit localSaveEnded(id, saved, output);
    emit backgroundSaveEnded(id, saved);
}

void CProcessEngine::onBackgroundSaveEnded(quint64 id, bool saved)
{
    if (endSave(id, sender(), saved))
        emit backgroundSaveEnded(id, saved);
}

bool CProcessEngine::endSave(quint64 id, const QObject *saver, bool saved, QString *output)
{
    const auto it = std::find_if(m_backgroundSaves.begin(), m_backgroundSaves.end(),
                                 [&](const BackgroundSave &save) { return save.id == id && save.saver == saver; });
    if (it == m_backgroundSaves.end())
        return false;
    const BackgroundSave save = *it;
    m_backgroundSaves.erase(it);
    noteSaveOutcome(save.imageSerial, saved);
    if (!saved)
        ORVANE_NAMESPACE::logLine('D', QStringLiteral("The save of %1 to %2 failed").arg(save.input, save.output));
    // A later save of the same image that already succeeded keeps its edit.
    else if (m_image && save.imageSerial == m_imageSerial) {
        noteWritten(save.edit, save.order, save.output, save.overOpenedFile);
    } else if (m_image && save.overOpenedFile && isOpenedFile(save.output)) {
        // A save of an earlier opening wrote the file this one was opened from.
        m_opened.holds = OpenedFileRecord::Holds::Replaced;
    }
    if (output)
        *output = save.output;
    return true;
}

void CProcessEngine::noteWritten(const Orvane::Dictionary &edit, quint64 order, const QString &output,
                                 bool overOpenedFile)
{
    // What the file is now, to tell later whether another program changed it.
    const QByteArray identity = CBackgroundSaver::fileIdentity(output);
    // Equal for a save made here and waited for: its report set the order.
    if (order >= m_savedOrder) {
        m_saveDictionary = edit;
        m_savedOrder = order;
        m_savedOutput = output;
        m_savedIdentity = identity;
    }
    if (overOpenedFile && order > m_opened.order) {
        m_opened.holds = OpenedFileRecord::Holds::Saved;
        m_opened.edit = edit;
        m_opened.order = order;
        m_opened.identity = identity;
    }
}

void CProcessEngine::noteSaveOutcome(quint64 imageSerial, bool saved)
{
    SaveOutcomes &outcomes = m_saveOutcomes[imageSerial];
    ++(saved ? outcomes.written : outcomes.failed);
    for (auto it = m_saveOutcomes.begin(); it != m_saveOutcomes.end();) {
        const quint64 serial = it.key();
        const bool followed = (m_image && serial == m_imageSerial)
                              || std::any_of(m_backgroundSaves.begin(), m_backgroundSaves.end(),
                                             [serial](const BackgroundSave &each) { return each.imageSerial == serial; });
        it = followed ? std::next(it) : m_saveOutcomes.erase(it);
    }
}

int CProcessEngine::failedSaveCount() const
{
    return m_image ? m_saveOutcomes.value(m_imageSerial).failed : 0;
}

bool CProcessEngine::saveOpenedFileSync(const QString &path, int jpgCompression, bool tiffCompress, bool tiffConvert,
                                        Orvane::FileFormat fileFormat, bool mayReplaceOutput)
{
    if (!m_job || !m_image)
        return false;
    const bool overOpenedFile = isOpenedFile(path);
    if (overOpenedFile && !canReplaceOpenedFile()) {
        ORVANE_NAMESPACE::logError(QStringLiteral("The original of %1 could not be kept; it is not replaced").arg(path));
        return false;
    }
    const Orvane::Dictionary edit = m_result.get();
    // The caller (a host's hand-back, a script) needs the file before it goes
    // on; the user's input waits meanwhile, so the edit saved is the edit asked for.
    CExcludeUserInpuEventLoop loop(QCoreApplication::instance());
    enum Result { Waiting, Saved, Failed, TimedOut };
    // Shared with the task's deletion, which may come after this wait.
    struct Wait
    {
        Result result = Waiting;
        QPointer<CExcludeUserInpuEventLoop> loop;
    };
    const auto wait = std::make_shared<Wait>();
    wait->loop = &loop;
    const auto end = [wait](Result how) {
        if (wait->result != Waiting)
            return;
        wait->result = how;
        if (wait->loop)
            wait->loop->exit(0);
    };
    const QMetaObject::Connection reported =
        connect(this, &CProcessEngine::fileSaveCompleted, &loop, [end](bool ok) { end(ok ? Saved : Failed); });
    CProcessEngineSaveToFileTask *task =
        makeSaveTask(this, path, jpgCompression, tiffCompress, tiffConvert, fileFormat, 0, mayReplaceOutput);
    // The task's report reaches this thread before its deletion does, so a
    // deletion seen first means it went without a report. The deletion is
    // signalled from the worker: its receiver is the engine, not the loop,
    // which may be going away at that moment (a queued functor signalled
    // while its receiver is destroyed is never freed).
    connect(task, &QObject::destroyed, this, [end] { end(Failed); }, Qt::QueuedConnection);
    if (!queueSaveTask(task)) {
        disconnect(reported);
        return false;
    }
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, [end] { end(TimedOut); });
    timeout.start(m_syncWaitTimeoutMs);
    if (wait->result == Waiting)
        loop.exec();
    disconnect(reported);
    if (wait->result == TimedOut)
        ORVANE_NAMESPACE::logLine('W', QStringLiteral("The save of %1 timed out").arg(path));
    // The task's report made it the saved edit, of the latest order.
    if (wait->result == Saved && m_image)
        noteWritten(edit, m_savedOrder, path, overOpenedFile);
    return wait->result == Saved;
}

PixelDataPtr CProcessEngine::processOpenedImageForPS()
{
    if (!m_job || !m_image)
        return PixelDataPtr();
    const bool eightBits = m_image->image() && m_image->image()->GetSampleType() == Orvane::kSampleTypeUInt8;
    auto *task = new CProcessEngineSavePSImageTask(this, eightBits);
    CProcessEngineSavePSImageWaiter waiter(task->owner());
    connect(task, &CProcessEngineSavePSImageTask::photoshopImageSaveCompleted, &waiter,
            &CProcessEngineSavePSImageWaiter::onPhotoshopImageSaveCompleted);
    connect(task, &CProcessEngineSaveTask::saveFailed, &waiter, &CProcessEngineSavePSImageWaiter::onPhotoshopImageSaveFailed);
    connect(task, &QObject::destroyed, &waiter, &CProcessEngineSavePSImageWaiter::onTaskGone, Qt::QueuedConnection);
    const void *image = task->owner();
    if (!m_job->pushTask(task, QVariant(), CProcessEngineJob::PushAsync))
        return PixelDataPtr();
    if (waiter.wait(m_syncWaitTimeoutMs) && m_image && m_image.data() == image)
        return waiter.pixelData();
    return PixelDataPtr();
}

void CProcessEngine::onSaveFailed(const void *pInitialImagePtr)
{
    if (isOpenImage(pInitialImagePtr))
        emit fileSaveCompleted(false);
}

void CProcessEngine::onSaveImageToFileCompleted(const void *pInitialImagePtr, Orvane::FileFormat)
{
    if (!isOpenImage(pInitialImagePtr))
        return;
    setCurrentDictionaryAsSaveDictionary();
    emit fileSaveCompleted(true);
}

#include "ProcessEngineSave.moc"
