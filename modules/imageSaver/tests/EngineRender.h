#pragma once

// The engine's own full-size render of a photograph, set up as the saver sets
// up its render (the file's rotation unless the dictionary has one), for
// comparing with what the saver wrote.

#include <CEutilsValues.h>
#include <OrvaneImageWrapper.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Calibration.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/PixelData.h>

#include <QtCore/QString>

#include <memory>

// Null when the file does not open or the engine fails. `exif`, when given,
// receives the file's record. `profile`, when given, is the agent's
// calibration module, set with the file's record as the window sets it.
inline std::unique_ptr<Orvane::PixelData> engineRender(const QString &path, Orvane::Dictionary dictionary,
                                                       bool eightBit, std::shared_ptr<Orvane::Exif> *exif = nullptr,
                                                       Orvane::CalibrationModule *profile = nullptr)
{
    std::unique_ptr<COrvaneImageWrapper> wrapper(
        COrvaneImageWrapper::openFile(path, 13, COrvaneImageWrapper::kLevelFullChecked, -1));
    if (!wrapper || !wrapper->image())
        return nullptr;
    if (exif)
        *exif = wrapper->exif();
    if (!dictionary.GetValueForKey("OutputRotation", Orvane::Value::InvalidValue()).IsValid())
        dictionary.SetValueForKey("OutputRotation",
                                  Orvane::Value(CEutils::rotationFromExifOrientation(wrapper->exif())));
    Orvane::Agent agent(wrapper->image());
    if (profile && wrapper->exif())
        agent.SetProfileWithImageInfo(profile, *wrapper->exif(), 1, Orvane::ImageOrientation::kNone);
    else if (profile)
        agent.SetProfile(profile);
    Orvane::Target *target = agent.AddTarget(1, dictionary, Orvane::Filter::IdentityFilter);
    int width = 0;
    int height = 0;
    std::unique_ptr<Orvane::PixelData> pixels;
    if (target && target->ComputeScaledOutputSize(0, width, height)) {
        pixels = std::make_unique<Orvane::PixelData>(eightBit ? Orvane::kSampleTypeUInt8 : Orvane::kSampleTypeUInt16,
                                                     Orvane::kSampleLayoutRGB, width, height, "");
        if (!pixels->IsOK() || !target->ComputeScaledOutputImage(*pixels, 0, nullptr))
            pixels.reset();
    }
    if (target)
        agent.RemoveTarget(target->GetName());
    return pixels;
}
