// Pixels: features land where the converters say, tiles match the whole image,
// reductions are anti-aliased, renders can be cancelled; the banded tilt-shift blur
// matches the blur of the whole picture at once.
#include "OrvaneCorrectionEngine/GeometryModel.h"
#include "OrvaneCorrectionEngine/Renderer.h"
#include "OrvaneCorrectionEngine/TiltShift.h"
#include "TestScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

using namespace Orvane;
using namespace Orvane::Geometry;
using namespace TestScenes;

namespace {

// Bright dots on a dark ground, every 60 px.
Rgb8Image dotScene(int w, int h)
{
    // The position is taken relative to the middle of its own 60 px cell, so dots sit at 30, 90,
    // 150 and so on, each a Gaussian with a sigma of 2 px. At x = 100 the cell starts at 60 and dx
    // is 10, where the dot has faded to practically nothing.
    return Draw(w, h, [](double x, double y) {
        const double dx = x - (std::floor(x / 60) * 60 + 30), dy = y - (std::floor(y / 60) * 60 + 30);
        return std::exp(-(dx * dx + dy * dy) / (2 * 2.0 * 2.0));
    });
}

// Renders the whole output reduced by 2^level. Sizes round up, and the step is the true ratio of
// the sizes, so the buffer covers the output exactly: a width of 401 at level 1 gives 201 pixels
// with a step of 401 / 201 = 1.995 rather than 2.
Rgb8Image render(const Rgb8Image& src, const GeometryModel& m, int level = 0, Render::Interpolation interp = Render::Interpolation::Bicubic)
{
    const int ow = std::max(1, (m.OutputWidth() + (1 << level) - 1) >> level);
    const int oh = std::max(1, (m.OutputHeight() + (1 << level) - 1) >> level);
    Rgb8Image out(ow, oh);
    Render::Pyramid pyr(src.View());
    Render::RenderRequest rq;
    rq.chain = &m.RenderChain();
    rq.stepX = double(m.OutputWidth()) / ow;
    rq.stepY = double(m.OutputHeight()) / oh;
    rq.interpolation = interp;
    // EXPECT, because this function returns an image and ASSERT needs a void function.
    EXPECT_TRUE(Render::RenderImage(pyr, rq, out.Output()));
    return out;
}

struct PixelCase
{
    const char* name;
    std::function<GeometryParameters()> make;
};

class FeaturesLand : public ::testing::TestWithParam<PixelCase> {};

// Compares two paths to the same answer: the chain says where a dot's centre goes, and the
// centroid of the rendered pixels says where it went. The render is at level 0, so chain
// coordinates and output pixels are the same unit.
TEST_P(FeaturesLand, WhereTheRenderChainPutsThem)
{
    const int w = 480, h = 360;
    const Rgb8Image src = dotScene(w, h);
    const GeometryModel m(w, h, GetParam().make());
    ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
    const Rgb8Image out = render(src, m);
    int checked = 0;
    // 480 x 360 holds 8 x 6 = 48 dots, their centres at 60 i + 30 and 60 j + 30 as dotScene draws
    // them.
    for (int j = 0; j < h / 60; ++j)
        for (int i = 0; i < w / 60; ++i) {
            Point p;
            if (!m.RenderChain().Forward({i * 60 + 30.0, j * 60 + 30.0}, p))
                continue;
            // Dots near the frame's border may be cut off, which would pull their centroid
            // inwards, so they are left out.
            if (p.x < 10 || p.y < 10 || p.x > out.width - 10 || p.y > out.height - 10)
                continue;
            double cx, cy;
            ASSERT_TRUE(Centroid(out, p.x, p.y, 7, cx, cy));
            EXPECT_NEAR(cx, p.x, 0.3) << i << "," << j;
            EXPECT_NEAR(cy, p.y, 0.3) << i << "," << j;
            ++checked;
        }
    // Cropping and turning push dots out of the frame; at least 12 of the 48 have to remain, or
    // the test would prove little.
    EXPECT_GE(checked, 12);
}

INSTANTIATE_TEST_SUITE_P(Render, FeaturesLand, ::testing::Values(
    PixelCase{"identity", [] { return GeometryParameters(); }},
    PixelCase{"horizonCropTurn", [] {
         GeometryParameters p;
         p.keystoningActive = p.horizonActive = true;
         p.horizonDeg = 7;
         p.cropActive = true;
         p.cropRect[0] = 0.1;
         p.cropRect[1] = 0.05;
         p.cropRect[2] = 0.8;
         p.cropRect[3] = 0.9;
         p.outputRotation = 1;
         return p;
     }},
    PixelCase{"perspectiveBarrel", [] {
         GeometryParameters p;
         p.distortionActive = true;
         p.distortionType = DistortionType::Barrel;
         p.distortionIntensity = 0.5;
         p.keystoningActive = true;
         p.upDown = 40;
         p.outputRotation = 3;
         return p;
     }}),
    [](const ::testing::TestParamInfo<PixelCase>& i) { return std::string(i.param.name); });

// A grid bent by a known lens comes out straight.
class LensGrid : public ::testing::TestWithParam<std::tuple<DistortionType, double>> {};

TEST_P(LensGrid, ComesOutStraight)
{
    const int w = 640, h = 480;
    const DistortionType type = std::get<0>(GetParam());
    // The coefficient the scene is bent with: 0.25 times the intensity, negative for barrel.
    // Barrel at 0.6 gives k = -0.15. The model is given just the type and the intensity, so the
    // lines come out straight only if it arrives at the same lens.
    const double k = (type == DistortionType::Barrel ? -0.25 : 0.25) * std::get<1>(GetParam());
    const double norm = std::hypot(w, h) / 2;
    // The photograph: a straight grid of lines seen through r_src = r (1 + k r²).
    const Rgb8Image src = Draw(w, h, [&](double x, double y) {
        const double dx = (x - w / 2.0) / norm, dy = (y - h / 2.0) / norm;
        const double rs = std::hypot(dx, dy);
        double r = rs;
        // Newton's method for r in r (1 + k r²) = rs, starting at rs and taking six steps. With k
        // = 0.25 and rs = 0.5 the first step subtracts 0.03125 / 1.1875 and gives 0.4737; the
        // second settles near 0.4735.
        for (int i = 0; i < 6; ++i)
            r -= (r * (1 + k * r * r) - rs) / (1 + 3 * k * r * r);
        // At the exact centre rs is 0 and the quotient would be 0 / 0; the scale there is taken as
        // 1.
        const double f = rs > 0 ? r / rs : 1.0;
        return LineProfile(w / 2.0 + dx * f * norm, w / 2.0, 64, 1.2);
    });
    GeometryParameters p;
    p.distortionActive = true;
    p.distortionType = type;
    p.distortionIntensity = std::get<1>(GetParam());
    const GeometryModel m(w, h, p);
    ASSERT_TRUE(m.IsValid());
    const Rgb8Image out = render(src, m);
    Point c;
    // The picture's centre may land elsewhere in the output, so the lines are looked for relative
    // to its mapped position, 64 px apart as they were drawn.
    ASSERT_TRUE(m.RenderChain().Forward({w / 2.0, h / 2.0}, c));
    double sum2 = 0;
    int n = 0;
    for (int line = -3; line <= 3; ++line) {
        // Centroids of the line's profile on every 8th row, then a straight fit.
        std::vector<double> ys, xs;
        for (int y = 20; y < out.height - 20; y += 8) {
            const double x0 = c.x + line * 64;
            double sw = 0, sx = 0;
            for (int x = int(x0) - 12; x <= int(x0) + 12; ++x) {
                if (x < 0 || x >= out.width)
                    continue;
                const double g = out.Grey(x, y);
                // Dim pixels are dropped, since a faint background over the whole window would
                // drag the centroid towards the window's middle.
                if (g < 30)
                    continue;
                sw += g;
                sx += g * (x + 0.5);
            }
            // A row without any bright pixel gives no centroid; the division would be by zero.
            if (sw > 0) {
                ys.push_back(y + 0.5);
                xs.push_back(sx / sw);
            }
        }
        // Stops before the fit if too few rows were found; more than ten different rows also keep
        // syy above zero.
        ASSERT_GT(ys.size(), 10u);
        double my = 0, mx = 0;
        for (size_t i = 0; i < ys.size(); ++i) {
            my += ys[i];
            mx += xs[i];
        }
        my /= ys.size();
        mx /= ys.size();
        double sxy = 0, syy = 0;
        for (size_t i = 0; i < ys.size(); ++i) {
            sxy += (ys[i] - my) * (xs[i] - mx);
            syy += (ys[i] - my) * (ys[i] - my);
        }
        // Least squares with x as a function of y, as the lines are nearly upright and the slope
        // of y over x would run to infinity. b is the sideways drift per row, so the limit of
        // 0.002 allows 0.2 px over 100 rows.
        const double b = sxy / syy;
        for (size_t i = 0; i < ys.size(); ++i) {
            const double r = xs[i] - (mx + b * (ys[i] - my));
            // The residuals of all seven lines go into one sum, so the last check bounds the
            // overall root mean square distance from straight.
            sum2 += r * r;
            ++n;
        }
        // Straight and upright.
        EXPECT_LT(std::fabs(b), 0.002) << "line " << line;
    }
    EXPECT_LT(std::sqrt(sum2 / n), 0.3);
}

INSTANTIATE_TEST_SUITE_P(Render, LensGrid, ::testing::Combine(
    ::testing::Values(DistortionType::Barrel, DistortionType::Pincushion), ::testing::Values(0.6, 1.0)));

// Every output format of a colour picture at full resolution agrees with
// Catmull-Rom sampling in floating point at the traced position: the fast
// fixed-point sampling keeps taps, channels and rounding.
class ColourSampling : public ::testing::TestWithParam<Render::OutputFormat> {};

TEST_P(ColourSampling, MatchesExactWeights)
{
    const int w = 320, h = 240;
    Rgb8Image src(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &src.pixels[(std::size_t(y) * w + x) * 3];
            // Each channel carries a different pattern, so swapped channels show: a smooth wave
            // between 8 and 248, a checkerboard of 5 x 7 px cells with hard edges, and a ramp that
            // wraps from 255 to 0.
            p[0] = std::uint8_t(128 + 120 * std::sin(x * 0.3));
            p[1] = std::uint8_t(((x / 5) ^ (y / 7)) & 1 ? 230 : 20);
            p[2] = std::uint8_t((x * 3 + y * 5) & 255);
        }
    // A turn only: the renderer's grid of traced positions interpolates it exactly.
    GeometryParameters p;
    p.keystoningActive = p.horizonActive = true;
    p.horizonDeg = 3;
    const GeometryModel m(w, h, p);
    ASSERT_TRUE(m.IsValid());
    const Render::OutputFormat format = GetParam();
    // Bytes per pixel: three channels of one byte, three of two bytes, or one 32-bit word.
    const int bpp = format == Render::OutputFormat::RGB8 ? 3 : format == Render::OutputFormat::RGB16 ? 6 : 4;
    std::vector<std::uint8_t> out(std::size_t(m.OutputWidth()) * m.OutputHeight() * bpp);
    Render::Pyramid pyr(src.View());
    Render::RenderRequest rq;
    rq.chain = &m.RenderChain();
    rq.interpolation = Render::Interpolation::Bicubic;
    ASSERT_TRUE(Render::RenderImage(pyr, rq, {out.data(), m.OutputWidth(), m.OutputHeight(), std::size_t(m.OutputWidth()) * bpp, format}));

    // Catmull-Rom weights of the four neighbouring samples for a fraction t past the second one.
    // They add up to 1: t = 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625, and t = 0 takes the second
    // sample alone.
    auto cubic = [](double t, double wt[4]) {
        wt[0] = ((-0.5 * t + 1.0) * t - 0.5) * t;
        wt[1] = (1.5 * t - 2.5) * t * t + 1.0;
        wt[2] = ((-1.5 * t + 2.0) * t + 0.5) * t;
        wt[3] = (0.5 * t - 0.5) * t * t;
    };
    int checked = 0;
    double worst = 0;
    for (int j = 0; j < m.OutputHeight(); j += 3)
        for (int i = 0; i < m.OutputWidth(); i += 3) {
            Point q;
            // Pixel centres lie at half coordinates, so output pixel (i, j) is traced back from (i
            // + 0.5, j + 0.5).
            ASSERT_TRUE(m.RenderChain().Backward({i + 0.5, j + 0.5}, q));
            // Subtracting 0.5 turns a position into sample indices. For q.x = 10.75, u is 10.25,
            // the first tap bx is 9, the four taps are 9 to 12 and the fraction is 0.25.
            const double u = q.x - 0.5, v = q.y - 0.5;
            const int bx = int(std::floor(u)) - 1, by = int(std::floor(v)) - 1;
            // Keeps the taps and two more pixels on every side within the picture, so the
            // comparison stays clear of whatever happens at the content's edge.
            if (bx < 2 || by < 2 || bx + 6 > w || by + 6 > h)
                continue;
            double wx[4], wy[4];
            cubic(u - std::floor(u), wx);
            cubic(v - std::floor(v), wy);
            const std::uint8_t* px = &out[(std::size_t(j) * m.OutputWidth() + i) * bpp];
            for (int c = 0; c < 3; ++c) {
                double ref = 0;
                for (int b = 0; b < 4; ++b)
                    for (int a = 0; a < 4; ++a)
                        ref += wy[b] * wx[a] * src.pixels[(std::size_t(by + b) * w + bx + a) * 3 + c];
                // The outer weights are negative, so next to a hard edge the sum can pass below 0
                // or above 255, where an output channel has no value for it.
                ref = std::clamp(ref, 0.0, 255.0);
                double got;
                if (format == Render::OutputFormat::RGB8) {
                    got = px[c];
                } else if (format == Render::OutputFormat::RGB16) {
                    std::uint16_t s16;
                    // Copied out byte by byte because px is a plain byte pointer, which must not
                    // be read as a wider type directly.
                    std::memcpy(&s16, px + 2 * c, 2);
                    // 65535 / 255 = 257 brings the 16-bit value back to the 0 to 255 scale.
                    got = s16 / 257.0;
                } else {
                    std::uint32_t argb;
                    std::memcpy(&argb, px, 4);
                    // Positions this far inside the content have to be fully opaque; the colour
                    // channels can then be read without undoing the premultiplication.
                    ASSERT_EQ(argb >> 24, 255u);
                    // Red, green and blue sit at shifts 16, 8 and 0 for c = 0, 1 and 2.
                    got = (argb >> (16 - 8 * c)) & 255;
                }
                worst = std::max(worst, std::fabs(got - ref));
            }
            ++checked;
        }
    // Guards against a pass by skipping: the worst error means something only if enough pixels
    // were compared.
    EXPECT_GT(checked, 5000);
    // Half a step of rounding, plus up to 1/512 px of position rounding on the
    // steepest edge here (~265 levels per px), plus the weights' 2^-14 steps.
    EXPECT_LE(worst, 1.25);
}

INSTANTIATE_TEST_SUITE_P(Render, ColourSampling,
                         ::testing::Values(Render::OutputFormat::RGB8, Render::OutputFormat::RGB16,
                                           Render::OutputFormat::ARGB32Premultiplied));

// A reduction between two pyramid levels blends bilinear samples of both; rows of
// whole grid cells and the cut cells at the picture's edges sample alike. The
// reference samples the levels in floating point with the renderer's choice of
// level and blend for the reduction.
struct BlendCase
{
    const char* name;
    double step;  // input pixels per output pixel (a turn keeps it the same everywhere)
    Render::Interpolation interpolation;
    Render::OutputFormat format;
};

class BlendedReduction : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendedReduction, MatchesExactWeightsOfBothLevels)
{
    const BlendCase& c = GetParam();
    const int w = 720, h = 540;
    Rgb8Image src(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = &src.pixels[(std::size_t(y) * w + x) * 3];
            px[0] = std::uint8_t(128 + 100 * std::sin(x * 0.07 + y * 0.02));
            px[1] = std::uint8_t(((x / 23) ^ (y / 17)) & 1 ? 220 : 30);
            px[2] = std::uint8_t(128 + 100 * std::cos(y * 0.05 - x * 0.01));
        }
    GeometryParameters p;
    p.keystoningActive = p.horizonActive = true;
    p.horizonDeg = 3;
    const GeometryModel m(w, h, p);
    ASSERT_TRUE(m.IsValid());
    // An odd width, so that the rows end in a cut cell.
    const int ow = int(m.OutputWidth() / c.step) | 1, oh = int(m.OutputHeight() / c.step);
    const int bpp = c.format == Render::OutputFormat::RGB8 ? 3 : c.format == Render::OutputFormat::RGB16 ? 6 : 4;
    std::vector<std::uint8_t> out(std::size_t(ow) * oh * bpp);
    Render::Pyramid pyr(src.View());
    Render::RenderRequest rq;
    rq.chain = &m.RenderChain();
    // The output size is rounded but the step is not derived from it. The step alone selects
    // levels and blend, so it has to be exactly the case's value for the calculation of lv to
    // apply.
    rq.stepX = rq.stepY = c.step;
    rq.interpolation = c.interpolation;
    ASSERT_TRUE(Render::RenderImage(pyr, rq, {out.data(), ow, oh, std::size_t(ow) * bpp, c.format}));

