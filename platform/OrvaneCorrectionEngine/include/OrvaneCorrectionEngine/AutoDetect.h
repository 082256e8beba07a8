#pragma once
// Automatic perspective and horizon: line segments found in an analysis image
// of fixed size (so the answer never depends on the preview level), then a fit
// of the reference lines or of the horizon angle.

#include "OrvaneCorrectionEngine/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvane {
namespace Render {
class Pyramid;
}

namespace Detect {

constexpr int kAnalysisMaxSide = 1024;

struct Segment
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double Length() const;
};

// Grey 8-bit image; segments in its pixel coordinates.
std::vector<Segment> DetectSegments(const std::uint8_t* grey, int width, int height, std::size_t rowBytes);

// Renders the frame that `toFrame` maps the input into, reduced to at most
// maxSide, in grey. scale = frame pixels per analysis pixel.
bool AnalysisImage(const Render::Pyramid& source, const Geometry::Stage& toFrame, double frameWidth, double frameHeight,
                   int maxSide, std::vector<std::uint8_t>& grey, int& width, int& height, double& scaleX, double& scaleY);

enum class Family { Full, Vertical, Horizontal };

struct PerspectiveResult
{
    std::string status;          // "Ok", "NotEnoughLines", "NotEnoughVerticalLines", "NotEnoughHorizontalLines"
    std::vector<double> points;  // 16 values, 8 points in tool order, pixels of the analysed frame
    int lines = 0;               // distinct lines agreeing with the vanishing points of the correction made
};

// Each family's vanishing point is fitted to all its segments that agree with it (length-weighted,
// outliers left out), and the reported lines pass through it. A family corrects only what its lines
// bear: at least three distinct lines, not far from its axis, and when they are fewer than five,
// none leaning far and, for a strong correction, long ones; otherwise its status says that the lines
// are not enough. A vertical correction that would leave the vertical segments leaning more than
// they did is not made either. "Full" corrects the horizontals only
// when one plane dominates them, the automatic crop keeps at least half of the picture and the
// verticals lean no more than the vertical correction alone leaves them; otherwise it corrects the
// verticals and answers "NotEnoughHorizontalLines".
PerspectiveResult FitPerspective(const std::vector<Segment>& segments, int width, int height, Family family);

// Share of a width x height picture's area that the automatic crop keeps after the four-line
// correction with these 16 values (pixels); 0 when they give no valid correction.
double KeptShare(const std::vector<double>& points, int width, int height);

// How much the four-line correction with these 16 values (pixels) squeezes a width x height
// picture: the shorter over the longer of each pair of opposite edges of its corrected outline, the
// smaller of the two; 1 for a rectangle, 0 when they give no valid correction.
double FrameSqueeze(const std::vector<double>& points, int width, int height);

// The weighted median of (value, weight) pairs; NaN for none.
double WeightedMedian(std::vector<std::pair<double, double>> values);

struct HorizonResult
{
    std::string status;  // "Ok" or "NotEnoughLines"
    double angleDeg = 0.0;  // clockwise positive: the rotation that levels the picture
};

HorizonResult FitHorizon(const std::vector<Segment>& segments);

// The 8 points of the tool (left top, left bottom, right bottom, right top,
// bottom right, bottom left, top right, top left) from two given lines, the two
// others derived so that the four-line correction equals the two-line one.
// Pixels of a w x h frame; false for degenerate lines.
bool DeriveToolLines(bool vertical, Geometry::Point a0, Geometry::Point a1, Geometry::Point b0, Geometry::Point b1,
                     double w, double h, double out[16]);

} // namespace Detect
} // namespace Orvane
