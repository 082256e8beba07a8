#pragma once

#include "ApplicationCommand.h"
#include "CalibrationListFile.h"
#include "ImageProcessing.h"

#include <OrvaneFramework/Progress.h>

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QRunnable>
#include <QtCore/QThreadPool>

#include <atomic>
#include <memory>

namespace BackgroundProcessing {

class CBaseBackgroundImageSaveTaskQueue;

// The cancel token of one task: clearing the queue cancels the task being
// rendered without touching a task added afterwards.
class CCustomTestable : public Orvane::Testable
{
public:
    bool isCancelled() override { return m_cancelled.load(); }
    void cancel() { m_cancelled.store(true); }

private:
    std::atomic<bool> m_cancelled{false};
};

// The engine's progress sink for one file; forwards throttled reports to the
// queue on the main thread.
class CTaskQueueProgressReporter : public Orvane::Progress
{
public:
    CTaskQueueProgressReporter(CBaseBackgroundImageSaveTaskQueue *queue, std::shared_ptr<CCustomTestable> token);
    void AddCurrentProgress(double increment) override;

private:
    CBaseBackgroundImageSaveTaskQueue *m_queue;
    std::shared_ptr<CCustomTestable> m_token;
};

class CBaseBackgroundImageSaveTask : public QRunnable
{
public:
    CBaseBackgroundImageSaveTask(CBaseBackgroundImageSaveTaskQueue *queue, const ImageProcessingDataPtr &data,
                                 std::shared_ptr<CCustomTestable> token);
    ~CBaseBackgroundImageSaveTask() override;
    void run() override;

    const ImageProcessingDataPtr &data() const { return m_data; }
    const std::shared_ptr<CCustomTestable> &token() const { return m_token; }
    // Publishes the record to the worker that runs the task. The pool's own
    // hand-over does too, but inside Qt, where the thread checker cannot see it.
    void handOver() { m_handedOver.store(true, std::memory_order_release); }

private:
    std::atomic<bool> m_handedOver{false};
    CBaseBackgroundImageSaveTaskQueue *m_queue;
    ImageProcessingDataPtr m_data;
    std::shared_ptr<CCustomTestable> m_token;
};

// The saver's files, checked and rendered one after another on a worker
// thread of its own. Lives on the main thread and signals there. Starts the
// correction engine when built and stops it when destroyed.
class CBaseBackgroundImageSaveTaskQueue : public QObject
{
    Q_OBJECT
public:
    explicit CBaseBackgroundImageSaveTaskQueue(QObject *parent = nullptr);
    ~CBaseBackgroundImageSaveTaskQueue() override;

    bool engineStarted() const { return m_engineStarted; }

signals:
    void processingStarted(QString inputFilePath, QString outputFilePath);
    void fileProcessed(QString inputFilePath, QString outputFilePath, int error);
    void progressChanged(double currentFileProgress, int alreadyProcessedFilesCount, int totalFilesCount);

public slots:
    // Drops the waiting files and cancels the one being rendered.
    void clear();
    void addTask(ImageProcessingDataPtr data);
    void emitProgressChangedSignal(double currentFileProgress, int alreadyProcessedFilesCount, int totalFilesCount);

private slots:
    void processNextImage();

private:
    friend class CTaskQueueProgressReporter;
    bool canProcessImage(CBaseBackgroundImageSaveTask *task, QString &inputFilePath, QString &outputFilePath,
                         ApplicationCommand::SaveErrorCode &errorCode);
    void scheduleNext();

    bool m_engineStarted = false;
    CCalibrationListFile m_calibrationList;
    QMutex m_lock{QMutex::Recursive};
    QList<CBaseBackgroundImageSaveTask *> m_waiting;
    int m_total = 0;
    std::shared_ptr<CCustomTestable> m_runningToken; // under the lock
    QThreadPool m_pool;
};

} // namespace BackgroundProcessing
