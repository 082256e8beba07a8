/*
 * Maps points between image coordinate systems in both directions. A stage turns an input point
 * into an output point with Forward and undoes it with Backward; a false result means the point
 * has no counterpart there. The affine and homography stages hold a matrix and its inverse, while
 * the radial and cylindrical stages have a formula only for Backward and get Forward from a shared
 * Newton iteration. A chain runs its stages in order going forward and in reverse going backward.
 * The line, quad and 3x3 matrix helpers supply the input for building homographies.
 */
#include "OrvaneCorrectionEngine/Geometry.h"

#include <cmath>

namespace Orvane {
namespace Geometry {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kNewtonSteps = 20;

// Matrices are 2x3, row by row: x' = m0*x + m1*y + m2. The arguments must be different arrays,
// because inv is written while m is still being read. The negated comparison also rejects a NaN
// determinant.
bool invertAffine(const std::array<double, 6>& m, std::array<double, 6>& inv)
{
    const double det = m[0] * m[4] - m[1] * m[3];
    if (!(std::fabs(det) > 1e-300))
        return false;
    inv[0] = m[4] / det;
    inv[1] = -m[1] / det;
    inv[3] = -m[3] / det;
    inv[4] = m[0] / det;
    // The inverse offset is minus the inverted linear part times the old offset, so the four
    // linear entries must be set first.
    inv[2] = -(inv[0] * m[2] + inv[1] * m[5]);
    inv[5] = -(inv[3] * m[2] + inv[4] * m[5]);
    return true;
}
} // namespace

// ---------------------------------------------------------------- lines

bool Line::Vertical() const
{
    // An exact 45 degree line, or one of zero length, counts as horizontal.
    return std::fabs(b.y - a.y) > std::fabs(b.x - a.x);
}

double Line::Length() const
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

Point Line::Mid() const
{
    return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
}

// Both lines are extended without limit, so the crossing may lie outside either segment.
bool Intersect(const Line& l, const Line& m, Point& out)
{
    const double d1x = l.b.x - l.a.x, d1y = l.b.y - l.a.y;
    const double d2x = m.b.x - m.a.x, d2y = m.b.y - m.a.y;
    const double den = d1x * d2y - d1y * d2x;
    // The denominator is the product of both lengths and the sine of the angle between them, which
    // makes this a test on the angle, whatever the lengths. The tiny added term keeps the limit
    // above zero, so a zero-length line is rejected as well.
    if (std::fabs(den) < 1e-12 * (l.Length() * m.Length() + 1e-300))
        return false;
    const double t = ((m.a.x - l.a.x) * d2y - (m.a.y - l.a.y) * d2x) / den;
    out = {l.a.x + t * d1x, l.a.y + t * d1y};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// Every corner must turn the same way, in either winding. Three points in a row or a repeated
// neighbour give a zero turn and fail; a self-crossing quad fails through mixed signs.
bool IsConvexQuad(const Point q[4])
{
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Point& a = q[i];
        const Point& b = q[(i + 1) % 4];
        const Point& c = q[(i + 2) % 4];
        const double cr = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (std::fabs(cr) < 1e-12)
            return false;
        const int s = cr > 0 ? 1 : -1;
        if (sign && s != sign)
            return false;
        sign = s;
    }
    return true;
}

// ---------------------------------------------------------------- affine

AffineStage::AffineStage(const std::array<double, 6>& m)
    : m_m(m)
{
    // Without an inverse, Backward falls back to the identity and still returns true, so a caller
    // gets no signal from it.
    if (!invertAffine(m_m, m_inv))
        m_inv = {1, 0, 0, 0, 1, 0};
}

StagePtr AffineStage::Translation(double dx, double dy)
{
    return std::make_shared<AffineStage>(std::array<double, 6>{1, 0, dx, 0, 1, dy});
}

StagePtr AffineStage::Scale(double sx, double sy)
{
    return std::make_shared<AffineStage>(std::array<double, 6>{sx, 0, 0, 0, sy, 0});
}

// The offsets are chosen so that cin lands exactly on cout. At 90 degrees a point one pixel right
// of cin ends one pixel below cout.
StagePtr AffineStage::Rotation(double angleDeg, Point cin, Point cout)
{
    const double a = angleDeg * kPi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // Clockwise on screen with y down is the usual counter-clockwise matrix.
    return std::make_shared<AffineStage>(std::array<double, 6>{
        c, -s, cout.x - (c * cin.x - s * cin.y),
        s, c, cout.y - (s * cin.x + c * cin.y)});
}

// w and h are the size before the turn; the offsets bring the turned frame back to start at (0,
// 0). Negative counts wrap, so -1 becomes 3. With r = 1 and h = 300, the bottom left corner (0,
// 300) moves to (0, 0).
StagePtr AffineStage::QuarterTurns(int r, double w, double h)
{
    switch (((r % 4) + 4) % 4) {
    case 1: // (x, y) -> (h - y, x)
        return std::make_shared<AffineStage>(std::array<double, 6>{0, -1, h, 1, 0, 0});
    case 2:
        return std::make_shared<AffineStage>(std::array<double, 6>{-1, 0, w, 0, -1, h});
    case 3: // (x, y) -> (y, w - x)
        return std::make_shared<AffineStage>(std::array<double, 6>{0, 1, 0, -1, 0, w});
    default:
        return std::make_shared<AffineStage>(std::array<double, 6>{1, 0, 0, 0, 1, 0});
    }
}

bool AffineStage::Forward(Point in, Point& out) const
{
    out = {m_m[0] * in.x + m_m[1] * in.y + m_m[2], m_m[3] * in.x + m_m[4] * in.y + m_m[5]};
    return true;
}

bool AffineStage::Backward(Point out, Point& in) const
{
    in = {m_inv[0] * out.x + m_inv[1] * out.y + m_inv[2], m_inv[3] * out.x + m_inv[4] * out.y + m_inv[5]};
    return true;
}

// ---------------------------------------------------------------- homography

Matrix3 Identity3()
{
    return {1, 0, 0, 0, 1, 0, 0, 0, 1};
}

// The product applies b to a point first, then a.
Matrix3 Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    return r;
}

