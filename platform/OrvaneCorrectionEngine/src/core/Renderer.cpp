#include "OrvaneCorrectionEngine/Renderer.h"

#include "OrvaneCorrectionEngine/Geometry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <type_traits>

namespace Orvane {
namespace Render {

namespace {
constexpr int kGridStep = 8;               // output pixels between exact coordinates
constexpr auto kPollInterval = std::chrono::milliseconds(20);

template <typename T>
void halve(const ImageView& src, std::uint8_t* dst, std::size_t dstRowBytes, int dw, int dh, int threads)
{
    ParallelFor(dh, threads, [&](int y) {
        const int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
        const T* r0 = reinterpret_cast<const T*>(src.data + std::size_t(y0) * src.rowBytes);
        const T* r1 = reinterpret_cast<const T*>(src.data + std::size_t(y1) * src.rowBytes);
        T* o = reinterpret_cast<T*>(dst + std::size_t(y) * dstRowBytes);
        for (int x = 0; x < dw; ++x) {
            const int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
            for (int c = 0; c < 3; ++c) {
                const unsigned s = unsigned(r0[3 * x0 + c]) + r0[3 * x1 + c] + r1[3 * x0 + c] + r1[3 * x1 + c];
                o[3 * x + c] = T((s + 2) / 4);
            }
        }
    });
}

struct Context
{
    const ImageView* levels;
    int maxLevel;
    int inW, inH;
    Interpolation interpolation;
    const OutputView* out;
};

// Catmull-Rom weights of the four taps around a fraction t.
inline void cubicWeights(float t, float w[4])
{
    const float t2 = t * t;
    w[0] = ((-0.5f * t + 1.0f) * t - 0.5f) * t;
    w[1] = (1.5f * t - 2.5f) * t2 + 1.0f;
    w[2] = ((-1.5f * t + 2.0f) * t + 0.5f) * t;
    w[3] = (0.5f * t - 0.5f) * t2;
}

template <typename T>
inline void sampleBilinear(const ImageView& v, float u, float w, float rgb[3])
{
    const float fu = std::floor(u), fw = std::floor(w);
    const float ax = u - fu, ay = w - fw;
    const int x0 = std::clamp(int(fu), 0, v.width - 1), x1 = std::clamp(int(fu) + 1, 0, v.width - 1);
    const int y0 = std::clamp(int(fw), 0, v.height - 1), y1 = std::clamp(int(fw) + 1, 0, v.height - 1);
    const T* r0 = reinterpret_cast<const T*>(v.data + std::size_t(y0) * v.rowBytes);
    const T* r1 = reinterpret_cast<const T*>(v.data + std::size_t(y1) * v.rowBytes);
    for (int c = 0; c < 3; ++c) {
        const float top = r0[3 * x0 + c] + ax * (float(r0[3 * x1 + c]) - r0[3 * x0 + c]);
        const float bot = r1[3 * x0 + c] + ax * (float(r1[3 * x1 + c]) - r1[3 * x0 + c]);
        rgb[c] = top + ay * (bot - top);
    }
}

template <typename T>
inline void sampleBicubic(const ImageView& v, float u, float w, float rgb[3])
{
    const float fu = std::floor(u), fw = std::floor(w);
    const float ax = u - fu, ay = w - fw;
    const int bx = int(fu) - 1, by = int(fw) - 1;
    float wx[4], wy[4];
    cubicWeights(ax, wx);
    cubicWeights(ay, wy);
    float acc0 = 0, acc1 = 0, acc2 = 0;
    if (bx >= 0 && by >= 0 && bx + 3 < v.width && by + 3 < v.height) {
        // Inside: no clamping, straight pointer walks.
        const std::uint8_t* base = v.data + std::size_t(by) * v.rowBytes;
        for (int j = 0; j < 4; ++j) {
            const T* p = reinterpret_cast<const T*>(base + std::size_t(j) * v.rowBytes) + 3 * bx;
            const float h0 = wx[0] * p[0] + wx[1] * p[3] + wx[2] * p[6] + wx[3] * p[9];
            const float h1 = wx[0] * p[1] + wx[1] * p[4] + wx[2] * p[7] + wx[3] * p[10];
            const float h2 = wx[0] * p[2] + wx[1] * p[5] + wx[2] * p[8] + wx[3] * p[11];
            acc0 += wy[j] * h0;
            acc1 += wy[j] * h1;
            acc2 += wy[j] * h2;
        }
    } else {
        int xs[4];
        for (int k = 0; k < 4; ++k)
            xs[k] = 3 * std::clamp(bx + k, 0, v.width - 1);
        for (int j = 0; j < 4; ++j) {
            const T* row = reinterpret_cast<const T*>(v.data + std::size_t(std::clamp(by + j, 0, v.height - 1)) * v.rowBytes);
            float h[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k)
                for (int c = 0; c < 3; ++c)
                    h[c] += wx[k] * row[xs[k] + c];
            acc0 += wy[j] * h[0];
            acc1 += wy[j] * h[1];
            acc2 += wy[j] * h[2];
        }
    }
    rgb[0] = acc0;
    rgb[1] = acc1;
    rgb[2] = acc2;
}

template <typename T>
inline void sampleLevel(const Context& ctx, int level, double sx, double sy, bool cubic, float rgb[3])
{
    const ImageView& v = ctx.levels[level];
    const float scale = 1.0f / float(1 << level);
    const float u = float(sx) * scale - 0.5f, w = float(sy) * scale - 0.5f;
    if (cubic && level == 0)
        sampleBicubic<T>(v, u, w, rgb);
    else
        sampleBilinear<T>(v, u, w, rgb);
}

// minification: input pixels per output pixel at this point. Between two
// pyramid levels the samples of both are blended, so the level changes
// smoothly across the picture and tiles agree with the whole image.
template <typename T, OutputFormat F>
inline void shade(const Context& ctx, double sx, double sy, float minification, std::uint8_t* dst)
{
    constexpr float maxIn = sizeof(T) == 1 ? 255.0f : 65535.0f;
    // Coverage ramps over one output pixel at the content edges.
    const double inside = std::min(std::min(sx, ctx.inW - sx), std::min(sy, ctx.inH - sy));
    float alpha = float(inside) / std::max(minification, 1e-3f) + 0.5f;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    float rgb[3] = {0, 0, 0};
    if (alpha > 0.0f) {
        // Up to a reduction of 1.25 the full level alone is sharp and hardly
        // aliases; from there the blend towards the next level ramps in to be
        // complete at 2, so sharpness changes continuously.
        constexpr float kSharpLimit = 1.25f;
        const float lv = minification >= 2.0f ? std::log2(minification)
                         : minification > kSharpLimit
                             ? (std::log2(minification) - std::log2(kSharpLimit)) / (1.0f - std::log2(kSharpLimit))
                             : 0.0f;
        int l0 = std::min(int(lv), ctx.maxLevel);
        const float f = l0 >= ctx.maxLevel ? 0.0f : lv - float(l0);
        const bool cubic = ctx.interpolation == Interpolation::Bicubic;
        sampleLevel<T>(ctx, l0, sx, sy, cubic, rgb);
        if (f > 1e-3f) {
            float up[3];
            sampleLevel<T>(ctx, l0 + 1, sx, sy, cubic, up);
            for (int c = 0; c < 3; ++c)
                rgb[c] += f * (up[c] - rgb[c]);
        }
    }
    switch (F) {
    case OutputFormat::RGB8: {
        const float k = alpha * 255.0f / maxIn;
        for (int c = 0; c < 3; ++c)
            dst[c] = std::uint8_t(std::clamp(rgb[c] * k + 0.5f, 0.0f, 255.0f));
        break;
    }
    case OutputFormat::RGB16: {
        const float k = alpha * 65535.0f / maxIn;
        std::uint16_t* d = reinterpret_cast<std::uint16_t*>(dst);
        for (int c = 0; c < 3; ++c)
            d[c] = std::uint16_t(std::clamp(rgb[c] * k + 0.5f, 0.0f, 65535.0f));
        break;
    }
    case OutputFormat::ARGB32Premultiplied: {
        const float k = alpha * 255.0f / maxIn;
        std::uint32_t px = std::uint32_t(alpha * 255.0f + 0.5f) << 24;
        for (int c = 0; c < 3; ++c)
            px |= std::uint32_t(std::clamp(rgb[c] * k + 0.5f, 0.0f, 255.0f)) << (16 - 8 * c);
        std::memcpy(dst, &px, 4);
        break;
    }
    }
}

int bytesPerPixel(OutputFormat f)
{
    switch (f) {
    case OutputFormat::RGB8: return 3;
    case OutputFormat::RGB16: return 6;
    default: return 4;
    }
}

int levelsFor(float minification, int maxLevel)
{
    if (!(minification > 1.25f))
        return 0;
    return std::min(maxLevel, int(std::ceil(std::log2(minification) - 1e-3)));
}
} // namespace

int DefaultThreadCount()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(std::min(n, 64u)) : 4;
}

bool ParallelFor(int count, int threads, const std::function<void(int)>& fn, const std::function<bool()>& isCancelled,
                 const std::function<void(double)>& progress)
{
    if (count <= 0)
        return !(isCancelled && isCancelled());
    if (threads <= 0)
        threads = DefaultThreadCount();
    threads = std::min(threads, count);
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::atomic<bool> cancelled{false};
    // The calling thread works too, and is the only one that polls the caller.
    auto lastPoll = std::chrono::steady_clock::now();
    auto poll = [&](bool report) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPoll < kPollInterval)
            return;
        lastPoll = now;
        if (isCancelled && isCancelled())
            cancelled = true;
        if (report && progress)
            progress(double(done.load()) / count);
    };
    auto work = [&](bool caller) {
        for (;;) {
            if (cancelled.load(std::memory_order_relaxed))
                return;
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            fn(i);
            done.fetch_add(1, std::memory_order_relaxed);
            if (caller)
                poll(true);
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, false);
    work(true);
    // Keep polling while the other threads finish their last items.
    while (!pool.empty() && !cancelled && done.load() < count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        poll(false);
    }
    for (std::thread& t : pool)
        t.join();
    if (!cancelled && isCancelled && isCancelled())
        cancelled = true;
    if (!cancelled && progress)
        progress(1.0);
    return !cancelled;
}

