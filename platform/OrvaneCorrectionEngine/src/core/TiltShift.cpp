#include "OrvaneCorrectionEngine/TiltShift.h"

#include "OrvaneCorrectionEngine/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace Orvane {
namespace Blur {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxLevelRadius = 5.0;
constexpr int kPhases = 4;  // sub-pixel positions of a kernel on a coarser level  // kernel radius at the level it is applied on
constexpr int kRadiusBinsPerPixel = 4;

struct Plane
{
    int w = 0, h = 0;
    std::vector<float> px;  // r, g, b, a
    const float* At(int x, int y) const
    {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return &px[(std::size_t(y) * w + x) * 4];
    }
};

Plane halve(const Plane& s, int threads)
{
    Plane d;
    d.w = (s.w + 1) / 2;
    d.h = (s.h + 1) / 2;
    d.px.resize(std::size_t(d.w) * d.h * 4);
    Render::ParallelFor(d.h, threads, [&](int y) {
        for (int x = 0; x < d.w; ++x)
            for (int c = 0; c < 4; ++c)
                d.px[(std::size_t(y) * d.w + x) * 4 + c] = 0.25f * (s.At(2 * x, 2 * y)[c] + s.At(2 * x + 1, 2 * y)[c]
                                                                    + s.At(2 * x, 2 * y + 1)[c] + s.At(2 * x + 1, 2 * y + 1)[c]);
    });
    return d;
}

int levelOf(float r)
{
    return r <= kMaxLevelRadius ? 0 : int(std::ceil(std::log2(r / kMaxLevelRadius)));
}

struct Kernel
{
    int r = 0;
    int n = 0;             // taps per side: 2r + 2, the last one for the sub-pixel shift
    std::vector<float> w;  // per phase (fy * kPhases + fx): n x n, normalised
    const float* Phase(int fx, int fy) const { return &w[std::size_t(fy * kPhases + fx) * n * n]; }
};

Kernel makeKernel(const Shape& s, double radius)
{
    Kernel k;
    k.r = int(std::ceil(radius));
    k.n = 2 * k.r + 2;
    k.w.resize(std::size_t(kPhases) * kPhases * k.n * k.n);
    for (int py = 0; py < kPhases; ++py)
        for (int px = 0; px < kPhases; ++px) {
            float* w = &k.w[std::size_t(py * kPhases + px) * k.n * k.n];
            const double fx = double(px) / kPhases, fy = double(py) / kPhases;
            double sum = 0;
            for (int y = 0; y < k.n; ++y)
                for (int x = 0; x < k.n; ++x) {
                    const double v = KernelWeight(s, x - k.r - fx, y - k.r - fy, radius);
                    w[std::size_t(y) * k.n + x] = float(v);
                    sum += v;
                }
            if (sum > 0)
                for (int i = 0; i < k.n * k.n; ++i)
                    w[i] = float(w[i] / sum);
        }
    return k;
}

void readPixel(const Render::OutputView& v, int x, int y, float out[4])
{
    const std::uint8_t* row = v.data + std::size_t(y) * v.rowBytes;
    switch (v.format) {
    case Render::OutputFormat::RGB8:
        for (int c = 0; c < 3; ++c)
            out[c] = row[3 * x + c];
        out[3] = 255.0f;
        break;
    case Render::OutputFormat::RGB16: {
        const std::uint16_t* r = reinterpret_cast<const std::uint16_t*>(row);
        for (int c = 0; c < 3; ++c)
            out[c] = r[3 * x + c];
        out[3] = 65535.0f;
        break;
    }
    case Render::OutputFormat::ARGB32Premultiplied: {
        std::uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        out[0] = float((p >> 16) & 0xFF);
        out[1] = float((p >> 8) & 0xFF);
        out[2] = float(p & 0xFF);
        out[3] = float(p >> 24);
        break;
    }
    }
}

void writePixel(const Render::OutputView& v, int x, int y, const float in[4])
{
    std::uint8_t* row = v.data + std::size_t(y) * v.rowBytes;
    switch (v.format) {
    case Render::OutputFormat::RGB8:
        for (int c = 0; c < 3; ++c)
            row[3 * x + c] = std::uint8_t(std::clamp(in[c] + 0.5f, 0.0f, 255.0f));
        break;
    case Render::OutputFormat::RGB16: {
        std::uint16_t* r = reinterpret_cast<std::uint16_t*>(row);
        for (int c = 0; c < 3; ++c)
            r[3 * x + c] = std::uint16_t(std::clamp(in[c] + 0.5f, 0.0f, 65535.0f));
        break;
    }
    case Render::OutputFormat::ARGB32Premultiplied: {
        const float a = std::clamp(in[3] + 0.5f, 0.0f, 255.0f);
        std::uint32_t p = std::uint32_t(a) << 24;
        for (int c = 0; c < 3; ++c)
            p |= std::uint32_t(std::clamp(in[c] + 0.5f, 0.0f, a)) << (16 - 8 * c);
        std::memcpy(row + 4 * x, &p, 4);
        break;
    }
    }
}
} // namespace

