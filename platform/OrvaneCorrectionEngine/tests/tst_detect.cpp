// Automatic perspective and horizon on drawn scenes with known geometry.
#include "OrvaneCorrectionEngine/AutoDetect.h"
#include "OrvaneCorrectionEngine/GeometryModel.h"
#include "OrvaneCorrectionEngine/Renderer.h"
#include "TestScenes.h"

#include <gtest/gtest.h>

#include <cmath>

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