// ---------------------------------------------------------------- pyramid

Pyramid::Pyramid(const ImageView& level0)
    : m_level0(level0)
{
    int w = level0.width, h = level0.height;
    while (w > 1 || h > 1) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        ++m_maxLevel;
    }
    m_storage.resize(m_maxLevel + 1);
    m_views.resize(m_maxLevel + 1);
    m_views[0] = level0;
}

Pyramid::~Pyramid() = default;

ImageView Pyramid::Level(int n) const
{
    n = std::clamp(n, 0, m_maxLevel);
    if (n == 0)
        return m_level0;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int k = 1; k <= n; ++k) {
        if (m_views[k].data)
            continue;
        const ImageView& src = m_views[k - 1];
        const int w = (src.width + 1) / 2, h = (src.height + 1) / 2;
        const std::size_t rowBytes = std::size_t(w) * 3 * src.bytesPerSample;
        auto buf = std::make_unique<std::vector<std::uint8_t>>(rowBytes * h);
        if (src.bytesPerSample == 2)
            halve<std::uint16_t>(src, buf->data(), rowBytes, w, h, 0);
        else
            halve<std::uint8_t>(src, buf->data(), rowBytes, w, h, 0);
        m_views[k] = {buf->data(), w, h, rowBytes, src.bytesPerSample};
        m_storage[k] = std::move(buf);
    }
    return m_views[n];
}

