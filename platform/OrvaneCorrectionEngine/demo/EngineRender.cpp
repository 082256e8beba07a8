// Renders one file with a parameter dictionary, at a level and optionally over
// a region, writes it through the framework's save (JPEG or TIFF by the output
// suffix, with the input's EXIF and profile) and prints the output parameters.
//
//   lnvo3_engine_render <input> <output.jpg|.tif> [--params FILE] [--level N]
//                       [--region L,T,W,H] [--mode 1|2|3] [--module-list DB]
//
// FILE holds `Dictionary = { ["Key"] = value, ... }` in the text form of
// values; it is read as data, never run. DB is a module list ("CAFList1010.db"):
// the program opens one at start, and the field of view of a body whose files
// carry no 35 mm focal length comes from its crop factor there.

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <OrvaneFramework/Calibration.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/LuaSerializer.h>
#include <OrvaneFramework/PixelData.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace Orvane;

namespace {

int usage(const char* self)
{
    std::fprintf(stderr,
                 "usage: %s <input> <output.jpg|.tif> [--params FILE] [--level N] [--region L,T,W,H] [--mode 1|2|3]"
                 " [--module-list DB]\n",
                 self);
    return 2;
}

bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage(argv[0]);
    const std::string input = argv[1], output = argv[2];
    std::string paramsPath, listPath;
    unsigned level = 0, mode = 1;
    int region[4] = {0, 0, 0, 0};
    bool hasRegion = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return usage(argv[0]);
        const char* v = argv[++i];
        if (a == "--params")
            paramsPath = v;
        else if (a == "--level")
            level = unsigned(std::strtoul(v, nullptr, 10));
        else if (a == "--module-list")
            listPath = v;
        else if (a == "--mode")
            mode = unsigned(std::strtoul(v, nullptr, 10));
        else if (a == "--region" && std::sscanf(v, "%d,%d,%d,%d", &region[0], &region[1], &region[2], &region[3]) == 4)
            hasRegion = true;
        else
            return usage(argv[0]);
    }
    const FileFormat format = GetFileFormatFromPath(output.c_str());
    if (format != kFileFormatJPEG && format != kFileFormatTIFF) {
        std::fprintf(stderr, "%s: the output must end in .jpg or .tif\n", output.c_str());
        return 2;
    }
    Dictionary params;
    if (!paramsPath.empty()) {
        std::string text;
        if (!readText(paramsPath, text)) {
            std::fprintf(stderr, "%s: cannot read\n", paramsPath.c_str());
            return 1;
        }
        LuaSerializer lua;
        bool ok = false;
        params = lua.Read(LuaName("Dictionary"), text).AsDictionary(&ok);
        if (!ok) {
            std::fprintf(stderr, "%s: not a dictionary (%s)\n", paramsPath.c_str(), lua.LastError().c_str());
            return 1;
        }
    }
    CAFList list;
    if (!listPath.empty() && !list.LoadDB(listPath.c_str())) {
        std::fprintf(stderr, "%s: not a module list\n", listPath.c_str());
        return 1;
    }
    if (!Engine::Initialize(Engine::Configuration()))
        return 1;
    Status st;
    ObjectRef<Image> img = ObjectRef<Image>::Adopt(
        LoadFullImage(input.c_str(), kFileFormatNone, {{kImageLoadOptionEXIFData, true}, {kImageLoadOptionConvertYToRGB, true}}, st));
    if (!img) {
        std::fprintf(stderr, "%s: %s\n", input.c_str(), st.message.c_str());
        return 1;
    }
    Agent agent(img.get());
    Target* t = agent.AddTarget(mode, params);
    int w = 0, h = 0;
    Rect scaled;
    if (!t || !t->ComputeScaledOutputSize(level, w, h)
        || (hasRegion && !t->ComputeScaledDownOutputRect(level, Rect(region[0], region[1], region[2], region[3]), scaled))) {
        std::fprintf(stderr, "cannot render: %s\n", t ? t->GetError().message.c_str() : "the image cannot be processed");
        return 1;
    }
    if (hasRegion) {
        w = scaled.width;
        h = scaled.height;
    }
    const bool wide = img->GetSampleType() != kSampleTypeUInt8 && format == kFileFormatTIFF;
    PixelData pd(wide ? kSampleTypeUInt16 : kSampleTypeUInt8, kSampleLayoutRGB, w, h);
    const bool rendered = hasRegion ? t->ComputeScaledOutputSubImage(pd, level, region[0], region[1], region[2], region[3], nullptr)
                                    : t->ComputeScaledOutputImage(pd, level, nullptr);
    if (!rendered) {
        std::fprintf(stderr, "render failed: %s\n", t->GetError().message.c_str());
        return 1;
    }
    if (!SavePixelDataWithExif(pd, img->GetExif(), format, output.c_str(), {{kImageSaveOptionEXIFData, true}}, st)) {
        std::fprintf(stderr, "%s: %s\n", output.c_str(), st.message.c_str());
        return 1;
    }
    std::string text;
    Dictionary out = t->GetOutputParams(0, false);
    out.RemoveValueForKey("CoordinateConverter");  // opaque, no text form
    LuaSerializer().Write("OutputParameters", out, text);
    std::printf("%s\n", text.c_str());
    Engine::Finalize();
    return 0;
}
