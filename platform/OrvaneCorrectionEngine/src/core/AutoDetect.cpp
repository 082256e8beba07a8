#include "OrvaneCorrectionEngine/AutoDetect.h"

#include "OrvaneCorrectionEngine/Renderer.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace Orvane {
namespace Detect {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kFamilyToleranceDeg = 25.0;  // a vertical lies within this of the y axis
constexpr double kHorizonToleranceDeg = 20.0;
constexpr double kMinSegmentFraction = 0.08;  // of the frame side along the line
constexpr double kMinSeparation = 0.2;        // of the frame, between the two picked lines
constexpr double kVanishingToleranceDeg = 1.0;

using Geometry::Point;

// Angle from the x axis in degrees, in (-90, 90].
double lineAngle(const Segment& s)
{
    double a = std::atan2(s.y2 - s.y1, s.x2 - s.x1) * 180.0 / kPi;
    while (a <= -90.0)
        a += 180.0;
    while (a > 90.0)
        a -= 180.0;
    return a;
}

// Angle between a segment and the direction from its middle to a (homogeneous) vanishing point.
double deviationDeg(const Segment& s, double vx, double vy, double vw)
{
    const double mx = 0.5 * (s.x1 + s.x2), my = 0.5 * (s.y1 + s.y2);
    const double dx = vx - mx * vw, dy = vy - my * vw;
    const double sx = s.x2 - s.x1, sy = s.y2 - s.y1;
    const double c = std::fabs(dx * sx + dy * sy) / (std::hypot(dx, dy) * std::hypot(sx, sy) + 1e-300);
    return std::acos(std::min(1.0, c)) * 180.0 / kPi;
}

// Best pair of one family: one line in each half, agreeing on a vanishing point
// with as much of the family's total length as possible.
bool pickPair(const std::vector<Segment>& family, bool vertical, int w, int h, Segment& first, Segment& second)
{
    std::vector<Segment> lowHalf, highHalf;
    const double split = vertical ? w / 2.0 : h / 2.0;
    for (const Segment& s : family)
        ((vertical ? 0.5 * (s.x1 + s.x2) : 0.5 * (s.y1 + s.y2)) < split ? lowHalf : highHalf).push_back(s);
    auto byLength = [](const Segment& a, const Segment& b) { return a.Length() > b.Length(); };
    std::sort(lowHalf.begin(), lowHalf.end(), byLength);
    std::sort(highHalf.begin(), highHalf.end(), byLength);
    const size_t k = 10;
    double bestScore = -1.0;
    for (size_t i = 0; i < std::min(k, lowHalf.size()); ++i)
        for (size_t j = 0; j < std::min(k, highHalf.size()); ++j) {
            const Segment& a = lowHalf[i];
            const Segment& b = highHalf[j];
            const double sep = vertical ? std::fabs(0.5 * (a.x1 + a.x2 - b.x1 - b.x2)) / w
                                        : std::fabs(0.5 * (a.y1 + a.y2 - b.y1 - b.y2)) / h;
            if (sep < kMinSeparation)
                continue;
            // Homogeneous intersection, a point at infinity for parallel lines.
            const double l1[3] = {a.y1 - a.y2, a.x2 - a.x1, a.x1 * a.y2 - a.x2 * a.y1};
            const double l2[3] = {b.y1 - b.y2, b.x2 - b.x1, b.x1 * b.y2 - b.x2 * b.y1};
            double vx = l1[1] * l2[2] - l1[2] * l2[1], vy = l1[2] * l2[0] - l1[0] * l2[2], vw = l1[0] * l2[1] - l1[1] * l2[0];
            const double n = std::hypot(vx, vy) + std::fabs(vw);
            if (n < 1e-300)
                continue;
            vx /= n;
            vy /= n;
            vw /= n;
            // The vanishing point must lie outside the frame.
            if (std::fabs(vw) > 1e-12) {
                const double px = vx / vw, py = vy / vw;
                if (px > -0.1 * w && px < 1.1 * w && py > -0.1 * h && py < 1.1 * h)
                    continue;
            }
            double score = 0;
            for (const Segment& s : family)
                if (deviationDeg(s, vx, vy, vw) < kVanishingToleranceDeg)
                    score += s.Length();
            score += 0.5 * (a.Length() + b.Length());
            if (score > bestScore) {
                bestScore = score;
                first = a;
                second = b;
            }
        }
    return bestScore > 0;
}

// Orders a segment top to bottom (vertical) or right to left (horizontal, the tool's order).
Segment oriented(Segment s, bool vertical, bool reverse)
{
    const bool swap = vertical ? (s.y1 > s.y2) : (s.x1 < s.x2);
    if (swap != reverse) {
        std::swap(s.x1, s.x2);
        std::swap(s.y1, s.y2);
    }
    return s;
}
} // namespace

