// The public engine calls on images built from the tests' own pixels.
#include "OrvaneCorrectionEngine/CorrectionEngine.h"
#include "TestScenes.h"

#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/Logging.h>
#include <OrvaneFramework/PixelData.h>
#include <OrvaneFramework/Progress.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace Orvane;
using namespace TestScenes;

namespace {

// If Initialize fails here, the ASSERT stops gtest from running the test body, but TearDown still
// runs, so Finalize is called in that case too.
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Engine::Initialize(Engine::Configuration())); }
    void TearDown() override { Engine::Finalize(); }
};

// The image keeps pointing at the scene's pixels: the scene must outlive it.
ObjectRef<Image> imageOf(const Rgb8Image& scene)
{
    // CreateNoOwnership takes a mutable pointer, hence the const_cast. The wrapper is freed on
    // return, so what has to stay alive for the image is the pixel array in the scene, not this
    // object.
    std::unique_ptr<PixelData> pd(PixelData::CreateNoOwnership(const_cast<std::uint8_t*>(scene.pixels.data()),
                                                               kSampleTypeUInt8, kSampleLayoutRGB, scene.width, scene.height));
    return ObjectRef<Image>::Adopt(CreateImageFromPixelData(*pd));
}

// One soft dot per 50-pixel cell, centred at 25, 75, 125 and so on. For x = 130 the nearest centre
// is floor(2.6) * 50 + 25 = 125, so dx = 5. The brightness falls to about 0.01 at 6 pixels from
// the centre, which keeps neighbouring dots well apart for centroid measurements.
Rgb8Image dots(int w, int h)
{
    return Draw(w, h, [](double x, double y) {
        const double dx = x - (std::floor(x / 50) * 50 + 25), dy = y - (std::floor(y / 50) * 50 + 25);
        return std::exp(-(dx * dx + dy * dy) / 8.0);
    });
}

// Asks the target for its size at the level first, because the render needs a buffer of exactly
// that size. The checks are EXPECT, since gtest's ASSERT macros cannot be used in a function that
// returns a value; after a failure the caller still gets an image back.
Rgb8Image renderAt(Target* t, unsigned level)
{
    int w = 0, h = 0;
    EXPECT_TRUE(t->ComputeScaledOutputSize(level, w, h));
    PixelData pd(kSampleTypeUInt8, kSampleLayoutRGB, w, h);
    EXPECT_TRUE(t->ComputeScaledOutputImage(pd, level, nullptr)) << t->GetError().message;
    Rgb8Image out(w, h);
    // One copy for the whole picture relies on the rows lying back to back, width * 3 bytes each,
    // in both buffers.
    std::memcpy(out.pixels.data(), pd.ConstBuffer(), out.pixels.size());
    return out;
}

// A facade seen with a tilted camera: verticals converge.
// A facade shot from below: its outline and its columns of tall windows converge upwards.
Rgb8Image facade()
{
    return Draw(800, 600, [](double x, double y) {
        const double t = (y - 60) / 480;  // 0 at the top edge, 1 at the bottom
        if (t < 0 || t > 1)
            return 0.15;
        // The wall runs from x = 230 to 570 at the top edge and from 120 to 690 at the bottom, so
        // both sides lean inwards going up.
        const double left = 230 - 110 * t, right = 570 + 120 * t;
        if (x < left || x > right)
            return 0.15;
        // u is the fraction of the wall's width at this height, so a constant u is a straight line
        // that converges with the outline. The first window's left edge, u = 0.3 / 4 = 0.075, goes
        // from x = 255.5 at the top to 162.75 at the bottom.
        const double u = (x - left) / (right - left);
        // Cuts the wall into 4 columns and 5 rows; fx and fy are the position inside one cell.
        const double fx = u * 4 - std::floor(u * 4), fy = t * 5 - std::floor(t * 5);
        return (fx > 0.3 && fx < 0.7 && fy > 0.15 && fy < 0.85) ? 0.35 : 0.85;
    });
}

// Uses plain TEST because it drives Initialize and Finalize itself and must begin without the
// fixture's running engine.
TEST(Engine, InitializeNeedsApiVersionTwoAndFinalizeFailsSoftly)
{
    Engine::Configuration c;
    c.apiVersion = 3;
    EXPECT_FALSE(Engine::Initialize(c));
    const Rgb8Image scene(64, 64, 10);
    ObjectRef<Image> img = imageOf(scene);
    // The agent is made while no engine is running and is used again after the successful
    // Initialize below, so a refused AddTarget must not spoil it for later calls.
    Agent agent(img.get());
    EXPECT_EQ(agent.AddTarget(2, Dictionary()), nullptr);
    // The same missing file answers 8 while the engine is down and 7 once it is up, so the
    // engine's state is reported ahead of the file's.
    EXPECT_EQ(Engine::IsImageSupported("/nonexistent.jpg"), 8);
    ASSERT_TRUE(Engine::Initialize(Engine::Configuration()));
    Target* t = agent.AddTarget(2, Dictionary());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Engine::IsImageSupported("/nonexistent.jpg"), 7);
    Engine::Finalize();
    EXPECT_EQ(agent.AddTarget(2, Dictionary()), nullptr);
    EXPECT_EQ(Engine::IsImageSupported("/nonexistent.jpg"), 8);
    PixelData pd(kSampleTypeUInt8, kSampleLayoutRGB, 64, 64);
    // The target was made while the engine was up. After Finalize its pointer must still be
    // callable and answer false rather than crash.
    EXPECT_FALSE(t->ComputeScaledOutputImage(pd, 0, nullptr));
}