const std::vector<Shape>& BuiltinShapes()
{
    static const std::vector<Shape> shapes = {
        {"Circular_medium", Shape::Kind::Disc, 0.4, 0, 0.0, 0.0},
        {"Circular_soft", Shape::Kind::Disc, 0.8, 0, 0.0, 0.0},
        {"Circular_sharp", Shape::Kind::Disc, 0.0, 0, 0.0, 0.0},
        {"6_Blades", Shape::Kind::Polygon, 0.0, 6, 0.0, 0.15},
        {"8_Blades", Shape::Kind::Polygon, 0.0, 8, 0.0, 0.15},
        {"9_Blades", Shape::Kind::Polygon, 0.0, 9, 0.0, 0.15},
    };
    return shapes;
}

const char* DefaultShapeId()
{
    return "Circular_medium";
}

double KernelWeight(const Shape& s, double dx, double dy, double r)
{
    if (!(r > 0))
        return dx == 0 && dy == 0 ? 1.0 : 0.0;
    const double d = std::hypot(dx, dy);
    if (s.kind == Shape::Kind::Disc) {
        // A soft rim falls off linearly; a sharp one over a single pixel.
        const double soft = std::max(s.edge * r, 1.0);
        return std::clamp((r - d) / soft + (s.edge * r < 1.0 ? 0.5 : 0.0), 0.0, 1.0);
    }
    const int n = std::clamp(s.blades, 3, 16);
    const double sector = 2 * kPi / n;
    double phi = std::atan2(dy, dx) - s.rotationDeg * kPi / 180.0 - kPi / 2;
    phi = std::fmod(std::fmod(phi, sector) + sector, sector);
    const double rho = r * std::cos(kPi / n) / std::cos(phi - sector / 2);
    const double edge = (1.0 - s.roundness) * rho + s.roundness * r;
    return std::clamp(edge - d + 0.5, 0.0, 1.0);
}

double BlurRadiusAt(const TiltShiftParameters& p, Geometry::Point u)
{
    double best = 0;
    for (const Gradient* g : {&p.top, &p.bottom}) {
        const double dx = g->fullCorrection.x - g->noCorrection.x, dy = g->fullCorrection.y - g->noCorrection.y;
        const double len2 = dx * dx + dy * dy;
        double s = 0;
        if (len2 > 0)
            s = std::clamp(((u.x - g->noCorrection.x) * dx + (u.y - g->noCorrection.y) * dy) / len2, 0.0, 1.0);
        best = std::max(best, s * std::clamp(g->blurRadius, 0.0, 100.0) / 100.0 * p.maxRadiusPx);
    }
    return best;
}

int BlurAlignment(double maxRadius)
{
    return 1 << levelOf(float(std::max(maxRadius, 0.0)));
}

int BlurReach(double maxRadius)
{
    if (!(maxRadius >= 0.5))
        return 0;
    // Kernel taps, the sub-pixel tap and the halving of the coarsest level.
    return int(std::ceil(maxRadius)) + 4 * BlurAlignment(maxRadius) + 1;
}

