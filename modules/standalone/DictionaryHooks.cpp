/*
 * Writes default values into engine parameter dictionaries and strips them out again. Both
 * directions share setDefaultNoiseParameters and setDefaultBlurParameters, whose `add` flag makes
 * the small apply helpers either write a value or drop a key that still holds it, so a default
 * edited there changes on both sides. That works as long as both sides pass the same raw kind and
 * feature mask. The clean-up runs one function per tool first, and each decides by the tool's
 * Active flag before dropping it. Noise comes before blur because both write the lighting mode and
 * the later value has to win.
 */
#include "DictionaryHooks.h"

#include <CEParameterKeys.h>
#include <CEutilsPoints.h>
#include <Log.h>

#include <QtCore/QtGlobal>

#include <string>

#include <vector>

namespace {

// Feature mask fields.
constexpr quint32 kNoiseReduction = 0x2;
constexpr quint32 kOwnRawFlag = 0x8;
// Scene type and exposure program are fields of several bits, so they are masked and then compared
// as a whole. Testing the single bit would be wrong: 0xA00 contains the 0x800 bit, yet it is a
// different scene type from kNightScene.
constexpr quint32 kSceneTypeField = 0xE00;
constexpr quint32 kNightScene = 0x800;
constexpr quint32 kExposureProgramField = 0xFF000;
constexpr quint32 kPortraitProgram = 0x40000;
constexpr quint32 kLandscapeProgram = 0x80000;

Orvane::Value valueOf(const Orvane::Dictionary &d, const CCEDualString &key)
{
    return d.GetValueForKey(key.toStdString());
}

bool readsTrue(const Orvane::Dictionary &d, const CCEDualString &key)
{
    return valueOf(d, key).AsBool();
}

// True for any valid value, also for false or 0. The crop rules need this to tell a stored "auto
// off" from no setting at all.
bool hasValid(const Orvane::Dictionary &d, const CCEDualString &key)
{
    return valueOf(d, key).IsValid();
}

void set(Orvane::Dictionary &d, const CCEDualString &key, const Orvane::Value &value)
{
    d.SetValueForKey(key.toStdString(), value);
}

void remove(Orvane::Dictionary &d, const CCEDualString &key)
{
    d.RemoveValueForKey(key.toStdString());
}

// Flags and texts are not numbers here, so a stored true never equals 1 in the value tests below.
bool isNumeric(const Orvane::Value &v)
{
    const Orvane::ValueKind kind = v.GetKind();
    return kind == Orvane::kValueKindInt || kind == Orvane::kValueKindUnsigned || kind == Orvane::kValueKindDouble;
}

// The value tests of the clean-up read integers and floating values alike.
bool equalsInt(const Orvane::Dictionary &d, const CCEDualString &key, int n)
{
    const Orvane::Value v = valueOf(d, key);
    return isNumeric(v) && v.AsDouble() == double(n);
}

bool equalsNumber(const Orvane::Dictionary &d, const CCEDualString &key, double x)
{
    const Orvane::Value v = valueOf(d, key);
    if (!isNumeric(v))
        return false;
    // qFuzzyCompare works relative to the smaller operand, so next to 0 it accepts nothing but 0
    // itself; that case is compared exactly. Away from 0 rounding noise is tolerated:
    // 50.00000000001 still counts as 50.
    const double a = v.AsDouble();
    return (a == 0.0 || x == 0.0) ? a == x : qFuzzyCompare(a, x);
}

bool equalsText(const Orvane::Dictionary &d, const CCEDualString &key, const char *text)
{
    // The kind is tested first, so a number or a flag never matches, not even when the text asked
    // for is empty.
    const Orvane::Value v = valueOf(d, key);
    return v.GetKind() == Orvane::kValueKindText && v.AsString() == text;
}

void removeIf(Orvane::Dictionary &d, const CCEDualString &key, bool condition)
{
    if (condition)
        remove(d, key);
}

// Add mode writes the value; remove mode drops the key when it still holds it.
void applyBool(Orvane::Dictionary &d, bool add, const CCEDualString &key)
{
    // Adding overwrites whatever the key held. When removing, a stored false stays, since it
    // differs from the default of true and has to show up in a comparison.
    if (add)
        set(d, key, true);
    else
        removeIf(d, key, readsTrue(d, key));
}

void applyText(Orvane::Dictionary &d, bool add, const CCEDualString &key, const char *text)
{
    if (add)
        set(d, key, text);
    else
        removeIf(d, key, equalsText(d, key, text));
}

void applyInt(Orvane::Dictionary &d, bool add, const CCEDualString &key, int n)
{
    if (add)
        set(d, key, n);
    else
        removeIf(d, key, equalsInt(d, key, n));
}

void applyNumber(Orvane::Dictionary &d, bool add, const CCEDualString &key, double x)
{
    if (add)
        set(d, key, x);
    else
        removeIf(d, key, equalsNumber(d, key, x));
}

bool isOwnRaw(int rawKind) { return rawKind == 2 || rawKind == 3; }

bool isWholeImageRect(const Orvane::Value &rect)
{
    // The rectangle counts as whole only when it is exactly 0, 0, 1, 1. The comparison has no
    // tolerance, so 0, 0, 1, 0.999 remains a real crop, as does an array of any other length.
    const Orvane::ValueArray values = rect.AsValueArray();
    static const double whole[] = {0.0, 0.0, 1.0, 1.0};
    if (values.Count() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const Orvane::Value &v = values.GetValueAtIndex(size_t(i));
        if (!isNumeric(v) || v.AsDouble() != whole[i])
            return false;
    }
    return true;
}

void cleanupDistortion(Orvane::Dictionary &r)
{
    if (!readsTrue(r, kCEDistortionActive)) {
        remove(r, kCEDistortionIntensity);
        remove(r, kCEDistortionType);
    }
    // The flag goes last because the test above reads it. From here on, a tool's remaining keys
    // are the sign that it was active.
    remove(r, kCEDistortionActive);
}

void cleanupAnamorphosis(Orvane::Dictionary &r)
{
    if (readsTrue(r, kCEAnamorphosisActive)) {
        // 150, 100 and 0 are the neutral slider values and say nothing about the picture. The type
        // has no neutral value and stays.
        removeIf(r, kCEAnamorphosisRadial, equalsInt(r, kCEAnamorphosisRadial, 150));
        removeIf(r, kCEAnamorphosisHorizontal, equalsInt(r, kCEAnamorphosisHorizontal, 100));
        removeIf(r, kCEAnamorphosisVertical, equalsInt(r, kCEAnamorphosisVertical, 0));
    } else {
        for (const CCEDualString *key : {&kCEAnamorphosisType, &kCEAnamorphosisRadial, &kCEAnamorphosisHorizontal,
                                         &kCEAnamorphosisVertical})
            remove(r, *key);
    }
    remove(r, kCEAnamorphosisActive);
    // Both keep flags are derived values: applyDefaultParameters sets them again from whichever of
    // the two tools is active.
    remove(r, kCEDistortionKeepRatio);
    remove(r, kCEDistortionAnamorphosisKeepEntireImage);
}

// Reduces the crop to what the user really chose. With auto off, the rectangle 0, 0, 1, 1 and
// ratio 1.5, the rectangle goes as whole, then auto and ratio go as well and nothing is left. With
// auto on and ratio 1.5, just the ratio is left. With auto off and a smaller rectangle, all three
// stay.
void cleanupCrop(Orvane::Dictionary &r)
{
    if (readsTrue(r, kCECropActive)) {
        if (isWholeImageRect(valueOf(r, kCECropRect)) || readsTrue(r, kCECropAuto))
            remove(r, kCECropRect);
        removeIf(r, kCECropRatio, equalsNumber(r, kCECropRatio, -1.0));
        const Orvane::Value cropAuto = valueOf(r, kCECropAuto);
        // Must follow the removal of the rectangle: auto off without a rectangle crops nothing, so
        // the ratio has no meaning either.
        if (cropAuto.IsValid() && !cropAuto.AsBool() && !hasValid(r, kCECropRect)) {
            remove(r, kCECropAuto);
            remove(r, kCECropRatio);
        }
    } else {
        remove(r, kCECropRatio);
        remove(r, kCECropRect);
        remove(r, kCECropAuto);
    }
    remove(r, kCECropActive);
    // Auto on is the default and is dropped, but not before the rectangle test above has read it.
    // Auto off gets this far only together with a real rectangle.
    removeIf(r, kCECropAuto, readsTrue(r, kCECropAuto));
}

// Reference lines of the perspective tools that correct nothing: each one
// upright or level (two of each for "FourLines"), or for "Rectangle" an
// upright rectangle. The picture is rendered as it is, as with no points: a
// tool applied without a change leaves such lines.
bool correctsNothing(const Orvane::Value &mode, const Orvane::ValueArray &points)
{
    if (mode.GetKind() != Orvane::kValueKindText)
        return false;
    const std::string tool = mode.AsString();
    const size_t count = points.Count();
    std::vector<double> v;
    for (size_t i = 0; i < count; ++i) {
        const Orvane::Value value = points.GetValueAtIndex(i);
        // Points that cannot be read as numbers are treated as a real correction, so they are
        // kept.
        if (!isNumeric(value))
            return false;
        v.push_back(value.AsDouble());
    }
    // Line i from (v[4i], v[4i+1]) to (v[4i+2], v[4i+3]).
    const auto upright = [&v](size_t i) { return v[4 * i] == v[4 * i + 2] && v[4 * i + 1] != v[4 * i + 3]; };
    // The other coordinate has to differ, so a line whose two ends coincide is neither upright nor
    // level and never passes as harmless.
    const auto level = [&v](size_t i) { return v[4 * i + 1] == v[4 * i + 3] && v[4 * i] != v[4 * i + 2]; };
    // Eight numbers are two lines, and both must run the same way. For example 0.2, 0.1, 0.2, 0.9
    // and 0.8, 0.1, 0.8, 0.9 are both upright, so nothing is corrected; one upright and one level
    // line do not pass.
    if (tool == "Parallel" && count == 8)
        return (upright(0) && upright(1)) || (level(0) && level(1));
    if (tool == "FourLines" && count == 16) {
        int uprights = 0, levels = 0;
        for (size_t i = 0; i < 4; ++i) {
            uprights += upright(i) ? 1 : 0;
            levels += level(i) ? 1 : 0;
        }
        // The order of the four lines does not matter, just the split: three uprights and one
        // level line are kept as a correction.
        return uprights == 2 && levels == 2;
    }
    if (tool == "Rectangle" && count == 8) {
        // Corners in order: each side upright or level, and the two kinds alternate.
        bool sides[4];
        // Side i runs from corner i to the next one, and the modulo closes the figure from corner
        // 3 back to corner 0.
        for (size_t i = 0; i < 4; ++i) {
            const size_t j = (i + 1) % 4;
            const bool sameX = v[2 * i] == v[2 * j];
            const bool sameY = v[2 * i + 1] == v[2 * j + 1];
            // Equal answers mean either two corners at the same place or a slanted side; neither
            // belongs to an upright rectangle.
            if (sameX == sameY)
                return false;
            sides[i] = sameX;
        }
        // With corners (0.2, 0.2), (0.8, 0.2), (0.8, 0.8), (0.2, 0.8) the sides are level,
        // upright, level, upright, which passes.
        return sides[0] != sides[1] && sides[0] == sides[2] && sides[1] == sides[3];
    }
    // "Auto", an unknown tool or a point count that does not fit the tool ends here, and the
    // points stay.
    return false;
}

// The order inside matters: the points are judged while the mode is still there, then the mode is
// judged by whether points are left, and last the points and the auto mode by whether a mode is
// left.
void cleanupKeystoning(Orvane::Dictionary &r)
{
    if (readsTrue(r, kCEKeystoningActive)) {
        removeIf(r, kCEKeystoningBlendingIntensity, equalsInt(r, kCEKeystoningBlendingIntensity, 100));
        removeIf(r, kCEKeystoningKeepCenter, readsTrue(r, kCEKeystoningKeepCenter));
        removeIf(r, kCEKeystoningUpDown, equalsInt(r, kCEKeystoningUpDown, 0));
        removeIf(r, kCEKeystoningLeftRight, equalsInt(r, kCEKeystoningLeftRight, 0));
        removeIf(r, kCEKeystoningScale, equalsNumber(r, kCEKeystoningScale, 100.0));
        removeIf(r, kCEKeystoningHVRatio, equalsInt(r, kCEKeystoningHVRatio, 0));

        const Orvane::Value points = valueOf(r, kCEKeystoningPoints);
        if (points.IsValid()) {
            const Orvane::ValueArray array = points.AsValueArray();
            if (CEutils::isDefaultKeystoningPoints(array) || array.Count() == 0
                || correctsNothing(valueOf(r, kCEKeystoningMode), array))
                remove(r, kCEKeystoningPoints);
        }
        // A tool that is chosen but has no points does nothing, so its mode goes. "Auto" works
        // without points and stays, and its variant is dropped when it is the default "Full".
        if (!hasValid(r, kCEKeystoningPoints)) {
            if (!equalsText(r, kCEKeystoningMode, "Auto"))
                remove(r, kCEKeystoningMode);
            else
                removeIf(r, kCEKeystoningAutoMode, equalsText(r, kCEKeystoningAutoMode, "Full"));
        }
        removeIf(r, kCEKeystoningMode, equalsText(r, kCEKeystoningMode, ""));
        // Points and an auto mode mean nothing without a mode. This catches points stored with an
        // empty mode or with none.
        if (!hasValid(r, kCEKeystoningMode)) {
            remove(r, kCEKeystoningAutoMode);
            remove(r, kCEKeystoningPoints);
        }
        // With the automatic horizon the stored value is a result, not a setting, so the flag
        // alone is kept. Otherwise the flag says nothing and the value stays unless it is 0.
        if (readsTrue(r, kCEKeystoningHorizonAuto)) {
            remove(r, kCEKeystoningHorizon);
        } else {
            removeIf(r, kCEKeystoningHorizon, equalsNumber(r, kCEKeystoningHorizon, 0.0));
            remove(r, kCEKeystoningHorizonAuto);
        }
    } else {
        for (const CCEDualString *key :
             {&kCEKeystoningBlendingIntensity, &kCEKeystoningMode, &kCEKeystoningAutoMode, &kCEKeystoningUpDown,
              &kCEKeystoningLeftRight, &kCEKeystoningHorizon, &kCEKeystoningScale, &kCEKeystoningHVRatio,
              &kCEKeystoningKeepCenter, &kCEKeystoningPoints, &kCEKeystoningHorizonAuto})
            remove(r, *key);
    }
    // These go whether or not the tool is active. The maximum output size is one that
    // applyDefaultParameters writes itself.
    for (const CCEDualString *key :
         {&kCEOutputImageMaxSize, &kCEKeystoningActive, &kCEKeystoningHorizonActive, &kCEKeystoningKeepOriginalSize})
        remove(r, *key);
    removeIf(r, kCEIntensity, equalsInt(r, kCEIntensity, 100));
}

void cleanupTiltShift(Orvane::Dictionary &r)
{
    if (!readsTrue(r, kCETiltShiftActive)) {
        remove(r, kCETiltShiftGradient1);
        remove(r, kCETiltShiftGradient2);
        remove(r, kCETiltShiftBlurShapeID);
    } else {
        // An empty shape name is the same as none; applyDefaultParameters drops it too.
        removeIf(r, kCETiltShiftBlurShapeID, equalsText(r, kCETiltShiftBlurShapeID, ""));
    }
    remove(r, kCETiltShiftActive);
}

} // namespace

