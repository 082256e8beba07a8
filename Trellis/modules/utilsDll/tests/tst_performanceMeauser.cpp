/*
 * Checks a scoped timer that prints one line with the elapsed and the average milliseconds for its
 * name when it is destroyed. The line goes out as a debug message, so a message handler installed
 * around each test collects it, and measureOnce() times a block and parses what was printed.
 * Averages are kept per name beyond the life of a measurer, so the tests use different names to
 * stay independent.
 */
#include "PerformanceMeauser.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

using namespace ORVANE_NAMESPACE;

namespace {

QStringList s_messages;
// Set by init() and needed by recordDebug(), which passes on what it does not collect, so that
// warnings and failures still reach the usual output.
QtMessageHandler s_previousHandler = nullptr;

void recordDebug(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtDebugMsg && qstrcmp(context.category, "default") == 0)
        s_messages << text;
    else
        s_previousHandler(type, context, text);
}

struct CResultLine
{
    QString name;
    quint64 elapsed = 0;
    quint64 average = 0;
};

CResultLine parse(const QString &line)
{
    // The outer quotes are there because QDebug quotes a QString, and the optional space at the
    // end is the separator it may add.
    static const QRegularExpression form(
        QStringLiteral("^\"elapsed time \\(in milliseconds\\) of (.*) = (\\d+), avg time = (\\d+)\" ?$"));
    const auto match = form.match(line);
    // A line of another form gives an empty name and zero times, which the callers' checks on the
    // name or the least duration then reject.
    if (!match.hasMatch())
        return {};
    return {match.captured(1), match.captured(2).toULongLong(), match.captured(3).toULongLong()};
}

// Measures a block that sleeps `ms`: the elapsed time is at least that (never checked from above).
CResultLine measureOnce(const QString &name, unsigned long ms = 0)
{
    s_messages.clear();
    {
        // The closing brace destroys the measurer, which prints the line, so s_messages may be
        // read only after this block.
        CPerformanceMeauser measurer(name);
        if (ms)
            QThread::msleep(ms);
    }
    // Exactly one message is expected; none or several count as no result.
    return s_messages.size() == 1 ? parse(s_messages.first()) : CResultLine();
}

} // namespace

class TestPerformanceMeauser : public QObject
{
    Q_OBJECT
private slots:
    void init() { s_previousHandler = qInstallMessageHandler(recordDebug); }
    // Runs after a failed test as well, so the handler does not stay installed for the next one.
    void cleanup() { qInstallMessageHandler(s_previousHandler); }

    void averagesPerNameAndReset()
    {
        const QString name = QStringLiteral("averages");
        QCOMPARE(CPerformanceMeauser::avgElapsedTime(name), quint64(0));

        // Different, known durations, so that neither zero times nor "the last time" pass as an average.
        const CResultLine first = measureOnce(name, 30);
        QCOMPARE(first.name, name);
        QVERIFY2(first.elapsed >= 30, qPrintable(QString::number(first.elapsed)));
        QCOMPARE(first.average, first.elapsed);
        QCOMPARE(CPerformanceMeauser::avgElapsedTime(name), first.elapsed);

        const CResultLine second = measureOnce(name, 90);
        QVERIFY2(second.elapsed >= 90, qPrintable(QString::number(second.elapsed)));
        // The average is a whole number with the fraction dropped: times of 31 and 92 would give
        // 123 / 2 = 61.
        QCOMPARE(second.average, (first.elapsed + second.elapsed) / 2);
        QCOMPARE(CPerformanceMeauser::avgElapsedTime(name), second.average);

        CPerformanceMeauser::resetAvgElapsedTime(name);
        QCOMPARE(CPerformanceMeauser::avgElapsedTime(name), quint64(0));
        const CResultLine afterReset = measureOnce(name, 20);
        QVERIFY(afterReset.elapsed >= 20);
        // The two earlier times no longer count, so the first time after the reset is its own
        // average.
        QCOMPARE(afterReset.average, afterReset.elapsed);
    }

    void resetOfAnUnknownNameChangesNothing()
    {
        CPerformanceMeauser::resetAvgElapsedTime(QStringLiteral("never measured"));
        QCOMPARE(CPerformanceMeauser::avgElapsedTime(QStringLiteral("never measured")), quint64(0));
    }

    void emptyNamePrintsUnknownButKeepsItsOwnRecord()
    {
        const CResultLine line = measureOnce(QString(), 10);
        // The word is put in for the printed text only: the record stays under the empty name, and
        // none appears under "unknown".
        QCOMPARE(line.name, QStringLiteral("unknown"));
        QVERIFY(line.average >= 10);
        QCOMPARE(CPerformanceMeauser::avgElapsedTime(QString()), line.average);
        QCOMPARE(CPerformanceMeauser::avgElapsedTime(QStringLiteral("unknown")), quint64(0));
    }

    void givenStreamReceivesTheLine()
    {
        QString buffer;
        { CPerformanceMeauser measurer(QDebug(&buffer), QStringLiteral("to a buffer")); }
        // A measurer that is given a stream writes there, and the text is complete only after the
        // scope above has closed.
        QVERIFY(buffer.startsWith(QStringLiteral("\"elapsed time (in milliseconds) of to a buffer = ")));
    }
};

QTEST_GUILESS_MAIN(TestPerformanceMeauser)
#include "tst_performanceMeauser.moc"
