#include "OrvaneCorrectionEngine/AutoDetect.h"

#include "OrvaneCorrectionEngine/GeometryModel.h"
#include "OrvaneCorrectionEngine/Renderer.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Orvane {
namespace Detect {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kFamilyToleranceDeg = 25.0;  // a vertical lies within this of the y axis
constexpr double kHorizonToleranceDeg = 20.0;
constexpr double kMinSegmentFraction = 0.08;  // of the frame side along the line
constexpr double kMinSeparation = 0.2;        // of the frame, between the outermost agreeing lines
// A segment agrees with a vanishing point when it points at it within this. LSD's segments on an
// analysis image of 1024 px lie within a few tenths of a degree of the true edge; lens distortion
// left in a real photograph bends long edges by about as much again. Beyond it, a slanted outline
// (a tapering tower, a roof) pulls the fit.
constexpr double kVanishingToleranceDeg = 0.75;
constexpr int kHypothesisSegments = 40;       // the longest segments pair up into candidate points
constexpr int kRefits = 3;                    // least-squares fits over the agreeing segments
// "Full" corrects the horizontals only for one dominant plane: a second horizontal vanishing point
// with this share of the first one's support (in segment length) means two walls...
constexpr double kSecondPlaneShare = 0.35;
// ...and only while the automatic crop of the result keeps this share of the picture.
constexpr double kMinKeptArea = 0.5;
// Segments within this of plumb after a correction count in judging its verticals.
constexpr double kPlumbWindowDeg = 10.0;
// Leans that differ by less than this are the same (a drawn scene corrected both ways differs by
// a ten-thousandth of a degree).
constexpr double kLeanPrecisionDeg = 0.001;
// A vertical correction that leaves the verticals leaning more than this beyond what they leaned
// before it is refused: a building reads as plumb within 0.3 degrees, and a third of that is below
// what a viewer tells apart.
constexpr double kWorseLeanDeg = 0.1;

// Segments whose middles lie within this of each other's line (analysis pixels) are one line.
constexpr double kSameLinePx = 3.0;
// The evidence a correction needs. Any two lines meet somewhere: only a third one agreeing says
// that a vanishing point is there, unless the two are long, kLongLine of the frame's side each (a
// building's outline).
constexpr int kMinLines = 3;
constexpr double kLongLine = 0.4;
// Fewer lines than this are few, and each of them leans at most kFewLinesMaxAngleDeg from the
// family's axis: on the photographs the report measures, buildings that few lines carry lean up to
// 2.6 degrees; roofs, slopes, trunks, floorboards and people more.
constexpr int kConfidentLines = 5;
constexpr double kFewLinesMaxAngleDeg = 6.0;
// A strong correction, one that squeezes the frame below kStrongSqueeze or makes lines plumb that
// lean more than kFarAngleDeg as their median, needs long lines, kLongEvidence sides of the frame
// together: a tower's edges shot from below, or a facade's. Brushes in a jar, trunks or the slats
// of a curved facade converge as strongly, on shorter lines. Buildings from below on the report's
// photographs lean up to 5.5 degrees as their median.
constexpr double kStrongSqueeze = 0.75;
constexpr double kFarAngleDeg = 8.0;
constexpr double kLongEvidence = 1.5;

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

// A vanishing point fitted to the segments of one family that agree with it.
struct Vanishing
{
    double v[3] = {0, 0, 0};   // homogeneous, pixels of the frame
    double support = 0;        // length of the agreeing segments
    std::vector<int> inliers;  // indices into the family
};

// Homogeneous line through a segment, in coordinates centred on the frame and scaled by `k`, with
// (a, b) of unit length: its product with a unit vanishing point is close to the sine of the
// angle under which the segment misses it, for near and far points alike.
void normalisedLine(const Segment& s, double cx, double cy, double k, double l[3])
{
    const double x1 = (s.x1 - cx) * k, y1 = (s.y1 - cy) * k, x2 = (s.x2 - cx) * k, y2 = (s.y2 - cy) * k;
    l[0] = y1 - y2;
    l[1] = x2 - x1;
    l[2] = x1 * y2 - x2 * y1;
    const double n = std::hypot(l[0], l[1]);
    for (int i = 0; i < 3; ++i)
        l[i] /= n;
}

// Weighted least squares over the given segments: the unit point p minimising sum (w l . p)^2,
// the eigenvector of the smallest eigenvalue. A segment's direction is known the better the longer
// it is (its ends' error over its length), so w is its length: on real photographs this left at
// most 0.28° of lean where weighing the squares by the length left up to 0.34°.
bool fitPoint(const std::vector<std::array<double, 3>>& lines, const std::vector<double>& weights,
              const std::vector<int>& which, double p[3])
{
    if (which.size() < 2)
        return false;
    cv::Matx33d m = cv::Matx33d::zeros();
    for (int i : which)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m(r, c) += weights[i] * weights[i] * lines[i][r] * lines[i][c];
    cv::Mat values, vectors;
    if (!cv::eigen(cv::Mat(m), values, vectors))
        return false;
    for (int i = 0; i < 3; ++i)
        p[i] = vectors.at<double>(2, i);
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The vanishing point of a family from all its evidence: the candidate (crossing of two long
// segments) that most segment length agrees with closely, then refitted by least squares over the
// agreeing segments a few times. `exclude` segments take no part. False without two agreeing
// segments far enough apart across the family.
bool fitVanishing(const std::vector<Segment>& family, bool vertical, int w, int h, const std::vector<bool>& exclude,
                  Vanishing& out)
{
    const double cx = w / 2.0, cy = h / 2.0, k = 2.0 / std::max(w, h);
    std::vector<std::array<double, 3>> lines(family.size());
    std::vector<double> weights(family.size());
    std::vector<int> order;
    for (std::size_t i = 0; i < family.size(); ++i) {
        normalisedLine(family[i], cx, cy, k, lines[i].data());
        weights[i] = family[i].Length();
        if (!exclude[i])
            order.push_back(int(i));
    }
    if (order.size() < 2)
        return false;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return weights[a] > weights[b]; });
    const double sinTol = std::sin(kVanishingToleranceDeg * kPi / 180.0);
    // Pixels of the frame from the normalised point, and back.
    auto toPixels = [&](const double p[3], double v[3]) {
        v[0] = p[0] / k + cx * p[2];
        v[1] = p[1] / k + cy * p[2];
        v[2] = p[2];
    };
    // Calls f(segment, deviation in degrees) for each segment that agrees with the point.
    auto forAgreeing = [&](const double p[3], auto&& f) {
        double v[3];
        toPixels(p, v);
        for (int i : order) {
            // The cheap test first, the exact angle for the candidates.
            const double d = std::fabs(lines[i][0] * p[0] + lines[i][1] * p[1] + lines[i][2] * p[2]);
            if (d > 4 * sinTol)
                continue;
            const double dev = deviationDeg(family[i], v[0], v[1], v[2]);
            if (dev < kVanishingToleranceDeg)
                f(i, dev);
        }
    };
    auto agreeing = [&](const double p[3], std::vector<int>& in) {
        in.clear();
        double support = 0;
        forAgreeing(p, [&](int i, double) {
            in.push_back(i);
            support += weights[i];
        });
        return support;
    };
    // A candidate's support with each segment counted by how well it agrees (Tukey's biweight of
    // its deviation over the tolerance): a point that many long segments meet closely wins over
    // one that as many only graze at the edge of the tolerance.
    auto closeSupport = [&](const double p[3]) {
        double support = 0;
        forAgreeing(p, [&](int i, double dev) {
            const double u = dev / kVanishingToleranceDeg, t = 1 - u * u;
            support += weights[i] * t * t;
        });
        return support;
    };
    // Verticals meet above or below the frame, horizontals beside it: a point inside is no
    // vanishing point of this family.
    auto outsideFrame = [&](const double p[3]) {
        double v[3];
        toPixels(p, v);
        if (std::fabs(v[2]) < 1e-12)
            return true;
        const double px = v[0] / v[2], py = v[1] / v[2];
        return !(px > -0.1 * w && px < 1.1 * w && py > -0.1 * h && py < 1.1 * h);
    };
    const std::size_t n = std::min<std::size_t>(order.size(), kHypothesisSegments);
    double best[3] = {0, 0, 0}, bestScore = 0;
    std::vector<int> in;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const auto& a = lines[order[i]];
            const auto& b = lines[order[j]];
            double p[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            const double norm = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (norm < 1e-12)
                continue;
            for (double& c : p)
                c /= norm;
            if (!outsideFrame(p))
                continue;
            const double score = closeSupport(p);
            if (score > bestScore) {
                bestScore = score;
                std::copy(p, p + 3, best);
            }
        }
    if (bestScore <= 0)
        return false;
    const double bestSupport = agreeing(best, in);
    for (int r = 0; r < kRefits; ++r) {
        double p[3];
        if (!fitPoint(lines, weights, in, p) || !outsideFrame(p))
            break;
        std::vector<int> next;
        if (agreeing(p, next) < 0.5 * bestSupport)
            break;
        std::copy(p, p + 3, best);
        in.swap(next);
    }
    out.support = agreeing(best, out.inliers);
    toPixels(best, out.v);
    if (out.inliers.size() < 2)
        return false;
    // Evidence from one place only does not fix a family's convergence.
    double lo = 1e300, hi = -1e300;
    for (int i : out.inliers) {
        const Segment& s = family[i];
        const double m = vertical ? 0.5 * (s.x1 + s.x2) / w : 0.5 * (s.y1 + s.y2) / h;
        lo = std::min(lo, m);
        hi = std::max(hi, m);
    }
    return hi - lo >= kMinSeparation;
}

// What a family's agreeing segments say about its vanishing point, counted in lines: the segments
// along one edge of the picture (fragments of it, or the two sides of a thin bright or dark line)
// are one line, in the direction of the longest of them.
struct Evidence
{
    int lines = 0;
    double length = 0;          // of the lines, each from end to end of its segments, frame pixels
    double shortest = 0;        // the shortest line's
    double medianAngleDeg = 0;  // from the family's axis (plumb, level), length-weighted
    double maxAngleDeg = 0;
};

Evidence evidenceOf(const std::vector<Segment>& family, const std::vector<int>& which, bool vertical)
{
    std::vector<int> order(which);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return family[a].Length() > family[b].Length(); });
    struct Line
    {
        int longest;
        double lo, hi;  // the span of its segments along it
    };
    std::vector<Line> lines;
    for (int i : order) {
        const Segment& s = family[i];
        const double mx = 0.5 * (s.x1 + s.x2), my = 0.5 * (s.y1 + s.y2);
        auto on = std::find_if(lines.begin(), lines.end(), [&](const Line& l) {
            const Segment& t = family[l.longest];
            return std::fabs((t.x2 - t.x1) * (my - t.y1) - (t.y2 - t.y1) * (mx - t.x1)) / t.Length() < kSameLinePx;
        });
        if (on == lines.end()) {
            lines.push_back({i, 0.0, s.Length()});
            continue;
        }
        const Segment& t = family[on->longest];
        const double ux = (t.x2 - t.x1) / t.Length(), uy = (t.y2 - t.y1) / t.Length();
        const double a = (s.x1 - t.x1) * ux + (s.y1 - t.y1) * uy, b = (s.x2 - t.x1) * ux + (s.y2 - t.y1) * uy;
        on->lo = std::min({on->lo, a, b});
        on->hi = std::max({on->hi, a, b});
    }
    Evidence e;
    e.shortest = HUGE_VAL;
    std::vector<std::pair<double, double>> angles;  // (angle, length)
    for (const Line& l : lines) {
        const double a = std::fabs(lineAngle(family[l.longest])), fromAxis = vertical ? 90.0 - a : a;
        const double length = l.hi - l.lo;
        angles.push_back({fromAxis, length});
        e.length += length;
        e.shortest = std::min(e.shortest, length);
        e.maxAngleDeg = std::max(e.maxAngleDeg, fromAxis);
    }
    e.lines = int(lines.size());
    e.medianAngleDeg = angles.empty() ? 0.0 : WeightedMedian(std::move(angles));
    return e;
}

