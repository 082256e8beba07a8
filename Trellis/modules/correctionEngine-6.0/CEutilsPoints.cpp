/*
 * Supplies default keystoning points and converts, normalises and orders the points of keystoning
 * lines. The defaults form an immutable set behind a shared pointer, which
 * setDefaultKeystoningPoints() replaces to suit the camera orientation and the getters copy from.
 * convert8To4KeystoningPoints() ties the helpers together: it takes the ends of four lines back to
 * the coordinates before correction, normalises them, lets the engine compute four corners, orders
 * these and carries them forward again.
 */
#include "CEutilsPoints.h"

#include "Log.h"

#include <IProcessEngine.h>
#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Upright set, normalised. The quarter-turn set is each point (x, y) carried
// to (y, 1 - x), written out so the lists read as the tools draw them.
const double kQuadClockwiseUpright[] = {0.25, 0.25, 0.75, 0.25, 0.75, 0.75, 0.25, 0.75};
const double kQuadCounterClockwiseUpright[] = {0.25, 0.25, 0.25, 0.75, 0.75, 0.75, 0.75, 0.25};
const double kEightPointsUpright[] = {0.25,  0.375, 0.25,  0.625, 0.75,  0.625, 0.75, 0.375,
                                      0.625, 0.75,  0.375, 0.75,  0.625, 0.25,  0.375, 0.25};
const double kQuadClockwiseQuarter[] = {0.25, 0.75, 0.25, 0.25, 0.75, 0.25, 0.75, 0.75};
const double kQuadCounterClockwiseQuarter[] = {0.25, 0.75, 0.75, 0.75, 0.75, 0.25, 0.25, 0.25};
const double kEightPointsQuarter[] = {0.375, 0.75,  0.625, 0.75,  0.625, 0.25, 0.375, 0.25,
                                      0.75,  0.375, 0.75,  0.625, 0.25,  0.375, 0.25, 0.625};

// N is deduced from the constant, so the array is as long as the list: 8 numbers for a quad, 16
// for eight points, as x, y, x, y.
template <size_t N>
Orvane::ValueArray toArray(const double (&values)[N])
{
    Orvane::ValueArray array;
    for (double v : values)
        array.Append(Orvane::Value(v));
    return array;
}

std::shared_ptr<const CEutils::DefaultKeystoningPoints> buildSet(bool quarterTurn)
{
    auto set = std::make_shared<CEutils::DefaultKeystoningPoints>();
    set->quadClockwise = quarterTurn ? toArray(kQuadClockwiseQuarter) : toArray(kQuadClockwiseUpright);
    set->quadCounterClockwise =
        quarterTurn ? toArray(kQuadCounterClockwiseQuarter) : toArray(kQuadCounterClockwiseUpright);
    set->eightPoints = quarterTurn ? toArray(kEightPointsQuarter) : toArray(kEightPointsUpright);
    return set;
}

// Readers copy the pointer under the lock and read the set outside it; a
// refill swaps in a new set, so a reader never sees a half-replaced one.
struct DefaultPointsRecord
{
    std::mutex lock;
    std::shared_ptr<const CEutils::DefaultKeystoningPoints> current = buildSet(false);
};

DefaultPointsRecord &defaultPoints()
{
    static DefaultPointsRecord s_record;
    return s_record;
}

std::shared_ptr<const CEutils::DefaultKeystoningPoints> currentSet()
{
    // Copying the shared pointer keeps the set alive for the reader even if a new one is swapped
    // in right after the lock is released.
    DefaultPointsRecord &record = defaultPoints();
    std::lock_guard<std::mutex> locker(record.lock);
    return record.current;
}

bool isNormalized(double v)
{
    return !std::isnan(v) && v >= 0.0 && v <= 1.0;
}

double meanX(const QPointF &a, const QPointF &b)
{
    return (a.x() + b.x()) / 2.0;
}

double meanY(const QPointF &a, const QPointF &b)
{
    return (a.y() + b.y()) / 2.0;
}

void swapIf(bool condition, QVector<QPointF> &r, int i, int j)
{
    if (condition)
        std::swap(r[i], r[j]);
}