std::size_t Pyramid::MemoryBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const auto& s : m_storage)
        if (s)
            n += s->size();
    return n;
}

void Pyramid::Trim()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int k = 1; k <= m_maxLevel; ++k) {
        m_storage[k].reset();
        m_views[k] = ImageView();
    }
}

// ---------------------------------------------------------------- render

bool RenderImage(const Pyramid& source, const RenderRequest& rq, const OutputView& out)
{
    const ImageView base = source.Level(0);
    if (!rq.chain || !out.data || out.width <= 0 || out.height <= 0 || !base.data
        || out.rowBytes < std::size_t(out.width) * bytesPerPixel(out.format)
        || (base.bytesPerSample != 1 && base.bytesPerSample != 2))
        return false;

    const int G = kGridStep;
    // Nodes sit on a lattice of the whole level, not of this region, so a tile
    // interpolates exactly the coordinates the whole image does.
    auto latticeOffset = [G](double origin, double step) {
        const double k = origin / step;
        const double r = std::round(k);
        if (std::fabs(k - r) > 1e-6 || std::fabs(r) > 1e15)
            return 0;
        return int(((long long)(r) % G + G) % G);
    };
    const int offX = latticeOffset(rq.originX, rq.stepX), offY = latticeOffset(rq.originY, rq.stepY);
    const int ncx = (out.width - 1 + offX) / G + 1, ncy = (out.height - 1 + offY) / G + 1;
    // One node more than the cells need, for the forward differences.
    const int ngx = ncx + 2, ngy = ncy + 2;
    std::vector<double> nodes(std::size_t(ngx) * ngy * 2);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto nodeAt = [&](int gx, int gy) { return &nodes[(std::size_t(gy) * ngx + gx) * 2]; };
    auto sourceOf = [&](double i, double j, double& sx, double& sy) {
        Geometry::Point p{rq.originX + (i + 0.5) * rq.stepX, rq.originY + (j + 0.5) * rq.stepY}, q;
        if (!rq.chain->Backward(p, q) || !std::isfinite(q.x) || !std::isfinite(q.y))
            return false;
        sx = q.x;
        sy = q.y;
        return true;
    };

    auto gridRow = [&](int gy) {
        for (int gx = 0; gx < ngx; ++gx) {
            double* n = nodeAt(gx, gy);
            if (!sourceOf(gx * G - offX, gy * G - offY, n[0], n[1]))
                n[0] = n[1] = nan;
        }
    };
    if (!ParallelFor(ngy, rq.threads, gridRow, rq.isCancelled))
        return false;

    // Local reduction at every node, and the pyramid levels it needs.
    std::vector<float> nodeMin(std::size_t(ngx) * ngy);
    const float globalMin = float(std::max(std::fabs(rq.stepX), std::fabs(rq.stepY)));
    float maxMin = 0.0f;
    for (int gy = 0; gy < ngy; ++gy)
        for (int gx = 0; gx < ngx; ++gx) {
            const double* a = nodeAt(gx, gy);
            const double* b = nodeAt(gx + 1 < ngx ? gx + 1 : gx, gy);
            const double* c = nodeAt(gx, gy + 1 < ngy ? gy + 1 : gy);
            if (b == a || c == a) {
                nodeMin[std::size_t(gy) * ngx + gx] = globalMin;
                continue;
            }
            float m = globalMin;
            if (std::isfinite(a[0]) && std::isfinite(b[0]) && std::isfinite(c[0]))
                m = float(std::max(std::hypot(b[0] - a[0], b[1] - a[1]), std::hypot(c[0] - a[0], c[1] - a[1])) / G);
            nodeMin[std::size_t(gy) * ngx + gx] = m;
            maxMin = std::max(maxMin, m);
        }
    const int maxLevel = levelsFor(maxMin, source.MaxLevel());
    std::vector<ImageView> levels(maxLevel + 1);
    for (int k = 0; k <= maxLevel; ++k)
        levels[k] = source.Level(k);
    const Context ctx{levels.data(), maxLevel, base.width, base.height, rq.interpolation, &out};
    const int bpp = bytesPerPixel(out.format);
    // One instance of the pixel loop per input type and output format, so the
    // shading inlines.
    auto cellRowOf = [&](int cy, auto typeTag, auto formatTag) {
        using T = decltype(typeTag);
        constexpr OutputFormat F = decltype(formatTag)::value;
        const int cellTop = cy * G - offY;
        const int j0 = std::max(0, cellTop), j1 = std::min(out.height, cellTop + G);
        for (int cx = 0; cx < ncx; ++cx) {
            const int cellLeft = cx * G - offX;
            const int i0 = std::max(0, cellLeft), i1 = std::min(out.width, cellLeft + G);
            const double* n00 = nodeAt(cx, cy);
            const double* n10 = nodeAt(cx + 1, cy);
            const double* n01 = nodeAt(cx, cy + 1);
            const double* n11 = nodeAt(cx + 1, cy + 1);
            const float m00 = nodeMin[std::size_t(cy) * ngx + cx], m10 = nodeMin[std::size_t(cy) * ngx + cx + 1];
            const float m01 = nodeMin[std::size_t(cy + 1) * ngx + cx], m11 = nodeMin[std::size_t(cy + 1) * ngx + cx + 1];
            const bool exact = !(std::isfinite(n00[0]) && std::isfinite(n10[0]) && std::isfinite(n01[0]) && std::isfinite(n11[0]));
            for (int j = j0; j < j1; ++j) {
                std::uint8_t* row = out.data + std::size_t(j) * out.rowBytes;
                const double fy = double(j - cellTop) / G;
                const double lx = n00[0] + fy * (n01[0] - n00[0]), ly = n00[1] + fy * (n01[1] - n00[1]);
                const double rx = n10[0] + fy * (n11[0] - n10[0]), ry = n10[1] + fy * (n11[1] - n10[1]);
                const double dx = (rx - lx) / G, dy = (ry - ly) / G;
                const float fyf = float(fy);
                const float ml = m00 + fyf * (m01 - m00), mr = m10 + fyf * (m11 - m10);
                const float dm = (mr - ml) / G;
                for (int i = i0; i < i1; ++i) {
                    double sx, sy;
                    if (!exact) {
                        sx = lx + (i - cellLeft) * dx;
                        sy = ly + (i - cellLeft) * dy;
                    } else if (!sourceOf(i, j, sx, sy)) {
                        sx = sy = -1e9;  // undefined: outside, transparent
                    }
                    shade<T, F>(ctx, sx, sy, ml + (i - cellLeft) * dm, row + std::size_t(i) * bpp);
                }
            }
        }
    };
    using RGB8 = std::integral_constant<OutputFormat, OutputFormat::RGB8>;
    using RGB16 = std::integral_constant<OutputFormat, OutputFormat::RGB16>;
    using ARGB = std::integral_constant<OutputFormat, OutputFormat::ARGB32Premultiplied>;
    auto cellRow = [&](int cy) {
        const bool wide = base.bytesPerSample == 2;
        switch (out.format) {
        case OutputFormat::RGB8:
            return wide ? cellRowOf(cy, std::uint16_t(), RGB8()) : cellRowOf(cy, std::uint8_t(), RGB8());
        case OutputFormat::RGB16:
            return wide ? cellRowOf(cy, std::uint16_t(), RGB16()) : cellRowOf(cy, std::uint8_t(), RGB16());
        case OutputFormat::ARGB32Premultiplied:
            return wide ? cellRowOf(cy, std::uint16_t(), ARGB()) : cellRowOf(cy, std::uint8_t(), ARGB());
        }
    };
    return ParallelFor(ncy, rq.threads, cellRow, rq.isCancelled, rq.progress);
}

} // namespace Render
} // namespace Orvane
