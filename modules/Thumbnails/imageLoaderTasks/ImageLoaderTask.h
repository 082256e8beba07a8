#pragma once

// The thumbnail loader tasks' common run: serve a current thumbnail from the
// disk cache, else load and render the file through the engine, deliver the
// result to the thumbnails manager by a signal and store it in the disk
// cache. Runs on the task pool's worker thread; the item is held weakly and
// every use first takes a strong reference.

#include "ImageLoaderResult.h"
#include "OrvaneImageLoaderTask.h"

#include "CachedImageInfo.h"
#include "FileItem.h"

namespace DiskCache {
class CQImageDiskCache;
}

class CImageLoaderTask : public COrvaneImageLoaderTask
{
    Q_OBJECT
public:
    // The disk cache is not owned and may be null.
    CImageLoaderTask(const CFileItemPtr &item, DiskCache::CQImageDiskCache *diskCache);
    ~CImageLoaderTask() override;

    void run(CProcessEngineJob *job, Orvane::Progress *progress) override;
    void connectReceiver(QObject *receiver) override;

signals:
    void imageLoadFatalError(QFileInfo file, QString message, QString itemKey);
    void loadingCancelled(QFileInfo file, QString itemKey);
    void hiResImageLoaded(CImageLoaderResult result);

protected:
    QFileInfo fileInfo() const override { return m_source; }
    int fileFormat() const override { return m_fileFormat; }
    int loadFlags() const override;
    int outputPixelFormat() const override;
    // Thumbnails are rendered into sRGB, whatever the display: the disk cache
    // keeps them so, and they meet the display's profile when delivered.
    Orvane::Dictionary processingParameters() override;
    bool usesProcessingSignals() const override { return false; }
    void reportError(bool cancelled, int code) override;
    void failWithMessage(bool readFailure, const QString &message) override;

    virtual void deliver(const CImageLoaderResult &result, bool isLowResolution) = 0;
    // The result of a thumbnail rendered (or stored) in sRGB, brought into the display's profile.
    CImageLoaderResult displayedResult(const QImage &sRgb, const QDateTime &modified) const;
    // Stores a rendered image and notes the entry's file on the item.
    void storeInDiskCache(const QImage &image, const CachedImageInfo &info);
    bool hasOpenDiskCache() const;
    QString itemKey() const { return taskId(); }
    CFileItemPtr item() const { return m_item.toStrongRef(); }
    static void setFullImageSize(const CFileItemPtr &item, const QSize &size);
    QDateTime sourceModified() const;

    DiskCache::CQImageDiskCache *m_diskCache;

private:
    CFileItemSmartWeakPtr m_item;
    int m_fileFormat = -1;
    QFileInfo m_source;
};