TEST_F(EngineTest, RealPhotographIsSupportedAndRenders)
{
    const char* path = "/usr/share/wallpapers/Flow/contents/images/720x1440.jpg";
    // The photograph belongs to the desktop installation, so a machine without it skips the test
    // instead of failing.
    if (!std::ifstream(path).good())
        GTEST_SKIP() << "no wallpaper photographs installed";
    EXPECT_EQ(Engine::IsImageSupported(path), 0);
    Status st;
    ObjectRef<Image> img = ObjectRef<Image>::Adopt(LoadFullImage(path, kFileFormatNone, Dictionary(), st));
    ASSERT_TRUE(img) << st.message;
    Agent agent(img.get());
    Target* t = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningMode", "Auto"},
                                    {"KeystoningHorizonActive", true}, {"KeystoningHorizon", 3.0},
                                    {"CropActive", true}, {"CropAuto", true}});
    ASSERT_NE(t, nullptr);
    const Rgb8Image out = renderAt(t, 1);
    // A deliberately loose bound: the turn, the keystoning and the automatic crop all take
    // something off the width, and the exact amount depends on the photograph.
    EXPECT_GT(out.width, 100);
    EXPECT_TRUE(t->GetOutputParams().HasValueForKey("KeystoningAutoStatus"));
}

TEST_F(EngineTest, SixteenBitPicturesKeepTheirDepth)
{
    // Every sample has the same value, so resampling during the turn cannot change it in the
    // interior, and the centre can be compared exactly.
    std::vector<std::uint16_t> host(std::size_t(64) * 48 * 3, 0x1234);
    std::unique_ptr<PixelData> pd(PixelData::CreateNoOwnership(host.data(), kSampleTypeUInt16Host, kSampleLayoutRGB, 64, 48));
    ObjectRef<Image> img = ObjectRef<Image>::Adopt(CreateImageFromPixelData(*pd));
    ASSERT_TRUE(img);
    Agent agent(img.get());
    Target* t = agent.AddTarget(1, {{"KeystoningActive", true}, {"KeystoningHorizonActive", true}, {"KeystoningHorizon", 10.0}});
    int w, h;
    ASSERT_TRUE(t->ComputeScaledOutputSize(0, w, h));
    PixelData wide(kSampleTypeUInt16, kSampleLayoutRGB, w, h), narrow(kSampleTypeUInt8, kSampleLayoutRGB, w, h);
    ASSERT_TRUE(t->ComputeScaledOutputImage(wide, 0, nullptr));
    ASSERT_TRUE(t->ComputeScaledOutputImage(narrow, 0, nullptr));
    // Index of the first sample of the centre pixel. The centre is used because the 10 degree turn
    // leaves it covered by the picture, unlike the corners.
    const std::size_t centre = (std::size_t(h / 2) * w + w / 2) * 3;
    EXPECT_EQ(static_cast<const std::uint16_t*>(wide.ConstBuffer())[centre], 0x1234);
    // Scaling to 8 bits rounds to nearest: 0x1234 is 4660, and (4660 * 255 + 32767) / 65535 gives
    // 18.
    EXPECT_EQ(static_cast<const std::uint8_t*>(narrow.ConstBuffer())[centre], (0x1234 * 255 + 32767) / 65535);
    // Each pixel of this layout is read below as one 32-bit word with alpha in its top byte, so
    // the shift by 24 leaves alpha alone.
    PixelData argb(kSampleTypeUInt8, kSampleLayoutARGB32Premultiplied, w, h);
    ASSERT_TRUE(t->ComputeScaledOutputImage(argb, 0, nullptr));
    // A turned frame leaves its corners transparent.
    EXPECT_EQ(static_cast<const std::uint32_t*>(argb.ConstBuffer())[0] >> 24, 0u);
}

TEST_F(EngineTest, LevelSizesAndRegions)
{
    const Rgb8Image scene(1001, 750, 100);
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    Target* t = agent.AddTarget(2, Dictionary());
    int w, h;
    ASSERT_TRUE(t->ComputeScaledOutputSize(0, w, h));
    EXPECT_EQ(w, 1001);
    EXPECT_EQ(h, 750);
    // Each level halves the sides and a remainder rounds up: 1001 / 4 = 250.25 becomes 251, and
    // 750 / 4 = 187.5 becomes 188.
    ASSERT_TRUE(t->ComputeScaledOutputSize(2, w, h));
    EXPECT_EQ(w, 251);
    EXPECT_EQ(h, 188);
    Rect s;
    // The edges are scaled, not the width. The left edge 101 / 2 rounds down to 50, the right edge
    // (101 + 301) / 2 is 201, and so the width is 201 - 50 = 151.
    ASSERT_TRUE(t->ComputeScaledDownOutputRect(1, Rect(101, 50, 301, 200), s));
    EXPECT_EQ(s, Rect(50, 25, 151, 100));
    // A rectangle wholly outside the output has no scaled counterpart and is refused.
    EXPECT_FALSE(t->ComputeScaledDownOutputRect(1, Rect(2000, 0, 10, 10), s));
    // The buffer must match the size of the level; 10 x 10 for a 1001 x 750 output is refused
    // rather than filled in part.
    PixelData wrong(kSampleTypeUInt8, kSampleLayoutRGB, 10, 10);
    EXPECT_FALSE(t->ComputeScaledOutputImage(wrong, 0, nullptr));
}

