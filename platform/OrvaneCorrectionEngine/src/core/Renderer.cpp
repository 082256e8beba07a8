#include "OrvaneCorrectionEngine/Renderer.h"

#include "OrvaneCorrectionEngine/Geometry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <type_traits>

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#define LNVO3_FAST_SAMPLING 1
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define LNVO3_AVX2_SAMPLING 1
#endif
#endif

namespace Orvane {
namespace Render {

namespace {

std::atomic<void (*)()> g_threadStartHook{nullptr};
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
    bool offsets32 = false;  // every level's byte offsets fit in 32 bits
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

#if LNVO3_FAST_SAMPLING
// The R, G, B bytes at p as floats in the first three lanes.
inline __m128 channelsOf(const std::uint8_t* p)
{
    const __m128i b = _mm_cvtsi32_si128(int(unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16));
    const __m128i z = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, z), z));
}
#endif

template <typename T>
inline void sampleBilinear(const ImageView& v, float u, float w, float rgb[3])
{
    const float fu = std::floor(u), fw = std::floor(w);
    const float ax = u - fu, ay = w - fw;
    const int x0 = std::clamp(int(fu), 0, v.width - 1), x1 = std::clamp(int(fu) + 1, 0, v.width - 1);
    const int y0 = std::clamp(int(fw), 0, v.height - 1), y1 = std::clamp(int(fw) + 1, 0, v.height - 1);
    const T* r0 = reinterpret_cast<const T*>(v.data + std::size_t(y0) * v.rowBytes);
    const T* r1 = reinterpret_cast<const T*>(v.data + std::size_t(y1) * v.rowBytes);
#if LNVO3_FAST_SAMPLING
    if constexpr (std::is_same<T, std::uint8_t>::value) {
        // The loop below with the three channels in the lanes of one register: the same
        // operations in the same order, so the same values.
        const __m128 p00 = channelsOf(r0 + 3 * x0), p01 = channelsOf(r0 + 3 * x1);
        const __m128 p10 = channelsOf(r1 + 3 * x0), p11 = channelsOf(r1 + 3 * x1);
        const __m128 wx = _mm_set1_ps(ax);
        const __m128 top = _mm_add_ps(p00, _mm_mul_ps(wx, _mm_sub_ps(p01, p00)));
        const __m128 bot = _mm_add_ps(p10, _mm_mul_ps(wx, _mm_sub_ps(p11, p10)));
        alignas(16) float out[4];
        _mm_store_ps(out, _mm_add_ps(top, _mm_mul_ps(_mm_set1_ps(ay), _mm_sub_ps(bot, top))));
        rgb[0] = out[0];
        rgb[1] = out[1];
        rgb[2] = out[2];
        return;
    }
#endif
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

template <typename T, OutputFormat F>
inline void writePixel(const float rgb[3], float alpha, std::uint8_t* dst);

// Pyramid level (with fraction) for a local reduction. Up to a reduction of
// 1.25 the full level alone is sharp and hardly aliases; from there the blend
// towards the next level ramps in to be complete at 2, so sharpness changes
// continuously.
constexpr float kSharpLimit = 1.25f;
inline float levelFor(float minification)
{
    return minification >= 2.0f ? std::log2(minification)
           : minification > kSharpLimit
               ? (std::log2(minification) - std::log2(kSharpLimit)) / (1.0f - std::log2(kSharpLimit))
               : 0.0f;
}

// minification: input pixels per output pixel at this point. Between two
// pyramid levels the samples of both are blended, so the level changes
// smoothly across the picture and tiles agree with the whole image.
// levels: the pyramid level and blend of this pixel when the caller has them (as pixelLevels() gives them).
template <typename T, OutputFormat F>
inline void shade(const Context& ctx, double sx, double sy, float minification, std::uint8_t* dst, const int* level = nullptr,
                  float blend = 0.0f)
{
    // Coverage ramps over one output pixel at the content edges.
    const double inside = std::min(std::min(sx, ctx.inW - sx), std::min(sy, ctx.inH - sy));
    float alpha = float(inside) / std::max(minification, 1e-3f) + 0.5f;
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    float rgb[3] = {0, 0, 0};
    if (alpha > 0.0f) {
        int l0;
        float f;
        if (level) {
            l0 = *level;
            f = blend;
        } else {
            const float lv = levelFor(minification);
            l0 = std::min(int(lv), ctx.maxLevel);
            f = l0 >= ctx.maxLevel ? 0.0f : lv - float(l0);
        }
        const bool cubic = ctx.interpolation == Interpolation::Bicubic;
        sampleLevel<T>(ctx, l0, sx, sy, cubic, rgb);
        if (f > 1e-3f) {
            float up[3];
            sampleLevel<T>(ctx, l0 + 1, sx, sy, cubic, up);
            for (int c = 0; c < 3; ++c)
                rgb[c] += f * (up[c] - rgb[c]);
        }
    }
    writePixel<T, F>(rgb, alpha, dst);
}

template <typename T, OutputFormat F>
inline void writePixel(const float rgb[3], float alpha, std::uint8_t* dst)
{
    constexpr float maxIn = sizeof(T) == 1 ? 255.0f : 65535.0f;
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

#if LNVO3_FAST_SAMPLING
// Fast sampling of 8-bit levels away from their edges (the bulk of a render):
// positions quantised to 1/256 px, horizontal taps in 16-bit fixed point with
// SSE2 multiply-adds, the vertical pass in float. Against exact weights this
// moves a sample by at most 1/512 px, a fraction of a grey level.
constexpr int kFracBits = 8;
constexpr int kFrac = 1 << kFracBits;
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
// Pixels of a level kept clear of its edges in a fast cell, so the taps and
// the 16-byte row loads stay inside (bicubic needs 5, bilinear 3, plus one for
// the rounding of the position).
constexpr double kFastMargin = 6.0;

// Horizontal weights laid out for _mm_madd_epi16 on (p0 p1) and (p2 p3) pairs
// of R, G, B: w0 w1 w0 w1 w0 w1 0 0 and w2 w3 w2 w3 w2 w3 0 0.
struct alignas(16) TapWeights
{
    std::int16_t pair01[8];
    std::int16_t pair23[8];
};

struct WeightTables
{
    TapWeights cubicH[kFrac];
    float cubicV[kFrac][4];  // include the 1 / kWeightOne of the horizontal pass
    TapWeights linearH[kFrac];
    float linearV[kFrac][2];
};

WeightTables makeWeightTables()
{
    WeightTables t{};
    constexpr float norm = 1.0f / (float(kWeightOne) * float(kWeightOne));
    for (int f = 0; f < kFrac; ++f) {
        float w[4];
        cubicWeights(float(f) / kFrac, w);
        int q[4], sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += q[k] = int(std::lround(w[k] * kWeightOne));
        // The weights sum to one exactly, so flat areas stay exact.
        q[w[1] >= w[2] ? 1 : 2] += kWeightOne - sum;
        for (int c = 0; c < 3; ++c) {
            t.cubicH[f].pair01[2 * c] = std::int16_t(q[0]);
            t.cubicH[f].pair01[2 * c + 1] = std::int16_t(q[1]);
            t.cubicH[f].pair23[2 * c] = std::int16_t(q[2]);
            t.cubicH[f].pair23[2 * c + 1] = std::int16_t(q[3]);
            t.linearH[f].pair01[2 * c] = std::int16_t(kWeightOne - (f << (kWeightBits - kFracBits)));
            t.linearH[f].pair01[2 * c + 1] = std::int16_t(f << (kWeightBits - kFracBits));
        }
        for (int k = 0; k < 4; ++k)
            t.cubicV[f][k] = float(q[k]) * norm;
        t.linearV[f][0] = float(kWeightOne - (f << (kWeightBits - kFracBits))) * norm;
        t.linearV[f][1] = float(f << (kWeightBits - kFracBits)) * norm;
    }
    return t;
}

const WeightTables& weightTables()
{
    static const WeightTables tables = makeWeightTables();
    return tables;
}

// Weighted sums of the R, G, B of the pixels p[0..1] (pair01) and p[2..3]
// (pair23) of one row; lane 3 is zero.
inline __m128i horizontal4(const std::uint8_t* p, const TapWeights& w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i a = _mm_unpacklo_epi8(v, zero);                     // R0 G0 B0 R1 G1 B1 R2 G2
    const __m128i b = _mm_unpacklo_epi8(_mm_srli_si128(v, 6), zero);  // R2 G2 B2 R3 G3 B3 R4 G4
    const __m128i a01 = _mm_unpacklo_epi16(a, _mm_srli_si128(a, 6));  // R0 R1 G0 G1 B0 B1 ..
    const __m128i b23 = _mm_unpacklo_epi16(b, _mm_srli_si128(b, 6));  // R2 R3 G2 G3 B2 B3 ..
    return _mm_add_epi32(_mm_madd_epi16(a01, _mm_load_si128(reinterpret_cast<const __m128i*>(w.pair01))),
                         _mm_madd_epi16(b23, _mm_load_si128(reinterpret_cast<const __m128i*>(w.pair23))));
}

inline __m128i horizontal2(const std::uint8_t* p, const TapWeights& w)
{
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    return _mm_madd_epi16(_mm_unpacklo_epi16(a, _mm_srli_si128(a, 6)),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(w.pair01)));
}

// kFrac / 2^level, exactly and without a division (level in 0..30).
inline double levelScale(int level)
{
    const std::uint64_t bits = std::uint64_t(1023 + kFracBits - level) << 52;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Position in a level, in 1/kFrac px of the level's pixel grid (centres at
// integers). Positive in a fast cell.
inline int quantised(double s, double scale)
{
    return int(s * scale - (0.5 * kFrac - 0.5));
}

// Bicubic sample of level 0 at a quantised position.
inline __m128 fastBicubicAt(const ImageView& v, const WeightTables& t, int qx, int qy)
{
    const int fx = qx & (kFrac - 1), fy = qy & (kFrac - 1);
    const std::uint8_t* p = v.data + std::size_t((qy >> kFracBits) - 1) * v.rowBytes + 3 * ((qx >> kFracBits) - 1);
    const TapWeights& wx = t.cubicH[fx];
    const float* wy = t.cubicV[fy];
    __m128 acc = _mm_mul_ps(_mm_cvtepi32_ps(horizontal4(p, wx)), _mm_set1_ps(wy[0]));
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_cvtepi32_ps(horizontal4(p + v.rowBytes, wx)), _mm_set1_ps(wy[1])));
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_cvtepi32_ps(horizontal4(p + 2 * v.rowBytes, wx)), _mm_set1_ps(wy[2])));
    return _mm_add_ps(acc, _mm_mul_ps(_mm_cvtepi32_ps(horizontal4(p + 3 * v.rowBytes, wx)), _mm_set1_ps(wy[3])));
}

