/*
 * Checks the files the logger writes: their exact bytes, the escaping of awkward values, the
 * refusal of names that lead out of the folder, and what is left on disk when a write fails. Every
 * test makes its own logger and points it at a "reports" folder inside a fresh temporary
 * directory, then reads the result back as bytes or through an XML reader. Entries come mostly
 * from addUserAction, which needs neither a timer nor an event loop. A second temporary directory
 * serves as an absolute target outside the report folder.
 */
#include "PerformanceLogger.h"

#include "ReportTestSupport.h"

#include <RecordingLogger.h>

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QtTest>

#include <csignal>
#include <sys/resource.h>

using ORVANE_NAMESPACE::CPerformanceLogger;

class TestPerformanceReport : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // The report folder lies one level below the temporary directory, so a file written
        // through "../outside.xml" would land in m_dir, where the test looks for it.
        QVERIFY(QDir().mkpath(folder()));
    }

    void reportHasTheExactLayout()
    {
        CPerformanceLogger logger;
        logger.setReportFolder(folder());
        // Added before any picture is set, so its entry shows -1 by -1 and an empty picture name.
        logger.addUserAction(QStringLiteral("Before picture"), 7);
        logger.setPicture(QSize(4000, 3000), QStringLiteral("/photos/IMG_0001.JPG"));
        logger.addUserAction(QStringLiteral("Open"), 1234);
        logger.startUserAction(QStringLiteral("Rotate"));
        // Starting "Crop" closes "Rotate" as failed. "Crop" itself is still open when the report
        // is saved and is therefore absent from the expected text.
        logger.startUserAction(QStringLiteral("Crop"));
        QVERIFY(logger.saveReport(QStringLiteral("perf.xml")));

        // BuildNumber comes from the four version macros, so this text and the one for the empty
        // report have to change together with the version.
        const QByteArray golden = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                  "<PerfomanceTestingReport BuildNumber=\"3.1.251.0\">\n"
                                  "<Test Name=\"Before picture\">\n"
                                  "\t<Picture width=\"-1\" Height=\"-1\"></Picture>\n"
                                  "\t<Result>passed</Result>\n"
                                  "\t<Time>7</Time>\n"
                                  "</Test>\n"
                                  "<Test Name=\"Open\">\n"
                                  "\t<Picture width=\"4000\" Height=\"3000\">/photos/IMG_0001.JPG</Picture>\n"
                                  "\t<Result>passed</Result>\n"
                                  "\t<Time>1234</Time>\n"
                                  "</Test>\n"
                                  "<Test Name=\"Rotate\">\n"
                                  "\t<Picture width=\"4000\" Height=\"3000\">/photos/IMG_0001.JPG</Picture>\n"
                                  "\t<Result>failed</Result>\n"
                                  "\t<Time>unknown</Time>\n"
                                  "</Test>\n"
                                  "</PerfomanceTestingReport>";
        QCOMPARE(fileBytes(folder() + QStringLiteral("/perf.xml")), golden);

        // The entries stay: a second save writes them again.
        QVERIFY(logger.saveReport(QStringLiteral("again.xml")));
        QCOMPARE(fileBytes(folder() + QStringLiteral("/again.xml")), golden);
    }

    void emptyReportHasOnlyTheFrame()
    {
        CPerformanceLogger logger;
        logger.setReportFolder(folder());
        // With no entries the root's end tag follows its start line directly, and nothing comes
        // after it, not even a line break.
        QVERIFY(logger.saveReport(QStringLiteral("empty.xml")));
        QCOMPARE(fileBytes(folder() + QStringLiteral("/empty.xml")),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                            "<PerfomanceTestingReport BuildNumber=\"3.1.251.0\">\n"
                            "</PerfomanceTestingReport>"));
    }

    void hostileValuesAreEscaped_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readBack");
        // Holds quotes, an element end, an existing entity and a CDATA section. Read back
        // unchanged, it shows that "&amp;" in the input is escaped once more and not taken for an
        // entity.
        const QString markup = QStringLiteral("a\"/><Test Name=\"x'&amp;<![CDATA[]]></Picture>");
        QTest::newRow("markup") << markup << markup;
        // An XML reader turns a raw tab or line break in an attribute into a space, and a raw
        // carriage return in text into a line feed. Only character references bring these three
        // back unchanged.
        const QString spaces = QStringLiteral("tab\tline\nreturn\r");
        QTest::newRow("tabs and line breaks") << spaces << spaces;
        QTest::newRow("non-latin") << QStringLiteral("\u00e9t\u00e9 \u5199\u771f \U0001F4F7")
                                   << QStringLiteral("\u00e9t\u00e9 \u5199\u771f \U0001F4F7");
        // Characters XML cannot carry in any form.
        QTest::newRow("control characters") << QStringLiteral("a\x01" "b\x1f" "c") << QStringLiteral("a\uFFFDb\uFFFDc");
        // Half of a surrogate pair without its partner is no character; it must come out as one
        // U+FFFD and leave its neighbours alone.
        QTest::newRow("lone surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
                                        << QStringLiteral("a\uFFFDb");
    }

    void hostileValuesAreEscaped()
    {
        QFETCH(QString, value);
        QFETCH(QString, readBack);
        CPerformanceLogger logger;
        logger.setReportFolder(folder());
        logger.setPicture(QSize(10, 20), value);
        logger.addUserAction(value, 5);
        QVERIFY(logger.saveReport(QStringLiteral("hostile.xml")));

        QXmlStreamReader reader(fileBytes(folder() + QStringLiteral("/hostile.xml")));
        QStringList names;
        QStringList pictures;
        while (!reader.atEnd()) {
            // The same value is used as test name and as picture name, so one pass checks both
            // attribute and element text.
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == QLatin1String("Test"))
                names.append(reader.attributes().value(QLatin1String("Name")).toString());
            else if (reader.name() == QLatin1String("Picture"))
                pictures.append(reader.readElementText());
        }
        // atEnd() is also true after a parse error, so the loop alone does not show that the
        // report is well formed.
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(names, QStringList{readBack});
        QCOMPARE(pictures, QStringList{readBack});
    }

    void pathLikeNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << QStringLiteral("../outside.xml");
        QTest::newRow("absolute") << (m_outside.path() + QStringLiteral("/outside.xml"));
        QTest::newRow("subfolder") << QStringLiteral("sub/outside.xml");
        QTest::newRow("dot-dot") << QStringLiteral("..");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("empty") << QString();
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    }

    void pathLikeNamesAreRefused()
    {
        QFETCH(QString, name);
        // The subfolder exists, so "sub/outside.xml" could be written if the name check let it
        // through.
        QVERIFY(QDir().mkpath(folder() + QStringLiteral("/sub")));
        CRecordingLogger log;
        CPerformanceLogger logger;
        logger.setReportFolder(folder());
        logger.addUserAction(QStringLiteral("Open"), 1);

        QVERIFY(!logger.saveReport(name));
        QVERIFY(!logger.saveTaskActivity(name));
        // One refusal per call: the name is checked before the folder is looked at or a file is
        // opened.
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("E Performance logger: refused file name")));
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/outside.xml")));
        QVERIFY(!QFile::exists(m_outside.path() + QStringLiteral("/outside.xml")));
        QCOMPARE(QDir(folder() + QStringLiteral("/sub")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    void nothingIsWrittenWithoutAReportFolder()
    {
        CRecordingLogger log;
        CPerformanceLogger logger;
        QVERIFY(!logger.saveReport(QStringLiteral("perf.xml")));
        // This folder is set but does not exist. It must fail like an unset one and not be created
        // on the way.
        logger.setReportFolder(m_dir->path() + QStringLiteral("/missing"));
        QVERIFY(!logger.saveReport(QStringLiteral("perf.xml")));
        QCOMPARE(log.lines().size(), 2);
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("perf.xml"))));
    }

    void oldReportIsKeptWhenTheNewWriteFails()
    {
        CPerformanceLogger logger;
        logger.setReportFolder(folder());
        logger.addUserAction(QStringLiteral("Open"), 1);
        QVERIFY(logger.saveReport(QStringLiteral("perf.xml")));
        const QByteArray old = fileBytes(folder() + QStringLiteral("/perf.xml"));
        QVERIFY(!old.isEmpty());

        // A report far larger than the file-size limit: its write fails even
        // for root, where a read-only folder would not stop it.
        for (int i = 0; i < 200; ++i)
            logger.addUserAction(QStringLiteral("Action %1").arg(i), i);
        CRecordingLogger log;
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error that the logger can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered, so it can be raised again afterwards. Each of the 200
        // added entries takes more than 100 bytes, over 20000 in all against the 4096 allowed.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is kept and checked only after the limit and the signal handler are restored;
        // a failing check leaves the function at once and would leave both changed for later
        // tests.
        const bool saved2 = logger.saveReport(QStringLiteral("perf.xml"));
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!saved2);
        QCOMPARE(fileBytes(folder() + QStringLiteral("/perf.xml")), old);
        // Hidden files are listed too, so a temporary file left behind would show up here.
        QCOMPARE(QDir(folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral("perf.xml")});
        // Opening succeeds under the limit, so the single line comes from the assertion on the
        // write.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("E ASSERT in ")));
    }

    void taskActivityIsAnEmptyFile()
    {
        CPerformanceLogger logger;
        logger.setReportFolder(folder());
        QFile old(folder() + QStringLiteral("/activity.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale lines\n");
        old.close();
        QVERIFY(logger.saveTaskActivity(QStringLiteral("activity.txt")));
        // fileBytes() also returns nothing for a file it cannot open, so the file's existence is
        // checked separately.
        QVERIFY(QFile::exists(old.fileName()));
        QCOMPARE(fileBytes(old.fileName()), QByteArray());
    }

private:
    // Usable only once init() has made m_dir.
    QString folder() const { return m_dir->path() + QStringLiteral("/reports"); }

    QScopedPointer<QTemporaryDir> m_dir;
    // Made with the test object and not in init(), because the data function that needs its path
    // runs before init() does for its rows.
    QTemporaryDir m_outside;
};

QTEST_GUILESS_MAIN(TestPerformanceReport)
#include "tst_performanceReport.moc"
