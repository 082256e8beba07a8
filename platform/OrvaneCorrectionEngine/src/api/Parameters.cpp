/*
 * Turns a loosely typed dictionary into a Plan whose values the later stages can use directly.
 * Small readers fetch one key each and fall back to a default when the value is missing or
 * unreadable; ReadPlan then limits most numbers to their ranges and maps names to enums. Settings
 * that depend on others are resolved here too, such as the automatic horizon, which needs both the
 * horizon and keystoning to be active. Nothing is reported back, so a rejected value looks the
 * same as an absent one.
 */
#include "Parameters.h"

#include <algorithm>
#include <cmath>

namespace Orvane {
namespace EngineInternal {

namespace {
bool flag(const Dictionary& d, const char* key, bool def = false)
{
    const Value v = d.GetValueForKey(key);
    bool ok = false;
    const bool b = v.AsBool(&ok);
    return ok ? b : def;
}

// NaN and infinity count as unreadable. This matters to the callers that clamp, because every
// comparison with NaN is false and std::clamp would let it through.
double number(const Dictionary& d, const char* key, double def)
{
    const Value v = d.GetValueForKey(key);
    bool ok = false;
    const double x = v.AsDouble(&ok);
    return ok && std::isfinite(x) ? x : def;
}

std::string text(const Dictionary& d, const char* key)
{
    bool ok = false;
    const std::string s = d.GetValueForKey(key).AsString(&ok);
    return ok ? s : std::string();
}

// One bad element discards the whole list, since skipping it would shift the later values into the
// wrong positions. Callers test the size, so an empty result reads as not given.
std::vector<double> numbers(const Value& v)
{
    std::vector<double> out;
    ValueArray a;
    if (!v.ComputeCast(a))
        return out;
    for (const Value& e : a) {
        bool ok = false;
        const double x = e.AsDouble(&ok);
        if (!ok || !std::isfinite(x))
            return {};
        out.push_back(x);
    }
    return out;
}

// The default is passed by value and overwritten field by field, so a table that gives only
// BlurRadius keeps both default points. A radius of 130 becomes 100, and a point counts only with
// exactly two numbers.
Blur::Gradient gradient(const Dictionary& d, const char* key, Blur::Gradient def)
{
    bool ok = false;
    const Dictionary g = d.GetValueForKey(key).AsDictionary(&ok);
    if (!ok)
        return def;
    def.blurRadius = std::clamp(number(g, "BlurRadius", def.blurRadius), 0.0, 100.0);
    const std::vector<double> n = numbers(g.GetValueForKey("NoCorrectionPoint"));
    const std::vector<double> f = numbers(g.GetValueForKey("FullCorrectionPoint"));
    if (n.size() == 2)
        def.noCorrection = {n[0], n[1]};
    if (f.size() == 2)
        def.fullCorrection = {f[0], f[1]};
    return def;
}
} // namespace

Plan ReadPlan(const Dictionary& d, const LensInfo& lens)
{
    Plan plan;
    Geometry::GeometryParameters& g = plan.geometry;
    // A focal length of zero or less, or NaN, is replaced by 24.
    g.focal35mm = lens.focal35mm > 0 ? lens.focal35mm : 24.0;

    g.distortionActive = flag(d, "DistortionActive");
    const std::string type = text(d, "DistortionType");
    // A missing or unknown name selects Auto, and both spellings of fisheye are accepted.
    g.distortionType = type == "Barrel"       ? Geometry::DistortionType::Barrel
                       : type == "Pincushion" ? Geometry::DistortionType::Pincushion
                       : (type == "Fisheye" || type == "FishEye") ? Geometry::DistortionType::Fisheye
                                                                  : Geometry::DistortionType::Auto;
    g.distortionIntensity = std::clamp(number(d, "DistortionIntensity", 1.0), 0.0, 1.0);
    std::copy(lens.profileK, lens.profileK + 3, g.profileK);
    g.keepRatio = flag(d, "DistortionKeepRatio");
    g.keepEntireImage = flag(d, "DistortionAnamorphosisKeepEntireImage", true);
    g.anamorphosisActive = flag(d, "AnamorphosisActive");
    g.anamorphosisType = text(d, "AnamorphosisType") == "Spherical" ? Geometry::AnamorphosisType::Spherical
                                                                    : Geometry::AnamorphosisType::Cylindrical;
    g.anamorphosisHorizontal = std::clamp(number(d, "AnamorphosisHorizontal", 100), 0.0, 200.0);
    g.anamorphosisVertical = std::clamp(number(d, "AnamorphosisVertical", 0), 0.0, 200.0);
    g.anamorphosisRadial = std::clamp(number(d, "AnamorphosisRadial", 150), 0.0, 200.0);

    g.keystoningActive = flag(d, "KeystoningActive");
    const std::string mode = text(d, "KeystoningMode");
    const std::vector<double> points = numbers(d.GetValueForKey("KeystoningPoints"));
    // Auto leaves the tool unset and ignores any points given. The manual modes need an exact
    // count, 8 numbers or 16 for FourLines; Parallel with 7 numbers selects no tool.
    if (mode == "Auto") {
        plan.keystoningAuto = g.keystoningActive;
        const std::string fam = text(d, "KeystoningAutoMode");
        plan.autoFamily = fam == "Vertical" ? Detect::Family::Vertical
                          : fam == "Horizontal" ? Detect::Family::Horizontal
                                                : Detect::Family::Full;
    } else if (mode == "Parallel" && points.size() == 8) {
        g.tool = Geometry::KeystoningTool::Parallel;
    } else if (mode == "Rectangle" && points.size() == 8) {
        g.tool = Geometry::KeystoningTool::Rectangle;
    } else if (mode == "FourLines" && points.size() == 16) {
        g.tool = Geometry::KeystoningTool::FourLines;
    }
    // Points are copied only along with a tool, so their count always matches the tool chosen
    // above.
    if (g.tool != Geometry::KeystoningTool::None)
        g.points = points;
    g.upDown = std::clamp(number(d, "KeystoningUpDown", 0), -125.0, 125.0);
    g.leftRight = std::clamp(number(d, "KeystoningLeftRight", 0), -125.0, 125.0);
    g.hvRatio = std::clamp(number(d, "KeystoningHVRatio", 0), -100.0, 100.0);
    g.scalePercent = std::clamp(number(d, "KeystoningScale", 100), 1.0, 1000.0);
    g.blendingPercent = std::clamp(number(d, "KeystoningBlendingIntensity", 100), 0.0, 100.0);
    g.keepCenter = flag(d, "KeystoningKeepCenter", true);
    g.keepOriginalSize = flag(d, "KeystoningKeepOriginalSize");
    g.outputMaxSizePercent = std::max(0.0, number(d, "OutputImageMaxSize", 0));
    // The chain runs from keystoning to horizon to automatic horizon: switching keystoning off
    // disables all three, whatever the other flags say.
    g.horizonActive = g.keystoningActive && flag(d, "KeystoningHorizonActive");
    plan.horizonAuto = g.horizonActive && flag(d, "KeystoningHorizonAuto");
    g.horizonDeg = number(d, "KeystoningHorizon", 0);

    g.cropActive = flag(d, "CropActive");
    g.cropAuto = flag(d, "CropAuto");
    const std::vector<double> crop = numbers(d.GetValueForKey("CropRect"));
    // Any other count leaves the rectangle as it was initialized.
    if (crop.size() == 4)
        std::copy(crop.begin(), crop.end(), g.cropRect);
    g.cropRatio = number(d, "CropRatio", -1);
    // Every negative ratio becomes -1, so -3.5 and a missing key look alike afterwards; 0 is kept.
    if (g.cropRatio < 0)
        g.cropRatio = -1;

    const double rot = number(d, "OutputRotation", 0);
    // Brings any whole number of turns into 0..3. In C++ the remainder of a negative number is not
    // positive, hence the added 4: -1 gives -1, then 3, and 5 gives 1, then 5, then 1.
    g.outputRotation = ((int(rot) % 4) + 4) % 4;
    const std::string unit = text(d, "OutputSizeUnit");
    // A size in another unit is not read at all. In pixels, fractions are cut and negatives become
    // 0, so 1920.7 gives 1920.
    if (unit.empty() || unit == "px")
        g.outputSizeBound = std::max(0, int(number(d, "OutputSize", 0)));

    plan.tiltShift = flag(d, "TiltShiftActive");
    // The two defaults mirror each other about 0.5: the top one runs from 0.4 to 0.25, the bottom
    // one from 0.6 to 0.75, both with radius 40.
    plan.top = gradient(d, "TiltShiftGradient1", {40, {0.5, 0.4}, {0.5, 0.25}});
    plan.bottom = gradient(d, "TiltShiftGradient2", {40, {0.5, 0.6}, {0.5, 0.75}});
    // Kept as text without checking that the shape exists; FindBlurShape falls back to the default
    // shape for an id it does not know.
    plan.blurShapeId = text(d, "TiltShiftBlurShapeID");
    return plan;
}

} // namespace EngineInternal
} // namespace Orvane
