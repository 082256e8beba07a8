/*
 * Runs the common part of a task: cancel tests, signal connections and the rendering sequence that
 * subclasses fill in. Control goes from run to process, which builds the parameters, acquires a
 * target, lets runOnTarget render and gives the target back before reporting an error. The pixels
 * travel to the subclass through handleResult while the target is still held. Cancellation is
 * polled between the steps, from the engine's progress and the task's own flag, and ends the work
 * without an error signal. The display profile lookup at the end is separate and keeps its last
 * answer under a lock.
 */
#include "BaseProcessEngineTask.h"

#include "CEParameterKeys.h"
#include "CEutils.h"
#include "DisplayColour.h"
#include "IOrvaneAgentProvider.h"
#include "Log.h"
#include "MathUtils.h"
#include "ProcessEngineJob.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <OrvaneFramework/ColorSpace.h>
#include <OrvaneFramework/OrvaneTypes.h>

#include <algorithm>
#include <cmath>

COrvaneCancelable::~COrvaneCancelable() = default;

bool COrvaneCancelable::isCancelled()
{
    // Pairs with the release store in setCancelled: a thread that sees the flag set also sees what
    // the cancelling thread wrote before setting it.
    return m_cancelled.load(std::memory_order_acquire);
}

void COrvaneCancelable::setCancelled(bool cancelled)
{
    m_cancelled.store(cancelled, std::memory_order_release);
}

CBaseTask::CBaseTask(const QString &taskId) : m_taskId(taskId) {}

CBaseTask::~CBaseTask() = default;

bool CBaseTask::isCancelled() const
{
    // The engine's cancel test is not const, which is why m_cancelable is mutable.
    return m_cancelable.isCancelled();
}

bool CBaseTask::sameTask(const CBaseTask *other) const
{
    return other && other->m_taskId == m_taskId;
}

bool CBaseTask::isSameKind(const CBaseTask *) const
{
    ASSERT_X_RETURN_VALUE(false, QStringLiteral("implement this function for your object"), false);
}

void CBaseTask::connectReceiver(QObject *) {}

void CBaseTask::setCancelFlag(bool b)
{
    m_cancelable.setCancelled(b);
}

void CBaseTask::cancel()
{
    // Only raises the flag; a running task stops at its next cancel test, and setCancelFlag(false)
    // can lower it again.
    m_cancelable.setCancelled(true);
}

CBaseImageProcessingTask::CBaseImageProcessingTask(const QString &taskId, const QRectF &region, const void *owner)
    : CBaseImageTask(taskId), m_region(region), m_owner(owner)
{
}

CBaseImageProcessingTask::~CBaseImageProcessingTask() = default;

void CBaseImageProcessingTask::run(CProcessEngineJob *job, Orvane::Progress *progress)
{
    if (!job)
        return;
    // With no provider the task ends here quietly: no signal is emitted and nothing is logged.
    if (IOrvaneAgentProvider *provider = agentProvider(job->agentProvider()))
        process(provider, progress);
}

void CBaseImageProcessingTask::connectReceiver(QObject *receiver)
{
    if (!receiver || !usesProcessingSignals())
        return;
    // These connections are matched by text at run time, so the receiver must declare slots with
    // exactly these names and argument types; a mismatch still compiles.
    connect(this, SIGNAL(processingStarted(const void *)), receiver, SLOT(onProcessingStarted(const void *)));
    if (reportsProcessingError())
        connect(this, SIGNAL(processingError(const void *, int, QString)), receiver,
                SLOT(onProcessingError(const void *, int, QString)));
    connect(this, SIGNAL(processingFinished(const void *)), receiver, SLOT(onProcessingFinished(const void *)));
}

bool CBaseImageProcessingTask::isCancelled(Orvane::Progress *progress) const
{
    return (progress && progress->TestCancel()) || CBaseTask::isCancelled();
}

