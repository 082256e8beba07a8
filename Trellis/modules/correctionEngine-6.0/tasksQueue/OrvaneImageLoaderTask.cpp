/*
 * Opens an image file when the task first runs and renders it with an agent created for that file
 * alone. run() calls openImage() as long as there is no provider; success leaves m_imageWrapper
 * and m_agentProvider both set, failure leaves both null. Rendering then goes through the
 * inherited process(), which is handed the task's own provider. The getters for flags, raw kind
 * and rotation read the wrapper and answer 0 until it exists.
 */
#include "OrvaneImageLoaderTask.h"

#include "AgentProviders.h"
#include "CEParameterKeys.h"
#include "CEutilsValues.h"
#include "Log.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>

COrvaneImageLoaderTask::COrvaneImageLoaderTask(const QString &taskId, const QRectF &region, const void *owner)
    : CBaseImageProcessingTask(taskId, region, owner)
{
}

COrvaneImageLoaderTask::~COrvaneImageLoaderTask()
{
    // The provider's agent reads the wrapper's engine image: it goes first.
    m_agentProvider.reset();
    m_imageWrapper.reset();
}

void COrvaneImageLoaderTask::run(CProcessEngineJob *job, Orvane::Progress *progress)
{
    // A failed open leaves the provider null, so a later run tries the file again. Without a job
    // the file is only opened and nothing is rendered.
    if (!m_agentProvider)
        openImage(progress);
    if (job) {
        if (IOrvaneAgentProvider *provider = agentProvider(nullptr))
            process(provider, progress);
    }
}

void COrvaneImageLoaderTask::openImage(Orvane::Progress *progress)
{
    ASSERT(!m_imageWrapper);
    const QString path = fileInfo().absoluteFilePath();
    ASSERT_X_RETURN(!path.isEmpty(), QStringLiteral("no file to load"));
    if (!QFileInfo(path).isReadable()) {
        failWithMessage(true, QStringLiteral("Failed to read of %1").arg(path));
        return;
    }
    QString errorText;
    m_imageWrapper = COrvaneImageWrapperPtr(
        COrvaneImageWrapper::openFile(path, loadFlags(), loadLevel(), fileFormat(), progress, &errorText));
    if (!m_imageWrapper) {
        // A cancelled load also yields no wrapper. It is told apart here, so that it is reported
        // with kResultOk and logs no warning.
        if (isCancelled(progress)) {
            reportError(true, kResultOk);
            return;
        }
        QString message = QStringLiteral("Failed to load of %1").arg(path);
        if (!errorText.isEmpty())
            message += QStringLiteral(": ") + errorText;
        failWithMessage(false, message);
        return;
    }
    m_agentProvider.reset(new CSequentialAgentProvider(
        m_imageWrapper.data(), QSharedPointer<Orvane::Agent>(new Orvane::Agent(m_imageWrapper->image()))));
}

void COrvaneImageLoaderTask::failWithMessage(bool /*readFailure*/, const QString &message)
{
    if (!message.isEmpty())
        ORVANE_NAMESPACE::logLine('W', message);
    // A failure, not a success: 0 would tell the receiver all went well.
    reportError(false, kResultFailed);
}

IOrvaneAgentProvider *COrvaneImageLoaderTask::agentProvider(IOrvaneAgentProvider * /*jobProvider*/)
{
    return m_agentProvider.get();
}

Orvane::Dictionary COrvaneImageLoaderTask::processingParameters()
{
    // Works on a copy: the rotation and the output profile go into the parameters of this run,
    // while m_parameters stays as the subclass filled it.
    Orvane::Dictionary parameters = m_parameters;
    parameters.SetValueForKey(kCEOutputRotation.toStdString(), Orvane::Value(imageRotation()));
    // The flag passed on below is true only when the EXIF record carries ICC profile bytes;
    // without a wrapper or a record it is false.
    const std::shared_ptr<Orvane::Exif> exif = m_imageWrapper ? m_imageWrapper->exif() : nullptr;
    setDisplayOutputProfile(parameters, exif && !exif->GetICCProfileBytes().empty());
    return parameters;
}

int COrvaneImageLoaderTask::imageFlags() const
{
    if (!m_imageWrapper)
        return 0;
    return COrvaneImageWrapper::imageInfoFlags(m_imageWrapper->fileFormat(), m_imageWrapper->rawKind(),
                                               m_imageWrapper->exif().get());
}

int COrvaneImageLoaderTask::rawKind() const
{
    return m_imageWrapper ? m_imageWrapper->rawKind() : 0;
}

int COrvaneImageLoaderTask::imageRotation() const
{
    if (!m_imageWrapper || !m_imageWrapper->image())
        return 0;
    return CEutils::rotationFromExifOrientation(m_imageWrapper->image()->GetExif());
}

Orvane::Target *COrvaneImageLoaderTask::acquireTarget(const Orvane::Dictionary &parameters,
                                                     IOrvaneAgentProvider *provider)
{
    return provider ? provider->addTarget(Orvane::kCorrectionModeFast, parameters, this) : nullptr;
}
