#include "DictionaryHooks.h"

#include <CEParameterKeys.h>

namespace {

bool readsTrue(const Orvane::Dictionary &d, const CCEDualString &key)
{
    return d.GetValueForKey(key.toStdString()).AsBool();
}

bool hasValid(const Orvane::Dictionary &d, const CCEDualString &key)
{
    return d.GetValueForKey(key.toStdString()).IsValid();
}

void set(Orvane::Dictionary &d, const CCEDualString &key, const Orvane::Value &value)
{
    d.SetValueForKey(key.toStdString(), value);
}

} // namespace

Orvane::Dictionary applyDefaultParameters(const Orvane::Dictionary &dictionary, int, int, int)
{
    Orvane::Dictionary r = dictionary;
    set(r, kCEHistogramActive, false);
    if (readsTrue(r, kCEKeystoningActive)) {
        set(r, kCEOutputImageMaxSize, 300.0);
        set(r, kCEKeystoningKeepCenter, true);
        set(r, kCEKeystoningScale, 100);
        if (!hasValid(r, kCECropAuto))
            set(r, kCECropAuto, true);
        if (!hasValid(r, kCECropRatio))
            set(r, kCECropRatio, -1);
        if (!hasValid(r, kCEKeystoningBlendingIntensity))
            set(r, kCEKeystoningBlendingIntensity, 100.0);
    }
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
    // The noise and blur defaults of raw pictures join with the main window's correction modules.
    return r;
}

Orvane::Dictionary cleanupStateParameters(const Orvane::Dictionary &dictionary, int, int, int)
{
    // Dropping the keys of inactive tools needs the main window's tool list;
    // until then states compare as they are.
    return dictionary;
}
