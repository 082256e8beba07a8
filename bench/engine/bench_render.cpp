// Render speed and memory of the engine on a synthetic 6000 x 4000 photograph
// with distortion, vertical keystoning, a 2° horizon and a crop. Prints one
// "name value" line per figure. The tilt-shift render runs in a child process of
// its own, so that its memory peak is its own.

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneCorrectionEngine/GeometryModel.h>
#include <OrvaneCorrectionEngine/Renderer.h>

#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace Orvane;

namespace {

// Measures the tilt-shift render in a forked child, then in the parent times a full render, a
// level 2 preview, automatic keystoning, a plain OpenCV remap and a memcpy, and prints times,
// memory and ratios. Both processes build the same scene and start from the same parameters, so
// their render times can be compared. The order of steps matters: the fork comes before the engine
// starts, and the parent reads its peak memory before the remap maps exist, because that peak
// never goes down.
const int kW = 6000, kH = 4000;

// Takes the minimum, not the mean, because interruptions can only add time to a run. With runs at
// 0 it returns the 1e300 start value.
double bestMs(int runs, const std::function<void()>& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
    }
    return best;
}

// A facade-like scene with some texture, so the detector has work to do.
std::vector<std::uint8_t> scene()
{
    std::vector<std::uint8_t> px(std::size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double t = double(y) / kH;
            // The facade widens from 1500..4500 in the top row to almost 1100..4900 at the bottom,
            // which gives converging verticals.
            const double left = 1500 - 400 * t, right = 4500 + 400 * t;
            int v = 40;
            if (x > left && x < right) {
                // u runs from 0 to 1 between the leaning edges, so the eight window columns lean
                // with them. At y = 2200, x = 1495: t = 0.55, left = 1280, right = 4720, u =
                // 0.0625; the fractions of u * 8 and t * 10 are both 0.5, so this is a window.
                const double u = (x - left) / (right - left);
                const bool window = std::fmod(u * 8, 1.0) > 0.3 && std::fmod(u * 8, 1.0) < 0.7 && std::fmod(t * 10, 1.0) > 0.3;
                v = window ? 90 : 200;
            }
            std::uint8_t* p = &px[(std::size_t(y) * kW + x) * 3];
            p[0] = std::uint8_t(v);
            // Adds 0 to 6 to green only, as fine texture; with v at most 200 the sum stays within
            // a byte.
            p[1] = std::uint8_t(std::min(255, v + (x ^ y) % 7));
            p[2] = std::uint8_t(v / 2 + 20);
        }
    return px;
}

const Dictionary &benchParams()
{
    // Built once, on the first call. The GeometryParameters in main repeat these values by hand,
    // so change both together or the remap ratio compares two different geometries.
    static const Dictionary params{{"DistortionActive", true}, {"DistortionType", "Barrel"}, {"DistortionIntensity", 0.5},
                                   {"KeystoningActive", true}, {"KeystoningUpDown", 30}, {"KeystoningHorizonActive", true},
                                   {"KeystoningHorizon", 2.0}, {"CropActive", true},
                                   {"CropRect", ValueArray{0.05, 0.05, 0.9, 0.9}}};
    return params;
}

// Crosses the pipe as raw bytes, so it must stay trivially copyable: no strings, vectors or
// pointers.
struct TiltShiftFigures
{
    // Stays negative when any step fails, which main tests before it prints or divides.
    double ms = -1;
    double peakBytes = 0;
    double ioBytes = 0;
};

