#include "OrvaneCorrectionEngine/TiltShift.h"

#include "OrvaneCorrectionEngine/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Orvane {
namespace Blur {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxLevelRadius = 5.0;
constexpr int kPhases = 4;  // sub-pixel positions of a kernel on a coarser level  // kernel radius at the level it is applied on
constexpr int kRadiusBinsPerPixel = 4;

// Scratch memory for the blur, in huge pages where the system offers them: a band's planes
// are tens of megabytes, and faulting them in a page at a time costs more than filling them.
class Scratch
{
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { std::free(m_data); }
    // Holds at least `bytes`; the content is kept only up to the old size when it grows.
    void Reserve(std::size_t bytes)
    {
        if (bytes <= m_size)
            return;
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
        constexpr std::size_t kHuge = std::size_t(2) << 20;
        const std::size_t size = (bytes + kHuge - 1) / kHuge * kHuge;
        void* p = nullptr;
        if (posix_memalign(&p, kHuge, size) != 0)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, size, MADV_HUGEPAGE);
#endif
        m_data = static_cast<unsigned char*>(p);
        m_size = size;
    }
    unsigned char* Data() const { return m_data; }

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// One pyramid level of the picture, of which only rows [y0, y0 + rows) are held; reads
// clamp to the whole level, as if every row were there.
struct Plane
{
    int w = 0, h = 0;
    int y0 = 0, rows = 0;
    Scratch px;  // r, g, b, a floats
    float* Row(int y) { return reinterpret_cast<float*>(px.Data()) + std::size_t(y - y0) * w * 4; }
    const float* Row(int y) const { return reinterpret_cast<const float*>(px.Data()) + std::size_t(y - y0) * w * 4; }
    const float* At(int x, int y) const
    {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return Row(y) + std::size_t(x) * 4;
    }
};

int levelOf(float r)
{
    return r <= kMaxLevelRadius ? 0 : int(std::ceil(std::log2(r / kMaxLevelRadius)));
}

// The least float radius whose level is at least l (levelOf grows with r).
float smallestRadiusOfLevel(int l)
{
    std::uint32_t lo = 0, hi = 0x7f7fffffu;  // bit patterns of 0 and the largest float, in order
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        float r;
        std::memcpy(&r, &mid, sizeof r);
        if (levelOf(r) >= l)
            hi = mid;
        else
            lo = mid + 1;
    }
    float r;
    std::memcpy(&r, &lo, sizeof r);
    return r;
}

// std::lround for x >= 0, without the library call: x - trunc(x) is exact.
int roundPositive(float x)
{
    const int i = int(x);
    return x - float(i) >= 0.5f ? i + 1 : i;
}

constexpr int kBlockRows = 4;

// Where one output pixel's blur reads: level, kernel bin, level pixel and phase.
struct Tap
{
    int level = -1, bin = 0, bx = 0, by = 0, fx = 0, fy = 0;
    bool operator==(const Tap& o) const
    {
        return level >= 0 && level == o.level && bin == o.bin && bx == o.bx && by == o.by && fx == o.fx && fy == o.fy;
    }
};

