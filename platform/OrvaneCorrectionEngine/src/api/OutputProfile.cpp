#include "OutputProfile.h"

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>

#include <lcms2.h>

#include <list>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

namespace Orvane {

namespace {

using TransformPtr = std::shared_ptr<void>;

// Transforms kept, the most recently used first. A process renders one
// picture at a time (the editor's, a thumbnail's, the saver's) in up to three
// pixel formats, into the one display profile of the moment: sixteen cover a
// few pictures' worth, so the renders of one picture never build theirs
// again. Without a bound every picture with a profile of its own would keep
// its transforms, and its profile bytes as their key, for the process's life.
constexpr std::size_t kKeptTransforms = 16;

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
TransformPtr transformFor(const std::string& pictureIcc, const std::string& iccPath, Render::OutputFormat format)
{
    using Key = std::tuple<std::string, std::string, int>;
    static std::mutex mutex;
    static std::list<std::pair<Key, TransformPtr>> kept;
    std::lock_guard<std::mutex> lock(mutex);
    Key key = std::make_tuple(pictureIcc, iccPath, int(format));
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->first == key) {
            kept.splice(kept.begin(), kept, it);
            return it->second;
        }
    }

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
    auto make = [&](cmsHPROFILE source, cmsHPROFILE output) {
        if (cmsHTRANSFORM made = cmsCreateTransform(source, type, output, type, INTENT_RELATIVE_COLORIMETRIC, flags))
            transform.reset(made, cmsDeleteTransform);
    };
    cmsHPROFILE output = cmsOpenProfileFromFile(iccPath.c_str(), "r");
    if (output && cmsGetColorSpace(output) == cmsSigRgbData && cmsGetDeviceClass(output) != cmsSigLinkClass) {
        if (cmsHPROFILE source = openSourceProfile(pictureIcc)) {
            make(source, output);
            cmsCloseProfile(source);
        }
        // A picture profile lcms reads but cannot join to this output converts as sRGB.
        if (!transform && !pictureIcc.empty()) {
            cmsHPROFILE srgb = cmsCreate_sRGBProfile();
            make(srgb, output);
            cmsCloseProfile(srgb);
        }
    }
    if (output)
        cmsCloseProfile(output);
    // A profile that cannot serve is remembered too, so it is not read again.
    kept.emplace_front(std::move(key), transform);
    if (kept.size() > kKeptTransforms)
        kept.pop_back(); // a conversion running with it holds its own reference
    return transform;
}

} // namespace

bool ConvertToOutputProfile(const Image* picture, const std::string& iccPath, const Render::OutputView& view)
{
    if (iccPath.empty() || iccPath == "AsShot" || iccPath.front() != '/' || !view.data || view.width < 1
        || view.height < 1)
        return false;
    const std::shared_ptr<Exif> exif = picture ? picture->GetExif() : nullptr;
    const TransformPtr transform =
        transformFor(exif ? exif->GetICCProfileBytes() : std::string(), iccPath, view.format);
    if (!transform)
        return false;
    cmsDoTransformLineStride(transform.get(), view.data, view.data, cmsUInt32Number(view.width),
                             cmsUInt32Number(view.height), cmsUInt32Number(view.rowBytes),
                             cmsUInt32Number(view.rowBytes), 0, 0);
    return true;
}

} // namespace Orvane
