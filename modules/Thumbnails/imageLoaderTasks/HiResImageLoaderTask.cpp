/*
 * Renders a thumbnail from the opened image and limits its size through engine parameters. The
 * inherited run() answers from the disk cache through deliver() when it can; otherwise
 * runOnTarget() sets the scale before the render and handleResult() takes the pixels.
 * handleResult() also works out the file's full size, which goes both to the item and into the
 * cache entry.
 */
#include "HiResImageLoaderTask.h"

#include "CEParameterKeys.h"
#include "CEutilsValues.h"
#include "QImageDiskCache.h"

#include "Log.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Exif.h>

// 0 means no size limit: a thumbnailBound() of -1 becomes 0, and processingParameters() then
// leaves out the output size. Without an open cache the bound is 700.
int CHiResImageLoaderTask::outputBound() const
{
    const int bound = hasOpenDiskCache() ? m_diskCache->thumbnailBound() : kDefaultBound;
    return qMax(0, bound);
}

Orvane::Dictionary CHiResImageLoaderTask::processingParameters()
{
    Orvane::Dictionary parameters = CImageLoaderTask::processingParameters();
    const int bound = outputBound();
    if (bound > 0) {
        parameters.SetValueForKey(kCECropActive.toStdString(), Orvane::Value(true));
        parameters.SetValueForKey(kCECropRatio.toStdString(), Orvane::Value(0));
        parameters.SetValueForKey(kCEOutputSize.toStdString(), Orvane::Value(bound));
        parameters.SetValueForKey(kCEOutputSizeUnit.toStdString(), Orvane::Value("px"));
        parameters.SetValueForKey(kCEOutputInterpolation.toStdString(), Orvane::Value("Bilinear"));
    }
    return parameters;
}

Orvane::Dictionary CHiResImageLoaderTask::targetParameters(const Orvane::Dictionary &base)
{
    // Works on a copy, so the crop for digital zoom stays out of the caller's base parameters.
    Orvane::Dictionary parameters = base;
    COrvaneImageWrapperPtr wrapper = imageWrapper();
    if (wrapper && CEutils::hasDigitalZoom(wrapper->exif().get())) {
        parameters.SetValueForKey(kCECropAuto.toStdString(), Orvane::Value(true));
        parameters.SetValueForKey(kCECropActive.toStdString(), Orvane::Value(true));
        parameters.SetValueForKey(kCEKeystoningKeepOriginalSize.toStdString(), Orvane::Value(false));
    }
    return parameters;
}

int CHiResImageLoaderTask::runOnTarget(IOrvaneAgentProvider *provider, Orvane::Target *target,
                                       Orvane::Progress *progress)
{
    COrvaneImageWrapperPtr wrapper = imageWrapper();
    ASSERT_X(wrapper && wrapper->image(), QStringLiteral("no opened image to render"));
    // The scale depends on the opened image, so it can't be set earlier, and it must be in place
    // before the base class renders.
    setScale(wrapper && wrapper->image() ? Orvane::FullScaleForImage(wrapper->image()) : 0);
    return COrvaneImageLoaderTask::runOnTarget(provider, target, progress);
}

void CHiResImageLoaderTask::handleResult(const PixelDataPtr &pixels, const QSize & /*fullSize*/)
{
    CFileItemPtr strong = item();
    if (!strong)
        return;
    ASSERT_X_RETURN(pixels, QStringLiteral("no rendered pixels"));
    const QImage image = CETypedef::pixelDataToImage(pixels).copy();
    if (COrvaneImageWrapperPtr wrapper = imageWrapper()) {
        // The picture was decoded reduced: its EXIF keeps the file's own size.
        m_sourceSize = wrapper->size();
        // With a 6000 x 4000 file decoded at 1500 x 1000, wrapper->size() gives the small size and
        // EXIF replaces it with 6000 x 4000. If either EXIF value is 0 or less, the wrapper's size
        // stands.
        if (const std::shared_ptr<Orvane::Exif> exif = wrapper->exif()) {
            const QSize file(exif->GetValue(Orvane::Exif::kMetaDataOrvaneImageWidthKey).AsInt(),
                             exif->GetValue(Orvane::Exif::kMetaDataOrvaneImageHeightKey).AsInt());
            if (file.width() > 0 && file.height() > 0)
                m_sourceSize = file;
        }
    }
    setFullImageSize(strong, m_sourceSize);
    strong.reset();
    // Emitted before the store, so the receiver doesn't wait for the cache write. The cache gets
    // the sRGB image, not the one converted for the display.
    emit hiResImageLoaded(displayedResult(image, sourceModified()));
    storeInDiskCache(image, CachedImageInfo(false, m_sourceSize));
}

void CHiResImageLoaderTask::deliver(const CImageLoaderResult &result, bool isLowResolution)
{
    // run() passes low resolution entries only to tasks of priority 900, and this one has 905.
    ASSERT_X_RETURN(!isLowResolution, QStringLiteral("logic error: hi_res tasks doesn't support of low_res cached images"));
    emit hiResImageLoaded(result);
}
