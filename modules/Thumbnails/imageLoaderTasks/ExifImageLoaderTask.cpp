#include "ExifImageLoaderTask.h"

void CExifImageLoaderTask::connectReceiver(QObject *receiver)
{
    CImageLoaderTask::connectReceiver(receiver);
    if (receiver && item())
        connect(this, SIGNAL(exifImageLoaded(CImageLoaderResult)), receiver,
                SLOT(onExifImageLoaded(CImageLoaderResult)));
}

void CExifImageLoaderTask::handleResult(const PixelDataPtr &pixels, const QSize & /*fullSize*/)
{
    if (!item() || !pixels)
        return;
    // A deep copy: the view of the engine's buffer must not outlive the task's run.
    const QImage image = CETypedef::pixelDataToImage(pixels).copy();
    emit exifImageLoaded(displayedResult(image, sourceModified()));
    storeInDiskCache(image, CachedImageInfo(true, QSize(-1, -1)));
}

void CExifImageLoaderTask::failWithMessage(bool readFailure, const QString &message)
{
    if (!item())
        return;
    if (fileFormat() != -1 && !readFailure) {
        // Readable but not loadable by the engine: an empty thumbnail, no error.
        emit exifImageLoaded(CImageLoaderResult(fileInfo(), QImage(), sourceModified(), itemKey()));
        return;
    }
    CImageLoaderTask::failWithMessage(readFailure, message);
}

void CExifImageLoaderTask::deliver(const CImageLoaderResult &result, bool isLowResolution)
{
    if (isLowResolution)
        emit exifImageLoaded(result);
    else
        emit hiResImageLoaded(result);
}
