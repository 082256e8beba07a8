#pragma once
// Tilt-shift ("miniature") blur: a sharp band between two gradients, a blur
// whose radius grows outside it, with the kernel of a lens-aperture shape.

#include "OrvaneCorrectionEngine/Geometry.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Orvane {
namespace Render {
struct OutputView;
}

namespace Blur {

struct Shape
{
    enum class Kind { Disc, Polygon };
    std::string id;
    Kind kind = Kind::Disc;
    double edge = 0.4;        // disc: width of the soft rim, fraction of the radius
    int blades = 6;           // polygon: 3..16
    double rotationDeg = 0.0;
    double roundness = 0.15;  // polygon: 0 straight blades .. 1 circle
};

// The six shapes shipped with the program, "Circular_medium" first.
const std::vector<Shape>& BuiltinShapes();
const char* DefaultShapeId();

// Weight of the kernel at (dx, dy) for a kernel of radius r (>0); not normalised.
double KernelWeight(const Shape& shape, double dx, double dy, double r);

struct Gradient
{
    double blurRadius = 40;       // 0..100
    Geometry::Point noCorrection;  // pixels of the uncropped output frame
    Geometry::Point fullCorrection;
};

struct TiltShiftParameters
{
    Gradient top, bottom;
    Shape shape;
    double maxRadiusPx = 0;  // at full resolution
    // Working memory of one band of rows at the finest level: the picture is blurred a band at
    // a time, and only that band's pyramid is held. Smaller bands cost more passes.
    std::size_t bandBytes = std::size_t(64) << 20;
};

// Blur radius (full-resolution pixels) at a point of the uncropped output frame.
double BlurRadiusAt(const TiltShiftParameters& p, Geometry::Point u);

// A partial rendering blurs like the whole picture only when it is rendered
// grown by BlurReach pixels on each side (clipped to the picture), with its
// origin on a multiple of BlurAlignment: the blur reads that far and its coarser
// levels average blocks of that size. maxRadius in output pixels.
int BlurReach(double maxRadius);
int BlurAlignment(double maxRadius);

// Blurs `image` (RGB8, RGB16 or ARGB32) in place, in bands of rows; the result does not depend
// on the band size. toFrame maps an output pixel
// centre to the uncropped output frame and must be affine; pixelScale = full-resolution pixels per
// output pixel. False when cancelled.
bool ApplyTiltShift(const Render::OutputView& image, const std::function<bool(double, double, Geometry::Point&)>& toFrame,
                    const TiltShiftParameters& p, double pixelScale, int threads,
                    const std::function<bool()>& isCancelled = {});

} // namespace Blur
} // namespace Orvane