    // Full level up to a reduction of 1.25, then a blend towards the next level that is complete at 2.
    const double lv = c.step >= 2.0 ? std::log2(c.step) : (std::log2(c.step) - std::log2(1.25)) / (1.0 - std::log2(1.25));
    // The whole part is the finer level and the fraction the share of the next one. A step of 1.6
    // gives (0.678 - 0.322) / 0.678 = 0.525, so level 0 with 0.525 of level 1; a step of 3 gives
    // log2(3) = 1.585, so level 1 with 0.585 of level 2.
    const int l0 = int(lv);
    const double f = lv - l0;
    // A share near zero would leave the coarser level practically untested.
    ASSERT_GT(f, 0.05);
    // Samples one level at a position given in full-resolution pixels. The position is halved once
    // per level before the half-pixel shift: sx = 101 at level 1 becomes 50.5 - 0.5 = 50, exactly
    // on sample 50. The taps are not clamped, so callers have to stay clear of the borders.
    auto bilinear = [&](int level, double sx, double sy, int ch) {
        const Render::ImageView v = pyr.Level(level);
        const double u = sx / (1 << level) - 0.5, t = sy / (1 << level) - 0.5;
        const int x0 = int(std::floor(u)), y0 = int(std::floor(t));
        const double ax = u - x0, ay = t - y0;
        // Rows are addressed through rowBytes, as a level's rows may be longer than three bytes
        // times its width.
        auto at = [&](int x, int y) { return double(v.data[std::size_t(y) * v.rowBytes + 3 * std::size_t(x) + ch]); };
        const double top = at(x0, y0) + ax * (at(x0 + 1, y0) - at(x0, y0));
        const double bottom = at(x0, y0 + 1) + ax * (at(x0 + 1, y0 + 1) - at(x0, y0 + 1));
        return top + ay * (bottom - top);
    };
    // Every pixel whose taps lie inside both levels, also the band near the content's edge that
    // the fast sampling leaves to the exact one.
    const double margin = 3.0 * (1 << (l0 + 1));
    // The margin is three pixels of the coarser level, in source pixels: 3 x 4 = 12 for levels one
    // and two, 24 for levels two and three.
    int checked = 0;
    double worst = 0;
    for (int j = 0; j < oh; ++j)
        for (int i = 0; i < ow; ++i) {
            Point q;
            // The request starts at the origin, so output pixel i covers the span from i to i + 1
            // steps and is sampled at its middle.
            ASSERT_TRUE(m.RenderChain().Backward({(i + 0.5) * c.step, (j + 0.5) * c.step}, q));
            if (q.x < margin || q.y < margin || q.x > w - margin || q.y > h - margin)
                continue;
            const std::uint8_t* px = &out[(std::size_t(j) * ow + i) * bpp];
            for (int ch = 0; ch < 3; ++ch) {
                const double a = bilinear(l0, q.x, q.y, ch), b = bilinear(l0 + 1, q.x, q.y, ch);
                // Both levels are sampled at the same place and mixed linearly. The reference
                // remains bilinear for the bicubic case too, so a reduction that blends levels has
                // to ignore that request.
                const double ref = a + f * (b - a);
                double got;
                if (c.format == Render::OutputFormat::RGB8) {
                    got = px[ch];
                } else if (c.format == Render::OutputFormat::RGB16) {
                    std::uint16_t s16;
                    std::memcpy(&s16, px + 2 * ch, 2);
                    got = s16 / 257.0;
                } else {
                    std::uint32_t argb;
                    std::memcpy(&argb, px, 4);
                    ASSERT_EQ(argb >> 24, 255u);
                    got = (argb >> (16 - 8 * ch)) & 255;
                }
                worst = std::max(worst, std::fabs(got - ref));
            }
            ++checked;
        }
    // More than half of the output has to pass the margin test and be compared.
    EXPECT_GT(checked, ow * oh / 2);
    // Half a step of rounding, plus the positions' 1/256 px and the weights' 2^-14 steps.
    EXPECT_LE(worst, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Render, BlendedReduction, ::testing::Values(
    BlendCase{"fromTheFullLevel", 1.6, Render::Interpolation::Bilinear, Render::OutputFormat::RGB8},
    BlendCase{"levelsOneAndTwoBicubicRequest", 3.0, Render::Interpolation::Bicubic, Render::OutputFormat::RGB8},
    BlendCase{"levelsOneAndTwoArgb", 3.7, Render::Interpolation::Bilinear, Render::OutputFormat::ARGB32Premultiplied},
    BlendCase{"levelsTwoAndThreeRgb16", 5.3, Render::Interpolation::Bilinear, Render::OutputFormat::RGB16}),
    [](const ::testing::TestParamInfo<BlendCase>& i) { return std::string(i.param.name); });

// The output at half size is rendered once as a whole and once as four tiles, each with its own
// origin. Both have to sample the same points, which works only if the tile borders fall on whole
// pixels of the reduced picture, hence the even sides.
TEST(Render, WholeImageAtLevelOneEqualsFourTiles)
{
    const int w = 400, h = 300;
    const Rgb8Image src = dotScene(w, h);
    GeometryParameters p;
    p.keystoningActive = p.horizonActive = true;
    p.horizonDeg = 3;
    // Crop to even sides.
    const GeometryModel first(w, h, p);
    p.cropActive = true;
    // Takes the largest even width and height as fractions of the uncropped size, so a width of
    // 415 would become 414 / 415. The first model exists just to learn that size.
    p.cropRect[2] = 2.0 * (first.UWidth() / 2) / first.UWidth();
    p.cropRect[3] = 2.0 * (first.UHeight() / 2) / first.UHeight();
    const GeometryModel m(w, h, p);
    ASSERT_EQ(m.OutputWidth() % 2, 0);
    ASSERT_EQ(m.OutputHeight() % 2, 0);
    const Rgb8Image whole = render(src, m, 1, Render::Interpolation::Bilinear);
    Render::Pyramid pyr(src.View());
    // Tile borders in full-resolution pixels. The middle one is forced to an even number: a width
    // of 414 splits at 206 into 206 and 208, which is 103 and 104 reduced pixels, and the step is
    // exactly 2 on both sides.
    const int ex[3] = {0, 2 * (m.OutputWidth() / 4), m.OutputWidth()};
    const int ey[3] = {0, 2 * (m.OutputHeight() / 4), m.OutputHeight()};
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx) {
            // Full-resolution region F, level-1 buffer of ceil(F / 2).
            Rgb8Image tile((ex[tx + 1] - ex[tx] + 1) / 2, (ey[ty + 1] - ey[ty] + 1) / 2);
            Render::RenderRequest rq;
            rq.chain = &m.RenderChain();
            // The origin is in full-resolution output pixels, not in pixels of the reduced buffer,
            // while the comparison below halves it to find the tile's place in the whole.
            rq.originX = ex[tx];
            rq.originY = ey[ty];
            rq.stepX = double(ex[tx + 1] - ex[tx]) / tile.width;
            rq.stepY = double(ey[ty + 1] - ey[ty]) / tile.height;
            ASSERT_TRUE(Render::RenderImage(pyr, rq, tile.Output()));
            int diff = 0;
            for (int y = 0; y < tile.height; ++y)
                for (int x = 0; x < tile.width; ++x)
                    diff = std::max(diff, std::abs(int(tile.Grey(x, y)) - whole.Grey(ex[tx] / 2 + x, ey[ty] / 2 + y)));
            // Same sample points; only the coordinate grid differs, far below a grey level.
            EXPECT_LE(diff, 1) << tx << "," << ty;
        }
}

