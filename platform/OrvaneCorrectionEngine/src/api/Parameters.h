#pragma once
// Reading a parameter dictionary into the plain values of the pipeline. Unknown
// keys are ignored, wrong types read through the framework's coercions, and a
// missing key takes its default: a render never fails because of a key.

#include "OrvaneCorrectionEngine/AutoDetect.h"
#include "OrvaneCorrectionEngine/GeometryModel.h"
#include "OrvaneCorrectionEngine/TiltShift.h"

#include <OrvaneFramework/Value.h>

#include <string>

namespace Orvane {
namespace EngineInternal {

struct LensInfo
{
    double focal35mm = 24.0;  // 35 mm-equivalent focal length for the field of view
    double profileK[3] = {0.0, 0.0, 0.0};
};

struct Plan
{
    Geometry::GeometryParameters geometry;
    bool keystoningAuto = false;
    Detect::Family autoFamily = Detect::Family::Full;
    bool horizonAuto = false;
    bool tiltShift = false;
    Blur::Gradient top, bottom;  // fractions of U
    std::string blurShapeId;
};

Plan ReadPlan(const Dictionary& d, const LensInfo& lens);

} // namespace EngineInternal
} // namespace Orvane
