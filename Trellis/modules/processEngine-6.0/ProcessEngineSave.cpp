// Saving the corrected image and handing it to the Photoshop host.
#include "ProcessEngine.h"

#include "BackgroundSaver.h"
#include "CAFModulesManager.h"
#include "CEParameterKeys.h"
#include "CEutils.h"
#include "CEutilsValues.h"
#include "ExcludeUserInpuEventLoop.h"
#include "Log.h"
#include "OperationCompletionWaiter.h"
#include "ProcessEngineJob.h"
#include "ProcessEngineTasks.h"
#include "Singleton.h"

#include <OrvaneFramework/Image.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>

namespace {

CProcessEngineSaveToFileTask *makeSaveTask(CProcessEngine *engine, const QString &path, int jpgCompression,
                                           bool tiffCompress, bool tiffConvert, Orvane::FileFormat fileFormat)
{
    // An empty path is still queued: the task reports the failure.
    ASSERT_X(!path.isEmpty(), QStringLiteral("empty path to save to"));
    return new CProcessEngineSaveToFileTask(engine, tiffConvert, path, jpgCompression, tiffCompress, fileFormat);
}

// Tells the engine when a save task went without a report: replaced by a
// later save, removed with its job, or cancelled before it ran.
class CSaveTaskWatcher : public QObject
{
    Q_OBJECT
public:
    CSaveTaskWatcher(CProcessEngineSaveToFileTask *task, QObject *parent) : QObject(parent), m_owner(task->owner())
    {
        // Queued like the engine's own connections, and made before them, so
        // a report always arrives here first and the deletion last.
        connect(task, &CProcessEngineSaveTask::saveFailed, this, &CSaveTaskWatcher::onReport, Qt::QueuedConnection);
        connect(task, &CProcessEngineSaveToFileTask::saveImageToFileCompleted, this, &CSaveTaskWatcher::onReport,
                Qt::QueuedConnection);
        connect(task, &QObject::destroyed, this, &CSaveTaskWatcher::onTaskGone, Qt::QueuedConnection);
    }

signals:
    void vanished(const void *pInitialImagePtr);

private slots:
    void onReport() { m_reported = true; }
    void onTaskGone()
    {
        if (!m_reported)
            emit vanished(m_owner);
        deleteLater();
    }

private:
    const void *m_owner;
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

void CProcessEngine::saveOpenedFile(const QString &path, int jpgCompression, bool tiffCompress, bool tiffConvert,
                                    Orvane::FileFormat fileFormat, CBackgroundSaver *pExternalSaver)
{
    if (!m_job || !m_image)
        return;
    const QString inputFile = m_image->storedFilePath();
    if (pExternalSaver && !QFileInfo(inputFile).isFile())
        pExternalSaver = nullptr;
    if (!pExternalSaver) {
        queueSaveTask(makeSaveTask(this, path, jpgCompression, tiffCompress, tiffConvert, fileFormat));
        return;
    }

    Orvane::Dictionary corrections = processingResultDictionary();
    corrections.SetValueForKey(kCEOutputICCProfile.toStdString(), Orvane::Value(kCEAsShot.toStdString()));
    const std::shared_ptr<Orvane::Exif> exif = m_image->exif();
    const int flags = COrvaneImageWrapper::imageInfoFlags(m_image->fileFormat(), m_image->rawKind(), exif.get());
    corrections = CEutils::filteredDictionary(corrections, m_image->rawKind(), flags,
                                              CEutils::rotationFromExifOrientation(exif));

    if (m_connectedSaver != pExternalSaver) {
        if (m_connectedSaver)
            disconnect(m_connectedSaver, nullptr, this, nullptr);
        connect(pExternalSaver, &CBackgroundSaver::imageSaveComplete, this, &CProcessEngine::onBackgroundSaveComplete);
        connect(pExternalSaver, &CBackgroundSaver::imageSaveError, this, &CProcessEngine::onBackgroundSaveError);
        m_connectedSaver = pExternalSaver;
    }
    const QString nativeInput = QDir::toNativeSeparators(inputFile);
    // The picture counts as saved only once the saver reports success; until
    // then a quit still sees the changes.
    m_pendingBackgroundSaves.insert(nativeInput, m_result.get());
    emit fileSaveCompleted(true);

    const CAFModulesManager &modules = Singleton<CAFModulesManager>::instance();
    pExternalSaver->sendFileProcessCommand(nativeInput, path, corrections, jpgCompression, tiffConvert, tiffCompress,
                                           modules.currentCafFilePath(), modules.exifFileName());
}

bool CProcessEngine::queueSaveTask(CProcessEngineSaveToFileTask *task)
{
    auto *watcher = new CSaveTaskWatcher(task, this);
    connect(watcher, &CSaveTaskWatcher::vanished, this, &CProcessEngine::onSaveFailed);
    return m_job->pushTask(task, QVariant(), CProcessEngineJob::PushAsync);
}

void CProcessEngine::onBackgroundSaveComplete(const QFileInfo &inputPath, const QFileInfo &)
{
    const QString key = QDir::toNativeSeparators(inputPath.filePath());
    const auto it = m_pendingBackgroundSaves.find(key);
    if (it == m_pendingBackgroundSaves.end())
        return;
    const Orvane::Dictionary saved = it.value();
    m_pendingBackgroundSaves.erase(it);
    if (m_image && QDir::toNativeSeparators(m_image->storedFilePath()) == key)
        m_saveDictionary = saved;
}

void CProcessEngine::onBackgroundSaveError(const QFileInfo &path, int error)
{
    if (m_pendingBackgroundSaves.remove(QDir::toNativeSeparators(path.filePath())) > 0)
        ORVANE_NAMESPACE::logLine('D', QStringLiteral("Background save of %1 failed: %2").arg(path.filePath()).arg(error));
}

bool CProcessEngine::saveOpenedFileSync(const QString &path, int jpgCompression, bool tiffCompress, bool tiffConvert,
                                        Orvane::FileFormat fileFormat)
{
    if (!m_job || !m_image)
        return false;
    ORVANE_NAMESPACE::COperationCompletionWaiterWithResult waiter(this, SIGNAL(fileSaveCompleted(bool)));
    CProcessEngineSaveToFileTask *task = makeSaveTask(this, path, jpgCompression, tiffCompress, tiffConvert, fileFormat);
    // The task's report reaches this thread before its deletion does, so a
    // deletion seen first means it went without a report.
    connect(task, &QObject::destroyed, &waiter,
            static_cast<void (ORVANE_NAMESPACE::COperationCompletionWaiter::*)()>(
                &ORVANE_NAMESPACE::COperationCompletionWaiter::onOperationCompleted),
            Qt::QueuedConnection);
    if (!queueSaveTask(task))
        return false;
    if (!waiter.startWaiting(m_syncWaitTimeoutMs))
        ORVANE_NAMESPACE::logLine('W', QStringLiteral("The save of %1 timed out").arg(path));
    return waiter.isOperationSuccess();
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