// The same render with the default tilt-shift blur, alone in a fresh process.
TiltShiftFigures tiltShiftInChild()
{
    int fds[2];
    TiltShiftFigures f;
    if (::pipe(fds) != 0)
        return f;
    // The child gets only the calling thread, so a lock held by another thread would stay locked
    // there forever.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Engine::Initialize(Engine::Configuration());
        std::vector<std::uint8_t> pixels = scene();
        std::unique_ptr<PixelData> host(
            PixelData::CreateNoOwnership(pixels.data(), kSampleTypeUInt8, kSampleLayoutRGB, kW, kH));
        ObjectRef<Image> img = ObjectRef<Image>::Adopt(CreateImageFromPixelData(*host));
        Agent agent(img.get());
        Dictionary params = benchParams();
        params.SetValueForKey("TiltShiftActive", Value(true));
        Target* t = agent.AddTarget(1, params);
        int ow = 0, oh = 0;
        TiltShiftFigures out;
        // On failure the default figures are still written, so the parent reads a full record with
        // ms at -1.
        if (t && t->ComputeScaledOutputSize(0, ow, oh)) {
            PixelData px(kSampleTypeUInt8, kSampleLayoutRGB, ow, oh);
            t->ComputeScaledOutputImage(px, 0, nullptr); // warm
            out.ms = bestMs(3, [&] { t->ComputeScaledOutputImage(px, 0, nullptr); });
            struct rusage ru;
            getrusage(RUSAGE_SELF, &ru);
            // Linux reports ru_maxrss in kilobytes.
            out.peakBytes = double(ru.ru_maxrss) * 1024.0;
            out.ioBytes = double(pixels.size()) + double(ow) * oh * 3;
        }
        // The 24 bytes are far below the pipe's atomic write limit, so they arrive whole. _exit
        // then skips destructors, exit handlers and the flushing of stdio buffers inherited from
        // the parent.
        const ssize_t n = ::write(fds[1], &out, sizeof out);
        ::_exit(n == ssize_t(sizeof out) ? 0 : 1);
    }
    ::close(fds[1]);
    if (pid > 0) {
        // Blocks until the child writes or dies. The parent's own write end is already closed, so
        // a dead child gives end of file and the figures go back to their failed state.
        if (::read(fds[0], &f, sizeof f) != ssize_t(sizeof f))
            f = TiltShiftFigures();
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    return f;
}

} // namespace

