/*
 * Checks the line and circle intersection and the decimal rounding with tables of rows: Qt Test
 * runs each slot once per row of the slot that has the same name plus _data. A new case therefore
 * needs only a new row.
 */
#include "MathUtils.h"

#include <QtTest/QtTest>

#include <limits>

using PointList = QList<QPointF>;

class TestMathUtils : public QObject
{
    Q_OBJECT
private slots:
    void lineAndCircle_data()
    {
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("radius");
        QTest::addColumn<PointList>("expected");
        const QPointF origin(0, 0);
        // The points come in the direction of the line, from its first point to its second, so the
        // reversed row expects the same two points swapped.
        QTest::newRow("secant") << QLineF(0, 0, 1, 0) << origin << 1.0 << PointList{{-1, 0}, {1, 0}};
        QTest::newRow("secant reversed") << QLineF(1, 0, 0, 0) << origin << 1.0 << PointList{{1, 0}, {-1, 0}};
        QTest::newRow("vertical") << QLineF(3, -5, 3, 5) << QPointF(3, 1) << 2.0
                                  << PointList{{3, -1}, {3, 3}};
        // The line counts as endless: the stretch from x = 10 to 11 is far outside the circle of
        // radius 1, and both crossings are still expected.
        QTest::newRow("beyond the segment") << QLineF(10, 0, 11, 0) << origin << 1.0
                                            << PointList{{-1, 0}, {1, 0}};
        // A line that only touches the circle gives one point, not the same point twice.
        QTest::newRow("tangent") << QLineF(0, 0, 1, 0) << QPointF(0, 1) << 1.0 << PointList{{0, 0}};
        QTest::newRow("miss") << QLineF(0, 0, 1, 0) << QPointF(0, 2) << 1.0 << PointList{};
        // Two equal end points give no direction, so the result is empty although the point lies
        // inside the circle.
        QTest::newRow("no line") << QLineF(2, 2, 2, 2) << QPointF(2, 2) << 5.0 << PointList{};
        QTest::newRow("radius 0 on the line") << QLineF(0, 0, 4, 0) << QPointF(2, 0) << 0.0
                                              << PointList{{2, 0}};
        QTest::newRow("not a number") << QLineF(0, 0, 1, 0) << origin
                                      << std::numeric_limits<double>::quiet_NaN() << PointList{};
    }

    void lineAndCircle()
    {
        QFETCH(QLineF, line);
        QFETCH(QPointF, centre);
        QFETCH(double, radius);
        QFETCH(PointList, expected);
        const PointList points = lineAndCircleIntersectionPoints(line.x1(), line.y1(), line.x2(), line.y2(),
                                                                 centre.x(), centre.y(), radius);
        // A wrong count ends the test here, before the loop could index past the end of expected.
        QCOMPARE(points.size(), expected.size());
        for (int i = 0; i < points.size(); ++i) {
            // An absolute tolerance is used because the relative comparison of QCOMPARE is too
            // strict when a coordinate is expected to be 0.
            QVERIFY2(qAbs(points[i].x() - expected[i].x()) < 1e-9 && qAbs(points[i].y() - expected[i].y()) < 1e-9,
                     qPrintable(QStringLiteral("point %1: (%2, %3)").arg(i).arg(points[i].x()).arg(points[i].y())));
        }
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.345, 0") << 2.345 << 0 << 2.0;
        // Halves go up, towards positive infinity, and not away from zero: -0.5 becomes 0, 2.5
        // becomes 3 and -2.5 becomes -2.
        QTest::newRow("-0.5, 0") << -0.5 << 0 << 0.0;
        QTest::newRow("2.5, 0") << 2.5 << 0 << 3.0;
        QTest::newRow("-2.5, 0") << -2.5 << 0 << -2.0;
        QTest::newRow("-2.6, 0") << -2.6 << 0 << -3.0;
        // A negative precision acts like 0; rounding to tens would have given 0 here.
        QTest::newRow("2.5, -1") << 2.5 << -1 << 3.0;
        QTest::newRow("3.14159, 2") << 3.14159 << 2 << 3.14;
        QTest::newRow("1.25, 1 goes up") << 1.25 << 1 << 1.3;
        // Scaled by 10 this is -12.5, which goes up to -12 and so gives -1.2.
        QTest::newRow("-1.25, 1 goes up") << -1.25 << 1 << -1.2;
        // The nearest double to 1.005 lies slightly below it, so the value rounds down to 1.0 and
        // not up to 1.01.
        QTest::newRow("1.005, 2 as stored") << 1.005 << 2 << 1.0;
        QTest::newRow("2.5, 3 unchanged") << 2.5 << 3 << 2.5;
        QTest::newRow("0, 4") << 0.0 << 4 << 0.0;
        QTest::newRow("-0, 4") << -0.0 << 4 << 0.0;
    }

    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, precision);
        QFETCH(double, expected);
        QCOMPARE(roundWithPrecision(value, precision), expected);
    }
};

QTEST_GUILESS_MAIN(TestMathUtils)
#include "tst_mathUtils.moc"
