#pragma once

// A rendering task that opens its image file itself (through the image
// wrapper) on its first run and renders with an agent of its own instead of
// the job's. The thumbnail loaders derive from it.

#include "BaseProcessEngineTask.h"
#include "OrvaneImageWrapper.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QFileInfo>

#include <memory>

class COrvaneImageLoaderTask : public CBaseImageProcessingTask
{
public:
    COrvaneImageLoaderTask(const QString &taskId, const QRectF &region, const void *owner);
    ~COrvaneImageLoaderTask() override;

    void run(CProcessEngineJob *job, Orvane::Progress *progress) override;

    // Null until the file was opened.
    COrvaneImageWrapperPtr imageWrapper() const { return m_imageWrapper; }

protected:
    virtual QFileInfo fileInfo() const = 0;
    virtual int loadLevel() const = 0;
    virtual int fileFormat() const { return Orvane::kFileFormatNone; }
    // Report failures and check the rendered size.
    virtual int loadFlags() const
    {
        return COrvaneImageWrapper::kLoadReport | COrvaneImageWrapper::kLoadCheckComputedSize;
    }
    // Logs the message as a warning and reports a failure (code 4).
    virtual void failWithMessage(bool readFailure, const QString &message);

    IOrvaneAgentProvider *agentProvider(IOrvaneAgentProvider *jobProvider) override;
    Orvane::Dictionary processingParameters() override;
    int imageFlags() const override;
    int rawKind() const override;
    int imageRotation() const override;
    // Correction mode 3 on the loader's own agent.
    Orvane::Target *acquireTarget(const Orvane::Dictionary &parameters, IOrvaneAgentProvider *provider) override;

    // Filled by the subclass before the task is pushed.
    Orvane::Dictionary m_parameters;

private:
    void openImage(Orvane::Progress *progress);

    COrvaneImageWrapperPtr m_imageWrapper;
    std::unique_ptr<IOrvaneAgentProvider> m_agentProvider;
};