inline __m128 fastBicubic(const ImageView& v, const WeightTables& t, double sx, double sy)
{
    return fastBicubicAt(v, t, quantised(sx, kFrac), quantised(sy, kFrac));
}

// Bilinear sample of a level at a position quantised in that level's pixels.
inline __m128 fastBilinearAt(const ImageView& v, const WeightTables& t, int qx, int qy)
{
    const int fx = qx & (kFrac - 1), fy = qy & (kFrac - 1);
    const std::uint8_t* p = v.data + std::size_t(qy >> kFracBits) * v.rowBytes + 3 * (qx >> kFracBits);
    const TapWeights& wx = t.linearH[fx];
    const float* wy = t.linearV[fy];
    const __m128 top = _mm_mul_ps(_mm_cvtepi32_ps(horizontal2(p, wx)), _mm_set1_ps(wy[0]));
    return _mm_add_ps(top, _mm_mul_ps(_mm_cvtepi32_ps(horizontal2(p + v.rowBytes, wx)), _mm_set1_ps(wy[1])));
}

inline __m128 fastBilinear(const ImageView& v, const WeightTables& t, double sx, double sy, int level)
{
    const double scale = levelScale(level);
    return fastBilinearAt(v, t, quantised(sx, scale), quantised(sy, scale));
}

