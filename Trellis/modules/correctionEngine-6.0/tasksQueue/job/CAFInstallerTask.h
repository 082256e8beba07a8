#pragma once

// Installs a calibration module on an agent from the pool's worker thread,
// between two renderings. Its priority puts it behind every other queued
// task; a second installation replaces a queued first one (same task id).

#include "../BaseProcessEngineTask.h"

#include <atomic>
#include <memory>

class COrvaneImageWrapper;
class IOrvaneAgentRawAccess;

namespace Orvane {
class CalibrationModule;
}

class CCAFInstallerTask : public CBaseTask
{
    Q_OBJECT
public:
    static constexpr unsigned kPriority = 0x80000000u;

    // Nothing is owned but the share of result, which the task writes after
    // the installation (true when the module took effect). Shared, so that a
    // caller that stopped waiting leaves nothing dangling.
    CCAFInstallerTask(IOrvaneAgentRawAccess *rawAccess, Orvane::CalibrationModule *module,
                      COrvaneImageWrapper *image, std::shared_ptr<std::atomic<bool>> result);
    ~CCAFInstallerTask() override;

    void run(CProcessEngineJob *job, Orvane::Progress *progress) override;
    int priority() const override;
    bool isSameKind(const CBaseTask *other) const override;
    void connectReceiver(QObject *receiver) override;

signals:
    void beginCafInstall(const void *pInitialImagePtr);
    void endCafInstall(const void *pInitialImagePtr);

private:
    IOrvaneAgentRawAccess *m_rawAccess;
    Orvane::CalibrationModule *m_module;
    COrvaneImageWrapper *m_image;
    std::shared_ptr<std::atomic<bool>> m_result;
};
