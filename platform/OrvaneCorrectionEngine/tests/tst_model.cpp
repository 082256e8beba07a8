// The whole pipeline: converters, automatic crop, reference-point perspectives.
#include "OrvaneCorrectionEngine/GeometryModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Orvane::Geometry;

namespace {

// Whole numbers, as the output sizes are compared with them directly; expressions that need
// fractions divide by a double, such as H / 20.0.
const int W = 1200, H = 800;

GeometryParameters withDistortion(DistortionType t, double intensity)
{
    GeometryParameters p;
    p.distortionActive = true;
    p.distortionType = t;
    p.distortionIntensity = intensity;
    return p;
}

// The points are x, y pairs as fractions of the picture, in the order top left, bottom left,
// bottom right, top right: the first is (144, 80) px. RectangleCornersBecomeARectangle depends on
// this order when it pairs corners into sides.
GeometryParameters withKeystoning()
{
    GeometryParameters p;
    p.keystoningActive = true;
    p.tool = KeystoningTool::Rectangle;
    p.points = {0.12, 0.1, 0.05, 0.9, 0.95, 0.95, 0.88, 0.08};
    return p;
}

struct ModelCase
{
    std::string name;
    std::function<GeometryParameters()> make;
};

// Each entry sets just the fields it is about and leaves the others at their defaults. The names
// become part of the test names, so they have to stay unique and free of spaces and punctuation.
const ModelCase kModelCases[] = {
    {"identity", [] { return GeometryParameters(); }},
    {"barrel", [] { return withDistortion(DistortionType::Barrel, 1.0); }},
    {"pincushion", [] { return withDistortion(DistortionType::Pincushion, 0.7); }},
    {"fisheye", [] { return withDistortion(DistortionType::Fisheye, 1.0); }},
    {"anamorphosisCylindrical", [] {
         GeometryParameters p;
         p.anamorphosisActive = true;
         p.anamorphosisVertical = 50;
         return p;
     }},
    {"anamorphosisSpherical", [] {
         GeometryParameters p;
         p.anamorphosisActive = true;
         p.anamorphosisType = AnamorphosisType::Spherical;
         return p;
     }},
    {"keystoning", [] { return withKeystoning(); }},
    {"tilts", [] {
         GeometryParameters p;
         p.keystoningActive = true;
         p.upDown = 60;
         p.leftRight = -40;
         p.hvRatio = 20;
         p.blendingPercent = 70;
         return p;
     }},
    {"horizon", [] {
         GeometryParameters p;
         // The horizon angle is set together with keystoningActive here, as in the other tests
         // that turn the picture.
         p.keystoningActive = p.horizonActive = true;
         p.horizonDeg = 2.0;
         return p;
     }},
    {"crop", [] {
         GeometryParameters p;
         p.cropActive = true;
         p.cropRect[0] = 0.1;
         p.cropRect[2] = 0.5;
         return p;
     }},
    {"everything", [] {
         // Starts from the keystoning case and stacks distortion, horizon, automatic crop and a
         // size bound on it, so that the round trip runs through the stages combined and not just
         // one by one.
         GeometryParameters p = withKeystoning();
         p.distortionActive = true;
         p.distortionType = DistortionType::Barrel;
         p.distortionIntensity = 0.6;
         p.horizonActive = true;
         p.horizonDeg = -3.5;
         p.cropActive = p.cropAuto = true;
         p.outputSizeBound = 700;
         return p;
     }},
};

// Eleven models times four output rotations make 44 tests, named like barrel_rot2.
class ConverterRoundTrip : public ::testing::TestWithParam<std::tuple<ModelCase, int>> {};

TEST_P(ConverterRoundTrip, ForwardThenBackwardReturns)
{
    GeometryParameters p = std::get<0>(GetParam()).make();
    p.outputRotation = std::get<1>(GetParam());
    const GeometryModel m(W, H, p);
    ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
    const Chain& c = m.ConverterChain();
    int inside = 0;
    // Samples lie 40 px apart down and 60 px apart across, from half an image before the frame to
    // half an image after it. That is 41 x 41 points, 21 x 21 of them on the picture or its
    // border.
    for (double y = -0.5 * H; y <= 1.5 * H; y += H / 20.0)
        for (double x = -0.5 * W; x <= 1.5 * W; x += W / 20.0) {
            Point o, b;
            // A point either direction refuses is skipped, so the count of inside points below is
            // what keeps a chain from passing by refusing.
            if (!c.Forward({x, y}, o) || !c.Backward(o, b))
                continue;
            const bool in = x >= 0 && x <= W && y >= 0 && y <= H;
            // Inside the picture the round trip has to close within a hundredth of a pixel;
            // outside it, half a pixel will do.
            const double tol = in ? 0.01 : 0.5;
            EXPECT_NEAR(b.x, x, tol) << x << "," << y;
            EXPECT_NEAR(b.y, y, tol) << x << "," << y;
            inside += in;
        }
    // Full barrel removal folds back beyond the image corners: those answer false.
    EXPECT_GE(inside, 21 * 21 * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Model, ConverterRoundTrip,
    ::testing::Combine(::testing::ValuesIn(kModelCases), ::testing::Values(0, 1, 2, 3)),
    [](const ::testing::TestParamInfo<std::tuple<ModelCase, int>>& i) {
        return std::get<0>(i.param).name + "_rot" + std::to_string(std::get<1>(i.param));
    });

TEST(Converter, QuarterTurnsAreExactAndSwapTheSize)
{
    GeometryParameters p;
    p.outputRotation = 1;
    const GeometryModel m(W, H, p);
    EXPECT_EQ(m.OutputWidth(), H);
    EXPECT_EQ(m.OutputHeight(), W);
    Point o;
    ASSERT_TRUE(m.ConverterChain().Forward({0, 0}, o));
    // The top-left corner of the original is the top-right one after a clockwise turn.
    EXPECT_EQ(o.x, double(H));
    EXPECT_EQ(o.y, 0.0);
}

// The crop rectangle's corners, traced back into D, lie in D within 0.1 px.
class CropAutoInside : public ::testing::TestWithParam<std::tuple<double, double>> {};

// A turned frame has empty corners, and the automatic crop has to avoid them. The rectangle comes
// as fractions of U, so the test scales it to pixels, checks its aspect, then traces its corners
// back into D. A turn keeps straight edges straight and D is a rectangle, so four corners inside
// put the whole crop inside.
TEST_P(CropAutoInside, LiesInsideTheValidRegion)
{
    GeometryParameters p;
    p.keystoningActive = p.horizonActive = true;
    p.horizonDeg = std::get<0>(GetParam());
    p.cropRatio = std::get<1>(GetParam());
    const GeometryModel m(W, H, p);
    ASSERT_TRUE(m.IsValid());
    const RectD r = m.CropRectAuto();
    ASSERT_GT(r.w, 0.05);
    ASSERT_GT(r.h, 0.05);
    // A positive ratio is the wanted width over height in pixels, zero asks for the picture's own,
    // 1200 / 800 = 1.5, and a negative one leaves the shape free. The fractions alone would not
    // do: U need not be square, so each is scaled by its own side first.
    if (p.cropRatio > 0) {
        EXPECT_NEAR(r.w * m.UWidth() / (r.h * m.UHeight()), p.cropRatio, 0.01);
    } else if (p.cropRatio == 0) {
        EXPECT_NEAR(r.w * m.UWidth() / (r.h * m.UHeight()), double(W) / H, 0.01);
    }
    const double xs[2] = {r.x * m.UWidth(), (r.x + r.w) * m.UWidth()};
    const double ys[2] = {r.y * m.UHeight(), (r.y + r.h) * m.UHeight()};
    for (double x : xs)
        for (double y : ys) {
            Point d;
            ASSERT_TRUE(m.DToU().Backward({x, y}, d));
            EXPECT_GE(d.x, -0.1);
            EXPECT_GE(d.y, -0.1);
            EXPECT_LE(d.x, m.DWidth() + 0.1);
            EXPECT_LE(d.y, m.DHeight() + 0.1);
        }
    // Not needlessly small: a 1° turn keeps most of the picture.
    if (p.horizonDeg == 1.0 && p.cropRatio < 0) {
        EXPECT_GT(r.w * r.h, 0.85);
    }
}

INSTANTIATE_TEST_SUITE_P(Model, CropAutoInside,
    ::testing::Combine(::testing::Values(1.0, 10.0, 45.0), ::testing::Values(-1.0, 0.0, 1.5)));

TEST(CropAuto, WholeFrameWithoutGeometry)
{
    // With no correction active the crop has to be exactly the full frame, hence the equality
    // checks without a tolerance.
    const GeometryModel m(W, H, GeometryParameters());
    const RectD r = m.CropRectAuto();
    EXPECT_EQ(r.x, 0.0);
    EXPECT_EQ(r.w, 1.0);
    EXPECT_EQ(r.h, 1.0);
}

// The perspective tools make their reference lines upright.
struct ToolCase
{
    const char* name;
    KeystoningTool tool;
    std::vector<double> points;  // normalised to D
    bool verticalOnly;
};

class PerspectiveTools : public ::testing::TestWithParam<ToolCase> {};

TEST_P(PerspectiveTools, ReferenceLinesComeOutAxisAligned)
{
    const ToolCase& t = GetParam();
    GeometryParameters p;
    p.keystoningActive = true;
    p.tool = t.tool;
    p.points = t.points;
    const GeometryModel m(W, H, p);
    ASSERT_TRUE(m.IsValid()) << m.ErrorMessage();
    // Takes a point as fractions of the picture through the whole chain. It returns a value, and
    // GoogleTest's ASSERT macros work only in functions returning void, so it uses EXPECT.
    auto map = [&](double nx, double ny) {
        Point o;
        EXPECT_TRUE(m.ConverterChain().Forward({nx * W, ny * H}, o));
        return o;
    };
    // Four numbers describe a line, x and y of both ends, so 8 numbers give two lines and 16 give
    // four.
    const size_t n = t.points.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        const Point a = map(t.points[4 * i], t.points[4 * i + 1]);
        const Point b = map(t.points[4 * i + 2], t.points[4 * i + 3]);
        // The direction is read from the mapped line: the longer extent decides which coordinate
        // has to agree at both ends. For parallelVertical the first line runs from (240, 80) to
        // (180, 720) px before correction, and its ends have to come out with the same x within
        // 0.5 px.
        const bool vertical = std::fabs(b.y - a.y) > std::fabs(b.x - a.x);
        if (vertical)
            EXPECT_NEAR(a.x, b.x, 0.5) << "line " << i;
        else
            EXPECT_NEAR(a.y, b.y, 0.5) << "line " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Model, PerspectiveTools, ::testing::Values(
    // Rectangle corners A (TL), B (BL), C (BR), D (TR): its sides as lines A-B, C-D, B-C, D-A.
    ToolCase{"parallelVertical", KeystoningTool::Parallel, {0.2, 0.1, 0.15, 0.9, 0.85, 0.9, 0.78, 0.12}, true},
    ToolCase{"parallelHorizontal", KeystoningTool::Parallel, {0.1, 0.2, 0.9, 0.25, 0.9, 0.8, 0.1, 0.7}, false},
    ToolCase{"fourLines", KeystoningTool::FourLines,
             {0.12, 0.1, 0.05, 0.9, 0.95, 0.95, 0.88, 0.08, 0.95, 0.95, 0.05, 0.9, 0.88, 0.08, 0.12, 0.1}, false}),
    [](const ::testing::TestParamInfo<ToolCase>& i) { return std::string(i.param.name); });

TEST(PerspectiveTools, RectangleCornersBecomeARectangle)
{
    GeometryParameters p = withKeystoning();
    const GeometryModel m(W, H, p);
    ASSERT_TRUE(m.IsValid());
    Point c[4];
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(m.ConverterChain().Forward({p.points[2 * i] * W, p.points[2 * i + 1] * H}, c[i]));
    EXPECT_NEAR(c[0].x, c[1].x, 0.5);  // left side
    EXPECT_NEAR(c[2].x, c[3].x, 0.5);  // right side
    EXPECT_NEAR(c[0].y, c[3].y, 0.5);  // top
    EXPECT_NEAR(c[1].y, c[2].y, 0.5);  // bottom
}

TEST(PerspectiveTools, DegeneratePointsCannotBeRendered)
{
    GeometryParameters p;
    p.keystoningActive = true;
    p.tool = KeystoningTool::Rectangle;
    // The four corners collapse onto two places, (600, 400) and (720, 480) px, so they span no
    // area and no perspective follows from them.
    p.points = {0.5, 0.5, 0.5, 0.5, 0.6, 0.6, 0.6, 0.6};
    EXPECT_FALSE(GeometryModel(W, H, p).IsValid());
    p.tool = KeystoningTool::Parallel;
    p.points = {0.2, 0.1, 0.2, 0.9, 0.1, 0.5, 0.9, 0.5};  // one vertical, one horizontal
    EXPECT_FALSE(GeometryModel(W, H, p).IsValid());
}

TEST(PerspectiveTools, DefaultParallelLinesAreTheIdentity)
{
    GeometryParameters p;
    p.keystoningActive = true;
    p.tool = KeystoningTool::Parallel;
    // Two upright lines at a quarter and three quarters of the width are parallel already, so
    // neither the size nor a point such as (100, 700) may move.
    p.points = {0.25, 0.25, 0.25, 0.75, 0.75, 0.75, 0.75, 0.25};
    const GeometryModel m(W, H, p);
    ASSERT_TRUE(m.IsValid());
    EXPECT_EQ(m.OutputWidth(), W);
    EXPECT_EQ(m.OutputHeight(), H);
    Point o;
    ASSERT_TRUE(m.ConverterChain().Forward({100, 700}, o));
    EXPECT_NEAR(o.x, 100, 1e-6);
    EXPECT_NEAR(o.y, 700, 1e-6);
}

TEST(Tilts, PositiveUpDownWidensTheTopAndLeftRightTheRight)
{
    GeometryParameters p;
    p.keystoningActive = true;
    p.upDown = 50;
    GeometryModel m(W, H, p);
    Point tl, tr, bl, br;
    m.ConverterChain().Forward({0, 0}, tl);
    m.ConverterChain().Forward({W, 0}, tr);
    m.ConverterChain().Forward({0, H}, bl);
    m.ConverterChain().Forward({W, H}, br);
    // Compares the mapped width of the top edge with that of the bottom edge; the 10 px keep
    // rounding from passing as a tilt. The second half does the same for the right and left edges.
    EXPECT_GT(tr.x - tl.x, br.x - bl.x + 10);
    p.upDown = 0;
    p.leftRight = 50;
    GeometryModel n(W, H, p);
    n.ConverterChain().Forward({0, 0}, tl);
    n.ConverterChain().Forward({0, H}, bl);
    n.ConverterChain().Forward({W, 0}, tr);
    n.ConverterChain().Forward({W, H}, br);
    EXPECT_GT(br.y - tr.y, bl.y - tl.y + 10);
}

// The quadrilateral is 0.02 x 1200 = 24 px wide at the top and 480 px at the bottom. Making both
// sides upright has to stretch the top twentyfold against the bottom, on top of strong tilts, and
// the model has to report itself invalid.
TEST(Size, TooLargeOutputFails)
{
    GeometryParameters p;
    p.keystoningActive = true;
    p.upDown = 125;
    p.leftRight = 125;
    p.keepCenter = false;
    p.tool = KeystoningTool::Rectangle;
    // A tiny quadrilateral stretched to a rectangle blows the frame up.
    p.points = {0.49, 0.49, 0.3, 0.99, 0.7, 0.99, 0.51, 0.49};
    EXPECT_FALSE(GeometryModel(W, H, p).IsValid());
}

// A round subject near the edge of a wide-angle picture is stretched radially;
// anamorphosis brings it back closer to round.
double edgeSubjectAspect(const GeometryParameters& p)
{
    const GeometryModel m(W, H, p);
    EXPECT_TRUE(m.IsValid());
    // The focal length the model uses: 24 mm equivalent on the diagonal.
    const double f = 24.0 / 43.2666 * std::hypot(W, H);
    const double theta0 = std::atan((W / 2 - 60) / f), half = 0.05;
    double rmin = 1e9, rmax = -1e9, tmin = 1e9, tmax = -1e9;
    for (int k = 0; k < 64; ++k) {
        // Directions on a small cone about theta0 in the horizontal plane, seen rectilinearly.
        const double a = 2 * M_PI * k / 64;
        // The direction is the centre (sin, 0, cos) plus a circle of radius 0.05 in the plane at
        // right angles to it. Dividing by dz then projects it onto the flat picture.
        const double dx = std::sin(theta0) + half * std::cos(a) * std::cos(theta0);
        const double dz = std::cos(theta0) - half * std::cos(a) * std::sin(theta0);
        const double dy = half * std::sin(a);
        Point o;
        EXPECT_TRUE(m.ConverterChain().Forward({W / 2 + f * dx / dz, H / 2 + f * dy / dz}, o));
        // The subject sits level with the picture's centre, so x is its radial direction and y the
        // tangential one.
        rmin = std::min(rmin, o.x);
        rmax = std::max(rmax, o.x);
        tmin = std::min(tmin, o.y);
        tmax = std::max(tmax, o.y);
    }
    return (rmax - rmin) / (tmax - tmin);
}

TEST(Anamorphosis, EdgeSubjectsComeBackCloserToRound)
{
    const double before = edgeSubjectAspect(GeometryParameters());
    GeometryParameters cyl;
    cyl.anamorphosisActive = true;
    GeometryParameters sph = cyl;
    sph.anamorphosisType = AnamorphosisType::Spherical;
    sph.anamorphosisRadial = 100;
    EXPECT_GT(before, 1.15);
    // The remaining error has to be under half of the uncorrected one: with about 1.21 before, the
    // result has to lie within roughly 0.10 of round.
    EXPECT_LT(std::fabs(edgeSubjectAspect(cyl) - 1.0), 0.5 * (before - 1.0));
    EXPECT_LT(std::fabs(edgeSubjectAspect(sph) - 1.0), 0.5 * (before - 1.0));
}

} // namespace
