#pragma once
// Output colour conversion: rendered pixels are sRGB; a target whose
// "OutputICCProfile" names an ICC profile file gets them converted into it.

#include "OrvaneCorrectionEngine/Renderer.h"

#include <string>

namespace Orvane {

// Converts the view's pixels from sRGB into the profile at `iccPath`, in
// place. An empty path, "AsShot" (the picture's own profile, kept as it is)
// or a path that names no readable RGB profile leaves the pixels unchanged
// and returns false. Any thread.
bool ConvertToOutputProfile(const std::string& iccPath, const Render::OutputView& view);

} // namespace Orvane