TEST_F(EngineTest, WholeImageAtLevelOneEqualsFourTiles)
{
    const Rgb8Image scene = dots(600, 400);
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    // Keystoning and lens distortion together make the mapping non-linear, so a tile that computed
    // its positions from its own origin instead of the whole picture's would show up as a
    // difference.
    Target* t = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningUpDown", 30}, {"DistortionActive", true},
                                    {"DistortionType", "Barrel"}, {"DistortionIntensity", 0.5}});
    int W0, H0;
    ASSERT_TRUE(t->ComputeScaledOutputSize(0, W0, H0));
    // Crop to even sides (the uncropped output is the crop's frame here).
    Dictionary even = t->GetParameters();
    even.SetValueForKey("CropActive", true);
    // The integer division drops an odd last column or row: a width of 601 gives the fraction 600
    // / 601. Odd sides would leave half a pixel at the far edge on level 1.
    even.SetValueForKey("CropRect", ValueArray{0.0, 0.0, 2.0 * (W0 / 2) / W0, 2.0 * (H0 / 2) / H0});
    t->SetParameters(even);
    ASSERT_TRUE(t->ComputeScaledOutputSize(0, W0, H0));
    ASSERT_EQ(W0 % 2, 0);
    ASSERT_EQ(H0 % 2, 0);
    const Rgb8Image whole = renderAt(t, 1);
    // Tile borders fall on even full-resolution coordinates, so each joint is a whole pixel at
    // level 1. With W0 = 602 the middle border is 2 * 150 = 300, which is column 150 of the
    // half-size picture.
    const int ex[3] = {0, 2 * (W0 / 4), W0}, ey[3] = {0, 2 * (H0 / 4), H0};
    for (int ty = 0; ty < 2; ++ty)
        for (int tx = 0; tx < 2; ++tx) {
            Rect s;
            const Rect f(ex[tx], ey[ty], ex[tx + 1] - ex[tx], ey[ty + 1] - ey[ty]);
            // Gives the tile's place and size in level 1 pixels, used both for the buffer and for
            // finding the matching pixels in the whole picture. The render call itself takes the
            // full-resolution rectangle.
            ASSERT_TRUE(t->ComputeScaledDownOutputRect(1, f, s));
            PixelData pd(kSampleTypeUInt8, kSampleLayoutRGB, s.width, s.height);
            ASSERT_TRUE(t->ComputeScaledOutputSubImage(pd, 1, f.left, f.top, f.width, f.height, nullptr));
            const auto* p = static_cast<const std::uint8_t*>(pd.ConstBuffer());
            int diff = 0;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    diff = std::max(diff, std::abs(int(p[(y * s.width + x) * 3 + 1]) - whole.Grey(s.left + x, s.top + y)));
            // One grey step is allowed for rounding; a seam or a shifted tile would differ by far
            // more on the steep flanks of the dots.
            EXPECT_LE(diff, 1) << tx << "," << ty;
        }
}

TEST_F(EngineTest, ConvertedPointsLandOnTheirFeature)
{
    const Rgb8Image scene = dots(500, 400);
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    Target* t = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningHorizonActive", true},
                                    {"KeystoningHorizon", 4.0}, {"OutputRotation", 1}});
    // The target is prepared before its output parameters are read, because the converter below is
    // built from those parameters.
    ASSERT_TRUE(t->EnsurePrepared(0));
    const Dictionary out = t->GetOutputParams(0, false);
    ICoordConverter* c = t->GetCoordConverterFromOutputParams(out);
    ASSERT_NE(c, nullptr);
    const Rgb8Image pix = renderAt(t, 0);
    int checked = 0;
    // The scene holds 10 x 8 dots. The outermost ring is left out, as the 4 degree turn may push
    // it to the edge of the output, which leaves 8 * 6 = 48 dots.
    for (int j = 1; j < 7; ++j)
        for (int i = 1; i < 9; ++i) {
            float ox, oy, bx, by;
            ASSERT_TRUE(c->ConvertImagePoint(ICoordConverter::kInputImage, ICoordConverter::kOutputImage, i * 50 + 25.f,
                                             j * 50 + 25.f, &ox, &oy));
            // Going back must return the starting point. This alone would not catch two directions
            // that are wrong in the same way, so the rendered dot is measured as well.
            ASSERT_TRUE(c->ConvertImagePoint(ICoordConverter::kOutputImage, ICoordConverter::kInputImage, ox, oy, &bx, &by));
            EXPECT_NEAR(bx, i * 50 + 25.f, 0.01);
            EXPECT_NEAR(by, j * 50 + 25.f, 0.01);
            double cx, cy;
            // Measures where the dot really lies in the rendered pixels, near the converted point.
            // This ties the converter to the renderer: both must use the same geometry to within
            // 0.3 pixels.
            ASSERT_TRUE(Centroid(pix, ox, oy, 6, cx, cy));
            EXPECT_NEAR(cx, ox, 0.3);
            EXPECT_NEAR(cy, oy, 0.3);
            ++checked;
        }
    EXPECT_EQ(checked, 48);
    float nx, ny;
    // The middle of the picture stays the middle under this turn and output rotation, so it has a
    // known answer without any further arithmetic.
    ASSERT_TRUE(c->ConvertNormalizedPoint(ICoordConverter::kOutputImage, ICoordConverter::kInputImage, 0.5f, 0.5f, &nx, &ny));
    EXPECT_NEAR(nx, 0.5, 1e-4);
    EXPECT_NEAR(ny, 0.5, 1e-4);
    // An unknown space name answers false, and output parameters without any content give no
    // converter at all.
    EXPECT_FALSE(c->ConvertImagePoint("Elsewhere", ICoordConverter::kInputImage, 0, 0, &nx, &ny));
    EXPECT_EQ(t->GetCoordConverterFromOutputParams(Dictionary()), nullptr);
}