template <OutputFormat F>
inline void storeOpaque(__m128 rgb, std::uint8_t* dst)
{
    if (F == OutputFormat::RGB8) {
        // As writePixel with full coverage: round, clamp, truncate.
        const __m128 c = _mm_min_ps(_mm_max_ps(_mm_add_ps(rgb, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
        __m128i i = _mm_cvttps_epi32(c);
        i = _mm_packs_epi32(i, i);
        i = _mm_packus_epi16(i, i);
        const std::uint32_t px = std::uint32_t(_mm_cvtsi128_si32(i));
        dst[0] = std::uint8_t(px);
        dst[1] = std::uint8_t(px >> 8);
        dst[2] = std::uint8_t(px >> 16);
    } else {
        alignas(16) float v[4];
        _mm_store_ps(v, rgb);
        writePixel<std::uint8_t, F>(v, 1.0f, dst);
    }
}
#endif

#if LNVO3_FAST_SAMPLING
// One grid cell of an 8-bit source whose samples all lie well inside every
// level they read, so coverage is full and no tap needs clamping. The
// coordinates and reductions are interpolated as in the general loop.
struct FastCell
{
    const double *n00, *n10, *n01, *n11;
    float m00, m10, m01, m11;
    int cellLeft, cellTop, i0, i1, j0, j1;
    bool levelZeroOnly = false;  // no pixel of the cell reads a reduced level
    bool levelLinear = false;    // the corners' levels lv* interpolate
    float lv00 = 0, lv10 = 0, lv01 = 0, lv11 = 0;  // levelFor() of m00 .. m11, set by the caller
    int topLevel = 0;  // the highest level the margins keep kFastMargin of its pixels clear in

    // False when the cell does not qualify.
    bool Qualify(const Context& ctx)
    {
        // Bilinear interpolation stays within the corners' range.
        const float mMin = std::min(std::min(m00, m10), std::min(m01, m11));
        const float mMax = std::max(std::max(m00, m10), std::max(m01, m11));
        if (!(mMin >= 0.0f) || !(mMax < 1e6f))
            return false;
        // levelFor(mMax), taken from a corner that has that reduction.
        const float lvMax = mMax == m00 ? lv00 : mMax == m10 ? lv10 : mMax == m01 ? lv01 : lv11;
        topLevel = std::min(std::min(int(lvMax), ctx.maxLevel) + 1, ctx.maxLevel);
        // Level pixels for the taps and loads, level-0 pixels for full coverage.
        const double margin = std::max(kFastMargin * double(1 << topLevel), 0.5 * double(mMax) + 1.0);
        const double minX = std::min(std::min(n00[0], n10[0]), std::min(n01[0], n11[0]));
        const double maxX = std::max(std::max(n00[0], n10[0]), std::max(n01[0], n11[0]));
        const double minY = std::min(std::min(n00[1], n10[1]), std::min(n01[1], n11[1]));
        const double maxY = std::max(std::max(n00[1], n10[1]), std::max(n01[1], n11[1]));
        levelZeroOnly = !(mMax > kSharpLimit);
        // Within one regime of levelFor() the level is log2 of the reduction up
        // to an affine map, so over a cell it is interpolated from the corners
        // (off by ~1e-5 of a level), which saves a log2 per pixel.
        levelLinear = mMin >= 2.0f || (mMin > kSharpLimit && mMax < 2.0f);
        return minX >= margin && maxX <= ctx.inW - margin && minY >= margin && maxY <= ctx.inH - margin;
    }

    // Source position and reduction of pixel i of a row: x0 + k dx, y0 + k dy, m0 + k dm.
    struct Row
    {
        double x0, y0, dx, dy;
        float m0, dm;
        double X(int i) const { return x0 + i * dx; }
        double Y(int i) const { return y0 + i * dy; }
        float M(int i) const { return m0 + i * dm; }
    };
    Row RowAt(int j) const
    {
        const int G = kGridStep;
        const double fy = double(j - cellTop) / G;
        const double lx = n00[0] + fy * (n01[0] - n00[0]), ly = n00[1] + fy * (n01[1] - n00[1]);
        const double rx = n10[0] + fy * (n11[0] - n10[0]), ry = n10[1] + fy * (n11[1] - n10[1]);
        const float fyf = float(fy);
        const float ml = m00 + fyf * (m01 - m00), mr = m10 + fyf * (m11 - m10);
        // Indexed by the output column; the cell's left edge is its origin.
        const double dx = (rx - lx) / G, dy = (ry - ly) / G;
        const float dm = (mr - ml) / G;
        return {lx - cellLeft * dx, ly - cellLeft * dy, dx, dy, ml - cellLeft * dm, dm};
    }
};

// Level and blend of a pixel, as shade() chooses them.
inline void pixelLevels(const Context& ctx, float minification, int& l0, float& f)
{
    const float lv = levelFor(minification);
    l0 = std::min(int(lv), ctx.maxLevel);
    f = l0 >= ctx.maxLevel ? 0.0f : lv - float(l0);
}

inline __m128 fastPixelAt(const Context& ctx, const WeightTables& tables, double sx, double sy, int l0, float f)
{
    __m128 rgb = ctx.interpolation == Interpolation::Bicubic && l0 == 0 ? fastBicubic(ctx.levels[0], tables, sx, sy)
                                                                       : fastBilinear(ctx.levels[l0], tables, sx, sy, l0);
    if (f > 1e-3f) {
        const __m128 up = fastBilinear(ctx.levels[l0 + 1], tables, sx, sy, l0 + 1);
        rgb = _mm_add_ps(rgb, _mm_mul_ps(_mm_set1_ps(f), _mm_sub_ps(up, rgb)));
    }
    return rgb;
}

inline __m128 fastPixel(const Context& ctx, const WeightTables& tables, double sx, double sy, float minification)
{
    int l0;
    float f;
    pixelLevels(ctx, minification, l0, f);
    return fastPixelAt(ctx, tables, sx, sy, l0, f);
}

// One pixel of a cell that does not qualify as a whole (at the content's
// edge): the fast sampling when this pixel is well inside, else false, with
// `known` set when l0 and f hold the pixel's level and blend.
template <OutputFormat F>
inline bool fastPixelInside(const Context& ctx, const WeightTables& tables, double sx, double sy, float minification,
                            std::uint8_t* dst, int& l0, float& f, bool& known)
{
    known = false;
    if (!(minification >= 0.0f && minification < 1e6f))
        return false;
    // The margin below is never less than kFastMargin: most pixels of an edge cell fail here, before the log2.
    if (!(sx >= kFastMargin && sx <= ctx.inW - kFastMargin && sy >= kFastMargin && sy <= ctx.inH - kFastMargin))
        return false;
    pixelLevels(ctx, minification, l0, f);
    known = true;
    const double margin = std::max(kFastMargin * double(1 << std::min(l0 + 1, ctx.maxLevel)), 0.5 * double(minification) + 1.0);
    if (!(sx >= margin && sx <= ctx.inW - margin && sy >= margin && sy <= ctx.inH - margin))
        return false;
    storeOpaque<F>(fastPixelAt(ctx, tables, sx, sy, l0, f), dst);
    return true;
}

template <OutputFormat F>
constexpr int bytesPerPixelOf()
{
    return F == OutputFormat::RGB8 ? 3 : F == OutputFormat::RGB16 ? 6 : 4;
}

template <OutputFormat F>
void fastCellSse2(const Context& ctx, const WeightTables& tables, const FastCell& c)
{
    const bool cubic = ctx.interpolation == Interpolation::Bicubic;
    const ImageView& v = ctx.levels[0];
    constexpr int bpp = bytesPerPixelOf<F>();
    for (int j = c.j0; j < c.j1; ++j) {
        std::uint8_t* row = ctx.out->data + std::size_t(j) * ctx.out->rowBytes;
        const FastCell::Row r = c.RowAt(j);
        if (c.levelZeroOnly && cubic) {
            for (int i = c.i0; i < c.i1; ++i)
                storeOpaque<F>(fastBicubic(v, tables, r.X(i), r.Y(i)), row + std::size_t(i) * bpp);
        } else if (c.levelZeroOnly) {
            for (int i = c.i0; i < c.i1; ++i)
                storeOpaque<F>(fastBilinear(v, tables, r.X(i), r.Y(i), 0), row + std::size_t(i) * bpp);
        } else {
            for (int i = c.i0; i < c.i1; ++i)
                storeOpaque<F>(fastPixel(ctx, tables, r.X(i), r.Y(i), r.M(i)), row + std::size_t(i) * bpp);
        }
    }
}
#endif

#if LNVO3_AVX2_SAMPLING
// The same samples two pixels at a time in 256-bit registers (AVX2 and FMA,
// chosen at run time; the build itself targets plain x86-64).
#define LNVO3_AVX2 __attribute__((target("avx2,fma")))
// Inlined always: past the compiler's size limits a call would pass the vectors through memory.
#define LNVO3_AVX2_INLINE __attribute__((target("avx2,fma"), always_inline)) inline
// These helpers are internal and inlined: their vector ABI never crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

bool hasAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}

LNVO3_AVX2_INLINE __m256i pairOf(const void* a, const void* b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(b)), 1);
}

LNVO3_AVX2_INLINE __m256i pairOf64(const void* a, const void* b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(static_cast<const __m128i*>(a))),
                                   _mm_loadl_epi64(static_cast<const __m128i*>(b)), 1);
}

// Zero-extended R, G, B of pixels 0 and 1 (or 2 and 3) of 16 loaded bytes,
// paired for _mm256_madd_epi16 with TapWeights.
LNVO3_AVX2_INLINE __m256i taps01(__m256i v)
{
    const __m256i m = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1,
                                       0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    return _mm256_shuffle_epi8(v, m);
}

LNVO3_AVX2_INLINE __m256i taps23(__m256i v)
{
    const __m256i m = _mm256_setr_epi8(6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1,
                                       6, -1, 9, -1, 7, -1, 10, -1, 8, -1, 11, -1, -1, -1, -1, -1);
    return _mm256_shuffle_epi8(v, m);
}

// Horizontal pass of one row for two bicubic samples.
LNVO3_AVX2_INLINE __m256 cubicRowPair(const std::uint8_t* a, const std::uint8_t* b, __m256i w01, __m256i w23)
{
    const __m256i px = pairOf(a, b);
    return _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_madd_epi16(taps01(px), w01), _mm256_madd_epi16(taps23(px), w23)));
}

// Bicubic samples of level 0 from the top-left taps pa, pb with the weights of
// their fractions: R, G, B, 0 of each in a lane.
LNVO3_AVX2_INLINE __m256 bicubicPairFrom(const std::uint8_t* pa, const std::uint8_t* pb, std::size_t rb, const TapWeights& wa,
                                         const TapWeights& wb, const float* wya, const float* wyb)
{
    const __m256i w01 = pairOf(wa.pair01, wb.pair01), w23 = pairOf(wa.pair23, wb.pair23);
    const __m256 wy = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(wya)), _mm_loadu_ps(wyb), 1);
    __m256 acc = _mm256_mul_ps(cubicRowPair(pa, pb, w01, w23), _mm256_permute_ps(wy, 0x00));
    acc = _mm256_fmadd_ps(cubicRowPair(pa + rb, pb + rb, w01, w23), _mm256_permute_ps(wy, 0x55), acc);
    acc = _mm256_fmadd_ps(cubicRowPair(pa + 2 * rb, pb + 2 * rb, w01, w23), _mm256_permute_ps(wy, 0xAA), acc);
    return _mm256_fmadd_ps(cubicRowPair(pa + 3 * rb, pb + 3 * rb, w01, w23), _mm256_permute_ps(wy, 0xFF), acc);
}

