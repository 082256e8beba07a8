/*
 * Checks when an action turns into an entry, using a logger with a short quiet time and its real
 * timer. Each test sends the start and finish calls by hand, waits for the timer's timeout in the
 * event loop and then reads the outcome back from a saved report. The logger offers no access to
 * its entries, so entries() saves and splits the XML every time; this works repeatedly because
 * saving does not clear them.
 */
#include "PerformanceLogger.h"

#include "ReportTestSupport.h"

#include <RecordingLogger.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

using ORVANE_NAMESPACE::CPerformanceLogger;

namespace {

// Short, so the tests stay quick; long enough that the time recorded at the
// finish is clearly shorter than the quiet time that completes the action.
constexpr int kQuietMs = 300;

} // namespace

class TestActionTiming : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // QtTest runs init() before each test function, so no action or entry carries over.
        // Deleting the old logger also deletes its timer, which is why m_timer is fetched again
        // below.
        m_logger.reset(new CPerformanceLogger(kQuietMs));
        m_logger->setReportFolder(m_dir.path());
        m_timer = m_logger->findChild<QTimer *>();
        QVERIFY(m_timer);
    }

    void finishWithoutAnActionDoesNothing()
    {
        m_logger->onProcessingFiniched();
        QVERIFY(!m_timer->isActive());
        QCOMPARE(entries(), QStringList());
    }

    void actionEndsAtTheLastFinishAfterQuiet()
    {
        m_logger->setPicture(QSize(600, 400), QStringLiteral("p.jpg"));
        m_logger->startUserAction(QStringLiteral("Open"));
        m_logger->onProcessingStarted();
        m_logger->onProcessingFiniched();
        QCOMPARE(entries(), QStringList());

        // Created after the timer was started, yet it cannot miss the timeout, which is delivered
        // only once wait() runs the event loop.
        QSignalSpy fired(m_timer, &QTimer::timeout);
        QVERIFY(fired.wait(5000));
        const QStringList done = entries();
        QCOMPARE(done.size(), 1);
        QVERIFY(done.first().contains(QStringLiteral("<Test Name=\"Open\">\n\t<Picture width=\"600\" "
                                                     "Height=\"400\">p.jpg</Picture>\n\t<Result>passed")));
        // The duration stops at the finish, not at the end of the quiet time.
        QVERIFY(timeOf(done.first()) < kQuietMs);

        // The action is over: a later finish starts nothing.
        m_logger->onProcessingFiniched();
        QVERIFY(!m_timer->isActive());
    }

    void processingAgainCancelsThePendingCompletion()
    {
        CRecordingLogger log;
        m_logger->startUserAction(QStringLiteral("Zoom"));
        m_logger->onProcessingFiniched();
        m_logger->onProcessingStarted();
        QSignalSpy fired(m_timer, &QTimer::timeout);
        QVERIFY(fired.wait(5000));
        // The timer did fire, but the start had dropped the noted finish, so "Zoom" is still open
        // and not recorded.
        QCOMPARE(entries(), QStringList());

        m_logger->onProcessingFiniched();
        QVERIFY(fired.wait(5000));
        QCOMPARE(entries().size(), 1);
        QVERIFY(entries().first().contains(QStringLiteral("<Result>passed</Result>")));
        QCOMPARE(log.lines(), QStringList());
    }

    void anOpenActionFailsWhenTheNextStarts()
    {
        m_logger->startUserAction(QStringLiteral("First"));
        m_logger->onProcessingFiniched();
        m_logger->startUserAction(QStringLiteral("Second"));
        // The pending completion belonged to the first action: it is dropped.
        QSignalSpy fired(m_timer, &QTimer::timeout);
        QVERIFY(fired.wait(5000));
        const QStringList list = entries();
        QCOMPARE(list.size(), 1);
        QVERIFY(list.first().startsWith(QStringLiteral("<Test Name=\"First\">")));
        QVERIFY(list.first().contains(QStringLiteral("<Result>failed</Result>\n\t<Time>unknown</Time>")));
    }

private:
    QStringList entries() const
    {
        // The marker makes a failed save differ from an empty report, so tests that expect no
        // entries do not pass by accident.
        if (!m_logger->saveReport(QStringLiteral("perf.xml")))
            return {QStringLiteral("not saved")};
        QString text = QString::fromUtf8(fileBytes(m_dir.path() + QStringLiteral("/perf.xml")));
        text = text.section(QLatin1Char('\n'), 2); // after the declaration and the root start
        text.chop(int(qstrlen("</PerfomanceTestingReport>")));
        // Each part keeps its start tag but loses "</Test>". A report without entries leaves an
        // empty text here, and skipping empty parts turns that into an empty list.
        QStringList list = text.split(QStringLiteral("</Test>\n"), Qt::SkipEmptyParts);
        return list;
    }

    static int timeOf(const QString &entry)
    {
        // toInt() gives 0 for "unknown", so this tells a duration only for a passed entry.
        return entry.section(QStringLiteral("<Time>"), 1).section(QStringLiteral("</Time>"), 0, 0).toInt();
    }

    QTemporaryDir m_dir;
    QScopedPointer<CPerformanceLogger> m_logger;
    QTimer *m_timer = nullptr;
};

QTEST_GUILESS_MAIN(TestActionTiming)
#include "tst_actionTiming.moc"