TEST_F(EngineTest, AutoKeystoningRendersLikeFourLinesWithItsPoints)
{
    const Rgb8Image scene = facade();
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    Target* autoT = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningMode", "Auto"},
                                        {"KeystoningAutoMode", "Full"}});
    ASSERT_TRUE(autoT->EnsurePrepared(0));
    const Dictionary out = autoT->GetOutputParams(0, false);
    EXPECT_EQ(out.GetValueForKey("KeystoningAutoStatus").AsString(), "Ok");
    const ValueArray pts = out.GetValueForKey("KeystoningPoints").AsValueArray();
    // Four lines, each with two end points of two coordinates, make 16 numbers.
    ASSERT_EQ(pts.Count(), 16u);
    // Feeding the points found automatically into the manual mode must take the same path through
    // the renderer, so the pixels are compared for exact equality and no tolerance is allowed.
    Target* lines = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningMode", "FourLines"},
                                        {"KeystoningPoints", pts}});
    for (unsigned level : {0u, 1u, 2u}) {
        const Rgb8Image a = renderAt(autoT, level), b = renderAt(lines, level);
        ASSERT_EQ(a.width, b.width) << "level " << level;
        ASSERT_EQ(a.height, b.height) << "level " << level;
        EXPECT_EQ(a.pixels, b.pixels) << "level " << level;
    }
    // The level asked for does not change the answer.
    EXPECT_EQ(autoT->GetOutputParams(3, false).GetValueForKey("KeystoningPoints"), Value(pts));
}

TEST_F(EngineTest, FlatGreyHasNoAutomaticValues)
{
    // A uniform picture has no edges, so the line search comes back empty. The status says so and
    // no points are published, while the automatic crop is still answered because it does not need
    // lines.
    const Rgb8Image scene(640, 480, 128);
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    Target* t = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningMode", "Auto"},
                                    {"KeystoningHorizonActive", true}, {"KeystoningHorizonAuto", true}});
    ASSERT_TRUE(t->EnsurePrepared(0));
    const Dictionary out = t->GetOutputParams(0, false);
    EXPECT_EQ(out.GetValueForKey("KeystoningAutoStatus").AsString(), "NotEnoughLines");
    EXPECT_FALSE(out.HasValueForKey("KeystoningPoints"));
    // With both automatics switched on, keystoning takes precedence and the horizon reports that
    // it was left out.
    EXPECT_EQ(out.GetValueForKey("HorizonAutoStatus").AsString(), "DisabledWithKeystoningAuto");
    EXPECT_TRUE(out.HasValueForKey("CropRectAuto"));
}

TEST_F(EngineTest, AutoHorizonFindsTheTilt)
{
    const double tilt = 3.0, a = tilt * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const Rgb8Image scene = Draw(900, 600, [&](double x, double y) {
        // u and v are the coordinates along and across a grid turned by 3 degrees about the
        // picture's centre (450, 300).
        const double u = c * (x - 450) + s * (y - 300), v = -s * (x - 450) + c * (y - 300);
        // The inequality acts as an exclusive or: narrow upright stripes invert the wide bands,
        // giving long edges in both directions. fabs keeps the argument of fmod positive and
        // mirrors the pattern about the centre.
        return ((std::fmod(std::fabs(v) + 1000, 90) < 45) != (std::fmod(std::fabs(u) + 1000, 160) < 12)) ? 0.8 : 0.2;
    });
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    Target* t = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningHorizonActive", true},
                                    {"KeystoningHorizonAuto", true}});
    renderAt(t, 2);
    const Dictionary out = t->GetOutputParams(0, false);
    ASSERT_EQ(out.GetValueForKey("HorizonAutoStatus").AsString(), "Ok");
    // The parameter is the correction, not the measured tilt, so a scene turned by 3 degrees
    // answers -3.
    EXPECT_NEAR(out.GetValueForKey("KeystoningHorizon").AsDouble(), -tilt, 0.1);
    // The same answer from a target rendered at full resolution.
    Target* level0 = agent.AddTarget(1, t->GetParameters());
    renderAt(level0, 0);
    // Compared exactly: the analysis must not depend on the size that happens to be rendered, or
    // the preview and the full picture would be turned by different angles.
    EXPECT_EQ(level0->GetOutputParams(0, false).GetValueForKey("KeystoningHorizon"), out.GetValueForKey("KeystoningHorizon"));
    // Rendering the found angle by hand gives the same pixels.
    Target* manual = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningHorizonActive", true},
                                         {"KeystoningHorizon", out.GetValueForKey("KeystoningHorizon")}});
    EXPECT_EQ(renderAt(t, 2).pixels, renderAt(manual, 2).pixels);
}