// Bicubic samples of level 0 at two positions.
LNVO3_AVX2_INLINE __m256 bicubicPair(const ImageView& v, const WeightTables& t, int qax, int qay, int qbx, int qby)
{
    const std::uint8_t* pa = v.data + std::size_t((qay >> kFracBits) - 1) * v.rowBytes + 3 * ((qax >> kFracBits) - 1);
    const std::uint8_t* pb = v.data + std::size_t((qby >> kFracBits) - 1) * v.rowBytes + 3 * ((qbx >> kFracBits) - 1);
    return bicubicPairFrom(pa, pb, v.rowBytes, t.cubicH[qax & (kFrac - 1)], t.cubicH[qbx & (kFrac - 1)],
                           t.cubicV[qay & (kFrac - 1)], t.cubicV[qby & (kFrac - 1)]);
}

// Bilinear samples of levels l and l + 1 at one position (quantised in each
// level's pixels), blended by f.
LNVO3_AVX2_INLINE __m128 bilinearBlend(const Context& ctx, const WeightTables& t, int l, float f, int qax, int qay,
                                       int qbx, int qby)
{
    const ImageView& va = ctx.levels[l];
    const ImageView& vb = ctx.levels[l + 1];
    const std::uint8_t* pa = va.data + std::size_t(qay >> kFracBits) * va.rowBytes + 3 * (qax >> kFracBits);
    const std::uint8_t* pb = vb.data + std::size_t(qby >> kFracBits) * vb.rowBytes + 3 * (qbx >> kFracBits);
    const __m256i w = pairOf(t.linearH[qax & (kFrac - 1)].pair01, t.linearH[qbx & (kFrac - 1)].pair01);
    const float* wya = t.linearV[qay & (kFrac - 1)];
    const float* wyb = t.linearV[qby & (kFrac - 1)];
    const float ka = 1.0f - f;
    const __m256 wy0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(wya[0] * ka)), _mm_set1_ps(wyb[0] * f), 1);
    const __m256 wy1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(wya[1] * ka)), _mm_set1_ps(wyb[1] * f), 1);
    const __m256 top = _mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf64(pa, pb)), w));
    const __m256 bottom = _mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf64(pa + va.rowBytes, pb + vb.rowBytes)), w));
    const __m256 acc = _mm256_fmadd_ps(bottom, wy1, _mm256_mul_ps(top, wy0));
    return _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
}

// Broadcasts *a to the first four lanes and *b to the last four.
LNVO3_AVX2_INLINE __m256 lanesOf(const float* a, const float* b)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_broadcast_ss(a)), _mm_broadcast_ss(b), 1);
}

// Vertical weights of a blended bilinear sample: rows 0 and 1 of level l, then
// of level l + 1, each times its level's share of the blend.
struct BlendWeights
{
    float l0[kGridStep], l1[kGridStep], u0[kGridStep], u1[kGridStep];
};

// Bilinear samples of levels l and l + 1 for pixels k and k + 1, blended: R, G,
// B, 0 of each. q*: positions in level l, q*1 in level l + 1.
LNVO3_AVX2_INLINE __m256 bilinearBlendPair(const Context& ctx, const WeightTables& t, int l, const int* qx, const int* qy,
                                           const int* qx1, const int* qy1, const BlendWeights& w, int k)
{
    const ImageView& v0 = ctx.levels[l];
    const ImageView& v1 = ctx.levels[l + 1];
    auto at = [](const ImageView& v, int x, int y) {
        return v.data + std::size_t(y >> kFracBits) * v.rowBytes + 3 * (x >> kFracBits);
    };
    const std::uint8_t* a0 = at(v0, qx[k], qy[k]);
    const std::uint8_t* b0 = at(v0, qx[k + 1], qy[k + 1]);
    const std::uint8_t* a1 = at(v1, qx1[k], qy1[k]);
    const std::uint8_t* b1 = at(v1, qx1[k + 1], qy1[k + 1]);
    const __m256i h0 = pairOf(t.linearH[qx[k] & (kFrac - 1)].pair01, t.linearH[qx[k + 1] & (kFrac - 1)].pair01);
    const __m256i h1 = pairOf(t.linearH[qx1[k] & (kFrac - 1)].pair01, t.linearH[qx1[k + 1] & (kFrac - 1)].pair01);
    __m256 acc = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf64(a0, b0)), h0)), lanesOf(w.l0 + k, w.l0 + k + 1));
    acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf64(a0 + v0.rowBytes, b0 + v0.rowBytes)), h0)),
                          lanesOf(w.l1 + k, w.l1 + k + 1), acc);
    acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf64(a1, b1)), h1)), lanesOf(w.u0 + k, w.u0 + k + 1), acc);
    return _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf64(a1 + v1.rowBytes, b1 + v1.rowBytes)), h1)),
                           lanesOf(w.u1 + k, w.u1 + k + 1), acc);
}

// Byte offsets (y >> kFracBits) rowBytes + 3 (x >> kFracBits) of eight positions,
// for a level whose offsets fit in 32 bits.
LNVO3_AVX2_INLINE void offsets8(const int* qx, const int* qy, std::size_t rowBytes, std::int32_t* o)
{
    const __m256i x = _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(qx)), kFracBits);
    const __m256i y = _mm256_srai_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(qy)), kFracBits);
    const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(int(rowBytes))),
                                         _mm256_add_epi32(x, _mm256_add_epi32(x, x)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(o), off);
}

// The horizontal bilinear weights of eight positions as WeightTables::linearH has them (kWeightOne - w
// and w in the 16-bit halves of a 32-bit lane), one lane per position.
LNVO3_AVX2_INLINE __m256i linearWeights8(const int* qx)
{
    const __m256i f = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(qx)), _mm256_set1_epi32(kFrac - 1));
    const __m256i w = _mm256_slli_epi32(f, kWeightBits - kFracBits);
    return _mm256_add_epi32(_mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), w), _mm256_slli_epi32(w, 16));
}

