// Automatic perspective and horizon on drawn scenes with known geometry.
#include "OrvaneCorrectionEngine/AutoDetect.h"
#include "OrvaneCorrectionEngine/GeometryModel.h"
#include "OrvaneCorrectionEngine/Renderer.h"
#include "TestScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Orvane;
using namespace Orvane::Geometry;
using namespace TestScenes;

namespace {

const int W = 800, H = 600;
// The facade's corners as photographed with the camera tilted up: TL, BL, BR, TR.
const Point kFacade[4] = {{230, 90}, {120, 540}, {690, 540}, {570, 90}};

double facadeWorld(double x, double y)
{
    // Upright facade 0..1 x 0..1 with a 4 x 5 grid of windows.
    if (x < 0 || x > 1 || y < 0 || y > 1)
        return 0.15;
    const double fx = x * 4 - std::floor(x * 4), fy = y * 5 - std::floor(y * 5);
    if (fx > 0.3 && fx < 0.7 && fy > 0.3 && fy < 0.75)
        return 0.35;
    return 0.85;
}

Rgb8Image facadeScene()
{
    const Point unit[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Matrix3 toWorld;
    HomographyFromQuads(kFacade, unit, toWorld);
    return Draw(W, H, [&](double x, double y) {
        Point q;
        if (!ApplyHomography(toWorld, {x, y}, q))
            return 0.0;
        return facadeWorld(q.x, q.y);
    });
}

Detect::PerspectiveResult detect(const Rgb8Image& img, Detect::Family family)
{
    std::vector<std::uint8_t> grey(std::size_t(img.width) * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            grey[std::size_t(y) * img.width + x] = img.Grey(x, y);
    return Detect::FitPerspective(Detect::DetectSegments(grey.data(), img.width, img.height, img.width), img.width,
                                  img.height, family);
}

GeometryModel correctedBy(const std::vector<double>& pixelPoints)
{
    GeometryParameters p;
    p.keystoningActive = true;
    p.tool = KeystoningTool::FourLines;
    for (size_t i = 0; i < pixelPoints.size(); ++i)
        p.points.push_back(pixelPoints[i] / (i % 2 == 0 ? W : H));
    return GeometryModel(W, H, p);
}

TEST(AutoPerspective, FacadeComesOutUpright)
{
    const Detect::PerspectiveResult r = detect(facadeScene(), Detect::Family::Full);
    ASSERT_EQ(r.status, "Ok");
    ASSERT_EQ(r.points.size(), 16u);
    const GeometryModel m = correctedBy(r.points);
    ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
    Point c[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m.ConverterChain().Forward(kFacade[i], c[i]));
    // Detection noise on an 800 px scene stays well under a pixel.
    EXPECT_NEAR(c[0].x, c[1].x, 1.0);
    EXPECT_NEAR(c[3].x, c[2].x, 1.0);
    EXPECT_NEAR(c[0].y, c[3].y, 1.0);
    EXPECT_NEAR(c[1].y, c[2].y, 1.0);
}

TEST(AutoPerspective, PointsAreInToolOrder)
{
    const Detect::PerspectiveResult r = detect(facadeScene(), Detect::Family::Full);
    ASSERT_EQ(r.points.size(), 16u);
    const double* p = r.points.data();
    EXPECT_LT(p[1], p[3]);    // left line top to bottom
    EXPECT_GT(p[5], p[7]);    // right line bottom to top
    EXPECT_LT(p[0], p[4]);    // left of right
    EXPECT_GT(p[8], p[10]);   // bottom line right to left
    EXPECT_GT(p[12], p[14]);  // top line right to left
    EXPECT_GT(p[9], p[13]);   // bottom below top
}

TEST(AutoPerspective, VerticalFamilyDerivesNoHorizontalCorrection)
{
    const Detect::PerspectiveResult r = detect(facadeScene(), Detect::Family::Vertical);
    ASSERT_EQ(r.status, "Ok");
    const GeometryModel m = correctedBy(r.points);
    ASSERT_TRUE(m.IsValid());
    Point a, b;
    ASSERT_TRUE(m.ConverterChain().Forward(kFacade[0], a));
    ASSERT_TRUE(m.ConverterChain().Forward(kFacade[1], b));
    EXPECT_NEAR(a.x, b.x, 1.0);
    // A horizontal line stays horizontal.
    ASSERT_TRUE(m.ConverterChain().Forward({100, 300}, a));
    ASSERT_TRUE(m.ConverterChain().Forward({700, 300}, b));
    EXPECT_NEAR(a.y, b.y, 1e-6);
}

TEST(AutoPerspective, FlatGreyHasNoLines)
{
    const Rgb8Image flat(W, H, 128);
    const Detect::PerspectiveResult r = detect(flat, Detect::Family::Full);
    EXPECT_EQ(r.status, "NotEnoughLines");
    EXPECT_TRUE(r.points.empty());
}

// A facade (the unit square of facadeWorld) seen through the quad TL, BL, BR, TR, on a dark ground
// with, optionally, short strokes at random angles that belong to no family.
Rgb8Image sceneOf(const Point quad[4], int noiseStrokes = 0)
{
    const Point unit[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Matrix3 toWorld;
    HomographyFromQuads(quad, unit, toWorld);
    struct Stroke
    {
        Point a, b;
    };
    std::vector<Stroke> strokes;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xFFFF) / 65535.0;
    };
    for (int i = 0; i < noiseStrokes; ++i) {
        const Point a{20 + next() * (W - 40), 20 + next() * (H - 40)};
        const double angle = next() * M_PI, len = 25 + next() * 30;
        strokes.push_back({a, {a.x + len * std::cos(angle), a.y + len * std::sin(angle)}});
    }
    Rgb8Image img = Draw(W, H, [&](double x, double y) {
        Point q;
        if (!ApplyHomography(toWorld, {x, y}, q))
            return 0.0;
        return facadeWorld(q.x, q.y);
    });
    // Strokes three pixels wide, in black.
    for (const Stroke& s : strokes) {
        const double len = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
        for (double t = 0; t <= len; t += 0.5)
            for (int oy = -1; oy <= 1; ++oy)
                for (int ox = -1; ox <= 1; ++ox) {
                    const int x = int(s.a.x + (s.b.x - s.a.x) * t / len) + ox, y = int(s.a.y + (s.b.y - s.a.y) * t / len) + oy;
                    if (x >= 0 && y >= 0 && x < W && y < H)
                        img.Set(x, y, 0);
                }
    }
    return img;
}

// Largest lean from plumb (degrees) of the facade's window columns after the correction.
double worstLean(const GeometryModel& m, const Point quad[4])
{
    const Point unit[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Matrix3 toImage;
    HomographyFromQuads(unit, quad, toImage);
    double worst = 0;
    for (double u = 0; u <= 1.0001; u += 0.125) {
        Point a, b, ca, cb;
        EXPECT_TRUE(ApplyHomography(toImage, {u, 0}, a) && ApplyHomography(toImage, {u, 1}, b));
        EXPECT_TRUE(m.ConverterChain().Forward(a, ca) && m.ConverterChain().Forward(b, cb));
        worst = std::max(worst, std::fabs(std::atan2(cb.x - ca.x, cb.y - ca.y)) * 180 / M_PI);
    }
    return worst;
}

struct LeanCase
{
    double leanDeg;  // each side of the facade leans in by this
    Detect::Family family;
};

class ConvergingVerticals : public ::testing::TestWithParam<LeanCase> {};

TEST_P(ConvergingVerticals, ComeOutPlumb)
{
    const LeanCase c = GetParam();
    // Camera tilted up: the facade narrows towards its top, its floors stay level.
    const double top = 60, bottom = 560, inset = (bottom - top) * std::tan(c.leanDeg * M_PI / 180);
    const Point quad[4] = {{100 + inset, top}, {100, bottom}, {700, bottom}, {700 - inset, top}};
    const Detect::PerspectiveResult r = detect(sceneOf(quad, 30), c.family);
    ASSERT_EQ(r.status, "Ok");
    const GeometryModel m = correctedBy(r.points);
    ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
    EXPECT_LE(worstLean(m, quad), 0.1);
}

INSTANTIATE_TEST_SUITE_P(AutoPerspective, ConvergingVerticals,
                         ::testing::Values(LeanCase{1, Detect::Family::Vertical}, LeanCase{3, Detect::Family::Vertical},
                                           LeanCase{8, Detect::Family::Vertical}, LeanCase{1, Detect::Family::Full},
                                           LeanCase{3, Detect::Family::Full}, LeanCase{8, Detect::Family::Full}));

TEST(AutoPerspective, FrontalFacadeWithNoiseKeepsItsGeometry)
{
    const Point quad[4] = {{150, 80}, {150, 520}, {650, 520}, {650, 80}};
    const Detect::PerspectiveResult r = detect(sceneOf(quad, 60), Detect::Family::Full);
    ASSERT_EQ(r.status, "Ok");
    const GeometryModel m = correctedBy(r.points);
    ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
    Point c[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m.ConverterChain().Forward(quad[i], c[i]));
    // Still an upright rectangle of the same proportions.
    EXPECT_LE(worstLean(m, quad), 0.1);
    EXPECT_NEAR(c[0].y, c[3].y, 1.0);
    EXPECT_NEAR(c[1].y, c[2].y, 1.0);
    EXPECT_NEAR((c[3].x - c[0].x) / (c[1].y - c[0].y), 500.0 / 440.0, 0.01);
}

TEST(AutoPerspective, TwoWallsCorrectOnlyTheVerticalsInFull)
{
    // A corner of a building: each wall's floors run to a vanishing point of their own, the
    // verticals lean in as seen from below.
    const Point left[4] = {{70, 170}, {40, 470}, {400, 570}, {400, 50}};
    const Point right[4] = {{400, 50}, {400, 570}, {760, 470}, {730, 170}};
    const Rgb8Image a = sceneOf(left), b = sceneOf(right);
    Rgb8Image scene = a;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            scene.Set(x, y, x < 400 ? a.Grey(x, y) : b.Grey(x, y));
    const Detect::PerspectiveResult r = detect(scene, Detect::Family::Full);
    ASSERT_EQ(r.status, "NotEnoughHorizontalLines");
    const GeometryModel m = correctedBy(r.points);
    ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
    EXPECT_LE(worstLean(m, left), 0.1);
    EXPECT_LE(worstLean(m, right), 0.1);
}

TEST(AutoPerspective, BatteredTowerLeavesPlumbEdgesPlumb)
{
    // Camera level. A tower whose outline narrows upwards by design (3 degrees a side, meeting
    // far above the frame) holds a plumb window; a plumb wall stands beside it. The window's
    // jambs miss the outline's meeting point by 0.6 degrees, within the agreement tolerance:
    // counting them there as full support made the outline's convergence the verticals'.
    const Point apex{400, 300 - 50 / std::tan(0.6 * M_PI / 180)};
    auto outlineX = [&](double through, double y) { return apex.x + (through - apex.x) * (y - apex.y) / (300 - apex.y); };
    const Rgb8Image scene = Draw(W, H, [&](double x, double y) {
        if (x >= 700 && y >= 150 && y <= 450)
            return 0.6;
        if (y < 200 || y > 400 || x < outlineX(150, y) || x > outlineX(650, y))
            return 0.15;
        return (x > 350 && x < 450 && y > 220 && y < 380) ? 0.35 : 0.85;
    });
    const Detect::PerspectiveResult r = detect(scene, Detect::Family::Vertical);
    ASSERT_EQ(r.status, "Ok");
    const GeometryModel m = correctedBy(r.points);
    ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
    for (const double x : {350.0, 450.0, 700.0}) {
        Point a, b;
        ASSERT_TRUE(m.ConverterChain().Forward({x, 220}, a) && m.ConverterChain().Forward({x, 380}, b));
        EXPECT_LE(std::fabs(std::atan2(b.x - a.x, b.y - a.y)) * 180 / M_PI, 0.1) << "edge at x = " << x;
    }
}

TEST(AutoPerspective, LeaningPostsDoNotTiltTheUprightStructure)
{
    // Camera level. Two long posts lean inwards by 5 degrees, like a pylon's legs; the upright
    // structure is short and, as on a real building, its edges scatter by half a degree about
    // plumb, so the posts agree with each other more closely than it does with itself. Making the
    // posts plumb would tilt every upright edge by degrees: no vertical correction is made. Two
    // level rails give "Full" its horizontals, which it still corrects.
    const double lean = std::tan(5 * M_PI / 180);
    auto postAt = [&](double x, double y, double foot, double inwards) {
        const double left = foot + inwards * lean * (560 - y);
        return y >= 60 && y <= 560 && x >= left && x <= left + 10;
    };
    const double uprights[] = {30, 60, 200, 250, 550, 600, 740, 770};
    const Rgb8Image scene = Draw(W, H, [&](double x, double y) {
        const bool rail = x > 40 && x < 760 && ((y > 20 && y < 32) || (y > 570 && y < 582));
        if (rail || postAt(x, y, 120, 1) || postAt(x, y, 670, -1))
            return 0.85;
        for (int i = 0; i < 8; ++i) {
            const double left = uprights[i] + (i % 2 ? 1 : -1) * std::tan(0.5 * M_PI / 180) * (y - 315);
            if (y >= 230 && y <= 400 && x >= left && x <= left + 12)
                return 0.85;
        }
        return 0.15;
    });
    const Detect::PerspectiveResult v = detect(scene, Detect::Family::Vertical);
    EXPECT_EQ(v.status, "NotEnoughLines");
    EXPECT_TRUE(v.points.empty());
    const Detect::PerspectiveResult full = detect(scene, Detect::Family::Full);
    ASSERT_EQ(full.status, "NotEnoughVerticalLines");
    const GeometryModel m = correctedBy(full.points);
    ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
    for (const double x : {30.0, 200.0, 600.0, 782.0}) {
        Point a, b;
        ASSERT_TRUE(m.ConverterChain().Forward({x, 230}, a) && m.ConverterChain().Forward({x, 400}, b));
        EXPECT_LE(std::fabs(std::atan2(b.x - a.x, b.y - a.y)) * 180 / M_PI, 0.1) << "upright at x = " << x;
    }
}

TEST(DeriveToolLines, FourLinesEqualsTheParallelCorrection)
{
    const Point a0{200, 100}, a1{150, 500}, b0{620, 90}, b1{660, 520};
    double out[16];
    ASSERT_TRUE(Detect::DeriveToolLines(true, a0, a1, b0, b1, W, H, out));
    GeometryParameters par;
    par.keystoningActive = true;
    par.tool = KeystoningTool::Parallel;
    par.points = {a0.x / W, a0.y / H, a1.x / W, a1.y / H, b0.x / W, b0.y / H, b1.x / W, b1.y / H};
    const GeometryModel pm(W, H, par);
    const GeometryModel fm = correctedBy(std::vector<double>(out, out + 16));
    ASSERT_TRUE(pm.IsValid());
    ASSERT_TRUE(fm.IsValid());
    for (double y = 0; y <= H; y += 150)
        for (double x = 0; x <= W; x += 200) {
            Point p, f;
            ASSERT_TRUE(pm.ConverterChain().Forward({x, y}, p));
            ASSERT_TRUE(fm.ConverterChain().Forward({x, y}, f));
            EXPECT_NEAR(p.x, f.x, 1e-6);
            EXPECT_NEAR(p.y, f.y, 1e-6);
        }
}

class AutoHorizon : public ::testing::TestWithParam<double> {};

TEST_P(AutoHorizon, FindsTheTiltWithinATenthOfADegree)
{
    const double tilt = GetParam();  // the scene turned clockwise by this
    const double a = tilt * M_PI / 180, c = std::cos(a), s = std::sin(a);
    Rgb8Image scene = Draw(W, H, [&](double x, double y) {
        // Level ground: horizontal bands and a few posts, turned about the centre.
        const double u = c * (x - W / 2) + s * (y - H / 2), v = -s * (x - W / 2) + c * (y - H / 2);
        const bool band = std::fmod(std::fabs(v) + 1000, 90) < 45;
        const bool post = std::fmod(std::fabs(u) + 1000, 160) < 12;
        return (band != post) ? 0.8 : 0.2;
    });
    std::vector<std::uint8_t> grey(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            grey[std::size_t(y) * W + x] = scene.Grey(x, y);
    const Detect::HorizonResult r = Detect::FitHorizon(Detect::DetectSegments(grey.data(), W, H, W));
    ASSERT_EQ(r.status, "Ok");
    EXPECT_NEAR(r.angleDeg, -tilt, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Detect, AutoHorizon, ::testing::Values(-4.0, 2.0, 7.5));

TEST(AutoHorizon, FlatGreyHasNoLines)
{
    std::vector<std::uint8_t> grey(std::size_t(W) * H, 100);
    EXPECT_EQ(Detect::FitHorizon(Detect::DetectSegments(grey.data(), W, H, W)).status, "NotEnoughLines");
}

} // namespace