TEST(Render, ReductionsAreAntiAliasedFromThePyramid)
{
    // One-pixel checkerboard: any point sampling aliases, a box-filtered level is flat grey.
    Rgb8Image src(1024, 768);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            src.Set(x, y, ((x + y) & 1) ? 255 : 0);
    // Default parameters, so the chain moves nothing and just the reduction by four is under test.
    // Averaging 2 x 2 pixels of the checkerboard gives 127.5 everywhere, while picking single
    // pixels would give 0 or 255.
    const GeometryModel m(src.width, src.height, GeometryParameters());
    Render::Pyramid pyr(src.View());
    Rgb8Image out(256, 192);
    Render::RenderRequest rq;
    rq.chain = &m.RenderChain();
    rq.stepX = rq.stepY = 4.0;
    ASSERT_TRUE(Render::RenderImage(pyr, rq, out.Output()));
    for (int y = 2; y < out.height - 2; ++y)
        for (int x = 2; x < out.width - 2; ++x)
            ASSERT_NEAR(out.Grey(x, y), 128, 2) << x << "," << y;
    // Level 2 was read, and level 1 built for it; nothing beyond.
    EXPECT_EQ(pyr.MemoryBytes(), std::size_t(512 * 384 * 3 + 256 * 192 * 3));
}