void setDefaultNoiseParameters(int rawKind, bool add, const quint32 *featureMask, Orvane::Dictionary &d)
{
    if (rawKind == 0)
        return;
    // The mask picks which defaults apply, so removal finds them only with the mask used for
    // adding. With a null mask the noise bit is off and the noise keys are left alone.
    const quint32 mask = featureMask ? *featureMask : 0;
    const bool ownRaw = isOwnRaw(rawKind);
    const bool noise = mask & kNoiseReduction;

    // Unlike the keys below, this one is dropped whatever it holds.
    if (add)
        set(d, kCEHLRActive, true);
    else
        remove(d, kCEHLRActive);
    applyText(d, add, kCELightingMode, "V3Custom");
    for (const CCEDualString *key : {&kCELightingV3SmoothClippingActive, &kCELightingV3UseBlackWhitePointsTuning,
                                     &kCELightingV3EnableNoiseLimitation})
        applyBool(d, add, *key);
    if (noise) {
        applyBool(d, add, kCENoiseActive);
        applyBool(d, add, kCENoiseChrominanceAuto);
        // "ultra" needs both an own raw kind and the own raw bit: kind 2 with mask 0xA gets it,
        // kind 1 with the same mask gets "standard".
        applyText(d, add, kCENoiseRemovalMethod, ownRaw && (mask & kOwnRawFlag) ? "ultra" : "standard");
        // Own raws get a fixed luminance of 60, except with the landscape program, where the
        // automatic flag is used as for other raws. Mask 0x40002 gives 60, mask 0x80002 gives
        // auto.
        if (ownRaw && (mask & kExposureProgramField) != kLandscapeProgram)
            applyInt(d, add, kCENoiseLuminance, 60);
        else
            applyBool(d, add, kCENoiseLuminanceAuto);
        for (const CCEDualString *key : {&kCENoiseCrossTalkAuto, &kCENoiseLuminanceContrastAuto, &kCENoiseDeadPixelAuto})
            applyBool(d, add, *key);
        if (rawKind == 3 && (mask & kOwnRawFlag)) {
            applyBool(d, add, kCETNRActive);
            applyBool(d, add, kCEEISActive);
        }
    }
    applyBool(d, add, kCEColorRenderingActive);
    applyBool(d, add, kCEColorIntentAutoActive);
}