void CBaseImageProcessingTask::process(IOrvaneAgentProvider *provider, Orvane::Progress *progress)
{
    ASSERT_X_RETURN(provider, QStringLiteral("no agent provider"));
    if (isCancelled(progress))
        return;
    // Declared outside the try so that the catch blocks can see whether a target is still held and
    // give it back.
    Orvane::Target *target = nullptr;
    try {
        const Orvane::Dictionary parameters = targetParameters(processingParameters());
        target = acquireTarget(parameters, provider);
        if (!target || isCancelled(progress)) {
            if (target)
                releaseTarget(target, provider);
            // Covers both a missing target and a cancellation during the acquisition; reportError
            // stays silent for the latter.
            reportError(isCancelled(progress), kResultFailed);
            return;
        }
        const int code = runOnTarget(provider, target, progress);
        Orvane::Target *used = target;
        // Cleared before the release: if releaseTarget throws, the catch blocks find null and do
        // not release the same target twice.
        target = nullptr;
        releaseTarget(used, provider);
        // runOnTarget has already emitted processingFinished by now, so a receiver gets
        // processingError after it, not before.
        if (code != kResultOk)
            reportError(isCancelled(progress), code);
    } catch (const Orvane::Exception &e) {
        // Must come before the release, because the log text reads the target's parameters.
        logEngineException(e, target);
        if (target)
            releaseTarget(target, provider);
        reportError(isCancelled(progress), kResultFailed);
    } catch (const std::exception &e) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Task \"%1\" failed: %2").arg(taskId(), QString::fromUtf8(e.what())));
        if (target)
            releaseTarget(target, provider);
        reportError(isCancelled(progress), kResultFailed);
    }
}

void CBaseImageProcessingTask::logEngineException(const Orvane::Exception &exception, Orvane::Target *target) const
{
    QString text = QStringLiteral("Warning! Orvane exception (%1, %2) was occurred")
                       .arg(QString::fromUtf8(exception.where()), QString::fromUtf8(exception.what()));
    if (target)
        text += QStringLiteral(", input dictionary - %1")
                    .arg(QString::fromStdString(target->GetParameters().StringRepr()));
    text += QStringLiteral(", scale - %1, rect - [x = %2, y = %3, w = %4, h = %5]")
                .arg(m_scale)
                .arg(m_region.x())
                .arg(m_region.y())
                .arg(m_region.width())
                .arg(m_region.height());
    text += QStringLiteral(", task ID: %1.").arg(taskId());
    ORVANE_NAMESPACE::logLine('D', text);
}

Orvane::Dictionary CBaseImageProcessingTask::targetParameters(const Orvane::Dictionary &base)
{
    return CEutils::filteredDictionary(base, rawKind(), imageFlags(), imageRotation());
}

void CBaseImageProcessingTask::releaseTarget(Orvane::Target *target, IOrvaneAgentProvider *provider)
{
    if (provider)
        provider->removeTarget(target, this);
}

void CBaseImageProcessingTask::reportError(bool cancelled, int code)
{
    // The same two conditions decide in connectReceiver whether the error signal is connected; an
    // override should keep both places in agreement.
    if (!cancelled && reportsProcessingError() && usesProcessingSignals())
        emit processingError(m_owner, code, taskId());
}