int main()
{
    // First, while this process is still small and has no threads.
    const TiltShiftFigures tilt = tiltShiftInChild();
    Engine::Initialize(Engine::Configuration());
    // Also given to OpenCV below, so that both samplers run with the same number of threads.
    const int threads = Render::DefaultThreadCount();
    std::vector<std::uint8_t> pixels = scene();
    std::unique_ptr<PixelData> host(PixelData::CreateNoOwnership(pixels.data(), kSampleTypeUInt8, kSampleLayoutRGB, kW, kH));
    ObjectRef<Image> img = ObjectRef<Image>::Adopt(CreateImageFromPixelData(*host));
    Agent agent(img.get());
    const Dictionary &params = benchParams();
    Target* full = agent.AddTarget(1, params);
    int ow = 0, oh = 0;
    if (!full || !full->ComputeScaledOutputSize(0, ow, oh)) {
        std::fprintf(stderr, "cannot render the benchmark parameters\n");
        return 1;
    }
    PixelData out(kSampleTypeUInt8, kSampleLayoutRGB, ow, oh);
    full->ComputeScaledOutputImage(out, 0, nullptr);  // warm: decode pyramid, pages
    // Best of several runs: the machine may be shared, and the short preview
    // suffers most from a busy neighbour.
    const double fullMs = bestMs(5, [&] { full->ComputeScaledOutputImage(out, 0, nullptr); });

    Target* preview = agent.AddTarget(2, params);
    int pw = 0, ph = 0;
    preview->ComputeScaledOutputSize(2, pw, ph);
    PixelData small(kSampleTypeUInt8, kSampleLayoutRGB, pw, ph);
    preview->ComputeScaledOutputImage(small, 2, nullptr);  // warm
    const double previewMs = bestMs(15, [&] { preview->ComputeScaledOutputImage(small, 2, nullptr); });

    // A fresh target each time, so the analysis runs.
    const Dictionary autoParams{{"KeystoningActive", true}, {"KeystoningMode", "Auto"}, {"KeystoningAutoMode", "Full"}};
    // Adding and removing the target are part of the measured time.
    const double autoMs = bestMs(3, [&] {
        Target* t = agent.AddTarget(2, autoParams);
        t->EnsurePrepared(0);
        agent.RemoveTarget(t->GetName());
    });

    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    const double peak = double(ru.ru_maxrss) * 1024.0;
    // Bytes of input plus output, the least a render holding both must keep; the peak is reported
    // as a multiple of it.
    const double io = double(pixels.size()) + double(ow) * oh * 3;

    // Sampling alone, for comparison (after the memory figure: its maps are large).
    // OpenCV's cubic sampling alone, from a precomputed map of the same geometry.
    Geometry::GeometryParameters g;
    g.distortionActive = true;
    g.distortionType = Geometry::DistortionType::Barrel;
    g.distortionIntensity = 0.5;
    g.keystoningActive = g.horizonActive = true;
    g.upDown = 30;
    g.horizonDeg = 2.0;
    g.cropActive = true;
    const double crop[4] = {0.05, 0.05, 0.9, 0.9};
    std::copy(crop, crop + 4, g.cropRect);
    const Geometry::GeometryModel model(kW, kH, g);
    cv::Mat mapX(oh, ow, CV_32FC1), mapY(oh, ow, CV_32FC1);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            // Asks for the source position of each output pixel's centre, at +0.5. cv::remap
            // counts whole numbers as centres, so 0.5 comes off again: an unchanged pixel 10 goes
            // 10.5, then 10.
            Geometry::Point p;
            if (!model.RenderChain().Backward({x + 0.5, y + 0.5}, p))
                p = {-10, -10};
            mapX.at<float>(y, x) = float(p.x - 0.5);
            mapY.at<float>(y, x) = float(p.y - 0.5);
        }
    cv::setNumThreads(threads);
    // Wraps the scene's buffer without copying it, so pixels must outlive src.
    const cv::Mat src(kH, kW, CV_8UC3, pixels.data());
    // Already has the size and type remap needs, so no allocation falls into the timing.
    cv::Mat dst(oh, ow, CV_8UC3);
    const double remapMs = bestMs(3, [&] { cv::remap(src, dst, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_CONSTANT); });

    // Zero-filled here, so its pages are touched before the timed copies.
    std::vector<std::uint8_t> copy(pixels.size());
    // Copies the 72,000,000 input bytes on one thread, as a yardstick for memory speed.
    const double copyMs = bestMs(3, [&] { std::memcpy(copy.data(), pixels.data(), pixels.size()); });

    std::printf("threads %d\n", threads);
    std::printf("output_size %dx%d\n", ow, oh);
    std::printf("full_render_ms %.1f\n", fullMs);
    std::printf("remap_cubic_ms %.1f\n", remapMs);
    std::printf("copy_ms %.1f\n", copyMs);
    std::printf("preview_level2_ms %.1f\n", previewMs);
    std::printf("auto_keystoning_ms %.1f\n", autoMs);
    std::printf("peak_rss_mb %.1f\n", peak / 1048576.0);
    std::printf("ratio_full_vs_remap %.3f\n", fullMs / remapMs);
    std::printf("ratio_full_vs_copy %.3f\n", fullMs / copyMs);
    std::printf("ratio_preview_vs_full %.3f\n", previewMs / fullMs);
    std::printf("peak_rss_ratio %.3f\n", peak / io);
    // Also keeps the ratio below from dividing by an ioBytes of zero.
    if (tilt.ms >= 0) {
        std::printf("tiltshift_ms %.1f\n", tilt.ms);
        std::printf("tiltshift_peak_rss_mb %.1f\n", tilt.peakBytes / 1048576.0);
        std::printf("ratio_tiltshift_vs_full %.3f\n", tilt.ms / fullMs);
        std::printf("tiltshift_peak_rss_ratio %.3f\n", tilt.peakBytes / tilt.ioBytes);
    } else {
        std::printf("tiltshift_ms failed\n");
    }
    Engine::Finalize();
    return 0;
}