// bilinearBlendPair for the four pairs of a cell row whose eight pixels all
// read levels l and l + 1, with the positions and weights worked out together.
LNVO3_AVX2_INLINE void bilinearBlendRow8(const Context& ctx, const WeightTables& t, int l, const int* qx, const int* qy,
                                         const int* qx1, const int* qy1, const BlendWeights& w, __m256 out[4])
{
    const ImageView& v0 = ctx.levels[l];
    const ImageView& v1 = ctx.levels[l + 1];
    alignas(32) std::int32_t o0[kGridStep], o1[kGridStep];
    offsets8(qx, qy, v0.rowBytes, o0);
    offsets8(qx1, qy1, v1.rowBytes, o1);
    const __m256i hw0 = linearWeights8(qx), hw1 = linearWeights8(qx1);
    const __m256 wl0 = _mm256_loadu_ps(w.l0), wl1 = _mm256_loadu_ps(w.l1), wu0 = _mm256_loadu_ps(w.u0), wu1 = _mm256_loadu_ps(w.u1);
    const std::size_t rb0 = v0.rowBytes, rb1 = v1.rowBytes;
    for (int k = 0; k < kGridStep; k += 2) {
        // Pixel k's weight in the low four lanes, pixel k + 1's in the high four.
        const __m256i lanes = _mm256_setr_epi32(k, k, k, k, k + 1, k + 1, k + 1, k + 1);
        const std::uint8_t* a0 = v0.data + o0[k];
        const std::uint8_t* b0 = v0.data + o0[k + 1];
        const std::uint8_t* a1 = v1.data + o1[k];
        const std::uint8_t* b1 = v1.data + o1[k + 1];
        // The taps' weight of lane 3 multiplies a zero: it may be anything.
        const __m256i h0 = _mm256_permutevar8x32_epi32(hw0, lanes), h1 = _mm256_permutevar8x32_epi32(hw1, lanes);
        // 16-byte loads fold into the inserts: both levels are within the cell's top level, whose
        // margins keep them inside, and taps01() reads only their first 6 bytes.
        __m256 acc = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf(a0, b0)), h0)), _mm256_permutevar8x32_ps(wl0, lanes));
        acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf(a0 + rb0, b0 + rb0)), h0)),
                              _mm256_permutevar8x32_ps(wl1, lanes), acc);
        acc = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf(a1, b1)), h1)), _mm256_permutevar8x32_ps(wu0, lanes), acc);
        out[k / 2] = _mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_madd_epi16(taps01(pairOf(a1 + rb1, b1 + rb1)), h1)),
                                     _mm256_permutevar8x32_ps(wu1, lanes), acc);
    }
}

template <OutputFormat F>
LNVO3_AVX2_INLINE void storeOpaquePair(__m256 rgb, std::uint8_t* dst)
{
    if (F == OutputFormat::RGB8) {
        const __m256 c = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(rgb, _mm256_set1_ps(0.5f)), _mm256_setzero_ps()),
                                       _mm256_set1_ps(255.0f));
        __m256i i = _mm256_cvttps_epi32(c);
        i = _mm256_packs_epi32(i, i);
        i = _mm256_packus_epi16(i, i);
        const std::uint32_t a = std::uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(i)));
        const std::uint32_t b = std::uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(i, 1)));
        // The fourth byte of a is overwritten by b's first.
        std::memcpy(dst, &a, 4);
        dst[3] = std::uint8_t(b);
        dst[4] = std::uint8_t(b >> 8);
        dst[5] = std::uint8_t(b >> 16);
    } else {
        storeOpaque<F>(_mm256_castps256_ps128(rgb), dst);
        storeOpaque<F>(_mm256_extractf128_ps(rgb, 1), dst + bytesPerPixelOf<F>());
    }
}

// Eight opaque RGB8 pixels (pairs 0-1, 2-3, 4-5, 6-7, as storeOpaquePair has
// them) as 24 packed bytes, with two stores instead of four per pair.
LNVO3_AVX2_INLINE __m256i roundedBytes(__m256 v)
{
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_add_ps(v, _mm256_set1_ps(0.5f)), _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

LNVO3_AVX2_INLINE void storeOpaqueRow8(__m256 p01, __m256 p23, __m256 p45, __m256 p67, std::uint8_t* dst)
{
    // Lane 0 of the bytes: pixels 0 2 4 6, lane 1: 1 3 5 7, four bytes each.
    const __m256i b = _mm256_packus_epi16(_mm256_packs_epi32(roundedBytes(p01), roundedBytes(p23)),
                                             _mm256_packs_epi32(roundedBytes(p45), roundedBytes(p67)));
    const __m256i ordered = _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i packed = _mm256_shuffle_epi8(ordered, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    const __m256i bytes = _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 16), _mm256_extracti128_si256(bytes, 1));
}

// quantised() of the positions r.X(i0 + k), r.Y(i0 + k) for k in 0..7, in level
// level[k] and, when `up`, in the next level too.
LNVO3_AVX2_INLINE void quantiseRow(const FastCell::Row& r, int i0, const int* level, bool up, int* qx, int* qy, int* qx1,
                                   int* qy1)
{
    static_assert(kGridStep == 8, "two groups of four");
    const __m256d offset = _mm256_set1_pd(0.5 * kFrac - 0.5);
    for (int k = 0; k < kGridStep; k += 4) {
        const __m256d i = _mm256_add_pd(_mm256_set1_pd(double(i0 + k)), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
        const __m256d x = _mm256_add_pd(_mm256_set1_pd(r.x0), _mm256_mul_pd(i, _mm256_set1_pd(r.dx)));
        const __m256d y = _mm256_add_pd(_mm256_set1_pd(r.y0), _mm256_mul_pd(i, _mm256_set1_pd(r.dy)));
        // kFrac / 2^level from its exponent bits, as levelScale().
        const __m128i e = _mm_sub_epi32(_mm_set1_epi32(1023 + kFracBits), _mm_loadu_si128(reinterpret_cast<const __m128i*>(level + k)));
        const __m256d scale = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepi32_epi64(e), 52));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(qx + k), _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(x, scale), offset)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(qy + k), _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(y, scale), offset)));
        if (up) {
            const __m256d half = _mm256_mul_pd(scale, _mm256_set1_pd(0.5));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(qx1 + k), _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(x, half), offset)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(qy1 + k), _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(y, half), offset)));
        }
    }
}