TEST_F(EngineTest, UnrenderableParametersFailWithCodeOne)
{
    const Rgb8Image scene(300, 200, 50);
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    ValueArray pts;
    // The four corners collapse onto two points, (0.5, 0.5) twice and (0.6, 0.6) twice. Such a
    // rectangle has no area, so no perspective can be derived from it.
    for (double v : {0.5, 0.5, 0.5, 0.5, 0.6, 0.6, 0.6, 0.6})
        pts.Append(v);
    Target* t = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningMode", "Rectangle"}, {"KeystoningPoints", pts}});
    int w, h;
    EXPECT_FALSE(t->ComputeScaledOutputSize(0, w, h));
    EXPECT_EQ(t->GetError().code, 1);
    // Unknown keys and wrong types never break a render.
    t->SetParameters({{"NoSuchKey", 3}, {"KeystoningActive", "yes"}, {"CropRect", 7}});
    // The same target recovers from the earlier failure, and the successful call also sets the
    // error code back to 0.
    EXPECT_TRUE(t->ComputeScaledOutputSize(0, w, h));
    EXPECT_EQ(t->GetError().code, 0);
}

class Cancelling : public Progress
{
public:
    // Answers true from the second poll on, even without a call to Cancel, and on the first poll
    // if the base class already reports a cancel.
    bool TestCancel() override
    {
        ++polls;
        return polls > 1 || Progress::TestCancel();
    }
    int polls = 0;
};

TEST_F(EngineTest, CancelledRenderAnswersFalseAndProgressStaysInRange)
{
    const Rgb8Image scene(1200, 900, 90);
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    Target* t = agent.AddTarget(1, {{"DistortionActive", true}, {"DistortionType", "Fisheye"},
                                    {"TiltShiftActive", true}});
    int w, h;
    ASSERT_TRUE(t->ComputeScaledOutputSize(0, w, h));
    PixelData pd(kSampleTypeUInt8, kSampleLayoutRGB, w, h);
    Progress whole;
    // The sub-image call is given the whole output as its region, so progress has to run to the
    // end of its range and must not pass 1.0.
    ASSERT_TRUE(t->ComputeScaledOutputSubImage(pd, 0, 0, 0, w, h, &whole));
    EXPECT_GT(whole.ProgressValue(), 0.9);
    EXPECT_LE(whole.ProgressValue(), 1.0);
    Cancelling cancel;
    cancel.Cancel();
    EXPECT_FALSE(t->ComputeScaledOutputImage(pd, 0, &cancel));
    EXPECT_NE(t->GetError().code, 3);
}

// Atomic, so that the count stays right whichever thread the engine logs from.
std::atomic<int> g_errorLines{0};

// Its signature must match the logging callback type. Messages below or beside the error level are
// ignored, so warnings and information do not fail the test.
void countErrorLines(const char *, LogLevel level, const char *, va_list)
{
    if (level == kLogLevelError)
        ++g_errorLines;
}

// Cancelled while the picture is still being decoded for its first render:
// no error, neither answered nor logged.
TEST_F(EngineTest, RenderCancelledWhileDecodingIsNoError)
{
    const Rgb8Image scene = dots(320, 240);
    std::unique_ptr<PixelData> pixels(PixelData::CreateNoOwnership(
        const_cast<std::uint8_t*>(scene.pixels.data()), kSampleTypeUInt8, kSampleLayoutRGB, scene.width, scene.height));
    // The picture goes through a JPEG file because an image made straight from pixels has nothing
    // left to decode when it is rendered.
    const std::string path = ::testing::TempDir() + "lnvo3-cancelled-decode.jpg";
    Status saved;
    ASSERT_TRUE(SavePixelDataWithExif(*pixels, nullptr, kFileFormatJPEG, path.c_str(), Dictionary(), saved))
        << saved.message;
    Status loaded;
    ObjectRef<Image> img = ObjectRef<Image>::Adopt(LoadFullImage(path.c_str(), kFileFormatJPEG, Dictionary(), loaded));
    ASSERT_TRUE(img.get()) << loaded.message;
    Agent agent(img.get());
    Target* t = agent.AddTarget(1, {{"DistortionActive", true}});
    int w = 0, h = 0;
    // The size is asked for before anything is cancelled, since the buffer has to be right: a
    // wrong size would also answer false and hide what is tested here.
    ASSERT_TRUE(t->ComputeScaledOutputSize(0, w, h));
    PixelData pd(kSampleTypeUInt8, kSampleLayoutRGB, w, h);
    // The counter is cleared just before the callback goes in, so only lines logged during the
    // cancelled render are counted.
    g_errorLines = 0;
    SetLoggingToUseCallback(&countErrorLines);
    Progress cancelled;
    cancelled.Cancel();
    // The result is kept and checked later, so that the default logger is back and the file
    // removed before any check is made. The file is removed only after the render, which may still
    // need it.
    const bool rendered = t->ComputeScaledOutputImage(pd, 0, &cancelled);
    ResetToDefaultLogger();
    std::remove(path.c_str());
    EXPECT_FALSE(rendered);
    EXPECT_EQ(t->GetError().code, 0) << t->GetError().message;
    EXPECT_EQ(g_errorLines.load(), 0);
}

