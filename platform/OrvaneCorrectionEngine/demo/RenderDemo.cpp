// Renders a few corrections of each image given and writes them as JPEG next
// to each other, with the timings: a quick look at the engine by hand. Files
// it cannot open are skipped; the exit code is 1 when a render or save fails.
//
//   lnvo3_render_demo <output folder> <image files...>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Orvane;

namespace {

// One row of the demo. The name becomes part of the output file name, so it must be unique in the
// list and hold no slash; a non-zero level also changes the correction mode that main picks.
struct Correction
{
    const char* name;
    unsigned level;
    Dictionary parameters;
};

std::vector<Correction> corrections()
{
    const Dictionary band{{"BlurRadius", 100}, {"NoCorrectionPoint", ValueArray{0.5, 0.6}},
                          {"FullCorrectionPoint", ValueArray{0.5, 0.85}}};
    return {
        {"horizon-5deg-autocrop", 0, {{"KeystoningActive", true}, {"KeystoningHorizonActive", true},
                                      {"KeystoningHorizon", 5.0}, {"CropActive", true}, {"CropAuto", true}}},
        {"auto-perspective", 0, {{"KeystoningActive", true}, {"KeystoningMode", "Auto"}, {"KeystoningAutoMode", "Full"}}},
        {"auto-horizon", 0, {{"KeystoningActive", true}, {"KeystoningHorizonActive", true}, {"KeystoningHorizonAuto", true}}},
        {"barrel-removal", 0, {{"DistortionActive", true}, {"DistortionType", "Barrel"}, {"DistortionIntensity", 0.6}}},
        {"tilt-up-quarter-turn", 0, {{"KeystoningActive", true}, {"KeystoningUpDown", 40}, {"OutputRotation", 1}}},
        {"anamorphosis", 0, {{"AnamorphosisActive", true}, {"AnamorphosisType", "Cylindrical"},
                             {"AnamorphosisHorizontal", 100}}},
        {"tilt-shift", 0, {{"TiltShiftActive", true}, {"TiltShiftBlurShapeID", "6_Blades"}, {"TiltShiftGradient2", band}}},
        {"preview-level2", 2, {{"KeystoningActive", true}, {"KeystoningUpDown", 30}, {"DistortionActive", true},
                               {"DistortionType", "Pincushion"}, {"DistortionIntensity", 0.5}}},
    };
}

// File name without folder and last suffix: "in/a.b.jpg" gives "a.b". Without a slash, npos + 1
// wraps to 0 and the whole path is kept; without a dot, the second substr runs to the end.
std::string baseName(const std::string& path)
{
    std::string b = path.substr(path.find_last_of('/') + 1);
    return b.substr(0, b.find_last_of('.'));
}

// Uses the steady clock, so a change of the system time cannot distort a timing.
double msSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <image files...>\n", argv[0]);
        return 2;
    }
    const std::string outDir = argv[1];
    // The result is ignored because the folder may already exist. Parent folders are not created,
    // and a folder that cannot be written to shows up later as failed saves.
    mkdir(outDir.c_str(), 0755);
    if (!Engine::Initialize(Engine::Configuration())) {
        std::fprintf(stderr, "the engine does not start\n");
        return 1;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string path = argv[i];
        Status st;
        Dictionary options{{kImageLoadOptionEXIFData, true}, {kImageLoadOptionConvertYToRGB, true}};
        const auto t0 = std::chrono::steady_clock::now();
        ObjectRef<Image> img = ObjectRef<Image>::Adopt(LoadFullImage(path.c_str(), kFileFormatNone, options, st));
        // Asking for the pixels here puts them inside the decode timing and rejects an unreadable
        // picture before any target is made.
        if (!img || !img->GetPixelData(&st)) {
            // Not a picture the engine renders (missing, raw, unsupported): say so and go on.
            std::fprintf(stderr, "%s: skipped (%s)\n", path.c_str(), st.message.c_str());
            continue;
        }
        std::printf("%s: %dx%d, decoded in %.0f ms\n", path.c_str(), img->GetWidth(), img->GetHeight(), msSince(t0));
        Agent agent(img.get());
        for (const Correction& c : corrections()) {
            // Full size uses mode 1 and a reduced level mode 2, so only "preview-level2" gets mode
            // 2. The agent owns the target.
            Target* t = agent.AddTarget(c.level == 0 ? 1 : 2, c.parameters);
            int w = 0, h = 0;
            // The render accepts only a buffer of exactly this size, so w and h must come from the
            // same level.
            if (!t || !t->ComputeScaledOutputSize(c.level, w, h)) {
                std::fprintf(stderr, "  %s: cannot render (%s)\n", c.name, t ? t->GetError().message.c_str() : "no target");
                ++failures;
                // The target is not removed on this path; it goes when the agent does, at the end
                // of this image.
                continue;
            }
            PixelData pd(kSampleTypeUInt8, kSampleLayoutRGB, w, h);
            // Starts after the size query and the buffer allocation, so the time printed covers
            // the render call alone.
            const auto t1 = std::chrono::steady_clock::now();
            if (!t->ComputeScaledOutputImage(pd, c.level, nullptr)) {
                std::fprintf(stderr, "  %s: %s\n", c.name, t->GetError().message.c_str());
                ++failures;
                continue;
            }
            const double ms = msSince(t1);
            const std::string out = outDir + "/" + baseName(path) + "-" + c.name + ".jpg";
            Status ss;
            const bool saved = SavePixelDataWithExif(pd, img->GetExif(), kFileFormatJPEG, out.c_str(),
                                                     {{kImageSaveOptionEXIFData, true}, {kImageSaveOptionJPEGQuality, 90}}, ss);
            // Taken before RemoveTarget, which ends the life of t.
            const Dictionary params = t->GetOutputParams(0, false);
            std::string extra;
            // Prints just the keys the target reports; each brings its own leading space, so the
            // line ends cleanly when there are none.
            for (const char* key : {"KeystoningAutoStatus", "HorizonAutoStatus", "KeystoningHorizon"})
                if (params.HasValueForKey(key))
                    extra += std::string(" ") + key + "=" + params.GetValueForKey(key).StringRepr();
            std::printf("  %-24s level %u %5dx%-5d %7.1f ms %s%s\n", c.name, c.level, w, h, ms,
                        saved ? out.c_str() : ss.message.c_str(), extra.c_str());
            // A failed save does not leave the loop early: its message was printed in place of the
            // path, and the target still has to be removed.
            failures += saved ? 0 : 1;
            agent.RemoveTarget(t->GetName());
        }
    }
    // The agents and images were local to the loop body, so they are gone before the engine shuts
    // down.
    Engine::Finalize();
    // The count is reduced to 1 because an exit status keeps only eight bits: 256 failures would
    // read as success.
    return failures ? 1 : 0;
}