// Each row of the cell in three passes (positions, samples, stores), so the
// long chain of one pixel overlaps with its neighbours'.
template <OutputFormat F>
// The cells of one row of cells, output row by output row: each row reads a few
// rows of the levels in order, and is written in order.
LNVO3_AVX2 void fastCellsAvx2(const Context& ctx, const WeightTables& tables, const FastCell* cells, int count)
{
    const bool cubic = ctx.interpolation == Interpolation::Bicubic;
    const ImageView& v = ctx.levels[0];
    constexpr int bpp = bytesPerPixelOf<F>();
    alignas(32) float rgb[kGridStep][4];
    int qx[kGridStep], qy[kGridStep], qx1[kGridStep], qy1[kGridStep];
    const int levelZero[kGridStep] = {};
    int level[kGridStep] = {};  // all of it is read, also past n
    float blend[kGridStep];
    BlendWeights weights;
    for (int j = cells[0].j0; j < cells[0].j1; ++j) {
        for (int ci = 0; ci < count; ++ci) {
            const FastCell& c = cells[ci];
            const int n = c.i1 - c.i0;
            const FastCell::Row r = c.RowAt(j);
            if (c.levelZeroOnly && cubic) {
                quantiseRow(r, c.i0, levelZero, false, qx, qy, qx1, qy1);
                {
                    // The next cell reads on along the four rows of taps, and the next output row one
                    // row further down: fetch the next line of each now (a hint; it never faults).
                    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(v.data) + std::size_t((qy[n - 1] >> kFracBits) - 1) * v.rowBytes
                                             + 3 * std::size_t(qx[n - 1] >> kFracBits) + 64;
                    for (int t = 0; t < 5; ++t)
                        _mm_prefetch(reinterpret_cast<const char*>(a + t * v.rowBytes), _MM_HINT_T0);
                }
                if (F == OutputFormat::RGB8 && n == kGridStep) {
                    // A whole row of the cell stays in registers.
                    storeOpaqueRow8(bicubicPair(v, tables, qx[0], qy[0], qx[1], qy[1]), bicubicPair(v, tables, qx[2], qy[2], qx[3], qy[3]),
                                    bicubicPair(v, tables, qx[4], qy[4], qx[5], qy[5]), bicubicPair(v, tables, qx[6], qy[6], qx[7], qy[7]),
                                    ctx.out->data + std::size_t(j) * ctx.out->rowBytes + std::size_t(c.i0) * bpp);
                    continue;
                }
                int k = 0;
                for (; k + 1 < n; k += 2)
                    _mm256_store_ps(rgb[k], bicubicPair(v, tables, qx[k], qy[k], qx[k + 1], qy[k + 1]));
                if (k < n)
                    _mm_store_ps(rgb[k], fastBicubicAt(v, tables, qx[k], qy[k]));
            } else {
                const float fy = float(j - c.cellTop) / kGridStep;
                const float lvA = c.lv00 + fy * (c.lv01 - c.lv00), dlv = (c.lv10 + fy * (c.lv11 - c.lv10) - lvA) / kGridStep;
                const bool linear = c.levelLinear;
                bool oneLevel;  // all eight pixels read the same two levels
                if (linear && n == kGridStep) {
                    // The loop below for eight pixels at once: the same operations, the product and sum
                    // fused as the compiler fuses them there.
                    const __m256 i = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(c.i0 - c.cellLeft), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
                    const __m256 lv = _mm256_fmadd_ps(i, _mm256_set1_ps(dlv), _mm256_set1_ps(lvA));
                    const __m256i top = _mm256_set1_epi32(ctx.maxLevel);
                    const __m256i l = _mm256_min_epi32(_mm256_cvttps_epi32(lv), top);
                    const __m256 f = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(l, top)), _mm256_sub_ps(lv, _mm256_cvtepi32_ps(l)));
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(level), l);
                    _mm256_storeu_ps(blend, f);
                    const __m256i first = _mm256_permutevar8x32_epi32(l, _mm256_setzero_si256());
                    oneLevel = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(l, first))) == 0xFF;
                } else {
                    for (int k = 0; k < n; ++k) {
                        const int i = c.i0 + k;
                        if (linear) {
                            const float lv = lvA + float(i - c.cellLeft) * dlv;
                            level[k] = std::min(int(lv), ctx.maxLevel);
                            blend[k] = level[k] >= ctx.maxLevel ? 0.0f : lv - float(level[k]);
                        } else {
                            pixelLevels(ctx, c.levelZeroOnly ? 0.0f : r.M(i), level[k], blend[k]);
                        }
                    }
                    oneLevel = n == kGridStep && std::equal(level + 1, level + kGridStep, level);
                }
                quantiseRow(r, c.i0, level, true, qx, qy, qx1, qy1);
                {
                    // The next cell reads on along the same rows of both levels, which are far apart in
                    // memory, and the next output row a few rows further down: fetch the next line of
                    // each now (a hint; it never faults).
                    const ImageView& v0 = ctx.levels[level[0]];
                    const ImageView& v1 = ctx.levels[std::min(level[0] + 1, ctx.maxLevel)];
                    const std::uintptr_t a0 = reinterpret_cast<std::uintptr_t>(v0.data) + std::size_t(qy[n - 1] >> kFracBits) * v0.rowBytes
                                              + 3 * std::size_t(qx[n - 1] >> kFracBits) + 64;
                    const std::uintptr_t a1 = reinterpret_cast<std::uintptr_t>(v1.data) + std::size_t(qy1[n - 1] >> kFracBits) * v1.rowBytes
                                              + 3 * std::size_t(qx1[n - 1] >> kFracBits) + 64;
                    _mm_prefetch(reinterpret_cast<const char*>(a0), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(a0 + v0.rowBytes), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(a1), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(a1 + v1.rowBytes), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(a0 + 2 * v0.rowBytes), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(a0 + 3 * v0.rowBytes), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(a0 + 4 * v0.rowBytes), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(a1 + 2 * v1.rowBytes), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(a1 + 3 * v1.rowBytes), _MM_HINT_T0);
                }
                // The vertical bilinear weights (as in WeightTables) times the blend.
                constexpr float step = float(1 << (kWeightBits - kFracBits)) / (float(kWeightOne) * float(kWeightOne));
                constexpr float one = 1.0f / float(kWeightOne);
                if (n == kGridStep) {
                    const __m256 b = _mm256_loadu_ps(blend);
                    const __m256 f = _mm256_and_ps(_mm256_cmp_ps(b, _mm256_set1_ps(1e-3f), _CMP_GT_OQ), b);
                    const __m256i frac = _mm256_set1_epi32(kFrac - 1);
                    const __m256 y0 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(qy)), frac)), _mm256_set1_ps(step));
                    const __m256 y1 = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(qy1)), frac)), _mm256_set1_ps(step));
                    const __m256 rest = _mm256_sub_ps(_mm256_set1_ps(1.0f), f), unit = _mm256_set1_ps(one);
                    _mm256_storeu_ps(weights.l0, _mm256_mul_ps(rest, _mm256_sub_ps(unit, y0)));
                    _mm256_storeu_ps(weights.l1, _mm256_mul_ps(rest, y0));
                    _mm256_storeu_ps(weights.u0, _mm256_mul_ps(f, _mm256_sub_ps(unit, y1)));
                    _mm256_storeu_ps(weights.u1, _mm256_mul_ps(f, y1));
                } else {
                    for (int k = 0; k < n; ++k) {
                        // No blend below the threshold, as shade() has it.
                        const float f = blend[k] > 1e-3f ? blend[k] : 0.0f;
                        const float y0 = float(qy[k] & (kFrac - 1)) * step, y1 = float(qy1[k] & (kFrac - 1)) * step;
                        weights.l0[k] = (1.0f - f) * (one - y0);
                        weights.l1[k] = (1.0f - f) * y0;
                        weights.u0[k] = f * (one - y1);
                        weights.u1[k] = f * y1;
                    }
                }
                // Interpolated levels can pass the corners' by a rounding: the next level up is then above
                // the cell's top level, with smaller margins.
                if (oneLevel && ctx.offsets32 && level[0] < c.topLevel && !(cubic && level[0] == 0)) {
                    __m256 px[4];
                    bilinearBlendRow8(ctx, tables, level[0], qx, qy, qx1, qy1, weights, px);
                    std::uint8_t* dst = ctx.out->data + std::size_t(j) * ctx.out->rowBytes + std::size_t(c.i0) * bpp;
                    if (F == OutputFormat::RGB8) {
                        storeOpaqueRow8(px[0], px[1], px[2], px[3], dst);
                    } else {
                        for (int q = 0; q < 4; ++q)
                            storeOpaquePair<F>(px[q], dst + std::size_t(2 * q) * bpp);
                    }
                    continue;
                }
                int k = 0;
                for (; k + 1 < n; k += 2) {
                    // Two pixels reading the same two levels go together.
                    const int l = level[k];
                    if (l != level[k + 1] || l >= ctx.maxLevel || (cubic && l == 0))
                        break;
                    _mm256_store_ps(rgb[k], bilinearBlendPair(ctx, tables, l, qx, qy, qx1, qy1, weights, k));
                }
                for (; k < n; ++k) {
                    const int l = level[k];
                    __m128 px;
                    if (cubic && l == 0) {
                        px = fastBicubicAt(v, tables, qx[k], qy[k]);
                        if (blend[k] > 1e-3f) {
                            const __m128 up = fastBilinearAt(ctx.levels[1], tables, qx1[k], qy1[k]);
                            px = _mm_add_ps(px, _mm_mul_ps(_mm_set1_ps(blend[k]), _mm_sub_ps(up, px)));
                        }
                    } else if (blend[k] > 1e-3f) {
                        px = bilinearBlend(ctx, tables, l, blend[k], qx[k], qy[k], qx1[k], qy1[k]);
                    } else {
                        px = fastBilinearAt(ctx.levels[l], tables, qx[k], qy[k]);
                    }
                    _mm_store_ps(rgb[k], px);
                }
            }
            std::uint8_t* dst = ctx.out->data + std::size_t(j) * ctx.out->rowBytes + std::size_t(c.i0) * bpp;
            int k = 0;
            for (; k + 1 < n; k += 2)
                storeOpaquePair<F>(_mm256_load_ps(rgb[k]), dst + std::size_t(k) * bpp);
            if (k < n)
                storeOpaque<F>(_mm_load_ps(rgb[k]), dst + std::size_t(k) * bpp);
        }
    }
}
#endif

