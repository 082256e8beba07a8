#include "OutputProfile.h"

#include <lcms2.h>

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace Orvane {

namespace {

struct TransformDeleter
{
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

// One transform per profile file and pixel format; the files are named by
// their content, so a path keeps its meaning for the process's life.
void* transformFor(const std::string& iccPath, Render::OutputFormat format)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, TransformPtr> cache;
    std::lock_guard<std::mutex> lock(mutex);
    const auto key = std::make_pair(iccPath, int(format));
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
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        transform.reset(cmsCreateTransform(srgb, type, output, type, INTENT_RELATIVE_COLORIMETRIC, flags));
        cmsCloseProfile(srgb);
    }
    if (output)
        cmsCloseProfile(output);
    // A profile that cannot serve is remembered too, so it is not read again.
    return cache.emplace(key, std::move(transform)).first->second.get();
}

} // namespace

bool ConvertToOutputProfile(const std::string& iccPath, const Render::OutputView& view)
{
    if (iccPath.empty() || iccPath == "AsShot" || iccPath.front() != '/' || !view.data || view.width < 1
        || view.height < 1)
        return false;
    void* transform = transformFor(iccPath, view.format);
    if (!transform)
        return false;
    cmsDoTransformLineStride(transform, view.data, view.data, cmsUInt32Number(view.width),
                             cmsUInt32Number(view.height), cmsUInt32Number(view.rowBytes),
                             cmsUInt32Number(view.rowBytes), 0, 0);
    return true;
}

} // namespace Orvane
