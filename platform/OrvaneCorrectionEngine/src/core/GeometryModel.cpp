/*
 * Turns a set of correction parameters into point mappings between the input image and the output,
 * together with the sizes of the frames involved. The constructor runs three steps whose order
 * matters: buildD corrects distortion, buildK applies perspective, rotation and sizing, and
 * buildOutput adds crop, quarter turns and scaling. Each step works in the frame left by the one
 * before. The border of the input image travels along as a polygon in m_outline, first in D and
 * then in U coordinates, and the automatic crop is searched inside it. A step that fails puts a
 * message in m_error and ends construction before m_valid is set.
 */
#include "OrvaneCorrectionEngine/GeometryModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvane {
namespace Geometry {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Distortion bends the straight sides, so the border is followed as 4 x 256 points rather than
// four corners.
constexpr int kOutlineSamplesPerSide = 256;
constexpr double kFullFrameDiagonalMm = 43.2666;  // 36 x 24 mm
constexpr double kMaxSideFactor = 8.0;
constexpr double kMaxArea = double(1u << 29);

// Each side omits its end corner because the next side starts with it, so no corner appears twice
// and the polygon closes by itself.
std::vector<Point> rectOutline(double w, double h, int perSide)
{
    std::vector<Point> pts;
    pts.reserve(4 * perSide);
    for (int i = 0; i < perSide; ++i)
        pts.push_back({w * i / perSide, 0.0});
    for (int i = 0; i < perSide; ++i)
        pts.push_back({w, h * i / perSide});
    for (int i = 0; i < perSide; ++i)
        pts.push_back({w - w * i / perSide, h});
    for (int i = 0; i < perSide; ++i)
        pts.push_back({0.0, h - h * i / perSide});
    return pts;
}

// Maps p forward; where that fails, the farthest point towards `centre` that maps.
Point forwardClamped(const Stage& s, Point centre, Point p, bool& clamped)
{
    Point out;
    clamped = false;
    if (s.Forward(p, out))
        return out;
    clamped = true;
    // Halves the range along the line from centre to p: lo is the farthest fraction known to map,
    // hi the nearest known to fail. The image of the centre is taken first, as the result if no
    // midpoint maps.
    double lo = 0.0, hi = 1.0;
    Point best;
    s.Forward(centre, best);
    for (int i = 0; i < 40; ++i) {
        const double t = 0.5 * (lo + hi);
        Point q{centre.x + t * (p.x - centre.x), centre.y + t * (p.y - centre.y)};
        if (s.Forward(q, out)) {
            lo = t;
            best = out;
        } else {
            hi = t;
        }
    }
    return best;
}

void boundingBox(const std::vector<Point>& pts, double& x0, double& y0, double& x1, double& y1)
{
    // An empty list leaves the box inverted, with x0 above x1.
    x0 = y0 = std::numeric_limits<double>::max();
    x1 = y1 = -std::numeric_limits<double>::max();
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
}

// Counts the edges crossed by a ray going right from p; an odd number means inside. Comparing with
// > on both ends counts a shared vertex once and skips horizontal edges, which keeps the division
// from hitting zero.
bool pointInPolygon(Point p, const std::vector<Point>& poly)
{
    bool inside = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside;
}

// Only a true crossing counts. Segments that merely touch, or lie on one line, return false.
bool segmentsCross(Point a, Point b, Point c, Point d)
{
    auto cross = [](Point o, Point p, Point q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// Largest rectangle of the given aspect (w/h) centred on c inside poly.
RectD centredRect(const std::vector<Point>& poly, Point c, double aspect, double maxH)
{
    // Bisection on the height. It relies on the fact that when a rectangle fits, each smaller one
    // with the same centre and aspect fits too. If nothing fits, the size stays 0.
    double lo = 0.0, hi = maxH;
    for (int i = 0; i < 40; ++i) {
        const double h = 0.5 * (lo + hi);
        const double w = h * aspect;
        if (RectInsidePolygon({c.x - w / 2, c.y - h / 2, w, h}, poly))
            lo = h;
        else
            hi = h;
    }
    return {c.x - lo * aspect / 2, c.y - lo / 2, lo * aspect, lo};
}

// Moves each edge of r outwards as far as it stays inside poly.
RectD widen(RectD r, const std::vector<Point>& poly, double limitW, double limitH)
{
    // Edges go in the order left, top, right, bottom, and each starts from the rectangle already
    // widened, so an earlier edge takes shared space first.
    for (int edge = 0; edge < 4; ++edge) {
        double lo = 0.0, hi = (edge % 2 == 0) ? limitW : limitH;
        for (int i = 0; i < 30; ++i) {
            const double m = 0.5 * (lo + hi);
            RectD t = r;
            switch (edge) {
            case 0: t.x -= m; t.w += m; break;
            case 1: t.y -= m; t.h += m; break;
            case 2: t.w += m; break;
            default: t.h += m; break;
            }
            if (RectInsidePolygon(t, poly))
                lo = m;
            else
                hi = m;
        }
        switch (edge) {
        case 0: r.x -= lo; r.w += lo; break;
        case 1: r.y -= lo; r.h += lo; break;
        case 2: r.w += lo; break;
        default: r.h += lo; break;
        }
    }
    return r;
}

// Largest rectangle inside poly, centred on c as far as possible; aspect <= 0 is free.
RectD largestRect(const std::vector<Point>& poly, Point c, double aspect, double frameW, double frameH)
{
    const double maxH = 2.0 * std::max(frameW, frameH);
    if (aspect > 0.0)
        return centredRect(poly, c, aspect, maxH);
    RectD best;
    const double base = frameW / frameH;
    // Tries 25 aspects from a quarter to four times that of the frame, each about 12 percent above
    // the last.
    for (int i = -12; i <= 12; ++i) {
        const double a = base * std::pow(2.0, i / 6.0);
        RectD r = centredRect(poly, c, a, maxH);
        if (r.w * r.h > best.w * best.h)
            best = r;
    }
    // Widening changes the aspect and may move the centre, so it is done only when the aspect is
    // free.
    return widen(best, poly, frameW, frameH);
}

double dist(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// TL, BL, BR, TR to an upright rectangle with the mean side lengths, same centroid.
bool quadToRect(const Point q[4], Matrix3& h)
{
    if (!IsConvexQuad(q))
        return false;
    // q[0] to q[3] is the top side and q[0] to q[1] the left one. The target corners below keep
    // this order, because HomographyFromQuads pairs them by index.
    const double w = 0.5 * (dist(q[0], q[3]) + dist(q[1], q[2]));
    const double hh = 0.5 * (dist(q[0], q[1]) + dist(q[3], q[2]));
    const Point c{0.25 * (q[0].x + q[1].x + q[2].x + q[3].x), 0.25 * (q[0].y + q[1].y + q[2].y + q[3].y)};
    const Point r[4] = {{c.x - w / 2, c.y - hh / 2}, {c.x - w / 2, c.y + hh / 2},
                        {c.x + w / 2, c.y + hh / 2}, {c.x + w / 2, c.y - hh / 2}};
    return HomographyFromQuads(q, r, h);
}

// The offsets cancel at c, so c stays where it is: sx * c.x + c.x * (1 - sx) = c.x.
Matrix3 scaleAbout(Point c, double sx, double sy)
{
    return {sx, 0, c.x * (1 - sx), 0, sy, c.y * (1 - sy), 0, 0, 1};
}

// Rotation of the camera about the x (tilt) or y (pan) axis seen through focal f.
Matrix3 cameraTilt(bool aboutX, double angleDeg, Point c, double f)
{
    const double a = angleDeg * kPi / 180.0;
    const double co = std::cos(a), s = std::sin(a);
    Matrix3 r = aboutX ? Matrix3{1, 0, 0, 0, co, -s, 0, s, co} : Matrix3{co, 0, s, 0, 1, 0, -s, 0, co};
    // ki turns a pixel into a viewing ray, r rotates the ray, and k projects it back to pixels. A
    // positive angle about x raises the divisor below the centre, so the lower part shrinks; about
    // y it lowers the divisor on the right, so the right part grows.
    const Matrix3 k{f, 0, c.x, 0, f, c.y, 0, 0, 1};
    const Matrix3 ki{1 / f, 0, -c.x / f, 0, 1 / f, -c.y / f, 0, 0, 1};
    return Multiply(k, Multiply(r, ki));
}

Matrix3 normalised(Matrix3 m)
{
    // Scaling a homography as a whole does not change its mapping, but a last entry of 1 makes the
    // divisor positive at (0, 0), as ApplyHomography requires. That entry is also divided last, so
    // the divisor stays intact through the loop.
    if (std::fabs(m[8]) > 1e-300)
        for (double& v : m)
            v /= m[8];
    return m;
}
} // namespace

// Corners inside are not enough, because the polygon may have a notch reaching in between them. So
// no polygon vertex may lie inside the rectangle and no edge may cross its sides.
bool RectInsidePolygon(const RectD& r, const std::vector<Point>& poly, double tol)
{
    if (poly.size() < 3 || !(r.w >= 0) || !(r.h >= 0))
        return false;
    // Shrinking by tol on each side lets a rectangle whose sides lie on the polygon still pass.
    const RectD s{r.x + tol, r.y + tol, std::max(0.0, r.w - 2 * tol), std::max(0.0, r.h - 2 * tol)};
    const Point c[4] = {{s.x, s.y}, {s.x + s.w, s.y}, {s.x + s.w, s.y + s.h}, {s.x, s.y + s.h}};
    for (const Point& p : c)
        if (!pointInPolygon(p, poly))
            return false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = poly[j];
        const Point& b = poly[i];
        if (a.x > s.x && a.x < s.x + s.w && a.y > s.y && a.y < s.y + s.h)
            return false;
        for (int k = 0; k < 4; ++k)
            if (segmentsCross(a, b, c[k], c[(k + 1) % 4]))
                return false;
    }
    return true;
}

// v holds alternating x and y in pixels of the dw x dh frame. Each tool ends up with four corners
// in the order top left, bottom left, bottom right, top right, which quadToRect then straightens.
// Any other tool gives the identity and succeeds.
bool GeometryModel::PerspectiveFromPoints(KeystoningTool tool, const std::vector<double>& v, double dw, double dh,
                                          Matrix3& h, std::string& error)
{
    // Reads four values without a bounds check, so the size test of each branch has to come before
    // its first use.
    auto line = [&v](int i) { return Line{{v[4 * i], v[4 * i + 1]}, {v[4 * i + 2], v[4 * i + 3]}}; };
    const double minLen = 1.0;
    Point q[4];
    if (tool == KeystoningTool::Parallel) {
        if (v.size() != 8) {
            error = "Parallel needs 4 points";
            return false;
        }
        Line l1 = line(0), l2 = line(1);
        if (l1.Length() < minLen || l2.Length() < minLen) {
            error = "degenerate reference line";
            return false;
        }
        if (l1.Vertical() != l2.Vertical()) {
            error = "reference lines of different orientation";
            return false;
        }
        if (l1.Vertical()) {
            // Sorting by midpoint lets the two lines be given in either order.
            if (l1.Mid().x > l2.Mid().x)
                std::swap(l1, l2);
            // Two lines alone do not make a quad, so they are cut at a quarter and three quarters
            // of the height; with dh = 400 that is y = 100 and y = 300. The lines are extended as
            // needed and do not have to reach those heights themselves.
            const Line top{{0, dh / 4}, {dw, dh / 4}}, bottom{{0, 3 * dh / 4}, {dw, 3 * dh / 4}};
            if (!Intersect(l1, top, q[0]) || !Intersect(l1, bottom, q[1]) || !Intersect(l2, bottom, q[2])
                || !Intersect(l2, top, q[3])) {
                error = "reference lines do not cross the frame";
                return false;
            }
        } else {
            if (l1.Mid().y > l2.Mid().y)
                std::swap(l1, l2);
            // The same construction turned on its side, with cuts at a quarter and three quarters
            // of the width.
            const Line left{{dw / 4, 0}, {dw / 4, dh}}, right{{3 * dw / 4, 0}, {3 * dw / 4, dh}};
            if (!Intersect(l1, left, q[0]) || !Intersect(l2, left, q[1]) || !Intersect(l2, right, q[2])
                || !Intersect(l1, right, q[3])) {
                error = "reference lines do not cross the frame";
                return false;
            }
        }
    } else if (tool == KeystoningTool::Rectangle) {
        if (v.size() != 8) {
            error = "Rectangle needs 4 points";
            return false;
        }
        // These points are used in the order given, without sorting, so they must already follow
        // the corner order of quadToRect.
        for (int i = 0; i < 4; ++i)
            q[i] = {v[2 * i], v[2 * i + 1]};
    } else if (tool == KeystoningTool::FourLines) {
        if (v.size() != 16) {
            error = "FourLines needs 8 points";
            return false;
        }
        // Lines are grouped by direction and then sorted by midpoint, so the four may come in any
        // order.
        std::vector<Line> vert, horiz;
        for (int i = 0; i < 4; ++i) {
            const Line l = line(i);
            if (l.Length() < minLen) {
                error = "degenerate reference line";
                return false;
            }
            (l.Vertical() ? vert : horiz).push_back(l);
        }
        if (vert.size() != 2 || horiz.size() != 2) {
            error = "FourLines needs two vertical and two horizontal lines";
            return false;
        }
        if (vert[0].Mid().x > vert[1].Mid().x)
            std::swap(vert[0], vert[1]);
        if (horiz[0].Mid().y > horiz[1].Mid().y)
            std::swap(horiz[0], horiz[1]);
        if (!Intersect(horiz[0], vert[0], q[0]) || !Intersect(horiz[1], vert[0], q[1])
            || !Intersect(horiz[1], vert[1], q[2]) || !Intersect(horiz[0], vert[1], q[3])) {
            error = "reference lines are parallel";
            return false;
        }
    } else {
        h = Identity3();
        return true;
    }
    if (!quadToRect(q, h)) {
        error = "reference points do not form a convex quadrilateral";
        return false;
    }
    return true;
}

GeometryModel::GeometryModel(int inputWidth, int inputHeight, const GeometryParameters& p)
    : m_w(inputWidth), m_h(inputHeight)
{
    if (m_w <= 0 || m_h <= 0) {
        m_error = "empty input image";
        return;
    }
    m_cropRatio = p.cropRatio;
    // Zero stands for the aspect of the input. A negative ratio is kept and means a free aspect in
    // CropRectAuto.
    if (m_cropRatio == 0.0)
        m_cropRatio = double(m_w) / m_h;
    // buildK needs m_dw, m_dh and m_outline from buildD, so the left-to-right evaluation matters.
    if (!buildD(p) || !buildK(p))
        return;
    buildOutput(p);
    m_valid = true;
}

bool GeometryModel::buildD(const GeometryParameters& p)
{
    const Point c{m_w / 2.0, m_h / 2.0};
    // Half the diagonal serves as the unit radius, which puts the corners of the input at radius
    // 1.
    const double norm = std::hypot(double(m_w), double(m_h)) / 2.0;
    // Scales the focal length by the ratio of the diagonals. For 6000 x 4000 pixels, 50 mm becomes
    // about 8333 pixels.
    const double focalPx = p.focal35mm / kFullFrameDiagonalMm * 2.0 * norm;
    const double intensity = std::clamp(p.distortionIntensity, 0.0, 1.0);
    Chain d;
    if (p.distortionActive) {
        switch (p.distortionType) {
        case DistortionType::Auto:
            if (p.profileK[0] != 0.0 || p.profileK[1] != 0.0 || p.profileK[2] != 0.0)
                d.Append(std::make_shared<RadialStage>(RadialStage::Model::Polynomial, c, c, norm, p.profileK[0] * intensity,
                                                       p.profileK[1] * intensity, p.profileK[2] * intensity));
            break;
        case DistortionType::Barrel:
        case DistortionType::Pincushion:
            if (intensity > 0.0)
                d.Append(std::make_shared<RadialStage>(RadialStage::Model::Polynomial, c, c, norm,
                                                       (p.distortionType == DistortionType::Barrel ? -0.25 : 0.25) * intensity));
            break;
        case DistortionType::Fisheye:
            if (intensity > 0.0)
                d.Append(std::make_shared<RadialStage>(RadialStage::Model::Fisheye, c, c, norm, intensity));
            break;
        }
    }
    if (p.anamorphosisActive) {
        if (p.anamorphosisType == AnamorphosisType::Cylindrical) {
            // Percentages from 0 to 200 become weights from 0 to 2, with 1 as the full cylindrical
            // mapping. Zero adds no stage, which keeps an unused chain empty.
            const double sh = std::clamp(p.anamorphosisHorizontal, 0.0, 200.0) / 100.0;
            const double sv = std::clamp(p.anamorphosisVertical, 0.0, 200.0) / 100.0;
            if (sh > 0.0)
                d.Append(std::make_shared<CylindricalStage>(true, c, focalPx, sh));
            if (sv > 0.0)
                d.Append(std::make_shared<CylindricalStage>(false, c, focalPx, sv));
        } else {
            const double sr = std::clamp(p.anamorphosisRadial, 0.0, 200.0) / 100.0;
            // The radial model works in units of norm, so the focal length is divided by it.
            if (sr > 0.0)
                d.Append(std::make_shared<RadialStage>(RadialStage::Model::Stereographic, c, c, norm, sr, focalPx / norm));
        }
    }

    std::vector<Point> outline = rectOutline(m_w, m_h, kOutlineSamplesPerSide);
    // With no stage the D frame is the input frame. m_toD stays empty, and buildK reads that as a
    // sign that no distortion is in play.
    if (d.Empty()) {
        m_dw = m_w;
        m_dh = m_h;
        m_toD = d;
        m_outline = outline;
        return true;
    }
    for (Point& q : outline) {
        bool clamped;
        q = forwardClamped(d, c, q, clamped);
    }
    double x0, y0, x1, y1;
    boundingBox(outline, x0, y0, x1, y1);
    Point origin;
    // Either the box around the whole bent border, which can include areas without image content,
    // or the largest rectangle that lies inside it.
    if (p.keepEntireImage) {
        origin = {x0, y0};
        m_dw = x1 - x0;
        m_dh = y1 - y0;
    } else {
        const RectD r = largestRect(outline, c, p.keepRatio ? double(m_w) / m_h : -1.0, m_w, m_h);
        origin = {r.x, r.y};
        m_dw = r.w;
        m_dh = r.h;
    }
    // Written as a negated test so that NaN sizes fail too.
    if (!(m_dw >= 1.0 && m_dh >= 1.0) || m_dw > kMaxSideFactor * m_w || m_dh > kMaxSideFactor * m_h) {
        m_error = "distortion gives an unusable frame";
        return false;
    }
    // Moves the chosen frame to start at (0, 0). The outline gets the same shift, or it would no
    // longer match the coordinates m_toD produces.
    d.Append(AffineStage::Translation(-origin.x, -origin.y));
    for (Point& q : outline)
        q = {q.x - origin.x, q.y - origin.y};
    m_toD = d;
    m_outline = outline;
    return true;
}

bool GeometryModel::buildK(const GeometryParameters& p)
{
    const Point c{m_dw / 2.0, m_dh / 2.0};
    Chain k;
    // Follows the centre of the D frame into U. It becomes the pivot of the rotation and the
    // middle of the size limit further down.
    Point centreU = c;
    bool identityK = true;
    // The horizon angle is handled inside this block too, so it has no effect while
    // keystoningActive is off.
    if (p.keystoningActive) {
        Matrix3 h = Identity3();
        if (p.tool != KeystoningTool::None && !p.points.empty()) {
            // Points arrive as fractions of the D frame, x at even and y at odd positions, and are
            // converted to pixels.
            std::vector<double> px(p.points);
            for (size_t i = 0; i < px.size(); ++i)
                px[i] *= (i % 2 == 0) ? m_dw : m_dh;
            if (!PerspectiveFromPoints(p.tool, px, m_dw, m_dh, h, m_error))
                return false;
        }
        const double focalPx = p.focal35mm / kFullFrameDiagonalMm * std::hypot(double(m_w), double(m_h));
        // Both sliders end at 125, which gives a camera angle of at most 25 degrees either way.
        const double ud = std::clamp(p.upDown, -125.0, 125.0) * 0.2;
        const double lr = std::clamp(p.leftRight, -125.0, 125.0) * 0.2;
        if (ud != 0.0)
            h = Multiply(cameraTilt(true, ud, c, focalPx), h);
        if (lr != 0.0)
            h = Multiply(cameraTilt(false, lr, c, focalPx), h);
        const double hv = std::clamp(p.hvRatio, -100.0, 100.0);
        // Makes the slider symmetric: +100 doubles the height and -100 halves it.
        const double r = hv >= 0 ? 1.0 + hv / 100.0 : 1.0 / (1.0 + std::fabs(hv) / 100.0);
        if (r != 1.0)
            h = Multiply(scaleAbout(c, 1.0, r), h);
        h = normalised(h);
        if (p.keepCenter) {
            // The centre stays put and keeps its area, so sliders do not zoom.
            Point hc;
            if (!ApplyHomography(h, c, hc)) {
                m_error = "the image centre lies behind the vanishing line";
                return false;
            }
            // Probes a tiny step along x and y to measure how much the mapping enlarges the area
            // at the centre.
            const double e = 1e-3;
            Point hx, hy;
            ApplyHomography(h, {c.x + e, c.y}, hx);
            ApplyHomography(h, {c.x, c.y + e}, hy);
            const double det = ((hx.x - hc.x) * (hy.y - hc.y) - (hx.y - hc.y) * (hy.x - hc.x)) / (e * e);
            if (!(std::fabs(det) > 1e-12)) {
                m_error = "degenerate perspective";
                return false;
            }
            // Area grows with the square of the scale, so a factor of 4 is undone by s = 0.5. The
            // offsets in `fix` then bring the moved centre hc back to c.
            const double s = 1.0 / std::sqrt(std::fabs(det));
            const Matrix3 fix{s, 0, c.x - s * hc.x, 0, s, c.y - s * hc.y, 0, 0, 1};
            h = normalised(Multiply(fix, h));
        }
        // The user's scale has to follow the step above, which would otherwise cancel it.
        const double scale = std::clamp(p.scalePercent, 1.0, 1000.0) / 100.0;
        if (scale != 1.0)
            h = Multiply(scaleAbout(c, scale, scale), h);
        Matrix3 hinv;
        if (!Invert(h, hinv)) {
            m_error = "degenerate perspective";
            return false;
        }
        // Blending works entry by entry between the identity and the inverse, so both need the
        // same last entry of 1 before they are mixed. Zero percent gives the identity and 100
        // percent the full correction.
        hinv = normalised(hinv);
        const double t = std::clamp(p.blendingPercent, 0.0, 100.0) / 100.0;
        Matrix3 blend;
        const Matrix3 id = Identity3();
        for (int i = 0; i < 9; ++i)
            blend[i] = (1.0 - t) * id[i] + t * hinv[i];
        auto stage = HomographyStage::FromBackward(blend);
        if (!stage->IsValid()) {
            m_error = "degenerate perspective";
            return false;
        }
        if (!stage->Forward(c, centreU)) {
            m_error = "the image centre lies behind the vanishing line";
            return false;
        }
        // A homography that changes nothing is left out of the chain, and identityK then still
        // allows the exact crop for pure rotation.
        for (int i = 0; i < 9; ++i)
            identityK = identityK && std::fabs(blend[i] - Identity3()[i]) < 1e-12;
        if (!identityK)
            k.Append(stage);
        if (p.horizonActive) {
            // Brings the angle into the range above -180 up to and including 180, so 270 becomes
            // -90.
            double a = std::fmod(p.horizonDeg, 360.0);
            if (a <= -180.0)
                a += 360.0;
            else if (a > 180.0)
                a -= 360.0;
            if (a != 0.0)
                k.Append(AffineStage::Rotation(a, centreU, centreU));
            m_rotationDeg = a;
        }
    }

    // The divisor of a homography is linear, so over the frame it is smallest at a corner. The
    // corners are among these samples, hence a vanishing line anywhere in the frame is caught
    // here.
    std::vector<Point> frame = rectOutline(m_dw, m_dh, kOutlineSamplesPerSide);
    for (Point& q : frame)
        if (!k.Forward(q, q)) {
            m_error = "a vanishing line crosses the image";
            return false;
        }
    double x0, y0, x1, y1;
    boundingBox(frame, x0, y0, x1, y1);
    if (p.outputMaxSizePercent > 0.0) {
        // The limit is a window around centreU, sized as a percentage of the input. With a width
        // of 4000 and 150 percent, the frame reaches at most 3000 pixels to each side.
        const double ww = m_w * p.outputMaxSizePercent / 100.0, wh = m_h * p.outputMaxSizePercent / 100.0;
        x0 = std::max(x0, centreU.x - ww / 2);
        x1 = std::min(x1, centreU.x + ww / 2);
        y0 = std::max(y0, centreU.y - wh / 2);
        y1 = std::min(y1, centreU.y + wh / 2);
    }
    double bw = x1 - x0, bh = y1 - y0;
    Point bc{0.5 * (x0 + x1), 0.5 * (y0 + y1)};
    // The closed formula in CropRectAuto assumes an undistorted, unscaled image turned about the
    // middle of the frame. Each of these conditions guards one part of that, so a new stage added
    // to this method must be reflected here.
    m_rotationOnly = m_toD.Empty() && identityK && !p.keepOriginalSize && std::fabs(bc.x - centreU.x) < 1e-6
                     && std::fabs(bc.y - centreU.y) < 1e-6;
    if (p.keepOriginalSize && bw > 0 && bh > 0) {
        // The smaller ratio keeps the whole box visible. For a 4000 x 3000 input and a 5000 x 3000
        // box, s is 0.8 and the content is 2400 high, leaving 300 pixels above and below.
        const double s = std::min(m_w / bw, m_h / bh);
        k.Append(std::make_shared<AffineStage>(std::array<double, 6>{s, 0, bc.x * (1 - s), 0, s, bc.y * (1 - s)}));
        bw = m_w;
        bh = m_h;
    }
    if (!(bw >= 1.0 && bh >= 1.0) || bw > kMaxSideFactor * m_w || bh > kMaxSideFactor * m_h || bw * bh > kMaxArea) {
        m_error = "the corrected image would be too large";
        return false;
    }
    m_uw = std::max(1, int(std::lround(bw)));
    m_uh = std::max(1, int(std::lround(bh)));
    // Puts the centre of the box on the centre of the rounded frame, so the rounding difference is
    // split evenly between opposite sides.
    k.Append(AffineStage::Translation(m_uw / 2.0 - bc.x, m_uh / 2.0 - bc.y));
    m_dToU = k;

    std::vector<Point> valid;
    valid.reserve(m_outline.size());
    // Carries the outline from D to U coordinates. Points that do not map are dropped, and the
    // polygon then joins their neighbours directly.
    for (const Point& q : m_outline) {
        Point o;
        if (k.Forward(q, o))
            valid.push_back(o);
    }
    m_outline.swap(valid);
    return true;
}

// Returns the crop as fractions of the U frame. Pure rotation has an exact solution; everything
// else is searched inside m_outline. Needs the U size and outline that buildK leaves behind.
RectD GeometryModel::CropRectAuto() const
{
    const bool wholeValid = RectInsidePolygon({0, 0, double(m_uw), double(m_uh)}, m_outline, 0.01);
    if (wholeValid && m_cropRatio < 0)
        return {0, 0, 1, 1};
    RectD r;
    if (m_rotationOnly) {
        // Half sizes (X, Y) of a centred rectangle inside the turned W x H one:
        // X|c| + Y|s| <= W/2 and X|s| + Y|c| <= H/2.
        const double a = m_rotationDeg * 3.14159265358979323846 / 180.0;
        const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
        const double A = m_w / 2.0, B = m_h / 2.0;
        auto fits = [&](double X, double Y) { return X * c + Y * s <= A * (1 + 1e-12) && X * s + Y * c <= B * (1 + 1e-12); };
        double X = 0, Y = 0;
        if (m_cropRatio > 0) {
            // Putting X = ratio * Y into both limits leaves two upper bounds for Y. For a 4000 x
            // 3000 image turned by 90 degrees with ratio 4:3 they are 2000 and 1125, so the crop
            // is 3000 x 2250.
            Y = std::min(A / (m_cropRatio * c + s), B / (m_cropRatio * s + c));
            X = m_cropRatio * Y;
        } else {
            // The best of the corner of both constraints and the area maxima along each.
            const double det = c * c - s * s;
            std::vector<std::pair<double, double>> cands;
            // At 45 degrees the two limits run parallel and have no common corner, so only the
            // candidates below remain.
            if (std::fabs(det) > 1e-12)
                cands.push_back({(A * c - B * s) / det, (B * c - A * s) / det});
            // On the line X*c + Y*s = A the product X*Y is largest where both terms equal A / 2.
            // The second candidate does the same for B.
            if (c > 1e-12 && s > 1e-12) {
                cands.push_back({A / (2 * c), A / (2 * s)});
                cands.push_back({B / (2 * s), B / (2 * c)});
            }
            for (const auto& q : cands)
                if (q.first > 0 && q.second > 0 && fits(q.first, q.second) && q.first * q.second > X * Y) {
                    X = q.first;
                    Y = q.second;
                }
        }
        r = {m_uw / 2.0 - X, m_uh / 2.0 - Y, 2 * X, 2 * Y};
    } else {
        r = largestRect(m_outline, {m_uw / 2.0, m_uh / 2.0}, m_cropRatio, m_uw, m_uh);
    }
    // Stay strictly inside the sampled outline.
    const double inset = 0.02;
    r = {r.x + inset, r.y + inset, std::max(0.0, r.w - 2 * inset), std::max(0.0, r.h - 2 * inset)};
    // The size limit in buildK can make the frame smaller than the turned image, so the rectangle
    // is cut to the frame before it becomes fractions.
    const double x0 = std::max(0.0, r.x), y0 = std::max(0.0, r.y);
    const double x1 = std::min(double(m_uw), r.x + r.w), y1 = std::min(double(m_uh), r.y + r.h);
    return {x0 / m_uw, y0 / m_uh, std::max(0.0, x1 - x0) / m_uw, std::max(0.0, y1 - y0) / m_uh};
}

// Rounds the edges rather than the size: at width 1000, x = 0.2504 and w = 0.5 give the edges 250
// and 750. The result is at least one pixel in each direction. width and height must be at least
// 1, or the clamp ranges would be reversed.
RectD CropToPixels(const RectD& f, int width, int height)
{
    const double cx = std::clamp(f.x, 0.0, 1.0), cy = std::clamp(f.y, 0.0, 1.0);
    const double cr = std::clamp(f.x + f.w, 0.0, 1.0), cb = std::clamp(f.y + f.h, 0.0, 1.0);
    int l = int(std::lround(cx * width)), t = int(std::lround(cy * height));
    int r = int(std::lround(cr * width)), b = int(std::lround(cb * height));
    // The left and top edges are limited first, so that l + 1 and t + 1 are still valid lower
    // bounds for the opposite edges.
    l = std::clamp(l, 0, width - 1);
    t = std::clamp(t, 0, height - 1);
    r = std::clamp(r, l + 1, width);
    b = std::clamp(b, t + 1, height);
    return {double(l), double(t), double(r - l), double(b - t)};
}

void GeometryModel::buildOutput(const GeometryParameters& p)
{
    m_crop = {0, 0, double(m_uw), double(m_uh)};
    if (p.cropActive)
        m_crop = CropToPixels(p.cropAuto ? CropRectAuto()
                                         : RectD{p.cropRect[0], p.cropRect[1], p.cropRect[2], p.cropRect[3]},
                              m_uw, m_uh);
    const int l = int(m_crop.x), t = int(m_crop.y);

    const int rot = ((p.outputRotation % 4) + 4) % 4;
    // An odd number of quarter turns exchanges width and height.
    const bool swap = rot % 2 == 1;
    const double rw = swap ? m_crop.h : m_crop.w, rh = swap ? m_crop.w : m_crop.h;
    double s = 1.0;
    if (p.outputSizeBound > 0)
        s = std::min(1.0, p.outputSizeBound / std::max(rw, rh));
    m_ow = std::max(1, int(std::lround(rw * s)));
    m_oh = std::max(1, int(std::lround(rh * s)));
    // Taken again from the rounded size, so the crop fills the output exactly; the two factors can
    // differ slightly.
    const double sx = m_ow / rw, sy = m_oh / rh;

    m_sx = sx;
    m_sy = sy;
    m_uToOut = Chain();
    // The order is fixed by the values used: the turn takes the crop size before turning, and the
    // scale factors refer to the sides after it.
    if (l != 0 || t != 0)
        m_uToOut.Append(AffineStage::Translation(-l, -t));
    if (rot)
        m_uToOut.Append(AffineStage::QuarterTurns(rot, m_crop.w, m_crop.h));
    if (sx != 1.0 || sy != 1.0)
        m_uToOut.Append(AffineStage::Scale(sx, sy));
    m_render = Chain();
    m_render.Append(m_toD);
    m_render.Append(m_dToU);
    m_render.Append(m_uToOut);

    // Same path as m_render but without the crop shift, so the quarter turn uses the size of the
    // whole U frame instead of the crop.
    m_converter = Chain();
    m_converter.Append(m_toD);
    m_converter.Append(m_dToU);
    if (rot)
        m_converter.Append(AffineStage::QuarterTurns(rot, m_uw, m_uh));
    if (sx != 1.0 || sy != 1.0)
        m_converter.Append(AffineStage::Scale(sx, sy));
    // The size of the whole U frame after turning and scaling, which matches the coordinates
    // m_converter produces.
    m_cvw = (swap ? m_uh : m_uw) * sx;
    m_cvh = (swap ? m_uw : m_uh) * sy;
}

} // namespace Geometry
} // namespace Orvane