#if LNVO3_FAST_SAMPLING
// The fast loops for cells of one row of cells that qualify.
template <OutputFormat F>
void fastCells(const Context& ctx, const WeightTables& tables, const std::vector<FastCell>& cells)
{
    if (cells.empty())
        return;
#if LNVO3_AVX2_SAMPLING
    if (hasAvx2()) {
        fastCellsAvx2<F>(ctx, tables, cells.data(), int(cells.size()));
        return;
    }
#endif
    for (const FastCell& c : cells)
        fastCellSse2<F>(ctx, tables, c);
}
#endif

// True when every interpolated position of the cell lies beyond one edge of
// the input by more than the coverage ramp, so shade() gives zero coverage.
inline bool outsideCell(const Context& ctx, const double* n00, const double* n10, const double* n01, const double* n11,
                        float mMax)
{
    if (!(mMax >= 0.0f && mMax < 1e6f))
        return false;
    // Half a reduction makes the coverage zero; one pixel more absorbs round-off.
    const double d = 0.5 * double(mMax) + 1.0;
    const double* n[4] = {n00, n10, n01, n11};
    bool left = true, right = true, top = true, bottom = true;
    for (const double* p : n) {
        left = left && p[0] <= -d;
        right = right && p[0] >= ctx.inW + d;
        top = top && p[1] <= -d;
        bottom = bottom && p[1] >= ctx.inH + d;
    }
    return left || right || top || bottom;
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
    // The processors this process may run on: more threads than those only queue behind each other,
    // and the last items of a short loop wait for a thread that is not running.
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return std::min(CPU_COUNT(&set), 64);
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n ? int(std::min(n, 64u)) : 4;
}

namespace {

// Threads kept for the whole run: starting a thread costs about as much as a
// preview's sampling, and a render runs several parallel loops.
class WorkerPool
{
public:
    // One job of ParallelFor: `slots` more workers may join, `active` are in it.
    struct Job
    {
        const std::function<void()>* work = nullptr;
        int slots = 0;
        std::atomic<int> active{0};
    };

    static WorkerPool& Instance()
    {
        // Never destroyed: its threads wait on it until the process ends.
        static WorkerPool* pool = new WorkerPool(DefaultThreadCount() - 1);
        return *pool;
    }

    int Size() const { return int(m_threads.size()); }

    void Post(Job& job)
    {
        // Workers change the job's slots as soon as it is queued.
        const int slots = job.slots;
        if (slots <= 0)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(&job);
            m_queued.store(int(m_jobs.size()), std::memory_order_relaxed);
        }
        if (slots == 1)
            m_wake.notify_one();
        else
            m_wake.notify_all();
    }

    // No worker joins the job any more; true once none is in it. Waits at most `wait`.
    bool Withdraw(Job& job, std::chrono::milliseconds wait)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.erase(std::remove(m_jobs.begin(), m_jobs.end(), &job), m_jobs.end());
            m_queued.store(int(m_jobs.size()), std::memory_order_relaxed);
        }
        // The workers still in it are on their last items.
        if (spin([&] { return job.active.load(std::memory_order_acquire) == 0; }))
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_left.wait_for(lock, wait, [&] { return job.active.load(std::memory_order_acquire) == 0; });
    }

private:
    explicit WorkerPool(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_threads.emplace_back([this] { Run(); });
            m_threads.back().detach();
        }
    }

    // Polls `ready` for up to kSpin before the caller sleeps; true once it holds. A sleeping thread
    // took 20-140 us to wake on an 8-core machine, as long as a preview's shortest loop.
    template <typename Ready>
    static bool spin(const Ready& ready)
    {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                if (ready())
                    return true;
#if defined(__SSE2__)
                _mm_pause();
#endif
            }
            if (std::chrono::steady_clock::now() >= until)
                return ready();
        }
    }

    void Run()
    {
        void (*ranHook)() = nullptr;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_jobs.empty()) {
                // The loops of a render follow each other closely: wait for the next one awake first.
                lock.unlock();
                spin([&] { return m_queued.load(std::memory_order_relaxed) > 0; });
                lock.lock();
            }
            m_wake.wait(lock, [&] { return !m_jobs.empty(); });
            Job* job = m_jobs.front();
            if (--job->slots <= 0) {
                m_jobs.pop_front();
                m_queued.store(int(m_jobs.size()), std::memory_order_relaxed);
            }
            job->active.fetch_add(1, std::memory_order_relaxed);
            lock.unlock();
            // The hook runs first on every worker, also when it is set after the worker started.
            if (void (*hook)() = g_threadStartHook.load(); hook && hook != ranHook) {
                hook();
                ranHook = hook;
            }
            (*job->work)();
            lock.lock();
            // The caller may return as soon as this reads zero: the job is not touched after it.
            if (job->active.fetch_sub(1, std::memory_order_release) == 1)
                m_left.notify_all();
        }
    }

    static constexpr auto kSpin = std::chrono::microseconds(100);
    std::mutex m_mutex;
    std::condition_variable m_wake, m_left;
    std::deque<Job*> m_jobs;
    std::atomic<int> m_queued{0};  // m_jobs.size(), for polling without the lock
    std::vector<std::thread> m_threads;
};

} // namespace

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
    // Workers that are busy elsewhere (another render, or the loop that called this one) simply
    // do not join: the calling thread finishes the items alone.
    WorkerPool* pool = threads > 1 ? &WorkerPool::Instance() : nullptr;
    const std::function<void()> helper = [&] { work(false); };
    WorkerPool::Job job;
    job.work = &helper;
    job.slots = pool ? std::min(threads - 1, pool->Size()) : 0;
    if (pool)
        pool->Post(job);
    work(true);
    // Keep polling while the workers finish their last items.
    if (pool)
        while (!pool->Withdraw(job, kPollInterval))
            poll(false);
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

    // Local reduction at every node, and the pyramid levels it needs.
    std::vector<float> nodeMin(std::size_t(ngx) * ngy);
    std::vector<float> rowMax(ngy, 0.0f);
    const float globalMin = float(std::max(std::fabs(rq.stepX), std::fabs(rq.stepY)));
    auto squaredDistance = [](const double* a, const double* b) {
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        return dx * dx + dy * dy;
    };
    auto minRow = [&](int gy) {
        // Kept local: neighbouring rows' maxima share cache lines across threads.
        float maxMin = 0.0f;
        float* rowMin = &nodeMin[std::size_t(gy) * ngx];
        for (int gx = 0; gx < ngx; ++gx) {
            const double* a = nodeAt(gx, gy);
            const double* b = nodeAt(gx + 1 < ngx ? gx + 1 : gx, gy);
            const double* c = nodeAt(gx, gy + 1 < ngy ? gy + 1 : gy);
            if (b == a || c == a) {
                rowMin[gx] = globalMin;
                continue;
            }
            float m = globalMin;
            if (std::isfinite(a[0]) && std::isfinite(b[0]) && std::isfinite(c[0]))
                // One root: sqrt is correctly rounded and monotonic, so it commutes with the max.
                m = float(std::sqrt(std::max(squaredDistance(a, b), squaredDistance(a, c))) / G);
            rowMin[gx] = m;
            maxMin = std::max(maxMin, m);
        }
        rowMax[gy] = maxMin;
    };
    // The reductions of a row of nodes need that row and the next one: whichever of the two tasks
    // tracing them ends second works them out, in the same loop, so that no second loop waits on
    // the threads (the last row needs only itself).
    std::vector<std::atomic<int>> traced(ngy);
    traced[ngy - 1].store(1, std::memory_order_relaxed);
    auto gridRow = [&](int gy) {
        for (int gx = 0; gx < ngx; ++gx) {
            double* n = nodeAt(gx, gy);
            if (!sourceOf(gx * G - offX, gy * G - offY, n[0], n[1]))
                n[0] = n[1] = nan;
        }
        if (gy > 0 && traced[gy - 1].fetch_add(1, std::memory_order_acq_rel) == 1)
            minRow(gy - 1);
        if (traced[gy].fetch_add(1, std::memory_order_acq_rel) == 1)
            minRow(gy);
    };
    if (!ParallelFor(ngy, rq.threads, gridRow, rq.isCancelled))
        return false;
    const float maxMin = *std::max_element(rowMax.begin(), rowMax.end());
    const int maxLevel = levelsFor(maxMin, source.MaxLevel());
    std::vector<ImageView> levels(maxLevel + 1);
    for (int k = 0; k <= maxLevel; ++k)
        levels[k] = source.Level(k);
    bool offsets32 = true;
    for (const ImageView& v : levels)
        offsets32 = offsets32 && std::size_t(v.height) * v.rowBytes < (std::size_t(1) << 31);
    const Context ctx{levels.data(), maxLevel, base.width, base.height, rq.interpolation, &out, offsets32};
