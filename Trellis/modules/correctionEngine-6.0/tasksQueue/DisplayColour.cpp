#include "DisplayColour.h"

#include <MacOSFunctions.h>

#include <OrvaneFramework/ColorSpace.h>

#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

#include <lcms2.h>

#include <map>
#include <memory>

namespace DisplayColour {

namespace {

struct TransformDeleter
{
    void operator()(void *transform) const { cmsDeleteTransform(transform); }
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

QByteArray sRgbProfileBytes()
{
    QByteArray bytes;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    if (srgb && cmsSaveProfileToMem(srgb, nullptr, &size) && size > 0) {
        bytes.resize(int(size));
        if (!cmsSaveProfileToMem(srgb, bytes.data(), &size))
            bytes.clear();
    }
    if (srgb)
        cmsCloseProfile(srgb);
    return bytes;
}

} // namespace

std::string sRgbProfilePath()
{
    static QMutex mutex;
    static std::string path;
    QMutexLocker lock(&mutex);
    // Written again when the cache folder was cleaned meanwhile.
    if (path.empty() || !QFileInfo::exists(QString::fromStdString(path))) {
        static const QByteArray bytes = sRgbProfileBytes();
        path.clear();
        if (!bytes.isEmpty()) {
            auto *profile = new Orvane::ColorSpace(bytes.constData(), size_t(bytes.size()));
            path = profile->GetICCProfilePath();
            profile->Release();
        }
    }
    return path;
}

QImage sRgbToDisplay(const QImage &image)
{
    if (image.isNull())
        return image;
    QImage::Format format = image.format();
    cmsUInt32Number type = TYPE_BGRA_8;
    switch (format) {
    case QImage::Format_RGB888:
        type = TYPE_RGB_8;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        // 0xAARRGGBB words: B, G, R, A in memory on this little-endian build.
        type = TYPE_BGRA_8;
        break;
    case QImage::Format_ARGB32_Premultiplied:
        type = TYPE_BGRA_8_PREMUL;
        break;
    default:
        format = QImage::Format_ARGB32;
        break;
    }
    const QByteArray display = MacOSGetMainDisplayColorProfile();
    if (display.isEmpty())
        return image;

    static QMutex mutex;
    // Few displays and formats in a process's life: nothing is dropped.
    static std::map<std::pair<QByteArray, cmsUInt32Number>, TransformPtr> transforms;
    QMutexLocker lock(&mutex);
    auto found = transforms.find({display, type});
    if (found == transforms.end()) {
        TransformPtr transform;
        cmsHPROFILE output = cmsOpenProfileFromMem(display.constData(), cmsUInt32Number(display.size()));
        if (output && cmsGetColorSpace(output) == cmsSigRgbData && cmsGetDeviceClass(output) != cmsSigLinkClass) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            transform.reset(
                cmsCreateTransform(srgb, type, output, type, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_COPY_ALPHA));
            cmsCloseProfile(srgb);
        }
        if (output)
            cmsCloseProfile(output);
        found = transforms.emplace(std::make_pair(display, type), std::move(transform)).first;
    }
    if (!found->second)
        return image;
    QImage converted = image.convertToFormat(format);
    uchar *pixels = converted.bits(); // a copy of its own: the caller's image stays as it was
    cmsDoTransformLineStride(found->second.get(), pixels, pixels,
                             cmsUInt32Number(converted.width()), cmsUInt32Number(converted.height()),
                             cmsUInt32Number(converted.bytesPerLine()), cmsUInt32Number(converted.bytesPerLine()), 0,
                             0);
    return converted;
}

} // namespace DisplayColour
