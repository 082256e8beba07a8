// Each stage alone: exact inverse, and known coordinates.
#include "OrvaneCorrectionEngine/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Orvane::Geometry;

namespace {

// Norm is half the diagonal, hypot(1200, 800) / 2 = 721.11 px, so a normalised radius of 1 reaches
// the image corners.
const double W = 1200, H = 800;
const Point C{W / 2, H / 2};
const double Norm = std::hypot(W, H) / 2;

struct StageCase
{
    std::string name;
    // A factory rather than a finished stage: each test builds its own when it runs.
    std::function<StagePtr()> make;
};

// GoogleTest prints a parameter through this operator in its messages; without it the struct would
// show as raw bytes.
std::ostream& operator<<(std::ostream& os, const StageCase& c) { return os << c.name; }

// Corner i of src goes to corner i of dst. StageKnownPoints repeats two of these pairs as
// literals, (80, 760) to (100, 700) and (1050, 120) to (1100, 100), so a corner changed here has
// to change there too.
Matrix3 samplePerspective()
{
    const Point src[4] = {{100, 50}, {80, 760}, {1150, 700}, {1050, 120}};
    const Point dst[4] = {{100, 100}, {100, 700}, {1100, 700}, {1100, 100}};
    Matrix3 h;
    HomographyFromQuads(src, dst, h);
    return h;
}

class StageRoundTrip : public ::testing::TestWithParam<StageCase> {};

TEST_P(StageRoundTrip, ForwardThenBackwardIsIdentity)
{
    const StagePtr s = GetParam().make();
    int answered = 0;
    // The grid reaches half an image beyond each edge: 33 rows 50 px apart and 33 columns 75 px
    // apart. A stage may refuse a point going forward, but once it gives an image, the way back
    // has to answer and return within 1e-6 px.
    for (double y = -0.5 * H; y <= 1.5 * H; y += H / 16)
        for (double x = -0.5 * W; x <= 1.5 * W; x += W / 16) {
            Point f, b;
            if (!s->Forward({x, y}, f))
                continue;
            ASSERT_TRUE(s->Backward(f, b)) << x << "," << y;
            EXPECT_NEAR(b.x, x, 1e-6) << x << "," << y;
            EXPECT_NEAR(b.y, y, 1e-6) << x << "," << y;
            ++answered;
        }
    // Inside the image every stage answers.
    EXPECT_GT(answered, 17 * 17 / 4);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageRoundTrip, ::testing::Values(
    StageCase{"crop", [] { return AffineStage::Translation(-120, -33); }},
    StageCase{"rotation", [] { return AffineStage::Rotation(7.5, C, {700, 500}); }},
    StageCase{"horizon", [] { return AffineStage::Rotation(-2.0, C, C); }},
    StageCase{"quarter1", [] { return AffineStage::QuarterTurns(1, W, H); }},
    StageCase{"quarter2", [] { return AffineStage::QuarterTurns(2, W, H); }},
    StageCase{"quarter3", [] { return AffineStage::QuarterTurns(3, W, H); }},
    StageCase{"perspective", [] { return std::make_shared<HomographyStage>(samplePerspective()); }},
    StageCase{"barrel", [] { return std::make_shared<RadialStage>(RadialStage::Model::Polynomial, C, C, Norm, -0.2); }},
    StageCase{"pincushion", [] { return std::make_shared<RadialStage>(RadialStage::Model::Polynomial, C, C, Norm, 0.25, 0.02); }},
    StageCase{"fisheye", [] { return std::make_shared<RadialStage>(RadialStage::Model::Fisheye, C, C, Norm, 1.0); }},
    StageCase{"anamorphosisSpherical", [] { return std::make_shared<RadialStage>(RadialStage::Model::Stereographic, C, C, Norm, 1.5, 0.8); }},
    StageCase{"anamorphosisX", [] { return std::make_shared<CylindricalStage>(true, C, 900, 1.0); }},
    StageCase{"anamorphosisY", [] { return std::make_shared<CylindricalStage>(false, C, 900, 2.0); }}),
    [](const ::testing::TestParamInfo<StageCase>& i) { return i.param.name; });

struct KnownPoint
{
    const char* name;
    std::function<StagePtr()> make;
    Point in, out;
};

class StageKnownPoints : public ::testing::TestWithParam<KnownPoint> {};

TEST_P(StageKnownPoints, MapsWhereExpected)
{
    const KnownPoint& k = GetParam();
    Point out;
    // ASSERT rather than EXPECT: a refused point leaves nothing meaningful to compare below.
    ASSERT_TRUE(k.make()->Forward(k.in, out));
    EXPECT_NEAR(out.x, k.out.x, 1e-9);
    EXPECT_NEAR(out.y, k.out.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageKnownPoints, ::testing::Values(
    // Clockwise on screen: right of the centre goes below it.
    KnownPoint{"rotation90", [] { return AffineStage::Rotation(90, C, C); }, {C.x + 100, C.y}, {C.x, C.y + 100}},
    KnownPoint{"rotation30", [] { return AffineStage::Rotation(30, {0, 0}, {0, 0}); }, {2, 0}, {std::sqrt(3.0), 1}},
    KnownPoint{"quarter1Origin", [] { return AffineStage::QuarterTurns(1, W, H); }, {0, 0}, {H, 0}},
    KnownPoint{"quarter3Origin", [] { return AffineStage::QuarterTurns(3, W, H); }, {0, 0}, {0, W}},
    KnownPoint{"quarter2Corner", [] { return AffineStage::QuarterTurns(2, W, H); }, {W, H}, {0, 0}},
    KnownPoint{"perspectiveCorner", [] { return std::make_shared<HomographyStage>(samplePerspective()); }, {80, 760}, {100, 700}},
    KnownPoint{"perspectiveCorner2", [] { return std::make_shared<HomographyStage>(samplePerspective()); }, {1050, 120}, {1100, 100}},
    KnownPoint{"radialCentre", [] { return std::make_shared<RadialStage>(RadialStage::Model::Polynomial, C, C, Norm, 0.3); }, C, C}),
    [](const ::testing::TestParamInfo<KnownPoint>& i) { return std::string(i.param.name); });

TEST(Homography, FailsBehindTheVanishingLine)
{
    // A strong tilt puts the vanishing line inside the frame: points beyond it have no image.
    const Matrix3 h{1, 0, 0, 0, 1, 0, 0, -0.002, 1};
    // The third row gives w = 1 - 0.002 y, which is zero at y = 500. The point at y = 100 has w =
    // 0.8 and maps; at y = 600 w is -0.2 and Forward has to refuse it.
    HomographyStage s(h);
    Point out;
    EXPECT_TRUE(s.Forward({10, 100}, out));
    EXPECT_FALSE(s.Forward({10, 600}, out));
}

TEST(Radial, PolynomialMatchesTheSourceModel)
{
    RadialStage s(RadialStage::Model::Polynomial, C, C, Norm, -0.1, 0.01, 0.0);
    // A destination point at half the half-diagonal samples r (1 + k1 r² + k2 r⁴).
    const double r = 0.5;
    Point in;
    // Backward runs from the corrected picture to the source. At r = 0.5 the factor is 1 - 0.025 +
    // 0.000625 = 0.975625, so a destination offset of 360.56 px samples the source at an offset of
    // 351.77 px.
    ASSERT_TRUE(s.Backward({C.x + r * Norm, C.y}, in));
    EXPECT_NEAR(in.x - C.x, Norm * r * (1 - 0.1 * r * r + 0.01 * r * r * r * r), 1e-9);
    EXPECT_NEAR(in.y, C.y, 1e-12);
}

} // namespace
