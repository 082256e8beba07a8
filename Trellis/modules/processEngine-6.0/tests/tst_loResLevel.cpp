// The level of the low-resolution preview: just large enough to cover the
// requested bound, and from level 2 up at least 32 pixels a side.
#include "ProcessEngineTasks.h"

#include <QtTest/QtTest>

class TestLoResLevel : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs level() once per row. The expected numbers fit a level that halves both sides:
    // 4000x3000 at level 2 is 1000x750, while level 3 would be 500x375, too low for the 500 bound.
    void level_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<int>("level");
        const QRectF whole(0, 0, 1, 1);
        QTest::newRow("4000x3000") << QSize(4000, 3000) << whole << QSize(500, 500) << 2;
        QTest::newRow("600x400 ratio rounds to 1") << QSize(600, 400) << whole << QSize(500, 500) << 0;
        QTest::newRow("fits") << QSize(400, 300) << whole << QSize(500, 500) << 0;
        QTest::newRow("left half halves the width") << QSize(4000, 3000) << QRectF(0, 0, 0.5, 1) << QSize(500, 500)
                                                    << 2;
        // The crop leaves 2000x1000. One halving gives 1000x500, a second would drop the height to
        // 250, so the shorter side decides.
        QTest::newRow("left quarter") << QSize(8000, 1000) << QRectF(0, 0, 0.25, 1) << QSize(500, 500) << 1;
        QTest::newRow("thin strip stops at 0") << QSize(20000, 40) << whole << QSize(500, 500) << 0;
        // A bound with a zero side must give the full-size level.
        QTest::newRow("no request") << QSize(4000, 3000) << whole << QSize(0, 500) << 0;
        // Level 3 gives 750x500: meeting the bound exactly counts as covering it.
        QTest::newRow("24 MP") << QSize(6000, 4000) << whole << QSize(500, 500) << 3;
    }
    void level()
    {
        QFETCH(QSize, image);
        QFETCH(QRectF, crop);
        QFETCH(QSize, requested);
        QFETCH(int, level);
        QCOMPARE(computeLoResLevel(image, QRectF(0, 0, 1, 1), crop, requested), level);
    }
};

// No application object is created, which suits a test that only compares computed values.
QTEST_APPLESS_MAIN(TestLoResLevel)
#include "tst_loResLevel.moc"
