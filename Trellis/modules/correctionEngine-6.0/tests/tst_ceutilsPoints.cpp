// Point conversions, keystoning line ordering, the default keystoning lists
// and the eight-to-four conversion through the engine.

#include "CEutilsPoints.h"
#include "TestLogger.h"

#include <IProcessEngine.h>
#include <OrvaneFramework/Value.h>

#include <QtTest/QtTest>

#include <atomic>
#include <cmath>
#include <thread>

// Tests the keystoning point helpers: conversion between point lists and flat value arrays,
// normalising, ordering, and the reduction of eight line points to four corners. The default lists
// are process-wide state chosen by rotation, so the first slot must see them untouched and the
// slots that change them set rotation 0 again at the end. The reduction runs against a fake engine
// that records each conversion and shifts points by a known offset, which makes the expected
// corners easy to calculate. Failures are recognised by an empty result together with a message in
// the test logger.
typedef QVector<QPointF> Points;
Q_DECLARE_METATYPE(Points)

namespace {

// Goes through the converter that arrayToPoints() tests, so a fault there also shows in the checks
// of the default lists.
Points pointsOf(const Orvane::ValueArray &values)
{
    return CEutils::valueArrayToPoints(values);
}

// An open image of a given size and rotation; its conversions move points by
// a fixed offset per kind so the test sees which kind ran where.
class CFakeEngine : public IProcessEngine
{
public:
    QString openedImagePath() const override { return QString(); }
    // Follows from the size alone: QSize(-1, -1) is invalid and stands for no open image.
    bool hasOpenedImage() const override { return size.isValid(); }
    bool isInInitialState() const override { return true; }
    bool hasUnsavedCorrections() const override { return false; }
    QSize imageSize() const override { return size; }
    int rotation() const override { return turns; }
    Points convertPoints(const Points &points, int kind) override
    {
        // Recorded before any point is dropped, so a failing conversion leaves its trace as well.
        kinds.append(kind);
        // Loses the first point on the after-to-before step only, so eight points go in and seven
        // come out.
        if (dropOnePoint && kind == 1)
            return points.mid(1);
        Points moved;
        // Kind 1 uses the after-to-before offset, any other kind the opposite one. Both offsets
        // are zero unless a test sets them, which leaves the points where they are.
        for (const QPointF &p : points)
            moved.append(p + (kind == 1 ? afterToBefore : beforeToAfter));
        return moved;
    }

    QSize size = QSize(800, 600);
    int turns = 0;
    bool dropOnePoint = false;
    QPointF afterToBefore;
    QPointF beforeToAfter;
    QList<int> kinds;
};

// The default eight points in pixels of a w x h frame.
Points eightPointsInPixels(int w, int h)
{
    Points points;
    // Reads the set in force at the time of the call, so the result depends on the last rotation
    // that was set.
    for (const QPointF &p : pointsOf(CEutils::defaultEightPoints()))
        points.append(QPointF(p.x() * w, p.y() * h));
    return points;
}

bool fuzzyEqual(const Points &a, const Points &b)
{
    // The sizes are compared first, because the loop indexes both lists by the length of the
    // first.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // An absolute tolerance, meant for pixel coordinates that carry small rounding errors
        // after the lines are intersected.
        if (std::fabs(a[i].x() - b[i].x()) > 1e-6 || std::fabs(a[i].y() - b[i].y()) > 1e-6)
            return false;
    }
    return true;
}

QByteArray describe(const Points &points)
{
    QStringList parts;
    for (const QPointF &p : points)
        parts.append(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()));
    return parts.join(QStringLiteral(" ")).toUtf8();
}

// With y growing downwards this runs upper left, upper right, lower right, lower left. The next
// list starts at the same corner and goes the other way.
const Points kUprightQuadClockwise{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
const Points kUprightQuadCounterClockwise{{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}};
// Four lines of two points each: the verticals x = 0.25 and x = 0.75, then the horizontals y =
// 0.75 and y = 0.25. Extended, they cross at the corners of the quads above.
const Points kUprightEight{{0.25, 0.375}, {0.25, 0.625}, {0.75, 0.625}, {0.75, 0.375},
                           {0.625, 0.75}, {0.375, 0.75}, {0.625, 0.25}, {0.375, 0.25}};

// Maps (x, y) to (y, 1 - x) in normalised coordinates: (0.25, 0.375) becomes (0.375, 0.75). The
// order of the points is kept, so vertical lines turn into horizontal ones at the same place in
// the list.
Points quarterTurned(const Points &points)
{
    Points turned;
    for (const QPointF &p : points)
        turned.append(QPointF(p.y(), 1.0 - p.x()));
    return turned;
}

} // namespace