QVector<QPointF> orderEightPoints(const QVector<QPointF> &points)
{
    // Points come in pairs, each pair the two ends of one line. A line that extends further in y
    // than in x counts as vertical; a tie goes to the other group. The fixed indices further down
    // rely on two lines in each group.
    QVector<QPointF> vertical, other;
    for (int i = 0; i < 8; i += 2) {
        const QPointF &a = points.at(i);
        const QPointF &b = points.at(i + 1);
        QVector<QPointF> &group = std::fabs(a.y() - b.y()) > std::fabs(a.x() - b.x()) ? vertical : other;
        group << a << b;
    }
    QVector<QPointF> r = vertical + other;
    // The right-hand line first, the upper line third.
    if (meanX(r[0], r[1]) < meanX(r[2], r[3])) {
        // Both ends move together, so a line is never split between two slots.
        std::swap(r[0], r[2]);
        std::swap(r[1], r[3]);
    }
    if (meanY(r[6], r[7]) < meanY(r[4], r[5])) {
        std::swap(r[4], r[6]);
        std::swap(r[5], r[7]);
    }
    // With y growing downwards, the right line ends up running bottom to top, the left one top to
    // bottom, and the upper and lower ones left to right. The upright default gives (0.75, 0.625),
    // (0.75, 0.375), (0.25, 0.375), (0.25, 0.625), (0.375, 0.25), (0.625, 0.25), (0.375, 0.75),
    // (0.625, 0.75).
    swapIf(r[0].y() < r[1].y(), r, 0, 1);
    swapIf(r[3].y() < r[2].y(), r, 2, 3);
    swapIf(r[5].x() < r[4].x(), r, 4, 5);
    swapIf(r[7].x() < r[6].x(), r, 6, 7);
    return r;
}

QVector<QPointF> orderFourPoints(QVector<QPointF> r)
{
    // Four fixed comparisons rather than a full sort: points 0 and 3, then 1 and 2, are put left
    // before right, after which 0 goes above 1 and 3 above 2. Ties swap nothing, so both upright
    // default quads come back unchanged. The list (0.75, 0.25), (0.75, 0.75), (0.25, 0.75), (0.25,
    // 0.25) becomes (0.25, 0.25), (0.25, 0.75), (0.75, 0.75), (0.75, 0.25).
    swapIf(r[3].x() < r[0].x(), r, 0, 3);
    swapIf(r[2].x() < r[1].x(), r, 1, 2);
    swapIf(r[1].y() < r[0].y(), r, 0, 1);
    swapIf(r[2].y() < r[3].y(), r, 2, 3);
    return r;
}

} // namespace

