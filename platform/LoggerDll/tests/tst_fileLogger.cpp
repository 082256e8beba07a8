/*
 * Drives the logger library through its exported entry point and checks what lands on disk.
 * startLog points the one process-wide logger at a new file, the case writes to it, and fileLines
 * reads the file back for s_record to take apart. initTestCase has to run first, because it stores
 * the logger that the other cases use. No case flushes before reading, so the checks also rely on
 * a record being in the file once write returns.
 */
#include "LoggerLibrary.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <thread>
#include <vector>

using namespace ORVANE_NAMESPACE;

namespace {

// "<time>Z [<tid>] <level> <text>"
const QRegularExpression s_record(
    QStringLiteral(R"(^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})Z \[(\d+)\] (.) (.*)$)"));

// A file that cannot be opened gives an empty list, just like an empty one, so the callers' line
// counts catch both.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString all = QString::fromUtf8(file.readAll());
    // The last record ends in a line break, so "a\nb\n" would otherwise split into three parts
    // instead of two.
    if (all.endsWith(QLatin1Char('\n')))
        all.chop(1);
    // Splitting an empty string yields one empty element, which would count as a line.
    return all.isEmpty() ? QStringList() : all.split(QLatin1Char('\n'));
}

} // namespace

class TestFileLogger : public QObject
{
    Q_OBJECT
private:
    // Borrowed: the library keeps the logger alive until the process ends, so nothing here deletes
    // it.
    ILoggerInterface *m_logger = nullptr;
    QTemporaryDir m_dir;
    int m_run = 0;

    // A fresh file for each case; the logger is one per process.
    QString startLog(char level)
    {
        const QString name = QStringLiteral("run%1").arg(++m_run);
        // The name goes in without a suffix; the logger adds ".log", which the path returned below
        // must match.
        m_logger->init(m_dir.filePath(QStringLiteral("logs/sub")).toStdString(), name.toStdString(), level);
        return m_dir.filePath(QStringLiteral("logs/sub/%1.log").arg(name));
    }

private slots:
    // Qt Test runs this before the cases and skips them all if it fails, so they can use m_logger
    // without a null check.
    void initTestCase()
    {
        QString error;
        m_logger = loadBuiltLogger(&error);
        QVERIFY2(m_logger, qPrintable(error));
        QVERIFY(m_dir.isValid());
    }

    void entryReturnsOneLogger()
    {
        QString error;
        QCOMPARE(loadBuiltLogger(&error), m_logger);
    }

