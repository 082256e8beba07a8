/*
 * Checks how settings stored as numbers or text turn into the engine's pool size and log level. A
 * missing, unreadable or non-positive size gives 2048 MB and a huge one is capped, while the
 * default level is passed in by the caller.
 */
#include "EngineStart.h"

#include <QtCore/QVariant>
#include <QtTest/QtTest>

class TestEngineStart : public QObject
{
    Q_OBJECT
private slots:
    void poolSize_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<quint64>("megabytes");
        QTest::newRow("absent") << QVariant() << quint64(2048);
        QTest::newRow("number") << QVariant(4096) << quint64(4096);
        QTest::newRow("text number") << QVariant("512") << quint64(512);
        QTest::newRow("not a number") << QVariant("lots") << quint64(2048);
        QTest::newRow("zero") << QVariant(0) << quint64(2048);
        QTest::newRow("negative") << QVariant(-5) << quint64(2048);
        // 2^64 - 1 still fits a quint64 as megabytes, but its byte count would wrap, so the upper
        // bound is expected.
        QTest::newRow("huge is bounded") << QVariant("18446744073709551615") << EngineStart::kMaxPoolMB;
    }
    void poolSize()
    {
        QFETCH(QVariant, stored);
        QFETCH(quint64, megabytes);
        QCOMPARE(EngineStart::poolSizeMB(stored), megabytes);
        // The byte count never wraps.
        QVERIFY(EngineStart::poolSizeMB(stored) * 1048576ull / 1048576ull == megabytes);
    }

    void logLevel_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("level");
        QTest::newRow("absent") << QVariant() << 4;
        QTest::newRow("debug") << QVariant(2) << 2;
        QTest::newRow("above error") << QVariant("6") << 6;
        // Text that is no number gives 0, not the default of 4, unlike the pool size, where such
        // text gives the default.
        QTest::newRow("garbage") << QVariant("loud") << 0;
    }
    void logLevel()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, level);
        QCOMPARE(EngineStart::logLevel(stored, 4), level);
    }
};

QTEST_GUILESS_MAIN(TestEngineStart)
#include "tst_engineStart.moc"
