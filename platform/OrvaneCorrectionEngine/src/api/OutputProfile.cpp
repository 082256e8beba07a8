#include "OutputProfile.h"

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>

#include <lcms2.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

namespace Orvane {

namespace {

struct TransformDeleter
{
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

// The source of the conversion: the picture's own profile when it is an RGB
// profile lcms can read, else sRGB. Null only when lcms cannot build sRGB.
cmsHPROFILE openSourceProfile(const std::string& pictureIcc)
{
    if (!pictureIcc.empty()) {
        cmsHPROFILE own = cmsOpenProfileFromMem(pictureIcc.data(), cmsUInt32Number(pictureIcc.size()));
        if (own && cmsGetColorSpace(own) == cmsSigRgbData && cmsGetDeviceClass(own) != cmsSigLinkClass
            && cmsIsIntentSupported(own, INTENT_RELATIVE_COLORIMETRIC, LCMS_USED_AS_INPUT))
            return own;
        if (own)
            cmsCloseProfile(own);
    }
    return cmsCreate_sRGBProfile();
}

// One transform per picture profile, profile file and pixel format; the
// files are named by their content, so a path keeps its meaning for the
// process's life.
void* transformFor(const std::string& pictureIcc, const std::string& iccPath, Render::OutputFormat format)
{
    static std::mutex mutex;
    static std::map<std::tuple<std::string, std::string, int>, TransformPtr> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_tuple(pictureIcc, iccPath, int(format));
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second.get();

    cmsUInt32Number type = 0;
    cmsUInt32Number flags = cmsFLAGS_COPY_ALPHA;
    switch (format) {
    case Render::OutputFormat::RGB8:
        type = TYPE_RGB_8;
        break;
    case Render::OutputFormat::RGB16:
        type = TYPE_RGB_16;
        break;
    case Render::OutputFormat::ARGB32Premultiplied:
        // 0xAARRGGBB words: B, G, R, A in memory on this little-endian build.
        type = TYPE_BGRA_8_PREMUL;
        break;
    }
    TransformPtr transform;
    cmsHPROFILE output = cmsOpenProfileFromFile(iccPath.c_str(), "r");
    if (output && cmsGetColorSpace(output) == cmsSigRgbData && cmsGetDeviceClass(output) != cmsSigLinkClass) {
        if (cmsHPROFILE source = openSourceProfile(pictureIcc)) {
            transform.reset(cmsCreateTransform(source, type, output, type, INTENT_RELATIVE_COLORIMETRIC, flags));
            cmsCloseProfile(source);
        }
        // A picture profile lcms reads but cannot join to this output converts as sRGB.
        if (!transform && !pictureIcc.empty()) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            transform.reset(cmsCreateTransform(srgb, type, output, type, INTENT_RELATIVE_COLORIMETRIC, flags));
            cmsCloseProfile(srgb);
        }
    }
    if (output)
        cmsCloseProfile(output);
    // A profile that cannot serve is remembered too, so it is not read again.
    return cache.emplace(std::move(key), std::move(transform)).first->second.get();
}

} // namespace

bool ConvertToOutputProfile(const Image* picture, const std::string& iccPath, const Render::OutputView& view)
{
    if (iccPath.empty() || iccPath == "AsShot" || iccPath.front() != '/' || !view.data || view.width < 1
        || view.height < 1)
        return false;
    const std::shared_ptr<Exif> exif = picture ? picture->GetExif() : nullptr;
    void* transform = transformFor(exif ? exif->GetICCProfileBytes() : std::string(), iccPath, view.format);
    if (!transform)
        return false;
    cmsDoTransformLineStride(transform, view.data, view.data, cmsUInt32Number(view.width),
                             cmsUInt32Number(view.height), cmsUInt32Number(view.rowBytes),
                             cmsUInt32Number(view.rowBytes), 0, 0);
    return true;
}

} // namespace Orvane
