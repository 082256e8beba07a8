// Quality of the automatic perspective on real photographs: for each picture,
// the length-weighted median tilt of its near-vertical lines before and after
// "Vertical" and "Full", each mode's status, and the share of the picture that
// the automatic crop of its correction keeps; how many lines the measure rests
// on, and the floor: the least lean any vertical correction leaves on them. For
// each mode also how much its correction squeezes the frame and how many lines
// the engine rested it on; the pictures squeezed below 0.75 are listed at the
// end for a person to look at.
//
//   lnvo3_auto_perspective <image or folder>...
//
// The lines are measured on their own detection of the uncorrected picture,
// mapped through each correction, so every mode is judged on the same lines.

#include <OrvaneCorrectionEngine/AutoDetect.h>
#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneCorrectionEngine/GeometryModel.h>

#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace Orvane;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNearVerticalDeg = 10.0;  // a line within this of plumb counts
constexpr double kMinLength = 0.1;         // of the picture's height
// A picture is judged only when at least this many lines are near-vertical before the correction:
// a median of one or two lines is one line's lean, and with five the median still lies between
// two lines of the upright structure when two of them are slanted posts or tapered flutes.
constexpr int kMinJudgedLines = 5;

struct Line
{
    Geometry::Point a, b;  // full-resolution pixels
};

double leanDeg(Geometry::Point a, Geometry::Point b)
{
    double d = std::atan2(b.x - a.x, b.y - a.y) * 180.0 / kPi;
    while (d > 90)
        d -= 180;
    while (d < -90)
        d += 180;
    return std::fabs(d);
}

// Length-weighted median of |lean| over the lines that stay near-vertical; their number in `count`.
double medianLean(const std::vector<Line>& lines, const Geometry::GeometryModel* m, int* count = nullptr)
{
    std::vector<std::pair<double, double>> v;
    for (const Line& l : lines) {
        Geometry::Point a = l.a, b = l.b;
        if (m && !(m->ConverterChain().Forward(l.a, a) && m->ConverterChain().Forward(l.b, b)))
            continue;
        const double lean = leanDeg(a, b);
        if (lean > kNearVerticalDeg)
            continue;
        v.push_back({lean, std::hypot(b.x - a.x, b.y - a.y)});
    }
    if (count)
        *count = int(v.size());
    return Detect::WeightedMedian(std::move(v));
}

// The least median lean that a vertical correction (two lines through one vanishing point, as
// "FourLines" makes it) leaves on these lines of a w x h picture, by a grid search refined four
// times around its best: the point lies at h / u above the middle of the picture (below for
// negative u, at infinity for 0), t to the side per unit of that distance.
double floorLean(const std::vector<Line>& lines, int w, int h)
{
    auto lean = [&](double u, double t) {
        double vx = t, vy = -1, vw = 0;
        if (std::fabs(u) > 1e-9) {
            const double d = h / u;
            vx = w / 2.0 + t * d;
            vy = h / 2.0 - d;
            vw = 1;
        }
        Geometry::Point a[2], b[2];
        for (int i = 0; i < 2; ++i) {
            const double mx = (i == 0 ? 0.2 : 0.8) * w, my = 0.5 * h;
            double dx = vx - mx * vw, dy = vy - my * vw;
            if (std::fabs(dy) < 1e-9)
                return HUGE_VAL;
            a[i] = {mx + (0.15 * h - my) * dx / dy, 0.15 * h};
            b[i] = {mx + (0.85 * h - my) * dx / dy, 0.85 * h};
        }
        double pts[16];
        if (!Detect::DeriveToolLines(true, a[0], b[0], a[1], b[1], w, h, pts))
            return HUGE_VAL;
        Geometry::GeometryParameters g;
        g.keystoningActive = true;
        g.tool = Geometry::KeystoningTool::FourLines;
        for (int i = 0; i < 16; ++i)
            g.points.push_back(pts[i] / (i % 2 == 0 ? w : h));
        const Geometry::GeometryModel m(w, h, g);
        if (!m.IsValid())
            return HUGE_VAL;
        const double r = medianLean(lines, &m);
        return std::isnan(r) ? HUGE_VAL : r;
    };
    double best = lean(0, 0), cu = 0, ct = 0, su = 0.6, st = 0.1;
    for (int round = 0; round < 5; ++round) {
        double bu = cu, bt = ct;
        for (int i = -10; i <= 10; ++i)
            for (int j = -10; j <= 10; ++j) {
                const double u = cu + su * i / 10, t = ct + st * j / 10, v = lean(u, t);
                if (v < best) {
                    best = v;
                    bu = u;
                    bt = t;
                }
            }
        cu = bu;
        ct = bt;
        su /= 4;
        st /= 4;
    }
    return std::isfinite(best) ? best : NAN;
}