// Whether the evidence bears the correction it gives, which squeezes the frame by `squeeze`; `side`
// is the frame's side along the family's lines.
bool supported(const Evidence& e, double squeeze, double side)
{
    if (e.lines < 2 || (e.lines < kMinLines && e.shortest < kLongLine * side))
        return false;
    if (e.lines < kConfidentLines && e.maxAngleDeg > kFewLinesMaxAngleDeg)
        return false;
    const bool strong = squeeze < kStrongSqueeze || e.medianAngleDeg > kFarAngleDeg;
    return !strong || e.length >= kLongEvidence * side;
}

// Two lines through a family's vanishing point, at the outermost agreeing segments, as segments
// from 15 % to 85 % of the frame across them.
bool linesThrough(const Vanishing& vp, const std::vector<Segment>& family, bool vertical, int w, int h,
                  Segment& first, Segment& second)
{
    double lo = 1e300, hi = -1e300;
    Point lop, hip;
    for (int i : vp.inliers) {
        const Segment& s = family[i];
        const Point m{0.5 * (s.x1 + s.x2), 0.5 * (s.y1 + s.y2)};
        const double along = vertical ? m.x : m.y;
        if (along < lo) {
            lo = along;
            lop = m;
        }
        if (along > hi) {
            hi = along;
            hip = m;
        }
    }
    auto through = [&](Point m, Segment& s) {
        // Direction from the segment's middle to the point (or along it, at infinity).
        double dx = vp.v[0] - m.x * vp.v[2], dy = vp.v[1] - m.y * vp.v[2];
        const double n = std::hypot(dx, dy);
        if (!(n > 0))
            return false;
        dx /= n;
        dy /= n;
        if (vertical) {
            if (std::fabs(dy) < 1e-6)
                return false;
            const double ya = 0.15 * h, yb = 0.85 * h;
            s = {m.x + (ya - m.y) * dx / dy, ya, m.x + (yb - m.y) * dx / dy, yb};
        } else {
            if (std::fabs(dx) < 1e-6)
                return false;
            const double xa = 0.15 * w, xb = 0.85 * w;
            s = {xa, m.y + (xa - m.x) * dy / dx, xb, m.y + (xb - m.x) * dy / dx};
        }
        return std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
    };
    return through(lop, first) && through(hip, second);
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

namespace {
// The four-line correction of a w x h picture with these 16 values (pixels).
Geometry::GeometryParameters fourLines(const std::vector<double>& points, int w, int h)
{
    Geometry::GeometryParameters g;
    g.keystoningActive = true;
    g.tool = Geometry::KeystoningTool::FourLines;
    for (std::size_t i = 0; i < points.size(); ++i)
        g.points.push_back(points[i] / (i % 2 == 0 ? w : h));
    return g;
}

// Length-weighted median lean from plumb, in degrees, of the segments that lie within
// kPlumbWindowDeg of plumb after the correction with these 16 values (none: as they are);
// infinite without any.
double medianLean(const std::vector<Segment>& segments, const std::vector<double>& points, int w, int h)
{
    const Geometry::GeometryModel m(w, h, points.empty() ? Geometry::GeometryParameters() : fourLines(points, w, h));
    if (!m.IsValid())
        return HUGE_VAL;
    std::vector<std::pair<double, double>> leans;  // (lean, length)
    for (const Segment& s : segments) {
        Point a{s.x1, s.y1}, b{s.x2, s.y2};
        if (!points.empty()
            && (!m.ConverterChain().Forward({s.x1, s.y1}, a) || !m.ConverterChain().Forward({s.x2, s.y2}, b)))
            continue;
        const double lean = std::fabs(std::atan2(b.x - a.x, std::fabs(b.y - a.y)) * 180.0 / kPi);
        if (lean > kPlumbWindowDeg)
            continue;
        leans.push_back({lean, s.Length()});
    }
    return leans.empty() ? HUGE_VAL : WeightedMedian(std::move(leans));
}
} // namespace

double WeightedMedian(std::vector<std::pair<double, double>> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    double total = 0;
    for (const auto& v : values)
        total += v.second;
    double acc = 0;
    for (const auto& v : values) {
        acc += v.second;
        if (acc >= total / 2)
            return v.first;
    }
    return values.back().first;
}

double KeptShare(const std::vector<double>& points, int w, int h)
{
    if (points.size() != 16 || w <= 0 || h <= 0)
        return 0.0;
    const Geometry::GeometryModel m(w, h, fourLines(points, w, h));
    if (!m.IsValid())
        return 0.0;
    const Geometry::RectD c = m.CropRectAuto();
    const double uw = m.UWidth(), uh = m.UHeight();
    const Point corners[4] = {{c.x * uw, c.y * uh}, {(c.x + c.w) * uw, c.y * uh}, {(c.x + c.w) * uw, (c.y + c.h) * uh},
                              {c.x * uw, (c.y + c.h) * uh}};
    // The crop's outline back in the picture (a perspective keeps it a quadrilateral).
    Point q[4];
    for (int i = 0; i < 4; ++i) {
        Point d;
        if (!m.DToU().Backward(corners[i], d) || !m.InputToD().Backward(d, q[i]))
            return 0.0;
    }
    double area = 0;
    for (int i = 0; i < 4; ++i)
        area += q[i].x * q[(i + 1) % 4].y - q[(i + 1) % 4].x * q[i].y;
    return std::fabs(area) / 2.0 / (double(w) * h);
}

double FrameSqueeze(const std::vector<double>& points, int w, int h)
{
    if (points.size() != 16 || w <= 0 || h <= 0)
        return 0.0;
    const Geometry::GeometryModel m(w, h, fourLines(points, w, h));
    if (!m.IsValid())
        return 0.0;
    const Point corners[4] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
    Point q[4];
    for (int i = 0; i < 4; ++i) {
        Point d;
        if (!m.InputToD().Forward(corners[i], d) || !m.DToU().Forward(d, q[i]))
            return 0.0;
    }
    auto edge = [&](int i) { return std::hypot(q[(i + 1) % 4].x - q[i].x, q[(i + 1) % 4].y - q[i].y); };
    auto ratio = [](double a, double b) { return std::max(a, b) > 0 ? std::min(a, b) / std::max(a, b) : 0.0; };
    // Edges 0 and 2 are the top and the bottom, 1 and 3 the sides.
    return std::min(ratio(edge(0), edge(2)), ratio(edge(1), edge(3)));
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
    const bool wantV = family != Family::Horizontal, wantH = family != Family::Vertical;
    Vanishing vv, vh;
    Segment v0, v1, h0, h1;
    bool haveV = wantV && fitVanishing(verticals, true, w, h, std::vector<bool>(verticals.size(), false), vv)
                 && linesThrough(vv, verticals, true, w, h, v0, v1);
    double vonly[16] = {};
    haveV = haveV && DeriveToolLines(true, {v0.x1, v0.y1}, {v0.x2, v0.y2}, {v1.x1, v1.y1}, {v1.x2, v1.y2}, w, h, vonly);
    const std::vector<double> vertical(vonly, vonly + 16);
    const Evidence ve = haveV ? evidenceOf(verticals, vv.inliers, true) : Evidence();
    // Leaning posts or a slanted outline can agree on a convergence that the upright structure does
    // not share: a correction that leaves the verticals leaning more than they did is no correction.
    const double verticalLean = haveV ? medianLean(verticals, vertical, w, h) : HUGE_VAL;
    const double uncorrectedLean = medianLean(verticals, {}, w, h);
    const bool refusedV = haveV
                          && (!supported(ve, FrameSqueeze(vertical, w, h), h)
                              || verticalLean > uncorrectedLean + kWorseLeanDeg);
    if (refusedV)
        haveV = false;
    double honly[16] = {};
    bool haveH = wantH && fitVanishing(horizontals, false, w, h, std::vector<bool>(horizontals.size(), false), vh)
                 && linesThrough(vh, horizontals, false, w, h, h0, h1)
                 && DeriveToolLines(false, {h0.x1, h0.y1}, {h0.x2, h0.y2}, {h1.x1, h1.y1}, {h1.x2, h1.y2}, w, h, honly);
    const std::vector<double> horizontal(honly, honly + 16);
    const Evidence he = haveH ? evidenceOf(horizontals, vh.inliers, false) : Evidence();
    haveH = haveH && supported(he, FrameSqueeze(horizontal, w, h), w);
    PerspectiveResult r;
    if (haveV && haveH) {
        // Two walls seen at an angle each have their own horizontal vanishing point: rectifying one
        // of them would distort the other, so only a dominant one is corrected.
        std::vector<bool> used(horizontals.size(), false);
        for (int i : vh.inliers)
            used[i] = true;
        Vanishing second;
        if (fitVanishing(horizontals, false, w, h, used, second) && second.support >= kSecondPlaneShare * vh.support)
            haveH = false;
    }
    if (haveV && haveH) {
        const Segment l = oriented(v0, true, false), rr = oriented(v1, true, true);
        const Segment b = oriented(h1, false, false), t = oriented(h0, false, false);
        const double v[16] = {l.x1, l.y1, l.x2, l.y2, rr.x1, rr.y1, rr.x2, rr.y2,
                              b.x1, b.y1, b.x2, b.y2, t.x1, t.y1, t.x2, t.y2};
        std::vector<double> pts(v, v + 16);
        // A rectification that crops most of the picture away is not one a photographer keeps, nor
        // one that leaves the verticals leaning more than correcting them alone does.
        if (KeptShare(pts, w, h) >= kMinKeptArea
            && medianLean(verticals, pts, w, h) <= verticalLean + kLeanPrecisionDeg) {
            r.status = "Ok";
            r.points = pts;
            r.lines = ve.lines + he.lines;
            return r;
        }
    }
    if (haveV) {
        r.status = family == Family::Full ? "NotEnoughHorizontalLines" : "Ok";
        r.points = vertical;
        r.lines = ve.lines;
        return r;
    }
    // With its vertical correction refused, "Full" still leaves the verticals no worse than they are,
    // keeps as much of the picture as with both corrected, and makes no strong correction that no
    // verticals confirm (waves on water converge as a wall's floors do).
    if (haveH && KeptShare(horizontal, w, h) >= kMinKeptArea && FrameSqueeze(horizontal, w, h) >= kStrongSqueeze
        && !(refusedV && medianLean(verticals, horizontal, w, h) > uncorrectedLean + kLeanPrecisionDeg)) {
        r.status = family == Family::Full ? "NotEnoughVerticalLines" : "Ok";
        r.points = horizontal;
        r.lines = he.lines;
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
    const double median = WeightedMedian(std::move(tilts));
    // A line descending to the right (positive angle, y down) is levelled by
    // turning counter-clockwise: a negative angle in our convention.
    r.status = "Ok";
    r.angleDeg = -median;
    return r;
}

} // namespace Detect
} // namespace Orvane
