/*
 * Checks what the assertion macros do when a condition fails, with and without a logger in the
 * global g_logger. The recording logger keeps each line with its level, so the tests can look at
 * form and count.
 */
#include "Log.h"

#include <QtTest/QtTest>

#include <mutex>
#include <vector>

using namespace ORVANE_NAMESPACE;

namespace {

class CRecordingLogger : public ILoggerInterface
{
public:
    void flush() override {}
    void init(const std::string &, const std::string &, char) override {}
    void write(char level, const char *text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back({level, QString::fromUtf8(text)});
    }
    QSharedPointer<ILoggerTrace> trace(const char *, const char *, int) override { return {}; }

    std::mutex m_mutex;
    std::vector<QPair<char, QString>> m_lines;
};

// The macro returns from the function around it, so it needs one of its own: 7 when the check
// fails, 1 when execution goes on.
int returnsSeven(bool ok)
{
    ASSERT_X_RETURN_VALUE(ok, QStringLiteral("bad"), 7);
    return 1;
}

} // namespace

class TestLog : public QObject
{
    Q_OBJECT
private slots:
    // The logger is a local of the test, so the global pointer must not outlive it.
    void cleanup() { g_logger = nullptr; }

    void assertionsWithoutLoggerAreSilent()
    {
        g_logger = nullptr;
        ASSERT(false);
        ASSERT_X(false, QStringLiteral("nothing"));
        QCOMPARE(returnsSeven(false), 7);
    }

    void assertionFormsAreLoggedAtErrorLevel()
    {
        CRecordingLogger logger;
        g_logger = &logger;
        ASSERT(1 == 2);
        ASSERT_X(false, QStringLiteral("message"));
        ASSERT_X(true, QStringLiteral("not logged"));
        QCOMPARE(returnsSeven(false), 7);
        QCOMPARE(returnsSeven(true), 1);
        // Five checks ran, but only the three that failed wrote a line.
        QCOMPARE(int(logger.m_lines.size()), 3);
        for (const auto &line : logger.m_lines)
            QCOMPARE(line.first, 'E');
        QVERIFY(logger.m_lines[0].second.startsWith(QStringLiteral("ASSERT in ")));
        QVERIFY(logger.m_lines[0].second.contains(QStringLiteral("tst_log.cpp")));
        QVERIFY(logger.m_lines[1].second.startsWith(QStringLiteral("ASSERT_X in ")));
        QVERIFY(logger.m_lines[1].second.endsWith(QStringLiteral(": message")));
        QVERIFY(logger.m_lines[2].second.startsWith(QStringLiteral("ASSERT_X_RETURN_VALUE in ")));
    }
};

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