double Segment::Length() const
{
    return std::hypot(x2 - x1, y2 - y1);
}

std::vector<Segment> DetectSegments(const std::uint8_t* grey, int width, int height, std::size_t rowBytes)
{
    std::vector<Segment> out;
    if (!grey || width < 8 || height < 8)
        return out;
    const cv::Mat img(height, width, CV_8UC1, const_cast<std::uint8_t*>(grey), rowBytes);
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector(cv::LSD_REFINE_STD);
    std::vector<cv::Vec4f> lines;
    lsd->detect(img, lines);
    out.reserve(lines.size());
    for (const cv::Vec4f& l : lines)
        out.push_back({l[0], l[1], l[2], l[3]});
    return out;
}

bool AnalysisImage(const Render::Pyramid& source, const Geometry::Stage& toFrame, double frameWidth, double frameHeight,
                   int maxSide, std::vector<std::uint8_t>& grey, int& width, int& height, double& scaleX, double& scaleY)
{
    if (!(frameWidth >= 1 && frameHeight >= 1))
        return false;
    const double s = std::min(1.0, maxSide / std::max(frameWidth, frameHeight));
    width = std::max(1, int(std::lround(frameWidth * s)));
    height = std::max(1, int(std::lround(frameHeight * s)));
    scaleX = frameWidth / width;
    scaleY = frameHeight / height;
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    Render::RenderRequest rq;
    rq.chain = &toFrame;
    rq.stepX = scaleX;
    rq.stepY = scaleY;
    const Render::OutputView ov{rgb.data(), width, height, std::size_t(width) * 3, Render::OutputFormat::RGB8};
    if (!Render::RenderImage(source, rq, ov))
        return false;
    grey.resize(std::size_t(width) * height);
    for (std::size_t i = 0; i < grey.size(); ++i)
        grey[i] = std::uint8_t((rgb[3 * i] + 2 * rgb[3 * i + 1] + rgb[3 * i + 2] + 2) / 4);
    return true;
}

bool DeriveToolLines(bool vertical, Point a0, Point a1, Point b0, Point b1, double w, double h, double out[16])
{
    if (std::hypot(a1.x - a0.x, a1.y - a0.y) < 1.0 || std::hypot(b1.x - b0.x, b1.y - b0.y) < 1.0)
        return false;
    // The two-line correction maps the quadrilateral cut by the lines at 1/4 and
    // 3/4 of the frame to a rectangle; those cuts are the derived lines.
    Point q[4];  // TL, BL, BR, TR
    if (vertical) {
        if (0.5 * (a0.x + a1.x) > 0.5 * (b0.x + b1.x)) {
            std::swap(a0, b0);
            std::swap(a1, b1);
        }
        const Point t0{0, h / 4}, t1{w, h / 4}, u0{0, 3 * h / 4}, u1{w, 3 * h / 4};
        if (!Geometry::Intersect({a0, a1}, {t0, t1}, q[0]) || !Geometry::Intersect({a0, a1}, {u0, u1}, q[1])
            || !Geometry::Intersect({b0, b1}, {u0, u1}, q[2]) || !Geometry::Intersect({b0, b1}, {t0, t1}, q[3]))
            return false;
        // Given lines keep their own ends, top to bottom.
        const Point l0 = a0.y < a1.y ? a0 : a1, l1 = a0.y < a1.y ? a1 : a0;
        const Point r0 = b0.y > b1.y ? b0 : b1, r1 = b0.y > b1.y ? b1 : b0;
        const double v[16] = {l0.x, l0.y, l1.x, l1.y, r0.x, r0.y, r1.x, r1.y,
                              q[2].x, q[2].y, q[1].x, q[1].y, q[3].x, q[3].y, q[0].x, q[0].y};
        std::copy(v, v + 16, out);
    } else {
        if (0.5 * (a0.y + a1.y) > 0.5 * (b0.y + b1.y)) {
            std::swap(a0, b0);
            std::swap(a1, b1);
        }
        const Point t0{w / 4, 0}, t1{w / 4, h}, u0{3 * w / 4, 0}, u1{3 * w / 4, h};
        if (!Geometry::Intersect({a0, a1}, {t0, t1}, q[0]) || !Geometry::Intersect({b0, b1}, {t0, t1}, q[1])
            || !Geometry::Intersect({b0, b1}, {u0, u1}, q[2]) || !Geometry::Intersect({a0, a1}, {u0, u1}, q[3]))
            return false;
        // Horizontal lines run right to left in the tool.
        const Point bt0 = b0.x > b1.x ? b0 : b1, bt1 = b0.x > b1.x ? b1 : b0;
        const Point tp0 = a0.x > a1.x ? a0 : a1, tp1 = a0.x > a1.x ? a1 : a0;
        const double v[16] = {q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y,
                              bt0.x, bt0.y, bt1.x, bt1.y, tp0.x, tp0.y, tp1.x, tp1.y};
        std::copy(v, v + 16, out);
    }
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(out[i]))
            return false;
    return true;
}