TEST(Render, OutsideTheContentIsBlackOrTransparent)
{
    const Rgb8Image src(200, 100, 200);
    GeometryParameters p;
    p.keystoningActive = p.horizonActive = true;
    p.horizonDeg = 30;
    // Turning by 30 degrees leaves the frame's corners without content, while its middle is still
    // covered.
    const GeometryModel m(src.width, src.height, p);
    Render::Pyramid pyr(src.View());
    // Words rather than bytes, so each pixel can be compared as one ARGB value and the buffer is
    // aligned for it.
    std::vector<std::uint32_t> argb(std::size_t(m.OutputWidth()) * m.OutputHeight());
    Render::OutputView ov{reinterpret_cast<std::uint8_t*>(argb.data()), m.OutputWidth(), m.OutputHeight(),
                          std::size_t(m.OutputWidth()) * 4, Render::OutputFormat::ARGB32Premultiplied};
    Render::RenderRequest rq;
    rq.chain = &m.RenderChain();
    ASSERT_TRUE(Render::RenderImage(pyr, rq, ov));
    EXPECT_EQ(argb[0], 0u);  // a corner of the turned frame: transparent
    const std::uint32_t centre = argb[std::size_t(m.OutputHeight() / 2) * m.OutputWidth() + m.OutputWidth() / 2];
    // The source is a flat grey of 200, which is C8 in hexadecimal, with full alpha in front.
    EXPECT_EQ(centre, 0xFFC8C8C8u);
    const Rgb8Image rgb = render(src, m);
    // RGB has no alpha to mark empty places, so there they have to be black.
    EXPECT_EQ(rgb.Grey(0, 0), 0);
}