bool Invert(const Matrix3& m, Matrix3& inv)
{
    const double c00 = m[4] * m[8] - m[5] * m[7];
    const double c01 = m[5] * m[6] - m[3] * m[8];
    const double c02 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    if (!(std::fabs(det) > 1e-300) || !std::isfinite(det))
        return false;
    const double d = 1.0 / det;
    inv = {c00 * d, (m[2] * m[7] - m[1] * m[8]) * d, (m[1] * m[5] - m[2] * m[4]) * d,
           c01 * d, (m[0] * m[8] - m[2] * m[6]) * d, (m[2] * m[3] - m[0] * m[5]) * d,
           c02 * d, (m[1] * m[6] - m[0] * m[7]) * d, (m[0] * m[4] - m[1] * m[3]) * d};
    return true;
}

bool ApplyHomography(const Matrix3& h, Point in, Point& out)
{
    // w falls to zero on the vanishing line and is negative behind it. The sign of h therefore
    // matters: multiplied by -1 it describes the same projective map, yet it would reject the
    // points it accepted before.
    const double w = h[6] * in.x + h[7] * in.y + h[8];
    if (!(w > 1e-12))
        return false;
    out = {(h[0] * in.x + h[1] * in.y + h[2]) / w, (h[3] * in.x + h[4] * in.y + h[5]) / w};
    return true;
}

