/*
 * Checks that an exit code is written whole to an XML file and to a plain text file, and that a
 * failed write is reported. Each data row puts oversized old files in a fresh temporary folder,
 * has both writers replace them, and compares the bytes read back.
 */
#include "ExitCodeFiles.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

class TestExitCodeFiles : public QObject
{
    Q_OBJECT
private slots:
    void writesWholeFiles_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("failure") << -1 << QByteArray("-1");
        QTest::newRow("success") << 0 << QByteArray("0");
        QTest::newRow("not accepted") << 3 << QByteArray("3");
        QTest::newRow("terminated") << 5 << QByteArray("5");
    }
    void writesWholeFiles()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, plain);
        QTemporaryDir dir;
        const QString xml = dir.filePath("r.xml");
        const QString text = dir.filePath("c.txt");
        // Longer old contents leave nothing behind.
        for (const QString &path : {xml, text}) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The XML for -1 takes 75 bytes, so 300 old ones would show behind it if the writer
            // did not truncate. Leaving the loop body closes the file and flushes these bytes
            // before the writers run.
            old.write(QByteArray(300, '9'));
        }
        QVERIFY(ExitCodeFiles::writeXml(xml, code));
        QVERIFY(ExitCodeFiles::writePlain(text, code));
        QFile x(xml), t(text);
        QVERIFY(x.open(QIODevice::ReadOnly) && t.open(QIODevice::ReadOnly));
        QCOMPARE(x.readAll(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><exitCode>" + plain
                                  + "</exitCode></root>");
        QCOMPARE(t.readAll(), plain);
    }

    void unwritablePathReportsFailure()
    {
        QVERIFY(!ExitCodeFiles::writePlain(QString(), 0));
        QVERIFY(!ExitCodeFiles::writeXml(QStringLiteral("/nonexistent-folder/r.xml"), 0));
    }
};

QTEST_GUILESS_MAIN(TestExitCodeFiles)
#include "tst_exitCodeFiles.moc"