    void recordCarriesTimeThreadAndLevel()
    {
        const QString path = startLog('D');
        QVERIFY(QFileInfo(path).isFile()); // the folder was created
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        // The two escaped bytes are é in UTF-8; they must reach the file unchanged for the text
        // comparison below to hold.
        m_logger->write('E', "caf\xc3\xa9 failed");
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 1);
        const QRegularExpressionMatch match = s_record.match(lines.first());
        QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
        QDateTime stamp = QDateTime::fromString(match.captured(1), Qt::ISODateWithMs);
        // The captured time lacks its Z and is parsed as local time; this relabels it as UTC
        // without moving the clock digits.
        stamp.setTimeSpec(Qt::UTC);
        QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTimeUtc().addSecs(1));
        QVERIFY(match.captured(2).toLongLong() > 0);
        QCOMPARE(match.captured(3), QStringLiteral("E"));
        QCOMPARE(match.captured(4), QStringLiteral("caf\u00e9 failed"));
    }

    void levelFiltering_data()
    {
        QTest::addColumn<char>("initLevel");
        QTest::addColumn<QString>("kept");
        // Written in this order: T D I W E F x (unknown, counts as D).
        QTest::newRow("trace keeps all") << 'T' << QStringLiteral("TDIWEFx");
        QTest::newRow("debug") << 'D' << QStringLiteral("DIWEFx");
        // The threshold ignores case: 'w' acts as 'W' and drops T, D and I, and x along with them
        // since it ranks as D.
        QTest::newRow("lower case") << 'w' << QStringLiteral("WEF");
        QTest::newRow("error") << 'E' << QStringLiteral("EF");
        QTest::newRow("fatal") << 'F' << QStringLiteral("F");
        QTest::newRow("empty setting") << '\0' << QStringLiteral("DIWEFx");
    }
    void levelFiltering()
    {
        QFETCH(char, initLevel);
        QFETCH(QString, kept);
        const QString path = startLog(initLevel);
        for (char level : {'T', 'D', 'I', 'W', 'E', 'F', 'x'})
            m_logger->write(level, "line");
        QString levels;
        // A line that does not match s_record adds no letter, so a malformed record shows up as a
        // missing level.
        for (const QString &line : fileLines(path))
            levels += s_record.match(line).captured(3);
        QCOMPARE(levels, kept);
    }

    void lineBreaksContinueTheRecord()
    {
        const QString path = startLog('D');
        // "\r\n" must count as one break and the final "\n" must not open an empty continuation,
        // which leaves three lines here and one for "next".
        m_logger->write('D', "first\r\nsecond\nthird\n");
        m_logger->write('D', "next");
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].endsWith(QStringLiteral(" D first")));
        QCOMPARE(lines[1], QStringLiteral("\tsecond"));
        QCOMPARE(lines[2], QStringLiteral("\tthird"));
        QVERIFY(lines[3].endsWith(QStringLiteral(" D next")));
    }

    void traceLogsEntryAndExit()
    {
        const QString path = startLog('T');
        {
            // The handle lives only in this block; its release at the closing brace writes the "<"
            // line, so the file is read after it.
            QSharedPointer<ILoggerTrace> trace = m_logger->trace("a.cpp", "doWork", 12);
            QVERIFY(trace);
            m_logger->write('D', "inside");
        }
        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(s_record.match(lines[0]).captured(4), QStringLiteral("> doWork (a.cpp:12)"));
        QCOMPARE(s_record.match(lines[1]).captured(4), QStringLiteral("inside"));
        QCOMPARE(s_record.match(lines[2]).captured(4), QStringLiteral("< doWork"));
    }

    void initAppendsToAnExistingLog()
    {
        const QString path = startLog('D');
        m_logger->write('D', "one");
        // Splits the path back into what init takes, so run3.log gives "run3" again. An open that
        // truncated would leave only "two".
        m_logger->init(QFileInfo(path).absolutePath().toStdString(), QFileInfo(path).completeBaseName().toStdString(), 'D');
        m_logger->write('D', "two");
        QCOMPARE(fileLines(path).size(), 2);
    }

    void concurrentWritersLoseAndInterleaveNothing()
    {
        constexpr int threadCount = 8;
        constexpr int linesPerThread = 10000;
        const QString path = startLog('D');
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([this, t] {
                // Long enough that a torn write would show.
                const std::string padding(200, char('a' + t));
                for (int i = 0; i < linesPerThread; ++i) {
                    const std::string text = std::to_string(t) + ":" + std::to_string(i) + ":" + padding;
                    // Odd i logs at D and even i at E; both pass the threshold, and the check
                    // below can work the level out from i alone.
                    m_logger->write(i % 2 ? 'D' : 'E', text.c_str());
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();

        const QStringList lines = fileLines(path);
        QCOMPARE(lines.size(), threadCount * linesPerThread);
        std::vector<std::vector<bool>> seen(threadCount, std::vector<bool>(linesPerThread, false));
        // One digit and the letters a to h fit exactly eight threads; a larger threadCount needs a
        // wider pattern.
        const QRegularExpression text(QStringLiteral(R"(^(\d):(\d+):([a-h]{200})$)"));
        for (const QString &line : lines) {
            const QRegularExpressionMatch record = s_record.match(line);
            QVERIFY2(record.hasMatch(), qPrintable(line));
            const QRegularExpressionMatch parts = text.match(record.captured(4));
            QVERIFY2(parts.hasMatch(), qPrintable(line));
            const int t = parts.captured(1).toInt();
            const int i = parts.captured(2).toInt();
            QVERIFY(t < threadCount && i < linesPerThread);
            QCOMPARE(parts.captured(3), QString(200, QLatin1Char(char('a' + t))));
            QCOMPARE(record.captured(3), QString(QLatin1Char(i % 2 ? 'D' : 'E')));
            // With 80000 lines in total and no pair seen twice, every thread and index pair must
            // be present, so nothing was lost.
            QVERIFY2(!seen[t][i], qPrintable(line));
            seen[t][i] = true;
        }
    }
};

QTEST_GUILESS_MAIN(TestFileLogger)
#include "tst_fileLogger.moc"