TEST(Render, CancelledRenderStopsAndAnswersFalse)
{
    const Rgb8Image src(2000, 1500, 90);
    GeometryParameters p;
    p.distortionActive = true;
    p.distortionType = DistortionType::Fisheye;
    const GeometryModel m(src.width, src.height, p);
    Render::Pyramid pyr(src.View());
    Rgb8Image out(m.OutputWidth(), m.OutputHeight());
    Render::RenderRequest rq;
    rq.chain = &m.RenderChain();
    int polls = 0;
    // Asks to stop at the very first poll. The test therefore also fails if the renderer finishes
    // without polling at all.
    rq.isCancelled = [&polls] { return ++polls >= 1; };
    EXPECT_FALSE(Render::RenderImage(pyr, rq, out.Output()));
}

// Loops share one pool of workers: loops inside loops, and loops of several callers at once, each
// still run every item exactly once and return.
TEST(Render, NestedAndConcurrentLoopsRunEveryItemOnce)
{
    const int outer = 24, inner = 50;
    std::vector<std::thread> callers;
    // One set of counters per caller, so a mix-up between loops shows in the wrong set. The
    // counters are atomic because an item run twice at once on two threads could otherwise be
    // counted as one.
    std::vector<std::vector<std::atomic<int>>> hits(4);
    for (auto& h : hits)
        h = std::vector<std::atomic<int>>(outer * inner);
    std::atomic<int> failures{0};
    // Four callers each run 24 loops of 50 items inside an outer loop, all at the same time. If a
    // waiting outer item held a worker that an inner loop needed, the test would hang instead of
    // failing.
    for (auto& h : hits)
        callers.emplace_back([&h, &failures] {
            const bool ok = Render::ParallelFor(outer, 0, [&h, &failures](int i) {
                if (!Render::ParallelFor(inner, 3, [&h, i](int j) { ++h[std::size_t(i) * inner + j]; }))
                    ++failures;
            });
            if (!ok)
                ++failures;
        });
    // The counters may be read only after the callers have ended.
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    for (const auto& h : hits)
        for (const std::atomic<int>& n : h)
            ASSERT_EQ(n.load(), 1);
}

