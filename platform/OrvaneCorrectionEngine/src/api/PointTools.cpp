// Conversions between the four-point and eight-point reference tools, and the
// validity test of a point configuration. All geometry is done in pixels.
#include "OrvaneCorrectionEngine/CorrectionEngine.h"

#include "OrvaneCorrectionEngine/AutoDetect.h"
#include "OrvaneCorrectionEngine/GeometryModel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvane {

namespace {
using Geometry::Line;
using Geometry::Point;
constexpr double kPi = 3.14159265358979323846;

// The acute angle between two lines, from 0 to 90, whichever way each segment runs. Directions of
// 170 and -170 degrees differ by 340; the remainder by 180 is 160, and folding it at 90 gives 20.
double angleBetweenDeg(const Line& l, const Line& m)
{
    const double a = std::atan2(l.b.y - l.a.y, l.b.x - l.a.x), b = std::atan2(m.b.y - m.a.y, m.b.x - m.a.x);
    double d = std::fmod(std::fabs(a - b), kPi);
    if (d > kPi / 2)
        d = kPi - d;
    return d * 180 / kPi;
}

// Segments cross strictly inside both.
bool segmentsCross(const Line& l, const Line& m)
{
    auto cross = [](Point o, Point p, Point q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    const double d1 = cross(m.a, m.b, l.a), d2 = cross(m.a, m.b, l.b), d3 = cross(l.a, l.b, m.a), d4 = cross(l.a, l.b, m.b);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// The margin is a fraction of the frame on each side: 0.0 is the frame with its border, 0.1 on a
// width of 1000 accepts x from -100 to 1100. A NaN coordinate fails the comparisons and counts as
// outside.
bool insideFrame(Point p, double w, double h, double margin)
{
    return p.x >= -margin * w && p.x <= (1 + margin) * w && p.y >= -margin * h && p.y <= (1 + margin) * h;
}

// Two verticals (by mean x) and two horizontals (by mean y) among four lines.
bool classify(const Line lines[4], Line& left, Line& right, Line& top, Line& bottom)
{
    std::vector<Line> v, h;
    for (int i = 0; i < 4; ++i)
        (lines[i].Vertical() ? v : h).push_back(lines[i]);
    // Three lines of one direction and one of the other have no four corners, so only a
    // two-and-two split goes on. The outputs are untouched on failure.
    if (v.size() != 2 || h.size() != 2)
        return false;
    if (v[0].Mid().x > v[1].Mid().x)
        std::swap(v[0], v[1]);
    if (h[0].Mid().y > h[1].Mid().y)
        std::swap(h[0], h[1]);
    left = v[0];
    right = v[1];
    top = h[0];
    bottom = h[1];
    return true;
}

// Corners TL, BL, BR, TR of four lines; false for near-parallel pairs or far intersections.
bool corners(const Line lines[4], double w, double h, Point q[4])
{
    Line l, r, t, b;
    if (!classify(lines, l, r, t, b))
        return false;
    // The pairs follow the order of q. Each joins a horizontal with a vertical, so opposite sides
    // may be parallel without failing the angle test below.
    const std::pair<const Line*, const Line*> pairs[4] = {{&t, &l}, {&l, &b}, {&b, &r}, {&t, &r}};
    for (int i = 0; i < 4; ++i) {
        if (angleBetweenDeg(*pairs[i].first, *pairs[i].second) < 0.5 || !Geometry::Intersect(*pairs[i].first, *pairs[i].second, q[i]))
            return false;
        if (!insideFrame(q[i], w, h, 10.0))
            return false;
    }
    return true;
}
} // namespace

bool Convert4To8Points(const double in[8], int w, int h, int mode, double out[16])
{
    if (!in || !out || w <= 0 || h <= 0)
        return false;
    Point p[4];
    // The input is fractions of the frame. Lengths, and angles on a frame that is not square, only
    // come out right in pixels.
    for (int i = 0; i < 4; ++i)
        p[i] = {in[2 * i] * w, in[2 * i + 1] * h};
    // Results gather here and reach out only after the last check, because DeriveToolLines can
    // fill its array and still return false on a non-finite value. A failed call thus leaves out
    // as it was.
    double px[16];
    switch (mode) {
    case kKeystoningModeRectangle: {
        // A (TL), B (BL), C (BR), D (TR): left A-B, right C-D, bottom C-B, top D-A.
        if (!Geometry::IsConvexQuad(p))
            return false;
        // The directions match those DeriveToolLines produces: left runs down, right runs up,
        // bottom and top run right to left.
        const Point v[8] = {p[0], p[1], p[2], p[3], p[2], p[1], p[3], p[0]};
        for (int i = 0; i < 8; ++i) {
            px[2 * i] = v[i].x;
            px[2 * i + 1] = v[i].y;
        }
        break;
    }
    case kKeystoningModeHorizontalLines:
    case kKeystoningModeVerticalLines: {
        const bool vertical = mode == kKeystoningModeVerticalLines;
        const Line a{p[0], p[1]}, b{p[2], p[3]};
        if (a.Length() < 1.0 || b.Length() < 1.0 || a.Vertical() != vertical || b.Vertical() != vertical)
            return false;
        Point x;
        // Refuses two segments that themselves cross within the frame. IsPointsConfigurationValid
        // is stricter: it tests the intersection without asking whether the segments reach it.
        if (segmentsCross(a, b) && Geometry::Intersect(a, b, x) && insideFrame(x, w, h, 0.0))
            return false;
        if (!Detect::DeriveToolLines(vertical, p[0], p[1], p[2], p[3], w, h, px))
            return false;
        break;
    }
    default:
        return false;
    }
    for (int i = 0; i < 16; ++i)
        out[i] = i % 2 == 0 ? px[i] / w : px[i] / h;
    return true;
}

bool Convert8To4Points(const double in[16], int w, int h, int mode, double out[8])
{
    if (!in || !out || w <= 0 || h <= 0)
        return false;
    if (mode != kKeystoningModeRectangle && mode != kKeystoningModeHorizontalLines && mode != kKeystoningModeVerticalLines)
        return false;
    Line lines[4];
    // Four numbers make one line. The lines may come in any order, since corners() sorts them by
    // direction and position.
    for (int i = 0; i < 4; ++i)
        lines[i] = {{in[4 * i] * w, in[4 * i + 1] * h}, {in[4 * i + 2] * w, in[4 * i + 3] * h}};
    Point q[4];  // A TL, B BL, C BR, D TR
    if (!corners(lines, w, h, q))
        return false;
    const Point* order[4];
    if (mode == kKeystoningModeRectangle) {
        order[0] = &q[3]; order[1] = &q[0]; order[2] = &q[1]; order[3] = &q[2];
    } else if (mode == kKeystoningModeHorizontalLines) {
        // The top line, then the bottom one, each left to right: Convert4To8Points reads points
        // 0-1 and 2-3 as its two lines.
        order[0] = &q[0]; order[1] = &q[3]; order[2] = &q[1]; order[3] = &q[2];
    } else {
        // The left line from bottom to top, then the right one from top to bottom, again one line
        // per pair of points.
        order[0] = &q[1]; order[1] = &q[0]; order[2] = &q[3]; order[3] = &q[2];
    }
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = order[i]->x / w;
        out[2 * i + 1] = order[i]->y / h;
    }
    return true;
}

// Takes pixels, unlike the two conversions above, which take fractions. Tool 1 is two lines, 2 is
// four lines, and other values are treated as four corners.
bool IsPointsConfigurationValid(int tool, const double* xy, int count, int w, int h)
{
    if (!xy || w <= 0 || h <= 0)
        return false;
    const int expected = tool == 2 ? 16 : 8;
    if (count != expected)
        return false;
    // The points may be scaled independently along x and y: test in normalised units.
    std::vector<double> v(xy, xy + count);
    for (int i = 0; i < count; ++i) {
        // NaN must stop here: it makes a test such as Length() < minLen false and would pass as a
        // long enough line.
        if (!std::isfinite(v[i]))
            return false;
        v[i] /= (i % 2 == 0) ? w : h;
    }
    // One percent of the frame, as the coordinates are now fractions of it.
    const double minLen = 0.01;
    Point q[4];
    Geometry::KeystoningTool kind;
    if (tool == 1) {
        const Line a{{v[0], v[1]}, {v[2], v[3]}}, b{{v[4], v[5]}, {v[6], v[7]}};
        if (a.Length() < minLen || b.Length() < minLen || a.Vertical() != b.Vertical())
            return false;
        Point x;
        // Lines meeting in the frame or within a tenth of it outside are refused. When Intersect
        // finds no point, the pair passes this test.
        if (Geometry::Intersect(a, b, x) && insideFrame(x, 1, 1, 0.1))
            return false;
        if (angleBetweenDeg(a, b) > 60)
            return false;
        kind = Geometry::KeystoningTool::Parallel;
    } else if (tool == 2) {
        Line lines[4];
        for (int i = 0; i < 4; ++i) {
            lines[i] = {{v[4 * i], v[4 * i + 1]}, {v[4 * i + 2], v[4 * i + 3]}};
            // This comes before corners() because a line of no length has no direction, yet atan2
            // would still return an angle for it.
            if (lines[i].Length() < minLen)
                return false;
        }
        if (!corners(lines, 1, 1, q) || !Geometry::IsConvexQuad(q))
            return false;
        kind = Geometry::KeystoningTool::FourLines;
    } else {
        // The corners are tested in the order given, without the sorting that four lines get.
        for (int i = 0; i < 4; ++i)
            q[i] = {v[2 * i], v[2 * i + 1]};
        if (!Geometry::IsConvexQuad(q))
            return false;
        kind = Geometry::KeystoningTool::Rectangle;
    }
    Geometry::Matrix3 hm;
    std::string error;
    // A square frame of a fixed size: the same answer for every scaling of the axes.
    const double side = 1000.0;
    for (double& x : v)
        x *= side;
    // The solver gets the scaled input values; q served only for the convexity test. An x of 500
    // in a frame 2000 wide became 0.25 and arrives here as 250.
    if (!Geometry::GeometryModel::PerspectiveFromPoints(kind, v, side, side, hm, error))
        return false;
    // No vanishing line may cross the frame.
    const Point frame[4] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    // Four corners are enough: the denominator of a homography is linear in x and y, so over the
    // frame its extremes lie at corners.
    for (const Point& c : frame) {
        Point o;
        if (!Geometry::ApplyHomography(hm, c, o))
            return false;
    }
    return true;
}

} // namespace Orvane
