#include "DisplayColour.h"

#include <MacOSFunctions.h>

#include <OrvaneFramework/ColorSpace.h>

#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

#include <lcms2.h>

#include <list>
#include <memory>
#include <tuple>

namespace DisplayColour {

namespace {

using TransformPtr = std::shared_ptr<void>;

// Transforms kept, the most recently used first. One display profile is in
// use at a time; a change needs one from the old to the new, and thumbnails
// come in two or three pixel formats: eight cover that. Profiles tried one
// after the other (a calibration tool) would otherwise each keep theirs.
constexpr std::size_t kKeptTransforms = 8;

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

// sRGB for empty bytes; null when the bytes are no RGB profile lcms can use.
cmsHPROFILE openRgbProfile(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return cmsCreate_sRGBProfile();
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
    if (profile && cmsGetColorSpace(profile) == cmsSigRgbData && cmsGetDeviceClass(profile) != cmsSigLinkClass)
        return profile;
    if (profile)
        cmsCloseProfile(profile);
    return nullptr;
}

TransformPtr transformFor(const QByteArray &from, const QByteArray &to, cmsUInt32Number type)
{
    using Key = std::tuple<QByteArray, QByteArray, cmsUInt32Number>;
    static QMutex mutex;
    static std::list<std::pair<Key, TransformPtr>> kept;
    const Key key(from, to, type);
    QMutexLocker lock(&mutex);
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first == key) {
            kept.splice(kept.begin(), kept, it);
            return it->second;
        }
    }
    TransformPtr transform;
    cmsHPROFILE source = openRgbProfile(from);
    cmsHPROFILE output = openRgbProfile(to);
    if (source && output) {
        if (cmsHTRANSFORM made = cmsCreateTransform(source, type, output, type, INTENT_RELATIVE_COLORIMETRIC,
                                                    cmsFLAGS_COPY_ALPHA))
            transform.reset(made, cmsDeleteTransform);
    }
    if (source)
        cmsCloseProfile(source);
    if (output)
        cmsCloseProfile(output);
    // One that cannot serve is kept too, so its profiles are not read again.
    kept.emplace_front(key, transform);
    if (kept.size() > kKeptTransforms)
        kept.pop_back(); // a conversion running with it holds its own reference
    return transform;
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

QByteArray displayProfile()
{
    const QByteArray bytes = MacOSGetMainDisplayColorProfile();
    if (bytes.isEmpty())
        return bytes;
    // Asked for every rendering: the last answer is kept.
    static QMutex mutex;
    static QByteArray lastBytes;
    static bool lastUsable = false;
    QMutexLocker lock(&mutex);
    if (bytes != lastBytes) {
        cmsHPROFILE profile = openRgbProfile(bytes);
        lastUsable = profile && cmsIsIntentSupported(profile, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_OUTPUT);
        if (profile)
            cmsCloseProfile(profile);
        lastBytes = bytes;
    }
    return lastUsable ? lastBytes : QByteArray();
}

QImage convert(const QImage &image, const QByteArray &from, const QByteArray &to)
{
    if (image.isNull() || from == to)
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
    const TransformPtr transform = transformFor(from, to, type);
    if (!transform)
        return image;
    QImage converted = image.convertToFormat(format);
    uchar *pixels = converted.bits(); // a copy of its own: the caller's image stays as it was
    cmsDoTransformLineStride(transform.get(), pixels, pixels, cmsUInt32Number(converted.width()),
                             cmsUInt32Number(converted.height()), cmsUInt32Number(converted.bytesPerLine()),
                             cmsUInt32Number(converted.bytesPerLine()), 0, 0);
    return converted;
}

QImage sRgbToDisplay(const QImage &image, QByteArray *used)
{
    const QByteArray display = displayProfile();
    if (used)
        *used = display;
    return convert(image, QByteArray(), display);
}

} // namespace DisplayColour