TEST(Render, ManyThreadsOnOneImageAgree)
{
    const Rgb8Image src = dotScene(600, 400);
    GeometryParameters p;
    p.keystoningActive = true;
    p.upDown = 30;
    const GeometryModel m(src.width, src.height, p);
    // One pyramid for all eight threads. Reduced levels are built when first needed, so the
    // renders can ask for the same level at the same moment. The reference image comes from a
    // pyramid of its own inside render.
    Render::Pyramid pyr(src.View());
    const Rgb8Image reference = render(src, m, 1);
    // Each thread writes to its own image; just the model, its chain and the pyramid are shared.
    std::vector<Rgb8Image> outs(8, Rgb8Image(reference.width, reference.height));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            Render::RenderRequest rq;
            rq.chain = &m.RenderChain();
            // Steps and interpolation repeat what render sets at level 1. They have to match it,
            // as the images are compared byte for byte.
            rq.stepX = double(m.OutputWidth()) / reference.width;
            rq.stepY = double(m.OutputHeight()) / reference.height;
            rq.interpolation = Render::Interpolation::Bicubic;
            rq.threads = 2;
            Render::RenderImage(pyr, rq, outs[t].Output());
        });
    for (std::thread& t : threads)
        t.join();
    for (const Rgb8Image& o : outs)
        EXPECT_EQ(o.pixels, reference.pixels);
}