void setDefaultBlurParameters(int rawKind, bool add, const quint32 *featureMask, Orvane::Dictionary &d)
{
    if (rawKind == 0)
        return;
    const quint32 mask = featureMask ? *featureMask : 0;
    const bool ownRaw = isOwnRaw(rawKind);
    const quint32 program = mask & kExposureProgramField;
    const bool nightScene = (mask & kSceneTypeField) == kNightScene;

    // The intensity depends on the program, and the night scene halves it. For kind 2, mask
    // 0x40000 gives 1.0, mask 0x40800 gives 0.5, and mask 0x800 gives 0.0 because no listed
    // program is set. The blur tool is switched on even at 0.0.
    double blur = 0.0;
    if (ownRaw && (program == kPortraitProgram || program == kLandscapeProgram))
        blur = nightScene ? 0.5 : 1.0;
    applyBool(d, add, kCEBlurActive);
    applyNumber(d, add, kCEBlurIntensity, blur);
    applyNumber(d, add, kCEBlurDetails, 50.0);
    applyNumber(d, add, kCEBlurSmoothTransitions, 50.0);
    // Raws of other makers keep the lighting mode "V3Custom" from the noise defaults.
    if (!ownRaw)
        return;

    applyBool(d, add, kCELightingActive);
    // When adding, this replaces the "V3Custom" that setDefaultNoiseParameters wrote before, so
    // swapping the two calls would change the rendering of own raws.
    applyText(d, add, kCELightingMode, "V3Slight");
    applyNumber(d, add, kCELightingV3Intensity, 25.0);
    applyBool(d, add, kCEMicroContrastAuto);
    applyInt(d, add, kCELightingV2LocalContrastAmount, program == kLandscapeProgram ? 18 : 0);
    if (nightScene) {
        applyBool(d, add, kCESelectiveTonalControlActive);
        applyNumber(d, add, kCELightingV3Highlights, -10.0);
        applyNumber(d, add, kCELightingV3MidTones, 0.0);
        applyNumber(d, add, kCELightingV3Shadows, -15.0);
        applyNumber(d, add, kCELightingV3BlackPoint, 0.0);
    }
    if (program == kLandscapeProgram) {
        applyBool(d, add, kCEHazeRemovalActive);
        applyInt(d, add, kCEDehazingValue, 15);
    }
}

