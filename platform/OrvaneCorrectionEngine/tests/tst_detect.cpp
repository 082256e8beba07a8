// Automatic perspective and horizon on drawn scenes with known geometry.
#include "OrvaneCorrectionEngine/AutoDetect.h"
#include "OrvaneCorrectionEngine/GeometryModel.h"
#include "OrvaneCorrectionEngine/Renderer.h"
#include "TestScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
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

// A bar `width` pixels wide from (x0, y0) to (x1, y1).
bool onBar(double x, double y, double x0, double y0, double x1, double y1, double width)
{
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    const double along = ((x - x0) * dx + (y - y0) * dy) / len, across = ((x - x0) * dy - (y - y0) * dx) / len;
    return along >= 0 && along <= len && std::fabs(across) <= width / 2;
}

// A bar from its foot, `length` long, leaning by `leanDeg` (positive: its top to the right).
bool onLeaningBar(double x, double y, double footX, double footY, double length, double leanDeg, double width)
{
    const double a = leanDeg * M_PI / 180;
    return onBar(x, y, footX, footY, footX + length * std::sin(a), footY - length * std::cos(a), width);
}

// How strongly a correction changes the picture: the largest lean it gives to the frame's sides and
// middle (plumb lines of the picture), and how much it squeezes the frame.
struct Strength
{
    double leanDeg = 0;
    double squeeze = 1;
};

Strength strengthOf(const Detect::PerspectiveResult& r)
{
    Strength s;
    if (r.points.empty())
        return s;
    const GeometryModel m = correctedBy(r.points);
    EXPECT_TRUE(m.IsValid()) << m.ErrorMessage();
    for (const double x : {0.0, W / 2.0, double(W)}) {
        Point a, b;
        EXPECT_TRUE(m.ConverterChain().Forward({x, 0}, a) && m.ConverterChain().Forward({x, double(H)}, b));
        s.leanDeg = std::max(s.leanDeg, std::fabs(std::atan2(b.x - a.x, b.y - a.y)) * 180 / M_PI);
    }
    s.squeeze = Detect::FrameSqueeze(r.points, W, H);
    return s;
}

struct WeakEvidenceCase
{
    const char* name;
    std::function<double(double, double)> scene;
};

void PrintTo(const WeakEvidenceCase& c, std::ostream* os)
{
    *os << c.name;
}

// Pictures in which nothing is plumb, or too little says what is: the automatic perspective leaves
// them alone, or nearly.
class WeakEvidence : public ::testing::TestWithParam<WeakEvidenceCase> {};

TEST_P(WeakEvidence, GetsNoStrongCorrection)
{
    const Rgb8Image scene = Draw(W, H, GetParam().scene);
    for (const Detect::Family family : {Detect::Family::Vertical, Detect::Family::Full}) {
        const Detect::PerspectiveResult r = detect(scene, family);
        const Strength s = strengthOf(r);
        EXPECT_LE(s.leanDeg, 1.0) << r.status;
        EXPECT_GE(s.squeeze, 0.9) << r.status;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AutoPerspective, WeakEvidence,
    ::testing::Values(
        // Trunks on a hillside, each tilted its own way; two on either side lean towards each other
        // by 10 degrees as if photographed from below, and their four edges meet above the frame.
        WeakEvidenceCase{"TiltedTrunks",
                         [](double x, double y) {
                             struct Trunk
                             {
                                 double foot, lean, length;
                             };
                             const Trunk trunks[] = {{130, 10, 300}, {300, -3, 220}, {420, 14, 260},
                                                     {560, 4, 200}, {690, -10, 300}};
                             const double ground = 330 + 0.25 * x;  // the slope falls to the right
                             for (const Trunk& t : trunks)
                                 if (onLeaningBar(x, y, t.foot, 330 + 0.25 * t.foot + 5, t.length, t.lean, 12))
                                     return 0.1;
                             return y > ground ? 0.35 : 0.8;
                         }},
        // Steep roofs of three houses whose walls the hedge hides, below a mountain's flanks: every
        // edge leans by 15 to 22 degrees, the roofs' left slopes all alike.
        WeakEvidenceCase{"RoofsAndSlopes",
                         [](double x, double y) {
                             if (y > 470)
                                 return 0.3;  // the hedge
                             const double roofs[] = {150, 400, 650};
                             for (const double apex : roofs) {
                                 const double half = std::tan(18 * M_PI / 180) * (y - 220);
                                 if (y > 220 && x > apex - half && x < apex + half * 0.8)
                                     return 0.55;
                             }
                             const double flank = std::tan(22 * M_PI / 180) * (y + 100);
                             return std::fabs(x - 400) < flank - 300 ? 0.75 : 0.9;
                         }},
        // Two short thin posts, one leaning 6 degrees to the right and one 6 degrees to the left:
        // any two lines meet somewhere.
        WeakEvidenceCase{"TwoShortPostsThatDisagree",
                         [](double x, double y) {
                             if (onLeaningBar(x, y, 200, 400, 90, 6, 2) || onLeaningBar(x, y, 600, 400, 90, -6, 2))
                                 return 0.9;
                             return 0.3;
                         }}),
    [](const ::testing::TestParamInfo<WeakEvidenceCase>& info) { return std::string(info.param.name); });

TEST(AutoPerspective, TallTowerFromBelowIsCorrectedInFull)
{
    // Camera tilted well up at a tower: its outline and a pilaster give four long edges, all meeting
    // 1500 px above the frame, two frame heights above its middle. Few lines, but long ones.
    const Point vanishing{400, -900};
    auto edgeX = [&](double footX, double y) { return footX + (vanishing.x - footX) * (590 - y) / (590 - vanishing.y); };
    const Rgb8Image scene = Draw(W, H, [&](double x, double y) {
        if (y > 590)
            return 0.2;
        if (y < 40 || x < edgeX(280, y) || x > edgeX(520, y))
            return 0.5;  // sky
        return (x > edgeX(385, y) && x < edgeX(415, y)) ? 0.65 : 0.85;
    });
    for (const Detect::Family family : {Detect::Family::Vertical, Detect::Family::Full}) {
        const Detect::PerspectiveResult r = detect(scene, family);
        ASSERT_FALSE(r.points.empty()) << r.status;
        // "Full" may level the tower's top and foot as well: they are horizontal already.
        if (family == Detect::Family::Vertical) {
            EXPECT_EQ(r.status, "Ok");
        }
        EXPECT_EQ(r.lines, 4);
        const GeometryModel m = correctedBy(r.points);
        ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
        for (const double foot : {280.0, 385.0, 415.0, 520.0}) {
            Point a, b;
            ASSERT_TRUE(m.ConverterChain().Forward({edgeX(foot, 60), 60}, a)
                        && m.ConverterChain().Forward({edgeX(foot, 580), 580}, b));
            EXPECT_LE(std::fabs(std::atan2(b.x - a.x, b.y - a.y)) * 180 / M_PI, 0.1) << "edge from x = " << foot;
        }
        EXPECT_LT(Detect::FrameSqueeze(r.points, W, H), 0.7);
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