TEST_F(EngineTest, TwoThreadsShareOneAgent)
{
    const Rgb8Image scene = dots(300, 200);
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    std::atomic<int> rendered{0};
    // Each thread adds, renders, queries and removes its own targets while sharing the agent's
    // target list and profile with the other. An ASSERT in here only leaves this lambda, so the
    // final count of 40 also shows that neither thread stopped early.
    auto work = [&](int seed) {
        for (int i = 0; i < 20; ++i) {
            Target* t = agent.AddTarget(2, {{"KeystoningActive", true}, {"KeystoningUpDown", seed + i}});
            ASSERT_NE(t, nullptr);
            agent.SetProfile(nullptr);
            EXPECT_EQ(agent.GetProfile(), nullptr);
            if (!renderAt(t, 1).pixels.empty())
                ++rendered;
            EXPECT_TRUE(agent.GetOutputParameters(t->GetName(), 0).HasValueForKey("CropRectAuto"));
            agent.RemoveTarget(t->GetName());
        }
    };
    // The seeds give the threads the separate keystoning values 0 to 19 and 40 to 59. Both must be
    // joined before the agent, image and scene they use go out of scope.
    std::thread a(work, 0), b(work, 40);
    a.join();
    b.join();
    EXPECT_EQ(rendered.load(), 40);
    // Removing a name that was never added must do nothing.
    agent.RemoveTarget("unknown");
}

TEST_F(EngineTest, TiltShiftKeepsTheBandAndSpreadsPointsIntoEachShape)
{
    // Bright points: one in the sharp band, one far outside it.
    Rgb8Image scene(400, 400, 0);
    // Each point is a 2 x 2 block, pixels 199 and 200 in x, so its centre lies exactly on the
    // coordinate 200.
    for (int dy = -1; dy <= 0; ++dy)
        for (int dx = -1; dx <= 0; ++dx) {
            scene.Set(200 + dx, 200 + dy, 255);
            scene.Set(200 + dx, 380 + dy, 255);
        }
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    std::vector<std::vector<std::uint8_t>> spreads;
    for (const char* id : {"Circular_soft", "Circular_medium", "Circular_sharp", "6_Blades", "8_Blades", "9_Blades"}) {
        // In a 400 pixel high picture the blur starts at y = 240 and is full from y = 360. The
        // point at 200 therefore stays sharp, and the one at 380 gets the full radius.
        Dictionary g2{{"BlurRadius", 100}, {"NoCorrectionPoint", ValueArray{0.5, 0.6}},
                      {"FullCorrectionPoint", ValueArray{0.5, 0.9}}};
        Target* t = agent.AddTarget(2, {{"TiltShiftActive", true}, {"TiltShiftBlurShapeID", id},
                                        {"TiltShiftGradient2", g2}});
        // 16-bit output, so the faint spread of a point keeps its shape.
        PixelData pd(kSampleTypeUInt16, kSampleLayoutRGB, 400, 400);
        ASSERT_TRUE(t->ComputeScaledOutputImage(pd, 0, nullptr));
        const auto* out = static_cast<const std::uint16_t*>(pd.ConstBuffer());
        auto grey = [&](int x, int y) { return int(out[(y * 400 + x) * 3 + 1]); };
        // The band is untouched.
        for (int y = 150; y < 240; ++y)
            for (int x = 150; x < 250; ++x)
                ASSERT_EQ(grey(x, y), scene.Grey(x, y) * 257) << id << " " << x << "," << y;
        // Outside it, the point becomes a spread of the kernel's radius (1.5 % of the diagonal).
        std::vector<std::uint8_t> patch;
        int lit = 0;
        // The 24 x 24 window is centred on the point. The diagonal is about 566 pixels, so the
        // radius is about 8.5 and a disc covers some 226 pixels, between the two limits below.
        for (int y = 368; y < 392; ++y)
            for (int x = 188; x < 212; ++x) {
                // Spread over about 226 pixels, the four white ones leave roughly 1160 each, under
                // 5 in 8 bits. Dividing by 16 keeps those small differences in a byte, and the
                // clamp stops brighter values from wrapping.
                patch.push_back(std::uint8_t(std::min(255, grey(x, y) / 16)));
                lit += grey(x, y) > 64;
            }
        EXPECT_GT(lit, 100) << id;
        EXPECT_LT(lit, 24 * 24) << id;
        spreads.push_back(patch);
    }
    // Every pair is compared, so two identifiers that ended up with the same kernel would be
    // caught.
    for (size_t i = 0; i < spreads.size(); ++i)
        for (size_t j = i + 1; j < spreads.size(); ++j)
            EXPECT_NE(spreads[i], spreads[j]) << i << " vs " << j;
}

// Tiles of a tilt-shift picture, as the high-resolution view and the loupe ask
// for them, put together give the whole picture.
struct TileCase
{
    const char* name;
    unsigned level;
    // Both sides must be multiples of 1 << level, because the test finds a tile's place in the
    // reduced picture by dividing its left and top exactly.
    int tileW, tileH;  // full-resolution pixels
};

class TiltShiftTiles : public EngineTest, public ::testing::WithParamInterface<TileCase>
{};