bool ApplyTiltShift(const Render::OutputView& image, const std::function<bool(double, double, Geometry::Point&)>& toFrame,
                    const TiltShiftParameters& p, double pixelScale, int threads, const std::function<bool()>& isCancelled)
{
    if (!image.data || image.width <= 0 || image.height <= 0 || !(pixelScale > 0))
        return false;
    const int w = image.width, h = image.height;
    // The frame mapping is affine (crop, quarter turns, scale): three points fix it.
    Geometry::Point o, ex, ey;
    if (!toFrame(0.5, 0.5, o) || !toFrame(1.5, 0.5, ex) || !toFrame(0.5, 1.5, ey))
        return false;
    const Geometry::Point dx{ex.x - o.x, ex.y - o.y}, dy{ey.x - o.x, ey.y - o.y};
    std::vector<float> radius(std::size_t(w) * h);
    std::vector<float> rowMax(h, 0.0f);
    Render::ParallelFor(h, threads, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const Geometry::Point u{o.x + x * dx.x + y * dy.x, o.y + x * dx.y + y * dy.y};
            const float r = float(BlurRadiusAt(p, u) / pixelScale);
            radius[std::size_t(y) * w + x] = r;
            rowMax[y] = std::max(rowMax[y], r);
        }
    });
    const float maxR = *std::max_element(rowMax.begin(), rowMax.end());
    if (maxR < 0.5f)
        return !(isCancelled && isCancelled());

    std::vector<Plane> levels(1);
    levels[0].w = w;
    levels[0].h = h;
    levels[0].px.resize(std::size_t(w) * h * 4);
    Render::ParallelFor(h, threads, [&](int y) {
        for (int x = 0; x < w; ++x)
            readPixel(image, x, y, &levels[0].px[(std::size_t(y) * w + x) * 4]);
    });
    const int maxLevel = levelOf(maxR);
    for (int l = 1; l <= maxLevel; ++l)
        levels.push_back(halve(levels.back(), threads));

    // One kernel per level radius bin, shared by every thread.
    std::map<int, Kernel> kernels;
    auto binOf = [](float rl) { return std::max(1, int(std::lround(rl * kRadiusBinsPerPixel))); };
    // A level's radius never exceeds kMaxLevelRadius, so few bins are needed.
    for (int bin = binOf(0.5f); bin <= binOf(std::min(maxR, float(kMaxLevelRadius))) + 1; ++bin)
        kernels.emplace(bin, makeKernel(p.shape, double(bin) / kRadiusBinsPerPixel));

    return Render::ParallelFor(h, threads, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const float r = radius[std::size_t(y) * w + x];
            if (r < 0.5f)
                continue;
            const int l = levelOf(r);
            const Plane& src = levels[l];
            const Kernel& k = kernels.at(binOf(r / float(1 << l)));
            // The kernel centre on the level, split into a pixel and a phase.
            const float scale = 1.0f / float(1 << l);
            const float px = (x + 0.5f) * scale - 0.5f, py = (y + 0.5f) * scale - 0.5f;
            int bx = int(std::floor(px)), by = int(std::floor(py));
            int fx = int(std::lround((px - bx) * kPhases)), fy = int(std::lround((py - by) * kPhases));
            if (fx == kPhases) {
                fx = 0;
                ++bx;
            }
            if (fy == kPhases) {
                fy = 0;
                ++by;
            }
            const float* wk = k.Phase(fx, fy);
            float acc[4] = {0, 0, 0, 0};
            const int x0 = bx - k.r, y0 = by - k.r;
            if (x0 >= 0 && y0 >= 0 && x0 + k.n <= src.w && y0 + k.n <= src.h) {
                for (int j = 0; j < k.n; ++j) {
                    const float* row = &src.px[(std::size_t(y0 + j) * src.w + x0) * 4];
                    const float* wr = wk + std::size_t(j) * k.n;
                    for (int i = 0; i < k.n; ++i)
                        for (int c = 0; c < 4; ++c)
                            acc[c] += wr[i] * row[4 * i + c];
                }
            } else {
                for (int j = 0; j < k.n; ++j)
                    for (int i = 0; i < k.n; ++i) {
                        const float wgt = wk[std::size_t(j) * k.n + i];
                        const float* s = src.At(x0 + i, y0 + j);
                        for (int c = 0; c < 4; ++c)
                            acc[c] += wgt * s[c];
                    }
            }
            writePixel(image, x, y, acc);
        }
    }, isCancelled);
}

} // namespace Blur
} // namespace Orvane