// The picture reduced to about the analysis size, in grey.
bool greyOf(Agent& agent, int w, int h, std::vector<std::uint8_t>& grey, int& gw, int& gh, unsigned& level)
{
    level = 0;
    while (std::max(w, h) >> level > 2 * Detect::kAnalysisMaxSide)
        ++level;
    Target* t = agent.AddTarget(2, Dictionary());
    if (!t || !t->ComputeScaledOutputSize(level, gw, gh))
        return false;
    PixelData pd(kSampleTypeUInt8, kSampleLayoutRGB, gw, gh);
    if (!t->ComputeScaledOutputImage(pd, level, nullptr))
        return false;
    grey.resize(std::size_t(gw) * gh);
    const std::uint8_t* px = static_cast<const std::uint8_t*>(pd.ConstBuffer());
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) {
            const std::uint8_t* p = px + std::size_t(y) * pd.GetBytesPerRow() + 3 * std::size_t(x);
            grey[std::size_t(y) * gw + x] = std::uint8_t((p[0] + 2 * p[1] + p[2] + 2) / 4);
        }
    agent.RemoveTarget(t->GetName());
    return true;
}

// A correction that squeezes the frame more than this is listed for a person to look at.
constexpr double kLookAtSqueeze = 0.75;

struct ModeResult
{
    std::string status;
    double lean = NAN;
    double kept = NAN;
    double squeeze = 1.0;  // the shorter over the longer of opposite edges of the corrected frame
    int lines = 0;         // the engine's own
};

ModeResult runMode(Agent& agent, const char* mode, int w, int h, const std::vector<Line>& lines)
{
    ModeResult r;
    Target* t = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningMode", "Auto"}, {"KeystoningAutoMode", mode}});
    if (!t || !t->EnsurePrepared(0)) {
        r.status = "failed";
        return r;
    }
    const Dictionary out = t->GetOutputParams(0, false);
    r.status = out.GetValueForKey("KeystoningAutoStatus").AsString();
    r.lines = out.GetValueForKey("KeystoningAutoLines").AsInt();
    const ValueArray pts = out.GetValueForKey("KeystoningPoints").AsValueArray();
    agent.RemoveTarget(t->GetName());
    if (pts.Count() != 16) {
        r.lean = medianLean(lines, nullptr);
        r.kept = 1.0;
        return r;
    }
    // Without a lens correction the points' frame is the picture itself.
    Geometry::GeometryParameters g;
    g.keystoningActive = true;
    g.tool = Geometry::KeystoningTool::FourLines;
    std::vector<double> px;
    for (std::size_t i = 0; i < 16; ++i) {
        g.points.push_back(pts.GetValueAtIndex(i).AsDouble());
        px.push_back(pts.GetValueAtIndex(i).AsDouble() * (i % 2 == 0 ? w : h));
    }
    const Geometry::GeometryModel m(w, h, g);
    if (!m.IsValid()) {
        r.status += " (invalid)";
        return r;
    }
    r.lean = medianLean(lines, &m);
    r.kept = Detect::KeptShare(px, w, h);
    r.squeeze = Detect::FrameSqueeze(px, w, h);
    return r;
}

// "1.23°", or "-" where no line was near-vertical.
std::string degrees(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, std::isnan(v) ? "-" : "%.2f°", v);
    return b;
}