// The blur as it was done on the whole picture at once (float pyramid of the full frame),
// kept as the reference the banded blur must reproduce. RGB8 only.
void wholePictureTiltShift(Rgb8Image& img, Point o, Point dx, Point dy, const Blur::TiltShiftParameters& p,
                           double pixelScale)
{
    struct Plane
    {
        int w = 0, h = 0;
        std::vector<float> px;
        // Coordinates beyond the plane are clamped, so the border pixels repeat outwards and a
        // kernel may hang over the edge.
        const float* At(int x, int y) const
        {
            return &px[(std::size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) * 4];
        }
    };
    const int kPhases = 4, kBins = 4;
    // Picks the level at which the radius is at most 5 pixels. Up to 5 stays at level 0, 36 needs
    // ceil(log2(7.2)) = 3 and 150 needs ceil(log2(30)) = 5, which bounds the kernel size however
    // large the blur is.
    auto levelOf = [](float r) { return r <= 5.0f ? 0 : int(std::ceil(std::log2(r / 5.0f))); };
    // Radii are rounded to quarter pixels of their level, so that few kernels cover the whole
    // picture. A radius of 36 is 4.5 at level 3 and gets bin 18.
    auto binOf = [&](float rl) { return std::max(1, int(std::lround(rl * kBins))); };
    const int w = img.width, h = img.height;
    std::vector<float> radius(std::size_t(w) * h);
    float maxR = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Point u{o.x + x * dx.x + y * dy.x, o.y + x * dx.y + y * dy.y};
            // BlurRadiusAt answers in full-resolution pixels; dividing by the scale gives pixels
            // of this image.
            radius[std::size_t(y) * w + x] = float(Blur::BlurRadiusAt(p, u) / pixelScale);
            maxR = std::max(maxR, radius[std::size_t(y) * w + x]);
        }
    // Below half a pixel everywhere nothing is blurred, and the image remains as it was.
    if (maxR < 0.5f)
        return;
    std::vector<Plane> levels(1);
    levels[0] = {w, h, std::vector<float>(std::size_t(w) * h * 4)};
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        for (int c = 0; c < 3; ++c)
            levels[0].px[i * 4 + c] = img.pixels[i * 3 + c];
        levels[0].px[i * 4 + 3] = 255.0f;
    }
    for (int l = 1; l <= levelOf(maxR); ++l) {
        // This reference points into the vector and is no longer valid after the push_back at the
        // end of the loop body, which may move the planes.
        const Plane& s = levels.back();
        // Halves are rounded up so no column or row is lost: 203 columns become 102, and the last
        // one averages column 202 with itself through the clamping in At.
        Plane d{(s.w + 1) / 2, (s.h + 1) / 2, {}};
        d.px.resize(std::size_t(d.w) * d.h * 4);
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x)
                for (int c = 0; c < 4; ++c)
                    d.px[(std::size_t(y) * d.w + x) * 4 + c] = 0.25f * (s.At(2 * x, 2 * y)[c] + s.At(2 * x + 1, 2 * y)[c]
                                                                        + s.At(2 * x, 2 * y + 1)[c] + s.At(2 * x + 1, 2 * y + 1)[c]);
        levels.push_back(std::move(d));
    }
    std::map<int, std::vector<float>> kernels;  // per bin: kPhases^2 normalised n x n kernels
    // Builds the kernels of a bin at first use. The returned reference stays good when more bins
    // are added, since a std::map does not move its elements.
    auto kernel = [&](int bin) -> const std::vector<float>& {
        auto it = kernels.find(bin);
        if (it != kernels.end())
            return it->second;
        const double r = double(bin) / kBins;
        // Taps run from -kr to kr + 1; the extra one on the far side makes room for a centre
        // shifted by up to three quarters of a pixel. Bin 18 has r = 4.5, kr = 5 and n = 12.
        const int kr = int(std::ceil(r)), n = 2 * kr + 2;
        std::vector<float> k(std::size_t(kPhases) * kPhases * n * n);
        for (int py = 0; py < kPhases; ++py)
            for (int px = 0; px < kPhases; ++px) {
                float* wk = &k[std::size_t(py * kPhases + px) * n * n];
                double sum = 0;
                for (int y = 0; y < n; ++y)
                    for (int x = 0; x < n; ++x) {
                        const double v = Blur::KernelWeight(p.shape, x - kr - double(px) / kPhases, y - kr - double(py) / kPhases, r);
                        wk[y * n + x] = float(v);
                        sum += v;
                    }
                // The weights of each phase add up to 1, so flat areas keep their brightness
                // whatever the radius or phase.
                for (int i = 0; i < n * n; ++i)
                    wk[i] = float(wk[i] / sum);
            }
        return kernels.emplace(bin, std::move(k)).first->second;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float r = radius[std::size_t(y) * w + x];
            // Sharp pixels keep their original bytes instead of passing through a kernel.
            if (r < 0.5f)
                continue;
            const int l = levelOf(r);
            const float scale = 1.0f / float(1 << l);
            const int bin = binOf(r * scale);
            const std::vector<float>& k = kernel(bin);
            const int kr = int(std::ceil(double(bin) / kBins)), n = 2 * kr + 2;
            // Moves the pixel's centre into the level's own pixel grid. Column 10 at level 1
            // becomes 10.5 / 2 - 0.5 = 4.75, so bx is 4 and the phase fx is 3 quarters.
            const float px = (x + 0.5f) * scale - 0.5f, py = (y + 0.5f) * scale - 0.5f;
            int bx = int(std::floor(px)), by = int(std::floor(py));
            int fx = int(std::lround((px - bx) * kPhases)), fy = int(std::lround((py - by) * kPhases));
            // A fraction can round up to a full pixel, for which there is no kernel. Column 3 at
            // level 3 lies at -0.0625: bx is -1, the fraction 0.9375 rounds to phase 4, and that
            // becomes phase 0 of pixel 0.
            if (fx == kPhases)
                fx = 0, ++bx;
            if (fy == kPhases)
                fy = 0, ++by;
            const float* wk = &k[std::size_t(fy * kPhases + fx) * n * n];
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const float* s = levels[l].At(bx - kr + i, by - kr + j);
                    for (int c = 0; c < 4; ++c)
                        acc[c] += wk[j * n + i] * s[c];
                }
            for (int c = 0; c < 3; ++c)
                img.pixels[(std::size_t(y) * w + x) * 3 + c] = std::uint8_t(std::clamp(acc[c] + 0.5f, 0.0f, 255.0f));
        }
}