Orvane::Dictionary cleanupCorrectionDictionary(const Orvane::Dictionary &source, int rawKind,
                                               const quint32 *featureMask)
{
    Orvane::Dictionary r = source;
    cleanupDistortion(r);
    cleanupAnamorphosis(r);
    cleanupCrop(r);
    cleanupKeystoning(r);
    // The edit markers tell how a value was set, not what it is. Code that needs them has to read
    // them from the uncleaned dictionary.
    for (const CCEDualString *key :
         {&kCEKeystoningChangedByTool, &kCEKeystoningChangedBySlider, &kCEHorizonChangedByTool,
          &kCEHorizonChangedBySlider})
        remove(r, *key);
    cleanupTiltShift(r);
    for (const CCEDualString *key : {&kCEOutputICCProfile, &kCEEngineUseCPU, &kCEHistogramActive, &kCEHLRActive})
        remove(r, *key);
    // Passing false turns the same tables into a filter. A value that the user moved away from its
    // default does not match and survives.
    setDefaultNoiseParameters(rawKind, false, featureMask, r);
    setDefaultBlurParameters(rawKind, false, featureMask, r);
    return r;
}

QString fileFormatName(int fileFormat)
{
    ASSERT_X_RETURN_VALUE(fileFormat != -1, QStringLiteral("Bug!!!"), QString());
    switch (fileFormat) {
    case 0:
        return QStringLiteral("JPG");
    case 1:
        return QStringLiteral("TIFF");
    // Every other number lands here, so a further engine format would be reported as RAW until it
    // gets its own case.
    default:
        return QStringLiteral("RAW");
    }
}