bool isPicture(const std::filesystem::path& p)
{
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e == ".jpg" || e == ".jpeg" || e == ".png" || e == ".tif" || e == ".tiff";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <image or folder>...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (std::filesystem::is_directory(argv[i], ec)) {
            for (const auto& e : std::filesystem::directory_iterator(argv[i], ec))
                if (e.is_regular_file() && isPicture(e.path()))
                    files.push_back(e.path());
        } else {
            files.push_back(argv[i]);
        }
    }
    std::sort(files.begin(), files.end());
    if (!Engine::Initialize(Engine::Configuration()))
        return 1;
    std::printf("%-34s %10s %5s %7s %7s | %-24s %5s %7s %5s %7s | %-24s %5s %7s %5s %7s\n", "picture", "size", "lines",
                "lean", "floor", "Vertical", "used", "lean", "kept", "squeeze", "Full", "used", "lean", "kept", "squeeze");
    int failures = 0;
    std::vector<std::string> notJudged, squeezed;
    for (const auto& f : files) {
        Status st;
        ObjectRef<Image> img = ObjectRef<Image>::Adopt(
            LoadFullImage(f.string().c_str(), kFileFormatNone, {{kImageLoadOptionConvertYToRGB, true}}, st));
        if (!img) {
            std::fprintf(stderr, "%s: %s\n", f.string().c_str(), st.message.c_str());
            ++failures;
            continue;
        }
        const int w = img->GetWidth(), h = img->GetHeight();
        Agent agent(img.get());
        std::vector<std::uint8_t> grey;
        int gw = 0, gh = 0;
        unsigned level = 0;
        if (!greyOf(agent, w, h, grey, gw, gh, level)) {
            std::fprintf(stderr, "%s: cannot render\n", f.string().c_str());
            ++failures;
            continue;
        }
        const double sx = double(w) / gw, sy = double(h) / gh;
        std::vector<Line> lines;
        for (const Detect::Segment& s : Detect::DetectSegments(grey.data(), gw, gh, std::size_t(gw)))
            if (s.Length() >= kMinLength * gh)
                lines.push_back({{s.x1 * sx, s.y1 * sy}, {s.x2 * sx, s.y2 * sy}});
        const ModeResult v = runMode(agent, "Vertical", w, h, lines), full = runMode(agent, "Full", w, h, lines);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        int measured = 0;
        const double before = medianLean(lines, nullptr, &measured);
        std::printf("%-34s %10s %5d %8s %8s | %-24s %5d %8s %4.0f%% %7.2f | %-24s %5d %8s %4.0f%% %7.2f\n",
                    f.filename().string().c_str(), size.c_str(), measured, degrees(before).c_str(),
                    degrees(floorLean(lines, w, h)).c_str(), v.status.c_str(), v.lines, degrees(v.lean).c_str(),
                    100 * v.kept, v.squeeze, full.status.c_str(), full.lines, degrees(full.lean).c_str(), 100 * full.kept,
                    full.squeeze);
        for (const auto& [mode, m] : {std::pair<const char*, const ModeResult&>{"Vertical", v}, {"Full", full}})
            if (m.squeeze < kLookAtSqueeze) {
                char b[160];
                std::snprintf(b, sizeof b, "%s: \"%s\" squeezes the frame to %.2f on %d line%s", f.filename().string().c_str(),
                              mode, m.squeeze, m.lines, m.lines == 1 ? "" : "s");
                squeezed.push_back(b);
            }
        if (measured < kMinJudgedLines)
            notJudged.push_back(f.filename().string() + ": " + std::to_string(measured) + " near-vertical line"
                                + (measured == 1 ? "" : "s") + " before the correction");
    }
    if (!notJudged.empty()) {
        std::printf("\nNot judged (fewer than %d near-vertical lines to measure):\n", kMinJudgedLines);
        for (const std::string& n : notJudged)
            std::printf("  %s\n", n.c_str());
    }
    if (!squeezed.empty()) {
        std::printf("\nTo look at (a frame squeezed below %.2f):\n", kLookAtSqueeze);
        for (const std::string& n : squeezed)
            std::printf("  %s\n", n.c_str());
    }
    Engine::Finalize();
    return failures ? 1 : 0;
}