bool HomographyFromQuads(const Point src[4], const Point dst[4], Matrix3& h)
{
    // Solve the 8x8 system of the direct linear transform with h33 = 1.
    double a[8][9];
    // Each point pair gives two equations, for instance x*h0 + y*h1 + h2 - u*x*h6 - u*y*h7 = u.
    // Points are paired by index, so src and dst must list their corners in the same order.
    for (int i = 0; i < 4; ++i) {
        const double x = src[i].x, y = src[i].y, u = dst[i].x, v = dst[i].y;
        double* r0 = a[2 * i];
        double* r1 = a[2 * i + 1];
        const double row0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double row1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        for (int k = 0; k < 9; ++k) {
            r0[k] = row0[k];
            r1[k] = row1[k];
        }
    }
    for (int c = 0; c < 8; ++c) {
        int piv = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c]))
                piv = r;
        if (std::fabs(a[piv][c]) < 1e-12)
            return false;
        if (piv != c)
            for (int k = 0; k < 9; ++k)
                std::swap(a[c][k], a[piv][k]);
        // Clearing the column above the pivot as well as below leaves a diagonal system, so no
        // back substitution is needed.
        for (int r = 0; r < 8; ++r) {
            if (r == c)
                continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k)
                a[r][k] -= f * a[c][k];
        }
    }
    for (int i = 0; i < 8; ++i)
        h[i] = a[i][8] / a[i][i];
    h[8] = 1.0;
    for (double v : h)
        if (!std::isfinite(v))
            return false;
    return true;
}

HomographyStage::HomographyStage(const Matrix3& forward)
    : m_fwd(forward)
{
    m_valid = Invert(m_fwd, m_bwd);
}

// Keeps the given matrix unchanged for Backward and derives Forward from it, the reverse of what
// the public constructor does with its argument.
std::shared_ptr<HomographyStage> HomographyStage::FromBackward(const Matrix3& backward)
{
    std::shared_ptr<HomographyStage> s(new HomographyStage);
    s->m_bwd = backward;
    s->m_valid = Invert(backward, s->m_fwd);
    return s;
}

bool HomographyStage::Forward(Point in, Point& out) const
{
    return m_valid && ApplyHomography(m_fwd, in, out);
}

bool HomographyStage::Backward(Point out, Point& in) const
{
    return m_valid && ApplyHomography(m_bwd, out, in);
}

// ---------------------------------------------------------------- Newton