int CBaseImageProcessingTask::runOnTarget(IOrvaneAgentProvider *provider, Orvane::Target *target,
                                          Orvane::Progress *progress)
{
    if (!target)
        return kResultFailed;
    // Cancelled before the start: neither processingStarted nor processingFinished is emitted.
    if (isCancelled(progress))
        return kResultOk;

    // Emits processingFinished on every way out, exceptions included, but only once task is set,
    // that is after processingStarted. Receivers can therefore pair the two signals.
    struct FinishedGuard
    {
        CBaseImageProcessingTask *task = nullptr;
        ~FinishedGuard()
        {
            if (task)
                emit task->processingFinished(task->m_owner);
        }
    } finished;
    if (usesProcessingSignals()) {
        emit processingStarted(m_owner);
        finished.task = this;
    }
    if (isCancelled(progress))
        return kResultOk;

    // Emptied first, so that a cancelled or failed rendering does not leave the rectangle of an
    // earlier one.
    QRect *rendered = outputRect();
    if (rendered)
        *rendered = QRect();
    int fullWidth = 0;
    int fullHeight = 0;
    PixelDataPtr pixels;

    if (!isCancelled(progress) && target->ComputeScaledOutputSize(0, fullWidth, fullHeight)) {
        if (m_region.width() > 0 && m_region.height() > 0) {
            if (rendered)
                *rendered = QRect();
            const Orvane::Rect full(0, 0, std::max(fullWidth, 0), std::max(fullHeight, 0));
            // Position and size are rounded separately, then cut to the image. For an image 1000
            // wide, a region at x = 900 with width 200 becomes left 900, width 100. A width of 0.3
            // passes the test above but rounds to 0, so nothing is rendered and the error lookup
            // below decides the code.
            const Orvane::Rect wanted(roundHalfUp(m_region.x()), roundHalfUp(m_region.y()),
                                      std::max(roundHalfUp(m_region.width()), 0),
                                      std::max(roundHalfUp(m_region.height()), 0));
            const Orvane::Rect clipped = full.Intersect(wanted);
            Orvane::Rect scaled;
            // The product is taken in 64 bits: 60000 x 40000 is 2400000000, more than a 32-bit int
            // holds.
            if (!isCancelled(progress) && qint64(clipped.width) * clipped.height != 0
                && !(progress && progress->TestCancel())
                && target->ComputeScaledDownOutputRect(m_scale, clipped, scaled)) {
                // The buffer has the scaled size, while the render call below takes the clipped
                // rectangle in full-size pixels together with the scale.
                PixelDataPtr buffer = CETypedef::createPixelData(scaled.width, scaled.height, outputSampleType(),
                                                                 outputPixelFormat());
                if (buffer && buffer->IsOK() && !isCancelled(progress)
                    && target->ComputeScaledOutputSubImage(*buffer, m_scale, clipped.left, clipped.top,
                                                           clipped.width, clipped.height, progress)
                    && !isCancelled(progress)) {
                    // Set only after a complete, uncancelled rendering, so a non-null pixels means
                    // success further down.
                    pixels = buffer;
                    if (rendered)
                        *rendered = QRect(clipped.left, clipped.top, clipped.width, clipped.height);
                }
            }
        } else {
            int width = 0;
            int height = 0;
            if (target->ComputeScaledOutputSize(m_scale, width, height)) {
                PixelDataPtr buffer = CETypedef::createPixelData(width, height, outputSampleType(),
                                                                 outputPixelFormat());
                if (buffer && buffer->IsOK() && !isCancelled(progress)
                    && target->ComputeScaledOutputImage(*buffer, m_scale, progress) && !isCancelled(progress)) {
                    pixels = buffer;
                    if (rendered)
                        *rendered = QRect(0, 0, buffer->GetWidth(), buffer->GetHeight());
                }
            }
        }
    }

    if (pixels) {
        if (isCancelled(progress))
            return kResultOk;
        // Called before handleResult and with the target still held, so a subclass can query it
        // about this output.
        onOutputComputed(pixels->GetWidth(), pixels->GetHeight(), provider, target, progress);
        handleResult(pixels, QSize(fullWidth, fullHeight));
        return kResultOk;
    }
    if (isCancelled(progress))
        return kResultCancelledAfterFailure;
    // Asks for the error at the task's scale, then at scale 0. If both give 0, the generic code 4
    // is returned, so a failure is not mistaken for success.
    int code = target->GetError(m_scale, progress).code;
    if (code == 0)
        code = target->GetError(0, progress).code;
    return code != 0 ? code : kResultFailed;
}

void CBaseImageProcessingTask::setDisplayOutputProfile(Orvane::Dictionary &parameters, bool pictureHasProfile)
{
    // Every rendering asks; the profile is parsed and its file written only when the display's
    // changes (or the file went).
    static QMutex mutex;
    static QByteArray lastBytes;
    static std::string lastPath;
    // Empty for a missing as well as an unusable display profile, so both take the same path
    // below.
    const QByteArray bytes = DisplayColour::displayProfile();
    std::string path;
    {
        QMutexLocker lock(&mutex);
        // A profile that gave no path leaves lastPath empty but its bytes remembered, so it is not
        // parsed again on the next call.
        if (bytes != lastBytes || (!lastPath.empty() && !QFileInfo::exists(QString::fromStdString(lastPath)))) {
            lastPath.clear();
            if (!bytes.isEmpty()) {
                auto *profile = new Orvane::ColorSpace(bytes.constData(), size_t(bytes.size()));
                if (profile->IsValidProfile())
                    lastPath = profile->GetICCProfilePath();
                profile->Release();
            }
            lastBytes = bytes;
            if (!lastPath.empty())
                ORVANE_NAMESPACE::logLine('D', QStringLiteral("ICC profile file path: ") + QString::fromStdString(lastPath));
        }
        // Copied under the lock, since another thread may change lastPath once it is released.
        path = lastPath;
    }
    // A display that counts as sRGB: a picture of another profile is converted into sRGB; one
    // without a profile of its own renders as sRGB already.
    if (path.empty() && pictureHasProfile)
        path = DisplayColour::sRgbProfilePath();
    // Set even when the path is empty, which replaces an entry already in the dictionary.
    parameters.SetValueForKey(kCEOutputICCProfile.toStdString(), Orvane::Value(path));
}
