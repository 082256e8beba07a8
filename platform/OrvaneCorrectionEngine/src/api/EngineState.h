#pragma once
// Process-wide state of the engine and the per-image pixel sources.

#include "OrvaneCorrectionEngine/TiltShift.h"

#include <OrvaneFramework/Object.h>
#include <OrvaneFramework/OrvaneTypes.h>

#include <memory>
#include <string>
#include <vector>

namespace Orvane {
class Image;
class PixelData;
class Progress;
namespace Render {
class Pyramid;
}

namespace EngineInternal {

extern const char* const kLogOrigin;

bool IsInitialized();
// The shape of that id, or the default one.
Blur::Shape FindBlurShape(const std::string& id);
// Parses a blur-shape package; false with a reason for a malformed one.
bool ParseBlurShapes(const std::string& text, std::vector<Blur::Shape>& shapes, std::string& error);

// Decoded pixels and their pyramid, shared by every agent of one image.
struct Source
{
    ObjectRef<Image> image;
    const PixelData* pixels = nullptr;
    std::unique_ptr<Render::Pyramid> pyramid;
    ~Source();
};

// Null with status set when the image has no usable pixels.
std::shared_ptr<Source> SourceFor(Image* image, Status& status, Progress* progress);

} // namespace EngineInternal
} // namespace Orvane