// The geometry values are set for active tools only, and some overwrite what the dictionary holds
// while others fill gaps. The last argument is unnamed because it has no influence on the result.
Orvane::Dictionary applyDefaultParameters(const Orvane::Dictionary &dictionary, int rawKind, int imageFlags, int)
{
    Orvane::Dictionary r = dictionary;
    set(r, kCEHistogramActive, false);
    if (readsTrue(r, kCEKeystoningActive)) {
        set(r, kCEOutputImageMaxSize, 300.0);
        set(r, kCEKeystoningKeepCenter, true);
        set(r, kCEKeystoningScale, 100);
        // Crop and blending are filled in only when absent, so a stored "auto off" or ratio
        // survives, unlike the scale and the centre setting above.
        if (!hasValid(r, kCECropAuto))
            set(r, kCECropAuto, true);
        if (!hasValid(r, kCECropRatio))
            set(r, kCECropRatio, -1);
        if (!hasValid(r, kCEKeystoningBlendingIntensity))
            set(r, kCEKeystoningBlendingIntensity, 100.0);
    }
    // Distortion takes precedence: with both tools active the entire image is kept whatever the
    // anamorphosis type. With anamorphosis alone that holds for "Spherical" only, and with neither
    // tool both keys are left as they came.
    if (readsTrue(r, kCEDistortionActive)) {
        set(r, kCEDistortionAnamorphosisKeepEntireImage, true);
        set(r, kCEDistortionKeepRatio, false);
    } else if (readsTrue(r, kCEAnamorphosisActive)) {
        set(r, kCEDistortionKeepRatio, false);
        set(r, kCEDistortionAnamorphosisKeepEntireImage,
            r.GetValueForKey(kCEAnamorphosisType.toStdString()).AsString() == "Spherical");
    }
    const Orvane::Value blurShape = r.GetValueForKey(kCETiltShiftBlurShapeID.toStdString());
    if (blurShape.IsValid() && blurShape.AsString().empty())
        r.RemoveValueForKey(kCETiltShiftBlurShapeID.toStdString());
    const quint32 mask = quint32(imageFlags);
    setDefaultNoiseParameters(rawKind, true, &mask, r);
    setDefaultBlurParameters(rawKind, true, &mask, r);
    return r;
}

Orvane::Dictionary cleanupStateParameters(const Orvane::Dictionary &dictionary, int rawKind, int imageFlags, int)
{
    const quint32 mask = quint32(imageFlags);
    return cleanupCorrectionDictionary(dictionary, rawKind, &mask);
}
