#pragma once

// Geometric stages of the correction pipeline.
//
// About coordinate systems: every stage works in pixel coordinates of its own
// input and output frames, with (0, 0) at the top-left corner of the top-left
// pixel and y pointing down. A pixel's centre is at (i + 0.5, j + 0.5).
// Forward maps a point of the stage's input (towards the original image) to its
// output (towards the rendered result); Backward is its exact inverse. The
// renderer only calls Backward; the coordinate converters call both, so the
// on-image tools and the pixels agree by construction.
//
// Stages are immutable after construction and safe to use from many threads.

#include <array>
#include <memory>
#include <vector>

namespace Orvane {
namespace Geometry {

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

// A line through two points, as the reference-line tools draw it.
struct Line
{
    Point a, b;
    // Closer to the y axis than to the x axis, in the units of its points.
    bool Vertical() const;
    double Length() const;
    Point Mid() const;
};

// Intersection of the two infinite lines; false when they are parallel.
bool Intersect(const Line& l, const Line& m, Point& out);
// Four corners in order forming a convex, non-degenerate quadrilateral.
bool IsConvexQuad(const Point q[4]);

class Stage
{
public:
    virtual ~Stage() = default;
    // False where the mapping is undefined (behind a vanishing line, or an
    // iterative inverse that does not converge).
    virtual bool Forward(Point in, Point& out) const = 0;
    virtual bool Backward(Point out, Point& in) const = 0;
};

using StagePtr = std::shared_ptr<const Stage>;

// x' = a x + b y + c, y' = d x + e y + f.
class AffineStage : public Stage
{
public:
    explicit AffineStage(const std::array<double, 6>& m);
    static StagePtr Translation(double dx, double dy);
    static StagePtr Scale(double sx, double sy);
    // Clockwise on screen (y down) by angleDeg about cin, landing on cout.
    static StagePtr Rotation(double angleDeg, Point cin, Point cout);
    // r quarter turns clockwise of a w x h frame; exact in floating point.
    static StagePtr QuarterTurns(int r, double w, double h);

    bool Forward(Point in, Point& out) const override;
    bool Backward(Point out, Point& in) const override;
    const std::array<double, 6>& Matrix() const { return m_m; }

private:
    std::array<double, 6> m_m;
    std::array<double, 6> m_inv;
};

// Row-major 3x3 matrix.
using Matrix3 = std::array<double, 9>;

Matrix3 Multiply(const Matrix3& a, const Matrix3& b);
bool Invert(const Matrix3& m, Matrix3& inv);
Matrix3 Identity3();
// Homography sending src[i] to dst[i]; false for degenerate quadrilaterals.
bool HomographyFromQuads(const Point src[4], const Point dst[4], Matrix3& h);
// Applies h; false when the homogeneous weight is not positive.
bool ApplyHomography(const Matrix3& h, Point in, Point& out);

class HomographyStage : public Stage
{
public:
    // From the forward matrix (input -> output); the backward one is its inverse.
    explicit HomographyStage(const Matrix3& forward);
    // From the backward matrix, for corrections defined by their inverse map
    // (the blended perspective).
    static std::shared_ptr<HomographyStage> FromBackward(const Matrix3& backward);

    bool Forward(Point in, Point& out) const override;
    bool Backward(Point out, Point& in) const override;
    const Matrix3& ForwardMatrix() const { return m_fwd; }
    const Matrix3& BackwardMatrix() const { return m_bwd; }
    bool IsValid() const { return m_valid; }

private:
    HomographyStage() = default;
    Matrix3 m_fwd{};
    Matrix3 m_bwd{};
    bool m_valid = false;
};

// A stage whose Backward has a closed form; Forward solves it by Newton steps
// (at most 20, as the converters promise).
class ClosedBackwardStage : public Stage
{
public:
    bool Forward(Point in, Point& out) const override;
};

// Radial remap about a centre, r normalised by `norm` (the half-diagonal).
// Backward: r_src = g(r_dst).
class RadialStage : public ClosedBackwardStage
{
public:
    enum class Model {
        Polynomial,    // g(r) = r (1 + k1 r² + k2 r⁴ + k3 r⁶)
        Fisheye,       // equidistant fisheye seen as rectilinear, blended by k1
        Stereographic  // rectilinear shown stereographically, blended by k1 (f in k2)
    };
    RadialStage(Model model, Point centreIn, Point centreOut, double norm, double k1, double k2 = 0.0, double k3 = 0.0);
    bool Backward(Point out, Point& in) const override;
    // Radius in the source for a normalised radius of the destination.
    double SourceRadius(double r) const;

private:
    Model m_model;
    Point m_cin, m_cout;
    double m_norm, m_k1, m_k2, m_k3;
};

// Rectilinear to cylindrical projection along one axis, blended by strength
// (0 = identity, 1 = cylindrical, up to 2 extrapolated). f in pixels.
class CylindricalStage : public ClosedBackwardStage
{
public:
    CylindricalStage(bool alongX, Point centre, double focalPx, double strength);
    bool Backward(Point out, Point& in) const override;

private:
    bool m_alongX;
    Point m_c;
    double m_f, m_s;
};

// Stages applied in order by Forward, in reverse by Backward.
class Chain : public Stage
{
public:
    Chain() = default;
    explicit Chain(std::vector<StagePtr> stages) : m_stages(std::move(stages)) {}
    void Append(StagePtr s);
    void Append(const Chain& c);
    bool Forward(Point in, Point& out) const override;
    bool Backward(Point out, Point& in) const override;
    bool Empty() const { return m_stages.empty(); }

private:
    std::vector<StagePtr> m_stages;
};

} // namespace Geometry
} // namespace Orvane
