#pragma once

// The good thumbnail: a full render of the image, scaled by the engine to the
// disk cache's thumbnail bound (700 without a cache). Priority 905.

#include "ImageLoaderTask.h"

class CHiResImageLoaderTask : public CImageLoaderTask
{
    Q_OBJECT
public:
    static constexpr int kDefaultBound = 700;

    using CImageLoaderTask::CImageLoaderTask;

    int priority() const override { return 905; }
    // The size of the full image opened, -1 x -1 before.
    QSize sourceSize() const { return m_sourceSize; }
    int outputBound() const;

protected:
    int loadLevel() const override { return COrvaneImageWrapper::kLevelThumbnail; }
    Orvane::Dictionary processingParameters() override;
    Orvane::Dictionary targetParameters(const Orvane::Dictionary &base) override;
    int runOnTarget(IOrvaneAgentProvider *provider, Orvane::Target *target, Orvane::Progress *progress) override;
    void handleResult(const PixelDataPtr &pixels, const QSize &fullSize) override;
    void deliver(const CImageLoaderResult &result, bool isLowResolution) override;

private:
    QSize m_sourceSize = QSize(-1, -1);
};