bool ClosedBackwardStage::Forward(Point in, Point& out) const
{
    // Searches for the p whose Backward image is `in`, starting at `in` itself. Any probe outside
    // the domain of Backward ends the search with false.
    Point p = in;
    const double h = 1e-4;
    for (int step = 0; step < kNewtonSteps; ++step) {
        Point q, qx, qy;
        if (!Backward(p, q) || !Backward({p.x + h, p.y}, qx) || !Backward({p.x, p.y + h}, qy))
            return false;
        const double rx = q.x - in.x, ry = q.y - in.y;
        if (std::fabs(rx) < 1e-9 && std::fabs(ry) < 1e-9) {
            out = p;
            return true;
        }
        // Slopes of Backward from two probes a small step h away: a and c along x, b and d along
        // y. The 2x2 system is then solved directly for the correction.
        const double a = (qx.x - q.x) / h, b = (qy.x - q.x) / h;
        const double c = (qx.y - q.y) / h, d = (qy.y - q.y) / h;
        const double det = a * d - b * c;
        if (!(std::fabs(det) > 1e-12))
            return false;
        p.x -= (d * rx - b * ry) / det;
        p.y -= (-c * rx + a * ry) / det;
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    }
    // The last step moved p without testing it, so it gets one more check with a looser limit.
    Point q;
    if (Backward(p, q) && std::fabs(q.x - in.x) < 1e-6 && std::fabs(q.y - in.y) < 1e-6) {
        out = p;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- radial

RadialStage::RadialStage(Model model, Point centreIn, Point centreOut, double norm, double k1, double k2, double k3)
    : m_model(model), m_cin(centreIn), m_cout(centreOut), m_norm(norm > 0 ? norm : 1.0), m_k1(k1), m_k2(k2), m_k3(k3)
{
}

// Works in units of m_norm and returns the radius to read from, or -1 where there is none. With k1
// = -0.25 and the other terms 0, radius 1 reads from 0.75.
double RadialStage::SourceRadius(double r) const
{
    switch (m_model) {
    case Model::Polynomial: {
        const double r2 = r * r;
        return r * (1.0 + r2 * (m_k1 + r2 * (m_k2 + r2 * m_k3)));
    }
    case Model::Fisheye: {
        // Half-diagonal at 75° off axis: a 150° diagonal field.
        const double f = 1.0 / (75.0 * kPi / 180.0);
        // m_k1 is a blend weight here: 0 leaves r alone, and 1 turns radius 1 into about 0.70.
        return (1.0 - m_k1) * r + m_k1 * f * std::atan(r / f);
    }
    case Model::Stereographic: {
        // m_k2 carries the focal length, also in units of m_norm. With f = 1, r = 1 and full
        // weight the source radius is 1.33. The tangent runs away near 90 degrees, hence the
        // cut-off just before it.
        const double f = m_k2;
        const double theta = 2.0 * std::atan(r / (2.0 * f));
        if (theta >= kPi / 2 * 0.999)
            return -1.0;
        return r + m_k1 * (f * std::tan(theta) - r);
    }
    }
    return r;
}

bool RadialStage::Backward(Point out, Point& in) const
{
    const double dx = out.x - m_cout.x, dy = out.y - m_cout.y;
    const double r = std::sqrt(dx * dx + dy * dy) / m_norm;
    // The centre has no direction and r is a divisor below, so it is mapped directly.
    if (r < 1e-15) {
        in = m_cin;
        return true;
    }
    const double rs = SourceRadius(r);
    if (!(rs >= 0.0) || !std::isfinite(rs))
        return false;
    const double f = rs / r;
    in = {m_cin.x + dx * f, m_cin.y + dy * f};
    return true;
}

// ---------------------------------------------------------------- cylindrical

CylindricalStage::CylindricalStage(bool alongX, Point centre, double focalPx, double strength)
    : m_alongX(alongX), m_c(centre), m_f(focalPx > 0 ? focalPx : 1.0), m_s(strength)
{
}

// u runs around the cylinder and v along its axis. With m_f = 1000 and full strength, u = 500 and
// v = 100 read from about 546.3 and 113.9. Strength 0 changes nothing, and values above 1
// overshoot.
bool CylindricalStage::Backward(Point out, Point& in) const
{
    double u = m_alongX ? out.x - m_c.x : out.y - m_c.y;
    double v = m_alongX ? out.y - m_c.y : out.x - m_c.x;
    const double a = u / m_f;
    if (std::fabs(a) >= kPi / 2 * 0.999)
        return false;
    const double su = m_f * std::tan(a);
    const double sv = v / std::cos(a);
    const double nu = u + m_s * (su - u);
    const double nv = v + m_s * (sv - v);
    if (m_alongX)
        in = {m_c.x + nu, m_c.y + nv};
    else
        in = {m_c.x + nv, m_c.y + nu};
    return true;
}

// ---------------------------------------------------------------- chain

void Chain::Append(StagePtr s)
{
    // Null stages are dropped here, which lets the loops below dereference without a check.
    if (s)
        m_stages.push_back(std::move(s));
}

void Chain::Append(const Chain& c)
{
    m_stages.insert(m_stages.end(), c.m_stages.begin(), c.m_stages.end());
}

// The same point serves as input and output of each stage, which works because stages take their
// input by value. `out` is written only on success, and an empty chain returns the point
// unchanged.
bool Chain::Forward(Point in, Point& out) const
{
    Point p = in;
    for (const StagePtr& s : m_stages)
        if (!s->Forward(p, p))
            return false;
    out = p;
    return true;
}

bool Chain::Backward(Point out, Point& in) const
{
    Point p = out;
    for (auto it = m_stages.rbegin(); it != m_stages.rend(); ++it)
        if (!(*it)->Backward(p, p))
            return false;
    in = p;
    return true;
}

} // namespace Geometry
} // namespace Orvane