#if LNVO3_FAST_SAMPLING
    const WeightTables& tables = weightTables();
#endif
    const int bpp = bytesPerPixel(out.format);
    // A row of cells is one task, in long runs that read the levels' rows in long streams: split only
    // into runs of at most 256 cells (whose set-up stays in the first-level cache while their rows are
    // sampled), and into a few more when there are few rows, so that the threads end together.
    const int workers = rq.threads > 0 ? rq.threads : DefaultThreadCount();
    const int rowRuns = std::max({1, (ncx + 255) / 256, std::min(ncx / 16, (16 * workers + ncy - 1) / ncy)});
    // When each thread gets few tasks, the last row one of them takes can keep it running alone (a row
    // that the content's edge crosses took two to four times as long as another in a preview): the
    // last rows handed out, one per thread, are split four times finer.
    const int tailRows = ncy * rowRuns < 64 * workers ? std::min(ncy, workers) : 0;
    const int tailRuns = std::min(4 * rowRuns, std::max(rowRuns, ncx / 16));
    const int headTasks = (ncy - tailRows) * rowRuns;
    const int tasks = headTasks + tailRows * tailRuns;
    // One instance of the pixel loop per input type and output format, so the
    // shading inlines.
    auto cellRowOf = [&](int task, auto typeTag, auto formatTag) {
        const bool tail = task >= headTasks;
        const int runs = tail ? tailRuns : rowRuns;
        const int cy = tail ? ncy - tailRows + (task - headTasks) / tailRuns : task / runs;
        const int run = tail ? (task - headTasks) % tailRuns : task % runs;
        using T = decltype(typeTag);
        constexpr OutputFormat F = decltype(formatTag)::value;
        const int cellTop = cy * G - offY;
        const int j0 = std::max(0, cellTop), j1 = std::min(out.height, cellTop + G);
#if LNVO3_FAST_SAMPLING
        // Cells for the fast loops, run once the others are done, and the levels of the nodes above
        // and below this run of cells, each worked out once for the cells that share it (kept per
        // thread, no allocation per task).
        thread_local std::vector<FastCell> fast;
        thread_local std::vector<float> nodeLevels;
        fast.clear();
        const int cxBegin = ncx * run / runs, span = ncx * (run + 1) / runs - cxBegin + 1;
        nodeLevels.resize(2 * std::size_t(span));
        for (int k = 0; k < span; ++k) {
            nodeLevels[k] = levelFor(nodeMin[std::size_t(cy) * ngx + cxBegin + k]);
            nodeLevels[span + k] = levelFor(nodeMin[std::size_t(cy + 1) * ngx + cxBegin + k]);
        }
#endif
        for (int cx = ncx * run / runs, cxEnd = ncx * (run + 1) / runs; cx < cxEnd; ++cx) {
            const int cellLeft = cx * G - offX;
            const int i0 = std::max(0, cellLeft), i1 = std::min(out.width, cellLeft + G);
            const double* n00 = nodeAt(cx, cy);
            const double* n10 = nodeAt(cx + 1, cy);
            const double* n01 = nodeAt(cx, cy + 1);
            const double* n11 = nodeAt(cx + 1, cy + 1);
            const float m00 = nodeMin[std::size_t(cy) * ngx + cx], m10 = nodeMin[std::size_t(cy) * ngx + cx + 1];
            const float m01 = nodeMin[std::size_t(cy + 1) * ngx + cx], m11 = nodeMin[std::size_t(cy + 1) * ngx + cx + 1];
            const bool exact = !(std::isfinite(n00[0]) && std::isfinite(n10[0]) && std::isfinite(n01[0]) && std::isfinite(n11[0]));
#if LNVO3_FAST_SAMPLING
            if (!exact && outsideCell(ctx, n00, n10, n01, n11, std::max(std::max(m00, m10), std::max(m01, m11)))) {
                // No coverage anywhere in the cell: black, or transparent.
                for (int j = j0; j < j1; ++j)
                    std::memset(out.data + std::size_t(j) * out.rowBytes + std::size_t(i0) * bpp, 0, std::size_t(i1 - i0) * bpp);
                continue;
            }
            if (std::is_same<T, std::uint8_t>::value && !exact) {
                FastCell cell{n00, n10, n01, n11, m00, m10, m01, m11, cellLeft, cellTop, i0, i1, j0, j1};
                const float* lv = &nodeLevels[cx - cxBegin];
                cell.lv00 = lv[0];
                cell.lv10 = lv[1];
                cell.lv01 = lv[span];
                cell.lv11 = lv[span + 1];
                if (cell.Qualify(ctx)) {
                    fast.push_back(cell);
                    continue;
                }
            }
#endif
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
                    const float m = ml + (i - cellLeft) * dm;
#if LNVO3_FAST_SAMPLING
                    if (std::is_same<T, std::uint8_t>::value) {
                        int l0;
                        float f;
                        bool known;
                        if (fastPixelInside<F>(ctx, tables, sx, sy, m, row + std::size_t(i) * bpp, l0, f, known))
                            continue;
                        if (known) {
                            shade<T, F>(ctx, sx, sy, m, row + std::size_t(i) * bpp, &l0, f);
                            continue;
                        }
                    }
#endif
                    shade<T, F>(ctx, sx, sy, m, row + std::size_t(i) * bpp);
                }
            }
        }
#if LNVO3_FAST_SAMPLING
        fastCells<F>(ctx, tables, fast);
#endif
    };
    using RGB8 = std::integral_constant<OutputFormat, OutputFormat::RGB8>;
    using RGB16 = std::integral_constant<OutputFormat, OutputFormat::RGB16>;
    using ARGB = std::integral_constant<OutputFormat, OutputFormat::ARGB32Premultiplied>;
    auto cellRow = [&](int task) {
        const bool wide = base.bytesPerSample == 2;
        switch (out.format) {
        case OutputFormat::RGB8:
            return wide ? cellRowOf(task, std::uint16_t(), RGB8()) : cellRowOf(task, std::uint8_t(), RGB8());
        case OutputFormat::RGB16:
            return wide ? cellRowOf(task, std::uint16_t(), RGB16()) : cellRowOf(task, std::uint8_t(), RGB16());
        case OutputFormat::ARGB32Premultiplied:
            return wide ? cellRowOf(task, std::uint16_t(), ARGB()) : cellRowOf(task, std::uint8_t(), ARGB());
        }
    };
    return ParallelFor(tasks, rq.threads, cellRow, rq.isCancelled, rq.progress);
}

void SetThreadStartHook(void (*hook)()) { g_threadStartHook.store(hook); }

} // namespace Render
} // namespace Orvane