PerspectiveResult FitPerspective(const std::vector<Segment>& segments, int w, int h, Family family)
{
    std::vector<Segment> verticals, horizontals;
    for (const Segment& s : segments) {
        const double a = std::fabs(lineAngle(s));
        if (a >= 90.0 - kFamilyToleranceDeg && s.Length() >= kMinSegmentFraction * h)
            verticals.push_back(s);
        else if (a <= kFamilyToleranceDeg && s.Length() >= kMinSegmentFraction * w)
            horizontals.push_back(s);
    }
    Segment v0, v1, h0, h1;
    const bool wantV = family != Family::Horizontal, wantH = family != Family::Vertical;
    const bool haveV = wantV && pickPair(verticals, true, w, h, v0, v1);
    const bool haveH = wantH && pickPair(horizontals, false, w, h, h0, h1);
    PerspectiveResult r;
    double pts[16];
    if (haveV && haveH) {
        if (0.5 * (v0.x1 + v0.x2) > 0.5 * (v1.x1 + v1.x2))
            std::swap(v0, v1);
        if (0.5 * (h0.y1 + h0.y2) > 0.5 * (h1.y1 + h1.y2))
            std::swap(h0, h1);
        const Segment l = oriented(v0, true, false), rr = oriented(v1, true, true);
        const Segment b = oriented(h1, false, false), t = oriented(h0, false, false);
        const double v[16] = {l.x1, l.y1, l.x2, l.y2, rr.x1, rr.y1, rr.x2, rr.y2,
                              b.x1, b.y1, b.x2, b.y2, t.x1, t.y1, t.x2, t.y2};
        r.status = "Ok";
        r.points.assign(v, v + 16);
        return r;
    }
    if (haveV && DeriveToolLines(true, {v0.x1, v0.y1}, {v0.x2, v0.y2}, {v1.x1, v1.y1}, {v1.x2, v1.y2}, w, h, pts)) {
        r.status = family == Family::Full ? "NotEnoughHorizontalLines" : "Ok";
        r.points.assign(pts, pts + 16);
        return r;
    }
    if (haveH && DeriveToolLines(false, {h0.x1, h0.y1}, {h0.x2, h0.y2}, {h1.x1, h1.y1}, {h1.x2, h1.y2}, w, h, pts)) {
        r.status = family == Family::Full ? "NotEnoughVerticalLines" : "Ok";
        r.points.assign(pts, pts + 16);
        return r;
    }
    r.status = "NotEnoughLines";
    return r;
}

HorizonResult FitHorizon(const std::vector<Segment>& segments)
{
    std::vector<std::pair<double, double>> tilts;  // (angle, weight)
    for (const Segment& s : segments) {
        const double a = lineAngle(s);
        if (std::fabs(a) <= kHorizonToleranceDeg)
            tilts.push_back({a, s.Length()});
        else if (std::fabs(a) >= 90.0 - kHorizonToleranceDeg)
            tilts.push_back({a > 0 ? a - 90.0 : a + 90.0, s.Length()});
    }
    HorizonResult r;
    if (tilts.size() < 2) {
        r.status = "NotEnoughLines";
        return r;
    }
    std::sort(tilts.begin(), tilts.end());
    double total = 0;
    for (const auto& t : tilts)
        total += t.second;
    double acc = 0, median = tilts.back().first;
    for (const auto& t : tilts) {
        acc += t.second;
        if (acc >= total / 2) {
            median = t.first;
            break;
        }
    }
    // A line descending to the right (positive angle, y down) is levelled by
    // turning counter-clockwise: a negative angle in our convention.
    r.status = "Ok";
    r.angleDeg = -median;
    return r;
}

} // namespace Detect
} // namespace Orvane
