/*
 * Installs a calibration module on an agent as a queued task. run() announces the start, applies
 * the module with the image's EXIF record if there is one, stores the outcome for the caller, and
 * announces the end whether or not the module took effect.
 */
#include "CAFInstallerTask.h"

#include "AgentProviders.h"
#include "OrvaneImageWrapper.h"

#include <OrvaneFramework/Exif.h>

CCAFInstallerTask::CCAFInstallerTask(IOrvaneAgentRawAccess *rawAccess, Orvane::CalibrationModule *module,
                                     COrvaneImageWrapper *image, std::shared_ptr<std::atomic<bool>> result)
    : CBaseTask(QStringLiteral("CAF_installer")),
      m_rawAccess(rawAccess),
      m_module(module),
      m_image(image),
      m_result(std::move(result))
{
}

CCAFInstallerTask::~CCAFInstallerTask() = default;

void CCAFInstallerTask::run(CProcessEngineJob *, Orvane::Progress *)
{
    emit beginCafInstall(m_image);
    const std::shared_ptr<Orvane::Exif> exif = m_image ? m_image->exif() : std::shared_ptr<Orvane::Exif>();
    const bool installed = applyProfileWithImageInfo(m_rawAccess, m_module, exif.get());
    if (m_result)
        m_result->store(installed);
    emit endCafInstall(m_image);
}

int CCAFInstallerTask::priority() const
{
    // 0x80000000 becomes -2147483648 in a 32-bit int; isSameKind() casts it back to unsigned
    // before comparing.
    return int(kPriority);
}

bool CCAFInstallerTask::isSameKind(const CBaseTask *other) const
{
    return other && (unsigned(other->priority()) == kPriority || qobject_cast<const CCAFInstallerTask *>(other));
}

void CCAFInstallerTask::connectReceiver(QObject *receiver)
{
    if (!receiver)
        return;
    // These string-based connections are resolved at run time, so the receiver must declare both
    // slots with exactly these signatures.
    connect(this, SIGNAL(beginCafInstall(const void *)), receiver, SLOT(onProcessingStarted(const void *)));
    connect(this, SIGNAL(endCafInstall(const void *)), receiver, SLOT(onProcessingFinished(const void *)));
}