struct Kernel
{
    int r = 0;
    int n = 0;             // taps per side: 2r + 2, the last one for the sub-pixel shift
    std::vector<float> w;  // per phase (fy * kPhases + fx): n x n, normalised
    // Per phase and row: the taps [first, last) outside which the weights are zero.
    std::vector<std::uint8_t> first, last;
    const float* Phase(int fx, int fy) const { return &w[std::size_t(fy * kPhases + fx) * n * n]; }
    std::size_t SpanIndex(int fx, int fy) const { return std::size_t(fy * kPhases + fx) * n; }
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
    k.first.assign(std::size_t(kPhases) * kPhases * k.n, 0);
    k.last.assign(k.first.size(), 0);
    for (std::size_t row = 0; row < k.first.size(); ++row) {
        const float* w = &k.w[row * k.n];
        int a = 0, b = k.n;
        while (a < b && w[a] == 0.0f)
            ++a;
        while (b > a && w[b - 1] == 0.0f)
            --b;
        k.first[row] = std::uint8_t(a);
        k.last[row] = std::uint8_t(b);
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

namespace {
// The blur radius one gradient asks for at u (frame pixels).
inline double gradientRadius(const TiltShiftParameters& p, const Gradient& g, Geometry::Point u)
{
    const double dx = g.fullCorrection.x - g.noCorrection.x, dy = g.fullCorrection.y - g.noCorrection.y;
    const double len2 = dx * dx + dy * dy;
    double s = 0;
    if (len2 > 0)
        s = std::clamp(((u.x - g.noCorrection.x) * dx + (u.y - g.noCorrection.y) * dy) / len2, 0.0, 1.0);
    return s * std::clamp(g.blurRadius, 0.0, 100.0) / 100.0 * p.maxRadiusPx;
}

inline double radiusInFrame(const TiltShiftParameters& p, Geometry::Point u)
{
    return std::max(std::max(0.0, gradientRadius(p, p.top, u)), gradientRadius(p, p.bottom, u));
}
} // namespace

double BlurRadiusAt(const TiltShiftParameters& p, Geometry::Point u)
{
    return radiusInFrame(p, u);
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

namespace {

// Rows of one band: the output rows it blurs and the level rows it reads.
struct BandRows
{
    int y0 = 0, y1 = 0;
    std::vector<int> a, b;  // per level: rows [a, b) held, none when a == b
    int sourceTop = 0;      // first picture row the band reads; y1 when it reads none
    bool blurs = false;
};

// Levels [first, last] that a row's pixels may blur from; first > last for none.
struct RowLevels
{
    int first = 1, last = 0;
};

// The rows each level must hold for a band: only those the band's kernels reach on the levels its
// rows use (most bands of a picture never touch the finest level), and those the coarser levels
// average.
BandRows bandRows(int y0, int y1, const std::vector<int>& heights, int kernelRadius, const std::vector<RowLevels>& used)
{
    BandRows r;
    r.y0 = y0;
    r.y1 = y1;
    const int levels = int(heights.size());
    r.a.assign(levels, 0);
    r.b.assign(levels, 0);
    std::vector<int> lo(levels, y1), hi(levels, y0 - 1);
    for (int y = y0; y < y1; ++y)
        for (int l = std::max(0, used[y].first); l <= std::min(levels - 1, used[y].last); ++l) {
            lo[l] = std::min(lo[l], y);
            hi[l] = std::max(hi[l], y);
        }
    // A kernel centred in level row by reads rows by - r .. by + r + 1, and by lies within one
    // row of y / 2^l.
    for (int l = 0; l < levels; ++l)
        if (lo[l] <= hi[l]) {
            r.a[l] = std::max(0, (lo[l] >> l) - kernelRadius - 2);
            r.b[l] = std::min(heights[l], (hi[l] >> l) + kernelRadius + 3);
            r.blurs = true;
        }
    // Level l row Y averages rows 2Y and 2Y + 1 of level l - 1; level 1 reads the picture itself.
    for (int l = levels - 1; l >= 2; --l) {
        if (r.a[l] == r.b[l])
            continue;
        const int a = 2 * r.a[l], b = std::min(heights[l - 1], 2 * r.b[l]);
        if (r.a[l - 1] == r.b[l - 1]) {
            r.a[l - 1] = a;
            r.b[l - 1] = b;
        } else {
            r.a[l - 1] = std::min(r.a[l - 1], a);
            r.b[l - 1] = std::max(r.b[l - 1], b);
        }
    }
    r.sourceTop = y1;
    if (r.a[0] < r.b[0])
        r.sourceTop = r.a[0];
    if (levels > 1 && r.a[1] < r.b[1])
        r.sourceTop = std::min(r.sourceTop, 2 * r.a[1]);
    return r;
}

std::size_t bytesPerPixel(Render::OutputFormat f)
{
    return f == Render::OutputFormat::RGB8 ? 3 : (f == Render::OutputFormat::RGB16 ? 6 : 4);
}

// Blurs one output pixel from its level; the kernel's zero taps are skipped.
void blurPixel(const Plane& src, const Kernel& k, int fx, int fy, int bx, int by, float acc[4])
{
    const float* wk = k.Phase(fx, fy);
    const std::size_t span = k.SpanIndex(fx, fy);
    const int x0 = bx - k.r, y0 = by - k.r;
#if defined(__SSE2__)
    __m128 sum = _mm_setzero_ps();
    if (x0 >= 0 && y0 >= 0 && x0 + k.n <= src.w && y0 + k.n <= src.h) {
        for (int j = 0; j < k.n; ++j) {
            const float* row = src.Row(y0 + j) + std::size_t(x0) * 4;
            const float* wr = wk + std::size_t(j) * k.n;
            for (int i = k.first[span + j], e = k.last[span + j]; i < e; ++i)
                sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(wr[i]), _mm_loadu_ps(row + 4 * i)));
        }
    } else {
        for (int j = 0; j < k.n; ++j)
            for (int i = k.first[span + j], e = k.last[span + j]; i < e; ++i)
                sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(wk[std::size_t(j) * k.n + i]), _mm_loadu_ps(src.At(x0 + i, y0 + j))));
    }
    _mm_storeu_ps(acc, sum);
#else
    acc[0] = acc[1] = acc[2] = acc[3] = 0.0f;
    for (int j = 0; j < k.n; ++j)
        for (int i = k.first[span + j], e = k.last[span + j]; i < e; ++i) {
            const float wgt = wk[std::size_t(j) * k.n + i];
            const float* s = src.At(x0 + i, y0 + j);
            for (int c = 0; c < 4; ++c)
                acc[c] += wgt * s[c];
        }
#endif
}

