#pragma once
// Output colour conversion: rendered pixels are in the picture's own profile
// (sRGB for a picture without one); a target whose "OutputICCProfile" names an
// ICC profile file gets them converted into it.

#include "OrvaneCorrectionEngine/Renderer.h"

#include <string>

namespace Orvane {

class Image;

// Converts the view's pixels from `picture`'s embedded profile into the
// profile at `iccPath`, in place. A picture without a profile, or with one
// that cannot serve as the source of an RGB conversion, counts as sRGB. An
// empty path, "AsShot" (the picture's own profile, kept as it is) or a path
// that names no readable RGB profile leaves the pixels unchanged and returns
// false. Any thread.
bool ConvertToOutputProfile(const Image* picture, const std::string& iccPath, const Render::OutputView& view);

} // namespace Orvane