class TestCEutilsPoints : public QObject
{
    Q_OBJECT

    CTestLogger m_logger;

private slots:
    // Qt Test calls this before every test function and every data row, so message counts start
    // from zero each time.
    void init() { m_logger.clear(); }

    // Must run first: nothing has touched the lists yet.
    void defaultsBeforeAnythingElseAreUpright()
    {
        QCOMPARE(pointsOf(CEutils::defaultQuadPointsClockwise()), kUprightQuadClockwise);
        QCOMPARE(pointsOf(CEutils::defaultQuadPointsCounterClockwise()), kUprightQuadCounterClockwise);
        QCOMPARE(pointsOf(CEutils::defaultEightPoints()), kUprightEight);
    }

    void defaultsFollowRotation_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("quarterTurn");
        // Only odd or even matters: 4 and 6 count as upright, 5 as a quarter turn.
        for (int r : {0, 2, 4, 6})
            QTest::addRow("%d upright", r) << r << false;
        for (int r : {1, 3, 5})
            QTest::addRow("%d quarter turn", r) << r << true;
    }
    void defaultsFollowRotation()
    {
        QFETCH(int, rotation);
        QFETCH(bool, quarterTurn);
        // Without this step a call that changed nothing could still pass, because the wanted set
        // might already be in place.
        CEutils::setDefaultKeystoningPoints(quarterTurn ? 0 : 1); // start from the other set
        CEutils::setDefaultKeystoningPoints(rotation);
        // Takes the three lists in one call, so they can be checked as one set.
        const CEutils::DefaultKeystoningPoints set = CEutils::defaultKeystoningPoints();
        QCOMPARE(pointsOf(set.quadClockwise),
                 quarterTurn ? quarterTurned(kUprightQuadClockwise) : kUprightQuadClockwise);
        QCOMPARE(pointsOf(set.quadCounterClockwise),
                 quarterTurn ? quarterTurned(kUprightQuadCounterClockwise) : kUprightQuadCounterClockwise);
        QCOMPARE(pointsOf(set.eightPoints), quarterTurn ? quarterTurned(kUprightEight) : kUprightEight);
        // The lists outlive this test, and later slots expect the upright set.
        CEutils::setDefaultKeystoningPoints(0);
    }

    // The quarter-turn lists as written in the table of the keystoning tools.
    void quarterTurnSetAsDrawn()
    {
        CEutils::setDefaultKeystoningPoints(1);
        // Written out as numbers instead of using quarterTurned(), so a mistake in that helper
        // can't hide behind itself.
        QCOMPARE(pointsOf(CEutils::defaultQuadPointsClockwise()),
                 (Points{{0.25, 0.75}, {0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}}));
        QCOMPARE(pointsOf(CEutils::defaultEightPoints()),
                 (Points{{0.375, 0.75}, {0.625, 0.75}, {0.625, 0.25}, {0.375, 0.25},
                         {0.75, 0.375}, {0.75, 0.625}, {0.25, 0.375}, {0.25, 0.625}}));
        CEutils::setDefaultKeystoningPoints(0);
    }

    // Readers on another thread always see one whole set while the GUI
    // thread refills the lists.
    void refillWhileReadersRead()
    {
        // Relies on the upright set being in force; both snapshots are taken before the reader
        // starts and are then only compared.
        const Orvane::ValueArray upright = CEutils::defaultEightPoints();
        CEutils::setDefaultKeystoningPoints(1);
        const Orvane::ValueArray quarter = CEutils::defaultEightPoints();
        std::atomic<bool> stop{false};
        std::atomic<int> torn{0};
        std::atomic<int> reads{0};
        std::thread reader([&]() {
            while (!stop.load()) {
                const CEutils::DefaultKeystoningPoints set = CEutils::defaultKeystoningPoints();
                const bool quarterSet = set.eightPoints == quarter;
                // Eight points that match neither snapshot mean the reader saw a half-filled list.
                if (!quarterSet && set.eightPoints != upright)
                    ++torn;
                const Orvane::ValueArray quad = set.quadClockwise;
                // The quad has to belong to the same set as the eight points; two complete lists
                // from different refills would count as torn too.
                if (quad != (quarterSet ? CEutils::normalizedPointsToValueArray(quarterTurned(kUprightQuadClockwise))
                                        : CEutils::normalizedPointsToValueArray(kUprightQuadClockwise)))
                    ++torn;
                ++reads;
            }
        });
        // The parity of i alternates, so each call switches to the other set, and the last one,
        // 1999, leaves the quarter-turn set.
        for (int i = 0; i < 2000; ++i)
            CEutils::setDefaultKeystoningPoints(i);
        // Makes sure that more than 100 snapshots were compared; otherwise zero torn reads could
        // just mean that the reader hardly ran.
        QTRY_VERIFY(reads.load() > 100);
        stop = true;
        reader.join();
        QCOMPARE(torn.load(), 0);
        CEutils::setDefaultKeystoningPoints(0);
    }

    void pointsToArray()
    {
        // The coordinate 1.2 is out of range: it is logged once but still converted unchanged. The
        // bounds 0 and 1 themselves are accepted.
        const Orvane::ValueArray array = CEutils::normalizedPointsToValueArray(Points{{0, 1}, {1.2, 0.5}});
        QCOMPARE(array, (Orvane::ValueArray{0.0, 1.0, 1.2, 0.5}));
        QCOMPARE(m_logger.count(QStringLiteral("Point must be normalized")), 1);
        // NaN makes every ordering comparison false, so a check for x < 0 or x > 1 alone would let
        // it pass; it must be logged like any other bad value.
        CEutils::normalizedPointsToValueArray(Points{{std::nan(""), 0.5}});
        QCOMPARE(m_logger.count(QStringLiteral("Point must be normalized")), 2);
    }

    void arrayToPoints()
    {
        QCOMPARE(CEutils::valueArrayToPoints(Orvane::ValueArray()), Points());
        // Five values don't make whole pairs, so nothing is returned. The count of 1 below also
        // shows that the empty array above logged nothing.
        QCOMPARE(CEutils::valueArrayToPoints(Orvane::ValueArray{0.1, 0.2, 0.3, 0.4, 0.5}), Points());
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT in")), 1);
        m_logger.clear();
        // Conversion stops at the pair with the string, but the complete pair before it is kept.
        QCOMPARE(CEutils::valueArrayToPoints(Orvane::ValueArray{0.1, 0.2, "x", 0.4}), (Points{{0.1, 0.2}}));
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT in")), 1);
        QCOMPARE(CEutils::valueArrayToPoints(Orvane::ValueArray{1, 2u}), (Points{{1, 2}}));
    }

    void normalize()
    {
        QCOMPARE(CEutils::normalizePoints(Points{{200, 150}}, QSize(400, 300)), (Points{{0.5, 0.5}}));
        // One zero side makes the size empty, and dividing by it has to be avoided, so the result
        // is an empty list and a message.
        QCOMPARE(CEutils::normalizePoints(Points{{200, 150}}, QSize(0, 300)), Points());
        QCOMPARE(m_logger.count(QStringLiteral("imgSize shouldn't be empty")), 1);
        QCOMPARE(CEutils::normalizePoints(Points(), QSize(400, 300)), Points());
        // A total for the slot: one message for the empty size and one for the empty point list.
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT_X_RETURN_VALUE")), 2);
    }

    void ordering_data()
    {
        QTest::addColumn<Points>("input");
        QTest::addColumn<Points>("expected");
        // The right-hand line comes first, read upwards, then the left one read downwards, then
        // the top and the bottom line, both from left to right.
        QTest::newRow("upright default eight points")
            << kUprightEight
            << Points{{0.75, 0.625}, {0.75, 0.375}, {0.25, 0.375}, {0.25, 0.625},
                      {0.375, 0.25}, {0.625, 0.25}, {0.375, 0.75}, {0.625, 0.75}};
        // Same expected list as for the upright points: the order depends on where the lines lie,
        // not on their place in the input.
        QTest::newRow("quarter-turn eight points: horizontals listed first")
            << quarterTurned(kUprightEight)
            << Points{{0.75, 0.625}, {0.75, 0.375}, {0.25, 0.375}, {0.25, 0.625},
                      {0.375, 0.25}, {0.625, 0.25}, {0.375, 0.75}, {0.625, 0.75}};
        // The input order crosses itself; the result starts at the upper left and runs
        // counter-clockwise.
        QTest::newRow("four corners out of order")
            << Points{{0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.25, 0.25}}
            << Points{{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}};
        // A list that already goes round the rectangle keeps its direction, so callers can't count
        // on counter-clockwise output for four points.
        QTest::newRow("clockwise rectangle unchanged")
            << Points{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}}
            << Points{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
        // Neither four nor eight points, so nothing is returned.
        QTest::newRow("six points") << Points{{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0.5, 0}, {0.5, 1}} << Points();
        QTest::newRow("none") << Points() << Points();
    }
    void ordering()
    {
        QFETCH(Points, input);
        QFETCH(Points, expected);
        QCOMPARE(CEutils::orderKeystoningLinePoints(input), expected);
    }

    // The default lines of an upright and of a quarter-turned image give the
    // corners where the lines cross, upper left then counter-clockwise.
    void eightToFourThroughEngine_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("displayed");
        // All three modes expect the same corners, since the default lines form an upright
        // rectangle.
        for (int mode : {1, 2, 3}) {
            QTest::addRow("mode %d upright", mode) << mode << 0 << QSize(800, 600);
            // Rotations 1 and 3 swap the sides of the displayed frame, while the fake engine still
            // reports its image as 800 x 600.
            QTest::addRow("mode %d turned", mode) << mode << 1 << QSize(600, 800);
            QTest::addRow("mode %d turned back", mode) << mode << 3 << QSize(600, 800);
        }
    }
    void eightToFourThroughEngine()
    {
        QFETCH(int, mode);
        QFETCH(int, rotation);
        QFETCH(QSize, displayed);
        CFakeEngine engine;
        engine.turns = rotation;
        engine.afterToBefore = QPointF(0, 0);
        // Only the last step shifts the points, so the offset in the result proves that the
        // corners went back through it.
        engine.beforeToAfter = QPointF(10, -5);
        const int w = displayed.width();
        const int h = displayed.height();
        const Points corners = CEutils::convert8To4KeystoningPoints(eightPointsInPixels(w, h), mode, &engine);
        // For the 800 x 600 frame this gives (210, 145), (210, 445), (610, 445) and (610, 145).
        const Points expected{{0.25 * w + 10, 0.25 * h - 5}, {0.25 * w + 10, 0.75 * h - 5},
                              {0.75 * w + 10, 0.75 * h - 5}, {0.75 * w + 10, 0.25 * h - 5}};
        QVERIFY2(fuzzyEqual(corners, expected), describe(corners));
        // One after-to-before conversion followed by one before-to-after conversion, with no extra
        // calls.
        QCOMPARE(engine.kinds, (QList<int>{1, 0}));
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT")), 0);
    }

    // The points go through the after-to-before conversion before the engine sees them.
    void eightToFourUsesConvertedPoints()
    {
        CFakeEngine engine;
        engine.afterToBefore = QPointF(80, 60);
        const Points corners = CEutils::convert8To4KeystoningPoints(eightPointsInPixels(800, 600), 1, &engine);
        // The unshifted corner (200, 150) moves by (80, 60) to (280, 210). The way back has no
        // offset here, so the shift can only come from the first conversion.
        const Points expected{{280, 210}, {280, 510}, {680, 510}, {680, 210}};
        QVERIFY2(fuzzyEqual(corners, expected), describe(corners));
    }

    void eightToFourFailures_data()
    {
        QTest::addColumn<int>("pointCount");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dropOnePoint");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("logged");
        QTest::newRow("seven points") << 7 << QSize(800, 600) << false << 1 << "ASSERT in";
        QTest::newRow("no image open") << 8 << QSize(-1, -1) << false << 1 << "ASSERT in";
        // The points are counted again after the conversion: seven come back for eight, which has
        // a message of its own.
        QTest::newRow("conversion lost a point")
            << 8 << QSize(800, 600) << true << 1 << "Incorrect size of points list";
        // The modes that succeed above are 1, 2 and 3; this row and the next try the values on
        // either side.
        QTest::newRow("unknown mode") << 8 << QSize(800, 600) << false << 4 << "ASSERT in";
        QTest::newRow("eight-point mode") << 8 << QSize(800, 600) << false << 0 << "ASSERT in";
    }
    void eightToFourFailures()
    {
        QFETCH(int, pointCount);
        QFETCH(QSize, size);
        QFETCH(bool, dropOnePoint);
        QFETCH(int, mode);
        QFETCH(QString, logged);
        CFakeEngine engine;
        engine.size = size;
        engine.dropOnePoint = dropOnePoint;
        const Points corners =
            CEutils::convert8To4KeystoningPoints(eightPointsInPixels(800, 600).mid(0, pointCount), mode, &engine);
        QVERIFY(corners.isEmpty());
        // At least one message is enough, and all logged lines are printed when the expected one
        // is missing.
        QVERIFY2(m_logger.count(logged) >= 1, qPrintable(m_logger.lines().join(QLatin1Char('\n'))));
        // Nothing reached the before-to-after step.
        QVERIFY(!engine.kinds.contains(0));
    }

    void eightToFourWithoutEngine()
    {
        // A null engine is refused with a single assertion message and an empty result, not
        // dereferenced.
        QVERIFY(CEutils::convert8To4KeystoningPoints(eightPointsInPixels(800, 600), 1, nullptr).isEmpty());
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT in")), 1);
    }
};

// Only a core application is created, so this test needs no display.
QTEST_GUILESS_MAIN(TestCEutilsPoints)
#include "tst_ceutilsPoints.moc"