namespace CEutils {

void ensureDefaultKeystoningPoints()
{
    // The first call constructs the static record with the upright set; later calls change
    // nothing.
    defaultPoints();
}

void setDefaultKeystoningPoints(int rotation)
{
    // C++ keeps the sign of the dividend, so 4 is added before the second modulo: -1 becomes 3, a
    // quarter turn, and -2 becomes 2, which uses the upright set.
    const int remainder = ((rotation % 4) + 4) % 4;
    std::shared_ptr<const DefaultKeystoningPoints> set = buildSet(remainder == 1 || remainder == 3);
    DefaultPointsRecord &record = defaultPoints();
    std::lock_guard<std::mutex> locker(record.lock);
    // The old set moves into the local pointer, which was declared before the locker and so is
    // destroyed after it: if this was the last holder, the set is freed outside the lock.
    record.current.swap(set);
}

DefaultKeystoningPoints defaultKeystoningPoints()
{
    return *currentSet();
}

bool isDefaultKeystoningPoints(const Orvane::ValueArray &points)
{
    // One snapshot serves all three comparisons, so a swap in between cannot mix two orientations.
    // Only the set now installed counts: upright defaults no longer match once the quarter-turn
    // set is in place.
    const DefaultKeystoningPoints defaults = defaultKeystoningPoints();
    return points == defaults.quadClockwise || points == defaults.quadCounterClockwise
           || points == defaults.eightPoints;
}

Orvane::ValueArray defaultQuadPointsClockwise()
{
    return currentSet()->quadClockwise;
}

Orvane::ValueArray defaultQuadPointsCounterClockwise()
{
    return currentSet()->quadCounterClockwise;
}

Orvane::ValueArray defaultEightPoints()
{
    return currentSet()->eightPoints;
}

Orvane::ValueArray normalizedPointsToValueArray(const QVector<QPointF> &points)
{
    Orvane::ValueArray array;
    for (const QPointF &p : points) {
        ASSERT_X(isNormalized(p.x()) && isNormalized(p.y()), QStringLiteral("Point must be normalized"));
        array.Append(Orvane::Value(p.x()));
        array.Append(Orvane::Value(p.y()));
    }
    return array;
}

QVector<QPointF> valueArrayToPoints(const Orvane::ValueArray &values)
{
    const size_t count = values.Count();
    if (count < 1)
        return QVector<QPointF>();
    // An odd count leaves an x without its y, so the whole array is rejected rather than its last
    // value.
    if (count % 2 != 0) {
        ASSERT(false);
        return QVector<QPointF>();
    }
    QVector<QPointF> points;
    points.reserve(int(count / 2));
    for (size_t i = 0; i < count; i += 2) {
        bool okX = false;
        bool okY = false;
        const double x = values.GetValueAtIndex(i).AsDouble(&okX);
        const double y = values.GetValueAtIndex(i + 1).AsDouble(&okY);
        if (!okX || !okY) {
            ASSERT(false);
            // A pair that is not numeric is left out, so the result can hold fewer than count / 2
            // points; callers that need a fixed number must check the size.
            continue;
        }
        points.append(QPointF(x, y));
    }
    return points;
}

QVector<QPointF> normalizePoints(const QVector<QPointF> &pixelPoints, const QSize &imageSize)
{
    ASSERT_X_RETURN_VALUE(imageSize.width() >= 1 && imageSize.height() >= 1,
                          QStringLiteral("imgSize shouldn't be empty"), QVector<QPointF>());
    ASSERT_X_RETURN_VALUE(!pixelPoints.isEmpty(), QStringLiteral("Incorrect size of points list"),
                          QVector<QPointF>());
    const double width = imageSize.width();
    const double height = imageSize.height();
    QVector<QPointF> normalized;
    normalized.reserve(pixelPoints.size());
    for (const QPointF &p : pixelPoints)
        normalized.append(QPointF(p.x() / width, p.y() / height));
    return normalized;
}

QVector<QPointF> orderKeystoningLinePoints(const QVector<QPointF> &points)
{
    if (points.size() == 8)
        return orderEightPoints(points);
    if (points.size() == 4)
        return orderFourPoints(points);
    // Any other count gives an empty list, which callers have to tell apart from an ordered one.
    return QVector<QPointF>();
}

QVector<QPointF> convert8To4KeystoningPoints(const QVector<QPointF> &points, int keystoningMode,
                                             IProcessEngine *engine)
{
    if (!engine || points.size() != 8) {
        ASSERT(false);
        return QVector<QPointF>();
    }
    QSize size = engine->imageSize();
    if (size.width() < 1 || size.height() < 1) {
        ASSERT(false);
        return QVector<QPointF>();
    }
    const int rotation = engine->rotation();
    // A quarter turn exchanges the sides, so 4000 x 3000 becomes 3000 x 4000. The same size is
    // used to normalise the points and to scale the corners back, so both steps must see it
    // transposed.
    if (rotation == 1 || rotation == 3)
        size.transpose();

    // A converted list of the wrong length is a failure: sending zeros would
    // hand degenerate corners back as a result.
    const QVector<QPointF> converted = engine->convertPoints(points, AfterToBefore);
    ASSERT_X_RETURN_VALUE(converted.size() == 8, QStringLiteral("Incorrect size of points list"),
                          QVector<QPointF>());
    const QVector<QPointF> normalized = normalizePoints(converted, size);
    double in[16];
    for (int i = 0; i < 8; ++i) {
        in[2 * i] = normalized.at(i).x();
        in[2 * i + 1] = normalized.at(i).y();
    }
    double out[8] = {};
    if (!Orvane::Convert8To4Points(in, size.width(), size.height(), keystoningMode, out)) {
        ASSERT(false);
        return QVector<QPointF>();
    }
    QPointF p[4];
    // The engine's corners are normalised and go back to pixels: with a size of 3000 x 4000, (0.5,
    // 0.25) becomes (1500, 1000).
    for (int k = 0; k < 4; ++k)
        p[k] = QPointF(size.width() * out[2 * k], size.height() * out[2 * k + 1]);

    QVector<QPointF> corners;
    // Each mode uses all four corners once but in its own order, so that
    // orderKeystoningLinePoints() finds left and right partners at 0 and 3 and at 1 and 2. A mode
    // other than 1 to 3 yields an empty list.
    switch (keystoningMode) {
    case 1:
        corners = {p[1], p[2], p[3], p[0]};
        break;
    case 2:
        corners = {p[0], p[2], p[3], p[1]};
        break;
    case 3:
        corners = {p[1], p[0], p[3], p[2]};
        break;
    default:
        ASSERT_X(false, QStringLiteral("You shouldn't be here"));
        return QVector<QPointF>();
    }
    // The corners return in the coordinates the input came in, as pixels and not normalised.
    return engine->convertPoints(orderKeystoningLinePoints(corners), BeforeToAfter);
}

} // namespace CEutils