TEST_P(TiltShiftTiles, EqualTheWholePictureAndCarryTheBlur)
{
    const TileCase c = GetParam();
    // Fine crossing stripes: every blur radius changes them visibly.
    const Rgb8Image scene = Draw(1200, 800, [](double x, double y) {
        // The sum stays between 0.05 and 0.95, so nothing is clipped. The first stripes repeat
        // about every 7 pixels, fine enough for a small blur to flatten them.
        return 0.5 + 0.25 * std::sin(x * 0.9) + 0.2 * std::sin(y * 1.3 + x * 0.2);
    });
    ObjectRef<Image> img = imageOf(scene);
    Agent agent(img.get());
    // The sharp band lies around y = 360 to 440 of 800. This gradient runs up from it at a slant,
    // as its end points differ in x, while the second runs straight down with a smaller radius.
    const Dictionary g1{{"BlurRadius", 100}, {"NoCorrectionPoint", ValueArray{0.5, 0.45}},
                        {"FullCorrectionPoint", ValueArray{0.4, 0.1}}};
    const Dictionary g2{{"BlurRadius", 70}, {"NoCorrectionPoint", ValueArray{0.5, 0.55}},
                        {"FullCorrectionPoint", ValueArray{0.5, 0.9}}};
    Target* t = agent.AddTarget(2, {{"TiltShiftActive", true}, {"TiltShiftBlurShapeID", "6_Blades"},
                                    {"TiltShiftGradient1", g1}, {"TiltShiftGradient2", g2}});
    // A target without any parameters gives the unblurred reference at the same level.
    Target* plain = agent.AddTarget(2, Dictionary());
    const Rgb8Image whole = renderAt(t, c.level);
    const Rgb8Image sharp = renderAt(plain, c.level);
    const int s = 1 << c.level;
    int worst = 0, wx = -1, wy = -1;
    long long changedInTiles = 0;
    for (int top = 0; top < 800; top += c.tileH)
        for (int left = 0; left < 1200; left += c.tileW) {
            // Tiles at the right and bottom edges are cut to what is left: with 333 pixel tiles
            // the last column starts at 999 and is 201 wide.
            const int tw = std::min(c.tileW, 1200 - left), th = std::min(c.tileH, 800 - top);
            PixelData pd(kSampleTypeUInt8, kSampleLayoutRGB, (tw + s - 1) / s, (th + s - 1) / s);
            ASSERT_TRUE(t->ComputeScaledOutputSubImage(pd, c.level, left, top, tw, th, nullptr))
                << t->GetError().message;
            const auto* out = static_cast<const std::uint8_t*>(pd.ConstBuffer());
            for (int y = 0; y < pd.GetHeight(); ++y)
                for (int x = 0; x < pd.GetWidth(); ++x) {
                    const int gx = left / s + x, gy = top / s + y;
                    // Steps by the buffer's own row length, so the check holds even if rows are
                    // padded.
                    const int v = out[std::size_t(y) * pd.GetBytesPerRow() + 3 * x + 1];
                    const int d = std::abs(v - whole.Grey(gx, gy));
                    if (d > worst) {
                        worst = d;
                        wx = gx;
                        wy = gy;
                    }
                    // Counts the pixels that differ clearly from the sharp picture. Without this,
                    // tiles and whole picture could agree simply because neither had been blurred.
                    changedInTiles += std::abs(v - sharp.Grey(gx, gy)) > 8;
                }
        }
    EXPECT_LE(worst, 1) << c.name << ": at " << wx << "," << wy;
    // Well over a third of the picture lies beyond the sharp band.
    EXPECT_GT(changedInTiles, 0.3 * whole.width * whole.height) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Levels, TiltShiftTiles,
                         ::testing::Values(TileCase{"full resolution", 0, 256, 192},
                                           TileCase{"odd tiles", 0, 333, 171},
                                           TileCase{"half", 1, 240, 160},
                                           TileCase{"quarter", 2, 400, 256},
                                           TileCase{"loupe-sized", 0, 120, 90}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // gtest accepts only letters, digits and underscores in these names,
                             // so "loupe-sized" becomes "loupe_sized". The cast is needed because
                             // isalnum is undefined for negative char values.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });
TEST_F(EngineTest, BlurShapePackageIsReadAsData)
{
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string good = dir + "/BlurShapes.lua", bad = dir + "/BadShapes.lua";
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before Initialize reads it.
    std::ofstream(good) << "BlurShapes = {\n  { [\"id\"] = \"Circular_medium\", [\"kind\"] = \"disc\", [\"edge\"] = 0.4 },\n"
                           "  { [\"id\"] = \"6_Blades\", [\"kind\"] = \"polygon\", [\"blades\"] = 6, [\"rotation\"] = 0.0, [\"roundness\"] = 0.15 },\n}\n";
    // If this text were run as Lua, it would create a marker file; read as plain data it is merely
    // malformed. The check for the marker below tells the two apart.
    std::ofstream(bad) << "BlurShapes = os.execute(\"touch " << dir << "/pwned\")\n";
    Engine::Configuration c;
    c.blurShapesPath = good;
    EXPECT_TRUE(Engine::Initialize(c));
    c.blurShapesPath = bad;
    EXPECT_TRUE(Engine::Initialize(c));  // malformed: logged, built-in shapes
    EXPECT_FALSE(std::ifstream(dir + "/pwned").good());
    // A path with no file behind it must not keep the engine from starting either.
    c.blurShapesPath = dir + "/missing.lua";
    EXPECT_TRUE(Engine::Initialize(c));
}

TEST(PointTools, FourToEightAndBack)
{
    // Rectangle corners A, B, C, D.
    const double rect[8] = {0.2, 0.2, 0.15, 0.8, 0.85, 0.85, 0.8, 0.15};
    double lines[16], back[8];
    ASSERT_TRUE(Convert4To8Points(rect, 800, 600, kKeystoningModeRectangle, lines));
    ASSERT_TRUE(Convert8To4Points(lines, 800, 600, kKeystoningModeRectangle, back));
    // Mode 1 gives D, A, B, C.
    const int order[4] = {3, 0, 1, 2};
    // The corners come back in a turned order: the first returned point is D, (0.8, 0.15), and the
    // second is A. The small tolerance covers the arithmetic of going to lines and back.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(back[2 * i], rect[2 * order[i]], 1e-9);
        EXPECT_NEAR(back[2 * i + 1], rect[2 * order[i] + 1], 1e-9);
    }
    // Vertical lines keep their own points; mode 3 answers B, A, D, C.
    const double vert[8] = {0.25, 0.25, 0.25, 0.75, 0.75, 0.75, 0.75, 0.25};
    ASSERT_TRUE(Convert4To8Points(vert, 800, 600, kKeystoningModeVerticalLines, lines));
    EXPECT_DOUBLE_EQ(lines[0], 0.25);
    EXPECT_DOUBLE_EQ(lines[1], 0.25);
    ASSERT_TRUE(Convert8To4Points(lines, 800, 600, kKeystoningModeVerticalLines, back));
    // The first point returned is B, (0.25, 0.75), and the third is D, (0.75, 0.25), which shows
    // that each line's ends are swapped.
    EXPECT_NEAR(back[0], 0.25, 1e-9);
    EXPECT_NEAR(back[1], 0.75, 1e-9);
    EXPECT_NEAR(back[4], 0.75, 1e-9);
    EXPECT_NEAR(back[5], 0.25, 1e-9);
    // Horizontal lines A-D and C-B.
    const double horiz[8] = {0.2, 0.3, 0.8, 0.25, 0.85, 0.75, 0.15, 0.7};
    ASSERT_TRUE(Convert4To8Points(horiz, 800, 600, kKeystoningModeHorizontalLines, lines));
    // The eight-point mode has no four-point form, and lines that run across the picture are
    // refused as verticals.
    EXPECT_FALSE(Convert4To8Points(horiz, 800, 600, kKeystoningModeEightPoints, lines));
    EXPECT_FALSE(Convert4To8Points(horiz, 800, 600, kKeystoningModeVerticalLines, lines));
    // Three verticals and one horizontal cannot be classified.
    const double threeVerticals[16] = {0.2, 0.1, 0.2, 0.9, 0.8, 0.9, 0.8, 0.1, 0.5, 0.1, 0.5, 0.9, 0.1, 0.51, 0.9, 0.51};
    // A rectangle needs two lines of each direction, so there is no way to pair these up into
    // corners.
    EXPECT_FALSE(Convert8To4Points(threeVerticals, 800, 600, kKeystoningModeRectangle, back));
}

struct ConfigCase
{
    const char* name;
    int tool;
    // x and y alternate, and the size of this vector, the number of values rather than points, is
    // what the check receives as its count.
    std::vector<double> xy;  // pixels of 1000 x 500
    bool valid;
};

class PointsConfiguration : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(PointsConfiguration, IsJudgedTheSameUnderAxisScaling)
{
    const ConfigCase& c = GetParam();
    EXPECT_EQ(IsPointsConfigurationValid(c.tool, c.xy.data(), int(c.xy.size()), 1000, 500), c.valid);
    std::vector<double> scaled(c.xy);
    // Even entries are x and odd ones y, scaled like the picture itself: 1000 * 0.3 = 300 and 500
    // * 2.5 = 1250. The point (200, 50) becomes (60, 125), and the verdict must not change.
    for (size_t i = 0; i < scaled.size(); ++i)
        scaled[i] *= i % 2 == 0 ? 0.3 : 2.5;
    EXPECT_EQ(IsPointsConfigurationValid(c.tool, scaled.data(), int(scaled.size()), 300, 1250), c.valid);
}

// The refused cases each break one rule: lines that cross at (500, 250), a line one pixel long,
// corners in an order that makes the sides cross, a third upright line, and four values where
// eight are needed.
INSTANTIATE_TEST_SUITE_P(PointTools, PointsConfiguration, ::testing::Values(
    ConfigCase{"parallelOk", 1, {200, 50, 180, 450, 800, 450, 780, 60}, true},
    ConfigCase{"parallelCrossing", 1, {200, 50, 800, 450, 800, 50, 200, 450}, false},
    ConfigCase{"parallelShort", 1, {200, 50, 200, 51, 800, 450, 780, 60}, false},
    ConfigCase{"rectangleOk", 0, {100, 50, 80, 450, 900, 460, 880, 40}, true},
    ConfigCase{"rectangleBowTie", 0, {100, 50, 900, 460, 80, 450, 880, 40}, false},
    ConfigCase{"fourLinesOk", 2, {100, 50, 80, 450, 900, 460, 880, 40, 900, 460, 80, 450, 880, 40, 100, 50}, true},
    ConfigCase{"fourLinesThreeVerticals", 2, {100, 50, 80, 450, 900, 460, 880, 40, 500, 10, 500, 490, 880, 40, 100, 50}, false},
    ConfigCase{"wrongCount", 0, {100, 50, 80, 450}, false}),
    [](const ::testing::TestParamInfo<ConfigCase>& i) { return std::string(i.param.name); });

} // namespace