struct BandCase
{
    const char* name;
    int w, h;
    double maxRadius;  // full-resolution pixels
    double pixelScale;
    const char* shape;
    // Limits how many rows are worked on together, at 16 bytes a pixel: 16 x 203 x 3 allows 3 rows
    // of a picture 203 wide. The 32 MiB case would hold nearly 14000 rows of 150 pixels, far more
    // than its 100.
    std::size_t bandBytes;
    bool levelRamps = false;  // both ramps straight down the picture: the radius is constant along rows
};

class TiltShiftBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(TiltShiftBands, MatchTheWholePictureBlur)
{
    const BandCase& c = GetParam();
    // Texture at every scale, so any misplaced row or level shows.
    const Rgb8Image src = Draw(c.w, c.h, [](double x, double y) {
        // The sum ranges from 0.25 to 1, a smooth wave over a checkerboard of 13 x 9 px cells.
        return 0.5 + 0.25 * std::sin(x * 0.31) * std::cos(y * 0.17) + 0.25 * ((int(x / 13) + int(y / 9)) % 2);
    });
    Blur::TiltShiftParameters p;
    // Frame pixels = output pixels times the scale: a sharp band across the middle, blur growing
    // to the full radius above and below, the lower ramp tilted.
    const double fw = c.w * c.pixelScale, fh = c.h * c.pixelScale;
    // Both points share x = 0.5 fw, so this ramp runs straight up the picture. In the scaled
    // preview fh is 130 x 2.5 = 325, which puts it between y = 146.25 and y = 65.
    p.top = {100, {fw * 0.5, fh * 0.45}, {fw * 0.5, fh * 0.2}};
    p.bottom = {80, {fw * 0.4, fh * 0.55}, {fw * 0.6, fh * 0.8}};
    if (c.levelRamps)
        p.bottom = {80, {fw * 0.5, fh * 0.6}, {fw * 0.5, fh * 0.8}};
    // Looks the shape up by its id; the ids in the cases have to be spelled as BuiltinShapes gives
    // them, as an unmatched one leaves p.shape at its default.
    for (const Blur::Shape& s : Blur::BuiltinShapes())
        if (s.id == c.shape)
            p.shape = s;
    p.maxRadiusPx = c.maxRadius;
    Rgb8Image reference = src;
    // The origin is the centre of the first pixel, half a pixel in, scaled to the frame.
    wholePictureTiltShift(reference, {0.5 * c.pixelScale, 0.5 * c.pixelScale}, {c.pixelScale, 0}, {0, c.pixelScale}, p,
                          c.pixelScale);
    // Only the banded blur depends on this, so it can be set after the reference is done.
    p.bandBytes = c.bandBytes;
    Rgb8Image banded = src;
    // A plain scaling from output to frame coordinates, with no half-pixel shift of its own. It
    // answers true for every position, so no pixel is without a radius.
    auto toFrame = [&](double x, double y, Point& u) {
        u = {x * c.pixelScale, y * c.pixelScale};
        return true;
    };
    ASSERT_TRUE(Blur::ApplyTiltShift(banded.Output(), toFrame, p, c.pixelScale, 3));
    int worst = 0, blurred = 0;
    for (std::size_t i = 0; i < src.pixels.size(); ++i) {
        // Compares every channel of every pixel; one grey level of difference is allowed for
        // rounding.
        worst = std::max(worst, std::abs(int(banded.pixels[i]) - int(reference.pixels[i])));
        // Counts the channel values the blur changed. More than a quarter of them have to differ
        // from the scene, as two untouched images would agree perfectly.
        blurred += reference.pixels[i] != src.pixels[i];
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(blurred, int(src.pixels.size() / 4)) << "the scene was hardly blurred";
}

// bandBytes / (16 * width) rows a band: from a few rows (many bands, results held back over
// several of them) to the whole picture in one.
INSTANTIATE_TEST_SUITE_P(Blur, TiltShiftBands, ::testing::Values(
    BandCase{"levelZeroOnly", 160, 120, 4.0, 1.0, "Circular_medium", 16 * 160 * 5},
    BandCase{"threeLevelsTinyBands", 203, 157, 36.0, 1.0, "Circular_soft", 16 * 203 * 3},
    BandCase{"fiveLevelsOddSize", 241, 311, 150.0, 1.0, "6_Blades", 16 * 241 * 40},
    BandCase{"scaledPreview", 180, 130, 90.0, 2.5, "9_Blades", 16 * 180 * 17},
    BandCase{"oneBand", 150, 100, 60.0, 1.0, "Circular_sharp", std::size_t(32) << 20},
    BandCase{"levelRampsTinyBands", 221, 263, 150.0, 1.0, "Circular_medium", 16 * 221 * 9, true},
    BandCase{"levelRampsScaled", 190, 140, 70.0, 1.5, "8_Blades", 16 * 190 * 30, true}),
    [](const ::testing::TestParamInfo<BandCase>& i) { return std::string(i.param.name); });

} // namespace
