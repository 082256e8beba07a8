/*
 * Loads one item's thumbnail, from the disk cache if a current entry exists and by an engine
 * render otherwise. run() picks the source file and its format first, since the cache lookup, the
 * error signals and the store all use m_source. Images stay in sRGB up to displayedResult(), which
 * converts them for the display, so cached and fresh images take the same path. The item may
 * disappear during the work, so the methods ask item() again before they report or store.
 */
#include "ImageLoaderTask.h"

#include <OrvaneFramework/Exif.h>

#include "CEParameterKeys.h"
#include "DisplayColour.h"
#include "QImageDiskCache.h"

#include "Log.h"

// The base class is initialised before the assertion runs, so a null item has to be handled here
// with an empty key.
CImageLoaderTask::CImageLoaderTask(const CFileItemPtr &item, DiskCache::CQImageDiskCache *diskCache)
    : COrvaneImageLoaderTask(item ? item->key() : QString(), QRectF(), nullptr), m_diskCache(diskCache), m_item(item)
{
    ASSERT_X(item, QStringLiteral("loader task without an item"));
    CImageLoaderResult::registerMetaType();
}

CImageLoaderTask::~CImageLoaderTask() = default;

int CImageLoaderTask::loadFlags() const
{
    // Format 0 is loaded without the computed size check. Format -1 fails in run() before the
    // render.
    return m_fileFormat != 0 ? COrvaneImageWrapper::kLoadReport | COrvaneImageWrapper::kLoadCheckComputedSize
                             : COrvaneImageWrapper::kLoadReport;
}

int CImageLoaderTask::outputPixelFormat() const
{
    return !m_item.isNull() ? CETypedef::kLayoutRGB24 : CETypedef::kLayoutDisplay;
}

Orvane::Dictionary CImageLoaderTask::processingParameters()
{
    Orvane::Dictionary parameters = COrvaneImageLoaderTask::processingParameters();
    // A picture without a profile of its own renders as sRGB already.
    const COrvaneImageWrapperPtr wrapper = imageWrapper();
    // Asking for sRGB output keeps the promise displayedResult() relies on: its input is sRGB.
    const std::shared_ptr<Orvane::Exif> exif = wrapper ? wrapper->exif() : nullptr;
    const std::string output = exif && !exif->GetICCProfileBytes().empty() ? DisplayColour::sRgbProfilePath() : std::string();
    parameters.SetValueForKey(kCEOutputICCProfile.toStdString(), Orvane::Value(output));
    return parameters;
}

bool CImageLoaderTask::hasOpenDiskCache() const
{
    return m_diskCache && m_diskCache->isOpen();
}

CImageLoaderResult CImageLoaderTask::displayedResult(const QImage &sRgb, const QDateTime &modified) const
{
    QByteArray profile;
    const QImage shown = DisplayColour::sRgbToDisplay(sRgb, &profile);
    return CImageLoaderResult(m_source, shown, modified, itemKey(), profile);
}

QDateTime CImageLoaderTask::sourceModified() const
{
    // QFileInfo caches what it read, so a refreshed copy is needed to see a change made to the
    // file since run() chose it.
    QFileInfo current(m_source);
    current.refresh();
    return current.lastModified();
}

void CImageLoaderTask::setFullImageSize(const CFileItemPtr &item, const QSize &size)
{
    if (!item)
        return;
    // A size of -1 x -1 clears the attribute, while 0 x 0 still counts as valid and is stored.
    const bool valid = size.width() >= 0 && size.height() >= 0;
    item->setAttribute(CAbstractFileItem::faFullImageSize, valid ? QVariant(size) : QVariant(), false);
}

void CImageLoaderTask::run(CProcessEngineJob *job, Orvane::Progress *progress)
{
    CFileItemPtr strong = item();
    if (!strong)
        return;
    // Also sets m_fileFormat, which loadFlags() reads later.
    m_source = strong->firstExistingSource(true, &m_fileFormat);
    if (m_source.filePath().isEmpty())
        m_fileFormat = -1;
    if (m_fileFormat == -1) {
        failWithMessage(!m_source.isReadable(), QStringLiteral("unsupported image format"));
        return;
    }
    if (hasOpenDiskCache() && m_diskCache->isUpToDate(m_source)) {
        const QVariant cached = m_diskCache->cachedInfo(m_source);
        // An entry whose info is of another type isn't used, and the image is rendered instead.
        if (cached.canConvert<CachedImageInfo>()) {
            const CachedImageInfo info = cached.value<CachedImageInfo>();
            const QImage image = m_diskCache->cachedImage(m_source);
            const QDateTime stored = m_diskCache->cachedSourceModified(m_source);
            // The stored time must equal the file's present one, so an image of an older version
            // isn't shown. A low resolution entry satisfies only the quick task of priority 900;
            // for the task of priority 905 it falls through to a full render.
            if (!image.isNull() && stored == sourceModified() && (!info.isLowResolution || priority() == 900)) {
                // A low resolution entry is stored with the size -1 x -1, which would erase a full
                // size already known.
                if (!info.isLowResolution)
                    setFullImageSize(strong, info.sourceSize);
                deliver(displayedResult(image, stored), info.isLowResolution);
                return;
            }
        }
    }
    strong.reset(); // not held across the render: the GUI may drop the item meanwhile
    COrvaneImageLoaderTask::run(job, progress);
}

void CImageLoaderTask::connectReceiver(QObject *receiver)
{
    if (!item())
        return;
    COrvaneImageLoaderTask::connectReceiver(receiver);
    if (!receiver)
        return;
    // These connections are matched by name at run time, so the receiver must declare slots with
    // exactly these signatures.
    connect(this, SIGNAL(imageLoadFatalError(QFileInfo, QString, QString)), receiver,
            SLOT(onImageLoadFatalError(QFileInfo, QString, QString)));
    connect(this, SIGNAL(loadingCancelled(QFileInfo, QString)), receiver,
            SLOT(onLoadingCancelled(QFileInfo, QString)));
    connect(this, SIGNAL(hiResImageLoaded(CImageLoaderResult)), receiver,
            SLOT(onHiResImageLoaded(CImageLoaderResult)));
}

void CImageLoaderTask::reportError(bool cancelled, int code)
{
    if (!item())
        return;
    // Cancelling has its own signal, so the receiver can tell it from a failed load.
    if (cancelled)
        emit loadingCancelled(m_source, itemKey());
    else
        emit imageLoadFatalError(m_source, QStringLiteral("Processing error code: %1").arg(code), itemKey());
}

void CImageLoaderTask::failWithMessage(bool readFailure, const QString &message)
{
    // The signal depends on the item still existing, but the base class handles the failure in
    // either case.
    if (item())
        emit imageLoadFatalError(m_source, message, itemKey());
    COrvaneImageLoaderTask::failWithMessage(readFailure, message);
}

void CImageLoaderTask::storeInDiskCache(const QImage &image, const CachedImageInfo &info)
{
    if (image.isNull() || !item() || !m_diskCache || !m_diskCache->isWritable())
        return;
    if (!m_diskCache->store(m_source, image, QVariant::fromValue(info)))
        return;
    // The item is fetched again because it may have gone during the write. The attribute is set
    // only after a successful store, so it never names a source whose store failed here.
    if (CFileItemPtr strong = item())
        strong->setAttribute(CAbstractFileItem::faDiskCacheFile, QVariant::fromValue(m_source), false);
}
