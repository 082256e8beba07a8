#pragma once

// The classes every task of the global task pool derives from.
//
// A task is created by its owner (mostly on the GUI thread), pushed through a
// CProcessEngineJob and from then on owned by the pool, which runs it at most
// once on its worker thread and deletes it afterwards (or unrun, when it is
// replaced, removed or refused).

#include "CETypedef.h"

#include <OrvaneFramework/Progress.h>

#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <atomic>

class CProcessEngineJob;
class IOrvaneAgentProvider;

namespace Orvane {
class Dictionary;
class Exception;
class Target;
} // namespace Orvane

// A cancel flag the engine can poll through an Orvane::Progress. Written from
// any thread, read by every cancel test on the worker thread; an atomic is
// all the guarding a single flag needs.
class COrvaneCancelable : public Orvane::Testable
{
public:
    COrvaneCancelable() = default;
    ~COrvaneCancelable() override;
    COrvaneCancelable(const COrvaneCancelable &) = delete;
    COrvaneCancelable &operator=(const COrvaneCancelable &) = delete;

    bool isCancelled() override;
    void setCancelled(bool cancelled);

private:
    std::atomic<bool> m_cancelled{false};
};

class CBaseTask : public QObject
{
    Q_OBJECT
public:
    explicit CBaseTask(const QString &taskId);
    ~CBaseTask() override;

    // Two tasks with equal ids are the same task for the queue.
    QString taskId() const { return m_taskId; }
    // The task's own cancel test; the job combines it with its own.
    COrvaneCancelable *cancelable() { return &m_cancelable; }
    bool isCancelled() const;

    // Runs on the worker thread (or on the caller's thread through
    // CProcessEngineJob::runTask). job is never null there.
    virtual void run(CProcessEngineJob *job, Orvane::Progress *progress) = 0;
    // Compared unsigned by the queue: lower values run first.
    virtual int priority() const = 0;
    virtual bool sameTask(const CBaseTask *other) const;
    // Nothing in the pool uses it; a subclass that wants it overrides it.
    virtual bool isSameKind(const CBaseTask *other) const;
    // Connects the task's report signals to the job's receiver (null when it is gone).
    virtual void connectReceiver(QObject *receiver);

public slots:
    void setCancelFlag(bool b);
    void cancel();

private:
    const QString m_taskId;
    mutable COrvaneCancelable m_cancelable;
};

// A level of the hierarchy the image tasks share; adds nothing.
class CBaseImageTask : public CBaseTask
{
public:
    using CBaseTask::CBaseTask;
};

// The rendering template: obtains an engine target for the task's
// parameters, renders the whole output or a region of it at the task's scale
// into one new pixel buffer, hands the pixels to the subclass and gives the
// target back. Reports start, errors and end by signals whose first argument
// is the owner given at construction.
//
// Result codes of a rendering: 0 success or cancellation, 3 cancelled after
// a failed render, 4 generic failure, anything else the engine's error code.
class CBaseImageProcessingTask : public CBaseImageTask
{
    Q_OBJECT
public:
    enum ResultCode { kResultOk = 0, kResultCancelledAfterFailure = 3, kResultFailed = 4 };

    // region in full-size output pixels; a width or height not above 0 means the whole image.
    CBaseImageProcessingTask(const QString &taskId, const QRectF &region, const void *owner);
    ~CBaseImageProcessingTask() override;

    void run(CProcessEngineJob *job, Orvane::Progress *progress) override;
    void connectReceiver(QObject *receiver) override;

    unsigned int scale() const { return m_scale; }
    void setScale(unsigned int scale) { m_scale = scale; }

    // Sets "OutputICCProfile" to the file of the main display's colour
    // profile. A display without one (or with one that cannot serve) counts
    // as sRGB: the file of an sRGB profile for a picture with a profile of
    // its own, "" (rendered as it is, sRGB) for one without.
    static void setDisplayOutputProfile(Orvane::Dictionary &parameters, bool pictureHasProfile);
    QRectF region() const { return m_region; }
    const void *owner() const { return m_owner; }

protected:
    virtual void process(IOrvaneAgentProvider *provider, Orvane::Progress *progress);
    // The provider to render with; the job's by default.
    virtual IOrvaneAgentProvider *agentProvider(IOrvaneAgentProvider *jobProvider) { return jobProvider; }
    // CETypedef::PixelLayoutCode of the output buffer.
    virtual int outputPixelFormat() const { return CETypedef::kLayoutDisplay; }
    virtual bool reportsProcessingError() const { return false; }
    virtual bool usesProcessingSignals() const { return true; }
    virtual Orvane::Dictionary targetParameters(const Orvane::Dictionary &base);
    virtual Orvane::Dictionary processingParameters() = 0;
    virtual int imageFlags() const = 0;
    virtual int rawKind() const = 0;
    virtual int imageRotation() const = 0;
    virtual Orvane::Target *acquireTarget(const Orvane::Dictionary &parameters, IOrvaneAgentProvider *provider) = 0;
    virtual void releaseTarget(Orvane::Target *target, IOrvaneAgentProvider *provider);
    virtual void handleResult(const PixelDataPtr &pixels, const QSize &fullSize) = 0;
    virtual void reportError(bool cancelled, int code);
    virtual int outputSampleType() const { return Orvane::kSampleTypeUInt8; }
    virtual void onOutputComputed(int width, int height, IOrvaneAgentProvider *provider, Orvane::Target *target,
                                  Orvane::Progress *progress)
    {
    }
    virtual int runOnTarget(IOrvaneAgentProvider *provider, Orvane::Target *target, Orvane::Progress *progress);
    // Receives the rendered rectangle in full-size pixels, or null.
    virtual QRect *outputRect() { return nullptr; }

    // The progress's cancel test first, then the task's own flag.
    bool isCancelled(Orvane::Progress *progress) const;
    void logEngineException(const Orvane::Exception &exception, Orvane::Target *target) const;

signals:
    void processingStarted(const void *pInitialImagePtr);
    void processingError(const void *pInitialImagePtr, int nErrCode, QString strTaskId);
    void processingFinished(const void *pInitialImagePtr);

private:
    unsigned int m_scale = 0;
    QRectF m_region;
    const void *m_owner;
};