// Picture row y into level 0 (r, g, b, a floats).
template <Render::OutputFormat F>
void readRowT(const Render::OutputView& v, int y, float* out)
{
    for (int x = 0; x < v.width; ++x)
        readPixel(Render::OutputView{v.data, v.width, v.height, v.rowBytes, F}, x, y, out + std::size_t(x) * 4);
}

void readRow(const Render::OutputView& v, int y, float* out)
{
    switch (v.format) {
    case Render::OutputFormat::RGB8:
        readRowT<Render::OutputFormat::RGB8>(v, y, out);
        break;
    case Render::OutputFormat::RGB16:
        readRowT<Render::OutputFormat::RGB16>(v, y, out);
        break;
    case Render::OutputFormat::ARGB32Premultiplied:
        readRowT<Render::OutputFormat::ARGB32Premultiplied>(v, y, out);
        break;
    }
}

} // namespace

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
    auto frameAt = [&](int x, int y) { return Geometry::Point{o.x + x * dx.x + y * dy.x, o.y + x * dx.y + y * dy.y}; };
    auto radiusAt = [&](int x, int y) { return float(radiusInFrame(p, frameAt(x, y)) / pixelScale); };
    // The radius is the larger of two clamped linear ramps: its largest value is at a corner.
    float maxR = 0.0f;
    for (int cy : {0, h - 1})
        for (int cx : {0, w - 1})
            maxR = std::max(maxR, radiusAt(cx, cy));
    if (maxR < 0.5f)
        return !(isCancelled && isCancelled());

    const int maxLevel = levelOf(maxR);
    std::vector<int> widths{w}, heights{h};
    for (int l = 1; l <= maxLevel; ++l) {
        widths.push_back((widths.back() + 1) / 2);
        heights.push_back((heights.back() + 1) / 2);
    }

    // One kernel per level radius bin, shared by every thread.
    std::vector<Kernel> kernels;
    auto binOf = [](float rl) { return std::max(1, roundPositive(rl * kRadiusBinsPerPixel)); };
    // A level's radius never exceeds kMaxLevelRadius, so few bins are needed.
    const int firstBin = binOf(0.5f), lastBin = binOf(std::min(maxR, float(kMaxLevelRadius))) + 1;
    int kernelRadius = 0;
    for (int bin = firstBin; bin <= lastBin; ++bin) {
        kernels.push_back(makeKernel(p.shape, double(bin) / kRadiusBinsPerPixel));
        kernelRadius = std::max(kernelRadius, kernels.back().r);
    }
    // The smallest radius of each level, so that a pixel's level takes no logarithm.
    std::vector<float> levelStart(maxLevel + 1, 0.0f);
    for (int l = 1; l <= maxLevel; ++l)
        levelStart[l] = smallestRadiusOfLevel(l);
    auto levelAt = [&](float r) {
        int l = 0;
        while (l < maxLevel && r >= levelStart[l + 1])
            ++l;
        return l;
    };
    // Where a kernel centres on each level, in quarter level pixels (pixel * kPhases + phase):
    // the centre of output pixel x lies at (x + 1/2) / 2^l - 1/2, rounded to the nearest phase,
    // halves up. Columns first, then rows.
    static_assert(kPhases == 4, "centres are kept in quarter pixels");
    std::vector<std::vector<int>> centre(maxLevel + 1);
    std::vector<float> levelScale(maxLevel + 1);
    for (int l = 0; l <= maxLevel; ++l) {
        levelScale[l] = 1.0f / float(1 << l);
        centre[l].resize(std::size_t(w) + h);
        auto quarter = [l](long long v) {
            // floor((8 v + 4 - 3 * 2^l) / 2^(l + 1))
            const long long num = 8 * v + 4 - 3 * (1ll << l), den = 2ll << l;
            return int(num >= 0 ? num / den : -((-num + den - 1) / den));
        };
        for (int x = 0; x < w; ++x)
            centre[l][x] = quarter(x);
        for (int y = 0; y < h; ++y)
            centre[l][std::size_t(w) + y] = quarter(y);
    }

    // Where neither gradient's ramp moves along a row (horizontal gradient lines on an upright
    // picture), each row's radius is one exact value.
    bool constantAlongRows = true;
    for (const Gradient* g : {&p.top, &p.bottom}) {
        const double gx = g->fullCorrection.x - g->noCorrection.x, gy = g->fullCorrection.y - g->noCorrection.y;
        constantAlongRows = constantAlongRows && (dx.x == 0 || gx == 0) && (dx.y == 0 || gy == 0);
    }

    // The levels each row may use. Along a row each gradient's radius is monotonic, so its ends
    // bound it, and the row's radius lies between the larger of the lows and the larger of the highs.
    std::vector<RowLevels> used(h);
    for (int y = 0; y < h; ++y) {
        double low = 0, high = 0;
        for (const Gradient* g : {&p.top, &p.bottom}) {
            const double a = gradientRadius(p, *g, frameAt(0, y)), b = gradientRadius(p, *g, frameAt(w - 1, y));
            low = std::max(low, std::min(a, b));
            high = std::max(high, std::max(a, b));
        }
        // Slack for the rounding of the points in between.
        const float lowR = float(low / pixelScale * (1 - 1e-9)), highR = float(high / pixelScale * (1 + 1e-9));
        if (highR >= 0.5f) {
            used[y].first = levelAt(std::max(lowR, 0.5f));
            used[y].last = levelAt(highR);
        }
    }

    // Bands of rows, one after the other, each with the threads: the pyramid of a band is held
    // only while it is blurred. The picture is blurred in place, so a band's result waits until
    // no later band reads its rows.
    const int align = 1 << maxLevel;
    const int bandHeight =
        std::max(align, (int(std::clamp<std::size_t>(p.bandBytes / (std::size_t(w) * 16), 1, std::size_t(h))) + align - 1) / align * align);
    std::vector<BandRows> bands;
    for (int band0 = 0; band0 < h; band0 += bandHeight)
        bands.push_back(bandRows(band0, std::min(h, band0 + bandHeight), heights, kernelRadius, used));
    // The first picture row that this band or any later one reads.
    std::vector<int> readFrom(bands.size() + 1, h);
    for (std::size_t i = bands.size(); i-- > 0;)
        readFrom[i] = std::min(readFrom[i + 1], bands[i].sourceTop);

    const std::size_t bpp = bytesPerPixel(image.format);
    struct Pending
    {
        int y0, y1;
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size;
    };
    std::vector<Pending> pending;
    std::vector<Pending> spare;
    auto flushAbove = [&](int row) {
        auto it = pending.begin();
        for (; it != pending.end() && it->y1 <= row; ++it) {
            for (int y = it->y0; y < it->y1; ++y)
                std::memcpy(image.data + std::size_t(y) * image.rowBytes, &it->bytes[std::size_t(y - it->y0) * w * bpp],
                            std::size_t(w) * bpp);
            spare.push_back(std::move(*it));
        }
        pending.erase(pending.begin(), it);
    };

    std::vector<Plane> levels(maxLevel + 1);
    for (std::size_t bi = 0; bi < bands.size(); ++bi) {
        const BandRows& rows = bands[bi];
        flushAbove(readFrom[bi]);
        if (!rows.blurs)
            continue;
        for (int l = 0; l <= maxLevel; ++l) {
            Plane& pl = levels[l];
            pl.w = widths[l];
            pl.h = heights[l];
            pl.y0 = rows.a[l];
            pl.rows = rows.b[l] - rows.a[l];
            pl.px.Reserve(std::size_t(pl.rows) * pl.w * 4 * sizeof(float));
        }
        Render::ParallelFor(levels[0].rows, threads, [&](int i) {
            const int y = levels[0].y0 + i;
            readRow(image, y, levels[0].Row(y));
        });
        if (maxLevel >= 1) {
            // Straight from the picture: the same sums as from level 0, without holding it whole.
            Plane& l1 = levels[1];
            Render::ParallelFor(l1.rows, threads, [&](int i) {
                thread_local std::vector<float> two;
                two.resize(std::size_t(w) * 8);
                const int y = l1.y0 + i;
                readRow(image, std::min(2 * y, h - 1), two.data());
                readRow(image, std::min(2 * y + 1, h - 1), two.data() + std::size_t(w) * 4);
                const float* r0 = two.data();
                const float* r1 = r0 + std::size_t(w) * 4;
                float* out = l1.Row(y);
                for (int x = 0; x < l1.w; ++x) {
                    const std::size_t xa = std::size_t(2 * x) * 4, xb = std::size_t(std::min(2 * x + 1, w - 1)) * 4;
                    for (int c = 0; c < 4; ++c)
                        out[std::size_t(x) * 4 + c] = 0.25f * (r0[xa + c] + r0[xb + c] + r1[xa + c] + r1[xb + c]);
                }
            });
        }
        for (int l = 2; l <= maxLevel; ++l) {
            const Plane& s = levels[l - 1];
            Plane& d = levels[l];
            Render::ParallelFor(d.rows, threads, [&](int i) {
                const int y = d.y0 + i;
                float* out = d.Row(y);
                const float* r0 = s.Row(std::min(2 * y, s.h - 1));
                const float* r1 = s.Row(std::min(2 * y + 1, s.h - 1));
                for (int x = 0; x < d.w; ++x) {
                    const std::size_t xa = std::size_t(2 * x) * 4, xb = std::size_t(std::min(2 * x + 1, s.w - 1)) * 4;
                    for (int c = 0; c < 4; ++c)
                        out[std::size_t(x) * 4 + c] = 0.25f * (r0[xa + c] + r0[xb + c] + r1[xa + c] + r1[xb + c]);
                }
            });
        }

        Pending result{rows.y0, rows.y1, nullptr, std::size_t(rows.y1 - rows.y0) * w * bpp};
        for (Pending& s : spare)
            if (s.size >= result.size) {
                result.bytes = std::move(s.bytes);
                result.size = s.size;
                std::swap(s, spare.back());
                spare.pop_back();
                break;
            }
        if (!result.bytes)
            result.bytes.reset(new std::uint8_t[result.size]);
        for (int y = rows.y0; y < rows.y1; ++y)
            std::memcpy(&result.bytes[std::size_t(y - rows.y0) * w * bpp], image.data + std::size_t(y) * image.rowBytes,
                        std::size_t(w) * bpp);
        const Render::OutputView resultView{result.bytes.get(), w, rows.y1 - rows.y0, std::size_t(w) * bpp, image.format};
        // Blocks of rows, a column at a time: neighbours across and down that fall on the same
        // level pixel, phase and kernel blur alike, so one blur serves them all.
        const int blocks = (rows.y1 - rows.y0 + kBlockRows - 1) / kBlockRows;
        const bool done = Render::ParallelFor(blocks, threads, [&](int block) {
            const int first = rows.y0 + block * kBlockRows, n = std::min(kBlockRows, rows.y1 - first);
            bool any = false;
            for (int j = 0; j < n; ++j)
                any = any || used[first + j].first <= used[first + j].last;
            if (!any)
                return;
            // The radii of the block's rows first, in a plain loop.
            thread_local std::vector<float> radii;
            radii.resize(std::size_t(w) * kBlockRows);
            for (int j = 0; j < n; ++j) {
                float* rr = &radii[std::size_t(j) * w];
                if (used[first + j].first > used[first + j].last)
                    std::fill(rr, rr + (constantAlongRows ? 1 : w), 0.0f);
                else if (constantAlongRows)
                    rr[0] = radiusAt(0, first + j);
                else
                    for (int x = 0; x < w; ++x)
                        rr[x] = radiusAt(x, first + j);
            }
            // Rows whose radius does not change along them (gradients across the picture, the usual
            // case) take one level and kernel: a blur per run of pixels on the same level pixel and
            // phase, and a row on the same level row and phase as the one above is a copy of it.
            bool uniform = true;
            for (int j = 0; j < n && uniform && !constantAlongRows; ++j) {
                const float* rr = &radii[std::size_t(j) * w];
                for (int x = 1; x < w && uniform; ++x)
                    uniform = rr[x] == rr[0];
            }
            if (uniform) {
                Tap above;
                for (int j = 0; j < n; ++j) {
                    const int y = first + j;
                    const float r = radii[std::size_t(j) * w];
                    if (r < 0.5f) {
                        above.level = -1;
                        continue;
                    }
                    Tap t;
                    t.level = levelAt(r);
                    t.bin = std::clamp(binOf(r * levelScale[t.level]), firstBin, lastBin);
                    const int qy = centre[t.level][w + y];
                    t.by = qy >> 2;
                    t.fy = qy & 3;
                    std::uint8_t* row = result.bytes.get() + std::size_t(y - rows.y0) * w * bpp;
                    if (above.level == t.level && above.bin == t.bin && above.by == t.by && above.fy == t.fy) {
                        std::memcpy(row, row - std::size_t(w) * bpp, std::size_t(w) * bpp);
                        continue;
                    }
                    above = t;
                    const int* qx = centre[t.level].data();
                    const Kernel& k = kernels[std::size_t(t.bin - firstBin)];
                    for (int x0 = 0; x0 < w;) {
                        int x1 = x0 + 1;
                        while (x1 < w && qx[x1] == qx[x0])
                            ++x1;
                        float acc[4];
                        blurPixel(levels[t.level], k, qx[x0] & 3, t.fy, qx[x0] >> 2, t.by, acc);
                        for (int x = x0; x < x1; ++x)
                            writePixel(resultView, x, y - rows.y0, acc);
                        x0 = x1;
                    }
                }
                return;
            }
            Tap left[kBlockRows], tap[kBlockRows];
            float leftAcc[kBlockRows][4];
            for (int x = 0; x < w; ++x)
                for (int j = 0; j < n; ++j) {
                    const int y = first + j;
                    Tap& t = tap[j];
                    t.level = -1;
                    const float r = radii[std::size_t(j) * w + x];
                    if (r < 0.5f) {
                        left[j].level = -1;
                        continue;
                    }
                    const int l = levelAt(r);
                    t.level = l;
                    t.bin = std::clamp(binOf(r * levelScale[l]), firstBin, lastBin);
                    const int qx = centre[l][x], qy = centre[l][w + y];
                    t.bx = qx >> 2;
                    t.fx = qx & 3;
                    t.by = qy >> 2;
                    t.fy = qy & 3;
                    float* acc = leftAcc[j];
                    if (t == left[j]) {
                        // as the pixel to the left
                    } else if (j > 0 && t == tap[j - 1]) {
                        std::memcpy(acc, leftAcc[j - 1], sizeof leftAcc[j]);
                    } else {
                        blurPixel(levels[l], kernels[std::size_t(t.bin - firstBin)], t.fx, t.fy, t.bx, t.by, acc);
                    }
                    left[j] = t;
                    writePixel(resultView, x, y - rows.y0, acc);
                }
        }, isCancelled);
        if (!done)
            return false;
        pending.push_back(std::move(result));
    }
    flushAbove(h);
    return true;
}

} // namespace Blur
} // namespace Orvane
