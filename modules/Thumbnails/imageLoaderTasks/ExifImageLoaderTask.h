#pragma once

// The quick thumbnail: the engine's small image of the file (an EXIF
// thumbnail or a scaled decode), rendered at scale 0. Priority 900.

#include "ImageLoaderTask.h"

class CExifImageLoaderTask : public CImageLoaderTask
{
    Q_OBJECT
public:
    using CImageLoaderTask::CImageLoaderTask;

    int priority() const override { return 900; }
    void connectReceiver(QObject *receiver) override;

signals:
    void exifImageLoaded(CImageLoaderResult result);

protected:
    int loadLevel() const override { return COrvaneImageWrapper::kLevelSmall; }
    void handleResult(const PixelDataPtr &pixels, const QSize &fullSize) override;
    void failWithMessage(bool readFailure, const QString &message) override;
    void deliver(const CImageLoaderResult &result, bool isLowResolution) override;
};
