/*
 * Checks both mode conversions from tables: Qt Test runs each _data slot first, then calls the
 * slot of the same name once per row, where QFETCH reads the columns by name and type.
 */
#include "ApplicationTypes.h"

#include <QtTest/QtTest>

class TestApplicationTypes : public QObject
{
    Q_OBJECT
private slots:
    void modeFromPluginName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::newRow("photoshop") << "photoshop" << int(Photoshop);
        QTest::newRow("lightroom") << "lightroom" << int(Lightroom);
        QTest::newRow("aperture") << "aperture" << int(Aperture);
        // The match is exact, so a capital letter falls through to Standalone.
        QTest::newRow("case matters") << "Photoshop" << int(Standalone);
        QTest::newRow("empty") << "" << int(Standalone);
        QTest::newRow("other") << "gimp" << int(Standalone);
    }
    void modeFromPluginName()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QCOMPARE(int(applicationModeFromPluginName(name)), mode);
    }
    void modeTag_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("tag");
        QTest::newRow("1") << 1 << "Standalone";
        QTest::newRow("2") << 2 << "PS";
        QTest::newRow("3") << 3 << "LR";
        QTest::newRow("4") << 4 << "AP";
        // Rows 0 and 5 reach the ASSERT in the default branch, so they pass only if it lets the
        // function return.
        QTest::newRow("0") << 0 << "Unknown";
        QTest::newRow("5") << 5 << "Unknown";
    }
    void modeTag()
    {
        QFETCH(int, mode);
        QFETCH(QString, tag);
        QCOMPARE(applicationModeTag(mode), tag);
    }
};

QTEST_GUILESS_MAIN(TestApplicationTypes)
#include "tst_applicationTypes.moc"
