// File-dialog filter texts built from the engine's format table.

#include "CESupportedFileFormat.h"
#include "GlobalStrings.h"

#include <RecordingLogger.h>

#include <QtTest/QtTest>

// The tests share one logger, which lives as long as the test object, and read failed assertions
// back from it as text.
class TestGlobalStrings : public QObject
{
    Q_OBJECT

    CRecordingLogger m_logger;

private slots:
    // dialogFilters() relies on this registration: TIFF is added only here, while JPEG is expected
    // there without being added.
    void initTestCase() { CESupportedFileFormat::addSupportedFormat(Orvane::kFileFormatTIFF); }
    // Qt Test calls this before every data row too, so the exact counts below cover a single row.
    void init() { m_logger.clear(); }

    void formatFilter_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("JPEG") << 0 << "JPEG Image files (*.jpeg *.jpe *.jpg)";
        QTest::newRow("TIFF") << 1 << "TIFF Image files (*.tiff *.tif)";
        QTest::newRow("the maker's own") << 24 << "ORVANE Image files (*.dng *.orvane)";
        QTest::newRow("ORF") << 12 << "ORF Image files (*.orf *.ori)";
    }
    void formatFilter()
    {
        QFETCH(int, format);
        QFETCH(QString, expected);
        QCOMPARE(g_globalStrings.formatFilter(format), expected);
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT")), 0);
    }

    void formatWithoutExtensions_data()
    {
        QTest::addColumn<int>("format");
        // 16 lies inside the range of format numbers but has no entry, whereas 26 and -1 lie
        // outside it; the three must fail alike.
        QTest::newRow("16, left out of the table") << 16;
        QTest::newRow("26, past the table") << 26;
        QTest::newRow("none") << -1;
    }
    void formatWithoutExtensions()
    {
        QFETCH(int, format);
        QVERIFY(g_globalStrings.formatFilter(format).isNull());
        // Both texts are expected once: a second assertion for the same call would fail the test.
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT_X_RETURN_VALUE in")), 1);
        QCOMPARE(m_logger.count(QStringLiteral("empty files filter")), 1);
        QVERIFY(m_logger.lines().last().startsWith(QLatin1String("E ")));
        QVERIFY(m_logger.lines().last().contains(QLatin1String("GlobalStrings")));
    }

    void buildFilter_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("patterns");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("assertion");
        QTest::newRow("both") << "Image files" << "*.jpg *.tif" << "Image files (*.jpg *.tif)" << QString();
        // A missing half gives a null filter rather than a half-built one such as "Image files
        // ()", and the last column names the assertion expected in the log.
        QTest::newRow("no patterns") << "Image files" << QString() << QString() << "empty files filter";
        QTest::newRow("no description") << QString() << "*.jpg" << QString() << "empty filter description";
    }
    void buildFilter()
    {
        QFETCH(QString, description);
        QFETCH(QString, patterns);
        QFETCH(QString, expected);
        QFETCH(QString, assertion);
        const QString filter = g_globalStrings.buildFilter(description, patterns);
        QCOMPARE(filter, expected);
        // QString treats null and empty as equal, so the comparison above would let an empty
        // filter pass for a null one.
        QCOMPARE(filter.isNull(), expected.isNull());
        if (!assertion.isEmpty())
            QCOMPARE(m_logger.count(assertion), 1);
    }

    // What the open and save dialogs show with the program's formats.
    void dialogFilters()
    {
        // The open dialog gets one entry with the patterns of all formats together, JPEG before
        // TIFF.
        const QString open = g_globalStrings.buildFilter(
            g_globalStrings.imageFiles(),
            CESupportedFileFormat::fileDialogFilter(CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForOpen)));
        QCOMPARE(open, QStringLiteral("Image files (*.jpeg *.jpe *.jpg *.tiff *.tif)"));
        QStringList save;
        for (Orvane::FileFormat format : CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForSave))
            save.append(g_globalStrings.formatFilter(format));
        // The save dialog gets one entry per format instead, joined with ";;", the separator Qt
        // file dialogs expect between filters.
        QCOMPARE(save.join(QStringLiteral(";;")),
                 QStringLiteral("JPEG Image files (*.jpeg *.jpe *.jpg);;TIFF Image files (*.tiff *.tif)"));
    }
};

QTEST_GUILESS_MAIN(TestGlobalStrings)
#include "tst_globalStrings.moc"
